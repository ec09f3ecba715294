#include "live_map/canvas/asset_clusters.h"

#include "live_map/canvas/map_camera.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vantorel {

namespace {

// Clusters registered per grid cell, in creation order, as linked lists through the clusters.
// Only unpinned anchors register, so with a viewport the cells stay within it and a dense
// array serves; without one a hash does.
class ClusterGrid
{
public:
    explicit ClusterGrid(const std::optional<QRectF>& bounds)
    {
        if (bounds && bounds->width() < 1e6 && bounds->height() < 1e6) {
            m_left = int(std::floor(bounds->left() / clusterCellSize)) - 1;
            m_top = int(std::floor(bounds->top() / clusterCellSize)) - 1;
            m_columns = int(std::floor(bounds->right() / clusterCellSize)) - m_left + 2;
            m_rows = int(std::floor(bounds->bottom() / clusterCellSize)) - m_top + 2;
            m_dense.assign(std::size_t(m_columns) * std::size_t(m_rows), Cell{});
            m_around.resize(m_dense.size());
            m_aroundValid.assign(m_dense.size(), 0);
        }
    }

    template <typename Visit>
    bool visit(int column, int row, const std::vector<int>& next, Visit&& visitCluster) const
    {
        const Cell* cell = find(column, row);
        for (int cluster = cell ? cell->head : -1; cluster >= 0; cluster = next[std::size_t(cluster)])
            if (visitCluster(cluster))
                return true;
        return false;
    }

    void add(int column, int row, int cluster, std::vector<int>& next)
    {
        Cell& cell = slot(column, row);
        if (cell.tail >= 0)
            next[std::size_t(cell.tail)] = cluster;
        else
            cell.head = cluster;
        cell.tail = cluster;
        if (!m_dense.empty())
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if (const std::optional<std::size_t> index = denseIndex(column + dx, row + dy))
                        m_aroundValid[*index] = 0;
    }

    struct Candidate
    {
        int cluster = 0;
        QPointF anchor;
    };

    /// The clusters of the 3 × 3 cells around a cell of the dense grid, in visiting order, with
    /// their anchors; kept until a cluster registers near it, since most assets join and
    /// clusters are few. None outside the dense grid.
    const std::vector<Candidate>* around(int column, int row, const std::vector<int>& next,
                                         const std::vector<QPointF>& anchors)
    {
        const std::optional<std::size_t> index = denseIndex(column, row);
        if (!index)
            return nullptr;
        std::vector<Candidate>& list = m_around[*index];
        if (!m_aroundValid[*index]) {
            list.clear();
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    visit(column + dx, row + dy, next, [&](int cluster) {
                        list.push_back({cluster, anchors[std::size_t(cluster)]});
                        return false;
                    });
            m_aroundValid[*index] = 1;
        }
        return &list;
    }

private:
    struct Cell
    {
        int head = -1;
        int tail = -1;
    };

    static quint64 keyOf(int column, int row) { return (quint64(quint32(column)) << 32) | quint32(row); }

    std::optional<std::size_t> denseIndex(int column, int row) const
    {
        const int x = column - m_left;
        const int y = row - m_top;
        if (m_dense.empty() || x < 0 || y < 0 || x >= m_columns || y >= m_rows)
            return std::nullopt;
        return std::size_t(y) * std::size_t(m_columns) + std::size_t(x);
    }

    const Cell* find(int column, int row) const
    {
        if (!m_dense.empty()) {
            const std::optional<std::size_t> index = denseIndex(column, row);
            return index ? &m_dense[*index] : nullptr;
        }
        const auto found = m_sparse.constFind(keyOf(column, row));
        return found == m_sparse.cend() ? nullptr : &*found;
    }

    Cell& slot(int column, int row)
    {
        if (!m_dense.empty())
            return m_dense[std::size_t(row - m_top) * std::size_t(m_columns) + std::size_t(column - m_left)];
        return m_sparse[keyOf(column, row)];
    }

    int m_left = 0;
    int m_top = 0;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<Cell> m_dense;
    std::vector<std::vector<Candidate>> m_around;
    std::vector<char> m_aroundValid;
    QHash<quint64, Cell> m_sparse;
};

int cellOf(double coordinate)
{
    return int(std::floor(coordinate / clusterCellSize));
}

} // namespace

QList<AssetCluster> clusterAssets(std::span<const QPointF> squares, const MapCamera& camera,
                                  const ClusterRequest& request)
{
    // Built in place as the list returned, so a large ungrouped fleet is not copied at the end.
    QList<AssetCluster> clusters;
    clusters.reserve(request.clustering ? std::min<qsizetype>(qsizetype(squares.size()), 4096)
                                        : qsizetype(squares.size()));
    // The viewport in the Mercator square, so unpinned assets outside it are never projected.
    std::optional<QRectF> visible;
    if (request.viewport) {
        const double size = camera.worldSize();
        const QPointF topLeft = camera.visibleSquare().topLeft();
        visible = QRectF(topLeft + request.viewport->topLeft() / size, request.viewport->size() / size);
    }
    ClusterGrid grid(request.clustering ? request.viewport : std::nullopt);
    std::vector<int> next; // the next cluster registered in the same cell
    // The anchors side by side for the joining search; only unpinned ones are in the grid.
    std::vector<QPointF> anchors;
    const double joinDistance = clusterCellSize * clusterCellSize;
    // A flag per place: cheaper than a hash lookup per asset.
    std::vector<char> pinnedFlags;
    if (!request.pinned.isEmpty()) {
        pinnedFlags.assign(squares.size(), 0);
        for (const qsizetype place : request.pinned)
            if (place >= 0 && place < qsizetype(squares.size()))
                pinnedFlags[std::size_t(place)] = 1;
    }

    for (qsizetype place = 0; place < qsizetype(squares.size()); ++place) {
        const QPointF square = squares[std::size_t(place)];
        if (std::isnan(square.x()) || std::isnan(square.y()))
            continue;
        const bool pinned = !pinnedFlags.empty() && pinnedFlags[std::size_t(place)];
        if (visible && !pinned) {
            // The same test as the viewport's, made in square coordinates first: a point on the
            // edge is decided again on the screen.
            const double x = square.x();
            const double y = square.y();
            if (x < visible->left() - 1e-12 || x > visible->right() + 1e-12 || y < visible->top() - 1e-12
                || y > visible->bottom() + 1e-12)
                continue;
        }
        const QPointF point = camera.projectMercator(square);
        if (request.viewport && !pinned && !request.viewport->contains(point))
            continue;
        const int column = cellOf(point.x());
        const int row = cellOf(point.y());

        int joined = -1;
        if (request.clustering && !pinned) {
            const auto* candidates = grid.around(column, row, next, anchors);
            if (candidates) {
                for (const auto& candidate : *candidates) {
                    const QPointF offset = candidate.anchor - point;
                    if (offset.x() * offset.x() + offset.y() * offset.y() <= joinDistance) {
                        joined = candidate.cluster;
                        break;
                    }
                }
            }
            for (int dx = -1; dx <= 1 && joined < 0 && !candidates; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    if (grid.visit(column + dx, row + dy, next, [&](int cluster) {
                            const QPointF offset = anchors[std::size_t(cluster)] - point;
                            if (offset.x() * offset.x() + offset.y() * offset.y() > joinDistance)
                                return false;
                            joined = cluster;
                            return true;
                        }))
                        break;
                }
            }
        }
        if (joined >= 0) {
            clusters[joined].add(place, point);
            continue;
        }
        const int created = int(clusters.size());
        clusters.emplace_back(place, point);
        next.push_back(-1);
        anchors.push_back(point);
        // A pinned anchor is never joined, so it needs no place in the grid.
        if (request.clustering && !pinned)
            grid.add(column, row, created, next);
    }
    return clusters;
}

} // namespace vantorel
