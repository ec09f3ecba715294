/*
 * Runs Qt Test cases over the functions that choose, order, size and pin the fleet table's columns
 * and that write its cell texts. Most cases are table driven: a slot ending in _data lays out
 * named rows, and the slot of the same name without the suffix fetches one row at a time and
 * compares. The cases share only two constants and no mutable state, so they can run in any order.
 * The factory at the end gives a runner the whole set as a plain QObject.
 */
#include "fleet_fixtures.h"
#include "fleet_tests.h"

#include "live_map/fleet/map_fleet_columns.h"
#include "live_map/fleet/map_fleet_table_layout.h"

#include <QDateTime>
#include <QTest>

#include <limits>

namespace vantorel {

namespace {

using testing::fleetAsset;
using Widths = QMap<QString, double>;

// A fixed "now" in milliseconds keeps results that depend on age the same whenever the tests run.
constexpr qint64 nowMsTableLayout = 1'760'000'000'000;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Q_OBJECT in a .cpp file needs the .moc include at the end of that file; without it the slots
// have no meta-object code and the build fails to link.
class FleetTableLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void columnsNormalise_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("expected");
        // The second speed and the unknown wheels are dropped, and reference moves ahead of speed
        // although it was given later.
        QTest::newRow("repeats and unknown ids")
            << QStringList{"speed", "reference", "speed", "wheels"} << QStringList{"reference", "speed"};
        // Only reference and name are pulled to the front; site and status keep the order they
        // were given in.
        QTest::newRow("identity columns lead")
            << QStringList{"site", "name", "status", "reference"} << QStringList{"reference", "name", "site", "status"};
        QTest::newRow("empty") << QStringList{} << mapFleetDefaultColumns();
        // Ids are case sensitive, so "Speed" is unknown, and "gauge:" with nothing after the colon
        // is no column either. With nothing left, the result is the default set rather than an
        // empty table.
        QTest::newRow("only unknown ids") << QStringList{"wheels", "gauge:", "Speed"} << mapFleetDefaultColumns();
        QTest::newRow("gauge column kept") << QStringList{"gauge:rpm", "name"} << QStringList{"name", "gauge:rpm"};
    }

    void columnsNormalise()
    {
        QFETCH(QStringList, given);
        QFETCH(QStringList, expected);
        QCOMPARE(normaliseMapFleetTableColumns(given), expected);
        // Adding or removing a default column has to be matched here.
        QCOMPARE(mapFleetDefaultColumns().size(), 11);
    }

    void widthsNormalise()
    {
        // Finite widths are clamped, 10 up to 150 and 700 down to 640. The NaN entry and the
        // unknown wheels vanish from the map instead of being replaced by a default.
        const Widths given{{"address", 10}, {"name", 700}, {"speed", nan}, {"wheels", 120}};
        QCOMPARE(normaliseMapFleetColumnWidths(given), (Widths{{"address", 150}, {"name", 640}}));
        // A single width has to come back as something, so NaN and infinity both give fuel's
        // default of 170. Infinity is not treated as a very large width, which would give 640.
        QCOMPARE(constrainMapFleetColumnWidth("fuel", nan), 170.0);
        QCOMPARE(constrainMapFleetColumnWidth("fuel", std::numeric_limits<double>::infinity()), 170.0);
        // The lower limit depends on the column: 130 for status here, 150 for address above. The
        // upper limit of 640 also holds for gauge columns.
        QCOMPARE(constrainMapFleetColumnWidth("status", 20), 130.0);
        QCOMPARE(constrainMapFleetColumnWidth("gauge:rpm", 1000), 640.0);
    }

    void defaultWidths_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<double>("width");
        QTest::newRow("reference") << "reference" << 150.0;
        QTest::newRow("category") << "category" << 150.0;
        QTest::newRow("recorded") << "recorded" << 185.0;
        QTest::newRow("address") << "address" << 270.0;
        QTest::newRow("heading") << "heading" << 100.0;
        QTest::newRow("fuel") << "fuel" << 170.0;
        QTest::newRow("gps") << "gps" << 130.0;
        QTest::newRow("movement") << "movement" << 105.0;
        QTest::newRow("longitude") << "longitude" << 125.0;
        QTest::newRow("gauge") << "gauge:rpm" << 190.0;
        QTest::newRow("reported") << "reported" << 140.0;
        QTest::newRow("altitude") << "altitude" << 140.0;
    }

    void defaultWidths()
    {
        QFETCH(QString, id);
        QFETCH(double, width);
        QCOMPARE(mapFleetColumnWidth(id), width);
    }

    void reorder_data()
    {
        // Rows that expect this list unchanged are moves that get refused. The same list is
        // written out again in reorder(), so the two must be edited together.
        const QStringList base{"reference", "name", "status", "speed", "site"};
        QTest::addColumn<QString>("moved");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("after");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("after site") << "speed"
                                    << "site" << true << QStringList{"reference", "name", "status", "site", "speed"};
        QTest::newRow("before status") << "site"
                                       << "status" << false
                                       << QStringList{"reference", "name", "site", "status", "speed"};
        // Nothing may be put in front of name. The move is dropped altogether; speed is not placed
        // at the nearest allowed position, which would be just after name.
        QTest::newRow("onto name") << "speed"
                                   << "name" << false << base;
        QTest::newRow("reference moved") << "reference"
                                         << "site" << true << base;
        QTest::newRow("onto itself") << "speed"
                                     << "speed" << true << base;
        // fuel is a real column but is not in this list, so there is no position to move to.
        QTest::newRow("missing target") << "speed"
                                        << "fuel" << true << base;
    }

    void reorder()
    {
        QFETCH(QString, moved);
        QFETCH(QString, target);
        QFETCH(bool, after);
        QFETCH(QStringList, expected);
        QCOMPARE(reorderMapFleetColumn({"reference", "name", "status", "speed", "site"}, moved, target, after),
                 expected);
    }

    void pinnedColumns_data()
    {
        QTest::addColumn<double>("viewport");
        QTest::addColumn<QStringList>("pinned");
        QTest::newRow("400 pins both") << 400.0 << QStringList{"reference", "name"};
        QTest::newRow("390 pins reference") << 390.0 << QStringList{"reference"};
        // reference is 150 wide by default and would fit in 240, yet it is not pinned: fitting in
        // the viewport is not enough.
        QTest::newRow("240 pins none") << 240.0 << QStringList{};
    }

    void pinnedColumns()
    {
        QFETCH(double, viewport);
        QFETCH(QStringList, pinned);
        // Uses the default widths, so changing the default of reference or name can shift the
        // viewport sizes at which the rows above switch.
        const auto width = [](const QString& id) { return mapFleetColumnWidth(id); };
        QCOMPARE(pinnedMapFleetColumns({"reference", "name", "status"}, width, viewport), pinned);
        // Even with 2000 to spare, columns other than reference and name are not pinned.
        QCOMPARE(pinnedMapFleetColumns({"status", "site"}, width, 2000), QStringList{});
    }

    void scaleAndRowHeight()
    {
        QCOMPARE(mapFleetTableScale(21), 1.5);
        QCOMPARE(mapFleetTableRowHeight(mapFleetTableScale(21)), 49.0);
        // 21 giving 1.5 means 14 per unit of scale, by which 10 would give about 0.71; the result
        // stays at 1.0 instead. Row height grows more slowly than the scale, from 44 at 1.0 to 49
        // at 1.5.
        QCOMPARE(mapFleetTableScale(10), 1.0);
        QCOMPARE(mapFleetTableRowHeight(1), 44.0);
    }

    void cellTexts_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QString>("text");
        // An empty reference counts as missing, and the text is built from the id that cellTexts()
        // gives the asset.
        QTest::newRow("empty reference") << "reference" << QByteArray(R"({"reference": ""})") << "Asset 42";
        // Markup in a record comes back character for character, as plain text.
        QTest::newRow("reference") << "reference" << QByteArray(R"({"reference": "<b>T1</b>"})") << "<b>T1</b>";
        QTest::newRow("no last update") << "reported" << QByteArray("{}") << "—";
        QTest::newRow("missing address") << "address" << QByteArray("{}") << "—";
        QTest::newRow("ignition on") << "ignition" << QByteArray(R"({"location": {"ignition_input_status": 1}})")
                                     << "On";
        // A status of 0 is a value with its own word; the dash is kept for fields that are absent.
        QTest::newRow("ignition off") << "ignition" << QByteArray(R"({"location": {"ignition_input_status": 0}})")
                                      << "Off";
        QTest::newRow("moving") << "movement" << QByteArray(R"({"location": {"movement_trip_status": 1}})") << "Moving";
        QTest::newRow("stationary") << "movement" << QByteArray(R"({"location": {"movement_trip_status": 0}})")
                                    << "Stationary";
        QTest::newRow("no speed") << "speed" << QByteArray("{}") << "—";
        QTest::newRow("no fuel") << "fuel" << QByteArray("{}") << "—";
        QTest::newRow("no gauge") << "gauge:rpm" << QByteArray("{}") << "—";
    }

    void cellTexts()
    {
        QFETCH(QString, column);
        QFETCH(QByteArray, fields);
        QFETCH(QString, text);
        const LiveMapAsset asset = fleetAsset(QStringLiteral("42"), decodeJson(fields));
        QCOMPARE(mapFleetColumnText(asset, column, {}, {}, nowMsTableLayout), text);
    }

    void reportedUsesTheAgeText()
    {
        // A whole number of seconds, because Qt::ISODate writes no milliseconds and would cut off
        // a fraction.
        const qint64 updated = nowMsTableLayout - 60'000;
        const QString iso = QDateTime::fromMSecsSinceEpoch(updated, Qt::UTC).toString(Qt::ISODate);
        const LiveMapAsset asset = testing::locatedAsset(QStringLiteral("7"), {{"receive_time", iso.toStdString()}});
        // QVERIFY leaves the slot on failure, so the dereference in the last line is not reached
        // with an empty value.
        QVERIFY(asset.lastUpdatedMs());
        // Stays 0 if the callback is never called, which makes the last comparison fail.
        qint64 asked = 0;
        const QString text = mapFleetColumnText(
            asset, QStringLiteral("reported"), {},
            [&asked](qint64 timeMs) {
                asked = timeMs;
                return QStringLiteral("1 min ago");
            },
            nowMsTableLayout);
        QCOMPARE(text, QStringLiteral("1 min ago"));
        QCOMPARE(asked, *asset.lastUpdatedMs());
    }

    void recordTimeIsLocal()
    {
        // Starting from local time makes the case hold in any time zone. Day 5 and month 3 differ,
        // so swapped fields would show, and the single digits check the zero padding.
        const QDateTime local(QDate(2024, 3, 5), QTime(9, 7, 3), Qt::LocalTime);
        QCOMPARE(mapFleetLocalTimestamp(local.toMSecsSinceEpoch()), QStringLiteral("05/03/2024 09:07:03"));
    }

    void lookupsNameTheSite()
    {
        const LiveMapAsset asset = fleetAsset(QStringLiteral("1"), {{"site_name", "Raw yard"}});
        QCOMPARE(mapFleetColumnText(asset, QStringLiteral("site"), {}, {}, nowMsTableLayout), QStringLiteral("Raw yard"));
        MapFleetLookups lookups;
        // The record still says "Raw yard", so this shows that a name from the lookup wins over
        // the record's own.
        lookups.siteName = [](const LiveMapAsset&) { return std::optional<QString>(QStringLiteral("North yard")); };
        QCOMPARE(mapFleetColumnText(asset, QStringLiteral("site"), lookups, {}, nowMsTableLayout), QStringLiteral("North yard"));
    }
};

} // namespace

// The class is local to this file, so callers get it as a QObject they own.
std::unique_ptr<QObject> makeFleetTableLayoutTest()
{
    return std::make_unique<FleetTableLayoutTest>();
}

} // namespace vantorel

#include "test_map_fleet_table_layout.moc"
