#pragma once

#include "core/note_document_json.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QMenu;
class QToolButton;

namespace kelvara::editor {

class EditorController;
class LinkPrompt;

// The formatting toolbar: nine groups separated by thin dividers (inline formats and colours,
// direction, alignment, indentation, heading, lists and code, quote, link and rule, undo and
// redo). Every button acts on the bound controller's selection and its toggles follow the
// state at the caret.
class EditorToolbar : public QWidget {
    Q_OBJECT

public:
    explicit EditorToolbar(QWidget* parent = nullptr);
    explicit EditorToolbar(EditorController* controller, QWidget* parent = nullptr);

    void setController(EditorController* controller);
    EditorController* controller() const { return controller_; }

    // The link prompt, open after the link button was pressed.
    LinkPrompt* linkPrompt() const { return linkPrompt_; }

private:
    // The formats at the caret that the toggles show.
    struct CaretFormat {
        NoteJson inlineState = NoteJson::object();
        NoteJson line = NoteJson::object();
        QString direction;
        QString alignment;
        QString block;
    };
    // When a toggle shows as checked; null for a button that is no toggle.
    using CheckedWhen = bool (*)(const CaretFormat&);

    QToolButton* addButton(QHBoxLayout* layout, const char* name, const char* icon,
                           const QString& tip, CheckedWhen checkedWhen,
                           std::function<void()> action);
    QToolButton* addColourButton(QHBoxLayout* layout, const char* name, const char* icon,
                                 const QString& tip, const char* key, const QString& emptyLabel);
    void addDivider(QHBoxLayout* layout);
    void openLinkPrompt();
    void refresh();

    QPointer<EditorController> controller_;
    QList<QMetaObject::Connection> connections_;
    // Kept as they are built, so a refresh on every keystroke looks nothing up.
    std::vector<std::pair<QToolButton*, CheckedWhen>> buttons_;
    QToolButton* link_ = nullptr;
    QToolButton* undo_ = nullptr;
    QToolButton* redo_ = nullptr;
    QComboBox* heading_ = nullptr;
    LinkPrompt* linkPrompt_ = nullptr;
};

} // namespace kelvara::editor
