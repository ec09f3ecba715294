#pragma once

#include <QString>
#include <QUrl>

namespace vantorel {

/// The tile service: the Mapbox host, or VANTOREL_MAP_TILE_ORIGIN (the demo and the tests point it
/// at the simulator).
QUrl mapTileServiceOrigin();
/// The map service for place and address searches: VANTOREL_MAP_SERVICE_ORIGIN when it is an
/// https address, else the tile service.
QUrl mapServiceOrigin();
/// A map token of the service's public (browser) form, the whole text: "pk." and letters, digits,
/// ".", "_" or "-". A token of any other form is never sent to a tile or search server.
bool isPublicMapToken(const QString& token);
/// The application's package identifier that a tile layer names itself by to the tile service:
/// VANTOREL_MAP_APPLICATION_ID when it is a dotted identifier, else the app's own.
QString mapApplicationId();

} // namespace vantorel
