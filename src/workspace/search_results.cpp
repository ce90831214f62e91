#include "search_results.h"

#include "a11y/accessible_rows.h"
#include "core/conflict_copies.h"
#include "core/paths.h"
#include "screen_rules.h"
#include "style/count_badge.h"
#include "style/fitting_text.h"
#include "style/glyphs.h"
#include "style/material_icons.h"
#include "style/theme.h"
#include "workspace/notes_workspace.h"

#include <QAccessible>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace kelvara {

namespace {
constexpr int kPadH = 16;
constexpr int kButton = 40;
constexpr int kCopyIndent = 12;
} // namespace

// ---- SearchResultsModel --------------------------------------------------------------------

void SearchResultsModel::setResults(const FoundFiles& files, const QString& dataPath) {
    beginResetModel();
    files_ = files;
    dataPath_ = dataPath;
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

QString SearchResultsModel::fileNameAt(int row) const {
    const QString path = files_.at(row);
    return path.sliced(path.lastIndexOf(QLatin1Char('/')) + 1);
}

bool SearchResultsModel::hasInvalidName(int row) const {
    return holdsInvalidText(fileNameAt(row));
}

QString SearchResultsModel::copyLabel(int row) const {
    const QString name = fileNameAt(row);
    const std::optional<ConflictCopyName> copy = parseConflictCopyName(name);
    return copy ? conflictCopyLabel(*copy) : displayText(name);
}

QString SearchResultsModel::copyOf(int row) const {
    if (!files_.isConflictCopy(row))
        return {};
    // The copies of a note follow it.
    int note = row;
    while (note > 0 && files_.isConflictCopy(note))
        --note;
    return files_.isConflictCopy(note) ? QString() : files_.at(note);
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= files_.size())
        return {};
    const int row = index.row();
    switch (role) {
    case PathRole:
        return files_.at(row);
    case ReadableRole:
        return isReadable(row);
    case RelativePathRole:
    case Qt::AccessibleDescriptionRole:
        return isReadable(row) ? relativeResultPath(files_.at(row), dataPath_) : QString();
    case Qt::DisplayRole:
        return files_.isConflictCopy(row) ? copyLabel(row) : files_.titleAt(row);
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole: {
        if (!isReadable(row))
            return QString();
        if (files_.isConflictCopy(row))
            return role == Qt::ToolTipRole ? tr("%1\n%2").arg(copyLabel(row), fileNameAt(row))
                                           : copyLabel(row);
        const QString title = files_.titleAt(row);
        if (const qsizetype copies = files_.copiesAfter(row);
            copies > 0 && role == Qt::AccessibleTextRole)
            return copies == 1 ? tr("%1, 1 conflict copy").arg(title)
                               : tr("%1, %2 conflict copies").arg(title).arg(copies);
        if (!hasInvalidName(row))
            return title;
        return role == Qt::ToolTipRole ? tr("%1\nThis name is not valid text; rename it").arg(title)
                                       : tr("%1, a name that is not valid text").arg(title);
    }
    case InvalidNameRole:
        return isReadable(row) && hasInvalidName(row);
    case SelectedRole:
        return isReadable(row) && selectedPath_ && *selectedPath_ == files_.at(row);
    case CopyOfRole:
        return copyOf(row);
    case ConflictCopiesRole:
        return static_cast<int>(files_.copiesAfter(row));
    case LabelFormsRole:
        if (files_.isConflictCopy(row))
            if (const auto copy = parseConflictCopyName(fileNameAt(row)))
                return conflictCopyLabelForms(*copy);
        return {};
    default:
        return {};
    }
}

// ---- SearchResultDelegate ------------------------------------------------------------------

QRect SearchResultDelegate::deleteButtonRect(const QRect& row) {
    return {row.right() - kPadH - kButton + 8, row.center().y() - kButton / 2, kButton, kButton};
}

QSize SearchResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // Every row is alike, so the list lays out thousands of rows without asking each; an empty
    // row is hidden by the list instead.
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
        painter->fillRect(r, theme::kPrimaryTint);
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(r, theme::kFaintShade);
    const QRect button = deleteButtonRect(r);
    // A conflict copy sits in below its note, as in the folder tree.
    const bool copy = !index.data(SearchResultsModel::CopyOfRole).toString().isEmpty();
    const int left = r.left() + kPadH + (copy ? kCopyIndent : 0);
    const QRect text(left, r.top() + 8, button.left() - left - 8, r.height() - 16);

    QFont pathFont = option.font;
    pathFont.setPixelSize(12);
    QFont titleFont = option.font;
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    const QFontMetrics pm(pathFont);
    const QFontMetrics tm(titleFont);
    const int top = text.top() + (text.height() - pm.height() - tm.height()) / 2;
    painter->setFont(pathFont);
    painter->setPen(theme::kGrey700);
    painter->drawText(QRect(text.left(), top, text.width(), pm.height()), Qt::AlignLeft,
                      pm.elidedText(index.data(SearchResultsModel::RelativePathRole).toString(),
                                    Qt::ElideRight, text.width()));
    QRect titleBox(text.left(), top + pm.height(), text.width(), tm.height());
    QColor titleColor = Qt::black;
    // A name that is not valid text: marked as the folder tree marks it, and still readable.
    if (index.data(SearchResultsModel::InvalidNameRole).toBool()) {
        constexpr int kMark = 18;
        painter->setFont(materialIconsFont(kMark - 2));
        painter->setPen(theme::kInvalidName);
        painter->drawText(QRect(titleBox.left(), titleBox.top(), kMark, titleBox.height()),
                          Qt::AlignCenter, QString(QChar(glyphs::kWarning)));
        titleBox.setLeft(titleBox.left() + kMark + 4);
        titleFont.setItalic(true);
        titleColor = theme::kInvalidName;
    }
    if (const int copies = index.data(SearchResultsModel::ConflictCopiesRole).toInt(); copies > 0)
        titleBox.setRight(drawCountBadge(painter, titleBox, copies, option.font) - 8);
    // A copy's time is no title, and has to fit the narrowest panel whole.
    if (copy) {
        titleFont.setBold(false);
        titleFont.setItalic(true);
        titleFont.setPixelSize(14);
    }
    painter->setFont(titleFont);
    painter->setPen(titleColor);
    QStringList forms = index.data(SearchResultsModel::LabelFormsRole).toStringList();
    if (forms.isEmpty())
        forms = {index.data(Qt::DisplayRole).toString()};
    painter->drawText(titleBox, Qt::AlignLeft,
                      fittingText(forms, QFontMetrics(titleFont), titleBox.width()));
    painter->setFont(materialIconsFont(20));
    painter->setPen(theme::kGrey500);
    painter->drawText(button, Qt::AlignCenter, QString(QChar(glyphs::kDelete)));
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
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    connect(model_, &QAbstractItemModel::modelReset, this, &SearchResultsList::hideEmptyRows);

    // The bin drawn on a row is one of the row's actions for a screen reader.
    a11y::AccessibleRows::Hooks hooks;
    hooks.describe = [](const QModelIndex& row) {
        if (const QString note = row.data(SearchResultsModel::CopyOfRole).toString();
            !note.isEmpty())
            return tr("Conflict copy of %1").arg(noteBaseName(note));
        const QString folder = row.data(SearchResultsModel::RelativePathRole).toString();
        return folder.isEmpty() ? tr("Note") : tr("Note in %1").arg(folder);
    };
    hooks.actions = [](const QModelIndex&) {
        return QStringList{QAccessibleActionInterface::pressAction(), tr("Delete Note")};
    };
    hooks.run = [this](const QModelIndex& row, const QString& name) {
        if (!isVisibleRow(row))
            return;
        if (name == QAccessibleActionInterface::pressAction())
            openRow(row.row());
        else
            emit deleteRequested(model_->pathAt(row.row()));
    };
    a11y::AccessibleRows::attach(this, std::move(hooks));
}

void SearchResultsList::hideEmptyRows() {
    // A reset forgets hidden rows; a file that cannot be opened takes no room.
    for (int row = 0; row < model_->rowCount(); ++row)
        if (!model_->isReadable(row))
            setRowHidden(row, true);
}

void SearchResultsList::openRow(int row) {
    if (const QString note = model_->copyOf(row); !note.isEmpty())
        emit conflictCopyTapped(note, model_->pathAt(row));
    else
        emit resultTapped(model_->pathAt(row));
}

bool SearchResultsList::isVisibleRow(const QModelIndex& index) const {
    return index.isValid() && model_->isReadable(index.row());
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
        openRow(index.row());
}

void SearchResultsList::keyPressEvent(QKeyEvent* event) {
    const QModelIndex index = currentIndex();
    if (isVisibleRow(index) && event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            openRow(index.row());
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
    const int row = index.row();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (!model_->copyOf(row).isEmpty()) {
        menu->addAction(tr("Resolve…"), this, [this, row] { openRow(row); });
    } else {
        menu->addAction(tr("Open"), this, [this, path] { emit resultTapped(path); });
        // A note with copies below it is resolved with the first of them.
        if (index.data(SearchResultsModel::ConflictCopiesRole).toInt() > 0)
            menu->addAction(tr("Resolve…"), this, [this, row] { openRow(row + 1); });
    }
    menu->addAction(tr("Delete Note"), this, [this, path] { emit deleteRequested(path); });
    const QPoint at = event->reason() == QContextMenuEvent::Mouse
                          ? event->globalPos()
                          : viewport()->mapToGlobal(visualRect(index).center());
    menu->popup(at);
}

} // namespace kelvara
