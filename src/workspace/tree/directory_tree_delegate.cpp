#include "directory_tree_delegate.h"

#include "directory_tree_model.h"
#include "file_icons.h"
#include "foldable_directory_tree.h"
#include "style/count_badge.h"
#include "style/fitting_text.h"
#include "style/material_icons.h"
#include "style/theme.h"

#include <QPainter>
#include <QPainterPath>

namespace kelvara {

namespace {

using namespace treemetrics;

void fillRounded(QPainter* painter, const QRect& box, const QColor& color) {
    QPainterPath path;
    path.addRoundedRect(QRectF(box), 4, 4);
    painter->fillPath(path, color);
}

void drawGlyph(QPainter* painter, const QRect& box, QChar glyph, int pixelSize,
               const QColor& color) {
    painter->setFont(materialIconsFont(pixelSize));
    painter->setPen(color);
    painter->drawText(box, Qt::AlignCenter, QString(glyph));
}

void drawName(QPainter* painter, const QRect& box, const QStringList& forms, QFont font,
              const QColor& color) {
    if (box.width() <= 0)
        return;
    painter->setFont(font);
    painter->setPen(color);
    const QString shown = fittingText(forms, QFontMetrics(font), box.width());
    painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

// A name that is not valid text: a warning sign before it and the name in italic red, so that
// the row asks for a rename and still reads as the name.
void drawRowName(QPainter* painter, QRect box, const QModelIndex& index, QFont font,
                 const QColor& color) {
    if (!index.data(DirectoryTreeModel::InvalidNameRole).toBool()) {
        // A conflict copy's label has shorter forms that keep its time in a narrow panel.
        QStringList forms = index.data(DirectoryTreeModel::LabelFormsRole).toStringList();
        if (forms.isEmpty())
            forms = {index.data(Qt::DisplayRole).toString()};
        drawName(painter, box, forms, font, color);
        return;
    }
    constexpr int kMarkSize = 16;
    if (box.width() > kMarkSize) {
        drawGlyph(painter, QRect(box.left(), box.top(), kMarkSize, box.height()),
                  QChar(glyphs::kWarning), kMarkSize - 2, kInvalidNameColor);
        box.setLeft(box.left() + kMarkSize + 4);
    }
    font.setItalic(true);
    drawName(painter, box, {index.data(Qt::DisplayRole).toString()}, font, kInvalidNameColor);
}

QRect iconBoxAt(int left, const QRect& content) {
    return QRect(left, content.center().y() - kIconBox / 2 + 1, kIconBox, kIconBox);
}

} // namespace

DirectoryTreeDelegate::DirectoryTreeDelegate(const FoldableDirectoryTree* tree,
                                             const FolderStyle& folderStyle,
                                             const FileStyle& fileStyle, QObject* parent)
    : QStyledItemDelegate(parent), _tree(tree), _folderStyle(folderStyle), _fileStyle(fileStyle) {}

QRect DirectoryTreeDelegate::folderStripRect(const QRect& row) {
    const QRect content = row.adjusted(8, 2, -4, -2);
    return QRect(content.right() - kFolderStripWidth + 1, content.top(), kFolderStripWidth,
                 content.height());
}

QRect DirectoryTreeDelegate::fileStripRect(const QRect& row) {
    const QRect content = row.adjusted(8, 0, -8, 0);
    return QRect(content.right() - kFileStripWidth + 1, content.top(), kFileStripWidth,
                 content.height());
}

QRect DirectoryTreeDelegate::nameRect(const QModelIndex& index, const QRect& row) const {
    const bool folder = DirectoryTreeModel::kindOf(index) == DirectoryTreeModel::Kind::Folder;
    const QRect content = folder ? row.adjusted(8, 2, -4, -2) : row.adjusted(8, 0, -8, 0);
    const int left = content.left() + kIconBox + kGap;
    // The buttons take their room only while they are shown: in a narrow panel the name
    // needs it more than buttons nobody sees.
    const int actions = _tree->actionsWidth(DirectoryTreeModel::pathOf(index));
    const int gap = folder && actions > 0 ? kGap : 0;
    return QRect(left, content.top(), content.right() - actions - gap - left + 1, content.height());
}

void DirectoryTreeDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    switch (DirectoryTreeModel::kindOf(index)) {
    case DirectoryTreeModel::Kind::Folder:
        _buildFolderRow(painter, option, index);
        break;
    case DirectoryTreeModel::Kind::File:
    case DirectoryTreeModel::Kind::ConflictCopy:
        _buildFileItem(painter, option, index);
        break;
    case DirectoryTreeModel::Kind::NewEntry:
        break; // the new-entry field lies over the row
    }
    painter->restore();
}

void DirectoryTreeDelegate::_buildFolderRow(QPainter* painter, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const {
    const QString path = DirectoryTreeModel::pathOf(index);
    if (_tree->hoveredPath() == path)
        fillRounded(painter, option.rect, kHoverBackground);
    const QRect content = option.rect.adjusted(8, 2, -4, -2);
    const bool unfolded = _tree->isUnfolded(path);
    IconGlyph icon = index.data(DirectoryTreeModel::IsRootRole).toBool()
                         ? (unfolded ? _folderStyle.rootUnfolded : _folderStyle.rootFolded)
                         : (unfolded ? _folderStyle.openFolder : _folderStyle.closedFolder);
    if (!index.data(DirectoryTreeModel::IsRootRole).toBool() &&
        !index.data(DirectoryTreeModel::UnreadableRole).toString().isEmpty())
        icon =
            IconGlyph{unreadableFolderIcon().glyph, icon.pixelSize, unreadableFolderIcon().color};
    drawGlyph(painter, iconBoxAt(content.left(), content), icon.glyph, icon.pixelSize, icon.color);
    const QRect nameBox = nameRect(index, option.rect);
    QFont font = option.font;
    font.setPixelSize(_folderStyle.namePixelSize);
    drawRowName(painter, nameBox, index, font, _folderStyle.nameColor);
}

void DirectoryTreeDelegate::_buildFileItem(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QModelIndex& index) const {
    const QString path = DirectoryTreeModel::pathOf(index);
    const bool selected = !path.isEmpty() && _tree->selectedPath() == path;
    if (selected) {
        QColor tint = _fileStyle.selectedColor;
        tint.setAlphaF(0.1f);
        fillRounded(painter, option.rect, tint);
    } else if (_tree->hoveredPath() == path) {
        fillRounded(painter, option.rect, kHoverBackground);
    }
    const QRect content = option.rect.adjusted(8, 0, -8, 0);
    const FileIcon icon =
        index.data(DirectoryTreeModel::SpecialFileRole).toBool()
            ? specialFileIcon()
            : fileIconFor(index.data(DirectoryTreeModel::ExtensionRole).toString());
    drawGlyph(painter, iconBoxAt(content.left(), content), icon.glyph, 20, icon.color);
    QRect nameBox = nameRect(index, option.rect);
    if (const int copies = index.data(DirectoryTreeModel::ConflictCopiesRole).toInt(); copies > 0)
        nameBox.setRight(drawCountBadge(painter, nameBox, copies, option.font) - kGap);
    QFont font = option.font;
    font.setPixelSize(_fileStyle.namePixelSize);
    font.setWeight(selected ? QFont::Bold : QFont::Normal);
    if (DirectoryTreeModel::kindOf(index) == DirectoryTreeModel::Kind::ConflictCopy)
        font.setItalic(true);
    drawRowName(painter, nameBox, index, font,
                selected ? _fileStyle.selectedColor : _fileStyle.nameColor);
}

QSize DirectoryTreeDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    switch (DirectoryTreeModel::kindOf(index)) {
    case DirectoryTreeModel::Kind::Folder:
        return QSize(120, kFolderRowHeight);
    case DirectoryTreeModel::Kind::File:
    case DirectoryTreeModel::Kind::ConflictCopy:
        return QSize(120, kFileRowHeight);
    case DirectoryTreeModel::Kind::NewEntry:
        break;
    }
    return QSize(120, kNewEntryRowHeight);
}

} // namespace kelvara
