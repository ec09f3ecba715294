/*
 * Checks how an asset record yields a set of statuses, how power filters judge its voltages, and
 * how statuses and reported buckets are counted over a fleet. The time-dependent tests share a
 * fixed clock of 09:30 in a fixed zone, which is set for the whole process before the first test
 * and put back after the last. Helpers build records relative to that clock, so report ages and
 * local days do not depend on the machine. The single-record rules come first, then the summaries
 * built on them, among them an index that is called repeatedly and carries its readings over.
 */
#include "fleet_fixtures.h"
#include "fleet_tests.h"

#include "live_map/fleet/map_fleet_stats_panel.h"
#include "live_map/fleet/map_status_filter.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

#include <ctime>

namespace vantorel {

namespace {

using testing::fleetAsset;

// Far from UTC, so a day read in UTC instead of local time shows.
const QByteArray testZone = "Australia/Sydney";

// 09:30 local time on a day in March.
qint64 nowMsStatusFilter()
{
    // The local time is resolved on each call, so this must run after `initTestCase()` has
    // switched the zone. A constant set up at program start would use the machine's own zone.
    return QDateTime(QDate(2025, 3, 12), QTime(9, 30)).toMSecsSinceEpoch();
}

// Takes a local day and time and writes the same instant in UTC. With the test zone at UTC+11,
// 00:30 on 12 March becomes 2025-03-11T13:30:00Z.
QString localIso(int dayOffset, QTime time)
{
    return QDateTime(QDate(2025, 3, 12).addDays(dayOffset), time).toUTC().toString(Qt::ISODate);
}

// An asset with `status` that reported a minute ago, with `fields` merged in.
LiveMapAsset statusAsset(const QString& status, Json fields = Json::object())
{
    fields["status"] = status.toStdString();
    // A report one minute old keeps the status from being demoted as stale. Indexing creates
    // `location` if the caller gave none and leaves its other members alone if there is one.
    fields["location"]["receive_time"] =
        QDateTime::fromMSecsSinceEpoch(nowMsStatusFilter() - 60'000).toUTC().toString(Qt::ISODate).toStdString();
    return fleetAsset("1", std::move(fields));
}

// Keeps the order of `toList()`, so the expected lists below check the order of statuses as well
// as their presence.
QStringList codesOf(const MapStatusSet& statuses)
{
    QStringList codes;
    for (const LiveMapStatus status : statuses.toList())
        codes.append(status.code());
    return codes;
}

// Holds the zone setting found at the start, so that it can be restored after the last test.
class StatusFilterTest : public QObject
{
    Q_OBJECT

    QByteArray m_zone;

private slots:
    void initTestCase()
    {
        // The old value is read before it is overwritten; a null array records that the variable
        // was not set.
        m_zone = qgetenv("TZ");
        qputenv("TZ", testZone);
        // Makes the C library read the changed variable again; setting it alone may leave the
        // previous zone in use.
        tzset();
        // Sydney is on daylight saving time on 12 March, so the offset must be 11 hours. A system
        // lacking the zone's data stops here, before the day-based tests can fail for a less
        // obvious reason.
        QVERIFY2(QDateTime::fromMSecsSinceEpoch(nowMsStatusFilter()).offsetFromUtc() == 11 * 3600, "the test zone is not in use");
    }

    void cleanupTestCase()
    {
        // Unset and empty are different states of the variable, so a null value removes it again
        // instead of writing an empty one.
        if (m_zone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_zone);
        tzset();
    }

    void statuses_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QStringList>("codes");
        // In UTC these two are 13:30 and 12:30 on the same date, 11 March. Only a comparison of
        // local days tells today's pre-start from yesterday's.
        const QString early = localIso(0, QTime(0, 30));
        const QString yesterday = localIso(-1, QTime(23, 30));
        // `extra` is spliced in behind the start time within the same map, so it has to begin with
        // a comma.
        const auto prestart = [](const QString& start, const char* extra = "") {
            return QStringLiteral(R"({"last_prestart": {"start_datetime": "%1"%2}})").arg(start, extra).toUtf8();
        };
        QTest::newRow("normal, pre-start early today")
            << "normal" << prestart(early) << QStringList{"normal", "pre_started_std"};
        QTest::newRow("normal, pre-start late yesterday") << "normal" << prestart(yesterday) << QStringList{"normal"};
        QTest::newRow("a local time without a zone, today")
            << "normal" << prestart("2025-03-12T00:10:00") << QStringList{"normal", "pre_started_std"};
        // Read as UTC, 23:50 would be 10:50 on 12 March in the test zone and count as today. The
        // expected result holds only if a time without a zone is taken as local.
        QTest::newRow("a local time without a zone, yesterday")
            << "normal" << prestart("2025-03-11T23:50:00") << QStringList{"normal"};
        // The same pre-start gives a different status here than for a normal asset: active and
        // transporting ones count as in use.
        QTest::newRow("active, pre-start today")
            << "active" << prestart(early) << QStringList{"active", "pre_started_in_use"};
        QTest::newRow("transporting, pre-start today")
            << "transporting" << prestart(early) << QStringList{"transporting", "pre_started_in_use"};
        QTest::newRow("immobilised gains nothing") << "immobilised" << prestart(early) << QStringList{"immobilised"};
        QTest::newRow("an unreadable start") << "normal" << prestart("today") << QStringList{"normal"};
        // A failure does not expire with the day: a start 30 days back still reports it, though it
        // no longer counts as pre-started.
        QTest::newRow("failed weeks ago, status a number")
            << "normal" << prestart(localIso(-30, QTime(8, 0)), R"(, "status": 1)")
            << QStringList{"normal", "pre_start_failed"};
        QTest::newRow("failed, status as text, no start")
            << "active" << QByteArray(R"({"last_prestart": {"status": "1"}})")
            << QStringList{"active", "pre_start_failed"};
        QTest::newRow("a pre-start that is not a map")
            << "normal" << QByteArray(R"({"last_prestart": [1]})") << QStringList{"normal"};
        // The two flags of an item are due and overdue, in that order. With both set, overdue
        // alone is reported.
        QTest::newRow("a reminder overdue only")
            << "normal" << QByteArray(R"({"service_reminders": [{"is_due": [["oil", true, true]]}]})")
            << QStringList{"normal", "service_overdue"};
        QTest::newRow("a reminder due") << "normal"
                                        << QByteArray(R"({"service_reminders": [{"is_due": [["oil", true, false]]}]})")
                                        << QStringList{"normal", "service_due"};
        // The flags are combined over all reminders: "a" is due and "b" is overdue, and the single
        // result is overdue. Item "b" also shows that overdue counts without the due flag.
        QTest::newRow("due and overdue items give overdue")
            << "normal"
            << QByteArray(
                   R"({"service_reminders": [{"is_due": [["a", true, false]]}, {"is_due": [["b", false, true]]}]})")
            << QStringList{"normal", "service_overdue"};
        // This row and the two after it have the wrong shape at a different level each: the item,
        // the reminder and the whole list. Each is skipped without an error and leaves the normal
        // status alone.
        QTest::newRow("an item of two elements is ignored")
            << "normal" << QByteArray(R"({"service_reminders": [{"is_due": [["oil", true]]}]})")
            << QStringList{"normal"};
        QTest::newRow("a list item outside a map is ignored")
            << "normal" << QByteArray(R"({"service_reminders": [["oil", true, true]]})") << QStringList{"normal"};
        QTest::newRow("reminders that are not a list")
            << "normal" << QByteArray(R"({"service_reminders": {"is_due": [["oil", true, true]]}})")
            << QStringList{"normal"};
    }

    void statuses()
    {
        QFETCH(QString, status);
        QFETCH(QByteArray, fields);
        QFETCH(QStringList, codes);
        QCOMPARE(codesOf(mapAssetStatuses(statusAsset(status, decodeJson(fields)), nowMsStatusFilter())), codes);
    }

    void staleStatusIsDemotedFirst()
    {
        Json fields = decodeJson(
            QStringLiteral(R"({"last_prestart": {"start_datetime": "%1"}})").arg(localIso(0, QTime(0, 30))).toUtf8());
        fields["status"] = "active";
        // Set directly, since `statusAsset()` would write a fresh report time. At 09:30 this
        // report is 30 minutes old, so active becomes normal first, and the pre-start then gives
        // the standard status and not the in-use one.
        fields["location"]["receive_time"] = localIso(0, QTime(9, 0)).toStdString();
        QCOMPARE(codesOf(mapAssetStatuses(fleetAsset("1", fields), nowMsStatusFilter())),
                 QStringList({"normal", "pre_started_std"}));
    }

    void matchesStatuses()
    {
        // Carries two statuses, active and pre-start failed. An empty selection lets it through;
        // otherwise one shared status is enough, so normal with active matches and normal alone
        // does not.
        const LiveMapAsset failed = statusAsset("active", decodeJson(R"({"last_prestart": {"status": 1}})"));
        QVERIFY(mapAssetMatchesStatuses(failed, {}, nowMsStatusFilter()));
        QVERIFY(mapAssetMatchesStatuses(failed, {LiveMapStatus::preStartFailed}, nowMsStatusFilter()));
        QVERIFY(mapAssetMatchesStatuses(failed, {LiveMapStatus::normal, LiveMapStatus::active}, nowMsStatusFilter()));
        QVERIFY(!mapAssetMatchesStatuses(failed, {LiveMapStatus::normal}, nowMsStatusFilter()));
    }

    // The limits are exclusive: 12 and 3.7 do not match, while 11.9 and 3.6 do. Voltages may be
    // numbers or text and are compared as they stand, without guessing a unit.
    void power_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<bool>("matches");
        QTest::newRow("externalLow, 11.9 as text")
            << "externalLow" << QByteArray(R"({"location": {"external_voltage": "11.9"}})") << true;
        QTest::newRow("externalLow, 12") << "externalLow" << QByteArray(R"({"location": {"external_voltage": 12}})")
                                         << false;
        QTest::newRow("externalLow, 12600 is not read as millivolts")
            << "externalLow" << QByteArray(R"({"location": {"external_voltage": 12600}})") << false;
        // Mobility 3, as text or as a number, takes an asset out of both external checks even when
        // its voltage would match. The battery check further down ignores it.
        QTest::newRow("externalLow, mobility 3")
            << "externalLow" << QByteArray(R"({"mobility": "3", "location": {"external_voltage": 5}})") << false;
        QTest::newRow("externalLow, no voltage") << "externalLow" << QByteArray(R"({"location": {}})") << false;
        QTest::newRow("disconnected, 0") << "disconnected" << QByteArray(R"({"location": {"external_voltage": 0}})")
                                         << true;
        // A missing voltage is not zero; otherwise every asset without a reading would show as
        // disconnected.
        QTest::newRow("disconnected, no voltage") << "disconnected" << QByteArray("{}") << false;
        QTest::newRow("disconnected, mobility 3")
            << "disconnected" << QByteArray(R"({"mobility": 3, "location": {"external_voltage": 0}})") << false;
        QTest::newRow("internalLow, 3.6")
            << "internalLow" << QByteArray(R"({"location": {"battery_voltage": 3.6}})") << true;
        QTest::newRow("internalLow, 3.7")
            << "internalLow" << QByteArray(R"({"location": {"battery_voltage": 3.7}})") << false;
        QTest::newRow("internalLow, 3600 millivolts are not low")
            << "internalLow" << QByteArray(R"({"location": {"battery_voltage": 3600}})") << false;
        QTest::newRow("internalLow, mobility 3 does not matter")
            << "internalLow" << QByteArray(R"({"mobility": 3, "location": {"battery_voltage": "1"}})") << true;
        QTest::newRow("all, anything") << "all" << QByteArray("{}") << true;
    }

    void power()
    {
        QFETCH(QString, filter);
        QFETCH(QByteArray, fields);
        QFETCH(bool, matches);
        const std::optional<MapPowerFilter> power = MapPowerFilter::fromName(filter);
        // Stops the test on an unknown name before the optional is dereferenced below.
        QVERIFY(power);
        QCOMPARE(power->matches(fleetAsset("1", decodeJson(fields))), matches);
    }

    void powerNamesAndLabels()
    {
        QStringList names;
        for (const MapPowerFilter filter : MapPowerFilter::values())
            names.append(filter.wireName() + u'=' + filter.label());
        // Fixes the order of the values together with their names and labels.
        QCOMPARE(names,
                 QStringList({"all=Any power", "disconnected=External power disconnected (0 V)",
                              "externalLow=External voltage below 12 V", "internalLow=Battery voltage below 3.7 V"}));
        QCOMPARE(MapPowerFilter().value(), MapPowerFilter::all);
        // Names are matched with their exact case.
        QVERIFY(!MapPowerFilter::fromName(u"ExternalLow"));
    }

    void summary()
    {
        QList<LiveMapAsset> assets;
        for (const char* id : {"1", "2", "3"}) {
            Json fields = decodeJson(R"({"status": "normal", "last_prestart": {"status": 1}})");
            fields["location"]["receive_time"] = localIso(0, QTime(9, 29)).toStdString();
            // Wrapped in a QByteArray so that the text is compared; `==` on two plain character
            // pointers would compare addresses.
            if (QByteArray(id) == "3")
                fields["status"] = "immobilised";
            assets.append(fleetAsset(id, fields));
        }
        // Id 1 is already counted as normal, so this record must add nothing, which is why active
        // stays at 0 below.
        assets.append(fleetAsset("1", decodeJson(R"({"status": "active"})"))); // the first record of an id counts
        const MapFleetSummary summary(assets, nowMsStatusFilter());
        QCOMPARE(summary.assetsWith(LiveMapStatus::normal), QSet<QString>({"1", "2"}));
        QCOMPARE(summary.assetsWith(LiveMapStatus::preStartFailed), QSet<QString>({"1", "2", "3"}));
        QCOMPARE(summary.count(LiveMapStatus::immobilised), 1);
        QCOMPARE(summary.count(LiveMapStatus::active), 0);
        QCOMPARE(summary.count(LiveMapStatus::normal), 2);
        // Statuses without assets are left out, and the rest follow a fixed order and not that of
        // the records.
        QCOMPARE(
            summary.statuses(),
            QList<LiveMapStatus>({LiveMapStatus::normal, LiveMapStatus::immobilised, LiveMapStatus::preStartFailed}));
    }

    void statusIndexReadsChangedRecordsOnly()
    {
        const auto fleet = [](const char* status, const QString& receivedAt) {
            Json fields = decodeJson(R"({"last_prestart": {"status": 1}})");
            fields["status"] = status;
            fields["location"]["receive_time"] = receivedAt.toStdString();
            return fields;
        };
        // At 09:30 these reports are 5, 30 and 1 minutes old. The first and third keep their
        // status at that age.
        QList<LiveMapAsset> assets{fleetAsset("1", fleet("active", localIso(0, QTime(9, 25)))),
                                   fleetAsset("2", fleet("normal", localIso(0, QTime(9, 0)))),
                                   fleetAsset("3", fleet("transporting", localIso(0, QTime(9, 29))))};
        // One index serves all the calls below. `lastRead()` tells how many records the latest
        // call had to read, so the order of calls matters.
        MapFleetStatusIndex index;
        const auto counts = [](const MapFleetSummary& summary) {
            QStringList lines;
            for (const LiveMapStatus status : summary.statuses())
                lines.append(QStringLiteral("%1 %2").arg(status.code()).arg(summary.count(status)));
            return lines;
        };
        QCOMPARE(counts(index.summary(assets, nowMsStatusFilter())),
                 QStringList({"normal 1", "active 1", "transporting 1", "pre_start_failed 3"}));
        QCOMPARE(index.lastRead(), 3);

        // Five minutes on, the record that last reported ten minutes before demotes without being read.
        const qint64 later = nowMsStatusFilter() + 5 * 60'000;
        // At 09:35 the first report is 10 minutes old and its active status turns normal, while
        // the third, at 6 minutes, stays transporting. The list is unchanged, so no record is
        // read.
        QCOMPARE(counts(index.summary(assets, later)),
                 QStringList({"normal 2", "transporting 1", "pre_start_failed 3"}));
        QCOMPARE(index.lastRead(), 0);
        // A summary built from scratch must agree, or the remembered readings would have drifted
        // from the records.
        QCOMPARE(counts(MapFleetSummary(assets, later)), counts(index.summary(assets, later)));

        // Two entries now differ from the previous call, the replaced second one and the added
        // fourth one, in line with the two reads expected below. The failed count stays at 3, as
        // the fourth entry repeats id 1.
        assets[1] = assets[1].merge(Json{{"status", "immobilised"}});
        assets.append(assets[0]); // an id listed twice counts once
        QCOMPARE(counts(index.summary(assets, later)),
                 QStringList({"normal 1", "transporting 1", "immobilised 1", "pre_start_failed 3"}));
        QCOMPARE(index.lastRead(), 2);
    }

    // Each expected string reads label, tile, metric, resolved or not, count, ids. The test body
    // makes ids 1 to 40 visible, which is where the limit of 40 in the first row comes from.
    void buckets_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a count above the visible assets")
            << QByteArray(R"({"label": "Idle", "tile": "t", "metric": "idle", "count": 250, "resolved": false})")
            << "Idle|t|idle|unresolved|40|";
        QTest::newRow("a negative count")
            << QByteArray(R"({"metric": "m", "count": -3, "resolved": false})") << "m||m|unresolved|0|";
        QTest::newRow("a count as text, truncated")
            << QByteArray(R"({"metric": "m", "count": "7.9", "resolved": false})") << "m||m|unresolved|7|";
        // "x" is not visible, and the second 3 and the 1.0 repeat ids already taken, leaving 3,1
        // in the order given. The null label falls back to the metric.
        QTest::newRow("ids as numbers match visible ids, once, in order")
            << QByteArray(R"({"label": null, "metric": "m", "ids": [3, "x", 1, 3, 1.0]})") << "m||m|resolved|2|3,1";
        // The text "no" is not the value false, so the bucket is resolved and its count comes from
        // the one matching id, not from the reported 9.
        QTest::newRow("resolved unless exactly false")
            << QByteArray(R"({"label": 5, "resolved": "no", "count": 9, "ids": ["2"]})") << "5|||resolved|1|2";
        // An unreadable count becomes 0, and ids given as text are not split into a list.
        QTest::newRow("malformed members")
            << QByteArray(R"({"count": "many", "ids": "1,2", "resolved": false})") << "|||unresolved|0|";
    }

    void buckets()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, expected);
        QSet<QString> visible;
        for (int i = 1; i <= 40; ++i)
            visible.insert(QString::number(i));
        const MapFleetBucket bucket = MapFleetBucket::fromJson(decodeJson(json), visible);
        // Joining all members into one string lets a single comparison cover them and shows the
        // whole bucket when it fails.
        const QString seen = QStringList{bucket.label(),
                                         bucket.tile(),
                                         bucket.metric(),
                                         bucket.isResolved() ? "resolved" : "unresolved",
                                         QString::number(bucket.count()),
                                         bucket.ids().join(u',')}
                                 .join(u'|');
        QCOMPARE(seen, expected);
    }

    void bucketIntersect()
    {
        const MapFleetBucket resolved = MapFleetBucket::fromJson(
            decodeJson(R"({"label": "Moving", "tile": "fleet", "metric": "moving", "ids": ["1", "2", "3"]})"),
            {"1", "2", "3"});
        // Id 9 was not in the bucket and is not added; the result is what both sides share, in the
        // bucket's order, with label and metric kept.
        const MapFleetBucket narrowed = resolved.intersect({"2", "3", "9"});
        QCOMPARE(narrowed.ids(), QStringList({"2", "3"}));
        QCOMPARE(narrowed.count(), 2);
        QCOMPARE(narrowed.label(), QStringLiteral("Moving"));
        QCOMPARE(narrowed.metric(), QStringLiteral("moving"));

        const MapFleetBucket reported = MapFleetBucket::fromJson(
            decodeJson(R"({"metric": "idle", "count": 3, "resolved": false})"), {"1", "2", "3"});
        // An unresolved bucket has no ids to compare, so its reported 3 is capped at the size of
        // the given set, here 1. It stays unresolved.
        QCOMPARE(reported.intersect({"1"}).count(), 1);
        QVERIFY(!reported.intersect({"1"}).isResolved());
    }
};

} // namespace

// Gives the caller ownership through the base type, as the test class cannot be named outside this
// source file.
std::unique_ptr<QObject> makeStatusFilterTest()
{
    return std::make_unique<StatusFilterTest>();
}

} // namespace vantorel

#include "test_map_status_filter.moc"
