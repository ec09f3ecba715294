/*
 * Passes controller calls on to one LiveMapApi, adding the request context given at construction
 * where the API call takes one. The returned tasks are the API's own and are not awaited here, so
 * results and exceptions reach the caller unchanged. connectFleet() and the two scope setters hand
 * over no context.
 */
#include "live_map/live_map_controller_client.h"

namespace vantorel {

LiveMapApiControllerClient::LiveMapApiControllerClient(LiveMapApi& api, RequestContext context)
    : api_(api)
    , context_(std::move(context))
{
}

QCoro::Task<LiveMapBootstrap> LiveMapApiControllerClient::bootstrap(bool force)
{
    return api_.bootstrap(context_, force);
}

QCoro::Task<LiveMapBootstrap> LiveMapApiControllerClient::selectClient(QString clientId)
{
    return api_.selectClient(context_, std::move(clientId));
}

QCoro::Task<QList<LiveMapAsset>> LiveMapApiControllerClient::fetchAssets()
{
    return api_.fetchAssets(context_);
}

QCoro::Task<LiveMapAsset> LiveMapApiControllerClient::fetchAsset(MapFavouriteRef ref)
{
    return api_.fetchAsset(context_, std::move(ref));
}

QCoro::Task<MapFavouritesSnapshot> LiveMapApiControllerClient::fetchFavourites(QList<MapFavouriteRef> refs)
{
    return api_.fetchFavourites(context_, std::move(refs));
}

QCoro::Task<std::unique_ptr<LiveMapSocket>> LiveMapApiControllerClient::connectFleet()
{
    return api_.connectFleet();
}

QCoro::Task<Json> LiveMapApiControllerClient::getJson(QString path, LiveMapQueryItems query,
                                                      std::optional<QString> mapClient)
{
    // The map client applies to this one call: it goes into the context given to getJson, while
    // setMapClientScope() is a separate call on the API object.
    return api_.getJson(api_.withMapClient(context_, std::move(mapClient)), std::move(path), std::move(query));
}

void LiveMapApiControllerClient::setMapClientScope(std::optional<QString> clientId)
{
    api_.setMapClientScope(std::move(clientId));
}

void LiveMapApiControllerClient::setAllClients(bool on)
{
    api_.setAllClients(on);
}

} // namespace vantorel
