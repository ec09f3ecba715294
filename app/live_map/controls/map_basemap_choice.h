#pragma once

#include "live_map/canvas/apple_map_layer.h"

#include <QList>
#include <QString>

#include <optional>

namespace vantorel {

/// The basemap as the options menu and the basemap picker change it.
struct MapBasemapChoice
{
    MapProvider provider = MapProvider::mapbox;
    MapProvider previousProvider = MapProvider::mapbox;
    bool satellite = false;
    std::optional<QString> mapboxStyle;
    bool googleLoading = false;
    bool tileFailureShown = false;

    bool operator==(const MapBasemapChoice&) const = default;

    /// Road (false) or satellite imagery; the provider stays and any style is cleared. Always
    /// counts as a change of the view.
    void chooseImagery(bool satelliteOn);
    /// Another provider; false (and nothing changed) for the current one.
    bool chooseProvider(MapProvider next);
    /// A Mapbox style, which also switches to Mapbox road imagery.
    void chooseMapboxStyle(const QString& styleKey);

    bool providerChecked(MapProvider p) const { return provider == p; }
    bool roadChecked() const { return !satellite && !mapboxStyle; }
    bool satelliteChecked() const { return satellite; }
    bool styleChecked(const QString& styleKey) const;
};

/// One Mapbox style the map offers.
struct MapboxStyleOption
{
    QString key;
    QString menuLabel;
    QString shortLabel;
    QString icon;
};

/// The offered Mapbox styles, in order.
const QList<MapboxStyleOption>& mapboxStyleOptions();
QString mapProviderLabel(MapProvider provider);

} // namespace vantorel
