/*
 * Builds one time-ordered activity list for an asset out of trips, stops, refuels and journal
 * entries. The journal reply is parsed strictly: a field that breaks its rule ends in refuse(),
 * which throws, so no partly read journal is returned. Stops and refuels are made from the history
 * once and can be kept, while trips are built during each merge, from server summaries or from the
 * history. mergeAssetActivity then applies the window to trips, stops and refuels, replaces
 * repeated journal entries and sorts. Times are whole microseconds throughout.
 */
#include "live_map/activity/asset_activity.h"

#include "core/iso_date_time.h"
#include "core/json.h"
#include "live_map/history_data/history_refuel_index.h"
#include "live_map/history_data/history_trip_metrics.h"
#include "live_map/history_data/history_trip_stop_timeline.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

namespace vantorel {
namespace {

// Positions match the values of AssetActivityKind, since the code casts both ways between index
// and kind. Trip, stop and refuel must stay in front, because fromJson refuses kinds up to and
// including refuel by position.
constexpr std::array kindNames{"trip", "stop", "refuel", "prestart", "defect", "workorder", "service", "driverid", "alert"};
// Indexed by the value of AssetActivitySource, so the order here must follow that enum.
constexpr std::array sourceNames{"platform", "tripSummary", "gpsStop", "fuelLevel", "calculatedPreview"};

// Being noreturn, it lets callers dereference an optional straight after their check.
[[noreturn]] void refuse()
{
    throw AssetActivityFormatError();
}

const Json& member(const Json& object, std::string_view name)
{
    // Static because the function returns a reference to it. An absent member therefore reads as
    // null, and callers treat absent and null alike. A found member is a reference into the
    // object, which must stay alive while it is used.
    static const Json missing;
    const Json* found = jsonMember(object, name);
    return found ? *found : missing;
}

const Json& map(const Json& value)
{
    // Hands back the same reference, so the check can wrap an expression in place, as for the
    // window and the metadata.
    if (!value.is_object())
        refuse();
    return value;
}

QString text(const Json& value, qsizetype maximum, bool empty = false)
{
    // The maximum counts UTF-16 units before trimming. Text of blanks alone is refused unless
    // empty is true, and accepted text is returned untrimmed.
    const std::optional<QString> read = jsonString(value);
    if (!read || read->size() > maximum || (!empty && read->trimmed().isEmpty()))
        refuse();
    return *read;
}

bool isId(const QString& value)
{
    // One to ten digits without a leading zero: "7" passes, "0" and "007" do not. Ten digits can
    // exceed a 32-bit integer, which prestartId checks for itself.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[1-9][0-9]{0,9}")));
    return pattern.match(value).hasMatch();
}

QString id(const Json& value)
{
    const std::optional<QString> read = jsonString(value);
    if (!read || !isId(*read))
        refuse();
    return *read;
}

/// None for an absent value, a finite number of at least 0, else the format error.
std::optional<double> number(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    const std::optional<double> read = jsonDouble(value);
    if (!read || *read < 0)
        refuse();
    return read;
}

bool isKind(const Json& value, std::string_view name)
{
    // The type test must come first, as get_ref throws its own exception when the value is not a
    // string.
    return value.is_string() && value.get_ref<const std::string&>() == name;
}

/// A coordinate sent as a number or as the text of one; none otherwise.
std::optional<double> coordinate(const Json& value)
{
    // Unlike number(), a bad value here gives none instead of refusing the whole item. The range
    // is not checked here but in AssetActivityLocation::hasPosition.
    double read = 0;
    if (value.is_number()) {
        read = value.get<double>();
    } else if (value.is_string()) {
        bool ok = false;
        read = jsonQString(value.get<std::string>()).trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(read))
        return std::nullopt;
    return read;
}

qint64 floorMs(HistoryTimeUs time)
{
    // Division rounds toward zero, so negative times need one step down to get a true floor: -1500
    // gives -1 with remainder -500, hence -2. assetActivityIso relies on this for a remainder from
    // 0 to 999.
    return time / 1000 - (time % 1000 < 0 ? 1 : 0);
}

QString tripSubtitle(const HistoryTripMetrics& metrics)
{
    // The label comes first, then each figure that is present; a missing one leaves no gap or
    // placeholder. A negative figure throws through number().
    QStringList parts{metrics.label()};
    if (const auto distance = number(metrics.distance()))
        parts.append(assetActivityNumberText(*distance) + QStringLiteral(" km"));
    // The metric is in seconds and the formatter takes microseconds: 90.5 becomes 90500000 and
    // shows as "1m 30s".
    if (const auto seconds = number(metrics.duration()))
        parts.append(assetActivityDuration(HistoryTimeUs(std::llround(*seconds * 1e6))));
    if (const auto average = number(metrics.averageSpeed()))
        parts.append(QStringLiteral("Average ") + assetActivityNumberText(*average) + QStringLiteral(" km/h"));
    if (const auto maximum = number(metrics.maximumSpeed()))
        parts.append(QStringLiteral("Maximum ") + assetActivityNumberText(*maximum) + QStringLiteral(" km/h"));
    if (const auto fuel = number(metrics.fuel()))
        parts.append(QStringLiteral("Fuel ") + assetActivityNumberText(*fuel) + QStringLiteral(" L"));
    return parts.join(QStringLiteral(" · "));
}

AssetActivityLocation recordPlace(const QString& label, const AssetHistoryRecord& record)
{
    AssetActivityLocation place{label, record.address(), std::nullopt, std::nullopt, false};
    // The address is taken either way; the coordinates are copied only when the record reports a
    // position.
    if (record.hasPosition()) {
        place.latitude = record.latitude;
        place.longitude = record.longitude;
    }
    return place;
}

bool overlaps(const AssetActivityItem& item, HistoryTimeUs windowStart, HistoryTimeUs windowEnd)
{
    // An item without an end counts as a single moment at its start. For a window from 100 to 200,
    // an item from 50 to 100 is kept, while one starting at 200 is left out.
    return item.start < windowEnd && item.end.value_or(item.start) >= windowStart;
}

AssetActivityItem serverTrip(const Json& summary, const HistoryTripStopTimelineEntry& entry)
{
    const Json& type = member(summary, "type");
    // The type goes into the id below, so only these two values are let through.
    if (!isKind(type, "ignition") && !isKind(type, "movement"))
        refuse();
    const HistoryTimeUs start = assetActivityTime(member(summary, "start"));
    const HistoryTimeUs end = assetActivityTime(member(summary, "end"));
    // A trip of zero length is accepted; only an end before the start is refused.
    if (end < start)
        refuse();
    const HistoryTripMetrics metrics = HistoryTripMetrics::fromServer(summary);
    AssetActivityItem item;
    // The timeline index at the end keeps ids distinct when two summaries share type, start and
    // end.
    item.id = QStringLiteral("trip:") + jsonQString(type.get<std::string>()) + u':' + assetActivityIso(start) + u':'
        + assetActivityIso(end) + u':' + QString::number(entry.index);
    item.title = QStringLiteral("Trip ") + QString::number(entry.tripNumber);
    item.subtitle = tripSubtitle(metrics);
    item.kind = AssetActivityKind::trip;
    item.start = start;
    item.end = end;
    item.source = AssetActivitySource::tripSummary;
    item.storedLocations = {
        {QStringLiteral("Start"), metrics.startAddress(), coordinate(member(summary, "start_lat")),
         coordinate(member(summary, "start_lon")), false},
        {QStringLiteral("End"), metrics.endAddress(), coordinate(member(summary, "end_lat")),
         coordinate(member(summary, "end_lon")), false},
    };
    return item;
}

AssetActivityItem calculatedTrip(const AssetHistoryTrip& trip, const HistoryTripStopTimelineEntry& entry)
{
    const HistoryTimeUs end = trip.endTime();
    // The start is counted back from the end by the metrics' duration, not read from the first
    // record. The id and the window test both use this value.
    const HistoryTimeUs start = end - trip.metrics().durationUs;
    // Greedy up to the last dot, so "a.b.c" becomes "c" and a text without a dot stays whole.
    static const QRegularExpression prefix(QStringLiteral("\\A.*\\."));
    AssetActivityItem item;
    item.id = QStringLiteral("trip:") + assetHistoryTripTypeText(trip.type()).remove(prefix) + u':'
              + assetActivityIso(start) + u':' + assetActivityIso(end);
    item.title = QStringLiteral("Trip ") + QString::number(entry.tripNumber);
    item.subtitle = tripSubtitle(HistoryTripMetrics::fromCalculated(trip));
    item.kind = AssetActivityKind::trip;
    item.start = start;
    item.end = end;
    item.source = AssetActivitySource::calculatedPreview;
    // The closing record, when there is one, gives the end place; otherwise the trip's own last
    // record does.
    const AssetHistoryRecord& last = trip.closingRecord() ? *trip.closingRecord() : trip.records().last();
    item.storedLocations = {recordPlace(QStringLiteral("Start"), trip.records().first()),
                            recordPlace(QStringLiteral("End"), last)};
    return item;
}

AssetActivityItem stopItem(const AssetHistoryStop& stop)
{
    // Needs at least one record, for first(), last() and the division by the size below.
    // assetActivityHistoryItems skips empty stops before calling this.
    const AssetHistoryRecordSpan& records = stop.records();
    AssetActivityItem item;
    item.start = records.first().time;
    item.end = records.last().time;
    item.id = QStringLiteral("stop:") + assetActivityIso(item.start) + u':' + assetActivityIso(*item.end);
    item.title = QStringLiteral("Stop");
    item.subtitle = assetActivityDuration(*item.end - item.start);
    item.kind = AssetActivityKind::stop;
    item.source = AssetActivitySource::gpsStop;
    AssetActivityLocation place{QStringLiteral("Location"), std::nullopt, std::nullopt, std::nullopt, false};
    double latitude = 0;
    double longitude = 0;
    for (const AssetHistoryRecord& record : records) {
        // The first address that is not blank wins, and later records do not replace it.
        if (!place.address && record.address() && !record.address()->trimmed().isEmpty())
            place.address = record.address();
        latitude += record.latitude.value_or(0);
        longitude += record.longitude.value_or(0);
    }
    place.latitude = latitude / double(records.size());
    place.longitude = longitude / double(records.size());
    item.storedLocations = {place};
    return item;
}

AssetActivityItem refuelItem(const HistoryRefuelEvent& event)
{
    // A refuel is shown as a single moment at the event's end, so the item has no end of its own.
    // The event's start survives only in the id and in the metadata.
    const HistoryTimeUs from = event.start;
    const HistoryTimeUs at = event.end;
    AssetActivityItem item;
    item.id = QStringLiteral("refuel:%1-%2-%3").arg(event.startIndex).arg(floorMs(from)).arg(floorMs(at));
    item.title = QStringLiteral("Refuel");
    // With 40 before, 95.5 after and 55.5 added this reads "+55.5 L added · 40 L → 95.5 L".
    item.subtitle = u'+' + assetActivityNumberText(event.litresAdded) + QStringLiteral(" L added · ")
                    + assetActivityNumberText(event.litresBefore) + QStringLiteral(" L → ")
                    + assetActivityNumberText(event.litresAfter) + QStringLiteral(" L");
    item.kind = AssetActivityKind::refuel;
    item.start = at;
    item.source = AssetActivitySource::fuelLevel;
    item.metadata = {{"started_at", assetActivityIso(from).toStdString()},
                     {"fuel_before_litres", event.litresBefore},
                     {"fuel_after_litres", event.litresAfter},
                     {"litres_added", event.litresAdded}};
    AssetActivityLocation place{QStringLiteral("Location"), std::nullopt, std::nullopt, std::nullopt, false};
    // Five minutes in microseconds, inclusive. A record further from the refuel's end, before or
    // after, may be from elsewhere, so the place then keeps only its label and no station search
    // is asked for.
    constexpr HistoryTimeUs nearUs = 300LL * 1000 * 1000;
    if (event.record && std::llabs(event.record->time - at) <= nearUs) {
        place.address = event.record->address();
        place.latitude = event.record->latitude;
        place.longitude = event.record->longitude;
        place.stationSearch = true;
    }
    item.storedLocations = {place};
    return item;
}

} // namespace

QString assetActivityKindLabel(AssetActivityKind kind)
{
    static const char* const labels[] = {"Trips",    "Stops",       "Refuels",  "Pre-starts", "Defects",
                                         "Work orders", "Services", "Driver IDs", "Alerts"};
    // Catches a label missing after a kind is added, but not two labels in the wrong order.
    static_assert(std::size(labels) == kindNames.size());
    return QString::fromLatin1(labels[std::size_t(kind)]);
}

QString assetActivityKindName(AssetActivityKind kind)
{
    return QString::fromLatin1(kindNames[std::size_t(kind)]);
}

QString assetActivityKindText(AssetActivityKind kind)
{
    return QStringLiteral("AssetActivityKind.") + assetActivityKindName(kind);
}

QString assetActivitySourceName(AssetActivitySource source)
{
    return QString::fromLatin1(sourceNames[std::size_t(source)]);
}

QString assetActivitySourceText(AssetActivitySource source)
{
    return QStringLiteral("AssetActivitySource.") + assetActivitySourceName(source);
}

AssetActivityFormatError::AssetActivityFormatError()
    : std::runtime_error("The asset activity response was not valid. Please refresh.")
{
}

bool AssetActivityLocation::hasPosition() const
{
    // Both coordinates must be present and finite before the range test dereferences them.
    if (!latitude || !longitude || !std::isfinite(*latitude) || !std::isfinite(*longitude))
        return false;
    if (std::abs(*latitude) > 90 || std::abs(*longitude) > 180)
        return false;
    // Exactly 0, 0 counts as no position, but a single zero is valid: latitude 0 with longitude 30
    // passes. The limits 90 and 180 themselves are accepted.
    return !(*latitude == 0 && *longitude == 0);
}

QList<AssetActivityLocation> AssetActivityItem::locations() const
{
    // fromJson fills no stored locations, so journal items reach the label-only places below: one
    // "Location" for a single moment, "Start" and "End" when an end is set. Trips, stops and
    // refuels get no such placeholders.
    if (!storedLocations.isEmpty())
        return storedLocations;
    if (kind == AssetActivityKind::trip || kind == AssetActivityKind::stop || kind == AssetActivityKind::refuel)
        return {};
    if (!end)
        return {{QStringLiteral("Location"), std::nullopt, std::nullopt, std::nullopt, false}};
    return {{QStringLiteral("Start"), std::nullopt, std::nullopt, std::nullopt, false},
            {QStringLiteral("End"), std::nullopt, std::nullopt, std::nullopt, false}};
}

std::optional<QString> AssetActivityItem::prestartId() const
{
    if (kind != AssetActivityKind::prestart)
        return std::nullopt;
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("prestart:([1-9][0-9]{0,9})")));
    const QRegularExpressionMatch match = pattern.match(id);
    if (!match.hasMatch())
        return std::nullopt;
    const QString digits = match.captured(1);
    // The pattern admits up to 9999999999, which fits the 64-bit conversion; this keeps the id
    // within a signed 32-bit integer, so "prestart:2147483648" gives none.
    if (digits.toLongLong() > 2147483647LL)
        return std::nullopt;
    // The metadata may leave source_id out, but if it is there it must be text equal to the digits
    // of the id.
    if (const Json* source = jsonMember(metadata, "source_id")) {
        if (jsonString(*source) != digits)
            return std::nullopt;
    }
    return digits;
}

HistoryTimeUs assetActivityTime(const Json& value)
{
    // An explicit zone is required, so a time is never read as local: "10:00:00Z" and
    // "10:00:00+02:00" endings match, a bare "10:00:00" or "+0200" does not.
    static const QRegularExpression zone(QStringLiteral("(Z|[+-]\\d{2}:\\d{2})\\z"));
    const std::optional<QString> read = jsonString(value);
    if (!read || read->size() > 64 || !zone.match(*read).hasMatch())
        refuse();
    const std::optional<IsoDateTime> parsed = parseIsoDateTime(*read);
    if (!parsed || !parsed->zoned || !parsed->time.isValid())
        refuse();
    // QDateTime stops at milliseconds, so the finer part is added separately.
    return historyTime(parsed->time) + parsed->microsecond;
}

QString assetActivityDuration(HistoryTimeUs duration)
{
    // Fractions of a second are dropped. From one hour on the seconds are left out too: 125
    // seconds give "2m 5s", 3725 give "1h 2m".
    const qint64 s = duration / 1000000;
    if (s < 60)
        return QString::number(s) + u's';
    if (s >= 3600)
        return QStringLiteral("%1h %2m").arg(s / 3600).arg(s % 3600 / 60);
    return QStringLiteral("%1m %2s").arg(s / 60).arg(s % 60);
}

QString assetActivityNumberText(double value)
{
    if (value == std::floor(value))
        return QString::number(value, 'f', 0);
    // Rounds to two places, then trims: 12.5 goes through "12.50" to "12.5", and 100.001 through
    // "100.00" to "100". The point stops the loop, so zeros of the whole part are kept.
    QString fixed = QString::number(value, 'f', 2);
    while (fixed.endsWith(u'0'))
        fixed.chop(1);
    if (fixed.endsWith(u'.'))
        fixed.chop(1);
    return fixed;
}

QString assetActivityIso(HistoryTimeUs time)
{
    // For -1500 the millisecond is -2 and the remainder passed on is 500, so the microsecond part
    // is never negative.
    const qint64 ms = floorMs(time);
    return isoUtcText(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC), int(time - ms * 1000));
}

NativeAssetActivityJournal NativeAssetActivityJournal::fromJson(const Json& reply)
{
    map(reply);
    const Json& version = member(reply, "version");
    // Compared as a double, so 1 and 1.0 both pass; the text "1" does not.
    if (!version.is_number() || version.get<double>() != 1)
        refuse();
    const Json& state = member(reply, "state");
    if (!isKind(state, "ready") && !isKind(state, "empty"))
        refuse();
    const Json& window = map(member(reply, "window"));
    NativeAssetActivityJournal journal;
    journal.windowStart = assetActivityTime(member(window, "start"));
    journal.windowEnd = assetActivityTime(member(window, "end"));
    // An empty window is refused as well, since no start could lie inside it.
    if (journal.windowEnd <= journal.windowStart)
        refuse();

    const Json& items = member(reply, "items");
    const Json& limit = member(reply, "item_limit");
    if (!items.is_array() || !isJsonInteger(limit))
        refuse();
    const std::optional<qint64> itemLimit = jsonInt64(limit);
    // The reply states its own limit, which must be from 1 to 200 and cover the number of items
    // sent. The bound also makes the later cast to int exact.
    if (!itemLimit || *itemLimit < 1 || *itemLimit > 200 || qint64(items.size()) > *itemLimit)
        refuse();
    const std::optional<bool> truncated = jsonBool(member(reply, "truncated"));
    if (!truncated)
        refuse();

    QSet<QString> seen;
    for (const Json& element : items) {
        map(element);
        const Json& kindName = member(element, "kind");
        const auto kind = std::find_if(kindNames.begin(), kindNames.end(),
                                       [&](const char* name) { return isKind(kindName, name); });
        // Trips, stops and refuels are refused here because the merge makes those from the
        // summaries and the history; a journal copy would show them twice.
        if (kind == kindNames.end() || kind - kindNames.begin() <= int(AssetActivityKind::refuel))
            refuse();
        AssetActivityItem item;
        item.kind = AssetActivityKind(kind - kindNames.begin());
        item.id = text(member(element, "id"), 140);
        // The id must carry its own kind, as in "defect:12" for a defect, and be unique in the
        // reply. The merge uses it as its key and prestartId reads the number out of it.
        if (!item.id.startsWith(QString::fromLatin1(*kind) + u':') || seen.contains(item.id))
            refuse();
        seen.insert(item.id);
        item.start = assetActivityTime(member(element, "occurred_at"));
        if (const Json& ended = member(element, "ended_at"); !ended.is_null())
            item.end = assetActivityTime(ended);
        // The start must lie in the window, with the window's end excluded. The item's end is only
        // held to not precede its start, so it may run past the window.
        if (item.start < journal.windowStart || item.start >= journal.windowEnd)
            refuse();
        if (item.end && *item.end < item.start)
            refuse();
        item.title = text(member(element, "title"), 400);
        // Subtitle and status may be blank, the title may not.
        item.subtitle = text(member(element, "subtitle"), 1000, true);
        if (const Json& status = member(element, "status"); !status.is_null())
            item.status = text(status, 160, true);
        item.metadata = map(member(element, "metadata"));
        item.source = AssetActivitySource::platform;
        journal.items.append(std::move(item));
    }
    // Checked in both directions: "empty" with items and "ready" without any are both refused.
    if (isKind(state, "empty") != journal.items.isEmpty())
        refuse();

    journal.websiteUserId = id(member(reply, "website_user_id"));
    journal.assetId = id(member(reply, "asset_id"));
    // The client is optional, but one that is present must be a valid id.
    if (const Json& client = member(reply, "client_id"); !client.is_null())
        journal.clientId = id(client);
    journal.timezone = text(member(window, "timezone"), 100);
    journal.truncated = *truncated;
    journal.itemLimit = int(*itemLimit);
    return journal;
}

// The result is not cut to a window, so a caller can keep it and merge it again for another window
// without rebuilding it. No history gives two empty lists.
AssetActivityHistoryItems assetActivityHistoryItems(const std::optional<AssetHistory>& history)
{
    AssetActivityHistoryItems kept;
    if (!history)
        return kept;
    for (const AssetHistoryStop& stop : history->stops())
        if (!stop.records().isEmpty())
            kept.stops.append(stopItem(stop));
    const HistoryRefuelIndex refuels(*history);
    for (const HistoryRefuelEvent& event : refuels.events())
        kept.refuels.append(refuelItem(event));
    return kept;
}

QList<AssetActivityItem> mergeAssetActivity(const std::optional<AssetHistory>& history,
                                            const QList<AssetActivityItem>& journalItems, const Json* trips,
                                            HistoryTimeUs windowStart, HistoryTimeUs windowEnd)
{
    // Rebuilds the stops and refuels on each call; the other overload takes kept ones.
    return mergeAssetActivity(history, assetActivityHistoryItems(history), journalItems, trips, windowStart, windowEnd);
}

QList<AssetActivityItem> mergeAssetActivity(const std::optional<AssetHistory>& history,
                                            const AssetActivityHistoryItems& kept,
                                            const QList<AssetActivityItem>& journalItems, const Json* trips,
                                            HistoryTimeUs windowStart, HistoryTimeUs windowEnd)
{
    // False without trips or in any other state; the history is then handed to the timeline for
    // calculated trips.
    const bool ready = trips && isKind(member(*trips, "state"), "ready");
    if (ready) {
        const Json& items = member(*trips, "items");
        if (!items.is_array())
            refuse();
        // All summaries are checked before the timeline reads them, so an element that is not an
        // object throws before any item is built.
        for (const Json& element : items)
            map(element);
    }
    QList<AssetActivityItem> combined;
    combined.reserve(kept.stops.size() + kept.refuels.size() + journalItems.size() + 64);
    // Summaries need nothing of the history; calculated trips come from it. Its stops are kept.
    const HistoryTripStopTimeline timeline(ready ? std::nullopt : history, trips);
    // The timeline is not told the window, so trip numbers do not restart with it: if the first
    // two trips fall outside, the list begins with "Trip 3". Entries that are not trips are
    // skipped, as stops come from the kept items.
    for (const HistoryTripStopTimelineEntry& entry : timeline.entries()) {
        AssetActivityItem item;
        if (const Json* summary = entry.summary())
            item = serverTrip(*summary, entry);
        else if (const AssetHistoryTrip* trip = entry.calculatedTrip())
            item = calculatedTrip(*trip, entry);
        else
            continue;
        if (overlaps(item, windowStart, windowEnd))
            combined.append(std::move(item));
    }
    for (const AssetActivityItem& stop : kept.stops)
        if (overlaps(stop, windowStart, windowEnd))
            combined.append(stop);
    for (const AssetActivityItem& refuel : kept.refuels)
        if (windowStart <= refuel.start && refuel.start < windowEnd)
            combined.append(refuel);
    // A repeated journal id keeps its first place and takes the later value.
    QHash<QString, qsizetype> journalAt;
    // No window test here; entries are taken as the caller gives them. The map holds positions in
    // combined, which stay right because items are only appended until the sort, and the sort
    // reorders indexes instead.
    for (const AssetActivityItem& item : journalItems) {
        const auto found = journalAt.constFind(item.id);
        if (found != journalAt.cend()) {
            combined[*found] = item;
        } else {
            journalAt.insert(item.id, combined.size());
            combined.append(item);
        }
    }
    // Decides between equal starts: trip, then stop, then everything else.
    const auto rank = [](AssetActivityKind kind) {
        return kind == AssetActivityKind::trip ? 0 : kind == AssetActivityKind::stop ? 1 : 2;
    };
    QList<qsizetype> order(combined.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const AssetActivityItem& x = combined[a];
        const AssetActivityItem& y = combined[b];
        if (x.start != y.start)
            return x.start < y.start;
        if (rank(x.kind) != rank(y.kind))
            return rank(x.kind) < rank(y.kind);
        // std::sort does not keep equal elements in order, so the position settles the last tie.
        // Refuels were appended before journal items and so come first at the same time and rank.
        return a < b;
    });
    QList<AssetActivityItem> out;
    out.reserve(combined.size());
    // Each index occurs once, so no item is moved out twice, and combined is not read afterwards.
    for (const qsizetype i : order)
        out.append(std::move(combined[i]));
    return out;
}

} // namespace vantorel
