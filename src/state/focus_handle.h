#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace kelvara {

// Keyboard focus of one field of a tab. The widget currently showing that field binds itself
// here; a request asks that widget for the focus. Without a bound widget the request is only
// announced, and the next widget to bind takes the focus.
class FocusHandle : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    void bind(QWidget* widget);
    QWidget* boundWidget() const { return widget_; }

    void requestFocus();
    bool hasFocus() const;

    void release();
    bool isReleased() const { return released_; }

signals:
    void focusRequested();

private:
    QPointer<QWidget> widget_;
    bool pending_ = false;
    bool released_ = false;
};

} // namespace kelvara
