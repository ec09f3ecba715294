/*
 * Runs a LiveGaugesPanelState against a simulated platform to check how it connects, reconnects,
 * loads layout and history, and redraws. A test usually signs in a SimClient, picks an asset from
 * the simulated fleet, shows it in a Panel and waits for the first loads; it then acts through the
 * simulator's control and compares request counts, gauges or signals. Network replies arrive
 * through the event loop and are awaited, whereas timers move when the fake clock is advanced. One
 * simulator serves all tests, so counts are compared with an earlier reading and saved changes are
 * undone.
 */
#include "gauges_tests.h"

#include "../live_map/sim_harness.h"
#include "../live_map/task_runner.h"

#include "config.h"
#include "live_map/client/asset_history_window.h"
#include "live_map/gauges/gauge_editor_state.h"
#include "live_map/gauges/gauge_layout_api.h"
#include "live_map/gauges/live_gauges_panel_state.h"
#include "sim/platform_simulator.h"
#include "sim/recorded_history.h"
#include "support/core/fake_clock.h"
#include "support/settle_posted_work.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <chrono>

namespace vantorel {

using namespace testing;
using namespace std::chrono_literals;

namespace {

// The simulator counts, delays and answers requests by path, so these must match the paths the
// panel calls.
const QString layoutPath = QStringLiteral("/gauges/layout/");
const QString tripsPath = QStringLiteral("/map-view/trips/");

QString canPath(const QString& assetId)
{
    // Each asset has a stream path of its own, so the requests counted on it are the connection
    // attempts for that asset.
    return QStringLiteral("/ws/asset-view/canbus-stream/%1/").arg(assetId);
}

QByteArray canMessage(const QString& envelopeId, const char* signal, double value)
{
    // Wall-clock time, which is also where a Panel's fake clock starts, so the message counts as
    // current.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const Json fields = {{signal, {{"value", value}, {"measure", "x"}, {"is_fault", false}}}};
    const Json record = {
        {"id", 1},
        {"record_time",
         QDateTime::fromMSecsSinceEpoch(now, QTimeZone::utc()).toString(Qt::ISODateWithMs).toStdString()},
        {"can_data_decoded", {{"fields", fields}}}};
    // The envelope's asset_id sits beside the record, which has its own key. It is passed apart
    // from the asset the message is pushed to, so a test can send one asset's stream a message
    // that names another.
    return QByteArray::fromStdString(Json{{"asset_id", envelopeId.toStdString()}, {"1", record}}.dump());
}

std::optional<double> numberOf(const LiveGaugeState& state, const QString& key)
{
    // A missing gauge and a gauge without a number both give nullopt, so a test can compare the
    // result while it waits for the gauge to appear.
    const GaugeValue* value = state.find(key);
    return value ? value->number() : std::nullopt;
}

// Keeps the list's order, as some tests compare the first or last keys.
QStringList keysOfGaugesPanel(const QList<GaugeValue>& readings)
{
    QStringList keys;
    for (const GaugeValue& value : readings)
        keys.append(value.key);
    return keys;
}

// A bound of the request in microseconds, read from its text to the last digit.
qint64 queryTimeUs(const sim::SimRequest& request, const char* name)
{
    // QDateTime holds milliseconds, too coarse for bounds that lie one microsecond apart, so the
    // text is split: whole seconds go through QDateTime and the fraction is added as a number. A
    // text without a fraction or without the closing Z gives -1, which no expected bound equals.
    const QString text = request.query.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0 || !text.endsWith(QLatin1Char('Z')))
        return -1;
    // The Z is put back after the cut, so the seconds are read as UTC and not as local time.
    const QDateTime seconds = QDateTime::fromString(text.left(point) + QLatin1Char('Z'), Qt::ISODate);
    // The length leaves out the point and the Z. The digits are then filled up to six: .5Z gives
    // 500000 and .999999Z gives 999999.
    const QString fraction = text.mid(point + 1, text.size() - point - 2).leftJustified(6, QLatin1Char('0'));
    return seconds.isValid() ? seconds.toMSecsSinceEpoch() * 1000 + fraction.toLongLong() : -1;
}

} // namespace

// The fixture is made once in initTestCase and reached through sim(). The helpers stand before the
// private slots, because Qt Test would run a private slot as a test.
class LiveGaugesPanelTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_fixture;
    // Valid from initTestCase to cleanupTestCase; outside that span the pointer is empty.
    SimulatorFixture& sim() { return *m_fixture; }

    /// An asset of the dispatch account's client that meets `pick`, as the fleet sends it. The
    /// long-history asset is skipped: its history is a recorded working life, not the half-hourly
    /// CAN readings these tests reason about.
    LiveMapAsset assetWhere(SimClient& client, const std::function<bool(const sim::FleetAsset&)>& pick)
    {
        QString found;
        // Once `found` is set the other assets are passed over, so the first match in fleet order
        // wins and tests with the same condition share the same asset.
        sim().control().run([&](sim::PlatformSimulator& s) {
            const int longHistory = sim::longHistoryAssetId(s.fleet());
            for (const sim::FleetAsset& a : s.fleet().assets())
                if (found.isEmpty() && a.clientId == 1 && a.id != longHistory && pick(a))
                    found = QString::number(a.id);
        });
        // The choice is made on the simulator's own data, which has fields such as the activity,
        // but the asset returned is the record the API sends for that id.
        for (const LiveMapAsset& asset : run(client.api->fetchAssets({})))
            if (asset.assetId() == found)
                return asset;
        // Ends the test program, so the callers need no check for a missing asset.
        qFatal("the demo fleet's first client has no such asset");
    }

    // Silent assets are left out, since their last day may hold no CAN records and would cause
    // further history requests.
    static bool reportingWithCan(const sim::FleetAsset& a)
    {
        return a.hasTracker && a.engineHours > 0 && a.id % 5 != 0
            && (a.activity == sim::Activity::Driving || a.activity == sim::Activity::Parked
                || a.activity == sim::Activity::Stopped);
    }

    struct Panel
    {
        // Declared before the state, which is built with it and must find it ready. It starts at
        // the wall-clock time because the messages built by canMessage() carry real times.
        FakeClock clock{QDateTime::currentMSecsSinceEpoch()};
        LiveGaugesPanelState state;

        explicit Panel(LiveGaugesPanelOptions options = {})
            : state(clock, options)
        { }

        // The api is a plain pointer owned by the SimClient, so the tests declare the client
        // before the panel, and the panel is destroyed first.
        void show(LiveMapApi* api, const LiveMapAsset& asset)
        {
            // The asset is set first, so it is there when the screen becomes active.
            state.setAsset(api, asset);
            state.place();
            state.setScreenActive(true);
        }
    };

    bool settledLoads(Panel& panel)
    {
        // The stream, the layout and the history each finish in their own time, so all three are
        // checked in one condition.
        return waitUntil(
            [&] { return panel.state.connected() && panel.state.document() && !panel.state.historyLoading(); });
    }

private slots:
    void initTestCase()
    {
        // Started once for the whole class, so request counts and saved layouts live on from test
        // to test.
        m_fixture = std::make_unique<SimulatorFixture>();
        m_fixture->useAsAppPlatform();
    }

    void cleanupTestCase()
    {
        // The configuration override is lifted first, so none is left that leads to a simulator
        // that is gone.
        VantorelConfig::overrideForTesting(std::nullopt, std::nullopt);
        m_fixture.reset();
    }

    // Qt Test calls this after each test function and data row, also after one that failed, so a
    // fault set for one does not carry into the next.
    void cleanup() { sim().control().clearFaults(); }

    // The feed merges what names the panel's asset as the whole text and nothing else.
    void feedMergesOnlyItsAsset()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const LiveMapAsset asset = assetWhere(client, reportingWithCan);
        const QString id = asset.assetId();
        Panel panel;
        panel.show(client.api.get(), asset);
        QVERIFY(settledLoads(panel));

        const QString other = QString::number(sim().control().assetIdsOfClient(1).last());
        // The first two differ from the id just by white space, which a comparison as numbers or
        // after trimming would miss. The third names another asset of the same client, and the
        // last names none.
        for (const QString& envelope : {id + u'\n', u' ' + id, other, QString()})
            QCOMPARE(sim().control().pushCanMessage(id.toInt(), canMessage(envelope, "Test Signal", 555)), 1);
        QCOMPARE(sim().control().pushCanMessage(id.toInt(), canMessage(id, "Engine RPM", 4321)), 1);
        QVERIFY(waitUntil([&] { return numberOf(panel.state.gauges(), QStringLiteral("Engine RPM")) == 4321.0; }));
        // Frames come in order, so the ignored ones were read before the last one.
        QVERIFY(!panel.state.gauges().find(QStringLiteral("Test Signal")));
        // Messages for others are ignored without ending the stream, unlike a message that is not
        // an object.
        QVERIFY(panel.state.connected());
    }

    // Failed connections wait 1, 2, 4, 8 and 16 s, then 30 s every time; a connection that
    // opens resets the count.
    void reconnectSchedule()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const LiveMapAsset asset = assetWhere(client, reportingWithCan);
        const QString path = canPath(asset.assetId());
        Panel panel;
        // Seven failures cover the first attempt and the six retries in the loop below, so the
        // eighth attempt is the first to succeed.
        sim().control().failEndpoint(path, 503, 7);
        const int before = sim().control().requestCount(path);
        panel.show(client.api.get(), asset);
        QVERIFY(waitUntil([&] { return panel.state.reconnectPending(); }));
        QVERIFY(!panel.state.connectionMessage().isEmpty());
        // The connection made by show() is the first attempt.
        int attempts = 1;
        for (const int seconds : {1, 2, 4, 8, 16, 30}) {
            // Stops one millisecond short of the delay. The posted work is run before counting, so
            // a request sent too early would show up here.
            panel.clock.advance(std::chrono::milliseconds(seconds * 1000 - 1));
            settlePostedWork();
            QCOMPARE(sim().control().requestCount(path), before + attempts);
            panel.clock.advance(1ms);
            ++attempts;
            QVERIFY(waitUntil([&] { return sim().control().requestCount(path) == before + attempts; }));
            // The failure has to arrive and set the next timer before the clock moves again;
            // otherwise the next advance would run ahead of that timer.
            QVERIFY(waitUntil([&] { return panel.state.reconnectPending(); }));
        }
        QCOMPARE(panel.state.reconnectAttempts(), 7);
        // The eighth attempt goes through after another 30 s and starts the count again.
        panel.clock.advance(30s);
        QVERIFY(waitUntil([&] { return panel.state.connected(); }));
        QCOMPARE(panel.state.reconnectAttempts(), 0);
        QVERIFY(panel.state.connectionMessage().isEmpty());
    }

    void noReconnectAfterSignInFailure()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const LiveMapAsset asset = assetWhere(client, reportingWithCan);
        Panel panel;
        // The session is taken away before the panel is shown, so the connection fails for want of
        // a sign-in and not because of a fault on the platform.
        client.session.value.reset();
        panel.show(client.api.get(), asset);
        QVERIFY(waitUntil([&] { return !panel.state.connecting() && !panel.state.connectionMessage().isEmpty(); }));
        QVERIFY(!panel.state.reconnectPending());
        // Four times the longest delay of the reconnect schedule, so a retry timer still running
        // would have fired by now.
        panel.clock.advance(120s);
        QVERIFY(!panel.state.connecting());
        // Retry tries again at once.
        client.session.value = client.cookies.sessionId;
        // No timer is running, so having the session back is not enough; the retry has to start
        // the connection.
        panel.state.retryConnection();
        QVERIFY(waitUntil([&] { return panel.state.connected(); }));
    }

    // The background closes the socket and stops the redraw; the return reconnects and reads
    // the layout and the last day again. Losing the focus is no pause.
    void pauseAndResume()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const LiveMapAsset asset = assetWhere(client, reportingWithCan);
        Panel panel;
        panel.show(client.api.get(), asset);
        QVERIFY(settledLoads(panel));
        // Read after the first loads are done, so that what resuming adds can be told apart.
        const int layouts = sim().control().requestCount(layoutPath);
        const int histories = sim().control().requestCount(tripsPath);
        // The panel's view of the connection and the simulator's count need not change at the same
        // moment, so the count is awaited before it serves as the base.
        QVERIFY(waitUntil([&] { return sim().control().canStreamCount() >= 1; }));
        const int streams = sim().control().canStreamCount();

        panel.state.setAppResumed(false);
        QVERIFY(!panel.state.active());
        QCOMPARE(panel.state.status().value(QStringLiteral("feedLabel")), QStringLiteral("Paused"));
        QVERIFY(waitUntil([&] { return sim().control().canStreamCount() == streams - 1; }));
        // Neither the redraw nor a reconnect timer may keep running in the background.
        QCOMPARE(panel.clock.activeTimerCount(), 0);

        panel.state.setAppResumed(true);
        QVERIFY(settledLoads(panel));
        QCOMPARE(sim().control().requestCount(layoutPath), layouts + 1);
        // The layout is read exactly once more. For the history just a rise is checked, as one
        // load can take several requests when a window holds no CAN records.
        QVERIFY(sim().control().requestCount(tripsPath) > histories);
        // The one timer is that of the regular redraw; a connected stream needs no reconnect
        // timer.
        QCOMPARE(panel.clock.activeTimerCount(), 1);
    }

    // A new record of the same asset merges; another asset starts everything over.
    void newRecordOrNewAsset()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const LiveMapAsset asset = assetWhere(client, reportingWithCan);
        Panel panel;
        panel.show(client.api.get(), asset);
        QVERIFY(settledLoads(panel));
        const int layouts = sim().control().requestCount(layoutPath);
        const int histories = sim().control().requestCount(tripsPath);
        const QString path = canPath(asset.assetId());
        const int connects = sim().control().requestCount(path);
        // Same id and same client, so the panel keeps its stream, layout and history. The posted
        // work is run before the counts are compared, which gives an unwanted request the chance
        // to appear.
        panel.state.setAsset(client.api.get(), asset);
        settlePostedWork();
        QCOMPARE(sim().control().requestCount(layoutPath), layouts);
        QCOMPARE(sim().control().requestCount(tripsPath), histories);
        QCOMPARE(sim().control().requestCount(path), connects);
        QVERIFY(panel.state.connected());

        const LiveMapAsset other = assetWhere(client, [&](const sim::FleetAsset& a) {
            return reportingWithCan(a) && QString::number(a.id) != asset.assetId();
        });
        panel.state.setAsset(client.api.get(), other);
        // Checked without waiting: the old asset's layout and history must be gone as soon as the
        // new asset is set, or they would be shown for the wrong asset until its own arrive.
        QVERIFY(!panel.state.document());
        QVERIFY(!panel.state.historyFromUs());
        QVERIFY(settledLoads(panel));
        QCOMPARE(sim().control().requestCount(layoutPath), layouts + 1);

        // The same asset under another client starts over as well.
        Json moved = other.data();
        // Raises the client id by one and leaves the asset id alone, so a client of 1 becomes 2
        // and nothing else differs.
        moved["client_id"] = other.clientId().value_or(QStringLiteral("1")).toInt() + 1;
        panel.state.setAsset(client.api.get(), LiveMapAsset::fromJson(other.assetId(), moved));
        QVERIFY(!panel.state.document());
        QVERIFY(!panel.state.historyFromUs());
        // The gauges are emptied too, along with the time of the last CAN message.
        QVERIFY(panel.state.gauges().canReceivedAt() == std::nullopt);
        QVERIFY(waitUntil([&] { return sim().control().requestCount(layoutPath) == layouts + 2; }));
    }

    // History records are the panel's asset's only: one of another asset in the reply is left out.
    void historyOfAnotherAssetIsIgnored()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const LiveMapAsset asset = assetWhere(client, reportingWithCan);
        const QString other = QString::number(sim().control().assetIdsOfClient(1).last());
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Builds records alike in time and value and different in asset and signal name, so the
        // asset id alone can explain why one is missing. An hour ago lies within the last 24
        // hours, which the panel asks for.
        const auto record = [&](const QString& assetId, const char* signal) {
            const std::string at =
                QDateTime::fromMSecsSinceEpoch(now - 3'600'000, QTimeZone::utc()).toString(Qt::ISODate).toStdString();
            return Json{{"id", signal},
                        {"asset_id", assetId.toStdString()},
                        {"record_time", at},
                        {"receive_time", at},
                        {"can_data_decoded", {{"fields", {{signal, {{"value", 42}, {"measure", "kPa"}}}}}}}};
        };
        // The tracker part of the reply is valid but empty, so the gauges checked below can come
        // from the CAN records alone.
        const Json reply = {{"data",
                             {{"device_records_geojson", {{"type", "FeatureCollection"}, {"features", Json::array()}}},
                              {"canbus_records",
                               {{"1", record(asset.assetId(), "Own Test Pressure")},
                                {"2", record(other, "Other Test Pressure")}}}}}};
        sim().control().answerRaw(tripsPath, rawJson(QByteArray::fromStdString(reply.dump())));
        Panel panel;
        panel.show(client.api.get(), asset);
        QVERIFY(settledLoads(panel));
        // The other asset's record is left out quietly; it does not turn the whole reply into an
        // error.
        QVERIFY(panel.state.historyError().isEmpty());
        QCOMPARE(numberOf(panel.state.gauges(), QStringLiteral("Own Test Pressure")), std::optional<double>(42));
        QVERIFY(!panel.state.gauges().find(QStringLiteral("Other Test Pressure")));
    }

    // Silent for days: the last 24 hours and the 24 hours before the last report; neither
    // holds CAN for an asset whose bus went quiet two days before its last report, so the six
    // days before the earlier window come once more, and no further window.
    void historyWindowsOfASilentAsset()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        // An asset with a tracker and engine hours that has stopped reporting, so the window of
        // the last 24 hours comes back without CAN records.
        const LiveMapAsset asset = assetWhere(client, [](const sim::FleetAsset& a) {
            return a.hasTracker && a.engineHours > 0 && a.activity == sim::Activity::NoComms72;
        });
        Panel panel;
        const int before = sim().control().requestCount(tripsPath);
        panel.show(client.api.get(), asset);
        QVERIFY(settledLoads(panel));
        // One request each for the last 24 hours, the day before the last report and the six days
        // before that day.
        QCOMPARE(sim().control().requestCount(tripsPath), before + 3);
        const qint64 recorded = *asset.recordTimeMs();
        // 86'400'000 is a day in milliseconds. The bounds below are in microseconds, hence the
        // factor of 1000.
        const qint64 earlierStart = recorded - 86'400'000;
        const sim::SimRequest last = sim().control().lastRequest(tripsPath);
        // One microsecond before the earlier window, as the platform reads bounds.
        QCOMPARE(queryTimeUs(last, "end_date_time"), earlierStart * 1000 - 1);
        // The end is one microsecond before the window already read, so the two do not overlap,
        // and the start lies six full days before that end.
        QCOMPARE(queryTimeUs(last, "start_date_time"), earlierStart * 1000 - 1 - 6 * 86'400'000'000LL);
        QCOMPARE(panel.state.historyFromUs(), std::optional<qint64>(earlierStart * 1000 - 1 - 6 * 86'400'000'000LL));
        // The six days reach back to CAN records.
        const GaugeValue* rpm = panel.state.gauges().find(QStringLiteral("Engine RPM"));
        // The source is checked as well, which shows that the value was read from a CAN record and
        // not from one of the asset's counters.
        QVERIFY(rpm && rpm->source == GaugeSource::can);
    }

    void olderHistoryTwice()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const LiveMapAsset asset = assetWhere(client, reportingWithCan);
        Panel panel;
        panel.show(client.api.get(), asset);
        QVERIFY(settledLoads(panel));
        // The fake clock stands still while the loads run, so the start of the last day is known
        // exactly.
        const qint64 dayAgo = (panel.clock.nowMs() - 86'400'000) * 1000;
        QCOMPARE(panel.state.historyFromUs(), std::optional<qint64>(dayAgo));
        // Each round continues where the one before ended. Starting a day back, the first round
        // reaches 7 days and 1 µs back, the second 13 days and 2 µs.
        for (int round = 1; round <= 2; ++round) {
            const qint64 from = *panel.state.historyFromUs();
            panel.state.loadOlderHistory();
            // No second load may start while one is running.
            QVERIFY(!panel.state.canLoadOlder());
            QVERIFY(waitUntil([&] { return !panel.state.historyLoading(); }));
            const sim::SimRequest last = sim().control().lastRequest(tripsPath);
            QCOMPARE(queryTimeUs(last, "end_date_time"), from - 1);
            QCOMPARE(panel.state.historyFromUs(), std::optional<qint64>(from - 1 - 6 * 86'400'000'000LL));
        }
    }

    // The editor opens once the layout is there, once at a time; a dialog reloads the layout
    // when it closes.
    void customiseOnceTheLayoutIsThere()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const LiveMapAsset asset = assetWhere(client, reportingWithCan);
        // editorDialog makes the editor a dialog, which is checked below and whose closing reloads
        // the layout.
        Panel panel(LiveGaugesPanelOptions{.maxColumns = 8,
                                           .allTiles = true,
                                           .tinted = true,
                                           .compactTiles = true,
                                           .labelledCustomise = true,
                                           .editorDialog = true});
        QSignalSpy opened(&panel.state, &LiveGaugesPanelState::editorOpened);
        // Holds the layout back for 300 ms, which leaves time to try the editor before the layout
        // has come.
        sim().control().delayEndpoint(layoutPath, 300);
        panel.show(client.api.get(), asset);
        QVERIFY(!panel.state.canCustomise());
        // Without a layout there is nothing to edit, so the call has no effect.
        panel.state.customise();
        QCOMPARE(opened.count(), 0);
        QVERIFY(settledLoads(panel));
        QVERIFY(panel.state.canCustomise());
        panel.state.customise();
        // The second call finds an editor open and does not open another.
        panel.state.customise();
        QCOMPARE(opened.count(), 1);
        QVERIFY(panel.state.editor()->dialog());
        QVERIFY(!panel.state.editor()->values().isEmpty());
        const int layouts = sim().control().requestCount(layoutPath);
        panel.state.editorClosed();
        QVERIFY(waitUntil([&] { return sim().control().requestCount(layoutPath) == layouts + 1; }));
        // Closing has released the editor, so it can be opened again.
        QVERIFY(panel.state.canCustomise());
    }

    // The platform closing the stream, or sending a message that is not an object, ends the
    // subscription; the panel reconnects after a second.
    void streamEndsThenReconnects_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("socket closed") << true;
        QTest::newRow("message not an object") << false;
    }
    void streamEndsThenReconnects()
    {
        QFETCH(bool, close);
        SimClient client(sim(), QStringLiteral("dispatch"));
        const LiveMapAsset asset = assetWhere(client, reportingWithCan);
        const int id = asset.assetId().toInt();
        const QString path = canPath(asset.assetId());
        Panel panel;
        panel.show(client.api.get(), asset);
        QVERIFY(settledLoads(panel));
        const int connects = sim().control().requestCount(path);
        // Either way the connection ends. The text [1, 2] is valid JSON, but it is an array and
        // not the object that an envelope has to be.
        if (close)
            QCOMPARE(sim().control().closeCanStreams(id), 1);
        else
            QCOMPARE(sim().control().pushCanMessage(id, "[1, 2]"), 1);
        QVERIFY(waitUntil([&] { return panel.state.reconnectPending(); }));
        QVERIFY(!panel.state.connected());
        QVERIFY(!panel.state.connectionMessage().isEmpty());
        // The connection had been open, which set the count of failures back, so the first delay
        // of one second applies.
        panel.clock.advance(1s);
        QVERIFY(waitUntil([&] { return panel.state.connected(); }));
        QCOMPARE(sim().control().requestCount(path), connects + 1);
        QVERIFY(panel.state.connectionMessage().isEmpty());
    }

    // The platform's analogue inputs: a sensor set up on two inputs claims them for its
    // temperature and humidity, and only inputs no sensor claims become raw readings.
    void analogueInputsOfTheRecord_data()
    {
        QTest::addColumn<bool>("sensor");
        QTest::newRow("a cargo sensor on two inputs") << true;
        QTest::newRow("no sensor set up, one input wired") << false;
    }
    void analogueInputsOfTheRecord()
    {
        QFETCH(bool, sensor);
        SimClient client(sim(), QStringLiteral("dispatch"));
        std::optional<LiveMapAsset> found;
        for (const LiveMapAsset& asset : run(client.api->fetchAssets({}))) {
            // value() returns a copy here; binding it to a const reference keeps it alive to the
            // end of the loop body.
            const Json& inputs = asset.data().value("analogue_inputs", Json::object());
            // Both kinds of record have a sensor_1_name entry; an empty one means that no sensor
            // is set up. The first record that fits the row is taken.
            if (!found && inputs.contains("sensor_1_name") && asset.data().value("location", Json()).is_object()
                && inputs.value("sensor_1_name", std::string()).empty() != sensor)
                found = asset;
        }
        QVERIFY2(found, "the demo fleet's records carry analogue inputs");
        const Json& location = found->data()["location"];
        // An input the record does not carry comes back as null and not as an error.
        const auto input = [&](int n) { return location.value("analogue_input_" + std::to_string(n), Json()); };

        Panel panel;
        panel.show(client.api.get(), *found);
        // Read without waiting for the stream or the history, since these gauges come from the
        // asset record that show() has just handed over.
        const LiveGaugeState& gauges = panel.state.gauges();
        if (sensor) {
            const Json& inputs = found->data()["analogue_inputs"];
            const QString name = QString::fromStdString(inputs["sensor_1_name"].get<std::string>());
            // The set-up names the inputs as numbers in text, so "2" means that the temperature is
            // read from analogue_input_2.
            const int temp = std::stoi(inputs["sensor_1_input_1"].get<std::string>());
            const int humidity = std::stoi(inputs["sensor_1_input_2"].get<std::string>());
            const GaugeValue* t = gauges.find(QStringLiteral("__sensor1__temp"));
            QVERIFY(t);
            QCOMPARE(t->label, name + QStringLiteral(" temp"));
            QCOMPARE(t->unit, QStringLiteral("°C"));
            QCOMPARE(t->number(), std::optional<double>(input(temp).get<double>()));
            const GaugeValue* h = gauges.find(QStringLiteral("__sensor1__humidity"));
            QVERIFY(h);
            QCOMPARE(h->label, name + QStringLiteral(" humidity"));
            QCOMPARE(h->number(), std::optional<double>(input(humidity).get<double>()));
            // A claimed input must not appear a second time as a raw reading.
            for (const int claimed : {temp, humidity})
                QVERIFY(!gauges.find(QStringLiteral("__analogue_raw__%1").arg(claimed)));
        } else {
            QVERIFY(!gauges.find(QStringLiteral("__sensor1__temp")));
            QVERIFY(!gauges.find(QStringLiteral("__sensor1__humidity")));
            // Counts the raw gauges, so that a record without inputs cannot pass by having nothing
            // to check.
            int raw = 0;
            for (int n = 1; n <= 4; ++n) {
                const GaugeValue* value = gauges.find(QStringLiteral("__analogue_raw__%1").arg(n));
                // Works in both directions: an input in the record needs a gauge, and one that is
                // missing must have none.
                QCOMPARE(value != nullptr, !input(n).is_null());
                if (!value)
                    continue;
                ++raw;
                QCOMPARE(value->label, QStringLiteral("Analogue %1").arg(n));
                QCOMPARE(value->number(), std::optional<double>(input(n).get<double>()));
            }
            QVERIFY(raw > 0);
        }
    }

    // A history's records carry the analogue inputs the live record does, each read at its
    // record, so the history's gauges show the sensor as the live ones do.
    void historyRecordsCarryTheAnalogueInputs_data()
    {
        QTest::addColumn<QString>("pick");
        QTest::newRow("a cargo sensor on two inputs") << QStringLiteral("sensor");
        QTest::newRow("no sensor set up, one input wired") << QStringLiteral("raw");
    }
    void historyRecordsCarryTheAnalogueInputs()
    {
        QFETCH(QString, pick);
        SimClient client(sim(), QStringLiteral("dispatch"));
        // The long-history asset is skipped, as its records come from the recorded history, which
        // has a test of its own below.
        const QString longHistory = QString::number(sim().control().longHistoryAssetId());
        std::optional<LiveMapAsset> found;
        for (const LiveMapAsset& asset : run(client.api->fetchAssets({}))) {
            const Json& inputs = asset.data().value("analogue_inputs", Json::object());
            const bool wired = inputs.contains("sensor_1_name") && asset.data().value("location", Json()).is_object();
            const bool named = wired && !inputs.value("sensor_1_name", std::string()).empty();
            // `named` must agree with the row: true for sensor, false for raw. Records without the
            // name entry or without a location are left out by `wired`.
            if (!found && asset.assetId() != longHistory && wired && named == (pick == u"sensor"))
                found = asset;
        }
        QVERIFY(found);
        const Json& location = found->data()["location"];
        QVERIFY2(location.contains("analogue_input_1") || location.contains("analogue_input_2"),
                 "the asset's live record carries analogue inputs");
        // Collects the names of the analogue inputs, sorted, so that two records can be compared
        // by which inputs they carry, whatever their values.
        const auto inputsOf = [](const Json& properties) {
            QStringList keys;
            for (auto it = properties.begin(); it != properties.end(); ++it)
                if (QString::fromStdString(it.key()).startsWith(u"analogue_input_"))
                    keys.append(QString::fromStdString(it.key()));
            keys.sort();
            return keys;
        };

        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const AssetHistoryWindow window(QDateTime::fromMSecsSinceEpoch(now - 86'400'000, QTimeZone::utc()),
                                        QDateTime::fromMSecsSinceEpoch(now, QTimeZone::utc()));
        // The client id is taken from the asset's record, so the request is made under the client
        // the asset belongs to.
        const Json reply = run(client.api->fetchHistoryJson(client.api->withMapClient({}, found->clientId()),
                                                            found->assetId(), window));
        const Json& features = reply["data"]["device_records_geojson"]["features"];
        // An empty list would let the loop pass with nothing checked and leave back() without a
        // record.
        QVERIFY(!features.empty());
        for (const Json& feature : features) {
            // The lists must match exactly, so an input missing from or added to a single record
            // fails the test.
            QCOMPARE(inputsOf(feature["properties"]), inputsOf(location));
            for (const QString& key : inputsOf(location))
                QVERIFY(feature["properties"][key.toStdString()].is_number());
        }

        // What the history's gauges make of its newest record: the asset's sensor set-up
        // with the record's readings.
        const Json& newest = features.back()["properties"];
        LiveGaugeState state;
        // The sensor set-up comes from the live record and the readings from the history record;
        // the gauges need both in one asset map.
        state.mergeAssetMap(Json{{"analogue_inputs", found->data()["analogue_inputs"]}, {"location", newest}});
        const Json& inputs = found->data()["analogue_inputs"];
        if (!inputs.value("sensor_1_name", std::string()).empty()) {
            // The input number stays text here, since it is joined to the key: "2" gives
            // analogue_input_2.
            const std::string temp = inputs["sensor_1_input_1"].get<std::string>();
            QCOMPARE(numberOf(state, QStringLiteral("__sensor1__temp")),
                     std::optional<double>(newest["analogue_input_" + temp].get<double>()));
        } else {
            // section() drops the first two parts between underscores, so analogue_input_2 leaves
            // 2 and the gauge is __analogue_raw__2.
            for (const QString& key : inputsOf(location))
                QCOMPARE(numberOf(state, QStringLiteral("__analogue_raw__") + key.section(u'_', 2)),
                         std::optional<double>(newest[key.toStdString()].get<double>()));
        }
    }

    // The long recorded history writes the inputs it is given into every record, as the short
    // histories do (the demo's long-history asset itself has none wired).
    void recordedHistoryCarriesWiredInputs()
    {
        // Filled inside the run() call and used after it, so the history itself is read nowhere
        // but in that call.
        QByteArray text;
        qint64 newestMs = 0;
        // The first figure of each wire is its input number: these two come back as
        // analogue_input_2 and analogue_input_3.
        const std::vector<sim::AnalogueWire> wires{{2, 2.5, 30}, {3, 62, 150}};
        sim().control().run([&](sim::PlatformSimulator& s) {
            const sim::FleetAsset* asset = s.fleet().asset(sim::longHistoryAssetId(s.fleet()));
            const sim::RecordedHistory& history = s.recordedHistory(*asset);
            // The window ends at the newest recorded point and not at the wall-clock time, so it
            // reaches recorded data whenever the test runs.
            newestMs = history.parts().points.back().ms;
            text = history.reply(asset->id, newestMs - 86'400'000, newestMs, QStringLiteral("Depot"), wires);
        });
        const Json reply = Json::parse(text.toStdString());
        const Json& features = reply["data"]["device_records_geojson"]["features"];
        QVERIFY(features.size() > 10);
        for (const Json& feature : features)
            for (const char* key : {"analogue_input_2", "analogue_input_3"})
                QVERIFY(feature["properties"][key].is_number());
        LiveGaugeState state;
        // The sensor set-up is written out here because the asset has none. Input 2 becomes the
        // temperature and input 3 the humidity.
        state.mergeAssetMap(Json{
            {"analogue_inputs", {{"sensor_1_name", "Cargo"}, {"sensor_1_input_1", "2"}, {"sensor_1_input_2", "3"}}},
            {"location", features.back()["properties"]}});
        QCOMPARE(numberOf(state, QStringLiteral("__sensor1__temp")),
                 std::optional<double>(features.back()["properties"]["analogue_input_2"].get<double>()));
        QCOMPARE(numberOf(state, QStringLiteral("__sensor1__humidity")),
                 std::optional<double>(features.back()["properties"]["analogue_input_3"].get<double>()));
    }

    // Asset control's form, 8 columns and every switch on: every visible reading is a tile and
    // none a compact cell, pins first, the ignition hour meter and the other meters last. Pins
    // saved from the editor come back in their order in a panel made afresh, as after a restart.
    void assetControlForm()
    {
        // keyPrefix and the asset id together make the panel's key, which is checked below.
        const LiveGaugesPanelOptions assetControl{.maxColumns = 8,
                                                  .allTiles = true,
                                                  .tinted = true,
                                                  .compactTiles = true,
                                                  .labelledCustomise = true,
                                                  .editorDialog = true,
                                                  .keyPrefix = QStringLiteral("asset-control-gauges-")};
        const QString hours = QStringLiteral("__meter_hours__1");
        const QString odometer = QStringLiteral("__meter_odo__1");
        SimClient client(sim(), QStringLiteral("dispatch"));
        // Not the first such asset, whose layout the other tests read.
        QStringList candidates;
        // Also asks for an odometer, as the test pins both meters.
        sim().control().run([&](sim::PlatformSimulator& s) {
            const int longHistory = sim::longHistoryAssetId(s.fleet());
            for (const sim::FleetAsset& a : s.fleet().assets())
                if (a.clientId == 1 && a.id != longHistory && reportingWithCan(a) && a.odometerKm > 0)
                    candidates.append(QString::number(a.id));
        });
        // With two or more candidates, the last is not the one that assetWhere() gives the tests
        // that take the first match.
        QVERIFY(candidates.size() >= 2);
        const LiveMapAsset asset = assetWhere(client, [&](const sim::FleetAsset& a) {
            return QString::number(a.id) == candidates.last();
        });

        Panel panel(assetControl);
        panel.show(client.api.get(), asset);
        QVERIFY(settledLoads(panel));
        QCOMPARE(panel.state.key(), QStringLiteral("asset-control-gauges-") + asset.assetId());
        QVERIFY(panel.state.compactReadings().isEmpty());
        QStringList tiles = keysOfGaugesPanel(panel.state.drawing().tiles);
        QStringList visible = keysOfGaugesPanel(panel.state.drawing().visible);
        QCOMPARE(tiles.size(), visible.size());
        // Tiles and visible readings hold the same keys in different orders, so they are compared
        // sorted. The tiles are sorted in a copy, because their own order is checked next.
        std::sort(visible.begin(), visible.end());
        QStringList sortedTiles = tiles;
        std::sort(sortedTiles.begin(), sortedTiles.end());
        QCOMPARE(sortedTiles, visible);
        QCOMPARE(tiles.mid(tiles.size() - 2), (QStringList{hours, odometer}));

        QVERIFY(panel.state.canCustomise());
        panel.state.customise();
        GaugeEditorState* editor = panel.state.editor();
        QVERIFY(editor && editor->dialog());
        // Pinned in the reverse of their usual order, so finding the odometer first shows that the
        // order of pinning was kept.
        editor->togglePin(odometer);
        editor->togglePin(hours);
        // save() finishes in the event loop, after the call has returned: wait() reports only a
        // signal that arrives while it is waiting.
        QSignalSpy closing(editor, &GaugeEditorState::closeRequested);
        editor->save();
        QVERIFY(closing.wait());
        // Tells the panel that the dialog is gone, which makes it load the layout again. The pins
        // show once that new document is in.
        panel.state.editorClosed();
        QVERIFY(waitUntil([&] { return panel.state.document() && panel.state.document()->resolved.isPinned(hours); }));
        QCOMPARE(keysOfGaugesPanel(panel.state.drawing().tiles).mid(0, 2), (QStringList{odometer, hours}));

        // The second panel shares no state with the first, so the pins it shows come from the
        // layout saved on the platform.
        Panel restarted(assetControl);
        restarted.show(client.api.get(), asset);
        QVERIFY(settledLoads(restarted));
        tiles = keysOfGaugesPanel(restarted.state.drawing().tiles);
        QCOMPARE(tiles.mid(0, 2), (QStringList{odometer, hours}));
        // A pinned meter moves to the front; it must not also stay at the end.
        QCOMPARE(tiles.count(hours), 1);
        QCOMPARE(tiles.count(odometer), 1);

        // The simulator outlives the test, so the saved layout is removed again.
        run(gauge_layout_api::reset(*client.api, {}, GaugeLayoutScope::userAsset, asset.assetId()));
    }

    // A live message signals the texts it changed and nothing else: the views re-read those
    // alone, on the reading's own item, and a redraw that changes no status text leaves the
    // status row alone.
    void aMessageSignalsOnlyWhatItChanged()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        // Driving: a parked asset leaves unknown CAN signals out.
        const LiveMapAsset asset = assetWhere(
            client, [](const sim::FleetAsset& a) { return reportingWithCan(a) && a.activity == sim::Activity::Driving; });
        const QString id = asset.assetId();
        Panel panel;
        panel.show(client.api.get(), asset);
        QVERIFY(settledLoads(panel));
        // Finds the object behind a tile by its gauge key, or null while the gauge has no tile.
        // The views read from this object, so its identity matters and not just its texts.
        const auto tileItem = [&](const QString& key) -> QObject* {
            for (const GaugeTileRow& row : panel.state.tileModel()->rows())
                if (row.gaugeKey == key)
                    return row.reading;
            return nullptr;
        };
        const QString probeKey = QStringLiteral("Probe Signal");
        QCOMPARE(sim().control().pushCanMessage(id.toInt(), canMessage(id, "Probe Signal", 1000)), 1);
        // The gauge is merged before the tile rows are redrawn, so both are awaited.
        QVERIFY(waitUntil([&] { return numberOf(panel.state.gauges(), probeKey) == 1000.0 && tileItem(probeKey); }));
        // A QPointer turns null when its object is destroyed, so the comparison further down fails
        // if the redraw replaced the item instead of updating it.
        QPointer<QObject> probe = tileItem(probeKey);
        const QString before = probe->property("display").toString();

        QObject* odometer = nullptr;
        // A compact line has two places for items, and a place may be empty, so each is checked
        // before its key is read.
        for (const GaugeCompactLine& line : panel.state.compactLineModel()->rows())
            for (QObject* item : {line.first, line.second})
                if (item && item->property("key") == QStringLiteral("__meter_odo__1"))
                    odometer = item;
        QVERIFY2(odometer, "the asset's odometer is a compact cell");
        // One spy for each property that can announce a change, to prove that the odometer's item
        // stays silent.
        std::vector<std::unique_ptr<QSignalSpy>> odometerSignals;
        const QMetaObject* meta = odometer->metaObject();
        // Starts at the offset of the class itself, which leaves out inherited properties such as
        // objectName.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
            if (meta->property(i).hasNotifySignal())
                odometerSignals.push_back(std::make_unique<QSignalSpy>(odometer, meta->property(i).notifySignal()));
        // The fixed count guards the check: had no signal been found, the silence tested below
        // would prove nothing. Adding a property with a notify signal raises it.
        QCOMPARE(odometerSignals.size(), std::size_t(16));
        QSignalSpy probeDisplay(probe.data(), SIGNAL(displayChanged()));
        QSignalSpy probeLabel(probe.data(), SIGNAL(labelChanged()));

        QCOMPARE(sim().control().pushCanMessage(id.toInt(), canMessage(id, "Probe Signal", 2500)), 1);
        // The views' items follow once the messages waiting are merged.
        QVERIFY(waitUntil([&] {
            return numberOf(panel.state.gauges(), probeKey) == 2500.0 && probe->property("display").toString() != before;
        }));
        QCOMPARE(tileItem(probeKey), probe.data());
        QVERIFY(probe->property("display").toString() != before);
        // The display text is announced once for the one message, and the label, which the message
        // did not alter, stays quiet.
        QCOMPARE(probeDisplay.count(), 1);
        QCOMPARE(probeLabel.count(), 0);
        for (const auto& spy : odometerSignals)
            QCOMPARE(spy->count(), 0);

        QSignalSpy status(&panel.state, &LiveGaugesPanelState::statusChanged);
        QSignalSpy redraws(&panel.state, &LiveGaugesPanelState::changed);
        // The screen is already active, so all the call does here is redraw once. The clock has
        // not moved, so the ages in the status row read the same.
        panel.state.setScreenActive(true);
        QCOMPARE(redraws.count(), 1);
        QCOMPARE(status.count(), 0);
        // The tracker's age moves on.
        panel.clock.advance(5min);
        panel.state.setScreenActive(true);
        // Five minutes also cover many of the 15-second redraws, so the signal may have come more
        // than once.
        QVERIFY(status.count() >= 1);
    }

    void liveMessagesWaitForTheFrame_data()
    {
        // frameComes is what the frame driver answers when the panel asks it for a frame.
        QTest::addColumn<bool>("frameComes");
        // Which driver goes before the frame: none, the panel's own or one it no longer has.
        QTest::addColumn<QString>("goes");
        QTest::newRow("the frame comes") << true << QString();
        QTest::newRow("no frame will come") << false << QString();
        QTest::newRow("the driver goes before its frame") << true << QStringLiteral("own");
        QTest::newRow("an earlier driver goes") << true << QStringLiteral("earlier");
    }

    // With a view's frames to follow, the messages that came between two frames are drawn once,
    // in the frame, with the last reading; without a frame to come they are drawn from the
    // event loop, and so are they when the driver goes first; a driver the panel no longer
    // has changes nothing by going.
    void liveMessagesWaitForTheFrame()
    {
        QFETCH(bool, frameComes);
        QFETCH(QString, goes);
        SimClient client(sim(), QStringLiteral("dispatch"));
        const LiveMapAsset asset = assetWhere(
            client, [](const sim::FleetAsset& a) { return reportingWithCan(a) && a.activity == sim::Activity::Driving; });
        const int id = asset.assetId().toInt();
        Panel panel;
        panel.show(client.api.get(), asset);
        QVERIFY(settledLoads(panel));
        const QString probeKey = QStringLiteral("Probe Signal");
        const auto probeItem = [&]() -> QObject* {
            for (const GaugeTileRow& row : panel.state.tileModel()->rows())
                if (row.gaugeKey == probeKey)
                    return row.reading;
            return nullptr;
        };
        // Sent before a driver is set, so the tile exists and its first text is known.
        QCOMPARE(sim().control().pushCanMessage(id, canMessage(asset.assetId(), "Probe Signal", 1000)), 1);
        QVERIFY(waitUntil([&] { return probeItem(); }));
        const QString firstText = probeItem()->property("display").toString();

        QObject earlier;
        // Replaced by the next driver at once, which makes it the one that the panel no longer
        // has.
        panel.state.setFrameDriver(&earlier, [] { return true; });
        QObject driver;
        int frameRequests = 0;
        // The callback is asked for a frame and answers whether one will come. Counting the calls
        // shows how often the panel asks.
        panel.state.setFrameDriver(&driver, [&] {
            ++frameRequests;
            return frameComes;
        });
        QSignalSpy redraws(&panel.state, &LiveGaugesPanelState::changed);
        // Two messages between two frames: the second value is the one that must be drawn.
        for (const double value : {1500.0, 2500.0})
            QCOMPARE(sim().control().pushCanMessage(id, canMessage(asset.assetId(), "Probe Signal", value)), 1);
        QVERIFY(waitUntil([&] { return numberOf(panel.state.gauges(), probeKey) == 2500.0; }));
        // What the state answers follows the merge at once.
        const QString lastText =
            panel.state.readingMap(*panel.state.gauges().find(probeKey), panel.state.drawing().nowMs)
                .value(QStringLiteral("display"))
                .toString();
        // The texts must differ, or the later checks could not tell a drawn item from an undrawn
        // one.
        QVERIFY(lastText != firstText);
        if (frameComes) {
            // Gives a redraw from the event loop the chance to happen; with a frame on its way
            // there must be none. The two messages share one request for a frame, and the tile
            // keeps its first text until then.
            settlePostedWork();
            QCOMPARE(redraws.count(), 0);
            QCOMPARE(frameRequests, 1);
            QCOMPARE(probeItem()->property("display").toString(), firstText);
            if (goes == QStringLiteral("own")) {
                // The awaited frame will not come any more, so the panel has to fall back on the
                // event loop for the drawing it still owes.
                panel.state.dropFrameDriver(&driver);
                QVERIFY(waitUntil([&] { return redraws.count() == 1; }));
            } else {
                if (goes == QStringLiteral("earlier")) {
                    panel.state.dropFrameDriver(&earlier);
                    settlePostedWork();
                    QCOMPARE(redraws.count(), 0);
                }
                // Stands for the view's frame. It draws within the call, so the count is checked
                // without waiting.
                panel.state.drawFrame();
                QCOMPARE(redraws.count(), 1);
            }
        } else {
            // Without a frame the two messages may be drawn together or one by one, so one redraw
            // or more is right.
            QVERIFY(waitUntil([&] { return redraws.count() >= 1; }));
        }
        QCOMPARE(probeItem()->property("display").toString(), lastText);
        // Nothing waits any more: a frame or a turn of the event loop draws nothing again.
        const int drawn = int(redraws.count());
        panel.state.drawFrame();
        settlePostedWork();
        QCOMPARE(redraws.count(), drawn);
        // The driver and the variables its callback uses are destroyed before the panel, so it is
        // taken off first. In the row where it has already gone this changes nothing.
        panel.state.dropFrameDriver(&driver);
    }

    // The 15-second redraw, which moves the ages on, is drawn in the view's frame too, with
    // whatever messages came before it.
    void theTickWaitsForTheFrame()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const LiveMapAsset asset = assetWhere(client, reportingWithCan);
        Panel panel;
        panel.show(client.api.get(), asset);
        QVERIFY(settledLoads(panel));
        QObject driver;
        int frameRequests = 0;
        panel.state.setFrameDriver(&driver, [&] {
            ++frameRequests;
            return true;
        });
        QSignalSpy redraws(&panel.state, &LiveGaugesPanelState::changed);
        // One period of the regular redraw. With a driver set, the timer asks for a frame and does
        // not draw by itself.
        panel.clock.advance(15s);
        settlePostedWork();
        QCOMPARE(redraws.count(), 0);
        QCOMPARE(frameRequests, 1);
        panel.state.drawFrame();
        QCOMPARE(redraws.count(), 1);
        // The callback refers to frameRequests, which is destroyed before the panel is.
        panel.state.dropFrameDriver(&driver);
    }

    // Messages at 50 a second each merge and redraw; stopping the rate stops them.
    void steadyCanRate()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const LiveMapAsset asset = assetWhere(client, reportingWithCan);
        const int id = asset.assetId().toInt();
        Panel panel;
        panel.show(client.api.get(), asset);
        QVERIFY(settledLoads(panel));
        QSignalSpy redraws(&panel.state, &LiveGaugesPanelState::changed);
        // The simulator sends these in real time; 25 redraws are half a second's worth if each
        // message is drawn by itself.
        sim().control().setCanRate(id, 50);
        QVERIFY(waitUntil([&] { return redraws.count() >= 25; }));
        // The rate belongs to the shared simulator, so it is set back to zero before the next
        // test.
        sim().control().setCanRate(id, 0);
        QVERIFY(panel.state.connected());
        // Every one of them was this asset's, as the envelope says.
        QVERIFY(panel.state.gauges().canReceivedAt());
    }
};

// The caller owns the test and sees it as a plain QObject, so the class can stay local to this
// source.
std::unique_ptr<QObject> makeLiveGaugesPanelTest()
{
    return std::make_unique<LiveGaugesPanelTest>();
}

} // namespace vantorel

#include "test_live_gauges_panel.moc"
