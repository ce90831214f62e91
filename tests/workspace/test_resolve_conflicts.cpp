// A note with a sync tool's conflict copy beside it, or git's markers inside it, brought back
// to one note: both versions compared, one kept or the two merged, and the one not kept gone
// only after a question that names it.
#include "common/widget_test_main.h"
#include "core/encryption_service.h"
#include "dialogs/choice_dialog.h"
#include "session/unsaved_changes.h"
#include "workspace/compare_view.h"
#include "workspace_fixture.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>

using namespace kelvara;
using namespace kelvara::test;

namespace {

const QString kNoteBody = QStringLiteral("[{\"insert\":\"Milk\\nEggs\\n\"}]");
const QString kCopyBody = QStringLiteral("[{\"insert\":\"Milk\\nButter\\nEggs\\n\"}]");
const QString kCopyName = QStringLiteral("Shared.sync-conflict-20270102-110152-LP7W267.txt");

QPushButton* button(QWidget* in, const QString& name) {
    return in->findChild<QPushButton*>(name);
}

// Presses `keep` ("keepOursButton", "keepTheirsButton") in the comparison; "merge" first adds a
// line to the note's side and keeps that. Gives whether the kept text is a merge.
bool keepIn(CompareView* view, QString& keep) {
    const bool merge = keep == QLatin1String("merge");
    if (merge) {
        QTextCursor cursor(view->oursText()->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("\nTea"));
        keep = QStringLiteral("keepOursButton");
        // Once the left side is edited, its button says what keeping it does.
        [&] { QTRY_COMPARE(button(view, keep)->text(), QStringLiteral("Keep Merged")); }();
    }
    button(view, keep)->click();
    return merge;
}

} // namespace

class TestResolveConflicts : public QObject {
    Q_OBJECT

private slots:
    void copyResolvesToOneNote_data();
    void copyResolvesToOneNote();
    void gitMarkersOpenAsTwoVersions();
    void mergeKeepsFormatting();
    void openTabsFollowTheResult_data();
    void openTabsFollowTheResult();
};

void TestResolveConflicts::copyResolvesToOneNote_data() {
    QTest::addColumn<QString>("copyPassword");
    QTest::addColumn<QString>("keep"); // keepOursButton, keepTheirsButton, or "merge"
    QTest::addColumn<bool>("confirm");
    QTest::newRow("note kept, copy removed") << "password1"
                                             << "keepOursButton" << true;
    QTest::newRow("copy kept under the note's name") << "password1"
                                                     << "keepTheirsButton" << true;
    QTest::newRow("merged") << "password1"
                            << "merge" << true;
    QTest::newRow("copy under another password") << "password2"
                                                 << "keepTheirsButton" << true;
    QTest::newRow("note kept, copy under another password") << "password2"
                                                            << "keepOursButton" << true;
    QTest::newRow("question cancelled, both stay") << "password1"
                                                   << "keepOursButton" << false;
}

void TestResolveConflicts::copyResolvesToOneNote() {
    QFETCH(QString, copyPassword);
    QFETCH(QString, keep);
    QFETCH(bool, confirm);
    WorkspaceFixture f;
    const QString note = f.path(QStringLiteral("Shared.txt"));
    const QString copy = f.path(kCopyName);
    writeNoteFile(note, kNoteBody, QStringLiteral("password1"));
    writeNoteFile(copy, kCopyBody, copyPassword);
    const QByteArray noteBytes = Sandbox::readFile(note);
    const QByteArray copyBytes = Sandbox::readFile(copy);

    QSignalSpy shown(&f.ws->resolving(), &ResolveFlow::comparisonShown);
    f.ws->resolveCopy(note, copy);
    QVERIFY(answerVerifyPassword(f.layer, QStringLiteral("password1")));
    // One password opens both, unless the copy was saved under another.
    if (copyPassword != QLatin1String("password1")) {
        QTRY_VERIFY(f.top<VerifyPasswordForm>());
        QVERIFY(answerVerifyPassword(f.layer, copyPassword));
    }
    QTRY_COMPARE(shown.size(), 1);
    auto* view = f.top<CompareView>();
    QVERIFY(view);
    QCOMPARE(view->theirsText()->accessibleName(),
             QStringLiteral("Conflict copy, 2 Jan 2027 11:01"));
    QCOMPARE(view->differenceCount(), 1);
    const bool merged = keepIn(view, keep);
    auto* ask = f.top<ChoiceDialog>();
    QVERIFY(ask);
    // The question names the copy that goes.
    QVERIFY2(ask->messageLabel()->text().contains(kCopyName),
             qPrintable(ask->messageLabel()->text()));
    // Keeping a copy that opened with its own password changes the note's: said before and
    // after, never otherwise.
    const bool passwordChanges =
        copyPassword != QLatin1String("password1") && keep == QLatin1String("keepTheirsButton");
    QCOMPARE(ask->messageLabel()->text().contains(
                 QStringLiteral("The note then opens with the copy's password.")),
             passwordChanges);
    if (!confirm) {
        ask->cancelButton()->click();
        QCOMPARE(Sandbox::readFile(note), noteBytes);
        QCOMPARE(Sandbox::readFile(copy), copyBytes);
        return;
    }
    QSignalSpy resolved(&f.ws->resolving(), &ResolveFlow::resolved);
    ask->button(QStringLiteral("resolveButton"))->click();
    if (merged)
        QVERIFY(f.givePassword(QStringLiteral("password3")));
    QTRY_COMPARE(resolved.size(), 1);
    QVERIFY(!QFile::exists(copy));
    QCOMPARE(f.toasts().contains(
                 QStringLiteral("Conflict resolved. The note now opens with the copy's password.")),
             passwordChanges);
    if (merged) {
        const auto text = opensslDecrypt(note, QStringLiteral("password3"));
        QVERIFY(text && text->contains("Milk\\nEggs\\nTea"));
    } else {
        QCOMPARE(Sandbox::readFile(note),
                 keep == QLatin1String("keepOursButton") ? noteBytes : copyBytes);
    }
}

void TestResolveConflicts::gitMarkersOpenAsTwoVersions() {
    WorkspaceFixture f;
    const QString note = f.path(QStringLiteral("Shared.txt"));
    const QByteArray ours =
        EncryptionService::encryptText(kNoteBody, QStringLiteral("password1")).toLatin1();
    const QByteArray theirs =
        EncryptionService::encryptText(kCopyBody, QStringLiteral("password1")).toLatin1();
    Sandbox::writeFile(note,
                       "<<<<<<< HEAD\n" + ours + "\n=======\n" + theirs + "\n>>>>>>> laptop\n");
    QSignalSpy shown(&f.ws->resolving(), &ResolveFlow::comparisonShown);
    f.ws->fileTapped(note);
    QVERIFY(answerVerifyPassword(f.layer, QStringLiteral("password1")));
    QTRY_COMPARE(shown.size(), 1);
    auto* view = f.top<CompareView>();
    QVERIFY(view);
    QCOMPARE(view->oursText()->accessibleName(), QStringLiteral("Version HEAD"));
    QCOMPARE(view->theirsText()->accessibleName(), QStringLiteral("Version laptop"));
    QVERIFY(view->theirsText()->toPlainText().contains(QStringLiteral("Butter")));
    button(view, QStringLiteral("keepTheirsButton"))->click();
    auto* ask = f.top<ChoiceDialog>();
    QVERIFY(ask);
    // The versions are named as their headings name them, the branch as git gives it.
    QCOMPARE(ask->messageLabel()->text(),
             QStringLiteral("\"Shared.txt\" keeps version laptop; version HEAD is kept nowhere."));
    QSignalSpy resolved(&f.ws->resolving(), &ResolveFlow::resolved);
    ask->button(QStringLiteral("resolveButton"))->click();
    QTRY_COMPARE(resolved.size(), 1);
    QCOMPARE(Sandbox::readFile(note), theirs);
    QCOMPARE(opensslDecrypt(note, QStringLiteral("password1")),
             std::optional<QByteArray>(kCopyBody.toUtf8()));
}

// The merged note is the note's side as a rich document: its heading, bold text, link and list
// stay, and text typed into a line takes that line's formatting.
void TestResolveConflicts::mergeKeepsFormatting() {
    WorkspaceFixture f;
    const QString note = f.path(QStringLiteral("Shared.txt"));
    const QString copy = f.path(kCopyName);
    writeNoteFile(note, kFormattedBody, QStringLiteral("password1"));
    writeNoteFile(copy,
                  QString(kFormattedBody)
                      .replace(QStringLiteral("\\nEggs\""), QStringLiteral("\\nEggs (six)\"")),
                  QStringLiteral("password1"));
    QSignalSpy shown(&f.ws->resolving(), &ResolveFlow::comparisonShown);
    f.ws->resolveCopy(note, copy);
    QVERIFY(answerVerifyPassword(f.layer, QStringLiteral("password1")));
    QTRY_COMPARE(shown.size(), 1);
    auto* view = f.top<CompareView>();
    QVERIFY(view);
    QTextEdit* ours = view->oursText();
    QTextCursor at = ours->document()->find(QStringLiteral("Eggs"));
    QVERIFY(!at.isNull());
    at.clearSelection();
    ours->setTextCursor(at);
    QTest::keyClicks(ours, QStringLiteral(" (six)"));
    at = ours->document()->find(QStringLiteral("fresh"));
    at.clearSelection();
    ours->setTextCursor(at);
    QTest::keyClicks(ours, QStringLiteral("est"));
    button(view, QStringLiteral("keepOursButton"))->click();
    auto* ask = f.top<ChoiceDialog>();
    QVERIFY(ask);
    QSignalSpy resolved(&f.ws->resolving(), &ResolveFlow::resolved);
    ask->button(QStringLiteral("resolveButton"))->click();
    QVERIFY(f.givePassword(QStringLiteral("password1")));
    QTRY_COMPARE(resolved.size(), 1);
    QVERIFY(!QFile::exists(copy));
    const auto written = opensslDecrypt(note, QStringLiteral("password1"));
    QVERIFY(written);
    QCOMPARE(lineAttributesIn(*written, QStringLiteral("Groceries")),
             std::optional<QByteArray>("{\"heading\":1}"));
    QCOMPARE(runAttributesIn(*written, QStringLiteral("freshest")),
             std::optional<QByteArray>("{\"b\":true}"));
    QCOMPARE(runAttributesIn(*written, QStringLiteral("the shop")),
             std::optional<QByteArray>("{\"a\":\"https://example.com/\"}"));
    QCOMPARE(lineAttributesIn(*written, QStringLiteral("Eggs (six)")),
             std::optional<QByteArray>("{\"block\":\"ul\"}"));
    QCOMPARE(lineAttributesIn(*written, QStringLiteral("Bread")),
             std::optional<QByteArray>("{\"block\":\"ul\"}"));
}

void TestResolveConflicts::openTabsFollowTheResult_data() {
    QTest::addColumn<QString>("keep"); // keepOursButton, keepTheirsButton, or "merge"
    QTest::addColumn<bool>("marked");  // the note's file changed outside since its tab opened
    QTest::addColumn<bool>("edited");  // the open tabs of the pair hold unsaved edits
    QTest::addColumn<bool>("copyTab"); // a tab is open on the copy too
    QTest::addColumn<QString>("shown");
    QTest::newRow("merged") << "merge" << false << false << false << "Milk\nEggs\nTea";
    QTest::newRow("copy kept, marked tab, copy's tab")
        << "keepTheirsButton" << true << false << true << "Milk\nButter\nEggs";
    QTest::newRow("note kept, its edits discarded after the question")
        << "keepOursButton" << false << true << false << "Milk\nEggs";
    QTest::newRow("copy kept, both tabs edited")
        << "keepTheirsButton" << false << true << true << "Milk\nButter\nEggs";
}

// Kelvara wrote the note itself: its tab shows what was written at its place in the strip,
// neither marked nor unsaved, so a later save cannot put a discarded text back; the copy's tab
// closes.
void TestResolveConflicts::openTabsFollowTheResult() {
    QFETCH(QString, keep);
    QFETCH(bool, marked);
    QFETCH(bool, edited);
    QFETCH(bool, copyTab);
    QFETCH(QString, shown);
    WorkspaceFixture f;
    const QString other = f.path(QStringLiteral("Other.txt"));
    const QString note = f.path(QStringLiteral("Shared.txt"));
    const QString copy = f.path(kCopyName);
    writeNoteFile(other, kBody, QStringLiteral("password1"));
    writeNoteFile(note, marked ? kCopyBody : kNoteBody, QStringLiteral("password1"));
    writeNoteFile(copy, kCopyBody, QStringLiteral("password1"));
    QVERIFY(f.open(other, QStringLiteral("password1")));
    QVERIFY(f.open(note, QStringLiteral("password1")));
    const std::shared_ptr<TabResources> noteTab = f.active().resources;
    if (copyTab)
        QVERIFY(f.open(copy, QStringLiteral("password1")));
    if (edited) {
        // Typing installs a new record: the tabs are walked in a copy of this one.
        const QList<OpenNote> tabs = f.state().openNotes;
        for (const OpenNote& tab : tabs)
            if (tab.filePath != other)
                WorkspaceFixture::type(tab, QStringLiteral(" mine"));
    }
    if (marked) {
        // The other device's version arrives as the note, this one's text as the copy.
        writeNoteFile(note, kNoteBody, QStringLiteral("password1"));
        f.ws->checkOpenFiles();
        QCOMPARE(noteTab->diskState(), DiskState::Changed);
    }

    QSignalSpy shownSpy(&f.ws->resolving(), &ResolveFlow::comparisonShown);
    f.ws->resolveCopy(note, copy);
    QVERIFY(answerVerifyPassword(f.layer, QStringLiteral("password1")));
    QTRY_COMPARE(shownSpy.size(), 1);
    auto* view = f.top<CompareView>();
    QVERIFY(view);
    const bool merged = keepIn(view, keep);
    auto* ask = f.top<ChoiceDialog>();
    QVERIFY(ask);
    // Unsaved edits go only after the question says so.
    QCOMPARE(ask->messageLabel()->text().contains(QStringLiteral("not saved")), edited);
    QSignalSpy resolved(&f.ws->resolving(), &ResolveFlow::resolved);
    ask->button(QStringLiteral("resolveButton"))->click();
    if (merged)
        QVERIFY(f.givePassword(QStringLiteral("password1")));
    QTRY_COMPARE(resolved.size(), 1);

    QCOMPARE(f.state().openNotes.size(), 2);
    const OpenNote& tab = f.state().openNotes.at(1);
    QVERIFY(tab.resources == noteTab);
    QCOMPARE(tab.filePath, std::optional<QString>(note));
    QCOMPARE(tab.editorController()->document()->toPlainText(), shown);
    QVERIFY(!_hasUnsavedChanges(tab));
    QCOMPARE(noteTab->diskState(), DiskState::Unchanged);
    f.ws->checkOpenFiles();
    QCOMPARE(noteTab->diskState(), DiskState::Unchanged);
    // A save goes straight to its password: no question about a change made outside.
    f.ws->switchToTab(1);
    f.ws->_saveNote();
    QVERIFY(f.top<PasswordDialog>());
}

KELVARA_WIDGET_TEST_MAIN(TestResolveConflicts)
#include "test_resolve_conflicts.moc"
