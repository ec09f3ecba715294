/*
 * Turns one asset record into its list of live readings, each with display text, a full sentence,
 * a sortable number and a warning flag. Control runs from the cached lookup to a fresh read, which
 * takes fuel from the record's counters and everything else from its location, and appends in the
 * fixed order that callers see. The full list and the fuel level are kept in separate derived
 * slots, because fuel hangs on the counters alone. A value that can't be read or is out of range
 * leaves its reading out instead of showing a placeholder.
 */
#include "live_map/fleet/map_fleet_telemetry.h"

#include "core/validation.h"
#include "live_map/client/asset_values.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <string_view>

namespace vantorel {

namespace {

// Goes up once for each full read of a record, so lookups answered from the derived slot don't
// count.
std::atomic<qint64> telemetryReads{0};

const QString separator = QStringLiteral(" · ");

// Whether a counter's key, with "_" read as a space, is `name`.
bool readsAs(std::string_view key, std::string_view name)
{
    // The sizes are compared first because std::equal gets no end for `name` and would read past
    // it. Case matters: "Fuel_Level_(L)" reads as "Fuel Level (L)", "fuel level (l)" doesn't.
    return key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char given, char wanted) {
               return (given == '_' ? ' ' : given) == wanted;
           });
}

// The value of a counter (a number, or a number with `unit` or none as text).
std::optional<double> counterValue(const Json* value, QStringView unit)
{
    if (!value)
        return std::nullopt;
    if (value->is_number())
        return fleet_telemetry::number(value);
    if (!value->is_string())
        return std::nullopt;
    // "62.5 L" splits into "62.5" and "L"; "7." and ".5" also pass. "1e3" doesn't, since a digit
    // may not follow the unit part.
    static const QRegularExpression reading =
        validation::wholeStringPattern(QStringLiteral("([+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+))\\s*([^\\d\\s]*)"));
    const QRegularExpressionMatch match = reading.match(jsonQString(value->get_ref<const std::string&>()).trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QString given = match.captured(2);
    // A text without a unit suits either kind of counter, but a wrong one rules it out: "40 %" is
    // no reading for a litres counter.
    if (!given.isEmpty() && given.compare(unit, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    // The digits are wrapped as JSON text so that they go through the same conversion as every
    // other number here.
    const Json number(match.captured(1).toStdString());
    return fleet_telemetry::number(&number);
}

// `litres` decides which half of the fuel level a counter fills, and which unit its text may
// carry.
struct FuelName
{
    std::string_view name;
    bool litres;
};

// The fuel counters by preference: litres, then percentages.
constexpr std::array<FuelName, 6> fuelNames{{{"Fuel Level (L)", true},
                                             {"Fuel Level (OEM)", true},
                                             {"Fuel Level (Real)", true},
                                             {"OBD Fuel Level, L", true},
                                             {"Fuel Level", false},
                                             {"OBD fuel level", false}}};

std::optional<double> volts(const Json* location, std::string_view key)
{
    std::optional<double> value = fleet_telemetry::number(jsonMember(*location, key));
    // 12600 becomes 12.6 V, while exactly 100 stays 100 V.
    if (value && *value > 100)
        *value /= 1000; // millivolts
    // Zero is kept, because an external voltage of 0 is reported as a disconnection.
    if (value && *value < 0)
        return std::nullopt;
    return value;
}

std::optional<QString> fixText(const Json* value)
{
    if (!value)
        return std::nullopt;
    static const QMap<QString, QString> texts{
        {QStringLiteral("0"), QStringLiteral("No fix")},
        {QStringLiteral("1"), QStringLiteral("Dead reckoning only")},
        {QStringLiteral("2"), QStringLiteral("2D fix")},
        {QStringLiteral("3"), QStringLiteral("3D fix")},
        {QStringLiteral("4"), QStringLiteral("GNSS + dead reckoning")},
        {QStringLiteral("5"), QStringLiteral("Time only")},
    };
    // A code outside 0 to 5 gives no text, so it adds nothing to the GPS reading.
    const auto found = texts.constFind(asset_values::text(value));
    if (found == texts.cend())
        return std::nullopt;
    return *found;
}

} // namespace

namespace fleet_telemetry {

std::optional<double> number(const Json* value)
{
    return asset_values::number(value);
}

QString format(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    // Zeros are cut only behind a decimal point: with 0 decimals "100" must not shrink to "1".
    // With 1 decimal, 40 goes from "40.0" to "40".
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

} // namespace fleet_telemetry

FleetTelemetry::FleetTelemetry(QList<FleetTelemetryReading> readings)
    : m_readings(std::move(readings))
{ }

const FleetTelemetryReading* FleetTelemetry::find(QStringView key) const
{
    // The result points into this object's own list, so it must not outlive the object.
    for (const FleetTelemetryReading& reading : m_readings) {
        if (reading.key == key)
            return &reading;
    }
    return nullptr;
}

namespace {

FleetFuelLevel fuelLevelOf(const Json* counters)
{
    if (!counters || !counters->is_object() || counters->empty())
        return {};
    // The counters are walked once for every name; a later key that reads as a name wins.
    std::array<const Json*, fuelNames.size()> found{};
    // Names that match no counter keep a null pointer, which counterValue() turns into no value.
    for (auto it = counters->begin(); it != counters->end(); ++it) {
        for (std::size_t n = 0; n < fuelNames.size(); ++n) {
            if (readsAs(it.key(), fuelNames[n].name))
                found[n] = &it.value();
        }
    }
    FleetFuelLevel level;
    for (std::size_t n = 0; n < fuelNames.size(); ++n) {
        // The first usable counter in the order of `fuelNames` fills its half. With "Fuel Level
        // (L)" at 0 and "Fuel Level (OEM)" at 82, the 0 is refused below and litres becomes 82. A
        // filled half skips on and doesn't end the loop, as percentages come after litres.
        std::optional<double>& kept = fuelNames[n].litres ? level.litres : level.percent;
        if (kept)
            continue;
        const std::optional<double> value = counterValue(found[n], fuelNames[n].litres ? u"L" : u"%");
        if (value && *value > 0 && (fuelNames[n].litres || *value <= 100))
            kept = value;
    }
    return level;
}

} // namespace

FleetFuelLevel readFleetFuelLevel(const LiveMapAsset& asset)
{
    // A re-sort by fuel reads it for every record a live update made: most keep their counters.
    static const int slot = LiveMapAsset::newDerivedSlot();
    // fuelLevelOf() is handed the counters alone. It must not come to depend on another member, or
    // a kept result could be stale.
    return asset.memberDerivedValue<FleetFuelLevel>(slot, "canbus_counters", fuelLevelOf);
}

FleetTelemetry readFleetTelemetry(const LiveMapAsset& asset)
{
    using fleet_telemetry::format;
    ++telemetryReads;
    QList<FleetTelemetryReading> readings;

    const FleetFuelLevel fuel = readFleetFuelLevel(asset);
    if (!fuel.isEmpty()) {
        const std::optional<double>& litres = fuel.litres;
        const std::optional<double>& percent = fuel.percent;
        QString text;
        if (litres) {
            text = format(*litres) + QStringLiteral(" L");
            if (percent)
                text += separator + format(*percent) + u'%';
        } else {
            text = format(*percent) + u'%';
        }
        // Litres lead when both are known: 62.5 litres and 12 percent give "62.5 L · 12%", unit
        // "L" and number 62.5. The warning looks at the percentage only, so litres alone never
        // warn.
        readings.append({QStringLiteral("fuel"), text, QStringLiteral("Fuel level: ") + text,
                         litres ? QStringLiteral("L") : QStringLiteral("%"), QStringLiteral("local_gas_station"),
                         litres ? litres : percent, percent && *percent <= 15});
    }

    const Json* location = asset.location();
    // Without a location the fuel reading, if there is one, is the whole result.
    if (!location)
        return FleetTelemetry(std::move(readings));
    // This code drops the external voltage reading and also keeps an external 0 V from marking the
    // battery as a backup supply.
    const bool mobilityCode = asset_values::text(asset.field("mobility")) == QLatin1String("3");

    const std::optional<double> external = volts(location, "external_voltage");
    if (external && !mobilityCode) {
        const QString text = format(*external) + QStringLiteral(" V");
        const QString description = *external == 0 ? QStringLiteral("External power disconnected: 0 V")
                                                   : QStringLiteral("External voltage: ") + text;
        readings.append({QStringLiteral("voltage"), text, description, QString(), QStringLiteral("power"), external,
                         *external == 0});
    }

    const std::optional<double> battery = volts(location, "battery_voltage");
    if (battery && *battery > 0) {
        // Needs a known external voltage of exactly 0; a missing one leaves the battery described
        // as internal, without a warning.
        const bool onBackup = !mobilityCode && external && *external == 0;
        // Two decimals, so that 3.87 V doesn't become 3.9 V.
        const QString text = format(*battery, 2) + QStringLiteral(" V");
        const QString description =
            (onBackup ? QStringLiteral("Running on backup battery: ") : QStringLiteral("Internal battery voltage: "))
            + text;
        readings.append({QStringLiteral("battery"), text, description, QString(), QStringLiteral("battery_std"),
                         battery, onBackup});
    }

    const std::optional<double> signal = fleet_telemetry::number(jsonMember(*location, "cellular_quality"));
    if (signal && *signal >= 0 && *signal <= 100) {
        const QString text = format(*signal) + u'%';
        readings.append({QStringLiteral("signal"), text, QStringLiteral("Cellular signal: ") + text, QString(),
                         QStringLiteral("signal_cellular_alt"), signal, *signal == 0});
    }

    std::optional<double> satellites = fleet_telemetry::number(jsonMember(*location, "satellites"));
    // A negative or fractional count is dropped on its own; a known fix can still make the
    // reading.
    if (satellites && (*satellites < 0 || std::floor(*satellites) != *satellites))
        satellites.reset();
    const std::optional<QString> fix = fixText(jsonMember(*location, "fix_status"));
    if (satellites || fix) {
        const QString count = satellites ? QString::number(qint64(*satellites)) : QString();
        const QString text = satellites ? count + QStringLiteral(" sats") : *fix;
        QStringList parts;
        if (satellites)
            parts.append(count + QStringLiteral(" satellites"));
        if (fix)
            parts.append(*fix);
        // The warning compares with the wording from fixText(), so the two texts must change
        // together. `number` stays empty when only the fix is known.
        readings.append({QStringLiteral("gps"), text, QStringLiteral("GPS signal: ") + parts.join(separator), QString(),
                         QStringLiteral("satellite_alt"), satellites,
                         (satellites && *satellites == 0) || fix == QLatin1String("No fix")});
    }
    return FleetTelemetry(std::move(readings));
}

const FleetTelemetry& mapFleetAssetTelemetry(const LiveMapAsset& asset)
{
    // The slot is taken once per process and shared by all records; a new slot per call would
    // never find the earlier result.
    static const int slot = LiveMapAsset::newDerivedSlot();
    return asset.derivedValue<FleetTelemetry>(slot, readFleetTelemetry);
}

qint64 fleetTelemetryReadCount()
{
    return telemetryReads.load();
}

} // namespace vantorel
