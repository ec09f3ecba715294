#pragma once

#include "live_map/history_data/asset_history.h"
#include "live_map/history_graph/history_chart_series.h"
#include "live_map/history_graph/history_graph_interval.h"
#include "live_map/history_graph/history_graph_overview.h"
#include "live_map/history_graph/history_graph_window_controller.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vantorel {

/// A plot's reading at the cursor: the sample nearest it within the visible window.
struct HistoryGraphReading
{
    QString seriesName;
    QString unit;
    std::optional<HistoryTimeUs> sampleTime;
    std::optional<HistoryTimeUs> cursorTime;
    std::optional<double> value;

    /// "No sample selected", "No reading", or the value and its unit ("12 km/h", "12.3 km/h").
    QString formattedValue() const;
    bool operator==(const HistoryGraphReading&) const = default;
};

/// The usage graph panel of one history: its series, the plotted names (the first is the main
/// graph, up to two comparisons), the shared window, the cursor and the drag-to-zoom selection.
class HistoryUsageGraphState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the history screen for its usage graph.")
    Q_PROPERTY(bool hasSeries READ hasSeries NOTIFY seriesChanged)
    Q_PROPERTY(QStringList seriesNames READ seriesNames NOTIFY seriesChanged)
    Q_PROPERTY(QStringList selectedSeries READ selectedSeries NOTIFY selectionChanged)
    Q_PROPERTY(bool zoomMode READ zoomMode WRITE setZoomMode NOTIFY modeChanged)
    Q_PROPERTY(QString intervalText READ intervalText NOTIFY windowChanged)
    Q_PROPERTY(bool hasZoomSelection READ hasZoomSelection NOTIFY cursorChanged)
    Q_PROPERTY(bool showNavigator READ showNavigator WRITE setShowNavigator NOTIFY modeChanged)
    Q_PROPERTY(bool canUndo READ canUndo NOTIFY windowChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY windowChanged)
    Q_PROPERTY(bool fullRange READ fullRange NOTIFY windowChanged)
    Q_PROPERTY(HistoryGraphWindowController* controller READ controller NOTIFY seriesChanged)
    Q_PROPERTY(bool canCompare READ canCompare NOTIFY selectionChanged)
    Q_PROPERTY(HistoryGraphOverviewState* overview READ overview NOTIFY seriesChanged)
    /// Per plot, its reading text and its statistics line.
    Q_PROPERTY(QStringList readings READ readings NOTIFY readingsChanged)
    Q_PROPERTY(QStringList statistics READ statistics NOTIFY readingsChanged)

public:
    static constexpr int maxPlots = 3;
    static constexpr double zoomMinimumPixels = 8;

    explicit HistoryUsageGraphState(QObject* parent = nullptr);

    /// Shows `history` with its series worked out here.
    void setHistory(const AssetHistory& history);
    /// Shows `history` with `series`, its historySeries() worked out elsewhere (the screen's
    /// panels have the pool make them).
    void setHistory(const AssetHistory& history, HistoryChartSeriesList series);
    /// Another view was chosen: the series picked, the modes, the zoom and its undo steps start
    /// over as for a first history; the series themselves are kept.
    void forgetViewState();
    /// The history screen's replay position; a new one clears the picked time.
    void setReplayTime(std::optional<HistoryTimeUs> time);
    void setZone(QTimeZone zone);

    bool hasSeries() const { return !m_series.isEmpty(); }
    const HistoryChartSeriesList& series() const { return m_series; }
    QStringList seriesNames() const;
    /// What a screen reader says of a plot of the named series in the current mode:
    /// "GPS speed graph, km/h. Tap or drag to select a location."
    Q_INVOKABLE QString plotLabel(const QString& name) const;
    QStringList selectedSeries() const { return m_selected; }
    Q_INVOKABLE void setSelectedSeries(const QStringList& names);
    /// The series of plot `index`, or null.
    std::shared_ptr<const HistoryChartSeries> plotSeries(int index) const;
    HistoryGraphWindowController* controller() const { return m_controller.get(); }
    HistoryGraphWindow window() const;

    /// "Min 2 · Sample avg 3.2 · Max 4.5 km/h · 3 readings" over the visible window.
    Q_INVOKABLE QString statisticsText(int plot) const;
    Q_INVOKABLE bool plotHasReadings(int plot) const;
    QStringList statistics() const;

    /// The reading of plot `index` at the cursor, when the cursor lies in the visible window.
    HistoryGraphReading reading(int plot) const;
    /// Its text: the sample's date-time, " · " and the value, or only the value's text.
    Q_INVOKABLE QString readingText(int plot) const;
    QStringList readings() const;
    /// Another plot is possible: fewer than three shown and a series left to show.
    bool canCompare() const;
    /// Adds a plot of the first series, in series order, not shown yet.
    Q_INVOKABLE void addComparison();
    /// Removes plot `index` while more than one is shown (plot 1 becomes primary after plot 0).
    Q_INVOKABLE void removePlot(int index);
    /// The series plot `index` may show: its own and those no plot shows, in series order.
    Q_INVOKABLE QStringList pickerItems(int index) const;
    Q_INVOKABLE void choosePlotSeries(int index, const QString& name);
    QString intervalText() const;

    /// The time at x of a plot `width` wide over the visible window (nearest microsecond).
    HistoryTimeUs timeAt(double x, double width) const;
    /// Hover, else the picked time, else the replay time.
    std::optional<HistoryTimeUs> cursorTime() const;
    Q_INVOKABLE void hover(double x, double width);
    Q_INVOKABLE void leave();
    /// An Inspect pick: the time becomes the picked time; the nearest record (the earlier on a
    /// tie) is handed on.
    Q_INVOKABLE void pick(double x, double width);
    std::function<void(const AssetHistoryRecord&)> onSelectRecord;

    bool zoomMode() const { return m_zoomMode; }
    void setZoomMode(bool zoom);
    Q_INVOKABLE void startZoom(int plot, double x, double width);
    Q_INVOKABLE void updateZoom(int plot, double x, double width);
    Q_INVOKABLE void finishZoom();
    Q_INVOKABLE void cancelZoom();
    bool hasZoomSelection() const { return m_zoom.has_value(); }
    /// The selection box's left and right x on a plot `width` wide.
    Q_INVOKABLE QVariantList zoomBox(double width) const;

    bool showNavigator() const { return m_showNavigator; }
    void setShowNavigator(bool shown);
    /// The main series' samples for the overview: 512 columns over the full window, kept per
    /// series until the history changes.
    QList<HistoryChartPoint> overviewSamples();
    std::optional<HistoryGraphWindow> fullWindow() const { return m_full; }
    /// The overview strip over the current controller (null without one).
    HistoryGraphOverviewState* overview() const { return m_overview; }
    /// A drag of the whole window across an overview track `width` wide: one undo step at its end.
    void startOverviewDrag(double x);
    void dragOverview(double x, double width);
    void endOverviewDrag();
    bool canUndo() const { return m_controller && m_controller->canGoBack(); }
    bool canRedo() const { return m_controller && m_controller->canGoForward(); }
    bool fullRange() const { return !m_controller || m_controller->isFullRange(); }
    /// The toolbar: zoom about the cursor (else the centre), half-window pans, undo, redo and
    /// the full range, each through the controller as an undo step.
    Q_INVOKABLE void zoomIn();
    Q_INVOKABLE void zoomOut();
    Q_INVOKABLE void pan(int direction);
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    Q_INVOKABLE void showFullRange();
    /// A panel this large (at `textScale`) holds its header fixed above the plots: 640 by 280.
    Q_INVOKABLE static bool roomy(double width, double height, double textScale);
    /// Each plot's height: expanded, 0.48 of the window's within [220, 560]; in a roomy panel an
    /// equal share of `available` after the header and each further plot's own, within
    /// [140, 320]; else 180.
    Q_INVOKABLE static double plotHeight(bool expanded, bool roomy, double available, double windowHeight, int plots);
    /// The "Set graph interval" form over the visible and the loaded window (owned by this).
    Q_INVOKABLE QObject* openInterval();
    /// Its Apply: the typed window set when the graph still has the controller it was opened on.
    Q_INVOKABLE bool applyInterval(QObject* dialog);

signals:
    void seriesChanged();
    void selectionChanged();
    void windowChanged();
    void cursorChanged();
    void modeChanged();
    void readingsChanged();

private:
    struct ZoomSelection
    {
        int plot;
        HistoryTimeUs time;
        double x;
        double anchorX;
        HistoryTimeUs anchorTime;
    };

    void makeController();
    /// The picked series that this history has, else its first; no cursor, zoom or undo steps.
    void startOver();
    const AssetHistoryRecord* nearestRecord(HistoryTimeUs time) const;

    AssetHistory m_history;
    bool m_hasHistory = false;
    HistoryChartSeriesList m_series;
    static inline const QString defaultSeries = QStringLiteral("GPS speed");
    QStringList m_selected{defaultSeries};
    std::unique_ptr<HistoryGraphWindowController> m_controller;
    std::optional<HistoryGraphWindow> m_full;
    std::optional<HistoryTimeUs> m_replayTime;
    std::optional<HistoryTimeUs> m_selectedTime;
    std::optional<HistoryTimeUs> m_hoverTime;
    std::optional<ZoomSelection> m_zoom;
    bool m_zoomMode = false;
    bool m_showNavigator = false;
    QHash<const HistoryChartSeries*, QList<HistoryChartPoint>> m_overviews;
    QPointer<HistoryGraphOverviewState> m_overview;
    QPointer<HistoryGraphWindowController> m_intervalFor;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
};

namespace history_usage_graph {
/// "—" for none, an integral value without decimals, any other with one decimal.
QString numberText(std::optional<double> value);
} // namespace history_usage_graph

} // namespace vantorel
