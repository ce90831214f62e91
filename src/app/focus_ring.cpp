#include "app/focus_ring.h"

#include "style/theme.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

namespace kelvara {

namespace {

const QColor kRingColour = theme::kAccent;
constexpr qreal kRingWidth = 2.0;
constexpr qreal kRadius = 6.0;

bool byKeyboard(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

// Fields show the caret and their own outline; a ring around them would be a second mark.
bool drawsItsOwnFocus(const QWidget* widget) {
    for (const QWidget* w = widget; w != nullptr && !w->isWindow(); w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
            qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
            return true;
    }
    return false;
}

FocusRing* ringOf(const QWidget* window) {
    return window->findChild<FocusRing*>(QString(), Qt::FindDirectChildrenOnly);
}

// Sees every focus change of the application, with its reason.
class FocusWatcher : public QObject {
public:
    using QObject::QObject;
    std::function<void(QWidget*, bool)> onFocus;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            onFocus(widget, byKeyboard(reason) && !drawsItsOwnFocus(widget));
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void FocusRingStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                   QPainter* painter, const QWidget* widget) const {
    if (element == PE_FrameFocusRect)
        return;
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void FocusRing::install(QApplication& app) {
    app.setStyle(new FocusRingStyle(app.style()->name()));
    auto* watcher = new FocusWatcher(&app);
    watcher->onFocus = [](QWidget* widget, bool wanted) {
        QWidget* window = widget->window();
        FocusRing* ring = ringOf(window);
        if (ring == nullptr && !wanted)
            return;
        if (ring == nullptr)
            ring = new FocusRing(window);
        ring->follow(wanted ? widget : nullptr);
    };
    app.installEventFilter(watcher);
}

FocusRing* FocusRing::shownIn(const QWidget* window) {
    FocusRing* ring = ringOf(window);
    return ring != nullptr && ring->isVisible() ? ring : nullptr;
}

FocusRing::FocusRing(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusRing::follow(QWidget* target) {
    if (target_ != nullptr)
        target_->removeEventFilter(this);
    target_ = target;
    if (target_ == nullptr) {
        hide();
        return;
    }
    target_->installEventFilter(this);
    place();
    // Once more after the layout settles: a control that just appeared may still move.
    QTimer::singleShot(0, this, &FocusRing::place);
}

void FocusRing::place() {
    if (target_ == nullptr || !target_->isVisible()) {
        hide();
        return;
    }
    const QPoint topLeft = target_->mapTo(parentWidget(), QPoint(0, 0));
    setGeometry(QRect(topLeft, target_->size()).adjusted(-kMargin, -kMargin, kMargin, kMargin));
    raise();
    show();
    update();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == target_) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
            place();
            break;
        case QEvent::Hide:
        case QEvent::FocusOut:
            follow(nullptr);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kRingColour, kRingWidth));
    painter.setBrush(Qt::NoBrush);
    const qreal inset = kRingWidth / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), kRadius,
                            kRadius);
}

} // namespace kelvara
