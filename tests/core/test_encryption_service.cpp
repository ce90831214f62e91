/*
 * Checks the text and byte functions of EncryptionService against expected sizes, repeated inputs
 * and damaged ones. Much of it is table-driven: a row's values go through encryptText or
 * encryptBytes, and the result is decrypted again or opened with decodeBase64 so that single
 * cipher blocks can be compared. The tests share no state, so they do not depend on their order.
 * Two ways of refusing are kept apart: encryption throws InvalidArgument for a password it cannot
 * use, while decryption and decoding answer with an empty optional.
 */
#include "core/encryption_service.h"
#include "core/errors.h"

#include <QRandomGenerator>
#include <QTest>

using kelvara::EncryptionService;

class TestEncryptionService : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void sameInputSameOutput();
    void equalBlocksGiveEqualCipherBlocks();
    void longTextsAcrossSliceEdges_data();
    void longTextsAcrossSliceEdges();
    void otherPasswordsAreRefusedWithoutThrowing();
    void malformedCiphertextIsAbsent_data();
    void malformedCiphertextIsAbsent();
    void base64Alphabets_data();
    void base64Alphabets();
    void passwordThatCannotFormAKey_data();
    void passwordThatCannotFormAKey();
    void invalidUtf8IsReplaced();
    void loneSurrogateComesBackReplaced();
};

void TestEncryptionService::roundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("password");
    QTest::newRow("empty") << QString() << QStringLiteral("password");
    // Sixteen bytes already fill a block, yet padding is still added, so the cipher text has (16 /
    // 16 + 1) * 16 = 32 bytes.
    QTest::newRow("16 bytes") << QStringLiteral("0123456789abcdef") << QStringLiteral("12345678");
    QTest::newRow("32 bytes") << QString(32, QLatin1Char('x'))
                              << QStringLiteral("abcdefghijklmnopqrstuvwx");
    QTest::newRow("document json")
        << QStringLiteral(R"([{"insert":"Hello\n"}])") << QStringLiteral("correct horse");
    QTest::newRow("non-ascii text")
        << QStringLiteral(u"Grüße, 東京 🎉\n") << QStringLiteral("pass word");
    QTest::newRow("blanks kept") << QStringLiteral("  padded  ") << QStringLiteral("  spaced  ");
    // The longest password the tests expect to work; passwordThatCannotFormAKey takes the next
    // length, 33, and expects a refusal.
    QTest::newRow("32-char password") << QStringLiteral("x") << QString(32, QLatin1Char('p'));
}

void TestEncryptionService::roundTrip() {
    QFETCH(QString, text);
    QFETCH(QString, password);
    const QString stored = EncryptionService::encryptText(text, password);
    // Stored text has to stay on one line, because decryptText refuses text with a line break at
    // its end.
    QVERIFY(!stored.contains(QLatin1Char('\n')));
    QCOMPARE(EncryptionService::decryptText(stored, password), std::optional<QString>(text));
    const qsizetype bytes = text.toUtf8().size();
    // Padding adds 1 to 16 bytes, so empty text gives 16 bytes and the 32-byte row gives 48. The
    // count is of UTF-8 bytes, since a character outside ASCII takes more than one.
    QCOMPARE(EncryptionService::decodeBase64(stored.toLatin1())->size(), (bytes / 16 + 1) * 16);
}

void TestEncryptionService::sameInputSameOutput() {
    // Nothing random may enter the result: the same text and password have to give the same stored
    // text on each call.
    const QString a =
        EncryptionService::encryptText(QStringLiteral("note"), QStringLiteral("password1"));
    QCOMPARE(EncryptionService::encryptText(QStringLiteral("note"), QStringLiteral("password1")),
             a);
    QVERIFY(EncryptionService::encryptText(QStringLiteral("note"), QStringLiteral("password2")) !=
            a);
    // Empty text still makes one block of padding, and 16 bytes need six Base64 groups of four
    // characters, hence 24.
    QCOMPARE(EncryptionService::encryptText(QString(), QStringLiteral("password1")).size(), 24);
}

void TestEncryptionService::equalBlocksGiveEqualCipherBlocks() {
    // The text has 16 + 16 + 4 = 36 bytes and is padded to 48. Its first two blocks hold the same
    // letters and must encipher alike, so neither a block's position nor the block before it may
    // influence the result.
    const QString block = QStringLiteral("ABCDEFGHIJKLMNOP");
    const auto bytes = *EncryptionService::decodeBase64(
        EncryptionService::encryptText(block + block + QStringLiteral("tail"),
                                       QStringLiteral("password"))
            .toLatin1());
    QCOMPARE(bytes.size(), 48);
    QCOMPARE(bytes.mid(0, 16), bytes.mid(16, 16));
    QVERIFY(bytes.mid(32, 16) != bytes.mid(0, 16));
}

// The cipher works through a long text in slices of 48 KiB; texts end at, just before and just
// after those edges, with a character of two, three or four UTF-8 bytes cut by an edge.
void TestEncryptionService::longTextsAcrossSliceEdges_data() {
    QTest::addColumn<QString>("text");
    // 49,152 is a multiple of both 16 and 3: a slice holds 3,072 whole cipher blocks, and its
    // Base64 form is 16,384 whole groups that need no padding of their own.
    constexpr qsizetype kSlice = 48 * 1024;
    const auto ascii = [](qsizetype n) { return QString(n, QLatin1Char('a')); };
    QTest::newRow("one slice less one byte") << ascii(kSlice - 1);
    QTest::newRow("exactly one slice") << ascii(kSlice);
    QTest::newRow("one slice and one byte") << ascii(kSlice + 1);
    QTest::newRow("two slices and a block") << ascii(2 * kSlice + 16);
    // The first byte of é is the last one of the slice, and its second byte opens the next slice.
    QTest::newRow("two-byte character cut") << ascii(kSlice - 1) + QStringLiteral(u"é tail");
    // Two bytes of the first character lie before the edge and one after it.
    QTest::newRow("three-byte character cut") << ascii(kSlice - 2) + QStringLiteral(u"東京");
    // Here the cut is at the second edge: three bytes of the emoji before it, one after.
    QTest::newRow("four-byte character cut")
        << ascii(2 * kSlice - 3) + QStringLiteral(u"🎉") + ascii(100);
    QString mixed;
    // The phrase has 21 bytes, so the loop ends after 7,023 rounds with 147,483 bytes. The second
    // edge, at byte 98,304, falls between the two bytes of an ü.
    while (mixed.toUtf8().size() < 3 * kSlice + 7)
        mixed += QStringLiteral(u"Grüße, 東京 🎉 ");
    QTest::newRow("mixed text over three slices") << mixed;
}

void TestEncryptionService::longTextsAcrossSliceEdges() {
    QFETCH(QString, text);
    const QString password = QStringLiteral("slice password");
    const QByteArray plain = text.toUtf8();
    const QByteArray stored = EncryptionService::encryptBytes(plain, password);
    // Rounds the padded size up to whole Base64 groups. For exactly one slice, 49,152 bytes become
    // 49,168, then 16,390 groups, then 65,560 characters.
    QCOMPARE(stored.size(), 4 * (((plain.size() / 16 + 1) * 16 + 2) / 3));
    // Base64 padding may stand in the last two characters only. A '=' further in would mean that a
    // slice had been encoded as if it were a text of its own.
    QVERIFY(!stored.left(stored.size() - 2).contains('='));
    // Decryption takes the whole text in one step, so it is an independent reading.
    QCOMPARE(EncryptionService::decryptBytes(stored, password), std::optional<QByteArray>(plain));
    QCOMPARE(EncryptionService::encryptText(text, password).toLatin1(), stored);
    // Each 16-byte block of plain text enciphers on its own, wherever a slice edge falls.
    const QByteArray cipherText = *EncryptionService::decodeBase64(stored);
    // Index of the last block filled by plain text alone, without padding. It needs at least 16
    // bytes of text, which each row has.
    const qsizetype lastWhole = plain.size() / 16 - 1;
    for (qsizetype block : {qsizetype(0), lastWhole / 2, lastWhole}) {
        // A 16-byte text enciphers to two blocks, its own and one of padding, so only the first 16
        // bytes are comparable.
        const QByteArray alone = *EncryptionService::decodeBase64(
            EncryptionService::encryptBytes(plain.mid(block * 16, 16), password));
        QCOMPARE(cipherText.mid(block * 16, 16), alone.left(16));
    }
}

void TestEncryptionService::otherPasswordsAreRefusedWithoutThrowing() {
    const QString stored = EncryptionService::encryptText(
        QStringLiteral(R"([{"insert":"secret\n"}])"), QStringLiteral("the right one"));
    // With 512 tries at about one in 256, some two acceptances are expected. The limit of 40 is
    // far enough above that for random passwords not to fail the test by chance.
    int accepted = 0;
    for (int i = 0; i < 512; ++i) {
        // At most 6 + 10 = 16 characters, so the password's length is never the reason for a
        // refusal.
        const QString other =
            QStringLiteral("wrong-%1").arg(QRandomGenerator::global()->generate());
        const auto plain = EncryptionService::decryptText(stored, other);
        if (plain) {
            // A wrong key passes the padding check now and then; it never yields the note.
            QVERIFY(*plain != QStringLiteral(R"([{"insert":"secret\n"}])"));
            ++accepted;
        }
    }
    // About one in 256 wrong keys gets past the padding check; far more would mean no check.
    QVERIFY2(accepted < 40, qPrintable(QString::number(accepted)));
}

void TestEncryptionService::malformedCiphertextIsAbsent_data() {
    const QString good =
        EncryptionService::encryptText(QStringLiteral("hello"), QStringLiteral("password"));
    QTest::addColumn<QString>("stored");
    // Even an empty note is stored as 24 characters, so an empty string cannot be cipher text.
    QTest::newRow("empty") << QString();
    QTest::newRow("trailing line break") << good + QLatin1Char('\n');
    QTest::newRow("leading blank") << QLatin1Char(' ') + good;
    // This row and the next are valid Base64, but 8 and 17 bytes are not whole 16-byte blocks.
    QTest::newRow("8 bytes") << QString::fromLatin1(QByteArray(8, 'a').toBase64());
    QTest::newRow("17 bytes") << QString::fromLatin1(QByteArray(17, 'a').toBase64());
    QTest::newRow("missing padding") << good.left(good.indexOf(QLatin1Char('=')));
    QTest::newRow("not base64") << QStringLiteral("!!!!!!!!!!!!!!!!!!!!!!!!");
    // Twenty characters and four new ones make 24 again, so the length gives no ground for
    // refusing this row; its characters do.
    QTest::newRow("non-latin1 character") << good.left(20) + QStringLiteral(u"é===");
    QTest::newRow("padding inside") << QStringLiteral("AA==AAAAAAAAAAAAAAAAAAAA");
    // Valid Base64 and exactly one block: the text gets as far as being deciphered, and the
    // padding check has to refuse it.
    QTest::newRow("16 zero bytes (bad padding)")
        << QString::fromLatin1(QByteArray(16, '\0').toBase64());
}

void TestEncryptionService::malformedCiphertextIsAbsent() {
    QFETCH(QString, stored);
    QCOMPARE(EncryptionService::decryptText(stored, QStringLiteral("password")), std::nullopt);
}

void TestEncryptionService::base64Alphabets_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("bytes");
    // The length is given because the sample holds a zero byte, at which a plain C string would
    // end. The first three bytes encode to the values 62, 63, 62, 63, the two places where the
    // alphabets differ.
    const QByteArray sample("\xfb\xff\xbf\x00\x10", 5);
    QTest::newRow("standard") << QByteArray("+/+/ABA=") << true << sample;
    QTest::newRow("url-safe") << QByteArray("-_-_ABA=") << true << sample;
    QTest::newRow("mixed") << QByteArray("+_-/ABA=") << true << sample;
    QTest::newRow("empty") << QByteArray() << true << QByteArray();
    QTest::newRow("two pad") << QByteArray("QQ==") << true << QByteArray("A");
    QTest::newRow("three pad") << QByteArray("Q===") << false << QByteArray();
    QTest::newRow("no pad") << QByteArray("QQ") << false << QByteArray();
    // Blanks and line breaks are refused and not skipped, even where the groups around them are
    // complete, as QUJD and REVG are.
    QTest::newRow("line break") << QByteArray("QUJD\nREVG") << false << QByteArray();
    QTest::newRow("blank") << QByteArray("QUJD REVG") << false << QByteArray();
    QTest::newRow("tab at end") << QByteArray("QUJD\t") << false << QByteArray();
}

void TestEncryptionService::base64Alphabets() {
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(QByteArray, bytes);
    const auto decoded = EncryptionService::decodeBase64(text);
    // Compared first, so that the optional is known to hold a value before it is read below.
    QCOMPARE(decoded.has_value(), valid);
    if (valid)
        QCOMPARE(*decoded, bytes);
}

void TestEncryptionService::passwordThatCannotFormAKey_data() {
    QTest::addColumn<QString>("password");
    // Eight characters, as many as the accepted "password", so it is not the number of characters
    // that decides here.
    QTest::newRow("accented letter") << QStringLiteral(u"passwörd");
    QTest::newRow("33 characters") << QString(33, QLatin1Char('a'));
}

void TestEncryptionService::passwordThatCannotFormAKey() {
    QFETCH(QString, password);
    try {
        EncryptionService::encryptText(QStringLiteral("x"), password);
        // Reached only if nothing was thrown.
        QFAIL("encryption should refuse the key");
    } catch (const kelvara::InvalidArgument& e) {
        QCOMPARE(e.message(), QStringLiteral("Key length not 128/192/256 bits."));
        QCOMPARE(kelvara::errorText(e),
                 QStringLiteral("Invalid argument(s): Key length not 128/192/256 bits."));
    }
    // Stored under a usable password, so the refusal below can come only from the other one.
    // Decryption must not throw for it as encryption does.
    const QString stored =
        EncryptionService::encryptText(QStringLiteral("x"), QStringLiteral("password"));
    QCOMPARE(EncryptionService::decryptText(stored, password), std::nullopt);
}

void TestEncryptionService::invalidUtf8IsReplaced() {
    // Encipher raw bytes that are not UTF-8; decryption must not fail on them.
    const QByteArray raw("ok\xff\xfe!", 5);
    // encryptBytes is needed here: text in a QString is turned into valid UTF-8 on its way out and
    // could not carry these bytes.
    const QString stored =
        QString::fromLatin1(EncryptionService::encryptBytes(raw, QStringLiteral("password")));
    const auto plain = EncryptionService::decryptText(stored, QStringLiteral("password"));
    QVERIFY(plain);
    QVERIFY(plain->startsWith(QStringLiteral("ok")));
    QVERIFY(plain->contains(QChar::ReplacementCharacter));
    QVERIFY(plain->endsWith(QLatin1Char('!')));
}

void TestEncryptionService::loneSurrogateComesBackReplaced() {
    // Half of a surrogate pair has no UTF-8 form, so it is already lost when the text is encoded.
    // Its neighbours must survive, and the test leaves open what takes its place.
    const QString text = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b");
    const auto back = EncryptionService::decryptText(
        EncryptionService::encryptText(text, QStringLiteral("password")),
        QStringLiteral("password"));
    QVERIFY(back);
    QCOMPARE(back->front(), QLatin1Char('a'));
    QCOMPARE(back->back(), QLatin1Char('b'));
    QVERIFY(!back->contains(QChar(0xD800)));
}

QTEST_GUILESS_MAIN(TestEncryptionService)
#include "test_encryption_service.moc"
