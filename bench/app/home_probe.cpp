// Starts Kelvara exactly as main does, over the storage folder named by config.json in the
// working directory, and ends the process once the home screen has painted its first frame
// (after the splash's fixed hold). With KELVARA_PROBE_WAIT_FOR_TREE set it ends at the first
// frame painted after the storage folder's scan has finished, when the workspace shows the
// folder tree.
#include "app/home_screen.h"
#include "app/kelvara_app.h"
#include "app/router.h"
#include "app/startup.h"
#include "state/app_scope.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <cstdlib>

namespace {

class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, [] { std::_Exit(0); }); // once the frame has gone out
        return false;
    }
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    FirstPaint firstPaint;
    return kelvara::runKelvara(app, [&firstPaint](kelvara::KelvaraApp& root) {
        kelvara::Router* router = root.router();
        QObject::connect(router, &kelvara::Router::locationChanged, router,
                         [router, &firstPaint](const QString& location) {
                             if (location != QLatin1String("/home"))
                                 return;
                             auto* home =
                                 qobject_cast<kelvara::HomeScreen*>(router->currentScreen());
                             if (home == nullptr)
                                 std::_Exit(3);
                             if (qEnvironmentVariableIsEmpty("KELVARA_PROBE_WAIT_FOR_TREE")) {
                                 home->installEventFilter(&firstPaint);
                                 return;
                             }
                             kelvara::NoteViewModel& model =
                                 kelvara::AppScope::current()->noteViewModelProvider();
                             auto whenLoaded = [home, &model, &firstPaint] {
                                 if (model.state()->kind == kelvara::NoteLoadState::Kind::Loading)
                                     return false;
                                 home->installEventFilter(&firstPaint);
                                 home->update();
                                 return true;
                             };
                             if (!whenLoaded())
                                 QObject::connect(&model, &kelvara::NoteViewModel::stateChanged,
                                                  home, whenLoaded);
                         });
        // A start-up that never reaches the home screen fails instead of hanging.
        QTimer::singleShot(30000, [] { std::_Exit(4); });
    });
}
