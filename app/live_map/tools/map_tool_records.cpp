/*
 * Turns the platform's loosely typed JSON into the points, colours, geofences, delivery groups and
 * alerts that the map tools use. Small readers for points, lines and object lists do the checking,
 * and the record builders are put together from them. Bad input never throws on purpose here: an
 * unusable entry is dropped or gets a fallback, so one bad record does not cost the rest of a
 * list.
 */
#include "live_map/tools/map_tool_records.h"

#include "core/isolated_text.h"
#include "core/validation.h"
#include "live_map/client/asset_values.h"

#include <QRegularExpression>

#include <cmath>

namespace vantorel {

namespace {

QString textOf(const Json& object, const char* key)
{
    return asset_values::text(jsonMember(object, key));
}

// An absent or null list passes, because it names no id. Anything else has to be an array in which
// each item reads as a valid id.
bool idList(const Json* value)
{
    if (!value || value->is_null())
        return true;
    if (!value->is_array())
        return false;
    for (const Json& item : *value)
        if (!isMapToolId(asset_values::text(&item)))
            return false;
    return true;
}

} // namespace

std::optional<GeoPoint> mapPoint(const Json* latitude, const Json* longitude)
{
    const std::optional<double> lat = asset_values::number(latitude);
    const std::optional<double> lng = asset_values::number(longitude);
    if (!lat || !lng || std::abs(*lat) > 90 || std::abs(*lng) > 180 || (*lat == 0 && *lng == 0))
        return std::nullopt;
    return GeoPoint{*lat, *lng};
}

QList<GeoPoint> mapLine(const Json* value)
{
    QList<GeoPoint> points;
    if (!value || !value->is_array())
        return points;
    for (const Json& pair : *value) {
        if (!pair.is_array() || pair.size() < 2)
            continue;
        // Pairs carry the longitude first, so [151.2, -33.9] becomes latitude -33.9 and longitude
        // 151.2.
        if (const auto point = mapPoint(&pair[1], &pair[0]))
            points.append(*point);
    }
    return points;
}

QList<Json> mapObjects(const Json* value)
{
    QList<Json> objects;
    if (!value || !value->is_array())
        return objects;
    for (const Json& item : *value)
        if (item.is_object())
            objects.append(item);
    return objects;
}

QColor mapColour(const Json* value)
{
    static const QRegularExpression sixHex(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-fA-F]{6}")));
    QString text = asset_values::text(value);
    const qsizetype hash = text.indexOf(u'#');
    if (hash >= 0)
        text.remove(hash, 1);
    // After this test the text is exactly six hex digits, so the conversions below cannot fail:
    // "#FF8000" gives 255, 128, 0.
    if (!sixHex.match(text).hasMatch())
        return QColor(0x21, 0x96, 0xF3);
    return QColor(text.left(2).toInt(nullptr, 16), text.mid(2, 2).toInt(nullptr, 16),
                  text.mid(4, 2).toInt(nullptr, 16));
}

bool isMapToolId(const QString& id)
{
    return validation::isEntityId(id);
}

bool MapGeofence::standalone() const
{
    return asset_values::truth(jsonMember(raw, "standalone"));
}

QString MapGeofence::clientName() const
{
    return textOf(raw, "client_name");
}

std::optional<MapGeofence> MapGeofence::fromJson(const Json& object)
{
    if (!object.is_object())
        return std::nullopt;
    MapGeofence zone;
    zone.id = textOf(object, "id");
    const auto point = mapPoint(jsonMember(object, "latitude"), jsonMember(object, "longitude"));
    zone.radius = asset_values::number(jsonMember(object, "radius")).value_or(0);
    // An absent or unreadable radius was read as 0 above, so it fails here together with zero and
    // negative ones.
    if (!isMapToolId(zone.id) || !point || !(zone.radius > 0))
        return std::nullopt;
    const Json* owner = jsonMember(object, "notification_id");
    // No owner, or a null one, leaves notificationId unset. An owner that is present but is no
    // valid id drops the whole circle.
    if (owner && !owner->is_null()) {
        zone.notificationId = asset_values::text(owner);
        if (!isMapToolId(*zone.notificationId))
            return std::nullopt;
    }
    const Json* name = jsonMember(object, "name");
    zone.name = name && !name->is_null() ? asset_values::text(name) : QStringLiteral("Geofence");
    zone.point = *point;
    zone.raw = object;
    const std::optional<double> linked = asset_values::number(jsonMember(object, "linked_count"));
    // The range is tested before the conversion, since turning a double beyond int's range into an
    // int is undefined. A count of 2.9 becomes 2, while -3 and 2e9 become 0.
    zone.linkedCount = linked && *linked > 0 && *linked < 1e9 ? int(std::trunc(*linked)) : 0;
    return zone;
}

MapDeliveryGroup MapDeliveryGroup::fromJson(const Json& object)
{
    MapDeliveryGroup group;
    // The driver's and the trip's names are the platform's, each set apart from the other.
    const auto textOr = [&object](const char* key, const QString& fallback) {
        const Json* value = jsonMember(object, key);
        return value && !value->is_null() ? isolatedText(asset_values::text(value)) : fallback;
    };
    group.title = textOr("driver", QStringLiteral("Unassigned")) + QStringLiteral(" · ")
        + textOr("trip_name", QStringLiteral("Trip"));
    group.colour = mapColour(jsonMember(object, "colour"));
    group.stops = mapObjects(jsonMember(object, "stops"));
    const Json* road = jsonMember(object, "road_geometry");
    group.roadGeometry = road && road->is_array();
    // The polyline is used only when road_geometry is absent or null. An empty road array still
    // counts as road geometry and gives an empty line.
    group.line = mapLine(road && !road->is_null() ? road : jsonMember(object, "polyline"));
    return group;
}

std::optional<Json> checkedMapAlert(const Json& object)
{
    if (!object.is_object() || !isMapToolId(textOf(object, "id")))
        return std::nullopt;
    if (!idList(jsonMember(object, "linked_geofence_ids")))
        return std::nullopt;
    if (const Json* targets = jsonMember(object, "targets"); targets && targets->is_object())
        for (const char* kind : {"clients", "customers", "sites", "assets"})
            if (!idList(jsonMember(*targets, kind)))
                return std::nullopt;
    return object;
}

} // namespace vantorel
