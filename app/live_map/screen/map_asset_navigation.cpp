/*
 * Holds the latest navigation state for the details header and passes its steps to the screen as
 * -1 or 1, if that direction is enabled.
 */
#include "live_map/screen/map_asset_navigation.h"

#include "live_map/screen/live_map_screen_state.h"

namespace vantorel {

MapAssetNavigation::MapAssetNavigation(LiveMapScreenState* screen, QObject* parent)
    : QObject(parent)
    , m_screen(screen)
{ }

void MapAssetNavigation::update(const AssetNavigationState& state)
{
    // The width starts at 0, so a first state equal to the default still gets measured and
    // announced.
    if (state == m_state && m_headerWidth > 0)
        return;
    m_state = state;
    m_headerWidth = assetNavigationHeaderWidth(assetNavigationCounterWidth(counter()), false);
    emit changed();
}

void MapAssetNavigation::previous()
{
    if (m_screen && m_state.previousEnabled)
        m_screen->adjacentAsset(-1);
}

void MapAssetNavigation::next()
{
    if (m_screen && m_state.nextEnabled)
        m_screen->adjacentAsset(1);
}

} // namespace vantorel
