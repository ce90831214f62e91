#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <vector>

namespace kelvara {

// The storage folder as rows: one root row for the folder itself, below it its folders and
// files as read from the disk. A folder's entries are read only when asked (when the tree
// unfolds it or a watch on it fires), never while painting or hovering; a re-read keeps the
// rows that are still there, so fold state, focus and scroll position survive it. A sync tool's
// conflict copy of a note is a row below that note's row, never a note of its own.
class DirectoryTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum class Kind { Folder, File, NewEntry, ConflictCopy };
    enum Role {
        PathRole = Qt::UserRole + 1,
        KindRole,
        IsRootRole,
        ExtensionRole,
        // A file that is no regular file (a FIFO, a socket, a device): shown, never opened.
        SpecialFileRole,
        // Why a folder cannot be read (the system's description); empty when it can.
        UnreadableRole,
        // The name holds bytes that are not valid text (shown as U+FFFD; the path keeps them).
        InvalidNameRole,
        // On a note's row: how many conflict copies a sync tool left of it.
        ConflictCopiesRole,
        // On a conflict copy's row: the path of the note it is a copy of.
        CopyOfRole,
        // On a conflict copy's row: its label, then shorter forms for a narrow row.
        LabelFormsRole,
    };

    explicit DirectoryTreeModel(QObject* parent = nullptr);
    ~DirectoryTreeModel() override;

    // Starts over with one unread root row; an empty path leaves the model without rows.
    void setRootPath(const QString& path);
    const QString& rootPath() const { return _rootPath; }
    QModelIndex rootIndex() const;
    // The row of a path below the root, as far as the rows are read; invalid otherwise.
    QModelIndex indexForPath(const QString& path) const;

    // Reads the folder's entries from the disk and brings its rows in line with them. A folder
    // that cannot be read shows as empty, marked unreadable, with one log line. Only the
    // folder's listing and its entries' status are read, never a file's content.
    void refreshFolder(const QModelIndex& folder);
    bool isFolderRead(const QModelIndex& folder) const;

    // Puts the one new-entry row at the end of the folder's rows (the folder must be read);
    // an empty path removes it.
    void setCreationTarget(const QString& folderPath);
    QModelIndex newEntryIndex() const;

    // How many folder listings the model has made, for checking that nothing reads the disk
    // where it must not.
    quint64 folderReads() const { return _folderReads; }

    static Kind kindOf(const QModelIndex& index);
    static QString pathOf(const QModelIndex& index);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // A folder row went away with everything below it; its watch is no longer needed.
    void folderRowsRemoved(const QStringList& folderPaths);

private:
    struct Node;
    enum class EntryKind { Folder, File, Special };
    struct Entry {
        QString name;
        EntryKind kind = EntryKind::File;
        QString unreadable;
        // A folder whose access is checked after its row is shown (see checkPendingAccess).
        bool accessPending = false;
        // The names of the conflict copies of this note found beside it, in name order.
        QStringList copies;
        bool isFolder() const { return kind == EntryKind::Folder; }
    };

    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(const Node* node) const;
    // `failure` receives why the folder could not be listed, or nothing.
    std::vector<Entry> readEntries(const QString& folderPath, QString& failure);
    // Takes each conflict copy out of `entries` (sorted) into the entry of its note.
    static void gatherConflictCopies(std::vector<Entry>& entries);
    void updateRow(Node* row, const Entry& entry);
    void removeChildren(Node* parent, int first, int last);
    void insertChildren(Node* parent, int at, const std::vector<Entry>& entries, size_t from,
                        size_t to);
    void setCopies(Node* note, const QStringList& copies);
    void markAccessPending(Node* row);
    void checkPendingAccess();

    QString _rootPath;
    std::unique_ptr<Node> _invisibleRoot;
    Node* _newEntry = nullptr;
    quint64 _folderReads = 0;
    // Folders with rows whose access is still to be checked, in the order they were listed.
    std::vector<Node*> _accessQueue;
    QTimer _accessTimer;
};

} // namespace kelvara
