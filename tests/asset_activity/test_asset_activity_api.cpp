/*
 * Tests NativeAssetActivityApi against a simulator made afresh for each test function. A test sets
 * up trouble through sim().control(), such as failing, delayed or pending answers, then loads a
 * feed and looks at its items and notices or at the exception. The simulator's request counts show
 * which reads were made, and which were not. A load joins three reads: the journal, the history
 * and the trip analysis. The tests pin down which failures only add a notice and which end the
 * load.
 */
#include "asset_activity_tests.h"

#include "live_map/activity/native_asset_activity_api.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"
#include "sim/platform_simulator.h"

#include <QTest>

#include <memory>

namespace vantorel {

using namespace testing;
using namespace asset_activity_text;

namespace {

// These paths name the three reads wherever a test makes one fail, delays it, counts it or looks
// at its last request.
const QString journalPath = QStringLiteral("/map-view/native-asset-activity/");
const QString historyPath = QStringLiteral("/map-view/trips/");
const QString analysisPath = QStringLiteral("/map-view/native-analysis/");

QSet<AssetActivityKind> kindsOf(const NativeAssetActivityFeed& feed)
{
    QSet<AssetActivityKind> kinds;
    for (const AssetActivityItem& item : feed.items)
        kinds.insert(item.kind);
    return kinds;
}

// In the machine's own time zone, so a whole day here runs from local midnight to local midnight.
QDateTime local(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime);
}

} // namespace

// Qt Test runs all functions on one object, so whatever a test changes has to be set again in
// init().
class AssetActivityApiTest : public QObject
{
    Q_OBJECT

    std::optional<DispatchOnSimulator> m_sim;
    // Stands for the panel being visible. The api asks for it through a callback, so a test can
    // change it while a load is running.
    bool m_active = true;

    // Valid only between init() and cleanup(), while m_sim holds a value.
    SimulatorFixture& sim() { return m_sim->fixture; }
    SimClient& client() { return m_sim->client; }

    /// A day's three reads over a simulator that has just started; on a busy machine they can
    /// take well over the usual 20 s, and this limit only guards against a hang.
    template <typename T>
    static T fetched(QCoro::Task<T> task)
    {
        // The limit is in milliseconds, so 90 s.
        return run(std::move(task), 90000);
    }

    // `expected` is the website user id that the answers must echo; without one, none is demanded.
    // The callback captures this object, and the api uses the client's session, so each test keeps
    // the api as a local that goes before cleanup() resets the simulator.
    std::unique_ptr<NativeAssetActivityApi> activity(std::optional<QString> expected = std::nullopt)
    {
        return std::make_unique<NativeAssetActivityApi>(*client().api, client().session.reader(), std::move(expected),
                                                        [this] { return m_active; });
    }

    /// An asset of the first client as the fleet lists it (with its client id).
    LiveMapAsset asset()
    {
        // Takes the first asset of client 1, so the simulator must have one there. The client id
        // given here is the one expected back in the request header.
        const QString id = QString::number(sim().control().assetIdsOfClient(1).at(0));
        return LiveMapAsset::fromJson(id, Json{{"client_id", "1"}});
    }

    /// The last day up to the minute, on the simulator's recorded history.
    static AssetHistoryWindow lastDay()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Integer division drops the seconds: 12:34:56 becomes 12:34:00. In UTC, going back one
        // day is always 24 hours.
        const QDateTime end = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() / 60 * 60, Qt::UTC);
        return AssetHistoryWindow(end.addDays(-1), end);
    }

private slots:
    // m_active is set again because hiddenPanelEndsTheLoad() leaves it false.
    void init()
    {
        m_sim.emplace();
        m_active = true;
    }

    void cleanup() { m_sim.reset(); }

    // The undisturbed case: all three reads succeed, so there is no notice and nothing is pending.
    // It also fixes what each request carries.
    void loadsAllThreeReadsUnderTheAssetsClient()
    {
        const auto api = activity();
        const AssetHistoryWindow window = lastDay();
        const NativeAssetActivityFeed feed = fetched(api->fetch(asset(), window));
        QCOMPARE(feed.notices, QStringList());
        QVERIFY(!feed.tripsPending);
        const QSet<AssetActivityKind> kinds = kindsOf(feed);
        // Relies on the simulator's recorded history having each of these kinds within the last
        // day.
        for (const AssetActivityKind kind : {AssetActivityKind::prestart, AssetActivityKind::defect, AssetActivityKind::alert,
                                             AssetActivityKind::workorder, AssetActivityKind::service, AssetActivityKind::driverid,
                                             AssetActivityKind::trip})
            QVERIFY2(kinds.contains(kind), qPrintable(assetActivityKindText(kind)));
        // Items come in order of start; two may share the same start.
        for (qsizetype i = 1; i < feed.items.size(); ++i)
            QVERIFY(feed.items[i - 1].start <= feed.items[i].start);

        const sim::SimRequest journal = sim().control().lastRequest(journalPath);
        // The lists are compared in order, so the query must hold exactly these parameters in this
        // sequence.
        QList<std::pair<QString, QString>> expected{{QStringLiteral("asset_id"), asset().assetId()}};
        expected.append(window.queryParameters());
        expected.append({QStringLiteral("selected_timezone"), QStringLiteral("UTC")});
        expected.append({QStringLiteral("limit"), QStringLiteral("100")});
        QCOMPARE(journal.query.queryItems(QUrl::FullyDecoded), expected);
        for (const QString& path : {journalPath, historyPath, analysisPath}) {
            // Exactly one request per path: a read that was repeated would fail here.
            QCOMPARE(sim().control().requestCount(path), 1);
            QCOMPARE(sim().control().lastRequest(path).header("x-vantorel-map-client"), QByteArray("1"));
        }
        QCOMPARE(sim().control().lastRequest(analysisPath).query.queryItemValue(QStringLiteral("sections")),
                 QStringLiteral("trips"));
    }

    // A window that runs on past now, as today's does, holds only what has happened by now.
    void aWindowPastNowHoldsNothingLater()
    {
        const auto api = activity();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // The window opens an hour back and runs 24 hours, so about 23 of them lie ahead: at
        // 12:34:56 it goes from 11:34 to 11:34 the next day.
        const QDateTime from = QDateTime::fromSecsSinceEpoch(now.toSecsSinceEpoch() / 60 * 60, Qt::UTC).addSecs(-3600);
        const NativeAssetActivityFeed feed = fetched(api->fetch(asset(), AssetHistoryWindow(from, from.addDays(1))));
        QVERIFY(!feed.items.isEmpty());
        // Taken after the load, so an item that happened while it ran still passes. The factor
        // turns milliseconds into the microseconds of item times.
        const HistoryTimeUs after = QDateTime::currentMSecsSinceEpoch() * 1000;
        for (const AssetActivityItem& item : feed.items) {
            QVERIFY2(item.start <= after, qPrintable(item.id));
            // An item without an end has only its start checked.
            QVERIFY2(!item.end || *item.end <= after, qPrintable(item.id));
        }
    }

    // Each row fails one read and names the single notice it leads to. A journal answering 404 or
    // 405 counts as missing and 500 as failing, with different notices; the analysis makes the
    // same distinction between 404 and 500. journalKinds is false in the journal rows, as its
    // items are then absent.
    void failedReadsBecomeNotices_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<bool>("journalKinds");
        QTest::newRow("journal missing") << journalPath << 404 << QStringList{journalMissing.toString()} << false;
        QTest::newRow("journal not allowed") << journalPath << 405 << QStringList{journalMissing.toString()} << false;
        QTest::newRow("journal failing") << journalPath << 500 << QStringList{journalFailed.toString()} << false;
        QTest::newRow("history failing") << historyPath << 500 << QStringList{historyFailed.toString()} << true;
        QTest::newRow("analysis missing, history there")
            << analysisPath << 404 << QStringList{tripsPreview.toString()} << true;
        QTest::newRow("analysis failing") << analysisPath << 500 << QStringList{tripsFailed.toString()} << true;
    }

    void failedReadsBecomeNotices()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QStringList, notices);
        QFETCH(bool, journalKinds);
        // Set before the load starts, so that its first request already meets the failure.
        sim().control().failEndpoint(path, status, 5);
        const auto api = activity();
        const NativeAssetActivityFeed feed = fetched(api->fetch(asset(), lastDay()));
        QCOMPARE(feed.notices, notices);
        // Defects stand for everything that comes from the journal.
        QCOMPARE(kindsOf(feed).contains(AssetActivityKind::defect), journalKinds);
        // Trips come from the summaries or, without them, from the history.
        QVERIFY(kindsOf(feed).contains(AssetActivityKind::trip));
    }

    // One or two failed reads leave a feed with notices, but three leave nothing to show, so the
    // load throws. It also leaves no snapshot, which is why refreshTrips() fails afterwards with
    // its own message.
    void nothingLoadedFailsTheLoad()
    {
        for (const QString& path : {journalPath, historyPath, analysisPath})
            sim().control().failEndpoint(path, 500, 5);
        const auto api = activity();
        QCOMPARE(failureOf<LiveMapException>(api->fetch(asset(), lastDay())).message(), nothingLoaded.toString());
        QCOMPARE(failureOf<LiveMapException>(api->refreshTrips()).message(), noSnapshot.toString());
    }

    // A 401 or 403 on any one read ends the whole load, unlike the 404 and 500 of
    // failedReadsBecomeNotices().
    void signInFailuresEndTheLoad_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::newRow("history 401") << historyPath << 401;
        QTest::newRow("journal 403") << journalPath << 403;
        QTest::newRow("analysis 401") << analysisPath << 401;
    }

    void signInFailuresEndTheLoad()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        sim().control().failEndpoint(path, status, 5);
        const auto api = activity();
        const LiveMapException error = failureOf<LiveMapException>(api->fetch(asset(), lastDay()));
        // Either sign is enough: the exception asks for a sign-in or carries the status that was
        // set.
        QVERIFY2(error.needsSignIn() || error.statusCode() == status, qPrintable(error.message()));
    }

    // An answer that arrives but cannot be understood is not treated like a 500: it throws a
    // format error where the other would leave a notice.
    void brokenJournalRefusesTheLoad()
    {
        sim().control().run([](sim::PlatformSimulator& s) { s.setActivityBroken(1); });
        const auto api = activity();
        QCOMPARE(failureOf<AssetActivityFormatError>(api->fetch(asset(), lastDay())).message(),
                 QStringLiteral("The asset activity response was not valid. Please refresh."));
    }

    // The first api expects an id that is not the account's and is refused. The second expects the
    // real one and passes by loading without an exception.
    void echoesAreChecked()
    {
        const auto api = activity(QStringLiteral("999999"));
        QCOMPARE(failureOf<LiveMapException>(api->fetch(asset(), lastDay())).message(), echoMismatch.toString());
        const auto own = activity(QString::number(sim().account(QStringLiteral("dispatch")).websiteUserId));
        fetched(own->fetch(asset(), lastDay()));
    }

    void tripSummariesAreFollowedUp()
    {
        // One pending answer: the first load finds the summaries unfinished and the refresh after
        // it finds them ready.
        sim().control().setAnalysisPending(1);
        const auto api = activity();
        const NativeAssetActivityFeed pending = fetched(api->fetch(asset(), lastDay()));
        QVERIFY(pending.tripsPending);
        QCOMPARE(pending.notices, QStringList{tripsPreparing.toString()});
        // Trips may still be there while the summaries are pending, but then they come from
        // another source.
        for (const AssetActivityItem& item : pending.items)
            QVERIFY(item.source != AssetActivitySource::tripSummary);

        const NativeAssetActivityFeed ready = run(api->refreshTrips());
        QVERIFY(!ready.tripsPending);
        QCOMPARE(ready.notices, QStringList());
        QVERIFY(std::any_of(ready.items.cbegin(), ready.items.cend(),
                            [](const AssetActivityItem& i) { return i.source == AssetActivitySource::tripSummary; }));
        // The journal and history are not read again, nor their stops and refuels worked out.
        QVERIFY(pending.historyItems);
        // With the check above that the value is set, this cannot pass by comparing two empty
        // ones.
        QCOMPARE(ready.historyItems, pending.historyItems);
        QCOMPARE(sim().control().requestCount(journalPath), 1);
        QCOMPARE(sim().control().requestCount(historyPath), 1);
        // One request from the load and one from the refresh.
        QCOMPARE(sim().control().requestCount(analysisPath), 2);
        // Notices never pile up across refreshes.
        sim().control().setAnalysisPending(2);
        // Two pending answers for two refreshes. Each feed must hold the notice once; a list
        // carried over would have it twice the second time.
        QCOMPARE(run(api->refreshTrips()).notices, QStringList{tripsPreparing.toString()});
        QCOMPARE(run(api->refreshTrips()).notices, QStringList{tripsPreparing.toString()});
    }

    // The session changes between load and refresh, so the refresh must not add to a feed loaded
    // under the earlier one.
    void changedAccountEndsTheRefresh()
    {
        const auto api = activity();
        fetched(api->fetch(asset(), lastDay()));
        client().session.value = QStringLiteral("another-session");
        QCOMPARE(failureOf<LiveMapException>(api->refreshTrips()).message(), accountChanged.toString());
    }

    void aNewFetchOvertakesARefresh()
    {
        const auto api = activity();
        fetched(api->fetch(asset(), lastDay()));
        // The delay keeps the refresh waiting for its answer long enough for the second load to
        // start.
        sim().control().delayEndpoint(analysisPath, 200);
        auto refresh = start(api->refreshTrips());
        // The first load made request 1, so a count of 2 shows that the refresh is under way.
        // Starting the new load sooner might overtake nothing.
        QTRY_COMPARE(sim().control().requestCount(analysisPath), 2);
        auto again = start(api->fetch(asset(), lastDay()));
        QCOMPARE(refresh.failure<LiveMapException>().message(), overtaken.toString());
        // The newer load has to finish without an exception; only the older refresh gives way.
        again.get();
    }

    void hiddenPanelEndsTheLoad()
    {
        const auto api = activity();
        auto load = start(api->fetch(asset(), lastDay()));
        // Changed right after the start, before the test waits on the load. The count of 0 below
        // shows that the journal was never asked.
        m_active = false;
        QCOMPARE(load.failure<LiveMapException>().message(), noLongerVisible.toString());
        QCOMPARE(sim().control().requestCount(journalPath), 0);
    }

    void missingSessionAsksToSignIn()
    {
        // Emptied after init() has signed the dispatcher in; the api reads the session when it
        // loads.
        client().session.value = QString();
        const auto api = activity();
        const LiveMapException error = failureOf<LiveMapException>(api->fetch(asset(), lastDay()));
        QCOMPARE(error.message(), signIn.toString());
        QVERIFY(error.needsSignIn());
    }

    // An empty message marks a window that must be accepted. The limit is 31 days, end included: 1
    // January to 1 February at midnight is exactly 31 and passes, one millisecond more does not. A
    // window of no length gets the same message as one that is too long.
    void windowsAndAssetsAreChecked_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("assetId");
        QTest::addColumn<QString>("message");
        const QString asset = QStringLiteral("1");
        QTest::newRow("a whole 31-day month") << local(2026, 1, 1) << local(2026, 1, 31, 23, 59) << asset << QString();
        QTest::newRow("up to the next midnight") << local(2026, 1, 1) << local(2026, 2, 1) << asset << QString();
        QTest::newRow("one millisecond into the 32nd day")
            << local(2026, 1, 1) << local(2026, 2, 1).addMSecs(1) << asset << rangeTooLong.toString();
        QTest::newRow("end equal to start") << local(2026, 1, 1) << local(2026, 1, 1) << asset << rangeTooLong.toString();
        QTest::newRow("asset with a leading zero") << local(2026, 1, 1) << local(2026, 1, 2) << QStringLiteral("012")
                                                   << assetUnverified.toString();
        QTest::newRow("asset of 11 digits") << local(2026, 1, 1) << local(2026, 1, 2) << QStringLiteral("12345678901")
                                            << assetUnverified.toString();
    }

    void windowsAndAssetsAreChecked()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QString, assetId);
        QFETCH(QString, message);
        const auto api = activity();
        // Written with its namespace because the local variable `start` from QFETCH hides the
        // function of that name.
        auto load = testing::start(api->fetch(LiveMapAsset::fromJson(assetId, Json::object()), AssetHistoryWindow(start, end)));
        if (message.isEmpty()) {
            // A window that passes goes on to the platform.
            QTRY_COMPARE(sim().control().requestCount(journalPath), 1);
            // The outcome is left open, as only the acceptance of the window matters here. Waiting
            // for the end keeps the load from still running when the api and the simulator go.
            QTRY_VERIFY(load.isDone());
            return;
        }
        QCOMPARE(load.failure<LiveMapException>().message(), message);
        // Refused before anything was sent to the journal.
        QCOMPARE(sim().control().requestCount(journalPath), 0);
    }
};

// The class exists only in this .cpp, so the shared header can offer it to the test binary just as
// a QObject. That is also why the moc output is included at the end.
std::unique_ptr<QObject> makeAssetActivityApiTest()
{
    return std::make_unique<AssetActivityApiTest>();
}

} // namespace vantorel

#include "test_asset_activity_api.moc"
