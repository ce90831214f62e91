#pragma once

#include "style/theme.h"

#include <QImage>
#include <QRect>

namespace kelvara::test {

// In a drawn row, the pixels of the count badge's digits: those clearly lighter than the
// badge's colour inside the pill its colour covers. None when no badge was drawn, or
// when its digits were drawn in a font that has none.
inline int countBadgeDigitPixels(const QImage& row) {
    const QImage image = row.convertToFormat(QImage::Format_RGB32);
    QRect pill;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) == theme::kWarning)
                pill |= QRect(x, y, 1, 1);
    // Inside the pill's rounded ends, where only the digits lie on the badge's colour.
    pill.adjust(5, 4, -5, -4);
    int digits = 0;
    for (int y = pill.top(); pill.isValid() && y <= pill.bottom(); ++y)
        for (int x = pill.left(); x <= pill.right(); ++x)
            if (QColor(image.pixel(x, y)).lightness() > 200)
                ++digits;
    return digits;
}

} // namespace kelvara::test
