// Live map screen: the stars in each favourite mode, the favourites scope switch and its status
// block.

#include "live_map/screen/live_map_screen_state.h"

#include "live_map/client/live_map_controller.h"
#include "live_map/sync/map_favourites_controller.h"
#include "live_map/sync/map_view_preferences_store.h"
#include "live_map/tools/native_map_tools.h"

#include <QPointer>

#include <algorithm>

namespace vantorel {

namespace {

const QString stillLoading = QStringLiteral("Your favourites are still loading. Try again shortly.");
const QString saveFailedFavouriteEdits = QStringLiteral("Could not save that favourite. Please try again.");

// Two references are the same when their keys match, also when they are separate objects.
bool sameRef(const MapFavouriteRef& a, const MapFavouriteRef& b)
{
    return a.key() == b.key();
}

// The references of the asset that have no client or the given one.
QList<MapFavouriteRef> refsOf(const QList<MapFavouriteRef>& all, const QString& assetId,
                              const std::optional<QString>& client)
{
    QList<MapFavouriteRef> refs;
    for (const MapFavouriteRef& ref : all) {
        // A reference without a client fits any client. With references for no client, client 1
        // and client 2, asking for client 1 gives the first two, and asking without a client gives
        // only the first.
        if (ref.assetId() != assetId || (ref.clientId() && ref.clientId() != client))
            continue;
        if (std::none_of(refs.begin(), refs.end(), [&ref](const MapFavouriteRef& r) { return sameRef(r, ref); }))
            refs.append(ref);
    }
    return refs;
}

} // namespace

// An empty list means that the asset is not a favourite. toggleSelectionFavourite relies on this
// to choose between adding and removing.
QList<MapFavouriteRef> LiveMapScreenState::selectionFavouriteRefs(const LiveMapAsset& asset) const
{
    return refsOf(m_favourites.allFavouriteRefs, asset.assetId(), fleetAssetLookups().resolvedClientId(asset));
}

// Returns a test that carries its own copy of the favourites, so later edits do not reach it and a
// new one must be taken after a change. The mode is settled once here and not again for each
// asset.
std::function<bool(const LiveMapAsset&)> LiveMapScreenState::favouriteTest() const
{
    if (accountWideFavourites()) {
        // Shared by all copies of the returned function, so copying the function does not copy the
        // lookups.
        auto lookups = std::make_shared<const FleetAssetLookups>(fleetAssetLookups());
        return [lookups, refs = m_favourites.allFavouriteRefs](const LiveMapAsset& asset) {
            return !refsOf(refs, asset.assetId(), lookups->resolvedClientId(asset)).isEmpty();
        };
    }
    if (allClientFavourites()) {
        QSet<QString> ids;
        // Here a star from any client makes the asset a favourite, so the client of the reference
        // is ignored.
        for (const MapFavouriteRef& ref : m_favourites.allFavouriteRefs)
            ids.insert(ref.assetId());
        return [ids](const LiveMapAsset& asset) { return ids.contains(asset.assetId()); };
    }
    return [ids = m_favourites.favouriteIds](const LiveMapAsset& asset) { return ids.contains(asset.assetId()); };
}

bool LiveMapScreenState::isFavourite(const LiveMapAsset& asset) const
{
    // Builds the whole test for a single asset. For a list, take favouriteTest once and reuse it.
    return favouriteTest()(asset);
}

// Edits wait until the favourites of the current mode are loaded, because a toggle works out its
// direction from them. A true answer also guarantees a view scope, which the two account edits
// dereference without another test.
bool LiveMapScreenState::canEditFavourites() const
{
    if (!m_scope.viewScope || !m_inputs.viewStore)
        return false;
    if (allClientFavourites() || accountWideFavourites())
        return m_favourites.allFavouriteRefsLoaded;
    return m_favourites.favouritesLoaded;
}

QCoro::Task<> LiveMapScreenState::toggleFavourite(LiveMapAsset asset)
{
    if (m_released)
        co_return;
    // The account-wide mode is tested first, in the same order as in favouriteTest, so the star
    // that is shown and the edit that follows use the same references.
    auto toggling = accountWideFavourites() ? toggleSelectionFavourite(std::move(asset))
        : allClientFavourites()             ? removeAllClientFavourite(std::move(asset))
                                            : toggleClientFavourite(std::move(asset));
    co_await toggling;
}

QCoro::Task<> LiveMapScreenState::toggleClientFavourite(LiveMapAsset asset)
{
    const QString id = asset.assetId();
    // One save per asset at a time. A second tap during the save is ignored, so two opposite saves
    // cannot overtake each other.
    if (m_favourites.favouriteBusy.contains(id))
        co_return;
    if (!m_scope.viewScope || !m_inputs.viewStore || !m_favourites.favouritesLoaded) {
        emit mapMessage(stillLoading);
        co_return;
    }
    QPointer<LiveMapScreenState> self(this);
    // Client, generation and scope are fixed before the await. Read afterwards, they could belong
    // to another client than the one whose star was tapped.
    const std::optional<QString> client = m_data->selectedClientId();
    const Generation::Token loaded = m_favourites.favouritesGeneration.current();
    const bool favourite = !m_favourites.favouriteIds.contains(id);
    const MapViewScope scope = *m_scope.viewScope;
    // The star turns at once; a failed save turns it back.
    m_favourites.favouriteEditGeneration.next();
    if (favourite)
        m_favourites.favouriteIds.insert(id);
    else
        m_favourites.favouriteIds.remove(id);
    m_favourites.favouriteBusy.insert(id);
    m_fleet.candidatesRevision.reset();
    emitChanged();
    refreshStats();
    bool failed = false;
    try {
        auto saving = m_inputs.viewStore->setFavourite(scope, id, client, favourite);
        co_await saving;
    } catch (...) {
        // The failure is only noted here. Whether the state still exists must be known before any
        // member is touched.
        failed = true;
    }
    if (!self || m_released)
        co_return;
    // The save also changed what the account holds, so the references loaded for all clients are
    // out of date. This comes before the client test because it is true even when another client
    // is selected by now.
    if (!failed)
        m_favourites.allFavouriteRefsLoaded = false;
    // Another client, or its favourites read again, is not this change's to touch.
    const bool stillThere = m_data->selectedClientId() == client && loaded.isCurrent();
    if (!stillThere)
        co_return;
    if (failed) {
        // Undoes the change in the opposite direction: a star just added is taken out and one just
        // removed is put back.
        if (favourite)
            m_favourites.favouriteIds.remove(id);
        else
            m_favourites.favouriteIds.insert(id);
        emit mapMessage(saveFailedFavouriteEdits);
    }
    m_favourites.favouriteBusy.remove(id);
    // Favourites the sync brought in while this saved are read now.
    readSyncedFavourites();
    m_fleet.candidatesRevision.reset();
    emitChanged();
    // The counts were refreshed with the star already turned, so after a failure they are worked
    // out again.
    if (failed)
        refreshStats();
}

// Stops at the first failure and does not undo earlier saves. If the second of 3 references fails,
// the first stays saved and the third is never tried, which is why the caller reads the account
// again.
QCoro::Task<bool> LiveMapScreenState::saveFavouriteRefs(MapViewScope scope, QList<MapFavouriteRef> refs,
                                                        bool favourite)
{
    // One after another: the store's document is read and written whole for each.
    for (const MapFavouriteRef& ref : refs) {
        try {
            auto saving = m_inputs.viewStore->setFavourite(scope, ref.assetId(), ref.clientId(), favourite);
            co_await saving;
        } catch (...) {
            co_return false;
        }
    }
    co_return true;
}

// Runs the save for both account edits and has three results. True means everything was saved,
// false means that a save failed and the references were reloaded, and no value means that the
// state is gone or released and the caller must stop. After true or false the caller still has to
// clear the busy mark set here.
QCoro::Task<std::optional<bool>> LiveMapScreenState::saveAccountFavourite(QString assetId, MapViewScope scope,
                                                                         QList<MapFavouriteRef> refs, bool favourite)
{
    QPointer<LiveMapScreenState> self(this);
    m_favourites.favouriteEditGeneration.next();
    m_favourites.favouriteBusy.insert(assetId);
    emitChanged();
    auto saving = saveFavouriteRefs(scope, refs, favourite);
    const bool saved = co_await saving;
    if (!self || m_released)
        co_return std::nullopt;
    if (saved)
        co_return true;
    // Some saves may have gone through: what the account holds now is read again.
    emit mapMessage(saveFailedFavouriteEdits);
    auto reloading = loadAllFavouriteRefs(true);
    co_await reloading;
    if (!self || m_released)
        co_return std::nullopt;
    co_return false;
}

QCoro::Task<> LiveMapScreenState::toggleSelectionFavourite(LiveMapAsset asset)
{
    const QString id = asset.assetId();
    if (!canEditFavourites() || m_favourites.favouriteBusy.contains(id))
        co_return;
    QPointer<LiveMapScreenState> self(this);
    // Any reference found means removing, and then all of them go. An asset starred both for its
    // client and without one loses both with a single tap, otherwise it would still show as a
    // favourite.
    QList<MapFavouriteRef> refs = selectionFavouriteRefs(asset);
    const bool adding = refs.isEmpty();
    if (adding) {
        try {
            // Without a resolved client the star is the account's own.
            refs = {MapFavouriteRef(id, fleetAssetLookups().resolvedClientId(asset))};
        } catch (...) {
            // Creating the reference may throw. The person sees the same message as for a failed
            // save, and no busy mark has been set yet that would need clearing.
            emit mapMessage(saveFailedFavouriteEdits);
            co_return;
        }
    }
    const MapViewScope scope = *m_scope.viewScope;
    auto saving = saveAccountFavourite(id, scope, refs, adding);
    const std::optional<bool> saved = co_await saving;
    if (!saved || !self || m_released)
        co_return;
    // The scope may have changed during the save. Its result is then not written into the
    // references of the new scope.
    if (*saved && m_scope.viewScope == scope) {
        // The star turns only once every reference is saved.
        QList<MapFavouriteRef>& all = m_favourites.allFavouriteRefs;
        for (const MapFavouriteRef& ref : std::as_const(refs)) {
            // The references may have been read again during the save and already hold the new
            // star, so it is only appended when missing.
            const bool held = std::any_of(all.begin(), all.end(), [&ref](const MapFavouriteRef& r) { return sameRef(r, ref); });
            if (adding && !held)
                all.append(ref);
            else if (!adding)
                all.removeIf([&ref](const MapFavouriteRef& r) { return sameRef(r, ref); });
        }
        m_fleet.candidatesRevision.reset();
        // The controller gets the edited references too, so it works from the same list as the
        // stars on the screen.
        m_favouritesController->setRefs(all);
        refreshStats();
    }
    m_favourites.favouriteBusy.remove(id);
    // Favourites the sync brought in while this saved are read now.
    readSyncedFavourites();
    emitChanged();
}

// This mode only takes stars away. An asset without references returns before anything is saved or
// marked busy.
QCoro::Task<> LiveMapScreenState::removeAllClientFavourite(LiveMapAsset asset)
{
    const QString id = asset.assetId();
    if (!canEditFavourites() || m_favourites.favouriteBusy.contains(id))
        co_return;
    QList<MapFavouriteRef> refs;
    // Taken by asset id alone, whichever client each reference names.
    for (const MapFavouriteRef& ref : std::as_const(m_favourites.allFavouriteRefs))
        if (ref.assetId() == id)
            refs.append(ref);
    if (refs.isEmpty())
        co_return;
    QPointer<LiveMapScreenState> self(this);
    const MapViewScope scope = *m_scope.viewScope;
    // Every client's star of the asset goes: the scope lists it once.
    auto saving = saveAccountFavourite(id, scope, refs, false);
    const std::optional<bool> saved = co_await saving;
    if (!saved || !self || m_released)
        co_return;
    if (*saved && m_scope.viewScope == scope) {
        m_favourites.allFavouriteRefs.removeIf([&id](const MapFavouriteRef& r) { return r.assetId() == id; });
        const std::optional<QString> client = m_data->selectedClientId();
        // favouriteIds holds the stars of the selected client, so it changes only when one of the
        // removed references was for that client. Without this its own fleet would still show the
        // star.
        if (std::any_of(refs.begin(), refs.end(), [&client](const MapFavouriteRef& r) { return r.clientId() == client; }))
            m_favourites.favouriteIds.remove(id);
        m_fleet.candidatesRevision.reset();
        m_favouritesController->setRefs(m_favourites.allFavouriteRefs);
        refreshStats();
    }
    m_favourites.favouriteBusy.remove(id);
    // Favourites the sync brought in while this saved are read now.
    readSyncedFavourites();
    emitChanged();
}

// Brings the favourites controller in line with the current mode. In the scope of all clients,
// while active but with references not yet loaded, it is neither started nor paused: starting
// waits for the references.
void LiveMapScreenState::syncFavouritesController()
{
    if (m_released)
        return;
    if (m_favourites.allFavouriteRefsLoaded)
        m_favouritesController->setRefs(m_favourites.allFavouriteRefs);
    if (allClientFavourites() && m_scope.active && m_favourites.allFavouriteRefsLoaded)
        m_favouritesController->start();
    else if (!allClientFavourites() || !m_scope.active)
        m_favouritesController->pause();
}

// How the fleet looks now, under the keys of a saved view. setFavouritesOnly lays these over the
// kept view, so columns, sorting and layer choices made among the favourites survive the return.
OrderedJson LiveMapScreenState::fleetPresentation() const
{
    OrderedJson json = OrderedJson::object();
    json["asset_labels"] = m_view.layers.assetLabels;
    json["direction_arrows"] = m_view.layers.directionArrows;
    json["clustering"] = m_view.layers.clustering;
    json["show_legend"] = m_view.layers.showLegend;
    json["fleet_columns_version"] = 2;
    json["fleet_table"] = m_filters.fleetTable;
    json["fleet_tree"] = m_filters.fleetTree;
    OrderedJson columns = OrderedJson::array();
    // An array, because the order of the columns is part of the setting.
    for (const QString& column : m_filters.fleetColumns)
        columns.push_back(column.toStdString());
    json["fleet_columns"] = std::move(columns);
    json["fleet_sort"] = m_filters.fleetSort.toStdString();
    json["fleet_sort_ascending"] = m_filters.fleetSortAscending;
    OrderedJson widths = OrderedJson::object();
    for (auto it = m_filters.fleetColumnWidths.cbegin(); it != m_filters.fleetColumnWidths.cend(); ++it)
        widths[it.key().toStdString()] = it.value();
    json["fleet_column_widths"] = std::move(widths);
    return json;
}

// Switches the favourites scope on or off. Where account favourites are available, entering keeps
// the client's view, resets selection and filters, pauses the fleet and starts the favourites
// controller, and leaving goes the other way. Elsewhere only the filter changes.
QCoro::Task<> LiveMapScreenState::setFavouritesOnly(bool value, FavouritesOnlyOptions options)
{
    if (m_released)
        co_return;
    QPointer<LiveMapScreenState> self(this);
    // To be asked after each await before a member is used, as the state may have been destroyed
    // or released in the meantime.
    const auto mounted = [&] { return self && !m_released; };
    if (m_data->focusedAsset()) {
        auto releasing = releaseFocusedAsset();
        co_await releasing;
        if (!mounted() || !m_scope.active)
            co_return;
    }
    // Tested after the focused asset is released, so asking for the value already set still brings
    // a map opened for one asset back to the fleet.
    if (m_favourites.favouritesOnly == value)
        co_return;
    const bool offered = accountFavouritesAvailable();
    // Copied before the stored view is replaced or cleared further down.
    const std::optional<MapViewPreferences> kept = m_favourites.favouritesReturnView;
    const bool keptHasClient = kept && kept->fields().clientId;
    if (!value && offered && options.resumeFleet && !m_data->selectedClientId()
        && !(options.restoreView && keptHasClient)) {
        // The scope was entered from all clients: leaving it shows them all again.
        if (m_showAllAssets) {
            auto showingAll = m_showAllAssets();
            co_await showingAll;
        }
        co_return;
    }
    if (value) {
        // preserveSearchRequest leaves the filter generation as it is, so a search request already
        // under way stays current.
        if (!options.preserveSearchRequest)
            m_filters.fleetFilterGeneration.next();
        m_filters.siteFilterId.reset();
        m_filters.searchFilter.reset();
        m_filters.siteFilterClientId.reset();
    }
    // Worked out before the client selection is cleared, since the steps below depend on where the
    // scope was entered from.
    const bool allClients = offered && value && m_data->showingAllClients();
    // A view is kept only when one client was selected. Entering from all clients stores none, and
    // that absence is how leaving knows to show all assets again.
    if (offered && value)
        m_favourites.favouritesReturnView =
            m_data->selectedClientId() && !allClients ? std::optional(captureView()) : std::nullopt;

    setSearchFocus(false);
    // Work started for the old selection and trail holds tokens that are no longer current after
    // this.
    m_selection.immobilisationGeneration.next();
    m_fleet.trailGeneration.next();
    if (allClients) {
        // Client layers belong to no client here.
        m_scope.toolsScope.reset();
        m_mapTools->clearScope();
        m_view.layers.showGeofences = false;
        m_view.layers.showSites = false;
        m_view.layers.showDeliveries = false;
    }

    // Set before the first long await, so that the mode tests already answer for the new scope
    // while the data loads.
    m_favourites.favouritesOnly = value;
    if (offered) {
        resetSelection();
        m_fleet.trailKey.reset();
        m_fleet.trailError.reset();
        m_fleet.trail.clear();
        m_fleet.trailLoading = false;
        m_tools.layersPanelOpen = false;
        m_tools.placing = false;
        m_tools.placementPoint.reset();
        m_view.cameraPlaced = false;
        // Old search text and filters could hide favourites, so the scope starts without them. On
        // leaving they are not cleared here, as a restored view brings its own.
        if (value) {
            m_filters.search.clear();
            m_filters.statusFilter.clear();
            m_filters.powerFilter = QStringLiteral("all");
        }
    }
    m_fleet.candidatesRevision.reset();
    emitChanged();

    if (offered && value) {
        m_measurement->close();
        m_circle->close();
        if (allClients) {
            auto clearing = m_data->clearClientSelection();
            co_await clearing;
            if (!mounted())
                co_return;
        }
        // The normal fleet stops before the favourites controller starts. Leaving does the
        // reverse: the controller is paused first and the fleet resumed last.
        m_data->pause();
        auto reloading = loadAllFavouriteRefs(true);
        co_await reloading;
        if (!mounted())
            co_return;
        // The person may have left the scope during the reload, and then the controller must not
        // start.
        if (m_scope.active && accountFavouritesAvailable() && m_favourites.favouritesOnly) {
            auto starting = m_favouritesController->start();
            co_await starting;
        }
        if (!mounted())
            co_return;
    } else if (offered) {
        m_favouritesController->pause();
        if (options.restoreView && kept) {
            const OrderedJson presentation = fleetPresentation();
            OrderedJson json = kept->toJson();
            // Present values win over kept ones: a view kept with sorting by name comes back
            // sorted by speed if that was chosen since.
            for (auto it = presentation.begin(); it != presentation.end(); ++it)
                json[it.key()] = it.value();
            // Written last, so that applying the view cannot switch the scope on again.
            json["favourites_only"] = false;
            try {
                auto applying = applyView(MapViewPreferences::fromJson(json));
                co_await applying;
            } catch (...) {
                // The fleet below stays as it is; the client's view could not come back.
            }
            if (!mounted())
                co_return;
        }
        // Cleared only after use, also when applying failed, so that an old view cannot decide a
        // later switch.
        m_favourites.favouritesReturnView.reset();
        if (m_scope.active && options.resumeFleet) {
            auto resuming = m_data->resume();
            co_await resuming;
            if (!mounted())
                co_return;
        }
    }
    refreshStats();
    viewChanged();
    emitChanged();
}

// Describes what needs saying about the favourites of all clients. The status stays empty in other
// modes and when nothing is loading, failed or missing.
FavouritesStatus LiveMapScreenState::allFavouritesStatus() const
{
    FavouritesStatus status;
    if (!allClientFavourites())
        return status;
    const bool loadingEmpty = assetsLoading() && assets().isEmpty();
    const std::optional<QString>& error = m_favouritesController->error();
    const qsizetype unavailable = m_favouritesController->unavailable().size();
    if (!loadingEmpty && !error && unavailable == 0)
        return status;
    // First loading goes before an error in the line, but the buttons below depend on the error
    // alone and appear in both cases.
    if (loadingEmpty)
        status.line = QStringLiteral("Refreshing favourites…");
    else if (error)
        status.line = *error;
    // A separate line, so it can stand beside the loading text or an error.
    if (unavailable > 0)
        status.unavailableLine =
            QString::number(unavailable) + QStringLiteral(" saved favourites are unavailable. Your stars are kept.");
    if (error) {
        status.buttons = true;
        const bool keptClient = m_favourites.favouritesReturnView && m_favourites.favouritesReturnView->fields().clientId;
        // Follows the test in setFavouritesOnly: with neither a selected client nor one in the
        // kept view, leaving leads to all assets, and the label says so.
        status.leaveShowsAllAssets = !m_data->selectedClientId() && !keptClient;
        status.leaveLabel = status.leaveShowsAllAssets ? QStringLiteral("All assets") : QStringLiteral("Return to client fleet");
    }
    return status;
}

// Retries whichever load belongs to the mode: one client's favourites start over, while for all
// clients the references are read first and the controller refreshes after them.
QCoro::Task<> LiveMapScreenState::retryFavourites()
{
    if (m_released)
        co_return;
    QPointer<LiveMapScreenState> self(this);
    if (!allClientFavourites()) {
        m_favourites.favouritesError.reset();
        startFavouritesLoad();
        co_return;
    }
    auto reloading = loadAllFavouriteRefs(true);
    co_await reloading;
    // The mode may have been left while the references loaded, and then there is nothing to
    // refresh.
    if (!self || m_released || !allClientFavourites())
        co_return;
    auto refreshing = m_favouritesController->refresh();
    co_await refreshing;
}

} // namespace vantorel
