#pragma once

#include "notes_screen_state.h"
#include "open_note.h"
#include "state_cells.h"

#include <QObject>
#include <vector>

namespace kelvara {

// Whether a tab differs from the state of its last opening or saving: its title (trimmed, for a
// stored note; as typed, for a new one) or its serialised document.
bool _hasUnsavedChanges(const OpenNote& tab);

// Whether a tab shows text that no file holds any more: its note was changed or removed
// outside the program since it was read. Closing the tab, or quitting, loses that text.
bool showsTextOnNoDisk(const OpenNote& tab);
// How many of the open tabs do.
int tabsShowingTextOnNoDisk(const NotesScreenState& state);

// Feeds `hasAnyUnsavedChangesProvider` from the workspace record. Typing replaces the record on
// every keystroke; the flag is recomputed once per event-loop turn after that, and at once
// whenever somebody reads it, so a reader never sees a stale answer.
class UnsavedChangesTracker : public QObject {
    Q_OBJECT
public:
    UnsavedChangesTracker(NotesScreenStateNotifier& notifier, FlagCell& flag,
                          QObject* parent = nullptr);
    ~UnsavedChangesTracker() override;

    // Recomputes now if anything may have changed since the last computation.
    void refresh();

    // How often the flag was computed (for the benchmarks).
    quint64 computations() const { return computations_; }

private:
    void markDirty();
    bool inputsMoved() const;

    NotesScreenStateNotifier& notifier_;
    FlagCell& flag_;
    bool dirty_;
    bool scheduled_ = false;
    quint64 computations_ = 0;
    // What the last computation saw of each tab, to notice edits that replaced no record.
    std::vector<std::pair<quint64, quint64>> seen_;
};

} // namespace kelvara
