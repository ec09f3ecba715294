#pragma once

#include "core/json.h"
#include "live_map/client/live_map_asset.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

class FleetPanelState;
class MapFleetBucket;
class MapFleetPageStorage;

/// One statistics tile card as drawn: "key", "title", "icon", "message" (the error, loading or
/// no-data sentence that stands for the content), "big" and "bigLine" (engine hours), "rows"
/// (bucket rows: "metric", "label", "count", "colour", "enabled", "resolving"), "notes" and
/// "chips" (low fuel: "id", "text", "critical", "enabled").
QVariantMap mapFleetTileCard(const QString& key, const QString& title, const Json* tile, const QString& error,
                             bool statsLoading, const QString& resolvingBucket, const QSet<QString>& visibleIds);

/// The "Fleet status" panel of the fleet panel's Status tab: live status counts that set the
/// map's status filter, the reset, the operators of the last pre-starts and the statistics
/// tiles. It keeps nothing but which sections are open, in the screen's page storage.
class FleetStatsPanelState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* panel READ panelObject WRITE setPanelObject NOTIFY panelChanged)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY changed)
    Q_PROPERTY(bool resetEnabled READ resetEnabled NOTIFY changed)
    Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
    Q_PROPERTY(bool showInsights READ showInsights NOTIFY changed)
    Q_PROPERTY(int operatorsToday READ operatorsToday NOTIFY changed)
    Q_PROPERTY(int operatorsAll READ operatorsAll NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString insightsMessage READ insightsMessage NOTIFY changed)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    /// Moves with every rebuild, so that views read the open sections again.
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    explicit FleetStatsPanelState(QObject* parent = nullptr);
    ~FleetStatsPanelState() override;

    QObject* panelObject() const;
    void setPanelObject(QObject* panel);
    void setPanel(FleetPanelState* panel);

    /// "14 of 40 assets".
    QString summaryText() const { return m_summaryText; }
    bool resetEnabled() const { return m_resetEnabled; }
    /// Each group: "name", "key", "expandable", "expanded", "subtitle" and "rows" ("code",
    /// "label", "count", "selected", "colour").
    QVariantList groups() const { return m_groups; }
    bool showInsights() const { return m_showInsights; }
    int operatorsToday() const { return int(m_operatorsToday.size()); }
    int operatorsAll() const { return int(m_operatorsAll.size()); }
    bool loading() const;
    /// The sentence in place of the statistics, or empty.
    QString insightsMessage() const { return m_insightsMessage; }
    QVariantList tiles() const { return m_tiles; }
    int revision() const { return m_revision; }

    /// Whether a section ("fleet-status-group-pre-starts", "fleet-status-more-filters",
    /// "map-fleet-insights") is open.
    Q_INVOKABLE bool isExpanded(const QString& key) const;
    Q_INVOKABLE void setExpanded(const QString& key, bool expanded);
    Q_INVOKABLE void toggleStatus(const QString& code);
    Q_INVOKABLE void resetFilters();
    /// Filters the map to the assets of the operators' rows: "today" or "all".
    Q_INVOKABLE void openOperators(const QString& which);
    Q_INVOKABLE void refresh();
    /// A bucket row of a loaded tile: the Assets tab shows the bucket's assets.
    Q_INVOKABLE void openBucket(const QString& tileKey, const QString& metric);
    /// A low fuel chip: the Assets tab shows that one asset.
    Q_INVOKABLE void openFuelAsset(const QString& assetId, const QString& label);
    /// Resolves `bucket` over the assets in scope and filters the map to those of its assets
    /// still in scope when it arrives; nothing when the screen went, hid, or changed client.
    QCoro::Task<> openStatBucket(MapFleetBucket bucket);

signals:
    void panelChanged();
    void changed();

private:
    void rebuild();
    /// The status rows' dots in the screen's blink phase, without counting the fleet again.
    void recolour();
    /// Filters the map to `ids` under `label` and returns to the Assets tab.
    void openLocalBucket(const QString& label, const QString& metric, const QSet<QString>& ids);
    MapFleetPageStorage* storage() const;

    QPointer<FleetPanelState> m_panel;
    QMetaObject::Connection m_connection;
    QMetaObject::Connection m_blinkConnection;
    QString m_summaryText;
    bool m_resetEnabled = false;
    QVariantList m_groups;
    bool m_showInsights = false;
    QSet<QString> m_operatorsToday;
    QSet<QString> m_operatorsAll;
    QSet<QString> m_assetIdsToday;
    QSet<QString> m_assetIdsAll;
    QSet<QString> m_visibleIds;
    QString m_insightsMessage;
    QVariantList m_tiles;
    int m_revision = 0;
};

} // namespace vantorel
