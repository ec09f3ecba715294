#pragma once

#include <QList>
#include <QString>

namespace vantorel::sim {

/// A road between two junctions, in one direction.
struct RoadEdge
{
    int from = 0;
    int to = 0;
    double lengthM = 0;
    double limitKmh = 60;
    double bearingDeg = 0;
    int roadName = 0; // index into RoadNetwork::roadNames()
};

/// A junction of the road network.
struct RoadNode
{
    double latitude = 0;
    double longitude = 0;
    QList<int> outEdges;
};

/// A small road graph around a city: a jittered grid of streets with arterials and motorways,
/// deterministic for a seed. Assets drive along its edges.
class RoadNetwork
{
public:
    static RoadNetwork generate(double centreLat, double centreLon, double radiusKm, quint32 seed);

    const QList<RoadNode>& nodes() const { return m_nodes; }
    const QList<RoadEdge>& edges() const { return m_edges; }
    int nearestNode(double latitude, double longitude) const;
    /// A point `metres` along the edge (clamped to its length).
    void pointOnEdge(int edge, double metres, double& latitude, double& longitude) const;
    static const QList<QString>& roadNames();

    static double distanceM(double lat1, double lon1, double lat2, double lon2);
    static double bearingDeg(double lat1, double lon1, double lat2, double lon2);

private:
    QList<RoadNode> m_nodes;
    QList<RoadEdge> m_edges;
};

} // namespace vantorel::sim
