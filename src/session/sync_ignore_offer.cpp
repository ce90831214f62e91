#include "sync_ignore_offer.h"

#include "core/debug_log.h"
#include "core/sync_ignore.h"

#include <QDir>
#include <QSettings>

namespace kelvara {

namespace {

QSettings settings() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Kelvara"),
                     QStringLiteral("sync"));
}

const QString kDismissedKey = QStringLiteral("ignoreListOfferDismissedFor");

// One store reached by two spellings of its path is one store.
QString keyOf(const QString& root) {
    return QDir::cleanPath(root);
}

} // namespace

SyncIgnoreOffer::SyncIgnoreOffer(QObject* parent) : QObject(parent) {
    const QStringList kept = settings().value(kDismissedKey).toStringList();
    dismissed_ = QSet<QString>(kept.begin(), kept.end());
}

bool SyncIgnoreOffer::isOffered(const QString& root) const {
    if (root.isEmpty() || dismissed_.contains(keyOf(root)) ||
        !syncthing_ignore::isSyncedFolder(root))
        return false;
    try {
        return !syncthing_ignore::keepsTemporaryFiles(root);
    } catch (const std::exception&) {
        return false; // a list that cannot be read is not one to write to
    }
}

void SyncIgnoreOffer::dismiss(const QString& root) {
    dismissed_.insert(keyOf(root));
    QStringList kept(dismissed_.begin(), dismissed_.end());
    kept.sort();
    settings().setValue(kDismissedKey, kept);
    emit changed();
}

void SyncIgnoreOffer::add(const QString& root) {
    syncthing_ignore::addTemporaryFilesLine(root);
    debugLog(QStringLiteral("Added the temporary-file pattern to .stignore in: ") + root);
    emit changed();
}

} // namespace kelvara
