#include "paths.h"

#include "errors.h"

#include <QDir>
#include <QStandardPaths>

namespace kelvara {

QString joinPath(const QString& folder, const QString& name) {
    if (folder.isEmpty())
        return name;
    // Built in one allocation: the tree and the scan join a path for every entry they list.
    const bool separated = folder.endsWith(QLatin1Char('/')) || folder.endsWith(QDir::separator());
    QString path;
    path.reserve(folder.size() + (separated ? 0 : 1) + name.size());
    path.append(folder);
    if (!separated)
        path.append(QDir::separator());
    path.append(name);
    return path;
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
