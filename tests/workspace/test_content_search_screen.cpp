// The search field's Contents mode as a user meets it: the mode switch and what a reader hears,
// the password asked once per session, the counts, a hit opened at its match without asking
// again, open tabs found without a password, Escape ending a run at once, and nothing written.
#include "common/widget_test_main.h"
#include "core/encryption_service.h"
#include "dialogs/secret_field.h"
#include "editor/editor_view.h"
#include "screen_fixture.h"
#include "session/content_search.h"
#include "style/key_bindings.h"
#include "workspace/content_results.h"
#include "workspace/content_search_panel.h"
#include "workspace/search_mode_bar.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QLabel>
#include <QSemaphore>
#include <QToolButton>
#include <atomic>
#include <map>

using namespace kelvara;
using namespace kelvara::test;

namespace {

const QString kPassword = QStringLiteral("search-pass1");

QString plain(const QString& text) {
    return QStringLiteral("[{\"insert\":\"%1\\n\"}]").arg(text);
}

struct ContentFixture : ScreenFixture {
    ContentFixture() {
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()) || !waitForTree())
            qWarning("the window is not ready");
    }
    ContentSearchFlow& flow() { return screen->workspace()->contentSearch(); }
    ContentSearch& service() { return flow().service(); }
    ContentResultsModel* hits() {
        return partsOf(screen).contentPanel()->results()->resultsModel();
    }
    void switchMode() {
        QTest::keyClick(partsOf(screen).searchField()->field(), Qt::Key_G,
                        Qt::ControlModifier | Qt::ShiftModifier);
    }
    // Types the password into the panel's prompt and waits for the search to end.
    bool givePassword(const QString& password) {
        QSignalSpy finished(&service(), &ContentSearch::finished);
        QTest::keyClick(partsOf(screen).searchField()->field(), Qt::Key_Return);
        SecretField* field = partsOf(screen).contentPanel()->passwordField();
        if (QApplication::focusWidget() != field->lineEdit())
            return false;
        QTest::keyClicks(field->lineEdit(), password);
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);
        return finished.wait(10000);
    }
    bool waitForEnd() {
        return QTest::qWaitFor([this] { return !service().isRunning(); }, 10000);
    }
    QStringList titles() {
        QStringList t;
        for (int i = 0; i < hits()->rowCount(); ++i)
            t << hits()->hitAt(i).title();
        t.sort();
        return t;
    }
    // Opens a stored note through its password prompt.
    bool open(const QString& file, const QString& password) {
        screen->workspace()->fileTapped(file);
        auto* form = top<VerifyPasswordForm>();
        if (!form)
            return false;
        form->passwordField()->lineEdit()->setText(password);
        form->_submit();
        return QTest::qWaitFor([&] { return state().activeNoteIndex >= 0; }, 5000);
    }
};

// Every entry below `folder` with its size and time, to tell whether anything was written.
std::map<QString, QString> snapshot(const QString& folder) {
    std::map<QString, QString> entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries[info.filePath()] =
            QStringLiteral("%1 %2").arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch());
    }
    return entries;
}

} // namespace

class TestContentSearchScreen : public QObject {
    Q_OBJECT
private slots:
    void theModeSwitchesAndIsTold();
    void thePasswordIsAskedOncePerSession();
    void aPasswordThatOpensNothingIsAskedAgain();
    void aHitOpensAtItsMatchWithoutAskingAgain();
    void openTabsAreFoundWithoutAPassword();
    void escapeEndsARunAtOnce();
    void aNewKeystrokeReplacesTheRun();
    void nothingIsWrittenAnywhere();
};

void TestContentSearchScreen::theModeSwitchesAndIsTold() {
    ContentFixture f;
    SearchModeBar* bar = partsOf(f.screen).searchModeBar();
    QVERIFY(bar->namesButton()->isChecked());
    QVERIFY(!bar->wholeWordsBox()->isVisible());
    f.switchMode();
    QVERIFY(bar->contentsButton()->isChecked());
    QVERIFY(bar->wholeWordsBox()->isVisible());
    QCOMPARE(QApplication::focusWidget(), partsOf(f.screen).searchField()->field());
    // What the alert sent with the change reads out (the offscreen platform has no reader to
    // receive it; the bus test sees alerts reach one).
    QCOMPARE(accessibleName(bar), QStringLiteral("Searching inside notes"));
    // The bar's own buttons choose too, and the keys sheet lists the chord.
    bar->namesButton()->click();
    QVERIFY(bar->namesButton()->isChecked());
    QCOMPARE(accessibleName(bar), QStringLiteral("Searching file names"));
    QCOMPARE(keys::keysText(keys::binding(keys::Command::SearchContents)),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G).toString(QKeySequence::NativeText));
}

void TestContentSearchScreen::thePasswordIsAskedOncePerSession() {
    ContentFixture f;
    writeNoteFile(f.path("Harbour.txt"), plain("the harbour light"), kPassword);
    writeNoteFile(f.path("Work/Docks.txt"), plain("Harbour works"), kPassword);
    writeNoteFile(f.path("Theirs.txt"), plain("harbour"), QStringLiteral("another-pass"));
    f.put("Broken.txt", "not a note at all");
    std::atomic<int> reads{0};
    f.service().setFileHook([&reads](const QString&) { ++reads; });
    f.switchMode();
    f.typeSearch(QStringLiteral("harb"));
    QCOMPARE(partsOf(f.screen).leftContent(), LeftPanelContent::Results);
    QVERIFY(partsOf(f.screen).contentPanel()->isVisible());
    QVERIFY(partsOf(f.screen).contentPanel()->prompt()->isVisible());
    QVERIFY(f.givePassword(kPassword));
    QCOMPARE(f.titles(), (QStringList{"Docks", "Harbour"}));
    QVERIFY(!partsOf(f.screen).contentPanel()->prompt()->isVisible());
    const QString status = partsOf(f.screen).contentPanel()->statusLabel()->text();
    QVERIFY2(status.contains(QStringLiteral("2 notes hold the text")), qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral("1 note uses another password")), qPrintable(status));
    QVERIFY2(status.contains(QStringLiteral("1 damaged file")), qPrintable(status));
    const int read = reads.load();
    QCOMPARE(read, 4);

    // One more letter: no prompt, nothing read or deciphered again.
    QTest::keyClick(partsOf(f.screen).searchField()->field(), Qt::Key_O);
    QVERIFY(!partsOf(f.screen).contentPanel()->prompt()->isVisible());
    QVERIFY(f.waitForEnd());
    QCOMPARE(f.titles(), (QStringList{"Docks", "Harbour"}));
    QCOMPARE(reads.load(), read);

    // Cleared: the password and every kept text are gone; the next search asks again.
    QTest::keyClick(partsOf(f.screen).searchField()->field(), Qt::Key_Escape);
    QVERIFY(partsOf(f.screen).searchField()->field()->text().isEmpty());
    QVERIFY(!f.service().hasPassword());
    QCOMPARE(f.service().keptBytes(), 0);
    QCOMPARE(f.hits()->rowCount(), 0);
    f.typeSearch(QStringLiteral("harbour"));
    QVERIFY(partsOf(f.screen).contentPanel()->prompt()->isVisible());
}

void TestContentSearchScreen::aPasswordThatOpensNothingIsAskedAgain() {
    ContentFixture f;
    writeNoteFile(f.path("Harbour.txt"), plain("the harbour light"), kPassword);
    f.switchMode();
    f.typeSearch(QStringLiteral("harbour"));
    QVERIFY(f.givePassword(QStringLiteral("a-typing-slip")));
    QVERIFY(!f.service().hasPassword());
    QVERIFY(partsOf(f.screen).contentPanel()->prompt()->isVisible());
    QCOMPARE(partsOf(f.screen).contentPanel()->passwordField()->error(),
             QStringLiteral("No note opens with this password"));
    QVERIFY(partsOf(f.screen).contentPanel()->statusLabel()->text().contains(
        QStringLiteral("1 note uses another password")));
    QVERIFY(f.givePassword(kPassword));
    QCOMPARE(f.titles(), QStringList{"Harbour"});
    QVERIFY(partsOf(f.screen).contentPanel()->passwordField()->error().isEmpty());
}

void TestContentSearchScreen::aHitOpensAtItsMatchWithoutAskingAgain() {
    ContentFixture f;
    writeNoteFile(f.path("Plans.txt"),
                  QStringLiteral("[{\"insert\":\"Intro\\nWe sail at dawn\\n\"}]"), kPassword);
    f.switchMode();
    f.typeSearch(QStringLiteral("DAWN"));
    QVERIFY(f.givePassword(kPassword));
    QCOMPARE(f.hits()->rowCount(), 1);
    ContentResultsList* list = partsOf(f.screen).contentPanel()->results();
    QCOMPARE(QApplication::focusWidget(), list);
    list->setCurrentIndex(f.hits()->index(0));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(f.top<VerifyPasswordForm>(), nullptr);
    QTRY_COMPARE(f.state().openNotes.size(), 1);
    const OpenNote tab = f.state().openNotes.first();
    QCOMPARE(tab.filePath, f.path("Plans.txt"));
    const auto selection = tab.editorController()->selection();
    QVERIFY(selection.has_value());
    QCOMPARE(std::min(selection->base, selection->extent), 17);
    QCOMPARE(std::max(selection->base, selection->extent), 21);
    QTRY_COMPARE(QApplication::focusWidget(),
                 static_cast<QWidget*>(partsOf(f.screen).editorPanel()->body()));
    // The keys of the file-name results work here too: Down from the field into the list,
    // Escape back to the field, the search cleared.
    partsOf(f.screen).searchField()->field()->setFocus();
    QTest::keyClick(partsOf(f.screen).searchField()->field(), Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), list);
    // Its tab is switched to when the hit is chosen again, still at the match.
    tab.editorController()->setSelection(0, 0);
    list->setCurrentIndex(f.hits()->index(0));
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(f.state().openNotes.size(), 1);
    QCOMPARE(tab.editorController()->selection()->extent, 21);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Escape);
    QVERIFY(partsOf(f.screen).searchField()->field()->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), partsOf(f.screen).searchField()->field());
}

void TestContentSearchScreen::openTabsAreFoundWithoutAPassword() {
    ContentFixture f;
    writeNoteFile(f.path("Log.txt"), plain("saved words"), QStringLiteral("tab-pass12"));
    QVERIFY(f.open(f.path("Log.txt"), QStringLiteral("tab-pass12")));
    WorkspaceFixture::type(f.state().openNotes.first(), QStringLiteral(" and an unsaved beacon"));
    f.screen->workspace()->_createNote(f.storage);
    WorkspaceFixture::type(f.state().openNotes.last(), QStringLiteral("a new beacon"));
    f.switchMode();
    f.typeSearch(QStringLiteral("beacon"));
    QVERIFY(f.waitForEnd());
    // Found before any password is typed; the prompt stays for the files.
    QCOMPARE(f.titles(), (QStringList{"Log", "Untitled"}));
    QVERIFY(partsOf(f.screen).contentPanel()->prompt()->isVisible());
    for (int i = 0; i < f.hits()->rowCount(); ++i)
        if (f.hits()->hitAt(i).title() == QLatin1String("Log"))
            emit partsOf(f.screen).contentPanel()->results()->hitActivated(f.hits()->hitAt(i));
    QCOMPARE(f.state().activeNoteIndex, 0);
    QCOMPARE(f.top<VerifyPasswordForm>(), nullptr);
}

void TestContentSearchScreen::escapeEndsARunAtOnce() {
    ContentFixture f;
    for (int i = 0; i < 4; ++i)
        writeNoteFile(f.path(QStringLiteral("Note %1.txt").arg(i)), plain("tide"), kPassword);
    QSemaphore entered;
    QSemaphore release;
    std::atomic_bool hold{false};
    f.service().setFileHook([&](const QString&) {
        if (hold.exchange(false)) {
            entered.release();
            release.acquire();
        }
    });
    f.switchMode();
    f.typeSearch(QStringLiteral("ti"));
    QVERIFY(f.givePassword(kPassword));
    hold = true;
    f.service().storeChanged(); // the next run reads the files
    QTest::keyClick(partsOf(f.screen).searchField()->field(), Qt::Key_D);
    QVERIFY(entered.tryAcquire(1, 10000));
    QVERIFY(f.service().isRunning());
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(partsOf(f.screen).searchField()->field(), Qt::Key_Escape);
    QVERIFY2(clock.elapsed() < 100, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!f.service().isRunning());
    QVERIFY(!f.service().hasPassword());
    QTRY_COMPARE(partsOf(f.screen).leftContent(), LeftPanelContent::Tree);
    release.release();
    QTest::qWait(300);
    QCOMPARE(f.hits()->rowCount(), 0);
}

void TestContentSearchScreen::aNewKeystrokeReplacesTheRun() {
    ContentFixture f;
    writeNoteFile(f.path("A.txt"), plain("river"), kPassword);
    writeNoteFile(f.path("B.txt"), plain("rivet"), kPassword);
    QSemaphore entered;
    QSemaphore release;
    std::atomic_bool hold{true};
    std::atomic<int> looked{0};
    f.service().setFileHook([&](const QString&) {
        ++looked;
        if (hold.exchange(false)) {
            entered.release();
            release.acquire();
        }
    });
    f.switchMode();
    f.typeSearch(QStringLiteral("rive"));
    QTest::keyClick(partsOf(f.screen).searchField()->field(), Qt::Key_Return);
    QTest::keyClicks(partsOf(f.screen).contentPanel()->passwordField()->lineEdit(), kPassword);
    QTest::keyClick(partsOf(f.screen).contentPanel()->passwordField()->lineEdit(), Qt::Key_Return);
    QVERIFY(entered.tryAcquire(1, 10000));
    // The run holding "rive" is replaced by the one for "river" before it found anything.
    partsOf(f.screen).searchField()->field()->setFocus();
    QTest::keyClick(partsOf(f.screen).searchField()->field(), Qt::Key_R);
    QVERIFY(f.waitForEnd());
    release.release();
    QTest::qWait(300);
    QCOMPARE(f.titles(), QStringList{"A"});
    // The run replaced read nothing more once let go: one look for it, two for the new one.
    QCOMPARE(looked.load(), 3);
}

void TestContentSearchScreen::nothingIsWrittenAnywhere() {
    ContentFixture f;
    const QString tmp = f.sandbox.mkdir(QStringLiteral("tmp"));
    qputenv("TMPDIR", tmp.toUtf8());
    for (int i = 0; i < 20; ++i)
        writeNoteFile(f.path(QStringLiteral("Folder %1/Note %2.txt").arg(i % 3).arg(i)),
                      plain(QStringLiteral("secret number %1").arg(i)), kPassword);
    const auto before =
        std::make_tuple(snapshot(f.storage), snapshot(f.sandbox.home()), snapshot(tmp),
                        QDir(QStringLiteral("/tmp")).entryList(QDir::AllEntries | QDir::Hidden));
    f.switchMode();
    f.typeSearch(QStringLiteral("secret"));
    QVERIFY(f.givePassword(kPassword));
    QCOMPARE(f.hits()->rowCount(), 20);
    QTest::keyClick(partsOf(f.screen).searchField()->field(), Qt::Key_Space);
    QTest::keyClick(partsOf(f.screen).searchField()->field(), Qt::Key_N);
    QVERIFY(f.waitForEnd());
    QTest::keyClick(partsOf(f.screen).searchField()->field(), Qt::Key_Escape);
    QTest::qWait(200);
    QCOMPARE(snapshot(f.storage), std::get<0>(before));
    QCOMPARE(snapshot(f.sandbox.home()), std::get<1>(before));
    QCOMPARE(snapshot(tmp), std::get<2>(before));
    // The shared /tmp, which other programs write to meanwhile: nothing named as this program
    // names its files (Qt's own temporary files follow TMPDIR, watched above). Other test
    // programs running beside this one make their own folders there, named after themselves.
    const QString app = QCoreApplication::applicationName();
    for (const QString& name :
         QDir(QStringLiteral("/tmp")).entryList(QDir::AllEntries | QDir::Hidden))
        if (!std::get<3>(before).contains(name))
            QVERIFY2(!name.startsWith(app) && !name.startsWith(QStringLiteral("kelvara")) &&
                         !name.contains(QStringLiteral("kelvara-save")),
                     qPrintable(name));
    qunsetenv("TMPDIR");
}

KELVARA_WIDGET_TEST_MAIN(TestContentSearchScreen)
#include "test_content_search_screen.moc"
