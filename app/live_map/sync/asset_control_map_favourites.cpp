/*
 * Lets asset control work on the map view's favourites and follow the account's sync engine. The
 * store is a set of callbacks that forward to the preferences store under one scope; the holder
 * passes on the status signals of the engine it currently holds and answers questions about an
 * engine handed to it.
 */
#include "live_map/sync/asset_control_map_favourites.h"

#include "live_map/sync/map_view_preferences_store.h"

namespace vantorel {

AssetControlFavouriteStore assetControlFavouriteStore(MapViewPreferencesStore& store, MapViewScope scope)
{
    // The callbacks keep this pointer and their own copies of the scope, so they can run long
    // after this function has returned.
    MapViewPreferencesStore* const documents = &store;
    return {
        scope.accountNamespace(),
        [documents, scope] { return documents->loadAllFavourites(scope); },
        [documents, scope] { return documents->loadCachedAllFavourites(scope); },
        [documents, scope](QString assetId, std::optional<QString> clientId, bool favourite) {
            return documents->setFavourite(scope, std::move(assetId), std::move(clientId), favourite);
        },
    };
}

NativePreferencesSyncHolder::NativePreferencesSyncHolder(QObject* parent)
    : AssetControlSyncHolder(parent)
{ }

void NativePreferencesSyncHolder::set(NativePreferencesSync* engine)
{
    if (engine == m_engine.data())
        return;
    // Without this, the previous engine would go on reporting its status through this holder.
    disconnect(m_status);
    m_engine = engine;
    if (engine) {
        m_status = connect(engine, &NativePreferencesSync::statusChanged, this,
                           [this, engine] { emit engineStatusChanged(engine); });
    }
    emit engineChanged();
}

QObject* NativePreferencesSyncHolder::engine() const
{
    return m_engine.data();
}

// Gives null for a null engine or one of another type; the queries below then answer with an empty
// namespace, disposed and not synced.
NativePreferencesSync* NativePreferencesSyncHolder::syncOf(QObject* engine)
{
    return qobject_cast<NativePreferencesSync*>(engine);
}

QString NativePreferencesSyncHolder::engineNamespace(QObject* engine) const
{
    const NativePreferencesSync* sync = syncOf(engine);
    return sync ? sync->accountNamespace() : QString();
}

bool NativePreferencesSyncHolder::engineDisposed(QObject* engine) const
{
    const NativePreferencesSync* sync = syncOf(engine);
    return !sync || sync->isDisposed();
}

bool NativePreferencesSyncHolder::engineSynced(QObject* engine) const
{
    const NativePreferencesSync* sync = syncOf(engine);
    return sync && sync->status().state == NativePreferencesSyncState::synced;
}

} // namespace vantorel
