#include "core/one_shot.h"
#include "live_map/client/live_map_controller.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/fleet/map_watchlist_facts.h"
#include "live_map/fleet_panel/fleet_panel_state.h"
#include "live_map/fleet_panel/fleet_watchlist_controls.h"
#include "live_map/task_runner.h"
#include "live_map_screen/screen_harness.h"
#include "support/settle_posted_work.h"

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
    std::function<bool()> isCurrent;
    QStringList pairs;
    OneShot<NativeWatchlistFactsSnapshot> answer;
};

QCoro::Task<NativeWatchlistFactsSnapshot> awaitAnswer(OneShot<NativeWatchlistFactsSnapshot> answer)
{
    co_return co_await answer;
}

const QList<MapWatchlistRule> voltageRule{
    MapWatchlistRule(MapWatchlistField::voltage, MapWatchlistOperator::gte, Json(12))};

/// A shown map of assets 1 and 2 whose watchlist readings come from the test, with its fleet
/// panel and the panel's watchlist controls.
struct WatchlistScreen
{
    ScreenHarness h;
    QList<std::shared_ptr<WatchlistLoad>> loads;
    std::unique_ptr<FleetPanelState> panel;
    std::unique_ptr<FleetWatchlistControls> controls;

    WatchlistScreen()
    {
        h.inputs.fetchWatchlistFacts = [this](std::optional<QString> user, std::function<bool()> isCurrent,
                                              QList<LiveMapAsset> assets) {
            auto load = std::make_shared<WatchlistLoad>();
            load->websiteUserId = std::move(user);
            load->isCurrent = std::move(isCurrent);
            for (const LiveMapAsset& asset : assets)
                load->pairs.append(asset.clientId().value_or(QString()) + u':' + asset.assetId());
            loads.append(load);
            return awaitAnswer(load->answer);
        };
        h.start();
        h.show();
        panel = std::make_unique<FleetPanelState>();
        panel->setScreen(h.screen.get());
        controls = std::make_unique<FleetWatchlistControls>();
        controls->setPanel(panel.get());
    }

    ~WatchlistScreen()
    {
        // Loads left waiting end here, so that no coroutine outlives the test.
        for (const std::shared_ptr<WatchlistLoad>& load : std::as_const(loads))
            load->answer.fail(std::make_exception_ptr(LiveMapException(QStringLiteral("Gone."))));
        settlePostedWork();
    }

    /// Readings taken now: asset 1 at 13 V, asset 2 without any.
    NativeWatchlistFactsSnapshot readings() const
    {
        const QString now = QDateTime::fromMSecsSinceEpoch(h.clock.nowMs(), Qt::UTC).toString(Qt::ISODateWithMs);
        const Json one{{"asset_id", "1"},       {"fresh", true},       {"observed_at", now.toStdString()},
                       {"ignition", true},      {"movement", false},   {"idling", false},
                       {"idle_since", nullptr}, {"speed", 0.0},        {"voltage", 13.0},
                       {"fuel_percent", nullptr}};
        QHash<QString, MapWatchlistFacts> facts;
        facts.insert(QStringLiteral("1"), MapWatchlistFacts::fromJson(one, 15));
        return NativeWatchlistFactsSnapshot(mapWatchlistTime(QDateTime::fromMSecsSinceEpoch(h.clock.nowMs(), Qt::UTC)),
                                            facts, h.clock);
    }

    void answer(qsizetype load)
    {
        loads.at(load)->answer.set(readings());
        settlePostedWork();
    }

    void fail(qsizetype load, const LiveMapException& failure)
    {
        loads.at(load)->answer.fail(std::make_exception_ptr(failure));
        settlePostedWork();
    }

    void applyRules(const QList<MapWatchlistRule>& rules = voltageRule)
    {
        h.screen->applyWatchlistRules(rules);
        settlePostedWork();
    }

    QStringList candidateIds() const
    {
        QStringList ids;
        for (const LiveMapAsset& asset : h.screen->filteredCandidates())
            ids.append(asset.assetId());
        return ids;
    }

    /// What the controls show, in one line.
    QString shown() const
    {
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
        QCOMPARE(s.loads[0]->pairs, (QStringList{QStringLiteral("5:1"), QStringLiteral("5:2")}));
        QVERIFY(s.loads[0]->isCurrent());
        QVERIFY(s.h.screen->watchlist().loading);
        QCOMPARE(s.shown(), QStringLiteral("Watchlist · 1 rules | loading"));
        QVERIFY(s.candidateIds().isEmpty());

        s.answer(0);
        QVERIFY(!s.h.screen->watchlist().loading);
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
        s.h.client.lastSocket()->send({{"1", {{"name", "Renamed"}}}});
        settlePostedWork();
        QCOMPARE(s.loads.size(), 1);
        QVERIFY(s.h.screen->watchlist().facts);

        s.h.client.standingFleet->append(screenAsset(QStringLiteral("3"), s.h.clock.nowMs(), -27.6, 153.2));
        run(s.h.screen->data().refresh());
        settlePostedWork();
        QCOMPARE(s.loads.size(), 2);
        QCOMPARE(s.loads[1]->pairs, (QStringList{QStringLiteral("5:1"), QStringLiteral("5:2"), QStringLiteral("5:3")}));
        QVERIFY(!s.h.screen->watchlist().facts);
        QVERIFY(s.candidateIds().isEmpty());
        s.answer(1);
        QCOMPARE(s.shown(), QStringLiteral("Watchlist · 1 rules | 2 unknown"));
    }

    // "Refresh watchlist" asks again for the same fleet and keeps the readings shown until the
    // new ones come; while a load runs it does nothing.
    void refreshKeepsTheReadingsUntilTheNewOnesCome()
    {
        WatchlistScreen s;
        s.applyRules();
        s.controls->refresh();
        QCOMPARE(s.loads.size(), 1);
        s.answer(0);

        s.controls->refresh();
        QCOMPARE(s.loads.size(), 2);
        QVERIFY(s.h.screen->watchlist().loading);
        QCOMPARE(s.candidateIds(), QStringList{QStringLiteral("1")});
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
        QTest::newRow("no watchlists on the platform (404)")
            << 404 << false << QStringLiteral("Watchlists need the server update.") << 0;
        QTest::newRow("a server failure") << 500 << false << QStringLiteral("Could not refresh watchlist readings.")
                                          << 0;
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
        const int before = s.h.sessionExpiredCalls;
        s.fail(0, LiveMapException(QStringLiteral("No."), {.statusCode = status, .needsSignIn = signIn}));
        // The expired session is reported after the frame.
        s.h.frame();
        QCOMPARE(s.h.screen->watchlist().error, std::optional<QString>(error));
        QCOMPARE(s.shown(), QStringLiteral("Watchlist · 1 rules | ") + error);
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
        s.h.screen->setTrailMinutes(15);
        s.h.screen->select(QStringLiteral("1"));
        s.h.frame();
        s.applyRules();
        s.answer(0);
        s.controls->refresh();
        const int trails = s.h.trailFetches;
        QVERIFY(trails > 0);
        QSignalSpy fits(s.h.screen.get(), &LiveMapScreenState::fitRequested);
        QSignalSpy centres(s.h.screen.get(), &LiveMapScreenState::centreRequested);

        s.controls->clear();
        s.h.frame();
        QVERIFY(s.h.screen->filters().watchlistRules.isEmpty());
        QVERIFY(!s.h.screen->watchlist().facts && !s.h.screen->watchlist().loading);
        QVERIFY(!s.loads[1]->isCurrent());
        QCOMPARE(s.candidateIds(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
        QCOMPARE(s.shown(), QStringLiteral("Watchlist"));
        QVERIFY(s.h.screen->runningTimers().contains(QStringLiteral("save")));
        QCOMPARE(s.h.trailFetches, trails);
        QCOMPARE(fits.size(), 0);
        QCOMPARE(centres.size(), 0);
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
        s.h.clock.advance(120s);
        QCOMPARE(s.loads.size(), 1);

        s.h.screen->setTickerEnabled(true);
        settlePostedWork();
        QCOMPARE(s.loads.size(), 2);
        s.answer(1);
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

    void thePowerSupplyChoice_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("index");
        QTest::newRow("a choice on the shown map") << QStringLiteral("externalLow") << true
                                                   << QStringLiteral("externalLow") << 2;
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
        QCOMPARE(options.size(), 4);
        QCOMPARE(options[3].toMap().value(QStringLiteral("label")).toString(),
                 QStringLiteral("Battery voltage below 3.7 V"));
        if (!shown) {
            s.h.screen->setTickerEnabled(false);
            settlePostedWork();
        }
        s.controls->setPowerFilter(name);
        QCOMPARE(s.h.screen->filters().powerFilter, filter);
        QCOMPARE(s.controls->powerFilter(), filter);
        QCOMPARE(s.controls->powerIndex(), index);
    }
};

std::unique_ptr<QObject> makeFleetWatchlistTest()
{
    return std::make_unique<FleetWatchlistTest>();
}

} // namespace vantorel::testing

#include "test_fleet_watchlist.moc"
