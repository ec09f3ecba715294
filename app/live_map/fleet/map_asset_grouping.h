#pragma once

#include "live_map/client/live_map_asset.h"
#include "live_map/client/tagged_tool.h"

#include <QList>
#include <QString>

#include <optional>

namespace vantorel {

/// The great-circle distance in metres from the asset's map position to `point`; none when the
/// point is not valid (finite, latitude within 90, longitude within 180) or the asset has no
/// map position.
std::optional<double> mapAssetDistanceMeters(const LiveMapAsset& asset, const std::optional<GeoPoint>& point);

/// mapAssetDistanceMeters() from one valid point to many assets, with what depends on the point
/// alone worked out once.
class MapDistanceFrom
{
public:
    explicit MapDistanceFrom(const GeoPoint& point);
    std::optional<double> to(const LiveMapAsset& asset) const;

private:
    GeoPoint m_point;
    double m_cosLatitude;
};

/// "—" for a distance that is not a finite non-negative number; kilometres with one decimal
/// from 1000 m, else whole metres.
QString formatMapAssetDistance(double meters);
/// Whether the asset belongs to the category group "category:uncategorised" (no categories)
/// or "category:" and a category id.
bool mapAssetMatchesCategoryGroup(const LiveMapAsset& asset, const QString& groupId);

/// How the fleet list is grouped, stored in the map view by name.
class MapAssetGrouping
{
public:
    enum Value {
        category,
        distance,
        none,
    };

    constexpr MapAssetGrouping(Value value = category)
        : m_value(value)
    { }

    static const QList<MapAssetGrouping>& values();
    /// The grouping whose name equals `name`; any other text, and none, give category.
    static MapAssetGrouping fromWire(const std::optional<QString>& name);

    constexpr Value value() const { return m_value; }
    QString wireName() const;
    /// The text of the grouping menu and the view options.
    QString label() const;

    constexpr bool operator==(const MapAssetGrouping&) const = default;

private:
    Value m_value;
};

} // namespace vantorel
