#pragma once

#include "core/json.h"
#include "live_map/client/tagged_tool.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace vantorel {

/// A point from two platform values (numbers, or texts that read as finite numbers): none when
/// either is missing or no number, beyond the poles or the antimeridian, or exactly 0, 0.
std::optional<GeoPoint> mapPoint(const Json* latitude, const Json* longitude);

/// The points of a list of [longitude, latitude] pairs; other items and bad pairs are dropped.
QList<GeoPoint> mapLine(const Json* value);

/// The objects of a list, each copied; other items are skipped.
QList<Json> mapObjects(const Json* value);

/// A "#RRGGBB" or "RRGGBB" colour, opaque; anything else is the toolkit's standard blue.
QColor mapColour(const Json* value);

/// A platform id that may go into a request path; the same rule on reading and on sending.
bool isMapToolId(const QString& id);

/// One geofence circle.
struct MapGeofence
{
    QString id;
    QString name;
    GeoPoint point;
    double radius = 0; // metres
    Json raw;
    std::optional<QString> notificationId; // the alert that owns the circle
    int linkedCount = 0;                   // alerts that watch it without owning it

    bool standalone() const;
    QString clientName() const;

    /// None for an object without a usable id, point or positive radius, or with an owning
    /// alert id that is no id.
    static std::optional<MapGeofence> fromJson(const Json& object);
};

/// One delivery route of a day.
struct MapDeliveryGroup
{
    QString title;
    QColor colour;
    QList<Json> stops;
    QList<GeoPoint> line;
    bool roadGeometry = false; // the line follows the roads (drawn solid) or joins the stops (dashed)

    static MapDeliveryGroup fromJson(const Json& object);
};

/// An alert object as the platform sent it, or none when its id or any id it names is no id:
/// such an entry could steer a later request elsewhere.
std::optional<Json> checkedMapAlert(const Json& object);

} // namespace vantorel
