#pragma once

#include "core/file_io.h"

#include <QObject>
#include <QStringList>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QFileSystemWatcher;
class QTimer;

namespace kelvara {

class ExactPathWatch;
class FlowContext;
class TabResources;

// Notices another program changing or removing the files of the open tabs: watches them and
// their folders, looks again once a burst of changes has settled and when the window is
// activated, and marks each tab whose file no longer holds what the tab last read or wrote.
class OutsideChangeWatch : public QObject {
    Q_OBJECT
public:
    explicit OutsideChangeWatch(FlowContext& context, QObject* parent = nullptr);
    ~OutsideChangeWatch() override;

    // Looks at the files of all open tabs now (those being saved or moved excepted).
    void checkOpenFiles();
    // What a look found, told once it is known.
    using LookAnswer = std::function<void(DiskState)>;
    // Looks at the file of one tab and marks the tab when its state changed. A file that went
    // is looked for in the store by its size and SHA-256, on a worker: found under another name
    // or in another folder (renamed or moved on another device), the tab follows it, as it
    // follows the program's own moves, and counts as unchanged. The tab is marked gone while
    // the search runs, and `answer` waits: it is told the state at once when no search is
    // needed, once the search ends otherwise, and never for a tab closed meanwhile. A look at a
    // tab whose search runs waits for that search rather than start another.
    void lookAt(const std::shared_ptr<TabResources>& tab, const QString& filePath,
                LookAnswer answer = {});
    // Whether the store is being searched for the file of `tab`.
    bool isSearching(const TabResources* tab) const { return searches_.count(tab) > 0; }
    // Looks at every tab once the changes of the moment have settled.
    void recheckSoon();

    // How the store is searched for a file that went (findMovedFile), called on a worker.
    using MovedFileFinder = std::function<std::optional<QString>(
        const QString& root, const FileFingerprint& known, const QStringList& taken,
        const std::atomic_bool& cancel)>;
    void setMovedFileFinder(MovedFileFinder finder) { finder_ = std::move(finder); }

signals:
    void openFilesChecked();
    // A search for a file that went ended and its tab was marked, or it was given up.
    void searchEnded();

private:
    // A search for the file of one tab, and the looks waiting for it.
    struct Search {
        quint64 id = 0;
        std::weak_ptr<TabResources> tab;
        QString path; // where the tab's file was
        FileFingerprint known;
        QString root;
        std::shared_ptr<std::atomic_bool> cancel;
        std::vector<LookAnswer> waiting;
    };
    void startSearch(const std::shared_ptr<TabResources>& tab, const QString& filePath,
                     std::vector<LookAnswer> waiting);
    void searchDone(const TabResources* tab, quint64 id, const std::optional<QString>& moved);
    // Gives up the searches of tabs no longer open: nobody waits for what they find.
    void dropClosedSearches();
    void watchOpenFiles();
    void markDiskState(const std::shared_ptr<TabResources>& tab, DiskState state);

    FlowContext& context_;
    QFileSystemWatcher* fileWatch_;
    // The paths QFileSystemWatcher cannot name: those holding bytes that are not valid text.
    ExactPathWatch* exactWatch_;
    QStringList watchedFor_;
    QTimer* recheck_;
    MovedFileFinder finder_;
    std::map<const TabResources*, Search> searches_;
    quint64 lastSearch_ = 0;
};

} // namespace kelvara
