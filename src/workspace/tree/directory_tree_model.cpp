#include "directory_tree_model.h"

#include "core/conflict_copies.h"
#include "core/debug_log.h"
#include "core/disposal_pool.h"
#include "core/file_io.h"
#include "core/paths.h"
#include "core/platform/platform.h"
#include "directory_tree_listing.h"
#include "file_icons.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <algorithm>

namespace kelvara {

struct DirectoryTreeModel::Node {
    QString name;
    QString path;
    QString extension;
    Kind kind = Kind::File;
    Node* parent = nullptr;
    int row = 0;
    bool read = false;
    bool special = false;
    bool accessPending = false;
    // The name holds bytes that are not valid text: shown marked, asking for a rename.
    bool invalidName = false;
    // Where the next pass over this folder's rows looks for unchecked access.
    size_t accessFrom = 0;
    QString unreadable; // why the folder cannot be read; empty when it can
    std::vector<std::unique_ptr<Node>> children;

    bool isRoot() const { return parent && !parent->parent; }
    int entryCount() const {
        const int n = static_cast<int>(children.size());
        return n > 0 && children.back()->kind == Kind::NewEntry ? n - 1 : n;
    }
    Node* at(int i) const { return children[static_cast<size_t>(i)].get(); }
    void renumberFrom(int first) {
        for (size_t i = static_cast<size_t>(first); i < children.size(); ++i)
            children[i]->row = static_cast<int>(i);
    }
};

namespace {

QString lastComponent(const QString& path) {
    QString trimmed = path;
    while (trimmed.size() > 1 &&
           (trimmed.endsWith(QLatin1Char('/')) || trimmed.endsWith(QDir::separator())))
        trimmed.chop(1);
    const QString name = QFileInfo(trimmed).fileName();
    return name.isEmpty() ? trimmed : name;
}

} // namespace

DirectoryTreeModel::DirectoryTreeModel(QObject* parent)
    : QAbstractItemModel(parent), _invisibleRoot(std::make_unique<Node>()) {
    _invisibleRoot->kind = Kind::Folder;
    _accessTimer.setSingleShot(true);
    _accessTimer.setInterval(0);
    connect(&_accessTimer, &QTimer::timeout, this, &DirectoryTreeModel::checkPendingAccess);
}

DirectoryTreeModel::~DirectoryTreeModel() {
    // A store's top level of ten thousand folders is ten thousand rows to free: that is left to a
    // worker, so that closing the window does not wait for it.
    Node* rows = _invisibleRoot.release();
    disposeLater([rows] { delete rows; });
}

void DirectoryTreeModel::setRootPath(const QString& path) {
    beginResetModel();
    _rootPath = path;
    _newEntry = nullptr;
    _accessQueue.clear();
    _accessTimer.stop();
    _invisibleRoot->children.clear();
    if (!path.isEmpty()) {
        auto root = std::make_unique<Node>();
        root->name = lastComponent(path);
        root->invalidName = holdsInvalidText(root->name);
        root->path = path;
        root->kind = Kind::Folder;
        root->parent = _invisibleRoot.get();
        _invisibleRoot->children.push_back(std::move(root));
    }
    endResetModel();
}

QModelIndex DirectoryTreeModel::rootIndex() const {
    return _invisibleRoot->children.empty()
               ? QModelIndex()
               : createIndex(0, 0, _invisibleRoot->children.front().get());
}

DirectoryTreeModel::Node* DirectoryTreeModel::nodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : _invisibleRoot.get();
}

QModelIndex DirectoryTreeModel::indexOf(const Node* node) const {
    if (!node || node == _invisibleRoot.get())
        return {};
    return createIndex(node->row, 0, const_cast<Node*>(node));
}

QModelIndex DirectoryTreeModel::indexForPath(const QString& path) const {
    if (_invisibleRoot->children.empty() || path.isEmpty())
        return {};
    const Node* node = _invisibleRoot->children.front().get();
    if (path == node->path)
        return indexOf(node);
    QString prefix = node->path;
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    if (!path.startsWith(prefix))
        return {};
    const QStringList parts =
        QDir::fromNativeSeparators(path.mid(prefix.size())).split(QLatin1Char('/'));
    for (qsizetype p = 0; p < parts.size(); ++p) {
        const bool last = p + 1 == parts.size();
        const Node* next = nullptr;
        for (const auto& child : node->children) {
            if (child->kind != Kind::NewEntry && child->name == parts[p] &&
                (last || child->kind == Kind::Folder)) {
                next = child.get();
                break;
            }
            // A conflict copy's row is below its note's, though its file is beside it.
            if (last && child->kind == Kind::File)
                for (const auto& copy : child->children)
                    if (copy->name == parts[p])
                        next = copy.get();
            if (next)
                break;
        }
        if (!next)
            return {};
        node = next;
    }
    return indexOf(node);
}

void DirectoryTreeModel::refreshFolder(const QModelIndex& folder) {
    Node* node = nodeOf(folder);
    if (!folder.isValid() || node->kind != Kind::Folder)
        return;
    QString failure;
    const std::vector<Entry> entries = readEntries(node->path, failure);
    node->read = true;
    node->accessPending = false; // the listing has just told
    if (node->unreadable != failure) {
        node->unreadable = failure;
        emit dataChanged(folder, folder);
    }

    // Match the rows against the sorted listing; both are in the same order.
    const int count = node->entryCount();
    std::vector<bool> kept(static_cast<size_t>(count), false);
    std::vector<bool> present(entries.size(), false);
    for (size_t i = 0, j = 0; static_cast<int>(i) < count && j < entries.size();) {
        const Node& row = *node->children[i];
        const int c = tree_listing::compareEntries(row.kind == Kind::Folder, row.name,
                                                   entries[j].isFolder(), entries[j].name);
        if (c == 0) {
            updateRow(node->at(static_cast<int>(i)), entries[j]);
            kept[i++] = true;
            present[j++] = true;
        } else if (c < 0) {
            ++i;
        } else {
            ++j;
        }
    }
    for (int k = count - 1; k >= 0;) {
        if (kept[static_cast<size_t>(k)]) {
            --k;
            continue;
        }
        const int last = k;
        while (k >= 0 && !kept[static_cast<size_t>(k)])
            --k;
        removeChildren(node, k + 1, last);
    }
    int at = 0;
    for (size_t j = 0; j < entries.size();) {
        if (present[j]) {
            ++at;
            ++j;
            continue;
        }
        const size_t from = j;
        while (j < entries.size() && !present[j])
            ++j;
        insertChildren(node, at, entries, from, j);
        at += static_cast<int>(j - from);
    }
}

bool DirectoryTreeModel::isFolderRead(const QModelIndex& folder) const {
    return folder.isValid() && nodeOf(folder)->read;
}

void DirectoryTreeModel::updateRow(Node* row, const Entry& entry) {
    const bool special = entry.kind == EntryKind::Special;
    // A check still to come keeps what the row said until it has been made.
    const QString& unreadable = entry.accessPending ? row->unreadable : entry.unreadable;
    if (entry.accessPending)
        markAccessPending(row);
    else
        row->accessPending = false;
    if (row->kind == Kind::File)
        setCopies(row, entry.copies);
    if (row->special == special && row->unreadable == unreadable)
        return;
    row->special = special;
    row->unreadable = unreadable;
    const QModelIndex index = indexOf(row);
    emit dataChanged(index, index);
}

void DirectoryTreeModel::removeChildren(Node* parent, int first, int last) {
    QStringList folders;
    bool dropsNewEntry = false;
    std::vector<const Node*> pending;
    for (int i = first; i <= last; ++i)
        pending.push_back(parent->at(i));
    while (!pending.empty()) {
        const Node* n = pending.back();
        pending.pop_back();
        if (n->kind == Kind::Folder) {
            folders.append(n->path);
            std::erase(_accessQueue, n);
        }
        if (n == _newEntry)
            dropsNewEntry = true;
        for (const auto& c : n->children)
            pending.push_back(c.get());
    }
    beginRemoveRows(indexOf(parent), first, last);
    if (dropsNewEntry)
        _newEntry = nullptr;
    parent->children.erase(parent->children.begin() + first, parent->children.begin() + last + 1);
    parent->renumberFrom(first);
    parent->accessFrom = std::min(parent->accessFrom, static_cast<size_t>(first));
    endRemoveRows();
    if (!folders.isEmpty())
        emit folderRowsRemoved(folders);
}

void DirectoryTreeModel::insertChildren(Node* parent, int at, const std::vector<Entry>& entries,
                                        size_t from, size_t to) {
    std::vector<std::unique_ptr<Node>> fresh;
    fresh.reserve(to - from);
    for (size_t j = from; j < to; ++j) {
        auto n = std::make_unique<Node>();
        n->name = entries[j].name;
        n->invalidName = holdsInvalidText(n->name);
        n->path = joinPath(parent->path, n->name);
        n->kind = entries[j].isFolder() ? Kind::Folder : Kind::File;
        if (n->kind == Kind::File)
            n->extension = fileExtension(n->name);
        n->special = entries[j].kind == EntryKind::Special;
        n->unreadable = entries[j].unreadable;
        n->parent = parent;
        fresh.push_back(std::move(n));
    }
    beginInsertRows(indexOf(parent), at, at + static_cast<int>(fresh.size()) - 1);
    parent->children.insert(parent->children.begin() + at, std::make_move_iterator(fresh.begin()),
                            std::make_move_iterator(fresh.end()));
    parent->renumberFrom(at);
    endInsertRows();
    for (size_t j = from; j < to; ++j) {
        Node* row = parent->at(at + static_cast<int>(j - from));
        if (entries[j].accessPending)
            markAccessPending(row);
        if (!entries[j].copies.isEmpty())
            setCopies(row, entries[j].copies);
    }
}

void DirectoryTreeModel::setCopies(Node* note, const QStringList& copies) {
    QStringList shown;
    for (const auto& child : note->children)
        shown.append(child->name);
    if (shown == copies)
        return;
    const QModelIndex index = indexOf(note);
    if (!note->children.empty()) {
        beginRemoveRows(index, 0, static_cast<int>(note->children.size()) - 1);
        note->children.clear();
        endRemoveRows();
    }
    if (!copies.isEmpty()) {
        beginInsertRows(index, 0, static_cast<int>(copies.size()) - 1);
        for (const QString& name : copies) {
            auto n = std::make_unique<Node>();
            n->name = name;
            n->invalidName = holdsInvalidText(name);
            n->path = joinPath(note->parent->path, name);
            n->kind = Kind::ConflictCopy;
            n->extension = fileExtension(name);
            n->parent = note;
            n->row = static_cast<int>(note->children.size());
            note->children.push_back(std::move(n));
        }
        endInsertRows();
    }
    emit dataChanged(index, index);
}

void DirectoryTreeModel::markAccessPending(Node* row) {
    row->accessPending = true;
    Node* parent = row->parent;
    parent->accessFrom = std::min(parent->accessFrom, static_cast<size_t>(row->row));
    if (std::find(_accessQueue.begin(), _accessQueue.end(), parent) == _accessQueue.end())
        _accessQueue.push_back(parent);
    if (!_accessTimer.isActive())
        _accessTimer.start();
}

void DirectoryTreeModel::checkPendingAccess() {
    int budget = tree_listing::kAccessChecksPerTurn;
    while (budget > 0 && !_accessQueue.empty()) {
        Node* parent = _accessQueue.front();
        const platform::FolderListing folder(parent->path);
        size_t i = parent->accessFrom;
        for (; i < parent->children.size() && budget > 0; ++i) {
            Node* row = parent->children[i].get();
            if (row->kind != Kind::Folder)
                break; // folders come first
            if (!row->accessPending)
                continue;
            row->accessPending = false;
            --budget;
            // A folder that can no longer be opened drops its rows at its next listing.
            const QString failure =
                folder.error() == 0
                    ? tree_listing::accessFailure(folder.folderFd(), row->name, row->path)
                    : QString();
            if (failure != row->unreadable) {
                row->unreadable = failure;
                const QModelIndex index = indexOf(row);
                emit dataChanged(index, index);
            }
        }
        const bool done =
            budget > 0 || i >= parent->children.size() || parent->children[i]->kind != Kind::Folder;
        parent->accessFrom = done ? parent->children.size() : i;
        if (done)
            _accessQueue.erase(_accessQueue.begin());
    }
    if (!_accessQueue.empty())
        _accessTimer.start();
}

void DirectoryTreeModel::setCreationTarget(const QString& folderPath) {
    if (_newEntry) {
        Node* parent = _newEntry->parent;
        const int row = _newEntry->row;
        beginRemoveRows(indexOf(parent), row, row);
        _newEntry = nullptr;
        parent->children.erase(parent->children.begin() + row);
        endRemoveRows();
    }
    if (folderPath.isEmpty())
        return;
    const QModelIndex target = indexForPath(folderPath);
    Node* parent = nodeOf(target);
    if (!target.isValid() || parent->kind != Kind::Folder)
        return;
    auto n = std::make_unique<Node>();
    n->kind = Kind::NewEntry;
    n->parent = parent;
    n->path = folderPath;
    const int row = static_cast<int>(parent->children.size());
    n->row = row;
    beginInsertRows(target, row, row);
    _newEntry = n.get();
    parent->children.push_back(std::move(n));
    endInsertRows();
}

QModelIndex DirectoryTreeModel::newEntryIndex() const {
    return indexOf(_newEntry);
}

DirectoryTreeModel::Kind DirectoryTreeModel::kindOf(const QModelIndex& index) {
    return static_cast<Kind>(index.data(KindRole).toInt());
}

QString DirectoryTreeModel::pathOf(const QModelIndex& index) {
    return index.data(PathRole).toString();
}

QModelIndex DirectoryTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const Node* p = nodeOf(parent);
    if (column != 0 || row < 0 || row >= static_cast<int>(p->children.size()))
        return {};
    return createIndex(row, 0, p->at(row));
}

QModelIndex DirectoryTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    return indexOf(nodeOf(child)->parent);
}

int DirectoryTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0)
        return 0;
    return static_cast<int>(nodeOf(parent)->children.size());
}

int DirectoryTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

bool DirectoryTreeModel::hasChildren(const QModelIndex& parent) const {
    // An unread folder may hold anything; the tree reads it when it unfolds.
    const Node* n = nodeOf(parent);
    return n->kind == Kind::Folder || !n->children.empty();
}

QVariant DirectoryTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const Node* n = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: {
        if (n->kind == Kind::NewEntry)
            return role == Qt::ToolTipRole ? QVariant() : QVariant(tr("New folder name"));
        if (n->kind == Kind::ConflictCopy) {
            const auto copy = parseConflictCopyName(n->name);
            const QString label = copy ? conflictCopyLabel(*copy) : displayText(n->name);
            return role == Qt::ToolTipRole ? tr("%1\n%2").arg(label, displayText(n->name)) : label;
        }
        // The row keeps the name's bytes in its path; what is shown is text.
        const QString shown = displayText(n->name);
        if (role == Qt::ToolTipRole && !n->unreadable.isEmpty())
            return tr("%1\nThis folder cannot be read: %2").arg(shown, n->unreadable);
        if (role == Qt::ToolTipRole && n->special)
            return tr("%1\nThis file is not a note").arg(shown);
        if (n->invalidName && role == Qt::ToolTipRole)
            return tr("%1\nThis name is not valid text; rename it").arg(shown);
        if (n->invalidName && role == Qt::AccessibleTextRole)
            return tr("%1, a name that is not valid text").arg(shown);
        if (!n->children.empty() && n->kind == Kind::File && role != Qt::DisplayRole)
            return n->children.size() == 1
                       ? tr("%1, 1 conflict copy").arg(shown)
                       : tr("%1, %2 conflict copies").arg(shown).arg(n->children.size());
        return shown;
    }
    case InvalidNameRole:
        return n->invalidName;
    case Qt::AccessibleDescriptionRole:
        if (!n->unreadable.isEmpty())
            return tr("This folder cannot be read: %1").arg(n->unreadable);
        if (n->special)
            return tr("This file is not a note");
        return {};
    case SpecialFileRole:
        return n->special;
    case ConflictCopiesRole:
        return n->kind == Kind::File ? static_cast<int>(n->children.size()) : 0;
    case CopyOfRole:
        return n->kind == Kind::ConflictCopy ? n->parent->path : QString();
    case LabelFormsRole:
        if (n->kind == Kind::ConflictCopy)
            if (const auto copy = parseConflictCopyName(n->name))
                return conflictCopyLabelForms(*copy);
        return {};
    case UnreadableRole:
        return n->unreadable;
    case PathRole:
        return n->path;
    case KindRole:
        return static_cast<int>(n->kind);
    case IsRootRole:
        return n->isRoot();
    case ExtensionRole:
        return n->extension;
    default:
        return {};
    }
}

Qt::ItemFlags DirectoryTreeModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

} // namespace kelvara
