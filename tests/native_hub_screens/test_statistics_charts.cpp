/*
 * Checks the geometry and wording of the statistics charts without drawing them: a series as bars
 * or a line, rows of rate bars, and a heatmap of weekdays by hours. The tests build a chart from
 * plain numbers, tap it at a coordinate, and read back the caption, the selection and the shapes
 * for a given size. The sizes are picked so that the expected coordinates can be worked out by
 * hand. A chart is built anew in each run, so a selection does not carry over.
 */
#include "native_hub/native_statistics_charts.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace vantorel {

namespace {

// The index goes into the key and the text, so an expected "point 1" tells which point was picked
// even when two values are equal.
QList<StatisticsChartPoint> pointsOf(const QList<double>& values)
{
    QList<StatisticsChartPoint> points;
    for (int i = 0; i < values.size(); ++i)
        points.append({QStringLiteral("p%1").arg(i), QStringLiteral("point %1").arg(i), values.at(i)});
    return points;
}

} // namespace

class StatisticsChartsTest : public QObject
{
    Q_OBJECT

private slots:
    void theSeriesReadsItsPeakAndScale_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<std::optional<double>>("maximum");
        QTest::addColumn<QString>("peak");
        QTest::addColumn<QString>("scale");
        QTest::newRow("the earlier of two highest values is the peak")
            << QList<double>{2, 5, 1, 5} << std::optional<double>() << "Peak: point 1"
            << "Scale: 0–5 events";
        // A scale that ended at 0 would leave no height to share out, so its top is held at 1. The
        // first of the equal zeros still counts as the peak.
        QTest::newRow("all zeros draw on a scale of one")
            << QList<double>{0, 0, 0} << std::optional<double>() << "Peak: point 0"
            << "Scale: 0–1 events";
        // The peak comes from the values, 3 at index 1, while the scale takes the given 12 instead
        // of that 3.
        QTest::newRow("a given maximum fixes the scale")
            << QList<double>{2, 3} << std::optional<double>(12) << "Peak: point 1"
            << "Scale: 0–12 events";
        QTest::newRow("a given maximum below one is one")
            << QList<double>{0} << std::optional<double>(0) << "Peak: point 0"
            << "Scale: 0–1 events";
    }
    void theSeriesReadsItsPeakAndScale()
    {
        QFETCH(QList<double>, values);
        QFETCH(std::optional<double>, maximum);
        QFETCH(QString, peak);
        QFETCH(QString, scale);
        const StatisticsSeriesChart chart(QStringLiteral("k"), QStringLiteral("t"), pointsOf(values), false, maximum);
        QCOMPARE(chart.peakText(), peak);
        QCOMPARE(chart.scaleText(), scale);
        // Before a tap the caption adds an invitation and is not live; the tap test below shows it
        // turning live with the point's own text.
        QCOMPARE(chart.caption(), peak + QStringLiteral(". Tap the chart for a value."));
        QVERIFY(!chart.captionLive());
    }

    void aTapSelectsThePointUnderIt_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("selected");
        QTest::newRow("the left edge") << 0.0 << 0;
        // Four points share a width of 100, so each owns 25, and 30 falls between 25 and 50.
        QTest::newRow("inside the second quarter") << 30.0 << 1;
        // 100 / 25 would give 4, one past the last index, so the result is held at 3. In the same
        // way -10 is raised to 0 in the last row.
        QTest::newRow("the right edge") << 100.0 << 3;
        QTest::newRow("past the right edge") << 250.0 << 3;
        QTest::newRow("left of the chart") << -10.0 << 0;
    }
    void aTapSelectsThePointUnderIt()
    {
        QFETCH(double, x);
        QFETCH(int, selected);
        // The chart is built with bars, which the check of the opacities below relies on.
        StatisticsSeriesChart chart(QStringLiteral("k"), QStringLiteral("t"), pointsOf({1, 2, 3, 4}), true, {});
        QSignalSpy changes(&chart, &StatisticsSeriesChart::selectionChanged);
        chart.tap(x, 100);
        // With nothing selected the index is -1, so picking point 0 counts as a change as well.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(chart.selectedIndex(), selected);
        QCOMPARE(chart.caption(), QStringLiteral("point %1").arg(selected));
        QVERIFY(chart.captionLive());
        // The selected bar is opaque, the others at three quarters.
        const StatisticsSeriesShapes shapes = chart.shapes(QSizeF(100, 180));
        QCOMPARE(shapes.bars.size(), 4);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(shapes.bars.at(i).opacity, i == selected ? 1.0 : 0.75);
    }

    void withoutPointsTheChartSaysSo()
    {
        StatisticsSeriesChart chart(QStringLiteral("k"), QStringLiteral("t"), {}, false, {});
        QVERIFY(chart.isEmpty());
        // There is no index to hold the tap to, so the selection has to stay at -1.
        chart.tap(50, 100);
        QCOMPARE(chart.selectedIndex(), -1);
        QVERIFY(chart.shapes(QSizeF(100, 180)).gridLines.isEmpty());
        QCOMPARE(StatisticsSeriesChart::emptyText, u"No values in this range.");
    }

    void barsFillTheirShareOfTheWidth()
    {
        // 180 high: the plot ends at 172 and its top is at 8, so a value of the scale reaches 8.
        const StatisticsSeriesShapes shapes =
            StatisticsSeriesShapes::of({4, 2}, QSizeF(200, 180), true, std::nullopt, std::nullopt);
        // Five evenly spaced lines from 8 to 172, (172 - 8) / 4 = 41 apart.
        QCOMPARE(shapes.gridLines, (QList<double>{8, 49, 90, 131, 172}));
        QCOMPARE(shapes.bars.size(), 2);
        // Each bar owns 200 / 2 = 100 and keeps 1 free at either side, hence 1 to 99 and 101 to
        // 199. The value 4 fills the plot's 164; the value 2 takes half, so its top lies at 172 -
        // 82 = 90.
        QCOMPARE(shapes.bars.at(0).rect, QRectF(QPointF(1, 8), QPointF(99, 172)));
        QCOMPARE(shapes.bars.at(1).rect, QRectF(QPointF(101, 90), QPointF(199, 172)));
        QVERIFY(shapes.line.isEmpty());
        QVERIFY(!shapes.dot);
    }

    void aSinglePointIsADotOrOneFullBar()
    {
        const StatisticsSeriesShapes line =
            StatisticsSeriesShapes::of({3}, QSizeF(120, 100), false, std::nullopt, std::nullopt);
        // The point sits in the middle of the width, 120 / 2 = 60, and as the highest value it
        // reaches the top at 8. One point makes no visible line, so it gets a dot without being
        // selected.
        QCOMPARE(line.line, (QList<QPointF>{QPointF(60, 8)}));
        QCOMPARE(line.dot, std::optional<QPointF>(QPointF(60, 8)));
        const StatisticsSeriesShapes bar =
            StatisticsSeriesShapes::of({3}, QSizeF(120, 100), true, std::nullopt, std::nullopt);
        QCOMPARE(bar.bars.size(), 1);
        // The plot ends 8 above the bottom edge, at 100 - 8 = 92, and the one bar owns the whole
        // width less 1 at either side.
        QCOMPARE(bar.bars.at(0).rect, QRectF(QPointF(1, 8), QPointF(119, 92)));
    }

    void theLineMarksOnlyTheSelectedPoint()
    {
        // A fixed maximum above the values leaves their tops below the plot's top.
        const StatisticsSeriesShapes shapes = StatisticsSeriesShapes::of({0, 10}, QSizeF(100, 108), false, 1, 20.0);
        // Each point is centred in its share of 50, so x is 25 and 75. The plot runs from 8 to
        // 100; 10 on a scale of 20 is half of those 92, which gives 100 - 46 = 54.
        QCOMPARE(shapes.line, (QList<QPointF>{QPointF(25, 100), QPointF(75, 54)}));
        QCOMPARE(shapes.dot, std::optional<QPointF>(QPointF(75, 54)));
        // An index past the points (the painter's is unclamped) highlights nothing.
        QVERIFY(!StatisticsSeriesShapes::of({0, 10}, QSizeF(100, 108), false, 5, std::nullopt).dot);
        // Without any width there is nothing to lay out, even though index 0 is a valid selection.
        QVERIFY(StatisticsSeriesShapes::of({1, 2}, QSizeF(0, 108), false, 0, std::nullopt).line.isEmpty());
    }

    void rateBarsFillToTheLargest()
    {
        const StatisticsRateBars bars({{QStringLiteral("Mon"), QStringLiteral("a"), 0.5},
                                       {QStringLiteral("Tue"), QStringLiteral("b"), 2},
                                       {QStringLiteral("Wed"), QStringLiteral("c"), 0}});
        // The largest rate is 2, so 0.5 fills 0.5 / 2 = 0.25 of its row.
        QCOMPARE(bars.rows().at(0).toMap().value("fraction").toDouble(), 0.25);
        QCOMPARE(bars.rows().at(1).toMap().value("fraction").toDouble(), 1.0);
        QCOMPARE(bars.rows().at(2).toMap().value("detail").toString(), QStringLiteral("c"));
        // Rates below one fill to their value of a scale of one.
        const StatisticsRateBars small({{QStringLiteral("Mon"), QStringLiteral("a"), 0.4}});
        // Measured against itself, a lone rate of 0.4 would fill its whole row and look like the
        // highest possible.
        QCOMPARE(small.rows().at(0).toMap().value("fraction").toDouble(), 0.4);
    }

    void theHeatmapSelectsTheCellUnderATap_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("weekday");
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("caption");
        QTest::newRow("the first cell") << 0.0 << 0.0 << 0 << 0 << "Mon 00:00 · 0 events";
        // 240 over 24 hours makes columns of 10, so x 95 is hour 9; with rows of 28, y 31 falls in
        // row 1.
        QTest::newRow("Tuesday at nine") << 9.5 * 10 << 28.0 + 3 << 1 << 9 << "Tue 09:00 · 4 events";
        // y 252 would be row 9, but the rows end at 6, so it is held there.
        QTest::newRow("below the last row is Sunday") << 239.0 << 28.0 * 9 << 6 << 23 << "Sun 23:00 · 7 events";
    }
    void theHeatmapSelectsTheCellUnderATap()
    {
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(int, weekday);
        QFETCH(int, hour);
        QFETCH(QString, caption);
        // Indexed by weekday, with Monday as 0, and then by hour. The braces set the remaining
        // cells to zero.
        StatisticsHeatmap::Matrix matrix{};
        matrix[1][9] = 4;
        matrix[6][23] = 7;
        StatisticsHeatmap heatmap(QStringLiteral("stats-heatmap"), matrix);
        QCOMPARE(heatmap.caption(),
                 QStringLiteral("Darker or brighter cells mean more events. Tap a cell for its count."));
        heatmap.tap(x, y, 240, 28);
        QCOMPARE(heatmap.selectedWeekday(), weekday);
        QCOMPARE(heatmap.selectedHour(), hour);
        QCOMPARE(heatmap.caption(), caption);
        // The label names the peak of the matrix and not the tapped cell, so it reads the same in
        // every row of the table.
        QCOMPARE(heatmap.accessibleLabel(), QStringLiteral("Weekday and hour event heatmap. Peak cell: 7 events."));
    }

    void anEmptyHeatmapStaysFaintlyVisible()
    {
        const StatisticsHeatmap heatmap(QStringLiteral("stats-heatmap"), {});
        QCOMPARE(heatmap.accessibleLabel(), QStringLiteral("Weekday and hour event heatmap. Peak cell: 0 events."));
        const QList<StatisticsHeatmap::Cell> cells = heatmap.cells(QSizeF(480, 196));
        // 7 weekdays of 24 hours; cells without events are included.
        QCOMPARE(cells.size(), 168);
        for (const StatisticsHeatmap::Cell& cell : cells)
            QCOMPARE(cell.opacity, 0.07);
        // 480 wide and 196 high: cells of 18 × 26 one point in from their corner.
        QCOMPARE(cells.at(0).rect, QRectF(1, 1, 18, 26));
        // The cells run hour by hour within a weekday, so this is Tuesday at two: x is 2 × 20 + 1
        // = 41 and y is 28 + 1 = 29.
        QCOMPARE(cells.at(24 + 2).rect, QRectF(41, 29, 18, 26));
    }

    void thePeakCellIsOpaque()
    {
        StatisticsHeatmap::Matrix matrix{};
        matrix[2][5] = 10;
        matrix[2][6] = 5;
        // This size gives each cell 1 × 1. Taking 1 off at either side would leave -1, which the
        // last check expects to be held at 0.
        const QList<StatisticsHeatmap::Cell> cells =
            StatisticsHeatmap(QStringLiteral("k"), matrix).cells(QSizeF(24, 7));
        QCOMPARE(cells.at(2 * 24 + 5).opacity, 1.0);
        // The opacity climbs from 0.07 to 1 with the share of the peak: 5 of 10 adds half of the
        // remaining 0.93.
        QCOMPARE(cells.at(2 * 24 + 6).opacity, 0.07 + 0.93 / 2);
        // Too small for a gap, the cells have no size rather than a negative one.
        QCOMPARE(cells.at(0).rect.size(), QSizeF(0, 0));
    }

    void theRowsGrowWithTheTextUpToTwoAndAHalf_data()
    {
        QTest::addColumn<double>("scaledFourteen");
        QTest::addColumn<double>("rowHeight");
        QTest::newRow("at the normal size") << 14.0 << 28.0;
        QTest::newRow("smaller text keeps the normal rows") << 10.0 << 28.0;
        QTest::newRow("half again") << 21.0 << 42.0;
        QTest::newRow("three times is held at two and a half") << 42.0 << 70.0;
    }
    void theRowsGrowWithTheTextUpToTwoAndAHalf()
    {
        QFETCH(double, scaledFourteen);
        QFETCH(double, rowHeight);
        // The argument is what a text size of 14 becomes once scaled, and the factor is held
        // between 1 and 2.5. 21 gives 1.5 and rows of 1.5 × 28 = 42; 42 would give 3, is held at
        // 2.5, and gives 70.
        const double scale = StatisticsHeatmap::textScale(scaledFourteen);
        QCOMPARE(StatisticsHeatmap::rowHeight(scale), rowHeight);
        // The label column grows from 40 by the same factor, so rows of 42 go with a column of 60.
        QCOMPARE(StatisticsHeatmap::labelColumnWidth(scale), rowHeight / 28 * 40);
    }

    void hourLabelsStayInsideTheAxis()
    {
        // The steps are six hours, and the last label is 23 because there is no column 24.
        QCOMPARE(StatisticsHeatmap::axisHours(), (QList<int>{0, 6, 12, 18, 23}));
        // 240 wide: hour 0 is centred at 5, hour 12 at 125, hour 23 at 235.
        QCOMPARE(StatisticsHeatmap::axisTickX(12, 240), 125.0);
        // A label of 20 is centred on its tick, 125 - 10 = 115. At hour 0 that would start at -5
        // and is held at 0; at hour 23 it would end at 245, so it starts at 240 - 20 = 220
        // instead.
        QCOMPARE(StatisticsHeatmap::axisLabelX(12, 240, 20), 115.0);
        QCOMPARE(StatisticsHeatmap::axisLabelX(0, 240, 20), 0.0);
        QCOMPARE(StatisticsHeatmap::axisLabelX(23, 240, 20), 220.0);
    }
};

std::unique_ptr<QObject> makeStatisticsChartsTest()
{
    return std::make_unique<StatisticsChartsTest>();
}

} // namespace vantorel

#include "test_statistics_charts.moc"
