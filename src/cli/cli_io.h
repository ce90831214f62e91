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

// A password for a new ciphertext: as readPassword, but at a terminal it is asked twice and
// the two must match, and it must follow the application's rule (8 to 24 characters). Absent,
// with the reason on stderr, otherwise.
std::optional<QString> readNewPassword(const std::optional<QString>& file);

} // namespace kelvara::cli
