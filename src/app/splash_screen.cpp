/*
 * Paints a centred logo on white while a single-shot timer, started in the constructor, leads to
 * finished. The first paintEvent emits firstPainted, and later ones only redraw.
 */
#include "app/splash_screen.h"

#include "setup/assets.h"

#include <QPainter>

namespace kelvara {

namespace {
const QString kLogo = QStringLiteral("assets/images/png/logo.png");
}

SplashScreen::SplashScreen(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(false);
    timer_.setSingleShot(true);
    timer_.setInterval(kDurationMs);
    connect(&timer_, &QTimer::timeout, this, &SplashScreen::finished);
    // The timer runs whether or not the window is shown yet.
    timer_.start();
}

QRect SplashScreen::logoRect() const {
    const QPixmap logo = assetImage(kLogo);
    const int w = qRound(width() * kLogoWidthFraction);
    // Without a usable image or width the result is empty, which avoids dividing by zero below and
    // leaves paintEvent with plain white.
    if (logo.isNull() || logo.width() == 0 || w <= 0)
        return {};
    // Keeps the image's proportions: on a screen 1000 wide, a 300 by 100 image becomes 150 by 50.
    const int h = qRound(static_cast<double>(w) * logo.height() / logo.width());
    QRect r(0, 0, w, h);
    r.moveCenter(rect().center());
    return r;
}

void SplashScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect target = logoRect();
    if (!target.isEmpty())
        painter.drawPixmap(target, assetImage(kLogo));
    if (!painted_) {
        painted_ = true;
        emit firstPainted();
    }
}

} // namespace kelvara
