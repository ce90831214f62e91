#pragma once

#include "core/note.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <optional>
#include <vector>

namespace kelvara {

// The files of the last search. A row's note is read from its file when the row is first
// wanted after the results changed; a file that cannot be read gives an empty row.
class SearchResultsModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { PathRole = Qt::UserRole + 1, RelativePathRole, SelectedRole };

    using QAbstractListModel::QAbstractListModel;

    // Rebuilds every row (the files are read again as rows are wanted).
    void setResults(const QStringList& files, const QString& dataPath);
    void setSelectedPath(const std::optional<QString>& path);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The note of a row, read now if it was not yet.
    const std::optional<Note>& noteAt(int row) const;
    const QString& pathAt(int row) const { return files_.at(row); }

private:
    struct Row {
        bool read = false;
        std::optional<Note> note;
    };
    QStringList files_;
    QString dataPath_;
    std::optional<QString> selectedPath_;
    mutable std::vector<Row> rows_;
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
// menu) deletes it.
class SearchResultsList : public QListView {
    Q_OBJECT
public:
    explicit SearchResultsList(QWidget* parent = nullptr);
    SearchResultsModel* resultsModel() const { return model_; }

signals:
    void resultTapped(const QString& path);
    void deleteRequested(const QString& path);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool isVisibleRow(const QModelIndex& index) const;

    SearchResultsModel* model_;
};

} // namespace kelvara
