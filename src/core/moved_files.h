#pragma once

#include "file_io.h"

#include <QString>
#include <atomic>
#include <optional>

namespace kelvara {

// Where a note file that vanished from its path went inside the store: the one regular file
// below `root` with the same size and SHA-256 as `known` (what the program last read or wrote
// there), a sync tool's own entries left out. Another device renaming or moving the note makes
// exactly such a file. The files of `taken` (what other tabs show) are never it. Nothing when
// there is none, or more than one: then nobody can say which it is. Only files of the same
// size are read. Safe on a worker; once `cancel` is set the walk ends and finds nothing.
std::optional<QString> findMovedFile(const QString& root, const FileFingerprint& known,
                                     const QStringList& taken = {},
                                     const std::atomic_bool* cancel = nullptr);

} // namespace kelvara
