#pragma once

#include "core/note.h"
#include "session/file_search.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <optional>

namespace kelvara {

// The files of the last search, with what their rows show as the search found it: the model
// never reads a file (the file is read when the user opens it). A file that cannot be opened
// gives an empty row, which the list hides.
class SearchResultsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        PathRole = Qt::UserRole + 1,
        RelativePathRole,
        SelectedRole,
        ReadableRole,
        // The file's name holds bytes that are not valid text (the path keeps them).
        InvalidNameRole,
        // A conflict copy: the path of the note it belongs to, listed just above it; empty for
        // any other file.
        CopyOfRole,
        // How many conflict copies of the note are listed below it.
        ConflictCopiesRole,
        // A conflict copy's label, then shorter forms for a narrow row.
        LabelFormsRole,
    };

    using QAbstractListModel::QAbstractListModel;

    // Nothing else is kept: a row's path and title are made from `files` when it is drawn.
    void setResults(const FoundFiles& files, const QString& dataPath);
    void setSelectedPath(const std::optional<QString>& path);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    bool isReadable(int row) const { return files_.isReadable(row); }
    QString pathAt(int row) const { return files_.at(row); }
    // The note a conflict copy belongs to, empty for any other file.
    QString copyOf(int row) const;

private:
    QString fileNameAt(int row) const;
    // Whether the file's name holds bytes that are not valid text.
    bool hasInvalidName(int row) const;
    // How a conflict copy's row names it: by when its tool made it.
    QString copyLabel(int row) const;

    FoundFiles files_;
    QString dataPath_;
    std::optional<QString> selectedPath_;
};

// Draws a result: the relative path above the bold title, the bin at the end, blue when it is
// the selected file.
class SearchResultDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 64;
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where the delete button of a row lies.
    static QRect deleteButtonRect(const QRect& row);
};

// The list of search results. A click opens the file, the bin (or Delete, or the context
// menu) deletes it; a conflict copy, listed below its note, opens the comparison of the two.
class SearchResultsList : public QListView {
    Q_OBJECT
public:
    explicit SearchResultsList(QWidget* parent = nullptr);
    SearchResultsModel* resultsModel() const { return model_; }

signals:
    void resultTapped(const QString& path);
    void deleteRequested(const QString& path);
    void conflictCopyTapped(const QString& notePath, const QString& copyPath);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool isVisibleRow(const QModelIndex& index) const;
    void hideEmptyRows();
    // What opening a row does: a note opens, a conflict copy is compared with its note.
    void openRow(int row);

    SearchResultsModel* model_;
};

} // namespace kelvara
