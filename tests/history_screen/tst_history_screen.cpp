/*
 * Runs the location history screen's state object, its view work, its map helper functions and the
 * tab host against a simulated platform, on a fake clock and with frames given by hand. A typical
 * test sets the simulator's faults or raw replies, then the screen's options, then calls start(),
 * waits with settled() or waitUntil(), and checks state, requests and reported windows. That order
 * matters, since start() sends the first requests. The simulator is shared by the tests of a
 * class, so init() of the first class puts its settings back. Functions ending in _data give rows
 * to the test of the same name, and main() runs the classes one after another.
 */
#include "desktop/workspace_format_exception.h"
#include "live_map/canvas/map_camera.h"
#include "live_map/canvas/map_view.h"
#include "live_map/history/asset_history_screen.h"
#include "live_map/history/native_history_workspace.h"
#include "live_map/history_data/history_route_geometry.h"

#include "history_screen/history_harness.h"
#include "support/core/fake_clock.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <cmath>

#include <stdexcept>

namespace vantorel {

// Each factory hands main() a test object it owns through the pointer; main() runs it with
// QTest::qExec in the same way as the classes defined below.
std::unique_ptr<QObject> makeHistoryDateControlsTest();
std::unique_ptr<QObject> makeBeaconLocationHistoryTest();
std::unique_ptr<QObject> makeHistoryScreenReplayTest();
std::unique_ptr<QObject> makeHistoryMapMarksTest();

using namespace testing;

/// Loads the screen's day again ("reload") or the day before it (any other), until it settles.
bool loadAgain(HistoryHarness& h, const QString& action)
{
    // Yesterday is counted from the harness's today, not from the day on the screen, so calling
    // this twice with "day" loads the same day twice.
    if (action == u"reload")
        h.state->reload();
    else
        h.state->load(h.today().addDays(-1));
    // settled() returns true after a failed load as well, as retryAfterAFailure() shows, so
    // loaded() is asked too. The && keeps it from being read before the wait is over.
    return h.settled() && h.state->loaded();
}


/// A history whose records are given as (seconds after 2024-05-01 00:00 UTC, located, ignition
/// on); each located record lies 500 m east of the one before.
AssetHistory historyOf(const QList<std::tuple<int, bool, bool>>& records)
{
    // The records are written as a platform reply and read back through AssetHistory::fromJson, so
    // trips and stops come from the same parsing as a real load instead of from hand-built
    // objects.
    Json features = Json::array();
    // The base is UTC through the closing Z, so the fixtures give the same times in whatever zone
    // the tests run.
    const QDateTime base = QDateTime::fromString(QStringLiteral("2024-05-01T00:00:00Z"), Qt::ISODate);
    for (qsizetype i = 0; i < records.size(); ++i) {
        const auto [seconds, located, ignition] = records.at(i);
        // A degree of longitude shrinks with the cosine of the latitude: at 27.5 degrees it is
        // about 111195 * 0.887 = 98630 m, so 500 m is about 0.00507 degrees. The index counts
        // unlocated records too: in runsFixture() record 3 lies 1000 m east of record 1, because
        // record 2 has no position but keeps its place.
        const double lon = 153.0 + 500.0 * double(i) / (111195.0 * std::cos(27.5 * M_PI / 180));
        // An unlocated record gets a null geometry and keeps its time and ignition. It still takes
        // an index, which the run tests rely on.
        features.push_back(
            {{"type", "Feature"},
             {"id", i},
             {"geometry", located ? Json{{"type", "Point"}, {"coordinates", {lon, -27.5}}} : Json()},
             {"properties",
              {{"record_time", base.addSecs(seconds).toString(Qt::ISODate).toStdString()},
               {"ignition_input_status", ignition}}}});
    }
    return AssetHistory::fromJson(
        Json{{"data", {{"device_records_geojson", {{"type", "FeatureCollection"}, {"features", features}}}}}});
}

/// Eight records: a drive with an unlocated record at 120 s, a record 300 s and one 301 s after
/// the one before, then two parked.
AssetHistory runsFixture()
{
    // The expected rows in routeRuns_data() name these records by index: 2 has no position, 3 and
    // 4 are exactly 300 s apart, 4 and 5 are 301 s apart, and 6 and 7 have the ignition off.
    // Changing a time or inserting a record shifts or breaks those rows.
    return historyOf({{0, true, true},
                      {60, true, true},
                      {120, false, true},
                      {180, true, true},
                      {480, true, true},
                      {781, true, true},
                      {840, true, false},
                      {900, true, false}});
}

/// A test class with a simulator of its own, started for its first test and stopped with it.
class HistorySimTest : public QObject, protected LazySimulator
{
    Q_OBJECT
};

// Covers the life of a load: statuses, view work on the thread pool, replies that arrive late,
// analysis polling, the speed limit and the map tiles. QTest calls the private slots by itself;
// one ending in _data is called first to give the rows of the test it is named after.
class HistoryScreenTest : public HistorySimTest
{
    Q_OBJECT

private slots:
    // QTest calls this before each test function and again before each data row. The simulator
    // outlives a single test, so a fault that a test set but did not use up would otherwise hit
    // the next one.
    void init()
    {
        sim().control().clearFaults();
        // Zero means that the analysis answers ready at the first request; tests of polling raise
        // the number themselves.
        sim().control().setAnalysisPending(0);
        // Tests that look for another default, such as 80 or 62.5, set it after this and before
        // start(), because the screen learns it from the context it reads while starting.
        sim().control().setDefaultSpeedLimit(100);
    }

    // The window loaded is reported through the after-frame queue, so the list stays empty until
    // h.frame() runs, even though the history is already there.
    void aDayLoadsAndIsReportedAfterTheFrame()
    {
        HistoryHarness h(sim());
        h.start();
        // This is read right after start(), before the event loop turns, so it shows that the
        // loading state is set at once and does not wait for a reply.
        QVERIFY(h.state->loading());
        QCOMPARE(h.state->statusText(), QStringLiteral("Loading location history…"));
        QVERIFY(h.settled());
        QVERIFY(h.state->loaded());
        QVERIFY(h.state->recordCount() > 100);
        QVERIFY(!h.state->history()->trips().isEmpty());
        // The first query parameter of a window is its start. Comparing it with forDay() in the
        // Brisbane zone shows that the day is cut at local midnight and not at midnight UTC.
        QCOMPARE(h.lastQuery(tripsPath, "start_date_time"),
                 AssetHistoryWindow::forDay(h.today(), brisbane).queryParameters().at(0).second);
        QVERIFY(h.windows.isEmpty()); // told after the frame, not before
        h.frame();
        QCOMPARE(h.windows.size(), 1);
        QCOMPARE(h.windows.first().start(), AssetHistoryWindow::forDay(h.today(), brisbane).start());
        // Every record lies in the day asked for.
        const HistoryTimeUs from = historyTime(h.windows.first().start());
        // Both ends count as inside, so a record exactly at the end of the window passes.
        const HistoryTimeUs to = historyTime(h.windows.first().end());
        for (const AssetHistoryRecord& record : h.state->history()->records())
            QVERIFY(record.time >= from && record.time <= to);
    }

    // The range starts at local midnight six days back and ends at the harness's present, so the
    // seventh day is only as long as today has lasted.
    void aRangeOfSevenDays()
    {
        HistoryHarness h(sim());
        const QDate today = h.today();
        h.screen.initialWindow = AssetHistoryWindow::range(today.addDays(-6).startOfDay(brisbane), h.clock.now());
        h.start();
        // A week holds tens of thousands of records, so this wait gets a limit of 60 s in place of
        // the default.
        QVERIFY(h.settled(60000));
        QVERIFY2(h.state->error() == std::nullopt, qPrintable(h.state->errorText()));
        // Six of the days are whole. With more than 5000 records a day they alone pass 30000, so
        // the check holds however early in the day the clock stands.
        QVERIFY(h.state->recordCount() > 6 * 5000);
        QVERIFY(h.state->history()->stops().size() > 10);
        QVERIFY(h.state->history()->operatorEvents().size() >= 6);
        h.frame();
        QCOMPARE(h.windows.size(), 1);
        QCOMPARE(h.windows.first().start(), h.screen.initialWindow->start());
    }

    // The screen tells what it is doing while it loads: the download, then the read of the reply
    // of that size, then nothing once the chosen view shows.
    void theStatusTellsEachStepOfTheLoad()
    {
        // The texts are gathered from the status signal and must come to exactly three:
        // downloading, reading, then empty.
        HistoryHarness h(sim());
        h.start();
        // start() has set the first text before the signal is connected, so it is put into the
        // list by hand.
        QStringList said{h.state->statusText()};
        // The signal may be sent without a change of text. Only a text that differs from the last
        // is added, or the count of three below would not hold.
        connect(h.state.get(), &AssetHistoryScreenState::statusChanged, this, [&] {
            if (said.last() != h.state->statusText())
                said.append(h.state->statusText());
        });
        QVERIFY(h.settled());
        QCOMPARE(said.size(), 3);
        QCOMPARE(said.at(0), QStringLiteral("Loading location history…"));
        // anchoredPattern() makes the expression match the whole text. The size depends on the
        // reply, so both "Reading 3 MB" and "Reading 3.4 MB" are accepted, with one decimal at
        // most.
        const QRegularExpression reading(
            QRegularExpression::anchoredPattern(QStringLiteral("Reading [0-9]+(\\.[0-9])? MB of location history…")));
        QVERIFY2(reading.match(said.at(1)).hasMatch(), qPrintable(said.at(1)));
        QCOMPARE(said.at(2), QString());
        QVERIFY(h.state->panelReady());
    }

    // Each view shows once its own work is back from the pool, while another's still runs; the
    // slower view and the progress say what is still being worked out until it is done.
    void aViewShowsWhileASlowerOneIsStillWorkedOut()
    {
        // Two jobs run over the same load: the gauges' job returns at once and the usage graph's
        // waits for the test. This keeps the screen half finished for as long as the checks need.
        HistoryHarness h(sim());
        h.screen.initialPanel = HistoryPanelType::Gauges;
        h.start();
        // The gate is created closed. The slow job waits at it until held.release(), so the order
        // of the two jobs does not depend on how fast the machine is.
        HeldWork held;
        QList<int> quick;
        int slow = 0;
        QObject owner;
        // A view work is made of its name for the progress text, its failure sentence, the panels
        // that need it, a function that computes on the pool and a function that takes the result.
        // The last one writes into this test's variables.
        h.state->viewWorks()->add(&owner,
                                  HistoryViewWork::of<int>(
                                      QStringLiteral("the quick view"), QStringLiteral("The quick view failed."),
                                      {HistoryPanelType::Gauges},
                                      [](const AssetHistory& history) { return int(history.records().size()); },
                                      [&](const AssetHistory&, int records) { quick.append(records); }));
        h.state->viewWorks()->add(&owner,
                                  HistoryViewWork::of<int>(
                                      QStringLiteral("the slow view"), QStringLiteral("The slow view failed."),
                                      {HistoryPanelType::UsageGraph},
                                      [opened = held.opened](const AssetHistory&) {
                                          // This blocks a pool thread and not the event loop, so
                                          // the quick view's result can still be delivered. The
                                          // gate is captured by value, which gives the job its own
                                          // handle to it.
                                          opened.wait();
                                          return 1;
                                      },
                                      [&](const AssetHistory&, int) { ++slow; }));
        // The wait is for the one view, because not all views can be ready while the slow job is
        // held.
        QVERIFY(waitUntil([&] { return h.state->viewReady(QStringLiteral("gauges")); }, 30000));
        QCOMPARE(quick, QList<int>{h.state->recordCount()});
        QVERIFY(h.state->panelReady());
        // statusText() speaks for the chosen panel, which is ready and so has nothing to tell.
        // progressText() speaks for work still running on other views, hence the different answers
        // here.
        QCOMPARE(h.state->statusText(), QString());
        QVERIFY(!h.state->viewReady(QStringLiteral("usageGraph")));
        QVERIFY(!h.state->viewsReady());
        QCOMPARE(h.state->progressText(), QStringLiteral("Working out the slow view…"));
        // Choosing the slow view moves its message from the progress into the status without any
        // new result coming in.
        h.state->selectPanel(HistoryPanelType::UsageGraph);
        QVERIFY(!h.state->panelReady());
        QCOMPARE(h.state->statusText(), QStringLiteral("Working out the slow view…"));
        QCOMPARE(slow, 0);

        // From here the slow job can finish. Its result must be taken once, and the quick view's
        // must not be taken a second time.
        held.release();
        QVERIFY(waitUntil([&] { return h.state->viewsReady(); }, 30000));
        QCOMPARE(slow, 1);
        QVERIFY(h.state->panelReady());
        QCOMPARE(h.state->statusText(), QString());
        QCOMPARE(h.state->progressText(), QString());
        QCOMPARE(quick.size(), 1);
    }

    // A load started while the work of the one before still runs drops that work's late result:
    // the view takes only the history it shows.
    void aNewerLoadDropsTheOlderLoadsLateWork()
    {
        // The first load's job is held on the pool while a second load runs to its end. The job is
        // let go afterwards, so its result is late for certain.
        HistoryHarness h(sim());
        h.screen.initialPanel = HistoryPanelType::DataList;
        h.start();
        HeldWork held;
        QList<AssetHistory> taken;
        QObject owner;
        h.state->viewWorks()->add(&owner,
                                  HistoryViewWork::of<AssetHistory>(
                                      QStringLiteral("the list"), QStringLiteral("The list failed."),
                                      {HistoryPanelType::DataList},
                                      [opened = held.opened, started = held.started](const AssetHistory& history) {
                                          // Only the first load's work waits.
                                          if (started->fetch_add(1) == 0)
                                              opened.wait();
                                          return history;
                                      },
                                      [&](const AssetHistory&, AssetHistory made) { taken.append(made); }));
        // The count must have reached 1 before the next load starts. Otherwise the second load's
        // job could be the one to get 0, and it would wait in place of the first.
        QVERIFY(waitUntil([&] { return h.state->loaded() && held.started->load() == 1; }, 30000));
        QCOMPARE(h.state->statusText(), QStringLiteral("Working out the list…"));
        // The first history is copied here, since the state replaces its own with the next load
        // and the last comparison needs both.
        const AssetHistory first = *h.state->history();
        h.state->load(h.today().addDays(-1));
        QVERIFY(h.settled());
        // Both jobs have started, but only the second has delivered: one result taken, equal to
        // the history shown and different from the first.
        QCOMPARE(held.started->load(), 2);
        QCOMPARE(taken.size(), 1);
        QVERIFY(taken.first().sameAs(*h.state->history()));
        QVERIFY(!taken.first().sameAs(first));

        // The order counts: open the gate, let the pool finish, then run what it posted to this
        // thread. Checking before the posted work has run would pass even if the late result were
        // about to be taken.
        held.release();
        QThreadPool::globalInstance()->waitForDone();
        settlePostedWork();
        QCOMPARE(taken.size(), 1);
        QVERIFY(h.state->viewReady(QStringLiteral("dataList")));
        QCOMPARE(h.state->statusText(), QString());
    }

    // A view whose work fails shows its sentence in its place; the other views show theirs.
    void aFailedViewSaysSoAndTheOthersShow_data()
    {
        // The two rows fail the same view in its two halves: in the computing function on a pool
        // thread, or in the function that takes the value on the main thread.
        QTest::addColumn<bool>("onThePool");
        QTest::newRow("its work throws on the pool") << true;
        QTest::newRow("its view cannot take what was made") << false;
    }

    void aFailedViewSaysSoAndTheOthersShow()
    {
        // In the first row the computation throws, so the taking function is not reached. In the
        // second it returns 1 and the taking function throws. Both must end in the same sentence
        // on the screen.
        QFETCH(bool, onThePool);
        HistoryHarness h(sim());
        h.screen.initialPanel = HistoryPanelType::CanbusLogs;
        h.start();
        int others = 0;
        QObject owner;
        h.state->viewWorks()->add(&owner,
                                  HistoryViewWork::of<int>(
                                      QStringLiteral("the log"), QStringLiteral("The log could not be worked out."),
                                      {HistoryPanelType::CanbusLogs},
                                      [onThePool](const AssetHistory&) {
                                          // The exception leaves a function running on a pool
                                          // thread. The text "no log" is not what the user reads;
                                          // the work's own failure sentence is.
                                          if (onThePool)
                                              throw std::runtime_error("no log");
                                          // The value itself does not matter, as the function that
                                          // receives it throws in any case.
                                          return 1;
                                      },
                                      [](const AssetHistory&, int) { throw std::runtime_error("not taken"); }));
        h.state->viewWorks()->add(&owner,
                                  HistoryViewWork::of<int>(
                                      QStringLiteral("the graph"), QStringLiteral("The graph failed."),
                                      {HistoryPanelType::UsageGraph}, [](const AssetHistory&) { return 2; },
                                      [&](const AssetHistory&, int made) { others += made; }));
        QVERIFY(h.settled());
        // viewsReady() means that no work is outstanding, so it is true although one view failed.
        // viewReady() for the failed view stays false.
        QVERIFY(h.state->viewsReady());
        QCOMPARE(h.state->statusText(), QStringLiteral("The log could not be worked out."));
        QVERIFY(!h.state->panelReady());
        QVERIFY(!h.state->viewReady(QStringLiteral("canbusLogs")));
        QCOMPARE(h.state->progressText(), QString());
        // The graph's job makes 2 and adds it once. After the reload below it is added again,
        // giving 4, which shows that the works stay registered across loads.
        QCOMPARE(others, 2);
        QVERIFY(h.state->viewReady(QStringLiteral("usageGraph")));
        h.state->selectPanel(HistoryPanelType::UsageGraph);
        QVERIFY(h.state->panelReady());
        QCOMPARE(h.state->statusText(), QString());
        // A reload works it out again.
        h.state->reload();
        QVERIFY(h.settled());
        QCOMPARE(others, 4);
    }

    // The first request is slowed so that the second load overtakes it. When the first reply does
    // arrive, the day, the record count and the reported window must still be those of the second
    // load.
    void anEarlierDaysLateReplyIsDropped()
    {
        HistoryHarness h(sim());
        // The delay holds for one request, the one start() sends; the load of yesterday that
        // follows is answered without it.
        sim().control().delayEndpoint(tripsPath, 1500, 1);
        h.start();
        const QDate yesterday = h.today().addDays(-1);
        h.state->load(yesterday);
        QVERIFY(h.settled());
        const int loaded = h.state->recordCount();
        // The slow first reply arrives last: it changes nothing.
        h.letSlowRepliesLand(1700);
        QCOMPARE(h.state->day(), yesterday);
        QCOMPARE(h.state->recordCount(), loaded);
        const AssetHistoryWindow window = AssetHistoryWindow::forDay(yesterday, brisbane);
        QVERIFY(h.state->recordCount() > 0);
        // The first and last records must both lie within yesterday. Equal counts alone could hide
        // a history that had been swapped for another of the same size.
        QVERIFY(h.state->history()->records().first().time >= historyTime(window.start()));
        QVERIFY(h.state->history()->records().last().time <= historyTime(window.end()));
        h.frame();
        QCOMPARE(h.windows.size(), 1); // the superseded load reports nothing
        QCOMPARE(h.windows.first().start(), window.start());
    }

    // Both directions are tried, because a day and a range are kept differently: hasRangeWindow()
    // must end up matching the window that won.
    void aLateRangeReplyIsDropped_data()
    {
        QTest::addColumn<bool>("rangeFirst"); // a slow range then a day, else a slow day then a range
        QTest::newRow("a slow range, then a day") << true;
        QTest::newRow("a slow day, then a range") << false;
    }

    void aLateRangeReplyIsDropped()
    {
        QFETCH(bool, rangeFirst);
        HistoryHarness h(sim());
        const QDate yesterday = h.today().addDays(-1);
        // The range ends at yesterday's midnight, so it covers three whole local days and shares
        // none with yesterday itself.
        const AssetHistoryWindow range =
            AssetHistoryWindow::range(h.today().addDays(-3).startOfDay(brisbane), yesterday.startOfDay(brisbane));
        // In this row the slow first load is a range of seven days. In the other row start() loads
        // the harness's own day as the slow one.
        if (rangeFirst)
            h.screen.initialWindow = AssetHistoryWindow::range(h.today().addDays(-6).startOfDay(brisbane),
                                                               h.clock.now());
        sim().control().delayEndpoint(tripsPath, 1500, 1);
        h.start();
        if (rangeFirst)
            h.state->load(yesterday);
        else
            h.state->loadWindow(range);
        QVERIFY(h.settled(60000));
        // The window expected to win is the one asked for second, whichever kind it is. The checks
        // below measure records and report against it.
        const AssetHistoryWindow shown = rangeFirst ? AssetHistoryWindow::forDay(yesterday, brisbane) : range;
        const int loaded = h.state->recordCount();
        QVERIFY(loaded > 0);
        // The slow first reply lands last and changes nothing.
        h.letSlowRepliesLand(1700);
        QCOMPARE(h.state->hasRangeWindow(), !rangeFirst);
        QCOMPARE(h.state->recordCount(), loaded);
        QVERIFY(h.state->history()->records().first().time >= historyTime(shown.start()));
        QVERIFY(h.state->history()->records().last().time <= historyTime(shown.end()));
        h.frame();
        QCOMPARE(h.windows.size(), 1);
        QCOMPARE(h.windows.first().start(), shown.start());
        QCOMPARE(h.windows.first().end(), shown.end());
    }

    // A server error becomes the status text. reload() has to clear it at once, before the new
    // reply, so that the old error does not stand beside the loading state.
    void retryAfterAFailure()
    {
        HistoryHarness h(sim());
        // The failure is used up by the first request, so the reload meets a healthy platform.
        sim().control().failEndpoint(tripsPath, 500, 1);
        h.start();
        QVERIFY(h.settled());
        QVERIFY(h.state->error());
        QVERIFY(!h.state->loaded());
        QCOMPARE(h.state->statusText(), *h.state->error());
        h.state->reload();
        QVERIFY(h.state->loading());
        QVERIFY(!h.state->error());
        QVERIFY(h.settled());
        QVERIFY(h.state->loaded());
        // A 500 is not a refused sign-in, so the host is not told of an expiry.
        QCOMPARE(h.expiries, 0);
    }

    // The reply is valid JSON, but its feature has the type "Point" where a "Feature" belongs. It
    // is refused as a whole, and the user sees the client's general sentence and no detail of the
    // parsing.
    void anUnreadableReplyShowsTheClientsSentence()
    {
        HistoryHarness h(sim());
        sim().control().answerRaw(
            tripsPath,
            rawJson(
                R"({"data":{"device_records_geojson":{"type":"FeatureCollection","features":[{"type":"Point"}]}}})"));
        h.start();
        QVERIFY(h.settled());
        QCOMPARE(h.state->errorText(), QStringLiteral("The platform returned unexpected asset history data."));
    }

    // Several requests meet the same expired session: the history, the context and the reload.
    // Each may show the sentence, but the host hears of the expiry a single time.
    void signInExpiryIsToldOnce()
    {
        HistoryHarness h(sim());
        h.screen.initialPanel = HistoryPanelType::Speeding;
        sim().control().expireSession(h.client.cookies.sessionId);
        h.start();
        QVERIFY(h.settled());
        QCOMPARE(h.state->errorText(), QStringLiteral("Your session has expired. Sign in again."));
        // The context is asked for as well, and its refusal may come after the history's. Waiting
        // for the request and then running posted work gives a second notice the chance to appear.
        QVERIFY(waitUntil([&] { return h.requests(contextPath) > 0; }));
        settlePostedWork();
        h.state->reload();
        QVERIFY(h.settled());
        QCOMPARE(h.state->errorText(), QStringLiteral("Your session has expired. Sign in again."));
        QVERIFY(h.state->sessionExpired());
        QCOMPARE(h.expiries, 1);
    }

    // The poll runs on the fake clock, so three seconds pass only when the test says so, while the
    // requests themselves go over the real event loop.
    void aPendingSectionIsPolledOnVirtualTime()
    {
        HistoryHarness h(sim());
        h.screen.initialPanel = HistoryPanelType::Trips;
        // The first two analysis replies say pending and the third says ready: the opening
        // request, the first poll, and the second poll.
        sim().control().setAnalysisPending(2);
        h.start();
        QVERIFY(h.settled());
        // A request counts as soon as it is sent, so the wait also asks that loading is over; only
        // then does the section's state come from the reply.
        QVERIFY(waitUntil([&] { return h.requests(analysisPath) >= 1 && !h.state->analysisLoading(); }));
        QCOMPARE(h.sectionState("trips"), QStringLiteral("pending"));
        QVERIFY(h.state->pollArmed());
        QCOMPARE(h.lastQuery(analysisPath, "sections"), QStringLiteral("trips"));
        // Later counts are compared with this one, so what went before does not matter.
        const int first = h.requests(analysisPath);
        // 2999 ms and the 1 ms below add up to the poll interval of 3000 ms. This pins the exact
        // moment from both sides.
        h.clock.advance(std::chrono::milliseconds(2999));
        settlePostedWork();
        QCOMPARE(h.requests(analysisPath), first); // not before 3 s
        h.clock.advance(std::chrono::milliseconds(1));
        QVERIFY(waitUntil([&] { return h.requests(analysisPath) == first + 1 && !h.state->analysisLoading(); }));
        QCOMPARE(h.sectionState("trips"), QStringLiteral("pending"));
        h.clock.advance(AssetHistoryScreenState::analysisPollInterval);
        QVERIFY(waitUntil([&] { return h.requests(analysisPath) == first + 2 && !h.state->analysisLoading(); }));
        QCOMPARE(h.sectionState("trips"), QStringLiteral("ready"));
        QVERIFY(!h.state->pollArmed()); // a ready reply arms none
        // Ten seconds are more than three poll intervals, so a poll still armed would have shown
        // itself as an extra request.
        h.clock.advance(std::chrono::seconds(10));
        settlePostedWork();
        QCOMPARE(h.requests(analysisPath), first + 2);
    }

    // The poll does not remember the view it was armed for. It reads the chosen panel when it
    // fires, so a switch in between changes what is asked, or whether anything is.
    void thePollAsksForTheViewShownWhenItFires()
    {
        HistoryHarness h(sim());
        h.screen.initialPanel = HistoryPanelType::Trips;
        sim().control().setAnalysisPending(1);
        h.start();
        QVERIFY(h.settled());
        QVERIFY(waitUntil([&] { return h.state->pollArmed(); }));
        // The poll is armed and no request is on its way, so each count below can be tied to one
        // single action.
        const int asked = h.requests(analysisPath);
        h.state->selectPanel(HistoryPanelType::Gauges); // no section: nothing asked, the poll stays armed
        QVERIFY(h.state->pollArmed());
        h.clock.advance(AssetHistoryScreenState::analysisPollInterval);
        settlePostedWork();
        QVERIFY(!h.state->pollArmed());
        QCOMPARE(h.requests(analysisPath), asked); // it fired for the gauges, which read no section
        // This view has a section of its own that is not loaded yet, so choosing it asks at once
        // without a poll.
        h.state->selectPanel(HistoryPanelType::DriverBehaviour);
        QVERIFY(waitUntil([&] { return !h.state->analysisLoading(); }));
        QCOMPARE(h.requests(analysisPath), asked + 1);
        QCOMPARE(h.lastQuery(analysisPath, "sections"), QStringLiteral("driver_behaviour"));
        // The host heard of the two changes of view in order. The opening panel is not among them,
        // as it was not chosen by a switch.
        QCOMPARE(h.panels, (QList<HistoryPanelType>{HistoryPanelType::Gauges, HistoryPanelType::DriverBehaviour}));
        QCOMPARE(h.sectionState("driver_behaviour"), QStringLiteral("ready"));
        // A reply for one section is merged into the analysis and does not replace it, so the
        // trips keep the pending state of their last reply.
        QCOMPARE(h.sectionState("trips"), QStringLiteral("pending")); // earlier sections stay
    }

    // Hiding the screen disarms the poll; showing it asks straight away for a section that is
    // still pending. The clock runs 30 s while hidden to show that no poll is left over.
    void hidingPausesAPendingSectionAndShowingAsksAgain()
    {
        HistoryHarness h(sim());
        h.screen.initialPanel = HistoryPanelType::TripsAndStops;
        sim().control().setAnalysisPending(1);
        h.start();
        QVERIFY(h.settled());
        QVERIFY(waitUntil([&] { return h.state->pollArmed(); }));
        const int asked = h.requests(analysisPath);
        h.state->setTickerEnabled(false);
        QVERIFY(!h.state->active());
        QVERIFY(!h.state->pollArmed());
        h.clock.advance(std::chrono::seconds(30));
        settlePostedWork();
        QCOMPARE(h.requests(analysisPath), asked);
        h.state->setTickerEnabled(true);
        // The pending count was 1 and the opening request used it up, so this request is answered
        // ready.
        QVERIFY(waitUntil([&] { return h.requests(analysisPath) == asked + 1 && !h.state->analysisLoading(); }));
        QCOMPARE(h.sectionState("trips"), QStringLiteral("ready"));
        // Ready: hiding and showing again asks nothing; nor does losing the focus.
        h.state->setTickerEnabled(false);
        h.state->setTickerEnabled(true);
        // The application is inactive but its window is still shown. That is a user working in
        // another window beside this one, and the screen stays active.
        LifecycleInputs unfocused;
        unfocused.application = Qt::ApplicationInactive;
        unfocused.windowShown = true;
        h.lifecycleSource.setInputs(unfocused);
        QVERIFY(h.state->active());
        settlePostedWork();
        QCOMPARE(h.requests(analysisPath), asked + 1);
    }

    // In the background the history itself still loads, but the analysis waits. On coming back,
    // the section that was held off is asked for once.
    void theBackgroundMakesNoAnalysisTraffic()
    {
        HistoryHarness h(sim());
        h.screen.initialPanel = HistoryPanelType::Speeding;
        // This is set before start(), so the screen does not have an active moment in which a
        // request could slip out.
        h.setBackground(true);
        h.start();
        QVERIFY(h.settled());
        QVERIFY(!h.state->active());
        settlePostedWork();
        // An empty state means that no section has been received, unlike "pending", which is an
        // answer from the platform.
        QCOMPARE(h.sectionState("speeding"), QString());
        const int asked = h.requests(analysisPath);
        h.setBackground(false);
        QVERIFY(waitUntil([&] { return h.requests(analysisPath) == asked + 1 && !h.state->analysisLoading(); }));
        QCOMPARE(h.sectionState("speeding"), QStringLiteral("ready"));
    }

    // The harness opens on a panel that reads no analysis section, so neither loading nor hiding
    // and showing may send a request. The count is taken before start() to cover the load as well.
    void noAnalysisViewAsksNothing()
    {
        HistoryHarness h(sim());
        const int asked = h.requests(analysisPath);
        h.start();
        QVERIFY(h.settled());
        h.state->setTickerEnabled(false);
        h.state->setTickerEnabled(true);
        settlePostedWork();
        QCOMPARE(h.requests(analysisPath), asked);
    }

    // A default from the platform is kept as it came, 62.5, while the field shows it rounded to
    // 63. Only the speeding view needs a whole number, so the other views must go on working.
    void aDefaultLimitThatIsNotWholeFailsOnlyTheSpeedingView()
    {
        HistoryHarness h(sim());
        sim().control().setDefaultSpeedLimit(62.5);
        h.screen.initialPanel = HistoryPanelType::Trips;
        h.start();
        QVERIFY(h.settled());
        QVERIFY(waitUntil([&] { return h.state->defaultLimitKmh().has_value(); }));
        QCOMPARE(*h.state->defaultLimitKmh(), 62.5);
        QCOMPARE(h.state->speedLimitText(), QStringLiteral("63"));
        QVERIFY(waitUntil([&] { return h.sectionState("trips") == u"ready"; }));
        QCOMPARE(h.state->analysisErrorText(), QString());
        // The trips request leaves the limit out, which is why a default that cannot be sent does
        // not harm it.
        QVERIFY(!sim().control().lastRequest(analysisPath).query.hasQueryItem(QStringLiteral("speed_limit")));
        const int asked = h.requests(analysisPath);
        h.state->selectPanel(HistoryPanelType::Speeding);
        // The error stands right after the panel is chosen, with no wait, since the check is made
        // on this side.
        QCOMPARE(h.state->analysisErrorText(), QStringLiteral("Choose a whole number from 1 to 300 km/h"));
        QCOMPARE(h.requests(analysisPath), asked); // refused before anything is sent
        // Choosing another view clears the speeding view's error and sends a normal request.
        h.state->selectPanel(HistoryPanelType::DriverBehaviour);
        QVERIFY(waitUntil([&] { return h.sectionState("driver_behaviour") == u"ready"; }));
        QCOMPARE(h.state->analysisErrorText(), QString());
    }

    // The context brings the default and the speeding request carries it. Applying a limit of the
    // user's own then replaces it in the next request.
    void theDefaultLimitGoesWithTheSpeedingView()
    {
        HistoryHarness h(sim());
        sim().control().setDefaultSpeedLimit(80);
        h.screen.initialPanel = HistoryPanelType::Speeding;
        h.start();
        QVERIFY(h.settled());
        // The first speeding section may be answered before the context has come, without a limit.
        // The wait therefore also looks for a request with the limit of 80, which can only follow
        // the context.
        QVERIFY(waitUntil([&] {
            return !h.state->analysisLoading() && h.sectionState("speeding") == u"ready"
                && h.lastQuery(analysisPath, "speed_limit") == u"80";
        }));
        QCOMPARE(h.state->speedLimitText(), QStringLiteral("80"));
        // The reply repeats the limit it was worked out for, so this shows that the section kept
        // is from the later request and not from the first.
        QVERIFY(h.state->analysis()["speeding"]["limit_kmh"] == Json(80));
        // Editing only changes the text in the field; the request goes out with applySpeedLimit().
        h.state->editSpeedLimit(QStringLiteral("60"));
        QVERIFY(h.state->applySpeedLimit());
        QVERIFY(waitUntil([&] { return !h.state->analysisLoading(); }));
        QCOMPARE(h.lastQuery(analysisPath, "speed_limit"), QStringLiteral("60"));
        QVERIFY(h.state->analysis()["speeding"]["limit_kmh"] == Json(60));
    }

    // Choosing the view already shown works as a refresh of its section. It is not a change of
    // view, so the host is told nothing and the address lookups stay valid.
    void theViewChosenAgainAsksAnew()
    {
        HistoryHarness h(sim());
        h.screen.initialPanel = HistoryPanelType::TripsAndStops;
        h.start();
        QVERIFY(h.settled());
        QVERIFY(waitUntil([&] { return h.sectionState("trips") == u"ready" && !h.state->analysisLoading(); }));
        const int asked = h.requests(analysisPath);
        // The generation marks which address lookups still count. A changed number means that the
        // earlier ones are given up.
        const quint64 lookups = h.state->locationGeneration();
        h.state->selectPanel(HistoryPanelType::TripsAndStops);
        QVERIFY(waitUntil([&] { return h.requests(analysisPath) == asked + 1 && !h.state->analysisLoading(); }));
        QCOMPARE(h.lastQuery(analysisPath, "sections"), QStringLiteral("trips"));
        QCOMPARE(h.state->locationGeneration(), lookups); // the address lookups are kept
        QVERIFY(h.panels.isEmpty());
        h.state->selectPanel(HistoryPanelType::Trips); // another view drops them
        // Trips reads the same section, but it is another view, and that is enough to move the
        // generation on.
        QVERIFY(h.state->locationGeneration() != lookups);
        QVERIFY(waitUntil([&] { return !h.state->analysisLoading(); }));
    }

    void theUsersLimitOutlivesALateContext_data()
    {
        // A limit that was only typed and one that was also applied must both survive, but they
        // differ in what is sent.
        QTest::addColumn<bool>("applied");
        QTest::newRow("typed") << false;
        QTest::newRow("typed and applied") << true;
    }

    // The context is held back until the user has touched the field. When it arrives, its default
    // of 80 must not overwrite the field or be sent.
    void theUsersLimitOutlivesALateContext()
    {
        QFETCH(bool, applied);
        HistoryHarness h(sim());
        sim().control().setDefaultSpeedLimit(80);
        sim().control().delayEndpoint(contextPath, 1500, 1);
        h.screen.initialPanel = HistoryPanelType::Speeding;
        h.start();
        // settled() does not wait for the context, and the next line makes sure it is really still
        // out.
        QVERIFY(h.settled());
        QVERIFY(!h.state->context());
        h.state->editSpeedLimit(QStringLiteral("60"));
        if (applied)
            QVERIFY(h.state->applySpeedLimit());
        // The context sets off another analysis request, so both conditions have to hold before
        // the last query is read.
        QVERIFY(waitUntil([&] { return h.state->context().has_value() && !h.state->analysisLoading(); }));
        QCOMPARE(h.state->speedLimitText(), QStringLiteral("60"));
        QCOMPARE(h.sectionState("speeding"), QStringLiteral("ready"));
        // The context asks again for the speeding view, with what the user set and never 80.
        QCOMPARE(h.lastQuery(analysisPath, "speed_limit"), applied ? QStringLiteral("60") : QString());
        // Applying makes 60 the limit in use. Text that was only typed leaves no limit at all: the
        // platform's 80 is not taken up either, and the request goes out without one.
        if (applied)
            QCOMPARE(*h.state->defaultLimitKmh(), 60.0);
        else
            QVERIFY(!h.state->defaultLimitKmh());
    }

    // The order of replies is forced by delays: the first analysis request takes 2000 ms and the
    // newer one 6000 ms. A probe of 2200 ms, sent after both, tells when the first must have been
    // answered.
    void anOlderAnalysisReplyIsDropped()
    {
        HistoryHarness h(sim());
        h.screen.initialPanel = HistoryPanelType::Trips;
        sim().control().delayEndpoint(analysisPath, 2000, 1);
        const int before = h.requests(analysisPath);
        h.start();
        // The first request has to reach the simulator before the next delay is set, or it would
        // use up the delay of 6000 ms itself.
        QVERIFY(waitUntil([&] { return h.requests(analysisPath) == before + 1; }));
        sim().control().delayEndpoint(analysisPath, 6000, 1);
        const QDate yesterday = h.today().addDays(-1);
        h.state->load(yesterday);
        QVERIFY(waitUntil([&] { return h.requests(analysisPath) == before + 2; }));
        QVERIFY(h.state->analysisLoading());
        // A probe held back a little longer than the first request answers after it.
        {
            // The probe is a client of its own, so its reply does not touch the screen's state. It
            // goes out later than the first request and is held longer, so once it has returned,
            // the first reply is already in.
            SimClient probe(sim(), QStringLiteral("dispatch"));
            sim().control().delayEndpoint(analysisPath, 2200, 1);
            Pending<Json> asked(probe.api->fetchMapAnalysis({}, h.screen.assetId,
                                                            AssetHistoryWindow::forDay(yesterday, brisbane),
                                                            {QStringLiteral("trips")}, std::nullopt));
            asked.get(30000);
            settlePostedWork();
        }
        // The first reply has come and gone by now. The screen must still count as loading, with
        // no trips section, because that reply belonged to the day given up.
        QVERIFY(h.state->analysisLoading()); // the newer request still counts
        QCOMPARE(h.sectionState("trips"), QString());
        QVERIFY(waitUntil([&] { return !h.state->analysisLoading(); }, 30000));
        QCOMPARE(h.sectionState("trips"), QStringLiteral("ready"));
        QCOMPARE(h.lastQuery(analysisPath, "start_date_time"),
                 AssetHistoryWindow::forDay(yesterday, brisbane).queryParameters().at(0).second);
    }

    // The history is refused first, then works on reload, and then the analysis is refused. The
    // panel shows the sentence again, yet the host's count stays at 1 for the life of the screen.
    void aLaterExpiryFromTheAnalysisIsNotToldAgain()
    {
        HistoryHarness h(sim());
        h.screen.initialPanel = HistoryPanelType::DriverBehaviour;
        sim().control().failEndpoint(tripsPath, 401, 1);
        h.start();
        QVERIFY(h.settled());
        QCOMPARE(h.state->errorText(), QStringLiteral("Your session has expired. Sign in again."));
        QCOMPARE(h.expiries, 1);
        // This is set only after the first load has settled, so it is the reload's analysis
        // request that meets the refusal.
        sim().control().failEndpoint(analysisPath, 401, 1);
        h.state->reload();
        QVERIFY(h.settled());
        QVERIFY(h.state->loaded());
        QVERIFY(waitUntil([&] { return !h.state->analysisErrorText().isEmpty(); }));
        QCOMPARE(h.state->analysisErrorText(), QStringLiteral("Your session has expired. Sign in again."));
        settlePostedWork();
        QCOMPARE(h.expiries, 1);
    }

    // The field takes a whole number of km/h from 1 to 300; anything else shows the message and
    // changes nothing: no request, the limit, the switch and the typed text stay.
    void aLimitIsAWholeNumberFrom1To300_data()
    {
        // The text asked for is the number in its plain form: "80.0" and "  80 " are both sent as
        // "80".
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("asked"); // empty: refused
        QTest::newRow("whole") << "80" << "80";
        QTest::newRow("blanks around") << "  80 " << "80";
        QTest::newRow("a zero fraction") << "80.0" << "80";
        QTest::newRow("the lowest") << "1" << "1";
        QTest::newRow("the highest") << "300" << "300";
        QTest::newRow("a fraction") << "80.5" << "";
        // 300.01 would become 300 if it were rounded before the range was checked, so it has a row
        // apart from 301.
        QTest::newRow("a small fraction above the highest") << "300.01" << "";
        QTest::newRow("zero") << "0" << "";
        QTest::newRow("below zero") << "-60" << "";
        QTest::newRow("above the highest") << "301" << "";
        QTest::newRow("a word") << "fast" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("not finite") << "inf" << "";
        QTest::newRow("not a number") << "nan" << "";
    }

    // The screen is first brought to a known state: limit 70, section ready and the speeding
    // switch on. A refusal must leave all of it alone, while an accepted limit changes each part
    // in a set way.
    void aLimitIsAWholeNumberFrom1To300()
    {
        QFETCH(QString, typed);
        QFETCH(QString, asked);
        HistoryHarness h(sim());
        sim().control().setDefaultSpeedLimit(70);
        h.screen.initialPanel = HistoryPanelType::Speeding;
        h.start();
        QVERIFY(h.settled());
        // The platform's default comes with the context, which may follow the first section.
        QVERIFY(waitUntil([&] {
            return !h.state->analysisLoading() && h.sectionState("speeding") == u"ready"
                && h.lastQuery(analysisPath, "speed_limit") == u"70";
        }));
        QCOMPARE(h.state->defaultLimitKmh(), std::optional<double>(70));
        QCOMPARE(h.state->speedLimitText(), QStringLiteral("70"));
        // The switch is turned on so that its fate can be seen: it stays on after a refusal and
        // goes off when a limit is applied.
        h.state->setSpeedingOnly(true);
        const int requests = h.requests(analysisPath);
        HistoryMessageBar& bar = *h.state->messageBar();
        h.state->editSpeedLimit(typed);

        const bool applied = h.state->applySpeedLimit();
        // The return value and the message bar must agree: either true and no bar, or false and
        // the sentence.
        QCOMPARE(applied, !asked.isEmpty());
        if (!applied) {
            QVERIFY(bar.shown());
            QCOMPARE(bar.text(), QStringLiteral("Enter a whole-number limit from 1 to 300 km/h."));
            QCOMPARE(h.state->defaultLimitKmh(), std::optional<double>(70));
            QVERIFY(h.state->speedingOnly());
            // The refused text stays in the field as it was typed, blanks and all, so the user can
            // correct it.
            QCOMPARE(h.state->speedLimitText(), typed);
            QVERIFY(h.state->analysis().contains("speeding"));
            QCOMPARE(h.sectionState("speeding"), QStringLiteral("ready"));
            QCOMPARE(h.state->analysisErrorText(), QString());
            QVERIFY(!h.state->analysisLoading());
            // Posted work is run before counting, so that a request sent late would be seen.
            settlePostedWork();
            QCOMPARE(h.requests(analysisPath), requests);
            return;
        }
        QVERIFY(!bar.shown());
        QCOMPARE(h.state->defaultLimitKmh(), std::optional<double>(asked.toDouble()));
        QVERIFY(!h.state->speedingOnly());
        QVERIFY(waitUntil([&] { return !h.state->analysisLoading(); }));
        // One limit applied means one request, and its query holds the cleaned number and not the
        // typed text.
        QCOMPARE(h.requests(analysisPath), requests + 1);
        QCOMPARE(h.lastQuery(analysisPath, "speed_limit"), asked);
        QCOMPARE(h.sectionState("speeding"), QStringLiteral("ready"));
        QCOMPARE(h.state->analysisErrorText(), QString());
    }

    // The two sections keep their record ids in different places, so each has a row and a loop of
    // its own below.
    void analysisRecordIdsNameTheRepliesRecords_data()
    {
        QTest::addColumn<QString>("section");
        QTest::newRow("speeding stretches' start, end and peak") << "speeding";
        QTest::newRow("driver behaviour events") << "driver_behaviour";
    }

    // A record id in the analysis is used to find a record of the history, so each one must exist
    // there as the same text. A week is loaded so that the sections have something in them.
    void analysisRecordIdsNameTheRepliesRecords()
    {
        QFETCH(QString, section);
        const HistoryPanelType panel =
            section == u"speeding" ? HistoryPanelType::Speeding : HistoryPanelType::DriverBehaviour;
        HistoryHarness h(sim());
        h.screen.initialWindow = AssetHistoryWindow::range(h.today().addDays(-6).startOfDay(brisbane), h.clock.now());
        h.screen.initialPanel = panel;
        h.start();
        QVERIFY(h.settled(60000));
        QVERIFY(waitUntil([&] { return h.sectionState(section.toLatin1().constData()) == u"ready"; }, 30000));
        QSet<QString> known;
        // Records without an id cannot be named by the analysis and are left out of the set.
        for (const AssetHistoryRecord& record : h.state->history()->records())
            if (record.id)
                known.insert(*record.id);
        QVERIFY(!known.isEmpty());

        // Every record id the section names, as the text the records' ids are compared with.
        QStringList named;
        const auto take = [&](const Json& value) {
            // Ids may come as numbers or as strings. Both are turned into text, since the history
            // keeps them as text: the number 17 and the string "17" name the same record.
            QVERIFY(value.is_number_integer() || value.is_string());
            named.append(value.is_string() ? QString::fromStdString(value.get<std::string>())
                                           : QString::number(value.get<qint64>()));
        };
        // This refers into the state's own analysis. It stays valid because nothing below turns
        // the event loop, so no reply can replace it.
        const Json& body = h.state->analysis()[section.toStdString()];
        if (section == u"speeding") {
            for (const Json& trip : body["trips"])
                for (const Json& stretch : trip["stretches"])
                    for (const char* key : {"start_record_id", "end_record_id", "peak_record_id"})
                        take(stretch[key]);
        } else {
            for (const Json& event : body["events"])
                take(event["record_id"]);
        }
        // One speeding stretch gives three ids. Without this check an empty section would pass, as
        // the loop below would have nothing to compare.
        QVERIFY(named.size() >= 3);
        for (const QString& id : std::as_const(named))
            QVERIFY2(known.contains(id), qPrintable(id));
    }

    void analysisFailures_data()
    {
        // Zero stands for no HTTP status at all: the connection breaks off. The text expected then
        // is not written here but taken from the client while the test runs.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("an endpoint the platform lacks")
            << 404 << QStringLiteral("The server needs an update before this view is available.");
        QTest::newRow("a dropped connection: the client's sentence") << 0 << QString();
    }

    // A failed section shows its sentence and arms no poll, so nothing is tried again until the
    // user asks. One explicit call to loadAnalysis() then brings the section and clears the error.
    void analysisFailures()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        HistoryHarness h(sim());
        h.screen.initialPanel = HistoryPanelType::DriverBehaviour;
        if (status == 0) {
            // Whatever the client itself says of a connection that breaks off.
            SimClient probe(sim(), QStringLiteral("dispatch"));
            sim().control().dropConnection(analysisPath, 1);
            Pending<Json> asked(probe.api->fetchMapAnalysis({}, h.screen.assetId,
                                                            AssetHistoryWindow::forDay(h.today(), brisbane),
                                                            {QStringLiteral("driver_behaviour")}, std::nullopt));
            const LiveMapException failure = asked.failure<LiveMapException>(30000);
            QVERIFY(failure.connectionFailure());
            text = failure.message();
            QVERIFY(!text.isEmpty());
            // The probe used up the first drop, so a second one is set for the screen's own
            // request.
            sim().control().dropConnection(analysisPath, 1);
        } else {
            sim().control().failEndpoint(analysisPath, status, 1);
        }
        h.start();
        QVERIFY(h.settled());
        QVERIFY(waitUntil([&] { return !h.state->analysisErrorText().isEmpty(); }));
        QCOMPARE(h.state->analysisErrorText(), text);
        QVERIFY(!h.state->pollArmed()); // a failure arms no poll
        h.state->loadAnalysis();        // the panel's retry
        QVERIFY(waitUntil([&] { return h.sectionState("driver_behaviour") == u"ready"; }));
        QCOMPARE(h.state->analysisErrorText(), QString());
    }

    // The screen is disposed while its request is still out. The reply may not change the state,
    // send a signal, report a window or tell of an expiry.
    void disposingWhileLoadingLeavesNothingBehind()
    {
        HistoryHarness h(sim());
        sim().control().delayEndpoint(tripsPath, 500, 1);
        h.start();
        int changes = 0;
        // This is connected after start(), so the count leaves out the change to loading and
        // covers only what dispose() and the late reply do.
        connect(h.state.get(), &AssetHistoryScreenState::changed, this, [&] { ++changes; });
        h.state->dispose();
        QVERIFY(!h.state->mounted());
        // 700 ms outlast the delay of 500 ms; the frame afterwards would run any report that had
        // been queued.
        h.letSlowRepliesLand(700);
        h.frame();
        QVERIFY(!h.state->loaded()); // the reply landed nowhere
        QVERIFY(h.windows.isEmpty());
        QCOMPARE(changes, 0);
        QCOMPARE(h.expiries, 0);
    }

    // Tiles may fail many at a time and in the middle of drawing, so the notice waits for the end
    // of the frame, and later failures neither repeat it nor cause a change.
    void tileFailuresGiveOneNotice()
    {
        HistoryHarness h(sim());
        h.start();
        int changes = 0;
        connect(h.state.get(), &AssetHistoryScreenState::changed, this, [&] { ++changes; });
        h.state->reportTileFailure();
        h.state->reportTileFailure();
        QVERIFY(!h.state->tileFailureShown()); // after the frame
        h.frame();
        QVERIFY(h.state->tileFailureShown());
        // The count is kept after the notice has appeared, so the comparison covers only the third
        // report.
        const int after = changes;
        h.state->reportTileFailure();
        h.frame();
        QVERIFY(h.state->tileFailureShown());
        QCOMPARE(changes, after);
    }

    // The rows cover a token given by the host, good or not, and none given at all. Only in the
    // last case is the map page read for a token.
    void theMapTokenDecidesTheTiles_data()
    {
        QTest::addColumn<QString>("hostToken"); // "-": the host gives none
        QTest::addColumn<int>("mapPageStatus"); // 0: the page answers
        QTest::addColumn<QString>("expected");  // "bootstrap": the map page's own; empty: no tiles
        QTest::newRow("the host's public token, no page read") << "pk.host-token_1.a" << 0 << "pk.host-token_1.a";
        QTest::newRow("a host's secret token is never sent") << "sk.secret" << 0 << "";
        // In such expressions $ also matches just before a line feed at the end, so a pattern
        // closed with it would let this token through. The row holds the check to the whole text.
        QTest::newRow("a public token with a line feed after it") << "pk.abc\n" << 0 << "";
        QTest::newRow("a public token with a prefix") << "xpk.abc" << 0 << "";
        QTest::newRow("without one, the map page's") << "-" << 0 << "bootstrap";
        QTest::newRow("a map page that fails: no tiles, the notice") << "-" << 500 << "";
    }

    // The token in use is compared with the row, and so is whether the map page was asked. A host
    // token that is refused leaves the map without tiles and does not fall back to the page.
    void theMapTokenDecidesTheTiles()
    {
        QFETCH(QString, hostToken);
        QFETCH(int, mapPageStatus);
        QFETCH(QString, expected);
        const QString mapPage = QStringLiteral("/map/");
        HistoryHarness h(sim());
        // The failure is set for five requests, so reading the page more than once would not get
        // round it.
        if (mapPageStatus)
            sim().control().failEndpoint(mapPage, mapPageStatus, 5);
        if (hostToken != u"-")
            h.screen.mapToken = hostToken;
        QString bootstrapToken;
        if (expected == u"bootstrap") {
            // The page's own token is read by a separate client first. The page count is taken
            // only afterwards, so this read is not mistaken for one by the screen.
            SimClient probe(sim(), QStringLiteral("dispatch"));
            Pending<LiveMapBootstrap> read(probe.api->bootstrap({}));
            bootstrapToken = read.get(30000).mapboxToken;
            QVERIFY(bootstrapToken.startsWith(u"pk."));
            expected = bootstrapToken;
        }
        const int pagesBefore = h.requests(mapPage);
        h.start();
        QVERIFY(h.settled());
        if (expected.isEmpty()) {
            // The notice appears only after a frame, and the token may be settled at some later
            // moment, so each try of the wait gives a frame of its own.
            QVERIFY(waitUntil([&] {
                h.frame();
                return h.state->tileFailureShown();
            }));
            QVERIFY(h.state->tileToken().isEmpty());
        } else {
            QVERIFY(waitUntil([&] { return h.state->tileToken() == expected; }));
            h.frame();
            QVERIFY(!h.state->tileFailureShown());
        }
        // The history itself loads whatever the tiles do.
        QVERIFY(h.state->loaded());
        // "-" alone stands for no host token. With the other values, even the refused ones, the
        // count of page requests must stay as it was.
        QCOMPARE(h.requests(mapPage) > pagesBefore, hostToken == u"-");
        QCOMPARE(h.expiries, 0);
    }
};

/// The start-up day and the opening cursor, against replies the test writes.
class HistoryStartTest : public HistorySimTest
{
    Q_OBJECT

private slots:

    // "LAST-2" is only a marker: the test checks that the text is not empty and builds the real
    // time itself, two days back, since it depends on the harness's today.
    void firstDay_data()
    {
        QTest::addColumn<int>("initialDayOffset"); // days from today; 99: none
        QTest::addColumn<QString>("lastRecord");   // the asset's last record time; empty: none
        QTest::addColumn<int>("expectedOffset");
        QTest::newRow("a future day shows today") << 3 << QString() << 0;
        QTest::newRow("an earlier day") << -4 << QString() << -4;
        QTest::newRow("no day, no record time: today") << 99 << QString() << 0;
        QTest::newRow("the last record's day") << 99 << QStringLiteral("LAST-2") << -2;
    }

    // The first day is chosen in order: a given day, but no later than today; else the day of the
    // asset's last record; else today. It is settled as the screen starts, before any reply.
    void firstDay()
    {
        QFETCH(int, initialDayOffset);
        QFETCH(QString, lastRecord);
        QFETCH(int, expectedOffset);
        HistoryHarness h(sim());
        // The harness brings a day of its own, which would hide the other two choices.
        h.screen.initialDay.reset();
        if (initialDayOffset != 99)
            h.screen.initialDay = h.today().addDays(initialDayOffset);
        if (!lastRecord.isEmpty()) {
            // Noon of that local day, written without a zone: read as UTC (02:00 in Brisbane is still that day).
            const QDateTime noonUtc(h.today().addDays(-2), QTime(2, 0), Qt::UTC);
            h.screen.assetData = Json{
                {"location", {{"record_time", noonUtc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString()}}}};
        }
        // The screen is started inactive: the day and the history do not need it to be active, and
        // no analysis traffic mixes in.
        h.start(false);
        QCOMPARE(h.state->day(), h.today().addDays(expectedOffset));
        QVERIFY(h.settled());
    }

    // The time is written with a blank and without a zone. Read as local time it would stay on the
    // same day; read as UTC it moves to the next, so the two readings give different days.
    void aZonelessRecordTimeIsUtc()
    {
        HistoryHarness h(sim());
        h.screen.initialDay.reset();
        // 20:00 UTC is 06:00 the next day in Brisbane.
        const QDate day = h.today().addDays(-3);
        h.screen.assetData = Json{
            {"location",
             {{"record_time",
               QDateTime(day, QTime(20, 0), Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString()}}}};
        h.start(false);
        QCOMPARE(h.state->day(), day.addDays(1));
        QVERIFY(h.settled());
    }

    // The records lie 3600, 3660 and 7200 s into the day. A cursor at 3640 is 40 s from the first
    // and 20 s from the second, so index 1 wins; at 3630 both are 30 s away and the earlier wins.
    // 18000 is past the last record but still in the day, while 90000 is past its 86400 s.
    void theCursor_data()
    {
        QTest::addColumn<int>("cursorSeconds"); // after the window's start
        QTest::addColumn<int>("selected");      // -1: none
        QTest::newRow("nearest") << 1 * 3600 + 40 << 1;
        QTest::newRow("equally near: the earlier") << 1 * 3600 + 30 << 0;
        QTest::newRow("before the window") << -10 << -1;
        QTest::newRow("after the window") << 90000 << -1;
        QTest::newRow("after the last record") << 5 * 3600 << 2;
    }

    // The opening cursor picks a record only if it lies within the loaded window; then the nearest
    // one is selected and the replay stands at its time.
    void theCursor()
    {
        QFETCH(int, cursorSeconds);
        QFETCH(int, selected);
        HistoryHarness h(sim());
        const QDate day = h.today().addDays(-1);
        const QDateTime start = day.startOfDay(brisbane);
        h.screen.initialDay = day;
        h.screen.initialCursor = start.addSecs(cursorSeconds);
        // The seconds count from local midnight but are written in UTC, the form in which the
        // platform gives record times.
        const auto at = [&](int seconds) { return start.addSecs(seconds).toUTC().toString(Qt::ISODate).toStdString(); };
        const Json reply{{"data",
                          {{"device_records_geojson",
                            {{"type", "FeatureCollection"},
                             {"features",
                              {{{"type", "Feature"}, {"properties", {{"record_time", at(3600)}, {"id", "a"}}}},
                               {{"type", "Feature"}, {"properties", {{"record_time", at(3660)}, {"id", "b"}}}},
                               {{"type", "Feature"}, {"properties", {{"record_time", at(7200)}, {"id", "c"}}}}}}}}}}};
        sim().control().answerRaw(tripsPath, rawJson(encodeJson(reply)));
        h.start(false);
        QVERIFY(h.settled());
        QCOMPARE(h.state->recordCount(), 3);
        QCOMPARE(h.state->selectedRecord().has_value(), selected >= 0);
        if (selected >= 0) {
            QCOMPARE(*h.state->selectedRecord(), qsizetype(selected));
            QCOMPARE(*h.state->replayTime(), h.state->history()->records().at(selected).time);
        } else {
            // Without a selection the replay still has a place to begin, namely the first record.
            QCOMPARE(*h.state->replayTime(),
                     h.state->history()->records().first().time); // the replay starts at the start
        }
    }

    // Only a plain false closes a view. Null, 0, a key left out or a map of the wrong kind all
    // leave it open, so a context of an unexpected shape does not take views away.
    void reportsFollowTheContextsCapabilities_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<QByteArray>("capabilities"); // empty: none in the context
        QTest::addColumn<bool>("permitted");
        QTest::newRow("speeding off") << "speeding" << QByteArray(R"({"speeding":false})") << false;
        QTest::newRow("speeding missing") << "speeding" << QByteArray(R"({"driver_behaviour":true})") << true;
        QTest::newRow("speeding null") << "speeding" << QByteArray(R"({"speeding":null})") << true;
        QTest::newRow("speeding of another value") << "speeding" << QByteArray(R"({"speeding":0})") << true;
        QTest::newRow("no capabilities map") << "speeding" << QByteArray() << true;
        QTest::newRow("capabilities not a map") << "speeding" << QByteArray("[false]") << true;
        QTest::newRow("driver behaviour off") << "driverBehaviour" << QByteArray(R"({"driver_behaviour":false})")
                                              << false;
        QTest::newRow("speeding off leaves driver behaviour")
            << "driverBehaviour" << QByteArray(R"({"speeding":false})") << true;
        QTest::newRow("the trips have no capability") << "trips" << QByteArray(R"({"trips":false})") << true;
    }

    // The capabilities come with the context, so the answer is read only after it has arrived. A
    // closed view changes the status text, while the history itself loads as usual.
    void reportsFollowTheContextsCapabilities()
    {
        QFETCH(QString, panel);
        QFETCH(QByteArray, capabilities);
        QFETCH(bool, permitted);
        HistoryHarness h(sim());
        // The capabilities key is left out altogether when the row gives none, which is a
        // different case from an empty or broken value.
        Json context{{"speeding", {{"default_limit_kmh", 80}}}};
        if (!capabilities.isEmpty())
            context["capabilities"] = decodeJson(capabilities);
        sim().control().answerRaw(contextPath, rawJson(encodeJson(context)));
        // The rows hold only names that the lookup knows, so the result is used without a check.
        h.screen.initialPanel = *historyPanelFromName(panel);
        h.start();
        QVERIFY(h.settled());
        QVERIFY(waitUntil([&] { return h.state->context().has_value() && !h.state->analysisLoading(); }));
        QVERIFY(h.state->loaded());
        QCOMPARE(h.state->panelPermitted(), permitted);
        QCOMPARE(h.state->statusText(),
                 permitted ? QString() : QStringLiteral("This view is not available with your current permissions."));
        h.state->selectPanel(HistoryPanelType::Gauges); // a view without a capability
        QVERIFY(h.state->panelPermitted());
        QCOMPARE(h.state->statusText(), QString());
    }

    // A position out of range, incomplete or at 0, 0 counts as none, and the map then opens on the
    // wide view at zoom 4.
    void theMapOpensAtTheAssetOrTheContinent_data()
    {
        QTest::addColumn<QByteArray>("location"); // the asset's "location"
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<int>("zoom");
        QTest::newRow("the asset's position") << QByteArray(R"({"latitude":-27.47,"longitude":153.02})") << -27.47
                                              << 153.02 << 12;
        QTest::newRow("no location") << QByteArray("null") << -25.0 << 134.0 << 4;
        QTest::newRow("zero, zero is no fix") << QByteArray(R"({"latitude":0,"longitude":0})") << -25.0 << 134.0 << 4;
        QTest::newRow("latitude 91") << QByteArray(R"({"latitude":91,"longitude":153})") << -25.0 << 134.0 << 4;
        QTest::newRow("no longitude") << QByteArray(R"({"latitude":-27.47})") << -25.0 << 134.0 << 4;
    }

    // The camera is read straight after start(), since it depends on the asset's data and not on
    // the history being loaded.
    void theMapOpensAtTheAssetOrTheContinent()
    {
        QFETCH(QByteArray, location);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(int, zoom);
        HistoryHarness h(sim());
        // The row "null" leaves the asset data unset instead of passing a null location.
        if (location != "null")
            h.screen.assetData = Json{{"location", decodeJson(location)}};
        h.start(false);
        const QVariantMap camera = h.state->initialCamera();
        QCOMPARE(camera.value(QStringLiteral("latitude")).toDouble(), latitude);
        QCOMPARE(camera.value(QStringLiteral("longitude")).toDouble(), longitude);
        QCOMPARE(camera.value(QStringLiteral("zoom")).toInt(), zoom);
        QVERIFY(h.settled());
    }

    // The data list's sentence; every other view says so itself under the history's summary.
    void anEmptyHistorySaysSo_data()
    {
        // The status is empty for the views that speak for themselves, and the sentence is the
        // same for a day and for a range.
        QTest::addColumn<bool>("range");
        QTest::addColumn<HistoryPanelType>("panel");
        QTest::addColumn<QString>("status");
        const QString sentence = QStringLiteral("No location history for this day.");
        QTest::newRow("a day, data list") << false << HistoryPanelType::DataList << sentence;
        QTest::newRow("a range, data list") << true << HistoryPanelType::DataList << sentence;
        QTest::newRow("a day, trips") << false << HistoryPanelType::Trips << QString();
        QTest::newRow("a range, gauges") << true << HistoryPanelType::Gauges << QString();
        QTest::newRow("a day, map and record") << false << HistoryPanelType::DataPoint << QString();
    }

    // A history without records is a loaded one and not a failure: the summary counts zero, there
    // is no replay time, and operator events are still kept.
    void anEmptyHistorySaysSo()
    {
        QFETCH(bool, range);
        QFETCH(HistoryPanelType, panel);
        QFETCH(QString, status);
        HistoryHarness h(sim());
        const QDate day = h.today().addDays(-1);
        if (range)
            h.screen.initialWindow = AssetHistoryWindow::range(day.addDays(-2).startOfDay(brisbane), day.startOfDay(brisbane));
        else
            h.screen.initialDay = day;
        h.screen.initialPanel = panel;
        // The records come as a bare empty array here instead of a feature collection, and this
        // has to be read as no records.
        sim().control().answerRaw(
            tripsPath, rawJson(R"({"data":{"device_records_geojson":[],"operator_events":[{"time":"2024-05-01T10:00:00Z","name":"Ann"}]}})"));
        h.start(false);
        QVERIFY(h.settled());
        QVERIFY(h.state->loaded());
        QCOMPARE(h.state->recordCount(), 0);
        QCOMPARE(h.state->history()->operatorEvents().size(), 1);
        QCOMPARE(h.state->hasRangeWindow(), range);
        QCOMPARE(h.state->statusText(), status);
        QCOMPARE(h.state->historySummary(), QStringLiteral("0 trips · 0 locations"));
        QVERIFY(!h.state->replayTime());
        // Another view chosen takes the sentence along, or brings it.
        h.state->selectPanel(panel == HistoryPanelType::DataList ? HistoryPanelType::Trips : HistoryPanelType::DataList);
        QVERIFY(h.settled());
        // Moving from the data list to the trips drops the sentence, and moving from any other
        // view to the data list brings it. So exactly one of the two statuses is empty.
        QCOMPARE(h.state->statusText().isEmpty(), !status.isEmpty());
    }

    // The analysis gives the trip count only when it is ready and has a list of items. Then a
    // numeric total wins over the length of the list, as with 12 against 3; a total given as text
    // is passed over and the length is used.
    void theSummaryCountsTripsAndLocations_data()
    {
        QTest::addColumn<QByteArray>("trips"); // the analysis's "trips" section
        QTest::addColumn<int>("count");        // -1: the history's own trips
        QTest::newRow("ready, twelve of three") << QByteArray(R"({"state":"ready","total_items":12,"items":[{},{},{}]})") << 12;
        QTest::newRow("ready, no total") << QByteArray(R"({"state":"ready","items":[{},{},{}]})") << 3;
        QTest::newRow("ready, a total as text") << QByteArray(R"({"state":"ready","total_items":"12","items":[{},{},{}]})") << 3;
        QTest::newRow("ready, one") << QByteArray(R"({"state":"ready","total_items":1,"items":[]})") << 1;
        QTest::newRow("ready without items") << QByteArray(R"({"state":"ready","items":"none"})") << -1;
        QTest::newRow("pending") << QByteArray(R"({"state":"pending","total_items":12,"items":[{},{},{}]})") << -1;
    }

    // The locations are the records with a position and not all records: four records with one
    // unlocated give 3. The word for trips follows the count, so 1 gives "1 trip".
    void theSummaryCountsTripsAndLocations()
    {
        QFETCH(QByteArray, trips);
        QFETCH(int, count);
        HistoryHarness h(sim());
        h.screen.initialPanel = HistoryPanelType::Trips;
        // Four records a minute apart, driving with the ignition on; the third has no position.
        const QDateTime start = h.today().startOfDay(brisbane).addSecs(3600);
        Json features = Json::array();
        for (int i = 0; i < 4; ++i) {
            Json feature{{"type", "Feature"},
                         {"properties",
                          {{"record_time", start.addSecs(60 * i).toUTC().toString(Qt::ISODate).toStdString()},
                           {"id", i},
                           {"ignition_input_status", true}}}};
            // The geometry is left out entirely here, where historyOf() gives a null one; either
            // way the record has no position.
            if (i != 2)
                feature["geometry"] = {{"type", "Point"}, {"coordinates", {153.0 + 0.005 * i, -27.5}}};
            features.push_back(feature);
        }
        sim().control().answerRaw(
            tripsPath,
            rawJson(encodeJson(Json{{"data", {{"device_records_geojson", {{"type", "FeatureCollection"}, {"features", features}}}}}})));
        sim().control().answerRaw(analysisPath, rawJson("{\"trips\":" + trips + "}"));
        h.start();
        QVERIFY(h.settled());
        QCOMPARE(h.state->recordCount(), 4);
        QVERIFY(h.state->analysis().contains("trips"));
        const qsizetype own = h.state->history()->summaryTrips().size();
        // The history's own count must differ from the figures in the rows. Otherwise a row meant
        // to fall back on it could pass by using the analysis.
        QVERIFY(own != 12 && own != 3);
        const qsizetype n = count < 0 ? own : count;
        QCOMPARE(h.state->historySummary(),
                 QStringLiteral("%1 %2 · 3 locations").arg(n).arg(n == 1 ? "trip" : "trips"));
    }
};

/// The history tab's host against the simulator.
class HistoryWorkspaceTest : public HistorySimTest
{
    Q_OBJECT

private slots:

    // The host turns what happens on the screen into a new request to store, so that a tab opened
    // again shows the same window and view. The window is stored after a frame, a change of view
    // at once.
    void windowsAndViewsGoBackIntoTheRequest()
    {
        HistoryHarness h(sim());
        const QDate day = h.today().addDays(-2);
        const NativeHistoryTabRequest opened(h.screen.assetId, QStringLiteral("Truck 7"), QStringLiteral("1"), day);
        QList<NativeHistoryTabRequest> stored;
        int closes = 0;
        // In order: a factory for the client, the opening request, where to store a changed
        // request, what to do on expiry and on close, and the clock, lifecycle, frame queue and
        // zone. The callbacks refer to this test's locals, which are declared before the workspace
        // and so outlive it.
        NativeHistoryWorkspaceConfig config{
            [&h](std::optional<QString>) {
                return std::make_unique<LiveMapApi>(QUrl(h.fixture.origin()), h.client.session.reader(),
                                                    LiveMapApiOptions{&h.client.clock});
            },
            opened,
            [&stored](const NativeHistoryTabRequest& r) { stored.append(r); },
            [&h] { ++h.expiries; },
            [&closes] { ++closes; },
            AssetHistoryScreenServices{&h.clock, &h.lifecycle, &h.afterFrame, brisbane}};
        NativeHistoryWorkspace workspace(std::move(config));
        AssetHistoryScreenState& screen = *workspace.screen();
        QCOMPARE(screen.day(), day);
        // The host's screen is made without the harness's start(), so the test has to show it.
        screen.setTickerEnabled(true);
        QVERIFY(waitUntil([&] { return !screen.loading(); }));
        QVERIFY(screen.loaded());
        // The map client scope of the asset's client went with the request.
        QCOMPARE(sim().control().lastRequest(tripsPath).header("x-vantorel-map-client"), QByteArrayLiteral("1"));
        h.frame();
        QCOMPARE(stored.size(), 1);
        const AssetHistoryWindow dayWindow = AssetHistoryWindow::forDay(day, brisbane);
        QVERIFY(stored.last().initialWindow);
        QCOMPARE(stored.last().initialWindow->first, dayWindow.start());
        QCOMPARE(stored.last().initialWindow->second, dayWindow.end());
        QCOMPARE(workspace.title(), stored.last().title());

        // Choosing a view sends a second request to be stored, without waiting for a frame. It
        // must carry the window along, or a change of view would lose the day.
        screen.selectPanel(HistoryPanelType::Speeding);
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.last().initialPanel, QStringLiteral("speeding"));
        QCOMPARE(stored.last().initialWindow->first, dayWindow.start()); // the window is kept
        QVERIFY(waitUntil([&] { return !screen.analysisLoading(); }));

        // Two reloads meet the expired session, yet the host is told once. Expiry is also kept
        // apart from closing: the tab stays open.
        sim().control().expireSession(h.client.cookies.sessionId);
        screen.reload();
        QVERIFY(waitUntil([&] { return !screen.loading(); }));
        screen.reload();
        QVERIFY(waitUntil([&] { return !screen.loading(); }));
        QCOMPARE(screen.errorText(), QStringLiteral("Your session has expired. Sign in again."));
        QCOMPARE(h.expiries, 1);
        QCOMPARE(closes, 0);
    }

    // The records drawn as points of their own, over five records: located with the ignition on,
    // without a position, located and moving, at the 0, 0 of a missing fix, located and parked.
    void recordPoints_data()
    {
        // The second column says whether a filter is on, and shown holds the indices left by the
        // filter or the selected trip. The points are those of them that get a dot.
        QTest::addColumn<bool>("allMarkers");
        QTest::addColumn<bool>("filtering");
        QTest::addColumn<QList<qsizetype>>("shown");
        QTest::addColumn<QList<qsizetype>>("points");
        const QList<qsizetype> all{0, 1, 2, 3, 4};
        QTest::newRow("key points only") << false << false << all << QList<qsizetype>{};
        QTest::newRow("every located record") << true << false << all << QList<qsizetype>{0, 2, 4};
        // Record 1 matches the filter but has no position, so only 2 and 4 are drawn.
        QTest::newRow("a filter alone marks its matches") << false << true << QList<qsizetype>{1, 2, 4}
                                                          << QList<qsizetype>{2, 4};
        // Record 3 stands at 0, 0, which counts as no fix, so only 2 is left of the pair.
        QTest::newRow("the switch inside a selected trip") << true << false << QList<qsizetype>{2, 3}
                                                           << QList<qsizetype>{2};
        QTest::newRow("both on mark the matches once") << true << true << QList<qsizetype>{0, 1}
                                                       << QList<qsizetype>{0};
        QTest::newRow("nothing matches") << true << true << QList<qsizetype>{} << QList<qsizetype>{};
        // Indices 5 and -1 lie outside the five records and are skipped, so a list left over from
        // a longer history does no harm.
        QTest::newRow("an index past the records") << true << false << QList<qsizetype>{4, 5, -1}
                                                   << QList<qsizetype>{4};
    }

    // Dots are drawn when the switch or a filter is on. With both off the result is empty whatever
    // is shown.
    void recordPoints()
    {
        QFETCH(bool, allMarkers);
        QFETCH(bool, filtering);
        QFETCH(QList<qsizetype>, shown);
        QFETCH(QList<qsizetype>, points);
        const auto at = [](std::optional<double> lat, std::optional<double> lon) {
            AssetHistoryRecord r;
            r.latitude = lat;
            r.longitude = lon;
            return r;
        };
        QList<AssetHistoryRecord> records{at(-27.5, 153.0), at(std::nullopt, std::nullopt), at(-27.6, 153.1),
                                          at(0, 0), at(-27.7, 153.2)};
        // The flags are set on records 0 and 2 to show that they do not decide whether a record is
        // a point; that changes only its colour, which recordDots() covers.
        records[0].ignition = true;
        records[2].movement = true;
        QCOMPARE(historyRecordPoints(records, shown, allMarkers, filtering), points);
    }

    // The route's runs as taps and the filtered lines follow them, over the eight records of
    // runsFixture(): `trip` picks the selected trip by its first and last record, -1 for none.
    void routeRuns_data()
    {
        using Runs = QList<QList<qsizetype>>;
        // A run is a list of record indices to be joined. With a trip and no filter the trip is
        // one run without its unlocated records, and gaps in time do not cut it: 4 and 5 stay
        // together though they are 301 s apart.
        QTest::addColumn<int>("tripFrom");
        QTest::addColumn<int>("tripTo");
        QTest::addColumn<bool>("filtering");
        QTest::addColumn<QList<qsizetype>>("matching");
        QTest::addColumn<Runs>("runs");
        QTest::newRow("a trip without filters: its located records") << 0 << 7 << false << QList<qsizetype>{}
                                                                    << Runs{{0, 1, 3, 4, 5, 6, 7}};
        QTest::newRow("a shorter trip") << 3 << 5 << false << QList<qsizetype>{} << Runs{{3, 4, 5}};
        QTest::newRow("next records share a run") << 0 << 7 << true << QList<qsizetype>{0, 1} << Runs{{0, 1}};
        QTest::newRow("a match between misses is a run of one") << 0 << 7 << true << QList<qsizetype>{1}
                                                                << Runs{{1}};
        // Records 1 and 3 both match and are only 120 s apart, but the unlocated record 2 lies
        // between them, so each runs alone. Without the cut a line would be drawn across a place
        // nobody recorded.
        QTest::newRow("an unlocated record between cuts the run") << 0 << 7 << true << QList<qsizetype>{1, 2, 3}
                                                                 << Runs{{1}, {3}};
        QTest::newRow("300 s apart share a run") << 0 << 7 << true << QList<qsizetype>{3, 4} << Runs{{3, 4}};
        // Together with the row before, this fixes the limit: a gap of 300 s still joins two
        // records, one second more does not.
        QTest::newRow("301 s apart fall apart") << 0 << 7 << true << QList<qsizetype>{4, 5} << Runs{{4}, {5}};
        QTest::newRow("a miss in the middle") << 0 << 7 << true << QList<qsizetype>{0, 1, 4, 6, 7}
                                              << Runs{{0, 1}, {4}, {6, 7}};
        QTest::newRow("nothing matches") << 0 << 7 << true << QList<qsizetype>{} << Runs{};
        // No trip is selected here. Record 1 is in a drive and 7 is parked after it, and both get
        // a run because a filter looks at all records and not only at those in trips.
        QTest::newRow("a parked match outside every trip runs alone") << -1 << -1 << true
                                                                      << QList<qsizetype>{1, 7} << Runs{{1}, {7}};
    }

    // The function under test takes the history, an optional trip and an optional list of matching
    // indices, and needs no screen or simulator.
    void routeRuns()
    {
        QFETCH(int, tripFrom);
        QFETCH(int, tripTo);
        QFETCH(bool, filtering);
        QFETCH(QList<qsizetype>, matching);
        QFETCH(QList<QList<qsizetype>>, runs);
        const AssetHistory history = runsFixture();
        QCOMPARE(history.records().size(), 8);
        std::optional<AssetHistoryTrip> trip;
        // The trip is built from its two end records alone, while the expected run also lists
        // those between. The run is therefore found from the trip's extent in the history and not
        // by copying its list.
        if (tripFrom >= 0)
            trip = AssetHistoryTrip(QList<AssetHistoryRecord>{history.records().at(tripFrom), history.records().at(tripTo)});
        // The parked records lie outside the history's trips, which the last row leans on.
        for (const AssetHistoryTrip& each : history.trips())
            QVERIFY(each.endTime() < history.records().at(7).time);
        // A null pointer means no filter; a pointer to an empty list means a filter that nothing
        // matches. The first gives the whole trip, the second no run at all.
        QCOMPARE(historyRouteRuns(history, trip, filtering ? &matching : nullptr), runs);
    }

    // With neither a trip nor a filter there is one run for each of the history's trips, in the
    // same order.
    void routeRunsWithoutAFilterAreTheTrips()
    {
        const AssetHistory history = runsFixture();
        QVERIFY(!history.trips().isEmpty());
        const QList<QList<qsizetype>> runs = historyRouteRuns(history, std::nullopt, nullptr);
        QCOMPARE(runs.size(), history.trips().size());
        for (qsizetype n = 0; n < runs.size(); ++n) {
            const AssetHistoryRecordSpan& records = history.trips().at(n).records();
            QCOMPARE(runs.at(n).size(), records.size());
            // Addresses are compared, not values. The trip's records are a view into the history's
            // own list, so an index is right only if it leads to the very same object.
            for (qsizetype i = 0; i < records.size(); ++i)
                QCOMPARE(&history.records().at(runs.at(n).at(i)), &records.at(i));
        }
    }

    // Filtered runs draw blue lines of two records or more; a selected trip draws one line in
    // the colour of the first of the history's trips inside it.
    void routeRunLines()
    {
        // Two drives split by an hour's park.
        const AssetHistory history = historyOf({{0, true, true},
                                                {60, true, true},
                                                {120, true, true},
                                                {180, true, false},
                                                {3780, true, false},
                                                {3840, true, true},
                                                {3900, true, true},
                                                {3960, true, true}});
        QCOMPARE(history.trips().size(), 2);
        // Three runs give two lines: the run {0} has one point and there is nothing to join.
        const QList<MapPolyline> filtered = historyRouteRunLines(history, {{0}, {1, 2}, {5, 6, 7}}, std::nullopt, true);
        QCOMPARE(filtered.size(), 2);
        for (const MapPolyline& line : filtered) {
            QCOMPARE(line.colour, QColor(0x00, 0xA2, 0xFF));
            QCOMPARE(line.width, 4.0);
            // Each point of a line has an entry in both lists, so an index into one is valid in
            // the other.
            QCOMPARE(line.needed.size(), line.square.size());
        }
        QCOMPARE(filtered.at(1).square.size(), 3);
        // The line's points are in the map camera's Mercator square and not in degrees, so the
        // expected value goes through the same projection. The second line begins with record 5.
        QCOMPARE(filtered.at(1).square.first(),
                 MapCamera::mercator({*history.records().at(5).latitude, *history.records().at(5).longitude}));

        const AssetHistoryTrip second = history.trips().at(1);
        const QList<QList<qsizetype>> runs = historyRouteRuns(history, second, nullptr);
        const QList<MapPolyline> tripLine = historyRouteRunLines(history, runs, second, false);
        QCOMPARE(tripLine.size(), 1);
        // The line takes the colour that the whole route gives its second trip, so selecting a
        // trip does not change its colour. It must also differ from the blue of the filtered runs.
        QCOMPARE(tripLine.first().colour, history.route().lines().at(1).colour);
        QVERIFY(tripLine.first().colour != QColor(0x00, 0xA2, 0xFF));
        // A selected trip with one located record draws no line.
        const AssetHistoryTrip one(QList<AssetHistoryRecord>{history.records().at(4)});
        QVERIFY(historyRouteRunLines(history, historyRouteRuns(history, one, nullptr), one, false).isEmpty());
    }

    // A point is a dot: blue while the ignition or movement is on, else white.
    void recordDots_data()
    {
        // Either flag alone is enough for the blue; the white needs both of them off.
        QTest::addColumn<bool>("ignition");
        QTest::addColumn<bool>("movement");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("ignition on") << true << false << QColor(0x00, 0xA2, 0xFF);
        QTest::newRow("moving") << false << true << QColor(0x00, 0xA2, 0xFF);
        QTest::newRow("both") << true << true << QColor(0x00, 0xA2, 0xFF);
        QTest::newRow("parked") << false << false << QColor(Qt::white);
    }

    // A dot is drawn as a very short line, so the same drawing code serves routes and records. Its
    // width then makes the circle.
    void recordDots()
    {
        QFETCH(bool, ignition);
        QFETCH(bool, movement);
        QFETCH(QColor, fill);
        AssetHistoryRecord r;
        r.latitude = -27.5;
        r.longitude = 153.0;
        r.ignition = ignition;
        r.movement = movement;
        const MapPolyline dot = historyRecordDot(r);
        // Two points are needed because a line of one has no length. The first is the record's
        // exact position, the second lies a hair to the east on the same latitude.
        QCOMPARE(dot.points.size(), 2);
        QCOMPARE(dot.points.front(), (GeoPoint{-27.5, 153.0}));
        // Long enough to be drawn, far short of a pixel even at the closest zoom (about 0.3 m).
        const double metres = (dot.points.back().longitude - 153.0) * 111195.0 * std::cos(27.5 * M_PI / 180);
        QVERIFY2(metres > 0.001 && metres < 0.05, qPrintable(QString::number(metres)));
        QCOMPARE(dot.points.back().latitude, -27.5);
        QCOMPARE(dot.colour, fill);
        QCOMPARE(dot.borderColour, QColor(0x20, 0x37, 0x49));
        // With a ring 1 px wide, the radius checked below means a line width of 5: 5 / 2 + 1 / 2 =
        // 3.
        QCOMPARE(dot.borderWidth, 1.0);
        // The fill's radius: 3 px to the middle of its 1 px ring.
        QCOMPARE(dot.width / 2 + dot.borderWidth / 2, 3.0);
    }

    // "All icons" outlives what a user does next on the screen.
    void allMarkersOutlivesTheScreensChanges_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("a reload") << "reload";
        QTest::newRow("another day") << "day";
        QTest::newRow("another view") << "view";
        QTest::newRow("the data list's full width") << "full width";
    }

    // The switch belongs to the screen and not to the loaded history or the view, so only
    // setAllMarkers(false) at the end turns it off.
    void allMarkersOutlivesTheScreensChanges()
    {
        QFETCH(QString, action);
        HistoryHarness h(sim());
        h.start();
        QVERIFY(h.settled());
        QVERIFY(!h.state->allMarkers());
        // Setting the value it already has must not send the signal, so the count stays at 1 after
        // the second call and nothing is redrawn for it.
        QSignalSpy changes(h.state.get(), &AssetHistoryScreenState::changed);
        h.state->setAllMarkers(true);
        QCOMPARE(changes.size(), 1);
        h.state->setAllMarkers(true);
        QCOMPARE(changes.size(), 1);
        if (action == u"reload" || action == u"day") {
            QVERIFY(loadAgain(h, action));
        } else if (action == u"view") {
            h.state->selectPanel(HistoryPanelType::Trips);
        } else {
            h.state->selectPanel(HistoryPanelType::DataList);
            h.state->toggleDataListExpanded();
        }
        QVERIFY(h.state->allMarkers());
        h.state->setAllMarkers(false);
        QVERIFY(!h.state->allMarkers());
    }

    // The data list over the whole width, entered from the data list view, and what leaves it.
    void theFullScreenModes_data()
    {
        // Leaving the view ends its full width, while new data does not: a reload or another day
        // keeps it, as does choosing the same view again.
        QTest::addColumn<QString>("mode"); // "list": the data list's full width; "graph": the graph's
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<QString>("panel");
        QTest::newRow("the data list chosen again keeps it") << "list" << "same view" << true << "dataList";
        QTest::newRow("another view leaves the list's") << "list" << "gauges" << false << "gauges";
        QTest::newRow("a reload keeps the list's") << "list" << "reload" << true << "dataList";
        QTest::newRow("the list's toggled again") << "list" << "toggle" << false << "dataList";
        QTest::newRow("the app bar's collapse leaves the list's") << "list" << "collapse" << false << "dataList";
        QTest::newRow("a back action leaves the list's, not the screen") << "list" << "back" << false << "dataList";
        QTest::newRow("the graph chosen again keeps it") << "graph" << "same view" << true << "usageGraph";
        QTest::newRow("another view leaves the graph's") << "graph" << "gauges" << false << "gauges";
        QTest::newRow("the data list leaves the graph's") << "graph" << "data list" << false << "dataList";
        QTest::newRow("a reload keeps the graph's") << "graph" << "reload" << true << "usageGraph";
        QTest::newRow("another day keeps the graph's") << "graph" << "day" << true << "usageGraph";
        QTest::newRow("the graph's toggled again") << "graph" << "toggle" << false << "usageGraph";
        QTest::newRow("the app bar's collapse leaves the graph's") << "graph" << "collapse" << false << "usageGraph";
        QTest::newRow("a back action leaves the graph's, not the screen") << "graph" << "back" << false << "usageGraph";
    }

    // One test serves both modes through the two small functions below, which read and switch the
    // mode of the row. The view has to be chosen first, then its full width.
    void theFullScreenModes()
    {
        QFETCH(QString, mode);
        QFETCH(QString, action);
        QFETCH(bool, expanded);
        QFETCH(QString, panel);
        const bool graph = mode == u"graph";
        const HistoryPanelType view = graph ? HistoryPanelType::UsageGraph : HistoryPanelType::DataList;
        HistoryHarness h(sim());
        h.start();
        QVERIFY(h.settled());
        // This reads the state anew at each call, so it can be asked before and after the action.
        const auto on = [&] { return graph ? h.state->graphExpanded() : h.state->dataListExpanded(); };
        const auto toggle = [&] {
            if (graph)
                h.state->toggleGraphExpanded();
            else
                h.state->toggleDataListExpanded();
        };
        h.state->selectPanel(view);
        QVERIFY(!on());
        toggle();
        QVERIFY(on());
        if (action == u"same view") {
            h.state->selectPanel(view);
        } else if (action == u"gauges") {
            h.state->selectPanel(HistoryPanelType::Gauges);
        } else if (action == u"data list") {
            h.state->selectPanel(HistoryPanelType::DataList);
        } else if (action == u"reload" || action == u"day") {
            QVERIFY(loadAgain(h, action));
        } else if (action == u"toggle") {
            toggle();
        } else if (action == u"collapse") {
            h.state->collapseFullScreen();
        } else {
            // False tells the caller that the back action was used up here and the screen is to
            // stay open.
            QVERIFY(!h.state->takeBackAction());
        }
        QCOMPARE(on(), expanded);
        QCOMPARE(h.state->panelName(), panel);
        // Leaving one mode by way of another view must not leave both full widths on.
        QVERIFY(!h.state->graphExpanded() || !h.state->dataListExpanded());
        // While it is on, a back action only leaves it.
        QCOMPARE(h.state->takeBackAction(), !expanded);
        QVERIFY(!on());
        QVERIFY(h.state->takeBackAction());
        QCOMPARE(h.state->panelName(), panel);
    }

    void prestartRequests_data()
    {
        // An id that cannot be valid is refused by an exception, while an inactive screen gives no
        // request at all. The rows keep these two outcomes apart.
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("clientId"); // empty: none
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("prestartId");
        QTest::addColumn<QString>("expected"); // "none", "refused", else the request's label (the id after "Asset #")
        // The escape takes exactly four hex digits, so the text is UTE, one control character, 12
        // and a blank. The control character turns into a blank and the one at the end is trimmed.
        QTest::newRow("control characters become blanks") << "UTE\u000112 " << "" << true << "77" << "UTE 12";
        // Once cleaned, this label is empty, so the request falls back on the asset's id.
        QTest::newRow("nothing left but control characters") << "\u0001\u007f" << "" << true << "77" << "Asset #";
        QTest::newRow("a long label is cut") << QString(600, u'a') << "" << true << "77" << QString(512, u'a');
        QTest::newRow("with the screen's client") << "Truck" << "5" << true << "77" << "Truck";
        // 2147483647 is the largest signed 32-bit number; the last row goes one above it and is
        // refused.
        QTest::newRow("the largest id") << "Truck" << "" << true << "2147483647" << "Truck";
        QTest::newRow("not while inactive") << "Truck" << "" << false << "77" << "none";
        QTest::newRow("an id with a leading zero") << "Truck" << "" << true << "077" << "refused";
        QTest::newRow("an id past the largest") << "Truck" << "" << true << "2147483648" << "refused";
    }

    // The request is made from the screen's label, asset and client together with the id given.
    // The asset's id and the prestart id must come through unchanged.
    void prestartRequests()
    {
        QFETCH(QString, label);
        QFETCH(QString, clientId);
        QFETCH(bool, active);
        QFETCH(QString, prestartId);
        QFETCH(QString, expected);
        HistoryHarness h(sim());
        h.screen.assetLabel = label;
        if (!clientId.isEmpty())
            h.screen.clientId = clientId;
        h.start(active);
        QCOMPARE(h.state->active(), active);
        if (expected == u"refused") {
            // The exception is expected even though the screen is active and the label is fine, so
            // the id alone decides.
            QVERIFY_THROWS_EXCEPTION(WorkspaceFormatException, h.state->prestartRequest(prestartId));
            return;
        }
        const std::optional<NativePrestartTabRequest> request = h.state->prestartRequest(prestartId);
        // While the screen is inactive the call returns nothing, so a tap that arrives late does
        // not open a tab from a hidden screen.
        QCOMPARE(request.has_value(), expected != u"none");
        if (!request)
            return;
        QCOMPARE(request->assetLabel(), expected == u"Asset #" ? expected + h.screen.assetId : expected);
        QCOMPARE(request->assetId(), h.screen.assetId);
        QCOMPARE(request->prestartId(), prestartId);
        QCOMPARE(request->clientId(), clientId.isEmpty() ? std::nullopt : std::optional<QString>(clientId));
    }

    // Toggling both by hand sets the two modes at once, which choosing views does not do. Only
    // then can it be seen that the two ways out differ in which mode they end first.
    void withBothExpandedBackAndCollapseGoInTheirOrders()
    {
        HistoryHarness h(sim());
        h.start();
        QVERIFY(h.settled());
        h.state->selectPanel(HistoryPanelType::UsageGraph);
        h.state->toggleGraphExpanded();
        h.state->toggleDataListExpanded();
        // A back action gives up the graph first; the app bar's button the data list first.
        QVERIFY(!h.state->takeBackAction());
        QVERIFY(!h.state->graphExpanded());
        QVERIFY(h.state->dataListExpanded());
        // The graph is turned on again so that both are on for the second way out as well.
        h.state->toggleGraphExpanded();
        h.state->collapseFullScreen();
        QVERIFY(h.state->graphExpanded());
        QVERIFY(!h.state->dataListExpanded());
    }

    void messageBar_data()
    {
        // Each step: "r:text" replaces the bar showing, "q:text" waits its turn, "+ms" lets time pass.
        QTest::addColumn<QStringList>("steps");
        // A message stays for 4000 ms of the fake clock. Shown is the text at the end of the
        // steps, waiting the messages still in line behind it.
        QTest::addColumn<QString>("shown"); // empty: no bar
        QTest::addColumn<QStringList>("waiting");
        QTest::newRow("one message") << QStringList{"q:A"} << "A" << QStringList{};
        QTest::newRow("gone after its time") << QStringList{"q:A", "+4000"} << "" << QStringList{};
        QTest::newRow("still shown just before") << QStringList{"q:A", "+3999"} << "A" << QStringList{};
        QTest::newRow("a second waits") << QStringList{"q:A", "q:B"} << "A" << QStringList{"B"};
        // B comes up when A's 4000 ms are over and has had 3999 ms by the end, so it is still
        // there. Its time counts from its own start and not from when it was queued.
        QTest::newRow("then shows for its own time")
            << QStringList{"q:A", "q:B", "+4000", "+3999"} << "B" << QStringList{};
        QTest::newRow("a replacement shows at once") << QStringList{"q:A", "r:B"} << "B" << QStringList{};
        QTest::newRow("a replacement goes before those waiting")
            << QStringList{"q:A", "q:B", "r:C"} << "C" << QStringList{"B"};
        // 6000 ms pass in all, but B has been up for only 3000 of them. If it had taken over A's
        // remaining time it would have gone after 1000.
        QTest::newRow("a replacement restarts the time")
            << QStringList{"q:A", "+3000", "r:B", "+3000"} << "B" << QStringList{};
        QTest::newRow("a replacement on an empty screen") << QStringList{"r:A"} << "A" << QStringList{};
    }

    // The bar is driven on its own with a fake clock, so the exact limits can be tested without a
    // screen or any real waiting.
    void messageBar()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, shown);
        QFETCH(QStringList, waiting);
        FakeClock clock;
        HistoryMessageBar bar(clock);
        for (const QString& step : std::as_const(steps)) {
            // The number behind the plus sign is the time in milliseconds. In the other steps the
            // text starts after the two-character prefix, and "r" asks for a replacement.
            if (step.startsWith(u'+'))
                clock.advance(std::chrono::milliseconds(step.mid(1).toInt()));
            else
                bar.show(step.mid(2), step.startsWith(u'r'));
        }
        QCOMPARE(bar.shown(), !shown.isEmpty());
        QCOMPARE(bar.text(), shown);
        QCOMPARE(bar.waiting(), waiting);
    }

    // The second message replaces the first instead of waiting behind it. Disposing the screen
    // takes the bar away, and a message that comes after it is dropped.
    void messagesStopWithTheScreen()
    {
        HistoryHarness h(sim());
        h.start();
        QVERIFY(h.settled());
        HistoryMessageBar& bar = *h.state->messageBar();
        h.state->replayUnavailable(QStringLiteral("This trip has no replay duration in the loaded history."));
        h.state->historyMessage(QStringLiteral("No GPS position is available for this speeding event."));
        QCOMPARE(bar.text(), QStringLiteral("No GPS position is available for this speeding event."));
        h.state->dispose();
        QVERIFY(!bar.shown());
        h.state->historyMessage(QStringLiteral("Bookmark saved on this Mac."));
        QVERIFY(!bar.shown());
    }

    // screenFor() turns a stored request into the screen's options without opening anything, so
    // this needs no load. The exact start and end must come back, and not merely the day that the
    // request also names.
    void theTabOpensOnItsStoredWindowAndView()
    {
        HistoryHarness h(sim());
        const QDateTime start = h.today().addDays(-3).startOfDay(brisbane);
        NativeHistoryTabRequest::Options options;
        // The window is two days long and so cannot be mistaken for the single day given to the
        // request below.
        options.initialWindow = NativeHistoryTabRequest::Window{start, start.addDays(2)};
        options.initialPanel = HistoryPanelType::Trips;
        const NativeHistoryTabRequest request(h.screen.assetId, QStringLiteral("Truck 7"), std::nullopt, start.date(),
                                              options);
        const AssetHistoryScreen screen = NativeHistoryWorkspace::screenFor(request);
        QVERIFY(screen.initialWindow);
        QCOMPARE(screen.initialWindow->start(), start);
        QCOMPARE(screen.initialWindow->end(), start.addDays(2));
        QCOMPARE(screen.initialPanel, HistoryPanelType::Trips);
        QCOMPARE(screen.assetLabel, QStringLiteral("Truck 7"));
    }
};

} // namespace vantorel

// Each test object lives in a block of its own, so it is gone, together with a simulator it holds,
// before the next one begins. All of them get the same command line.
int main(int argc, char** argv)
{
    // The tag history drives a map item.
    QGuiApplication app(argc, argv);
    // A class with failures counts as one, however many of its tests failed. The exit code is
    // therefore the number of failed classes: 0 when all pass, 7 at most.
    int failed = 0;
    {
        vantorel::HistoryScreenTest screen;
        failed += QTest::qExec(&screen, argc, argv) != 0 ? 1 : 0;
    }
    {
        vantorel::HistoryStartTest start;
        failed += QTest::qExec(&start, argc, argv) != 0 ? 1 : 0;
    }
    {
        vantorel::HistoryWorkspaceTest workspace;
        failed += QTest::qExec(&workspace, argc, argv) != 0 ? 1 : 0;
    }
    {
        // From here on the objects come from the factories declared at the top and are known only
        // as QObject, which is all that qExec needs. The pointer deletes each at the end of its
        // block.
        const std::unique_ptr<QObject> controls = vantorel::makeHistoryDateControlsTest();
        failed += QTest::qExec(controls.get(), argc, argv) != 0 ? 1 : 0;
    }
    {
        const std::unique_ptr<QObject> replay = vantorel::makeHistoryScreenReplayTest();
        failed += QTest::qExec(replay.get(), argc, argv) != 0 ? 1 : 0;
    }
    {
        const std::unique_ptr<QObject> marks = vantorel::makeHistoryMapMarksTest();
        failed += QTest::qExec(marks.get(), argc, argv) != 0 ? 1 : 0;
    }
    {
        const std::unique_ptr<QObject> tagHistory = vantorel::makeBeaconLocationHistoryTest();
        failed += QTest::qExec(tagHistory.get(), argc, argv) != 0 ? 1 : 0;
    }
    return failed;
}

#include "tst_history_screen.moc"
