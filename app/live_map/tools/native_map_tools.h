#pragma once

#include "core/generation.h"
#include "core/json.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/tools/map_fleet_tile.h"
#include "live_map/tools/map_tool_records.h"

#include <QDate>
#include <QMap>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace vantorel {

class Clock;
class LiveMapControllerClient;

/// The map's tool service: the scope the tools load for ("all-clients", "all" or a client id),
/// its native context with the capabilities, the fleet metadata, the geofence circles and their
/// alerts, the customer sites, the delivery routes of one day, the three overlay switches and the
/// fleet statistics tiles. Every geofence and alert change goes through it. One tool load or
/// change runs at a time, and one bucket resolution.
class NativeMapTools : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool contextLoading READ contextLoading NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(bool showGeofences READ showGeofences WRITE setShowGeofences NOTIFY changed)
    Q_PROPERTY(bool showSites READ showSites WRITE setShowSites NOTIFY changed)
    Q_PROPERTY(bool showDeliveries READ showDeliveries WRITE setShowDeliveries NOTIFY changed)

public:
    static constexpr const char* contextPath = "/map-view/native-context/";
    static constexpr const char* metadataPath = "/map-view/all-other-data/";
    static constexpr const char* geofencesPath = "/api/geo-fences-map/";
    static constexpr const char* notificationsPath = "/api/geofence-notifications/";
    static constexpr const char* recipientsPath = "/api/geofence-notification-recipients/";
    static constexpr const char* sitesPath = "/scheduling/deliveries/sites-data/";
    static constexpr const char* deliveriesPath = "/scheduling/deliveries/map-data/";
    /// A statistics load for the same assets is not repeated within this time unless forced.
    static constexpr qint64 statsReuseMs = 120'000;

    /// `client` and `clock` must outlive the tools; no clock means the system's.
    explicit NativeMapTools(LiveMapControllerClient& client, QObject* parent = nullptr, Clock* clock = nullptr);
    ~NativeMapTools() override;

    const std::optional<QString>& scope() const { return m_scope; }
    const std::optional<Json>& context() const { return m_context; }
    /// None until a metadata request succeeded, so a failed one is asked again.
    const std::optional<Json>& fleetMetadata() const { return m_metadata; }
    /// Names categories in the metadata's "categories" map (made when it is missing), so groups
    /// of categories that the map has not loaded yet show their names.
    void learnCategoryNames(const QList<QPair<QString, QString>>& idsAndNames);
    const QList<MapGeofence>& geofences() const { return m_geofences; }
    const QList<Json>& notifications() const { return m_notifications; }
    const QList<Json>& recipients() const { return m_recipients; }
    const QList<Json>& sites() const { return m_sites; }
    const QList<MapDeliveryGroup>& deliveries() const { return m_deliveries; }
    QDate deliveryDate() const { return m_deliveryDate; }
    bool contextLoading() const { return m_contextLoading; }
    bool busy() const { return m_busy; }
    bool needsSignIn() const { return m_needsSignIn; }
    const std::optional<QString>& error() const { return m_error; }
    QString errorText() const { return m_error.value_or(QString()); }
    bool isDisposed() const { return m_disposed; }

    /// The last statistics load's tiles and failure sentences, by tile key.
    const QMap<QString, MapFleetTile>& tiles() const { return m_tiles; }
    const QMap<QString, QString>& tileErrors() const { return m_tileErrors; }
    bool statsLoading() const { return m_statsLoading; }
    /// True once the scope's statistics come from the web endpoints.
    bool webStats() const { return m_webStats; }
    /// "tile:metric" of the bucket being resolved, empty when none is.
    QString resolvingBucket() const { return m_resolvingBucket.value_or(QString()); }
    QString bucketError() const { return m_bucketError.value_or(QString()); }

    bool showGeofences() const { return m_showGeofences; }
    bool showSites() const { return m_showSites; }
    bool showDeliveries() const { return m_showDeliveries; }
    void setShowGeofences(bool on);
    void setShowSites(bool on);
    void setShowDeliveries(bool on);

    /// True only when the context holds a "capabilities" object whose entry is exactly true.
    Q_INVOKABLE bool capable(const QString& name) const;
    /// The context's "fleet_tiles" objects; empty when there are none.
    QList<Json> tileDescriptors() const;

    /// Loads the context and metadata for a new scope, or again after a failed load.
    void setScope(const QString& scope);
    /// Forgets the scope and all tool data.
    void clearScope();
    void dispose();

    // Each returns true when the work was done and applied; false at once while another runs.
    QCoro::Task<bool> loadGeofences(bool reveal = true);
    QCoro::Task<bool> loadNotifications();
    QCoro::Task<bool> loadSites(bool reveal = true);
    QCoro::Task<bool> loadDeliveries(QDate day, bool reveal = true);
    QCoro::Task<bool> saveGeofence(Json body, std::optional<QString> id);
    QCoro::Task<bool> deleteGeofence(QString id);
    QCoro::Task<bool> saveNotification(Json body, std::optional<QString> id);
    QCoro::Task<bool> deleteNotification(QString id);

    /// Loads every statistics tile for the assets; skipped unless forced while a load for the
    /// same ids runs or the last one ended less than two minutes ago.
    QCoro::Task<> loadStats(QStringList assetIds, bool force);
    /// The same for the ids of the assets. A copy of the list given last (a screen's kept
    /// filtered assets) reuses the ids, key and form body built for it, so a skipped refresh
    /// costs no pass over the assets.
    QCoro::Task<> loadStats(QList<LiveMapAsset> assets, bool force);
    /// The bucket limited to the assets, or none: disposed, another bucket resolving, no assets,
    /// a failure (with bucketError()), or a newer statistics load or scope meanwhile.
    QCoro::Task<std::optional<MapFleetBucket>> resolveBucket(MapFleetBucket bucket, QStringList assetIds);

signals:
    void changed();

private:
    using Apply = std::function<void()>;
    using Action = std::function<QCoro::Task<Apply>()>;

    void notify();
    void resetScope(std::optional<QString> scope, bool loading);
    QCoro::Task<> load(Generation::Token token);
    QCoro::Task<Json> loadContext(Generation::Token token);
    QCoro::Task<bool> run(Action action);
    QCoro::Task<Apply> mutate(QString path, Json body);
    QCoro::Task<bool> change(QString path, Json body, bool geofence);
    void failure(std::exception_ptr error, bool showMessage = true);
    bool refuse();
    QCoro::Task<Json> get(QString path, QList<std::pair<QString, QString>> query = {});
    struct TileResult;
    QCoro::Task<TileResult> loadTile(Json descriptor, QStringList ids, QSet<QString> visible, bool force,
                                     Generation::Token scope, Generation::Token stats);
    std::optional<QString> requestClient() const;
    struct StatsIds
    {
        QStringList sorted; // unique, sorted as text
        std::optional<QSet<QString>> visible; // made when a load goes ahead, once per list
        QString key;
    };
    /// The ids and key of a list, built again only for a list that is not a copy of the last.
    StatsIds& statsIdsOf(const QStringList& assetIds);

    LiveMapControllerClient& m_client;
    Clock& m_clock;
    Generation m_generation;
    Generation m_statsGeneration;
    Generation m_bucketGeneration;
    std::optional<QString> m_scope;
    std::optional<Json> m_context;
    std::optional<Json> m_metadata;
    QList<MapGeofence> m_geofences;
    QList<Json> m_notifications;
    QList<Json> m_recipients;
    QList<Json> m_sites;
    QList<MapDeliveryGroup> m_deliveries;
    QDate m_deliveryDate;
    std::optional<QString> m_error;
    bool m_contextLoading = false;
    bool m_busy = false;
    bool m_needsSignIn = false;
    bool m_showGeofences = false;
    bool m_showSites = false;
    bool m_showDeliveries = false;
    bool m_disposed = false;
    QMap<QString, MapFleetTile> m_tiles;
    QMap<QString, QString> m_tileErrors;
    std::optional<QString> m_statsKey;
    // What the last statistics load was given, held so a copy of it is known by its buffer.
    QList<LiveMapAsset> m_statsAssets;
    QStringList m_statsAssetIds;
    QStringList m_statsInput;
    std::optional<StatsIds> m_statsIds;
    std::optional<qint64> m_statsLoadedAtMs; // monotonic
    bool m_statsLoading = false;
    bool m_webStats = false;
    std::optional<QString> m_resolvingBucket;
    std::optional<QString> m_bucketError;
};

} // namespace vantorel
