// A note whose file name another program wrote in bytes that are not valid UTF-8, met through
// the workspace's workflows: it opens with its own content, a save never lands on the file whose
// name differs only in those bytes, and deleting, moving, renaming and watching act on that file
// alone.

#include "common/raw_names.h"
#include "common/sealed_notes.h"
#include "common/widget_test_main.h"
#include "core/file_moves.h"
#include "session/unsaved_changes.h"
#include "workspace/search_results.h"
#include "workspace_fixture.h"

#include <QScopeGuard>

using namespace kelvara;
using namespace kelvara::test;

namespace {

const QString kMine = QStringLiteral("[{\"insert\":\"mine\\n\"}]");
const QString kTheirs = QStringLiteral("[{\"insert\":\"theirs\\n\"}]");

QString bodyOf(const OpenNote& tab) {
    return tab.editorController()->document()->toPlainText();
}

// The store of one test: the note of the raw name and, when the row asks, its twin.
struct Store {
    WorkspaceFixture& f;
    QByteArray stem;
    bool twin;
    QByteArray root = encodePath(f.storage);
    QByteArray twinCipher = sealed(kTheirs);
    QByteArray mineCipher = sealed(kMine);

    QByteArray rawPath() const { return root + '/' + stem + ".txt"; }
    QByteArray rawTwinPath() const { return root + '/' + twinOf(stem) + ".txt"; }
    QString path() const { return decodePath(rawPath()); }
    QString twinPath() const { return decodePath(rawTwinPath()); }
    QString shownTitle() const { return displayText(decodePath(stem)); }
    QByteArrayList twinOnly() const {
        return twin ? QByteArrayList{twinOf(stem) + ".txt"} : QByteArrayList();
    }
    bool make() {
        if (!writeRaw(rawPath(), mineCipher))
            return false;
        return !twin || writeRaw(rawTwinPath(), twinCipher);
    }
    bool twinUntouched() const { return !twin || readRaw(rawTwinPath()) == twinCipher; }
};

int tabIndexOf(WorkspaceFixture& f, const QString& path) {
    const auto& tabs = f.state().openNotes;
    for (qsizetype i = 0; i < tabs.size(); ++i)
        if (tabs[i].filePath == path)
            return static_cast<int>(i);
    return -1;
}

} // namespace

class TestUndecodableNames : public QObject {
    Q_OBJECT
private slots:
    void opensItsOwnContent_data() { addRawNameRows(); }
    void opensItsOwnContent();
    void saveWritesAValidNameAndNeverTheTwin_data() { addRawNameRows(); }
    void saveWritesAValidNameAndNeverTheTwin();
    void deleteTakesThatFileAlone_data() { addRawNameRows(); }
    void deleteTakesThatFileAlone();
    void deleteFolderTakesThatFolderAlone_data() { addRawNameRows(); }
    void deleteFolderTakesThatFolderAlone();
    void moveAndRenameFollowThatFile_data() { addRawNameRows(); }
    void moveAndRenameFollowThatFile();
    void outsideChangesAreThoseOfThatFile_data() { addRawNameRows(); }
    void outsideChangesAreThoseOfThatFile();
    void writesInPlaceAreNoticed_data() { addRawNameRows(); }
    void writesInPlaceAreNoticed();
    void searchFindsThatFile_data() { addRawNameRows(); }
    void searchFindsThatFile();
};

void TestUndecodableNames::opensItsOwnContent() {
    QFETCH(QByteArray, stem);
    QFETCH(bool, twin);
    WorkspaceFixture f;
    auto clean = qScopeGuard([&] { removeRawTree(f.storage); });
    Store s{f, stem, twin};
    QVERIFY(s.make());

    QVERIFY(f.open(s.path(), kPassword));
    QCOMPARE(bodyOf(f.active()), QStringLiteral("mine"));
    QCOMPARE(f.active().titleController()->text(), s.shownTitle());
    QVERIFY(!_hasUnsavedChanges(f.active()));
    if (!twin)
        return;
    // The twin is a note of its own, in a tab of its own.
    QVERIFY(f.open(s.twinPath(), kPassword));
    QCOMPARE(f.state().openNotes.size(), 2);
    QCOMPARE(bodyOf(f.active()), QStringLiteral("theirs"));
    QCOMPARE(bodyOf(f.tab(tabIndexOf(f, s.path()))), QStringLiteral("mine"));
}

void TestUndecodableNames::saveWritesAValidNameAndNeverTheTwin() {
    QFETCH(QByteArray, stem);
    QFETCH(bool, twin);
    WorkspaceFixture f;
    auto clean = qScopeGuard([&] { removeRawTree(f.storage); });
    Store s{f, stem, twin};
    QVERIFY(s.make());
    QVERIFY(f.open(s.path(), kPassword));
    WorkspaceFixture::type(f.active(), QStringLiteral(" edited"));

    if (twin) {
        // The name the title gives is the twin's: refused before a password is asked for.
        f.ws->_saveNote();
        QCOMPARE(f.top<PasswordDialog>(), nullptr);
        QCOMPARE(f.toasts(),
                 QStringList{QStringLiteral("Exception: A note with the title \"%1\" already "
                                            "exists in this folder")
                                 .arg(s.shownTitle())});
        QCOMPARE(readRaw(s.rawPath()), s.mineCipher);
        QVERIFY(s.twinUntouched());
        QVERIFY(_hasUnsavedChanges(f.active()));
        // A title typed anew is written under its own name, and the raw name goes.
        f.active().titleController()->setText(QStringLiteral("Fixed"));
        QVERIFY(f.save(kPassword));
        QCOMPARE(rawNames(s.root), sortedNames(s.twinOnly() + QByteArrayList{"Fixed.txt"}));
        QVERIFY(s.twinUntouched());
        QCOMPARE(f.active().filePath, f.path(QStringLiteral("Fixed.txt")));
        return;
    }
    QVERIFY(f.save(kPassword));
    QCOMPARE(rawNames(s.root), QByteArrayList{twinOf(stem) + ".txt"});
    QCOMPARE(f.active().filePath, s.twinPath());
    QVERIFY(!holdsInvalidText(*f.active().filePath));
    const auto written = opensslDecrypt(s.twinPath(), kPassword);
    QVERIFY(written);
    QVERIFY(written->contains("mine edited"));
}

void TestUndecodableNames::deleteTakesThatFileAlone() {
    QFETCH(QByteArray, stem);
    QFETCH(bool, twin);
    WorkspaceFixture f;
    auto clean = qScopeGuard([&] { removeRawTree(f.storage); });
    Store s{f, stem, twin};
    QVERIFY(s.make());
    QVERIFY(f.open(s.path(), kPassword));
    if (twin)
        QVERIFY(f.open(s.twinPath(), kPassword));

    QSignalSpy done(f.ws.get(), &NotesWorkspace::deletionFinished);
    f.ws->confirmAndDeleteFile(s.path());
    QVERIFY(f.confirmPin());
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first().first().toBool(), true);
    QCOMPARE(rawNames(s.root), s.twinOnly());
    QVERIFY(s.twinUntouched());
    QCOMPARE(tabIndexOf(f, s.path()), -1);
    QCOMPARE(f.state().openNotes.size(), twin ? 1 : 0);
}

void TestUndecodableNames::deleteFolderTakesThatFolderAlone() {
    QFETCH(QByteArray, stem);
    QFETCH(bool, twin);
    WorkspaceFixture f;
    auto clean = qScopeGuard([&] { removeRawTree(f.storage); });
    const QByteArray root = encodePath(f.storage);
    QVERIFY(makeRawFolder(root + '/' + stem));
    QVERIFY(writeRaw(root + '/' + stem + "/n.txt", sealed(kMine)));
    if (twin) {
        QVERIFY(makeRawFolder(root + '/' + twinOf(stem)));
        QVERIFY(writeRaw(root + '/' + twinOf(stem) + "/n.txt", sealed(kTheirs)));
    }
    const QString folder = decodePath(root + '/' + stem);
    QVERIFY(f.open(folder + QStringLiteral("/n.txt"), kPassword));

    QSignalSpy done(f.ws.get(), &NotesWorkspace::deletionFinished);
    f.ws->confirmAndDeleteFolder(folder);
    QVERIFY(f.confirmPin());
    QVERIFY(done.wait(10000));
    QCOMPARE(done.first().first().toBool(), true);
    QCOMPARE(rawNames(root), twin ? QByteArrayList{twinOf(stem)} : QByteArrayList());
    if (twin)
        QCOMPARE(rawNames(root + '/' + twinOf(stem)), QByteArrayList{"n.txt"});
    QVERIFY(f.state().openNotes.isEmpty());
}

void TestUndecodableNames::moveAndRenameFollowThatFile() {
    QFETCH(QByteArray, stem);
    QFETCH(bool, twin);
    WorkspaceFixture f;
    auto clean = qScopeGuard([&] { removeRawTree(f.storage); });
    Store s{f, stem, twin};
    QVERIFY(s.make());
    QVERIFY(makeRawFolder(s.root + "/sub"));
    QVERIFY(f.open(s.path(), kPassword));
    QSignalSpy moved(f.ws.get(), &NotesWorkspace::entryMoved);

    f.ws->moveEntryTo(s.path(), f.path(QStringLiteral("sub")));
    QVERIFY(moved.wait(10000));
    QCOMPARE(moved.takeFirst().first().toBool(), true);
    QCOMPARE(rawNames(s.root + "/sub"), QByteArrayList{stem + ".txt"});
    QCOMPARE(rawNames(s.root), sortedNames(s.twinOnly() + QByteArrayList{"sub"}));
    const QString inSub = decodePath(s.root + "/sub/" + stem + ".txt");
    QCOMPARE(f.active().filePath, inSub);

    const RenameTarget target = renameTarget(inSub, true, QStringLiteral("Fixed"));
    f.ws->renameEntry(inSub, target.path);
    QVERIFY(moved.wait(10000));
    QCOMPARE(moved.takeFirst().first().toBool(), true);
    QCOMPARE(rawNames(s.root + "/sub"), QByteArrayList{"Fixed.txt"});
    QCOMPARE(readRaw(s.root + "/sub/Fixed.txt"), s.mineCipher);
    QCOMPARE(f.active().filePath, f.path(QStringLiteral("sub/Fixed.txt")));
    QCOMPARE(f.active().titleController()->text(), QStringLiteral("Fixed"));
    QVERIFY(s.twinUntouched());
}

void TestUndecodableNames::outsideChangesAreThoseOfThatFile() {
    QFETCH(QByteArray, stem);
    QFETCH(bool, twin);
    WorkspaceFixture f;
    auto clean = qScopeGuard([&] { removeRawTree(f.storage); });
    Store s{f, stem, twin};
    QVERIFY(s.make());
    QVERIFY(f.open(s.path(), kPassword));
    const auto disk = [&] { return f.active().resources->diskState(); };

    if (twin) {
        QVERIFY(writeRaw(s.rawTwinPath(), sealed(QStringLiteral("[]"))));
        f.ws->checkOpenFiles();
        QCOMPARE(disk(), DiskState::Unchanged);
    }
    QVERIFY(writeRaw(s.rawPath(), sealed(kTheirs)));
    f.ws->checkOpenFiles();
    QCOMPARE(disk(), DiskState::Changed);
    QVERIFY(::unlink(s.rawPath().constData()) == 0);
    f.ws->checkOpenFiles();
    // Marked once the store was searched for it.
    QTRY_COMPARE(disk(), DiskState::Gone);
}

// Another program rewrites the file in place: no entry of its folder changes, so only a watch on
// the file itself, by its own bytes, tells.
void TestUndecodableNames::writesInPlaceAreNoticed() {
    QFETCH(QByteArray, stem);
    QFETCH(bool, twin);
    WorkspaceFixture f;
    auto clean = qScopeGuard([&] { removeRawTree(f.storage); });
    Store s{f, stem, twin};
    QVERIFY(s.make());
    QVERIFY(f.open(s.path(), kPassword));
    QCOMPARE(f.active().resources->diskState(), DiskState::Unchanged);
    QVERIFY(writeRaw(s.rawPath(), sealed(kTheirs)));
    QTRY_COMPARE_WITH_TIMEOUT(f.active().resources->diskState(), DiskState::Changed, 10000);
}

void TestUndecodableNames::searchFindsThatFile() {
    QFETCH(QByteArray, stem);
    QFETCH(bool, twin);
    WorkspaceFixture f;
    auto clean = qScopeGuard([&] { removeRawTree(f.storage); });
    Store s{f, stem, twin};
    QVERIFY(s.make());
    auto done = f.n().searchFilesByName(f.storage, QStringLiteral("txt"));
    QTRY_VERIFY(done.isFinished());
    QVERIFY(done.result());
    // Compared by the bytes each result names on the disk.
    QByteArrayList found;
    for (const QString& path : f.state().foundFiles)
        found << encodePath(path);
    QCOMPARE(sortedNames(found), sortedNames(twin ? QByteArrayList{s.rawPath(), s.rawTwinPath()}
                                                  : QByteArrayList{s.rawPath()}));
    const qsizetype at = found.indexOf(s.rawPath());
    QCOMPARE(f.state().foundFiles.titleAt(at), s.shownTitle());
    QVERIFY(f.state().foundFiles.isReadable(at));

    // The result row keeps the path's bytes and shows the name marked.
    SearchResultsModel model;
    model.setResults(f.state().foundFiles, f.storage);
    const QModelIndex row = model.index(static_cast<int>(at));
    QCOMPARE(encodePath(row.data(SearchResultsModel::PathRole).toString()), s.rawPath());
    QCOMPARE(row.data().toString(), s.shownTitle());
    QVERIFY(row.data(SearchResultsModel::InvalidNameRole).toBool());
    QCOMPARE(row.data(Qt::ToolTipRole).toString(),
             s.shownTitle() + QStringLiteral("\nThis name is not valid text; rename it"));
    QVERIFY(row.data(Qt::AccessibleTextRole).toString().contains(QStringLiteral("not valid text")));
    if (twin) {
        const QModelIndex twinRow = model.index(static_cast<int>(found.indexOf(s.rawTwinPath())));
        QCOMPARE(twinRow.data().toString(), s.shownTitle());
        QVERIFY(!twinRow.data(SearchResultsModel::InvalidNameRole).toBool());
    }
}

KELVARA_WIDGET_TEST_MAIN(TestUndecodableNames)
#include "test_undecodable_names.moc"
