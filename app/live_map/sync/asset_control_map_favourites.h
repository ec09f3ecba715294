#pragma once

#include "asset_control/asset_control_favourites.h"
#include "live_map/sync/map_view_preferences.h"
#include "live_map/sync/native_preferences_sync.h"

#include <QPointer>

namespace vantorel {

class MapViewPreferencesStore;

/// The favourites of `scope`'s map view document, for asset control: what either side stars
/// the other reads. `store` must outlive every call.
AssetControlFavouriteStore assetControlFavouriteStore(MapViewPreferencesStore& store, MapViewScope scope);

/// The holder of the signed-in account's sync engine as asset control follows it. The engine
/// is not owned; one that is destroyed reads as none.
class NativePreferencesSyncHolder : public AssetControlSyncHolder
{
    Q_OBJECT

public:
    explicit NativePreferencesSyncHolder(QObject* parent = nullptr);

    /// Holds `engine` (none: null); a change of engine emits engineChanged().
    void set(NativePreferencesSync* engine);
    NativePreferencesSync* held() const { return m_engine.data(); }

    QObject* engine() const override;
    QString engineNamespace(QObject* engine) const override;
    bool engineDisposed(QObject* engine) const override;
    bool engineSynced(QObject* engine) const override;

private:
    static NativePreferencesSync* syncOf(QObject* engine);

    QPointer<NativePreferencesSync> m_engine;
    QMetaObject::Connection m_status;
};

} // namespace vantorel
