#pragma once

#include "live_map/client/tagged_tool.h"

#include <QColor>
#include <QList>
#include <QPointF>


namespace vantorel {

class AssetHistory;
class AssetHistoryRecord;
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
