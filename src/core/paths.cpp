#include "paths.h"

#include "errors.h"

#include <QDir>
#include <QStandardPaths>

namespace kelvara {

QString joinPath(const QString& folder, const QString& name) {
    if (folder.isEmpty())
        return name;
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator()))
        return folder + name;
    return folder + QDir::separator() + name;
}

QString documentsDirectory() {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty())
        throw FileSystemError(QStringLiteral("The documents directory could not be determined"));
    return QDir::toNativeSeparators(dir);
}

QString configFilePath() {
    return joinPath(QDir::toNativeSeparators(QDir::currentPath()), QStringLiteral("config.json"));
}

} // namespace kelvara
