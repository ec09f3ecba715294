/*
 * Converts between latitude and longitude, the unit Mercator square and screen pixels, with the
 * square as the step in between: a place becomes a square position, is scaled by the world size,
 * then shifted so the centre lands mid-viewport. Moves work out a new centre or zoom and go
 * through the one constructor, which clamps them and derives the cached world size and centre
 * position again. No method here alters an existing camera, so the cached pair stays in step with
 * its centre and zoom.
 */
#include "live_map/canvas/map_camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantorel {

namespace {

constexpr double earthRadiusMetres = 6378137;

} // namespace

// The last two members read the clamped zoom and centre, so they must stay declared after them in
// the class. std::clamp needs minZoom <= maxZoom. Longitude is kept as given, not wrapped.
MapCamera::MapCamera(GeoPoint centre, double zoom, QSizeF viewport, double minZoom, double maxZoom)
    : m_centre{std::clamp(centre.latitude, -maxLatitude, maxLatitude), centre.longitude}
    , m_zoom(std::clamp(zoom, minZoom, maxZoom))
    , m_viewport(viewport)
    , m_minZoom(minZoom)
    , m_maxZoom(maxZoom)
    , m_worldSize(worldSizeAtZoomZero * std::exp2(m_zoom))
    , m_centreInWorld(mercator(m_centre) * m_worldSize)
{ }

double MapCamera::worldSize() const
{
    return m_worldSize;
}

MapCamera MapCamera::withCentre(GeoPoint centre) const
{
    return MapCamera(centre, m_zoom, m_viewport, m_minZoom, m_maxZoom);
}

MapCamera MapCamera::withZoom(double zoom) const
{
    return MapCamera(m_centre, zoom, m_viewport, m_minZoom, m_maxZoom);
}

MapCamera MapCamera::withViewport(QSizeF viewport) const
{
    return MapCamera(m_centre, m_zoom, viewport, m_minZoom, m_maxZoom);
}

MapCamera MapCamera::zoomedAround(QPointF screenPoint, double zoom) const
{
    const QPointF square = mercator(unproject(screenPoint));
    MapCamera next = withZoom(zoom);
    // Put the same square point back under the screen point.
    const QPointF offset = screenPoint - QPointF(m_viewport.width() / 2, m_viewport.height() / 2);
    // Divides by the new camera's world size, since withZoom() may have clamped the zoom. From
    // zoom 1 to 2, a point 256 pixels right of the centre goes from 256/512 = 0.5 to 256/1024 =
    // 0.25 of the square away.
    const QPointF centreSquare = square - offset / next.worldSize();
    return next.withCentre(fromMercator(centreSquare));
}

MapCamera MapCamera::panned(QPointF delta) const
{
    // Subtracted because dragging the map right brings places further west to the middle.
    return withCentre(fromMercator(mercator(m_centre) - delta / worldSize()));
}

QPointF MapCamera::mercator(GeoPoint point)
{
    return mercatorSquare(point);
}

GeoPoint MapCamera::fromMercator(QPointF square)
{
    // Square y grows southwards: 0.5 gives atan(1) * 2 - pi/2 = 0, the equator.
    const double latitude = 2 * std::atan(std::exp((0.5 - square.y()) * 2 * std::numbers::pi)) - std::numbers::pi / 2;
    return {std::clamp(latitude * 180 / std::numbers::pi, -maxLatitude, maxLatitude), square.x() * 360 - 180};
}

QPointF MapCamera::centreInWorld() const
{
    return m_centreInWorld;
}

QPointF MapCamera::project(GeoPoint point) const
{
    return projectMercator(mercator(point));
}

GeoPoint MapCamera::unproject(QPointF screenPoint) const
{
    const QPointF world = screenPoint - QPointF(m_viewport.width() / 2, m_viewport.height() / 2) + centreInWorld();
    return fromMercator(world / worldSize());
}

QRectF MapCamera::visibleSquare() const
{
    const double size = worldSize();
    const QPointF topLeft = mercator(m_centre) - QPointF(m_viewport.width() / 2, m_viewport.height() / 2) / size;
    return {topLeft, m_viewport / size};
}

double MapCamera::metresPerPixel(double latitude) const
{
    return 2 * std::numbers::pi * earthRadiusMetres * std::cos(latitude * std::numbers::pi / 180) / worldSize();
}

std::optional<MapCamera> MapCamera::fitted(const QList<GeoPoint>& points, QMarginsF padding, double maxZoom,
                                           bool roundZoom) const
{
    if (points.isEmpty())
        return std::nullopt;
    const double roomWidth = m_viewport.width() - padding.left() - padding.right();
    const double roomHeight = m_viewport.height() - padding.top() - padding.bottom();
    // Written as negations so that NaN sizes are refused too.
    if (!(roomWidth > 0) || !(roomHeight > 0))
        return std::nullopt;

    QPointF low = mercator(points.first());
    QPointF high = low;
    for (const GeoPoint& point : points) {
        const QPointF square = mercator(point);
        low = {std::min(low.x(), square.x()), std::min(low.y(), square.y())};
        high = {std::max(high.x(), square.x()), std::max(high.y(), square.y())};
    }
    const double spanX = high.x() - low.x();
    const double spanY = high.y() - low.y();
    // The zoom at which the span fills the room in the tighter direction; a single place has none.
    const double scale = std::min(spanX > 0 ? roomWidth / (spanX * worldSizeAtZoomZero) : INFINITY,
                                  spanY > 0 ? roomHeight / (spanY * worldSizeAtZoomZero) : INFINITY);
    // A room of 1024 pixels and a span of 0.25 give 1024 / (0.25 * 256) = 16, so zoom 4. Infinity
    // leaves the choice to the limits below.
    double zoom = std::isinf(scale) ? INFINITY : std::log2(scale);
    zoom = std::min({zoom, maxZoom, m_maxZoom});
    if (roundZoom)
        zoom = std::floor(zoom);
    // Comes after the rounding, which could otherwise drop below the minimum; when it raises the
    // zoom, the points may overflow the room.
    zoom = std::max(zoom, m_minZoom);

    const double size = worldSizeAtZoomZero * std::exp2(zoom);
    // The middle of the points sits in the middle of the padded room, not of the viewport.
    const QPointF paddingShift((padding.right() - padding.left()) / 2, (padding.bottom() - padding.top()) / 2);
    // With 100 pixels of padding on the left only, the centre moves 50 pixels west and the points
    // appear 50 pixels right of the middle.
    const QPointF centreSquare = (low + high) / 2 + paddingShift / size;
    return MapCamera(fromMercator(centreSquare), zoom, m_viewport, m_minZoom, m_maxZoom);
}

} // namespace vantorel
