/*
 * Checks which address, coordinates and record a trip's start and finish, or a stop, are tied to.
 * The helpers build a history of eight records with an ignition trip, and a timeline entry then
 * holds either a server summary as JSON or the calculated trip itself. The start and finish
 * functions take that entry together with the history, because a summary can borrow a record's
 * place when its kind and bounds match a trip there.
 */
#include "history_trips_tests.h"

#include "live_map/history/history_trip_locations.h"

#include <QTest>

namespace vantorel {

using namespace trips_fixture;

namespace {

/// Records with the ignition on from minute 0 to 5 and off from 6, at -33.868824, 151.209 and
/// east of it; the first record has the address "1 Main St" unless it is left without a position.
AssetHistory ignitionHistory(bool firstPositioned = true)
{
    Json features = Json::array();
    for (int i = 0; i < 8; ++i) {
        Json props{{"record_time", at(i)}, {"id", std::to_string(i)}, {"ignition_input_status", i <= 5}};
        if (i == 0)
            props["address"] = "1 Main St";
        Json f{{"type", "Feature"}, {"properties", props}};
        // GeoJSON puts the longitude first. Record 5, for example, lies at 151.259.
        if (i > 0 || firstPositioned)
            f["geometry"] = {{"type", "Point"}, {"coordinates", {151.209 + i * 0.01, -33.868824}}};
        features.push_back(f);
    }
    return AssetHistory::fromJson(
        Json{{"data", {{"device_records_geojson", {{"type", "FeatureCollection"}, {"features", features}}}}}});
}

// The trip is handed back by reference, so callers keep the history in a local for as long as they
// use it.
const AssetHistoryTrip& ignitionTrip(const AssetHistory& h)
{
    for (const AssetHistoryTrip& trip : h.summaryTrips())
        if (trip.type() == AssetHistoryTripType::ignition)
            return trip;
    // qFatal() ends the program, so no value has to be returned here.
    qFatal("the fixture has no ignition trip");
}

std::string iso(HistoryTimeUs time)
{
    return historyDateTime(time).toString(Qt::ISODateWithMs).toStdString();
}

HistoryTripStopTimelineEntry summaryEntry(const Json& summary)
{
    // The first field, which is the start time for a calculated trip, stays empty here: the bounds
    // have to be read from the summary's JSON.
    return {std::nullopt, 0, 1, summary};
}

} // namespace

class HistoryTripLocationsTest : public QObject
{
    Q_OBJECT

private slots:
    void summaryStartRecord_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<qint64>("startShiftSeconds");
        QTest::addColumn<QString>("startLat");
        QTest::addColumn<bool>("found");

        QTest::newRow("exact bounds without coordinates") << "ignition" << qint64(0) << "" << true;
        QTest::newRow("one second off") << "ignition" << qint64(1) << "" << false;
        // The record's latitude -33.868824 rounds to -33.86882 and matches, while -33.86888 in the
        // next row does not.
        QTest::newRow("the same coordinate to five decimals") << "ignition" << qint64(0) << "-33.86882" << true;
        QTest::newRow("another coordinate at the fifth decimal") << "ignition" << qint64(0) << "-33.86888" << false;
        QTest::newRow("unreadable coordinates count as none") << "ignition" << qint64(0) << "north" << true;
        QTest::newRow("a combined summary is never exact") << "combined" << qint64(0) << "" << false;
        QTest::newRow("another kind") << "movement" << qint64(0) << "" << false;
    }

    void summaryStartRecord()
    {
        QFETCH(QString, type);
        QFETCH(qint64, startShiftSeconds);
        QFETCH(QString, startLat);
        const AssetHistory h = ignitionHistory();
        const AssetHistoryTrip& trip = ignitionTrip(h);
        // History times count microseconds, so a shift of 1 second adds 1'000'000 to the start
        // while the end stays exact.
        Json summary{{"type", type.toStdString()},
                     {"start", iso(trip.startTime() + startShiftSeconds * 1'000'000)},
                     {"end", iso(trip.endTime())}};
        // An empty latitude leaves both keys out. The row with "north" instead has an unreadable
        // latitude beside a valid longitude.
        if (!startLat.isEmpty()) {
            summary["start_lat"] = startLat.toStdString();
            summary["start_lon"] = 151.209;
        }
        const std::optional<AssetHistoryRecord> record = historyTripStartRecord(summaryEntry(summary), h);
        QFETCH(bool, found);
        QCOMPARE(record.has_value(), found);
        if (found)
            QCOMPARE(record->id, std::optional<QString>(QStringLiteral("0")));
    }

    void summaryFinish()
    {
        const AssetHistory h = ignitionHistory();
        const AssetHistoryTrip& trip = ignitionTrip(h);
        // The bounds match the calculated trip exactly, but the end lies at -33.5 while the
        // records lie at -33.868824. This sets the summary's coordinates against the record's.
        const Json summary{{"type", "ignition"},
                           {"start", iso(trip.startTime())},
                           {"end", iso(trip.endTime())},
                           {"end_lat", -33.5},
                           {"end_lon", 151.5}};
        // A valid end coordinate is the place, with no address, so the line looks it up.
        const AssetActivityLocation place = historyTripFinishLocation(summaryEntry(summary), h);
        QCOMPARE(place.label, QStringLiteral("Finish"));
        QVERIFY(!place.address);
        QCOMPARE(place.latitude, std::optional<double>(-33.5));
        QVERIFY(!place.stationSearch);
        // The exact record sits elsewhere, so it is not the finish record.
        QVERIFY(!historyTripFinishRecord(summaryEntry(summary), h));

        // Without coordinates the exact record lends its place and address.
        const Json bare{{"type", "ignition"}, {"start", iso(trip.startTime())}, {"end", iso(trip.endTime())}};
        const AssetActivityLocation start = historyTripStartLocation(summaryEntry(bare), h);
        QCOMPARE(start.address, std::optional<QString>(QStringLiteral("1 Main St")));
        QCOMPARE(start.latitude, std::optional<double>(-33.868824));
        const std::optional<AssetHistoryRecord> finish = historyTripFinishRecord(summaryEntry(bare), h);
        QVERIFY(finish);
        QCOMPARE(finish->time, trip.endTime());
    }

    void calculatedTrip()
    {
        // Record 0 keeps its address but gets no geometry here, which separates having an address
        // from having a position.
        const AssetHistory h = ignitionHistory(false);
        const AssetHistoryTrip& trip = ignitionTrip(h);
        const HistoryTripStopTimelineEntry entry{trip.startTime(), 0, 1, trip};
        // The first record has no position: no start record, but its address is the place's.
        QVERIFY(!trip.records().first().hasPosition());
        QVERIFY(!historyTripStartRecord(entry, h));
        const AssetActivityLocation start = historyTripStartLocation(entry, h);
        QCOMPARE(start.address, std::optional<QString>(QStringLiteral("1 Main St")));
        QVERIFY(!start.hasPosition());
        // Only the first record lacks a position, so the finish is still found.
        QVERIFY(historyTripFinishRecord(entry, h));
    }

    void recordedAddress_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("address");

        QTest::newRow("trimmed") << "  2 High St " << "2 High St";
        QTest::newRow("blank") << "   " << "";
        QTest::newRow("1000 characters") << QString(1000, u'a') << QString(1000, u'a');
        QTest::newRow("1001 characters are ignored") << QString(1001, u'a') << "";
    }

    void recordedAddress()
    {
        QFETCH(QString, value);
        // QTEST compares with the row's "address" column. value_or() turns a missing address into
        // an empty text, so the rows write "ignored" as "".
        QTEST(history_trip_locations::recordedAddress(value).value_or(QString()), "address");
        const Json summary{{"end_address", value.toStdString()}};
        // The same limits apply to an address in a summary. The history is empty, so no record can
        // supply one instead.
        QTEST(historyTripFinishLocation(summaryEntry(summary), AssetHistory()).address.value_or(QString()), "address");
    }

    void stopLocation()
    {
        // The single run of "s" gives the one stop that the next line requires before first() is
        // used.
        const AssetHistory h = history(QStringLiteral("..ssssss.."));
        QCOMPARE(h.stops().size(), 1);
        const AssetActivityLocation place = historyStopLocation(h.stops().first());
        QCOMPARE(place.label, QStringLiteral("Stop"));
        QCOMPARE(place.latitude, std::optional<double>(h.stops().first().latitude()));
        QCOMPARE(place.longitude, std::optional<double>(h.stops().first().longitude()));
        QVERIFY(!place.stationSearch);
    }
};

std::unique_ptr<QObject> makeHistoryTripLocationsTest()
{
    return std::make_unique<HistoryTripLocationsTest>();
}

} // namespace vantorel

#include "test_history_trip_locations.moc"
