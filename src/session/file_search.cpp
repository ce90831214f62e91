#include "file_search.h"

#include "core/conflict_copies.h"
#include "core/debug_log.h"
#include "core/file_io.h"
#include "core/folder_walk.h"
#include "core/note.h"
#include "core/note_repository.h"
#include "core/paths.h"
#include "core/platform/platform.h"
#include "core/sync_tools.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kelvara {

namespace {

bool isAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `name` lower-cased contains `needle` (already lower-cased). Plain ASCII names, the
// common case, are compared without building a QString for each of them.
bool nameMatches(std::string_view name, const QString& needle, const std::string& asciiNeedle,
                 bool needleIsAscii, std::string& buffer) {
    if (needleIsAscii && isAscii(name)) {
        buffer.assign(name);
        for (char& c : buffer)
            c = lowerAscii(c);
        return buffer.find(asciiNeedle) != std::string::npos;
    }
    // Matched as shown: a byte that is not text matches nothing typed.
    return displayText(decodePath(QByteArrayView(name.data(), static_cast<qsizetype>(name.size()))))
        .toLower()
        .contains(needle);
}

// Whether the file `name` in the open folder `folderFd` opens as a note, short of its content.
// A file that is no regular file, larger than a note can be, not readable by this user, or
// whose name holds an id too large gives an empty row, as opening it fails.
bool opensAsNote(int folderFd, const char* name, const QString& path) {
    try {
        parseNoteFileName(noteBaseName(path));
    } catch (const std::exception&) {
        return false;
    }
    platform::Status st;
    return platform::statusAt(folderFd, name, path, platform::Links::Follow, st) == 0 &&
           st.kind == platform::Kind::File && st.size <= NoteRepository::kMaxNoteFileSize &&
           platform::readAccessAt(folderFd, name, path, false) == 0;
}

// Collects the matching regular files as the walk meets them.
class SearchWalk : public FolderWalkHandler {
public:
    SearchWalk(const QString& folder, const QString& query, const std::atomic_bool& cancel)
        : found(folder), needle_(query.toLower()), asciiNeedle_(needle_.toStdString()),
          needleIsAscii_(isAscii(asciiNeedle_)), cancel_(cancel) {}

    FoundFiles::Builder found;

    bool stopRequested() override { return cancel_.load(std::memory_order_relaxed); }

    void entry(const WalkEntry& entry) override {
        // Links are not followed, and nothing but a regular file is a result.
        if (entry.kind != WalkEntry::Kind::File)
            return;
        const std::string_view name(entry.name.data(), static_cast<std::size_t>(entry.name.size()));
        // A save's temporary file is no note, even when a save was cut off before its rename.
        if (name.starts_with('.') && isTemporaryFileName(decodePath(entry.name)))
            return;
        // A conflict copy of a note beside it is found by its note's name and listed with it.
        if (const std::optional<QByteArray> note = noteOfCopy(entry, name)) {
            if (nameMatches(std::string_view(note->constData(), std::size_t(note->size())), needle_,
                            asciiNeedle_, needleIsAscii_, buffer_)) {
                found.add(*entry.folderPrefix, entry.name,
                          opensAsNote(entry.folderFd, entry.relativeName, entry.path()), true);
            }
            return;
        }
        // Only a match costs a look at the file: most names of a large store are not. A sync
        // tool's own file is none of the user's.
        if (nameMatches(name, needle_, asciiNeedle_, needleIsAscii_, buffer_) &&
            !isSyncToolEntry(decodePath(entry.name))) {
            found.add(*entry.folderPrefix, entry.name,
                      opensAsNote(entry.folderFd, entry.relativeName, entry.path()));
        }
    }

    // A sync tool's versions hold old copies that would be listed above the note itself.
    bool skipsFolder(QByteArrayView name) override {
        return isSyncToolEntry(decodePath(name.data()));
    }

    // One folder that cannot be read costs its own files only.
    void folderFailed(const QString&, const FileSystemError& error) override {
        debugLog(QStringLiteral("Error searching files: ") + error.message());
    }

private:
    // The name of the note whose conflict copy `entry` is, when that note is a file in the same
    // folder; a copy without its note is an ordinary file. Every tool's copy names hold
    // "conflict", so most names cost no more than that look.
    static std::optional<QByteArray> noteOfCopy(const WalkEntry& entry, std::string_view name) {
        if (name.find("conflict") == std::string_view::npos)
            return std::nullopt;
        const std::optional<ConflictCopyName> copy = parseConflictCopyName(decodePath(entry.name));
        if (!copy)
            return std::nullopt;
        const QByteArray original = encodePath(copy->original);
        // The copy's name relative to the walk's open folder, with the note's in its place.
        QByteArray relative(entry.relativeName);
        relative.chop(static_cast<qsizetype>(name.size()));
        relative += original;
        platform::Status st;
        if (platform::statusAt(entry.folderFd, relative.constData(),
                               *entry.folderPrefix + copy->original, platform::Links::NoFollow,
                               st) != 0 ||
            st.kind != platform::Kind::File)
            return std::nullopt;
        return original;
    }

    const QString needle_;
    const std::string asciiNeedle_;
    const bool needleIsAscii_;
    const std::atomic_bool& cancel_;
    std::string buffer_;
};

} // namespace

FileSearchResult listFilesByName(const QString& folder, const QString& query,
                                 const std::atomic_bool& cancel) {
    FileSearchResult result;
    SearchWalk walk(folder, query, cancel);
    try {
        result.cancelled = !walkFolderTree(folder, FollowLinks::No, walk);
    } catch (const FileSystemError& e) {
        result.error = e.message();
    }
    result.files = walk.found.finishSorted();
    return result;
}

FoundFiles describeFoundFiles(const QStringList& files) {
    FoundFiles::Builder builder;
    QString prefix;
    for (const QString& path : files) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        prefix = path.left(slash + 1);
        const QByteArray own = encodePath(path.sliced(slash + 1));
        builder.add(prefix, own,
                    opensAsNote(platform::kCurrentFolder, encodePath(path).constData(), path));
    }
    return builder.finish();
}

} // namespace kelvara
