#include "main.h"

#include "core/debug_log.h"
#include "engine/app_entry.h"
#include "engine/binary_messenger.h"
#include "live_map/client/camera_folders.h"
#include "platform/browser_environment.h"
#include "root/app_entry_flow.h"
#include "root/vantorel_app_state.h"
#include "ruptela/ruptela_session.h"
#include "transport/app_network.h"

#include <QCoreApplication>
#include <QQmlApplicationEngine>

#include <type_traits>

namespace vantorel {
void registerQmlModules();

namespace {

// Made as the engine's last child, it goes after the engine's root objects, what the QML engine
// itself owns and the engine's other children, so the web profile and its cookie store outlive
// every view and every reader of them.
class WebEnvironmentRelease : public QObject
{
public:
    using QObject::QObject;
    ~WebEnvironmentRelease() override { BrowserEnvironment::shutdown(); }
};

} // namespace
} // namespace vantorel

static_assert(std::is_same_v<decltype(&vantorel_app_main), vantorel::engine::AppEntryPoint>,
              "the host resolves the entry point with this signature");

int vantorel_app_main(QQmlApplicationEngine* engine, vantorel::engine::BinaryMessenger* messenger)
{
    using namespace vantorel;
    if (!engine)
        return engine::AppEntryFailed;
    // Channels opened anywhere in the app reach the host through this messenger.
    engine::setDefaultMessenger(messenger);
    dropQtRegistrationNoise();
    registerQmlModules();
    // Camera footage a crashed run left behind is swept at every start, off the UI thread.
    camera_folders::sweepStaleInBackground();
    engine->addImportPath(QStringLiteral("qrc:/"));
    // The one network manager of the app lives as long as the engine that hosts every view.
    QNetworkAccessManager& network = app_network::install(*engine);
    AppEntryServices services = AppEntryServices::standard(network);
    // The tracker link lives as long as the root, on the host's bridge when it serves one.
    services.prepareRoot = [prepare = std::move(services.prepareRoot)](VantorelAppState& state) {
        if (prepare)
            prepare(state);
        state.setTrackerLink(new RuptelaSession(std::make_unique<NativeRuptelaTransport>()));
    };
    const int started = runApplicationEntry(*engine, QCoreApplication::arguments().mid(1), std::move(services));
    new WebEnvironmentRelease(engine);
    return started;
}
