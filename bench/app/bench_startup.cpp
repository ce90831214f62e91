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
Run runProcess(const char* program, const QString& workDir, int bareHoldMs = 0) {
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
        const Run bare = runProcess(BARE_PROBE, work, holdMs);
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

BENCHMARK(BM_StartupAgainstBareWindow)
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HomeScreenAgainstBareWindow)
    ->UseManualTime()
    ->Iterations(8)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
