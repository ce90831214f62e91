#include "content_search_flow.h"

#include "core/debug_log.h"
#include "document/editor_controller.h"
#include "flow_context.h"
#include "open_flow.h"
#include "search_flow.h"
#include "session/text_controller.h"

#include <QTextDocument>
#include <QTimer>

namespace kelvara {

namespace {

void overwrite(QString& text) {
    if (text.isDetached())
        std::fill(text.begin(), text.end(), QChar(u' '));
    text.clear();
}

} // namespace

ContentSearchFlow::ContentSearchFlow(FlowContext& context, OpenFlow& open, SearchFlow& names,
                                     QObject* parent)
    : QObject(parent), context_(context), open_(open), names_(names) {
    connect(&search_, &ContentSearch::hitsFound, this, &ContentSearchFlow::hitsFound);
    connect(&search_, &ContentSearch::countsChanged, this,
            [this](const ContentSearchCounts& counts) {
                counts_ = counts;
                emit countsChanged(counts);
            });
    connect(&search_, &ContentSearch::finished, this, [this](const ContentSearchCounts& counts) {
        counts_ = counts;
        // Not one file opened, and some would with another password: most likely a typing
        // slip. The password goes and the prompt asks again; what the tabs gave stays shown.
        if (search_.hasPassword() && counts.searched == tabsSearched_ && counts.otherPassword > 0) {
            passwordOpenedNothing_ = true;
            search_.forget();
        }
        emit countsChanged(counts);
        emit stateChanged();
    });
    // A reload follows every change of the store: the shown search runs again, deciphering
    // only the files that changed.
    connect(&context_.viewModel(), &NoteViewModel::stateChanged, this, [this] {
        if (context_.viewModel().state()->kind != NoteLoadState::Kind::Loaded)
            return;
        search_.storeChanged();
        if (mode_ == Mode::Contents && !needle_.isEmpty())
            run();
    });
    // A note opened from a hit shows its first match once its tab is there.
    connect(&context_.notifier(), &NotesScreenStateNotifier::changed, this, [this] {
        if (!pendingOpen_)
            return;
        for (const OpenNote& tab : context_.state().openNotes)
            if (tab.filePath == pendingOpen_) {
                // Held here: the selection installs a new record, and `tab` goes with the old.
                const std::shared_ptr<TabResources> resources = tab.resources;
                pendingOpen_.reset();
                selectFirstMatch(resources);
                return;
            }
    });
    connect(&open_, &OpenFlow::openingEnded, this, [this] {
        // Abandoned, or shown by now: either way nothing is waited for any more.
        QTimer::singleShot(0, this, [this] { pendingOpen_.reset(); });
    });
}

quint64 ContentSearchFlow::tabId(const TabResources* tab) {
    return static_cast<quint64>(reinterpret_cast<quintptr>(tab));
}

void ContentSearchFlow::attachSearchHandler(TextController* searchController) {
    searchController_ = searchController;
    connect(searchController, &TextController::changed, this, &ContentSearchFlow::textChanged);
}

void ContentSearchFlow::setMode(Mode mode) {
    if (mode == mode_)
        return;
    mode_ = mode;
    debugLog(mode == Mode::Contents ? QStringLiteral("Search mode: contents")
                                    : QStringLiteral("Search mode: names"));
    names_.setSuspended(mode == Mode::Contents);
    if (mode == Mode::Names) {
        endSession();
        names_.runSearch();
    } else {
        textChanged();
    }
    emit modeChanged(mode);
    emit stateChanged();
}

void ContentSearchFlow::setWholeWords(bool on) {
    if (on == options_.wholeWords)
        return;
    options_.wholeWords = on;
    if (mode_ == Mode::Contents && !needle_.isEmpty())
        run();
}

bool ContentSearchFlow::needsPassword() const {
    return mode_ == Mode::Contents && searchController_ && !searchController_->text().isEmpty() &&
           !search_.hasPassword();
}

void ContentSearchFlow::submitPassword(const QString& password) {
    passwordOpenedNothing_ = false;
    search_.setPassword(password);
    if (mode_ == Mode::Contents)
        run();
}

void ContentSearchFlow::textChanged() {
    if (mode_ != Mode::Contents || !searchController_)
        return;
    const QString text = searchController_->text();
    if (text.isEmpty()) {
        endSession();
        return;
    }
    // A caret moved: the same text is not looked for again.
    if (text == needle_)
        return;
    run();
}

void ContentSearchFlow::run() {
    if (!searchController_)
        return;
    needle_ = searchController_->text();
    counts_ = ContentSearchCounts();
    emit resultsCleared();
    const FlowResult<QString> root =
        attempt([this] { return context_.repository().getDataPath(); });
    QList<OpenTabText> tabs;
    for (const OpenNote& tab : context_.state().openNotes) {
        if (!tab.resources || tab.resources->isReleased())
            continue;
        const QString title = tab.titleController()->text().trimmed();
        tabs.append({tabId(tab.resources.get()), tab.filePath.value_or(QString()),
                     title.isEmpty() ? tr("Untitled") : title,
                     tab.editorController()->document()->toPlainText()});
    }
    tabsSearched_ = static_cast<int>(tabs.size());
    search_.search(root ? root.value() : QString(), needle_, options_, std::move(tabs));
    emit stateChanged();
}

void ContentSearchFlow::endSession() {
    const bool had = search_.hasPassword() || !needle_.isEmpty() || search_.isRunning();
    search_.forget();
    needle_.clear();
    counts_ = ContentSearchCounts();
    passwordOpenedNothing_ = false;
    pendingOpen_.reset();
    if (had)
        debugLog(QStringLiteral("Content search ended"));
    emit resultsCleared();
    emit stateChanged();
}

void ContentSearchFlow::openHit(const ContentHit& hit) {
    const NotesScreenState& state = context_.state();
    for (qsizetype i = 0; i < state.openNotes.size(); ++i) {
        const OpenNote& tab = state.openNotes[i];
        const bool same = hit.tabId() != 0 ? tabId(tab.resources.get()) == hit.tabId()
                                           : !hit.path().isEmpty() && tab.filePath == hit.path();
        if (!same)
            continue;
        const std::shared_ptr<TabResources> resources = tab.resources;
        open_.switchToTab(static_cast<int>(i));
        selectFirstMatch(resources);
        return;
    }
    if (!hit.path().isEmpty())
        openStoredNote(hit);
}

void ContentSearchFlow::openStoredNote(const ContentHit& hit) {
    const QString path = hit.path();
    debugLog(QStringLiteral("Content search result opened: ") + path);
    const std::optional<Note> note = OpenFlow::_readNoteFromFile(path);
    if (!note) {
        context_.toastError(tr("This note cannot be read any more"));
        return;
    }
    std::optional<QString> plain = search_.decipher(note->content.toLatin1());
    if (!plain) {
        // Changed since it was found: its password is asked as for any note.
        open_._verifyAndShowNote(*note, path);
        return;
    }
    pendingOpen_ = path;
    open_.openVerifiedNote(*note, path, *plain);
    overwrite(*plain);
}

void ContentSearchFlow::selectFirstMatch(const std::shared_ptr<TabResources>& tab) {
    if (!tab || tab->isReleased())
        return;
    editor::EditorController* editor = tab->editorController();
    const std::vector<int> matches =
        editor::findAllInDocument(*editor->document(), needle_, options_);
    if (!matches.empty())
        editor->setSelection(matches.front(), matches.front() + static_cast<int>(needle_.size()));
    context_.restoreFocus(tab);
}

} // namespace kelvara
