// The hot paths of the live map on fleets of 1,000, 10,000 and 100,000 assets: decoding the
// fleet reply, merging one stream message that updates a tenth of the fleet, and the asset
// list the views read after a merge.
//
// First a summary: each figure beside a plain reference measured in the same run on the same
// bytes, with their ratio, then peak memory and the load average. Each time is the wall time
// and, beside it, the processor time of the measuring thread, which another process on a busy
// machine does not add to. `--counts=1000,100000` and `--parts=decode,memory,frame,merge` pick
// fleet sizes and parts of the summary. `--summary-only` stops there; the Google Benchmark runs
// follow otherwise, and `--benchmark_...` options run only those, without the summary.

#include "core/json.h"
#include "core/wire_json.h"
#include "live_fleet_fixture.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_socket.h"
#include "live_map/client/live_map_update.h"
#include "live_map/client/live_map_controller.h"
#include "support/core/fake_clock.h"
#include "typed_frame_reference.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThreadPool>

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
        LiveFleetMessage message =
            LiveFleetMessage::read(streamMessage(count, ++round), live.client->socket->fleetIndex());
        state.ResumeTiming();
        live.client->socket->send(std::move(message));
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

/// One stream frame updating a tenth of a fleet of `count`, as the socket hands it over: a text
/// message's bytes, converted from its text.
QByteArray streamFrame(int count)
{
    return QString::fromUtf8(encodeJson(streamMessage(count, 1))).toUtf8();
}

/// Reading one stream frame into a message ready to merge, which the socket does off the UI
/// thread.
void readStreamFrame(benchmark::State& state)
{
    const QByteArray frame = streamFrame(int(state.range(0)));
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

/// A wall time and the processor time the measuring thread spent in it, in milliseconds, and
/// the page faults it took meanwhile (the kernel's time for those counts as the thread's).
struct Timing
{
    double wall = 0;
    double cpu = 0;
    double faults = 0;

    Timing operator+(const Timing& other) const
    {
        return {wall + other.wall, cpu + other.cpu, faults + other.faults};
    }
};

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double threadFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return double(usage.ru_minflt + usage.ru_majflt);
}

/// Measures one stretch of work on this thread.
class Stopwatch
{
public:
    Stopwatch() { restart(); }
    void restart()
    {
        m_wall.start();
        m_cpu = threadCpuMs();
        m_faults = threadFaults();
    }
    Timing elapsed() const
    {
        return {double(m_wall.nsecsElapsed()) / 1e6, threadCpuMs() - m_cpu, threadFaults() - m_faults};
    }

private:
    QElapsedTimer m_wall;
    double m_cpu = 0;
    double m_faults = 0;
};

/// Medians of wall and processor times and of faults, each taken on its own.
Timing median(std::vector<Timing> times)
{
    std::vector<double> walls;
    std::vector<double> cpus;
    std::vector<double> faults;
    for (const Timing& time : times) {
        walls.push_back(time.wall);
        cpus.push_back(time.cpu);
        faults.push_back(time.faults);
    }
    std::sort(walls.begin(), walls.end());
    std::sort(cpus.begin(), cpus.end());
    std::sort(faults.begin(), faults.end());
    return {walls[walls.size() / 2], cpus[cpus.size() / 2], faults[faults.size() / 2]};
}

/// The sums of the rounds' parts, round by round.
std::vector<Timing> roundSums(const std::vector<Timing>& a, const std::vector<Timing>& b, const std::vector<Timing>& c)
{
    std::vector<Timing> sums;
    for (std::size_t i = 0; i < a.size(); ++i)
        sums.push_back(a[i] + b[i] + c[i]);
    return sums;
}

/// How far the rounds of one figure spread: its processor times, least to most, and the page
/// faults of the median round.
void spread(const char* what, int count, std::vector<Timing> rounds)
{
    std::printf("%-34s %7d assets: cpu ms (page faults) by round:", what, count);
    for (const Timing& round : rounds)
        std::printf(" %.2f (%.0f)", round.cpu, round.faults);
    std::printf("\n");
    std::sort(rounds.begin(), rounds.end(), [](const Timing& a, const Timing& b) { return a.cpu < b.cpu; });
    std::printf("%-34s %7d assets: cpu %9.3f .. %9.3f ms over %zu rounds (median %.3f), %.0f page faults in the median round\n",
                what, count, rounds.front().cpu, rounds.back().cpu, rounds.size(), rounds[rounds.size() / 2].cpu,
                rounds[rounds.size() / 2].faults);
}

/// Waits until the pool has freed what earlier rounds handed it. Stream messages come far
/// apart, so in use that is done before the next one; here it would otherwise run beside the
/// measured work and be counted in it.
void letThePoolFinish()
{
    QThreadPool::globalInstance()->waitForDone();
}

/// Median times of `runs` calls of `work`.
Timing measure(int runs, const std::function<void()>& work)
{
    std::vector<Timing> times;
    for (int run = 0; run < runs; ++run) {
        Stopwatch watch;
        work();
        times.push_back(watch.elapsed());
    }
    return median(std::move(times));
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

/// One figure beside its reference: wall time, processor time in brackets, and the ratio of
/// the processor times (the wall times' in brackets). A goal, when given, is checked against
/// the processor time, which the machine's other work does not stretch.
void line(const char* what, int count, Timing ours, const char* reference, Timing theirs, double goalMs = 0)
{
    std::printf("%-34s %7d assets: %9.3f ms (cpu %9.3f) | %-34s %9.3f ms (cpu %9.3f) | %6.1fx (wall %6.1fx)", what,
                count, ours.wall, ours.cpu, reference, theirs.wall, theirs.cpu, ours.cpu / std::max(theirs.cpu, 1e-6),
                ours.wall / std::max(theirs.wall, 1e-6));
    if (goalMs > 0)
        std::printf(" | goal < %g ms: %s", goalMs, ours.cpu < goalMs ? "met" : "NOT MET");
    std::printf("\n");
}

/// Goals hold at the largest fleet only.
double goalAt(int count, double ms)
{
    return count >= 100000 ? ms : 0;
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

/// Which parts of the summary to run, and at which fleet sizes.
struct SummaryChoice
{
    std::vector<int> counts{1000, 10000, 100000};
    std::set<std::string> parts{"decode", "memory", "frame", "merge"};

    bool has(const char* part) const { return parts.count(part) != 0; }
};

void summarizeDecode(int count, const QByteArray& reply)
{
    // Decoding, warm: one untimed run first.
    LiveMapApi::decodeFleet(reply);
    const Timing decode = measure(3, [&] { benchmark::DoNotOptimize(LiveMapApi::decodeFleet(reply)); });
    const Timing simdDom = measure(3, [&] {
        simdjson::dom::parser parser;
        simdjson::dom::element root;
        benchmark::DoNotOptimize(parser.parse(reply.constData(), std::size_t(reply.size())).get(root));
    });
    line("decode the fleet reply", count, decode, "simdjson DOM parse", simdDom, goalAt(count, 250));
    const Timing nlohmannDom =
        measure(1, [&] { benchmark::DoNotOptimize(Json::parse(reply.cbegin(), reply.cend())); });
    line("decode the fleet reply", count, decode, "nlohmann DOM parse", nlohmannDom);
}

void summarizeMemory(int count, const QByteArray& reply)
{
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
    std::printf("%-34s %7d assets: %9.1f MB | %-34s %9.1f MB | %6.1fx  (reply %.1f MB)", "memory held for the fleet (heap)",
                count, held, "simdjson DOM document (resident)", heldDom, held / std::max(heldDom, 1e-6),
                double(reply.size()) / 1e6);
    if (count >= 100000)
        std::printf(" | goal < 150 MB: %s", held < 150 ? "met" : "NOT MET");
    std::printf("\n");
}

void summarizeFrame(int count)
{
    // One stream frame updating a tenth of the fleet, read as the socket reads it.
    const QByteArray frame = streamFrame(count);
    auto index = std::make_shared<LiveFleetIndex>();
    for (int id = 1; id <= count; ++id)
        index->places.insert(QString::number(id), id - 1);
    index->revision = 1;
    // Warm, as a stream's reader is after its first frame.
    LiveMapSocket::readFrame(frame, LiveMapSocket::Frames::fleet, index);
    // The read message goes once it is timed: the UI thread lets go of it after the merge.
    std::vector<Timing> reads;
    for (int run = 0; run < 5; ++run) {
        Stopwatch watch;
        LiveMapSocket::ReadFrame message = LiveMapSocket::readFrame(frame, LiveMapSocket::Frames::fleet, index);
        benchmark::DoNotOptimize(message);
        reads.push_back(watch.elapsed());
    }
    const Timing read = median(reads);
    TypedFrameReader typed(frame.constData(), std::size_t(frame.size()));
    typed.read();
    const Timing readTyped = measure(5, [&] { benchmark::DoNotOptimize(typed.read()); });
    line("read one stream frame (10 %)", count, read, "simdjson on-demand to typed values", readTyped,
         goalAt(count, 5));
    // The frame's checked JSON alone, each update checked, handed over and let go: about what
    // the read above spends before building the updates' records (it checks each update as it
    // builds its record, in the same walk).
    std::size_t members = 0;
    const Timing json = measure(5, [&] {
        readWireMembers(frame, [&members](std::string_view, const WireValue&) { ++members; });
    });
    benchmark::DoNotOptimize(members);
    line("  of which the checked JSON alone", count, json, "simdjson on-demand to typed values", readTyped);
}

void summarizeMerge(int count)
{
    // The UI thread's part of that message: merge, the list a view reads, release of the old.
    LiveFleet live(count);
    std::vector<Timing> merges;
    std::vector<Timing> lists;
    std::vector<Timing> releases;
    for (int round = 1; round <= 11; ++round) {
        QList<LiveMapAsset> shown = live.controller->assets();
        live.clock.advance(std::chrono::milliseconds(130));
        LiveFleetMessage message =
            LiveFleetMessage::read(streamMessage(count, round), live.client->socket->fleetIndex());
        letThePoolFinish();
        Stopwatch watch;
        // The socket hands the message over and lets go of it, as it does once it is merged.
        live.client->socket->send(std::move(message));
        merges.push_back(watch.elapsed());
        watch.restart();
        readAsAView(*live.controller);
        lists.push_back(watch.elapsed());
        watch.restart();
        shown = {};
        releases.push_back(watch.elapsed());
    }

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
    std::vector<Timing> heapMerges;
    std::vector<Timing> flatMerges;
    std::vector<Timing> handleLists;
    std::vector<Timing> handleReleases;
    for (int round = 0; round < 11; ++round) {
        shownRecords = records;
        Stopwatch watch;
        for (std::size_t place : places) {
            auto next = std::make_shared<HotValues>(*records[place]);
            next->latitude += 1e-5;
            next->updatedMs += 1000;
            records[place] = std::move(next);
        }
        heapMerges.push_back(watch.elapsed());
        watch.restart();
        for (std::size_t place : places) {
            flat[place].latitude += 1e-5;
            flat[place].updatedMs += 1000;
        }
        flatMerges.push_back(watch.elapsed());
        watch.restart();
        const std::vector<std::shared_ptr<const HotValues>> copied = records;
        int positioned = 0;
        for (const auto& record : copied)
            positioned += record->latitude != 0 ? 1 : 0;
        benchmark::DoNotOptimize(positioned);
        handleLists.push_back(watch.elapsed());
        watch.restart();
        shownRecords.clear();
        shownRecords.shrink_to_fit();
        handleReleases.push_back(watch.elapsed());
    }
    const Timing references = median(heapMerges) + median(handleLists) + median(handleReleases);
    line("merge one message (UI thread)", count, median(merges), "one heap record per asset", median(heapMerges));
    line("merge one message (UI thread)", count, median(merges), "a flat array written in place", median(flatMerges));
    line("the assets list read after it", count, median(lists), "shared handles copied and read", median(handleLists));
    line("release of the old list", count, median(releases), "shared handles let go", median(handleReleases));
    line("merge + list + release", count, median(merges) + median(lists) + median(releases), "the references' sum",
         references);

    // The UI thread's part again with the view holding and reading the revision's snapshot.
    std::vector<Timing> snapshotMerges;
    std::vector<Timing> snapshotReads;
    std::vector<Timing> snapshotReleases;
    for (int round = 13; round <= 23; ++round) {
        std::shared_ptr<const FleetSnapshot> shown = live.controller->snapshot();
        live.clock.advance(std::chrono::milliseconds(130));
        LiveFleetMessage next =
            LiveFleetMessage::read(streamMessage(count, round), live.client->socket->fleetIndex());
        letThePoolFinish();
        Stopwatch watch;
        live.client->socket->send(std::move(next));
        snapshotMerges.push_back(watch.elapsed());
        watch.restart();
        readSnapshotAsAView(*live.controller);
        snapshotReads.push_back(watch.elapsed());
        watch.restart();
        shown.reset();
        snapshotReleases.push_back(watch.elapsed());
    }
    line("merge, the view on the snapshot", count, median(snapshotMerges), "one heap record per asset",
         median(heapMerges));
    line("the snapshot read after it", count, median(snapshotReads), "shared handles copied and read",
         median(handleLists));
    line("release of the old snapshot", count, median(snapshotReleases), "shared handles let go",
         median(handleReleases));
    line("merge + snapshot + release", count, median(snapshotMerges) + median(snapshotReads) + median(snapshotReleases),
         "the references' sum", references, goalAt(count, 2));
    spread("merge + snapshot + release", count, roundSums(snapshotMerges, snapshotReads, snapshotReleases));
}

void summarize(int count, const SummaryChoice& choice)
{
    if (choice.has("decode") || choice.has("memory")) {
        const QByteArray reply = fleetReply(count);
        if (choice.has("decode"))
            summarizeDecode(count, reply);
        if (choice.has("memory"))
            summarizeMemory(count, reply);
    }
    if (choice.has("frame"))
        summarizeFrame(count);
    if (choice.has("merge"))
        summarizeMerge(count);
    std::fflush(stdout);
}

void summary(const SummaryChoice& choice)
{
    std::printf("load average before: %s\n", loadAverage().c_str());
    // The on-demand parser runs the kernel its caller's file is compiled for: the app's files,
    // built without -march as this one is, would run the portable one.
#define VANTOREL_NAME_OF(kernel) #kernel
#define VANTOREL_KERNEL_NAME(kernel) VANTOREL_NAME_OF(kernel)
    std::printf("simdjson kernels: DOM %s (chosen at run time); on-demand in the app's files %s (library's own "
                "builtin %s), in the reference %s (compiled for this machine)\n",
                simdjson::get_active_implementation()->name().c_str(),
                VANTOREL_KERNEL_NAME(SIMDJSON_BUILTIN_IMPLEMENTATION), simdjson::builtin_implementation()->name().c_str(),
                TypedFrameReader::kernel().c_str());
#undef VANTOREL_KERNEL_NAME
#undef VANTOREL_NAME_OF
    for (int count : choice.counts)
        summarize(count, choice);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak RSS: %.1f MB; load average after: %s\n", double(usage.ru_maxrss) / 1e3, loadAverage().c_str());
    std::fflush(stdout);
}

/// The items of a comma-separated option value.
std::vector<std::string> listOf(const char* text)
{
    std::vector<std::string> items;
    std::string item;
    for (const char* at = text;; ++at) {
        if (*at == ',' || *at == '\0') {
            if (!item.empty())
                items.push_back(item);
            item.clear();
            if (*at == '\0')
                break;
        } else {
            item += *at;
        }
    }
    return items;
}

/// Takes `--counts=` and `--parts=` out of the arguments; false on a value it does not know.
bool takeSummaryOptions(int& argc, char** argv, SummaryChoice& choice)
{
    static const std::set<std::string> known{"decode", "memory", "frame", "merge"};
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg.rfind("--counts=", 0) == 0) {
            choice.counts.clear();
            for (const std::string& item : listOf(argv[i] + 9)) {
                char* end = nullptr;
                const long count = std::strtol(item.c_str(), &end, 10);
                if (*end != '\0' || count < 1 || count > 10'000'000) {
                    std::fprintf(stderr, "--counts: not a fleet size: %s\n", item.c_str());
                    return false;
                }
                choice.counts.push_back(int(count));
            }
        } else if (arg.rfind("--parts=", 0) == 0) {
            choice.parts.clear();
            for (const std::string& item : listOf(argv[i] + 8)) {
                if (!known.count(item)) {
                    std::fprintf(stderr, "--parts: one of decode, memory, frame, merge, not %s\n", item.c_str());
                    return false;
                }
                choice.parts.insert(item);
            }
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return true;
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
    vantorel::SummaryChoice choice;
    if (!vantorel::takeSummaryOptions(argc, argv, choice))
        return 1;
    // Options of Google Benchmark pick runs of their own: the summary is left out then.
    if (!given("--benchmark_"))
        vantorel::summary(choice);
    if (given("--summary-only"))
        return 0;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
