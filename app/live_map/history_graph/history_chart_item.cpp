/*
 * Works out what a usage graph looks like in item pixels and hands it to the Qt Quick scene graph.
 * The two static functions turn times and values into a Drawing without touching scene-graph
 * types, so both kinds of rendering below start from the same result. updatePaintNode() picks one
 * of them, then fills either a painter node for the software renderer or a tree of flat-coloured
 * geometry nodes. Signals of the graph state and the setters merely ask for a repaint, and the
 * geometry is worked out anew in each paint.
 */
#include "live_map/history_graph/history_chart_item.h"

#include "live_map/canvas/polyline_pieces.h"
#include "live_map/canvas/software_painter_node.h"

#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>

#include <algorithm>
#include <limits>
#include <cmath>

namespace vantorel {

namespace {

// The flags hand geometry and material to the node, so deleting the root frees them along with the
// tree. Triangle modes come through here as well, and for those the line width has no effect.
QSGGeometryNode* strokeNode(const QList<QPointF>& points, QColor colour, float width, QSGGeometry::DrawingMode mode)
{
    auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), int(points.size()));
    geometry->setDrawingMode(mode);
    geometry->setLineWidth(width);
    QSGGeometry::Point2D* vertices = geometry->vertexDataAsPoint2D();
    for (qsizetype i = 0; i < points.size(); ++i)
        vertices[i].set(float(points[i].x()), float(points[i].y()));
    auto* material = new QSGFlatColorMaterial;
    material->setColor(colour);
    auto* node = new QSGGeometryNode;
    node->setGeometry(geometry);
    node->setMaterial(material);
    node->setFlags(QSGNode::OwnsGeometry | QSGNode::OwnsMaterial);
    return node;
}

QColor faded(QColor colour, double opacity)
{
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

/// Where the scene graph draws in software: the same drawing through the window's painter.
class ChartPainterNode final : public SoftwarePainterNode
{
public:
    using SoftwarePainterNode::SoftwarePainterNode;

    // These are copies filled in by updatePaintNode(), so render() reads neither the item nor the
    // graph state.
    HistoryChartItem::Drawing drawing;
    QList<QPointF> grid;
    QColor line;
    QColor gridColour;
    QColor shadeColour;
    bool overviewLine = false;

    void render(const RenderState* state) override
    {
        paintPlaced(state, [&](QPainter& painter) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(gridColour, 0.6));
            // Grid points come in pairs, the two ends of one line; the test on i + 1 keeps an odd
            // last point from being read past the end.
            for (qsizetype i = 0; i + 1 < grid.size(); i += 2)
                painter.drawLine(grid[i], grid[i + 1]);
            painter.setPen(Qt::NoPen);
            for (const QRectF& shade : std::as_const(drawing.shades))
                painter.fillRect(shade, shadeColour);
            if (!drawing.window.isNull()) {
                QColor fill = line;
                fill.setAlphaF(0.1f);
                painter.fillRect(drawing.window, fill);
                painter.setPen(QPen(line, 1));
                // The half-pixel inset keeps the one-pixel outline inside the window rectangle.
                painter.drawRect(drawing.window.adjusted(0.5, 0.5, -0.5, -0.5));
            }
            painter.setPen(QPen(overviewLine ? faded(line, 0.65) : line, overviewLine ? 1.2 : 2, Qt::SolidLine,
                                Qt::RoundCap, Qt::RoundJoin));
            for (const QList<QPointF>& strip : std::as_const(drawing.lines))
                drawPolylineInPieces(painter, strip.constData(), strip.size());
            // The pen of the lines would otherwise outline the dots and, being 2 wide, widen their
            // radius from 3 to 4.
            painter.setPen(Qt::NoPen);
            painter.setBrush(line);
            for (const QPointF& dot : std::as_const(drawing.dots))
                painter.drawEllipse(dot, 3, 3);
            if (drawing.cursorX >= 0) {
                QColor cursor = line;
                cursor.setAlphaF(0.6f * cursor.alphaF());
                painter.setPen(QPen(cursor, 1));
                painter.drawLine(QPointF(drawing.cursorX, 0), QPointF(drawing.cursorX, area.height()));
            }
        });
    }
};

} // namespace

HistoryChartItem::HistoryChartItem(QQuickItem* parent)
    : QQuickItem(parent)
{
    // Without this flag Qt Quick does not call updatePaintNode().
    setFlag(ItemHasContents);
    connect(this, &HistoryChartItem::lookChanged, this, &QQuickItem::update);
}

void HistoryChartItem::setGraph(HistoryUsageGraphState* graph)
{
    if (graph == m_graph)
        return;
    // The former graph must stop triggering repaints of this item; the QPointer is already null if
    // that graph was destroyed.
    if (m_graph)
        disconnect(m_graph, nullptr, this, nullptr);
    m_graph = graph;
    if (m_graph) {
        connect(m_graph, &HistoryUsageGraphState::windowChanged, this, &QQuickItem::update);
        connect(m_graph, &HistoryUsageGraphState::cursorChanged, this, &QQuickItem::update);
        connect(m_graph, &HistoryUsageGraphState::selectionChanged, this, &QQuickItem::update);
        connect(m_graph, &HistoryUsageGraphState::seriesChanged, this, &QQuickItem::update);
        connect(m_graph, &HistoryUsageGraphState::modeChanged, this, &QQuickItem::update);
    }
    emit graphChanged();
    update();
}

void HistoryChartItem::setPlot(int plot)
{
    if (plot == m_plot)
        return;
    m_plot = plot;
    emit plotChanged();
    update();
}

// The vertical scale follows the values inside the visible window, so the same reading can move up
// or down as the window changes. A missing or empty series, or a size without area, gives an empty
// Drawing.
HistoryChartItem::Drawing HistoryChartItem::drawing(const HistoryUsageGraphState& graph, int plot, double width,
                                                    double height)
{
    Drawing out;
    const auto series = graph.plotSeries(plot);
    if (!series || series->count() == 0 || width <= 0 || height <= 0)
        return out;
    const HistoryGraphWindow w = graph.window();
    const HistoryChartStatistics statistics = series->statistics(w.start, w.end);
    const double minimum = statistics.minimum.value_or(0);
    const double maximum = statistics.maximum.value_or(1);
    // A range of at least 1 avoids a division by zero for a flat series and keeps small noise
    // small: values from 12.1 to 12.4 use only 30% of the plot's height.
    const double range = std::max(maximum - minimum, 1.0);
    const qint64 span = std::max<qint64>(w.span(), 1);
    const auto xOf = [&](HistoryTimeUs t) { return std::clamp(double(t - w.start) / double(span), 0.0, 1.0) * width; };
    // Item y grows downwards, with 8 pixels kept free at both ends: at height 116 the minimum
    // lands on 108 and the maximum on 8.
    const auto yOf = [&](double v) { return height - 8 - (v - minimum) / range * (height - 16); };
    const QList<HistoryChartPoint> points =
        series->drawingPoints(std::max(int(std::ceil(width)), 1), w.start, span);
    QList<QPointF> line;
    int valued = 0;
    QPointF lone;
    for (const HistoryChartPoint& point : points) {
        if (!point.hasValue()) {
            if (line.size() > 1)
                out.lines.append(line);
            line.clear();
            continue;
        }
        ++valued;
        lone = QPointF(xOf(point.time), yOf(point.value));
        line.append(lone);
    }
    // The last strip has no gap after it to close it, so it is added here.
    if (line.size() > 1)
        out.lines.append(line);
    // With exactly one value in the window, lone is that value's position.
    if (valued == 1)
        out.dots.append(lone);
    if (const std::optional<HistoryTimeUs> cursor = graph.cursorTime(); cursor && *cursor >= w.start && *cursor <= w.end)
        out.cursorX = xOf(*cursor);
    return out;
}

// Times are scaled to the full window here, while the visible window only places the frame and the
// shades.
HistoryChartItem::Drawing HistoryChartItem::overviewDrawing(HistoryUsageGraphState& graph, double width, double height)
{
    Drawing out;
    const std::optional<HistoryGraphWindow> full = graph.fullWindow();
    if (!full || width <= 0 || height <= 0)
        return out;
    const double length = double(std::max<qint64>(full->span(), 1));
    const auto xOf = [&](HistoryTimeUs t) { return double(t - full->start) / length * width; };
    const QList<HistoryChartPoint> samples = graph.overviewSamples();
    // Starting from crossed infinities leaves low above high when no sample has a value; the line
    // is then skipped, but the shades and the window are still set.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const HistoryChartPoint& sample : samples)
        if (sample.hasValue()) {
            low = std::min(low, sample.value);
            high = std::max(high, sample.value);
        }
    if (low <= high) {
        const double range = std::max(high - low, 1.0);
        QList<QPointF> line;
        for (const HistoryChartPoint& sample : samples) {
            if (!sample.hasValue()) {
                if (line.size() > 1)
                    out.lines.append(line);
                line.clear();
                continue;
            }
            line.append(QPointF(xOf(sample.time), height - 4 - (sample.value - low) / range * (height - 8)));
        }
        if (line.size() > 1)
            out.lines.append(line);
    }
    const HistoryGraphWindow w = graph.window();
    const double left = xOf(w.start);
    const double right = xOf(w.end);
    // The shades cover what lies outside the visible window: at width 200, a full window of 0 to
    // 1000 and a visible one of 250 to 500 give shades from 0 to 50 and from 100 to 200.
    out.shades = {QRectF(0, 0, left, height), QRectF(right, 0, width - right, height)};
    out.window = QRectF(left, 0, right - left, height);
    return out;
}

// Runs on the render side while the GUI thread is held, which is why it may read the graph state.
// The old node is thrown away rather than updated, so no node type has to be told apart when the
// renderer's branch is chosen.
QSGNode* HistoryChartItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    delete old;
    auto* root = new QSGNode;
    const double w = width();
    const double h = height();
    if (w <= 0 || h <= 0)
        return root;
    // Grid at 0, ¼, ½, ¾ and the full height.
    QList<QPointF> grid;
    for (int i = 0; i <= 4; ++i) {
        // The bottom line is lifted by half a pixel to stay inside the item: height 100 gives 0,
        // 25, 50, 75 and 99.5.
        const double y = std::min(h * i / 4.0, h - 0.5);
        grid << QPointF(0, y) << QPointF(w, y);
    }
    const Drawing plotted = !m_graph ? Drawing{}
        : m_overview                 ? overviewDrawing(*m_graph, w, h)
                                     : drawing(*m_graph, m_plot, w, h);
    if (m_overview)
        grid.clear();
    // The software renderer does not draw geometry nodes. The root made above has no parent yet,
    // so it is deleted before another node is returned in its place.
    if (window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        delete root;
        auto* node = new ChartPainterNode(window());
        node->area = QRectF(0, 0, w, h);
        node->drawing = plotted;
        node->grid = grid;
        node->line = m_lineColour;
        node->gridColour = faded(m_gridColour, 0.45);
        node->shadeColour = faded(m_gridColour, 0.25);
        node->overviewLine = m_overview;
        return node;
    }
    if (!grid.isEmpty())
        root->appendChildNode(strokeNode(grid, faded(m_gridColour, 0.45), 1, QSGGeometry::DrawLines));
    // A triangle strip needs the corners in this zigzag order; going round the rectangle would
    // make the two triangles overlap and leave part of it unfilled.
    const auto box = [](const QRectF& r) {
        return QList<QPointF>{r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()};
    };
    for (const QRectF& shade : plotted.shades)
        root->appendChildNode(strokeNode(box(shade), faded(m_gridColour, 0.25), 1, QSGGeometry::DrawTriangleStrip));
    if (!plotted.window.isNull()) {
        root->appendChildNode(strokeNode(box(plotted.window), faded(m_lineColour, 0.1), 1, QSGGeometry::DrawTriangleStrip));
        const QRectF r = plotted.window;
        // A line strip does not close itself, so the first corner is repeated.
        root->appendChildNode(strokeNode({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft(), r.topLeft()},
                                         m_lineColour, 1, QSGGeometry::DrawLineStrip));
    }
    for (const QList<QPointF>& line : plotted.lines)
        root->appendChildNode(strokeNode(line, m_overview ? faded(m_lineColour, 0.65) : m_lineColour, m_overview ? 1.2f : 2,
                                         QSGGeometry::DrawLineStrip));
    for (const QPointF& dot : plotted.dots) {
        // The fan starts at the centre and takes 17 rim points in steps of an eighth of π; the
        // last one falls on the first again and closes the circle.
        QList<QPointF> fan{dot};
        for (int i = 0; i <= 16; ++i)
            fan.append(dot + QPointF(3 * std::cos(i * M_PI / 8), 3 * std::sin(i * M_PI / 8)));
        root->appendChildNode(strokeNode(fan, m_lineColour, 1, QSGGeometry::DrawTriangleFan));
    }
    if (plotted.cursorX >= 0)
        root->appendChildNode(strokeNode({QPointF(plotted.cursorX, 0), QPointF(plotted.cursorX, h)},
                                         faded(m_lineColour, 0.6), 1, QSGGeometry::DrawLines));
    return root;
}

} // namespace vantorel
