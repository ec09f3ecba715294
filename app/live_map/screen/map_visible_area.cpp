/*
 * Finds the largest rectangle of the map that no obstacle covers, preferring one that meets the
 * minimum size. Obstacles are clipped to the bounds, their sides cut the width into spans, and
 * each span is swept from top to bottom for free gaps. If no gap is big enough, the best one is
 * grown to the minimum and may then overlap obstacles.
 */
#include "live_map/screen/map_visible_area.h"

#include "live_map/sync/map_floating_panel_layout.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace vantorel {

namespace {

// Brings a wished size into the range from 1 to the extent: for 800, a wish of 0 gives 1 and 1200
// gives 800. An extent below 1 is its own floor.
double smallest(double size, double extent)
{
    const double floor = std::min(1.0, extent);
    if (!std::isfinite(size) || size <= 0)
        return floor;
    return std::clamp(size, floor, extent);
}

double area(const QRectF& r)
{
    return r.width() * r.height();
}

double distanceSquared(const QPointF& a, const QPointF& b)
{
    const double dx = a.x() - b.x();
    const double dy = a.y() - b.y();
    return dx * dx + dy * dy;
}

// A larger area wins; of equal areas the one nearer the centre; else the earlier stays.
void compete(std::optional<QRectF>& holder, const QRectF& candidate, const QPointF& centre)
{
    if (!holder || area(candidate) > area(*holder)
        || (area(candidate) == area(*holder)
            && distanceSquared(candidate.center(), centre) < distanceSquared(holder->center(), centre)))
        holder = candidate;
}

} // namespace

QRectF largestUnobscuredMapRect(const QRectF& bounds, const QList<QRectF>& obstacles, QSizeF minimumSize)
{
    if (!isUsableRect(bounds))
        return QRectF();
    std::vector<QRectF> blockers;
    for (const QRectF& obstacle : obstacles) {
        if (!isUsableRect(obstacle))
            continue;
        const QRectF inside = obstacle.intersected(bounds);
        if (isUsableRect(inside))
            blockers.push_back(inside);
    }
    if (blockers.empty())
        return bounds;

    // A largest free rectangle can be widened until each side meets an obstacle or the bounds, so
    // trying pairs of these cuts is enough.
    std::vector<double> cuts{bounds.left(), bounds.right()};
    for (const QRectF& b : blockers) {
        cuts.push_back(b.left());
        cuts.push_back(b.right());
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

    const double minWidth = smallest(minimumSize.width(), bounds.width());
    const double minHeight = smallest(minimumSize.height(), bounds.height());
    const QPointF centre = bounds.center();
    std::optional<QRectF> best;
    std::optional<QRectF> bestFitting;
    const auto consider = [&](const QRectF& candidate) {
        if (!isUsableRect(candidate))
            return;
        compete(best, candidate, centre);
        if (candidate.width() >= minWidth && candidate.height() >= minHeight)
            compete(bestFitting, candidate, centre);
    };

    std::vector<QRectF> column;
    for (std::size_t a = 0; a < cuts.size(); ++a) {
        for (std::size_t b = a + 1; b < cuts.size(); ++b) {
            const double xa = cuts[a];
            const double xb = cuts[b];
            column.clear();
            // Strict comparisons leave out a blocker that only touches the span's side.
            for (const QRectF& blocker : blockers)
                if (blocker.left() < xb && blocker.right() > xa)
                    column.push_back(blocker);
            std::stable_sort(column.begin(), column.end(),
                             [](const QRectF& l, const QRectF& r) { return l.top() < r.top(); });
            double y = bounds.top();
            for (const QRectF& blocker : column) {
                if (blocker.top() > y)
                    consider(QRectF(QPointF(xa, y), QPointF(xb, blocker.top())));
                // The max keeps a blocker nested in a taller one from pulling y back up. Blockers
                // at 10 to 60 and 20 to 30 leave gaps above 10 and below 60 only.
                y = std::max(y, blocker.bottom());
            }
            if (y < bounds.bottom())
                consider(QRectF(QPointF(xa, y), QPointF(xb, bounds.bottom())));
        }
    }

    // A fitting gap wins even over a larger one that is too narrow or too low.
    if (bestFitting)
        return *bestFitting;
    if (!best)
        return bounds;
    const double width = std::max(best->width(), minWidth);
    const double height = std::max(best->height(), minHeight);
    // Grown around its centre, then pushed back inside: in bounds from 0 to 400, a gap from 0 to
    // 50 with minimum width 100 becomes 0 to 100.
    const double left = std::clamp(best->center().x() - width / 2, bounds.left(), bounds.right() - width);
    const double top = std::clamp(best->center().y() - height / 2, bounds.top(), bounds.bottom() - height);
    return QRectF(left, top, width, height);
}

} // namespace vantorel
