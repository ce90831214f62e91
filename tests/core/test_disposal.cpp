// What a large store built is freed on a worker while the program runs, and kept, still
// referenced, once it is ending.
#include "core/disposal_pool.h"

#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <memory>

using namespace kelvara;

class TestDisposal : public QObject {
    Q_OBJECT
private slots:
    void freedOnAWorkerUntilTheProgramEnds();
};

void TestDisposal::freedOnAWorkerUntilTheProgramEnds() {
    std::atomic<QThread*> freedOn{nullptr};
    auto held = std::make_shared<int>(1);
    std::weak_ptr<int> watch = held;
    disposeLater([held = std::move(held), &freedOn]() mutable {
        held.reset();
        freedOn = QThread::currentThread();
    });
    QVERIFY(disposalPool().waitForDone(10000));
    QVERIFY(watch.expired());
    QVERIFY(freedOn.load() != nullptr);
    QVERIFY(freedOn.load() != QThread::currentThread());

    // Once ending, nothing is freed any more, and what is kept stays referenced (a leak checker
    // at the process's end sees it as reachable, which this test's sanitizer build checks).
    endingProgram();
    std::atomic<bool> ran{false};
    auto late = std::make_shared<int>(2);
    std::weak_ptr<int> watchLate = late;
    disposeLater([late = std::move(late), &ran]() mutable {
        late.reset();
        ran = true;
    });
    QVERIFY(disposalPool().waitForDone(10000));
    QVERIFY(!ran);
    QVERIFY(!watchLate.expired());
}

QTEST_GUILESS_MAIN(TestDisposal)
#include "test_disposal.moc"
