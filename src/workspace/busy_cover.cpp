#include "busy_cover.h"

#include <QEvent>
#include <QPainter>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kelvara {

BusyCover::BusyCover(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("busyCover"));
    auto* column = new QVBoxLayout(this);
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(48, 6);
    bar->setAccessibleName(tr("Loading"));
    column->addStretch(1);
    column->addWidget(bar, 0, Qt::AlignHCenter);
    column->addStretch(1);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void BusyCover::cover(QWidget* panel) {
    if (panel_ != panel) {
        if (panel_)
            panel_->removeEventFilter(this);
        panel_ = panel;
        panel_->installEventFilter(this);
    }
    setGeometry(panel_->geometry());
    show();
    raise();
}

void BusyCover::uncover() {
    hide();
}

bool BusyCover::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panel_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        setGeometry(panel_->geometry());
    return QWidget::eventFilter(watched, event);
}

void BusyCover::paintEvent(QPaintEvent*) {
    // Opaque, in the panel's own background: what lies under it is not there to use.
    QPainter painter(this);
    painter.fillRect(rect(), parentWidget()->palette().color(parentWidget()->backgroundRole()));
}

bool showPanelPage(QStackedWidget* stack, QWidget* page, QWidget* progressPage, BusyCover* cover) {
    QWidget* shown = stack->currentWidget();
    QWidget* focus = stack->window()->focusWidget();
    if (page == progressPage && shown != progressPage && focus != nullptr &&
        shown->isAncestorOf(focus)) {
        cover->cover(stack);
        return true;
    }
    cover->uncover();
    stack->setCurrentWidget(page);
    return false;
}

} // namespace kelvara
