/*
 * Describes the layers panel's switches in one table and uses it both to build the rows and to
 * apply a change. mapLayersPanelRows reads each setting through the table and adds the overlay's
 * status, and mapLayerSettingsWith finds the same entry by name and writes the setting.
 */
#include "live_map/controls/map_layers_panel.h"

namespace vantorel {

namespace {

struct LayerSwitch
{
    const char* name;
    const char* label;
    const char* section;
    // Points at the setting this switch shows and changes, so reading and writing cannot drift
    // apart.
    bool MapLayerSettings::*member;
    // None for a switch that has no overlay status to report.
    std::optional<MapClientLayer> overlay;
};

// The order here is the panel's order. A name must be unique, because mapLayerSettingsWith stops
// at the first match.
const LayerSwitch switches[] = {
    {"labels", "Asset names", "Assets", &MapLayerSettings::assetLabels, std::nullopt},
    {"arrows", "Direction arrows", "Assets", &MapLayerSettings::directionArrows, std::nullopt},
    {"clustering", "Group nearby assets", "Assets", &MapLayerSettings::clustering, std::nullopt},
    {"geofences", "Geofences", "Map overlays", &MapLayerSettings::showGeofences, MapClientLayer::geofences},
    {"sites", "Customer sites", "Map overlays", &MapLayerSettings::showSites, MapClientLayer::sites},
    {"deliveries", "Delivery routes", "Map overlays", &MapLayerSettings::showDeliveries, MapClientLayer::deliveries},
    {"legend", "Colour legend", "Map overlays", &MapLayerSettings::showLegend, std::nullopt},
};

} // namespace

QList<MapLayersPanelRow> mapLayersPanelRows(const MapLayerSettings& settings,
                                            const QHash<MapClientLayer, MapLayerStatus>& statuses,
                                            const QSet<MapClientLayer>& retryable)
{
    QList<MapLayersPanelRow> rows;
    for (const LayerSwitch& entry : switches) {
        MapLayersPanelRow row{.name = QString::fromLatin1(entry.name),
                              .label = QString::fromLatin1(entry.label),
                              .section = QString::fromLatin1(entry.section),
                              .value = settings.*entry.member};
        // Starts as available, so a switch without an overlay, or an overlay missing from the
        // statuses, stays usable.
        MapLayerStatus status{.available = true};
        if (entry.overlay)
            status = statuses.value(*entry.overlay, status);
        // The first matching case wins: unavailable, loading, error, then message. An unavailable
        // overlay that is also loading therefore shows just its reason, and its switch keeps the
        // stored value while disabled.
        if (!status.available) {
            row.enabled = false;
            row.subtitle = status.unavailableReason.value_or(QStringLiteral("Not available for this account"));
        } else if (status.loading) {
            row.block = MapLayerRowBlock::loading;
            row.blockText = QStringLiteral("Loading ") + row.label.toLower() + QStringLiteral("…");
        } else if (status.error) {
            row.block = MapLayerRowBlock::error;
            row.blockText = *status.error;
            // Retry is offered only beside an error, and only for an overlay listed as retryable.
            row.retry = entry.overlay && retryable.contains(*entry.overlay);
        } else if (status.message && row.value) {
            // A switch that is off tells nothing more than its error.
            row.block = MapLayerRowBlock::message;
            row.blockText = *status.message;
        }
        rows.append(row);
    }
    return rows;
}

std::optional<MapLayerSettings> mapLayerSettingsWith(const MapLayerSettings& settings, const QString& name, bool on)
{
    for (const LayerSwitch& entry : switches)
        if (name == QLatin1String(entry.name)) {
            // Changes a copy, so the caller's settings stay as they were until it adopts the
            // result.
            MapLayerSettings changed = settings;
            changed.*entry.member = on;
            return changed;
        }
    return std::nullopt;
}

std::optional<MapClientLayer> mapClientLayerNamed(const QString& name)
{
    // Matches against mapClientLayerName rather than the switch table, so a switch without an
    // overlay of that name gives none.
    for (const MapClientLayer layer : mapClientLayers())
        if (mapClientLayerName(layer) == name)
            return layer;
    return std::nullopt;
}

} // namespace vantorel
