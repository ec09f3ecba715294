/*
 * Feeds a screen's tagged assets to a set of markers and returns taps to the screen. Replacing
 * either end rewires everything through connectBoth, which ends with a forced sync; later syncs
 * come from signals and rebuild the list only if their inputs differ from the last ones.
 */
#include "live_map/screen/live_map_tag_markers_link.h"

#include "core/clock.h"
#include "live_map/client/live_map_controller.h"

namespace vantorel {

void LiveMapTagMarkersLink::setScreen(LiveMapScreenState* screen)
{
    if (screen == m_screen)
        return;
    m_screen = screen;
    connectBoth();
    emit screenChanged();
}

void LiveMapTagMarkersLink::setMarkers(BluetoothAssetMarkers* markers)
{
    if (markers == m_markers)
        return;
    m_markers = markers;
    connectBoth();
    emit markersChanged();
}

void LiveMapTagMarkersLink::connectBoth()
{
    // Old connections go before the null test, so setting either end to null leaves none behind.
    for (const QMetaObject::Connection& c : std::as_const(m_connections))
        QObject::disconnect(c);
    m_connections.clear();
    m_built.reset();
    if (!m_screen || !m_markers)
        return;
    LiveMapScreenState* screen = m_screen;
    m_connections << connect(screen, &LiveMapScreenState::changed, this, [this] { sync(false); });
    // The tags' ages move with the tools part's age tick.
    m_connections << connect(&screen->tools(), &LiveMapScreenTools::ageTickChanged, this, [this] { sync(false); });
    // The screen is the receiver, so the captured pointer is not used after the screen is
    // destroyed.
    m_connections << connect(m_markers, &BluetoothAssetMarkers::tapped, screen,
                             [screen](const QStringList& assetIds, double latitude, double longitude) {
                                 screen->tagMarkerTapped(assetIds, {latitude, longitude});
                             });
    sync(true);
}

void LiveMapTagMarkersLink::sync(bool force)
{
    // Either QPointer turns null when its object is destroyed, while the other end may still send
    // signals.
    if (!m_screen || !m_markers)
        return;
    const LiveMapScreenSelection& selection = m_screen->selection();
    Inputs inputs{m_screen->data().revision(), m_screen->filters().fleetFilterGeneration.value(),
                  selection.selectedId, selection.followedId, m_screen->ageTick()};
    // If only the filter generation moves, say from 4 to 5, the tuples differ and the list is
    // rebuilt; if all five values match, nothing is done.
    if (!force && m_built == inputs)
        return;
    m_built = std::move(inputs);
    QList<LiveMapAsset> placed;
    const auto qualifies = [](const LiveMapAsset& asset) { return asset.hasMapPosition() && asset.locatedBeacon(); };
    for (const LiveMapAsset& asset : m_screen->filteredCandidates())
        if (qualifies(asset))
            placed.append(asset);
    if (const std::optional<LiveMapAsset> followed = m_screen->followed(); followed && qualifies(*followed)) {
        // The followed asset may have passed the filters already; comparing ids keeps it from
        // being listed twice.
        const bool listed = std::any_of(placed.cbegin(), placed.cend(), [&](const LiveMapAsset& asset) {
            return asset.assetId() == followed->assetId();
        });
        if (!listed)
            placed.append(*followed);
    }
    // An empty list is passed on too, so the markers learn when no asset qualifies any more.
    m_markers->setAssets(placed, selection.selectedId, m_screen->clock().nowMs());
}

} // namespace vantorel
