#include "moved_files.h"

#include "conflict_copies.h"
#include "folder_walk.h"
#include "paths.h"
#include "platform/platform.h"
#include "sync_tools.h"

#include <QStringList>

namespace kelvara {

namespace {

class SameFileWalk : public FolderWalkHandler {
public:
    SameFileWalk(const FileFingerprint& known, const QStringList& taken,
                 const std::atomic_bool* cancel)
        : known_(known), taken_(taken), cancel_(cancel) {}

    QStringList found;

    bool cancelled() const { return cancel_ != nullptr && cancel_->load(); }
    bool stopRequested() override { return found.size() > 1 || cancelled(); }
    bool skipsFolder(QByteArrayView name) override {
        return isSyncToolEntry(decodePath(name.data()));
    }
    void entry(const WalkEntry& entry) override {
        if (entry.kind != WalkEntry::Kind::File)
            return;
        const QString path = entry.path();
        platform::Status st;
        if (platform::statusAt(entry.folderFd, entry.relativeName, path, platform::Links::Follow,
                               st) != 0 ||
            st.size != known_.size)
            return;
        // A sync tool's conflict copy holds the note's old text by design: the note was not
        // renamed to it, even when it is the one file with that text for a moment.
        if (taken_.contains(path) || parseConflictCopyName(decodePath(entry.name)))
            return;
        try {
            if (fingerprintOf(readWholeFile(path), 0).sha256 == known_.sha256)
                found.append(path);
        } catch (const std::exception&) {
            // A file that cannot be read is not the note this program could read.
        }
    }

private:
    const FileFingerprint& known_;
    const QStringList& taken_;
    const std::atomic_bool* cancel_;
};

} // namespace

std::optional<QString> findMovedFile(const QString& root, const FileFingerprint& known,
                                     const QStringList& taken, const std::atomic_bool* cancel) {
    if (!known.isKnown() || known.sha256.isEmpty())
        return std::nullopt;
    SameFileWalk walk(known, taken, cancel);
    try {
        walkFolderTree(root, FollowLinks::No, walk);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (walk.found.size() != 1 || walk.cancelled())
        return std::nullopt;
    return walk.found.first();
}

} // namespace kelvara
