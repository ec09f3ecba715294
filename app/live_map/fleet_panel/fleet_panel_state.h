#pragma once

#include "live_map/fleet/map_fleet_search_counts.h"
#include "live_map/fleet/map_fleet_search_results.h"
#include "live_map/fleet/map_fleet_table_state.h"
#include "live_map/fleet/map_fleet_view_options.h"
#include "live_map/fleet/map_fleet_tree.h"
#include "live_map/fleet/map_fleet_tree_view.h"
#include "live_map/fleet_panel/fleet_asset_list_model.h"
#include "live_map/fleet_panel/fleet_tree_scope.h"
#include "live_map/screen/live_map_screen_state.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include <functional>

namespace vantorel {

class FleetAssetMenu;
class LiveMapScreenState;
class MapAssignmentFlow;
class LiveMapScreenFilters;
class LiveMapScreenSelection;

/// The fleet panel of one live map screen: the grouped list of the visible assets with its
/// headers and empty states, the quick status chips, the active-filters bar and what a tap on
/// them does. It keeps no filter of its own; every choice is written to the screen's state.
class FleetPanelState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* screen READ screenObject WRITE setScreenObject NOTIFY screenChanged)
    Q_PROPERTY(vantorel::FleetAssetListModel* rows READ rows CONSTANT)
    Q_PROPERTY(vantorel::MapFleetTableState* table READ table CONSTANT)
    Q_PROPERTY(bool showTable READ showTable NOTIFY changed)
    Q_PROPERTY(vantorel::MapFleetTreeView* tree READ tree CONSTANT)
    Q_PROPERTY(bool showTree READ showTree NOTIFY changed)
    Q_PROPERTY(bool statsMode READ statsMode NOTIFY changed)
    Q_PROPERTY(QString searchText READ searchText NOTIFY changed)
    /// The account search shows in place of the list, table and tree.
    Q_PROPERTY(bool showSearchResults READ showSearchResults NOTIFY changed)
    Q_PROPERTY(vantorel::MapFleetSearchResults* searchResults READ searchResults CONSTANT)
    /// The chosen search hit's kind and name ("Site: Acacia Ridge yard"), or empty.
    Q_PROPERTY(QString searchFilterChip READ searchFilterChip NOTIFY changed)
    // The narrow layout's header and its "View options" sheet.
    /// A view option differs from its default: favourites only, the tree, selection mode, a
    /// grouping other than category or a sort other than reference.
    Q_PROPERTY(bool viewOptionsBadge READ viewOptionsBadge NOTIFY changed)
    Q_PROPERTY(bool fleetSearchOpen READ fleetSearchOpen NOTIFY changed)
    /// The last sheet opened (null before the first); it shows while `viewOptionsOpen`.
    Q_PROPERTY(vantorel::MapFleetViewOptionsState* viewOptions READ viewOptions NOTIFY viewOptionsChanged)
    Q_PROPERTY(bool viewOptionsOpen READ viewOptionsOpen NOTIFY viewOptionsChanged)
    Q_PROPERTY(QString grouping READ grouping NOTIFY changed)
    /// The list's orders and groupings for the view menu: "id", "label", "selected".
    Q_PROPERTY(QVariantList sortOptions READ sortOptions NOTIFY changed)
    Q_PROPERTY(QVariantList groupingOptions READ groupingOptions NOTIFY changed)
    // The distance grouping's position: its refresh control and the error block over the list.
    Q_PROPERTY(bool distanceRefreshShown READ distanceRefreshShown NOTIFY changed)
    Q_PROPERTY(bool locating READ locating NOTIFY changed)
    Q_PROPERTY(QString distanceLocationTooltip READ distanceLocationTooltip NOTIFY changed)
    Q_PROPERTY(bool previousLocationKept READ previousLocationKept NOTIFY changed)
    Q_PROPERTY(QVariantList quickStatusChips READ quickStatusChips NOTIFY changed)
    Q_PROPERTY(QString categoryChip READ categoryChip NOTIFY changed)
    Q_PROPERTY(QString treeChip READ treeChip NOTIFY changed)
    Q_PROPERTY(QString activeFiltersText READ activeFiltersText NOTIFY changed)
    Q_PROPERTY(bool emptyFavourites READ emptyFavourites NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(int visibleCount READ visibleCount NOTIFY changed)
    Q_PROPERTY(QString assetSelectionText READ assetSelectionText NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    Q_PROPERTY(bool showAllAssetsEnabled READ showAllAssetsEnabled NOTIFY changed)
    Q_PROPERTY(bool allAssetsSelected READ allAssetsSelected NOTIFY changed)
    Q_PROPERTY(bool selecting READ selecting NOTIFY changed)
    Q_PROPERTY(bool showOnlySelected READ showOnlySelected NOTIFY changed)
    Q_PROPERTY(QString selectionLine READ selectionLine NOTIFY changed)
    Q_PROPERTY(bool selectAllEnabled READ selectAllEnabled NOTIFY changed)
    // Stars and the favourites scope.
    Q_PROPERTY(bool canEditFavourites READ canEditFavourites NOTIFY changed)
    Q_PROPERTY(bool favouritesOnly READ favouritesOnly NOTIFY changed)
    Q_PROPERTY(QString favouritesStatusLine READ favouritesStatusLine NOTIFY changed)
    Q_PROPERTY(QString favouritesUnavailableLine READ favouritesUnavailableLine NOTIFY changed)
    Q_PROPERTY(bool favouritesStatusButtons READ favouritesStatusButtons NOTIFY changed)
    Q_PROPERTY(QString favouritesLeaveLabel READ favouritesLeaveLabel NOTIFY changed)
    // The asset menu and category and site assignment.
    Q_PROPERTY(vantorel::FleetAssetMenu* assetMenu READ assetMenu CONSTANT)
    /// Tiles show an actions button (else a plain chevron): asset control is available.
    Q_PROPERTY(bool assetActionsShown READ assetActionsShown NOTIFY changed)
    /// Assignment may start now: offered, and no flow runs.
    Q_PROPERTY(bool categoryActionsEnabled READ categoryActionsEnabled NOTIFY changed)
    /// The assets of the running assignment; their tiles show progress.
    Q_PROPERTY(QStringList assignmentAssetIds READ assignmentAssetIds NOTIFY changed)
    /// Drags carry it; a drop under another key is refused.
    Q_PROPERTY(QString dragScopeKey READ dragScopeKey NOTIFY changed)
    /// The selection block's "Set…" menu: there while assignment is offered, enabled for 1 to
    /// 100 selected assets while no flow runs.
    Q_PROPERTY(bool selectedActionsShown READ selectedActionsShown NOTIFY changed)
    Q_PROPERTY(bool selectedActionsEnabled READ selectedActionsEnabled NOTIFY changed)
    Q_PROPERTY(QString selectedActionsTooltip READ selectedActionsTooltip NOTIFY changed)
    Q_PROPERTY(bool categoryBusy READ categoryBusy NOTIFY changed)
    /// The menu's least height: 36 at the compact density, else 44.
    Q_PROPERTY(double selectedActionsHeight READ selectedActionsHeight NOTIFY changed)

public:
    explicit FleetPanelState(QObject* parent = nullptr);
    ~FleetPanelState() override;

    QObject* screenObject() const;
    void setScreenObject(QObject* screen);
    void setScreen(LiveMapScreenState* screen);
    LiveMapScreenState* screen() const;

    FleetAssetListModel* rows() const { return m_rows; }
    MapFleetTableState* table() const { return m_table; }
    /// The table presentation is chosen.
    bool showTable() const;
    MapFleetTreeView* tree() const { return m_tree; }
    /// The tree presentation is chosen.
    bool showTree() const;
    bool statsMode() const;
    QString searchText() const;
    bool showSearchResults() const;
    MapFleetSearchResults* searchResults() const { return m_searchResults; }
    QString searchFilterChip() const;
    /// Lets the chosen search hit go; the map shows the fleet it narrowed again.
    Q_INVOKABLE void clearSearchFilter();
    /// An asset's name as the search's extra rows show it, else its id.
    Q_INVOKABLE QString assetLabel(const QString& assetId) const;
    bool viewOptionsBadge() const;
    bool fleetSearchOpen() const;
    MapFleetViewOptionsState* viewOptions() const { return m_viewOptions; }
    bool viewOptionsOpen() const { return m_viewOptionsOpen; }
    /// Opens the sheet with the screen's values now; the search field lets the focus go.
    Q_INVOKABLE void openViewOptions();
    Q_INVOKABLE void closeViewOptions();
    /// "padding", "tabLabels", "assetsTabWidth", "statusTabWidth" for the header's width.
    Q_INVOKABLE QVariantMap mobileHeaderLayout(double width, double assetsLabelWidth, double statusLabelWidth) const;
    Q_INVOKABLE bool scopePillsWrap(double width, double allAssetsLabelWidth, double favouritesLabelWidth) const;
    /// The header's search button and close button.
    Q_INVOKABLE void openFleetSearch();
    Q_INVOKABLE void closeFleetPanel();
    QString grouping() const;
    /// Each chip: "id", "label", "colour", "count", "selected".
    QVariantList quickStatusChips() const { return m_quickChips; }
    /// "Category: " and the chosen group's title, or empty.
    QString categoryChip() const;
    /// "Showing 3 of 10 assets", or empty when the bar is not shown.
    QString activeFiltersText() const { return m_activeFiltersText; }
    /// "Tree: " and the active tree node's label, or empty.
    QString treeChip() const;
    bool emptyFavourites() const;
    QString emptyText() const;
    int visibleCount() const { return m_visibleCount; }
    /// The scope row of an asset-selection map: its label, then how many of its assets loaded,
    /// how many have a position and how many the platform did not return; empty on other maps.
    QString assetSelectionText() const;
    /// How many assets the multi-selection holds.
    int selectedCount() const;
    /// "All assets" can run: the screen is active and no client is being switched.
    bool showAllAssetsEnabled() const;
    /// The "All assets" scope is the one shown: the whole fleet of the map with no filter.
    bool allAssetsSelected() const;
    bool selecting() const;
    bool showOnlySelected() const;
    /// "3 selected · 1 hidden by filters" while selecting or with anything selected, else empty.
    QString selectionLine() const { return m_selectionLine; }
    /// "Select all" would add something: some visible asset is not selected yet.
    bool selectAllEnabled() const { return m_selectAllEnabled; }
    bool canEditFavourites() const;
    bool favouritesOnly() const;
    QString favouritesStatusLine() const { return m_favouritesStatus.line; }
    QString favouritesUnavailableLine() const { return m_favouritesStatus.unavailableLine; }
    bool favouritesStatusButtons() const { return m_favouritesStatus.buttons; }
    QString favouritesLeaveLabel() const { return m_favouritesStatus.leaveLabel; }
    FleetAssetMenu* assetMenu() const { return m_assetMenu; }
    bool assetActionsShown() const;
    bool categoryActionsEnabled() const;
    QStringList assignmentAssetIds() const;
    bool selectedActionsShown() const;
    bool selectedActionsEnabled() const;
    QString selectedActionsTooltip() const;
    bool categoryBusy() const;
    double selectedActionsHeight() const { return m_screen ? m_screen->panelHeaderHeight() : 44; }
    /// A "Set…" entry chosen: "site" opens the site picker for the selected assets, anything
    /// else the category picker.
    Q_INVOKABLE void chooseSelectedAssetAction(const QString& value);
    QString dragScopeKey() const;
    /// The asset's client as its tile shows it: its own, else its customer's or site's.
    std::optional<QString> assetClientId(const LiveMapAsset& asset) const;
    /// The item the assignment pickers open over.
    Q_INVOKABLE void setPickerHost(QQuickItem* item);
    /// Opens the category picker for the assets, or adds one category to the one asset.
    QCoro::Task<> setAssetCategories(QStringList assetIds, std::optional<QString> addCategoryId = std::nullopt,
                                     QString categoryName = {});
    /// Opens the site picker for the assets.
    QCoro::Task<> setAssetSite(QStringList assetIds);
    /// Shows an asset-control failure as assignment does: nothing for a changed account, the
    /// sign-in once for a lost session, the refusal's sentence, else `fallback`.
    void reportAssetControlFailure(std::exception_ptr error, const QString& fallback);
    /// Whether a group header takes a tile dragged under `scopeKey`: a named category the asset
    /// does not have yet, while assignment may start and the asset is on this map.
    Q_INVOKABLE bool canDropOnGroup(const QString& assetId, const QString& groupKey, const QString& scopeKey) const;
    /// An acceptable drag entered a group header: a collapsed group opens.
    Q_INVOKABLE void dragEnteredGroup(const QString& assetId, const QString& groupKey, const QString& scopeKey);
    /// A tile dropped on a category group header: that category is added to the asset.
    Q_INVOKABLE void dropOnGroup(const QString& assetId, const QString& groupKey, const QString& title,
                                 const QString& scopeKey);
    /// The menu opened or closed: the tiles' buttons follow.
    void menuStateChanged() { emit changed(); }

    /// Any filter that "Clear filters" and "Reset filters" drop is in force.
    bool hasLocalFilters() const;
    /// Whether the search text or any of those narrows the list (the chosen search filter and
    /// the favourites scope aside).
    bool hasActiveFleetFilters() const;

    /// The key of the tree's context now.
    QString treeContext() const;
    /// The chosen tree node while the tree shows and its context holds.
    std::optional<QString> activeTreeNodeKey() const;
    /// The client, customer and site tree of `candidates` as this scope shows it.
    MapFleetTree treeFor(const QList<LiveMapAsset>& candidates) const;
    /// The listed assets as they would be without the status filter.
    QList<LiveMapAsset> statusScope() const;
    /// `assets` narrowed to the active tree node.
    QList<LiveMapAsset> inTreeScope(const QList<LiveMapAsset>& assets) const;

    Q_INVOKABLE void setSearchText(const QString& text);
    /// A grouping by its name; distance also asks for the device position.
    Q_INVOKABLE void setGrouping(const QString& name);
    /// The list presentation grouped by distance: its header offers a new position.
    bool distanceRefreshShown() const;
    bool locating() const;
    /// What the position's refresh control says: the action, what distances mean and, once a
    /// position is known, how old it is and how exact.
    QString distanceLocationTooltip() const { return distanceLocationLines(true).join(u'\n'); }
    /// A failed request leaves the earlier position in use.
    bool previousLocationKept() const;
    /// The position's refresh control and the error block's "Retry location".
    Q_INVOKABLE void requestMyLocation();
    QVariantList sortOptions() const;
    QVariantList groupingOptions() const;
    /// The list order by its name; an unknown name changes nothing.
    Q_INVOKABLE void setAssetSort(const QString& name);
    /// Collapses or expands a group.
    Q_INVOKABLE void toggleGroup(const QString& key);
    /// Shows only that category group, or every group again when it is the chosen one.
    Q_INVOKABLE void filterGroup(const QString& key);
    Q_INVOKABLE void clearCategoryFilter();
    /// Scopes the fleet to a tree node; the active node again, or an empty key, clears it.
    Q_INVOKABLE void setTreeScope(const QString& key, const QString& label);
    Q_INVOKABLE void setFleetTree(bool on);
    Q_INVOKABLE void setFleetTable(bool on);
    Q_INVOKABLE void fitGroup(const QString& key);
    Q_INVOKABLE void toggleQuickStatus(const QString& id);
    /// Replaces the status filter (dropped while the map is not live or switches client).
    void setStatusCodes(const QSet<QString>& codes);
    /// The power filter by its name, on the same path.
    void setPowerFilter(const QString& name);
    /// The bucket chip's delete, on the same path.
    void clearBucketFilter();
    /// The watchlist chip's delete: no rules and no readings, on the same path (so, unlike
    /// "Clear watchlist", the trail reloads and the camera fits again).
    void clearWatchlistFilter();
    /// The Status tab (true) or the Assets tab; pressing the shown tab again still reports.
    Q_INVOKABLE void setStatsMode(bool on);
    /// Filters the map to `ids` under `label`, back on the Assets tab, and fits them.
    void openBucketFilter(const QString& label, const QSet<QString>& ids);
    /// "Clear filters" and the Status tab's "Reset filters": every local filter, on the status
    /// filter path; the search text and the chosen search hit stay.
    Q_INVOKABLE void resetFilters();
    /// "Clear all": the search text, the chosen search hit and every local filter.
    Q_INVOKABLE void clearAll();
    /// A tap on a tile: toggles it in the multi-selection while selecting, else selects it.
    Q_INVOKABLE void openAsset(const QString& assetId);
    /// Adds the asset to the multi-selection or takes it out; an emptied selection ends "Show
    /// only selected".
    Q_INVOKABLE void toggleAssetSelection(const QString& assetId);
    /// Empties the multi-selection and closes the circle selection; selection mode stays.
    Q_INVOKABLE void clearAssetSelection();
    /// Fits the camera to the selected assets that have a position, or says none has one.
    Q_INVOKABLE void fitSelected();
    /// Selection mode on ("Select") or off ("Done"); the selected ids stay.
    Q_INVOKABLE void setSelecting(bool on);
    /// Adds every visible asset to the multi-selection.
    Q_INVOKABLE void selectAllVisible();
    /// Lists only the selected assets (only while something is selected); turning it on lets
    /// the followed asset go and closes the details of an asset that is not selected.
    Q_INVOKABLE void setShowOnlySelected(bool on);
    /// "All assets": every fleet filter and scope dropped, the whole fleet loaded and fitted.
    /// A newer scope request (another press, a search, a view) makes a running one stop at
    /// its next check.
    Q_INVOKABLE void showAllAssets();
    QCoro::Task<> showAllAssetsTask();
    /// What "Back to assets" restores after an asset opened from this list: the list shown,
    /// the details closed and the camera where it was; none while the list is not shown.
    std::function<QCoro::Task<>()> captureFleetOrigin() const;
    /// A tile's star: the asset's favourite in the mode of the scope shown.
    Q_INVOKABLE void toggleFavourite(const QString& assetId);
    QCoro::Task<> toggleFavouriteTask(const QString& assetId);
    /// The favourites-only switch of the header and the view options.
    Q_INVOKABLE void setFavouritesOnly(bool on);
    /// "Return to Live Map" of an asset-selection map.
    Q_INVOKABLE void returnToLiveMap();
    /// The status block's "Retry favourites".
    Q_INVOKABLE void retryFavourites();
    /// The status block's second button: back to the client fleet, or all assets.
    Q_INVOKABLE void leaveFavourites();

signals:
    void screenChanged();
    void changed();
    /// The blink phase moved without a rebuild: flashing status dots read their colour again.
    void blinkPhaseChanged();
    /// The asset context menu of the live map is asked for at a global position.
    void assetContextMenuRequested(const QString& assetId, double globalX, double globalY);
    void viewOptionsChanged();
    /// What the view options ask of the map's controls.
    void mapOptionsRequested();
    void savedViewsRequested();
    void fleetRefreshRequested();

private:
    void rebuild();
    void blink();
    /// The tooltip's lines, with or without the action's own.
    QStringList distanceLocationLines(bool withAction) const;
    /// The status-type filter path: dropped while the map is not live or switches client.
    bool updateStatusFilters(const std::function<void(LiveMapScreenFilters&, LiveMapScreenSelection&)>& change);
    void afterFilterChange();
    void feedTable(const QList<LiveMapAsset>& visible, qint64 nowMs);
    void feedSearch(const QList<LiveMapAsset>& visible);
    void feedTree(const QList<LiveMapAsset>& candidates, const FleetTileContext& context);
    void sortTable(const QString& column);
    void fitVisible();
    void describeSelection(const QList<LiveMapAsset>& visible);
    void makeAssignmentFlow();
    /// The metadata the tree places assets with and the client it places the others under.
    std::pair<const Json*, std::optional<QString>> treePlacement() const;

    QPointer<LiveMapScreenState> m_screen;
    QList<QMetaObject::Connection> m_connections;
    FleetAssetListModel* m_rows;
    MapFleetTableState* m_table;
    MapFleetTreeView* m_tree;
    MapFleetSearchResults* m_searchResults;
    // Counting is the dearest part of a redraw; one set serves while its inputs hold.
    struct SearchCounts
    {
        qint64 revision = -1;
        QStringList clientIds;
        std::optional<QString> selectedClientId;
        bool allClients = false;
        bool metadataPending = false;
        std::optional<Json> metadata;
        std::shared_ptr<const MapFleetSearchAssetCounts> counts;
    } m_searchCounts;
    // Asked several times per build, for the same candidates.
    mutable FleetTreeScope m_treeScope;
    QVariantList m_quickChips;
    QString m_activeFiltersText;
    int m_visibleCount = 0;
    QString m_selectionLine;
    bool m_selectAllEnabled = false;
    FavouritesStatus m_favouritesStatus;
    FleetAssetMenu* m_assetMenu;
    std::unique_ptr<MapAssignmentFlow> m_assignment;
    QPointer<QQuickItem> m_pickerHost;
    QPointer<MapFleetViewOptionsState> m_viewOptions;
    bool m_viewOptionsOpen = false;
};

} // namespace vantorel
