/*
 * Decides whether an asset's cameras are offered by asking the server for that asset's
 * capabilities and keeping a single yes-or-no answer. New inputs, and the changes m_load reports
 * from the two visibility setters, start a lookup or drop the running one. A lookup is a coroutine
 * holding its own copy of the inputs and a stale check from m_load, which it consults before it
 * stores anything. An answer and a failure both end in setAvailable() followed by settled(); a
 * lookup found stale stops without either.
 */
#include "live_map/devices/dashcam_support.h"

#include "core/json.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/devices/dashcam_api.h"

namespace vantorel {

namespace {

// The raw values that say which camera an asset carries; a position update changes none.
constexpr std::string_view identityKeysDashcamSupport[] = {"tracker_id",  "device_id",  "device_serial_number", "imei",
                                             "data_source", "has_camera", "device_active"};

bool sameDevice(const LiveMapAsset& a, const LiveMapAsset& b)
{
    for (std::string_view key : identityKeysDashcamSupport) {
        const Json* left = a.field(key);
        const Json* right = b.field(key);
        // A key missing on one side only is a difference, a key missing on both is not: with imei
        // absent in a and present in b the result is false.
        if ((left == nullptr) != (right == nullptr) || (left && *left != *right))
            return false;
    }
    return true;
}

// A missing key or a value that is not a string fails the match, so a numeric id is rejected even
// when its digits agree.
bool matches(const Json& reply, const char* key, const QString& expected)
{
    const auto found = reply.find(key);
    return found != reply.end() && found->is_string() && jsonQString(found->get<std::string>()) == expected;
}

} // namespace

NativeCameraSupport::NativeCameraSupport(ErrorReporter reporter, QObject* parent)
    : QObject(parent)
    , m_reporter(std::move(reporter))
{
}

NativeCameraSupport::~NativeCameraSupport() = default;

void NativeCameraSupport::setAvailable(bool available)
{
    if (m_available == available)
        return;
    m_available = available;
    emit camerasAvailableChanged();
}

void NativeCameraSupport::invalidate(bool clearAvailability)
{
    m_load.drop();
    if (clearAvailability)
        setAvailable(false);
}

// Leaving keeps the last answer, so on return it still stands until the new lookup replaces it.
void NativeCameraSupport::follow(PanelFront::Change change)
{
    if (change == PanelFront::Change::entered)
        lookup();
    else if (change == PanelFront::Change::left)
        invalidate(false);
}

void NativeCameraSupport::setVisible(bool visible)
{
    follow(m_load.setShown(visible));
}

void NativeCameraSupport::setForeground(bool foreground)
{
    follow(m_load.setForeground(foreground));
}

void NativeCameraSupport::setInputs(LiveMapApi* api, const LiveMapAsset& asset, std::optional<QString> websiteUserId)
{
    if (m_inputs && m_inputs->api == api && m_inputs->websiteUserId == websiteUserId
        && m_inputs->asset.assetId() == asset.assetId() && m_inputs->asset.clientId() == asset.clientId()
        && sameDevice(m_inputs->asset, asset)) {
        // Only the stored copy is refreshed; a running lookup goes on with the copy it was given.
        m_inputs->asset = asset;
        return;
    }
    m_inputs = Inputs{api, asset, std::move(websiteUserId)};
    // The old answer belongs to other inputs, so it is withdrawn before asking again. While
    // inactive, the new inputs wait until follow() starts a lookup.
    invalidate(true);
    if (isActive())
        lookup();
}

void NativeCameraSupport::lookup()
{
    if (!isActive() || !m_inputs)
        return;
    // Letting go of the returned task does not cancel the coroutine; the stale check is what ends
    // it early.
    auto running = runLookup(m_load.start(), *m_inputs);
    Q_UNUSED(running);
}

QCoro::Task<> NativeCameraSupport::runLookup(quint64 generation, Inputs inputs)
{
    const std::function<bool()> stale = m_load.staleCheck(generation);
    std::exception_ptr failure;
    try {
        const QString assetId = dashcamIdentifier(Json(inputs.asset.assetId().toStdString()));
        const std::optional<QString> owner = inputs.asset.clientId();
        if (!owner)
            throw LiveMapFormatError(dashcam_text::invalidReply.toString());
        const QString clientId = dashcamIdentifier(Json(owner->toStdString()));
        auto reading = readDashcamContext(inputs.api, inputs.websiteUserId, stale);
        const std::optional<DashcamReadContext> context = co_await reading;
        if (!context)
            co_return;
        const QString& session = context->session;
        const QString& userId = context->websiteUserId;
        NativeDashcamApi cameras(inputs.api, session, userId, [stale] { return !stale(); });
        {
            auto check = cameras.verifyContext();
            co_await check;
        }
        if (stale())
            co_return;
        const RequestContext scoped = inputs.api->withMapClient(RequestContext{}, clientId);
        LiveMapQueryItems query{{QStringLiteral("asset_id"), assetId}, {QStringLiteral("client_id"), clientId}};
        Json reply;
        bool fallback = false;
        try {
            auto light = inputs.api->getJsonWithSession(
                scoped, QStringLiteral("/map-view/native-dashcam/"), session,
                query + LiveMapQueryItems{{QStringLiteral("mode"), QStringLiteral("capabilities")}});
            reply = co_await light;
        } catch (const LiveMapException& error) {
            // An older platform does not know the light form.
            if (error.statusCode() != 400)
                throw;
            // co_await is not allowed inside a catch handler, so the handler only sets a flag and
            // the full request follows below.
            fallback = true;
        }
        if (fallback) {
            auto check = cameras.verifyContext();
            co_await check;
            if (stale() || !inputs.api)
                co_return;
            auto full = inputs.api->getJsonWithSession(scoped, QStringLiteral("/map-view/native-dashcam/"), session,
                                                       query);
            reply = co_await full;
        }
        {
            // Verified again after the reply, because the context may have changed while the
            // request was under way.
            auto check = cameras.verifyContext();
            co_await check;
        }
        if (stale())
            co_return;
        // The reply must carry the integer 1 as version and repeat the user, asset and client that
        // were asked about. Anything else counts as a changed context.
        const auto version = reply.find("version");
        if (!reply.is_object() || version == reply.end() || !version->is_number_integer() || version->get<qint64>() != 1
            || !matches(reply, "website_user_id", userId) || !matches(reply, "asset_id", assetId)
            || !matches(reply, "client_id", clientId))
            throw LiveMapException(dashcam_text::contextChanged.toString());
        const auto capabilities = reply.find("capabilities");
        if (capabilities == reply.end() || !capabilities->is_object()
            || !capabilities->value("supported", Json()).is_boolean()
            || !capabilities->value("preview_allowed", Json()).is_boolean())
            throw LiveMapFormatError(dashcam_text::invalidCapabilities.toString());
        // Both flags are needed: supported true with preview_allowed false still hides the
        // cameras.
        setAvailable((*capabilities)["supported"].get<bool>() && (*capabilities)["preview_allowed"].get<bool>());
        emit settled();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure that belongs to an outdated question is neither reported nor allowed to hide the
    // cameras.
    if (stale())
        co_return;
    try {
        std::rethrow_exception(failure);
    } catch (const LiveMapException& error) {
        if (m_reporter)
            m_reporter(error);
    } catch (...) {
        // Malformed ids, replies and arguments hide the cameras without a report.
    }
    // The reporter is outside code and may have changed the inputs or visibility, so staleness is
    // checked again after it.
    if (stale())
        co_return;
    setAvailable(false);
    emit settled();
}

} // namespace vantorel
