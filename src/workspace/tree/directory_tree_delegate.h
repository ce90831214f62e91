#pragma once

#include "tree_styles.h"

#include <QStyledItemDelegate>

namespace kelvara {

class FoldableDirectoryTree;

// Paints the folder and file rows from what the model already holds and what the tree knows
// of hover, selection and fold state: painting never touches the disk.
class DirectoryTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    DirectoryTreeDelegate(const FoldableDirectoryTree* tree, const FolderStyle& folderStyle,
                          const FileStyle& fileStyle, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where a row's name is drawn, given the row's rectangle.
    QRect nameRect(const QModelIndex& index, const QRect& row) const;
    // Where the action strip of a row lies, given the row's rectangle.
    static QRect folderStripRect(const QRect& row);
    static QRect fileStripRect(const QRect& row);

private:
    void _buildFolderRow(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const;
    void _buildFileItem(QPainter* painter, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const;

    const FoldableDirectoryTree* _tree;
    FolderStyle _folderStyle;
    FileStyle _fileStyle;
};

} // namespace kelvara
