#include "save_flow.h"

#include "core/debug_log.h"
#include "core/errors.h"
#include "core/file_io.h"
#include "core/note_repository.h"
#include "core/paths.h"
#include "core/store_checks.h"
#include "dialogs/outside_change_dialog.h"
#include "dialogs/overlay_layer.h"
#include "dialogs/password_dialog.h"
#include "document/editor_controller.h"
#include "outside_change_watch.h"
#include "session/ui_delivery.h"
#include "work_in_flight.h"

#include <QFileInfo>
#include <QPointer>

namespace kelvara {

namespace {

QString noteFileName(const QString& title) {
    return NoteRepository::sanitizeFilename(title) + QStringLiteral(".txt");
}

// The folder a save of the tab writes in, or none.
std::optional<QString> saveFolder(const OpenNote& tab) {
    if (tab.filePath)
        return QFileInfo(*tab.filePath).path();
    return tab.folderPath;
}

// Whether the tab can be saved as it stands, checked before the password is asked for: a
// blank title, a read-only body, an empty body and a title that cannot name a file (too long, a
// control character) are refused; a title another file in the folder has fails as the store
// would fail it, but before the password is typed twice.
FlowResult<> checkBeforePassword(const OpenNote& tab) {
    const QString title = tab.titleController()->text().trimmed();
    if (title.isEmpty())
        return FlowResult<>::refused(SaveFlow::tr("Please enter a note title"));
    // Its editor shows a plain-text stand-in: saving it would lose the note's formatting.
    if (tab.editorController()->isReadOnly())
        return FlowResult<>::refused(
            SaveFlow::tr("This note is shown read-only and cannot be saved here"));
    if (tab.editorController()->length() <= 1)
        return FlowResult<>::refused(SaveFlow::tr("Note content cannot be empty"));
    const std::optional<QString> folder = saveFolder(tab);
    if (!folder)
        return FlowResult<>::done();
    const QString name = NoteRepository::sanitizeFilename(title);
    const QString path = joinPath(*folder, name + QStringLiteral(".txt"));
    // The tab's own file is no other note's, and its name is one the system took.
    if (path == tab.filePath)
        return FlowResult<>::done();
    const FileNameCheck check = checkFileName(*folder, name + QStringLiteral(".txt"));
    switch (check.verdict) {
    case FileNameCheck::Verdict::Fits:
        break;
    case FileNameCheck::Verdict::TooLong:
        return FlowResult<>::refused(
            SaveFlow::tr("The title is too long: at most %1 bytes of file name").arg(check.limit));
    case FileNameCheck::Verdict::ControlCharacter:
        return FlowResult<>::refused(
            SaveFlow::tr("The title cannot hold control characters such as tabs or line "
                         "breaks"));
    }
    // Only a file takes a title, as the store counts it. The store refuses it again should the
    // name be taken while the password is typed.
    if (isFileAt(path))
        return FlowResult<>::failed(
            AppException(SaveFlow::tr("A note with the title \"%1\" already exists in this folder")
                             .arg(name))
                .text());
    return FlowResult<>::done();
}

// "<title> (copy)", then "(copy 2)" and on: the first whose file is free in `folder`. A title
// that was just short enough loses its end to make room for the mark.
QString copyTitle(const QString& folder, const QString& title) {
    for (int n = 1;; ++n) {
        const QString mark = n == 1 ? SaveFlow::tr(" (copy)") : SaveFlow::tr(" (copy %1)").arg(n);
        QString base = title;
        auto fileName = [&] { return noteFileName(base + mark); };
        while (!base.isEmpty() &&
               checkFileName(folder, fileName()).verdict == FileNameCheck::Verdict::TooLong)
            base.chop(base.size() > 1 && base.back().isLowSurrogate() ? 2 : 1);
        if (!existsAt(joinPath(folder, fileName())))
            return base + mark;
    }
}

} // namespace

// What a save wrote, taken when the password arrived: the tab, its record at that moment and
// the note record handed to the store.
struct SaveFlow::SaveSnapshot {
    std::shared_ptr<TabResources> tab;
    OpenNote before;
    Note record;
    QByteArray writtenJson;
    int writtenLength = 0;
    bool wasNew = false;
    SaveMode mode = SaveMode::Create;
    // Filled by the write: what the file holds afterwards.
    std::shared_ptr<FileFingerprint> written = std::make_shared<FileFingerprint>();
    // Filled by an update before it writes: whether the file opened with the typed password.
    std::shared_ptr<bool> samePassword = std::make_shared<bool>(true);
    // The folder the note is written in.
    QString folder;
};

SaveFlow::SaveFlow(FlowContext& context, OutsideChangeWatch& outsideChanges, QObject* parent)
    : QObject(parent), context_(context), outsideChanges_(outsideChanges) {}

void SaveFlow::_saveNote(std::function<void()> onSuccess) {
    const FlowContext::FoundTab active = context_.active();
    if (!active)
        return;
    const OpenNote& tab = active.record;
    if (const FlowResult<> check = checkBeforePassword(tab); !check) {
        context_.tell(check);
        // A failure ends as a failed write does, with the focus back in the tab.
        if (check.kind() == FlowResult<>::Kind::Failed)
            context_.restoreFocus(tab.resources);
        return;
    }
    // A sync tool's own folder takes no note: it would never reach the other devices.
    if (const std::optional<QString> folder = saveFolder(tab);
        folder && context_.refusesSyncToolEntry(
                      {joinPath(*folder, noteFileName(tab.titleController()->text().trimmed()))})) {
        context_.restoreFocus(tab.resources);
        return;
    }
    askBeforePassword(tab.resources, std::move(onSuccess));
}

void SaveFlow::saveCopy(const std::shared_ptr<TabResources>& tab, std::function<void()> onSuccess) {
    const FlowContext::FoundTab found = context_.find(*tab);
    if (!found || !found.record.filePath)
        return;
    QString folder = QFileInfo(*found.record.filePath).path();
    if (!isFolderAt(folder))
        folder = context_.state().dataPath.value_or(folder);
    askPassword(tab, std::move(onSuccess), Answer{SaveMode::Copy, folder, {}});
}

void SaveFlow::saveOver(const std::shared_ptr<TabResources>& tab, const FileFingerprint& seen,
                        std::function<void()> onSuccess) {
    askPassword(tab, std::move(onSuccess), Answer{SaveMode::Update, std::nullopt, seen});
}

QString SaveFlow::freeCopyTitle(const QString& folder, const QString& title) {
    return copyTitle(folder, title);
}

void SaveFlow::askPassword(const std::shared_ptr<TabResources>& tab,
                           std::function<void()> onSuccess, std::optional<Answer> answer) {
    QPointer<SaveFlow> self(this);
    PasswordDialog::open(context_.overlay(),
                         [self, tab, onSuccess, answer](const QString& password) {
                             if (self)
                                 self->writeNote(tab, password, onSuccess, answer);
                         });
}

void SaveFlow::writeNote(const std::shared_ptr<TabResources>& tab, const QString& password,
                         std::function<void()> onSuccess, const std::optional<Answer>& answer) {
    const FlowContext::FoundTab found = context_.find(*tab);
    if (!found)
        return;
    const OpenNote& record = found.record;
    if (!record.note || !record.filePath) {
        startWrite(found, password, std::move(onSuccess), SaveMode::Create);
        return;
    }
    // Answered before the password, about the file as it was then: written so unless the file
    // changed again while the password was typed.
    if (answer) {
        const bool stillSo = answer->mode == SaveMode::Recreate
                                 ? !existsAt(*record.filePath)
                                 : answer->folder || seenNow(*record.filePath) == answer->seen;
        if (stillSo) {
            startWrite(found, password, std::move(onSuccess), answer->mode, answer->folder);
            return;
        }
    }
    // Another program may have changed or removed the file since the tab last read or wrote
    // it: replacing it without a word would lose that version.
    outsideChanges_.lookAt(tab, *record.filePath,
                           [self = QPointer<SaveFlow>(this), tab, password, onSuccess,
                            look = startLook(tab)](DiskState disk) {
                               if (self && self->endLook(tab, look))
                                   self->writeAfterLook(tab, password, onSuccess, disk);
                           });
}

void SaveFlow::writeAfterLook(const std::shared_ptr<TabResources>& tab, const QString& password,
                              std::function<void()> onSuccess, DiskState disk) {
    // The look follows a file renamed or moved meanwhile.
    const FlowContext::FoundTab now = context_.find(*tab);
    if (!now || !now.record.filePath)
        return;
    if (disk == DiskState::Gone) {
        // Gone while the password was typed: never put back without a word.
        askGone(tab, *now.record.filePath, std::move(onSuccess));
        return;
    }
    if (disk == DiskState::Unchanged) {
        startWrite(now, password, std::move(onSuccess), SaveMode::Update);
        return;
    }
    debugLog(QStringLiteral("Note changed outside since it was read: ") + *now.record.filePath);
    if (!context_.overlay())
        return;
    QPointer<SaveFlow> self(this);
    auto choose = [self, tab, password, onSuccess](SaveMode mode) {
        return [self, tab, password, onSuccess, mode] {
            if (self)
                self->writeAnswered(tab, password, onSuccess, mode);
        };
    };
    context_.overlay()->showDialog(
        new OutsideChangeDialog(choose(SaveMode::Update), choose(SaveMode::Copy), [self, tab] {
            if (self)
                self->context_.restoreFocus(tab);
        }));
}

void SaveFlow::writeAnswered(const std::shared_ptr<TabResources>& tab, const QString& password,
                             std::function<void()> onSuccess, SaveMode mode) {
    if (const FlowContext::FoundTab found = context_.find(*tab))
        startWrite(found, password, std::move(onSuccess), mode);
}

void SaveFlow::startWrite(const FlowContext::FoundTab& found, const QString& password,
                          std::function<void()> onSuccess, SaveMode mode,
                          const std::optional<QString>& copyFolder) {
    const std::shared_ptr<TabResources> tab = found.record.resources;
    SaveSnapshot snap;
    snap.tab = tab;
    snap.before = found.record;
    snap.mode = mode;
    snap.wasNew = mode == SaveMode::Create;
    // What is written is what this tab counts as saved afterwards, whatever is typed meanwhile.
    snap.writtenJson = tab->currentJson();
    snap.writtenLength = tab->editorController()->length();
    const std::optional<Note>& old = snap.before.note;
    const QString folder = copyFolder             ? *copyFolder
                           : snap.before.filePath ? QFileInfo(*snap.before.filePath).path()
                                                  : snap.before.folderPath.value_or(QString());
    snap.folder = folder;
    QString title = tab->titleController()->text().trimmed();
    if (mode == SaveMode::Copy)
        title = copyTitle(folder, title);
    snap.record = Note{old ? old->id : std::nullopt, title, QString::fromUtf8(snap.writtenJson),
                       old ? old->date : QDateTime::currentDateTime(),
                       snap.before.filePath.value_or(QString())};

    NoteViewModel& viewModel = context_.viewModel();
    QFuture<bool> write;
    switch (mode) {
    case SaveMode::Create:
        write = viewModel.insertNote(snap.record, password, snap.before.folderPath, snap.written);
        break;
    case SaveMode::Update:
        write = viewModel.updateNote(snap.record, password, snap.written, snap.samePassword);
        break;
    case SaveMode::Recreate:
    case SaveMode::Copy:
        write = viewModel.insertNote(snap.record, password, folder, snap.written);
        break;
    }
    // Its own write changes the file: not a change from outside.
    context_.work().saveStarted(tab.get());
    // Delivered to this object, which lives as long as the program: a save finishes with its
    // toast and its tab brought up to date whatever happened to the page meanwhile.
    whenFinished<bool>(write, this, [this, snap, onSuccess](const QFuture<bool>& done) {
        context_.work().saveEnded(snap.tab.get());
        if (const auto written = attempt([&done] { return done.result(); }); !written) {
            context_.tell(written);
            context_.restoreFocus(snap.tab);
            emit saveFinished(false);
            context_.work().reportIfIdle();
            return;
        }
        finishSave(snap, onSuccess);
        emit saveFinished(true);
        context_.work().reportIfIdle();
    });
}

QString SaveFlow::updatedToast(const SaveSnapshot& snap) {
    // A copy is a new file beside the one kept: saying "updated" would name the wrong one.
    if (snap.mode == SaveMode::Copy)
        return tr("Saved as a copy: \"%1\"").arg(snap.record.title);
    // Whatever is typed in the dialog becomes the note's password; a different one is kept,
    // but never without a word: the old one no longer opens the note.
    if (!*snap.samePassword)
        return tr("Note updated successfully. It now opens with the new password.");
    return tr("Note updated successfully");
}

void SaveFlow::finishSave(const SaveSnapshot& snap, std::function<void()> onSuccess) {
    // The tab may have been closed, or the workspace reset, while the file was written: the
    // note is stored all the same, so say so, and leave the released tab alone.
    const FlowContext::FoundTab found = context_.find(*snap.tab);
    if (!found) {
        context_.viewModel().reloadAfterChange();
        context_.toastSuccess(snap.wasNew ? tr("Note created successfully") : updatedToast(snap));
        return;
    }
    snap.tab->setFileState(*snap.written);
    snap.tab->setDiskState(DiskState::Unchanged);
    // The tab now stands for the copy: its title names the copy's file, so the next save
    // writes the copy again and not over the file changed outside.
    if (snap.mode == SaveMode::Copy)
        snap.tab->titleController()->setText(snap.record.title);
    const QString written = snap.record.content;
    snap.tab->primeBaseline(written, snap.writtenJson, snap.writtenLength);
    context_.notifier().updateOpenNote(found.index, found.record.copyWith(written, snap.record));
    if (snap.wasNew)
        _finalizeNoteCreation(snap, found.index);
    else
        _finalizeNoteUpdate(snap, found.index);
    if (onSuccess)
        onSuccess();
    context_.restoreFocus(snap.tab);
}

void SaveFlow::_finalizeNoteCreation(const SaveSnapshot& snap, int index) {
    finalizeSave(snap, index, true);
}

void SaveFlow::_finalizeNoteUpdate(const SaveSnapshot& snap, int index) {
    finalizeSave(snap, index, false);
}

void SaveFlow::finalizeSave(const SaveSnapshot& snap, int index, bool created) {
    const FlowResult<> finalized = attempt([&] {
        NotesScreenStateNotifier& notifier = context_.notifier();
        const OpenNote& tab = notifier.state().openNotes.at(index);
        // A new note went to its folder, the store's root when it has none. An update went
        // where the store wrote it: the folder of the tab's file, under the title given with
        // the password, not one typed since. The store has already moved the file there in the
        // same step as the write, so a file found under the old name now is another program's
        // and stays where it is.
        const QString folder = !created         ? snap.folder
                               : tab.folderPath ? *tab.folderPath
                                                : context_.repository().getDataPath();
        const QString newPath = joinPath(folder, noteFileName(snap.record.title));
        context_.viewModel().reloadAfterChange();
        OpenNote next{snap.record, newPath, snap.record.content, tab.resources,
                      created ? tab.folderPath : std::nullopt};
        notifier.updateOpenNote(index, next);
        notifier.selectNote(snap.record, newPath);
    });
    if (finalized)
        context_.toastSuccess(created ? tr("Note created successfully") : updatedToast(snap));
    else
        context_.tell(finalized.prefixed(created ? tr("Error creating note: ")
                                                 : tr("Error updating note: ")));
}

} // namespace kelvara
