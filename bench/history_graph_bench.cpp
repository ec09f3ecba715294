// The usage graph and the raw data table of a loaded history of 1, 31 and 92 days (a record every
// 10 s with the ten numeric keys, about 800,000 at 92 days; a CAN record every 40 s with 40
// decoded fields, about 200,000 at 92 days). Arguments: days and CAN
// fields, to measure one span only; "frames" and days (31 unless given): the data list's rows
// scrolled offscreen for 600 frames, a flick of four rows a frame and the scroll bar dragged
// through the whole list; "profile", days and a part ("series", "records", "can", "columns" or a
// column id to sort by): that part alone, for a profiler (ONE_THREAD in the environment keeps it
// on one thread). Each figure is printed on a line of its own, as the wall time and the processor
// time of every thread of the process (the series are built on a few threads), the best of a few
// runs.

#include "live_map/history_data/asset_history.h"
#include "live_map/history_graph/history_chart_series.h"
#include "live_map/history_graph/history_data_columns.h"
#include "live_map/history_graph/history_data_list.h"

#include "frame_times.h"
#include "support/qml/qml_harness.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThreadPool>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_LiveMapHistoryGraph();

namespace vantorel {
namespace {

constexpr qint64 startSeconds = 1714521600; // 1 May 2024 00:00 UTC
constexpr int recordStep = 10;
constexpr int canStep = 40;

qint64 processCpuUs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
}

struct Timing
{
    double wallMs = 0;
    double cpuMs = 0;
};

/// The best wall time of `runs` runs, with that run's processor time.
Timing best(int runs, const std::function<void()>& work)
{
    Timing out{1e18, 0};
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer wall;
        const qint64 cpu = processCpuUs();
        wall.start();
        work();
        const double ms = double(wall.nsecsElapsed()) / 1e6;
        if (ms < out.wallMs)
            out = {ms, double(processCpuUs() - cpu) / 1000};
    }
    return out;
}

QByteArray iso(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate).toLatin1();
}

QByteArray reply(int days, int canFields, bool withRecords = true)
{
    QByteArray out;
    const int records = withRecords ? days * 86400 / recordStep : 0;
    const int cans = days * 86400 / canStep;
    out.reserve(qsizetype(records) * 420 + qsizetype(cans) * canFields * 48);
    out.append(R"({"data":{"device_records_geojson":{"type":"FeatureCollection","features":[)");
    double lat = -27.5;
    for (int i = 0; i < records; ++i) {
        const qint64 at = startSeconds + qint64(i) * recordStep;
        const int secondOfDay = int(at % 86400);
        const bool on = secondOfDay >= 7 * 3600 && secondOfDay < 17 * 3600;
        if (on)
            lat += 0.0001;
        if (i > 0)
            out.append(',');
        out.append(R"({"type":"Feature","geometry":{"type":"Point","coordinates":[153.02,)");
        out.append(QByteArray::number(lat, 'f', 6));
        out.append(R"(]},"properties":{"record_time":")");
        out.append(iso(at));
        out.append(R"(","ignition_input_status":)");
        out.append(on ? "true" : "false");
        out.append(R"(,"speed":)");
        out.append(on ? QByteArray::number(30 + i % 50) : "0");
        out.append(R"(,"external_voltage":)");
        out.append(QByteArray::number(on ? 13800 + i % 300 : 12500 - i % 200));
        out.append(R"(,"battery_voltage":)");
        out.append(QByteArray::number(4.1 - (i % 40) * 0.005, 'f', 3));
        out.append(R"(,"temperature":)");
        out.append(QByteArray::number(20 + (i % 150) * 0.1, 'f', 1));
        out.append(R"(,"altitude":)");
        out.append(QByteArray::number(40 + i % 90));
        out.append(R"(,"cellular_quality":)");
        out.append(QByteArray::number(60 + i % 40));
        for (int a = 1; a <= 4; ++a) {
            out.append(",\"analogue_input_");
            out.append(QByteArray::number(a));
            out.append("\":");
            out.append(QByteArray::number((i * a) % 1000 * 0.01, 'f', 2));
        }
        out.append(R"(,"nested":{"io":{"din1":)");
        out.append(on ? "1" : "0");
        out.append("}}}}");
    }
    out.append(R"(]},"canbus_records":[)");
    for (int i = 0; i < cans; ++i) {
        if (i > 0)
            out.append(',');
        out.append(R"({"id":"can-)");
        out.append(QByteArray::number(i));
        out.append(R"(","record_time":")");
        out.append(iso(startSeconds + qint64(i) * canStep + 5));
        out.append(R"(","can_data_decoded":{"fields":{)");
        for (int f = 0; f < canFields; ++f) {
            if (f > 0)
                out.append(',');
            out.append("\"Signal ");
            out.append(QByteArray::number(f));
            out.append(R"(":{"value":)");
            // A no-data word now and then, and some fields in only some records.
            if ((i + f) % 97 == 0)
                out.append(R"("n/a")");
            else
                out.append(QByteArray::number((i * (f + 3)) % 5000 * 0.1, 'f', 1));
            out.append(R"(,"measure":"u)");
            out.append(QByteArray::number(f % 7));
            out.append("\"}");
        }
        out.append("}}}");
    }
    out.append("]}}");
    return out;
}

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

/// The heap a loaded history's CAN records hold, a decoded field.
void canMemory(int days, int canFields)
{
    const QByteArray text = reply(days, canFields, false);
    const std::size_t before = heapInUse();
    const AssetHistory history = AssetHistory::fromBytes(text);
    const std::size_t held = heapInUse() - before;
    const double fields = double(history.canRecords().size()) * canFields;
    std::printf("%d days: the CAN records held: %.1f MB, %.0f bytes a decoded field (%lld records of %d fields)\n", days,
                double(held) / 1e6, double(held) / fields, qlonglong(history.canRecords().size()), canFields);
}

void runSpan(int days, int canFields)
{
    canMemory(days, canFields);
    const AssetHistory history = AssetHistory::fromBytes(reply(days, canFields));
    std::printf("%d days: %lld records, %lld CAN records with %d decoded fields\n", days,
                qlonglong(history.records().size()), qlonglong(history.canRecords().size()), canFields);

    HistoryChartSeriesList series;
    const Timing built = best(3, [&] { series = historySeries(history); });
    std::printf("%d days: historySeries (%lld series, once per history): %.1f ms wall, %.1f ms processor (limit 400 ms)\n",
                days, qlonglong(series.size()), built.wallMs, built.cpuMs);

    const Timing records = best(3, [&] { history_chart::recordSeries(history.records()); });
    const Timing cans = best(3, [&] { history_chart::canSeries(history.canRecords()); });
    std::printf("%d days: of which the records' series %.1f ms wall, %.1f ms processor; the CAN series %.1f ms wall, %.1f ms processor\n",
                days, records.wallMs, records.cpuMs, cans.wallMs, cans.cpuMs);

    const HistoryGraphWindow full = *historyGraphFullWindow(series, history);
    const auto& speed = series.first();
    // Uncached: each run asks for another start, a microsecond apart.
    int shift = 0;
    const Timing drawing = best(9, [&] { ++shift; speed->drawingPoints(1920, full.start - shift, full.span() + shift); });
    std::printf("%d days: drawingPoints, 1,920 px over the full window, uncached: %.2f ms wall, %.2f ms processor (limit 5 ms)\n",
                days, drawing.wallMs, drawing.cpuMs);
    const auto& can = series.last();
    const Timing canDrawing = best(9, [&] { ++shift; can->drawingPoints(1920, full.start - shift, full.span() + shift); });
    std::printf("%d days: drawingPoints of a CAN series, 1,920 px over the full window, uncached: %.2f ms wall, %.2f ms processor\n",
                days, canDrawing.wallMs, canDrawing.cpuMs);

    // A drag across the middle third: every frame a new window for three plots 1,280 px wide,
    // their statistics, and the overview's samples (512 over the full window, cached).
    const std::shared_ptr<const HistoryChartSeries> plots[3] = {series[0], series[1], series.last()};
    const qint64 span = full.span() / 3;
    // The overview was drawn when the graph was shown, before any drag.
    plots[0]->drawingPoints(512, full.start, full.span());
    std::vector<double> frames;
    std::vector<double> frameCpu;
    for (int frame = 0; frame < 120; ++frame) {
        const HistoryTimeUs start = full.start + span / 2 + qint64(frame) * span / 240;
        const Timing one = best(1, [&] {
            for (const auto& plot : plots) {
                plot->drawingPoints(1280, start, span);
                plot->statistics(start, start + span);
            }
            plots[0]->drawingPoints(512, full.start, full.span());
        });
        frames.push_back(one.wallMs);
        frameCpu.push_back(one.cpuMs);
    }
    std::sort(frames.begin(), frames.end());
    std::sort(frameCpu.begin(), frameCpu.end());
    std::printf("%d days: one drag frame (three plots, their statistics and the overview): median %.2f ms, slowest %.2f ms wall; processor median %.2f ms, slowest %.2f ms (limit 8 ms)\n",
                days, frames[frames.size() / 2], frames.back(), frameCpu[frameCpu.size() / 2], frameCpu.back());
    series.clear();

    qsizetype columnCount = 0;
    const Timing columns = best(3, [&] { columnCount = historyDataColumns(history).size(); });
    std::printf("%d days: historyDataColumns (%lld columns): %.1f ms wall, %.1f ms processor (limit 150 ms)\n", days,
                qlonglong(columnCount), columns.wallMs, columns.cpuMs);

    HistoryDataListState table(history, {}, [] { return QString(); });
    table.setZone(QTimeZone(10 * 3600));
    const Timing firstSearch = best(1, [&] {
        table.setQuery(QStringLiteral("1"));
        table.sortedRecords();
    });
    std::printf("%d days: the first search, building every record's search text once: %.1f ms wall, %.1f ms processor\n",
                days, firstSearch.wallMs, firstSearch.cpuMs);
    const QString typed = QStringLiteral("2024-05-0");
    std::vector<double> keys;
    std::vector<double> keyCpu;
    for (int i = 1; i <= typed.size(); ++i) {
        const Timing key = best(1, [&] {
            table.setQuery(typed.left(i));
            table.sortedRecords();
        });
        keys.push_back(key.wallMs);
        keyCpu.push_back(key.cpuMs);
    }
    std::sort(keys.begin(), keys.end());
    std::sort(keyCpu.begin(), keyCpu.end());
    std::printf("%d days: a keystroke in the search (filter and sort by time): median %.1f ms, slowest %.1f ms wall; processor median %.1f ms, slowest %.1f ms (limit 30 ms)\n",
                days, keys[keys.size() / 2], keys.back(), keyCpu[keyCpu.size() / 2], keyCpu.back());
    // A date before the history: no record holds it, so every record's text is read to its end.
    int missed = 0;
    const Timing miss = best(3, [&] {
        table.setQuery(QStringLiteral("2024-04-") + QString::number(++missed));
        table.sortedRecords();
    });
    std::printf("%d days: a keystroke no record matches (all the search text read): %.1f ms wall, %.1f ms processor (limit 30 ms)\n",
                days, miss.wallMs, miss.cpuMs);
    table.setQuery(QString());
    Timing slowestSort;
    QString slowestColumn;
    for (const QString& id : {QStringLiteral("speed"), QStringLiteral("event"), QStringLiteral("coordinates"),
                              QStringLiteral("deviceTime"), historyDataRawColumnId({QStringLiteral("temperature")})}) {
        table.sortBy(id);
        const Timing sorted = best(1, [&] { table.sortedRecords(); });
        if (sorted.wallMs > slowestSort.wallMs) {
            slowestSort = sorted;
            slowestColumn = id;
        }
    }
    std::printf("%d days: a sort by a column (slowest of five, %s): %.1f ms wall, %.1f ms processor (limit 200 ms)\n",
                days, qPrintable(table.columnLabel(slowestColumn)), slowestSort.wallMs, slowestSort.cpuMs);
}

std::string loadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + ' ' + five + ' ' + fifteen;
}

/// The data list of a loaded history in an offscreen window, its rows scrolled frame by frame.
int rowFrames(int days)
{
    qml_register_types_Vantorel_Theme();
    qml_register_types_Vantorel_LiveMapHistoryGraph();
    std::printf("load average before: %s\n", loadAverage().c_str());
    const AssetHistory history = AssetHistory::fromBytes(reply(days, 10));
    HistoryDataListState state(history, {}, [] { return QString(); });
    state.setZone(QTimeZone(10 * 3600));
    testing::QmlHarness harness(QSize(1400, 900));
    if (!harness.loadInline("import QtQuick\nimport Vantorel.LiveMapHistoryGraph\nHistoryDataList {}\n",
                            {{QStringLiteral("listState"), QVariant::fromValue(&state)}})) {
        std::fprintf(stderr, "the data list did not load: %s\n", qPrintable(harness.problems().join(u'\n')));
        return 1;
    }
    QQuickItem* rows = harness.findInWindow(QStringLiteral("history-data-rows"));
    if (!rows || !harness.waitForFrame()) {
        std::fprintf(stderr, "the data list drew no frame\n");
        return 1;
    }
    const double rowHeight = harness.root()->property("rowHeight").toDouble();
    const double range = rows->property("contentHeight").toDouble() - rows->height();
    const qsizetype count = history.records().size();
    if (rowHeight <= 0 || range < rowHeight * double(count - 100)) {
        std::fprintf(stderr, "the list holds %.0f px of rows, not %lld rows\n", range, qlonglong(count));
        return 1;
    }
    std::printf("%d days: data list, %lld rows of %.0f px, %lld columns shown\n", days, qlonglong(count), rowHeight,
                qlonglong(state.visibleColumns().size()));
    std::printf("%d days: data list rows, flick of 4 rows a frame:        ", days);
    bench::printFrameTimes(bench::timedFrames(*harness.window(), [&](int frame) {
        rows->setProperty("contentY", 4 * rowHeight * (frame + 1));
    }));
    std::printf("\n%d days: data list rows, scroll bar through the list:  ", days);
    bench::printFrameTimes(bench::timedFrames(*harness.window(), [&](int frame) {
        rows->setProperty("contentY", range * (frame + 1) / 620.0);
    }));
    std::printf(" (60 fps is 16.7 ms)\nload average after: %s\n", loadAverage().c_str());
    const QStringList problems = harness.problems();
    for (const QString& problem : problems)
        std::fprintf(stderr, "QML: %s\n", qPrintable(problem));
    return problems.isEmpty() ? 0 : 1;
}

/// One part only, for a profiler: "series", "records", "can", "columns" or a sort column's id.
int profilePart(int days, const QByteArray& part)
{
    // With "one thread" in the environment the pool is kept busy, so that everything runs on
    // this thread and a profiler's collection toggled on a function sees all of it.
    QSemaphore release;
    if (qEnvironmentVariableIsSet("ONE_THREAD")) {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        QThreadPool::globalInstance()->start([&release] { release.acquire(); });
    }
    const auto done = qScopeGuard([&release] { release.release(); });
    const AssetHistory history = AssetHistory::fromBytes(reply(days, 40));
    std::printf("%d days: %lld records, %lld CAN records\n", days, qlonglong(history.records().size()),
                qlonglong(history.canRecords().size()));
    Timing timing;
    if (part == "series")
        timing = best(3, [&] { historySeries(history); });
    else if (part == "records")
        timing = best(3, [&] { history_chart::recordSeries(history.records()); });
    else if (part == "can")
        timing = best(3, [&] { history_chart::canSeries(history.canRecords()); });
    else if (part == "columns")
        timing = best(3, [&] { historyDataColumns(history); });
    else if (const std::optional<HistoryDataColumn> column = historyDataColumnFromId(QString::fromUtf8(part)))
        timing = best(3, [&] { historyDataSortedOrder(history.records(), *column, false); });
    else
        return 1;
    std::printf("%d days: %s: %.1f ms wall, %.1f ms processor\n", days, part.constData(), timing.wallMs, timing.cpuMs);
    return 0;
}

} // namespace
} // namespace vantorel

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "frames")
        return vantorel::rowFrames(argc > 2 ? QByteArray(argv[2]).toInt() : 31);
    if (argc > 3 && QByteArray(argv[1]) == "profile")
        return vantorel::profilePart(QByteArray(argv[2]).toInt(), argv[3]);
    QList<std::pair<int, int>> spans{{1, 40}, {31, 40}, {92, 40}};
    if (argc > 1)
        spans = {{QByteArray(argv[1]).toInt(), argc > 2 ? QByteArray(argv[2]).toInt() : 40}};
    for (const auto& [days, fields] : spans)
        vantorel::runSpan(days, fields);
    return 0;
}
