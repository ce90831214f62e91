#include "app/app_theme.h"
#include "app/focus_ring.h"
#include "common/widget_test_main.h"
#include "editor/editor_toolbar.h"
#include "editor/editor_view.h"
#include "screen_fixture.h"
#include "style/theme.h"
#include "workspace/overflow_fade.h"
#include "workspace/scroll_arrow.h"
#include "workspace/tree/directory_tree_view.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QToolButton>

using namespace kelvara;
using namespace kelvara::test;

// How the workspace looks to someone who moves through it with the keyboard and the pointer:
// one focus mark, one kind of scroll bar, visible overflow, popups and toasts that fit.
class TestWorkspaceLooks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void oneFocusRingOnTheFocusedControl_data();
    void oneFocusRingOnTheFocusedControl();
    void scrollBarsAreThinAndFlatEverywhere();
    void toolbarShowsWhenItIsCutOff_data();
    void toolbarShowsWhenItIsCutOff();
};

namespace {

const QString kPlainBody = QStringLiteral("[{\"insert\":\"first line\\nsecond line\\n\"}]");

QWidget* control(ScreenFixture& f, const QString& name) {
    EditorPanel* panel = f.screen->editorPanel();
    if (name == QLatin1String("search"))
        return f.screen->searchField()->field();
    if (name == QLatin1String("change path"))
        return f.screen->changePathButton();
    if (name == QLatin1String("tree"))
        return f.screen->tree()->view();
    if (name == QLatin1String("tab label"))
        return f.screen->tabStrip()->tab(0)->labelArea();
    if (name == QLatin1String("tab close"))
        return f.screen->tabStrip()->tab(0)->closeButton();
    if (name == QLatin1String("tab arrow"))
        return f.screen->tabStrip()->rightArrow();
    if (name == QLatin1String("title"))
        return panel->titleField();
    if (name == QLatin1String("save"))
        return panel->saveButton();
    if (name == QLatin1String("body"))
        return panel->body();
    return nullptr;
}

QList<FocusRing*> shownRings(QWidget* window) {
    QList<FocusRing*> shown;
    for (FocusRing* ring : window->findChildren<FocusRing*>())
        if (ring->isVisible())
            shown.append(ring);
    return shown;
}

} // namespace

void TestWorkspaceLooks::initTestCase() {
    // The application's own look, focus ring included.
    applyAppTheme(*qApp);
}

void TestWorkspaceLooks::oneFocusRingOnTheFocusedControl_data() {
    QTest::addColumn<QString>("name");
    // Where the ring is expected: the control itself, or the one it is part of.
    QTest::addColumn<QString>("ringAround");
    // Text fields show a caret when focused, so only the others can be compared by pixels.
    QTest::addColumn<bool>("looksTheSameFocused");
    QTest::newRow("search field") << "search"
                                  << "whole search box" << false;
    QTest::newRow("Change path") << "change path"
                                 << "itself" << true;
    QTest::newRow("tree") << "tree"
                          << "current row" << true;
    QTest::newRow("tab label") << "tab label"
                               << "itself" << true;
    QTest::newRow("tab close") << "tab close"
                               << "itself" << true;
    QTest::newRow("tab arrow") << "tab arrow"
                               << "itself" << true;
    QTest::newRow("title field") << "title"
                                 << "none: its own outline" << false;
    QTest::newRow("Save Note") << "save"
                               << "itself" << true;
    QTest::newRow("body") << "body"
                          << "itself" << false;
}

void TestWorkspaceLooks::oneFocusRingOnTheFocusedControl() {
    QFETCH(QString, name);
    QFETCH(QString, ringAround);
    QFETCH(bool, looksTheSameFocused);
    ScreenFixture f;
    f.put(QStringLiteral("Folder/inner.txt"));
    QVERIFY(f.waitForTree());
    f.addTab(storedTab(QStringLiteral("First"), kPlainBody, f.path(QStringLiteral("First.txt"))));
    QTRY_COMPARE(f.screen->tabStrip()->count(), 1);
    QWidget* target = control(f, name);
    QVERIFY(target != nullptr);
    QTRY_VERIFY(target->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.window->activateWindow();
    f.window->setFocus(Qt::OtherFocusReason);
    const QImage unfocused = target->grab().toImage();

    target->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(target->hasFocus());
    if (ringAround.startsWith(QLatin1String("none"))) {
        QVERIFY(target->property(theme::kOwnFocusMark).toBool());
        QVERIFY(shownRings(f.window.get()).isEmpty());
        return;
    }
    QTRY_COMPARE(shownRings(f.window.get()).size(), 1);
    FocusRing* ring = shownRings(f.window.get()).first();
    QWidget* around =
        ringAround == QLatin1String("whole search box") ? f.screen->searchField() : target;
    QTRY_COMPARE(ring->target(), around);
    QRect expected(around->mapTo(f.window.get(), QPoint(0, 0)), around->size());
    if (ringAround == QLatin1String("current row")) {
        auto* view = static_cast<QAbstractItemView*>(target);
        QTRY_VERIFY(view->currentIndex().isValid());
        expected = view->visualRect(view->currentIndex())
                       .translated(view->viewport()->mapTo(f.window.get(), QPoint(0, 0)))
                       .adjusted(1, 1, -1, -1);
        // The row the keyboard is on, not the whole tree.
        QVERIFY(expected.height() < view->height() / 2);
    } else {
        expected.adjust(-FocusRing::kMargin, -FocusRing::kMargin, FocusRing::kMargin,
                        FocusRing::kMargin);
    }
    QTRY_COMPARE(ring->geometry(), expected);
    if (looksTheSameFocused) {
        // The ring is the only mark: the control draws no dotted line, outline or shade of
        // its own for the focus.
        QCOMPARE(target->grab().toImage(), unfocused);
    }
}

void TestWorkspaceLooks::scrollBarsAreThinAndFlatEverywhere() {
    ScreenFixture f;
    QVERIFY(f.waitForTree());
    f.addTab(storedTab(QStringLiteral("First"), kPlainBody, f.path(QStringLiteral("First.txt"))));
    QTRY_VERIFY(f.screen->editorPanel()->body()->isVisible());
    const QList<std::pair<QString, QScrollBar*>> bars = {
        {QStringLiteral("tree"), f.screen->tree()->view()->verticalScrollBar()},
        {QStringLiteral("results"), f.screen->results()->verticalScrollBar()},
        {QStringLiteral("body"), f.screen->editorPanel()->body()->verticalScrollBar()},
        {QStringLiteral("body, across"), f.screen->editorPanel()->body()->horizontalScrollBar()},
    };
    for (const auto& [where, bar] : bars) {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.rect =
            bar->orientation() == Qt::Vertical ? QRect(0, 0, 8, 300) : QRect(0, 0, 300, 8);
        option.minimum = 0;
        option.maximum = 1000;
        option.pageStep = 100;
        option.subControls = QStyle::SC_All;
        const int thickness =
            bar->orientation() == Qt::Vertical ? bar->sizeHint().width() : bar->sizeHint().height();
        QVERIFY2(thickness == 8, qPrintable(where + QStringLiteral(": %1").arg(thickness)));
        for (const auto arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine}) {
            const QRect r = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar);
            QVERIFY2(r.width() <= 0 || r.height() <= 0, qPrintable(where));
        }
    }
}

void TestWorkspaceLooks::toolbarShowsWhenItIsCutOff_data() {
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<bool>("overflows");
    QTest::newRow("1280 px, Redo cut off") << 1280 << true;
    QTest::newRow("800 px") << 800 << true;
    QTest::newRow("3400 px, all fits") << 3400 << false;
}

void TestWorkspaceLooks::toolbarShowsWhenItIsCutOff() {
    QFETCH(int, windowWidth);
    QFETCH(bool, overflows);
    ScreenFixture f(windowWidth, 720);
    QVERIFY(f.waitForTree());
    f.addTab(storedTab(QStringLiteral("First"), kPlainBody, f.path(QStringLiteral("First.txt"))));
    QScrollArea* row = f.screen->editorPanel()->toolbarArea();
    QTRY_VERIFY(row->isVisible());
    QWidget* toolbar = f.screen->editorPanel()->toolbar();
    QTRY_COMPARE(toolbar->width() > row->viewport()->width(), overflows);
    auto* left = row->findChild<OverflowFade*>(QStringLiteral("overflowLeft"));
    auto* right = row->findChild<OverflowFade*>(QStringLiteral("overflowRight"));
    QVERIFY(left != nullptr && right != nullptr);
    QCOMPARE(accessibleName(right), QStringLiteral("Scroll toolbar right"));
    // At the start nothing is cut off on the left.
    QVERIFY(!left->isVisible());
    QCOMPARE(right->isVisible(), overflows);
    if (!overflows)
        return;
    // The sign lies over the row's right edge.
    QCOMPARE(right->geometry().right(), row->width() - 1);

    QTest::mouseClick(right, Qt::LeftButton);
    QScrollBar* bar = row->horizontalScrollBar();
    QCOMPARE(bar->value(), std::min(OverflowFade::kStep, bar->maximum()));
    QVERIFY(left->isVisible());
    // Space on the focused sign, as a keyboard user would, until the end: then it goes.
    right->setFocus(Qt::TabFocusReason);
    while (bar->value() < bar->maximum())
        QTest::keyClick(right, Qt::Key_Space);
    QVERIFY(!right->isVisible());
    QTest::mouseClick(left, Qt::LeftButton);
    QCOMPARE(bar->value(), std::max(0, bar->maximum() - OverflowFade::kStep));
    QCOMPARE(right->isVisible(), true);
}

KELVARA_WIDGET_TEST_MAIN(TestWorkspaceLooks)
#include "test_workspace_looks.moc"
