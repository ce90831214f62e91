// "Reload" on a tab whose note was changed outside: the note as its file now holds it, after
// its password; unsaved edits are given up only after a question.
#include "common/widget_test_main.h"
#include "dialogs/choice_dialog.h"
#include "screen_fixture.h"
#include "session/unsaved_changes.h"
#include "workspace/editor_panel.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using namespace kelvara;
using namespace kelvara::test;

namespace {

const QString kOther = QStringLiteral("[{\"insert\":\"other device\\n\"}]");

QString shownText(ScreenFixture& f) {
    const NotesScreenState& s = f.state();
    return s.openNotes.at(s.activeNoteIndex).editorController()->document()->toPlainText();
}

} // namespace

class TestReloadMarkedTab : public QObject {
    Q_OBJECT

private slots:
    void reloadShowsTheFileAsItIs_data();
    void reloadShowsTheFileAsItIs();
    void aGoneNoteOffersToSaveItsText();
};

void TestReloadMarkedTab::reloadShowsTheFileAsItIs_data() {
    QTest::addColumn<bool>("edited");
    QTest::addColumn<QString>("answer"); // about the unsaved edits
    QTest::newRow("no edits: the password only") << false << "";
    QTest::newRow("edits discarded") << true << "discardAndReloadButton";
    QTest::newRow("edits saved as a copy first") << true << "saveCopyButton";
    QTest::newRow("edits kept, nothing reloaded") << true << "cancel";
}

void TestReloadMarkedTab::reloadShowsTheFileAsItIs() {
    QFETCH(bool, edited);
    QFETCH(QString, answer);
    ScreenFixture f;
    const QString file = f.path(QStringLiteral("Shared.txt"));
    writeNoteFile(file, kBody, QStringLiteral("password1"));
    QVERIFY(f.waitForTree());
    QVERIFY(f.open(file, QStringLiteral("password1")));
    QTRY_VERIFY(!f.state().openNotes.isEmpty());
    EditorPanel* panel = partsOf(f.screen).editorPanel();
    QVERIFY(!panel->outsideBar()->isVisible());
    if (edited) {
        const OpenNote& tab = f.state().openNotes.at(f.state().activeNoteIndex);
        QTextCursor cursor(tab.editorController()->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral(" mine"));
    }
    writeNoteFile(file, kOther, QStringLiteral("password2"));
    QTRY_VERIFY_WITH_TIMEOUT(panel->outsideBar()->isVisible(), 10000);
    QCOMPARE(panel->reloadButton()->text(), QStringLiteral("Reload"));
    QVERIFY(!panel->reloadButton()->accessibleName().isEmpty());
    panel->reloadButton()->click();
    if (edited) {
        auto* ask = f.top<ChoiceDialog>();
        QVERIFY(ask);
        QCOMPARE(ask->objectName(), QStringLiteral("reloadDialog"));
        if (answer == QLatin1String("cancel")) {
            ask->cancelButton()->click();
            QVERIFY(shownText(f).contains(QStringLiteral("mine")));
            QVERIFY(panel->outsideBar()->isVisible());
            return;
        }
        if (answer == QLatin1String("saveCopyButton")) {
            QSignalSpy saved(f.workspace.get(), &NotesWorkspace::saveFinished);
            ask->button(answer)->click();
            QVERIFY(f.givePassword(QStringLiteral("password3")));
            QVERIFY(saved.wait(10000));
            const auto copy = opensslDecrypt(f.path(QStringLiteral("Shared (copy).txt")),
                                             QStringLiteral("password3"));
            QVERIFY(copy && copy->contains("mine"));
            // The other device's version is untouched on the disk.
            QCOMPARE(opensslDecrypt(file, QStringLiteral("password2")),
                     std::optional<QByteArray>(kOther.toUtf8()));
            return;
        }
        ask->button(answer)->click();
    }
    QVERIFY(answerVerifyPassword(f.layer, QStringLiteral("password2")));
    QTRY_VERIFY(!f.state().openNotes.isEmpty() &&
                shownText(f).contains(QStringLiteral("other device")));
    QVERIFY(!shownText(f).contains(QStringLiteral("mine")));
    const OpenNote& now = f.state().openNotes.at(f.state().activeNoteIndex);
    QVERIFY(!_hasUnsavedChanges(now));
    QTRY_VERIFY(!panel->outsideBar()->isVisible());
}

// A note deleted elsewhere has nothing to reload: the bar says what happened and offers the
// save that asks whether to put it back or keep it as a copy.
void TestReloadMarkedTab::aGoneNoteOffersToSaveItsText() {
    ScreenFixture f;
    const QString file = f.path(QStringLiteral("Shared.txt"));
    writeNoteFile(file, kBody, QStringLiteral("password1"));
    QVERIFY(f.waitForTree());
    QVERIFY(f.open(file, QStringLiteral("password1")));
    QTRY_VERIFY(!f.state().openNotes.isEmpty());
    EditorPanel* panel = partsOf(f.screen).editorPanel();
    QVERIFY(QFile::remove(file));
    QTRY_VERIFY_WITH_TIMEOUT(panel->outsideBar()->isVisible(), 10000);
    const auto* text = panel->outsideBar()->findChild<QLabel*>();
    QVERIFY(text);
    QCOMPARE(text->text(), QStringLiteral("This note was deleted or moved outside Kelvara, maybe "
                                          "on another device."));
    QVERIFY(!panel->reloadButton()->isVisible());
    QVERIFY(panel->saveGoneButton()->isVisible());
    QVERIFY(!panel->saveGoneButton()->accessibleName().isEmpty());
    panel->saveGoneButton()->click();
    auto* ask = f.top<ChoiceDialog>();
    QVERIFY(ask);
    QCOMPARE(ask->objectName(), QStringLiteral("goneNoteDialog"));
    ask->cancelButton()->click();
    QVERIFY(!QFile::exists(file));
}

KELVARA_WIDGET_TEST_MAIN(TestReloadMarkedTab)
#include "test_reload_marked_tab.moc"
