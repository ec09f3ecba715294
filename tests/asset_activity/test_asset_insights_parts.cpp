/*
 * Checks the helpers behind the insights and activity tabs by feeding small hand-made inputs to
 * functions and panel objects and comparing the text, geometry or state that comes back. Qt Test
 * runs the private slots one by one, and a slot whose name ends in _data fills the rows that its
 * namesake fetches by column name. Chart tests go from a built input to a scene of segments, dots,
 * bars and grid lines, and one paints that scene into an image. Picker tests open the picker with
 * a callback, then tap or type days and save, first on the picker alone and then through the two
 * panels that own one. Panels get their idea of today from a fake clock, so the expected dates
 * stay fixed. The process time zone is the one piece of outside state a test changes, and it is
 * put back afterwards.
 */
#include "asset_activity_tests.h"

#include "prestart/ui/asset_date_range_picker.h"
#include "live_map/activity/asset_insights_chart.h"
#include "live_map/activity/asset_insights_format.h"
#include "live_map/activity/asset_insights_sections.h"
#include "live_map/activity/asset_utilisation_table.h"
#include "live_map/activity/native_asset_activity_panel.h"
#include "live_map/activity/native_asset_insights_panel.h"
#include "support/core/fake_clock.h"

#include <QPainter>
#include <QTest>

#include <cmath>
#include <ctime>

#include <memory>

namespace vantorel {

using namespace testing;

namespace {

using Values = QList<std::optional<double>>;

// Builds a chart input with fixed colours, labels and formatter, so that a test states only its
// days, values and scale. Values belong to a series by position: the second value of a point is
// series B and takes the second colour. Passing false for line asks for stacked bars, and leaving
// maxValue empty lets the scene derive its top from the data.
AssetInsightsChartInput chart(QDate from, QDate to, QList<AssetInsightsChartPoint> points, bool line = true,
                             std::optional<double> maxValue = std::nullopt)
{
    AssetInsightsChartInput input;
    input.from = from;
    input.to = to;
    input.points = std::move(points);
    // Three colours against two labels: the stacked-bar test uses a third series but reads only
    // the scene, while the tooltip test, which does read labels, stays within two.
    input.colours = {Qt::red, Qt::green, Qt::blue};
    input.seriesLabels = {QStringLiteral("A"), QStringLiteral("B")};
    // The unit is added here so that a tooltip such as "12.5 L" shows the text came through this
    // callback and not from a built-in format.
    input.formatValue = [](double v) { return insightsNumberText(v) + QStringLiteral(" L"); };
    input.line = line;
    input.maxValue = maxValue;
    return input;
}

const QDate march1(2024, 3, 1);

/// Local time is Sydney's while it lives.
struct InSydney
{
    // Taken before the constructor body runs, since member initialisers come first; read any
    // later, it would hold the Sydney value and the old zone would be lost.
    QByteArray before = qgetenv("TZ");
    InSydney()
    {
        qputenv("TZ", "Australia/Sydney");
        // The C library keeps the zone it has already read, so a changed TZ needs tzset to take
        // effect. The change covers the whole process, not just this scope.
        tzset();
    }
    ~InSydney()
    {
        // qgetenv gives an empty array for a variable that is not set, so empty means remove it
        // again. Writing back an empty TZ would not be the same as having none.
        if (before.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", before);
        tzset();
    }
};

} // namespace

/// The insights tab's formats, day chart, utilisation table and sections, and the date-range
/// picker both tabs share.
class AssetInsightsPartsTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row names the formatter in its first column, so one test body serves three functions.
    // The minutes and duration rows both pass minutes, including the duration rows whose names
    // give seconds.
    void formats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("number: whole") << "number" << 12.0 << "12";
        QTest::newRow("number: a half") << "number" << 12.5 << "12.5";
        // Wholeness is judged on the value before rounding: 12.04 is not whole, so it prints as
        // "12.0", whereas 12.0 prints as "12".
        QTest::newRow("number: not whole keeps one decimal") << "number" << 12.04 << "12.0";
        QTest::newRow("number: zero") << "number" << 0.0 << "0";
        QTest::newRow("minutes: 0.4 is under a minute") << "minutes" << 0.4 << "<1 min";
        // A value above zero but below one minute is never rounded up to "1 min" or down to "0
        // min"; exact zero has its own text in the next row.
        QTest::newRow("minutes: 0.99 is under a minute") << "minutes" << 0.99 << "<1 min";
        QTest::newRow("minutes: zero") << "minutes" << 0.0 << "0 min";
        QTest::newRow("minutes: 1.5 rounds up") << "minutes" << 1.5 << "2 min";
        QTest::newRow("minutes: 59") << "minutes" << 59.0 << "59 min";
        // Rounding has to come before the split into hours. Splitting first would leave 59.6 in
        // the minutes branch and print "60 min".
        QTest::newRow("minutes: 59.6 rounds to an hour") << "minutes" << 59.6 << "1h 0m";
        QTest::newRow("minutes: 60") << "minutes" << 60.0 << "1h 0m";
        QTest::newRow("minutes: 125") << "minutes" << 125.0 << "2h 5m";
        QTest::newRow("duration: zero") << "duration" << 0.0 << "0 min";
        // 0.004 min is 0.24 s, which would round to zero seconds; the text still has to differ
        // from the true zero above.
        QTest::newRow("duration: 0.24 s") << "duration" << 0.004 << "<1 s";
        QTest::newRow("duration: 0.6 s rounds to one") << "duration" << 0.01 << "1s";
        QTest::newRow("duration: 30 s") << "duration" << 0.5 << "30s";
        QTest::newRow("duration: 90 s") << "duration" << 1.5 << "1 min 30s";
        // 3725 s is 3600 + 120 + 5, so hours, minutes and seconds all appear. With seconds left
        // over the minutes are written "min", while whole minutes past an hour use the short "m"
        // of the rows below.
        QTest::newRow("duration: 3725 s") << "duration" << 3725.0 / 60 << "1h 2 min 5s";
        // 3605 s has no whole minutes after the hour, and the zero part is left out instead of
        // printing "0 min" in the middle.
        QTest::newRow("duration: 3605 s") << "duration" << 3605.0 / 60 << "1h 5s";
        QTest::newRow("duration: 45 min") << "duration" << 45.0 << "45 min";
        QTest::newRow("duration: 60 min") << "duration" << 60.0 << "1h 0m";
        QTest::newRow("duration: 61 min") << "duration" << 61.0 << "1h 1m";
        QTest::newRow("duration: 120 min") << "duration" << 120.0 << "2h 0m";
    }

    void formats()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, text);
        // The last branch takes every format name other than the two tested for, so a new kind of
        // row needs its own branch or it is checked against the duration text.
        if (format == QLatin1String("number"))
            QCOMPARE(insightsNumberText(value), text);
        else if (format == QLatin1String("minutes"))
            QCOMPARE(insightsMinutesText(value), text);
        else
            QCOMPARE(assetInsightsDuration(value), text);
    }

    void datesAndTimestamps()
    {
        QCOMPARE(insightsDateText(QDate(2024, 3, 5)), QStringLiteral("05/03/2024"));
        // 23:30 UTC on 5 March is 09:30 the next morning ten hours ahead.
        const QDateTime late(QDate(2024, 3, 5), QTime(23, 30), Qt::UTC);
        // Brisbane keeps UTC+10 all year, so the expected text does not depend on a
        // daylight-saving rule. The zone is passed in, which keeps the result apart from the
        // machine's own zone.
        const QTimeZone ahead("Australia/Brisbane");
        QCOMPARE(insightsTimestampText(late, InsightsTimestampForm::Panel, ahead),
                 QStringLiteral("06/03/2024 09:30 (local time)"));
        QCOMPARE(insightsTimestampText(late, InsightsTimestampForm::Table, ahead), QStringLiteral("06/03/2024 09:30"));
        // Los Angeles is still on UTC-8 on 5 March 2024, so 23:30 UTC becomes 15:30 on the same
        // day. Together with the Brisbane case this shows the date being taken after conversion,
        // not before.
        QCOMPARE(insightsTimestampText(late, InsightsTimestampForm::Table, QTimeZone("America/Los_Angeles")),
                 QStringLiteral("05/03/2024 15:30"));
    }

    // A segment needs values on two neighbouring calendar days, while a dot needs only its own
    // value. Days 1, 2 and 4 therefore give one segment but three dots: the gap is judged by date,
    // not by position in the list.
    void lineBreaksAtMissingDays_data()
    {
        QTest::addColumn<QList<AssetInsightsChartPoint>>("points");
        QTest::addColumn<int>("segments");
        QTest::addColumn<int>("dots");
        QTest::newRow("days 1, 2 and 4: one segment, day 4 alone")
            << QList<AssetInsightsChartPoint>{{march1, {10}}, {march1.addDays(1), {20}}, {march1.addDays(3), {30}}}
            << 1 << 3;
        QTest::newRow("a null on day 2 leaves days 1 and 3 alone")
            << QList<AssetInsightsChartPoint>{{march1, {10}}, {march1.addDays(1), {std::nullopt}},
                                              {march1.addDays(2), {30}}}
            << 0 << 2;
        QTest::newRow("an empty record breaks the line too")
            << QList<AssetInsightsChartPoint>{{march1, {10}}, {march1.addDays(1), {}}, {march1.addDays(2), {30}}}
            << 0 << 2;
        QTest::newRow("three days in a row") << QList<AssetInsightsChartPoint>{
            {march1, {10}}, {march1.addDays(1), {20}}, {march1.addDays(2), {30}}} << 2 << 3;
    }

    void lineBreaksAtMissingDays()
    {
        QFETCH(QList<AssetInsightsChartPoint>, points);
        QFETCH(int, segments);
        QFETCH(int, dots);
        // The window runs five days although the points stop sooner, so slots come from the from
        // and to dates and not from the number of records. A width of 508 less 4 px on each side
        // leaves 500 px to share.
        const AssetInsightsChartScene scene = insightsChartScene(chart(march1, march1.addDays(4), points), {508, 140});
        QCOMPARE(scene.segments.size(), segments);
        QCOMPARE(scene.dots.size(), dots);
        QCOMPARE(scene.grid.size(), 5);
        // Five slots of 100 px from x = 4: each dot sits in the middle of its day's slot.
        for (const QPointF& dot : scene.dots)
            QCOMPARE(std::fmod(dot.x() - 4, 100.0), 50.0);
    }

    // With a height of 140 and 4 px kept free above and below, values map onto the 132 px between
    // y = 136 for zero and y = 4 for the top. A value v lands at 136 - 132 * v / top.
    void lineScale()
    {
        // A fixed top clamps higher values onto the top line; a derived top is the largest sum.
        AssetInsightsChartScene scene =
            insightsChartScene(chart(march1, march1.addDays(1), {{march1, {120}}, {march1.addDays(1), {50}}}, true, 100),
                               {108, 140});
        // 120 against a fixed top of 100 would land at y = -22.4, outside the canvas, and is held
        // at 4 instead. The 50 of the next day lands halfway, at y = 70.
        QCOMPARE(scene.dots.at(0).y(), 4.0);
        QCOMPARE(scene.dots.at(1).y(), 136 - 132 * 0.5);
        scene = insightsChartScene(chart(march1, march1.addDays(1), {{march1, {40}}, {march1.addDays(1), {10}}}),
                                   {108, 140});
        // Without a fixed top the largest value, 40, becomes the top. The 10 of the second day is
        // a quarter of it and lands at 136 - 33 = 103.
        QCOMPARE(scene.dots.at(0).y(), 4.0);
        QCOMPARE(scene.dots.at(1).y(), 136 - 132 * 0.25);
        // Grid lines are ordered from the bottom up and span the plot area only, from x = 4 to x =
        // 104 on a canvas 108 px wide.
        QCOMPARE(scene.grid.first(), QLineF(4, 136, 104, 136));
        QCOMPARE(scene.grid.last(), QLineF(4, 4, 104, 4));
    }

    // The bar width is seven tenths of a day's slot, held between 1 and 20 px. One day on 400 px
    // would give 280, so 20 applies; 92 days on 100 px would give about 0.76, so 1 applies; 7 days
    // on 100 px give 10 without either limit.
    void stackedBars_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("barWidth");
        QTest::newRow("one day: at most 20 px") << 1 << 400.0 << 20.0;
        QTest::newRow("92 days on a narrow screen: at least 1 px") << 92 << 100.0 << 1.0;
        QTest::newRow("7 days: seven tenths of a slot") << 7 << 100.0 << 10.0;
    }

    void stackedBars()
    {
        QFETCH(int, days);
        QFETCH(double, width);
        QFETCH(double, barWidth);
        const QDate last = march1.addDays(days - 1);
        // Only the last day has a record, so a bar drawn in the wrong slot shows up in the centre
        // check. The 8 px added to the width are the two side margins, which leaves exactly the
        // row's width for the plot.
        const AssetInsightsChartScene scene =
            insightsChartScene(chart(march1, last, {{last, {30, std::nullopt, 10}}}, false), {width + 8, 140});
        // Three values but two bars: the null in the middle draws nothing, yet it keeps its place,
        // so the 10 after it is still series 2 and not series 1.
        QCOMPARE(scene.bars.size(), 2);
        // The first value sits on the bottom line, the next on it, in its own series' colour.
        QCOMPARE(scene.bars.at(0).series, 0);
        QCOMPARE(scene.bars.at(1).series, 2);
        QCOMPARE(scene.bars.at(0).rect.bottom(), 136.0);
        // The derived top is the day's sum, 30 + 10 = 40. The first bar takes 30/40 of 132 px,
        // which is 99, and runs from 136 up to 37; the second takes the other 33 px and ends on
        // the top line at 4.
        QCOMPARE(scene.bars.at(0).rect.height(), 132 * 0.75);
        QCOMPARE(scene.bars.at(1).rect.bottom(), scene.bars.at(0).rect.top());
        QCOMPARE(scene.bars.at(1).rect.top(), 4.0);
        QCOMPARE(scene.bars.at(0).rect.width(), barWidth);
        // The middle of the last slot is half a slot short of the right edge. For 7 days on 100 px
        // that is 6.5 * 100 / 7 + 4, about 96.9.
        QCOMPARE(scene.bars.at(0).rect.center().x(), (days - 0.5) * width / days + 4);
    }

    void emptyCharts()
    {
        // Only empty or null values: no bars, and the top of 1 keeps the grid.
        AssetInsightsChartScene scene =
            insightsChartScene(chart(march1, march1.addDays(2), {{march1, {}}, {march1.addDays(1), {std::nullopt}}}, false),
                               {300, 140});
        QVERIFY(scene.bars.isEmpty());
        QCOMPARE(scene.grid.size(), 5);
        // An end before the start takes no space and draws nothing; so does a canvas of 8 px.
        const AssetInsightsChartInput backwards = chart(march1.addDays(1), march1, {{march1, {1}}});
        // The single point lies on the window's end date, so it is the reversed window, not a lack
        // of data, that empties the result. Neither the scene nor the messages may count a
        // negative number of days.
        QVERIFY(insightsChartScene(backwards, {300, 140}).grid.isEmpty());
        QVERIFY(insightsChartDayMessages(backwards).isEmpty());
        // The two 4 px margins use up the whole 8 px, which leaves no width to divide into slots.
        QVERIFY(insightsChartScene(chart(march1, march1, {{march1, {1}}}), {8, 140}).grid.isEmpty());
    }

    void dayTooltips()
    {
        const AssetInsightsChartInput input = chart(march1, march1.addDays(2),
                                                  {{march1, {12.5, std::nullopt}},
                                                   {march1.addDays(2), {1}},
                                                   {march1.addDays(2), {3, 4}}});
        // There is one message for each day of the window, not for each record, so the list can be
        // indexed by day offset. A null value inside a record reads "No reading", while a day with
        // no record at all gets a single line about the missing summary.
        const QStringList messages = insightsChartDayMessages(input);
        QCOMPARE(messages.size(), 3);
        QCOMPARE(messages.at(0), QStringLiteral("01/03/2024\nA: 12.5 L\nB: No reading"));
        QCOMPARE(messages.at(1), QStringLiteral("02/03/2024\nNo daily summary available"));
        // A later record of the same day replaces the earlier one.
        QCOMPARE(messages.at(2), QStringLiteral("03/03/2024\nA: 3 L\nB: 4 L"));
    }

    void paintsEveryShape()
    {
        const AssetInsightsChartInput input = chart(march1, march1.addDays(1), {{march1, {10}}, {march1.addDays(1), {20}}});
        QImage image(208, 140, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        // The same input goes to both calls: the scene holds only positions and series numbers,
        // and the painter takes the colours from the input.
        paintInsightsChart(painter, insightsChartScene(input, image.size()), input, Qt::black);
        // Painting is ended before the pixels are read, so the drawing is complete and the painter
        // no longer holds the image.
        painter.end();
        // The top grid line, and the second day's dot at its value (20 of 20: the top).
        QCOMPARE(image.pixelColor(20, 136), QColor(Qt::black));
        // Two slots of 100 px put the second day's centre at 4 + 150 = 154. Full red rules out the
        // black grid line that runs through the same point, and low green rules out the white
        // background; the loose limit on green leaves room for blended edges.
        QCOMPARE(image.pixelColor(154, 4).red(), 255);
        QVERIFY(image.pixelColor(154, 4).green() < 128);
    }

    void utilisationTable()
    {
        // Handed over oldest first, while the table has to list the newest day first, so the rows
        // below come back in the opposite order.
        AssetUtilisationDay older{QDate(2024, 3, 3), 90, 1.5, 0, QStringLiteral("daily_rollup"),
                                  QDateTime(QDate(2024, 3, 3), QTime(23, 30), Qt::UTC)};
        // 0.01 min is 0.6 s and shows as "1s". A day without a last reading gets a dash in the
        // final cell, which keeps the cell count equal to the column count.
        AssetUtilisationDay today{QDate(2024, 3, 12), 0.01, 0, 45, QStringLiteral("live_reconstruction"), std::nullopt};
        const QList<AssetUtilisationTableRow> rows =
            assetUtilisationTableRows({older, today}, QTimeZone("Australia/Brisbane"));
        QCOMPARE(rows.size(), 2);
        // Keys use the plain month and day numbers without leading zeros, unlike the dates shown
        // in the cells. Anything that looks rows up by key must build it the same way.
        QCOMPARE(rows.at(0).key, QStringLiteral("asset-utilisation-day-2024-3-12"));
        QCOMPARE(rows.at(0).cells,
                 QStringList({"12/03/2024", "1s", "0 min", "45 min", "Current day reconstructed from telemetry", "—"}));
        QCOMPARE(rows.at(1).key, QStringLiteral("asset-utilisation-day-2024-3-3"));
        // The timestamp is converted to the given zone, so its cell can show 4 March in the row of
        // 3 March. The row's own date is a calendar day and is not shifted.
        QCOMPARE(rows.at(1).cells,
                 QStringList({"03/03/2024", "1h 30m", "1 min 30s", "0 min", "Daily platform summary", "04/03/2024 09:30"}));
        QCOMPARE(assetUtilisationTableColumns().size(), rows.at(0).cells.size());
    }

    // The definitions are JSON text because the type of each number matters: a quoted "150" or
    // "900" does not count as a number, and 150.0 has to keep its decimal.
    void idleDefinition_data()
    {
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("client default")
            << R"({"radius_m": 150, "min_minutes": 5})"
            << "Client default idling: ignition on within a 150 m radius for at least 5 min. Device overrides may apply.";
        // The threshold is a string, so the RPM sentence cannot be used and the default wording
        // stands in. The note about device overrides is dropped here because a strategy is named;
        // it appears in the rows that have none.
        QTest::newRow("rpm without a numeric threshold")
            << R"({"radius_m": 150, "min_minutes": 5, "asset_strategy": "rpm", "asset_rpm_threshold": "900"})"
            << "Client default idling: ignition on within a 150 m radius for at least 5 min.";
        QTest::newRow("the effective radius wins")
            << R"({"radius_m": 150, "effective_asset_radius_m": 200, "min_minutes": 5})"
            << "Client default idling: ignition on within a 200 m radius for at least 5 min. Device overrides may apply.";
        QTest::newRow("configured radius keeps a sent decimal")
            << R"({"radius_m": 150.0, "min_minutes": 2.5, "asset_strategy": "radius"})"
            << "Configured idling: ignition on within a 150.0 m radius for at least 2.5 min.";
        QTest::newRow("rpm")
            << R"({"radius_m": 150, "min_minutes": 5, "asset_strategy": "rpm", "asset_rpm_threshold": 800})"
            << "Configured idling: ignition on with RPM at or below 800 rpm for at least 5 min.";
        // The effective minutes win over the plain ones, 3 over 5, just as the effective radius
        // does. The radius still appears because this sentence names it as the fallback.
        QTest::newRow("movement")
            << R"({"radius_m": 100, "effective_asset_min_minutes": 3, "min_minutes": 5, "asset_strategy": "movement"})"
            << "Configured idling: ignition on with no movement for at least 3 min; a missing movement flag uses the "
               "100 m radius fallback.";
        QTest::newRow("no number") << R"({"radius_m": "150", "min_minutes": 5})"
                                   << "Idling uses the platform’s configured detection rules.";
        // The effective key wins by being present, not by being usable: null is not skipped in
        // favour of 150, so no radius is known and the general sentence is used.
        QTest::newRow("an effective radius that is no number hides the plain one")
            << R"({"radius_m": 150, "effective_asset_radius_m": null, "min_minutes": 5})"
            << "Idling uses the platform’s configured detection rules.";
    }

    void idleDefinition()
    {
        QFETCH(QString, definition);
        QFETCH(QString, sentence);
        QCOMPARE(insightsIdleDefinition(Json::parse(definition.toStdString())), sentence);
    }

    void tiles()
    {
        AssetFuelInsights fuel;
        // Litres and tank level are separate: switching litres off turns the first tile to
        // "Unavailable", while the level tile still shows its percentage.
        fuel.litresAvailable = false;
        fuel.levelMode = QStringLiteral("pct");
        fuel.latestLevel = 55;
        const QList<AssetInsightsTile> fuelTiles = fuelInsightsTiles(fuel);
        QCOMPARE(fuelTiles.at(0).value, QStringLiteral("Unavailable"));
        QVERIFY(fuelTiles.at(0).muted());
        QCOMPARE(fuelTiles.at(3).value, QStringLiteral("55 %"));
        QVERIFY(!fuelTiles.at(3).muted());
        // Left at its defaults to stand for a window with no use at all. The first tile then shows
        // a true zero, while the fourth has nothing to report and says so in words.
        AssetUtilisationInsights use;
        const QList<AssetInsightsTile> useTiles = utilisationInsightsTiles(use);
        // "0 min" holds a digit and is coloured; no engine-on time is muted.
        QCOMPARE(useTiles.at(0).value, QStringLiteral("0 min"));
        QVERIFY(!useTiles.at(0).muted());
        QCOMPARE(useTiles.at(3).value, QStringLiteral("No engine-on time"));
        QVERIFY(useTiles.at(3).muted());
    }

    void dayCards()
    {
        AssetFuelInsights fuel;
        fuel.levelMode = QStringLiteral("pct");
        // The first row has litres and a level, with no refuelled reading. The second stores 30
        // litres but has its availability flag off, and the flag wins: its card says "unavailable"
        // and not "30 L".
        fuel.rows = {{QDate(2024, 3, 4), 20.5, std::nullopt, 0, 55, 1, 0, true,
                      QDateTime(QDate(2024, 3, 4), QTime(23, 30), Qt::UTC)},
                     {QDate(2024, 3, 5), 30, 0, 0, std::nullopt, 0, 2, false, std::nullopt}};
        const QList<AssetInsightsDayCard> cards = fuelInsightsDayCards(fuel, QTimeZone("Australia/Brisbane"));
        QCOMPARE(cards.size(), 2);
        // Newest first; a day without litres has no drain line.
        QCOMPARE(cards.at(0).title, QStringLiteral("05/03/2024"));
        QCOMPARE(cards.at(0).lines, QStringList({"Consumed unavailable · Refuelled unavailable",
                                                 "0 refuel events · 2 suspected drain events", "Tank level no reading"}));
        // A drain of 0 L is a known value and keeps its line, unlike on the other card. The
        // last-reading line likewise appears only where there is a timestamp, here shifted into
        // the next day by the ten-hour offset.
        QCOMPARE(cards.at(1).lines,
                 QStringList({"Consumed 20.5 L · Refuelled no reading", "1 refuel events · 0 suspected drain events",
                              "Suspected drain 0 L", "Tank level 55 %", "Last reading 05/03/2024 09:30 (local time)"}));
        AssetEnergyInsights energy;
        // The expected lines show which number is which: 20 is the minimum, the empty one the
        // maximum, 55.26 the average, 60 the last level and 48 the number of readings. The average
        // is rounded to one decimal, 55.3.
        energy.rows = {{QDate(2024, 3, 4), 20, std::nullopt, 55.26, 60, 48, std::nullopt}};
        QCOMPARE(batteryInsightsDayCards(energy).at(0).lines,
                 QStringList({"Last 60 % · Minimum 20 % · Maximum No reading", "Sample average 55.3 % · 48 readings"}));
    }

    // The first day has 20 litres consumed and a level of 55, two different numbers, so the first
    // value alone tells which series the chart picked.
    void fuelChartFollowsTheLevelMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("fixedTop");
        QTest::addColumn<QString>("firstValue");
        QTest::newRow("no level mode: consumed litres") << "" << "Consumed" << false << "20";
        QTest::newRow("litres: the level, derived scale") << "l" << "Tank level" << false << "55";
        QTest::newRow("percent: the level out of 100") << "pct" << "Tank level" << true << "55";
    }

    void fuelChartFollowsTheLevelMode()
    {
        QFETCH(QString, mode);
        NativeAssetInsights insights;
        insights.window = {march1, march1.addDays(2), QStringLiteral("UTC")};
        // For the empty mode the field is left untouched, so the row tests the default state and
        // not an empty string that was assigned.
        if (!mode.isEmpty())
            insights.fuel.levelMode = mode;
        insights.fuel.rows = {{march1, 20, 0, 0, 55, 0, 0, true, std::nullopt},
                              {march1.addDays(1), 30, 0, 0, std::nullopt, 0, 0, false, std::nullopt}};
        const AssetInsightsChartInput input = fuelInsightsChart(insights, Qt::blue);
        QFETCH(QString, label);
        QFETCH(bool, fixedTop);
        QFETCH(QString, firstValue);
        QCOMPARE(input.seriesLabels, QStringList{label});
        QCOMPARE(input.maxValue.has_value(), fixedTop);
        QCOMPARE(insightsNumberText(input.points.at(0).values.at(0).value()), firstValue);
        // A day whose litres are unavailable is a gap in the consumed line.
        if (mode.isEmpty())
            QVERIFY(!input.points.at(1).values.at(0));
    }

    void pickerChoosesARange()
    {
        AssetDateRangePicker picker;
        AssetDateRange closed;
        int answers = 0;
        // The options are the first and last day on offer, the start and end chosen beforehand,
        // and the help text. The last day, 20 March, falls in the month shown, which is why there
        // is no later month to turn to.
        picker.open({QDate(2000, 1, 1), QDate(2024, 3, 20), QDate(2024, 3, 1), QDate(2024, 3, 7),
                     QStringLiteral("Choose up to 92 calendar days")},
                    [&](AssetDateRange range) {
                        ++answers;
                        closed = range;
                    });
        QVERIFY(picker.isOpen());
        QCOMPARE(picker.startText(), QStringLiteral("01/03/2024"));
        QCOMPARE(picker.monthTitle(), QStringLiteral("March 2024"));
        QVERIFY(!picker.laterMonth());
        // A tap starts again; a tap before the start moves it; the next ends the range.
        picker.tapDay(2024, 3, 10);
        QCOMPARE(picker.endText(), QString());
        picker.tapDay(2024, 3, 4);
        QCOMPARE(picker.startText(), QStringLiteral("04/03/2024"));
        picker.tapDay(2024, 3, 21); // after the last day: not offered
        QCOMPARE(picker.endText(), QString());
        picker.tapDay(2024, 3, 12);
        QCOMPARE(picker.rangeTitle(), QStringLiteral("4 Mar 2024 – 12 Mar 2024"));
        QVERIFY(picker.dayRole(2024, 3, 8) & AssetDateRangePicker::Inside);
        QVERIFY(!(picker.dayRole(2024, 3, 21) & AssetDateRangePicker::Selectable));
        picker.save();
        QCOMPARE(answers, 1);
        QCOMPARE(closed, AssetDateRange(std::make_pair(QDate(2024, 3, 4), QDate(2024, 3, 12))));
        QVERIFY(!picker.isOpen());
        // Once closed, neither save nor dismiss may answer again: the callback runs once for each
        // opening, and the count stays at 1.
        picker.save();
        picker.dismiss();
        QCOMPARE(answers, 1);
    }

    void pickerTypedDays_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("startError");
        QTest::addColumn<QString>("endError");
        QTest::newRow("day before month") << "5/3/2024" << "09/03/2024" << "" << "";
        QTest::newRow("an end before the start")
            << "09/03/2024" << "05/03/2024" << "" << "Choose the end date after the start date.";
        // Text is read as day, month, year with no guessing, so 03/15/2024 would need a fifteenth
        // month and is refused instead of being swapped round.
        QTest::newRow("month before day is no date") << "03/15/2024" << "" << "Invalid format." << "";
        QTest::newRow("trailing text") << "05/03/2024x" << "" << "Invalid format." << "";
        QTest::newRow("before the first day") << "31/12/1999" << "" << "Out of range." << "";
        QTest::newRow("after today") << "05/03/2024" << "21/03/2024" << "" << "Out of range.";
    }

    void pickerTypedDays()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, startError);
        QFETCH(QString, endError);
        AssetDateRangePicker picker;
        AssetDateRange closed;
        picker.open({QDate(2000, 1, 1), QDate(2024, 3, 20), {}, {}, QString()},
                    [&](AssetDateRange range) { closed = range; });
        picker.typeStart(start);
        picker.typeEnd(end);
        QCOMPARE(picker.startError(), startError);
        QCOMPARE(picker.endError(), endError);
        // An error on either side blocks saving, and calling save anyway must hand over no range,
        // so closed stays empty.
        const bool valid = startError.isEmpty() && endError.isEmpty();
        QCOMPARE(picker.canSave(), valid);
        picker.save();
        QCOMPARE(closed.has_value(), valid);
        if (valid)
            QCOMPARE(closed->second, end.isEmpty() ? closed->first : *AssetDateRangePicker::parseDate(end));
    }

    void pickerOpenedAgainDismissesTheFirst()
    {
        AssetDateRangePicker picker;
        QList<bool> answers;
        const AssetDateRangePicker::Options options{QDate(2000, 1, 1), QDate(2024, 3, 20), QDate(2024, 3, 1),
                                                    QDate(2024, 3, 2), QString()};
        // The second open answers the first caller with no range before taking over, so a caller
        // is not left waiting. That gives false first, then true from the save.
        picker.open(options, [&](AssetDateRange range) { answers.append(range.has_value()); });
        picker.open(options, [&](AssetDateRange range) { answers.append(range.has_value()); });
        picker.save();
        QCOMPARE(answers, (QList<bool>{false, true}));
    }

    void insightsPanelTakesUpTo92Days_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<bool>("taken");
        // Both ends count: 31 + 29 + 31 days for January to March, plus 1 April, make 92. The row
        // below starts one day earlier and makes 93.
        QTest::newRow("1 January to 1 April of a leap year: 92 days") << QDate(2024, 1, 1) << QDate(2024, 4, 1) << true;
        QTest::newRow("one day more") << QDate(2023, 12, 31) << QDate(2024, 4, 1) << false;
        QTest::newRow("31 days") << QDate(2024, 3, 1) << QDate(2024, 3, 31) << true;
    }

    void insightsPanelTakesUpTo92Days()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(bool, taken);
        // Built from local time, so that today is 2 April in whatever zone the test runs. The
        // clock is declared before the panel and so outlives it.
        FakeClock clock(QDateTime(QDate(2024, 4, 2), QTime(9, 0), Qt::LocalTime).toMSecsSinceEpoch());
        NativeAssetInsightsPanelState panel(clock);
        panel.setActive(true);
        panel.chooseDates();
        QCOMPARE(panel.picker()->helpText(), QStringLiteral("Choose up to 92 calendar days"));
        // The panel starts with seven days that include today: 27 March to 2 April.
        QCOMPARE(panel.picker()->startText(), QStringLiteral("27/03/2024"));
        panel.picker()->typeStart(insightsDateText(start));
        panel.picker()->typeEnd(insightsDateText(end));
        panel.picker()->save();
        // A range that is too long leaves the old dates in place and sets the error; it is neither
        // shortened nor partly taken.
        QCOMPARE(panel.from(), taken ? start : QDate(2024, 3, 27));
        QCOMPARE(panel.to(), taken ? end : QDate(2024, 4, 2));
        QCOMPARE(panel.error(), taken ? QString() : QStringLiteral("Choose a date range of up to 92 calendar days."));
    }

    void overtakenPickerChangesNothing_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("tab hidden") << "hide";
        QTest::newRow("another preset") << "preset";
        QTest::newRow("dismissed") << "dismiss";
    }

    void overtakenPickerChangesNothing()
    {
        QFETCH(QString, meanwhile);
        FakeClock clock(QDateTime(QDate(2024, 4, 2), QTime(9, 0), Qt::LocalTime).toMSecsSinceEpoch());
        // Both panels have to follow the same rule, so the body runs once for each. Fresh objects
        // in each pass keep one panel's picker from affecting the other's.
        for (const bool activity : {false, true}) {
            NativeAssetInsightsPanelState insights(clock);
            NativeAssetActivityPanelState timeline(clock, {});
            // The cast gives both arms of the conditional one common type. From here on
            // chooseDates, preset and error are reached by name through the meta-object, so
            // renaming one breaks this test at run time and not at compile time.
            QObject* panel = activity ? static_cast<QObject*>(&timeline) : &insights;
            AssetDateRangePicker* picker = activity ? timeline.picker() : insights.picker();
            const auto setActive = [&](bool on) { activity ? timeline.setActive(on) : insights.setActive(on); };
            setActive(true);
            QVERIFY(QMetaObject::invokeMethod(panel, "chooseDates"));
            picker->tapDay(2024, 3, 10);
            picker->tapDay(2024, 3, 12);
            if (meanwhile == QLatin1String("hide")) {
                // Going straight back to active shows that hiding the tab ends the picker's claim
                // for good; the save that follows must not bring the picked days back.
                setActive(false);
                setActive(true);
            } else if (meanwhile == QLatin1String("preset")) {
                QVERIFY(QMetaObject::invokeMethod(panel, "preset", Q_ARG(int, 7)));
            }
            if (meanwhile == QLatin1String("dismiss"))
                picker->dismiss();
            else
                picker->save();
            QVERIFY(!picker->isOpen());
            if (activity) {
                // 1 is the preset the timeline starts with, so the value changes only where the
                // test itself chose 7.
                QCOMPARE(timeline.presetDays(), meanwhile == QLatin1String("preset") ? 7 : 1);
                QVERIFY(!timeline.window() || timeline.window()->start().date() != QDate(2024, 3, 10));
            } else {
                // The seven-day preset gives the same start as the initial range, 27 March, so one
                // expected date serves all three rows.
                QCOMPARE(insights.from(), QDate(2024, 3, 27));
            }
            QCOMPARE(panel->property("error").toString(), QString());
        }
    }

    void activityPanelTakesUpTo31Days_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<bool>("taken");
        QTest::newRow("the 1st to the 31st") << QDate(2024, 1, 1) << QDate(2024, 1, 31) << true;
        QTest::newRow("the 1st to the 1st of the next month") << QDate(2024, 1, 1) << QDate(2024, 2, 1) << false;
        // Sydney moves its clocks back on 7 April 2024: calendar days count, not hours.
        QTest::newRow("across a daylight-saving change") << QDate(2024, 3, 9) << QDate(2024, 4, 8) << true;
    }

    void activityPanelTakesUpTo31Days()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(bool, taken);
        // Has to come before the clock and the panel, because every local time below is worked out
        // in the current zone. Declared first, it is also destroyed last, so the zone is restored
        // only after the panel is gone.
        const InSydney sydney;
        FakeClock clock(QDateTime(QDate(2024, 4, 10), QTime(9, 0), Qt::LocalTime).toMSecsSinceEpoch());
        NativeAssetActivityPanelState panel(clock, {});
        panel.setActive(true);
        panel.preset(7);
        // Seven days including today, 10 April, begin at local midnight on the 4th.
        QCOMPARE(panel.window()->start(), QDateTime(QDate(2024, 4, 4), QTime(0, 0), Qt::LocalTime));
        panel.chooseDates();
        QCOMPARE(panel.picker()->helpText(), QStringLiteral("Choose up to 31 calendar days"));
        QCOMPARE(panel.picker()->startText(), QStringLiteral("04/04/2024"));
        QCOMPARE(panel.picker()->endText(), QStringLiteral("10/04/2024"));
        panel.picker()->typeStart(insightsDateText(start));
        panel.picker()->typeEnd(insightsDateText(end));
        panel.picker()->save();
        // Zero means that no preset is in force. A refused range leaves the preset of 7 and its
        // window as they were.
        QCOMPARE(panel.presetDays(), taken ? 0 : 7);
        QCOMPARE(panel.error(), taken ? QString() : QStringLiteral("Choose a range of up to 31 calendar days."));
        QCOMPARE(panel.window()->start().date(), taken ? start : QDate(2024, 4, 4));
        QCOMPARE(panel.window()->end().date(), taken ? end : QDate(2024, 4, 10));
        // The window ends on the last millisecond of its final day, so that whole day is included
        // whether the range was picked or came from the preset.
        QCOMPARE(panel.window()->end().time(), QTime(23, 59, 59, 999));
        // A refresh keeps a picked range; a preset follows the calendar.
        clock.setNowMs(QDateTime(QDate(2024, 4, 11), QTime(9, 0), Qt::LocalTime).toMSecsSinceEpoch());
        panel.refresh();
        QCOMPARE(panel.window()->end().date(), taken ? end : QDate(2024, 4, 11));
    }
};

// Hands the test out as a plain QObject, which is enough because Qt Test finds the slots through
// the meta-object. The class is defined in a source file, so its generated moc code has to be
// included at the end, after the full definition.
std::unique_ptr<QObject> makeAssetInsightsPartsTest()
{
    return std::make_unique<AssetInsightsPartsTest>();
}

} // namespace vantorel

#include "test_asset_insights_parts.moc"
