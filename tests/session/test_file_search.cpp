#include "common/hostile_entries.h"
#include "common/widget_test_main.h"
#include "session/file_search.h"
#include "session/reader_pool.h"
#include "state_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <atomic>
#include <optional>

using namespace kelvara;
using namespace kelvara::test;

class TestFileSearch : public QObject {
    Q_OBJECT

private slots:
    void findsFileNamesOnly_data();
    void findsFileNamesOnly();
    void publishesFourChangesInOrder();
    void latestTextWinsOverlappingRuns_data();
    void latestTextWinsOverlappingRuns();
    void unreadableFolderIsLeftOut();
    void hostileEntriesLeaveTheRestFound_data();
    void hostileEntriesLeaveTheRestFound();
    void missingFolderFindsNothing();
    void conflictCopiesFollowTheirNote_data();
    void conflictCopiesFollowTheirNote();
};

namespace {

struct Tree {
    QString root;
    explicit Tree(const QString& storage) : root(storage) {
        for (const char* rel : {"a/My Note.txt", "b/c/NOTES-2.txt", "notes/x.md", "other.txt",
                                "b/c/d/deep.bin", "b/ärger.txt",
                                // What a save cut off before its rename leaves beside a note.
                                "a/.My Note.txt.kelvara-save-Ab12Cd"})
            add(QString::fromUtf8(rel));
        QFile::link(root + QStringLiteral("/other.txt"), root + QStringLiteral("/note-link.txt"));
        QFile::link(root + QStringLiteral("/notes"), root + QStringLiteral("/b/notes-dir-link"));
    }
    void add(const QString& rel) const {
        const QString path = root + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(path).path());
        Sandbox::writeFile(path, "x");
    }
};

// Listings that the test lets go by hand, in any order. Run n (numbered from 0 in the order
// the runs start) waits until `release(n)`, notes whether it had been told to stop by then,
// and then lists for real.
class HeldSearches {
public:
    ~HeldSearches() {
        // Lets any run still held finish before the gates go away.
        for (int i = 0; i < kRuns; ++i)
            release(i);
        readerPool().waitForDone();
    }

    FileSearch search() {
        return [this](const QString& folder, const QString& query, const std::atomic_bool& cancel) {
            const int run = started_.fetch_add(1);
            if (run >= kRuns)
                return FileSearchResult{{}, QStringLiteral("unexpected run"), false};
            gates_[run].acquire();
            stopAsked_[run] = cancel.load();
            const FileSearchResult result = listFilesByName(folder, query, cancel);
            stoppedEarly_[run] = result.cancelled;
            return result;
        };
    }
    void release(int run) { gates_[run].release(); }
    int started() const { return started_.load(); }
    // Whether run n, once let go, had been told that a newer run replaced it.
    bool stopAsked(int run) const { return stopAsked_[run].load(); }
    // Whether run n's listing ended early because of that.
    bool stoppedEarly(int run) const { return stoppedEarly_[run].load(); }

private:
    static constexpr int kRuns = 2;
    std::atomic<int> started_{0};
    QSemaphore gates_[kRuns];
    std::atomic<bool> stopAsked_[kRuns] = {};
    std::atomic<bool> stoppedEarly_[kRuns] = {};
};

QStringList names(const FoundFiles& paths) {
    QStringList out;
    for (const QString& p : paths)
        out << QFileInfo(p).fileName();
    out.sort();
    return out;
}

} // namespace

void TestFileSearch::findsFileNamesOnly_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("note, any case, not the folder or links")
        << "note" << QStringList{"My Note.txt", "NOTES-2.txt"};
    QTest::newRow("extension is part of the name")
        << "TXT" << QStringList{"My Note.txt", "NOTES-2.txt", "other.txt", "ärger.txt"};
    QTest::newRow("every file for an empty query")
        << ""
        << QStringList{"My Note.txt", "NOTES-2.txt", "deep.bin", "other.txt", "x.md", "ärger.txt"};
    QTest::newRow("non-ASCII lower-cased") << QStringLiteral("ÄRGER") << QStringList{"ärger.txt"};
}

void TestFileSearch::findsFileNamesOnly() {
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    ScopeFixture f;
    Tree tree(f.storage);
    expected.sort();
    auto done = f.notifier().searchFilesByName(f.storage, query);
    QTRY_VERIFY(done.isFinished());
    QVERIFY(done.result());
    QVERIFY(!f.notifier().state().isLoading);
    QCOMPARE(names(f.notifier().state().foundFiles), expected);
}

void TestFileSearch::publishesFourChangesInOrder() {
    ScopeFixture f;
    Tree tree(f.storage);
    struct Seen {
        bool loading;
        qsizetype found;
    };
    QList<Seen> seen;
    QObject::connect(&f.notifier(), &NotesScreenStateNotifier::changed, [&] {
        seen.append({f.notifier().state().isLoading, f.notifier().state().foundFiles.size()});
    });
    for (int run = 0; run < 2; ++run) { // the second run repeats the shown text
        seen.clear();
        auto done = f.notifier().searchFilesByName(f.storage, QStringLiteral("txt"));
        QTRY_VERIFY(done.isFinished());
        QCOMPARE(seen.size(), 4);
        QCOMPARE(seen[0].loading, true);
        QCOMPARE(seen[1].found, 0);
        QCOMPARE(seen[1].loading, true);
        QCOMPARE(seen[2].found, 4);
        QCOMPARE(seen[3].loading, false);
    }
}

void TestFileSearch::latestTextWinsOverlappingRuns_data() {
    QTest::addColumn<bool>("olderEndsFirst");
    QTest::newRow("older run ends first") << true;
    QTest::newRow("older run ends last") << false;
}

// An older run is told to stop as soon as a newer one starts, and whenever it ends it publishes
// nothing: neither its results nor the end of loading.
void TestFileSearch::latestTextWinsOverlappingRuns() {
    QFETCH(bool, olderEndsFirst);
    // Both runs are held at once, each on a worker of its own.
    readerPool().setMaxThreadCount(std::max(4, readerPool().maxThreadCount()));
    HeldSearches held;
    ScopeFixture f;
    Tree tree(f.storage);
    f.notifier().setFileSearch(held.search());
    struct Seen {
        bool loading;
        QStringList found;
        bool operator==(const Seen&) const = default;
    };
    QList<Seen> seen;
    QObject::connect(&f.notifier(), &NotesScreenStateNotifier::changed, [&] {
        seen.append({f.notifier().state().isLoading, names(f.notifier().state().foundFiles)});
    });

    QFuture<bool> older = f.notifier().searchFilesByName(f.storage, QStringLiteral("txt"));
    QTRY_COMPARE(held.started(), 1);
    QFuture<bool> newer = f.notifier().searchFilesByName(f.storage, QStringLiteral("note"));
    QTRY_COMPARE(held.started(), 2);

    const QStringList found{"My Note.txt", "NOTES-2.txt"};
    // Two runs started (loading on, results emptied), then only the newer one's end.
    const QList<Seen> starts{{true, {}}, {true, {}}, {true, {}}, {true, {}}};
    const QList<Seen> ended = starts + QList<Seen>{{true, found}, {false, found}};
    if (olderEndsFirst) {
        held.release(0);
        QTRY_VERIFY(older.isFinished());
        QCOMPARE(older.result(), false);
        // Still the newer run's loading: nothing of the older one was shown.
        QCOMPARE(seen, starts);
        held.release(1);
        QTRY_VERIFY(newer.isFinished());
    } else {
        held.release(1);
        QTRY_VERIFY(newer.isFinished());
        QCOMPARE(seen, ended);
        held.release(0);
        QTRY_VERIFY(older.isFinished());
        QCOMPARE(older.result(), false);
    }
    QCOMPARE(newer.result(), true);
    QVERIFY(held.stopAsked(0));
    QVERIFY(held.stoppedEarly(0));
    QVERIFY(!held.stopAsked(1));
    QCOMPARE(seen, ended);
}

void TestFileSearch::unreadableFolderIsLeftOut() {
    ScopeFixture f;
    Tree tree(f.storage);
    tree.add(QStringLiteral("zz-locked/inner.txt"));
    UnreadableFolder locked(f.storage + QStringLiteral("/zz-locked"));
    if (!locked.ok())
        QSKIP("the process can read every folder (root)");
    LogCapture log;
    auto done = f.notifier().searchFilesByName(f.storage, QStringLiteral("txt"));
    QTRY_VERIFY(done.isFinished());
    QVERIFY(!f.notifier().state().isLoading);
    QCOMPARE(
        log.lines().filter(QStringLiteral("Error searching files: ")),
        QStringList{QStringLiteral("Error searching files: Directory listing failed, path = '") +
                    f.storage + QStringLiteral("/zz-locked' (Permission denied)")});
    QCOMPARE(names(f.notifier().state().foundFiles),
             (QStringList{"My Note.txt", "NOTES-2.txt", "other.txt", "ärger.txt"}));
}

enum class Hostile { Fifo, Socket, DeepTree, LookAlikeNames };

void TestFileSearch::hostileEntriesLeaveTheRestFound_data() {
    QTest::addColumn<int>("hostile");
    QTest::addColumn<QStringList>("alsoFound");
    QTest::newRow("FIFO") << int(Hostile::Fifo) << QStringList();
    QTest::newRow("socket") << int(Hostile::Socket) << QStringList();
    QTest::newRow("1,100 levels under a 1,024-descriptor limit")
        << int(Hostile::DeepTree) << QStringList{"n.txt"};
    QTest::newRow("names that look like temporary files")
        << int(Hostile::LookAlikeNames)
        << QStringList{".kelvara-save-abcdef.txt", ".Alpha.txt.kelvara-save-ab"};
}

void TestFileSearch::hostileEntriesLeaveTheRestFound() {
    QFETCH(int, hostile);
    QFETCH(QStringList, alsoFound);
    ScopeFixture f;
    Tree tree(f.storage);
    const QString s = f.storage;
    std::optional<DescriptorLimit> limit;
    switch (static_cast<Hostile>(hostile)) {
    case Hostile::Fifo:
        QVERIFY(makeFifo(s + QStringLiteral("/x.txt")));
        break;
    case Hostile::Socket:
        QVERIFY(makeSocket(s + QStringLiteral("/sock.txt")));
        break;
    case Hostile::DeepTree:
        QVERIFY(!makeDeepTree(s, 1100, "n.txt", "x").isEmpty());
        limit.emplace(1024);
        break;
    case Hostile::LookAlikeNames:
        tree.add(QStringLiteral(".kelvara-save-abcdef.txt"));
        tree.add(QStringLiteral(".Alpha.txt.kelvara-save-ab"));
        tree.add(QStringLiteral(".kelvara-save-Ab12Cd"));
        break;
    }
    std::atomic_bool cancel{false};
    const FileSearchResult result = listFilesByName(s, QString(), cancel);
    QCOMPARE(result.error, QString());
    QVERIFY(!result.cancelled);
    QStringList expected =
        QStringList{"My Note.txt", "NOTES-2.txt", "deep.bin", "other.txt", "x.md", "ärger.txt"} +
        alsoFound;
    expected.sort();
    QCOMPARE(names(result.files), expected);
}

void TestFileSearch::missingFolderFindsNothing() {
    ScopeFixture f;
    LogCapture log;
    auto done = f.notifier().searchFilesByName(f.storage + QStringLiteral("/gone"), QString());
    QTRY_VERIFY(done.isFinished());
    QVERIFY(f.notifier().state().foundFiles.isEmpty());
    QVERIFY(!f.notifier().state().isLoading);
    QVERIFY(!log.anyStartsWith(QStringLiteral("Error searching files: ")));
}

namespace {
// A store where notes have their sync tools' conflict copies beside them, one copy has lost
// its note, and two notes differ only in letter case.
const char* const kStoreWithCopies[] = {
    "Shared.txt",
    "Shared.sync-conflict-20270102-110152-LP7W267.txt",
    "Shared (conflicted copy 2027-01-02 090000).txt",
    "Alpha.txt",
    "shared.txt",
    "shared.sync-conflict-20270101-080000-ABCDEF1.txt",
    "Orphan.sync-conflict-20270102-110152-LP7W267.txt",
    "Work/Shared.txt",
    "Work/Shared.sync-conflict-20270103-120000-QQQQQQQ.txt",
    "Linked.sync-conflict-20270102-110152-LP7W267.txt",
};
} // namespace

void TestFileSearch::conflictCopiesFollowTheirNote_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected"); // paths below the store, in the list's order
    QTest::addColumn<QList<int>>("copies");    // the rows that are conflict copies
    const QStringList all{
        "Alpha.txt",
        "Linked.sync-conflict-20270102-110152-LP7W267.txt",
        "Orphan.sync-conflict-20270102-110152-LP7W267.txt",
        "Shared.txt",
        "Shared (conflicted copy 2027-01-02 090000).txt",
        "Shared.sync-conflict-20270102-110152-LP7W267.txt",
        "shared.txt",
        "shared.sync-conflict-20270101-080000-ABCDEF1.txt",
        "Work/Shared.txt",
        "Work/Shared.sync-conflict-20270103-120000-QQQQQQQ.txt",
    };
    QTest::newRow("every file: each note's copies right below it")
        << QString() << all << QList<int>{4, 5, 7, 9};
    QTest::newRow("the note's name finds its copies")
        << "SHARED" << all.sliced(3) << QList<int>{1, 2, 4, 6};
    // A copy is found by its note's name: the tool's mark in its name is not searched.
    QTest::newRow("the tool's mark finds only a copy without its note")
        << "sync-conflict"
        << QStringList{"Linked.sync-conflict-20270102-110152-LP7W267.txt",
                       "Orphan.sync-conflict-20270102-110152-LP7W267.txt"}
        << QList<int>{};
    QTest::newRow("a copy whose note is a link stays an ordinary file")
        << "linked" << QStringList{"Linked.sync-conflict-20270102-110152-LP7W267.txt"}
        << QList<int>{};
}

void TestFileSearch::conflictCopiesFollowTheirNote() {
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    QFETCH(QList<int>, copies);
    ScopeFixture f;
    Sandbox::writeFile(f.storage + QStringLiteral("/elsewhere.bin"), "x");
    for (const char* rel : kStoreWithCopies) {
        const QString path = f.storage + QLatin1Char('/') + QString::fromUtf8(rel);
        QDir().mkpath(QFileInfo(path).path());
        Sandbox::writeFile(path, "x");
    }
    QVERIFY(QFile::link(f.storage + QStringLiteral("/elsewhere.bin"),
                        f.storage + QStringLiteral("/Linked.txt")));
    std::atomic_bool cancel{false};
    const FoundFiles found = listFilesByName(f.storage, query, cancel).files;
    QStringList listed;
    QList<int> copyRows;
    for (qsizetype i = 0; i < found.size(); ++i) {
        const QString rel = found.at(i).sliced(f.storage.size() + 1);
        if (rel != QStringLiteral("elsewhere.bin"))
            listed << rel;
        if (found.isConflictCopy(i))
            copyRows << int(listed.size() - 1);
    }
    QCOMPARE(listed, expected);
    QCOMPARE(copyRows, copies);
}

KELVARA_WIDGET_TEST_MAIN(TestFileSearch)
#include "test_file_search.moc"
