#include "unsaved_changes.h"

#include <QTimer>
#include <algorithm>

namespace kelvara {

bool _hasUnsavedChanges(const OpenNote& tab) {
    TabResources& resources = *tab.resources;
    if (resources.isReleased())
        return false;
    const QString& title = resources.titleController()->text();
    if (!tab.note) {
        if (!title.isEmpty())
            return true;
        return resources.bodyDiffersFrom(std::nullopt);
    }
    if (title.trimmed() != tab.note->title.trimmed())
        return true;
    return resources.bodyDiffersFrom(tab.savedContent);
}

bool showsTextOnNoDisk(const OpenNote& tab) {
    return tab.filePath && !tab.resources->isReleased() &&
           tab.resources->diskState() != DiskState::Unchanged;
}

int tabsShowingTextOnNoDisk(const NotesScreenState& state) {
    return static_cast<int>(
        std::count_if(state.openNotes.begin(), state.openNotes.end(),
                      [](const OpenNote& tab) { return showsTextOnNoDisk(tab); }));
}

UnsavedChangesTracker::UnsavedChangesTracker(NotesScreenStateNotifier& notifier, FlagCell& flag,
                                             QObject* parent)
    : QObject(parent), notifier_(notifier), flag_(flag),
      // Without tabs the flag's initial false is already the answer.
      dirty_(!notifier.state().openNotes.isEmpty()) {
    connect(&notifier_, &NotesScreenStateNotifier::changed, this,
            &UnsavedChangesTracker::markDirty);
    flag_.setBeforeRead([this] { refresh(); });
}

UnsavedChangesTracker::~UnsavedChangesTracker() {
    flag_.setBeforeRead({});
}

void UnsavedChangesTracker::markDirty() {
    dirty_ = true;
    if (scheduled_)
        return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        scheduled_ = false;
        refresh();
    });
}

bool UnsavedChangesTracker::inputsMoved() const {
    const QList<OpenNote>& tabs = notifier_.state().openNotes;
    if (static_cast<size_t>(tabs.size()) != seen_.size())
        return true;
    for (qsizetype i = 0; i < tabs.size(); ++i) {
        const TabResources& r = *tabs[i].resources;
        if (seen_[static_cast<size_t>(i)] !=
            std::pair{r.documentRevision(), r.titleController()->revision()})
            return true;
    }
    return false;
}

void UnsavedChangesTracker::refresh() {
    if (!dirty_ && !inputsMoved())
        return;
    dirty_ = false;
    ++computations_;
    const QList<OpenNote>& tabs = notifier_.state().openNotes;
    seen_.clear();
    for (const OpenNote& tab : tabs)
        seen_.emplace_back(tab.resources->documentRevision(),
                           tab.resources->titleController()->revision());
    bool any = false;
    for (const OpenNote& tab : tabs) {
        if (_hasUnsavedChanges(tab)) {
            any = true;
            break;
        }
    }
    flag_.set(any);
}

} // namespace kelvara
