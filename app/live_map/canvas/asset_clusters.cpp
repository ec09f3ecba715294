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
    }

private:
    struct Cell
    {
        int head = -1;
        int tail = -1;
    };

    static quint64 keyOf(int column, int row) { return (quint64(quint32(column)) << 32) | quint32(row); }

    const Cell* find(int column, int row) const
    {
        if (!m_dense.empty()) {
            const int x = column - m_left;
            const int y = row - m_top;
            if (x < 0 || y < 0 || x >= m_columns || y >= m_rows)
                return nullptr;
            return &m_dense[std::size_t(y) * std::size_t(m_columns) + std::size_t(x)];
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
    std::vector<AssetCluster> clusters;
    clusters.reserve(request.clustering ? std::min<std::size_t>(squares.size(), 4096) : squares.size());
    // The viewport in the Mercator square, so unpinned assets outside it are never projected.
    std::optional<QRectF> visible;
    if (request.viewport) {
        const double size = camera.worldSize();
        const QPointF topLeft = camera.visibleSquare().topLeft();
        visible = QRectF(topLeft + request.viewport->topLeft() / size, request.viewport->size() / size);
    }
    ClusterGrid grid(request.clustering ? request.viewport : std::nullopt);
    std::vector<int> next; // the next cluster registered in the same cell
    std::vector<char> pinnedAnchor;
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
            for (int dx = -1; dx <= 1 && joined < 0; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    if (grid.visit(column + dx, row + dy, next, [&](int cluster) {
                            if (pinnedAnchor[std::size_t(cluster)])
                                return false;
                            const QPointF offset = clusters[std::size_t(cluster)].anchor() - point;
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
            clusters[std::size_t(joined)].add(place, point);
            continue;
        }
        const int created = int(clusters.size());
        clusters.emplace_back(place, point);
        next.push_back(-1);
        pinnedAnchor.push_back(pinned ? 1 : 0);
        // A pinned anchor is never joined, so it needs no place in the grid.
        if (request.clustering && !pinned)
            grid.add(column, row, created, next);
    }
    return QList<AssetCluster>(std::make_move_iterator(clusters.begin()), std::make_move_iterator(clusters.end()));
}

} // namespace vantorel
