/*
 * Checks the links the map offers to outside pages, the bounding box around a geofence, and the
 * rows for customer sites and delivery stops. Links are taken apart with QUrl and QUrlQuery, so
 * scheme, path, query and fragment are compared separately. Site and stop rows start as JSON text,
 * are parsed and then passed to the row builder, which has to cope with missing fields, numbers
 * written as text and unusable coordinates.
 */
#include "live_map/controls/map_client_sheets.h"
#include "live_map/controls/map_external_links.h"

#include <QTest>
#include <QUrlQuery>

#include <memory>

using namespace vantorel;

class MapLinksSheetsTest : public QObject
{
    Q_OBJECT

private slots:
    void attribution_data()
    {
        // The provider travels as an int, a type Qt Test already knows, and attribution() casts it
        // back.
        QTest::addColumn<int>("provider");
        QTest::addColumn<bool>("satellite");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("mapbox road") << int(MapProvider::mapbox) << false
                                     << QStringList{"© Mapbox", "© OpenStreetMap", "Improve this map"}
                                     << QStringList{"/about/maps/", "/copyright", "/feedback/"};
        // The imagery credit goes before "Improve this map", which stays last;
        // improveThisMapCarriesCamera() relies on that by reading links.last().
        QTest::newRow("mapbox satellite adds the imagery")
            << int(MapProvider::mapbox) << true
            << QStringList{"© Mapbox", "© OpenStreetMap", "© Maxar", "Improve this map"}
            << QStringList{"/about/maps/", "/copyright", "/", "/feedback/"};
        // Satellite is true here, yet no imagery credit is added; in this table only Mapbox gets
        // one.
        QTest::newRow("google") << int(MapProvider::google) << true << QStringList{"Google Maps", "Terms of use"}
                                << QStringList{"/", "/help/terms_maps/"};
        QTest::newRow("apple") << int(MapProvider::apple) << false << QStringList{"Apple Maps", "Terms of use"}
                               << QStringList{"/maps/", "/legal/internet-services/maps/"};
    }

    void attribution()
    {
        QFETCH(int, provider);
        QFETCH(bool, satellite);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, paths);
        const QList<MapAttributionLink> links = mapAttributionLinks({}, MapProvider(provider), satellite, std::nullopt);
        QStringList gotLabels;
        QStringList gotPaths;
        for (const MapAttributionLink& link : links) {
            gotLabels.append(link.label);
            gotPaths.append(link.url.path());
            QCOMPARE(link.url.scheme(), "https");
        }
        QCOMPARE(gotLabels, labels);
        QCOMPARE(gotPaths, paths);
    }

    void improveThisMapCarriesCamera()
    {
        const QList<MapAttributionLink> links = mapAttributionLinks(
            {}, MapProvider::mapbox, false, MapCameraPosition{.latitude = -27.5, .longitude = 153, .zoom = 12.25});
        // The fragment puts longitude before latitude, then zoom, and 153 is written as "153.0".
        // Without a camera the link has no fragment at all.
        QCOMPARE(links.last().url.fragment(), "/153.0/-27.5/12.25");
        QVERIFY(!mapAttributionLinks({}, MapProvider::mapbox, false, std::nullopt).last().url.hasFragment());
    }

    void decimals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // These texts end up in links: a whole number keeps one decimal place, and small values
        // are written out in full, since 0.00001 must not become 1e-05.
        QTest::newRow("whole keeps one place") << 153.0 << "153.0";
        QTest::newRow("negative") << -27.4698 << "-27.4698";
        QTest::newRow("shortest exact") << 0.1 << "0.1";
        QTest::newRow("no exponent for small values") << 0.00001 << "0.00001";
        QTest::newRow("zero") << 0.0 << "0.0";
    }

    void decimals()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(mapDecimal(value), text);
    }

    void streetView()
    {
        MapExternalHosts hosts;
        hosts.streetView = "maps.example.test";
        const QUrl url = mapStreetViewUrl(hosts, {-27.5, 153});
        QCOMPARE(url.scheme(), "https");
        QCOMPARE(url.host(), "maps.example.test");
        QCOMPARE(url.path(), "/maps/@");
        const QUrlQuery query(url);
        QCOMPARE(query.queryItemValue("api"), "1");
        QCOMPARE(query.queryItemValue("map_action"), "pano");
        // Latitude comes first here, the reverse of the fragment in the "Improve this map" link.
        QCOMPARE(query.queryItemValue("viewpoint"), "-27.5,153.0");
    }

    void geofenceBox_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lng");
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("south");
        QTest::addColumn<double>("west");
        QTest::addColumn<double>("north");
        QTest::addColumn<double>("east");
        // Offset in degrees for a radius of 1000, about 0.00898. At the equator it applies to
        // latitude and longitude alike.
        const double d = 1000 / 111320.0;
        // Both latitudes come out as 85 because 89.9 plus or minus 0.009 lies beyond the limit on
        // either side. The longitude offset is d / 0.05, about 0.18, so west is about 9.82 and
        // east about 10.18.
        QTest::newRow("near the pole c is held at 0.05 and latitude at 85")
            << 89.9 << 10.0 << 1000.0 << 85.0 << 10 - d / 0.05 << 85.0 << 10 + d / 0.05;
        QTest::newRow("at the equator") << 0.0 << 0.0 << 1000.0 << -d << -d << d << d;
        // 179.995 + 0.00898 would be about 180.004, so east stops at 180 instead of wrapping round
        // to negative longitudes; west is unaffected.
        QTest::newRow("longitude held at 180") << 0.0 << 179.995 << 1000.0 << -d << 179.995 - d << d << 180.0;
    }

    void geofenceBox()
    {
        QFETCH(double, lat);
        QFETCH(double, lng);
        QFETCH(double, radius);
        QFETCH(double, south);
        QFETCH(double, west);
        QFETCH(double, north);
        QFETCH(double, east);
        const MapGeoBox box = mapGeofenceBox(lat, lng, radius);
        // qFuzzyCompare is relative and becomes far too strict close to 0. Adding 1 to both sides
        // lets offsets such as 0.00898 be compared with a tolerance that suits them.
        QVERIFY(qFuzzyCompare(1 + box.southWest.latitude, 1 + south));
        QVERIFY(qFuzzyCompare(1 + box.southWest.longitude, 1 + west));
        QVERIFY(qFuzzyCompare(1 + box.northEast.latitude, 1 + north));
        QVERIFY(qFuzzyCompare(1 + box.northEast.longitude, 1 + east));
    }

    void poleBoxSpan()
    {
        const MapGeoBox box = mapGeofenceBox(89.9, 0, 1000);
        // A literal figure, 0.00898 / 0.05 being about 0.18, checks the pole case without
        // repeating the formula used in the table.
        QVERIFY(std::abs(box.northEast.longitude - 0.1796) < 0.001);
    }

    void siteRow_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("tappable");
        // A missing customer becomes empty text and the separator stays, which is why the subtitle
        // starts with a space and a dot.
        QTest::newRow("customer missing, three on hire") << R"({"site_name":"Depot","on_hire":3,"lat":-27.5,"lng":153})"
                                                         << "Depot"
                                                         << " · 3 on hire" << true;
        QTest::newRow("on hire missing reads 0")
            << R"({"site_name":"Yard","customer":"Acme","lat":"-27.5","lng":"153.1"})"
            << "Yard"
            << "Acme · 0 on hire" << true;
        // Coordinates of exactly 0, 0 give no point, so the row cannot be tapped. The row before
        // shows that coordinates sent as text do give one.
        QTest::newRow("a numeric name is written as text")
            << R"({"site_name":12,"customer":"Acme","on_hire":0,"lat":0,"lng":0})"
            << "12"
            << "Acme · 0 on hire" << false;
    }

    void siteRow()
    {
        QFETCH(QString, json);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(bool, tappable);
        const MapSheetRow row = mapSiteRow(Json::parse(json.toStdString()));
        QCOMPARE(row.title, title);
        QCOMPARE(row.subtitle, subtitle);
        QCOMPARE(row.point.has_value(), tappable);
    }

    void stopRow_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("tappable");
        // The note about the missing location replaces nothing: type and status still come first.
        QTest::newRow("unlocated without an eta")
            << R"({"seq":2,"label":"Smith St","type":"drop","status":"pending","located":false})"
            << "2. Smith St"
            << "drop · pending · No mapped location" << false;
        QTest::newRow("located with an eta")
            << R"({"seq":1,"label":"Depot","type":"pickup","status":"done","eta":"09:30","located":true,"lat":-27.4,"lng":153.0})"
            << "1. Depot"
            << "pickup · done · ETA 09:30" << true;
        // Absent fields turn into empty text while the fixed punctuation remains. A missing
        // located adds no note, since only an explicit false does.
        QTest::newRow("everything missing") << "{}"
                                            << ". "
                                            << " · " << false;
        // The number 0 is not the boolean false, so no note is added; the row still has no point
        // because latitude 91 is out of range.
        QTest::newRow("located as 0 is not exactly false")
            << R"({"seq":3,"label":"X","type":"t","status":"s","located":0,"lat":91,"lng":0})"
            << "3. X"
            << "t · s" << false;
    }

    void stopRow()
    {
        QFETCH(QString, json);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(bool, tappable);
        const MapSheetRow row = mapDeliveryStopRow(Json::parse(json.toStdString()));
        QCOMPARE(row.title, title);
        QCOMPARE(row.subtitle, subtitle);
        // Whether a row can be tapped is expressed solely by the presence of its point.
        QCOMPARE(row.point.has_value(), tappable);
    }
};

namespace vantorel::testing {
// Gives the runner a QObject it owns, so the test class need not be declared in a header.
std::unique_ptr<QObject> makeMapLinksSheetsTest()
{
    return std::make_unique<MapLinksSheetsTest>();
}
} // namespace vantorel::testing

#include "test_map_links_sheets.moc"
