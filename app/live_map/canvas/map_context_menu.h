#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

namespace vantorel {

/// One row of the map's context menu: what it says, its icon, the value it closes the menu
/// with (empty for the coordinates row, which is disabled).
struct MapContextMenuItem
{
    QString text;
    QString icon;
    QString value;
    bool enabled = true;
};

/// The latitude and the longitude with six decimals each: "-33.868800, 151.209300".
QString mapCoordinatesText(double latitude, double longitude);

/// The rows for a point: the coordinates, copy, directions, Street View and, for a user who may
/// manage geofences, a new geofence there.
QList<MapContextMenuItem> mapContextMenuItems(double latitude, double longitude, bool canManageGeofences);

/// The rows as the menu view reads them: {text, icon, value, enabled}.
QVariantList mapContextMenuList(const QList<MapContextMenuItem>& items);

} // namespace vantorel
