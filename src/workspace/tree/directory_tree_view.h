#pragma once

#include <QTreeView>

namespace kelvara {

// A QTreeView that leaves folding to the tree's state: arrow keys, Enter, Delete and the
// context-menu keys are turned into requests, and it reports the row under the pointer.
class DirectoryTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit DirectoryTreeView(QWidget* parent = nullptr);

    // Asks the owner whether a folder row is unfolded (the state, not the view, decides).
    std::function<bool(const QModelIndex&)> isUnfolded;

signals:
    void rowHovered(const QModelIndex& row);
    void toggleRequested(const QModelIndex& row);
    void openRequested(const QModelIndex& row);
    void deleteRequested(const QModelIndex& row);
    void contextMenuRequested(const QModelIndex& row, const QPoint& globalPos);
    // Rows moved on screen (scrolling, layout); widgets laid over rows follow.
    void rowsMovedOnScreen();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}

private:
    void hoverAt(const QPoint& viewportPos);
    void requestMenuFor(const QModelIndex& row);
};

} // namespace kelvara
