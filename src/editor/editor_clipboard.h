#pragma once

#include "core/note_document.h"

#include <QMimeData>
#include <QTextCursor>

namespace kelvara::editor {

class EditorController;

// The clipboard type that carries a copied piece of a note document in its stored form, so a
// copy inside the editor keeps every attribute.
inline constexpr char kNoteFragmentMimeType[] = "application/x-kelvara-note-fragment";

QMimeData* mimeForSelection(const EditorController& controller, const QTextCursor& selection);
bool canInsertMime(const QMimeData* source);
// Our own fragments keep their formatting; HTML from other programs brings what the stored
// form can hold (bold, italic, underline, strikethrough, links, headings, lists); anything
// else comes in as plain text.
void insertMime(EditorController& controller, const QMimeData* source);

std::vector<NoteOperation> operationsFromHtml(const QString& html);

} // namespace kelvara::editor
