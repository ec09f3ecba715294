#pragma once

// Frame times of a view in an offscreen window: each frame's time from a change to the frame on
// screen, with its percentiles.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace vantorel::bench {

/// The machine's load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them.
inline std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + ' ' + five + ' ' + fifteen;
}

/// Runs the event loop until `done` holds, at most `timeoutMs`.
inline bool spinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

/// The calling thread's processor time, in milliseconds.
inline double threadProcessorMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

/// 600 frames after 20 that warm up caches: `change(frame)` for frames 0 to 619, each timed
/// until its frame is on screen. Sorted, in milliseconds; with `uiThread`, the processor time of
/// this thread (which also renders offscreen) each frame, sorted too, which a busy machine
/// changes far less than the frame times.
inline std::vector<double> timedFrames(QQuickWindow& window, const std::function<void(int)>& change,
                                       std::vector<double>* uiThread = nullptr)
{
    std::vector<double> frames;
    QElapsedTimer timer;
    QEventLoop loop;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (int frame = 0; frame < 620; ++frame) {
        timer.start();
        const double threadBefore = threadProcessorMilliseconds();
        change(frame);
        guard.start(2000);
        loop.exec();
        if (frame >= 20) {
            frames.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (uiThread)
                uiThread->push_back(threadProcessorMilliseconds() - threadBefore);
        }
    }
    std::sort(frames.begin(), frames.end());
    if (uiThread)
        std::sort(uiThread->begin(), uiThread->end());
    return frames;
}

/// The sorted `values`' share `q` (0.5 for the median).
inline double percentile(const std::vector<double>& values, double q)
{
    return values[std::min(values.size() - 1, std::size_t(q * double(values.size())))];
}

/// "frames N  p50 …  p95 …  p99 …  max …  over 16.7 ms: N", without a line end.
inline void printFrameTimes(const std::vector<double>& frames)
{
    const long over = long(std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 16.7; }));
    std::printf("frames %zu  p50 %.2f ms  p95 %.2f ms  p99 %.2f ms  max %.2f ms  over 16.7 ms: %ld", frames.size(),
                percentile(frames, 0.50), percentile(frames, 0.95), percentile(frames, 0.99), frames.back(), over);
}

} // namespace vantorel::bench
