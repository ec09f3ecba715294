// Raster map tiles in the tile service's path: 512-pixel images drawn from the demo's own road
// network, with the river, the bay and a few parks around Brisbane, and the tile's z/x/y in a
// corner. The tile token of the map page and the map page as Referer are required.

#include "sim/platform_simulator.h"
#include "sim/request_context.h"
#include "sim/routes.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace vantorel::sim {

namespace {

// The route pattern spells out 512 by itself, so the path and this size have to change together.
constexpr int tileSize = 512;

// styleOf fills these by position, so reordering the members would swap colours without a compile
// error.
struct Style
{
    QColor land, water, park, road, arterial, text;
};

// Picks the palette by substring, and the first match wins: a name holding both "dark" and
// "satellite" gets the dark one. An unknown name gets the light palette, so no style is refused.
Style styleOf(const QString& name)
{
    if (name.contains(QStringLiteral("dark")))
        return {QColor(0x2B, 0x2F, 0x36), QColor(0x1A, 0x24, 0x33), QColor(0x2E, 0x3B, 0x30),
                QColor(0x45, 0x4B, 0x55), QColor(0x5E, 0x66, 0x73), QColor(0x9A, 0xA3, 0xAE)};
    if (name.contains(QStringLiteral("satellite")))
        return {QColor(0x4E, 0x5C, 0x3F), QColor(0x1F, 0x3A, 0x52), QColor(0x3D, 0x55, 0x32),
                QColor(0xB8, 0xB2, 0xA6), QColor(0xE0, 0xD6, 0xB8), QColor(0xF0, 0xF0, 0xF0)};
    return {QColor(0xF2, 0xEF, 0xE9), QColor(0xAA, 0xD3, 0xDF), QColor(0xC8, 0xE6, 0xC0),
            QColor(0xFF, 0xFF, 0xFF), QColor(0xF9, 0xD9, 0x8C), QColor(0x55, 0x5B, 0x66)};
}

// Pixel of a place inside the tile z/x/y.
QPointF pixelOf(double latitude, double longitude, int z, int x, int y)
{
    // Width of the whole world in pixels at this zoom: 512 at z 0, 524288 at z 10.
    const double scale = tileSize * std::exp2(z);
    const double lat = latitude * std::numbers::pi / 180;
    // At z 10, longitude 153 gives 333 / 360 * 524288 = 484966.4; in tile x 947, which starts at
    // 484864, that is pixel 102.4.
    const double px = (longitude + 180) / 360 * scale;
    // Web Mercator, with y growing southwards; the equator lands on half the scale. The latitude
    // must stay strictly between the poles, where the logarithm has no finite value.
    const double py = (0.5 - std::log(std::tan(std::numbers::pi / 4 + lat / 2)) / (2 * std::numbers::pi)) * scale;
    // The products are int. The route's limit of zoom 22 keeps them in range, as 4194303 * 512 is
    // just under 2^31. Results outside 0 to 512 are normal for places off the tile.
    return {px - x * tileSize, py - y * tileSize};
}

// The river's course through the city and out to the bay, roughly.
const QList<QPointF> river{{-27.565, 152.955}, {-27.530, 152.985}, {-27.505, 152.995}, {-27.497, 153.015},
                           {-27.475, 153.020}, {-27.470, 153.033}, {-27.455, 153.038}, {-27.448, 153.065},
                           {-27.430, 153.090}, {-27.395, 153.160}};
// The radius is in degrees of latitude, which drawTile turns into metres and then pixels.
struct Park
{
    double latitude, longitude, radiusDegrees;
};
const QList<Park> parks{
    {-27.468, 152.970, 0.012}, {-27.520, 153.060, 0.010}, {-27.430, 152.990, 0.014}, {-27.480, 153.025, 0.004}};

// Paints from back to front: land, bay, parks, river, roads, label. Each layer covers the ones
// before it, so the order of the blocks decides what stays visible.
QByteArray drawTile(PlatformSimulator& sim, const QString& style, int z, int x, int y)
{
    const Style colours = styleOf(style);
    QImage image(tileSize, tileSize, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the fill must come before any drawing.
    image.fill(colours.land);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    auto at = [&](double latitude, double longitude) { return pixelOf(latitude, longitude, z, x, y); };
    // Metres at the equator for one pixel, about 76.4 at z 10; it halves with each zoom step.
    const double metresPerPixel = 40075016.686 / (tileSize * std::exp2(z));

    // The bay: everything east of the coast line.
    QPainterPath bay;
    bay.moveTo(at(-26.8, 153.13));
    bay.lineTo(at(-27.38, 153.17));
    bay.lineTo(at(-27.60, 153.28));
    bay.lineTo(at(-28.3, 153.45));
    bay.lineTo(at(-28.3, 160));
    bay.lineTo(at(-26.8, 160));
    bay.closeSubpath();
    painter.fillPath(bay, colours.water);

    for (const Park& park : parks) {
        const QPointF centre = at(park.latitude, park.longitude);
        // A radius of 0.012 degrees is about 1336 metres, or 17.5 pixels at z 10.
        const double radius = park.radiusDegrees * 111320 / metresPerPixel;
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours.park);
        painter.drawEllipse(centre, radius, radius * 0.8);
    }

    // River points hold latitude in x and longitude in y, the reverse of the usual plotting order.
    QPainterPath riverPath(at(river.first().x(), river.first().y()));
    for (const QPointF& point : river)
        riverPath.lineTo(at(point.x(), point.y()));
    // drawPath also fills with the current brush, so without this the open river path would be
    // filled in the park colour.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(
        QPen(colours.water, std::max(2.0, 220 / metresPerPixel), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(riverPath);

    const RoadNetwork& roads = sim.fleet().roads();
    // Clamped so that roads neither vanish nor swell: z 10 gives 0.18 and is raised to 0.6, z 17
    // gives 23.4 and is cut to 14.
    const double roadWidth = std::clamp(14 / metresPerPixel, 0.6, 14.0);
    for (const RoadEdge& edge : roads.edges()) {
        const RoadNode& from = roads.nodes()[edge.from];
        const RoadNode& to = roads.nodes()[edge.to];
        const bool arterial = edge.limitKmh >= 80;
        painter.setPen(QPen(arterial ? colours.arterial : colours.road, arterial ? roadWidth * 1.6 : roadWidth,
                            Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(at(from.latitude, from.longitude), at(to.latitude, to.longitude));
    }

    QFont font;
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(colours.text);
    painter.drawText(QPointF(8, 20), QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y));
    // Painting ends before the image is encoded.
    painter.end();

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

void addTileRoutes(Router& router)
{
    // Captures 0 to 3 are style, z, x and y. The digit limits keep toInt within range, and seven
    // digits are enough for the largest tile number at zoom 22.
    router.addPattern(QStringLiteral("^/styles/v1/mapbox/([a-z0-9-]+)/tiles/512/(\\d{1,2})/(\\d{1,7})/(\\d{1,7})$"),
                      {"GET"}, RouteKind::Public, [](RequestContext& ctx) {
                          const SimRequest& request = ctx.request;
                          if (request.query.queryItemValue(QStringLiteral("access_token"))
                              != mapboxToken(ctx.sim.options().seed))
                              return SimResponse::json({{"message", "Not Authorized - Invalid Token"}}, 401);
                          // An exact comparison: the map address with a query added does not
                          // match.
                          if (QString::fromUtf8(request.header("referer")) != ctx.origin() + QStringLiteral("/map/"))
                              return SimResponse::json({{"message", "Forbidden"}}, 403);
                          const int z = ctx.captures.at(1).toInt();
                          const int x = ctx.captures.at(2).toInt();
                          const int y = ctx.captures.at(3).toInt();
                          // The zoom test must stand first, since the pattern lets z reach 99 and
                          // shifting an int that far is undefined. At z 10, x and y run from 0 to
                          // 1023.
                          if (z > 22 || x >= (1 << z) || y >= (1 << z))
                              return SimResponse::json({{"message", "Tile not found"}}, 404);
                          return SimResponse::text(drawTile(ctx.sim, ctx.captures.at(0), z, x, y), "image/png");
                      });
}

} // namespace vantorel::sim
