/*
 * Passes each focus request to the widget bound at that moment, or holds it as a single pending
 * flag while there is none; release() is final and turns later binds and requests into no-ops.
 */
#include "focus_handle.h"

namespace kelvara {

void FocusHandle::bind(QWidget* widget) {
    if (released_)
        return;
    widget_ = widget;
    if (widget_ && pending_) {
        pending_ = false;
        widget_->setFocus(Qt::OtherFocusReason);
    }
}

void FocusHandle::requestFocus() {
    if (released_)
        return;
    if (widget_)
        widget_->setFocus(Qt::OtherFocusReason);
    else
        pending_ = true;
    emit focusRequested();
}

bool FocusHandle::hasFocus() const {
    return widget_ && widget_->hasFocus();
}

void FocusHandle::release() {
    if (released_)
        return;
    released_ = true;
    widget_ = nullptr;
    pending_ = false;
    // Cuts every connection made so far from this object's signals.
    disconnect(this, nullptr, nullptr, nullptr);
}

} // namespace kelvara
