#pragma once

#include "core/json.h"
#include "live_map/client/tagged_tool.h"

#include <QDate>
#include <QString>

#include <optional>

namespace vantorel {

/// A point from two platform values: both finite numbers (or texts of numbers) within the
/// latitude and longitude ranges and not both exactly 0.
std::optional<GeoPoint> mapSheetPoint(const Json* latitude, const Json* longitude);

/// One row of a sheet: what it shows and where a tap moves the camera (none: not tappable).
struct MapSheetRow
{
    QString title;
    QString subtitle;
    std::optional<GeoPoint> point;
};

/// A located customer site (a map of the platform's fields).
MapSheetRow mapSiteRow(const Json& site);
/// One stop of a delivery group.
MapSheetRow mapDeliveryStopRow(const Json& stop);

/// The days the delivery date picker offers.
inline const QDate mapDeliveryFirstDay{2020, 1, 1};
inline const QDate mapDeliveryLastDay{2100, 1, 1};

} // namespace vantorel
