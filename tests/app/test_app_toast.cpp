/*
 * Checks the toasts against a live window: their size and place, line breaks, lifetime, stacking
 * and share of the mouse. A test builds a Window, requests a toast through a widget inside it and
 * reads the result from the returned widget's geometry and its "displayedLines" property. The
 * overlay has to be installed before the request, because a request from a window without one
 * returns null. Toast geometry is compared directly with window sizes, so the tests rely on the
 * toast layer covering the window from its top left corner.
 */
#include "common/widget_test_main.h"
#include "dialogs/app_toast.h"
#include "dialogs/confirmation_dialog.h"
#include "dialogs/overlay_layer.h"

#include <QImage>
#include <QPushButton>
#include <QSignalSpy>

using namespace kelvara;
using namespace std::chrono_literals;

namespace {

// The widget is declared first because the child is built on its address. The child stands for
// whatever part of the window asks for a toast.
struct Window {
    QWidget widget;
    QWidget* child;
    OverlayLayer* overlay;
    Window() : child(new QWidget(&widget)) {
        // Later expectations are worked out from this size, such as a right margin of qRound(1280
        // * 0.01) = 13.
        widget.resize(1280, 720);
        overlay = OverlayLayer::install(&widget);
        widget.show();
    }
};

} // namespace

class TestAppToast : public QObject {
    Q_OBJECT

private slots:
    // At 1280 x 720 the toast should be 320 wide and 13 from the right edge (12.8 rounded); at
    // 1000 x 600 it should be 250 wide and 10 from it.
    void placementAndSize_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("1280 x 720") << 1280 << 720;
        QTest::newRow("1000 x 600") << 1000 << 600;
    }

    void placementAndSize() {
        QFETCH(int, width);
        QFETCH(int, height);
        Window window;
        // The resize comes before the request because a toast takes its width and right margin
        // from the window as it is then.
        window.widget.resize(width, height);
        QWidget* toast = AppToast::show(window.child, QStringLiteral("Note created successfully"),
                                        AppToast::kSuccessDuration, AppToast::kSuccessIcon);
        QVERIFY(toast != nullptr);
        QVERIFY(toast->isVisible());
        const QRect g = toast->geometry();
        QCOMPARE(g.width(), qRound(width * 0.25));
        // QRect::right() is the last column inside the rectangle, hence the extra 1. A 320 px box
        // in a 1280 px window has right() at 1266, and 1280 - 1266 - 1 gives the 13 px gap.
        QCOMPARE(width - g.right() - 1, qRound(width * 0.01));
        QCOMPARE(height - g.bottom() - 1, 10);
        QCOMPARE(toast->property("displayedLines").toStringList(),
                 QStringList{QStringLiteral("Note created successfully")});
    }

    // The toast stays 320 wide and 13 from the right edge after the window shrinks. Measures taken
    // afresh at 900 px would be 225 and 9, so the two cases can't be confused.
    void resizeKeepsWidthAndDistancesFromTheRequest() {
        Window window;
        QWidget* toast =
            AppToast::show(window.child, QStringLiteral("Saved"), 3s, AppToast::kErrorIcon);
        const int width = toast->width();
        window.widget.resize(900, 500);
        // No event loop runs since the resize, so the toast must be moved while the resize itself
        // is being handled.
        QCOMPARE(toast->width(), width);
        QCOMPARE(900 - toast->geometry().right() - 1, qRound(1280 * 0.01));
        QCOMPARE(500 - toast->geometry().bottom() - 1, 10);
    }

    void longMessagesEndInAnEllipsisOnTheThirdLine() {
        Window window;
        // A thousand characters, far more than three lines can hold in a quarter of the window's
        // width.
        const QString message = QString(QStringLiteral("word ")).repeated(200);
        QWidget* toast = AppToast::show(window.child, message, 3s, AppToast::kWarningIcon);
        const QStringList lines = toast->property("displayedLines").toStringList();
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));

        // The first toast is still alive here, so both heights can be compared: the box grows with
        // its number of lines.
        QWidget* shortToast =
            AppToast::show(window.child, QStringLiteral("Short"), 3s, AppToast::kWarningIcon);
        QVERIFY(shortToast->height() < toast->height());
    }

    // A path too long for one line breaks before one of its separators, never inside a name
    // nor after a lone "/"; what a screen reader gets is the message as it was.
    void pathsWrapAtTheirSeparators() {
        Window window;
        const QString path = QStringLiteral("/tmp/kelvara-sandbox/home/Documents/kelvara/notes/"
                                            "Projects/Garden planning/Groceries list.txt");
        const QString message = QStringLiteral("Exception: Note file does not exist: ") + path;
        QWidget* toast = AppToast::show(window.child, message, 3s, AppToast::kErrorIcon);
        const QStringList lines = toast->property("displayedLines").toStringList();
        // With a single line the loop below would have no break to judge.
        QVERIFY2(lines.size() >= 2, qPrintable(lines.join(QLatin1Char('|'))));
        QCOMPARE(toast->accessibleName(), message);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QVERIFY2(!lines[i].endsWith(QLatin1Char('/')), qPrintable(lines[i]));
            // A line that continues the path starts at a separator (the last may be elided).
            QString shown = lines[i];
            // The ellipsis is not part of the message, so it is dropped before the line is looked
            // up there.
            if (shown.endsWith(QChar(0x2026)))
                shown.chop(1);
            const qsizetype at = message.indexOf(shown);
            QVERIFY2(at >= 0, qPrintable(lines[i]));
            // A line that follows a space was broken between words and may start with anything.
            // Otherwise the break fell inside a word: "/kelvara/notes" after "Documents" passes,
            // while "notes/Projects" after a "/" fails.
            if (i > 0 && at > 0 && message[at - 1] != QLatin1Char(' '))
                QVERIFY2(lines[i].startsWith(QLatin1Char('/')), qPrintable(lines[i]));
        }
    }

    // Each toast keeps its own time; the newer lies on top at the same place.
    void toastsAreIndependent() {
        Window window;
        // QPointer turns null when the widget is deleted, which is how the end of a toast is
        // noticed below.
        QPointer<QWidget> first =
            AppToast::show(window.child, QStringLiteral("First"), 300ms, AppToast::kSuccessIcon);
        QPointer<QWidget> second =
            AppToast::show(window.child, QStringLiteral("Second"), 5s, AppToast::kSuccessIcon);
        QCOMPARE(first->geometry(), second->geometry());
        // Qt paints siblings in the order of the child list, so a later index means lying on top.
        const QObjectList order = window.overlay->toastLayer()->children();
        QVERIFY(order.indexOf(second.data()) > order.indexOf(first.data()));
        QTRY_VERIFY(first == nullptr);
        QVERIFY(second != nullptr);
        QVERIFY(second->isVisible());
    }

    void toastLiesAboveAnOpenDialogAndIgnoresClicks() {
        Window window;
        int actions = 0;
        // Both callbacks raise the same counter, so a count of zero rules out either answer.
        auto* dialog = new ConfirmationDialog(
            QStringLiteral("T"), QStringLiteral("M"), QStringLiteral("Quit"), QColor(0xEA5455),
            [&] { ++actions; }, [&] { ++actions; });
        window.overlay->showDialog(dialog);
        QPointer<QWidget> toast = AppToast::show(window.child, QStringLiteral("Over the dialog"),
                                                 5s, AppToast::kSuccessIcon);
        const QPoint centre = toast->mapTo(&window.widget, toast->rect().center());
        // The click goes to the native window, not to the toast, so that Qt's own hit testing
        // picks the receiver.
        QTest::mouseClick(window.widget.windowHandle(), Qt::LeftButton, {}, centre);
        QVERIFY(toast != nullptr && toast->isVisible());
        QVERIFY(window.overlay->hasDialog());
        QCOMPARE(actions, 0);
    }

    // Only the toast's box takes the mouse: its shadow is drawn, but a click beside the toast
    // reaches what lies under it.
    void clicksBesideAToastReachTheWidgetUnderIt_data() {
        QTest::addColumn<QPoint>("offset"); // from the box's nearest edge, outwards
        QTest::newRow("1 px left") << QPoint(-1, 0);
        QTest::newRow("8 px left") << QPoint(-8, 0);
        QTest::newRow("16 px left") << QPoint(-16, 0);
        QTest::newRow("1 px above") << QPoint(0, -1);
        QTest::newRow("16 px above") << QPoint(0, -16);
        QTest::newRow("1 px right") << QPoint(1, 0);
        QTest::newRow("1 px below") << QPoint(0, 1);
        // The box ends 10 px above the window's bottom edge, so its last row is 709 and this click
        // lands on 718 of 720, still inside.
        QTest::newRow("9 px below") << QPoint(0, 9);
    }

    void clicksBesideAToastReachTheWidgetUnderIt() {
        QFETCH(QPoint, offset);
        Window window;
        auto* under = new QPushButton(QStringLiteral("Under"), &window.widget);
        under->setGeometry(window.widget.rect());
        under->show();
        QWidget* toast =
            AppToast::show(window.child, QStringLiteral("Saved"), 5s, AppToast::kSuccessIcon);
        const QRect box = toast->geometry();
        // An axis with a zero offset stays at the centre. For (-8, 0) the click lands 8 px left of
        // the box, halfway down.
        QPoint at = box.center();
        if (offset.x() < 0)
            at.setX(box.left() + offset.x());
        else if (offset.x() > 0)
            at.setX(box.right() + offset.x());
        if (offset.y() < 0)
            at.setY(box.top() + offset.y());
        else if (offset.y() > 0)
            at.setY(box.bottom() + offset.y());
        // A click outside the window would reach nobody and say nothing about the toast.
        QVERIFY(window.widget.rect().contains(at));

        QSignalSpy clicked(under, &QPushButton::clicked);
        QTest::mouseClick(window.widget.windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(window.widget.childAt(at), under);
        // On the box itself the toast keeps the click.
        QTest::mouseClick(window.widget.windowHandle(), Qt::LeftButton, {}, box.center());
        // Still one: the button covers the whole window, so a box that let this click through
        // would have raised the count to two.
        QCOMPARE(clicked.count(), 1);
    }

    // Letting clicks through beside the toast must not cut its shadow off.
    void shadowIsDrawnBelowTheBox() {
        Window window;
        // A plain white background gives the shadow a known colour to be measured against.
        window.widget.setAutoFillBackground(true);
        window.widget.setPalette(QPalette(Qt::white));
        QWidget* toast =
            AppToast::show(window.child, QStringLiteral("Saved"), 5s, AppToast::kSuccessIcon);
        const QRect box = toast->geometry();
        const QImage shot = window.widget.grab().toImage();
        // Taken 40 px above the box as the unshaded reference; the check for pure white confirms
        // that the shadow doesn't reach that far.
        const QColor clear = shot.pixelColor(box.center().x(), box.top() - 40);
        const QColor shaded = shot.pixelColor(box.center().x(), box.bottom() + 3);
        QCOMPARE(clear, QColor(Qt::white));
        // The box itself is dark, which shows that the shot contains the toast and that the
        // coordinates fit.
        QVERIFY(shot.pixelColor(box.left() + 4, box.center().y()).lightness() < 60);
        QVERIFY2(shaded.lightness() < clear.lightness() - 10,
                 qPrintable(QStringLiteral("lightness %1").arg(shaded.lightness())));
    }

    void toastStaysWhenItsRequesterGoes() {
        Window window;
        QPointer<QWidget> toast =
            AppToast::show(window.child, QStringLiteral("Deleted"), 5s, AppToast::kSuccessIcon);
        // Deleting the child also takes it off its parent's list, so the window won't delete it
        // again. The toast must not belong to the widget that asked for it.
        delete window.child;
        QVERIFY(toast != nullptr);
        QVERIFY(toast->isVisible());
    }

    void withoutAnOverlayNothingIsShown() {
        QWidget bare;
        QVERIFY(AppToast::show(&bare, QStringLiteral("x"), 1s, AppToast::kSuccessIcon) == nullptr);
    }
};

KELVARA_WIDGET_TEST_MAIN(TestAppToast)
#include "test_app_toast.moc"
