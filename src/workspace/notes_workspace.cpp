#include "notes_workspace.h"

#include "session/app_scope.h"

namespace kelvara {

NotesWorkspace::NotesWorkspace(AppScope& scope, OverlayLayer* overlay, QObject* parent)
    : QObject(parent), context_(scope, overlay, work_), outsideChanges_(context_),
      search_(context_), open_(context_), save_(context_, outsideChanges_), close_(context_, save_),
      delete_(context_, close_), move_(context_, outsideChanges_),
      contentSearch_(context_, open_, search_), import_(context_), passwords_(context_),
      compare_(context_, open_, save_, passwords_), resolve_(context_, passwords_, open_, close_) {
    open_.setGitConflictOpener([this](const QString& path, const GitConflict& conflict) {
        resolve_.resolveGitConflict(path, conflict);
    });
    save_.setCompareOpener(
        [this](const std::shared_ptr<TabResources>& tab) { compare_.compareWithDisk(tab); });
    connect(&save_, &SaveFlow::saveFinished, this, &NotesWorkspace::saveFinished);
    connect(&delete_, &DeleteFlow::deletionFinished, this, &NotesWorkspace::deletionFinished);
    connect(&move_, &MoveFlow::entryMoved, this, &NotesWorkspace::entryMoved);
    connect(&search_, &SearchFlow::searchFinished, this, &NotesWorkspace::searchFinished);
    connect(&outsideChanges_, &OutsideChangeWatch::openFilesChecked, this,
            &NotesWorkspace::openFilesChecked);
    connect(&work_, &WorkInFlight::finished, this, &NotesWorkspace::workFinished);
    connect(&open_, &OpenFlow::openingStarted, this, &NotesWorkspace::openingStarted);
    connect(&open_, &OpenFlow::openingEnded, this, &NotesWorkspace::openingEnded);
    // A long try of a password lies under the open's cover, with its "Cancel".
    connect(&passwords_, &PasswordCheck::checkStarted, this, &NotesWorkspace::openingStarted);
    connect(&passwords_, &PasswordCheck::checkEnded, this, &NotesWorkspace::openingEnded);
}

} // namespace kelvara
