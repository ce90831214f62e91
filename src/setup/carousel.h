#pragma once

#include <QPixmap>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>
#include <vector>

namespace kelvara {

struct CarouselSlide {
    QString text;
    QString image; // asset path
};

// An endless row of slides, each 80 % of the width, the centred one shown at full size and
// its neighbours scaled down. It advances every 3 seconds (animated over 800 ms), pauses while
// pressed, follows drags, and reports every change of the shown slide.
class Carousel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAutoPlayMs = 3000;
    static constexpr int kAnimationMs = 800;
    static constexpr double kViewportFraction = 0.8;
    static constexpr double kEnlargeFactor = 0.3;
    static constexpr int kImageHeight = 300;

    explicit Carousel(std::vector<CarouselSlide> slides, QWidget* parent = nullptr);

    int currentIndex() const { return index_; }
    // Continuous position in slides; grows without bound as the carousel goes round.
    double position() const { return position_; }
    bool isAutoPlaying() const { return autoPlay_.isActive(); }
    bool isAnimating() const { return animation_.state() == QAbstractAnimation::Running; }

    // Moves to `index` (0 to count - 1) by the shortest way forward or back in this round.
    void animateToPage(int index);
    void nextPage();

    // How large slide `offset` slides away from the centre is drawn.
    static double scaleAt(double offset);

signals:
    void pageChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void setPosition(double position);
    void animateTo(double target, int durationMs);
    void paintSlide(QPainter& painter, const CarouselSlide& slide, const QRectF& area);
    double slideWidth() const { return width() * kViewportFraction; }

    std::vector<CarouselSlide> slides_;
    double position_ = 0.0;
    int index_ = 0;
    QTimer autoPlay_;
    QVariantAnimation animation_;
    bool pressed_ = false;
    double pressX_ = 0.0;
    double pressPosition_ = 0.0;
};

} // namespace kelvara
