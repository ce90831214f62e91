#pragma once

#include "core/note_repository.h"
#include "file_search.h"
#include "note_view_model.h"
#include "open_note.h"
#include "state_cells.h"

#include <QFuture>
#include <QList>
#include <QObject>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>

namespace kelvara {

// What the notes workspace shows: the open tabs in order, the active one, the file-name search
// and the storage folder. Immutable; every change installs a new record.
struct NotesScreenState {
    QList<OpenNote> openNotes;
    int activeNoteIndex = -1;
    FoundFiles foundFiles; // by their path below the searched folder
    bool isLoading = false;
    std::optional<QString> dataPath;

    struct Changes {
        std::optional<QList<OpenNote>> openNotes;
        std::optional<int> activeNoteIndex;
        std::optional<FoundFiles> foundFiles;
        std::optional<bool> isLoading;
        std::optional<QString> dataPath;
    };
    // Given fields replace, absent ones keep their value; nothing is ever cleared here.
    NotesScreenState copyWith(Changes changes) const;
};

// The program-wide holder of the workspace record. Keeps the selection cells in step with the
// active tab, and is the one writer of the selection: the view model's selected note, the
// selected path and the selected note. UI thread only.
class NotesScreenStateNotifier : public QObject {
    Q_OBJECT
public:
    NotesScreenStateNotifier(NoteRepository& repository, NoteViewModel& viewModel,
                             SelectedNoteCell& selectedNote, SelectedPathCell& selectedPath,
                             QObject* parent = nullptr);
    ~NotesScreenStateNotifier() override;

    const NotesScreenState& state() const { return state_; }

    // Loads the storage path and starts a reload of the view model. A failure of the path
    // lookup reaches the caller and changes nothing.
    void initialize();

    void setActiveNoteIndex(int index);
    void addOpenNote(const OpenNote& tab);
    void updateOpenNote(int index, const OpenNote& tab);
    // Puts `tab` where the tab at `index` is and makes it the active one: a note shown again
    // as its file now holds it keeps its place in the strip. The tab it replaces is the
    // caller's to release.
    void replaceOpenNote(int index, const OpenNote& tab);
    void removeOpenNote(int index);
    void clearSelectedNote();
    // The selection names `note` in the file at `path`, whichever tab is active.
    void selectNote(const Note& note, const std::optional<QString>& path);
    // The view model's selected note and the selected path are cleared; the selected note
    // cell keeps its value (a search whose text became empty).
    void clearSelectedPath();
    // Only the view model's selected note is cleared (a search result is being opened).
    void clearViewModelSelection();
    // Releases every tab's resources and installs a fresh record.
    void resetState();
    void setFoundFiles(const FoundFiles& files);
    void setLoading(bool flag);

    // Installs the tabs and active index as given, leaving the selection cells alone (the
    // folder deletion brings them in line itself).
    void replaceOpenNotes(const QList<OpenNote>& tabs, int activeIndex);

    // Lists the files under `folderPath` whose names contain `query` (case-insensitively) on a
    // worker and publishes them. Only the latest run publishes its results and its end; the
    // future says whether this run was the one published.
    QFuture<bool> searchFilesByName(const QString& folderPath, const QString& query);
    // The store changed: the next search lists the files again even for the same text.
    void forgetShownSearch() { shownSearch_.reset(); }
    // Replaces the listing that later searches run.
    void setFileSearch(FileSearch search) { fileSearch_ = std::move(search); }

    // A note or folder went from `from` to `to` (renamed when `renaming`): the tabs of the files
    // and new notes in it, and the selection cells, point at its new place. A renamed note's
    // title field takes the new name unless it holds an unsaved edit of the title, which stays;
    // no tab becomes unsaved by it.
    void followMove(const QString& from, const QString& to, bool renaming);

    // The change handler of a tab's title and body: refreshes the active tab's record.
    void _addTitleListener(const OpenNote& tab);
    void _addEditorListener(const OpenNote& tab);

    // Index of the tab in the current record, or -1.
    int indexOfTab(const TabResources* resources) const;

    // Largest file the workspace reads as a note; bigger ones cannot be notes.
    static constexpr qint64 kMaxNoteFileSize = NoteRepository::kMaxNoteFileSize;

signals:
    // Once per installed record, also when nothing changed in value.
    void changed();

private:
    void setOpenNote(int index, const OpenNote& tab, bool makeActive);
    void install(NotesScreenState next);
    void _updateNoteState();
    void onTabChanged();

    NoteRepository& repository_;
    NoteViewModel& viewModel_;
    SelectedNoteCell& selectedNote_;
    SelectedPathCell& selectedPath_;
    NotesScreenState state_;

    struct SearchRun {
        QString folder;
        QString query;
    };
    FileSearch fileSearch_ = &listFilesByName;
    quint64 searchGeneration_ = 0;
    std::shared_ptr<std::atomic_bool> searchCancel_;
    std::optional<SearchRun> shownSearch_;
};

} // namespace kelvara
