#include "app/startup.h"

#include "app/app_identity.h"
#include "app/app_theme.h"
#include "app/kelvara_app.h"
#include "app/router.h"
#include "app/window_manager.h"
#include "dialogs/overlay_layer.h"
#include "state/app_scope.h"
#include "workspace/notes_screen.h"

#include <QApplication>

namespace kelvara {

void installNotesScreen(KelvaraApp& root, AppScope& scope) {
    root.setNotesPageFactory([&root, &scope] {
        Router* router = root.router();
        auto openSetup = [router](std::function<void()> returned) {
            router->push(QStringLiteral("/setup"), std::move(returned));
        };
        return new NotesScreen(scope, OverlayLayer::of(&root), openSetup);
    });
}

int runKelvara(QApplication& app, const std::function<void(KelvaraApp&)>& started) {
    QApplication::setApplicationName(QStringLiteral("Kelvara"));
    applyAppIdentity();
    applyAppTheme(app);

    AppScope scope;
    KelvaraApp root(scope);
    installNotesScreen(root, scope);
    WindowManager* wm = WindowManager::ensureInitialized(&root);
    // Not waited for: the root view starts at once and the window appears once it is ready.
    wm->waitUntilReadyToShow(WindowOptions{}, [wm] {
        wm->show();
        wm->focus();
    });
    root.initState();
    if (started)
        started(root);
    return QApplication::exec();
}

} // namespace kelvara
