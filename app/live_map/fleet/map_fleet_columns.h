#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vantorel {

/// The fleet table's column vocabulary: 23 fixed ids and gauge columns written "gauge:" and the
/// URI-component-encoded canonical gauge key. This is the one check of a column id wherever
/// columns are stored or shown.
namespace map_fleet_columns {

/// The fixed ids in table order.
const QStringList& fixedIds();
bool isFixedId(const QString& id);
/// The tracker reading name that a fixed column reads through the gauges ("speed",
/// "temperature", "altitude"), or none; the telemetry columns take precedence over the rest.
std::optional<QString> trackerGaugeName(const QString& id);
/// True for the columns read from the asset's telemetry readings (fuel, voltage, battery,
/// signal, gps).
bool isTelemetryId(const QString& id);

/// The gauge key of a valid gauge column id, else none.
std::optional<QString> gaugeKey(const QString& id);

} // namespace map_fleet_columns

/// True for the fixed ids and for valid gauge column ids.
bool isMapFleetColumnId(const QString& id);
/// "gauge:" and the URI component encoding of the canonical key of `key`.
QString mapFleetGaugeColumnId(const QString& key);
/// The header label of a column id ("Reading" for an id that is neither fixed nor a valid gauge id).
QString mapFleetColumnLabel(const QString& id);

} // namespace vantorel
