/*
 * Flattens grouped assets into the rows of the fleet list and keeps the bounded list of collapsed
 * group keys.
 */
#include "live_map/fleet_panel/fleet_list_rows.h"

namespace vantorel {

FleetListRows FleetListRows::build(const QList<LiveMapAsset>& assets, const FleetListInput& input)
{
    FleetListRows out;
    // Distance grouping without a known position gets no headers.
    out.m_headersShown = input.grouping == MapAssetGrouping::category
        || (input.grouping == MapAssetGrouping::distance && input.myLocation);
    out.m_groups = groupMapAssets(assets, input.grouping, input.metadata, input.myLocation);
    if (input.grouping == MapAssetGrouping::distance && input.myLocationError) {
        out.m_locationError = input.myLocationError;
        out.m_rows.append(FleetListRow{FleetListRow::Kind::distanceError, -1, std::nullopt});
    }
    const bool filtered = input.grouping == MapAssetGrouping::category && input.categoryFilter;
    // `g` counts skipped groups too, so a row's group stays an index into groups(): if only the
    // third group matches the filter, its rows carry 2.
    for (qsizetype g = 0; g < out.m_groups.size(); ++g) {
        const MapAssetGroup& group = out.m_groups[g];
        // An asset of several categories is listed under each; the filter keeps only its group.
        if (filtered && group.key != *input.categoryFilter)
            continue;
        if (out.m_headersShown)
            out.m_rows.append(FleetListRow{FleetListRow::Kind::header, g, std::nullopt});
        // Collapsing is ignored without headers, as no row would be left to expand the group
        // again.
        if (out.m_headersShown && input.collapsedGroups.contains(group.key))
            continue;
        for (const LiveMapAsset& asset : group.assets)
            out.m_rows.append(FleetListRow{FleetListRow::Kind::asset, g, asset});
    }
    if (assets.isEmpty())
        out.m_rows.append(FleetListRow{FleetListRow::Kind::empty, -1, std::nullopt});
    return out;
}

QStringList toggledCollapsedGroups(QStringList collapsed, const QString& key)
{
    if (collapsed.removeAll(key) > 0)
        return collapsed;
    // A full list of 1000 drops its first key to make room; an overlong one of 1005 drops six and
    // ends at 1000.
    while (collapsed.size() >= maxCollapsedGroups)
        collapsed.removeFirst();
    collapsed.append(key);
    return collapsed;
}

} // namespace vantorel
