#include "note_view_model.h"

#include "core/debug_log.h"
#include "core/errors.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

namespace kelvara {

namespace {

struct ScanOutcome {
    std::optional<FolderNode> tree;
    QString error;
};

std::shared_ptr<const NoteLoadState> makeState(NoteLoadState::Kind kind, FolderNode tree = {},
                                               QString error = {}) {
    auto s = std::make_shared<NoteLoadState>();
    s->kind = kind;
    s->tree = std::move(tree);
    s->error = std::move(error);
    if (kind == NoteLoadState::Kind::Failed)
        s->stackTrace = QStringLiteral("NoteRepository::_scanDirectory");
    return s;
}

template <typename T> QFuture<T> failedFuture(std::exception_ptr e) {
    QPromise<T> promise;
    promise.start();
    promise.setException(e);
    promise.finish();
    return promise.future();
}

} // namespace

NoteViewModel::NoteViewModel(NoteRepository* repository, QObject* parent)
    : QObject(parent), repository_(repository), state_(makeState(NoteLoadState::Kind::Loading)) {
    loadNotes();
}

void NoteViewModel::setState(std::shared_ptr<const NoteLoadState> state) {
    if (state == state_)
        return;
    state_ = std::move(state);
    emit stateChanged();
}

QFuture<void> NoteViewModel::loadNotes() {
    setState(makeState(NoteLoadState::Kind::Loading));

    // The path lookup reads config.json and fills the cache: small, and kept on this thread.
    std::optional<QString> root;
    try {
        root = repository_->getDataPath();
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("Error fetching notes: ") + errorText(e));
    }

    QFuture<ScanOutcome> scan = QtConcurrent::run([root]() -> ScanOutcome {
        if (!root)
            return {FolderNode{}, {}};
        try {
            return {NoteRepository::scanStorage(*root), {}};
        } catch (const std::exception& e) {
            return {std::nullopt, errorText(e)};
        }
    });
    // Overlapping loads each publish their own result; the one that finishes last stays.
    return scan.then(this, [this](const ScanOutcome& outcome) {
        if (outcome.tree)
            setState(makeState(NoteLoadState::Kind::Loaded, *outcome.tree));
        else
            setState(makeState(NoteLoadState::Kind::Failed, {}, outcome.error));
    });
}

QFuture<bool> NoteViewModel::insertNote(const Note& note, const QString& password,
                                        const std::optional<QString>& targetFolder) {
    bool written = false;
    try {
        written = repository_->insertNote(note, password, targetFolder);
    } catch (...) {
        return failedFuture<bool>(std::current_exception());
    }
    if (!written)
        return QtFuture::makeReadyFuture(false);
    return loadNotes().then(this, [] { return true; });
}

QFuture<bool> NoteViewModel::updateNote(const Note& note, const QString& password) {
    bool written = false;
    try {
        written = repository_->updateNote(note, password);
    } catch (...) {
        return failedFuture<bool>(std::current_exception());
    }
    if (!written)
        return QtFuture::makeReadyFuture(false);
    return loadNotes().then(this, [this, note] {
        const std::optional<qint64> selectedId = _selectedNote ? _selectedNote->id : std::nullopt;
        if (selectedId == note.id) {
            _selectedNote = note;
            if (state_->kind == NoteLoadState::Kind::Failed)
                throw Error(state_->error);
            const FolderNode tree =
                state_->kind == NoteLoadState::Kind::Loaded ? state_->tree : FolderNode{};
            setState(makeState(NoteLoadState::Kind::Loaded, tree));
        }
        return true;
    });
}

void NoteViewModel::selectNote(const Note& note) {
    _selectedNote = note;
}

void NoteViewModel::clearSelectedNote() {
    _selectedNote.reset();
}

} // namespace kelvara
