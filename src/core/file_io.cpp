#include "file_io.h"

#include "errors.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvara {

namespace {
QString describe(const QString& what, const QString& path, const QString& reason) {
    return QStringLiteral("%1, path = '%2' (%3)").arg(what, path, reason);
}
} // namespace

QByteArray readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(
            describe(QStringLiteral("Cannot open file"), path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileSystemError(
            describe(QStringLiteral("Cannot read file"), path, file.errorString()));
    return bytes;
}

FileWithChangeTime readFileWithChangeTime(const QString& path) {
    return readFileWithChangeTimeAt(AT_FDCWD, QFile::encodeName(path).constData(), path);
}

FileWithChangeTime readFileWithChangeTimeAt(int folderFd, const char* name, const QString& path) {
    const int fd = ::openat(folderFd, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw FileSystemError(describe(QStringLiteral("Cannot open file"), path,
                                       QString::fromLocal8Bit(std::strerror(errno))));
    auto fail = [&](const QString& what) {
        const int err = errno;
        ::close(fd);
        throw FileSystemError(describe(what, path, QString::fromLocal8Bit(std::strerror(err))));
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        fail(QStringLiteral("Cannot stat file"));
    FileWithChangeTime result;
    // Kept in UTC: the same instant as local time without a time-zone lookup per file.
    result.changed = QDateTime::fromMSecsSinceEpoch(
        static_cast<qint64>(st.st_ctim.tv_sec) * 1000 + st.st_ctim.tv_nsec / 1000000, Qt::UTC);
    // The size is a hint only: the file may grow or shrink while it is read.
    qsizetype capacity = std::max<qsizetype>(static_cast<qsizetype>(st.st_size) + 1, 256);
    result.bytes.resize(capacity);
    qsizetype used = 0;
    for (;;) {
        if (used == capacity) {
            capacity *= 2;
            result.bytes.resize(capacity);
        }
        const ssize_t n =
            ::read(fd, result.bytes.data() + used, static_cast<size_t>(capacity - used));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("Cannot read file"));
        }
        if (n == 0)
            break;
        used += n;
        // A regular file's read stops short only at its end: when it stopped exactly where the
        // status said the file ends, asking again would only return nothing.
        if (used < capacity && used == static_cast<qsizetype>(st.st_size) && S_ISREG(st.st_mode))
            break;
    }
    ::close(fd);
    result.bytes.truncate(used);
    return result;
}

namespace {

const QString kTemporaryInfix = QStringLiteral(".kelvara-save-");

QString systemReason(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// "." + target name + infix + six random characters: hidden, never ending in ".txt".
QString temporaryPrefix(const QString& fileName) {
    return QLatin1Char('.') + fileName + kTemporaryInfix;
}

// An interrupted write of the same target may have left its temporary file behind.
void removeLeftovers(const QString& folder, const QString& fileName) {
    const QString prefix = temporaryPrefix(fileName);
    // No name filter: a title may hold the filter's wildcard characters.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        if (name.size() == prefix.size() + 6 && name.startsWith(prefix))
            QFile::remove(it.filePath());
    }
}

void flushFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The rename is already done; a folder that refuses fsync (some network file systems) has
    // nothing better to offer, so its answer changes nothing.
    (void)::fsync(fd);
    ::close(fd);
}

} // namespace

bool isTemporaryFileName(const QString& fileName) {
    const qsizetype at = fileName.lastIndexOf(kTemporaryInfix);
    return fileName.startsWith(QLatin1Char('.')) && at > 0 &&
           fileName.size() == at + kTemporaryInfix.size() + 6;
}

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    // Written by hand rather than with QSaveFile: Qt 6.4's commit() reports success when the
    // flush of its buffer meets a full disk, and renames the short file over the target.
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QString fileName = info.fileName();
    auto fail = [&](const QString& what, int err) {
        throw FileSystemError(describe(what, path, systemReason(err)));
    };

    mode_t mode = S_IRUSR | S_IWUSR;
    struct stat existing {};
    if (::stat(QFile::encodeName(path).constData(), &existing) == 0 && S_ISREG(existing.st_mode))
        mode = existing.st_mode & 07777;

    QByteArray tempName =
        QFile::encodeName(folder + QLatin1Char('/') + temporaryPrefix(fileName)) + "XXXXXX";
    const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0)
        fail(QStringLiteral("Cannot open file"), errno);
    auto abandon = [&](const QString& what, int err) {
        ::close(fd);
        ::unlink(tempName.constData());
        fail(what, err);
    };
    // mkostemp makes 0600; an existing note keeps the mode its owner gave it.
    if (mode != (S_IRUSR | S_IWUSR) && ::fchmod(fd, mode) != 0)
        abandon(QStringLiteral("Cannot write file"), errno);

    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            abandon(QStringLiteral("Cannot write file"), errno);
        }
        if (n == 0)
            abandon(QStringLiteral("Cannot write file"), ENOSPC);
        data += n;
        left -= n;
    }
    // A file system that allocates late reports a full disk or a device error only here.
    if (::fsync(fd) != 0)
        abandon(QStringLiteral("Cannot write file"), errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tempName.constData());
        fail(QStringLiteral("Cannot write file"), err);
    }
    if (::rename(tempName.constData(), QFile::encodeName(path).constData()) != 0) {
        const int err = errno;
        ::unlink(tempName.constData());
        fail(QStringLiteral("Cannot write file"), err);
    }
    flushFolder(folder);
    removeLeftovers(folder, fileName);
}

void ensureFolder(const QString& path) {
    if (QFileInfo(path).isDir())
        return;
    // QDir::mkpath reports only true or false; the reason comes from errno of the last mkdir.
    errno = 0;
    if (path.isEmpty() || !QDir().mkpath(path)) {
        const int err = errno;
        const QString reason = err ? QString::fromLocal8Bit(std::strerror(err))
                                   : QStringLiteral("No such file or directory");
        throw FileSystemError(describe(QStringLiteral("Creation failed"), path, reason));
    }
}

} // namespace kelvara
