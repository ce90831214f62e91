#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

namespace kelvara {

// The images under assets/images/png, embedded as a resource. `path` is the asset's name in
// the source tree, e.g. "assets/images/png/logo.png". A null pixmap when it is missing.
QPixmap assetImage(const QString& path);

// The asset scaled smoothly to `size` (a zero width or height follows the aspect ratio), at
// the device pixel ratio of the screen it is drawn on.
QPixmap scaledAsset(const QString& path, QSize size, qreal devicePixelRatio = 1.0);

} // namespace kelvara
