#pragma once

#include "live_map/history/asset_history_screen.h"

#include "core/clock.h"
#include "live_map/client/live_map_api.h"
#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"
#include "navigation/frame_source.h"
#include "platform/app_lifecycle.h"
#include "support/platform/fake_platform.h"
#include "support/settle_posted_work.h"

#include <QThreadPool>
#include <QUrlQuery>

#include <atomic>
#include <future>
#include <memory>

namespace vantorel::testing {

/// A view's work held on the pool until the test lets it go, and let go when the test ends:
/// its `make` waits on `opened`; `started` counts the makes begun.
struct HeldWork
{
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::shared_ptr<std::atomic<int>> started = std::make_shared<std::atomic<int>>(0);
    bool released = false;

    void release()
    {
        if (!released)
            gate.set_value();
        released = true;
    }
    ~HeldWork() { release(); }
};

/// A test class's own simulator, started by its first use and stopped with the class.
class LazySimulator
{
public:
    SimulatorFixture& sim()
    {
        if (!m_sim) {
            m_sim = std::make_unique<SimulatorFixture>();
            m_sim->useAsAppPlatform();
        }
        return *m_sim;
    }
    bool simulatorStarted() const { return m_sim != nullptr; }
    void stopSimulator() { m_sim.reset(); }

private:
    std::unique_ptr<SimulatorFixture> m_sim;
};

inline const QString tripsPath = QStringLiteral("/map-view/trips/");
inline const QString analysisPath = QStringLiteral("/map-view/native-analysis/");
inline const QString contextPath = QStringLiteral("/map-view/native-context/");
inline const QTimeZone brisbane("Australia/Brisbane");

/// Noon of yesterday in Brisbane: a past moment of the simulator's recorded days that has half a
/// working day behind it whatever the time of the run (just after midnight, "today" holds
/// minutes of parked records).
inline qint64 historyHarnessStart()
{
    const QDate yesterday = QDateTime::currentDateTime().toTimeZone(brisbane).date().addDays(-1);
    return QDateTime(yesterday, QTime(12, 0), brisbane).toMSecsSinceEpoch();
}

/// One history screen on the simulator: its own signed-in client, virtual time for the screen's
/// timers (the clock starts on one of the simulator's recorded days, so its days are the
/// screen's days), a lifecycle and frames the test drives.
struct HistoryHarness
{
    SimulatorFixture& fixture;
    SimClient client;
    FakeClock clock{historyHarnessStart()};
    FakeLifecycleSource lifecycleSource;
    AppLifecycle lifecycle{&lifecycleSource};
    ManualFrameSource frames;
    PostFrameCallbacks afterFrame;
    AssetHistoryScreen screen;
    std::unique_ptr<AssetHistoryScreenState> state;
    QList<AssetHistoryWindow> windows;
    QList<HistoryPanelType> panels;
    int expiries = 0;

    explicit HistoryHarness(SimulatorFixture& sim)
        : fixture(sim)
        , client(sim, QStringLiteral("dispatch"))
    {
        afterFrame.setFrameSource(&frames);
        LifecycleInputs shown;
        shown.application = Qt::ApplicationActive;
        shown.windowShown = true;
        lifecycleSource.setInputs(shown);
        screen.api = client.api.get();
        screen.assetId = QString::number(sim.control().longHistoryAssetId());
        screen.assetLabel = QStringLiteral("Truck");
        screen.initialDay = today();
        screen.onWindowChanged = [this](const AssetHistoryWindow& w) { windows.append(w); };
        screen.onPanelChanged = [this](HistoryPanelType p) { panels.append(p); };
        screen.onSessionExpired = [this] { ++expiries; };
    }

    QDate today() const { return clock.now().toTimeZone(brisbane).date(); }

    void start(bool shown = true)
    {
        state = std::make_unique<AssetHistoryScreenState>(
            screen, AssetHistoryScreenServices{&clock, &lifecycle, &afterFrame, brisbane});
        state->start();
        if (shown)
            state->setTickerEnabled(true);
    }

    /// The load, the analysis and the views' work over a loaded history have ended.
    bool settled(int timeoutMs = 30000)
    {
        return waitUntil(
            [this] {
                return !state->loading() && !state->analysisLoading() && (!state->loaded() || state->viewsReady());
            },
            timeoutMs);
    }

    void frame() { frames.deliverFrame(); }

    int requests(const QString& path) { return fixture.control().requestCount(path); }
    QString lastQuery(const QString& path, const char* key)
    {
        return fixture.control().lastRequest(path).query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    }
    /// The state of a merged section, or empty.
    QString sectionState(const char* name)
    {
        const Json& analysis = state->analysis();
        if (!analysis.contains(name) || !analysis[name].contains("state"))
            return QString();
        return QString::fromStdString(analysis[name]["state"].get<std::string>());
    }
    /// Lets replies the simulator holds back for less than `ms` reach the screen: a probe held
    /// back for `ms` on the same endpoint answers after them; then the pool and posted work settle.
    void letSlowRepliesLand(int ms)
    {
        SimClient probe(fixture, QStringLiteral("dispatch"));
        fixture.control().delayEndpoint(tripsPath, ms, 1);
        Pending<QByteArray> asked(
            probe.api->fetchHistoryBytes({}, screen.assetId, AssetHistoryWindow::forDay(today(), brisbane)));
        asked.get(30000);
        QThreadPool::globalInstance()->waitForDone();
        settlePostedWork();
    }

    void setBackground(bool background)
    {
        LifecycleInputs inputs;
        inputs.application = background ? Qt::ApplicationHidden : Qt::ApplicationActive;
        inputs.windowShown = !background;
        lifecycleSource.setInputs(inputs);
    }
};

} // namespace vantorel::testing
