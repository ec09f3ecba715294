/*
 * Turns asset records and tile context JSON into what the fleet statistics show: operator sets,
 * status groups, captions, colours, icons and notes. The functions are independent of each other
 * and keep no state between calls beyond constant lookup tables and one compiled pattern. JSON is
 * read through two small helpers that fold a missing key, a JSON null and a non-object into one
 * null pointer, so a malformed record or context leads to less output rather than an error. Tile
 * and metric names are matched exactly, and names without an entry get a fallback.
 */
#include "live_map/fleet/map_fleet_stats_view.h"

#include "live_map/client/asset_values.h"
#include "live_map/gauges/gauge_keys.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace vantorel {

namespace {

// The pointer returned points into `object`, so it holds only while that JSON lives unchanged.
const Json* member(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Accepts the null that member() gives for an absent value, so texts can be joined without
// checking each part first.
QString textOf(const Json* value)
{
    return value ? asset_values::text(value) : QString();
}

} // namespace

// Fills the sets for all pre-starts before looking at the date, so the sets for today are subsets
// of them. Because they are sets, an operator who did the pre-starts of three assets counts once
// among the operators, while the three assets count separately.
MapOperatorSummary MapOperatorSummary::of(const QList<LiveMapAsset>& assets, QDate today)
{
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    MapOperatorSummary summary;
    for (const LiveMapAsset& asset : assets) {
        const Json* prestart = asset.field("last_prestart");
        if (!prestart || !prestart->is_object())
            continue;
        // Trimming removes the joining blank when a part is absent: a first name "Ann" alone gives
        // "Ann", and two absent parts give an empty name, which lets the next field be tried.
        QString name =
            (textOf(member(*prestart, "user_first_name")) + u' ' + textOf(member(*prestart, "user_last_name")))
                .trimmed();
        if (name.isEmpty())
            name = textOf(member(*prestart, "no_login_full_name")).trimmed();
        const Json* userId = member(*prestart, "user_id");
        // The name serves as key only when there is no user id. Case and runs of white space are
        // levelled so that "Ann  Lee" and "ann lee" both become "ann_lee" and count as one
        // operator.
        const QString key = userId ? textOf(userId) : name.toLower().replace(spaces, QStringLiteral("_"));
        // Without a key the pre-start is left out altogether, its asset included.
        if (key.isEmpty())
            continue;
        summary.operators.insert(key);
        summary.assetIds.insert(asset.assetId());
        // The platform writes a blank or a "T" between the date and the time.
        QString start = textOf(member(*prestart, "start_datetime")).trimmed();
        // Index 10 is the place right after a ten-character date such as 2024-05-01; the size
        // check keeps the access in range and leaves a bare date as it is.
        if (start.size() > 10 && start.at(10) == u' ')
            start[10] = u'T';
        // A start that cannot be parsed keeps the asset out of today's sets only, since the
        // overall sets are already filled.
        const QDateTime started = QDateTime::fromString(start, Qt::ISODateWithMs);
        if (!started.isValid())
            continue;
        // The day is compared in local time, as `today` is a local date: a start at 23:30 UTC on 1
        // May counts for 2 May where the clock is ten hours ahead.
        if (started.toLocalTime().date() == today) {
            summary.operatorsToday.insert(key);
            summary.assetIdsToday.insert(asset.assetId());
        }
    }
    return summary;
}

QList<MapFleetStatusGroup> mapFleetStatusGroups(bool showUnknown)
{
    QList<LiveMapStatus> general{LiveMapStatus::normal, LiveMapStatus::active, LiveMapStatus::transporting,
                                 LiveMapStatus::immobilised};
    if (showUnknown)
        general.append(LiveMapStatus::unknown);
    return {
        {QStringLiteral("General"), general, false},
        {QStringLiteral("Communications"), {LiveMapStatus::noComms24Hours, LiveMapStatus::noComms72Hours}, false},
        {QStringLiteral("Pre-starts"),
         {LiveMapStatus::preStartedInUse, LiveMapStatus::preStartedStd, LiveMapStatus::preStartFailed,
          LiveMapStatus::preStartImbActive, LiveMapStatus::preStarted, LiveMapStatus::preStartBreach},
         true},
        {QStringLiteral("Maintenance"),
         {LiveMapStatus::serviceDue, LiveMapStatus::serviceOverdue, LiveMapStatus::serviceNotRequired},
         true},
    };
}

QString mapFleetStatDisplay(const Json* value)
{
    if (!value || value->is_null())
        return QStringLiteral("—");
    // Whole values drop their decimals, so 12.0 shows as "12", while 12.5 goes on to the general
    // text below. The limit of 1e15 keeps the conversion to qint64 in range and within the whole
    // numbers a double holds exactly.
    const std::optional<double> number = gaugeNumber(value);
    if (number && std::isfinite(*number) && std::trunc(*number) == *number && std::abs(*number) < 1e15)
        return QString::number(qint64(*number));
    return asset_values::text(value);
}

QString mapFleetBucketLabel(const QString& tile, const QString& metric, const QString& own)
{
    // Keyed by tile and metric together because a metric name alone is ambiguous: "total" gets
    // this caption in the active faults tile and keeps its own label elsewhere.
    static const QHash<QString, QString> labels{
        {QStringLiteral("device_health/fresh"), QStringLiteral("Fresh <24h")},
        {QStringLiteral("device_health/stale"), QStringLiteral("Stale 24–72h")},
        {QStringLiteral("device_health/lost"), QStringLiteral("Lost 72h+")},
        {QStringLiteral("device_health/never"), QStringLiteral("Never seen")},
        {QStringLiteral("battery_health/low_internal"), QStringLiteral("Low backup <4V")},
        {QStringLiteral("active_faults/total"), QStringLiteral("Assets with active faults")},
        {QStringLiteral("engine_hours/reporting"), QStringLiteral("Assets reporting")},
    };
    return labels.value(tile + u'/' + metric, own);
}

QColor mapFleetBucketColour(const QString& metric)
{
    static const QHash<QString, QRgb> colours{
        {QStringLiteral("operating"), 0xFF22C55E},    {QStringLiteral("fresh"), 0xFF22C55E},
        {QStringLiteral("healthy"), 0xFF22C55E},      {QStringLiteral("installed"), 0xFF22C55E},
        {QStringLiteral("moving"), 0xFF3B82F6},       {QStringLiteral("reporting"), 0xFF3B82F6},
        {QStringLiteral("idling"), 0xFFF59E0B},       {QStringLiteral("stale"), 0xFFF59E0B},
        {QStringLiteral("low_internal"), 0xFFF59E0B}, {QStringLiteral("not_installed"), 0xFFF59E0B},
        {QStringLiteral("sev_2"), 0xFFF59E0B},        {QStringLiteral("immobilised"), 0xFFEF4444},
        {QStringLiteral("lost"), 0xFFEF4444},         {QStringLiteral("wired_no_power"), 0xFFEF4444},
        {QStringLiteral("total"), 0xFFEF4444},        {QStringLiteral("low"), 0xFFEF4444},
        {QStringLiteral("sev_1"), 0xFFEF4444},
    };
    // The values are laid out as 0xAARRGGBB, so each starts with FF for full opacity. The tile
    // plays no part here: a metric has the same colour wherever it appears.
    return QColor::fromRgba(colours.value(metric, 0xFF9AA5AF));
}

QString mapFleetTileIcon(const QString& tile)
{
    static const QHash<QString, QString> icons{
        {QStringLiteral("fleet_status"), QStringLiteral("speed")},
        {QStringLiteral("device_health"), QStringLiteral("sensors")},
        {QStringLiteral("battery_health"), QStringLiteral("battery_charging_full")},
        {QStringLiteral("trackers_not_installed"), QStringLiteral("build")},
        {QStringLiteral("active_faults"), QStringLiteral("warning")},
        {QStringLiteral("low_fuel"), QStringLiteral("local_gas_station")},
        {QStringLiteral("engine_hours"), QStringLiteral("schedule")},
    };
    return icons.value(tile, QStringLiteral("bar_chart"));
}

// Keeps the list's order and skips items that are not objects. The pointers borrow from `value`,
// which must outlive the returned list and stay unmodified.
QList<const Json*> mapFleetMapList(const Json* value)
{
    QList<const Json*> maps;
    if (!value || !value->is_array())
        return maps;
    for (const Json& item : *value) {
        if (item.is_object())
            maps.append(&item);
    }
    return maps;
}

QString mapFleetTileNoData(const QString& tile, const Json& context)
{
    const Json* hasData = member(context, "has_data");
    // Only an explicit false counts as having no data; an absent, null or non-boolean flag gives
    // no sentence. The type is tested before the value is read as a bool.
    if (!hasData || !hasData->is_boolean() || hasData->get<bool>())
        return {};
    if (tile == u"low_fuel")
        return QStringLiteral("No CANbus fuel-level data from these assets yet.");
    if (tile == u"engine_hours")
        return QStringLiteral("No CANbus engine-hour data from these assets yet.");
    return {};
}

QStringList mapFleetTileNotes(const QString& tile, const Json& context, bool hasBuckets)
{
    QStringList notes;
    // Formats a context value by its key, with a dash for an absent one; the checks before each
    // use keep that dash out of the notes.
    const auto shown = [&context](const char* key) { return mapFleetStatDisplay(member(context, key)); };
    if (tile == u"low_fuel") {
        // Both values are needed, since the sentence names both: 20 and 14 give "Fuel at or below
        // 20% · 14 tracked". Passing them in one arg() call keeps a percent sign in the first from
        // being taken for a placeholder.
        if (member(context, "threshold") && member(context, "tracked"))
            notes.append(QStringLiteral("Fuel at or below %1% · %2 tracked").arg(shown("threshold"), shown("tracked")));
    } else if (tile == u"fleet_status") {
        if (member(context, "total"))
            notes.append(shown("total") + QStringLiteral(" tracked"));
        const Json* idle = member(context, "idle_def");
        // The definition is a nested map, and the sentence appears only when both of its limits
        // are there.
        if (idle && idle->is_object() && member(*idle, "radius_m") && member(*idle, "min_minutes"))
            notes.append(QStringLiteral("Idling: ignition on, stationary within %1 m for %2+ minutes.")
                             .arg(textOf(member(*idle, "radius_m")), textOf(member(*idle, "min_minutes"))));
        if (member(context, "stale_minutes"))
            notes.append(QStringLiteral("Not reporting: silent for %1+ minutes; counted as parked until they "
                                        "report again.")
                             .arg(shown("stale_minutes")));
    } else if (tile == u"device_health") {
        if (member(context, "total"))
            notes.append(shown("total") + QStringLiteral(" tracked"));
    } else if (tile == u"battery_health") {
        if (member(context, "total"))
            notes.append(shown("total") + QStringLiteral(" monitored"));
    }
    // Comes last and applies to tiles without a branch above as well, but only when there are no
    // bucket rows to show.
    if (!hasBuckets && tile != u"engine_hours" && member(context, "message"))
        notes.append(textOf(member(context, "message")));
    return notes;
}

} // namespace vantorel
