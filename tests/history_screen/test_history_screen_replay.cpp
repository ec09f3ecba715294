/*
 * Drives the history screen's replay against a day loaded from the simulator and checks what a
 * user would see: the selected record, the trip and its range, playing or paused, camera moves,
 * fits and messages. Each test that loads a history builds a ReplayHarness, calls start() and,
 * where the camera matters, setMapReady(), because fits and moves are emitted only after that.
 * Calls go to HistoryScreenReplay, and results are read back from three places that must agree:
 * the replay itself, its controller and the shared screen state. The tests take their trips and
 * records from the loaded day by searching for a suitable one, so they first verify that the
 * search found something.
 */
#include "live_map/history/history_screen_replay.h"

#include "live_map/history_replay/history_replay_controller.h"

#include "history_screen/history_harness.h"

#include <QLineF>
#include <QSignalSpy>
#include <QTest>

namespace vantorel {

using namespace testing;

namespace {

/// A loaded day of the long-history asset with the screen's replay over it.
struct ReplayHarness
{
    // Declared before `replay` on purpose: members are destroyed in reverse order, and the replay
    // holds plain pointers to this harness's state and clock, so it has to go first.
    HistoryHarness h;
    // Null until start() gets past its first wait. controller() and the tests dereference it
    // without a check.
    std::unique_ptr<HistoryScreenReplay> replay;

    explicit ReplayHarness(SimulatorFixture& sim)
        : h(sim)
    {
    }

    // Loads the day, waits for it to settle, and only then builds the replay, which therefore
    // starts from a loaded history. False means that one of the two waits did not succeed, and a
    // test must stop there, as `replay` or its controller may still be null. Hence the QVERIFY
    // around each call.
    bool start()
    {
        h.start();
        if (!h.settled())
            return false;
        replay = std::make_unique<HistoryScreenReplay>(h.state.get(), &h.clock);
        // Its events are worked out on the pool: the controller comes with them.
        return waitUntil([this] { return replay->controller() != nullptr; }, 30000);
    }

    // Valid only after start() has returned true. A later load takes the controller away and
    // brings another one, so don't keep the reference across a load.
    HistoryReplayController& controller() { return *replay->controller(); }
    const AssetHistory& history() { return *h.state->history(); }

    /// A trip with records on both sides of it.
    const AssetHistoryTrip* middleTrip()
    {
        // The pointer handed back points into this list, so it is of use only while the same
        // history stays loaded.
        const QList<AssetHistoryTrip>& trips = history().trips();
        // The comparisons are strict, so a trip that begins with the first record or ends with the
        // last is passed over. That guarantees recordAfter() a result for the trip found here: at
        // least the last record lies after its end. The positive duration is what lets the trip be
        // ranged and played.
        for (const AssetHistoryTrip& trip : trips)
            if (trip.startTime() > history().records().first().time && trip.endTime() < history().records().last().time
                && trip.wallDuration() > 0)
                return &trip;
        // Null when the day has no such trip; callers verify the pointer before they use it.
        return nullptr;
    }

    /// The index of the first record strictly inside the trip, or of the first after it.
    qsizetype recordIn(const AssetHistoryTrip& trip)
    {
        // Both ends are excluded. With a trip from 100 to 200 and records at 100, 150 and 200, the
        // result is the index of the one at 150; with records only at 100 and 200 it is -1.
        const QList<AssetHistoryRecord>& records = history().records();
        for (qsizetype i = 0; i < records.size(); ++i)
            if (records.at(i).time > trip.startTime() && records.at(i).time < trip.endTime())
                return i;
        return -1;
    }
    qsizetype recordAfter(const AssetHistoryTrip& trip)
    {
        // A record exactly at the trip's end still belongs to the trip and is skipped. With an end
        // of 200 and records at 200 and 260, the index of the one at 260 comes back.
        const QList<AssetHistoryRecord>& records = history().records();
        for (qsizetype i = 0; i < records.size(); ++i)
            if (records.at(i).time > trip.endTime())
                return i;
        return -1;
    }
};

// Makes an event of no length at the first record's time. The tests use it only to see whether a
// refuel is selected, kept or dropped, so its amount and place in the day don't matter to them.
// The history must hold at least one record.
HistoryRefuelEvent someRefuel(const AssetHistory& history)
{
    HistoryRefuelEvent refuel;
    refuel.start = history.records().first().time;
    refuel.end = refuel.start;
    refuel.litresAdded = 40;
    return refuel;
}

} // namespace

// Qt Test runs the private slots as tests and takes the rows for a test from the slot of the same
// name ending in `_data`. The simulator is shared by all of them, while the harness, with its
// state, clock and replay, is made anew for each row.
class HistoryScreenReplayTest : public QObject, protected LazySimulator
{
    Q_OBJECT

private slots:
    // Runs before each test and again before each of its data rows. Because the simulator outlives
    // a row, faults set for one would otherwise still be there for the next.
    void init() { sim().control().clearFaults(); }
    // Runs once, after the last test.
    void cleanupTestCase() { stopSimulator(); }

    // The fit takes the records the map shows: located, in the selected trip and matching the
    // filters, each once.
    void aFitTakesTheRecordsTheMapShows_data()
    {
        // The rows are the four combinations of two switches, so the trip and the filter are each
        // tested alone, together and not at all.
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<bool>("trip");
        QTest::newRow("the whole day") << false << false;
        QTest::newRow("a trip") << false << true;
        QTest::newRow("the ignition filter") << true << false;
        QTest::newRow("the filter inside a trip") << true << true;
    }

    void aFitTakesTheRecordsTheMapShows()
    {
        QFETCH(bool, filtered);
        QFETCH(bool, trip);
        ReplayHarness r(sim());
        QVERIFY(r.start());
        // Without this, fit() would emit nothing and the count of one below would fail.
        r.replay->setMapReady();
        const AssetHistoryTrip* chosen = r.middleTrip();
        QVERIFY(chosen);
        if (trip)
            r.replay->selectTrip(*chosen);
        if (filtered)
            r.replay->toggleEventFilter(HistoryEventFilter::ignition);
        // Connected only around the fit() call, so anything emitted by choosing the trip or the
        // filter isn't counted. The disconnect matters as well: the lambda writes to a local list
        // that is destroyed before the harness, and its context object, the test, lives on.
        QList<HistoryMapFit> fits;
        const QMetaObject::Connection c =
            connect(r.replay.get(), &HistoryScreenReplay::fitRequested, this, [&](const HistoryMapFit& f) { fits.append(f); });
        r.replay->fit();
        disconnect(c);
        QCOMPARE(fits.size(), 1);
        // Worked out again straight from the records, without asking the replay. Both ends of the
        // trip are included here, so a record at exactly its start or end time counts. The lists
        // are compared element by element, which means a point given twice, left out or out of
        // order fails the test.
        QList<GeoPoint> expected;
        const HistoryEventIndex index(r.history());
        for (const AssetHistoryRecord& record : r.history().records())
            if (record.hasPosition() && (!trip || (record.time >= chosen->startTime() && record.time <= chosen->endTime()))
                && (!filtered || index.matches(record, {HistoryEventFilter::ignition})))
                expected.append({*record.latitude, *record.longitude});
        QVERIFY(!expected.isEmpty());
        // A narrower fit than the day's located records, so the filter and the trip are felt.
        if (trip || filtered)
            QVERIFY(expected.size() < r.history().positionedRecords().size());
        QCOMPARE(fits.first().points, expected);
        QCOMPARE(fits.first().maxZoom, 16.0);
    }

    void eachLoadGetsItsOwnReplay()
    {
        // Follows one controller through a change of day: it must be gone as soon as the load
        // begins, and a different one must be there once the new day has settled.
        ReplayHarness r(sim());
        QVERIFY(r.start());
        // A QPointer turns null when its object is deleted. The old controller may be deleted at
        // once or only disposed of for now, and the check after the load accepts either.
        QPointer<HistoryReplayController> first = r.replay->controller();
        QVERIFY(r.replay->barShown());
        QVERIFY(!r.h.state->selectedRecord());
        // A step of the replay selects its record.
        first->stepForward();
        QCOMPARE(r.h.state->selectedRecord(), std::optional<qsizetype>(first->recordIndex()));

        r.h.state->load(r.h.today().addDays(-1));
        // Checked before waiting for the new day: the bar and controller have to vanish with the
        // call to load(), not when the answer arrives, or the old day could still be replayed over
        // an emptied screen.
        QVERIFY(!r.replay->controller());
        QVERIFY(!r.replay->barShown());
        QVERIFY(first.isNull() || first->disposed());
        QVERIFY(r.h.settled());
        QVERIFY(r.replay->controller());
        // Holds in both cases: if the old controller has been deleted, `first` is null and the new
        // one was just seen not to be; if it is still alive, the two addresses differ.
        QVERIFY(r.replay->controller() != first);
        QCOMPARE(r.replay->controller()->history().records().size(), r.h.state->history()->records().size());
    }

    void aHistoryThatCannotPlayShowsNoBar_data()
    {
        // What counts is the span between the first and last time, not the number of records:
        // three records at one instant span nothing and show no bar, while two records a second
        // apart are enough.
        QTest::addColumn<QStringList>("times");
        QTest::addColumn<bool>("shown");
        QTest::newRow("one record") << QStringList{"2024-05-01T10:00:00Z"} << false;
        QTest::newRow("all at one instant")
            << QStringList{"2024-05-01T10:00:00Z", "2024-05-01T10:00:00Z", "2024-05-01T10:00:00Z"} << false;
        QTest::newRow("two instants") << QStringList{"2024-05-01T10:00:00Z", "2024-05-01T10:00:01Z"} << true;
    }

    void aHistoryThatCannotPlayShowsNoBar()
    {
        QFETCH(QStringList, times);
        QFETCH(bool, shown);
        // One point feature per time, all at the same place, so the times are the only thing that
        // differs between rows. GeoJSON puts the longitude first.
        Json features = Json::array();
        for (const QString& time : std::as_const(times))
            features.push_back({{"type", "Feature"},
                                {"properties", {{"record_time", time.toStdString()}}},
                                {"geometry", {{"type", "Point"}, {"coordinates", {153.02, -27.47}}}}});
        // Has to be in place before start(), which is what loads the history.
        sim().control().answerRaw(
            tripsPath,
            rawJson(encodeJson(
                Json{{"data", {{"device_records_geojson", {{"type", "FeatureCollection"}, {"features", features}}}}}})));
        ReplayHarness r(sim());
        QVERIFY(r.start());
        // Records at the same instant are not merged: three equal times must still give three
        // records. So the missing bar in that row comes from the empty span and not from a lone
        // record.
        QCOMPARE(r.history().records().size(), times.size());
        QCOMPARE(r.replay->barShown(), shown);
    }

    void leavingActivityPausesTheReplay()
    {
        ReplayHarness r(sim());
        QVERIFY(r.start());
        r.controller().play();
        QVERIFY(r.controller().isPlaying());
        // A lost focus is not a pause: only the tab hidden or the app in the background.
        r.h.state->setTickerEnabled(false);
        QVERIFY(!r.controller().isPlaying());
        // Coming back does not resume the playing. The pause is a real one, and the user has to
        // press play again.
        r.h.state->setTickerEnabled(true);
        QVERIFY(!r.controller().isPlaying());
    }

    void theGraphsFullScreenAndTheReplay()
    {
        ReplayHarness r(sim());
        QVERIFY(r.start());
        r.h.state->selectPanel(HistoryPanelType::UsageGraph);
        // Filling the screen with the graph, and giving it back, both pause.
        r.controller().play();
        // The same call opens and closes the full screen, which is why the state is checked after
        // each one before looking at the replay.
        r.h.state->toggleGraphExpanded();
        QVERIFY(r.h.state->graphExpanded());
        QVERIFY(!r.controller().isPlaying());
        r.controller().play();
        r.h.state->toggleGraphExpanded();
        QVERIFY(!r.h.state->graphExpanded());
        QVERIFY(!r.controller().isPlaying());
        // The app bar's collapse gives the map back without pausing.
        r.h.state->toggleGraphExpanded();
        r.controller().play();
        r.h.state->collapseFullScreen();
        QVERIFY(!r.h.state->graphExpanded());
        QVERIFY(r.controller().isPlaying());
        // An interval that plays leaves the graph for the map; one that cannot play keeps it.
        r.h.state->toggleGraphExpanded();
        // An interval that starts an hour after the last record and holds none. If the last record
        // is at 18:00, the window is 19:00 to 19:10, so the replay has nothing to play and the
        // graph must stay.
        const QDateTime after = historyDateTime(r.history().records().last().time).addSecs(3600);
        r.replay->replayRange(AssetHistoryWindow::range(after, after.addSecs(600)));
        QVERIFY(r.h.state->graphExpanded());
        // The first hour of the day, which does hold records to play.
        const QDateTime first = historyDateTime(r.history().records().first().time);
        r.replay->replayRange(AssetHistoryWindow::range(first, first.addSecs(3600)));
        QVERIFY(r.controller().isPlaying());
        QVERIFY(!r.h.state->graphExpanded());
    }

    void selectionEndStates_data()
    {
        // Before each operation the replay is playing and a refuel is selected. So false under
        // `playing` means that the operation paused it, and false under `refuelKept` that it
        // dropped the refuel. `withTrip` tells whether a trip was selected as well.
        QTest::addColumn<bool>("withTrip");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<bool>("tripKept");
        QTest::addColumn<QString>("rangeLabel"); // empty: no range
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("refuelKept");
        QTest::addColumn<QString>("selected"); // "record", "replay's", "kept"

        QTest::newRow("a record inside the trip keeps the trip and its range")
            << true << "select inside" << true << "Selected trip" << false << false << "record";
        QTest::newRow("a record after the trip clears the trip and the range")
            << true << "select after" << false << "" << false << false << "record";
        QTest::newRow("a trip ranges the replay at its start")
            << false << "select trip" << true << "Selected trip" << false << false << "replay's";
        QTest::newRow("replaying a trip plays its range")
            << false << "replay trip" << true << "Selected trip" << true << false << "replay's";
        QTest::newRow("an interval replays and drops the trip")
            << true << "replay range" << false << "Selected interval" << true << false << "replay's";
        QTest::newRow("the full history drops the trip and the range")
            << true << "full history" << false << "" << true << false << "replay's";
        QTest::newRow("a refuel pauses and keeps the trip")
            << true << "refuel" << true << "Selected trip" << false << true << "kept";
        QTest::newRow("a report row with a trip selects the trip")
            << false << "report trip" << true << "Selected trip" << false << false << "replay's";
        // A report row's record drops the trip and its range even when it lies inside them.
        QTest::newRow("a report row's record inside the trip drops the trip")
            << true << "report record inside" << false << "" << false << false << "record";
        QTest::newRow("a report row's record after the trip")
            << true << "report record after" << false << "" << false << false << "record";
        QTest::newRow("a report row's place clears the record")
            << true << "report place" << false << "" << false << false << "place";
    }

    void selectionEndStates()
    {
        QFETCH(bool, withTrip);
        QFETCH(QString, operation);
        QFETCH(bool, tripKept);
        QFETCH(QString, rangeLabel);
        QFETCH(bool, playing);
        QFETCH(bool, refuelKept);
        QFETCH(QString, selected);

        ReplayHarness r(sim());
        QVERIFY(r.start());
        const AssetHistoryTrip* trip = r.middleTrip();
        QVERIFY(trip);
        if (withTrip)
            r.replay->selectTrip(*trip);
        // The order matters. Selecting a trip drops a refuel, so the refuel is shown after it;
        // showing the refuel pauses, so play() is called once more to have the replay running when
        // the operation comes.
        r.controller().play();
        r.replay->showRefuel(someRefuel(r.history()));
        QVERIFY(!r.controller().isPlaying());
        r.controller().play();
        // Taken right before the operation, for the rows that expect the selection to stay as it
        // was.
        const std::optional<qsizetype> before = r.h.state->selectedRecord();
        qsizetype chosen = -1;

        if (operation == u"select inside") {
            chosen = r.recordIn(*trip);
            r.replay->select(chosen);
        } else if (operation == u"select after") {
            chosen = r.recordAfter(*trip);
            r.replay->select(chosen);
        } else if (operation == u"select trip") {
            r.replay->selectTrip(*trip);
        } else if (operation == u"replay trip") {
            r.replay->replayTrip(*trip);
        } else if (operation == u"replay range") {
            // The interval has exactly the trip's own times. The result must still be an interval
            // without a trip, told apart by its label "Selected interval", so equal times alone
            // must not bring the trip back.
            r.replay->replayRange(AssetHistoryWindow::range(historyDateTime(trip->startTime()),
                                                            historyDateTime(trip->endTime())));
        } else if (operation == u"full history") {
            r.replay->showFullHistory();
        } else if (operation == u"refuel") {
            r.replay->showRefuel(someRefuel(r.history()));
        } else if (operation == u"report trip") {
            // A report row offers a trip, a record and a list of places, and each of these
            // branches fills just one of the three.
            r.replay->selectReportRow(*trip, std::nullopt, {});
        } else if (operation == u"report record inside" || operation == u"report record after") {
            chosen = operation.endsWith(u"inside") ? r.recordIn(*trip) : r.recordAfter(*trip);
            // The report's own copy of the record, not the history's.
            const AssetHistoryRecord copy = r.history().records().at(chosen);
            // The replay has to find the history's index for the copy it is given; `chosen` is
            // that index, and the checks below expect it to be selected.
            r.replay->selectReportRow(std::nullopt, copy, {});
        } else if (operation == u"report place") {
            // The first place has no position and is passed over for the second.
            r.replay->selectReportRow(std::nullopt, std::nullopt, {std::nullopt, GeoPoint{-27.5, 153.1}});
        }

        QCOMPARE(r.replay->selectedTrip().has_value(), tripKept);
        // An empty label in the table stands for no range, so the label is compared only where a
        // range is expected.
        QCOMPARE(r.controller().ranged(), !rangeLabel.isEmpty());
        if (!rangeLabel.isEmpty())
            QCOMPARE(r.controller().rangeLabel().value_or(QString()), rangeLabel);
        QCOMPARE(r.controller().isPlaying(), playing);
        QCOMPARE(r.replay->selectedRefuel().has_value(), refuelKept);
        // Selecting a record must also move the replay to it: the selected index and the
        // controller's time are checked together so that the two can't drift apart.
        if (selected == u"record") {
            QCOMPARE(r.h.state->selectedRecord(), std::optional<qsizetype>(chosen));
            QCOMPARE(*r.controller().currentTime(), r.history().records().at(chosen).time);
        } else if (selected == u"replay's") {
            // Here the replay decides and the selection follows: the selected record must be the
            // one the controller stands on. An empty optional compares as less than any value, so
            // the time check also fails if there is no current time.
            QCOMPARE(r.h.state->selectedRecord(), std::optional<qsizetype>(r.controller().recordIndex()));
            QVERIFY(r.controller().currentTime() >= trip->startTime());
        } else if (selected == u"place") {
            QVERIFY(!r.h.state->selectedRecord());
            QCOMPARE(r.replay->selectedLocation(), std::optional<GeoPoint>(GeoPoint{-27.5, 153.1}));
        } else {
            QCOMPARE(r.h.state->selectedRecord(), before);
        }
        if (selected != u"place")
            QVERIFY(!r.replay->selectedLocation());
        // The bar shows whenever a selected trip has its range.
        QCOMPARE(r.replay->barShown(), !r.replay->selectedTrip() || r.controller().ranged());
    }

    void aTripWithoutDurationIsSelectedButNotPlayed()
    {
        ReplayHarness r(sim());
        QVERIFY(r.start());
        QSignalSpy messages(r.replay.get(), &HistoryScreenReplay::messageShown);
        // A trip made of a single record starts and ends at the same time. It can be selected and
        // the replay can move to it, but there is no range to play, and the user is told so once.
        const AssetHistoryRecord& one = r.history().records().at(r.history().records().size() / 2);
        const AssetHistoryTrip instant({one});
        r.replay->replayTrip(instant);
        QVERIFY(r.replay->selectedTrip());
        QVERIFY(!r.controller().ranged());
        QVERIFY(!r.controller().isPlaying());
        QCOMPARE(*r.controller().currentTime(), one.time);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().at(0).toString(),
                 QStringLiteral("This trip has no replay duration in the loaded history."));
        // A trip selected without a range hides the bar until the trip is dropped.
        QVERIFY(!r.replay->barShown());
        // Dropping the trip brings the bar back, as the history itself can still be played.
        r.replay->showFullHistory();
        QVERIFY(r.replay->barShown());

        const QDateTime after = historyDateTime(r.history().records().last().time).addSecs(3600);
        // The same refusal for an interval past the last record, with its own wording. The total
        // of two also shows that going back to the full history gave no message.
        r.replay->replayRange(AssetHistoryWindow::range(after, after.addSecs(600)));
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages.last().at(0).toString(),
                 QStringLiteral("This interval has no replay duration in the loaded history."));
        QVERIFY(!r.controller().isPlaying());
    }

    void theCameraFollowsOnlyOnceTheMapIsReady()
    {
        ReplayHarness r(sim());
        QVERIFY(r.start());
        QSignalSpy moves(r.replay.get(), &HistoryScreenReplay::cameraMoveRequested);
        QSignalSpy fits(r.replay.get(), &HistoryScreenReplay::fitRequested);
        const QList<AssetHistoryRecord>& records = r.history().records();
        // Looks from a third of the way into the day for a record with a position, since only such
        // a record can move the camera. The loop ends at the first one found.
        qsizetype placed = -1;
        for (qsizetype i = records.size() / 3; i < records.size() && placed < 0; ++i)
            if (records.at(i).hasPosition())
                placed = i;
        QVERIFY(placed >= 0);
        // Both requests come before the map is ready and must emit nothing.
        r.replay->select(placed);
        r.replay->fit();
        QCOMPARE(moves.size(), 0);
        QCOMPARE(fits.size(), 0);

        r.replay->setMapReady();
        r.replay->select(placed);
        // The selection's own move comes last, so it wins over the replay's follow.
        QVERIFY(!moves.isEmpty());
        // The signal carries the point first and then an optional zoom: 17 for a selection, empty
        // to stay at the zoom the map has.
        QCOMPARE(moves.last().at(1).value<std::optional<double>>(), std::optional<double>(17));
        const GeoPoint point = moves.last().at(0).value<GeoPoint>();
        QCOMPARE(point.latitude, *records.at(placed).latitude);
        QCOMPARE(point.longitude, *records.at(placed).longitude);
        // A replay step moves the camera at the current zoom while following.
        const qsizetype selected = moves.size();
        r.controller().stepForward();
        QCOMPARE(moves.size(), selected + 1);
        QCOMPARE(moves.last().at(1).value<std::optional<double>>(), std::optional<double>());
        r.replay->setFollowReplay(false);
        const qsizetype followed = moves.size();
        r.controller().stepForward();
        QCOMPARE(moves.size(), followed);

        r.replay->fit();
        QCOMPARE(fits.size(), 1);
        const HistoryMapFit fit = fits.last().at(0).value<HistoryMapFit>();
        // With no trip and no filter, the fit takes every record of the day that has a position.
        QCOMPARE(fit.points.size(), r.history().positionedRecords().size());
        QCOMPARE(fit.top, 48.0);
        QCOMPARE(fit.maxZoom, 16.0);
    }

    void reportRowPlaces_data()
    {
        // The places are in order of preference, and the first with a position is shown. An empty
        // `shown` means that there is nothing to show, whether the list is empty or its entries
        // have no position.
        QTest::addColumn<QList<std::optional<GeoPoint>>>("places");
        QTest::addColumn<std::optional<GeoPoint>>("shown");
        const GeoPoint first{-27.4, 153.0};
        const GeoPoint second{-27.6, 153.2};
        QTest::newRow("the first with a position") << QList<std::optional<GeoPoint>>{first, second}
                                                   << std::optional<GeoPoint>(first);
        QTest::newRow("the second when the first has none")
            << QList<std::optional<GeoPoint>>{std::nullopt, second} << std::optional<GeoPoint>(second);
        QTest::newRow("none with a position") << QList<std::optional<GeoPoint>>{std::nullopt}
                                              << std::optional<GeoPoint>();
        QTest::newRow("no places") << QList<std::optional<GeoPoint>>{} << std::optional<GeoPoint>();
    }

    void reportRowPlaces()
    {
        QFETCH(QList<std::optional<GeoPoint>>, places);
        QFETCH(std::optional<GeoPoint>, shown);
        ReplayHarness r(sim());
        QVERIFY(r.start());
        r.replay->setMapReady();
        const AssetHistoryTrip* trip = r.middleTrip();
        QVERIFY(trip);
        const qsizetype inside = r.recordIn(*trip);
        // Sets up a trip, its range and a selected record, so there is something for the report
        // row to clear in each case.
        r.replay->selectTrip(*trip);
        r.replay->select(inside);
        // The number of moves expected below rests on following being on, so it is checked and not
        // assumed.
        QVERIFY(r.replay->followReplay());
        // Created after the setup, so that it counts only the moves made by the report row.
        QSignalSpy moves(r.replay.get(), &HistoryScreenReplay::cameraMoveRequested);
        r.replay->selectReportRow(std::nullopt, std::nullopt, places);
        // Read after the call, because the follow goes to where the replay stands once the range
        // has been cleared.
        const AssetHistoryRecord* position = r.controller().positionRecord();
        QVERIFY(position && position->hasPosition());
        const GeoPoint followed{*position->latitude, *position->longitude};
        // The trip and its range go in every case; the record only for a place to show.
        QVERIFY(!r.replay->selectedTrip());
        QVERIFY(!r.controller().ranged());
        QCOMPARE(r.replay->selectedLocation(), shown);
        // For the row with an empty first place, the record is dropped and two moves are made: one
        // to the replay's position, then one to -27.6, 153.2 at 17. With no places the record
        // stays selected and only the first move is made.
        QCOMPARE(r.h.state->selectedRecord().has_value(), !shown);
        // Clearing the range is a replay change, so the follow moves to the replay's position
        // at the current zoom first; a place to show then moves there at 17.
        QCOMPARE(moves.size(), shown ? 2 : 1);
        QCOMPARE(moves.first().at(0).value<GeoPoint>(), followed);
        QCOMPARE(moves.first().at(1).value<std::optional<double>>(), std::optional<double>());
        if (shown) {
            QCOMPARE(moves.last().at(0).value<GeoPoint>(), *shown);
            QCOMPARE(moves.last().at(1).value<std::optional<double>>(), std::optional<double>(17));
        }
    }

    void mapTaps_data()
    {
        QTest::addColumn<bool>("mapReady");
        QTest::addColumn<QPointF>("offset"); // of the tap from the chosen record, in pixels
        QTest::addColumn<double>("lineOffset"); // of a speeding line beside the record; 0: none
        QTest::addColumn<bool>("speedingOnly");
        QTest::addColumn<QString>("outcome"); // "record", "stretch", "nothing"
        QTest::addColumn<bool>("refuelKept");

        // The distances sit close to either side of the limits: 13 px for a route with a limit of
        // 14, and 11 and 13 px for a speeding line with a limit of 12.
        QTest::newRow("on a route record") << true << QPointF(0, 0) << 0.0 << false << "record" << false;
        QTest::newRow("beside the route within 14 px") << true << QPointF(0, 13) << 0.0 << false << "record" << false;
        QTest::newRow("farther than 14 px from every segment")
            << true << QPointF(1e6, 1e6) << 0.0 << false << "nothing" << false;
        // The speeding line wins within 12 px even with the record right under the tap.
        QTest::newRow("a speeding line within 12 px") << true << QPointF(0, 0) << 11.0 << false << "stretch" << false;
        // 13 px would be near enough for a route, but a speeding line has the tighter limit, so
        // the record under the tap is taken.
        QTest::newRow("a speeding line farther than 12 px")
            << true << QPointF(0, 0) << 13.0 << false << "record" << false;
        // The tap is right on a route record, yet nothing is chosen: with speeding only, the route
        // isn't considered at all.
        QTest::newRow("speeding only, away from the lines")
            << true << QPointF(0, 0) << 30.0 << true << "nothing" << false;
        QTest::newRow("speeding only, on a line") << true << QPointF(0, 0) << 5.0 << true << "stretch" << false;
        // The only row that keeps the refuel. A tap that hits nothing on a ready map still clears
        // it, but before the map is ready the tap is ignored altogether.
        QTest::newRow("before the map is ready") << false << QPointF(0, 0) << 0.0 << false << "nothing" << true;
    }

    void mapTaps()
    {
        QFETCH(bool, mapReady);
        QFETCH(QPointF, offset);
        QFETCH(double, lineOffset);
        QFETCH(bool, speedingOnly);
        QFETCH(QString, outcome);
        QFETCH(bool, refuelKept);

        ReplayHarness r(sim());
        QVERIFY(r.start());
        if (mapReady)
            r.replay->setMapReady();
        // About a metre a pixel around the city, y down.
        const auto project = [](GeoPoint p) { return QPointF(p.longitude * 1e5, -p.latitude * 1e5); };
        const AssetHistoryTrip* trip = r.middleTrip();
        QVERIFY(trip);
        // A short run around a moving record, so no other pass of the same road is near the tap.
        const QList<AssetHistoryRecord> records = trip->records().toList();
        qsizetype mid = -1;
        // Needs two records on each side of the one chosen. The upper bound takes care of the
        // lower one too: the loop is entered only with five records or more, where the middle
        // index is at least 2, so `i - 2` can't be negative.
        for (qsizetype i = records.size() / 2; i + 2 < records.size() && mid < 0; ++i) {
            const auto at = [&](qsizetype k) { return project({*records.at(k).latitude, *records.at(k).longitude}); };
            bool located = true;
            for (qsizetype k = i - 2; k <= i + 2; ++k)
                located = located && records.at(k).hasPosition();
            // `at` reads the coordinates without a check, so `located` has to stand first in the
            // condition. Neighbours more than 30 px away on both sides keep the target clearly the
            // nearest record to a tap on it.
            if (located && QLineF(at(i - 1), at(i)).length() > 30 && QLineF(at(i), at(i + 1)).length() > 30)
                mid = i;
        }
        QVERIFY(mid > 0);
        // Two records before the target, the target and two after it. With `mid` at 40 these are
        // records 38 to 42, and the target is at index 2 of the run.
        const QList<AssetHistoryRecord> run = records.mid(mid - 2, 5);
        const AssetHistoryRecord& target = run.at(2);
        const QPointF at = project({*target.latitude, *target.longitude});
        const QPointF tap = at + offset;

        QList<HistorySpeedingStretch> stretches;
        // Zero means that there is no speeding line in this row, and the list of stretches stays
        // empty.
        if (lineOffset > 0) {
            HistorySpeedingStretch stretch;
            stretch.key = QStringLiteral("beside");
            // A short line across the tap, `lineOffset` pixels to its side.
            const auto geo = [](QPointF p) { return GeoPoint{-p.y() / 1e5, p.x() / 1e5}; };
            // The line runs from 50 px above the tap to 50 px below it, so its nearest point is
            // level with the tap and the distance is exactly `lineOffset`.
            stretch.segments = {{geo(tap + QPointF(lineOffset, -50)), geo(tap + QPointF(lineOffset, 50))}};
            stretches.append(stretch);
        }
        // Selected before the tap so that the row can tell whether the tap dropped it.
        r.replay->showRefuel(someRefuel(r.history()));
        // Over the data list's full width: a tapped record leaves it for the data point view.
        r.h.state->selectPanel(HistoryPanelType::DataList);
        r.h.state->toggleDataListExpanded();
        QVERIFY(r.h.state->dataListExpanded());
        const std::optional<qsizetype> before = r.h.state->selectedRecord();
        const HistoryPanelType panelBefore = r.h.state->panel();

        // The short run is the only route passed in, so the tap is judged against its four
        // segments and not against the rest of the day.
        r.replay->inspectRoute(tap, project, stretches, speedingOnly, {run});
        QCOMPARE(r.h.state->dataListExpanded(), outcome != u"record");

        QCOMPARE(r.replay->selectedRefuel().has_value(), refuelKept);
        if (outcome == u"record") {
            const std::optional<qsizetype> selected = r.h.state->selectedRecord();
            QVERIFY(selected);
            // The selection is an index into the whole history, while the run is a copy of a few
            // of the trip's records, so the two are matched by time and not by index.
            const AssetHistoryRecord& chosen = r.history().records().at(*selected);
            // The nearer end of the nearest segment: the target itself under the tap, else it or
            // a neighbour along the run.
            if (offset.isNull())
                QCOMPARE(chosen.time, target.time);
            else
                QVERIFY(chosen.time >= run.at(1).time && chosen.time <= run.at(3).time);
            QCOMPARE(r.h.state->panel(), HistoryPanelType::DataPoint);
            QCOMPARE(r.h.panels.last(), HistoryPanelType::DataPoint);
            QVERIFY(!r.replay->focusedSpeedingKey());
        } else {
            QCOMPARE(r.h.state->selectedRecord(), before);
            QCOMPARE(r.h.state->panel(), panelBefore);
            QCOMPARE(r.replay->focusedSpeedingKey(),
                     outcome == u"stretch" ? std::optional<QString>(QStringLiteral("beside")) : std::nullopt);
        }
        QVERIFY(!r.controller().isPlaying());
    }

    void eventButtonsFollowTheFilters()
    {
        ReplayHarness r(sim());
        QVERIFY(r.start());
        // Without filters the controller's own events count.
        r.controller().seek(*r.controller().historyStartTime());
        QCOMPARE(r.replay->nextEventEnabled(), r.controller().nextEvent().has_value());
        QCOMPARE(r.replay->previousEventEnabled(), r.controller().previousEvent().has_value());

        r.replay->setEventFilters({HistoryEventFilter::ignition});
        const QList<qsizetype> matching = r.replay->matchingRecords();
        QVERIFY(!matching.isEmpty());
        QVERIFY(matching.size() < r.history().records().size());
        // Cached: the same list while nothing it depends on changes.
        QVERIFY(r.replay->matchingRecords().isSharedWith(matching));
        // Past the end the replay rests on the last record, which may itself match.
        const QList<AssetHistoryRecord>& records = r.history().records();
        // One past the last record's time. The next event must be off although the last record may
        // match, and the previous one must be on as there are matches behind.
        r.controller().seek(records.last().time + 1);
        QVERIFY(!r.replay->nextEventEnabled());
        QVERIFY(r.replay->previousEventEnabled());
        // Just after a match, the previous event is that match.
        qsizetype before = matching.size() - 1;
        // Steps back to the last match before the end of the day, so that a time just after it
        // still lies within the history. With matches at 100, 400 and 500 and the last record at
        // 500, it stops at 400; the replay is then put at 401, and the previous event must lead
        // back to 400.
        while (before > 0 && records.at(matching.at(before)).time >= records.last().time)
            --before;
        r.controller().seek(records.at(matching.at(before)).time + 1);
        QVERIFY(r.replay->previousEventEnabled());
        r.replay->previousEvent();
        QCOMPARE(r.h.state->selectedRecord(), std::optional<qsizetype>(matching.at(before)));
        QVERIFY(!r.controller().isPlaying());

        // A selected trip narrows them.
        const AssetHistoryTrip* trip = r.middleTrip();
        QVERIFY(trip);
        r.replay->selectTrip(*trip);
        // The matches are still indexes into the whole history with a trip selected, not into the
        // trip's records.
        for (qsizetype index : r.replay->matchingRecords())
            QVERIFY(r.replay->inSelectedTrip(r.history().records().at(index).time));
        QVERIFY(r.replay->matchingRecords().size() < matching.size());
    }

    void aRecordWithoutAPositionIsSelectedButTheCameraStays_data()
    {
        QTest::addColumn<bool>("follow");
        QTest::newRow("not following: no move") << false;
        QTest::newRow("following: only the replay's move to its pin") << true;
    }

    void aRecordWithoutAPositionIsSelectedButTheCameraStays()
    {
        QFETCH(bool, follow);
        ReplayHarness r(sim());
        QVERIFY(r.start());
        const QList<AssetHistoryRecord>& records = r.history().records();
        qsizetype unplaced = -1;
        // Starts at 1 because the record before it must have a position: that is where the pin is
        // expected to stay.
        for (qsizetype i = 1; i < records.size() && unplaced < 0; ++i)
            if (!records.at(i).hasPosition() && records.at(i - 1).hasPosition())
                unplaced = i;
        QVERIFY2(unplaced > 0, "the history holds a record without a fix after a positioned one");
        r.replay->setMapReady();
        r.replay->setFollowReplay(follow);
        QSignalSpy moves(r.replay.get(), &HistoryScreenReplay::cameraMoveRequested);
        r.replay->select(unplaced);
        // The fallback of -1 makes an empty selection fail the comparison, since `unplaced` is
        // above zero here.
        QCOMPARE(r.h.state->selectedRecord().value_or(-1), unplaced);
        QCOMPARE(r.controller().currentTime().value_or(0), records.at(unplaced).time);
        // The position pin stays on the last record with a fix before it.
        const AssetHistoryRecord* pin = r.controller().positionRecord();
        QVERIFY(pin);
        QCOMPARE(pin->time, records.at(unplaced - 1).time);
        // The selection itself moves nothing: no move at the record's zoom.
        QCOMPARE(moves.size(), follow ? 1 : 0);
        if (follow) {
            QCOMPARE(moves.last().at(1).value<std::optional<double>>(), std::optional<double>());
            QCOMPARE(moves.last().at(0).value<GeoPoint>().latitude, *pin->latitude);
        }
    }

    void speedingFocus()
    {
        ReplayHarness r(sim());
        QVERIFY(r.start());
        // Three stretches, each over two neighbouring located records, with excesses 5, 12, 12.
        const QList<AssetHistoryRecord>& records = r.history().records();
        Json stretches = Json::array();
        const double peaks[] = {5, 12, 12};
        // Takes up to three pairs, 40 records apart so that they don't overlap. The excess is
        // picked by how many pairs have been accepted so far, so a pair without an id or a
        // position is skipped without using one up.
        for (qsizetype i = records.size() / 4; i + 1 < records.size() && stretches.size() < 3; i += 40) {
            const AssetHistoryRecord& a = records.at(i);
            const AssetHistoryRecord& b = records.at(i + 1);
            if (a.id && b.id && a.hasPosition() && b.hasPosition())
                stretches.push_back({{"start_record_id", a.id->toStdString()},
                                     {"end_record_id", b.id->toStdString()},
                                     {"peak_over", peaks[stretches.size()]}});
        }
        QCOMPARE(stretches.size(), size_t(3));
        // The trip is passed to the replay without its stretches, and only the copy in the report
        // has them. The replay must therefore get the stretches from the overlay.
        const Json trip{{"trip_type", "ignition"}, {"label", "Run"}};
        Json reported = trip;
        reported["stretches"] = stretches;
        const HistorySpeedingOverlay overlay =
            HistorySpeedingOverlay::fromReport(r.history(), Json{{"state", "ready"}, {"trips", Json::array({reported})}});
        QCOMPARE(overlay.stretches().size(), qsizetype(3));

        r.replay->setMapReady();
        // A selected refuel and a running replay are both things that showing the speeding trip
        // has to end.
        r.replay->showRefuel(someRefuel(r.history()));
        r.controller().play();
        QSignalSpy fits(r.replay.get(), &HistoryScreenReplay::fitRequested);
        r.replay->showSpeedingTrip(overlay, trip);
        // The first of the two largest excesses.
        QCOMPARE(r.replay->focusedSpeedingKey().value_or(QString()), overlay.stretches().at(1).key);
        QVERIFY(!r.replay->selectedRefuel());
        QVERIFY(!r.controller().isPlaying());
        QCOMPARE(fits.size(), 1);
        const HistoryMapFit fit = fits.last().at(0).value<HistoryMapFit>();
        // The fit covers the points of all the trip's stretches, not only of the one that gets the
        // focus.
        qsizetype points = 0;
        for (const HistorySpeedingStretch& stretch : overlay.stretches())
            points += stretch.points.size();
        QCOMPARE(fit.points.size(), points);
        QCOMPARE(fit.top, 52.0);
        QCOMPARE(fit.maxZoom, 17.0);

        r.replay->showSpeedingStretch(overlay, stretches.at(2));
        QCOMPARE(r.replay->focusedSpeedingKey().value_or(QString()), overlay.stretches().at(2).key);
        // A stretch the overlay does not hold changes nothing.
        r.replay->showSpeedingStretch(overlay, Json{{"start_record_id", "1"}, {"end_record_id", "2"}});
        QCOMPARE(r.replay->focusedSpeedingKey().value_or(QString()), overlay.stretches().at(2).key);
        // A refused limit keeps the focus; an applied one drops it with the old report.
        r.h.state->editSpeedLimit(QStringLiteral("90.5"));
        QVERIFY(!r.h.state->applySpeedLimit());
        QCOMPARE(r.replay->focusedSpeedingKey().value_or(QString()), overlay.stretches().at(2).key);
        r.h.state->editSpeedLimit(QStringLiteral("90"));
        QVERIFY(r.h.state->applySpeedLimit());
        QVERIFY(!r.replay->focusedSpeedingKey());
        // A refuel and a focused stretch exclude each other.
        r.replay->showSpeedingStretch(overlay, stretches.at(2));
        QVERIFY(r.replay->focusedSpeedingKey());
        r.replay->showRefuel(someRefuel(r.history()));
        QVERIFY(!r.replay->focusedSpeedingKey());
    }

    void aNewLimitDropsTheFocusedStretch()
    {
        ReplayHarness r(sim());
        QVERIFY(r.start());
        const QList<AssetHistoryRecord>& records = r.history().records();
        Json stretch;
        // Stops at the first neighbouring pair where both records have an id and a position. The
        // value starts as null, which serves as the sign that none has been found yet.
        for (qsizetype i = records.size() / 4; i + 1 < records.size() && stretch.is_null(); ++i)
            if (records.at(i).id && records.at(i + 1).id && records.at(i).hasPosition() && records.at(i + 1).hasPosition())
                stretch = {{"start_record_id", records.at(i).id->toStdString()},
                           {"end_record_id", records.at(i + 1).id->toStdString()},
                           {"peak_over", 9}};
        QVERIFY(!stretch.is_null());
        const HistorySpeedingOverlay overlay = HistorySpeedingOverlay::fromReport(
            r.history(),
            Json{{"state", "ready"},
                 {"trips", Json::array({{{"trip_type", "ignition"}, {"label", "Run"}, {"stretches", {stretch}}}})}});
        QCOMPARE(overlay.stretches().size(), qsizetype(1));
        r.replay->showSpeedingStretch(overlay, stretch);
        QVERIFY(r.replay->focusedSpeedingKey());
        r.h.state->editSpeedLimit(QStringLiteral("80.5")); // refused: the focus stays
        QVERIFY(!r.h.state->applySpeedLimit());
        QVERIFY(r.replay->focusedSpeedingKey());
        r.h.state->editSpeedLimit(QStringLiteral("90"));
        QVERIFY(r.h.state->applySpeedLimit());
        QVERIFY(!r.replay->focusedSpeedingKey());
        // An applied limit sets the state working again, so the test ends only after it has come
        // to rest.
        QVERIFY(r.h.settled());
    }

    void aStretchWithoutAPointIsFocusedAndTold()
    {
        ReplayHarness r(sim());
        QVERIFY(r.start());
        const QList<AssetHistoryRecord>& records = r.history().records();
        Json stretch;
        // Both records need an id, by which the report names them, but neither may have a
        // position: one located end would give the stretch a point to show.
        for (qsizetype i = 0; i + 1 < records.size() && stretch.is_null(); ++i)
            if (records.at(i).id && records.at(i + 1).id && !records.at(i).hasPosition()
                && !records.at(i + 1).hasPosition())
                stretch = {{"start_record_id", records.at(i).id->toStdString()},
                           {"end_record_id", records.at(i + 1).id->toStdString()},
                           {"peak_over", 9}};
        QVERIFY2(!stretch.is_null(), "the history holds two neighbouring records without a fix");
        const HistorySpeedingOverlay overlay = HistorySpeedingOverlay::fromReport(
            r.history(),
            Json{{"state", "ready"},
                 {"trips", Json::array({{{"trip_type", "ignition"}, {"label", "Run"}, {"stretches", {stretch}}}})}});
        QCOMPARE(overlay.stretches().size(), qsizetype(1));
        // The overlay keeps such a stretch with no points instead of leaving it out, so it can
        // still be found and focused.
        QVERIFY(overlay.stretches().first().points.isEmpty());
        // With the map ready, the absence of fits and moves below can only come from the missing
        // positions.
        r.replay->setMapReady();
        QSignalSpy messages(r.replay.get(), &HistoryScreenReplay::messageShown);
        QSignalSpy fits(r.replay.get(), &HistoryScreenReplay::fitRequested);
        QSignalSpy moves(r.replay.get(), &HistoryScreenReplay::cameraMoveRequested);
        r.replay->showSpeedingStretch(overlay, stretch);
        QCOMPARE(r.replay->focusedSpeedingKey().value_or(QString()), overlay.stretches().first().key);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().at(0).toString(), QStringLiteral("No GPS position is available for this speeding event."));
        QCOMPARE(fits.size(), 0);
        QCOMPARE(moves.size(), 0);
    }

    void goToTime_data()
    {
        // A row with an empty `chosen` expects a refusal with the given error; otherwise the error
        // is empty and the time must come out as written. `dayOffset` counts from the first day of
        // the interval.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("dayOffset");
        QTest::addColumn<QString>("chosen"); // local HH:mm:ss, empty when refused
        QTest::addColumn<QString>("error");
        const QString badTime = QStringLiteral("Enter a time from 00:00:00 to 23:59:59.");
        const QString outside = QStringLiteral("Choose a time within the replay interval.");
        QTest::newRow("hours of one digit") << "7:05" << 0 << "07:05:00" << "";
        QTest::newRow("with seconds, trimmed") << " 13:45:30 " << 0 << "13:45:30" << "";
        QTest::newRow("the start itself") << "06:30:00" << 0 << "06:30:00" << "";
        QTest::newRow("the end itself") << "18:00:00" << 1 << "18:00:00" << "";
        // The hour may have one digit, but the seconds need two.
        QTest::newRow("seconds of one digit") << "07:05:9" << 0 << "" << badTime;
        QTest::newRow("hour 24") << "24:00" << 0 << "" << badTime;
        QTest::newRow("minute 60") << "10:60" << 0 << "" << badTime;
        // Spaces and line breaks around the time are trimmed before it is read, so this one is
        // accepted.
        QTest::newRow("a line feed after it") << "10:00\n" << 0 << "10:00:00" << "";
        // Arabic-Indic digits for 10. A pattern that takes any Unicode digit would let them
        // through; the form accepts only 0 to 9.
        QTest::newRow("other digits") << QString::fromUtf8("\u0661\u0660:00") << 0 << "" << badTime;
        QTest::newRow("before the start") << "06:29:59" << 0 << "" << outside;
        QTest::newRow("after the end") << "18:00:01" << 1 << "" << outside;
    }

    void goToTime()
    {
        QFETCH(QString, typed);
        QFETCH(int, dayOffset);
        QFETCH(QString, chosen);
        QFETCH(QString, error);
        // The interval runs from 06:30 on one day to 18:00 on the next, and both ends belong to
        // it: 06:30:00 is accepted and 06:29:59 is not. It spans two days, so the same clock time
        // can be inside on one and outside on the other.
        const QDate first(2024, 5, 1);
        const HistoryTimeUs start = historyTime(QDateTime(first, QTime(6, 30), brisbane));
        const HistoryTimeUs end = historyTime(QDateTime(first.addDays(1), QTime(18, 0), brisbane));
        const HistoryTimeUs current = historyTime(QDateTime(first, QTime(9, 15, 2), brisbane));
        HistoryGoToTimeForm form(current, start, end, brisbane);
        // The form opens on the replay's current time, with the first and last day of the interval
        // as its bounds.
        QCOMPARE(form.date(), first);
        QCOMPARE(form.timeText(), QStringLiteral("09:15:02"));
        QCOMPARE(form.firstDate(), first);
        QCOMPARE(form.lastDate(), first.addDays(1));
        form.pickDate(first.addDays(dayOffset));
        form.setTimeText(typed);
        const std::optional<HistoryTimeUs> result = form.submit();
        if (chosen.isEmpty()) {
            QVERIFY(!result);
            QCOMPARE(form.error().value_or(QString()), error);
            // A picked day clears the error.
            form.pickDate(first);
            QVERIFY(!form.error());
            return;
        }
        QVERIFY(result);
        QVERIFY(!form.error());
        // Turned back into the zone given to the form, so the result doesn't depend on the time
        // zone of the machine running the test.
        const QDateTime local = historyDateTime(*result).toTimeZone(brisbane);
        QCOMPARE(local.date(), first.addDays(dayOffset));
        QCOMPARE(local.time().toString(QStringLiteral("HH:mm:ss")), chosen);
    }
};

// The class is defined in this source file, so other code can get the test only through this
// function. The caller owns the result; deleting it as a QObject works because that destructor is
// virtual.
std::unique_ptr<QObject> makeHistoryScreenReplayTest()
{
    return std::make_unique<HistoryScreenReplayTest>();
}

} // namespace vantorel

#include "test_history_screen_replay.moc"
