#pragma once

#include <QString>

#include <optional>

namespace vantorel {

/// The basemap providers, in this order; views store them by name.
enum class MapProvider {
    apple,
    mapbox,
    google
};

QString mapProviderName(MapProvider provider);
std::optional<MapProvider> mapProviderFromName(const QString& name);

/// This host serves no native Apple map view, so Apple is never chosen and no such view is made.
inline constexpr bool appleMapAvailable = false;

/// The provider a map shows for the one a view or a person asked for: Apple always falls back
/// to Mapbox here, and so does Google without a browser key.
struct MapProviderChoice
{
    MapProvider provider = MapProvider::mapbox;
    bool fellBack = false; // say so with mapProviderUnavailableMessage
};

MapProviderChoice usableMapProvider(MapProvider wanted, bool googleConfigured);

inline constexpr const char* mapProviderUnavailableMessage = "That map provider is unavailable here. Using Mapbox.";

} // namespace vantorel
