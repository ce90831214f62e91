/*
 * Prepares, runs and queries one Syncthing process for a test with two devices. create() makes the
 * keys and picks the ports, share() writes the whole configuration from them, and start() launches
 * the process on that home. Both devices must have been created before either is shared, because
 * share() reads the other one's id and port. Once the process runs, the remaining queries and
 * commands go through call(), which uses the port and key that share() wrote. Most failures come
 * back as text for the test's message, where an empty text means success.
 */
#include "syncthing_device.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcessEnvironment>
#include <QTest>
#include <QUrl>
#include <QUuid>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvara::test {

namespace {

// Limits each of the two short commands in create() and the launch in start(); stop() has shorter
// limits of its own.
constexpr int kProcessBoundMs = 20000;
// A scan of a handful of small files; generous for a loaded two-core machine.
constexpr int kCallBoundMs = 30000;

// A port of 127.0.0.1 that nothing listens on now: the system picks it.
int freePort() {
    // If no socket can be made, fd is -1, bind fails on it and the function returns 0, as it does
    // for any other failure.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // The zeroed address asks for port 0, which makes the system choose one, and getsockname then
    // tells which. The number is in network byte order: without ntohs, port 40000 (0x9C40) would
    // read as 16540 (0x409C) on a little-endian machine. The socket is closed before returning, so
    // that Syncthing can bind the port itself.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Used for each Syncthing process started here, so the commands that make and read the keys see
// the same home as the running instance. The rest of the environment is inherited. The two
// settings after HOME keep Syncthing from adding a default folder and from upgrading itself.
QProcessEnvironment environmentFor(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("STNODEFAULTFOLDER"), QStringLiteral("1"));
    env.insert(QStringLiteral("STNOUPGRADE"), QStringLiteral("1"));
    env.insert(QStringLiteral("STMONITORED"), QStringLiteral("1")); // no restarts of its own
    return env;
}

// `port` 0: the device is never dialled, only answered ("dynamic" finds no address with
// discovery off).
QString deviceElement(const QString& id, const QString& name, int port) {
    // The three texts go in through one arg() call, which replaces all markers at once, so a "%1"
    // inside a name would not be taken for a marker.
    return QStringLiteral("  <device id=\"%1\" name=\"%2\" compression=\"metadata\" "
                          "introducer=\"false\"><address>%3</address>"
                          "<autoAcceptFolders>false</autoAcceptFolders></device>\n")
        .arg(id, name,
             port ? QStringLiteral("tcp://127.0.0.1:%1").arg(port) : QStringLiteral("dynamic"));
}

} // namespace

QString SyncthingDevice::create(const QString& name, const QString& home) {
    name_ = name;
    home_ = home;
    QProcess generate;
    generate.setProcessEnvironment(environmentFor(home_));
    generate.start(syncthing_, {QStringLiteral("-generate=") + home_});
    // Waiting alone is not enough, since a command that finishes may still have failed; its error
    // output then becomes the message.
    if (!generate.waitForFinished(kProcessBoundMs) || generate.exitCode() != 0)
        return QStringLiteral("syncthing -generate failed: ") +
               QString::fromUtf8(generate.readAllStandardError());
    QProcess id;
    id.setProcessEnvironment(environmentFor(home_));
    id.start(syncthing_, {QStringLiteral("-home=") + home_, QStringLiteral("-device-id")});
    if (!id.waitForFinished(kProcessBoundMs))
        return QStringLiteral("syncthing -device-id did not finish");
    id_ = QString::fromUtf8(id.readAllStandardOutput()).trimmed();
    // A device id is eight groups of characters joined by seven hyphens. The exit code is not
    // looked at here, so this check is also what catches empty output, which has no hyphen.
    if (id_.count(QLatin1Char('-')) != 7)
        return QStringLiteral("not a device id: ") + id_;
    // One port is for connections between devices, the other for the REST API. Both are fixed now,
    // because the other device's share() needs port_ before this instance runs.
    port_ = freePort();
    guiPort_ = freePort();
    // A new key for each device; share() writes it into the configuration and call() sends it, so
    // the two must agree.
    apiKey_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Only 127.0.0.1 is ever asked, and never through a proxy the environment names.
    network_.setProxy(QNetworkProxy::NoProxy);
    return {};
}

QString SyncthingDevice::share(const QString& folderId, const QString& folder,
                               const SyncthingDevice& other, bool dials) {
    folder_ = folder;
    folderId_ = folderId;
    // Creates the folder and the marker inside it in one call. Syncthing treats a folder without
    // its marker as missing and will not sync it, and a configuration written by hand does not
    // create one.
    if (!QDir().mkpath(folder + QStringLiteral("/.stfolder")))
        return QStringLiteral("cannot make ") + folder;
    // Each arg() chain belongs to the literal just before it, as a call binds tighter than +, so
    // numbering restarts at %1 in each part. The lone % of the disk limits has no digit after it
    // and stays as it is. When this side dials, the other's port must already be set, since 0
    // would turn its address into "dynamic".
    const QString xml =
        QStringLiteral("<configuration version=\"36\">\n"
                       "  <folder id=\"%1\" label=\"%1\" path=\"%2\" type=\"sendreceive\" "
                       "rescanIntervalS=\"2\" fsWatcherEnabled=\"true\" fsWatcherDelayS=\"1\">\n"
                       "    <filesystemType>basic</filesystemType>\n"
                       "    <device id=\"%3\"></device><device id=\"%4\"></device>\n"
                       "    <minDiskFree unit=\"%\">0</minDiskFree>\n"
                       // Left out of a written configuration it is 0, not the 10 of one made
                       // by Syncthing: the losing side of a conflict would then be dropped.
                       "    <maxConflicts>10</maxConflicts>\n"
                       "    <markerName>.stfolder</markerName>\n"
                       "  </folder>\n")
            .arg(folderId, folder, id_, other.id_) +
        deviceElement(id_, name_, port_) +
        deviceElement(other.id_, other.name_, dials ? other.port_ : 0) +
        QStringLiteral("  <gui enabled=\"true\" tls=\"false\"><address>127.0.0.1:%1</address>"
                       "<apikey>%2</apikey></gui>\n"
                       "  <options>\n"
                       "    <listenAddress>tcp://127.0.0.1:%3</listenAddress>\n"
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
            .arg(guiPort_)
            .arg(apiKey_)
            .arg(port_);
    // Replaces any configuration already in the home, so it has to happen before start(), which is
    // when Syncthing reads it. The result is compared with the UTF-8 size, because write() counts
    // bytes: an "ä" in a path is one character but two bytes.
    QFile file(home_ + QStringLiteral("/config.xml"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(xml.toUtf8()) != xml.toUtf8().size())
        return QStringLiteral("cannot write ") + file.fileName();
    return {};
}

bool SyncthingDevice::start() {
    // A new process object for each start, so an instance can be stopped and started again on the
    // same home and ports.
    process_ = std::make_unique<QProcess>();
    process_->setProcessEnvironment(environmentFor(home_));
    process_->setProcessChannelMode(QProcess::MergedChannels);
    // Appending keeps the output of earlier runs, so logTail() can still show what happened before
    // a restart. With merged channels, error output lands there too.
    process_->setStandardOutputFile(home_ + QStringLiteral("/log.txt"), QIODevice::Append);
    process_->start(syncthing_, {QStringLiteral("-home"), home_, QStringLiteral("-no-browser"),
                                 QStringLiteral("-no-restart"), QStringLiteral("-logflags=0")});
    // True means just that the program was launched. Its REST API answers later, so callers poll
    // listens() or connectedTo() afterwards.
    return process_->waitForStarted(kProcessBoundMs);
}

void SyncthingDevice::stop() {
    // Makes a second stop harmless, which the destructor needs after an explicit one.
    if (!process_)
        return;
    // Asks for an orderly end first, so that the database can be closed, and kills the process
    // after ten seconds. The wait after that collects the killed process; for one that has already
    // ended it returns at once.
    process_->terminate();
    if (!process_->waitForFinished(10000))
        process_->kill();
    process_->waitForFinished(5000);
    process_.reset();
}

bool SyncthingDevice::listens() {
    const std::optional<QByteArray> body = call("GET", QStringLiteral("/rest/system/status"));
    if (!body)
        return false;
    const QJsonObject listeners = QJsonDocument::fromJson(*body)
                                      .object()
                                      .value(QStringLiteral("connectionServiceStatus"))
                                      .toObject();
    for (const QJsonValue& listener : listeners) {
        const QJsonObject status = listener.toObject();
        // An entry with no error may still have no address because it is not bound yet, so both
        // conditions are needed before it counts as listening.
        if (status.value(QStringLiteral("error")).toString().isEmpty() &&
            !status.value(QStringLiteral("lanAddresses")).toArray().isEmpty())
            return true;
    }
    return false;
}

std::optional<bool> SyncthingDevice::connectedTo(const SyncthingDevice& other) {
    const std::optional<QByteArray> body = call("GET", QStringLiteral("/rest/system/connections"));
    if (!body)
        return std::nullopt;
    const QJsonObject connections =
        QJsonDocument::fromJson(*body).object().value(QStringLiteral("connections")).toObject();
    // A device missing from the reply gives empty values down the chain and so false. No answer at
    // all is reported as nullopt above, so a caller can tell "not connected" from "not ready".
    return connections.value(other.id_).toObject().value(QStringLiteral("connected")).toBool();
}

QString SyncthingDevice::pause(const SyncthingDevice& other) {
    QString failure;
    // The body is of no interest here: call() fills failure when the request fails and leaves it
    // empty otherwise.
    call("POST", QStringLiteral("/rest/system/pause?device=") + other.id_, &failure);
    return failure;
}

QString SyncthingDevice::resume(const SyncthingDevice& other) {
    QString failure;
    call("POST", QStringLiteral("/rest/system/resume?device=") + other.id_, &failure);
    return failure;
}

QString SyncthingDevice::scan() {
    QString failure;
    call("POST", QStringLiteral("/rest/db/scan?folder=") + folderId_, &failure);
    return failure;
}

QString SyncthingDevice::record(const QString& file) {
    QString failure;
    // The name is percent-encoded because an "&" in it would start a new parameter: "a&b.txt" is
    // sent as "a%26b.txt". Both values go in with a single arg() call, so the "%26" is not
    // mistaken for a marker.
    const std::optional<QByteArray> body =
        call("GET",
             QStringLiteral("/rest/db/file?folder=%1&file=%2")
                 .arg(folderId_, QString::fromLatin1(QUrl::toPercentEncoding(file))),
             &failure);
    // Returns a usable line in either case, with the reason in place of the JSON when the query
    // failed, as the text is meant for a message.
    return name_ + QStringLiteral(" holds on ") + file + QStringLiteral(": ") +
           (body ? QString::fromUtf8(*body) : failure) + QLatin1Char('\n');
}

QString SyncthingDevice::logTail() const {
    QFile log(home_ + QStringLiteral("/log.txt"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = log.readAll();
    // Takes the last 3000 bytes, or the whole log when it is shorter.
    return name_ + QStringLiteral("'s log ends:\n") + QString::fromUtf8(all.right(3000));
}

std::optional<QByteArray> SyncthingDevice::call(const QByteArray& verb, const QString& pathAndQuery,
                                                QString* failure) {
    QNetworkRequest request(
        QUrl(QStringLiteral("http://127.0.0.1:%1").arg(guiPort_) + pathAndQuery));
    request.setRawHeader("X-API-Key", apiKey_.toLatin1());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain"));
    // A kept-alive connection of an instance since stopped, or one the instance is closing as
    // idle, would fail a request that is sent only once.
    request.setRawHeader("Connection", "close");
    request.setTransferTimeout(kCallBoundMs);
    std::unique_ptr<QNetworkReply> reply(verb == "POST" ? network_.post(request, QByteArray())
                                                        : network_.get(request));
    // Runs the event loop, without which the network reply would make no progress. The extra
    // second lets the request's own 30-second timeout end it first, so that the message carries
    // Qt's error text instead of "no answer".
    const bool finished = QTest::qWaitFor([&] { return reply->isFinished(); }, kCallBoundMs + 1000);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (finished && reply->error() == QNetworkReply::NoError && status == 200)
        return reply->readAll();
    // The reply's body is added to the message, since the REST API explains a refused request
    // there. The pointer is null for callers that treat any failure as "not yet".
    if (failure)
        *failure = QStringLiteral("%1 %2 on %3: %4 %5")
                       .arg(QString::fromLatin1(verb), pathAndQuery, name_,
                            finished ? reply->errorString() : QStringLiteral("no answer"),
                            QString::fromUtf8(reply->readAll()));
    // Ends a request that is still running before the reply object is deleted on return.
    if (!finished)
        reply->abort();
    return std::nullopt;
}

} // namespace kelvara::test
