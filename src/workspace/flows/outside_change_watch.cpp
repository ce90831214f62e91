#include "outside_change_watch.h"

#include "core/debug_log.h"
#include "core/exact_path_watch.h"
#include "core/moved_files.h"
#include "core/paths.h"
#include "flow_context.h"
#include "session/ui_delivery.h"
#include "work_in_flight.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace kelvara {

namespace {
constexpr int kOutsideCheckDelayMs = 300;
}

OutsideChangeWatch::OutsideChangeWatch(FlowContext& context, QObject* parent)
    : QObject(parent), context_(context), fileWatch_(new QFileSystemWatcher(this)),
      exactWatch_(new ExactPathWatch(this)), recheck_(new QTimer(this)),
      finder_([](const QString& root, const FileFingerprint& known, const QStringList& taken,
                 const std::atomic_bool& cancel) {
          return findMovedFile(root, known, taken, &cancel);
      }) {
    // A sync tool replaces a file in several steps: look once they have settled.
    recheck_->setSingleShot(true);
    recheck_->setInterval(kOutsideCheckDelayMs);
    connect(recheck_, &QTimer::timeout, this, &OutsideChangeWatch::checkOpenFiles);
    connect(fileWatch_, &QFileSystemWatcher::fileChanged, recheck_, qOverload<>(&QTimer::start));
    connect(fileWatch_, &QFileSystemWatcher::directoryChanged, recheck_,
            qOverload<>(&QTimer::start));
    connect(exactWatch_, &ExactPathWatch::changed, recheck_, qOverload<>(&QTimer::start));
    connect(&context_.notifier(), &NotesScreenStateNotifier::changed, this, [this] {
        watchOpenFiles();
        if (!searches_.empty())
            dropClosedSearches();
    });
    // Coming back from another program is when its changes are most likely.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            recheck_->start();
    });
}

OutsideChangeWatch::~OutsideChangeWatch() {
    // What a worker still finds is of no use to anyone now.
    for (auto& [tab, search] : searches_)
        search.cancel->store(true);
}

void OutsideChangeWatch::recheckSoon() {
    recheck_->start();
}

void OutsideChangeWatch::watchOpenFiles() {
    QStringList wanted;
    for (const OpenNote& tab : context_.state().openNotes) {
        if (!tab.filePath)
            continue;
        // The folder as well: a file replaced by a rename loses its own watch, and a file put
        // back is seen only there.
        wanted << *tab.filePath << QFileInfo(*tab.filePath).path();
    }
    wanted.removeDuplicates();
    // Every keystroke installs a record: only a change of the tabs' files costs a look.
    if (wanted == watchedFor_)
        return;
    watchedFor_ = wanted;
    // A name that is not valid text is watched by its bytes; QFileSystemWatcher would convert
    // it and watch another file. Watched afresh each time: a file replaced by a rename is a
    // new file under the old name.
    for (const QString& path : exactWatch_->paths())
        exactWatch_->removePath(path);
    for (const QString& path : wanted)
        if (holdsInvalidText(path))
            exactWatch_->addPath(path);
    QStringList watched = fileWatch_->files() + fileWatch_->directories();
    QStringList gone;
    for (const QString& path : watched)
        if (!wanted.contains(path))
            gone << path;
    if (!gone.isEmpty())
        fileWatch_->removePaths(gone);
    QStringList added;
    for (const QString& path : wanted)
        if (!watched.contains(path) && existsAt(path) && !holdsInvalidText(path))
            added << path;
    // A path that cannot be watched is still looked at on activation and before every save.
    if (!added.isEmpty())
        fileWatch_->addPaths(added);
}

void OutsideChangeWatch::checkOpenFiles() {
    // A tab of an entry being moved points at its old place until the move reports back: the
    // look waits for it rather than call the note gone.
    if (context_.work().movesRunning())
        return;
    // A copy: marking a tab installs a new record.
    const QList<OpenNote> tabs = context_.state().openNotes;
    for (const OpenNote& tab : tabs) {
        if (!tab.filePath || tab.resources->isReleased() ||
            context_.work().isSaving(tab.resources.get()))
            continue;
        lookAt(tab.resources, *tab.filePath);
    }
    // A file replaced by a rename lost its watch: watch it anew.
    watchedFor_.clear();
    watchOpenFiles();
    emit openFilesChecked();
}

void OutsideChangeWatch::lookAt(const std::shared_ptr<TabResources>& tab, const QString& filePath,
                                LookAnswer answer) {
    DiskState disk = DiskState::Unchanged;
    if (tab->fileState().isKnown())
        disk = compareWithDisk(filePath, tab->fileState());
    else if (!isFileAt(filePath))
        disk = DiskState::Gone;
    const FileFingerprint& known = tab->fileState();
    const bool searchable = context_.state().dataPath && known.isKnown() && !known.sha256.isEmpty();
    const auto running = searches_.find(tab.get());
    std::vector<LookAnswer> waiting;
    bool gaveUp = false;
    if (running != searches_.end()) {
        if (disk == DiskState::Gone && searchable && running->second.path == filePath &&
            running->second.known == known) {
            if (answer)
                running->second.waiting.push_back(std::move(answer));
            return;
        }
        // What that search looks for is no longer what the tab needs.
        waiting = std::move(running->second.waiting);
        running->second.cancel->store(true);
        searches_.erase(running);
        gaveUp = true;
    }
    if (answer)
        waiting.push_back(std::move(answer));
    // Marked gone while it is looked for: closing the tab meanwhile asks first.
    if (disk != tab->diskState())
        markDiskState(tab, disk);
    if (disk == DiskState::Gone && searchable) {
        startSearch(tab, filePath, std::move(waiting));
        return;
    }
    for (const LookAnswer& waiter : waiting)
        waiter(disk);
    if (gaveUp)
        emit searchEnded();
}

void OutsideChangeWatch::startSearch(const std::shared_ptr<TabResources>& tab,
                                     const QString& filePath, std::vector<LookAnswer> waiting) {
    Search search;
    search.id = ++lastSearch_;
    search.tab = tab;
    search.path = filePath;
    search.known = tab->fileState();
    search.root = *context_.state().dataPath;
    search.cancel = std::make_shared<std::atomic_bool>(false);
    search.waiting = std::move(waiting);
    QStringList taken;
    for (const OpenNote& open : context_.state().openNotes)
        if (open.filePath)
            taken << *open.filePath;
    debugLog(QStringLiteral("Looking for a note that went from its place: ") + filePath);
    QFuture<std::optional<QString>> found =
        QtConcurrent::run([finder = finder_, root = search.root, known = search.known, taken,
                           cancel = search.cancel] { return finder(root, known, taken, *cancel); });
    const TabResources* key = tab.get();
    const quint64 id = search.id;
    searches_.insert_or_assign(key, std::move(search));
    deliverOnUiThread<std::optional<QString>>(
        found, this, [this, key, id](std::optional<QString> moved) { searchDone(key, id, moved); });
}

void OutsideChangeWatch::searchDone(const TabResources* key, quint64 id,
                                    const std::optional<QString>& moved) {
    const auto it = searches_.find(key);
    if (it == searches_.end() || it->second.id != id)
        return; // given up, or another search took its place
    Search search = std::move(it->second);
    searches_.erase(it);
    auto ended = qScopeGuard([this] { emit searchEnded(); });
    const std::shared_ptr<TabResources> tab = search.tab.lock();
    const FlowContext::FoundTab found = tab ? context_.find(*tab) : FlowContext::FoundTab{};
    if (!found || !found.record.filePath)
        return;
    // The tab went elsewhere, was saved, or the store changed while the search ran: what it
    // found may not be the tab's file any more, so the tab is looked at afresh.
    if (*found.record.filePath != search.path || !(tab->fileState() == search.known) ||
        context_.state().dataPath != search.root) {
        if (search.waiting.empty())
            search.waiting.push_back({});
        for (LookAnswer& waiter : search.waiting)
            lookAt(tab, *found.record.filePath, std::move(waiter));
        return;
    }
    // Put back meanwhile, the file is the tab's again, wherever a copy of it lies.
    DiskState disk = compareWithDisk(search.path, tab->fileState());
    bool taken = false;
    for (const OpenNote& open : context_.state().openNotes)
        taken = taken || open.filePath == moved;
    if (disk == DiskState::Gone && moved && !taken && isFileAt(*moved)) {
        debugLog(QStringLiteral("Note moved outside Kelvara, following it: ") + search.path +
                 QStringLiteral(" to ") + *moved);
        const bool renamed = QFileInfo(search.path).path() == QFileInfo(*moved).path();
        context_.notifier().followMove(search.path, *moved, renamed);
        // Its folder is another now: watched afresh.
        watchedFor_.clear();
        watchOpenFiles();
        disk = DiskState::Unchanged;
    }
    if (disk != tab->diskState())
        markDiskState(tab, disk);
    for (const LookAnswer& waiter : search.waiting)
        if (waiter)
            waiter(disk);
}

void OutsideChangeWatch::dropClosedSearches() {
    bool dropped = false;
    for (auto it = searches_.begin(); it != searches_.end();) {
        const std::shared_ptr<TabResources> tab = it->second.tab.lock();
        if (tab && context_.find(*tab)) {
            ++it;
            continue;
        }
        it->second.cancel->store(true);
        it = searches_.erase(it);
        dropped = true;
    }
    if (dropped)
        emit searchEnded();
}

void OutsideChangeWatch::markDiskState(const std::shared_ptr<TabResources>& tab, DiskState state) {
    tab->setDiskState(state);
    // The same record again: the tab strip redraws the tab's mark.
    if (const FlowContext::FoundTab found = context_.find(*tab))
        context_.notifier().updateOpenNote(found.index, found.record);
}

} // namespace kelvara
