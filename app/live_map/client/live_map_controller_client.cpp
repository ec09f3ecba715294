/*
 * Forwards a live map controller's calls to one LiveMapApi and hands back the API's own tasks.
 * None of these methods is a coroutine: each passes its arguments on before it returns, moving the
 * strings, lists and JSON it was given, so no parameter has to outlive the call. The JSON and
 * statistics calls first derive a context for their map client from m_context, while the scope
 * setters act on the LiveMapApi itself.
 */
#include "live_map/client/live_map_controller_client.h"

namespace vantorel {

// `api` is held by reference and must outlive this object.
LiveMapApiControllerClient::LiveMapApiControllerClient(LiveMapApi& api, RequestContext context)
    : m_api(api)
    , m_context(std::move(context))
{ }

QCoro::Task<LiveMapBootstrap> LiveMapApiControllerClient::bootstrap(bool force)
{
    return m_api.bootstrap(m_context, force);
}

QCoro::Task<LiveMapBootstrap> LiveMapApiControllerClient::selectClient(QString clientId)
{
    return m_api.selectClient(m_context, std::move(clientId));
}

QCoro::Task<QList<LiveMapAsset>> LiveMapApiControllerClient::fetchAssets()
{
    return m_api.fetchAssets(m_context);
}

QCoro::Task<LiveMapAsset> LiveMapApiControllerClient::fetchAsset(MapFavouriteRef ref)
{
    return m_api.fetchAsset(m_context, std::move(ref));
}

QCoro::Task<MapFavouritesSnapshot> LiveMapApiControllerClient::fetchFavourites(QList<MapFavouriteRef> refs)
{
    return m_api.fetchFavourites(m_context, std::move(refs));
}

QCoro::Task<std::unique_ptr<LiveMapSocket>> LiveMapApiControllerClient::connectFleet()
{
    return m_api.connectFleet();
}

QCoro::Task<Json> LiveMapApiControllerClient::getJson(QString path, LiveMapQueryItems query,
                                                      std::optional<QString> mapClient)
{
    // The override goes into the context handed to this one call, not into the scope that
    // setMapClientScope() sets.
    return m_api.getJson(m_api.withMapClient(m_context, std::move(mapClient)), std::move(path), std::move(query));
}

QCoro::Task<Json> LiveMapApiControllerClient::postJson(QString path, Json body, std::optional<QString> mapClient)
{
    return m_api.postJson(m_api.withMapClient(m_context, std::move(mapClient)), std::move(path), std::move(body));
}

QCoro::Task<Json> LiveMapApiControllerClient::fetchStatsTile(QString tile, QStringList ids, bool refresh, bool web,
                                                             std::optional<QString> mapClient)
{
    RequestContext context = m_api.withMapClient(m_context, std::move(mapClient));
    // `web` picks the endpoint only: context, tile, ids and refresh are the same for both. One
    // branch runs, so each value is moved once.
    if (web)
        return m_api.fetchWebMapStatsTile(std::move(context), std::move(tile), std::move(ids), refresh);
    return m_api.fetchNativeMapStatsTile(std::move(context), std::move(tile), std::move(ids), refresh);
}

QCoro::Task<Json> LiveMapApiControllerClient::resolveStatsBucket(QString tile, QString metric,
                                                                 std::optional<QString> mapClient)
{
    return m_api.resolveWebMapStatsBucket(m_api.withMapClient(m_context, std::move(mapClient)), std::move(tile),
                                          std::move(metric));
}

void LiveMapApiControllerClient::setMapClientScope(std::optional<QString> clientId)
{
    // The scope is handed to the LiveMapApi; this object keeps no copy of it.
    m_api.setMapClientScope(std::move(clientId));
}

void LiveMapApiControllerClient::setAllClients(bool on)
{
    m_api.setAllClients(on);
}

} // namespace vantorel
