/*
 * Runs the real program as a child process, feeds it a document on standard input and compares its
 * exit code and output. Data rows go through run(), which gives the child a temporary home and no
 * display, so the result does not depend on the desktop or settings of whoever runs the tests.
 */
#include "stored_documents.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// `kelvara-note normalize` takes a document the way opening a note does, with no display.
class TestNormalize : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void writesWhatTheEditorSaves_data();
    void writesWhatTheEditorSaves();
    void reportsAParseErrorWithoutQuotingTheText();

private:
    struct Result {
        int exitCode;
        QByteArray out;
        QByteArray err;
    };
    Result run(const QByteArray& input);

    QTemporaryDir home_;
};

void TestNormalize::initTestCase() {
    QVERIFY(home_.isValid());
}

TestNormalize::Result TestNormalize::run(const QByteArray& input) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A platform chosen for the test run must not reach the child, or it could hide a need for a
    // display.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("HOME"), home_.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path());
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home_.path());
    process.start(QStringLiteral(KELVARA_NOTE_BIN), {QStringLiteral("normalize")});
    // QVERIFY cannot be used here, as it returns without a value; qFatal ends the whole run.
    if (!process.waitForStarted())
        qFatal("kelvara-note did not start");
    process.write(input);
    // Closing the channel gives the child its end of input; a program that reads to the end would
    // otherwise wait.
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

void TestNormalize::writesWhatTheEditorSaves_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output");
    // Stored documents are already in final form, so they must come back unchanged.
    for (const auto& [name, stored] : storedDocuments())
        QTest::newRow(name) << stored << stored;
    QTest::newRow("laid out otherwise")
        << QByteArray("[ {\"insert\": \"a\"}, {\"insert\": \"b\\n\", \"attributes\": {}} ]\n")
        << QByteArray(R"([{"insert":"ab\n"}])");
    // The embed takes the place of the "x" that carried it.
    QTest::newRow("older embed form")
        << QByteArray(R"([{"insert":"x","attributes":{"embed":{"type":"hr"}}},{"insert":"\n"}])")
        << QByteArray(R"([{"insert":{"_type":"hr","_inline":false}},{"insert":"\n"}])");
    // Bold does not stay on a line break, so the run is split.
    QTest::newRow("inline key on a line break")
        << QByteArray(R"([{"insert":"a\n","attributes":{"b":true}}])")
        << QByteArray(R"([{"insert":"a","attributes":{"b":true}},{"insert":"\n"}])");
}

void TestNormalize::writesWhatTheEditorSaves() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    const Result result = run(input);
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, output);
}

void TestNormalize::reportsAParseErrorWithoutQuotingTheText() {
    const Result result = run(R"([{"insert":"private words","attributes":{"secret":true}}])");
    QCOMPARE(result.exitCode, 1);
    // A caller that keeps standard output must not get half a document.
    QVERIFY(result.out.isEmpty());
    QVERIFY(result.err.contains("FormatException"));
    QVERIFY(!result.err.contains("private"));
    QVERIFY(!result.err.contains("secret"));
}

// Creates a QCoreApplication, so the test needs no display either.
QTEST_GUILESS_MAIN(TestNormalize)
#include "test_normalize.moc"
