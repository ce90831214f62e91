/*
 * Puts a real, visible directory tree over files on disk, so a test can act on it with mouse
 * events and read back the rows it displays. make() writes entries below the root and show()
 * builds the widget on that root. The row lookups, mouse helpers and shownRows() go through that
 * widget, so show() has to run before them.
 */
#pragma once

#include "common/sandbox.h"
#include "workspace/tree/directory_tree_model.h"
#include "workspace/tree/directory_tree_state.h"
#include "workspace/tree/directory_tree_view.h"
#include "workspace/tree/foldable_directory_tree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace kelvara::test {

// A storage folder in a temporary directory and a shown tree over it.
class TreeFixture {
public:
    TreeFixture() : root(dir.path() + QStringLiteral("/store")) { QDir().mkpath(root); }

    // Makes files and folders below the root: names ending in "/" are folders.
    void make(const QStringList& entries) const {
        for (const QString& e : entries) {
            if (e.endsWith(QLatin1Char('/')))
                QDir().mkpath(root + QLatin1Char('/') + e);
            else {
                const QString file = root + QLatin1Char('/') + e;
                // The parent chain comes first, since writing a file does not create folders:
                // "a/b.txt" makes "a" and then the file in it.
                QDir().mkpath(QFileInfo(file).absolutePath());
                Sandbox::writeFile(file, "x");
            }
        }
    }

    FoldableDirectoryTree* show(DirectoryTreeStateNotifier* holder = nullptr) {
        // A second call replaces the tree and deletes the old one, so pointers and indexes taken
        // from it no longer hold. A passed holder takes the place of the fixture's own state.
        tree = std::make_unique<FoldableDirectoryTree>(holder ? holder : &state);
        tree->resize(420, 640);
        tree->setRootPath(root);
        tree->show();
        if (!QTest::qWaitForWindowExposed(tree.get()))
            qWarning("tree window not exposed");
        return tree.get();
    }

    DirectoryTreeView* view() const { return tree->view(); }
    DirectoryTreeModel* model() const { return tree->model(); }
    QString path(const QString& relative) const {
        return relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
    }
    QModelIndex row(const QString& relative) const { return model()->indexForPath(path(relative)); }

    // The rows as they are shown, one per line, indented by depth: "store", " a", "  b.txt".
    QStringList shownRows() const {
        QStringList rows;
        // indexBelow() steps through displayed rows only, so the contents of a folded folder are
        // left out.
        for (QModelIndex i = model()->rootIndex(); i.isValid(); i = view()->indexBelow(i)) {
            int depth = 0;
            for (QModelIndex p = i.parent(); p.isValid(); p = p.parent())
                ++depth;
            const QString name = DirectoryTreeModel::kindOf(i) == DirectoryTreeModel::Kind::NewEntry
                                     ? QStringLiteral("<new>")
                                     : i.data().toString();
            rows.append(QString(depth, QLatin1Char(' ')) + name);
        }
        return rows;
    }

    void click(const QModelIndex& index) const {
        // On failure QVERIFY returns from this helper only; the calling test records the failure
        // and runs on.
        QVERIFY(index.isValid());
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {},
                          view()->visualRect(index).center());
    }
    void hover(const QModelIndex& index) const {
        QVERIFY(index.isValid());
        hoverAt(view()->visualRect(index).center());
    }
    void hoverAt(const QPoint& pos) const {
        // No button is held, so the move reads as hovering and not as a drag.
        QMouseEvent move(QEvent::MouseMove, pos, view()->viewport()->mapToGlobal(pos), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view()->viewport(), &move);
    }
    void leave() const {
        QEvent leaveEvent(QEvent::Leave);
        QApplication::sendEvent(view()->viewport(), &leaveEvent);
    }

    // Declared first because root is built from its path. Members are destroyed in reverse order,
    // so the tree goes before the state it points to and before the folder is removed.
    QTemporaryDir dir;
    QString root;
    DirectoryTreeStateNotifier state;
    std::unique_ptr<FoldableDirectoryTree> tree;
};

} // namespace kelvara::test
