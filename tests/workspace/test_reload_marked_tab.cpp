// "Reload" on a tab whose note was changed outside: the note as its file now holds it, after
// its password, in the tab's own place; unsaved edits are given up only after a question.
#include "common/widget_test_main.h"
#include "dialogs/choice_dialog.h"
#include "screen_fixture.h"
#include "session/unsaved_changes.h"
#include "workspace/compare_view.h"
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

// "Shared.txt" written under "password1" and opened in a tab.
bool openShared(ScreenFixture& f, const QString& file) {
    writeNoteFile(file, kBody, QStringLiteral("password1"));
    return f.waitForTree() && f.open(file, QStringLiteral("password1")) &&
           QTest::qWaitFor([&f] { return !f.state().openNotes.isEmpty(); }, 5000);
}

} // namespace

class TestReloadMarkedTab : public QObject {
    Q_OBJECT

private slots:
    void reloadShowsTheFileAsItIs_data();
    void reloadShowsTheFileAsItIs();
    void aGoneNoteOffersToSaveItsText();
    void aReloadedTabKeepsItsPlace_data();
    void aReloadedTabKeepsItsPlace();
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
    QVERIFY(openShared(f, file));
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
    QVERIFY(openShared(f, file));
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
    // Asked once the store has been searched for the file under another name.
    QTRY_VERIFY(f.top<ChoiceDialog>());
    auto* ask = f.top<ChoiceDialog>();
    QCOMPARE(ask->objectName(), QStringLiteral("goneNoteDialog"));
    ask->cancelButton()->click();
    QVERIFY(!QFile::exists(file));
}

void TestReloadMarkedTab::aReloadedTabKeepsItsPlace_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("longNote");        // long enough to be made ready on a worker
    QTest::addColumn<bool>("closedMeanwhile"); // the tab closed while it is made ready
    QTest::newRow("Reload, nothing typed") << "reload" << false << false;
    QTest::newRow("Discard and Reload") << "discard" << false << false;
    QTest::newRow("Discard Mine in the comparison") << "compare" << false << false;
    QTest::newRow("Reload of a long note") << "reload" << true << false;
    QTest::newRow("a long note's tab closed meanwhile") << "reload" << true << true;
}

// The note shown again stands where its tab stood, as the current tab, and the tabs around it
// stay as they were: the same tabs, in the same order.
void TestReloadMarkedTab::aReloadedTabKeepsItsPlace() {
    QFETCH(QString, way);
    QFETCH(bool, longNote);
    QFETCH(bool, closedMeanwhile);
    ScreenFixture f;
    QVERIFY(f.waitForTree());
    const QStringList titles{QStringLiteral("First"), QStringLiteral("Shared"),
                             QStringLiteral("Last")};
    for (const QString& title : titles) {
        const QString at = f.path(title + QStringLiteral(".txt"));
        writeNoteFile(at, kBody, QStringLiteral("password1"));
        QVERIFY(f.open(at, QStringLiteral("password1")));
        QTRY_VERIFY(!f.state().openNotes.isEmpty() && f.state().openNotes.last().filePath == at);
    }
    f.workspace->switchToTab(1);
    const QList<OpenNote> before = f.state().openNotes;
    if (way != QLatin1String("reload"))
        WorkspaceFixture::type(before.at(1), QStringLiteral(" mine"));
    QString other = kOther;
    if (longNote) {
        QString lines;
        for (int i = 0; i < 25'000; ++i)
            lines += QStringLiteral("a line of ordinary text\\n");
        other = QStringLiteral("[{\"insert\":\"") + lines + QStringLiteral("other device\\n\"}]");
    }
    const QString file = f.path(QStringLiteral("Shared.txt"));
    writeNoteFile(file, other, QStringLiteral("password2"));
    QTRY_COMPARE_WITH_TIMEOUT(before.at(1).resources->diskState(), DiskState::Changed, 10000);

    // Seen when a long note starts being made ready: its tab is still there, as it was; and
    // it may be closed then.
    int started = 0;
    bool keptMeanwhile = false;
    QObject watch;
    connect(f.workspace.get(), &NotesWorkspace::openingStarted, &watch, [&] {
        ++started;
        keptMeanwhile = f.state().openNotes.at(1).sameTab(before.at(1)) &&
                        !before.at(1).resources->isReleased();
        if (!closedMeanwhile)
            return;
        f.workspace->_closeNote(1);
        if (auto* ask = f.top<ChoiceDialog>())
            ask->button(QStringLiteral("closeButton"))->click();
    });
    EditorPanel* panel = partsOf(f.screen).editorPanel();
    if (way == QLatin1String("compare")) {
        f.workspace->_saveNote();
        auto* ask = f.top<ChoiceDialog>();
        QVERIFY(ask && ask->button(QStringLiteral("compareButton")));
        ask->button(QStringLiteral("compareButton"))->click();
        QVERIFY(answerVerifyPassword(f.layer, QStringLiteral("password2")));
        QTRY_VERIFY_WITH_TIMEOUT(f.top<CompareView>(), 10000);
        f.top<CompareView>()->findChild<QPushButton*>(QStringLiteral("keepTheirsButton"))->click();
        QVERIFY(f.top<ChoiceDialog>());
        f.top<ChoiceDialog>()->button(QStringLiteral("discardMineButton"))->click();
    } else {
        panel->reloadButton()->click();
        if (way == QLatin1String("discard")) {
            QVERIFY(f.top<ChoiceDialog>());
            f.top<ChoiceDialog>()->button(QStringLiteral("discardAndReloadButton"))->click();
        }
        QVERIFY(answerVerifyPassword(f.layer, QStringLiteral("password2")));
    }
    if (longNote) {
        QTRY_COMPARE(started, 1);
        QVERIFY(keptMeanwhile);
    }
    if (closedMeanwhile) {
        QTRY_VERIFY_WITH_TIMEOUT(!f.workspace->isOpening(), 60000);
        QCoreApplication::processEvents();
        QCOMPARE(f.state().openNotes.size(), 2);
        QVERIFY(f.state().openNotes.at(0).sameTab(before.at(0)));
        QVERIFY(f.state().openNotes.at(1).sameTab(before.at(2)));
        return;
    }
    // A short note is shown again in the tab itself; a long one is made ready in a new tab
    // that takes the old one's place.
    QTRY_VERIFY_WITH_TIMEOUT(shownText(f).endsWith(QStringLiteral("other device")), 60000);

    const NotesScreenState& s = f.state();
    QCOMPARE(s.openNotes.size(), before.size());
    QCOMPARE(s.activeNoteIndex, 1);
    QVERIFY(s.openNotes.at(0).sameTab(before.at(0)));
    QVERIFY(s.openNotes.at(2).sameTab(before.at(2)));
    QCOMPARE(s.openNotes.at(1).sameTab(before.at(1)), !longNote);
    QCOMPARE(before.at(1).resources->isReleased(), longNote);
    const OpenNote& now = s.openNotes.at(1);
    QCOMPARE(now.filePath, std::optional<QString>(file));
    QCOMPARE(now.titleController()->text(), QStringLiteral("Shared"));
    QVERIFY(shownText(f).endsWith(QStringLiteral("other device")));
    QVERIFY(!_hasUnsavedChanges(now));
    TabStrip* strip = partsOf(f.screen).tabStrip();
    QCOMPARE(strip->count(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(strip->tab(i)->labelArea()->label(), titles.at(i));
        QCOMPARE(strip->tab(i)->labelArea()->isActiveTab(), i == 1);
    }
    QCOMPARE(panel->shownTab(), now.resources);
    QTRY_VERIFY(!panel->outsideBar()->isVisible());
}

KELVARA_WIDGET_TEST_MAIN(TestReloadMarkedTab)
#include "test_reload_marked_tab.moc"
