/*
 * Turns NoteJson values and Qt strings into compact JSON bytes, and parses UTF-16 text back into
 * NoteJson. appendJsonValue walks a value recursively and hands keys and strings to the WTF-8
 * overload of appendJsonString, while the QStringView overload encodes UTF-16 directly; both must
 * escape alike. JsonReader moves one offset, pos_, through its text: readValue picks a branch by
 * the next character, recurses for members and elements, and passes strings through toWtf8, so an
 * unpaired surrogate survives in both directions. A reader failure leaves by exception from fail,
 * with pos_ marking where it stopped.
 */
#include "note_document_json.h"

#include "errors.h"

#include <charconv>

namespace kelvara {

namespace {

constexpr char kHex[] = "0123456789abcdef";

void appendUnicodeEscape(QByteArray& out, unsigned unit) {
    const char escape[6] = {'\\',
                            'u',
                            kHex[(unit >> 12) & 0xF],
                            kHex[(unit >> 8) & 0xF],
                            kHex[(unit >> 4) & 0xF],
                            kHex[unit & 0xF]};
    out.append(escape, 6);
}

// Appends the escape of an ASCII byte; false when the byte is written as itself.
bool appendAsciiEscape(QByteArray& out, unsigned char c) {
    // These short forms must match the switch in appendJsonStringContent, or the same text would
    // be encoded differently depending on which overload wrote it.
    switch (c) {
    case '"':
        out.append("\\\"", 2);
        return true;
    case '\\':
        out.append("\\\\", 2);
        return true;
    case '\b':
        out.append("\\b", 2);
        return true;
    case '\t':
        out.append("\\t", 2);
        return true;
    case '\n':
        out.append("\\n", 2);
        return true;
    case '\f':
        out.append("\\f", 2);
        return true;
    case '\r':
        out.append("\\r", 2);
        return true;
    default:
        if (c < 0x20) {
            appendUnicodeEscape(out, c);
            return true;
        }
        return false;
    }
}

// Picks the length by size and puts six bits in each byte after the first: U+00E9 becomes C3 A9
// and U+20AC becomes E2 82 AC. Surrogates are not refused, which is what makes the result WTF-8
// rather than UTF-8: a lone D800 takes the three-byte branch and becomes ED A0 80.
void appendCodePoint(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Bounds the recursion of readValue, so deeply nested input ends in a FormatError instead of using
// up the stack. The outermost value has depth 0, so a value at depth 256 is still read and one at
// 257 is refused.
constexpr int kMaxDepth = 256;

} // namespace

void appendJsonString(QByteArray& out, QStringView text) {
    out.append('"');
    appendJsonStringContent(out, text);
    out.append('"');
}

void appendJsonStringContent(QByteArray& out, QStringView text) {
    // Written through a pointer into room made for the longest possible result (six bytes per
    // unit, a "\\u" escape): a document is serialised on every edit, and appending byte by byte
    // costs several times the encoding itself.
    const qsizetype n = text.size();
    const qsizetype start = out.size();
    out.resize(start + 6 * n);
    // Taken after the resize, which may move the buffer. Nothing in the loop may change the size
    // of `out`, or `p` would point into freed memory.
    char* const begin = out.data() + start;
    char* p = begin;
    const char16_t* data = text.utf16();
    const auto escape = [&p](unsigned unit) {
        *p++ = '\\';
        *p++ = 'u';
        *p++ = kHex[(unit >> 12) & 0xF];
        *p++ = kHex[(unit >> 8) & 0xF];
        *p++ = kHex[(unit >> 4) & 0xF];
        *p++ = kHex[unit & 0xF];
    };
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = data[i];
        if (c < 0x80) {
            if (c >= 0x20 && c != u'"' && c != u'\\') {
                *p++ = static_cast<char>(c);
            } else {
                char shortForm = 0;
                switch (c) {
                case u'"':
                    shortForm = '"';
                    break;
                case u'\\':
                    shortForm = '\\';
                    break;
                case u'\b':
                    shortForm = 'b';
                    break;
                case u'\t':
                    shortForm = 't';
                    break;
                case u'\n':
                    shortForm = 'n';
                    break;
                case u'\f':
                    shortForm = 'f';
                    break;
                case u'\r':
                    shortForm = 'r';
                    break;
                default:
                    break;
                }
                if (shortForm != 0) {
                    *p++ = '\\';
                    *p++ = shortForm;
                } else {
                    escape(c);
                }
            }
            ++i;
            continue;
        }
        // The bound on i + 1 keeps a high half at the very end from reading past the text. D83D
        // DE00 joins to U+1F600 and is written as F0 9F 98 80.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(data[i + 1])) {
            const char32_t cp = QChar::surrogateToUcs4(c, data[i + 1]);
            *p++ = static_cast<char>(0xF0 | (cp >> 18));
            *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
            i += 2;
            continue;
        }
        // Reached by a high half with no low half after it, or by a low half on its own. UTF-8 has
        // no form for either, so the unit is escaped, and readString restores it.
        if (QChar::isSurrogate(c)) {
            escape(c);
        } else if (c < 0x800) {
            *p++ = static_cast<char>(0xC0 | (c >> 6));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *p++ = static_cast<char>(0xE0 | (c >> 12));
            *p++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (c & 0x3F));
        }
        ++i;
    }
    // Drops the unused reserve: two plain letters reserve 12 bytes and keep 2.
    out.resize(start + (p - begin));
}

// Bytes of multi-byte characters are copied without being decoded; ASCII and encoded surrogates
// are the two cases that need a closer look.
void appendJsonString(QByteArray& out, std::string_view wtf8) {
    out.append('"');
    const std::size_t n = wtf8.size();
    std::size_t i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(wtf8[i]);
        if (c < 0x80) {
            if (!appendAsciiEscape(out, c))
                out.append(static_cast<char>(c));
            ++i;
        } else if (c == 0xED && i + 2 < n &&
                   (static_cast<unsigned char>(wtf8[i + 1]) & 0xE0) == 0xA0) {
            // An encoded surrogate can only be an unpaired one: pairs are stored as 4 bytes.
            const unsigned unit = 0xD000u |
                                  ((static_cast<unsigned char>(wtf8[i + 1]) & 0x3Fu) << 6) |
                                  (static_cast<unsigned char>(wtf8[i + 2]) & 0x3Fu);
            // For ED A0 80 the unit is 0xD000 | (0x20 << 6) | 0 = 0xD800. The test on the second
            // byte matters because ED also begins U+D000 to U+D7FF, whose second byte is below
            // 0xA0 and which are copied as they are.
            appendUnicodeEscape(out, unit);
            i += 3;
        } else {
            out.append(static_cast<char>(c));
            ++i;
        }
    }
    out.append('"');
}

void appendJsonValue(QByteArray& out, const NoteJson& value) {
    switch (value.type()) {
    case NoteJson::value_t::object: {
        out.append('{');
        bool first = true;
        for (const auto& [key, member] : value.items()) {
            if (!first)
                out.append(',');
            first = false;
            appendJsonString(out, std::string_view(key));
            out.append(':');
            appendJsonValue(out, member);
        }
        out.append('}');
        break;
    }
    case NoteJson::value_t::array: {
        out.append('[');
        bool first = true;
        for (const auto& element : value) {
            if (!first)
                out.append(',');
            first = false;
            appendJsonValue(out, element);
        }
        out.append(']');
        break;
    }
    case NoteJson::value_t::string:
        appendJsonString(out, std::string_view(value.get_ref<const std::string&>()));
        break;
    case NoteJson::value_t::boolean:
        out.append(value.get<bool>() ? "true" : "false");
        break;
    case NoteJson::value_t::number_integer:
        out.append(QByteArray::number(value.get<std::int64_t>()));
        break;
    // Kept apart from the signed case so that values above the int64_t maximum, which readNumber
    // stores as uint64_t, keep their digits.
    case NoteJson::value_t::number_unsigned:
        out.append(QByteArray::number(value.get<std::uint64_t>()));
        break;
    case NoteJson::value_t::number_float:
        // dump writes digits that read back as the same double and keeps ".0" on whole values, so
        // 1.0 does not turn into an integer on the next read. A NaN or an infinity comes out as
        // null.
        out.append(QByteArray::fromStdString(value.dump()));
        break;
    default:
        out.append("null");
        break;
    }
}

QByteArray compactJson(const NoteJson& value) {
    QByteArray out;
    appendJsonValue(out, value);
    return out;
}

// Joins a valid pair into one code point before encoding. Encoding the halves separately would
// give six bytes, and appendJsonString would then escape them, since it takes an encoded surrogate
// to be unpaired.
std::string toWtf8(QStringView text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendCodePoint(out, QChar::surrogateToUcs4(c, text[i + 1].unicode()));
            ++i;
        } else {
            appendCodePoint(out, c);
        }
    }
    return out;
}

// Reverses toWtf8: the lead byte gives the length, and ED A0 80 decodes to the single unit D800. A
// byte that cannot lead, or a lead byte whose sequence runs past the end, yields U+FFFD and moves
// on by one, so E2 82 at the end gives two U+FFFD.
QString fromWtf8(std::string_view wtf8) {
    QString out;
    out.reserve(static_cast<qsizetype>(wtf8.size()));
    const std::size_t n = wtf8.size();
    std::size_t i = 0;
    auto byte = [&](std::size_t k) {
        return static_cast<char32_t>(static_cast<unsigned char>(wtf8[k]));
    };
    while (i < n) {
        const char32_t c = byte(i);
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < n) {
            cp = ((c & 0x1F) << 6) | (byte(i + 1) & 0x3F);
            len = 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < n) {
            cp = ((c & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
            len = 3;
        } else if ((c & 0xF8) == 0xF0 && i + 3 < n) {
            cp = ((c & 0x07) << 18) | ((byte(i + 1) & 0x3F) << 12) | ((byte(i + 2) & 0x3F) << 6) |
                 (byte(i + 3) & 0x3F);
            len = 4;
        }
        if (cp >= 0x10000) {
            out.append(QChar(QChar::highSurrogate(cp)));
            out.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            out.append(QChar(static_cast<char16_t>(cp)));
        }
        i += len;
    }
    return out;
}

void JsonReader::skipSpace() {
    while (pos_ < text_.size()) {
        const char16_t c = text_[pos_].unicode();
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            return;
        ++pos_;
    }
}

bool JsonReader::consume(char16_t c) {
    skipSpace();
    // peek returns zero at the end of the text as well as for a real U+0000, so atEnd is needed to
    // tell the two apart.
    if (peek() == c && !atEnd()) {
        ++pos_;
        return true;
    }
    return false;
}

// consume has already skipped white space, so the offset reported is that of the character found,
// not of the space before it.
void JsonReader::expect(char16_t c) {
    if (!consume(c))
        fail(atEnd() ? "unexpected end of text" : "unexpected character");
}

void JsonReader::fail(const char* what) const {
    throw FormatError(QStringLiteral("Invalid note document JSON: %1 at offset %2")
                          .arg(QLatin1String(what))
                          .arg(pos_));
}

QString JsonReader::readString() {
    skipSpace();
    if (peek() != u'"' || atEnd())
        fail("expected a string");
    ++pos_;
    const qsizetype start = pos_;
    const QChar* data = text_.data();
    const qsizetype n = text_.size();
    // Most runs hold no escape: find the closing quote and copy once.
    qsizetype i = start;
    while (i < n) {
        const char16_t c = data[i].unicode();
        if (c == u'"' || c == u'\\' || c < 0x20)
            break;
        ++i;
    }
    if (i < n && data[i].unicode() == u'"') {
        pos_ = i + 1;
        return QString(data + start, i - start);
    }
    // The run stopped at an escape, a control character or the end of the text. What was read so
    // far is kept, and the loop resumes at that spot and finds out which of the three it is.
    QString out(data + start, i - start);
    pos_ = i;
    while (true) {
        if (pos_ >= n)
            fail("unterminated string");
        const char16_t c = data[pos_].unicode();
        if (c == u'"') {
            ++pos_;
            return out;
        }
        if (c < 0x20)
            fail("control character in string");
        if (c != u'\\') {
            // Up to the next escape in one piece: a line's text follows the escaped line break
            // that begins it, so most of a long note is read here.
            qsizetype end = pos_ + 1;
            while (end < n) {
                const char16_t d = data[end].unicode();
                if (d == u'"' || d == u'\\' || d < 0x20)
                    break;
                ++end;
            }
            out.append(QStringView(data + pos_, end - pos_));
            pos_ = end;
            continue;
        }
        if (pos_ + 1 >= n)
            fail("unterminated string");
        const char16_t e = data[pos_ + 1].unicode();
        pos_ += 2;
        switch (e) {
        case u'"':
            out.append(QLatin1Char('"'));
            break;
        case u'\\':
            out.append(QLatin1Char('\\'));
            break;
        case u'/':
            out.append(QLatin1Char('/'));
            break;
        case u'b':
            out.append(QLatin1Char('\b'));
            break;
        case u'f':
            out.append(QLatin1Char('\f'));
            break;
        case u'n':
            out.append(QLatin1Char('\n'));
            break;
        case u'r':
            out.append(QLatin1Char('\r'));
            break;
        case u't':
            out.append(QLatin1Char('\t'));
            break;
        case u'u': {
            if (pos_ + 4 > n)
                fail("incomplete unicode escape");
            int unit = 0;
            for (int k = 0; k < 4; ++k) {
                const int v = hexValue(data[pos_ + k].unicode());
                if (v < 0)
                    fail("bad unicode escape");
                // Builds the unit from the left: 00e9 gives 0xE9. A surrogate pair arrives as two
                // escapes, and appending its halves in turn forms the pair in the QString.
                unit = unit * 16 + v;
            }
            pos_ += 4;
            // Unpaired surrogates are kept as they are: the writer gives them back escaped.
            out.append(QChar(static_cast<char16_t>(unit)));
            break;
        }
        default:
            // Steps back so that the offset reported is that of the character after the backslash.
            pos_ -= 1;
            fail("bad escape");
        }
    }
}

// The view points either into the reader's text or into `buffer`, so both must outlive it, and
// `buffer` must not be reused while the view is still needed.
QStringView JsonReader::readStringView(QString& buffer) {
    skipSpace();
    if (peek() != u'"' || atEnd())
        fail("expected a string");
    const qsizetype start = pos_ + 1;
    const QChar* data = text_.data();
    const qsizetype n = text_.size();
    qsizetype i = start;
    while (i < n) {
        const char16_t c = data[i].unicode();
        if (c == u'"' || c == u'\\' || c < 0x20)
            break;
        ++i;
    }
    if (i < n && data[i].unicode() == u'"') {
        pos_ = i + 1;
        return QStringView(data + start, i - start);
    }
    // pos_ still stands on the opening quotation mark, so readString can start the string afresh.
    // It also reports a control character or a missing end.
    buffer = readString();
    return buffer;
}

// What follows the word is not checked here: in [truex] the x is refused when readValue expects
// the closing bracket.
void JsonReader::expectWord(const char16_t* word) {
    for (const char16_t* p = word; *p; ++p) {
        if (pos_ >= text_.size() || text_[pos_].unicode() != *p)
            fail("unexpected character");
        ++pos_;
    }
}

// The scan enforces the JSON grammar, since from_chars alone would accept forms such as 01 or .5.
// The conversion then tries int64_t, uint64_t and double in turn.
NoteJson JsonReader::readNumber() {
    const qsizetype start = pos_;
    auto digit = [this] { return !atEnd() && peek() >= u'0' && peek() <= u'9'; };
    bool integral = true;
    if (peek() == u'-')
        ++pos_;
    if (!digit())
        fail("bad number");
    // A leading zero stands alone: 01 ends after the 0, and in [01] the 1 is refused where a comma
    // or bracket is due.
    if (peek() == u'0') {
        ++pos_;
    } else {
        while (digit())
            ++pos_;
    }
    if (!atEnd() && peek() == u'.') {
        integral = false;
        ++pos_;
        if (!digit())
            fail("bad number");
        while (digit())
            ++pos_;
    }
    if (!atEnd() && (peek() == u'e' || peek() == u'E')) {
        integral = false;
        ++pos_;
        if (!atEnd() && (peek() == u'+' || peek() == u'-'))
            ++pos_;
        if (!digit())
            fail("bad number");
        while (digit())
            ++pos_;
    }
    const std::string digits = text_.mid(start, pos_ - start).toLatin1().toStdString();
    const char* first = digits.data();
    const char* last = first + digits.size();
    // 9223372036854775807 fits int64_t and 9223372036854775808 goes to uint64_t. An integer
    // outside both ranges, such as -9223372036854775809, falls through and is held as the nearest
    // double.
    if (integral) {
        std::int64_t value = 0;
        if (std::from_chars(first, last, value).ec == std::errc())
            return NoteJson(value);
        std::uint64_t big = 0;
        if (std::from_chars(first, last, big).ec == std::errc())
            return NoteJson(big);
    }
    double real = 0;
    // 1e400, for example, is beyond the largest double and is refused here rather than stored as
    // infinity.
    if (std::from_chars(first, last, real).ec != std::errc())
        fail("number out of range");
    return NoteJson(real);
}

// On return pos_ is just after the value. Text that follows is left unread, so a caller that wants
// one value and nothing more has to check for the end itself.
NoteJson JsonReader::readValue(int depth) {
    if (depth > kMaxDepth)
        fail("nesting too deep");
    skipSpace();
    if (atEnd())
        fail("unexpected end of text");
    switch (peek()) {
    case u'{': {
        ++pos_;
        NoteJson object = NoteJson::object();
        // The empty object is settled before the loop, because the loop demands a key after the
        // brace and after each comma; {"a":1,} therefore fails with "expected a string".
        if (consume(u'}'))
            return object;
        do {
            QString buffer;
            const std::string key = toWtf8(readStringView(buffer));
            expect(u':');
            // A repeated key overwrites the earlier value but keeps its first position in the
            // ordered object.
            object[key] = readValue(depth + 1);
        } while (consume(u','));
        expect(u'}');
        return object;
    }
    case u'[': {
        ++pos_;
        NoteJson array = NoteJson::array();
        if (consume(u']'))
            return array;
        // A trailing comma is refused: in [1,] readValue meets the bracket and ends in
        // readNumber's "bad number".
        do {
            array.push_back(readValue(depth + 1));
        } while (consume(u','));
        expect(u']');
        return array;
    }
    case u'"': {
        QString buffer;
        return NoteJson(toWtf8(readStringView(buffer)));
    }
    case u't':
        expectWord(u"true");
        return NoteJson(true);
    case u'f':
        expectWord(u"false");
        return NoteJson(false);
    case u'n':
        expectWord(u"null");
        return NoteJson(nullptr);
    default:
        return readNumber();
    }
}

} // namespace kelvara
