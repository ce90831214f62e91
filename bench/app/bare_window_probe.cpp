// The floor: a bare Qt Widgets window of the same size, ended after its first painted frame;
// KELVARA_BARE_HOLD_MS holds it back that long before it is shown.
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

namespace {
class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Qt::white);
        QTimer::singleShot(0, [] { std::_Exit(0); });
    }
};
} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    Window window;
    window.resize(1280, 720);
    // Held as long as the program it is compared with holds its splash, so that both sides of
    // the comparison hold alike.
    const int holdMs = qEnvironmentVariableIntValue("KELVARA_BARE_HOLD_MS");
    QTimer::singleShot(holdMs, &window, [&window] { window.show(); });
    return QApplication::exec();
}
