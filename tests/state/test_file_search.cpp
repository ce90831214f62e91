#include "common/widget_test_main.h"
#include "state_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace kelvara;
using namespace kelvara::test;

class TestFileSearch : public QObject {
    Q_OBJECT

private slots:
    void findsFileNamesOnly_data();
    void findsFileNamesOnly();
    void publishesFourChangesInOrder();
    void latestTextWinsOverlappingRuns();
    void failedListingStillEnds();
    void missingFolderFindsNothing();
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

QStringList names(const QStringList& paths) {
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

void TestFileSearch::latestTextWinsOverlappingRuns() {
    ScopeFixture f;
    Tree tree(f.storage);
    for (int i = 0; i < 400; ++i)
        tree.add(QStringLiteral("bulk/%1/n%2.txt").arg(i % 40).arg(i));
    QList<QFuture<bool>> runs;
    for (const char* q : {"", "n1", "My", "n"})
        runs.append(f.notifier().searchFilesByName(f.storage, QString::fromLatin1(q)));
    runs.append(f.notifier().searchFilesByName(f.storage, QStringLiteral("note")));
    for (auto& r : runs)
        QTRY_VERIFY(r.isFinished());
    for (int i = 0; i < runs.size() - 1; ++i)
        QCOMPARE(runs[i].result(), false);
    QCOMPARE(runs.last().result(), true);
    QVERIFY(!f.notifier().state().isLoading);
    QCOMPARE(names(f.notifier().state().foundFiles), (QStringList{"My Note.txt", "NOTES-2.txt"}));
    // Nothing an older run found arrives later.
    QTest::qWait(50);
    QCOMPARE(f.notifier().state().foundFiles.size(), 2);
}

void TestFileSearch::failedListingStillEnds() {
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
    QVERIFY(log.anyStartsWith(QStringLiteral("Error searching files: ")));
    QVERIFY(!names(f.notifier().state().foundFiles).contains(QStringLiteral("inner.txt")));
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

KELVARA_WIDGET_TEST_MAIN(TestFileSearch)
#include "test_file_search.moc"
