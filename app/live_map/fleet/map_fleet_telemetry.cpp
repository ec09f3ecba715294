#include "live_map/fleet/map_fleet_telemetry.h"

#include "core/validation.h"
#include "live_map/client/asset_values.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string_view>

namespace vantorel {

namespace {

std::atomic<qint64> telemetryReads{0};

const QString separator = QStringLiteral(" · ");

// The counter whose name, with "_" read as a space, is `name`; a later name that reads the
// same wins.
const Json* counterNamed(const Json& counters, std::string_view name)
{
    const Json* found = nullptr;
    for (auto it = counters.begin(); it != counters.end(); ++it) {
        const std::string& key = it.key();
        if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char given, char wanted) {
                return (given == '_' ? ' ' : given) == wanted;
            }))
            found = &it.value();
    }
    return found;
}

std::optional<double> counter(const Json& counters, std::string_view name, QStringView unit)
{
    const Json* value = counterNamed(counters, name);
    if (!value)
        return std::nullopt;
    if (value->is_number())
        return fleet_telemetry::number(value);
    if (!value->is_string())
        return std::nullopt;
    static const QRegularExpression reading =
        validation::wholeStringPattern(QStringLiteral("([+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+))\\s*([^\\d\\s]*)"));
    const QRegularExpressionMatch match = reading.match(jsonQString(value->get_ref<const std::string&>()).trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QString given = match.captured(2);
    if (!given.isEmpty() && given.compare(unit, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const Json number(match.captured(1).toStdString());
    return fleet_telemetry::number(&number);
}

template <typename Accept>
std::optional<double> firstFuel(const Json& counters, std::initializer_list<std::string_view> names, QStringView unit,
                                Accept accept)
{
    for (const std::string_view name : names) {
        const std::optional<double> value = counter(counters, name, unit);
        if (value && accept(*value))
            return value;
    }
    return std::nullopt;
}

std::optional<double> volts(const Json* location, std::string_view key)
{
    std::optional<double> value = fleet_telemetry::number(jsonMember(*location, key));
    if (value && *value > 100)
        *value /= 1000; // millivolts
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
    for (const FleetTelemetryReading& reading : m_readings) {
        if (reading.key == key)
            return &reading;
    }
    return nullptr;
}

FleetFuelLevel readFleetFuelLevel(const LiveMapAsset& asset)
{
    const Json* counters = asset.field("canbus_counters");
    if (!counters || !counters->is_object() || counters->empty())
        return {};
    return {firstFuel(*counters, {"Fuel Level (L)", "Fuel Level (OEM)", "Fuel Level (Real)", "OBD Fuel Level, L"}, u"L",
                      [](double v) { return v > 0; }),
            firstFuel(*counters, {"Fuel Level", "OBD fuel level"}, u"%", [](double v) { return v > 0 && v <= 100; })};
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
        readings.append({QStringLiteral("fuel"), text, QStringLiteral("Fuel level: ") + text,
                         litres ? QStringLiteral("L") : QStringLiteral("%"), QStringLiteral("local_gas_station"),
                         litres ? litres : percent, percent && *percent <= 15});
    }

    const Json* location = asset.location();
    if (!location)
        return FleetTelemetry(std::move(readings));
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
        const bool onBackup = !mobilityCode && external && *external == 0;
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
        readings.append({QStringLiteral("gps"), text, QStringLiteral("GPS signal: ") + parts.join(separator), QString(),
                         QStringLiteral("satellite_alt"), satellites,
                         (satellites && *satellites == 0) || fix == QLatin1String("No fix")});
    }
    return FleetTelemetry(std::move(readings));
}

const FleetTelemetry& mapFleetAssetTelemetry(const LiveMapAsset& asset)
{
    static const int slot = LiveMapAsset::newDerivedSlot();
    return asset.derivedValue<FleetTelemetry>(slot, readFleetTelemetry);
}

qint64 fleetTelemetryReadCount()
{
    return telemetryReads.load();
}

} // namespace vantorel
