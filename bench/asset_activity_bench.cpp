// The asset activity tab's hot paths: the first merge of a 31-day history (a record every 10 s,
// about 270,000, with a CAN fuel level every minute) with 300 trip summaries and 200 journal
// events; the re-merge a trip follow-up runs every 3 s on the kept history; a 92-day insights
// reply read and checked; a 92-day insights chart painted.

#include "live_map/activity/asset_activity.h"
#include "live_map/activity/asset_insights.h"
#include "live_map/activity/asset_insights_chart.h"
#include "live_map/activity/asset_insights_format.h"
#include "live_map/activity/native_asset_activity_api.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace vantorel {
namespace {

// Generates fixed, repeatable input in memory and times the activity and insights code on it with
// Google Benchmark. One daily timetable drives the history's movement, its fuel levels and the
// trip summaries, so their times agree. The reply bytes, summaries and journal are built once and
// shared by the two merge benchmarks, which parse the bytes into a history themselves; the
// insights benchmarks build their own input before their loops. The budget counters are only
// printed beside the results, and nothing here compares them with the measured time. The start
// second is a UTC midnight, which the time-of-day arithmetic relies on.
constexpr qint64 firstSecond = 1714521600; // 1 May 2024 00:00 UTC
constexpr int days = 31;

std::string iso(qint64 second)
{
    return QDateTime::fromSecsSinceEpoch(second, Qt::UTC).toString(Qt::ISODate).toStdString();
}

/// Ten trips a working day from 07:00: 48 minutes of driving, then 12 minutes parked; the tank
/// drains while driving and is filled at 12:30.
bool driving(qint64 second)
{
    // The epoch second modulo 86400 is the UTC time of day, so the timetable repeats on each of
    // the 31 days, weekends included.
    const int ofDay = int(second % 86400);
    if (ofDay < 7 * 3600 || ofDay >= 17 * 3600)
        return false;
    // Seconds into the current hourly trip: 07:47:50 gives 2870 and is driving, 07:48:00 gives
    // 2880 and is parked.
    return (ofDay - 7 * 3600) % 3600 < 48 * 60;
}

QByteArray historyReply()
{
    QByteArray out(R"({"data":{"idle_settings":{"radius_m":50,"min_minutes":5},"device_records_geojson":{"type":"FeatureCollection","features":[)");
    double longitude = 153.0;
    for (qint64 i = 0; i < qint64(days) * 8640; ++i) {
        const qint64 at = firstSecond + i * 10;
        const bool moving = driving(at);
        // A day has 2,880 moving records, so longitude grows by 0.576 degrees a day and ends near
        // 170.86 after 31 days. Beyond 46 days it would pass 180.
        longitude += moving ? 0.0002 : 0;
        const int ofDay = int(at % 86400);
        // Ignition stays on through the 12-minute halts between trips, so the history holds
        // stationary spells with the engine on that outlast the reply's min_minutes of 5, as well
        // as ignition-off nights.
        const bool on = ofDay >= 7 * 3600 && ofDay < 17 * 3600;
        // The separator goes before each record except the first, which keeps the array free of a
        // trailing comma.
        out.append(i ? "," : "");
        out.append(R"({"type":"Feature","geometry":{"type":"Point","coordinates":[)" + QByteArray::number(longitude, 'f', 6)
                   + R"(,-27.5]},"properties":{"record_time":")" + QByteArray::fromStdString(iso(at))
                   + R"(","ignition_input_status":)" + (on ? "true" : "false") + "}}");
    }
    // Closes the feature list and its collection, then opens the CAN records as a sibling object
    // inside "data".
    out.append(R"(]},"canbus_records":{)");
    double litres = 300;
    for (qint64 minute = 0; minute < qint64(days) * 1440; ++minute) {
        const qint64 at = firstSecond + minute * 60;
        const int ofDay = int(at % 86400);
        // Tested before driving() because 12:30 falls inside the 12:00 trip; in the other order
        // the tank would drain here instead of filling. Five minutes at 30 L add 150 L. On the
        // first day 300 L falls to 192, rises to 342 and ends at 260; from the sixth day the tank
        // touches the 20 L floor before each fill.
        if (ofDay >= 12 * 3600 + 30 * 60 && ofDay < 12 * 3600 + 35 * 60)
            litres = std::min(400.0, litres + 30);
        else if (driving(at))
            litres = std::max(20.0, litres - 0.4);
        out.append(minute ? "," : "");
        // Keys run from "1" to "44640", one per minute. The second literal needs its own delimiter
        // because the field name contains a bracket followed by a quote, which would end a plain
        // raw string early.
        out.append("\"" + QByteArray::number(minute + 1) + R"(":{"record_time":")" + QByteArray::fromStdString(iso(at))
                   + R"x(","can_data_decoded":{"fields":{"Fuel Level (L)":{"value":)x" + QByteArray::number(litres, 'f', 1)
                   + "}}}}");
    }
    out.append("}}}");
    return out;
}

Json tripSummaries()
{
    Json items = Json::array();
    // 31 days of ten trips would give 310, so the cap of 300 is reached after day 30, and the
    // drives of 31 May have no summary.
    for (int day = 0; day < days && items.size() < 300; ++day)
        for (int trip = 0; trip < 10 && items.size() < 300; ++trip) {
            const qint64 start = firstSecond + day * 86400 + 7 * 3600 + trip * 3600;
            items.push_back({{"type", "movement"},
                             {"start", iso(start)},
                             {"end", iso(start + 48 * 60)},
                             {"distance_km", 31.2},
                             {"duration_seconds", 48 * 60},
                             {"start_address", "Depot, 1 Main St"}});
        }
    return Json{{"state", "ready"}, {"items", items}};
}

QList<AssetActivityItem> journal()
{
    static const AssetActivityKind kinds[] = {AssetActivityKind::prestart, AssetActivityKind::defect,
                                              AssetActivityKind::alert, AssetActivityKind::driverid};
    QList<AssetActivityItem> items;
    for (int i = 0; i < 200; ++i) {
        AssetActivityItem item;
        item.kind = kinds[i % 4];
        item.id = assetActivityKindName(item.kind) + QLatin1Char(':') + QString::number(i);
        item.title = QStringLiteral("Journal event");
        // Events are 13,392 s apart (2,678,400 / 200), so the last one still falls inside the
        // window. The factor turns seconds into microseconds, the unit the window bounds use too.
        item.start = (firstSecond + qint64(i) * (days * 86400 / 200)) * 1000000;
        items.append(item);
    }
    return items;
}

struct Fixture
{
    QByteArray reply = historyReply();
    Json trips = tripSummaries();
    QList<AssetActivityItem> events = journal();
    HistoryTimeUs start = firstSecond * 1000000;
    HistoryTimeUs end = (firstSecond + days * 86400) * 1000000;
};

const Fixture& fixture()
{
    // Built on the first call, which both callers make before their timed loop, so its cost stays
    // out of the results. A run filtered to the insights benchmarks does not build it at all.
    static const Fixture f;
    return f;
}

// The first merge of a load: the history is fresh, nothing derived from it is kept yet.
void mergeAssetActivity31Days(benchmark::State& state)
{
    const Fixture& f = fixture();
    qsizetype items = 0;
    std::optional<AssetHistory> history;
    for (auto _ : state) {
        // Reading the reply and letting go of the last one are not the merge's.
        state.PauseTiming();
        // Frees the previous history before the next is parsed, so two of them are not held in
        // memory at once.
        history.reset();
        history = AssetHistory::fromBytes(f.reply);
        state.ResumeTiming();
        const QList<AssetActivityItem> merged = mergeAssetActivity(history, f.events, &f.trips, f.start, f.end);
        items = merged.size();
        benchmark::DoNotOptimize(merged.data());
    }
    state.counters["items"] = double(items);
    state.counters["budget_ms"] = 80;
}
// The count is fixed because the library otherwise picks it from the timed part alone, and each
// round also pays for an untimed parse of the whole reply.
BENCHMARK(mergeAssetActivity31Days)->Unit(benchmark::kMillisecond)->Iterations(8)->MeasureProcessCPUTime();

// A trip follow-up (refreshTrips): new summaries merged with what the load kept of the same
// history, its stops and refuels.
void refreshTripsRemerge(benchmark::State& state)
{
    const Fixture& f = fixture();
    const std::optional<AssetHistory> history = AssetHistory::fromBytes(f.reply);
    // Derived once outside the loop, so the timed call takes the overload that receives these
    // items ready-made.
    const AssetActivityHistoryItems kept = assetActivityHistoryItems(history);
    for (auto _ : state) {
        const QList<AssetActivityItem> merged = mergeAssetActivity(history, kept, f.events, &f.trips, f.start, f.end);
        benchmark::DoNotOptimize(merged.data());
    }
    state.counters["budget_ms"] = 20;
}
BENCHMARK(refreshTripsRemerge)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Expects at least one day: with 0 the window would end on 31 December 2023, before it starts.
Json insightsReply(int dayCount)
{
    Json fuel = Json::array();
    Json use = Json::array();
    Json energy = Json::array();
    // Must match the "from" text written into the window below, which is a separate literal.
    const QDate from(2024, 1, 1);
    double consumed = 0;
    double operating = 0;
    double idle = 0;
    double moving = 0;
    for (int i = 0; i < dayCount; ++i) {
        const std::string date = from.addDays(i).toString(Qt::ISODate).toStdString();
        // Totals grow together with the rows, so they agree with them for whatever day count is
        // asked. Each day's 300 operating minutes are its 40 idle plus 260 moving.
        consumed += 20.5;
        operating += 300;
        idle += 40;
        moving += 260;
        fuel.push_back({{"date", date}, {"fuel_consumed_l", 20.5}, {"fuel_refuelled_l", 0}, {"suspected_drain_l", 0},
                        {"refuel_events", 0}, {"drain_events", 0}, {"level", 55}, {"litres_available", true},
                        {"last_reading_at", date + "T10:00:00Z"}});
        use.push_back({{"source", "daily_rollup"}, {"date", date}, {"operating_minutes", 300}, {"idle_minutes", 40},
                       {"moving_minutes", 260}, {"updated_at", date + "T23:10:00Z"}});
        energy.push_back({{"date", date}, {"min_value", 20}, {"max_value", 90}, {"avg_value", 55}, {"last_value", 60},
                          {"samples", 48}});
    }
    // The window's last day is included, hence the minus one: 92 days from 1 January 2024 end on 1
    // April, the date of the last row.
    const std::string to = from.addDays(dayCount - 1).toString(Qt::ISODate).toStdString();
    return Json{{"version", 1},
                {"window", {{"from", "2024-01-01"}, {"to", to}, {"timezone", "UTC"}, {"granularity", "calendar_day"}}},
                {"website_user_id", "42"}, {"asset_id", "7"}, {"client_id", "1"},
                {"fuel", {{"rows", fuel}, {"state", "ready"}, {"level_mode", "pct"}, {"latest_level", 55},
                          {"has_any_data", true}, {"litres_available", true},
                          {"totals", {{"consumed", consumed}, {"refuelled", 0}, {"drained", 0}, {"refuel_events", 0},
                                      {"drain_events", 0}, {"days", dayCount}}}}},
                {"utilisation", {{"rows", use}, {"state", "ready"}, {"data_timezone", "UTC"},
                                 {"idle_definition", {{"radius_m", 150}, {"min_minutes", 5}}},
                                 {"totals", {{"operating_minutes", operating}, {"idle_minutes", idle},
                                             {"moving_minutes", moving}, {"utilisation_pct", 88.2}}}}},
                {"energy", {{"metric_key", "ev_soc_pct"}, {"unit", "%"}, {"rows", energy}, {"state", "ready"},
                            {"has_any_data", true}, {"low_threshold", 30}, {"critical_threshold", 20},
                            {"latest_percent", 60}, {"energy_kwh_available", false}}}};
}

// A 92-day reply, already decoded, read and checked whole.
void insightsParse92Days(benchmark::State& state)
{
    const Json reply = insightsReply(92);
    for (auto _ : state) {
        const NativeAssetInsights insights = NativeAssetInsights::fromJson(reply);
        benchmark::DoNotOptimize(insights.fuel.rows.data());
    }
    state.counters["budget_us"] = 2000;
}
BENCHMARK(insightsParse92Days)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

AssetInsightsChartInput chart92Days(bool line)
{
    AssetInsightsChartInput input;
    input.from = QDate(2024, 1, 1);
    input.to = input.from.addDays(91);
    input.colours = {Qt::darkBlue, QColor(0xFF, 0xA0, 0x00), QColor(0x21, 0x96, 0xF3)};
    input.line = line;
    // Skipped days are left out rather than added as zeros: days 4, 13 and so on to 85, ten in
    // all, leaving 82 points.
    for (int i = 0; i < 92; ++i)
        if (i % 9 != 4) // a day without a summary now and then breaks the line
            input.points.append({input.from.addDays(i), {40.0 + i % 17, 30.0, 200.0}});
    return input;
}

// The chart's shapes worked out for its size and painted by the software scene graph's painter.
void chartPaint92Days(benchmark::State& state)
{
    const AssetInsightsChartInput input = chart92Days(state.range(0) != 0);
    QImage canvas(420, 140, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Clears the last round's picture, so each round paints on the same background; the fill
        // is part of the measured time.
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        paintInsightsChart(painter, insightsChartScene(input, canvas.size()), input, Qt::lightGray);
    }
    state.counters["budget_us"] = 1000;
}
// Runs twice, reported as line:1 and line:0, the argument choosing the input's line flag.
BENCHMARK(chartPaint92Days)->Arg(1)->Arg(0)->ArgName("line")->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace
} // namespace vantorel

int main(int argc, char** argv)
{
    // Created first because Qt needs the application object for fonts and text, and because it
    // removes Qt's own options from argv before the benchmark library reads the rest.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
