#pragma once

#include <QString>
#include <QUrl>

namespace vantorel {

/// The shortest decimal text that reads back as the same double, with ".0" for whole numbers.
QString shortestDecimalText(double value);

/// The map directions address to a position on the web map host: https, path "/maps/dir/",
/// "api" = "1" and "destination" = latitude "," longitude. Throws std::invalid_argument when the
/// host is empty or not a bare host name, or a coordinate is not finite.
QUrl mapDirectionsUrl(const QString& host, double latitude, double longitude);

/// The web map host for directions: VANTOREL_WEB_MAPS_HOST when it is set, else the default.
QString webMapsHost();

} // namespace vantorel
