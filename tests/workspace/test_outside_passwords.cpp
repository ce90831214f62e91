// The password of a version that is no tab ("Compare…" on a note changed outside, "Resolve…" on
// a conflict copy) is tried beside the window: a long version lies under the open's cover with
// its "Cancel", and a password that fails is asked again, saying so.
#include "common/widget_test_main.h"
#include "core/conflict_copies.h"
#include "dialogs/choice_dialog.h"
#include "screen_fixture.h"
#include "workspace/busy_cover.h"
#include "workspace/compare_view.h"

#include <QPlainTextEdit>
#include <QThreadPool>
#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace kelvara;
using namespace kelvara::test;

namespace {

const QString kNotePassword = QStringLiteral("password1");
const QString kOtherPassword = QStringLiteral("password2");
const QString kWrongPassword = QStringLiteral("not the one");
const QString kCopyName = QStringLiteral("Shared.sync-conflict-20270102-110152-LP7W267.txt");

// The cipher as the program runs it, held at its first call until released (or for five
// seconds, so that one wrongly held on the window's own thread still ends).
struct HeldDecipher {
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
    std::atomic_int calls = 0;
    std::atomic_bool onWindowThread = false;

    static PasswordCheck::Decipher in(const std::shared_ptr<HeldDecipher>& held) {
        return [held](const QString& content, const QString& password) {
            ++held->calls;
            held->onWindowThread =
                held->onWindowThread || QThread::currentThread() == qApp->thread();
            {
                std::unique_lock lock(held->mutex);
                held->wake.wait_for(lock, std::chrono::seconds(5), [&] { return held->released; });
            }
            return EncryptionService::decryptText(content, password);
        };
    }
    void release() {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        wake.notify_all();
    }
};

// A body of `lines` lines, ending with `last`.
QString body(int lines, const QString& last) {
    QString text;
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("a line of ordinary text\\n");
    return QStringLiteral("[{\"insert\":\"") + text + last + QStringLiteral("\\n\"}]");
}

struct Fixture : ScreenFixture {
    std::shared_ptr<HeldDecipher> held = std::make_shared<HeldDecipher>();
    QString note = path(QStringLiteral("Shared.txt"));

    Fixture() { workspace->passwordCheck().setDecipher(HeldDecipher::in(held)); }
    ~Fixture() {
        held->release();
        QThreadPool::globalInstance()->waitForDone();
    }
    BusyCover* cover() const { return partsOf(screen).openingCover(); }
    PasswordCheck& check() const { return workspace->passwordCheck(); }

    // Opens the note, then another version of it comes: the note changed outside under another
    // password ("compare"), or a conflict copy beside it under the note's own ("resolve"); the
    // form that asks for the other version's password is then on top.
    bool askOtherVersion(const QString& way, const QString& other) {
        writeNoteFile(note, kBody, kNotePassword);
        if (!waitForTree() || !open(note, kNotePassword) ||
            !QTest::qWaitFor([this] { return !state().openNotes.isEmpty(); }, 10000))
            return false;
        if (way == QLatin1String("resolve")) {
            writeNoteFile(path(kCopyName), other, kNotePassword);
            workspace->resolveCopy(note, path(kCopyName));
        } else {
            WorkspaceFixture::type(state().openNotes.first(), QStringLiteral(" and tea"));
            writeNoteFile(note, other, kOtherPassword);
            workspace->_saveNote();
            auto* ask = top<ChoiceDialog>();
            if (!ask || !ask->button(QStringLiteral("compareButton")))
                return false;
            ask->button(QStringLiteral("compareButton"))->click();
        }
        return top<VerifyPasswordForm>() != nullptr;
    }
};

} // namespace

class TestOutsidePasswords : public QObject {
    Q_OBJECT
private slots:
    void triedBesideTheWindowAndAskedAgain_data();
    void triedBesideTheWindowAndAskedAgain();
    void cancelOnTheCoverAbandonsTheTry();
};

void TestOutsidePasswords::triedBesideTheWindowAndAskedAgain_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("longVersion"); // long enough to be covered while tried
    QTest::newRow("Compare…") << "compare" << false;
    QTest::newRow("Compare… with a long version") << "compare" << true;
    QTest::newRow("Resolve…") << "resolve" << false;
    QTest::newRow("Resolve… with a long copy") << "resolve" << true;
}

void TestOutsidePasswords::triedBesideTheWindowAndAskedAgain() {
    QFETCH(QString, way);
    QFETCH(bool, longVersion);
    Fixture f;
    const QString other = body(longVersion ? 45'000 : 1, QStringLiteral("other device"));
    QVERIFY(f.askOtherVersion(way, other));
    QVERIFY(answerVerifyPassword(f.layer, kWrongPassword));
    // The form is gone and the window free while the password is tried.
    QVERIFY(!f.top<VerifyPasswordForm>());
    QVERIFY(f.check().isChecking());
    QTRY_COMPARE(f.held->calls.load(), 1);
    QVERIFY(!f.held->onWindowThread);
    QCOMPARE(f.cover()->isCovering(), longVersion);
    if (longVersion) {
        QVERIFY(f.cover()->messageLabel()->text().contains(QStringLiteral("Shared")));
        QVERIFY(f.cover()->cancelButton()->isVisible());
    }
    f.held->release();
    // Asked again, as the form asks when it tries a password itself.
    QTRY_VERIFY(f.top<VerifyPasswordForm>());
    QCOMPARE(f.top<VerifyPasswordForm>()->passwordField()->error(),
             QStringLiteral("Incorrect password"));
    QVERIFY(!f.check().isChecking());
    QVERIFY(!f.cover()->isCovering());
    QVERIFY(answerVerifyPassword(f.layer,
                                 way == QLatin1String("compare") ? kOtherPassword : kNotePassword));
    QTRY_VERIFY_WITH_TIMEOUT(f.top<CompareView>(), 60000);
    QVERIFY(!f.held->onWindowThread);
    QVERIFY(!f.cover()->isCovering());
    QVERIFY(
        f.top<CompareView>()->theirsText()->toPlainText().endsWith(QStringLiteral("other device")));
}

// "Cancel" on the cover gives the try up: nothing is shown or asked of it afterwards, and the
// tab and its file stay as they were.
void TestOutsidePasswords::cancelOnTheCoverAbandonsTheTry() {
    Fixture f;
    QVERIFY(
        f.askOtherVersion(QStringLiteral("compare"), body(45'000, QStringLiteral("other device"))));
    const QByteArray theirs = Sandbox::readFile(f.note);
    QVERIFY(answerVerifyPassword(f.layer, kOtherPassword));
    QTRY_COMPARE(f.held->calls.load(), 1);
    QVERIFY(f.cover()->isCovering());
    QTest::mouseClick(f.cover()->cancelButton(), Qt::LeftButton);
    QVERIFY(!f.cover()->isCovering());
    QVERIFY(!f.check().isChecking());
    f.held->release();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QVERIFY(f.layer->topDialog() == nullptr);
    QCOMPARE(f.state().openNotes.size(), 1);
    QVERIFY(f.state().openNotes.first().editorController()->document()->toPlainText().contains(
        QStringLiteral("and tea")));
    QCOMPARE(Sandbox::readFile(f.note), theirs);
}

KELVARA_WIDGET_TEST_MAIN(TestOutsidePasswords)
#include "test_outside_passwords.moc"
