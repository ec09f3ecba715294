/*
 * Turns the plain lists bound in QML into the overlay layers of the map. A changed input emits
 * inputsChanged, which leads through changed() to one queued apply() for a whole run of changes.
 * There inputs() parses the lists into typed values, and the free functions derive the trail,
 * circles and route lines for the MapView and the point markers for QML. apply() also keeps the
 * parsed inputs and the markers made from them as a pair, and press() looks up a marker number in
 * that pair, not in inputs that may have changed since.
 */
#include "live_map/canvas/map_overlays.h"

#include "core/isolated_text.h"

#include <QMetaObject>
#include <QVariantMap>

#include <cmath>

namespace vantorel {

namespace {

const QColor trailColour(0x00, 0xC9, 0xE8);
const QColor myLocationBlue(0x21, 0x96, 0xF3);
const QColor placementOrange(0xFF, 0x98, 0x00);
const QColor sitePurple(0x67, 0x3A, 0xB7);

QColor withAlpha(QColor colour, float alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

std::optional<double> numberOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const int type = value.metaType().id();
    if (type != QMetaType::Double && type != QMetaType::Float && type != QMetaType::Int && type != QMetaType::LongLong
        && type != QMetaType::UInt && type != QMetaType::ULongLong)
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<GeoPoint> pointOf(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    // A value that is not a map gives an empty one here; both lookups then return invalid values
    // and overlayPoint() yields no point.
    const QVariantMap map = value.toMap();
    return overlayPoint(map.value(QStringLiteral("latitude")), map.value(QStringLiteral("longitude")));
}

QList<GeoPoint> pointsOf(const QVariantList& list)
{
    QList<GeoPoint> points;
    // Invalid entries are dropped without leaving a gap, so the points on either side become
    // neighbours in the resulting line.
    for (const QVariant& entry : list)
        if (const std::optional<GeoPoint> point = pointOf(entry))
            points.append(*point);
    return points;
}

// A platform value shown as text: strings as they are, numbers without a trailing ".0".
QString textOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (const std::optional<double> number = numberOf(value))
        return QString::number(*number, 'g', 15);
    return value.toString();
}

QString kindName(PointMarkerKind kind)
{
    switch (kind) {
    case PointMarkerKind::myLocation:
        return QStringLiteral("myLocation");
    case PointMarkerKind::placement:
        return QStringLiteral("placement");
    case PointMarkerKind::geofence:
        return QStringLiteral("geofence");
    case PointMarkerKind::deliveryStop:
        return QStringLiteral("deliveryStop");
    case PointMarkerKind::site:
        return QStringLiteral("site");
    }
    // Reached only by a value outside the enumerators. Without a default case the compiler can
    // warn when a new kind has no name here.
    return {};
}

} // namespace

std::optional<GeoPoint> overlayPoint(const QVariant& latitude, const QVariant& longitude)
{
    const std::optional<double> lat = numberOf(latitude);
    const std::optional<double> lng = numberOf(longitude);
    // The limits themselves are valid, so latitude 90 and longitude -180 pass, and so does the
    // point 0, 0.
    if (!lat || !lng || std::abs(*lat) > 90 || std::abs(*lng) > 180)
        return std::nullopt;
    return GeoPoint{*lat, *lng};
}

QList<MapPolyline> recentTrailLines(int minutes, const QList<QList<GeoPoint>>& segments)
{
    QList<MapPolyline> lines;
    if (minutes < 1)
        return lines;
    // Each segment becomes a line of its own, so the gap between two segments is not bridged. The
    // closing zeros are the dash lengths: a solid line.
    for (const QList<GeoPoint>& segment : segments)
        lines.append({segment, 4, trailColour, 1, withAlpha(Qt::black, 0.54f), 0, 0});
    return lines;
}

QList<MapCircle> geofenceCircles(const MapOverlayInputs& inputs)
{
    QList<MapCircle> circles;
    if (!inputs.showGeofences)
        return circles;
    for (const OverlayGeofence& geofence : inputs.geofences)
        circles.append({geofence.centre, geofence.radiusMetres, withAlpha(inputs.accent, 0.12f), inputs.accent, 2});
    return circles;
}

QList<MapPolyline> deliveryRouteLines(const MapOverlayInputs& inputs)
{
    QList<MapPolyline> lines;
    if (!inputs.showDeliveries)
        return lines;
    for (const OverlayDeliveryGroup& group : inputs.deliveryGroups) {
        // One point spans no line; the stops of such a group still get their markers from
        // pointMarkers().
        if (group.route.size() < 2)
            continue;
        const double on = group.followsRoads ? 0 : 8;
        const double off = group.followsRoads ? 0 : 6;
        lines.append({group.route, 3, withAlpha(group.colour, 0.8f), 0, QColor(), on, off});
    }
    return lines;
}

QList<MapPointMarker> pointMarkers(const MapOverlayInputs& inputs)
{
    // The order of the blocks below is the drawing order. The last value of each marker is its
    // place in its own source list, or -1 where there is no list behind it.
    QList<MapPointMarker> markers;
    if (!inputs.myLocation && !inputs.placementPoint && !inputs.showGeofences && !inputs.showDeliveries
        && !inputs.showSites)
        return markers;
    if (inputs.myLocation)
        markers.append({PointMarkerKind::myLocation,
                        *inputs.myLocation,
                        26,
                        QStringLiteral("Your location"),
                        {},
                        myLocationBlue,
                        true,
                        -1});
    if (inputs.placementPoint)
        markers.append({PointMarkerKind::placement, *inputs.placementPoint, 40, {}, {}, placementOrange, true, -1});
    if (inputs.showGeofences)
        for (qsizetype n = 0; n < inputs.geofences.size(); ++n) {
            const OverlayGeofence& geofence = inputs.geofences[n];
            // Names, labels and times here are the platform's, each set apart from the others
            // and from the tooltip's own words.
            const QString tooltip = isolatedText(geofence.name) + QStringLiteral(" · ")
                + QString::number(std::llround(geofence.radiusMetres)) + " m";
            // While all clients are shown the marker is still listed, but disabled, and press()
            // ignores it.
            markers.append(
                {PointMarkerKind::geofence, geofence.centre, 38, tooltip, {}, inputs.accent, !inputs.allClients, n});
        }
    if (inputs.showDeliveries)
        for (qsizetype n = 0; n < inputs.deliveryGroups.size(); ++n) {
            const OverlayDeliveryGroup& group = inputs.deliveryGroups[n];
            for (const OverlayDeliveryStop& stop : group.stops) {
                // n counts groups and not stops, so a skipped stop shifts nothing and all markers
                // of one group carry the same index.
                if (!stop.point)
                    continue;
                QString tooltip = isolatedText(group.label) + QLatin1Char('\n') + isolatedText(stop.label);
                if (stop.eta)
                    tooltip += QStringLiteral(" · ") + isolatedText(*stop.eta);
                markers.append(
                    {PointMarkerKind::deliveryStop, *stop.point, 36, tooltip, stop.seq, group.colour, true, n});
            }
        }
    if (inputs.showSites)
        for (qsizetype n = 0; n < inputs.sites.size(); ++n) {
            const OverlaySite& site = inputs.sites[n];
            // Skipping a site does not renumber the others: if only site 0 lacks a point, the
            // first site marker has index 1.
            if (!site.point)
                continue;
            const QString tooltip = isolatedText(site.siteName) + QLatin1Char('\n') + isolatedText(site.customer)
                + QStringLiteral(" · ") + isolatedText(site.onHire) + QStringLiteral(" on hire");
            markers.append({PointMarkerKind::site, *site.point, 36, tooltip, {}, sitePurple, true, n});
        }
    return markers;
}

// ---- the QML element ----------------------------------------------------------------------

MapOverlays::MapOverlays(QObject* parent)
    : QObject(parent)
{
    // Bindings set several inputs in a row: the layers are worked out once after them.
    connect(this, &MapOverlays::inputsChanged, this, &MapOverlays::changed);
}

void MapOverlays::setMap(MapView* map)
{
    if (m_map == map)
        return;
    // The old map keeps the layers it was last given, so they are emptied before it is let go.
    // m_map is a QPointer and reads as null once its map is destroyed, which skips this step.
    if (m_map) {
        m_map->setTrail({});
        m_map->setCircles({});
        m_map->setPolylines({});
    }
    m_map = map;
    // Besides telling bindings, this posts the apply() that fills the new map.
    emit inputsChanged();
}

void MapOverlays::changed()
{
    // Five inputs set in a row call this five times but post one apply(), which runs from the
    // event loop and sees the final values of them all.
    if (m_applyPosted)
        return;
    m_applyPosted = true;
    QMetaObject::invokeMethod(this, &MapOverlays::apply, Qt::QueuedConnection);
}

MapOverlayInputs MapOverlays::inputs() const
{
    MapOverlayInputs inputs;
    inputs.myLocation = pointOf(m_myLocation);
    inputs.placementPoint = pointOf(m_placementPoint);
    inputs.showGeofences = m_showGeofences;
    inputs.showDeliveries = m_showDeliveries;
    inputs.showSites = m_showSites;
    inputs.accent = m_accent;
    inputs.allClients = m_allClients;
    for (const QVariant& entry : m_geofences) {
        const QVariantMap map = entry.toMap();
        const std::optional<GeoPoint> centre = pointOf(map);
        const std::optional<double> radius = numberOf(map.value(QStringLiteral("radius")));
        // Geofences without a valid centre or a positive radius are dropped, so places in the
        // parsed list can differ from those in the bound list. A marker's index refers to the
        // parsed one.
        if (!centre || !radius || *radius <= 0)
            continue;
        inputs.geofences.append({map.value(QStringLiteral("id")).toString(),
                                 map.value(QStringLiteral("name")).toString(), *centre, *radius});
    }
    for (const QVariant& entry : m_groups) {
        const QVariantMap map = entry.toMap();
        OverlayDeliveryGroup group;
        group.label = map.value(QStringLiteral("label")).toString();
        group.colour = map.value(QStringLiteral("colour")).value<QColor>();
        group.route = pointsOf(map.value(QStringLiteral("route")).toList());
        group.followsRoads = map.value(QStringLiteral("followsRoads")).toBool();
        for (const QVariant& stopEntry : map.value(QStringLiteral("stops")).toList()) {
            const QVariantMap stop = stopEntry.toMap();
            const QVariant eta = stop.value(QStringLiteral("eta"));
            // A stop with an invalid point is kept here and skipped in pointMarkers(). A null eta
            // becomes nullopt, so that the tooltip leaves out its separator too.
            group.stops.append({overlayPoint(stop.value(QStringLiteral("lat")), stop.value(QStringLiteral("lng"))),
                                textOf(stop.value(QStringLiteral("seq"))), textOf(stop.value(QStringLiteral("label"))),
                                eta.isValid() && !eta.isNull() ? std::optional(textOf(eta)) : std::nullopt});
        }
        inputs.deliveryGroups.append(group);
    }
    for (const QVariant& entry : m_sites) {
        const QVariantMap site = entry.toMap();
        inputs.sites.append({overlayPoint(site.value(QStringLiteral("lat")), site.value(QStringLiteral("lng"))),
                             textOf(site.value(QStringLiteral("site_name"))),
                             textOf(site.value(QStringLiteral("customer"))),
                             textOf(site.value(QStringLiteral("on_hire")))});
    }
    return inputs;
}

void MapOverlays::apply()
{
    // Cleared before the work, so that an input changed by a slot of pointMarkersChanged posts a
    // new apply() instead of being lost.
    m_applyPosted = false;
    QList<QList<GeoPoint>> segments;
    for (const QVariant& segment : std::as_const(m_trail))
        segments.append(pointsOf(segment.toList()));
    // While hidden, default inputs stand in: their switches are off and their points unset, so
    // circles, routes and point markers come out empty.
    m_current = m_hidden ? MapOverlayInputs{} : inputs();
    const MapOverlayInputs& current = m_current;
    // Without a map the point markers are still worked out, as they go to QML and not to the
    // MapView.
    if (m_map) {
        m_map->setTrail(recentTrailLines(m_trailMinutes, segments));
        m_map->setCircles(geofenceCircles(current));
        m_map->setPolylines(deliveryRouteLines(current));
    }
    m_markers = pointMarkers(current);
    QVariantList list;
    for (qsizetype n = 0; n < m_markers.size(); ++n) {
        const MapPointMarker& marker = m_markers[n];
        // The "index" given to QML is the place in m_markers, the number press() expects, and not
        // MapPointMarker::index. With the device position and one geofence shown, the geofence has
        // "index" 1 here but MapPointMarker::index 0.
        list.append(QVariantMap{{"kind", kindName(marker.kind)},
                                {"latitude", marker.point.latitude},
                                {"longitude", marker.point.longitude},
                                {"size", marker.size},
                                {"tooltip", marker.tooltip},
                                {"text", marker.text},
                                {"colour", marker.colour},
                                {"enabled", marker.enabled},
                                {"index", n}});
    }
    // Emitting only on a difference spares the bound marker items an update when, say, just the
    // trail has changed.
    if (list != m_pointMarkers) {
        m_pointMarkers = list;
        emit pointMarkersChanged();
    }
}

void MapOverlays::press(int marker)
{
    // A number from before the list shrank, or a negative one, is ignored.
    if (marker < 0 || marker >= m_markers.size())
        return;
    const MapPointMarker& pressed = m_markers[marker];
    if (!pressed.enabled)
        return;
    // m_current and m_markers come from the same apply(), so the index fits even while newer
    // inputs wait for the next one.
    const MapOverlayInputs& current = m_current;
    switch (pressed.kind) {
    case PointMarkerKind::geofence:
        if (pressed.index < current.geofences.size()) {
            const OverlayGeofence& geofence = current.geofences[pressed.index];
            emit geofencePressed(geofence.id, geofence.centre.latitude, geofence.centre.longitude,
                                 geofence.radiusMetres);
        }
        break;
    case PointMarkerKind::deliveryStop:
    case PointMarkerKind::site:
        // The marker carries its own point, so stops and sites need no lookup in the inputs.
        emit fitPointRequested(pressed.point.latitude, pressed.point.longitude);
        break;
    case PointMarkerKind::myLocation:
    case PointMarkerKind::placement:
        break;
    }
}

} // namespace vantorel
