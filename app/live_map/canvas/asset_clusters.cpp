#include "live_map/canvas/asset_clusters.h"

#include "live_map/canvas/map_camera.h"

#include <QHash>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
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

constexpr double joinDistance = clusterCellSize * clusterCellSize;

// The first of `candidates` whose anchor is within the joining distance of `point`.
int firstWithin(std::span<const Candidate> candidates, QPointF point)
{
    for (const Candidate& candidate : candidates) {
        const double dx = candidate.x - point.x();
        const double dy = candidate.y - point.y();
        if (dx * dx + dy * dy <= joinDistance)
            return candidate.cluster;
    }
    return -1;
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

    /// The cluster an unpinned asset at `point` in the cell joins: the first, visiting the 3 × 3
    /// cells around it by column, then row, then creation, whose anchor is within the joining
    /// distance; -1 for none.
    int join(int column, int row, QPointF point)
    {
        const int index = denseIndex(column, row);
        if (index < 0) {
            m_scratch.clear();
            gather(column, row, m_scratch);
            return firstWithin(m_scratch, point);
        }
        Cell& cell = m_dense[std::size_t(index)];
        if (!cell.gathered)
            keep(column, row, cell);
        if (cell.kept.count > keptAround) {
            m_scratch.clear();
            gather(column, row, m_scratch);
            return firstWithin(m_scratch, point);
        }
        return cell.kept.first(point);
    }

private:
    // Clusters are few and anchors stay 50 pixels apart, so nearly every cell has at most this
    // many around it. They are kept side by side and tested all at once: where the search
    // would stop is a branch the processor cannot guess.
    static constexpr int keptAround = 8;

    struct Kept
    {
        // Past `count` the anchors lie at infinity, so they never match.
        std::array<double, keptAround> xs;
        std::array<double, keptAround> ys;
        std::array<int, keptAround> clusters;
        int count = 0;

        int first(QPointF point) const
        {
            unsigned within = 0;
#if defined(__SSE2__)
            const __m128d x = _mm_set1_pd(point.x());
            const __m128d y = _mm_set1_pd(point.y());
            const __m128d limit = _mm_set1_pd(joinDistance);
            for (int n = 0; n < keptAround; n += 2) {
                const __m128d dx = _mm_sub_pd(_mm_loadu_pd(xs.data() + n), x);
                const __m128d dy = _mm_sub_pd(_mm_loadu_pd(ys.data() + n), y);
                const __m128d squared = _mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy));
                within |= unsigned(_mm_movemask_pd(_mm_cmple_pd(squared, limit))) << n;
            }
#else
            for (int n = 0; n < keptAround; ++n) {
                const double dx = xs[std::size_t(n)] - point.x();
                const double dy = ys[std::size_t(n)] - point.y();
                within |= unsigned(dx * dx + dy * dy <= joinDistance) << n;
            }
#endif
            return within ? clusters[std::size_t(std::countr_zero(within))] : -1;
        }
    };

    // Entries are registrations, in order; pinned clusters have none.
    struct Cell
    {
        int head = -1;
        int tail = -1;
        bool gathered = false; // since the last registration nearby
        Kept kept;
    };

    static quint64 keyOf(int column, int row) { return (quint64(quint32(column)) << 32) | quint32(row); }

    template<typename Visit>
    void visitAround(int column, int row, Visit&& visit) const
    {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (const Cell* cell = find(column + dx, row + dy))
                    for (int entry = cell->head; entry >= 0; entry = m_next[std::size_t(entry)])
                        visit(m_anchors[std::size_t(entry)]);
    }

    void gather(int column, int row, std::vector<Candidate>& into) const
    {
        visitAround(column, row, [&into](const Candidate& anchor) { into.push_back(anchor); });
    }

    void keep(int column, int row, Cell& cell) const
    {
        Kept& kept = cell.kept;
        kept.count = 0;
        kept.xs.fill(std::numeric_limits<double>::infinity());
        kept.ys.fill(std::numeric_limits<double>::infinity());
        visitAround(column, row, [&kept](const Candidate& anchor) {
            if (kept.count < keptAround) {
                kept.xs[std::size_t(kept.count)] = anchor.x;
                kept.ys[std::size_t(kept.count)] = anchor.y;
                kept.clusters[std::size_t(kept.count)] = anchor.cluster;
            }
            ++kept.count;
        });
        cell.gathered = true;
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
        return !empty & !(point.x() < left) & !(point.x() > right) & !(point.y() < top) & !(point.y() > bottom);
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
    // The viewport in the Mercator square as well: an unpinned asset is tested in both, the
    // square's test a hair looser, so that a point on the edge is decided on the screen.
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
    // Whether a place with its screen point is drawn: it has a position and is pinned or inside
    // the viewport. No branch per test: culling follows no pattern the processor could guess.
    const double squareLeft = visible ? visible->left() - 1e-12 : 0;
    const double squareRight = visible ? visible->right() + 1e-12 : 0;
    const double squareTop = visible ? visible->top() - 1e-12 : 0;
    const double squareBottom = visible ? visible->bottom() + 1e-12 : 0;
    const auto shown = [&](QPointF square, QPointF point, bool pinned) -> bool {
        const bool positioned = !std::isnan(square.x()) & !std::isnan(square.y());
        if (!screen)
            return positioned;
        const bool inSquare = !(square.x() < squareLeft) & !(square.x() > squareRight) & !(square.y() < squareTop)
                              & !(square.y() > squareBottom);
        return positioned & (pinned | (inSquare & screen->contains(point)));
    };

    QList<AssetCluster> clusters;
    if (!request.clustering) {
        // Built in place as the list returned, so a large ungrouped fleet is not copied at the end.
        clusters.reserve(count);
        for (qsizetype place = 0; place < count; ++place) {
            const QPointF square = squares[std::size_t(place)];
            const QPointF point = camera.projectMercator(square);
            if (shown(square, point, !pinnedFlags.empty() && pinnedFlags[std::size_t(place)]))
                clusters.emplace_back(place, point);
        }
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

    // Placed a block at a time ahead of the joining search, without a branch per asset: the
    // culling is no pattern the processor can guess either.
    struct Staged
    {
        double x;
        double y;
        qsizetype place;
        bool pinned;
    };
    constexpr qsizetype blockSize = 256;
    std::array<Staged, blockSize> staged;
    for (qsizetype begin = 0; begin < count; begin += blockSize) {
        const qsizetype end = std::min(count, begin + blockSize);
        int ready = 0;
        for (qsizetype place = begin; place < end; ++place) {
            const bool pinned = !pinnedFlags.empty() && pinnedFlags[std::size_t(place)];
            const QPointF square = squares[std::size_t(place)];
            const QPointF point = camera.projectMercator(square);
            Staged& next = staged[std::size_t(ready)];
            next.x = point.x();
            next.y = point.y();
            next.place = place;
            next.pinned = pinned;
            ready += int(shown(square, point, pinned));
        }
        for (int n = 0; n < ready; ++n) {
            const Staged& asset = staged[std::size_t(n)];
            const QPointF point(asset.x, asset.y);
            int column = 0;
            int row = 0;
            if (!asset.pinned) {
                column = cellOf(point.x());
                row = cellOf(point.y());
                if (const int joined = grid.join(column, row, point); joined >= 0) {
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
                grid.add(column, row, created, point.x(), point.y());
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
