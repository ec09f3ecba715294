/*
 * Checks how the records of a history become chart series, and how such a series is reduced for
 * drawing and summed up over a time window. Each test makes an AssetHistory in memory from JSON,
 * passes it to the series code and looks at the names, units, points and statistics that come out.
 * Readings in record properties and decoded CAN fields take different routes: the CAN series are
 * sparse in storage, yet must answer just as a series with one stored point per record does. A gap
 * is a point whose value is NaN, which decides how the expected lists are compared. The drawing
 * and statistics tests also ask the same series repeatedly, since it caches its answers.
 */
#include "history_graph/history_graph_tests.h"
#include "history_replay/replay_fixture.h"
#include "live_map/history_graph/history_chart_series.h"

#include <QTest>

#include <charconv>
#include <cmath>
#include <cstring>

// QTest::addColumn() needs a metatype for what a column holds, and these two types stand in the
// data tables below.
Q_DECLARE_METATYPE(vantorel::HistoryChartPoint)
Q_DECLARE_METATYPE(vantorel::HistoryChartStatistics)

namespace vantorel::testing {

using namespace replay_fixture;

namespace {

// Marks a gap in expected values. NaN is unequal to itself under ==, so lists of plain doubles
// that may hold it go through sameValues().
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

/// A history of bare records at t0 + i minutes with these properties, and CAN records at
/// t0 + i minutes + 1 s with these decoded fields (a null entry makes a record without fields).
AssetHistory historyWithChartSeries(const QList<Json>& properties, const QList<Json>& canFields = {})
{
    // The index of an entry is its minute, so a test can work out times without looking at the
    // history. The extra second on CAN records keeps the two kinds apart: CAN entry 3 lies at t0 +
    // 3 min 1 s, plain record 3 at t0 + 3 min.
    QList<Json> features;
    for (qsizetype i = 0; i < properties.size(); ++i)
        features.append(feature(t0 + i * minute, std::nullopt, properties[i]));
    // Made an array from the start, because a default Json is null and would stay null when there
    // are no CAN records.
    Json can = Json::array();
    for (qsizetype i = 0; i < canFields.size(); ++i) {
        Json record{{"id", "c" + std::to_string(i)}, {"record_time", iso(t0 + i * minute + second)}};
        if (!canFields[i].is_null())
            record["can_data_decoded"] = {{"fields", canFields[i]}};
        can.push_back(record);
    }
    // CAN records are handed over beside the features, under their own key, and not as features.
    return historyOf(features, Json{{"canbus_records", can}});
}

// One decoded CAN field. The value is a Json, so a test can pass a number, a text or null; an
// empty measure leads to a series without a unit.
Json reading(Json value, const char* measure = "")
{
    return Json{{"value", std::move(value)}, {"measure", measure}};
}

// Returns a borrowed pointer, kept alive by the list, so the caller has to hold on to the list
// while using it. The result is null when no series has the name, which some tests check for.
const HistoryChartSeries* named(const HistoryChartSeriesList& list, const QString& name)
{
    for (const auto& series : list)
        if (series->name() == name)
            return series.get();
    return nullptr;
}

// Gaps stay in the result as NaN, so position i still belongs to record i.
QList<double> valuesOf(const HistoryChartSeries& series)
{
    QList<double> out;
    for (const HistoryChartPoint& point : series.points())
        out.append(point.value);
    return out;
}

/// Equal lists where NaN equals NaN.
bool sameValues(const QList<double>& a, const QList<double>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))))
            return false;
    return true;
}

// The values jump about instead of rising: 0, 37, 74, then 111 % 101 = 10, then 47. As 37 and 101
// share no factor, a value comes back only after 101 points, so a point that is lost or swapped
// shows up in a comparison.
QList<HistoryChartPoint> linePoints(int count, HistoryTimeUs step = second)
{
    QList<HistoryChartPoint> out;
    for (int i = 0; i < count; ++i)
        out.append({t0 + i * step, double((i * 37) % 101)});
    return out;
}

} // namespace

// Qt Test calls the private slots in turn. A slot whose name ends in _data fills a table, and the
// slot of the same name without that ending then runs once for each row, fetching its values with
// QFETCH.
class HistoryChartSeriesTest : public QObject
{
    Q_OBJECT

private slots:
    void aHistoryWithoutReadingsHasNoSeries()
    {
        // Neither property is a reading that can be charted, so the list is empty rather than
        // holding series made of gaps.
        const AssetHistory history = historyWithChartSeries({Json{{"fix_status", 2}}, Json{{"note", "x"}}});
        QVERIFY(historySeries(history).isEmpty());
    }

    // A voltage above 100 is taken as millivolts and divided by 1000: 12600 becomes 12.6 V and
    // 100.5 becomes 0.1005 V, while exactly 100 is left as volts. The rule is for voltages only,
    // as the 250 °C row shows.
    void recordSeries_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("expected");
        QTest::newRow("millivolts") << QByteArray("external_voltage") << QByteArray("12600")
                                    << QStringLiteral("External voltage") << QStringLiteral("V") << 12.6;
        QTest::newRow("volts") << QByteArray("external_voltage") << QByteArray("12.6")
                               << QStringLiteral("External voltage") << QStringLiteral("V") << 12.6;
        QTest::newRow("100 stays") << QByteArray("battery_voltage") << QByteArray("100")
                                   << QStringLiteral("Internal battery") << QStringLiteral("V") << 100.0;
        QTest::newRow("100.5 is millivolts") << QByteArray("battery_voltage") << QByteArray("100.5")
                                             << QStringLiteral("Internal battery") << QStringLiteral("V") << 0.1005;
        // A text is trimmed and read as a number first, then scaled like one: " 4100 " becomes 4.1
        // V.
        QTest::newRow("millivolts as text") << QByteArray("battery_voltage") << QByteArray("\" 4100 \"")
                                            << QStringLiteral("Internal battery") << QStringLiteral("V") << 4.1;
        QTest::newRow("temperature not scaled") << QByteArray("temperature") << QByteArray("250")
                                                << QStringLiteral("Device temperature") << QStringLiteral("°C")
                                                << 250.0;
        QTest::newRow("negative altitude") << QByteArray("altitude") << QByteArray("-12.25")
                                           << QStringLiteral("Altitude") << QStringLiteral("m") << -12.25;
        QTest::newRow("exponent") << QByteArray("cellular_quality") << QByteArray("8e1")
                                  << QStringLiteral("Cellular signal") << QStringLiteral("%") << 80.0;
        QTest::newRow("analogue without unit") << QByteArray("analogue_input_4") << QByteArray("3")
                                               << QStringLiteral("Analogue input 4") << QString() << 3.0;
    }

    void recordSeries()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, value);
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QFETCH(double, expected);
        // The value is spliced in as raw JSON, so the row itself decides by its quotes whether the
        // record holds a number or a text.
        const Json properties = Json::parse("{\"" + key.toStdString() + "\":" + value.toStdString() + "}");
        // The first record has no such reading. It still gets a point, one without a value, which
        // is why size() is 2 while count() is 1.
        const HistoryChartSeriesList list = historySeries(historyWithChartSeries({Json{{"fix_status", 2}}, properties}));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0]->name(), name);
        QCOMPARE(list[0]->unit(), unit);
        QCOMPARE(list[0]->size(), 2);
        QVERIFY(!list[0]->point(0).hasValue());
        QCOMPARE(list[0]->point(1).time, t0 + minute);
        QCOMPARE(list[0]->point(1).value, expected);
        QCOMPARE(list[0]->count(), 1);
    }

    // Decimals are read to the very bit std::from_chars() gives, whichever way they are read.
    void decimalsReadExactly_data()
    {
        // The rows lie on both sides of 2^53 = 9007199254740992, up to which the digits of a
        // decimal, taken as a whole number, fit a double exactly. The 15 digits of
        // 0.123456789012345 fit, the 17 of 1234567890.1234567 do not. The sign of zero, the
        // smallest positive double and the largest finite one are here too.
        QTest::addColumn<QByteArray>("text");
        for (const char* text : {"0.1", "-0.0", "4.35", "0.3", "2.675", "-12.345678901234", "123456789.012345",
                                 "1234567890.1234567", "0.1234567890123456", "0.123456789012345", "99999999999999.9",
                                 "1e-05", "2.5e+30", "5e-324", "1.7976931348623157e+308"})
            QTest::newRow(text) << QByteArray(text);
    }

    void decimalsReadExactly()
    {
        QFETCH(QByteArray, text);
        double expected = 0;
        QVERIFY(std::from_chars(text.constData(), text.constData() + text.size(), expected).ec == std::errc());
        const AssetHistory history =
            replay_fixture::historyOf({feature(t0, std::nullopt, decodeJson("{\"altitude\":" + text + "}"))});
        // The record keeps the number as typed, so the reader meets this very text.
        const QByteArray kept = history.records().first().propertiesText();
        // The colon and the comma frame the number, so that a longer number with the same
        // beginning does not pass for it.
        QVERIFY2(kept.contains(":" + text + ","), kept.constData());
        const HistoryChartSeriesList list = historySeries(history);
        QCOMPARE(list.size(), 1);
        const double read = list[0]->point(0).value;
        // Compared as bytes because -0.0 == 0.0 holds, and a lost sign would go unnoticed.
        QVERIFY2(std::memcmp(&read, &expected, sizeof read) == 0,
                 qPrintable(QString::number(read, 'g', 17) + QStringLiteral(" against ") + QString::number(expected, 'g', 17)));
    }

    // The key is there in each row but its value is no number. A flag is not read as 1, and blank
    // text is not read as 0.
    void unreadableRecordValuesAreGaps_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("word") << QByteArray("\"high\"");
        QTest::newRow("flag") << QByteArray("true");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("object") << QByteArray("{\"v\":3}");
        QTest::newRow("blank") << QByteArray("\"  \"");
    }

    void unreadableRecordValuesAreGaps()
    {
        QFETCH(QByteArray, value);
        const Json bad = Json::parse("{\"temperature\":" + value.toStdString() + "}");
        // The 21.5 of the second record gives the series a value, so the unreadable first one has
        // to show as a gap within it.
        const HistoryChartSeriesList list = historySeries(historyWithChartSeries({bad, Json{{"temperature", 21.5}}}));
        QCOMPARE(list.size(), 1);
        QVERIFY(sameValues(valuesOf(*list[0]), {nan, 21.5}));
    }

    // Record series follow a fixed table, whichever record names them first: external voltage
    // comes before altitude although it appears only in the second record. CAN fields follow in
    // the order they are met, so Zeta stays ahead of Alpha.
    void seriesComeInTableOrderThenCan()
    {
        const AssetHistory history = historyWithChartSeries(
            {Json{{"analogue_input_1", 1}, {"speed", 40}, {"altitude", 5}}, Json{{"external_voltage", 12000}}},
            {Json{{"Zeta", reading(1)}}, Json{{"Alpha", reading(2)}}});
        QStringList names;
        for (const auto& series : historySeries(history))
            names.append(series->name());
        QCOMPARE(names, (QStringList{"GPS speed", "External voltage", "Altitude", "Analogue input 1", "CAN · Zeta",
                                     "CAN · Alpha"}));
    }

    // Each expected list has one entry per CAN record, with NaN where the record gives the field
    // no usable value.
    void canSeries_data()
    {
        QTest::addColumn<QList<Json>>("fields");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<double>>("expected");
        QTest::addColumn<QString>("unit");
        const Json none;
        // A record that holds only other fields and one with no decoded fields at all both give a
        // gap. The text "82.5" is read as a number, and the blanks around its measure are trimmed.
        QTest::newRow("present in some records")
            << QList<Json>{Json{{"Coolant", reading(80, "°C")}}, Json{{"Other", reading(1)}}, none,
                           Json{{"Coolant", reading("82.5", " °C ")}}}
            << QStringLiteral("CAN · Coolant") << QList<double>{80, nan, nan, 82.5} << QStringLiteral("°C");
        // The unit comes from the last record that holds this field, so gal wins over L. The "x"
        // of the third record belongs to another field and has no say.
        QTest::newRow("last measure decides the unit")
            << QList<Json>{Json{{"Fuel used", reading(3, "L")}}, Json{{"Fuel used", reading(4, "gal")}},
                           Json{{"Other", reading(1, "x")}}}
            << QStringLiteral("CAN · Fuel used") << QList<double>{3, 4, nan} << QStringLiteral("gal");
        // A zero is a gap until the field has shown something else: 0, 1200, 0 becomes NaN, 1200,
        // 0.
        QTest::newRow("zero only counts after a non-zero")
            << QList<Json>{Json{{"Engine RPM", reading(0)}}, Json{{"Engine RPM", reading(1200)}},
                           Json{{"Engine RPM", reading(0)}}}
            << QStringLiteral("CAN · Engine RPM") << QList<double>{nan, 1200, 0} << QString();
        // The -5 is itself read as no data, so it does not make the 0 after it count. The 900
        // comes too late for that zero, as only earlier readings are taken into account.
        QTest::newRow("a no-data reading is not a non-zero one")
            << QList<Json>{Json{{"Engine RPM", Json{{"value", -5}, {"raw", 0}}}}, Json{{"Engine RPM", reading(0)}},
                           Json{{"Engine RPM", reading(900)}}}
            << QStringLiteral("CAN · Engine RPM") << QList<double>{nan, nan, 900} << QString();
        // A word for missing data, the code -40, a null value and a field that is not an object
        // all end as gaps, so only the 90 is left.
        QTest::newRow("no-data words and codes")
            << QList<Json>{Json{{"Coolant Temperature", reading("n/a")}}, Json{{"Coolant Temperature", reading(-40)}},
                           Json{{"Coolant Temperature", reading(90)}}, Json{{"Coolant Temperature", reading(nullptr)}},
                           Json{{"Coolant Temperature", "not a map"}}}
            << QStringLiteral("CAN · Coolant Temperature") << QList<double>{nan, nan, 90, nan, nan} << QString();
        // -273.2 °C lies below absolute zero, -273.15 °C, and is taken as no data.
        QTest::newRow("frozen Celsius") << QList<Json>{Json{{"Probe", reading(-273.2, "°C")}}, Json{{"Probe", reading(4, "°C")}}}
                                        << QStringLiteral("CAN · Probe") << QList<double>{nan, 4}
                                        << QStringLiteral("°C");
        QTest::newRow("text reading without a definition")
            << QList<Json>{Json{{"Gear", reading("D")}}, Json{{"Gear", reading(3)}}} << QStringLiteral("CAN · Gear")
            << QList<double>{nan, 3} << QString();
    }

    void canSeries()
    {
        QFETCH(QList<Json>, fields);
        QFETCH(QString, name);
        QFETCH(QList<double>, expected);
        QFETCH(QString, unit);
        // There are no plain records here, so the times and points can come only from the CAN
        // records.
        const AssetHistory history = historyWithChartSeries({}, fields);
        const HistoryChartSeriesList list = historySeries(history);
        const HistoryChartSeries* series = named(list, name);
        QVERIFY(series);
        QVERIFY(series->isSparse());
        // Sparse describes how the series is stored. To its callers it still has a point for each
        // CAN record, with or without the field.
        QCOMPARE(series->size(), fields.size());
        QVERIFY2(sameValues(valuesOf(*series), expected), qPrintable(name));
        QCOMPARE(series->unit(), unit);
        // The time is right for a gap as well: in the row with three records the last point lies
        // at t0 + 2 min 1 s, though it may have no value.
        QCOMPARE(series->point(fields.size() - 1).time, t0 + (fields.size() - 1) * minute + second);
    }

    void fieldsOfOneGaugeShareTheirNonZeroHistory()
    {
        // "Engine Speed" is an alternative name of "Engine RPM": its 900 lets the later zero count.
        const AssetHistory history = historyWithChartSeries({}, {Json{{"Engine Speed", reading(900)}}, Json{{"Engine RPM", reading(0)}}});
        const HistoryChartSeriesList list = historySeries(history);
        // The 900 does not become a point of this series. It only makes the zero after it count,
        // so the first entry is a gap.
        QVERIFY(sameValues(valuesOf(*named(list, "CAN · Engine RPM")), {nan, 0}));
        // An unrelated field does not help: the zero stays a gap, and with no value left the
        // series is missing from the list.
        const AssetHistory alone = historyWithChartSeries({}, {Json{{"Other", reading(900)}}, Json{{"Engine RPM", reading(0)}}});
        QVERIFY(!named(historySeries(alone), "CAN · Engine RPM"));
    }

    void aFieldWithoutValuesIsNoSeries()
    {
        // "none" is a word for missing data, so Blank has nothing but gaps and is left out, while
        // Kept shows that the record itself was read.
        const AssetHistory history = historyWithChartSeries({}, {Json{{"Blank", reading("none")}, {"Kept", reading(1)}}});
        const HistoryChartSeriesList list = historySeries(history);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list[0]->name(), QStringLiteral("CAN · Kept"));
    }

    // A column keeps its first, lowest, highest and last point in order of time, and a point that
    // fills several of these roles is written once. The window is fixed in buckets() at 100 s from
    // t0, whatever the points cover, so at a width of 2 a column spans 50 s.
    void buckets_data()
    {
        QTest::addColumn<QList<HistoryChartPoint>>("points");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<HistoryChartPoint>>("expected");
        const HistoryTimeUs s = second;
        // Two pixels over 0..100 s: times 0..49 s fall in column 0, 50..99 s in column 1.
        QList<HistoryChartPoint> two;
        for (int i = 0; i < 100; ++i)
            two.append({t0 + i * s, 10.0});
        two[3].value = 2;  // lowest of column 0
        two[7].value = 30; // highest of column 0
        two[60].value = 2;
        two[61].value = 2; // equal lowest: the later one
        // Column 1 gives three points instead of four: its highest value, 10, is last met at 99 s,
        // which is also its last point.
        QTest::newRow("first, lowest, highest, last")
            << two << 2
            << QList<HistoryChartPoint>{{t0, 10}, {t0 + 3 * s, 2}, {t0 + 7 * s, 30}, {t0 + 49 * s, 10},
                                        {t0 + 50 * s, 10}, {t0 + 61 * s, 2}, {t0 + 99 * s, 10}};
        QList<HistoryChartPoint> gapped = two;
        // The gap ends one run and starts another within column 0. The run from 0 to 19 s gives
        // four points, the gap itself is kept so that the line breaks there, and the run from 21
        // to 49 s holds only tens, so just its ends remain.
        gapped[20].value = nan;
        QTest::newRow("a gap splits its column")
            << gapped << 2
            << QList<HistoryChartPoint>{{t0, 10}, {t0 + 3 * s, 2}, {t0 + 7 * s, 30}, {t0 + 19 * s, 10},
                                        {t0 + 20 * s, nan}, {t0 + 21 * s, 10}, {t0 + 49 * s, 10},
                                        {t0 + 50 * s, 10}, {t0 + 61 * s, 2}, {t0 + 99 * s, 10}};
        QList<HistoryChartPoint> flat;
        for (int i = 0; i < 9; ++i)
            flat.append({t0 + i * s, 1});
        // Nine points are more than the four that one pixel takes, so they are reduced. Lowest and
        // highest both fall on the latest equal value, at 8 s, which is the last point too.
        QTest::newRow("equal values: first and the latest") << flat << 1
                                                         << QList<HistoryChartPoint>{{t0, 1}, {t0 + 8 * s, 1}};
        // Eight points do not exceed four for each of two pixels, so they pass through untouched,
        // even though they all lie in column 0.
        QTest::newRow("four a pixel unchanged") << linePoints(8) << 2 << linePoints(8);
    }

    void buckets()
    {
        QFETCH(QList<HistoryChartPoint>, points);
        QFETCH(int, width);
        QFETCH(QList<HistoryChartPoint>, expected);
        QCOMPARE(historyChartBuckets(points, width, t0, 100 * second), expected);
    }

    // The limit is four points for each pixel of width: 300 px take 1,200 points as they are, and
    // 1,201 are reduced.
    void reductionBounds_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("unchanged");
        QTest::newRow("1,000 in 300 px") << 1000 << 300 << true;
        QTest::newRow("1,200 in 300 px") << 1200 << 300 << true;
        QTest::newRow("2,000 in 300 px") << 2000 << 300 << false;
        QTest::newRow("1,201 in 300 px") << 1201 << 300 << false;
    }

    void reductionBounds()
    {
        QFETCH(int, count);
        QFETCH(int, width);
        QFETCH(bool, unchanged);
        const QList<HistoryChartPoint> points = linePoints(count);
        // The window ends exactly on the last point, so that point sits on the right edge.
        const qint64 duration = (count - 1) * second;
        const QList<HistoryChartPoint> reduced = historyChartBuckets(points, width, t0, duration);
        if (unchanged) {
            QCOMPARE(reduced, points);
            return;
        }
        QVERIFY(reduced.size() < points.size());
        QHash<qint64, int> perColumn;
        // Columns are worked out again from the times alone. The last point gives 1.0 * 300 = 300,
        // a key one past the last column, which does no harm to the count.
        for (const HistoryChartPoint& p : reduced)
            ++perColumn[qint64(std::floor(double(p.time - t0) / double(duration) * width))];
        for (auto it = perColumn.cbegin(); it != perColumn.cend(); ++it)
            QVERIFY2(it.value() <= 4, qPrintable(QString::number(it.key())));
        QCOMPARE(reduced.first(), points.first());
        QCOMPARE(reduced.last(), points.last());
        // Each column's extremes survive.
        const auto lowest = std::min_element(points.begin(), points.end(),
                                             [](auto& a, auto& b) { return a.value < b.value; });
        QVERIFY(std::any_of(reduced.begin(), reduced.end(), [&](auto& p) { return p.value == lowest->value; }));
    }

    /// The sparse CAN form draws, counts and reduces as the one-point-per-record form does.
    void sparseSeriesMatchTheirFullForm_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("span");
        // The offsets count from t0, and the 600 CAN records lie one second past each minute. At
        // 40 px there is room for 160 points, so this row reduces; at 1920 px the next one does
        // not.
        QTest::newRow("full, reduced") << 40 << qint64(0) << 600 * minute;
        QTest::newRow("full, wide") << 1920 << qint64(0) << 600 * minute;
        QTest::newRow("middle, reduced") << 10 << 100 * minute + second << 200 * minute;
        // The window starts exactly on record 50 and, 51 minutes on, ends exactly on record 101,
        // so an end that is wrongly left out shows.
        QTest::newRow("ends on records") << 7 << 50 * minute + second << 51 * minute;
        // The window closes 50 minutes before t0, so it holds no points at all.
        QTest::newRow("before everything") << 10 << -100 * minute << 50 * minute;
        // Only record 30 lies inside, at 30 min 1 s, and both fields are missing from it: 30 is
        // divisible by 3, and 30 % 50 is not below 25.
        QTest::newRow("one record") << 10 << 30 * minute << minute;
    }

    void sparseSeriesMatchTheirFullForm()
    {
        QFETCH(int, width);
        QFETCH(qint64, from);
        QFETCH(qint64, span);
        QList<Json> fields;
        for (int i = 0; i < 600; ++i) {
            Json map = Json::object();
            // Sparse is missing from each third record and holds a word for missing data in
            // others, which scatters its gaps. Runs comes in blocks of 25 records with 25 empty
            // ones between, so whole columns can fall into a gap.
            if (i % 3 != 0)
                map["Sparse"] = reading(i % 7 == 0 ? Json("n/a") : Json((i * 13) % 50));
            if (i % 50 < 25)
                map["Runs"] = reading(i);
            fields.append(map);
        }
        const HistoryChartSeriesList list = historySeries(historyWithChartSeries({}, fields));
        QCOMPARE(list.size(), 2);
        const HistoryTimeUs start = t0 + from;
        for (const auto& series : list) {
            // Without this the comparison could pass by setting a dense series against another
            // dense one.
            QVERIFY(series->isSparse());
            // points() writes the sparse form out in full. That list then feeds both the dense
            // twin and the expected drawing.
            const QList<HistoryChartPoint> full = series->points();
            // The same values as a dense series over the same times.
            std::vector<double> values;
            auto times = std::make_shared<std::vector<HistoryTimeUs>>();
            for (const HistoryChartPoint& p : full) {
                times->push_back(p.time);
                values.push_back(p.value);
            }
            const HistoryChartSeries dense(series->name(), series->unit(), times, values);
            QList<HistoryChartPoint> window;
            // Both ends belong to the window, as they do in statistics().
            for (const HistoryChartPoint& p : full)
                if (p.time >= start && p.time <= start + span)
                    window.append(p);
            // The reference comes from the plain reduction of plain points, so the two forms are
            // held against it and not merely against each other.
            const QList<HistoryChartPoint> expected = historyChartBuckets(window, width, start, span);
            QCOMPARE(series->drawingPoints(width, start, span), expected);
            QCOMPARE(dense.drawingPoints(width, start, span), expected);
            QCOMPARE(series->statistics(start, start + span), dense.statistics(start, start + span));
            QCOMPARE(series->count(), dense.count());
            QCOMPARE(series->minimum(), dense.minimum());
            QCOMPARE(series->average(), dense.average());
        }
    }

    // The four figures are minimum, maximum, average and count. A gap enters none of them: the
    // whole window sums to 23.5 over 5 values, which is 4.7.
    void statistics_data()
    {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<HistoryChartStatistics>("expected");
        // Values 5, gap, 2, 3, 4.5, 9 at minutes 0..5.
        QTest::newRow("whole") << qint64(0) << 5 * minute << HistoryChartStatistics{2, 9, 23.5 / 5, 5};
        QTest::newRow("ends included") << 2 * minute << 4 * minute << HistoryChartStatistics{2, 4.5, 9.5 / 3, 3};
        // Times are in microseconds, so 1 is the smallest step. Widening the window by it takes in
        // nothing new, while narrowing it in the next row loses the values at minutes 2 and 4 and
        // leaves only the 3.
        QTest::newRow("just inside") << 2 * minute - 1 << 4 * minute + 1 << HistoryChartStatistics{2, 4.5, 9.5 / 3, 3};
        QTest::newRow("just outside") << 2 * minute + 1 << 4 * minute - 1 << HistoryChartStatistics{3, 3, 3, 1};
        // A window without values gives default statistics and not an error. That goes for one
        // past the last record and for one whose start lies after its end too.
        QTest::newRow("only the gap") << minute << minute << HistoryChartStatistics{};
        QTest::newRow("after the last") << 6 * minute << 9 * minute << HistoryChartStatistics{};
        QTest::newRow("reversed") << 4 * minute << 2 * minute << HistoryChartStatistics{};
    }

    void statistics()
    {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(HistoryChartStatistics, expected);
        const AssetHistory history = historyWithChartSeries({Json{{"altitude", 5}}, Json::object(), Json{{"altitude", 2}},
                                                  Json{{"altitude", 3}}, Json{{"altitude", 4.5}}, Json{{"altitude", 9}}});
        const HistoryChartSeriesList list = historySeries(history);
        QCOMPARE(list.size(), 1);
        // Asked twice, and again after other windows pushed it out of the cache.
        QCOMPARE(list[0]->statistics(t0 + from, t0 + to), expected);
        QCOMPARE(list[0]->statistics(t0 + from, t0 + to), expected);
        // The starts are one microsecond apart, which makes each of these a window of its own for
        // the cache.
        for (int i = 0; i < 6; ++i)
            list[0]->statistics(t0 + i, t0 + 2 * minute);
        QCOMPARE(list[0]->statistics(t0 + from, t0 + to), expected);
    }

    void drawingPointsFollowTheWindowThroughTheCache()
    {
        const AssetHistory history = historyWithChartSeries({Json{{"altitude", 1}}, Json{{"altitude", 2}}, Json{{"altitude", 3}}});
        const auto series = historySeries(history).first();
        // Seven widths and then a second window ask for more than one entry, and the second round
        // asks for them again. An answer kept under the wrong width or window would come back with
        // the wrong points.
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 7; ++i) {
                const QList<HistoryChartPoint> points = series->drawingPoints(100 + i, t0 + minute, minute);
                QCOMPARE(points, (QList<HistoryChartPoint>{{t0 + minute, 2}, {t0 + 2 * minute, 3}}));
            }
            QCOMPARE(series->drawingPoints(100, t0, minute), (QList<HistoryChartPoint>{{t0, 1}, {t0 + minute, 2}}));
        }
    }

    void aWindowAskedEveryFrameStaysCachedThroughADrag()
    {
        // The overview asks for the same window every frame while the plot's window moves on:
        // it must be drawn once, not again whenever the moving windows fill the cache.
        QList<Json> properties;
        for (int i = 0; i < 50; ++i)
            properties.append(Json{{"altitude", i}});
        const auto series = historySeries(historyWithChartSeries(properties)).first();
        // This copy is held through the loop. QList shares its data between copies, so the buffer
        // stays in use and a fresh drawing cannot land at the same address by chance.
        const QList<HistoryChartPoint> overview = series->drawingPoints(512, t0, 49 * minute);
        for (int frame = 0; frame < 20; ++frame) {
            series->drawingPoints(300, t0 + frame * minute, 10 * minute);
            series->statistics(t0 + frame * minute, t0 + (frame + 10) * minute);
            const QList<HistoryChartPoint> again = series->drawingPoints(512, t0, 49 * minute);
            QCOMPARE(again, overview);
            // Equal points would also come from drawing again. Only the same buffer proves that
            // the list came out of the cache.
            QVERIFY2(again.constData() == overview.constData(), qPrintable(QStringLiteral("drawn again at frame %1").arg(frame)));
        }
    }

    void fullWindow()
    {
        // The last CAN record holds no fields, yet its time still widens the window, to t0 + 3 min
        // 1 s.
        const AssetHistory history =
            historyWithChartSeries({Json::object(), Json{{"speed", 4}}, Json::object()}, {Json{{"A", reading(1)}}, Json{{"A", reading(2)}},
                                                                            Json{{"B", reading(1)}}, Json::object()});
        const HistoryChartSeriesList list = historySeries(history);
        // Records at 0..2 minutes, CAN records at 0..3 minutes and a second.
        QCOMPARE(historyGraphFullWindow(list, history), (HistoryGraphWindow{t0, t0 + 3 * minute + second}));
        // With no series given, only the plain records count and the window ends at 2 minutes.
        QCOMPARE(historyGraphFullWindow({}, history), (HistoryGraphWindow{t0, t0 + 2 * minute}));
        QVERIFY(!historyGraphFullWindow({}, AssetHistory()));
    }
};

// Hands the command line on to Qt Test, so its options work here as well. The result is nonzero
// when a test failed.
int runHistoryChartSeriesTests(int argc, char** argv)
{
    HistoryChartSeriesTest test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace vantorel::testing

#include "tst_history_chart_series.moc"
