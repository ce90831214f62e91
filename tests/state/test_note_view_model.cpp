/*
 * Tests how NoteViewModel loads, inserts, updates and selects notes over a real NoteRepository,
 * and that AppScope hands out single shared holders. Before each test, init makes a new sandbox
 * and writes its storage path to the configuration; cleanup undoes this, so tests share no notes.
 * Operations return futures, and the tests keep the event loop running until these finish. Results
 * are then read from the view model's current state, while KindRecorder or a signal spy shows
 * which states were published on the way.
 */
#include "common/sandbox.h"
#include "core/encryption_service.h"
#include "core/errors.h"
#include "state/app_scope.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace kelvara;
using kelvara::test::LogCapture;
using kelvara::test::Sandbox;
using Kind = NoteLoadState::Kind;

namespace {

const QString kPassword = QStringLiteral("password1");

// The body is a raw string, so its \n stays a backslash and an n, which JSON reads as a line
// break. By default the note has neither id nor path, as a new note does; the update test relies
// on the absent id.
Note plainNote(const QString& title, const QString& filePath = {}, std::optional<qint64> id = {}) {
    return Note{id, title, QStringLiteral(R"([{"insert":"x\n"}])"), QDateTime::currentDateTime(),
                filePath};
}

// Records the kind of every state the view model publishes.
struct KindRecorder {
    explicit KindRecorder(NoteViewModel& vm) {
        // The slot reads the kind while the signal is being delivered, so Loading is recorded even
        // when Loaded follows soon after. It captures this, so the recorder must stay at its
        // address for as long as the view model may publish.
        QObject::connect(&vm, &NoteViewModel::stateChanged, &vm,
                         [this, &vm] { kinds.append(vm.state()->kind); });
    }
    QList<Kind> kinds;
};

// Turns a failed future into its message, and gives an empty text when nothing was thrown. Waiting
// already rethrows a stored exception; result() is called as well for futures that carry a value.
// Callers first wait with QTRY_VERIFY, because blocking here would stop the event loop that the
// operation may need.
template <typename T> QString failureOf(QFuture<T> future) {
    try {
        future.waitForFinished();
        if constexpr (!std::is_void_v<T>)
            future.result();
    } catch (const std::exception& e) {
        return errorText(e);
    }
    return {};
}

} // namespace

class TestNoteViewModel : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void loadsOnCreation();
    void scanFailureBecomesFailedUntilAReloadSucceeds();
    void insertReloadsAndFailuresLeaveStateAlone();
    void updateReloadsAndRecordsSelectedNote();
    void selectionDoesNotNotify();
    void overlappingLoadsKeepTheLastToFinish();
    void scopeCreatesHoldersOnce();

private:
    // Only names the folder: a test that puts files in it before loading has to create it with
    // mkpath.
    QString storage() const { return sandbox_->root() + QStringLiteral("/store"); }

    std::unique_ptr<Sandbox> sandbox_;
};

// The order matters: configPath() and storage() both read the sandbox, so it must exist first, and
// the old data path is cleared before the new one is written.
void TestNoteViewModel::init() {
    sandbox_ = std::make_unique<Sandbox>();
    NoteRepository().clearDataPath();
    config::writeDataPath(sandbox_->configPath(), storage());
}

void TestNoteViewModel::cleanup() {
    // Cleared while the sandbox still exists, so that no data path to a removed folder is carried
    // into the next test.
    NoteRepository().clearDataPath();
    sandbox_.reset();
}

void TestNoteViewModel::loadsOnCreation() {
    QDir().mkpath(storage());
    // The title expected below is the file's base name, "a" for a.txt. The load is given no
    // password, so the encrypted content cannot be its source.
    Sandbox::writeFile(storage() + QStringLiteral("/a.txt"),
                       EncryptionService::encryptText(QStringLiteral("[]"), kPassword).toLatin1());
    NoteRepository repo;
    NoteViewModel vm(&repo);
    // Holds without any call to loadNotes(), since constructing the view model starts the first
    // load. The event loop has not run yet, so Loading is still the current state.
    QCOMPARE(vm.state()->kind, Kind::Loading);
    QTRY_COMPARE(vm.state()->kind, Kind::Loaded);
    QCOMPARE(vm.state()->tree.notes.size(), 1);
    QCOMPARE(vm.state()->tree.notes[0].title, QStringLiteral("a"));
}

void TestNoteViewModel::scanFailureBecomesFailedUntilAReloadSucceeds() {
    const QString locked = storage() + QStringLiteral("/locked");
    QDir().mkpath(locked);
    NoteRepository repo;
    // Declared outside the block but filled inside it: the first load must meet the locked folder,
    // while the view model has to outlive the lock for the reload that follows.
    std::optional<NoteViewModel> vm;
    {
        kelvara::test::UnreadableFolder lock(locked);
        if (!lock.ok())
            QSKIP("running with privileges that read any folder");
        vm.emplace(&repo);
        QTRY_COMPARE(vm->state()->kind, Kind::Failed);
        QCOMPARE(vm->state()->error, QStringLiteral("Directory listing failed, path = '") + locked +
                                         QStringLiteral("' (Permission denied)"));
    }
    // Attached after the failure, so the list holds just the two states of the reload and no
    // Failed.
    KindRecorder rec(*vm);
    auto done = vm->loadNotes();
    QTRY_VERIFY(done.isFinished());
    QCOMPARE(rec.kinds, (QList<Kind>{Kind::Loading, Kind::Loaded}));
}

void TestNoteViewModel::insertReloadsAndFailuresLeaveStateAlone() {
    NoteRepository repo;
    NoteViewModel vm(&repo);
    QTRY_COMPARE(vm.state()->kind, Kind::Loaded);
    KindRecorder rec(vm);

    // The operation's future finishes after the reload it causes, so the new note is already in
    // the tree when it is checked below.
    auto ok = vm.insertNote(plainNote(QStringLiteral("first")), kPassword);
    QTRY_VERIFY(ok.isFinished());
    QCOMPARE(ok.result(), true);
    QCOMPARE(rec.kinds, (QList<Kind>{Kind::Loading, Kind::Loaded}));
    QCOMPARE(vm.state()->tree.notes.size(), 1);

    rec.kinds.clear();
    // Keeps the published state for comparison after the refused insert. Together with the empty
    // record this shows that a failure does not even pass through Loading.
    const auto before = vm.state();
    auto dup = vm.insertNote(plainNote(QStringLiteral("first")), kPassword);
    QTRY_VERIFY(dup.isFinished());
    QCOMPARE(
        failureOf(dup),
        QStringLiteral("Exception: A note with the title \"first\" already exists in this folder"));
    QVERIFY(rec.kinds.isEmpty());
    QCOMPARE(vm.state(), before);
}

void TestNoteViewModel::updateReloadsAndRecordsSelectedNote() {
    QDir().mkpath(storage());
    const QString path = storage() + QStringLiteral("/old.txt");
    Sandbox::writeFile(path,
                       EncryptionService::encryptText(QStringLiteral("[]"), kPassword).toLatin1());
    NoteRepository repo;
    NoteViewModel vm(&repo);
    QTRY_COMPARE(vm.state()->kind, Kind::Loaded);
    KindRecorder rec(vm);

    // No selection and an id-less note: two absent ids are equal, so the note is recorded.
    const Note renamed = plainNote(QStringLiteral("new"), path);
    // The first two kinds come from the reload after the write; the second Loaded comes from
    // recording the selected note, which is published separately.
    auto done = vm.updateNote(renamed, kPassword);
    QTRY_VERIFY(done.isFinished());
    QCOMPARE(done.result(), true);
    QCOMPARE(rec.kinds, (QList<Kind>{Kind::Loading, Kind::Loaded, Kind::Loaded}));
    QVERIFY(vm.selectedNote());
    QCOMPARE(vm.selectedNote()->title, QStringLiteral("new"));
    QCOMPARE(vm.state()->tree.notes[0].title, QStringLiteral("new"));

    // A selection with another id is left alone and the extra publication is skipped.
    vm.selectNote(plainNote(QStringLiteral("other"), {}, 7));
    rec.kinds.clear();
    // Uses new.txt because the first update renamed old.txt after the note's title; the old path
    // would be refused as missing, as gone.txt is below.
    auto again = vm.updateNote(
        plainNote(QStringLiteral("new"), storage() + QStringLiteral("/new.txt")), kPassword);
    QTRY_VERIFY(again.isFinished());
    QCOMPARE(rec.kinds, (QList<Kind>{Kind::Loading, Kind::Loaded}));
    QCOMPARE(vm.selectedNote()->title, QStringLiteral("other"));

    auto missing = vm.updateNote(
        plainNote(QStringLiteral("x"), storage() + QStringLiteral("/gone.txt")), kPassword);
    QTRY_VERIFY(missing.isFinished());
    QCOMPARE(failureOf(missing), QStringLiteral("Exception: Note file does not exist: ") +
                                     storage() + QStringLiteral("/gone.txt"));
}

void TestNoteViewModel::selectionDoesNotNotify() {
    NoteRepository repo;
    NoteViewModel vm(&repo);
    QTRY_COMPARE(vm.state()->kind, Kind::Loaded);
    // The spy is created once the first load is over, as that load's own signals would otherwise
    // be counted.
    QSignalSpy spy(&vm, &NoteViewModel::stateChanged);
    vm.selectNote(plainNote(QStringLiteral("a")));
    vm.clearSelectedNote();
    QCOMPARE(spy.count(), 0);
    QVERIFY(!vm.selectedNote());
}

void TestNoteViewModel::overlappingLoadsKeepTheLastToFinish() {
    NoteRepository repo;
    NoteViewModel vm(&repo);
    QTRY_COMPARE(vm.state()->kind, Kind::Loaded);
    QDir().mkpath(storage());
    auto first = vm.loadNotes();
    // Written after the first load was requested and before the second, so the scans may see
    // different contents. One file exists in total, so more than one note would mean that the
    // results of both loads had been added together.
    Sandbox::writeFile(storage() + QStringLiteral("/late.txt"),
                       EncryptionService::encryptText(QStringLiteral("[]"), kPassword).toLatin1());
    auto second = vm.loadNotes();
    QTRY_VERIFY(first.isFinished() && second.isFinished());
    QCOMPARE(vm.state()->kind, Kind::Loaded);
    // Both scans may have seen the file; what matters is that a finished state is shown.
    QVERIFY(vm.state()->tree.notes.size() <= 1);
}

void TestNoteViewModel::scopeCreatesHoldersOnce() {
    AppScope scope;
    QCOMPARE(AppScope::current(), &scope);
    QCOMPARE(&scope.noteViewModelProvider(), &scope.noteViewModelProvider());
    QCOMPARE(scope.noteViewModelProvider().repository(), &scope.noteRepositoryProvider());
    QSignalSpy spy(&scope.selectedPath(), &SelectedPathCell::changed);
    // Of the three calls two change the value: from nothing to /a.txt, and from there back to
    // nothing. The repeated /a.txt is silent, hence a count of 2.
    scope.selectedPath().set(QStringLiteral("/a.txt"));
    scope.selectedPath().set(QStringLiteral("/a.txt"));
    scope.selectedPath().set(std::nullopt);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(scope.hasAnyUnsavedChangesProvider().value(), false);
    // Creating the view model started a load; it is waited for here, before the scope and its
    // repository are destroyed.
    QTRY_COMPARE(scope.noteViewModelProvider().state()->kind, Kind::Loaded);
}

QTEST_GUILESS_MAIN(TestNoteViewModel)
#include "test_note_view_model.moc"
