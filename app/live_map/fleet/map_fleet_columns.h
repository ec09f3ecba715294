#pragma once

#include "live_map/client/live_map_asset.h"
#include "live_map/gauges/live_gauge_state.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <variant>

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

/// The fuel column's sort value: litre readings sort before percentages.
struct MapFleetFuelSortValue
{
    double value = 0;
    /// "L" or "%".
    QString unit;

    int compareTo(const MapFleetFuelSortValue& other) const;
    bool operator==(const MapFleetFuelSortValue&) const = default;
};

/// What a column sorts an asset by: nothing, a number, a text or a fuel value.
using MapFleetSortValue = std::variant<std::monostate, double, QString, MapFleetFuelSortValue>;

/// A name the screen looks up for an asset (its site, client or categories), or none.
using MapFleetAssetText = std::function<std::optional<QString>(const LiveMapAsset&)>;

/// The lookups a column's sort value may use; an empty one is not asked.
struct MapFleetLookups
{
    MapFleetAssetText categoryNames;
    MapFleetAssetText clientName;
    MapFleetAssetText siteName;
};

/// The gauge readings of an asset record, merged once per record and kept with it.
const LiveGaugeState& mapFleetAssetGauges(const LiveMapAsset& asset);
/// How many times gauge readings have been merged from a record so far in this process.
qint64 mapFleetGaugeMergeCount();

/// Every column that can be offered for `assets`: the fixed columns in table order, then the
/// gauge columns the assets report and the valid gauge ids of `keptIds`, ordered by label.
QList<QPair<QString, QString>> discoverMapFleetColumns(const QList<LiveMapAsset>& assets, const QStringList& keptIds);

/// The value `id` sorts `asset` by; `nowMs` is when the status is judged.
MapFleetSortValue mapFleetColumnSortValue(const LiveMapAsset& asset, const QString& id, const MapFleetLookups& lookups,
                                          qint64 nowMs);

/// The age text of a last update time.
using MapFleetAgeText = std::function<QString(qint64 timeMs)>;

/// What a fleet table cell shows for `asset` in column `id`; "—" marks a missing value. An
/// empty lookup is not asked; without `age` the "reported" column shows its local time.
QString mapFleetColumnText(const LiveMapAsset& asset, const QString& id, const MapFleetLookups& lookups,
                           const MapFleetAgeText& age, qint64 nowMs);
/// Milliseconds since the epoch as local time, "DD/MM/YYYY HH:MM:SS".
QString mapFleetLocalTimestamp(qint64 timeMs);

/// True for the fixed ids and for valid gauge column ids.
bool isMapFleetColumnId(const QString& id);
/// "gauge:" and the URI component encoding of the canonical key of `key`.
QString mapFleetGaugeColumnId(const QString& key);
/// The header label of a column id ("Reading" for an id that is neither fixed nor a valid gauge id).
QString mapFleetColumnLabel(const QString& id);

} // namespace vantorel
