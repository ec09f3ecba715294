// The map service's geocoding, both ways, and its fuel-station category search, over the demo's
// own places and made-up streets and stations placed around the point asked about.

#include "sim/fleet.h"
#include "sim/platform_simulator.h"
#include "sim/request_context.h"
#include "sim/routes.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrlQuery>

#include <algorithm>
#include <array>
#include <cmath>

namespace vantorel::sim {

using json = nlohmann::json;

namespace {

// The search routes are public, so each handler calls this first. A missing token reads as empty
// text, which cannot equal the generated one with its fixed prefix.
bool validToken(const RequestContext& ctx)
{
    return ctx.request.query.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded)
        == mapboxToken(ctx.sim.options().seed);
}

std::optional<double> number(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional(value) : std::nullopt;
}

// The streets reverse geocoding names, and where each is found again by forward geocoding:
// north and east of the centre by its place in the list.
constexpr std::array<const char*, 6> streets{"Ann Street", "Boundary Road", "Creek Street",
                                             "Depot Lane", "Ipswich Road", "Logan Road"};
// Used in both directions, so that an address named by reverse geocoding is found word for word by
// forward geocoding.
const QString streetLocality = QStringLiteral("Brisbane QLD 4000, Australia");

/// One street address per position to five decimals, the same every time.
QString streetAddress(double latitude, double longitude)
{
    // The absolute values keep the remainders below from being negative, which the list index
    // needs. For -27.47, 153.02 the sum is 2747000 * 31 + 15302000 = 100459000; its remainder by
    // 200 is 0 and by 6 is 4, so the address is "1 Ipswich Road, Brisbane QLD 4000, Australia".
    const qint64 seed = std::llabs(std::llround(latitude * 1e5)) * 31 + std::llabs(std::llround(longitude * 1e5));
    return QStringLiteral("%1 %2, %3")
        .arg(seed % 200 + 1)
        .arg(QString::fromLatin1(streets[std::size_t(seed % qint64(streets.size()))]), streetLocality);
}

// A place forward geocoding can find: its address, what else the demo calls it (the fleet's
// address of an asset there), and whether a house number may go before it.
struct KnownPlace
{
    QString address;
    // Only searched, never sent back; empty for the made-up streets.
    QString alsoKnownAs;
    double latitude = 0;
    double longitude = 0;
    // False for sites, which a query with a house number therefore skips.
    bool street = false;
};

// Lists sites first, then roads, then the made-up streets. The order matters because
// forwardGeocode() stops at five matches.
QList<KnownPlace> knownPlaces(const Fleet& fleet)
{
    QList<KnownPlace> out;
    for (const FleetSite& site : fleet.sites()) {
        const FleetClient* client = fleet.client(site.clientId);
        out.append({site.name + QStringLiteral(", ") + (client ? client->customerName : QString())
                        + QStringLiteral(", Queensland"),
                    site.name + QStringLiteral(", Brisbane QLD"), site.latitude, site.longitude, false});
    }
    const QList<RoadNode>& nodes = fleet.roads().nodes();
    QList<int> named;
    for (const RoadEdge& edge : fleet.roads().edges()) {
        // A road has many edges but is listed once, at the midpoint of the first edge that carries
        // its name.
        if (named.contains(edge.roadName))
            continue;
        named.append(edge.roadName);
        const RoadNode& a = nodes.at(edge.from);
        const RoadNode& b = nodes.at(edge.to);
        const QString road = RoadNetwork::roadNames().at(edge.roadName);
        out.append({road + QStringLiteral(", Brisbane, Queensland"), road + QStringLiteral(", Brisbane QLD"),
                    (a.latitude + b.latitude) / 2, (a.longitude + b.longitude) / 2, true});
    }
    // The first site is the centre of the streets, with a fixed point for a fleet that has none.
    // There, the fifth street, Ipswich Road, lies at -27.47 + 0.016 = -27.454 and 153.02 + 0.012 =
    // 153.032.
    const FleetSite* anchor = fleet.sites().isEmpty() ? nullptr : &fleet.sites().first();
    for (std::size_t i = 0; i < streets.size(); ++i) {
        const QString street = QString::fromLatin1(streets[i]);
        out.append({street + QStringLiteral(", ") + streetLocality, QString(),
                    (anchor ? anchor->latitude : -27.47) + 0.004 * double(i),
                    (anchor ? anchor->longitude : 153.02) + 0.003 * double(i), true});
    }
    return out;
}

/// The map service's forward geocoding over the demo's places: its sites, its roads and the
/// streets that reverse geocoding names. Every word of the query (commas aside) must occur in
/// what a place is called; a house number before a street's name is kept in its address.
SimResponse forwardGeocode(RequestContext& ctx)
{
    const QUrlQuery& query = ctx.request.query;
    if (!validToken(ctx))
        return SimResponse::json({{"message", "Not Authorized - Invalid Token"}}, 401);
    const QString q = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded).trimmed();
    // Only the exact parameters limit=5 and autocomplete=false are accepted; other values get a
    // 400, not a different result.
    if (q.isEmpty() || query.queryItemValue(QStringLiteral("limit")) != QLatin1String("5")
        || query.queryItemValue(QStringLiteral("autocomplete")) != QLatin1String("false"))
        return SimResponse::json({{"message", "Bad Request"}}, 400);
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    static const QRegularExpression houseNumber(QRegularExpression::anchoredPattern(QStringLiteral("[1-9][0-9]{0,3}[a-z]?")));
    QStringList words = q.toLower().split(separators, Qt::SkipEmptyParts);
    QString number;
    // A number standing alone stays a search word, so "4000" finds the streets by their postcode.
    // In "12a ann street" the "12a" is taken off and the other two words are searched.
    if (words.size() > 1 && houseNumber.match(words.first()).hasMatch())
        number = words.takeFirst();
    json features = json::array();
    for (const KnownPlace& place : knownPlaces(ctx.sim.fleet())) {
        if (!number.isEmpty() && !place.street)
            continue;
        const QString names = (place.address + u' ' + place.alsoKnownAs).toLower().replace(u',', u' ');
        // Words match anywhere in the names, so "log" finds Logan Road. A query of commas alone
        // leaves no words, which every place satisfies.
        if (!std::all_of(words.cbegin(), words.cend(), [&names](const QString& w) { return names.contains(w); }))
            continue;
        // The query was lowered for matching, so the letter is raised again: "12a" gives "12A Ann
        // Street, ...".
        const QString address = number.isEmpty() ? place.address : number.toUpper() + u' ' + place.address;
        // Every other place carries only its name, as the service does for some features.
        const bool full = features.size() % 2 == 0;
        // GeoJSON puts longitude before latitude. The name is sent each time, so there is still
        // something to show when full_address is null.
        features.push_back({{"type", "Feature"},
                            {"geometry", {{"type", "Point"}, {"coordinates", {place.longitude, place.latitude}}}},
                            {"properties",
                             {{"name", address.section(u',', 0, 0).toStdString()},
                              {"full_address", full ? json(address.toStdString()) : json(nullptr)}}}});
        // Matches the one limit that the parameter check lets through.
        if (features.size() == 5)
            break;
    }
    return SimResponse::json({{"type", "FeatureCollection"}, {"features", features}});
}

SimResponse reverseGeocode(RequestContext& ctx)
{
    if (!validToken(ctx))
        return SimResponse::json({{"message", "Not Authorized - Invalid Token"}}, 401);
    const QUrlQuery& q = ctx.request.query;
    const std::optional<double> latitude = number(q.queryItemValue(QStringLiteral("latitude")));
    const std::optional<double> longitude = number(q.queryItemValue(QStringLiteral("longitude")));
    if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180
        || q.queryItemValue(QStringLiteral("types")) != QLatin1String("address")
        || q.queryItemValue(QStringLiteral("limit")) != QLatin1String("1"))
        return SimResponse::json({{"message", "Bad Request"}}, 400);
    // The point asked about is sent back as the feature's position, although forward geocoding
    // places the same street elsewhere.
    const QString address = streetAddress(*latitude, *longitude);
    return SimResponse::json(
        {{"type", "FeatureCollection"},
         {"features",
          {{{"type", "Feature"},
            {"geometry", {{"type", "Point"}, {"coordinates", {*longitude, *latitude}}}},
            {"properties",
             {{"full_address", address.toStdString()},
              {"name", address.section(u',', 0, 0).toStdString()},
              {"place_formatted", address.section(u',', 1).trimmed().toStdString()}}}}}}});
}

/// The older places path: "/geocoding/v5/mapbox.places/" longitude "," latitude ".json".
SimResponse placesReverse(RequestContext& ctx)
{
    if (!validToken(ctx))
        return SimResponse::json({{"message", "Not Authorized - Invalid Token"}}, 401);
    // The path has longitude first. The size is tested before indexing, and a failed number leads
    // to the 400 below. Sharing streetAddress() makes this path and reverseGeocode() agree on a
    // position.
    const std::optional<double> longitude = ctx.captures.size() == 2 ? number(ctx.captures[0]) : std::nullopt;
    const std::optional<double> latitude = ctx.captures.size() == 2 ? number(ctx.captures[1]) : std::nullopt;
    if (!latitude || !longitude || std::abs(*latitude) > 90 || std::abs(*longitude) > 180)
        return SimResponse::json({{"message", "Bad Request"}}, 400);
    return SimResponse::json(
        {{"type", "FeatureCollection"},
         {"features",
          {{{"type", "Feature"},
            {"place_name", streetAddress(*latitude, *longitude).toStdString()},
            {"geometry", {{"type", "Point"}, {"coordinates", {*longitude, *latitude}}}}}}}});
}

// Takes latitude first but writes longitude first, as GeoJSON requires. A null status leaves the
// key out altogether.
json poi(const std::string& name, const json& categories, double latitude, double longitude, const json& status)
{
    json properties{{"name", name}, {"poi_category_ids", categories}};
    if (!status.is_null())
        properties["operational_status"] = status;
    return {{"type", "Feature"},
            {"geometry", {{"type", "Point"}, {"coordinates", {longitude, latitude}}}},
            {"properties", properties}};
}

/// Around the proximity point: a closed station 40 m north, a cafe 20 m south, an open station
/// 90 m east and another 400 m west, the farther ones after the nearer.
SimResponse stationSearch(RequestContext& ctx)
{
    if (!validToken(ctx))
        return SimResponse::json({{"message", "Not Authorized - Invalid Token"}}, 401);
    const QUrlQuery& q = ctx.request.query;
    const QStringList proximity = q.queryItemValue(QStringLiteral("proximity"), QUrl::FullyDecoded).split(u',');
    const QStringList box = q.queryItemValue(QStringLiteral("bbox"), QUrl::FullyDecoded).split(u',');
    const std::optional<double> longitude = proximity.size() == 2 ? number(proximity[0]) : std::nullopt;
    const std::optional<double> latitude = proximity.size() == 2 ? number(proximity[1]) : std::nullopt;
    // The box must have four parts, but its values are not read and do not limit the result. A
    // missing proximity splits into one empty part and fails here.
    if (!latitude || !longitude || box.size() != 4 || q.queryItemValue(QStringLiteral("limit")) != QLatin1String("25"))
        return SimResponse::json({{"message", "Bad Request"}}, 400);
    // Degrees per metre. A degree of longitude shrinks with the cosine of the latitude: at -27.47
    // it is about 98,770 m, so 90 m east is about 0.00091 degrees.
    const double metreLat = 1 / 110'574.0;
    const double metreLon = 1 / (111'320.0 * std::cos(*latitude * M_PI / 180));
    // Makes the names vary with the latitude, in steps of 0.001 degrees: -27.47 gives 27470 % 97 =
    // 19 and so "Northside Fuel 19".
    const std::string suffix = std::to_string(std::llabs(std::llround(*latitude * 1e3)) % 97);
    json features = json::array();
    // The closed station leads the list, so a caller that takes the first feature without reading
    // its status picks one that is not open.
    features.push_back(poi("Northside Fuel " + suffix, {"gas_station"}, *latitude + 40 * metreLat, *longitude,
                           "closed"));
    features.push_back(poi("Corner Cafe", {"cafe"}, *latitude - 20 * metreLat, *longitude, nullptr));
    features.push_back(poi("Depot Fuel " + suffix, {"gas_station", "convenience_store"}, *latitude,
                           *longitude + 90 * metreLon, "active"));
    features.push_back(poi("Westside Fuel " + suffix, {"gas_station"}, *latitude, *longitude - 400 * metreLon,
                           nullptr));
    return SimResponse::json({{"type", "FeatureCollection"}, {"features", features}});
}

} // namespace

// These routes need no session; the access token in the query is what the handlers check.
void addMapSearchRoutes(Router& router)
{
    router.add(QStringLiteral("/search/geocode/v6/forward"), {"GET"}, RouteKind::Public, forwardGeocode);
    router.add(QStringLiteral("/search/geocode/v6/reverse"), {"GET"}, RouteKind::Public, reverseGeocode);
    router.add(QStringLiteral("/search/searchbox/v1/category/gas_station"), {"GET"}, RouteKind::Public,
               stationSearch);
    // Neither group can contain a comma or a slash, so there are exactly two captures:
    // "153.02,-27.47.json" gives "153.02" and "-27.47".
    router.addPattern(QStringLiteral("^/geocoding/v5/mapbox\\.places/([^/,]+),([^/,]+)\\.json$"), {"GET"},
                      RouteKind::Public, placesReverse);
}

} // namespace vantorel::sim
