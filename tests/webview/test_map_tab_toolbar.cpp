/*
 * Exercises a toolbar that a map tab draws over a slot in the window's tab strip. A dock publishes
 * its label and activity to a controller, a target item reports where the slot lies, and the dock
 * places its toolbar there on the controller's overlay. Publications take effect only when a frame
 * is delivered, so the order of publishing, frame and check matters in nearly every test. The
 * early tests use the controller alone, later ones real items, and the last ones a whole shell
 * with tabs and split panes.
 */
#include "webview_test_registry.h"

#include "navigation/frame_source.h"
#include "shell_fixture.h"
#include "support/qml/qml_harness.h"
#include "desktop/native_tab_scopes.h"
#include "webview/native_map_tab_toolbar.h"
#include "webview/native_tab_content.h"

#include <QSignalSpy>
#include <QTest>

#include <utility>

void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Webview();
void qml_register_types_Vantorel_LiveMapSync();

namespace vantorel {

namespace {

using Controller = NativeMapTabToolbarController;

/// A window with an overlay and, inside a clipping holder, a target slot of a controller on
/// hand-driven frames.
struct TargetInWindow
{
    // The controller points at the frames, and the items inside the harness point at the
    // controller. Destruction runs in reverse, so the window goes first and the frames last.
    ManualFrameSource frames;
    Controller controller{&frames};
    testing::QmlHarness harness{QSize(800, 400)};
    QQuickItem* holder = nullptr;
    NativeMapTabToolbarTarget* target = nullptr;

    TargetInWindow()
    {
        // If the scene fails to load, target stays null; tests check it before they use the
        // fixture.
        if (!harness.loadInline("import QtQuick\nimport Vantorel.Webview\nItem {\n"
                                "  Item { objectName: \"overlay\"; anchors.fill: parent }\n"
                                "  Item { objectName: \"holder\"; x: 100; y: 20; width: 224; height: 36; clip: true\n"
                                "    NativeMapTabToolbarTarget { objectName: \"target\" } }\n}"))
            return;
        holder = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("holder")));
        target = qobject_cast<NativeMapTabToolbarTarget*>(harness.find(QStringLiteral("target")));
        controller.setOverlay(qobject_cast<QQuickItem*>(harness.find(QStringLiteral("overlay"))));
        target->setController(&controller);
    }
};

} // namespace

class MapTabToolbarTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Webview();
        qml_register_types_Vantorel_LiveMapSync();
    }

    void aChangeNotifiesOnceAfterTheFrame()
    {
        ManualFrameSource frames;
        Controller controller(&frames);
        QSignalSpy changes(&controller, &Controller::changed);
        // The controller uses the object only as the identity of the publisher, so a bare QObject
        // can play the dock.
        QObject dock;
        controller.publish(&dock, QStringLiteral("Fleet"), true);
        QVERIFY(frames.frameRequested());
        // Publishing asks for a frame but changes nothing visible yet; state and signal arrive
        // together when the frame passes.
        QCOMPARE(changes.size(), 0);
        QVERIFY(!controller.active());
        frames.deliverFrame();
        QCOMPARE(changes.size(), 1);
        QVERIFY(controller.active());
        QCOMPARE(controller.label(), std::optional<QString>(QStringLiteral("Fleet")));

        // The same state again: nothing; only the label: once, after the frame.
        controller.publish(&dock, QStringLiteral("Fleet"), true);
        frames.deliverFrame();
        QCOMPARE(changes.size(), 1);
        controller.publish(&dock, QStringLiteral("Depot"), true);
        // Until the frame passes, readers still get the old label, so they do not see a value they
        // have not been notified of.
        QCOMPARE(controller.labelText(), QStringLiteral("Fleet"));
        frames.deliverFrame();
        QCOMPARE(changes.size(), 2);
        QCOMPARE(controller.labelText(), QStringLiteral("Depot"));
    }

    void publicationsOfOneFrameNotifyAtMostOnce()
    {
        ManualFrameSource frames;
        Controller controller(&frames);
        QSignalSpy changes(&controller, &Controller::changed);
        QObject dock;
        controller.publish(&dock, QStringLiteral("A"), true);
        controller.publish(&dock, QStringLiteral("B"), false);
        controller.publish(&dock, QStringLiteral("C"), true);
        // Repositioning in the same frame must not add a second signal to the one caused by the
        // publications.
        controller.reposition();
        frames.deliverFrame();
        // Three publications leave only the last one, C and active, and one signal; the inactive B
        // in between is not seen.
        QCOMPARE(changes.size(), 1);
        QCOMPARE(controller.labelText(), QStringLiteral("C"));

        // Back to where the frame began: no notification at all.
        controller.publish(&dock, QStringLiteral("D"), true);
        // The comparison is between the state at the last frame and the state at this one, C and
        // C, so the detour through D is lost.
        controller.publish(&dock, QStringLiteral("C"), true);
        frames.deliverFrame();
        QCOMPARE(changes.size(), 1);
        // Another owner with the same state takes over without a notification.
        QObject other;
        // Ownership changes hands even though label and activity are equal and no signal is sent.
        controller.publish(&other, QStringLiteral("C"), true);
        frames.deliverFrame();
        QCOMPARE(changes.size(), 1);
    }

    void aReplacedDockCannotClearTheNewOne()
    {
        ManualFrameSource frames;
        Controller controller(&frames);
        QObject oldDock;
        QObject newDock;
        controller.publish(&oldDock, QStringLiteral("Old"), true);
        frames.deliverFrame();
        controller.publish(&newDock, QStringLiteral("New"), true);
        // Clearing is tied to the publisher: the old dock no longer owns the publication, so its
        // late clear has no effect. The later clear by the new dock does work.
        controller.clear(&oldDock);
        frames.deliverFrame();
        QVERIFY(controller.active());
        QCOMPARE(controller.labelText(), QStringLiteral("New"));
        controller.clear(&newDock);
        frames.deliverFrame();
        QVERIFY(!controller.active());
        QCOMPARE(controller.label(), std::optional<QString>());
    }

    void aDisposedControllerDoesNothing()
    {
        ManualFrameSource frames;
        Controller controller(&frames);
        QSignalSpy changes(&controller, &Controller::changed);
        QObject dock;
        controller.publish(&dock, QStringLiteral("A"), true);
        // Disposing comes between the publication and its frame, so the pending change has to be
        // dropped as well as the later calls.
        controller.dispose();
        frames.deliverFrame();
        controller.publish(&dock, QStringLiteral("B"), true);
        controller.clear(&dock);
        controller.reposition();
        frames.deliverFrame();
        QCOMPARE(changes.size(), 0);
        QVERIFY(!controller.active());
    }

    void aTargetCountsWhenFullyShownWithinAHundredthOfAPixel_data()
    {
        QTest::addColumn<QRectF>("visible");
        QTest::addColumn<bool>("shown");
        const QRectF full(10, 10, 224, 36);
        QTest::newRow("whole") << full << true;
        // The tolerance is a hundredth of a pixel on each side, so 0.005 passes and 0.02 does not.
        // It absorbs rounding from coordinate mapping without accepting a slot that is really cut.
        QTest::newRow("clipped 0.005 on the left") << full.adjusted(0.005, 0, 0, 0) << true;
        QTest::newRow("clipped 0.005 at the bottom") << full.adjusted(0, 0, 0, -0.005) << true;
        QTest::newRow("clipped 0.02 on the left") << full.adjusted(0.02, 0, 0, 0) << false;
        QTest::newRow("clipped 0.02 on the right") << full.adjusted(0, 0, -0.02, 0) << false;
        QTest::newRow("clipped 0.02 at the top") << full.adjusted(0, 0.02, 0, 0) << false;
        QTest::newRow("scrolled half out") << full.adjusted(0, 0, -112, 0) << false;
    }
    void aTargetCountsWhenFullyShownWithinAHundredthOfAPixel()
    {
        QFETCH(QRectF, visible);
        QFETCH(bool, shown);
        const QRectF full(10, 10, 224, 36);
        // A target that counts is reported with its full rectangle, not with the slightly clipped
        // one, so tiny rounding does not shift the toolbar.
        QCOMPARE(Controller::fullyShown(full, visible), shown ? std::optional<QRectF>(full) : std::nullopt);
    }

    void theTargetReportsWhereItIsAfterEachFrame()
    {
        TargetInWindow w;
        QVERIFY(w.target);
        QCOMPARE(w.target->width(), Controller::toolbarWidth);
        QCOMPARE(w.target->height(), Controller::toolbarHeight);
        QVERIFY(w.harness.waitForFrame());
        // The report follows a drawn frame of the window, not the hand-driven frames, hence the
        // wait and the polling.
        QTRY_COMPARE(w.controller.targetRect(), std::optional<QRectF>(QRectF(100, 20, 224, 36)));

        // Clipped by its holder: no target; hidden: none either.
        w.holder->setWidth(223.98);
        // Calling check directly repeats the measurement now, without waiting for the window to
        // draw.
        w.target->check();
        QCOMPARE(w.controller.targetRect(), std::optional<QRectF>());
        w.holder->setWidth(223.995);
        w.target->check();
        QCOMPARE(w.controller.targetRect(), std::optional<QRectF>(QRectF(100, 20, 224, 36)));
        w.holder->setVisible(false);
        w.target->check();
        QCOMPARE(w.controller.targetRect(), std::optional<QRectF>());
        w.holder->setVisible(true);
        w.target->check();
        QVERIFY(w.controller.targetRect());

        // Moved to another controller, the old one hears that the slot is gone.
        Controller other(&w.frames);
        w.target->setController(&other);
        // The target must withdraw its report on leaving, or the old controller would keep placing
        // a toolbar over a slot it no longer has.
        QCOMPARE(w.controller.targetRect(), std::optional<QRectF>());
    }

    void theDockDrawsTheToolbarOverTheTargetAndSaysOnceWhenItHides()
    {
        TargetInWindow w;
        QVERIFY(w.target);
        // The slot is measured before the dock joins, so a rectangle is already known when the
        // frame is delivered.
        w.target->check();
        // The toolbar is put under the overlay as a visual child only. It remains owned by this
        // stack frame and leaves its parent when destroyed, before the window goes.
        QQuickItem toolbar;
        NativeMapTabToolbarDock dock;
        QSignalSpy hidden(&dock, &NativeMapTabToolbarDock::hidden);
        dock.setToolbar(&toolbar);
        dock.setLabel(QStringLiteral("Fleet"));
        dock.setController(&w.controller);
        dock.setActive(true);
        w.frames.deliverFrame();
        QVERIFY(w.controller.active());
        QVERIFY(dock.toolbarShown());
        QCOMPARE(toolbar.parentItem(), w.controller.overlay());
        // The overlay fills the window, so the toolbar's position inside it equals the slot's
        // position in the scene.
        QCOMPARE(QRectF(toolbar.position(), toolbar.size()), QRectF(100, 20, 224, 36));
        QVERIFY(toolbar.isVisible());

        // Inactive (its tab went out of sight): hidden, still built, and told once.
        dock.setActive(false);
        w.frames.deliverFrame();
        // The second frame shows that the signal marks the change to hidden and is not repeated
        // while the dock stays hidden.
        w.frames.deliverFrame();
        QVERIFY(!w.controller.active());
        QVERIFY(!toolbar.isVisible());
        // Hiding leaves the toolbar in the overlay, so showing it again needs no rebuilding.
        QCOMPARE(toolbar.parentItem(), w.controller.overlay());
        QCOMPARE(hidden.size(), 1);
        dock.setLabel(QStringLiteral("Depot"));
        w.frames.deliverFrame();
        QCOMPARE(hidden.size(), 1);
    }

    void disposingAnOldDockLeavesTheNewPublication()
    {
        ManualFrameSource frames;
        Controller controller(&frames);
        // Held by pointer so that the old dock can be destroyed in the middle of the test, after
        // the new one has published.
        auto old = std::make_unique<NativeMapTabToolbarDock>();
        old->setController(&controller);
        old->setActive(true);
        frames.deliverFrame();
        NativeMapTabToolbarDock fresh;
        fresh.setLabel(QStringLiteral("Fresh"));
        fresh.setController(&controller);
        fresh.setActive(true);
        // The destructor withdraws the old dock's publication. As the new dock already owns the
        // controller, this must leave "Fresh" untouched.
        old.reset();
        frames.deliverFrame();
        QVERIFY(controller.active());
        QCOMPARE(controller.labelText(), QStringLiteral("Fresh"));
    }
    void aMapHiddenInTheFrameAnotherIsShownLeavesItTheStrip()
    {
        ManualFrameSource frames;
        Controller controller(&frames);
        NativeMapTabToolbarDock shown;
        shown.setLabel(QStringLiteral("Depot"));
        shown.setController(&controller);
        shown.setActive(true);
        frames.deliverFrame();
        NativeMapTabToolbarDock next;
        next.setLabel(QStringLiteral("Quarry"));
        next.setController(&controller);
        // The tab switch shows the other map first and hides this one after it.
        next.setActive(true);
        // Deactivating a dock that has already been replaced must not clear the other map's
        // publication made in the same frame.
        shown.setActive(false);
        frames.deliverFrame();
        QVERIFY(controller.active());
        QCOMPARE(controller.labelText(), QStringLiteral("Quarry"));
        // Hidden on its own, a map takes its label out of the strip.
        next.setActive(false);
        frames.deliverFrame();
        QVERIFY(!controller.active());
        QVERIFY(!controller.label());
    }

    void theTitleBarNamesWhatTheShownMapShows()
    {
        testing::ShellFixture f;
        WebviewShellConfig config;
        config.initialUrl = testing::page("/fleet/");
        // The builder returns null: these tests need the map tab and its title, not a map.
        config.builders.liveMap = [] { return nullptr; };
        f.start(config);
        f.shell->openNativeMapTab();
        const QString map = *f.shell->selectedTabId();
        // With nothing published, the tab goes by its default title.
        QCOMPARE(f.shell->property("title").toString(), QStringLiteral("Live Map"));
        QSignalSpy changed(f.shell.get(), &WebviewShellState::workspaceChanged);
        NativeMapTabToolbarDock dock;
        // The markup in the label is deliberate: the title must carry it unchanged, as plain text.
        dock.setLabel(QStringLiteral("Redgum <b>Earthmoving</b>"));
        dock.setController(f.shell->mapToolbar());
        dock.setActive(true);
        f.frame();
        // The shell has to announce the workspace change, as the title is derived from the label
        // and would otherwise stay stale.
        QVERIFY(!changed.isEmpty());
        QCOMPARE(f.shell->property("title").toString(), QStringLiteral("Redgum <b>Earthmoving</b>"));
        // Another tab selected: its own title; the map's label is for the map only.
        f.shell->selectTab(QStringLiteral("0"));
        QVERIFY(f.shell->property("title").toString() != dock.label());
        // The map out of sight: back to the tab's own title.
        dock.setActive(false);
        f.frame();
        // The map tab is selected again, but its dock has withdrawn, so the title falls back
        // instead of keeping the last label.
        f.shell->selectTab(map);
        QCOMPARE(f.shell->property("title").toString(), QStringLiteral("Live Map"));
    }

    void theSelectedMapTabOfAStripReceivesTheToolbar()
    {
        testing::ShellFixture f;
        WebviewShellConfig config;
        config.initialUrl = testing::page("/fleet/");
        config.builders.liveMap = [] { return nullptr; };
        f.start(config);
        f.shell->openNativeMapTab();
        const QString map = *f.shell->selectedTabId();
        testing::QmlHarness harness(QSize(1200, 800));
        QVERIFY(harness.load(QUrl(QStringLiteral("qrc:/Vantorel/Webview/WebviewShell.qml")),
                             {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(f.shell.get())}}));
        Controller* controller = f.shell->mapToolbar();
        QVERIFY(controller->overlay());
        // The strip creates the slot only once a dock is active, so at this point there is nothing
        // to find.
        QVERIFY(!harness.find(QStringLiteral("native-map-tab-toolbar-target")));

        QQuickItem toolbar;
        NativeMapTabToolbarDock dock;
        dock.setToolbar(&toolbar);
        dock.setLabel(QStringLiteral("Northern depot"));
        dock.setController(controller);
        dock.setActive(true);
        f.frame();
        QVERIFY(controller->active());
        auto* target = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("native-map-tab-toolbar-target")));
        QVERIFY(target);
        // The slot reports after a drawn frame; the dock follows after the controller's frame.
        QTRY_VERIFY((f.frame(), dock.toolbarShown()));
        // Both rectangles are mapped to the scene because the slot and the toolbar have different
        // parents.
        const QRectF slot = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
        QCOMPARE(toolbar.mapRectToScene(QRectF(0, 0, toolbar.width(), toolbar.height())), slot);
        auto* tab = harness.find(QStringLiteral("webview-tab-") + map);
        QVERIFY(tab->property("docksToolbar").toBool());
        // Drawn in the strip's ink, light on a dark strip: not the light strip's dark navy.
        const QColor ink = controller->stripInk();
        QVERIFY(ink.isValid());
        QCOMPARE(toolbar.property("ink").value<QColor>(), ink);
        // The dark flag follows from the ink: a lightness above 0.5 means light ink and so a dark
        // strip.
        QCOMPARE(toolbar.property("dark").toBool(), ink.lightnessF() > 0.5);

        // Another tab selected: the strip drops the slot and the toolbar leaves the strip.
        f.shell->selectTab(QStringLiteral("0"));
        // The strip removes the slot through its bindings, which takes an event loop turn, so the
        // test polls before it delivers the frame.
        QTRY_VERIFY(!harness.find(QStringLiteral("native-map-tab-toolbar-target")));
        f.frame();
        QVERIFY(!dock.toolbarShown());
        QVERIFY(!toolbar.isVisible());
    }
    // Two maps side by side: one docks at a time, the focused pane's, and the title names what
    // that map shows.
    void theFocusedPanesMapDocksAndTitlesTheWindow()
    {
        testing::ShellFixture f;
        WebviewShellConfig config;
        config.initialUrl = testing::page("/fleet/");
        config.builders.liveMap = [] { return nullptr; };
        // The map for a single asset comes from a builder of its own, so this one must be set too;
        // null is enough here as well.
        config.builders.mapRequest = [](const NativeMapTabRequest&) -> QObject* { return nullptr; };
        f.start(config);
        f.shell->openNativeMapTab();
        const QString fleetTab = *f.shell->selectedTabId();
        NativeMapTabRequest asset;
        asset.assetId = QStringLiteral("42");
        f.shell->openNativeMapTab(asset);
        const QString assetTab = *f.shell->selectedTabId();
        // The split moves the asset map into a new pane on the right and leaves the fleet map and
        // the first page in the left one. The new pane has the focus.
        QVERIFY(f.shell->splitTab(assetTab, WorkspaceSplitEdge::Right));
        const QStringList panes = f.shell->paneIds(0);
        QCOMPARE(panes.size(), 2);
        QCOMPARE(f.shell->focusedPaneId(0), panes[1]);

        // Each map follows its tab's scope item, as the map tab does.
        Controller* controller = f.shell->mapToolbar();
        // The lookup can give null when a tab or its content does not exist, so both results are
        // checked before use.
        const auto scopeOf = [&](const QString& id) {
            const auto t = f.shell->tab(id);
            return t && t->nativeContent ? t->nativeContent->scopeItem() : nullptr;
        };
        NativeTabScopeItem* fleetScope = scopeOf(fleetTab);
        NativeTabScopeItem* assetScope = scopeOf(assetTab);
        QVERIFY(fleetScope && assetScope);
        NativeMapTabToolbarDock fleet;
        fleet.setLabel(QStringLiteral("Redgum Earthmoving"));
        NativeMapTabToolbarDock single;
        single.setLabel(QStringLiteral("Crane 42"));
        for (auto [dock, scope] : {std::pair{&fleet, fleetScope}, std::pair{&single, assetScope}}) {
            dock->setController(scope->mapToolbar());
            // A scope's controller comes and goes with the focus, so the dock has to follow the
            // signal and not only read it once. The dock is the connection's context, so the
            // connection ends with it.
            connect(scope, &NativeTabScopeItem::mapToolbarChanged, dock,
                    [dock, scope] { dock->setController(scope->mapToolbar()); });
            // Both docks are active at the same time; which one publishes depends only on whether
            // its scope offers a controller.
            dock->setActive(true);
        }
        // The unfocused map publishes last.
        single.setActive(false);
        f.frame();
        single.setActive(true);
        // The fleet map changes its label after the asset map became active, so a rule of last
        // publisher wins would show the wrong name.
        fleet.setLabel(QStringLiteral("Redgum North"));
        f.frame();
        const auto docks = [&](const QString& pane) { return f.shell->describePaneBar(0, pane)->docksMapToolbar; };
        const auto title = [&] { return f.shell->property("title").toString(); };

        QVERIFY(!docks(panes[0]));
        QVERIFY(docks(panes[1]));
        QCOMPARE(assetScope->mapToolbar(), controller);
        // The map that does not dock gets no controller at all, which is what keeps its label out
        // of the strip.
        QCOMPARE(fleetScope->mapToolbar(), nullptr);
        QCOMPARE(title(), QStringLiteral("Crane 42"));

        // The other pane focused: its map takes the strip's slot and the title.
        f.shell->focusPane(0, panes[0]);
        f.frame();
        QVERIFY(docks(panes[0]));
        QVERIFY(!docks(panes[1]));
        QCOMPARE(fleetScope->mapToolbar(), controller);
        QCOMPARE(assetScope->mapToolbar(), nullptr);
        // The label set while the map was undocked is published when it gets the controller.
        QCOMPARE(title(), QStringLiteral("Redgum North"));
        // The map that left the strip keeps publishing nothing there.
        single.setLabel(QStringLiteral("Crane 42 moved"));
        f.frame();
        // The asset map changed its label without a controller; the new text is kept by the dock
        // and shows only when it docks again below.
        QCOMPARE(controller->labelText(), QStringLiteral("Redgum North"));

        // The focused pane shows a page: the other pane's map docks, the title is the page's.
        f.shell->selectTab(QStringLiteral("0"));
        f.frame();
        QVERIFY(!docks(panes[0]));
        QVERIFY(docks(panes[1]));
        // With the last argument true, the same pane reports no docked toolbar, although it has
        // just reported one without it.
        QVERIFY(!f.shell->describePaneBar(0, panes[1], true)->docksMapToolbar);
        QCOMPARE(assetScope->mapToolbar(), controller);
        QCOMPARE(controller->labelText(), QStringLiteral("Crane 42 moved"));
        // Docking and naming part ways here: the toolbar goes to the other pane's map, but the
        // title stays with the focused pane.
        QVERIFY(title() != QStringLiteral("Crane 42 moved"));
    }

    // A docked toolbar that loses its controller is hidden at once: no frame will come for it.
    void aDockThatLosesItsControllerSaysItHid()
    {
        ManualFrameSource frames;
        Controller controller(&frames);
        testing::QmlHarness harness(QSize(400, 200));
        QVERIFY(harness.loadInline("import QtQuick\nItem {}"));
        // The scene's root serves as the overlay, since no target item or shell is needed here.
        controller.setOverlay(qobject_cast<QQuickItem*>(harness.root()));
        // The slot is reported by hand in place of a target item, with the full toolbar size.
        controller.reportTargetRect(QRectF(10, 10, Controller::toolbarWidth, Controller::toolbarHeight));
        QQuickItem toolbar;
        NativeMapTabToolbarDock dock;
        dock.setToolbar(&toolbar);
        dock.setController(&controller);
        dock.setActive(true);
        frames.deliverFrame();
        frames.deliverFrame();
        QVERIFY(dock.toolbarShown());
        // The spy is attached only after the toolbar is shown, so a count of 1 can come only from
        // losing the controller.
        QSignalSpy hidden(&dock, &NativeMapTabToolbarDock::hidden);
        dock.setController(nullptr);
        QVERIFY(!dock.toolbarShown());
        // The signal is sent inside setController itself; the frame delivered afterwards must not
        // send it again.
        QCOMPARE(hidden.size(), 1);
        frames.deliverFrame();
        QCOMPARE(hidden.size(), 1);
    }
};

static testing::RegisterWebviewTest<MapTabToolbarTest> registerMapTabToolbar;

} // namespace vantorel

#include "test_map_tab_toolbar.moc"
