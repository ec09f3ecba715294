// The account search's hand-off: when the fleet panel shows it, and what a chosen hit or a hit's
// action does to the map.

#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/tagged_tool.h"
#include "live_map/client/live_map_controller.h"
#include "live_map/screen/live_map_screen_state.h"
#include "native_hub/native_hub_api.h"

namespace vantorel {

// Hidden while the map is released, shows a picked set of assets, is in statistics mode or is
// selecting. Otherwise the trimmed length decides, from 2 to 120 characters: "  ab " counts as 2
// and shows the search, while " a " counts as 1 and does not.
bool LiveMapScreenState::accountSearchShown() const
{
    if (m_released || assetSelectionActive() || m_filters.statsMode || m_selection.selecting)
        return false;
    const qsizetype length = m_filters.search.trimmed().size();
    return length >= 2 && length <= 120;
}

std::optional<QString> LiveMapScreenState::searchWebsiteUserId() const
{
    if (!m_scope.viewScope)
        return std::nullopt;
    return QString::number(m_scope.viewScope->websiteUserId());
}

// The filter is taken by value, so the coroutine's own copy lasts through the waits below. After
// each wait the screen may be gone or released, hence the repeated checks on self and m_released.
QCoro::Task<> LiveMapScreenState::applyFleetSearchFilter(MapFleetSearchFilter filter)
{
    if (m_released || !m_scope.active)
        co_return;
    QPointer<LiveMapScreenState> self(this);
    const bool assetHit = filter.type() == QLatin1String("asset");
    // An asset the search could not place under a client is opened on a map of its own.
    if (assetHit && !filter.clientId() && canChooseClient()) {
        setSearchFocus(false);
        if (m_inputs.onNativeAction) {
            NativeHubAction action;
            action.kind = QStringLiteral("map");
            action.assetId = filter.id();
            m_inputs.onNativeAction(action, filter.label());
        }
        co_return;
    }
    if (m_favourites.favouritesOnly) {
        auto leaving = setFavouritesOnly(false, {.preserveSearchRequest = true, .restoreView = false});
        co_await leaving;
        if (!self || m_released)
            co_return;
    }
    // Taken once the favourites are left, so only a filter change from here on counts as
    // overtaking. chooseClient with true does not advance this generation itself, which lets the
    // token outlast the switch.
    const Generation::Token token = m_filters.fleetFilterGeneration.next();
    const std::optional<QString>& clientId = filter.clientId();
    if (clientId && canChooseClient() && !m_data->showingAllClients() && m_data->selectedClientId() != clientId) {
        auto switching = chooseClient(*clientId, true);
        co_await switching;
        // Typing or another hit while the client loaded overtakes this one.
        if (!self || m_released || !token.isCurrent())
            co_return;
        // chooseClient returns no result, so the switch is judged by the client now selected.
        if (m_data->selectedClientId() != clientId) {
            emit mapMessage(QStringLiteral("Could not load this search result’s client. Try again."));
            co_return;
        }
    }
    // The typed text would go on narrowing the list beside the chosen hit. Clearing it advances
    // the filter generation, so it has to follow the token check above.
    setSearchText(QString());
    // The site filter goes too: the search filter only takes precedence over it, so a site left
    // here would come back once the search filter is cleared.
    changeFleetFilters([&filter](LiveMapScreenFilters& f, LiveMapScreenSelection&) {
        f.searchFilter = filter;
        f.siteFilterId.reset();
        f.siteFilterClientId.reset();
    });
    // Selected after the filters change, because changeFleetFilters drops a selection its new list
    // does not hold.
    if (assetHit)
        select(filter.id());
    refreshStats();
    afterFrame([this, self] {
        if (!self || m_released || !m_filters.searchFilter)
            return;
        // Assets without a position add no point, and with no points at all the camera stays where
        // it is.
        QList<GeoPoint> points;
        for (const LiveMapAsset& asset : filteredCandidates())
            if (const std::optional<GeoPoint> point = asset.mapPosition())
                points.append(*point);
        if (!points.isEmpty())
            emit fitRequested(points, 16);
    });
}

// Only the history and prestart kinds pass. A call with another kind leaves the search open and
// does nothing.
void LiveMapScreenState::openFleetSearchAction(const NativeHubAction& action, const QString& title)
{
    if (m_released || !m_scope.active
        || (action.kind != QLatin1String("history") && action.kind != QLatin1String("prestart")))
        return;
    setSearchFocus(false);
    if (m_inputs.onNativeAction)
        m_inputs.onNativeAction(action, title);
}

void LiveMapScreenState::clearFleetSearchFilter()
{
    if (!m_filters.searchFilter)
        return;
    changeFleetFilters([](LiveMapScreenFilters& f, LiveMapScreenSelection&) { f.searchFilter.reset(); });
}

} // namespace vantorel
