#include "file_io.h"

#include "errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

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
