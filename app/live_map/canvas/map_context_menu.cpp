/*
 * Builds the rows of the map's context menu for one point and converts them to the list of maps
 * that QML reads. The first row only shows the coordinates; each other row carries a value string
 * that tells the choices apart once the menu closes.
 */
#include "live_map/canvas/map_context_menu.h"

#include <QVariantMap>

namespace vantorel {

QString mapCoordinatesText(double latitude, double longitude)
{
    // Fixed notation keeps trailing zeros and a point as the decimal mark in any locale, so
    // 151.2093 gives "151.209300".
    return QString::number(latitude, 'f', 6) + QStringLiteral(", ") + QString::number(longitude, 'f', 6);
}

QList<MapContextMenuItem> mapContextMenuItems(double latitude, double longitude, bool canManageGeofences)
{
    QList<MapContextMenuItem> items{
        {mapCoordinatesText(latitude, longitude), {}, {}, false},
        {QStringLiteral("Copy coordinates"), QStringLiteral("content_copy"), QStringLiteral("copy"), true},
        {QStringLiteral("Directions here"), QStringLiteral("directions"), QStringLiteral("directions"), true},
        {QStringLiteral("Street View here"), QStringLiteral("streetview"), QStringLiteral("street"), true},
    };
    // Appended last, so the other rows keep their places with or without this right.
    if (canManageGeofences)
        items.append(
            {QStringLiteral("Create geofence here"), QStringLiteral("add_location"), QStringLiteral("geofence"), true});
    return items;
}

QVariantList mapContextMenuList(const QList<MapContextMenuItem>& items)
{
    QVariantList list;
    for (const MapContextMenuItem& item : items)
        list.append(
            QVariantMap{{"text", item.text}, {"icon", item.icon}, {"value", item.value}, {"enabled", item.enabled}});
    return list;
}

} // namespace vantorel
