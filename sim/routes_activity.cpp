/*
 * Answers two read-only JSON endpoints about one asset: a journal of the operational events of its
 * working days, and daily fuel, utilisation and battery figures. The journal is laid out from a
 * fixed table of events and the figures are computed from the date, so no rows are stored
 * anywhere. Both handlers resolve the asset first, then check the window asked for, then build the
 * rows. The simulator's clock decides which events and days have come yet, and days are cut at UTC
 * midnight in both.
 */
#include "sim/platform_simulator.h"
#include "sim/request_context.h"
#include "sim/route_values.h"
#include "sim/routes.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace vantorel::sim {
namespace {

using nlohmann::json;
using namespace route_values;

/// One event of the asset's working day: its kind, its hour and minute, how long it lasts (0 for
/// an instant) and its texts.
struct DayEvent
{
    // Becomes the prefix of the event's id; journalItems also compares it with "prestart" and
    // "defect" to treat those two apart.
    const char* kind;
    // Counted from UTC midnight of the day, so 5 hours and 40 minutes puts the event at 05:40 UTC.
    qint64 offsetMs;
    qint64 lengthMs;
    // Title and subtitle go into JSON strings as they are, so they must not be null; an event
    // without a subtitle has "".
    const char* title;
    const char* subtitle;
    // May be nullptr, which the reply shows as a JSON null.
    const char* status;
};

// The rows stand in order of their offsets, each within one day. journalItems appends them in this
// order, which keeps its list sorted by time, and the cut to the limit relies on that.
const DayEvent dayEvents[] = {
    {"prestart", 5 * hourMs + 40 * 60000, 6 * 60000, "Pre-start checklist", "Daily vehicle check", "passed"},
    {"driverid", 5 * hourMs + 50 * 60000, 0, "Driver identified", "Tag 04A1 at the depot", nullptr},
    {"defect", 9 * hourMs + 15 * 60000, 0, "Defect reported", "Left mirror cracked", "open"},
    {"alert", 11 * hourMs + 5 * 60000, 0, "Harsh braking", "", "acknowledged"},
    {"workorder", 13 * hourMs, 2 * hourMs, "Work order", "Replace left mirror", "in progress"},
    {"service", 16 * hourMs + 30 * 60000, 45 * 60000, "Service", "250 hour service", "completed"},
};

/// The journal of operational events of an asset: the same working day on every day of the
/// window, each event with a numbered id of its kind. Only what has happened by `now` is
/// recorded: a later event is not in it yet, and one still going on has no end.
json journalItems(int assetId, qint64 start, qint64 end, qint64 now, const std::string& defectTitle)
{
    json items = json::array();
    // The division drops the time of day. A window from 10:00 therefore starts its loop at that
    // day's midnight, and the test below leaves out the day's earlier events.
    const qint64 firstDay = start / dayMs * dayMs;
    for (qint64 day = firstDay; day < end; day += dayMs) {
        for (const DayEvent& e : dayEvents) {
            const qint64 at = day + e.offsetMs;
            // The window holds its start but not its end, so two windows that touch don't both
            // report an event on their border. An event due exactly now is in.
            if (at < start || at >= end || at > now)
                continue;
            // Asset 12 on day 20001 since the epoch gets 12 * 10000 + 1 = 120001. The day's events
            // share this number, and the kind in front tells their ids apart.
            const qint64 number = qint64(assetId) * 10000 + (day / dayMs) % 10000;
            const std::string id = std::string(e.kind) + ":" + std::to_string(number);
            // The end appears once it has been reached: the two-hour work order of 13:00 has a
            // null end at 14:00 and its end from 15:00 on. A defect takes the simulator's title
            // when one is set.
            json item{{"kind", e.kind},
                      {"id", id},
                      {"occurred_at", isoMs(at)},
                      {"ended_at", e.lengthMs && at + e.lengthMs <= now ? json(isoMs(at + e.lengthMs)) : json(nullptr)},
                      {"title", std::string(e.kind) == "defect" && !defectTitle.empty() ? defectTitle : e.title},
                      {"subtitle", e.subtitle},
                      {"status", e.status ? json(e.status) : json(nullptr)},
                      {"metadata", json::object()}};
            if (std::string(e.kind) == "prestart")
                item["metadata"]["source_id"] = std::to_string(number);
            items.push_back(std::move(item));
        }
    }
    return items;
}

// Checks the asset, window, time zone and limit in that order and answers with the first refusal;
// only then is the journal built, cut to the limit and wrapped.
SimResponse nativeAssetActivity(RequestContext& ctx)
{
    const auto found = scopedAsset(ctx, false);
    if (std::holds_alternative<SimResponse>(found))
        return std::get<SimResponse>(found);
    const FleetAsset& asset = *std::get<const FleetAsset*>(found);
    const QUrlQuery& query = ctx.request.query;
    const auto start = utcTime(query.queryItemValue(QStringLiteral("start_date_time"), QUrl::FullyDecoded));
    const auto end = utcTime(query.queryItemValue(QStringLiteral("end_date_time"), QUrl::FullyDecoded));
    // Both times are tested for presence before they are read. The upper bound also limits how
    // many days journalItems walks through.
    if (!start || !end || *end <= *start || *end - *start > maxWindowMs)
        return badRequest(QStringLiteral("start_date_time and end_date_time must be a UTC window of at most 92 days."));
    // The time zone is checked for form and echoed in the window; it does not move the day
    // boundaries or the events.
    const QString timezone = query.queryItemValue(QStringLiteral("selected_timezone"), QUrl::FullyDecoded);
    if (timezone.trimmed().isEmpty() || timezone.size() > 100)
        return badRequest(QStringLiteral("selected_timezone must name a time zone."));
    const std::optional<qint64> limit = id(query.queryItemValue(QStringLiteral("limit")), 3, 200);
    if (!limit)
        return badRequest(QStringLiteral("limit must be a whole number from 1 to 200."));

    json items = journalItems(asset.id, *start, *end, ctx.sim.clock().nowMs(), ctx.sim.defectTitle());
    // Over the limit the latest events are kept.
    const bool truncated = qint64(items.size()) > *limit;
    // The list is in time order, so erasing from the front drops the oldest: 10 events with a
    // limit of 4 lose the first 6. The flag is taken before the cut, when the size still shows it.
    if (truncated)
        items.erase(items.begin(), items.end() - *limit);
    // Turns the last event into one of a kind the journal does not have. The number of items stays
    // the same, except that an empty journal gets one item and so reports "ready".
    if (ctx.sim.takeActivityBroken()) {
        // A trip is never an operational event.
        json broken = items.empty() ? json{{"occurred_at", isoMs(*start)}, {"metadata", json::object()}} : items.back();
        broken["kind"] = "trip";
        broken["id"] = "trip:1";
        broken["title"] = "Trip";
        broken["subtitle"] = "";
        // The last item was copied above, so it can go; an empty list has no last item to erase.
        if (!items.empty())
            items.erase(items.end() - 1);
        items.push_back(std::move(broken));
    }
    return SimResponse::json({{"version", 1},
                              {"state", items.empty() ? "empty" : "ready"},
                              {"window", {{"start", isoMs(*start)}, {"end", isoMs(*end)}, {"timezone", timezone.toStdString()}}},
                              {"items", items},
                              {"item_limit", *limit},
                              {"truncated", truncated},
                              {"website_user_id", std::to_string(ctx.account()->websiteUserId)},
                              {"asset_id", std::to_string(asset.id)},
                              {"client_id", std::to_string(asset.clientId)}});
}

// Takes exactly YYYY-MM-DD and gives nothing for other text. The pattern settles the form and the
// date settles the calendar: 2023-02-30 fits the pattern but is no day.
std::optional<QDate> calendarDay(const QString& text)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(QStringLiteral("\\d{4}-\\d{2}-\\d{2}")));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(text, Qt::ISODate);
    if (!day.isValid() || day.toString(Qt::ISODate) != text)
        return std::nullopt;
    return day;
}

/// The daily fuel, utilisation and battery figures of one asset, cut by UTC calendar days; the
/// same on every read. Days from the asset's first day in service on have figures.
SimResponse nativeAssetInsights(RequestContext& ctx)
{
    const auto found = scopedAsset(ctx, false);
    if (std::holds_alternative<SimResponse>(found))
        return std::get<SimResponse>(found);
    const FleetAsset& asset = *std::get<const FleetAsset*>(found);
    const QUrlQuery& query = ctx.request.query;
    const std::optional<QDate> from = calendarDay(query.queryItemValue(QStringLiteral("from"), QUrl::FullyDecoded));
    const std::optional<QDate> to = calendarDay(query.queryItemValue(QStringLiteral("to"), QUrl::FullyDecoded));
    // Both ends count, so a distance of 91 days is a window of 92, and equal dates ask for one
    // day.
    if (!from || !to || *to < *from || from->daysTo(*to) > 91)
        return badRequest(QStringLiteral("from and to must be calendar days at most 92 days apart."));
    // Only "energy" is looked for among the sections; fuel and utilisation are in the reply
    // whether they are named or not.
    const QStringList sections =
        query.queryItemValue(QStringLiteral("sections"), QUrl::FullyDecoded).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Every third id counts as electric: asset 12 does, asset 13 does not.
    const bool electric = asset.id % 3 == 0;
    const QDate today = QDateTime::fromMSecsSinceEpoch(ctx.sim.clock().nowMs(), Qt::UTC).date();

    json fuelRows = json::array();
    json useRows = json::array();
    json energyRows = json::array();
    double consumed = 0, refuelled = 0, operating = 0, idle = 0, moving = 0;
    int refuels = 0;
    // Stops at today by the simulator's clock, so a window reaching into the future has fewer rows
    // than days.
    for (QDate day = *from; day <= *to && day <= today; day = day.addDays(1)) {
        // Runs from 0 on a Monday to 6 on a Sunday, so the figures repeat weekly. A Wednesday has
        // n = 2: 24.5 litres burnt, 120 refuelled, a level of 50 percent and 300 minutes of
        // operation, 55 of them idle.
        const int n = int(day.toJulianDay() % 7);
        const std::string date = day.toString(Qt::ISODate).toStdString();
        const double burnt = 18.5 + 3 * n;
        const double added = n == 2 ? 120.0 : 0.0;
        const double level = 40.0 + 5 * n;
        consumed += burnt;
        refuelled += added;
        refuels += added > 0 ? 1 : 0;
        fuelRows.push_back({{"date", date},
                            {"fuel_consumed_l", burnt},
                            {"fuel_refuelled_l", added},
                            {"suspected_drain_l", 0.0},
                            {"refuel_events", added > 0 ? 1 : 0},
                            {"drain_events", 0},
                            {"end_fuel_level_pct", level},
                            {"level", level},
                            {"litres_available", true}});
        const double on = 240.0 + 30 * n;
        const double still = 45.0 + 5 * n;
        operating += on;
        idle += still;
        moving += on - still;
        // Today's row names another source than the finished days, since today is still running.
        useRows.push_back({{"source", day == today ? "live_reconstruction" : "daily_rollup"},
                           {"date", date},
                           {"operating_minutes", on},
                           {"idle_minutes", still},
                           {"moving_minutes", on - still}});
        if (electric)
            energyRows.push_back({{"date", date},
                                  {"min_value", 20.0 + n},
                                  {"max_value", 90.0 - n},
                                  {"avg_value", 55.0},
                                  {"last_value", 60.0 + n},
                                  {"samples", 48}});
    }
    // Counts the days asked for, including those without a row yet. The check on the window makes
    // it at least 1, and the utilisation percentage spreads the operating minutes over this many
    // days of 1440 minutes.
    const int days = int(from->daysTo(*to)) + 1;
    json reply{{"version", 1},
               {"window", {{"from", from->toString(Qt::ISODate).toStdString()},
                           {"to", to->toString(Qt::ISODate).toStdString()},
                           {"timezone", "UTC"},
                           {"granularity", "calendar_day"}}},
               {"website_user_id", std::to_string(ctx.account()->websiteUserId)},
               {"asset_id", std::to_string(asset.id)},
               {"client_id", std::to_string(asset.clientId)}};
    json fuel{{"rows", fuelRows},
              {"state", fuelRows.empty() ? "empty" : "ready"},
              {"has_any_data", !fuelRows.empty()},
              {"totals", {{"consumed", consumed}, {"refuelled", refuelled}, {"drained", 0.0},
                          {"refuel_events", refuels}, {"drain_events", 0}, {"days", days}}},
              {"litres_available", true}};
    // The newest row is the last one, since days were added in ascending order; without rows both
    // keys stay out.
    if (!fuelRows.empty()) {
        fuel["level_mode"] = "pct";
        fuel["latest_level"] = fuelRows.back()["level"];
    }
    reply["fuel"] = fuel;
    const double total = operating + 0.0;
    reply["utilisation"] = {{"rows", useRows},
                            {"state", useRows.empty() ? "empty" : "ready"},
                            {"totals", {{"operating_minutes", operating},
                                        {"idle_minutes", idle},
                                        {"moving_minutes", moving},
                                        {"utilisation_pct", days > 0 ? total / (days * 1440.0) * 100 : 0.0}}},
                            {"idle_definition", {{"minimum_minutes", 5}}},
                            {"data_timezone", "UTC"}};
    // Needs both an electric asset and a request that names the section; otherwise the reply has
    // no "energy" key at all.
    if (electric && sections.contains(QStringLiteral("energy"))) {
        json energy{{"metric_key", "ev_soc_pct"},
                    {"unit", "%"},
                    {"rows", energyRows},
                    {"state", energyRows.empty() ? "empty" : "ready"},
                    {"has_any_data", !energyRows.empty()},
                    {"low_threshold", 30.0},
                    {"critical_threshold", 15.0},
                    {"energy_kwh_available", false}};
        if (!energyRows.empty())
            energy["latest_percent"] = energyRows.back()["last_value"];
        reply["energy"] = energy;
    }
    return SimResponse::json(reply);
}

} // namespace

// Map access is set through the reference that add returns, at once, because a later add may grow
// the router's list and move its routes.
void addActivityRoutes(Router& router)
{
    router.add(QStringLiteral("/map-view/native-asset-activity/"), {"GET"}, RouteKind::Json, nativeAssetActivity)
        .mapAccess = true;
    router.add(QStringLiteral("/map-view/native-asset-insights/"), {"GET"}, RouteKind::Json, nativeAssetInsights)
        .mapAccess = true;
}

} // namespace vantorel::sim
