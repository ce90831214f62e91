#include "common/sandbox.h"
#include "core/encryption_service.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <unistd.h>

using kelvara::EncryptionService;
using kelvara::test::Sandbox;

namespace {

struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run run(const QString& program, const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    // A new session has no controlling terminal, so no password prompt can wait for input.
    p.setChildProcessModifier([] { ::setsid(); });
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

Run tool(const QStringList& args, const QByteArray& input = {}) {
    return run(QStringLiteral(KELVARA_NOTE_BIN), args, input);
}

QString paddedKeyHex(const QByteArray& password) {
    QByteArray key = password;
    key.append(QByteArray(32 - password.size(), ' '));
    return QString::fromLatin1(key.toHex());
}

const QByteArray kDoc =
    R"([{"insert":"Grüße 🎉\n"},{"insert":"list","attributes":{"list":"bullet"}}])";

} // namespace

class TestKelvaraNote : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void encryptMatchesTheApplicationAndOpenssl();
    void opensslCiphertextDecrypts();
    void wrongPassword();
    void passwordFileFirstLineOnly_data();
    void passwordFileFirstLineOnly();
    void passwordNeverFromArguments_data();
    void passwordNeverFromArguments();
    void checkReportsMalformedFiles();

private:
    std::unique_ptr<Sandbox> sandbox_;
    QString passwordFile_;
};

void TestKelvaraNote::initTestCase() {
    sandbox_ = std::make_unique<Sandbox>();
    passwordFile_ = sandbox_->root() + QStringLiteral("/pw");
    Sandbox::writeFile(passwordFile_, "correct horse\nsecond line\n");
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        QFAIL("the openssl command is needed to check the cipher independently");
}

void TestKelvaraNote::encryptMatchesTheApplicationAndOpenssl() {
    const Run enc =
        tool({QStringLiteral("encrypt"), QStringLiteral("--password-file"), passwordFile_}, kDoc);
    QCOMPARE(enc.exitCode, 0);
    QCOMPARE(enc.out, EncryptionService::encryptText(QString::fromUtf8(kDoc),
                                                     QStringLiteral("correct horse"))
                          .toLatin1());
    QVERIFY(!enc.out.endsWith('\n'));

    const Run plain =
        run(QStringLiteral("openssl"),
            {QStringLiteral("enc"), QStringLiteral("-d"), QStringLiteral("-aes-256-ecb"),
             QStringLiteral("-K"), paddedKeyHex("correct horse"), QStringLiteral("-a"),
             QStringLiteral("-A")},
            enc.out + '\n');
    QCOMPARE(plain.exitCode, 0);
    QCOMPARE(plain.out, kDoc);

    const Run back = tool(
        {QStringLiteral("decrypt"), QStringLiteral("--password-file"), passwordFile_}, enc.out);
    QCOMPARE(back.exitCode, 0);
    QCOMPARE(back.out, kDoc);
}

void TestKelvaraNote::opensslCiphertextDecrypts() {
    const Run enc =
        run(QStringLiteral("openssl"),
            {QStringLiteral("enc"), QStringLiteral("-aes-256-ecb"), QStringLiteral("-K"),
             paddedKeyHex("correct horse"), QStringLiteral("-a"), QStringLiteral("-A")},
            kDoc);
    QCOMPARE(enc.exitCode, 0);
    const QByteArray stored = enc.out.trimmed();
    QCOMPARE(EncryptionService::decryptText(QString::fromLatin1(stored),
                                            QStringLiteral("correct horse")),
             std::optional<QString>(QString::fromUtf8(kDoc)));
    const Run dec = tool(
        {QStringLiteral("decrypt"), QStringLiteral("--password-file"), passwordFile_}, enc.out);
    QCOMPARE(dec.exitCode, 0);
    QCOMPARE(dec.out, kDoc);
}

void TestKelvaraNote::wrongPassword() {
    const QByteArray stored =
        EncryptionService::encryptText(QStringLiteral("[]"), QStringLiteral("other password"))
            .toLatin1();
    const Run dec =
        tool({QStringLiteral("decrypt"), QStringLiteral("--password-file"), passwordFile_}, stored);
    QCOMPARE(dec.exitCode, 1);
    QCOMPARE(dec.err, QByteArray("Incorrect password\n"));
    QVERIFY(dec.out.isEmpty());
    const Run empty =
        tool({QStringLiteral("decrypt"), QStringLiteral("--password-file"), passwordFile_},
             QByteArray());
    QCOMPARE(empty.exitCode, 1);
}

void TestKelvaraNote::passwordFileFirstLineOnly_data() {
    QTest::addColumn<QByteArray>("fileContent");
    QTest::newRow("unix") << QByteArray("pass word 1\nignored\n");
    QTest::newRow("windows") << QByteArray("pass word 1\r\nignored\r\n");
    QTest::newRow("no line break") << QByteArray("pass word 1");
}

void TestKelvaraNote::passwordFileFirstLineOnly() {
    QFETCH(QByteArray, fileContent);
    const QString file = sandbox_->root() + QStringLiteral("/pw-row");
    Sandbox::writeFile(file, fileContent);
    const Run enc = tool({QStringLiteral("encrypt"), QStringLiteral("--password-file"), file}, "x");
    QCOMPARE(enc.exitCode, 0);
    QCOMPARE(
        EncryptionService::decryptText(QString::fromLatin1(enc.out), QStringLiteral("pass word 1")),
        std::optional<QString>(QStringLiteral("x")));
}

void TestKelvaraNote::passwordNeverFromArguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("errStart");
    QTest::newRow("no terminal, no file")
        << QStringList{QStringLiteral("encrypt")} << 2 << QByteArray("No password given");
    QTest::newRow("password as argument")
        << QStringList{QStringLiteral("encrypt"), QStringLiteral("--password"), QStringLiteral("x")}
        << 2 << QByteArray("Usage:");
    QTest::newRow("missing file") << QStringList{QStringLiteral("decrypt"),
                                                 QStringLiteral("--password-file"),
                                                 QStringLiteral("/nonexistent/pw")}
                                  << 2 << QByteArray("Cannot read password file /nonexistent/pw");
    QTest::newRow("no command") << QStringList{} << 2 << QByteArray("Usage:");
}

void TestKelvaraNote::passwordNeverFromArguments() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, errStart);
    const Run r = tool(args, "text");
    QCOMPARE(r.exitCode, exitCode);
    QVERIFY2(r.err.startsWith(errStart), r.err.constData());
    QVERIFY(r.out.isEmpty());
}

void TestKelvaraNote::checkReportsMalformedFiles() {
    const QString dir = sandbox_->mkdir(QStringLiteral("store/sub"));
    const QString root = sandbox_->root() + QStringLiteral("/store");
    const QByteArray good =
        EncryptionService::encryptText(QStringLiteral("[]"), QStringLiteral("password")).toLatin1();
    Sandbox::writeFile(root + QStringLiteral("/good.txt"), good);
    Sandbox::writeFile(dir + QStringLiteral("/also good.txt"), good);
    Sandbox::writeFile(root + QStringLiteral("/readme.md"), "not a note");
    QVERIFY(QFile::link(root, dir + QStringLiteral("/loop")));

    const Run ok = tool({QStringLiteral("check"), root});
    QCOMPARE(ok.exitCode, 0);
    QVERIFY(ok.out.contains((root + QStringLiteral("/good.txt\tok\n")).toUtf8()));
    QVERIFY(ok.out.contains((dir + QStringLiteral("/also good.txt\tok\n")).toUtf8()));
    QVERIFY(!ok.out.contains("readme"));

    Sandbox::writeFile(root + QStringLiteral("/empty.txt"), "");
    Sandbox::writeFile(root + QStringLiteral("/short.txt"), QByteArray(17, 'a').toBase64());
    Sandbox::writeFile(root + QStringLiteral("/broken.txt"), good + '\n');
    const Run bad = tool({QStringLiteral("check"), root});
    QCOMPARE(bad.exitCode, 1);
    for (const char* name : {"empty", "short", "broken"})
        QVERIFY(bad.out.contains(
            (root + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".txt\tmalformed\n"))
                .toUtf8()));
    QVERIFY(bad.out.contains((root + QStringLiteral("/good.txt\tok\n")).toUtf8()));

    QCOMPARE(tool({QStringLiteral("check"), root + QStringLiteral("/missing")}).exitCode, 2);
}

QTEST_GUILESS_MAIN(TestKelvaraNote)
#include "test_kelvara_note.moc"
