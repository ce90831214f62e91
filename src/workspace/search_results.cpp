#include "search_results.h"

#include "screen_rules.h"
#include "style/material_icons.h"
#include "workspace/notes_workspace.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace kelvara {

namespace {
const QColor kSelected(0xE3, 0xF2, 0xFD);
const QColor kGrey(0x9E, 0x9E, 0x9E);
constexpr char16_t kDeleteGlyph = 0xe872;
constexpr int kPadH = 16;
constexpr int kButton = 40;
} // namespace

// ---- SearchResultsModel --------------------------------------------------------------------

void SearchResultsModel::setResults(const QStringList& files, const QString& dataPath) {
    beginResetModel();
    files_ = files;
    dataPath_ = dataPath;
    rows_.assign(static_cast<size_t>(files_.size()), Row{});
    endResetModel();
}

void SearchResultsModel::setSelectedPath(const std::optional<QString>& path) {
    if (path == selectedPath_)
        return;
    selectedPath_ = path;
    if (!files_.isEmpty())
        emit dataChanged(index(0), index(static_cast<int>(files_.size()) - 1), {SelectedRole});
}

int SearchResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(files_.size());
}

const std::optional<Note>& SearchResultsModel::noteAt(int row) const {
    Row& entry = rows_.at(static_cast<size_t>(row));
    if (!entry.read) {
        entry.read = true;
        entry.note = NotesWorkspace::_readNoteFromFile(files_.at(row));
    }
    return entry.note;
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= files_.size())
        return {};
    const int row = index.row();
    switch (role) {
    case PathRole:
        return files_.at(row);
    case RelativePathRole:
    case Qt::AccessibleDescriptionRole:
        return noteAt(row) ? relativeResultPath(files_.at(row), dataPath_) : QString();
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
        return noteAt(row) ? noteAt(row)->title : QString();
    case SelectedRole:
        return noteAt(row) && selectedPath_ && *selectedPath_ == noteAt(row)->filePath;
    default:
        return {};
    }
}

// ---- SearchResultDelegate ------------------------------------------------------------------

QRect SearchResultDelegate::deleteButtonRect(const QRect& row) {
    return {row.right() - kPadH - kButton + 8, row.center().y() - kButton / 2, kButton, kButton};
}

QSize SearchResultDelegate::sizeHint(const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    // A row whose file is gone takes no room.
    if (index.data(Qt::DisplayRole).toString().isEmpty() &&
        index.data(SearchResultsModel::RelativePathRole).toString().isEmpty())
        return {option.rect.width(), 0};
    return {option.rect.width(), kRowHeight};
}

void SearchResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    if (option.rect.height() <= 0)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect r = option.rect;
    if (index.data(SearchResultsModel::SelectedRole).toBool())
        painter->fillRect(r, kSelected);
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(r, QColor(0, 0, 0, 10));
    const QRect button = deleteButtonRect(r);
    const QRect text(r.left() + kPadH, r.top() + 8, button.left() - r.left() - kPadH - 8,
                     r.height() - 16);

    QFont pathFont = option.font;
    pathFont.setPixelSize(12);
    QFont titleFont = option.font;
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    const QFontMetrics pm(pathFont);
    const QFontMetrics tm(titleFont);
    const int top = text.top() + (text.height() - pm.height() - tm.height()) / 2;
    painter->setFont(pathFont);
    painter->setPen(QColor(0x61, 0x61, 0x61));
    painter->drawText(QRect(text.left(), top, text.width(), pm.height()), Qt::AlignLeft,
                      pm.elidedText(index.data(SearchResultsModel::RelativePathRole).toString(),
                                    Qt::ElideRight, text.width()));
    painter->setFont(titleFont);
    painter->setPen(Qt::black);
    painter->drawText(
        QRect(text.left(), top + pm.height(), text.width(), tm.height()), Qt::AlignLeft,
        tm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
    painter->setFont(materialIconsFont(20));
    painter->setPen(kGrey);
    painter->drawText(button, Qt::AlignCenter, QString(QChar(kDeleteGlyph)));
    painter->restore();
}

// ---- SearchResultsList ---------------------------------------------------------------------

SearchResultsList::SearchResultsList(QWidget* parent)
    : QListView(parent), model_(new SearchResultsModel(this)) {
    setObjectName(QStringLiteral("searchResults"));
    setAccessibleName(tr("Search results"));
    setModel(model_);
    setItemDelegate(new SearchResultDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setUniformItemSizes(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

bool SearchResultsList::isVisibleRow(const QModelIndex& index) const {
    return index.isValid() && model_->noteAt(index.row()).has_value();
}

void SearchResultsList::mouseReleaseEvent(QMouseEvent* event) {
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (!isVisibleRow(index))
        return;
    const QString path = model_->pathAt(index.row());
    if (SearchResultDelegate::deleteButtonRect(visualRect(index)).contains(pos))
        emit deleteRequested(path);
    else
        emit resultTapped(path);
}

void SearchResultsList::keyPressEvent(QKeyEvent* event) {
    const QModelIndex index = currentIndex();
    if (isVisibleRow(index) && event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            emit resultTapped(model_->pathAt(index.row()));
            return;
        case Qt::Key_Delete:
            emit deleteRequested(model_->pathAt(index.row()));
            return;
        default:
            break;
        }
    }
    QListView::keyPressEvent(event);
}

void SearchResultsList::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex index =
        event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex();
    if (!isVisibleRow(index))
        return;
    const QString path = model_->pathAt(index.row());
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("Open"), this, [this, path] { emit resultTapped(path); });
    menu->addAction(tr("Delete Note"), this, [this, path] { emit deleteRequested(path); });
    const QPoint at = event->reason() == QContextMenuEvent::Mouse
                          ? event->globalPos()
                          : viewport()->mapToGlobal(visualRect(index).center());
    menu->popup(at);
}

} // namespace kelvara
