/*
 * Holds the state behind the map's measuring tool and offers it to the interface as properties and
 * ready-made texts. The map feeds in points while a measurement is drawn, and the controls start,
 * undo, clear, finish or close it. A single signal covers all properties, so a view reads again
 * whatever it shows after each change. Length and area are kept ready from the last change, so
 * reading them costs nothing.
 */
#pragma once

#include "live_map/tools/map_tool_records.h"

#include <QList>
#include <QObject>
#include <QString>

namespace vantorel {

/// The measuring tool's two modes, in this order.
enum class MapMeasurementMode {
    distance,
    area
};

/// A distance or area measurement through points the user adds and drags: closed, drawing or
/// finished. Every change notifies once.
class MapMeasurementController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool areaMode READ areaMode NOTIFY changed)
    Q_PROPERTY(bool drawing READ drawing NOTIFY changed)
    Q_PROPERTY(bool finished READ finished NOTIFY changed)
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(bool canFinish READ canFinish NOTIFY changed)
    Q_PROPERTY(int pointCount READ pointCount NOTIFY changed)
    Q_PROPERTY(QString valueText READ valueText NOTIFY changed)
    Q_PROPERTY(QString perimeterText READ perimeterText NOTIFY changed)
    Q_PROPERTY(QString pointCountText READ pointCountText NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)

public:
    using QObject::QObject;

    MapMeasurementMode mode() const { return m_mode; }
    bool areaMode() const { return m_mode == MapMeasurementMode::area; }
    // The reference shows later changes too; copy the list to keep a state.
    const QList<GeoPoint>& points() const { return m_points; }
    int pointCount() const { return int(m_points.size()); }
    bool drawing() const { return m_drawing; }
    bool finished() const { return m_finished; }
    // Drawing and finished exclude each other; with both false the tool is closed.
    bool visible() const { return m_drawing || m_finished; }
    // Metres along the path; in area mode it includes the side that closes the ring.
    double length() const { return m_length; }
    // Square metres; 0 in distance mode and below three points.
    double area() const { return m_area; }
    bool canFinish() const;

    QString valueText() const;
    QString perimeterText() const;
    QString pointCountText() const;
    QString hint() const;

    void start(MapMeasurementMode mode);
    Q_INVOKABLE void startDistance() { start(MapMeasurementMode::distance); }
    Q_INVOKABLE void startArea() { start(MapMeasurementMode::area); }
    /// A mode chip: starts over in its mode unless that mode is being drawn already.
    Q_INVOKABLE void choose(bool area);
    void add(const GeoPoint& point);
    // `index` counts from 0 in points(); one out of range, or an invalid point, is ignored.
    void move(int index, const GeoPoint& point);
    Q_INVOKABLE void undo();
    Q_INVOKABLE void clear();
    Q_INVOKABLE void finish();
    Q_INVOKABLE void close();

signals:
    void changed();

private:
    // The only writer of the points and both sums. Set the mode and the flags before calling it,
    // as it emits changed() itself.
    void replacePoints(QList<GeoPoint> points);

    MapMeasurementMode m_mode = MapMeasurementMode::distance;
    QList<GeoPoint> m_points;
    bool m_drawing = false;
    bool m_finished = false;
    double m_length = 0;
    double m_area = 0;
};

} // namespace vantorel
