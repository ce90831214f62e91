/*
 * Checks the parser and writer of stored notes as a pair: text goes in through
 * NoteDocument::parse() and is compared after toJson(). Accepted input falls into two groups, text
 * that must come back byte for byte and text that is rewritten into one fixed form; the rest must
 * throw FormatError. The error tests also fix the wording and make sure that a message names a
 * place in the text but never the note's own words.
 */
#include "core/errors.h"
#include "core/note_document.h"
#include "stored_documents.h"

#include <QTest>

using kelvara::FormatError;
using kelvara::NoteDocument;

class TestNoteDocument : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void normalises_data();
    void normalises();
    void rejects_data();
    void rejects();
    void errorNeverQuotesTheDocument();
    void errorNamesTheFirstFault_data();
    void errorNamesTheFirstFault();
    void emptyDocument();
    void lengthCountsEmbedsAsOne();
    void keepsAttributeOrderOfARead();
};

// Every text here is one this system writes; each must come back byte for byte.
void TestNoteDocument::roundTrip_data() {
    QTest::addColumn<QByteArray>("stored");
    for (const auto& [name, stored] : storedDocuments())
        QTest::newRow(name) << stored;
}

void TestNoteDocument::roundTrip() {
    QFETCH(QByteArray, stored);
    QCOMPARE(NoteDocument::parse(stored).toJson(), stored);
}

void TestNoteDocument::normalises_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("white space") << QByteArray("[ {\"insert\" : \"a\\n\"}\n ]\n")
                                 << QByteArray(R"([{"insert":"a\n"}])");
    QTest::newRow("two plain runs joined") << QByteArray(R"([{"insert":"a"},{"insert":"b\n"}])")
                                           << QByteArray(R"([{"insert":"ab\n"}])");
    // Two sets are equal whatever the order of their keys, and the joined run keeps the order of
    // the first one.
    QTest::newRow("equal sets joined, first order kept")
        << QByteArray(
               R"([{"insert":"a","attributes":{"b":true,"i":true}},{"insert":"b","attributes":{"i":true,"b":true}},{"insert":"\n"}])")
        << QByteArray(R"([{"insert":"ab","attributes":{"b":true,"i":true}},{"insert":"\n"}])");
    QTest::newRow("different values not joined")
        << QByteArray(
               R"([{"insert":"a","attributes":{"fg":1}},{"insert":"b","attributes":{"fg":2}},{"insert":"\n"}])")
        << QByteArray(
               R"([{"insert":"a","attributes":{"fg":1}},{"insert":"b","attributes":{"fg":2}},{"insert":"\n"}])");
    // The character that carries the old form is dropped, and "type" turns into "_type". The old
    // form has no inline flag, so it is written as false.
    QTest::newRow("older embed form")
        << QByteArray(
               R"([{"insert":"\ufffc","attributes":{"embed":{"type":"hr"}}},{"insert":"\n"}])")
        << QByteArray(R"([{"insert":{"_type":"hr","_inline":false}},{"insert":"\n"}])");
    // Only the embed leaves the attributes; "b" stays on the operation. The embed's own data comes
    // before "_type" and "_inline", as in the row on member order below.
    QTest::newRow("older embed form with data and attributes")
        << QByteArray(
               R"([{"insert":"x","attributes":{"b":true,"embed":{"type":"image","src":"p"}}},{"insert":"\n"}])")
        << QByteArray(
               R"([{"insert":{"src":"p","_type":"image","_inline":false},"attributes":{"b":true}},{"insert":"\n"}])");
    QTest::newRow("member order")
        << QByteArray(R"([{"attributes":{"b":true},"insert":"a"},{"insert":"\n"}])")
        << QByteArray(R"([{"insert":"a","attributes":{"b":true}},{"insert":"\n"}])");
    QTest::newRow("embed member order")
        << QByteArray(R"([{"insert":{"_inline":false,"_type":"hr","x":1}},{"insert":"\n"}])")
        << QByteArray(R"([{"insert":{"x":1,"_type":"hr","_inline":false}},{"insert":"\n"}])");
    // A slash, an accented letter and "A" are written as themselves. The control character has to
    // stay escaped in JSON and gets lower-case digits, "001f". The expected literal is split so
    // that the "A" is not read as part of the hex escape before it.
    QTest::newRow("needless escapes") << QByteArray(R"([{"insert":"\/\u00e9\u0041\u001F\n"}])")
                                      << QByteArray("[{\"insert\":\"/\xc3\xa9"
                                                    "A\\u001f\\n\"}]");
    // The two halves of the pair become one character, four bytes in UTF-8.
    QTest::newRow("paired surrogate escape")
        << QByteArray(R"([{"insert":"\ud83d\ude00\n"}])")
        << QByteArray("[{\"insert\":\"\xf0\x9f\x98\x80\\n\"}]");
    QTest::newRow("empty array") << QByteArray("[]") << QByteArray(R"([{"insert":"\n"}])");
    QTest::newRow("no final line break")
        << QByteArray(R"([{"insert":"abc"}])") << QByteArray(R"([{"insert":"abc\n"}])");
    // The added break gets a run of its own, without the bold of the text before it.
    QTest::newRow("no final line break after bold")
        << QByteArray(R"([{"insert":"abc","attributes":{"b":true}}])")
        << QByteArray(R"([{"insert":"abc","attributes":{"b":true}},{"insert":"\n"}])");
    QTest::newRow("ends with an embed")
        << QByteArray(R"([{"insert":{"_type":"hr","_inline":false}}])")
        << QByteArray(R"([{"insert":{"_type":"hr","_inline":false}},{"insert":"\n"}])");
    // Once the empty run is gone, "a" and the break are neighbours with equal attributes, so they
    // join.
    QTest::newRow("empty run dropped")
        << QByteArray(R"([{"insert":"a"},{"insert":"","attributes":{"b":true}},{"insert":"\n"}])")
        << QByteArray(R"([{"insert":"a\n"}])");
    // An empty set, a null set and a key whose value is null all mean no attributes, so the three
    // letters and the break end up in one run.
    QTest::newRow("empty and null attributes")
        << QByteArray(
               R"([{"insert":"a","attributes":{}},{"insert":"b","attributes":null},{"insert":"c","attributes":{"b":null}},{"insert":"\n"}])")
        << QByteArray(R"([{"insert":"abc\n"}])");
    QTest::newRow("other members ignored")
        << QByteArray(R"([{"insert":"a\n","x":[1,{}]}])") << QByteArray(R"([{"insert":"a\n"}])");
}

void TestNoteDocument::normalises() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    const QByteArray once = NoteDocument::parse(input).toJson();
    QCOMPARE(once, output);
    // Reading the result again must change nothing, or a note would alter each time it is opened
    // and saved.
    QCOMPARE(NoteDocument::parse(once).toJson(), output);
}

// Several rows lack a final line break. That is not what gets them refused, since a missing break
// is simply added, as the rows above show.
void TestNoteDocument::rejects_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("empty text") << QByteArray("");
    QTest::newRow("not JSON") << QByteArray("hello");
    QTest::newRow("object") << QByteArray(R"({"insert":"a\n"})");
    QTest::newRow("string") << QByteArray(R"("a")");
    QTest::newRow("element not an object") << QByteArray(R"([{"insert":"a"},1])");
    QTest::newRow("delete") << QByteArray(R"([{"insert":"a\n"},{"delete":1}])");
    QTest::newRow("retain") << QByteArray(R"([{"retain":1}])");
    QTest::newRow("retain with attributes")
        << QByteArray(R"([{"retain":1,"attributes":{"b":true}}])");
    QTest::newRow("no operation") << QByteArray(R"([{"text":"a\n"}])");
    QTest::newRow("null insert") << QByteArray(R"([{"insert":null}])");
    QTest::newRow("number insert") << QByteArray(R"([{"insert":3}])");
    QTest::newRow("array insert") << QByteArray(R"([{"insert":["a"]}])");
    QTest::newRow("unknown key") << QByteArray(
        R"([{"insert":"a","attributes":{"x":true}},{"insert":"\n"}])");
    QTest::newRow("unknown line key")
        << QByteArray(R"([{"insert":"\n","attributes":{"header":1}}])");
    QTest::newRow("attributes not an object")
        << QByteArray(R"([{"insert":"a\n","attributes":[1]}])");
    QTest::newRow("embed without _inline") << QByteArray(R"([{"insert":{"_type":"hr"}}])");
    QTest::newRow("embed without _type") << QByteArray(R"([{"insert":{"_inline":false}}])");
    QTest::newRow("embed _type not text")
        << QByteArray(R"([{"insert":{"_type":1,"_inline":false}}])");
    QTest::newRow("embed _inline not boolean")
        << QByteArray(R"([{"insert":{"_type":"hr","_inline":0}}])");
    QTest::newRow("older embed without type")
        << QByteArray(R"([{"insert":"x","attributes":{"embed":{"kind":"hr"}}}])");
    QTest::newRow("text after the array") << QByteArray(R"([{"insert":"\n"}] x)");
    QTest::newRow("unterminated array") << QByteArray(R"([{"insert":"\n"})");
    QTest::newRow("unterminated string") << QByteArray(R"([{"insert":"\n)");
    // Not a raw literal, unlike its neighbours: the tab must reach the parser as a real tab, while
    // the doubled backslash keeps the line break an escape.
    QTest::newRow("raw control character") << QByteArray("[{\"insert\":\"a\tb\\n\"}]");
    QTest::newRow("bad escape") << QByteArray(R"([{"insert":"\q\n"}])");
    QTest::newRow("short unicode escape") << QByteArray(R"([{"insert":"\u12"}])");
    QTest::newRow("trailing comma") << QByteArray(R"([{"insert":"\n"},])");
    // JSON allows no number that starts with 0 and goes on with another digit, so this fails as
    // text, whatever "indent" accepts.
    QTest::newRow("leading zero") << QByteArray(
        R"([{"insert":"a","attributes":{"indent":01}},{"insert":"\n"}])");
    // The 2000 opening brackets are all closed again, so the text is well-formed JSON; its depth
    // is what sets this row apart.
    QTest::newRow("deep nesting") << QByteArray(R"([{"insert":{"_type":"x","_inline":true,"d":)") +
                                         QByteArray(2000, '[') + QByteArray(2000, ']') + "}}]";
}

void TestNoteDocument::rejects() {
    QFETCH(QByteArray, input);
    // Passes only for a FormatError; an exception of another type fails the row.
    QVERIFY_THROWS_EXCEPTION(FormatError, NoteDocument::parse(input));
}

void TestNoteDocument::errorNeverQuotesTheDocument() {
    // The samples fail for different reasons: an unknown attribute, an operation that is no
    // insert, text that is not JSON, and a bad escape in the middle of a string. The private words
    // all start with "secret", so one search covers keys and text alike.
    const QList<QByteArray> inputs = {
        R"([{"insert":"secretword","attributes":{"secretkey":true}}])",
        R"([{"insert":"secretword"},{"secretkey":1}])",
        R"(secretword)",
        R"([{"insert":"secretword\q"}])",
    };
    for (const QByteArray& input : inputs) {
        try {
            NoteDocument::parse(input);
            // Reached only when parse() returns normally, so accepted input cannot pass unnoticed.
            QFAIL("parse accepted a bad document");
        } catch (const FormatError& e) {
            QVERIFY(!e.text().contains(QLatin1String("secret")));
            QVERIFY(!e.text().isEmpty());
        }
    }
}

// A text that is no JSON says so even when an earlier element is one the format refuses;
// otherwise the first refused element is named, counted from 0.
void TestNoteDocument::errorNamesTheFirstFault_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("message");
    // The text is 30 characters long, since the raw literal keeps the escape as two of them, so
    // its end is at offset 30. The retain in front is a fault as well but is not the one reported.
    QTest::newRow("refused element, then unterminated")
        << QByteArray(R"([{"retain":1},{"insert":"a\n"})")
        << QStringLiteral("Invalid note document JSON: unexpected end of text at offset 30");
    // The closing bracket is at 52 and a blank at 53. White space there is allowed, so the offset
    // points at the "x", 54.
    QTest::newRow("refused element, then text after the array")
        << QByteArray(R"([{"insert":"a","attributes":{"x":1}},{"insert":"\n"}] x)")
        << QStringLiteral(
               "Invalid note document JSON: unexpected text after the document at offset 54");
    QTest::newRow("third element refused")
        << QByteArray(R"([{"insert":"a"},{"insert":"b"},{"retain":1},{"insert":"\n"}])")
        << QStringLiteral("Invalid note document: operation 2 is a delete or retain; a stored "
                          "document holds inserts only");
    // Both the null and the number are refused; operation 1 comes first and is the one named.
    QTest::newRow("first of two refused")
        << QByteArray(R"([{"insert":"a"},{"insert":null},{"insert":3}])")
        << QStringLiteral("Invalid note document: operation 1 has a null insert");
    // The empty text at 0 is dropped from the result but still counts, so the number fits the
    // stored array and not the cleaned-up list.
    QTest::newRow("refused after an empty text")
        << QByteArray(R"([{"insert":""},{"insert":"a","attributes":{"x":1}}])")
        << QStringLiteral("Invalid note document: operation 1 has an unknown attribute");
}

void TestNoteDocument::errorNamesTheFirstFault() {
    QFETCH(QByteArray, input);
    QFETCH(QString, message);
    try {
        NoteDocument::parse(input);
        QFAIL("parse accepted a bad document");
    } catch (const FormatError& e) {
        // Compares the whole message, so a change to the wording or the offset has to be made here
        // too.
        QCOMPARE(e.message(), message);
    }
}

void TestNoteDocument::emptyDocument() {
    QCOMPARE(NoteDocument::empty().toJson(), QByteArray(R"([{"insert":"\n"}])"));
    // The single line break counts, so even an empty note has length 1.
    QCOMPARE(NoteDocument::empty().length(), 1);
    const NoteDocument parsed = NoteDocument::parse(QByteArray(R"([{"insert":"\n"}])"));
    QCOMPARE(parsed.operations.size(), std::size_t(1));
    QCOMPARE(parsed.operations[0].text, QStringLiteral("\n"));
}

void TestNoteDocument::lengthCountsEmbedsAsOne() {
    const NoteDocument doc = NoteDocument::parse(QByteArray(
        R"([{"insert":"ab\n"},{"insert":{"_type":"hr","_inline":false}},{"insert":"\n"}])"));
    // "ab" and its break are 3, the embed is 1 and the last break is 1, which makes 5.
    QCOMPARE(doc.length(), 5);
}

// The keys are given as "u" and then "b" on purpose: a container that sorts its keys would return
// "b" first.
void TestNoteDocument::keepsAttributeOrderOfARead() {
    const NoteDocument doc = NoteDocument::parse(
        QByteArray(R"([{"insert":"a","attributes":{"u":true,"b":true}},{"insert":"\n"}])"));
    const auto& attributes = doc.operations[0].attributes;
    QCOMPARE(QString::fromStdString(attributes.begin().key()), QStringLiteral("u"));
}

// No application object is created, so parsing and writing have to work without one.
QTEST_APPLESS_MAIN(TestNoteDocument)
#include "test_note_document.moc"
