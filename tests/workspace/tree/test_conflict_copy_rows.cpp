#include "common/count_badge_pixels.h"
#include "common/widget_test_main.h"
#include "style/fitting_text.h"
#include "tree_fixture.h"

#include <QAccessible>
#include <QMenu>
#include <QSignalSpy>
#include <memory>

using namespace kelvara;
using namespace kelvara::test;

// A sync tool's conflict copy of a note is shown below the note's row, named by when it was
// made, and the note's row counts its copies; it is never a note row of its own.
class TestConflictCopyRows : public QObject {
    Q_OBJECT

private slots:
    void copiesBelowTheirNote_data();
    void copiesBelowTheirNote();
    void copyRowsFollowTheDisk();
    void copyRowOffersNoRenameAndTellsItsNote();
    void aNarrowRowKeepsTheCopysTime_data();
    void aNarrowRowKeepsTheCopysTime();
};

void TestConflictCopyRows::copiesBelowTheirNote_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("badge"); // on the row of "Shared.txt"
    QTest::newRow("Syncthing") << QStringList{"Shared.txt",
                                              "Shared.sync-conflict-20270102-110152-LP7W267.txt"}
                               << QStringList{"store", " Shared.txt",
                                              "  Conflict copy, 2 Jan 2027 11:01"}
                               << 1;
    QTest::newRow("Nextcloud with a user, two copies in order")
        << QStringList{"Shared.txt", "Shared (conflicted copy anna 2027-01-03 090000).txt",
                       "Shared (conflicted copy 2027-01-02 110152).txt", "Zed.txt"}
        << QStringList{"store", " Shared.txt", "  Conflict copy, 2 Jan 2027 11:01",
                       "  Conflict copy, 3 Jan 2027 09:00", " Zed.txt"}
        << 2;
    QTest::newRow("Dropbox") << QStringList{"Shared (Anna's conflicted copy 2027-01-02).txt",
                                            "Shared.txt"}
                             << QStringList{"store", " Shared.txt", "  Conflict copy, 2 Jan 2027"}
                             << 1;
    QTest::newRow("unison") << QStringList{"Shared.txt", "Shared.txt (conflict_on_2027-01-02)"}
                            << QStringList{"store", " Shared.txt", "  Conflict copy, 2 Jan 2027"}
                            << 1;
    QTest::newRow("older ownCloud")
        << QStringList{"Shared.txt", "Shared_conflict-20270102-110152.txt"}
        << QStringList{"store", " Shared.txt", "  Conflict copy, 2 Jan 2027 11:01"} << 1;
    QTest::newRow("a copy whose note is gone stays a row of its own")
        << QStringList{"Shared.txt", "Other.sync-conflict-20270102-110152-LP7W267.txt"}
        << QStringList{"store", " Other.sync-conflict-20270102-110152-LP7W267.txt", " Shared.txt"}
        << 0;
    QTest::newRow("a folder of the note's name takes no copy")
        << QStringList{"Shared.txt/", "Shared.sync-conflict-20270102-110152-LP7W267.txt"}
        << QStringList{"store", " Shared.txt", " Shared.sync-conflict-20270102-110152-LP7W267.txt"}
        << 0;
    QTest::newRow("names like a copy's that are none")
        << QStringList{"Shared.txt", "Shared.sync-conflict-20271302-110152-LP7W267.txt",
                       "Shared (conflicted copy).txt"}
        << QStringList{"store", " Shared (conflicted copy).txt",
                       " Shared.sync-conflict-20271302-110152-LP7W267.txt", " Shared.txt"}
        << 0;
}

void TestConflictCopyRows::copiesBelowTheirNote() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, rows);
    QFETCH(int, badge);
    TreeFixture f;
    f.make(files);
    f.show();
    QCOMPARE(f.shownRows(), rows);
    const QModelIndex note = f.row(QStringLiteral("Shared.txt"));
    QVERIFY(note.isValid());
    QCOMPARE(note.data(DirectoryTreeModel::ConflictCopiesRole).toInt(), badge);
    // The badge reads as its count.
    const int digits =
        countBadgeDigitPixels(f.view()->viewport()->grab(f.view()->visualRect(note)).toImage());
    QVERIFY2(badge > 0 ? digits > 10 : digits == 0, qPrintable(QString::number(digits)));
    for (int r = 0; r < f.model()->rowCount(note); ++r) {
        const QModelIndex copy = f.model()->index(r, 0, note);
        QCOMPARE(DirectoryTreeModel::kindOf(copy), DirectoryTreeModel::Kind::ConflictCopy);
        QCOMPARE(copy.data(DirectoryTreeModel::CopyOfRole).toString(), f.path("Shared.txt"));
        // Found by its own path, which is beside the note's.
        QCOMPARE(f.model()->indexForPath(DirectoryTreeModel::pathOf(copy)), copy);
        QVERIFY(QFileInfo::exists(DirectoryTreeModel::pathOf(copy)));
    }
}

void TestConflictCopyRows::copyRowsFollowTheDisk() {
    TreeFixture f;
    f.make({"Shared.txt"});
    f.show();
    QCOMPARE(f.shownRows(), (QStringList{"store", " Shared.txt"}));
    const QString copy = f.path("Shared.sync-conflict-20270102-110152-LP7W267.txt");
    Sandbox::writeFile(copy, "x");
    QTRY_COMPARE(f.shownRows(),
                 (QStringList{"store", " Shared.txt", "  Conflict copy, 2 Jan 2027 11:01"}));
    QCOMPARE(f.row("Shared.txt").data(Qt::AccessibleTextRole).toString(),
             QStringLiteral("Shared.txt, 1 conflict copy"));
    QVERIFY(QFile::remove(copy));
    QTRY_COMPARE(f.shownRows(), (QStringList{"store", " Shared.txt"}));
    QCOMPARE(f.row("Shared.txt").data(DirectoryTreeModel::ConflictCopiesRole).toInt(), 0);
}

void TestConflictCopyRows::copyRowOffersNoRenameAndTellsItsNote() {
    TreeFixture f;
    f.make({"Shared.txt", "Shared.sync-conflict-20270102-110152-LP7W267.txt"});
    f.show();
    QSignalSpy opened(f.tree.get(), &FoldableDirectoryTree::fileTapped);
    QSignalSpy chosen(f.tree.get(), &FoldableDirectoryTree::conflictCopyTapped);
    QSignalSpy renamed(f.view(), &DirectoryTreeView::renameRequested);
    const QModelIndex copy = f.row("Shared.sync-conflict-20270102-110152-LP7W267.txt");
    f.view()->setFocus();
    f.view()->setCurrentIndex(copy);
    QTest::keyClick(f.view(), Qt::Key_F2);
    QCOMPARE(renamed.size(), 0);
    QTest::keyClick(f.view(), Qt::Key_Return);
    QCOMPARE(opened.size(), 0);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen[0][0].toString(), f.path("Shared.txt"));
    QCOMPARE(chosen[0][1].toString(), DirectoryTreeModel::pathOf(copy));
    f.click(copy);
    QCOMPARE(opened.size(), 0);
    QCOMPARE(chosen.size(), 2);
    // "Resolve…" on the note's menu and on the copy's names the same pair.
    for (const QModelIndex& row : {f.row("Shared.txt"), copy}) {
        std::unique_ptr<QMenu> menu(f.tree->buildContextMenu(row));
        QVERIFY(menu);
        QAction* resolve = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("Resolve…"))
                resolve = a;
        QVERIFY(resolve);
        resolve->trigger();
        QCOMPARE(chosen.last()[0].toString(), f.path("Shared.txt"));
        QCOMPARE(chosen.last()[1].toString(), DirectoryTreeModel::pathOf(copy));
    }
    // A note without copies offers none.
    f.make({"Other.txt"});
    QTRY_VERIFY(f.row("Other.txt").isValid());
    std::unique_ptr<QMenu> plain(f.tree->buildContextMenu(f.row("Other.txt")));
    for (QAction* a : plain->actions())
        QVERIFY(a->text() != QStringLiteral("Resolve…"));
}

// The time tells a note's copies apart: a narrow row drops the words before it, then the
// year, before it cuts anything.
void TestConflictCopyRows::aNarrowRowKeepsTheCopysTime_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("widest"); // the form that just fits
    QTest::addColumn<QString>("shown");  // what a row one pixel narrower shows
    QTest::newRow("with a time") << "Shared.sync-conflict-20270102-110152-LP7W267.txt"
                                 << "Conflict copy, 2 Jan 2027 11:01"
                                 << "2 Jan 2027 11:01";
    QTest::newRow("the year goes next") << "Shared.sync-conflict-20270102-110152-LP7W267.txt"
                                        << "2 Jan 2027 11:01"
                                        << "2 Jan 11:01";
    QTest::newRow("a date alone") << "Shared (Anna's conflicted copy 2027-01-02).txt"
                                  << "Conflict copy, 2 Jan 2027"
                                  << "2 Jan 2027";
}

void TestConflictCopyRows::aNarrowRowKeepsTheCopysTime() {
    QFETCH(QString, name);
    QFETCH(QString, widest);
    QFETCH(QString, shown);
    TreeFixture f;
    f.make({"Shared.txt", name});
    f.show();
    const QStringList forms = f.row(name).data(DirectoryTreeModel::LabelFormsRole).toStringList();
    QCOMPARE(forms.first(), f.row(name).data(Qt::DisplayRole).toString());
    const QFontMetrics metrics(f.view()->font());
    const int width = metrics.horizontalAdvance(widest);
    QCOMPARE(fittingText(forms, metrics, width), widest);
    QCOMPARE(fittingText(forms, metrics, width - 1), shown);
    // Narrower than the shortest form: that one, cut.
    const QString cut = fittingText(forms, metrics, metrics.horizontalAdvance(forms.last()) - 1);
    QVERIFY2(cut.endsWith(QChar(0x2026)), qPrintable(cut));
}

KELVARA_WIDGET_TEST_MAIN(TestConflictCopyRows)
#include "test_conflict_copy_rows.moc"
