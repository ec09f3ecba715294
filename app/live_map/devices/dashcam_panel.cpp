#include "live_map/devices/dashcam_panel.h"

#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_exception.h"

#include <QVariantMap>

namespace vantorel {

NativeCamerasPanelState::NativeCamerasPanelState(NativeCamerasPanelCallbacks callbacks, QObject* parent)
    : QObject(parent)
    , m_callbacks(std::move(callbacks))
{
}

NativeCamerasPanelState::~NativeCamerasPanelState()
{
    *m_alive = false;
}

void NativeCamerasPanelState::setInputs(LiveMapApi* api, const LiveMapAsset& asset,
                                        std::optional<QString> websiteUserId)
{
    if (m_inputs && m_inputs->api == api && m_inputs->asset.assetId() == asset.assetId()
        && m_inputs->asset.clientId() == asset.clientId() && m_inputs->websiteUserId == websiteUserId) {
        m_inputs->asset = asset;
        return;
    }
    m_inputs = Inputs{api, asset, std::move(websiteUserId)};
    ++m_generation;
    m_library.reset();
    m_error.reset();
    m_loading = false;
    emit changed();
    if (m_active)
        refresh();
}

void NativeCamerasPanelState::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (!active) {
        ++m_generation;
        if (m_loading) {
            m_loading = false;
            emit changed();
        }
        return;
    }
    refresh();
}

void NativeCamerasPanelState::refresh()
{
    if (!m_active || !m_inputs || !m_inputs->api)
        return;
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    emit changed();
    auto running = run(generation, *m_inputs);
    Q_UNUSED(running);
}

QCoro::Task<> NativeCamerasPanelState::run(quint64 generation, Inputs inputs)
{
    const std::shared_ptr<bool> alive = m_alive;
    const auto stale = [this, alive, generation] { return !*alive || !current(generation); };
    std::exception_ptr failure;
    try {
        auto reading = readDashcamContext(inputs.api, inputs.websiteUserId, stale);
        const std::optional<DashcamReadContext> context = co_await reading;
        if (!context)
            co_return;
        NativeDashcamApi cameras(inputs.api, context->session, context->websiteUserId, [stale] { return !stale(); });
        auto fetching = cameras.fetch(inputs.asset, std::nullopt, DashcamFilters{});
        DashcamLibrary library = co_await fetching;
        if (stale())
            co_return;
        m_library = std::move(library);
        m_loading = false;
        emit changed();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (stale())
        co_return;
    QString message = dashcam_text::loadFailed.toString();
    try {
        std::rethrow_exception(failure);
    } catch (const LiveMapException& error) {
        if (m_callbacks.onError)
            m_callbacks.onError(error);
        if (stale())
            co_return;
        // The session's own sentence names the map; this tab names Cameras.
        message = error.needsSignIn() ? dashcam_text::signIn.toString() : error.message();
    } catch (const LiveMapFormatError& error) {
        message = error.message();
    } catch (...) {
    }
    m_loading = false;
    m_error = message;
    emit changed();
}

QString NativeCamerasPanelState::emptyText() const
{
    return m_library && m_library->items.isEmpty() ? dashcam_text::noMedia.toString() : QString();
}

QVariantList NativeCamerasPanelState::rows() const
{
    QVariantList rows;
    if (!m_library)
        return rows;
    for (const DashcamMedia& media : m_library->items) {
        const QString kind = media.type == DashcamMediaType::video ? QStringLiteral("Clip") : QStringLiteral("Snapshot");
        const DashcamTime time = media.capturedAt.value_or(media.requestedAt);
        rows.append(QVariantMap{{"id", media.id},
                                {"title", kind + QStringLiteral(" · ") + dashcamSourceLabel(media.source)},
                                {"status", dashcamWireValue(media.status)},
                                {"time", dashcamTimeText(time)},
                                {"placed", media.latitude.has_value() && media.longitude.has_value()}});
    }
    return rows;
}

void NativeCamerasPanelState::showCapturePoint(int index)
{
    if (!m_library || index < 0 || index >= m_library->items.size() || !m_callbacks.onCapturePoint)
        return;
    const DashcamMedia& media = m_library->items.at(index);
    if (media.latitude && media.longitude)
        m_callbacks.onCapturePoint(*media.latitude, *media.longitude);
}

} // namespace vantorel
