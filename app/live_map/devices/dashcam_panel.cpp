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

NativeCamerasPanelState::~NativeCamerasPanelState() = default;

void NativeCamerasPanelState::setInputs(LiveMapApi* api, const LiveMapAsset& asset,
                                        std::optional<QString> websiteUserId)
{
    if (!PanelInputs::update(m_inputs, api, asset, std::move(websiteUserId)))
        return;
    m_load.reset();
    m_library.reset();
    emit changed();
    if (m_load.active())
        refresh();
}

void NativeCamerasPanelState::setActive(bool active)
{
    if (!m_load.setActive(active))
        return;
    if (!active) {
        if (m_load.drop())
            emit changed();
        return;
    }
    refresh();
}

void NativeCamerasPanelState::refresh()
{
    if (!m_load.active() || !m_inputs || !m_inputs->api)
        return;
    const quint64 generation = m_load.start();
    emit changed();
    auto running = run(generation, *m_inputs);
    Q_UNUSED(running);
}

QCoro::Task<> NativeCamerasPanelState::run(quint64 generation, PanelInputs inputs)
{
    const std::function<bool()> stale = m_load.staleCheck(generation);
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
        m_load.finish();
        emit changed();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // The session's own sentence names the map; this tab names Cameras.
    const std::optional<QString> message = PanelLoad::failureSentence<LiveMapFormatError>(
        failure, {dashcam_text::loadFailed, dashcam_text::signIn}, m_callbacks.onError, stale);
    if (!message)
        co_return;
    m_load.fail(*message);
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
