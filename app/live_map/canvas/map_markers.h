#pragma once

#include "live_map/canvas/asset_clusters.h"

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

namespace vantorel {

class MapCamera;

/// The opaque colour of a status colour key: a named colour (any "_flashing" removed), else
/// "#" and six hexadecimal digits, else grey.
QColor mapColour(const QString& key);
/// mapColour() at 18 % opacity while the blink phase is off for a "_flashing" key.
QColor markerColour(const QString& key, bool blinkOn);
bool isFlashingKey(const QString& key);
bool isAlertKey(const QString& key);

/// One colour of a cluster's ring and how many members have it.
struct ClusterSlice
{
    QColor colour;
    int count = 0;
    bool operator==(const ClusterSlice& other) const
    {
        return colour.rgba() == other.colour.rgba() && count == other.count;
    }
};

/// The ring slices of a cluster, in first-seen order of the members' marker colours.
QList<ClusterSlice> clusterSlices(const QStringList& colourKeys, bool blinkOn);
/// The same from the members' marker colours, already worked out.
QList<ClusterSlice> clusterSlicesOf(std::span<const QRgb> colours);
int clusterAlertCount(const QStringList& colourKeys);
/// 44 pixels for 2 to 9 members, 50 for 10 to 49, 56 for 50 and more.
double clusterDiameter(qsizetype members);
/// The size of the count in the middle of a cluster.
int clusterCountFontSize(double diameter);
/// "3 grouped assets, 1 alert", or without alerts "3 grouped assets".
QString clusterAccessibleLabel(qsizetype members, int alerts);

/// What an asset's tooltip tells.
struct MarkerTooltipFacts
{
    QString reference;
    QString name;
    QString statusLabel;
    std::optional<double> speed;
    /// Set when the map shows all clients or the account-wide favourites.
    std::optional<QString> clientName;
    /// The age of the last update ("just now", "4 min ago", "not reported").
    QString age;
};

QString assetMarkerTooltip(const MarkerTooltipFacts& facts);
/// The member count and " grouped assets", then the three most frequent status labels.
QString clusterTooltip(const QStringList& statusLabels);
/// True for a heading from 0 to 360 degrees inclusive.
bool showsHeadingArrow(std::optional<double> heading);

/// A single-asset marker's place in the label declutter: 0 pinned, 1 alert or flashing, 2 other.
int labelPriority(bool pinned, const QString& colourKey);
/// Which of the markers at `points` with `priorities` show their labels (96 × 22 boxes centred
/// 22 pixels above the point): priority 0 always; others when they overlap no label kept so far.
QList<bool> declutterLabels(std::span<const QPointF> points, std::span<const int> priorities);

/// What a tap on a cluster does.
enum class ClusterTap {
    fitMembers,
    listMembers
};
/// Below zoom 14 with members at more than one spot the camera fits them; else they are listed.
ClusterTap clusterTapAction(double zoom, std::span<const QPointF> memberPositions);

/// One marker of the marker layer, as it is drawn.
struct MapMarker
{
    QList<qsizetype> members; // places in the layer's input; one for a single asset
    QPointF point;            // screen centre
    bool cluster = false;
    bool pinned = false;
    bool flashing = false;
    bool showLabel = false;
    double diameter = 0; // clusters
    QString key;         // "asset-<id>" or "cluster-<first member's id>"
};

/// The layer's input: marker assets in their order (sorted by id), their Mercator points and
/// colour keys, the pinned places and the layer switches.
struct MarkerLayerInput
{
    std::span<const QString> ids;
    std::span<const QPointF> squares;
    std::span<const QString> colourKeys;
    QSet<qsizetype> pinned;
    bool grouping = true;
    bool labels = false;
};

/// The markers for the camera: culling from 41 assets on (the viewport grown by 96 pixels),
/// clustering while grouping is on and the zoom is at most 14, the label declutter above 2.
QList<MapMarker> layoutMarkers(const MarkerLayerInput& input, const MapCamera& camera);

inline constexpr int cullFromAssets = 41;
inline constexpr double cullMargin = 96;
inline constexpr double clusterMaxZoom = 14;

} // namespace vantorel
