#pragma once

// Frame times of a map view panned and zoomed in an offscreen window: each frame's time from
// the camera move to the frame on screen, with its percentiles.

#include "live_map/canvas/map_view.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace vantorel::bench {

/// 600 frames after 20 that warm up caches, `move(frame)` before each. Sorted, in milliseconds.
inline std::vector<double> movedFrameTimes(QQuickWindow& window, const std::function<void(int)>& move)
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
        move(frame);
        guard.start(2000);
        loop.exec();
        if (frame >= 20)
            frames.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(frames.begin(), frames.end());
    return frames;
}

/// movedFrameTimes() while the camera circles Brisbane and the zoom swings about `zoom` by
/// `swing`; `eachFrame` runs after each move.
inline std::vector<double> pannedFrameTimes(QQuickWindow& window, MapView& map, double zoom, double swing,
                                            const std::function<void(int)>& eachFrame = {})
{
    return movedFrameTimes(window, [&](int frame) {
        const double t = frame / 60.0;
        map.moveTo(-27.47 + 0.05 * std::sin(t), 153.02 + 0.05 * std::cos(t), zoom + swing * std::sin(t * 0.7));
        if (eachFrame)
            eachFrame(frame);
    });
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
