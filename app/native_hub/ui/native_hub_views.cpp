/*
 * Paints the statistics charts: one item draws a series as grid, bars, line and dot, the other
 * draws heat-map cells. The setters store a chart or colour, ignore an unchanged value, and
 * otherwise emit a signal and call update(), after which Qt Quick calls paint. Each paint asks the
 * chart object for shapes at the item's current size, so no geometry is cached here.
 */
#include "native_hub/ui/native_hub_views.h"

#include "prestart/ui/vn_painted_item.h"

#include <QPainter>
#include <QPainterPath>

namespace vantorel {

StatisticsSeriesPlot::StatisticsSeriesPlot(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void StatisticsSeriesPlot::setChart(StatisticsSeriesChart* chart)
{
    if (m_chart == chart)
        return;
    // Without this the former chart's selection changes would still repaint the plot. On the first
    // call the handle is empty and disconnecting it does nothing.
    disconnect(m_selection);
    m_chart = chart;
    if (chart)
        m_selection = connect(chart, &StatisticsSeriesChart::selectionChanged, this, [this] { update(); });
    emit chartChanged();
    update();
}

void StatisticsSeriesPlot::setPrimary(const QColor& colour)
{
    if (m_primary == colour)
        return;
    m_primary = colour;
    emit coloursChanged();
    update();
}

void StatisticsSeriesPlot::setOnSurface(const QColor& colour)
{
    if (m_onSurface == colour)
        return;
    m_onSurface = colour;
    emit coloursChanged();
    update();
}

void StatisticsSeriesPlot::itemChange(ItemChange change, const ItemChangeData& value)
{
    if (change == ItemVisibleHasChanged)
        showPaintedContents(*this, value.boolValue);
    QQuickPaintedItem::itemChange(change, value);
}

void StatisticsSeriesPlot::paint(QPainter* painter)
{
    // m_chart is a QPointer, so this also covers a chart that was deleted while the plot still
    // exists.
    if (!m_chart)
        return;
    const StatisticsSeriesShapes shapes = m_chart->shapes(size());
    QColor grid = m_onSurface;
    // The fixed opacity replaces any alpha onSurface had; only the local copy changes.
    grid.setAlphaF(float(StatisticsSeriesShapes::gridOpacity));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(grid, 1));
    for (const double y : shapes.gridLines)
        painter->drawLine(QPointF(0, y), QPointF(width(), y));
    // Drops the grid's pen, which would otherwise outline every bar.
    painter->setPen(Qt::NoPen);
    for (const StatisticsSeriesShapes::Bar& bar : shapes.bars) {
        QColor fill = m_primary;
        fill.setAlphaF(float(bar.opacity));
        painter->setBrush(fill);
        painter->drawRoundedRect(bar.rect, StatisticsSeriesShapes::cornerRadius, StatisticsSeriesShapes::cornerRadius);
    }
    // A single point has no segment to draw, so a line needs at least two.
    if (shapes.line.size() > 1) {
        QPainterPath path(shapes.line.first());
        for (qsizetype i = 1; i < shapes.line.size(); ++i)
            path.lineTo(shapes.line.at(i));
        QPen pen(m_primary, StatisticsSeriesShapes::lineWidth);
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
        // The last bar's brush may still be set and would fill the area enclosed by the path.
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
    }
    if (shapes.dot) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_primary);
        painter->drawEllipse(*shapes.dot, StatisticsSeriesShapes::dotRadius, StatisticsSeriesShapes::dotRadius);
    }
}

StatisticsHeatmapPlot::StatisticsHeatmapPlot(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void StatisticsHeatmapPlot::setHeatmap(StatisticsHeatmap* heatmap)
{
    if (m_heatmap == heatmap)
        return;
    m_heatmap = heatmap;
    emit heatmapChanged();
    update();
}

void StatisticsHeatmapPlot::setPrimary(const QColor& colour)
{
    if (m_primary == colour)
        return;
    m_primary = colour;
    emit primaryChanged();
    update();
}

void StatisticsHeatmapPlot::itemChange(ItemChange change, const ItemChangeData& value)
{
    if (change == ItemVisibleHasChanged)
        showPaintedContents(*this, value.boolValue);
    QQuickPaintedItem::itemChange(change, value);
}

void StatisticsHeatmapPlot::paint(QPainter* painter)
{
    if (!m_heatmap)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // The cells share one primary colour and differ by alpha, so the brush is set anew for each.
    for (const StatisticsHeatmap::Cell& cell : m_heatmap->cells(size())) {
        QColor fill = m_primary;
        fill.setAlphaF(float(cell.opacity));
        painter->setBrush(fill);
        painter->drawRoundedRect(cell.rect, StatisticsHeatmap::cornerRadius, StatisticsHeatmap::cornerRadius);
    }
}

} // namespace vantorel
