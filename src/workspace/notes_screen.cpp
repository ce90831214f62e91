#include "notes_screen.h"

#include "core/debug_log.h"
#include "core/errors.h"
#include "dialogs/app_toast.h"
#include "dialogs/confirmation_dialog.h"
#include "dialogs/message_bar.h"
#include "dialogs/move_target_dialog.h"
#include "dialogs/overlay_layer.h"
#include "editor/editor_view.h"
#include "editor/find_bar.h"
#include "editor_panel.h"
#include "export/export_flow.h"
#include "import_binding.h"
#include "left_panel.h"
#include "right_panel.h"
#include "search_results.h"
#include "search_text_field.h"
#include "session/app_scope.h"
#include "session/sync_ignore_offer.h"
#include "session/text_controller.h"
#include "style/key_bindings.h"
#include "style/theme.h"
#include "sync_ignore_bar.h"
#include "tab_strip.h"
#include "workspace/notes_workspace.h"
#include "workspace/tree/directory_tree_state.h"
#include "workspace/tree/foldable_directory_tree.h"
#include "workspace/workspace_keys.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QShortcut>
#include <QVBoxLayout>

namespace kelvara {

namespace {
constexpr double kLeftShare = 0.23;
} // namespace

NotesScreen::NotesScreen(AppScope& scope, NotesWorkspace& workspace,
                         DirectoryTreeStateNotifier& treeState, OverlayLayer* overlay,
                         SetupOpener openSetup, QWidget* parent)
    : QWidget(parent), scope_(scope), overlay_(overlay), openSetup_(std::move(openSetup)),
      workspace_(&workspace), searchController_(new TextController(QString(), this)),
      treeState_(&treeState) {
    setObjectName(QStringLiteral("notesScreen"));
    // First, so that the storage scan runs on its worker while the panels are built.
    initializeWorkspace();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    syncIgnoreBar_ = new SyncIgnoreBar(&workspace_->syncIgnoreOffer(), this);
    column->addWidget(syncIgnoreBar_);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    column->addLayout(row, 1);
    left_ = new LeftPanel(searchController_, treeState_, workspace_->contentSearch(), this);
    connectLeftPanel();
    row->addWidget(left_);
    right_ = new RightPanel(this);
    connectRightPanel();
    row->addWidget(right_, 1);
    connect(syncIgnoreBar_, &SyncIgnoreBar::added, this, [this] {
        AppToast::show(overlay_, tr("Added to .stignore"), AppToast::kSuccessDuration,
                       AppToast::kSuccessIcon);
    });
    connect(syncIgnoreBar_, &SyncIgnoreBar::failed, this, [this](const QString& message) {
        AppToast::show(overlay_, message, AppToast::kProblemDuration, AppToast::kErrorIcon);
    });
    importBinding_ = new ImportBinding(
        workspace_->importing(), left_->tree(), right_->emptyArea(), left_->pages(),
        [this] { return workspace_->notifier().state().dataPath.value_or(QString()); }, this);
    _buildShortcuts();
    keys_ = new WorkspaceKeys(this, left_, right_);
    connect(workspace_, &NotesWorkspace::deletionFinished, keys_, &WorkspaceKeys::deletionFinished);

    NotesScreenStateNotifier& notifier = workspace_->notifier();
    connect(&notifier, &NotesScreenStateNotifier::changed, this, &NotesScreen::refresh);
    connect(&scope_.noteViewModelProvider(), &NoteViewModel::stateChanged, this, [this] {
        // A reload may have found a file of a result gone, or back.
        syncIgnoreBar_->recheck();
        left_->forgetShownResults();
        refresh();
    });
    // Only the left panel reads these: the tab strip is not redrawn for them.
    connect(&scope_.selectedPath(), &SelectedPathCell::changed, this,
            [this] { left_->showSelectedResult(scope_.selectedPath().value()); });
    connect(searchController_, &TextController::changed, this, &NotesScreen::refreshLeft);

    // A save shows the saved note's row again, also when the user folded it away meanwhile.
    connect(workspace_, &NotesWorkspace::saveFinished, this, [this](bool succeeded) {
        if (succeeded) {
            left_->revealActiveAgain();
            refreshLeft();
        }
    });

    workspace_->attachSearchHandler(searchController_);
    refresh();
}

NotesScreen::~NotesScreen() {
    // The tabs stay open in the workspace record: only this screen's bindings go.
    right_->editorPanel()->showNote(nullptr);
    // The fold state stays for the next page; a name half typed and the watches do not.
    treeState_->stopCreating();
    treeState_->watchDirectory(QString());
}

void NotesScreen::initializeWorkspace() {
    dataPathError_.reset();
    try {
        workspace_->notifier().initialize();
    } catch (const std::exception& e) {
        // The lookup logged it. The view model's load turns the same failure into an empty
        // tree, so the screen shows it here, with the way out to another folder.
        dataPathError_ = errorText(e);
        if (left_ != nullptr) // else the screen is being built and draws it at the end
            refreshLeft();
    }
}

void NotesScreen::connectLeftPanel() {
    connect(left_, &LeftPanel::changePathClicked, this, &NotesScreen::changePath);
    connect(left_, &LeftPanel::changeDataPathClicked, this, &NotesScreen::changeDataPath);
    connect(left_, &LeftPanel::contentsChanged, this, &NotesScreen::refreshLeft);
    SearchResultsList* results = left_->results();
    FoldableDirectoryTree* tree = left_->tree();
    connect(results, &SearchResultsList::resultTapped, this, [this](const QString& path) {
        debugLog(QStringLiteral("Search result tapped: ") + path);
        // Read now: the rows show what the search found, never the file's content.
        if (const std::optional<Note> note = NotesWorkspace::_readNoteFromFile(path))
            workspace_->searchResultTapped(*note, path);
    });
    connect(results, &SearchResultsList::conflictCopyTapped, workspace_,
            &NotesWorkspace::resolveCopy);
    connect(results, &SearchResultsList::deleteRequested, workspace_,
            &NotesWorkspace::confirmAndDeleteFile);
    connect(tree, &FoldableDirectoryTree::fileTapped, workspace_, &NotesWorkspace::fileTapped);
    connect(tree, &FoldableDirectoryTree::conflictCopyTapped, workspace_,
            &NotesWorkspace::resolveCopy);
    connect(tree, &FoldableDirectoryTree::createNoteRequested, workspace_,
            &NotesWorkspace::_createNote);
    connect(tree, &FoldableDirectoryTree::deleteFileRequested, workspace_,
            &NotesWorkspace::confirmAndDeleteFile);
    connect(tree, &FoldableDirectoryTree::deleteFolderRequested, workspace_,
            &NotesWorkspace::confirmAndDeleteFolder);
    connect(tree, &FoldableDirectoryTree::folderCreated, this,
            [this] { scope_.noteViewModelProvider().loadNotes(); });
    auto* messages = new MessageBar(this);
    connect(tree, &FoldableDirectoryTree::folderCreationFailed, messages, &MessageBar::showMessage);
    connect(tree, &FoldableDirectoryTree::renameRefused, messages, &MessageBar::showMessage);
    connect(tree, &FoldableDirectoryTree::renameRequested, workspace_,
            &NotesWorkspace::renameEntry);
    connect(tree, &FoldableDirectoryTree::moveRequested, workspace_, &NotesWorkspace::moveEntryTo);
    connect(tree, &FoldableDirectoryTree::moveToRequested, this, [this, tree](const QString& path) {
        QPointer<NotesWorkspace> workspace(workspace_);
        MoveTargetDialog::open(overlay_, tree->rootPath(), path,
                               [workspace, path](const QString& folder) {
                                   if (workspace)
                                       workspace->moveEntryTo(path, folder);
                               });
    });
    // The entry's row is shown where it went, and the keyboard is on it, once the tree shows
    // the store again.
    connect(workspace_, &NotesWorkspace::entryMoved, this,
            [this](bool succeeded, const QString& path) {
                if (!succeeded)
                    return;
                left_->revealMoved(path);
                refreshLeft();
            });
}

void NotesScreen::connectRightPanel() {
    connect(right_, &RightPanel::changeDataPathClicked, this, &NotesScreen::changeDataPath);
    connect(right_, &RightPanel::newNoteClicked, this, [this] { createNoteFromKeyboard(); });
    connect(workspace_, &NotesWorkspace::openingStarted, this, [this](const QString& title) {
        QPointer<NotesWorkspace> workspace(workspace_);
        right_->coverWhileOpening(tr("Opening \u201C%1\u201D\u2026").arg(title), [workspace] {
            if (workspace)
                workspace->cancelOpening();
        });
    });
    connect(workspace_, &NotesWorkspace::openingEnded, right_, &RightPanel::uncoverOpened);

    TabStrip* tabs = right_->tabStrip();
    EditorPanel* editor = right_->editorPanel();
    connect(tabs, &TabStrip::tabTapped, workspace_, &NotesWorkspace::switchToTab);
    connect(tabs, &TabStrip::closeRequested, workspace_, &NotesWorkspace::_closeNote);
    connect(editor, &EditorPanel::saveRequested, workspace_, [this] { workspace_->_saveNote(); });
    connect(editor, &EditorPanel::closeRequested, workspace_, &NotesWorkspace::_cancelNewNote);
    connect(editor, &EditorPanel::reloadRequested, workspace_, [this, editor] {
        if (const std::shared_ptr<TabResources> tab = editor->shownTab())
            workspace_->comparing().reloadFromDisk(tab);
    });
    exportFlow_ = new exporting::ExportFlow(overlay_, this, this);
    connect(editor, &EditorPanel::exportRequested, this, &NotesScreen::exportActiveNote);
    connect(editor, &EditorPanel::printRequested, this, [this] { printActiveNote(false); });
    connect(editor, &EditorPanel::printPreviewRequested, this, [this] { printActiveNote(true); });
    connect(
        editor->body(), &editor::EditorView::insertRefused, this, [this](const QString& message) {
            AppToast::show(overlay_, message, AppToast::kProblemDuration, AppToast::kWarningIcon);
        });
    connect(editor, &EditorPanel::deleteRequested, this, [this, editor] {
        if (const std::optional<QString>& path = editor->shownFilePath())
            workspace_->confirmAndDeleteFile(*path);
    });
}

void NotesScreen::_buildShortcuts() {
    using keys::Command;
    // While a note is being opened its cover lies over the tabs and the editor: keys that act
    // on a tab would act on one the user cannot see, so they wait until it is gone.
    auto onTabs = [this](auto action) {
        return [this, action] {
            if (!right_->isOpeningCovered())
                action();
        };
    };
    // Ctrl+S belongs to the editor area alone: in the left panel it does nothing.
    auto inEditor = [this](Command command, auto action) {
        QShortcut* shortcut = keys::makeShortcut(command, right_->editorArea());
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    inEditor(Command::SaveNote, onTabs([this] { onSaveShortcut(); }));
    inEditor(Command::ExportNote, onTabs([this] { exportActiveNote(); }));
    inEditor(Command::PrintNote, onTabs([this] { printActiveNote(false); }));

    // The rest work wherever the focus is in the window, also before anything in this screen
    // had it; hidden with the screen, they are silent, and an open dialog keeps them away.
    auto add = [this](Command command, auto action) {
        QShortcut* shortcut = keys::makeShortcut(command, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, action);
    };
    add(Command::NewNote, onTabs([this] { createNoteFromKeyboard(); }));
    add(Command::CloseNote, onTabs([this] { workspace_->_cancelNewNote(); }));
    add(Command::NextNote, onTabs([this] { switchTabBy(1); }));
    add(Command::PreviousNote, onTabs([this] { switchTabBy(-1); }));
    auto focusFileSearch = [this] {
        left_->searchField()->field()->setFocus(Qt::ShortcutFocusReason);
        left_->searchField()->field()->selectAll();
    };
    // With a note open, Ctrl+F looks inside it; the file names stay one chord away.
    add(Command::FindInNote, onTabs([this, focusFileSearch] {
            if (right_->noteShown())
                right_->editorPanel()->findBar()->open();
            else
                focusFileSearch();
        }));
    add(Command::SearchFiles, focusFileSearch);
    add(Command::SearchContents, [this] { left_->toggleSearchMode(); });
    add(Command::ReplaceInNote, onTabs([this] {
            if (right_->noteShown())
                right_->editorPanel()->findBar()->open(true);
        }));
}

void NotesScreen::exportActiveNote() {
    const std::shared_ptr<TabResources> tab = right_->editorPanel()->shownTab();
    if (!tab)
        return;
    // The folder the notes are read from now; the one the workspace last loaded when the
    // configuration cannot say.
    std::optional<QString> storage = workspace_->notifier().state().dataPath;
    try {
        storage = scope_.noteRepositoryProvider().getDataPath();
    } catch (const std::exception&) {
    }
    exportFlow_->exportNote(tab->editorController(), tab->titleController()->text(), storage);
}

void NotesScreen::printActiveNote(bool preview) {
    const std::shared_ptr<TabResources> tab = right_->editorPanel()->shownTab();
    if (!tab)
        return;
    if (preview)
        exportFlow_->previewNote(tab->editorController(), tab->titleController()->text());
    else
        exportFlow_->printNote(tab->editorController(), tab->titleController()->text());
}

void NotesScreen::onSaveShortcut() {
    debugLog(QStringLiteral("Ctrl + S pressed, calling _saveNote for note: ") +
             right_->editorPanel()->shownFilePath().value_or(QStringLiteral("Untitled")));
    const NotesScreenState& state = workspace_->notifier().state();
    if (state.activeNoteIndex != -1 && !state.openNotes.isEmpty())
        workspace_->_saveNote();
    else
        debugLog(QStringLiteral("No active note to save"));
}

void NotesScreen::createNoteFromKeyboard() {
    const NotesScreenState& state = workspace_->notifier().state();
    const OpenNote* active = nullptr;
    if (state.activeNoteIndex >= 0 && state.activeNoteIndex < state.openNotes.size())
        active = &state.openNotes[state.activeNoteIndex];
    const QString folder = folderForNewNote(active, state.dataPath.value_or(QString()));
    if (!folder.isEmpty())
        workspace_->_createNote(folder);
}

void NotesScreen::switchTabBy(int step) {
    const NotesScreenState& state = workspace_->notifier().state();
    const int count = static_cast<int>(state.openNotes.size());
    if (count == 0)
        return;
    const int from = state.activeNoteIndex < 0 ? 0 : state.activeNoteIndex;
    workspace_->switchToTab(((from + step) % count + count) % count);
}

void NotesScreen::refresh() {
    refreshLeft();
    refreshRight();
}

void NotesScreen::refreshLeft() {
    // A copy: what is called from here may install a new record.
    const NotesScreenState state = workspace_->notifier().state();
    syncIgnoreBar_->setRoot(state.dataPath.value_or(QString()));
    left_->showState(state, *scope_.noteViewModelProvider().state(), dataPathError_,
                     scope_.selectedPath().value());
    if (keys_ != nullptr)
        keys_->leftPanelChanged();
}

void NotesScreen::refreshRight() {
    // A copy: what is called from here may install a new record.
    const NotesScreenState state = workspace_->notifier().state();
    right_->showState(state, *scope_.noteViewModelProvider().state());
}

void NotesScreen::updatePanelWidth() {
    const QWidget* win = window();
    left_->setFixedWidth(static_cast<int>(win->width() * kLeftShare));
}

void NotesScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updatePanelWidth();
}

void NotesScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updatePanelWidth();
    // Without a focus of its own the window would give it to the search field, whose caret
    // starts a search: the tree takes it instead. It is where the keyboard starts, so it is
    // marked as a Tab move is, not left for the user to find.
    if (window()->focusWidget() == nullptr)
        keys_->focusLeftListFirst();
}

void NotesScreen::changePath() {
    // Changing the folder closes every tab: unsaved text would go without a word.
    if (!scope_.hasAnyUnsavedChangesProvider().value()) {
        changePathNow();
        return;
    }
    if (!overlay_)
        return;
    QPointer<NotesScreen> self(this);
    auto* question = new ConfirmationDialog(
        tr("Unsaved Changes"),
        tr("You have unsaved changes. Are you sure you want to change the storage "
           "folder without saving?"),
        tr("Discard and Change"), theme::kDestructive,
        [self] {
            if (self)
                self->changePathNow();
        },
        [] {});
    question->keepEnterFromAnswering();
    overlay_->showDialog(question);
}

void NotesScreen::changePathNow() {
    // A save or deletion still being written reloads the store when it ends, from the storage
    // path: cleared before that, the reload would bring back the default folder and use it.
    if (workspace_->hasWorkInFlight()) {
        auto waiting = std::make_shared<QMetaObject::Connection>();
        *waiting = connect(workspace_, &NotesWorkspace::workFinished, this, [this, waiting] {
            disconnect(*waiting);
            changePathNow();
        });
        return;
    }
    const QString currentStore = workspace_->notifier().state().dataPath.value_or(QString());
    // config.json stays as it is until setup stores another folder: a cancelled setup leaves
    // the store in use, and so does a program that ends meanwhile.
    NoteRepository::forgetCachedDataPath();
    workspace_->notifier().resetState();
    workspace_->notifier().clearSelectedNote();
    left_->forgetRoot();
    openSetupThenReinitialize(currentStore);
}

void NotesScreen::changeDataPath() {
    NoteRepository::forgetCachedDataPath();
    openSetupThenReinitialize(workspace_->notifier().state().dataPath.value_or(QString()));
}

void NotesScreen::openSetupThenReinitialize(const QString& currentStore) {
    if (!openSetup_)
        return;
    QPointer<NotesScreen> self(this);
    openSetup_(currentStore, [self] {
        // A screen released meanwhile leaves this to its successor's own start-up.
        if (self)
            self->initializeWorkspace();
    });
}

} // namespace kelvara
