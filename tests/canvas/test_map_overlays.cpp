/*
 * Exercises the map's overlay layers at three depths: plain functions that turn inputs into lines
 * and circles, overlay objects without a scene, and a whole canvas loaded from QML and driven with
 * mouse events. The small builders at the top make the points, geofences, delivery groups and
 * sites that the tests feed in, with bad entries among them. Object tests set properties, let
 * posted work settle and then read the result. Canvas tests set properties, wait for a frame and
 * then look at items, pixels and signals. The canvas tests build on their own earlier steps, so
 * the order of statements within them matters.
 */
#include "canvas_tests.h"

#include "core/isolated_text.h"

#include "support/qml/qml_harness.h"
#include "support/qml/text_runs.h"
#include "support/settle_posted_work.h"

#include "live_map/canvas/map_overlays.h"
#include "live_map/canvas/map_tag_cards.h"
#include "live_map/canvas/map_view.h"
#include "live_map/devices/bluetooth_map_layers.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

// Declared at global scope on purpose: inside the namespace below, these would name different
// functions and the calls in initTestCase would not link.
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_LiveMapCanvas();
void qml_register_types_Vantorel_LiveMapDevices();

namespace vantorel {

namespace {

// Gives the point form the device position and the placement point take, with the full key names.
// Stops and sites use "lat" and "lng" instead, so this helper does not fit them.
QVariantMap at(double latitude, double longitude)
{
    return {{"latitude", latitude}, {"longitude", longitude}};
}

// Every geofence sits at the same place, so rows differ just in id, name and radius. The canvas
// test relies on that place, -27.47, 153.02, being the point it moves the camera to.
QVariantMap geofence(const QString& id, const QString& name, double radius)
{
    return {{"id", id}, {"name", name}, {"latitude", -27.47}, {"longitude", 153.02}, {"radius", radius}};
}

// One delivery group: stops at a good point, past the pole and without a longitude.
QVariantMap deliveryGroup(int routePoints)
{
    // The route runs south in steps of 0.01 degrees on one longitude: two points give -27.46 and
    // -27.47. The count decides whether there is a line to draw; the stops below do not depend on
    // it.
    QVariantList route;
    for (int n = 0; n < routePoints; ++n)
        route.append(at(-27.46 - n * 0.01, 153.01));
    // Of the four stops two can be shown. Latitude 95 is beyond the 90 degree limit and the third
    // has no longitude, while the last has a valid point but neither a sequence nor a time. Tests
    // count on exactly two markers from this group, in this order.
    return {{"label", "Run A"},
            {"colour", QColor(0xE6, 0x51, 0x00)},
            {"followsRoads", false},
            {"route", route},
            {"stops",
             QVariantList{
                 QVariantMap{{"lat", -27.46}, {"lng", 153.01}, {"seq", 1}, {"label", "Smith St"}, {"eta", "10:30"}},
                 QVariantMap{{"lat", 95.0}, {"lng", 153.0}, {"seq", 2}, {"label", "Past the pole"}},
                 QVariantMap{{"lat", -27.45}, {"seq", 3}, {"label", "No longitude"}},
                 QVariantMap{{"lat", -27.44}, {"lng", 153.03}, {"label", "Unnumbered"}}}}};
}

// The latitude is a QVariant so that a row can pass a number, a string or nothing at all; the
// longitude stays valid, which leaves the latitude as the one reason for a site to be dropped.
QVariantMap site(const QVariant& latitude)
{
    return {{"lat", latitude}, {"lng", 153.05}, {"site_name", "North Yard"}, {"customer", "Acme"}, {"on_hire", 4}};
}

// A marker as "kind|tooltip|text", with "|disabled" when it takes no press.
QStringList describe(const QVariantList& markers)
{
    QStringList described;
    for (const QVariant& entry : markers) {
        const QVariantMap marker = entry.toMap();
        QString line = marker.value("kind").toString() + '|' + marker.value("tooltip").toString() + '|'
            + marker.value("text").toString();
        // A marker without an "enabled" entry reads as false here and is described as disabled, so
        // the expected lines also prove that the enabled flag is set on the other markers.
        if (!marker.value("enabled").toBool())
            line += "|disabled";
        described.append(line);
    }
    return described;
}

} // namespace

// Qt Test runs the private slots. A slot ending in _data fills a table, and the slot of the same
// name without the ending then runs once for each row, fetching the columns by name. The class is
// declared in a .cpp file, which is why the moc output is included at the end.
class MapOverlaysTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other slots, so the types of the modules are registered
    // by the time a scene imports them.
    void initTestCase()
    {
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_LiveMapCanvas();
        qml_register_types_Vantorel_LiveMapDevices();
    }

    // Each row holds a set of overlay properties and the markers they should give, in the form
    // describe() writes. Properties a row leaves out keep the overlay's defaults, which is how the
    // rows show that data without its switch adds no marker.
    void pointMarkers_data()
    {
        QTest::addColumn<QVariantMap>("inputs");
        QTest::addColumn<QStringList>("expected");
        // The radius is a fraction so that rounding shows: 149.6 must be told as 150 m, where
        // cutting off the fraction would give 149.
        const QVariantList geofences{geofence("7", "Depot", 149.6)};
        const QVariantList groups{deliveryGroup(1)};
        // The same site three times, with its latitude as a number, as text and as an invalid
        // value. The string would convert to a number, so the row using this list proves that the
        // type is checked and not merely whether it converts.
        const QVariantList sites{site(-27.5), site("-27.5"), site(QVariant())};
        QTest::newRow("no device position, no placement point, no switch: no layer, whatever the data")
            << QVariantMap{{"geofences", geofences}, {"deliveryGroups", groups}, {"sites", sites}} << QStringList{};
        QTest::newRow("the device position alone")
            << QVariantMap{{"myLocation", at(-27.4, 153.0)}} << QStringList{"myLocation|Your location|"};
        // The two bars with nothing after them stand for an empty tooltip and an empty text.
        QTest::newRow("the placement point has no tooltip")
            << QVariantMap{{"placementPoint", at(-27.4, 153.0)}} << QStringList{"placement||"};
        // Longitude ends at 180, so 181 makes the whole point invalid; it is neither wrapped round
        // to -179 nor clamped.
        QTest::newRow("a device position out of range is no position")
            << QVariantMap{{"myLocation", at(-27.4, 181)}} << QStringList{};
        // U+2068 and U+2069 are the Unicode marks that open and close an isolated run of text.
        // They surround the name but not the radius, so a name written right to left cannot
        // reorder the words after it.
        QTest::newRow("geofence buttons tell the name and the radius in whole metres")
            << QVariantMap{{"showGeofences", true}, {"geofences", geofences}}
            << QStringList{"geofence|\u2068Depot\u2069 · 150 m|"};
        // The marker stays in the list when disabled. The double bar is the empty text followed by
        // the "|disabled" that describe() adds.
        QTest::newRow("geofence buttons are disabled while the map shows all clients")
            << QVariantMap{{"showGeofences", true}, {"allClients", true}, {"geofences", geofences}}
            << QStringList{"geofence|\u2068Depot\u2069 · 150 m||disabled"};
        // The first line of the tooltip is the group's label, the second the stop's label and
        // time. The last stop has no time, and the dot that would separate it goes too; its
        // missing sequence gives an empty text and not a 0.
        QTest::newRow("stops without a valid point get no marker; a missing sequence is empty")
            << QVariantMap{{"showDeliveries", true}, {"deliveryGroups", groups}}
            << QStringList{"deliveryStop|\u2068Run A\u2069\n\u2068Smith St\u2069 · \u206810:30\u2069|1",
                           "deliveryStop|\u2068Run A\u2069\n\u2068Unnumbered\u2069|"};
        QTest::newRow("only sites whose point is two numbers")
            << QVariantMap{{"showSites", true}, {"sites", sites}}
            << QStringList{"site|\u2068North Yard\u2069\n\u2068Acme\u2069 · \u20684\u2069 on hire|"};
        // The test sets properties in the sorted key order of QVariantMap, where "deliveryGroups"
        // comes first and "sites" last. The expected order differs from that, so it has to come
        // from the overlay itself. Indexes passed to press() follow this same order.
        QTest::newRow("in drawing order: position, placement, geofences, stops, sites")
            << QVariantMap{{"myLocation", at(-27.4, 153.0)},
                           {"placementPoint", at(-27.41, 153.0)},
                           {"showGeofences", true},
                           {"showDeliveries", true},
                           {"showSites", true},
                           {"geofences", geofences},
                           {"deliveryGroups", groups},
                           {"sites", QVariantList{site(-27.5)}}}
            << QStringList{"myLocation|Your location|",
                           "placement||",
                           "geofence|\u2068Depot\u2069 · 150 m|",
                           "deliveryStop|\u2068Run A\u2069\n\u2068Smith St\u2069 · \u206810:30\u2069|1",
                           "deliveryStop|\u2068Run A\u2069\n\u2068Unnumbered\u2069|",
                           "site|\u2068North Yard\u2069\n\u2068Acme\u2069 · \u20684\u2069 on hire|"};
        // Hiding wins over both the device position, which needs no switch, and a layer that is
        // switched on.
        QTest::newRow("left out while hidden") << QVariantMap{{"hidden", true},
                                                              {"myLocation", at(-27.4, 153.0)},
                                                              {"showGeofences", true},
                                                              {"geofences", geofences}}
                                               << QStringList{};
    }

    void pointMarkers()
    {
        QFETCH(QVariantMap, inputs);
        QFETCH(QStringList, expected);
        MapOverlays overlays;
        // setProperty returns false for a name the class does not declare as a property, so a
        // misspelt key in a row fails here and does not pass as an empty result.
        for (auto it = inputs.cbegin(); it != inputs.cend(); ++it)
            QVERIFY(overlays.setProperty(it.key().toUtf8(), it.value()));
        // Work the setters have posted to the event loop runs here, before the list is read. The
        // other tests on a bare overlay object do the same after each round of changes.
        testing::settlePostedWork();
        QCOMPARE(describe(overlays.pointMarkerList()), expected);
    }

    // A geofence's, a delivery's and a site's names are the platform's: in a marker's tooltip each
    // turns only itself, and the tooltip's other names and words still read in order.
    void aNameInATooltipTurnsOnlyItself_data()
    {
        QTest::addColumn<QString>("name");
        // The names come from the shared helper, each with its own row title, so a name added
        // there is tested here too.
        for (const auto& [row, name] : testing::turningNames(QStringLiteral("Yard 7")))
            QTest::newRow(row) << name;
    }

    // Puts one difficult name into all six places where a tooltip takes a name, then checks each
    // tooltip by itself and the total over all of them. The total guards against a tooltip that
    // quietly leaves a name out, which the check on its own text could not notice.
    void aNameInATooltipTurnsOnlyItself()
    {
        QFETCH(QString, name);
        QVariantMap group = deliveryGroup(1);
        group["label"] = name;
        // Just the first stop is kept, since it has both a label and a time to replace. The group
        // then gives one marker, and the expected kinds stay at one for each layer.
        QVariantList stops = group.value("stops").toList().mid(0, 1);
        QVariantMap stop = stops.first().toMap();
        stop["label"] = name;
        stop["eta"] = name;
        group["stops"] = QVariantList{stop};
        QVariantMap yard = site(-27.5);
        yard["site_name"] = name;
        yard["customer"] = name;
        MapOverlays overlays;
        for (const auto& [key, value] :
             {std::pair{"showGeofences", QVariant(true)}, std::pair{"showDeliveries", QVariant(true)},
              std::pair{"showSites", QVariant(true)},
              std::pair{"geofences", QVariant(QVariantList{geofence("7", name, 150)})},
              std::pair{"deliveryGroups", QVariant(QVariantList{group})},
              std::pair{"sites", QVariant(QVariantList{yard})}})
            QVERIFY(overlays.setProperty(key, value));
        testing::settlePostedWork();
        // The name in the form the tooltips should carry it, made by the same function the
        // application code offers, so the test does not spell out the marks a second time.
        const QString shown = isolatedText(name);
        QStringList kinds;
        qsizetype names = 0;
        for (const QVariant& entry : overlays.pointMarkerList()) {
            const QString tooltip = entry.toMap().value("tooltip").toString();
            qsizetype found = 0;
            const QString problem = testing::nameRunProblem(tooltip, name, QFont(), &found);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            // The helper reports through its last argument how many times it met the name. That
            // must equal the number of isolated copies, so a name that also appears bare fails
            // even if it happens to read well.
            QCOMPARE(tooltip.count(shown), found);
            names += found;
            kinds.append(entry.toMap().value("kind").toString());
        }
        QCOMPARE(kinds, (QStringList{"geofence", "deliveryStop", "site"}));
        // The geofence's name; the run's, the stop's and its time; the site's and its customer's.
        QCOMPARE(names, 6);
    }

    // The rows cover both sides of the two rules: a line needs at least two points, and just a
    // route that does not follow roads is dashed. In the first row dashOn is a filler, as the test
    // returns before comparing it.
    void lines_data()
    {
        QTest::addColumn<int>("routePoints");
        QTest::addColumn<bool>("followsRoads");
        QTest::addColumn<double>("dashOn");
        QTest::addColumn<int>("lines");
        QTest::newRow("one route point: no line") << 1 << false << 0.0 << 0;
        QTest::newRow("off the roads: dashed 8 on, 6 off") << 2 << false << 8.0 << 1;
        QTest::newRow("along the roads: solid") << 3 << true << 0.0 << 1;
    }

    // Calls the line function directly with typed inputs, so no overlay object, event loop or
    // property conversion is involved. The route is built with the same southward steps as in
    // deliveryGroup().
    void lines()
    {
        QFETCH(int, routePoints);
        QFETCH(bool, followsRoads);
        QFETCH(double, dashOn);
        QFETCH(int, lines);
        MapOverlayInputs inputs;
        inputs.showDeliveries = true;
        OverlayDeliveryGroup group{"Run A", QColor(0xE6, 0x51, 0x00), {}, {}, followsRoads};
        for (int n = 0; n < routePoints; ++n)
            group.route.append({-27.46 - n * 0.01, 153.01});
        inputs.deliveryGroups = {group};
        const QList<MapPolyline> drawn = deliveryRouteLines(inputs);
        QCOMPARE(drawn.size(), lines);
        // The checks below read the first line, which an empty list does not have.
        if (lines == 0)
            return;
        QCOMPARE(drawn.first().dashOn, dashOn);
        // The gap goes with the dash: a dash of 8 has a gap of 6, and a solid line has 0 for both.
        QCOMPARE(drawn.first().dashOff, dashOn > 0 ? 6.0 : 0.0);
        QCOMPARE(drawn.first().width, 3.0);
        // The group's colour is opaque, so the 0.8 opacity comes from the line function: 0.8 of
        // 255 is an alpha of 204.
        QCOMPARE(drawn.first().colour.alpha(), qRound(0.8 * 255));
        // The same route with the switch off gives nothing, which shows that the switch and not
        // the data decides.
        inputs.showDeliveries = false;
        QVERIFY(deliveryRouteLines(inputs).isEmpty());
    }

    // Covers the two remaining shape functions, again without an overlay object. Each is first
    // called in a state that must give nothing and then with one value changed, so the later
    // result can be put down to that value.
    void trailAndCircles()
    {
        const QList<QList<GeoPoint>> segments{{{-27.4, 153.0}, {-27.41, 153.01}}, {{-27.42, 153.0}, {-27.43, 153.0}}};
        // A trail length of 0 means no trail, even though there are segments to draw.
        QVERIFY(recentTrailLines(0, segments).isEmpty());
        const QList<MapPolyline> trail = recentTrailLines(15, segments);
        // Two segments stay two lines. Joining them would draw a stretch from -27.41, 153.01 to
        // -27.42, 153.0 that is in neither segment.
        QCOMPARE(trail.size(), 2);
        QCOMPARE(trail.first().colour, QColor(0x00, 0xC9, 0xE8));
        QCOMPARE(trail.first().width, 4.0);
        QCOMPARE(trail.first().borderWidth, 1.0);
        QCOMPARE(trail.first().dashOn, 0.0);

        MapOverlayInputs inputs;
        inputs.accent = QColor(Qt::white);
        inputs.geofences = {{"7", "Depot", {-27.47, 153.02}, 250}};
        // The switch has not been set yet, so the geofence is present but not drawn.
        QVERIFY(geofenceCircles(inputs).isEmpty());
        inputs.showGeofences = true;
        const QList<MapCircle> circles = geofenceCircles(inputs);
        QCOMPARE(circles.size(), 1);
        QCOMPARE(circles.first().radiusMetres, 250.0);
        // The fill is the accent at 0.12 opacity, 30.6 of 255 and so an alpha of 31, while the
        // stroke keeps the accent unchanged.
        QCOMPARE(circles.first().fill.alpha(), qRound(0.12 * 255));
        QCOMPARE(circles.first().stroke, QColor(Qt::white));
        QCOMPARE(circles.first().strokeWidth, 2.0);
    }

    // press() takes an index into pointMarkerList(). Here 0 is the device position, 1 the
    // geofence, and 2 and 3 the two valid stops. The test goes through a marker without an action,
    // one of each kind that has one, indexes outside the list and a disabled marker.
    void presses()
    {
        MapOverlays overlays;
        overlays.setProperty("showGeofences", true);
        overlays.setProperty("showDeliveries", true);
        overlays.setProperty("myLocation", at(-27.4, 153.0));
        overlays.setProperty("geofences", QVariantList{geofence("7", "Depot", 250)});
        overlays.setProperty("deliveryGroups", QVariantList{deliveryGroup(2)});
        testing::settlePostedWork();
        // Fixes the indexes used below: were one of the invalid stops let in, index 3 would be
        // another stop and the coordinates checked there would differ.
        QCOMPARE(overlays.pointMarkerList().size(), 4);
        QSignalSpy geofences(&overlays, &MapOverlays::geofencePressed);
        QSignalSpy fits(&overlays, &MapOverlays::fitPointRequested);
        overlays.press(0); // the device position does nothing
        overlays.press(1);
        QCOMPARE(geofences.size(), 1);
        QCOMPARE(geofences.first().at(0).toString(), QString("7"));
        QCOMPARE(geofences.first().at(3).toDouble(), 250.0);
        // The last marker is the unnumbered stop at -27.44, 153.03. It has no sequence, yet a
        // press still asks for its point to be fitted.
        overlays.press(3);
        QCOMPARE(fits.size(), 1);
        QCOMPARE(fits.first().at(0).toDouble(), -27.44);
        QCOMPARE(fits.first().at(1).toDouble(), 153.03);
        // With four markers, 4 is one past the end and -1 is before the start. Both must be
        // ignored without a signal, which the unchanged counts at the end confirm.
        overlays.press(4);
        overlays.press(-1);
        // Showing all clients disables the geofence button but keeps it at index 1, so the same
        // press as before now adds nothing to the count.
        overlays.setProperty("allClients", true);
        testing::settlePostedWork();
        overlays.press(1);
        QCOMPARE(geofences.size(), 1);
        QCOMPARE(fits.size(), 1);
    }

    // Of many tag cards the map shows those in view that do not cover one another, the selected
    // asset's whatever they cover, then those a reader sees now; a pan brings others in. Cards
    // come as maps or as the small values the fleet's tag markers hand over.
    void tagCardsInViewThatDoNotOverlap_data()
    {
        // The whole test runs once for each form of card, with the same positions and the same
        // expected indexes, so the two forms cannot drift apart.
        QTest::addColumn<bool>("asValues");
        QTest::addRow("maps") << false;
        QTest::addRow("values") << true;
    }

    // Places cards by pixel in an 800 by 600 view and follows which are shown through three
    // changes: the first list, the same cards in another order, and a camera move. The row model
    // is compared with the shown list after each, because the view draws from the rows.
    void tagCardsInViewThatDoNotOverlap()
    {
        QFETCH(bool, asValues);
        testing::QmlHarness harness(QSize(800, 600));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.LiveMapCanvas\nLiveMapCanvas {}\n"));
        auto* map = qobject_cast<MapView*>(harness.find("mapView"));
        QVERIFY(map);
        map->moveTo(-27.47, 153.02, 13);
        QVERIFY(harness.waitForFrame());
        // Cards are laid out in pixels, where overlap is easy to see, and turned into coordinates
        // with the camera as it stands. The lambda gives other coordinates for the same pixel once
        // the camera has moved.
        const auto placeAt = [&](QPointF point) { return map->unproject(point); };
        const auto card = [&](QPointF point, const char* id, bool selected, bool current) -> QVariant {
            const QVariantMap place = placeAt(point);
            if (asValues) {
                BluetoothTagCard value;
                value.latitude = place.value("latitude").toDouble();
                value.longitude = place.value("longitude").toDouble();
                value.assetIds = QStringList{QString::fromLatin1(id)};
                value.selected = selected;
                value.current = current;
                return QVariant::fromValue(value);
            }
            return QVariantMap{{"latitude", place.value("latitude")}, {"longitude", place.value("longitude")},
                               {"assetIds", QStringList{QString::fromLatin1(id)}}, {"selected", selected},
                               {"current", current}};
        };
        // A shown entry's index and ids, whichever form it came in.
        const auto indexOf = [&](const QVariant& entry) {
            // The index is the card's position in the list last given to setCards(), not its place
            // among the shown ones.
            return asValues ? entry.value<BluetoothTagCard>().index : entry.toMap().value("index").toInt();
        };
        const auto idsOf = [&](const QVariant& entry) {
            return asValues ? entry.value<BluetoothTagCard>().assetIds : entry.toMap().value("assetIds").toStringList();
        };
        MapTagCards cards;
        cards.setMap(map);
        // 0 and 1 overlap, 1 is heard now; 2 and 3 overlap, 3 is the selected asset's, and so is 4
        // on top of it; 5 stands apart; 6 is far out of view.
        cards.setCards({card({200, 200}, "a", false, false), card({260, 220}, "b", false, true),
                        card({500, 400}, "c", false, false), card({520, 410}, "d", true, false),
                        card({525, 415}, "e", true, false), card({700, 150}, "f", false, false),
                        card({5000, 300}, "g", false, false)});
        const auto shownIndexes = [&] {
            QList<int> indexes;
            for (const QVariant& entry : cards.shown())
                indexes.append(indexOf(entry));
            return indexes;
        };
        // Card 0 gives way to 1, which is current, and 2 gives way to 3, which is selected. Cards
        // 3 and 4 overlap but both belong to the selected asset, so both stay, and 6 is outside
        // the view. The result is in the order of the list handed in, not in order of priority.
        QCOMPARE(shownIndexes(), (QList<int>{1, 3, 4, 5}));
        QCOMPARE(idsOf(cards.shown().at(0)), QStringList{"b"});
        // The rows the view draws from are the shown cards, in their order.
        QAbstractItemModel* rows = cards.rows();
        // The tester stays attached to the model for the rest of the test and reports a broken
        // model rule, such as a wrong row count during a change, as a test failure.
        QAbstractItemModelTester rowsTester(rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The sizes are compared first, so that at(row) below stays within the shown list. The
        // role is looked up by its name, as a QML delegate would use it, and not by its number.
        const auto rowsAreShown = [&] {
            if (rows->rowCount() != cards.shown().size())
                return false;
            for (int row = 0; row < rows->rowCount(); ++row)
                if (rows->data(rows->index(row, 0), rows->roleNames().key("tagCard")) != cards.shown().at(row))
                    return false;
            return true;
        };
        QVERIFY(rowsAreShown());

        // The same cards handed in again in another order, one of them moved a little: the rows
        // are moved and told of their change, none goes out and comes back.
        QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(rows, &QAbstractItemModel::rowsMoved);
        cards.setCards({card({700, 150}, "f", false, false), card({5000, 300}, "g", false, false),
                        card({525, 415}, "e", true, false), card({520, 410}, "d", true, false),
                        card({500, 400}, "c", false, false), card({262, 221}, "b", false, true),
                        card({200, 200}, "a", false, false)});
        // In the new order f is 0, e is 2, d is 3 and b is 5. These are the same four cards as
        // before, shown as f, e, d, b where they had been b, d, e, f, so rows must move while none
        // is inserted or removed.
        QCOMPARE(shownIndexes(), (QList<int>{0, 2, 3, 5}));
        QVERIFY(rowsAreShown());
        QCOMPARE(inserted.size(), 0);
        QCOMPARE(removed.size(), 0);
        QVERIFY(moved.size() > 0);
        // Back to the first order and to the first position of b, which the rows must follow as
        // well.
        cards.setCards({card({200, 200}, "a", false, false), card({260, 220}, "b", false, true),
                        card({500, 400}, "c", false, false), card({520, 410}, "d", true, false),
                        card({525, 415}, "e", true, false), card({700, 150}, "f", false, false),
                        card({5000, 300}, "g", false, false)});
        QVERIFY(rowsAreShown());

        // The far card comes in once the camera is over it; what leaves the view goes.
        QSignalSpy changes(&cards, &MapTagCards::shownChanged);
        // Worked out before the move, because pixel 5000, 300 means this place just under the
        // present camera.
        const QVariantMap far = placeAt({5000, 300});
        map->moveTo(far.value("latitude").toDouble(), far.value("longitude").toDouble(), 13);
        QVERIFY(harness.waitForFrame());
        // The six other cards lie thousands of pixels to the left of the new view, so the far one
        // is alone.
        QCOMPARE(shownIndexes(), (QList<int>{6}));
        QVERIFY(changes.size() >= 1);
        QVERIFY(rowsAreShown());
        // A camera move that changes nothing shown tells the view nothing.
        const qsizetype told = changes.size();
        // The step of 1e-7 degrees is well below a pixel at this zoom, so the same card stays
        // shown and no further signal may come.
        map->moveTo(far.value("latitude").toDouble(), far.value("longitude").toDouble() + 1e-7, 13);
        QCOMPARE(changes.size(), told);
    }

    // The canvas draws the point markers where the camera puts their points, a tap on a site fits
    // the camera to it, and they take no taps while a circle selection is being placed.
    void inTheCanvas()
    {
        testing::QmlHarness harness(QSize(900, 640));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.LiveMapCanvas\nLiveMapCanvas {}\n"));
        auto* map = qobject_cast<MapView*>(harness.find("mapView"));
        QVERIFY(map);
        map->moveTo(-27.47, 153.02, 13);
        QObject* overlays = harness.root()->property("overlays").value<QObject*>();
        QVERIFY(overlays);
        overlays->setProperty("showSites", true);
        overlays->setProperty("showGeofences", true);
        overlays->setProperty("accent", QColor(0x2E, 0x7D, 0xD7));
        overlays->setProperty("geofences", QVariantList{geofence("7", "Depot", 900)});
        overlays->setProperty("sites", QVariantList{site(-27.49)});
        overlays->setProperty("myLocation", at(-27.455, 153.0));
        QVERIFY(harness.waitForFrame());
        // Items are found by object name, which for a point marker is "pointMarker-" followed by
        // its kind.
        QQuickItem* siteItem = testing::drawnItem(qobject_cast<QQuickItem*>(harness.root()), "pointMarker-site");
        QVERIFY(siteItem);
        // The camera's projection is the yardstick for every position check here. The item's
        // centre has to fall on the projected point, and the same point, rounded, is where the
        // mouse clicks.
        const QPointF where = map->project(-27.49, 153.05);
        QCOMPARE(siteItem->x() + siteItem->width() / 2, where.x());
        QCOMPARE(siteItem->y() + siteItem->height() / 2, where.y());
        QCOMPARE(siteItem->width(), 36.0);
        // The overlay is held as a plain QObject, so the signal is named by its signature string
        // and not by a member pointer.
        QSignalSpy fits(overlays, SIGNAL(fitPointRequested(double, double)));
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, where.toPoint());
        QCOMPARE(fits.size(), 1);
        // The circle of the geofence is drawn in the accent colour on the map's overlay layer.
        const QImage frame = harness.grab();
        // The grabbed image can have more pixels than the 900 units the window is wide, so
        // positions are scaled before a pixel is read.
        const qreal scale = frame.width() / 900.0;
        const QPointF centre = map->project(-27.47, 153.02);
        // One sample 30 pixels from the centre lies within the 900 metre circle, the other at 150
        // pixels lies outside. The accent has little red, 0x2E or 46 of 255, so its translucent
        // fill must lower the red of the map beneath it by more than 10.
        const QColor inside(frame.pixel(((centre + QPointF(30, 0)) * scale).toPoint()));
        const QColor outside(frame.pixel(((centre + QPointF(150, 0)) * scale).toPoint()));
        QVERIFY2(inside.red() < outside.red() - 10 && inside.blue() >= inside.red(),
                 qPrintable(inside.name() + " against " + outside.name()));
        harness.saveScreenshot("map-point-markers");

        // A tag marker with two assets, and the chosen sighting, where the camera puts them.
        QObject* tags = harness.root()->property("tagMarkers").value<QObject*>();
        QObject* sightings = harness.root()->property("sightings").value<QObject*>();
        // The typed pointer is needed for setAssets(), an ordinary C++ call; the tap signal and
        // the sightings are reached through the plain objects.
        auto* tagCards = qobject_cast<BluetoothAssetMarkers*>(tags);
        QVERIFY(tagCards && sightings);
        // Two tag-only assets heard by one gate reader: one card for both, at the tag.
        const auto tagged = [](const char* id, const char* observed) {
            const Json reader{{"asset_id", 51}, {"name", "Yard gate"}, {"observed_at", observed}, {"rssi_dbm", -64}};
            return LiveMapAsset::fromJson(
                id, Json{{"name", std::string("Trailer ") + id},
                         {"bluetooth_beacons",
                          Json::array({{{"id", 5},
                                        {"asset_id", id},
                                        {"name", "Tag"},
                                        {"readers", Json::array({reader})},
                                        {"position",
                                         {{"latitude", -27.46}, {"longitude", 153.04}, {"observed_at", observed},
                                          {"reader_asset_id", 51}}}}})}});
        };
        // The time now is passed in as 09:00, which keeps the texts independent of the clock. The
        // later of the two sightings, 08:50, gives the "10m ago" checked below.
        tagCards->setAssets({tagged("11", "2024-03-05T08:40:00Z"), tagged("12", "2024-03-05T08:50:00Z")},
                            std::nullopt, QDateTime::fromString("2024-03-05T09:00:00Z", Qt::ISODate).toMSecsSinceEpoch());
        sightings->setProperty("sightings",
                               QVariantList{QVariantMap{{"id", "s1"}, {"latitude", -27.48}, {"longitude", 153.0}}});
        sightings->setProperty("chosenId", "s1");
        QVERIFY(harness.waitForFrame());
        // The shared card is found under the id of its first asset, 11.
        QQuickItem* tag = testing::drawnItem(qobject_cast<QQuickItem*>(harness.root()), "tagMarker-11");
        QQuickItem* sighting = testing::drawnItem(qobject_cast<QQuickItem*>(harness.root()), "sighting-s1");
        QVERIFY(tag && sighting);
        // The stem's dot sits on the place; the card stands above it and takes the tap.
        const QPointF tagAt = map->project(-27.46, 153.04);
        QQuickItem* dot = testing::drawnItem(tag, "tagMarkerDot");
        QQuickItem* card = testing::drawnItem(tag, "tagMarkerCard");
        QVERIFY(dot && card);
        // The dot is nested inside the marker, so its own x and y are relative to its parent;
        // mapping to the scene makes it comparable with the projected place.
        const QPointF dotAt = dot->mapToScene(QPointF(dot->width() / 2, dot->height() / 2));
        QVERIFY2(qAbs(dotAt.x() - tagAt.x()) < 0.01 && qAbs(dotAt.y() - tagAt.y()) < 0.01,
                 qPrintable(QStringLiteral("dot at %1,%2; place at %3,%4")
                                .arg(dotAt.x()).arg(dotAt.y()).arg(tagAt.x()).arg(tagAt.y())));
        QCOMPARE(testing::drawnItem(tag, "tagMarkerTitle")->property("text").toString(), QStringLiteral("2 Bluetooth assets"));
        QCOMPARE(testing::drawnItem(tag, "tagMarkerSecondLine")->property("text").toString(),
                 QStringLiteral("Last seen 10m ago · \u2068Yard gate\u2069"));
        QSignalSpy tagTaps(tags, SIGNAL(tapped(QStringList, double, double)));
        // Four pixels below the place is outside the card, so the click must not count as a tap on
        // the marker.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, tagAt.toPoint() + QPoint(0, 4));
        QCOMPARE(tagTaps.size(), 0);
        QTest::mouseClick(harness.window(), Qt::LeftButton, {},
                          card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint());
        QCOMPARE(tagTaps.size(), 1);
        QCOMPARE(tagTaps.first().at(0).toStringList(), (QStringList{"11", "12"}));
        // The fleet streams on while the card is pressed: the card is the same item, told the new
        // time, and the press ends as a tap on it.
        const QPointer<QQuickItem> pressed = tag;
        const QPoint onCard = card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint();
        QTest::mousePress(harness.window(), Qt::LeftButton, {}, onCard);
        // The same assets with the time one minute on: 08:50 is now 11 minutes ago. The text has
        // to change on the item being pressed.
        tagCards->setAssets({tagged("11", "2024-03-05T08:40:00Z"), tagged("12", "2024-03-05T08:50:00Z")},
                            std::nullopt, QDateTime::fromString("2024-03-05T09:01:00Z", Qt::ISODate).toMSecsSinceEpoch());
        QVERIFY(harness.waitForFrame());
        QVERIFY(pressed);
        QCOMPARE(testing::drawnItem(qobject_cast<QQuickItem*>(harness.root()), "tagMarker-11"), pressed.data());
        QCOMPARE(testing::drawnItem(tag, "tagMarkerSecondLine")->property("text").toString(),
                 QStringLiteral("Last seen 11m ago · \u2068Yard gate\u2069"));
        QTest::mouseRelease(harness.window(), Qt::LeftButton, {}, onCard);
        QCOMPARE(tagTaps.size(), 2);
        // The time goes back to 09:00 so that the tooltip below reads 10m again.
        tagCards->setAssets({tagged("11", "2024-03-05T08:40:00Z"), tagged("12", "2024-03-05T08:50:00Z")},
                            std::nullopt, QDateTime::fromString("2024-03-05T09:00:00Z", Qt::ISODate).toMSecsSinceEpoch());
        QVERIFY(harness.waitForFrame());
        // Resting on the card shows its tooltip, one line each.
        QTest::mouseMove(harness.window(), card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint());
        QObject* tip = harness.find(QStringLiteral("tagMarkerTooltip"));
        QVERIFY(tip);
        // The tooltip need not be open at once after the mouse moves, so its state is polled.
        QTRY_VERIFY(tip->property("opened").toBool());
        QCOMPARE(tip->property("text").toString(),
                 QStringLiteral("2 Bluetooth assets\nLast seen 10m ago by \u2068Yard gate\u2069\n-64 dBm (Strong)"));
        // Its box is as wide as its widest line, and the lines stay whole.
        const auto* tipText = tip->property("contentItem").value<QQuickItem*>();
        QVERIFY(tipText);
        QCOMPARE(tipText->property("lineCount").toInt(), 3);
        const double padding = tip->property("leftPadding").toDouble() + tip->property("rightPadding").toDouble();
        // The box less its padding must match the widest line to within one unit. Together with
        // the line count of three, this shows that no line was wrapped to fit.
        QVERIFY2(qAbs(tip->property("width").toDouble() - padding - tipText->property("contentWidth").toDouble()) < 1,
                 qPrintable(QStringLiteral("tooltip %1 wide for a widest line of %2")
                                .arg(tip->property("width").toDouble())
                                .arg(tipText->property("contentWidth").toDouble())));
        harness.saveScreenshot("map-bluetooth-markers");

        // The gate reader's own marker on the same place: the card stands on the marker's top
        // edge, so its stem does not strike through the marker (or a cluster's count).
        MarkerAssets reader;
        reader.ids.push_back(QStringLiteral("51"));
        reader.squares.push_back(MapCamera::mercator(GeoPoint{-27.46, 153.04}));
        reader.colourKeys.push_back(QStringLiteral("blue"));
        reader.labels.push_back(QStringLiteral("Yard gate"));
        reader.headings.push_back(qQNaN());
        map->setMarkerAssets(reader, {});
        QVERIFY(harness.waitForFrame());
        // The marker's top edge is 11 pixels above its point, and the card's dot moves up by the
        // same 11. A place 40 pixels to the side has no marker over it and gives 0.
        QCOMPARE(map->markerTopAbove(tagAt), 11.0);
        QTRY_VERIFY2(qAbs(dot->mapToScene(QPointF(dot->width() / 2, dot->height() / 2)).y() - (tagAt.y() - 11)) < 0.01,
                     qPrintable(QString::number(dot->mapToScene(QPointF()).y())));
        QCOMPARE(map->markerTopAbove(tagAt + QPointF(40, 0)), 0.0);
        // The marker is taken away again so that it plays no part in the sighting checks that
        // follow.
        map->setMarkerAssets({}, {});
        QVERIFY(harness.waitForFrame());

        // Every sighting once all are shown, joined by the dashed path; the chosen one stays the
        // larger and names its reader in a chip above it.
        const auto numbered = [](const char* id, int number, double latitude, double longitude) {
            return QVariantMap{{"id", id},
                               {"number", number},
                               {"readerName", "Yard gate"},
                               {"tooltip", QStringLiteral("#%1 · \u2068Yard gate\u2069").arg(number)},
                               {"latitude", latitude},
                               {"longitude", longitude}};
        };
        sightings->setProperty("sightings", QVariantList{numbered("s1", 1, -27.48, 153.0),
                                                         numbered("s2", 2, -27.476, 153.012),
                                                         numbered("s3", 3, -27.471, 153.021)});
        sightings->setProperty("showAll", true);
        QVERIFY(harness.waitForFrame());
        QQuickItem* chosen = testing::drawnItem(qobject_cast<QQuickItem*>(harness.root()), "sighting-s1");
        QQuickItem* other = testing::drawnItem(qobject_cast<QQuickItem*>(harness.root()), "sighting-s3");
        QVERIFY(chosen && other);
        QVERIFY(chosen->width() > other->width());
        QQuickItem* path = testing::drawnItem(qobject_cast<QQuickItem*>(harness.root()), "sightingPath");
        QVERIFY(path && path->isVisible());
        QQuickItem* chip = testing::drawnItem(chosen, "sightingChip");
        QVERIFY(chip && chip->isVisible());
        QVERIFY(!testing::drawnItem(other, "sightingChip")->isVisible());
        // The lower edge of the chip is at or above the top of the chosen pin, so it does not
        // cover the pin.
        QVERIFY(chip->mapToScene(QPointF(0, chip->height())).y() <= chosen->mapToScene(QPointF(0, 0)).y());
        const QPointF otherAt = map->project(-27.471, 153.021);
        QCOMPARE(other->x() + other->width() / 2, otherAt.x());
        QTest::mouseMove(harness.window(), otherAt.toPoint());
        QObject* pinTip = harness.find(QStringLiteral("sightingTooltip"));
        QVERIFY(pinTip);
        QTRY_VERIFY(pinTip->property("opened").toBool());
        QCOMPARE(pinTip->property("text").toString(), QStringLiteral("#3 · \u2068Yard gate\u2069"));
        harness.saveScreenshot("map-beacon-sightings");

        // Placing a circle must turn the site's button off. The click repeats the one that fitted
        // the site at the start, but now the count of fits stays at 1 and the tap reaches the map.
        harness.root()->setProperty("circlePlacing", true);
        QVERIFY(harness.waitForFrame());
        QSignalSpy taps(map, &MapView::tapped);
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, where.toPoint());
        QCOMPARE(fits.size(), 1);
        // The map's tap may be reported after the click has returned, so it is waited for.
        QTRY_COMPARE(taps.size(), 1);
    }
    // One row for each source of the overlay accent: the theme's own colour, or white when the
    // scope has glass on.
    void accentFollowsTheTheme_data()
    {
        QTest::addColumn<bool>("glass");
        QTest::newRow("the brand accent") << false;
        QTest::newRow("white while glass is rendered") << true;
    }

    void accentFollowsTheTheme()
    {
        QFETCH(bool, glass);
        testing::QmlHarness harness(QSize(400, 300));
        // The scope's own accent is the one the canvas inside it reads.
        const QString scene = QStringLiteral("import QtQuick\nimport Vantorel.Theme\nimport Vantorel.LiveMapCanvas\n"
                                             "VNThemeScope {\n glass: %1\n property color brandAccent: VN.accent\n"
                                             " property alias canvas: canvas\n"
                                             " LiveMapCanvas { id: canvas; anchors.fill: parent }\n}\n")
                                  .arg(glass ? "true" : "false");
        QVERIFY(harness.loadInline(scene.toUtf8()));
        auto* canvas = harness.root()->property("canvas").value<QObject*>();
        QVERIFY(canvas);
        QObject* overlays = canvas->property("overlays").value<QObject*>();
        const QColor brandAccent = harness.root()->property("brandAccent").value<QColor>();
        // Were the brand accent itself white, the two rows would expect the same colour and prove
        // nothing about the switch.
        if (!glass)
            QVERIFY(brandAccent != QColor(Qt::white));
        QCOMPARE(overlays->property("accent").value<QColor>(), glass ? QColor(Qt::white) : brandAccent);
    }

    // The asset markers lie above the point markers and the place pin: drawn over them, and a
    // press where a marker's dot covers one is the marker's; beside the dot it is the button's.
    void assetMarkersLieAboveThePointMarkers()
    {
        testing::QmlHarness harness(QSize(900, 640));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.LiveMapCanvas\nLiveMapCanvas {}\n"));
        auto* map = qobject_cast<MapView*>(harness.find("mapView"));
        QVERIFY(map);
        map->moveTo(-27.47, 153.02, 13);
        QObject* overlays = harness.root()->property("overlays").value<QObject*>();
        QVERIFY(overlays);
        overlays->setProperty("showSites", true);
        overlays->setProperty("sites", QVariantList{site(-27.49)});
        overlays->setProperty("myLocation", at(-27.455, 153.0));
        harness.root()->setProperty("place", QVariantMap{{"latitude", -27.47}, {"longitude", 153.08}, {"label", "Pin"}});
        MarkerAssets assets;
        // The order gives the ids: marker 1 covers the device position, 2 the site and 3 the pin.
        // The clicks below are told apart by these ids.
        const QList<GeoPoint> spots{{-27.455, 153.0}, {-27.49, 153.05}, {-27.47, 153.08}};
        for (qsizetype n = 0; n < spots.size(); ++n) {
            assets.ids.push_back(QString::number(n + 1));
            assets.squares.push_back(MapCamera::mercator(spots[n]));
            assets.colourKeys.push_back(QStringLiteral("red"));
            assets.labels.push_back(QStringLiteral("Ute %1").arg(n + 1));
            assets.headings.push_back(qQNaN());
        }
        map->setMarkerAssets(std::move(assets), {});
        QVERIFY(harness.waitForFrame());
        QVERIFY(testing::drawnItem(qobject_cast<QQuickItem*>(harness.root()), "pointMarker-myLocation"));
        QVERIFY(testing::drawnItem(qobject_cast<QQuickItem*>(harness.root()), "pointMarker-site"));
        QCOMPARE(map->markerCount(), 3);

        // The red dot over the blue one of the device position.
        const QImage frame = harness.grab();
        const qreal scale = frame.width() / 900.0;
        // A red marker over the device position must leave its centre red. If the order were
        // reversed, the blue dot would show and fail both limits.
        const QColor centre(frame.pixel((map->project(-27.455, 153.0) * scale).toPoint()));
        QVERIFY2(centre.red() > 200 && centre.blue() < 80, qPrintable(centre.name()));
        // The device position's shadow shows past its white border, beyond the marker's own.
        const QColor shade(frame.pixel(((map->project(-27.455, 153.0) + QPointF(0, 15)) * scale).toPoint()));
        const QColor clear(frame.pixel((QPointF(20, 20) * scale).toPoint()));
        QVERIFY2(shade.lightness() < clear.lightness() - 8, qPrintable(shade.name() + " against " + clear.name()));

        QSignalSpy fits(overlays, SIGNAL(fitPointRequested(double, double)));
        QSignalSpy markerTaps(map, &MapView::markerTapped);
        QSignalSpy placeTaps(harness.root(), SIGNAL(placeTapped()));
        const QPointF siteAt = map->project(-27.49, 153.05);
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, siteAt.toPoint());
        // The marker's tap is waited for before the fit count is read. Id "2" shows that the asset
        // marker took the click, and the empty fit spy that the site beneath it did not hear of it
        // too.
        QTRY_COMPARE(markerTaps.size(), 1);
        QCOMPARE(markerTaps.first().at(0).toStringList(), QStringList{"2"});
        QCOMPARE(fits.size(), 0);
        // The pin's tip is on the place, where the third marker is.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, map->project(-27.47, 153.08).toPoint());
        QTRY_COMPARE(markerTaps.size(), 2);
        QCOMPARE(placeTaps.size(), 0);
        // The site's button beside the dot, and the pin's head above it, take the tap alone:
        // neither the marker whose box reaches there nor the map's tools hear of it.
        QSignalSpy mapTaps(map, &MapView::tapped);
        // Fifteen pixels to the side clears the marker's dot but is still within the site's
        // button, which is 36 wide and so reaches 18 from its centre. The pin's head is tried 28
        // pixels above its tip.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, (siteAt + QPointF(15, 0)).toPoint());
        QCOMPARE(fits.size(), 1);
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, (map->project(-27.47, 153.08) + QPointF(0, -28)).toPoint());
        QCOMPARE(placeTaps.size(), 1);
        // Beside every marker and button the map has the tap.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(60, 60));
        // This count covers the two clicks before it as well: had either of them reached the map,
        // it would exceed 1. The spy was made after the marker clicks, so those are not part of
        // it.
        QTRY_COMPARE(mapTaps.size(), 1);
        QCOMPARE(markerTaps.size(), 2);
        QCOMPARE(fits.size(), 1);
    }
};

// Hands the test out as a plain QObject, owned by the caller, so the class itself can stay private
// to this source file.
std::unique_ptr<QObject> makeMapOverlaysTest()
{
    return std::make_unique<MapOverlaysTest>();
}

} // namespace vantorel

#include "test_map_overlays.moc"
