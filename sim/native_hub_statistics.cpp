/*
 * Answers a statistics request for one inbox alert with figures computed from the ledger's firings
 * of that alert's rule. The query is checked first, and a bad value returns an error before any
 * firing is made or read. The checked values give a time window and an equally long one before it;
 * one filter, `counted`, picks the firings for both, and the totals, charts, repeats, engagement,
 * delivery and timeline are built from that pick. Last, the ledger's switch may bend one finished
 * part before the parts are put together, so a reply breaks at most the chosen rule.
 */
#include "sim/native_hub_statistics.h"

#include "sim/platform_simulator.h"
#include "sim/route_values.h"

#include <QRegularExpression>
#include <QSet>
#include <QTimeZone>
#include <algorithm>
#include <map>

namespace vantorel::sim {
namespace {

using nlohmann::json;
using namespace route_values;

// Stands in when the request names no zone, and is accepted even where the system has no data for
// it.
const QString profileTimezone = QStringLiteral("Australia/Brisbane");
const QRegularExpression datePattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}")));
const QRegularExpression zonePattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_+/\\-]{1,80}")));

std::string textOf(const QString& text)
{
    return text.toStdString();
}

// Ids go into the reply as JSON strings, not numbers.
std::string idOf(qint64 id)
{
    return std::to_string(id);
}

// A missing key reads as empty text. Where missing and empty must differ, has() is asked first.
QString value(const RequestContext& ctx, const QString& key)
{
    return ctx.request.query.queryItemValue(key, QUrl::FullyDecoded);
}

bool has(const RequestContext& ctx, const QString& key)
{
    return ctx.request.query.hasQueryItem(key);
}

// Takes exactly YYYY-MM-DD. The pattern checks the shape, parsing rejects days such as 2023-02-30,
// and writing the date back must give the same text.
std::optional<QDate> date(const QString& text)
{
    if (!datePattern.match(text).hasMatch())
        return std::nullopt;
    const QDate d = QDate::fromString(text, Qt::ISODate);
    if (!d.isValid() || d.toString(Qt::ISODate) != text)
        return std::nullopt;
    return d;
}

/// The median and 90th percentile (nearest rank) of sorted values.
std::pair<double, double> percentiles(const std::vector<qint64>& sorted)
{
    // The values must be sorted and at least one must be there. For 10, 20, 30, 40 the median rank
    // is ceil(0.5 * 4) - 1 = 1, so 20, and the 90th is ceil(3.6) - 1 = 3, so 40. The result is a
    // value from the list, with no averaging of two middle ones.
    const auto rank = [&](double p) {
        const size_t index = size_t(std::max(0.0, std::ceil(p * double(sorted.size())) - 1));
        return double(sorted.at(std::min(index, sorted.size() - 1)));
    };
    return {rank(0.5), rank(0.9)};
}

// Takes the delays by value and sorts its own copy. Without delays the reply holds only the zero
// count: the median and percentile keys are left out, not set to null.
json responseTimes(std::vector<qint64> delays)
{
    json j = {{"responded_events", delays.size()}};
    if (delays.empty())
        return j;
    std::sort(delays.begin(), delays.end());
    const auto [median, p90] = percentiles(delays);
    j["median_seconds"] = median;
    j["p90_seconds"] = p90;
    return j;
}

} // namespace

// Gives the reply body on success and a ready error response otherwise. The context must carry an
// account, which is dereferenced unchecked. A first call also seeds the account's inbox and the
// rule's firings in the ledger.
std::variant<nlohmann::ordered_json, SimResponse> alertStatistics(RequestContext& ctx, NativeHubLedger& ledger)
{
    const qint64 now = ctx.sim.clock().nowMs();
    const std::optional<qint64> eventId = id(value(ctx, QStringLiteral("event_id")));
    if (!eventId)
        return badRequest(QStringLiteral("event_id must be a notification id."));
    const HubInboxItem* item = ledger.item(*ctx.account(), ctx.sim.fleet(), now, int(*eventId));
    // An alert without the statistics flag answers just like one that does not exist in this
    // account's inbox.
    if (!item || !item->statistics)
        return SimResponse::jsonError(404, QStringLiteral("Not found."));
    const QString scope = value(ctx, QStringLiteral("scope"));
    const QString range = value(ctx, QStringLiteral("range"));
    const QString clock = value(ctx, QStringLiteral("clock"));
    const QString client = value(ctx, QStringLiteral("client_id"));
    // These three have no default: a missing one reads as empty text, is in none of the lists and
    // is refused.
    if (!QStringList{QStringLiteral("asset"), QStringLiteral("all")}.contains(scope)
        || !QStringList{QStringLiteral("24h"), QStringLiteral("7d"), QStringLiteral("30d"), QStringLiteral("90d"),
                        QStringLiteral("custom")}
                .contains(range)
        || !QStringList{QStringLiteral("occurrence"), QStringLiteral("recorded"), QStringLiteral("submitted")}.contains(
            clock))
        return badRequest(QStringLiteral("Unknown scope, range or clock."));
    // "all" passes but does not widen the count: the assets below still come from the alert's own
    // client. It only makes the echoed "client_id" null.
    if (client != QLatin1String("all") && client.toInt() != item->clientId)
        return SimResponse::jsonError(403, QStringLiteral("That alert belongs to another client."));
    const std::optional<qint64> gap = id(value(ctx, QStringLiteral("repeat_gap_minutes")), 4, 1440);
    // A missing limit means 20. The gap has no such default.
    const std::optional<qint64> limit =
        has(ctx, QStringLiteral("timeline_limit")) ? id(value(ctx, QStringLiteral("timeline_limit")), 3, 100) : 20;
    if (!gap || !limit)
        return badRequest(QStringLiteral("repeat_gap_minutes and timeline_limit are out of range."));
    const QString zoneName = has(ctx, QStringLiteral("timezone")) ? value(ctx, QStringLiteral("timezone")) : profileTimezone;
    QTimeZone zone(zoneName.toUtf8());
    // The profile zone passes even when Qt cannot load it; another zone that fails to load is
    // refused.
    if (!zonePattern.match(zoneName).hasMatch() || (!zone.isValid() && zoneName != profileTimezone))
        return badRequest(QStringLiteral("Unknown timezone."));
    // Only the profile zone can get here invalid. Brisbane keeps UTC+10 all year, so a fixed
    // offset gives the same local times.
    if (!zone.isValid())
        zone = QTimeZone(10 * 3600);
    // Ends the ranges that are counted back in days and also caps what is counted in a custom one.
    qint64 asOf = now;
    if (has(ctx, QStringLiteral("as_of"))) {
        const std::optional<qint64> t = offsetTime(value(ctx, QStringLiteral("as_of")));
        if (!t)
            return badRequest(QStringLiteral("as_of must be a time with its offset."));
        asOf = *t;
    }
    std::optional<qint64> before;
    // `before` is assigned inside the condition, and only when the key is present. It stays empty
    // without the key, which means the timeline starts at the newest event.
    if (has(ctx, QStringLiteral("timeline_before")) && !(before = id(value(ctx, QStringLiteral("timeline_before")))))
        return badRequest(QStringLiteral("timeline_before must be an event id."));

    qint64 start = 0;
    qint64 end = asOf;
    json from = nullptr;
    json to = nullptr;
    if (range == QLatin1String("custom")) {
        const std::optional<QDate> first = date(value(ctx, QStringLiteral("from")));
        const std::optional<QDate> last = date(value(ctx, QStringLiteral("to")));
        // Both ends count as days, so a difference of 89 is 90 days: 2023-01-01 to 2023-03-31 is
        // just allowed.
        if (!first || !last || first->year() < 1970 || *last < *first || first->daysTo(*last) > 89)
            return badRequest(QStringLiteral("Choose at most 90 calendar days."));
        start = QDateTime(*first, QTime(0, 0), zone).toMSecsSinceEpoch();
        // Midnight after the last day, so that day is included whole. Taking both ends as local
        // midnights keeps days of 23 or 25 hours right when the clocks change.
        end = QDateTime(last->addDays(1), QTime(0, 0), zone).toMSecsSinceEpoch();
        from = textOf(first->toString(Qt::ISODate));
        to = textOf(last->toString(Qt::ISODate));
    } else {
        // Dates sent with a fixed range are refused rather than ignored.
        if (has(ctx, QStringLiteral("from")) || has(ctx, QStringLiteral("to")))
            return badRequest(QStringLiteral("Custom dates need a custom range."));
        const qint64 days = range == QLatin1String("24h") ? 1 : range == QLatin1String("7d") ? 7
                          : range == QLatin1String("30d")  ? 30
                                                           : 90;
        // Whole spans of 24 hours, not calendar days, so the window mostly starts in the middle of
        // a day.
        start = end - days * dayMs;
    }
    const HubStatisticsBreak broken = ledger.statisticsBreak;
    // The previous window ends where this one starts. As `counted` includes the start and excludes
    // the end, an event on the border falls in just one of them.
    const qint64 previousEnd = start;
    const qint64 previousStart = start - (end - start);

    QList<int> clientAssets;
    for (const FleetAsset& a : ctx.sim.fleet().assets())
        if (a.clientId == item->clientId)
            clientAssets.append(a.id);
    // Made with the current time, not with "as_of", because the list is stored for later requests
    // too. `events` below keeps pointers into it, so the ledger's list must stay unchanged until
    // the reply is built.
    const QList<HubAlertEvent>& all = ledger.alertEvents(item->notificationId, clientAssets, item->assetId, now);
    // The time that the chosen clock gives an event. It is empty when the clock is "submitted" and
    // the provider did not confirm; `counted` drops such events, so those that pass can be
    // dereferenced.
    const auto timeOf = [&](const HubAlertEvent& e) -> std::optional<qint64> {
        if (clock == QLatin1String("recorded"))
            return e.recordedMs;
        if (clock == QLatin1String("submitted"))
            return e.submittedMs;
        return e.occurredMs;
    };
    // The test against `asOf` matters for custom ranges, whose end may lie later: with today as
    // last day and an "as_of" of 15:00, firings after 15:00 are left out although the window runs
    // to midnight.
    const auto counted = [&](const HubAlertEvent& e, qint64 since, qint64 until) {
        const std::optional<qint64> t = timeOf(e);
        return t && *t >= since && *t < until && *t <= asOf
            && (scope == QLatin1String("all") || e.assetId == item->assetId);
    };
    QList<const HubAlertEvent*> events;
    int previousEvents = 0;
    for (const HubAlertEvent& e : all) {
        if (counted(e, start, end))
            events.append(&e);
        if (counted(e, previousStart, previousEnd))
            ++previousEvents;
    }
    const auto localOf = [&](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, zone); };
    const auto localText = [&](qint64 ms) { return textOf(localOf(ms).toString(Qt::ISODate)); };

    // Days, weekdays, hours and the heatmap, all from `events`.
    std::map<QDate, int> daily;
    // Days start at zero so that those without events are listed too. The end is exclusive, hence
    // `end - 1`: a window ending at midnight must not add the next day. A "7d" window from
    // Wednesday 15:00 to Wednesday 15:00 touches 8 dates.
    for (QDate d = localOf(start).date(); d <= localOf(end - 1).date(); d = d.addDays(1))
        daily[d] = 0;
    std::map<QDate, int> previousDaily;
    for (QDate d = localOf(previousStart).date(); d <= localOf(previousEnd - 1).date(); d = d.addDays(1))
        previousDaily[d] = 0;
    for (const HubAlertEvent& e : all)
        if (counted(e, previousStart, previousEnd))
            ++previousDaily[localOf(*timeOf(e)).date()];
    int weekdayCounts[7] = {};
    int hourCounts[24] = {};
    int cells[7][24] = {};
    QSet<int> assets;
    std::map<int, int> perAsset;
    qint64 lastEvent = 0;
    for (const HubAlertEvent* e : events) {
        const QDateTime local = localOf(*timeOf(*e));
        ++daily[local.date()];
        // Qt counts Monday as 1, the reply counts it as 0.
        const int weekday = local.date().dayOfWeek() - 1;
        ++weekdayCounts[weekday];
        ++hourCounts[local.time().hour()];
        ++cells[weekday][local.time().hour()];
        assets.insert(e->assetId);
        ++perAsset[e->assetId];
        // Follows the chosen clock. The starting 0 does not reach the reply, which gives null when
        // nothing was counted.
        lastEvent = std::max(lastEvent, *timeOf(*e));
    }
    const int recorded = int(events.size());
    json dailyJson = json::array();
    int dayOccurrences[7] = {};
    for (const auto& [d, count] : daily) {
        dailyJson.push_back({{"date", textOf(d.toString(Qt::ISODate))}, {"count", count}});
        // Counts how many dates of the window fall on each weekday, days without events included.
        // In the "7d" example Wednesday counts 2, so 6 Wednesday events average 3 a day. A short
        // custom range may miss a weekday, whose average is then null.
        ++dayOccurrences[d.dayOfWeek() - 1];
    }
    json previousDailyJson = json::array();
    for (const auto& [d, count] : previousDaily)
        previousDailyJson.push_back({{"date", textOf(d.toString(Qt::ISODate))}, {"count", count}});
    json weekdays = json::array();
    for (int w = 0; w < 7; ++w)
        weekdays.push_back({{"weekday", w},
                            {"count", weekdayCounts[w]},
                            {"day_occurrences", dayOccurrences[w]},
                            {"equivalent_days", double(dayOccurrences[w])},
                            {"average_per_day", dayOccurrences[w] ? json(double(weekdayCounts[w]) / dayOccurrences[w])
                                                                  : json(nullptr)}});
    json hours = json::array();
    for (int h = 0; h < 24; ++h)
        hours.push_back({{"hour", h}, {"count", hourCounts[h]}});
    json heatmap = json::array();
    for (int w = 0; w < 7; ++w)
        for (int h = 0; h < 24; ++h)
            heatmap.push_back({{"weekday", w}, {"hour", h}, {"count", cells[w][h]}});

    // Repeats: firings of one asset no more than the gap apart.
    const qint64 gapMs = *gap * minuteMs;
    std::map<int, std::vector<qint64>> timesOf;
    for (const HubAlertEvent* e : events)
        timesOf[e->assetId].push_back(*timeOf(*e));
    // A run of firings of one asset. Runs of a single firing are dropped, so a stored group counts
    // at least 2.
    struct Group
    {
        int assetId;
        qint64 start;
        qint64 end;
        int count;
    };
    std::vector<Group> groups;
    std::vector<qint64> intervals;
    // An entry exists only once a time was added, so front() has a value. With a gap of 30
    // minutes, firings at minutes 0, 20, 45 and 120 give one group of 3 from 0 to 45, and the last
    // stands alone.
    for (auto& [assetId, times] : timesOf) {
        std::sort(times.begin(), times.end());
        Group g{assetId, times.front(), times.front(), 1};
        for (size_t n = 1; n < times.size(); ++n) {
            // Spacings longer than the gap are kept too, so the median and the shortest describe
            // firings in general, not just repeats. The example adds 1200, 1500 and 4500 seconds.
            intervals.push_back((times[n] - times[n - 1]) / 1000);
            // Measured from the latest firing of the run, not its first, so a group may last
            // longer than the gap.
            if (times[n] - g.end <= gapMs) {
                g.end = times[n];
                ++g.count;
                continue;
            }
            if (g.count > 1)
                groups.push_back(g);
            g = Group{assetId, times[n], times[n], 1};
        }
        // The loop closes a run only when a later firing falls outside it, so the last run is
        // closed here.
        if (g.count > 1)
            groups.push_back(g);
    }
    // Largest first, then the latest start. "largest_group" reads the first entry and relies on
    // this order.
    std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        return a.count != b.count ? a.count > b.count : a.start > b.start;
    });
    int repeatEvents = 0;
    // A group's first firing counts as well, so the group of 3 adds 3, not 2.
    for (const Group& g : groups)
        repeatEvents += g.count;
    const Fleet& fleet = ctx.sim.fleet();
    const auto assetName = [&](int assetId) {
        const FleetAsset* a = fleet.asset(assetId);
        return a ? textOf(fleet.assetName(*a)) : std::string("Asset");
    };
    json topGroups = json::array();
    // Only the list is cut at 50; the number of groups and the repeat events still cover them all.
    for (size_t n = 0; n < groups.size() && n < 50; ++n)
        topGroups.push_back({{"start", localText(groups[n].start)},
                             {"end", localText(groups[n].end)},
                             {"asset_id", idOf(groups[n].assetId)},
                             {"asset_name", assetName(groups[n].assetId)},
                             {"count", groups[n].count}});
    std::vector<std::pair<int, int>> byCount(perAsset.begin(), perAsset.end());
    // Equal counts go by the lower asset id, so the order does not change between requests.
    std::sort(byCount.begin(), byCount.end(),
              [](const auto& a, const auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
    json assetList = json::array();
    for (size_t n = 0; n < byCount.size() && n < 50; ++n)
        assetList.push_back(
            {{"asset_id", idOf(byCount[n].first)}, {"asset_name", assetName(byCount[n].first)}, {"count", byCount[n].second}});
    // Must come before the median and the shortest gap are read, as both expect sorted values.
    std::sort(intervals.begin(), intervals.end());
    json repeats = {{"groups", groups.size()},
                    {"repeat_events", repeatEvents},
                    {"largest_group", groups.empty() ? 0 : groups.front().count},
                    {"gap_minutes", *gap},
                    {"interval_count", intervals.size()},
                    {"median_gap_seconds", intervals.empty() ? json(nullptr) : json(percentiles(intervals).first)},
                    {"shortest_gap_seconds", intervals.empty() ? json(nullptr) : json(double(intervals.front()))},
                    {"top_groups", topGroups},
                    {"assets", assetList}};

    // Who read and acknowledged them, and how they went out.
    int read = 0, acknowledged = 0, emailed = 0, pushed = 0;
    std::vector<qint64> readDelays, ackDelays;
    for (const HubAlertEvent* e : events) {
        if (e->readAfterS) {
            ++read;
            readDelays.push_back(*e->readAfterS);
        }
        if (e->acknowledgedAfterS) {
            ++acknowledged;
            ackDelays.push_back(*e->acknowledgedAfterS);
        }
        emailed += e->emailed;
        pushed += e->submittedMs.has_value();
    }
    // Counters in the platform's own order, which the screens keep.
    using ordered = nlohmann::ordered_json;
    // "read" and "unread" add up to the recorded events; "acknowledged" overlaps with "read" and
    // is not part of that sum.
    ordered current = {{"read", read}, {"acknowledged", acknowledged}, {"snoozed", 0}, {"unread", recorded - read}};
    json firstRead = responseTimes(readDelays);
    // The list is oldest first, so its front is the rule's first firing, whatever window or scope
    // was asked for.
    json history = {{"tracking_started_at", all.isEmpty() ? json(nullptr) : json(localText(all.front().occurredMs))},
                    {"eligible_events", recorded},
                    {"historical_not_recorded", 0},
                    {"first_read", firstRead},
                    {"first_ack", responseTimes(ackDelays)}};
    // Worked out from two counters: an event without a submitted time counts as failed and
    // skipped. Of 10 events with 9 submitted, 9 are accepted and 1 failed. Under the "submitted"
    // clock such events are already left out, so both are 0.
    ordered delivery = {{"email", {{"sent", emailed}, {"failed", 0}}},
                        {"sms", {{"sent", 0}}},
                        {"decisions", {{"push", pushed}, {"email", emailed}, {"skipped", recorded - pushed}}},
                        {"push_attempts", {{"accepted", pushed}, {"failed", recorded - pushed}}},
                        {"routes", {{"push", pushed}, {"email", emailed}, {"sms", 0}}},
                        {"coverage", {{"with_device", pushed}, {"without_accepted_timestamp", recorded - pushed}}}};

    // The timeline, newest id first, below "timeline_before".
    QList<const HubAlertEvent*> newestFirst = events;
    std::sort(newestFirst.begin(), newestFirst.end(),
              [](const HubAlertEvent* a, const HubAlertEvent* b) { return a->id > b->id; });
    json items = json::array();
    json timeLabels = json::object();
    // Maps a moment to its display text in the chosen zone. The window's ends and the occurrence
    // times of the listed items get one; recorded and submitted times do not.
    const auto label = [&](qint64 ms) {
        timeLabels[isoSeconds(ms)] = textOf(localOf(ms).toString(QStringLiteral("ddd d MMM yyyy, HH:mm")));
    };
    label(start);
    label(end);
    bool more = false;
    for (const HubAlertEvent* e : newestFirst) {
        // The bound is exclusive, so sending back the last item's id continues with the next older
        // event and repeats none.
        if (before && e->id >= *before)
            continue;
        // Tested before adding, so `more` needs one further event. With a limit of 20 and exactly
        // 20 events left, "next_before" is null; with 21 it is the 20th item's id.
        if (qint64(items.size()) == *limit) {
            more = true;
            break;
        }
        const std::string asset = idOf(e->assetId);
        const std::string clientId = idOf(item->clientId);
        items.push_back({{"id", idOf(e->id)},
                         {"asset_id", asset},
                         {"client_id", clientId},
                         {"title", textOf(item->rule) + " · " + assetName(e->assetId)},
                         {"body", textOf(item->rule) + " reported for " + assetName(e->assetId) + "."},
                         {"occurred_at", localText(e->occurredMs)},
                         {"asset_name", assetName(e->assetId)},
                         {"read", e->readAfterS.has_value()},
                         {"acknowledged", e->acknowledgedAfterS.has_value()},
                         {"snoozed_until", nullptr},
                         {"actions", json::array({{{"kind", "map"}, {"asset_id", asset}, {"client_id", clientId}},
                                                  {{"kind", "history"}, {"asset_id", asset}, {"client_id", clientId}}})},
                         {"recorded_at", localText(e->recordedMs)},
                         {"submitted_at", e->submittedMs ? json(localText(*e->submittedMs)) : json(nullptr)}});
        label(e->occurredMs);
    }
    json nextBefore = more ? json(items.back()["id"]) : json(nullptr);

    json notices = json::array();
    if (clock == QLatin1String("submitted"))
        notices.push_back("Events without a confirmed provider acceptance are left out.");
    // Custom ranges run from midnight to midnight; the others cut into their first and last day.
    const bool partialDays = range != QLatin1String("custom");
    if (partialDays)
        notices.push_back("The first and last days are partial.");

    // The average divides by the dates touched, partial ones included, so 8 for a "7d" window that
    // starts in the afternoon. The change is null without earlier events, as it would divide by
    // zero; 30 after 20 gives 50.
    json overview = {{"recorded_events", recorded},
                     {"previous_recorded_events", previousEvents},
                     {"average_per_day", double(recorded) / double(std::max<size_t>(1, daily.size()))},
                     {"last_event_at", recorded ? json(localText(lastEvent)) : json(nullptr)},
                     {"change_percent", previousEvents ? json(double(recorded - previousEvents) * 100.0 / previousEvents)
                                                       : json(nullptr)},
                     {"affected_assets", assets.size()}};
    // Repeats what was asked, including the zone's name when the fixed offset stands in for it.
    json selection = {{"scope", textOf(scope)},
                      {"client_id", client == QLatin1String("all") ? json(nullptr) : json(textOf(client))},
                      {"range", textOf(range)},
                      {"clock", textOf(clock)},
                      {"repeat_gap_minutes", *gap},
                      {"timezone", textOf(zoneName)},
                      {"from", from},
                      {"to", to},
                      {"as_of", isoMs(asOf)},
                      {"today", textOf(localOf(asOf).date().toString(Qt::ISODate))}};
    json window = {{"start", localText(start)},
                   {"end", localText(end)},
                   {"previous_start", localText(previousStart)},
                   {"previous_end", localText(previousEnd)},
                   {"partial_days", partialDays}};
    json timeline = {{"ordering", "id_desc"}, {"items", items}, {"next_before", nextBefore}, {"limit", *limit}};

    // The parts are copied into the reply further down, so a change must be made here, after they
    // are built and before that.
    switch (broken) {
    case HubStatisticsBreak::none:
        break;
    case HubStatisticsBreak::windowTooLong:
        // Only the window says so: its days stay within the list's bound.
        window["start"] = localText(end - 91 * dayMs - hourMs);
        break;
    case HubStatisticsBreak::hourSum:
        // Takes one from the first hour that has events. Without events there is nothing to take,
        // so hour 0 gets one and the sum still differs from the total.
        for (json& h : hours)
            if (h["count"].get<int>() > 0) {
                h["count"] = h["count"].get<int>() - 1;
                break;
            }
        if (!recorded)
            hours[0]["count"] = 1;
        break;
    case HubStatisticsBreak::sixWeekdays:
        weekdays.erase(weekdays.end() - 1);
        break;
    case HubStatisticsBreak::weekdayTwice:
        // The list keeps its 7 entries, but 3 appears twice and 4 is missing.
        weekdays[4]["weekday"] = 3;
        break;
    case HubStatisticsBreak::lastEventMismatch:
        // Without events there is no last time to show, so the window's start serves as one.
        overview["last_event_at"] = recorded ? json(nullptr) : json(localText(start));
        break;
    case HubStatisticsBreak::engagementWithoutSnoozed:
        current.erase("snoozed");
        break;
    case HubStatisticsBreak::engagementAboveEvents:
        // One above the total also holds for an empty window, with 1 unread of 0.
        current["unread"] = recorded + 1;
        break;
    case HubStatisticsBreak::nextBeforeNotLast:
        timeline["next_before"] = items.empty() ? json(idOf(1)) : json(items.front()["id"]);
        break;
    case HubStatisticsBreak::p90BelowMedian:
        // When nothing was read the median is missing, so a whole object with 60 and 30 seconds
        // takes its place.
        if (firstRead.contains("median_seconds"))
            firstRead["p90_seconds"] = firstRead["median_seconds"].get<double>() - 1;
        else
            firstRead = {{"responded_events", 1}, {"median_seconds", 60.0}, {"p90_seconds", 30.0}};
        // `history` holds its own copy made earlier, so the changed one must be written back.
        history["first_read"] = firstRead;
        break;
    case HubStatisticsBreak::capitalCounter:
        // JSON keys are case-sensitive, so this stands next to "read" and does not replace it.
        current["Read"] = read;
        break;
    case HubStatisticsBreak::timelineLimit:
        timeline["limit"] = 25;
        break;
    case HubStatisticsBreak::otherClock:
        // Picks a clock that differs from the one asked for, whichever that was.
        selection["clock"] = clock == QLatin1String("recorded") ? "occurrence" : "recorded";
        break;
    }

    // The ordered type keeps the keys as written here. Parts built as plain json, such as the
    // selection, list theirs alphabetically.
    return ordered{{"context",
                    {{"event_id", idOf(item->id)},
                     {"notification_id", idOf(item->notificationId)},
                     {"asset_id", idOf(item->assetId)},
                     {"client_id", idOf(item->clientId)},
                     {"notification_name", textOf(item->rule)},
                     {"notification_type", "alert"},
                     {"asset_name", textOf(item->assetName)}}},
                   {"selection", selection},
                   {"window", window},
                   {"overview", overview},
                   {"daily", dailyJson},
                   {"previous_daily", previousDailyJson},
                   {"weekdays", weekdays},
                   {"hours", hours},
                   {"heatmap", heatmap},
                   {"repeats", repeats},
                   {"engagement", ordered{{"current", current}, {"history", history}}},
                   {"delivery", delivery},
                   {"timeline", timeline},
                   {"notices", notices},
                   {"time_labels", timeLabels}};
}

} // namespace vantorel::sim
