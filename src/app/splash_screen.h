#pragma once

#include <QTimer>
#include <QWidget>

namespace kelvara {

// The first screen: the logo on white for two seconds, then `finished` (the router goes on
// to "/home"). It waits for nothing else.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 2000;
    static constexpr double kLogoWidthFraction = 0.15;

    explicit SplashScreen(QWidget* parent = nullptr);

    // Where the logo is drawn for the current size.
    QRect logoRect() const;

signals:
    void finished();
    // Emitted after the screen's first frame has been painted.
    void firstPainted();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer timer_;
    bool painted_ = false;
};

} // namespace kelvara
