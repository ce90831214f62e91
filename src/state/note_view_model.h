#pragma once

#include "core/note.h"
#include "core/note_repository.h"

#include <QFuture>
#include <QObject>
#include <memory>
#include <optional>

namespace kelvara {

// The result of the last scan of the storage folder.
struct NoteLoadState {
    enum class Kind { Loading, Loaded, Failed };
    Kind kind = Kind::Loading;
    FolderNode tree;    // when loaded
    QString error;      // when failed: the error's text form
    QString stackTrace; // when failed: where it was raised, as far as known
};

// The observable face of the store: holds the last scan as loading / loaded / failed and
// reloads after every write it makes. Lives on the UI thread; scans run on a worker.
class NoteViewModel : public QObject {
    Q_OBJECT
public:
    // Starts the first load at once.
    explicit NoteViewModel(NoteRepository* repository, QObject* parent = nullptr);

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

    NoteRepository* repository_;
    std::optional<Note> _selectedNote;
    std::shared_ptr<const NoteLoadState> state_;
};

} // namespace kelvara
