// Frames of the map view with 10,000 markers and clusters, some of them flashing, panned and
// zoomed in an offscreen window for 600 frames: each frame's time from the camera move to the
// frame on screen (layout, painting of the layers, scene graph). Prints p50, p95, p99, the
// maximum and how many frames took over 16.7 ms. Run with QT_QPA_PLATFORM=offscreen.

#include "map_frame_timing.h"

#include "live_map/canvas/map_camera.h"
#include "live_map/canvas/map_view.h"

#include <QGuiApplication>
#include <QQuickWindow>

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

    // Pan in a circle while the zoom swings between 9 and 14; blink every 30 frames.
    const std::vector<double> frames = bench::pannedFrameTimes(window, *map, 11.5, 2.5, [map](int frame) {
        if (frame % 30 == 0)
            map->setBlinkOn(!map->blinkOn());
    });
    bench::printFrameTimes(frames);
    std::printf("  markers at the end: %d\n", map->markerCount());
    return 0;
}
