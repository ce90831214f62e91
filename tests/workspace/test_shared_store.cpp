// A store that a sync tool shares with other devices, as the workspace shows it: the tool's own
// entries out of sight and out of reach, its ignore list offered the save's pattern, and notes
// written by another program opening untouched.
#include "common/count_badge_pixels.h"
#include "core/note_repository.h"
#include "dialogs/choice_dialog.h"
#include "dialogs/move_target_dialog.h"
#include "screen_fixture.h"
#include "session/file_search.h"
#include "session/sync_ignore_offer.h"
#include "session/unsaved_changes.h"
#include "workspace/flows/resolve_flow.h"
#include "workspace/sync_ignore_bar.h"
#include "workspace/tree/directory_tree_model.h"
#include "workspace/tree/new_entry_field.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTreeView>

using namespace kelvara;
using namespace kelvara::test;

namespace {

// What a store synced by Syncthing, kept in git and once synced by unison holds beside its notes.
const QStringList kToolEntries{
    QStringLiteral(".stfolder/"),  QStringLiteral(".stversions/Shared~20270101-100000.txt"),
    QStringLiteral(".stignore"),   QStringLiteral(".syncthing.Big.txt.tmp"),
    QStringLiteral(".git/HEAD"),   QStringLiteral(".bak.0.Shared.txt"),
    QStringLiteral("desktop.ini"), QStringLiteral("Work/.DS_Store"),
};

// The names the tree lists directly under `folder`.
QStringList rowNames(DirectoryTreeModel* model, const QModelIndex& folder) {
    QStringList names;
    for (int r = 0; r < model->rowCount(folder); ++r)
        names << model->index(r, 0, folder).data(Qt::DisplayRole).toString();
    return names;
}

QStringList folderNames(const QStandardItemModel* model, const QModelIndex& parent = {}) {
    QStringList names;
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex row = model->index(r, 0, parent);
        names << row.data().toString();
        names << folderNames(model, row);
    }
    return names;
}

// The note file `openssl enc` writes from `json`: what a shell recipe or another writer leaves.
void writeWithOpenssl(const QString& path, const QByteArray& json, const QString& password) {
    QByteArray key = password.toUtf8();
    key.append(QByteArray(32 - key.size(), ' '));
    QProcess p;
    p.start(QStringLiteral("openssl"),
            {QStringLiteral("enc"), QStringLiteral("-aes-256-ecb"), QStringLiteral("-K"),
             QString::fromLatin1(key.toHex()), QStringLiteral("-a"), QStringLiteral("-A")});
    p.write(json);
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    QDir().mkpath(QFileInfo(path).path());
    Sandbox::writeFile(path, p.readAllStandardOutput().trimmed());
}

} // namespace

class TestSharedStore : public QObject {
    Q_OBJECT

private slots:
    // The tree, the search, "Move to…" and the store's scan show the user's entries only; other
    // dot-entries stay shown.
    void syncToolEntriesAreOutOfSight() {
        ScreenFixture f;
        for (const QString& rel : kToolEntries)
            rel.endsWith(QLatin1Char('/')) ? static_cast<void>(QDir().mkpath(f.path(rel)))
                                           : static_cast<void>(f.put(rel));
        writeNoteFile(f.path(QStringLiteral("Shared.txt")), kBody, QStringLiteral("password1"));
        f.put(QStringLiteral(".hidden"));
        QDir().mkpath(f.path(QStringLiteral("Work")));
        QVERIFY(f.waitForTree());

        DirectoryTreeModel* model = partsOf(f.screen).tree()->model();
        QCOMPARE(rowNames(model, model->rootIndex()),
                 (QStringList{QStringLiteral("Work"), QStringLiteral(".hidden"),
                              QStringLiteral("Shared.txt")}));
        partsOf(f.screen).tree()->revealPath(f.path(QStringLiteral("Work/x")));
        QCOMPARE(rowNames(model, model->indexForPath(f.path(QStringLiteral("Work")))),
                 QStringList());

        const std::atomic_bool cancel = false;
        const FileSearchResult found =
            listFilesByName(f.storage, QString(), cancel); // every name matches
        QStringList names;
        for (const QString& file : found.files)
            names << QFileInfo(file).fileName();
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral(".hidden"), QStringLiteral("Shared.txt")}));

        MoveTargetDialog dialog(f.storage, f.path(QStringLiteral("Shared.txt")), {});
        QCOMPARE(folderNames(qobject_cast<QStandardItemModel*>(dialog.folderTree()->model())),
                 (QStringList{QStringLiteral("storage (current folder)"), QStringLiteral("Work")}));

        const FolderNode scanned = NoteRepository::scanStorage(f.storage);
        QCOMPARE(scanned.notes.size(), 1);
        QCOMPARE(scanned.notes.first().title, QStringLiteral("Shared"));
        QVERIFY(scanned.subFolders.isEmpty());
    }

    // Whatever asks (a drop, a typed name, a key), no workflow creates, renames, moves or deletes
    // a tool's entry, and the user is told why.
    void syncToolEntriesAreOutOfReach_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("other");
        QTest::newRow("delete the ignore list") << "delete-file"
                                                << ".stignore"
                                                << "";
        QTest::newRow("delete an old version") << "delete-file"
                                               << ".stversions/Shared~20270101-100000.txt"
                                               << "";
        QTest::newRow("delete the marker") << "delete-folder"
                                           << ".stfolder"
                                           << "";
        QTest::newRow("rename the marker") << "rename"
                                           << ".stfolder"
                                           << "Marker";
        QTest::newRow("rename a note into a backup name") << "rename"
                                                          << "Shared.txt"
                                                          << ".bak.1.Shared.txt";
        QTest::newRow("move git away") << "move"
                                       << ".git"
                                       << "Work";
        QTest::newRow("move a note into the versions") << "move"
                                                       << "Shared.txt"
                                                       << ".stversions";
        QTest::newRow("new note in the marker") << "create-note"
                                                << ".stfolder"
                                                << "";
        QTest::newRow("a note titled as a backup") << "save-new"
                                                   << ""
                                                   << ".bak.3.Shared";
        QTest::newRow("a folder inside git") << "create-folder"
                                             << ""
                                             << ".git/hooks2";
    }
    void syncToolEntriesAreOutOfReach() {
        QFETCH(QString, action);
        QFETCH(QString, path);
        QFETCH(QString, other);
        ScreenFixture f;
        for (const QString& rel : kToolEntries)
            rel.endsWith(QLatin1Char('/')) ? static_cast<void>(QDir().mkpath(f.path(rel)))
                                           : static_cast<void>(f.put(rel));
        writeNoteFile(f.path(QStringLiteral("Shared.txt")), kBody, QStringLiteral("password1"));
        QDir().mkpath(f.path(QStringLiteral("Work")));
        QVERIFY(f.waitForTree());
        const auto listing = [&f] {
            QStringList all;
            QDirIterator it(f.storage, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                all << it.next();
            all.sort();
            return all;
        };
        const QStringList before = listing();
        NotesWorkspace* ws = f.screen->workspace();
        const QString at = f.path(path);
        const int tabs = static_cast<int>(f.state().openNotes.size());
        if (action == QLatin1String("delete-file")) {
            ws->confirmAndDeleteFile(at);
            QVERIFY(!f.top<VerifyPinForm>());
            ws->_deleteFile(at);
        } else if (action == QLatin1String("delete-folder")) {
            ws->confirmAndDeleteFolder(at);
            QVERIFY(!f.top<VerifyPinForm>());
            ws->_deleteFolder(at);
        } else if (action == QLatin1String("rename")) {
            QSignalSpy moved(ws, &NotesWorkspace::entryMoved);
            ws->renameEntry(at, f.path(other));
            QCOMPARE(moved.size(), 1);
            QCOMPARE(moved.first().first().toBool(), false);
        } else if (action == QLatin1String("move")) {
            QSignalSpy moved(ws, &NotesWorkspace::entryMoved);
            ws->moveEntryTo(at, f.path(other));
            QCOMPARE(moved.size(), 1);
            QCOMPARE(moved.first().first().toBool(), false);
        } else if (action == QLatin1String("create-note")) {
            ws->_createNote(at);
            QCOMPARE(f.state().openNotes.size(), tabs);
        } else if (action == QLatin1String("save-new")) {
            ws->_createNote(f.storage);
            WorkspaceFixture::type(f.state().openNotes.last(), QStringLiteral("words"));
            f.state().openNotes.last().titleController()->setText(other);
            ws->_saveNote();
            QVERIFY(!f.top<PasswordDialog>());
        } else if (action == QLatin1String("create-folder")) {
            FoldableDirectoryTree* tree = partsOf(f.screen).tree();
            tree->runAction(RowActionStrip::Action::NewFolder, f.storage);
            NewEntryField* field = tree->newEntryField();
            QVERIFY(field);
            field->lineEdit()->setText(other);
            QTest::keyClick(field->lineEdit(), Qt::Key_Return);
        }
        QTest::qWait(50);
        QCOMPARE(listing(), before);
        if (action == QLatin1String("create-folder"))
            return; // told in the message bar, with the tool's name
        bool told = false;
        for (QWidget* toast : f.layer->toastLayer()->findChildren<QWidget*>())
            told = told || (toast->objectName() == QLatin1String("appToast") &&
                            toast->accessibleName().contains(
                                QStringLiteral("belongs to a sync or version tool")));
        QVERIFY(told);
    }

    // A note written by another program opens untouched: no mark, no question on closing, and
    // its file keeps its bytes until the user saves it.
    void aNoteWrittenElsewhereOpensUntouched_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("spacing") << QByteArray("[ {\"insert\": \"hello world\\n\"} ]");
        QTest::newRow("line breaks and indents")
            << QByteArray("[\n  {\n    \"insert\": \"hello world\\n\"\n  }\n]\n");
        QTest::newRow("key order")
            << QByteArray(R"([{"attributes":{"b":true},"insert":"hello"},{"insert":" world\n"}])");
        QTest::newRow("escapes written otherwise")
            << QByteArray(R"([{"insert":"caf\u00e9 \/ ok\n"}])");
        QTest::newRow("the program's own form") << QByteArray(R"([{"insert":"hello world\n"}])");
    }
    void aNoteWrittenElsewhereOpensUntouched() {
        QFETCH(QByteArray, json);
        WorkspaceFixture f;
        LogCapture log;
        const QString file = f.path(QStringLiteral("Elsewhere.txt"));
        writeWithOpenssl(file, json, QStringLiteral("password1"));
        const QByteArray stored = Sandbox::readFile(file);
        QVERIFY(f.open(file, QStringLiteral("password1")));
        QVERIFY(!_hasUnsavedChanges(f.active()));
        QVERIFY(!f.scope->hasAnyUnsavedChangesProvider().value());
        QVERIFY(log.contains(QStringLiteral("Initial hasUnsavedChanges: false")));
        // An edit undone is untouched again.
        WorkspaceFixture::type(f.active(), QStringLiteral("!"));
        QVERIFY(_hasUnsavedChanges(f.active()));
        f.active().editorController()->document()->undo();
        QVERIFY(!_hasUnsavedChanges(f.active()));
        f.ws->_closeNote(0);
        QVERIFY(!f.top<UnsavedChangesDialog>());
        QVERIFY(f.state().openNotes.isEmpty());
        QCOMPARE(Sandbox::readFile(file), stored);
        // Saved, it takes the program's form, and opens untouched again.
        QVERIFY(f.open(file, QStringLiteral("password1")));
        QVERIFY(f.save(QStringLiteral("password1")));
        const std::optional<QByteArray> written = opensslDecrypt(file, QStringLiteral("password1"));
        QVERIFY(written);
        QCOMPARE(*written, f.active().resources->currentJson());
        QVERIFY(!_hasUnsavedChanges(f.active()));
    }

    // A tab whose file changed or went outside shows text that is on no disk: closing it asks
    // first, even with nothing typed; an unmarked tab closes at once.
    void closingTextOnNoDiskAsks_data() {
        QTest::addColumn<QString>("outside");
        QTest::addColumn<QString>("answer");
        QTest::newRow("changed, close") << "change"
                                        << "close";
        QTest::newRow("changed, save as copy") << "change"
                                               << "copy";
        QTest::newRow("removed, cancel") << "remove"
                                         << "cancel";
        QTest::newRow("removed, save as copy") << "remove"
                                               << "copy";
        QTest::newRow("untouched") << ""
                                   << "";
    }
    void closingTextOnNoDiskAsks() {
        QFETCH(QString, outside);
        QFETCH(QString, answer);
        WorkspaceFixture f;
        const QString file = f.path(QStringLiteral("Shared.txt"));
        writeNoteFile(file, kBody, QStringLiteral("password1"));
        QVERIFY(f.open(file, QStringLiteral("password1")));
        if (outside == QLatin1String("change"))
            writeNoteFile(file, QStringLiteral("[{\"insert\":\"other device\\n\"}]"),
                          QStringLiteral("password2"));
        else if (outside == QLatin1String("remove"))
            QVERIFY(QFile::remove(file));
        if (!outside.isEmpty())
            QTRY_VERIFY_WITH_TIMEOUT(f.active().resources->diskState() != DiskState::Unchanged,
                                     10000);
        f.ws->_closeNote(0);
        auto* ask = f.top<ChoiceDialog>();
        if (outside.isEmpty()) {
            QVERIFY(!ask);
            QVERIFY(f.state().openNotes.isEmpty());
            return;
        }
        QVERIFY(ask);
        QVERIFY(ask->messageLabel()->text().startsWith(
            QStringLiteral("The text shown here is not saved anywhere")));
        if (answer == QLatin1String("cancel")) {
            ask->cancelButton()->click();
            QCOMPARE(f.state().openNotes.size(), 1);
            return;
        }
        if (answer == QLatin1String("close")) {
            ask->button(QStringLiteral("closeButton"))->click();
            QVERIFY(f.state().openNotes.isEmpty());
            return;
        }
        QSignalSpy done(f.ws.get(), &NotesWorkspace::saveFinished);
        ask->button(QStringLiteral("saveCopyButton"))->click();
        QVERIFY(f.givePassword(QStringLiteral("password3")));
        QVERIFY(done.wait(10000));
        QVERIFY(f.state().openNotes.isEmpty());
        QCOMPARE(opensslDecrypt(f.path(QStringLiteral("Shared (copy).txt")),
                                QStringLiteral("password3")),
                 std::optional<QByteArray>(kBody.toUtf8()));
    }

    // Offered once for a store Syncthing syncs: "Add" writes the line and the bar goes for good;
    // "Dismiss" hides it for this store from then on.
    void theIgnoreListIsOfferedThePattern_data() {
        QTest::addColumn<bool>("synced");
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<QString>("answer");
        QTest::newRow("synced, added") << true << QByteArray("// mine\n") << "add";
        QTest::newRow("synced, no list yet, added") << true << QByteArray("<none>") << "add";
        QTest::newRow("synced, dismissed") << true << QByteArray("// mine\n") << "dismiss";
        QTest::newRow("synced, pattern there")
            << true << QByteArray("(?d).*kelvara-save-??????\n") << "";
        QTest::newRow("not synced") << false << QByteArray("<none>") << "";
    }
    void theIgnoreListIsOfferedThePattern() {
        QFETCH(bool, synced);
        QFETCH(QByteArray, list);
        QFETCH(QString, answer);
        auto f = std::make_unique<ScreenFixture>(800, 600);
        if (synced)
            QDir().mkpath(f->path(QStringLiteral(".stfolder")));
        const QString ignore = f->path(QStringLiteral(".stignore"));
        if (list != "<none>")
            Sandbox::writeFile(ignore, list);
        QVERIFY(f->waitForTree());
        SyncIgnoreBar* bar = partsOf(f->screen).syncIgnoreBar();
        QCOMPARE(bar->isVisible(), !answer.isEmpty());
        if (answer.isEmpty())
            return;
        QVERIFY(!bar->addButton()->accessibleName().isEmpty());
        // Readable at the smallest window: the message wraps instead of pushing the buttons out.
        QVERIFY(bar->dismissButton()->geometry().right() <= bar->width());
        if (answer == QLatin1String("add")) {
            QTest::mouseClick(bar->addButton(), Qt::LeftButton);
            QVERIFY(Sandbox::readFile(ignore).endsWith("(?d).*kelvara-save-??????\n"));
            if (list != "<none>")
                QVERIFY(Sandbox::readFile(ignore).startsWith(list));
        } else {
            bar->dismissButton()->setFocus();
            QTest::keyClick(bar->dismissButton(), Qt::Key_Space);
            QCOMPARE(Sandbox::readFile(ignore), list);
        }
        QVERIFY(!bar->isVisible());
        // A new page of the same program does not offer it again.
        f->screen->deleteLater();
        auto* again = new NotesScreen(*f->scope, *f->workspace, *f->treeState, f->layer, {});
        f->window->layout()->addWidget(again);
        QVERIFY(QTest::qWaitFor(
            [again] { return partsOf(again).leftContent() == LeftPanelContent::Tree; }, 10000));
        QVERIFY(!partsOf(again).syncIgnoreBar()->isVisible());
        f->screen = again;
        // Nor does the next run, for this store; another synced store is still offered it.
        const SyncIgnoreOffer nextRun;
        QVERIFY(!nextRun.isOffered(f->storage));
        const QString other = f->sandbox.mkdir(QStringLiteral("other/.stfolder"));
        QVERIFY(nextRun.isOffered(QFileInfo(other).path()));
    }

    // The search lists a conflict copy with its note, as the tree does, and opening the copy
    // compares it with the note, by click, by key or from its menu.
    void searchListsACopyWithItsNote_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Enter on the copy") << "enter";
        QTest::newRow("a click on the copy") << "click";
        QTest::newRow("the screen reader's press") << "press";
    }
    void searchListsACopyWithItsNote() {
        QFETCH(QString, how);
        ScreenFixture f;
        const QString note = f.path(QStringLiteral("Shared.txt"));
        const QString copy =
            f.path(QStringLiteral("Shared.sync-conflict-20270102-110152-LP7W267.txt"));
        writeNoteFile(note, kBody, QStringLiteral("password1"));
        writeNoteFile(copy, kBody, QStringLiteral("password1"));
        writeNoteFile(f.path(QStringLiteral("Sharing.txt")), kBody, QStringLiteral("password1"));
        QVERIFY(f.waitForTree());
        f.typeSearch(QStringLiteral("shar"));
        QVERIFY(f.waitForSearch());
        SearchResultsList* list = partsOf(f.screen).results();
        QTRY_VERIFY(list->isVisible());
        SearchResultsModel* model = list->resultsModel();
        QCOMPARE(model->rowCount(), 3);
        const QModelIndex noteRow = model->index(0);
        const QModelIndex copyRow = model->index(1);
        QCOMPARE(noteRow.data(SearchResultsModel::PathRole).toString(), note);
        QCOMPARE(noteRow.data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("Shared, 1 conflict copy"));
        QCOMPARE(noteRow.data(SearchResultsModel::ConflictCopiesRole).toInt(), 1);
        QVERIFY(countBadgeDigitPixels(list->viewport()->grab(list->visualRect(noteRow)).toImage()) >
                10);
        QCOMPARE(countBadgeDigitPixels(
                     list->viewport()->grab(list->visualRect(model->index(2))).toImage()),
                 0);
        QCOMPARE(copyRow.data(Qt::DisplayRole).toString(),
                 QStringLiteral("Conflict copy, 2 Jan 2027 11:01"));
        QCOMPARE(copyRow.data(SearchResultsModel::CopyOfRole).toString(), note);
        QCOMPARE(model->index(2).data(Qt::DisplayRole).toString(), QStringLiteral("Sharing"));
        QCOMPARE(model->index(2).data(SearchResultsModel::CopyOfRole).toString(), QString());

        QSignalSpy shown(&f.workspace->resolving(), &ResolveFlow::comparisonShown);
        QSignalSpy opened(list, &SearchResultsList::resultTapped);
        if (how == QLatin1String("enter")) {
            list->setFocus();
            list->setCurrentIndex(copyRow);
            QTest::keyClick(list, Qt::Key_Return);
        } else if (how == QLatin1String("click")) {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(copyRow).center());
        } else {
            QAccessibleInterface* row = QAccessible::queryAccessibleInterface(list)->child(1);
            QVERIFY(row && row->actionInterface());
            QCOMPARE(row->text(QAccessible::Description),
                     QStringLiteral("Conflict copy of Shared"));
            row->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
        QVERIFY(answerVerifyPassword(f.layer, QStringLiteral("password1")));
        QTRY_COMPARE(shown.size(), 1);
        QCOMPARE(opened.size(), 0);
    }
};

QTEST_MAIN(TestSharedStore)
#include "test_shared_store.moc"
