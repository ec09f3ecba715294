/*
 * Drives the fleet panel's asset menu, its category and site flows, and the drop of a tile on a
 * group header. A choice goes from the menu through the panel to the asset-control factory and the
 * platform; the outcome comes back as a mapMessage sentence, a forced reload of the fleet, or
 * silence when the map has moved on. Fixtures set the fleet and the factory first, then start and
 * show the screen, and attach the panel last. Some use a factory that refuses and merely counts
 * its calls, others a lazily started simulator that the tests share.
 */
#include "asset_control/asset_control_access.h"
#include "fleet/asset_control_harness.h"
#include "live_map/fleet_panel/fleet_asset_menu.h"
#include "live_map/fleet_panel/fleet_panel_state.h"
#include "live_map/task_runner.h"
#include "live_map_screen/screen_harness.h"
#include "sim/sim_control.h"
#include "support/settle_posted_work.h"
#include "support/sim/sim_http.h"

#include <QSignalSpy>
#include <QTest>

namespace vantorel::testing {

namespace {

// An asset-control factory whose every client is refused with `sentence`.
AssetControlRepositoryFactory refusingFactory(int& calls, QString sentence)
{
    // The counter is captured by reference and must outlive the factory; the sentence is copied
    // into it.
    return [&calls, sentence]() -> QCoro::Task<std::unique_ptr<AssetControlRepository>> {
        // Counted before the refusal, so the number tells how often a client was asked for, not
        // how often one was obtained.
        ++calls;
        throw AssetControlException(sentence, AssetControlException::Flags{});
        // Never reached, but its co_return makes the lambda a coroutine. Without it the exception
        // would leave the call itself instead of arriving where the task is awaited.
        co_return std::unique_ptr<AssetControlRepository>();
    };
}

// Asset "1" in category 3 with a position, "2" without one.
void menuFleet(ScreenHarness& h)
{
    const qint64 now = h.clock.nowMs();
    // The second asset has neither position nor categories. Tests use it for entries that are
    // listed but disabled, and for history, which needs no position.
    h.client.standingFleet = QList<LiveMapAsset>{
        screenAsset(QStringLiteral("1"), now, -27.4, 153.0, {{"categories", {3}}}),
        LiveMapAsset::fromJson(QStringLiteral("2"), {{"name", "Asset 2"}, {"status", "normal"}, {"client_id", "5"}})};
}

// A shown screen over the menu fleet and its panel; with `refusal`, asset control is offered and
// every client it opens is refused with that sentence.
struct MenuFixture
{
    // Declared before the panel, so the panel is destroyed first, while the screen it was given
    // still exists. The factory keeps a reference to factoryCalls, so a fixture must stay where it
    // was built.
    ScreenHarness h;
    FleetPanelState panel;
    int factoryCalls = 0;

    explicit MenuFixture(std::optional<QString> refusal = std::nullopt)
    {
        menuFleet(h);
        if (refusal)
            h.inputs.createAssetControlRepository = refusingFactory(factoryCalls, *refusal);
        // The fleet and the factory are in place before this call, and the screen is handed to the
        // panel after it has been started and shown.
        h.start();
        h.show();
        panel.setScreen(h.screen.get());
    }

    FleetAssetMenu& menu() { return *panel.assetMenu(); }
};

// Asset "7" gives /native-asset-control/assets/7/. Faults and request counts are tied to this
// exact text, so it has to equal the path the menu's lookup requests, closing slash included.
QString settingsDetailPath(const QString& assetId)
{
    return QStringLiteral("/native-asset-control/assets/") + assetId + QLatin1Char('/');
}

// A shown screen over one demo asset of the simulator, with the asset control of `username` and,
// with `opener`, a settings opener that keeps what it was asked to open.
struct SettingsFixture
{
    // Declared first because the rest of the set-up asks it for an asset and a factory; it is also
    // destroyed last, after the panel and the screen.
    AssetControlHarness account;
    ScreenHarness h;
    FleetPanelState panel;
    QString assetId;
    QList<QUrl> opened;
    bool openedCurrent = false;

    SettingsFixture(SimulatorFixture& sim, const QString& username, int clientId, bool opener = true)
        : account(sim, username)
    {
        // Gives an empty id when the client has no asset, instead of failing on an index; a test
        // can then check for that.
        assetId = account.assetsOf(clientId, 1).value(0);
        h.client.standingFleet = QList<LiveMapAsset>{screenAsset(assetId, h.clock.nowMs())};
        h.inputs.createAssetControlRepository = account.factory();
        // The opener captures the fixture, which therefore must not move. It is left unset on
        // request, because its absence changes whether a lookup is made at all.
        if (opener)
            h.inputs.onOpenAssetSettings = [this](QUrl address, std::function<bool()> isCurrent) -> QCoro::Task<> {
                opened.append(address);
                // Asked at the moment of opening, so a test can tell whether the menu's request
                // still counted as current then.
                openedCurrent = isCurrent();
                co_return;
            };
        h.start();
        h.show();
        panel.setScreen(h.screen.get());
    }

    FleetAssetMenu& menu() { return *panel.assetMenu(); }
};

// A shown screen over two demo assets of client 1, both in category 3 on the platform and the
// map, with the admin's asset control.
struct AssignmentFixture
{
    AssetControlHarness admin;
    ScreenHarness h;
    FleetPanelState panel;
    QStringList ids;

    explicit AssignmentFixture(SimulatorFixture& sim)
        : admin(sim, QStringLiteral("admin"))
    {
        // Both assets are put into category 3 on the platform too. The simulator is shared, so an
        // earlier test may have left them with other categories.
        ids = admin.assetsOf(1, 2);
        const qint64 now = h.clock.nowMs();
        for (const QString& id : std::as_const(ids))
            admin.setCategories(id, {3});
        h.client.standingFleet =
            QList<LiveMapAsset>{screenAsset(ids.at(0), now, -27.4, 153.0, {{"categories", {3}}}),
                                screenAsset(ids.at(1), now, -27.5, 153.1, {{"categories", {3}}})};
        h.inputs.createAssetControlRepository = admin.factory();
        h.start();
        h.show();
        panel.setScreen(h.screen.get());
    }

    /// The fleet loads forced afresh, as the reload after a change is.
    int reloads() const { return int(h.client.bootstrapForces.count(true)); }
};

// Entries are maps wrapped in variants. An absent value gives an empty string, so a missing entry
// shows as a failed comparison with its label.
QString labelOf(const FleetAssetMenu& menu, const QString& value)
{
    for (const QVariant& item : menu.entries())
        if (item.toMap().value(QStringLiteral("value")).toString() == value)
            return item.toMap().value(QStringLiteral("label")).toString();
    return {};
}

// A spy holds one argument list per emission, and the sentence is the first argument. The result
// keeps the order in which the sentences were shown.
QStringList messagesOfAssetMenu(const QSignalSpy& spy)
{
    QStringList texts;
    for (const QList<QVariant>& call : spy)
        texts.append(call.first().toString());
    return texts;
}

} // namespace

class FleetAssetMenuTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_sim;

    // Starts the simulator on first use, so a run of tests that need only a refusing factory does
    // not start one.
    SimulatorFixture& sim()
    {
        if (!m_sim) {
            m_sim = std::make_unique<SimulatorFixture>();
            m_sim->useAsAppPlatform();
        }
        return *m_sim;
    }

private slots:
    // Runs after each test and data row. It looks at m_sim directly, because going through sim()
    // would start a simulator just to clear it.
    void cleanup()
    {
        if (m_sim)
            m_sim->control().clearFaults();
    }

    // A tile dropped on a category's group header adds that category on the platform, keeps
    // the asset's others, says so and reloads the fleet.
    void aDropAddsTheCategoryOnThePlatform()
    {
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QString id = admin.assetsOf(1, 1).first();
        // Sets the same categories on the platform as the map shows below, so the drop is judged
        // and saved from one starting point.
        admin.setCategories(id, {1, 5});
        ScreenHarness h;
        h.client.standingFleet =
            QList<LiveMapAsset>{screenAsset(id, h.clock.nowMs(), -27.4, 153.0, {{"categories", {1, 5}}})};
        h.inputs.createAssetControlRepository = admin.factory();
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        QSignalSpy messages(h.screen.get(), &LiveMapScreenState::mapMessage);
        const int reloads = int(h.client.bootstrapForces.size());
        // Dropping needs the key of the scope in which the drag began; with another key the panel
        // refuses.
        const QString key = panel.dragScopeKey();
        // The asset already has category 5, so that drop would add nothing, while category 4 is
        // new to it.
        QVERIFY(!panel.canDropOnGroup(id, QStringLiteral("category:5"), key));
        QVERIFY(panel.canDropOnGroup(id, QStringLiteral("category:4"), key));
        panel.dropOnGroup(id, QStringLiteral("category:4"), QStringLiteral("Pumps"), key);
        // The drop returns while the save is still running. Until it ends, the asset is listed as
        // being assigned and further category actions are off.
        QVERIFY(panel.assignmentAssetIds() == QStringList{id});
        QVERIFY(!panel.categoryActionsEnabled());
        QTRY_VERIFY(panel.assignmentAssetIds().isEmpty());
        // Categories 1 and 5 are kept and 4 is appended, so the save did not replace the list with
        // the new category alone.
        QCOMPARE(admin.categoriesOf(id), (QList<int>{1, 5, 4}));
        QCOMPARE(messagesOfAssetMenu(messages), QStringList{QStringLiteral("Added to Pumps.")});
        // The reload comes on its own some time after the save, so it is waited for.
        QTRY_VERIFY(h.client.bootstrapForces.size() > reloads);
        QVERIFY(panel.categoryActionsEnabled());
    }

    // While one flow runs its asset's row shows progress, and neither a drop, the menu nor a
    // direct call starts a second one; afterwards everything is offered again.
    void whileAFlowRunsNoOtherStarts()
    {
        AssignmentFixture f(sim());
        FleetPanelState& panel = f.panel;
        const QString first = f.ids.at(0);
        const QString other = f.ids.at(1);
        const QString key = panel.dragScopeKey();
        QSignalSpy messages(f.h.screen.get(), &LiveMapScreenState::mapMessage);
        // Both numbers are read before the flow starts, so that exactly one client and one save
        // can be proved afterwards.
        const int bulks = sim().control().requestCount(assetControlBulkPath);
        const int made = f.admin.clientsMade;
        // Starting runs the flow up to its first wait. By then it has asked for its client and
        // marked its asset, but it is not done.
        auto flow = start(panel.setAssetCategories({first}, QStringLiteral("4"), QStringLiteral("Pumps")));
        QVERIFY(!flow.isDone());
        QCOMPARE(f.admin.clientsMade, made + 1);
        QCOMPARE(panel.assignmentAssetIds(), QStringList{first});
        QVERIFY(!panel.categoryActionsEnabled());
        QVERIFY(!panel.canDropOnGroup(other, QStringLiteral("category:4"), key));
        FleetAssetMenu& menu = *panel.assetMenu();
        // The menu of another asset still opens during a flow; only its category and site entries
        // are disabled.
        QVERIFY(menu.openFor(other));
        QVERIFY(!menu.enabled(QStringLiteral("categories")));
        QVERIFY(!menu.enabled(QStringLiteral("site")));
        // Chosen all the same, or asked for directly: each ends at once without a client.
        QVERIFY(start(menu.chooseTask(QStringLiteral("site"))).isDone());
        panel.dropOnGroup(other, QStringLiteral("category:4"), QStringLiteral("Pumps"), key);
        QVERIFY(start(panel.setAssetCategories({other})).isDone());
        QVERIFY(start(panel.setAssetSite({other})).isDone());
        // Had one of the four attempts got through, another client would have been made or the
        // listed asset would have changed.
        QCOMPARE(f.admin.clientsMade, made + 1);
        QCOMPARE(panel.assignmentAssetIds(), QStringList{first});

        // Waits for the flow and raises any exception it ended with.
        flow.get();
        // The first asset has 4 added to its 3, and the other is untouched although four attempts
        // named it.
        QCOMPARE(f.admin.categoriesOf(first), (QList<int>{3, 4}));
        QCOMPARE(f.admin.categoriesOf(other), QList<int>{3});
        QCOMPARE(sim().control().requestCount(assetControlBulkPath), bulks + 1);
        QCOMPARE(messagesOfAssetMenu(messages), QStringList{QStringLiteral("Added to Pumps.")});
        QVERIFY(panel.assignmentAssetIds().isEmpty());
        QVERIFY(panel.categoryActionsEnabled());
        QVERIFY(panel.canDropOnGroup(other, QStringLiteral("category:4"), key));
        // The menu is opened again before its entries are asked about, so they are judged after
        // the flow has ended.
        QVERIFY(menu.openFor(other));
        QVERIFY(menu.enabled(QStringLiteral("categories")));
        QVERIFY(menu.enabled(QStringLiteral("site")));
        // An empty choice closes the menu without carrying anything out.
        QVERIFY(start(menu.chooseTask(QString())).isDone());
    }

    // A flow whose map moved on while its session opened saves nothing, says nothing and does
    // not reload, even once the map is back as it was.
    void aFlowWhoseMapMovedOnEndsWithoutAWord_data()
    {
        // The map comes back in the first row and stays away in the second, which is why the last
        // check of the test differs between them.
        QTest::addColumn<QString>("change");
        QTest::newRow("hidden and shown again") << "hidden";
        QTest::newRow("the panel let go of the screen") << "released";
    }
    void aFlowWhoseMapMovedOnEndsWithoutAWord()
    {
        QFETCH(QString, change);
        AssignmentFixture f(sim());
        const QString id = f.ids.at(0);
        QSignalSpy messages(f.h.screen.get(), &LiveMapScreenState::mapMessage);
        const int bulks = sim().control().requestCount(assetControlBulkPath);
        const int reloads = f.reloads();
        auto flow = start(f.panel.setAssetCategories({id}, QStringLiteral("4"), QStringLiteral("Pumps")));
        // The flow must still be waiting when the map changes, or the row would prove nothing.
        QVERIFY(!flow.isDone());
        if (change == QLatin1String("hidden")) {
            // Turning the ticker off hides the map. The posted work is run before it is turned on
            // again, so that the panel really sees both changes.
            f.h.screen->setTickerEnabled(false);
            settlePostedWork();
            f.h.screen->setTickerEnabled(true);
            settlePostedWork();
        } else {
            f.panel.setScreen(nullptr);
        }
        // The stale flow must end normally: an exception would be raised here and fail the test.
        flow.get();
        // The pointers turn null when their clients are destroyed, so this waits until the
        // abandoned session has let go of its client.
        QVERIFY(waitUntil([&] {
            return std::all_of(f.admin.clients.cbegin(), f.admin.clients.cend(),
                               [](const QPointer<LiveMapApi>& c) { return c.isNull(); });
        }));
        QVERIFY(messagesOfAssetMenu(messages).isEmpty());
        // No save was sent, which is stronger than finding the categories unchanged afterwards.
        QCOMPARE(sim().control().requestCount(assetControlBulkPath), bulks);
        QCOMPARE(f.admin.categoriesOf(id), QList<int>{3});
        QCOMPARE(f.reloads(), reloads);
        QVERIFY(f.panel.assignmentAssetIds().isEmpty());
        // The actions return once the map is shown again, but a panel without a screen has nothing
        // to act on.
        QCOMPARE(f.panel.categoryActionsEnabled(), change == QLatin1String("hidden"));
    }

    // A save the platform refuses with a plain server error is reported, and the fleet is
    // reloaded all the same; a lost session signs in once, and a later one shows its sentence.
    void aFailedSaveIsReported_data()
    {
        // The expired column counts how often the screen was told of a lost session. With a server
        // error that is 0; with two lost sessions in a row it is 1.
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("expired");
        QTest::addColumn<bool>("reloaded");
        QTest::newRow("a server error")
            << 500
            << QStringList{"The save could not be confirmed. Reload the asset before trying again. Your changes have "
                           "been kept."}
            << 0 << true;
        QTest::newRow("session lost, twice")
            << 401 << QStringList{"Your session changed or expired. Reopen Asset Control."} << 1 << false;
    }
    void aFailedSaveIsReported()
    {
        QFETCH(int, status);
        QFETCH(QStringList, messages);
        QFETCH(int, expired);
        QFETCH(bool, reloaded);
        AssignmentFixture f(sim());
        QSignalSpy said(f.h.screen.get(), &LiveMapScreenState::mapMessage);
        const int reloads = f.reloads();
        // The fault sits on the bulk path alone, so the session opens as usual and it is the save
        // that fails.
        sim().control().failEndpoint(assetControlBulkPath, status, 2);
        run(f.panel.setAssetCategories({f.ids.at(0)}, QStringLiteral("4"), QStringLiteral("Pumps")));
        f.h.frame();
        QCOMPARE(f.reloads() > reloads, reloaded);
        // The first lost session shows no sentence, because it triggers the sign-in instead. The
        // second flow loses its session too and now shows the sentence, without another sign-in.
        if (status == 401) {
            QCOMPARE(messagesOfAssetMenu(said), QStringList());
            run(f.panel.setAssetCategories({f.ids.at(1)}, QStringLiteral("4"), QStringLiteral("Pumps")));
            f.h.frame();
        }
        QCOMPARE(messagesOfAssetMenu(said), messages);
        QCOMPARE(f.h.sessionExpiredCalls, expired);
        // Neither row may leave category 4 behind on the platform.
        QCOMPARE(f.admin.categoriesOf(f.ids.at(0)), QList<int>{3});
        QVERIFY(f.panel.assignmentAssetIds().isEmpty());
    }

    // Above 100 assets neither session opens, and no asset-control client is made.
    void moreThanAHundredAssetsAreRefused_data()
    {
        // Runs the same refusal through both flows, since categories and site each have their own
        // entry point.
        QTest::addColumn<bool>("site");
        QTest::newRow("categories") << false;
        QTest::newRow("site") << true;
    }
    void moreThanAHundredAssetsAreRefused()
    {
        QFETCH(bool, site);
        ScreenHarness h;
        QStringList ids;
        QList<LiveMapAsset> fleet;
        // One asset more than the limit. The latitude grows by 0.001 each time, from -27.399 for
        // asset 1 to -27.299 for asset 101, so no two share a position.
        for (int i = 1; i <= 101; ++i) {
            ids.append(QString::number(i));
            fleet.append(screenAsset(ids.last(), h.clock.nowMs(), -27.4 + i * 0.001, 153.0));
        }
        h.client.standingFleet = fleet;
        int calls = 0;
        h.inputs.createAssetControlRepository = refusingFactory(calls, QStringLiteral("No."));
        h.start();
        h.show();
        FleetPanelState panel;
        panel.setScreen(h.screen.get());
        // Waits until the screen holds the last asset. A flow naming an asset the map lacks ends
        // in silence, so the expected sentence would not appear.
        QTRY_VERIFY(h.screen->assetById(ids.last()));
        QSignalSpy said(h.screen.get(), &LiveMapScreenState::mapMessage);
        run(site ? panel.setAssetSite(ids) : panel.setAssetCategories(ids));
        QCOMPARE(messagesOfAssetMenu(said), QStringList{QStringLiteral("Choose between 1 and 100 distinct assets.")});
        // The number is checked before the factory is asked. Otherwise the factory's own sentence
        // would be shown and counted.
        QCOMPARE(calls, 0);
        QVERIFY(panel.categoryActionsEnabled());
        QVERIFY(panel.assignmentAssetIds().isEmpty());
    }

    // A flow for an asset the map does not hold is stale from its start: it ends at once,
    // without a client or a word, and the next one may start.
    void aFlowForAnAssetTheMapDoesNotHoldEndsSilently()
    {
        MenuFixture f(QStringLiteral("No."));
        QSignalSpy said(f.h.screen.get(), &LiveMapScreenState::mapMessage);
        QVERIFY(start(f.panel.setAssetCategories({QStringLiteral("99")})).isDone());
        // One unknown asset is enough to make the whole flow stale, even beside one that the map
        // holds.
        QVERIFY(start(f.panel.setAssetSite({QStringLiteral("1"), QStringLiteral("99")})).isDone());
        QVERIFY(messagesOfAssetMenu(said).isEmpty());
        QCOMPARE(f.factoryCalls, 0);
        QVERIFY(f.panel.assignmentAssetIds().isEmpty());
        QVERIFY(f.panel.categoryActionsEnabled());
        // The same fixture now gets as far as the factory, so the silence before was due to the
        // unknown asset and not to a panel that refuses everything.
        run(f.panel.setAssetCategories({QStringLiteral("1")}));
        QCOMPARE(f.factoryCalls, 1);
        QCOMPARE(messagesOfAssetMenu(said), QStringList{QStringLiteral("No.")});
    }

    void theMenuListsWhatTheAssetAndAccountAllow_data()
    {
        QTest::addColumn<bool>("assetControl");
        QTest::addColumn<QString>("assetId");
        QTest::addColumn<bool>("followFirst");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("disabled");
        QTest::addColumn<QString>("followLabel");
        // The history entries always lead and are always enabled; without a settings opener no
        // settings action is looked up, so "Asset settings" never shows.
        const QStringList plain{"history", "tripsAndStops", "follow", "favourite", "details", "copy"};
        // Asset control adds the category and site entries between details and copy. The lists are
        // compared in order, so a moved entry fails as well.
        const QStringList full{"history", "tripsAndStops", "follow", "favourite",
                               "details", "categories",    "site",   "copy"};
        QTest::newRow("no asset control") << false << "1" << false << plain << QStringList{} << "Follow asset";
        QTest::newRow("asset control") << true << "1" << false << full << QStringList{} << "Follow asset";
        // Without a position, follow and copy stay in the menu but are disabled; they are not left
        // out.
        QTest::newRow("no position") << false << "2" << false << plain << QStringList{"follow", "copy"}
                                     << "Follow asset";
        QTest::newRow("followed") << true << "1" << true << full << QStringList{} << "Stop following";
    }
    void theMenuListsWhatTheAssetAndAccountAllow()
    {
        QFETCH(bool, assetControl);
        QFETCH(QString, assetId);
        QFETCH(bool, followFirst);
        QFETCH(QStringList, values);
        QFETCH(QStringList, disabled);
        QFETCH(QString, followLabel);
        // Having a factory is what offers asset control, even one that refuses each client,
        // because listing the entries makes none.
        MenuFixture f(assetControl ? std::optional<QString>(QStringLiteral("No.")) : std::nullopt);
        ScreenHarness& h = f.h;
        FleetPanelState& panel = f.panel;
        int& factoryCalls = f.factoryCalls;
        QCOMPARE(panel.assetActionsShown(), assetControl);
        // Followed before the menu opens, so that the label can be checked in its changed form.
        if (followFirst)
            h.screen->toggleFollow(assetId);
        FleetAssetMenu& menu = *panel.assetMenu();
        QVERIFY(menu.openFor(assetId));
        QCOMPARE(menu.values(), values);
        for (const QString& value : values)
            QCOMPARE(menu.enabled(value), !disabled.contains(value));
        QCOMPARE(labelOf(menu, QStringLiteral("follow")), followLabel);
        QCOMPARE(labelOf(menu, QStringLiteral("history")), QStringLiteral("Location history"));
        QCOMPARE(labelOf(menu, QStringLiteral("tripsAndStops")), QStringLiteral("Trips & stops"));
        QCOMPARE(factoryCalls, 0);
    }

    // The settings action is looked up before the popup shows; only a found action lists the
    // entry, and a refusal of the function or of the asset says nothing.
    void theSettingsEntryFollowsTheLookup_data()
    {
        // A status of 0 plants no fault. The message column is empty wherever the menu must stay
        // silent.
        QTest::addColumn<QString>("username");
        QTest::addColumn<int>("clientId");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("opener");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("message");
        QTest::newRow("a superuser") << "admin" << 1 << 0 << true << true << QString();
        // The lookup runs without a fault here, yet the entry is not listed and nothing is said.
        QTest::newRow("a planner") << "planner" << 2 << 0 << true << false << QString();
        QTest::newRow("forbidden") << "admin" << 1 << 403 << true << false << QString();
        QTest::newRow("unavailable") << "admin" << 1 << 501 << true << false << QString();
        // Of the planted statuses only the server error is told to the user; 403 and 501 just
        // leave the entry out.
        QTest::newRow("a server error") << "admin" << 1 << 500 << true << false
                                        << "Could not load Asset Control. Check your connection and try again.";
        QTest::newRow("no settings opener") << "admin" << 1 << 0 << false << false << QString();
    }
    void theSettingsEntryFollowsTheLookup()
    {
        QFETCH(QString, username);
        QFETCH(int, clientId);
        QFETCH(int, status);
        QFETCH(bool, opener);
        QFETCH(bool, listed);
        QFETCH(QString, message);
        SettingsFixture f(sim(), username, clientId, opener);
        QVERIFY(!f.assetId.isEmpty());
        const QString path = settingsDetailPath(f.assetId);
        // Planted before the menu is opened, because opening it starts the lookup.
        if (status)
            sim().control().failEndpoint(path, status, 3);
        FleetAssetMenu& menu = f.menu();
        QSignalSpy shown(&menu, &FleetAssetMenu::showRequested);
        QSignalSpy messages(f.h.screen.get(), &LiveMapScreenState::mapMessage);
        const int before = sim().control().requestCount(path);
        QVERIFY(menu.openFor(f.assetId));
        // With an opener the call reports success although the popup has not been requested yet;
        // the menu waits for the lookup.
        if (opener) {
            // Preparing: the row shows progress, no popup yet and no second menu.
            QCOMPARE(menu.loadingId(), f.assetId);
            QCOMPARE(shown.count(), 0);
            QVERIFY(!menu.openFor(f.assetId));
        }
        // The popup comes in each row, also after a failed lookup: the settings entry may be
        // missing, but the menu is not withheld.
        QTRY_COMPARE(shown.count(), 1);
        QVERIFY(menu.isOpen());
        QVERIFY(menu.loadingId().isEmpty());
        QCOMPARE(menu.values().contains(QStringLiteral("settings")), listed);
        // The category entry depends on asset control and not on the lookup, so it is there
        // whatever the lookup gave.
        QVERIFY(menu.values().contains(QStringLiteral("categories")));
        QCOMPARE(messagesOfAssetMenu(messages), message.isEmpty() ? QStringList() : QStringList{message});
        // Without an opener no request is sent at all, and with one at least one is.
        QCOMPARE(sim().control().requestCount(path) > before, opener);
        run(menu.chooseTask(QString()));
        QVERIFY(!menu.isOpen());
    }

    // Choosing the entry looks the action up again and opens its page, or says why not.
    void choosingAssetSettingsOpensItsPage_data()
    {
        // 0 leaves the platform as it was, 1 takes the settings action out of its reply, and 2
        // answers with 403.
        QTest::addColumn<int>("afterShown");
        QTest::addColumn<QString>("message");
        QTest::newRow("still permitted") << 0 << QString();
        QTest::newRow("the action went") << 1 << "You do not have permission to open asset settings.";
        QTest::newRow("refused") << 2 << "You do not have permission to view these assets.";
    }
    void choosingAssetSettingsOpensItsPage()
    {
        QFETCH(int, afterShown);
        QFETCH(QString, message);
        SettingsFixture f(sim(), QStringLiteral("admin"), 1);
        FleetAssetMenu& menu = f.menu();
        QSignalSpy shown(&menu, &FleetAssetMenu::showRequested);
        QSignalSpy messages(f.h.screen.get(), &LiveMapScreenState::mapMessage);
        QVERIFY(menu.openFor(f.assetId));
        // The change must fall between the two lookups. Made before the popup, it would alter the
        // first one and the entry would not be listed.
        QTRY_COMPARE(shown.count(), 1);
        QVERIFY(menu.enabled(QStringLiteral("settings")));
        const QString path = settingsDetailPath(f.assetId);
        if (afterShown == 1) {
            // The platform's own detail of the asset, its settings action gone meanwhile.
            const SimHttpReply read = simHttp(
                sim(), "GET", path, {{"Cookie", "sessionid=" + f.account.session.value.value_or(QString()).toUtf8()}});
            QCOMPARE(read.status, 200);
            Json body = decodeJson(read.body);
            // Copies the actions except the one keyed settings, so the rest of the planted reply
            // stays as the platform gave it.
            Json kept = Json::array();
            for (const Json& action : body.at("actions"))
                if (action.at("key") != "settings")
                    kept.push_back(action);
            // Proves that an action was really taken out; otherwise the row would repeat the
            // permitted case.
            QVERIFY(kept.size() < body.at("actions").size());
            body["actions"] = kept;
            sim().control().answerRaw(path, rawJson(QByteArray::fromStdString(body.dump())));
        } else if (afterShown == 2) {
            sim().control().failEndpoint(path, 403);
        }
        // The entry is listed from the first lookup, so only the second can notice that permission
        // has gone.
        run(menu.chooseTask(QStringLiteral("settings")));
        QVERIFY(!menu.isOpen());
        QVERIFY(menu.loadingId().isEmpty());
        if (message.isEmpty()) {
            QCOMPARE(f.opened, QList<QUrl>{QUrl(QStringLiteral("/asset_settings/?asset_id=") + f.assetId)});
            // The flow was still current when the opener asked, since the map had stayed in place.
            QVERIFY(f.openedCurrent);
            QVERIFY(messagesOfAssetMenu(messages).isEmpty());
        } else {
            // A refusal must stop short of the opener and not open the page beside the sentence.
            QVERIFY(f.opened.isEmpty());
            QCOMPARE(messagesOfAssetMenu(messages), QStringList{message});
        }
    }

    // Hiding the map while the lookup runs drops the menu: its popup never shows, and a new
    // menu opens once the map is back.
    void aMenuThatGoesStaleDuringItsLookupNeverShows()
    {
        SettingsFixture f(sim(), QStringLiteral("admin"), 1);
        FleetAssetMenu& menu = f.menu();
        const QString path = settingsDetailPath(f.assetId);
        // Holds the reply back, so the map can be hidden while the lookup is under way.
        sim().control().delayEndpoint(path, 600, 2);
        QSignalSpy shown(&menu, &FleetAssetMenu::showRequested);
        QSignalSpy messages(f.h.screen.get(), &LiveMapScreenState::mapMessage);
        const int before = sim().control().requestCount(path);
        QVERIFY(menu.openFor(f.assetId));
        // Makes sure that the first lookup has reached the platform before the map is hidden.
        QTRY_VERIFY(sim().control().requestCount(path) > before);
        f.h.screen->setTickerEnabled(false);
        settlePostedWork();
        // The menu is dropped as soon as the map is hidden, without waiting for the delayed reply.
        QVERIFY(!menu.isOpen());
        QVERIFY(menu.loadingId().isEmpty());
        f.h.screen->setTickerEnabled(true);
        settlePostedWork();
        // Opens for the same asset, so a late reply to the first lookup carries the very id that
        // the new menu is loading.
        QVERIFY(menu.openFor(f.assetId));
        QTRY_COMPARE(shown.count(), 1);
        // The second menu makes a lookup of its own and does not take over the abandoned one, so
        // at least two requests arrive.
        QTRY_VERIFY(sim().control().requestCount(path) >= before + 2);
        QVERIFY(menu.isOpen());
        QVERIFY(menu.values().contains(QStringLiteral("settings")));
        QVERIFY(messagesOfAssetMenu(messages).isEmpty());
        run(menu.chooseTask(QString()));
    }

    void oneMenuAtATime()
    {
        MenuFixture f;
        FleetPanelState& panel = f.panel;
        FleetAssetMenu& menu = *panel.assetMenu();
        // No opener is set in this fixture, so no lookup comes first and the menu is open at once.
        QVERIFY(menu.openFor(QStringLiteral("1")));
        // A right click on another row while it is open opens nothing.
        QVERIFY(!menu.openFor(QStringLiteral("2")));
        // The refused call leaves the open menu on its own asset, so a choice made now still acts
        // on asset 1.
        QCOMPARE(menu.assetId(), QStringLiteral("1"));
        run(menu.chooseTask(QString()));
        QVERIFY(!menu.isOpen());
        QVERIFY(menu.openFor(QStringLiteral("2")));
        // An asset the map does not hold has no menu.
        run(menu.chooseTask(QString()));
        QVERIFY(!menu.openFor(QStringLiteral("99")));
    }

    void hidingTheMapDropsTheMenuAndItsChoice()
    {
        MenuFixture f;
        ScreenHarness& h = f.h;
        FleetPanelState& panel = f.panel;
        FleetAssetMenu& menu = *panel.assetMenu();
        // This signal asks the popup to close. The menu's own state ends at the same time and does
        // not wait for the popup to do so.
        QSignalSpy closing(&menu, &FleetAssetMenu::closeRequested);
        QVERIFY(menu.openFor(QStringLiteral("1")));
        h.screen->setTickerEnabled(false);
        settlePostedWork();
        QCOMPARE(closing.count(), 1);
        QVERIFY(!menu.isOpen());
        // The popup closing late with a choice carries nothing out.
        run(menu.chooseTask(QStringLiteral("follow")));
        // The choice came after the menu had been dropped, so nothing may be followed.
        QVERIFY(!h.screen->selection().followedId);
        h.screen->setTickerEnabled(true);
        settlePostedWork();
        QVERIFY(menu.openFor(QStringLiteral("1")));
    }

    void choicesRunOnTheirAsset_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("follow") << "follow";
        QTest::newRow("details") << "details";
        QTest::newRow("disabled copy") << "copy";
    }
    void choicesRunOnTheirAsset()
    {
        QFETCH(QString, value);
        MenuFixture f;
        ScreenHarness& h = f.h;
        FleetPanelState& panel = f.panel;
        QSignalSpy messages(h.screen.get(), &LiveMapScreenState::mapMessage);
        FleetAssetMenu& menu = *panel.assetMenu();
        // The copy row needs the asset without a position, since that is where copying is
        // disabled.
        const QString assetId = value == u"copy" ? QStringLiteral("2") : QStringLiteral("1");
        QVERIFY(menu.openFor(assetId));
        run(menu.chooseTask(value));
        // Choosing a disabled entry closes the menu as well, although nothing is carried out.
        QVERIFY(!menu.isOpen());
        const LiveMapScreenSelection& selection = h.screen->selection();
        // Both fields are compared in each row: following must not select the asset, showing
        // details must not follow it, and the disabled copy must do neither.
        QCOMPARE(selection.followedId, value == u"follow" ? std::optional<QString>(assetId) : std::nullopt);
        QCOMPARE(selection.selectedId, value == u"details" ? std::optional<QString>(assetId) : std::nullopt);
        // Copying an asset without a position is not offered, so nothing is said.
        QVERIFY(messagesOfAssetMenu(messages).isEmpty());
    }

    // The history entries ask the screen for the asset's history on their panel; the menu of a
    // hidden map carries neither out.
    void theHistoryEntriesAskForTheAssetsHistory_data()
    {
        // The panel type travels as int, and -1 means that no request is expected.
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<int>("panel");
        QTest::newRow("location history") << "history" << false << int(HistoryPanelType::Gauges);
        QTest::newRow("trips and stops") << "tripsAndStops" << false << int(HistoryPanelType::TripsAndStops);
        QTest::newRow("hidden map") << "history" << true << -1;
    }
    void theHistoryEntriesAskForTheAssetsHistory()
    {
        QFETCH(QString, value);
        QFETCH(bool, hidden);
        QFETCH(int, panel);
        MenuFixture f;
        QList<QPair<QString, HistoryPanelType>> asked;
        connect(f.h.screen.get(), &LiveMapScreenState::historyRequested, this,
                [&](const QString& id, HistoryPanelType type) {
                    asked.append({id, type});
                });
        FleetAssetMenu& menu = f.menu();
        // This asset has no position, which shows that its history can be asked for regardless.
        QVERIFY(menu.openFor(QStringLiteral("2")));
        if (hidden) {
            f.h.screen->setTickerEnabled(false);
            settlePostedWork();
        }
        run(menu.chooseTask(value));
        QVERIFY(!menu.isOpen());
        if (panel < 0) {
            QVERIFY(asked.isEmpty());
        } else {
            QCOMPARE(asked.size(), 1);
            QCOMPARE(asked.first().first, QStringLiteral("2"));
            QCOMPARE(int(asked.first().second), panel);
        }
        // Asking for the history must not select the asset as a side effect.
        QVERIFY(f.h.screen->selection().selectedId == std::nullopt);
    }

    // The refusal comes from opening the client, before anything could be saved. Its sentence must
    // reach the user word for word, and the panel must be ready for another flow afterwards.
    void anAssignmentRefusalIsShownAndEndsTheFlow()
    {
        MenuFixture f(QStringLiteral("Category editing is unavailable for this account."));
        ScreenHarness& h = f.h;
        FleetPanelState& panel = f.panel;
        int& factoryCalls = f.factoryCalls;
        QSignalSpy messages(h.screen.get(), &LiveMapScreenState::mapMessage);
        FleetAssetMenu& menu = *panel.assetMenu();
        QVERIFY(menu.openFor(QStringLiteral("1")));
        QVERIFY(menu.enabled(QStringLiteral("categories")));
        // The entry is enabled because asset control is offered; that the account is refused shows
        // only once a client is asked for.
        run(menu.chooseTask(QStringLiteral("categories")));
        QCOMPARE(factoryCalls, 1);
        QCOMPARE(messagesOfAssetMenu(messages),
                 QStringList{QStringLiteral("Category editing is unavailable for this account.")});
        QVERIFY(!menu.isOpen());
        QVERIFY(panel.categoryActionsEnabled());
        QVERIFY(panel.assignmentAssetIds().isEmpty());
    }

    // The first row is the accepted case, and the others each break a condition of it: the
    // category is new to the asset, the scope is the same, the map holds the asset, the group is a
    // category, and asset control is offered.
    void aDropIsTakenOnlyWhereItAddsACategory_data()
    {
        QTest::addColumn<bool>("assetControl");
        QTest::addColumn<QString>("assetId");
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("sameScope");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("a new category") << true << "1"
                                        << "category:4" << true << true;
        QTest::newRow("a category it has") << true << "1"
                                           << "category:3" << true << false;
        // The asset has no category at all, yet the uncategorised group is no target because there
        // is nothing to add.
        QTest::newRow("uncategorised") << true << "2"
                                       << "category:uncategorised" << true << false;
        QTest::newRow("another scope") << true << "1"
                                       << "category:4" << false << false;
        QTest::newRow("an asset not on the map") << true << "99"
                                                 << "category:4" << true << false;
        QTest::newRow("a distance band") << true << "1"
                                         << "distance:0" << true << false;
        QTest::newRow("no asset control") << false << "1"
                                          << "category:4" << true << false;
    }
    void aDropIsTakenOnlyWhereItAddsACategory()
    {
        QFETCH(bool, assetControl);
        QFETCH(QString, assetId);
        QFETCH(QString, group);
        QFETCH(bool, sameScope);
        QFETCH(bool, accepted);
        MenuFixture f(assetControl ? std::optional<QString>(QStringLiteral("No.")) : std::nullopt);
        FleetPanelState& panel = f.panel;
        int& factoryCalls = f.factoryCalls;
        // An appended letter is enough to stand for a drag begun in another scope, since the key
        // has to match.
        const QString key = sameScope ? panel.dragScopeKey() : panel.dragScopeKey() + QStringLiteral("x");
        QCOMPARE(panel.canDropOnGroup(assetId, group, key), accepted);
        // Called for refused rows as well: the drop makes the same decision itself and does not
        // rely on the caller having asked first.
        panel.dropOnGroup(assetId, group, QStringLiteral("Pumps"), key);
        // Lets the flow that an accepted drop starts run on before its factory call is counted.
        settlePostedWork();
        QCOMPARE(factoryCalls, accepted ? 1 : 0);
    }
};

std::unique_ptr<QObject> makeFleetAssetMenuTest()
{
    return std::make_unique<FleetAssetMenuTest>();
}

} // namespace vantorel::testing

#include "test_fleet_asset_menu.moc"
