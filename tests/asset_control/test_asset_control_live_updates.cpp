// The change feed of asset control over real TLS against the simulator, its timers on a fake
// clock: which messages ask for a refresh and with what reason, how refreshes collapse, how a
// dropped feed comes back, and what a lost account stops.

#include "asset_control_tests.h"

#include "../live_map/sim_harness.h"
#include "asset_control/asset_control_live_updates.h"
#include "asset_control/native_asset_control_api.h"
#include "live_map/client/live_map_socket.h"
#include "sim/platform_simulator.h"
#include "sim/streams.h"
#include "support/wait_until.h"

#include <QTest>

#include <chrono>
#include <memory>

namespace vantorel {

using testing::SimClient;
using testing::SimulatorFixture;
using testing::waitUntil;
using Reason = AssetControlLiveRefreshReason;
using namespace std::chrono_literals;

namespace {

const QString feedPath = QStringLiteral("/ws/asset-control-2/nav/");
const QByteArray siteChange = R"({"entity": "site", "action": "update", "id": 22, "ancestors": {"client": 2}})";
// Real milliseconds, not time on the fake clock. Socket events happen in real time, so the tests
// poll for them up to this limit, while debounce, ticks and reconnect waits pass only when the
// fake clock is moved.
constexpr int waitMs = 10000;

/// Holds every socket the connector opens until the test lets them through.
struct ConnectorGate
{
    // Read after the connection has opened, not when it is asked for, so a test must set it before
    // starting the feed.
    bool holding = false;
    OneShot<> open;
};

// Opens the socket first and holds it back afterwards, so that the platform already counts a feed
// the client has not yet been handed. The parameters are taken by value because the coroutine
// outlives the call that started it: references to the caller's connector, url or headers could
// dangle at the first suspension.
QCoro::Task<std::unique_ptr<LiveMapSocket>> gatedConnect(SocketConnector connector, std::shared_ptr<ConnectorGate> gate,
                                                         QUrl url, QList<std::pair<QByteArray, QByteArray>> headers)
{
    auto opening = connector(std::move(url), std::move(headers));
    std::unique_ptr<LiveMapSocket> socket = co_await opening;
    if (gate->holding) {
        // The wait is on a copy in the coroutine's own frame, and set() on the gate's member has
        // to wake it; the handshake test relies on the two sharing one state.
        OneShot<> open = gate->open;
        co_await open;
    }
    co_return socket;
}

} // namespace

// Two kinds of time meet here. The sockets are real, so their events are awaited with waitUntil;
// the feed's timers run on the client's fake clock, which stands still until a test advances it. A
// test therefore waits for the network to settle before moving the clock, or the time would pass
// before the timer it is meant for was armed.
class AssetControlLiveUpdatesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_sim;
    std::unique_ptr<SimClient> m_client;
    std::unique_ptr<NativeAssetControlApi> m_api;
    // Its callbacks reach into m_api and the lists below, so it has to go before m_api does;
    // cleanup() resets the three in that order.
    std::unique_ptr<AssetControlLiveUpdates> m_live;
    std::shared_ptr<ConnectorGate> m_gate;
    QList<Reason> m_refreshes;
    QList<AssetControlException> m_failures;
    /// While set, a refresh waits for it.
    std::optional<OneShot<>> m_refreshGate;
    /// The sentence a refresh fails with, when set.
    std::optional<QString> m_refreshFailure;
    // The simulator lives for the whole class and its request count keeps growing, so upgrades()
    // subtracts the count noted in init().
    int m_upgradesBefore = 0;

    // The clock belongs to m_client, which init() replaces for each test, so a reference to it
    // must not be kept from one test to the next.
    FakeClock& clock() { return m_client->clock; }

    /// Upgrades of the feed the platform received during this test.
    int upgrades() { return m_sim->control().requestCount(feedPath) - m_upgradesBefore; }

    // The count is written into a local through a reference, which relies on run() returning only
    // after the function it was given has finished.
    int openFeeds()
    {
        int open = 0;
        m_sim->control().run([&](sim::PlatformSimulator& s) { open = s.streams().assetControlFeed().count(); });
        return open;
    }

    // Requires that exactly one open feed gets the frame: none would mean the client is not
    // connected, two that an earlier socket was left open. By default a failed QCOMPARE leaves
    // only this helper, so the calling test runs on, already marked as failed.
    void send(const QByteArray& frame)
    {
        int reached = 0;
        m_sim->control().run([&](sim::PlatformSimulator& s) { reached = s.streams().assetControlFeed().send(frame); });
        QCOMPARE(reached, 1);
    }

    void dropFeeds()
    {
        m_sim->control().run([](sim::PlatformSimulator& s) { s.streams().assetControlFeed().dropAll(); });
    }

    // The refresh callback handed to the feed. It notes the reason before it waits, so a test can
    // see that a refresh has begun while the gate still holds it.
    QCoro::Task<> refresh(Reason reason)
    {
        m_refreshes.append(reason);
        if (m_refreshGate) {
            // A copy, because a test may reset m_refreshGate while this coroutine is still waiting
            // on it, as reasonsCollapseWhileARefreshRuns does.
            OneShot<> gate = *m_refreshGate;
            co_await gate;
        }
        // Looked at after the wait and thrown with default flags, so it stands for an ordinary
        // loading error, which leaves the feed running, and not for a lost account.
        if (m_refreshFailure)
            throw AssetControlException(*m_refreshFailure, AssetControlException::Flags{});
    }

    // Builds a feed that is idle until start() is called. A test that wants other timings resets
    // m_live first, so that the old feed is gone before the new one is built on the same api and
    // clock.
    void makeLive(AssetControlLiveTimings timings = {})
    {
        m_live = std::make_unique<AssetControlLiveUpdates>(
            m_api->client(), [this](const AssetControlException& error) { m_failures.append(error); },
            [this](Reason reason) { return refresh(reason); }, [this] { return m_api->verifySession(); }, clock(),
            timings);
    }

    /// Starts the feed and waits for its first connection.
    void startConnected(bool refresh = false)
    {
        // With false the feed starts without a refresh pending, so a test's list of refreshes
        // begins empty. The parameter hides the member function of the same name in here.
        m_live->start(refresh);
        QVERIFY(waitUntil([&] { return m_live->connected(); }, waitMs));
    }

    /// Sends a change and waits until the feed has heard it.
    void hear(const QByteArray& frame)
    {
        // The count is taken before sending, since the frame could be heard at any moment after.
        // Waiting for it matters to the callers: the debounce has to be armed before they move the
        // clock.
        const int before = m_live->heardChanges();
        send(frame);
        QVERIFY(waitUntil([&] { return m_live->heardChanges() == before + 1; }, waitMs));
    }

    /// Moves the clock and lets whatever it started run to its end.
    void advance(std::chrono::milliseconds by)
    {
        // Timers due in the span fire on the fake clock; the 20 ms of real event loop then let
        // coroutines resume that the timers woke. A test that expects network traffic still needs
        // waitUntil, as 20 ms promises nothing about a socket.
        clock().advance(by);
        QTest::qWait(20);
    }

private slots:
    void initTestCase()
    {
        m_sim = std::make_unique<SimulatorFixture>();
        m_sim->useAsAppPlatform();
    }

    void init()
    {
        m_gate = std::make_shared<ConnectorGate>();
        LiveMapApiOptions options;
        // Holds the gate by shared pointer, so a connection still opening keeps it alive even
        // after the next init() has put a new one in m_gate. The connector is copied for each call
        // into the coroutine.
        options.socketConnector = [connector = nativeSocketConnector(m_sim->sslConfiguration()),
                                   gate = m_gate](QUrl url, QList<std::pair<QByteArray, QByteArray>> headers) {
            return gatedConnect(connector, gate, std::move(url), std::move(headers));
        };
        m_client = std::make_unique<SimClient>(*m_sim, QStringLiteral("planner"), std::move(options));
        // The api is moved out of m_client, which from here on serves for its clock and session;
        // calls to the platform go through m_api.
        m_api = std::make_unique<NativeAssetControlApi>(
            std::move(m_client->api), QString::number(m_sim->account(QStringLiteral("planner")).websiteUserId));
        m_refreshes.clear();
        m_failures.clear();
        m_refreshGate.reset();
        m_refreshFailure.reset();
        m_upgradesBefore = m_sim->control().requestCount(feedPath);
        makeLive();
    }

    // The simulator is shared, so faults and open sockets would leak into the next test. The last
    // wait matters to send(), which demands that a frame reaches one feed and no more.
    void cleanup()
    {
        m_live.reset();
        m_api.reset();
        m_client.reset();
        m_sim->control().clearFaults();
        QVERIFY(waitUntil([&] { return openFeeds() == 0; }, waitMs));
    }

    void reconnectDelays_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("seconds");
        // The delay doubles from one second and stops at 32: after 5 failures it is 2 to the power
        // of 5, and 6 or 7 failures give no more. A negative count is treated like 0, and 1000
        // must reach the cap without overflowing on the way.
        const int expected[] = {1, 2, 4, 8, 16, 32, 32, 32};
        for (int n = 0; n < 8; ++n)
            QTest::addRow("failure %d", n) << n << expected[n];
        QTest::newRow("a count below zero") << -3 << 1;
        QTest::newRow("a large count") << 1000 << 32;
    }

    void reconnectDelays()
    {
        QFETCH(int, failures);
        QFETCH(int, seconds);
        QCOMPARE(AssetControlLiveUpdates::defaultReconnectDelay(failures), std::chrono::seconds(seconds));
    }

    // The debounce runs from the first change and later ones do not restart it. Changes are heard
    // at 0, 100 and 200 ms; at 299 ms nothing has happened and at 300 ms the one refresh comes.
    void threeChangesWithinTheDebounceRefreshOnce()
    {
        startConnected();
        hear(siteChange);
        advance(100ms);
        hear(R"({"entity": "asset", "action": "move", "id": 5, "ancestors": {"site": 22, "customer": 21}})");
        advance(100ms);
        hear(R"({"entity": "client", "action": "create", "id": 9, "ancestors": {}})");
        advance(99ms);
        QCOMPARE(m_refreshes, QList<Reason>());
        advance(1ms);
        QVERIFY(waitUntil([&] { return !m_refreshes.isEmpty(); }, waitMs));
        // Long enough to show a second refresh, had the changes at 100 and 200 ms left debounces
        // of their own behind.
        advance(2s);
        QCOMPARE(m_refreshes, QList<Reason>({Reason::structureChanged}));
        QVERIFY(m_failures.isEmpty());
    }

    // The change at 29.8 s is due at 30.1 s. The tick at 30 s falls in between and must neither
    // lower the pending reason to periodic nor add a refresh. The following tick at 60 s then has
    // its own debounce and is flushed at 60.3 s, where the last advance ends.
    void structureChangeOutranksATick()
    {
        startConnected();
        advance(29800ms);
        hear(siteChange);
        // The tick at 30 s comes while the change waits for its debounce.
        advance(200ms);
        QCOMPARE(m_live->pendingReason(), std::optional(Reason::structureChanged));
        QCOMPARE(m_refreshes, QList<Reason>());
        advance(100ms);
        QCOMPARE(m_refreshes, QList<Reason>({Reason::structureChanged}));
        // The next tick comes on its own.
        advance(30200ms);
        QCOMPARE(m_refreshes, QList<Reason>({Reason::structureChanged, Reason::periodic}));
    }

    void resumeOutranksATickAndYieldsToAChange()
    {
        // The resume is pending as soon as start() returns, before any socket is open.
        m_live->start(true);
        QCOMPARE(m_live->pendingReason(), std::optional(Reason::resumed));
        QVERIFY(waitUntil([&] { return m_live->connected(); }, waitMs));
        hear(siteChange);
        QCOMPARE(m_live->pendingReason(), std::optional(Reason::structureChanged));
        advance(300ms);
        QCOMPARE(m_refreshes, QList<Reason>({Reason::structureChanged}));

        // The clock stands at 0.3 s here and goes to 30.2 s while paused. A tick at 30 s would
        // have been due in that span, and none may be recorded.
        m_live->pause();
        advance(29900ms);
        m_live->start(true);
        // Coming back after the drop asks for a resume too; the two are one refresh.
        QVERIFY(waitUntil([&] { return m_live->connected(); }, waitMs));
        // The ticks start again with the run; the resume is flushed long before the first.
        advance(300ms);
        QCOMPARE(m_refreshes, QList<Reason>({Reason::structureChanged, Reason::resumed}));
        // Brings the clock to 60.2 s, just 30 s after the restart: the tick is now pending but not
        // flushed, so the list is unchanged until another 300 ms have passed.
        advance(29700ms);
        QCOMPARE(m_refreshes, QList<Reason>({Reason::structureChanged, Reason::resumed}));
        advance(300ms);
        QCOMPARE(m_refreshes, QList<Reason>({Reason::structureChanged, Reason::resumed, Reason::periodic}));
    }

    // A tick does not refresh at once; it asks for a refresh that goes through the same 300 ms
    // debounce as a change. The first therefore arrives at 30.3 s.
    void ticksEveryThirtySecondsWhileRunning()
    {
        startConnected();
        advance(29999ms);
        QCOMPARE(m_live->pendingReason(), std::nullopt);
        advance(1ms);
        QCOMPARE(m_live->pendingReason(), std::optional(Reason::periodic));
        advance(299ms);
        QCOMPARE(m_refreshes, QList<Reason>());
        advance(1ms);
        QCOMPARE(m_refreshes, QList<Reason>({Reason::periodic}));
        // One jump from 30.3 s to 90.3 s passes the ticks at 60 s and 90 s, and both must be
        // flushed, at 60.3 s and 90.3 s. Timers armed during the jump have to fire within it.
        advance(60s);
        QCOMPARE(m_refreshes, QList<Reason>({Reason::periodic, Reason::periodic, Reason::periodic}));
        m_live->pause();
        advance(120s);
        QCOMPARE(m_refreshes.size(), 3);
        // Pausing must remove the timers themselves, not merely ignore them when they fire.
        QCOMPARE(clock().activeTimerCount(), 0);
    }

    // While one refresh is held at the gate, reasons pile up into a single pending one of the
    // highest rank, and no second refresh may start beside the first.
    void reasonsCollapseWhileARefreshRuns()
    {
        startConnected();
        m_refreshGate.emplace();
        hear(siteChange);
        advance(300ms);
        QCOMPARE(m_refreshes, QList<Reason>({Reason::structureChanged}));
        // Changes and a tick while the refresh runs become one refresh, one debounce after it ends.
        hear(siteChange);
        advance(30s);
        hear(siteChange);
        advance(5s);
        QCOMPARE(m_refreshes.size(), 1);
        QCOMPARE(m_live->pendingReason(), std::optional(Reason::structureChanged));
        m_refreshGate->set();
        m_refreshGate.reset();
        // The held refresh has to finish before the clock moves, because its end is what starts
        // the next debounce; 299 ms later there is still nothing, and 1 ms more brings the second
        // refresh.
        QTest::qWait(20);
        advance(299ms);
        QCOMPARE(m_refreshes.size(), 1);
        advance(1ms);
        QCOMPARE(m_refreshes, QList<Reason>({Reason::structureChanged, Reason::structureChanged}));
    }

    // An ordinary failure goes to the failure callback once and changes nothing else: the feed
    // stays running and connected, and the next change refreshes as usual.
    void aFailedRefreshIsReportedAndTheFeedGoesOn()
    {
        startConnected();
        m_refreshFailure = QStringLiteral("Could not load Asset Control. Check your connection and try again.");
        hear(siteChange);
        advance(300ms);
        QCOMPARE(m_failures.size(), 1);
        QCOMPARE(m_failures.at(0).message(), *m_refreshFailure);
        QVERIFY(m_live->isRunning());
        QVERIFY(m_live->connected());
        m_refreshFailure.reset();
        hear(siteChange);
        advance(300ms);
        QCOMPARE(m_refreshes, QList<Reason>({Reason::structureChanged, Reason::structureChanged}));
        QCOMPARE(m_failures.size(), 1);
    }

    // The refused rows mostly change one thing in a frame that would otherwise count. An id must
    // be a whole JSON number from 1 to 2147483647, so 5.0 and "5" are refused though they name the
    // same value. Ancestor keys are limited to client, customer and site, and their ids follow the
    // same rule.
    void messages_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("change");
        QTest::newRow("an asset updated on a site")
            << QByteArray(R"({"entity": "asset", "action": "update", "id": 5, "ancestors": {"site": 3}})") << true;
        QTest::newRow("a customer deleted under a client")
            << QByteArray(R"({"entity": "customer", "action": "delete", "id": 21, "ancestors": {"client": 2}})")
            << true;
        QTest::newRow("no ancestors at all")
            << QByteArray(R"({"entity": "client", "action": "create", "id": 4, "ancestors": {}})") << true;
        // Members the feed does not know, such as "by", do not spoil a change, unlike an unknown
        // key inside ancestors.
        QTest::newRow("every ancestor and another key")
            << QByteArray(R"({"entity": "asset", "action": "move", "id": 2147483647, "by": "Dana",
                             "ancestors": {"client": 2, "customer": 21, "site": 22}})")
            << true;
        QTest::newRow("id 0") << QByteArray(
            R"({"entity": "asset", "action": "update", "id": 0, "ancestors": {"site": 3}})")
                              << false;
        QTest::newRow("id 2147483648") << QByteArray(
            R"({"entity": "asset", "action": "update", "id": 2147483648, "ancestors": {}})")
                                       << false;
        QTest::newRow("id as text") << QByteArray(
            R"({"entity": "asset", "action": "update", "id": "5", "ancestors": {"site": 3}})")
                                    << false;
        QTest::newRow("id as 5.0") << QByteArray(
            R"({"entity": "asset", "action": "update", "id": 5.0, "ancestors": {"site": 3}})")
                                   << false;
        QTest::newRow("action rename") << QByteArray(
            R"({"entity": "asset", "action": "rename", "id": 5, "ancestors": {"site": 3}})")
                                       << false;
        QTest::newRow("action in capitals")
            << QByteArray(R"({"entity": "asset", "action": "Update", "id": 5, "ancestors": {"site": 3}})") << false;
        QTest::newRow("entity depot") << QByteArray(
            R"({"entity": "depot", "action": "update", "id": 5, "ancestors": {"site": 3}})")
                                      << false;
        QTest::newRow("an ancestor group")
            << QByteArray(R"({"entity": "asset", "action": "update", "id": 5, "ancestors": {"group": 3}})") << false;
        QTest::newRow("an asset as ancestor")
            << QByteArray(R"({"entity": "site", "action": "update", "id": 5, "ancestors": {"asset": 3}})") << false;
        QTest::newRow("an ancestor 0") << QByteArray(
            R"({"entity": "asset", "action": "update", "id": 5, "ancestors": {"site": 0}})")
                                       << false;
        QTest::newRow("an ancestor as text")
            << QByteArray(R"({"entity": "asset", "action": "update", "id": 5, "ancestors": {"site": "3"}})") << false;
        QTest::newRow("ancestors as a list")
            << QByteArray(R"({"entity": "asset", "action": "update", "id": 5, "ancestors": [3]})") << false;
        QTest::newRow("ancestors null") << QByteArray(
            R"({"entity": "asset", "action": "update", "id": 5, "ancestors": null})")
                                        << false;
        // An empty ancestors object is accepted but a missing one is not.
        QTest::newRow("without ancestors")
            << QByteArray(R"({"entity": "asset", "action": "update", "id": 5})") << false;
        QTest::newRow("an empty object") << QByteArray("{}") << false;
    }

    // hear() cannot serve here, since a refused frame raises no count to wait for. The "[]" sent
    // afterwards marks the end: frames are read in order, so once the connection is gone the frame
    // under test has been judged. The clock stands still, so the pending reason is not flushed
    // before it is compared.
    void messages()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, change);
        startConnected();
        send(frame);
        // A frame that is not an object ends the connection once the frames before it were read.
        send("[]");
        QVERIFY(waitUntil([&] { return !m_live->connected(); }, waitMs));
        QCOMPARE(m_live->heardChanges(), change ? 1 : 0);
        QCOMPARE(m_live->pendingReason(), change ? std::optional(Reason::structureChanged) : std::nullopt);
    }

    void aDroppedFeedComesBackAndAsksForARefresh()
    {
        startConnected();
        QCOMPARE(upgrades(), 1);
        // The first connection asks for nothing.
        advance(1s);
        QCOMPARE(m_refreshes, QList<Reason>());
        send("\"not an object\"");
        // Both conditions are needed. The reconnect timer is armed some steps after the drop is
        // seen, and moving the clock before then would not count towards the wait.
        QVERIFY(waitUntil([&] { return !m_live->connected() && clock().msUntilNextTimer() == 1000; }, waitMs));
        advance(999ms);
        QCOMPARE(upgrades(), 1);
        clock().advance(1ms);
        QVERIFY(waitUntil([&] { return m_live->connected(); }, waitMs));
        QCOMPARE(upgrades(), 2);
        QCOMPARE(openFeeds(), 1);
        advance(300ms);
        // A reconnect asks for a refresh as resumed, because changes sent while the feed was down
        // were not heard.
        QCOMPARE(m_refreshes, QList<Reason>({Reason::resumed}));
        QVERIFY(m_failures.isEmpty());
    }

    // Seven refusals with 503 are followed by waits of 1, 2, 4, 8, 16, 32 and 32 seconds, 95
    // seconds in all, so ordinary ticks at 30, 60 and 90 s would have been the next timer at some
    // point and spoiled the comparison.
    void failedConnectionsWaitLongerUpToThirtyTwoSeconds()
    {
        // Ticks would share the clock with the reconnect timer; a day apart they stay out of it.
        m_live.reset();
        makeLive({24h, 300ms});
        m_sim->control().failEndpoint(feedPath, 503, 7);
        m_live->start(false);
        const int waits[] = {1, 2, 4, 8, 16, 32, 32};
        int attempts = 1;
        for (const int seconds : waits) {
            const qint64 due = qint64(seconds) * 1000;
            QVERIFY2(waitUntil([&] { return upgrades() == attempts && clock().msUntilNextTimer() == due; }, waitMs),
                     qPrintable(QStringLiteral("attempt %1 should wait %2 s").arg(attempts).arg(seconds)));
            advance(std::chrono::milliseconds(due - 1));
            QCOMPARE(clock().msUntilNextTimer(), 1);
            QCOMPARE(upgrades(), attempts);
            // Moved without the settling wait of advance(), since the next turn of the loop, or
            // the wait after it, polls for the new attempt anyway.
            clock().advance(1ms);
            ++attempts;
        }
        // The eighth attempt gets through, and a drop after it waits a second again.
        QVERIFY(waitUntil([&] { return m_live->connected(); }, waitMs));
        QCOMPARE(upgrades(), 8);
        dropFeeds();
        QVERIFY(waitUntil([&] { return !m_live->connected() && clock().msUntilNextTimer() == 1000; }, waitMs));
        // Failed connections are retried quietly; the failure callback hears nothing of them.
        QVERIFY(m_failures.isEmpty());
    }

    // The session changes before the drop, so the check made right after the drop finds the other
    // account. The feed must stop for good: one report, no timers left, and still the single
    // upgrade of the first connection.
    void anotherAccountDuringAReconnectStopsTheFeed()
    {
        startConnected();
        m_client->session.value = QStringLiteral("another-account-session");
        dropFeeds();
        QVERIFY(waitUntil([&] { return !m_failures.isEmpty(); }, waitMs));
        QTest::qWait(50);
        QCOMPARE(m_failures.size(), 1);
        QVERIFY(m_failures.at(0).accountChanged());
        QVERIFY(!m_live->isRunning());
        QVERIFY(!m_live->connected());
        QCOMPARE(clock().activeTimerCount(), 0);
        advance(120s);
        QCOMPARE(upgrades(), 1);
        QCOMPARE(m_refreshes, QList<Reason>());
        QCOMPARE(m_failures.size(), 1);
    }

    // Here the check after the drop passes, which the armed timer and the empty failure list
    // prove, and the session changes during the wait. The reconnect has to check again before it
    // opens a socket, so the number of upgrades stays at 1.
    void anotherAccountAtTheReconnectStopsTheFeed()
    {
        startConnected();
        dropFeeds();
        QVERIFY(waitUntil([&] { return !m_live->connected() && clock().msUntilNextTimer() == 1000; }, waitMs));
        QVERIFY(m_failures.isEmpty());
        // Another sign-in while the feed waits: the reconnect's session check finds it.
        m_client->session.value = QStringLiteral("another-account-session");
        advance(1s);
        QVERIFY(waitUntil([&] { return !m_failures.isEmpty(); }, waitMs));
        QTest::qWait(50);
        QCOMPARE(m_failures.size(), 1);
        QVERIFY(m_failures.at(0).accountChanged());
        QVERIFY(!m_live->isRunning());
        QCOMPARE(clock().activeTimerCount(), 0);
        advance(120s);
        QCOMPARE(upgrades(), 1);
        QCOMPARE(m_failures.size(), 1);
    }

    // The refresh itself ends without an error, since no failure sentence is set, so the lost
    // session has to be found by a check after it. A missing session is reported as lost and not
    // as a changed account, and the socket, still open until then, is closed.
    void aSessionGoneDuringARefreshStopsTheFeed()
    {
        startConnected();
        m_refreshGate.emplace();
        hear(siteChange);
        advance(300ms);
        QCOMPARE(m_refreshes.size(), 1);
        m_client->session.value.reset();
        m_refreshGate->set();
        QVERIFY(waitUntil([&] { return !m_failures.isEmpty(); }, waitMs));
        QTest::qWait(50);
        QCOMPARE(m_failures.size(), 1);
        QVERIFY(m_failures.at(0).sessionLost());
        QVERIFY(!m_failures.at(0).accountChanged());
        QVERIFY(!m_live->isRunning());
        QVERIFY(waitUntil([&] { return openFeeds() == 0; }, waitMs));
        advance(60s);
        QCOMPARE(m_refreshes.size(), 1);
    }

    // A pause cannot recall a connection that is already under way. When the socket is handed over
    // later, the feed must notice that it no longer runs and close it instead of becoming
    // connected.
    void pauseDuringTheHandshakeClosesTheSocketOnceOpen()
    {
        m_gate->holding = true;
        m_live->start(false);
        // The platform has taken the socket; the client has not seen it open yet.
        QVERIFY(waitUntil([&] { return openFeeds() == 1; }, waitMs));
        m_live->pause();
        m_gate->open.set();
        QVERIFY(waitUntil([&] { return openFeeds() == 0; }, waitMs));
        QVERIFY(!m_live->connected());
        QTest::qWait(50);
        QVERIFY(!m_live->connected());
        QCOMPARE(upgrades(), 1);
        // Started again, it opens a socket of its own.
        m_gate->holding = false;
        startConnected();
        QCOMPARE(upgrades(), 2);
        QCOMPARE(openFeeds(), 1);
    }

    // A second start() on a running feed is ignored altogether, including its request for a
    // refresh. Disposal is final: start() afterwards leaves the feed stopped.
    void startTwiceOpensOneFeed()
    {
        startConnected();
        m_live->start(true);
        QCOMPARE(m_live->pendingReason(), std::nullopt);
        QTest::qWait(50);
        QCOMPARE(upgrades(), 1);
        m_live->dispose();
        QVERIFY(m_live->isDisposed());
        m_live->start(true);
        QVERIFY(!m_live->isRunning());
        QVERIFY(waitUntil([&] { return openFeeds() == 0; }, waitMs));
    }
};

std::unique_ptr<QObject> makeAssetControlLiveUpdatesTest()
{
    // The test class is known to this source alone, so the runner receives it as a plain QObject;
    // that is also why the moc output is included at the end.
    return std::make_unique<AssetControlLiveUpdatesTest>();
}

} // namespace vantorel

#include "test_asset_control_live_updates.moc"
