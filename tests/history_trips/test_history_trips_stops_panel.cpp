/*
 * Checks the state behind the trips and stops panel: the items it lists, their texts, the totals,
 * and the callbacks it makes for choices and address lookups. The cases built on twoTrips() pass
 * that report to setReport, set a width, unit or filter, and read the outcome through items(),
 * stats() or emptyText(). Their row numbers, such as 0, 4 and 5, are positions in that report, so
 * changing its record layout or trip times changes what they name. The lookup cases count calls of
 * the fourth callback, which depend on width, expansion and the lookup generation.
 */
#include "history_trips_tests.h"

#include "core/isolated_text.h"
#include "live_map/history/history_trips_stops_panel.h"

#include <QTest>

namespace vantorel {

using namespace trips_fixture;

namespace {

// UTC+10 without daylight saving on the 2024 dates used here.
const QTimeZone brisbane("Australia/Brisbane");

/// A report of two separate trips with one engine-on stop each and parking between; the
/// second trip's finish has a position but no address.
std::shared_ptr<const HistoryTripsStopsReport> twoTrips(double secondStart = 12, double secondEnd = 20)
{
    // One record a minute, 0 to 20. With the default times the rows are: 0 trip 0-10, 1 drive 0-1,
    // 2 stop 2-7, 3 drive 8-10, 4 parked 10-12, 5 trip 12-20, 6 drive 12-13, 7 stop 14-19. Record
    // 20 alone after the last stop is too little for a drive row.
    const AssetHistory h = history(QStringLiteral("...sssss.......sssss."));
    const Json trips = section(Json::array(
        {summary(0, 10, {{"distance_km", 10}, {"start_address", "Depot"}, {"end_address", "Yard"}}),
         summary(secondStart, secondEnd, {{"end_lat", -27.4}, {"end_lon", 153.2}})}));
    return std::make_shared<const HistoryTripsStopsReport>(h, &trips);
}

// Reduces each item to one text, the label for a row and the key for anything else, so headings
// and rows can be compared in their order.
QStringList types(const QVariantList& items)
{
    QStringList out;
    for (const QVariant& item : items) {
        const QVariantMap map = item.toMap();
        out.append(map.value("type").toString() == "row" ? map.value("label").toString() : map.value("key").toString());
    }
    return out;
}

// Searches by row number, not by place in the list, because headings take up places too. An
// unknown row gives an empty map, whose empty texts then fail the comparison with the expected
// ones.
QVariantMap rowItem(const HistoryTripsStopsPanelState& panel, int row)
{
    for (const QVariant& item : panel.items())
        if (item.toMap().value("type") == "row" && item.toMap().value("row").toInt() == row)
            return item.toMap();
    return {};
}

} // namespace

// QTest runs the private slots; a slot ending in _data fills the table for the slot it is named
// after, which runs once per table row.
class HistoryTripsStopsPanelTest : public QObject
{
    Q_OBJECT

private slots:
    void layout_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<bool>("wide");

        QTest::newRow("759 wide") << qreal(759) << qreal(1) << false;
        QTest::newRow("760 wide") << qreal(760) << qreal(1) << true;
        QTest::newRow("760 with 14-point text at 20") << qreal(760) << qreal(20.0 / 14) << true;
        QTest::newRow("760 with 14-point text over 20") << qreal(760) << qreal(21.0 / 14) << false;
    }

    void layout()
    {
        QFETCH(qreal, width);
        QFETCH(qreal, scale);
        QFETCH(bool, wide);
        HistoryTripsStopsPanelState panel;
        // The report goes in before the width and scale, so the items have to follow a later
        // change of either.
        panel.setReport(twoTrips());
        panel.setAvailableWidth(width);
        panel.setTextScale(scale);
        QCOMPARE(panel.wide(), wide);
        QCOMPARE(types(panel.items()).contains(QStringLiteral("history-trips-stops-table-header")), wide);
    }

    void emptyReport_data()
    {
        QTest::addColumn<bool>("withTrips");
        QTest::addColumn<bool>("stopsOnly");
        QTest::addColumn<QString>("message");

        QTest::newRow("no trips") << false << false << "No trips in this range.";
        QTest::newRow("stops only and no stops") << false << true << "No stops or parking between trips in this range.";
        QTest::newRow("trips shown") << true << false << "";
    }

    void emptyReport()
    {
        QFETCH(bool, withTrips);
        QFETCH(bool, stopsOnly);
        HistoryTripsStopsPanelState panel;
        panel.setAvailableWidth(1000);
        panel.setStopsOnly(stopsOnly);
        if (withTrips)
            panel.setReport(twoTrips());
        else
            panel.setReport(std::make_shared<const HistoryTripsStopsReport>(AssetHistory(), nullptr));
        QTEST(panel.emptyText(), "message");
        // The width is enough for the table, yet an empty report lists no table header either. The
        // four totals stay.
        QCOMPARE(panel.items().isEmpty(), !withTrips);
        QCOMPARE(panel.stats().size(), 4);
    }

    void daysAndRows()
    {
        // 13:50 UTC is 23:50 in Brisbane: the first trip ends the next day but belongs to the first;
        // the parking after it starts on the second.
        const AssetHistory h = history(QStringLiteral("......"));
        // Minutes count from 10:00 UTC, so the first trip ends at 14:10 UTC and the second starts
        // at 15:00. The six records end at minute 5, before both trips, so no drive or stop rows
        // join the list.
        const Json trips = section(Json::array({summary(230, 250), summary(300, 305)}));
        HistoryTripsStopsPanelState panel;
        panel.setZone(brisbane);
        panel.setAvailableWidth(500);
        panel.setReport(std::make_shared<const HistoryTripsStopsReport>(h, &trips));
        QCOMPARE(types(panel.items()), (QStringList{"history-trips-stops-day-2024-05-01", "Ignition trip",
                                                    "history-trips-stops-day-2024-05-02", "Parked (engine off)",
                                                    "Ignition trip"}));
        const QVariantMap first = rowItem(panel, 0);
        QCOMPARE(first.value("start").toString(), QStringLiteral("23:50:00"));
        QCOMPARE(first.value("end").toString(), QStringLiteral("00:10:00"));
        QCOMPARE(first.value("duration").toString(), QStringLiteral("0h 20m 00s"));
        // The key keeps the start in UTC although the clock times shown are Brisbane's.
        QCOMPARE(first.value("key").toString(), QStringLiteral("history-trips-stops-card-trip-2024-05-01T13:50:00.000Z"));
        // No recorded place: both lines say so, each with its label.
        QCOMPARE(first.value("locations").toString(),
                 QStringLiteral("Start: Location unavailable\nFinish: Location unavailable"));
        QCOMPARE(first.value("distance").toString(), QStringLiteral("—"));
    }

    void rowTexts()
    {
        HistoryTripsStopsPanelState panel;
        panel.setAvailableWidth(1000);
        panel.setReport(twoTrips());
        QCOMPARE(rowItem(panel, 0).value("distance").toString(), QStringLiteral("10.00 km"));
        // The labels stay outside the isolated part, which holds the address alone.
        QCOMPARE(rowItem(panel, 0).value("locations").toString(),
                 QStringLiteral("Start: ") + isolatedText(u"Depot") + QStringLiteral("\nFinish: ")
                     + isolatedText(u"Yard"));
        QCOMPARE(rowItem(panel, 1).value("label").toString(), QStringLiteral("Driving"));
        // A drive has no places of its own and shows a dash; the parking below shows its single
        // place without a label.
        QCOMPARE(rowItem(panel, 1).value("locations").toString(), QStringLiteral("—"));
        QCOMPARE(rowItem(panel, 4).value("label").toString(), QStringLiteral("Parked (engine off)"));
        QCOMPARE(rowItem(panel, 4).value("locations").toString(), isolatedText(u"Yard"));
        // The second trip's finish: coordinates until an address is looked up, then the address.
        const QString finish = rowItem(panel, 5).value("locations").toString();
        // section(u'\n', 1) drops the Start line. The shown coordinates have a space after the
        // comma, the key used for the looked-up address has none.
        QCOMPARE(finish.section(u'\n', 1), QStringLiteral("Finish: ") + isolatedText(u"-27.40000, 153.20000"));
        panel.setResolvedAddresses({{QStringLiteral("-27.40000,153.20000"), QStringLiteral("9 Far Rd")}});
        QCOMPARE(rowItem(panel, 5).value("locations").toString().section(u'\n', 1),
                 QStringLiteral("Finish: ") + isolatedText(u"9 Far Rd"));
        panel.setUseKilometres(false);
        // 10 km / 1.609344 = 6.2137, shown with two decimals. The unit change reaches a report
        // that is already set.
        QCOMPARE(rowItem(panel, 0).value("distance").toString(), QStringLiteral("6.21 mi"));
    }

    void totalsIgnoreStopsOnly()
    {
        HistoryTripsStopsPanelState panel;
        panel.setReport(twoTrips());
        const QVariantList all = panel.stats();
        // The count of 3 is two engine-on stops plus the parking: 5 + 5 minutes with the engine
        // on, 2 minutes parked, 12 in all.
        QCOMPARE(all.at(0).toMap().value("value").toString(), QStringLiteral("3"));
        QCOMPARE(all.at(1).toMap().value("value").toString(), QStringLiteral("0h 10m 00s"));
        QCOMPARE(all.at(2).toMap().value("value").toString(), QStringLiteral("0h 02m 00s"));
        QCOMPARE(all.at(3).toMap().value("value").toString(), QStringLiteral("0h 12m 00s"));
        panel.setStopsOnly(true);
        QCOMPARE(panel.stats(), all);
        QVERIFY(!types(panel.items()).contains(QStringLiteral("Ignition trip")));
    }

    void duration_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");

        QTest::newRow("zero") << qint64(0) << "0h 00m 00s";
        // Hours run past 24 instead of turning into days and are not padded; minutes and seconds
        // take two digits.
        QTest::newRow("26 hours, 5 minutes and 9 seconds") << qint64(26 * 3600 + 5 * 60 + 9) << "26h 05m 09s";
    }

    void duration()
    {
        QFETCH(qint64, seconds);
        QTEST(HistoryTripsStopsPanelState::duration(seconds * 1'000'000), "text");
    }

    void choices()
    {
        HistoryTripsStopsPanelState panel;
        panel.setReport(twoTrips());
        QList<bool> stopsOnly;
        QList<bool> units;
        QList<HistoryTripsStopsKind> selected;
        // The callbacks go by position: stops only, units, selection, address lookup.
        panel.setCallbacks({[&](bool on) { stopsOnly.append(on); }, [&](bool km) { units.append(km); },
                            [&](const HistoryTripsStopsRow& row) { selected.append(row.kind); }, {}});
        // A toggle reports the wanted value and leaves the panel's state alone; the change takes
        // effect through setStopsOnly.
        panel.toggleStopsOnly();
        // Applying a value does not report it again, or the list would hold a third entry.
        panel.setStopsOnly(true);
        panel.toggleStopsOnly();
        QCOMPARE(stopsOnly, (QList<bool>{true, false}));
        panel.chooseUnits(false);
        QCOMPARE(units, QList<bool>{false});
        // The second toggle merely reported false, so the panel still lists stops only and row 0
        // is the first stop, not the first trip. Row 99 is past the end and selects nothing.
        panel.selectRow(0);
        panel.selectRow(99);
        QCOMPARE(selected, QList<HistoryTripsStopsKind>{HistoryTripsStopsKind::stop});
    }

    void lookups_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("expand");
        QTest::addColumn<int>("asked");

        // The two engine-on stops and the second trip's finish lack an address.
        QTest::newRow("table rows ask when shown") << qreal(1000) << false << 3;
        QTest::newRow("a closed card asks nothing") << qreal(500) << false << 0;
        QTest::newRow("only the expanded card asks") << qreal(500) << true << 1;
    }

    void lookups()
    {
        QFETCH(qreal, width);
        QFETCH(bool, expand);
        HistoryTripsStopsPanelState panel;
        panel.setAvailableWidth(width);
        panel.setReport(twoTrips());
        QStringList asked;
        panel.setCallbacks({{}, {}, {}, [&](const AssetActivityLocation& place) {
                                asked.append(historyTripsStopsLocationKey(place));
                            }});
        panel.setLookups(true, 1);
        // Row 5 is the second trip; while its card is closed, its finish is not looked up.
        if (expand)
            panel.toggleExpanded(5);
        // Rows with recorded addresses (the first trip, the parking) never ask; each key once.
        for (int row = 0; row < panel.items().size(); ++row)
            panel.rowShown(row);
        // The loop above counts items, headings included, so it also passes numbers beyond the
        // last row, which ask nothing. Showing row 5 once more adds no request either.
        panel.rowShown(5);
        QTEST(int(asked.size()), "asked");
    }

    void lookupsAgainPerGeneration()
    {
        HistoryTripsStopsPanelState panel;
        panel.setAvailableWidth(1000);
        panel.setReport(twoTrips());
        int asked = 0;
        panel.setCallbacks({{}, {}, {}, [&](const AssetActivityLocation&) { ++asked; }});
        panel.rowShown(5);
        QCOMPARE(asked, 0); // lookups are off
        panel.setLookups(true, 1);
        panel.rowShown(5);
        panel.rowShown(5);
        QCOMPARE(asked, 1);
        // Setting the same generation again keeps the memory of keys already asked for; a new
        // generation, as below, clears it.
        panel.setLookups(true, 1);
        panel.rowShown(5);
        QCOMPARE(asked, 1);
        panel.setLookups(true, 2);
        panel.rowShown(5);
        QCOMPARE(asked, 2);
        panel.setLookups(false, 2);
        panel.rowShown(5);
        // Switching lookups off and on also clears that memory, even with the generation
        // unchanged. The row shown while they were off asked nothing, so the count rises by one.
        panel.setLookups(true, 2);
        panel.rowShown(5);
        QCOMPARE(asked, 3);
        // Once looked up, the key is never asked for.
        panel.setResolvedAddresses({{QStringLiteral("-27.40000,153.20000"), QStringLiteral("9 Far Rd")}});
        panel.setLookups(true, 3);
        panel.rowShown(5);
        QCOMPARE(asked, 3);
    }
};

// Hands the test out as a QObject, since the class is defined in this source file and callers
// cannot name it.
std::unique_ptr<QObject> makeHistoryTripsStopsPanelTest()
{
    return std::make_unique<HistoryTripsStopsPanelTest>();
}

} // namespace vantorel

#include "test_history_trips_stops_panel.moc"
