// A tab whose file went from its place: the store is searched for it beside the window, which
// goes on answering; the tab follows the file once it is found, and a save waits for the search
// before it asks anything, so the old name is never written back unasked.
#include "common/widget_test_main.h"
#include "core/moved_files.h"
#include "dialogs/choice_dialog.h"
#include "session/unsaved_changes.h"
#include "workspace_fixture.h"

#include <QFile>
#include <QThreadPool>
#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace kelvara;
using namespace kelvara::test;

namespace {

const QString kPassword = QStringLiteral("password1");

// The store's real search, held at its start until released (or for five seconds, so that a
// search wrongly held on the window's own thread still ends).
struct HeldSearch {
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
    std::atomic_int calls = 0;
    std::atomic_bool onWindowThread = false;
    std::atomic_bool cancelled = false;

    static OutsideChangeWatch::MovedFileFinder in(const std::shared_ptr<HeldSearch>& held) {
        return [held](const QString& root, const FileFingerprint& known, const QStringList& taken,
                      const std::atomic_bool& cancel) {
            ++held->calls;
            held->onWindowThread = QThread::currentThread() == qApp->thread();
            {
                // A cancel is seen within a few milliseconds: nobody wakes the wait for it.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                std::unique_lock lock(held->mutex);
                while (!held->released && !cancel.load() &&
                       std::chrono::steady_clock::now() < until)
                    held->wake.wait_for(lock, std::chrono::milliseconds(5));
            }
            held->cancelled = cancel.load();
            return findMovedFile(root, known, taken, &cancel);
        };
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        wake.notify_all();
    }
};

struct Fixture : WorkspaceFixture {
    std::shared_ptr<HeldSearch> held = std::make_shared<HeldSearch>();
    Fixture() { ws->outsideChanges().setMovedFileFinder(HeldSearch::in(held)); }
    ~Fixture() {
        held->release();
        QThreadPool::globalInstance()->waitForDone();
    }
    bool asksNothing() const { return layer->topDialog() == nullptr; }
};

} // namespace

class TestGoneFiles : public QObject {
    Q_OBJECT
private slots:
    void aSaveWaitsForTheSearch_data();
    void aSaveWaitsForTheSearch();
    void closingTheTabGivesUpItsSearch();
    void eachTabFollowsItsOwnFile();
};

void TestGoneFiles::aSaveWaitsForTheSearch_data() {
    QTest::addColumn<QString>("movedTo"); // empty: removed
    QTest::addColumn<QString>("copyAt");  // a copy of the file's bytes left in the store
    QTest::addColumn<bool>("putBack");    // the file back at its place while it is searched for
    QTest::newRow("renamed") << "Plans old.txt"
                             << "" << false;
    QTest::newRow("moved to another folder") << "archive/Plans.txt"
                                             << "" << false;
    QTest::newRow("removed") << ""
                             << "" << false;
    QTest::newRow("put back while searched for") << ""
                                                 << "Plans kept.txt" << true;
}

void TestGoneFiles::aSaveWaitsForTheSearch() {
    QFETCH(QString, movedTo);
    QFETCH(QString, copyAt);
    QFETCH(bool, putBack);
    Fixture f;
    const QString file = f.path(QStringLiteral("Plans.txt"));
    writeNoteFile(file, kBody, kPassword);
    const QByteArray stored = Sandbox::readFile(file);
    QVERIFY(f.open(file, kPassword));
    WorkspaceFixture::type(f.active(), QStringLiteral(" and more"));
    const QString moved = movedTo.isEmpty() ? QString() : f.path(movedTo);
    if (!moved.isEmpty()) {
        QDir().mkpath(QFileInfo(moved).path());
        QVERIFY(QFile::rename(file, moved));
    } else {
        if (!copyAt.isEmpty())
            Sandbox::writeFile(f.path(copyAt), stored);
        QVERIFY(QFile::remove(file));
    }

    QSignalSpy ended(&f.ws->outsideChanges(), &OutsideChangeWatch::searchEnded);
    f.ws->_saveNote();
    QTRY_COMPARE(f.held->calls.load(), 1);
    QVERIFY(!f.held->onWindowThread);
    // Nothing is asked, written or followed while the store is searched; the tab says its file
    // went.
    QVERIFY(f.asksNothing());
    QVERIFY(!QFile::exists(file));
    QCOMPARE(f.active().filePath, std::optional<QString>(file));
    QCOMPARE(f.active().resources->diskState(), DiskState::Gone);
    if (putBack)
        Sandbox::writeFile(file, stored);
    // Saving again, and the watch's own look, wait for the same search.
    f.ws->_saveNote();
    f.ws->checkOpenFiles();
    QVERIFY(f.ws->outsideChanges().isSearching(f.active().resources.get()) || putBack);
    QCOMPARE(f.held->calls.load(), 1);
    QVERIFY(f.asksNothing() || putBack);

    f.held->release();
    QTRY_VERIFY(!f.asksNothing());
    QVERIFY(!ended.isEmpty());
    QThreadPool::globalInstance()->waitForDone();
    QCOMPARE(f.held->calls.load(), 1);
    if (moved.isEmpty() && !putBack) {
        auto* question = f.top<ChoiceDialog>();
        QVERIFY(question);
        QCOMPARE(question->objectName(), QStringLiteral("goneNoteDialog"));
        question->cancelButton()->click();
        QTRY_VERIFY(f.asksNothing());
        QVERIFY(!QFile::exists(file));
        QVERIFY(_hasUnsavedChanges(f.active()));
        return;
    }
    // Followed (or there again) before the password is asked; one save, written there.
    const QString now = moved.isEmpty() ? file : moved;
    QCOMPARE(f.active().filePath, std::optional<QString>(now));
    QCOMPARE(f.active().resources->diskState(), DiskState::Unchanged);
    QSignalSpy saved(f.ws.get(), &NotesWorkspace::saveFinished);
    QVERIFY(f.givePassword(kPassword));
    QVERIFY(saved.wait(10000));
    QVERIFY(saved.first().first().toBool());
    QTRY_VERIFY(f.asksNothing());
    const auto written = opensslDecrypt(now, kPassword);
    QVERIFY(written && written->contains("and more"));
    if (!moved.isEmpty())
        QVERIFY(!QFile::exists(file));
    if (!copyAt.isEmpty())
        QCOMPARE(Sandbox::readFile(f.path(copyAt)), stored);
}

// A tab closed while the store is searched for its file: the search stops, and nothing comes
// of it.
void TestGoneFiles::closingTheTabGivesUpItsSearch() {
    Fixture f;
    const QString file = f.path(QStringLiteral("Plans.txt"));
    const QString moved = f.path(QStringLiteral("Plans old.txt"));
    writeNoteFile(file, kBody, kPassword);
    QVERIFY(f.open(file, kPassword));
    WorkspaceFixture::type(f.active(), QStringLiteral(" and more"));
    QVERIFY(QFile::rename(file, moved));
    const QByteArray stored = Sandbox::readFile(moved);
    QSignalSpy ended(&f.ws->outsideChanges(), &OutsideChangeWatch::searchEnded);
    f.ws->_saveNote();
    QTRY_COMPARE(f.held->calls.load(), 1);
    f.ws->_closeNote(0);
    auto* ask = f.top<UnsavedChangesDialog>();
    QVERIFY(ask);
    ask->discardButton()->click();
    QVERIFY(f.state().openNotes.isEmpty());
    QTRY_VERIFY(f.held->cancelled.load());
    QCOMPARE(ended.size(), 1);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QVERIFY(f.asksNothing());
    QVERIFY(f.state().openNotes.isEmpty());
    QVERIFY(!QFile::exists(file));
    QCOMPARE(Sandbox::readFile(moved), stored);
}

// Two tabs whose files both went are searched for each on its own: neither takes the other's.
void TestGoneFiles::eachTabFollowsItsOwnFile() {
    Fixture f;
    const QString first = f.path(QStringLiteral("First.txt"));
    const QString second = f.path(QStringLiteral("Second.txt"));
    writeNoteFile(first, QStringLiteral("[{\"insert\":\"one\\n\"}]"), kPassword);
    writeNoteFile(second, QStringLiteral("[{\"insert\":\"two\\n\"}]"), kPassword);
    QVERIFY(f.open(first, kPassword));
    QVERIFY(f.open(second, kPassword));
    const QString firstNow = f.path(QStringLiteral("First renamed.txt"));
    const QString secondNow = f.path(QStringLiteral("archive/Second.txt"));
    QVERIFY(QFile::rename(first, firstNow));
    QDir().mkpath(f.path(QStringLiteral("archive")));
    QVERIFY(QFile::rename(second, secondNow));
    f.ws->checkOpenFiles();
    QTRY_COMPARE(f.held->calls.load(), 2);
    QVERIFY(!f.held->onWindowThread);
    f.held->release();
    QTRY_VERIFY(f.tab(0).filePath == std::optional<QString>(firstNow) &&
                f.tab(1).filePath == std::optional<QString>(secondNow));
    QCOMPARE(f.tab(0).titleController()->text(), QStringLiteral("First renamed"));
    QCOMPARE(f.tab(1).titleController()->text(), QStringLiteral("Second"));
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(f.tab(i).resources->diskState(), DiskState::Unchanged);
        QVERIFY(!_hasUnsavedChanges(f.tab(i)));
    }
}

KELVARA_WIDGET_TEST_MAIN(TestGoneFiles)
#include "test_gone_files.moc"
