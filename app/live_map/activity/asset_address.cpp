/*
 * Shows an address for one position and falls back to coordinates. The configure() call stores the
 * inputs, lookup() starts the coroutine run(), and run() writes the outcome back. All three share
 * a generation counter that invalidate() raises, so an answer to an older request no longer
 * matches and is dropped. The coordinate_address functions send a bare coordinate down the same
 * path by building an asset id from it.
 */
#include "live_map/activity/asset_address.h"

#include "live_map/map_service/map_service_client.h"

#include "core/json.h"

#include <QLocale>
#include <QPointer>

namespace vantorel {

namespace {

QString shortestAssetAddress(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

QString coordinate_address::key(double latitude, double longitude)
{
    return QStringLiteral("coord-%1,%2").arg(latitude, 0, 'f', 6).arg(longitude, 0, 'f', 6);
}

QString coordinate_address::assetId(double latitude, double longitude)
{
    return QStringLiteral("coord-%1-%2").arg(latitude, 0, 'f', 6).arg(longitude, 0, 'f', 6);
}

void coordinate_address::configure(AssetAddressState& line, double latitude, double longitude,
                                   const QString& accessToken)
{
    // Latitude goes in x: text() prints x first, while run() puts y first in its request.
    line.configure(assetId(latitude, longitude), QPointF(latitude, longitude), accessToken);
}

AssetAddressState::AssetAddressState(Clock& clock, QUrl service, QNetworkAccessManager* client, QObject* parent)
    : QObject(parent)
    , m_service(std::make_unique<MapServiceClient>(clock, std::move(service), client))
{ }

// Defined here because the unique_ptr needs the complete MapServiceClient, which the header only
// declares.
AssetAddressState::~AssetAddressState()
{
    invalidate();
}

void AssetAddressState::configure(const QString& assetId, std::optional<QPointF> latitudeLongitude,
                                  const QString& accessToken)
{
    // All three flags must be worked out before the members are overwritten. The first call needs
    // its own flag, since an empty id and token would equal the initial members and start no
    // lookup.
    const bool first = !m_configured;
    const bool another = first || assetId != m_assetId || accessToken != m_token;
    const bool moved = latitudeLongitude != m_position;
    m_configured = true;
    m_assetId = assetId;
    m_token = accessToken;
    m_position = latitudeLongitude;
    if (another) {
        invalidate();
        // Without a position lookup() returns at once, so this signal is what tells the view to
        // drop the old address.
        emit changed();
        lookup();
    } else if (moved) {
        // The old address is no longer this place's; the user asks for the new one.
        invalidate();
        emit changed();
    }
}

QString AssetAddressState::text() const
{
    if (!m_position)
        return QStringLiteral("GPS position unavailable");
    if (m_address)
        return *m_address;
    return QString::number(m_position->x(), 'f', 5) + QStringLiteral(", ") + QString::number(m_position->y(), 'f', 5);
}

QString AssetAddressState::buttonTooltip() const
{
    if (m_failed)
        return QStringLiteral("Retry address lookup");
    return m_address ? QStringLiteral("Refresh address") : QStringLiteral("Update address");
}

// Emits nothing, so callers signal the change themselves. The generation rises before the cancel,
// so a run() resumed by it already finds itself outdated.
void AssetAddressState::invalidate()
{
    ++m_generation;
    m_service->cancel();
    m_address.reset();
    m_loading = false;
    m_failed = false;
}

void AssetAddressState::lookup()
{
    if (!m_position)
        return;
    invalidate();
    m_loading = true;
    emit changed();
    // Dropping the Task does not stop a QCoro coroutine. It receives copies of the inputs, to
    // compare with the members later.
    auto running = run(m_generation, m_assetId, *m_position, m_token);
    Q_UNUSED(running);
}

QCoro::Task<> AssetAddressState::run(quint64 generation, QString assetId, QPointF position, QString token)
{
    const QPointer<AssetAddressState> self(this);
    // Tests `self` first, because the object may be gone after the wait and its members must not
    // be read then.
    const auto wanted = [&] {
        return self && m_generation == generation && m_assetId == assetId && m_position == position && m_token == token;
    };
    // A token not of the public form is never sent: the client answers none.
    const std::optional<Json> reply =
        co_await m_service->get(QStringLiteral("/geocoding/v5/mapbox.places/") + shortestAssetAddress(position.y())
                                    + u',' + shortestAssetAddress(position.x()) + QStringLiteral(".json"),
                                {}, token);
    std::optional<QString> found;
    if (reply) {
        const auto features = reply->find("features");
        if (features != reply->end() && features->is_array() && !features->empty() && features->front().is_object()) {
            const auto name = features->front().find("place_name");
            if (name != features->front().end() && name->is_string()) {
                const QString text = jsonQString(name->get<std::string>()).trimmed();
                if (!text.isEmpty())
                    found = text;
            }
        }
    }
    // No member may be written before this check.
    if (!wanted())
        co_return;
    m_address = found;
    m_loading = false;
    m_failed = !found;
    emit changed();
}

} // namespace vantorel
