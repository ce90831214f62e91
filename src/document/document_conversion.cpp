#include "document_conversion.h"

#include "document_serializer.h"
#include "editor_format.h"

#include <QTextBlock>
#include <utility>
#include <vector>

namespace kelvara::editor {

namespace {

// Inserts text run by run. The cursor's calls each copy and look up the format and ask for the
// line's format, which cost more than the piece of text they add, so consecutive text with one
// format is gathered and inserted at once; a plain line break whose next line keeps the format
// joins it too, since the cursor then ends the line exactly as an inserted line would.
class Inserter {
public:
    Inserter(QTextCursor& cursor, QTextBlockFormat rest)
        : cursor_(cursor), rest_(std::move(rest)), current_(cursor.blockFormat()) {}

    void text(QStringView text, const QTextCharFormat& format) {
        qsizetype start = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!needsStandIn(text[i]))
                continue;
            if (i > start)
                gather(text.mid(start, i - start), format);
            QTextCharFormat standIn = format;
            standIn.setProperty(kLiteralCharProperty, int(text[i].unicode()));
            flush();
            cursor_.insertText(QString(QChar(kLiteralStandIn)), standIn);
            start = i + 1;
        }
        if (start < text.size())
            gather(text.mid(start), format);
    }

    void embed(const QTextCharFormat& format) {
        flush();
        cursor_.insertText(QString(QChar::ObjectReplacementCharacter), format);
    }

    // Ends the cursor's line with the format of its line attributes; the new line after it
    // gets the attributes the line had where the insertion began.
    void lineBreak(const QTextBlockFormat& format, bool endOfDocument) {
        if (!endOfDocument && format == current_ && rest_ == current_ &&
            (pending_.isEmpty() || pendingFormat_ == plain_)) {
            if (pending_.isEmpty())
                pendingFormat_ = plain_;
            pending_.append(QLatin1Char('\n'));
            return;
        }
        flush();
        if (current_ != format) {
            cursor_.setBlockFormat(format);
            current_ = format;
        }
        if (!endOfDocument) {
            cursor_.insertBlock(rest_, plain_);
            current_ = rest_;
        }
    }

    void finish() { flush(); }

private:
    void gather(QStringView text, const QTextCharFormat& format) {
        if (!pending_.isEmpty() && pendingFormat_ != format)
            flush();
        if (pending_.isEmpty())
            pendingFormat_ = format;
        pending_.append(text);
    }

    void flush() {
        if (pending_.isEmpty())
            return;
        cursor_.insertText(pending_, pendingFormat_);
        // Keeps its capacity for the next run: the document copied the text.
        pending_.truncate(0);
    }

    QTextCursor& cursor_;
    QTextBlockFormat rest_;
    QTextBlockFormat current_; // the cursor's line's, known without asking the document
    const QTextCharFormat plain_;
    QString pending_;
    QTextCharFormat pendingFormat_;
};

// The formats for one attribute set. A document repeats a few sets over and over, so each is
// split and turned into formats once per load instead of once per operation.
struct Formats {
    QByteArray inlineAttributes;
    QTextCharFormat charFormat;
    QTextBlockFormat blockFormat;
};

class FormatCache {
public:
    const Formats& at(const NoteJson& attributes) {
        for (const auto& [key, formats] : entries_) {
            if (key == attributes)
                return formats;
        }
        Formats formats;
        formats.inlineAttributes = inlinePart(attributes);
        formats.charFormat = charFormatFor(formats.inlineAttributes);
        formats.blockFormat = blockFormatFor(linePart(attributes));
        // A document with very many different sets keeps only the first ones here.
        if (entries_.size() >= kMaxEntries) {
            spare_ = std::move(formats);
            return spare_;
        }
        return entries_.emplace_back(attributes, std::move(formats)).second;
    }

private:
    static constexpr std::size_t kMaxEntries = 64;
    std::vector<std::pair<NoteJson, Formats>> entries_;
    Formats spare_;
};

void insert(QTextCursor& cursor, const std::vector<NoteOperation>& operations, bool wholeDocument) {
    Inserter inserter(cursor, wholeDocument ? blockFormatFor(QByteArray()) : cursor.blockFormat());
    FormatCache cache;
    for (std::size_t k = 0; k < operations.size(); ++k) {
        const NoteOperation& op = operations[k];
        const Formats& formats = cache.at(op.attributes);
        if (op.isEmbed()) {
            inserter.embed(embedFormatFor(op.embed->toJson(), formats.inlineAttributes));
            continue;
        }
        const bool lastOperation = k + 1 == operations.size();
        QStringView rest(op.text);
        while (!rest.isEmpty()) {
            const qsizetype breakAt = rest.indexOf(QLatin1Char('\n'));
            if (breakAt < 0) {
                inserter.text(rest, formats.charFormat);
                break;
            }
            if (breakAt > 0)
                inserter.text(rest.left(breakAt), formats.charFormat);
            rest = rest.mid(breakAt + 1);
            inserter.lineBreak(formats.blockFormat,
                               wholeDocument && lastOperation && rest.isEmpty());
        }
    }
    inserter.finish();
}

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
    keepLineForms(target);
}

void insertOperations(QTextCursor& cursor, const std::vector<NoteOperation>& operations) {
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    insert(cursor, operations, false);
    cursor.endEditBlock();
}

void replaceDocument(QTextDocument& target, const NoteDocument& source) {
    QTextCursor cursor(&target);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.setBlockFormat(blockFormatFor(QByteArray()));
    cursor.setBlockCharFormat(QTextCharFormat());
    insert(cursor, source.operations, true);
    cursor.endEditBlock();
}

QByteArray serializeDocument(const QTextDocument& document) {
    return writeDocument(document);
}

QByteArray serializeDocumentAfresh(const QTextDocument& document) {
    return writeDocumentAfresh(document);
}

QByteArray serializeRange(const QTextDocument& document, int from, int to) {
    return writeRange(document, from, to, QStringView());
}

} // namespace kelvara::editor
