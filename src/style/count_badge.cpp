#include "count_badge.h"

#include "theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace kelvara {

int drawCountBadge(QPainter* painter, const QRect& box, int count, const QFont& textFont) {
    // Not the painter's font: a row's icon, drawn before, leaves the icon font there, which
    // has no digits.
    QFont font = textFont;
    font.setPixelSize(12);
    font.setBold(true);
    const QString text = QString::number(count);
    const int width = std::max(20, QFontMetrics(font).horizontalAdvance(text) + 12);
    const QRect pill(box.right() - width + 1, box.center().y() - 9, width, 18);
    QPainterPath path;
    path.addRoundedRect(QRectF(pill), 9, 9);
    painter->fillPath(path, theme::kWarning);
    painter->setFont(font);
    painter->setPen(Qt::white);
    painter->drawText(pill, Qt::AlignCenter, text);
    return pill.left();
}

} // namespace kelvara
