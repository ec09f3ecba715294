// The account search in the fleet panel: what the results are given on each redraw, and the
// chip of the hit the map was narrowed to.

#include "core/isolated_text.h"
#include "core/json.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_controller.h"
#include "live_map/fleet_panel/fleet_panel_state.h"
#include "live_map/tools/native_map_tools.h"

namespace vantorel {

namespace {

// A single selected client is the whole answer. Otherwise the ids are gathered from two places:
// the bootstrap, if it lists exactly one client for a user who is not a superuser, and the keys of
// the metadata's "clients" object. An id found in both is listed twice.
QStringList knownClientIds(const LiveMapController& data, const Json* metadata)
{
    if (const std::optional<QString> selected = data.selectedClientId(); selected && !data.showingAllClients())
        return {*selected};
    QStringList ids;
    const std::optional<LiveMapBootstrap>& bootstrap = data.preparedBootstrap();
    if (bootstrap && !bootstrap->isSuperuser && bootstrap->clients.size() == 1)
        ids.append(bootstrap->clients.first().value);
    if (metadata && metadata->is_object()) {
        const auto clients = metadata->find("clients");
        if (clients != metadata->end() && clients->is_object())
            for (auto it = clients->begin(); it != clients->end(); ++it)
                ids.append(jsonQString(it.key()));
    }
    return ids;
}

} // namespace

bool FleetPanelState::showSearchResults() const
{
    return m_screen && m_screen->inputs().searchApi && m_screen->accountSearchShown();
}

QString FleetPanelState::searchFilterChip() const
{
    if (!m_screen || !m_screen->filters().searchFilter)
        return {};
    const MapFleetSearchFilter& filter = *m_screen->filters().searchFilter;
    // The chip's label is the platform's name of what the search found, set apart from its kind.
    return filter.typeLabel() + QStringLiteral(": ") + isolatedText(filter.label());
}

void FleetPanelState::clearSearchFilter()
{
    if (m_screen)
        m_screen->clearFleetSearchFilter();
}

// Falls back to the id when the asset cannot be found or its name is blank, so a row is never left
// without a label.
QString FleetPanelState::assetLabel(const QString& assetId) const
{
    const std::optional<LiveMapAsset> asset = m_screen ? m_screen->assetById(assetId) : std::nullopt;
    if (!asset || asset->name().trimmed().isEmpty())
        return assetId;
    return asset->name();
}

// Called from rebuild() with the list on show; fills a fresh set of inputs each time, so anything
// not set here goes back to its default.
void FleetPanelState::feedSearch(const QList<LiveMapAsset>& visible)
{
    MapFleetSearchResults::Inputs inputs;
    if (!showSearchResults()) {
        // Hidden, the search is idle and a running request is aborted.
        m_searchResults->setInputs(std::move(inputs));
        return;
    }
    LiveMapScreenState& screen = *m_screen;
    const LiveMapController& data = screen.data();
    inputs.api = screen.inputs().searchApi;
    inputs.websiteUserId = screen.searchWebsiteUserId();
    inputs.query = screen.filters().search;
    inputs.enabled = screen.active();
    // The favourites scope and an asset selection are not the fleet the metadata describes.
    const bool ownFleet = !screen.favourites().favouritesOnly && !screen.assetSelectionActive();
    const std::optional<Json>& metadata = screen.mapTools().fleetMetadata();
    // Null outside the own fleet, so that categories and places of the fleet are not matched
    // against favourites or a picked set of assets.
    const Json* fleetMetadata = ownFleet && metadata ? &*metadata : nullptr;
    inputs.categories = MapFleetSearchFilter::matchingCategories(fleetMetadata, inputs.query);
    // Counts are given only for a fleet that is loaded, without error and not narrowed to one
    // asset; otherwise countFor stays unset.
    const bool countable = ownFleet && !data.loading() && !data.error() && !data.needsClientSelection()
        && !data.focusedAsset();
    if (countable) {
        const std::optional<QString> selectedClient =
            data.showingAllClients() ? std::nullopt : data.selectedClientId();
        inputs.localEntities =
            MapFleetSearchFilter::matchingHierarchy(fleetMetadata, inputs.query, false, selectedClient);
        const QStringList clientIds = knownClientIds(data, fleetMetadata);
        // Pending means that the metadata is still on its way with no earlier copy to use.
        const bool pending = screen.mapTools().contextLoading() && !metadata;
        SearchCounts& cache = m_searchCounts;
        const std::optional<Json> metadataNow = fleetMetadata ? std::optional<Json>(*fleetMetadata) : std::nullopt;
        // rebuild() runs on every screen change, while the counts depend only on these values, so
        // they are computed again only when one differs. The loaded assets are represented by the
        // data revision. A new argument to the counts must also be stored and compared here, or
        // old numbers would stay on show.
        if (!cache.counts || cache.revision != data.revision() || cache.clientIds != clientIds
            || cache.selectedClientId != selectedClient || cache.allClients != data.showingAllClients()
            || cache.metadataPending != pending || cache.metadata != metadataNow) {
            cache = {data.revision(), clientIds, selectedClient, data.showingAllClients(), pending, metadataNow,
                     std::make_shared<const MapFleetSearchAssetCounts>(screen.assets(), data.showingAllClients(),
                                                                       clientIds, fleetMetadata, pending,
                                                                       selectedClient)};
        }
        // The function shares ownership of the counts, so the results can go on using them after
        // the cache has been replaced.
        inputs.countFor = [counts = cache.counts](const MapFleetSearchFilter& filter) {
            return counts->countFor(filter);
        };
    }
    inputs.hasLocalList = !visible.isEmpty();
    // hasLocalList reports on the whole visible list, while localAssets receives only the assets
    // with Bluetooth beacons.
    for (const LiveMapAsset& asset : visible)
        if (!asset.bluetoothBeacons().isEmpty())
            inputs.localAssets.append(asset);
    m_searchResults->setInputs(std::move(inputs));
}

} // namespace vantorel
