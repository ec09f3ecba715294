/*
 * Groups a tag's scans into visits, words their times and signal strengths, and loads them from
 * the map service. Loading runs in steps: the tag reply is parsed strictly and throws on a wrong
 * form, then, if no scan has a place, a second request looks for places by reader name and minute.
 * That second step is optional, so its failures are logged and the scans are returned as they
 * were. Apart from the two coroutines, the functions keep no state and depend on their arguments
 * alone, with the current time passed in.
 */
#include "live_map/devices/beacon_observations.h"

#include "core/decimal_digits.h"
#include "core/json.h"
#include "live_map/client/asset_values.h"

#include <GeographicLib/Geodesic.hpp>

#include <QDateTime>
#include <QHash>
#include <QLoggingCategory>
#include <QStringBuilder>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

Q_LOGGING_CATEGORY(beaconLog, "vantorel.beacons")

constexpr qint64 visitGapUs = 15LL * 60 * 1'000'000;
constexpr double visitRadiusM = 150;

bool sameReader(const ToolReader& scan, const ToolReader& previous)
{
    // The asset id decides when the scan has one, whatever the names say. Names are compared just
    // when both scans lack an id, so a scan with an id never matches one without.
    if (!scan.assetId().isEmpty())
        return previous.assetId() == scan.assetId();
    return previous.assetId().isEmpty() && previous.name() == scan.name();
}

bool closeInTime(const ToolReader& scan, const ToolReader& previous)
{
    // A missing time on either side counts as not close, so each scan without a time ends up as a
    // visit of its own.
    return scan.observedAtUs() && previous.observedAtUs()
           && std::llabs(*scan.observedAtUs() - *previous.observedAtUs()) <= visitGapUs;
}

bool closeInPlace(const ToolReader& scan, const ToolReader& previous)
{
    // An unknown place must not split a visit, so reader and time decide alone.
    if (!scan.position() || !previous.position())
        return true;
    double metres = 0;
    GeographicLib::Geodesic::WGS84().Inverse(scan.position()->latitude, scan.position()->longitude,
                                             previous.position()->latitude, previous.position()->longitude, metres);
    // Inverse() gives NaN for a latitude out of range; taking that as zero treats the pair like
    // one with an unknown place.
    if (!std::isfinite(metres))
        metres = 0;
    // Rounded to whole metres before the comparison: 150.4 m still joins, 150.6 m does not.
    return std::round(metres) <= visitRadiusM;
}

BeaconSightingSession buildSession(QList<ToolReader> scans, qsizetype index)
{
    BeaconSightingSession visit;
    // Needs a list that is not empty. The reference points into scans, so the id and name must be
    // read before the list is moved into the visit at the end.
    const ToolReader& latest = scans.front();
    const QString key = latest.assetId().isEmpty() ? latest.name() : latest.assetId();
    const QString time = latest.observedAtMs() ? QString::number(*latest.observedAtMs()) : QString::number(index);
    // The index is the visit's place in the result, which keeps ids distinct when reader and time
    // are equal.
    visit.id = QStringLiteral("visit-%1-%2-%3").arg(key, time, QString::number(index));
    visit.readerName = latest.name();
    for (const ToolReader& scan : scans) {
        // The scans come newest first, so the visit takes the place of its latest scan that has
        // one.
        if (!visit.position && scan.position())
            visit.position = scan.position();
        // Values in dBm are negative and a larger one is stronger, so -60 replaces -75. Scans
        // without a value are passed over.
        if (scan.rssiDbm() && (!visit.bestRssiDbm || *scan.rssiDbm() > *visit.bestRssiDbm))
            visit.bestRssiDbm = scan.rssiDbm();
        visit.bars = std::max(visit.bars, scan.effectiveBars());
    }
    visit.scans = std::move(scans);
    return visit;
}

QString dayLabel(const QDate& day, const QDate& today)
{
    if (day == today)
        return QStringLiteral("Today");
    if (day == today.addDays(-1))
        return QStringLiteral("Yesterday");
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return QStringLiteral("%1 %2").arg(day.day()).arg(QLatin1String(months[day.month() - 1]));
}

QString isoUtc(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).toString(Qt::ISODateWithMs);
}

} // namespace

QList<BeaconSightingSession> groupBeaconSightings(const QList<ToolReader>& scans)
{
    QList<ToolReader> sorted = scans;
    // Newest first, with scans lacking a time at the end. Two of those compare as equal, which
    // keeps the ordering valid for the sort, and the stable sort leaves them in reply order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const ToolReader& a, const ToolReader& b) {
        if (!a.observedAtUs() || !b.observedAtUs())
            return a.observedAtUs().has_value() && !b.observedAtUs().has_value();
        return *a.observedAtUs() > *b.observedAtUs();
    });
    QList<BeaconSightingSession> visits;
    QList<ToolReader> current;
    for (const ToolReader& scan : sorted) {
        if (!current.isEmpty()) {
            const ToolReader& previous = current.back();
            // Compares with the neighbour, not with the start of the visit, so scans at 9:30, 9:20
            // and 9:10 form one visit though its ends are 20 minutes apart. Another reader in
            // between ends the visit: A, B, A gives three.
            if (sameReader(scan, previous) && closeInTime(scan, previous) && closeInPlace(scan, previous)) {
                current.append(scan);
                continue;
            }
            // previous refers into current and must not be used after this move.
            visits.append(buildSession(std::move(current), visits.size()));
            current = {};
        }
        current.append(scan);
    }
    // The loop stores a visit when the next one begins, so the last one is stored here.
    if (!current.isEmpty())
        visits.append(buildSession(std::move(current), visits.size()));
    return visits;
}

QString beaconAge(std::optional<qint64> timeMs, qint64 nowMs)
{
    if (!timeMs)
        return QStringLiteral("Time unavailable");
    // Division drops the remainder, so 90 minutes read "1h ago" and 47 hours "1d ago". A time
    // ahead of nowMs gives zero or less and reads "Just now".
    const qint64 minutes = (nowMs - *timeMs) / 60000;
    if (minutes < 1)
        return QStringLiteral("Just now");
    // Read for every card of a large fleet: joined in one go.
    if (minutes < 60)
        return DecimalDigits(minutes).view() % u"m ago";
    if (minutes < 1440)
        return DecimalDigits(minutes / 60).view() % u"h ago";
    return DecimalDigits(minutes / 1440).view() % u"d ago";
}

QString beaconClock(const QDateTime& local)
{
    const int hour = local.time().hour();
    // Hours 0 and 12 both show as 12; 13 shows as 1.
    const int shown = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(shown)
        .arg(local.time().minute(), 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QLatin1String("AM") : QLatin1String("PM"));
}

QString beaconSightingTime(std::optional<qint64> timeMs, std::optional<qint64> earliestMs, qint64 nowMs,
                           const QTimeZone& zone)
{
    if (!timeMs)
        return QStringLiteral("Time unavailable");
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(*timeMs, zone);
    // Both dates are taken in the same zone, since "Today" depends on where midnight falls.
    const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs, zone).date();
    const QString day = dayLabel(local.date(), today);
    const QString clock = beaconClock(local);
    if (earliestMs) {
        const QDateTime first = QDateTime::fromMSecsSinceEpoch(*earliestMs, zone);
        const QString firstClock = beaconClock(first);
        // The range is shown when both ends fall on one day and their texts differ. A visit from
        // 9:05:10 to 9:05:50 would read "9:05 AM – 9:05 AM", so it takes the form with the age, as
        // does one that crosses midnight.
        if (first.date() == local.date() && firstClock != clock)
            return day + QStringLiteral(", ") + firstClock + QStringLiteral(" – ") + clock;
    }
    return day + QStringLiteral(", ") + clock + QStringLiteral(" · ") + beaconAge(timeMs, nowMs);
}

QString beaconSignalQuality(int rssiDbm)
{
    // The limits are tested from strongest to weakest and each belongs to the better word: -55 is
    // "Very close", -56 "Strong", -83 "Weak".
    if (rssiDbm >= -55)
        return QStringLiteral("Very close");
    if (rssiDbm >= -70)
        return QStringLiteral("Strong");
    if (rssiDbm >= -82)
        return QStringLiteral("Fair");
    return QStringLiteral("Weak");
}

BeaconSignalLook beaconSignalLook(const ToolReader& reader, bool stale, bool onDark, std::optional<int> bars,
                                  qint64 nowMs)
{
    BeaconSignalLook look;
    look.bars = std::clamp(bars.value_or(reader.effectiveBars()), 0, 4);
    // Staleness is tested before the bars, so an old scan is grey however strong it was. Zero bars
    // and one bar share the last colour.
    if (stale || !reader.recent(nowMs))
        look.active = QColor::fromRgba(onDark ? 0xFFCBD5E1 : 0xFF94A3B8);
    else if (look.bars == 4)
        look.active = QColor::fromRgba(0xFF4ADE80);
    else if (look.bars == 3)
        look.active = QColor::fromRgba(0xFF2DD4BF);
    else if (look.bars == 2)
        look.active = QColor::fromRgba(0xFFFBBF24);
    else
        look.active = QColor::fromRgba(0xFFF87171);
    if (onDark)
        look.inactive = QColor::fromRgba(0xFF526B74);
    look.label = reader.rssiDbm() ? QStringLiteral("Bluetooth signal %1 dBm").arg(*reader.rssiDbm())
                                  : QStringLiteral("Signal unavailable");
    return look;
}

BeaconHistoryRecord readBeaconHistoryReply(const Json& reply)
{
    const Json* tools = reply.is_object() ? jsonMember(reply, "tools") : nullptr;
    if (!tools || !tools->is_array())
        throw LiveMapFormatError(QStringLiteral("the tag reply has no list of tools"));
    BeaconHistoryRecord record;
    // A reply without a tool is a valid empty history, unlike a missing list, which throws.
    if (tools->empty())
        return record;
    const Json& tag = tools->front();
    if (!tag.is_object())
        throw LiveMapFormatError(QStringLiteral("the tag is not an object"));
    // A missing or null history leaves the list empty. A single unreadable scan rejects the whole
    // reply rather than shortening the history unnoticed.
    if (const Json* history = jsonMember(tag, "history"); history && !history->is_null()) {
        if (!history->is_array())
            throw LiveMapFormatError(QStringLiteral("the tag's history is not a list"));
        for (const Json& scan : *history) {
            std::optional<ToolReader> reader = ToolReader::read(scan);
            if (!reader)
                throw LiveMapFormatError(QStringLiteral("a scan of the history has another form"));
            record.history.append(*reader);
        }
    }
    // Read leniently, unlike the scans: entries without a text name are skipped and nothing is
    // thrown.
    if (const Json* expected = jsonMember(tag, "expected_readers"); expected && expected->is_array()) {
        for (const Json& entry : *expected)
            if (const Json* name = entry.is_object() ? jsonMember(entry, "name") : nullptr; name && name->is_string())
                record.expected.append(jsonQString(name->get_ref<const std::string&>()));
    }
    return record;
}

QCoro::Task<BeaconHistoryRecord> fetchBeaconHistory(LiveMapApi* api, std::optional<QString> clientId,
                                                     QString toolId, QString assetId)
{
    // The strings are taken by value so they live in the coroutine across its waits, but api is a
    // bare pointer and must outlive the task.
    const RequestContext context = api->withMapClient(RequestContext{}, clientId);
    auto request = api->getJson(context, QStringLiteral("/map-view/beacons/"), {{QStringLiteral("tool_id"), toolId}});
    const Json reply = co_await request;
    BeaconHistoryRecord record = readBeaconHistoryReply(reply);
    const bool placed = std::any_of(record.history.cbegin(), record.history.cend(),
                                    [](const ToolReader& scan) { return scan.position().has_value(); });
    // One placed scan is enough to skip the second request, and the others then stay without a
    // place.
    if (!record.history.isEmpty() && !placed) {
        auto filling = hydrateMissingFixes(api, clientId, assetId, record.history);
        record.history = co_await filling;
    }
    co_return record;
}

QList<ToolReader> fillReaderFixes(const QList<ToolReader>& readers, const Json& reply)
{
    const Json* sightings = reply.is_object() ? jsonMember(reply, "sightings") : nullptr;
    if (!sightings || !sightings->is_array() || sightings->empty())
        return readers;
    QHash<QString, GeoPoint> places;
    auto key = [](const QString& name, qint64 minute) { return name + QLatin1Char('|') + QString::number(minute); };
    for (const Json& sighting : *sightings) {
        const std::optional<GeoPoint> place = beacon_values::position(&sighting);
        if (!place)
            continue;
        const std::optional<qint64> us = beacon_values::timeUs(jsonMember(sighting, "observed_at"));
        if (!us)
            continue;
        const Json* name = jsonMember(sighting, "reader_name");
        if (!name || name->is_null())
            name = jsonMember(sighting, "name");
        const QString readerName = name && !name->is_null() ? asset_values::text(name) : QString();
        // Keyed by name and whole minute, so 125 seconds fall into minute 2. A later sighting with
        // the same key replaces the earlier one.
        places.insert(key(readerName, *us / 60'000'000), *place);
    }
    if (places.isEmpty())
        return readers;
    QList<ToolReader> filled;
    filled.reserve(readers.size());
    for (const ToolReader& reader : readers) {
        // A place already known is never overwritten, and without a time there is no minute to
        // look up. Such readers are copied as they are, so the result keeps length and order.
        if (reader.position() || !reader.observedAtUs()) {
            filled.append(reader);
            continue;
        }
        const qint64 minute = *reader.observedAtUs() / 60'000'000;
        std::optional<GeoPoint> found;
        // The neighbouring minutes catch pairs split by a minute boundary: a scan at 10:05:59
        // finds a sighting at 10:06:01 under minute + 1. The scan's own minute is tried first.
        for (const qint64 m : {minute, minute - 1, minute + 1}) {
            const auto it = places.constFind(key(reader.name(), m));
            if (it != places.cend()) {
                found = *it;
                break;
            }
        }
        filled.append(reader.withPosition(found));
    }
    return filled;
}

QCoro::Task<QList<ToolReader>> hydrateMissingFixes(LiveMapApi* api, std::optional<QString> clientId,
                                                    QString assetId, QList<ToolReader> readers)
{
    QList<qint64> times;
    for (const ToolReader& reader : readers)
        if (reader.observedAtMs())
            times.append(*reader.observedAtMs());
    // Without any time there is no period to ask for, so no request is made.
    if (times.isEmpty())
        co_return readers;
    std::sort(times.begin(), times.end());
    try {
        const RequestContext context = api->withMapClient(RequestContext{}, clientId);
        // One request covers all scans, widened by five minutes at both ends: scans from 10:00 to
        // 11:30 ask for 09:55 to 11:35.
        auto request = api->getJson(context, QStringLiteral("/map-view/beacon-history/"),
                                    {{QStringLiteral("asset_id"), assetId},
                                     {QStringLiteral("start"), isoUtc(times.front() - 300'000)},
                                     {QStringLiteral("end"), isoUtc(times.back() + 300'000)}});
        const Json reply = co_await request;
        co_return fillReaderFixes(readers, reply);
    } catch (const std::exception& failure) {
        qCInfo(beaconLog) << "tag positions not filled:" << failure.what();
    }
    // Reached after a failure; readers was passed on by reference and not moved, so it is still
    // complete here.
    co_return readers;
}

} // namespace vantorel
