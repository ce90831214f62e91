// Start-up of Kelvara to the splash's first painted frame, and to the home screen's first
// painted frame over a storage folder of notes, against a bare Qt Widgets window, all started as
// fresh processes in the same run, alternately. Reports the wall time and peak resident memory
// of each and their ratios (target: at most 2). The home screen comes after the splash's fixed
// two-second hold; the bare window compared with it is held back as long, and the times are
// compared whole.
#include "core/encryption_service.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Run {
    double seconds = 0;
    double peakMiB = 0;
};

// Starts `program` in `workDir` with a private home on the offscreen platform and waits.
Run runProcess(const char* program, const QString& workDir, bool waitForTree = false,
               int bareHoldMs = 0) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const QByteArray dir = QFile::encodeName(workDir);
        if (::chdir(dir.constData()) != 0)
            std::_Exit(126);
        ::setenv("HOME", dir.constData(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir + "/.config").constData(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        if (bareHoldMs > 0)
            ::setenv("KELVARA_BARE_HOLD_MS", QByteArray::number(bareHoldMs).constData(), 1);
        if (waitForTree)
            ::setenv("KELVARA_PROBE_WAIT_FOR_TREE", "1", 1);
        ::execl(program, program, static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {-1, -1};
    return {std::chrono::duration<double>(end - start).count(),
            static_cast<double>(usage.ru_maxrss) / 1024.0};
}

// Runs `probe` and the bare window alternately in `work` and reports both.
void againstBareWindow(benchmark::State& state, const char* probe, const QString& work,
                       int holdMs) {
    double kelvaraTime = 0, bareTime = 0, kelvaraPeak = 0, barePeak = 0;
    int runs = 0;
    for (auto _ : state) {
        const Run bare = runProcess(BARE_PROBE, work, false, holdMs);
        const Run kelvara = runProcess(probe, work);
        if (bare.seconds < 0 || kelvara.seconds < 0) {
            state.SkipWithError("a probe failed");
            return;
        }
        state.SetIterationTime(kelvara.seconds);
        kelvaraTime += kelvara.seconds;
        bareTime += bare.seconds;
        kelvaraPeak = std::max(kelvaraPeak, kelvara.peakMiB);
        barePeak = std::max(barePeak, bare.peakMiB);
        ++runs;
    }
    if (runs == 0)
        return;
    state.counters["kelvara_ms"] = 1000.0 * kelvaraTime / runs;
    state.counters["bare_ms"] = 1000.0 * bareTime / runs;
    state.counters["time_ratio"] = kelvaraTime / bareTime;
    state.counters["kelvara_peak_MiB"] = kelvaraPeak;
    state.counters["bare_peak_MiB"] = barePeak;
    state.counters["memory_ratio"] = kelvaraPeak / barePeak;
}

void BM_StartupAgainstBareWindow(benchmark::State& state) {
    QTemporaryDir work;
    againstBareWindow(state, KELVARA_PROBE, work.path(), 0);
}

// A storage folder of 1,000 notes in 20 folders, named by config.json in the working folder.
void BM_HomeScreenAgainstBareWindow(benchmark::State& state) {
    QTemporaryDir work;
    const QString store = work.path() + QStringLiteral("/notes");
    const QByteArray body = kelvara::EncryptionService::encryptBytes(R"([{"insert":"A note\n"}])",
                                                                     QStringLiteral("pw"));
    for (int f = 0; f < 20; ++f) {
        const QString folder = store + QStringLiteral("/folder %1").arg(f);
        QDir().mkpath(folder);
        for (int n = 0; n < 50; ++n) {
            QFile file(folder + QStringLiteral("/note %1.txt").arg(n));
            if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size()) {
                state.SkipWithError("could not write the storage folder");
                return;
            }
        }
    }
    QFile config(work.path() + QStringLiteral("/config.json"));
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(R"({"dataPath":")" + store.toUtf8() + R"("})") < 0) {
        state.SkipWithError("could not write config.json");
        return;
    }
    config.close();
    againstBareWindow(state, HOME_PROBE, work.path(), 2000);
}

// Writes `folders` x `perFolder` notes of 2 KiB under `work`/notes and a config.json naming it.
bool writeStore(const QString& work, int folders, int perFolder) {
    const QString store = work + QStringLiteral("/notes");
    QDir().mkpath(store);
    // A document whose stored form is 2 KiB of Base64: 1,520 bytes pad to 1,536 enciphered.
    const QByteArray plain = R"([{"insert":")" + QByteArray(1520 - 17, 'a') + R"(\n"}])";
    const QByteArray body =
        kelvara::EncryptionService::encryptBytes(plain, QStringLiteral("password1"));
    if (body.size() != 2048)
        return false;
    for (int f = 0; f < folders; ++f) {
        const QString folder = store + QStringLiteral("/folder %1").arg(f);
        QDir().mkpath(folder);
        for (int n = 0; n < perFolder; ++n) {
            QFile file(folder + QStringLiteral("/note %1.txt").arg(n));
            if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size())
                return false;
        }
    }
    QFile config(work + QStringLiteral("/config.json"));
    return config.open(QIODevice::WriteOnly) &&
           config.write(R"({"dataPath":")" + store.toUtf8() + R"("})") > 0;
}

// The workspace shown with its folder tree over 10,000 notes in 1,000 folders, against the same
// start over an empty storage folder (target: at most 1.5), alternately in the same run. Both
// hold the splash for the same two seconds, which is taken off both sides.
void BM_WorkspaceOverLargeStore(benchmark::State& state) {
    QTemporaryDir large;
    QTemporaryDir empty;
    if (!writeStore(large.path(), 1000, 10) || !writeStore(empty.path(), 0, 0)) {
        state.SkipWithError("could not write the storage folders");
        return;
    }
    double largeTime = 0, emptyTime = 0, largePeak = 0, emptyPeak = 0;
    int runs = 0;
    for (auto _ : state) {
        const Run floor = runProcess(HOME_PROBE, empty.path(), true);
        const Run shown = runProcess(HOME_PROBE, large.path(), true);
        if (floor.seconds < 0 || shown.seconds < 0) {
            state.SkipWithError("a probe failed");
            return;
        }
        state.SetIterationTime(shown.seconds);
        largeTime += shown.seconds;
        emptyTime += floor.seconds;
        largePeak = std::max(largePeak, shown.peakMiB);
        emptyPeak = std::max(emptyPeak, floor.peakMiB);
        ++runs;
    }
    if (runs == 0)
        return;
    constexpr double kHold = 2.0;
    state.counters["large_store_ms"] = 1000.0 * largeTime / runs;
    state.counters["empty_store_ms"] = 1000.0 * emptyTime / runs;
    state.counters["time_ratio"] = (largeTime / runs - kHold) / (emptyTime / runs - kHold);
    state.counters["large_peak_MiB"] = largePeak;
    state.counters["empty_peak_MiB"] = emptyPeak;
}

BENCHMARK(BM_StartupAgainstBareWindow)
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HomeScreenAgainstBareWindow)
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WorkspaceOverLargeStore)
    ->UseManualTime()
    ->Iterations(6)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
