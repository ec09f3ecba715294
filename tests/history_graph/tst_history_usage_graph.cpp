/*
 * Checks the usage graph, its overview strip and the dock that splits the height between map and
 * graph, through their state objects and computed drawings. The graph tests feed small histories
 * to HistoryUsageGraphState and read back texts, windows and geometry. The strip tests put a
 * HistoryGraphOverviewState on a HistoryGraphWindowController, which holds the window and its undo
 * steps: a drag previews by moving the window and adds a step when it ends. Times are in
 * microseconds, mostly given as offsets from t0.
 */
#include "history_graph/history_graph_tests.h"
#include "history_replay/replay_fixture.h"
#include "live_map/history_graph/history_chart_item.h"
#include "live_map/history_graph/history_graph_dock.h"
#include "live_map/history_graph/history_usage_graph_state.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

namespace vantorel::testing {

using namespace replay_fixture;

namespace {

// The full range of altitudes() with its default length, which the pixel sums below build on: 300
// px wide it gives 5 px a minute, 3,600 px wide it gives 60.
constexpr HistoryTimeUs hourUsageGraph = 60 * minute;

/// Records a minute apart over an hour with these altitudes (none past the list's end).
AssetHistory altitudes(const QList<double>& values, int minutes = 60)
{
    // Both ends are included, so 60 minutes make 61 records and the range is exactly an hour.
    // Records past the list still exist but hold a speed instead of an altitude, which gives
    // windows that contain records and yet no altitude reading.
    QList<Json> features;
    for (int i = 0; i <= minutes; ++i)
        features.append(feature(t0 + i * minute, std::nullopt,
                                i < values.size() ? Json{{"altitude", values[i]}} : Json{{"speed", 1}}));
    return historyOf(features);
}

} // namespace

class HistoryUsageGraphTest : public QObject
{
    Q_OBJECT

private slots:
    void statisticsLine_data()
    {
        // The rows must stream values of exactly the column types, in column order. That is why
        // later tables write qint64(0) or 300.0 where a plain literal would be an int.
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QString>("expected");
        // 9.5 / 3 is 3.17, shown as 3.2, while the whole numbers 2 and 3 come out without a
        // decimal.
        QTest::newRow("mean with one decimal") << QList<double>{2, 3, 4.5}
                                               << QStringLiteral("Min 2 · Sample avg 3.2 · Max 4.5 m · 3 readings");
        QTest::newRow("whole values") << QList<double>{10, 20}
                                      << QStringLiteral("Min 10 · Sample avg 15 · Max 20 m · 2 readings");
    }

    void statisticsLine()
    {
        QFETCH(QList<double>, values);
        QFETCH(QString, expected);
        HistoryUsageGraphState graph;
        graph.setHistory(altitudes(values));
        // The records past the list carry a speed, and the graph starts on GPS speed when it is
        // there, so the altitude has to be selected by hand.
        graph.setSelectedSeries({"Altitude"});
        QCOMPARE(graph.statisticsText(0), expected);
    }

    void aWindowWithoutReadings()
    {
        HistoryUsageGraphState graph;
        graph.setHistory(altitudes({1, 2}));
        graph.setSelectedSeries({"Altitude"});
        // The altitudes stand at 0 and 1 minute. Between 30 and 40 minutes there are eleven
        // records with a speed alone, so the count is 0, the figures turn into dashes and the unit
        // stays.
        graph.controller()->setWindow({t0 + 30 * minute, t0 + 40 * minute});
        QCOMPARE(graph.statisticsText(0), QStringLiteral("Min — · Sample avg — · Max — m · 0 readings"));
        QVERIFY(!graph.plotHasReadings(0));
        QVERIFY(HistoryChartItem::drawing(graph, 0, 300, 100).lines.isEmpty());
    }

    void aLoneValueIsADot()
    {
        HistoryUsageGraphState graph;
        graph.setHistory(altitudes({1, 2, 3}));
        graph.setSelectedSeries({"Altitude"});
        // From 1:30 to 2:30 the window holds a single record, the one at 2:00 with altitude 3. Its
        // neighbour at 1:00 lies outside and is not joined to it, so there is no line to draw and
        // the value would vanish without the dot.
        graph.controller()->setWindow({t0 + 90 * 1000000, t0 + 150 * 1000000});
        const HistoryChartItem::Drawing drawn = HistoryChartItem::drawing(graph, 0, 300, 100);
        QVERIFY(drawn.lines.isEmpty());
        QCOMPARE(drawn.dots.size(), 1);
    }

    void theCursorAtTheEnds_data()
    {
        QTest::addColumn<qint64>("at");
        QTest::addColumn<double>("x");
        QTest::newRow("end") << hourUsageGraph << 300.0;
        QTest::newRow("start") << qint64(0) << 0.0;
        // One microsecond past the range is already outside: cursorX is then -1 and not the right
        // edge, so a drawer can take a negative value as no cursor.
        QTest::newRow("after the end") << hourUsageGraph + 1 << -1.0;
    }

    void theCursorAtTheEnds()
    {
        QFETCH(qint64, at);
        QFETCH(double, x);
        HistoryUsageGraphState graph;
        graph.setHistory(altitudes({1, 2, 3}));
        graph.setReplayTime(t0 + at);
        QCOMPARE(HistoryChartItem::drawing(graph, 0, 300, 100).cursorX, x);
    }

    void zoomSelection_data()
    {
        QTest::addColumn<double>("fromX");
        QTest::addColumn<double>("toX");
        QTest::addColumn<double>("width");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("span");
        // An hour over 1,200 px: 20 px a minute.
        QTest::newRow("5 px does not zoom") << 100.0 << 105.0 << 1200.0 << qint64(0) << hourUsageGraph;
        // 200 px / 20 is minute 10 and 240 px / 20 is minute 12. The next row drags the same
        // pixels from right to left and must give the same window.
        QTest::newRow("40 px is two minutes") << 200.0 << 240.0 << 1200.0 << 10 * minute << 2 * minute;
        QTest::newRow("backwards") << 240.0 << 200.0 << 1200.0 << 10 * minute << 2 * minute;
        // 0.3 s over 40 px of a plot 480,000 px wide widens to a second about its middle.
        QTest::newRow("under a second") << 1000.0 << 1040.0 << 3600.0 * 40 / 0.3 << qint64(0) << qint64(0);
    }

    void zoomSelection()
    {
        QFETCH(double, fromX);
        QFETCH(double, toX);
        QFETCH(double, width);
        QFETCH(qint64, start);
        QFETCH(qint64, span);
        HistoryUsageGraphState graph;
        graph.setHistory(altitudes({1, 2, 3}));
        // Zoom mode is switched on before the drag begins, as the toolbar would leave it. The drag
        // belongs to the plot given to startZoom(), here plot 0.
        graph.setZoomMode(true);
        graph.startZoom(0, fromX, width);
        graph.updateZoom(1, toX + 500, width); // another plot's drag moves nothing
        graph.updateZoom(0, toX, width);
        QVERIFY(graph.hasZoomSelection());
        // Read before finishZoom(): afterwards the window is the zoomed one, and the same pixel
        // would stand for another time.
        const HistoryTimeUs a = graph.timeAt(fromX, width);
        const HistoryTimeUs b = graph.timeAt(toX, width);
        graph.finishZoom();
        QVERIFY(!graph.hasZoomSelection());
        const HistoryGraphWindow expected{t0 + start, t0 + start + span};
        if (QByteArray(QTest::currentDataTag()) == "under a second") {
            // The drag covers 7.5 s to 7.8 s after t0. It lacks 700,000 µs to a second, so 350,000
            // go on either side and the window runs from 7.15 s to 8.15 s.
            QCOMPARE(b - a, 300000);
            QCOMPARE(graph.window().span(), 1000000);
            QCOMPARE(graph.window().start, a - (1000000 - (b - a)) / 2);
            return;
        }
        QCOMPARE(graph.window(), expected);
        // The first window counts as a step, so 1 means that nothing was added. A refused drag
        // must leave no step, or undo would seem to do nothing.
        QCOMPARE(graph.controller()->history().size(), span == hourUsageGraph ? 1 : 2);
    }

    void inspectPicksTheNearerRecord_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<qint64>("expected");
        // 60 px a minute over an hour 3,600 px wide.
        QTest::newRow("nearer the later") << 100.0 << 2 * minute;
        QTest::newRow("exactly halfway") << 90.0 << minute;
        QTest::newRow("before the first") << 0.0 << qint64(0);
    }

    void inspectPicksTheNearerRecord()
    {
        QFETCH(double, x);
        QFETCH(qint64, expected);
        HistoryUsageGraphState graph;
        graph.setHistory(altitudes({1, 2, 3}));
        std::optional<HistoryTimeUs> picked;
        graph.onSelectRecord = [&](const AssetHistoryRecord& record) { picked = record.time; };
        graph.pick(x, 3600);
        QCOMPARE(picked, std::optional(t0 + expected));
        // The cursor stays at the time under the pointer and does not jump to the picked record:
        // at 100 px it is 1 min 40 s while the record is at 2 min. A replay time set later
        // replaces it.
        QCOMPARE(graph.cursorTime(), std::optional(graph.timeAt(x, 3600)));
        graph.setReplayTime(t0 + 5 * minute);
        QCOMPARE(graph.cursorTime(), std::optional(t0 + 5 * minute));
    }

    void toolbarStepsUndo()
    {
        HistoryUsageGraphState graph;
        graph.setHistory(altitudes({1, 2, 3}));
        QVERIFY(graph.fullRange());
        graph.setReplayTime(t0 + 15 * minute);
        // Halves the hour to 30 minutes and must keep the replay time, minute 15, inside. Only the
        // span and that containment are checked, so the exact placing of the window is left open.
        graph.zoomIn();
        QCOMPARE(graph.window().span(), 30 * minute);
        QVERIFY(graph.window().start <= t0 + 15 * minute && graph.window().end >= t0 + 15 * minute);
        graph.pan(1);
        QCOMPARE(graph.window().span(), 30 * minute);
        QVERIFY(graph.canUndo());
        // Two undos, one for the pan and one for the zoom, lead back to the full range; the redo
        // after them brings back the 30 minutes of the zoom.
        graph.undo();
        graph.undo();
        QVERIFY(graph.fullRange());
        QVERIFY(graph.canRedo());
        graph.redo();
        QCOMPARE(graph.window().span(), 30 * minute);
        // Going back to the full range is a step of its own, so the undo that follows returns to
        // the 30 minute window.
        graph.showFullRange();
        QVERIFY(graph.fullRange());
        graph.undo();
        QCOMPARE(graph.window().span(), 30 * minute);
    }

    void anOverviewDragPreviewsAndLeavesOneStep()
    {
        HistoryUsageGraphState graph;
        graph.setHistory(altitudes({1, 2, 3, 4}));
        graph.controller()->setWindow({t0, t0 + 10 * minute});
        const qsizetype steps = graph.controller()->history().size();
        graph.startOverviewDrag(0);
        for (int x = 10; x <= 60; x += 10) {
            // The position is measured from the start of the drag and is not added to the move
            // before. At x = 60 the window has moved 360 s, to minutes 6 to 16; summed moves would
            // put it at minute 21.
            graph.dragOverview(x, 600); // 600 px for the hour: 6 s a pixel
            QCOMPARE(graph.window().start, t0 + x * 6 * 1000000);
        }
        // Six previews have moved the window and the step list is still as long as before. Ending
        // the drag adds one step, so a single back() returns to minutes 0 to 10, skipping the
        // places in between.
        QCOMPARE(graph.controller()->history().size(), steps);
        graph.endOverviewDrag();
        QCOMPARE(graph.controller()->history().size(), steps + 1);
        QCOMPARE(graph.window(), (HistoryGraphWindow{t0 + 6 * minute, t0 + 16 * minute}));
        graph.controller()->back();
        QCOMPARE(graph.window(), (HistoryGraphWindow{t0, t0 + 10 * minute}));
    }

    void aNewHistoryEndsAnOverviewDrag()
    {
        HistoryUsageGraphState graph;
        graph.setHistory(altitudes({1, 2, 3, 4}));
        graph.startOverviewDrag(0);
        // Replaces the history in the middle of a drag. The old drag has a start and a range that
        // no longer apply, so the later move and release must do nothing, and the step list begins
        // again with the new full window.
        graph.setHistory(altitudes({5, 6}, 30));
        const HistoryGraphWindow fresh = graph.window();
        graph.dragOverview(300, 600);
        graph.endOverviewDrag();
        QCOMPARE(graph.window(), fresh);
        QCOMPARE(graph.controller()->history().size(), 1);
    }

    void overviewDrawing_data()
    {
        QTest::addColumn<bool>("valued");
        QTest::newRow("with values") << true;
        QTest::newRow("without values in the samples") << false;
    }

    void overviewDrawing()
    {
        QFETCH(bool, valued);
        HistoryUsageGraphState graph;
        // Without values in the main series' samples: only the shading and the window.
        graph.setHistory(valued ? altitudes({1, 2, 3}) : historyOf({feature(t0, std::nullopt, Json{{"speed", "n/a"}}),
                                                                   feature(t0 + hourUsageGraph, std::nullopt, Json{{"altitude", 3}})}));
        if (!valued)
            graph.setSelectedSeries({"Altitude"});
        graph.controller()->setWindow({t0 + 15 * minute, t0 + 45 * minute});
        const HistoryChartItem::Drawing drawn = HistoryChartItem::overviewDrawing(graph, 400, 56);
        // 400 px for 60 minutes puts minute 15 at 100 px and minute 45 at 300 px. The window is
        // the 200 px between them, and the shades cover the 100 px left over on either side.
        QCOMPARE(drawn.window, QRectF(100, 0, 200, 56));
        QCOMPARE(drawn.shades, (QList<QRectF>{QRectF(0, 0, 100, 56), QRectF(300, 0, 100, 56)}));
        QCOMPARE(drawn.lines.isEmpty(), !valued);
    }

    void anotherHistoryKeepsOrFallsBack()
    {
        HistoryUsageGraphState graph;
        const AssetHistory first = historyOf({feature(t0, std::nullopt, Json{{"speed", 3}}), feature(t0 + minute, std::nullopt, Json{{"altitude", 4}})},
                                             Json{{"canbus_records", {{{"id", "c"}, {"record_time", iso(t0)}, {"can_data_decoded", {{"fields", {{"Fuel", {{"value", 3}}}}}}}}}}});
        graph.setHistory(first);
        // With nothing chosen yet, the graph starts on a single plot of GPS speed.
        QCOMPARE(graph.selectedSeries(), QStringList{"GPS speed"});
        graph.setSelectedSeries({"CAN · Fuel", "Altitude"});
        graph.hover(10, 100);
        const AssetHistory second = historyOf({feature(t0, std::nullopt, Json{{"temperature", 3}})},
                                              Json{{"canbus_records", {{{"id", "c"}, {"record_time", iso(t0)}, {"can_data_decoded", {{"fields", {{"Fuel", {{"value", 5}}}}}}}}}}});
        graph.setHistory(second);
        // Fuel exists in both histories and stays selected; the altitude is missing from the
        // second and its plot goes. Temperature, though new, is not added.
        QCOMPARE(graph.selectedSeries(), QStringList{"CAN · Fuel"});
        // The hovered time belongs to the earlier history, so the cursor is dropped along with it.
        QVERIFY(!graph.cursorTime());
        graph.setHistory(altitudes({1}));
        // Neither the old choice nor a part of it exists here, which brings the starting choice
        // back.
        QCOMPARE(graph.selectedSeries(), QStringList{"GPS speed"});
        // Without a series there is no controller either. Code that reaches for controller() has
        // to allow for null after a change of history.
        graph.setHistory(historyAt({t0}));
        QVERIFY(!graph.hasSeries());
        QVERIFY(!graph.controller());
    }

    void readingAtTheCursor_data()
    {
        QTest::addColumn<qint64>("cursor"); // seconds after t0, -1 for none
        QTest::addColumn<qint64>("from");   // the visible window in seconds, -1 for the full one
        QTest::addColumn<qint64>("to");
        QTest::addColumn<QString>("expected");
        // Speeds at 0, 10, 20 (none) and 40 s; 10:00:00 is t0 in the zone of the test.
        QTest::newRow("no cursor") << qint64(-1) << qint64(-1) << qint64(-1) << QStringLiteral("No sample selected");
        // 5 s is equally far from the records at 0 and 10 s. The same rule as for picking applies:
        // the earlier one wins.
        QTest::newRow("a tie goes to the earlier") << qint64(5) << qint64(-1) << qint64(-1)
                                                  << QStringLiteral("01/05/2024 10:00:00 · 12 km/h");
        QTest::newRow("nearer the later") << qint64(6) << qint64(-1) << qint64(-1)
                                          << QStringLiteral("01/05/2024 10:00:10 · 12.3 km/h");
        // The nearest record is taken first and its reading looked up afterwards. At 21 s that is
        // the record at 20 s, which has no speed, so the text says so and does not move on to a
        // record that has one.
        QTest::newRow("a record without the reading") << qint64(21) << qint64(-1) << qint64(-1)
                                                      << QStringLiteral("01/05/2024 10:00:20 · No reading");
        QTest::newRow("cursor before the window") << qint64(5) << qint64(10) << qint64(40)
                                                  << QStringLiteral("No sample selected");
        // The record at 10 s is 2 s from the cursor but outside the window, so the one at 20 s is
        // taken, 8 s away. The next row mirrors this: the record at 40 s is nearer to 38 s but
        // lies past the window's end.
        QTest::newRow("every sample after the cursor") << qint64(12) << qint64(12) << qint64(40)
                                                       << QStringLiteral("01/05/2024 10:00:20 · No reading");
        QTest::newRow("every sample before the cursor") << qint64(38) << qint64(5) << qint64(38)
                                                        << QStringLiteral("01/05/2024 10:00:20 · No reading");
        QTest::newRow("the window's end is a candidate") << qint64(39) << qint64(30) << qint64(40)
                                                         << QStringLiteral("01/05/2024 10:00:40 · 7 km/h");
        QTest::newRow("a window without samples") << qint64(25) << qint64(21) << qint64(39)
                                                  << QStringLiteral("No sample selected");
    }

    void readingAtTheCursor()
    {
        QFETCH(qint64, cursor);
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(QString, expected);
        HistoryUsageGraphState graph;
        // t0 is midnight UTC, so ten hours ahead it reads 10:00:00. A fixed offset keeps the
        // expected texts independent of the machine's own zone.
        graph.setZone(QTimeZone(10 * 3600));
        graph.setHistory(historyOf({feature(t0, std::nullopt, Json{{"speed", 12.0}}),
                                    feature(t0 + 10 * second, std::nullopt, Json{{"speed", 12.34}}),
                                    feature(t0 + 20 * second, std::nullopt, Json{{"altitude", 1}}),
                                    feature(t0 + 40 * second, std::nullopt, Json{{"speed", 7}})}));
        if (from >= 0)
            graph.controller()->setWindow({t0 + from * second, t0 + to * second});
        // Connected after the history and the window are set, so the count covers the replay time
        // alone.
        QSignalSpy changed(&graph, &HistoryUsageGraphState::readingsChanged);
        if (cursor >= 0)
            graph.setReplayTime(t0 + cursor * second);
        // The signal comes once for a set replay time, even in the row where the cursor lies
        // before the window and the text stays as it was.
        QCOMPARE(changed.size(), cursor >= 0 ? 1 : 0);
        QCOMPARE(graph.readingText(0), expected);
        QCOMPARE(graph.readings(), QStringList{expected});
    }

    void formattedValue_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("sampled");
        QTest::addColumn<double>("value"); // NaN for none
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole") << QStringLiteral("km/h") << true << 12.0 << QStringLiteral("12 km/h");
        QTest::newRow("one decimal") << QStringLiteral("km/h") << true << 12.34 << QStringLiteral("12.3 km/h");
        QTest::newRow("no unit, no blank") << QString() << true << 3.0 << QStringLiteral("3");
        // Two kinds of absence are told apart: a sample that has no value gives "No reading",
        // while a missing sample time gives "No sample selected". NaN stands for a missing value
        // in the table and is turned into nullopt below.
        QTest::newRow("no value") << QStringLiteral("V") << true << std::numeric_limits<double>::quiet_NaN() << QStringLiteral("No reading");
        QTest::newRow("no sample") << QStringLiteral("V") << false << std::numeric_limits<double>::quiet_NaN()
                                   << QStringLiteral("No sample selected");
    }

    void formattedValue()
    {
        QFETCH(QString, unit);
        QFETCH(bool, sampled);
        QFETCH(double, value);
        QFETCH(QString, expected);
        const HistoryGraphReading reading{QStringLiteral("Fuel"), unit, sampled ? std::optional(t0) : std::nullopt, t0,
                                          std::isnan(value) ? std::nullopt : std::optional(value)};
        QCOMPARE(reading.formattedValue(), expected);
    }

    void compareAddsUntilNoneOrThreeAreLeft_data()
    {
        QTest::addColumn<int>("series");
        QTest::addColumn<int>("plots");
        QTest::newRow("two series") << 2 << 2;
        QTest::newRow("five series") << 5 << 3;
    }

    void compareAddsUntilNoneOrThreeAreLeft()
    {
        QFETCH(int, series);
        QFETCH(int, plots);
        // Five property keys that give one series each; the count is checked further down, so a
        // key that stops yielding a series fails there and not in the loop.
        static const char* const keys[] = {"speed", "temperature", "altitude", "cellular_quality", "analogue_input_1"};
        Json properties = Json::object();
        for (int i = 0; i < series; ++i)
            properties[keys[i]] = i + 1;
        HistoryUsageGraphState graph;
        graph.setHistory(historyOf({feature(t0, std::nullopt, properties), feature(t0 + minute, std::nullopt, properties)}));
        // From the last series: each comparison is then one of those before it.
        const QStringList expectedStart{graph.seriesNames().last()};
        graph.setSelectedSeries(expectedStart);
        QCOMPARE(graph.seriesNames().size(), series);
        QStringList expected = expectedStart;
        // With five series the choice grows from the fifth to fifth and first, then to fifth,
        // first and second. There the limit of three plots ends the loop; with two series it ends
        // because none is left to add.
        while (graph.canCompare()) {
            graph.addComparison();
            // The first series, in series order, not shown yet.
            for (const QString& name : graph.seriesNames())
                if (!expected.contains(name)) {
                    expected.append(name);
                    break;
                }
            QCOMPARE(graph.selectedSeries(), expected);
        }
        QCOMPARE(graph.selectedSeries().size(), plots);
        // Calling it once more past the limit must change nothing, whether or not the caller has
        // asked canCompare().
        graph.addComparison();
        QCOMPARE(graph.selectedSeries().size(), plots);
    }

    void pickersAndRemoval()
    {
        HistoryUsageGraphState graph;
        const Json all{{"speed", 1}, {"temperature", 2}, {"altitude", 3}, {"cellular_quality", 4}, {"analogue_input_1", 5}};
        graph.setHistory(historyOf({feature(t0, std::nullopt, all), feature(t0 + minute, std::nullopt, all)}));
        QCOMPARE(graph.selectedSeries(), QStringList{"GPS speed"});
        graph.removePlot(0); // the only plot stays
        QCOMPARE(graph.selectedSeries(), QStringList{"GPS speed"});
        graph.setSelectedSeries({"GPS speed", "Altitude", "Analogue input 1"});
        // Plot 1 is offered its own series and the ones no plot shows. GPS speed and Analogue
        // input 1 belong to the other two plots and are left out, so no series can be picked
        // twice.
        QCOMPARE(graph.pickerItems(1),
                 (QStringList{"Device temperature", "Altitude", "Cellular signal"}));
        graph.choosePlotSeries(1, "GPS speed"); // another plot's series is not offered
        QCOMPARE(graph.selectedSeries()[1], QStringLiteral("Altitude"));
        // The new series takes the place of the old one in the list; the plots on either side keep
        // their positions.
        graph.choosePlotSeries(1, "Cellular signal");
        QCOMPARE(graph.selectedSeries(), (QStringList{"GPS speed", "Cellular signal", "Analogue input 1"}));
        graph.removePlot(0);
        QCOMPARE(graph.selectedSeries(), (QStringList{"Cellular signal", "Analogue input 1"}));
        // Removing a plot moves the later ones up by one, so an index held from before the removal
        // points at another plot or past the end.
        QCOMPARE(graph.plotSeries(0)->name(), QStringLiteral("Cellular signal"));
        graph.removePlot(1);
        QCOMPARE(graph.selectedSeries(), QStringList{"Cellular signal"});
    }
};

/// The overview strip over a controller of its own: ranges and windows in microseconds after t0.
class HistoryGraphOverviewTest : public QObject
{
    Q_OBJECT

    using Target = HistoryGraphOverviewState::Target;

private slots:
    void theStep_data()
    {
        QTest::addColumn<qint64>("range");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<qint64>("step");
        // The step is a hundredth of the range but at least the minimum span of a second. A range
        // of just that second leaves nothing to move, so the strip is disabled; at 50 s a
        // hundredth would be 0.5 s and is raised to 1 s.
        QTest::newRow("exactly a second") << second << false << second;
        QTest::newRow("50 s: the minimum span, not 0.5 s") << 50 * second << true << second;
        QTest::newRow("10 h: 6 minutes") << 10 * hourUsageGraph << true << 6 * minute;
    }

    void theStep()
    {
        QFETCH(qint64, range);
        QFETCH(bool, enabled);
        QFETCH(qint64, step);
        HistoryGraphWindowController controller({t0, t0 + range});
        HistoryGraphOverviewState strip(&controller, QTimeZone(10 * 3600));
        QCOMPARE(strip.enabled(), enabled);
        QCOMPARE(strip.step(), step);
        if (enabled)
            return;
        // A disabled strip takes no key, press, drag or screen-reader step.
        QSignalSpy changed(&controller, &HistoryGraphWindowController::changed);
        QVERIFY(!strip.pressKey(Target::Box, Qt::Key_Home));
        // Pressed exactly on the start thumb, where an enabled strip would answer with the handle;
        // -1 means no target.
        QCOMPARE(strip.pressTarget(strip.thumbX(true, 500), 500), -1);
        strip.beginBoxDrag(0);
        strip.dragBox(100, 452);
        strip.endBoxDrag();
        strip.beginThumbDrag();
        strip.moveThumbs(0.5, 1);
        strip.endThumbDrag();
        strip.stepTarget(Target::StartHandle, 1);
        QVERIFY(strip.steppedText(Target::EndHandle, -1).isEmpty());
        // The spy watches the controller itself, so a preview that moved the window and was then
        // put back would be noticed too.
        QCOMPARE(changed.size(), 0);
        QCOMPARE(controller.history().size(), 1);
    }

    void keys_data()
    {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("key");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        // Over 10 h (a 6 minute step), from the window 4 h to 5 h unless the row says otherwise.
        const int box = Target::Box, first = Target::StartHandle, last = Target::EndHandle;
        // The key counts as handled although the window cannot move, so it is still taken by the
        // strip. The box keeps its span at a limit and is not squeezed against it.
        QTest::newRow("box Right at the end") << box << int(Qt::Key_Right) << 9 * hourUsageGraph << 10 * hourUsageGraph << true << 9 * hourUsageGraph << 10 * hourUsageGraph;
        QTest::newRow("box Left") << box << int(Qt::Key_Left) << 4 * hourUsageGraph << 5 * hourUsageGraph << true << 4 * hourUsageGraph - 6 * minute << 5 * hourUsageGraph - 6 * minute;
        QTest::newRow("box Home keeps the span") << box << int(Qt::Key_Home) << 4 * hourUsageGraph << 5 * hourUsageGraph << true << qint64(0) << hourUsageGraph;
        QTest::newRow("box End") << box << int(Qt::Key_End) << 4 * hourUsageGraph << 5 * hourUsageGraph << true << 9 * hourUsageGraph << 10 * hourUsageGraph;
        // Up and Down move the handles but not the box, for which they are reported as unhandled,
        // leaving them free for something else.
        QTest::newRow("box Up is not its key") << box << int(Qt::Key_Up) << 4 * hourUsageGraph << 5 * hourUsageGraph << false << 4 * hourUsageGraph << 5 * hourUsageGraph;
        // A handle stops one second before the other, so End takes the start to 4:59:59 and not
        // onto the window's end.
        QTest::newRow("start End") << first << int(Qt::Key_End) << 4 * hourUsageGraph << 5 * hourUsageGraph << true << 5 * hourUsageGraph - second << 5 * hourUsageGraph;
        QTest::newRow("start Home") << first << int(Qt::Key_Home) << 4 * hourUsageGraph << 5 * hourUsageGraph << true << qint64(0) << 5 * hourUsageGraph;
        QTest::newRow("start Down") << first << int(Qt::Key_Down) << 4 * hourUsageGraph << 5 * hourUsageGraph << true << 4 * hourUsageGraph - 6 * minute << 5 * hourUsageGraph;
        // The window is a minute long and the step six, so the start would pass the end. It stops
        // after 59 s, one second short.
        QTest::newRow("start Right stops short of the end") << first << int(Qt::Key_Right) << 4 * hourUsageGraph << 4 * hourUsageGraph + minute << true << 4 * hourUsageGraph + minute - second << 4 * hourUsageGraph + minute;
        // 2 minutes less a 6 minute step would lie before the range; the start is held at 0 and
        // the end stays, so the window grows by 2 minutes.
        QTest::newRow("start Left at the full start") << first << int(Qt::Key_Left) << 2 * minute << hourUsageGraph << true << qint64(0) << hourUsageGraph;
        QTest::newRow("end Home") << last << int(Qt::Key_Home) << 4 * hourUsageGraph << 5 * hourUsageGraph << true << 4 * hourUsageGraph << 4 * hourUsageGraph + second;
        QTest::newRow("end End") << last << int(Qt::Key_End) << 4 * hourUsageGraph << 5 * hourUsageGraph << true << 4 * hourUsageGraph << 10 * hourUsageGraph;
        QTest::newRow("end Up") << last << int(Qt::Key_Up) << 4 * hourUsageGraph << 5 * hourUsageGraph << true << 4 * hourUsageGraph << 5 * hourUsageGraph + 6 * minute;
        // One minute is left before the end of the range, so the 6 minute step moves the end by
        // that minute alone.
        QTest::newRow("end Right at the full end") << last << int(Qt::Key_Right) << 4 * hourUsageGraph << 10 * hourUsageGraph - minute << true << 4 * hourUsageGraph << 10 * hourUsageGraph;
        QTest::newRow("a letter") << last << int(Qt::Key_A) << 4 * hourUsageGraph << 5 * hourUsageGraph << false << 4 * hourUsageGraph << 5 * hourUsageGraph;
    }

    void keys()
    {
        QFETCH(int, target);
        QFETCH(int, key);
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(bool, handled);
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        HistoryGraphWindowController controller({t0, t0 + 10 * hourUsageGraph});
        controller.setWindow({t0 + from, t0 + to});
        HistoryGraphOverviewState strip(&controller, QTimeZone(10 * 3600));
        QSignalSpy changed(&strip, &HistoryGraphOverviewState::changed);
        // Counted after the window was set, so that setWindow()'s own step does not enter the
        // comparison.
        const qsizetype steps = controller.history().size();
        QCOMPARE(strip.pressKey(target, key), handled);
        QCOMPARE(controller.window(), (HistoryGraphWindow{t0 + start, t0 + end}));
        // A key that leaves the window where it was must neither signal nor add a step, even when
        // it was handled. A key that moves it does each exactly once.
        const bool moved = start != from || end != to;
        QCOMPARE(changed.size(), moved ? 1 : 0);
        QCOMPARE(controller.history().size(), steps + (moved ? 1 : 0));
    }

    void thumbsMeetAtTheMinimumSpan_data()
    {
        QTest::addColumn<bool>("endMoves");
        QTest::newRow("end onto start") << true;
        QTest::newRow("start onto end") << false;
    }

    void thumbsMeetAtTheMinimumSpan()
    {
        QFETCH(bool, endMoves);
        HistoryGraphWindowController controller({t0, t0 + 10 * hourUsageGraph});
        controller.setWindow({t0 + 2 * hourUsageGraph, t0 + 6 * hourUsageGraph});
        HistoryGraphOverviewState strip(&controller, QTimeZone::utc());
        strip.beginThumbDrag();
        // The window from 2 h to 6 h of 10 h gives the fractions 0.2 and 0.6; the halfway move to
        // 0.4 puts the end at 4 h.
        const double a = strip.startFraction(), b = strip.endFraction();
        strip.moveThumbs(a, (a + b) / 2);
        QCOMPARE(controller.window().end, t0 + 4 * hourUsageGraph);
        if (endMoves)
            strip.moveThumbs(a, a);
        else
            strip.moveThumbs(b, b);
        const HistoryGraphWindow expected = endMoves ? HistoryGraphWindow{t0 + 2 * hourUsageGraph, t0 + 2 * hourUsageGraph + second}
                                                     : HistoryGraphWindow{t0 + 6 * hourUsageGraph - second, t0 + 6 * hourUsageGraph};
        QCOMPARE(controller.window(), expected);
        // The full range and the set window are the two steps so far; both thumb moves were
        // previews. endThumbDrag() adds the third and leaves the window as last shown.
        QCOMPARE(controller.history().size(), 2);
        strip.endThumbDrag();
        QCOMPARE(controller.history().size(), 3);
        QCOMPARE(controller.window(), expected);
    }

    void aBoxDragPreviewsAndCommitsOnce_data()
    {
        QTest::addColumn<double>("pixels");
        QTest::newRow("100 px") << 100.0;
        QTest::newRow("released where it began") << 0.0;
    }

    void aBoxDragPreviewsAndCommitsOnce()
    {
        QFETCH(double, pixels);
        constexpr qint64 day = 24 * hourUsageGraph;
        HistoryGraphWindowController controller({t0, t0 + day});
        controller.setWindow({t0 + 2 * hourUsageGraph, t0 + 4 * hourUsageGraph});
        HistoryGraphOverviewState strip(&controller, QTimeZone::utc());
        const double width = 500; // a 452 px track
        strip.beginBoxDrag(300);
        strip.dragBox(300 + pixels / 2, width - 48);
        strip.dragBox(300 + pixels, width - 48);
        // 100 px of the 452 px track is 22 % of the day, about 5 h 19 min. The two moves are 50
        // and 100 px from the press at 300, and the second replaces the first.
        const qint64 shift = std::llround(pixels / 452 * double(day));
        QCOMPARE(controller.window(), (HistoryGraphWindow{t0 + 2 * hourUsageGraph + shift, t0 + 4 * hourUsageGraph + shift}));
        QCOMPARE(controller.history().size(), 2);
        strip.endBoxDrag();
        // A drag released where it began has not changed the window, so it leaves no step to undo.
        QCOMPARE(controller.history().size(), pixels == 0 ? 2 : 3);
        // After the release the pointer moves nothing.
        strip.dragBox(0, width - 48);
        QCOMPARE(controller.window().start, t0 + 2 * hourUsageGraph + shift);
    }

    void aCancelledDragShowsTheWindowAgain()
    {
        HistoryGraphWindowController controller({t0, t0 + 10 * hourUsageGraph});
        HistoryGraphOverviewState strip(&controller, QTimeZone::utc());
        controller.setWindow({t0, t0 + hourUsageGraph});
        strip.beginBoxDrag(0);
        strip.dragBox(45, 450);
        // 45 of 450 px is a tenth of the 10 hours, so the preview stands at 1 h when the drag is
        // cancelled.
        QCOMPARE(controller.window().start, t0 + hourUsageGraph);
        strip.cancel();
        QCOMPARE(controller.window(), (HistoryGraphWindow{t0, t0 + hourUsageGraph}));
        // cancel() also ends the drag: a further move with the pointer still down must not bring
        // the preview back, and no step is left behind.
        strip.dragBox(90, 450);
        QCOMPARE(controller.window(), (HistoryGraphWindow{t0, t0 + hourUsageGraph}));
        QCOMPARE(controller.history().size(), 2);
    }

    void geometryAndPresses_data()
    {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("boxWidth");
        QTest::addColumn<int>("focused");
        // 10 h over a 500 px strip: a 452 px track from x = 24, 45.2 px an hour.
        const double start = 24 + 2 * 45.2; // the start thumb of every row, at 2 h
        // 600 / 452 of an hour at 45.2 px an hour is a gap of 60 px between the thumbs. The box is
        // what remains after 24 px at either end, 12 px, and a press 30 px from both thumbs
        // reaches neither.
        QTest::newRow("30 px from both thumbs") << 2 * hourUsageGraph << 2 * hourUsageGraph + 600 * hourUsageGraph / 452 << start + 30 << 12.0 << -1;
        QTest::newRow("10 px from the end, 40 from the start")
            << 2 * hourUsageGraph << 2 * hourUsageGraph + 500 * hourUsageGraph / 452 << start + 40 << 2.0 << int(Target::EndHandle);
        // An hour is 45.2 px, less than the two 24 px margins together, so the box has no width.
        // The thumbs can still be pressed: this point is 10 px from the end thumb and 35.2 from
        // the start.
        QTest::newRow("closer than 48 px: no box") << 2 * hourUsageGraph << 3 * hourUsageGraph << start + 45.2 - 10 << 0.0
                                                    << int(Target::EndHandle);
        QTest::newRow("a tie goes to the start") << 2 * hourUsageGraph << 3 * hourUsageGraph << start + 22.6 << 0.0 << int(Target::StartHandle);
        QTest::newRow("a wide box") << 2 * hourUsageGraph << 8 * hourUsageGraph << start + 20 << 6 * 45.2 - 48 << int(Target::StartHandle);
    }

    void geometryAndPresses()
    {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(double, x);
        QFETCH(double, boxWidth);
        QFETCH(int, focused);
        HistoryGraphWindowController controller({t0, t0 + 10 * hourUsageGraph});
        controller.setWindow({t0 + from, t0 + to});
        HistoryGraphOverviewState strip(&controller, QTimeZone::utc());
        QCOMPARE(strip.pressTarget(x, 500), focused);
        const QVariantList box = strip.box(500);
        // The gaps in the table are divided as whole microseconds, so the width can be off by a
        // tiny part of a pixel; hence a tolerance and no exact comparison.
        QVERIFY2(std::abs(box[1].toDouble() - boxWidth) < 1e-5, qPrintable(box[1].toString()));
        const double gap = strip.thumbX(false, 500) - strip.thumbX(true, 500);
        // The box begins 24 px right of the start thumb. When the thumbs are closer than 48 px it
        // sits halfway between them instead, 22.6 px along for a gap of 45.2, so it does not pass
        // the end thumb.
        QVERIFY(std::abs(box[0].toDouble() - (strip.thumbX(true, 500) + std::min(gap / 2, 24.0))) < 1e-6);
    }

    void handlesStayInsideTheStrip()
    {
        HistoryGraphWindowController controller({t0, t0 + 10 * hourUsageGraph});
        HistoryGraphOverviewState strip(&controller, QTimeZone::utc());
        // Over the full range the thumbs are at 24 and 476 px, and a 48 px handle centred on each
        // fills the strip exactly to its edges. In a strip of 30 px, narrower than a handle, the
        // position is held at 0 and does not go negative.
        QCOMPARE(strip.handleX(true, 500), 0.0);
        QCOMPARE(strip.handleX(false, 500), 452.0);
        QCOMPARE(strip.handleX(false, 30), 0.0);
    }

    void screenReaderSteps()
    {
        HistoryGraphWindowController controller({t0, t0 + 10 * hourUsageGraph});
        controller.setWindow({t0 + 9 * hourUsageGraph, t0 + 10 * hourUsageGraph});
        HistoryGraphOverviewState strip(&controller, QTimeZone(10 * 3600));
        QCOMPARE(strip.intervalText(), QStringLiteral("01/05/2024 19:00:00 to 01/05/2024 20:00:00"));
        QCOMPARE(strip.startText(), QStringLiteral("01/05/2024 19:00:00"));
        // At the end of the range the box and the end handle offer no increase.
        QVERIFY(strip.steppedText(Target::Box, 1).isEmpty());
        QVERIFY(strip.steppedText(Target::EndHandle, 1).isEmpty());
        QCOMPARE(strip.steppedText(Target::Box, -1), QStringLiteral("01/05/2024 18:54:00 to 01/05/2024 19:54:00"));
        QCOMPARE(strip.steppedText(Target::StartHandle, 1), QStringLiteral("01/05/2024 19:06:00"));
        QCOMPARE(strip.steppedText(Target::EndHandle, -1), QStringLiteral("01/05/2024 19:54:00"));
        // The box is at the end of the range already, so this adds no step; the start handle's
        // move after it is the third.
        strip.stepTarget(Target::Box, 1);
        QCOMPARE(controller.history().size(), 2);
        strip.stepTarget(Target::StartHandle, 1);
        QCOMPARE(controller.window(), (HistoryGraphWindow{t0 + 9 * hourUsageGraph + 6 * minute, t0 + 10 * hourUsageGraph}));
        QCOMPARE(controller.history().size(), 3);
    }
};

// Checks how the dock shares its height between map, divider and graph. A stored fraction is the
// graph's wish, while shown() is that wish held within the two minimum heights.
class HistoryGraphDockTest : public QObject
{
    Q_OBJECT

private slots:
    void normalise_data()
    {
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("expected");
        // Neither NaN nor infinity is clamped: both fall back to the default share of 0.48. Finite
        // values outside the range are moved to the nearer of 0 and 1.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.48;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 0.48;
        QTest::newRow("above one") << 1.7 << 1.0;
        QTest::newRow("below zero") << -0.2 << 0.0;
        QTest::newRow("inside") << 0.3 << 0.3;
    }

    void normalise()
    {
        QFETCH(double, given);
        QFETCH(double, expected);
        QCOMPARE(HistoryGraphDockState::normalise(given), expected);
        HistoryGraphDockState dock;
        dock.setMinimums(100, 100);
        dock.setHeight(1016);
        dock.setFraction(given);
        // 1,016 less the 16 px divider leaves 1,000, and a minimum of 100 for each part allows 0.1
        // to 0.9. A given 1.7 is thus stored as 1.0 and shown as 0.9.
        QCOMPARE(dock.shown(), std::clamp(expected, 0.1, 0.9));
    }

    void layouts_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("divider");
        QTest::addColumn<double>("graph");
        QTest::addColumn<bool>("resizable");
        QTest::newRow("room") << 1016.0 << 1016.0 << 16.0 << 480.0 << true;
        // A negative height stands for no limit: the dock takes both minimums and the divider, 100
        // + 200 + 16 = 316, and there is no spare height to resize.
        QTest::newRow("unbounded") << -1.0 << 316.0 << 16.0 << 200.0 << false;
        // 150 px remain beside the divider where the minimums ask for 300, so both are halved: 50
        // for the map and 100 for the graph.
        QTest::newRow("too little: both shrink") << 166.0 << 166.0 << 16.0 << 100.0 << false;
        // The divider is served first and takes the whole 10 px, which leaves nothing for map and
        // graph.
        QTest::newRow("10 high") << 10.0 << 10.0 << 10.0 << 0.0 << false;
    }

    void layouts()
    {
        QFETCH(double, height);
        QFETCH(double, total);
        QFETCH(double, divider);
        QFETCH(double, graph);
        QFETCH(bool, resizable);
        HistoryGraphDockState dock;
        dock.setMinimums(100, 200);
        dock.setHeight(height);
        QCOMPARE(dock.totalHeight(), total);
        QCOMPARE(dock.dividerHeight(), divider);
        QCOMPARE(dock.graphHeight(), graph);
        // The three parts must add up to the total in the cramped rows too, or the layout would
        // leave a gap or overflow.
        QCOMPARE(dock.mapHeight() + dock.graphHeight() + dock.dividerHeight(), total);
        QCOMPARE(dock.resizable(), resizable);
    }

    void keysAndDrags()
    {
        HistoryGraphDockState dock;
        dock.setMinimums(100, 100);
        dock.setHeight(1016); // 1,000 shared: the graph's share runs 0.1 to 0.9
        QSignalSpy applied(&dock, &HistoryGraphDockState::fractionApplied);
        dock.toUpper();
        dock.toUpper();
        // The second toUpper() finds the graph at its limit already and reports nothing. grow() at
        // the limit is silent as well.
        QCOMPARE(applied.size(), 1);
        QCOMPARE(applied.last().first().toDouble(), 0.9);
        dock.grow();
        QCOMPARE(applied.size(), 1);
        QCOMPARE(dock.valueText(), QStringLiteral("90%"));
        // A key step is 0.05, so 0.9 becomes 0.85.
        dock.shrink();
        QCOMPARE(dock.shown(), 0.85);

        // Up enlarges the graph; a cancel goes back and says so, an end keeps the split.
        dock.startDrag(500);
        dock.updateDrag(400);
        // 100 px up would make 0.95, which the upper limit holds at 0.9.
        QCOMPARE(dock.shown(), 0.9);
        dock.updateDrag(700);
        // Counted from the start of the drag: 200 px down from 0.85 is 0.65. Counted from the
        // clamped 0.9, the 300 px since the last move would give 0.6.
        QCOMPARE(dock.shown(), 0.65);
        dock.cancelDrag();
        QCOMPARE(dock.shown(), 0.85);
        QCOMPARE(applied.last().first().toDouble(), 0.85);
        dock.startDrag(500);
        dock.updateDrag(600);
        dock.endDrag();
        QCOMPARE(dock.shown(), 0.75);

        // A smaller window clamps what is shown and reports nothing.
        const qsizetype reported = applied.size();
        // 200 px are shared and both minimums are 100, so an even split is the only one possible.
        // The stored 0.75 is not overwritten, which is why the old height brings it back.
        dock.setHeight(216);
        QCOMPARE(dock.shown(), 0.5);
        dock.setHeight(1016);
        QCOMPARE(dock.shown(), 0.75);
        QCOMPARE(applied.size(), reported);
    }
};

int runHistoryUsageGraphTests(int argc, char** argv)
{
    HistoryUsageGraphTest test;
    HistoryGraphOverviewTest overview;
    HistoryGraphDockTest dock;
    // Joined with | and not ||, so that a failure in one class does not keep the others from
    // running; the result is nonzero when at least one of them failed. The language does not fix
    // the order of the three calls, so the classes must not depend on one another.
    return QTest::qExec(&test, argc, argv) | QTest::qExec(&overview, argc, argv) | QTest::qExec(&dock, argc, argv);
}

} // namespace vantorel::testing

#include "tst_history_usage_graph.moc"
