// Asset devices on the UI thread: a receiver's detections over a large fleet on each live
// revision (and the memo between them), the tag cards of a tagged fleet, a tag's scans grouped
// into visits, and a photo's 72 px thumbnail decoded from a 12-megapixel JPEG.

#include "camera_photo.h"

#include "live_map/devices/beacon_observations.h"
#include "live_map/devices/beacon_tools.h"
#include "live_map/devices/bluetooth_map_layers.h"
#include "qt_bench.h"

#include <QBuffer>
#include <QDateTime>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <string>

namespace vantorel {
namespace {

constexpr qint64 nowMs = 1797408000000;

std::string isoAt(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toString(Qt::ISODate).toStdString();
}

// A reader `id` at a place near the depot, seen `agoMs` before now, in range or not.
Json reader(int id, int place, qint64 agoMs, bool recent)
{
    Json value{{"asset_id", id},
               {"name", "Receiver " + std::to_string(id)},
               {"latitude", -27.4 - place * 0.0001},
               {"longitude", 153.0 + place * 0.0001},
               {"observed_at", isoAt(nowMs - agoMs)},
               {"rssi_dbm", -50 - place % 40}};
    if (recent) {
        value["state"] = "recent";
        value["fresh_until"] = isoAt(nowMs + 60'000);
    }
    return value;
}

// `count` assets of one client; every `tagEvery`-th carries a tag last placed at one of 2,000
// places by receiver 900000 + n % 50, the others a GPS fix.
QList<LiveMapAsset> fleet(int count, int tagEvery)
{
    QList<LiveMapAsset> assets;
    assets.reserve(count);
    for (int n = 0; n < count; ++n) {
        Json data{{"name", "Asset " + std::to_string(n)}, {"reference", "R" + std::to_string(n)}, {"client_id", "7"}};
        if (n % tagEvery == 0) {
            const int place = n % 2000;
            const int by = 900000 + n % 50;
            data["bluetooth_beacons"] = Json::array(
                {{{"id", n + 1},
                  {"asset_id", n + 1},
                  {"name", "Tag " + std::to_string(n)},
                  {"readers", Json::array({reader(by, place, (n % 600) * 1000, n % 3 == 0),
                                           reader(by + 50, place + 1, 3'600'000, false)})},
                  {"position",
                   {{"latitude", -27.4 - place * 0.0001},
                    {"longitude", 153.0 + place * 0.0001},
                    {"observed_at", isoAt(nowMs - (n % 600) * 1000)},
                    {"reader_asset_id", by}}}}});
        } else {
            data["location"] = {{"latitude", -27.0 - n * 1e-5}, {"longitude", 152.0 + n * 1e-5},
                                {"receive_time", isoAt(nowMs)}};
        }
        assets.append(LiveMapAsset::fromJson(QString::number(n + 1), std::move(data)));
    }
    return assets;
}

// 100,000 assets, 20,000 of them tagged; each live revision replaces 200 records (a fifth of
// them tagged) by fresh ones with a new location, whose values are not derived yet.
void BM_DetectedBluetoothAssetsPerRevision(benchmark::State& s)
{
    const QList<LiveMapAsset> assets = fleet(100'000, 5);
    const LiveMapAsset receiver = LiveMapAsset::fromJson("900010", Json{{"client_id", "7"}});
    constexpr int revisions = 64;
    QList<QList<LiveMapAsset>> lists{assets};
    for (int r = 1; r <= revisions; ++r) {
        QList<LiveMapAsset> next = lists.back();
        for (int k = 0; k < 200; ++k) {
            const int at = (r * 7919 + k * 499) % 100'000;
            next[at] = next[at].merge(Json{{"location", {{"latitude", -27.0}, {"longitude", 152.0 + r * 1e-4},
                                                         {"receive_time", isoAt(nowMs + r * 1000)}}}});
        }
        lists.append(std::move(next));
    }
    DetectedBluetoothAssetsMemo memo;
    memo.detections(receiver, lists.front(), 0);
    quint64 revision = 0;
    qsizetype found = 0;
    for (auto _ : s) {
        ++revision;
        found = memo.detections(receiver, lists.at(qsizetype(revision)), revision).size();
        benchmark::DoNotOptimize(found);
    }
    s.counters["detections"] = double(found);
    s.counters["goal_ms"] = 5;
}
BENCHMARK(BM_DetectedBluetoothAssetsPerRevision)->Unit(benchmark::kMillisecond)->Iterations(64);

// The same revision again: the memo answers.
void BM_DetectedBluetoothAssetsMemoised(benchmark::State& s)
{
    const QList<LiveMapAsset> assets = fleet(100'000, 5);
    const LiveMapAsset receiver = LiveMapAsset::fromJson("900010", Json{{"client_id", "7"}});
    DetectedBluetoothAssetsMemo memo;
    memo.detections(receiver, assets, 1);
    for (auto _ : s)
        benchmark::DoNotOptimize(memo.detections(receiver, assets, 1).size());
}
BENCHMARK(BM_DetectedBluetoothAssetsMemoised)->Unit(benchmark::kMicrosecond);

// 10,000 tagged assets (2,000 shared places) with one selected, through the screen's memo on a
// list it has not seen (its first, or one of another length): every record grouped and every
// card built, and the memo let go of afterwards.
void BM_TagMarkersRebuild(benchmark::State& s)
{
    const QList<LiveMapAsset> assets = fleet(10'000, 1);
    const std::optional<QString> selected = QStringLiteral("4001");
    // The records' own values are derived once, as the screen has them before any card.
    bluetoothTagMarkers(assets, selected, nowMs);
    qsizetype cards = 0;
    for (auto _ : s) {
        BluetoothTagMarkersMemo memo;
        cards = memo.markers(assets, selected, nowMs).size();
        benchmark::DoNotOptimize(cards);
    }
    s.counters["cards"] = double(cards);
    s.counters["goal_ms"] = 4;
}
BENCHMARK(BM_TagMarkersRebuild)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The same fleet through the screen's memo: each live revision replaces 20 records (their tag
// seen a second later) and a second passes, so only the replaced records are regrouped and only
// the cards they or the passing second touched are built again.
void BM_TagMarkersPerRevision(benchmark::State& s)
{
    const QList<LiveMapAsset> assets = fleet(10'000, 1);
    const std::optional<QString> selected = QStringLiteral("4001");
    constexpr int revisions = 64;
    QList<QList<LiveMapAsset>> lists{assets};
    for (int r = 1; r <= revisions; ++r) {
        QList<LiveMapAsset> next = lists.back();
        for (int k = 0; k < 20; ++k) {
            const int at = (r * 7919 + k * 499) % 10'000;
            const int place = at % 2000;
            next[at] = next[at].merge(Json{{"bluetooth_beacons",
                                            Json::array({{{"id", at + 1},
                                                          {"asset_id", at + 1},
                                                          {"name", "Tag " + std::to_string(at)},
                                                          {"readers", Json::array({reader(900000, place, -r * 1000, true)})},
                                                          {"position",
                                                           {{"latitude", -27.4 - place * 0.0001},
                                                            {"longitude", 153.0 + place * 0.0001},
                                                            {"observed_at", isoAt(nowMs + r * 1000)},
                                                            {"reader_asset_id", 900000}}}}})}});
        }
        lists.append(std::move(next));
    }
    BluetoothTagMarkersMemo memo;
    memo.markers(lists.front(), selected, nowMs);
    qsizetype revision = 0;
    qsizetype cards = 0;
    for (auto _ : s) {
        ++revision;
        cards = memo.markers(lists.at(revision), selected, nowMs + revision * 1000).size();
        benchmark::DoNotOptimize(cards);
    }
    s.counters["cards"] = double(cards);
    s.counters["goal_ms"] = 4;
}
BENCHMARK(BM_TagMarkersPerRevision)->Unit(benchmark::kMillisecond)->Iterations(64);

// 10,000 scans of one tag by 8 receivers over a week, in no particular order.
void BM_GroupBeaconSightings(benchmark::State& s)
{
    QList<ToolReader> scans;
    scans.reserve(10'000);
    for (int n = 0; n < 10'000; ++n) {
        const int shuffled = (n * 7919) % 10'000;
        scans.append(ToolReader(reader(900000 + shuffled / 1250, shuffled / 400, qint64(shuffled) * 60'000, false)));
    }
    qsizetype visits = 0;
    for (auto _ : s) {
        visits = groupBeaconSightings(scans).size();
        benchmark::DoNotOptimize(visits);
    }
    s.counters["visits"] = double(visits);
    s.counters["goal_ms"] = 10;
}
BENCHMARK(BM_GroupBeaconSightings)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The asset photo's thumbnail: 72 px at a pixel ratio of 2, decoded at that size as the view's
// image asks for it.
void BM_PhotoThumbnail72(benchmark::State& s)
{
    const QByteArray bytes = bench::twelveMegapixelJpeg();
    for (auto _ : s) {
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer, "JPEG");
        reader.setScaledSize(QSize(144, 108));
        benchmark::DoNotOptimize(reader.read());
    }
    s.counters["goal_ms"] = 30;
}
BENCHMARK(BM_PhotoThumbnail72)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
} // namespace vantorel

int main(int argc, char** argv)
{
    return vantorel::bench::runQtBenchmarks(argc, argv);
}
