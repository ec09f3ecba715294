#include "live_map/history/history_screen_view.h"
#include "live_map/history/history_tab_item.h"
#include "live_map/history/native_history_workspace.h"

#include "desktop/native_tab_scopes.h"
#include "history_screen/history_harness.h"
#include "support/qml/qml_harness.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Desktop();
void qml_register_types_Vantorel_LiveMapCanvas();
void qml_register_types_Vantorel_LiveMapHistory();

namespace vantorel::testing {

namespace {

const QUrl screenUrl(QStringLiteral("qrc:/Vantorel/LiveMapHistory/AssetHistoryScreen.qml"));

/// One history tab's host on the simulator over the screen harness's client, clock, lifecycle
/// and frames, with the requests it stores back and its closes counted.
struct WorkspaceFixture
{
    SimulatorFixture& sim;
    HistoryHarness h;
    QList<NativeHistoryTabRequest> stored;
    int closes = 0;

    explicit WorkspaceFixture(SimulatorFixture& fixture)
        : sim(fixture)
        , h(fixture)
    { }

    NativeHistoryWorkspaceConfig config(const QString& label, HistoryPanelType panel = HistoryPanelType::Gauges)
    {
        NativeHistoryTabRequest::Options options;
        options.initialPanel = panel;
        NativeHistoryTabRequest request(h.screen.assetId, label, std::nullopt, h.today(), options);
        return NativeHistoryWorkspaceConfig{
            [this](std::optional<QString>) {
                return std::make_unique<LiveMapApi>(QUrl(sim.origin()), h.client.session.reader(),
                                                    LiveMapApiOptions{&h.client.clock});
            },
            std::move(request),
            [this](const NativeHistoryTabRequest& r) { stored.append(r); },
            {},
            [this] { ++closes; },
            AssetHistoryScreenServices{&h.clock, &h.lifecycle, &h.afterFrame, brisbane}};
    }
};

QQuickItem* waitForItem(QmlHarness& harness, const QString& name)
{
    QQuickItem* found = nullptr;
    waitUntil([&] { return (found = harness.findInWindow(name)) != nullptr && found->isVisible(); });
    return found;
}

/// A tap at the middle of the item, through the window, as a pointer would.
bool tap(QmlHarness& harness, const QString& name)
{
    QQuickItem* item = waitForItem(harness, name);
    if (!item || !item->isVisible())
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
    return true;
}

int lineCount(QmlHarness& harness)
{
    auto* link = harness.root()->findChild<HistoryMapLink*>();
    return link ? link->lineCount() : -1;
}

const QStringList viewNames{"assetDetails",    "gauges",   "usageGraph", "trips",      "tripsAndStops",
                            "driverBehaviour", "speeding", "dataList",   "canbusLogs", "dataPoint"};

} // namespace

class HistoryScreenViewsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Desktop();
        qml_register_types_Vantorel_LiveMapCanvas();
        qml_register_types_Vantorel_LiveMapHistory();
        m_sim = std::make_unique<SimulatorFixture>();
        m_sim->useAsAppPlatform();
    }

    void init()
    {
        m_sim->control().clearFaults();
        m_sim->control().setAnalysisPending(0);
    }

    void cleanupTestCase() { m_sim.reset(); }

    void narrowLayoutWithViewTabs()
    {
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7")));
        QmlHarness harness(QSize(420, 760));
        QVERIFY(harness.load(screenUrl, {{"workspace", QVariant::fromValue<QObject*>(&workspace)}}));
        AssetHistoryScreenState& screen = *workspace.screen();
        QVERIFY(waitUntil([&] { return screen.loaded(); }, 30000));
        QVERIFY(screen.active());
        QVERIFY(waitUntil([&] { return lineCount(harness) > 0; }));
        // After the frame that shows the history the camera takes in its route.
        f.h.frame();
        auto* map = qobject_cast<MapView*>(harness.findInWindow(QStringLiteral("history-map")));
        QVERIFY(map);
        for (const AssetHistoryRecord& record : screen.history()->records())
            if (record.hasPosition()) {
                const QPointF at = map->project(*record.latitude, *record.longitude);
                QVERIFY2(QRectF(QPointF(0, 0), map->size()).contains(at), qPrintable(record.id.value_or(QString())));
            }

        QVERIFY(waitForItem(harness, QStringLiteral("history-narrow")));
        QVERIFY(!harness.findInWindow(QStringLiteral("history-analysis-workspace"))->isVisible());
        QVERIFY(!harness.findInWindow(QStringLiteral("history-analysis-rail")));
        QCOMPARE(harness.findInWindow(QStringLiteral("history-title"))->property("text").toString(),
                 QStringLiteral("Location history"));
        QVERIFY(!harness.findInWindow(QStringLiteral("history-title-label"))->isVisible());
        QCOMPARE(harness.findInWindow(QStringLiteral("history-asset-heading"))->property("text").toString(),
                 QStringLiteral("Truck 7"));
        for (const QString& name : viewNames)
            QVERIFY2(harness.findInWindow(QStringLiteral("history-tab-") + name), qPrintable(name));

        QVERIFY(tap(harness, QStringLiteral("history-tab-trips")));
        QCOMPARE(screen.panelName(), QStringLiteral("trips"));
        QVERIFY(!f.stored.isEmpty());
        QCOMPARE(f.stored.last().initialPanel, QStringLiteral("trips"));
        QCOMPARE(harness.findInWindow(QStringLiteral("history-panel-title"))->property("text").toString(),
                 QStringLiteral("Trips"));
        QVERIFY(waitUntil([&] { return !screen.analysisLoading(); }, 30000));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("history-narrow"));
    }

    void wideWorkspaceWithTheRail()
    {
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7"), HistoryPanelType::Trips));
        QmlHarness harness(QSize(1280, 800));
        QVERIFY(harness.load(screenUrl, {{"workspace", QVariant::fromValue<QObject*>(&workspace)}}));
        AssetHistoryScreenState& screen = *workspace.screen();
        QVERIFY(waitUntil([&] { return screen.loaded() && !screen.analysisLoading(); }, 30000));
        f.h.frame();
        QVERIFY(waitForItem(harness, QStringLiteral("history-analysis-rail")));
        QVERIFY(!harness.findInWindow(QStringLiteral("history-view-selector")));
        QVERIFY(!harness.findInWindow(QStringLiteral("history-narrow"))->isVisible());
        QQuickItem* label = harness.findInWindow(QStringLiteral("history-title-label"));
        QVERIFY(label->isVisible());
        QCOMPARE(label->property("text").toString(), QStringLiteral("Truck 7"));
        for (const QString& name : viewNames)
            QVERIFY2(harness.findInWindow(QStringLiteral("history-tab-") + name), qPrintable(name));
        QCOMPARE(harness.findInWindow(QStringLiteral("history-tab-trips"))->property("current").toBool(), true);
        QCOMPARE(harness.findInWindow(QStringLiteral("history-desktop-inspector"))->width(), 0.28 * 1280);

        // The current view chosen again asks for its section anew.
        const int asked = m_sim->control().requestCount(analysisPath);
        QVERIFY(tap(harness, QStringLiteral("history-tab-trips")));
        QCOMPARE(screen.panelName(), QStringLiteral("trips"));
        QVERIFY(waitUntil([&] { return m_sim->control().requestCount(analysisPath) == asked + 1; }, 30000));
        QVERIFY(waitUntil([&] { return !screen.analysisLoading(); }, 30000));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("history-wide"));
        harness.saveScreenshot(QStringLiteral("history-rail"));

        QVERIFY(tap(harness, QStringLiteral("history-tab-speeding")));
        QCOMPARE(screen.panelName(), QStringLiteral("speeding"));
        QCOMPARE(harness.findInWindow(QStringLiteral("history-tab-speeding"))->property("current").toBool(), true);
        QVERIFY(waitUntil([&] { return !screen.analysisLoading(); }, 30000));
    }

    void wideWorkspaceWithoutTheRailHasTheSelector()
    {
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7")));
        QmlHarness harness(QSize(900, 700));
        QVERIFY(harness.load(screenUrl, {{"workspace", QVariant::fromValue<QObject*>(&workspace)}}));
        AssetHistoryScreenState& screen = *workspace.screen();
        QVERIFY(waitUntil([&] { return screen.loaded(); }, 30000));
        QVERIFY(waitForItem(harness, QStringLiteral("history-view-selector")));
        QVERIFY(!harness.findInWindow(QStringLiteral("history-analysis-rail")));
        QVERIFY(tap(harness, QStringLiteral("history-view-selector")));
        QQuickItem* speeding = waitForItem(harness, QStringLiteral("history-view-speeding"));
        QVERIFY(speeding);
        QCOMPARE(harness.findInWindow(QStringLiteral("history-view-gauges"))->property("checked").toBool(), true);
        QVERIFY(QMetaObject::invokeMethod(speeding, "triggered"));
        QCOMPARE(screen.panelName(), QStringLiteral("speeding"));
        QVERIFY(waitUntil([&] { return !screen.analysisLoading(); }, 30000));
    }

    void platformTextShowsAsText()
    {
        // A label holding markup shows literally and fetches nothing.
        WorkspaceFixture f(*m_sim);
        const QString markup = QStringLiteral("<img src=\"%1/label-probe.png\">Truck").arg(m_sim->origin());
        NativeHistoryWorkspace workspace(f.config(markup));
        QmlHarness harness(QSize(1280, 800));
        QVERIFY(harness.load(screenUrl, {{"workspace", QVariant::fromValue<QObject*>(&workspace)}}));
        QVERIFY(waitUntil([&] { return workspace.screen()->loaded(); }, 30000));
        for (const char* name : {"history-title-label", "history-asset-heading"}) {
            QQuickItem* text = harness.findInWindow(QString::fromLatin1(name));
            QVERIFY(text);
            QCOMPARE(text->property("text").toString(), markup);
            QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
        }
        QVERIFY(harness.waitForFrame());
        settlePostedWork();
        QCOMPARE(m_sim->control().requestCount(QStringLiteral("/label-probe.png")), 0);
    }

    void theTabItemReportsToItsTab()
    {
        WorkspaceFixture f(*m_sim);
        QmlHarness harness(QSize(800, 600));
        QVERIFY(harness.loadInline("import QtQuick\nItem {}"));
        NativeTabScopeItem scopes;
        QList<NativeHistoryTabRequest> reported;
        QStringList titles;
        int closes = 0;
        auto history = std::make_shared<NativeHistoryTabsScope>();
        history->onRequest = std::make_shared<const std::function<void(const NativeHistoryTabRequest&)>>(
            [&](const NativeHistoryTabRequest& r) { reported.append(r); });
        history->onTitle =
            std::make_shared<const std::function<void(const QString&)>>([&](const QString& t) { titles.append(t); });
        scopes.setHistoryScope(history);
        auto tab = std::make_shared<NativeWorkspaceTabScope>();
        tab->onClose = std::make_shared<const std::function<void()>>([&] { ++closes; });
        scopes.setWorkspaceScope(tab);
        scopes.setParentItem(qobject_cast<QQuickItem*>(harness.root()));
        scopes.setSize(QSizeF(800, 600));

        HistoryTabItem* item = HistoryTabItem::create(f.config(QStringLiteral("Truck 7")), harness.engine());
        QVERIFY(item);
        item->setParentItem(&scopes);
        item->setSize(QSizeF(800, 600));
        QCOMPARE(item->view()->size(), QSizeF(800, 600));
        AssetHistoryScreenState& screen = *item->workspace()->screen();
        QVERIFY(waitUntil([&] { return screen.loaded(); }, 30000));
        f.h.frame();
        QCOMPARE(reported.size(), 1);
        QVERIFY(reported.last().initialWindow);
        QCOMPARE(titles.size(), 1);
        QCOMPARE(titles.last(), item->workspace()->title());
        // The host's own callback is still told.
        QCOMPARE(f.stored.size(), 1);

        screen.close();
        QCOMPARE(closes, 1);
        QCOMPARE(f.closes, 1);
        delete item;
    }

private:
    std::unique_ptr<SimulatorFixture> m_sim;
};

} // namespace vantorel::testing

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    vantorel::testing::HistoryScreenViewsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_history_screen_views.moc"
