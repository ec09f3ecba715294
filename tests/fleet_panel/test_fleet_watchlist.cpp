/*
 * Drives the watchlist filter of the live map from rules to screen text, with the test standing in
 * for whoever supplies the readings. A WatchlistScreen hooks the screen's fetch, so each request
 * becomes a WatchlistLoad that stays open until a test answers or fails it by its index; posted
 * work is then settled and the results are read from the screen, the fleet panel and its controls.
 * The tests check when loads start, when readings are kept or dropped, and how the chips, the
 * resets and the power choice act on the same filters. Time comes from the harness clock, so
 * minute reloads and blink phases are stepped by hand.
 */
#include "core/one_shot.h"
#include "live_map/client/live_map_controller.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/fleet/map_fleet_search_filter.h"
#include "live_map/fleet/map_watchlist_facts.h"
#include "live_map/fleet_panel/fleet_panel_state.h"
#include "live_map/fleet_panel/fleet_stats_panel_state.h"
#include "live_map/fleet_panel/fleet_status_filter_chips.h"
#include "live_map/fleet_panel/fleet_watchlist_controls.h"
#include "live_map/task_runner.h"
#include "live_map_screen/screen_harness.h"
#include "support/settle_posted_work.h"

#include <QColor>
#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace vantorel::testing {

namespace {

/// One readings load the screen asked for; it waits until the test answers it.
struct WatchlistLoad
{
    std::optional<QString> websiteUserId;
    // Handed over by the screen and called by the tests to learn whether it still wants this load;
    // it turns false once the rules are cleared while the load runs.
    std::function<bool()> isCurrent;
    // One "client:asset" entry for each asset asked about, in the order asked, such as "5:1"; an
    // asset without a client would give ":1".
    QStringList pairs;
    // The waiting coroutine holds a copy of this, so copies have to share one state for set() or
    // fail() here to wake it.
    OneShot<NativeWatchlistFactsSnapshot> answer;
};

// The parameter is taken by value because a coroutine keeps its own copy in its frame; a reference
// could dangle while the task is suspended. A failure set on the one-shot comes out of the
// co_await as an exception and so reaches the screen through the task.
QCoro::Task<NativeWatchlistFactsSnapshot> awaitAnswer(OneShot<NativeWatchlistFactsSnapshot> answer)
{
    co_return co_await answer;
}

// Voltage of at least 12: asset 1 passes with its 13 V, and asset 2, which has no readings, can be
// neither passed nor refused.
const QList<MapWatchlistRule> voltageRule{
    MapWatchlistRule(MapWatchlistField::voltage, MapWatchlistOperator::gte, Json(12))};

/// A shown map of assets 1 and 2 whose watchlist readings come from the test, with its fleet
/// panel and the panel's watchlist controls.
struct WatchlistScreen
{
    // The order of these members matters: they are destroyed from the last to the first, so the
    // controls go before the panel they point to, and the panel before the harness that owns the
    // screen.
    ScreenHarness h;
    QList<std::shared_ptr<WatchlistLoad>> loads;
    std::unique_ptr<FleetPanelState> panel;
    std::unique_ptr<FleetWatchlistControls> controls;

    // setUp runs before the harness starts, so a test can change what the map will load, for
    // example empty the fleet.
    explicit WatchlistScreen(const std::function<void(ScreenHarness&)>& setUp = {})
    {
        if (setUp)
            setUp(h);
        // The lambda keeps this, so the object has to stay where it was built; its unique_ptr
        // members and its declared destructor rule out both copying and moving.
        h.inputs.fetchWatchlistFacts = [this](std::optional<QString> user, std::function<bool()> isCurrent,
                                              QList<LiveMapAsset> assets) {
            // Shared ownership lets the list and the code that settles a load refer to the same
            // entry, even when the list grows and moves its elements.
            auto load = std::make_shared<WatchlistLoad>();
            load->websiteUserId = std::move(user);
            load->isCurrent = std::move(isCurrent);
            for (const LiveMapAsset& asset : assets)
                load->pairs.append(asset.clientId().value_or(QString()) + u':' + asset.assetId());
            // The position in this list is the number that answer() and fail() take: 0 is the
            // first request, 1 the next. The load is listed before its task is returned, so a test
            // can count it while it is still waiting.
            loads.append(load);
            return awaitAnswer(load->answer);
        };
        h.start();
        h.show();
        panel = std::make_unique<FleetPanelState>();
        // Panel and controls are given plain pointers and own nothing here, so the screen has to
        // exist by now; that is why both are made after start() and show().
        panel->setScreen(h.screen.get());
        controls = std::make_unique<FleetWatchlistControls>();
        controls->setPanel(panel.get());
    }

    ~WatchlistScreen()
    {
        // Loads left waiting end here, so that no coroutine outlives the test.
        for (const std::shared_ptr<WatchlistLoad>& load : std::as_const(loads))
            load->answer.fail(std::make_exception_ptr(LiveMapException(QStringLiteral("Gone."))));
        // Runs the woken coroutines while the harness, the panel and the controls are still alive,
        // since members are destroyed only after this body ends.
        settlePostedWork();
    }

    /// Readings taken now: asset 1 at 13 V, asset 2 without any.
    NativeWatchlistFactsSnapshot readings() const
    {
        // The harness clock sets the time, not the system clock, so the age of the readings agrees
        // with what the screen takes as now, even after a test has advanced it.
        const QString now = QDateTime::fromMSecsSinceEpoch(h.clock.nowMs(), Qt::UTC).toString(Qt::ISODateWithMs);
        // Of these values voltageRule looks only at the voltage, and 13.0 meets its limit of 12.
        const Json one{{"asset_id", "1"},       {"fresh", true},       {"observed_at", now.toStdString()},
                       {"ignition", true},      {"movement", false},   {"idling", false},
                       {"idle_since", nullptr}, {"speed", 0.0},        {"voltage", 13.0},
                       {"fuel_percent", nullptr}};
        QHash<QString, MapWatchlistFacts> facts;
        // Only asset 1 gets an entry. Any other asset in the fleet counts as unknown, so the
        // expected unknown count is the fleet's size less one: 1 for two assets, 2 for three.
        facts.insert(QStringLiteral("1"), MapWatchlistFacts::fromJson(one, 15));
        return NativeWatchlistFactsSnapshot(mapWatchlistTime(QDateTime::fromMSecsSinceEpoch(h.clock.nowMs(), Qt::UTC)),
                                            facts, h.clock);
    }

    void answer(qsizetype load)
    {
        // The readings are built at this moment, so a load answered after the clock moved carries
        // the later time.
        loads.at(load)->answer.set(readings());
        // The screen takes the answer in posted work; settling it here lets a test check the
        // outcome on its next line.
        settlePostedWork();
    }

    void fail(qsizetype load, const LiveMapException& failure)
    {
        // The failure surfaces at the co_await in awaitAnswer, the same way a failed request would
        // reach the screen.
        loads.at(load)->answer.fail(std::make_exception_ptr(failure));
        settlePostedWork();
    }

    void applyRules(const QList<MapWatchlistRule>& rules = voltageRule)
    {
        h.screen->applyWatchlistRules(rules);
        // After this the load has been asked for but not answered, which is the state several
        // tests start from.
        settlePostedWork();
    }

    QStringList candidateIds() const
    {
        // Ids keep the order in which the screen gives its candidates, so comparing them checks
        // the order as well as the members.
        QStringList ids;
        for (const LiveMapAsset& asset : h.screen->filteredCandidates())
            ids.append(asset.assetId());
        return ids;
    }

    /// What the controls show, in one line.
    QString shown() const
    {
        // The parts come in a fixed order: button text, "loading", the error, then the unknown
        // count; empty ones are left out. One rule with asset 2 undecided gives "Watchlist · 1
        // rules | 1 unknown", and no rules at all gives just "Watchlist". One comparison thus also
        // proves that nothing else is shown.
        QStringList parts{controls->buttonText()};
        if (controls->loading())
            parts.append(QStringLiteral("loading"));
        if (!controls->error().isEmpty())
            parts.append(controls->error());
        if (!controls->unknownText().isEmpty())
            parts.append(controls->unknownText());
        return parts.join(QStringLiteral(" | "));
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data first fills the
// table for its namesake, which then runs once for every row. Each run builds its own
// WatchlistScreen, so no filter, load or clock time carries over from one row to the next.
class FleetWatchlistTest : public QObject
{
    Q_OBJECT

private slots:
    // Rules put in force load the readings of every loaded asset, each with its client, for the
    // map's account; until they come the rules decide on nobody.
    void theRulesInForceLoadTheirReadings()
    {
        WatchlistScreen s;
        QVERIFY(s.loads.isEmpty());
        QCOMPARE(s.shown(), QStringLiteral("Watchlist"));
        QVERIFY(!s.controls->hasRules());

        s.applyRules();
        QCOMPARE(s.loads.size(), 1);
        QCOMPARE(s.loads[0]->websiteUserId, std::optional<QString>(QStringLiteral("42")));
        // The client is part of each request entry; both assets of the harness belong to client 5.
        QCOMPARE(s.loads[0]->pairs, (QStringList{QStringLiteral("5:1"), QStringLiteral("5:2")}));
        QVERIFY(s.loads[0]->isCurrent());
        QVERIFY(s.h.screen->watchlist().loading);
        QCOMPARE(s.shown(), QStringLiteral("Watchlist · 1 rules | loading"));
        QVERIFY(s.candidateIds().isEmpty());

        s.answer(0);
        QVERIFY(!s.h.screen->watchlist().loading);
        // Asset 1 passes because 13 is at least 12; asset 2 is held back as undecided, not as
        // failing the rule.
        QCOMPARE(s.candidateIds(), QStringList{QStringLiteral("1")});
        // Asset 2 has no readings: the rules cannot decide on it.
        QCOMPARE(s.h.screen->watchlistUndecidedCount(), 1);
        QCOMPARE(s.shown(), QStringLiteral("Watchlist · 1 rules | 1 unknown"));
        // The same fleet is not asked for again unless forced.
        s.h.screen->loadWatchlistFacts();
        QCOMPARE(s.loads.size(), 1);
    }

    // A live message that leaves the fleet as it was asks nothing; another fleet drops the
    // readings at once and asks for its own.
    void aChangedFleetAsksForItsOwnReadings()
    {
        WatchlistScreen s;
        s.applyRules();
        s.answer(0);
        QVERIFY(s.h.client.lastSocket());
        // The message is keyed by asset id and changes only a name, so the set of assets stays the
        // same and the readings remain valid.
        s.h.client.lastSocket()->send({{"1", {{"name", "Renamed"}}}});
        settlePostedWork();
        QCOMPARE(s.loads.size(), 1);
        QVERIFY(s.h.screen->watchlist().facts);

        // Appending changes only what the fake client will return; the screen learns of asset 3
        // through the refresh that follows.
        s.h.client.standingFleet->append(screenAsset(QStringLiteral("3"), s.h.clock.nowMs(), -27.6, 153.2));
        run(s.h.screen->data().refresh());
        settlePostedWork();
        QCOMPARE(s.loads.size(), 2);
        QCOMPARE(s.loads[1]->pairs, (QStringList{QStringLiteral("5:1"), QStringLiteral("5:2"), QStringLiteral("5:3")}));
        QVERIFY(!s.h.screen->watchlist().facts);
        QVERIFY(s.candidateIds().isEmpty());
        s.answer(1);
        // The answer again holds asset 1 alone, so assets 2 and 3 are both unknown.
        QCOMPARE(s.shown(), QStringLiteral("Watchlist · 1 rules | 2 unknown"));
    }

    // "Refresh watchlist" asks again for the same fleet and keeps the readings shown until the
    // new ones come; while a load runs it does nothing.
    void refreshKeepsTheReadingsUntilTheNewOnesCome()
    {
        WatchlistScreen s;
        s.applyRules();
        // The first load is still open here, so this refresh must not add a second.
        s.controls->refresh();
        QCOMPARE(s.loads.size(), 1);
        s.answer(0);

        s.controls->refresh();
        QCOMPARE(s.loads.size(), 2);
        QVERIFY(s.h.screen->watchlist().loading);
        // Asset 1 still passes on the old readings, which shows that a refresh of the same fleet
        // does not blank the map the way the first load does.
        QCOMPARE(s.candidateIds(), QStringList{QStringLiteral("1")});
        // The unknown count gives way to "loading" although the old readings are still in force.
        QCOMPARE(s.shown(), QStringLiteral("Watchlist · 1 rules | loading"));
        s.controls->refresh();
        QCOMPARE(s.loads.size(), 2);
        s.answer(1);
        QCOMPARE(s.shown(), QStringLiteral("Watchlist · 1 rules | 1 unknown"));
    }

    void aFailedLoadSaysWhyAndKeepsTheRules_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("signIn");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("expiredReports");
        // Of these rows only the 404 has its own wording; the other two share the general message.
        QTest::newRow("no watchlists on the platform (404)")
            << 404 << false << QStringLiteral("Watchlists need the server update.") << 0;
        QTest::newRow("a server failure") << 500 << false << QStringLiteral("Could not refresh watchlist readings.")
                                          << 0;
        // The user sees the same text as for a server failure; the difference is one report of the
        // expired session, brought about by needsSignIn together with status 401.
        QTest::newRow("the session ended")
            << 401 << true << QStringLiteral("Could not refresh watchlist readings.") << 1;
    }

    void aFailedLoadSaysWhyAndKeepsTheRules()
    {
        QFETCH(int, status);
        QFETCH(bool, signIn);
        QFETCH(QString, error);
        QFETCH(int, expiredReports);
        WatchlistScreen s;
        s.applyRules();
        // Counted from here, so that only reports caused by this failure enter the comparison.
        const int before = s.h.sessionExpiredCalls;
        s.fail(0, LiveMapException(QStringLiteral("No."), {.statusCode = status, .needsSignIn = signIn}));
        // The expired session is reported after the frame.
        s.h.frame();
        QCOMPARE(s.h.screen->watchlist().error, std::optional<QString>(error));
        QCOMPARE(s.shown(), QStringLiteral("Watchlist · 1 rules | ") + error);
        // A failed load must leave the rules in force, or the filter would silently open and show
        // assets the user had ruled out.
        QCOMPARE(s.h.screen->filters().watchlistRules, voltageRule);
        QCOMPARE(s.h.sessionExpiredCalls - before, expiredReports);
        // The refresh is the retry; the error goes while it loads.
        s.controls->refresh();
        QCOMPARE(s.loads.size(), 2);
        QCOMPARE(s.shown(), QStringLiteral("Watchlist · 1 rules | loading"));
    }

    // "Clear watchlist" lets every asset through again and drops the readings; a load still
    // running is void. The view counts as changed; the trail and the camera stay.
    void clearingTheWatchlistDropsTheReadingsOnly()
    {
        WatchlistScreen s;
        // A trail length and a selected asset are needed for trails to be fetched at all;
        // otherwise the later check for no new fetches would prove nothing.
        s.h.screen->setTrailMinutes(15);
        s.h.screen->select(QStringLiteral("1"));
        s.h.frame();
        s.applyRules();
        s.answer(0);
        // Opens a second load and leaves it running, so that clearing has both readings to drop
        // and a load to void.
        s.controls->refresh();
        const int trails = s.h.trailFetches;
        QVERIFY(trails > 0);
        // The spies are attached after the selection and the rules, so camera moves from the setup
        // are not counted and each must stay at zero.
        QSignalSpy fits(s.h.screen.get(), &LiveMapScreenState::fitRequested);
        QSignalSpy centres(s.h.screen.get(), &LiveMapScreenState::centreRequested);

        s.controls->clear();
        s.h.frame();
        QVERIFY(s.h.screen->filters().watchlistRules.isEmpty());
        QVERIFY(!s.h.screen->watchlist().facts && !s.h.screen->watchlist().loading);
        QVERIFY(!s.loads[1]->isCurrent());
        QCOMPARE(s.candidateIds(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        QCOMPARE(s.shown(), QStringLiteral("Watchlist"));
        // A pending "save" timer is the sign that the view counts as changed.
        QVERIFY(s.h.screen->runningTimers().contains(QStringLiteral("save")));
        QCOMPARE(s.h.trailFetches, trails);
        QCOMPARE(fits.size(), 0);
        QCOMPARE(centres.size(), 0);
        // A late answer to the voided load must be thrown away; if the screen took it, readings
        // would come back with no rules to use them.
        s.answer(1);
        QVERIFY(!s.h.screen->watchlist().facts);
    }

    // Hiding the map drops the readings and voids the load; showing it again loads once, and
    // from then on every minute.
    void theReadingsFollowTheMapBeingShown()
    {
        WatchlistScreen s;
        s.applyRules();
        s.answer(0);
        QVERIFY(s.h.screen->runningTimers().contains(QStringLiteral("watchlist")));
        s.h.screen->setTickerEnabled(false);
        settlePostedWork();
        QVERIFY(!s.h.screen->watchlist().facts);
        QVERIFY(!s.h.screen->runningTimers().contains(QStringLiteral("watchlist")));
        // Two full minutes pass while the map is hidden, so a timer left running would have asked
        // again by now.
        s.h.clock.advance(120s);
        QCOMPARE(s.loads.size(), 1);

        s.h.screen->setTickerEnabled(true);
        settlePostedWork();
        QCOMPARE(s.loads.size(), 2);
        s.answer(1);
        // 59 seconds must not be enough and one more must be; stepping up to the edge pins the
        // interval to exactly 60 seconds.
        s.h.clock.advance(59s);
        settlePostedWork();
        QCOMPARE(s.loads.size(), 2);
        s.h.clock.advance(1s);
        settlePostedWork();
        QCOMPARE(s.loads.size(), 3);
        // The minute's reload is of the same fleet: the readings stay meanwhile.
        QVERIFY(s.h.screen->watchlist().facts);
        QCOMPARE(s.candidateIds(), QStringList{QStringLiteral("1")});
    }

    // The Status tab's line under its filter chips, with "Retry watchlist" after a failure.
    void theStatusTabReadingsLine_data()
    {
        // The stage names double as instructions: the test reads how far to take the load from how
        // the name begins.
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("retry");
        QTest::newRow("no rules") << QStringLiteral("none") << QString() << false;
        QTest::newRow("readings on their way") << QStringLiteral("loading")
                                               << QStringLiteral("Loading watchlist readings…") << false;
        QTest::newRow("asset 2 has no readings")
            << QStringLiteral("answered")
            << QStringLiteral("1 assets have unknown watchlist readings and are excluded.") << false;
        QTest::newRow("the load failed") << QStringLiteral("failed")
                                         << QStringLiteral("Could not refresh watchlist readings.") << true;
        QTest::newRow("retried after the failure")
            << QStringLiteral("retried") << QStringLiteral("Loading watchlist readings…") << false;
        QTest::newRow("the retry answered")
            << QStringLiteral("retry answered")
            << QStringLiteral("1 assets have unknown watchlist readings and are excluded.") << false;
    }

    void theStatusTabReadingsLine()
    {
        QFETCH(QString, stage);
        QFETCH(QString, line);
        QFETCH(bool, retry);
        WatchlistScreen s;
        if (stage != u"none")
            s.applyRules();
        if (stage == u"answered")
            s.answer(0);
        // The prefix "retr" covers both "retried" and "retry answered", since each has to fail
        // first. For "retry answered" the path is: load 0 fails, refresh opens load 1, and load 1
        // is answered, which makes two loads in all. "answered" begins with neither prefix and
        // stays at one.
        if (stage.startsWith(u"fail") || stage.startsWith(u"retr"))
            s.fail(0, LiveMapException(QStringLiteral("No."), {.statusCode = 500}));
        if (stage.startsWith(u"retr"))
            s.controls->refresh();
        if (stage == u"retry answered")
            s.answer(1);
        QCOMPARE(s.controls->readingsLine(), line);
        QCOMPARE(s.controls->retryShown(), retry);
        QCOMPARE(s.loads.size(), stage == u"none" ? 0 : stage.startsWith(u"retr") ? 2 : 1);
    }

    // The Assets tab's watchlist row closes its filters block: with any filter or scope, the
    // button shows even without rules; with none, or in the Status tab, the row is absent.
    void theAssetsRowStandsWithTheFilters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("statusTab");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no filter") << QString() << false << false;
        QTest::newRow("a category only") << QStringLiteral("category") << false << true;
        QTest::newRow("a power filter") << QStringLiteral("power") << false << true;
        QTest::newRow("a status filter") << QStringLiteral("status") << false << true;
        QTest::newRow("watchlist rules") << QStringLiteral("rules") << false << true;
        QTest::newRow("a category in the Status tab") << QStringLiteral("category") << true << false;
        QTest::newRow("rules in the Status tab") << QStringLiteral("rules") << true << false;
    }

    void theAssetsRowStandsWithTheFilters()
    {
        QFETCH(QString, filter);
        QFETCH(bool, statusTab);
        QFETCH(bool, shown);
        WatchlistScreen s;
        QVERIFY(!s.controls->assetsRowShown());
        if (filter == u"category")
            s.panel->filterGroup(QStringLiteral("category:uncategorised"));
        else if (filter == u"power")
            s.panel->setPowerFilter(QStringLiteral("disconnected"));
        else if (filter == u"status")
            s.panel->setStatusCodes({QStringLiteral("normal")});
        else if (filter == u"rules")
            s.applyRules();
        // The tab is switched after the filter is set, so the row has to disappear while the
        // filter itself stays in force.
        if (statusTab)
            s.panel->setStatsMode(true);
        settlePostedWork();
        // Makes sure that the filter really took hold; without this, a hidden row in the Status
        // tab could just mean that nothing was filtered.
        QVERIFY(filter.isEmpty() || s.panel->hasActiveFleetFilters());
        QCOMPARE(s.controls->assetsRowShown(), shown);
        QCOMPARE(s.controls->buttonText(),
                 filter == u"rules" ? QStringLiteral("Watchlist · 1 rules") : QStringLiteral("Watchlist"));
    }

    // Every status-type filter in force shows as a chip in the legend's order; a chip's delete
    // takes away only its own filter, on the status filter path (so not while the map is hidden).
    void theFilterChipsAndTheirDeletes_data()
    {
        QTest::addColumn<QString>("removed");
        QTest::addColumn<bool>("mapShown");
        // What remains, written as "key|label" in the order shown, so one comparison covers the
        // set, the order and the wording.
        QTest::addColumn<QStringList>("left");
        const QString normal = QStringLiteral("status:normal|Normal");
        const QString immobilised = QStringLiteral("status:immobilised|Immobilised");
        const QString power = QStringLiteral("power|External power disconnected (0 V)");
        const QString bucket = QStringLiteral("bucket|Lost 72h+");
        const QString watchlist = QStringLiteral("watchlist|Watchlist · 1 rules");
        QTest::newRow("nothing removed") << QString() << true
                                         << QStringList{normal, immobilised, power, bucket, watchlist};
        QTest::newRow("a status") << QStringLiteral("status:normal") << true
                                  << QStringList{immobilised, power, bucket, watchlist};
        // Removing a status that is not in the filter must change nothing; in particular it must
        // not add the status, as a toggle would.
        QTest::newRow("a status not chosen") << QStringLiteral("status:active") << true
                                             << QStringList{normal, immobilised, power, bucket, watchlist};
        QTest::newRow("the power filter") << QStringLiteral("power") << true
                                          << QStringList{normal, immobilised, bucket, watchlist};
        QTest::newRow("the bucket") << QStringLiteral("bucket") << true
                                    << QStringList{normal, immobilised, power, watchlist};
        QTest::newRow("the watchlist") << QStringLiteral("watchlist") << true
                                       << QStringList{normal, immobilised, power, bucket};
        QTest::newRow("the watchlist while the map is hidden")
            << QStringLiteral("watchlist") << false << QStringList{normal, immobilised, power, bucket, watchlist};
    }

    void theFilterChipsAndTheirDeletes()
    {
        QFETCH(QString, removed);
        QFETCH(bool, mapShown);
        QFETCH(QStringList, left);
        WatchlistScreen s;
        FleetStatusFilterChips chips;
        chips.setPanel(s.panel.get());
        QVERIFY(!chips.shown());
        // Immobilised is named first here while Normal is expected first, so the chips cannot
        // simply echo the order given.
        s.panel->setStatusCodes({QStringLiteral("immobilised"), QStringLiteral("normal")});
        s.panel->setPowerFilter(QStringLiteral("disconnected"));
        s.panel->openBucketFilter(QStringLiteral("Lost 72h+"), {QStringLiteral("1")});
        s.applyRules();
        s.answer(0);
        // The map is hidden only now because filter changes made on a hidden map are dropped;
        // hiding it earlier would leave no chips to test.
        if (!mapShown) {
            s.h.screen->setTickerEnabled(false);
            settlePostedWork();
        }
        chips.remove(removed);
        settlePostedWork();
        QStringList shown;
        for (const QVariant& chip : chips.chips()) {
            const QVariantMap map = chip.toMap();
            shown.append(map.value(QStringLiteral("key")).toString() + u'|' + map.value(QStringLiteral("label")).toString());
            // Only status chips carry a colour: the colour has to be empty exactly when the key
            // does not start with "status:".
            QCOMPARE(map.value(QStringLiteral("colour")).toString().isEmpty(),
                     !map.value(QStringLiteral("key")).toString().startsWith(u"status:"));
        }
        QCOMPARE(shown, left);
        QVERIFY(chips.shown());
        // Taking the rules away through the chip drops the readings as well and starts no new
        // load, so the count stays at the one from the setup.
        if (removed == u"watchlist" && mapShown) {
            QVERIFY(s.h.screen->filters().watchlistRules.isEmpty());
            QVERIFY(!s.h.screen->watchlist().facts);
            QCOMPARE(s.loads.size(), 1);
        }
        if (removed == u"bucket")
            QVERIFY(!s.h.screen->filters().bucketAssetIds);
    }

    // Every delete says what it removes, in the chip's own words.
    void eachDeleteNamesItsChip()
    {
        WatchlistScreen s;
        FleetStatusFilterChips chips;
        chips.setPanel(s.panel.get());
        s.panel->setStatusCodes({QStringLiteral("immobilised")});
        // The label holds markup on purpose: the tip has to repeat it character by character,
        // neither stripped nor escaped.
        s.panel->openBucketFilter(QStringLiteral("<b>Lost</b> 72h+"), {QStringLiteral("1")});
        // The load is left open, so this also shows that the watchlist chip depends on the rules
        // and not on their readings.
        s.applyRules();
        QStringList tips;
        for (const QVariant& chip : chips.chips())
            tips.append(chip.toMap().value(QStringLiteral("removeTip")).toString());
        QCOMPARE(tips, (QStringList{"Remove Immobilised", "Remove <b>Lost</b> 72h+", "Remove Watchlist · 1 rules"}));
    }

    void chipDotsBlinkWithTheScreen_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("flashing");
        QTest::newRow("an ignition trip flashes") << QStringLiteral("active") << true;
        QTest::newRow("immobilised flashes") << QStringLiteral("immobilised") << true;
        QTest::newRow("no comms for three days flashes") << QStringLiteral("no_comms_72_hours") << true;
        QTest::newRow("normal stays") << QStringLiteral("normal") << false;
        QTest::newRow("no comms for a day stays") << QStringLiteral("no_comms_24_hours") << false;
    }

    // A chosen status's dot, on its chip and on its Status tab row, follows the screen's one
    // blink phase: faint while it is off for a flashing status, whole otherwise.
    void chipDotsBlinkWithTheScreen()
    {
        QFETCH(QString, status);
        QFETCH(bool, flashing);
        WatchlistScreen s;
        FleetStatusFilterChips chips;
        chips.setPanel(s.panel.get());
        FleetStatsPanelState stats;
        stats.setPanel(s.panel.get());
        s.panel->setStatusCodes({status});
        // Reads the first chip, which is enough because only one status is chosen. The chip gives
        // its colour as text, so it is parsed before the alpha is read, while the Status tab row
        // gives a QColor.
        const auto chipAlpha = [&] {
            return QColor(chips.chips().value(0).toMap().value(QStringLiteral("colour")).toString()).alpha();
        };
        // Searches every group for the row with the tested code. If none has it the result is -1,
        // which no alpha from 0 to 255 can equal, so an absent row fails the comparison.
        const auto rowAlpha = [&] {
            for (const QVariant& group : stats.groups()) {
                for (const QVariant& row : group.toMap().value(QStringLiteral("rows")).toList()) {
                    if (row.toMap().value(QStringLiteral("code")).toString() == status)
                        return row.toMap().value(QStringLiteral("colour")).value<QColor>().alpha();
                }
            }
            return -1;
        };
        QCOMPARE(chipAlpha(), 255);
        QCOMPARE(rowAlpha(), 255);
        // The selected ignition trip keeps the phase moving whatever the filter shows.
        s.h.screen->select(QStringLiteral("1"));
        // Each half second turns the phase: off after 500 ms, on again after 1000 ms.
        s.h.clock.advance(500ms);
        QVERIFY(!s.h.screen->blinkOn());
        // 0.18 times 255 is 45.9, rounded to 46.
        const int faint = qRound(0.18 * 255);
        QCOMPARE(chipAlpha(), flashing ? faint : 255);
        QCOMPARE(rowAlpha(), flashing ? faint : 255);
        s.h.clock.advance(500ms);
        QVERIFY(s.h.screen->blinkOn());
        QCOMPARE(chipAlpha(), 255);
        QCOMPARE(rowAlpha(), 255);
        s.h.screen->setBlinkWanted(false);
        settlePostedWork();
    }

    void clearFiltersShowsOnlyWithoutTheBar_data()
    {
        QTest::addColumn<bool>("fleetLoaded");
        QTest::addColumn<bool>("withReset");
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<bool>("resetShown");
        QTest::newRow("loaded assets: the bar's Clear all instead") << true << true << true << false;
        QTest::newRow("no assets: no bar, so Clear filters") << false << true << true << true;
        QTest::newRow("the Status tab's chips never") << false << false << true << false;
        QTest::newRow("no filter, no chips") << false << true << false << false;
    }

    void clearFiltersShowsOnlyWithoutTheBar()
    {
        QFETCH(bool, fleetLoaded);
        QFETCH(bool, withReset);
        QFETCH(bool, filtered);
        QFETCH(bool, resetShown);
        // Runs inside the constructor before the map starts, so with fleetLoaded false the screen
        // never gets any assets.
        WatchlistScreen s([fleetLoaded](ScreenHarness& h) {
            if (!fleetLoaded)
                h.client.standingFleet = QList<LiveMapAsset>{};
        });
        QCOMPARE(s.h.screen->assets().isEmpty(), !fleetLoaded);
        FleetStatusFilterChips chips;
        chips.setWithReset(withReset);
        chips.setPanel(s.panel.get());
        if (filtered)
            s.panel->setPowerFilter(QStringLiteral("disconnected"));
        QCOMPARE(chips.shown(), filtered);
        // In these rows the bar's text depends on the fleet alone: the only row with loaded assets
        // also has a filter, and without assets the text stays empty even when a filter is set.
        QCOMPARE(s.panel->activeFiltersText().isEmpty(), !fleetLoaded);
        QCOMPARE(chips.resetShown(), resetShown);
        // Only the row with a filter, no assets and the reset allowed goes on to press the button.
        if (!resetShown)
            return;
        chips.reset();
        QCOMPARE(s.h.screen->filters().powerFilter, QStringLiteral("all"));
        QVERIFY(!chips.shown());
        QVERIFY(!chips.resetShown());
    }

    void theResetsAndClearAll_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("searchKept");
        QTest::newRow("Clear filters") << QStringLiteral("chips") << true;
        QTest::newRow("Reset filters") << QStringLiteral("stats") << true;
        QTest::newRow("Clear all") << QStringLiteral("clear all") << false;
    }

    // The resets drop every local filter but leave what was searched; "Clear all" drops that too.
    void theResetsAndClearAll()
    {
        QFETCH(QString, action);
        QFETCH(bool, searchKept);
        WatchlistScreen s;
        FleetStatusFilterChips chips;
        chips.setPanel(s.panel.get());
        FleetStatsPanelState stats;
        stats.setPanel(s.panel.get());
        s.panel->setSearchText(QStringLiteral("asset"));
        s.applyRules();
        s.answer(0);
        // Sets the filters and the selection in one change instead of through the panel's own
        // methods, so every field a reset must handle has a value beforehand. Fields left unset
        // would pass the checks below without being cleared.
        s.h.screen->changeFleetFilters([](LiveMapScreenFilters& f, LiveMapScreenSelection& sel) {
            f.searchFilter = MapFleetSearchFilter(QStringLiteral("client"), QStringLiteral("5"), QStringLiteral("Five"));
            f.siteFilterId = QStringLiteral("8");
            f.statusFilter = {QStringLiteral("normal")};
            f.powerFilter = QStringLiteral("disconnected");
            f.bucketAssetIds = QSet<QString>{QStringLiteral("1")};
            f.bucketLabel = QStringLiteral("Lost 72h+");
            f.categoryFilterId = QStringLiteral("category:3");
            f.categoryFilterLabel = QStringLiteral("Three");
            f.treeNodeKey = QStringLiteral("client:5");
            f.treeNodeLabel = QStringLiteral("Five");
            f.treeNodeContext = QStringLiteral("all");
            sel.listedAssetIds = QSet<QString>{QStringLiteral("1"), QStringLiteral("2")};
            sel.selectionOnly = true;
        });
        // Confirms that the readings survived the change, so their absence later is the work of
        // the reset.
        QVERIFY(s.h.screen->watchlist().facts);
        if (action == u"chips")
            chips.reset();
        else if (action == u"stats")
            stats.resetFilters();
        else
            s.panel->clearAll();
        const LiveMapScreenFilters& f = s.h.screen->filters();
        const LiveMapScreenSelection& sel = s.h.screen->selection();
        QVERIFY(f.statusFilter.isEmpty());
        QCOMPARE(f.powerFilter, QStringLiteral("all"));
        // Ids and label belong together, as do the category and tree fields; a label left behind
        // would name a filter no longer in force.
        QVERIFY(!f.bucketAssetIds && !f.bucketLabel);
        QVERIFY(!f.categoryFilterId && !f.categoryFilterLabel);
        QVERIFY(!f.treeNodeKey && !f.treeNodeLabel && !f.treeNodeContext);
        QVERIFY(!sel.listedAssetIds);
        QVERIFY(!sel.selectionOnly);
        QVERIFY(f.watchlistRules.isEmpty());
        QVERIFY(!s.h.screen->watchlist().facts);
        // The typed text, the chosen search entry and the site share one fate: a reset keeps all
        // three and "Clear all" removes all three.
        QCOMPARE(f.search, searchKept ? QStringLiteral("asset") : QString());
        QCOMPARE(f.searchFilter.has_value(), searchKept);
        QCOMPARE(f.siteFilterId.has_value(), searchKept);
    }

    void thePowerSupplyChoice_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("index");
        QTest::newRow("a choice on the shown map") << QStringLiteral("externalLow") << true
                                                   << QStringLiteral("externalLow") << 2;
        // Names are matched with their case: "externallow" differs from "externalLow" by one
        // letter and falls back to "all" at index 0.
        QTest::newRow("a name that is no choice") << QStringLiteral("externallow") << true << QStringLiteral("all")
                                                  << 0;
        QTest::newRow("no choice") << QString() << true << QStringLiteral("all") << 0;
        QTest::newRow("a choice while the map is hidden is dropped")
            << QStringLiteral("disconnected") << false << QStringLiteral("all") << 0;
    }

    void thePowerSupplyChoice()
    {
        QFETCH(QString, name);
        QFETCH(bool, shown);
        QFETCH(QString, filter);
        QFETCH(int, index);
        WatchlistScreen s;
        const QVariantList options = s.controls->powerOptions();
        // The index counts from 0 into this list, so the expected 2 for "externalLow" is the third
        // of four, and the battery choice is the last.
        QCOMPARE(options.size(), 4);
        QCOMPARE(options[3].toMap().value(QStringLiteral("label")).toString(),
                 QStringLiteral("Battery voltage below 3.7 V"));
        if (!shown) {
            s.h.screen->setTickerEnabled(false);
            settlePostedWork();
        }
        s.controls->setPowerFilter(name);
        QCOMPARE(s.h.screen->filters().powerFilter, filter);
        // The controls must report what the screen holds and not what was asked for, so a dropped
        // choice shows as "all".
        QCOMPARE(s.controls->powerFilter(), filter);
        QCOMPARE(s.controls->powerIndex(), index);
    }
};

// Handing the test out as a plain QObject keeps the class private to this source file, which is
// also why its generated moc code is included at the end.
std::unique_ptr<QObject> makeFleetWatchlistTest()
{
    return std::make_unique<FleetWatchlistTest>();
}

} // namespace vantorel::testing

#include "test_fleet_watchlist.moc"
