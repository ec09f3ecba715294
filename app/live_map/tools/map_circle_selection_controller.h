#pragma once

#include "live_map/tools/map_tool_records.h"

#include <QObject>

#include <optional>

namespace vantorel {

/// Selection by a circle: a first point sets the centre, the pointer previews the radius and a
/// second point fixes it. Every change notifies once.
class MapCircleSelectionController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool placing READ placing NOTIFY changed)
    Q_PROPERTY(bool done READ done NOTIFY changed)
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(bool hasCentre READ hasCentre NOTIFY changed)
    Q_PROPERTY(double radius READ radius NOTIFY changed)

public:
    using QObject::QObject;

    bool placing() const { return m_placing; }
    bool done() const { return m_done; }
    bool visible() const { return m_placing || m_done; }
    bool hasCentre() const { return m_centre.has_value(); }
    const std::optional<GeoPoint>& centre() const { return m_centre; }
    double radius() const { return m_radius; }

    Q_INVOKABLE void start();
    /// True when the point fixed the radius and the circle is done.
    bool add(const GeoPoint& point);
    void preview(const GeoPoint& point);
    /// Only a done circle contains anything.
    bool contains(const GeoPoint& point) const;
    Q_INVOKABLE void close();

signals:
    void changed();

private:
    bool m_placing = false;
    bool m_done = false;
    std::optional<GeoPoint> m_centre;
    double m_radius = 0;
};

} // namespace vantorel
