#pragma once

#include "live_map/client/live_map_asset.h"

#include <QList>
#include <QString>

#include <optional>

namespace vantorel {

/// One live reading of an asset row's strip: fuel, external voltage, internal battery,
/// cellular signal or GPS.
struct FleetTelemetryReading
{
    /// "fuel", "voltage", "battery", "signal" or "gps"; the fleet table column of the reading.
    QString key;
    QString text;
    /// The full sentence: the chip's tooltip and accessible label.
    QString description;
    /// "L" or "%" for fuel, empty for the others.
    QString unit;
    /// The icon font's name of the chip's icon.
    QString icon;
    /// The value the table sorts by.
    std::optional<double> number;
    bool warning = false;

    bool operator==(const FleetTelemetryReading&) const = default;
};

/// The readings an asset has, always in the order fuel, voltage, battery, signal, gps.
class FleetTelemetry
{
public:
    FleetTelemetry() = default;
    explicit FleetTelemetry(QList<FleetTelemetryReading> readings);

    const QList<FleetTelemetryReading>& readings() const { return m_readings; }
    bool isEmpty() const { return m_readings.isEmpty(); }
    /// The reading of `key`, or null.
    const FleetTelemetryReading* find(QStringView key) const;

private:
    QList<FleetTelemetryReading> m_readings;
};

/// An asset's fuel level from its counters: litres and a percentage, each when it reads as a
/// level (litres above 0, a percentage above 0 and at most 100).
struct FleetFuelLevel
{
    std::optional<double> litres;
    std::optional<double> percent;

    bool isEmpty() const { return !litres && !percent; }
};

/// The fuel level alone, read afresh: what the fuel reading of readFleetTelemetry() shows.
FleetFuelLevel readFleetFuelLevel(const LiveMapAsset& asset);

/// The readings of an asset, read once per record and kept with it.
const FleetTelemetry& mapFleetAssetTelemetry(const LiveMapAsset& asset);
/// The readings read afresh, without the record's cache.
FleetTelemetry readFleetTelemetry(const LiveMapAsset& asset);
/// How many times readings have been read from a record so far in this process.
qint64 fleetTelemetryReadCount();

namespace fleet_telemetry {

/// A number as a double, or a trimmed text parsed as a decimal number; finite, else none.
std::optional<double> number(const Json* value);
/// `value` with `decimals` places, then trailing zeros and a trailing point removed.
QString format(double value, int decimals = 1);

} // namespace fleet_telemetry

} // namespace vantorel
