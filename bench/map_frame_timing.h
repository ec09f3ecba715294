#pragma once

// Frame times of a map view panned and zoomed in an offscreen window: each frame's time from
// the camera move to the frame on screen, with its percentiles.

#include "frame_times.h"

#include "live_map/canvas/map_view.h"

#include <QQuickWindow>

#include <cmath>
#include <functional>
#include <vector>

namespace vantorel::bench {

/// timedFrames() while the camera circles Brisbane and the zoom swings about `zoom` by `swing`;
/// `eachFrame` runs after each move.
inline std::vector<double> pannedFrameTimes(QQuickWindow& window, MapView& map, double zoom, double swing,
                                            const std::function<void(int)>& eachFrame = {},
                                            std::vector<double>* uiThread = nullptr)
{
    return timedFrames(
        window,
        [&](int frame) {
            const double t = frame / 60.0;
            map.moveTo(-27.47 + 0.05 * std::sin(t), 153.02 + 0.05 * std::cos(t), zoom + swing * std::sin(t * 0.7));
            if (eachFrame)
                eachFrame(frame);
        },
        uiThread);
}

} // namespace vantorel::bench
