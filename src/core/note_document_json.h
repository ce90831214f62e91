#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kelvara {

// Attribute values and embed data. Strings inside are WTF-8: UTF-8 that may also hold an
// unpaired surrogate (encoded like any other code point), because stored documents may carry
// one and must come back unchanged.
using NoteJson = nlohmann::ordered_json;

// The compact encoding of the stored document: only the quotation mark, the backslash and
// control characters are escaped; unpaired surrogates become "\udxxx"; everything else,
// "/" and non-ASCII included, is written as itself in UTF-8.
void appendJsonString(QByteArray& out, QStringView text);
// The same without the surrounding quotation marks, for a string written in pieces.
void appendJsonStringContent(QByteArray& out, QStringView text);
void appendJsonString(QByteArray& out, std::string_view wtf8);
void appendJsonValue(QByteArray& out, const NoteJson& value);
QByteArray compactJson(const NoteJson& value);

// Conversions between QString (UTF-16, possibly with unpaired surrogates) and WTF-8.
std::string toWtf8(QStringView text);
QString fromWtf8(std::string_view wtf8);

// A strict RFC 8259 reader over UTF-16 text. Failures throw FormatError with an offset, never
// with any part of the input.
class JsonReader {
public:
    explicit JsonReader(QStringView text) : text_(text) {}

    void skipSpace();
    bool atEnd() const { return pos_ >= text_.size(); }
    qsizetype offset() const { return pos_; }
    char16_t peek() const { return atEnd() ? u'\0' : text_[pos_].unicode(); }
    // Consumes `c` (after white space) when it is next.
    bool consume(char16_t c);
    void expect(char16_t c);

    QString readString();
    // The same string as a view into the text when it holds no escape, else read into `buffer`
    // and shown from there: a key only compared needs no copy of its own.
    QStringView readStringView(QString& buffer);
    NoteJson readValue(int depth = 0);

    [[noreturn]] void fail(const char* what) const;

private:
    NoteJson readNumber();
    void expectWord(const char16_t* word);

    QStringView text_;
    qsizetype pos_ = 0;
};

} // namespace kelvara
