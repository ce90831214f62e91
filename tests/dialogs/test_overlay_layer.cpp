/*
 * Drives an overlay layer through real mouse and key events on a 1000 by 700 window that has a
 * button and a line edit behind the layer. Before each test, a fresh window is built, the layer is
 * installed, and the line edit gets the focus, so a test can tell whether a click leaked through
 * and whether focus came back. Cards go in through showDialog and leave through closeDialog, an
 * outside click or Escape. The outcome is read from hasDialog, topDialog, signal spies and the
 * application's focus widget.
 */
#include "common/widget_test_main.h"
#include "dialogs/overlay_layer.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <memory>

using kelvara::DialogOptions;
using kelvara::OverlayLayer;

namespace {

// A card with two fields, sized like a small dialog.
QWidget* makeCard(const QString& name) {
    // Created without a parent. The test passes the card to showDialog, which puts it inside the
    // window.
    auto* card = new QWidget;
    card->setObjectName(name);
    auto* layout = new QVBoxLayout(card);
    auto* first = new QLineEdit;
    first->setObjectName(name + QStringLiteral("-first"));
    auto* second = new QLineEdit;
    second->setObjectName(name + QStringLiteral("-second"));
    layout->addWidget(new QLabel(QStringLiteral("A card")));
    layout->addWidget(first);
    layout->addWidget(second);
    // The fixed size makes click positions predictable. Centred in a 1000 by 700 window, the card
    // covers x 350 to 649 and y 270 to 429, so both the button at the top left and the point (5,
    // 690) lie outside it.
    card->setFixedSize(300, 160);
    return card;
}

// Asks for more room than a small window has.
class BigCard : public QWidget {
public:
    // The preferred size fits the initial 1000 by 700 window but not the 500 by 400 one the test
    // shrinks to. The small minimum below permits the card to be squeezed.
    QSize sizeHint() const override { return {900, 600}; }
    QSize minimumSizeHint() const override { return {50, 50}; }
};

} // namespace

class OverlayLayerTest : public QObject {
    Q_OBJECT

private:
    // Owns the window. The button and the field are its children, so the raw pointers below are
    // valid only until cleanup resets this one.
    std::unique_ptr<QWidget> window_;
    QPushButton* behind_ = nullptr;
    QLineEdit* windowField_ = nullptr;
    OverlayLayer* layer_ = nullptr;

    // Takes window coordinates and sends the click to the native window, so Qt itself works out
    // which widget is hit. A click sent straight to a widget would skip that step and could not
    // show what the barrier blocks.
    void click(QPoint pos) { QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, pos); }

private slots:
    void init() {
        window_ = std::make_unique<QWidget>();
        window_->resize(1000, 700);
        behind_ = new QPushButton(QStringLiteral("Behind"), window_.get());
        behind_->setGeometry(10, 10, 120, 40);
        windowField_ = new QLineEdit(window_.get());
        windowField_->setGeometry(10, 60, 200, 30);
        layer_ = OverlayLayer::install(window_.get());
        window_->show();
        window_->activateWindow();
        // Focus checks need an active window: without one, QApplication::focusWidget() does not
        // report the field.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        // A known starting point for the tests that expect the focus to return here after a dialog
        // closes.
        windowField_->setFocus();
        QCOMPARE(QApplication::focusWidget(), windowField_);
    }

    void cleanup() { window_.reset(); }

    void installIsIdempotentAndFoundFromAnyChild() {
        QCOMPARE(OverlayLayer::install(window_.get()), layer_);
        // Passing a child must find the layer of its window, not create a second one on the
        // button.
        QCOMPARE(OverlayLayer::install(behind_), layer_);
        QCOMPARE(OverlayLayer::of(windowField_), layer_);
        // A separate top-level widget with no layer: the lookup answers null and installs nothing.
        QWidget other;
        QCOMPARE(OverlayLayer::of(&other), nullptr);
    }

    void clicksPassThroughWithoutDialogs() {
        QSignalSpy clicked(behind_, &QPushButton::clicked);
        click(behind_->geometry().center());
        QCOMPARE(clicked.count(), 1);
    }

    void followsWindowSize() {
        window_->resize(640, 480);
        // Compared directly after the resize, with no event loop turn between, so the layer has to
        // follow within the resize itself.
        QCOMPARE(layer_->geometry(), window_->rect());
        QCOMPARE(layer_->toastLayer()->geometry(), layer_->rect());
    }

    void barrierClick_data() {
        QTest::addColumn<bool>("dismissible");
        QTest::newRow("dismissible") << true;
        QTest::newRow("not dismissible") << false;
    }
    void barrierClick() {
        QFETCH(bool, dismissible);
        int dismissCalls = 0;
        // A guarded pointer, because closing may delete the card during the test. It turns null
        // when that happens.
        QPointer<QWidget> card = makeCard(QStringLiteral("card"));
        layer_->showDialog(card, DialogOptions{dismissible, [&] { ++dismissCalls; }});
        QVERIFY(layer_->hasDialog());

        QSignalSpy clicked(behind_, &QPushButton::clicked);
        // A click on the card's own background never closes it.
        click(card->mapTo(window_.get(), QPoint(5, 5)));
        QVERIFY(layer_->hasDialog());
        // The button's centre is outside the card, so this is an outside click aimed at something
        // clickable behind the barrier.
        click(behind_->geometry().center());
        QCOMPARE(clicked.count(), 0); // the barrier takes the click either way
        QCOMPARE(layer_->hasDialog(), !dismissible);
        QCOMPARE(dismissCalls, dismissible ? 1 : 0);
        if (dismissible) {
            // Closing may delete the card at once or only hide it first; both are accepted here.
            QVERIFY(card.isNull() || !card->isVisible());
            // A deferred delete waits for the event loop, which does not run between these lines,
            // so it is forced before checking that the card is gone.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(card.isNull());
        }
    }

    void escapeActsLikeAnOutsideClick_data() { barrierClick_data(); }
    void escapeActsLikeAnOutsideClick() {
        QFETCH(bool, dismissible);
        int dismissCalls = 0;
        layer_->showDialog(makeCard(QStringLiteral("card")),
                           DialogOptions{dismissible, [&] { ++dismissCalls; }});
        // showDialog has moved the focus into the card, so the key starts at one of its fields and
        // has to be noticed from there.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(layer_->hasDialog(), !dismissible);
        QCOMPARE(dismissCalls, dismissible ? 1 : 0);
    }

    void closeDialogTwiceIsHarmless() {
        int dismissCalls = 0;
        QWidget* card = makeCard(QStringLiteral("card"));
        layer_->showDialog(card, DialogOptions{true, [&] { ++dismissCalls; }});
        layer_->closeDialog(card);
        // By now the layer no longer shows this card, so the call must change nothing.
        layer_->closeDialog(card);
        QVERIFY(!layer_->hasDialog());
        QCOMPARE(dismissCalls, 0); // closing in code is not an outside click
        // Proves that no barrier is left behind: the button gets the click again.
        QSignalSpy clicked(behind_, &QPushButton::clicked);
        click(behind_->geometry().center());
        QCOMPARE(clicked.count(), 1);
    }

    void dialogsStackNewestOnTop() {
        QWidget* lower = makeCard(QStringLiteral("lower"));
        QWidget* upper = makeCard(QStringLiteral("upper"));
        layer_->showDialog(lower);
        layer_->showDialog(upper);
        QCOMPARE(layer_->topDialog(), upper);
        // The middle of a 300 by 160 card. Both cards have the same size and are centred, so this
        // point lies on both, and the widget found there shows which one is on top.
        const QPoint onUpper = upper->mapTo(window_.get(), QPoint(150, 80));
        // The hit may be a child of the card or the card's own background, so both count.
        QVERIFY(upper->isAncestorOf(window_->childAt(onUpper)) ||
                window_->childAt(onUpper) == upper);
        // An outside click closes the newest only.
        click(QPoint(5, 690));
        QCOMPARE(layer_->topDialog(), lower);
        click(QPoint(5, 690));
        QVERIFY(!layer_->hasDialog());
    }

    void toastsLieAboveDialogsAndLetClicksThrough() {
        auto* under = new QPushButton(QStringLiteral("Under"), window_.get());
        // Covers x 650 to 999 and y 550 to 699, which surrounds the toast placed below. A click
        // that passes through the toast or just misses it would land on this button.
        under->setGeometry(650, 550, 350, 150);
        under->show();
        QSignalSpy underClicked(under, &QPushButton::clicked);
        auto* toast = new QLabel(QStringLiteral("Saved"), layer_->toastLayer());
        toast->setGeometry(700, 600, 250, 50);
        toast->show();
        // The toast's geometry is relative to the toast layer. That layer fills the window from
        // its origin, so the point can be used as a window position.
        const QPoint onToast = toast->geometry().center();
        layer_->showDialog(makeCard(QStringLiteral("card")));
        // The toast is drawn above the barrier, and a click on it neither closes the dialog
        // nor reaches the window.
        QVERIFY(layer_->toastLayer()->geometry().contains(onToast));
        // Siblings are painted in the order of the children list, later ones on top, so a higher
        // index means the toast layer is above the dialog layer.
        QVERIFY(window_->children().indexOf(layer_->toastLayer()) >
                window_->children().indexOf(layer_));
        click(onToast);
        QVERIFY(layer_->hasDialog());
        // Outside the toast the barrier still takes the click.
        click(QPoint(5, 690));
        QVERIFY(!layer_->hasDialog());
        // With no dialog, clicks away from the toast reach the window, clicks on it do not.
        QSignalSpy clicked(behind_, &QPushButton::clicked);
        click(behind_->geometry().center());
        QCOMPARE(clicked.count(), 1);
        // The count below also covers the earlier click on the toast, made while the dialog was
        // open: neither may have reached the button.
        click(onToast);
        QCOMPARE(underClicked.count(), 0);
        // One pixel up and left of the toast, (699, 599), is still on the button but off the
        // toast.
        click(toast->geometry().topLeft() - QPoint(1, 1));
        QCOMPARE(underClicked.count(), 1);
        // With the toast gone, the same point belongs to the button again, which brings the count
        // to two.
        delete toast;
        click(onToast);
        QCOMPARE(underClicked.count(), 2);
    }

    void staysAboveChildrenAddedLater() {
        layer_->showDialog(makeCard(QStringLiteral("card")));
        // Qt puts a new child on top of its siblings, so the layer has to come back above it while
        // the dialog is open.
        auto* late = new QPushButton(QStringLiteral("Late"), window_.get());
        late->setGeometry(10, 600, 100, 40);
        late->show();
        QSignalSpy clicked(late, &QPushButton::clicked);
        QVERIFY(window_->childAt(QPoint(20, 610)) != late);
        click(QPoint(20, 610));
        QCOMPARE(clicked.count(), 0);
    }

    void focusMovesIntoCardAndBack() {
        QWidget* card = makeCard(QStringLiteral("card"));
        auto* first = card->findChild<QLineEdit*>(QStringLiteral("card-first"));
        auto* second = card->findChild<QLineEdit*>(QStringLiteral("card-second"));
        layer_->showDialog(card);
        QCOMPARE(QApplication::focusWidget(), first);
        QTest::keyClick(first, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), second);
        QTest::keyClick(second, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), first); // wraps, never reaches the window
        // Backtab from the first field must wrap the other way, to the last field.
        QTest::keyClick(first, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), second);
        layer_->closeDialog(card);
        QCOMPARE(QApplication::focusWidget(), windowField_);
    }

    void windowShortcutsWaitWhileADialogIsOpen() {
        // A shortcut applies to its whole window by default. The card's field is in that same
        // window, so without blocking by the layer the key press below would trigger it.
        auto* save = new QShortcut(QKeySequence(QStringLiteral("Ctrl+S")), window_.get());
        QSignalSpy activated(save, &QShortcut::activated);
        QWidget* card = makeCard(QStringLiteral("card"));
        layer_->showDialog(card);
        auto* field = card->findChild<QLineEdit*>(QStringLiteral("card-first"));
        QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(activated.count(), 0);
        QTest::keyClick(field, Qt::Key_A);
        QCOMPARE(field->text(), QStringLiteral("a")); // ordinary typing still works
        layer_->closeDialog(card);
        QTest::keyClick(windowField_, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(activated.count(), 1);
    }

    void focusProxyChoosesTheFirstField() {
        QWidget* card = makeCard(QStringLiteral("card"));
        auto* second = card->findChild<QLineEdit*>(QStringLiteral("card-second"));
        // The proxy overrides the default, which would be the first field.
        card->setFocusProxy(second);
        layer_->showDialog(card);
        QCOMPARE(QApplication::focusWidget(), second);
    }

    void stackedDialogsRestoreFocusInOrder() {
        QWidget* lower = makeCard(QStringLiteral("lower"));
        QWidget* upper = makeCard(QStringLiteral("upper"));
        layer_->showDialog(lower);
        auto* lowerSecond = lower->findChild<QLineEdit*>(QStringLiteral("lower-second"));
        // Deliberately not the field that gets the focus on opening, so the later check shows that
        // the earlier focus was restored and not merely set afresh.
        lowerSecond->setFocus();
        layer_->showDialog(upper);
        QVERIFY(upper->isAncestorOf(QApplication::focusWidget()));
        layer_->closeDialog(upper);
        QCOMPARE(QApplication::focusWidget(), lowerSecond);
        layer_->closeDialog(lower);
        QCOMPARE(QApplication::focusWidget(), windowField_);
    }

    void closingALowerDialogHandsItsFocusOn() {
        QWidget* lower = makeCard(QStringLiteral("lower"));
        QWidget* upper = makeCard(QStringLiteral("upper"));
        layer_->showDialog(lower);
        layer_->showDialog(upper);
        // The field focused before the upper dialog opened belongs to this lower card. Once the
        // card is closed, the upper dialog needs another place to return the focus to: the
        // window's field.
        layer_->closeDialog(lower);
        QVERIFY(upper->isAncestorOf(QApplication::focusWidget()));
        layer_->closeDialog(upper);
        QCOMPARE(QApplication::focusWidget(), windowField_);
    }

    void cardIsCentredAndKeptInsideTheWindow() {
        QWidget* card = makeCard(QStringLiteral("card"));
        layer_->showDialog(card);
        // The card's rectangle in window coordinates. With 300 by 160 in 1000 by 700 it starts at
        // (350, 270), and both centres come out as (499, 349).
        const QRect onWindow(card->mapTo(window_.get(), QPoint(0, 0)), card->size());
        QCOMPARE(onWindow.center(), window_->rect().center());
    }

    void bigCardIsKeptInsideTheWindow() {
        auto* card = new BigCard;
        layer_->showDialog(card);
        // Resized while the dialog is open, so the card must be shrunk and centred again, not just
        // placed correctly once.
        window_->resize(500, 400);
        const QRect onWindow(card->mapTo(window_.get(), QPoint(0, 0)), card->size());
        QVERIFY(window_->rect().contains(onWindow));
        QCOMPARE(onWindow.center(), window_->rect().center());
    }
};

KELVARA_WIDGET_TEST_MAIN(OverlayLayerTest)
#include "test_overlay_layer.moc"
