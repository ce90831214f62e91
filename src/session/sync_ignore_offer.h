#pragma once

#include <QObject>
#include <QSet>
#include <QString>

namespace kelvara {

// Whether to offer adding the save's temporary-file pattern to Syncthing's ignore list of the
// store: offered for a store Syncthing syncs whose list lacks it, until the user adds it or
// dismisses the offer. A dismissal is kept in the user's settings (never in the store, which
// syncs), so neither a rebuilt page nor the next run offers it again.
class SyncIgnoreOffer : public QObject {
    Q_OBJECT
public:
    explicit SyncIgnoreOffer(QObject* parent = nullptr);

    bool isOffered(const QString& root) const;
    void dismiss(const QString& root);
    // Adds the line; raises FileSystemError when the list cannot be written.
    void add(const QString& root);

signals:
    void changed();

private:
    QSet<QString> dismissed_;
};

} // namespace kelvara
