/*
 * Loads the asset details panel in a QML window and drives it against a fake map screen, checking
 * what the views show and what reaches the platform. A test builds a DetailsFixture, which starts
 * the screen, binds a details controller to it and selects an asset, then loads the panel through
 * a QmlHarness and presses items by object name. Where the platform matters, a simulator answers
 * the reads, and its request counts are compared before and after a step. Answers arrive through
 * the event loop, so most steps wait for a state or settle the posted work first. Tests that point
 * the app at a simulator take that setting back as they end.
 */
#include "core/isolated_text.h"
#include "live_map/activity/asset_insights_format.h"
#include "live_map/client/live_map_controller.h"
#include "desktop/workspace_format_exception.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/controls/map_screen_controls.h"
#include "live_map/details/asset_details_controller.h"
#include "live_map/details/live_map_asset_panels_host.h"
#include "live_map/devices/dashcam_support.h"
#include "live_map/fleet_panel/fleet_panel_state.h"
#include "live_map/sync/map_favourites_controller.h"
#include "live_map/gauges/live_gauges_panel_state.h"
#include "live_map/share/asset_share_sheet.h"
#include "live_map/sim_harness.h"
#include "live_map/screen/live_map_screen_state.h"
#include "live_map/task_runner.h"
#include "navigation/route.h"
#include "navigation/route_frame.h"
#include "navigation/route_stack.h"
#include "prestart_screens/answers/native_prestart_workspace.h"
#include "sim/fleet.h"
#include "sim/platform_simulator.h"
#include "live_map_screen/screen_harness.h"
#include "support/platform/fake_platform.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"
#include "support/qml/text_runs.h"
#include "support/settle_posted_work.h"

#include "config.h"

#include <QCoroSignal>

#include <QGuiApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QQmlAbstractUrlInterceptor>
#include <QQuickItem>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

// These follow the names Qt's build gives a QML module's registration function: the module's URI
// with its dots turned into underscores, so Vantorel.LiveMapDetails becomes
// qml_register_types_Vantorel_LiveMapDetails. They must be declared at global scope. Inside
// vantorel::testing the same lines would name other functions, and the link would fail.
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Desktop();
void qml_register_types_Vantorel_LiveMapCanvas();
void qml_register_types_Vantorel_LiveMapDetails();
void qml_register_types_Vantorel_LiveMapGauges();
void qml_register_types_Vantorel_LiveMapDevices();
void qml_register_types_Vantorel_LiveMapShare();
void qml_register_types_Vantorel_LiveMapActivity();
void qml_register_types_Vantorel_PrestartParts();
void qml_register_types_Vantorel_PrestartAnswers();

namespace vantorel::testing {

namespace {

// The texts the text items under `item` draw, depth first. A label that takes shortcut marks
// keeps the written text in its own "text" and draws another, so the drawn one is read through
// the text item's own property.
QStringList drawnTexts(QQuickItem* item)
{
    QStringList texts;
    // A Text declared in QML can have a meta object of its own on top of QQuickText, with another
    // class name. Comparing the item's own class would miss it, so the chain of base classes is
    // climbed until QQuickText turns up or the chain ends in null, which means the item draws no
    // text itself.
    const QMetaObject* meta = item->metaObject();
    while (meta && qstrcmp(meta->className(), "QQuickText") != 0)
        meta = meta->superClass();
    // The index comes from QQuickText's own meta object. Reading "text" by name from the item
    // would find a redeclared property of a derived type first, and so the written text in place
    // of the drawn one.
    if (meta)
        texts.append(meta->property(meta->indexOfProperty("text")).read(item).toString());
    // Follows the visual children, not the QObject children. Visibility plays no part, so the text
    // of a hidden item below is in the list as well, and a caller that cares must start from an
    // item it knows to be shown.
    for (QQuickItem* child : item->childItems())
        texts.append(drawnTexts(child));
    return texts;
}

/// A platform that offers immobilise, answers each command with mobilise offered, and counts what
/// reaches it.
class CountingImmobilisation : public ImmobilisationBackend
{
public:
    // Counted as the read begins, before a possible wait. A held read is therefore already in the
    // count, which lets a test see that a check has started although it has no answer yet.
    int fetches = 0;
    // Doubles as the backend's state: from the first command on, fetch reports the asset as
    // immobilised. Nothing lowers the count, so a test that needs a mobilised asset again needs a
    // new fixture.
    int commands = 0;
    /// While set, a read waits for release() before it answers.
    bool held = false;
    // A held read resumes on this timer's timeout signal. A timeout that fires before the read
    // waits is not remembered, so release() has to come after the read has begun.
    QTimer gate;

    // With a repeating timer the gate would go on firing after a release and would stay active for
    // good, while a test waits for it to become inactive as the sign that the held answer was let
    // go.
    CountingImmobilisation() { gate.setSingleShot(true); }
    // A zero timeout fires from the event loop, so the caller gets control back before the held
    // read goes on. The caller then has to let events run to see the answer arrive.
    void release() { gate.start(0); }

    static LiveMapImmobilisation page(const QString& assetId, bool immobilised)
    {
        LiveMapImmobilisation s;
        s.assetId = assetId;
        s.assetStatus = immobilised ? QStringLiteral("Immobilising…") : QStringLiteral("Mobilised");
        s.lastCommand = immobilised ? QStringLiteral("Immobilise (pending)") : QStringLiteral("None");
        // The two flags are opposites, so exactly one command is offered in either state. With
        // `immobilised` true the sheet can offer mobilise and not immobilise, and the pending
        // notice below is set; with false the notice stays unset.
        s.canImmobilise = !immobilised;
        s.canMobilise = immobilised;
        if (immobilised)
            s.notice = QStringLiteral("Immobilisation request received. The tracker will confirm shortly.");
        s.logHeaders = QStringList{"Time", "Command", "Sent by", "Result"};
        // One row with four cells, in the order of the four headers. It is the same in both
        // states, so the log does not tell which command was sent.
        s.logRows = {QStringList{"16 Dec 2026 9:00:00 am", "Mobilise", "Dispatch", "Sent"}};
        return s;
    }

    QCoro::Task<std::optional<LiveMapImmobilisation>> fetch(QString assetId) override
    {
        // A QCoro task runs at once up to its first wait, so the count has gone up by the time the
        // call returns to the controller.
        ++fetches;
        if (held)
            co_await qCoro(&gate, &QTimer::timeout);
        // The page is made after the wait, from the commands counted by then. A read that began at
        // 0 commands and was held while one was sent answers with immobilised, not with the state
        // at its start.
        co_return std::optional<LiveMapImmobilisation>(page(assetId, commands > 0));
    }
    QCoro::Task<LiveMapImmobilisation> send(QString assetId, LiveMapImmobilisationAction) override
    {
        // The action is not looked at: whatever was sent is counted and answered with the
        // immobilised page. Tests tell commands apart by what the view offers, and here check how
        // many arrived.
        ++commands;
        co_return page(assetId, true);
    }
    bool needsRefresh(const QString&) const override { return false; }
};

/// One live map screen with its first asset selected and the details bound to it.
struct DetailsFixture
{
    // Members are destroyed in reverse order, and the details controller is given pointers to the
    // host, the launcher and the map's clock. It stands below them so that it goes first. Moving
    // it above one of them would leave it pointing at a destroyed object while it shuts down.
    ScreenHarness map;
    // Shared with the controller through the service below, so the counts a test reads here are
    // those of the very backend the controller calls.
    std::shared_ptr<CountingImmobilisation> immobilisation = std::make_shared<CountingImmobilisation>();
    FakeUrlLauncher launcher;
    std::unique_ptr<LiveMapAssetPanelsHost> host;
    AssetDetailsController details;
    /// Assets opened on a map of their own: {asset id, client id, label}.
    QList<QStringList> openedOnMap;
    /// Histories made as pages over the map, and the close of the last one.
    QList<NativeHistoryTabRequest> historyPages;
    // Each new history page overwrites this, so it closes the latest page. It is empty until the
    // first page has been made, and calling it before that throws.
    std::function<void()> closeHistoryPage;

    /// `ids`: the fleet's asset ids in place of the harness's "1" and "2"; `extra`: fields laid
    /// over every asset's; `prepare` runs before the screen starts.
    explicit DetailsFixture(QSizeF mapSize, LiveMapApi* api = nullptr, const QStringList& ids = {},
                            const Json& extra = Json::object(),
                            const std::function<void(ScreenHarness&)>& prepare = {})
    {
        // With neither ids nor extra fields given, the harness keeps the fleet it comes with.
        // Extra fields alone still need a new fleet, which then uses the ids "1" and "2" so that
        // tests can name the same assets in both cases.
        if (!ids.isEmpty() || !extra.empty()) {
            const QStringList fleetIds = ids.isEmpty() ? QStringList{"1", "2"} : ids;
            QList<LiveMapAsset> fleet;
            // The assets lie in a line to the south, 0.1 degrees apart at longitude 153.0: index 0
            // at latitude -27.4, index 1 at -27.5. Tests that check a position, such as the
            // directions address, count on the first one.
            for (qsizetype i = 0; i < fleetIds.size(); ++i)
                fleet.append(screenAsset(fleetIds[i], map.clock.nowMs(), -27.4 - 0.1 * double(i), 153.0, extra));
            map.client.standingFleet = fleet;
        }
        // Runs after the fleet above is in place, so a test can replace the fleet here, and before
        // start(), so what it queues or stores is there for the screen's first load.
        if (prepare)
            prepare(map);
        map.start();
        map.show();
        // The map's size decides the form of the details. At 1280 by 800 they have no close
        // button, as a sidebar; at 400 by 760 they come as a sheet with one. The size of the QML
        // window is chosen separately by each test.
        map.screen->setMapSize(mapSize);
        // The host asks this function for a history page when no workspace takes the request. It
        // records the request, keeps the close function for the test and returns a bare item in
        // place of the real history.
        host = std::make_unique<LiveMapAssetPanelsHost>(
            *map.screen, [this](const NativeHistoryTabRequest& request, std::function<void()> close,
                                QQmlEngine&) -> QQuickItem* {
                historyPages.append(request);
                closeHistoryPage = std::move(close);
                auto* item = new QQuickItem;
                // The asset id goes into the name, so a test can find the item below the page and
                // see that it belongs to the requested asset: "history-of-1" for asset "1".
                item->setObjectName(QStringLiteral("history-of-") + request.assetId());
                return item;
            });
        AssetDetailsServices services;
        services.host = host.get();
        services.clock = &map.clock;
        services.launcher = &launcher;
        // May be null. Without a client the controller has no gauges and no cameras to offer,
        // which one test below checks, and tests that need neither can leave the simulator out.
        services.api = api;
        // No lookup leaves the machine.
        services.mapService = QUrl(QStringLiteral("https://map-service.invalid"));
        // The argument is ignored and the same backend is returned on every call, so one set of
        // counters covers all the checks and commands of a test.
        services.immobilisation = [this](std::optional<QString>) -> std::shared_ptr<ImmobilisationBackend> {
            return immobilisation;
        };
        // Opening another map is recorded instead of done. The three values keep the order asset
        // id, client id, label, which the test of tagged assets compares as one list.
        services.openOnMap = [this](const QString& assetId, const QString& clientId, const QString& label) {
            openedOnMap.append({assetId, clientId, label});
        };
        // Configured before the first selection, so that the selection below already meets a
        // controller with its host, clock and backend in place.
        details.configure(std::move(services));
        // A selection takes effect for an asset the map holds. For a superuser's map, which starts
        // without a chosen client, this selects nothing, and the test has to select again after
        // choosing one.
        map.screen->select(ids.isEmpty() ? QStringLiteral("1") : ids.first());
    }
};

// The panel sits inside a tab scope that is the home of a Navigator. A test finds "tab-scope" to
// hand in workspace scopes, or leaves them out to act as if no workspace were around, and the
// Navigator gives pages a stack to be pushed on. The controller comes in through `details`, which
// loadInline sets on the root.
const QByteArray panelInNavigator = R"(
import QtQuick
import Vantorel.Navigation
import Vantorel.Desktop
import Vantorel.LiveMapDetails
Navigator {
    id: nav
    property QtObject details
    home: NativeTabScopeItem {
        objectName: "tab-scope"
        AssetDetailsPanel {
            objectName: "panel"
            anchors.fill: parent
            details: nav.details
        }
    }
})";

/// Serves every https image the views ask for from one local file and records the addresses.
class PhotoRequests final : public QQmlAbstractUrlInterceptor
{
public:
    QUrl file;
    // In the order asked, repeats included, since the engine may resolve one address several
    // times. The address is kept as it was before the swap to the local file.
    QList<QUrl> asked;

    QUrl intercept(const QUrl& url, DataType) override
    {
        // The engine passes every address it resolves through here, including those of QML files
        // and module descriptions. Those must come back unchanged, or the panel itself would fail
        // to load.
        if (url.scheme() != QLatin1String("https"))
            return url;
        asked.append(url);
        return file;
    }
};

// Returns null when the wait runs out, so the result has to be checked before it is used. The
// pointer is not guarded: after a step that rebuilds the views, look the object up again.
QObject* waitForObject(QmlHarness& harness, const QString& name)
{
    QObject* found = nullptr;
    // Looks below the loaded root first and then through the whole window, where sheets, menus and
    // other popups are found. A name present in both places gives the one below the root.
    waitUntil([&] { return (found = harness.find(name)) || (found = harness.findInWindow(name)); });
    return found;
}

/// An asset of client 1 that carries a tracker.
QString trackedAsset(SimulatorFixture& sim)
{
    // Takes the first asset of the client whose record does not hold the quoted word "no_tracker".
    // The search runs over the raw JSON text, so the quotes are part of what is looked for.
    for (int id : sim.control().assetIdsOfClient(1))
        if (!sim.control().assetJson(id).contains("\"no_tracker\""))
            return QString::number(id);
    // Empty when every asset of the client lacks a tracker. Callers pass the result on as an id,
    // so the simulator's fleet must have at least one tracked asset for client 1.
    return QString();
}

/// Gives the panel's tab scope history tabs that are recorded in `opened`; false without a scope.
bool recordHistoryTabs(QmlHarness& harness, QList<NativeHistoryTabRequest>& opened)
{
    // Waits for the scope, so this can be called right after the panel is loaded. A false result
    // means that the scope did not turn up in time or that the item has another type.
    auto* scopeItem = qobject_cast<NativeTabScopeItem*>(waitForObject(harness, QStringLiteral("tab-scope")));
    if (!scopeItem)
        return false;
    NativeHistoryTabsScope scope;
    // `opened` is captured by reference and has to outlive the scope's use. Returning true tells
    // the controller that the workspace took the request, so it does not fall back to a page over
    // the map.
    scope.onOpen = std::make_shared<const std::function<bool(const NativeHistoryTabRequest&)>>(
        [&opened](const NativeHistoryTabRequest& request) {
            opened.append(request);
            return true;
        });
    // The scope is handed over as a shared constant object. To change it, set a new one, as the
    // item offers no way here to alter the one it holds.
    scopeItem->setHistoryScope(std::make_shared<const NativeHistoryTabsScope>(scope));
    return true;
}

// Emits the button's clicked signal directly, after waiting for the button to exist. No pointer is
// involved, so neither the position nor the visibility nor the enabled state is tested. Where
// those matter, the tests use the harness's tap or QTest's mouse functions. False means no such
// object or no such signal.
bool click(QmlHarness& harness, const QString& name)
{
    QObject* button = waitForObject(harness, name);
    return button && QMetaObject::invokeMethod(button, "clicked");
}

/// The tracked asset of the simulator's first client on a wide map, for a dispatcher whose
/// account may share its history.
struct SharingFixture
{
    // The simulator comes first because the other two depend on it. Those are optional so that the
    // constructor can set the app's platform before the client is made and pass the client's api
    // to the fixture after that.
    SimulatorFixture sim;
    std::optional<SimClient> client;
    std::optional<DetailsFixture> f;

    SharingFixture()
    {
        sim.useAsAppPlatform();
        client.emplace(sim, QStringLiteral("dispatch"));
        client->clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        // The fleet is one tracked asset placed under client "1", and the map's account names the
        // simulator's own origin. The account is set before the screen starts, since the details
        // read the platform on behalf of that account.
        f.emplace(QSizeF(1280, 800), client->api.get(), QStringList{trackedAsset(sim)}, Json{{"client_id", "1"}},
                  [this](ScreenHarness& map) { map.account = MapViewScope(QUrl(sim.origin()), 2); });
    }
    ~SharingFixture()
    {
        // The fixture's controller holds a bare pointer to the client's api, so it must go before
        // the client. The platform setting is cleared last, while the simulator, a member, still
        // runs until after this body.
        f.reset();
        client.reset();
        VantorelConfig::overrideForTesting(std::nullopt, std::nullopt);
    }
    SharingFixture(const SharingFixture&) = delete;
    SharingFixture& operator=(const SharingFixture&) = delete;

    /// Opens the share sheet from the header and makes one link labelled "Yard"; the sheet once
    /// it lists that link, else nullptr.
    AssetShareSheetState* openWithALink(QmlHarness& harness)
    {
        AssetDetailsController& details = f->details;
        // The share action is absent until the tracker details have answered, so the wait comes
        // before the click. The three steps are joined by "or": the first that fails ends the
        // attempt, and the later ones are not tried.
        if (!waitUntil([&] {
                return std::any_of(details.actions().begin(), details.actions().end(),
                                   [](const AssetDetailsAction& a) { return a.id == QLatin1String("share"); });
            })
            || !click(harness, QStringLiteral("asset-share-link"))
            || !waitForObject(harness, QStringLiteral("asset-share-sheet")))
            return nullptr;
        AssetShareSheetState* sheet = details.shareSheet();
        // The sheet reads its links as it opens. Waiting for loaded and not working keeps the new
        // link from being asked for while that first read still runs.
        if (!sheet || !waitUntil([&] { return sheet->loaded() && !sheet->working(); }))
            return nullptr;
        sheet->setLabel(QStringLiteral("Yard"));
        // Exactly one link is expected afterwards, so the simulator must have none for this asset
        // at the start. A second call on the same fixture would not meet that and would give
        // nullptr.
        if (!click(harness, QStringLiteral("asset-share-generate"))
            || !waitUntil([&] { return !sheet->working() && sheet->links().size() == 1; }))
            return nullptr;
        return sheet;
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase once before
// them, and runs a test once for each row of the function with its name plus "_data". Every test
// makes its own fixture and harness, so none builds on what another left. As the class is declared
// in a source file, its generated .moc file has to be included at the end.
class AssetDetailsViewsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The modules must be known before the first harness loads the panel, whose imports name
        // four of them and whose parts use more. A module left out here shows up as a failed
        // loadInline and not as a failure in this function.
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Desktop();
        qml_register_types_Vantorel_LiveMapCanvas();
        qml_register_types_Vantorel_LiveMapDetails();
        qml_register_types_Vantorel_LiveMapGauges();
        qml_register_types_Vantorel_LiveMapDevices();
        qml_register_types_Vantorel_LiveMapShare();
        qml_register_types_Vantorel_LiveMapActivity();
        qml_register_types_Vantorel_PrestartParts();
        qml_register_types_Vantorel_PrestartAnswers();
    }

    void theScreenReadsAtEveryWidth_data()
    {
        QTest::addColumn<QString>("view"); // "overview", "immobilisation" or "share"
        // The row's name is also its value, and it ends up in the names of the screenshots and in
        // the check's title, so a failure says which view it came from.
        for (const char* view : {"overview", "immobilisation", "share"})
            QTest::newRow(view) << view;
    }

    void theScreenReadsAtEveryWidth()
    {
        QFETCH(QString, view);
        const ScreenThemes themes;
        QVERIFY(themes.ready());
        SharingFixture sharing;
        AssetDetailsController& details = sharing.f->details;
        // The immobiliser's button is added to the header when its check answers. Waiting for it
        // before the views are made means that the header is measured with its full set of buttons
        // in all three rows.
        QVERIFY(waitUntil([&] { return details.immobilisationOffered(); }));
        QmlHarness harness(QSize(1600, 900));
        QVERIFY(harness.loadInline(panelInNavigator, {{"details", QVariant::fromValue<QObject*>(&details)}}));
        QVERIFY(themes.host(harness));
        if (view == u"immobilisation") {
            QVERIFY(click(harness, QStringLiteral("asset-immobiliser")));
            QVERIFY(waitForObject(harness, QStringLiteral("immobilisation-sheet-body")));
            // The sheet's body exists while its first read still runs. The check has to see the
            // status and the command and not the loading state, so the read must have ended.
            QVERIFY(waitUntil([&] { return details.sheet() && !details.sheet()->loading(); }));
        } else if (view == u"share") {
            QVERIFY(sharing.openWithALink(harness));
        } else {
            QVERIFY(waitForObject(harness, QStringLiteral("asset-tracker-details")));
        }
        // Posted work can still change the views, so it runs first, and then a frame is drawn with
        // the result. The other way round, the screenshot could show the state before the last
        // change.
        settlePostedWork();
        QVERIFY(harness.waitForFrame());
        themes.saveScreenshots(harness, QStringLiteral("asset-details-check-") + view);
        // The live gauges block is a screen of its own, read by its own check.
        QStringList ignored{QStringLiteral("gauges-*")};
        // What lies under an open sheet: its barrier takes every press there on purpose, and dims it.
        if (view != u"overview")
            ignored.append(QStringLiteral("panel"));
        // The rules carry a title for messages, an empty second list and the names to leave out.
        // For the two sheets the names are "gauges-*" and "panel", for the overview "gauges-*"
        // alone.
        const ScreenCheckRules rules{QStringLiteral("asset details ") + view, {}, ignored};
        // The sweep calls back to put on each theme before it looks, and returns one line for each
        // problem. An empty list is a pass; otherwise all the lines are printed together, so one
        // run shows every problem found.
        const QStringList found =
            ScreenCheck::sweep(harness, rules, ScreenThemes::all(), [&](const QString& theme) { themes.apply(theme); });
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The overview's tracker block reads the asset's tracker from the platform; a dispatcher is
    // not shown the SIM.
    void overviewShowsTheTracker_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("superuser");
        QTest::addColumn<QStringList>("cells");
        // The cells are listed in the same order in which the test looks for them below, because
        // the two lists are compared as they stand.
        QTest::newRow("dispatcher") << "dispatch" << false << QStringList{"serial", "imei", "type"};
        QTest::newRow("superuser") << "admin" << true << QStringList{"serial", "imei", "type", "iccid", "phone"};
    }

    void overviewShowsTheTracker()
    {
        QFETCH(QString, user);
        QFETCH(bool, superuser);
        QFETCH(QStringList, cells);
        SimulatorFixture sim;
        sim.useAsAppPlatform();
        // Declared after the simulator and before the client and the fixture, so on leaving, also
        // through a failed check, the fixture and the client go first, then the setting is
        // cleared, and the simulator stops last.
        const auto restore = qScopeGuard([] { VantorelConfig::overrideForTesting(std::nullopt, std::nullopt); });
        SimClient client(sim, user);
        const QString tracked = trackedAsset(sim);
        DetailsFixture f(QSizeF(1280, 800), client.api.get(), {tracked}, Json{{"client_id", "1"}},
                         [&](ScreenHarness& map) {
                             // The map's account is the signed-in one: the tracker read checks it.
                             map.account = MapViewScope(QUrl(sim.origin()), sim.account(user).websiteUserId);
                             if (superuser)
                                 map.client.standingBootstrap = screenBootstrap(true, {{"1", "Client 1"}, {"2", "Client 2"}});
                         });
        if (superuser) {
            // A superuser's map opens on the favourites across clients with no client chosen, so
            // it holds no asset to select until a client is chosen.
            QVERIFY(f.map.screen->allClientFavourites());
            QVERIFY(f.details.assetId().isEmpty());
            // The answer to the choice is queued before the choice is made, since the fake client
            // hands out what is waiting when it is asked. It is the same two clients again, now
            // with "1" as the chosen one.
            f.map.client.selections.push_back(FakeControllerClient::value(
                screenBootstrap(true, {{"1", "Client 1"}, {"2", "Client 2"}}, QStringLiteral("1"))));
            // Runs the choice to its end, but the assets of that client may come in after it. The
            // selection therefore waits until the map holds the tracked asset, as selecting an
            // unknown id would leave the details empty.
            run(f.map.screen->chooseClient(QStringLiteral("1")));
            QVERIFY(waitUntil([&] { return f.map.screen->assetById(tracked).has_value(); }));
            f.map.screen->select(tracked);
            QCOMPARE(f.details.assetId(), tracked);
        }
        AssetTrackerSupport* tracker = f.details.tracker();
        QVERIFY(tracker);
        // The controller's own error text is printed if the details do not come, which tells a
        // refused read from a slow one.
        QVERIFY2(waitUntil([&] { return tracker->hasDetails(); }), qPrintable(tracker->error()));
        QmlHarness harness(QSize(600, 900));
        QVERIFY(harness.loadInline(panelInNavigator, {{"details", QVariant::fromValue<QObject*>(&f.details)}}));
        QVERIFY(waitForObject(harness, QStringLiteral("asset-tracker-details")));
        // All five possible cells are looked for, whoever is signed in, and the ones found are
        // compared with the expected list. This fails for a missing cell and just as much for a
        // SIM cell shown to a dispatcher.
        QStringList shown;
        for (const QString& key : QStringList{"serial", "imei", "type", "iccid", "phone"})
            if (harness.find(QStringLiteral("asset-tracker-") + key))
                shown.append(key);
        QCOMPARE(shown, cells);
        // The expected serial number is taken from the simulator's record and not written out, so
        // the test holds for whichever asset trackedAsset picked.
        const Json record = Json::parse(sim.control().assetJson(tracked.toInt()).toStdString());
        QObject* serial = harness.find(QStringLiteral("asset-tracker-value-serial"));
        QCOMPARE(serial->property("text").toString(), QString::fromStdString(record.at("serial_number").get<std::string>()));
        // The serial number comes from outside the app. As plain text, characters such as "<" are
        // drawn as they are and not read as markup.
        QCOMPARE(serial->property("textFormat").toInt(), int(Qt::PlainText));
        // Two columns at this width.
        QCOMPARE(harness.find(QStringLiteral("asset-tracker-cells"))->property("columns").toInt(), 2);
        if (superuser) {
            QVERIFY(harness.waitForFrame());
            harness.saveScreenshot(QStringLiteral("asset-tracker-details"));
        }
    }

    // The header's share button shows once the tracker details offer sharing; the sheet lists,
    // makes and revokes links, shows the platform's labels as plain text, forgets everything when
    // the selection moves and comes back only after a refresh; one sheet at a time.
    void shareSheetFromTheHeader()
    {
        SimulatorFixture sim;
        sim.useAsAppPlatform();
        const auto restore = qScopeGuard([] { VantorelConfig::overrideForTesting(std::nullopt, std::nullopt); });
        SimClient client(sim, QStringLiteral("dispatch"));
        client.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        const QString tracked = trackedAsset(sim);
        // Picks a second asset of the same client: the first in the list, or the last when the
        // first is the tracked one. For ids 4, 5, 6 and tracked 4 this gives 6, for tracked 5 it
        // gives 4. The client must have at least two assets for the two to differ.
        const QString other = QString::number(sim.control().assetIdsOfClient(1).first()) == tracked
            ? QString::number(sim.control().assetIdsOfClient(1).last())
            : QString::number(sim.control().assetIdsOfClient(1).first());
        DetailsFixture f(QSizeF(1280, 800), client.api.get(), {tracked, other}, Json{{"client_id", "1"}},
                         [&](ScreenHarness& map) { map.account = MapViewScope(QUrl(sim.origin()), 2); });
        const auto hasShare = [&] {
            return std::any_of(f.details.actions().begin(), f.details.actions().end(),
                               [](const AssetDetailsAction& a) { return a.id == QLatin1String("share"); });
        };
        // The fixture has selected the asset, but no answer of the tracker read has come in yet,
        // so there is no share action. The next line lets events run until it appears.
        QVERIFY(!hasShare());
        QVERIFY(waitUntil(hasShare));
        QmlHarness harness(QSize(600, 900));
        QVERIFY(harness.loadInline(panelInNavigator, {{"details", QVariant::fromValue<QObject*>(&f.details)}}));
        QVERIFY(click(harness, QStringLiteral("asset-share-link")));
        QVERIFY(waitForObject(harness, QStringLiteral("asset-share-sheet")));
        QVERIFY(f.details.sharing());
        AssetShareSheetState* sheet = f.details.shareSheet();
        QVERIFY(sheet);
        QVERIFY(waitUntil([&] { return sheet->loaded() && !sheet->working(); }));
        // The empty text is looked for after the first read has ended, so it stands for "no links"
        // and not for "not read yet".
        QVERIFY(waitForObject(harness, QStringLiteral("asset-share-empty"))->property("visible").toBool());
        // A second request while one is open opens nothing.
        QVERIFY(!f.details.showShare(nullptr));
        QCOMPARE(f.details.shareSheet(), sheet);

        // The window and expiry boxes open their lists of the sheet's choices.
        for (const auto& [box, labels] : {std::pair{QStringLiteral("asset-share-window"), sheet->windowLabels()},
                                          std::pair{QStringLiteral("asset-share-expiry"), sheet->expiryLabels()}}) {
            // A tap with the pointer and not a signal: the box opens its list on a press, so this
            // also shows that nothing in the sheet lies over it.
            QVERIFY(harness.tap(box));
            auto* list = harness.findInWindow(box)->property("popup").value<QObject*>();
            QVERIFY(list && waitUntil([&] { return list->property("opened").toBool(); }));
            QVERIFY(harness.waitForFrame());
            QVERIFY(!labels.isEmpty());
            // Looks at the texts really shown in the list, and compares the first choice. A list
            // that opens with empty rows passes the wait above but fails here.
            QVERIFY2(QmlHarness::shownTexts(list).contains(labels.first()),
                     qPrintable(QmlHarness::shownTexts(list).join(u'|')));
            QVERIFY(harness.closePopup(list));
        }

        // A label of markup that also turns text around: shown as its characters, and in the
        // question it turns only itself.
        const QString typed = QString::fromUtf16(u"<b>Yard\u202E</b>");
        sheet->setLabel(typed);
        QVERIFY(click(harness, QStringLiteral("asset-share-generate")));
        QVERIFY(waitUntil([&] { return !sheet->working() && sheet->links().size() == 1; }));
        QCOMPARE(sheet->message(), QString());
        QObject* url = waitForObject(harness, QStringLiteral("asset-share-created-url"));
        QVERIFY(url);
        QCOMPARE(url->property("text").toString(), sheet->createdUrl());
        const QString token = sheet->links().first().token;
        QObject* label = nullptr;
        // The card is made some time after the list has the link. Every card names its label the
        // same, so the label is looked for below the card that carries this link's token and not
        // in the whole window.
        QVERIFY(waitUntil([&] {
            QObject* card = harness.findInWindow(QStringLiteral("asset-share-link-") + token);
            label = card ? card->findChild<QObject*>(QStringLiteral("asset-share-link-label")) : nullptr;
            return label != nullptr;
        }));
        QCOMPARE(label->property("text").toString(), typed);
        QCOMPARE(label->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("asset-share-sheet"));

        QVERIFY(click(harness, QStringLiteral("asset-share-revoke-") + token));
        QVERIFY(harness.openedPopup(QStringLiteral("asset-share-confirm")));
        QObject* question = waitForObject(harness, QStringLiteral("asset-share-confirm-question"));
        QVERIFY(question);
        // The expected question is built from its fixed lead, the label as isolatedText returns
        // it, and the fixed tail. Only the middle part may be affected by the override in the
        // label.
        const QString asked = question->property("text").toString();
        const QString lead = QStringLiteral("Anyone using \u201C");
        const QString tail = QStringLiteral("\u201D will lose access to this asset\u2019s shared history.");
        QCOMPARE(asked, lead + isolatedText(typed) + tail);
        // Passes the place of the label in the question: it starts after the 14 characters of the
        // lead, and its length is what remains when the lead and the tail are taken off. The
        // result is a description of the problem, empty if the text runs are in order.
        const QString problem = textRunProblem(asked, lead.size(), asked.size() - lead.size() - tail.size(),
                                               question->property("font").value<QFont>());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(click(harness, QStringLiteral("asset-share-confirm-revoke")));
        // value(0) gives a default link for an empty list, where first() would fail, so the
        // condition can be asked at any moment of the reload.
        QVERIFY(waitUntil([&] { return !sheet->working() && sheet->links().value(0).revoked; }));
        // The whole exchange, with a question in between, must have sent one revoke request. The
        // count starts from 0 because the simulator is new in this test.
        QCOMPARE(sim.control().requestCount(QStringLiteral("/share-link/revoke/")), 1);

        // Links of every state: one active with views, one past its expiry, the revoked one.
        sim.control().run([&](sim::PlatformSimulator& s) {
            // Copies the revoked link, so the new entries keep its asset and its other fields, and
            // then changes what makes the state. Each copy gets a token of its own, as the cards
            // are told apart by token.
            sim::SimShareLink expired = s.shareLinks().links().first();
            expired.token = sim::ShareLinkLedger::newToken();
            expired.label = QStringLiteral("Last week");
            expired.revoked = false;
            // One hour before the simulator's own clock, 3,600,000 ms back. The active link below
            // ends 604,800,000 ms, or seven days, after the same clock.
            expired.expiresMs = s.clock().nowMs() - 3600 * 1000;
            expired.viewCount = 1;
            sim::SimShareLink active = expired;
            active.token = sim::ShareLinkLedger::newToken();
            active.label = QStringLiteral("Customer");
            active.expiresMs = s.clock().nowMs() + 7 * 24 * 3600 * 1000LL;
            active.viewCount = 3;
            // Each is put at the front, so the order becomes active, expired, revoked. The list of
            // states checked below depends on it.
            s.shareLinks().links().prepend(expired);
            s.shareLinks().links().prepend(active);
        });
        // The links were put straight into the simulator, so the sheet does not know of them until
        // it reads again.
        sheet->refresh();
        QVERIFY(waitUntil([&] { return !sheet->working() && sheet->links().size() == 3; }));
        QStringList states;
        for (const AssetShareLink& link : sheet->links())
            states.append(AssetShareSheetState::linkState(link));
        // Covers the three states and the wording of the count together: "view" for 1, "views" for
        // 3 and for 0. The revoked link still says revoked although its expiry has not been
        // changed.
        QCOMPARE(states, (QStringList{u"Active · 3 views"_qs, u"Expired · 1 view"_qs, u"Revoked · 0 views"_qs}));
        QVERIFY(waitUntil([&] { return harness.findInWindow(QStringLiteral("asset-share-link-") + token) != nullptr; }));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("share-sheet"));

        // In the background the sheet forgets the links; back in front it shows the notice until
        // a refresh.
        f.map.setApp(Qt::ApplicationHidden, false);
        // Checked without a wait: the links have to be gone by the time the app's change of state
        // has been handled, not at some later turn of the event loop.
        QVERIFY(sheet->links().isEmpty());
        f.map.setApp(Qt::ApplicationActive);
        QVERIFY(waitUntil([&] { return f.details.shareContextCurrent(); }));
        QVERIFY(sheet->links().isEmpty());
        QVERIFY(!sheet->loaded());
        QCOMPARE(sheet->message(), AssetShareSheetState::hiddenNotice);
        // The state is emptied at once, but the cards are taken down by the views afterwards, so
        // this one is waited for. Without the wait the screenshot could still show the links.
        QVERIFY(waitUntil([&] { return harness.findInWindow(QStringLiteral("asset-share-link-") + token) == nullptr; }));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("share-sheet-hidden"));

        // Another selection: the open sheet is out of its context and forgets the links.
        f.map.screen->select(other);
        // Here too nothing is waited for. The sheet stays open on the earlier asset's context, so
        // between the selection and the next line it must already refuse to act.
        QVERIFY(!f.details.shareContextCurrent());
        QVERIFY(sheet->links().isEmpty());
        QCOMPARE(sheet->message(), AssetShareSheetState::hiddenNotice);
        QVERIFY(!sheet->canAct());
        f.map.screen->select(tracked);
        QVERIFY(f.details.shareContextCurrent());
        QVERIFY(sheet->canAct());
        // Going back makes the context valid again and allows actions, but the links stay away.
        // They are not fetched by themselves; that takes a refresh.
        QVERIFY(!sheet->loaded());

        // A custom bound is picked as a day, then an hour and minute.
        sheet->setWindowIndex(AssetShareSheetState::customWindow);
        QVERIFY(click(harness, QStringLiteral("asset-share-custom-start")));
        QObject* picker = harness.openedPopup(QStringLiteral("asset-share-picker"));
        QVERIFY(picker);
        // The year as it is written, without a thousands separator.
        const int shownYear = harness.findInWindow(QStringLiteral("asset-share-picker-year"))->property("value").toInt();
        QVERIFY2(QmlHarness::shownTexts(picker).contains(QString::number(shownYear)),
                 qPrintable(QmlHarness::shownTexts(picker).join(u'|')));
        QObject* help = waitForObject(harness, QStringLiteral("asset-share-picker-help"));
        QVERIFY(help);
        QCOMPARE(help->property("text").toString(), QStringLiteral("History window start date"));
        // Two days before the last day the picker allows, so the date is within its upper limit on
        // whatever day the test runs. With a last day of 1 March in a common year this is 27
        // February, and so the year and month are set too, not just the day.
        const QDate day = sheet->pickerLastDate().addDays(-2);
        harness.findInWindow(QStringLiteral("asset-share-picker-year"))->setProperty("value", day.year());
        harness.findInWindow(QStringLiteral("asset-share-picker-month"))->setProperty("value", day.month());
        harness.findInWindow(QStringLiteral("asset-share-picker-day"))->setProperty("value", day.day());
        // The first OK ends the date step and leaves the same picker open for the time, which the
        // changed help text shows. The second OK takes day and time together.
        QVERIFY(click(harness, QStringLiteral("asset-share-picker-ok")));
        QCOMPARE(help->property("text").toString(), QStringLiteral("History window start time"));
        harness.findInWindow(QStringLiteral("asset-share-picker-hour"))->setProperty("value", 7);
        harness.findInWindow(QStringLiteral("asset-share-picker-minute"))->setProperty("value", 45);
        QVERIFY(click(harness, QStringLiteral("asset-share-picker-ok")));
        // The bound is meant in the machine's local time. The comparison is of two points in time,
        // so a picker that read 7:45 as UTC would fail wherever the local offset is not zero.
        QCOMPARE(sheet->customStart(), QDateTime(day, QTime(7, 45), Qt::LocalTime));
        QVERIFY(waitUntil([&] { return !picker->property("visible").toBool(); }));

        QVERIFY(click(harness, QStringLiteral("asset-share-close")));
        QVERIFY(waitUntil([&] { return !f.details.sharing(); }));
        QVERIFY(waitUntil([&] { return !harness.findInWindow(QStringLiteral("asset-share-sheet")); }));
        // The sheet's state object can still be called after closing. A refresh on it must start
        // no request, so it does not even become busy.
        sheet->refresh();
        QVERIFY(!sheet->working());
    }

    // Revoking by pointer: one click on Revoke, one on "Revoke link", and the link's card says
    // it is revoked and offers no second revoke.
    void aRevokedLinkSaysSoAfterOneClickEach()
    {
        SharingFixture sharing;
        QmlHarness harness(QSize(600, 900));
        QVERIFY(harness.loadInline(panelInNavigator,
                                   {{"details", QVariant::fromValue<QObject*>(&sharing.f->details)}}));
        AssetShareSheetState* sheet = sharing.openWithALink(harness);
        QVERIFY(sheet);
        const QString token = sheet->links().first().token;
        const QString revoke = QStringLiteral("asset-share-revoke-") + token;
        // A tap needs an item that is visible and laid out, where click() needs just the object.
        // So the button is waited for as visible, and a frame is drawn before its position is
        // used. The same is done for the question's button.
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(revoke) != nullptr; }));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.tap(revoke));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("asset-share-confirm-revoke")) != nullptr; }));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.tap(QStringLiteral("asset-share-confirm-revoke")));
        QVERIFY(waitUntil([&] { return !sheet->working() && sheet->links().value(0).revoked; }));
        QVERIFY(harness.waitForFrame());
        QStringList shown;
        // The card is looked up anew on each pass, because the list is read again after the revoke
        // and may make new cards. `shown` lives outside the wait so that the last texts seen can
        // be printed if the next check fails.
        QVERIFY(waitUntil([&] {
            auto* card = qobject_cast<QQuickItem*>(harness.findVisibleInWindow(QStringLiteral("asset-share-link-") + token));
            shown = card ? drawnTexts(card) : QStringList();
            return shown.contains(QStringLiteral("Revoked · 0 views"));
        }));
        // The sentence on the card has come, so the card is in its final form, and its revoke
        // button must no longer be visible.
        QVERIFY2(!harness.findVisibleInWindow(revoke), qPrintable(shown.join(u'|')));
    }

    // The header's star is the fleet tile's: it shows the asset's favourite in the screen's mode
    // and turns it through the same save, off while that save runs.
    void theStarFollowsTheScreensFavourites_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QStringList>("after");
        // A favourite is written as "client:asset". "account" in the client's place stands for one
        // saved without a client, so "7:1" and "account:1" are two different favourites of the
        // same asset.
        QTest::newRow("one client, star") << "client" << QStringList() << QStringList{"account:1"};
        QTest::newRow("one client, unstar") << "client" << QStringList{"account:1"} << QStringList();
        QTest::newRow("all assets, star under the client") << "all" << QStringList() << QStringList{"7:1"};
        // The same asset is a favourite under clients 7 and 8. Unstarring it while all assets are
        // shown removes the one under its own client, 7, and leaves "8:1".
        QTest::newRow("all assets, unstar") << "all" << QStringList{"7:1", "8:1"} << QStringList{"8:1"};
        // In the favourites scope the unstar removes both "7:1" and "8:1", while the other asset's
        // "7:2" must remain.
        QTest::newRow("favourites scope, unstar every client's")
            << "scope" << QStringList{"7:1", "8:1", "7:2"} << QStringList{"7:2"};
    }

    void theStarFollowsTheScreensFavourites()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, stored);
        QFETCH(QStringList, after);
        // Sorted, because the order in which the store returns the favourites is not what is
        // tested. The expected lists in the rows have to be in sorted order as well.
        const auto keysOf = [](const QList<MapFavouriteRef>& refs) {
            QStringList keys;
            for (const MapFavouriteRef& ref : refs)
                keys.append(ref.key());
            keys.sort();
            return keys;
        };
        DetailsFixture f(QSizeF(1280, 800), nullptr, {}, Json::object(), [&](ScreenHarness& map) {
            const qint64 now = map.clock.nowMs();
            if (mode != u"client") {
                // Two clients of a dispatcher: the map opens on the favourites across them.
                map.client.standingBootstrap = screenBootstrap(false, {{"7", "Acme"}, {"8", "Beta"}});
                map.client.standingFleet = QList<LiveMapAsset>{screenAsset("1", now, -27.4, 153.0, {{"client_id", 7}}),
                                                               screenAsset("2", now, -27.5, 153.1, {{"client_id", 7}})};
            }
            // Written to the store before the screen starts, so that it opens with these
            // favourites. "7:1" is split into client "7" and asset "1"; for "account:1" the client
            // is left out.
            for (const QString& key : stored) {
                const QString client = key.section(u':', 0, 0);
                run(map.store.setFavourite(map.account, key.section(u':', 1),
                                           client == u"account" ? std::nullopt : std::optional(client), true));
            }
            // Two answers are queued, one for each time the favourites are read: first with assets
            // 1 and 2, then with 2 alone. The second is what lets asset 1 leave the scope at the
            // end of the test.
            if (mode == u"scope") {
                // The platform's favourites before and after the unstar.
                for (const QStringList& ids : {QStringList{"1", "2"}, QStringList{"2"}}) {
                    QList<MapFavouriteAsset> entries;
                    for (const QString& id : ids)
                        entries.append({MapFavouriteRef(id, QStringLiteral("7")),
                                        screenAsset(id, now, -27.4, 153.0, {{"client_id", 7}}), QStringLiteral("7"),
                                        QStringLiteral("Acme")});
                    map.client.favourites.push_back(FakeControllerClient::value(MapFavouritesSnapshot(entries, {})));
                }
            }
        });
        // The fleet panel shares the screen with the details. It is used here to show all assets
        // as a person would and to tell when favourites can be edited.
        FleetPanelState panel;
        panel.setScreen(f.map.screen.get());
        if (mode == u"all") {
            run(panel.showAllAssetsTask());
            QVERIFY(waitUntil([&] { return f.map.screen->data().showingAllClients() && !f.map.screen->data().loading(); }));
            QVERIFY(f.map.screen->accountWideFavourites());
        } else if (mode == u"scope") {
            QVERIFY(f.map.screen->allClientFavourites());
            QVERIFY(waitUntil([&] { return f.map.screen->assetById(QStringLiteral("1")).has_value(); }));
        }
        f.map.screen->select(QStringLiteral("1"));
        // The star does nothing useful until the favourites can be edited, so both the selection
        // and the permission to edit are awaited before the views are made.
        QVERIFY(waitUntil([&] { return f.details.assetId() == u"1" && panel.canEditFavourites(); }));
        settlePostedWork();

        QmlHarness harness(QSize(440, 760));
        QVERIFY(harness.loadInline(panelInNavigator, {{"details", QVariant::fromValue<QObject*>(&f.details)}}));
        // The header's buttons are made again with every change of the actions.
        const auto star = [&] { return waitForObject(harness, QStringLiteral("asset-action-favourite")); };
        // Reads the button's current action on every call, through star(), and so never through a
        // button that a change has replaced.
        const auto entry = [&] { return star()->property("entry").toMap(); };
        QVERIFY(star());
        // Derived from the row: the star is lit if a stored key ends in ":1". The \z ties the
        // match to the very end, so a key such as "7:12" would not count.
        const bool starred = !stored.filter(QRegularExpression(QStringLiteral(":1\\z"))).isEmpty();
        QCOMPARE(entry().value("selected").toBool(), starred);
        QCOMPARE(entry().value("icon").toString(), starred ? QStringLiteral("star") : QStringLiteral("star_border"));
        QVERIFY(star()->property("enabled").toBool());

        // The star is off while its save runs, as the tile's is.
        QList<bool> enabledSeen;
        // Records the enabled state with every change the controller reports. The save can be over
        // before a wait gets to look at the button, so looking at the button alone could miss the
        // moment it is off.
        const QMetaObject::Connection watching = connect(&f.details, &AssetDetailsController::changed, this, [&] {
            for (const AssetDetailsAction& action : f.details.actions())
                if (action.id == u"favourite")
                    enabledSeen.append(action.enabled);
        });
        // The connection's context is the test object, which outlives this function, while the
        // lambda writes to a local list. Disconnecting first keeps the teardown of the fixture
        // from calling it after the list is gone.
        const auto unwatch = qScopeGuard([&] { disconnect(watching); });
        QVERIFY(QMetaObject::invokeMethod(star(), "clicked"));
        QVERIFY(waitUntil([&] { return f.map.screen->favourites().favouriteBusy.isEmpty(); }));
        settlePostedWork();
        QVERIFY(enabledSeen.contains(false));
        // Reads the store itself, so the result is what was saved and not what the screen shows
        // meanwhile.
        QCOMPARE(keysOf(run(f.map.store.loadAllFavourites(f.map.account))), after);
        if (mode == u"scope") {
            // Unstarred in the scope, the asset leaves it.
            QVERIFY(waitUntil([&] { return !f.map.screen->assetById(QStringLiteral("1")); }));
            return;
        }
        // The store is already right here, but the button follows through the screen's next
        // change. Both its new state and its being enabled again are waited for together.
        QVERIFY(waitUntil([&] { return entry().value("selected").toBool() == !starred && star()->property("enabled").toBool(); }));
        QCOMPARE(enabledSeen.last(), true);
    }

    void wideDetailsInTheSidebar()
    {
        DetailsFixture f(QSizeF(1280, 800));
        QVERIFY(waitUntil([&] { return f.details.immobilisationOffered(); }));
        QmlHarness harness(QSize(440, 760));
        QVERIFY(harness.loadInline(panelInNavigator, {{"details", QVariant::fromValue<QObject*>(&f.details)}}));
        QObject* title = waitForObject(harness, QStringLiteral("asset-details-title"));
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), QStringLiteral("Asset 1"));
        QCOMPARE(title->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(waitForObject(harness, QStringLiteral("asset-immobiliser")));
        QVERIFY(waitForObject(harness, QStringLiteral("asset-movement-5-1")));
        // The sidebar has no close button; 7 actions at 36 fit beside the title at 440 wide.
        QVERIFY(!harness.find(QStringLiteral("asset-action-close")));
        QVERIFY(harness.find(QStringLiteral("asset-details-header"))->property("oneRow").toBool());
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("asset-details-wide"));

        QVERIFY(click(harness, QStringLiteral("asset-follow-toggle")));
        // The follow button acts on the map's screen, not on the panel, so the result is read from
        // the screen's selection.
        QCOMPARE(f.map.screen->selection().followedId, QStringLiteral("1"));

        QVERIFY(click(harness, QStringLiteral("asset-action-directions")));
        QCOMPARE(f.launcher.launched().size(), 1);
        const QUrl directions = f.launcher.launched().first();
        QCOMPARE(directions.path(), QStringLiteral("/maps/dir/"));
        // The destination is the first asset's position from the fixture, latitude then longitude.
        // No address is really opened, as the launcher is a fake that records what it is given.
        QCOMPARE(QUrlQuery(directions).queryItemValue(QStringLiteral("destination")), QStringLiteral("-27.4,153.0"));
        // A launcher that fails shows the sentence for four seconds.
        f.launcher.setSystemFails(true);
        QVERIFY(click(harness, QStringLiteral("asset-action-directions")));
        QObject* message = harness.find(QStringLiteral("asset-details-message"));
        QVERIFY(message->property("visible").toBool());
        QCOMPARE(f.details.message(), QStringLiteral("Could not open directions."));
        // The map's clock is moved by hand, and it is also the controller's clock. After 3999 ms
        // the message still stands, and one more makes 4000 ms and clears it, so the limit is
        // tested to the millisecond without waiting.
        f.map.clock.advance(std::chrono::milliseconds(3999));
        QCOMPARE(f.details.message(), QStringLiteral("Could not open directions."));
        f.map.clock.advance(std::chrono::milliseconds(1));
        QVERIFY(f.details.message().isEmpty());
    }

    // The live map changes every second while the fleet streams; the header's buttons stay the
    // same items through changes that leave them as they were, so a press on one is not lost to
    // a new one made under the pointer between press and release.
    void theHeadersButtonsOutliveChangesThatLeaveThemAsTheyWere()
    {
        DetailsFixture f(QSizeF(1280, 800));
        QVERIFY(waitUntil([&] { return f.details.immobilisationOffered(); }));
        QmlHarness harness(QSize(440, 760));
        QVERIFY(harness.loadInline(panelInNavigator, {{"details", QVariant::fromValue<QObject*>(&f.details)}}));
        QVERIFY(waitForObject(harness, QStringLiteral("asset-immobiliser")));
        // A guarded pointer, which turns null if the button is destroyed. A plain pointer could
        // not tell a kept button from a deleted one.
        const QPointer<QObject> history = waitForObject(harness, QStringLiteral("asset-history"));
        QVERIFY(history);
        QSignalSpy actions(&f.details, &AssetDetailsController::actionsChanged);
        for (int i = 0; i < 5; ++i)
            emit f.map.screen->changed();
        QVERIFY(harness.waitForFrame());
        // Deferred deletions wait for the event loop. Without sending them here, a button that had
        // been replaced could still exist at the next check and pass for the kept one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The buttons are tied to actionsChanged. Five changes of the screen that leave the
        // actions equal must not emit it, and the same button must still be found under its name.
        QCOMPARE(actions.count(), 0);
        QVERIFY(history);
        QCOMPARE(harness.find(QStringLiteral("asset-history")), history.data());

        // A change that does touch them still reaches the view.
        emit f.map.screen->immobilisationReset();
        // One emission for one real change: the reset takes the immobiliser's action away, and the
        // view then drops that button.
        QCOMPARE(actions.count(), 1);
        QVERIFY(waitUntil([&] { return harness.find(QStringLiteral("asset-immobiliser")) == nullptr; }));
    }

    // The immobiliser's button arrives after the header is laid out; one action more than fits
    // beside the title wraps the actions under it.
    void aLateActionWrapsTheHeader()
    {
        DetailsFixture f(QSizeF(1280, 800));
        QVERIFY(waitUntil([&] { return f.details.immobilisationOffered(); }));
        // The offered action is awaited and then reset, so that no first check is still running
        // that could add the button at a moment the test does not choose.
        emit f.map.screen->immobilisationReset();
        QVERIFY(!f.details.immobilisationOffered());
        const int fewer = int(f.details.actions().size());
        QmlHarness harness(QSize(360, 760));
        QVERIFY(harness.loadInline(panelInNavigator, {{"details", QVariant::fromValue<QObject*>(&f.details)}}));
        auto* header = qobject_cast<QQuickItem*>(waitForObject(harness, QStringLiteral("asset-details-header")));
        QVERIFY(header);
        QVERIFY(harness.waitForFrame());
        // The window is chosen so the header has room for exactly the actions it has now.
        const double extent = f.details.extent();
        // Checks the test's own premise before the result. The header must hold the present
        // actions plus 104 for the rest, but not one action more. With 6 actions of 36 each this
        // means at least 320 and less than 356. If the layout changes, this fails with the width
        // and not with a puzzling wrap.
        QVERIFY2(header->width() >= fewer * extent + 104 && header->width() < (fewer + 1) * extent + 104,
                 qPrintable(QString::number(header->width())));
        QVERIFY(header->property("oneRow").toBool());

        // Asks for the check again as the map would. The answer adds one action, which is the one
        // too many for the width tested above.
        emit f.map.screen->immobilisationCheckRequested();
        QVERIFY(waitUntil([&] { return f.details.immobilisationOffered(); }));
        QCOMPARE(int(f.details.actions().size()), fewer + 1);
        QVERIFY(waitForObject(harness, QStringLiteral("asset-immobiliser")));
        QVERIFY(!header->property("oneRow").toBool());
        QVERIFY(harness.waitForFrame());
        auto* title = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("asset-details-title-block")));
        auto* actions = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("asset-details-actions")));
        QVERIFY(title && actions);
        // Under the title, not beside it, at the end, and still in their order.
        QVERIFY(actions->mapToItem(header, QPointF(0, 0)).y() >= title->mapToItem(header, QPointF(0, title->height())).y());
        // The right edge of the actions has to meet the header's right edge exactly, which is what
        // "at the end" means here.
        QCOMPARE(actions->mapToItem(header, QPointF(actions->width(), 0)).x(), header->width());
        auto* first = qobject_cast<QQuickItem*>(waitForObject(harness, QStringLiteral("asset-action-favourite")));
        auto* last = qobject_cast<QQuickItem*>(waitForObject(harness, QStringLiteral("asset-immobiliser")));
        QVERIFY(first && last);
        QVERIFY(first->mapToItem(header, QPointF(0, 0)).x() < last->mapToItem(header, QPointF(0, 0)).x());
    }

    // The overview carries the selected asset's live gauges in the live map's form; they pause
    // while another inspector page or a hidden app covers them and follow the selection.
    void overviewHostsTheLiveGauges()
    {
        SimulatorFixture sim;
        sim.useAsAppPlatform();
        const auto restore = qScopeGuard([] { VantorelConfig::overrideForTesting(std::nullopt, std::nullopt); });
        SimClient client(sim, QStringLiteral("dispatch"));
        const QList<int> own = sim.control().assetIdsOfClient(1);
        // Two assets of the client are taken by index, so the simulator must have at least two for
        // client 1.
        const QString first = QString::number(own.at(0));
        const QString second = QString::number(own.at(1));
        DetailsFixture f(QSizeF(1280, 800), client.api.get(), {first, second});
        LiveGaugesPanelState* gauges = f.details.gauges();
        QVERIFY(gauges);
        // The key contains the asset's id, and later in the test it is what shows that the gauges
        // have moved to the other asset.
        QCOMPARE(gauges->key(), QStringLiteral("live-gauges-") + first);
        QCOMPARE(gauges->maxColumns(), 3);
        QVERIFY(!gauges->tinted());
        QVERIFY(!gauges->compactTiles());
        QVERIFY(!gauges->labelledCustomise());
        QVERIFY(!gauges->editorDialog());
        // The state exists as soon as an asset is selected, but it stays inactive until a view
        // shows it. This has to be checked before the harness loads the panel.
        QVERIFY(!gauges->active());

        QmlHarness harness(QSize(440, 760));
        QVERIFY(harness.loadInline(panelInNavigator, {{"details", QVariant::fromValue<QObject*>(&f.details)}}));
        QVERIFY(waitForObject(harness, QStringLiteral("live-gauges")));
        QVERIFY(waitUntil([&] { return gauges->active(); }));

        QVERIFY(click(harness, QStringLiteral("asset-inspector-activity")));
        QVERIFY(waitUntil([&] { return !gauges->active(); }));
        QVERIFY(click(harness, QStringLiteral("asset-inspector-overview")));
        QVERIFY(waitUntil([&] { return gauges->active(); }));

        f.map.screen->select(second);
        QVERIFY(waitUntil([&] { return gauges->key() == QStringLiteral("live-gauges-") + second; }));
        // The state object itself is kept when the selection moves; just its key changes. A view
        // bound to it does not have to be given a new object.
        QCOMPARE(f.details.gauges(), gauges);
        QVERIFY(waitUntil([&] { return gauges->active(); }));

        f.map.setApp(Qt::ApplicationHidden, false);
        QVERIFY(waitUntil([&] { return !gauges->active(); }));
        f.map.setApp(Qt::ApplicationActive);
        QVERIFY(waitUntil([&] { return gauges->active(); }));
    }

    // The Cameras tab shows while the platform says the selected asset has cameras, and goes with
    // a selection that has none.
    void camerasTabFollowsThePlatform()
    {
        SimulatorFixture sim;
        sim.useAsAppPlatform();
        const auto restore = qScopeGuard([] { VantorelConfig::overrideForTesting(std::nullopt, std::nullopt); });
        SimClient client(sim, QStringLiteral("dispatch"));
        QString tracked;
        QString tool;
        // Goes through the client's assets and keeps one with and one without a tracker, the last
        // of each kind. Both kinds must exist, which the check below makes sure of.
        for (int id : sim.control().assetIdsOfClient(1)) {
            const bool untracked = sim.control().assetJson(id).contains("\"no_tracker\"");
            (untracked ? tool : tracked) = QString::number(id);
        }
        QVERIFY(!tracked.isEmpty() && !tool.isEmpty());
        const QString path = QStringLiteral("/map-view/native-dashcam/");
        // Counts are taken relative to this number, so the test depends on what its own steps ask
        // and not on earlier requests.
        const int before = sim.control().requestCount(path);
        DetailsFixture f(QSizeF(1280, 800), client.api.get(), {tracked, tool}, Json{{"client_id", "1"}},
                         [](ScreenHarness& map) { map.account = MapViewScope(QUrl(QStringLiteral("https://platform.test")), 2); });
        const auto hasCameras = [&] { return f.details.inspector()->tabs().contains(NativeAssetInspectorTab::cameras); };
        QVERIFY(f.details.cameras());
        QVERIFY(waitUntil(hasCameras));
        // The whole list is compared, so the place of the cameras tab counts too: after the
        // activity, before the insights.
        QCOMPARE(f.details.inspector()->tabs(),
                 (QList<NativeAssetInspectorTab>{NativeAssetInspectorTab::overview, NativeAssetInspectorTab::activity,
                                                 NativeAssetInspectorTab::cameras, NativeAssetInspectorTab::insights}));
        QCOMPARE(sim.control().requestCount(path), before + 1);
        QCOMPARE(sim.control().lastRequest(path).query.queryItemValue(QStringLiteral("asset_id")), tracked);

        QmlHarness harness(QSize(440, 760));
        QVERIFY(harness.loadInline(panelInNavigator, {{"details", QVariant::fromValue<QObject*>(&f.details)}}));
        QVERIFY(click(harness, QStringLiteral("asset-inspector-cameras")));
        QVERIFY(waitForObject(harness, QStringLiteral("asset-inspector-content-cameras")));
        // The tab in front reads the camera library on the same path; what follows counts from
        // there.
        QVERIFY(waitUntil([&] { return f.details.camerasPanel()->library().has_value(); }));
        settlePostedWork();
        const int afterLibrary = sim.control().requestCount(path);

        // The tag has no camera: the tab goes at once and stays gone after the answer. Its probe
        // and the library read the tab in front started for it both run to their answers before
        // anything more is counted.
        QSignalSpy probed(f.details.cameras(), &NativeCameraSupport::settled);
        f.map.screen->select(tool);
        QVERIFY(!hasCameras());
        // The probe's answer and the end of every started request on the path are both needed. If
        // a request were still on its way, it could be counted later, in the part that expects
        // none.
        QVERIFY(waitUntil([&] {
            return !probed.isEmpty() && client.network.started(path) == client.network.finished(path);
        }));
        QCOMPARE(sim.control().lastRequest(path).query.queryItemValue(QStringLiteral("asset_id")), tool);
        QVERIFY(sim.control().requestCount(path) > afterLibrary);
        settlePostedWork();
        QVERIFY(!hasCameras());
        QVERIFY(waitUntil([&] { return !harness.find(QStringLiteral("asset-inspector-cameras")); }));

        // Hidden, nothing is asked; shown again with the tracked asset, it asks and the tab is back.
        f.map.setApp(Qt::ApplicationHidden, false);
        settlePostedWork();
        const int hidden = sim.control().requestCount(path);
        f.map.screen->select(tracked);
        settlePostedWork();
        // The selection has moved to an asset with cameras while the app is hidden, and still the
        // count must not grow. The tab stays away as well, since nothing has confirmed the
        // cameras.
        QCOMPARE(sim.control().requestCount(path), hidden);
        QVERIFY(!hasCameras());
        f.map.setApp(Qt::ApplicationActive);
        QVERIFY(waitUntil(hasCameras));
        // Exactly one request on return, and the mode asked for shows that it is the probe for
        // capabilities and not a read of the library.
        QCOMPARE(sim.control().requestCount(path), hidden + 1);
        QCOMPARE(sim.control().lastRequest(path).query.queryItemValue(QStringLiteral("mode")), QStringLiteral("capabilities"));
    }

    // Without a platform client there is nothing to read gauges from.
    void noGaugesWithoutAClient()
    {
        DetailsFixture f(QSizeF(1280, 800));
        QVERIFY(!f.details.gauges());
        QVERIFY(!f.details.cameras());
        QmlHarness harness(QSize(440, 760));
        QVERIFY(harness.loadInline(panelInNavigator, {{"details", QVariant::fromValue<QObject*>(&f.details)}}));
        // The overview's content is waited for first. Looking for the gauges before the page
        // exists would find nothing in any case and prove nothing.
        QVERIFY(waitForObject(harness, QStringLiteral("asset-inspector-content-overview")));
        QVERIFY(!harness.find(QStringLiteral("live-gauges")));
    }

    // The overview's photo resolves the platform's address against the platform's origin and
    // loads only what the photo rules accept.
    void overviewShowsThePhoto_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("loaded");
        QTest::newRow("a path on the platform") << "/media/assets/1.jpg" << "https://platform.test/media/assets/1.jpg";
        QTest::newRow("another https host") << "https://cdn.example.test/a.png" << "https://cdn.example.test/a.png";
        QTest::newRow("plain http refused") << "http://cdn.example.test/a.png" << "";
        QTest::newRow("user information refused") << "https://me@cdn.example.test/a.png" << "";
        QTest::newRow("no photo") << "" << "";
    }

    void overviewShowsThePhoto()
    {
        QFETCH(QString, address);
        QFETCH(QString, loaded);
        // An asset without a photo gets no field at all, rather than an empty one. The harness's
        // own fleet is then used, as no extra field is laid over it.
        const Json extra = address.isEmpty() ? Json::object() : Json{{"image_main_url", address.toStdString()}};
        DetailsFixture f(QSizeF(1280, 800), nullptr, {}, extra);
        QCOMPARE(f.details.photoBase(), QUrl(QStringLiteral("https://platform.test")));

        QTemporaryDir folder;
        // A small real image on disk, so that the thumbnail can load and become visible without a
        // network.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(folder.filePath(QStringLiteral("photo.png"))));
        PhotoRequests requests;
        requests.file = QUrl::fromLocalFile(folder.filePath(QStringLiteral("photo.png")));
        QmlHarness harness(QSize(440, 760));
        // Put in place before the panel is loaded, because the addresses asked for during loading
        // have to pass through it.
        harness.engine().addUrlInterceptor(&requests);
        const auto detach = qScopeGuard([&] { harness.engine().removeUrlInterceptor(&requests); });
        QVERIFY(harness.loadInline(panelInNavigator, {{"details", QVariant::fromValue<QObject*>(&f.details)}}));
        QObject* photo = waitForObject(harness, QStringLiteral("asset-photo"));
        QVERIFY(photo);
        QObject* state = photo->property("photoState").value<QObject*>();
        QVERIFY(state);
        // The state shows what the photo rules made of the address. A refused one must come out
        // empty, like a missing one, so both rows share the checks for no photo below.
        QCOMPARE(state->property("uri").toUrl(), QUrl(loaded));
        QCOMPARE(state->property("label").toString(), QStringLiteral("Asset 1"));
        auto* thumbnail = qobject_cast<QQuickItem*>(waitForObject(harness, QStringLiteral("asset-photo-thumbnail")));
        QVERIFY(thumbnail);
        if (loaded.isEmpty()) {
            QCOMPARE(state->property("description").toString(), QStringLiteral("No photo available for Asset 1"));
            QVERIFY(harness.find(QStringLiteral("asset-photo-placeholder"))->property("visible").toBool());
            QVERIFY(harness.waitForFrame());
            QVERIFY(requests.asked.isEmpty());
            return;
        }
        QCOMPARE(state->property("description").toString(), QStringLiteral("View photo of Asset 1"));
        // The thumbnail becomes visible when its image is there, so from this point the
        // placeholder must be hidden.
        QVERIFY(waitUntil([&] { return thumbnail->isVisible(); }));
        // Asked for that address alone (the engine may ask more than once).
        QVERIFY(!requests.asked.isEmpty());
        for (const QUrl& asked : std::as_const(requests.asked))
            QCOMPARE(asked, QUrl(loaded));
        QVERIFY(!harness.find(QStringLiteral("asset-photo-placeholder"))->property("visible").toBool());
    }

    // The client line shows only where assets of several clients share the map, and names the
    // client as the fleet panel does.
    void clientLineNamesTheClient_data()
    {
        QTest::addColumn<bool>("allClients");
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QString>("ownName");
        QTest::addColumn<QString>("line");
        // Client 5 has a name here, and still the line is empty, because the map shows the assets
        // of a single client.
        QTest::newRow("one client's map has none") << false << "5" << "" << "";
        // The client's name is set apart from the line's own word.
        const QString client = QStringLiteral("Client: ");
        QTest::newRow("all clients: the account's client list")
            << true << "5" << "" << client + isolatedText(u"Harbour Freight");
        QTest::newRow("all clients: the asset's own name first")
            << true << "5" << "Quay Works" << client + isolatedText(u"Quay Works");
        // Client 9 is not in the account's list and the asset brings no name, so the number stands
        // in for it, set apart in the same way as a name.
        QTest::newRow("all clients: an unnamed client") << true << "9" << "" << client + isolatedText(u"Client #9");
        QTest::newRow("all clients: a name that turns text around")
            << true << "5" << QString::fromUtf16(u"\u2066Quay\u202E Works\u200F")
            << client + isolatedText(u"\u2066Quay\u202E Works\u200F");
    }

    void clientLineNamesTheClient()
    {
        QFETCH(bool, allClients);
        QFETCH(QString, clientId);
        QFETCH(QString, ownName);
        QFETCH(QString, line);
        Json extra{{"client_id", clientId.toStdString()}};
        if (!ownName.isEmpty())
            extra["client_name"] = ownName.toStdString();
        DetailsFixture f(QSizeF(1280, 800), nullptr, {}, extra, [](ScreenHarness& map) {
            map.client.standingBootstrap = screenBootstrap(
                false, {LiveMapClient{QStringLiteral("5"), QStringLiteral("Harbour Freight")}}, QStringLiteral("5"));
        });
        if (allClients) {
            // Showing all clients loads the fleet again, so the asset is selected once more after
            // that load has ended and its posted work has run.
            run(f.map.screen->data().showAllClients());
            QVERIFY(waitUntil([&] { return f.map.screen->data().showingAllClients() && !f.map.screen->data().loading(); }));
            settlePostedWork();
            f.map.screen->select(QStringLiteral("1"));
        }
        QVERIFY(f.details.shown());
        QCOMPARE(f.details.assetId(), QStringLiteral("1"));
        QCOMPARE(f.details.clientLine(), line);
    }

    // A Bluetooth asset's location names the reader that reported it, set apart from the line's
    // own words.
    void aBluetoothLocationNamesItsReaderApart_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("line");
        const QString lead = QStringLiteral("Location reported by ");
        QTest::newRow("a plain name") << "Ute" << lead + isolatedText(u"Ute");
        QTest::newRow("an override") << QString::fromUtf16(u"Ute\u202E 7") << lead + isolatedText(u"Ute\u202E 7");
        QTest::newRow("an isolate and a mark")
            << QString::fromUtf16(u"\u2066Ute\u200F") << lead + isolatedText(u"\u2066Ute\u200F");
        // Without a name the line ends in its own words, "receiving asset", and these are not
        // isolated, as they did not come from outside.
        QTest::newRow("no name") << "" << lead + QStringLiteral("receiving asset");
    }

    void aBluetoothLocationNamesItsReaderApart()
    {
        QFETCH(QString, reader);
        QFETCH(QString, line);
        // The doubled braces matter: the JSON library turns a braced list of key and value pairs
        // into an object and other lists into an array. `readers` becomes an array with one
        // object, and `position` an object.
        const Json tag{{"id", 5},
                       {"asset_id", "1"},
                       {"name", "Drill"},
                       {"position", {{"latitude", -27.1}, {"longitude", 153.1}, {"observed_at", "2024-03-05T09:00:00Z"}}},
                       {"readers",
                        {{{"asset_id", 7}, {"name", reader.toStdString()}, {"observed_at", "2024-03-05T09:00:00Z"}}}}};
        // The model "no_tracker" leaves the asset without a tracker of its own, so its location
        // comes from the tag, and the line names the reader that heard it.
        DetailsFixture f(QSizeF(1280, 800), nullptr, {QStringLiteral("1")},
                         Json{{"bluetooth_beacons", Json::array({tag})}, {"model", "no_tracker"}});
        QVERIFY(f.details.shown());
        QCOMPARE(f.details.locationLine(), line);
    }

    // A record without an address of its own gets the looked-up line, coordinates first and
    // the retry button once the lookup fails; a record with one shows it as it is.
    void addressLineWithoutARecordedAddress_data()
    {
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<bool>("lookedUp");
        QTest::newRow("none") << "" << true;
        // A recorded address of three spaces counts as none, so such an asset gets the lookup too.
        QTest::newRow("blank") << "   " << true;
        QTest::newRow("recorded") << "1 Quay St, Brisbane" << false;
    }

    void addressLineWithoutARecordedAddress()
    {
        QFETCH(QString, recorded);
        QFETCH(bool, lookedUp);
        Json extra{{"client_id", "5"}};
        if (!recorded.isEmpty())
            extra["address"] = recorded.toStdString();
        DetailsFixture f(QSizeF(1280, 800), nullptr, {}, extra);
        QVERIFY(f.details.shown());
        // Null stands for "no lookup needed". One condition covers both kinds of row: the state
        // must exist exactly when the address has to be looked up.
        QVERIFY(waitUntil([&] { return (f.details.addressLine() != nullptr) == lookedUp; }));
        QmlHarness harness(QSize(440, 900));
        QVERIFY(harness.loadInline(panelInNavigator, {{"details", QVariant::fromValue<QObject*>(&f.details)}}));
        QVERIFY(harness.waitForFrame());
        QQuickItem* line = harness.findVisibleInWindow(QStringLiteral("asset-address-1"));
        QVERIFY(line);
        if (!lookedUp) {
            QCOMPARE(line->property("text").toString(), recorded);
            return;
        }
        AssetAddressState* address = f.details.addressLine();
        // The lookup goes to a host under ".invalid", a name reserved so that it does not resolve.
        // The failure still takes the time the system needs to give up, so the wait may last up to
        // 20 seconds.
        QVERIFY(waitUntil([&] { return address->failed(); }, 20000));
        QVERIFY(harness.waitForFrame());
        // Both numbers need exactly five decimals, such as "-27.40000, 153.00000". The pattern is
        // anchored at both ends, so further text in the line would fail it.
        static const QRegularExpression coordinates(
            QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]+\\.[0-9]{5}, -?[0-9]+\\.[0-9]{5}")));
        // Looked for below this asset's line and not in the whole window, so the text and the
        // button are sure to belong to it.
        QQuickItem* text = QmlHarness::findBelow(line, QStringLiteral("asset-address-text"));
        QVERIFY(text);
        QVERIFY2(coordinates.match(text->property("text").toString()).hasMatch(), qPrintable(text->property("text").toString()));
        QQuickItem* retry = QmlHarness::findBelow(line, QStringLiteral("asset-address-refresh"));
        QVERIFY(retry && retry->isVisible());
        QCOMPARE(address->buttonTooltip(), QStringLiteral("Retry address lookup"));
    }

    // The Bluetooth page lists the tags the asset carries with their readers; a reader's place
    // is located on the map, and the page's state lives as long as the asset is shown.
    void bluetoothPageListsTheTags()
    {
        // Times are given relative to the start of the fake clock, which does not follow the
        // machine's time. seen(2) is 120 seconds before it, seen(170) two hours and fifty minutes.
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(FakeClock::defaultStartMs, Qt::UTC);
        const auto seen = [&](int minutes) { return now.addSecs(-60 * minutes).toString(Qt::ISODate).toStdString(); };
        const Json readers = Json::array({{{"asset_id", 7}, {"name", "Ute 12"}, {"observed_at", seen(2)}, {"rssi_dbm", -61},
                                           {"latitude", -27.4698}, {"longitude", 153.0251}},
                                          {{"asset_id", 8}, {"name", "Van 3"}, {"observed_at", seen(170)}, {"rssi_dbm", -84}}});
        // The first tag has two readers, one with coordinates and one without. The second has none
        // at all and must still get a section of its own.
        const Json tags = Json::array({{{"id", 5}, {"asset_id", 1}, {"name", "Drill tag"}, {"readers", readers}},
                                       {{"id", 6}, {"asset_id", 1}, {"name", "Case tag"}}});
        DetailsFixture f(QSizeF(1280, 800), nullptr, {}, Json{{"bluetooth_beacons", tags}});
        AssetBeaconDetailsState* tab = f.details.beaconDetails();
        QVERIFY(tab);
        QCOMPARE(f.details.inspector()->tabs().value(1), NativeAssetInspectorTab::bluetooth);
        QCOMPARE(tab->sectionList().size(), 2);

        QmlHarness harness(QSize(440, 900));
        QVERIFY(harness.loadInline(panelInNavigator, {{"details", QVariant::fromValue<QObject*>(&f.details)}}));
        QVERIFY(click(harness, QStringLiteral("asset-inspector-bluetooth")));
        QVERIFY(waitForObject(harness, QStringLiteral("asset-bluetooth-tab")));
        QVERIFY(waitForObject(harness, QStringLiteral("asset-inspector-bluetooth-history")));

        // A tapped reader with a place stops following and fits the map to it.
        f.map.screen->toggleFollow(QStringLiteral("1"));
        QCOMPARE(f.map.screen->selection().followedId, QStringLiteral("1"));
        QSignalSpy fits(f.map.screen.get(), &LiveMapScreenState::fitRequested);
        tab->tapReader(QStringLiteral("5"), 0);
        QVERIFY(!f.map.screen->selection().followedId);
        QCOMPARE(fits.size(), 1);
        // The fit takes a list of points, here the one place of reader 0, and 17 as its second
        // argument. Following has to end, or the map would go back to the asset.
        QCOMPARE(fits.at(0).at(0).value<QList<GeoPoint>>(), (QList<GeoPoint>{GeoPoint{-27.4698, 153.0251}}));
        QCOMPARE(fits.at(0).at(1).toDouble(), 17.0);
        // A reader without a place does nothing.
        tab->tapReader(QStringLiteral("5"), 1);
        QCOMPARE(fits.size(), 1);

        // The same asset keeps its page; asset 2 carries none of these tags (they name asset 1), so
        // it has neither the page nor the tab.
        f.map.screen->select(QStringLiteral("1"));
        // The same pointer, not just an equal state: selecting the shown asset again must not
        // build the page anew and lose what it holds.
        QCOMPARE(f.details.beaconDetails(), tab);
        f.map.screen->select(QStringLiteral("2"));
        QVERIFY(waitUntil([&] { return f.details.assetId() == QLatin1String("2"); }));
        QVERIFY(!f.details.beaconDetails());
        QVERIFY(!f.details.inspector()->tabs().contains(NativeAssetInspectorTab::bluetooth));
        QVERIFY(waitUntil([&] { return !harness.find(QStringLiteral("asset-bluetooth-tab")); }));
    }

    // A receiver lists the tagged assets of its client it has detected; a row selects that asset
    // on this map, never one of another client.
    void receiverPageOpensTheTaggedAsset()
    {
        DetailsFixture f(QSizeF(1280, 800), nullptr, {}, Json::object(), [](ScreenHarness& map) {
            const qint64 now = map.clock.nowMs();
            const std::string seen =
                QDateTime::fromMSecsSinceEpoch(now - 60'000, Qt::UTC).toString(Qt::ISODate).toStdString();
            // A tag for the given asset, heard by asset 1 one minute before the map's time. The
            // tag's own id is 10 plus the asset's, so asset 2 carries tag 12 and asset 4 tag 14,
            // and no two tags share an id.
            const auto tagOf = [&](int assetId) {
                return Json::array({{{"id", 10 + assetId},
                                     {"asset_id", assetId},
                                     {"name", "Drill tag"},
                                     {"readers", {{{"asset_id", 1}, {"name", "Asset 1"}, {"observed_at", seen}, {"rssi_dbm", -60}}}}}});
            };
            // Asset 1 is the receiver. Asset 2 carries a tag it has heard, asset 3 carries
            // nothing, and asset 4 carries a tag heard by the same receiver but belongs to client
            // 6.
            map.client.standingFleet = QList<LiveMapAsset>{
                screenAsset("1", now, -27.4, 153.0, {{"bluetooth_reader_capable", true}}),
                screenAsset("2", now, -27.5, 153.1, {{"bluetooth_beacons", tagOf(2)}}),
                screenAsset("3", now, -27.6, 153.2),
                screenAsset("4", now, -27.7, 153.3, {{"bluetooth_beacons", tagOf(4)}, {"client_id", "6"}})};
        });
        ReceiverBluetoothAssetsState* receiver = f.details.receiver();
        QVERIFY(receiver);
        QVERIFY(!f.details.beaconDetails());
        QCOMPARE(f.details.inspector()->tabs().value(1), NativeAssetInspectorTab::bluetooth);
        const QVariantList sections = receiver->sections();
        QCOMPARE(sections.size(), 1);
        const QVariantList rows = sections.first().toMap().value(QStringLiteral("rows")).toList();
        // Asset 4 was heard just as asset 2 was, so the single row shows that the client decides
        // who is listed.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().toMap().value(QStringLiteral("assetId")).toString(), QStringLiteral("2"));

        QmlHarness harness(QSize(440, 900));
        QVERIFY(harness.loadInline(panelInNavigator, {{"details", QVariant::fromValue<QObject*>(&f.details)}}));
        QVERIFY(click(harness, QStringLiteral("asset-inspector-bluetooth")));
        QVERIFY(waitForObject(harness, QStringLiteral("receiver-bluetooth-assets-1")));
        QVERIFY(waitForObject(harness, QStringLiteral("detected-asset-2")));

        // Another client's tagged asset is not opened from this receiver.
        f.details.openTaggedAsset(QStringLiteral("4"));
        QCOMPARE(f.map.screen->selection().selectedId, QStringLiteral("1"));

        f.map.screen->toggleFollow(QStringLiteral("1"));
        QVERIFY(click(harness, QStringLiteral("detected-asset-2")));
        QVERIFY(waitUntil([&] { return f.details.assetId() == QLatin1String("2"); }));
        // Choosing a row ends the following of the receiver, which would otherwise hold the map on
        // it.
        QVERIFY(!f.map.screen->selection().followedId);
        // The tagged asset reads no tags itself.
        QVERIFY(!f.details.receiver());

        f.map.screen->select(QStringLiteral("3"));
        QVERIFY(waitUntil([&] { return f.details.assetId() == QLatin1String("3"); }));
        QVERIFY(!f.details.receiver());
        QVERIFY(!f.details.inspector()->tabs().contains(NativeAssetInspectorTab::bluetooth));
    }

    void phoneSheetClosesTheDetails()
    {
        DetailsFixture f(QSizeF(400, 760));
        QmlHarness harness(QSize(400, 520));
        QVERIFY(harness.loadInline(panelInNavigator, {{"details", QVariant::fromValue<QObject*>(&f.details)}}));
        QVERIFY(waitForObject(harness, QStringLiteral("asset-action-close")));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("asset-details-sheet"));
        QVERIFY(click(harness, QStringLiteral("asset-action-close")));
        // Closing clears the screen's selection, and the details are gone as a result. The
        // controller's state follows at once, while the panel's visibility is waited for.
        QVERIFY(!f.map.screen->selection().selectedId);
        QVERIFY(!f.details.shown());
        QVERIFY(waitUntil([&] { return !harness.find(QStringLiteral("panel"))->property("visible").toBool(); }));
    }

    void inspectorKeepsVisitedPages()
    {
        DetailsFixture f(QSizeF(1280, 800));
        QmlHarness harness(QSize(440, 760));
        QVERIFY(harness.loadInline(panelInNavigator, {{"details", QVariant::fromValue<QObject*>(&f.details)}}));
        QVERIFY(waitForObject(harness, QStringLiteral("asset-inspector-content-overview")));
        // A page is made on the first visit to its tab, so none exists for the activity before it
        // has been clicked. The insights page is checked in the same way further down.
        QVERIFY(!harness.find(QStringLiteral("asset-inspector-content-activity")));
        QVERIFY(click(harness, QStringLiteral("asset-inspector-activity")));
        QObject* activity = waitForObject(harness, QStringLiteral("asset-inspector-content-activity"));
        QVERIFY(activity);
        QObject* overview = harness.find(QStringLiteral("asset-inspector-content-overview"));
        QVERIFY(overview);
        QVERIFY(click(harness, QStringLiteral("asset-inspector-overview")));
        // Switching back finds the same page, not a new one.
        QCOMPARE(harness.find(QStringLiteral("asset-inspector-content-overview")), overview);
        // The page left behind is kept too, so what a person had open there is still there on
        // coming back.
        QCOMPARE(harness.find(QStringLiteral("asset-inspector-content-activity")), activity);
        QVERIFY(!harness.find(QStringLiteral("asset-inspector-content-insights")));
        QVERIFY(click(harness, QStringLiteral("asset-inspector-insights")));
        QVERIFY(waitForObject(harness, QStringLiteral("asset-inspector-content-insights")));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("asset-inspector"));
    }

    void historyOpensAsAWorkspaceTab()
    {
        DetailsFixture f(QSizeF(1280, 800));
        QmlHarness harness(QSize(440, 760));
        QVERIFY(harness.loadInline(panelInNavigator, {{"details", QVariant::fromValue<QObject*>(&f.details)}}));
        QList<NativeHistoryTabRequest> opened;
        QVERIFY(recordHistoryTabs(harness, opened));
        // The tooltip then names the tab.
        QVERIFY(
            waitUntil([&] { return f.details.actions().at(3).tooltip == QLatin1String("Open history in new tab"); }));
        QVERIFY(click(harness, QStringLiteral("asset-history")));
        QVERIFY(click(harness, QStringLiteral("asset-trips-and-stops")));
        QCOMPARE(opened.size(), 2);
        QCOMPARE(opened.at(0).assetId(), QStringLiteral("1"));
        QCOMPARE(opened.at(0).assetLabel(), QStringLiteral("Asset 1"));
        QCOMPARE(opened.at(0).clientId(), QStringLiteral("5"));
        // The two buttons ask for the same asset's history and differ in the panel it starts on:
        // gauges for the history, trips and stops for the other.
        QCOMPARE(opened.at(0).initialPanelType(), HistoryPanelType::Gauges);
        QCOMPARE(opened.at(1).initialPanelType(), HistoryPanelType::TripsAndStops);
        // The day is the map clock's date in local time, not the machine's today.
        QCOMPARE(opened.at(0).day(), QDateTime::fromMSecsSinceEpoch(f.map.clock.nowMs()).date());

        // The fleet's asset menu asks through the screen, for any asset the map holds.
        f.map.screen->openHistory(QStringLiteral("2"), HistoryPanelType::TripsAndStops);
        QCOMPARE(opened.size(), 3);
        QCOMPARE(opened.at(2).assetId(), QStringLiteral("2"));
        QCOMPARE(opened.at(2).initialPanelType(), HistoryPanelType::TripsAndStops);
        QCOMPARE(f.details.assetId(), QStringLiteral("1"));
        // No asset "99" is on the map, so there is no label or client for a request, and nothing
        // is opened.
        f.map.screen->openHistory(QStringLiteral("99"), HistoryPanelType::Gauges);
        QCOMPARE(opened.size(), 3);
        // A workspace that opens the tab leaves the map uncovered.
        QVERIFY(f.historyPages.isEmpty());
        QVERIFY(!f.details.historyPage());
    }

    // Outside a workspace's history tabs the history is a page over the map: the search and the
    // options menu let go first, one page at a time, and the history's own close leaves it.
    void historyOpensAsAPageOutsideAWorkspace()
    {
        DetailsFixture f(QSizeF(1280, 800));
        QmlHarness harness(QSize(440, 760));
        QVERIFY(harness.loadInline(panelInNavigator, {{"details", QVariant::fromValue<QObject*>(&f.details)}}));
        // at(3) needs at least four actions, so the header's list must have grown that far before
        // it is read.
        QVERIFY(waitUntil([&] { return f.details.actions().size() > 3; }));
        QCOMPARE(f.details.actions().at(3).tooltip, QStringLiteral("Location history"));
        // Both are opened on purpose, so that the checks below can see the page making them let
        // go.
        f.map.screen->setMapMenuOpen(true);
        f.map.screen->setSearchFocus(true);
        QVERIFY(click(harness, QStringLiteral("asset-trips-and-stops")));
        QCOMPARE(f.historyPages.size(), 1);
        QCOMPARE(f.historyPages.first().assetId(), QStringLiteral("1"));
        QCOMPARE(f.historyPages.first().initialPanelType(), HistoryPanelType::TripsAndStops);
        QVERIFY(f.details.historyPage());
        QVERIFY(!f.map.screen->tools().mapMenuOpen);
        QVERIFY(!f.map.screen->tools().searchFocused);
        QQuickItem* page = nullptr;
        QVERIFY(waitUntil([&] { return (page = harness.findVisibleInWindow(QStringLiteral("asset-history-page"))); }));
        QQuickItem* history = QmlHarness::findBelow(page, QStringLiteral("history-of-1"));
        QVERIFY(history);
        // The history made by the fixture has no size of its own, so an equal size shows that the
        // page stretches it to fill.
        QCOMPARE(history->size(), page->size());
        // The page is up: another ask opens no second one.
        QVERIFY(!f.details.openHistory(false, HistoryPanelType::Gauges));
        QCOMPARE(f.historyPages.size(), 1);

        // Guarded, because the test wants to see the item destroyed. It was made without a parent
        // in the fixture, and the page has to take it over for this to happen.
        QPointer<QQuickItem> made(history);
        f.closeHistoryPage();
        QVERIFY(!f.details.historyPage());
        // The history goes with its page.
        QVERIFY(waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return !made;
        }));
        QVERIFY(waitUntil([&] { return !harness.findVisibleInWindow(QStringLiteral("asset-history-page")); }));
        // With the first page closed a new one can be opened, so the refusal above was due to the
        // open page and left nothing behind.
        QVERIFY(f.details.openHistory(false, HistoryPanelType::Gauges));
        QCOMPARE(f.historyPages.size(), 2);
        QCOMPARE(f.historyPages.last().initialPanelType(), HistoryPanelType::Gauges);
    }

    // A pre-start's answers open as a workspace tab under the asset's cleaned label and client;
    // an id the request refuses, an inactive screen or no workspace open nothing.
    void prestartAnswersOpenAsAWorkspaceTab()
    {
        DetailsFixture f(QSizeF(1280, 800), nullptr, {}, Json{{"reference", "UTE\u000112"}});
        QmlHarness harness(QSize(440, 760));
        QVERIFY(harness.loadInline(panelInNavigator, {{"details", QVariant::fromValue<QObject*>(&f.details)}}));
        auto* scopeItem = qobject_cast<NativeTabScopeItem*>(waitForObject(harness, QStringLiteral("tab-scope")));
        QVERIFY(scopeItem);
        // Neither a prestart scope nor a reader for the page has been set, so there is no place
        // for the answers and the call returns false.
        QVERIFY(!f.details.openPrestartAnswers(QStringLiteral("77")));

        QList<NativePrestartTabRequest> opened;
        NativePrestartTabsScope scope;
        scope.onOpen = std::make_shared<const std::function<bool(const NativePrestartTabRequest&)>>(
            [&](const NativePrestartTabRequest& request) {
                opened.append(request);
                return true;
            });
        scopeItem->setPrestartScope(std::make_shared<const NativePrestartTabsScope>(scope));
        QVERIFY(f.details.openPrestartAnswers(QStringLiteral("77")));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).prestartId(), QStringLiteral("77"));
        QCOMPARE(opened.at(0).assetId(), QStringLiteral("1"));
        QCOMPARE(opened.at(0).assetLabel(), QStringLiteral("UTE 12"));
        QCOMPARE(opened.at(0).clientId(), QStringLiteral("5"));

        // "077" has a leading zero, and 2147483648 is one more than the largest signed 32-bit
        // number. Both raise the format exception before the workspace is asked, so the count of
        // opened tabs stays at 1.
        QVERIFY_THROWS_EXCEPTION(WorkspaceFormatException, f.details.openPrestartAnswers(QStringLiteral("077")));
        QVERIFY_THROWS_EXCEPTION(WorkspaceFormatException, f.details.openPrestartAnswers(QStringLiteral("2147483648")));
        QCOMPARE(opened.size(), 1);

        // The id is a good one this time, so the refusal comes from the hidden screen alone.
        f.map.setApp(Qt::ApplicationHidden, false);
        QVERIFY(!f.details.openPrestartAnswers(QStringLiteral("78")));
        QCOMPARE(opened.size(), 1);
    }

    // Where no workspace tab is around the details, the answers open as a page pushed over the
    // map, reading through the map's pre-start reader; a workspace, even one that refuses,
    // keeps the request, and a map without a reader pushes nothing.
    void prestartAnswersOutsideAWorkspacePushAPage_data()
    {
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<bool>("reader");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("pushed");
        QTest::newRow("no workspace: the page") << "none" << true << true << true;
        QTest::newRow("no workspace, no reader: nothing") << "none" << false << false << false;
        // A workspace that accepts and a page over the map exclude each other: where the tab is
        // opened, nothing is pushed.
        QTest::newRow("a workspace that opens it: its tab") << "opens" << true << true << false;
        // The workspace has the last word. Its refusal comes back as false and must not lead to
        // the page, although a reader is there.
        QTest::newRow("a workspace that refuses it: no page") << "refuses" << true << false << false;
    }

    void prestartAnswersOutsideAWorkspacePushAPage()
    {
        QFETCH(QString, workspace);
        QFETCH(bool, reader);
        QFETCH(bool, opened);
        QFETCH(bool, pushed);
        DetailsFixture f(QSizeF(1280, 800), nullptr, {}, Json{{"reference", "UTE 12"}});
        QList<NativePrestartTabRequest> read;
        int clients = 0;
        if (reader) {
            // Setting the page's inputs is what makes the map have a reader. The request is
            // recorded, and the client it makes is null, which lets the test see the page ask for
            // one and then fail.
            f.host->setPrestartPage([&](const NativePrestartTabRequest& request, NativePrestartWorkspaceInputs& inputs) {
                read.append(request);
                inputs.createApi = [&]() -> std::unique_ptr<NativePrestartTabClient> {
                    ++clients;
                    return nullptr;
                };
            });
        }
        QmlHarness harness(QSize(440, 760));
        QVERIFY(harness.loadInline(panelInNavigator, {{"details", QVariant::fromValue<QObject*>(&f.details)}}));
        auto* scopeItem = qobject_cast<NativeTabScopeItem*>(waitForObject(harness, QStringLiteral("tab-scope")));
        QVERIFY(scopeItem);
        QList<NativePrestartTabRequest> tabs;
        if (workspace != u"none") {
            NativePrestartTabsScope scope;
            scope.onOpen = std::make_shared<const std::function<bool(const NativePrestartTabRequest&)>>(
                [&, accept = workspace == u"opens"](const NativePrestartTabRequest& request) {
                    tabs.append(request);
                    return accept;
                });
            scopeItem->setPrestartScope(std::make_shared<const NativePrestartTabsScope>(scope));
        }
        // The stack is found through the route that holds the tab scope. The Navigator's home is
        // its one entry, so a depth of 1 means nothing was pushed and 2 means the answers' page.
        Route* home = Navigation::routeOf(scopeItem);
        QVERIFY(home && home->stack());
        RouteStack& stack = *home->stack();

        QCOMPARE(f.details.openPrestartAnswers(QStringLiteral("77")), opened);
        // In both workspace rows the scope is asked exactly once, whether it accepts or refuses.
        QCOMPARE(tabs.size(), workspace == u"none" ? 0 : 1);
        QCOMPARE(stack.depth(), pushed ? 2 : 1);
        QCOMPARE(read.size(), pushed ? 1 : 0);
        if (!pushed)
            return;
        QCOMPARE(stack.top()->name(), QStringLiteral("/prestart/answers"));
        QCOMPARE(read.at(0).prestartId(), QStringLiteral("77"));
        QCOMPARE(read.at(0).assetId(), QStringLiteral("1"));
        QCOMPARE(read.at(0).clientId(), QStringLiteral("5"));
        // The page loads at once; a reader that makes no client fails it with its sentence.
        QVERIFY(waitUntil([&] { return clients == 1; }));
        QVERIFY(waitForObject(harness, QStringLiteral("native-prestart-retry")));
        QCOMPARE(clients, 1);

        // Its own back closes it, and a second ask opens it again.
        stack.top()->pop();
        QVERIFY(waitUntil([&] { return stack.depth() == 1; }));
        QVERIFY(f.details.openPrestartAnswers(QStringLiteral("78")));
        QCOMPARE(stack.depth(), 2);
        QCOMPARE(read.last().prestartId(), QStringLiteral("78"));
    }

    void immobilisationSendsOneCommand()
    {
        DetailsFixture f(QSizeF(1280, 800));
        QVERIFY(waitUntil([&] { return f.details.immobilisationOffered(); }));
        QmlHarness harness(QSize(600, 760));
        QVERIFY(harness.loadInline(panelInNavigator, {{"details", QVariant::fromValue<QObject*>(&f.details)}}));
        QVERIFY(click(harness, QStringLiteral("asset-immobiliser")));
        QVERIFY(waitForObject(harness, QStringLiteral("immobilisation-sheet-body")));
        QVERIFY(f.details.sheetOpen());
        QObject* status = waitForObject(harness, QStringLiteral("immobilisation-status"));
        // Read from the row's `value` property, which carries the status as the backend gave it:
        // "Mobilised", since no command has been sent yet.
        QCOMPARE(status->property("value").toString(), QStringLiteral("Mobilised"));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("immobilisation-sheet"));

        QVERIFY(click(harness, QStringLiteral("immobilisation-immobilise")));
        QObject* question = waitForObject(harness, QStringLiteral("immobilisation-confirm-question"));
        QVERIFY(question);
        QCOMPARE(question->property("text").toString(), QStringLiteral("You are about to immobilise Asset 1."));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("immobilisation-confirm"));
        QObject* yes = harness.findInWindow(QStringLiteral("immobilisation-confirm-yes"));
        // The confirming button is clicked twice in a row without letting events run, as an
        // impatient person would. The second result is not checked, because the question may
        // already have let go of the button; what counts is one command below.
        QVERIFY(QMetaObject::invokeMethod(yes, "clicked"));
        QMetaObject::invokeMethod(yes, "clicked");
        QVERIFY(waitUntil([&] { return f.details.sheet() && !f.details.sheet()->loading(); }));
        settlePostedWork();
        // Compared after the posted work has run, so a second command that was merely delayed
        // would have been counted.
        QCOMPARE(f.immobilisation->commands, 1);
        // The screen's state follows the sheet: mobilise is offered now.
        QVERIFY(f.details.immobilisation()->canMobilise);
        QVERIFY(waitForObject(harness, QStringLiteral("immobilisation-mobilise")));
        QVERIFY(click(harness, QStringLiteral("immobilisation-close")));
        QVERIFY(waitUntil([&] { return !f.details.sheetOpen(); }));
        QVERIFY(waitUntil([&] { return !harness.findInWindow(QStringLiteral("immobilisation-sheet-body")); }));
    }

    // A person points at the header's immobiliser, reads its tooltip and clicks once: the sheet
    // opens, and one click on its command asks the question.
    void theImmobiliserOpensOnTheFirstClick()
    {
        DetailsFixture f(QSizeF(1280, 800));
        QVERIFY(waitUntil([&] { return f.details.immobilisationOffered(); }));
        // Controls made meanwhile report hovering, as under a desktop's mouse.
        const HoverEffects hovering;
        QmlHarness harness(QSize(600, 760));
        QVERIFY(harness.loadInline(panelInNavigator, {{"details", QVariant::fromValue<QObject*>(&f.details)}}));
        QVERIFY(waitForObject(harness, QStringLiteral("asset-immobiliser")));
        QVERIFY(harness.waitForFrame());
        for (const QString& name : {QStringLiteral("asset-immobiliser"), QStringLiteral("immobilisation-immobilise")}) {
            QQuickItem* button = nullptr;
            QVERIFY(waitUntil([&] { return (button = harness.findVisibleInWindow(name)) != nullptr; }));
            QVERIFY(harness.waitForFrame());
            // The centre is mapped to the scene and rounded to whole pixels, as the mouse
            // functions take a point in the window.
            const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
            // The pointer rests on the button until it shows it is hovered, then clicks.
            QTest::mouseMove(harness.window(), centre);
            // Waiting for the hovered state matters: a tooltip or a redraw that begins with
            // hovering is then in place when the click comes, and must not swallow it.
            QVERIFY2(waitUntil([&] { return button->property("hovered").toBool(); }), qPrintable(name));
            QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre);
            if (name == u"asset-immobiliser")
                QVERIFY2(waitUntil([&] { return f.details.sheetOpen(); }), "the first click opened no sheet");
        }
        QVERIFY2(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("immobilisation-confirm-question")); }),
                 "the first click asked nothing");
        // The one click on the command has brought up the question and nothing else. No command
        // may leave before the answer.
        QCOMPARE(f.immobilisation->commands, 0);
    }

    // A refresh forgets what the immobiliser said and asks again once the assets are back,
    // unless the session ran out, which forgets it once more.
    void refreshChecksTheImmobiliserAgain_data()
    {
        QTest::addColumn<bool>("sessionExpired");
        QTest::addColumn<int>("resets");
        QTest::newRow("signed in") << false << 1;
        QTest::newRow("the session expired") << true << 2;
    }

    void refreshChecksTheImmobiliserAgain()
    {
        QFETCH(bool, sessionExpired);
        QFETCH(int, resets);
        DetailsFixture f(QSizeF(1280, 800));
        QVERIFY(waitUntil([&] { return f.details.immobilisationOffered(); }));
        MapScreenControls controls;
        controls.setScreen(f.map.screen.get());
        // Taken after the first check has answered, so the fixture's own selection is not part of
        // the difference measured below.
        const int fetches = f.immobilisation->fetches;
        if (sessionExpired) {
            const LiveMapException signedOut(QStringLiteral("Your session has expired. Sign in again."),
                                             {.statusCode = 401, .needsSignIn = true});
            // With the standing fleet gone, the next load is left with the queued failure as its
            // answer, a 401 that asks for a new sign-in.
            f.map.client.standingFleet.reset();
            f.map.client.fleets.push_back(FakeControllerClient::failing<QList<LiveMapAsset>>(signedOut));
        }
        QSignalSpy reset(f.map.screen.get(), &LiveMapScreenState::immobilisationReset);
        run(controls.refresh());
        settlePostedWork();
        // One reset comes from the refresh itself. If the session has run out, the failed load
        // brings a second.
        QCOMPARE(reset.size(), resets);
        QCOMPARE(f.map.screen->data().needsSignIn(), sessionExpired);
        // Signed in, the refresh leads to one new check. With the session gone there is none, and
        // so the button does not come back either.
        QCOMPARE(f.immobilisation->fetches, fetches + (sessionExpired ? 0 : 1));
        QCOMPARE(f.details.immobilisationOffered(), !sessionExpired);
    }

    // A session that runs out takes the immobiliser's answer already shown with it, also where
    // the asset stays selected (the live fleet itself is emptied); nothing asks again.
    void anExpiredSessionTakesTheShownImmobilisationAnswer_data()
    {
        QTest::addColumn<QString>("load");
        QTest::addColumn<bool>("kept");
        QTest::newRow("the live stream") << "stream" << false;
        QTest::newRow("the trail") << "trail" << true;
    }

    void anExpiredSessionTakesTheShownImmobilisationAnswer()
    {
        QFETCH(QString, load);
        QFETCH(bool, kept);
        const LiveMapException signedOut(QStringLiteral("Your session has expired. Sign in again."),
                                         {.statusCode = 401, .needsSignIn = true});
        // The trail has to answer at first and fail later. The flag is shared because the function
        // is stored with the screen's inputs and outlives the lambda that sets it up, while the
        // test changes the value from outside.
        auto trailSignedOut = std::make_shared<bool>(false);
        DetailsFixture f(QSizeF(1280, 800), nullptr, {}, Json::object(), [&](ScreenHarness& h) {
            h.inputs.fetchTrail = [trailSignedOut, signedOut](LiveMapAsset, qint64,
                                                              qint64) -> QCoro::Task<QList<QList<GeoPoint>>> {
                if (*trailSignedOut)
                    throw signedOut;
                co_return QList<QList<GeoPoint>>{{GeoPoint{-27.4, 153.0}, GeoPoint{-27.41, 153.01}}};
            };
        });
        QVERIFY(waitUntil([&] { return f.details.immobilisationOffered(); }));
        const int fetches = f.immobilisation->fetches;
        if (load == u"stream") {
            // The socket throws the sign-in exception as soon as the stream is opened again, so
            // the refresh below is enough to end the session.
            f.map.client.socketFailure = [signedOut] { throw signedOut; };
            run(f.map.screen->data().refresh());
            QVERIFY(f.map.screen->data().needsSignIn());
        } else {
            *trailSignedOut = true;
            // Choosing a window of 30 minutes makes the screen fetch the trail, which now throws.
            // The error on the trail is what shows that the failure has arrived.
            f.map.screen->setTrailMinutes(30);
            QVERIFY(waitUntil([&] { return f.map.screen->fleet().trailError.has_value(); }));
        }
        f.map.frame();
        // The sign-in is asked for once, after a frame. More than one call for a single expired
        // session would be a failure too.
        QCOMPARE(f.map.sessionExpiredCalls, 1);
        // This is the difference between the rows: the failed stream empties the fleet and the
        // selection with it, while a failed trail leaves the asset selected. The immobiliser's
        // answer must be gone in both.
        QCOMPARE(f.map.screen->selection().selectedId.has_value(), kept);
        QCOMPARE(f.details.assetId(), kept ? QStringLiteral("1") : QString());
        QVERIFY(!f.details.immobilisationOffered());
        QCOMPARE(f.immobilisation->fetches, fetches);
    }

    // An answer of the immobiliser counts only while nothing moved the screen's own count since
    // the check began, even where the selection stayed.
    void aLateImmobilisationAnswerIsDroppedWhenTheScreenMovedOn_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("offered");
        QTest::newRow("nothing") << "nothing" << true;
        QTest::newRow("favourites only") << "favourites" << false;
        QTest::newRow("the session expired") << "session" << false;
    }

    void aLateImmobilisationAnswerIsDroppedWhenTheScreenMovedOn()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, offered);
        DetailsFixture f(QSizeF(1280, 800));
        QVERIFY(waitUntil([&] { return f.details.immobilisationOffered(); }));
        // The answer shown goes; the next check is held until the screen has moved on.
        emit f.map.screen->immobilisationReset();
        // Set after the reset and before the new check, so exactly that check is caught. The
        // earlier answer came through unheld.
        f.immobilisation->held = true;
        const int fetches = f.immobilisation->fetches;
        emit f.map.screen->immobilisationCheckRequested();
        QCOMPARE(f.immobilisation->fetches, fetches + 1);
        if (meanwhile == u"favourites")
            run(f.map.screen->setFavouritesOnly(true));
        else if (meanwhile == u"session")
            f.map.screen->reportSignInNeeded();
        settlePostedWork();
        // The selection is the same in all three rows. A controller that compared just the asset's
        // id would accept the late answer in each of them.
        QCOMPARE(f.map.screen->selection().selectedId, QStringLiteral("1"));
        QCOMPARE(f.immobilisation->fetches, fetches + 1);
        QVERIFY(!f.details.immobilisationOffered());
        f.immobilisation->release();
        // The gate turns inactive when it fires, so by then the held read has been resumed. The
        // posted work is run afterwards to give the answer time to reach the controller.
        QTRY_VERIFY(!f.immobilisation->gate.isActive());
        settlePostedWork();
        QCOMPARE(f.details.immobilisationOffered(), offered);
    }

    // A capture point of the cameras page is pinned and fitted only while its asset is still the
    // selected one under the same client on an active screen.
    void capturePointPinsTheInspectedAsset_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<bool>("selectOther");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("label");
        const QString pinned = QStringLiteral("Camera capture point · ");
        QTest::newRow("inspected asset") << "UTE 12" << false << false << "5" << pinned + "UTE 12";
        QTest::newRow("no reference: the name") << "" << false << false << "5" << pinned + "Asset 1";
        QTest::newRow("another asset selected since") << "UTE 12" << true << false << "5" << "";
        QTest::newRow("screen hidden") << "UTE 12" << false << true << "5" << "";
        // The asset is still selected here and belongs to client 5, but the capture was asked for
        // under client 6, so it is dropped.
        QTest::newRow("asked under another client") << "UTE 12" << false << false << "6" << "";
    }

    void capturePointPinsTheInspectedAsset()
    {
        QFETCH(QString, reference);
        QFETCH(bool, selectOther);
        QFETCH(bool, hidden);
        QFETCH(QString, client);
        QFETCH(QString, label);
        // The reference is set in every row, empty in one. An empty reference makes the label fall
        // back to the asset's name, "Asset 1".
        DetailsFixture f(QSizeF(1280, 800), nullptr, {}, Json{{"reference", reference.toStdString()}});
        if (selectOther)
            f.map.screen->select(QStringLiteral("2"));
        if (hidden)
            f.map.setApp(Qt::ApplicationHidden, false);
        // Both spies start after the selection and the app's state have been changed, so they see
        // what the capture point causes and nothing from the preparation.
        QSignalSpy pins(&f.details, &AssetDetailsController::placePinned);
        QSignalSpy fits(f.map.screen.get(), &LiveMapScreenState::fitRequested);
        f.details.capturePoint(QStringLiteral("1"), client, -27.4705, 153.0260);
        if (label.isEmpty()) {
            QCOMPARE(pins.size(), 0);
            QCOMPARE(fits.size(), 0);
            return;
        }
        QCOMPARE(pins.size(), 1);
        // The signal carries the label, the latitude and the longitude in this order. The map is
        // also fitted to that single point, with 16 as the second argument.
        QCOMPARE(pins.at(0).at(0).toString(), label);
        QCOMPARE(pins.at(0).at(1).toDouble(), -27.4705);
        QCOMPARE(pins.at(0).at(2).toDouble(), 153.0260);
        QCOMPARE(fits.size(), 1);
        QCOMPARE(fits.at(0).at(0).value<QList<GeoPoint>>(), (QList<GeoPoint>{GeoPoint{-27.4705, 153.0260}}));
        QCOMPARE(fits.at(0).at(1).toDouble(), 16.0);
    }

    // Showing all sightings keeps the highlighted one only when it is among them; hiding clears
    // it; either stops following, and only a shown, non-empty set is fitted.
    void allSightingsOnTheMap_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("chosenAfter");
        QTest::addColumn<bool>("showAllAfter");
        const QStringList ab{"a", "b"};
        QTest::newRow("show all, chosen among them") << "b" << true << ab << ab << "b" << true;
        QTest::newRow("show all, chosen not among them") << "z" << true << ab << ab << "" << true;
        QTest::newRow("hide all") << "a" << false << ab << QStringList() << "" << false;
        // Asking to show all with an empty list is treated like hiding: the highlighted sighting
        // goes, the flag stays false and nothing is fitted.
        QTest::newRow("show none") << "a" << true << QStringList() << QStringList() << "" << false;
    }

    void allSightingsOnTheMap()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, showAll);
        QFETCH(QStringList, given);
        QFETCH(QStringList, shown);
        QFETCH(QString, chosenAfter);
        QFETCH(bool, showAllAfter);
        DetailsFixture f(QSizeF(1280, 800));
        // Makes a sighting whose position follows from its letter: "a" lies at latitude -27.4, "b"
        // at -27.41, "z" at -27.65. The id must have at least one character, as the first is read
        // without a check.
        const auto sighting = [](const QString& id) {
            BeaconMapSighting s;
            s.id = id;
            s.position = GeoPoint{-27.4 - 0.01 * double(id.at(0).unicode() - 'a'), 153.0};
            return s;
        };
        f.details.selectBeaconSighting(sighting(chosen));
        QCOMPARE(f.details.chosenSightingId(), chosen);
        f.map.screen->toggleFollow(QStringLiteral("1"));
        // Started after the sighting has been selected, so a fit caused by that would not be
        // counted with the one for showing all.
        QSignalSpy fits(f.map.screen.get(), &LiveMapScreenState::fitRequested);
        QList<BeaconMapSighting> sightings;
        QList<GeoPoint> points;
        for (const QString& id : given) {
            sightings.append(sighting(id));
            points.append(sighting(id).position);
        }
        f.details.toggleAllBeaconSightings(sightings, showAll);
        QVERIFY(!f.map.screen->selection().followedId);
        QStringList ids;
        for (const QVariant& entry : f.details.sightingsForMap())
            ids.append(entry.toMap().value(QStringLiteral("id")).toString());
        QCOMPARE(ids, shown);
        QCOMPARE(f.details.chosenSightingId(), chosenAfter);
        QCOMPARE(f.details.showAllSightings(), showAllAfter);
        QCOMPARE(fits.size(), showAllAfter ? 1 : 0);
        if (showAllAfter) {
            // The points must be fitted in the order of the given sightings, and with 16 here,
            // where a single chosen sighting uses 17.
            QCOMPARE(fits.at(0).at(0).value<QList<GeoPoint>>(), points);
            QCOMPARE(fits.at(0).at(1).toDouble(), 16.0);
        }
    }

    // A sighting chosen on the map is highlighted and fitted at 17; another asset clears them.
    void chosenSightingIsHighlighted()
    {
        DetailsFixture f(QSizeF(1280, 800));
        BeaconMapSighting a;
        a.id = QStringLiteral("a");
        a.position = GeoPoint{-27.41, 153.01};
        BeaconMapSighting b = a;
        b.id = QStringLiteral("b");
        b.position = GeoPoint{-27.42, 153.02};
        f.details.toggleAllBeaconSightings({a, b}, true);
        QSignalSpy fits(f.map.screen.get(), &LiveMapScreenState::fitRequested);
        f.details.chooseSighting(QStringLiteral("b"));
        QCOMPARE(f.details.chosenSightingId(), QStringLiteral("b"));
        QCOMPARE(f.details.sightingsForMap().size(), 2);
        QCOMPARE(fits.size(), 1);
        QCOMPARE(fits.at(0).at(0).value<QList<GeoPoint>>(), (QList<GeoPoint>{b.position}));
        QCOMPARE(fits.at(0).at(1).toDouble(), 17.0);
        // Not one of the shown sightings.
        f.details.chooseSighting(QStringLiteral("z"));
        // "z" is unknown, so the choice of "b" stays and the map does not move.
        QCOMPARE(f.details.chosenSightingId(), QStringLiteral("b"));
        QCOMPARE(fits.size(), 1);

        // Without all shown, the one highlighted is the one drawn.
        f.details.toggleAllBeaconSightings({a, b}, false);
        f.details.selectBeaconSighting(a);
        QCOMPARE(f.details.sightingsForMap().size(), 1);
        QCOMPARE(f.details.sightingsForMap().first().toMap().value(QStringLiteral("id")).toString(), QStringLiteral("a"));

        f.map.screen->select(QStringLiteral("2"));
        QVERIFY(waitUntil([&] { return f.details.assetId() == QLatin1String("2"); }));
        QVERIFY(f.details.sightingsForMap().isEmpty());
        QCOMPARE(f.details.chosenSightingId(), QString());
        QVERIFY(!f.details.showAllSightings());
    }

    // A tagged asset this map does not hold opens on a map of its own under the receiver's
    // client; one it holds is selected and the map centres where the receiver heard it (the
    // asset's own fix is elsewhere); nothing opens while the screen is hidden or for a receiver
    // whose client is unknown.
    void taggedAssetNotOnThisMap_data()
    {
        QTest::addColumn<QString>("tagged");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("clientKnown");
        QTest::addColumn<bool>("receiverFix");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QString>("selectedAfter");
        QTest::addColumn<bool>("fitted");
        QTest::newRow("not on this map") << "99" << false << true << true << QStringList{"99", "5", "Drill case"} << "1"
                                         << false;
        QTest::newRow("on this map") << "2" << false << true << true << QStringList() << "2" << true;
        QTest::newRow("on this map, no receiver fix") << "2" << false << true << false << QStringList() << "2" << false;
        QTest::newRow("screen hidden") << "99" << true << true << true << QStringList() << "1" << false;
        QTest::newRow("screen hidden, on this map") << "2" << true << true << true << QStringList() << "1" << false;
        QTest::newRow("receiver's client unknown") << "99" << false << false << true << QStringList() << "1" << false;
    }

    void taggedAssetNotOnThisMap()
    {
        QFETCH(QString, tagged);
        QFETCH(bool, hidden);
        QFETCH(bool, clientKnown);
        QFETCH(bool, receiverFix);
        QFETCH(QStringList, opened);
        QFETCH(QString, selectedAfter);
        QFETCH(bool, fitted);
        // A JSON null in place of the client's id makes the client unknown. Without it there is no
        // client to open the other map under, so the call has to do nothing.
        DetailsFixture f(QSizeF(1280, 800), nullptr, {}, clientKnown ? Json::object() : Json{{"client_id", nullptr}});
        QCOMPARE(f.details.assetId(), QStringLiteral("1"));
        if (hidden)
            f.map.setApp(Qt::ApplicationHidden, false);
        // Lays the map out and runs a frame first, so the centring that belongs to the fixture's
        // own selection is over before the spy starts.
        f.map.screen->mapLaidOut();
        f.map.frame();
        QSignalSpy centres(f.map.screen.get(), &LiveMapScreenState::centreRequested);
        // Well away from asset 2, which lies at -27.5, 153.0, so a centre on the asset's own
        // position cannot be taken for this one.
        const GeoPoint heardAt{-26.9, 152.4};
        f.details.openTaggedAsset(tagged, QStringLiteral("Drill case"),
                                  receiverFix ? std::optional(heardAt) : std::nullopt);
        QCOMPARE(f.openedOnMap, opened.isEmpty() ? QList<QStringList>() : QList<QStringList>{opened});
        QCOMPARE(f.map.screen->selection().selectedId.value_or(QString()), selectedAfter);
        // The selection centres after the frame, and a later centre on the asset's own fix
        // would take the map away from the receiver.
        f.map.frame();
        // One entry with latitude, longitude and 16. The whole list of centres is compared, so a
        // second centre after the right one makes the comparison false.
        const QList<QVariantList> toHeardAt{{heardAt.latitude, heardAt.longitude, 16.0}};
        QCOMPARE(QList<QVariantList>(centres.cbegin(), centres.cend()) == toHeardAt, fitted);
    }

    // The Activity page reads today's timeline of the selected asset once its tab is in front and
    // opens an item's history as a workspace tab at its time; the Cameras page lists the captures
    // and pins where one was taken.
    void activityAndCamerasPages()
    {
        SimulatorFixture sim;
        sim.useAsAppPlatform();
        const auto restore = qScopeGuard([] { VantorelConfig::overrideForTesting(std::nullopt, std::nullopt); });
        SimClient client(sim, QStringLiteral("dispatch"));
        client.clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        const QString tracked = trackedAsset(sim);
        const QString journal = QStringLiteral("/map-view/native-asset-activity/");
        const int reads = sim.control().requestCount(journal);
        // The map's account uses the user id the simulator has for "dispatch", so the map and the
        // client speak for the same user.
        DetailsFixture f(QSizeF(1280, 800), client.api.get(), {tracked}, Json{{"client_id", "1"}},
                         [&](ScreenHarness& map) {
                             map.account = MapViewScope(QUrl(sim.origin()), sim.account(QStringLiteral("dispatch")).websiteUserId);
                         });
        NativeAssetActivityPanelState* activity = f.details.activity();
        QVERIFY(activity);
        QVERIFY(f.details.camerasPanel());
        QmlHarness harness(QSize(440, 900));
        QVERIFY(harness.loadInline(panelInNavigator, {{"details", QVariant::fromValue<QObject*>(&f.details)}}));
        QList<NativeHistoryTabRequest> opened;
        QVERIFY(recordHistoryTabs(harness, opened));
        settlePostedWork();
        // Not in front yet: nothing is read.
        QCOMPARE(sim.control().requestCount(journal), reads);

        QVERIFY(click(harness, QStringLiteral("asset-inspector-activity")));
        QVERIFY(waitForObject(harness, QStringLiteral("native-asset-activity")));
        QVERIFY2(waitUntil([&] { return activity->feedShown(); }), qPrintable(activity->error()));
        QCOMPARE(sim.control().requestCount(journal), reads + 1);
        QCOMPARE(sim.control().lastRequest(journal).query.queryItemValue(QStringLiteral("asset_id")), tracked);
        // Another window taking the focus leaves the app in the foreground: the list stays and
        // nothing is read again. Hidden, the tab drops it; back in front, it reads it afresh.
        f.map.setApp(Qt::ApplicationInactive);
        settlePostedWork();
        QCOMPARE(f.map.lifecycle.state(), AppLifecycle::State::inactive);
        QVERIFY(activity->isActive());
        QVERIFY(activity->feedShown());
        f.map.setApp(Qt::ApplicationActive);
        settlePostedWork();
        QVERIFY(activity->feedShown());
        QCOMPARE(sim.control().requestCount(journal), reads + 1);
        f.map.setApp(Qt::ApplicationHidden, false);
        settlePostedWork();
        QVERIFY(f.map.lifecycle.isInBackground());
        QVERIFY(!activity->isActive());
        QVERIFY(!activity->feedShown());
        f.map.setApp(Qt::ApplicationActive);
        QVERIFY2(waitUntil([&] { return activity->feedShown(); }), qPrintable(activity->error()));
        // Two reads in all: the first when the tab came to the front, the second after the app had
        // been hidden. The change to inactive and back added none.
        QCOMPARE(sim.control().requestCount(journal), reads + 2);
        const QList<AssetActivityItem>& items = activity->feed()->items;
        qsizetype trip = -1;
        // Finds the first item that is not a pre-start, since a pre-start opens its answers and
        // not a history. The index stays -1 if there is none, which the next check catches.
        for (qsizetype i = 0; i < items.size() && trip < 0; ++i)
            if (items[i].kind != AssetActivityKind::prestart)
                trip = i;
        QVERIFY(trip >= 0);
        QVERIFY(click(harness, QStringLiteral("asset-activity-item-") + items[trip].id));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.at(0).assetId(), tracked);
        QCOMPARE(opened.at(0).initialPanelType(), HistoryPanelType::TripsAndStops);
        // The item's start is in microseconds and the cursor is compared in milliseconds, so the
        // start is divided by 1000: 1,700,000,000,000,000 becomes 1,700,000,000,000.
        QCOMPARE(opened.at(0).initialCursor->toMSecsSinceEpoch(), items[trip].start / 1000);
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("asset-inspector-activity"));

        // Cameras, once the probe has found them.
        QVERIFY(waitUntil([&] { return f.details.inspector()->tabs().contains(NativeAssetInspectorTab::cameras); }));
        NativeCamerasPanelState* cameras = f.details.camerasPanel();
        QVERIFY(click(harness, QStringLiteral("asset-inspector-cameras")));
        QVERIFY(waitForObject(harness, QStringLiteral("asset-cameras-panel")));
        QVERIFY2(waitUntil([&] { return cameras->library().has_value(); }), qPrintable(cameras->error()));
        QVERIFY(!cameras->library()->items.isEmpty());
        // A copy, because it is still used after later steps that may change or drop the library
        // it came from.
        const DashcamMedia first = cameras->library()->items.first();
        QSignalSpy pins(&f.details, &AssetDetailsController::placePinned);
        // The open capture: its photo downloaded and shown, its place handed to the map.
        QCOMPARE(first.type, DashcamMediaType::photo);
        QVERIFY(click(harness, QStringLiteral("dashcam-capture-") + first.id));
        QVERIFY(waitUntil([&] { return cameras->viewer() && cameras->viewer()->loaded(); }));
        // Image's status: 1 ready, 2 loading, 3 error.
        QObject* photo = waitForObject(harness, QStringLiteral("dashcam-photo"));
        QVERIFY(photo);
        // Waits until the image is neither without a source (0) nor loading (2). An image that
        // fails thus ends the wait with 3, and the next line reports that number instead of a bare
        // timeout.
        QVERIFY(waitUntil([&] { return photo->property("status").toInt() != 2 && photo->property("status").toInt() != 0; }));
        QCOMPARE(photo->property("status").toInt(), 1);
        QVERIFY(click(harness, QStringLiteral("dashcam-show-location")));
        QVERIFY(waitUntil([&] { return pins.size() == 1; }));
        QVERIFY(pins.at(0).at(0).toString().startsWith(QStringLiteral("Camera capture point · ")));
        // The coordinates are optional in a capture. They are read without a check here, so the
        // simulator's first capture must have a place.
        QCOMPARE(pins.at(0).at(1).toDouble(), *first.latitude);
        QCOMPARE(pins.at(0).at(2).toDouble(), *first.longitude);
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("asset-inspector-cameras"));
        harness.saveScreenshot(QStringLiteral("asset-cameras-library"));

        QVERIFY(click(harness, QStringLiteral("dashcam-fullscreen-open")));
        QVERIFY(waitUntil([&] { return cameras->viewer()->fullscreen(); }));
        QVERIFY(waitForObject(harness, QStringLiteral("dashcam-fullscreen")));
        QObject* large = waitForObject(harness, QStringLiteral("dashcam-fullscreen-photo"));
        QVERIFY(large);
        QVERIFY(waitUntil([&] { return large->property("status").toInt() == 1; }));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("dashcam-fullscreen"));
        QVERIFY(click(harness, QStringLiteral("dashcam-fullscreen-close")));
        QVERIFY(waitUntil([&] { return !cameras->viewer()->fullscreen(); }));
        // Escape closes it too, and it opens again after that.
        QVERIFY(click(harness, QStringLiteral("dashcam-fullscreen-open")));
        QVERIFY(waitUntil([&] { return cameras->viewer()->fullscreen(); }));
        QVERIFY(harness.waitForFrame());
        // Sent to the window, so it reaches whatever has the focus. The layer has to have taken
        // the focus when it opened, or the key would go elsewhere.
        QTest::keyClick(harness.window(), Qt::Key_Escape);
        QVERIFY(waitUntil([&] { return !cameras->viewer()->fullscreen(); }));
        QVERIFY(click(harness, QStringLiteral("dashcam-fullscreen-open")));
        QVERIFY(waitUntil([&] { return cameras->viewer()->fullscreen(); }));
        QVERIFY(waitUntil([&] {
            QQuickItem* layer = harness.findVisibleInWindow(QStringLiteral("dashcam-fullscreen"));
            return layer != nullptr;
        }));
        QVERIFY(click(harness, QStringLiteral("dashcam-fullscreen-close")));
        QVERIFY(waitUntil([&] { return !cameras->viewer()->fullscreen(); }));
        // The path is copied while the viewer is there. After the change of tab the viewer cannot
        // be asked any more, and the test still has to look for the file.
        const QString file = cameras->viewer()->file();
        QVERIFY(QFileInfo::exists(file));

        // The clip form; opening it leaves the open capture alone.
        QVERIFY(click(harness, QStringLiteral("dashcam-request-video")));
        QVERIFY(waitForObject(harness, QStringLiteral("dashcam-capture-form")));
        QVERIFY(waitForObject(harness, QStringLiteral("dashcam-request-start")));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("asset-camera-capture-form"));

        // Another inspector tab lets go of the file.
        QVERIFY(click(harness, QStringLiteral("asset-inspector-activity")));
        // The downloaded photo is a file on disk, and leaving the tab has to remove it. That is
        // waited for, as it may happen after the click has returned.
        QVERIFY(waitUntil([&] { return !QFileInfo::exists(file); }));
        // Checked at the end, so it covers the problems the harness has gathered on all the pages
        // opened in this test.
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(u'\n')));
    }

    // The Insights page reads the last 7 days once its tab is in front and shows both sections
    // from that one answer.
    void insightsPage()
    {
        SimulatorFixture sim;
        sim.useAsAppPlatform();
        const auto restore = qScopeGuard([] { VantorelConfig::overrideForTesting(std::nullopt, std::nullopt); });
        SimClient client(sim, QStringLiteral("dispatch"));
        const QString tracked = trackedAsset(sim);
        const QString path = QStringLiteral("/map-view/native-asset-insights/");
        const int reads = sim.control().requestCount(path);
        DetailsFixture f(QSizeF(1280, 800), client.api.get(), {tracked}, Json{{"client_id", "1"}},
                         [&](ScreenHarness& map) {
                             map.account = MapViewScope(QUrl(sim.origin()), sim.account(QStringLiteral("dispatch")).websiteUserId);
                         });
        NativeAssetInsightsPanelState* insights = f.details.insights();
        QVERIFY(insights);
        QmlHarness harness(QSize(440, 900));
        QVERIFY(harness.loadInline(panelInNavigator, {{"details", QVariant::fromValue<QObject*>(&f.details)}}));
        settlePostedWork();
        // The overview is in front, so the insights have not been asked for. Reading them with the
        // panel would cost a request for each asset looked at.
        QCOMPARE(sim.control().requestCount(path), reads);

        QVERIFY(click(harness, QStringLiteral("asset-inspector-insights")));
        QVERIFY(waitForObject(harness, QStringLiteral("asset-insights-panel")));
        QVERIFY2(waitUntil([&] { return insights->insights().has_value(); }), qPrintable(insights->error()));
        QCOMPARE(sim.control().requestCount(path), reads + 1);
        QCOMPARE(sim.control().lastRequest(path).query.queryItemValue(QStringLiteral("asset_id")), tracked);
        QVERIFY(harness.waitForFrame());
        auto* used = qobject_cast<QQuickItem*>(waitForObject(harness, QStringLiteral("asset-insights-value-Consumed")));
        QVERIFY(used && used->isVisible());
        // The expected text is formatted with the app's own function from the number in the
        // answer, so the test checks the wiring and not the rounding.
        QCOMPARE(used->property("text").toString(), insightsNumberText(insights->insights()->fuel.consumed) + QStringLiteral(" L"));
        // The section's label is drawn as written: a button's own label takes "&" for a
        // shortcut mark and draws "Fuel _energy".
        auto* fuel = qobject_cast<QQuickItem*>(waitForObject(harness, QStringLiteral("asset-insights-fuel")));
        QVERIFY(fuel);
        QCOMPARE(drawnTexts(QmlHarness::findBelow(fuel, QStringLiteral("asset-insights-fuel-label"))),
                 QStringList{QStringLiteral("Fuel & energy")});
        harness.saveScreenshot(QStringLiteral("asset-inspector-insights"));

        QVERIFY(click(harness, QStringLiteral("asset-insights-utilisation")));
        QCOMPARE(insights->section(), QStringLiteral("utilisation"));
        QVERIFY(waitForObject(harness, QStringLiteral("asset-insights-value-Operating")));
        settlePostedWork();
        // Still one read: switching the section shows another part of the answer already held.
        QCOMPARE(sim.control().requestCount(path), reads + 1);
    }

    // A receiver's unregistered tags: read once its Bluetooth page is in front, ticked, then
    // handed to the enrolment screen over the map; a hidden screen drops the panel.
    void discoveriesOnTheBluetoothPage()
    {
        SimulatorFixture sim;
        sim.useAsAppPlatform();
        const auto restore = qScopeGuard([] { VantorelConfig::overrideForTesting(std::nullopt, std::nullopt); });
        SimClient client(sim, QStringLiteral("dispatch"));
        const QString receiverId = trackedAsset(sim);
        const QString path = QStringLiteral("/map-view/beacon-discoveries/");
        const int reads = sim.control().requestCount(path);
        DetailsFixture f(QSizeF(1280, 800), client.api.get(), {receiverId},
                         Json{{"client_id", "1"}, {"bluetooth_reader_capable", true}}, [&](ScreenHarness& map) {
                             map.account = MapViewScope(QUrl(sim.origin()), sim.account(QStringLiteral("dispatch")).websiteUserId);
                         });
        // The state exists because the asset is marked as a Bluetooth reader and there is a client
        // to ask through. It reads nothing until its page is in front.
        BeaconDiscoveriesState* discoveries = f.details.discoveries();
        QVERIFY(discoveries);
        QmlHarness harness(QSize(440, 900));
        QVERIFY(harness.loadInline(panelInNavigator, {{"details", QVariant::fromValue<QObject*>(&f.details)}}));
        settlePostedWork();
        QCOMPARE(sim.control().requestCount(path), reads);

        QVERIFY(click(harness, QStringLiteral("asset-inspector-bluetooth")));
        QVERIFY(waitForObject(harness, QStringLiteral("beacon-discoveries")));
        // Both parts are needed: not loading is also true before the read has begun, and the keys
        // show that tags have come.
        QVERIFY2(waitUntil([&] { return !discoveries->isLoading() && !discoveries->keys().isEmpty(); }),
                 qPrintable(discoveries->error()));
        QCOMPARE(sim.control().requestCount(path), reads + 1);
        const QUrlQuery query = sim.control().lastRequest(path).query;
        QCOMPARE(query.queryItemValue(QStringLiteral("receiver_id")), receiverId);
        QCOMPARE(query.queryItemValue(QStringLiteral("offset")), QStringLiteral("0"));
        // Leaving the page and coming back reads nothing more.
        QVERIFY(click(harness, QStringLiteral("asset-inspector-overview")));
        QVERIFY(click(harness, QStringLiteral("asset-inspector-bluetooth")));
        settlePostedWork();
        QCOMPARE(sim.control().requestCount(path), reads + 1);

        QVERIFY(harness.waitForFrame());
        auto* registerButton = qobject_cast<QQuickItem*>(waitForObject(harness, QStringLiteral("beacon-discoveries-register")));
        QVERIFY(registerButton && registerButton->isVisible());
        // Nothing is ticked yet, so the button is visible but off. The same button is looked at
        // again after one tick, when its text gives the number.
        QVERIFY(!registerButton->isEnabled());
        const QString first = discoveries->keys().first();
        QVERIFY(click(harness, QStringLiteral("beacon-discovery-") + first));
        QCOMPARE(discoveries->selection(), QStringList{first});
        QVERIFY(harness.waitForFrame());
        QVERIFY(registerButton->isEnabled());
        QCOMPARE(registerButton->property("text").toString(), QStringLiteral("Register selected (1)"));
        harness.saveScreenshot(QStringLiteral("asset-inspector-discoveries"));

        QVERIFY(click(harness, QStringLiteral("beacon-discoveries-register")));
        QVERIFY(waitForObject(harness, QStringLiteral("beacon-enrolment")));
        QVERIFY(click(harness, QStringLiteral("beacon-enrolment-back")));
        QVERIFY(waitUntil([&] { return !harness.findInWindow(QStringLiteral("beacon-enrolment")); }));
        // Leaving without saving keeps the ticks.
        QCOMPARE(discoveries->selection(), QStringList{first});

        // The tag is linked to an asset of the receiver's site, chosen in its own chooser.
        QVERIFY(click(harness, QStringLiteral("beacon-discoveries-register")));
        QObject* form = waitForObject(harness, QStringLiteral("beacon-enrolment"));
        QVERIFY(form);
        // Goes with its page once the tags are registered.
        QPointer<BeaconEnrollmentState> enrolment =
            qobject_cast<BeaconEnrollmentState*>(form->property("enrolment").value<QObject*>());
        QVERIFY(enrolment);
        QVERIFY2(waitUntil([&] { return enrolment->sitesLoaded(); }), qPrintable(enrolment->error()));
        int site = 0;
        // The simulator's data is read inside run(), which hands over the platform for the length
        // of the call. Just the number is carried out, not a pointer to the asset.
        sim.control().run([&](sim::PlatformSimulator& platform) {
            site = platform.fleet().asset(receiverId.toInt())->siteId;
        });
        QVERIFY(site > 0);
        enrolment->chooseSite(QString::number(site));
        QVERIFY(click(harness, QStringLiteral("beacon-enrolment-choose-0")));
        // The chooser must have ended its loading and the first row must be visible. Each look
        // asks for the chooser again, as it is null until it is open.
        QVERIFY2(waitUntil([&] {
                     return enrolment->chooser() && !enrolment->chooser()->isLoading()
                         && harness.findVisibleInWindow(QStringLiteral("beacon-asset-chooser-row-0"));
                 }),
                 qPrintable(enrolment->chooser() ? enrolment->chooser()->error() : QString()));
        // The row is copied before the click, because the click closes the chooser and its rows go
        // with it. The copy is compared below with what was sent.
        const Json chosen = enrolment->chooser()->rows().first();
        QVERIFY(click(harness, QStringLiteral("beacon-asset-chooser-row-0")));
        QVERIFY(waitUntil([&] { return !enrolment->chooser(); }));
        QVERIFY(enrolment->canSave());
        const QString enrol = QStringLiteral("/beacons/onboarding/enroll/");
        const int enrolments = sim.control().requestCount(enrol);
        QSignalSpy refreshed(&f.details, &AssetDetailsController::refreshRequested);
        QVERIFY(click(harness, QStringLiteral("beacon-enrolment-save")));
        // The page is gone when the save has succeeded. If the wait fails, the state may or may
        // not still exist, so it is tested before its error is read.
        QVERIFY2(waitUntil([&] { return !harness.findInWindow(QStringLiteral("beacon-enrolment")); }),
                 qPrintable(enrolment ? enrolment->error() : QString()));
        QCOMPARE(sim.control().requestCount(enrol), enrolments + 1);
        const Json sent = Json::parse(sim.control().lastRequest(enrol).body.toStdString());
        QVERIFY(sent["receiver_id"] == Json(receiverId.toStdString()));
        QCOMPARE(int(sent["tags"].size()), 1);
        // The asset in the request is the one from the chosen row, so the choice has really
        // travelled from the chooser into what is sent.
        QVERIFY(sent["tags"][0]["asset_id"] == chosen["id"]);
        // A registered tag changes what the map should show, so the controller asks for a refresh,
        // and the ticks that were kept on leaving without saving are now cleared.
        QVERIFY(waitUntil([&] { return !refreshed.isEmpty(); }));
        QVERIFY(waitUntil([&] { return discoveries->selection().isEmpty(); }));

        QSignalSpy dropped(&f.details, &AssetDetailsController::discoveriesChanged);
        f.map.setApp(Qt::ApplicationHidden, false);
        // Hiding the app takes the state away altogether, and discoveriesChanged tells the views,
        // which must not go on using it.
        QVERIFY(waitUntil([&] { return !f.details.discoveries(); }));
        QVERIFY(!dropped.isEmpty());
    }

    void recentMovementChoosesAWindow()
    {
        DetailsFixture f(QSizeF(1280, 800));
        QmlHarness harness(QSize(440, 760));
        QVERIFY(harness.loadInline(panelInNavigator, {{"details", QVariant::fromValue<QObject*>(&f.details)}}));
        QVERIFY(click(harness, QStringLiteral("asset-recent-movement")));
        QObject* thirty = waitForObject(harness, QStringLiteral("recent-movement-option-30"));
        QVERIFY(thirty);
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("recent-movement-menu"));
        // A menu entry reports "triggered" where a button reports "clicked", so click() cannot be
        // used for it.
        QVERIFY(QMetaObject::invokeMethod(thirty, "triggered"));
        QCOMPARE(f.map.screen->view().trailMinutes, 30);
        // The chosen window is set at once, but the trail is fetched, so it comes later. The badge
        // and the status sentence are read after it has arrived.
        QVERIFY(waitUntil([&] { return !f.map.screen->fleet().trail.isEmpty(); }));
        QVERIFY(waitUntil([&] { return f.details.movement()->badgeText() == QLatin1String("30m"); }));
        QCOMPARE(f.details.movement()->statusText(), QStringLiteral("Last 30 minutes · updates each minute"));
    }
};

} // namespace vantorel::testing

int main(int argc, char** argv)
{
    // Must exist before the test object and the first window, and outlive both. It is declared
    // first, so it is destroyed last.
    QGuiApplication app(argc, argv);
    vantorel::testing::AssetDetailsViewsTest test;
    // qExec returns the number of failed tests, so the process ends with 0 when every one has
    // passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_live_map_details_views.moc"
