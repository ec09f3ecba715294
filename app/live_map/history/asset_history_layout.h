#pragma once

#include "desktop/native_tab_requests.h"
#include "live_map/client/tagged_tool.h"

#include <QColor>

#include <QList>
#include <QString>

namespace vantorel {

/// A view's label ("Trips & stops") and its icon in the theme's icon font.
QString historyPanelLabel(HistoryPanelType panel);
QString historyPanelIcon(HistoryPanelType panel);
/// Every view in the order the rail, the selector and the tabs list them.
QList<HistoryPanelType> historyPanelTypes();

class AssetHistory;

/// One drawn line of a history's route.
struct HistoryRouteLine
{
    QList<GeoPoint> points;
    QColor colour;
};
/// The route as whole trips: one line per trip through its located records, coloured in turn
/// from the route palette by the trip's place among the trips; a trip with fewer than two
/// located records draws none.
QList<HistoryRouteLine> historyRouteLines(const AssetHistory& history);
/// Every located record, for fitting the camera.
QList<GeoPoint> historyRoutePoints(const AssetHistory& history);

/// The history screen's frame, worked out afresh from the space of each layout pass: narrow
/// or wide workspace, the rail, the inspector's width, the narrow layout's roomy form, the
/// toolbar's rows and the data list split. Nothing here is stored but the split's share.
namespace history_layout {

constexpr double wideWidth = 720;
constexpr double railWidth = 1100;
constexpr double railPixels = 176;
constexpr double toolbarOneRowWidth = 1050;
constexpr double dividerPixels = 14;
constexpr double defaultDataListShare = 0.66;
/// The graph's share of the usage graph's dock, until the user moves its divider.
constexpr double defaultGraphShare = 0.52;
constexpr double dataListStep = 0.04;

bool wideWorkspace(double width);
bool railShown(double width);
/// The inspector column's width in a wide workspace `width` wide.
double inspectorWidth(HistoryPanelType panel, double width, bool rail);
/// Whether the narrow layout keeps its header fixed and fills the height left.
bool roomy(double height, bool canPlay, double textScale);
/// The app bar's title: "Usage graph" while the graph is expanded, the asset label from a
/// window 720 wide, "Location history" otherwise. `label` is empty when no label is shown.
struct Title
{
    QString label;
    QString text;
};
Title title(bool graphExpanded, double windowWidth, const QString& assetLabel);
/// The workspace toolbar keeps the date controls and the actions on one row.
bool toolbarOneRow(double width, double textScale);

/// The data list split of a given width at a share.
struct DataListSplit
{
    double available = 0;
    double lowest = 0;
    double highest = 1;
    double share = defaultDataListShare;
    double listWidth = 0;
    double mapWidth = 0;

    bool canIncrease() const { return share < highest; }
    bool canDecrease() const { return share > lowest; }
    /// The requested share within the split's limits.
    double clamped(double requested) const;
};
DataListSplit dataListSplit(double width, double textScale, double share);

} // namespace history_layout

} // namespace vantorel
