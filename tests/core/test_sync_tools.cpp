// What the store knows of the sync tools that keep it on several devices: their own entries,
// the copies they leave when two devices changed a note, git's markers, and Syncthing's list of
// what stays on this device.
#include "core/conflict_copies.h"
#include "core/file_io.h"
#include "core/moved_files.h"
#include "core/sync_ignore.h"
#include "core/sync_tools.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace kelvara;

namespace {

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

} // namespace

class TestSyncTools : public QObject {
    Q_OBJECT

private slots:
    void syncToolEntries_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("tools");
        for (const char* name : {".stfolder",
                                 ".stversions",
                                 ".stignore",
                                 ".syncthing.Big.txt.tmp",
                                 "~syncthing~Big.txt.tmp",
                                 ".git",
                                 ".dropbox",
                                 ".dropbox.cache",
                                 ".sync",
                                 "Big.txt.!sync",
                                 ".nextcloudsync.log",
                                 "._sync_2b7e1516.db",
                                 "._sync_2b7e1516.db-wal",
                                 ".owncloudsync.log",
                                 "desktop.ini",
                                 "Desktop.ini",
                                 ".DS_Store",
                                 "Thumbs.db",
                                 "thumbs.db",
                                 ".bak.0.Shared.txt",
                                 ".bak.12.Work"})
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        // Every other name, other dot-names and look-alikes included, is the user's.
        for (const char* name :
             {"Shared.txt", ".hidden", ".stfolder2", "stfolder", ".gitignore", ".github",
              ".syncthing.tmp", ".syncthing.Big.txt", ".!sync", ".bak.x.Shared.txt", ".bak.0.",
              ".bak.Shared.txt", "._sync_.db", "Thumbs.db.txt", ".DS_Store.txt", "desktop.ini.txt",
              ".kelvara-save-AbC123", ".Sync"})
            QTest::newRow(name) << QString::fromLatin1(name) << false;
    }
    void syncToolEntries() {
        QFETCH(QString, name);
        QFETCH(bool, tools);
        QCOMPARE(isSyncToolEntry(name), tools);
    }

    // Counted from below the storage folder: a store kept inside a folder named like a tool's
    // is still the user's.
    void entriesAreFoundBelowTheStoreOnly_data() {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("entry");
        QTest::newRow("the marker") << "/n"
                                    << "/n/.stfolder"
                                    << ".stfolder";
        QTest::newRow("inside versions") << "/n"
                                         << "/n/.stversions/Work/a.txt"
                                         << ".stversions";
        QTest::newRow("deep git") << "/n"
                                  << "/n/Work/.git/config"
                                  << ".git";
        QTest::newRow("a note") << "/n"
                                << "/n/Work/a.txt"
                                << "";
        QTest::newRow("the store itself") << "/n/.sync"
                                          << "/n/.sync"
                                          << "";
        QTest::newRow("a store inside .sync") << "/n/.sync"
                                              << "/n/.sync/a.txt"
                                              << "";
        QTest::newRow("outside the store") << "/n"
                                           << "/m/.git"
                                           << "";
        QTest::newRow("unclean path") << "/n/"
                                      << "/n/Work/../.stignore"
                                      << ".stignore";
    }
    void entriesAreFoundBelowTheStoreOnly() {
        QFETCH(QString, root);
        QFETCH(QString, path);
        QFETCH(QString, entry);
        QCOMPARE(syncToolEntryIn(root, path).value_or(QString()), entry);
    }

    // Names as each tool writes them, from the tools' documentation and from Syncthing here.
    void conflictCopyNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("original");
        QTest::addColumn<QDateTime>("made");
        QTest::addColumn<QString>("by");
        const QDateTime t(QDate(2027, 1, 2), QTime(11, 1, 52));
        const QDateTime day(QDate(2027, 1, 2), QTime(0, 0));
        QTest::newRow("syncthing") << "Shared.sync-conflict-20270102-110152-LP7W267.txt"
                                   << "Shared.txt" << t << "LP7W267";
        QTest::newRow("syncthing, blanks and dots in the name")
            << "Plan v2.0 final.sync-conflict-20270102-110152-ABCDEF2.txt"
            << "Plan v2.0 final.txt" << t << "ABCDEF2";
        QTest::newRow("syncthing, no extension") << "README.sync-conflict-20270102-110152-LP7W267"
                                                 << "README" << t << "LP7W267";
        QTest::newRow("syncthing, a copy of a copy")
            << "a.sync-conflict-20260101-000000-AAAAAAA.sync-conflict-20270102-110152-LP7W267.txt"
            << "a.sync-conflict-20260101-000000-AAAAAAA.txt" << t << "LP7W267";
        QTest::newRow("nextcloud") << "mydata (conflicted copy 2027-01-02 110152).txt"
                                   << "mydata.txt" << t << "";
        QTest::newRow("nextcloud with its user")
            << "Shared (conflicted copy alice 2027-01-02 110152).txt"
            << "Shared.txt" << t << "alice";
        QTest::newRow("older owncloud") << "Shared_conflict-20270102-110152.txt"
                                        << "Shared.txt" << t << "";
        QTest::newRow("dropbox") << "Shared (Jane Doe's conflicted copy 2027-01-02).txt"
                                 << "Shared.txt" << day << "Jane Doe";
        QTest::newRow("dropbox, a second one the same day")
            << "Shared (LAPTOP-7's conflicted copy 2027-01-02 (1)).txt"
            << "Shared.txt" << day << "LAPTOP-7";
        QTest::newRow("dropbox, typographic apostrophe")
            << QStringLiteral("Shared (Jane\u2019s conflicted copy 2027-01-02).txt") << "Shared.txt"
            << day << "Jane";
        QTest::newRow("unison") << "Shared.txt (conflict_on_2027-01-02)"
                                << "Shared.txt" << day << "";
        QTest::newRow("unison, second copy") << "Shared.txt (conflict #1_on_2027-01-02)"
                                             << "Shared.txt" << day << "";
        QTest::newRow("unison, deleted on the other side")
            << "Shared.txt (conflict_on_2027-01-02_was_deleted)"
            << "Shared.txt" << day << "";
    }
    void conflictCopyNames() {
        QFETCH(QString, name);
        QFETCH(QString, original);
        QFETCH(QDateTime, made);
        QFETCH(QString, by);
        const std::optional<ConflictCopyName> copy = parseConflictCopyName(name);
        QVERIFY(copy);
        QCOMPARE(copy->original, original);
        QCOMPARE(copy->made, made);
        QCOMPARE(copy->by, by);
    }

    void namesThatAreNoConflictCopy_data() {
        QTest::addColumn<QString>("name");
        for (const char* name :
             {"Shared.txt", "Shared (copy).txt", "Shared (copy 2).txt",
              "Shared (conflicted copy).txt", "Shared.sync-conflict.txt",
              "Shared.sync-conflict-2027012-110152-LP7W267.txt",
              "Shared.sync-conflict-20271302-110152-LP7W267.txt",
              "Shared.sync-conflict-20270102-250152-LP7W267.txt",
              "Shared.sync-conflict-20270102-110152-lp7w267.txt", "Meeting 2027-01-02 110152.txt",
              "Shared (conflicted copy 2027-01-02).txt", "Shared (Jane's copy 2027-01-02).txt",
              "Shared.txt (conflict_on_2027-1-2)", "Shared.txt (conflict)",
              ".sync-conflict-20270102-110152-LP7W267.txt"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void namesThatAreNoConflictCopy() {
        QFETCH(QString, name);
        QVERIFY(!parseConflictCopyName(name));
    }

    void copiesAreNamedByWhenTheyWereMade() {
        QCOMPARE(conflictCopyLabel(*parseConflictCopyName(
                     QStringLiteral("Shared.sync-conflict-20270102-110152-LP7W267.txt"))),
                 QStringLiteral("Conflict copy, 2 Jan 2027 11:01"));
        QCOMPARE(conflictCopyLabel(*parseConflictCopyName(
                     QStringLiteral("Shared (Jane's conflicted copy 2027-01-02).txt"))),
                 QStringLiteral("Conflict copy, 2 Jan 2027"));
    }

    void gitMarkers_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("ours");
        QTest::addColumn<QByteArray>("theirs");
        QTest::addColumn<QString>("theirsLabel");
        QTest::newRow("two Base64 lines")
            << QByteArray("<<<<<<< HEAD\nQUJD\n=======\nREVG\n>>>>>>> laptop\n")
            << QByteArray("QUJD") << QByteArray("REVG") << "laptop";
        QTest::newRow("windows line ends, no final break")
            << QByteArray("<<<<<<< HEAD\r\nQUJD\r\n=======\r\nREVG\r\n>>>>>>> 1a2b3c4")
            << QByteArray("QUJD") << QByteArray("REVG") << "1a2b3c4";
        QTest::newRow("diff3 with the ancestor")
            << QByteArray("<<<<<<< ours\nQUJD\n||||||| base\nR0hJ\n=======\nREVG\n>>>>>>> theirs\n")
            << QByteArray("QUJD") << QByteArray("REVG") << "theirs";
        QTest::newRow("common lines around two blocks")
            << QByteArray("top\n<<<<<<< a\n1\n=======\n2\n>>>>>>> b\nmiddle\n<<<<<<< "
                          "a\n3\n=======\n>>>>>>> b\nend")
            << QByteArray("top\n1\nmiddle\n3\nend") << QByteArray("top\n2\nmiddle\nend") << "b";
    }
    void gitMarkers() {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, ours);
        QFETCH(QByteArray, theirs);
        QFETCH(QString, theirsLabel);
        const std::optional<GitConflict> conflict = parseGitConflict(content);
        QVERIFY(conflict);
        QCOMPARE(conflict->ours, ours);
        QCOMPARE(conflict->theirs, theirs);
        QCOMPARE(conflict->theirsLabel, theirsLabel);
    }

    void noGitMarkers_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("a note") << QByteArray("QUJDREVG");
        QTest::newRow("no end marker") << QByteArray("<<<<<<< HEAD\nQUJD\n=======\nREVG\n");
        QTest::newRow("no middle") << QByteArray("<<<<<<< HEAD\nQUJD\n>>>>>>> x\n");
        QTest::newRow("markers too short")
            << QByteArray("<<<<<< HEAD\nQUJD\n======\nREVG\n>>>>>> x\n");
        QTest::newRow("an end before a start") << QByteArray(">>>>>>> x\n=======\n<<<<<<< y\n");
    }
    void noGitMarkers() {
        QFETCH(QByteArray, content);
        QVERIFY(!parseGitConflict(content));
    }

    // Every temporary name a save writes, today's and earlier versions', is kept on this device
    // by the one line; no note is.
    void theIgnoreLineTakesTheSavesTemporaryFiles_data() {
        QTest::addColumn<QString>("name");
        for (const char* name : {".kelvara-save-AbC123", ".Shared.txt.kelvara-save-x1Y2z3",
                                 "Shared.txt", ".kelvara-save-AbC12", "kelvara-save-AbC123",
                                 ".kelvara-save-AbC123.txt", "Notes about kelvara-save-AbC123.txt"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void theIgnoreLineTakesTheSavesTemporaryFiles() {
        QFETCH(QString, name);
        const QRegularExpression glob(
            QRegularExpression::wildcardToRegularExpression(temporaryFileGlob()));
        QCOMPARE(glob.match(name).hasMatch(), isTemporaryFileName(name));
        QVERIFY(syncthing_ignore::temporaryFilesLine().endsWith(temporaryFileGlob()));
    }

    void theIgnoreListGainsOneLineAndKeepsTheRest_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        const QByteArray comment("// Kelvara: temporary files of a save stay on this device");
        const QByteArray line("(?d).*kelvara-save-??????");
        QTest::newRow("no list") << QByteArray("<none>") << comment + '\n' + line + '\n';
        QTest::newRow("empty list") << QByteArray() << comment + '\n' + line + '\n';
        QTest::newRow("ends in a line break")
            << QByteArray("// mine\n(?i)*.bak\n#include more\n")
            << QByteArray("// mine\n(?i)*.bak\n#include more\n") + comment + '\n' + line + '\n';
        QTest::newRow("no final line break")
            << QByteArray("*.bak") << QByteArray("*.bak\n") + comment + '\n' + line + '\n';
        QTest::newRow("windows line ends")
            << QByteArray("*.bak\r\n!keep\r\n")
            << QByteArray("*.bak\r\n!keep\r\n") + comment + "\r\n" + line + "\r\n";
    }
    void theIgnoreListGainsOneLineAndKeepsTheRest() {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString root = dir.path();
        const QString list = root + QStringLiteral("/.stignore");
        QVERIFY(!syncthing_ignore::isSyncedFolder(root));
        QDir(root).mkdir(QStringLiteral(".stfolder"));
        QVERIFY(syncthing_ignore::isSyncedFolder(root));
        if (before != "<none>")
            writeBytes(list, before);
        QVERIFY(!syncthing_ignore::keepsTemporaryFiles(root));
        syncthing_ignore::addTemporaryFilesLine(root);
        QCOMPARE(readBytes(list), after);
        QVERIFY(syncthing_ignore::keepsTemporaryFiles(root));
        // Nothing else of the folder was touched, and no temporary file stayed.
        QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral(".stfolder"), QStringLiteral(".stignore")}));
    }

    void aListWithThePatternAlreadyKeepsThem_data() {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<bool>("keeps");
        QTest::newRow("as written") << QByteArray("(?d).*kelvara-save-??????\n") << true;
        QTest::newRow("without the flag") << QByteArray("a\n.*kelvara-save-??????") << true;
        QTest::newRow("other flags, blanks")
            << QByteArray("  (?i)(?d).*kelvara-save-??????  \r\n") << true;
        QTest::newRow("commented out") << QByteArray("// (?d).*kelvara-save-??????\n") << false;
        QTest::newRow("another pattern") << QByteArray("*.tmp\n") << false;
    }
    void aListWithThePatternAlreadyKeepsThem() {
        QFETCH(QByteArray, list);
        QFETCH(bool, keeps);
        QTemporaryDir dir;
        writeBytes(dir.path() + QStringLiteral("/.stignore"), list);
        QCOMPARE(syncthing_ignore::keepsTemporaryFiles(dir.path()), keeps);
    }

    // A note that went is looked for under another name by its size and SHA-256; a sync tool's
    // conflict copy holds the note's old text by design and is never taken for its new name.
    void aMovedNoteIsNeverFoundInItsConflictCopy_data() {
        QTest::addColumn<QStringList>("sameText"); // files holding the vanished note's bytes
        QTest::addColumn<QString>("found");
        QTest::newRow("renamed") << QStringList{"Work/Renamed.txt"} << "Work/Renamed.txt";
        QTest::newRow("only a conflict copy")
            << QStringList{"Shared.sync-conflict-20270102-110152-LP7W267.txt"} << "";
        QTest::newRow("renamed, and a conflict copy")
            << QStringList{"Shared (conflicted copy 2027-01-02 110152).txt", "Renamed.txt"}
            << "Renamed.txt";
        QTest::newRow("two candidates: none") << QStringList{"A.txt", "B.txt"} << "";
    }
    void aMovedNoteIsNeverFoundInItsConflictCopy() {
        QFETCH(QStringList, sameText);
        QFETCH(QString, found);
        QTemporaryDir store;
        QVERIFY(QDir(store.path()).mkpath(QStringLiteral("Work")));
        const QByteArray bytes("U2FsdGVkX1+the note's own bytes");
        for (const QString& rel : sameText)
            writeBytes(store.filePath(rel), bytes);
        writeBytes(store.filePath(QStringLiteral("Other.txt")),
                   QByteArray(bytes).replace('U', 'V'));
        const std::optional<QString> at =
            findMovedFile(store.path(), fingerprintOf(bytes, 0), {}, nullptr);
        QCOMPARE(at.value_or(QString()), found.isEmpty() ? QString() : store.filePath(found));
    }
};

QTEST_GUILESS_MAIN(TestSyncTools)
#include "test_sync_tools.moc"
