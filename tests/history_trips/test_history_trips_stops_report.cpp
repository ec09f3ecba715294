/*
 * Checks how the trips and stops report turns a history and an optional trips section into ordered
 * rows, and from those into totals and export rows. Input is mostly written as short texts: one
 * character per minute record, and trip spans such as "0-10,14-18". The records place the stops
 * and drives, the spans place the trips, and parking fills the gaps between trips; shape() then
 * folds the rows back into minutes for comparison. With the section absent or still pending, the
 * trips come from the history itself. The export case compares the report used directly with the
 * one made by the export builder.
 */
#include "history_trips_tests.h"

#include "live_map/history/history_trips_stops_export.h"
#include "live_map/history/history_trips_stops_report.h"

#include <QFloat16>
#include <QTest>

namespace vantorel {

using namespace trips_fixture;

namespace {

// Minute 0 of the expected spans. It has to equal the time of the fixture's first record, or every
// expected minute shifts.
const HistoryTimeUs base = historyTime(QDateTime::fromString(QStringLiteral("2024-05-01T10:00:00Z"), Qt::ISODate));

// Whole minutes print without decimals, so 120'000'000 microseconds after the base gives "2". A
// boundary off by half a minute would show as a fraction and fail the comparison.
QString minutes(HistoryTimeUs time)
{
    return QString::number(double(time - base) / 60e6);
}

/// "kind:from-to" in minutes from the base, parked rows with "@" and their place's address.
QString shape(const QList<HistoryTripsStopsRow>& rows)
{
    QStringList out;
    for (const HistoryTripsStopsRow& row : rows) {
        QString item = historyTripsStopsKindName(row.kind) + u':' + minutes(row.start) + u'-' + minutes(row.end);
        // The address tells which trip's end the parking took its place from. value(0) gives a
        // default location for a row without one, so a missing place reads as "@none" instead of
        // failing an index check.
        if (row.kind == HistoryTripsStopsKind::parked)
            item += u'@' + row.locations.value(0).address.value_or(QStringLiteral("none"));
        out.append(item);
    }
    return out.join(u' ');
}

/// Summaries "from-to" separated by commas, each ending at "end <its index>".
Json summaries(const QString& spans)
{
    Json items = Json::array();
    // An empty text gives an empty array. The dash is the separator, so a time before the base
    // cannot be written.
    const QStringList parts = spans.split(u',', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QStringList fromTo = parts[i].split(u'-');
        // The index follows the written order, not the time: in "14-18,0-10" the trip 0-10 ends at
        // "end 1".
        items.push_back(summary(fromTo[0].toDouble(), fromTo[1].toDouble(),
                                {{"end_address", "end " + std::to_string(i)}}));
    }
    return items;
}

} // namespace

// The class has no fields; whatever history or report a slot needs is built inside it, so slots
// can run alone or in another order.
class HistoryTripsStopsReportTest : public QObject
{
    Q_OBJECT

private slots:
    void rows_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("trips");
        QTest::addColumn<QString>("rows");

        // Records 3 to 7 stay at record 2 for five minutes: the one stop of the first ten minutes.
        const QString oneStop = QStringLiteral("...sssss...........");
        // The stop opens at record 2, the place where the asset then stays, so the drive before it
        // ends at record 1 and the next one begins at record 8.
        QTest::newRow("a drive, a stop and a drive") << oneStop << "0-10"
                                                     << "trip:0-10 drive:0-1 stop:2-7 drive:8-10";
        // Parking takes the end place of the trip before it. The trip 14-18 has no stop, so it is
        // not split into drives.
        QTest::newRow("parking between two trips") << oneStop << "0-10,14-18"
                                                   << "trip:0-10 drive:0-1 stop:2-7 drive:8-10 parked:10-14@end 0 "
                                                      "trip:14-18";
        QTest::newRow("touching trips park nowhere") << oneStop << "0-10,10-18"
                                                     << "trip:0-10 drive:0-1 stop:2-7 drive:8-10 trip:10-18";
        // Parking counts from the latest end so far. The trip 5-12 starts inside 0-10 but ends
        // after it, which gives 12-15 at "end 1" and not 10-15 at "end 0".
        QTest::newRow("overlapping trips park from the later end at its place")
            << oneStop << "0-10,5-12,15-18"
            << "trip:0-10 drive:0-1 stop:2-7 drive:8-10 trip:5-12 parked:12-15@end 1 trip:15-18";
        // The first trip already covers everything up to minute 12, so nothing of 1-8 is left to
        // split and the stop 2-7 is not listed twice.
        QTest::newRow("a trip inside an earlier one has no activities")
            << oneStop << "0-12,1-8" << "trip:0-12 drive:0-1 stop:2-7 drive:8-12 trip:1-8";
        // Activities of the trip 5-20 start at minute 10, where the first trip ended, while its
        // own row keeps the full span. Record 10 serves both as the end of one drive and the start
        // of the next.
        QTest::newRow("a later overlapping trip is clipped to the earlier end")
            << QStringLiteral("...sssss.......sssss.") << "0-10,5-20"
            << "trip:0-10 drive:0-1 stop:2-7 drive:8-10 trip:5-20 drive:10-13 stop:14-19";
        // Records 2 to 4 stay at record 1 for three minutes, which is too short to count; five
        // minutes, as in the other cases, is enough.
        QTest::newRow("a stop shorter than the minimum: no drive either")
            << QStringLiteral("..sss......") << "0-10" << "trip:0-10";
        // The second stop opens at record 7, which leaves record 6 alone between the stops. A
        // single record has no length to drive.
        QTest::newRow("a drive of one record between stops gives no row")
            << QStringLiteral("ssssss..sssss") << "0-12" << "trip:0-12 stop:0-5 stop:7-12";
        // Record 6 already opens the second stop, so no record lies between the two.
        QTest::newRow("an empty drive between stops gives no row")
            << QStringLiteral(".sssss.sssss") << "0-11" << "trip:0-11 stop:0-5 stop:6-11";
        QTest::newRow("a stop from the first record has no drive before it")
            << QStringLiteral("ssssss....") << "0-9" << "trip:0-9 stop:0-5 drive:6-9";
        // 4-4 starts and ends at the same minute. Were it kept, it would add a trip row of no
        // length.
        QTest::newRow("summaries without a usable span are dropped") << oneStop << "4-4,0-10"
                                                                     << "trip:0-10 drive:0-1 stop:2-7 drive:8-10";
        QTest::newRow("order by start, not by the section") << oneStop << "14-18,0-10"
                                                            << "trip:0-10 drive:0-1 stop:2-7 drive:8-10 "
                                                               "parked:10-14@end 1 trip:14-18";
    }

    void rows()
    {
        QFETCH(QString, layout);
        QFETCH(QString, trips);
        const AssetHistory h = history(layout);
        const Json trips_ = section(summaries(trips));
        const HistoryTripsStopsReport report(h, &trips_);
        QTEST(shape(report.rows()), "rows");
    }

    void zonelessSummaryTimesAreUtc()
    {
        const AssetHistory h = history(QStringLiteral("...sssss..........."));
        Json zoneless = summaries(QStringLiteral("0-10,14-18"));
        for (Json& item : zoneless) {
            const std::string start = item["start"].get<std::string>();
            const std::string end = item["end"].get<std::string>();
            // The times end in Z, so cutting the last character leaves the same clock time without
            // a zone.
            item["start"] = start.substr(0, start.size() - 1);
            item["end"] = end.substr(0, end.size() - 1);
        }
        const Json zoned = section(summaries(QStringLiteral("0-10,14-18")));
        const Json bare = section(zoneless);
        const HistoryTripsStopsReport a(h, &zoned);
        const HistoryTripsStopsReport b(h, &bare);
        QCOMPARE(shape(b.rows()), shape(a.rows()));
        // Row 1 is the first drive. Its record id ties both reports to the same place in the
        // history, beyond equal times.
        QCOMPARE(b.rows().at(1).record->id, a.rows().at(1).record->id);
    }

    void rowContent()
    {
        const AssetHistory h = history(QStringLiteral("...sssss..........."));
        const Json trips = section(summaries(QStringLiteral("0-10,14-18")));
        const HistoryTripsStopsReport report(h, &trips);
        const QList<HistoryTripsStopsRow>& rows = report.rows();
        QCOMPARE(rows.size(), 6);

        const HistoryTripsStopsRow& drive = rows.at(1);
        // A drive refers to the first record it covers.
        QCOMPARE(drive.record->id, QStringLiteral("0"));
        QVERIFY(drive.locations.isEmpty());
        // The drive 0-1 is a single step between two records, about half a kilometre.
        QVERIFY(std::abs(*drive.distanceKm - 0.5) < 0.001);
        QVERIFY(drive.hasTrip());
        QCOMPARE(drive.trip()->records().size(), 2);

        const HistoryTripsStopsRow& stop = rows.at(2);
        QCOMPARE(stop.label(), QStringLiteral("Stop (engine on)"));
        QCOMPARE(stop.locations.size(), 1);
        QCOMPARE(stop.locations.first().label, QStringLiteral("Stop"));
        QVERIFY(stop.locations.first().hasPosition());
        QVERIFY(!stop.locations.first().stationSearch);
        QVERIFY(!stop.distanceKm);
        QVERIFY(!stop.hasTrip());
        QCOMPARE(stop.duration(), HistoryTimeUs(5 * 60'000'000LL));

        const HistoryTripsStopsRow& trip = rows.first();
        QCOMPARE(trip.label(), QStringLiteral("Ignition trip"));
        QCOMPARE(trip.locations.size(), 2);
        QCOMPARE(trip.locations.at(0).label, QStringLiteral("Start"));
        QCOMPARE(trip.locations.at(1).address, std::optional<QString>(QStringLiteral("end 0")));
        // The section's trip is matched to the records of its window.
        QVERIFY(trip.hasTrip());
        QCOMPARE(trip.trip()->type(), AssetHistoryTripType::ignition);
        // Both ends of the window count: minutes 0 to 10 hold 11 records.
        QCOMPARE(trip.trip()->records().size(), 11);

        // Row 4 comes after the trip, drive, stop and drive. Parking describes the gap between
        // trips, so it has no trip to select and no distance.
        const HistoryTripsStopsRow& parked = rows.at(4);
        QCOMPARE(parked.label(), QStringLiteral("Parked (engine off)"));
        QVERIFY(!parked.hasTrip());
        QVERIFY(!parked.distanceKm);
        QVERIFY(!parked.movementTrip);
    }

    void driveEndingOnMicrosecondsKeepsItsLastRecord()
    {
        // Records carry microseconds; a drive ends on its last record's exact time.
        Json features = records(QStringLiteral("...sssss..........."));
        for (Json& feature : features) {
            std::string time = feature["properties"]["record_time"].get<std::string>();
            // Inserting before the final Z extends the milliseconds to microseconds, so .000Z
            // becomes .000600Z.
            time.insert(time.size() - 1, "600");
            feature["properties"]["record_time"] = time;
        }
        const AssetHistory h = AssetHistory::fromJson(
            Json{{"data", {{"device_records_geojson", {{"type", "FeatureCollection"}, {"features", features}}}}}});
        // Shows that the microseconds survive reading; without them the checks below would prove
        // nothing about exact times.
        QCOMPARE(h.records().first().time % 1000, HistoryTimeUs(600));
        // Without a section the drives are cut from the history's own trips.
        const HistoryTripsStopsReport report(h, nullptr);
        bool sawDrive = false;
        for (const HistoryTripsStopsRow& row : report.rows()) {
            if (row.kind != HistoryTripsStopsKind::drive)
                continue;
            sawDrive = true;
            QVERIFY(row.hasTrip());
            const std::optional<AssetHistoryTrip> trip = row.trip();
            QVERIFY(trip);
            // An end cut to milliseconds would fall 600 microseconds before the last record and
            // leave it out of the trip.
            QCOMPARE(trip->records().last().time, row.end);
            QVERIFY(trip->startTime() <= row.start);
            QVERIFY(trip->endTime() >= row.end);
        }
        // A report without any drive would pass the loop unchecked; this makes that a failure.
        QVERIFY(sawDrive);
    }

    void sectionState_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("sectionTruncated");
        QTest::addColumn<bool>("truncated");
        QTest::addColumn<bool>("fromSection");

        QTest::newRow("ready and truncated") << "ready" << true << true << true;
        QTest::newRow("ready") << "ready" << false << false << true;
        // A pending section is set aside as a whole, its truncated flag included.
        QTest::newRow("pending and truncated") << "pending" << true << false << false;
    }

    void sectionState()
    {
        QFETCH(QString, state);
        QFETCH(bool, sectionTruncated);
        // Ignition off after minute 5 closes one calculated trip of the records' own.
        Json features = records(QStringLiteral(".........."));
        for (qsizetype i = 6; i < qsizetype(features.size()); ++i)
            features[i]["properties"]["ignition_input_status"] = false;
        const AssetHistory h = AssetHistory::fromJson(
            Json{{"data", {{"device_records_geojson", {{"type", "FeatureCollection"}, {"features", features}}}}}});
        // The section's trip starts at minute 1 and the calculated one at minute 0, so the first
        // row's start tells which source the report used.
        Json trips{{"state", state.toStdString()},
                   {"truncated", sectionTruncated},
                   {"items", Json::array({summary(1, 3, {{"type", "movement"}})})}};
        const HistoryTripsStopsReport report(h, &trips);
        QTEST(report.truncated(), "truncated");
        QVERIFY(!report.rows().isEmpty());
        const HistoryTripsStopsRow& first = report.rows().first();
        QFETCH(bool, fromSection);
        if (fromSection) {
            QCOMPARE(minutes(first.start), QStringLiteral("1"));
            QVERIFY(first.movementTrip);
            QCOMPARE(first.label(), QStringLiteral("Movement trip"));
        } else {
            QCOMPARE(minutes(first.start), QStringLiteral("0"));
            QCOMPARE(first.trip()->type(), h.summaryTrips().first().type());
        }
    }

    void noSection()
    {
        const AssetHistory h = history(QStringLiteral("....."));
        // Five moving records hold no stop, so the rows are the calculated trips and nothing else.
        const HistoryTripsStopsReport report(h, nullptr);
        QVERIFY(!report.truncated());
        QCOMPARE(report.rows().size(), h.summaryTrips().size());
        const HistoryTripsStopsReport empty(AssetHistory(), nullptr);
        QVERIFY(empty.rows().isEmpty());
        // With no rows the total is still a formatted zero, not a null or a missing entry.
        const Json totals = empty.summary();
        QCOMPARE(totals["total_stopped"], Json("00:00:00"));
    }

    void distance_data()
    {
        // This column is JSON source, so the inner quotes make a text value. In the other column
        // -1 means that no distance is expected.
        QTest::addColumn<QString>("given");
        QTest::addColumn<double>("km");

        QTest::newRow("a number") << "8" << 8.0;
        QTest::newRow("a text that reads as a number") << "\"12.5\"" << 12.5;
        QTest::newRow("negative") << "-1" << -1.0;
        QTest::newRow("not a number") << "\"twelve\"" << -1.0;
        // "inf" can be read as a floating-point number, so converting the text is not enough: the
        // result has to be finite too.
        QTest::newRow("infinite text") << "\"inf\"" << -1.0;
        QTest::newRow("null") << "null" << -1.0;
    }

    void distance()
    {
        QFETCH(QString, given);
        QFETCH(double, km);
        const AssetHistory h = history(QStringLiteral("....."));
        const Json trips = section(Json::array({summary(0, 4, {{"distance_km", Json::parse(given.toStdString())}})}));
        const HistoryTripsStopsReport report(h, &trips);
        const std::optional<double> read = report.rows().first().distanceKm;
        // The window 0-4 does hold records, yet an unusable distance stays empty and is not
        // replaced by one measured from them.
        if (km < 0)
            QVERIFY(!read);
        else
            QCOMPARE(read, std::optional<double>(km));
    }

    void stopsAndTotals()
    {
        const AssetHistory h = history(QStringLiteral("...sssss.......sssss."));
        const Json trips = section(summaries(QStringLiteral("0-10,12-20")));
        const HistoryTripsStopsReport report(h, &trips);
        // The argument asks for stops only: engine-on stops and parking stay in time order, trips
        // and drives drop out. stopCount() follows the same choice, so parking counts as a stop.
        const QList<HistoryTripsStopsRow> stops = report.rowsFor(true);
        QCOMPARE(shape(stops), QStringLiteral("stop:2-7 parked:10-12@end 0 stop:14-19"));
        QCOMPARE(report.stopCount(), stops.size());
        QCOMPARE(report.rowsFor(false).size(), report.rows().size());
        // The stops 2-7 and 14-19 make 5 + 5 minutes, the parking 10-12 adds 2.
        QCOMPARE(report.stoppedEngineOn(), HistoryTimeUs(10 * 60'000'000LL));
        QCOMPARE(report.stoppedEngineOff(), HistoryTimeUs(2 * 60'000'000LL));
        QCOMPARE(report.totalStopped(), HistoryTimeUs(12 * 60'000'000LL));
        // In the summary the count is a number and the times are texts.
        const Json expected{{"stop_count", 3},
                            {"stopped_engine_on", "00:10:00"},
                            {"stopped_engine_off", "00:02:00"},
                            {"total_stopped", "00:12:00"}};
        QCOMPARE(report.summary(), expected);
    }

    void duration_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");

        QTest::newRow("zero") << qint64(0) << "00:00:00";
        QTest::newRow("an hour, two minutes and five seconds") << qint64(3725) << "01:02:05";
        QTest::newRow("hours beyond two digits") << qint64(100 * 3600) << "100:00:00";
        QTest::newRow("a fraction of a second is dropped") << qint64(59) << "00:00:59";
    }

    void duration()
    {
        QFETCH(qint64, seconds);
        // Durations are in microseconds. Adding 999'999 puts each case just short of the next
        // second, so rounding instead of cutting would turn 59 seconds into "00:01:00".
        QTEST(historyTripsStopsDuration(seconds * 1'000'000 + 999'999), "text");
    }

    void locationKey_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QString>("key");

        // A position key has five decimals and no space after the comma. Keys of looked-up
        // addresses must have this exact form to be found.
        QTest::newRow("a position") << "" << -33.8688 << 151.2093 << "-33.86880,151.20930";
        QTest::newRow("a position wins over an address") << "1 Main St" << -33.8688 << 151.2093
                                                         << "-33.86880,151.20930";
        // NaN stands for a missing coordinate. The address is trimmed, so stray spaces do not make
        // a second key for one place.
        QTest::newRow("an address without a position") << "  1 Main St  " << qQNaN() << qQNaN() << "address:1 Main St";
        QTest::newRow("the point 0, 0 is no position") << "" << 0.0 << 0.0 << "address:";
    }

    void locationKey()
    {
        QFETCH(QString, address);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        AssetActivityLocation place;
        // An empty cell leaves the address unset instead of setting it to an empty text.
        if (!address.isEmpty())
            place.address = address;
        place.latitude = latitude;
        place.longitude = longitude;
        QTEST(historyTripsStopsLocationKey(place), "key");
    }

    void exportRows()
    {
        // Trips either side of midnight in Brisbane (UTC+10): 13:00 and 14:04 UTC.
        const AssetHistory h = history(QStringLiteral("...sssss..........."));
        Json items = Json::array({summary(0, 10, {{"distance_km", 10}, {"start_address", " Depot "}}),
                                  summary(64, 70, {{"end_lat", -27.5}, {"end_lon", 153.1}})});
        for (Json& item : items) {
            for (const char* key : {"start", "end"}) {
                const QDateTime t = QDateTime::fromString(QString::fromStdString(item[key].get<std::string>()), Qt::ISODateWithMs);
                // Three more hours carry both trips past the last record, at minute 18, and put
                // Brisbane's midnight, 14:00 UTC, between them.
                item[key] = t.addSecs(3 * 3600).toString(Qt::ISODateWithMs).toStdString();
            }
        }
        const Json trips = section(items);
        const HistoryTripsStopsReport report(h, &trips);
        const QTimeZone brisbane("Australia/Brisbane");
        QHash<QString, QString> addresses{{QStringLiteral("-27.50000,153.10000"), QStringLiteral(" Looked up ")}};

        // The two flags after the addresses are kilometres and stops only, so this list is in
        // miles with all rows.
        const QList<Json> rows = report.exportRows(addresses, false, false, brisbane);
        QStringList types;
        // Day headings sit in the same list as the rows and are told apart by type, so they shift
        // the indexes below: the first trip is at 1 and the second at 4.
        for (const Json& row : rows)
            types.append(QString::fromStdString(row["type"] == "day" ? "day " + row["label"].get<std::string>()
                                                                     : row["kind"].get<std::string>()));
        // The shifted windows hold no records: no stops, and no trip to select.
        QVERIFY(!report.rows().first().hasTrip());
        QVERIFY(!report.rows().first().trip());
        // The parking runs from 23:10 to 00:04 but is listed once, under the day it starts on.
        QCOMPARE(types.join(u','), QStringLiteral("day 2024-05-01,trip,parked,day 2024-05-02,trip"));

        const Json& first = rows.at(1);
        QCOMPARE(first["activity"], Json("Ignition trip"));
        // A trip fills location_from and location_to and leaves the single location empty. Depot
        // arrives with spaces around it and is trimmed.
        QCOMPARE(first["location"], Json(""));
        QCOMPARE(first["location_from"], Json("Depot"));
        QCOMPARE(first["start"], Json("23:00:00"));
        QCOMPARE(first["end"], Json("23:10:00"));
        QCOMPARE(first["duration"], Json("00:10:00"));
        QCOMPARE(first["distance"], Json("6.21"));
        // 10 x 0.621371 = 6.21371. The tolerance is tight enough to tell this factor from 1 /
        // 1.609344, which would give about 0.000002 more. The text beside it is rounded to two
        // decimals.
        QVERIFY(std::abs(first["distance_value"].get<double>() - 6.21371) < 1e-9);

        const Json& parked = rows.at(2);
        // The first trip ended with neither address nor position, so the parking after it has no
        // place to show.
        QCOMPARE(parked["location"], Json(""));
        QCOMPARE(parked["distance"], Json(""));
        // A missing distance is null, not 0, which would read as a measured value.
        QVERIFY(parked["distance_value"].is_null());

        const Json& second = rows.at(4);
        // The address is found by the key of the trip's end position and trimmed as well.
        QCOMPARE(second["location_to"], Json("Looked up"));
        QCOMPARE(second["start"], Json("00:04:00"));
        // Without a looked-up address the coordinates stand in.
        const QList<Json> bare = report.exportRows({}, true, false, brisbane);
        QCOMPARE(bare.at(4)["location_to"], Json("-27.50000, 153.10000"));
        QCOMPARE(bare.at(1)["distance"], Json("10.00"));

        const QList<Json> stops = report.exportRows(addresses, true, true, brisbane);
        // One day heading and the parking. The second day holds just a trip, so with stops only
        // its heading goes too.
        QCOMPARE(stops.size(), 2);
        QCOMPARE(stops.at(0)["label"], Json("2024-05-01"));
        QCOMPARE(stops.at(1)["kind"], Json("parked"));

        // The exports' builder makes the same report from the history and the section.
        const std::shared_ptr<const HistoryExportReport> exported = historyTripsStopsExportBuilder(brisbane)(h, trips);
        // The builder received the zone when it was made, so this exportRows takes none. It
        // returns one JSON array, hence the conversion of the list.
        QCOMPARE(exported->exportRows(addresses, false, false), Json(rows));
        QCOMPARE(exported->summary(), report.summary());
        QVERIFY(!exported->truncated());
    }
};

// Returns the test as a QObject because the class is defined in this source file, out of reach for
// callers.
std::unique_ptr<QObject> makeHistoryTripsStopsReportTest()
{
    return std::make_unique<HistoryTripsStopsReportTest>();
}

} // namespace vantorel

#include "test_history_trips_stops_report.moc"
