// The folder scan over 10,000 notes of 2 KiB in 100 folders, against reading the same files
// in-process; and the longest gap between ticks of a 5 ms UI-thread timer while the view model
// loads that store.
#include "core/debug_log.h"
#include "core/encryption_service.h"
#include "core/note_repository.h"
#include "state/note_view_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

// The store is built once per run; the benchmarks only read it.
struct Store {
    QTemporaryDir dir;
    QString root() const { return dir.path() + QStringLiteral("/store"); }
    Store() {
        const QByteArray body = kelvara::EncryptionService::encryptText(
                                    QString(1500, QLatin1Char('x')), QStringLiteral("password"))
                                    .toLatin1();
        for (int f = 0; f < 100; ++f) {
            const QString folder = root() + QStringLiteral("/folder%1").arg(f);
            QDir().mkpath(folder);
            for (int n = 0; n < 100; ++n) {
                QFile file(folder + QStringLiteral("/note %1.txt").arg(n));
                file.open(QIODevice::WriteOnly);
                file.write(body);
            }
        }
        // The repository reads its storage path from config.json in the working directory.
        QDir::setCurrent(dir.path());
        QFile config(dir.path() + QStringLiteral("/config.json"));
        config.open(QIODevice::WriteOnly);
        config.write(R"({"dataPath":")" + root().toUtf8() + R"("})");
    }
};

Store& store() {
    static Store s;
    return s;
}

void quietLog() {
    kelvara::setLogSink([](const QString&) {});
}

void BM_GetNotes(benchmark::State& state) {
    store();
    quietLog();
    kelvara::NoteRepository repo;
    for (auto _ : state) {
        const kelvara::FolderNode tree = repo.getNotes();
        benchmark::DoNotOptimize(tree.subFolders.size());
    }
}

void BM_ScanFloor(benchmark::State& state) {
    const QString root = store().root();
    for (auto _ : state) {
        qsizetype total = 0;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            f.open(QIODevice::ReadOnly);
            total += f.readAll().size();
        }
        benchmark::DoNotOptimize(total);
    }
}

void BM_LoadNotesLongestTimerGap(benchmark::State& state) {
    store();
    quietLog();
    kelvara::NoteRepository repo;
    kelvara::NoteViewModel vm(&repo);
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        qint64 last = 0;
        qint64 longest = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - last);
            last = now;
        });
        bool done = false;
        clock.start();
        ticker.start(5);
        vm.loadNotes().then(&vm, [&] { done = true; });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ticker.stop();
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        worst = std::max(worst, static_cast<double>(longest) / 1e6);
    }
    state.counters["longest_gap_ms"] = worst;
}

} // namespace

BENCHMARK(BM_GetNotes)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_ScanFloor)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_LoadNotesLongestTimerGap)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
