#pragma once

#include "core/note.h"
#include "core/note_repository.h"

#include <QFuture>
#include <QObject>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace kelvara {

// The result of the last scan of the storage folder.
struct NoteLoadState {
    enum class Kind { Loading, Loaded, Failed };
    Kind kind = Kind::Loading;
    FolderNode tree; // when loaded
    QString error;   // when failed: the error's text form
};

// A worker's answer to a note write: its result, or the failure it raised with its own type
// intact (an exception leaving a worker directly would arrive wrapped and lose its text).
struct NoteWriteOutcome {
    bool written = false;
    std::exception_ptr failure;
};

// The observable face of the store: holds the last scan as loading / loaded / failed and
// reloads after every write it makes. Lives on the UI thread; scans and note writes run on a
// worker and report back on the UI thread.
class NoteViewModel : public QObject {
    Q_OBJECT
public:
    // Lists the storage folder into a tree on a worker thread; raises when a folder cannot be
    // listed. Replaceable so that a test can hold scans back and finish them in any order.
    using StorageScan = std::function<FolderNode(const QString& dataPath)>;

    // Starts the first load at once.
    explicit NoteViewModel(NoteRepository* repository, QObject* parent = nullptr,
                           StorageScan scan = &NoteRepository::scanStorage);

    std::shared_ptr<const NoteLoadState> state() const { return state_; }
    NoteRepository* repository() const { return repository_; }

    // Completes once the state is loaded or failed; never fails itself.
    QFuture<void> loadNotes();

    // The repository's result after the reload; a write failure reaches the future unchanged
    // and leaves the state as it was.
    QFuture<bool> insertNote(const Note& note, const QString& password,
                             const std::optional<QString>& targetFolder = std::nullopt);
    QFuture<bool> updateNote(const Note& note, const QString& password);

    void selectNote(const Note& note);
    void clearSelectedNote();
    const std::optional<Note>& selectedNote() const { return _selectedNote; }

signals:
    // Emitted whenever the state is replaced by a different object.
    void stateChanged();

private:
    void setState(std::shared_ptr<const NoteLoadState> state);
    // Reloads after a successful write, then answers with `afterReload`.
    QFuture<bool> afterWrite(QFuture<NoteWriteOutcome> written, std::function<bool()> afterReload);

    NoteRepository* repository_;
    StorageScan scan_;
    std::optional<Note> _selectedNote;
    std::shared_ptr<const NoteLoadState> state_;
};

} // namespace kelvara
