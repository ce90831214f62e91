#pragma once

#include "core/conflict_copies.h"
#include "core/note.h"
#include "document/document_limits.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

namespace kelvara {

class FlowContext;
struct OpenNote;
class TabResources;

// Tabs coming in: a stored note opened through its password, a blank tab for a new note, and a
// switch to a tab already open.
class OpenFlow : public QObject {
    Q_OBJECT
public:
    explicit OpenFlow(FlowContext& context, QObject* parent = nullptr);

    static std::optional<Note> _readNoteFromFile(const QString& path);
    // A click on a note file in the folder tree.
    void fileTapped(const QString& path);
    // What opens a note file that holds git's conflict markers: its two versions.
    using GitConflictOpener = std::function<void(const QString& path, const GitConflict&)>;
    void setGitConflictOpener(GitConflictOpener opener) { gitConflict_ = std::move(opener); }
    // A click on a search result row.
    void searchResultTapped(const Note& note, const QString& path);
    void _verifyAndShowNote(const Note& note, const QString& path);
    // What the password form's success does: builds the tab from the decrypted text. A long
    // text is parsed on a worker meanwhile (see isOpening); a document too complex to edit
    // opens read-only as plain text. Given `replacing`, the new tab takes that tab's place in
    // the strip once it is ready, and that tab is released; nothing opens when it was closed
    // meanwhile, and it stays as it is when the open fails or is abandoned.
    void openVerifiedNote(const Note& note, const QString& path, const QString& plainText,
                          std::shared_ptr<TabResources> replacing = nullptr);
    // An open tab shows `plainText`, the text its file `path` holds now (as `note`, read or just
    // written by the program): in place, not marked as changed outside, with nothing unsaved
    // and no undo back to what it showed. False, with the tab untouched, for a text the tab
    // cannot take in place (one to show read-only, or no document).
    bool showAsStored(const std::shared_ptr<TabResources>& tab, const Note& note,
                      const QString& path, const QString& plainText);
    // Whether a note is being made ready to open, and which.
    bool isOpening() const { return opening_.has_value(); }
    // Abandons the open under way: no tab comes of it, nothing else changes.
    void cancelOpening();

    void _createNote(const QString& folderPath);
    // A tab-strip click on tab `index`.
    void switchToTab(int index);

signals:
    // An open on a worker began (with the note's title) or ended, finished or abandoned.
    void openingStarted(const QString& title);
    void openingEnded();

private:
    GitConflictOpener gitConflict_;
    void showOpenedNote(const Note& note, const QString& path, const QString& plainText,
                        editor::PreparedBody body, const std::shared_ptr<TabResources>& replacing);
    // The steps of showing an opened note that may fail: the editor, the tab and the selection.
    void addOpenedTab(const Note& note, const QString& path, const QString& plainText,
                      editor::PreparedBody body, const std::shared_ptr<TabResources>& replacing);
    void attachListeners(const OpenNote& tab);

    FlowContext& context_;
    std::optional<QString> opening_; // the path being opened on a worker
    quint64 openTicket_ = 0;
};

} // namespace kelvara
