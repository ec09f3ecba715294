#pragma once

#include "live_map/canvas/map_view.h"
#include "live_map/history/asset_history_layout.h"
#include "live_map/history/asset_history_screen.h"
#include "live_map/history/history_map_marks.h"
#include "live_map/history_data/asset_history.h"
#include "live_map/history_data/history_speeding.h"
#include "live_map/history_graph/history_data_list.h"
#include "live_map/history_replay/history_event_index.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vantorel {

/// The history screen's frame for its view: what the space of this layout pass gives (narrow
/// or wide, the rail, the inspector's width, the roomy narrow form, the app bar's title) and
/// the views the rail, the selector and the tabs offer; the full-screen graph and the full-width
/// data list.
class HistoryScreenLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double bodyWidth MEMBER m_bodyWidth NOTIFY changed)
    Q_PROPERTY(double bodyHeight MEMBER m_bodyHeight NOTIFY changed)
    Q_PROPERTY(double windowWidth MEMBER m_windowWidth NOTIFY changed)
    Q_PROPERTY(double textScale MEMBER m_textScale NOTIFY changed)
    Q_PROPERTY(QString panel MEMBER m_panel NOTIFY changed)
    Q_PROPERTY(QString assetLabel MEMBER m_assetLabel NOTIFY changed)
    Q_PROPERTY(bool graphExpanded MEMBER m_graphExpanded NOTIFY changed)
    Q_PROPERTY(bool dataListExpanded MEMBER m_dataListExpanded NOTIFY changed)
    Q_PROPERTY(double dataListShare MEMBER m_dataListShare NOTIFY changed)
    /// The replay can play, so its bar takes room in the narrow layout.
    Q_PROPERTY(bool canPlay MEMBER m_canPlay NOTIFY changed)
    Q_PROPERTY(bool wide READ wide NOTIFY changed)
    Q_PROPERTY(bool rail READ rail NOTIFY changed)
    Q_PROPERTY(double railWidth READ railWidth CONSTANT)
    Q_PROPERTY(double inspectorWidth READ inspectorWidth NOTIFY changed)
    Q_PROPERTY(bool roomy READ roomy NOTIFY changed)
    /// The narrow layout scrolls as one column: not roomy, and the data list not at full width.
    Q_PROPERTY(bool narrowScrolls READ narrowScrolls NOTIFY changed)
    Q_PROPERTY(bool toolbarOneRow READ toolbarOneRow NOTIFY changed)
    Q_PROPERTY(QString titleLabel READ titleLabel NOTIFY changed)
    Q_PROPERTY(QString titleText READ titleText NOTIFY changed)
    Q_PROPERTY(QString panelLabel READ panelLabel NOTIFY changed)
    Q_PROPERTY(QString panelIcon READ panelIcon NOTIFY changed)
    /// Each view as {name, label, icon}, in the order they are offered.
    Q_PROPERTY(QVariantList views READ views CONSTANT)
    /// The data list over the whole width (the divider and the map hidden).
    Q_PROPERTY(bool dataListFullWidth READ dataListFullWidth NOTIFY changed)
    /// The map is kept but hidden behind the expanded graph or the full-width data list.
    Q_PROPERTY(bool mapHidden READ mapHidden NOTIFY changed)
    /// The app bar's collapse button's tooltip; empty when nothing is expanded.
    Q_PROPERTY(QString collapseText READ collapseText NOTIFY changed)
    /// The wide data list view: the list and the map split by the divider, the replay below both.
    Q_PROPERTY(bool dataListWorkspace READ dataListWorkspace NOTIFY changed)
    /// The split beside the rail: the list's and the map's widths and the share held.
    Q_PROPERTY(double dataListWidth READ dataListWidth NOTIFY changed)
    Q_PROPERTY(double dataListMapWidth READ dataListMapWidth NOTIFY changed)
    Q_PROPERTY(double dataListShown READ dataListShown NOTIFY changed)
    Q_PROPERTY(bool dataListCanIncrease READ dataListCanIncrease NOTIFY changed)
    Q_PROPERTY(bool dataListCanDecrease READ dataListCanDecrease NOTIFY changed)
    /// The data list's layouts ask for the compact replay bar: at full width, or in the wide
    /// workspace under 700 high.
    Q_PROPERTY(bool replayCompactAsked READ replayCompactAsked NOTIFY changed)
    /// The usage graph view shows the map over the graph in the dock (not while it fills the body).
    Q_PROPERTY(bool usageDock READ usageDock NOTIFY changed)
    Q_PROPERTY(double dockMinMapHeight READ dockMinMapHeight NOTIFY changed)
    Q_PROPERTY(double dockMinGraphHeight READ dockMinGraphHeight NOTIFY changed)
    /// The wide usage workspace's scrolling content is never lower than this.
    Q_PROPERTY(double usageWorkspaceMinHeight READ usageWorkspaceMinHeight NOTIFY changed)

public:
    explicit HistoryScreenLayout(QObject* parent = nullptr);

    bool wide() const;
    bool rail() const;
    double railWidth() const;
    double inspectorWidth() const;
    bool roomy() const;
    bool narrowScrolls() const;
    bool toolbarOneRow() const;
    QString titleLabel() const;
    QString titleText() const;
    QString panelLabel() const;
    QString panelIcon() const;
    QVariantList views() const;
    bool dataListFullWidth() const;
    bool mapHidden() const;
    QString collapseText() const;
    bool dataListWorkspace() const;
    double dataListWidth() const;
    double dataListMapWidth() const;
    double dataListShown() const;
    bool dataListCanIncrease() const;
    bool dataListCanDecrease() const;
    bool replayCompactAsked() const;
    bool usageDock() const;
    double dockMinMapHeight() const;
    double dockMinGraphHeight() const;
    double usageWorkspaceMinHeight() const;
    /// The share a divider key asks for: "left" and "right" a step less or more, "home" the
    /// default; within the split's limits.
    Q_INVOKABLE double dataListShareForKey(const QString& key) const;
    /// The share after a drag of `dx` pixels (unchanged when the split has no width).
    Q_INVOKABLE double dataListShareDragged(double dx) const;

signals:
    void changed();

private:
    double m_bodyWidth = 0;
    double m_bodyHeight = 0;
    double m_windowWidth = 0;
    double m_textScale = 1;
    QString m_panel = QStringLiteral("gauges");
    QString m_assetLabel;
    bool m_graphExpanded = false;
    bool m_dataListExpanded = false;
    double m_dataListShare = history_layout::defaultDataListShare;
    bool m_canPlay = false;

    history_layout::DataListSplit split() const;
};

class HistoryReplayLink;
class HistoryScreenReplay;

/// Draws a history screen's route and the speeding stretches of its analysis on its map and fits
/// the camera when the screen asks: the lines are set again only when the history or the speeding
/// section is replaced, or the records drawn as points change. The map's tile failures go to the
/// screen's one notice.
class HistoryMapLink : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::AssetHistoryScreenState* screen READ screen WRITE setScreen NOTIFY linksChanged)
    Q_PROPERTY(vantorel::MapView* map READ map WRITE setMap NOTIFY linksChanged)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY drawn)
    Q_PROPERTY(int stretchLineCount READ stretchLineCount NOTIFY drawn)
    /// The screen's HistoryReplayLink, whose filters and selected trip choose the records drawn
    /// as points; without one every located record is a candidate.
    Q_PROPERTY(QObject* replay READ replay WRITE setReplay NOTIFY linksChanged)
    Q_PROPERTY(int pointCount READ pointCount NOTIFY drawn)

public:
    explicit HistoryMapLink(QObject* parent = nullptr);
    ~HistoryMapLink() override;

    AssetHistoryScreenState* screen() const { return m_screen; }
    void setScreen(AssetHistoryScreenState* screen);
    MapView* map() const { return m_map; }
    void setMap(MapView* map);
    QObject* replay() const;
    void setReplay(QObject* replay);
    /// The route's lines, one per trip.
    int lineCount() const { return m_lineCount; }
    /// The speeding stretches' lines drawn over the route.
    int stretchLineCount() const { return m_stretchLineCount; }
    /// The records drawn as points of their own, as indices into the history's records.
    const QList<qsizetype>& points() const { return m_points; }
    int pointCount() const { return int(m_points.size()); }
    /// The screen's speeding overlay: only in the speeding view, for a ready section the
    /// capabilities allow and worked out for the limit in effect; none otherwise. Built once per
    /// history and speeding section, so leaving the view and coming back keeps the same one.
    const std::optional<HistorySpeedingOverlay>& overlay() const;
    /// The overlay's stretch whose key the replay focuses; none when no drawn stretch has it.
    const HistorySpeedingStretch* focusedStretch() const;
    /// The refuels of the screen's window; none without a replay.
    QList<HistoryRefuelEvent> visibleRefuels() const;
    /// The selected refuel's card, while it is among the visible refuels and not only the
    /// speeding is drawn.
    std::optional<HistoryRefuelCard> refuelCard() const;
    /// The screen's date and time of `time`, as the replay writes it.
    QString dateTimeText(HistoryTimeUs time) const;
    /// The screen's replay, or none.
    HistoryScreenReplay* screenReplay() const;
    /// The route's runs as drawn, which taps look along (indices into the history's records).
    const QList<QList<qsizetype>>& runs() const { return m_runs; }
    /// Only the route and the speeding lines are drawn: the screen's switch is on and the drawn
    /// overlay has a stretch.
    bool onlySpeeding() const;
    /// The selected record's card may show: the record matches the filters, no drawn speeding
    /// stretch is focused, no refuel card shows and the map does not draw only the speeding.
    bool recordCardShown(qsizetype index) const;
    /// Fits the camera to the route's located records.
    Q_INVOKABLE void fit();
    /// "Show only speeding" and back: nothing unless the overlay has a stretch; else the replay
    /// pauses when there is one, the screen's switch flips and, once on, the camera fits the
    /// stretches.
    void toggleSpeedingOnly();

signals:
    void linksChanged();
    void drawn();
    /// The screen or its replay changed, drawn again or not.
    void inputsChanged();

private:
    void connectBoth();
    void draw();
    void drawLines();
    /// A tap on the map: a speeding line near it, else a drawn run's record.
    void inspect(double latitude, double longitude);

    struct RouteKey
    {
        QList<HistoryEventFilter> filters;
        std::optional<std::pair<HistoryTimeUs, HistoryTimeUs>> trip;
        bool operator==(const RouteKey&) const = default;
    };

    QPointer<AssetHistoryScreenState> m_screen;
    QPointer<MapView> m_map;
    QPointer<HistoryReplayLink> m_replay;
    QList<QMetaObject::Connection> m_connections;
    std::optional<AssetHistory> m_drawnHistory;
    QList<qsizetype> m_points;
    RouteKey m_routeKey;
    QList<QList<qsizetype>> m_runs;
    QList<MapPolyline> m_runLines;
    Json m_drawnSpeeding;
    // Built for the history and section drawn; shown only while the screen's rules allow it.
    std::optional<HistorySpeedingOverlay> m_overlay;
    bool m_overlayShown = false;
    int m_lineCount = 0;
    int m_stretchLineCount = 0;
    bool m_fitPending = false;
};

/// The data list's "Full width" button over the screen's full width: the button flips the
/// screen's, and the list shows the screen's, so a view change or a map tap that leaves full width
/// also turns the button back.
class HistoryDataListWidth : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::AssetHistoryScreenState* screen READ screen WRITE setScreen NOTIFY linksChanged)
    Q_PROPERTY(vantorel::HistoryDataListState* list READ list WRITE setList NOTIFY linksChanged)

public:
    explicit HistoryDataListWidth(QObject* parent = nullptr);
    ~HistoryDataListWidth() override;

    AssetHistoryScreenState* screen() const { return m_screen; }
    void setScreen(AssetHistoryScreenState* screen);
    HistoryDataListState* list() const { return m_list; }
    void setList(HistoryDataListState* list);

signals:
    void linksChanged();

private:
    void release();
    void link();
    void follow();

    QPointer<AssetHistoryScreenState> m_screen;
    QPointer<HistoryDataListState> m_list;
    QMetaObject::Connection m_following;
};

/// Opens a pre-start's answers from the history screen: as a pre-start tab of the workspace
/// around `host`, and when the workspace refuses, the screen says so. Outside a workspace they
/// open as a page pushed over the screen, read through the screen's pre-start page inputs.
class HistoryPrestartAnswers : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::AssetHistoryScreenState* screen MEMBER m_screen NOTIFY linksChanged)
    Q_PROPERTY(QQuickItem* host MEMBER m_host NOTIFY linksChanged)

public:
    static constexpr auto refusedText = "Pre-start answers are unavailable in this workspace.";

    explicit HistoryPrestartAnswers(QObject* parent = nullptr);

    /// Whether a workspace took the request, or a page opened.
    Q_INVOKABLE bool open(const QString& prestartId);

signals:
    void linksChanged();

private:
    QPointer<AssetHistoryScreenState> m_screen;
    QPointer<QQuickItem> m_host;
};

} // namespace vantorel
