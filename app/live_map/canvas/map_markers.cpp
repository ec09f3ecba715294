/*
 * Works out how assets appear on the live map: colours, cluster rings, tooltips and the markers of
 * a layout. layoutMarkers() has clusterAssets() group the assets for the camera, builds one marker
 * per returned cluster and, with labels on, lets labelPriority() and declutterLabels() pick which
 * single assets show theirs. Assets are referred to by their place in the input, so ids, squares
 * and colour keys must run in parallel. No function keeps changing state between calls, which is
 * why the blink phase comes in as an argument.
 */
#include "live_map/canvas/map_markers.h"

#include "live_map/canvas/map_camera.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace vantorel {

namespace {

const QString flashingSuffix = QStringLiteral("_flashing");

} // namespace

QColor mapColour(const QString& key)
{
    // The values leave out the alpha byte: QColor::fromRgb() ignores it and makes the colour
    // opaque.
    static const QHash<QString, QRgb> named{
        {"green", 0x00FF00}, {"yellow", 0xFFFF00}, {"red", 0xFF0000},   {"purple", 0x800080},
        {"blue", 0x0000FF},  {"pink", 0xFFC0CB},   {"black", 0x000000}, {"grey", 0x888888},
    };
    QString base = key;
    base.remove(flashingSuffix);
    if (const auto found = named.constFind(base); found != named.cend())
        return QColor::fromRgb(*found);
    QString hex = key;
    if (const qsizetype hash = hex.indexOf(u'#'); hash >= 0)
        hex.remove(hash, 1);
    bool ok = false;
    // Only the low 24 bits count: "#1E90FF" gives 0x1E90FF, and "#801E90FF" gives the same colour.
    // Text that does not parse as hexadecimal falls back to the table's grey.
    const qulonglong value = hex.toULongLong(&ok, 16);
    return QColor::fromRgb(ok ? QRgb(value & 0xFFFFFF) : 0x888888);
}

QColor markerColour(const QString& key, bool blinkOn)
{
    QColor colour = mapColour(key);
    if (!blinkOn && isFlashingKey(key))
        colour.setAlphaF(0.18f);
    return colour;
}

bool isFlashingKey(const QString& key)
{
    return key.endsWith(flashingSuffix);
}

bool isAlertKey(const QString& key)
{
    // A prefix test, so "red_flashing" is an alert just as "red" is.
    return key.startsWith(QStringLiteral("red"));
}

QList<ClusterSlice> clusterSlices(const QStringList& colourKeys, bool blinkOn)
{
    // Alpha is part of the compared colour: "red" and "red_flashing" share one slice of 2 while
    // blinkOn is true, but make two slices of 1 while it is false.
    std::vector<QRgb> colours;
    colours.reserve(std::size_t(colourKeys.size()));
    for (const QString& key : colourKeys)
        colours.push_back(markerColour(key, blinkOn).rgba());
    return clusterSlicesOf(colours);
}

QList<ClusterSlice> clusterSlicesOf(std::span<const QRgb> colours)
{
    QList<ClusterSlice> slices;
    for (const QRgb colour : colours) {
        const auto same = std::find_if(slices.begin(), slices.end(),
                                       [&](const ClusterSlice& slice) { return slice.colour.rgba() == colour; });
        if (same != slices.end())
            ++same->count;
        else
            slices.append({QColor::fromRgba(colour), 1});
    }
    return slices;
}

int clusterAlertCount(const QStringList& colourKeys)
{
    return int(std::count_if(colourKeys.begin(), colourKeys.end(), isAlertKey));
}

double clusterDiameter(qsizetype members)
{
    return members >= 50 ? 56 : members >= 10 ? 50 : 44;
}

int clusterCountFontSize(double diameter)
{
    return diameter >= 56 ? 15 : 14;
}

QString clusterAccessibleLabel(qsizetype members, int alerts)
{
    QString label = QString::number(members) + QStringLiteral(" grouped assets");
    if (alerts > 0)
        label += QStringLiteral(", %1 alert%2").arg(alerts).arg(alerts == 1 ? "" : "s");
    return label;
}

QString assetMarkerTooltip(const MarkerTooltipFacts& facts)
{
    QStringList first{facts.reference.isEmpty() ? facts.name : facts.reference, facts.statusLabel};
    // A speed of zero or below is left out; 42.6 shows as "43 km/h".
    if (facts.speed && *facts.speed > 0)
        first << QString::number(std::round(*facts.speed), 'f', 0) + QStringLiteral(" km/h");
    QStringList second;
    if (facts.clientName && !facts.clientName->isEmpty())
        second << *facts.clientName;
    second << QStringLiteral("Updated ") + facts.age;
    return first.join(QStringLiteral(" · ")) + u'\n' + second.join(QStringLiteral(" · "));
}

QString clusterTooltip(const QStringList& statusLabels)
{
    QList<std::pair<QString, int>> counts;
    for (const QString& label : statusLabels) {
        const auto same =
            std::find_if(counts.begin(), counts.end(), [&](const auto& row) { return row.first == label; });
        if (same != counts.end())
            ++same->second;
        else
            counts.append({label, 1});
    }
    // The sort must be stable so that equal counts stay in first-seen order: Idle, Moving, Moving,
    // Off gives "2 Moving · 1 Idle · 1 Off" under "4 grouped assets".
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    QStringList parts;
    for (qsizetype n = 0; n < std::min<qsizetype>(3, counts.size()); ++n)
        parts << QStringLiteral("%1 %2").arg(counts[n].second).arg(counts[n].first);
    return QString::number(statusLabels.size()) + QStringLiteral(" grouped assets\n")
        + parts.join(QStringLiteral(" · "));
}

bool showsHeadingArrow(std::optional<double> heading)
{
    // NaN fails both comparisons, so it shows no arrow, like a missing heading.
    return heading && *heading >= 0 && *heading <= 360;
}

int labelPriority(bool pinned, const QString& colourKey)
{
    if (pinned)
        return 0;
    return isAlertKey(colourKey) || isFlashingKey(colourKey) ? 1 : 2;
}

QList<bool> declutterLabels(std::span<const QPointF> points, std::span<const int> priorities)
{
    QList<bool> shown(qsizetype(points.size()), false);
    std::vector<std::size_t> order(points.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    // Places are sorted instead of the points, so the result can be written back in input order.
    // Stability lets the earlier marker win between equal priorities.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return priorities[a] < priorities[b]; });
    QList<QRectF> kept;
    for (const std::size_t place : order) {
        const QPointF point = points[place];
        // A point at (100, 100) gets a box from x 52 to 148 and y 67 to 89. A neighbour at (196,
        // 100) starts at x 148, so it only touches and both labels show.
        const QRectF box(point.x() - 48, point.y() - 33, 96, 22);
        // Touching edges do not overlap: only a positive-area intersection counts.
        const bool overlaps = std::any_of(kept.cbegin(), kept.cend(), [&](const QRectF& other) {
            const QRectF common = box.intersected(other);
            return common.width() > 0 && common.height() > 0;
        });
        // Pinned labels are kept even when they overlap each other. They come first in the order,
        // so their boxes already block the labels of lower priority.
        if (priorities[place] == 0 || !overlaps) {
            shown[qsizetype(place)] = true;
            kept.append(box);
        }
    }
    return shown;
}

ClusterTap clusterTapAction(double zoom, std::span<const QPointF> memberPositions)
{
    // With no members all_of() is true without calling the lambda, so front() is not reached and
    // the result is listMembers.
    const bool oneSpot = std::all_of(memberPositions.begin(), memberPositions.end(),
                                     [&](const QPointF& point) { return point == memberPositions.front(); });
    // Zoom 14 itself lists the members, although layoutMarkers() still forms clusters there.
    return zoom < clusterMaxZoom && !oneSpot ? ClusterTap::fitMembers : ClusterTap::listMembers;
}

QList<MapMarker> layoutMarkers(const MarkerLayerInput& input, const MapCamera& camera)
{
    ClusterRequest request;
    request.pinned = input.pinned;
    request.clustering = input.grouping && camera.zoom() <= clusterMaxZoom;
    // Below 41 assets the request's viewport is left as constructed. For an 800 × 600 view the
    // rectangle set here runs from -96 to 896 across and from -96 to 696 down.
    if (qsizetype(input.squares.size()) >= cullFromAssets)
        request.viewport = QRectF(-cullMargin, -cullMargin, camera.viewport().width() + 2 * cullMargin,
                                  camera.viewport().height() + 2 * cullMargin);
    const QList<AssetCluster> clusters = clusterAssets(input.squares, camera, request);

    QList<MapMarker> markers;
    markers.reserve(clusters.size());
    for (const AssetCluster& cluster : clusters) {
        MapMarker marker;
        marker.members = cluster.members();
        marker.cluster = cluster.size() > 1;
        const qsizetype first = cluster.first();
        marker.pinned = !marker.cluster && input.pinned.contains(first);
        marker.point = marker.cluster ? cluster.centre() : cluster.anchor();
        marker.diameter = marker.cluster ? clusterDiameter(cluster.size()) : 0;
        marker.flashing = std::any_of(marker.members.cbegin(), marker.members.cend(),
                                      [&](qsizetype m) { return isFlashingKey(input.colourKeys[std::size_t(m)]); });
        // The prefix keeps a single asset and a cluster that starts with the same asset apart.
        marker.key =
            (marker.cluster ? QStringLiteral("cluster-") : QStringLiteral("asset-")) + input.ids[std::size_t(first)];
        markers.append(marker);
    }

    if (!input.labels)
        return markers;
    // The three lists grow together and skip clusters; singles leads from a place in the declutter
    // result back to its marker. With a cluster at 0 and assets at 1 and 2, shown[0] belongs to
    // markers[1].
    std::vector<QPointF> points;
    std::vector<int> priorities;
    std::vector<qsizetype> singles;
    for (qsizetype n = 0; n < markers.size(); ++n) {
        if (markers[n].cluster)
            continue;
        singles.push_back(n);
        points.push_back(markers[n].point);
        priorities.push_back(
            labelPriority(markers[n].pinned, input.colourKeys[std::size_t(markers[n].members.first())]));
    }
    // Clusters count towards the 2, and no overlap is tested here: two assets close together both
    // show their labels.
    if (markers.size() <= 2) {
        for (const qsizetype n : singles)
            markers[n].showLabel = true;
        return markers;
    }
    const QList<bool> shown = declutterLabels(points, priorities);
    for (std::size_t n = 0; n < singles.size(); ++n)
        markers[singles[n]].showLabel = shown[qsizetype(n)];
    return markers;
}

} // namespace vantorel
