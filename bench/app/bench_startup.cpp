// Start-up of Kelvara to the splash's first painted frame against a bare Qt Widgets window,
// both started as fresh processes in the same run, alternately. Reports the wall time and peak
// resident memory of each and their ratios (target: at most 2).
#include <QDir>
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
Run runProcess(const char* program, const QString& workDir) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const QByteArray dir = QFile::encodeName(workDir);
        if (::chdir(dir.constData()) != 0)
            std::_Exit(126);
        ::setenv("HOME", dir.constData(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir + "/.config").constData(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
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

void BM_StartupAgainstBareWindow(benchmark::State& state) {
    QTemporaryDir work;
    double kelvaraTime = 0, bareTime = 0, kelvaraPeak = 0, barePeak = 0;
    int runs = 0;
    for (auto _ : state) {
        const Run bare = runProcess(BARE_PROBE, work.path());
        const Run kelvara = runProcess(KELVARA_PROBE, work.path());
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
BENCHMARK(BM_StartupAgainstBareWindow)
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
