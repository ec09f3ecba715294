/*
 * Builds a road graph on a jittered grid and answers geometric questions about it. generate()
 * first places the junctions inside a circle, then joins neighbours with pairs of opposite edges,
 * measured by distanceM() and bearingDeg(). Edges and nodes refer to each other by list index, so
 * neither list may be reordered once built. Random numbers are drawn only while junctions are
 * placed, which makes the graph depend on the arguments alone.
 */
#include "sim/road_network.h"

#include "sim/sim_random.h"

#include <QHash>
#include <cmath>

namespace vantorel::sim {
namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double EarthRadiusM = 6371000.0;
constexpr double SpacingKm = 1.1;

double rad(double deg)
{
    return deg * Pi / 180.0;
}

} // namespace

// Edges store an index into this list, and generate() wraps its name numbers at the list's size,
// so adding or moving a name renames roads in the generated networks.
const QList<QString>& RoadNetwork::roadNames()
{
    static const QList<QString> names = {QStringLiteral("Sandgate Road"),      QStringLiteral("Gympie Road"),
                                         QStringLiteral("Lutwyche Road"),      QStringLiteral("Kingsford Smith Drive"),
                                         QStringLiteral("Logan Road"),         QStringLiteral("Ipswich Road"),
                                         QStringLiteral("Old Cleveland Road"), QStringLiteral("Wynnum Road"),
                                         QStringLiteral("Beaudesert Road"),    QStringLiteral("Moggill Road"),
                                         QStringLiteral("Waterworks Road"),    QStringLiteral("Samford Road"),
                                         QStringLiteral("Stafford Road"),      QStringLiteral("Newman Road"),
                                         QStringLiteral("Creek Road"),         QStringLiteral("Mains Road"),
                                         QStringLiteral("Kessels Road"),       QStringLiteral("Granard Road"),
                                         QStringLiteral("Compton Road"),       QStringLiteral("Musgrave Road"),
                                         QStringLiteral("Boundary Street"),    QStringLiteral("Montague Road"),
                                         QStringLiteral("Oxley Road"),         QStringLiteral("Sherwood Road"),
                                         QStringLiteral("Cavendish Road"),     QStringLiteral("Juliette Street"),
                                         QStringLiteral("Nudgee Road"),        QStringLiteral("Toombul Road"),
                                         QStringLiteral("Murarrie Road"),      QStringLiteral("Lytton Road"),
                                         QStringLiteral("Gateway Motorway"),   QStringLiteral("Pacific Motorway"),
                                         QStringLiteral("Centenary Motorway"), QStringLiteral("Bruce Highway"),
                                         QStringLiteral("Inner City Bypass"),  QStringLiteral("Gateway Arterial")};
    return names;
}

double RoadNetwork::distanceM(double lat1, double lon1, double lat2, double lon2)
{
    // The haversine formula, on a sphere; it stays accurate for the short distances between
    // junctions.
    const double dLat = rad(lat2 - lat1);
    const double dLon = rad(lon2 - lon1);
    const double a = std::sin(dLat / 2) * std::sin(dLat / 2)
        + std::cos(rad(lat1)) * std::cos(rad(lat2)) * std::sin(dLon / 2) * std::sin(dLon / 2);
    // Rounding can lift the root just above 1 for nearly opposite points, where asin() would
    // return NaN.
    return 2 * EarthRadiusM * std::asin(std::min(1.0, std::sqrt(a)));
}

double RoadNetwork::bearingDeg(double lat1, double lon1, double lat2, double lon2)
{
    const double y = std::sin(rad(lon2 - lon1)) * std::cos(rad(lat2));
    const double x = std::cos(rad(lat1)) * std::sin(rad(lat2))
        - std::sin(rad(lat1)) * std::cos(rad(lat2)) * std::cos(rad(lon2 - lon1));
    // atan2() gives -180 to 180 with 0 at north and 90 at east. Adding 360 before the remainder
    // moves this to 0 up to 360: -90 (west) becomes 270.
    const double b = std::atan2(y, x) * 180.0 / Pi;
    return std::fmod(b + 360.0, 360.0);
}

RoadNetwork RoadNetwork::generate(double centreLat, double centreLon, double radiusKm, quint32 seed)
{
    RoadNetwork net;
    SimRandom rng(quint64(seed) ^ 0x5eed0001ULL);
    auto jitter = [&rng] { return rng.range(-0.22, 0.22); };
    // The number of grid lines on each side of the centre, at least 2 however small the radius. A
    // radius of 10 km gives ceil(9.09) = 10, so lines run from -10 to 10.
    const int half = std::max(2, int(std::ceil(radiusKm / SpacingKm)));
    const double degLat = SpacingKm / 111.32;
    // A degree of longitude shrinks with the cosine of the latitude, so the step in degrees grows
    // to keep the spacing in kilometres. The centre must not be at a pole.
    const double degLon = SpacingKm / (111.32 * std::cos(rad(centreLat)));
    QHash<qint64, int> index;
    // Row in the high half, column in the low half. The column goes through an unsigned type so
    // that the sign bits of a negative one don't overwrite the row.
    auto key = [](int r, int c) { return (qint64(r) << 32) | quint32(c); };
    for (int r = -half; r <= half; ++r) {
        for (int c = -half; c <= half; ++c) {
            // A round city, not a square one.
            if (std::hypot(r, c) > half + 0.5)
                continue;
            RoadNode n;
            // Each draw shifts the node by at most 0.22 of a step, so neighbours along a line stay
            // at least 0.56 of a step apart and never swap places. Latitude is drawn before
            // longitude; changing the order changes every network.
            n.latitude = centreLat + (r + jitter()) * degLat;
            n.longitude = centreLon + (c + jitter()) * degLon;
            index.insert(key(r, c), int(net.m_nodes.size()));
            net.m_nodes.append(n);
        }
    }
    const int names = int(roadNames().size());
    auto limitFor = [half](int line) {
        if (line == 0 || std::abs(line) == half / 2)
            return 100.0; // motorways
        if (line % 4 == 0)
            return 80.0; // arterials
        if (line % 2 == 0)
            return 60.0;
        return 50.0;
    };
    auto connect = [&](int a, int b, double limit, int name) {
        for (int dir = 0; dir < 2; ++dir) {
            RoadEdge e;
            e.from = dir == 0 ? a : b;
            e.to = dir == 0 ? b : a;
            const RoadNode& p = net.m_nodes[e.from];
            const RoadNode& q = net.m_nodes[e.to];
            e.lengthM = distanceM(p.latitude, p.longitude, q.latitude, q.longitude);
            e.bearingDeg = bearingDeg(p.latitude, p.longitude, q.latitude, q.longitude);
            e.limitKmh = limit;
            e.roadName = name;
            // The index is taken before the edge is appended, when the size is still the position
            // it will have.
            net.m_nodes[e.from].outEdges.append(int(net.m_edges.size()));
            net.m_edges.append(e);
        }
    };
    // Looking only east and north is enough, since connect() adds both directions; looking west
    // and south as well would double each road.
    for (int r = -half; r <= half; ++r) {
        for (int c = -half; c <= half; ++c) {
            const auto here = index.constFind(key(r, c));
            if (here == index.constEnd())
                continue;
            const auto east = index.constFind(key(r, c + 1));
            // Limit and name come from the row, so a road keeps both along its whole line. With
            // half = 10 and 36 names, row 0 gets name 70 % 36 = 34.
            if (east != index.constEnd())
                connect(*here, *east, limitFor(r), ((r + half) * 7) % names);
            const auto north = index.constFind(key(r + 1, c));
            if (north != index.constEnd())
                connect(*here, *north, limitFor(c), ((c + half) * 11 + 3) % names);
        }
    }
    return net;
}

int RoadNetwork::nearestNode(double latitude, double longitude) const
{
    // An empty network also returns 0, which is no valid index there. On a tie the lower index
    // wins.
    int best = 0;
    double bestD = 1e300;
    for (int i = 0; i < m_nodes.size(); ++i) {
        const double dLat = m_nodes[i].latitude - latitude;
        // A fixed factor shortens east-west differences, which suits latitudes with a cosine near
        // 0.89, about 27 degrees. Squared degrees are enough to rank the nodes.
        const double dLon = (m_nodes[i].longitude - longitude) * 0.89;
        const double d = dLat * dLat + dLon * dLon;
        if (d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

void RoadNetwork::pointOnEdge(int edge, double metres, double& latitude, double& longitude) const
{
    const RoadEdge& e = m_edges[edge];
    const RoadNode& p = m_nodes[e.from];
    const RoadNode& q = m_nodes[e.to];
    // An edge without length yields its start instead of a division by zero. Otherwise the point
    // lies on the straight line between the ends: 250 m along a 1000 m edge gives t = 0.25.
    const double t = e.lengthM <= 0 ? 0 : std::clamp(metres / e.lengthM, 0.0, 1.0);
    latitude = p.latitude + (q.latitude - p.latitude) * t;
    longitude = p.longitude + (q.longitude - p.longitude) * t;
}

} // namespace vantorel::sim
