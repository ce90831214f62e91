// A save never loses text: not when another program changed, removed or renamed the note's file
// while it was open, not when the write fails, and not when the page that started it goes.
#include "common/widget_test_main.h"
#include "dialogs/choice_dialog.h"
#include "dialogs/confirmation_dialog.h"
#include "dialogs/move_target_dialog.h"
#include "dialogs/outside_change_dialog.h"
#include "screen_fixture.h"
#include "session/unsaved_changes.h"

#include <QFile>

using namespace kelvara;
using namespace kelvara::test;

namespace {

const QString kOpened = QStringLiteral("password1");
const QString kSaved = QStringLiteral("password2");
const QString kOutsider = QStringLiteral("outsider1");
const QString kOutsideBody = QStringLiteral("[{\"insert\":\"written elsewhere\\n\"}]");

// The body the tab holds after `typed` was appended to "hello world".
QString editedBody(const OpenNote& tab) {
    return QString::fromUtf8(tab.resources->currentJson());
}

// Opens a stored note through the screen's workspace and its password prompt.
bool openInScreen(ScreenFixture& f, const QString& file) {
    if (!f.open(file, kOpened))
        return false;
    return !f.state().openNotes.isEmpty() && f.state().openNotes.last().filePath == file;
}

} // namespace

class TestSavingSafely : public QObject {
    Q_OBJECT
private slots:
    void changedOutsideAsksBeforeSaving_data();
    void changedOutsideAsksBeforeSaving();
    void copyOfALongTitleStillFits();
    void sameBytesWrittenAgainAreNoChange();
    void removedOrRenamedOutsideIsWrittenBack_data();
    void removedOrRenamedOutsideIsWrittenBack();
    void tabIsMarkedWhenItsFileChanges();
    void tabStripShowsTheMark();
    void failedSaveKeepsTheTabSaveable();
    void saveFinishesAfterThePageWent();
    void folderDeletionFinishesAfterThePageWent();
    void changePathAsksWhenTextIsUnsaved();
    void changePathWaitsForASaveInFlight();
    void linkedNoteIsWrittenThroughItsLink();
};

void TestSavingSafely::changedOutsideAsksBeforeSaving_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("overwrite") << "overwrite";
    QTest::newRow("save as copy") << "copy";
    QTest::newRow("cancel") << "cancel";
}

void TestSavingSafely::changedOutsideAsksBeforeSaving() {
    QFETCH(QString, answer);
    WorkspaceFixture f;
    const QString file = f.path(QStringLiteral("Plans.txt"));
    const QString copy = f.path(QStringLiteral("Plans (copy).txt"));
    writeNoteFile(file, kBody, kOpened);
    // A copy made earlier takes the first copy name.
    if (answer == QLatin1String("copy"))
        writeNoteFile(copy, kBody, kOpened);
    QVERIFY(f.open(file, kOpened));
    WorkspaceFixture::type(f.active(), QStringLiteral(" and more"));
    const QString edited = editedBody(f.active());
    writeNoteFile(file, kOutsideBody, kOutsider); // a sync tool brings another version

    QSignalSpy done(f.ws.get(), &NotesWorkspace::saveFinished);
    f.ws->_saveNote();
    // Asked before anything is typed, saying when the other version came.
    QVERIFY(!f.top<PasswordDialog>());
    auto* dialog = f.top<ChoiceDialog>();
    QVERIFY(dialog);
    QCOMPARE(dialog->objectName(), QStringLiteral("outsideChangeDialog"));
    const QString at =
        QLocale(QLocale::English)
            .toString(QFileInfo(file).lastModified().time(), QStringLiteral("HH:mm"));
    QVERIFY2(dialog->messageLabel()->text().startsWith(
                 QStringLiteral("This note was changed outside Kelvara at %1, maybe on another "
                                "device.")
                     .arg(at)),
             qPrintable(dialog->messageLabel()->text()));
    QCOMPARE(dialog->button(QStringLiteral("overwriteButton"))->text(),
             QStringLiteral("Overwrite"));
    QCOMPARE(dialog->button(QStringLiteral("saveCopyButton"))->text(),
             QStringLiteral("Save as Copy"));
    QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("Cancel"));

    if (answer == QLatin1String("cancel")) {
        dialog->cancelButton()->click();
        QCoreApplication::processEvents();
        QVERIFY(!f.top<PasswordDialog>());
        QVERIFY(done.isEmpty());
        QCOMPARE(opensslDecrypt(file, kOutsider), std::optional<QByteArray>(kOutsideBody.toUtf8()));
        QVERIFY(_hasUnsavedChanges(f.active()));
        QCOMPARE(f.active().filePath, std::optional<QString>(file));
        return;
    }
    dialog
        ->button(answer == QLatin1String("overwrite") ? QStringLiteral("overwriteButton")
                                                      : QStringLiteral("saveCopyButton"))
        ->click();
    QVERIFY(f.givePassword(kSaved));
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first().first().toBool(), true);
    QVERIFY(!_hasUnsavedChanges(f.active()));
    if (answer == QLatin1String("overwrite")) {
        QCOMPARE(opensslDecrypt(file, kSaved), std::optional<QByteArray>(edited.toUtf8()));
        QCOMPARE(f.active().filePath, std::optional<QString>(file));
        // The outside version opened with another password than the one typed.
        QCOMPARE(f.toasts().last(),
                 QStringLiteral("Note updated successfully. It now opens with the new password."));
        return;
    }
    // Both versions kept: the outside one where it was, the edit beside it; the tab now
    // stands for the copy, so its next save writes the copy again.
    const QString second = f.path(QStringLiteral("Plans (copy 2).txt"));
    QCOMPARE(opensslDecrypt(file, kOutsider), std::optional<QByteArray>(kOutsideBody.toUtf8()));
    QCOMPARE(opensslDecrypt(copy, kOpened), std::optional<QByteArray>(kBody.toUtf8()));
    QCOMPARE(opensslDecrypt(second, kSaved), std::optional<QByteArray>(edited.toUtf8()));
    QCOMPARE(f.active().filePath, std::optional<QString>(second));
    QCOMPARE(f.active().titleController()->text(), QStringLiteral("Plans (copy 2)"));
    QCOMPARE(f.scope->selectedPath().value(), std::optional<QString>(second));
    QCOMPARE(f.toasts().last(), QStringLiteral("Saved as a copy: \"Plans (copy 2)\""));
    WorkspaceFixture::type(f.active(), QStringLiteral("!"));
    QVERIFY(f.save(kSaved));
    QVERIFY(f.top<OutsideChangeDialog>() == nullptr);
    QCOMPARE(opensslDecrypt(second, kSaved),
             std::optional<QByteArray>(editedBody(f.active()).toUtf8()));
    QCOMPARE(opensslDecrypt(file, kOutsider), std::optional<QByteArray>(kOutsideBody.toUtf8()));
}

// A sync tool that writes the same bytes again (a new time, the same note) is no change.
void TestSavingSafely::sameBytesWrittenAgainAreNoChange() {
    WorkspaceFixture f;
    const QString file = f.path(QStringLiteral("Plans.txt"));
    writeNoteFile(file, kBody, kOpened);
    QVERIFY(f.open(file, kOpened));
    const QByteArray bytes = Sandbox::readFile(file);
    QVERIFY(QFile::remove(file));
    Sandbox::writeFile(file, bytes);
    QFile touched(file);
    QVERIFY(touched.open(QIODevice::ReadWrite));
    QVERIFY(touched.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                QFileDevice::FileModificationTime));
    touched.close();
    WorkspaceFixture::type(f.active(), QStringLiteral("!"));
    QVERIFY(f.save(kSaved));
    QVERIFY(f.top<OutsideChangeDialog>() == nullptr);
    QCOMPARE(opensslDecrypt(file, kSaved),
             std::optional<QByteArray>(editedBody(f.active()).toUtf8()));
}

void TestSavingSafely::removedOrRenamedOutsideIsWrittenBack_data() {
    QTest::addColumn<QString>("movedTo"); // empty: removed
    QTest::newRow("removed") << "";
    QTest::newRow("renamed") << "Plans old.txt";
    QTest::newRow("moved to another folder") << "archive/Plans.txt";
}

// A file renamed or moved by another program (another device) is found by its bytes and the
// tab follows it: the save writes it there, and nothing comes back at the old path. A file
// that is gone is put back only after the question says so.
void TestSavingSafely::removedOrRenamedOutsideIsWrittenBack() {
    QFETCH(QString, movedTo);
    WorkspaceFixture f;
    const QString file = f.path(QStringLiteral("Plans.txt"));
    writeNoteFile(file, kBody, kOpened);
    QVERIFY(f.open(file, kOpened));
    WorkspaceFixture::type(f.active(), QStringLiteral(" and more"));
    const QString edited = editedBody(f.active());
    const QString moved = movedTo.isEmpty() ? QString() : f.path(movedTo);
    if (moved.isEmpty()) {
        QVERIFY(QFile::remove(file));
    } else {
        QDir().mkpath(QFileInfo(moved).path());
        QVERIFY(QFile::rename(file, moved));
    }

    QSignalSpy done(f.ws.get(), &NotesWorkspace::saveFinished);
    f.ws->_saveNote();
    // Asked, or the password asked for, once the store was searched for the file.
    QTRY_VERIFY(f.top<ChoiceDialog>() || f.top<PasswordDialog>());
    if (moved.isEmpty()) {
        auto* question = f.top<ChoiceDialog>();
        QVERIFY(question);
        QCOMPARE(question->messageLabel()->text(),
                 QStringLiteral("This note was deleted or moved outside Kelvara, maybe on another "
                                "device."));
        QVERIFY(!f.top<PasswordDialog>());
        question->button(QStringLiteral("saveAgainButton"))->click();
    }
    QVERIFY(f.givePassword(kSaved));
    QVERIFY(done.wait(10000));
    QVERIFY(done.first().first().toBool());
    // Followed, the file is updated and the new password said; put back, it is written anew.
    QCOMPARE(
        f.toasts().last(),
        moved.isEmpty()
            ? QStringLiteral("Note updated successfully")
            : QStringLiteral("Note updated successfully. It now opens with the new password."));
    const QString now = moved.isEmpty() ? file : moved;
    QCOMPARE(opensslDecrypt(now, kSaved), std::optional<QByteArray>(edited.toUtf8()));
    QCOMPARE(f.active().filePath, std::optional<QString>(now));
    QVERIFY(!_hasUnsavedChanges(f.active()));
    QCOMPARE(f.active().resources->diskState(), DiskState::Unchanged);
    if (!moved.isEmpty())
        QVERIFY(!QFile::exists(file));
}

// The tab says what happened to its file as soon as the watch reports it, not at saving time.
void TestSavingSafely::tabIsMarkedWhenItsFileChanges() {
    WorkspaceFixture f;
    const QString file = f.path(QStringLiteral("Plans.txt"));
    const QString other = f.path(QStringLiteral("Other.txt"));
    writeNoteFile(file, kBody, kOpened);
    writeNoteFile(other, kBody, kOpened);
    QVERIFY(f.open(file, kOpened));
    QVERIFY(f.open(other, kOpened));
    const OpenNote plans = f.tab(0);
    QCOMPARE(outsideNote(plans.resources->diskState()), QString());

    writeNoteFile(file, kOutsideBody, kOutsider);
    QTRY_COMPARE_WITH_TIMEOUT(plans.resources->diskState(), DiskState::Changed, 10000);
    QCOMPARE(outsideNote(plans.resources->diskState()), QStringLiteral("Changed outside Kelvara"));
    QCOMPARE(f.tab(1).resources->diskState(), DiskState::Unchanged);

    QVERIFY(QFile::remove(file));
    QTRY_COMPARE_WITH_TIMEOUT(plans.resources->diskState(), DiskState::Gone, 10000);
    QCOMPARE(outsideNote(plans.resources->diskState()),
             QStringLiteral("Deleted or moved outside Kelvara"));

    // Saving puts it back, once asked, and clears the mark.
    f.n().setActiveNoteIndex(0);
    QSignalSpy done(f.ws.get(), &NotesWorkspace::saveFinished);
    f.ws->_saveNote();
    QTRY_VERIFY(f.top<ChoiceDialog>());
    f.top<ChoiceDialog>()->button(QStringLiteral("saveAgainButton"))->click();
    QVERIFY(f.givePassword(kSaved));
    QVERIFY(done.wait(10000));
    QCOMPARE(plans.resources->diskState(), DiskState::Unchanged);
    QSignalSpy checked(f.ws.get(), &NotesWorkspace::openFilesChecked);
    f.ws->checkOpenFiles();
    QCOMPARE(plans.resources->diskState(), DiskState::Unchanged);
}

// What the tab strip shows and tells a screen reader of a file changed outside.
void TestSavingSafely::tabStripShowsTheMark() {
    ScreenFixture f;
    QVERIFY(f.waitForTree());
    const QString file = f.path(QStringLiteral("Plans.txt"));
    writeNoteFile(file, kBody, kOpened);
    QVERIFY(openInScreen(f, file));
    TabLabelArea* label = partsOf(f.screen).tabStrip()->tab(0)->labelArea();
    QCOMPARE(label->outsideNote(), QString());
    QCOMPARE(label->tooltipText(), QStringLiteral("Plans"));

    writeNoteFile(file, kOutsideBody, kOutsider);
    QTRY_COMPARE_WITH_TIMEOUT(label->outsideNote(), QStringLiteral("Changed outside Kelvara"),
                              10000);
    QCOMPARE(label->tooltipText(), QStringLiteral("Plans\nChanged outside Kelvara"));
    QCOMPARE(accessibleDescription(label), QStringLiteral("Changed outside Kelvara"));
    WorkspaceFixture::type(f.state().openNotes.first(), QStringLiteral("!"));
    QTRY_COMPARE(accessibleDescription(label),
                 QStringLiteral("Unsaved changes. Changed outside Kelvara"));
}

// A write that fails (here a name the file system refuses) leaves the tab on its file with its
// changes, and the next save works.
// A title just short enough for its own file leaves no room for " (copy)": the copy's title
// gives up its end instead of failing the save.
void TestSavingSafely::copyOfALongTitleStillFits() {
    WorkspaceFixture f;
    const QString title = QStringLiteral("é").repeated(125) + QLatin1Char('x'); // 251 bytes
    const QString file = f.path(title + QStringLiteral(".txt"));
    writeNoteFile(file, kBody, kOpened);
    QVERIFY(f.open(file, kOpened));
    WorkspaceFixture::type(f.active(), QStringLiteral(" and more"));
    writeNoteFile(file, kOutsideBody, kOutsider);
    QSignalSpy done(f.ws.get(), &NotesWorkspace::saveFinished);
    f.ws->_saveNote();
    auto* dialog = f.top<ChoiceDialog>();
    QVERIFY(dialog);
    dialog->button(QStringLiteral("saveCopyButton"))->click();
    QVERIFY(f.givePassword(kSaved));
    QVERIFY(done.wait(10000));
    QVERIFY(done.first().first().toBool());
    const QString copyTitle = QStringLiteral("é").repeated(122) + QStringLiteral(" (copy)");
    QCOMPARE(f.active().titleController()->text(), copyTitle);
    QCOMPARE(f.active().filePath, std::optional<QString>(f.path(copyTitle + ".txt")));
    QCOMPARE(opensslDecrypt(file, kOutsider), std::optional<QByteArray>(kOutsideBody.toUtf8()));
}

void TestSavingSafely::failedSaveKeepsTheTabSaveable() {
    WorkspaceFixture f;
    const QString file = f.path(QStringLiteral("Plans.txt"));
    writeNoteFile(file, kBody, kOpened);
    QVERIFY(f.open(file, kOpened));
    WorkspaceFixture::type(f.active(), QStringLiteral(" and more"));
    // A folder holds the name the new title asks for: the write itself fails.
    QVERIFY(QDir().mkpath(f.path(QStringLiteral("Blocked.txt/inside"))));
    f.active().titleController()->setText(QStringLiteral("Blocked"));
    QVERIFY(!f.save(kSaved));
    QVERIFY2(f.toasts().last().endsWith(QStringLiteral("(Is a directory)")),
             qPrintable(f.toasts().last()));
    QCOMPARE(f.active().filePath, std::optional<QString>(file));
    QVERIFY(_hasUnsavedChanges(f.active()));
    QCOMPARE(opensslDecrypt(file, kOpened), std::optional<QByteArray>(kBody.toUtf8()));
    QCOMPARE(QDir(f.storage).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("Blocked.txt"), QStringLiteral("Plans.txt")}));
    QCOMPARE(QDir(f.path(QStringLiteral("Blocked.txt")))
                 .entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{QStringLiteral("inside")});

    f.active().titleController()->setText(QStringLiteral("Plans 2027"));
    QVERIFY(f.save(kSaved));
    const QString renamed = f.path(QStringLiteral("Plans 2027.txt"));
    QCOMPARE(f.active().filePath, std::optional<QString>(renamed));
    QVERIFY(!QFile::exists(file));
    QCOMPARE(opensslDecrypt(renamed, kSaved),
             std::optional<QByteArray>(editedBody(f.active()).toUtf8()));
}

// The Notes page goes (the user switched sections) while the write runs: the save still ends
// with its toast and its tab brought up to date.
void TestSavingSafely::saveFinishesAfterThePageWent() {
    ScreenFixture f;
    QVERIFY(f.waitForTree());
    const QString file = f.path(QStringLiteral("Plans.txt"));
    writeNoteFile(file, kBody, kOpened);
    NotesWorkspace* ws = f.screen->workspace();
    QVERIFY(openInScreen(f, file));
    QCOMPARE(f.state().openNotes.size(), 1);
    const OpenNote tab = f.state().openNotes.first();
    WorkspaceFixture::type(tab, QStringLiteral(" and more"));
    const QString edited = editedBody(tab);

    QSignalSpy done(ws, &NotesWorkspace::saveFinished);
    ws->_saveNote();
    QVERIFY(f.givePassword(kSaved));
    // The write's answer can only arrive through the event loop, which has not run yet.
    delete f.screen;
    f.screen = nullptr;
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first().first().toBool(), true);
    QCOMPARE(f.workspace->notifier().state().openNotes.size(), 1);
    QVERIFY(!_hasUnsavedChanges(f.scope->notesScreenStateProvider().state().openNotes.first()));
    QCOMPARE(f.scope->notesScreenStateProvider().state().openNotes.first().filePath,
             std::optional<QString>(file));
    QCOMPARE(opensslDecrypt(file, kSaved), std::optional<QByteArray>(edited.toUtf8()));
    QVERIFY(f.toasts().contains(
        QStringLiteral("Note updated successfully. It now opens with the new password.")));
    // A new page shows the same workspace, and its next save works.
    auto* again = new NotesScreen(*f.scope, *f.workspace, *f.treeState, f.layer,
                                  [](const QString&, std::function<void()>) {});
    f.window->layout()->addWidget(again);
    QCOMPARE(again->workspace(), ws);
    f.screen = again;
}

void TestSavingSafely::folderDeletionFinishesAfterThePageWent() {
    ScreenFixture f;
    QVERIFY(f.waitForTree());
    const QString inside = f.path(QStringLiteral("work/Plans.txt"));
    const QString outside = f.path(QStringLiteral("Other.txt"));
    writeNoteFile(inside, kBody, kOpened);
    writeNoteFile(outside, kBody, kOpened);
    NotesWorkspace* ws = f.screen->workspace();
    for (const QString& file : {inside, outside})
        QVERIFY(openInScreen(f, file));
    QCOMPARE(f.state().openNotes.size(), 2);

    QSignalSpy done(ws, &NotesWorkspace::deletionFinished);
    ws->confirmAndDeleteFolder(f.path(QStringLiteral("work")));
    QVERIFY(f.confirmPin());
    delete f.screen;
    f.screen = nullptr;
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first().first().toBool(), true);
    const NotesScreenState& state = f.scope->notesScreenStateProvider().state();
    QCOMPARE(state.openNotes.size(), 1);
    QCOMPARE(state.openNotes.first().filePath, std::optional<QString>(outside));
    QVERIFY(!QFileInfo::exists(f.path(QStringLiteral("work"))));
    QVERIFY(f.toasts().contains(QStringLiteral("Folder deleted successfully")));
}

// "Change path" closes every tab: with unsaved text it asks first, and only "Discard and
// Change" goes on.
void TestSavingSafely::changePathAsksWhenTextIsUnsaved() {
    ScreenFixture f;
    QVERIFY(f.waitForTree());
    const QString file = f.path(QStringLiteral("Plans.txt"));
    writeNoteFile(file, kBody, kOpened);
    QVERIFY(openInScreen(f, file));
    WorkspaceFixture::type(f.state().openNotes.first(), QStringLiteral(" unsaved"));

    f.screen->changePath();
    auto* ask = f.top<ConfirmationDialog>();
    QVERIFY(ask);
    QCOMPARE(ask->confirmButton()->text(), QStringLiteral("Discard and Change"));
    ask->cancelButton()->click();
    QCoreApplication::processEvents();
    QCOMPARE(f.setupOpened, 0);
    QCOMPARE(f.state().openNotes.size(), 1);
    QVERIFY(_hasUnsavedChanges(f.state().openNotes.first()));

    f.screen->changePath();
    ask = f.top<ConfirmationDialog>();
    QVERIFY(ask);
    ask->confirmButton()->click();
    QCOMPARE(f.setupOpened, 1);
    QVERIFY(f.state().openNotes.isEmpty());

    // Without unsaved text it goes on at once.
    QVERIFY(f.setupReturned);
    f.setupReturned();
    f.screen->changePath();
    QVERIFY(f.top<ConfirmationDialog>() == nullptr);
    QCOMPARE(f.setupOpened, 2);
}

// The store the save started in is where it ends, and the folder the user then picks is the
// one the session uses: the save's reload never brings the default folder back.
void TestSavingSafely::changePathWaitsForASaveInFlight() {
    ScreenFixture f;
    QVERIFY(f.waitForTree());
    NotesWorkspace* ws = f.screen->workspace();
    ws->_createNote(f.storage);
    NotesScreenStateNotifier& n = f.n();
    n.state().openNotes.first().titleController()->setText(QStringLiteral("First"));
    WorkspaceFixture::type(n.state().openNotes.first(), QStringLiteral("text"));
    QSignalSpy done(ws, &NotesWorkspace::saveFinished);
    ws->_saveNote();
    QVERIFY(f.givePassword(kSaved));
    // The save's answer can only arrive through the event loop, which has not run yet: the tab
    // still counts as unsaved, and the change waits for the write.
    f.screen->changePath();
    auto* ask = f.top<ConfirmationDialog>();
    QVERIFY(ask);
    ask->confirmButton()->click();
    QCOMPARE(f.setupOpened, 0);
    QVERIFY(done.wait(10000));
    QTRY_COMPARE(f.setupOpened, 1);
    QVERIFY(QFile::exists(f.path(QStringLiteral("First.txt"))));
    // Until setup stores another folder, the file still names the one in use.
    QVERIFY(Sandbox::readFile(f.sandbox.configPath()).contains(f.storage.toUtf8()));

    const QString chosen = f.sandbox.mkdir(QStringLiteral("chosen"));
    Sandbox::writeFile(f.sandbox.configPath(),
                       QByteArray(R"({"dataPath":")") + chosen.toUtf8() + "\"}");
    f.setupReturned();
    QTRY_COMPARE(partsOf(f.screen).leftContent(), LeftPanelContent::Tree);
    ws->_createNote(chosen);
    n.state().openNotes.first().titleController()->setText(QStringLiteral("Second"));
    WorkspaceFixture::type(n.state().openNotes.first(), QStringLiteral("text"));
    done.clear();
    ws->_saveNote();
    QVERIFY(f.givePassword(kSaved));
    QVERIFY(done.wait(10000));
    QVERIFY(QFile::exists(chosen + QStringLiteral("/Second.txt")));
    QCOMPARE(Sandbox::readFile(f.sandbox.configPath()),
             QByteArray(R"({"dataPath":")") + chosen.toUtf8() + "\"}");
}

// A note kept elsewhere and linked into the store stays a link: the save writes the file it
// leads to, and a new title renames the link.
void TestSavingSafely::linkedNoteIsWrittenThroughItsLink() {
    WorkspaceFixture f;
    const QString real = f.sandbox.mkdir(QStringLiteral("elsewhere")) + QStringLiteral("/Real.txt");
    writeNoteFile(real, kBody, kOpened);
    const QString link = f.path(QStringLiteral("Plans.txt"));
    QVERIFY(QFile::link(real, link));
    QVERIFY(f.open(link, kOpened));
    WorkspaceFixture::type(f.active(), QStringLiteral(" and more"));
    QVERIFY(f.save(kSaved));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), real);
    QCOMPARE(opensslDecrypt(real, kSaved),
             std::optional<QByteArray>(editedBody(f.active()).toUtf8()));

    f.active().titleController()->setText(QStringLiteral("Plans 2027"));
    WorkspaceFixture::type(f.active(), QStringLiteral("!"));
    QVERIFY(f.save(kSaved));
    const QString renamed = f.path(QStringLiteral("Plans 2027.txt"));
    QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo(renamed).isSymLink());
    QCOMPARE(QFileInfo(renamed).symLinkTarget(), real);
    QCOMPARE(opensslDecrypt(real, kSaved),
             std::optional<QByteArray>(editedBody(f.active()).toUtf8()));
    QCOMPARE(QDir(QFileInfo(real).path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("Real.txt")});
}

KELVARA_WIDGET_TEST_MAIN(TestSavingSafely)
#include "test_saving_safely.moc"
