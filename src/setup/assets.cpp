/*
 * Loads embedded images through the shared pixmap cache, keyed by resource path, and makes scaled
 * copies that are not cached themselves.
 */
#include "setup/assets.h"

#include <QPixmapCache>

namespace kelvara {

QPixmap assetImage(const QString& path) {
    const QString key = QStringLiteral(":/") + path;
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap.load(key);
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

// `size` is in logical pixels, so it is multiplied by the ratio first: 100 by 0 at ratio 2 scales
// to 200 device pixels wide, and the result draws 100 wide.
QPixmap scaledAsset(const QString& path, QSize size, qreal devicePixelRatio) {
    const QPixmap source = assetImage(path);
    if (source.isNull() || (size.width() <= 0 && size.height() <= 0))
        return source;
    const QSize device(qRound(size.width() * devicePixelRatio),
                       qRound(size.height() * devicePixelRatio));
    QPixmap scaled;
    if (device.width() <= 0)
        scaled = source.scaledToHeight(device.height(), Qt::SmoothTransformation);
    else if (device.height() <= 0)
        scaled = source.scaledToWidth(device.width(), Qt::SmoothTransformation);
    else
        scaled = source.scaled(device, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(devicePixelRatio);
    return scaled;
}

} // namespace kelvara
