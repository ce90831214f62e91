#pragma once

#include <QByteArray>
#include <QString>

namespace kelvara {

// Whole-file helpers that raise FileSystemError with the platform's description.

QByteArray readWholeFile(const QString& path);

// Writes beside the target, then renames over it, so a failed or interrupted write leaves the
// previous file whole.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

// Creates the folder with every missing parent; an existing folder counts as success.
void ensureFolder(const QString& path);

} // namespace kelvara
