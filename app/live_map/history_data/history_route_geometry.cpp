/*
 * Builds the lines and points that draw a history's route. Trips become projected lines in which
 * each point carries the tolerance up to which it is needed, so drawing at another zoom only
 * compares numbers and doesn't simplify afresh. For a selected trip or a filter,
 * historyRouteRuns() first yields runs of record indices, and historyRouteRunLines() then turns
 * those runs into lines. The indices refer to the history's full record list throughout, not to
 * positions within a trip.
 */
#include "live_map/history_data/history_route_geometry.h"

#include "core/pool_chunks.h"
#include "live_map/canvas/map_camera.h"
#include "live_map/canvas/map_view.h"
#include "live_map/history_data/asset_history.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace vantorel {

namespace {

/// The distance from `p` to the segment from `a` to `b`.
double segmentDistance(QPointF p, QPointF a, QPointF b)
{
    const QPointF d = b - a;
    const double length = QPointF::dotProduct(d, d);
    // How far along the segment the nearest point lies, from 0 at `a` to 1 at `b`. The clamp keeps
    // it off the segment's extension, and a segment of no length, as in a loop that ends where it
    // began, is measured as the single point `a`.
    const double u = length == 0 ? 0.0 : std::clamp(QPointF::dotProduct(p - a, d) / length, 0.0, 1.0);
    const QPointF off = p - (a + u * d);
    return std::sqrt(QPointF::dotProduct(off, off));
}

/// Each point's tolerance by Douglas and Peucker's splitting: the farthest point from the chord
/// of a stretch splits it, and is needed up to its distance (never more than the stretch's own).
QList<double> neededTolerances(const QList<QPointF>& points)
{
    const qsizetype n = points.size();
    QList<double> needed(n, 0.0);
    if (n == 0)
        return needed;
    // No tolerance exceeds infinity, so both ends stay at every zoom. With a single point, first
    // and last are the same one.
    needed.first() = needed.last() = std::numeric_limits<double>::infinity();
    struct Stretch
    {
        qsizetype from;
        qsizetype to;
        double bound;
    };
    // A stack rather than recursion: a long trip splits many thousand times.
    std::vector<Stretch> open{{0, n - 1, std::numeric_limits<double>::infinity()}};
    while (!open.empty()) {
        const Stretch s = open.back();
        open.pop_back();
        // Neighbouring points have nothing between them to judge, which is what ends the
        // splitting.
        if (s.to - s.from < 2)
            continue;
        qsizetype farthest = s.from + 1;
        double distance = -1;
        for (qsizetype i = s.from + 1; i < s.to; ++i) {
            const double d = segmentDistance(points.at(i), points.at(s.from), points.at(s.to));
            if (d > distance) {
                distance = d;
                farthest = i;
            }
        }
        // Capped by the stretch it came from, so a point isn't needed at a tolerance that already
        // drops the point that split off its stretch. With a parent at 0.01, an inner point 0.03
        // from its chord gets 0.01.
        const double bound = std::min(distance, s.bound);
        needed[farthest] = bound;
        open.push_back({s.from, farthest, bound});
        open.push_back({farthest, s.to, bound});
    }
    return needed;
}

// Used in turn and then again from the start: the eighth trip has the first one's colour. The
// first entry also serves filtered runs and a selected trip without a match.
const std::array<QColor, 7> palette = {
    QColor(0x00, 0xA2, 0xFF), QColor(0xFF, 0x57, 0x33), QColor(0x33, 0xFF, 0x57), QColor(0xFF, 0x33, 0xA1),
    QColor(0xFF, 0xD7, 0x00), QColor(0x6A, 0x5A, 0xCD), QColor(0x00, 0xFF, 0xEA)};

bool inTrip(HistoryTimeUs time, const AssetHistoryTrip& trip)
{
    // Both ends are included, and time alone decides, whichever trip the record was cut into.
    return time >= trip.startTime() && time <= trip.endTime();
}

} // namespace

HistoryRouteGeometry::HistoryRouteGeometry(const AssetHistory& history)
{
    const QList<AssetHistoryTrip>& trips = history.trips();
    // Trips are worked out on a few threads: a long history has hundreds of thousands of points.
    std::vector<std::optional<Line>> made(std::size_t(trips.size()));
    // Each pass writes only its own slot of `made`, so the threads need no lock. The lines are
    // gathered afterwards in trip order, which relies on all chunks being finished when this call
    // returns.
    forEachChunk(made.size(), 4, 3, [&](std::size_t first, std::size_t end) {
        for (std::size_t n = first; n < end; ++n) {
            Line line;
            // Coloured by the trip's own number before short trips are dropped, so a trip that
            // draws nothing doesn't shift the colours of the later ones.
            line.colour = palette[n % palette.size()];
            const AssetHistoryRecordSpan& records = trips[qsizetype(n)].records();
            line.points.reserve(records.size());
            for (const AssetHistoryRecord& record : records)
                if (record.hasPosition())
                    line.points.append(GeoPoint{*record.latitude, *record.longitude});
            if (line.points.size() < 2)
                continue;
            line.projected.reserve(line.points.size());
            for (const GeoPoint& point : std::as_const(line.points))
                line.projected.append(MapCamera::mercator(point));
            line.needed = neededTolerances(line.projected);
            made[n] = std::move(line);
        }
    });
    for (std::optional<Line>& line : made)
        if (line)
            m_lines.append(std::move(*line));
}

QList<QPointF> HistoryRouteGeometry::simplified(qsizetype n, double zoom, double pixels) const
{
    // `n` counts the lines, not the trips: the two differ once a trip with fewer than two located
    // records has been left out.
    const Line& line = m_lines.at(n);
    // Turns pixels into a length in the unit square. Each zoom level doubles the world's width in
    // pixels, so it halves the tolerance and lets more points through.
    return neededLinePoints(line.projected, line.needed,
                            pixels / (MapCamera::worldSizeAtZoomZero * std::exp2(zoom)));
}

QList<QList<qsizetype>> historyRouteRuns(const AssetHistory& history, const std::optional<AssetHistoryTrip>& trip,
                                         const QList<qsizetype>* matching)
{
    QList<QList<qsizetype>> base;
    if (trip) {
        const AssetHistoryRecordSpan& located = history.positionedRecords();
        QList<qsizetype> run;
        for (qsizetype i = 0; i < located.size(); ++i)
            if (inTrip(located.at(i).time, *trip))
                run.append(located.arrayIndex(i));
        if (!run.isEmpty())
            base.append(std::move(run));
    } else {
        for (const AssetHistoryTrip& each : history.trips()) {
            const AssetHistoryRecordSpan& records = each.records();
            QList<qsizetype> run;
            run.reserve(records.size());
            for (qsizetype i = 0; i < records.size(); ++i)
                run.append(records.arrayIndex(i));
            base.append(std::move(run));
        }
    }
    if (!matching)
        return base;

    constexpr HistoryTimeUs longestGap = 300'000'000;
    const QList<AssetHistoryRecord>& records = history.records();
    // One flag per record makes each lookup below immediate, and indices outside the list are
    // dropped here.
    std::vector<bool> matches(std::size_t(records.size()), false);
    for (qsizetype index : *matching)
        if (index >= 0 && index < records.size())
            matches[std::size_t(index)] = true;
    std::vector<bool> held(matches.size(), false);
    QList<QList<qsizetype>> runs;
    QList<qsizetype> current;
    // Leaves `current` empty and ready for the next run. Closing an empty run does nothing, so
    // several cuts in a row are harmless.
    const auto close = [&] {
        if (!current.isEmpty())
            runs.append(std::exchange(current, {}));
    };
    for (const QList<qsizetype>& run : std::as_const(base)) {
        for (qsizetype index : run) {
            if (!matches[std::size_t(index)]) {
                close();
                continue;
            }
            // Matching indices 4, 5 and 7 give the runs 4–5 and 7, even when record 6 is absent
            // from this trip's run. Records exactly 300 s apart stay joined.
            if (!current.isEmpty()
                && (index - current.last() > 1 || records.at(index).time - records.at(current.last()).time > longestGap))
                close();
            current.append(index);
            held[std::size_t(index)] = true;
        }
        // Closing after each base run keeps a line from joining the end of one trip to the start
        // of the next.
        close();
    }
    // These single runs follow all the others, so the result as a whole is not in time order.
    for (qsizetype index : *matching)
        if (index >= 0 && index < records.size() && !held[std::size_t(index)] && records.at(index).hasPosition())
            runs.append(QList<qsizetype>{index});
    return runs;
}

QList<MapPolyline> historyRouteRunLines(const AssetHistory& history, const QList<QList<qsizetype>>& runs,
                                        const std::optional<AssetHistoryTrip>& trip, bool filtering)
{
    QColor colour = palette.front();
    if (!filtering && trip) {
        const QList<AssetHistoryTrip>& trips = history.trips();
        // The selected trip may be cut differently from the history's own trips, so its colour is
        // found by shared time: the first trip with a record inside its span.
        for (qsizetype n = 0; n < trips.size(); ++n) {
            const AssetHistoryRecordSpan& records = trips.at(n).records();
            if (std::any_of(records.begin(), records.end(),
                            [&](const AssetHistoryRecord& r) { return inTrip(r.time, *trip); })) {
                colour = palette[std::size_t(n) % palette.size()];
                break;
            }
        }
    }
    const QList<AssetHistoryRecord>& records = history.records();
    QList<MapPolyline> lines;
    for (const QList<qsizetype>& run : runs) {
        // A lone record makes no line.
        if (run.size() < 2)
            continue;
        MapPolyline line;
        line.width = 4;
        line.colour = colour;
        line.square.reserve(run.size());
        for (qsizetype index : run) {
            // The coordinates are read unchecked, so each index in a run of two or more must
            // belong to a record with a position.
            const AssetHistoryRecord& r = records.at(index);
            line.square.append(MapCamera::mercator(GeoPoint{*r.latitude, *r.longitude}));
        }
        line.needed = neededTolerances(line.square);
        lines.append(std::move(line));
    }
    return lines;
}

QList<qsizetype> historyRecordPoints(const QList<AssetHistoryRecord>& records, const QList<qsizetype>& shown,
                                     bool allMarkers, bool filtering)
{
    QList<qsizetype> points;
    if (!allMarkers && !filtering)
        return points;
    // Keeps the order of `shown` and passes over indices outside the list.
    for (qsizetype index : shown)
        if (index >= 0 && index < records.size() && records.at(index).hasPosition())
            points.append(index);
    return points;
}

MapPolyline historyRecordDot(const AssetHistoryRecord& record)
{
    const GeoPoint at{*record.latitude, *record.longitude};
    // The painter draws nothing for a line of no length, so it runs a centimetre east: far
    // below a pixel at every zoom, well above what the painter takes for none.
    MapPolyline dot;
    dot.points = {at, GeoPoint{at.latitude, at.longitude + 1e-7}};
    dot.width = 5;
    dot.colour = record.ignition || record.movement ? QColor(0x00, 0xA2, 0xFF) : QColor(Qt::white);
    dot.borderWidth = 1;
    dot.borderColour = QColor(0x20, 0x37, 0x49);
    return dot;
}

} // namespace vantorel
