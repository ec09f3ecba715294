// The history screen's own path over the long-history asset's last 92 days with every tracker
// and CAN reading (what the demo's simulator sends): the simulator in this process, the screen
// offscreen at 1600 × 1000 as a history tab builds it (NativeHistoryWorkspace and
// AssetHistoryScreen.qml, every view's state made by its QML), opened on the last day, then a
// 92-day window chosen. From that choice: when the reply is in, when the route's lines reach the
// map and when the map has painted them, when each view is ready and when Export and Compare
// enable, the UI thread's longest stall from the lines to the last view, then each view chosen in
// turn until its frame is on screen.

#include "history_screen_bench.h"
#include "support/qml/qml_harness.h"

#include "live_map/canvas/map_view.h"
#include "live_map/history/asset_history_screen.h"
#include "live_map/history/history_compare_flow.h"
#include "live_map/history/history_export_menu.h"
#include "live_map/history/history_screen_view.h"
#include "live_map/history/native_history_workspace.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <map>

namespace vantorel {
namespace {

using namespace testing;

/// The longest time the UI thread went without running a 1 ms timer since the last restart.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    void restart()
    {
        m_last = m_clock.nsecsElapsed();
        m_longest = 0;
    }
    double longestMs() const { return double(m_longest) / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

const QList<HistoryPanelType> everyView{HistoryPanelType::AssetDetails,  HistoryPanelType::Gauges,
                                        HistoryPanelType::UsageGraph,    HistoryPanelType::Trips,
                                        HistoryPanelType::TripsAndStops, HistoryPanelType::DriverBehaviour,
                                        HistoryPanelType::Speeding,      HistoryPanelType::DataList,
                                        HistoryPanelType::CanbusLogs,    HistoryPanelType::DataPoint};

int measure()
{
    SimulatorFixture sim;
    sim.useAsAppPlatform();
    // What the demo's simulator sends for the long history.
    sim.control().setHistoryReadings({.trackerFields = true, .canFields = true, .fuelLitres = true});
    HistoryHarness h(sim);
    NativeHistoryTabRequest::Options options;
    options.initialPanel = HistoryPanelType::Gauges;
    NativeHistoryWorkspace workspace(bench::historyTab(sim, h, options));
    QmlHarness harness(QSize(1600, 1000));
    if (!harness.load(QUrl(QStringLiteral("qrc:/Vantorel/LiveMapHistory/AssetHistoryScreen.qml")),
                      {{"workspace", QVariant::fromValue<QObject*>(&workspace)}})) {
        std::fprintf(stderr, "the screen did not load\n");
        return 1;
    }
    AssetHistoryScreenState& screen = *workspace.screen();
    auto* mapLink = harness.root()->findChild<HistoryMapLink*>();
    auto* map = qobject_cast<MapView*>(harness.findInWindow(QStringLiteral("history-map")));
    auto* exports = harness.root()->findChild<HistoryExportMenu*>();
    auto* compare = harness.root()->findChild<HistoryCompareFlow*>();
    if (!mapLink || !map || !exports || !compare)
        return 1;
    if (!waitUntil([&] { return screen.viewsReady(); }, 120000))
        return 1;
    h.frame();
    harness.waitForFrame();

    // The same choice the range dialog makes.
    StallMeter stalls;
    QElapsedTimer clock;
    std::optional<qint64> replyIn;
    std::optional<qint64> route;
    std::optional<qint64> routePainted;
    quint64 paintedBefore = 0;
    std::optional<double> stallBeforeRoute;
    std::map<HistoryPanelType, qint64> viewReady;
    std::optional<qint64> exportReady;
    std::optional<qint64> compareReady;
    std::optional<qint64> allReady;
    const auto look = [&] {
        const qint64 now = clock.elapsed();
        if (!replyIn && screen.statusText().startsWith(u"Reading"))
            replyIn = now;
        if (!screen.loaded())
            return;
        if (!route && mapLink->lineCount() > 0) {
            route = now;
            paintedBefore = map->overlayRevision();
            stallBeforeRoute = stalls.longestMs();
            stalls.restart();
        }
        if (route && !routePainted && map->overlayRevision() != paintedBefore && map->paintedLinePoints() > 0)
            routePainted = now;
        // Readiness counts from the route on.
        if (!route)
            return;
        for (const HistoryPanelType panel : everyView)
            if (!viewReady.count(panel) && screen.viewReady(historyPanelName(panel)))
                viewReady[panel] = now;
        if (!exportReady && exports->enabled())
            exportReady = now;
        if (!compareReady && compare->enabled())
            compareReady = now;
        if (!allReady && screen.viewsReady())
            allReady = now;
    };
    const QMetaObject::Connection onStatus = QObject::connect(&screen, &AssetHistoryScreenState::statusChanged, look);
    const QMetaObject::Connection onDrawn = QObject::connect(mapLink, &HistoryMapLink::drawn, look);
    const QDateTime end = QDateTime::fromMSecsSinceEpoch(h.clock.nowMs(), brisbane);
    clock.start();
    stalls.restart();
    screen.loadWindow(AssetHistoryWindow::range(end.addDays(-92).addSecs(60), end));
    // Looked at between events too: the map tells no signal when its lines are painted.
    if (!waitUntil(
            [&] {
                look();
                return allReady && routePainted;
            },
            180000)) {
        std::fprintf(stderr, "the views were not ready: %s\n", qPrintable(screen.statusText()));
        return 1;
    }
    const double stallAfterRoute = stalls.longestMs();
    QObject::disconnect(onStatus);
    QObject::disconnect(onDrawn);
    const auto after = [&](qint64 at) { return qlonglong(at - route.value_or(0)); };
    std::printf(
        "92 days with every reading, %d records: the reply in after %lld ms, the route's lines on the map after "
        "%lld ms (the UI thread's longest stall before them %.0f ms), painted +%lld ms\n",
        screen.recordCount(), qlonglong(replyIn.value_or(-1)), qlonglong(route.value_or(-1)),
        stallBeforeRoute.value_or(0), after(*routePainted));
    std::printf("  after the lines: ");
    for (const HistoryPanelType panel : everyView)
        std::printf("%s +%lld ms, ", qPrintable(historyPanelName(panel)),
                    after(viewReady.count(panel) ? viewReady[panel] : -1));
    std::printf("Export +%lld ms, Compare +%lld ms; every view +%lld ms (the UI thread's longest stall %.0f ms)\n",
                after(exportReady.value_or(-1)), after(compareReady.value_or(-1)), after(*allReady), stallAfterRoute);
    std::printf("  every view ready %+lld ms from the painted route\n", qlonglong(*allReady - *routePainted));

    h.frame();
    harness.waitForFrame();
    // Each view chosen: until its first frame, and until its analysis section, if any, is in.
    for (const HistoryPanelType panel : everyView) {
        stalls.restart();
        clock.restart();
        screen.selectPanel(panel);
        harness.waitForFrame();
        const qint64 frame = clock.elapsed();
        waitUntil([&] { return !screen.analysisLoading(); }, 60000);
        harness.waitForFrame();
        std::printf("  %-16s chosen: first frame %5lld ms, settled %5lld ms, the UI thread's longest stall %5.0f ms\n",
                    qPrintable(historyPanelName(panel)), qlonglong(frame), qlonglong(clock.elapsed()),
                    stalls.longestMs());
    }
    return 0;
}

} // namespace

int runScreen(int argc, char** argv)
{
    return bench::runOffscreen(argc, argv, measure);
}

} // namespace vantorel
