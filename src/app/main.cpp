#include "state/app_scope.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kelvara"));
    kelvara::AppScope scope;

    QWidget window;
    window.setWindowTitle(QStringLiteral("Kelvara"));
    window.resize(1280, 720);
    window.show();
    return QApplication::exec();
}
