#pragma once

#include "live_map/fleet/map_asset_grouping.h"
#include "live_map/fleet/map_asset_sort.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

/// How the narrow layout's fleet header is laid out in `availableWidth`, given the widths of the
/// two tab labels as drawn.
struct MapMobileFleetHeaderLayout
{
    double padding = 0;
    bool tabLabels = false;
    double assetsTabWidth = 48;
    double statusTabWidth = 48;

    /// A tab is its label, the icon, the gap and padding, and at least 48 wide.
    static double tabWidth(double labelWidth);
    static MapMobileFleetHeaderLayout forWidth(double availableWidth, double assetsLabelWidth,
                                               double statusLabelWidth);
};

/// Whether the two scope pills, of the given label widths, wrap onto two lines.
bool mapFleetScopePillsWrap(double availableWidth, double allAssetsLabelWidth, double favouritesLabelWidth);
/// A scope pill: its label, the icon, the gap and padding, and at least 48 wide.
double mapFleetScopePillWidth(double labelWidth);

/// What the "View options" sheet is opened with: the screen's values and what each entry runs.
struct MapFleetViewOptionsConfig
{
    bool favouritesOnly = false;
    bool favouritesAcrossClients = false;
    std::function<QCoro::Task<>(bool)> onFavourites;
    bool allAssetsSelected = false;
    std::function<QCoro::Task<>()> onAllAssets;
    bool fleetTree = false;
    std::function<void(bool tree)> onView;
    bool selecting = false;
    std::function<void()> onSelection;
    MapAssetGrouping grouping;
    std::function<void(MapAssetGrouping)> onGrouping;
    MapAssetSort sort;
    std::function<void(MapAssetSort)> onSort;
    std::function<void()> onBackToMap;
    std::function<void()> onRefreshFleet;
    std::function<void()> onMapOptions;
    std::function<void()> onSavedViews;
    QString fleetStatusLine;
    /// None while a location request runs.
    std::function<void()> onRefreshLocation;
    QString locationLine;
};

/// The "View options" sheet of the narrow fleet panel. Its choices are taken from the screen once
/// when it opens and then follow the user's own; the favourites and all-assets changes run one
/// at a time and say when they fail.
class MapFleetViewOptionsState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the fleet panel.")
    Q_PROPERTY(bool favouritesOnly READ favouritesOnly NOTIFY changed)
    Q_PROPERTY(bool allAssetsSelected READ allAssetsSelected NOTIFY changed)
    Q_PROPERTY(bool fleetTree READ fleetTree NOTIFY changed)
    Q_PROPERTY(bool selecting READ selecting NOTIFY changed)
    Q_PROPERTY(QString grouping READ groupingName NOTIFY changed)
    Q_PROPERTY(QString sort READ sortName NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString allAssetsSubtitle READ allAssetsSubtitle NOTIFY changed)
    Q_PROPERTY(QString favouritesSubtitle READ favouritesSubtitle NOTIFY changed)
    Q_PROPERTY(QString selectionLabel READ selectionLabel NOTIFY changed)
    Q_PROPERTY(bool groupingEnabled READ groupingEnabled NOTIFY changed)
    Q_PROPERTY(QString groupingHint READ groupingHint NOTIFY changed)
    Q_PROPERTY(bool refreshLocationShown READ refreshLocationShown NOTIFY changed)
    Q_PROPERTY(bool refreshLocationEnabled READ refreshLocationEnabled NOTIFY changed)
    Q_PROPERTY(QString locationLine READ locationLine NOTIFY changed)
    Q_PROPERTY(QString fleetStatusLine READ fleetStatusLine NOTIFY changed)
    /// "id", "label", "selected" of each grouping and each sort, in their order.
    Q_PROPERTY(QVariantList groupingOptions READ groupingOptions NOTIFY changed)
    Q_PROPERTY(QVariantList sortOptions READ sortOptions NOTIFY changed)

public:
    explicit MapFleetViewOptionsState(MapFleetViewOptionsConfig config, QObject* parent = nullptr);
    ~MapFleetViewOptionsState() override;

    bool favouritesOnly() const { return m_favouritesOnly; }
    bool allAssetsSelected() const { return m_allAssetsSelected; }
    bool fleetTree() const { return m_fleetTree; }
    bool selecting() const { return m_config.selecting; }
    QString groupingName() const { return m_grouping.wireName(); }
    QString sortName() const { return m_sort.wireName(); }
    bool busy() const { return m_busy; }
    QString error() const { return m_error; }
    QString allAssetsSubtitle() const;
    QString favouritesSubtitle() const;
    QString selectionLabel() const;
    bool groupingEnabled() const { return !m_fleetTree; }
    QString groupingHint() const;
    bool refreshLocationShown() const;
    bool refreshLocationEnabled() const { return bool(m_config.onRefreshLocation); }
    QString locationLine() const { return m_config.locationLine; }
    QString fleetStatusLine() const { return m_config.fleetStatusLine; }
    QVariantList groupingOptions() const;
    QVariantList sortOptions() const;

    /// The switch: ignored while a change runs.
    Q_INVOKABLE void changeFavourites(bool on);
    QCoro::Task<> changeFavouritesTask(bool on);
    /// "All assets": ignored while a change runs.
    Q_INVOKABLE void selectAllAssets();
    QCoro::Task<> selectAllAssetsTask();
    Q_INVOKABLE void setFleetTree(bool tree);
    /// An unknown or empty name is ignored.
    Q_INVOKABLE void setGrouping(const QString& name);
    Q_INVOKABLE void setSort(const QString& name);
    Q_INVOKABLE void toggleSelection();
    Q_INVOKABLE void backToMap();
    Q_INVOKABLE void refreshFleet();
    Q_INVOKABLE void openMapOptions();
    Q_INVOKABLE void openSavedViews();
    Q_INVOKABLE void refreshLocation();

signals:
    void changed();

private:
    static void run(const std::function<void()>& callback);
    /// One change at a time: busy while it runs, its failure sentence or its effect after.
    QCoro::Task<> runChange(std::function<QCoro::Task<>()> change, QString failure,
                            std::function<void()> applied);

    MapFleetViewOptionsConfig m_config;
    bool m_favouritesOnly;
    bool m_allAssetsSelected;
    bool m_fleetTree;
    MapAssetGrouping m_grouping;
    MapAssetSort m_sort;
    bool m_busy = false;
    QString m_error;
};

} // namespace vantorel
