#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace kelvara::cli {

QByteArray readAllStdin();
void writeStdout(const QByteArray& bytes);
void writeStderrLine(const QString& line);

// The password from the first line of `file` (without its line break), or, without a file and
// with a terminal, from a prompt with echo off. Absent when neither is possible; the reason is
// written to stderr.
std::optional<QString> readPassword(const std::optional<QString>& file);

} // namespace kelvara::cli
