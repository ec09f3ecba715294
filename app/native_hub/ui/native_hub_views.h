/*
 * Gives QML its names for the hub's state objects and declares the two items that plot them. The
 * foreign structs hold no data: each attaches a QML name to a class declared elsewhere and forbids
 * creating it from QML, so views can only receive these objects from C++. A view then passes a
 * series chart or a heat map to the matching plot item together with its colours, and the plot
 * repaints when one of these is replaced.
 */
#pragma once

#include "native_hub/native_notification_statistics_screen.h"
#include "native_hub/native_search_screen.h"
#include "native_hub/native_statistics_charts.h"
#include "native_hub/native_statistics_sections.h"

#include <QColor>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

// The hub's page states as the views name them.

struct NativeNotificationStatisticsScreenForeign
{
    // QML_FOREIGN applies the registration to the named class, so this struct is only a carrier.
    Q_GADGET
    QML_FOREIGN(vantorel::NativeNotificationStatisticsScreen)
    QML_NAMED_ELEMENT(NativeStatisticsScreenState)
    QML_UNCREATABLE("Opened by the inbox.")
};

struct NativeStatisticsSectionsForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::NativeStatisticsSections)
    QML_NAMED_ELEMENT(NativeStatisticsSectionsState)
    QML_UNCREATABLE("Made by the statistics screen.")
};

struct StatisticsSeriesChartForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::StatisticsSeriesChart)
    QML_NAMED_ELEMENT(StatisticsSeriesChartState)
    QML_UNCREATABLE("Made by the statistics sections.")
};

struct StatisticsRateBarsForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::StatisticsRateBars)
    QML_NAMED_ELEMENT(StatisticsRateBarsState)
    QML_UNCREATABLE("Made by the statistics sections.")
};

struct StatisticsHeatmapForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::StatisticsHeatmap)
    QML_NAMED_ELEMENT(StatisticsHeatmapState)
    QML_UNCREATABLE("Made by the statistics sections.")
};

struct NativeSearchScreenForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::NativeSearchScreen)
    QML_NAMED_ELEMENT(NativeSearchScreenState)
    QML_UNCREATABLE("Opened by the boot screen.")
};

/// The plot of a series chart: its grid, bars or line and the selected point, as the chart's
/// shapes give them for this item's size.
class StatisticsSeriesPlot : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::StatisticsSeriesChart* chart READ chart WRITE setChart NOTIFY chartChanged)
    Q_PROPERTY(QColor primary READ primary WRITE setPrimary NOTIFY coloursChanged)
    Q_PROPERTY(QColor onSurface READ onSurface WRITE setOnSurface NOTIFY coloursChanged)

public:
    explicit StatisticsSeriesPlot(QQuickItem* parent = nullptr);

    StatisticsSeriesChart* chart() const { return m_chart; }
    // Takes no ownership; null clears the plot. It also moves the selection listener to the new
    // chart, so a changed selection repaints without a new chart.
    void setChart(StatisticsSeriesChart* chart);
    QColor primary() const { return m_primary; }
    void setPrimary(const QColor& colour);
    QColor onSurface() const { return m_onSurface; }
    void setOnSurface(const QColor& colour);

    void paint(QPainter* painter) override;

signals:
    void chartChanged();
    // Shared by primary and onSurface, so bindings on either are re-evaluated when one changes.
    void coloursChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    QPointer<StatisticsSeriesChart> m_chart;
    // Link to the present chart's selectionChanged, kept so setChart can cut just that one.
    QMetaObject::Connection m_selection;
    QColor m_primary;
    QColor m_onSurface;
};

/// The cells of a weekday-by-hour heat map, each filled by its share of the peak.
class StatisticsHeatmapPlot : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::StatisticsHeatmap* heatmap READ heatmap WRITE setHeatmap NOTIFY heatmapChanged)
    Q_PROPERTY(QColor primary READ primary WRITE setPrimary NOTIFY primaryChanged)

public:
    explicit StatisticsHeatmapPlot(QQuickItem* parent = nullptr);

    StatisticsHeatmap* heatmap() const { return m_heatmap; }
    // Unlike the series plot, this one connects to no signal of its object: the setters ask for a
    // repaint only when given another heat map or another colour.
    void setHeatmap(StatisticsHeatmap* heatmap);
    QColor primary() const { return m_primary; }
    void setPrimary(const QColor& colour);

    void paint(QPainter* painter) override;

signals:
    void heatmapChanged();
    void primaryChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    // Weak, so it turns null when the heat map is deleted elsewhere.
    QPointer<StatisticsHeatmap> m_heatmap;
    QColor m_primary;
};

} // namespace vantorel
