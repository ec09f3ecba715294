/*
 * Builds the button list of the map controls bar and the chip lists of the basemap picker, and
 * works out the zoom steps. Nothing is stored: each call makes its result anew from its arguments,
 * and the order of the appends is the order of the list.
 */
#include "live_map/controls/map_controls_bar.h"

#include <algorithm>

namespace vantorel {

QList<MapControlButton> mapControlButtons(const MapControlsInputs& in)
{
    QList<MapControlButton> buttons;
    // Without a sidebar the focus button is left out, not disabled. The list has seven buttons at
    // least and nine with both the sidebar and a temporary pin.
    if (in.usesSidebar)
        buttons.append({.action = MapControlAction::focusMap,
                        .key = QStringLiteral("map-focus-toggle"),
                        .icon = in.mapFocused ? QStringLiteral("dashboard") : QStringLiteral("fullscreen"),
                        .tooltip = in.mapFocused ? QStringLiteral("Restore panels") : QStringLiteral("Focus map"),
                        .selected = in.mapFocused});
    // While a location is sought the button keeps its place but is disabled and busy, so the
    // buttons after it do not move.
    buttons.append({.action = MapControlAction::myLocation,
                    .key = QStringLiteral("map-my-location"),
                    .icon = QStringLiteral("my_location"),
                    .tooltip = in.locating ? QStringLiteral("Finding your location…") : QStringLiteral("My location"),
                    .enabled = !in.locating,
                    .busy = in.locating});
    buttons.append({.action = MapControlAction::goToPlace,
                    .key = QStringLiteral("map-go-to-place"),
                    .icon = QStringLiteral("add_location"),
                    .tooltip = QStringLiteral("Go to address or coordinates")});
    // This button comes and goes in the middle of the list, so the positions after it shift by
    // one; find a button by its action, not its index. It is also the only one without a key.
    if (in.placeShown)
        buttons.append({.action = MapControlAction::removePin,
                        .icon = QStringLiteral("location_off"),
                        .tooltip = QStringLiteral("Remove temporary pin")});
    buttons.append({.action = MapControlAction::layers,
                    .key = QStringLiteral("map-layers-toggle"),
                    .icon = QStringLiteral("layers"),
                    .tooltip = QStringLiteral("Map layers"),
                    .selected = in.layersPanelOpen});
    buttons.append({.action = MapControlAction::measure,
                    .key = QStringLiteral("map-measure-toggle"),
                    .icon = QStringLiteral("straighten"),
                    .tooltip = QStringLiteral("Measure distance or area"),
                    .selected = in.measurementShown});
    // The only button that sets `text` and leaves `icon` empty.
    buttons.append({.action = MapControlAction::fitAll,
                    .key = QStringLiteral("map-fit-all"),
                    .text = QStringLiteral("Fit all"),
                    .tooltip = QStringLiteral("Fit visible assets")});
    buttons.append({.action = MapControlAction::zoomIn,
                    .key = QStringLiteral("map-zoom-in"),
                    .icon = QStringLiteral("add"),
                    .tooltip = QStringLiteral("Zoom in")});
    buttons.append({.action = MapControlAction::zoomOut,
                    .key = QStringLiteral("map-zoom-out"),
                    .icon = QStringLiteral("remove"),
                    .tooltip = QStringLiteral("Zoom out")});
    return buttons;
}

double mapZoomedIn(double zoom)
{
    // Fractional levels are cut at the limit: 17.4 gives 18.4, then 19, and 19 stays 19.
    return std::min(zoom + 1, mapMaxZoom);
}

double mapZoomedOut(double zoom)
{
    // The lower limit works the same way: 2.5 gives 1.5, then 1.
    return std::max(zoom - 1, mapMinZoom);
}

QList<MapBasemapChip> mapBasemapProviderChips(const MapBasemapChoice& basemap, bool googleConfigured)
{
    QList<MapBasemapChip> chips;
    for (const MapProvider provider : {MapProvider::mapbox, MapProvider::google}) {
        // The chip is dropped even when Google is the provider in use; the row then has no
        // selected chip, as the selection follows `basemap.provider` alone.
        if (provider == MapProvider::google && !googleConfigured)
            continue;
        // The name is both the end of the key and the value the chip carries, while the label is
        // only for display.
        const QString name = mapProviderName(provider);
        chips.append({.key = QStringLiteral("map-layers-provider-") + name,
                      .label = mapProviderLabel(provider),
                      .selected = basemap.provider == provider,
                      .action = MapMenuAction::provider,
                      .value = name});
    }
    return chips;
}

QList<MapBasemapChip> mapBasemapViewChips(const MapBasemapChoice& basemap)
{
    // Both fixed chips carry the same action and differ by the text "false" or "true" in `value`,
    // since a chip's value is a string.
    QList<MapBasemapChip> chips{
        {.key = QStringLiteral("map-layers-style-default"),
         .label = QStringLiteral("Default"),
         .selected = basemap.roadChecked(),
         .action = MapMenuAction::imagery,
         .value = QStringLiteral("false")},
        {.key = QStringLiteral("map-layers-style-satellite"),
         .label = QStringLiteral("Satellite"),
         .selected = basemap.satelliteChecked(),
         .action = MapMenuAction::imagery,
         .value = QStringLiteral("true")},
    };
    // The style chips share their key prefix with the two above, so a style keyed "default" or
    // "satellite" would repeat a chip key.
    for (const MapboxStyleOption& style : mapboxStyleOptions())
        chips.append({.key = QStringLiteral("map-layers-style-") + style.key,
                      .label = style.shortLabel,
                      .selected = basemap.styleChecked(style.key),
                      .action = MapMenuAction::mapboxStyle,
                      .value = style.key});
    return chips;
}

} // namespace vantorel
