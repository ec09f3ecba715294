#pragma once

#include "live_map/controls/map_client_layers.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace vantorel {

/// What follows a layer's switch in the layers panel.
enum class MapLayerRowBlock {
    none,
    loading,
    error,
    message
};

/// One switch row of the layers panel, in panel order.
struct MapLayersPanelRow
{
    QString name;    // the switch's layer name: "labels", "geofences", …
    QString label;   // "Asset names", …
    QString section; // "Assets" or "Map overlays"
    bool value = false;
    bool enabled = true;
    QString subtitle; // why a disabled switch cannot be used
    MapLayerRowBlock block = MapLayerRowBlock::none;
    QString blockText;
    bool retry = false; // the error block has a Retry button

    bool operator==(const MapLayersPanelRow&) const = default;
};

/// The panel's rows for the switches and the three overlays' statuses (an overlay without a
/// status can be used); `retryable` holds the overlays whose status has a retry action.
QList<MapLayersPanelRow> mapLayersPanelRows(const MapLayerSettings& settings,
                                            const QHash<MapClientLayer, MapLayerStatus>& statuses,
                                            const QSet<MapClientLayer>& retryable);

/// `settings` with only the named switch changed; none for a name the panel does not have.
std::optional<MapLayerSettings> mapLayerSettingsWith(const MapLayerSettings& settings, const QString& name, bool on);

/// The overlay a switch name stands for.
std::optional<MapClientLayer> mapClientLayerNamed(const QString& name);

} // namespace vantorel
