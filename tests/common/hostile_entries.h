#pragma once

// Entries a storage folder shared with other programs may hold besides notes: special files,
// very deep trees, huge sparse files; and the tools to meet them without hanging a test.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace kelvara::test {

inline bool makeFifo(const QString& path) {
    return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
}

// A bound Unix socket left in the folder (the socket itself is closed; its entry stays).
inline bool makeSocket(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    if (native.size() >= static_cast<qsizetype>(sizeof(address.sun_path)))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool bound =
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}

// A file of `size` bytes that takes no room on the disk.
inline bool makeSparseFile(const QString& path, qint64 size) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
}

// `depth` nested folders named "d" below `root`, made one level at a time (no long path is ever
// used), with a file `name` holding `bytes` at the bottom. Returns that file's path.
inline QString makeDeepTree(const QString& root, int depth, const QByteArray& name,
                            const QByteArray& bytes) {
    int fd = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QString path = root;
    for (int i = 0; i < depth && fd >= 0; ++i) {
        ::mkdirat(fd, "d", 0755);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        path += QStringLiteral("/d");
    }
    if (fd < 0)
        return {};
    const int file = ::openat(fd, name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ::close(fd);
    if (file < 0)
        return {};
    const bool written = ::write(file, bytes.constData(), static_cast<size_t>(bytes.size())) ==
                         static_cast<ssize_t>(bytes.size());
    ::close(file);
    return written ? path + QLatin1Char('/') + QFile::decodeName(name) : QString();
}

// Lowers the soft limit on open descriptors for the lifetime of the object; a child process
// started meanwhile inherits it.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = std::min(limit, saved_.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

private:
    rlimit saved_{};
};

// Lets go of a reader stuck opening the FIFO at `path`: if the work under test is still running
// after a generous grace period, the watchdog opens the FIFO for writing, which ends the
// reader's wait. `finish()` tells whether it ever had to.
class FifoWatchdog {
public:
    explicit FifoWatchdog(const QString& path,
                          std::chrono::milliseconds grace = std::chrono::seconds(10))
        : path_(QFile::encodeName(path)), thread_([this, grace] { watch(grace); }) {}
    ~FifoWatchdog() { finish(); }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    bool finish() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
        return rescued_;
    }

private:
    void watch(std::chrono::milliseconds grace) {
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, grace, [this] { return done_; }))
            return;
        // Opening for writing without blocking succeeds only while someone has it open for
        // reading: after the grace period, that is a reader that never came back.
        while (!wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return done_; })) {
            const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                rescued_ = true;
                ::close(fd);
            }
        }
    }

    QByteArray path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::atomic_bool rescued_{false};
    std::thread thread_;
};

// Every entry below `root` (relative paths, sorted), as `find` lists it: an independent look at
// what is on the disk, whatever the depth of the tree.
inline QStringList everythingBelow(const QString& root) {
    QProcess find;
    find.start(QStringLiteral("find"), {root, QStringLiteral("-mindepth"), QStringLiteral("1"),
                                        QStringLiteral("-printf"), QStringLiteral("%P\\n")});
    find.waitForFinished(60000);
    QStringList entries = QString::fromUtf8(find.readAllStandardOutput())
                              .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    entries.sort();
    return entries;
}

// Bytes this process has read through read() and its kind so far.
inline qint64 bytesReadSoFar() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// Sets a file's modification time `seconds` into the past, without following a link.
inline bool backdate(const QString& path, int seconds) {
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) ==
           0;
}

} // namespace kelvara::test
