#include "close_flow.h"

#include "core/debug_log.h"
#include "dialogs/choice_dialog.h"
#include "dialogs/overlay_layer.h"
#include "dialogs/unsaved_changes_dialog.h"
#include "document/editor_controller.h"
#include "flow_context.h"
#include "save_flow.h"
#include "session/unsaved_changes.h"

#include <QPointer>

namespace kelvara {

CloseFlow::CloseFlow(FlowContext& context, SaveFlow& save, QObject* parent)
    : QObject(parent), context_(context), save_(save) {}

void CloseFlow::_showUnsavedChangesDialog(std::function<void()> onSave,
                                          std::function<void()> onDiscard,
                                          std::function<void()> onCancel) {
    if (!context_.overlay())
        return;
    auto* dialog =
        new UnsavedChangesDialog(std::move(onSave), std::move(onDiscard), std::move(onCancel));
    context_.overlay()->showDialog(dialog);
}

void CloseFlow::closeTab(const std::shared_ptr<TabResources>& tab) {
    const int index = context_.notifier().indexOfTab(tab.get());
    if (index < 0)
        return;
    context_.notifier().removeOpenNote(index);
    tab->release();
    _updateActiveNoteFocus(index);
}

void CloseFlow::askBeforeClosing(const std::shared_ptr<TabResources>& tab) {
    QPointer<CloseFlow> self(this);
    _showUnsavedChangesDialog(
        [self, tab] {
            if (!self)
                return;
            const int at = self->context_.notifier().indexOfTab(tab.get());
            if (at < 0)
                return;
            // The save saves the active tab: the one asked about becomes it.
            if (self->context_.state().activeNoteIndex != at)
                self->context_.notifier().setActiveNoteIndex(at);
            self->save_._saveNote([self, tab] {
                if (self)
                    self->closeTab(tab);
            });
        },
        [self, tab] {
            if (self)
                self->closeTab(tab);
        },
        [] {});
}

void CloseFlow::askBeforeClosingMarked(const std::shared_ptr<TabResources>& tab) {
    if (!context_.overlay())
        return;
    QPointer<CloseFlow> self(this);
    auto* dialog = new ChoiceDialog(
        tr("Not Saved Anywhere"),
        tr("The text shown here is not saved anywhere: the note was changed or removed outside "
           "Kelvara."),
        {{QStringLiteral("closeButton"), tr("Close"),
          [self, tab] {
              if (self)
                  self->closeTab(tab);
          }},
         {QStringLiteral("saveCopyButton"), tr("Save as Copy"),
          [self, tab] {
              if (!self)
                  return;
              const int at = self->context_.notifier().indexOfTab(tab.get());
              if (at < 0)
                  return;
              if (self->context_.state().activeNoteIndex != at)
                  self->context_.notifier().setActiveNoteIndex(at);
              self->save_.saveCopy(tab, [self, tab] {
                  if (self)
                      self->closeTab(tab);
              });
          }}},
        [self, tab] {
            if (self)
                self->context_.restoreFocus(tab);
        });
    dialog->setObjectName(QStringLiteral("textOnNoDiskDialog"));
    context_.overlay()->showDialog(dialog);
}

void CloseFlow::_closeNote(int index) {
    const NotesScreenState& state = context_.state();
    if (index < 0 || index >= state.openNotes.size())
        return;
    const OpenNote tab = state.openNotes[index];
    const bool unsaved = _hasUnsavedChanges(tab);
    debugLog(QStringLiteral("Closing note: ") + tab.filePath.value_or(QStringLiteral("Untitled")) +
             QStringLiteral(", hasUnsavedChanges=") +
             (unsaved ? QStringLiteral("true") : QStringLiteral("false")));
    if (unsaved)
        askBeforeClosing(tab.resources);
    else if (showsTextOnNoDisk(tab))
        askBeforeClosingMarked(tab.resources);
    else
        closeTab(tab.resources);
}

void CloseFlow::_cancelNewNote() {
    const FlowContext::FoundTab active = context_.active();
    if (!active)
        return;
    const OpenNote& tab = active.record;
    if (!_hasUnsavedChanges(tab)) {
        if (showsTextOnNoDisk(tab)) {
            askBeforeClosingMarked(tab.resources);
            return;
        }
        tab.editorController()->collapseSelectionToStart();
        closeTab(tab.resources);
        return;
    }
    askBeforeClosing(tab.resources);
}

void CloseFlow::_updateActiveNoteFocus(int closedIndex) {
    const int count = static_cast<int>(context_.state().openNotes.size());
    const int next = count == 0 ? -1 : (closedIndex > 0 ? closedIndex - 1 : 0);
    context_.notifier().setActiveNoteIndex(next);
    if (next == -1 || next >= count) {
        debugLog(QStringLiteral("No active note to focus after closing note at index: ") +
                 QString::number(closedIndex));
        return;
    }
    context_.restoreFocus(context_.state().openNotes[next].resources);
}

} // namespace kelvara
