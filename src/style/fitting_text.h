#pragma once

#include <QString>
#include <QStringList>

class QFontMetrics;

namespace kelvara {

// The first of `forms` (longest first) that fits `width` in `metrics`, or the last one elided.
QString fittingText(const QStringList& forms, const QFontMetrics& metrics, int width);

} // namespace kelvara
