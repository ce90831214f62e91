#include "app/startup.h"

#include "app/app_theme.h"
#include "app/kelvara_app.h"
#include "app/window_manager.h"
#include "state/app_scope.h"

#include <QApplication>

namespace kelvara {

int runKelvara(QApplication& app, const std::function<void(KelvaraApp&)>& started) {
    QApplication::setApplicationName(QStringLiteral("Kelvara"));
    applyAppTheme(app);

    AppScope scope;
    KelvaraApp root(scope);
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
