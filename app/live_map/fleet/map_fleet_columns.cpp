/*
 * Turns a column id into the three things the fleet table needs from it: a header label, a value
 * to sort by and the text of a cell. Fixed ids come from one static table, while gauge ids carry
 * their key in percent-encoded form and count as valid only if encoding the decoded key gives the
 * same id back. Sort values and cell texts choose their source in the same order: telemetry
 * readings, then merged gauges, then the asset record with the screen's lookups. Gauge readings
 * are merged lazily and kept with the record, so sorting and drawing share one merge.
 */
#include "live_map/fleet/map_fleet_columns.h"

#include "core/validation.h"
#include "live_map/client/asset_values.h"
#include "live_map/fleet/map_fleet_telemetry.h"
#include "live_map/gauges/gauge_keys.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <atomic>

namespace vantorel {

namespace {

const QLatin1String gaugePrefix("gauge:");
// Measured on the whole encoded id, prefix and escapes included: an "é" in a key takes six of
// these characters (%C3%A9).
constexpr qsizetype maxColumnIdLength = 256;

struct FixedColumn
{
    QString id;
    QString label;
};

// The list order is the table order: fixedIds() and discoverMapFleetColumns() both follow it. An
// id added here becomes valid at once, but its cells stay "—" until mapFleetColumnSortValue() or
// one of the reading branches handles it.
const QList<FixedColumn>& fixedColumns()
{
    static const QList<FixedColumn> columns{
        {QStringLiteral("reference"), QStringLiteral("Reference")},
        {QStringLiteral("name"), QStringLiteral("Name")},
        {QStringLiteral("status"), QStringLiteral("Status")},
        {QStringLiteral("reported"), QStringLiteral("Last report")},
        {QStringLiteral("speed"), QStringLiteral("Speed")},
        {QStringLiteral("voltage"), QStringLiteral("Voltage")},
        {QStringLiteral("site"), QStringLiteral("Site")},
        {QStringLiteral("client"), QStringLiteral("Client")},
        {QStringLiteral("serial"), QStringLiteral("Serial number")},
        {QStringLiteral("category"), QStringLiteral("Category")},
        {QStringLiteral("address"), QStringLiteral("Address")},
        {QStringLiteral("recorded"), QStringLiteral("Record time")},
        {QStringLiteral("ignition"), QStringLiteral("Ignition")},
        {QStringLiteral("movement"), QStringLiteral("Movement")},
        {QStringLiteral("battery"), QStringLiteral("Battery voltage")},
        {QStringLiteral("temperature"), QStringLiteral("Device temperature")},
        {QStringLiteral("signal"), QStringLiteral("Cellular signal")},
        {QStringLiteral("fuel"), QStringLiteral("Fuel level")},
        {QStringLiteral("gps"), QStringLiteral("GPS signal")},
        {QStringLiteral("altitude"), QStringLiteral("Altitude")},
        {QStringLiteral("heading"), QStringLiteral("Heading")},
        {QStringLiteral("latitude"), QStringLiteral("Latitude")},
        {QStringLiteral("longitude"), QStringLiteral("Longitude")},
    };
    return columns;
}

const QHash<QString, QString>& fixedLabels()
{
    static const QHash<QString, QString> labels = [] {
        QHash<QString, QString> result;
        for (const FixedColumn& column : fixedColumns())
            result.insert(column.id, column.label);
        return result;
    }();
    return labels;
}

// Control characters are U+0000 to U+001F and U+007F to U+009F; gaugeKey() refuses a key that
// holds one.
bool hasGaugeKeyControl(QStringView key)
{
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        if (u <= 0x1F || (u >= 0x7F && u <= 0x9F))
            return true;
    }
    return false;
}

// Counts merges that really ran, not calls for the gauges. It is atomic so that merges on
// different threads are all counted.
std::atomic<qint64> gaugeMerges{0};

QString gaugeLabelPrefix(GaugeSource source)
{
    switch (source) {
    case GaugeSource::can:
    case GaugeSource::counter:
        return QStringLiteral("CAN · ");
    case GaugeSource::meter:
        return QStringLiteral("Meter · ");
    case GaugeSource::telematics:
        break;
    }
    return QStringLiteral("Tracker · ");
}

// The category text of the record itself: its "category_name", else its "categories" named.
QString derivedCategory(const LiveMapAsset& asset)
{
    // A blank or non-text "category_name" does not end the search; the "categories" array is tried
    // next.
    if (const Json* name = asset.field("category_name"); name && name->is_string()) {
        const QString trimmed = jsonQString(name->get_ref<const std::string&>()).trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    const Json* categories = asset.field("categories");
    if (!categories || !categories->is_array())
        return {};
    QStringList names;
    for (const Json& item : *categories) {
        QString name;
        if (item.is_object()) {
            const Json* named = jsonMember(item, "name");
            name = named ? asset_values::text(named) : QString();
        } else if (item.is_number() || item.is_string()) {
            // A bare id has no name to show, so 7 becomes "#7". Together with an object named
            // "Vans" the cell reads "Vans, #7", in the array's order; entries that yield no text
            // are skipped.
            name = u'#' + asset_values::text(&item);
        }
        if (!name.isEmpty())
            names.append(name);
    }
    return names.join(QStringLiteral(", "));
}

// Reads a yes/no field of the asset's location as 1.0 or 0.0, whether it arrives as a boolean, a
// number or text. " TRUE " gives 1.0 and "0" gives 0.0, while 2, "yes", null or an absent field
// gives no value, which keeps unknown apart from off.
MapFleetSortValue flag(const LiveMapAsset& asset, std::string_view key)
{
    const Json* location = asset.location();
    const Json* value = location ? jsonMember(*location, key) : nullptr;
    if (!value)
        return {};
    if (value->is_boolean())
        return value->get<bool>() ? 1.0 : 0.0;
    if (value->is_number()) {
        const double number = value->get<double>();
        if (number == 1 || number == 0)
            return number;
        return {};
    }
    if (value->is_string()) {
        const QString text = jsonQString(value->get_ref<const std::string&>()).toLower().trimmed();
        if (text == u"true" || text == u"1")
            return 1.0;
        if (text == u"false" || text == u"0")
            return 0.0;
    }
    return {};
}

// Numbers are built as double explicitly because the variant's converting constructor refuses a
// narrowing conversion such as qint64 to double. Millisecond times stay exact, being far below
// 2^53.
template <typename T>
MapFleetSortValue orNone(const std::optional<T>& value)
{
    if (!value)
        return {};
    if constexpr (std::is_arithmetic_v<T>)
        return MapFleetSortValue(std::in_place_type<double>, double(*value));
    else
        return MapFleetSortValue(*value);
}

// A gauge that reads as a number sorts as one, and the rest sort by their text. The usability
// check has to come first, since the last line dereferences the value.
MapFleetSortValue gaugeSortValue(const LiveMapAsset& asset, const QString& key)
{
    const GaugeValue* gauge = mapFleetAssetGauges(asset).find(key);
    if (!gauge || !gauge->isUsable())
        return {};
    if (const std::optional<double> number = gauge->number())
        return *number;
    return asset_values::text(&*gauge->value);
}

} // namespace

// Only values of one unit are compared by size. Across units litres come first whatever the
// amounts, so 5 L sorts before 90 %, and the two kinds form separate blocks in the column.
int MapFleetFuelSortValue::compareTo(const MapFleetFuelSortValue& other) const
{
    if (unit == other.unit)
        return value < other.value ? -1 : (value > other.value ? 1 : 0);
    return unit == u"L" ? -1 : 1;
}

const LiveGaugeState& mapFleetAssetGauges(const LiveMapAsset& asset)
{
    // The slot is taken once for the process and used for every record; a new slot on each call
    // would never find the state kept earlier.
    static const int slot = LiveMapAsset::newDerivedSlot();
    return asset.derivedValue<LiveGaugeState>(slot, [](const LiveMapAsset& record) {
        // The counter sits inside the builder, so it rises only when a record has no kept state
        // yet.
        ++gaugeMerges;
        LiveGaugeState state;
        state.mergeAsset(record);
        return state;
    });
}

qint64 mapFleetGaugeMergeCount()
{
    return gaugeMerges.load();
}

// Collects reported gauges first and kept ids second, so a column the assets report takes its
// label from the reading, and a kept id that nobody reports gets one derived from its key alone.
QList<QPair<QString, QString>> discoverMapFleetColumns(const QList<LiveMapAsset>& assets, const QStringList& keptIds)
{
    QList<QPair<QString, QString>> found;
    QSet<QString> seen;
    for (const LiveMapAsset& asset : assets) {
        for (const GaugeValue& value : mapFleetAssetGauges(asset).available()) {
            if (value.source == GaugeSource::telematics && value.key.startsWith(QLatin1String("__telematics__")))
                continue; // the fixed columns show these
            const QString id = mapFleetGaugeColumnId(value.key);
            // Several assets usually report the same gauge; the first one met supplies the label.
            // The validity check also drops keys whose encoded id would be too long, so no column
            // is offered that isMapFleetColumnId() would later refuse.
            if (seen.contains(id) || !isMapFleetColumnId(id))
                continue;
            seen.insert(id);
            found.append({id, gaugeLabelPrefix(value.source) + value.label});
        }
    }
    for (const QString& id : keptIds) {
        if (map_fleet_columns::isFixedId(id) || seen.contains(id) || !isMapFleetColumnId(id))
            continue;
        seen.insert(id);
        found.append({id, mapFleetColumnLabel(id)});
    }
    // Case is ignored, and equal labels fall back to the id. Ids are unique here, so the order
    // does not depend on which asset came first.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        const int byLabel = a.second.toLower().compare(b.second.toLower());
        return byLabel != 0 ? byLabel < 0 : a.first < b.first;
    });
    QList<QPair<QString, QString>> columns;
    for (const FixedColumn& column : fixedColumns())
        columns.append({column.id, column.label});
    columns.append(found);
    return columns;
}

MapFleetSortValue mapFleetColumnSortValue(const LiveMapAsset& asset, const QString& id, const MapFleetLookups& lookups,
                                          qint64 nowMs)
{
    // Must come before the telemetry branch, which also matches "fuel" and would return a bare
    // number without its unit.
    if (id == u"fuel") {
        // The level alone, without the strip's texts: a re-sort reads it for every changed record.
        const FleetFuelLevel fuel = readFleetFuelLevel(asset);
        if (fuel.isEmpty())
            return {};
        // Litres win when both are known. Reading the percentage otherwise relies on the isEmpty()
        // check above, as a level that is not empty has at least one of the two.
        return fuel.litres ? MapFleetFuelSortValue{*fuel.litres, QStringLiteral("L")}
                           : MapFleetFuelSortValue{*fuel.percent, QStringLiteral("%")};
    }
    if (map_fleet_columns::isTelemetryId(id)) {
        const FleetTelemetryReading* reading = mapFleetAssetTelemetry(asset).find(id);
        return reading ? orNone(reading->number) : MapFleetSortValue();
    }
    // "speed" is read from the gauge key "__telematics__speed", the kind of reading that
    // discoverMapFleetColumns() leaves out of the gauge columns.
    if (const std::optional<QString> tracker = map_fleet_columns::trackerGaugeName(id))
        return gaugeSortValue(asset, QStringLiteral("__telematics__") + *tracker);
    if (id.startsWith(gaugePrefix)) {
        const std::optional<QString> key = map_fleet_columns::gaugeKey(id);
        return key ? gaugeSortValue(asset, *key) : MapFleetSortValue();
    }
    // Calling an empty std::function throws, so a lookup that was not supplied counts as one
    // without an answer.
    const auto looked = [&asset](const MapFleetAssetText& lookup) { return lookup ? lookup(asset) : std::nullopt; };
    if (id == u"reference")
        return asset.reference();
    if (id == u"name")
        return asset.name();
    if (id == u"status")
        return asset.effectiveStatus(nowMs).label();
    if (id == u"reported")
        return orNone(asset.lastUpdatedMs());
    if (id == u"site") {
        if (const std::optional<QString> site = looked(lookups.siteName))
            return *site;
        // The record's own site name is used only when the lookup has no answer; a JSON null
        // counts as no value rather than as text.
        const Json* raw = asset.field("site_name");
        return raw && !raw->is_null() ? MapFleetSortValue(asset_values::text(raw)) : MapFleetSortValue();
    }
    if (id == u"client")
        return looked(lookups.clientName).value_or(asset.clientName());
    if (id == u"serial")
        return asset.serialNumber();
    // A lookup that answers with an empty text still wins over the record, and the cell then shows
    // "—".
    if (id == u"category")
        return looked(lookups.categoryNames).value_or(derivedCategory(asset));
    if (id == u"address")
        return orNone(asset.address());
    if (id == u"recorded")
        return orNone(asset.recordTimeMs());
    if (id == u"ignition")
        return flag(asset, "ignition_input_status");
    if (id == u"movement")
        return flag(asset, "movement_trip_status");
    // Heading and coordinates count only while the asset has a position, so a heading without one
    // is neither sorted nor shown.
    if (id == u"heading")
        return asset.hasPosition() ? orNone(asset.heading()) : MapFleetSortValue();
    if (id == u"latitude")
        return asset.hasPosition() ? orNone(asset.latitude()) : MapFleetSortValue();
    if (id == u"longitude")
        return asset.hasPosition() ? orNone(asset.longitude()) : MapFleetSortValue();
    return {};
}

namespace map_fleet_columns {

const QStringList& fixedIds()
{
    static const QStringList ids = [] {
        QStringList result;
        for (const FixedColumn& column : fixedColumns())
            result.append(column.id);
        return result;
    }();
    return ids;
}

bool isFixedId(const QString& id)
{
    return fixedLabels().contains(id);
}

// Fixed columns whose value comes from a tracker gauge. Callers put "__telematics__" before the
// returned name to form the gauge key.
std::optional<QString> trackerGaugeName(const QString& id)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("speed"), QStringLiteral("speed")},
        {QStringLiteral("temperature"), QStringLiteral("temperature")},
        {QStringLiteral("altitude"), QStringLiteral("altitude")},
    };
    const auto found = names.constFind(id);
    if (found == names.cend())
        return std::nullopt;
    return *found;
}

bool isTelemetryId(const QString& id)
{
    return id == QLatin1String("fuel") || id == QLatin1String("voltage") || id == QLatin1String("battery")
        || id == QLatin1String("signal") || id == QLatin1String("gps");
}

// Decodes the key and accepts the id only in its canonical spelling, so stored columns can be
// compared as plain strings. The length is checked before any decoding, and a key that is blank or
// holds control characters is refused.
std::optional<QString> gaugeKey(const QString& id)
{
    if (!id.startsWith(gaugePrefix) || id.size() > maxColumnIdLength)
        return std::nullopt;
    // decodeURIComponent's reading: escapes are UTF-8, "+" stays a plus sign.
    std::optional<QString> key = validation::percentDecodedUtf8(id.sliced(gaugePrefix.size()));
    if (!key || key->trimmed().isEmpty() || hasGaugeKeyControl(*key))
        return std::nullopt;
    // "gauge:%61" decodes to "a", but encoding never escapes a letter, so the id differs and is
    // refused. Without this check one gauge could appear as several columns.
    if (mapFleetGaugeColumnId(*key) != id)
        return std::nullopt;
    return key;
}

} // namespace map_fleet_columns

bool isMapFleetColumnId(const QString& id)
{
    return map_fleet_columns::isFixedId(id) || map_fleet_columns::gaugeKey(id).has_value();
}

QString mapFleetGaugeColumnId(const QString& key)
{
    // encodeURIComponent leaves these marks unescaped as well as letters, digits and "-_.~".
    static const QByteArray unreserved("!*'()");
    // The key is made canonical before it is encoded, so spellings with the same canonical key
    // share one column. The encoded bytes are plain ASCII, which makes the Latin-1 conversion
    // lossless.
    return gaugePrefix + QString::fromLatin1(QUrl::toPercentEncoding(canonicalGaugeKey(key), unreserved));
}

// Builds a label from the id alone, without any asset at hand. Gauge keys of a known shape get a
// readable name, and any other valid key is shown as it is after "CAN · ".
QString mapFleetColumnLabel(const QString& id)
{
    const auto fixed = fixedLabels().constFind(id);
    if (fixed != fixedLabels().cend())
        return *fixed;
    const std::optional<QString> key = map_fleet_columns::gaugeKey(id);
    if (!key)
        return QStringLiteral("Reading");
    static const QRegularExpression meter =
        validation::wholeStringPattern(QStringLiteral("__meter_(hours|odo)__(\\d)"));
    const QRegularExpressionMatch match = meter.match(*key);
    if (match.hasMatch()) {
        const int digit = match.captured(2).toInt();
        // Digit 1 is the ignition and higher digits are shifted down by one: "__meter_hours__1"
        // gives "Meter · Ignition hours" and "__meter_odo__3" gives "Meter · Input 2 odometer".
        const QString input = digit == 1 ? QStringLiteral("Ignition") : QStringLiteral("Input %1").arg(digit - 1);
        const QString kind =
            match.captured(1) == QLatin1String("hours") ? QStringLiteral("hours") : QStringLiteral("odometer");
        return QStringLiteral("Meter · %1 %2").arg(input, kind);
    }
    static const QLatin1String sensor("__sensor1__");
    if (key->startsWith(sensor))
        return QStringLiteral("Tracker · Sensor 1 ") + key->sliced(sensor.size());
    static const QLatin1String analogue("__analogue_raw__");
    // The rest of the key follows the label, so "__analogue_raw__2" gives "Tracker · Analogue 2".
    if (key->startsWith(analogue))
        return QStringLiteral("Tracker · Analogue ") + key->sliced(analogue.size());
    return QStringLiteral("CAN · ") + *key;
}

QString mapFleetLocalTimestamp(qint64 timeMs)
{
    return QDateTime::fromMSecsSinceEpoch(timeMs).toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// Telemetry and gauge columns format their own readings, because the unit and display text are not
// part of the sort value. The remaining columns format what mapFleetColumnSortValue() returns,
// which keeps their cells in step with the sort order.
QString mapFleetColumnText(const LiveMapAsset& asset, const QString& id, const MapFleetLookups& lookups,
                           const MapFleetAgeText& age, qint64 nowMs)
{
    static const QString missing = QStringLiteral("—");
    if (map_fleet_columns::isTelemetryId(id)) {
        const FleetTelemetryReading* reading = mapFleetAssetTelemetry(asset).find(id);
        if (!reading)
            return missing;
        // Voltage is formatted from the number with one decimal, so 12.63 shows as "12.6 V"; the
        // other telemetry columns use the reading's own text.
        if (id == u"voltage")
            return reading->number ? QString::number(*reading->number, 'f', 1) + QStringLiteral(" V") : missing;
        return reading->text;
    }
    std::optional<QString> gaugeKey;
    if (const std::optional<QString> tracker = map_fleet_columns::trackerGaugeName(id))
        gaugeKey = QStringLiteral("__telematics__") + *tracker;
    else if (id.startsWith(gaugePrefix))
        gaugeKey = map_fleet_columns::gaugeKey(id);
    // A "gauge:" id that is not valid enters here too, without a key, and ends as a missing value.
    if (gaugeKey || id.startsWith(gaugePrefix)) {
        const GaugeValue* gauge = gaugeKey ? mapFleetAssetGauges(asset).find(*gaugeKey) : nullptr;
        if (!gauge || !gauge->isUsable())
            return missing;
        // Only speed is rounded to a whole number, so 63.7 shows as "64" before its unit. A speed
        // that is not numeric uses the general gauge text like the other gauges.
        const std::optional<double> number = id == u"speed" ? gauge->number() : std::nullopt;
        const QString shown = number ? QString::number(*number, 'f', 0) : gaugeDisplayValue(*gauge);
        return gauge->unit.isEmpty() ? shown : shown + u' ' + gauge->unit;
    }
    const MapFleetSortValue value = mapFleetColumnSortValue(asset, id, lookups, nowMs);
    // Only the cell falls back to the asset id; the sort value stays an empty text, so such assets
    // do not sort by the "Asset …" text they show.
    if (id == u"reference" && asset.reference().isEmpty())
        return QStringLiteral("Asset ") + asset.assetId();
    const double* number = std::get_if<double>(&value);
    const QString* text = std::get_if<QString>(&value);
    // Past this check there is either a number or a text that is not empty, which the final
    // dereference of the text relies on. Fuel values never get here, as the telemetry branch has
    // already returned.
    if (!number && (!text || text->isEmpty()))
        return missing;
    if (number) {
        if (id == u"reported")
            return age ? age(qint64(*number)) : mapFleetLocalTimestamp(qint64(*number));
        if (id == u"recorded")
            return mapFleetLocalTimestamp(qint64(*number));
        // flag() yields only 1 or 0, so every number other than 1 here means off; an unknown state
        // was already shown as "—".
        if (id == u"ignition")
            return *number == 1 ? QStringLiteral("On") : QStringLiteral("Off");
        if (id == u"movement")
            return *number == 1 ? QStringLiteral("Moving") : QStringLiteral("Stationary");
        if (id == u"heading")
            return QString::number(*number, 'f', 0) + QStringLiteral("°");
        if (id == u"latitude" || id == u"longitude")
            return QString::number(*number, 'f', 6);
        return QString::number(*number);
    }
    return *text;
}

} // namespace vantorel
