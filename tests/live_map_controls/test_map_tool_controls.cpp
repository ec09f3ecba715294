/*
 * Checks the layers panel and the dialogs that the map controls open over the map. The panel's
 * rows and single switches are first tested as plain functions on values; the remaining cases use
 * LayersHarness, where a scripted reader answers the platform's paths and the controls are
 * attached to a started screen. Actions enter mostly through the controls' state, and results are
 * read back from the controls, the screen or the recorded paths. Building the harness does not
 * show the screen, so a case that needs other layers or another reader sets them before h.show().
 */
#include "live_map_screen/screen_harness.h"

#include "live_map/client/live_map_controller.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/controls/map_layers_panel.h"
#include "live_map/controls/map_screen_controls.h"
#include "live_map/task_runner.h"
#include "live_map/tools/map_geofence_dialogs.h"
#include "live_map/tools/map_place_search_sheet.h"
#include "live_map/tools/native_map_tools.h"
#include "support/settle_posted_work.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

// Lets a layer status travel in a QVariant, which a test data column needs. The macro specialises
// a Qt template, so it has to stand outside the namespaces.
Q_DECLARE_METATYPE(vantorel::MapLayerStatus)

namespace vantorel::testing {

namespace {

// A name without a row gives a default row, so a missing row shows up as a failed comparison and
// not as a crash.
MapLayersPanelRow rowNamed(const QList<MapLayersPanelRow>& rows, const QString& name)
{
    for (const MapLayersPanelRow& row : rows)
        if (row.name == name)
            return row;
    return {};
}

// Does the same over the variant rows that the controls publish. A missing row gives an empty map
// whose values are invalid, so a waitUntil on it simply stays false until the row appears.
QVariantMap stateRow(const MapControlsState& state, const QString& name)
{
    for (const QVariant& row : state.layersPanelRows())
        if (row.toMap().value("name").toString() == name)
            return row.toMap();
    return {};
}

// The zones differ in their id alone. The position and the radius of 250 come back as text in the
// editor case below.
Json zone(const char* id)
{
    return Json{{"id", id}, {"latitude", -27.4}, {"longitude", 153.0}, {"radius", 250}, {"name", "Depot"}};
}

// A screen whose platform grants sites and deliveries (and geofence changes with `manage`) and
// answers the three overlays' reads; `failing` names the paths that fail until they are taken out.
struct LayersHarness
{
    // Declared before the controls, so it is destroyed after them and the screen outlives the
    // object attached to it.
    ScreenHarness h;
    MapScreenControls controls;
    QSet<QString> failing;

    explicit LayersHarness(bool manage = false)
    {
        h.client.standingBootstrap = screenBootstrap();
        // The reader keeps a pointer to this harness, so the harness must stay where it was built.
        // manage is copied, because the parameter ends with the constructor.
        h.client.jsonReader = [this, manage](const QString& path, const LiveMapQueryItems&) -> Json {
            // Looked up at each read and before any answer, so taking a path out of the set lets
            // the next read of it succeed.
            if (failing.contains(path))
                throw LiveMapException(QStringLiteral("Customer sites could not load."));
            if (path == QLatin1String(NativeMapTools::contextPath))
                return Json{{"capabilities", {{"customer_sites", true}, {"deliveries", true}, {"geofence_manage", manage}}}};
            if (path == QLatin1String(NativeMapTools::geofencesPath))
                return Json{{"geofences", Json::array({zone("7"), zone("8")})}};
            if (path == QLatin1String(NativeMapTools::sitesPath))
                return Json{{"sites", Json::array()}};
            // Paths not named above, the deliveries among them, get an empty object and not a
            // failure.
            return Json::object();
        };
        // The bootstrap and the reader are in place before the start, and the controls are
        // attached after it, when there is a screen to attach to.
        h.start();
        controls.setScreen(h.screen.get());
    }

    // Keeps the order and the repeats of the overlays' reads and leaves out others such as the
    // context. A failed read followed by a retry therefore counts as 2.
    QStringList overlayReads() const
    {
        QStringList reads;
        for (const QString& path : h.client.jsonPaths)
            if (path == QLatin1String(NativeMapTools::geofencesPath) || path == QLatin1String(NativeMapTools::sitesPath)
                || path == QLatin1String(NativeMapTools::deliveriesPath))
                reads.append(path);
        return reads;
    }
};

} // namespace

class MapLayersPanelTest : public QObject
{
    Q_OBJECT

private slots:
    // The first three columns are the input, the others the expected row. The rows fix which state
    // wins when several apply.
    void overlayRows_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<MapLayerStatus>("status");
        QTest::addColumn<bool>("retryable");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<int>("block");
        QTest::addColumn<QString>("blockText");
        QTest::addColumn<bool>("retry");

        const QString failed = QStringLiteral("Could not load this layer. Try again.");
        const QString count = QStringLiteral("3 customer sites");
        // The block is carried as an int, so its enum needs no metatype declaration of its own.
        const int none = int(MapLayerRowBlock::none), loading = int(MapLayerRowBlock::loading),
                  error = int(MapLayerRowBlock::error), message = int(MapLayerRowBlock::message);
        // available is left false here. That outranks the loading flag and the error, which are
        // both set: the row shows neither and offers no retry.
        QTest::newRow("unusable, no reason") << true << MapLayerStatus{.loading = true, .error = failed} << true
                                             << false << "Not available for this account" << none << "" << false;
        // A reason given with the status replaces the general subtitle.
        QTest::newRow("unusable with its reason")
            << false << MapLayerStatus{.unavailableReason = QStringLiteral("Open a client’s fleet to use this layer.")}
            << false << false << "Open a client’s fleet to use this layer." << none << "" << false;
        // While loading, the row shows progress and holds back the count it already has.
        QTest::newRow("loading") << true << MapLayerStatus{.available = true, .loading = true, .message = count}
                                 << false << true << "" << loading << "Loading customer sites…" << false;
        // A failure is shown even when the switch is off, unlike a message.
        QTest::newRow("off but failed") << false << MapLayerStatus{.available = true, .error = failed} << true << true
                                        << "" << error << failed << true;
        // The same error as above, but the layer is missing from the retry set: the text stays and
        // the retry goes.
        QTest::newRow("failed without a retry")
            << true << MapLayerStatus{.available = true, .error = failed} << false << true << "" << error << failed
            << false;
        // This row and the next differ just in the switch: the count appears when the layer is on
        // and is hidden when it is off.
        QTest::newRow("on with its message")
            << true << MapLayerStatus{.available = true, .message = count} << false << true << "" << message << count
            << false;
        QTest::newRow("off hides its message")
            << false << MapLayerStatus{.available = true, .message = count} << false << true << "" << none << ""
            << false;
    }

    void overlayRows()
    {
        QFETCH(bool, on);
        QFETCH(MapLayerStatus, status);
        QFETCH(bool, retryable);
        MapLayerSettings settings;
        settings.showSites = on;
        QSet<MapClientLayer> retries;
        if (retryable)
            retries.insert(MapClientLayer::sites);
        // The status is passed for the sites alone, and the row is picked by name, so the other
        // rows play no part.
        const MapLayersPanelRow row =
            rowNamed(mapLayersPanelRows(settings, {{MapClientLayer::sites, status}}, retries), "sites");
        QCOMPARE(row.label, QStringLiteral("Customer sites"));
        QCOMPARE(row.value, on); // a disabled switch keeps its position
        QTEST(row.enabled, "enabled");
        QTEST(row.subtitle, "subtitle");
        QTEST(int(row.block), "block");
        QTEST(row.blockText, "blockText");
        QTEST(row.retry, "retry");
    }

    void rowsFollowThePanelsOrder()
    {
        QStringList names, sections;
        // The overlays without a status can be used; the others always can.
        for (const MapLayersPanelRow& row : mapLayersPanelRows({}, {}, {})) {
            names.append(row.name);
            sections.append(row.section);
            QVERIFY2(row.enabled, qPrintable(row.name));
        }
        // Seven names, so the section counts of 3 and 4 below account for the whole panel.
        QCOMPARE(names, (QStringList{"labels", "arrows", "clustering", "geofences", "sites", "deliveries", "legend"}));
        QCOMPARE(sections.count("Assets"), 3);
        QCOMPARE(sections.count("Map overlays"), 4);
    }

    void oneSwitchChangesAlone_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* name : {"labels", "arrows", "clustering", "geofences", "sites", "deliveries", "legend"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void oneSwitchChangesAlone()
    {
        QFETCH(QString, name);
        MapLayerSettings before;
        // Two switches start on, so the data rows cover both directions: arrows and sites are
        // turned off, geofences for instance is turned on or off from its default.
        before.directionArrows = true;
        before.showSites = true;
        // Reads the value through the panel's row, so the case needs no table of its own from
        // names to settings fields.
        const auto valueOf = [&name](const MapLayerSettings& settings) {
            return rowNamed(mapLayersPanelRows(settings, {}, {}), name).value;
        };
        const std::optional<MapLayerSettings> after = mapLayerSettingsWith(before, name, !valueOf(before));
        QVERIFY(after);
        const QList<MapLayersPanelRow> was = mapLayersPanelRows(before, {}, {});
        const QList<MapLayersPanelRow> now = mapLayersPanelRows(*after, {}, {});
        // Compares the whole panel before and after: the named row must flip and the others must
        // keep their value, which would catch a name that is tied to the wrong field.
        for (qsizetype i = 0; i < was.size(); ++i)
            QCOMPARE(now[i].value, was[i].name == name ? !was[i].value : was[i].value);
        // A name that is no switch of this panel gives an empty optional, so a caller can tell it
        // from settings that were changed.
        QVERIFY(!mapLayerSettingsWith(before, QStringLiteral("satellite"), true));
    }

    void overlaysLoadOneAtATimeInPanelOrder()
    {
        LayersHarness l;
        MapLayerSettings all = l.h.screen->view().layers;
        all.showDeliveries = true;
        all.showSites = true;
        all.showGeofences = true;
        // The three overlays go on in one call, so the order of reads checked below comes from the
        // loader and not from the order of switching.
        l.h.screen->setLayers(all);
        l.h.show();
        QVERIFY(waitUntil([&l] { return l.overlayReads().size() == 3; }));
        QCOMPARE(l.overlayReads(), (QStringList{NativeMapTools::geofencesPath, NativeMapTools::sitesPath,
                                                NativeMapTools::deliveriesPath}));
        // The wait above ends when the third read is made; its result still has to reach the rows
        // and the tools.
        settlePostedWork();
        const MapControlsState& state = *l.controls.state();
        // The reader's two zones become "2 geofences", while its empty list of sites gets a
        // sentence of its own instead of a zero count.
        QCOMPARE(stateRow(state, "geofences").value("blockText").toString(), QStringLiteral("2 geofences"));
        QCOMPARE(stateRow(state, "sites").value("blockText").toString(),
                 QStringLiteral("No located customer sites in this scope."));
        QVERIFY(l.h.screen->mapTools().showGeofences());
        QVERIFY(l.h.screen->mapTools().showSites());
        QCOMPARE(l.h.screen->mapTools().geofences().size(), 2);
    }

    void aFailedOverlayOffersRetry()
    {
        LayersHarness l;
        // Set before the screen is shown, so the first read of the sites already fails.
        l.failing.insert(QString::fromLatin1(NativeMapTools::sitesPath));
        l.h.show();
        MapControlsState& state = *l.controls.state();
        state.activate(QStringLiteral("layerOn"), QStringLiteral("sites"));
        QVERIFY(waitUntil([&] { return stateRow(state, "sites").value("block") == QStringLiteral("error"); }));
        QCOMPARE(stateRow(state, "sites").value("blockText").toString(), QStringLiteral("Customer sites could not load."));
        QVERIFY(stateRow(state, "sites").value("retry").toBool());
        // A failure leaves the switch on, so the layer is still wanted and a retry can complete
        // it.
        QVERIFY(l.h.screen->view().layers.showSites);
        // Nothing is read again by itself.
        settlePostedWork();
        QCOMPARE(l.overlayReads().size(), 1);

        // The path works again from here, but nothing reads it until the retry. The reads go from
        // 1 to 2 and the row's block from error to message.
        l.failing.clear();
        state.activate(QStringLiteral("layerRetry"), QStringLiteral("sites"));
        QVERIFY(waitUntil([&] { return stateRow(state, "sites").value("block") == QStringLiteral("message"); }));
        QCOMPARE(l.overlayReads().size(), 2);
    }

    void aSwitchTheAccountLacksGoesOff()
    {
        LayersHarness l;
        // Replaces the harness's reader before the screen is shown, with a context that grants no
        // capability.
        l.h.client.jsonReader = [](const QString& path, const LiveMapQueryItems&) -> Json {
            if (path == QLatin1String(NativeMapTools::contextPath))
                return Json{{"capabilities", Json::object()}};
            return Json::object();
        };
        MapLayerSettings wanted = l.h.screen->view().layers;
        wanted.showDeliveries = true;
        l.h.screen->setLayers(wanted);
        l.h.show();
        // The layer was wanted before the account's grants were known; once they are, the screen
        // itself has to take it back.
        QVERIFY(waitUntil([&l] { return !l.h.screen->view().layers.showDeliveries; }));
        const QVariantMap row = stateRow(*l.controls.state(), "deliveries");
        QVERIFY(!row.value("enabled").toBool());
        QCOMPARE(row.value("subtitle").toString(), QStringLiteral("Not available for this account"));
        // The grant has to be checked before loading, so not one overlay path may have been read.
        QVERIFY(l.overlayReads().isEmpty());
    }

    void closeLeavesThePanel()
    {
        LayersHarness l;
        l.h.show();
        // Opened on the screen and closed through the controls, which shows that both work on the
        // same panel state.
        l.h.screen->toggleLayersPanel();
        QVERIFY(l.h.screen->layersPanelOpen());
        l.controls.state()->activate(QStringLiteral("layersClose"));
        QVERIFY(!l.h.screen->layersPanelOpen());
    }
};

// The tools' dialogs that the menu, the map controls and the screen open over the map.
class MapToolLaunchersTest : public QObject
{
    Q_OBJECT

    static QObject* dialog(const MapScreenControls& controls, const char* name)
    {
        // Finding the dialog by its property name lets one list of names serve dialogs of
        // different types. A property that holds no dialog gives null.
        return controls.property(name).value<QObject*>();
    }

private slots:
    void launchersOpenTheirDialog_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("manage");
        QTest::addColumn<QString>("opens"); // the dialog's property, empty for none
        QTest::newRow("geofence list") << "zones" << true << "zones";
        // The geofence list opens without the manage grant, but the alert list does not; searching
        // for a place needs no grant either.
        QTest::newRow("geofence list for a viewer") << "zones" << false << "zones";
        QTest::newRow("alert list") << "alerts" << true << "alerts";
        QTest::newRow("no alert list for a viewer") << "alerts" << false << "";
        QTest::newRow("go to a place") << "goToPlace" << false << "placeSearch";
    }

    void launchersOpenTheirDialog()
    {
        QFETCH(QString, action);
        QFETCH(bool, manage);
        QFETCH(QString, opens);
        LayersHarness l(manage);
        l.h.show();
        // The grant arrives with the context. Launching earlier would test an account whose rights
        // are not yet known.
        QVERIFY(waitUntil([&l] { return l.h.screen->mapTools().context().has_value(); }));
        // Opened for each row, so a launcher that opens no dialog is also seen to close the menu.
        l.h.screen->setMapMenuOpen(true);
        l.controls.state()->activate(action);
        QVERIFY(!l.h.screen->tools().mapMenuOpen);
        // Checks the five properties against the expected name, so a launcher that opens a second
        // dialog fails too. An empty name matches none of them.
        for (const char* name : {"zones", "geofenceEditor", "alerts", "alertEditor", "placeSearch"})
            QVERIFY2((dialog(l.controls, name) != nullptr) == (opens == QLatin1String(name)), name);
        if (opens.isEmpty())
            return;
        // A second tap keeps the dialog that is open; closing it lets it go.
        QObject* open = dialog(l.controls, qPrintable(opens));
        l.controls.state()->activate(action);
        QCOMPARE(dialog(l.controls, qPrintable(opens)), open);
        // The place search reports through a signal of its own, while the geofence and alert
        // dialogs share one.
        QSignalSpy changes(&l.controls, opens == QLatin1String("placeSearch")
                                            ? &MapScreenControls::placeSearchChanged
                                            : &MapScreenControls::geofenceDialogsChanged);
        // Called by name, since the dialog is held here as a plain QObject. The call returns false
        // if the dialog has no such method.
        QVERIFY(QMetaObject::invokeMethod(open, "close"));
        // wait() needs a signal sent after it begins, so the dialog is let go from the event loop
        // and not while its own close() is still running.
        QVERIFY(changes.wait());
        QVERIFY(!dialog(l.controls, qPrintable(opens)));
    }

    void editorsOpenOverTheirList()
    {
        LayersHarness l(true);
        l.h.show();
        QVERIFY(waitUntil([&l] { return l.h.screen->mapTools().context().has_value(); }));
        l.controls.state()->activate(QStringLiteral("zones"));
        auto* zones = l.controls.zonesDialog();
        QVERIFY(zones);
        // edit() is given just an id, so geofence 8 must be among the loaded ones first.
        QVERIFY(waitUntil([&l] { return !l.h.screen->mapTools().busy() && l.h.screen->mapTools().geofences().size() == 2; }));
        zones->edit(QStringLiteral("8"));
        QVERIFY(l.controls.geofenceEditorState());
        QVERIFY(!l.controls.geofenceEditorState()->isNew());
        QCOMPARE(l.controls.geofenceEditorState()->title(), QStringLiteral("Edit geofence"));
        QCOMPARE(l.controls.zonesDialog(), zones); // the list stays under the editor

        // Closing the editor goes back to the list.
        QSignalSpy changes(&l.controls, &MapScreenControls::geofenceDialogsChanged);
        // Closes the editor alone; the list must be the same object afterwards, not one opened
        // again.
        l.controls.geofenceEditorState()->close();
        QVERIFY(changes.wait());
        QVERIFY(!l.controls.geofenceEditorState());
        QCOMPARE(l.controls.zonesDialog(), zones);
    }

    void placingAGeofenceOpensANewOne()
    {
        LayersHarness l(true);
        l.h.show();
        QVERIFY(waitUntil([&l] { return l.h.screen->mapTools().context().has_value(); }));
        // Sends the request the way the screen does when a placement ends, which keeps drawing out
        // of this case.
        emit l.h.screen->geofenceEditorRequested(-27.5, 153.1, QString(), 420, QString());
        MapGeofenceEditor* editor = l.controls.geofenceEditorState();
        QVERIFY(editor);
        QVERIFY(editor->isNew());
        // Coordinates are written with six decimals, so -27.5 becomes "-27.500000", while the
        // radius stays a whole number.
        QCOMPARE(editor->latitude(), QStringLiteral("-27.500000"));
        QCOMPARE(editor->longitude(), QStringLiteral("153.100000"));
        QCOMPARE(editor->radius(), QStringLiteral("420"));
        // The editor also works without a list beneath it, in contrast to editing from the list.
        QVERIFY(!l.controls.zonesDialog());
    }

    void aGeofenceButtonOpensItsEditor_data()
    {
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<bool>("allClients");
        QTest::addColumn<bool>("opens");
        // The tools hold geofences 7 and 8. Pressing 8 opens its editor, pressing 9 finds nothing,
        // and while all clients are shown even 8 is ignored.
        QTest::newRow("a geofence the tools hold") << QStringLiteral("8") << false << true;
        QTest::newRow("one the tools do not hold") << QStringLiteral("9") << false << false;
        QTest::newRow("while every client is shown") << QStringLiteral("8") << true << false;
    }

    void aGeofenceButtonOpensItsEditor()
    {
        QFETCH(QString, pressed);
        QFETCH(bool, allClients);
        QFETCH(bool, opens);
        // Built without the manage grant, so the editor has to open for a viewer as well.
        LayersHarness l;
        MapLayerSettings layers = l.h.screen->view().layers;
        layers.showGeofences = true;
        // Turning the layer on loads the geofences without opening the list, which must stay
        // closed to the end.
        l.h.screen->setLayers(layers);
        l.h.show();
        QVERIFY(waitUntil([&l] { return !l.h.screen->mapTools().busy() && l.h.screen->mapTools().geofences().size() == 2; }));
        if (allClients) {
            run(l.h.screen->data().showAllClients());
            QVERIFY(l.h.screen->data().showingAllClients());
            // The controls follow the data a little later; pressing before that would still meet
            // the state of one client.
            QVERIFY(waitUntil([&l] { return l.controls.overlaysForAllClients(); }));
        }
        l.controls.geofencePressed(pressed);
        MapGeofenceEditor* editor = l.controls.geofenceEditorState();
        QCOMPARE(editor != nullptr, opens);
        if (!editor)
            return;
        QVERIFY(!editor->isNew());
        // The values of zone("8") as the editor writes them, which shows that the held geofence
        // was found and filled in.
        QCOMPARE(editor->latitude(), QStringLiteral("-27.400000"));
        QCOMPARE(editor->longitude(), QStringLiteral("153.000000"));
        QCOMPARE(editor->radius(), QStringLiteral("250"));
        QVERIFY(!l.controls.zonesDialog());
    }

    void theOverlaysFollowThePlacementAndTheTrail()
    {
        LayersHarness l(true);
        l.h.show();
        QVERIFY(waitUntil([&l] { return l.h.screen->mapTools().context().has_value(); }));
        QVERIFY(!l.controls.overlayPlacementPoint().isValid());
        l.h.screen->startDrawing();
        // The first tap sets the point that the overlay marks; the second, a little further south,
        // ends the placement and takes the mark away.
        l.h.screen->mapTapped(-27.45, 153.05);
        QCOMPARE(l.controls.overlayPlacementPoint().toMap(),
                 (QVariantMap{{"latitude", -27.45}, {"longitude", 153.05}}));
        l.h.screen->mapTapped(-27.46, 153.05);
        QVERIFY(!l.controls.overlayPlacementPoint().isValid());

        QVERIFY(l.controls.overlayTrail().isEmpty());
        // No trail is drawn until there is both a length in minutes and a selected asset.
        l.h.screen->setTrailMinutes(30);
        l.h.screen->select(QStringLiteral("1"));
        QVERIFY(waitUntil([&l] { return !l.controls.overlayTrail().isEmpty(); }));
        QCOMPARE(l.controls.overlayTrailMinutes(), 30);
        const QVariantList trail = l.controls.overlayTrail();
        // The trail is a list of lines: one line here, made of two points.
        QCOMPARE(trail.size(), 1);
        QCOMPARE(trail.first().toList(),
                 (QVariantList{QVariantMap{{"latitude", -27.4}, {"longitude", 153.0}},
                               QVariantMap{{"latitude", -27.41}, {"longitude", 153.01}}}));
    }

    void theTrailOverlayFollowsTheFleetPartsTrailAlone()
    {
        LayersHarness l;
        l.h.show();
        l.h.screen->setTrailMinutes(30);
        l.h.screen->select(QStringLiteral("1"));
        QVERIFY(waitUntil([&l] { return !l.controls.overlayTrail().isEmpty(); }));
        // QVariantList shares its data when copied, so this copy keeps the address that is
        // compared further down.
        const QVariantList drawn = l.controls.overlayTrail();
        QSignalSpy trails(&l.h.screen->fleet(), &LiveMapScreenFleet::trailChanged);
        QSignalSpy overlays(&l.controls, &MapScreenControls::screenOverlaysChanged);
        QSignalSpy screenChanges(l.h.screen.get(), &LiveMapScreenState::changed);

        // A live message changes the screen but not its trail: the overlay keeps the list it made.
        FakeLiveSocket* socket = l.h.client.lastSocket();
        QVERIFY(socket);
        // The message concerns asset 2 while asset 1 is selected, so the screen changes and the
        // drawn trail does not.
        socket->send(Json{{"2", {{"name", "Asset two"}}}});
        // Live changes are announced at intervals, so the clock has to pass one before the screen
        // reports this one.
        l.h.clock.advance(LiveMapController::liveNotifyInterval);
        settlePostedWork();
        // Shows that the message got through; without it, the two zero counts below would prove
        // nothing.
        QVERIFY(screenChanges.count() > 0);
        QCOMPARE(trails.count(), 0);
        QCOMPARE(overlays.count(), 0);
        // The same address means that the list was not built again, which a comparison of equal
        // contents could not show.
        QVERIFY(l.controls.overlayTrail().constData() == drawn.constData());

        // A reload empties the trail: the overlay shows it at the fleet part's notice, before the
        // screen's own changed().
        std::optional<bool> emptyAtTrailNotice;
        // Stays -1 if the notice does not come, a value that no count of changes can equal.
        int screenChangesAtTrailNotice = -1;
        connect(&l.h.screen->fleet(), &LiveMapScreenFleet::trailChanged, this, [&] {
            // Keeps the first notice alone: the reload sends another when the new trail arrives,
            // which would overwrite the empty state.
            if (emptyAtTrailNotice)
                return;
            emptyAtTrailNotice = l.controls.overlayTrail().isEmpty();
            screenChangesAtTrailNotice = int(screenChanges.count());
        });
        const int screenChangesBefore = int(screenChanges.count());
        l.h.screen->reloadTrail();
        // Checked straight after the call, so the trail has to be emptied within reloadTrail() and
        // not later.
        QCOMPARE(emptyAtTrailNotice, std::optional<bool>(true));
        // An unchanged count means that the overlay was already empty when the trail's notice
        // came, ahead of the screen's changed().
        QCOMPARE(screenChangesAtTrailNotice, screenChangesBefore);
        QVERIFY(waitUntil([&l] { return !l.controls.overlayTrail().isEmpty(); }));
        QCOMPARE(l.controls.overlayTrail(), drawn);
    }

    void aChosenPlaceIsPinnedUntilTapped_data()
    {
        QTest::addColumn<bool>("mapReady");
        QTest::newRow("on a drawn map") << true;
        QTest::newRow("before the map is drawn") << false;
    }

    void aChosenPlaceIsPinnedUntilTapped()
    {
        QFETCH(bool, mapReady);
        LayersHarness l;
        l.h.show();
        if (mapReady) {
            // Laying out the map and running a frame make it a drawn one. The other row leaves
            // both out.
            l.h.screen->mapLaidOut();
            l.h.frame();
        }
        QSignalSpy moves(l.h.screen.get(), &LiveMapScreenState::moveRequested);
        l.controls.state()->activate(QStringLiteral("goToPlace"));
        MapPlaceSearchSheet* sheet = l.controls.placeSearchSheet();
        QVERIFY(sheet);
        // Coordinates typed as text are a valid query and give a single result at that very point.
        sheet->setQuery(QStringLiteral("-27.5, 153.1"));
        sheet->submit();
        QVERIFY(waitUntil([sheet] { return !sheet->busy(); }));
        QCOMPARE(sheet->results().size(), 1);
        // Forgets earlier requests, so the count below belongs to the choice alone.
        moves.clear();
        sheet->choose(0);
        // Before the map is drawn there is nothing to move, so the choice leaves neither a pin nor
        // a request to move.
        if (!mapReady) {
            QVERIFY(!l.controls.pinnedPlace());
            QVERIFY(moves.isEmpty());
            return;
        }
        QVERIFY(l.controls.pinnedPlace());
        QCOMPARE(l.controls.place().toMap().value("latitude").toDouble(), -27.5);
        QCOMPARE(l.controls.place().toMap().value("longitude").toDouble(), 153.1);
        QCOMPARE(moves.size(), 1);
        QCOMPARE(moves.first(), (QVariantList{-27.5, 153.1, 16.0}));
        QVERIFY(l.controls.state()->controls().placeShown);
        // A tap on the pin forgets it.
        l.controls.state()->activate(QStringLiteral("removePin"));
        QVERIFY(!l.controls.pinnedPlace());
        QVERIFY(!l.controls.place().isValid());
        QVERIFY(!l.controls.state()->controls().placeShown);
    }

    void aNewScreenDropsTheOpenDialogs()
    {
        LayersHarness l(true);
        l.h.show();
        QVERIFY(waitUntil([&l] { return l.h.screen->mapTools().context().has_value(); }));
        l.controls.state()->activate(QStringLiteral("zones"));
        l.controls.state()->activate(QStringLiteral("alerts"));
        l.controls.state()->activate(QStringLiteral("goToPlace"));
        // The three dialogs are open side by side, so launching one does not close another.
        QVERIFY(l.controls.zonesDialog() && l.controls.alertsDialog() && l.controls.placeSearchSheet());
        QSignalSpy changes(&l.controls, &MapScreenControls::geofenceDialogsChanged);
        // Detaching the screen drops the dialogs within the call, so they are checked without
        // waiting, unlike after close().
        l.controls.setScreen(nullptr);
        QVERIFY(!l.controls.zonesDialog());
        QVERIFY(!l.controls.alertsDialog());
        QVERIFY(!l.controls.placeSearchSheet());
        QVERIFY(!changes.isEmpty());
    }
};

// Hands out a class known just to this source as a QObject; the caller owns it.
std::unique_ptr<QObject> makeMapLayersPanelTest()
{
    return std::make_unique<MapLayersPanelTest>();
}

std::unique_ptr<QObject> makeMapToolLaunchersTest()
{
    return std::make_unique<MapToolLaunchersTest>();
}

} // namespace vantorel::testing

#include "test_map_tool_controls.moc"
