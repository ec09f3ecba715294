#pragma once

#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/map_favourites.h"
#include "live_map/client/live_map_socket.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace vantorel {

/// What a live map controller needs of the platform client: the bootstrap, the client
/// choice, the fleet reads, the fleet stream, one JSON read and write, the fleet statistics, and the client's scope state.
class LiveMapControllerClient
{
public:
    virtual ~LiveMapControllerClient() = default;

    virtual QCoro::Task<LiveMapBootstrap> bootstrap(bool force) = 0;
    virtual QCoro::Task<LiveMapBootstrap> selectClient(QString clientId) = 0;
    virtual QCoro::Task<QList<LiveMapAsset>> fetchAssets() = 0;
    virtual QCoro::Task<LiveMapAsset> fetchAsset(MapFavouriteRef ref) = 0;
    virtual QCoro::Task<MapFavouritesSnapshot> fetchFavourites(QList<MapFavouriteRef> refs) = 0;
    virtual QCoro::Task<std::unique_ptr<LiveMapSocket>> connectFleet() = 0;
    /// A JSON GET with a map-client override for this one request (none: explicitly no client).
    virtual QCoro::Task<Json> getJson(QString path, LiveMapQueryItems query, std::optional<QString> mapClient) = 0;
    /// A JSON POST with the CSRF token, under the same map-client override.
    virtual QCoro::Task<Json> postJson(QString path, Json body, std::optional<QString> mapClient) = 0;
    /// One statistics tile for the asset ids, from the native endpoint or from the map page's
    /// web endpoint; `refresh` asks the platform not to answer from its cache.
    virtual QCoro::Task<Json> fetchStatsTile(QString tile, QStringList ids, bool refresh, bool web,
                                             std::optional<QString> mapClient) = 0;
    /// The asset ids behind one bucket of a tile.
    virtual QCoro::Task<Json> resolveStatsBucket(QString tile, QString metric, std::optional<QString> mapClient) = 0;
    virtual void setMapClientScope(std::optional<QString> clientId) = 0;
    virtual void setAllClients(bool on) = 0;
};

/// The controller's client over a workspace's LiveMapApi, making every request under one
/// request context (the map's abort trigger, when it has one).
class LiveMapApiControllerClient final : public LiveMapControllerClient
{
public:
    explicit LiveMapApiControllerClient(LiveMapApi& api, RequestContext context = {});

    QCoro::Task<LiveMapBootstrap> bootstrap(bool force) override;
    QCoro::Task<LiveMapBootstrap> selectClient(QString clientId) override;
    QCoro::Task<QList<LiveMapAsset>> fetchAssets() override;
    QCoro::Task<LiveMapAsset> fetchAsset(MapFavouriteRef ref) override;
    QCoro::Task<MapFavouritesSnapshot> fetchFavourites(QList<MapFavouriteRef> refs) override;
    QCoro::Task<std::unique_ptr<LiveMapSocket>> connectFleet() override;
    QCoro::Task<Json> getJson(QString path, LiveMapQueryItems query, std::optional<QString> mapClient) override;
    QCoro::Task<Json> postJson(QString path, Json body, std::optional<QString> mapClient) override;
    QCoro::Task<Json> fetchStatsTile(QString tile, QStringList ids, bool refresh, bool web,
                                     std::optional<QString> mapClient) override;
    QCoro::Task<Json> resolveStatsBucket(QString tile, QString metric, std::optional<QString> mapClient) override;
    void setMapClientScope(std::optional<QString> clientId) override;
    void setAllClients(bool on) override;

private:
    LiveMapApi& m_api;
    RequestContext m_context;
};

} // namespace vantorel
