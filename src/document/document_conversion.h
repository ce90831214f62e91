#pragma once

#include "core/note_document.h"

#include <QByteArray>
#include <QTextCursor>
#include <QTextDocument>
#include <vector>

namespace kelvara::editor {

// Fills an empty text document with a stored document. Text characters keep only their inline
// attributes and line breaks only their line attributes: that is all a stored document can
// show, and a document this program wrote never holds anything else.
void loadDocument(QTextDocument& target, const NoteDocument& source);

// Inserts a piece of a document at the cursor, replacing its selection, the way a paste does:
// each line break brings its line attributes to the line it ends, and the text after the
// cursor keeps the attributes its line had.
void insertOperations(QTextCursor& cursor, const std::vector<NoteOperation>& operations);

// Puts a stored document in place of everything a document holds, as one step that undo takes
// back: a document that keeps its history (an open tab's) is changed, not filled afresh.
void replaceDocument(QTextDocument& target, const NoteDocument& source);

// The stored form of the whole document (ends with the final line break). A document filled by
// loadDocument keeps each line's form between calls, so after an edit only the lines it touched
// are written again.
QByteArray serializeDocument(const QTextDocument& document);
// The same, written afresh from every line whether or not the document keeps their forms.
QByteArray serializeDocumentAfresh(const QTextDocument& document);
// The stored form of the characters in [from, to), without a line break added at the end.
QByteArray serializeRange(const QTextDocument& document, int from, int to);

} // namespace kelvara::editor
