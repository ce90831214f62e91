#pragma once

#include <QAbstractButton>

class QScrollArea;

namespace kelvara {

// A sign at one end of a sideways scrolling row that there is more beyond that edge: the row's
// content fades out under a chevron. It shows only while something is cut off at its end, and
// a click (or Space with the keyboard focus) scrolls the row one step that way.
class OverflowFade : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kWidth = 36;
    static constexpr int kStep = 150;

    // Lays a fade over each end of `area`.
    static void attach(QScrollArea* area, const QString& leftName, const QString& rightName);

    bool isRight() const { return isRight_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    OverflowFade(QScrollArea* area, bool isRight, const QString& name);
    void follow();

    QScrollArea* area_;
    bool isRight_;
};

} // namespace kelvara
