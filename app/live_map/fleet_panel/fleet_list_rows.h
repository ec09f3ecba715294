#pragma once

#include "live_map/fleet/map_asset_groups.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vantorel {

/// One row of the fleet list: a group header, an asset, the distance error or the empty state.
struct FleetListRow
{
    enum class Kind {
        header,
        asset,
        distanceError,
        empty,
    };

    Kind kind = Kind::asset;
    /// The group of a header row, and the group an asset row is listed under.
    qsizetype group = -1;
    /// The asset of an asset row.
    std::optional<LiveMapAsset> asset;
};

/// What the list is built from.
struct FleetListInput
{
    MapAssetGrouping grouping;
    const Json* metadata = nullptr;
    std::optional<GeoPoint> myLocation;
    /// Why the position for distance grouping is missing.
    std::optional<QString> myLocationError;
    /// The chosen category group's key, or none.
    std::optional<QString> categoryFilter;
    QStringList collapsedGroups;
};

/// The rows of the grouped fleet list, flat: groups headed when grouped by category or by
/// distance from a known position, collapsed groups without their assets, with a category
/// group chosen only that group, the distance error first and the empty state last.
class FleetListRows
{
public:
    static FleetListRows build(const QList<LiveMapAsset>& assets, const FleetListInput& input);

    const QList<MapAssetGroup>& groups() const { return m_groups; }
    const QList<FleetListRow>& rows() const { return m_rows; }
    bool headersShown() const { return m_headersShown; }
    const std::optional<QString>& locationError() const { return m_locationError; }

private:
    QList<MapAssetGroup> m_groups;
    QList<FleetListRow> m_rows;
    bool m_headersShown = false;
    std::optional<QString> m_locationError;
};

/// At most this many collapsed groups are remembered.
inline constexpr qsizetype maxCollapsedGroups = 1000;

/// `collapsed` with `key` toggled: a collapsed key leaves, another joins at the end, the
/// earliest key making room once the set is full.
QStringList toggledCollapsedGroups(QStringList collapsed, const QString& key);

} // namespace vantorel
