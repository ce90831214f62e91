#include "document_conversion.h"

#include "editor_format.h"

#include <QTextBlock>
#include <optional>
#include <utility>
#include <vector>

namespace kelvara::editor {

namespace {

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
                cursor_.insertText(text.mid(start, i - start).toString(), format);
            QTextCharFormat standIn = format;
            standIn.setProperty(kLiteralCharProperty, int(text[i].unicode()));
            cursor_.insertText(QString(QChar(kLiteralStandIn)), standIn);
            start = i + 1;
        }
        if (start < text.size())
            cursor_.insertText(start == 0 ? text.toString() : text.mid(start).toString(), format);
    }

    // Ends the cursor's line with the format of its line attributes; the new line after it
    // gets the attributes the line had where the insertion began.
    void lineBreak(const QTextBlockFormat& format, bool endOfDocument) {
        if (current_ != format) {
            cursor_.setBlockFormat(format);
            current_ = format;
        }
        if (!endOfDocument) {
            cursor_.insertBlock(rest_, QTextCharFormat());
            current_ = rest_;
        }
    }

private:
    QTextCursor& cursor_;
    QTextBlockFormat rest_;
    QTextBlockFormat current_; // the cursor's line's, known without asking the document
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
            cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                              embedFormatFor(op.embed->toJson(), formats.inlineAttributes));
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
}

// What the writer needs of one character or block format, read once per format: a document
// uses a few formats over and over, and copying a format and looking up its properties for
// every fragment cost more than writing the text.
struct FormatFacts {
    bool known = false;
    QByteArray attributes;
    bool isEmbed = false;
    QByteArray embed;
    std::optional<QChar> literal;
};

// Walks the fragments once, counting positions instead of asking for them: a fragment's or a
// block's position is a walk down the document's tree, and serialising runs on every edit.
class Serializer {
public:
    // `raw` is the document's whole text when the whole document is written, so fragments are
    // read from it without a copy each; empty for a range.
    explicit Serializer(QStringView raw) : raw_(raw) {}

    void fragment(const QTextFragment& fragment, int position, int from, int to) {
        const int length = fragment.length();
        const int start = std::max(from, position);
        const int end = std::min(to, position + length);
        if (start >= end)
            return;
        const FormatFacts& facts = charFacts(fragment);
        if (facts.isEmbed) {
            for (int i = start; i < end; ++i)
                writer_.addEmbed(facts.embed, facts.attributes);
            return;
        }
        QStringView text;
        QString copy;
        if (!raw_.isEmpty() && end <= raw_.size()) {
            text = raw_.sliced(start, end - start);
        } else {
            copy = fragment.text();
            text = QStringView(copy).sliced(start - position, end - start);
        }
        if (facts.literal) {
            QString replaced = text.toString();
            for (QChar& c : replaced) {
                if (c.unicode() == kLiteralStandIn)
                    c = *facts.literal;
            }
            writer_.addText(replaced, facts.attributes);
            return;
        }
        writer_.addText(text, facts.attributes);
    }

    void lineBreak(const QTextBlock& block) {
        FormatFacts& facts = slot(blockFacts_, block.blockFormatIndex());
        if (!facts.known) {
            facts.attributes = lineAttributes(block.blockFormat());
            facts.known = true;
        }
        writer_.addText(u"\n", facts.attributes);
    }

    QByteArray finish() { return writer_.finish(); }

private:
    static FormatFacts& slot(std::vector<FormatFacts>& table, int index) {
        const auto at = static_cast<std::size_t>(std::max(index, 0));
        if (at >= table.size())
            table.resize(at + 1);
        return table[at];
    }

    const FormatFacts& charFacts(const QTextFragment& fragment) {
        FormatFacts& facts = slot(charFacts_, fragment.charFormatIndex());
        if (facts.known)
            return facts;
        const QTextCharFormat format = fragment.charFormat();
        facts.attributes = inlineAttributes(format);
        facts.isEmbed = format.objectType() == kEmbedObjectType;
        if (facts.isEmbed)
            facts.embed = format.property(kEmbedProperty).toByteArray();
        if (format.hasProperty(kLiteralCharProperty))
            facts.literal = QChar(static_cast<char16_t>(format.intProperty(kLiteralCharProperty)));
        facts.known = true;
        return facts;
    }

    QStringView raw_;
    NoteDocumentWriter writer_;
    std::vector<FormatFacts> charFacts_;
    std::vector<FormatFacts> blockFacts_;
};

QByteArray serialize(const QTextDocument& document, int from, int to, QStringView raw) {
    Serializer serializer(raw);
    QTextBlock block = document.findBlock(from);
    for (int blockStart = block.position(); block.isValid() && blockStart < to;
         block = block.next()) {
        int position = blockStart;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            serializer.fragment(fragment, position, from, to);
            position += fragment.length();
        }
        const int separator = blockStart + block.length() - 1;
        if (separator >= from && separator < to)
            serializer.lineBreak(block);
        blockStart += block.length();
    }
    return serializer.finish();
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
}

void insertOperations(QTextCursor& cursor, const std::vector<NoteOperation>& operations) {
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    insert(cursor, operations, false);
    cursor.endEditBlock();
}

QByteArray serializeDocument(const QTextDocument& document) {
    // The raw text leaves out the final line break, which no fragment holds.
    const QString raw = document.toRawText();
    const int count = document.characterCount();
    return serialize(document, 0, count,
                     raw.size() >= count - 1 ? QStringView(raw) : QStringView());
}

QByteArray serializeRange(const QTextDocument& document, int from, int to) {
    return serialize(document, from, to, QStringView());
}

} // namespace kelvara::editor
