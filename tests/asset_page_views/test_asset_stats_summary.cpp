/*
 * Checks the cards that assetStatsSummary builds for an asset, and the number of columns they are
 * laid out in, without a window or a server. The helpers build an asset with an optional tracker
 * report, turn its record into telemetry readings and pass both to the summary with a pre-start
 * state and a fixed present time. The tests then pick single cards by key and compare their value,
 * subtitle and tone. Ages are counted from that fixed time, so the limits between the tones can be
 * hit exactly.
 */
#include "asset_control/ui/asset_stats_summary.h"
#include "live_map/fleet/map_fleet_telemetry.h"

#include "support/test_classes.h"

#include <QTest>

namespace vantorel {

namespace {

// Noon in UTC, independent of the machine's clock and time zone. A pre-start begun at 10:00Z is
// therefore always two hours old.
const QDateTime statsSummaryNow = QDateTime(QDate(2026, 3, 5), QTime(12, 0), Qt::UTC);

/// An asset whose tracker last reported `hoursAgo` hours before now, with `location` extra.
AssetControlAsset statsSummaryAsset(std::optional<double> hoursAgo, Json location = Json::object(),
                                    AssetControlStatus subscription = AssetControlStatus::active)
{
    AssetControlAsset asset;
    asset.id = QStringLiteral("7");
    asset.reference = QStringLiteral("R-7");
    asset.status = subscription;
    // Without an age the asset keeps no record at all, which stands for a tracker that has never
    // reported.
    if (hoursAgo) {
        // The age becomes whole seconds, so 24.0 gives exactly 86400 seconds and lands on the
        // limit itself. A negative age moves the report into the future.
        const std::string at = statsSummaryNow.addSecs(qint64(-*hoursAgo * 3600)).toString(Qt::ISODate).toStdString();
        location["latitude"] = -27.47;
        location["longitude"] = 153.02;
        // Both times are the same, so the expected age does not depend on which of them is read.
        location["receive_time"] = at;
        location["record_time"] = at;
        asset.record = LiveMapAsset::fromJson(QStringLiteral("7"), Json{{"status", "parked"}, {"location", location}});
    }
    return asset;
}

/// The cards with the fleet's own readings of the record, as the app hands them in.
QList<AssetStatsCard> statsSummaryOf(const AssetControlAsset& asset, const AssetStatsPrestart& prestart = {})
{
    // The readings stay empty for an asset without a record.
    AssetStatsReadings readings;
    if (asset.record)
        for (const FleetTelemetryReading& reading : mapFleetAssetTelemetry(*asset.record).readings())
            readings.insert(reading.key, {reading.text, reading.description});
    return assetStatsSummary(asset, readings, prestart, statsSummaryNow);
}

AssetStatsCard statsSummaryCard(const QList<AssetStatsCard>& cards, const QString& key)
{
    for (const AssetStatsCard& card : cards)
        if (card.key == key)
            return card;
    // An unknown key gives a default card, so a missing card shows up as a failed comparison with
    // the expected text.
    return {};
}

} // namespace

/// The six local cards of the Stats tab from what the workspace holds of an asset.
class AssetStatsSummaryTest : public QObject
{
    Q_OBJECT

private slots:
    // The rows sit on both sides of each limit: 23.9 hours is still green while 24.0 is amber, and
    // 71.9 is still amber while 72.0 is red. A limit thus belongs to the older band.
    void theDeviceCardFollowsTheAgeOfTheLastReport_data()
    {
        QTest::addColumn<bool>("reported");
        QTest::addColumn<double>("hoursAgo");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("tone");
        // The age of 0.0 only fills the column; it is not used when nothing was reported.
        QTest::newRow("never") << false << 0.0 << "No reports yet"
                               << "muted";
        // A report two hours ahead of the present counts as fresh.
        QTest::newRow("in the future") << true << -2.0 << "Reporting (seen <24h)"
                                       << "green";
        QTest::newRow("just under a day") << true << 23.9 << "Reporting (seen <24h)"
                                          << "green";
        QTest::newRow("exactly a day") << true << 24.0 << "No comms > 24h"
                                       << "amber";
        QTest::newRow("just under three days") << true << 71.9 << "No comms > 24h"
                                               << "amber";
        QTest::newRow("exactly three days") << true << 72.0 << "No comms > 72h"
                                            << "red";
    }

    void theDeviceCardFollowsTheAgeOfTheLastReport()
    {
        QFETCH(bool, reported);
        QFETCH(double, hoursAgo);
        QFETCH(QString, value);
        QFETCH(QString, tone);
        const QList<AssetStatsCard> cards =
            statsSummaryOf(statsSummaryAsset(reported ? std::optional(hoursAgo) : std::nullopt));
        QStringList keys;
        for (const AssetStatsCard& card : cards)
            keys.append(card.key);
        // Comparing the whole list fixes the order of the cards as well as their presence.
        QCOMPARE(keys, (QStringList{"status", "device", "battery", "power", "signal", "prestart"}));
        const AssetStatsCard device = statsSummaryCard(cards, QStringLiteral("device"));
        QCOMPARE(device.value, value);
        QCOMPARE(device.tone, tone);
        // This checks both directions: the subtitle starts with "Last report" when there is a
        // report, and must not when there is none.
        QCOMPARE(device.subtitle.startsWith(u"Last report "), reported);
    }

    void aDeactivatedSubscriptionIsMutedWhileTheTrackerReports()
    {
        // The subscription and the tracker are judged apart: the status card turns muted while the
        // device card still calls the one-hour-old report fresh.
        const QList<AssetStatsCard> cards =
            statsSummaryOf(statsSummaryAsset(1, Json::object(), AssetControlStatus::deactivated));
        const AssetStatsCard status = statsSummaryCard(cards, QStringLiteral("status"));
        QCOMPARE(status.value, QStringLiteral("Subscription deactivated"));
        QCOMPARE(status.tone, QStringLiteral("muted"));
        QCOMPARE(statsSummaryCard(cards, QStringLiteral("device")).value, QStringLiteral("Reporting (seen <24h)"));
        // With an active subscription it is the missing report that decides the status card.
        const AssetStatsCard live =
            statsSummaryCard(statsSummaryOf(statsSummaryAsset(std::nullopt)), QStringLiteral("status"));
        QCOMPARE(live.value, QStringLiteral("No tracker report"));
    }

    void missingReadingsSayWhatIsMissing()
    {
        // The record has a position and a time but no battery, supply or signal values, so each
        // card has to name its own gap.
        const QList<AssetStatsCard> bare = statsSummaryOf(statsSummaryAsset(1));
        QCOMPARE(statsSummaryCard(bare, QStringLiteral("battery")).value, QStringLiteral("No battery data"));
        QCOMPARE(statsSummaryCard(bare, QStringLiteral("battery")).tone, QStringLiteral("muted"));
        QCOMPARE(statsSummaryCard(bare, QStringLiteral("power")).value, QStringLiteral("No supply reading"));
        QCOMPARE(statsSummaryCard(bare, QStringLiteral("signal")).value, QStringLiteral("No signal data"));

        // Only a GPS reading: its value alone, without the separator.
        const QList<AssetStatsCard> gps = statsSummaryOf(statsSummaryAsset(1, Json{{"satellites", 9}}));
        const AssetStatsCard signal = statsSummaryCard(gps, QStringLiteral("signal"));
        QCOMPARE(signal.value, QStringLiteral("9 sats"));
        QCOMPARE(signal.tone, QStringLiteral("green"));

        // With both readings the cellular quality comes first and the separator stands between
        // them.
        const QList<AssetStatsCard> both =
            statsSummaryOf(statsSummaryAsset(1, Json{{"satellites", 9}, {"cellular_quality", 80}}));
        QCOMPARE(statsSummaryCard(both, QStringLiteral("signal")).value, QStringLiteral("80% · 9 sats"));
    }

    void thePrestartCardFollowsItsRequest_data()
    {
        // The phase travels through the table as an int and is cast back to the enum in the test.
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("tone");
        using Phase = AssetStatsPrestart::Phase;
        QTest::newRow("waiting") << int(Phase::waiting) << "{}"
                                 << "Checking…"
                                 << "Latest pre-start"
                                 << "muted";
        QTest::newRow("none") << int(Phase::none) << "{}"
                              << "None recorded"
                              << "Latest pre-start"
                              << "muted";
        // Here the lookup itself failed, which is muted; a record whose outcome is "failed" is a
        // different case and is red.
        QTest::newRow("failed lookup") << int(Phase::failed) << "{}"
                                       << "Unavailable"
                                       << "Latest pre-start"
                                       << "muted";
        // A failed outcome outranks the reported issues, so the card is red and not amber.
        QTest::newRow("failed with issues")
            << int(Phase::record) << R"({"outcome":"failed","has_reported_issues":true})"
            << "Failed"
            << "Latest pre-start"
            << "red";
        QTest::newRow("passed with issues")
            << int(Phase::record) << R"({"outcome":"success","has_reported_issues":true})"
            << "Issues reported"
            << "Latest pre-start"
            << "amber";
        // This outcome counts as issues by itself, without the separate flag.
        QTest::newRow("success-no") << int(Phase::record) << R"({"outcome":"success-no"})"
                                    << "Issues reported"
                                    << "Latest pre-start"
                                    << "amber";
        // From 10:00 to the fixed noon is 2 h 0 min, and the zero minutes are still written out.
        QTest::newRow("passed two hours ago")
            << int(Phase::record) << R"({"outcome":"success","start_datetime":"2026-03-05T10:00:00Z"})"
            << "Passed"
            << "Latest · 2 h 0 min ago"
            << "green";
        // A start that cannot be read as a time only costs the age in the subtitle; the value and
        // tone still follow the outcome.
        QTest::newRow("a start that is no time")
            << int(Phase::record) << R"({"outcome":"success","start_datetime":"soon"})"
            << "Passed"
            << "Latest pre-start"
            << "green";
    }

    void thePrestartCardFollowsItsRequest()
    {
        QFETCH(int, phase);
        QFETCH(QString, record);
        QFETCH(QString, value);
        QFETCH(QString, subtitle);
        QFETCH(QString, tone);
        // The asset has no tracker report, so the card's content comes from the pre-start state
        // alone.
        const AssetStatsPrestart prestart{AssetStatsPrestart::Phase(phase), decodeJson(record.toUtf8())};
        const AssetStatsCard card =
            statsSummaryCard(statsSummaryOf(statsSummaryAsset(std::nullopt), prestart), QStringLiteral("prestart"));
        QCOMPARE(card.value, value);
        QCOMPARE(card.subtitle, subtitle);
        QCOMPARE(card.tone, tone);
    }

    void cardsPerRowFollowTheWidth()
    {
        // The limits are inclusive: 900 is the first width with three columns and 520 the first
        // with two, one less in each case dropping a column.
        QCOMPARE(assetStatsSummaryColumns(900), 3);
        QCOMPARE(assetStatsSummaryColumns(899), 2);
        QCOMPARE(assetStatsSummaryColumns(520), 2);
        QCOMPARE(assetStatsSummaryColumns(519), 1);
    }
};

} // namespace vantorel

VN_REGISTER_TEST_CLASS(vantorel::AssetStatsSummaryTest);
#include "test_asset_stats_summary.moc"
