#include "app/kelvara_app.h"
#include "app/window_manager.h"
#include "common/sandbox.h"
#include "common/shell.h"
#include "common/widget_test_main.h"
#include "dialogs/confirmation_dialog.h"
#include "dialogs/overlay_layer.h"
#include "session/app_scope.h"
#include "session/state_fixture.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTextCursor>
#include <QToolButton>

using namespace kelvara;
using kelvara::test::Sandbox;

namespace {

// The shell as main builds it, shown, with close prevention on.
struct Shell : kelvara::test::Shell {
    Shell() : kelvara::test::Shell(true) {}
    ConfirmationDialog* prompt() {
        return qobject_cast<ConfirmationDialog*>(overlay()->topDialog());
    }
    // An open tab whose body differs from what was read: what makes the exit prompt warn.
    void openEditedTab() {
        const OpenNote tab = kelvara::test::storedTab(QStringLiteral("Diary"));
        scope.notesScreenStateProvider().addOpenNote(tab);
        QTextCursor(tab.editorController()->document()).insertText(QStringLiteral("more "));
    }
};

} // namespace

class TestExitHandling : public QObject {
    Q_OBJECT

private slots:
    void closeRequestAsksOneQuestion_data() {
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ends");

        for (bool unsaved : {false, true}) {
            const QByteArray prefix = unsaved ? "unsaved, " : "saved, ";
            QTest::newRow(prefix + "confirm") << unsaved << "confirm" << true;
            QTest::newRow(prefix + "cancel") << unsaved << "cancel" << false;
            QTest::newRow(prefix + "close icon") << unsaved << "close icon" << false;
            QTest::newRow(prefix + "escape") << unsaved << "escape" << false;
            QTest::newRow(prefix + "outside click") << unsaved << "outside click" << false;
        }
    }

    void closeRequestAsksOneQuestion() {
        QFETCH(bool, unsaved);
        QFETCH(QString, answer);
        QFETCH(bool, ends);

        Shell shell;
        if (unsaved)
            shell.openEditedTab();
        QVERIFY(!shell.app.close()); // refused at once
        QVERIFY(shell.app.isVisible());
        QTRY_VERIFY(shell.prompt() != nullptr);
        ConfirmationDialog* prompt = shell.prompt();

        QCOMPARE(prompt->titleLabel()->text(),
                 unsaved ? QStringLiteral("Unsaved Changes") : QStringLiteral("Exit Application"));
        QCOMPARE(prompt->messageLabel()->text(),
                 unsaved ? QStringLiteral("You have unsaved changes. Are you sure you want to "
                                          "quit without saving?")
                         : QStringLiteral("Are you sure you want to quit?"));
        QCOMPARE(prompt->confirmButton()->text(),
                 unsaved ? QStringLiteral("Quit Anyway") : QStringLiteral("Quit"));
        QVERIFY(prompt->confirmButton()->styleSheet().contains(QStringLiteral("#ea5455")));

        QPointer<QWidget> card = prompt;
        if (answer == QLatin1String("confirm")) {
            QTest::mouseClick(prompt->confirmButton(), Qt::LeftButton);
        } else if (answer == QLatin1String("cancel")) {
            QTest::mouseClick(prompt->cancelButton(), Qt::LeftButton);
        } else if (answer == QLatin1String("close icon")) {
            QTest::mouseClick(prompt->closeButton(), Qt::LeftButton);
        } else if (answer == QLatin1String("escape")) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : prompt,
                            Qt::Key_Escape);
        } else {
            auto* barrier = shell.overlay()->findChild<QWidget*>(QStringLiteral("dialogBarrier"));
            QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
        }

        if (answer == QLatin1String("outside click")) {
            // An outside click does nothing at all: the prompt stays.
            QTest::qWait(0);
            QVERIFY(card != nullptr);
            QCOMPARE(shell.prompt(), card.data());
            QVERIFY(!shell.wm->isDestroyed());
            return;
        }
        QTRY_VERIFY(card == nullptr);
        QCOMPARE(shell.wm->isDestroyed(), ends);
        QCOMPARE(shell.app.isVisible(), !ends);
        QVERIFY(!shell.overlay()->hasDialog());
    }

    // A tab whose note was changed or removed outside shows text no file holds: quitting would
    // lose it, and an unsaved edit elsewhere says more than the tab would.
    void textOnNoDiskAsksBeforeQuitting_data() {
        QTest::addColumn<QList<int>>("marks"); // each tab's DiskState
        QTest::addColumn<bool>("edited");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        const auto changed = int(DiskState::Changed);
        const auto gone = int(DiskState::Gone);
        const auto same = int(DiskState::Unchanged);
        QTest::newRow("one changed") << QList<int>{same, changed} << false << "Not Saved Anywhere"
                                     << "The text shown in one tab is not saved anywhere: its note "
                                        "was changed or removed outside Kelvara. Are you sure you "
                                        "want to quit?";
        QTest::newRow("two, one gone")
            << QList<int>{gone, changed} << false << "Not Saved Anywhere"
            << "The text shown in 2 tabs is not saved anywhere: their notes were changed or "
               "removed outside Kelvara. Are you sure you want to quit?";
        QTest::newRow("unsaved edits say so first")
            << QList<int>{changed} << true << "Unsaved Changes"
            << "You have unsaved changes. Are you sure you want to quit without saving?";
        QTest::newRow("nothing marked") << QList<int>{same, same} << false << "Exit Application"
                                        << "Are you sure you want to quit?";
    }
    void textOnNoDiskAsksBeforeQuitting() {
        QFETCH(QList<int>, marks);
        QFETCH(bool, edited);
        QFETCH(QString, title);
        QFETCH(QString, message);
        Shell shell;
        if (edited)
            shell.openEditedTab();
        for (int i = 0; i < marks.size(); ++i) {
            const OpenNote tab = kelvara::test::storedTab(QStringLiteral("Note %1").arg(i));
            tab.resources->setDiskState(static_cast<DiskState>(marks[i]));
            shell.scope.notesScreenStateProvider().addOpenNote(tab);
        }
        QVERIFY(!shell.app.close());
        QTRY_VERIFY(shell.prompt() != nullptr);
        QCOMPARE(shell.prompt()->titleLabel()->text(), title);
        QCOMPARE(shell.prompt()->messageLabel()->text(), message);
        if (title == QLatin1String("Not Saved Anywhere")) {
            QCOMPARE(shell.prompt()->confirmButton()->text(), QStringLiteral("Quit Anyway"));
            // Chosen with Tab, never by an Enter meant for the note.
            QTest::keyClick(shell.prompt(), Qt::Key_Return);
            QCoreApplication::processEvents();
            QVERIFY(!shell.wm->isDestroyed());
        }
    }

    void flagIsReadAtTheMomentOfTheRequest() {
        Shell shell;
        shell.app.close();
        QTRY_VERIFY(shell.prompt() != nullptr);
        shell.openEditedTab();
        QCOMPARE(shell.prompt()->titleLabel()->text(), QStringLiteral("Exit Application"));
    }

    void eachRequestGetsItsOwnPrompt() {
        Shell shell;
        shell.app.close();
        QTRY_VERIFY(shell.prompt() != nullptr);
        QPointer<ConfirmationDialog> first = shell.prompt();
        shell.app.close();
        QTRY_VERIFY(shell.prompt() != first.data());
        QPointer<ConfirmationDialog> second = shell.prompt();

        QTest::mouseClick(second->cancelButton(), Qt::LeftButton);
        QTRY_VERIFY(second == nullptr);
        QCOMPARE(shell.prompt(), first.data());
        QVERIFY(!shell.wm->isDestroyed());

        QTest::mouseClick(first->confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(shell.wm->isDestroyed());
        QVERIFY(!shell.app.isVisible());
    }

    // In Qt 6 quitting sends close events too; they must be refused like any other request.
    void quittingIsAlsoJustARequest() {
        Shell shell;
        QApplication::closeAllWindows();
        QVERIFY(shell.app.isVisible());
        QTRY_VERIFY(shell.prompt() != nullptr);
    }

    // The program's end does not wait for a read of the store: a search whose listing never
    // comes back (a folder that does not answer) is left behind, and the process ends with its
    // window. Waiting for it would keep the process alive for good; the wait below only stops a
    // hung test.
    void quitLeavesAStuckListingBehind() {
        Sandbox sandbox;
        Sandbox::writeFile(sandbox.configPath(),
                           R"({"dataPath":")" + sandbox.mkdir(QStringLiteral("notes")).toUtf8() +
                               R"("})");
        QProcess probe;
        probe.setWorkingDirectory(sandbox.cwd());
        probe.setProcessChannelMode(QProcess::SeparateChannels);
        probe.start(QString::fromUtf8(KELVARA_QUIT_PROBE), {});
        QVERIFY(probe.waitForStarted());
        const bool ended = probe.waitForFinished(60000);
        if (!ended)
            probe.kill();
        QCOMPARE(probe.readAllStandardOutput(), QByteArray("listing held\n"));
        QVERIFY2(ended, "the process waited for the listing");
        QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
        QCOMPARE(probe.exitCode(), 0);
    }

    void noOverlayMeansNoAnswer() {
        Sandbox sandbox;
        AppScope scope;
        KelvaraApp app(scope);
        WindowManager* wm = WindowManager::ensureInitialized(&app);
        delete OverlayLayer::of(&app);
        app.show();
        app.initState();
        app.onWindowClose();
        QVERIFY(!wm->isDestroyed());
        QVERIFY(app.isVisible());
    }
};

KELVARA_WIDGET_TEST_MAIN(TestExitHandling)
#include "test_exit_handling.moc"
