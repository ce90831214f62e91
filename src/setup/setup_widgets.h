#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <functional>

namespace kelvara {

// A one-line label that cuts its text off with an ellipsis instead of growing.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// One bar of the slide indicator: 24 x 8 and blue for the current slide, 8 x 8 and grey
// otherwise, with rounded ends.
class IndicatorBar : public QAbstractButton {
    Q_OBJECT
public:
    explicit IndicatorBar(QWidget* parent = nullptr);
    void setCurrent(bool current);
    bool isCurrent() const { return current_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool current_ = false;
};

} // namespace kelvara

namespace kelvara {

// Hands the events of whatever it is installed on to a function; lets one owner keep several
// independent filters apart.
class EventHook : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool(QObject*, QEvent*)>;
    EventHook(Handler handler, QObject* parent) : QObject(parent), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override { return handler_(watched, event); }

private:
    Handler handler_;
};

} // namespace kelvara
