#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

namespace kelvara {

struct DialogOptions {
    bool barrierDismissible = true;         // a click outside the card closes the dialog
    std::function<void()> onBarrierDismiss; // called after such a close (e.g. acts like Cancel)
};

class DialogHost;
class ToastLayer;
class ToastShield;

// Dialogs and toasts are drawn inside the main window rather than as OS windows: the window
// has no native frame, and toasts must lie above open dialogs. One layer per window covers it
// whole; it is see-through for the mouse except where a dialog barrier or a toast's box lies.
// The toasts themselves are drawn by a second layer just above it, which never takes the
// mouse, so that their shadows can spread past the area that takes clicks.
class OverlayLayer : public QWidget {
    Q_OBJECT

public:
    // Creates the layer over `window` once (it follows the window's size and stays on top of
    // the window's other children); returns the existing one on later calls.
    static OverlayLayer* install(QWidget* window);
    ~OverlayLayer() override;
    // The layer of the window holding `widget`, or null when that window has none.
    static OverlayLayer* of(QWidget* widget);

    // Shows `card` centred above a translucent barrier that takes clicks outside the card.
    // The layer takes ownership of the card. Several dialogs stack; the newest is on top.
    // Keyboard focus moves into the card and Tab cycles within it. While a card has the focus
    // the window's shortcuts stay silent: keys go to the card, which handles them in its own
    // key handlers (not through QShortcut). Escape acts like an outside click.
    void showDialog(QWidget* card, DialogOptions options = {});
    // Removes the card (and its barrier) and deletes it later. Focus goes back to where it
    // was before the card was shown. Safe to call twice.
    void closeDialog(QWidget* card);
    bool hasDialog() const;
    // The card on top, or null.
    QWidget* topDialog() const;

    // The topmost layer of the window: toasts are children of it and lie above every dialog.
    // A click on a toast's box does nothing; anywhere else, its shadow included, the mouse
    // reaches what lies below.
    QWidget* toastLayer();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit OverlayLayer(QWidget* window);
    void updateMouseTransparency();
    void raiseAll();
    void forgetHost(DialogHost* host);

    struct Entry {
        QPointer<DialogHost> host;
        QPointer<QWidget> card;
        QPointer<QWidget> previousFocus;
        QMetaObject::Connection cardWatch;
    };
    std::vector<Entry> entries_;
    QPointer<ToastLayer> toasts_;
    ToastShield* shield_ = nullptr;
};

} // namespace kelvara
