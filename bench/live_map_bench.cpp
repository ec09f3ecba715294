// The hot paths of the live map on fleets of 1,000, 10,000 and 100,000 assets: decoding the
// fleet reply, merging one stream message that updates a tenth of the fleet, and the asset
// list the views read after a merge.
//
// First a summary: each figure beside a plain reference measured in the same run on the same
// bytes, with their ratio, then peak memory and the load average. `--summary-only` stops
// there; the Google Benchmark runs follow otherwise, and `--benchmark_...` options run only
// those, without the summary.

#include "core/json.h"
#include "core/wire_json.h"
#include "live_fleet_fixture.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_controller.h"
#include "support/core/fake_clock.h"
#include "typed_frame_reference.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>

#include <memory>
#include <random>
#include <utility>

namespace vantorel {

namespace {

/// A live controller over a decoded fleet of `count` assets, stream open.
struct LiveFleet
{
    FakeClock clock;
    std::unique_ptr<ReadyClient> client;
    std::unique_ptr<LiveMapController> controller;

    explicit LiveFleet(int count)
        : client(std::make_unique<ReadyClient>(LiveMapApi::decodeFleet(fleetReply(count))))
        , controller(std::make_unique<LiveMapController>(*client, std::nullopt, std::nullopt, &clock))
    {
        runToEnd(controller->start());
        // The map draws the fleet once it has loaded, which derives every asset's position.
        for (const LiveMapAsset& asset : controller->assets())
            benchmark::DoNotOptimize(asset.hasMapPosition());
    }
};

/// What a view does after a change: take the list and read each asset's drawn values.
void readAsAView(const LiveMapController& controller)
{
    const QList<LiveMapAsset> assets = controller.assets();
    int positioned = 0;
    for (const LiveMapAsset& asset : assets) {
        positioned += asset.hasMapPosition() ? 1 : 0;
        benchmark::DoNotOptimize(asset.effectiveStatus(startMs));
    }
    benchmark::DoNotOptimize(positioned);
}

/// The same once the view draws from the snapshot of the revision.
void readSnapshotAsAView(const LiveMapController& controller)
{
    const std::shared_ptr<const FleetSnapshot> snapshot = controller.snapshot();
    int positioned = 0;
    for (const AssetHotValues& values : snapshot->values()) {
        positioned += values.hasPosition() ? 1 : 0;
        benchmark::DoNotOptimize(values.status);
    }
    benchmark::DoNotOptimize(positioned);
}

void decodeFleetReply(benchmark::State& state)
{
    const QByteArray reply = fleetReply(int(state.range(0)));
    for (auto _ : state) {
        QList<LiveMapAsset> fleet = LiveMapApi::decodeFleet(reply);
        benchmark::DoNotOptimize(fleet);
    }
    state.counters["reply_MB"] = double(reply.size()) / 1e6;
    state.counters["assets_per_s"] =
        benchmark::Counter(double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

void mergeStreamMessage(benchmark::State& state)
{
    const int count = int(state.range(0));
    LiveFleet live(count);
    int round = 0;
    qint64 replaced = 0;
    qint64 merges = 0;
    qint64 releaseNs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A view holds the list of the last revision, as the map and fleet panel do.
        QList<LiveMapAsset> shown = live.controller->assets();
        live.clock.advance(std::chrono::milliseconds(130));
        // Read as the socket reads it, off the UI thread: not part of the merge.
        const LiveFleetMessage message =
            LiveFleetMessage::read(streamMessage(count, ++round), live.client->socket->fleetIndex());
        state.ResumeTiming();
        live.client->socket->send(message);
        state.PauseTiming();
        const QList<LiveMapAsset> after = live.controller->assets();
        for (qsizetype i = 0; i < after.size(); ++i)
            replaced += after[i].isSameRecord(shown[i]) ? 0 : 1;
        ++merges;
        // The view letting go of the old list frees the replaced records.
        QElapsedTimer release;
        release.start();
        shown = {};
        releaseNs += release.nsecsElapsed();
        state.ResumeTiming();
    }
    state.counters["updates_per_message"] = double(count / 10);
    // Machine-independent: how many records a merge replaces (only the changed ones).
    state.counters["records_replaced_per_merge"] = double(replaced) / double(std::max<qint64>(1, merges));
    state.counters["release_old_list_ms"] = double(releaseNs) / 1e6 / double(std::max<qint64>(1, merges));
}

void assetListAfterMerge(benchmark::State& state)
{
    const int count = int(state.range(0));
    LiveFleet live(count);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        live.clock.advance(std::chrono::milliseconds(130));
        live.client->socket->send(
            LiveFleetMessage::read(streamMessage(count, ++round), live.client->socket->fleetIndex()));
        state.ResumeTiming();
        readAsAView(*live.controller);
    }
}

/// The record merges of one stream message alone, without the controller's set.
void mergeRecordsOnly(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QList<LiveMapAsset> fleet = LiveMapApi::decodeFleet(fleetReply(count));
    const LiveFleetMessage message = LiveFleetMessage::read(streamMessage(count, 1));
    for (auto _ : state) {
        QList<LiveMapAsset> merged;
        merged.reserve(qsizetype(message.entries().size()));
        for (const LiveFleetMessage::Entry& entry : message.entries())
            merged.append(fleet[entry.assetId().toInt() - 1].mergeLiveUpdate(entry.update).demoteStale(startMs + 2000));
        benchmark::DoNotOptimize(merged);
        state.PauseTiming();
        merged.clear();
        state.ResumeTiming();
    }
}

/// Reading one stream frame into a message ready to merge, which the socket does off the UI
/// thread.
void readStreamFrame(benchmark::State& state)
{
    const QByteArray frame = encodeJson(streamMessage(int(state.range(0)), 1));
    auto index = std::make_shared<LiveFleetIndex>();
    for (int id = 1; id <= int(state.range(0)); ++id)
        index->places.insert(QString::number(id), id - 1);
    index->revision = 1;
    for (auto _ : state) {
        LiveMapSocket::ReadFrame message = LiveMapSocket::readFrame(frame, LiveMapSocket::Frames::fleet, index);
        benchmark::DoNotOptimize(message);
    }
    state.counters["frame_MB"] = double(frame.size()) / 1e6;
}

/// Median wall time of `runs` calls of `work`, in milliseconds.
double medianMs(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

/// Heap bytes in use, in MB: what a value holds, unlike the resident size, which keeps what
/// the allocator got back.
double heapInUseMb()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / 1e6;
}

/// The resident size, in MB: a parser's buffers are reserved large and only partly touched.
double residentMb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    double one = 0;
    double five = 0;
    double fifteen = 0;
    file >> one >> five >> fifteen;
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f", one, five, fifteen);
    return text;
}

void line(const char* what, int count, double ours, const char* reference, double theirs)
{
    std::printf("%-34s %7d assets: %9.3f ms | %-34s %9.3f ms | %6.1fx\n", what, count, ours, reference, theirs,
                ours / std::max(theirs, 1e-6));
}

/// The per-asset values a view reads, in the plain form the references use.
struct HotValues
{
    double latitude = 0;
    double longitude = 0;
    double heading = 0;
    qint64 updatedMs = 0;
    int status = 0;
};

void summarize(int count)
{
    const QByteArray reply = fleetReply(count);
    // Decoding, warm: one untimed run first.
    LiveMapApi::decodeFleet(reply);
    const double decode = medianMs(3, [&] { benchmark::DoNotOptimize(LiveMapApi::decodeFleet(reply)); });
    const double simdDom = medianMs(3, [&] {
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        benchmark::DoNotOptimize(parser.parse(reply.constData(), std::size_t(reply.size())).get(root));
    });
    line("decode the fleet reply", count, decode, "simdjson DOM parse", simdDom);
    const double nlohmannDom =
        medianMs(1, [&] { benchmark::DoNotOptimize(Json::parse(reply.cbegin(), reply.cend())); });
    line("decode the fleet reply", count, decode, "nlohmann DOM parse", nlohmannDom);

    const double before = heapInUseMb();
    double held = 0;
    {
        // A reply of its own, let go once decoded as the client does: what the records keep of
        // it counts.
        QByteArray body(reply.constData(), reply.size());
        const QList<LiveMapAsset> fleet = LiveMapApi::decodeFleet(body);
        body = QByteArray();
        for (const LiveMapAsset& asset : fleet)
            benchmark::DoNotOptimize(asset.hasMapPosition());
        held = heapInUseMb() - before;
    }
    const double beforeDom = residentMb();
    double heldDom = 0;
    {
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        benchmark::DoNotOptimize(parser.parse(reply.constData(), std::size_t(reply.size())).get(root));
        heldDom = residentMb() - beforeDom;
    }
    std::printf("%-34s %7d assets: %9.1f MB | %-34s %9.1f MB | %6.1fx  (reply %.1f MB)\n",
                "memory held for the fleet (heap)", count, held, "simdjson DOM document (resident)", heldDom,
                held / std::max(heldDom, 1e-6), double(reply.size()) / 1e6);

    // One stream frame updating a tenth of the fleet, read as the socket reads it.
    const QByteArray frame = encodeJson(streamMessage(count, 1));
    auto index = std::make_shared<LiveFleetIndex>();
    for (int id = 1; id <= count; ++id)
        index->places.insert(QString::number(id), id - 1);
    index->revision = 1;
    const double read = medianMs(
        5, [&] { benchmark::DoNotOptimize(LiveMapSocket::readFrame(frame, LiveMapSocket::Frames::fleet, index)); });
    TypedFrameReader typed(frame.constData(), std::size_t(frame.size()));
    const double readTyped = medianMs(5, [&] { benchmark::DoNotOptimize(typed.read()); });
    line("read one stream frame (10 %)", count, read, "simdjson on-demand to typed values", readTyped);

    // The UI thread's part of that message: merge, the list a view reads, release of the old.
    LiveFleet live(count);
    std::vector<double> merges;
    std::vector<double> lists;
    std::vector<double> releases;
    for (int round = 1; round <= 11; ++round) {
        QList<LiveMapAsset> shown = live.controller->assets();
        live.clock.advance(std::chrono::milliseconds(130));
        const LiveFleetMessage message =
            LiveFleetMessage::read(streamMessage(count, round), live.client->socket->fleetIndex());
        QElapsedTimer timer;
        timer.start();
        live.client->socket->send(message);
        merges.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        readAsAView(*live.controller);
        lists.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        shown = {};
        releases.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };

    // The references: one heap record per asset replaced, a flat array written in place, the
    // handles copied and read, and the old handles let go.
    std::vector<std::shared_ptr<const HotValues>> records(static_cast<std::size_t>(count));
    for (auto& record : records)
        record = std::make_shared<const HotValues>();
    std::vector<HotValues> flat(static_cast<std::size_t>(count));
    const LiveFleetMessage message = LiveFleetMessage::read(streamMessage(count, 12));
    std::vector<std::size_t> places;
    for (const LiveFleetMessage::Entry& entry : message.entries())
        places.push_back(std::size_t(entry.assetId().toInt() - 1));
    std::vector<std::shared_ptr<const HotValues>> shownRecords;
    std::vector<double> heapMerges;
    std::vector<double> flatMerges;
    std::vector<double> handleLists;
    std::vector<double> handleReleases;
    for (int round = 0; round < 11; ++round) {
        shownRecords = records;
        QElapsedTimer timer;
        timer.start();
        for (std::size_t place : places) {
            auto next = std::make_shared<HotValues>(*records[place]);
            next->latitude += 1e-5;
            next->updatedMs += 1000;
            records[place] = std::move(next);
        }
        heapMerges.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        for (std::size_t place : places) {
            flat[place].latitude += 1e-5;
            flat[place].updatedMs += 1000;
        }
        flatMerges.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        const std::vector<std::shared_ptr<const HotValues>> copied = records;
        int positioned = 0;
        for (const auto& record : copied)
            positioned += record->latitude != 0 ? 1 : 0;
        benchmark::DoNotOptimize(positioned);
        handleLists.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        shownRecords.clear();
        shownRecords.shrink_to_fit();
        handleReleases.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    line("merge one message (UI thread)", count, median(merges), "one heap record per asset", median(heapMerges));
    line("merge one message (UI thread)", count, median(merges), "a flat array written in place", median(flatMerges));
    line("the assets list read after it", count, median(lists), "shared handles copied and read", median(handleLists));
    line("release of the old list", count, median(releases), "shared handles let go", median(handleReleases));
    const double total = median(merges) + median(lists) + median(releases);
    line("merge + list + release", count, total, "the references' sum",
         median(heapMerges) + median(handleLists) + median(handleReleases));

    // The UI thread's part again with the view holding and reading the revision's snapshot.
    std::vector<double> snapshotMerges;
    std::vector<double> snapshotReads;
    std::vector<double> snapshotReleases;
    for (int round = 13; round <= 23; ++round) {
        std::shared_ptr<const FleetSnapshot> shown = live.controller->snapshot();
        live.clock.advance(std::chrono::milliseconds(130));
        const LiveFleetMessage next =
            LiveFleetMessage::read(streamMessage(count, round), live.client->socket->fleetIndex());
        QElapsedTimer timer;
        timer.start();
        live.client->socket->send(next);
        snapshotMerges.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        readSnapshotAsAView(*live.controller);
        snapshotReads.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        shown.reset();
        snapshotReleases.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    line("merge, the view on the snapshot", count, median(snapshotMerges), "one heap record per asset",
         median(heapMerges));
    line("the snapshot read after it", count, median(snapshotReads), "shared handles copied and read",
         median(handleLists));
    line("release of the old snapshot", count, median(snapshotReleases), "shared handles let go",
         median(handleReleases));
    line("merge + snapshot + release", count, median(snapshotMerges) + median(snapshotReads) + median(snapshotReleases),
         "the references' sum", median(heapMerges) + median(handleLists) + median(handleReleases));
}

void summary()
{
    std::printf("load average before: %s\n", loadAverage().c_str());
    std::printf("simdjson kernels: DOM %s (chosen at run time), on-demand %s (fixed when compiled)\n",
                simdjson::get_active_implementation()->name().c_str(), TypedFrameReader::kernel().c_str());
    for (int count : {1000, 10000, 100000})
        summarize(count);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak RSS: %.1f MB; load average after: %s\n", double(usage.ru_maxrss) / 1e3, loadAverage().c_str());
    std::fflush(stdout);
}

} // namespace

BENCHMARK(decodeFleetReply)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(mergeRecordsOnly)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(readStreamFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(mergeStreamMessage)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(assetListAfterMerge)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace vantorel

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    auto given = [&](const char* prefix) {
        return std::any_of(argv + 1, argv + argc,
                           [prefix](const char* arg) { return std::strncmp(arg, prefix, std::strlen(prefix)) == 0; });
    };
    // Options of Google Benchmark pick runs of their own: the summary is left out then.
    if (!given("--benchmark_"))
        vantorel::summary();
    if (given("--summary-only"))
        return 0;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
