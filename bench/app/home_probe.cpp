// Starts Kelvara exactly as main does, over the storage folder named by config.json in the
// working directory, and ends the process once the home screen has painted its first frame
// (after the splash's fixed hold).
#include "app/home_screen.h"
#include "app/kelvara_app.h"
#include "app/router.h"
#include "app/startup.h"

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
                             home->installEventFilter(&firstPaint);
                         });
        // A start-up that never reaches the home screen fails instead of hanging.
        QTimer::singleShot(30000, [] { std::_Exit(4); });
    });
}
