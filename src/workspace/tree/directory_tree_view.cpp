#include "directory_tree_view.h"

#include "directory_tree_model.h"
#include "style/accessible_rows.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>

namespace kelvara {

DirectoryTreeView::DirectoryTreeView(QWidget* parent) : QTreeView(parent) {
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(16);
    // Folding goes through the tree's state; the view only shows it.
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAnimated(false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setAccessibleName(tr("Folders and notes"));
    // The rows lie on the panel's own grey, not on a white sheet of the view's.
    viewport()->setAutoFillBackground(false);
}

void DirectoryTreeView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    const auto kind = DirectoryTreeModel::kindOf(current);
    const bool folder = current.isValid() && kind == DirectoryTreeModel::Kind::Folder;
    const bool unfolded = folder && isUnfolded && isUnfolded(current);
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (folder)
            emit toggleRequested(current);
        else if (current.isValid() && kind == DirectoryTreeModel::Kind::File)
            emit openRequested(current);
        return;
    case Qt::Key_Right:
    case Qt::Key_Plus:
        if (folder && !unfolded)
            emit toggleRequested(current);
        else if (folder && event->key() == Qt::Key_Right && model()->rowCount(current) > 0)
            setCurrentIndex(model()->index(0, 0, current));
        return;
    case Qt::Key_Left:
    case Qt::Key_Minus:
        if (folder && unfolded)
            emit toggleRequested(current);
        else if (event->key() == Qt::Key_Left && current.parent().isValid())
            setCurrentIndex(current.parent());
        return;
    case Qt::Key_Asterisk:
        return; // no unfolding of everything at once: each folder is read as it unfolds
    case Qt::Key_Delete:
        if (current.isValid() && kind != DirectoryTreeModel::Kind::NewEntry)
            emit deleteRequested(current);
        return;
    case Qt::Key_Menu:
        requestMenuFor(current);
        return;
    case Qt::Key_F10:
        if (event->modifiers() & Qt::ShiftModifier) {
            requestMenuFor(current);
            return;
        }
        break;
    default:
        break;
    }
    QTreeView::keyPressEvent(event);
}

void DirectoryTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Past QTreeView's own, which numbers the rows for readers with a header row that this
    // tree's reader interface does not have.
    QAbstractItemView::currentChanged(current, previous);
    if (const a11y::AccessibleRows* rows = a11y::AccessibleRows::of(this))
        rows->notifyFocus(current);
}

void DirectoryTreeView::requestMenuFor(const QModelIndex& row) {
    if (!row.isValid() || DirectoryTreeModel::kindOf(row) == DirectoryTreeModel::Kind::NewEntry)
        return;
    const QRect rect = visualRect(row);
    emit contextMenuRequested(row, viewport()->mapToGlobal(rect.center()));
}

void DirectoryTreeView::contextMenuEvent(QContextMenuEvent* event) {
    if (event->reason() == QContextMenuEvent::Mouse) {
        const QModelIndex row = indexAt(event->pos());
        if (row.isValid() && DirectoryTreeModel::kindOf(row) != DirectoryTreeModel::Kind::NewEntry)
            emit contextMenuRequested(row, event->globalPos());
    } else {
        requestMenuFor(currentIndex());
    }
    event->accept();
}

bool DirectoryTreeView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseMove:
        hoverAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        break;
    case QEvent::Leave:
        emit rowHovered(QModelIndex());
        break;
    default:
        break;
    }
    return QTreeView::viewportEvent(event);
}

void DirectoryTreeView::hoverAt(const QPoint& viewportPos) {
    emit rowHovered(indexAt(viewportPos));
}

void DirectoryTreeView::scrollContentsBy(int dx, int dy) {
    QTreeView::scrollContentsBy(dx, dy);
    emit rowsMovedOnScreen();
    // The pointer stays where it is while the rows move under it.
    if (viewport()->underMouse())
        hoverAt(viewport()->mapFromGlobal(QCursor::pos()));
}

void DirectoryTreeView::updateGeometries() {
    QTreeView::updateGeometries();
    emit rowsMovedOnScreen();
}

} // namespace kelvara
