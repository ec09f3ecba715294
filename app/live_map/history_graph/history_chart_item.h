#pragma once

#include "live_map/history_graph/history_usage_graph_state.h"

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

/// One reading graph of the usage graph, drawn as scene-graph geometry: five grid lines, the
/// plot's drawing points joined (a gap ends a line; a lone value is a dot) between the visible
/// window's minimum and maximum, and the cursor line when the cursor lies in the window.
class HistoryChartItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(HistoryUsageGraphState* graph READ graph WRITE setGraph NOTIFY graphChanged)
    Q_PROPERTY(int plot READ plot WRITE setPlot NOTIFY plotChanged)
    /// The overview strip of the main series instead of a plot.
    Q_PROPERTY(bool overview MEMBER m_overview NOTIFY plotChanged)
    Q_PROPERTY(QColor lineColour MEMBER m_lineColour NOTIFY lookChanged)
    Q_PROPERTY(QColor gridColour MEMBER m_gridColour NOTIFY lookChanged)

public:
    explicit HistoryChartItem(QQuickItem* parent = nullptr);

    HistoryUsageGraphState* graph() const { return m_graph; }
    void setGraph(HistoryUsageGraphState* graph);
    int plot() const { return m_plot; }
    void setPlot(int plot);

    /// The strips to draw for a plot of this size (each a run of points joined), the dots, and
    /// the cursor's x (negative when none): what the scene graph is given.
    struct Drawing
    {
        QList<QList<QPointF>> lines;
        QList<QPointF> dots;
        double cursorX = -1;
        /// The overview's shaded parts and its window.
        QList<QRectF> shades;
        QRectF window;
    };
    static Drawing drawing(const HistoryUsageGraphState& graph, int plot, double width, double height);
    static Drawing overviewDrawing(HistoryUsageGraphState& graph, double width, double height);

signals:
    void graphChanged();
    void plotChanged();
    void lookChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    QPointer<HistoryUsageGraphState> m_graph;
    int m_plot = 0;
    bool m_overview = false;
    QColor m_lineColour = QColor(0x2f, 0x80, 0xed);
    QColor m_gridColour = QColor(0x3a, 0x40, 0x4a);
};

} // namespace vantorel
