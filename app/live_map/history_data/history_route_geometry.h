#pragma once

#include "live_map/client/tagged_tool.h"

#include <QColor>
#include <QList>
#include <QPointF>

#include <optional>


namespace vantorel {

class AssetHistory;
class AssetHistoryRecord;
class AssetHistoryTrip;
struct MapPolyline;

/// The route as the map draws it, worked out once per history: one line per trip through its
/// located records, coloured in turn from the route palette by the trip's place among the trips
/// (a trip with fewer than two located records draws none), each point also in the Mercator
/// square and with the tolerance below which a simplified line still needs it.
class HistoryRouteGeometry
{
public:
    struct Line
    {
        QList<GeoPoint> points;
        QColor colour;
        /// The points in the Mercator square, 0 to 1 on both axes.
        QList<QPointF> projected;
        /// For each point, how far (in the square) the line would move without it, at most
        /// that of the points it lies between; both ends are always needed.
        QList<double> needed;
    };

    HistoryRouteGeometry() = default;
    explicit HistoryRouteGeometry(const AssetHistory& history);

    const QList<Line>& lines() const { return m_lines; }
    /// Line `n`'s projected points for drawing at `zoom`: those that move it by more than
    /// `pixels` at that zoom (what the map draws of it there).
    QList<QPointF> simplified(qsizetype n, double zoom, double pixels = 0.5) const;

private:
    QList<Line> m_lines;
};

/// The route's runs, as indices into the history's records in time order: each trip's records,
/// or with `trip` the located records inside it. With `matching` (the records that match the
/// event filters, ascending) each run is cut where a record does not match, is not the very
/// next record of the history or comes more than 300 s after the one before, and each matching
/// located record no cut holds becomes a run of its own. Taps find records along these.
QList<QList<qsizetype>> historyRouteRuns(const AssetHistory& history, const std::optional<AssetHistoryTrip>& trip,
                                         const QList<qsizetype>* matching);

/// The drawn route while a trip is selected or a filter is on: with filters one blue line per
/// run of at least two records; else one line through the selected trip's run, in the palette's
/// colour of the first trip that has a record inside it. Simplified as the trips' lines are.
QList<MapPolyline> historyRouteRunLines(const AssetHistory& history, const QList<QList<qsizetype>>& runs,
                                        const std::optional<AssetHistoryTrip>& trip, bool filtering);

/// The records the map marks with a point of their own, as indices into `records`: the located
/// ones among `shown` (those in the selected trip that match the filters) while every marker is
/// asked for or a filter is on; none otherwise, when the route's lines carry the day alone.
QList<qsizetype> historyRecordPoints(const QList<AssetHistoryRecord>& records, const QList<qsizetype>& shown,
                                     bool allMarkers, bool filtering);

/// A record's point: a dot of 3 px radius, blue while the ignition or movement is on and
/// white otherwise, in a 1 px dark ring. The map draws it as a line far shorter than a pixel,
/// whose round caps make the dot at every zoom.
MapPolyline historyRecordDot(const AssetHistoryRecord& record);

} // namespace vantorel
