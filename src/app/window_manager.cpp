#include "app/window_manager.h"

#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>

namespace kelvara {

namespace {
constexpr auto kManagerName = "kelvara-window-manager";
}

WindowManager::WindowManager(QWidget* window) : QObject(window), window_(window) {
    setObjectName(QLatin1String(kManagerName));
    window->installEventFilter(this);
}

WindowManager* WindowManager::ensureInitialized(QWidget* window) {
    Q_ASSERT(window != nullptr && window->isWindow());
    if (WindowManager* existing = of(window))
        return existing;
    return new WindowManager(window);
}

WindowManager* WindowManager::of(const QWidget* widget) {
    if (widget == nullptr)
        return nullptr;
    return widget->window()->findChild<WindowManager*>(QLatin1String(kManagerName),
                                                       Qt::FindDirectChildrenOnly);
}

void WindowManager::waitUntilReadyToShow(const WindowOptions& options,
                                         std::function<void()> ready) {
    // The callback runs from the event loop, as a caller that does not wait for it expects.
    QTimer::singleShot(0, this, [this, options, ready = std::move(ready)] {
        if (window_ == nullptr)
            return;
        applyOptions(options);
        if (ready)
            ready();
    });
}

void WindowManager::applyOptions(const WindowOptions& options) {
    Qt::WindowFlags flags = window_->windowFlags() | Qt::Window;
    if (options.hideTitleBar)
        flags |= Qt::FramelessWindowHint;
    if (options.skipTaskbar)
        flags |= Qt::Tool;
    window_->setWindowFlags(flags);
    window_->setAttribute(Qt::WA_TranslucentBackground, options.backgroundColor.alpha() == 0);
    window_->winId(); // the native window must exist before it is placed
    window_->setWindowState(Qt::WindowNoState);
    window_->resize(options.size);
    if (options.center) {
        QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
        if (screen == nullptr)
            screen = QGuiApplication::primaryScreen();
        if (screen != nullptr) {
            QRect frame(QPoint(0, 0), options.size);
            frame.moveCenter(screen->availableGeometry().center());
            window_->move(frame.topLeft());
        }
    }
}

void WindowManager::show() {
    if (window_ != nullptr)
        window_->show();
}

void WindowManager::focus() {
    if (window_ == nullptr)
        return;
    window_->raise();
    window_->activateWindow();
}

void WindowManager::setPreventClose(bool prevent) {
    preventClose_ = prevent;
}

void WindowManager::addListener(WindowListener* listener) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
        listeners_.push_back(listener);
}

void WindowManager::removeListener(WindowListener* listener) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void WindowManager::close() {
    if (window_ != nullptr)
        window_->close();
}

void WindowManager::destroy() {
    if (window_ == nullptr || destroyed_)
        return;
    destroying_ = true;
    window_->close();
    destroyed_ = true;
    emit windowDestroyed();
    // In Qt 6 quitting sends close events of its own; they pass now that destroying_ is set.
    if (QGuiApplication::quitOnLastWindowClosed())
        QCoreApplication::quit();
}

void WindowManager::minimize() {
    if (window_ != nullptr)
        window_->showMinimized();
}

bool WindowManager::isMaximized() const {
    return window_ != nullptr && window_->isMaximized();
}

void WindowManager::maximize() {
    if (window_ != nullptr)
        window_->showMaximized();
}

void WindowManager::unmaximize() {
    if (window_ != nullptr)
        window_->showNormal();
}

bool WindowManager::startDragging() {
    if (window_ == nullptr || window_->isFullScreen())
        return false;
    QWindow* handle = window_->windowHandle();
    return handle != nullptr && handle->startSystemMove();
}

void WindowManager::deliverClose() {
    emit closeRequested();
    // A listener may remove itself while being told; walk a copy.
    const auto listeners = listeners_;
    for (WindowListener* listener : listeners) {
        if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
            listener->onWindowClose();
    }
}

bool WindowManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Close && preventClose_ && !destroying_) {
        event->ignore();
        // Listeners hear of the request from the event loop, after the close has been refused.
        QTimer::singleShot(0, this, [this] { deliverClose(); });
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kelvara
