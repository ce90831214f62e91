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
// The same for the entry `name` of the open folder `folderFd`: no walk of the whole path per
// file when a scan reads a folder's notes. `path` names the file in error messages.
FileWithChangeTime readFileWithChangeTimeAt(int folderFd, const char* name, const QString& path);

// Writes beside the target, then renames over it, so a failed or interrupted write leaves the
// previous file byte for byte as it was. Every step (each write, the flush to the device, the
// close) is checked before the rename, and the folder is flushed after it. A new file is
// readable by its owner only; a rewritten file keeps its mode. The temporary file is hidden
// and named after the target (see `isTemporaryFileName`); leftovers of an interrupted write
// of the same target are removed once a write succeeds.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

// Whether a file name is one of the temporary files `writeFileAtomically` writes beside its
// target, which a listing of notes must not show.
bool isTemporaryFileName(const QString& fileName);

// Creates the folder with every missing parent; an existing folder counts as success.
void ensureFolder(const QString& path);

} // namespace kelvara
