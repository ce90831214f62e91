// Renders the folder tree offscreen into the documentation pictures of renaming and moving:
//   kelvara-tree-screenshots <output folder>
// writes rename_in_place.png and move_drag.png.
#include "common/sandbox.h"
#include "workspace/tree/directory_tree_state.h"
#include "workspace/tree/directory_tree_view.h"
#include "workspace/tree/foldable_directory_tree.h"
#include "workspace/tree/new_entry_field.h"

#include <QApplication>
#include <QDir>
#include <QDragMoveEvent>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>

using namespace kelvara;

namespace {

// Takes the first matching font file that loads. addApplicationFont() gives -1 for a file it
// cannot use, and the next one is tried; with none left, the default font stays. It needs the
// QApplication to exist already.
void usePoppinsIfPresent() {
    const QDir fonts(QStringLiteral(KELVARA_FONT_DIR));
    for (const QString& name : fonts.entryList({QStringLiteral("Poppins-*.ttf")}, QDir::Files)) {
        const int id = QFontDatabase::addApplicationFont(fonts.filePath(name));
        if (id >= 0) {
            QApplication::setFont(QFont(QFontDatabase::applicationFontFamilies(id).value(0)));
            return;
        }
    }
}

// Five rounds of at least 20 ms give about 100 ms in which queued events run, along with the
// layout and repaints that they queue in turn.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
}

// A small store shown as the workspace shows it, with `stage` run on it before the grab.
bool render(const QString& store, const QString& out,
            const std::function<QImage(FoldableDirectoryTree&)>& stage) {
    // Declared before the tree, which is given its address, so it is destroyed after the tree.
    DirectoryTreeStateNotifier state;
    // Unfolded before the root is set, so the notes in Work have rows when the stage runs.
    state.setUnfolded(store + QStringLiteral("/Work"), true);
    FoldableDirectoryTree tree(&state);
    QPalette palette = tree.palette();
    // The window colour is painted only because autoFillBackground is switched on below.
    palette.setColor(QPalette::Window, QColor(0xFA, 0xFA, 0xFA));
    tree.setPalette(palette);
    tree.setAutoFillBackground(true);
    tree.resize(340, 330);
    tree.setRootPath(store);
    tree.show();
    settle();
    // The stage returns a finished image, since the tree is gone once this function ends. save()
    // picks the format from the file's suffix and gives false if it cannot write, for example into
    // a folder that does not exist.
    const QImage image = stage(tree);
    return image.save(out);
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir sandbox;
    // Set before the QApplication, so that settings looked up through these variables land in the
    // temporary folder and not in the user's own.
    qputenv("HOME", QFile::encodeName(sandbox.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(sandbox.path()));
    // The platform plugin is chosen when the QApplication is built. A value already set by the
    // caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelvara-tree-screenshots <output folder>\n");
        return 2;
    }
    usePoppinsIfPresent();
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString store = sandbox.path() + QStringLiteral("/Notes");
    for (const char* file :
         {"Work/Budget 2026.txt", "Work/Meeting notes.txt", "Work/Plan.txt", "Recipes/Bread.txt",
          "Travel/Packing list.txt", "Ideas.txt", "Shopping list.txt"}) {
        const QString path = store + QLatin1Char('/') + QString::fromLatin1(file);
        // mkpath() also succeeds for a folder that exists, as for the second note in Work.
        QDir().mkpath(QFileInfo(path).absolutePath());
        kelvara::test::Sandbox::writeFile(path, "x");
    }

    bool ok = render(store, out + QStringLiteral("/rename_in_place.png"),
                     [&](FoldableDirectoryTree& tree) {
                         tree.startRename(store + QStringLiteral("/Work/Plan.txt"));
                         settle();
                         QLineEdit* edit = tree.renameField()->lineEdit();
                         edit->setText(QStringLiteral("Plan for Q3"));
                         // The picture shows the new name while it is still being edited, with the
                         // whole text selected.
                         edit->selectAll();
                         settle();
                         return tree.grab().toImage();
                     });

    // render() stands before the && so that the second picture is made even if the first failed.
    // With `ok` in front it would be skipped.
    ok =
        render(store, out + QStringLiteral("/move_drag.png"),
               [&](FoldableDirectoryTree& tree) {
                   DirectoryTreeView* view = tree.view();
                   const QString dragged = store + QStringLiteral("/Ideas.txt");
                   const QModelIndex from = tree.model()->indexForPath(dragged);
                   const QModelIndex onto =
                       tree.model()->indexForPath(store + QStringLiteral("/Travel"));
                   // Grabbed before the drag events, so the carried row shows none of their
                   // highlighting.
                   const QPixmap carried = view->viewport()->grab(view->visualRect(from));
                   QMimeData mime;
                   mime.setData(DirectoryTreeView::kEntryMimeType, dragged.toUtf8());
                   const QPoint at = view->visualRect(onto).center() + QPoint(30, 4);
                   // Enter comes before move, as in a real drag. No drop follows, so the picture
                   // shows the target marked with the note still in its old place.
                   QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
                   QApplication::sendEvent(view->viewport(), &enter);
                   QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
                   QApplication::sendEvent(view->viewport(), &move);
                   settle();
                   // The row carried under the pointer, as the drag shows it.
                   QImage image = tree.grab().toImage();
                   QPainter painter(&image);
                   painter.setOpacity(0.7);
                   // Events sent by hand bring no drag picture, so the row is painted in. The
                   // point is mapped from the viewport to the tree, then moved 20 left and 6 down
                   // to hang below the pointer.
                   painter.drawPixmap(view->viewport()->mapTo(&tree, at) + QPoint(-20, 6), carried);
                   return image;
               }) &&
        ok;
    return ok ? 0 : 1;
}
