// Live map screen: favourites that the account sync brings in from other devices are read back
// from the cached view document once a sync run has ended.

#include "live_map/screen/live_map_screen_state.h"

#include "live_map/client/live_map_controller.h"
#include "live_map/sync/map_favourites_controller.h"
#include "live_map/sync/map_view_preferences_store.h"
#include "live_map/sync/native_preferences_sync.h"

#include <QPointer>

namespace vantorel {

namespace {

const QString syncedFavouritesFailed = QStringLiteral("Could not refresh your favourites.");

} // namespace

void LiveMapScreenState::followAccountSync()
{
    disconnect(m_syncConnection);
    NativePreferencesSync* engine =
        m_inputs.viewStore && m_scope.viewScope ? m_inputs.viewStore->syncEngine(*m_scope.viewScope) : nullptr;
    if (!engine || m_released)
        return;
    m_syncConnection = connect(engine, &NativePreferencesSync::statusChanged, this, [this, engine] {
        // A run that ended may have pulled favourites from elsewhere; the cached document says.
        const NativePreferencesSyncState state = engine->status().state;
        if (state == NativePreferencesSyncState::syncing || state == NativePreferencesSyncState::local)
            return;
        m_favourites.syncedFavouritesPending = true;
        readSyncedFavourites();
    });
}

QCoro::Task<> LiveMapScreenState::readSyncedFavourites()
{
    if (m_released || !m_favourites.syncedFavouritesPending || !m_scope.viewScope || !m_inputs.viewStore)
        co_return;
    // A save in flight reads again when it ends; its own change is not overwritten meanwhile.
    if (!m_favourites.favouriteBusy.isEmpty() || m_favourites.syncedFavouritesReading)
        co_return;
    if (!m_favourites.allFavouriteRefsLoaded && !m_favourites.favouritesLoaded) {
        m_favourites.syncedFavouritesPending = false;
        co_return;
    }
    QPointer<LiveMapScreenState> self(this);
    m_favourites.syncedFavouritesPending = false;
    m_favourites.syncedFavouritesReading = true;
    const Generation::Token edits = m_favourites.favouriteEditGeneration.current();
    const MapViewScope scope = *m_scope.viewScope;
    const std::optional<QString> client = m_data->selectedClientId();
    QList<MapFavouriteRef> refs;
    bool failed = false;
    try {
        refs = co_await m_inputs.viewStore->loadCachedAllFavourites(scope);
    } catch (...) {
        failed = true;
    }
    if (!self || m_released)
        co_return;
    m_favourites.syncedFavouritesReading = false;
    const bool current = edits.isCurrent() && m_scope.viewScope == scope && m_data->selectedClientId() == client;
    if (current && failed) {
        m_favourites.favouritesError = syncedFavouritesFailed;
        emitChanged();
    } else if (current) {
        if (m_favourites.allFavouriteRefsLoaded)
            m_favourites.allFavouriteRefs = refs;
        if (m_favourites.favouritesLoaded && m_favourites.favouritesClientId == client) {
            QSet<QString> ids;
            for (const MapFavouriteRef& ref : std::as_const(refs))
                if (ref.clientId() == client)
                    ids.insert(ref.assetId());
            m_favourites.favouriteIds = std::move(ids);
        }
        m_fleet.candidatesRevision.reset();
        m_filters.fleetFilterGeneration.next();
        syncFavouritesController();
        emitChanged();
    }
    // Another report came while this read ran.
    if (m_favourites.syncedFavouritesPending) {
        auto again = readSyncedFavourites();
        co_await again;
    }
}

} // namespace vantorel
