// Comparing a tab with its note as another device left it: both versions side by side, the
// differing lines marked and reached by keyboard, and whichever version is not kept either
// saved as a copy or discarded after a question.
#include "common/widget_test_main.h"
#include "dialogs/choice_dialog.h"
#include "session/unsaved_changes.h"
#include "workspace/compare_view.h"
#include "workspace_fixture.h"

#include <QAccessible>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextEdit>

using namespace kelvara;
using namespace kelvara::test;

namespace {

const QString kMine = QStringLiteral("[{\"insert\":\"Milk\\nEggs\\nBread\\n\"}]");
const QString kTheirs = QStringLiteral("[{\"insert\":\"Milk\\nButter\\nEggs\\nBread\\n\"}]");

QString text(const OpenNote& tab) {
    return tab.editorController()->document()->toPlainText();
}

} // namespace

class TestCompareVersions : public QObject {
    Q_OBJECT

private slots:
    void keepsOneVersionAndNeverDropsTheOther_data();
    void keepsOneVersionAndNeverDropsTheOther();
    void sidesAreMarkedAndReachedByKeyboard();
    void keptVersionKeepsItsFormatting();
};

namespace {

// A note opened with "password1", typed in, then changed by another device under "password2";
// the save's question answered with "Compare…" and the other device's password.
struct Compared {
    WorkspaceFixture f;
    QString file = f.path(QStringLiteral("Shared.txt"));
    QString mine = kMine;
    QString theirs = kTheirs;
    QByteArray theirBytes;
    CompareView* view = nullptr;

    bool start() {
        writeNoteFile(file, mine, QStringLiteral("password1"));
        if (!f.open(file, QStringLiteral("password1")))
            return false;
        WorkspaceFixture::type(f.active(), QStringLiteral(" and tea"));
        writeNoteFile(file, theirs, QStringLiteral("password2"));
        theirBytes = Sandbox::readFile(file);
        f.ws->_saveNote();
        auto* ask = f.top<ChoiceDialog>();
        if (!ask || !ask->button(QStringLiteral("compareButton")))
            return false;
        QSignalSpy shown(&f.ws->comparing(), &CompareFlow::comparisonShown);
        ask->button(QStringLiteral("compareButton"))->click();
        if (!answerVerifyPassword(f.layer, QStringLiteral("password2")))
            return false;
        if (shown.isEmpty() && !shown.wait(10000))
            return false;
        view = f.top<CompareView>();
        return view != nullptr;
    }
};

} // namespace

void TestCompareVersions::keepsOneVersionAndNeverDropsTheOther_data() {
    QTest::addColumn<QString>("keep");    // "mine" or "theirs"
    QTest::addColumn<QString>("dropped"); // the answer about the version not kept
    QTest::addColumn<bool>("editFirst");  // a line typed in the left side before keeping
    QTest::newRow("theirs, mine discarded") << "theirs"
                                            << "discardMineButton" << false;
    QTest::newRow("theirs, mine saved as a copy") << "theirs"
                                                  << "saveMineCopyButton" << false;
    QTest::newRow("mine, theirs replaced") << "mine"
                                           << "replaceButton" << false;
    QTest::newRow("mine, theirs saved as a copy") << "mine"
                                                  << "saveTheirsCopyButton" << false;
    QTest::newRow("mine as edited there") << "mine"
                                          << "replaceButton" << true;
    QTest::newRow("the question cancelled") << "mine"
                                            << "" << false;
}

void TestCompareVersions::keepsOneVersionAndNeverDropsTheOther() {
    QFETCH(QString, keep);
    QFETCH(QString, dropped);
    QFETCH(bool, editFirst);
    Compared c;
    QVERIFY(c.start());
    if (editFirst) {
        QTextCursor cursor(c.view->oursText()->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("\nButter"));
    }
    c.view
        ->findChild<QPushButton*>(keep == QLatin1String("mine")
                                      ? QStringLiteral("keepOursButton")
                                      : QStringLiteral("keepTheirsButton"))
        ->click();
    auto* ask = c.f.top<ChoiceDialog>();
    QVERIFY(ask);
    // The question names what would be lost.
    QVERIFY(ask->messageLabel()->text().contains(keep == QLatin1String("mine")
                                                     ? QStringLiteral("changed outside Kelvara")
                                                     : QStringLiteral("\"Shared\"")));
    if (dropped.isEmpty()) {
        ask->cancelButton()->click();
        QCOMPARE(Sandbox::readFile(c.file), c.theirBytes);
        QVERIFY(text(c.f.active()).contains(QStringLiteral("and tea")));
        return;
    }
    QSignalSpy saved(c.f.ws.get(), &NotesWorkspace::saveFinished);
    ask->button(dropped)->click();
    const QString copy = c.f.path(QStringLiteral("Shared (copy).txt"));
    if (dropped == QLatin1String("discardMineButton")) {
        QTRY_VERIFY(!c.f.state().openNotes.isEmpty() &&
                    text(c.f.active()).contains(QStringLiteral("Butter")));
        QVERIFY(!text(c.f.active()).contains(QStringLiteral("and tea")));
        QCOMPARE(Sandbox::readFile(c.file), c.theirBytes);
        QVERIFY(!QFile::exists(copy));
        return;
    }
    if (dropped == QLatin1String("saveMineCopyButton")) {
        // What the user chose to keep is shown, and their own text is in the copy it names.
        QVERIFY(c.f.givePassword(QStringLiteral("password3")));
        QTRY_VERIFY(
            c.f.toasts().contains(QStringLiteral("Your version was saved as \"Shared (copy)\"")));
        QCOMPARE(Sandbox::readFile(c.file), c.theirBytes);
        const auto mine = opensslDecrypt(copy, QStringLiteral("password3"));
        QVERIFY(mine && mine->contains("and tea"));
        QCOMPARE(c.f.state().openNotes.size(), 1);
        QCOMPARE(c.f.active().filePath, std::optional<QString>(c.file));
        QVERIFY(text(c.f.active()).contains(QStringLiteral("Butter")));
        QVERIFY(!text(c.f.active()).contains(QStringLiteral("and tea")));
        QVERIFY(!_hasUnsavedChanges(c.f.active()));
        return;
    }
    QVERIFY(c.f.givePassword(QStringLiteral("password1")));
    QVERIFY(saved.wait(10000));
    QVERIFY(saved.first().first().toBool());
    const auto written = opensslDecrypt(c.file, QStringLiteral("password1"));
    QVERIFY(written && written->contains("and tea"));
    QCOMPARE(written->contains("Butter"), editFirst);
    if (dropped == QLatin1String("saveTheirsCopyButton"))
        QCOMPARE(Sandbox::readFile(copy), c.theirBytes);
    else
        QVERIFY(!QFile::exists(copy));
}

void TestCompareVersions::sidesAreMarkedAndReachedByKeyboard() {
    Compared c;
    QVERIFY(c.start());
    QTextEdit* ours = c.view->oursText();
    QTextEdit* theirs = c.view->theirsText();
    // At the smallest window every control is in sight and each side keeps room to read.
    c.f.window->resize(800, 560);
    QTRY_COMPARE(c.f.window->size(), QSize(800, 560));
    QTest::qWait(50);
    const QRect window = c.f.window->rect();
    for (QPushButton* button : c.view->findChildren<QPushButton*>()) {
        QVERIFY2(button->isVisible(), qPrintable(button->objectName()));
        const QRect at(button->mapTo(c.f.window.get(), QPoint()), button->size());
        QVERIFY2(window.contains(at), qPrintable(button->objectName()));
        QVERIFY(!QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name).isEmpty());
    }
    QVERIFY(ours->width() >= 300 && theirs->width() >= 300);
    QVERIFY(ours->height() >= 150);
    QVERIFY(theirs->isReadOnly());
    QVERIFY(!ours->isReadOnly());
    // "Butter" added there, "Bread" changed here.
    QCOMPARE(c.view->differenceCount(), 2);
    QCOMPARE(theirs->extraSelections().size(), 2);
    QCOMPARE(ours->extraSelections().size(), 1);
    for (QWidget* side : {static_cast<QWidget*>(ours), static_cast<QWidget*>(theirs)})
        QVERIFY(!QAccessible::queryAccessibleInterface(side)->text(QAccessible::Name).isEmpty());
    // Tab leaves a side instead of typing into it.
    ours->setFocus();
    QTRY_VERIFY(ours->hasFocus());
    const QString before = ours->toPlainText();
    QTest::keyClick(ours, Qt::Key_Tab);
    QVERIFY(!ours->hasFocus());
    QCOMPARE(ours->toPlainText(), before);
    ours->setFocus();
    QTest::keyClick(ours, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(c.view->currentDifference(), 0);
    QCOMPARE(theirs->textCursor().block().text(), QStringLiteral("Butter"));
    QTest::keyClick(ours, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(c.view->currentDifference(), 1);
    QVERIFY(ours->textCursor().block().text().startsWith(QStringLiteral("Bread")));
    QTest::keyClick(theirs, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(c.view->currentDifference(), 0);
    // Typing the other side's line in makes the sides agree there.
    QTextCursor cursor(ours->document()->findBlockByNumber(1));
    cursor.insertText(QStringLiteral("Butter\n"));
    QTRY_COMPARE(c.view->differenceCount(), 1);
    // Escape keeps everything as it was.
    QTest::keyClick(ours, Qt::Key_Escape);
    QTRY_VERIFY(!c.f.top<CompareView>());
    QCOMPARE(Sandbox::readFile(c.file), c.theirBytes);
    QVERIFY(text(c.f.active()).contains(QStringLiteral("and tea")));
}

// Text typed into the left side takes the formatting where it is typed, and every line the user
// did not touch keeps its own: what is saved is the rich document, not its plain lines.
void TestCompareVersions::keptVersionKeepsItsFormatting() {
    Compared c;
    c.mine = kFormattedBody;
    c.theirs = QString(kFormattedBody)
                   .replace(QStringLiteral("\\nEggs\""), QStringLiteral("\\nEggs (six)\""));
    QVERIFY(c.start());
    // The other version is shown with its formatting too.
    QCOMPARE(c.view->theirsText()->document()->firstBlock().blockFormat().headingLevel(), 1);
    QTextEdit* ours = c.view->oursText();
    auto typeAt = [ours](const QString& after, const QString& typed) {
        QTextCursor at(ours->document());
        at = ours->document()->find(after, at);
        QVERIFY(!at.isNull());
        at.clearSelection();
        ours->setTextCursor(at);
        QTest::keyClicks(ours, typed);
    };
    typeAt(QStringLiteral("Groceries"), QStringLiteral(" for Sunday"));
    typeAt(QStringLiteral("fresh"), QStringLiteral("est"));
    QSignalSpy saved(c.f.ws.get(), &NotesWorkspace::saveFinished);
    c.view->findChild<QPushButton*>(QStringLiteral("keepOursButton"))->click();
    auto* ask = c.f.top<ChoiceDialog>();
    QVERIFY(ask);
    ask->button(QStringLiteral("replaceButton"))->click();
    QVERIFY(c.f.givePassword(QStringLiteral("password1")));
    QVERIFY(saved.wait(10000));
    QVERIFY(saved.first().first().toBool());
    const auto written = opensslDecrypt(c.file, QStringLiteral("password1"));
    QVERIFY(written);
    QCOMPARE(lineAttributesIn(*written, QStringLiteral("Groceries for Sunday")),
             std::optional<QByteArray>("{\"heading\":1}"));
    QCOMPARE(runAttributesIn(*written, QStringLiteral("freshest")),
             std::optional<QByteArray>("{\"b\":true}"));
    QCOMPARE(lineAttributesIn(*written, QStringLiteral("Buy freshest milk at the shop")),
             std::optional<QByteArray>(QByteArray()));
    QCOMPARE(runAttributesIn(*written, QStringLiteral("the shop")),
             std::optional<QByteArray>("{\"a\":\"https://example.com/\"}"));
    QCOMPARE(lineAttributesIn(*written, QStringLiteral("Eggs")),
             std::optional<QByteArray>("{\"block\":\"ul\"}"));
    QCOMPARE(lineAttributesIn(*written, QStringLiteral("Bread and tea")),
             std::optional<QByteArray>("{\"block\":\"ul\"}"));
    // The tab shows what was saved, with nothing left unsaved; one undo step takes the kept
    // version back out of it.
    editor::EditorController* tab = c.f.active().editorController();
    QCOMPARE(tab->toJson(), *written);
    QVERIFY(!_hasUnsavedChanges(c.f.active()));
    tab->undo();
    QCOMPARE(tab->document()->toPlainText(),
             QStringLiteral("Groceries\nBuy fresh milk at the shop\nEggs\nBread and tea"));
    QCOMPARE(tab->document()->firstBlock().blockFormat().headingLevel(), 1);
}

KELVARA_WIDGET_TEST_MAIN(TestCompareVersions)
#include "test_compare_versions.moc"
