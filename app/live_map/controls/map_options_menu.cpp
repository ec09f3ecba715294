/*
 * Builds the map options menu as a flat list of headings, separators and entries, and supplies the
 * menu's size, the shortcut list and the action names. mapOptionsEntries derives the whole list
 * from its inputs on each call, so a changed flag shows once the list is built again. An entry
 * carries an action and sometimes a text value, and mapMenuActionName turns the action into the
 * name used outside the enum.
 */
#include "live_map/controls/map_options_menu.h"

#include <algorithm>

namespace vantorel {

namespace {

// Disabled, so that a heading is not offered as something to choose.
MapMenuEntry heading(const QString& label)
{
    return {.kind = MapMenuEntryKind::heading, .label = label, .enabled = false};
}

MapMenuEntry separator()
{
    return {.kind = MapMenuEntryKind::separator, .enabled = false};
}

// Makes an enabled entry without a value or tick; callers that need those, or a disabled state,
// set them on the returned copy before appending it.
MapMenuEntry item(const QString& label, const QString& icon, MapMenuAction action, const QString& key = {})
{
    return {.kind = MapMenuEntryKind::item, .label = label, .key = key, .icon = icon, .action = action};
}

QString boxIcon(bool ticked)
{
    return ticked ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank");
}

} // namespace

// Appends in display order: provider, view, tools, workspace, display actions, client data, then
// help. Sections that do not apply are left out, while an entry that is only unusable for now
// stays in place and is disabled.
QList<MapMenuEntry> mapOptionsEntries(const MapOptionsInputs& in)
{
    const MapBasemapChoice& basemap = in.basemap;
    QList<MapMenuEntry> entries;
    entries.append(heading(QStringLiteral("Map provider")));
    for (const MapProvider provider : {MapProvider::apple, MapProvider::mapbox, MapProvider::google}) {
        const QString name = mapProviderName(provider);
        // Mapbox can always be chosen and Google only when it is configured. Apple is listed but
        // stays disabled here whatever the inputs say. The tick is worked out separately, so a
        // disabled provider can still show as checked.
        const bool enabled =
            provider == MapProvider::mapbox || (provider == MapProvider::google && in.googleConfigured);
        entries.append({.kind = MapMenuEntryKind::choice,
                        .label = mapProviderLabel(provider),
                        .key = QStringLiteral("map-provider-") + name,
                        .icon = provider == MapProvider::apple ? QStringLiteral("apple") : QString(),
                        .enabled = enabled,
                        .checked = basemap.providerChecked(provider),
                        .action = MapMenuAction::provider,
                        .value = name});
    }

    entries.append(separator());
    entries.append(heading(QStringLiteral("Map view")));
    // Road and satellite share the imagery action; the value says whether satellite is wanted, as
    // the text "true" or "false", because an entry's value is a string.
    entries.append({.kind = MapMenuEntryKind::choice,
                    .label = QStringLiteral("Map"),
                    .key = QStringLiteral("map-view-road"),
                    .icon = QStringLiteral("map"),
                    .checked = basemap.roadChecked(),
                    .action = MapMenuAction::imagery,
                    .value = QStringLiteral("false")});
    entries.append({.kind = MapMenuEntryKind::choice,
                    .label = QStringLiteral("Satellite"),
                    .key = QStringLiteral("map-view-satellite"),
                    .icon = QStringLiteral("satellite"),
                    .checked = basemap.satelliteChecked(),
                    .action = MapMenuAction::imagery,
                    .value = QStringLiteral("true")});
    // Every style is listed whichever provider is chosen; styleChecked alone decides which one is
    // ticked.
    for (const MapboxStyleOption& style : mapboxStyleOptions())
        entries.append({.kind = MapMenuEntryKind::choice,
                        .label = style.menuLabel,
                        .key = QStringLiteral("map-style-") + style.key,
                        .icon = style.icon,
                        .checked = basemap.styleChecked(style.key),
                        .action = MapMenuAction::mapboxStyle,
                        .value = style.key});

    entries.append(separator());
    entries.append(heading(QStringLiteral("Map tools")));
    entries.append(item(QStringLiteral("Select assets in a circle"), QStringLiteral("highlight_alt"),
                        MapMenuAction::circleSelection));
    entries.append(item(QStringLiteral("Map layers"), QStringLiteral("layers"), MapMenuAction::layersPanel));
    entries.append(
        item(QStringLiteral("Measure distance or area"), QStringLiteral("straighten"), MapMenuAction::measurement));
    MapMenuEntry savedViews = item(QStringLiteral("Saved map views"), QStringLiteral("bookmarks"),
                                   MapMenuAction::savedViews, QStringLiteral("map-menu-saved-views"));
    savedViews.enabled = in.savedViewsEnabled;
    entries.append(savedViews);
    // While a search runs, the entry changes its label and is disabled, so the menu cannot start a
    // second location request. Its key stays the same, so it remains the same entry to anything
    // that goes by key.
    MapMenuEntry findMe =
        item(in.locating ? QStringLiteral("Finding your location…") : QStringLiteral("Find my location"),
             QStringLiteral("my_location"), MapMenuAction::findMe, QStringLiteral("map-find-me"));
    findMe.enabled = !in.locating;
    entries.append(findMe);
    entries.append(
        item(QStringLiteral("Go to address or coordinates"), QStringLiteral("add_location"), MapMenuAction::goToPlace));
    entries.append(item(QStringLiteral("Rules-based watchlist"), QStringLiteral("filter_alt"), MapMenuAction::watchlist,
                        QStringLiteral("map-watchlist-menu")));

    // Density, panel arrangement, snapping and focus appear only in the sidebar presentation.
    if (in.usesSidebar) {
        entries.append(separator());
        entries.append(heading(QStringLiteral("Workspace")));
        // These names serve as the value, the end of the key and the text compared with the
        // current density, so they must match what the density input holds. A density that is
        // neither name leaves both entries unticked.
        for (const QString& density : {QStringLiteral("compact"), QStringLiteral("comfortable")}) {
            const QString label = density == QLatin1String("compact") ? QStringLiteral("Compact controls")
                                                                      : QStringLiteral("Comfortable controls");
            MapMenuEntry entry =
                item(label, density == in.density ? QStringLiteral("check") : QStringLiteral("density_small"),
                     MapMenuAction::density, QStringLiteral("map-density-") + density);
            entry.checked = density == in.density;
            entry.value = density;
            entries.append(entry);
        }
        // Arrangements carry a name but no tick: the entries apply a layout and do not show which
        // one is in use.
        const QList<std::pair<QString, QString>> arrangements{
            {QStringLiteral("mapFirst"), QStringLiteral("Map first")},
            {QStringLiteral("fleetDesk"), QStringLiteral("Fleet desk")},
            {QStringLiteral("assetInspection"), QStringLiteral("Asset inspection")},
        };
        for (const auto& [name, label] : arrangements) {
            MapMenuEntry entry = item(label, QStringLiteral("dashboard_customize"), MapMenuAction::arrangement,
                                      QStringLiteral("map-layout-") + name);
            entry.value = name;
            entries.append(entry);
        }
        // The icon and the checked flag come from the same input and must change together, or the
        // box drawn would contradict the entry's state. Keep display awake follows the same rule.
        MapMenuEntry snapping = item(QStringLiteral("Snap panels to map edges"), boxIcon(in.edgeSnapping),
                                     MapMenuAction::edgeSnapping, QStringLiteral("map-edge-snapping"));
        snapping.checked = in.edgeSnapping;
        entries.append(snapping);
        // One toggle with two faces: the label and icon tell what the next press does, while the
        // action and key stay the same.
        entries.append(item(in.mapFocused ? QStringLiteral("Restore panels") : QStringLiteral("Focus map"),
                            in.mapFocused ? QStringLiteral("dashboard") : QStringLiteral("fullscreen"),
                            MapMenuAction::focusMap, QStringLiteral("map-focus-menu")));
        entries.append(item(QStringLiteral("Reset panel layout"), QStringLiteral("dashboard_customize"),
                            MapMenuAction::resetPanels));
    }

    entries.append(item(QStringLiteral("Street View"), QStringLiteral("streetview"), MapMenuAction::streetView));
    entries.append(item(QStringLiteral("Toggle full screen"), QStringLiteral("fullscreen"), MapMenuAction::fullScreen));
    MapMenuEntry keepAwake =
        item(QStringLiteral("Keep display awake"), boxIcon(in.keepAwake), MapMenuAction::keepAwake);
    keepAwake.checked = in.keepAwake;
    // Disabled while a change is still under way, so a second press cannot overlap it; the tick
    // keeps showing the current input.
    keepAwake.enabled = !in.keepAwakeBusy;
    entries.append(keepAwake);

    entries.append(separator());
    // The zone list needs client layers and a single client in scope, so it is left out when all
    // clients are shown.
    if (in.supportsClientLayers && !in.allClients)
        entries.append(item(QStringLiteral("Geofences"), QStringLiteral("radar"), MapMenuAction::zones,
                            QStringLiteral("map-zones")));
    // Depends on the permission alone, so drawing and notifications can appear even where the
    // Geofences entry above is left out.
    if (in.canManageGeofences) {
        entries.append(
            item(QStringLiteral("Draw geofence"), QStringLiteral("add_location"), MapMenuAction::drawGeofence));
        entries.append(
            item(QStringLiteral("Geofence notifications"), QStringLiteral("notifications"), MapMenuAction::alerts));
    }
    // Deliveries and sites each need their own capability as well as client layer support, so
    // either can appear without the other.
    if (in.supportsClientLayers && in.deliveriesCapable)
        entries.append(item(QStringLiteral("Delivery routes"), QStringLiteral("local_shipping"),
                            MapMenuAction::deliveries, QStringLiteral("map-deliveries")));
    if (in.supportsClientLayers && in.sitesCapable)
        entries.append(item(QStringLiteral("Customers & sites"), QStringLiteral("business"), MapMenuAction::sites,
                            QStringLiteral("map-customer-sites")));

    entries.append(separator());
    entries.append(item(QStringLiteral("Keyboard shortcuts"), QStringLiteral("keyboard"), MapMenuAction::shortcuts,
                        QStringLiteral("map-keyboard-shortcuts")));
    entries.append(item(QStringLiteral("Map attribution"), QString(), MapMenuAction::attribution));
    return entries;
}

MapOptionsMenuSize mapOptionsMenuSize(double screenWidth, double screenHeight, double verticalSafeArea,
                                      double headerBottom)
{
    // Leaves 32 of the screen's width free and stops at 280: a 1280 wide screen gives 280, a 300
    // wide one gives 268.
    const double width = std::min(screenWidth - 32, 280.0);
    // The header counts as at least 80 high. With a height of 800, no safe area and a header
    // ending at 64, the menu may be 800 - 80 - 32 = 688 high.
    const double height = screenHeight - verticalSafeArea - std::max(headerBottom, 80.0) - 32;
    // On a very short screen the height stays at 160, even when that is more than the room left: a
    // height of 250 would leave 138.
    return {.width = width, .maxHeight = std::max(height, 160.0)};
}

double mapMenuEntryMinHeight(const QString& density)
{
    // Any density other than "comfortable", including an empty or unknown one, gets the compact
    // height.
    return density == QLatin1String("comfortable") ? 44 : 36;
}

} // namespace vantorel

namespace vantorel {

const QList<MapKeyboardShortcut>& mapKeyboardShortcuts()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. These rows are display text; adding one here binds no key.
    static const QList<MapKeyboardShortcut> shortcuts{
        {QStringLiteral("Ctrl+F"), QStringLiteral("Search fleet")},
        {QStringLiteral("Ctrl+R"), QStringLiteral("Refresh assets")},
        {QStringLiteral("F"), QStringLiteral("Fit visible assets")},
        {QStringLiteral("L"), QStringLiteral("Toggle map layers")},
        {QStringLiteral("M"), QStringLiteral("Measure distance or area")},
        {QStringLiteral("+ / -"), QStringLiteral("Zoom in / out")},
        {QStringLiteral("[ / ]"), QStringLiteral("Previous / next asset")},
        {QStringLiteral("Esc"), QStringLiteral("Close active panel or selection")},
        {QStringLiteral("?"), QStringLiteral("Show keyboard shortcuts")},
    };
    return shortcuts;
}

} // namespace vantorel

namespace vantorel {

QString mapMenuActionName(MapMenuAction action)
{
    // Indexed by the enum's value, so the names must stand in the order the actions are declared.
    static const char* const names[] = {
        "none",       "provider",    "imagery",    "mapboxStyle", "circleSelection", "layersPanel", "measurement",
        "savedViews", "findMe",      "goToPlace",  "watchlist",   "density",         "arrangement", "edgeSnapping",
        "focusMap",   "resetPanels", "streetView", "fullScreen",  "keepAwake",       "zones",       "drawGeofence",
        "alerts",     "deliveries",  "sites",      "shortcuts",   "attribution"};
    // Catches a missing or extra name but not two swapped ones. It relies on attribution being the
    // last action: one declared after it would have no name, and the count would still match.
    static_assert(std::size(names) == int(MapMenuAction::attribution) + 1);
    return QString::fromLatin1(names[int(action)]);
}

} // namespace vantorel
