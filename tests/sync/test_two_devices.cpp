// Two devices sharing one store through Syncthing, as a user runs it: two Syncthing instances
// from Debian's package, each with its own home and folder, talking over 127.0.0.1 only (global
// and local discovery, relays, NAT traversal and usage reporting off), started and stopped by
// the test. Device A is the workspace; device B is another Kelvara writing its note files.
// Every wait has a condition and a bound.
#include "core/encryption_service.h"
#include "dialogs/choice_dialog.h"
#include "session/unsaved_changes.h"
#include "workspace/workspace_fixture.h"

#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kelvara;
using namespace kelvara::test;

namespace {

constexpr int kSyncBoundMs = 45000;

// A port of 127.0.0.1 that nothing listens on now: the system picks it.
int freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// One Syncthing instance: its home, its folder, its listening port.
struct Device {
    QString name;
    QString home;
    QString folder;
    QString id;
    int port = 0;
    int guiPort = 0;
    std::unique_ptr<QProcess> process;
};

QProcessEnvironment syncthingEnvironment(const Device& d) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), d.home);
    env.insert(QStringLiteral("STNODEFAULTFOLDER"), QStringLiteral("1"));
    env.insert(QStringLiteral("STNOUPGRADE"), QStringLiteral("1"));
    env.insert(QStringLiteral("STMONITORED"), QStringLiteral("1")); // no restarts of its own
    return env;
}

QString deviceElement(const Device& d) {
    return QStringLiteral("  <device id=\"%1\" name=\"%2\" compression=\"metadata\" "
                          "introducer=\"false\"><address>tcp://127.0.0.1:%3</address>"
                          "<autoAcceptFolders>false</autoAcceptFolders></device>\n")
        .arg(d.id, d.name)
        .arg(d.port);
}

// The whole configuration, written by the test: nothing reaches beyond the loopback. A change
// made before an instance's file watcher has started (it starts after the folder's first scan)
// is never reported by the watcher: a rescan every two seconds finds it all the same.
void writeConfig(const Device& self, const Device& other) {
    const QString xml =
        QStringLiteral("<configuration version=\"36\">\n"
                       "  <folder id=\"notes\" label=\"notes\" path=\"%1\" type=\"sendreceive\" "
                       "rescanIntervalS=\"2\" fsWatcherEnabled=\"true\" fsWatcherDelayS=\"1\">\n"
                       "    <filesystemType>basic</filesystemType>\n"
                       "    <device id=\"%2\"></device><device id=\"%3\"></device>\n"
                       "    <minDiskFree unit=\"%\">0</minDiskFree>\n"
                       "    <markerName>.stfolder</markerName>\n"
                       "  </folder>\n")
            .arg(self.folder, self.id, other.id) +
        deviceElement(self) + deviceElement(other) +
        QStringLiteral("  <gui enabled=\"true\" tls=\"false\"><address>127.0.0.1:%1</address>"
                       "</gui>\n"
                       "  <options>\n"
                       "    <listenAddress>tcp://127.0.0.1:%2</listenAddress>\n"
                       "    <globalAnnounceEnabled>false</globalAnnounceEnabled>\n"
                       "    <localAnnounceEnabled>false</localAnnounceEnabled>\n"
                       "    <relaysEnabled>false</relaysEnabled>\n"
                       "    <natEnabled>false</natEnabled>\n"
                       "    <urAccepted>-1</urAccepted>\n"
                       "    <crashReportingEnabled>false</crashReportingEnabled>\n"
                       "    <autoUpgradeIntervalH>0</autoUpgradeIntervalH>\n"
                       "    <startBrowser>false</startBrowser>\n"
                       "    <reconnectionIntervalS>1</reconnectionIntervalS>\n"
                       // A nearly full disk (a build machine's) must not stop the test's own
                       // small databases: Syncthing refuses below 1 % free by default.
                       "    <minHomeDiskFree unit=\"%\">0</minHomeDiskFree>\n"
                       "  </options>\n"
                       "</configuration>\n")
            .arg(self.guiPort)
            .arg(self.port);
    QFile file(self.home + QStringLiteral("/config.xml"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(xml.toUtf8());
}

QString encrypted(const QString& text, const QString& password) {
    return EncryptionService::encryptText(QStringLiteral("[{\"insert\":\"%1\\n\"}]").arg(text),
                                          password);
}

} // namespace

class TestTwoDevices : public QObject {
    Q_OBJECT

    QString syncthing_;
    QTemporaryDir homes_;
    Device a_;
    Device b_;

    bool start(Device& d) {
        d.process = std::make_unique<QProcess>();
        d.process->setProcessEnvironment(syncthingEnvironment(d));
        d.process->setProcessChannelMode(QProcess::MergedChannels);
        d.process->start(syncthing_,
                         {QStringLiteral("-home"), d.home, QStringLiteral("-no-browser"),
                          QStringLiteral("-no-restart"), QStringLiteral("-logflags=0")});
        return d.process->waitForStarted(10000);
    }
    void stop(Device& d) {
        if (!d.process)
            return;
        d.process->terminate();
        if (!d.process->waitForFinished(10000))
            d.process->kill();
        d.process->waitForFinished(5000);
        d.process.reset();
    }
    bool waitConnected(Device& d) {
        QByteArray seen;
        return QTest::qWaitFor(
            [&] {
                seen += d.process->readAll();
                return seen.contains("Established secure connection");
            },
            kSyncBoundMs);
    }
    void setUpDevice(Device& d, const QString& name) {
        d.name = name;
        d.home = homes_.path() + QLatin1Char('/') + name + QStringLiteral("-home");
        QProcess generate;
        generate.setProcessEnvironment(syncthingEnvironment(d));
        generate.start(syncthing_, {QStringLiteral("-generate=") + d.home});
        QVERIFY(generate.waitForFinished(20000));
        QProcess id;
        id.setProcessEnvironment(syncthingEnvironment(d));
        id.start(syncthing_, {QStringLiteral("-home=") + d.home, QStringLiteral("-device-id")});
        QVERIFY(id.waitForFinished(20000));
        d.id = QString::fromUtf8(id.readAllStandardOutput()).trimmed();
        QVERIFY2(d.id.count(QLatin1Char('-')) == 7, qPrintable(d.id));
        d.port = freePort();
        d.guiPort = freePort();
    }

private slots:
    void initTestCase() {
        syncthing_ = QStandardPaths::findExecutable(QStringLiteral("syncthing"));
        if (syncthing_.isEmpty())
            QSKIP("syncthing is not installed (scripts/setup.sh installs it)");
        QVERIFY(homes_.isValid());
        setUpDevice(a_, QStringLiteral("a"));
        setUpDevice(b_, QStringLiteral("b"));
    }
    void cleanupTestCase() {
        stop(a_);
        stop(b_);
    }

    void twoDevices() {
        WorkspaceFixture f;
        a_.folder = f.storage;
        b_.folder = homes_.path() + QStringLiteral("/b-notes");
        for (const Device* d : {&a_, &b_})
            QVERIFY(QDir().mkpath(d->folder + QStringLiteral("/.stfolder")));
        writeConfig(a_, b_);
        writeConfig(b_, a_);
        QVERIFY(start(a_));
        QVERIFY(start(b_));
        QVERIFY2(waitConnected(a_), "the two instances never connected");
        const QString onA = f.path(QStringLiteral("Shared.txt"));
        const QString onB = b_.folder + QStringLiteral("/Shared.txt");

        // A save on A appears on B, byte for byte.
        f.ws->_createNote(f.storage);
        f.active().titleController()->setText(QStringLiteral("Shared"));
        WorkspaceFixture::type(f.active(), QStringLiteral("written on A"));
        QVERIFY(f.save(QStringLiteral("password1")));
        QVERIFY2(QTest::qWaitFor([&] { return Sandbox::readFile(onB) == Sandbox::readFile(onA); },
                                 kSyncBoundMs),
                 "A's save never reached B");
        QVERIFY(!QDir(b_.folder)
                     .entryList(QDir::Hidden | QDir::Files)
                     .join(' ')
                     .contains(QStringLiteral("kelvara-save")));

        // B saves a newer version; A's tab, edited meanwhile, asks before the password.
        WorkspaceFixture::type(f.active(), QStringLiteral(" and more on A"));
        const QByteArray fromB =
            encrypted(QStringLiteral("written on B"), QStringLiteral("password1")).toLatin1();
        Sandbox::writeFile(onB, fromB);
        QVERIFY2(QTest::qWaitFor([&] { return Sandbox::readFile(onA) == fromB; }, kSyncBoundMs),
                 "B's save never reached A");
        f.ws->_saveNote();
        auto* question = f.top<ChoiceDialog>();
        QVERIFY(question);
        QVERIFY(!f.top<PasswordDialog>());
        QVERIFY(
            question->messageLabel()->text().contains(QStringLiteral("maybe on another device")));
        // Both kept: A's text as a copy, B's version untouched, on both devices.
        QSignalSpy saved(f.ws.get(), &NotesWorkspace::saveFinished);
        question->button(QStringLiteral("saveCopyButton"))->click();
        QVERIFY(f.givePassword(QStringLiteral("password1")));
        QVERIFY(saved.wait(10000));
        QVERIFY(saved.first().first().toBool());
        const QString copyOnB = b_.folder + QStringLiteral("/Shared (copy).txt");
        QVERIFY2(QTest::qWaitFor([&] { return QFile::exists(copyOnB); }, kSyncBoundMs),
                 "the copy never reached B");
        QCOMPARE(Sandbox::readFile(onB), fromB);
        QCOMPARE(Sandbox::readFile(onA), fromB);

        const QString copyOnA = f.path(QStringLiteral("Shared (copy).txt"));
        QCOMPARE(f.active().filePath, std::optional<QString>(copyOnA));

        // B renames the note the tab shows: A's tab follows it, and its save writes there.
        const QString renamedOnB = b_.folder + QStringLiteral("/Shared renamed.txt");
        const QString renamedOnA = f.path(QStringLiteral("Shared renamed.txt"));
        {
            QVERIFY(QFile::rename(copyOnB, renamedOnB));
            QVERIFY2(QTest::qWaitFor(
                         [&] { return f.active().filePath == std::optional<QString>(renamedOnA); },
                         kSyncBoundMs),
                     "A's tab did not follow the rename");
            QVERIFY(!QFile::exists(copyOnA));
            WorkspaceFixture::type(f.active(), QStringLiteral("!"));
            QVERIFY(f.save(QStringLiteral("password1")));
            QVERIFY(!QFile::exists(copyOnA));
            QVERIFY2(
                QTest::qWaitFor(
                    [&] { return Sandbox::readFile(renamedOnB) == Sandbox::readFile(renamedOnA); },
                    kSyncBoundMs),
                "A's save of the renamed note never reached B");
        }

        // B deletes the note A shows: A's save asks, and puts nothing back unasked.
        const QString shown = f.active().filePath.value_or(QString());
        const QString shownOnB = b_.folder + QLatin1Char('/') + QFileInfo(shown).fileName();
        QVERIFY(QFile::remove(shownOnB));
        QVERIFY2(QTest::qWaitFor([&] { return !QFile::exists(shown); }, kSyncBoundMs),
                 "B's deletion never reached A");
        WorkspaceFixture::type(f.active(), QStringLiteral("?"));
        f.ws->_saveNote();
        QTRY_VERIFY(f.top<ChoiceDialog>());
        auto* gone = f.top<ChoiceDialog>();
        QCOMPARE(gone->messageLabel()->text(),
                 QStringLiteral("This note was deleted or moved outside Kelvara, maybe on another "
                                "device."));
        gone->cancelButton()->click();
        QVERIFY(!QFile::exists(shown));
        QVERIFY(_hasUnsavedChanges(f.active()));
        stop(a_);
        stop(b_);
    }
};

QTEST_MAIN(TestTwoDevices)
#include "test_two_devices.moc"
