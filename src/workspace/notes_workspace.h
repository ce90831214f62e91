#pragma once

#include "core/note.h"
#include "flows/close_flow.h"
#include "flows/compare_flow.h"
#include "flows/content_search_flow.h"
#include "flows/delete_flow.h"
#include "flows/flow_context.h"
#include "flows/import_flow.h"
#include "flows/move_flow.h"
#include "flows/open_flow.h"
#include "flows/outside_change_watch.h"
#include "flows/password_check.h"
#include "flows/resolve_flow.h"
#include "flows/save_flow.h"
#include "flows/search_flow.h"
#include "flows/work_in_flight.h"
#include "session/sync_ignore_offer.h"

#include <QObject>
#include <functional>
#include <optional>

namespace kelvara {

class AppScope;
class OverlayLayer;
class TextController;
class VerifyPinForm;

// The life of a note in the workspace: open, create, save, close, delete, rename and move,
// search, and the watch for outside changes, each a flow of its own (see flows/) given one
// context. It lives as long as the state it changes, so that a save or deletion in flight
// finishes whatever the user does with the pages; it knows no widget of the screen, which
// lays out and forwards to it.
class NotesWorkspace : public QObject {
    Q_OBJECT
public:
    // `overlay` is where the prompts and toasts appear; null shows none.
    NotesWorkspace(AppScope& scope, OverlayLayer* overlay, QObject* parent = nullptr);

    // Whether a save, a folder deletion or a move is still being written. Such work reloads the
    // store from the storage path when it ends, so the path must not change under it.
    bool hasWorkInFlight() const { return work_.any(); }

    NotesScreenStateNotifier& notifier() const { return context_.notifier(); }

    OpenFlow& opening() { return open_; }
    SaveFlow& saving() { return save_; }
    CompareFlow& comparing() { return compare_; }
    CloseFlow& closing() { return close_; }
    DeleteFlow& deletion() { return delete_; }
    MoveFlow& moving() { return move_; }
    SearchFlow& search() { return search_; }
    ContentSearchFlow& contentSearch() { return contentSearch_; }
    ImportFlow& importing() { return import_; }
    OutsideChangeWatch& outsideChanges() { return outsideChanges_; }
    // Offered once for the program, so a rebuilt page does not offer it again.
    SyncIgnoreOffer& syncIgnoreOffer() { return syncIgnoreOffer_; }

    // Opening (OpenFlow).
    static std::optional<Note> _readNoteFromFile(const QString& path) {
        return OpenFlow::_readNoteFromFile(path);
    }
    void fileTapped(const QString& path) { open_.fileTapped(path); }
    // A note and one of its conflict copies, to be brought back to one (ResolveFlow).
    void resolveCopy(const QString& notePath, const QString& copyPath) {
        resolve_.resolveCopy(notePath, copyPath);
    }
    ResolveFlow& resolving() { return resolve_; }
    void searchResultTapped(const Note& note, const QString& path) {
        open_.searchResultTapped(note, path);
    }
    void _verifyAndShowNote(const Note& note, const QString& path) {
        open_._verifyAndShowNote(note, path);
    }
    void openVerifiedNote(const Note& note, const QString& path, const QString& plainText) {
        open_.openVerifiedNote(note, path, plainText);
    }
    bool isOpening() const { return open_.isOpening(); }
    // Abandons the open under way, or the try of a password for another version of a note:
    // what the cover over the tabs offers.
    void cancelOpening() {
        open_.cancelOpening();
        passwords_.cancel();
    }
    // Where the password of a version that is not a tab is tried (CompareFlow, ResolveFlow).
    PasswordCheck& passwordCheck() { return passwords_; }
    void _createNote(const QString& folderPath) { open_._createNote(folderPath); }
    void switchToTab(int index) { open_.switchToTab(index); }
    void _restoreNoteFocus(const OpenNote& tab) { context_.restoreFocus(tab.resources); }

    // Saving (SaveFlow).
    void _saveNote(std::function<void()> onSuccess = {}) { save_._saveNote(std::move(onSuccess)); }

    // Closing (CloseFlow).
    void _closeNote(int index) { close_._closeNote(index); }
    void _cancelNewNote() { close_._cancelNewNote(); }
    void _updateActiveNoteFocus(int closedIndex) { close_._updateActiveNoteFocus(closedIndex); }

    // Deleting (DeleteFlow).
    VerifyPinForm* _showDeleteConfirmationDialog(const QString& path,
                                                 std::function<void()> action) {
        return delete_._showDeleteConfirmationDialog(path, std::move(action));
    }
    void confirmAndDeleteFile(const QString& path) { delete_.confirmAndDeleteFile(path); }
    void confirmAndDeleteFolder(const QString& path) { delete_.confirmAndDeleteFolder(path); }
    void _deleteFile(const QString& path) { delete_._deleteFile(path); }
    void _deleteFolder(const QString& path) { delete_._deleteFolder(path); }
    using FolderRemoval = DeleteFlow::FolderRemoval;
    void setFolderRemoval(FolderRemoval removal) { delete_.setFolderRemoval(std::move(removal)); }

    // Renaming and moving (MoveFlow).
    void renameEntry(const QString& path, const QString& newPath) {
        move_.renameEntry(path, newPath);
    }
    void moveEntryTo(const QString& path, const QString& folderPath) {
        move_.moveEntryTo(path, folderPath);
    }

    // Searching (SearchFlow).
    void attachSearchHandler(TextController* searchController) {
        search_.attachSearchHandler(searchController);
        contentSearch_.attachSearchHandler(searchController);
    }
    void runSearch() { search_.runSearch(); }

    // Outside changes (OutsideChangeWatch).
    void checkOpenFiles() { outsideChanges_.checkOpenFiles(); }

signals:
    // For observers that wait for a workflow to finish (tests, the screen's busy marks).
    void saveFinished(bool succeeded);
    void deletionFinished(bool succeeded);
    // A rename or move ended; `path` is where the entry is now.
    void entryMoved(bool succeeded, const QString& path);
    void searchFinished();
    void openFilesChecked();
    // The last save, folder deletion or move in flight has ended (see hasWorkInFlight).
    void workFinished();
    // An open on a worker began (with the note's title) or ended, finished or abandoned.
    void openingStarted(const QString& title);
    void openingEnded();

private:
    WorkInFlight work_;
    FlowContext context_;
    OutsideChangeWatch outsideChanges_;
    SearchFlow search_;
    OpenFlow open_;
    SaveFlow save_;
    CloseFlow close_;
    DeleteFlow delete_;
    MoveFlow move_;
    ContentSearchFlow contentSearch_;
    ImportFlow import_;
    PasswordCheck passwords_;
    CompareFlow compare_;
    ResolveFlow resolve_;
    SyncIgnoreOffer syncIgnoreOffer_;
};

} // namespace kelvara
