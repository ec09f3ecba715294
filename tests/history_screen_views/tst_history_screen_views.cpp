/*
 * Runs the location history screen in real windows against a simulated platform and reads back
 * what a person would see, tap or type. A typical case sets the simulator's answers, builds a
 * workspace from a fixture's config, loads it in a QML harness, waits for the views and then
 * checks items found by object name. Time, lifecycle and frames come from the fixture, so polls,
 * replays and work put off to the next frame move when a case says so. The simulator is shared by
 * the whole run, so its answers and faults have to be set before the screen that will read them is
 * loaded. The entry point at the end runs this class and four further test objects in one process.
 */
#include "live_map/activity/asset_activity_locations.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/history/history_analysis_panels.h"
#include "live_map/history/history_asset_details_panel.h"
#include "live_map/history/history_bookmark_flow.h"
#include "live_map/history/history_compare_flow.h"
#include "live_map/history/history_date_controls.h"
#include "live_map/history/history_event_controls.h"
#include "live_map/history/history_graph_panels.h"
#include "live_map/history/history_map_marks_view.h"
#include "live_map/history/history_replay_link.h"
#include "live_map/history/history_report_panel.h"
#include "live_map/history/history_route_card.h"
#include "live_map/history/history_screen_replay.h"
#include "live_map/history/history_screen_view.h"
#include "live_map/history/history_tab_item.h"
#include "live_map/history/history_trip_address_lookups.h"
#include "live_map/history/history_trips_panel.h"
#include "live_map/history/history_trips_stops_content.h"
#include "live_map/history/native_history_workspace.h"
#include "live_map/history_data/history_route_geometry.h"
#include "live_map/history_replay/history_bookmarks.h"
#include "live_map/history_replay/history_event_index.h"
#include "live_map/history_replay/history_replay_controller.h"
#include "live_map/sync/map_view_preferences.h"
#include "navigation/route.h"
#include "navigation/route_frame.h"
#include "navigation/route_stack.h"
#include "prestart_screens/answers/native_prestart_workspace.h"

#include "core/en_au_format.h"
#include "desktop/native_tab_scopes.h"
#include "history_screen/history_harness.h"
#include "prestart/ui/prestart_theme.h"
#include "support/qml/colour_contrast.h"
#include "support/qml/history_screen_qml.h"
#include "support/qml/popup_tap_probe.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/platform/fake_platform.h"
#include "support/saved_setting.h"

#include <QGuiApplication>
#include <algorithm>
#include <functional>
#include <cmath>
#include <QPointer>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QSet>
#include <QTest>

// Declared at global scope because they name functions outside the test namespace; moved inside it
// they would name different functions that nothing defines. initTestCase calls both once so that
// the pre-start page's QML types are known before a case pushes that page.
void qml_register_types_Vantorel_PrestartParts();
void qml_register_types_Vantorel_PrestartAnswers();

namespace vantorel::testing {

// Each factory hands back its test object as a plain QObject, which is what QTest::qExec takes, so
// main can own and run the object without knowing its class.
std::unique_ptr<QObject> makeBeaconLocationHistoryViewsTest();
std::unique_ptr<QObject> makeHistoryEventControlsTest();
std::unique_ptr<QObject> makeHistoryInvestigationTest();
std::unique_ptr<QObject> makeHistoryViewModelsTest();

namespace {

// A page compiled into the program's resources, so loading it needs no file beside the test. Cases
// that want the shared waiting go through loadScreen; those that must see the screen before its
// first read is in, or wait for more than that, load this URL themselves.
const QUrl screenUrl(QStringLiteral("qrc:/Vantorel/LiveMapHistory/AssetHistoryScreen.qml"));

/// The history screen as the home of a route stack, as a page pushed over a map shows it.
const QByteArray screenInNavigator = R"(
import QtQuick
import Vantorel.Navigation
import Vantorel.LiveMapHistory
Navigator {
    id: nav
    required property QtObject workspace
    home: AssetHistoryScreen {
        objectName: "history-home"
        workspace: nav.workspace
    }
})";

/// A pre-start page's client whose session the platform no longer takes.
class ExpiredPrestartClient final : public NativePrestartTabClient
{
public:
    // A made-up origin is enough here: the session check below throws before the page has a
    // session to read answers with.
    QUrl origin() const override { return QUrl(QStringLiteral("https://fleet.example")); }
    QCoro::Task<> verifySession() override
    {
        // The exact sentence matters, as the page's failure text is compared with it word for
        // word. needsSignIn is what marks the failure as an expired sign-in, whose report is then
        // counted by the case that uses this client.
        throw LiveMapException(QStringLiteral("Sign in again to open location history."),
                               LiveMapException::Details{.needsSignIn = true});
        // Not reached, but its presence turns the function into a coroutine. Without it the
        // exception would leave the call itself; with it the exception is kept in the task and
        // surfaces where the task is awaited, which is how a real refused session arrives.
        co_return;
    }
    QCoro::Task<qint64> fetchOwnProfileId() override { co_return 0; }
    std::unique_ptr<NativePrestartAnswersApi> answersApi(const QString&, NativePrestartAnswersApi::IsCurrent) override
    {
        // There is no answers reader to offer: the page is expected to stop at the session check,
        // and the case that uses this client counts clients and failed loads, not answers.
        return nullptr;
    }
    void close() override { }
};

/// The history screen over `workspace`, once its first read is in.
bool loadScreen(QmlHarness& harness, NativeHistoryWorkspace& workspace)
{
    // The load is tried first, and a failed load ends the call without waiting. The workspace is
    // handed over as a bare QObject pointer, so it has to outlive the harness. Callers get that by
    // declaring the workspace before the harness, since locals are destroyed in reverse order.
    return harness.load(screenUrl, {{"workspace", QVariant::fromValue<QObject*>(&workspace)}})
        && waitUntil([&] { return workspace.screen()->viewsReady(); }, 30000);
}

/// One history tab's host on the simulator over the screen harness's client, clock, lifecycle
/// and frames, with the requests it stores back and its closes counted.
struct WorkspaceFixture
{
    // Held by reference and shared between cases, so the fixture must not outlive the simulator.
    // It is declared before the harness below because members are built in declaration order.
    SimulatorFixture& sim;
    HistoryHarness h;
    // Filled by the callback that config installs, in the order the workspace reports its
    // requests. Cases look at the last entry to learn what the tab would be restored with.
    QList<NativeHistoryTabRequest> stored;
    // Raised by the close callback in config, so a case can tell one close from none or from two.
    int closes = 0;

    explicit WorkspaceFixture(SimulatorFixture& fixture)
        : sim(fixture)
        , h(fixture)
    { }

    /// `as`: the user the tab's client signs in as (the screen harness's by default).
    NativeHistoryWorkspaceConfig config(const QString& label, HistoryPanelType panel = HistoryPanelType::Gauges,
                                        std::optional<QDate> day = std::nullopt, SimClient* as = nullptr,
                                        std::optional<QString> clientId = std::nullopt)
    {
        // Starts from default options and changes just the panel. The request is built here, when
        // config is called, so a case that wants another option, such as satellite imagery,
        // changes the returned config before the workspace is made from it.
        NativeHistoryTabRequest::Options options;
        options.initialPanel = panel;
        // Without a day the tab opens on the harness's today, which follows the test clock and not
        // the computer's date. The client id is moved in because it is a by-value parameter with
        // no later use in this function.
        NativeHistoryTabRequest request(h.screen.assetId, label, std::move(clientId), day.value_or(h.today()), options);
        // Falls back to the harness's own client. The pointer is captured by the factory below, so
        // a client passed by a case has to live as long as the workspace that may call the
        // factory.
        SimClient* user = as ? as : &h.client;
        // The fields are filled by position: the API factory, the request, the callback for stored
        // requests, one field left at its default, the close callback and the screen's services.
        // The lambdas capture this fixture, so it must stay where it is and outlive the workspace;
        // copying the fixture would leave them pointing at the first one.
        return NativeHistoryWorkspaceConfig{
            [this, user](std::optional<QString>) {
                // A new API object for each call, reading the chosen user's session but timed by
                // the harness client's clock even when another user is given. Cases that space
                // address lookups by advancing that clock rely on this.
                return std::make_unique<LiveMapApi>(QUrl(sim.origin()), user->session.reader(),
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
    // Kept outside the predicate so that the pointer from the latest poll survives it. A list that
    // is rebuilt while waiting replaces its items, and an earlier pointer would then be stale.
    QQuickItem* found = nullptr;
    // The result of the wait is dropped on purpose of the return value: after a time-out the
    // function still returns the last item found, which can be null or an item that is there but
    // hidden. A caller that needs visibility proved checks isVisible as well, as tap does.
    waitUntil([&] { return (found = harness.findInWindow(name)) != nullptr && found->isVisible(); });
    return found;
}

/// "Truck 7"'s day in a wide window, played through the screen's replay bar.
struct ReplayScreen
{
    // The order of these members carries meaning twice. The workspace reads the fixture and the
    // harness shows the workspace, so they are built in that order and torn down in reverse. Cases
    // also unpack the struct with a structured binding of five names, so a member added or moved
    // here changes what those names stand for or stops them compiling.
    WorkspaceFixture f;
    NativeHistoryWorkspace workspace;
    QmlHarness harness;
    HistoryReplayLink* link = nullptr;
    HistoryReplayController* replay = nullptr;

    // 1280 wide gives the layout with the rail, where the gauges view carries the full replay bar
    // that load waits for.
    explicit ReplayScreen(SimulatorFixture& sim)
        : f(sim)
        , workspace(f.config(QStringLiteral("Truck 7")))
        , harness(QSize(1280, 800))
    { }

    /// Loads the screen and waits for its full bar over a controller.
    bool load()
    {
        // Must have returned true before link or replay is used: both pointers stay null until
        // here, and they borrow objects that belong to the loaded screen.
        if (!loadScreen(harness, workspace))
            return false;
        // Found by type through the object tree under the root. This works because the link is a
        // QML object declared in the screen; items made by repeaters would not be found this way.
        link = harness.root()->findChild<HistoryReplayLink*>();
        if (!link || !waitForItem(harness, QStringLiteral("history-replay-bar")))
            return false;
        // Read only after the bar is up, because the controller belongs to the loaded history and
        // the link can exist before there is one. A history that gives no controller makes load
        // fail here instead of crashing a case later.
        replay = link->replay()->controller();
        return replay != nullptr;
    }
};

/// "Truck 7"'s yesterday, a whole working day with its speeding, in a wide window in `panel`'s view.
struct YesterdayScreen
{
    // Built in this order so that the harness, which holds the QML over the workspace, goes first
    // when a case ends, then the workspace, then the fixture its callbacks point into.
    WorkspaceFixture f;
    NativeHistoryWorkspace workspace;
    QmlHarness harness;
    // These three are borrowed from the loaded screen and stay null until load has succeeded.
    MapView* canvas = nullptr;
    HistoryMapLink* map = nullptr;
    HistoryReplayLink* link = nullptr;

    // The day is worked out from the fixture's own clock, which is possible in the initialiser
    // list because the fixture is the first member and already built.
    YesterdayScreen(SimulatorFixture& sim, HistoryPanelType panel)
        : f(sim)
        , workspace(f.config(QStringLiteral("Truck 7"), panel, f.h.today().addDays(-1)))
        , harness(QSize(1280, 800))
    { }

    /// Loads the screen and waits for its section, its map and a replay over the history.
    bool load()
    {
        // The base wait covers the history's own views. The waits that follow are for things that
        // may arrive later: the section the platform prepares, and the replay controller.
        if (!loadScreen(harness, workspace))
            return false;
        AssetHistoryScreenState& screen = *workspace.screen();
        // Both conditions are checked in one poll, so the moment it passes has the views ready and
        // no section on its way at the same time.
        if (!waitUntil([&] { return screen.viewsReady() && !screen.analysisLoading(); }, 30000))
            return false;
        // The map is found by object name in the window, the two links by type under the root. The
        // map itself moves between layout slots, but it stays one item, so the pointer holds
        // across a change of view.
        canvas = qobject_cast<MapView*>(harness.findInWindow(QStringLiteral("history-map")));
        map = harness.root()->findChild<HistoryMapLink*>();
        link = harness.root()->findChild<HistoryReplayLink*>();
        // The pointers are checked before the wait, whose predicate goes through link. With one
        // missing the function returns false at once.
        return canvas && map && link && waitUntil([&] { return link->replay()->controller() != nullptr; }, 30000);
    }
};

/// The same day in the speeding view.
struct SpeedingScreen : YesterdayScreen
{
    // Adds no state, just the panel, so that load below can add the wait this view needs.
    explicit SpeedingScreen(SimulatorFixture& sim)
        : YesterdayScreen(sim, HistoryPanelType::Speeding)
    { }

    /// Also waits for the asset's context: once it lands the report is asked again with the
    /// context's default limit, which gives other stretches than the first answer.
    bool load()
    {
        // Hides the base function and does not override it, as neither is virtual. A case for
        // which no context will arrive calls the base load by its qualified name, since the wait
        // below could not end for it.
        if (!YesterdayScreen::load())
            return false;
        AssetHistoryScreenState& screen = *workspace.screen();
        // Having a context is not enough: the report for its limit must be back too. Stretches
        // read before that would belong to an answer about to be replaced, and their keys and
        // counts would no longer match the map.
        return waitUntil([&] { return screen.context().has_value() && !screen.analysisLoading(); }, 30000);
    }
};

/// Every item drawn below `root`, through the visual tree (repeaters' items have no object parent).
QList<QQuickItem*> drawnItems(QQuickItem* root)
{
    // Depth first, each item before its own children and siblings in stacking order, so a label
    // comes before the value laid out after it. The root itself is left out. Hidden items are
    // included, and callers that count what is seen check isVisible themselves.
    QList<QQuickItem*> out;
    for (QQuickItem* child : root->childItems()) {
        out.append(child);
        out.append(drawnItems(child));
    }
    return out;
}

/// Whether the item named `name` is hidden or gone, waiting for it.
bool gone(QmlHarness& harness, const QString& name)
{
    // The item is looked up again at each poll, since it may be destroyed while waiting and a kept
    // pointer would dangle. A missing item counts as gone; an item still shown when the wait runs
    // out gives false.
    return waitUntil([&] {
        QQuickItem* item = harness.findInWindow(name);
        return !item || !item->isVisible();
    });
}

/// A tap at the middle of the item, through the window, as a pointer would.
bool tap(QmlHarness& harness, const QString& name)
{
    // The first look-up waits for the item to appear; the one after the frame does not wait again.
    // True means that the click was sent to the window, not that the control reacted, so a case
    // checks the effect itself.
    QQuickItem* item = waitForItem(harness, name);
    // Checked again because waitForItem can return an item that stayed hidden until the time ran
    // out, and a click on its place would land on whatever lies there.
    if (!item || !item->isVisible())
        return false;
    // Laid out first: a popup's rows and grids place their children when the frame is made.
    if (!harness.waitForFrame())
        return false;
    // A list rebuilt meanwhile has replaced its rows.
    item = harness.findInWindow(name);
    // No second wait: an item that vanished between the two look-ups makes the tap fail, which
    // shows up in the case as a failed check at the tap itself.
    if (!item || !item->isVisible())
        return false;
    // The middle in the item's own coordinates, mapped to the window's. An item of 40 by 20 placed
    // at 100, 50 is hit at 120, 60. Parts that are scrolled or clipped away are not corrected for,
    // so a marker outside the map has to be brought into view before it is tapped.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    // Sent to the window and not to the item, so the topmost item at that point takes it. A popup
    // or card lying over the target therefore makes the case fail, as it would block a person.
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
    return true;
}

// Gives -1 when the map's link is missing, so a wait for more than zero lines goes on waiting
// while the screen is still being built.
int lineCount(QmlHarness& harness)
{
    auto* link = harness.root()->findChild<HistoryMapLink*>();
    return link ? link->lineCount() : -1;
}

/// A history of one record a minute from 2024-05-01 00:00 UTC with the ignition on and no
/// addresses: "." moves 500 m east, "s" stays, "p" moves 500 m east and parks (ignition off).
QByteArray unaddressedHistory(const QString& layout)
{
    // An empty layout gives an empty list of records, which is how a case gets a history with
    // nothing in it.
    Json features = Json::array();
    double east = 0;
    const QDateTime base = QDateTime::fromString(QStringLiteral("2024-05-01T00:00:00Z"), Qt::ISODate);
    // One record for each character, with its index as the id and as the minute. For "....p" this
    // makes five records at minutes 0 to 4.
    for (qsizetype i = 0; i < layout.size(); ++i) {
        // The first record stays at the start whatever its letter, as there is nothing to have
        // moved from. For "....p" the distances east are 0, 500, 1000, 1500 and 2000 m; an "s"
        // repeats the distance of the record before.
        if (i > 0 && layout.at(i) != u's')
            east += 500;
        // Turns metres into degrees of longitude at the fixed latitude of 27.5 south, where a
        // degree is shorter than at the equator by the cosine of the latitude. 111195 × 0.887 is
        // about 98631 m for a degree, so a step of 500 m is about 0.00507 degrees.
        const double lon = 153.0 + east / (111195.0 * std::cos(27.5 * M_PI / 180));
        // The ignition is on for "." and "s" alike; only "p" turns it off. No address is given in
        // the properties, so a view that wants to name a place has to look it up.
        features.push_back({{"type", "Feature"},
                            {"id", i},
                            {"geometry", {{"type", "Point"}, {"coordinates", {lon, -27.5}}}},
                            {"properties",
                             {{"record_time", base.addSecs(60 * i).toString(Qt::ISODate).toStdString()},
                              {"ignition_input_status", layout.at(i) != u'p'}}}});
    }
    // Wrapped in the same envelope as the platform's history answer, so it can stand in for one
    // through answerRaw.
    return QByteArray::fromStdString(
        Json{{"data", {{"device_records_geojson", {{"type", "FeatureCollection"}, {"features", features}}}}}}.dump());
}

/// The first shown row of a kind: its position among the shown rows and its item key.
std::pair<int, QString> shownRow(HistoryTripsStopsPanelState& panel, const QString& kind)
{
    // Walks the list as the view shows it, where rows of other types, such as headings, may sit
    // between the cards. The first card of the kind wins.
    for (const QVariant& value : panel.items()) {
        const QVariantMap item = value.toMap();
        // The row number is the card's place among the shown rows and so an index into the
        // report's rows for the same filter. The key is the object name of the drawn card, from
        // which cases build the names of its buttons by adding "-toggle" or "-show".
        if (item.value(QStringLiteral("type")).toString() == u"row"
            && item.value(QStringLiteral("key")).toString().startsWith(QStringLiteral("history-trips-stops-card-") + kind))
            return {item.value(QStringLiteral("row")).toInt(), item.value(QStringLiteral("key")).toString()};
    }
    // No card of that kind: the negative row is what cases check before they use the pair, as an
    // index of -1 into the rows would stop the program.
    return {-1, {}};
}

/// An analysis view's rows as "key=text", in order.
QStringList panelItems(const QObject& state)
{
    // Takes the state as a QObject and reads its "items" property, so the trips view's state and
    // the report views' state can share it although their classes differ.
    QStringList out;
    // An item without a text still gives its key with nothing after the "=", so a search for a key
    // finds it. The "=" also lets a caller tell a key that ends there from a longer one:
    // "history-trip-1=" does not match "history-trip-10=".
    for (const QVariant& item : state.property("items").toList())
        out.append(item.toMap().value("key").toString() + u'=' + item.toMap().value("text").toString());
    return out;
}

// The request path under which the simulator counts address lookups. Cases compare counts before
// and after a step to prove that it asked, or did not ask, for a place.
const QString reverseLookups = QString::fromLatin1(asset_activity_locations::reversePath);

// The endings of the tab names in both layouts: the narrow tabs and the rail each have an item
// called "history-tab-" plus one of these, and two cases check the same list against each.
const QStringList viewNames{"assetDetails",    "gauges",   "usageGraph", "trips",      "tripsAndStops",
                            "driverBehaviour", "speeding", "dataList",   "canbusLogs", "dataPoint"};

} // namespace

class HistoryScreenViewsTest : public QObject
{
    Q_OBJECT

private slots:
    // The history's own buttons, in a dialog over a view whose rows take taps (the bookmarks over
    // the data list): the tap is the button's alone.
    void aTapOnAButtonInAPopupIsTheButtonsAlone_data()
    {
        // Each row is a piece of QML put inside the shared probe's popup. The control has to carry
        // the object name "control" and count its clicks in root.pressed, since those are the
        // names the snippets share with the probe around them.
        QTest::addColumn<QByteArray>("control");
        QTest::newRow("text button") << QByteArray("HistoryTextButton { objectName: \"control\"; label: \"Save\"; "
                                                   "onClicked: root.pressed++ }");
        QTest::newRow("icon button") << QByteArray("HistoryIconButton { objectName: \"control\"; icon: \"close\"; "
                                                   "tip: \"Close\"; onClicked: root.pressed++ }");
    }

    void aTapOnAButtonInAPopupIsTheButtonsAlone()
    {
        QFETCH(QByteArray, control);
        // The probe gives an empty text when the tap went to the control alone, and otherwise a
        // sentence on what went wrong, which then becomes the failure message.
        const QString problem = tapInPopupReachesOnlyTheControl("import Vantorel.LiveMapHistory", control);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    // Qt Test runs this once before the first test function, wherever it stands among the slots.
    // If a check fails in here none of the test functions runs.
    void initTestCase()
    {
        // Types have to be registered before the first harness loads a page that imports them.
        registerHistoryScreenQml();
        qml_register_types_Vantorel_PrestartParts();
        qml_register_types_Vantorel_PrestartAnswers();
        // Made here and not with the member, so the simulator starts after registration and only
        // when the tests really run. It is shared by the cases that follow, as is what they leave
        // in it.
        m_sim = std::make_unique<SimulatorFixture>();
        m_sim->useAsAppPlatform();
        // Address lookups go to the simulator's map service, and so do the basemap's tiles, which
        // are kept in a cache of the test's own.
        m_serviceOrigin = SavedSetting("VANTOREL_MAP_SERVICE_ORIGIN");
        // The values found in the environment are put aside before they are replaced below. The
        // other test objects run later in this same process, so cleanupTestCase has to be able to
        // give them back.
        m_tileOrigin = SavedSetting("VANTOREL_MAP_TILE_ORIGIN");
        // Set before a screen is made, so that no map or lookup in these cases can start out with
        // another origin.
        qputenv("VANTOREL_MAP_SERVICE_ORIGIN", m_sim->origin().toUtf8());
        qputenv("VANTOREL_MAP_TILE_ORIGIN", m_sim->origin().toUtf8());
        // Without a directory of its own the tile cache could be shared with other runs, and tiles
        // kept there would count as loaded with no request made. Better to stop the whole run
        // here.
        QVERIFY(m_cache.isValid());
        // Qt's standard paths put an application's cache under this variable on Linux. The
        // directory is removed with the test object, so a run starts with no tiles kept.
        qputenv("XDG_CACHE_HOME", m_cache.path().toUtf8());
    }

    void init()
    {
        // Runs before each test function and again before each of its data rows. A failed check
        // leaves its function at once and skips any clearing at its end, so clearing up here keeps
        // one row's faults out of the next.
        m_sim->control().clearFaults();
        // Back to sections that are ready on the first ask; the case about pending sections sets
        // its own count after this.
        m_sim->control().setAnalysisPending(0);
    }

    void cleanupTestCase()
    {
        // The simulator goes first, while the environment still names it, and only then are the
        // two origins put back for the test objects that main runs after this one.
        m_sim.reset();
        m_serviceOrigin.restore();
        m_tileOrigin.restore();
    }

    void theMapDrawsItsBasemapTiles()
    {
        // The order of these three is the pattern of the whole file: the workspace calls back into
        // the fixture, and the QML in the harness points at the workspace. Locals are destroyed in
        // reverse, so the page is gone before what it shows.
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7")));
        QmlHarness harness(QSize(1280, 800));
        QVERIFY(loadScreen(harness, workspace));
        // A cast that gives null both when the item is missing and when it is of another class;
        // the check after it covers the two.
        auto* map = qobject_cast<MapView*>(harness.findInWindow(QStringLiteral("history-map")));
        QVERIFY(map);
        // The tab gives no token: the screen's own read of the map page brings it, and the
        // simulator's tile service answers only that token with the map page as Referer.
        QVERIFY(waitUntil([&] { return map->loadedTileCount() >= 1 && map->pendingTileCount() == 0; }, 30000));
        // The notice of failed tiles is put off to the frame after the failure. Without this step
        // the next check would pass even if tiles had failed, as the notice would still be
        // waiting.
        f.h.frame();
        QVERIFY(!workspace.screen()->tileFailureShown());
        // Shows where the token came from: the request given to the tab holds none, so a token on
        // the screen must have been read from the map page.
        QVERIFY(workspace.screen()->tileToken().startsWith(u"pk."));
    }

    // What a person reads on the history screen at each width, in each view it opens with.
    void theScreenReadsAtEveryWidth_data()
    {
        QTest::addColumn<HistoryPanelType>("panel");
        // A preset range instead of the day: the range box shows its two dates.
        QTest::addColumn<QString>("preset");
        // The data point view is left out of the list; it has cases of its own further on. An
        // empty preset keeps the row on the single day that the screen opens with.
        for (const HistoryPanelType panel :
             {HistoryPanelType::AssetDetails, HistoryPanelType::Gauges, HistoryPanelType::UsageGraph,
              HistoryPanelType::Trips, HistoryPanelType::TripsAndStops, HistoryPanelType::DriverBehaviour,
              HistoryPanelType::Speeding, HistoryPanelType::CanbusLogs, HistoryPanelType::DataList})
            QTest::newRow(qPrintable(historyPanelName(panel))) << panel << QString();
        // A range brings the two dates into the range box, the widest text it has to hold, which
        // the rows on a single day do not show.
        QTest::newRow("trips over the last 7 days") << HistoryPanelType::Trips << QStringLiteral("7d");
    }

    void theScreenReadsAtEveryWidth()
    {
        QFETCH(HistoryPanelType, panel);
        QFETCH(QString, preset);
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7"), panel));
        QmlHarness harness(QSize(1600, 900));
        QVERIFY(loadScreen(harness, workspace));
        // The preset is chosen once the first day is up, so the screen goes through a real change
        // of range and does not start in one.
        if (!preset.isEmpty()) {
            AssetHistoryScreenState& screen = *workspace.screen();
            screen.dateControls()->choosePreset(preset);
            // The range has to be in place, the reload over and the views rebuilt. Checking
            // viewsReady alone could pass on the day that was loaded before the preset.
            QVERIFY(waitUntil([&] { return screen.hasRangeWindow() && !screen.loading() && screen.viewsReady(); }, 30000));
        }
        // Three things are set: the name used in the findings, the texts that may be cut short,
        // and the items that may overlap or lack contrast. Each name in the two lists lifts a rule
        // for that item alone, so a name added here hides real findings about it.
        ScreenCheckRules rules{
            QStringLiteral("history ") + historyPanelName(panel),
            // The range box's row is 430 wide, its dates on one line with an ellipsis; its
            // tooltip holds the whole range.
            {QStringLiteral("history-range-text")},
            // The route's marks lie where the asset was: two on one place is the data, not the
            // layout. The map's wordmark is a logotype, which needs no contrast, over tiles that
            // are still coming in.
            {QStringLiteral("history-first-location"), QStringLiteral("history-last-location"),
             QStringLiteral("history-speeding-peak-*"), QStringLiteral("history-map-mapbox-logo")},
        };
        // A tab beside the workspace's open menu (265 px) in a window of 1100 and of 1600.
        rules.alsoAt = {835, 1335};
        // The sweep resizes one loaded screen through the widths, including the two added above:
        // 1100 less the menu's 265 is 835, and 1600 less 265 is 1335. It gives one line for each
        // finding, so an empty list is a pass and the joined list is the message.
        const QStringList found = ScreenCheck::sweep(harness, rules, {QStringLiteral("light")});
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void prestartAnswersOpenInTheWorkspace_data()
    {
        // "refuses" and "none" both open nothing but differ in what the person is told: a
        // workspace that says no gets a message on the screen's bar, while a missing workspace and
        // page reader leave it silent.
        QTest::addColumn<QString>("workspace"); // "opens", "refuses" or "none"
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("message");
        QTest::newRow("a workspace that opens the tab") << "opens" << true << "";
        QTest::newRow("a workspace that refuses it") << "refuses" << false
                                                      << "Pre-start answers are unavailable in this workspace.";
        QTest::newRow("no workspace: nothing to push") << "none" << false << "";
    }

    void prestartAnswersOpenInTheWorkspace()
    {
        QFETCH(QString, workspace);
        QFETCH(bool, opened);
        QFETCH(QString, message);
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace host(f.config(QStringLiteral("Truck 7")));
        QmlHarness harness(QSize(1280, 800));
        QVERIFY(loadScreen(harness, host));
        // The loaded root has to be an item, as it is about to be moved under another parent in
        // the window.
        auto* view = qobject_cast<QQuickItem*>(harness.root());
        QVERIFY(view);
        // The tab's scopes around the screen, as the shell wraps a tab's content.
        NativeTabScopeItem scopes;
        scopes.setSize(QSizeF(1280, 800));
        scopes.setParentItem(harness.window()->contentItem());
        // A scope is looked for among the items around the screen, so the screen is put inside the
        // scope item. With "none" the scope item is still there but holds no pre-start scope,
        // which is the state of a screen outside a workspace.
        view->setParentItem(&scopes);
        QList<NativePrestartTabRequest> asked;
        if (workspace != u"none") {
            NativePrestartTabsScope scope;
            scope.onOpen = std::make_shared<const std::function<bool(const NativePrestartTabRequest&)>>(
                [&, accept = workspace == u"opens"](const NativePrestartTabRequest& request) {
                    asked.append(request);
                    return accept;
                });
            // The scope is shared as a constant object, so the callback has to be in place before
            // it is handed over.
            scopes.setPrestartScope(std::make_shared<const NativePrestartTabsScope>(scope));
        }
        auto* answers = harness.root()->findChild<HistoryPrestartAnswers*>();
        QVERIFY(answers);
        // The returned value is the workspace's answer, passed on to the caller; without a
        // workspace it is false.
        QCOMPARE(answers->open(QStringLiteral("77")), opened);
        // A workspace that refuses has still been asked, and asked once: the refusal must come
        // from it and not from a check made beforehand.
        QCOMPARE(asked.size(), workspace == u"none" ? 0 : 1);
        if (!asked.isEmpty()) {
            QCOMPARE(asked.first().prestartId(), QStringLiteral("77"));
            // The label is the one the tab was opened with, so the new tab can be titled without
            // another read.
            QCOMPARE(asked.first().assetLabel(), QStringLiteral("Truck 7"));
        }
        HistoryMessageBar& bar = *host.screen()->messageBar();
        // The bar shows in the refused case alone. Checking the text as well as the flag makes
        // sure that no earlier message is being looked at.
        QCOMPARE(bar.shown(), !message.isEmpty());
        QCOMPARE(bar.text(), message);
        // An id the request refuses asks nothing.
        QVERIFY(!answers->open(QStringLiteral("077")));
        // The count is what it was before "077", so the id with a leading zero was turned down
        // while the request was being made, before the workspace could see it.
        QCOMPARE(asked.size(), workspace == u"none" ? 0 : 1);
        // Put back under the window's own content, since the scope item is the next local to be
        // destroyed and the harness still has to take its page down in the usual way.
        view->setParentItem(harness.window()->contentItem());
    }

    // Without a workspace around the screen the answers open as a page pushed over it, reading
    // through the history's pre-start reader, and an expired sign-in there is told through the
    // history's own once-only report; a history without a reader pushes nothing.
    void prestartAnswersOutsideAWorkspacePushAPage_data()
    {
        QTest::addColumn<bool>("reader");
        QTest::newRow("a reader: the page over the history") << true;
        QTest::newRow("no reader: nothing") << false;
    }

    void prestartAnswersOutsideAWorkspacePushAPage()
    {
        QFETCH(bool, reader);
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspaceConfig config = f.config(QStringLiteral("Truck 7"));
        int expiries = 0;
        // Counts the reports that would send a person to sign in again. The case goes on to show
        // that a second failure adds none.
        config.onSessionExpired = [&] { ++expiries; };
        QList<NativePrestartTabRequest> read;
        int clients = 0;
        if (reader) {
            // Setting this function is what makes the history able to show the page itself. It
            // fills in how the page gets its client and leaves the rest of the inputs as the
            // history prepared them.
            config.prestartPage = [&](const NativePrestartTabRequest& request, NativePrestartWorkspaceInputs& inputs) {
                read.append(request);
                // Called by the page when it loads, so the number of clients is the number of
                // loads that got this far. The counter is captured by reference and outlives the
                // page, which is shown by a harness declared after it.
                inputs.createApi = [&]() -> std::unique_ptr<NativePrestartTabClient> {
                    ++clients;
                    return std::make_unique<ExpiredPrestartClient>();
                };
            };
        }
        // The config is moved in, so later checks read the request from the workspace and not from
        // this variable.
        NativeHistoryWorkspace host(std::move(config));
        QmlHarness harness(QSize(1280, 800));
        // Loaded inside a navigator, unlike the other cases, because a page can be pushed only
        // where the screen sits on a route stack.
        QVERIFY(harness.loadInline(screenInNavigator, {{"workspace", QVariant::fromValue<QObject*>(&host)}}));
        QVERIFY(waitUntil([&] { return host.screen()->viewsReady(); }, 30000));
        auto* screenItem = qobject_cast<QQuickItem*>(harness.findInWindow(QStringLiteral("history-home")));
        QVERIFY(screenItem);
        // The screen's own route is the home of the stack. Going through it gives the stack that
        // the answers page will be pushed onto, which the checks then follow by depth.
        Route* home = Navigation::routeOf(screenItem);
        QVERIFY(home && home->stack());
        RouteStack& stack = *home->stack();
        auto* answers = screenItem->findChild<HistoryPrestartAnswers*>();
        QVERIFY(answers);

        // The same value as the row's reader flag: the ask succeeds exactly when there is a page
        // to show.
        QCOMPARE(answers->open(QStringLiteral("77")), reader);
        QCOMPARE(stack.depth(), reader ? 2 : 1);
        QCOMPARE(read.size(), reader ? 1 : 0);
        // Neither row puts up a message. With a reader the page itself is the answer, and without
        // one the screen stays silent, as the data rows say.
        QVERIFY(!host.screen()->messageBar()->shown());
        if (!reader)
            return;
        // The pushed page is found by its route name, which shows that the right page is on top
        // and not just some second page.
        QCOMPARE(stack.top()->name(), QStringLiteral("/prestart/answers"));
        QCOMPARE(read.at(0).prestartId(), QStringLiteral("77"));
        QCOMPARE(read.at(0).assetId(), host.request().assetId());
        QCOMPARE(read.at(0).assetLabel(), QStringLiteral("Truck 7"));
        // The page loads at once; the refused session fails it and is told once, also after Retry.
        auto* page = qobject_cast<NativePrestartWorkspaceState*>(
            stack.top()->properties().value(QStringLiteral("state")).value<QObject*>());
        QVERIFY(page);
        // Waits for one numbered load to fail. The second load ends in the same sentence as the
        // first, so without the generation a wait after Retry could be met by the failure already
        // on show.
        const auto failedLoad = [&](int generation) {
            return waitUntil([&] {
                return page->generation() == generation && !page->loading()
                    && page->failure() == QStringLiteral("Sign in again to open location history.");
            });
        };
        QVERIFY(failedLoad(1));
        QCOMPARE(clients, 1);
        // One load, one client, one report. These are the numbers that the second load is compared
        // with.
        QCOMPARE(expiries, 1);
        QQuickItem* retry = nullptr;
        // The button appears once the page has drawn its failure, so it is waited for. The pointer
        // is set inside the predicate and is good only when the wait succeeds.
        QVERIFY(waitUntil([&] { return (retry = harness.findInWindow(QStringLiteral("native-prestart-retry"))); }));
        // Raises the button's signal directly, which tests what Retry does without depending on
        // where it stands on the page.
        QVERIFY(QMetaObject::invokeMethod(retry, "clicked"));
        QVERIFY(failedLoad(2));
        // Retry makes a new client and meets the refused session again, yet the count of reports
        // stays at one: the history reports an expired sign-in once for its whole life, not once
        // for each page load.
        QCOMPARE(clients, 2);
        QCOMPARE(expiries, 1);

        // Its own back closes it, and a second ask opens it again.
        stack.top()->pop();
        // Waited for, since the page may leave the stack a little after it is asked to close.
        QVERIFY(waitUntil([&] { return stack.depth() == 1; }));
        // Another id on purpose: it shows that the page pushed now belongs to the new ask and is
        // not the first one brought back.
        QVERIFY(answers->open(QStringLiteral("78")));
        QCOMPARE(stack.depth(), 2);
        QCOMPARE(read.last().prestartId(), QStringLiteral("78"));
        stack.top()->pop();
        QVERIFY(waitUntil([&] { return stack.depth() == 1; }));
    }

    void theDataListSplitFollowsItsDivider_data()
    {
        // 1190 wide with the rail leaves a split of 1014, so 1000 to share: 0.36 to 0.72.
        QTest::addColumn<double>("from");
        // The window's 1190 less the rail's 176 is 1014, and the divider takes 14 of it. A key
        // moves the share by 0.04: Left from 0.50 gives 0.46, while Right from 0.70 would give
        // 0.74 and is held at 0.72, which leaves the map 280 of the 1000.
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("to");
        QTest::newRow("Right from 0.70 stops at the highest") << 0.70 << int(Qt::Key_Right) << 0.72;
        QTest::newRow("Right at the highest stays") << 0.72 << int(Qt::Key_Right) << 0.72;
        QTest::newRow("Left from 0.38 stops at the lowest") << 0.38 << int(Qt::Key_Left) << 0.36;
        QTest::newRow("Left a step") << 0.50 << int(Qt::Key_Left) << 0.46;
        QTest::newRow("Home resets") << 0.40 << int(Qt::Key_Home) << 0.66;
        // A key that the divider has no use for must leave the share as it was. Up is the nearest
        // mistake, as the usage graph's divider does take it.
        QTest::newRow("another key changes nothing") << 0.50 << int(Qt::Key_Up) << 0.50;
    }

    void theDataListSplitFollowsItsDivider()
    {
        QFETCH(double, from);
        QFETCH(int, key);
        QFETCH(double, to);
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7"), HistoryPanelType::DataList));
        QmlHarness harness(QSize(1190, 800));
        QVERIFY(loadScreen(harness, workspace));
        AssetHistoryScreenState& screen = *workspace.screen();
        // The starting share is set on the screen's state and not by dragging, so each row starts
        // from an exact number.
        screen.setDataListShare(from);
        f.h.frame();
        QVERIFY(harness.waitForFrame());
        QQuickItem* divider = waitForItem(harness, QStringLiteral("history-data-list-divider"));
        QVERIFY(divider);
        // The widths below are worked out with this divider width, so it is checked first; with
        // another width the later differences would be hard to read.
        QCOMPARE(divider->width(), 14.0);
        divider->forceActiveFocus();
        // Keys go to the item with the keyboard focus. Checking it here tells a divider that
        // cannot take focus from one that ignores the key.
        QVERIFY(divider->hasActiveFocus());
        QTest::keyClick(harness.window(), Qt::Key(key));
        // Compared with a small tolerance because the share is a sum of decimal steps, which
        // floating point does not hold exactly.
        QVERIFY(qAbs(screen.dataListShare() - to) < 1e-9);
        QVERIFY(harness.waitForFrame());
        QQuickItem* list = harness.findInWindow(QStringLiteral("history-desktop-inspector"));
        QQuickItem* map = harness.findInWindow(QStringLiteral("history-desktop-map"));
        // The drawn widths are checked too, since the state could be right with the layout not
        // following it. With a share of 0.46 the list is 460 wide and the map 540, each within
        // half a pixel.
        QVERIFY(qAbs(list->width() - 1000 * to) < 0.5);
        QVERIFY(qAbs(map->width() - (1000 - 1000 * to)) < 0.5);
        // The map starts right where the divider ends, so no gap or overlap has been hidden by two
        // widths that happen to add up.
        QCOMPARE(map->x(), divider->x() + 14);
        if (key == Qt::Key_Home)
            harness.saveScreenshot(QStringLiteral("history-data-list-split"));

        // A narrower window holds the share within its own limits and leaves the one set.
        auto* view = qobject_cast<QQuickItem*>(harness.root());
        // Only the page's root is narrowed, not the window. At 800 there is no rail, so 786 are
        // left to share, and the map's smallest width of 280 leaves the list at most 506. A share
        // of 0.72 would ask for about 566 and is held there.
        view->setWidth(800);
        QVERIFY(harness.waitForFrame());
        QVERIFY(list->width() <= 786 - 280 + 0.5);
        // The limit applies to what is drawn, not to what is stored. Writing the held value back
        // would make the next check fail, as the wider screen could not return to the person's
        // choice.
        QVERIFY(qAbs(screen.dataListShare() - to) < 1e-9);
        view->setWidth(1190);
        QVERIFY(harness.waitForFrame());
        // Wide again, the list is back at the share that was set, with no key pressed in between.
        QVERIFY(qAbs(list->width() - 1000 * to) < 0.5);
    }

    void theFullScreenModesHideTheMap_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("mode"); // "graph" or "list"
        QTest::addColumn<QString>("collapseTip");
        // The three widths give three layouts: from 1100 the rail, from 720 the selector, and
        // below that the narrow column. The graph and the list return to different places, which
        // their collapse buttons name differently.
        QTest::newRow("the graph, wide") << 1280 << "graph" << "Return to map and history";
        QTest::newRow("the graph, narrow") << 420 << "graph" << "Return to map and history";
        QTest::newRow("the data list, wide with the rail") << 1280 << "list" << "Return to map and data list";
        QTest::newRow("the data list, wide with the selector") << 900 << "list" << "Return to map and data list";
        QTest::newRow("the data list, narrow") << 420 << "list" << "Return to map and data list";
    }

    void theFullScreenModesHideTheMap()
    {
        QFETCH(int, width);
        QFETCH(QString, mode);
        QFETCH(QString, collapseTip);
        const bool graph = mode == u"graph";
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(
            QStringLiteral("Truck 7"), graph ? HistoryPanelType::UsageGraph : HistoryPanelType::DataList));
        QmlHarness harness(QSize(width, 800));
        QVERIFY(loadScreen(harness, workspace));
        AssetHistoryScreenState& screen = *workspace.screen();
        // Lets the work waiting for the frame run, so the sizes read next are settled ones.
        f.h.frame();
        QQuickItem* map = harness.findInWindow(QStringLiteral("history-map"));
        QQuickItem* area = harness.findInWindow(QStringLiteral("history-panel-area"));
        QVERIFY(map && area);
        QVERIFY(map->isVisible());
        // Before anything is expanded the header shows "close" and not "collapse". The two trade
        // places later, and checking both ends shows that they swap and do not add up.
        QVERIFY(!harness.findInWindow(QStringLiteral("history-collapse"))->isVisible());
        QVERIFY(harness.findInWindow(QStringLiteral("history-close"))->isVisible());
        // Kept to compare with after collapsing: the layout has to come back to this very width.
        const double areaWidth = area->width();

        if (graph) {
            // The graph's own button, which pauses a playing replay first.
            auto* link = harness.root()->findChild<HistoryReplayLink*>();
            QVERIFY(link && link->replay()->controller());
            // The replay is started first so that the pause can be seen; on a replay that stood
            // still the later check would pass without proving anything.
            link->replay()->controller()->play();
            QQuickItem* expand = waitForItem(harness, QStringLiteral("history-expand-graph"));
            QVERIFY(expand);
            QCOMPARE(expand->property("tip").toString(), QStringLiteral("Expand graph"));
            QVERIFY(tap(harness, QStringLiteral("history-expand-graph")));
            // Read from the state right after the tap, with no wait, because the switch is made
            // while the press is handled.
            QVERIFY(screen.graphExpanded());
            QVERIFY(!link->replay()->controller()->isPlaying());
            QVERIFY(harness.waitForFrame());
            // The button is looked up again, as it now stands in another layout, and its tip has
            // to offer the way back.
            QCOMPARE(harness.findInWindow(QStringLiteral("history-expand-graph"))->property("tip").toString(),
                     QStringLiteral("Restore graph layout"));
        } else {
            // The data list's own button; the search field held the keyboard, and neither it
            // nor the button keeps it.
            QQuickItem* search = waitForItem(harness, QStringLiteral("history-data-search"));
            QVERIFY(search);
            // The search field is given the keyboard so that the expansion has something to take
            // it from. Left there, typed keys would go on filtering the list instead of reaching
            // the screen.
            search->forceActiveFocus();
            QVERIFY(search->hasActiveFocus());
            QVERIFY(tap(harness, QStringLiteral("history-data-expand")));
            QVERIFY(screen.dataListExpanded());
            // The screen itself now holds the keyboard. Neither the field nor the tapped button
            // does, so shortcuts handled by the screen work at once.
            QCOMPARE(harness.window()->activeFocusItem(), harness.findInWindow(QStringLiteral("history-screen")));
            // In the list the same button stays in view and changes its words; the graph's button
            // changes its tip instead.
            QCOMPARE(harness.findInWindow(QStringLiteral("history-data-expand"))->property("text").toString(),
                     QStringLiteral("Return to map"));
        }
        QVERIFY(harness.waitForFrame());
        // The map is kept, hidden and out of reach of the keyboard and the pointer.
        QCOMPARE(harness.findInWindow(QStringLiteral("history-map")), map);
        // Hidden and also disabled: a hidden item that stayed enabled could come back into the
        // focus order, and a rebuilt map would have lost its camera, so it is the same item that
        // is checked.
        QVERIFY(!map->isVisible());
        QVERIFY(!map->isEnabled());
        // The area grows into the map's place in the wide layouts. Under 720 it already spans the
        // screen and can only gain height, so the width is not asked to grow there.
        QVERIFY(area->width() > areaWidth || width < 720);
        if (graph) {
            QCOMPARE(harness.findInWindow(QStringLiteral("history-title"))->property("text").toString(),
                     QStringLiteral("Usage graph"));
            QVERIFY(!harness.findInWindow(QStringLiteral("history-title-label"))->isVisible());
            // The graph takes the window less 8 on either side, with no rail even at 1280: that
            // gives 1264.
            QCOMPARE(area->width(), double(width - 16));
            QVERIFY(!harness.findInWindow(QStringLiteral("history-replay-slot"))->isVisible());
        } else {
            // The list keeps the rail where the layout has one, so 1280 gives 1104 while 900 and
            // 420 give the full width.
            const double rail = width >= 1100 ? 176 : 0;
            QCOMPARE(area->width(), width - rail);
        }
        QQuickItem* collapse = harness.findInWindow(QStringLiteral("history-collapse"));
        QVERIFY(collapse->isVisible());
        QCOMPARE(collapse->property("tip").toString(), collapseTip);
        QVERIFY(!harness.findInWindow(QStringLiteral("history-close"))->isVisible());
        harness.saveScreenshot(QStringLiteral("history-%1-expanded-%2").arg(mode).arg(width));

        // The header's button is used for the way back, which has to work for both modes. The
        // checks after it look at both flags, so leaving one mode must not switch the other on.
        QVERIFY(tap(harness, QStringLiteral("history-collapse")));
        QVERIFY(!screen.graphExpanded());
        QVERIFY(!screen.dataListExpanded());
        QVERIFY(harness.waitForFrame());
        QVERIFY(map->isVisible());
        QVERIFY(map->isEnabled());
        // Exactly the width from before the expansion; nothing of the full-screen size is kept.
        QCOMPARE(area->width(), areaWidth);
        if (!graph)
            QCOMPARE(harness.findInWindow(QStringLiteral("history-data-expand"))->property("text").toString(),
                     QStringLiteral("Full width"));
    }

    void theUsageGraphIsDockedUnderTheMap_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("minGraph");
        QTest::addColumn<bool>("scrolls");
        // The graph wants 300 in the wide layouts and 220 in a narrow one with room. In a short
        // narrow window the column scrolls, so the graph can have its 300 again.
        QTest::newRow("wide with the rail") << QSize(1280, 800) << 300.0 << false;
        QTest::newRow("wide with the selector") << QSize(900, 800) << 300.0 << false;
        QTest::newRow("wide and short") << QSize(1280, 560) << 300.0 << true;
        QTest::newRow("narrow with room") << QSize(420, 800) << 220.0 << false;
        QTest::newRow("narrow and short") << QSize(420, 560) << 300.0 << true;
    }

    void theUsageGraphIsDockedUnderTheMap()
    {
        QFETCH(QSize, size);
        QFETCH(double, minGraph);
        QFETCH(bool, scrolls);
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7"), HistoryPanelType::UsageGraph));
        QmlHarness harness(size);
        QVERIFY(loadScreen(harness, workspace));
        AssetHistoryScreenState& screen = *workspace.screen();
        // The chart comes up after the readings are worked out, so it is waited for before sizes
        // are read.
        QVERIFY(waitForItem(harness, QStringLiteral("history-usage-chart")));
        QVERIFY(harness.waitForFrame());
        QQuickItem* dock = harness.findInWindow(QStringLiteral("history-graph-dock"));
        QQuickItem* mapSlot = harness.findInWindow(QStringLiteral("history-graph-dock-map"));
        QQuickItem* graphSlot = harness.findInWindow(QStringLiteral("history-graph-dock-graph"));
        QQuickItem* divider = harness.findInWindow(QStringLiteral("history-graph-dock-divider"));
        QQuickItem* map = harness.findInWindow(QStringLiteral("history-map"));
        QQuickItem* area = harness.findInWindow(QStringLiteral("history-panel-area"));
        QVERIFY(dock && mapSlot && graphSlot && divider && map && area);
        QVERIFY(dock->isVisible());
        // The map is not made again for the dock; it is moved into the dock's slot. The ancestor
        // checks here and after the change of view follow that one item from place to place.
        QVERIFY(mapSlot->isAncestorOf(map));
        QVERIFY(graphSlot->isAncestorOf(area));
        const bool wide = size.width() >= 720;
        // The usage workspace is the wide layout's own container, so it shows from 720 up, and in
        // the narrow layout the dock sits in the column instead.
        QCOMPARE(harness.findInWindow(QStringLiteral("history-usage-workspace"))->isVisible(), wide);
        QCOMPARE(dock->property("minGraphHeight").toDouble(), minGraph);
        QCOMPARE(dock->property("minMapHeight").toDouble(), 150.0);
        // The graph's share, held within both parts' smallest heights.
        const double available = dock->height() - 16;
        // What the two parts share is the dock's height less the divider's 16.
        const auto shown = [&](double share) {
            // The same limits as the dock's: the graph gets at least its own smallest height and
            // leaves the map 150. The upper limit is raised to the lower one when both do not fit,
            // as std::clamp needs them in order. With 400 to share and 300 for the graph, the
            // lower limit is 0.75 and the upper 0.625, so 0.75 is used for both.
            return std::clamp(share, minGraph / available, std::max(minGraph / available, 1 - 150 / available));
        };
        // The starting share is 0.52. With 600 to share and 300 as the smallest, the limits are
        // 0.5 and 0.75, so 0.52 stands and the graph is 312 high.
        QVERIFY(qAbs(graphSlot->height() - available * shown(0.52)) < 0.5);
        // Together with the check above this also fixes the map's height, so no part of the dock
        // goes unaccounted for.
        QVERIFY(qAbs(mapSlot->height() + graphSlot->height() - available) < 0.5);
        QVERIFY(divider->y() >= mapSlot->height() - 0.5);
        // The dock scrolls in its column only where the space is short of it.
        QQuickItem* column = harness.findInWindow(wide ? QStringLiteral("history-map-workspace-scroll")
                                                       : QStringLiteral("history-narrow"));
        QVERIFY(column);
        // Read through the property because the column is a flickable. It should take drags only
        // when its content is taller than itself; otherwise a drag on the map could move the page.
        QCOMPARE(column->property("interactive").toBool(), scrolls);
        // In the scrolling column the dock has a height of its own and does not follow the window:
        // 680, of which 664 are shared, so the graph's 0.52 comes to about 345.
        if (!wide && scrolls)
            QCOMPARE(dock->height(), 680.0);
        // The replay controls sit under the dock.
        QQuickItem* bar = harness.findInWindow(QStringLiteral("history-replay-slot"));
        // The bar has to be there, shown and of some height: an empty slot of no height would pass
        // a check on its place alone.
        QVERIFY(bar && bar->isVisible() && bar->height() > 0);
        // Positions are compared in window coordinates, since the bar and the dock have different
        // parents.
        QVERIFY(bar->mapToScene(QPointF(0, 0)).y() >= dock->mapToScene(QPointF(0, dock->height())).y() - 0.5);
        if (size == QSize(1280, 800))
            harness.saveScreenshot(QStringLiteral("history-graph-dock-screen"));

        // A step of the divider is the screen's, and outlasts a trip to another view.
        divider->forceActiveFocus();
        // Up moves the divider up and so makes the graph larger, by 0.05 of the shared height.
        QTest::keyClick(harness.window(), Qt::Key_Up);
        QVERIFY(harness.waitForFrame());
        const double moved = screen.graphShare();
        // Two outcomes are right. With room the share goes from the held 0.52 to that plus 0.05;
        // where that passes the upper limit it stops at the limit, which shown(1) works out. The
        // short windows take the second way.
        QVERIFY2(qAbs(moved - (shown(0.52) + 0.05)) < 1e-9 || qAbs(moved - shown(1)) < 1e-9, qPrintable(QString::number(moved)));
        const double graphHeight = graphSlot->height();
        // A view without the dock. The map has to leave the dock's slot and show in the ordinary
        // layout, or it would be hidden together with the dock.
        screen.selectPanelNamed(QStringLiteral("gauges"));
        QVERIFY(harness.waitForFrame());
        QVERIFY(!dock->isVisible());
        QVERIFY(!mapSlot->isAncestorOf(map));
        QVERIFY(map->isVisible());
        screen.selectPanelNamed(QStringLiteral("usageGraph"));
        QVERIFY(waitForItem(harness, QStringLiteral("history-usage-chart")));
        QVERIFY(harness.waitForFrame());
        QVERIFY(mapSlot->isAncestorOf(map));
        // The share belongs to the screen's state, so it is the same number after the dock has
        // been hidden and shown. The drawn height is compared as well, as the dock could have
        // started again from its default.
        QCOMPARE(screen.graphShare(), moved);
        QCOMPARE(graphSlot->height(), graphHeight);
    }

    // "Events" opens the filters in every wide view, the usage graph's too, which has no
    // inspector column: there they sit between the toolbar and the dock.
    void theEventFiltersShowInEveryWideView_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<HistoryPanelType>("panel");
        QTest::newRow("usage graph with the rail") << QSize(1280, 800) << HistoryPanelType::UsageGraph;
        QTest::newRow("usage graph with the selector") << QSize(900, 800) << HistoryPanelType::UsageGraph;
        QTest::newRow("gauges") << QSize(1280, 800) << HistoryPanelType::Gauges;
        QTest::newRow("data list") << QSize(1280, 800) << HistoryPanelType::DataList;
    }

    void theEventFiltersShowInEveryWideView()
    {
        QFETCH(QSize, size);
        QFETCH(HistoryPanelType, panel);
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7"), panel));
        QmlHarness harness(size);
        QVERIFY(loadScreen(harness, workspace));
        QQuickItem* toggle = waitForItem(harness, QStringLiteral("history-events-toggle"));
        QVERIFY(toggle);
        QVERIFY(harness.waitForFrame());
        // Collects the visible panels instead of looking one up by name. The screen may hold one
        // in more than one layout, and the case has to show that a single one is seen at a time.
        const auto shownPanels = [&] {
            QList<QQuickItem*> out;
            // A std::function because the walk calls itself, which a lambda held by auto cannot do
            // by name.
            const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
                if (item->objectName() == QStringLiteral("history-event-panel") && item->isVisible())
                    out.append(item);
                for (QQuickItem* child : item->childItems())
                    walk(child);
            };
            walk(harness.window()->contentItem());
            return out;
        };
        QVERIFY(shownPanels().isEmpty());
        // The click is sent to the toggle already found, so the same button opens and closes the
        // filters.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {},
                          toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2)).toPoint());
        // Exactly one: none would mean that this view has no place for the filters, and two that
        // two layouts show theirs at once.
        QVERIFY(waitUntil([&] { return shownPanels().size() == 1; }, 5000));
        QVERIFY(harness.waitForFrame());
        QQuickItem* events = shownPanels().first();
        // A panel that is visible but has no height would satisfy the count, so its height and one
        // of its own buttons are checked too.
        QVERIFY(events->height() > 0);
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("history-event-noGps")));
        QQuickItem* toolbar = harness.findInWindow(QStringLiteral("history-workspace-toolbar"));
        const double top = events->mapToScene(QPointF(0, 0)).y();
        // The panel starts below the toolbar's lower edge and so does not cover the button that
        // has to close it again.
        QVERIFY(top >= toolbar->mapToScene(QPointF(0, toolbar->height())).y());
        if (panel == HistoryPanelType::UsageGraph) {
            QQuickItem* dock = harness.findInWindow(QStringLiteral("history-graph-dock"));
            QVERIFY(dock && dock->isVisible());
            // In the usage graph the filters push the dock down and do not lie over it, so the map
            // stays whole under them.
            QVERIFY(dock->mapToScene(QPointF(0, 0)).y() >= top + events->height() - 0.5);
            if (size.width() == 1280)
                harness.saveScreenshot(QStringLiteral("history-usage-graph-events"));
        }
        QTest::mouseClick(harness.window(), Qt::LeftButton, {},
                          toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2)).toPoint());
        // The same press again takes the panel away, which also covers a toggle that could only
        // open.
        QVERIFY(waitUntil([&] { return shownPanels().isEmpty(); }, 5000));
    }

    void theUsageGraphReadsOnTheDarkFrame_data()
    {
        QTest::addColumn<bool>("expanded");
        QTest::newRow("docked") << false;
        QTest::newRow("full screen") << true;
    }

    void theUsageGraphReadsOnTheDarkFrame()
    {
        QFETCH(bool, expanded);
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7"), HistoryPanelType::UsageGraph));
        QmlHarness harness(QSize(1280, 800));
        QVERIFY(loadScreen(harness, workspace));
        // Switched through the state, as the button for it has a case of its own; here only the
        // look of the expanded graph matters.
        if (expanded)
            workspace.screen()->toggleGraphExpanded();
        QVERIFY(waitForItem(harness, QStringLiteral("history-usage-chart")));
        QVERIFY(harness.waitForFrame());
        // The background the texts are read against is taken from the screen itself, so the check
        // follows a change of the frame's colour.
        const QColor frame = harness.findInWindow(QStringLiteral("history-screen"))->property("color").value<QColor>();
        QQuickItem* picker = harness.findInWindow(QStringLiteral("history-chart-series"));
        QVERIFY(picker);
        // The picker is a combo box, whose shown title is its content item and is not found by a
        // name of its own.
        auto* title = picker->property("contentItem").value<QQuickItem*>();
        QVERIFY(title);
        QVERIFY(!title->property("text").toString().isEmpty());
        const QList<QQuickItem*> texts{title, harness.findInWindow(QStringLiteral("history-chart-cursor-0")),
                                       harness.findInWindow(QStringLiteral("history-chart-statistics-0")),
                                       harness.findInWindow(QStringLiteral("history-chart-visible-window"))};
        for (QQuickItem* text : texts) {
            QVERIFY(text);
            // The text's colour is laid over the frame first, since it may be partly transparent.
            // Measured as it stands, a faint white would count as full white and give too good a
            // ratio.
            const double ratio = contrast(over(text->property("color").value<QColor>(), frame), frame);
            // 4.5 to 1 is the contrast that WCAG asks of ordinary text at level AA.
            QVERIFY2(ratio >= 4.5, qPrintable(text->objectName() + u' ' + QString::number(ratio)));
        }
        // The plot draws the day's readings, and says nothing of an empty interval.
        QVERIFY(!harness.findInWindow(QStringLiteral("history-chart-empty-0"))->isVisible());
        // The separator before the 0 is part of the comparison, so an interval of 10 or 20
        // readings is not taken for an empty one.
        QVERIFY(!harness.findInWindow(QStringLiteral("history-chart-statistics-0"))
                     ->property("text").toString().endsWith(QStringLiteral(" · 0 readings")));
    }

    void narrowLayoutWithViewTabs()
    {
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7")));
        QmlHarness harness(QSize(420, 760));
        QVERIFY(loadScreen(harness, workspace));
        AssetHistoryScreenState& screen = *workspace.screen();
        QVERIFY(screen.active());
        // The lines arrive with the history but after the views, so they are waited for before the
        // camera is asked to take them in.
        QVERIFY(waitUntil([&] { return lineCount(harness) > 0; }));
        // After the frame that shows the history the camera takes in its route.
        f.h.frame();
        auto* map = qobject_cast<MapView*>(harness.findInWindow(QStringLiteral("history-map")));
        QVERIFY(map);
        // Each record that has a position must project to a point within the map's own rectangle.
        // Records without one are passed over, since there is nothing to project.
        for (const AssetHistoryRecord& record : screen.history()->records())
            if (record.hasPosition()) {
                const QPointF at = map->project(*record.latitude, *record.longitude);
                QVERIFY2(QRectF(QPointF(0, 0), map->size()).contains(at), qPrintable(record.id.value_or(QString())));
            }

        QVERIFY(waitForItem(harness, QStringLiteral("history-narrow")));
        // The wide container exists but is hidden, while the rail is not made at all in this
        // layout; hence one check on visibility and one on a missing item.
        QVERIFY(!harness.findInWindow(QStringLiteral("history-analysis-workspace"))->isVisible());
        QVERIFY(!harness.findInWindow(QStringLiteral("history-analysis-rail")));
        QCOMPARE(harness.findInWindow(QStringLiteral("history-title"))->property("text").toString(),
                 QStringLiteral("Location history"));
        // The wide header puts the asset's label beside the title. In the narrow one the heading
        // below carries it, so the label must not show twice.
        QVERIFY(!harness.findInWindow(QStringLiteral("history-title-label"))->isVisible());
        QCOMPARE(harness.findInWindow(QStringLiteral("history-asset-heading"))->property("text").toString(),
                 QStringLiteral("Truck 7"));
        // The items need only exist: the row of tabs is wider than 420, and most of them can lie
        // beyond its edge.
        for (const QString& name : viewNames)
            QVERIFY2(harness.findInWindow(QStringLiteral("history-tab-") + name), qPrintable(name));

        QVERIFY(tap(harness, QStringLiteral("history-tab-trips")));
        QCOMPARE(screen.panelName(), QStringLiteral("trips"));
        QVERIFY(!f.stored.isEmpty());
        // What the tab stores follows the view chosen, so a workspace that is opened again returns
        // to it and not to the gauges it started with.
        QCOMPARE(f.stored.last().initialPanel, QStringLiteral("trips"));
        QCOMPARE(harness.findInWindow(QStringLiteral("history-panel-title"))->property("text").toString(),
                 QStringLiteral("Trips"));
        // The section is waited for before the picture is taken, so that it shows the trips and
        // not the wait.
        QVERIFY(waitUntil([&] { return !screen.analysisLoading(); }, 30000));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("history-narrow"));
    }

    void theNarrowLayoutScrollsWhenShort_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<double>("textScale");
        QTest::addColumn<bool>("listExpanded");
        QTest::addColumn<bool>("scrolls");
        // The body is the window less the 52-pixel app bar; the day's replay can play.
        QTest::newRow("620 high is roomy") << 672 << 1.0 << false << false;
        QTest::newRow("619 high scrolls") << 671 << 1.0 << false << true;
        QTest::newRow("a text scale of 1.5 is roomy") << 800 << 1.5 << false << false;
        QTest::newRow("a text scale above 1.5 scrolls") << 800 << 1.6 << false << true;
        QTest::newRow("the full-width data list fills the height") << 600 << 1.0 << true << false;
    }

    void theNarrowLayoutScrollsWhenShort()
    {
        QFETCH(int, height);
        QFETCH(double, textScale);
        QFETCH(bool, listExpanded);
        QFETCH(bool, scrolls);
        WorkspaceFixture f(*m_sim);
        // The list row starts in the data list because full width is a state of that view.
        NativeHistoryWorkspace workspace(
            f.config(QStringLiteral("Truck 7"), listExpanded ? HistoryPanelType::DataList : HistoryPanelType::Gauges));
        QmlHarness harness(QSize(420, height));
        QVERIFY(loadScreen(harness, workspace));
        // Set on the loaded page, so the layout has to answer a change of scale and not just a
        // scale it starts with.
        harness.root()->setProperty("textScale", textScale);
        if (listExpanded)
            workspace.screen()->toggleDataListExpanded();
        // The full-width list carries the compact replay toolbar, the other rows the full bar, and
        // their names differ.
        const QString bar = listExpanded ? QStringLiteral("history-usage-replay") : QStringLiteral("history-replay-bar");
        QVERIFY(waitForItem(harness, bar));
        QVERIFY(harness.waitForFrame());
        // The column is a flickable: read through its properties.
        QQuickItem* column = harness.findInWindow(QStringLiteral("history-narrow"));
        QVERIFY(column);
        QCOMPARE(column->property("interactive").toBool(), scrolls);
        const double contentHeight = column->property("contentHeight").toDouble();
        // Positions are measured against the flickable's content item, so they do not depend on
        // how far the column is scrolled.
        auto* content = column->property("contentItem").value<QQuickItem*>();
        QVERIFY(content);
        QQuickItem* map = harness.findInWindow(QStringLiteral("history-map"));
        QQuickItem* area = harness.findInWindow(QStringLiteral("history-panel-area"));
        if (scrolls) {
            // The map in a box 260 high, the view's area 420 under it, then the bar.
            QVERIFY(contentHeight > column->height());
            QCOMPARE(map->height(), 260.0);
            QCOMPARE(area->height(), 420.0);
            // The area's top is exactly where the map's box of 260 ends: the two meet with no gap
            // and no overlap.
            QCOMPARE(area->mapToItem(content, QPointF(0, 0)).y(), map->mapToItem(content, QPointF(0, 260)).y());
            // Scrolled to the very end, so the last part of the column, the bar, can be checked in
            // the window below.
            column->setProperty("contentY", contentHeight - column->height());
            QVERIFY(harness.waitForFrame());
        } else {
            // A roomy column holds its content exactly, which leaves nothing to scroll.
            QCOMPARE(contentHeight, column->height());
        }
        // Scrolled or not, the whole bar can be brought into the window.
        QQuickItem* shown = harness.findInWindow(bar);
        const QRectF rect = shown->mapRectToScene(QRectF(QPointF(0, 0), shown->size()));
        // The bar has to lie between the app bar's lower edge at 52 and the window's bottom. In
        // the scrolling rows this holds only because the column was moved to its end.
        QVERIFY2(rect.top() >= 52 && rect.bottom() <= height + 0.5, qPrintable(QString::number(rect.bottom())));
    }

    void wideWorkspaceWithTheRail()
    {
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7"), HistoryPanelType::Trips));
        QmlHarness harness(QSize(1280, 800));
        // Loaded directly, since this case waits for the trips section together with the views.
        QVERIFY(harness.load(screenUrl, {{"workspace", QVariant::fromValue<QObject*>(&workspace)}}));
        AssetHistoryScreenState& screen = *workspace.screen();
        QVERIFY(waitUntil([&] { return screen.viewsReady() && !screen.analysisLoading(); }, 30000));
        f.h.frame();
        QVERIFY(waitForItem(harness, QStringLiteral("history-analysis-rail")));
        // The rail stands in place of the selector, so the selector must not be made. The narrow
        // column is only hidden, which is why it is checked for visibility.
        QVERIFY(!harness.findInWindow(QStringLiteral("history-view-selector")));
        QVERIFY(!harness.findInWindow(QStringLiteral("history-narrow"))->isVisible());
        QQuickItem* label = harness.findInWindow(QStringLiteral("history-title-label"));
        QVERIFY(label->isVisible());
        QCOMPARE(label->property("text").toString(), QStringLiteral("Truck 7"));
        for (const QString& name : viewNames)
            QVERIFY2(harness.findInWindow(QStringLiteral("history-tab-") + name), qPrintable(name));
        QCOMPARE(harness.findInWindow(QStringLiteral("history-tab-trips"))->property("current").toBool(), true);
        // The inspector's share of this window: 0.28 of 1280 is 358.4.
        QCOMPARE(harness.findInWindow(QStringLiteral("history-desktop-inspector"))->width(), 0.28 * 1280);

        // The current view chosen again asks for its section anew.
        const int asked = m_sim->control().requestCount(analysisPath);
        QVERIFY(tap(harness, QStringLiteral("history-tab-trips")));
        QCOMPARE(screen.panelName(), QStringLiteral("trips"));
        // One more request and no others. The panel's name does not change by this tap, so the
        // request count is the only sign that the view was asked anew.
        QVERIFY(waitUntil([&] { return m_sim->control().requestCount(analysisPath) == asked + 1; }, 30000));
        QVERIFY(waitUntil([&] { return !screen.analysisLoading(); }, 30000));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("history-wide"));
        harness.saveScreenshot(QStringLiteral("history-rail"));

        QVERIFY(tap(harness, QStringLiteral("history-tab-speeding")));
        QCOMPARE(screen.panelName(), QStringLiteral("speeding"));
        // The mark has to follow the choice; the rail's items read it from the screen and do not
        // keep it themselves.
        QCOMPARE(harness.findInWindow(QStringLiteral("history-tab-speeding"))->property("current").toBool(), true);
        QVERIFY(waitUntil([&] { return !screen.analysisLoading(); }, 30000));
    }

    void anAnalysisViewGoesFromPendingToReady_data()
    {
        QTest::addColumn<int>("panelType");
        QTest::addColumn<QString>("view");
        // The speeding and the driver behaviour views share one kind of report view, so both rows
        // name the same item and differ in the section it shows.
        QTest::newRow("trips") << int(HistoryPanelType::Trips) << "history-trips";
        QTest::newRow("speeding") << int(HistoryPanelType::Speeding) << "history-report";
        QTest::newRow("driver behaviour") << int(HistoryPanelType::DriverBehaviour) << "history-report";
    }

    void anAnalysisViewGoesFromPendingToReady()
    {
        QFETCH(int, panelType);
        QFETCH(QString, view);
        // The data column holds a plain int, turned back into the enum here.
        const auto panel = HistoryPanelType(panelType);
        // The platform prepares the section on the first ask; the screen asks again on its poll.
        m_sim->control().setAnalysisPending(1);
        // A context read after the history gives the speeding view its default limit, and the
        // view asks again; the superseded first ask could take the one pending answer. Without a
        // context there is one ask.
        if (panel == HistoryPanelType::Speeding)
            m_sim->control().failEndpoint(contextPath, 404);
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7"), panel));
        QmlHarness harness(QSize(1280, 800));
        QVERIFY(loadScreen(harness, workspace));
        AssetHistoryScreenState& screen = *workspace.screen();
        // An armed poll shows that the pending answer has been received, so the counts below start
        // from a known state: one ask made and the next one waiting for its time.
        QVERIFY(waitUntil([&] { return screen.viewsReady() && screen.pollArmed(); }, 30000));
        QQuickItem* shown = waitForItem(harness, view);
        QVERIFY(shown);
        // The view hands out its state object as a property. Its rows are read from there, so the
        // text is checked without regard to how much of the list is scrolled into view.
        QObject* state = shown->property("panelState").value<QObject*>();
        QVERIFY(state);
        const auto items = [&] { return panelItems(*state); };
        const auto holds = [&](const QString& part) {
            return items().join(u'\n').contains(part);
        };
        const QString preparing = QStringLiteral("The platform is preparing this report.");
        // The preparing sentence comes from the pending answer and has to go once the section is
        // there. Its absence is half of the condition for being ready further on.
        QVERIFY2(holds(preparing), qPrintable(items().join(u'\n')));
        if (panel == HistoryPanelType::Trips) {
            // The calculated preview meanwhile.
            QVERIFY(holds(QStringLiteral("history-trip-1=")));
            // The calculated trips and the platform's trips have different keys, so it can be told
            // which of the two the list is made from. While pending it has to be the first kind
            // alone.
            QVERIFY(!holds(QStringLiteral("history-server-trip-")));
        }
        const int asked = m_sim->control().requestCount(analysisPath);
        // Waits until a timer is set on the test clock. Advancing before that would move the time
        // past nothing, and the poll set afterwards would still have its whole wait ahead.
        QVERIFY(waitUntil([&] { return f.h.clock.msUntilNextTimer() > 0; }));
        // Moves the test clock by the poll's own interval, so the case takes no real waiting and
        // follows the constant if it changes.
        f.h.clock.advance(AssetHistoryScreenState::analysisPollInterval);
        QVERIFY(waitUntil([&] { return m_sim->control().requestCount(analysisPath) == asked + 1; }, 30000));
        QVERIFY(waitUntil([&] { return !screen.analysisLoading() && !holds(preparing); }, 30000));
        if (panel == HistoryPanelType::Trips) {
            QVERIFY(holds(QStringLiteral("history-server-trip-")));
            // The preview has to go when the platform's trips come, or each trip would be listed
            // twice.
            QVERIFY(!holds(QStringLiteral("history-trip-1=")));
        } else {
            // A finished report has more rows than the few lines of a pending or failed one. The
            // number is a floor, not the report's exact length.
            QVERIFY2(items().size() > 3, qPrintable(items().join(u'\n')));
        }
    }

    // What each analysis view shows when its section cannot be had, and that its retry asks again.
    void anAnalysisViewShowsItsFailureAndRetries_data()
    {
        QTest::addColumn<int>("panelType");
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("retry");
        QTest::addColumn<QString>("ready");
        // The first two sentences are taken from the shared texts, so a change of wording there is
        // followed; the third is checked word for word.
        const QString failed = live_map_text::couldNotLoadStatus(500);
        const QString refused = live_map_text::requestNotPermitted.toString();
        const QString outOfDate = QStringLiteral("The server needs an update before this view is available.");
        // The parts that depend on the view alone. Each entry gives four rows below, twelve in
        // all, so a further view needs one line here and a section name in the test.
        const struct
        {
            const char* name;
            HistoryPanelType panel;
            const char* view;
            const char* retry;
            const char* ready;
        } views[] = {
            {"trips", HistoryPanelType::Trips, "history-trips", "history-trips-retry", "history-server-trip-"},
            {"speeding", HistoryPanelType::Speeding, "history-report", "history-report-retry-button",
             "history-speeding-summary"},
            {"driver behaviour", HistoryPanelType::DriverBehaviour, "history-report", "history-report-retry-button",
             "history-driver-summary"},
        };
        for (const auto& v : views) {
            // Fills in the columns common to the four faults and leaves the rest as arguments. The
            // row's name joins the view and the fault, so a failure names both.
            const auto row = [&](const char* fault, int status, const QString& shown, const QString& retry) {
                QTest::addRow("%s, %s", v.name, fault)
                    << int(v.panel) << QString::fromLatin1(v.view) << status << shown << retry << QString::fromLatin1(v.ready);
            };
            // Status 0 is this table's mark for an answer that arrives but says the section cannot
            // be made; the other rows use it as the HTTP status to fail with.
            row("failing", 500, failed, QString::fromLatin1(v.retry));
            row("refused", 403, refused, QString::fromLatin1(v.retry));
            row("out of date", 404, outOfDate, QString::fromLatin1(v.retry));
            // A section the platform cannot make: its sentence, or the report's own, and no retry.
            row("unavailable", 0,
                v.panel == HistoryPanelType::Speeding ? QStringLiteral("This report is unavailable for the selected asset or range.")
                                                      : QStringLiteral("Not assessed for this tracker."),
                QString());
        }
    }

    void anAnalysisViewShowsItsFailureAndRetries()
    {
        QFETCH(int, panelType);
        QFETCH(QString, view);
        QFETCH(int, status);
        QFETCH(QString, shown);
        QFETCH(QString, retry);
        QFETCH(QString, ready);
        const auto panel = HistoryPanelType(panelType);
        // The section's key in the platform's answer, needed to build the "unavailable" reply by
        // hand.
        const char* section = panel == HistoryPanelType::Trips        ? "trips"
                              : panel == HistoryPanelType::Speeding ? "speeding"
                                                                    : "driver_behaviour";
        // No context, so the speeding view asks once (a default limit would make it ask again).
        m_sim->control().failEndpoint(contextPath, 404);
        if (status != 0) {
            // Asked for several failures, not one, so that a repeated ask before the faults are
            // cleared cannot be met by a good answer.
            m_sim->control().failEndpoint(analysisPath, status, 20);
        } else {
            Json reply{{section, {{"state", "unavailable"}}}};
            // The speeding report gets no message, so the view has to use its own sentence. The
            // other two must show the platform's sentence as it was sent.
            if (panel != HistoryPanelType::Speeding)
                reply[section]["message"] = "Not assessed for this tracker.";
            m_sim->control().answerRaw(analysisPath, rawJson(QByteArray::fromStdString(reply.dump())));
        }
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7"), panel));
        QmlHarness harness(QSize(1280, 800));
        QVERIFY(loadScreen(harness, workspace));
        AssetHistoryScreenState& screen = *workspace.screen();
        QQuickItem* item = waitForItem(harness, view);
        QVERIFY(item);
        QObject* state = item->property("panelState").value<QObject*>();
        QVERIFY(state);
        const auto items = [&] { return panelItems(*state).join(u'\n'); };
        // The sentence itself is part of the wait, as the list may be rebuilt a moment after the
        // loading has ended.
        QVERIFY(waitUntil([&] { return screen.viewsReady() && !screen.analysisLoading() && items().contains(shown); },
                          30000));
        // With the "=" in front the sentence has to begin its row's text, so it cannot pass as a
        // part of some longer message.
        QVERIFY2(items().contains(u'=' + shown), qPrintable(items()));
        QVERIFY2(!items().contains(ready), qPrintable(items()));
        QVERIFY(!screen.sessionExpired());
        // A failed or unavailable section must not keep asking by itself. Only a pending one arms
        // the poll; here the person's retry is the way on.
        QVERIFY(!screen.pollArmed());
        // The sentence shows once on the screen, in the view.
        int drawn = 0;
        // Goes over the drawn items of the whole window, as the sentence could also be shown by
        // the screen's own status line. Two copies would tell a person of two failures.
        for (QQuickItem* each : drawnItems(harness.window()->contentItem()))
            if (each->isVisible() && each->property("text").toString() == shown)
                ++drawn;
        QCOMPARE(drawn, 1);
        // These are the rows for a section that cannot be made. Asking again would get the same
        // answer, so neither a retry nor a refresh is offered.
        if (retry.isEmpty()) {
            QVERIFY(!items().contains(QStringLiteral("-retry=")));
            QVERIFY(!items().contains(QStringLiteral("-refresh=")));
            return;
        }
        QVERIFY(!items().contains(QStringLiteral("history-report-refresh")));

        // The platform is back: the view's own retry asks again and the section shows.
        m_sim->control().clearFaults();
        // Counted after the faults are cleared and before the tap, so a difference of one is the
        // retry's own request.
        const int asked = m_sim->control().requestCount(analysisPath);
        QVERIFY(tap(harness, retry));
        QVERIFY(waitUntil([&] { return m_sim->control().requestCount(analysisPath) == asked + 1; }, 30000));
        // Ready means that the section's own rows are there. The failure's sentence then has to be
        // gone, and the stored error with it.
        QVERIFY2(waitUntil([&] { return !screen.analysisLoading() && items().contains(ready); }, 30000),
                 qPrintable(items()));
        QVERIFY(!items().contains(shown));
        QVERIFY(screen.analysisErrorText().isEmpty());
    }

    void theSpeedLimitControlsAndTheCapabilities_data()
    {
        QTest::addColumn<bool>("permitted");
        QTest::newRow("speeding permitted: the limit field") << true;
        QTest::newRow("speeding off: the notice in place of the report") << false;
    }

    void theSpeedLimitControlsAndTheCapabilities()
    {
        QFETCH(bool, permitted);
        // A context with no word on capabilities leaves the view allowed; only an explicit false
        // for speeding turns it off. The two rows differ in that entry alone.
        Json context{{"speeding", {{"default_limit_kmh", 80}}}};
        if (!permitted)
            context["capabilities"] = {{"speeding", false}};
        m_sim->control().answerRaw(contextPath, rawJson(encodeJson(context)));
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7"), HistoryPanelType::Speeding));
        QmlHarness harness(QSize(1280, 800));
        QVERIFY(loadScreen(harness, workspace));
        AssetHistoryScreenState& screen = *workspace.screen();
        QVERIFY(waitUntil([&] { return screen.context().has_value() && !screen.analysisLoading(); }, 30000));
        QQuickItem* field = harness.findInWindow(QStringLiteral("history-speed-limit"));
        QVERIFY(field);
        // Without the permission the status line says why the view is empty, and the limit field
        // is hidden although it still exists.
        if (!permitted) {
            QQuickItem* status = waitForItem(harness, QStringLiteral("history-status"));
            QVERIFY(status && status->isVisible());
            QCOMPARE(status->property("text").toString(),
                     QStringLiteral("This view is not available with your current permissions."));
            QVERIFY(!field->isVisible());
            const QQuickItem* report = harness.findInWindow(QStringLiteral("history-report"));
            // The report may be missing or hidden; either way nothing of it can be seen.
            QVERIFY(!report || !report->isVisible());
            return;
        }
        QVERIFY(waitForItem(harness, QStringLiteral("history-report")));
        QVERIFY(field->isVisible());
        // The field opens with the asset's default limit, shown as "80" and not as a decimal.
        QCOMPARE(field->property("text").toString(), QStringLiteral("80"));
        // Submitting a fraction is refused with the message; the field keeps it.
        screen.editSpeedLimit(QStringLiteral("80.5"));
        // The signal that a text field sends on Enter, raised directly after the text was set
        // through the state.
        QVERIFY(QMetaObject::invokeMethod(field, "accepted"));
        QCOMPARE(screen.messageBar()->text(), QStringLiteral("Enter a whole-number limit from 1 to 300 km/h."));
        QCOMPARE(field->property("text").toString(), QStringLiteral("80.5"));
        // The refused text has no effect on the limit: the report on show is still the one for 80.
        QCOMPARE(screen.defaultLimitKmh().value_or(0), 80.0);
    }

    void theRailAndTheTripsInTheDarkTheme()
    {
        // The theme is set for the whole process, not for this window, which is why it is put back
        // at the end of the case.
        platformTheme().set(VNTheme::dark);
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7"), HistoryPanelType::Trips));
        QmlHarness harness(QSize(1280, 800));
        // Under a theme host, as in the app, so the platform's dark theme reaches the views.
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.Theme\nimport Vantorel.LiveMapHistory\n"
                                   "Item { id: root; property var workspace\n"
                                   "VNThemeHost { anchors.fill: parent\n"
                                   "AssetHistoryScreen { anchors.fill: parent; workspace: root.workspace } } }",
                                   {{"workspace", QVariant::fromValue<QObject*>(&workspace)}}));
        AssetHistoryScreenState& screen = *workspace.screen();
        // Both the views and the trips section are in, so the picture at the end shows the list
        // with its rows.
        QVERIFY(waitUntil([&] { return screen.viewsReady() && !screen.analysisLoading(); }, 30000));
        QVERIFY(waitForItem(harness, QStringLiteral("history-analysis-rail")));
        // The trips view lists the loaded day under the view's heading.
        QQuickItem* trips = waitForItem(harness, QStringLiteral("history-trips-heading"));
        QVERIFY(trips);
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("history-rail-dark"));
        // Back to no chosen theme. Left dark, the setting would reach the screens of the cases
        // after this one.
        platformTheme().set(std::nullopt);
    }

    void theRouteIsDrawnInsideTheMapOnly()
    {
        // The map sits right of the rail and the inspector: its lines must land there, clipped.
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7"), HistoryPanelType::Trips));
        QmlHarness harness(QSize(1280, 800));
        QVERIFY(harness.load(screenUrl, {{"workspace", QVariant::fromValue<QObject*>(&workspace)}}));
        AssetHistoryScreenState& screen = *workspace.screen();
        QVERIFY(waitUntil([&] { return screen.viewsReady() && !screen.analysisLoading(); }, 30000));
        // The route has to be on the map before the camera is fitted by the frame below.
        QVERIFY(waitUntil([&] { return lineCount(harness) > 0; }));
        f.h.frame(); // the camera fits the route after the frame
        QQuickItem* map = harness.findInWindow(QStringLiteral("history-map"));
        QQuickItem* inspector = harness.findInWindow(QStringLiteral("history-desktop-inspector"));
        QVERIFY(map && inspector);
        // Both rectangles are taken to window coordinates and whole pixels, the same grid as the
        // grabbed picture that they are used on.
        const QRect mapRect = map->mapRectToScene(map->boundingRect()).toRect();
        const QRect column = inspector->mapRectToScene(inspector->boundingRect()).toRect();
        QVERIFY(mapRect.left() >= column.right());

        // The route shows on the map once the camera has fitted it.
        const QColor mapBackground(0x2B, 0x31, 0x38);
        QImage image;
        // Repeated frame by frame, since the drawing can come some frames after the camera has
        // moved. The last picture grabbed is kept for the search in the inspector.
        QVERIFY(waitUntil([&] {
            if (!harness.waitForFrame())
                return false;
            image = harness.grab();
            int onMap = 0;
            // Looks at one pixel in four, two apart each way, and stays 4 inside the edges so that
            // a border is not counted. More than 200 such samples must differ from the ground.
            for (int y = mapRect.top() + 4; y < mapRect.bottom() - 4; y += 2)
                for (int x = mapRect.left() + 4; x < mapRect.right() - 4; x += 2)
                    onMap += image.pixelColor(x, y) != mapBackground ? 1 : 0;
            return onMap > 200;
        }));
        // Drawn from the route's own lines, shared rather than copied, which the map simplifies:
        // at the zoom that takes in a working day most of its points are not drawn.
        auto* view = qobject_cast<MapView*>(map);
        QVERIFY(view);
        const QList<HistoryRouteGeometry::Line>& route = screen.history()->route().lines();
        // There may be other lines than the route's, but the route's come first and in order; the
        // loop below compares the two lists by index and needs that.
        QVERIFY(view->polylines().size() >= route.size());
        qsizetype routePoints = 0;
        for (qsizetype n = 0; n < route.size(); ++n) {
            // Qt's lists share their storage until one of them is changed. Being shared here means
            // that the points were handed over without a copy; any change to either list would
            // separate them and fail the check.
            QVERIFY(view->polylines().at(n).square.isSharedWith(route.at(n).projected));
            QVERIFY(view->polylines().at(n).needed.isSharedWith(route.at(n).needed));
            routePoints += route.at(n).projected.size();
        }
        // More than two points a line, so the route keeps its shape, and under a quarter of all
        // its points, so the simplifying does happen. With 8000 points in 3 lines, anything from 7
        // to 1999 would pass.
        QVERIFY2(view->paintedLinePoints() > 2 * route.size() && view->paintedLinePoints() < routePoints / 4,
                 qPrintable(QStringLiteral("%1 of %2").arg(view->paintedLinePoints()).arg(routePoints)));
        // No pixel of the route's colours lands in the inspector column, which shows the trips.
        QSet<QRgb> routeColours;
        // The colours are taken from the lines as drawn, so the search below needs no list of its
        // own.
        for (const MapPolyline& line : view->polylines())
            routeColours.insert(line.colour.rgba());
        int strays = 0;
        // Here each pixel of the column is looked at, since a stray line may be one pixel wide and
        // would slip through a coarser search.
        for (int y = column.top(); y < column.bottom(); ++y)
            for (int x = column.left(); x < column.right(); ++x)
                strays += routeColours.contains(image.pixel(x, y)) ? 1 : 0;
        QCOMPARE(strays, 0);
    }

    // The narrow row's "All icons" chip and the wide toolbar's markers menu, tapped: every located
    // record becomes a point of its own on the map, and back.
    void allIconsDrawsEveryLocatedRecord_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QStringList>("turnOn");
        QTest::addColumn<QStringList>("turnOff");
        // The narrow chip is a switch and is tapped for both ways. The wide layout has a menu,
        // which is opened first, and offers the two states as entries of their own.
        QTest::newRow("narrow chip") << QSize(420, 760) << QStringList{u"history-all-icons"_qs}
                                     << QStringList{u"history-all-icons"_qs};
        QTest::newRow("wide menu") << QSize(1280, 800)
                                   << QStringList{u"history-markers"_qs, u"history-markers-all"_qs}
                                   << QStringList{u"history-markers"_qs, u"history-markers-key"_qs};
    }

    void allIconsDrawsEveryLocatedRecord()
    {
        QFETCH(QSize, window);
        QFETCH(QStringList, turnOn);
        QFETCH(QStringList, turnOff);
        // A drive, then a park 500 m on, whose point is white and drawn last. Answered for today,
        // another day and today again.
        m_sim->control().answerRaw(tripsPath, rawJson(unaddressedHistory(QStringLiteral("....p"))), 3);
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7")));
        QmlHarness harness(window);
        QVERIFY(loadScreen(harness, workspace));
        AssetHistoryScreenState& screen = *workspace.screen();
        QVERIFY(waitUntil([&] { return lineCount(harness) > 0; }));
        // Without the frame the camera could still be moving, and the picture would be of another
        // place.
        f.h.frame(); // the camera fits the route after the frame
        auto* link = harness.root()->findChild<HistoryMapLink*>();
        auto* map = qobject_cast<MapView*>(harness.findInWindow(QStringLiteral("history-map")));
        QVERIFY(link && map);
        // Off to begin with: the points asked for below can come from nothing but the switch.
        QCOMPARE(link->pointCount(), 0);
        // The number of lines with the switch off, to which the points are added and to which the
        // count has to return.
        const qsizetype keyLines = map->polylines().size();
        QVERIFY(keyLines > 0);
        // Record indexes, not ids. All five records of this history have a position, so each gets
        // a point.
        const QList<qsizetype> located{0, 1, 2, 3, 4};
        // A copy, since the loads further on replace the history that it comes from.
        const AssetHistoryRecord parked = screen.history()->records().at(4);
        QVERIFY(!parked.ignition && !parked.movement && parked.hasPosition());

        // as_const keeps the loop from detaching the shared list. The taps run in order, as a menu
        // has to be open before its entry can be tapped.
        for (const QString& name : std::as_const(turnOn))
            QVERIFY2(tap(harness, name), qPrintable(name));
        QVERIFY(screen.allMarkers());
        QCOMPARE(link->points(), located);
        // A point is drawn as a line of its own, so five points add five to the count.
        QCOMPARE(map->polylines().size(), keyLines + located.size());
        // The parked record's point is white, and being last it lies over the others.
        QCOMPARE(map->polylines().last().colour, QColor(Qt::white));
        if (window.width() > 720)
            QCOMPARE(harness.findInWindow(QStringLiteral("history-markers"))->property("label").toString(),
                     QStringLiteral("Markers: All"));
        harness.saveScreenshot(QStringLiteral("history-all-icons-%1").arg(window.width()));

        // Another day keeps the switch.
        screen.load(f.h.today().addDays(-1));
        // Waits for the points too: the views may be ready before the new history's points are on
        // the map.
        QVERIFY(waitUntil([&] { return screen.viewsReady() && link->points() == located; }, 30000));
        QVERIFY(screen.allMarkers());
        // Back to today, which takes the third of the prepared answers; the history is the same
        // each time, so the same five points are expected.
        screen.load(f.h.today());
        QVERIFY(waitUntil([&] { return screen.viewsReady() && link->points() == located; }, 30000));

        for (const QString& name : std::as_const(turnOff))
            QVERIFY2(tap(harness, name), qPrintable(name));
        QVERIFY(!screen.allMarkers());
        QCOMPARE(link->pointCount(), 0);
        QCOMPARE(map->polylines().size(), keyLines);

        // A filter marks its matching records with the switch off: the ignition turned off once.
        // That record alone is a run of one, which draws its point and no line.
        auto* events = harness.root()->findChild<HistoryEventControls*>();
        QVERIFY(events);
        events->toggle(QStringLiteral("ignition"));
        // The ignition is on in records 0 to 3 and off in record 4, so it changes once and the
        // filter keeps that record.
        QCOMPARE(link->points(), (QList<qsizetype>{4}));
        QCOMPARE(link->lineCount(), 0);
        // The route's lines are gone while the filter is on. What is left is the one point, so the
        // map holds a single line in all.
        QCOMPARE(map->polylines().size(), 1);
        QCOMPARE(map->polylines().last().colour, QColor(Qt::white));
        // Clearing the filter has to bring the route back, not leave the map with the filtered
        // part.
        events->clearFilters();
        QCOMPARE(link->pointCount(), 0);
        QCOMPARE(map->polylines().size(), keyLines);
    }

    // A tap on the map selects the drawn route's record within 14 px of it: the card and the data
    // point view show that record. Five records a minute apart, 500 m apart, the last parked.
    void tappingTheRouteInspectsItsRecord_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<qsizetype>("record");
        QTest::addColumn<QPointF>("off");
        QTest::addColumn<qsizetype>("selected");
        // The offset is in pixels from the record, and -1 stands for no selection. An offset of 2,
        // 10 is about 10.2 away and one of 3, 3 about 4.2, both within 14; 40 below is well
        // outside.
        QTest::newRow("on a record") << "" << qsizetype(2) << QPointF(0, 0) << qsizetype(2);
        QTest::newRow("beside the line, nearer the next record") << "" << qsizetype(2) << QPointF(2, 10)
                                                                 << qsizetype(2);
        QTest::newRow("a filtered run of one") << "ignition" << qsizetype(4) << QPointF(3, 3) << qsizetype(4);
        QTest::newRow("a record the filter leaves out") << "ignition" << qsizetype(1) << QPointF(0, 0)
                                                        << qsizetype(-1);
        QTest::newRow("away from the route") << "" << qsizetype(2) << QPointF(0, 40) << qsizetype(-1);
    }

    void tappingTheRouteInspectsItsRecord()
    {
        QFETCH(QString, filter);
        QFETCH(qsizetype, record);
        QFETCH(QPointF, off);
        QFETCH(qsizetype, selected);
        m_sim->control().answerRaw(tripsPath, rawJson(unaddressedHistory(QStringLiteral("....p"))));
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7")));
        QmlHarness harness(QSize(1280, 800));
        QVERIFY(loadScreen(harness, workspace));
        AssetHistoryScreenState& screen = *workspace.screen();
        QVERIFY(waitUntil([&] { return lineCount(harness) > 0; }));
        f.h.frame(); // the camera fits the route after the frame
        auto* map = qobject_cast<MapView*>(harness.findInWindow(QStringLiteral("history-map")));
        QVERIFY(map);
        // Only the rows with a filter turn one on; the key is the filter's name as the buttons use
        // it.
        if (!filter.isEmpty())
            harness.root()->findChild<HistoryEventControls*>()->toggle(filter);
        screen.selectPanel(HistoryPanelType::Gauges);
        // The view and the selection are set to a known start, so what changes afterwards comes
        // from the tap alone.
        screen.clearSelection();
        QVERIFY(harness.waitForFrame());
        QVERIFY(!harness.findInWindow(QStringLiteral("history-route-inspector"))->isVisible());
        const AssetHistoryRecord& target = screen.history()->records().at(record);
        // Drawn well apart: 500 m is many pixels at the fitted zoom.
        const QPointF at = map->project(*target.latitude, *target.longitude);
        // Records 0 and 1 serve to measure how far apart neighbours are drawn; the records of this
        // history are evenly spaced.
        const QPointF next = map->project(*screen.history()->records().at(1).latitude,
                                          *screen.history()->records().at(1).longitude);
        const QPointF first = map->project(*screen.history()->records().at(0).latitude,
                                           *screen.history()->records().at(0).longitude);
        // More than 60 apart, so a circle of 14 around a tap cannot hold two records and the
        // expected one is beyond doubt.
        QVERIFY2(QLineF(first, next).length() > 60, qPrintable(QString::number(QLineF(first, next).length())));
        // The offset is added in the map's coordinates before the point is taken to the window.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, map->mapToScene(at + off).toPoint());

        // A tap that finds nothing must change nothing: there is no selection, no card, and the
        // view is still the gauges.
        if (selected < 0) {
            QVERIFY(harness.waitForFrame());
            QVERIFY(!screen.selectedRecord());
            QCOMPARE(screen.panel(), HistoryPanelType::Gauges);
            QVERIFY(!harness.findInWindow(QStringLiteral("history-route-inspector"))->isVisible());
            return;
        }
        QVERIFY(waitUntil([&] { return screen.selectedRecord() == selected; }));
        // A tap that finds a record also switches to the data point view, which the case did not
        // choose itself.
        QCOMPARE(screen.panel(), HistoryPanelType::DataPoint);
        QQuickItem* card = waitForItem(harness, QStringLiteral("history-route-inspector"));
        QVERIFY(card);
        auto* inspector = harness.root()->findChild<HistoryRouteInspector*>();
        QVERIFY(inspector);
        // The record's time is kept in UTC and shown in the screen's zone, so the expected text is
        // built the same way and not copied from the card.
        const QDateTime local = historyDateTime(screen.history()->records().at(selected).time).toTimeZone(screen.zone());
        QCOMPARE(inspector->timeText(), enau::mediumDate(local.date()) + u' ' + enau::time24(local.time(), true));
        QCOMPARE(harness.findInWindow(QStringLiteral("history-route-inspector-time"))->property("text").toString(),
                 inspector->timeText());
    }

    // The record card stands for a record the map shows: it hides while the filters leave the
    // selected record out, and while a speeding stretch is focused.
    void theRecordCardShowsOnlyAShownRecord_data()
    {
        QTest::addColumn<QString>("hide");
        QTest::newRow("a record the filters leave out") << "filter";
        QTest::newRow("a focused speeding stretch") << "stretch";
    }

    void theRecordCardShowsOnlyAShownRecord()
    {
        QFETCH(QString, hide);
        const bool filter = hide == u"filter";
        if (filter)
            m_sim->control().answerRaw(tripsPath, rawJson(unaddressedHistory(QStringLiteral("....p"))));
        // The speeding row needs a day with speeding and so takes yesterday; the filter row has
        // its own five records and can stay on today.
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7"),
                                                  filter ? HistoryPanelType::Gauges : HistoryPanelType::Speeding,
                                                  filter ? f.h.today() : f.h.today().addDays(-1)));
        QmlHarness harness(QSize(1280, 800));
        QVERIFY(loadScreen(harness, workspace));
        AssetHistoryScreenState& screen = *workspace.screen();
        auto* link = harness.root()->findChild<HistoryMapLink*>();
        auto* replay = harness.root()->findChild<HistoryReplayLink*>();
        QVERIFY(link && replay);
        // In the speeding view the report is asked again once the asset's context lands.
        if (!filter)
            QVERIFY(waitUntil([&] {
                return screen.context().has_value() && !screen.analysisLoading() && link->stretchLineCount() > 0;
            }, 30000));
        // Selected on the screen, not by a tap, so that the selection itself does not depend on
        // what the map shows.
        screen.selectRecord(1);
        QQuickItem* card = waitForItem(harness, QStringLiteral("history-route-inspector"));
        QVERIFY(card);
        if (filter) {
            // The ignition turned off once, at the last record: the filter leaves record 1 out.
            harness.root()->findChild<HistoryEventControls*>()->toggle(QStringLiteral("ignition"));
            // Selected once more with the filter on, so the record is certainly the selected one
            // when the card is found hidden.
            screen.selectRecord(1);
            QVERIFY(harness.waitForFrame());
            QVERIFY(!card->isVisible());
            // Record 4 is the one the filter keeps; the card for it shows while the filter is
            // still on.
            screen.selectRecord(4);
        } else {
            const HistorySpeedingStretch& stretch = link->overlay()->stretches().first();
            // The stretch is given as the report's own entry together with its overlay; its key is
            // then what names the focus.
            replay->replay()->showSpeedingStretch(*link->overlay(), stretch.stretch);
            QCOMPARE(replay->replay()->focusedSpeedingKey(), std::optional(stretch.key));
            // There is still a selected record. The card is hidden because of the focus and not
            // for want of a selection, which is why closing the stretch can bring it back.
            QVERIFY(screen.selectedRecord());
            QVERIFY(waitUntil([&] { return !card->isVisible(); }));
            QCOMPARE(replay->replay()->focusedSpeedingKey(), std::optional(stretch.key));
            replay->replay()->closeSpeeding();
        }
        QVERIFY(waitForItem(harness, QStringLiteral("history-route-inspector")));
    }

    // The narrow header's action rows scroll sideways when they are wider than the screen, and
    // stand still where they fit.
    void theNarrowActionRowsScrollSideways_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("scrolls");
        // Each row pairs an action row with a width: two where the buttons do not fit and one
        // where they do.
        QTest::newRow("history actions, 300 wide") << 300 << "history-actions" << true;
        QTest::newRow("investigation actions, 180 wide") << 180 << "history-investigation-actions" << true;
        QTest::newRow("history actions, 700 wide") << 700 << "history-actions" << false;
    }

    void theNarrowActionRowsScrollSideways()
    {
        QFETCH(int, width);
        QFETCH(QString, row);
        QFETCH(bool, scrolls);
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7")));
        QmlHarness harness(QSize(width, 760));
        QVERIFY(loadScreen(harness, workspace));
        QQuickItem* actions = waitForItem(harness, row);
        QVERIFY(actions);
        QVERIFY(harness.waitForFrame());
        const double contentWidth = actions->property("contentWidth").toDouble();
        // Whether the row takes drags must agree with whether its content is wider than itself. A
        // row that fits and could still be dragged would wobble under the finger.
        QCOMPARE(actions->property("interactive").toBool(), scrolls);
        QCOMPARE(contentWidth > actions->width(), scrolls);
        // The row stays inside the screen whatever its content.
        const QRectF shown = actions->mapRectToScene(actions->boundingRect());
        // The row is cut at the screen's edge and scrolls inside it; it must not widen the page.
        QVERIFY2(shown.right() <= width, qPrintable(QString::number(shown.right())));
        if (!scrolls)
            return;
        // A drag from right to left brings the row's end into view.
        const int y = int(shown.center().y());
        // Starts 10 inside the right edge, so the press lands on the row itself.
        QPoint at(int(shown.right()) - 10, y);
        QTest::mousePress(harness.window(), Qt::LeftButton, {}, at);
        // Twenty moves of 12, so 240 to the left in all. The steps are needed because a flickable
        // takes over once the pointer has passed a drag distance, and a single jump would not look
        // like a drag.
        for (int step = 0; step < 20; ++step) {
            at.rx() -= 12;
            QTest::mouseMove(harness.window(), at);
        }
        QTest::mouseRelease(harness.window(), Qt::LeftButton, {}, at);
        const double end = contentWidth - actions->width();
        // The row can move on a little after the release, so its resting place at the very end is
        // waited for, to within a pixel.
        QVERIFY(waitUntil([&] { return qAbs(actions->property("contentX").toDouble() - end) < 1; }));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("%1-scrolled").arg(row));
    }

    // The screen's menus and lists, opened by their controls: the export menu, the narrow
    // screen's menu of every view, and the replay bar's speeds.
    void theScreensMenusOpenFromTheirControls_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("popup");
        QTest::addColumn<QStringList>("texts");
        // The popup column has two special values: empty for a combo box, whose popup is reached
        // through the control, and "tooltip" for the one that hovering brings. Any other text is
        // the popup's object name.
        QTest::newRow("export menu") << QSize(1280, 800) << "history-export" << "history-export-menu"
                                     << QStringList{"Save PDF", "Save Excel", "Save CSV records", u"Email report\u2026"_qs};
        QTest::newRow("every view") << QSize(420, 760) << "history-all-views" << "history-all-views-menu"
                                    << QStringList{"Trips", "Speeding"};
        QTest::newRow("replay speeds") << QSize(1280, 800) << "history-replay-speed" << "" << QStringList{"1×"};
        // A popup of no name: the tooltip the pointer brings.
        QTest::newRow("a button's tooltip") << QSize(1280, 800) << "history-export" << "tooltip"
                                            << QStringList{"Export trips and stops"};
    }

    void theScreensMenusOpenFromTheirControls()
    {
        QFETCH(QSize, window);
        QFETCH(QString, control);
        QFETCH(QString, popup);
        QFETCH(QStringList, texts);
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7")));
        QmlHarness harness(window);
        QVERIFY(loadScreen(harness, workspace));
        QObject* opened = nullptr;
        if (popup == QLatin1String("tooltip")) {
            QQuickItem* item = waitForItem(harness, control);
            QVERIFY(item && harness.waitForFrame());
            // The pointer only rests on the button here; a click would open its menu and hide the
            // tip.
            hover(harness.window(), item);
            QVERIFY(waitUntil([&] { return !harness.openPopups().isEmpty(); }, 5000));
            // The tooltip has no object name to search for, so the open popups are looked at;
            // nothing else has been opened in this row.
            opened = harness.openPopups().first();
        } else {
            QVERIFY(tap(harness, control));
            if (popup.isEmpty()) {
                // A list of choices: its control's own popup.
                opened = harness.findInWindow(control)->property("popup").value<QObject*>();
                // The popup object exists before it is opened, so its being there proves nothing
                // and its "opened" property is waited for.
                QVERIFY(opened && waitUntil([&] { return opened->property("opened").toBool(); }));
                QVERIFY(harness.waitForFrame());
            } else {
                opened = harness.openedPopup(popup);
            }
        }
        QVERIFY(opened);
        // The texts are read from the popup's own content, not from the window, so a label on the
        // screen behind cannot stand in for an entry.
        const QStringList shown = QmlHarness::shownTexts(opened);
        for (const QString& text : texts)
            QVERIFY2(shown.contains(text), qPrintable(shown.join(u'|')));
        // Closed again so that the case ends without an open popup in a window that is about to
        // go.
        QVERIFY(harness.closePopup(opened));
    }

    void wideWorkspaceWithoutTheRailHasTheSelector()
    {
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7")));
        QmlHarness harness(QSize(900, 700));
        QVERIFY(loadScreen(harness, workspace));
        AssetHistoryScreenState& screen = *workspace.screen();
        // 900 lies between the limits of 720 and 1100: wide enough for two columns but not for the
        // rail, so the views are in a menu.
        QVERIFY(waitForItem(harness, QStringLiteral("history-view-selector")));
        QVERIFY(!harness.findInWindow(QStringLiteral("history-analysis-rail")));
        QVERIFY(tap(harness, QStringLiteral("history-view-selector")));
        QQuickItem* speeding = waitForItem(harness, QStringLiteral("history-view-speeding"));
        QVERIFY(speeding);
        // The menu marks the view on show. The screen opened with the gauges, so that entry is the
        // one checked.
        QCOMPARE(harness.findInWindow(QStringLiteral("history-view-gauges"))->property("checked").toBool(), true);
        // Raises the entry's signal, which is what a choice from the menu does.
        QVERIFY(QMetaObject::invokeMethod(speeding, "triggered"));
        QCOMPARE(screen.panelName(), QStringLiteral("speeding"));
        QVERIFY(waitUntil([&] { return !screen.analysisLoading(); }, 30000));
    }

    void narrowDateRowAndTheRangeDialog()
    {
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7")));
        QmlHarness harness(QSize(420, 760));
        QVERIFY(harness.load(screenUrl, {{"workspace", QVariant::fromValue<QObject*>(&workspace)}}));
        AssetHistoryScreenState& screen = *workspace.screen();
        // A reference to the screen's own controls: the dialog on the page and this object are one
        // state, so the case can set dates here and press buttons there.
        HistoryDateControls& controls = *screen.dateControls();
        QVERIFY(waitUntil([&] { return screen.viewsReady(); }, 30000));
        const QDate today = screen.today();
        QCOMPARE(waitForItem(harness, QStringLiteral("history-date-caption"))->property("text").toString(),
                 QStringLiteral("Times shown in your local time"));
        // Today has no next day and needs no way to today, so both buttons are off. The property
        // is called "enabled_" because the buttons keep their own flag beside the item's.
        QCOMPARE(harness.findInWindow(QStringLiteral("history-next-day"))->property("enabled_").toBool(), false);
        QCOMPARE(harness.findInWindow(QStringLiteral("history-today"))->property("enabled_").toBool(), false);

        QVERIFY(tap(harness, QStringLiteral("history-previous-day")));
        QCOMPARE(screen.day(), today.addDays(-1));
        // The button is bound to the day and may follow a moment later, so it is waited for before
        // it is tapped.
        QVERIFY(waitUntil([&] {
            return harness.findInWindow(QStringLiteral("history-next-day"))->property("enabled_").toBool();
        }));
        QVERIFY(tap(harness, QStringLiteral("history-next-day")));
        QCOMPARE(screen.day(), today);

        // The day button opens the picker; a tap on yesterday loads it.
        QVERIFY(tap(harness, QStringLiteral("history-date-picker")));
        QVERIFY(waitForItem(harness, QStringLiteral("history-day-picker")));
        // The picker names its days by ISO date, which the case builds from the same today as the
        // screen.
        QVERIFY(tap(harness, QStringLiteral("history-day-") + today.addDays(-1).toString(Qt::ISODate)));
        QCOMPARE(screen.day(), today.addDays(-1));
        QVERIFY(gone(harness, QStringLiteral("history-day-picker")));

        // The pill's menu opens the range dialog on the window shown.
        QVERIFY(tap(harness, QStringLiteral("history-range")));
        // The menu's entry is waited for and then triggered by its signal. The dialog starts from
        // what is on show, here yesterday.
        QQuickItem* custom = waitForItem(harness, QStringLiteral("history-range-custom"));
        QVERIFY(custom);
        // The "&" is drawn as it stands, not taken for a shortcut mark.
        QQuickItem* label = waitForItem(harness, QStringLiteral("history-range-label-custom"));
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(), QStringLiteral("Custom date & time…"));
        QCOMPARE(label->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(QMetaObject::invokeMethod(custom, "triggered"));
        QVERIFY(controls.dialogOpen());
        QVERIFY(waitForItem(harness, QStringLiteral("history-range-dialog")));
        // The dialog's start is the shown day's, so a person can widen the range and does not
        // begin from nothing.
        QCOMPARE(waitForItem(harness, QStringLiteral("history-range-start-date"))->property("label").toString(),
                 enau::mediumDate(today.addDays(-1)));
        // The end's time picker at 06:30, then an end before the start is refused in the dialog.
        controls.setDialogDate(QStringLiteral("end"), today.addDays(-2));
        // With the end two days back and the start one day back the range is turned round. Load
        // has to be refused with the dialog still open, so that the dates can be put right.
        QVERIFY(tap(harness, QStringLiteral("history-range-load")));
        QVERIFY(controls.dialogOpen());
        QCOMPARE(waitForItem(harness, QStringLiteral("history-range-error"))->property("text").toString(),
                 QStringLiteral("Choose an end after the start, within 92 days."));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("history-range-dialog"));

        QVERIFY(tap(harness, QStringLiteral("history-range-end-time")));
        QQuickItem* hour = waitForItem(harness, QStringLiteral("history-time-hour"));
        QVERIFY(hour);
        // The two fields are set by value and confirmed with the picker's own button; the dialog
        // takes the time only then.
        hour->setProperty("value", 6);
        harness.findInWindow(QStringLiteral("history-time-minute"))->setProperty("value", 30);
        QVERIFY(tap(harness, QStringLiteral("history-time-ok")));
        QCOMPARE(controls.dialogEnd().time(), QTime(6, 30));
        // Setting a time clears the message, although this end still lies before the start: the
        // range is judged again when Load is pressed.
        QVERIFY(controls.dialogError().isEmpty());
        controls.setDialogDate(QStringLiteral("end"), today);
        // An end of 06:30 today may lie after the test clock's now. The loaded window stops at now
        // in that case, so the expected end is the earlier of the two.
        const QDateTime end = controls.dialogEnd() > screen.now() ? screen.now() : controls.dialogEnd();
        QVERIFY(tap(harness, QStringLiteral("history-range-load")));
        QVERIFY(!controls.dialogOpen());
        QVERIFY(screen.hasRangeWindow());
        // The start is the beginning of yesterday in the screen's zone; midnight in UTC would be
        // ten hours off.
        QCOMPARE(screen.window().start(), today.addDays(-1).startOfDay(brisbane));
        // Within a second, as the screen may read the clock at a slightly different moment than
        // this case did.
        QVERIFY(qAbs(screen.window().end().msecsTo(end)) < 1000);
        QVERIFY(waitUntil([&] { return screen.viewsReady(); }, 30000));
        QVERIFY(gone(harness, QStringLiteral("history-range-dialog")));
        // The caption under the date row comes from the same controls, and a range shows both ends
        // with a dash between them.
        QCOMPARE(harness.findInWindow(QStringLiteral("history-date-caption"))->property("text").toString(),
                 controls.caption());
        QVERIFY(controls.caption().contains(QStringLiteral(" – ")));
        // The request is stored after the frame, so without this the last one would still be that
        // of the load before.
        f.h.frame();
        QCOMPARE(f.stored.last().initialWindow->first, screen.window().start());
    }

    void wideRangeBoxAndItsPresets()
    {
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7")));
        QmlHarness harness(QSize(1280, 800));
        QVERIFY(loadScreen(harness, workspace));
        AssetHistoryScreenState& screen = *workspace.screen();
        // The caption belongs to the narrow layout and is not made in the wide one.
        QVERIFY(!harness.findInWindow(QStringLiteral("history-date-caption")));
        QVERIFY(tap(harness, QStringLiteral("history-range")));
        QQuickItem* note = waitForItem(harness, QStringLiteral("history-range-note"));
        QVERIFY(note);
        // The note is an entry of the menu that cannot be chosen.
        QCOMPARE(note->property("enabled").toBool(), false);
        // The note at the menu's foot is drawn whole, not cut at the menu's edge.
        QQuickItem* noteLabel = waitForItem(harness, QStringLiteral("history-range-label-note"));
        QVERIFY(noteLabel);
        QVERIFY(harness.waitForFrame());
        QVERIFY(!noteLabel->property("truncated").toBool());
        QQuickItem* yesterday = harness.findInWindow(QStringLiteral("history-range-yesterday"));
        QVERIFY(QMetaObject::invokeMethod(yesterday, "triggered"));
        QCOMPARE(screen.day(), screen.today().addDays(-1));
        // "Yesterday" is a single day and not a range of one day, so the steps to the day before
        // and after go on working.
        QVERIFY(!screen.hasRangeWindow());
        QVERIFY(harness.findInWindow(QStringLiteral("history-today"))->property("enabled_").toBool());
        QVERIFY(tap(harness, QStringLiteral("history-today")));
        // Today's button is on after a preset and leads back with one tap.
        QCOMPARE(screen.day(), screen.today());
        QVERIFY(waitUntil([&] { return screen.viewsReady(); }, 30000));
        QVERIFY(harness.waitForFrame());
    }

    void theRouteInspectorAndTheTileNotice()
    {
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7"), HistoryPanelType::Trips));
        QmlHarness harness(QSize(1280, 800));
        QVERIFY(harness.load(screenUrl, {{"workspace", QVariant::fromValue<QObject*>(&workspace)}}));
        AssetHistoryScreenState& screen = *workspace.screen();
        QVERIFY(waitUntil([&] { return screen.viewsReady() && !screen.analysisLoading(); }, 30000));
        // No record is selected at first, so there is no card to be seen.
        QVERIFY(!harness.findInWindow(QStringLiteral("history-route-inspector"))->isVisible());

        // A located record without a fix, then one without a position.
        const QList<AssetHistoryRecord>& records = screen.history()->records();
        qsizetype unfixed = -1;
        qsizetype unplaced = -1;
        // Finds the first record of each kind. A record can carry coordinates that were kept or
        // estimated, so having a position and having been located by satellite are separate
        // questions.
        for (qsizetype i = 0; i < records.size(); ++i) {
            if (unfixed < 0 && records.at(i).hasPosition() && !historyRecordHasGpsFix(records.at(i)))
                unfixed = i;
            if (unplaced < 0 && !records.at(i).hasPosition())
                unplaced = i;
        }
        // The day has to hold a record of the first kind for the case to mean anything. The second
        // kind is optional and is checked only if there is one.
        QVERIFY(unfixed >= 0);
        screen.selectRecord(unfixed);
        QQuickItem* card = waitForItem(harness, QStringLiteral("history-route-inspector"));
        QVERIFY(card);
        const AssetHistoryRecord& record = records.at(unfixed);
        const QDateTime at = historyDateTime(record.time).toTimeZone(brisbane);
        QCOMPARE(harness.findInWindow(QStringLiteral("history-route-inspector-time"))->property("text").toString(),
                 enau::mediumDate(at.date()) + QLatin1Char(' ') + at.time().toString(QStringLiteral("HH:mm:ss")));
        // The speed is rounded to a whole number; a record without one shows a dash and not 0,
        // which would claim that the asset stood still.
        const QString speed = record.speed ? QString::number(qRound(*record.speed)) : QStringLiteral("—");
        QCOMPARE(harness.findInWindow(QStringLiteral("history-route-inspector-event"))->property("text").toString(),
                 record.eventLabel() + QStringLiteral(" · ") + speed + QStringLiteral(" km/h"));
        QCOMPARE(harness.findInWindow(QStringLiteral("history-route-inspector-fix"))->property("text").toString(),
                 QStringLiteral("No GPS fix. The recorded coordinates may be retained or estimated."));
        if (unplaced >= 0) {
            screen.selectRecord(unplaced);
            // The same line of the card carries the other sentence, so a record without a place is
            // told apart from one with a doubtful place.
            QCOMPARE(harness.findInWindow(QStringLiteral("history-route-inspector-fix"))->property("text").toString(),
                     QStringLiteral("This record has no GPS position."));
        }
        // The size is one past the last index. The ask must be ignored, with the earlier selection
        // standing, and not clear it or read past the list.
        screen.selectRecord(records.size());
        QVERIFY(screen.selectedRecord());

        // A tile failure shows one notice after the frame.
        screen.reportTileFailure();
        // Reported twice, as many tiles fail together when the service is out; one notice has to
        // come of it.
        screen.reportTileFailure();
        // Not shown yet: the reports are held until the frame, which the next line provides.
        QVERIFY(!screen.tileFailureShown());
        f.h.frame();
        QVERIFY(waitForItem(harness, QStringLiteral("history-tile-failure")));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("history-tile-failure"));

        // The card's own button leads to another view and keeps the selection, so the card is
        // cleared by hand afterwards.
        QVERIFY(tap(harness, QStringLiteral("history-route-inspector-gauges")));
        QCOMPARE(screen.panelName(), QStringLiteral("gauges"));
        screen.clearSelection();
        QVERIFY(gone(harness, QStringLiteral("history-route-inspector")));
    }

    // The card's "Bookmark" marks the replay's moment through the editor and is off while a
    // bookmark flow runs; a tab without a bookmark store offers none.
    void theRouteCardBookmarksTheReplayTime()
    {
        WorkspaceFixture f(*m_sim);
        {
            // In a block of its own, so this window and its workspace are gone before the ones
            // with a store are made.
            NativeHistoryWorkspace plain(f.config(QStringLiteral("Truck 7"), HistoryPanelType::Trips));
            QmlHarness harness(QSize(1280, 800));
            QVERIFY(loadScreen(harness, plain));
            plain.screen()->selectRecord(1);
            QVERIFY(waitForItem(harness, QStringLiteral("history-route-inspector")));
            QQuickItem* hidden = harness.findInWindow(QStringLiteral("history-add-bookmark"));
            // The button exists and is hidden, unlike an item that is not made; both conditions
            // are checked, as a null pointer would hide the difference.
            QVERIFY(hidden);
            QVERIFY(!hidden->isVisible());
        }
        QTemporaryDir support;
        // The store asks for its directory through a function and keeps its files in the temporary
        // one, which must outlive it and is declared before it.
        HistoryBookmarksStore store([&] { return support.path(); });
        // The account under which bookmarks are filed, made from the simulator's origin and the
        // user's number. The case loads with the same value later and would find nothing under
        // another.
        const QString account = MapViewScope(QUrl(f.sim.origin()), 1).accountNamespace();
        NativeHistoryWorkspaceConfig config = f.config(QStringLiteral("Truck 7"), HistoryPanelType::Trips);
        config.bookmarkStore = &store;
        // A coroutine lambda reaches its captures through the lambda object, not through a copy of
        // its own, so that object must be alive while the task runs. It is held by the config and
        // moves into the workspace with it.
        config.bookmarkAccount = [account]() -> QCoro::Task<std::optional<QString>> {
            co_return std::optional<QString>(account);
        };
        NativeHistoryWorkspace workspace(std::move(config));
        QmlHarness harness(QSize(1280, 800));
        QVERIFY(loadScreen(harness, workspace));
        AssetHistoryScreenState& screen = *workspace.screen();
        auto* flow = harness.root()->findChild<HistoryBookmarkFlow*>();
        QVERIFY(flow);
        const QList<AssetHistoryRecord>& records = screen.history()->records();
        QVERIFY(records.size() > 3);
        // A record in the middle, so that a bookmark wrongly set at the start or the end of the
        // day would be noticed.
        const qsizetype index = records.size() / 2;
        // Through the replay, whose time then is the record's.
        auto* link = harness.root()->findChild<HistoryReplayLink*>();
        QVERIFY(link && link->replay());
        QVERIFY(waitUntil([&] { return link->replay()->controller() != nullptr; }));
        // Selected through the replay and not on the screen, since the bookmark takes the replay's
        // time and a selection alone would not move it.
        link->replay()->select(index);
        QCOMPARE(link->replay()->controller()->currentTime(), std::optional<HistoryTimeUs>(records.at(index).time));
        QQuickItem* recordCard = waitForItem(harness, QStringLiteral("history-route-inspector"));
        QVERIFY(recordCard);
        QQuickItem* button = waitForItem(harness, QStringLiteral("history-add-bookmark"));
        QVERIFY(button);
        QVERIFY(button->property("enabled_").toBool());
        // The button stands whole inside its card, its padding included.
        const QRectF buttonBox = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        const QRectF cardBox = recordCard->mapRectToScene(QRectF(0, 0, recordCard->width(), recordCard->height()));
        // At least 8 are left between the button and the card's right edge; a long label must not
        // push it out.
        QVERIFY2(buttonBox.right() <= cardBox.right() - 8,
                 qPrintable(QStringLiteral("the button ends at %1, the card at %2").arg(buttonBox.right()).arg(cardBox.right())));
        QVERIFY(tap(harness, QStringLiteral("history-add-bookmark")));
        QVERIFY(waitUntil([&] { return flow->editor() != nullptr; }));
        QVERIFY(flow->busy());
        // While the flow is busy the button is off, so a second press cannot start another
        // bookmark over the open editor.
        QVERIFY(!button->property("enabled_").toBool());
        QVERIFY(waitForItem(harness, QStringLiteral("history-bookmark-editor")));
        // Saved with the title the editor proposes, which is checked in the store at the end.
        QVERIFY(flow->editor()->save());
        QVERIFY(waitUntil([&] { return !flow->busy(); }));
        QVERIFY(button->property("enabled_").toBool());
        // Read back from the store and not from the screen, so the bookmark has really been
        // written. The call runs the task to its end before it goes on.
        const QList<HistoryBookmark> stored = run(store.load(account, workspace.screen()->screen().assetId, std::nullopt));
        QCOMPARE(stored.size(), 1);
        // Exactly the record's time, to the microsecond: the time was not taken back through the
        // text shown in the editor.
        QCOMPARE(stored.first().time(), records.at(index).time);
        QCOMPARE(stored.first().title(), u"Location note"_qs);

    }

    // The attribution button opens the sheet over the Mapbox tiles; an entry opens its page
    // outside the app and closes the sheet. "© Maxar" shows only over satellite imagery, and the
    // feedback page opens without a place.
    void theMapAttributionSheetOpensItsPages_data()
    {
        QTest::addColumn<bool>("satellite");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("pick");
        QTest::addColumn<QString>("opened");
        // The number is an index into the row's own labels. Index 2 is the feedback page over
        // streets but the imagery page over satellite, where one more entry stands before it.
        QTest::newRow("streets, the Mapbox page")
            << false << QStringList{u"© Mapbox"_qs, u"© OpenStreetMap"_qs, u"Improve this map"_qs} << 0
            << u"https://mapbox.test/about/maps/"_qs;
        QTest::newRow("streets, feedback")
            << false << QStringList{u"© Mapbox"_qs, u"© OpenStreetMap"_qs, u"Improve this map"_qs} << 2
            << u"https://mapbox.test/feedback/"_qs;
        QTest::newRow("satellite, the imagery page")
            << true << QStringList{u"© Mapbox"_qs, u"© OpenStreetMap"_qs, u"© Maxar"_qs, u"Improve this map"_qs} << 2
            << u"https://imagery.test/"_qs;
    }

    void theMapAttributionSheetOpensItsPages()
    {
        QFETCH(bool, satellite);
        QFETCH(QStringList, labels);
        QFETCH(int, pick);
        QFETCH(QString, opened);
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspaceConfig config = f.config(QStringLiteral("Truck 7"), HistoryPanelType::Trips);
        // Set on the request before the workspace takes it, so the screen starts with the imagery
        // and no switch has to be found.
        config.request.satellite = satellite;
        NativeHistoryWorkspace workspace(std::move(config));
        QmlHarness harness(QSize(1280, 800));
        QVERIFY(loadScreen(harness, workspace));
        auto* marks = harness.root()->findChild<HistoryMapMarksState*>(QStringLiteral("history-map-marks-state"));
        QVERIFY(marks);
        // Records what would have been opened, so no browser is started and the addresses can be
        // compared.
        FakeUrlLauncher launcher;
        marks->setUrlLauncher(&launcher);
        MapExternalHosts hosts;
        hosts.mapbox = QStringLiteral("mapbox.test");
        hosts.openStreetMap = QStringLiteral("osm.test");
        hosts.imagery = QStringLiteral("imagery.test");
        marks->setExternalHosts(hosts);

        QVERIFY(waitForItem(harness, QStringLiteral("history-map-mapbox-logo")));
        QVERIFY(!harness.findInWindow(QStringLiteral("history-map-attribution-sheet"))->isVisible());
        QVERIFY(tap(harness, QStringLiteral("history-map-attribution")));
        QVERIFY(waitForItem(harness, QStringLiteral("history-map-attribution-sheet")));
        QStringList shown;
        // The entries are numbered from 0, and the loop ends at the first number that has no item.
        // The count of entries is thereby part of the comparison.
        for (int i = 0; QQuickItem* button = harness.findInWindow(u"history-map-attribution-link-"_qs + QString::number(i)); ++i)
            shown.append(button->property("label").toString());
        QCOMPARE(shown, labels);
        if (satellite)
            harness.saveScreenshot(QStringLiteral("history-map-attribution"));

        // Choosing an entry has to do two things: open the page and close the sheet. Both are
        // checked.
        QVERIFY(tap(harness, u"history-map-attribution-link-"_qs + QString::number(pick)));
        QVERIFY(gone(harness, QStringLiteral("history-map-attribution-sheet")));
        // The whole list is compared, so a second opening of the same page would show.
        QCOMPARE(launcher.launched(), QList<QUrl>{QUrl(opened)});

        // A tap beside the sheet closes it and opens nothing.
        QVERIFY(tap(harness, QStringLiteral("history-map-attribution")));
        QVERIFY(waitForItem(harness, QStringLiteral("history-map-attribution-sheet")));
        QQuickItem* map = harness.findInWindow(QStringLiteral("history-map"));
        QVERIFY(map);
        // Near the top of the map in the middle, away from the sheet, which was opened by the
        // button before.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {},
                          map->mapToScene(QPointF(map->width() / 2, 20)).toPoint());
        QVERIFY(gone(harness, QStringLiteral("history-map-attribution-sheet")));
        // Still the one from before: closing the sheet by a tap beside it opens nothing.
        QCOMPARE(launcher.launched().size(), 1);
    }

    // "Compare" in a history tab offers the fleet's other assets, unless the fleet list fails or
    // a superuser's map is on another client; either way other dates of this asset stay on offer.
    void compareOffersTheFleetsOtherAssets_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("failing");
        QTest::addColumn<QString>("note"); // empty: the fleet is offered
        // An empty note means that the fleet should be on offer; the other two rows expect the
        // sentence that explains why it is not.
        QTest::newRow("the fleet") << "dispatch" << false << QString();
        QTest::newRow("the fleet list fails") << "dispatch" << true
                                              << QString::fromLatin1(NativeHistoryWorkspace::fleetFailedNote);
        QTest::newRow("a superuser's map on another client")
            << "admin" << false << QString::fromLatin1(NativeHistoryWorkspace::otherClientNote);
    }

    void compareOffersTheFleetsOtherAssets()
    {
        QFETCH(QString, user);
        QFETCH(bool, failing);
        QFETCH(QString, note);
        WorkspaceFixture f(*m_sim);
        // A client of its own for the row's user. The fixture's factory reads this session, so the
        // object has to stay until the workspace is gone.
        SimClient as(*m_sim, user);
        const int assetId = f.h.screen.assetId.toInt();
        int client = 0;
        // Asks the simulator which client the asset belongs to. The work is handed over to run
        // against the simulator's own data, and the answer comes back through the captured
        // variable.
        m_sim->control().run([&](sim::PlatformSimulator& sim) { client = sim.fleet().asset(assetId)->clientId; });
        // Only the superuser's tab is given a client id, which is what sets its client apart from
        // the map's. The ordinary user has one client and needs none.
        NativeHistoryWorkspace workspace(
            f.config(QStringLiteral("Truck 7"), HistoryPanelType::Trips, std::nullopt, &as,
                     user == u"admin" ? std::optional<QString>(QString::number(client)) : std::nullopt));
        AssetHistoryScreenState& screen = *workspace.screen();
        QVERIFY(waitUntil([&] { return screen.viewsReady(); }, 30000));
        // Built directly, without a window: the link and the flow are plain objects over the
        // screen's state, and what is offered can be read from the picker's state.
        HistoryReplayLink link;
        link.setScreen(&screen);
        HistoryCompareFlow flow;
        flow.setLink(&link);
        QVERIFY(flow.enabled());
        if (failing)
            m_sim->control().failEndpoint(QStringLiteral("/map-view/last-location/"), 500);
        // The fault, where the row has one, is set after the screen has loaded, so it is the read
        // of the fleet for the comparison that fails and not the loading.
        flow.compare();
        QVERIFY(waitUntil([&] { return flow.picker() != nullptr; }, 30000));
        HistoryComparisonPickerState& picker = *flow.picker();
        if (!note.isEmpty()) {
            // No other asset can be chosen and there is no search, but the picker is there with
            // its note, so other dates of this asset can still be compared.
            QVERIFY(picker.matchingIds().isEmpty());
            QVERIFY(!picker.searchShown());
            QCOMPARE(picker.availabilityMessage(), note);
            picker.cancel();
            m_sim->control().clearFaults();
            return;
        }
        // The expected list is read through the same API and in its order, leaving out the asset
        // of this tab, which is already on one side of the comparison.
        QStringList fleet;
        for (const LiveMapAsset& asset : run(as.api->fetchAssets(RequestContext{})))
            if (asset.assetId() != f.h.screen.assetId)
                fleet.append(asset.assetId());
        QVERIFY(!fleet.isEmpty());
        QCOMPARE(picker.matchingIds(), fleet);
        QVERIFY(picker.searchShown());
        // Another asset over the same window loads beside this one.
        picker.choose(fleet.first());
        // Submitting takes the chosen asset and the window of this tab, so no date has to be
        // entered.
        QVERIFY(picker.submit());
        HistoryComparisonScreenState* comparison = flow.comparison();
        QVERIFY(comparison);
        QVERIFY(waitUntil([&] { return !comparison->loading(); }, 30000));
        QVERIFY(!comparison->error());
        // The last history request was for the other asset; this is what shows that the comparison
        // did not load the same asset twice.
        QCOMPARE(m_sim->control().lastRequest(tripsPath).query.queryItemValue(QStringLiteral("asset_id")), fleet.first());
        flow.closeComparison();
    }

    void theSpeedingStretchesOverTheRoute()
    {
        // Yesterday is a whole working day of the recording, with its speeding; the stretches
        // are counted once the report for the context's limit has come back.
        SpeedingScreen s(*m_sim);
        // Its load has already waited for the context and the report that follows it, so the
        // stretches read below will not be replaced.
        QVERIFY(s.load());
        QmlHarness& harness = s.harness;
        AssetHistoryScreenState& screen = *s.workspace.screen();
        QVERIFY2(screen.analysisErrorText().isEmpty(), qPrintable(screen.analysisErrorText()));
        HistoryMapLink* link = s.map;
        QVERIFY(waitUntil([&] { return link->stretchLineCount() > 0; }));
        QVERIFY(link->overlay());
        // Each stretch's line runs through the history's own records between its ids.
        const HistorySpeedingStretch& first = link->overlay()->stretches().first();
        QVERIFY(first.points.size() >= 2);
        // The report names records by JSON values while the history keeps their ids as text.
        // Writing out the value gives that text: the number 12 becomes "12".
        const QString startId = QString::fromStdString(first.stretch["start_record_id"].dump());
        const auto start = std::find_if(screen.history()->records().cbegin(), screen.history()->records().cend(),
                                        [&](const AssetHistoryRecord& r) { return r.id == startId; });
        QVERIFY(start != screen.history()->records().cend());
        // The line starts at the history's own record, so it lies on the drawn route and not
        // beside it, as coordinates from the report alone might.
        QCOMPARE(first.points.first(), (GeoPoint{*start->latitude, *start->longitude}));
        s.f.h.frame();
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("history-speeding"));

        // The report is the speeding view's: another view draws no stretch and has no overlay.
        // Coming back draws the overlay built before: the history and the section did not change.
        const QList<HistorySpeedingStretch> built = link->overlay()->stretches();
        const int stretchLines = link->stretchLineCount();
        QVERIFY(tap(harness, QStringLiteral("history-tab-gauges")));
        QVERIFY(waitUntil([&] { return link->stretchLineCount() == 0; }));
        QVERIFY(!link->overlay());
        // The route stays as it was; only the stretches leave the map with their view.
        QCOMPARE(link->lineCount(), int(screen.history()->route().lines().size()));
        QVERIFY(tap(harness, QStringLiteral("history-tab-speeding")));
        QVERIFY(waitUntil([&] { return !screen.analysisLoading() && link->stretchLineCount() == stretchLines; }, 30000));
        // The same storage and not merely equal values, so the overlay was kept and used again. A
        // rebuilt one would have storage of its own.
        QVERIFY(link->overlay()->stretches().isSharedWith(built));
    }

    // The map draws a speeding report only when it was worked out for the limit in effect (taken
    // as a number: 80 is 80.0) and the capabilities allow it.
    void theSpeedingLinesFollowTheLimitInEffect_data()
    {
        QTest::addColumn<QByteArray>("reportLimit");
        QTest::addColumn<bool>("permitted");
        QTest::addColumn<bool>("drawn");
        // Only the report's limit, the permission and the outcome differ between the rows; the
        // asset's own limit is 80 in each.
        QTest::newRow("80 for 80") << QByteArray("80") << true << true;
        QTest::newRow("80.0 as text for 80") << QByteArray("\"80.0\"") << true << true;
        QTest::newRow("100 for 80") << QByteArray("100") << true << false;
        QTest::newRow("no limit in the report") << QByteArray("null") << true << false;
        QTest::newRow("speeding turned off") << QByteArray("80") << false << false;
    }

    void theSpeedingLinesFollowTheLimitInEffect()
    {
        QFETCH(QByteArray, reportLimit);
        QFETCH(bool, permitted);
        QFETCH(bool, drawn);
        // The default limit makes 80 the limit in effect without a word typed in the field.
        Json context{{"speeding", {{"default_limit_kmh", 80}}}};
        if (!permitted)
            context["capabilities"] = {{"speeding", false}};
        m_sim->control().answerRaw(contextPath, rawJson(encodeJson(context)));
        // One stretch drawn from its reported points.
        const Json stretch{{"start_lat", -27.47}, {"start_lon", 153.02}, {"peak_lat", -27.48}, {"peak_lon", 153.03},
                           {"end_lat", -27.49},   {"end_lon", 153.04},   {"colour", "#ff0000"}, {"peak_speed", 97}};
        const Json trip{{"start", "2024-05-01T00:00:00Z"}, {"end", "2024-05-01T01:00:00Z"},
                        {"stretches", Json::array({stretch})}};
        const Json report{{"speeding",
                           {{"state", "ready"},
                            {"limit_kmh", Json::parse(reportLimit.toStdString())},
                            {"trips", Json::array({trip})}}}};
        m_sim->control().answerRaw(analysisPath, rawJson(encodeJson(report)));
        SpeedingScreen s(*m_sim);
        QVERIFY(s.load());
        AssetHistoryScreenState& screen = *s.workspace.screen();
        QVERIFY(waitUntil([&] { return screen.context().has_value() && !screen.analysisLoading(); }, 30000));
        // Settles what the report is compared with before the outcome is read.
        QCOMPARE(screen.defaultLimitKmh().value_or(0), 80.0);
        QVERIFY(s.harness.waitForFrame());
        // A report for another limit gives no overlay at all, and not an overlay with nothing in
        // it.
        QCOMPARE(s.map->overlay().has_value(), drawn);
        QCOMPARE(s.map->stretchLineCount(), drawn ? 1 : 0);
        auto* canvas = qobject_cast<MapView*>(s.harness.findInWindow(QStringLiteral("history-map")));
        QVERIFY(canvas);
        // The whole count on the map is made up of the route, the points and the stretch, so
        // nothing undrawn in the link can still be on the map.
        QCOMPARE(int(canvas->polylines().size()), s.map->lineCount() + s.map->pointCount() + (drawn ? 1 : 0));
    }

    // The first and last location sit on the day's first and last located records, and the
    // selected position's pin has its tip on the selected record, on the drawn map.
    void theRouteMarkersSitOnTheirRecords()
    {
        YesterdayScreen s(*m_sim, HistoryPanelType::Gauges);
        QVERIFY(s.load());
        QmlHarness& harness = s.harness;
        AssetHistoryScreenState& screen = *s.workspace.screen();
        MapView* canvas = s.canvas;
        HistoryReplayLink* link = s.link;
        // The records with a position, as a view over the whole list. Its indexes are not those of
        // the list, which is why arrayIndex is needed further on.
        const AssetHistoryRecordSpan& located = screen.history()->positionedRecords();
        QVERIFY(located.size() > 2);
        // The middle of a marker in the map's coordinates. A marker that is missing gives a point
        // far off the map, so the comparison fails and nothing is read through a null pointer.
        const auto centreOf = [&](const QString& name) {
            QQuickItem* item = waitForItem(harness, name);
            return item ? item->mapToItem(canvas, QPointF(item->width() / 2, item->height() / 2)) : QPointF(-1e9, -1e9);
        };
        // Half a pixel, which allows for rounding of the marker's place and nothing more.
        const auto near = [](QPointF a, QPointF b) { return QLineF(a, b).length() < 0.5; };
        const auto projected = [&](const AssetHistoryRecord& r) { return canvas->project(*r.latitude, *r.longitude); };
        QVERIFY(harness.waitForFrame());
        // The round markers sit with their middle on the record, unlike the pin below, which
        // stands on its tip.
        QVERIFY(near(centreOf(QStringLiteral("history-first-location")), projected(located.at(0))));
        QVERIFY(near(centreOf(QStringLiteral("history-last-location")), projected(located.at(located.size() - 1))));
        QCOMPARE(waitForItem(harness, QStringLiteral("history-first-location"))->property("width").toDouble(), 30.0);

        // Turns the middle of the positioned records into an index in the whole history. If 10
        // records before it had no position, the two would be 10 apart and the wrong record would
        // be chosen.
        const qsizetype chosen = located.arrayIndex(located.size() / 2);
        link->replay()->select(chosen);
        QQuickItem* pin = waitForItem(harness, QStringLiteral("history-selected-position"));
        QVERIFY(pin);
        QVERIFY(harness.waitForFrame());
        // The pin's tip inside its own item, which is 48 wide: 24 is the middle, and the tip ends
        // 42.3 from the top.
        const QPointF tip = pin->mapToItem(canvas, QPointF(24, 42.3));
        QVERIFY2(near(tip, projected(screen.history()->records().at(chosen))),
                 qPrintable(QStringLiteral("%1,%2").arg(tip.x()).arg(tip.y())));
        // The whole day in view: the camera takes the markers along.
        harness.root()->findChild<HistoryMapLink*>()->fit();
        QVERIFY(harness.waitForFrame());
        // The camera has moved but the record has not, so the tip must have been placed anew for
        // the new view.
        QVERIFY(near(pin->mapToItem(canvas, QPointF(24, 42.3)), projected(screen.history()->records().at(chosen))));
        QVERIFY(near(centreOf(QStringLiteral("history-first-location")), projected(located.at(0))));
        harness.saveScreenshot(QStringLiteral("history-map-markers"));

        // Another record: the same pin moves onto it.
        const qsizetype other = located.arrayIndex(located.size() / 4);
        link->replay()->select(other);
        QVERIFY(harness.waitForFrame());
        // The pin is the same item and only its place differs; making a new one for each selection
        // would flicker during a replay.
        QCOMPARE(waitForItem(harness, QStringLiteral("history-selected-position")), pin);
        QVERIFY(near(pin->mapToItem(canvas, QPointF(24, 42.3)), projected(screen.history()->records().at(other))));
    }

    // A place picked in the report gets the yellow pin with its tip on the place and its label
    // (as plain text) as the tooltip; picking a record instead takes the pin away.
    void theReportLocationPinSitsOnThePlace()
    {
        YesterdayScreen s(*m_sim, HistoryPanelType::Gauges);
        QVERIFY(s.load());
        QmlHarness& harness = s.harness;
        AssetHistoryScreenState& screen = *s.workspace.screen();
        MapView* canvas = s.canvas;
        HistoryReplayLink* link = s.link;
        auto* marks = harness.root()->findChild<HistoryMapMarksState*>(QStringLiteral("history-map-marks-state"));
        QVERIFY(marks);
        QVERIFY(!harness.findInWindow(QStringLiteral("history-report-position")));
        const AssetHistoryRecordSpan& located = screen.history()->positionedRecords();
        QVERIFY(located.size() > 2);
        const AssetHistoryRecord& near = located.at(located.size() / 2);
        // Moved a little off the record in both directions, so a pin that snapped to the nearest
        // record would miss the place and be found out.
        const GeoPoint place{*near.latitude + 0.001, *near.longitude - 0.001};
        // Markup that would load a picture if it were taken as rich text.
        const QString label = QStringLiteral("Depot <img src=\"https://example.invalid/x.png\">");
        // Goes through the replay as the report does, which also moves the camera and clears a
        // selected record.
        link->replay()->selectReportPlace(place, label);
        QQuickItem* pin = waitForItem(harness, QStringLiteral("history-report-position"));
        QVERIFY(pin);
        QCOMPARE(pin->width(), 48.0);
        QVERIFY(harness.waitForFrame());
        const QPointF tip = pin->mapToItem(canvas, QPointF(24, 42.3));
        QVERIFY2(QLineF(tip, canvas->project(place.latitude, place.longitude)).length() < 0.5,
                 qPrintable(QStringLiteral("%1,%2").arg(tip.x()).arg(tip.y())));
        // The marks as a list in drawing order, from which the report's mark is picked by its
        // kind.
        const QList<HistoryMapMark>& shown = marks->shownMarks();
        const auto report = std::find_if(shown.cbegin(), shown.cend(),
                                         [](const HistoryMapMark& m) { return m.kind == HistoryMapMark::Kind::Report; });
        QVERIFY(report != shown.cend());
        QCOMPARE(report->toolTip, label);
        // Under the route's markers.
        QCOMPARE(report - shown.cbegin(), 0);

        // Hovered, the tooltip shows the label as it is.
        QTest::mouseMove(harness.window(), pin->mapToScene(QPointF(24, 20)).toPoint());
        // The tooltip lives in the window's overlay, so the walk is over the drawn items.
        const std::function<bool(QQuickItem*)> showsLabel = [&](QQuickItem* item) {
            if (item->isVisible() && item->property("text").toString() == label
                && item->property("textFormat").toInt() == Qt::PlainText)
                return true;
            const QList<QQuickItem*> children = item->childItems();
            return std::any_of(children.cbegin(), children.cend(), showsLabel);
        };
        QVERIFY(waitUntil([&] { return showsLabel(harness.window()->contentItem()); }));
        harness.saveScreenshot(QStringLiteral("history-report-location"));

        // Selecting a record puts the record's own pin in place of the report's, so the two never
        // compete for what is selected.
        link->replay()->select(located.arrayIndex(0));
        QVERIFY(gone(harness, QStringLiteral("history-report-position")));
    }

    // The fit button brings the day's located records into view, or the selected trip's.
    void theFitButtonFitsWhatTheMapShows()
    {
        YesterdayScreen s(*m_sim, HistoryPanelType::Gauges);
        QVERIFY(s.load());
        QmlHarness& harness = s.harness;
        AssetHistoryScreenState& screen = *s.workspace.screen();
        MapView* canvas = s.canvas;
        HistoryReplayLink* link = s.link;
        QQuickItem* button = waitForItem(harness, QStringLiteral("history-fit-route"));
        QVERIFY(button);
        QCOMPARE(button->property("tip").toString(), QStringLiteral("Show whole day"));
        QVERIFY(button->property("enabled_").toBool());
        // The map's size as it is now: the layout may still be settling.
        const auto inView = [&](const AssetHistoryRecord& r) {
            return QRectF(0, 0, canvas->width(), canvas->height()).contains(canvas->project(*r.latitude, *r.longitude));
        };
        const AssetHistoryRecordSpan& located = screen.history()->positionedRecords();
        // Far out and over another part of the world, so the day is certainly out of view and the
        // button has something to do.
        canvas->moveTo(0, 0, 3);
        QVERIFY(!inView(located.at(0)));
        QVERIFY(tap(harness, QStringLiteral("history-fit-route")));
        // Only the first and the last record are looked at here. They are the ends of the day and
        // are enough to tell the fitted view from the one before.
        QVERIFY(waitUntil([&] { return inView(located.at(0)) && inView(located.at(located.size() - 1)); }));
        const double dayZoom = canvas->zoom();

        // A copy, as the selected trip is kept while other things change. The middle trip has
        // others before and after it.
        const AssetHistoryTrip trip = screen.history()->trips().at(screen.history()->trips().size() / 2);
        link->replay()->selectTrip(trip);
        // The button's words change with what it will fit, so the selection has reached it before
        // it is tapped.
        QVERIFY(waitUntil([&] { return button->property("tip").toString() == u"Fit selected trip"; }));
        canvas->moveTo(0, 0, 3);
        QVERIFY(tap(harness, QStringLiteral("history-fit-route")));
        QVERIFY(waitUntil([&] { return inView(trip.records().first()) && inView(trip.records().last()); }));
        // The trip is part of the day: it is seen at least as close.
        QVERIFY(canvas->zoom() >= dayZoom);
    }

    // A tap on a refuel marker opens its card (and hides the record card); the card's close
    // button shuts it. A refuel outside the window shows no card.
    void aTappedRefuelShowsItsCard()
    {
        m_sim->control().setHistoryReadings({.fuelLitres = true});
        // Put back when the case ends, also when a check fails and returns early. The clearing
        // between cases resets faults and pending sections but not these readings.
        const auto restore = qScopeGuard([&] { m_sim->control().setHistoryReadings({}); });
        YesterdayScreen s(*m_sim, HistoryPanelType::Gauges);
        QVERIFY(s.load());
        QmlHarness& harness = s.harness;
        AssetHistoryScreenState& screen = *s.workspace.screen();
        MapView* canvas = s.canvas;
        HistoryReplayLink* link = s.link;
        HistoryMapLink* map = s.map;
        auto* marks = harness.root()->findChild<HistoryMapMarksState*>();
        QVERIFY(marks);
        // The truck fills up every few days: the latest day before yesterday with a refuel.
        QDate day = s.f.h.today().addDays(-1);
        // Goes back a day at a time, up to 14 days, until one has a refuel in its window. If none
        // has, the check after the loop fails.
        for (int back = 0; back < 14; ++back) {
            // Waited for at the start of each round, as the round before has just loaded another
            // day and its refuels are worked out with the history.
            QVERIFY(waitUntil([&] { return screen.viewsReady() && link->replay()->controller() != nullptr; }, 30000));
            if (!map->visibleRefuels().isEmpty())
                break;
            day = day.addDays(-1);
            screen.load(day);
        }
        // A copy, so the reference taken from it stays good whatever the map shows later.
        const QList<HistoryRefuelEvent> refuels = map->visibleRefuels();
        QVERIFY(!refuels.isEmpty());
        const HistoryRefuelEvent& refuel = refuels.first();
        QVERIFY(refuel.record && refuel.litresAdded > 0);
        // A record is selected first so that its card is there to be hidden by the refuel's.
        link->replay()->select(screen.history()->positionedRecords().arrayIndex(0));
        QVERIFY(waitForItem(harness, QStringLiteral("history-route-inspector")));

        const QString key = QStringLiteral("history-refuel-") + historyRefuelId(refuel);
        QQuickItem* marker = waitForItem(harness, key);
        QVERIFY(marker);
        // Into view first: the tap goes through the window.
        canvas->moveTo(refuel.record->latitude.value(), refuel.record->longitude.value(), 15);
        QVERIFY(tap(harness, key));
        QQuickItem* card = waitForItem(harness, QStringLiteral("history-refuel-details"));
        QVERIFY(card);
        QVERIFY(link->replay()->selectedRefuel().has_value());
        // Compared by id, since the selected refuel is a copy and not the object from the list.
        QCOMPARE(historyRefuelId(*link->replay()->selectedRefuel()), historyRefuelId(refuel));
        QVERIFY(gone(harness, QStringLiteral("history-route-inspector")));
        // The first line is the moment the refuel ended, written by the map's own formatter in the
        // screen's zone.
        QCOMPARE(harness.findInWindow(QStringLiteral("history-refuel-line-0"))->property("text").toString(),
                 map->dateTimeText(refuel.end));
        QCOMPARE(harness.findInWindow(QStringLiteral("history-refuel-line-2"))->property("text").toString(),
                 QStringLiteral("+") + enau::fixed(refuel.litresAdded, 2, false) + QStringLiteral(" L added"));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("history-refuel-card"));

        QVERIFY(tap(harness, QStringLiteral("history-refuel-close-details")));
        QVERIFY(gone(harness, QStringLiteral("history-refuel-details")));
        QVERIFY(!link->replay()->selectedRefuel());
        // Closing the refuel's card gives the record's card back, so the selection was kept under
        // it.
        QVERIFY(waitForItem(harness, QStringLiteral("history-route-inspector")));

        // The same refuel moved two days on is outside the window: no card, the record card stays.
        HistoryRefuelEvent later = refuel;
        // Both ends move by two days of 86,400,000,000 microseconds. The refuel stays the same
        // otherwise, so only its time can be the reason for the missing card.
        later.start += HistoryTimeUs(2) * 86'400'000'000;
        later.end += HistoryTimeUs(2) * 86'400'000'000;
        link->replay()->showRefuel(later);
        // The refuel is still the selected one. The card is held back because its time lies
        // outside the window, and the record card is not hidden for a card that cannot be seen.
        QVERIFY(link->replay()->selectedRefuel().has_value());
        QVERIFY(harness.waitForFrame());
        QVERIFY(!marks->refuelCardShown());
        QVERIFY(gone(harness, QStringLiteral("history-refuel-details")));
        QVERIFY(waitForItem(harness, QStringLiteral("history-route-inspector")));
    }

    // The focused stretch's card lists its values; its close button lets go of the stretch. A
    // refreshed report without that stretch leaves the key but no card, and the record card back.
    void theSpeedingDetailsCardFollowsTheFocusedStretch()
    {
        SpeedingScreen s(*m_sim);
        QVERIFY(s.load());
        QmlHarness& harness = s.harness;
        AssetHistoryScreenState& screen = *s.workspace.screen();
        QVERIFY(waitUntil([&] { return s.map->overlay() && !s.map->overlay()->stretches().isEmpty(); }, 30000));
        // A copy, as the report that comes later replaces the overlay it was read from, and its
        // key is compared after that.
        const HistorySpeedingStretch stretch = s.map->overlay()->stretches().first();
        s.link->replay()->select(screen.history()->positionedRecords().arrayIndex(0));
        QVERIFY(waitForItem(harness, QStringLiteral("history-route-inspector")));
        // Focused by way of the replay first; the tap on the peak further down covers the other
        // way in.
        s.link->replay()->showSpeedingStretch(*s.map->overlay(), stretch.stretch);
        QQuickItem* card = waitForItem(harness, QStringLiteral("history-speeding-details"));
        QVERIFY(card);
        QVERIFY(gone(harness, QStringLiteral("history-route-inspector")));
        // The expected lines come from the function that also serves the card, so the check is
        // that each of them is shown, in order and in full.
        const QStringList lines = history_speeding::detailLines(stretch, screen.zone());
        QVERIFY(lines.size() >= 3);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QQuickItem* line = harness.findInWindow(QStringLiteral("history-speeding-line-") + QString::number(i));
            QVERIFY(line && line->isVisible());
            QCOMPARE(line->property("text").toString(), lines.at(i));
        }
        // Inside the map, at most 290 wide.
        QVERIFY(card->width() <= 290);
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("history-speeding-details"));

        QVERIFY(tap(harness, QStringLiteral("history-speeding-close-details")));
        QVERIFY(gone(harness, QStringLiteral("history-speeding-details")));
        QVERIFY(!s.link->replay()->focusedSpeedingKey());
        QVERIFY(waitForItem(harness, QStringLiteral("history-route-inspector")));

        // Focused again by a tap on its peak, then the report comes back without its stretches.
        QVERIFY(stretch.peak);
        auto* canvas = qobject_cast<MapView*>(harness.findInWindow(QStringLiteral("history-map")));
        // Brought close so that the peak's marker lies inside the map and apart from others when
        // it is tapped.
        canvas->moveTo(stretch.peak->latitude, stretch.peak->longitude, 15);
        QVERIFY(tap(harness, QStringLiteral("history-speeding-peak-") + stretch.key));
        QVERIFY(waitForItem(harness, QStringLiteral("history-speeding-details")));
        QVERIFY(s.link->replay()->focusedSpeedingKey() == std::optional(stretch.key));
        const Json empty{{"speeding",
                          {{"state", "ready"},
                           {"limit_kmh", screen.defaultLimitKmh().value_or(0)},
                           {"trips", Json::array()}}}};
        m_sim->control().answerRaw(analysisPath, rawJson(encodeJson(empty)));
        // Asks for the section again without reloading the history, as a refresh of the report
        // would.
        screen.loadAnalysis();
        QVERIFY(waitUntil([&] { return !screen.analysisLoading() && s.map->stretchLineCount() == 0; }, 30000));
        // The focus is kept by key, although nothing on the map answers to it now. The card needs
        // the stretch itself and goes, and the record card no longer has to give way.
        QVERIFY(s.link->replay()->focusedSpeedingKey() == std::optional(stretch.key));
        QVERIFY(gone(harness, QStringLiteral("history-speeding-details")));
        QVERIFY(waitForItem(harness, QStringLiteral("history-route-inspector")));
    }

    // The map's own switch works without a replay: it flips and fits the camera to the stretches.
    void theSpeedingOnlySwitchNeedsNoReplay()
    {
        SpeedingScreen s(*m_sim);
        QVERIFY(s.load());
        AssetHistoryScreenState& screen = *s.workspace.screen();
        QVERIFY(waitUntil([&] { return s.map->overlay() && !s.map->overlay()->stretches().isEmpty(); }, 30000));
        auto* canvas = qobject_cast<MapView*>(s.harness.findInWindow(QStringLiteral("history-map")));
        QVERIFY(canvas);
        // Takes the replay away from the map's link, leaving the overlay. What follows has to work
        // with the map alone.
        s.map->setReplay(nullptr);
        QVERIFY(s.map->overlay());
        canvas->moveTo(0, 0, 3);
        // A number that changes when the camera is moved, so a move can be seen even if it should
        // end at the same place.
        const int revision = canvas->cameraRevision();
        s.map->toggleSpeedingOnly();
        QVERIFY(screen.speedingOnly());
        QVERIFY(s.map->onlySpeeding());
        QVERIFY(canvas->cameraRevision() != revision);
        // The camera is over the stretches now.
        const GeoPoint first = s.map->overlay()->stretches().first().points.first();
        const QPointF at = canvas->project(first.latitude, first.longitude);
        QVERIFY(QRectF(0, 0, canvas->width(), canvas->height()).contains(at));
        QVERIFY(waitUntil([&] { return s.map->pointCount() == 0; }));
        s.map->toggleSpeedingOnly();
        QVERIFY(!screen.speedingOnly());
        // The switch goes both ways without a replay, and the screen and the map agree each time.
        QVERIFY(!s.map->onlySpeeding());
    }

    // The report's switch leaves only the route and the stretches on the map, fitted to the
    // stretches with the replay paused: no records' points and no record card. Switching back,
    // another view (also on coming back), an applied limit or a reload turn it off.
    void speedingOnlyLeavesTheRouteAndTheStretches_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::newRow("switched back") << "toggle";
        QTest::newRow("another view") << "view";
        QTest::newRow("another view and back") << "view and back";
        QTest::newRow("a limit applied") << "limit";
        QTest::newRow("a reload") << "reload";
    }

    void speedingOnlyLeavesTheRouteAndTheStretches()
    {
        QFETCH(QString, leave);
        SpeedingScreen s(*m_sim);
        QVERIFY(s.load());
        QmlHarness& harness = s.harness;
        AssetHistoryScreenState& screen = *s.workspace.screen();
        HistoryMapLink* map = s.map;
        HistoryReplayLink* link = s.link;
        auto* canvas = qobject_cast<MapView*>(harness.findInWindow(QStringLiteral("history-map")));
        QVERIFY(canvas);
        QVERIFY(waitUntil([&] { return map->stretchLineCount() > 0; }, 30000));
        // Each located record gets a point first, so that there is something for the switch to
        // take away.
        screen.setAllMarkers(true);
        // The three counts are the measure for the rest of the case: the points go and come back,
        // while the lines and the stretches stay.
        const int points = map->pointCount();
        QVERIFY(points > 0);
        const int lines = map->lineCount();
        const int stretches = map->stretchLineCount();
        QVERIFY(lines > 0);
        const QString toggle = QStringLiteral("history-speeding-only-toggle");
        QObject* report = waitForItem(harness, QStringLiteral("history-report"))->property("panelState").value<QObject*>();
        QVERIFY(report);
        // The switch's words, looked up by key in the report's rows at each call, as the rows are
        // made anew when the report changes. An empty text means that the report has no such row.
        const auto label = [&] {
            for (const QVariant& item : report->property("items").toList())
                if (item.toMap().value("key").toString() == toggle)
                    return item.toMap().value("text").toString();
            return QString();
        };
        QCOMPARE(label(), QStringLiteral("Show only speeding"));
        // A located record selected, so the card shows until speeding only hides it.
        link->replay()->select(screen.history()->positionedRecords().arrayIndex(0));
        QQuickItem* card = waitForItem(harness, QStringLiteral("history-route-inspector"));
        QVERIFY(card);
        // Playing, so that the pause on switching can be seen.
        link->replay()->controller()->play();
        QVERIFY(link->replay()->controller()->isPlaying());
        QList<HistoryMapFit> fits;
        // Notes each fit that is asked for. The lambda writes to a local list, so the connection
        // has to end before this function does.
        const QMetaObject::Connection fitted = connect(link->replay(), &HistoryScreenReplay::fitRequested, this,
                                                       [&](const HistoryMapFit& fit) { fits.append(fit); });

        QVERIFY(tap(harness, toggle + QStringLiteral("-button")));
        const bool on = waitUntil([&] { return map->onlySpeeding(); });
        // Cut before the next check, which returns from the function when it fails and would leave
        // the connection writing to a list that is gone.
        disconnect(fitted);
        QVERIFY(on);
        QVERIFY(screen.speedingOnly());
        QVERIFY(!link->replay()->controller()->isPlaying());
        QCOMPARE(map->pointCount(), 0);
        QCOMPARE(map->lineCount(), lines);
        QCOMPARE(map->stretchLineCount(), stretches);
        // Nothing but the route and the stretches is left on the map, checked on the map's own
        // list as well as in the link's counts.
        QCOMPARE(canvas->polylines().size(), lines + stretches);
        QVERIFY(gone(harness, QStringLiteral("history-route-inspector")));
        QCOMPARE(label(), QStringLiteral("Show everything"));
        // Fitted to the stretches' points.
        QCOMPARE(fits.size(), 1);
        qsizetype stretchPoints = 0;
        for (const HistorySpeedingStretch& stretch : map->overlay()->stretches())
            stretchPoints += stretch.points.size();
        QCOMPARE(fits.first().points.size(), stretchPoints);

        if (leave == u"toggle") {
            QVERIFY(tap(harness, toggle + QStringLiteral("-button")));
        } else if (leave.startsWith(u"view")) {
            QVERIFY(tap(harness, QStringLiteral("history-tab-gauges")));
            if (leave == u"view and back")
                QVERIFY(tap(harness, QStringLiteral("history-tab-speeding")));
        } else if (leave == u"limit") {
            screen.editSpeedLimit(QStringLiteral("90"));
            // Applying a limit asks for a new report, whose stretches may be others, so the switch
            // goes off.
            QVERIFY(screen.applySpeedLimit());
        } else {
            screen.reload();
        }
        QVERIFY(waitUntil([&] { return !screen.speedingOnly() && !screen.loading(); }, 30000));
        // The points are back in their full number, as the setting for all markers was not touched
        // by the switch.
        QVERIFY(waitUntil([&] { return !map->onlySpeeding() && map->pointCount() == points; }, 30000));
        QVERIFY(map->lineCount() > 0);
        // A reload drops the selection; otherwise its card is back.
        if (leave != u"reload") {
            // The route is compared only where the history was not read again and the selection
            // was kept; the card must then come back by itself.
            QCOMPARE(map->lineCount(), lines);
            QVERIFY(waitUntil([&] { return card->isVisible(); }));
        }
        // The report is kept up to date only while its view is chosen.
        if (leave != u"view")
            QVERIFY(waitUntil([&] { return !screen.analysisLoading() && label() == u"Show only speeding"; }, 30000));
    }

    // A report without speeding stretches: the switch changes nothing and the replay plays on.
    void speedingOnlyWithoutStretchesDoesNothing()
    {
        m_sim->control().failEndpoint(contextPath, 404);
        m_sim->control().answerRaw(
            analysisPath, rawJson(R"({"speeding":{"state":"ready","limit_kmh":100,"trips":[{"start":"x","end":"y"}]}})"));
        SpeedingScreen s(*m_sim);
        // No context comes, so the report is asked only once.
        QVERIFY(s.YesterdayScreen::load());
        QmlHarness& harness = s.harness;
        AssetHistoryScreenState& screen = *s.workspace.screen();
        HistoryMapLink* map = s.map;
        HistoryReplayLink* link = s.link;
        QVERIFY(waitUntil([&] { return map->overlay().has_value(); }, 30000));
        // The overlay is there and empty, which differs from having none: the report was accepted
        // for the limit but lists no stretch.
        QVERIFY(map->overlay()->stretches().isEmpty());
        link->replay()->controller()->play();
        QVERIFY(tap(harness, QStringLiteral("history-speeding-only-toggle-button")));
        QVERIFY(harness.waitForFrame());
        QVERIFY(!screen.speedingOnly());
        QVERIFY(!map->onlySpeeding());
        // Still playing: with nothing to show, the switch must not even pause the replay.
        QVERIFY(link->replay()->controller()->isPlaying());
    }

    void theAssetDetailsDescribeTheAssetAndItsHistory_data()
    {
        QTest::addColumn<QByteArray>("asset");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("assetRows");
        QTest::addColumn<QStringList>("historyRows");
        // The texts are trimmed, a number is shown as text, and entries that are blank or null
        // give no row: " T7 " becomes "T7", and the blank make is left out. The rows come in the
        // panel's own order, not in that of the JSON. Ten hours are added to the times, from UTC
        // to Brisbane.
        QTest::newRow("described") << QByteArray(R"({"reference":" T7 ","name":"Truck 7","serial_number":"SN-1",)"
                                                 R"("vin":12345,"make":"  ","model":"<b>Hilux</b>","imei":"3567",)"
                                                 R"("site_name":"Depot","client_name":"Acme","manufacturer":null})")
                                   << QStringLiteral("..")
                                   << QStringList{"Reference=T7", "Name=Truck 7", "Serial number=SN-1", "Model=<b>Hilux</b>",
                                                  "VIN=12345", "Tracker IMEI=3567", "Site=Depot", "Client=Acme"}
                                   << QStringList{"Records=2", "Trips=1", "From=01/05/2024 10:00:00",
                                                  "To=01/05/2024 10:01:00"};
        // With a single record the first and the last time are the same, and both rows are still
        // shown.
        QTest::newRow("unnamed, one record") << QByteArray(R"({"reference":"","name":"","registration_number":"ABC 123"})")
                                             << QStringLiteral(".")
                                             << QStringList{"Registration number=ABC 123"}
                                             << QStringList{"Records=1", "Trips=1", "From=01/05/2024 10:00:00",
                                                            "To=01/05/2024 10:00:00"};
        // Without records there are no times to give, so only the two counts are left.
        QTest::newRow("no records") << QByteArray("{}") << QString() << QStringList()
                                    << QStringList{"Records=0", "Trips=0"};
    }

    void theAssetDetailsDescribeTheAssetAndItsHistory()
    {
        QFETCH(QByteArray, asset);
        QFETCH(QString, layout);
        QFETCH(QStringList, assetRows);
        QFETCH(QStringList, historyRows);
        m_sim->control().answerRaw(tripsPath, rawJson(unaddressedHistory(layout)));
        HistoryHarness h(*m_sim);
        // The asset's data is put in by hand, before the start, as a screen opened from the map
        // would bring it along.
        h.screen.assetData = decodeJson(asset);
        h.screen.initialPanel = HistoryPanelType::AssetDetails;
        h.start();
        QVERIFY(h.settled());
        QVERIFY(h.state->history());
        // The panel's state is used without a window; it reads the screen's state and gives its
        // rows as lists.
        HistoryAssetDetailsPanel panel;
        panel.setScreen(h.state.get());
        // Turns a list of rows into "label=value" texts, so one comparison covers the labels, the
        // values and their order.
        const auto rows = [](const QVariantList& list) {
            QStringList out;
            for (const QVariant& row : list)
                out.append(row.toMap().value("label").toString() + u'=' + row.toMap().value("value").toString());
            return out;
        };
        QCOMPARE(rows(panel.assetRows()), assetRows);
        QCOMPARE(rows(panel.historyRows()), historyRows);
        // Nothing is selected yet, so the part about the record has no rows at all.
        QVERIFY(!panel.hasRecord());
        QVERIFY(panel.locationRows().isEmpty());
        if (layout.isEmpty())
            return;
        // A selected record adds where it was, and follows the selection.
        QSignalSpy changed(&panel, &HistoryAssetDetailsPanel::changed);
        h.state->selectRecord(0);
        QVERIFY(!changed.isEmpty());
        QVERIFY(panel.hasRecord());
        const QStringList location = rows(panel.locationRows());
        QVERIFY2(location.startsWith(QStringLiteral("Recorded=01/05/2024 10:00:00")), qPrintable(location.join(u'|')));
        // The position has five decimals with the latitude first, the other way round from the
        // coordinates in the GeoJSON.
        QVERIFY2(location.contains(QStringLiteral("Coordinates=-27.50000, 153.00000")), qPrintable(location.join(u'|')));
    }

    // A history tab knows its asset by the request alone: the label is its reference and name.
    void aHistoryTabDescribesItsAsset()
    {
        m_sim->control().answerRaw(tripsPath, rawJson(unaddressedHistory(QStringLiteral("..."))));
        WorkspaceFixture f(*m_sim);
        // The tab gets no asset data, just this label, which holds markup so that the check on
        // plain text has something to find.
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("<b>Truck</b> 7"), HistoryPanelType::AssetDetails));
        QmlHarness harness(QSize(1280, 800));
        QVERIFY(loadScreen(harness, workspace));
        QQuickItem* card = waitForItem(harness, QStringLiteral("history-asset-details-asset"));
        QVERIFY(card);
        QVERIFY(harness.waitForFrame());
        QStringList texts;
        // The classes are asked for by name, since the item types behind Text and TextEdit are
        // private to Qt Quick. Both are used here, as values can be selected and labels cannot.
        for (QQuickItem* item : drawnItems(card))
            if (item->isVisible() && (item->inherits("QQuickText") || item->inherits("QQuickTextEdit"))) {
                QCOMPARE(item->property("textFormat").toInt(), int(Qt::PlainText));
                texts.append(item->property("text").toString());
            }
        // The whole list in drawing order. Nothing else may be in the card, so no row for an
        // unknown value is shown empty.
        QCOMPARE(texts, (QStringList{"Reference", "<b>Truck</b> 7", "Name", "<b>Truck</b> 7"}));
    }

    // A day without records: the data list's sentence stands in place of the list; every other
    // view has the history's summary over its own empty state.
    void anEmptyDaySaysSoInEachView_data()
    {
        QTest::addColumn<HistoryPanelType>("panel");
        QTest::addColumn<QString>("emptyItem"); // the view's own word, or none
        // The list's empty state is the screen's status line, so it has no item of its own to
        // name; the other rows name theirs.
        QTest::newRow("data list") << HistoryPanelType::DataList << QString();
        QTest::newRow("trips") << HistoryPanelType::Trips << QStringLiteral("history-trips-empty");
        QTest::newRow("gauges") << HistoryPanelType::Gauges << QStringLiteral("history-gauges-empty");
    }

    void anEmptyDaySaysSoInEachView()
    {
        QFETCH(HistoryPanelType, panel);
        QFETCH(QString, emptyItem);
        m_sim->control().answerRaw(tripsPath, rawJson(R"({"data":{"device_records_geojson":[]}})"));
        // The trips view also waits for its section, which is answered ready and with no trips, so
        // the view does not show a preview or a failure instead.
        const bool trips = panel == HistoryPanelType::Trips;
        if (trips)
            m_sim->control().answerRaw(analysisPath, rawJson(R"({"trips":{"state":"ready","items":[]}})"));
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7"), panel));
        QmlHarness harness(QSize(1280, 800));
        QVERIFY(loadScreen(harness, workspace));
        AssetHistoryScreenState& screen = *workspace.screen();
        // Makes sure that the answer was read as a day with no records, and not as a failed load.
        QCOMPARE(screen.recordCount(), 0);
        // The trips view's own section, ready and empty, counts its trips.
        if (trips)
            QVERIFY(waitUntil([&] { return screen.analysis().contains("trips") && !screen.analysisLoading(); }, 30000));
        QVERIFY(harness.waitForFrame());
        QQuickItem* status = harness.findInWindow(QStringLiteral("history-status"));
        QQuickItem* summary = harness.findInWindow(QStringLiteral("history-summary"));
        QVERIFY(status && summary);
        if (emptyItem.isEmpty()) {
            // The list has nothing but this sentence: no summary above it and no empty table under
            // it.
            QVERIFY(status->isVisible());
            QCOMPARE(status->property("text").toString(), QStringLiteral("No location history for this day."));
            QVERIFY(!summary->isVisible());
            QVERIFY(gone(harness, QStringLiteral("history-data-list")));
            return;
        }
        QVERIFY(!status->isVisible());
        QVERIFY(summary->isVisible());
        // Here the screen's line gives way to the counts, and the view adds its own empty state
        // below them.
        QCOMPARE(summary->property("text").toString(), QStringLiteral("0 trips · 0 locations"));
        QCOMPARE(summary->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(waitForItem(harness, emptyItem));
    }

    // A view shows once its own work is back from the pool; until then its place says what is
    // still being worked out, and a view that is ready shows with a line of what the others wait for.
    void aViewShowsOnceItsOwnWorkIsBack()
    {
        m_sim->control().delayEndpoint(tripsPath, 1000, 1);
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7"), HistoryPanelType::Gauges));
        QmlHarness harness(QSize(1280, 800));
        // Loaded without waiting for the views, as the case is about the time before they are
        // ready. The delayed history leaves time to add the held work first.
        QVERIFY(harness.load(screenUrl, {{"workspace", QVariant::fromValue<QObject*>(&workspace)}}));
        AssetHistoryScreenState& screen = *workspace.screen();
        // Work that stays in the pool until it is released, so the state in between lasts as long
        // as the case needs.
        HeldWork held;
        QObject owner;
        // Added for the gauges only, with the owner as the object whose life bounds it. The name
        // given to it is what the screen puts in its sentence on what is still being worked out.
        screen.viewWorks()->add(&owner,
                                HistoryViewWork::of<int>(
                                    QStringLiteral("the held readings"), QStringLiteral("The held readings failed."),
                                    {HistoryPanelType::Gauges},
                                    [opened = held.opened](const AssetHistory&) {
                                        // Blocks the worker until the case lets go. What it waits
                                        // on is copied into the lambda, so the worker does not
                                        // reach into the case's own variables.
                                        opened.wait();
                                        return 0;
                                    },
                                    [](const AssetHistory&, int) {}));
        // Proves that the history had not arrived when the work was added; otherwise the work
        // could have missed it.
        QVERIFY(screen.loading());
        QQuickItem* status = harness.findInWindow(QStringLiteral("history-status"));
        QQuickItem* progress = harness.findInWindow(QStringLiteral("history-progress"));
        QVERIFY(status && progress);
        QCOMPARE(status->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(progress->property("textFormat").toInt(), int(Qt::PlainText));
        // Waits for the item to be visible with exactly this text, drawing a frame at each try.
        const auto shows = [&](QQuickItem* item, const QString& text) {
            return waitUntil(
                [&] {
                    return harness.waitForFrame() && item->isVisible() && item->property("text").toString() == text;
                },
                30000);
        };
        QVERIFY(shows(status, QStringLiteral("Working out the held readings…")));
        // The history is in, so what keeps the view back is its own work alone. The line about the
        // others is not shown as well.
        QVERIFY(screen.loaded());
        QVERIFY(!progress->isVisible());
        QVERIFY(gone(harness, QStringLiteral("history-gauges")));

        screen.selectPanel(HistoryPanelType::AssetDetails);
        // The asset details do not need the held work, so they show, and the same sentence moves
        // to the smaller line.
        QVERIFY(shows(progress, QStringLiteral("Working out the held readings…")));
        QVERIFY(!status->isVisible());
        QVERIFY(waitForItem(harness, QStringLiteral("history-asset-details")));

        screen.selectPanel(HistoryPanelType::Gauges);
        // Released with the gauges chosen, so the view has to appear by itself when its work comes
        // back.
        held.release();
        QVERIFY(waitForItem(harness, QStringLiteral("history-gauges")));
        QVERIFY(harness.waitForFrame());
        QVERIFY(!status->isVisible());
        QVERIFY(!progress->isVisible());
    }

    // A view's own state lasts while it stays chosen: another view takes it, the same view chosen
    // again or a reload keeps it.
    void aViewsOwnStateGoesWithTheView_data()
    {
        QTest::addColumn<HistoryPanelType>("panel");
        QTest::addColumn<QString>("leave"); // "another view", "a tapped route record", "the same view", "a reload"
        QTest::addColumn<bool>("kept");
        // One entry for each view that keeps something of its own. Each gives two rows below, and
        // the trips view two more, twelve in all.
        const QList<std::pair<const char*, HistoryPanelType>> views{{"trips' opened timelines", HistoryPanelType::Trips},
                                                                   {"speeding's opened trip cards", HistoryPanelType::Speeding},
                                                                   {"CANBUS search and cards", HistoryPanelType::CanbusLogs},
                                                                   {"usage graph's series, mode and zoom", HistoryPanelType::UsageGraph},
                                                                   {"data list's search and sort", HistoryPanelType::DataList}};
        for (const auto& [name, panel] : views) {
            QTest::addRow("%s, another view", name) << panel << "another view" << false;
            QTest::addRow("%s, the same view", name) << panel << "the same view" << true;
        }
        QTest::addRow("trips' opened timelines, a tapped route record") << HistoryPanelType::Trips << "a tapped route record" << false;
        QTest::addRow("trips' opened timelines, a reload") << HistoryPanelType::Trips << "a reload" << true;
    }

    void aViewsOwnStateGoesWithTheView()
    {
        QFETCH(HistoryPanelType, panel);
        QFETCH(QString, leave);
        QFETCH(bool, kept);
        QTemporaryDir support;
        QVERIFY(support.isValid());
        HistoryHarness h(*m_sim);
        // Yesterday is a whole working day with its speeding.
        h.screen.initialDay = panel == HistoryPanelType::Speeding ? h.today().addDays(-1) : h.today();
        h.screen.initialPanel = panel;
        h.start();
        QVERIFY(h.settled());
        // The speeding report is asked again with the asset's default limit once its context
        // lands, and lists other trips: the view's own state is read after that.
        QVERIFY(waitUntil([&] { return h.state->context().has_value(); }, 30000));
        QVERIFY(h.settled());
        QVERIFY(h.state->recordCount() > 0);
        // The states are built here without a window, over the harness's screen. They follow its
        // panel changes by themselves.
        HistoryAnalysisPanels panels;
        panels.setScreen(h.state.get());
        HistoryGraphPanels graphs;
        // Given a directory of its own, so that settings the graph keeps between runs do not reach
        // this case or come out of it.
        graphs.setSupportDirectory([path = support.path()] { return path; });
        graphs.setScreen(h.state.get());
        HistoryTripsPanelState& trips = *panels.trips();
        HistoryReportPanelState& speeding = *panels.speeding();
        HistoryCanLogsPanelState& can = *panels.canLogs();
        HistoryUsageGraphState& graph = *graphs.usageGraph();
        // Their own work over the history comes back from the pool.
        QVERIFY(h.settled());
        QVERIFY(graphs.dataList());
        HistoryDataListState& list = *graphs.dataList();

        // The identities of a list's opened items.
        const auto opened = [](const QVariantList& items) {
            QStringList open;
            for (const QVariant& item : items)
                if (item.toMap().value(QStringLiteral("expanded")).toBool())
                    open.append(item.toMap().value(QStringLiteral("identity")).toString());
            return open.join(u',');
        };
        // What the view holds of its own, as text; and a change of it by the user.
        const auto read = [&]() -> QString {
            switch (panel) {
            case HistoryPanelType::Trips:
                return opened(trips.items());
            case HistoryPanelType::Speeding:
                return opened(speeding.items());
            case HistoryPanelType::CanbusLogs:
                // The first row's state is part of the text. The search below changes the rows, so
                // their number is in it too.
                return can.query() + u'|' + QString::number(can.rowCount()) + u'|'
                       + can.data(can.index(0), HistoryCanLogsPanelState::ExpandedRole).toString();
            case HistoryPanelType::UsageGraph:
                return graph.selectedSeries().join(u',') + u'|' + QString::number(graph.zoomMode()) + u'|'
                       + QString::number(graph.showNavigator()) + u'|' + QString::number(graph.canUndo()) + u'|'
                       + graph.intervalText();
            default:
                return list.query() + u'|' + list.sortColumnId() + u'|' + QString::number(list.descending());
            }
        };
        const auto change = [&] {
            switch (panel) {
            case HistoryPanelType::Trips:
                for (const QVariant& item : trips.items())
                    if (item.toMap().value(QStringLiteral("kind")) == QStringLiteral("trip"))
                        trips.toggleTimeline(item.toMap().value(QStringLiteral("identity")).toString());
                break;
            // The identities are gathered before the first one is toggled, as toggling makes the
            // list of items anew.
            case HistoryPanelType::Speeding: {
                QStringList tripIds;
                for (const QVariant& item : speeding.items())
                    if (item.toMap().value(QStringLiteral("kind")) == QStringLiteral("trip"))
                        tripIds.append(item.toMap().value(QStringLiteral("identity")).toString());
                for (const QString& identity : std::as_const(tripIds))
                    speeding.toggleTrip(identity);
                break;
            }
            // A search and an opened card together, so that losing just one of the two is noticed.
            case HistoryPanelType::CanbusLogs:
                can.setQuery(QStringLiteral("1"));
                can.toggleExpanded(0);
                break;
            case HistoryPanelType::UsageGraph:
                graph.addComparison();
                graph.setZoomMode(true);
                graph.setShowNavigator(true);
                graph.zoomIn();
                break;
            default:
                list.setQuery(QStringLiteral("1"));
                list.sortBy(QStringLiteral("time"));
                break;
            }
        };
        const QString fresh = read();
        change();
        const QString changed = read();
        // The change has to be visible in the text. Without this a view where nothing happened
        // would pass both as kept and as forgotten.
        QVERIFY2(changed != fresh, qPrintable(changed));

        if (leave == u"another view") {
            h.state->selectPanel(HistoryPanelType::AssetDetails);
        } else if (leave == u"a tapped route record") {
            // What the screen does after a tap on the route: it goes to the data point view
            // without the person choosing a tab.
            h.state->showTappedRecord();
            QCOMPARE(h.state->panel(), HistoryPanelType::DataPoint);
        } else if (leave == u"a reload") {
            h.state->reload();
            QVERIFY(h.settled());
            QVERIFY(h.state->loaded());
        }
        // In the row about the same view this is the step under test; in the others it is the way
        // back.
        h.state->selectPanel(panel);
        QVERIFY(h.settled());
        // Either the person's changes are all there or the view is just as it was when first
        // opened; a mixture fails both ways.
        QCOMPARE(read(), kept ? changed : fresh);
    }

    // The view over the screen: its headings, the asset's platform texts as plain text, and the
    // selected location once a record is selected.
    void theAssetDetailsViewShowsPlatformTextAsText()
    {
        m_sim->control().answerRaw(tripsPath, rawJson(unaddressedHistory(QStringLiteral("..."))));
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7"), HistoryPanelType::AssetDetails));
        QmlHarness harness(QSize(1280, 800));
        QVERIFY(loadScreen(harness, workspace));
        AssetHistoryScreenState& screen = *workspace.screen();
        QQuickItem* view = waitForItem(harness, QStringLiteral("history-asset-details"));
        QVERIFY(view);
        QVERIFY(waitForItem(harness, QStringLiteral("history-asset-details-select")));
        QVERIFY(gone(harness, QStringLiteral("history-asset-details-location")));
        // Collects the visible texts and stops at the first that is not plain, giving back a list
        // that names it, so the failed check prints the culprit.
        const auto texts = [&] {
            QStringList out;
            for (QQuickItem* item : drawnItems(view))
                if (item->isVisible() && (item->inherits("QQuickText") || item->inherits("QQuickTextEdit"))) {
                    if (item->property("textFormat").toInt() != int(Qt::PlainText))
                        return QStringList{QStringLiteral("not plain: ") + item->property("text").toString()};
                    out.append(item->property("text").toString());
                }
            return out;
        };
        QVERIFY2(texts().contains(QStringLiteral("Selected history")), qPrintable(texts().join(u'|')));
        // The number of records in the history, as drawn by the view itself.
        QVERIFY(texts().contains(QStringLiteral("3")));
        screen.selectRecord(1);
        // The location takes the place of the hint to select a record; the two are never shown
        // together here.
        QVERIFY(waitForItem(harness, QStringLiteral("history-asset-details-location")));
        QVERIFY(gone(harness, QStringLiteral("history-asset-details-select")));
        QVERIFY(harness.waitForFrame());
        QVERIFY2(texts().contains(QStringLiteral("Selected location")), qPrintable(texts().join(u'|')));
        // The second record is a minute after the first, and midnight UTC is ten in the morning in
        // Brisbane.
        QVERIFY2(texts().contains(QStringLiteral("01/05/2024 10:01:00")), qPrintable(texts().join(u'|')));
        harness.saveScreenshot(QStringLiteral("history-asset-details"));
    }

    void theDataPointShowsTrackerFieldsAsText()
    {
        // A record whose texts hold markup: the fields show it literally and nothing is fetched.
        const QByteArray probe = m_sim->origin().toUtf8() + "/field-probe.png";
        const QByteArray body = R"({"data":{"device_records_geojson":{"type":"FeatureCollection","features":[{"type":"Feature","id":7,"geometry":{"type":"Point","coordinates":[153.02,-27.47]},"properties":{"record_time":"2024-05-01T00:00:00Z","speed":12,"address":"<img src='PROBE'>Depot","driver_name":"<b>Ann</b>"}},{"type":"Feature","id":8,"geometry":{"type":"Point","coordinates":[153.03,-27.47]},"properties":{"record_time":"2024-05-01T00:01:00Z","speed":14,"address":"Yard","driver_name":"<i>Bo</i>"}}]}}})";
        m_sim->control().answerRaw(tripsPath, rawJson(QByteArray(body).replace("PROBE", probe)));
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7"), HistoryPanelType::DataPoint));
        QmlHarness harness(QSize(1280, 800));
        QVERIFY(loadScreen(harness, workspace));
        AssetHistoryScreenState& screen = *workspace.screen();
        QCOMPARE(screen.recordCount(), 2);
        // Nothing is selected yet, so the view shows its empty state and no fields.
        QVERIFY(waitForItem(harness, QStringLiteral("history-data-point-empty")));
        screen.selectRecord(0);
        QQuickItem* fields = waitForItem(harness, QStringLiteral("history-data-point-fields"));
        QVERIFY(fields);
        QStringList shown;
        for (QQuickItem* item : drawnItems(fields))
            if (item->inherits("QQuickTextEdit")) {
                QCOMPARE(item->property("textFormat").toInt(), int(Qt::PlainText));
                shown.append(item->property("text").toString());
            }
        QVERIFY2(shown.contains(QStringLiteral("<img src='") + QString::fromUtf8(probe) + QStringLiteral("'>Depot")),
                 qPrintable(shown.join(QLatin1Char('|'))));
        QVERIFY(shown.contains(QStringLiteral("<b>Ann</b>")));
        QVERIFY(harness.findInWindow(QStringLiteral("history-data-point-summary")));
        QVERIFY(harness.waitForFrame());
        // Lets work that is already posted run before the count is read, or a request on its way
        // could be missed.
        settlePostedWork();
        QCOMPARE(m_sim->control().requestCount(QStringLiteral("/field-probe.png")), 0);

        // The next record with the same fields keeps the rows (a replay changes the record each
        // tick); only their texts change.
        QList<QPointer<QQuickItem>> rows;
        // Held by QPointer, which turns null when its item is destroyed. A plain pointer could
        // match a new item that was made at the same address.
        for (QQuickItem* item : drawnItems(fields))
            if (item->inherits("QQuickTextEdit"))
                rows.append(item);
        screen.selectRecord(1);
        QVERIFY(harness.waitForFrame());
        QStringList next;
        QList<QQuickItem*> nextRows;
        for (QQuickItem* item : drawnItems(fields))
            if (item->inherits("QQuickTextEdit")) {
                nextRows.append(item);
                next.append(item->property("text").toString());
            }
        QCOMPARE(nextRows.size(), rows.size());
        // Each row must be alive and be the same item at the same place, so neither a rebuild nor
        // a change of order goes unnoticed.
        for (qsizetype n = 0; n < rows.size(); ++n)
            QVERIFY2(rows.at(n) && rows.at(n) == nextRows.at(n), qPrintable(QString::number(n)));
        QVERIFY2(next.contains(QStringLiteral("Yard")) && next.contains(QStringLiteral("<i>Bo</i>")),
                 qPrintable(next.join(QLatin1Char('|'))));
        QVERIFY(!next.contains(QStringLiteral("<b>Ann</b>")));
    }

    // A record with fewer fields hides the rows it does not use, showing nothing of the record
    // before; a record with more shows them again. Every row keeps its item throughout.
    void aRecordWithFewerFieldsHidesTheRestOfTheRows()
    {
        const QByteArray body = R"({"data":{"device_records_geojson":{"type":"FeatureCollection","features":[)"
                                R"({"type":"Feature","id":7,"geometry":{"type":"Point","coordinates":[153.02,-27.47]},"properties":{"record_time":"2024-05-01T00:00:00Z","speed":12,"address":"Depot","driver_name":"Ann"}},)"
                                R"({"type":"Feature","id":8,"geometry":{"type":"Point","coordinates":[153.03,-27.47]},"properties":{"record_time":"2024-05-01T00:01:00Z","speed":14}},)"
                                R"({"type":"Feature","id":9,"geometry":{"type":"Point","coordinates":[153.04,-27.47]},"properties":{"record_time":"2024-05-01T00:02:00Z","speed":16,"address":"Yard","driver_name":"Bo"}}]}}})";
        // The second of the three records has neither an address nor a driver. The first and the
        // third have both, so the same rows are needed, then not, then again.
        m_sim->control().answerRaw(tripsPath, rawJson(body));
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7"), HistoryPanelType::DataPoint));
        QmlHarness harness(QSize(1280, 800));
        QVERIFY(loadScreen(harness, workspace));
        AssetHistoryScreenState& screen = *workspace.screen();
        QCOMPARE(screen.recordCount(), 3);
        screen.selectRecord(0);
        QQuickItem* fields = waitForItem(harness, QStringLiteral("history-data-point-fields"));
        QVERIFY(fields);
        // The value items whether shown or not, so the list stays the same when a row is only
        // hidden.
        const auto values = [&] {
            QList<QQuickItem*> items;
            for (QQuickItem* item : drawnItems(fields))
                if (item->inherits("QQuickTextEdit"))
                    items.append(item);
            return items;
        };
        const auto shownTexts = [&] {
            QStringList out;
            for (QQuickItem* item : values())
                if (item->isVisible())
                    out.append(item->property("text").toString());
            return out;
        };
        QVERIFY(harness.waitForFrame());
        const QList<QQuickItem*> rows = values();
        const QStringList first = shownTexts();
        QVERIFY2(first.contains(u"Depot"_qs) && first.contains(u"Ann"_qs), qPrintable(first.join(u'|')));
        // The height with the rows in use, to which the view has to return.
        const qreal fullHeight = fields->height();

        screen.selectRecord(1);
        QVERIFY(harness.waitForFrame());
        QCOMPARE(values(), rows);
        const QStringList fewer = shownTexts();
        // Two fewer, for the address and the driver. Had the rows been left showing empty texts,
        // the number would be the same.
        QCOMPARE(fewer.size(), first.size() - 2);
        QVERIFY2(!fewer.contains(u"Depot"_qs) && !fewer.contains(u"Ann"_qs), qPrintable(fewer.join(u'|')));
        // The hidden rows give up their room and do not leave a gap.
        QVERIFY2(fields->height() < fullHeight, qPrintable(QString::number(fields->height())));

        screen.selectRecord(2);
        QVERIFY(harness.waitForFrame());
        // Again the same items, though two of them were hidden in between.
        QCOMPARE(values(), rows);
        const QStringList more = shownTexts();
        QCOMPARE(more.size(), first.size());
        QVERIFY2(more.contains(u"Yard"_qs) && more.contains(u"Bo"_qs), qPrintable(more.join(u'|')));
        // Exactly the first height, so the rows shown again take the same room as before.
        QCOMPARE(fields->height(), fullHeight);
    }

    void theReplayPlaysThroughTheScreen()
    {
        ReplayScreen r(*m_sim);
        QVERIFY(r.load());
        // Gives the struct's members their short names by reference, in the order in which they
        // are declared.
        auto& [f, workspace, harness, link, replay] = r;
        AssetHistoryScreenState& screen = *workspace.screen();
        QVERIFY(!harness.findInWindow(QStringLiteral("history-route-inspector"))->isVisible());

        // Play at 300 times from a third of the day; each tick selects the replay's record.
        replay->seekProgress(1.0 / 3);
        replay->setSpeed(300);
        QVERIFY(tap(harness, QStringLiteral("history-replay-play")));
        QVERIFY(replay->isPlaying());
        const HistoryTimeUs from = *replay->currentTime();
        // Two seconds on the test clock at 300 times are 600 seconds of the day, so the replay
        // moves on by up to ten minutes.
        f.h.clock.advance(std::chrono::seconds(2));
        QVERIFY(waitUntil([&] { return *replay->currentTime() > from; }));
        QVERIFY(replay->isPlaying());
        // The screen's selection is the replay's own record. The card, the map and the data point
        // follow the selection and so follow the replay.
        QCOMPARE(screen.selectedRecord(), std::optional<qsizetype>(replay->recordIndex()));
        QVERIFY(waitForItem(harness, QStringLiteral("history-route-inspector")));
        const QDateTime at = historyDateTime(screen.history()->records().at(*screen.selectedRecord()).time)
                                 .toTimeZone(brisbane);
        QCOMPARE(harness.findInWindow(QStringLiteral("history-route-inspector-time"))->property("text").toString(),
                 enau::mediumDate(at.date()) + QLatin1Char(' ') + at.time().toString(QStringLiteral("HH:mm:ss")));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("history-replay"));

        // Hiding the tab pauses it.
        screen.setTickerEnabled(false);
        QVERIFY(!replay->isPlaying());
    }

    void theGoToTimeDialogSeeksOnlyToATimeInTheReplay()
    {
        ReplayScreen r(*m_sim);
        QVERIFY(r.load());
        auto& [f, workspace, harness, link, replay] = r;
        // Played first, so that the pause made by opening the dialog is seen.
        replay->play();
        link->openGoToTime();
        QVERIFY(!replay->isPlaying());
        QVERIFY(waitForItem(harness, QStringLiteral("history-replay-time-dialog")));
        // The dialog starts at the replay's moment, given in the screen's zone, with the seconds.
        const QDateTime current = historyDateTime(*replay->currentTime()).toTimeZone(brisbane);
        QCOMPARE(harness.findInWindow(QStringLiteral("history-replay-time-input"))->property("text").toString(),
                 current.time().toString(QStringLiteral("HH:mm:ss")));
        QCOMPARE(harness.findInWindow(QStringLiteral("history-replay-time-date"))->property("label").toString(),
                 enau::mediumDate(current.date()));

        const HistoryTimeUs before = *replay->currentTime();
        // One past the last valid hour. The text is set on the dialog's state and sent with its
        // button.
        link->goToTime()->setTimeText(QStringLiteral("24:00"));
        QVERIFY(tap(harness, QStringLiteral("history-replay-time-go")));
        QVERIFY(waitForItem(harness, QStringLiteral("history-replay-time-error")));
        QCOMPARE(harness.findInWindow(QStringLiteral("history-replay-time-error"))->property("text").toString(),
                 QStringLiteral("Enter a time from 00:00:00 to 23:59:59."));
        // A refused time leaves the replay where it was and the dialog open with its message.
        QCOMPARE(*replay->currentTime(), before);
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("history-replay-go-time"));

        // The first record's minute, to the second after it: inside the replay.
        const QDateTime first = historyDateTime(*replay->historyStartTime()).toTimeZone(brisbane);
        // A second after the first record, so the time lies inside the replay whatever the
        // recording holds and differs from its start.
        const QTime target = first.time().addSecs(1);
        // Written without a leading zero for the hour, a form that a person may well type and that
        // has to be understood.
        link->goToTime()->setTimeText(target.toString(QStringLiteral("H:mm:ss")));
        QVERIFY(tap(harness, QStringLiteral("history-replay-time-go")));
        QVERIFY(gone(harness, QStringLiteral("history-replay-time-dialog")));
        QVERIFY(!link->goToTime());
        // The expected moment is built from whole seconds in the screen's zone. Fractions of a
        // second in the first record's time are not carried over.
        QCOMPARE(*replay->currentTime(), historyTime(QDateTime(first.date(), QTime(target.hour(), target.minute(),
                                                                                      target.second()),
                                                                brisbane)));
        QVERIFY(!replay->isPlaying());
    }

    void theReplayBarTakesItsForm_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<HistoryPanelType>("panel");
        QTest::addColumn<bool>("listExpanded");
        QTest::addColumn<bool>("compact");
        // The body is the window less the 52-pixel app bar.
        QTest::newRow("trips and stops, wide") << QSize(1280, 800) << HistoryPanelType::TripsAndStops << false << false;
        QTest::newRow("gauges, narrow") << QSize(420, 800) << HistoryPanelType::Gauges << false << false;
        QTest::newRow("the usage graph, wide") << QSize(1280, 800) << HistoryPanelType::UsageGraph << false << true;
        QTest::newRow("the usage graph, narrow") << QSize(420, 800) << HistoryPanelType::UsageGraph << false << true;
        QTest::newRow("data list, wide, 700 high") << QSize(1280, 752) << HistoryPanelType::DataList << false << false;
        QTest::newRow("data list, wide, 699 high") << QSize(1280, 751) << HistoryPanelType::DataList << false << true;
        QTest::newRow("data list, wide, full width") << QSize(1280, 900) << HistoryPanelType::DataList << true << true;
        QTest::newRow("data list, narrow") << QSize(420, 800) << HistoryPanelType::DataList << false << false;
        QTest::newRow("data list, narrow, full width") << QSize(420, 800) << HistoryPanelType::DataList << true << true;
    }

    void theReplayBarTakesItsForm()
    {
        QFETCH(QSize, size);
        QFETCH(HistoryPanelType, panel);
        QFETCH(bool, listExpanded);
        QFETCH(bool, compact);
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7"), panel));
        QmlHarness harness(size);
        QVERIFY(loadScreen(harness, workspace));
        AssetHistoryScreenState& screen = *workspace.screen();
        if (listExpanded)
            screen.toggleDataListExpanded();
        // Exactly one of the two forms exists at a time, so the row names the one to be shown and
        // the other has to be missing.
        const QString shown = compact ? QStringLiteral("history-usage-replay") : QStringLiteral("history-replay-bar");
        const QString other = compact ? QStringLiteral("history-replay-bar") : QStringLiteral("history-usage-replay");
        QVERIFY(waitForItem(harness, shown));
        QVERIFY(harness.waitForFrame());
        QVERIFY(!harness.findInWindow(other));
        // The bar sits inside the window, under the map or the list.
        const QRectF bar = harness.findInWindow(shown)->mapRectToScene(
            QRectF(QPointF(0, 0), harness.findInWindow(shown)->size()));
        // Its lower edge is inside the window and it has a height; a bar pushed out under the list
        // would fail here.
        QVERIFY2(bar.bottom() <= size.height() + 0.5 && bar.height() > 0, qPrintable(QString::number(bar.bottom())));

        // The usage graph always takes the compact toolbar, and leaving it gives the layout's form back.
        screen.selectPanel(HistoryPanelType::UsageGraph);
        QVERIFY(waitForItem(harness, QStringLiteral("history-usage-replay")));
        QVERIFY(!harness.findInWindow(QStringLiteral("history-replay-bar")));
        screen.selectPanel(panel);
        // The full width may have been given up by the visit to the other view, so it is switched
        // on again only if it is off.
        if (listExpanded && !screen.dataListExpanded())
            screen.toggleDataListExpanded();
        QVERIFY(waitForItem(harness, shown));
    }

    void theFullBarShowsTheRangeAndTheFilteredEvents()
    {
        ReplayScreen r(*m_sim);
        QVERIFY(r.load());
        auto& [f, workspace, harness, link, replay] = r;
        AssetHistoryScreenState& screen = *workspace.screen();

        // No range: no scope line, no "Full history", and the end clock is the last record's.
        QVERIFY(harness.waitForFrame());
        // The scope line and the button exist and are hidden, while the strip of events is not
        // made until there is a filter.
        QVERIFY(!harness.findInWindow(QStringLiteral("history-replay-scope"))->isVisible());
        QVERIFY(!harness.findInWindow(QStringLiteral("history-replay-full-history"))->isVisible());
        QVERIFY(!harness.findInWindow(QStringLiteral("history-event-timeline")));
        QCOMPARE(harness.findInWindow(QStringLiteral("history-replay-end-clock"))->property("text").toString(),
                 link->replay()->clock(*replay->historyEndTime()));

        // The replay moving on leaves the track's bands alone: a tick does not work them out again.
        QSignalSpy bands(link->toolbar(), &HistoryReplayToolbarState::bandsChanged);
        // Two moves of the replay, as two ticks would make. Working out the bands anew for each
        // would cost time at every tick for the same result.
        replay->seekProgress(0.2);
        replay->seekProgress(0.4);
        QCOMPARE(bands.count(), 0);

        // A range without a label.
        const HistoryTimeUs start = *replay->historyStartTime();
        const HistoryTimeUs end = *replay->historyEndTime();
        // Half of the day from its first record, so the range's end differs from the history's end
        // and the end clock has to change.
        const HistoryTimeUs rangeEnd = start + (end - start) / 2;
        QVERIFY(replay->setRange(start, rangeEnd));
        // The range does change the bands, and it changes them once.
        QCOMPARE(bands.count(), 1);
        QVERIFY(waitForItem(harness, QStringLiteral("history-replay-scope")));
        QCOMPARE(harness.findInWindow(QStringLiteral("history-replay-scope"))->property("text").toString(),
                 QStringLiteral("Selected interval · ") + link->replay()->formatDateTime(start) + QStringLiteral(" – ")
                     + link->replay()->formatDateTime(rangeEnd));
        QCOMPARE(harness.findInWindow(QStringLiteral("history-replay-end-clock"))->property("text").toString(),
                 link->replay()->clock(rangeEnd));
        // The button takes the range away from the replay, and the line about it goes with it.
        QVERIFY(tap(harness, QStringLiteral("history-replay-full-history")));
        QVERIFY(!replay->ranged());
        QVERIFY(gone(harness, QStringLiteral("history-replay-scope")));

        // The switches reach the replay and the screen.
        QVERIFY(!replay->loop());
        QVERIFY(tap(harness, QStringLiteral("history-replay-loop")));
        QVERIFY(replay->loop());

        // A filter shows the strip of its records; the replay moving on leaves it as it was.
        link->replay()->toggleEventFilter(HistoryEventFilter::stops);
        QVERIFY(!link->replay()->boundedMatchingRecords().isEmpty());
        QVERIFY(waitForItem(harness, QStringLiteral("history-event-timeline")));
        HistoryEventStripState* strip = link->eventStrip();
        QVERIFY(strip);
        // The strip holds as many records as the replay counts within its bounds, so none is
        // dropped or doubled on the way.
        QCOMPARE(strip->kept().size(), link->replay()->boundedMatchingRecords().size());
        QSignalSpy remade(strip, &HistoryEventStripState::changed);
        replay->seekProgress(0.25);
        replay->seekProgress(0.75);
        // The same object with no change reported: the strip is made for the filter and not for
        // the replay's place.
        QCOMPARE(link->eventStrip(), strip);
        QCOMPARE(remade.count(), 0);

        // A tap on the strip selects a matching record and pauses.
        replay->play();
        // A tap in the middle of the strip. What record is nearest there depends on the day, so
        // only its being one of the matching ones is checked.
        QVERIFY(tap(harness, QStringLiteral("history-event-timeline")));
        QVERIFY(!replay->isPlaying());
        QVERIFY(screen.selectedRecord());
        QVERIFY(link->replay()->matchingRecords().contains(*screen.selectedRecord()));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("history-replay-events"));

        // The compact toolbar under the graph carries the same strip; without a filter it goes.
        screen.selectPanel(HistoryPanelType::UsageGraph);
        QVERIFY(waitForItem(harness, QStringLiteral("history-usage-replay")));
        QVERIFY(waitForItem(harness, QStringLiteral("history-event-timeline")));
        // The same call turns the filter off, and the strip's state goes together with its item.
        link->replay()->toggleEventFilter(HistoryEventFilter::stops);
        QVERIFY(gone(harness, QStringLiteral("history-event-timeline")));
        QVERIFY(!link->eventStrip());
    }

    void platformTextShowsAsText()
    {
        // A label holding markup shows literally and fetches nothing.
        WorkspaceFixture f(*m_sim);
        // The label comes from the platform in use, so it is treated like any other text from
        // outside. The picture's address is on the simulator, where a request would be counted.
        const QString markup = QStringLiteral("<img src=\"%1/label-probe.png\">Truck").arg(m_sim->origin());
        NativeHistoryWorkspace workspace(f.config(markup));
        QmlHarness harness(QSize(1280, 800));
        QVERIFY(loadScreen(harness, workspace));
        // The label is shown in two places in the header, each of which could have been left to
        // guess the text's format.
        for (const char* name : {"history-title-label", "history-asset-heading"}) {
            QQuickItem* text = harness.findInWindow(QString::fromLatin1(name));
            QVERIFY(text);
            QCOMPARE(text->property("text").toString(), markup);
            QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
        }
        QVERIFY(harness.waitForFrame());
        // Gives a request that might be on its way the time to arrive before the count is read.
        settlePostedWork();
        QCOMPARE(m_sim->control().requestCount(QStringLiteral("/label-probe.png")), 0);
    }

    void theTripsAndStopsViewSelectsItsRowsOnTheMap()
    {
        // Has to come before the workspace is made, since the screen starts reading as soon as it
        // is there.
        prepareUnaddressedTrips();
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7"), HistoryPanelType::TripsAndStops));
        QmlHarness harness(QSize(1280, 800));
        // Returns null if the load, the views or the panel's item fails, so one check covers the
        // three.
        HistoryTripsStopsContent* content = openTripsStops(workspace, harness);
        QVERIFY(content);
        AssetHistoryScreenState& screen = *workspace.screen();
        auto* link = harness.root()->findChild<HistoryReplayLink*>();
        QVERIFY(link);
        HistoryTripsStopsPanelState& panel = *content->panel();

        // The failed analysis leaves the calculated trips, with a retry.
        QVERIFY(waitUntil([&] { return content->retryShown(); }));
        QCOMPARE(content->noticeText(), QStringLiteral("Showing calculated trips from loaded history."));
        // Retry asks for the summaries again; failing again, the calculated trips stay.
        m_sim->control().failEndpoint(analysisPath, 500);
        // The count before the tap; the check after it asks only that there were more, as the
        // failure that follows is waited for separately.
        const int analyses = m_sim->control().requestCount(analysisPath);
        QVERIFY(tap(harness, QStringLiteral("history-trips-stops-retry")));
        QVERIFY(waitUntil([&] { return m_sim->control().requestCount(analysisPath) > analyses; }));
        QVERIFY(waitUntil([&] { return content->retryShown(); }));
        QVERIFY(content->report());
        // In the inspector's column the view shows cards. In the wide form it would have a table
        // with other rows and names.
        QVERIFY(!panel.wide());
        // Both a stop and a trip are needed, and the layout of the history has one of each kind at
        // least.
        const auto [stopRow, stopKey] = shownRow(panel, QStringLiteral("stop"));
        const auto [tripRow, tripKey] = shownRow(panel, QStringLiteral("trip"));
        QVERIFY2(stopRow >= 0 && tripRow >= 0, qPrintable(stopKey + tripKey));

        // Closed cards ask for nothing; an opened one for its one place.
        const int before = m_sim->control().requestCount(reverseLookups);
        QVERIFY(harness.waitForFrame());
        settlePostedWork();
        QCOMPARE(m_sim->control().requestCount(reverseLookups), before);
        QVERIFY(tap(harness, stopKey + QStringLiteral("-toggle")));
        // The stop is one place, so one address is found with one request, and only after it has
        // been opened.
        QVERIFY(waitUntil([&] { return content->addresses().size() == 1; }, 20000));
        QCOMPARE(m_sim->control().requestCount(reverseLookups), before + 1);
        // The note on the source of the addresses is shown as soon as there is an address that
        // came from it.
        QVERIFY(waitForItem(harness, QStringLiteral("history-trips-stops-attribution")));

        // A stop selects its record; the replay's trip goes.
        const HistoryTripsStopsRow stop = content->report()->rowsFor(false).at(stopRow);
        QVERIFY(stop.record);
        QVERIFY(tap(harness, stopKey + QStringLiteral("-show")));
        QVERIFY(screen.selectedRecord());
        // Compared by the record's id: the screen keeps an index into the history and the report a
        // record of its own.
        QCOMPARE(screen.history()->records().at(*screen.selectedRecord()).id, stop.record->id);
        QVERIFY(!link->replay()->selectedTrip());

        // A trip selects its trip.
        QVERIFY(tap(harness, tripKey + QStringLiteral("-toggle")));
        QVERIFY(tap(harness, tripKey + QStringLiteral("-show")));
        // The trip is selected in the replay and not just on the map, so the replay can be bounded
        // by it.
        QVERIFY(link->replay()->selectedTrip());
        QCOMPARE(link->replay()->selectedTrip()->startTime(), content->report()->rowsFor(false).at(tripRow).start);

        // The switches outlast a change of view; the addresses do not.
        QVERIFY(tap(harness, QStringLiteral("history-trips-stops-only")));
        QVERIFY(panel.stopsOnly());
        screen.selectPanelNamed(QStringLiteral("gauges"));
        QVERIFY(gone(harness, QStringLiteral("history-trips-stops")));
        // The addresses are dropped when the view is left, so none of them is kept longer than it
        // is shown.
        QVERIFY(content->addresses().isEmpty());
        screen.selectPanelNamed(QStringLiteral("tripsAndStops"));
        QVERIFY(waitForItem(harness, QStringLiteral("history-trips-stops")));
        QVERIFY(panel.stopsOnly());
        QVERIFY(!harness.findInWindow(QStringLiteral("history-trips-stops-attribution"))->isVisible());

        // Shown again, the place is asked for once more; leaving the foreground drops it.
        const auto [onlyStopRow, onlyStopKey] = shownRow(panel, QStringLiteral("stop"));
        QVERIFY(onlyStopRow >= 0);
        panel.toggleExpanded(onlyStopRow);
        QVERIFY(waitUntil([&] { return content->addresses().size() == 1; }, 20000));
        // Two in all, one for each time the place was shown. The first answer was not used again
        // after it had been dropped.
        QCOMPARE(m_sim->control().requestCount(reverseLookups), before + 2);
        screen.setTickerEnabled(false);
        QVERIFY(content->addresses().isEmpty());
        // In the background no lookup may be made; back in front they are allowed again, without
        // the card having to be opened anew.
        QVERIFY(!content->lookupsActive());
        screen.setTickerEnabled(true);
        QVERIFY(content->lookupsActive());

        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("history-trips-stops-cards"));
    }

    void aRefusedAddressLookupStopsTheLookups()
    {
        prepareUnaddressedTrips();
        WorkspaceFixture f(*m_sim);
        // The map page is refused from the start (the screen's own read for its tiles would
        // otherwise leave the page's token cached for the lookups).
        m_sim->control().failEndpoint(QStringLiteral("/map/"), 403, 20);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7"), HistoryPanelType::TripsAndStops));
        QmlHarness harness(QSize(1280, 800));
        HistoryTripsStopsContent* content = openTripsStops(workspace, harness);
        QVERIFY(content);
        AssetHistoryScreenState& screen = *workspace.screen();
        // Taken before the refusal, while the cards are as they were first listed. The second card
        // is for the attempt after it.
        const auto [stopRow, stopKey] = shownRow(*content->panel(), QStringLiteral("stop"));
        const auto [tripRow, tripKey] = shownRow(*content->panel(), QStringLiteral("trip"));
        QVERIFY(stopRow >= 0 && tripRow >= 0);

        // The lookup's map page is refused: no more lookups, and the sign-in stands.
        const int before = m_sim->control().requestCount(reverseLookups);
        QVERIFY(tap(harness, stopKey + QStringLiteral("-toggle")));
        QVERIFY(waitUntil([&] { return content->lookupsDenied(); }, 20000));
        // Cleared on purpose: were a lookup tried now it would succeed and be counted, so the zero
        // below is due to the view having stopped.
        m_sim->control().clearFaults();
        QVERIFY(!content->lookupsActive());
        // The refusal is about the map page and not the session, so the person is not sent to sign
        // in again.
        QVERIFY(!screen.sessionExpired());
        QVERIFY(tap(harness, tripKey + QStringLiteral("-toggle")));
        QVERIFY(harness.waitForFrame());
        settlePostedWork();
        QCOMPARE(m_sim->control().requestCount(reverseLookups), before);
        QVERIFY(content->addresses().isEmpty());
    }

    // A refused lookup ends the lookups of the view that met it, not the other's: each view meets
    // the refusal with a request of its own, and the sign-in stands throughout.
    void aRefusedLookupEndsOnlyItsOwnViewsLookups()
    {
        m_sim->control().answerRaw(tripsPath, rawJson(unaddressedHistory(QStringLiteral("...ssssss..."))), 5);
        // The failure count is high enough for the asks made by going from view to view; a good
        // answer in between would replace the calculated trips.
        m_sim->control().failEndpoint(analysisPath, 500, 20);
        const QString mapPage = QStringLiteral("/map/");
        m_sim->control().failEndpoint(mapPage, 403, 40);
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7"), HistoryPanelType::Trips));
        QmlHarness harness(QSize(1280, 800));
        QVERIFY(loadScreen(harness, workspace));
        AssetHistoryScreenState& screen = *workspace.screen();
        // The summaries have failed, so the calculated trips stay listed.
        QVERIFY(waitUntil([&] { return !screen.analysisLoading() && !screen.analysisErrorText().isEmpty(); }, 30000));
        QVERIFY(waitForItem(harness, QStringLiteral("history-trips")));
        auto* panels = harness.root()->findChild<HistoryAnalysisPanels*>();
        auto* content = harness.root()->findChild<HistoryTripsStopsContent*>();
        QVERIFY(panels && content);
        // The lookups that belong to the trips view. The other view has its own, and the case
        // follows the two side by side.
        const HistoryTripAddressLookups& trips = panels->tripLookups();
        // The first trip's identity is also the name of its drawn card, which is then tapped to
        // open the timeline.
        QString identity;
        for (const QVariant& item : panels->trips()->items())
            if (identity.isEmpty() && item.toMap().value(QStringLiteral("kind")) == QStringLiteral("trip"))
                identity = item.toMap().value(QStringLiteral("identity")).toString();
        QVERIFY(!identity.isEmpty());

        // The trips view's timeline meets the refusal.
        QVERIFY(trips.active());
        // The requests for the map page are counted, because with the page refused no lookup
        // itself is made; each view has to be seen meeting the refusal by its own request.
        int pages = m_sim->control().requestCount(mapPage);
        QVERIFY(tap(harness, identity));
        QVERIFY(waitUntil([&] { return trips.denied(); }, 20000));
        QVERIFY(m_sim->control().requestCount(mapPage) > pages);
        QVERIFY(!trips.active());
        QVERIFY(!screen.sessionExpired());

        // The trips-and-stops view still looks up, and meets the refusal itself.
        QVERIFY(tap(harness, QStringLiteral("history-tab-tripsAndStops")));
        QVERIFY(waitForItem(harness, QStringLiteral("history-trips-stops")));
        // Still active although the trips view's lookups have ended, which is the point of the
        // case.
        QVERIFY(content->lookupsActive());
        pages = m_sim->control().requestCount(mapPage);
        const auto [stopRow, stopKey] = shownRow(*content->panel(), QStringLiteral("stop"));
        QVERIFY(stopRow >= 0);
        QVERIFY(tap(harness, stopKey + QStringLiteral("-toggle")));
        QVERIFY(waitUntil([&] { return content->lookupsDenied(); }, 20000));
        QVERIFY(m_sim->control().requestCount(mapPage) > pages);
        QVERIFY(!screen.sessionExpired());

        // Chosen again, the trips view starts afresh, its timelines closed: the timeline opened
        // again looks up once more and is refused again. The report's refusal stands for the
        // screen's life.
        bool resumed = false;
        // Notes whether the lookups came back to life in between. They are refused before and
        // after, so the end state alone could not tell a new try from the old refusal.
        const QMetaObject::Connection watch = connect(&trips, &HistoryTripAddressLookups::lookupsChanged, this,
                                                      [&] { resumed = resumed || trips.active(); });
        QVERIFY(tap(harness, QStringLiteral("history-tab-trips")));
        QVERIFY(waitForItem(harness, QStringLiteral("history-trips")));
        for (const QVariant& item : panels->trips()->items())
            QVERIFY(!item.toMap().value(QStringLiteral("expanded")).toBool());
        QVERIFY(tap(harness, identity));
        const bool refusedAgain = waitUntil([&] { return resumed && trips.denied(); }, 20000);
        // Disconnected before the result is checked, as a failed check returns and the lambda
        // writes to a local.
        disconnect(watch);
        QVERIFY(refusedAgain);
        // The other view's refusal was not lifted by choosing the trips view again.
        QVERIFY(content->lookupsDenied());
        QVERIFY(!content->lookupsActive());
        QVERIFY(!screen.sessionExpired());
    }

    // The trips view asks for its section again: the addresses found stay when only counts or
    // messages changed, and the lookups start over when a trip's ends moved.
    void aRefreshedTripsSectionKeepsOrRestartsTheLookups_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("kept");
        QTest::newRow("another total and message") << "total" << true;
        QTest::newRow("an end moved") << "end" << false;
    }

    void aRefreshedTripsSectionKeepsOrRestartsTheLookups()
    {
        QFETCH(QString, change);
        QFETCH(bool, kept);
        // A trip of two minutes whose start and end lie apart, so there are two places to look up.
        const Json summary{{"id", 1},           {"type", "ignition"},     {"start", "2024-05-01T00:00:00Z"},
                           {"end", "2024-05-01T00:02:00Z"}, {"start_lat", -27.5}, {"start_lon", 153.0},
                           {"end_lat", -27.5},  {"end_lon", 153.01}};
        Json changed = summary;
        // The only difference is the end's longitude: 153.01 becomes 153.02, another place for the
        // same trip.
        if (change == u"end")
            changed["end_lon"] = 153.02;
        // Builds a section with one trip and merges further entries into it, so the two answers
        // can differ in the trip, in the entries around it, or in both.
        const auto reply = [](const Json& item, Json extra) {
            Json trips{{"state", "ready"}, {"items", Json::array({item})}};
            trips.update(extra);
            return rawJson(QByteArray::fromStdString(Json{{"trips", trips}}.dump()));
        };
        m_sim->control().answerRaw(tripsPath, rawJson(unaddressedHistory(QStringLiteral("..."))));
        m_sim->control().answerRaw(analysisPath, reply(summary, Json::object()));
        HistoryHarness h(*m_sim);
        // The day of the records and the summary, so that the trip lies inside the window of the
        // screen.
        h.screen.initialDay = QDate(2024, 5, 1);
        h.screen.initialPanel = HistoryPanelType::Trips;
        h.start();
        QVERIFY(h.settled());
        HistoryAnalysisPanels panels;
        panels.setScreen(h.state.get());
        HistoryTripsPanelState& trips = *panels.trips();
        const HistoryTripAddressLookups& lookups = panels.tripLookups();
        QVERIFY(lookups.active());
        QString key;
        QString identity;
        // Two names for one card: the key, under which the list reports it as shown, and the
        // identity, under which it is opened.
        for (const QVariant& item : trips.items())
            if (item.toMap().value(QStringLiteral("kind")) == QStringLiteral("trip")) {
                key = item.toMap().value(QStringLiteral("key")).toString();
                identity = item.toMap().value(QStringLiteral("identity")).toString();
            }
        QVERIFY(!key.isEmpty());
        trips.toggleTimeline(identity);
        // Without a window nothing is drawn, so the case says itself that the card has come into
        // view. Opened and shown, its places are asked for.
        trips.itemShown(key);
        // The lookups go one at a time, spaced on the client's clock.
        const auto found = [&](int count) {
            return waitUntil([&] {
                // Lets the time move only if the next timer is at most 125 away. That covers the
                // space between two lookups, while the longer time-out of a request is left alone.
                const qint64 next = h.client.clock.msUntilNextTimer();
                if (next > 0 && next <= 125)
                    h.client.clock.advance(std::chrono::milliseconds(next));
                return lookups.addresses().size() == count;
            }, 30000);
        };
        // The start and the end of the trip.
        QVERIFY(found(2));
        // The generation changes when the lookups start over, so it tells a restart from addresses
        // that happen to be missing.
        const int generation = lookups.generation();
        const int asked = m_sim->control().requestCount(reverseLookups);

        // The total and the message are new in both rows. In one of them the trip's end has moved
        // as well, and only that should count.
        m_sim->control().answerRaw(analysisPath, reply(changed, Json{{"total_items", 4}, {"message", "Refreshed"}}));
        // Choosing the view that is already chosen asks for its section again.
        h.state->selectPanel(HistoryPanelType::Trips);
        QVERIFY(h.settled());
        QCOMPARE(lookups.generation() == generation, kept);
        QCOMPARE(lookups.addresses().size(), kept ? 2 : 0);
        if (kept)
            return;
        // Started over: the shown card asks for its places again, the moved end included.
        trips.itemShown(key);
        QVERIFY(found(2));
        // More requests than before, so the places were really asked for once more and not filled
        // from the earlier answers.
        QVERIFY(m_sim->control().requestCount(reverseLookups) > asked);
    }

    // The trips view's timeline places go through the same lookups as the trips-and-stops view.
    void theTripsViewLooksUpOnlyItsShownPlaces_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("counted") << "counted";
        QTest::newRow("refused") << "refused";
        QTest::newRow("leaving the foreground") << "foreground";
        QTest::newRow("a dropped generation's replies") << "stale";
    }

    void theTripsViewLooksUpOnlyItsShownPlaces()
    {
        QFETCH(QString, mode);
        // The same unaddressed history and failing summaries each time the screen asks again.
        m_sim->control().answerRaw(tripsPath, rawJson(unaddressedHistory(QStringLiteral("...ssssss..."))), 5);
        // Enough failures for each time the view asks, so the list stays the calculated one and
        // its identities stay good.
        m_sim->control().failEndpoint(analysisPath, 500, 20);
        WorkspaceFixture f(*m_sim);
        if (mode == u"refused")
            m_sim->control().failEndpoint(QStringLiteral("/map/"), 403, 20);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7"), HistoryPanelType::Trips));
        QmlHarness harness(QSize(1280, 800));
        QVERIFY(loadScreen(harness, workspace));
        AssetHistoryScreenState& screen = *workspace.screen();
        QVERIFY(waitUntil([&] { return screen.viewsReady(); }, 30000));
        QVERIFY(waitForItem(harness, QStringLiteral("history-trips")));
        auto* panels = harness.root()->findChild<HistoryAnalysisPanels*>();
        QVERIFY(panels);
        HistoryTripsPanelState& trips = *panels->trips();
        const HistoryTripAddressLookups& lookups = panels->tripLookups();
        QVERIFY(lookups.active());
        // The lines of the opened timelines in one text. Closed cards have no timeline, so an
        // empty text means that no card is open.
        const auto timelineLines = [&] {
            QStringList out;
            for (const QVariant& item : trips.items())
                for (const QVariant& row : item.toMap().value(QStringLiteral("timeline")).toList())
                    out.append(row.toMap().value(QStringLiteral("lines")).toString());
            return out.join(u'\n');
        };
        // The lookups go one at a time, spaced on the client's clock; only that spacing is let
        // run, never a request's time-out.
        const auto spaceLookups = [&] {
            // Only short waits are let run. The delayed replies below leave a request's time-out
            // pending, and advancing by that would cancel the request.
            const qint64 next = f.h.client.clock.msUntilNextTimer();
            if (next > 0 && next <= 125)
                f.h.client.clock.advance(std::chrono::milliseconds(next));
        };
        const auto allShown = [&] {
            // Done when no line is waiting or without an address and each request has been
            // answered, so the counts taken afterwards will not move.
            return waitUntil([&] {
                spaceLookups();
                return !timelineLines().isEmpty() && !timelineLines().contains(QStringLiteral("Address unavailable"))
                    && !timelineLines().contains(QStringLiteral("Loading address…"))
                    && m_sim->control().answeredCount(reverseLookups) == m_sim->control().requestCount(reverseLookups);
            }, 30000);
        };
        QString identity;
        for (const QVariant& item : trips.items())
            if (identity.isEmpty() && item.toMap().value(QStringLiteral("kind")) == QStringLiteral("trip"))
                identity = item.toMap().value(QStringLiteral("identity")).toString();
        QVERIFY(!identity.isEmpty());

        // Closed trip cards show no places and ask for none.
        const int before = m_sim->control().requestCount(reverseLookups);
        QVERIFY(harness.waitForFrame());
        settlePostedWork();
        QCOMPARE(m_sim->control().requestCount(reverseLookups), before);

        int stale = 0;
        // The replies come late, so the screen can be taken from the foreground while they are on
        // their way.
        if (mode == u"stale")
            m_sim->control().delayEndpoint(reverseLookups, 1500, 20);
        QVERIFY(tap(harness, identity));
        if (mode == u"refused") {
            // The map page is refused: no more lookups, and the sign-in stands.
            QVERIFY(waitUntil([&] { return lookups.denied(); }, 20000));
            m_sim->control().clearFaults();
            QVERIFY(!lookups.active());
            QVERIFY(!screen.sessionExpired());
            // Closed and opened again: a shown place would normally be asked for, but after the
            // refusal it must not be.
            QVERIFY(tap(harness, identity));
            QVERIFY(tap(harness, identity));
            QVERIFY(harness.waitForFrame());
            settlePostedWork();
            QCOMPARE(m_sim->control().requestCount(reverseLookups), before);
            QVERIFY(lookups.addresses().isEmpty());
            // The lines say that there is no address and do not go on saying that one is loading.
            QVERIFY(timelineLines().contains(QStringLiteral("Address unavailable")));
            return;
        }
        if (mode == u"stale") {
            // Replies that come back after the screen left the foreground are not kept.
            QVERIFY(waitUntil([&] { return m_sim->control().requestCount(reverseLookups) > before; }, 30000));
            screen.setTickerEnabled(false);
            QVERIFY(waitUntil([&] {
                spaceLookups();
                return m_sim->control().answeredCount(reverseLookups) == m_sim->control().requestCount(reverseLookups);
            }, 30000));
            QVERIFY(harness.waitForFrame());
            settlePostedWork();
            QVERIFY(lookups.addresses().isEmpty());
            QVERIFY(!trips.attributionShown());
            // The requests whose replies were thrown away. They are taken off the total when the
            // places are counted.
            stale = m_sim->control().requestCount(reverseLookups) - before;
            screen.setTickerEnabled(true);
        }

        // Each shown place once; another build of the list asks for nothing more.
        QVERIFY2(allShown(), qPrintable(timelineLines()));
        QVERIFY(harness.waitForFrame());
        settlePostedWork();
        // The total since the start of the case, with all replies in.
        const int asked = m_sim->control().requestCount(reverseLookups) - before;
        const int places = int(lookups.addresses().size());
        // One request for each place, besides the stale ones. A place shown in two lines, such as
        // the end of one leg and the start of the next, is asked for once.
        QCOMPARE(asked, stale + places);
        for (const QString& address : lookups.addresses())
            QVERIFY2(timelineLines().contains(address), qPrintable(address));
        QQuickItem* attribution = waitForItem(harness, QStringLiteral("history-trips-attribution"));
        QVERIFY(attribution);
        QCOMPARE(attribution->property("text").toString(), QStringLiteral("Addresses © Mapbox"));
        QVERIFY(tap(harness, identity));
        QVERIFY(tap(harness, identity));
        QVERIFY(harness.waitForFrame());
        settlePostedWork();
        // Closing and opening the card builds the list twice more, and the found addresses serve
        // both times.
        QCOMPARE(m_sim->control().requestCount(reverseLookups) - before, asked);

        if (mode == u"foreground") {
            // Leaving the foreground drops the addresses; back again, the shown places are asked anew.
            screen.setTickerEnabled(false);
            QVERIFY(lookups.addresses().isEmpty());
            // Leaving the foreground ends the lookups and empties what they found, so the lines
            // fall back to having no address.
            QVERIFY(!lookups.active());
            QVERIFY(timelineLines().contains(QStringLiteral("Address unavailable")));
            screen.setTickerEnabled(true);
            QVERIFY(lookups.active());
            QVERIFY(allShown());
            QCOMPARE(int(lookups.addresses().size()), places);
            // As many requests again as the first time. No reply was thrown away in this row, so
            // twice the first number is the whole count.
            QCOMPARE(m_sim->control().requestCount(reverseLookups) - before, 2 * asked);
        }
    }

    void theMessageBarShowsPlainTextUntilDismissed()
    {
        WorkspaceFixture f(*m_sim);
        NativeHistoryWorkspace workspace(f.config(QStringLiteral("Truck 7")));
        QmlHarness harness(QSize(1280, 800));
        QVERIFY(loadScreen(harness, workspace));
        AssetHistoryScreenState& screen = *workspace.screen();
        QVERIFY(gone(harness, QStringLiteral("history-message-bar")));
        // A message can carry the platform's words (a bookmark's failure): they show literally.
        const QString markup = QStringLiteral("<img src=\"%1/message-probe.png\">Saved").arg(m_sim->origin());
        // Given to the screen as a finished message, the way other parts of the history report
        // their outcome.
        screen.historyMessage(markup);
        QVERIFY(waitForItem(harness, QStringLiteral("history-message-bar")));
        QQuickItem* text = harness.findInWindow(QStringLiteral("history-message-text"));
        QVERIFY(text);
        QCOMPARE(text->property("text").toString(), markup);
        // The bar must not guess the format from the text, as the default of a Text item would.
        QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(harness.waitForFrame());
        settlePostedWork();
        QCOMPARE(m_sim->control().requestCount(QStringLiteral("/message-probe.png")), 0);
        // The bar stays until it is closed by hand; nothing before this step has taken it away.
        QVERIFY(tap(harness, QStringLiteral("history-message-close")));
        QVERIFY(gone(harness, QStringLiteral("history-message-bar")));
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
        // Both scopes are filled in before they are handed over. The tab item finds them through
        // its parents, as it would in the shell.
        auto history = std::make_shared<NativeHistoryTabsScope>();
        history->onRequest = std::make_shared<const std::function<void(const NativeHistoryTabRequest&)>>(
            [&](const NativeHistoryTabRequest& r) { reported.append(r); });
        history->onTitle =
            std::make_shared<const std::function<void(const QString&)>>([&](const QString& t) { titles.append(t); });
        scopes.setHistoryScope(history);
        auto tab = std::make_shared<NativeWorkspaceTabScope>();
        tab->onClose = std::make_shared<const std::function<void()>>([&] { ++closes; });
        scopes.setWorkspaceScope(tab);
        // The harness's page is an empty item here; it serves as the place in a window that the
        // scopes need.
        scopes.setParentItem(qobject_cast<QQuickItem*>(harness.root()));
        scopes.setSize(QSizeF(800, 600));

        // Made by the factory with an engine, as the shell would. The item owns its workspace and
        // its view, and the case owns the item.
        HistoryTabItem* item = HistoryTabItem::create(f.config(QStringLiteral("Truck 7")), harness.engine());
        QVERIFY(item);
        // Placed under the scopes before the first frame, so the reports below can find them.
        item->setParentItem(&scopes);
        item->setSize(QSizeF(800, 600));
        // The view fills its tab and follows the size set on the item.
        QCOMPARE(item->view()->size(), QSizeF(800, 600));
        AssetHistoryScreenState& screen = *item->workspace()->screen();
        QVERIFY(waitUntil([&] { return screen.viewsReady(); }, 30000));
        // The request and the title are reported after the frame, and once each, however many
        // steps the loading took.
        f.h.frame();
        QCOMPARE(reported.size(), 1);
        QVERIFY(reported.last().initialWindow);
        QCOMPARE(titles.size(), 1);
        QCOMPARE(titles.last(), item->workspace()->title());
        // The host's own callback is still told.
        QCOMPARE(f.stored.size(), 1);

        // Told once the call has returned, as the press that closes runs in the tab's own view.
        screen.close();
        // Still zero right after the call. The tab is told later, as it may delete the item while
        // the call is still running.
        QCOMPARE(closes, 0);
        QVERIFY(waitUntil([&] { return closes == 1; }));
        QCOMPARE(f.closes, 1);
        // The item has no other owner here, and it has to go before the scopes around it.
        delete item;
    }

    // The workspace drops a closed tab at once, and its screen with it; "Close history" is
    // pressed in that screen, so the drop must wait until the press's handler has returned.
    void closeHistoryDropsTheTabAfterThePress()
    {
        WorkspaceFixture f(*m_sim);
        QmlHarness harness(QSize(1280, 800));
        QVERIFY(harness.loadInline("import QtQuick\nItem {}"));
        NativeTabScopeItem scopes;
        scopes.setParentItem(qobject_cast<QQuickItem*>(harness.root()));
        scopes.setSize(QSizeF(1280, 800));
        // Turns null when the item is deleted, which is how the case sees that the tab was
        // dropped.
        const QPointer<HistoryTabItem> item = HistoryTabItem::create(f.config(QStringLiteral("Truck 7")), harness.engine());
        QVERIFY(item);
        auto tab = std::make_shared<NativeWorkspaceTabScope>();
        // The harshest thing a workspace may do: it deletes the tab in the very call that tells it
        // to close.
        tab->onClose = std::make_shared<const std::function<void()>>([&] { delete item.data(); });
        scopes.setWorkspaceScope(tab);
        item->setParentItem(&scopes);
        item->setSize(QSizeF(1280, 800));
        QVERIFY(waitUntil([&] { return item->workspace()->screen()->loaded(); }, 30000));

        // The button belongs to the view that is about to be deleted. Were the tab told at once,
        // the item would be gone while its own press was still being handled.
        QVERIFY(tap(harness, QStringLiteral("history-close")));
        QVERIFY(waitUntil([&] { return item.isNull(); }));
        // The host was told once, and was told although the item did not live on.
        QCOMPARE(f.closes, 1);
    }

    // A replay step moves the selected position's pin and leaves the other markers' items and
    // the data point view's rows in place: no marker or row is made again.
    void aReplayStepKeepsTheMarkersAndRows()
    {
        YesterdayScreen s(*m_sim, HistoryPanelType::DataPoint);
        QVERIFY(s.load());
        QmlHarness& harness = s.harness;
        HistoryReplayLink* link = s.link;
        const AssetHistoryRecordSpan& located = s.workspace.screen()->history()->positionedRecords();
        // Enough positioned records for the third and the half of the day to be different ones
        // with others between them.
        QVERIFY(located.size() > 20);
        // The replay is moved by time, as its ticks do, and not by selecting a record.
        link->replay()->controller()->seek(located.at(located.size() / 3).time);
        QVERIFY(harness.waitForFrame());
        // Kept as QPointer, so an item that was deleted and made again at the step is found out.
        const QPointer<QQuickItem> first = waitForItem(harness, QStringLiteral("history-first-location"));
        const QPointer<QQuickItem> pin = waitForItem(harness, QStringLiteral("history-selected-position"));
        QQuickItem* fields = waitForItem(harness, QStringLiteral("history-data-point-summary"));
        QVERIFY(first && pin && fields);
        QList<QPointer<QQuickItem>> rows;
        for (QQuickItem* item : drawnItems(fields))
            if (item->inherits("QQuickTextEdit"))
                rows.append(item);
        QVERIFY(!rows.isEmpty());
        // The pin carries its place as a property. It is compared before the step as well, so the
        // change after it is known to be the step's.
        QCOMPARE(pin->property("longitude").toDouble(), *located.at(located.size() / 3).longitude);

        const AssetHistoryRecord& next = located.at(located.size() / 2);
        // The two records must differ in longitude, or a pin that had not moved would pass.
        QVERIFY(*next.longitude != *located.at(located.size() / 3).longitude);
        link->replay()->controller()->seek(next.time);
        QVERIFY(harness.waitForFrame());
        QVERIFY(first && pin);
        QCOMPARE(harness.findInWindow(QStringLiteral("history-first-location")), first.data());
        QCOMPARE(harness.findInWindow(QStringLiteral("history-selected-position")), pin.data());
        QCOMPARE(pin->property("longitude").toDouble(), *next.longitude);
        // A null pointer converts to false, so a row that was taken down fails its own check.
        for (const QPointer<QQuickItem>& row : std::as_const(rows))
            QVERIFY(row);
    }

    // The report place's pin lies over the route but under the speeding lines: where a
    // stretch crosses the pin, the window shows the stretch's colour.
    void theSpeedingLinesCrossOverTheReportPin()
    {
        SpeedingScreen s(*m_sim);
        QVERIFY(s.load());
        QmlHarness& harness = s.harness;
        MapView* canvas = s.canvas;
        HistoryMapLink* map = s.map;
        QVERIFY(waitUntil([&] { return map->stretchLineCount() > 0; }, 30000));
        auto* marks = harness.root()->findChild<HistoryMapMarksState*>(QStringLiteral("history-map-marks-state"));
        QVERIFY(marks);
        // The report pin's colour, used both to recognise the pin in the picture and to leave out
        // stretches of that very colour, which could not be told from it.
        const QColor pinColour(0xFF, 0xD7, 0x00);
        // Clear of every other marker and of every other stretch's line.
        const auto clearOfMarks = [&](QPointF at) {
            return std::none_of(marks->shownMarks().cbegin(), marks->shownMarks().cend(), [&](const HistoryMapMark& m) {
                return QLineF(at, canvas->project(m.at.latitude, m.at.longitude)).length() < 60;
            });
        };
        const auto distanceToLine = [&](QPointF at, const QList<GeoPoint>& line) {
            // The shortest distance from a point to a line of several pieces, in pixels at the
            // present camera. It starts at infinity, so a line with fewer than two points counts
            // as far away.
            double nearest = std::numeric_limits<double>::infinity();
            for (qsizetype i = 0; i + 1 < line.size(); ++i) {
                const QPointF a = canvas->project(line.at(i).latitude, line.at(i).longitude);
                const QPointF b = canvas->project(line.at(i + 1).latitude, line.at(i + 1).longitude);
                const QPointF ab = b - a;
                const double length2 = QPointF::dotProduct(ab, ab);
                // Where along the piece the nearest point lies, from 0 at one end to 1 at the
                // other. With the piece from 0, 0 to 10, 0 and the point at 4, 3 this gives 0.4
                // and a distance of 3. A piece of no length is treated as its first point, which
                // avoids dividing by zero.
                const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(at - a, ab) / length2, 0.0, 1.0) : 0.0;
                nearest = std::min(nearest, QLineF(at, a + t * ab).length());
            }
            return nearest;
        };
        // Copied, so the list stays as it is while the camera and the selection change.
        const QList<HistorySpeedingStretch> stretches = map->overlay()->stretches();
        // The middle of a piece of a stretch, with the camera on it: the line covers it whole.
        std::optional<GeoPoint> crossing;
        QColor lineColour;
        // Goes through the stretches until one has a piece that lies alone. The search stops at
        // the first.
        for (qsizetype n = 0; !crossing && n < stretches.size(); ++n) {
            const HistorySpeedingStretch& stretch = stretches.at(n);
            if (stretch.colour == pinColour)
                continue;
            for (const QList<GeoPoint>& segment : stretch.segments)
                for (qsizetype i = 0; !crossing && i + 1 < segment.size(); ++i) {
                    // Halved in the map's projected plane and not in degrees, so the point lies on
                    // the straight line as it is drawn.
                    const GeoPoint middle = MapCamera::fromMercator(
                        (MapCamera::mercator(segment.at(i)) + MapCamera::mercator(segment.at(i + 1))) / 2);
                    // The distances that follow are in pixels and hold only for this camera, so it
                    // is set before they are measured.
                    canvas->moveTo(middle.latitude, middle.longitude, 16);
                    const QPointF at = canvas->project(middle.latitude, middle.longitude);
                    bool alone = clearOfMarks(at);
                    // Each other stretch has to stay more than 10 away. The stretch itself is left
                    // out, as its line runs through the point.
                    for (qsizetype m = 0; alone && m < stretches.size(); ++m)
                        for (const QList<GeoPoint>& other : stretches.at(m).segments)
                            alone = alone && (m == n || distanceToLine(at, other) > 10);
                    if (alone) {
                        crossing = middle;
                        lineColour = stretch.colour;
                    }
                }
        }
        // A day where the stretches all lie on one another gives nothing to test, and the message
        // says so.
        QVERIFY2(crossing, "no stretch alone anywhere");
        // The place sits 16 px below, so the crossing falls on the pin's solid head.
        const QVariantMap place = canvas->unproject(canvas->project(crossing->latitude, crossing->longitude) + QPointF(0, 16));
        s.link->replay()->selectReportPlace({place.value("latitude").toDouble(), place.value("longitude").toDouble()},
                                            QStringLiteral("Depot"));
        QQuickItem* pin = waitForItem(harness, QStringLiteral("history-report-position"));
        QVERIFY(pin);
        // The selection moves the camera; back to where the place was worked out for.
        canvas->moveTo(crossing->latitude, crossing->longitude, 16);
        QVERIFY(harness.waitForFrame());
        const QPointF at = canvas->project(crossing->latitude, crossing->longitude);
        // The tip is at 42.3 from the top of the pin, so 16 above it is 26.3, which should be the
        // crossing itself. This checks the geometry before any colour is read.
        const QPointF onPin = pin->mapToItem(canvas, QPointF(24, 42.3 - 16));
        QVERIFY2(QLineF(onPin, at).length() < 0.5, qPrintable(QStringLiteral("%1,%2").arg(onPin.x()).arg(onPin.y())));
        const QPoint pixel = canvas->mapToScene(at).toPoint();
        // Three points of the pin's head that no one straight line of the stretch's width covers:
        // the pin shows at one of them at least, so it is drawn there at all.
        const QList<QPoint> head{pin->mapToScene(QPointF(14, 14)).toPoint(), pin->mapToScene(QPointF(34, 14)).toPoint(),
                                 pin->mapToScene(QPointF(24, 6)).toPoint()};
        QColor seen;
        bool pinShows = false;
        // Drawn and grabbed again until both colours are there, as the pin and the lines may reach
        // the window in different frames.
        QVERIFY2(waitUntil([&] {
            if (!harness.waitForFrame())
                return false;
            const QImage image = harness.grab();
            // At the crossing the topmost colour counts: the stretch's if it lies over the pin,
            // the pin's if it lies under it.
            seen = image.pixelColor(pixel);
            pinShows = std::any_of(head.cbegin(), head.cend(), [&](QPoint p) { return image.pixelColor(p) == pinColour; });
            return seen == lineColour && pinShows;
        }), qPrintable(QStringLiteral("%1 where %2 crosses the pin; pin shown: %3")
                           .arg(seen.name(), lineColour.name()).arg(pinShows)));
    }

private:
    /// The next history has unaddressed records and its summaries fail, so the rows are the
    /// calculated ones.
    void prepareUnaddressedTrips()
    {
        // Twelve records a minute apart. The asset moves up to record 2, stays through record 8
        // and then moves on, so it stands for six minutes at 1000 m from the start. That gives the
        // list a stop between the driven parts.
        m_sim->control().answerRaw(tripsPath, rawJson(unaddressedHistory(QStringLiteral("...ssssss..."))));
        // One failure, for the first ask of the screen. A case that asks again sets another one
        // before it does so.
        m_sim->control().failEndpoint(analysisPath, 500);
    }

    /// The loaded screen's trips-and-stops content once its view shows, else none.
    static HistoryTripsStopsContent* openTripsStops(NativeHistoryWorkspace& workspace, QmlHarness& harness)
    {
        // The three steps are tried in order and the first that fails ends it, so the content is
        // looked for only on a screen that shows the view. The result belongs to the loaded page
        // and goes with the harness.
        if (!harness.load(screenUrl, {{"workspace", QVariant::fromValue<QObject*>(&workspace)}})
            || !waitUntil([&] { return workspace.screen()->viewsReady(); }, 30000)
            || !waitForItem(harness, QStringLiteral("history-trips-stops")))
            return nullptr;
        return harness.root()->findChild<HistoryTripsStopsContent*>();
    }

    // Null until initTestCase has run and again after cleanupTestCase, so the test functions in
    // between are the only ones that may use it.
    std::unique_ptr<SimulatorFixture> m_sim;
    // Made with the test object and removed with it, after the last screen has gone.
    QTemporaryDir m_cache;
    // Empty until initTestCase puts the values found in the environment in it, and given back in
    // cleanupTestCase.
    SavedSetting m_serviceOrigin;
    SavedSetting m_tileOrigin;
};

} // namespace vantorel::testing

int main(int argc, char** argv)
{
    // One application for all the test objects, as Qt allows one at a time in a process. It is
    // declared first and so outlives them.
    QGuiApplication app(argc, argv);
    int failed = 0;
    {
        // In a block of its own, so that the object with its cache directory is gone before the
        // next one starts. The later blocks do the same for theirs.
        vantorel::testing::HistoryScreenViewsTest test;
        // qExec returns the number of failed checks, which is turned into 0 or 1 here. A run that
        // fails does not keep the others from running.
        failed += QTest::qExec(&test, argc, argv) != 0 ? 1 : 0;
    }
    {
        // Held as a constant owner, so the object is deleted at the end of the block also when its
        // tests have failed.
        const std::unique_ptr<QObject> tagHistory = vantorel::testing::makeBeaconLocationHistoryViewsTest();
        failed += QTest::qExec(tagHistory.get(), argc, argv) != 0 ? 1 : 0;
    }
    {
        const std::unique_ptr<QObject> events = vantorel::testing::makeHistoryEventControlsTest();
        failed += QTest::qExec(events.get(), argc, argv) != 0 ? 1 : 0;
    }
    {
        const std::unique_ptr<QObject> investigation = vantorel::testing::makeHistoryInvestigationTest();
        failed += QTest::qExec(investigation.get(), argc, argv) != 0 ? 1 : 0;
    }
    {
        const std::unique_ptr<QObject> models = vantorel::testing::makeHistoryViewModelsTest();
        failed += QTest::qExec(models.get(), argc, argv) != 0 ? 1 : 0;
    }
    // The number of test objects with a failure, from 0 to 5, so the exit code is 0 only if the
    // five of them passed. Adding up the failed checks instead could pass 255 and wrap round to 0
    // on systems that keep eight bits of the exit code.
    return failed;
}

#include "tst_history_screen_views.moc"
