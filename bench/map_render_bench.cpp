// Frames of the map view with 10,000 markers and clusters, some of them flashing, panned and
// zoomed in an offscreen window for 600 frames: each frame's time from the camera move to the
// frame on screen (layout, painting of the layers, scene graph). Prints p50, p95, p99, the
// maximum and how many frames took over 16.7 ms. Run with QT_QPA_PLATFORM=offscreen.

#include "live_map/canvas/map_camera.h"
#include "live_map/canvas/map_view.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

using namespace vantorel;

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QQuickWindow window;
    window.resize(1600, 1000);
    auto* map = new MapView(window.contentItem());
    map->setSize(QSizeF(1600, 1000));

    MarkerAssets assets;
    std::mt19937 random(5);
    std::normal_distribution<double> spread(0, 0.15);
    const QStringList keys{"green", "green_flashing", "red", "blue", "yellow", "red_flashing", "purple", "grey"};
    for (int n = 0; n < 10'000; ++n) {
        assets.ids.push_back(QString::number(100000 + n));
        assets.squares.push_back(MapCamera::mercator({-27.47 + spread(random), 153.02 + spread(random)}));
        assets.colourKeys.push_back(keys[n % keys.size()]);
        assets.labels.push_back(QStringLiteral("Asset %1").arg(n));
        assets.headings.push_back(n % 360);
    }
    map->setMarkerAssets(std::move(assets), {QStringLiteral("100007")});
    map->moveTo(-27.47, 153.02, 10);
    window.show();

    std::vector<double> frames;
    QElapsedTimer timer;
    QEventLoop loop;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (int frame = 0; frame < 620; ++frame) {
        // Pan in a circle while the zoom swings between 9 and 14; blink every 30 frames.
        const double t = frame / 60.0;
        const double zoom = 11.5 + 2.5 * std::sin(t * 0.7);
        timer.start();
        map->moveTo(-27.47 + 0.05 * std::sin(t), 153.02 + 0.05 * std::cos(t), zoom);
        if (frame % 30 == 0)
            map->setBlinkOn(!map->blinkOn());
        guard.start(2000);
        loop.exec();
        if (frame >= 20) // the first frames warm up caches
            frames.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(frames.begin(), frames.end());
    const auto at = [&](double q) {
        return frames[std::min(frames.size() - 1, std::size_t(q * double(frames.size())))];
    };
    const long over = long(std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > 16.7; }));
    std::printf(
        "frames %zu  p50 %.2f ms  p95 %.2f ms  p99 %.2f ms  max %.2f ms  over 16.7 ms: %ld  markers at the end: %d\n",
        frames.size(), at(0.50), at(0.95), at(0.99), frames.back(), over, map->markerCount());
    return 0;
}
