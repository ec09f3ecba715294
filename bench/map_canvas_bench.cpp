// The map canvas's hot paths: a full re-cluster of 1,000, 10,000 and 100,000 assets spread
// over the viewport (Mercator points kept per asset revision, culling before projecting), with
// clustering on at zoom 12 and off at zoom 15, and a pan at zoom 12.

#include "live_map/canvas/asset_clusters.h"
#include "live_map/canvas/map_camera.h"
#include "live_map/canvas/map_markers.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace vantorel {

namespace {

const QSizeF viewport(1600, 1000);

// `count` Mercator points, nine in ten inside the viewport of `camera`, the rest around it.
std::vector<QPointF> fleetAround(const MapCamera& camera, int count)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> inside(0, 1);
    std::vector<QPointF> squares;
    squares.reserve(std::size_t(count));
    for (int n = 0; n < count; ++n) {
        const double spread = n % 10 == 0 ? 3 : 1;
        const QPointF screen(viewport.width() * (inside(random) * spread - (spread - 1) / 2),
                             viewport.height() * (inside(random) * spread - (spread - 1) / 2));
        squares.push_back(MapCamera::mercator(camera.unproject(screen)));
    }
    return squares;
}

void clusterFleet(benchmark::State& state, double zoom)
{
    const MapCamera camera({-27.47, 153.02}, zoom, viewport);
    const std::vector<QPointF> squares = fleetAround(camera, int(state.range(0)));
    ClusterRequest request;
    request.clustering = zoom <= clusterMaxZoom;
    request.pinned = {3, 4000 % qsizetype(squares.size())};
    request.viewport =
        QRectF(-cullMargin, -cullMargin, viewport.width() + 2 * cullMargin, viewport.height() + 2 * cullMargin);
    qsizetype markers = 0;
    for (auto _ : state) {
        const QList<AssetCluster> clusters = clusterAssets(squares, camera, request);
        markers = clusters.size();
        benchmark::DoNotOptimize(clusters.data());
    }
    state.counters["markers"] = double(markers);
}

// A pan at zoom 12: each round the camera moves 37 pixels on from the last, out and back over
// 16 steps, so most of the fleet stays in view and the clusters are made again for it.
void BM_ClusterAssetsPanned(benchmark::State& state)
{
    constexpr double zoom = 12;
    const MapCamera start({-27.47, 153.02}, zoom, viewport);
    const std::vector<QPointF> squares = fleetAround(start, int(state.range(0)));
    std::vector<MapCamera> cameras;
    for (int step = 0; step < 16; ++step) {
        const int along = step < 8 ? step : 16 - step;
        const QPointF centre(viewport.width() / 2 + 37.0 * along, viewport.height() / 2 + 23.0 * along);
        cameras.emplace_back(start.unproject(centre), zoom, viewport);
    }
    ClusterRequest request;
    request.clustering = zoom <= clusterMaxZoom;
    request.pinned = {3, 4000 % qsizetype(squares.size())};
    request.viewport =
        QRectF(-cullMargin, -cullMargin, viewport.width() + 2 * cullMargin, viewport.height() + 2 * cullMargin);
    qsizetype markers = 0;
    std::size_t round = 0;
    for (auto _ : state) {
        const QList<AssetCluster> clusters = clusterAssets(squares, cameras[round++ % cameras.size()], request);
        markers = clusters.size();
        benchmark::DoNotOptimize(clusters.data());
    }
    state.counters["markers"] = double(markers);
}

void BM_ClusterAssetsGrouped(benchmark::State& state)
{
    clusterFleet(state, 12);
}

void BM_ClusterAssetsUngrouped(benchmark::State& state)
{
    clusterFleet(state, 15);
}

} // namespace

BENCHMARK(BM_ClusterAssetsGrouped)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClusterAssetsPanned)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClusterAssetsUngrouped)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace vantorel

BENCHMARK_MAIN();
