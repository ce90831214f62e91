// Renaming and moving notes and folders never loses or overwrites a byte: a move is done whole
// or not at all, and every refusal leaves both sides as they were.
#include "core/errors.h"
#include "core/file_moves.h"
#include "fault_injection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace kelvara;
using kelvara::test::FaultyCall;
using kelvara::test::InjectedFault;

namespace {

// QFile does not create folders, so the parents are made first. A failed QVERIFY leaves only this
// helper; the calling test runs on, though it is marked as failed.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The marker differs from the content of each file in the store, so a lost file fails a
// comparison. Two missing files compare as equal, so a path checked for being unchanged has to
// exist beforehand.
QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Runs the move and answers the text it raised, or nothing.
QString moveFailure(const QString& from, const QString& to) {
    // Only FileSystemError is turned into text; another kind of exception passes through and fails
    // the test. An empty answer therefore means that moveEntry returned normally.
    try {
        moveEntry(from, to);
    } catch (const FileSystemError& e) {
        return e.text();
    }
    return {};
}

} // namespace

// The tests share one temporary folder, and init rebuilds the same small store in it before each
// test and each row. A test may therefore move or lock entries freely, as long as init can still
// delete them.
class TestFileMoves : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString at(const QString& relative) const { return dir_.path() + QLatin1Char('/') + relative; }

private slots:
    void init() {
        QVERIFY(dir_.isValid());
        // removeRecursively deletes the folder itself as well, so it has to be made again before
        // the store is written.
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
        // The store: a note at the top, a folder holding a note and a sub-folder, another
        // folder, and a note and a folder whose names the moves below try to take.
        writeBytes(at("Alpha.txt"), "alpha-cipher");
        writeBytes(at("Work/Plan.txt"), "plan-cipher");
        writeBytes(at("Work/Deep/Inner.txt"), "inner-cipher");
        writeBytes(at("Home/Alpha.txt"), "other-alpha-cipher");
        writeBytes(at("Home/Beta.txt"), "beta-cipher");
        writeBytes(at("Home/Work/Keep.txt"), "keep-cipher");
        // An empty folder is a case of its own: a plain rename(2) of a folder onto it succeeds and
        // replaces it.
        QVERIFY(QDir().mkpath(at("Spare")));
    }

    // A row with an empty failure expects the move to happen. Otherwise the text has to occur
    // somewhere in the message, and the files listed in unchanged must keep their bytes.
    void movesWholeOrNotAtAll_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("failure"); // empty: the move happens
        QTest::addColumn<QStringList>("unchanged");

        QTest::newRow("note renamed") << "Alpha.txt"
                                      << "Beta.txt" << QString() << QStringList();
        QTest::newRow("note moved") << "Alpha.txt"
                                    << "Work/Alpha.txt" << QString() << QStringList();
        QTest::newRow("folder renamed") << "Work"
                                        << "Job" << QString() << QStringList();
        QTest::newRow("folder moved below a sibling") << "Work/Deep"
                                                      << "Home/Deep" << QString() << QStringList();
        QTest::newRow("note onto a taken name")
            << "Alpha.txt"
            << "Home/Alpha.txt"
            << "\"Alpha.txt\" already exists there" << QStringList{"Alpha.txt", "Home/Alpha.txt"};
        // The two folders hold different notes, so a merge would not overwrite a file either. It
        // is still refused.
        QTest::newRow("folder onto a folder of the same name")
            << "Work"
            << "Home/Work"
            << "\"Work\" already exists there"
            << QStringList{"Work/Plan.txt", "Home/Work/Keep.txt"};
        // Nothing would be lost inside Spare, but a taken name is refused even when the folder
        // behind it is empty.
        QTest::newRow("folder onto an empty folder")
            << "Work"
            << "Spare"
            << "\"Spare\" already exists there" << QStringList{"Work/Plan.txt"};
        QTest::newRow("folder onto a note's name")
            << "Work"
            << "Alpha.txt"
            << "\"Alpha.txt\" already exists there" << QStringList{"Alpha.txt", "Work/Plan.txt"};
        // The target folder exists, so the source is the only thing wrong.
        QTest::newRow("missing source") << "Gone.txt"
                                        << "Work/Gone.txt"
                                        << "\"Gone.txt\" is no longer there" << QStringList();
        // The row asks only for the end of the message and so does not fix which path it names.
        QTest::newRow("target folder missing") << "Alpha.txt"
                                               << "Nowhere/Alpha.txt"
                                               << "is no longer there" << QStringList{"Alpha.txt"};
        // rename(2) reports this as EINVAL, the same code it gives for a flag the file system
        // lacks, so the code alone would not lead to this message.
        QTest::newRow("folder into its own child")
            << "Work"
            << "Work/Deep/Work"
            << "a folder cannot go into itself"
            << QStringList{"Work/Plan.txt", "Work/Deep/Inner.txt"};
        QTest::newRow("folder into itself")
            << "Work"
            << "Work/Work"
            << "a folder cannot go into itself" << QStringList{"Work/Plan.txt"};
    }

    void movesWholeOrNotAtAll() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, failure);
        QFETCH(QStringList, unchanged);
        QMap<QString, QByteArray> before;
        for (const QString& path : unchanged)
            before[path] = bytesOf(at(path));
        // Has to be asked before the move, because afterwards nothing is left at the old path.
        const bool folder = QFileInfo(at(from)).isDir();
        // For Work/Deep this reads the missing marker, since Plan.txt lies only in Work. The
        // success branch therefore checks that row by Inner.txt.
        const QByteArray sourceBytes = folder ? bytesOf(at(from + "/Plan.txt")) : bytesOf(at(from));

        const QString raised = moveFailure(at(from), at(to));

        if (failure.isEmpty()) {
            QCOMPARE(raised, QString());
            // The old name must be gone: a move that left both names would amount to a copy.
            QVERIFY(!QFileInfo::exists(at(from)));
            if (folder && from == "Work")
                QCOMPARE(bytesOf(at(to + "/Plan.txt")), sourceBytes);
            else if (folder)
                QCOMPARE(bytesOf(at(to + "/Inner.txt")), QByteArray("inner-cipher"));
            else
                QCOMPARE(bytesOf(at(to)), sourceBytes);
            // The unchanged list serves the refusals only.
            return;
        }
        QVERIFY2(raised.contains(failure), qPrintable(raised));
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(bytesOf(at(it.key())), it.value());
    }

    // The two paths differ as strings but name one file. The move has to count as done, neither
    // failing with "already exists" nor touching the file.
    void movingToItsOwnPlaceChangesNothing() {
        QCOMPARE(moveFailure(at("Alpha.txt"), at("./Alpha.txt")), QString());
        QCOMPARE(bytesOf(at("Alpha.txt")), QByteArray("alpha-cipher"));
    }

    void readOnlyFolderRefusesWithItsReason() {
        // The superuser may write to any folder, so the move would succeed and prove nothing.
        if (::geteuid() == 0)
            QSKIP("root ignores folder permissions; run through the unprivileged wrapper");
        // Taking an entry out of a folder needs write permission on that folder. Reading and
        // entering stay allowed, so the note can still be found and only the move fails.
        QVERIFY(QFile::setPermissions(at("Work"), QFile::ReadOwner | QFile::ExeOwner));
        const QString raised = moveFailure(at("Work/Plan.txt"), at("Plan.txt"));
        // Restored before the checks: a failed check returns at once and would leave a locked
        // folder that init cannot empty.
        QFile::setPermissions(at("Work"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The whole message is the system's own reason, with no path added.
        QCOMPARE(raised, QString::fromLocal8Bit(std::strerror(EACCES)));
        QCOMPARE(bytesOf(at("Work/Plan.txt")), QByteArray("plan-cipher"));
        QVERIFY(!QFileInfo::exists(at("Plan.txt")));
    }

    // EXDEV is how the system says that source and target lie on different file systems. Home
    // exists and Job is free, so nothing else stands in the way of the move.
    void anotherFileSystemIsRefusedNotCopied() {
        QString raised;
        {
            // The block ends the fault's life before the results are examined.
            InjectedFault fault(FaultyCall::MoveEntry, EXDEV);
            raised = moveFailure(at("Work"), at("Home/Job"));
            // One hit shows that the move got as far as the faulted call, and that the refusal did
            // not come from an earlier check.
            QCOMPARE(fault.hits(), 1);
        }
        QCOMPARE(raised, QStringLiteral("\"Work\" cannot be moved to another file system"));
        QCOMPARE(bytesOf(at("Work/Plan.txt")), QByteArray("plan-cipher"));
        QVERIFY(!QFileInfo::exists(at("Home/Job")));
    }

    // File systems without RENAME_NOREPLACE: a note goes by link, a folder after a look.
    void withoutNoReplaceNothingIsOverwritten_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("taken");
        // Free names must still work in this mode; the rows with taken set to true must end as
        // they do with the flag.
        QTest::newRow("note to a free name") << "Alpha.txt"
                                             << "Beta.txt" << false;
        QTest::newRow("note to a taken name") << "Alpha.txt"
                                              << "Home/Alpha.txt" << true;
        QTest::newRow("folder to a free name") << "Work"
                                               << "Job" << false;
        QTest::newRow("folder to a taken name") << "Work"
                                                << "Home/Work" << true;
        // Without the flag a plain rename would replace the empty folder, so only looking first
        // can refuse this row.
        QTest::newRow("folder to an empty folder's name") << "Work"
                                                          << "Spare" << true;
    }

    void withoutNoReplaceNothingIsOverwritten() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, taken);
        const bool folder = QFileInfo(at(from)).isDir();
        // A folder is followed by one note inside it: Work is judged by Work/Plan.txt, and after
        // the move by Job/Plan.txt. For a note the probe is empty and the path stays as it is.
        const QString probe = folder ? QStringLiteral("/Plan.txt") : QString();
        const QByteArray moving = bytesOf(at(from + probe));
        // For the free names, and for Spare, this is the missing marker. With Spare, equal markers
        // before and after mean that no Keep.txt has turned up there.
        const QByteArray there = bytesOf(at(to + (folder ? "/Keep.txt" : "")));
        QString raised;
        {
            // EINVAL is the answer of a file system that does not know the flag. A note then goes
            // by a hard link, which fails by itself if the name is taken.
            InjectedFault fault(FaultyCall::MoveEntry, EINVAL);
            raised = moveFailure(at(from), at(to));
            QCOMPARE(fault.hits(), 1);
        }
        if (taken) {
            QVERIFY2(raised.contains("already exists there"), qPrintable(raised));
            // Both sides are compared, as a refusal must neither remove the source nor touch what
            // holds the name.
            QCOMPARE(bytesOf(at(from + probe)), moving);
            QCOMPARE(bytesOf(at(to + (folder ? "/Keep.txt" : ""))), there);
        } else {
            QCOMPARE(raised, QString());
            QVERIFY(!QFileInfo::exists(at(from)));
            QCOMPARE(bytesOf(at(to + probe)), moving);
        }
    }

    // In each row either target or refusal is filled, never both. Targets are written relative to
    // the store, and the result has to be the full path.
    void typedNamesGiveTheirPathOrAReason_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("isNote");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("target"); // empty: refused
        QTest::addColumn<QString>("refusal");
        // The blanks around the name go, and the note's extension is put back: "  Gamma " becomes
        // Gamma.txt.
        QTest::newRow("note keeps its extension") << "Alpha.txt" << true << "  Gamma "
                                                  << "Gamma.txt" << QString();
        // Each of the seven special characters becomes an underscore. The folder row below keeps
        // its colon, so this replacement is for notes only.
        QTest::newRow("note name sanitised like a title")
            << "Alpha.txt" << true << "a:b*c?d\"e<f>g|h"
            << "a_b_c_d_e_f_g_h.txt" << QString();
        QTest::newRow("folder takes the name as typed") << "Work" << false << "Job: 2"
                                                        << "Job: 2" << QString();
        // The name is taken, but by the note itself, so it comes back as its own path and not as a
        // refusal.
        QTest::newRow("same name again") << "Alpha.txt" << true << "Alpha"
                                         << "Alpha.txt" << QString();
        QTest::newRow("empty") << "Alpha.txt" << true << "   " << QString() << "the name is empty";
        QTest::newRow("dot dot") << "Work" << false << ".." << QString() << "\"..\" is no name";
        // Separators are refused, unlike the characters above that are replaced, since a name with
        // one would point into another folder.
        QTest::newRow("separator in a note")
            << "Alpha.txt" << true << "Home/Alpha2" << QString() << "cannot hold";
        QTest::newRow("backslash in a folder")
            << "Work" << false << "a\\b" << QString() << "cannot hold";
        // Notes and folders share the names on disk, so a folder cannot be called Alpha.txt beside
        // that note.
        QTest::newRow("folder onto a note's file name")
            << "Home" << false << "Alpha.txt" << QString() << "\"Alpha.txt\" already exists";
        // The clash shows only after the extension is added: Beta is free in Home, Beta.txt is
        // not.
        QTest::newRow("note onto a sibling note") << "Home/Alpha.txt" << true << "Beta" << QString()
                                                  << "\"Beta.txt\" already exists in this folder";
        // The reverse case: the folder Work/Deep does not get in the way, because the note will be
        // called Deep.txt.
        QTest::newRow("a folder's name leaves a note's free") << "Work/Plan.txt" << true << "Deep"
                                                              << "Work/Deep.txt" << QString();
        QTest::newRow("folder onto a sibling folder")
            << "Home" << false << "Work" << QString() << "\"Work\" already exists in this folder";
    }

    void typedNamesGiveTheirPathOrAReason() {
        QFETCH(QString, path);
        QFETCH(bool, isNote);
        QFETCH(QString, typed);
        QFETCH(QString, target);
        QFETCH(QString, refusal);
        const RenameTarget result = renameTarget(at(path), isNote, typed);
        if (target.isEmpty()) {
            QCOMPARE(result.path, QString());
            // A refused name must leave the path empty, and an accepted one must leave the refusal
            // empty, so either field tells the outcome.
            QVERIFY2(result.refusal.contains(refusal), qPrintable(result.refusal));
        } else {
            QCOMPARE(result.refusal, QString());
            QCOMPARE(result.path, at(target));
        }
    }

    void insideMeansBelowNotBesideAName() {
        QVERIFY(isSameOrInside(at("Work"), at("Work")));
        QVERIFY(isSameOrInside(at("Work"), at("Work/Deep/x")));
        // Workshop begins with the same four letters as Work, so comparing prefixes is not enough:
        // the match has to end at a separator.
        QVERIFY(!isSameOrInside(at("Work"), at("Workshop")));
        // The order of the arguments matters: the outer folder comes first.
        QVERIFY(!isSameOrInside(at("Work/Deep"), at("Work")));
    }
};

QTEST_GUILESS_MAIN(TestFileMoves)
#include "test_file_moves.moc"
