#pragma once

// One Syncthing instance of the two-device test, from Debian's package: its own home, folder and
// ports, reaching nothing beyond 127.0.0.1 (global and local discovery, relays, NAT traversal and
// usage reporting off). The test starts and stops it as a process and pauses, resumes and scans
// through its REST API, which listens on 127.0.0.1 only. Every wait has a bound.

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QString>
#include <memory>
#include <optional>

namespace kelvara::test {

class SyncthingDevice {
public:
    explicit SyncthingDevice(QString syncthing) : syncthing_(std::move(syncthing)) {}
    ~SyncthingDevice() { stop(); }
    SyncthingDevice(const SyncthingDevice&) = delete;
    SyncthingDevice& operator=(const SyncthingDevice&) = delete;

    // Makes a home with fresh keys at `home`; what failed, or an empty text.
    QString create(const QString& name, const QString& home);

    // Shares `folder` as `folderId` with `other`, and with no other device. A change made before
    // the file watcher has started (it starts after the folder's first scan) is never reported
    // by the watcher: a rescan every two seconds finds it all the same. Only one of the two may
    // dial (`dials`): Syncthing dials from its listening port, so two instances dialling each
    // other at once make one TCP connection on which both wait for the other's TLS greeting,
    // until a 20 s timeout.
    QString share(const QString& folderId, const QString& folder, const SyncthingDevice& other,
                  bool dials);

    bool start();
    void stop();

    const QString& id() const { return id_; }
    const QString& folder() const { return folder_; }

    // Whether the instance reports that it listens for connections (its REST API answers a
    // moment after the start).
    bool listens();
    // Whether the instance reports its connection to `other` as up; nothing while its REST API
    // does not answer (it listens a moment after the start).
    std::optional<bool> connectedTo(const SyncthingDevice& other);
    // Pauses or resumes the connection to `other`; what failed, or an empty text. The one that
    // is dialled resumes first, so that the first dial finds it ready.
    QString pause(const SyncthingDevice& other);
    QString resume(const SyncthingDevice& other);
    // Scans the folder now; returns once the instance has recorded what it found.
    QString scan();

    // What the instance's database holds on `file` (JSON), for a failure's message.
    QString record(const QString& file);
    // The end of the instance's log, for a failure's message.
    QString logTail() const;

private:
    // The reply's body, or nothing with `failure` saying why.
    std::optional<QByteArray> call(const QByteArray& verb, const QString& pathAndQuery,
                                   QString* failure = nullptr);

    QString syncthing_;
    QString name_;
    QString home_;
    QString id_;
    QString folder_;
    QString folderId_;
    QString apiKey_;
    int port_ = 0;
    int guiPort_ = 0;
    std::unique_ptr<QProcess> process_;
    QNetworkAccessManager network_;
};

} // namespace kelvara::test
