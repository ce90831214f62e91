#pragma once

#include "app/window_manager.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QStackedWidget;

namespace kelvara {

class AppScope;
class Router;

// The root view and main window: it hosts the router's screens and the overlay layer for
// dialogs and toasts, turns every close request into the exit prompt, and ends the window
// only when the user confirms.
class KelvaraApp : public QWidget, public WindowListener {
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget*()>;

    explicit KelvaraApp(AppScope& scope, QWidget* parent = nullptr);
    ~KelvaraApp() override;

    // Registers for window events, switches on close prevention and starts the router at "/".
    // The window manager must have been initialised for this window first.
    void initState();

    // Builds the "Notes" section's view each time it is shown (the workspace screen).
    void setNotesPageFactory(PageFactory factory) { notesPage_ = std::move(factory); }

    // While the splash holds: builds the home screen out of sight, with its workspace and the
    // store's first scan, when the configuration would let the end of the hold go there, and
    // draws it once ahead again when the scan has ended. The end of the hold still checks.
    void prepareHome();

    Router* router() const { return router_; }
    WindowManager* windowManager() const { return wm_; }

    void onWindowClose() override;
    // F1: the keyboard sheet, with the version and where the notes and settings are.
    void showKeyboardHelp();

signals:
    // The splash's first frame has gone out: what the splash does not need can start.
    void splashShown();

private:
    void _initWindow();
    void _showExitConfirmationDialog(std::function<void(bool)> answer);
    void _showUnsavedChangesDialog(std::function<void(bool)> answer);
    // Tabs whose notes were changed or removed outside show text kept nowhere else.
    void showTextOnNoDiskDialog(int tabs, std::function<void(bool)> answer);
    // `losesWork`: the answer throws edits away, so Enter does not give it.
    void showPrompt(const QString& title, const QString& message, const QString& confirmText,
                    bool losesWork, std::function<void(bool)> answer);
    void addRoutes();

    AppScope& scope_;
    QStackedWidget* stack_;
    Router* router_;
    QPointer<WindowManager> wm_;
    PageFactory notesPage_;
    bool tearingDown_ = false;
};

} // namespace kelvara
