#pragma once

#include <QAbstractButton>
#include <functional>

namespace kelvara {

// One end of a horizontally scrolling row: a 20 x 40 grey box with its outer corners rounded
// and a chevron pointing outwards.
class ScrollArrow : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 20;
    static constexpr int kHeight = 40;

    ScrollArrow(std::function<void()> onPressed, bool isRight, QWidget* parent = nullptr);

    bool isRight() const { return isRight_; }
    QSize sizeHint() const override { return {kWidth, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool isRight_;
};

} // namespace kelvara
