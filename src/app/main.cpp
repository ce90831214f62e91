#include "app/startup.h"
#include "core/process_guard.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    kelvara::keepMemoryPrivate();
    QApplication app(argc, argv);
    return kelvara::finishKelvara(kelvara::runKelvara(app));
}
