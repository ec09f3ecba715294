/*
 * Chooses between map, blank box and text for the location card, and fetches the token the map
 * needs. Signals from the page state lead to read, which copies position, asset id and client into
 * members that the getters then serve. A token is requested once the card is shown, has a position
 * and has a client; m_asked holds back repeats, and m_generation tells a late reply from a current
 * one.
 */
#include "asset_control/ui/asset_control_location_map_state.h"

#include "asset_control/asset_control_workspace.h"
#include "asset_control/native_asset_control_api.h"
#include "asset_control/ui/asset_page_marks.h"
#include "asset_control/ui/asset_page_state.h"
#include "live_map/canvas/map_camera.h"
#include "live_map/canvas/map_view.h"
#include "live_map/client/live_map_api.h"
#include "live_map/map_service/map_service_origin.h"

namespace vantorel {

AssetControlLocationMapState::AssetControlLocationMapState(QObject* parent)
    : QObject(parent)
{ }

AssetControlLocationMapState::~AssetControlLocationMapState() = default;

void AssetControlLocationMapState::setAsset(AssetPageState* asset)
{
    if (asset == m_asset)
        return;
    // Without this, the previous page state would go on triggering read after the switch.
    if (m_asset)
        disconnect(m_asset, nullptr, this, nullptr);
    m_asset = asset;
    if (m_asset) {
        connect(m_asset, &AssetPageState::changed, this, &AssetControlLocationMapState::read);
        connect(m_asset, &AssetControlWorkspaceView::workspaceChanged, this, &AssetControlLocationMapState::read);
        // Queued so that read runs after the destructor is done, when m_asset is null and the card
        // falls back to having no asset.
        connect(m_asset, &QObject::destroyed, this, &AssetControlLocationMapState::read, Qt::QueuedConnection);
    }
    read();
}

void AssetControlLocationMapState::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    emit changed();
    // Hiding does not cancel a running request; loadToken looks at m_shown when its reply arrives.
    if (m_shown && !m_asked)
        loadToken();
}

void AssetControlLocationMapState::setLight(bool light)
{
    if (light == m_light)
        return;
    m_light = light;
    emit changed();
}

void AssetControlLocationMapState::read()
{
    const AssetControlDetail* detail = m_asset ? m_asset->shownDetail() : nullptr;
    const LiveMapAsset* record = detail && detail->item.record ? &*detail->item.record : nullptr;
    // All three conditions must hold before the coordinates are dereferenced; otherwise both
    // become 0 and m_positioned marks them as not usable.
    const bool positioned = record && record->hasPosition() && record->latitude() && record->longitude();
    const double latitude = positioned ? *record->latitude() : 0;
    const double longitude = positioned ? *record->longitude() : 0;
    const QString assetId = detail ? detail->assetId : QString();
    const AssetControlWorkspace* ws = m_asset ? m_asset->workspace() : nullptr;
    LiveMapApi* client = ws && ws->repository() ? &ws->repository()->client() : nullptr;

    const bool anew = client != m_client || assetId != m_assetId;
    // The page state may signal without a change that matters here. A new position for the same
    // asset and client passes this test but keeps the token.
    if (!anew && positioned == m_positioned && latitude == m_latitude && longitude == m_longitude)
        return;
    m_positioned = positioned;
    m_latitude = latitude;
    m_longitude = longitude;
    if (anew) {
        // Another client or another asset is a fresh start: a reply on its way is dropped.
        m_client = client;
        m_assetId = assetId;
        m_token.reset();
        m_failed = false;
        m_asked = false;
        ++m_generation;
    }
    emit changed();
    // Also covers a card shown before its position was known: loadToken then left without setting
    // m_asked, so the request goes out now.
    if (m_shown && !m_asked)
        loadToken();
}

QCoro::Task<> AssetControlLocationMapState::loadToken()
{
    // Leaving before m_asked is set keeps the request open for a later read.
    if (!m_client || !m_positioned)
        co_return;
    m_asked = true;
    ++m_requests;
    // The number identifies this request: if it is 4 and the asset changes meanwhile, the member
    // becomes 5 and the reply to 4 is dropped.
    const quint64 generation = ++m_generation;
    // This object can be destroyed while the coroutine is suspended, so no member may be touched
    // after the await until self is checked.
    QPointer<AssetControlLocationMapState> self(this);
    QPointer<LiveMapApi> client = m_client;
    std::optional<QString> token;
    try {
        const LiveMapBootstrap bootstrap = co_await client->bootstrap(RequestContext{});
        if (!bootstrap.mapboxToken.isEmpty())
            token = bootstrap.mapboxToken;
    } catch (...) {
        // Any failure leaves the card on the coordinates, without a message.
    }
    if (!self)
        co_return;
    ++m_replies;
    if (m_generation != generation || m_client != client || !client)
        co_return;
    if (!m_shown) {
        // Dropped while hidden: asked again when shown.
        m_asked = false;
        co_return;
    }
    // A reply without a token counts as a failure. m_asked stays true, so no new request follows
    // until the asset or the client changes.
    if (token)
        m_token = token;
    else
        m_failed = true;
    emit changed();
}

QString AssetControlLocationMapState::mode() const
{
    // Tested before the token, so a card that loses its position shows text even when it still
    // holds a token.
    if (!m_positioned || !m_client || m_failed)
        return QStringLiteral("fallback");
    return m_token ? QStringLiteral("map") : QStringLiteral("blank");
}

QString AssetControlLocationMapState::fallbackText() const
{
    return m_positioned ? acpage::positionText(m_latitude, m_longitude) : acpage::positionText({}, {});
}

QString AssetControlLocationMapState::style() const
{
    return m_light ? QStringLiteral("streets-v12") : QStringLiteral("dark-v11");
}

QUrl AssetControlLocationMapState::platformOrigin() const
{
    return m_client ? m_client->origin() : QUrl();
}

QString AssetControlLocationMapState::applicationId() const
{
    return mapApplicationId();
}

void AssetControlLocationMapState::attach(QQuickItem* item)
{
    auto* map = qobject_cast<MapView*>(item);
    if (!map)
        return;
    map->setBackgroundColor(QColor::fromRgba(0xFFE0E0E0));
    map->setInteractionFlags(MapView::drag | MapView::pinchZoom | MapView::doubleTapZoom);
    // Takes the position and the map size as they are at this moment; a later read does not move
    // the camera.
    map->moveCamera(MapCamera(GeoPoint{m_latitude, m_longitude}, initialZoom, map->size(), minZoom, maxZoom), false);
}

} // namespace vantorel
