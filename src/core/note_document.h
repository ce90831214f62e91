#pragma once

#include "core/note_document_json.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace kelvara {

// One non-text item of a document. The only kind the editor makes is the horizontal rule
// ("hr", block); other kinds read from a file are carried through unchanged.
struct NoteEmbed {
    std::string type;
    bool isInline = false;
    NoteJson data = NoteJson::object(); // the embed's own members, in the order read

    // The stored object: data members first, then "_type" and "_inline".
    QByteArray toJson() const;
    bool operator==(const NoteEmbed& other) const = default;
};

// One insert operation: a run of text or one embed, with its attributes in the order they
// were set (or read).
struct NoteOperation {
    QString text;
    std::optional<NoteEmbed> embed;
    NoteJson attributes = NoteJson::object();

    bool isEmbed() const { return embed.has_value(); }
    bool operator==(const NoteOperation& other) const = default;
};

// The rich-text document of a note's body in its stored form: a JSON array of insert
// operations. Line formatting rides on the "\n" that ends the line.
class NoteDocument {
public:
    // The empty document: one "\n".
    static NoteDocument empty();

    // Throws FormatError when the text is not a document this format admits. The error never
    // quotes the text. A document that does not end with a line break gets one, unless the
    // text is a piece of a document (a copied selection) and `whole` is false.
    static NoteDocument parse(QStringView text, bool whole = true);
    static NoteDocument parse(const QByteArray& utf8, bool whole = true);

    // The compact stored form; deterministic, and a parsed stored text comes back unchanged.
    QByteArray toJson() const;

    // Characters including the final line break; an embed counts as one.
    qsizetype length() const;

    std::vector<NoteOperation> operations;
};

// The attribute keys a stored document may hold, and which of them format a whole line.
bool isKnownAttribute(std::string_view key);
bool isLineAttribute(std::string_view key);

// Equal attribute sets (same keys and values in any order), given as compact JSON objects
// (empty for none).
bool sameAttributes(const QByteArray& a, const QByteArray& b);

// Writes the stored form piece by piece, joining adjacent text with equal attributes into one
// operation. Attributes are given as their compact JSON object, empty for none.
class NoteDocumentWriter {
public:
    NoteDocumentWriter();
    void addText(QStringView text, const QByteArray& attributes);
    void addEmbed(const QByteArray& embedJson, const QByteArray& attributes);
    QByteArray finish();

private:
    void closeText();
    void beginOperation();

    QByteArray out_;
    // The open text operation: its attributes, and a high surrogate held back in case the next
    // piece starts with its low half.
    bool textOpen_ = false;
    QByteArray openAttributes_;
    char16_t heldHigh_ = 0;
    bool first_ = true;
};

} // namespace kelvara
