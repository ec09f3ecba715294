/*
 * Checks the text and chart data that the native statistics screen shows, without loading any QML.
 * The first tests run the free formatting functions through data tables. The later ones build
 * NativeStatisticsSections from the fixture aWeek(), often after changing a few fields of a copy,
 * and compare its lines, metrics, rows and charts with exact strings. valuesOf() flattens metric
 * lists for those comparisons, and readableText() is applied where a string carries marks that the
 * expected text leaves out. A factory at the end hands the test class to the runner.
 */
#include "support/qml/text_runs.h"

#include "native_hub/native_statistics_sections.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace vantorel {

using namespace native_statistics_text;
using testing::readableText;

namespace {

// The texts need their Z or offset: Qt reads an ISO string without one as local time, and the
// result would then depend on the machine's time zone. A malformed text gives an invalid
// QDateTime, not an error.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

/// A week with three events on one asset, of which one is acknowledged.
NativeNotificationStatistics aWeek()
{
    // The derived figures are written in by hand and must be kept consistent when one changes: 3
    // events over a two-day window average 1.5 per day, and 3 after 4 is (3 - 4) / 4 = -25
    // percent.
    NativeNotificationStatistics s;
    s.context = {QStringLiteral("90"),       QStringLiteral("7"),
                 QStringLiteral("501"),      QStringLiteral("Harsh braking"),
                 QStringLiteral("Tipper 7"), QStringLiteral("2")};
    s.windowStart = utc("2024-03-01T00:00:00Z");
    s.windowEnd = utc("2024-03-03T00:00:00Z");
    s.previousStart = utc("2024-02-28T00:00:00Z");
    s.previousEnd = utc("2024-03-01T00:00:00Z");
    s.recordedEvents = 3;
    s.previousRecordedEvents = 4;
    s.affectedAssets = 1;
    s.averagePerDay = 1.5;
    s.lastEventAt = utc("2024-03-02T07:09:00Z");
    s.changePercent = -25;
    s.daily = {{QStringLiteral("2024-03-01"), 1}, {QStringLiteral("2024-03-02"), 2}};
    s.previousDaily = {{QStringLiteral("2024-02-28"), 4}, {QStringLiteral("2024-02-29"), 0}};
    // Weekday 0 is Monday, so index 4 is Friday: 3 events over 1.5 equivalent days give a rate of
    // 2. The other days have no equivalent days to divide by, so their rate stays empty, not zero.
    for (int weekday = 0; weekday < 7; ++weekday)
        s.weekdays.append({weekday, weekday == 4 ? 3 : 0, weekday == 4 ? 1.5 : 0,
                           weekday == 4 ? std::optional<double>(2) : std::nullopt});
    for (int hour = 0; hour < 24; ++hour)
        s.hours.append({hour, hour == 7 ? 3 : 0});
    // The heatmap is a flat list of 7 x 24 = 168 cells, weekday by weekday, with a single filled
    // cell at Friday 07:00.
    for (int weekday = 0; weekday < 7; ++weekday)
        for (int hour = 0; hour < 24; ++hour)
            s.heatmap.append({weekday, hour, weekday == 4 && hour == 7 ? 3 : 0});
    // The group ends at the same instant as lastEventAt, so one time label is enough to change
    // both texts in the label test.
    NativeStatisticsRepeatGroup group;
    group.assetName = QStringLiteral("Tipper 7");
    group.count = 2;
    group.start = utc("2024-03-02T07:00:00Z");
    group.end = utc("2024-03-02T07:09:00Z");
    s.topRepeatGroups.append(group);
    // The counts add up to the 3 recorded events, which makes the first asset's share 2 / 3.
    s.assets = {{QStringLiteral("501"), QStringLiteral("Tipper 7"), 2},
                {QStringLiteral("502"), QStringLiteral("Loader"), 1}};
    // There is no snoozed entry on purpose of the engagement test, which expects a missing key to
    // read as 0.
    s.currentEngagement.insert(QStringLiteral("acknowledged"), 1);
    s.currentEngagement.insert(QStringLiteral("read"), 2);
    s.currentEngagement.insert(QStringLiteral("unread"), 1);
    s.gapMinutes = 30;
    s.intervalCount = 2;
    s.medianGapSeconds = 540;
    return s;
}

// Turns each metric map into "label=value" and keeps the order, so one comparison covers labels,
// values and sequence. A missing key becomes an empty string and shows up as a mismatch.
QStringList valuesOf(const QVariantList& metrics)
{
    QStringList values;
    for (const QVariant& metric : metrics)
        values.append(metric.toMap().value("label").toString() + QLatin1Char('=')
                      + metric.toMap().value("value").toString());
    return values;
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its rows. The class is defined in a .cpp file, so the moc output has to be
// included at the end.
class StatisticsSectionsTest : public QObject
{
    Q_OBJECT

private slots:
    void durationsReadInTheirUnit_data()
    {
        // The column type must be exactly the type named in QFETCH, hence the explicit optionals
        // in the rows. Plain string literals are stored as QString by Qt Test and so fit the text
        // column.
        QTest::addColumn<std::optional<double>>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << std::optional<double>() << "Not recorded";
        QTest::newRow("59.4 seconds") << std::optional<double>(59.4) << "59 sec";
        QTest::newRow("a minute") << std::optional<double>(60) << "1.0 min";
        // The unit is chosen before rounding: 3599 / 60 = 59.98 rounds to 60.0 but stays in
        // minutes, because the value is still below 3600.
        QTest::newRow("just under an hour") << std::optional<double>(3599) << "60.0 min";
        QTest::newRow("an hour") << std::optional<double>(3600) << "1.0 hr";
        // NaN is a present value, so it is not reported as missing. It compares false with every
        // limit and is expected in the hour form.
        QTest::newRow("no number") << std::optional<double>(std::nan("")) << "NaN hr";
    }
    void durationsReadInTheirUnit()
    {
        QFETCH(std::optional<double>, seconds);
        QFETCH(QString, text);
        QCOMPARE(duration(seconds), text);
    }

    void theChangeFromThePriorPeriod_data()
    {
        QTest::addColumn<std::optional<double>>("percent");
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("events");
        QTest::addColumn<QString>("text");
        QTest::newRow("no change") << std::optional<double>(0) << 3 << 3 << "+0.0%";
        // The text follows the percentage passed in, not the counts: 3 after 4 would be -25%, yet
        // -12.34 is expected back, rounded to one decimal.
        QTest::newRow("a fall") << std::optional<double>(-12.34) << 4 << 3 << "-12.3%";
        QTest::newRow("a rise") << std::optional<double>(50) << 2 << 3 << "+50.0%";
        // Formatting -0.0 directly would keep its minus sign; zero must always read as a plus.
        QTest::newRow("negative zero") << std::optional<double>(-0.0) << 3 << 3 << "+0.0%";
        // Without a percentage the counts decide. Nothing before and 3 events now is new activity,
        // while nothing in either period gives a dash.
        QTest::newRow("only this window has events") << std::optional<double>() << 0 << 3 << "New activity";
        QTest::newRow("no events in either") << std::optional<double>() << 0 << 0 << "—";
    }
    void theChangeFromThePriorPeriod()
    {
        QFETCH(std::optional<double>, percent);
        QFETCH(int, previous);
        QFETCH(int, events);
        QFETCH(QString, text);
        QCOMPARE(changeText(percent, previous, events), text);
    }

    void countersReadAsTheirLabels_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::newRow("sent") << "sent"
                              << "Provider accepted";
        QTest::newRow("sms_failed") << "sms_failed"
                                    << "SMS reported failure (routing)";
        QTest::newRow("routing") << "routing"
                                 << "Routing not completed";
        QTest::newRow("without_accepted_timestamp") << "without_accepted_timestamp"
                                                    << "Events without an acceptance timestamp";
        // A key without a fixed label is split at its underscores and each part is capitalised.
        // The next row shows that an empty part is kept, leaving two spaces between the words.
        QTest::newRow("an unknown key") << "late_retry_count"
                                        << "Late Retry Count";
        QTest::newRow("an unknown key with an empty part") << "late__retry"
                                                           << "Late  Retry";
    }
    void countersReadAsTheirLabels()
    {
        QFETCH(QString, key);
        QFETCH(QString, label);
        QCOMPARE(counterLabel(key), label);
    }

    void aTimeLabelStandsForItsInstant()
    {
        const QDateTime instant = utc("2024-03-05T07:09:30Z");
        // Seconds are cut off, not rounded: 07:09:30 reads 07:09.
        QCOMPARE(utcStamp(instant), QStringLiteral("2024-03-05 07:09 UTC"));
        // The label is kept by the instant, whatever the offset it is given in.
        const QMap<QDateTime, QString> labels{{instant, QStringLiteral("5 Mar, 6:09 pm AEDT")}};
        // 18:09:30 at +11:00 is 07:09:30 UTC. QDateTime orders by instant, so the map finds the
        // key despite the different offset.
        QCOMPARE(stamp(QDateTime::fromString(QStringLiteral("2024-03-05T18:09:30+11:00"), Qt::ISODate), labels),
                 QStringLiteral("5 Mar, 6:09 pm AEDT"));
        // One minute later there is no label, so the UTC form is used.
        QCOMPARE(stamp(instant.addSecs(60), labels), QStringLiteral("2024-03-05 07:10 UTC"));
    }

    void metricTilesShareTheWidth_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("tile");
        // The tiles fill the width with 12 between them: 4 x 225 + 3 x 12 = 936, and below 2 x 250
        // + 12 = 512. A single column takes the full width.
        QTest::newRow("wide") << 936.0 << 4 << 225.0;
        QTest::newRow("medium") << 512.0 << 2 << 250.0;
        QTest::newRow("narrow") << 499.0 << 1 << 499.0;
    }
    void metricTilesShareTheWidth()
    {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(double, tile);
        QCOMPARE(metricColumns(width), columns);
        QCOMPARE(metricTileWidth(width), tile);
    }

    void theHeadlineNamesTheWindow()
    {
        // The second argument selects how the subject is worded, one asset or all of them, and the
        // third selects the clock named in the time metric and the repeat line.
        NativeStatisticsSections sections(aWeek(), QStringLiteral("asset"), QStringLiteral("recorded"));
        QCOMPARE(sections.headline(), QStringLiteral("Harsh braking"));
        QCOMPARE(sections.subject(), QStringLiteral("Tipper 7"));
        QCOMPARE(sections.affectedLine(), QStringLiteral("1 affected asset in this window."));
        QCOMPARE(readableText(sections.windowLine()), QStringLiteral("2024-03-01 00:00 UTC – 2024-03-03 00:00 UTC"));
        QCOMPARE(valuesOf(sections.headlineMetrics()),
                 (QStringList{"Events in this window=3", "Average per day=1.50",
                              "Last recorded time=2024-03-02 07:09 UTC", "Change from prior period=-25.0%"}));
        QCOMPARE(readableText(sections.priorLine()),
                 QStringLiteral("Prior period: 4 events · 2024-02-28 00:00 UTC – 2024-03-01 00:00 UTC"));
        QVERIFY(sections.coverageLine().isEmpty());
        QCOMPARE(
            sections.repeatLine(),
            QStringLiteral("Same asset and alert rule, with at most 30 minutes between events, using recorded time."));
        // The group count is 0 although topRepeatGroups holds one entry, so it is not taken from
        // that list's length. The median is 540 / 60 = 9.0 minutes, and the unset shortest gap
        // reads as not recorded.
        QCOMPARE(valuesOf(sections.repeatMetrics()),
                 (QStringList{"Repeat groups=0", "Additional repeat events=0", "Largest group=0",
                              "Median consecutive gap=9.0 min", "Shortest consecutive gap=Not recorded"}));
    }

    void allAssetsCountTheAffected()
    {
        NativeNotificationStatistics statistics = aWeek();
        statistics.affectedAssets = 2;
        // An empty notification name falls back to a generic headline, and a missing last event
        // gives words in place of a time.
        statistics.context.notificationName.clear();
        statistics.lastEventAt.reset();
        NativeStatisticsSections sections(statistics, QStringLiteral("all"), QStringLiteral("occurrence"));
        QCOMPARE(sections.headline(), QStringLiteral("Asset alert"));
        QCOMPARE(sections.subject(), QStringLiteral("All permitted assets · 2 affected"));
        QCOMPARE(sections.affectedLine(), QStringLiteral("2 affected assets in this window."));
        QCOMPARE(valuesOf(sections.headlineMetrics()).at(2), QStringLiteral("Last occurrence time=No event"));
    }

    void labelsArrivingLaterReplaceTheUtcForm()
    {
        NativeStatisticsSections sections(aWeek(), QStringLiteral("asset"), QStringLiteral("occurrence"));
        QCOMPARE(readableText(sections.repeatGroups().at(0).toMap().value("detail").toString()),
                 QStringLiteral("2024-03-02 07:00 UTC – 2024-03-02 07:09 UTC"));
        // The spy counts only signals emitted after it is created, so it has to come before
        // setTimeLabels().
        QSignalSpy texts(&sections, &NativeStatisticsSections::textsChanged);
        // Only the group's end has a label. Its start must stay in UTC form, since labels are
        // looked up separately for each instant.
        sections.setTimeLabels({{utc("2024-03-02T07:09:00Z"), QStringLiteral("2 Mar, 6:09 pm")}});
        QCOMPARE(texts.count(), 1);
        QCOMPARE(readableText(sections.repeatGroups().at(0).toMap().value("detail").toString()),
                 QStringLiteral("2024-03-02 07:00 UTC – 2 Mar, 6:09 pm"));
        QCOMPARE(valuesOf(sections.headlineMetrics()).at(2), QStringLiteral("Last occurrence time=2 Mar, 6:09 pm"));
        // The platform's label is set apart from the words around it.
        QVERIFY(sections.repeatGroups().at(0).toMap().value("detail").toString().contains(QChar(0x2068)));
    }

    void theDailyChartsShareOneScale()
    {
        NativeStatisticsSections sections(aWeek(), QStringLiteral("asset"), QStringLiteral("occurrence"));
        // The prior period's 4 is above this window's 2: both draw to 4.
        QCOMPARE(sections.dailyMaximum(), 4.0);
        QCOMPARE(sections.dailyChart()->scaleMaximum(), 4.0);
        QCOMPARE(sections.previousDailyChart()->scaleMaximum(), 4.0);
        // The axis label drops the year, while the point details keep the full date.
        QCOMPARE(sections.dailyChart()->firstLabel(), QStringLiteral("03-01"));
        QCOMPARE(sections.dailyChart()->points().at(1).detail, QStringLiteral("2024-03-02: 2 events"));
        QCOMPARE(sections.previousDailyChart()->points().at(0).detail, QStringLiteral("2024-02-28 · 4 events"));

        NativeNotificationStatistics quiet = aWeek();
        // The list holds pointers so that the loop changes the days inside quiet; listing the two
        // containers by value would zero copies. With every count at 0 the maximum is still 1,
        // which keeps the scale from having zero height.
        for (auto* days : {&quiet.daily, &quiet.previousDaily})
            for (NativeStatisticsDay& day : *days)
                day.count = 0;
        QCOMPARE(NativeStatisticsSections(quiet, QStringLiteral("asset"), QStringLiteral("occurrence")).dailyMaximum(),
                 1.0);
    }

    void weekdaysHoursAndTheHeatmap()
    {
        NativeStatisticsSections sections(aWeek(), QStringLiteral("asset"), QStringLiteral("occurrence"));
        const QVariantList rates = sections.weekdayBars()->rows();
        QCOMPARE(rates.size(), 7);
        QCOMPARE(rates.at(4).toMap().value("detail").toString(),
                 QStringLiteral("Fri · 2.00 per day · 3 events / 1.50 equivalent days"));
        QCOMPARE(rates.at(0).toMap().value("detail").toString(),
                 QStringLiteral("Mon · — per day · 0 events / 0.00 equivalent days"));
        QCOMPARE(sections.hourChart()->points().at(7).detail, QStringLiteral("07:00 · 3 events"));
        // Hours are drawn as bars without a fixed maximum, unlike the daily charts, which are tied
        // to a common one.
        QVERIFY(sections.hourChart()->bars());
        QVERIFY(!sections.hourChart()->hasFixedMaximum());
        // The flat cells come back as a grid indexed by weekday, then hour.
        QCOMPARE(sections.heatmap()->matrix().at(4).at(7), 3);
        QCOMPARE(sections.heatmap()->peak(), 3);
    }

    void assetSharesAndTheirEmptyWindow()
    {
        NativeStatisticsSections sections(aWeek(), QStringLiteral("all"), QStringLiteral("occurrence"));
        QCOMPARE(sections.topAssets().at(0).toMap().value("detail").toString(),
                 QStringLiteral("66.7% of events in this window"));
        NativeNotificationStatistics none = aWeek();
        // The assets keep their counts, so the share would be 1 / 0 here. The expected text is a
        // plain 0% without decimals.
        none.recordedEvents = 0;
        QCOMPARE(NativeStatisticsSections(none, QStringLiteral("all"), QStringLiteral("occurrence"))
                     .topAssets()
                     .at(1)
                     .toMap()
                     .value("detail")
                     .toString(),
                 QStringLiteral("0% of events in this window"));
    }

    void engagementCountsWhatIsMissingAsZero()
    {
        NativeStatisticsSections sections(aWeek(), QStringLiteral("asset"), QStringLiteral("occurrence"));
        // Of 3 events 1 is acknowledged, which leaves 2 pending.
        QCOMPARE(valuesOf(sections.engagementMetrics()),
                 (QStringList{"Pending acknowledgement=2", "Acknowledged=1", "Read=2", "Unread=1", "Snoozed=0"}));
        QCOMPARE(sections.trackingLine(), notTracked.toString());
        QCOMPARE(sections.latencyRows().at(1).toMap().value("detail").toString(),
                 QStringLiteral("0 observed · median Not recorded · 90th percentile Not recorded"));
    }

    void deliveryListsKeepTheirOrder()
    {
        NativeNotificationStatistics statistics = aWeek();
        // Coverage is filled before SMS, and four groups are not filled at all. The expected list
        // still holds all six in a fixed order that is neither insertion nor alphabetical order.
        statistics.delivery[QStringLiteral("coverage")][QStringLiteral("without_accepted_timestamp")] = 2;
        statistics.delivery[QStringLiteral("sms")][QStringLiteral("sms_sent")] = 1;
        NativeStatisticsSections sections(statistics, QStringLiteral("asset"), QStringLiteral("submitted"));
        const QVariantList groups = sections.deliveryGroups();
        QStringList keys;
        for (const QVariant& group : groups)
            keys.append(group.toMap().value("key").toString());
        QCOMPARE(keys,
                 (QStringList{"stats-delivery-push_attempts", "stats-delivery-email", "stats-delivery-sms",
                              "stats-delivery-routes", "stats-delivery-decisions", "stats-delivery-coverage"}));
        // Index 2 relies on the order checked just above.
        const QVariantMap sms = groups.at(2).toMap().value("rows").toList().at(0).toMap();
        QCOMPARE(sms.value("label").toString(), QStringLiteral("SMS reported submitted (routing)"));
        QCOMPARE(sms.value("count").toInt(), 1);
        // The count of 2 set under coverage appears in this sentence, here with the submitted
        // clock selected.
        QCOMPARE(sections.coverageLine(),
                 QStringLiteral("2 rows recorded in this time window have no confirmed acceptance timestamp. They are "
                                "excluded from this clock."));
    }
};

// Returns the test as a plain QObject, so the runner can create it without seeing the class.
std::unique_ptr<QObject> makeStatisticsSectionsTest()
{
    return std::make_unique<StatisticsSectionsTest>();
}

} // namespace vantorel

#include "test_statistics_sections.moc"
