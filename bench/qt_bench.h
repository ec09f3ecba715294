#pragma once

// What the UI thread's event loop lives through while a benchmark's step runs, and the one main
// of the benchmarks that need a Qt application.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace vantorel::bench {

/// The longest wait of the UI thread between two ticks of a 1 ms timer while `work` runs (which
/// turns the event loop, as waiting for a task does), up to its end, in milliseconds.
template <typename Work>
double longestUiStallMs(Work work)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    work();
    tick.stop();
    return double(std::max(longest, clock.nsecsElapsed() - last)) / 1e6;
}

/// Runs the registered benchmarks with an application of `App` (a core one by default; a GUI
/// one for benchmarks that draw) on this thread.
template <typename App = QCoreApplication>
inline int runQtBenchmarks(int argc, char** argv)
{
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace vantorel::bench
