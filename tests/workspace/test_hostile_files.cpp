// Clicking an entry of the storage folder that is no note, or that the user may not read: the
// window never waits on it, nothing opens, and a toast says why.

#include "common/hostile_entries.h"
#include "common/widget_test_main.h"
#include "workspace_fixture.h"

using namespace kelvara;
using namespace kelvara::test;

namespace {

enum class Entry { Note, Fifo, Socket, LinkToFifo, LinkToDevice, UnreadableFile, HugeSparseFile };

} // namespace

Q_DECLARE_METATYPE(Entry)

class TestHostileFiles : public QObject {
    Q_OBJECT
private slots:
    void tappingAFileSaysWhyItDoesNotOpen_data();
    void tappingAFileSaysWhyItDoesNotOpen();
};

void TestHostileFiles::tappingAFileSaysWhyItDoesNotOpen_data() {
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<QString>("toast"); // empty: the password prompt opens instead
    const QString notANote = QStringLiteral("This file is not a note");
    QTest::newRow("note") << Entry::Note << QString();
    QTest::newRow("FIFO") << Entry::Fifo << notANote;
    QTest::newRow("socket") << Entry::Socket << notANote;
    QTest::newRow("link to a FIFO") << Entry::LinkToFifo << notANote;
    QTest::newRow("link to a device") << Entry::LinkToDevice << notANote;
    QTest::newRow("file nobody may read")
        << Entry::UnreadableFile << QStringLiteral("Cannot read this file: Permission denied");
    QTest::newRow("2 GiB sparse file")
        << Entry::HugeSparseFile << QStringLiteral("Cannot read this file: File too large");
}

void TestHostileFiles::tappingAFileSaysWhyItDoesNotOpen() {
    QFETCH(Entry, entry);
    QFETCH(QString, toast);
    WorkspaceFixture f;
    const QString file = f.path(QStringLiteral("x.txt"));
    std::optional<QString> fifo;
    switch (entry) {
    case Entry::Note:
        writeNoteFile(file, kBody, QStringLiteral("password1"));
        break;
    case Entry::Fifo:
        QVERIFY(makeFifo(file));
        fifo = file;
        break;
    case Entry::Socket:
        QVERIFY(makeSocket(file));
        break;
    case Entry::LinkToFifo:
        fifo = f.sandbox.root() + QStringLiteral("/elsewhere");
        QVERIFY(makeFifo(*fifo));
        QVERIFY(QFile::link(*fifo, file));
        break;
    case Entry::LinkToDevice:
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), file));
        break;
    case Entry::UnreadableFile:
        writeNoteFile(file, kBody, QStringLiteral("password1"));
        QVERIFY(QFile::setPermissions(file, {}));
        if (QFile(file).open(QIODevice::ReadOnly))
            QSKIP("this user reads any file");
        break;
    case Entry::HugeSparseFile:
        QVERIFY(makeSparseFile(file, 2LL * 1024 * 1024 * 1024));
        break;
    }

    std::optional<FifoWatchdog> watchdog;
    if (fifo)
        watchdog.emplace(*fifo);
    f.ws->fileTapped(file);
    if (watchdog)
        QVERIFY2(!watchdog->finish(), "the window waited on the FIFO");

    if (toast.isEmpty()) {
        QVERIFY(f.top<VerifyPasswordForm>() != nullptr);
        QVERIFY(f.toasts().isEmpty());
        return;
    }
    QCOMPARE(f.toasts(), QStringList{toast});
    QCOMPARE(f.layer->topDialog(), nullptr);
    QVERIFY(f.state().openNotes.isEmpty());
}

KELVARA_WIDGET_TEST_MAIN(TestHostileFiles)
#include "test_hostile_files.moc"
