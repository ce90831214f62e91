/*
 * Lays pages in a row, one view width apart, and slides the row until the current page fills the
 * view. slideTo changes index_ at once, while the animation carries position_, a fractional place
 * in the row, after it; placePages turns position_ into geometry. Pages come from their factories
 * when first needed. They are released when a slide finishes or when the focus moves while nothing
 * slides, except the current page and one whose text input holds the focus.
 */
#include "app/section_pages.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QEasingCurve>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <cmath>

namespace kelvara {

SectionPages::SectionPages(std::vector<PageFactory> factories, int initialIndex, QWidget* parent)
    : QWidget(parent), factories_(std::move(factories)), pages_(factories_.size()),
      index_(initialIndex), position_(initialIndex) {
    QEasingCurve ease(QEasingCurve::BezierSpline);
    ease.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
    animation_.setEasingCurve(ease);
    animation_.setDuration(kSlideMs);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        position_ = v.toDouble();
        placePages();
    });
    connect(&animation_, &QVariantAnimation::finished, this, [this] {
        position_ = index_;
        placePages();
        releaseHiddenPages();
        emit slideFinished(index_);
    });
    ensurePage(index_);
    // During a slide the page moving out is still visible, so its release is left to the finished
    // handler.
    connect(qApp, &QApplication::focusChanged, this, [this] {
        if (!isSliding())
            releaseHiddenPages();
    });
}

QWidget* SectionPages::page(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= pages_.size())
        return nullptr;
    return pages_[static_cast<std::size_t>(index)];
}

void SectionPages::ensurePage(int index) {
    auto& slot = pages_[static_cast<std::size_t>(index)];
    if (slot != nullptr)
        return;
    slot = factories_[static_cast<std::size_t>(index)]();
    // setParent hides a widget, so show has to come after it.
    slot->setParent(this);
    slot->show();
    placePages();
    emit pageBuilt(index, slot);
}

bool SectionPages::holdsTextFocus(const QWidget* page) {
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr || !page->isAncestorOf(focus))
        return false;
    if (auto* edit = qobject_cast<QTextEdit*>(focus))
        return !edit->isReadOnly();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(focus))
        return !edit->isReadOnly();
    return qobject_cast<QLineEdit*>(focus) != nullptr ||
           qobject_cast<QAbstractSpinBox*>(focus) != nullptr;
}

void SectionPages::releaseHiddenPages() {
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (static_cast<int>(i) != index_ && pages_[i] != nullptr && !holdsTextFocus(pages_[i])) {
            QWidget* released = pages_[i];
            // The slot is emptied before hide, which can move the focus and bring control back
            // here; the page is then not released twice.
            pages_[i] = nullptr;
            released->hide();
            released->deleteLater();
        }
    }
}

void SectionPages::slideTo(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= pages_.size() || index == index_)
        return;
    index_ = index;
    ensurePage(index);
    animation_.stop();
    // Starting at position_ lets a slide turn round midway: sent back to page 0 at 0.4, it runs
    // from 0.4 to 0 without a jump.
    animation_.setStartValue(position_);
    animation_.setEndValue(static_cast<double>(index));
    animation_.start();
}

void SectionPages::placePages() {
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (pages_[i] == nullptr)
            continue;
        // In a view 800 wide at position 1.5, page 1 lies at x = -400 and page 2 at x = 400.
        const double x = (static_cast<double>(i) - position_) * width();
        pages_[i]->setGeometry(static_cast<int>(std::lround(x)), 0, width(), height());
    }
}

void SectionPages::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placePages();
}

} // namespace kelvara
