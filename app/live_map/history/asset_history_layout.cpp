#include "live_map/history/asset_history_layout.h"

#include "live_map/history_data/asset_history.h"
#include "live_map/history_data/history_route_geometry.h"

#include <algorithm>

namespace vantorel {

QString historyPanelLabel(HistoryPanelType panel)
{
    switch (panel) {
    case HistoryPanelType::AssetDetails:
        return QStringLiteral("Asset details");
    case HistoryPanelType::Gauges:
        return QStringLiteral("Gauges");
    case HistoryPanelType::UsageGraph:
        return QStringLiteral("Usage graph");
    case HistoryPanelType::Trips:
        return QStringLiteral("Trips");
    case HistoryPanelType::TripsAndStops:
        return QStringLiteral("Trips & stops");
    case HistoryPanelType::DriverBehaviour:
        return QStringLiteral("Driver behaviour");
    case HistoryPanelType::Speeding:
        return QStringLiteral("Speeding");
    case HistoryPanelType::DataList:
        return QStringLiteral("Data list");
    case HistoryPanelType::CanbusLogs:
        return QStringLiteral("CANBUS logs");
    case HistoryPanelType::DataPoint:
        return QStringLiteral("Data point");
    }
    return QString();
}

QString historyPanelIcon(HistoryPanelType panel)
{
    switch (panel) {
    case HistoryPanelType::AssetDetails:
        return QStringLiteral("info");
    case HistoryPanelType::Gauges:
        return QStringLiteral("speed");
    case HistoryPanelType::UsageGraph:
        return QStringLiteral("show_chart");
    case HistoryPanelType::Trips:
        return QStringLiteral("route");
    case HistoryPanelType::TripsAndStops:
        return QStringLiteral("timeline");
    case HistoryPanelType::DriverBehaviour:
        return QStringLiteral("person");
    case HistoryPanelType::Speeding:
        return QStringLiteral("warning");
    case HistoryPanelType::DataList:
        return QStringLiteral("table_rows");
    case HistoryPanelType::CanbusLogs:
        return QStringLiteral("memory");
    case HistoryPanelType::DataPoint:
        return QStringLiteral("place");
    }
    return QString();
}

QList<HistoryPanelType> historyPanelTypes()
{
    QList<HistoryPanelType> all;
    for (int n = int(HistoryPanelType::AssetDetails); n <= int(HistoryPanelType::DataPoint); ++n)
        all.append(HistoryPanelType(n));
    return all;
}

QList<HistoryRouteLine> historyRouteLines(const AssetHistory& history)
{
    QList<HistoryRouteLine> lines;
    for (const HistoryRouteGeometry::Line& line : history.route().lines())
        lines.append({line.points, line.colour});
    return lines;
}

QList<GeoPoint> historyRoutePoints(const AssetHistory& history)
{
    QList<GeoPoint> points;
    for (const AssetHistoryRecord& record : history.records())
        if (record.hasPosition())
            points.append(GeoPoint{*record.latitude, *record.longitude});
    return points;
}

namespace history_layout {

bool wideWorkspace(double width)
{
    return width >= wideWidth;
}

bool railShown(double width)
{
    return width >= railWidth;
}

double inspectorWidth(HistoryPanelType panel, double width, bool rail)
{
    if (panel == HistoryPanelType::TripsAndStops)
        return std::clamp(width - (rail ? railPixels : 0) - 360, 280.0, 960.0);
    if (rail)
        return std::clamp(0.28 * width, 320.0, 420.0);
    return std::clamp(0.38 * width, 280.0, 360.0);
}

bool roomy(double height, bool canPlay, double textScale)
{
    return height >= (canPlay ? 620 : 520) && textScale <= 1.5;
}

Title title(bool graphExpanded, double windowWidth, const QString& assetLabel)
{
    if (graphExpanded)
        return {QString(), QStringLiteral("Usage graph")};
    if (windowWidth >= wideWidth)
        return {assetLabel, QStringLiteral("Location history")};
    return {QString(), QStringLiteral("Location history")};
}

bool toolbarOneRow(double width, double textScale)
{
    return width >= toolbarOneRowWidth * textScale;
}

double DataListSplit::clamped(double requested) const
{
    return std::clamp(requested, lowest, highest);
}

DataListSplit dataListSplit(double width, double textScale, double share)
{
    DataListSplit split;
    split.available = std::max(0.0, width - dividerPixels);
    const double a = split.available;
    const double k = std::clamp(textScale, 1.0, 1.4);
    if (a > 0) {
        const double minMap = std::min(280 * k, 0.4 * a);
        const double minList = std::min(360 * k, a - minMap);
        split.lowest = minList / a;
        split.highest = std::max(1 - minMap / a, split.lowest);
    }
    split.share = split.clamped(share);
    split.listWidth = a * split.share;
    split.mapWidth = a - split.listWidth;
    return split;
}

} // namespace history_layout

} // namespace vantorel
