#include "directory_tree_state.h"

#include <QFileInfo>

namespace kelvara {

DirectoryTreeStateNotifier::DirectoryTreeStateNotifier(QObject* parent) : QObject(parent) {
    connect(&_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString& path) {
        // A removed folder loses its watch; a folder made again under the same name is
        // watched anew when it is shown unfolded.
        if (!QFileInfo(path).isDir())
            _watched.remove(path);
        emit directoryChanged(path);
    });
}

bool DirectoryTreeStateNotifier::isUnfolded(const QString& folderPath,
                                            const QString& rootPath) const {
    return _unfolded.value(folderPath, folderPath == rootPath);
}

void DirectoryTreeStateNotifier::toggleFolder(const QString& folderPath, const QString& rootPath) {
    setUnfolded(folderPath, !isUnfolded(folderPath, rootPath));
}

void DirectoryTreeStateNotifier::setUnfolded(const QString& folderPath, bool unfolded) {
    const auto it = _unfolded.constFind(folderPath);
    if (it != _unfolded.constEnd() && *it == unfolded)
        return;
    _unfolded.insert(folderPath, unfolded);
    emit foldChanged(folderPath);
    emit changed();
}

void DirectoryTreeStateNotifier::startCreating(const QString& folderPath) {
    // The folder unfolds first, so that the new-entry row has rows to follow.
    setUnfolded(folderPath, true);
    _creationTarget = folderPath;
    emit creationTargetChanged();
    emit changed();
}

void DirectoryTreeStateNotifier::stopCreating() {
    if (_creationTarget.isEmpty())
        return;
    _creationTarget.clear();
    emit creationTargetChanged();
    emit changed();
}

void DirectoryTreeStateNotifier::watchDirectory(const QString& rootPath) {
    const QStringList watched = _watcher.directories();
    if (!watched.isEmpty())
        _watcher.removePaths(watched);
    _watched.clear();
    if (!rootPath.isEmpty() && QFileInfo(rootPath).isDir())
        watchFolder(rootPath);
}

void DirectoryTreeStateNotifier::watchFolder(const QString& folderPath) {
    if (_watched.contains(folderPath))
        return;
    if (_watcher.addPath(folderPath))
        _watched.insert(folderPath);
}

void DirectoryTreeStateNotifier::unwatchFolder(const QString& folderPath) {
    if (_watched.remove(folderPath))
        _watcher.removePath(folderPath);
}

} // namespace kelvara
