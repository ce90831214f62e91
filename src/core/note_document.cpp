#include "note_document.h"

#include "errors.h"

#include <algorithm>
#include <array>
#include <exception>
#include <string_view>

namespace kelvara {

namespace {

constexpr std::array<std::string_view, 8> kInlineKeys = {"b", "i", "u", "s", "c", "a", "fg", "bg"};
constexpr std::array<std::string_view, 6> kLineKeys = {"heading",   "block",     "checked",
                                                       "direction", "alignment", "indent"};

[[noreturn]] void invalid(qsizetype index, const char* what) {
    throw FormatError(QStringLiteral("Invalid note document: operation %1 %2")
                          .arg(index)
                          .arg(QLatin1String(what)));
}

// One element of the top-level array as read, before it is checked.
struct RawElement {
    bool isObject = false;
    bool hasInsert = false;
    bool hasDeleteOrRetain = false;
    std::optional<QString> insertText; // the common case, read without a detour through NoteJson
    NoteJson insertValue;              // any other insert value
    NoteJson attributes;               // null when absent
};

RawElement readElement(JsonReader& reader) {
    RawElement element;
    reader.skipSpace();
    if (reader.peek() != u'{') {
        reader.readValue(1);
        return element;
    }
    element.isObject = true;
    reader.expect(u'{');
    if (reader.consume(u'}'))
        return element;
    QString keyBuffer;
    do {
        const QStringView key = reader.readStringView(keyBuffer);
        reader.expect(u':');
        if (key == QLatin1String("insert")) {
            element.hasInsert = true;
            reader.skipSpace();
            if (reader.peek() == u'"') {
                element.insertText = reader.readString();
                element.insertValue = NoteJson();
            } else {
                element.insertText.reset();
                element.insertValue = reader.readValue(2);
            }
        } else if (key == QLatin1String("attributes")) {
            element.attributes = reader.readValue(2);
        } else {
            if (key == QLatin1String("delete") || key == QLatin1String("retain"))
                element.hasDeleteOrRetain = true;
            reader.readValue(2);
        }
    } while (reader.consume(u','));
    reader.expect(u'}');
    return element;
}

NoteEmbed embedFromObject(const NoteJson& object, qsizetype index) {
    const auto type = object.find("_type");
    const auto isInline = object.find("_inline");
    if (type == object.end() || !type->is_string())
        invalid(index, "has an embed without a text \"_type\"");
    if (isInline == object.end() || !isInline->is_boolean())
        invalid(index, "has an embed without a boolean \"_inline\"");
    NoteEmbed embed;
    embed.type = type->get<std::string>();
    embed.isInline = isInline->get<bool>();
    for (const auto& [key, value] : object.items()) {
        if (key != "_type" && key != "_inline")
            embed.data[key] = value;
    }
    return embed;
}

NoteOperation checkElement(RawElement&& raw, qsizetype index) {
    if (!raw.isObject)
        invalid(index, "is not an object");
    if (!raw.hasInsert) {
        if (raw.hasDeleteOrRetain)
            invalid(index, "is a delete or retain; a stored document holds inserts only");
        invalid(index, "is not an insert");
    }
    NoteOperation op;
    if (!raw.attributes.is_null()) {
        if (!raw.attributes.is_object())
            invalid(index, "has attributes that are not an object");
        // Taken whole, keeping the order read; null only ever means "remove", nothing to keep.
        op.attributes = std::move(raw.attributes);
        for (auto it = op.attributes.begin(); it != op.attributes.end();)
            it = it->is_null() ? op.attributes.erase(it) : std::next(it);
    }
    // The older embed form: the embed rode on an attribute, the insert value was a stand-in.
    if (const auto old = op.attributes.find("embed"); old != op.attributes.end()) {
        if (!old->is_object() || !old->contains("type") || !(*old)["type"].is_string())
            invalid(index, "has an unknown attribute");
        NoteEmbed embed;
        embed.type = (*old)["type"].get<std::string>();
        for (const auto& [key, value] : old->items()) {
            if (key != "type")
                embed.data[key] = value;
        }
        op.attributes.erase("embed");
        op.embed = std::move(embed);
    } else if (raw.insertText) {
        op.text = std::move(*raw.insertText);
    } else if (raw.insertValue.is_object()) {
        op.embed = embedFromObject(raw.insertValue, index);
    } else if (raw.insertValue.is_null()) {
        invalid(index, "has a null insert");
    } else {
        invalid(index, "inserts something that is neither text nor an embed");
    }
    for (const auto& [key, value] : op.attributes.items()) {
        if (!isKnownAttribute(key))
            invalid(index, "has an unknown attribute");
    }
    return op;
}

bool sameAttributeSet(const NoteJson& a, const NoteJson& b) {
    if (a.size() != b.size())
        return false;
    for (const auto& [key, value] : a.items()) {
        const auto other = b.find(key);
        if (other == b.end() || *other != value)
            return false;
    }
    return true;
}

} // namespace

bool isKnownAttribute(std::string_view key) {
    return std::find(kInlineKeys.begin(), kInlineKeys.end(), key) != kInlineKeys.end() ||
           isLineAttribute(key);
}

bool isLineAttribute(std::string_view key) {
    return std::find(kLineKeys.begin(), kLineKeys.end(), key) != kLineKeys.end();
}

bool sameAttributes(const QByteArray& a, const QByteArray& b) {
    if (a == b)
        return true;
    // The same set in another order has the same compact length; anything else differs.
    if (a.size() != b.size() || a.isEmpty())
        return false;
    const QString ta = QString::fromUtf8(a);
    const QString tb = QString::fromUtf8(b);
    JsonReader ra(ta);
    JsonReader rb(tb);
    const NoteJson ja = ra.readValue();
    const NoteJson jb = rb.readValue();
    return ja.is_object() && jb.is_object() && sameAttributeSet(ja, jb);
}

QByteArray NoteEmbed::toJson() const {
    NoteJson object = data.is_object() ? data : NoteJson::object();
    object.erase("_type");
    object.erase("_inline");
    object["_type"] = type;
    object["_inline"] = isInline;
    return compactJson(object);
}

NoteDocument NoteDocument::empty() {
    NoteDocument document;
    document.operations.push_back(
        NoteOperation{QStringLiteral("\n"), std::nullopt, NoteJson::object()});
    return document;
}

NoteDocument NoteDocument::parse(const QByteArray& utf8, bool whole) {
    return parse(QString::fromUtf8(utf8), whole);
}

NoteDocument NoteDocument::parse(QStringView text, bool whole) {
    JsonReader reader(text);
    reader.skipSpace();
    if (reader.peek() != u'[' || reader.atEnd()) {
        if (reader.atEnd())
            reader.fail("empty text");
        reader.readValue();
        throw FormatError(QStringLiteral("Invalid note document: the text is not a JSON array"));
    }
    reader.expect(u'[');
    // Each element is checked as soon as it is read, without keeping the elements of a long
    // document around; an element the format does not admit is told only once the whole text
    // has read as JSON, so that a text that is no JSON at all says so.
    NoteDocument document;
    std::exception_ptr refused;
    qsizetype index = 0;
    auto take = [&](RawElement&& raw) {
        NoteOperation op = checkElement(std::move(raw), index);
        if (!op.isEmbed() && op.text.isEmpty())
            return;
        if (!op.isEmbed() && !document.operations.empty()) {
            NoteOperation& last = document.operations.back();
            if (!last.isEmbed() && sameAttributeSet(last.attributes, op.attributes)) {
                last.text += op.text;
                return;
            }
        }
        document.operations.push_back(std::move(op));
    };
    if (!reader.consume(u']')) {
        do {
            RawElement raw = readElement(reader);
            if (!refused) {
                try {
                    take(std::move(raw));
                } catch (const FormatError&) {
                    refused = std::current_exception();
                }
            }
            ++index;
        } while (reader.consume(u','));
        reader.expect(u']');
    }
    reader.skipSpace();
    if (!reader.atEnd())
        reader.fail("unexpected text after the document");
    if (refused)
        std::rethrow_exception(refused);

    const bool endsWithLineBreak = !document.operations.empty() &&
                                   !document.operations.back().isEmbed() &&
                                   document.operations.back().text.endsWith(QLatin1Char('\n'));
    if (whole && !endsWithLineBreak) {
        NoteOperation& last = document.operations.empty() ? document.operations.emplace_back()
                                                          : document.operations.back();
        if (!last.isEmbed() && last.attributes.empty())
            last.text += QLatin1Char('\n');
        else
            document.operations.push_back(
                NoteOperation{QStringLiteral("\n"), std::nullopt, NoteJson::object()});
    }
    return document;
}

QByteArray NoteDocument::toJson() const {
    NoteDocumentWriter writer;
    for (const NoteOperation& op : operations) {
        const QByteArray attributes =
            op.attributes.empty() ? QByteArray() : compactJson(op.attributes);
        if (op.isEmbed())
            writer.addEmbed(op.embed->toJson(), attributes);
        else
            writer.addText(op.text, attributes);
    }
    return writer.finish();
}

qsizetype NoteDocument::length() const {
    qsizetype n = 0;
    for (const NoteOperation& op : operations)
        n += op.isEmbed() ? 1 : op.text.size();
    return n;
}

NoteDocumentWriter::NoteDocumentWriter() {
    out_.append('[');
}

void NoteDocumentWriter::beginOperation() {
    if (!first_)
        out_.append(',');
    first_ = false;
}

void NoteDocumentWriter::closeText() {
    if (!textOpen_)
        return;
    if (heldHigh_ != 0) {
        appendJsonStringContent(out_, QStringView(&heldHigh_, 1));
        heldHigh_ = 0;
    }
    out_.append('"');
    if (!openAttributes_.isEmpty()) {
        out_.append(",\"attributes\":");
        out_.append(openAttributes_);
    }
    out_.append('}');
    textOpen_ = false;
}

// Text is escaped straight into the output; adjacent pieces with equal attributes continue the
// same string.
void NoteDocumentWriter::addText(QStringView text, const QByteArray& attributes) {
    if (text.isEmpty())
        return;
    if (textOpen_ && !sameAttributes(openAttributes_, attributes))
        closeText();
    if (!textOpen_) {
        beginOperation();
        out_.append("{\"insert\":\"");
        openAttributes_ = attributes;
        textOpen_ = true;
    }
    if (heldHigh_ != 0) {
        const char16_t first = text.front().unicode();
        const char16_t pair[2] = {heldHigh_, first};
        const bool joins = QChar::isLowSurrogate(first);
        appendJsonStringContent(out_, QStringView(pair, joins ? 2 : 1));
        heldHigh_ = 0;
        if (joins)
            text = text.sliced(1);
    }
    if (!text.isEmpty() && text.back().isHighSurrogate()) {
        heldHigh_ = text.back().unicode();
        text.chop(1);
    }
    appendJsonStringContent(out_, text);
}

void NoteDocumentWriter::addEmbed(const QByteArray& embedJson, const QByteArray& attributes) {
    closeText();
    beginOperation();
    out_.append("{\"insert\":");
    out_.append(embedJson);
    if (!attributes.isEmpty()) {
        out_.append(",\"attributes\":");
        out_.append(attributes);
    }
    out_.append('}');
}

QByteArray NoteDocumentWriter::finish() {
    closeText();
    out_.append(']');
    QByteArray result = std::move(out_);
    out_ = QByteArray("[");
    first_ = true;
    return result;
}

} // namespace kelvara
