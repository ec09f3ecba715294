/*
 * Checks how the fleet list measures, groups and filters assets: distances and their text,
 * category groups, search filters, grouping modes and the scope bar. Assets are built from small
 * JSON records and handed straight to the functions under test, with no simulator and no state
 * kept between tests. Distances are compared with a plain haversine written here, first roughly
 * against known values and then bit for bit on random points. The filter cases follow an asset's
 * site through the metadata to its customer and client.
 */
#include "fleet_fixtures.h"
#include "fleet_tests.h"

#include "live_map/fleet/map_asset_grouping.h"
#include "live_map/fleet/map_fleet_scope_bar.h"
#include "live_map/fleet/map_fleet_search_filter.h"

#include <QTest>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

namespace vantorel {

namespace {

using testing::fleetAsset;
using testing::locatedAsset;

// The haversine distance written out plainly: both cosines from the degrees, the longitudes'
// difference wrapped with fmod.
double plainHaversine(const GeoPoint& from, const GeoPoint& to)
{
    const auto radians = [](double degrees) { return degrees * std::numbers::pi / 180; };
    // fmod keeps the sign of its first operand, so the result can be negative and is lifted by 360
    // below. From 179.5 to -179.5 the sum is -179, which becomes 181 and, less 180, a step of 1
    // degree eastward.
    double deltaLongitude = std::fmod(to.longitude - from.longitude + 180, 360);
    if (deltaLongitude < 0)
        deltaLongitude += 360;
    deltaLongitude -= 180;
    const double sinLatitude = std::sin(radians(to.latitude - from.latitude) / 2);
    const double sinLongitude = std::sin(radians(deltaLongitude) / 2);
    // Rounding can push the sum slightly above 1 for points on opposite sides of the globe, and
    // asin would then return NaN. The order of the factors matters too: another order may round
    // differently and fail the bit for bit test.
    const double h = std::clamp(sinLatitude * sinLatitude
                                    + std::cos(radians(from.latitude)) * std::cos(radians(to.latitude)) * sinLongitude
                                        * sinLongitude,
                                0.0, 1.0);
    // The factor is twice the mean Earth radius of 6,371,008.8 metres. For opposite points h is 1
    // and asin gives half of pi, hence about 20,015,114 metres.
    return 12'742'017.6 * std::asin(std::sqrt(h));
}

// A list with one beacon whose asset_id is the number of the asset "1" that the test builds.
// Json::array is spelled out so that the outer braces are read as a list holding one object.
Json tagAt(double latitude, double longitude)
{
    return Json::array({{{"id", 5},
                         {"asset_id", 1},
                         {"name", "Drill"},
                         {"position", {{"latitude", latitude}, {"longitude", longitude}}}}});
}

// One chain to follow: site 12 belongs to customer 5, and that customer to client 3. The customer
// is referred to by a number and the client by a string, so a lookup has to accept both forms of
// id.
const QByteArray siteMetadata = R"({"sites": {"12": {"customer_id": 5}}, "customers": {"5": {"client_id": "3"}}})";

class FleetSearchTest : public QObject
{
    Q_OBJECT

private slots:
    // Covers the places where a longitude difference goes wrong: crossing the antimeridian both
    // ways, and exactly half way round, where 180 and -180 must give the same distance. In the
    // last three rows it is the point, not the asset, that has the bad coordinate.
    void distance_data()
    {
        QTest::addColumn<double>("assetLatitude");
        QTest::addColumn<double>("assetLongitude");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("meters"); // -1: no distance
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("the same point") << -33.86 << 151.2 << -33.86 << 151.2 << 0.0;
        QTest::newRow("across the antimeridian") << 0.0 << 179.5 << 0.0 << -179.5 << 111195.08;
        QTest::newRow("across the antimeridian westward") << 0.0 << -179.5 << 0.0 << 179.5 << 111195.08;
        QTest::newRow("half way round from the east") << 0.0 << 180.0 << 0.0 << 0.0 << 20015114.44;
        QTest::newRow("half way round from the west") << 0.0 << -180.0 << 0.0 << 0.0 << 20015114.44;
        // From 179 to -1 the plain difference is -180 degrees, again half way round, so the
        // distance equals that of the two rows above.
        QTest::newRow("half way round across the antimeridian") << 0.0 << 179.0 << 0.0 << -1.0 << 20015114.44;
        QTest::newRow("one degree of latitude") << 1.0 << 10.0 << 0.0 << 10.0 << 111195.08;
        QTest::newRow("a point at latitude 91") << 1.0 << 10.0 << 91.0 << 10.0 << -1.0;
        QTest::newRow("a point at longitude 181") << 1.0 << 10.0 << 0.0 << 181.0 << -1.0;
        QTest::newRow("a NaN coordinate") << 1.0 << 10.0 << nan << 10.0 << -1.0;
    }

    void distance()
    {
        QFETCH(double, assetLatitude);
        QFETCH(double, assetLongitude);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(double, meters);
        const LiveMapAsset asset = locatedAsset("1", Json{{"latitude", assetLatitude}, {"longitude", assetLongitude}});
        const std::optional<double> distance = mapAssetDistanceMeters(asset, GeoPoint{latitude, longitude});
        // A negative expectation is only a marker in the table: the function must then return no
        // value, not a negative number.
        if (meters < 0) {
            QVERIFY(!distance);
        } else {
            QVERIFY(distance);
            // The expected values are rounded to two decimals, so half a metre of tolerance is
            // allowed here. The test of the last bit below is the strict one.
            QVERIFY2(std::abs(*distance - meters) < 0.5, qPrintable(QString::number(*distance, 'f', 2)));
        }
    }

    // Distances are kept to the last bit, as the distance groups order equal ones by the list:
    // random points, with the asset's place read from its record again, taken from its tag, and
    // moved by a merge.
    void distancesAreTheHaversineToTheLastBit_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<double>("spread"); // degrees around the point
        QTest::newRow("anywhere") << 1u << 180.0;
        // A hundredth of a degree of latitude is about 1.1 kilometres. Small spreads matter
        // because the sines are then tiny and a different formula would show its rounding first.
        QTest::newRow("within a kilometre") << 2u << 0.01;
        QTest::newRow("within a metre") << 3u << 1e-5;
    }
    void distancesAreTheHaversineToTheLastBit()
    {
        QFETCH(quint32, seed);
        QFETCH(double, spread);
        // The seed comes from the row, so a failing row draws the same numbers when it is run
        // again with the same library.
        std::mt19937 random(seed);
        // Moves a coordinate by up to the spread in either direction and cuts it off at the limit,
        // 90 for latitude and 180 for longitude, so that the asset keeps a valid position. With a
        // spread of 180 many values end exactly on the limit, which tests the edges as well.
        const auto near = [&](double centre, double limit) {
            return std::clamp(centre + std::uniform_real_distribution<double>(-spread, spread)(random), -limit, limit);
        };
        // QCOMPARE treats doubles that are nearly equal as equal. Comparing the bit patterns as
        // integers makes a difference in the last bit fail.
        const auto bits = [](double value) { return std::bit_cast<quint64>(value); };
        for (int i = 0; i < 500; ++i) {
            // Braced initialisers are evaluated from left to right, so the latitude is always
            // drawn before the longitude and the sequence of random numbers stays the same.
            const GeoPoint me{std::uniform_real_distribution<double>(-89, 89)(random),
                              std::uniform_real_distribution<double>(-180, 180)(random)};
            const GeoPoint at{near(me.latitude, 90), near(me.longitude, 180)};
            const double movedLatitude = near(me.latitude, 90);
            const LiveMapAsset own = locatedAsset("1", {{"latitude", at.latitude}, {"longitude", at.longitude}});
            const LiveMapAsset tagged = fleetAsset("1", {{"bluetooth_beacons", tagAt(at.latitude, at.longitude)}});
            const double expected = plainHaversine(me, at);
            // Each kind of asset is asked twice in a row, so that a repeated call must give the
            // same bits as the first. The tagged asset has no location of its own and must take
            // its place from the beacon.
            for (const LiveMapAsset& asset : {own, own, tagged, tagged}) {
                const std::optional<double> meters = mapAssetDistanceMeters(asset, me);
                QVERIFY(meters);
                QCOMPARE(bits(*meters), bits(expected));
            }
            // Merged from a record whose place was read already.
            const LiveMapAsset merged = own.merge({{"location", {{"latitude", movedLatitude}}}});
            const std::optional<double> afterMerge = mapAssetDistanceMeters(merged, me);
            QVERIFY(afterMerge);
            // The merge names only the latitude, so the longitude of the original has to survive
            // inside the nested location. The expected value pairs the new latitude with the old
            // longitude; a position remembered from before the merge would fail.
            QCOMPARE(bits(*afterMerge), bits(plainHaversine(me, {movedLatitude, at.longitude})));
        }
    }

    // Three ways to have no distance: the asset has no location, its location is 0, 0, or there is
    // no point to measure from. The zero rule concerns the asset only, as the distance rows above
    // do measure to a point at 0, 0.
    void noDistanceWithoutPosition()
    {
        QVERIFY(!mapAssetDistanceMeters(fleetAsset("1"), GeoPoint{0, 0}));
        QVERIFY(!mapAssetDistanceMeters(locatedAsset("1", Json{{"latitude", 0}, {"longitude", 0}}), GeoPoint{1, 1}));
        QVERIFY(!mapAssetDistanceMeters(locatedAsset("1", Json{{"latitude", 1}, {"longitude", 1}}), std::nullopt));
    }

    // The unit is chosen from the unrounded value and the number is rounded afterwards, so 999.5
    // stays in metres and reads "1000 m" while 1000 reads "1 km". Kilometres have at most one
    // decimal and drop a zero: 1049 is 1.049, then 1.0, shown as "1 km".
    void distanceText_data()
    {
        QTest::addColumn<double>("meters");
        QTest::addColumn<QString>("text");
        QTest::newRow("1000 m") << 1000.0 << QStringLiteral("1 km");
        QTest::newRow("1049 m") << 1049.0 << QStringLiteral("1 km");
        QTest::newRow("2500 m") << 2500.0 << QStringLiteral("2.5 km");
        QTest::newRow("999.4 m") << 999.4 << QStringLiteral("999 m");
        QTest::newRow("999.5 m stays metres") << 999.5 << QStringLiteral("1000 m");
        // Halves go up. Rounding to the nearest even number would give "0 m" here.
        QTest::newRow("0.5 m rounds up") << 0.5 << QStringLiteral("1 m");
        QTest::newRow("0 m") << 0.0 << QStringLiteral("0 m");
        // A negative, infinite or NaN distance has no meaningful text, so a dash is shown for it.
        QTest::newRow("-1 m") << -1.0 << QStringLiteral("—");
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << QStringLiteral("—");
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << QStringLiteral("—");
    }

    void distanceText()
    {
        QFETCH(double, meters);
        QFETCH(QString, text);
        QCOMPARE(formatMapAssetDistance(meters), text);
    }

    // A group is written as "category:" and an id, or the word uncategorised for assets without
    // categories. Here fields is the asset's record as JSON.
    void categoryGroups_data()
    {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QString>("group");
        QTest::addColumn<bool>("matches");
        QTest::newRow("uncategorised, no categories") << QByteArray("{}") << "category:uncategorised" << true;
        QTest::newRow("uncategorised, a category")
            << QByteArray(R"({"categories": [4]})") << "category:uncategorised" << false;
        QTest::newRow("an id") << QByteArray(R"({"categories": [4, 9]})") << "category:9" << true;
        // Blanks around the id are trimmed before it is compared, so " 4 " finds category 4.
        QTest::newRow("an id with blanks") << QByteArray(R"({"categories": [4]})") << "category: 4 " << true;
        QTest::newRow("an id the asset lacks") << QByteArray(R"({"categories": [4]})") << "category:5" << false;
        // After trimming nothing is left of the id, and an empty id matches no asset, not even one
        // whose category is itself blank.
        QTest::newRow("a blank rest") << QByteArray(R"({"categories": [" "]})") << "category: " << false;
        QTest::newRow("a rest of 201 characters")
            << QByteArray(R"({"categories": ["x"]})") << QStringLiteral("category:") + QString(201, u'x') << false;
        QTest::newRow("another prefix") << QByteArray(R"({"categories": [4]})") << "group:4" << false;
    }

    void categoryGroups()
    {
        QFETCH(QByteArray, fields);
        QFETCH(QString, group);
        QFETCH(bool, matches);
        QCOMPARE(mapAssetMatchesCategoryGroup(fleetAsset("1", decodeJson(fields)), group), matches);
    }

    // Each row gives an asset's fields, the metadata, a fallback client, the filter's type, id and
    // client, and whether they match. An empty fallback or clientId means that there is none.
    void searchFilter_data()
    {
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QByteArray>("metadata");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<bool>("matches");
        const QByteArray atSite = R"({"site_id": 12})";
        QTest::newRow("customer through the site") << atSite << siteMetadata << ""
                                                   << "customer"
                                                   << "5"
                                                   << "" << true;
        // Takes two steps: site 12 leads to customer 5, and customer 5 to client 3. The asset
        // itself names neither of them.
        QTest::newRow("client through the customer") << atSite << siteMetadata << ""
                                                     << "client"
                                                     << "3"
                                                     << "" << true;
        QTest::newRow("site of the named client") << atSite << siteMetadata << ""
                                                  << "site"
                                                  << "12"
                                                  << "3" << true;
        // The site is right, but the metadata puts it under client 3 and the filter names client
        // 4. A client that is known and different rules the asset out.
        QTest::newRow("site of another client") << atSite << siteMetadata << ""
                                                << "site"
                                                << "12"
                                                << "4" << false;
        // The site would lead to client 3, yet the client on the asset comes first, so the filter
        // for 8 matches.
        QTest::newRow("the asset's own client first")
            << QByteArray(R"({"site_id": 12, "client_id": 8})") << siteMetadata << ""
            << "client"
            << "8"
            << "" << true;
        // Neither the asset nor the metadata gives a client, so the fallback decides.
        QTest::newRow("the fallback client") << QByteArray("{}") << QByteArray("{}") << "7"
                                             << "client"
                                             << "7"
                                             << "" << true;
        // Ids are checked in their strict form and not converted: "07" is no id, so it doesn't
        // count as client 7.
        QTest::newRow("a fallback client that is not an id") << QByteArray("{}") << QByteArray("{}") << "07"
                                                             << "client"
                                                             << "7"
                                                             << "" << false;
        // The asset does belong to client 3, but "03" is not a valid id and the filter can't
        // match, although the site is right.
        QTest::newRow("a named client that is not an id")
            << QByteArray(R"({"site_id": 12, "client_id": 3})") << QByteArray("{}") << ""
            << "site"
            << "12"
            << "03" << false;
        // When the asset's client can't be found, a site filter lets the asset through on the site
        // alone. The next row shows that a category filter is stricter.
        QTest::newRow("no client, a site filter of a client") << atSite << QByteArray("{}") << ""
                                                              << "site"
                                                              << "12"
                                                              << "3" << true;
        // A category id alone doesn't settle which client is meant, so with a client named and
        // none known for the asset there is no match.
        QTest::newRow("no client, a category of a client")
            << QByteArray(R"({"categories": [4]})") << QByteArray("{}") << ""
            << "category"
            << "4"
            << "3" << false;
        QTest::newRow("a category, no client named") << QByteArray(R"({"categories": [4]})") << QByteArray("{}") << ""
                                                     << "category"
                                                     << "4"
                                                     << "" << true;
        QTest::newRow("a category id as an integer")
            << QByteArray(R"({"categories": [4, {"id": "9"}]})") << QByteArray("{}") << ""
            << "category"
            << "4"
            << "" << true;
        // A list of categories may mix plain ids with objects that carry an id, and both forms
        // must be found in the same list.
        QTest::newRow("a category id in an object")
            << QByteArray(R"({"categories": [4, {"id": "9"}]})") << QByteArray("{}") << ""
            << "category"
            << "9"
            << "" << true;
        // Only a list is read as categories; a bare number is ignored even when it equals the id.
        QTest::newRow("categories as a single id") << QByteArray(R"({"categories": 4})") << QByteArray("{}") << ""
                                                   << "category"
                                                   << "4"
                                                   << "" << false;
        QTest::newRow("a category of the right client")
            << QByteArray(R"({"categories": [4], "client_id": "3"})") << QByteArray("{}") << ""
            << "category"
            << "4"
            << "3" << true;
        QTest::newRow("an asset filter") << QByteArray("{}") << QByteArray("{}") << ""
                                         << "asset"
                                         << "1"
                                         << "" << true;
        QTest::newRow("another type") << atSite << siteMetadata << ""
                                      << "depot"
                                      << "12"
                                      << "" << false;
        // Both sides hold the same text, so a plain comparison would match. It fails because a
        // leading zero makes it no valid id.
        QTest::newRow("a site id with a leading zero") << QByteArray(R"({"site_id": "012"})") << QByteArray("{}") << ""
                                                       << "site"
                                                       << "012"
                                                       << "" << false;
        // One more than 2147483647, the largest signed 32-bit integer, and so outside the range of
        // ids.
        QTest::newRow("a site id of 2147483648") << QByteArray(R"({"site_id": 2147483648})") << QByteArray("{}") << ""
                                                 << "site"
                                                 << "2147483648"
                                                 << "" << false;
        // JSON keeps 12.0 as a real number, and only an integer or a string counts as an id, even
        // though the value is whole.
        QTest::newRow("a real number site id") << QByteArray(R"({"site_id": 12.0})") << QByteArray("{}") << ""
                                               << "site"
                                               << "12"
                                               << "" << false;
    }

    void searchFilter()
    {
        QFETCH(QByteArray, fields);
        QFETCH(QByteArray, metadata);
        QFETCH(QString, fallback);
        QFETCH(QString, type);
        QFETCH(QString, id);
        QFETCH(QString, clientId);
        QFETCH(bool, matches);
        // Kept in a local variable because matches receives a pointer to it, which has to stay
        // valid during the call.
        const Json fleetMetadata = decodeJson(metadata);
        // The label is for display and plays no part in the match, so one text serves all rows.
        const MapFleetSearchFilter filter(type, id, QStringLiteral("Label"),
                                          clientId.isEmpty() ? std::nullopt : std::optional(clientId));
        QCOMPARE(filter.matches(fleetAsset("1", decodeJson(fields)), &fleetMetadata,
                                fallback.isEmpty() ? std::nullopt : std::optional(fallback)),
                 matches);
    }

    // Type names are matched with regard to case: "Client" and the empty type both get the general
    // label "Filter". The key joins type and id with a hyphen, so filters of different types with
    // the same id stay apart.
    void typeLabels()
    {
        QStringList labels;
        for (const char* type : {"client", "customer", "site", "asset", "category", "Client", ""})
            labels.append(MapFleetSearchFilter(type, "1", "x").typeLabel());
        QCOMPARE(labels, QStringList({"Client", "Customer", "Site", "Asset", "Category", "Filter", "Filter"}));
        QCOMPARE(MapFleetSearchFilter("site", "12", "#12").key(), QStringLiteral("site-12"));
    }

    // Anything but an exact wire name falls back to category: another case, a null string or no
    // value at all. The loop then pins the order of the modes along with their wire names and
    // labels.
    void grouping()
    {
        QCOMPARE(MapAssetGrouping::fromWire(QStringLiteral("distance")), MapAssetGrouping::distance);
        QCOMPARE(MapAssetGrouping::fromWire(QStringLiteral("none")), MapAssetGrouping::none);
        QCOMPARE(MapAssetGrouping::fromWire(QStringLiteral("Distance")), MapAssetGrouping::category);
        QCOMPARE(MapAssetGrouping::fromWire(QString()), MapAssetGrouping::category);
        QCOMPARE(MapAssetGrouping::fromWire(std::nullopt), MapAssetGrouping::category);
        QStringList labels;
        for (const MapAssetGrouping grouping : MapAssetGrouping::values())
            labels.append(grouping.wireName() + u'=' + grouping.label());
        QCOMPARE(labels, QStringList({"category=Category", "distance=Distance from me", "none=Ungrouped"}));
    }

    // A disabled bar ignores presses but still reports which scope is selected; an enabled one
    // calls the callback that belongs to the button.
    void scopeBar()
    {
        QStringList pressed;
        // Both bars write to the same list, which is declared before them and so outlives the
        // callbacks that refer to it.
        const auto bar = [&pressed](bool enabled) {
            return MapFleetScopeBar(
                false, true, [&pressed] { pressed.append("all"); }, [&pressed] { pressed.append("favourites"); },
                enabled);
        };
        const MapFleetScopeBar switching = bar(false);
        switching.pressAllAssets();
        switching.pressFavourites();
        // This has to be checked before the enabled bar is pressed, since its presses go into the
        // same list.
        QVERIFY(pressed.isEmpty());
        QVERIFY(switching.favouritesOnly());
        QVERIFY(!switching.allSelected());
        const MapFleetScopeBar ready = bar(true);
        // Pressed in the opposite order to the disabled bar, so the expected list shows that each
        // button reaches its own callback.
        ready.pressFavourites();
        ready.pressAllAssets();
        QCOMPARE(pressed, QStringList({"favourites", "all"}));
    }
};

} // namespace

// The class lives in an unnamed namespace and can't be named elsewhere, so it is handed out as a
// QObject owned by the caller.
std::unique_ptr<QObject> makeFleetSearchTest()
{
    return std::make_unique<FleetSearchTest>();
}

} // namespace vantorel

#include "test_map_fleet_search.moc"
