#include "live_map/canvas/asset_clusters.h"

#include "live_map/canvas/map_camera.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace vantorel {

namespace {

// An unpinned cluster's anchor as the joining search reads it.
struct Candidate
{
    double x = 0;
    double y = 0;
    int cluster = 0;
};

// The grid cell of a screen coordinate, without a division or the library's floor: this runs
// twice per asset. A multiple of the side lands exactly on its cell; screen points stay far
// within int.
int cellOf(double coordinate)
{
    constexpr double perPixel = 1 / clusterCellSize;
    const double cells = coordinate * perPixel;
    const int whole = int(cells);
    return whole - int(cells < double(whole));
}

// Clusters registered per grid cell, in creation order, as linked lists through the clusters.
// Only unpinned anchors register, so with a viewport the cells stay within it and a dense
// array serves; without one a hash does.
class ClusterGrid
{
public:
    explicit ClusterGrid(const std::optional<QRectF>& bounds)
    {
        if (bounds && bounds->width() < 1e6 && bounds->height() < 1e6) {
            m_left = cellOf(bounds->left()) - 1;
            m_top = cellOf(bounds->top()) - 1;
            m_columns = cellOf(bounds->right()) - m_left + 2;
            m_rows = cellOf(bounds->bottom()) - m_top + 2;
            m_dense.assign(std::size_t(m_columns) * std::size_t(m_rows), Cell{});
        }
    }

    void add(int column, int row, int cluster, double x, double y)
    {
        const int entry = int(m_anchors.size());
        m_next.push_back(-1);
        m_anchors.push_back({x, y, cluster});
        Cell& cell = slot(column, row);
        if (cell.tail >= 0)
            m_next[std::size_t(cell.tail)] = entry;
        else
            cell.head = entry;
        cell.tail = entry;
        if (!m_dense.empty())
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (const int index = denseIndex(column + dx, row + dy); index >= 0)
                        m_dense[std::size_t(index)].gathered = false;
    }

    /// The clusters of the 3 × 3 cells around a cell, in visiting order (by column, then row,
    /// then creation), with their anchors. On the dense grid the list is kept until a cluster
    /// registers near it: most assets join and clusters are few.
    std::span<const Candidate> around(int column, int row)
    {
        const int index = denseIndex(column, row);
        if (index < 0) {
            m_scratch.clear();
            gather(column, row, m_scratch);
            return m_scratch;
        }
        Cell& cell = m_dense[std::size_t(index)];
        if (!cell.gathered) {
            cell.around.clear();
            gather(column, row, cell.around);
            cell.gathered = true;
        }
        return cell.around;
    }

    /// Asks for a dense cell's kept list ahead of its use.
    void prefetch(int column, int row) const
    {
        if (const int index = denseIndex(column, row); index >= 0) {
            const Cell& cell = m_dense[std::size_t(index)];
            if (cell.gathered)
                __builtin_prefetch(cell.around.data());
        }
    }

private:
    // Entries are registrations, in order; pinned clusters have none.
    struct Cell
    {
        int head = -1;
        int tail = -1;
        bool gathered = false; // since the last registration nearby
        std::vector<Candidate> around;
    };

    static quint64 keyOf(int column, int row) { return (quint64(quint32(column)) << 32) | quint32(row); }

    void gather(int column, int row, std::vector<Candidate>& into) const
    {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (const Cell* cell = find(column + dx, row + dy))
                    for (int entry = cell->head; entry >= 0; entry = m_next[std::size_t(entry)])
                        into.push_back(m_anchors[std::size_t(entry)]);
    }

    int denseIndex(int column, int row) const
    {
        const int x = column - m_left;
        const int y = row - m_top;
        if (m_dense.empty() || x < 0 || y < 0 || x >= m_columns || y >= m_rows)
            return -1;
        return y * m_columns + x;
    }

    const Cell* find(int column, int row) const
    {
        if (!m_dense.empty()) {
            const int index = denseIndex(column, row);
            return index >= 0 ? &m_dense[std::size_t(index)] : nullptr;
        }
        const auto found = m_sparse.constFind(keyOf(column, row));
        return found == m_sparse.cend() ? nullptr : &*found;
    }

    Cell& slot(int column, int row)
    {
        if (!m_dense.empty())
            return m_dense[std::size_t(denseIndex(column, row))];
        return m_sparse[keyOf(column, row)];
    }

    int m_left = 0;
    int m_top = 0;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<Cell> m_dense;
    QHash<quint64, Cell> m_sparse;
    std::vector<int> m_next; // the next entry of the same cell
    std::vector<Candidate> m_anchors;
    std::vector<Candidate> m_scratch;
};

// QRectF::contains, inline: it runs once per asset.
struct Bounds
{
    explicit Bounds(const QRectF& rect)
        : left(rect.x())
        , right(rect.x())
        , top(rect.y())
        , bottom(rect.y())
    {
        (rect.width() < 0 ? left : right) += rect.width();
        (rect.height() < 0 ? top : bottom) += rect.height();
        empty = left == right || top == bottom;
    }

    bool contains(QPointF point) const
    {
        return !empty && !(point.x() < left || point.x() > right) && !(point.y() < top || point.y() > bottom);
    }

    double left;
    double right;
    double top;
    double bottom;
    bool empty = true;
};

} // namespace

QList<AssetCluster> clusterAssets(std::span<const QPointF> squares, const MapCamera& camera,
                                  const ClusterRequest& request)
{
    const qsizetype count = qsizetype(squares.size());
    // The viewport in the Mercator square, so unpinned assets outside it are never projected.
    std::optional<QRectF> visible;
    std::optional<Bounds> screen;
    if (request.viewport) {
        const double size = camera.worldSize();
        const QPointF topLeft = camera.visibleSquare().topLeft();
        visible = QRectF(topLeft + request.viewport->topLeft() / size, request.viewport->size() / size);
        screen.emplace(*request.viewport);
    }
    // A flag per place: cheaper than a hash lookup per asset.
    std::vector<char> pinnedFlags;
    if (!request.pinned.isEmpty()) {
        pinnedFlags.assign(squares.size(), 0);
        for (const qsizetype place : request.pinned)
            if (place >= 0 && place < count)
                pinnedFlags[std::size_t(place)] = 1;
    }
    // The screen point of a place drawn, or none for one without a position or culled.
    const auto placed = [&](qsizetype place, bool pinned) -> std::optional<QPointF> {
        const QPointF square = squares[std::size_t(place)];
        if (std::isnan(square.x()) || std::isnan(square.y()))
            return std::nullopt;
        if (visible && !pinned) {
            // The same test as the viewport's, made in square coordinates first: a point on the
            // edge is decided again on the screen.
            const double x = square.x();
            const double y = square.y();
            if (x < visible->left() - 1e-12 || x > visible->right() + 1e-12 || y < visible->top() - 1e-12
                || y > visible->bottom() + 1e-12)
                return std::nullopt;
        }
        const QPointF point = camera.projectMercator(square);
        if (screen && !pinned && !screen->contains(point))
            return std::nullopt;
        return point;
    };

    QList<AssetCluster> clusters;
    if (!request.clustering) {
        // Built in place as the list returned, so a large ungrouped fleet is not copied at the end.
        clusters.reserve(count);
        for (qsizetype place = 0; place < count; ++place)
            if (const std::optional<QPointF> point =
                    placed(place, !pinnedFlags.empty() && pinnedFlags[std::size_t(place)]))
                clusters.emplace_back(place, *point);
        return clusters;
    }

    // First the cluster of every place and each cluster's size and sum; then each cluster's
    // members at once, in input order, which is their joining order.
    constexpr int notPlaced = -1;
    std::vector<int> clusterOf(squares.size(), notPlaced); // an anchor is stored as -2 - cluster
    std::vector<qsizetype> firsts;
    std::vector<QPointF> anchorPoints;
    std::vector<QPointF> sums;
    std::vector<int> sizes;
    ClusterGrid grid(request.viewport);
    const double joinDistance = clusterCellSize * clusterCellSize;

    // Placed a block at a time ahead of the joining search: where the search stops is a branch
    // the processor cannot guess, and this way the next asset's search does not wait on its
    // projection as well.
    struct Staged
    {
        QPointF point;
        qsizetype place = 0;
        int column = 0;
        int row = 0;
        bool pinned = false;
    };
    constexpr qsizetype blockSize = 256;
    constexpr int lookAhead = 4;
    std::array<Staged, blockSize> staged;
    for (qsizetype begin = 0; begin < count; begin += blockSize) {
        const qsizetype end = std::min(count, begin + blockSize);
        int ready = 0;
        for (qsizetype place = begin; place < end; ++place) {
            const bool pinned = !pinnedFlags.empty() && pinnedFlags[std::size_t(place)];
            if (const std::optional<QPointF> point = placed(place, pinned))
                staged[std::size_t(ready++)] = {*point, place, pinned ? 0 : cellOf(point->x()),
                                                pinned ? 0 : cellOf(point->y()), pinned};
        }
        for (int n = 0; n < ready; ++n) {
            if (n + lookAhead < ready)
                grid.prefetch(staged[std::size_t(n + lookAhead)].column, staged[std::size_t(n + lookAhead)].row);
            const Staged& asset = staged[std::size_t(n)];
            const QPointF point = asset.point;
            if (!asset.pinned) {
                int joined = -1;
                for (const Candidate& candidate : grid.around(asset.column, asset.row)) {
                    const double dx = candidate.x - point.x();
                    const double dy = candidate.y - point.y();
                    if (dx * dx + dy * dy <= joinDistance) {
                        joined = candidate.cluster;
                        break;
                    }
                }
                if (joined >= 0) {
                    clusterOf[std::size_t(asset.place)] = joined;
                    sums[std::size_t(joined)] += point;
                    ++sizes[std::size_t(joined)];
                    continue;
                }
            }
            const int created = int(firsts.size());
            clusterOf[std::size_t(asset.place)] = -2 - created;
            firsts.push_back(asset.place);
            anchorPoints.push_back(point);
            sums.emplace_back();
            sizes.push_back(1);
            // A pinned anchor is never joined, so it needs no place in the grid.
            if (!asset.pinned)
                grid.add(asset.column, asset.row, created, point.x(), point.y());
        }
    }

    clusters.reserve(qsizetype(firsts.size()));
    for (std::size_t cluster = 0; cluster < firsts.size(); ++cluster) {
        AssetCluster& made = clusters.emplace_back(firsts[cluster], anchorPoints[cluster]);
        made.m_members.reserve(sizes[cluster]);
        made.m_sum = sums[cluster];
    }
    AssetCluster* out = clusters.data();
    for (qsizetype place = 0; place < count; ++place)
        if (const int cluster = clusterOf[std::size_t(place)]; cluster >= 0)
            out[cluster].m_members.append(place);
    return clusters;
}

} // namespace vantorel
