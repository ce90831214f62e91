#include "file_io.h"

#include "errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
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
    }
    ::close(fd);
    result.bytes.truncate(used);
    return result;
}

void writeFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileSystemError(
            describe(QStringLiteral("Cannot open file"), path, file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileSystemError(describe(QStringLiteral("Cannot write file"), path, reason));
    }
    if (!file.commit())
        throw FileSystemError(
            describe(QStringLiteral("Cannot write file"), path, file.errorString()));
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
