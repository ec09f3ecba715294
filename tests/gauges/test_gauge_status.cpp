/*
 * Checks the texts, icons and counts that gaugeStatusDetails derives from the feed flags and the
 * displayed readings, along with the gauge_status helpers that word ages and fit the status into a
 * given width. The present is fixed at nowGaugeStatus, and the process runs in UTC while the class
 * is active, because the expected stamps are spelled out in full. The data rows build their
 * readings with can and tracker, varying the recorded time, the presence of a value and the held
 * mark.
 */
#include "gauges_tests.h"

#include "live_map/gauges/gauge_status.h"

#include <QTest>

#include <ctime>

namespace vantorel {

namespace {

// 16 Dec 2026 08:00:00 UTC
constexpr qint64 nowGaugeStatus = 1797408000000;

// The three arguments are independent of each other. A reading can have a time but no value, in
// which case it carries a reason instead, or a value but no time.
GaugeValue can(std::optional<qint64> recorded, bool usable = true, bool held = false)
{
    GaugeValue v;
    v.key = QStringLiteral("Engine RPM");
    v.source = GaugeSource::can;
    if (usable)
        v.value = Json(1200);
    else
        v.reason = QStringLiteral("No data");
    v.recordTimeMs = recorded;
    v.held = held;
    return v;
}

// Differs from a good CAN reading in its source and nothing else that matters here, so if it is
// left out of the CAN summary, the source is the cause.
GaugeValue tracker()
{
    GaugeValue v = can(nowGaugeStatus - 5000);
    v.source = GaugeSource::telematics;
    return v;
}

} // namespace

using Readings = QList<GaugeValue>;

class GaugeStatusTest : public QObject
{
    Q_OBJECT

    QByteArray m_zone;

private slots:
    void initTestCase()
    {
        // Timestamps are local time; the cases are written for UTC.
        m_zone = qgetenv("TZ");
        // The C library keeps the zone it has already read, so the change of TZ takes effect
        // reliably only after tzset.
        qputenv("TZ", "UTC");
        tzset();
    }
    void cleanupTestCase()
    {
        // qgetenv returns a null array for an unset variable and an empty one for a variable set
        // to nothing. Testing for null restores each case as it was, for whatever runs later in
        // the same process.
        if (m_zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_zone);
        tzset();
    }

    void feedState_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("connecting");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("primary");
        // The flags are ranked: a feed that is not live is paused even when connected, and in the
        // next row connected wins over connecting. The primary mark goes with the connected state
        // alone.
        QTest::newRow("paused though connected") << false << true << false << "Paused"
                                                 << "pause_circle_outline" << false;
        QTest::newRow("connected") << true << true << true << "Connected"
                                   << "sensors" << true;
        QTest::newRow("connecting") << true << false << true << "Connecting…"
                                    << "sync" << false;
        QTest::newRow("disconnected") << true << false << false << "Disconnected"
                                      << "sensors_off" << false;
    }
    void feedState()
    {
        QFETCH(bool, live);
        QFETCH(bool, connected);
        QFETCH(bool, connecting);
        const GaugeStatusDetails d =
            gaugeStatusDetails({.nowMs = nowGaugeStatus, .live = live, .connected = connected, .connecting = connecting});
        QTEST(d.feedLabel, "label");
        QTEST(d.feedIcon, "icon");
        QTEST(d.feedPrimary, "primary");
        QFETCH(QString, label);
        // The description reuses the label in lower case, as in "Live CAN feed paused", so a new
        // label has to read well in that sentence too.
        QCOMPARE(d.feedDescription, QStringLiteral("Live CAN feed ") + label.toLower());
    }

    void displayedCanReadings_data()
    {
        QTest::addColumn<Readings>("readings");
        QTest::addColumn<QString>("canAge");
        QTest::addColumn<QString>("description");
        QTest::addColumn<int>("held");
        QTest::addColumn<int>("missing");
        // The tracker reading has a value and a time, yet it adds nothing to the CAN age or to
        // either count.
        QTest::newRow("none on display") << Readings{tracker()} << "—"
                                         << "No displayed CAN measurements." << 0 << 0;
        // Readings without a value count as missing, and their recorded times are ignored: the
        // description is the same as with no CAN reading at all.
        QTest::newRow("three without a value")
            << Readings{can(nowGaugeStatus, false), can(nowGaugeStatus, false), can(std::nullopt, false)} << "—"
            << "No displayed CAN measurements." << 0 << 3;
        // These do have values, so nothing is missing. Only the age is unknown, and the
        // description says so.
        QTest::newRow("measured, none with a time")
            << Readings{can(std::nullopt), can(std::nullopt)} << "—"
            << "Recorded time is unavailable for displayed CAN readings." << 0 << 0;
        // 42 seconds before 08:00:00 is 07:59:18. The held reading is counted as held and still
        // takes part in the common recorded time.
        QTest::newRow("one instant") << Readings{can(nowGaugeStatus - 42000), can(nowGaugeStatus - 42000, true, true)} << "42s ago"
                                     << "Displayed CAN readings recorded 16/12/2026 07:59:18 UTC (42s ago)." << 1 << 0;
        // One reading without a time is enough to make the age mixed, although the two known times
        // are equal; oldest and newest then show the same stamp.
        QTest::newRow("one instant and one without a time")
            << Readings{can(nowGaugeStatus - 42000), can(nowGaugeStatus - 42000), can(std::nullopt)} << "mixed"
            << "Displayed CAN readings have different recorded times.\n"
               "Oldest: 16/12/2026 07:59:18 UTC (42s ago).\n"
               "Newest: 16/12/2026 07:59:18 UTC (42s ago).\n"
               "1 reading has no recorded time."
            << 0 << 0;
        // 3600000 ms is one hour and 60000 ms one minute. The last reading has no value, so its
        // time, the present, does not become the newest; it only raises the missing count to 1.
        QTest::newRow("two instants, two without a time")
            << Readings{can(nowGaugeStatus - 3600000), can(nowGaugeStatus - 60000), can(std::nullopt), can(std::nullopt), can(nowGaugeStatus, false)}
            << "mixed"
            << "Displayed CAN readings have different recorded times.\n"
               "Oldest: 16/12/2026 07:00:00 UTC (1h ago).\n"
               "Newest: 16/12/2026 07:59:00 UTC (1m ago).\n"
               "2 readings have no recorded time."
            << 0 << 1;
    }
    void displayedCanReadings()
    {
        QFETCH(Readings, readings);
        const GaugeStatusDetails d = gaugeStatusDetails({.nowMs = nowGaugeStatus, .live = true, .canReadings = readings});
        QTEST(d.canAge, "canAge");
        QTEST(d.canDescription, "description");
        QTEST(d.heldCount, "held");
        QTEST(d.missingCount, "missing");
        // Each sentence is empty exactly when its count is zero, whichever row is running.
        QCOMPARE(d.retainedText().isEmpty(), d.heldCount == 0);
        QCOMPARE(d.unavailableText().isEmpty(), d.missingCount == 0);
    }

    // Sets the counts on a default object, so the sentences are shown to depend on nothing else.
    // The second pair swaps singular and plural, covering both forms of both sentences.
    void countTexts()
    {
        GaugeStatusDetails d;
        d.heldCount = 1;
        d.missingCount = 3;
        QCOMPARE(d.retainedText(), QStringLiteral("1 last known CAN reading retained at the original recorded time."));
        QCOMPARE(d.unavailableText(), QStringLiteral("3 displayed CAN fields have no measurement."));
        d.heldCount = 2;
        d.missingCount = 1;
        QCOMPARE(d.retainedText(), QStringLiteral("2 last known CAN readings retained at the original recorded time."));
        QCOMPARE(d.unavailableText(), QStringLiteral("1 displayed CAN field has no measurement."));
    }

    void timeTexts_data()
    {
        QTest::addColumn<std::optional<qint64>>("time");
        QTest::addColumn<QString>("age");
        QTest::addColumn<QString>("shortAge");
        QTest::addColumn<QString>("stamp");
        QTest::newRow("none") << std::optional<qint64>() << "—"
                              << "—"
                              << "Unavailable";
        // A time one second ahead is named as such and not rounded to "just now", which is kept
        // for the present itself in the next row.
        QTest::newRow("future") << std::optional<qint64>(nowGaugeStatus + 1000) << "future time"
                                << "future"
                                << "16/12/2026 08:00:01 UTC (future time)";
        QTest::newRow("just now") << std::optional<qint64>(nowGaugeStatus) << "just now"
                                  << "now"
                                  << "16/12/2026 08:00:00 UTC (just now)";
        // 300000 ms is five minutes. The stamp carries the long form of the age, not the short
        // one.
        QTest::newRow("minutes") << std::optional<qint64>(nowGaugeStatus - 300000) << "5m ago"
                                 << "5m"
                                 << "16/12/2026 07:55:00 UTC (5m ago)";
    }
    void timeTexts()
    {
        QFETCH(std::optional<qint64>, time);
        QTEST(gauge_status::age(time, nowGaugeStatus), "age");
        QTEST(gauge_status::shortAge(time, nowGaugeStatus), "shortAge");
        QTEST(gauge_status::timestampAndAge(time, nowGaugeStatus), "stamp");
    }

    void deliveryDelay_data()
    {
        QTest::addColumn<std::optional<qint64>>("recorded");
        QTest::addColumn<std::optional<qint64>>("received");
        QTest::addColumn<QString>("delay");
        QTest::newRow("no receive time") << std::optional<qint64>(nowGaugeStatus) << std::optional<qint64>() << "Unavailable";
        // One millisecond is enough: a negative delay is put into words and never shown as a
        // number.
        QTest::newRow("received first") << std::optional<qint64>(nowGaugeStatus) << std::optional<qint64>(nowGaugeStatus - 1)
                                        << "Received before the recorded time; device clock may differ.";
        // 2900 ms is shown as 2 s, where rounding would give 3.
        QTest::newRow("fractions cut off")
            << std::optional<qint64>(nowGaugeStatus) << std::optional<qint64>(nowGaugeStatus + 2900) << "2s (received minus recorded time)";
    }
    void deliveryDelay()
    {
        QFETCH(std::optional<qint64>, recorded);
        QFETCH(std::optional<qint64>, received);
        QTEST(gaugeStatusDetails({.nowMs = nowGaugeStatus, .canRecordedAt = recorded, .canReceivedAt = received}).deliveryDelay,
              "delay");
    }

    // 23, 18 and 38 are the fixed parts; the feed label, tracker and CAN texts as measured.
    void levels_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("side");
        QTest::addColumn<int>("level");
        // Texts of 60, 100 and 80 pixels: level 1 needs 23+60+100+80+38+2B, level 2 18+100+80+38+2B.
        QTest::newRow("full at exactly its width") << 373.0 << 36.0 << 1;
        // At 373 the sum is 23+60+100+80+38 = 301 plus two buttons of 36. At 372 it no longer
        // fits, but level 2 needs only 236+72 = 308.
        QTest::newRow("one pixel short drops the label") << 372.0 << 36.0 << 2;
        QTest::newRow("reduced at exactly its width") << 308.0 << 36.0 << 2;
        QTest::newRow("one pixel short gives short ages") << 307.0 << 36.0 << 3;
        // Two buttons of 48 take 96, so level 1 would need 397 while level 2 needs 332; the same
        // 373 px now gives level 2.
        QTest::newRow("touch buttons need more") << 373.0 << 48.0 << 2;
    }
    void levels()
    {
        QFETCH(double, width);
        QFETCH(double, side);
        QTEST(gauge_status::level({.feedLabel = 60, .tracker = 100, .can = 80}, width, side), "level");
    }

    void weights()
    {
        const auto full = gauge_status::segmentWeights(1, 40.2, 30);
        // The expected weights are the measured widths rounded up with one pixel to spare: 40.2
        // gives 41 + 1 and 30 gives 30 + 1.
        QCOMPARE(full.tracker, 42);
        QCOMPARE(full.can, 31);
        // The same widths give another weight at level 3, so the level has to be passed together
        // with the measurements.
        QCOMPARE(gauge_status::segmentWeights(3, 40.2, 30).tracker, 60);
    }
};

std::unique_ptr<QObject> makeGaugeStatusTest()
{
    return std::make_unique<GaugeStatusTest>();
}

} // namespace vantorel

#include "test_gauge_status.moc"
