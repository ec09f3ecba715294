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
#include <functional>
#include <vector>

namespace vantorel::bench {

/// 600 frames after 20 that warm up caches: `change(frame)` for frames 0 to 619, each timed
/// until its frame is on screen. Sorted, in milliseconds.
inline std::vector<double> timedFrames(QQuickWindow& window, const std::function<void(int)>& change)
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
        change(frame);
        guard.start(2000);
        loop.exec();
        if (frame >= 20)
            frames.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(frames.begin(), frames.end());
    return frames;
}

/// "frames N  p50 …  p95 …  p99 …  max …  over 16.7 ms: N", without a line end.
inline void printFrameTimes(const std::vector<double>& frames)
{
    const auto at = [&](double q) {
        return frames[std::min(frames.size() - 1, std::size_t(q * double(frames.size())))];
    };
    const long over = long(std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 16.7; }));
    std::printf("frames %zu  p50 %.2f ms  p95 %.2f ms  p99 %.2f ms  max %.2f ms  over 16.7 ms: %ld", frames.size(),
                at(0.50), at(0.95), at(0.99), frames.back(), over);
}

} // namespace vantorel::bench
