// The map tools' costs: the fleet statistics load at 1,000, 10,000 and 50,000 visible assets
// (the first load, which builds the ids' key and form body once for six tiles; a periodic
// refresh of the same asset list, which is skipped; a new list of the same assets, whose key is
// built again and found unchanged; a forced reload that shares the built form body), the recent trail cut from a day of records every 10 seconds (8,640
// records, some without a fix and a few long gaps), and 500 geofence circles drawn while the map
// pans, then pans and zooms, in an offscreen window for 600 frames each (each frame's time from
// the camera move to the frame on screen; p50, p95, p99, maximum and frames over 16.7 ms; the UI
// thread's processor time a frame, the whole process's (which holds the pool threads' share of
// the circles' copy and their images), how often the circles' shapes were cut
// and their images painted, and the load average), and then redrawn 120 times with the camera
// still. Run with
// QT_QPA_PLATFORM=offscreen; the argument "circles" runs the circles alone.

#include "map_frame_timing.h"

#include "live_map/canvas/map_view.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_controller_client.h"
#include "live_map/client/stats_ids_text.h"
#include "live_map/tools/map_recent_trail.h"
#include "live_map/tools/native_map_tools.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace vantorel;

namespace {

constexpr int statsTiles = 6;

/// Answers the tools at once: a context of six tiles, and every tile ready once its form body
/// (the ids' text) is had from the platform client, as a real request builds it.
class InstantStatsClient final : public LiveMapControllerClient
{
public:
    qsizetype bodyCharacters = 0;

    QCoro::Task<LiveMapBootstrap> bootstrap(bool) override { co_return LiveMapBootstrap(); }
    QCoro::Task<LiveMapBootstrap> selectClient(QString) override { co_return LiveMapBootstrap(); }
    QCoro::Task<QList<LiveMapAsset>> fetchAssets() override { co_return QList<LiveMapAsset>(); }
    QCoro::Task<LiveMapAsset> fetchAsset(MapFavouriteRef) override
    {
        co_return LiveMapAsset::fromJson(QStringLiteral("1"), Json::object());
    }
    QCoro::Task<MapFavouritesSnapshot> fetchFavourites(QList<MapFavouriteRef>) override
    {
        co_return MapFavouritesSnapshot();
    }
    QCoro::Task<std::unique_ptr<LiveMapSocket>> connectFleet() override
    {
        co_return std::unique_ptr<LiveMapSocket>();
    }
    QCoro::Task<Json> getJson(QString path, LiveMapQueryItems, std::optional<QString>) override
    {
        if (path != QLatin1String(NativeMapTools::contextPath))
            co_return Json::object();
        Json tiles = Json::array();
        for (const char* key : {"fleet_status", "device_health", "fuel", "engine_hours", "utilisation", "alerts"})
            tiles.push_back({{"key", key}, {"title", key}});
        co_return Json{{"web_stats", false}, {"fleet_tiles", tiles}};
    }
    QCoro::Task<Json> postJson(QString, Json, std::optional<QString>) override { co_return Json::object(); }
    QCoro::Task<Json> fetchStatsTile(QString tile, QStringList ids, bool, bool, std::optional<QString>) override
    {
        bodyCharacters += sharedStatsIdsText(ids).size();
        co_return Json{{"state", "ready"}, {"tile", tile.toStdString()}, {"buckets", Json::array()}};
    }
    QCoro::Task<Json> resolveStatsBucket(QString, QString, std::optional<QString>) override
    {
        co_return Json::object();
    }
    void setMapClientScope(std::optional<QString>) override { }
    void setAllClients(bool) override { }
};

double processorMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The machine's one-minute load average, to read beside the figures.
std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string minute;
    file >> minute;
    return minute.empty() ? std::string("unknown") : minute;
}

double millisecondsOf(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> runs)
{
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

void statsAt(int count)
{
    InstantStatsClient client;
    NativeMapTools tools(client);
    tools.setScope(QStringLiteral("all"));
    QCoreApplication::processEvents();
    QList<LiveMapAsset> assets;
    assets.reserve(count);
    for (int n = 0; n < count; ++n)
        assets.append(LiveMapAsset::fromJson(QString::number(100'000 + n * 7), Json::object()));

    // Every call here completes at once: the client answers without waiting.
    const double first = millisecondsOf([&] { tools.loadStats(assets, false); });
    const qsizetype firstBody = client.bodyCharacters;
    std::vector<double> skipped;
    for (int run = 0; run < 200; ++run)
        skipped.push_back(millisecondsOf([&] { tools.loadStats(assets, false); }));
    if (client.bodyCharacters != firstBody)
        std::printf("  (a refresh of the same list loaded again)\n");
    std::vector<double> rebuilt;
    for (int run = 0; run < 10; ++run) {
        QList<LiveMapAsset> same = assets;
        same.detach();
        rebuilt.push_back(millisecondsOf([&] { tools.loadStats(same, false); }));
    }
    const qsizetype before = client.bodyCharacters;
    std::vector<double> forced;
    for (int run = 0; run < 10; ++run)
        forced.push_back(millisecondsOf([&] { tools.loadStats(assets, true); }));
    std::printf("loadStats at %6d assets: first %.3f ms (%d tiles, body %lld characters each)  skipped refresh "
                "median %.4f ms worst %.4f ms  same assets in a new list %.3f ms  forced reload %.3f ms  tiles "
                "loaded %lld\n",
                count, first, statsTiles, static_cast<long long>(firstBody / statsTiles), median(skipped),
                *std::max_element(skipped.begin(), skipped.end()), median(rebuilt), median(forced),
                static_cast<long long>(tools.tiles().size()));
    if (client.bodyCharacters - before != firstBody * 10)
        std::printf("  (the forced reloads did not send the same bodies)\n");
}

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

// 500 circles while the camera pans about Brisbane, at a zoom between levels, and while it
// pans with the zoom swinging by `swing`.
void circlesWhilePanning(double swing)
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
    const double zoom = swing > 0 ? 11.5 : 11.7;
    map->moveTo(-27.47, 153.02, zoom);
    window.show();

    const double processorBefore = processorMilliseconds();
    std::vector<double> uiThread;
    const std::vector<double> frames = bench::pannedFrameTimes(window, *map, zoom, swing, {}, &uiThread);
    const double processor = processorMilliseconds() - processorBefore;
    const QSGRendererInterface* renderer = window.rendererInterface();
    const bool software = !renderer || renderer->graphicsApi() == QSGRendererInterface::Software;
    if (swing > 0)
        std::printf("500 circles panned, zoom swinging %.1f levels: ", swing);
    else
        std::printf("500 circles panned at zoom %.1f: ", zoom);
    bench::printFrameTimes(frames);
    // 620 frames ran, the first 20 untimed.
    std::printf("  UI thread a frame p50 %.2f ms p99 %.2f ms max %.2f ms  processor %.2f ms a frame  shapes cut "
                "%llu times  images %llu  %s scene graph  load %s\n",
                bench::percentile(uiThread, 0.5), bench::percentile(uiThread, 0.99), uiThread.back(),
                processor / 620, static_cast<unsigned long long>(map->circleCuts()),
                static_cast<unsigned long long>(map->circleImages()), software ? "software" : "hardware",
                loadAverage().c_str());
    if (swing > 0)
        return;

    // Then still, as when the markers change under a map at rest: 120 frames redrawn after the
    // camera settled.
    QEventLoop loop;
    QTimer::singleShot(500, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    std::vector<double> still;
    for (int frame = 0; frame < 120; ++frame) {
        const double before = bench::threadProcessorMilliseconds();
        map->update();
        loop.exec();
        still.push_back(bench::threadProcessorMilliseconds() - before);
    }
    std::sort(still.begin(), still.end());
    std::printf("500 circles still, the map redrawn: frames 120  UI thread a frame p50 %.2f ms max %.2f ms  smooth %s  "
                "load %s\n",
                bench::percentile(still, 0.5), still.back(), map->circlesSmooth() ? "yes" : "no",
                loadAverage().c_str());
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // "circles" runs the panning alone, for a profile.
    const bool circlesOnly = app.arguments().contains(QStringLiteral("circles"));
    if (!circlesOnly) {
        for (int count : {1'000, 10'000, 50'000})
            statsAt(count);
        trailOfADay();
    }
    circlesWhilePanning(0);
    circlesWhilePanning(1.5);
    return 0;
}
