#pragma once

#include "session/open_note.h"

#include <QObject>
#include <functional>
#include <memory>

namespace kelvara {

class FlowContext;
class SaveFlow;
class TabResources;

// Closing tabs: at once when nothing is unsaved, after the unsaved-changes question otherwise;
// the tab to the left of the closed one becomes active.
class CloseFlow : public QObject {
    Q_OBJECT
public:
    CloseFlow(FlowContext& context, SaveFlow& save, QObject* parent = nullptr);

    void _closeNote(int index);
    void _cancelNewNote();
    void _updateActiveNoteFocus(int closedIndex);
    // Removes the tab, releases its resources and activates its left neighbour.
    void closeTab(const std::shared_ptr<TabResources>& tab);

private:
    void _showUnsavedChangesDialog(std::function<void()> onSave, std::function<void()> onDiscard,
                                   std::function<void()> onCancel);
    // The question for a tab with unsaved changes: "Save" saves that tab and closes it once
    // saved, "Discard" closes it, the close icon keeps it.
    void askBeforeClosing(const std::shared_ptr<TabResources>& tab);
    // The question for a tab with nothing unsaved whose file was changed or removed outside:
    // the text it shows is then on no disk. "Close" closes it, "Save as Copy" saves it as a
    // copy and closes it once saved, Cancel keeps it.
    void askBeforeClosingMarked(const std::shared_ptr<TabResources>& tab);

    FlowContext& context_;
    SaveFlow& save_;
};

} // namespace kelvara
