// Runs on Xvfb with openbox (scripts/with-openbox.sh): the window manager does the moving,
// minimising, maximising and close requests here, as on a desktop.
#include "app/kelvara_app.h"
#include "app/router.h"
#include "app/window_manager.h"
#include "common/sandbox.h"
#include "common/widget_test_main.h"
#include "dialogs/confirmation_dialog.h"
#include "dialogs/overlay_layer.h"
#include "state/app_scope.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QWindow>

using namespace kelvara;
using kelvara::test::Sandbox;

namespace {

bool xdotool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

QString num(int value) {
    return QString::number(value);
}

// openbox starts beside the test; a window mapped before it manages the screen is placed by
// nobody. True once the root window names a running window manager.
bool windowManagerRunning() {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"});
    return xprop.waitForFinished(5000) && xprop.readAllStandardOutput().contains("window id");
}

} // namespace

class TestWindowManager : public QObject {
    Q_OBJECT

    Sandbox* sandbox_ = nullptr;
    AppScope* scope_ = nullptr;
    KelvaraApp* app_ = nullptr;
    WindowManager* wm_ = nullptr;

    QToolButton* button(const char* name) const {
        return app_->findChild<QToolButton*>(QString::fromLatin1(name));
    }

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server with a window manager (scripts/with-openbox.sh)");
        QTRY_VERIFY_WITH_TIMEOUT(windowManagerRunning(), 20000);
        sandbox_ = new Sandbox;
        Sandbox::writeFile(sandbox_->configPath(), R"({"dataPath":"/tmp/kelvara-wm-test"})");
        scope_ = new AppScope;
        app_ = new KelvaraApp(*scope_);
        // The way main starts the window.
        wm_ = WindowManager::ensureInitialized(app_);
        wm_->waitUntilReadyToShow(WindowOptions{}, [this] {
            wm_->show();
            wm_->focus();
        });
        app_->initState();
        app_->router()->go(QStringLiteral("/home"));
    }

    void cleanupTestCase() {
        delete app_;
        delete scope_;
        delete sandbox_;
    }

    void firstShownCentredFramelessAndFocused() {
        QTRY_VERIFY(app_->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(app_));
        QVERIFY(app_->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(app_->size(), QSize(1280, 720));
        QRect expected(QPoint(0, 0), QSize(1280, 720));
        expected.moveCenter(app_->screen()->availableGeometry().center());
        QTRY_COMPARE(app_->geometry(), expected);
        QTRY_VERIFY(app_->isActiveWindow());
    }

    void maximiseAndRestoreFromTheTitleBar() {
        const QRect normal = app_->geometry();
        QTest::mouseClick(button("maximizeButton"), Qt::LeftButton);
        QTRY_VERIFY(app_->isMaximized());
        QTRY_COMPARE(app_->geometry(), app_->screen()->availableGeometry());
        QTest::mouseClick(button("maximizeButton"), Qt::LeftButton);
        QTRY_VERIFY(!app_->isMaximized());
        QTRY_COMPARE(app_->geometry(), normal);
    }

    void minimiseFromTheTitleBar() {
        QTest::mouseClick(button("minimizeButton"), Qt::LeftButton);
        QTRY_VERIFY(app_->isMinimized());
        wm_->unmaximize();
        QTRY_VERIFY(!app_->isMinimized());
        QVERIFY(QTest::qWaitForWindowExposed(app_));
    }

    void draggingTheBarMovesTheWindow() {
        auto* banner = app_->findChild<QLabel*>(QStringLiteral("logoBanner"));
        const QPoint start = banner->mapToGlobal(QPoint(20, banner->height() / 2));
        const QPoint before = app_->frameGeometry().topLeft();
        QVERIFY(xdotool({"mousemove", num(start.x()), num(start.y())}));
        QVERIFY(xdotool({"mousedown", "1"}));
        for (int step = 1; step <= 10; ++step) {
            QVERIFY(xdotool({"mousemove", num(start.x() + 12 * step), num(start.y() + 6 * step)}));
            QTest::qWait(20);
        }
        QVERIFY(xdotool({"mouseup", "1"}));
        // The move starts with the first step past the drag distance; from there the window
        // follows the pointer exactly.
        QTRY_COMPARE(app_->frameGeometry().topLeft(), before + QPoint(108, 54));
    }

    void buttonsDoNotStartADrag() {
        const QPoint before = app_->frameGeometry().topLeft();
        QToolButton* close = button("closeButton");
        const QPoint at = close->mapToGlobal(close->rect().center());
        QVERIFY(xdotool({"mousemove", num(at.x()), num(at.y())}));
        QVERIFY(xdotool({"mousedown", "1"}));
        QVERIFY(xdotool({"mousemove", num(at.x() - 60), num(at.y() + 40)}));
        QVERIFY(xdotool({"mouseup", "1"}));
        QTest::qWait(50);
        QCOMPARE(app_->frameGeometry().topLeft(), before);
    }

    // openbox's Alt+F4 sends WM_DELETE_WINDOW: the prompt appears and the window stays.
    void systemCloseRequestShowsThePrompt() {
        OverlayLayer* overlay = OverlayLayer::of(app_);
        QTRY_VERIFY(app_->isActiveWindow());
        const QString id = QString::number(app_->winId());
        QVERIFY(xdotool({"windowactivate", "--sync", id}));
        QVERIFY(xdotool({"key", "--clearmodifiers", "alt+F4"}));
        QTRY_VERIFY(qobject_cast<ConfirmationDialog*>(overlay->topDialog()) != nullptr);
        auto* prompt = qobject_cast<ConfirmationDialog*>(overlay->topDialog());
        QCOMPARE(prompt->titleLabel()->text(), QStringLiteral("Exit Application"));
        QVERIFY(app_->isVisible());
        QTest::mouseClick(prompt->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(!overlay->hasDialog());
        QVERIFY(app_->isVisible());
        QVERIFY(!wm_->isDestroyed());
    }

    void confirmedExitEndsTheWindow() {
        QTest::mouseClick(button("closeButton"), Qt::LeftButton);
        OverlayLayer* overlay = OverlayLayer::of(app_);
        QTRY_VERIFY(overlay->hasDialog());
        auto* prompt = qobject_cast<ConfirmationDialog*>(overlay->topDialog());
        QTest::mouseClick(prompt->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(wm_->isDestroyed());
        QTRY_VERIFY(!app_->isVisible());
    }
};

KELVARA_WIDGET_TEST_MAIN(TestWindowManager)
#include "test_window_manager.moc"
