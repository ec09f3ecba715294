#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QVarLengthArray>

#include <optional>
#include <span>

namespace vantorel {

class MapCamera;

/// The assets of one map marker in the order they joined (the first is the anchor), with the
/// anchor's screen point and the sum of the others' points.
struct ClusterRequest;

class AssetCluster
{
public:
    AssetCluster(qsizetype anchor, QPointF point)
        : m_members{anchor}
        , m_anchor(point)
    { }

    /// Places of the members in the input, in joining order.
    QList<qsizetype> members() const { return QList<qsizetype>(m_members.cbegin(), m_members.cend()); }
    qsizetype member(qsizetype n) const { return m_members[n]; }
    qsizetype first() const { return m_members.front(); }
    qsizetype size() const { return m_members.size(); }
    QPointF anchor() const { return m_anchor; }
    /// The mean screen point of all members.
    QPointF centre() const { return (m_anchor + m_sum) / double(m_members.size()); }
    void add(qsizetype member, QPointF point)
    {
        m_members.append(member);
        m_sum += point;
    }

private:
    // Grouping gathers the members first and fills each cluster once, at its final size.
    friend QList<AssetCluster> clusterAssets(std::span<const QPointF> squares, const MapCamera& camera,
                                             const ClusterRequest& request);

    QVarLengthArray<qsizetype, 1> m_members; // a single asset needs no allocation
    QPointF m_anchor;
    QPointF m_sum;
};

/// What clustering is asked for: whether nearby assets merge, which input places are pinned
/// (the selected, followed and multi-selected assets: always a marker of their own), and the
/// screen rectangle outside which unpinned assets are left out (none: keep all).
struct ClusterRequest
{
    bool clustering = true;
    QSet<qsizetype> pinned;
    std::optional<QRectF> viewport;
};

/// Markers from assets whose Mercator points (MapCamera::mercator, NaN for an asset without a
/// GPS position) are `squares`, in input order. An unpinned asset joins the first cluster, in
/// the 3 × 3 cells of 50 pixels around its own, whose unpinned anchor is within 50 pixels;
/// otherwise it anchors a new cluster. Culled assets never reach the joining search.
QList<AssetCluster> clusterAssets(std::span<const QPointF> squares, const MapCamera& camera,
                                  const ClusterRequest& request);

/// The grid cell side and the joining distance, in pixels.
inline constexpr double clusterCellSize = 50;

} // namespace vantorel
