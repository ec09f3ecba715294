/*
 * Draws daily values as stacked bars or as a line with dots. Input and size first become plain
 * geometry in insightsChartScene(); QPainter then draws it under the software renderer, and
 * triangles carry it to the scene graph otherwise, so both share one layout. The chart data object
 * holds its input as shared and constant, together with a text for each day. The painter item
 * keeps its own share of that input and rebuilds the scene only when its dirty flag is set or it
 * has no node yet.
 */
#include "live_map/activity/asset_insights_chart.h"

#include "live_map/activity/asset_insights_format.h"
#include "live_map/canvas/software_painter_node.h"

#include <QHash>
#include <QPainter>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGVertexColorMaterial>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantorel {

namespace {

constexpr double dotRadius = 3;
constexpr double lineWidth = 2;
constexpr int dotSides = 12;

std::optional<double> firstValue(const AssetInsightsChartPoint& point)
{
    return point.values.isEmpty() ? std::nullopt : point.values.first();
}

// A given maximum is used as it stands. Otherwise the top is the largest daily sum, because bars
// stack: days of 3 + 2 and 4 + nothing give 5. Starting at 1 keeps the division by the scale away
// from zero when there are no points or all values are 0.
double scaleTop(const AssetInsightsChartInput& input)
{
    if (input.maxValue)
        return *input.maxValue;
    double top = 1;
    for (const AssetInsightsChartPoint& point : input.points) {
        double sum = 0;
        for (const std::optional<double>& value : point.values)
            sum += value.value_or(0);
        top = std::max(top, sum);
    }
    return top;
}

// A series without a colour of its own is drawn black.
QColor seriesColour(const AssetInsightsChartInput& input, int series)
{
    return series < input.colours.size() ? input.colours.at(series) : QColor(Qt::black);
}

} // namespace

AssetInsightsChartScene insightsChartScene(const AssetInsightsChartInput& input, QSizeF size)
{
    AssetInsightsChartScene scene;
    const double left = insightsChartInset;
    const double top = insightsChartInset;
    // If the size is less than two insets, right falls back to left, and the check below returns
    // an empty scene. The same holds for the height.
    const double right = std::max(size.width() - 2 * insightsChartInset, 0.0) + insightsChartInset;
    const double bottom = std::max(size.height() - 2 * insightsChartInset, 0.0) + insightsChartInset;
    // Counts both ends; a range whose end lies before its start gives 0 or less and draws nothing.
    const qint64 days = input.from.daysTo(input.to) + 1;
    if (right <= left || bottom <= top || days <= 0)
        return scene;
    const double slot = (right - left) / double(days);
    const double height = bottom - top;
    const double scale = scaleTop(input);
    // Five lines, from the bottom at i = 0 to the top at i = 4, a quarter of the height apart.
    for (int i = 0; i <= 4; ++i) {
        const double y = bottom - i * height / 4;
        scene.grid.append(QLineF(left, y, right, y));
    }
    bool hasPrevious = false;
    qint64 previousDay = 0;
    QPointF previousAt;
    for (const AssetInsightsChartPoint& point : input.points) {
        const qint64 day = input.from.daysTo(point.date);
        // The half puts the point in the middle of its day: with slots of 100, the third day (day
        // = 2) sits 250 right of the left edge.
        const double x = (double(day) + 0.5) * slot + left;
        if (input.line) {
            const std::optional<double> value = firstValue(point);
            if (!value) {
                // A day without a reading breaks the line.
                hasPrevious = false;
                continue;
            }
            // Clamped, so a reading above the scale is drawn on the top edge.
            const QPointF at(x, bottom - height * std::clamp(*value / scale, 0.0, 1.0));
            // Joins a point only to the day just before it, so a day missing from the input breaks
            // the line as well. Points must therefore come in ascending order; in descending order
            // there would be dots and no segments.
            if (hasPrevious && previousDay == day - 1)
                scene.segments.append(QLineF(previousAt, at));
            // A day without neighbours still gets its dot, which is all that shows it.
            scene.dots.append(at);
            hasPrevious = true;
            previousDay = day;
            previousAt = at;
            continue;
        }
        // Takes 70% of the slot within limits: a slot of 10 gives a bar of 7, and a slot of 50
        // would give 35 but stops at 20.
        const double width = std::clamp(0.7 * slot, 1.0, 20.0);
        // The running base climbs as series are stacked, and y grows downwards. With height 100
        // and scale 10, values 3 and 2 make segments of 30 and 20, the second starting 30 above
        // the bottom. A missing value takes no room.
        double base = bottom;
        for (int series = 0; series < point.values.size(); ++series) {
            const std::optional<double>& value = point.values.at(series);
            if (!value)
                continue;
            const double segment = height * *value / scale;
            scene.bars.append({QRectF(x - width / 2, base - segment, width, segment), series});
            base -= segment;
        }
    }
    return scene;
}

// Returns one text per day of the range, days without a point included, so the index is the offset
// from the first day.
QStringList insightsChartDayMessages(const AssetInsightsChartInput& input)
{
    QStringList messages;
    const qint64 days = input.from.daysTo(input.to) + 1;
    if (days <= 0)
        return messages;
    QHash<QDate, qsizetype> byDay;
    // If two points share a date, the later one replaces the earlier.
    for (qsizetype i = 0; i < input.points.size(); ++i)
        byDay.insert(input.points.at(i).date, i);
    messages.reserve(days);
    for (qint64 k = 0; k < days; ++k) {
        const QDate day = input.from.addDays(k);
        QStringList lines{insightsDateText(day)};
        const auto found = byDay.constFind(day);
        if (found == byDay.cend()) {
            lines.append(QStringLiteral("No daily summary available"));
        } else {
            const AssetInsightsChartPoint& point = input.points.at(*found);
            // Runs over the labels, not the values, so a point with too few values says "No
            // reading" for the rest.
            for (qsizetype series = 0; series < input.seriesLabels.size(); ++series) {
                const std::optional<double> value =
                    series < point.values.size() ? point.values.at(series) : std::nullopt;
                lines.append(input.seriesLabels.at(series) + QStringLiteral(": ")
                             + (value ? (input.formatValue ? input.formatValue(*value) : QString::number(*value))
                                      : QStringLiteral("No reading")));
            }
        }
        messages.append(lines.join(QLatin1Char('\n')));
    }
    return messages;
}

void paintInsightsChart(QPainter& painter, const AssetInsightsChartScene& scene, const AssetInsightsChartInput& input,
                        const QColor& gridColour)
{
    // Off for the grid and bars, whose edges are level or upright; switched on below for slanted
    // lines and dots.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(gridColour, 1));
    painter.drawLines(scene.grid);
    painter.setPen(Qt::NoPen);
    for (const AssetInsightsChartScene::Bar& bar : scene.bars)
        painter.fillRect(bar.rect, seriesColour(input, bar.series));
    // Bar charts have no dots and end here. No segment is lost, since each one joins two dots.
    if (scene.dots.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor colour = seriesColour(input, 0);
    painter.setPen(QPen(colour, lineWidth));
    painter.drawLines(scene.segments);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    for (const QPointF& dot : scene.dots)
        painter.drawEllipse(dot, dotRadius, dotRadius);
}

// The texts are built from m_input, so m_input has to be declared before m_dayMessages: members
// are initialised in order of declaration.
AssetInsightsChartData::AssetInsightsChartData(AssetInsightsChartInput input, QObject* parent)
    : QObject(parent)
    , m_input(std::make_shared<const AssetInsightsChartInput>(std::move(input)))
    , m_dayMessages(insightsChartDayMessages(*m_input))
{
}

namespace {

// Each colour channel is scaled by alpha: a red of 200 at half alpha is stored as 100.
QSGGeometry::ColoredPoint2D vertex(QPointF at, const QColor& colour)
{
    // The vertex colour material blends premultiplied colours.
    const double alpha = colour.alphaF();
    QSGGeometry::ColoredPoint2D point;
    point.set(float(at.x()), float(at.y()), uchar(std::lround(colour.red() * alpha)),
              uchar(std::lround(colour.green() * alpha)), uchar(std::lround(colour.blue() * alpha)),
              uchar(colour.alpha()));
    return point;
}

// Makes two triangles that share the edge from a to c, so the corners must be given in order
// around the shape.
void quad(QList<QSGGeometry::ColoredPoint2D>& out, QPointF a, QPointF b, QPointF c, QPointF d, const QColor& colour)
{
    out << vertex(a, colour) << vertex(b, colour) << vertex(c, colour);
    out << vertex(a, colour) << vertex(c, colour) << vertex(d, colour);
}

void thickLine(QList<QSGGeometry::ColoredPoint2D>& out, const QLineF& line, double width, const QColor& colour)
{
    const QLineF normal = line.normalVector().unitVector();
    // Half the width goes to each side of the line, so a width of 2 reaches 1 to either side. A
    // line of no length has no direction to be offset from and is left out below.
    const QPointF offset = (normal.p2() - normal.p1()) * (width / 2);
    if (line.length() == 0)
        return;
    quad(out, line.p1() + offset, line.p2() + offset, line.p2() - offset, line.p1() - offset, colour);
}

/// The scene as coloured triangles.
QList<QSGGeometry::ColoredPoint2D> triangles(const AssetInsightsChartScene& scene, const AssetInsightsChartInput& input,
                                             const QColor& gridColour)
{
    QList<QSGGeometry::ColoredPoint2D> out;
    // Six vertices for each line or bar and 36 for each dot: five grid lines and seven bars need
    // 72.
    out.reserve(scene.grid.size() * 6 + scene.bars.size() * 6 + scene.segments.size() * 6
                + scene.dots.size() * dotSides * 3);
    // Later triangles cover earlier ones, so the order of the loops matches the painting order in
    // paintInsightsChart().
    for (const QLineF& line : scene.grid)
        thickLine(out, line, 1, gridColour);
    for (const AssetInsightsChartScene::Bar& bar : scene.bars)
        quad(out, bar.rect.topLeft(), bar.rect.topRight(), bar.rect.bottomRight(), bar.rect.bottomLeft(),
             seriesColour(input, bar.series));
    const QColor colour = seriesColour(input, 0);
    for (const QLineF& segment : scene.segments)
        thickLine(out, segment, lineWidth, colour);
    for (const QPointF& dot : scene.dots) {
        for (int side = 0; side < dotSides; ++side) {
            // Each dot is a fan of twelve triangles around its centre, 30 degrees each; the last
            // one ends where the first began.
            const double a = 2 * std::numbers::pi * side / dotSides;
            const double b = 2 * std::numbers::pi * (side + 1) / dotSides;
            out << vertex(dot, colour)
                << vertex(dot + QPointF(std::cos(a), std::sin(a)) * dotRadius, colour)
                << vertex(dot + QPointF(std::cos(b), std::sin(b)) * dotRadius, colour);
        }
    }
    return out;
}

// Geometry and material are members, and the node's ownership flags are left unset so that the
// base class does not delete them.
class ChartGeometryNode final : public QSGGeometryNode
{
public:
    ChartGeometryNode()
        : m_geometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0)
    {
        m_geometry.setDrawingMode(QSGGeometry::DrawTriangles);
        setGeometry(&m_geometry);
        setMaterial(&m_material);
    }

    void show(const QList<QSGGeometry::ColoredPoint2D>& vertices)
    {
        m_geometry.allocate(int(vertices.size()));
        std::copy(vertices.cbegin(), vertices.cend(), m_geometry.vertexDataAsColoredPoint2D());
        // Needed after writing the vertices, as the renderer does not notice the new contents by
        // itself.
        markDirty(DirtyGeometry);
    }

private:
    QSGGeometry m_geometry;
    QSGVertexColorMaterial m_material;
};

class ChartPainterNode final : public SoftwarePainterNode
{
public:
    using SoftwarePainterNode::SoftwarePainterNode;

    AssetInsightsChartScene scene;
    // The node holds its own share, so the input outlives a change of chart on the item until the
    // node is updated.
    std::shared_ptr<const AssetInsightsChartInput> input;
    QColor gridColour;

    void render(const RenderState* state) override
    {
        if (!input)
            return;
        paintPlaced(state, [&](QPainter& painter) { paintInsightsChart(painter, scene, *input, gridColour); });
    }
};

} // namespace

AssetInsightsChartPainter::AssetInsightsChartPainter(QQuickItem* parent)
    : QQuickItem(parent)
{
    // Without this flag Qt Quick does not call updatePaintNode().
    setFlag(ItemHasContents);
}

void AssetInsightsChartPainter::setChart(AssetInsightsChartData* chart)
{
    if (chart == m_chart)
        return;
    m_chart = chart;
    // Another object holding the very same drawing paints nothing new.
    std::shared_ptr<const AssetInsightsChartInput> input = chart ? chart->input() : nullptr;
    if (input != m_input) {
        // Held separately from the chart object, so painting needs only the input.
        m_input = std::move(input);
        m_dirty = true;
        update();
    }
    emit chartChanged();
}

void AssetInsightsChartPainter::setGridColour(const QColor& colour)
{
    if (colour == m_gridColour)
        return;
    m_gridColour = colour;
    m_dirty = true;
    update();
    emit gridColourChanged();
}

void AssetInsightsChartPainter::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move needs no rebuild, because the scene is laid out from the size alone, in the
    // item's own coordinates.
    if (newGeometry.size() != oldGeometry.size()) {
        m_dirty = true;
        update();
    }
}

QSGNode* AssetInsightsChartPainter::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    if (!m_input) {
        // When null is returned, the old node is this function's to delete.
        delete old;
        return nullptr;
    }
    const bool software = window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    // A missing node is built even when nothing is dirty, as the scene graph may have discarded
    // the earlier one.
    if (!m_dirty && old)
        return old;
    m_dirty = false;
    ++m_scenesBuilt;
    AssetInsightsChartScene scene = insightsChartScene(*m_input, size());
    if (software) {
        // The casts in both branches rely on `old` having been made under the same kind of
        // renderer.
        auto* node = old ? static_cast<ChartPainterNode*>(old) : new ChartPainterNode(window());
        node->area = QRectF(QPointF(), size());
        node->scene = std::move(scene);
        node->input = m_input;
        node->gridColour = m_gridColour;
        // Setting the fields tells the scene graph nothing, so the node has to be marked for it to
        // be drawn again.
        node->markDirty(QSGNode::DirtyMaterial);
        return node;
    }
    auto* node = old ? static_cast<ChartGeometryNode*>(old) : new ChartGeometryNode;
    node->show(triangles(scene, *m_input, m_gridColour));
    return node;
}

} // namespace vantorel
