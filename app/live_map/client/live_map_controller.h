#pragma once

#include "core/generation.h"
#include "core/one_shot.h"
#include "live_map/client/fleet_snapshot.h"
#include "live_map/client/live_map_controller_client.h"
#include "live_map/client/live_map_update.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vantorel {

class Clock;
class Timer;

/// Owner of the asset set of one live map: loads the assets of the map's scope, keeps them
/// live (the fleet stream in the plain scope, 15-second reloads in the others), reconnects
/// with a growing delay, demotes stale statuses every minute, refreshes Bluetooth sightings,
/// keeps one sentence about the last failure, and tells its listeners (changed()) about every
/// change, with live merges coalesced to one notification per 120 ms window.
///
/// Scopes, in the order they decide a load: a fixed asset selection, one focused asset, the
/// search client of an account that cannot choose clients, all clients, and the plain live
/// scope (the account's fleet, or one client chosen by a superuser).
///
/// UI thread only; every result is checked against a generation before it is applied.
class LiveMapController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(bool needsSignIn READ needsSignIn NOTIFY changed)
    Q_PROPERTY(bool needsClientSelection READ needsClientSelection NOTIFY changed)
    Q_PROPERTY(QString selectedClientId READ selectedClientIdText NOTIFY changed)
    Q_PROPERTY(bool selectingClient READ selectingClient NOTIFY changed)
    Q_PROPERTY(bool showingAllClients READ showingAllClients NOTIFY changed)
    Q_PROPERTY(qint64 revision READ revision NOTIFY changed)
    Q_PROPERTY(QDateTime lastUpdated READ lastUpdatedTime NOTIFY changed)
    Q_PROPERTY(int assetCount READ assetCount NOTIFY changed)

public:
    static constexpr std::chrono::seconds staleSweepInterval{60};
    static constexpr std::chrono::milliseconds liveNotifyInterval{120};
    static constexpr std::chrono::seconds pollInterval{15};

    /// `client` (owned by the workspace) must outlive the controller. With `focusedAsset`,
    /// the client's map-client scope is set at once to its client id. Nothing loads until
    /// start() or resume().
    LiveMapController(LiveMapControllerClient& client, std::optional<QStringList> assetIds = std::nullopt,
                      std::optional<MapFavouriteRef> focusedAsset = std::nullopt, Clock* clock = nullptr,
                      QObject* parent = nullptr);
    ~LiveMapController() override;

    /// The assets in map order; the list is built on the first read of a revision and shared
    /// until the next change of the set.
    QList<LiveMapAsset> assets() const;
    /// The revision of the list assets() hands out now.
    qint64 listRevision() const;
    /// The places of assets() whose record may differ from the list handed out at
    /// `listRevision`, each once, in no order; none when the set was replaced since (its places
    /// then hold other assets) or that list is too old to know.
    std::optional<std::vector<qsizetype>> placesChangedSince(qint64 listRevision) const;
    /// The places whose drawn values (hotValuesAt()) changed since the list of `listRevision`
    /// was handed out, each once, in no order, when nothing else changed since: every record
    /// there but theirs is still the list's, and theirs differ only in what they draw. None
    /// when a record or the set changed otherwise, or that list is too old to know. Unlike
    /// assets(), merges nothing.
    std::optional<std::vector<qsizetype>> drawnPlacesSince(qint64 listRevision) const;
    /// What the asset at `place` draws now.
    const AssetHotValues& hotValuesAt(qsizetype place) const { return m_hotValues.at(std::size_t(place)); }
    /// The values the views draw and filter by, of this revision; one shared snapshot per
    /// revision, never changed after it is handed out.
    std::shared_ptr<const FleetSnapshot> snapshot() const;
    std::optional<LiveMapAsset> assetById(const QString& assetId) const;
    int assetCount() const { return int(m_assets.size()); }
    bool loading() const { return m_loading; }
    bool connected() const { return m_connected; }
    const std::optional<QString>& error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    bool needsSignIn() const { return m_needsSignIn; }
    bool needsClientSelection() const;
    std::optional<QString> selectedClientId() const;
    QString selectedClientIdText() const { return selectedClientId().value_or(QString()); }
    std::optional<LiveMapClient> selectedClient() const;
    bool selectingClient() const { return m_selectingClient; }
    bool showingAllClients() const { return m_showingAllClients; }
    const std::optional<QString>& searchClientId() const { return m_searchClientId; }
    const std::optional<LiveMapBootstrap>& preparedBootstrap() const { return m_preparedBootstrap; }
    const std::optional<MapFavouriteRef>& focusedAsset() const { return m_focusedAsset; }
    const std::optional<QStringList>& assetIds() const { return m_assetIds; }
    const QSet<QString>& unavailableAssetIds() const { return m_unavailableAssetIds; }
    qint64 revision() const { return m_revision; }
    std::optional<QDateTime> lastUpdated() const;
    QDateTime lastUpdatedTime() const { return lastUpdated().value_or(QDateTime()); }
    bool isRunning() const { return m_running; }
    bool isDisposed() const { return m_disposed; }

    QCoro::Task<> start();
    QCoro::Task<> resume();
    void pause();
    QCoro::Task<> refresh();
    void dispose();

    QCoro::Task<> showAllClients();
    QCoro::Task<> showSearchClient(QString clientId);
    QCoro::Task<> clearSearchClient();
    QCoro::Task<> selectClient(QString clientId);
    QCoro::Task<> clearClientSelection();
    QCoro::Task<> clearFocusedAsset();
    QCoro::Task<> clearAssetSelection();

signals:
    void changed();

private:
    using Token = Generation::Token;
    using AssetMap = std::pair<QList<LiveMapAsset>, QHash<QString, qsizetype>>;

    static bool isCurrent(const LiveMapController* controller, const Token& token);
    void notify();
    qint64 nowMs() const;

    QCoro::Task<> load(Token token, bool forceBootstrap, std::optional<LiveMapBootstrap> prepared);
    QCoro::Task<LiveMapBootstrap> bootstrapStep(bool force);
    QCoro::Task<> waitForStop();
    /// Runs one scope's load steps; a failure of a load still current goes to `failed`, which
    /// undoes what the scope set and reports it.
    QCoro::Task<> scopeLoad(Token token, QCoro::Task<> steps, std::function<void(std::exception_ptr)> failed);
    /// The start of a focused or selection load: not connected, no sign-in or error shown, then
    /// the bootstrap kept as the prepared one; false once the load is no longer current.
    QCoro::Task<bool> beginScopeLoad(Token token, bool forceBootstrap);
    /// The end of a focused or selection load: loaded, connected, the reconnects counted afresh.
    void scopeLoaded();
    /// The start of a fleet load once its loading and connected flags are set: no sign-in or
    /// error shown, then the stop of the connection before awaited; false once the load is no
    /// longer current.
    QCoro::Task<bool> beginLoadAfterStop(Token token);
    QCoro::Task<> liveLoad(Token token, bool forceBootstrap, std::optional<LiveMapBootstrap> prepared);
    QCoro::Task<> liveLoadSteps(Token token, bool forceBootstrap, std::optional<LiveMapBootstrap> prepared);
    QCoro::Task<> pollingLoad(Token token, bool forceBootstrap, bool searchScope);
    QCoro::Task<> pollingLoadSteps(Token token, bool forceBootstrap, bool searchScope);
    QCoro::Task<> focusedLoad(Token token, bool forceBootstrap);
    QCoro::Task<> focusedLoadSteps(Token token, bool forceBootstrap);
    QCoro::Task<> selectionLoad(Token token, bool forceBootstrap);
    QCoro::Task<> selectionLoadSteps(Token token, bool forceBootstrap);
    QCoro::Task<> chooseClient(Token token, QString clientId);
    QCoro::Task<> clearFixedScope();
    QCoro::Task<> refreshBeaconSightings(Token token);

    QCoro::Task<> reloadAfterStop(Token token, bool forceBootstrap);
    void loadFailed(Token token, std::exception_ptr error, bool emptySet);
    LiveMapBootstrap confirmedChoice(const LiveMapBootstrap& bootstrap, const QString& clientId) const;
    void clientChoiceFailed(std::exception_ptr error);
    void recordError(std::exception_ptr error);
    void replaceSet(QList<LiveMapAsset> assets, bool stamp);
    void clearSet();
    /// Gives the heap back to the system after a large set came and the views took it.
    void afterLargeSet();
    /// The hot values of every asset again, after the set changed as a whole.
    void rebuildHotValues();
    /// The hot values of the asset at `place`, written in place.
    void storeHotValues(qsizetype place);
    /// Merges the updates deferred into their records (all, or the one at `place`); the
    /// records they replace go into `replaced` when given, else off the UI thread.
    void settle() const;
    void settleAt(qsizetype place, std::vector<LiveMapAsset>* replaced = nullptr) const;
    /// Notes that the record at `place` was replaced, for the next list.
    void listStaleAt(qsizetype place) const;
    /// Keeps what the list about to be handed out changed of the last one.
    void noteListChanges() const;
    /// The places of `lists`, each once, in the order first met.
    std::vector<qsizetype> uniquePlaces(const std::vector<const std::vector<qsizetype>*>& lists) const;
    /// Drops the entries of updates merged one by one, once they are most of the list, or
    /// when `full`.
    void compactDeferred(bool full = false);
    /// Gives the stream's reader the index of the set as it now is.
    void publishIndex();
    void demotedInto(QList<LiveMapAsset>& target, QHash<QString, qsizetype>& index, const LiveMapAsset& asset,
                     qint64 now) const;
    void startSocket(Token token, std::unique_ptr<LiveMapSocket> socket);
    void mergeMessage(const LiveFleetMessage& message, Token token);
    void scheduleLiveNotification();
    void liveWindowEnded();
    void connectionLost(Token token, std::optional<QString> streamError);
    void scheduleReconnect(Token token);
    void armReload(Token token, std::chrono::milliseconds delay);
    void stopConnection();
    void ensureStaleSweep();
    void cancelStaleSweep();
    void sweep();
    Token resetForScopeChange();
    bool hasSightings() const;

    LiveMapControllerClient& m_client;
    Clock* m_clock;
    std::optional<MapFavouriteRef> m_focusedAsset;
    std::optional<QStringList> m_assetIds;
    QSet<QString> m_unavailableAssetIds;

    // The set, changed in place (never shared, so a merge never copies it whole), and the list
    // handed to the views, built from it once per revision. A stream update whose drawn values
    // follow from it alone is only written to the hot values and kept beside its record, which
    // is merged when somebody reads it (settle()): a message then costs the UI thread what the
    // views draw, not a record per asset.
    mutable QList<LiveMapAsset> m_assets;
    struct Deferred
    {
        qsizetype place;
        LiveMapUpdate update;
        qint64 nowMs;
    };
    mutable std::vector<Deferred> m_deferred;
    mutable std::vector<std::int32_t> m_deferredAt; // by place: its index in m_deferred, else -1
    mutable std::size_t m_deferredSettled = 0;      // entries of m_deferred merged one by one since
    QHash<QString, qsizetype> m_index;
    std::shared_ptr<const LiveFleetIndex> m_fleetIndex; // m_index as the stream's reader sees it
    quint64 m_indexRevision = 0;
    qint64 m_revision = 0;
    mutable QList<LiveMapAsset> m_assetList;
    // Index-addressed like m_assets. Shared with the snapshot of its revision; the first write
    // after one was handed out copies it, so a snapshot never changes.
    FleetHotValues m_hotValues;
    // Index-addressed like m_assets: what a stream merge reads of each record and of the update
    // deferred over it (while m_deferredAt has one), so that an update it only draws reads
    // neither.
    struct PlaceFacts
    {
        live_map_detail::RecordMergeFacts record;
        live_map_detail::RecordMergeFacts deferred;
    };
    mutable std::vector<PlaceFacts> m_mergeFacts;
    std::shared_ptr<const QStringList> m_hotIds = std::make_shared<const QStringList>();
    mutable std::shared_ptr<const FleetSnapshot> m_snapshot;
    mutable std::optional<qint64> m_assetListRevision;
    // The places of m_assets written since m_assetList was built, so that writing the list in
    // place costs what changed; all of them after the set was replaced, or once more were
    // written than it holds.
    mutable std::vector<qsizetype> m_listStale;
    mutable bool m_listStaleAll = true;
    // What each list since m_listChangesFrom changed of the one before, oldest first, so a view
    // that took an earlier list rewrites only those places; at most about a set's worth.
    struct ListChange
    {
        qint64 revision;
        std::vector<qsizetype> places;
    };
    mutable std::deque<ListChange> m_listChanges;
    mutable std::size_t m_listChangesSize = 0;
    mutable std::optional<qint64> m_listChangesFrom;
    // The places of each stream message since the last other change whose updates all only
    // moved what is drawn, oldest first; at most about a set's worth.
    std::deque<ListChange> m_drawnChanges;
    std::size_t m_drawnChangesSize = 0;
    mutable std::vector<quint32> m_placeStamps;
    mutable quint32 m_placeStamp = 0;
    std::optional<qint64> m_lastUpdatedMs;
    std::optional<LiveMapBootstrap> m_preparedBootstrap;
    bool m_loading = false;
    bool m_connected = false;
    bool m_needsSignIn = false;
    std::optional<QString> m_error;
    bool m_running = false;
    bool m_disposed = false;
    bool m_selectingClient = false;
    bool m_showingAllClients = false;
    std::optional<QString> m_chosenClientId;
    std::optional<QString> m_searchClientId;
    Generation m_generation;
    int m_reconnectAttempts = 0;
    bool m_forceNextBootstrap = false;
    std::unique_ptr<LiveMapSocket> m_socket;
    Timer* m_reconnectTimer;
    Timer* m_staleTimer;
    Timer* m_liveNotifyTimer;
    bool m_staleSweepRunning = false;
    bool m_liveNotifyPending = false;
    OneShot<> m_pendingStop;
    std::optional<quint64> m_tagRefreshGeneration;
    QMetaObject::Connection m_reconnectConnection;
};

} // namespace vantorel
