#include "dialogs/prompt_card.h"

#include "dialogs/overlay_layer.h"
#include "editor/material_icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvara {

namespace {

constexpr int kRadius = 8;
const QColor kHeaderBackground(0xF8, 0xFA, 0xFE);
const QColor kMessageColour(0x51, 0x4D, 0x4D);

// The header band: its own background with rounded top corners and a soft shadow below.
class HeaderBand : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath band;
        const QRectF r = QRectF(rect()).adjusted(0, 0, 0, -3);
        band.moveTo(r.bottomLeft());
        band.lineTo(r.left(), r.top() + kRadius);
        band.quadTo(r.topLeft(), QPointF(r.left() + kRadius, r.top()));
        band.lineTo(r.right() - kRadius, r.top());
        band.quadTo(r.topRight(), QPointF(r.right(), r.top() + kRadius));
        band.lineTo(r.bottomRight());
        band.closeSubpath();
        painter.fillPath(band, kHeaderBackground);
        QLinearGradient shadow(0, r.bottom(), 0, height());
        shadow.setColorAt(0, QColor(0, 0, 0, 28));
        shadow.setColorAt(1, QColor(0, 0, 0, 0));
        painter.fillRect(QRectF(0, r.bottom(), width(), height() - r.bottom()), shadow);
    }
};

} // namespace

PromptCard::PromptCard(const QString& title, const QString& message, QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_StyledBackground, false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    header_ = new HeaderBand(this);
    header_->setObjectName(QStringLiteral("promptHeader"));
    auto* headerRow = new QHBoxLayout(header_);
    headerRow->setContentsMargins(16, 8, 8, 11);
    title_ = new QLabel(title, header_);
    title_->setObjectName(QStringLiteral("promptTitle"));
    QFont titleFont = title_->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    title_->setFont(titleFont);
    title_->setStyleSheet(QStringLiteral("color: black;"));
    close_ = new QToolButton(header_);
    close_->setObjectName(QStringLiteral("promptClose"));
    close_->setText(QStringLiteral("close"));
    close_->setFont(materialIconsFont(20));
    close_->setAccessibleName(QStringLiteral("Close"));
    close_->setCursor(Qt::PointingHandCursor);
    close_->setAutoRaise(true);
    close_->setFixedSize(36, 36);
    close_->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 18px; color: #424242; }"
                       "QToolButton:hover, QToolButton:focus { background: rgba(0, 0, 0, 20); }"));
    headerRow->addWidget(title_, 1);
    headerRow->addWidget(close_);
    column->addWidget(header_);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 16, 16);
    body->setSpacing(0);
    message_ = new QLabel(message, this);
    message_->setObjectName(QStringLiteral("promptMessage"));
    message_->setWordWrap(true);
    QFont messageFont = message_->font();
    messageFont.setPixelSize(14);
    message_->setFont(messageFont);
    message_->setStyleSheet(QStringLiteral("color: #514D4D;"));
    body->addWidget(message_);
    body->addSpacing(24);
    buttons_ = new QHBoxLayout;
    buttons_->setSpacing(0);
    buttons_->addStretch(1);
    body->addLayout(buttons_);
    column->addLayout(body);
}

QPushButton* PromptCard::addTextButton(const QString& objectName, const QString& text,
                                       const QColor& color, bool semiBold) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(true);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; border-radius: 8px; padding: 8px 12px;"
                       " background: transparent; color: %1; font-weight: %2; }"
                       "QPushButton:hover, QPushButton:focus { background: rgba(0, 0, 0, 14); }")
            .arg(color.name(), semiBold ? QStringLiteral("600") : QStringLiteral("400")));
    buttons_->addWidget(button);
    return button;
}

QPushButton* PromptCard::addFilledButton(const QString& objectName, const QString& text,
                                         const QColor& background) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(true);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; border-radius: 8px; padding: 8px 16px;"
                       " background: %1; color: white; }"
                       "QPushButton:hover, QPushButton:focus { background: %2; }")
            .arg(background.name(), background.darker(115).name()));
    buttons_->addWidget(button);
    return button;
}

void PromptCard::closeSelf() {
    if (OverlayLayer* layer = OverlayLayer::of(this))
        layer->closeDialog(this);
}

void PromptCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(rect(), kRadius, kRadius);
}

void PromptCard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (watchedWindow_ != window()) {
        if (watchedWindow_ != nullptr)
            watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
    }
    followWindowWidth();
}

bool PromptCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && event->type() == QEvent::Resize)
        followWindowWidth();
    return QWidget::eventFilter(watched, event);
}

void PromptCard::followWindowWidth() {
    if (watchedWindow_ == nullptr || watchedWindow_ == this)
        return;
    const int limit = static_cast<int>(watchedWindow_->width() * kMaxWidthFraction);
    if (limit > 0 && maximumWidth() != limit) {
        setMaximumWidth(limit);
        updateGeometry();
    }
}

} // namespace kelvara
