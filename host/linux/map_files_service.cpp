/*
 * Serves the map channel: handle() picks the work by method name, and each branch answers through
 * the call's MethodResult. Full screen and time zone are answered before handle() returns, while
 * keep-awake, location and save pass on the shared result so that a callback can answer later.
 * m_locating lets one position request run at a time. The channel's handler points back at this
 * object, so the destructor takes it off before anything else.
 */
#include "host/linux/map_files_service.h"

#include <QGeoPositionInfoSource>
#include <QTimeZone>
#include <QTimer>

namespace vantorel::host {

using engine::EncodableMap;
using engine::EncodableValue;

MapFilesService::MapFilesService(engine::BinaryMessenger& hostEnd, std::function<QWindow*()> window,
                                 std::unique_ptr<DisplayInhibit> displayInhibit, SaveChooser saveChooser)
    : m_channel(QStringLiteral("vantorel/map_files"), &hostEnd)
    , m_window(std::move(window))
    , m_displayInhibit(displayInhibit ? std::move(displayInhibit) : std::make_unique<ScreenSaverInhibit>())
    , m_save(std::move(saveChooser))
{
    // The handler captures a bare `this`, which ties it to this object's lifetime.
    m_channel.setMethodCallHandler(
        [this](const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> result) { handle(call, result); });
}

MapFilesService::~MapFilesService()
{
    // Removed first, so that no call reaches the service while its members are being destroyed.
    m_channel.setMethodCallHandler({});
    // A display kept awake for the map sleeps again once the app is gone.
    m_displayInhibit->dropAtExit();
}

// toggleFullScreen takes a plain reference because it answers before returning; the methods that
// may answer later share ownership of the result.
void MapFilesService::handle(const engine::MethodCall& call, std::shared_ptr<engine::MethodResult> result)
{
    if (call.method == QLatin1String("toggleFullScreen"))
        toggleFullScreen(*result);
    else if (call.method == QLatin1String("getLocation"))
        getLocation(std::move(result));
    else if (call.method == QLatin1String("setKeepAwake"))
        setKeepAwake(call.arguments, std::move(result));
    else if (call.method == QLatin1String("timeZone"))
        result->success(EncodableValue(QString::fromUtf8(QTimeZone::systemTimeZoneId())));
    else if (call.method == QLatin1String("save"))
        m_save.save(call, std::move(result));
    else
        result->notImplemented();
}

void MapFilesService::toggleFullScreen(engine::MethodResult& result)
{
    // An empty window function and one that gives no window end in the same error.
    QWindow* window = m_window ? m_window() : nullptr;
    if (!window) {
        result.error(QStringLiteral("window_unavailable"), QStringLiteral("The app's window is not open."));
        return;
    }
    // Read before the switch, since the answer is built from it: a window that was full screen
    // answers false, any other answers true. The reply is the state asked for, not one read back
    // from the window.
    const bool full = window->windowStates().testFlag(Qt::WindowFullScreen);
    if (full)
        window->showNormal();
    else
        window->showFullScreen();
    result.success(!full);
}

void MapFilesService::setKeepAwake(const EncodableValue& arguments, std::shared_ptr<engine::MethodResult> result)
{
    if (!arguments.isBool()) {
        result->error(QStringLiteral("invalid_argument"), QStringLiteral("Expected a boolean value."));
        return;
    }
    // Captures the result alone, so the answer needs nothing from this service.
    m_displayInhibit->setHeld(arguments.asBool(), [result](std::optional<QString> failure) {
        if (failure) {
            // The detailed reason goes to the log; the app gets one fixed sentence.
            qWarning("[VN-HOST] The display sleep setting could not be changed: %s", qPrintable(*failure));
            result->error(QStringLiteral("platform_failed"), QString::fromLatin1(keepAwakeFailed));
        } else {
            result->success();
        }
    });
}

void MapFilesService::getLocation(std::shared_ptr<engine::MethodResult> result)
{
    // Made without a parent, so this method must see to its deletion on each path. Because it
    // comes before the busy check, a machine without a position source answers "not implemented"
    // and never "location_busy".
    QGeoPositionInfoSource* source = QGeoPositionInfoSource::createDefaultSource(nullptr);
    if (!source) {
        // No position service on this machine: the app says location is unavailable.
        result->notImplemented();
        return;
    }
    if (m_locating) {
        // Nothing is connected to this second source yet, so it can be deleted directly; the
        // running request has its own.
        delete source;
        result->error(QStringLiteral("location_busy"), QStringLiteral("Your position is already being found."));
        return;
    }
    m_locating = true;
    // Shared by both signal handlers: the first to answer sets it, and a signal that still arrives
    // before the source is deleted is ignored.
    auto answered = std::make_shared<bool>(false);
    // Runs inside one of the source's own signals, hence deleteLater(): deleting the source here
    // would destroy the sender in the middle of its emit.
    const auto finish = [this, source, answered] {
        *answered = true;
        m_locating = false;
        source->deleteLater();
    };
    QObject::connect(
        source, &QGeoPositionInfoSource::positionUpdated, source,
        [result, answered, finish](const QGeoPositionInfo& info) {
            if (*answered)
                return;
            EncodableMap reply{{EncodableValue("latitude"), info.coordinate().latitude()},
                               {EncodableValue("longitude"), info.coordinate().longitude()}};
            // Accuracy is optional in the reply: the key is left out when the source reports none.
            if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy))
                reply.insert({EncodableValue("accuracy"), info.attribute(QGeoPositionInfo::HorizontalAccuracy)});
            result->success(EncodableValue(reply));
            finish();
        });
    QObject::connect(source, &QGeoPositionInfoSource::errorOccurred, source,
                     [result, answered, finish](QGeoPositionInfoSource::Error error) {
                         if (*answered)
                             return;
                         if (error == QGeoPositionInfoSource::AccessError)
                             result->error(QStringLiteral("location_denied"),
                                           QStringLiteral("Location access is turned off for this app."));
                         else if (error == QGeoPositionInfoSource::UpdateTimeoutError)
                             result->error(QStringLiteral("location_timeout"),
                                           QStringLiteral("Your position could not be found in time."));
                         else
                             result->error(QStringLiteral("location_failed"));
                         finish();
                     });
    // Asked for only after both signals are connected, so an error raised during this call is
    // still answered. With 15000 ms, a silent source ends in "location_timeout" after 15 seconds.
    source->requestUpdate(locationTimeoutMs);
}

} // namespace vantorel::host
