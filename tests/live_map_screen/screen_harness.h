#pragma once

#include "core/one_shot.h"
#include "live_map/fake_controller_client.h"
#include "live_map/screen/live_map_screen_state.h"
#include "live_map/sync/map_view_preferences_store.h"
#include "live_map/tools/map_keep_awake.h"
#include "navigation/frame_source.h"
#include "platform/app_lifecycle.h"
#include "support/core/fake_clock.h"
#include "support/platform/fake_platform.h"

#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace vantorel::testing {

/// A keep-awake host that records what it was told and fails when a test says so.
class RecordingKeepAwakeHost final : public MapKeepAwakeHost
{
public:
    QList<bool> calls;
    std::function<void()> failure;

    QCoro::Task<> setAwake(bool awake) override
    {
        calls.append(awake);
        if (failure)
            failure();
        co_return;
    }
};

LiveMapAsset screenAsset(const QString& id, qint64 receivedMs, double latitude = -27.4, double longitude = 153.0,
                         Json extra = Json::object());
LiveMapBootstrap screenBootstrap(bool superuser = false, QList<LiveMapClient> clients = {},
                                 std::optional<QString> selected = std::nullopt,
                                 std::optional<QString> googleKey = std::nullopt);

/// One live map screen on virtual time with fakes for its platform client, the app's lifecycle,
/// frames, the display claim and the view store in a temporary folder.
struct ScreenHarness
{
    FakeClock clock;
    FakeControllerClient client;
    FakeLifecycleSource lifecycleSource;
    AppLifecycle lifecycle{&lifecycleSource};
    ManualFrameSource frames;
    PostFrameCallbacks afterFrame;
    RecordingKeepAwakeHost keepAwakeHost;
    MapKeepAwake keepAwake{keepAwakeHost};
    QTemporaryDir folder;
    MapViewPreferencesStore store{[this] { return folder.path(); }};
    MapViewScope account{QUrl(QStringLiteral("https://platform.test")), 42};
    LiveMapScreenInputs inputs;
    std::unique_ptr<LiveMapScreenState> screen;
    int sessionExpiredCalls = 0;
    int apiCloses = 0;
    int trailFetches = 0;
    QList<NativeMapTabRequest> publishedRequests;
    std::shared_ptr<const NativeWorkspaceTabScope> tabScope;
    QList<std::optional<NativeWorkspaceBackAction>> backActions;

    ScreenHarness();
    /// Makes the screen from `inputs` and starts it; the view document is read before this returns.
    void start();
    /// Shows the tab and lets the first load finish.
    void show();
    void frame();
    /// Holds the remembered view in the account's document.
    void remember(const MapViewPreferences& view);
    std::optional<MapViewPreferences> remembered();
    void setApp(Qt::ApplicationState state, bool shown = true, bool minimised = false);
};

/// A platform whose map context grants `capabilities`.
void grant(ScreenHarness& h, const QStringList& capabilities);
/// Three assets in a row north to south, about 1.1 km apart, a fourth far away.
void fleetOfFour(ScreenHarness& h);
/// A map opened for asset 1 of client 5 ("Five"), whose fleet holds assets 1 and 2.
void focusOnAssetOne(ScreenHarness& h);

/// A view from members laid over the defaults.
MapViewPreferences viewWith(const OrderedJson& members);

} // namespace vantorel::testing
