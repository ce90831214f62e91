/*
 * Drives a three-slide carousel through its public calls and simulated mouse events and checks
 * where it ends up. Apart from the plain scale check, each test builds its own Carousel, so none
 * depends on another. Animation and auto-play run on the event loop, so the tests wait with the
 * QTRY macros before they read a settled index or position.
 */
#include "common/widget_test_main.h"
#include "setup/carousel.h"

#include <QSignalSpy>

using namespace kelvara;

namespace {
std::vector<CarouselSlide> threeSlides() {
    const QString image = QStringLiteral("assets/images/png/logo_with_text.png");
    return {{QStringLiteral("one"), image},
            {QStringLiteral("two"), image},
            {QStringLiteral("three"), image}};
}
} // namespace

class TestCarousel : public QObject {
    Q_OBJECT

private slots:
    // The expected scale falls from 1.0 to 0.7 over one slide, ignores the sign and then stays: an
    // offset of 0.5 gives 1 - 0.3 * 0.5 = 0.85.
    void neighboursAreScaledDown_data() {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("scale");
        QTest::newRow("centre") << 0.0 << 1.0;
        QTest::newRow("half way") << 0.5 << 0.85;
        QTest::newRow("one away") << 1.0 << 0.7;
        QTest::newRow("one away, left") << -1.0 << 0.7;
        QTest::newRow("two away") << 2.0 << 0.7;
    }

    void neighboursAreScaledDown() {
        QFETCH(double, offset);
        QFETCH(double, scale);
        QVERIFY(qFuzzyCompare(Carousel::scaleAt(offset), scale));
    }

    void endlessInBothDirections() {
        Carousel carousel(threeSlides());
        carousel.resize(800, 600);
        QSignalSpy changed(&carousel, &Carousel::pageChanged);
        carousel.animateToPage(2);
        QTRY_VERIFY(!carousel.isAnimating());
        QCOMPARE(carousel.currentIndex(), 2);
        // Index 2 is the last, so the next is 0, yet the position runs on towards 3; a rewind
        // would end near 0 and fail the check against 2.5.
        carousel.nextPage();
        QTRY_VERIFY(!carousel.isAnimating());
        QCOMPARE(carousel.currentIndex(), 0);
        QVERIFY(carousel.position() > 2.5); // it went forward, not back
        QCOMPARE(changed.last().first().toInt(), 0);
    }

    void advancesByItself() {
        Carousel carousel(threeSlides());
        carousel.resize(800, 600);
        QVERIFY(carousel.isAutoPlaying());
        QTRY_COMPARE_WITH_TIMEOUT(carousel.currentIndex(), 1, Carousel::kAutoPlayMs * 3);
    }

    void pressPausesAndDragMoves() {
        Carousel carousel(threeSlides());
        carousel.resize(1000, 600);
        carousel.show();
        QTest::mousePress(&carousel, Qt::LeftButton, {}, QPoint(800, 300));
        QVERIFY(!carousel.isAutoPlaying());
        // Dragged left by more than half a slide (slides are 800 wide): the next one shows.
        QMouseEvent move(QEvent::MouseMove, QPointF(300, 300),
                         carousel.mapToGlobal(QPointF(300, 300)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        // The move covers 500 of 800 pixels, 0.625 of a slide, so the index is already 1 before
        // the release.
        QApplication::sendEvent(&carousel, &move);
        QCOMPARE(carousel.currentIndex(), 1);
        QTest::mouseRelease(&carousel, Qt::LeftButton, {}, QPoint(300, 300));
        QVERIFY(carousel.isAutoPlaying());
        QTRY_VERIFY(!carousel.isAnimating());
        QCOMPARE(carousel.position(), 1.0);
    }
};

KELVARA_WIDGET_TEST_MAIN(TestCarousel)
#include "test_carousel.moc"
