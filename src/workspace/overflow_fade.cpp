/*
 * Overlays each end of a horizontally scrolling row with a button that appears while content is
 * hidden past that end. The buttons keep no scroll position of their own: they read the area's
 * scroll bar again after every range change, value change and resize. A click only moves that bar,
 * and the bar's signal then updates both buttons.
 */
#include "overflow_fade.h"

#include "style/material_icons.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace kelvara {

namespace {
const QColor kArrow(0x61, 0x61, 0x61);
constexpr int kIconSize = 18;
constexpr char16_t kChevronLeft = 0xe5cb;
constexpr char16_t kChevronRight = 0xe5cc;
} // namespace

void OverflowFade::attach(QScrollArea* area, const QString& leftName, const QString& rightName) {
    // The area is the parent and so owns both buttons; no pointer needs keeping.
    new OverflowFade(area, false, leftName);
    new OverflowFade(area, true, rightName);
}

OverflowFade::OverflowFade(QScrollArea* area, bool isRight, const QString& name)
    : QAbstractButton(area), area_(area), isRight_(isRight) {
    setObjectName(isRight ? QStringLiteral("overflowRight") : QStringLiteral("overflowLeft"));
    setAccessibleName(name);
    setToolTip(name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    QScrollBar* bar = area->horizontalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, &OverflowFade::follow);
    connect(bar, &QScrollBar::valueChanged, this, &OverflowFade::follow);
    connect(this, &QAbstractButton::clicked, this, [this] {
        QScrollBar* b = area_->horizontalScrollBar();
        // The bar clamps the sum to its range: at value 40 a step left asks for -110 and stops at
        // the minimum.
        b->setValue(b->value() + (isRight_ ? kStep : -kStep));
    });
    area->installEventFilter(this);
    // The signals report later changes only, so the first state is read here.
    follow();
}

void OverflowFade::follow() {
    const QScrollBar* bar = area_->horizontalScrollBar();
    // When the whole row fits, minimum and maximum are equal and neither side shows.
    const bool cutOff = isRight_ ? bar->value() < bar->maximum() : bar->value() > bar->minimum();
    setGeometry(isRight_ ? area_->width() - kWidth : 0, 0, kWidth, area_->height());
    setVisible(cutOff);
    if (cutOff)
        raise();
}

bool OverflowFade::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_ && event->type() == QEvent::Resize)
        follow();
    return QAbstractButton::eventFilter(watched, event);
}

void OverflowFade::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Into the colour behind the row, so the cut-off controls seem to run on under it.
    const QColor behind = area_->palette().color(area_->backgroundRole());
    QColor clear = behind;
    clear.setAlpha(0);
    // Runs from the inner edge outwards. At width 36 the right fade is opaque from x = 21.6, the
    // left one below x = 14.4.
    QLinearGradient fade(isRight_ ? QPointF(0, 0) : QPointF(width(), 0),
                         isRight_ ? QPointF(width() * 0.6, 0) : QPointF(width() * 0.4, 0));
    fade.setColorAt(0, clear);
    fade.setColorAt(1, behind);
    painter.fillRect(rect(), fade);
    painter.setPen(isDown() ? kArrow.darker(140) : kArrow);
    painter.setFont(materialIconsFont(kIconSize));
    const QRect icon = isRight_ ? QRect(width() - kIconSize, 0, kIconSize, height())
                                : QRect(0, 0, kIconSize, height());
    painter.drawText(icon, Qt::AlignCenter,
                     QString(QChar(isRight_ ? kChevronRight : kChevronLeft)));
}

} // namespace kelvara
