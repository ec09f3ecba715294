// The map tools' costs: the recent trail cut from a day of records every 10 seconds (8,640
// records, some without a fix and a few long gaps), and 500 geofence circles drawn while the map
// pans and zooms in an offscreen window for 600 frames (each frame's time from the camera move
// to the frame on screen; p50, p95, p99, maximum and frames over 16.7 ms). Run with
// QT_QPA_PLATFORM=offscreen.

#include "map_frame_timing.h"

#include "live_map/canvas/map_view.h"
#include "live_map/tools/map_recent_trail.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

using namespace vantorel;

namespace {

void trailOfADay()
{
    QList<MapTrailRecord> records;
    const qint64 start = 1'765'843'200'000'000; // a midnight, in microseconds
    std::mt19937 random(7);
    std::uniform_int_distribution<int> roll(0, 999);
    for (int n = 0; n < 8'640; ++n) {
        MapTrailRecord record;
        // Every 2,000th record comes after a 15-minute gap.
        record.timeUs = start + qint64(n) * 10'000'000 + (n / 2000) * 900'000'000;
        record.latitude = -27.47 + 0.0001 * std::sin(n / 50.0) + n * 1e-6;
        record.longitude = 153.02 + 0.0001 * std::cos(n / 50.0);
        record.fixStatus = roll(random) < 5 ? Json("0") : Json("1");
        records.append(record);
    }
    const qint64 end = records.last().timeUs;
    std::vector<double> runs;
    qsizetype segments = 0;
    for (int run = 0; run < 50; ++run) {
        QElapsedTimer timer;
        timer.start();
        segments = recentTrailSegments(records, start, end).size();
        runs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(runs.begin(), runs.end());
    std::printf("recent trail of %lld records: median %.3f ms  best %.3f ms  worst %.3f ms  segments %lld\n",
                static_cast<long long>(records.size()), runs[runs.size() / 2], runs.front(), runs.back(),
                static_cast<long long>(segments));
}

void circlesWhilePanning()
{
    QQuickWindow window;
    window.resize(1600, 1000);
    auto* map = new MapView(window.contentItem());
    map->setSize(QSizeF(1600, 1000));
    QList<MapCircle> circles;
    std::mt19937 random(11);
    std::normal_distribution<double> spread(0, 0.12);
    std::uniform_real_distribution<double> radius(80, 2500);
    for (int n = 0; n < 500; ++n)
        circles.append({{-27.47 + spread(random), 153.02 + spread(random)},
                        radius(random),
                        QColor(0x1E, 0x88, 0xE5, 31),
                        QColor(0x1E, 0x88, 0xE5),
                        2});
    map->setCircles(circles);
    map->moveTo(-27.47, 153.02, 11);
    window.show();

    const std::vector<double> frames = bench::pannedFrameTimes(window, *map, 11.5, 1.5);
    std::printf("500 circles, ");
    bench::printFrameTimes(frames);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    trailOfADay();
    circlesWhilePanning();
    return 0;
}
