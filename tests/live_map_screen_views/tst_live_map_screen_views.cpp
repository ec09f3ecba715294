#include "../live_map_screen/screen_harness.h"
#include "live_map/canvas/map_view.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/tagged_tool.h"
#include "live_map/client/live_map_controller.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/controls/map_screen_controls.h"
#include "live_map/devices/bluetooth_map_layers.h"
#include "live_map/tools/map_geofence_dialogs.h"
#include "live_map/tools/native_map_tools.h"
#include "live_map/screen/live_map_marker_inputs.h"
#include "live_map/screen/live_map_screen_panels.h"
#include "live_map/screen/live_map_workspace.h"
#include "live_map/screen/map_floating_panel_frame_state.h"
#include "live_map/task_runner.h"
#include "navigation/frame_source.h"
#include "support/core/fake_clock.h"
#include "support/qml/live_map_screen_qml.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_themes.h"
#include "support/settle_posted_work.h"

#include <QFontMetricsF>
#include <cmath>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickItem>
#include <QTest>

namespace vantorel::testing {

namespace {

/// A host whose client points at an address nothing answers; the screen stays inactive until shown.
struct WorkspaceFixture
{
    FakeClock clock;
    PostFrameCallbacks afterFrame;
    int made = 0;
    QPointer<LiveMapApi> api;

    LiveMapWorkspaceConfig config(std::optional<NativeMapTabRequest> request = std::nullopt)
    {
        LiveMapWorkspaceConfig c;
        c.createApi = [this](std::optional<QString> expected) {
            ++made;
            if (expected)
                return std::unique_ptr<LiveMapApi>();
            auto made = std::make_unique<LiveMapApi>(
                QUrl(QStringLiteral("https://platform.invalid")),
                []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("session"); });
            api = made.get();
            return made;
        };
        c.request = std::move(request);
        c.services.clock = &clock;
        c.services.frames = &afterFrame;
        return c;
    }
};

/// What the screen's view reads of its host, over a screen on fakes.
class ScreenHost : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* screen READ screen CONSTANT)
    Q_PROPERTY(QUrl platformOrigin READ platformOrigin CONSTANT)

public:
    explicit ScreenHost(LiveMapScreenState* screen)
        : m_screen(screen)
    { }
    QObject* screen() const { return m_screen; }
    QUrl platformOrigin() const { return QUrl(QStringLiteral("https://platform.test")); }

private:
    LiveMapScreenState* m_screen;
};

// Each slot holds a marked box, so a screenshot shows where the parts go.
const QByteArray slottedScreen = QByteArrayLiteral(R"(
import QtQuick
import Vantorel.LiveMapScreen
LiveMapScreen {
    id: s
    Rectangle { parent: s.toolbarSlot; width: parent.width; height: 56; radius: 12; color: "#CC2D6A4F" }
    Rectangle { parent: s.fleetPanelSlot; anchors.fill: parent; radius: 16; color: "#CC1D3557" }
    Rectangle { parent: s.detailsSlot; anchors.fill: parent; radius: 16; color: "#CC6D597A" }
}
)");

/// A shown screen in the slotted view; the first asset is selected once laid out.
struct SlottedScreen
{
    ScreenHarness h;
    std::unique_ptr<ScreenHost> host;
    QmlHarness harness;

    explicit SlottedScreen(QSize window)
        : harness(window)
    {
        h.start();
        h.show();
        host = std::make_unique<ScreenHost>(h.screen.get());
    }

    bool loadWithFirstAssetSelected()
    {
        if (!harness.loadInline(slottedScreen,
                                {{QStringLiteral("workspace"), QVariant::fromValue<QObject*>(host.get())}}))
            return false;
        h.screen->select(QStringLiteral("1"));
        h.frame();
        return harness.waitForFrame();
    }
};

/// Loads the slotted view over `host` and waits for its map's first layout; null when either fails.
MapView* loadReadyMap(QmlHarness& harness, ScreenHost& host, ScreenHarness& h)
{
    if (!harness.loadInline(slottedScreen, {{QStringLiteral("workspace"), QVariant::fromValue<QObject*>(&host)}}))
        return nullptr;
    auto* map = qobject_cast<MapView*>(harness.find(QStringLiteral("mapView")));
    if (!map || !waitUntil([&] { return map->mapReady(); }))
        return nullptr;
    h.frame();
    return map;
}

/// Counts what the QML engine asks of the network.
class CountingNetwork final : public QNetworkAccessManager
{
public:
    int requests = 0;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        ++requests;
        return QNetworkAccessManager::createRequest(op, request, data);
    }
};

class CountingNetworkFactory final : public QQmlNetworkAccessManagerFactory
{
public:
    QList<CountingNetwork*> made;
    QNetworkAccessManager* create(QObject* parent) override
    {
        auto* network = new CountingNetwork;
        network->setParent(parent);
        made.append(network);
        return network;
    }
    int requests() const
    {
        int total = 0;
        for (const CountingNetwork* n : made)
            total += n->requests;
        return total;
    }
};

/// Every text item drawn in the window, popups included.
QList<QQuickItem*> textsBelow(QQuickItem* item)
{
    QList<QQuickItem*> out;
    if (item->inherits("QQuickText"))
        out.append(item);
    for (QQuickItem* child : item->childItems())
        out.append(textsBelow(child));
    return out;
}

// The screen's view on its own; its map once laid out, or none.
MapView* loadScreenView(QmlHarness& harness, ScreenHost& host)
{
    if (!harness.loadInline(QByteArrayLiteral("import QtQuick\nimport Vantorel.LiveMapScreen\nLiveMapScreen { }"),
                            {{QStringLiteral("workspace"), QVariant::fromValue<QObject*>(&host)}}))
        return nullptr;
    auto* map = qobject_cast<MapView*>(harness.find(QStringLiteral("mapView")));
    if (!map || !waitUntil([&] { return map->mapReady(); }))
        return nullptr;
    return map;
}

/// A shown screen on fakes in the screen's own view (its toolbar, panels and menus), its map laid out.
struct ShownScreenView
{
    ScreenHarness h;
    std::unique_ptr<ScreenHost> host;
    QmlHarness harness;

    /// Without `mapAccess`, every read of the map page is refused, as the platform refuses an
    /// account that may not see the map.
    explicit ShownScreenView(QSize window, bool mapAccess = true)
        : harness(window)
    {
        if (!mapAccess) {
            h.client.standingBootstrap.reset();
            for (int i = 0; i < 4; ++i)
                h.client.bootstraps.push_back({[]() -> LiveMapBootstrap {
                    throw LiveMapException(live_map_text::requestNotPermitted.toString(), 403);
                }});
        }
        h.start();
        if (mapAccess) {
            h.show();
        } else {
            h.screen->setTickerEnabled(true);
            QVERIFY(waitUntil([this] { return h.screen->data().error().has_value() && !h.screen->data().loading(); }));
            h.frame();
        }
        host = std::make_unique<ScreenHost>(h.screen.get());
    }

    bool load()
    {
        if (!loadScreenView(harness, *host))
            return false;
        h.frame();
        return harness.waitForFrame();
    }
};

bool overlaps(const QRectF& a, const QRectF& b)
{
    return a.intersects(b);
}

QRectF sceneRect(QQuickItem* item)
{
    return QRectF(item->mapToScene(QPointF(0, 0)), item->size());
}

/// The floating frame a slot lies in, or none.
QQuickItem* frameAround(QQuickItem* item)
{
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem())
        if (up->objectName().startsWith(QLatin1String("map-panel-")) && up->inherits("QQuickItem")
            && !up->objectName().startsWith(QLatin1String("map-panel-body-")))
            return up;
    return nullptr;
}

/// Whether `a` is drawn over `b`: compared where their branches meet, by z, then by order.
bool drawnAbove(QQuickItem* a, QQuickItem* b)
{
    QList<QQuickItem*> chainOfA;
    for (QQuickItem* up = a; up; up = up->parentItem())
        chainOfA.prepend(up);
    QList<QQuickItem*> chainOfB;
    for (QQuickItem* up = b; up; up = up->parentItem())
        chainOfB.prepend(up);
    qsizetype i = 0;
    while (i < chainOfA.size() && i < chainOfB.size() && chainOfA[i] == chainOfB[i])
        ++i;
    if (i == 0 || i == chainOfA.size() || i == chainOfB.size())
        return false;
    QQuickItem* branchA = chainOfA[i];
    QQuickItem* branchB = chainOfB[i];
    if (branchA->z() != branchB->z())
        return branchA->z() > branchB->z();
    const QList<QQuickItem*> siblings = chainOfA[i - 1]->childItems();
    return siblings.indexOf(branchA) > siblings.indexOf(branchB);
}

/// A map whose markers are laid out when the test says, without a window.
struct LaidOutMap : MapView
{
    using MapView::updatePolish;
};

/// Three assets with references, north to south.
QList<LiveMapAsset> markerFleet(const QStringList& ids)
{
    QList<LiveMapAsset> out;
    for (const QString& id : ids)
        out.append(screenAsset(id, 1'700'000'000'000, -27.0 - id.toInt() * 0.01, 153.0,
                               Json{{"reference", "R" + id.toStdString()}}));
    return out;
}

/// Drags the named item by `by` in small steps; false when it is not shown.
bool drag(QmlHarness& harness, const QString& name, QPoint by)
{
    QQuickItem* item = harness.findVisibleInWindow(name);
    if (!item)
        return false;
    const QPoint from = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mousePress(harness.window(), Qt::LeftButton, {}, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(harness.window(), from + by * step / 10);
    QTest::mouseRelease(harness.window(), Qt::LeftButton, {}, from + by);
    return true;
}

} // namespace

class LiveMapWorkspaceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { testing::registerLiveMapScreenQml(); }

    void aTabMakesItsOwnClientOnceAndClosesItWithTheTab()
    {
        WorkspaceFixture f;
        auto workspace = std::make_unique<LiveMapWorkspace>(f.config());
        QCOMPARE(f.made, 1);
        QVERIFY(f.api);
        QVERIFY(!f.api->isClosed());
        QCOMPARE(workspace->platformOrigin(), f.api->origin());
        QVERIFY(!workspace->screen()->data().focusedAsset());
        LiveMapApi* api = f.api;
        bool closedBeforeGone = false;
        QObject::connect(api, &LiveMapApi::closing, api, [&] { closedBeforeGone = true; });
        workspace.reset();
        QVERIFY(closedBeforeGone);
    }

    void theRequestOpensTheMapItNames()
    {
        WorkspaceFixture f;
        NativeMapTabRequest request;
        request.assetIds = QStringList{QStringLiteral("4"), QStringLiteral("8")};
        request.assetLabel = QStringLiteral("Cranes <b>north</b>");
        request.siteId = QStringLiteral("12");
        LiveMapWorkspace workspace(f.config(request));
        QCOMPARE(workspace.screen()->data().assetIds(), request.assetIds);
        QCOMPARE(workspace.screen()->mapScopeLabel(), QStringLiteral("Cranes <b>north</b> · 2 assets"));
        QCOMPARE(workspace.screen()->filters().siteFilterId, QStringLiteral("12"));
    }

    // From 720 px the fleet panel and the details sit in their floating frames, at the rectangles
    // the screen gives them, and the controls bar floats; below 720 px nothing is framed.
    void theSlotsFollowTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("fleetShown");
        QTest::addColumn<bool>("detailsShown");
        QTest::addColumn<bool>("detailsSpanTheWidth");
        QTest::addColumn<bool>("framed");
        QTest::newRow("live-map-wide") << 1280 << true << true << false << true;
        QTest::newRow("live-map-sidebar") << 1000 << false << true << false << true;
        // A window about 1100 px wide beside the app's menu: the free map left of the details is
        // narrower than the bar's first width, yet just wide enough for the bar it measures.
        QTest::newRow("live-map-beside-the-menu") << 850 << false << true << false << true;
        QTest::newRow("live-map-narrow") << 600 << false << true << true << false;
    }

    void theSlotsFollowTheWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, fleetShown);
        QFETCH(bool, detailsShown);
        QFETCH(bool, detailsSpanTheWidth);
        QFETCH(bool, framed);
        SlottedScreen slotted(QSize(width, 800));
        QVERIFY(slotted.loadWithFirstAssetSelected());
        ScreenHarness& h = slotted.h;
        QmlHarness& harness = slotted.harness;
        QCOMPARE(h.screen->scope().mapSize, std::optional<QSizeF>(QSizeF(width, 800)));
        auto* fleet = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("liveMapFleetPanelSlot")));
        auto* details = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("liveMapDetailsSlot")));
        auto* toolbar = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("liveMapToolbarSlot")));
        QVERIFY(fleet && details && toolbar);
        QCOMPARE(fleet->isVisible(), fleetShown);
        QCOMPARE(details->isVisible(), detailsShown);
        const QRectF fleetRect = sceneRect(fleet);
        const QRectF detailsRect = sceneRect(details);
        QCOMPARE(detailsRect.width() == width, detailsSpanTheWidth);
        if (fleetShown)
            QVERIFY(!overlaps(fleetRect, detailsRect));
        // The panels start below the toolbar, which tells the screen where it ends.
        QCOMPARE(h.screen->scope().headerBottom, toolbar->y() + toolbar->height());
        if (!detailsSpanTheWidth)
            QVERIFY(detailsRect.top() > h.screen->scope().headerBottom);

        // Each shown slot is the body of its frame, which sits where the screen says, or of none.
        QQuickItem* detailsFrame = frameAround(details);
        QCOMPARE(detailsFrame != nullptr, framed);
        if (framed) {
            QCOMPARE(detailsFrame->objectName(), QStringLiteral("map-panel-details"));
            QVERIFY(detailsFrame->isVisible());
            QCOMPARE(sceneRect(detailsFrame), h.screen->detailsPanelRect());
            const double header = h.screen->panelHeaderHeight();
            QCOMPARE(detailsRect, h.screen->detailsPanelRect().adjusted(0, header, 0, 0));
        } else {
            QCOMPARE(detailsRect, h.screen->detailsPanelRect());
            QVERIFY(!harness.findVisibleInWindow(QStringLiteral("map-panel-details")));
            QVERIFY(!harness.findVisibleInWindow(QStringLiteral("map-panel-fleet")));
        }
        if (fleetShown) {
            QQuickItem* fleetFrame = frameAround(fleet);
            QVERIFY(fleetFrame);
            QCOMPARE(fleetFrame->objectName(), QStringLiteral("map-panel-fleet"));
            QCOMPARE(sceneRect(fleetFrame), h.screen->fleetPanelRect());
            // Both headers show the same glass: the fleet panel's opaque card below its header
            // once turned the fleet frame's header black.
            const QImage drawn = harness.grab();
            const auto headerColour = [&drawn](const QRectF& frame) {
                return drawn.pixelColor(QPoint(int(frame.center().x()), int(frame.top()) + 4));
            };
            const QColor fleetHeader = headerColour(sceneRect(fleetFrame));
            const QColor detailsHeader = headerColour(sceneRect(detailsFrame));
            QVERIFY2(qAbs(fleetHeader.red() - detailsHeader.red()) < 16
                         && qAbs(fleetHeader.green() - detailsHeader.green()) < 16
                         && qAbs(fleetHeader.blue() - detailsHeader.blue()) < 16,
                     qPrintable(fleetHeader.name() + QLatin1String(" against ") + detailsHeader.name()));
        }

        // The controls bar floats where its state puts it in the wide layouts, clear of the
        // panels; in the narrow one it stands in a column beside the map header, and the
        // details sheet rises over it, so the bar takes none of the sheet's presses.
        QQuickItem* controls = harness.findVisibleInWindow(QStringLiteral("map-controls"));
        QVERIFY(controls);
        QCOMPARE(drawnAbove(controls, details), framed);
        QQuickItem* floatingBar = harness.findVisibleInWindow(QStringLiteral("map-controls-toolbar"));
        QCOMPARE(floatingBar != nullptr, framed);
        if (framed) {
            auto* panels = qobject_cast<LiveMapScreenPanels*>(harness.find(QStringLiteral("liveMapScreenPanels")));
            QVERIFY(panels);
            QVERIFY(floatingBar->isAncestorOf(controls));
            QCOMPARE(sceneRect(floatingBar), panels->controls()->rect());
            // As wide as what it holds, measured after the layout.
            QTRY_VERIFY(panels->controls()->measured());
            QTRY_COMPARE(panels->controls()->rect().width(), std::ceil(panels->controls()->measured()->width()));
            QVERIFY(sceneRect(controls).right() <= sceneRect(floatingBar).right());
            const auto text = [](const QRectF& r) {
                return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            };
            QVERIFY2(!overlaps(sceneRect(floatingBar), detailsRect),
                     qPrintable(QStringLiteral("the bar at %1, the details at %2")
                                    .arg(text(sceneRect(floatingBar)), text(detailsRect))));
            if (fleetShown)
                QVERIFY(!overlaps(sceneRect(floatingBar), fleetRect));
        } else {
            const QRectF at = sceneRect(controls);
            QVERIFY(qAbs(at.right() - (width - 18)) < 1);
            QVERIFY(qAbs(at.top() - (h.screen->scope().headerBottom + 12)) < 1);
            QVERIFY(at.height() > at.width());
        }
        harness.saveScreenshot(QString::fromLatin1(QTest::currentDataTag()));
    }

    // The frames follow the screen without a view: the fleet frame counts the assets shown, and
    // below 720 px the panels' controller is left alone (nothing floats there).
    void theFramesFollowTheScreen_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("assets");
        QTest::addColumn<QString>("detail");
        QTest::newRow("wide, one asset") << 1280 << 1 << "1 asset";
        QTest::newRow("sidebar, two assets") << 1000 << 2 << "2 assets";
        QTest::newRow("narrow") << 600 << 2 << "";
    }

    void theFramesFollowTheScreen()
    {
        QFETCH(int, width);
        QFETCH(int, assets);
        QFETCH(QString, detail);
        ScreenHarness h;
        if (assets == 1)
            h.client.standingFleet->removeLast();
        h.start();
        h.show();
        h.screen->setMapSize(QSizeF(width, 800));
        LiveMapScreenPanels panels;
        panels.setScreen(h.screen.get());
        h.screen->select(QStringLiteral("1"));
        const bool wide = width >= 720;
        QCOMPARE(panels.fleet()->titleDetail(), detail);
        QCOMPARE(h.screen->panels().currentRect(MapFloatingPanelKind::Details).has_value(), wide);
        QCOMPARE(h.screen->panels().currentRect(MapFloatingPanelKind::Controls).has_value(), wide);
        QCOMPARE(panels.controls()->shown(), wide);
        if (!wide)
            return;
        QCOMPARE(panels.fleet()->title(), QStringLiteral("Fleet"));
        QCOMPARE(panels.details()->rect(), h.screen->detailsPanelRect());
        QCOMPARE(panels.fleet()->closeTooltip(), QStringLiteral("Hide asset sidebar"));
        QCOMPARE(panels.details()->closeTooltip(), QStringLiteral("Close asset details"));
        // Before it is measured the bar takes its first place's width; a pin makes that wider.
        const QRectF bar = panels.controls()->rect();
        QCOMPARE(bar.width(), std::min(560.0, width - 24.0));
        panels.setPinShown(true);
        QCOMPARE(panels.controls()->rect().width(), std::min(608.0, width - 24.0));
        // Moving the details panel moves the screen's own rectangle with it.
        const QRectF before = h.screen->detailsPanelRect();
        panels.details()->drag(-50, 0);
        panels.details()->finishDrag();
        QCOMPARE(h.screen->detailsPanelRect().topLeft(), before.topLeft() + QPointF(-50, 0));
        QCOMPARE(panels.details()->rect(), h.screen->detailsPanelRect());
        // Closing the details frame closes the details.
        panels.details()->close();
        QVERIFY(!h.screen->selection().selectedId);
    }

    // A map handed only the changed markers draws what a map handed all of them draws: places,
    // labels, headings, colours in both blink phases and the pinned markers; a change of shape
    // hands over the whole set.
    void theMapTakesOnlyTheChangedMarkers_data()
    {
        QTest::addColumn<int>("change");
        QTest::newRow("moved") << 0;
        QTest::newRow("another status") << 1;
        QTest::newRow("another reference and heading") << 2;
        QTest::newRow("pinned") << 3;
        QTest::newRow("an asset more") << 4;
    }

    void theMapTakesOnlyTheChangedMarkers()
    {
        QFETCH(int, change);
        LiveMapMarkerInputs inputs;
        QList<LiveMapAsset> fleet = markerFleet({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
        inputs.update(fleet);
        LaidOutMap handed;
        LaidOutMap whole;
        for (LaidOutMap* map : {&handed, &whole}) {
            map->setSize(QSizeF(800, 600));
            map->moveTo(-27.02, 153.0, 12);
        }
        inputs.handTo(handed, {}, true);
        QSet<QString> pinned;
        if (change == 0)
            fleet[1] = fleet[1].merge(Json{{"location", {{"latitude", -27.5}}}});
        else if (change == 1)
            fleet[2] = fleet[2].merge(Json{{"status", "immobilised"}});
        else if (change == 2)
            fleet[0] = fleet[0].merge(Json{{"reference", "Crane <b>7</b>"}, {"heading", 90}});
        else if (change == 3)
            pinned.insert(QStringLiteral("2"));
        else
            fleet.append(markerFleet({QStringLiteral("4")}));
        inputs.update(fleet);
        QCOMPARE(inputs.lastWritten(), change == 3 ? 0 : change == 4 ? 4 : 1);
        inputs.handTo(handed, pinned, false);
        whole.setMarkerAssets(inputs.assets(), pinned);
        // The map reads the very inputs, written in place, rather than a copy of them.
        QCOMPARE(&handed.markerAssets(), &inputs.assets());
        const MarkerAssets& a = handed.markerAssets();
        const MarkerAssets& b = whole.markerAssets();
        QCOMPARE(a.ids, b.ids);
        QCOMPARE(a.squares, b.squares);
        QCOMPARE(a.colourKeys, b.colourKeys);
        QCOMPARE(a.labels, b.labels);
        QCOMPARE(a.statusLabels, b.statusLabels);
        QCOMPARE(a.headings.size(), b.headings.size());
        for (std::size_t n = 0; n < a.headings.size(); ++n) {
            QCOMPARE(std::isnan(a.headings[n]), std::isnan(b.headings[n]));
            if (!std::isnan(a.headings[n]))
                QCOMPARE(a.headings[n], b.headings[n]);
        }
        for (const bool blink : {false, true}) {
            handed.setBlinkOn(blink);
            whole.setBlinkOn(blink);
            for (std::size_t n = 0; n < a.ids.size(); ++n)
                QCOMPARE(handed.markerAssetColour(n), whole.markerAssetColour(n));
        }
        for (LaidOutMap* map : {&handed, &whole})
            map->updatePolish();
        QCOMPARE(handed.markerCount(), whole.markerCount());
        for (int n = 0; n < handed.markerCount(); ++n) {
            QCOMPARE(handed.markerAccessibleName(n), whole.markerAccessibleName(n));
            QCOMPARE(handed.markerBox(n), whole.markerBox(n));
        }
    }
    // The frames on the real screen drive the screen: a drag moves the panel and its part and is
    // remembered, collapsing hides the part, closing closes the details or hides the sidebar, and
    // map focus leaves only the controls bar, which moves until it is locked.
    void theFramesOnTheScreenMoveFoldAndClose()
    {
        SlottedScreen slotted(QSize(1280, 800));
        QVERIFY(slotted.loadWithFirstAssetSelected());
        ScreenHarness& h = slotted.h;
        QmlHarness& harness = slotted.harness;
        auto* panels = qobject_cast<LiveMapScreenPanels*>(harness.find(QStringLiteral("liveMapScreenPanels")));
        auto* fleet = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("liveMapFleetPanelSlot")));
        auto* details = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("liveMapDetailsSlot")));
        QVERIFY(panels && fleet && details);
        QCOMPARE(panels->fleet()->title(), QStringLiteral("Fleet"));
        QCOMPARE(panels->fleet()->titleDetail(), QStringLiteral("2 assets"));
        QCOMPARE(panels->details()->title(), QStringLiteral("Asset"));

        // The details header steps through the fleet list.
        auto* counter = qobject_cast<QQuickItem*>(harness.findVisibleInWindow(QStringLiteral("map-asset-navigation-counter")));
        QVERIFY(counter);
        QCOMPARE(counter->property("text").toString(), QStringLiteral("1 / 2"));
        const QString first = *h.screen->selection().selectedId;
        QVERIFY(harness.tap(QStringLiteral("map-next-asset")));
        QTRY_VERIFY(h.screen->selection().selectedId != first);
        QTRY_COMPARE(counter->property("text").toString(), QStringLiteral("2 / 2"));
        QVERIFY(!panels->navigation()->nextEnabled());
        QVERIFY(harness.tap(QStringLiteral("map-previous-asset")));
        QTRY_COMPARE(h.screen->selection().selectedId, first);

        // Dragged by its title (it spans the bounds' height, so only sideways): the screen's
        // rectangle, the part and the saved layouts follow.
        const QRectF before = h.screen->fleetPanelRect();
        const QRectF fleetBefore = sceneRect(fleet);
        QVERIFY(drag(harness, QStringLiteral("map-panel-drag-fleet"), QPoint(40, 0)));
        QTRY_COMPARE(h.screen->fleetPanelRect().topLeft(), before.topLeft() + QPointF(40, 0));
        QTRY_COMPARE(sceneRect(fleet).topLeft(), fleetBefore.topLeft() + QPointF(40, 0));
        QVERIFY(h.screen->view().panelLayouts.contains(QStringLiteral("fleet")));

        // Pressed last, the details lie above the fleet panel.
        QVERIFY(harness.tap(QStringLiteral("map-panel-drag-details")));
        QTRY_VERIFY(panels->details()->stackIndex() > panels->fleet()->stackIndex());
        QVERIFY(frameAround(details)->z() > frameAround(fleet)->z());

        // Collapsed: only the header shows and the part is kept but hidden.
        QVERIFY(harness.tap(QStringLiteral("map-panel-collapse-details")));
        QTRY_VERIFY(!details->isVisible());
        QCOMPARE(h.screen->detailsPanelRect().height(), h.screen->panelHeaderHeight());
        QVERIFY(harness.tap(QStringLiteral("map-panel-collapse-details")));
        QTRY_VERIFY(details->isVisible());

        // Map focus hides both frames; the controls bar stays and moves until it is locked.
        h.screen->panels().setMapFocused(true);
        QTRY_VERIFY(!fleet->isVisible() && !details->isVisible());
        QQuickItem* bar = harness.findVisibleInWindow(QStringLiteral("map-controls-toolbar"));
        QVERIFY(bar);
        const QPointF barAt = panels->controls()->rect().topLeft();
        QVERIFY(drag(harness, QStringLiteral("map-controls-drag"), QPoint(-60, 40)));
        QTRY_COMPARE(panels->controls()->rect().topLeft(), barAt + QPointF(-60, 40));
        QTRY_COMPARE(sceneRect(bar).topLeft(), barAt + QPointF(-60, 40));
        QVERIFY(harness.tap(QStringLiteral("map-controls-lock")));
        QTRY_VERIFY(panels->controls()->locked());
        QVERIFY(drag(harness, QStringLiteral("map-controls-drag"), QPoint(-60, 40)));
        QVERIFY(harness.waitForFrame());
        QCOMPARE(panels->controls()->rect().topLeft(), barAt + QPointF(-60, 40));
        h.screen->panels().setMapFocused(false);
        QTRY_VERIFY(fleet->isVisible() && details->isVisible());

        // Closing the details frame closes the details; closing the fleet frame hides the sidebar.
        QVERIFY(harness.tap(QStringLiteral("map-panel-close-details")));
        QTRY_VERIFY(!h.screen->selection().selectedId);
        QTRY_VERIFY(!details->isVisible());
        QVERIFY(harness.tap(QStringLiteral("map-panel-close-fleet")));
        QTRY_VERIFY(h.screen->view().sidebarCollapsed);
        QTRY_VERIFY(!fleet->isVisible());
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("map-panel-fleet")));

        // The button in the sidebar's place brings it back, and goes.
        QTRY_VERIFY(harness.findVisibleInWindow(QStringLiteral("map-show-sidebar")));
        QVERIFY(harness.tap(QStringLiteral("map-show-sidebar")));
        QTRY_VERIFY(!h.screen->view().sidebarCollapsed);
        QTRY_VERIFY(fleet->isVisible());
        QTRY_VERIFY(!harness.findVisibleInWindow(QStringLiteral("map-show-sidebar")));
    }

    // The legend on its own and the map layers panel: in their frames from 720 px, closed from
    // the frame's header; below, plain boxes closed by their own buttons.
    void theToolPanelsAreFramedWhenWide_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("framed");
        QTest::newRow("wide") << 1280 << true;
        QTest::newRow("narrow") << 600 << false;
    }

    void theToolPanelsAreFramedWhenWide()
    {
        QFETCH(int, width);
        QFETCH(bool, framed);
        SlottedScreen slotted(QSize(width, 800));
        QVERIFY(slotted.harness.loadInline(slottedScreen, {{QStringLiteral("workspace"),
                                                            QVariant::fromValue<QObject*>(slotted.host.get())}}));
        ScreenHarness& h = slotted.h;
        QmlHarness& harness = slotted.harness;
        QVERIFY(harness.waitForFrame());

        MapLayerSettings layers = h.screen->view().layers;
        layers.showLegend = true;
        h.screen->setLayers(layers);
        QTRY_VERIFY(harness.findVisibleInWindow(QStringLiteral("map-legend")));
        QQuickItem* legend = harness.findVisibleInWindow(QStringLiteral("map-colour-legend"));
        QVERIFY(legend);
        QQuickItem* legendFrame = frameAround(legend);
        QCOMPARE(legendFrame != nullptr, framed);
        if (framed) {
            QCOMPARE(legendFrame->objectName(), QStringLiteral("map-panel-legend"));
            QVERIFY(harness.tap(QStringLiteral("map-panel-close-legend")));
        } else {
            // At the foot on the left, no taller than its rows.
            const QRectF box = sceneRect(legend);
            const QRectF room = h.screen->legendPanelRect();
            QCOMPARE(box.bottom(), room.bottom());
            QCOMPARE(box.left(), room.left());
            QVERIFY(box.height() <= room.height());
            QVERIFY(harness.tap(QStringLiteral("map-legend-close")));
        }
        QTRY_VERIFY(!h.screen->view().layers.showLegend);
        QTRY_VERIFY(!harness.findVisibleInWindow(QStringLiteral("map-legend")));

        h.screen->toggleLayersPanel();
        QTRY_VERIFY(harness.findVisibleInWindow(QStringLiteral("map-layers-panel")));
        QQuickItem* layersFrame = frameAround(harness.findVisibleInWindow(QStringLiteral("map-layers-panel")));
        QCOMPARE(layersFrame != nullptr, framed);
        // Framed, the panel's own header gives way to the frame's.
        QCOMPARE(harness.findVisibleInWindow(QStringLiteral("map-layers-close")) == nullptr, framed);
        QVERIFY(harness.tap(framed ? QStringLiteral("map-panel-close-layers") : QStringLiteral("map-layers-close")));
        QTRY_VERIFY(!h.screen->layersPanelOpen());
        QTRY_VERIFY(!harness.findVisibleInWindow(QStringLiteral("map-layers-panel")));
    }

    // What the screen says shows in its bar as written: a message quoting platform text with
    // markup in it is drawn with its tags, not styled by them.
    void theScreensMessagesShowInItsBarAsWritten()
    {
        ScreenHarness h;
        h.start();
        h.show();
        ScreenHost host(h.screen.get());
        QmlHarness harness(QSize(1000, 700));
        QVERIFY(
            harness.loadInline(slottedScreen, {{QStringLiteral("workspace"), QVariant::fromValue<QObject*>(&host)}}));
        auto* surface = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("messageBarSurface")));
        auto* label = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("messageBarText")));
        QVERIFY(surface && label);
        QVERIFY(!surface->isVisible());

        const QString text = QStringLiteral("Could not open <b>Yard 2</b>. Try again.");
        emit h.screen->mapMessage(text);
        QVERIFY(harness.waitForFrame());
        QVERIFY(surface->isVisible());
        QCOMPARE(label->property("text").toString(), text);
        QCOMPARE(label->property("textFormat").toInt(), int(Qt::PlainText));
        // As wide as the characters themselves, tags included.
        const QFontMetricsF metrics(label->property("font").value<QFont>());
        QVERIFY2(qAbs(label->implicitWidth() - metrics.horizontalAdvance(text)) < 2,
                 qPrintable(QStringLiteral("%1 against %2").arg(label->implicitWidth()).arg(metrics.horizontalAdvance(text))));
        harness.saveScreenshot(QStringLiteral("live-map-message"));

        // A later message takes the bar's place.
        emit h.screen->mapMessage(QStringLiteral("Location is unavailable on this device."));
        QCOMPARE(label->property("text").toString(), QStringLiteral("Location is unavailable on this device."));
    }

    void theMarkersAndTheCameraFollowTheScreen()
    {
        ScreenHarness h;
        h.start();
        h.show();
        ScreenHost host(h.screen.get());
        QmlHarness harness(QSize(1280, 800));
        MapView* map = loadReadyMap(harness, host, h);
        QVERIFY(map);
        // The first layout fits the fleet: both assets are in the part no panel covers.
        QVERIFY(waitUntil([&] { return map->markerCount() == 2; }));
        const QMarginsF padding = h.screen->cameraPadding();
        for (const GeoPoint point : {GeoPoint{-27.4, 153.0}, GeoPoint{-27.5, 153.1}}) {
            const QPointF at = map->project(point.latitude, point.longitude);
            QVERIFY2(at.x() >= padding.left() - 1 && at.x() <= 1280 - padding.right() + 1,
                     qPrintable(QStringLiteral("%1").arg(at.x())));
            QVERIFY(at.y() >= padding.top() - 1 && at.y() <= 800 - padding.bottom() + 1);
        }
        // A camera request of the screen moves the map, and the map's camera is told back.
        emit h.screen->moveRequested(-33.86, 151.2, 12);
        QCOMPARE(map->zoom(), 12.0);
        QVERIFY(h.screen->view().camera);
        QCOMPARE(h.screen->view().camera->zoom, 12.0);
        // A fleet without one asset is drawn without its marker.
        h.client.standingFleet->removeLast();
        run(h.screen->data().refresh());
        h.frame();
        QVERIFY(waitUntil([&] { return map->markerCount() == 1; }));
    }

    // Flashing markers pulse with the screen's phase on the fake clock; solid ones stay as they
    // are and the markers stay where they were laid out.
    void aFlashingMarkerPulsesWithTheScreen()
    {
        ScreenHarness h;
        const qint64 now = h.clock.nowMs();
        h.client.standingFleet = QList<LiveMapAsset>{
            screenAsset(QStringLiteral("1"), now, -27.4, 153.0, Json{{"status", "active"}}),
            screenAsset(QStringLiteral("2"), now, -27.5, 153.1, Json{{"status", "normal"}})};
        h.start();
        h.show();
        ScreenHost host(h.screen.get());
        QmlHarness harness(QSize(1280, 800));
        MapView* map = loadReadyMap(harness, host, h);
        QVERIFY(map);
        QVERIFY(QTest::qWaitFor([&] { return map->markerCount() == 2; }));
        QVERIFY(h.screen->runningTimers().contains(QStringLiteral("blink")));
        // Drawing order is by id: "1" flashes, "2" does not.
        const QRgb solid = map->markerAssetColour(1);
        const QPointF flashingAt = map->project(-27.4, 153.0);
        for (const bool on : {false, true, false, true}) {
            h.clock.advance(std::chrono::milliseconds(LiveMapScreenState::blinkInterval));
            QCOMPARE(h.screen->blinkOn(), on);
            QCOMPARE(map->blinkOn(), on);
            const int alpha = qAlpha(map->markerAssetColour(0));
            QVERIFY2(on ? alpha == 255 : alpha < 64, qPrintable(QString::number(alpha)));
            QCOMPARE(map->markerAssetColour(1), solid);
            QCOMPARE(map->markerCount(), 2);
            QCOMPARE(map->project(-27.4, 153.0), flashingAt);
        }
        // A hidden tab stops the timer with the markers resting visible.
        h.clock.advance(std::chrono::milliseconds(LiveMapScreenState::blinkInterval));
        QVERIFY(!map->blinkOn());
        h.screen->setTickerEnabled(false);
        QVERIFY(QTest::qWaitFor([&] { return map->blinkOn(); }));
        QVERIFY(!h.screen->runningTimers().contains(QStringLiteral("blink")));
        QCOMPARE(qAlpha(map->markerAssetColour(0)), 255);
    }

    // The canvas's tag cards come from the screen: its tag-placed assets with the selection, and
    // again when the fleet changes; a tapped card of one asset selects it.
    void theTagCardsFollowTheScreen()
    {
        ScreenHarness h;
        const qint64 now = h.clock.nowMs();
        const auto tagged = [&](const QString& id, double latitude) {
            const Json tag{{"id", 5},
                           {"asset_id", id.toStdString()},
                           {"name", "Tag"},
                           {"position", {{"latitude", latitude}, {"longitude", 153.0}, {"observed_at", "2024-03-05T09:00:00Z"}}}};
            return screenAsset(id, now, 0, 0, Json{{"location", nullptr}, {"bluetooth_beacons", Json::array({tag})}});
        };
        h.client.standingFleet = QList<LiveMapAsset>{tagged("1", -27.40), tagged("2", -27.45), screenAsset("3", now, -27.5, 153.1)};
        h.start();
        h.show();
        ScreenHost host(h.screen.get());
        QmlHarness harness(QSize(1280, 800));
        MapView* map = loadReadyMap(harness, host, h);
        QVERIFY(map);
        auto* canvas = harness.root()->property("canvas").value<QObject*>();
        QVERIFY(canvas);
        auto* cards = qobject_cast<BluetoothAssetMarkers*>(canvas->property("tagMarkers").value<QObject*>());
        QVERIFY(cards);
        const auto shown = [&] {
            QStringList out;
            for (const BluetoothTagMarker& card : cards->tagMarkers())
                out.append(card.assetIds.join(',') + (card.selected ? "*" : ""));
            return out;
        };
        QCOMPARE(shown(), (QStringList{"1", "2"}));

        QVERIFY(harness.waitForFrame());
        QQuickItem* marker = drawnItem(qobject_cast<QQuickItem*>(harness.root()), QStringLiteral("tagMarker-1"));
        QVERIFY(marker);
        QQuickItem* card = drawnItem(marker, QStringLiteral("tagMarkerCard"));
        QVERIFY(card);
        const QPoint onCard = card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint();
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, onCard);
        QCOMPARE(h.screen->selection().selectedId, std::optional<QString>("1"));
        QCOMPARE(shown(), (QStringList{"1*", "2"}));

        // The pointer still rests on the card, its tooltip open, when its asset leaves the fleet:
        // the card goes with it, and so does the tooltip, without a window to open in. (The
        // selection may have moved the camera, and the card with it.)
        h.frame();
        QVERIFY(harness.waitForFrame());
        marker = drawnItem(qobject_cast<QQuickItem*>(harness.root()), QStringLiteral("tagMarker-1"));
        QVERIFY(marker);
        card = drawnItem(marker, QStringLiteral("tagMarkerCard"));
        QVERIFY(card);
        const QPoint onCardNow = card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint();
        QTest::mouseMove(harness.window(), onCardNow + QPoint(1, 0));
        QObject* tip = harness.find(QStringLiteral("tagMarkerTooltip"));
        QVERIFY(tip);
        QVERIFY(waitUntil([&] { return tip->property("opened").toBool(); }));
        h.client.standingFleet->removeFirst();
        run(h.screen->data().refresh());
        h.frame();
        QVERIFY(waitUntil([&] { return shown() == QStringList{"2"}; }));
        // The gone card is deleted later; qWaitFor hands out the deferred deletes on its way.
        QVERIFY(QTest::qWaitFor([&] { return !tip->property("shown").toBool() && !tip->property("opened").toBool(); }, 5000));
        QVERIFY(harness.problems().isEmpty());
    }

    void anAssetNamedInMarkupIsShownLiterallyAndFetchesNothing()
    {
        const QString markup = QStringLiteral("<img src=\"https://platform.invalid/x.png\"><b>Crane</b>");
        ScreenHarness h;
        h.client.standingFleet = QList<LiveMapAsset>{
            screenAsset(QStringLiteral("1"), h.clock.nowMs(), -27.4, 153.0, Json{{"name", markup.toStdString()}}),
            screenAsset(QStringLiteral("2"), h.clock.nowMs(), -27.5, 153.1)};
        h.start();
        h.show();
        ScreenHost host(h.screen.get());
        QmlHarness harness(QSize(1280, 800));
        CountingNetworkFactory network;
        harness.engine().setNetworkAccessManagerFactory(&network);
        QVERIFY(
            harness.loadInline(slottedScreen, {{QStringLiteral("workspace"), QVariant::fromValue<QObject*>(&host)}}));
        auto* map = qobject_cast<MapView*>(harness.find(QStringLiteral("mapView")));
        QVERIFY(map);
        QVERIFY(waitUntil([&] { return map->mapReady(); }));
        h.frame();
        QVERIFY(harness.waitForFrame());
        const auto named = [&] {
            QList<QQuickItem*> out;
            for (QQuickItem* text : textsBelow(harness.window()->contentItem()))
                if (text->property("text").toString() == markup)
                    out.append(text);
            return out;
        };
        // At least the fleet list's row; a marker's label too where the map shows one.
        QVERIFY(waitUntil([&] { return !named().isEmpty(); }));
        for (QQuickItem* text : textsBelow(harness.window()->contentItem()))
            if (text->property("text").toString().contains(u'<'))
                QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
        settlePostedWork();
        QCOMPARE(network.requests(), 0);
        harness.engine().setNetworkAccessManagerFactory(nullptr);
    }

    void theMeasurementIsDrawnAndItsHandlesDrag()
    {
        ScreenHarness h;
        h.start();
        h.show();
        ScreenHost host(h.screen.get());
        QmlHarness harness(QSize(1280, 800));
        MapView* map = loadScreenView(harness, host);
        QVERIFY(map);
        emit h.screen->moveRequested(-27.45, 153.05, 12);
        h.screen->startMeasurement();
        h.screen->measurement().choose(true);
        for (const QPointF at : {QPointF(500, 300), QPointF(760, 320), QPointF(640, 520)}) {
            const GeoPoint point = map->camera().unproject(at);
            h.screen->mapTapped(point.latitude, point.longitude);
        }
        QCOMPARE(h.screen->measurement().pointCount(), 3);
        QVERIFY(harness.waitForFrame());
        auto* panel = harness.findInWindow(QStringLiteral("liveMapMeasurementPanel"));
        QVERIFY(panel && panel->isVisible());
        auto* value = harness.findInWindow(QStringLiteral("map-measurement-value"));
        QVERIFY(value);
        QCOMPARE(value->property("text").toString(), h.screen->measurement().valueText());
        QVERIFY(value->property("text").toString().endsWith(QStringLiteral(" km²")));
        auto* handle = drawnItem(harness.window()->contentItem(), QStringLiteral("map-measurement-point-2"));
        QVERIFY(handle);
        QCOMPARE(handle->mapToScene(QPointF(22, 22)), QPointF(640, 520));
        harness.saveScreenshot(QStringLiteral("map-measure-area"));

        // Pressed a little off its centre, the handle keeps that distance from the pointer.
        QQuickWindow* window = harness.window();
        QPoint at(645, 523);
        QTest::mousePress(window, Qt::LeftButton, {}, at);
        for (int step = 0; step < 8; ++step) {
            at += QPoint(10, -5);
            QTest::mouseMove(window, at);
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, at);
        const GeoPoint moved = map->camera().unproject(QPointF(at) - QPointF(5, 3));
        const GeoPoint point = h.screen->measurement().points().at(2);
        QVERIFY2(std::abs(point.latitude - moved.latitude) < 1e-6 && std::abs(point.longitude - moved.longitude) < 1e-6,
                 qPrintable(QStringLiteral("%1, %2 for %3, %4")
                                .arg(point.latitude, 0, 'g', 10)
                                .arg(point.longitude, 0, 'g', 10)
                                .arg(moved.latitude, 0, 'g', 10)
                                .arg(moved.longitude, 0, 'g', 10)));
        QCOMPARE(h.screen->measurement().pointCount(), 3);

        // Closed from its frame's header, the panel and the handles go.
        QQuickItem* measurementFrame = frameAround(panel);
        QVERIFY(measurementFrame);
        QCOMPARE(measurementFrame->objectName(), QStringLiteral("map-panel-measurement"));
        QVERIFY(harness.tap(QStringLiteral("map-panel-close-measurement")));
        QTRY_VERIFY(!h.screen->measurement().visible());
        QVERIFY(!h.screen->tools().measurementActive && !h.screen->tools().measurementFinished);
        QVERIFY(harness.waitForFrame());
        QVERIFY(!drawnItem(harness.window()->contentItem(), QStringLiteral("map-measurement-point-0")));
    }

    void theCircleFollowsThePointerAndSelects()
    {
        ScreenHarness h;
        h.start();
        h.show();
        ScreenHost host(h.screen.get());
        QmlHarness harness(QSize(1280, 800));
        MapView* map = loadScreenView(harness, host);
        QVERIFY(map);
        h.frame();
        emit h.screen->moveRequested(-27.45, 153.05, 11);
        h.screen->startCircleSelection();
        QVERIFY(h.screen->circleSelection().placing());
        QTRY_VERIFY(map->parentItem()->property("circlePlacing").toBool());
        auto* hint = harness.findInWindow(QStringLiteral("map-circle-selection-hint"));
        QVERIFY(hint);
        QVERIFY(harness.waitForFrame());
        QCOMPARE(hint->property("text").toString(),
                 QStringLiteral("Click or tap the map to set the selection centre."));
        const QPointF centre = map->project(-27.45, 153.05);
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
        QVERIFY(waitUntil([&] { return h.screen->circleSelection().hasCentre(); }));
        // Hovering previews the radius; the assets at -27.4 and -27.5 are about 5.6 km away.
        QTest::mouseMove(harness.window(), map->project(-27.52, 153.05).toPoint());
        QVERIFY(waitUntil([&] { return h.screen->circleSelection().radius() > 7000; }));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("map-circle-selection"));
        const GeoPoint edge = map->camera().unproject(map->project(-27.52, 153.05).toPoint());
        h.screen->mapTapped(edge.latitude, edge.longitude);
        QVERIFY(h.screen->circleSelection().done());
        QTRY_VERIFY(!map->parentItem()->property("circlePlacing").toBool());
        QCOMPARE(h.screen->selection().selection, (QSet<QString>{"1", "2"}));
        QVERIFY(harness.waitForFrame());
        QCOMPARE(hint->property("text").toString(), QStringLiteral("2 assets added · 2 selected"));
        QCOMPARE(hint->property("textFormat").toInt(), int(Qt::PlainText));
    }

    void aGeofenceButtonOnTheMapOpensItsEditor()
    {
        ScreenHarness h;
        h.client.jsonReader = [](const QString& path, const LiveMapQueryItems&) -> Json {
            if (path == QLatin1String(NativeMapTools::geofencesPath))
                return Json{{"geofences", Json::array({Json{{"id", "7"}, {"latitude", -27.45}, {"longitude", 153.05},
                                                            {"radius", 300}, {"name", "Depot"}}})}};
            return Json::object();
        };
        h.start();
        MapLayerSettings layers = h.screen->view().layers;
        layers.showGeofences = true;
        h.screen->setLayers(layers);
        h.show();
        ScreenHost host(h.screen.get());
        QmlHarness harness(QSize(1280, 800));
        MapView* map = loadScreenView(harness, host);
        QVERIFY(map);
        h.frame();
        emit h.screen->moveRequested(-27.45, 153.05, 13);
        auto* controls = harness.root()->findChild<MapScreenControls*>();
        QVERIFY(controls);
        QQuickItem* button = nullptr;
        QVERIFY(waitUntil([&] { return (button = harness.findInWindow(QStringLiteral("pointMarker-geofence"))); }));
        QVERIFY(harness.waitForFrame());
        const QPointF at = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, at.toPoint());
        QVERIFY(waitUntil([&] { return controls->geofenceEditorState() != nullptr; }));
        QVERIFY(!controls->geofenceEditorState()->isNew());
        QCOMPARE(controls->geofenceEditorState()->radius(), QStringLiteral("300"));
    }

    void theViewShowsTheScopeLabelAsPlainText()
    {
        WorkspaceFixture f;
        NativeMapTabRequest request;
        request.assetIds = QStringList{QStringLiteral("4")};
        request.assetLabel = QStringLiteral("<img src=\"https://platform.invalid/x.png\">Cranes");
        LiveMapWorkspace workspace(f.config(request));
        QmlHarness harness(QSize(1280, 800));
        QVERIFY(harness.loadInline(QByteArrayLiteral("import QtQuick\nimport Vantorel.LiveMapScreen\n"
                                                     "LiveMapScreen { }"),
                                   {{QStringLiteral("workspace"), QVariant::fromValue<QObject*>(&workspace)}}));
        QObject* label = harness.find(QStringLiteral("liveMapScopeLabel"));
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(), workspace.screen()->mapScopeLabel());
        QCOMPARE(label->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(workspace.screen()->scope().tickerEnabled);
        harness.saveScreenshot(QStringLiteral("live-map-screen-host"));
        harness.root()->setProperty("visible", false);
        QVERIFY(!workspace.screen()->scope().tickerEnabled);
        QVERIFY(!workspace.screen()->active());
    }

    // The screen's menus and dialogs, opened by their controls on the whole screen: the map
    // options under the toolbar's button, the keyboard shortcuts from that menu, the floating
    // controls bar's menu and a floating panel's menu.
    void theScreensPopupsOpenFromTheirControls_data()
    {
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QString>("popup");
        QTest::addColumn<QString>("text");
        QTest::newRow("map options") << QStringList{"map-type-toggle"} << "map-options-menu" << "Saved map views";
        // The menu's last entry, once its list is scrolled to the end.
        QTest::newRow("keyboard shortcuts") << QStringList{"map-type-toggle", "map-options-list", "map-keyboard-shortcuts"}
                                            << "map-shortcuts-dialog" << "Show keyboard shortcuts";
        QTest::newRow("controls bar menu") << QStringList{"map-controls-options"} << "map-controls-menu"
                                           << "Reset position";
        QTest::newRow("fleet panel menu") << QStringList{"map-panel-options-fleet"} << "map-panel-menu-fleet"
                                          << "Reset panel";
    }

    void theScreensPopupsOpenFromTheirControls()
    {
        QFETCH(QStringList, taps);
        QFETCH(QString, popup);
        QFETCH(QString, text);
        ShownScreenView shown(QSize(1280, 800));
        QVERIFY(shown.load());
        QmlHarness& harness = shown.harness;
        for (const QString& name : taps) {
            if (name.endsWith(QLatin1String("-list"))) {
                QObject* list = harness.findVisibleInWindow(name);
                QVERIFY(list && QMetaObject::invokeMethod(list, "positionViewAtEnd"));
                continue;
            }
            QVERIFY2(waitUntil([&] { return harness.tap(name); }, 5000), qPrintable(name));
        }
        QObject* opened = harness.openedPopup(popup);
        QVERIFY(opened);
        QVERIFY2(QmlHarness::shownTexts(opened).contains(text), qPrintable(QmlHarness::shownTexts(opened).join(u'|')));
        QVERIFY(harness.closePopup(opened));
    }

    void theScreenReadsAtEveryWidth_data()
    {
        QTest::addColumn<QString>("state");
        for (const char* state : {"fleet", "an asset selected", "measuring", "no map access"})
            QTest::newRow(state) << state;
    }

    void theScreenReadsAtEveryWidth()
    {
        QFETCH(QString, state);
        const ScreenThemes themes;
        QVERIFY(themes.ready());
        ShownScreenView shown(QSize(1600, 900), state != u"no map access");
        QVERIFY(shown.load());
        QmlHarness& harness = shown.harness;
        // In the app's theme host, as a map tab holds it in the account's theme.
        QVERIFY(themes.host(harness));
        if (state == u"an asset selected")
            shown.h.screen->select(QStringLiteral("1"));
        if (state == u"measuring")
            shown.h.screen->toggleMeasurement();
        shown.h.frame();
        QVERIFY(harness.waitForFrame());
        QStringList ignored{
            // The panels' contents are read by their own views tests; their frames are read here.
            QStringLiteral("liveMapFleetPanel"), QStringLiteral("liveMapAssetDetails"),
            // The options button's drop-down arrow lies over its map icon's corner by design.
            QStringLiteral("map-toolbar-drop-arrow")};
        // With both panels at 1100 px the free column between them is narrower than the controls
        // bar, which the layout then lets reach over the fleet panel's header (a person moves it).
        if (state == u"an asset selected")
            ignored.append(QStringLiteral("map-controls-drag"));
        const ScreenCheckRules rules{QStringLiteral("live map, ") + state, {}, ignored};
        const QString shot = QString(state).replace(u' ', u'-');
        const QStringList found = themes.sweep(harness, rules, QStringLiteral("live-map-") + shot);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // An account the platform refuses the map is told so over the map, with a retry, rather than
    // left with an empty fleet.
    void anAccountWithoutMapAccessIsToldWhy()
    {
        ShownScreenView shown(QSize(1280, 800), false);
        const QString refused = live_map_text::requestNotPermitted.toString();
        QCOMPARE(shown.h.screen->assetsError(), std::optional<QString>(refused));
        QVERIFY(!shown.h.screen->assetsKnown());
        QVERIFY(shown.load());
        QmlHarness& harness = shown.harness;
        QQuickItem* text = nullptr;
        QVERIFY(waitUntil([&] { return (text = harness.findVisibleInWindow(QStringLiteral("liveMapAssetsErrorText"))); }));
        QCOMPARE(text->property("text").toString(), refused);
        QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
        // Nothing was read, so nothing is said about old positions.
        const auto shownTexts = textsBelow(harness.findVisibleInWindow(QStringLiteral("liveMapAssetsError")));
        QVERIFY(std::none_of(shownTexts.cbegin(), shownTexts.cend(), [](QQuickItem* t) {
            return t->isVisible() && t->property("text").toString() == u"Positions may be out of date.";
        }));

        // Once the platform lets the map be read, a retry reads it and the notice goes.
        shown.h.client.bootstraps.clear();
        shown.h.client.standingBootstrap = screenBootstrap();
        QVERIFY(harness.tap(QStringLiteral("liveMapAssetsRetry")));
        QVERIFY(waitUntil([&] { return !shown.h.screen->assetsError() && !shown.h.screen->assetsLoading(); }));
        shown.h.frame();
        QVERIFY(harness.waitForFrame());
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("liveMapAssetsError")));
        QVERIFY(shown.h.screen->assetsKnown());
    }

    // One of the screen's plain tooltips, on the button that brings the sidebar back.
    void theScreensTooltipShowsOnHover()
    {
        ShownScreenView shown(QSize(1280, 800));
        QVERIFY(shown.load());
        QmlHarness& harness = shown.harness;
        shown.h.screen->hideFleetSidebar();
        shown.h.frame();
        QQuickItem* button = nullptr;
        QVERIFY(waitUntil([&] { return (button = harness.findVisibleInWindow(QStringLiteral("map-show-sidebar"))); }));
        QVERIFY(harness.waitForFrame());
        hover(harness.window(), button);
        QVERIFY(waitUntil([&] { return !harness.openPopups().isEmpty(); }, 5000));
        QCOMPARE(QmlHarness::shownTexts(harness.openPopups().first()), QStringList{QStringLiteral("Show asset sidebar")});
        QTest::mouseMove(harness.window(), QPoint(640, 400));
        QVERIFY(waitUntil([&] { return harness.openPopups().isEmpty(); }, 5000));
    }

    void aFloatingPanelFrameMovesResizesAndFoldsItsButtons()
    {
        MapFloatingPanelsController panels;
        MapFloatingPanelFrame frame(&panels, MapFloatingPanelKind::Details);
        int closes = 0;
        MapFloatingPanelFrame::Inputs inputs;
        inputs.bounds = QRectF(0, 0, 900, 600);
        inputs.defaultRect = QRectF(40, 40, 300, 400);
        inputs.title = QStringLiteral("<b>Ute 3</b>");
        inputs.accessoryWidth = 112;
        inputs.minimum = QSizeF(280, 200);
        inputs.onClose = [&closes] { ++closes; };
        frame.setInputs(inputs);
        testing::QmlHarness harness(QSize(900, 600));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.LiveMapScreen\n"
                                   "Item { property alias frame: panel.frame\n"
                                   "  MapFloatingPanel { id: panel; accessory: Component { Item {} }\n"
                                   "    Rectangle { objectName: 'details-body'; anchors.fill: parent; color: 'teal' } } }",
                                   {{QStringLiteral("frame"), QVariant::fromValue<QObject*>(&frame)}}));
        QVERIFY(harness.waitForFrame());
        QQuickItem* shown = harness.findInWindow(QStringLiteral("map-panel-details"));
        QVERIFY(shown);
        QCOMPARE(QRectF(shown->x(), shown->y(), shown->width(), shown->height()), QRectF(40, 40, 300, 400));
        // 300 wide with a 112 accessory: collapse and lock live in the menu.
        QVERIFY(!harness.findInWindow(QStringLiteral("map-panel-lock-details"))->isVisible());
        QVERIFY(!harness.findInWindow(QStringLiteral("map-panel-collapse-details"))->isVisible());
        harness.saveScreenshot(QStringLiteral("map-floating-panel"));

        // Dragged by its title.
        QQuickItem* title = harness.findInWindow(QStringLiteral("map-panel-drag-details"));
        const QPoint from = title->mapToScene(QPointF(40, title->height() / 2)).toPoint();
        QTest::mousePress(harness.window(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(harness.window(), from + QPoint(step * 10, step * 5));
        QTest::mouseRelease(harness.window(), Qt::LeftButton, {}, from + QPoint(100, 50));
        QTRY_COMPARE(frame.rect().topLeft(), QPointF(140, 90));

        // Grown from its corner grip, by the whole way the pointer went.
        QQuickItem* corner = harness.findInWindow(QStringLiteral("map-panel-resize-state-corner-details"));
        QVERIFY(corner);
        const QPoint grab = corner->mapToScene(QPointF(corner->width() / 2, corner->height() / 2)).toPoint();
        QTest::mousePress(harness.window(), Qt::LeftButton, {}, grab);
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(harness.window(), grab + QPoint(step * 10, step * 5));
        QTest::mouseRelease(harness.window(), Qt::LeftButton, {}, grab + QPoint(80, 40));
        QTRY_COMPARE(frame.rect(), QRectF(140, 90, 380, 440));

        // "Reset panel" in its menu puts it back, tapped as soon as the menu shows; nothing else
        // in the menu runs.
        QVERIFY(harness.tap(QStringLiteral("map-panel-options-details")));
        QTRY_VERIFY(harness.findInWindow(QStringLiteral("map-panel-reset-details"))
                    && harness.findInWindow(QStringLiteral("map-panel-reset-details"))->isVisible());
        QVERIFY(harness.tap(QStringLiteral("map-panel-reset-details")));
        QTRY_COMPARE(frame.rect(), QRectF(40, 40, 300, 400));
        QVERIFY(!frame.locked());

        // Collapsed: no grips, the body kept but hidden, the menu now offers to expand.
        frame.choose(QStringLiteral("collapse"));
        QTRY_VERIFY(frame.collapsed());
        QVERIFY(frame.grips().isEmpty());
        QVERIFY(harness.findInWindow(QStringLiteral("details-body")));
        QVERIFY(!harness.findInWindow(QStringLiteral("map-panel-body-details"))->isVisible());
        QCOMPARE(frame.menuEntries().at(0).toMap().value(QStringLiteral("text")).toString(),
                 QStringLiteral("Expand <b>Ute 3</b> panel"));

        // Map focus hides every panel but the controls bar.
        panels.setMapFocused(true);
        QTRY_VERIFY(!shown->isVisible());
        QVERIFY(harness.tap(QStringLiteral("map-panel-close-details")) == false);
        panels.setMapFocused(false);
        QTRY_VERIFY(shown->isVisible());
        QVERIFY(harness.tap(QStringLiteral("map-panel-close-details")));
        QTRY_COMPARE(closes, 1);
    }
};

} // namespace vantorel::testing

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    vantorel::testing::LiveMapWorkspaceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_live_map_screen_views.moc"
