/*
 * Holds the bar's state as given at construction and passes a press on to its callback; a press
 * changes no member here.
 */
#include "live_map/fleet/map_fleet_scope_bar.h"

namespace vantorel {

MapFleetScopeBar::MapFleetScopeBar(bool allSelected, bool favouritesOnly, std::function<void()> onAllAssets,
                                   std::function<void()> onFavourites, bool enabled)
    : m_allSelected(allSelected)
    , m_favouritesOnly(favouritesOnly)
    , m_onAllAssets(std::move(onAllAssets))
    , m_onFavourites(std::move(onFavourites))
    , m_enabled(enabled)
{ }

void MapFleetScopeBar::pressAllAssets() const
{
    // A disabled bar or an empty callback ignores the press.
    if (m_enabled && m_onAllAssets)
        m_onAllAssets();
}

void MapFleetScopeBar::pressFavourites() const
{
    if (m_enabled && m_onFavourites)
        m_onFavourites();
}

} // namespace vantorel
