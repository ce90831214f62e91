#include "document_conversion.h"

#include "editor_format.h"

#include <QTextBlock>

namespace kelvara::editor {

namespace {

class Inserter {
public:
    Inserter(QTextCursor& cursor, QTextBlockFormat rest)
        : cursor_(cursor), rest_(std::move(rest)) {}

    void text(QStringView text, const QTextCharFormat& format) {
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!needsStandIn(text[i]))
                continue;
            if (i > start)
                cursor_.insertText(text.mid(start, i - start).toString(), format);
            QTextCharFormat standIn = format;
            standIn.setProperty(kLiteralCharProperty, int(text[i].unicode()));
            cursor_.insertText(QString(QChar(kLiteralStandIn)), standIn);
            start = i + 1;
        }
        if (start < text.size())
            cursor_.insertText(start == 0 ? text.toString() : text.mid(start).toString(), format);
    }

    // Ends the cursor's line with line attributes `line`; the new line after it gets the
    // attributes the line had where the insertion began.
    void lineBreak(const QByteArray& line, bool endOfDocument) {
        const QTextBlockFormat format = blockFormatFor(line);
        if (cursor_.blockFormat() != format)
            cursor_.setBlockFormat(format);
        if (!endOfDocument)
            cursor_.insertBlock(rest_, QTextCharFormat());
    }

private:
    QTextCursor& cursor_;
    QTextBlockFormat rest_;
};

void insert(QTextCursor& cursor, const std::vector<NoteOperation>& operations, bool wholeDocument) {
    Inserter inserter(cursor, wholeDocument ? blockFormatFor(QByteArray()) : cursor.blockFormat());
    for (std::size_t k = 0; k < operations.size(); ++k) {
        const NoteOperation& op = operations[k];
        const QByteArray inlineAttributes = inlinePart(op.attributes);
        if (op.isEmbed()) {
            cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                              embedFormatFor(op.embed->toJson(), inlineAttributes));
            continue;
        }
        const QTextCharFormat format = charFormatFor(inlineAttributes);
        const QByteArray line = linePart(op.attributes);
        const bool lastOperation = k + 1 == operations.size();
        QStringView rest(op.text);
        while (!rest.isEmpty()) {
            const qsizetype breakAt = rest.indexOf(QLatin1Char('\n'));
            if (breakAt < 0) {
                inserter.text(rest, format);
                break;
            }
            if (breakAt > 0)
                inserter.text(rest.left(breakAt), format);
            rest = rest.mid(breakAt + 1);
            inserter.lineBreak(line, wholeDocument && lastOperation && rest.isEmpty());
        }
    }
}

class Serializer {
public:
    void fragment(const QTextFragment& fragment, int from, int to) {
        const QTextCharFormat format = fragment.charFormat();
        const int start = std::max(from, fragment.position());
        const int end = std::min(to, fragment.position() + fragment.length());
        if (start >= end)
            return;
        const QByteArray attributes = inlineAttributes(format);
        if (format.objectType() == kEmbedObjectType) {
            const QByteArray embed = format.property(kEmbedProperty).toByteArray();
            for (int i = start; i < end; ++i)
                writer_.addEmbed(embed, attributes);
            return;
        }
        QString text = fragment.text();
        if (start != fragment.position() || end != fragment.position() + fragment.length())
            text = text.mid(start - fragment.position(), end - start);
        if (format.hasProperty(kLiteralCharProperty)) {
            const QChar literal(static_cast<char16_t>(format.intProperty(kLiteralCharProperty)));
            for (QChar& c : text) {
                if (c.unicode() == kLiteralStandIn)
                    c = literal;
            }
        }
        writer_.addText(text, attributes);
    }

    void lineBreak(const QTextBlock& block) {
        writer_.addText(u"\n", lineAttributes(block.blockFormat()));
    }

    QByteArray finish() { return writer_.finish(); }

private:
    NoteDocumentWriter writer_;
};

} // namespace

void loadDocument(QTextDocument& target, const NoteDocument& source) {
    const bool undo = target.isUndoRedoEnabled();
    target.setUndoRedoEnabled(false);
    target.clear();
    QTextCursor cursor(&target);
    cursor.beginEditBlock();
    cursor.setBlockFormat(blockFormatFor(QByteArray()));
    insert(cursor, source.operations, true);
    cursor.endEditBlock();
    target.setUndoRedoEnabled(undo);
    target.setModified(false);
}

void insertOperations(QTextCursor& cursor, const std::vector<NoteOperation>& operations) {
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    insert(cursor, operations, false);
    cursor.endEditBlock();
}

QByteArray serializeDocument(const QTextDocument& document) {
    return serializeRange(document, 0, document.characterCount());
}

QByteArray serializeRange(const QTextDocument& document, int from, int to) {
    Serializer serializer;
    for (QTextBlock block = document.findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            serializer.fragment(it.fragment(), from, to);
        const int separator = block.position() + block.length() - 1;
        if (separator >= from && separator < to)
            serializer.lineBreak(block);
    }
    return serializer.finish();
}

} // namespace kelvara::editor
