#pragma once

#include "config_file.h"
#include "note.h"

#include <QString>
#include <functional>
#include <optional>

namespace kelvara {

// The file-system store: one Base64 ciphertext file "<title>.txt" per note in a folder tree
// under the storage path kept in config.json.
//
// The storage-path cache and everything that touches it run on the UI thread; `scanStorage`
// and `_scanDirectory` touch no shared state and may run on a worker.
// Raised by a scan that was asked to stop; not an error, so not a std::exception.
struct ScanStopped {};

class NoteRepository {
public:
    // The storage folder; fills the process-wide cache and creates the folder.
    QString getDataPath();
    JsonObject _loadConfig();
    void clearDataPath();

    // The whole tree; never fails for a missing folder or a bad configuration.
    FolderNode getNotes();

    // Steps of getNotes that follow the path lookup: safe on a worker thread. Raises when a
    // folder of the tree cannot be listed.
    // `stopRequested`, when given, is asked between entries; once it answers true the scan
    // ends by raising ScanStopped, so a load that a newer one replaced stops reading.
    static FolderNode scanStorage(const QString& dataPath,
                                  const std::function<bool()>& stopRequested = {});
    static FolderNode _scanDirectory(const QString& folder,
                                     const std::function<bool()>& stopRequested = {});

    bool insertNote(const Note& note, const QString& password,
                    const std::optional<QString>& targetFolder = std::nullopt);
    // The steps of insertNote that follow the path lookup: safe on a worker thread.
    static bool insertNoteUnder(const QString& dataPath, const Note& note, const QString& password,
                                const std::optional<QString>& targetFolder = std::nullopt);
    // Touches no shared state: safe on a worker thread.
    static bool updateNote(const Note& note, const QString& password);

    static QString sanitizeFilename(const QString& title);

    // For tests: whether the class-level cache holds a path.
    static bool hasCachedDataPath() { return !_cachedDataPath.isEmpty(); }

private:
    static QString _cachedDataPath;
};

} // namespace kelvara
