/*
 * Works out which statuses an asset counts under, and whether it passes the status and power
 * filters. mapAssetStatusFacts reads the pre-start and service data out of the record's JSON and
 * keeps the outcome in a derived slot. mapAssetStatuses joins those facts with the effective
 * status and a MapLocalDay into a MapStatusSet, which the filter intersects with the chosen
 * statuses. Whatever depends on the current time stays out of the kept facts. MapPowerFilter works
 * separately, on the voltages in the asset's location.
 */
#include "live_map/fleet/map_status_filter.h"

#include "live_map/client/asset_values.h"
#include "live_map/gauges/gauge_keys.h"

#include <QDateTime>

namespace vantorel {

namespace {

constexpr qint64 dayMs = 86'400'000;

// C++ division rounds towards zero, which would put -1 ms on day 0, 1 January 1970. Rounding down
// gives day -1, the last day of 1969. The divisor must be positive.
qint64 floorDiv(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// Service reminders: items are lists whose second item marks due and third overdue.
std::optional<LiveMapStatus> serviceStatus(const Json* reminders)
{
    if (!reminders || !reminders->is_array())
        return std::nullopt;
    bool due = false;
    bool overdue = false;
    const auto look = [&](const Json& item) {
        if (!item.is_array() || item.size() < 3)
            return;
        // The third item decides alone for overdue. Due needs a true second item and an explicit
        // false in the third, so a null there counts as neither.
        if (item[2].is_boolean() && item[2].get<bool>())
            overdue = true;
        else if (item[1].is_boolean() && item[1].get<bool>() && item[2].is_boolean() && !item[2].get<bool>())
            due = true;
    };
    for (const Json& element : *reminders) {
        if (!element.is_object())
            continue;
        look(element);
        if (const Json* isDue = jsonMember(element, "is_due"); isDue && isDue->is_array()) {
            for (const Json& item : *isDue)
                look(item);
        }
    }
    // Decided after the whole list has been read, so one overdue item outweighs any number of due
    // ones, wherever it stands.
    if (overdue)
        return LiveMapStatus::serviceOverdue;
    if (due)
        return LiveMapStatus::serviceDue;
    return std::nullopt;
}

// When the last pre-start started: an instant, or a wall time read without a zone.
struct PrestartStart
{
    // At most one of the two is set; both stay empty when the text cannot be read.
    std::optional<qint64> instantMs;
    std::optional<QDate> localDate;
};

PrestartStart prestartStart(QStringView text)
{
    if (const std::optional<qint64> instant = asset_values::parseIsoDateTimeMs(text))
        return {instant, std::nullopt};
    // The added Z makes the parser take the wall time as UTC, so whole days since 1970 give the
    // written date without any zone shift. 1970-01-02T23:30:00 becomes 171,000,000 ms, which is
    // day 1, so 2 January in each zone.
    const std::optional<qint64> wall = asset_values::parseIsoDateTimeMs(text.toString() + u'Z');
    if (!wall)
        return {};
    return {std::nullopt, QDate(1970, 1, 1).addDays(floorDiv(*wall, dayMs))};
}

// An unreadable start has neither value and so falls on no day.
bool startsOn(const std::optional<qint64>& instantMs, const std::optional<QDate>& localDate, const MapLocalDay& day)
{
    return (instantMs && day.containsInstant(*instantMs)) || (localDate && day.isDate(*localDate));
}

} // namespace

MapStatusSet::MapStatusSet(std::initializer_list<LiveMapStatus> statuses)
{
    for (const LiveMapStatus status : statuses)
        insert(status);
}

QList<LiveMapStatus> MapStatusSet::toList() const
{
    QList<LiveMapStatus> list;
    for (const LiveMapStatus status : LiveMapStatus::all()) {
        if (contains(status))
            list.append(status);
    }
    return list;
}

// The end is the start of the next date rather than the start plus 24 hours, because a day on
// which the clocks change is shorter or longer. The start and the end are computed from m_date, so
// it must stay declared before them.
MapLocalDay::MapLocalDay(qint64 nowMs)
    : m_nowMs(nowMs)
    , m_date(QDateTime::fromMSecsSinceEpoch(nowMs).date())
    , m_startMs(m_date.startOfDay().toMSecsSinceEpoch())
    , m_endMs(m_date.addDays(1).startOfDay().toMSecsSinceEpoch())
{ }

bool MapLocalDay::contains(QStringView text) const
{
    // Without a zone the text is a local wall time, whose date is read as it stands.
    const PrestartStart start = prestartStart(text);
    return startsOn(start.instantMs, start.localDate, *this);
}

const MapAssetStatusFacts& mapAssetStatusFacts(const LiveMapAsset& asset)
{
    // Taken once for the process, so that all records keep their facts under the same slot.
    static const int slot = LiveMapAsset::newDerivedSlot();
    return asset.derivedValue<MapAssetStatusFacts>(slot, [](const LiveMapAsset& record) {
        // The result is kept, so nothing here may depend on the current time or day; the start is
        // stored and compared with a day later.
        MapAssetStatusFacts facts;
        if (const Json* prestart = record.field("last_prestart"); prestart && prestart->is_object()) {
            facts.hasPrestart = true;
            const PrestartStart start = prestartStart(asset_values::text(jsonMember(*prestart, "start_datetime")));
            facts.prestartInstantMs = start.instantMs;
            facts.prestartLocalDate = start.localDate;
            facts.prestartFailed = asset_values::text(jsonMember(*prestart, "status")) == u"1";
        }
        facts.service = serviceStatus(record.field("service_reminders"));
        facts.idHash = qHash(record.assetId());
        return facts;
    });
}

MapStatusSet mapAssetStatuses(LiveMapStatus effective, const MapAssetStatusFacts& facts, const MapLocalDay& day)
{
    MapStatusSet statuses{effective};
    // A start on this day adds a status only to a normal, active or transporting asset. A normal
    // one started today with an overdue service ends up with normal, preStartedStd and
    // serviceOverdue.
    if (facts.hasPrestart && startsOn(facts.prestartInstantMs, facts.prestartLocalDate, day)) {
        if (effective == LiveMapStatus::normal)
            statuses.insert(LiveMapStatus::preStartedStd);
        else if (effective == LiveMapStatus::active || effective == LiveMapStatus::transporting)
            statuses.insert(LiveMapStatus::preStartedInUse);
    }
    // A failed pre-start counts whatever its date, even when its start could not be read.
    if (facts.prestartFailed)
        statuses.insert(LiveMapStatus::preStartFailed);
    if (facts.service)
        statuses.insert(*facts.service);
    return statuses;
}

MapStatusSet mapAssetStatuses(const LiveMapAsset& asset, const MapLocalDay& day)
{
    // The moment comes from the day itself, so the effective status and the day's limits rest on
    // the same clock reading.
    return mapAssetStatuses(asset.effectiveStatus(day.nowMs()), mapAssetStatusFacts(asset), day);
}

std::size_t mapAssetIdHash(const LiveMapAsset& asset)
{
    return mapAssetStatusFacts(asset).idHash;
}

MapStatusSet mapAssetStatuses(const LiveMapAsset& asset, qint64 nowMs)
{
    return mapAssetStatuses(asset, MapLocalDay(nowMs));
}

bool mapAssetMatchesStatuses(const LiveMapAsset& asset, const MapStatusSet& statuses, qint64 nowMs)
{
    // No chosen status means no filtering, and the asset's statuses are then not computed at all.
    return statuses.isEmpty() || mapAssetStatuses(asset, nowMs).intersects(statuses);
}

const QList<MapPowerFilter>& MapPowerFilter::values()
{
    static const QList<MapPowerFilter> list{all, disconnected, externalLow, internalLow};
    return list;
}

std::optional<MapPowerFilter> MapPowerFilter::fromName(QStringView name)
{
    // The comparison is exact, including case: "externallow" gives none.
    for (const MapPowerFilter filter : values()) {
        if (filter.wireName() == name)
            return filter;
    }
    return std::nullopt;
}

QString MapPowerFilter::wireName() const
{
    // Saved views hold these names, so changing one would make fromName return none for views
    // stored earlier.
    switch (m_value) {
    case all:
        return QStringLiteral("all");
    case disconnected:
        return QStringLiteral("disconnected");
    case externalLow:
        return QStringLiteral("externalLow");
    case internalLow:
        return QStringLiteral("internalLow");
    }
    return {};
}

QString MapPowerFilter::label() const
{
    switch (m_value) {
    case all:
        return QStringLiteral("Any power");
    case disconnected:
        return QStringLiteral("External power disconnected (0 V)");
    case externalLow:
        return QStringLiteral("External voltage below 12 V");
    case internalLow:
        return QStringLiteral("Battery voltage below 3.7 V");
    }
    return {};
}

bool MapPowerFilter::matches(const LiveMapAsset& asset) const
{
    if (m_value == all)
        return true;
    const Json* location = asset.location();
    // A missing location or voltage gives none, which the cases below treat as no match; an asset
    // without a reading is not taken for one at 0 V.
    const auto reading = [location](std::string_view key) {
        return location ? gaugeNumber(jsonMember(*location, key)) : std::nullopt;
    };
    // Assets with this code are left out of both external voltage filters, but the battery filter
    // still applies to them.
    const bool mobilityCode = asset_values::text(asset.field("mobility")) == u"3";
    switch (m_value) {
    case disconnected: {
        const std::optional<double> external = reading("external_voltage");
        return !mobilityCode && external && *external == 0;
    }
    // The limit itself is not low: 12 does not match and 11.9 does. A reading of 0 matches this
    // filter as well as disconnected.
    case externalLow: {
        const std::optional<double> external = reading("external_voltage");
        return !mobilityCode && external && *external < 12;
    }
    case internalLow: {
        const std::optional<double> battery = reading("battery_voltage");
        return battery && *battery < 3.7;
    }
    case all:
        break;
    }
    return true;
}

} // namespace vantorel
