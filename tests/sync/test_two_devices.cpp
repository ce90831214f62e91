// Two devices sharing one store through Syncthing, as a user runs it: two Syncthing instances
// from Debian's package, each with its own home and folder, talking over 127.0.0.1 only, started
// and stopped by the test (see syncthing_device.h). Device A is the workspace; device B is another
// Kelvara, writing its note files itself or, for the paused pair, through a workspace of its own
// in another process. Every wait has a condition and a bound.
#include "core/encryption_service.h"
#include "dialogs/choice_dialog.h"
#include "session/unsaved_changes.h"
#include "syncthing_device.h"
#include "workspace/compare_view.h"
#include "workspace/screen_fixture.h"
#include "workspace/tree/directory_tree_model.h"
#include "workspace/tree/directory_tree_view.h"

#include <QPlainTextEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

using namespace kelvara;
using namespace kelvara::test;

namespace {

constexpr int kSyncBoundMs = 45000;
const QString kPassword = QStringLiteral("password1");

QString encrypted(const QString& text, const QString& password) {
    return EncryptionService::encryptText(QStringLiteral("[{\"insert\":\"%1\\n\"}]").arg(text),
                                          password);
}

// The files of `folder` whose names start with `stem`, sorted.
QStringList filesOf(const QString& folder, const QString& stem) {
    return QDir(folder).entryList({stem + QLatin1Char('*')}, QDir::Files | QDir::Hidden,
                                  QDir::Name);
}

// The text of a note file as `openssl enc` deciphers it; empty when it does not.
QString decrypted(const QString& path) {
    return QString::fromUtf8(opensslDecrypt(path, kPassword).value_or(QByteArray()));
}

} // namespace

class TestTwoDevices : public QObject {
    Q_OBJECT

    QString syncthing_;
    QTemporaryDir homes_;
    std::unique_ptr<SyncthingDevice> a_;
    std::unique_ptr<SyncthingDevice> b_;

    int folders_ = 0;

    // Shares the workspace's folder `onA` with a fresh folder of B, under a folder id not used
    // before (so that nothing an earlier test left in the instances' databases applies), starts
    // both instances and waits for them to connect; what failed, or an empty text.
    QString pairUp(const QString& onA) {
        const QString folderId = QStringLiteral("notes-%1").arg(++folders_);
        const QString onB = homes_.path() + QLatin1Char('/') + folderId;
        for (const QString& failure :
             {a_->share(folderId, onA, *b_, true), b_->share(folderId, onB, *a_, false)})
            if (!failure.isEmpty())
                return failure;
        // The one dialled first: a dial that finds nobody listening is tried again only
        // five seconds later.
        if (!b_->start())
            return QStringLiteral("syncthing did not start");
        if (!QTest::qWaitFor([&] { return b_->listens(); }, kSyncBoundMs))
            return QStringLiteral("B never listened");
        if (!a_->start())
            return QStringLiteral("syncthing did not start");
        return waitConnected(true) ? QString()
                                   : QStringLiteral("the two instances never connected");
    }
    // Waits until both instances report the connection between them up, or both down.
    bool waitConnected(bool up) {
        return QTest::qWaitFor(
            [&] {
                return a_->connectedTo(*b_) == std::optional<bool>(up) &&
                       b_->connectedTo(*a_) == std::optional<bool>(up);
            },
            kSyncBoundMs);
    }
    // Waits for `done`; when it does not come, tells on the standard error what each instance
    // holds on `file` and how their logs end.
    bool waitSynced(const std::function<bool()>& done, const QString& file = {}) {
        if (QTest::qWaitFor(done, kSyncBoundMs))
            return true;
        const QString records = file.isEmpty() ? QString() : a_->record(file) + b_->record(file);
        std::fputs(qPrintable(records + a_->logTail() + b_->logTail()), stderr);
        return false;
    }

    // Device B's Kelvara opens `note` in its store, adds `line` and saves, in a process of its
    // own; what failed, or an empty text.
    QString saveOnB(const QString& note, const QString& line) {
        QProcess other;
        other.start(QStringLiteral(KELVARA_OTHER_DEVICE), {});
        if (!other.waitForStarted(10000))
            return QStringLiteral("the other device's Kelvara did not start");
        other.write(
            QStringList{b_->folder(), note, kPassword, line}.join(QLatin1Char('\n')).toUtf8());
        other.closeWriteChannel();
        if (!other.waitForFinished(30000)) {
            other.kill();
            other.waitForFinished(5000);
            return QStringLiteral("the other device's Kelvara did not finish");
        }
        if (other.exitStatus() != QProcess::NormalExit || other.exitCode() != 0)
            return QString::fromUtf8(other.readAllStandardError());
        return {};
    }

private slots:
    void initTestCase() {
        syncthing_ = QStandardPaths::findExecutable(QStringLiteral("syncthing"));
        if (syncthing_.isEmpty())
            QSKIP("syncthing is not installed (scripts/setup.sh installs it)");
        QVERIFY(homes_.isValid());
        a_ = std::make_unique<SyncthingDevice>(syncthing_);
        b_ = std::make_unique<SyncthingDevice>(syncthing_);
        const QString made = a_->create(QStringLiteral("a"), homes_.path() + QStringLiteral("/a"));
        QVERIFY2(made.isEmpty(), qPrintable(made));
        const QString madeB = b_->create(QStringLiteral("b"), homes_.path() + QStringLiteral("/b"));
        QVERIFY2(madeB.isEmpty(), qPrintable(madeB));
    }
    void cleanup() {
        for (const auto& device : {a_.get(), b_.get()})
            if (device)
                device->stop();
    }

    void followsTheOtherDevice();
    void pausedPairResolvesToOneNote_data();
    void pausedPairResolvesToOneNote();
};

void TestTwoDevices::followsTheOtherDevice() {
    WorkspaceFixture f;
    const QString paired = pairUp(f.storage);
    const QString bFolder = b_->folder();
    QVERIFY2(paired.isEmpty(), qPrintable(paired));
    const QString onA = f.path(QStringLiteral("Shared.txt"));
    const QString onB = bFolder + QStringLiteral("/Shared.txt");

    // A save on A appears on B, byte for byte.
    f.ws->_createNote(f.storage);
    f.active().titleController()->setText(QStringLiteral("Shared"));
    WorkspaceFixture::type(f.active(), QStringLiteral("written on A"));
    QVERIFY(f.save(kPassword));
    QVERIFY2(QTest::qWaitFor([&] { return Sandbox::readFile(onB) == Sandbox::readFile(onA); },
                             kSyncBoundMs),
             "A's save never reached B");
    QVERIFY(!QDir(bFolder)
                 .entryList(QDir::Hidden | QDir::Files)
                 .join(' ')
                 .contains(QStringLiteral("kelvara-save")));

    // B saves a newer version; A's tab, edited meanwhile, asks before the password.
    WorkspaceFixture::type(f.active(), QStringLiteral(" and more on A"));
    const QByteArray fromB = encrypted(QStringLiteral("written on B"), kPassword).toLatin1();
    Sandbox::writeFile(onB, fromB);
    QVERIFY2(QTest::qWaitFor([&] { return Sandbox::readFile(onA) == fromB; }, kSyncBoundMs),
             "B's save never reached A");
    f.ws->_saveNote();
    auto* question = f.top<ChoiceDialog>();
    QVERIFY(question);
    QVERIFY(!f.top<PasswordDialog>());
    QVERIFY(question->messageLabel()->text().contains(QStringLiteral("maybe on another device")));
    // Both kept: A's text as a copy, B's version untouched, on both devices.
    QSignalSpy saved(f.ws.get(), &NotesWorkspace::saveFinished);
    question->button(QStringLiteral("saveCopyButton"))->click();
    QVERIFY(f.givePassword(kPassword));
    QVERIFY(saved.wait(10000));
    QVERIFY(saved.first().first().toBool());
    const QString copyOnB = bFolder + QStringLiteral("/Shared (copy).txt");
    QVERIFY2(QTest::qWaitFor([&] { return QFile::exists(copyOnB); }, kSyncBoundMs),
             "the copy never reached B");
    QCOMPARE(Sandbox::readFile(onB), fromB);
    QCOMPARE(Sandbox::readFile(onA), fromB);

    const QString copyOnA = f.path(QStringLiteral("Shared (copy).txt"));
    QCOMPARE(f.active().filePath, std::optional<QString>(copyOnA));

    // B renames the note the tab shows: A's tab follows it, and its save writes there.
    const QString renamedOnB = bFolder + QStringLiteral("/Shared renamed.txt");
    const QString renamedOnA = f.path(QStringLiteral("Shared renamed.txt"));
    QVERIFY(QFile::rename(copyOnB, renamedOnB));
    QVERIFY2(
        QTest::qWaitFor([&] { return f.active().filePath == std::optional<QString>(renamedOnA); },
                        kSyncBoundMs),
        "A's tab did not follow the rename");
    QVERIFY(!QFile::exists(copyOnA));
    WorkspaceFixture::type(f.active(), QStringLiteral("!"));
    QVERIFY(f.save(kPassword));
    QVERIFY(!QFile::exists(copyOnA));
    QVERIFY2(QTest::qWaitFor(
                 [&] { return Sandbox::readFile(renamedOnB) == Sandbox::readFile(renamedOnA); },
                 kSyncBoundMs),
             "A's save of the renamed note never reached B");

    // B deletes the note A shows: A's save asks, and puts nothing back unasked.
    const QString shown = f.active().filePath.value_or(QString());
    const QString shownOnB = bFolder + QLatin1Char('/') + QFileInfo(shown).fileName();
    QVERIFY(QFile::remove(shownOnB));
    QVERIFY2(QTest::qWaitFor([&] { return !QFile::exists(shown); }, kSyncBoundMs),
             "B's deletion never reached A");
    WorkspaceFixture::type(f.active(), QStringLiteral("?"));
    f.ws->_saveNote();
    // Asked once the store has been searched for the file under another name.
    QTRY_VERIFY(f.top<ChoiceDialog>());
    auto* gone = f.top<ChoiceDialog>();
    QCOMPARE(gone->messageLabel()->text(),
             QStringLiteral("This note was deleted or moved outside Kelvara, maybe on another "
                            "device."));
    gone->cancelButton()->click();
    QVERIFY(!QFile::exists(shown));
    QVERIFY(_hasUnsavedChanges(f.active()));
}

// Both devices edit the same note while the pair is paused: Syncthing keeps one version under the
// note's name and the other as a conflict copy, on both devices. A's folder tree shows the copy
// below its note; resolving it there, with the other version's line merged in, leaves one note
// on both devices that holds both edits.
void TestTwoDevices::pausedPairResolvesToOneNote_data() {
    QTest::addColumn<bool>("otherSavesFirst");
    // Syncthing keeps the later edit under the note's name: A's own file is then moved aside
    // under its open tab, or B's copy arrives beside it.
    QTest::newRow("B's later edit keeps the name") << false;
    QTest::newRow("A's later edit keeps the name") << true;
}

void TestTwoDevices::pausedPairResolvesToOneNote() {
    QFETCH(bool, otherSavesFirst);
    ScreenFixture f;
    const QString paired = pairUp(f.storage);
    const QString bFolder = b_->folder();
    QVERIFY2(paired.isEmpty(), qPrintable(paired));
    QVERIFY(f.waitForTree());
    NotesWorkspace& ws = *f.workspace;
    const QString onA = f.path(QStringLiteral("List.txt"));
    const QString onB = bFolder + QStringLiteral("/List.txt");
    const QString lineOfA = QStringLiteral("Eggs, from A");
    const QString lineOfB = QStringLiteral("Tea, from B");

    ws._createNote(f.storage);
    const OpenNote tab = f.state().openNotes.at(f.state().activeNoteIndex);
    tab.titleController()->setText(QStringLiteral("List"));
    WorkspaceFixture::type(tab, QStringLiteral("Milk"));
    QSignalSpy saved(&ws, &NotesWorkspace::saveFinished);
    ws._saveNote();
    QVERIFY(f.givePassword(kPassword));
    QVERIFY(saved.wait(10000) && saved.last().first().toBool());
    QVERIFY2(waitSynced([&] { return Sandbox::readFile(onB) == Sandbox::readFile(onA); },
                        QStringLiteral("List.txt")),
             "A's note never reached B");

    // Paused, each device saves its own edit of the note through its own Kelvara.
    for (const QString& failure : {a_->pause(*b_), b_->pause(*a_)})
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(waitConnected(false), "the pair did not pause");
    const QString savedOnB = otherSavesFirst ? saveOnB(onB, lineOfB) : QString();
    QVERIFY2(savedOnB.isEmpty(), qPrintable(savedOnB));
    WorkspaceFixture::type(tab, QLatin1Char('\n') + lineOfA);
    ws._saveNote();
    QVERIFY(f.givePassword(kPassword));
    QVERIFY(saved.wait(10000) && saved.last().first().toBool());
    const QString savedLaterOnB = otherSavesFirst ? QString() : saveOnB(onB, lineOfB);
    QVERIFY2(savedLaterOnB.isEmpty(), qPrintable(savedLaterOnB));
    // Each instance records its own edit before it hears of the other's.
    for (const QString& failure : {a_->scan(), b_->scan()})
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QString textOfA = decrypted(onA);
    const QString textOfB = decrypted(onB);
    QVERIFY2(textOfA.contains(lineOfA) && !textOfA.contains(lineOfB), qPrintable(textOfA));
    QVERIFY2(textOfB.contains(lineOfB) && !textOfB.contains(lineOfA), qPrintable(textOfB));

    // Resumed, both devices end with the same note and the same one conflict copy of it.
    for (const QString& failure : {b_->resume(*a_), a_->resume(*b_)})
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QStringList copies;
    QVERIFY2(waitSynced(
                 [&] {
                     copies = filesOf(f.storage, QStringLiteral("List.sync-conflict-"));
                     return copies.size() == 1 &&
                            filesOf(bFolder, QStringLiteral("List.")) ==
                                filesOf(f.storage, QStringLiteral("List.")) &&
                            Sandbox::readFile(onA) == Sandbox::readFile(onB) &&
                            Sandbox::readFile(f.path(copies[0])) ==
                                Sandbox::readFile(bFolder + QLatin1Char('/') + copies[0]);
                 },
                 QStringLiteral("List.txt")),
             "no one conflict copy of the note on both devices");
    const QString copy = f.path(copies[0]);
    QVERIFY2(copies[0].endsWith(QStringLiteral(".txt")), qPrintable(copies[0]));
    // Nothing lost by the sync itself: one version under the note's name, the other in the copy.
    const QString noteText = decrypted(onA);
    const QString copyText = decrypted(copy);
    QCOMPARE(noteText, otherSavesFirst ? textOfA : textOfB);
    QCOMPARE(copyText, otherSavesFirst ? textOfB : textOfA);
    const QString missing = otherSavesFirst ? lineOfB : lineOfA;

    // A's tree shows the copy as a row below its note, counted on the note's row, and not as a
    // note of its own.
    DirectoryTreeModel* model = partsOf(f.screen).tree()->model();
    QModelIndex copyRow;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     copyRow = model->indexForPath(copy);
                     return copyRow.isValid();
                 },
                 10000),
             "the conflict copy has no row in A's tree");
    const QModelIndex noteRow = model->indexForPath(onA);
    QCOMPARE(copyRow.parent(), noteRow);
    QCOMPARE(DirectoryTreeModel::kindOf(copyRow), DirectoryTreeModel::Kind::ConflictCopy);
    QCOMPARE(noteRow.data(DirectoryTreeModel::ConflictCopiesRole).toInt(), 1);
    QCOMPARE(model->rowCount(noteRow.parent()), 1);

    // Resolved from the copy's row: the comparison shows both versions after one password; the
    // user adds the other version's line to the note's and keeps it.
    QSignalSpy shown(&ws.resolving(), &ResolveFlow::comparisonShown);
    DirectoryTreeView* view = partsOf(f.screen).tree()->view();
    view->setFocus();
    view->setCurrentIndex(copyRow);
    QTest::keyClick(view, Qt::Key_Return);
    QVERIFY(answerVerifyPassword(f.layer, kPassword));
    QTRY_COMPARE(shown.size(), 1);
    auto* compare = f.top<CompareView>();
    QVERIFY(compare);
    QVERIFY(!compare->oursText()->toPlainText().contains(missing));
    QVERIFY(compare->theirsText()->toPlainText().contains(missing));
    QTextCursor cursor(compare->oursText()->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QLatin1Char('\n') + missing);
    compare->findChild<QPushButton*>(QStringLiteral("keepOursButton"))->click();
    auto* ask = f.top<ChoiceDialog>();
    QVERIFY(ask);
    QVERIFY2(ask->messageLabel()->text().contains(copies[0]),
             qPrintable(ask->messageLabel()->text()));
    QSignalSpy resolved(&ws.resolving(), &ResolveFlow::resolved);
    ask->button(QStringLiteral("resolveButton"))->click();
    QVERIFY(f.givePassword(kPassword));
    QTRY_COMPARE(resolved.size(), 1);

    // One note on both devices, holding both edits; the copy gone from both.
    QVERIFY2(waitSynced(
                 [&] {
                     return filesOf(f.storage, QStringLiteral("List")) ==
                                QStringList{QStringLiteral("List.txt")} &&
                            filesOf(bFolder, QStringLiteral("List")) ==
                                QStringList{QStringLiteral("List.txt")} &&
                            Sandbox::readFile(onA) == Sandbox::readFile(onB);
                 },
                 QStringLiteral("List.txt")),
             "not one note, the same on both devices, after the resolve");
    const QString merged = decrypted(onB);
    for (const QString& line : {QStringLiteral("Milk"), lineOfA, lineOfB})
        QVERIFY2(merged.contains(line), qPrintable(merged));
    QTRY_VERIFY(!model->indexForPath(copy).isValid());
    QCOMPARE(model->indexForPath(onA).data(DirectoryTreeModel::ConflictCopiesRole).toInt(), 0);
}

QTEST_MAIN(TestTwoDevices)
#include "test_two_devices.moc"
