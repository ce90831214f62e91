#include "folder_walk.h"

#include <QFile>
#include <QScopeGuard>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kelvara {

namespace {

// The identity of a folder as the system knows it: a link that leads back to a folder being
// walked has the same identity, whatever path it was reached by.
using FolderId = std::pair<dev_t, ino_t>;

struct RawEntry {
    QByteArray name;
    unsigned char type;
};

struct Frame {
    QString path;
    QString prefix;
    DIR* dir = nullptr;  // open near the top of the tree only
    int anchorFd = -1;   // what the folder's entries are opened relative to
    QByteArray relative; // the folder below anchorFd; empty when anchorFd is its own
    FolderId id{};
    std::vector<RawEntry> entries;
    std::size_t next = 0;
};

FileSystemError listingError(const QString& path, int err) {
    return FileSystemError(QStringLiteral("Directory listing failed, path = '%1' (%2)")
                               .arg(path, QString::fromLocal8Bit(std::strerror(err))),
                           err);
}

QByteArray below(const QByteArray& relative, const QByteArray& name) {
    return relative.isEmpty() ? name : relative + '/' + name;
}

// Opens the folder and reads its whole listing before any entry is looked at. Returns 0, or
// the error number; `looped` is set instead when the folder is one of `ancestors`.
int openAndList(int anchorFd, const char* relative, FollowLinks follow,
                const std::set<FolderId>& ancestors, Frame& frame, bool& looped) {
    const int flags =
        O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow == FollowLinks::Yes ? 0 : O_NOFOLLOW);
    const int fd = ::openat(anchorFd, relative, flags);
    if (fd < 0)
        return errno;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    frame.id = {st.st_dev, st.st_ino};
    if (ancestors.count(frame.id) != 0) {
        ::close(fd);
        looped = true;
        return 0;
    }
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            if (errno != 0) {
                const int err = errno;
                ::closedir(dir);
                return err;
            }
            break;
        }
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            frame.entries.push_back({QByteArray(entry->d_name), entry->d_type});
    }
    frame.dir = dir;
    return 0;
}

// What an entry is, from the listing where it tells, else from its status.
unsigned char kindOf(int anchorFd, const QByteArray& relative, unsigned char listed,
                     FollowLinks follow) {
    if (listed != DT_UNKNOWN && (listed != DT_LNK || follow == FollowLinks::No))
        return listed;
    struct stat st {};
    if (::fstatat(anchorFd, relative.constData(), &st,
                  follow == FollowLinks::Yes ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        return DT_UNKNOWN;
    return S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : DT_UNKNOWN;
}

} // namespace

bool walkFolderTree(const QString& root, FollowLinks follow, FolderWalkHandler& handler) {
    std::vector<Frame> stack;
    std::set<FolderId> ancestors;
    auto closeAll = qScopeGuard([&stack] {
        for (Frame& frame : stack)
            if (frame.dir != nullptr)
                ::closedir(frame.dir);
    });

    // Links are followed for the root whatever `follow` says: the root is what the user named.
    {
        Frame frame;
        bool looped = false;
        const QByteArray native = QFile::encodeName(root);
        if (const int err = openAndList(AT_FDCWD, native.constData(), FollowLinks::Yes, ancestors,
                                        frame, looped))
            throw listingError(root, err);
        frame.path = root;
        frame.prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
        frame.anchorFd = ::dirfd(frame.dir);
        ancestors.insert(frame.id);
        stack.push_back(std::move(frame));
    }
    handler.enterFolder(root);

    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.entries.size()) {
            const QString path = std::move(top.path);
            if (top.dir != nullptr)
                ::closedir(top.dir);
            ancestors.erase(top.id);
            stack.pop_back();
            handler.leaveFolder(path);
            continue;
        }
        if (handler.stopRequested())
            return false;
        const RawEntry& raw = top.entries[top.next++];
        const QByteArray relative = below(top.relative, raw.name);
        const QString path = top.prefix + QFile::decodeName(raw.name);
        const unsigned char kind = kindOf(top.anchorFd, relative, raw.type, follow);
        if (kind != DT_DIR) {
            handler.entry(
                WalkEntry{top.anchorFd, relative, raw.name, path,
                          kind == DT_REG ? WalkEntry::Kind::File : WalkEntry::Kind::Other});
            continue;
        }
        Frame child;
        bool looped = false;
        if (const int err =
                openAndList(top.anchorFd, relative.constData(), follow, ancestors, child, looped)) {
            handler.folderFailed(path, listingError(path, err));
            continue;
        }
        if (looped) {
            handler.folderLoop(path);
            continue;
        }
        child.path = path;
        child.prefix = path + QLatin1Char('/');
        if (stack.size() < kMaxOpenFolders) {
            child.anchorFd = ::dirfd(child.dir);
        } else {
            ::closedir(child.dir);
            child.dir = nullptr;
            child.anchorFd = top.anchorFd;
            child.relative = relative;
        }
        ancestors.insert(child.id);
        stack.push_back(std::move(child)); // `top` is not used past this point
        handler.enterFolder(path);
    }
    return true;
}

} // namespace kelvara
