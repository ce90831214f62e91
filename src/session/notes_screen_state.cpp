#include "notes_screen_state.h"

#include "core/debug_log.h"
#include "core/disposal_pool.h"
#include "core/file_io.h"
#include "file_search.h"
#include "reader_pool.h"
#include "ui_delivery.h"

#include <QFileInfo>
#include <QPromise>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <vector>

namespace kelvara {

namespace {

// Results from which on the memory a search used, or let go, is given back to the system.
constexpr qsizetype kLargeResults = 10000;

} // namespace

NotesScreenState NotesScreenState::copyWith(Changes changes) const {
    NotesScreenState next = *this;
    if (changes.openNotes)
        next.openNotes = std::move(*changes.openNotes);
    if (changes.activeNoteIndex)
        next.activeNoteIndex = *changes.activeNoteIndex;
    if (changes.foundFiles)
        next.foundFiles = std::move(*changes.foundFiles);
    if (changes.isLoading)
        next.isLoading = *changes.isLoading;
    if (changes.dataPath)
        next.dataPath = std::move(*changes.dataPath);
    return next;
}

NotesScreenStateNotifier::NotesScreenStateNotifier(NoteRepository& repository,
                                                   NoteViewModel& viewModel,
                                                   SelectedNoteCell& selectedNote,
                                                   SelectedPathCell& selectedPath, QObject* parent)
    : QObject(parent), repository_(repository), viewModel_(viewModel), selectedNote_(selectedNote),
      selectedPath_(selectedPath) {}

NotesScreenStateNotifier::~NotesScreenStateNotifier() {
    if (searchCancel_)
        searchCancel_->store(true);
}

void NotesScreenStateNotifier::install(NotesScreenState next) {
    state_ = std::move(next);
    emit changed();
}

void NotesScreenStateNotifier::initialize() {
    viewModel_.clearSelectedNote();
    const QString path = repository_.getDataPath();
    debugLog(QStringLiteral("Data path loaded: ") + path);
    {
        NotesScreenState::Changes c;
        c.dataPath = path;
        install(state_.copyWith(std::move(c)));
    }
    viewModel_.loadNotes();
}

void NotesScreenStateNotifier::setActiveNoteIndex(int index) {
    if (index < -1 || index >= state_.openNotes.size())
        return;
    {
        NotesScreenState::Changes c;
        c.activeNoteIndex = index;
        install(state_.copyWith(std::move(c)));
    }
    _updateNoteState();
}

void NotesScreenStateNotifier::addOpenNote(const OpenNote& tab) {
    QList<OpenNote> tabs = state_.openNotes;
    const int index = static_cast<int>(tabs.size());
    tabs.append(tab);
    {
        NotesScreenState::Changes c;
        c.openNotes = std::move(tabs);
        c.activeNoteIndex = index;
        install(state_.copyWith(std::move(c)));
    }
    _updateNoteState();
}

void NotesScreenStateNotifier::updateOpenNote(int index, const OpenNote& tab) {
    setOpenNote(index, tab, false);
}

void NotesScreenStateNotifier::replaceOpenNote(int index, const OpenNote& tab) {
    setOpenNote(index, tab, true);
}

void NotesScreenStateNotifier::setOpenNote(int index, const OpenNote& tab, bool makeActive) {
    if (index < 0 || index >= state_.openNotes.size())
        return;
    QList<OpenNote> tabs = state_.openNotes;
    tabs[index] = tab;
    {
        NotesScreenState::Changes c;
        c.openNotes = std::move(tabs);
        if (makeActive)
            c.activeNoteIndex = index;
        install(state_.copyWith(std::move(c)));
    }
    _updateNoteState();
}

void NotesScreenStateNotifier::removeOpenNote(int index) {
    if (index < 0 || index >= state_.openNotes.size())
        return;
    QList<OpenNote> tabs = state_.openNotes;
    tabs.removeAt(index);
    int active = state_.activeNoteIndex;
    if (index == active)
        active = tabs.isEmpty() ? -1 : 0;
    else if (index < active)
        active -= 1;
    {
        NotesScreenState::Changes c;
        c.openNotes = std::move(tabs);
        c.activeNoteIndex = active;
        install(state_.copyWith(std::move(c)));
    }
    _updateNoteState();
}

void NotesScreenStateNotifier::replaceOpenNotes(const QList<OpenNote>& tabs, int activeIndex) {
    {
        NotesScreenState::Changes c;
        c.openNotes = tabs;
        c.activeNoteIndex = activeIndex;
        install(state_.copyWith(std::move(c)));
    }
}

void NotesScreenStateNotifier::_updateNoteState() {
    const QList<OpenNote>& tabs = state_.openNotes;
    if (tabs.isEmpty()) {
        clearSelectedNote();
        return;
    }
    const int active = state_.activeNoteIndex;
    if (active < 0 || active >= tabs.size())
        return;
    const OpenNote& tab = tabs[active];
    const auto& titleSelection = tab.titleController()->selection();
    const bool titleValid =
        titleSelection && titleSelection->base >= 0 && titleSelection->extent >= 0;
    const auto bodySelection = tab.editorController()->selection();
    const bool bodyValid = bodySelection && bodySelection->base >= 0 && bodySelection->extent >= 0;
    if (!titleValid && !bodyValid) {
        std::weak_ptr<TabResources> weak = tab.resources;
        QTimer::singleShot(0, this, [weak] {
            if (auto resources = weak.lock(); resources && !resources->isReleased())
                resources->descriptionFocusNode()->requestFocus();
        });
    }
    if (!tab.note) {
        clearSelectedNote();
        return;
    }
    selectNote(*tab.note, tab.filePath);
}

void NotesScreenStateNotifier::clearSelectedNote() {
    viewModel_.clearSelectedNote();
    selectedPath_.set(std::nullopt);
    selectedNote_.set(std::nullopt);
}

void NotesScreenStateNotifier::selectNote(const Note& note, const std::optional<QString>& path) {
    viewModel_.selectNote(note);
    selectedPath_.set(path);
    selectedNote_.set(note);
}

void NotesScreenStateNotifier::clearSelectedPath() {
    viewModel_.clearSelectedNote();
    selectedPath_.set(std::nullopt);
}

void NotesScreenStateNotifier::clearViewModelSelection() {
    viewModel_.clearSelectedNote();
}

void NotesScreenStateNotifier::resetState() {
    for (const OpenNote& tab : state_.openNotes)
        tab.resources->release();
    if (searchCancel_)
        searchCancel_->store(true);
    ++searchGeneration_;
    shownSearch_.reset();
    install(NotesScreenState{});
}

void NotesScreenStateNotifier::setFoundFiles(const FoundFiles& files) {
    // Thousands of results let go are given back to the system, not kept resident.
    const bool large = state_.foundFiles.size() >= kLargeResults;
    {
        NotesScreenState::Changes c;
        c.foundFiles = files;
        install(state_.copyWith(std::move(c)));
    }
    if (large && files.isEmpty())
        releaseFreedMemory();
}

void NotesScreenStateNotifier::setLoading(bool flag) {
    {
        NotesScreenState::Changes c;
        c.isLoading = flag;
        install(state_.copyWith(std::move(c)));
    }
}

QFuture<bool> NotesScreenStateNotifier::searchFilesByName(const QString& folderPath,
                                                          const QString& query) {
    // A newer run makes every older one moot: stop its listing and drop what it finds.
    if (searchCancel_)
        searchCancel_->store(true);
    const quint64 generation = ++searchGeneration_;
    const bool reuse = shownSearch_ && !state_.isLoading && shownSearch_->folder == folderPath &&
                       shownSearch_->query == query;
    FoundFiles previous;
    if (reuse)
        previous = state_.foundFiles;
    shownSearch_.reset();

    setLoading(true);
    setFoundFiles({});

    if (reuse) {
        setFoundFiles(previous);
        setLoading(false);
        shownSearch_ = SearchRun{folderPath, query};
        return QtFuture::makeReadyFuture(true);
    }

    auto cancel = std::make_shared<std::atomic_bool>(false);
    searchCancel_ = cancel;
    QFuture<FileSearchResult> listing = QtConcurrent::run(
        &readerPool(), [folderPath, query, cancel, list = fileSearch_]() -> FileSearchResult {
            if (!isFolderAt(folderPath))
                return {};
            FileSearchResult found = list(folderPath, query, *cancel);
            // What ordering thousands of results took is given back at once.
            if (found.files.size() >= kLargeResults)
                releaseFreedMemory();
            return found;
        });
    auto published = std::make_shared<QPromise<bool>>();
    published->start();
    QFuture<bool> result = published->future();
    deliverOnUiThread<FileSearchResult>(
        listing, this, [this, generation, folderPath, query, published](const FileSearchResult& r) {
            const bool latest = generation == searchGeneration_;
            if (latest) {
                if (!r.error.isEmpty())
                    debugLog(QStringLiteral("Error searching files: ") + r.error);
                setFoundFiles(r.files);
                setLoading(false);
                if (r.error.isEmpty())
                    shownSearch_ = SearchRun{folderPath, query};
            }
            published->addResult(latest);
            published->finish();
        });
    return result;
}

void NotesScreenStateNotifier::onTabChanged() {
    const int active = state_.activeNoteIndex;
    if (active == -1)
        return;
    if (active < state_.openNotes.size())
        updateOpenNote(active, state_.openNotes[active]);
}

void NotesScreenStateNotifier::_addTitleListener(const OpenNote& tab) {
    connect(tab.titleController(), &TextController::changed, this,
            &NotesScreenStateNotifier::onTabChanged);
}

void NotesScreenStateNotifier::_addEditorListener(const OpenNote& tab) {
    connect(tab.editorController(), &editor::EditorController::changed, this,
            &NotesScreenStateNotifier::onTabChanged);
}

int NotesScreenStateNotifier::indexOfTab(const TabResources* resources) const {
    for (qsizetype i = 0; i < state_.openNotes.size(); ++i)
        if (state_.openNotes[i].resources.get() == resources)
            return static_cast<int>(i);
    return -1;
}

void NotesScreenStateNotifier::followMove(const QString& from, const QString& to, bool renaming) {
    auto follow = [&](const QString& path) -> std::optional<QString> {
        if (path == from)
            return to;
        if (path.startsWith(from + QLatin1Char('/')))
            return to + path.mid(from.size());
        return std::nullopt;
    };
    QList<OpenNote> tabs = state_.openNotes;
    // Titles are given once the new records are in: the change handler compares with them.
    QList<std::pair<TextController*, QString>> titles;
    bool changed = false;
    for (OpenNote& tab : tabs) {
        if (tab.folderPath) {
            if (const auto moved = follow(*tab.folderPath)) {
                tab.folderPath = moved;
                changed = true;
            }
        }
        if (!tab.filePath)
            continue;
        const std::optional<QString> moved = follow(*tab.filePath);
        if (!moved)
            continue;
        changed = true;
        const bool renamedItself = renaming && *tab.filePath == from;
        tab.filePath = moved;
        if (!tab.note)
            continue;
        const bool titleEdited =
            tab.titleController()->text().trimmed() != tab.note->title.trimmed();
        tab.note->filePath = *moved;
        if (renamedItself) {
            const ParsedNoteName name = parseNoteFileName(noteBaseName(*moved));
            tab.note->title = name.title;
            tab.note->id = name.id;
            // An unsaved edit of the title is the user's and stays; otherwise the field shows
            // the note's new name.
            if (!titleEdited)
                titles.append({tab.titleController(), name.title});
        }
    }
    if (changed)
        replaceOpenNotes(tabs, state_.activeNoteIndex);
    for (const auto& [controller, title] : titles)
        controller->setText(title);

    if (const std::optional<QString> selected = selectedPath_.value()) {
        if (const auto moved = follow(*selected))
            selectedPath_.set(moved);
    }
    if (std::optional<Note> note = selectedNote_.value()) {
        if (const auto moved = follow(note->filePath)) {
            note->filePath = *moved;
            if (renaming && moved == to)
                note->title = parseNoteFileName(noteBaseName(*moved)).title;
            selectedNote_.set(note);
            viewModel_.selectNote(*note);
        }
    }
}

} // namespace kelvara
