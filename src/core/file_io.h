#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace kelvara {

// Whole-file helpers that raise FileSystemError with the platform's description.

QByteArray readWholeFile(const QString& path);

// A file's bytes together with its status-change time, read through one open descriptor: the
// folder scan reads every note this way, so it costs no more system calls than a plain read.
struct FileWithChangeTime {
    QByteArray bytes;
    QDateTime changed;
};
FileWithChangeTime readFileWithChangeTime(const QString& path);

// Writes beside the target, then renames over it, so a failed or interrupted write leaves the
// previous file whole.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

// Creates the folder with every missing parent; an existing folder counts as success.
void ensureFolder(const QString& path);

} // namespace kelvara
