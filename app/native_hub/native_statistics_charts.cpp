#include "native_hub/native_statistics_charts.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace vantorel {

namespace {

QString eventsOfCount(int count)
{
    return QString::number(count) + QStringLiteral(" events");
}

} // namespace

StatisticsSeriesShapes StatisticsSeriesShapes::of(const QList<double>& values, QSizeF size, bool bars,
                                                  std::optional<int> selected, std::optional<double> maximum)
{
    StatisticsSeriesShapes shapes;
    const double w = size.width();
    const double fullHeight = size.height();
    if (values.isEmpty() || !(w > 0) || !(fullHeight > 0))
        return shapes;
    double max = 1;
    if (maximum)
        max = std::max(*maximum, 1.0);
    else
        for (const double value : values)
            max = std::max(max, value);
    const double h = fullHeight - 8;
    for (int i = 0; i <= 4; ++i)
        shapes.gridLines.append(8 + i * (h - 8) / 4);
    const qsizetype n = values.size();
    const double step = w / double(n);
    for (qsizetype i = 0; i < n; ++i) {
        const double y = h - values.at(i) / max * (h - 8);
        if (bars) {
            const double left = double(i) * step + 1;
            const double right = double(i + 1) * step - 1;
            shapes.bars.append({QRectF(QPointF(left, y), QPointF(right, h)), selected == i ? 1.0 : 0.75});
            continue;
        }
        const QPointF point((double(i) + 0.5) * step, y);
        shapes.line.append(point);
        if (selected == i || n == 1)
            shapes.dot = point;
    }
    return shapes;
}

StatisticsSeriesChart::StatisticsSeriesChart(QString key, QString title, QList<StatisticsChartPoint> points, bool bars,
                                             std::optional<double> maximum, QObject* parent)
    : QObject(parent)
    , m_key(std::move(key))
    , m_title(std::move(title))
    , m_points(std::move(points))
    , m_bars(bars)
    , m_maximum(maximum)
{ }

QList<double> StatisticsSeriesChart::values() const
{
    QList<double> values;
    values.reserve(m_points.size());
    for (const StatisticsChartPoint& point : m_points)
        values.append(point.value);
    return values;
}

int StatisticsSeriesChart::peakIndex() const
{
    int peak = -1;
    for (int i = 0; i < m_points.size(); ++i)
        if (peak < 0 || m_points.at(i).value > m_points.at(peak).value)
            peak = i;
    return peak;
}

double StatisticsSeriesChart::scaleMaximum() const
{
    const int peak = peakIndex();
    const double top = m_maximum ? *m_maximum : peak >= 0 ? m_points.at(peak).value : 0;
    return std::max(top, 1.0);
}

QString StatisticsSeriesChart::firstLabel() const
{
    return m_points.isEmpty() ? QString() : m_points.constFirst().label;
}

QString StatisticsSeriesChart::lastLabel() const
{
    return m_points.isEmpty() ? QString() : m_points.constLast().label;
}

QString StatisticsSeriesChart::scaleText() const
{
    return QStringLiteral("Scale: 0–") + QString::number(scaleMaximum(), 'f', 0) + QStringLiteral(" events");
}

QString StatisticsSeriesChart::peakText() const
{
    const int peak = peakIndex();
    return peak < 0 ? QString() : QStringLiteral("Peak: ") + m_points.at(peak).detail;
}

int StatisticsSeriesChart::selectedIndex() const
{
    if (!m_selected || m_points.isEmpty())
        return -1;
    return std::clamp(*m_selected, 0, int(m_points.size()) - 1);
}

QString StatisticsSeriesChart::caption() const
{
    if (m_points.isEmpty())
        return QString();
    const int selected = selectedIndex();
    if (selected >= 0)
        return m_points.at(selected).detail;
    return peakText() + QStringLiteral(". Tap the chart for a value.");
}

void StatisticsSeriesChart::tap(double x, double width)
{
    if (m_points.isEmpty() || !(width > 0))
        return;
    const int n = int(m_points.size());
    const double at = std::floor(x / width * n);
    const int index = std::isfinite(at) ? int(std::clamp(at, 0.0, double(n - 1))) : 0;
    m_selected = index;
    emit selectionChanged();
}

StatisticsSeriesShapes StatisticsSeriesChart::shapes(QSizeF size) const
{
    return StatisticsSeriesShapes::of(values(), size, m_bars, m_selected, m_maximum);
}

StatisticsRateBars::StatisticsRateBars(QList<StatisticsChartPoint> points, QObject* parent)
    : QObject(parent)
    , m_points(std::move(points))
{ }

double StatisticsRateBars::scale() const
{
    double scale = 1;
    for (const StatisticsChartPoint& point : m_points)
        scale = std::max(scale, point.value);
    return scale;
}

QVariantList StatisticsRateBars::rows() const
{
    const double of = scale();
    QVariantList rows;
    for (const StatisticsChartPoint& point : m_points)
        rows.append(QVariantMap{{QStringLiteral("detail"), point.detail},
                                {QStringLiteral("fraction"), std::clamp(point.value / of, 0.0, 1.0)}});
    return rows;
}

StatisticsHeatmap::StatisticsHeatmap(QString key, const Matrix& matrix, QObject* parent)
    : QObject(parent)
    , m_key(std::move(key))
    , m_matrix(matrix)
{ }

QList<int> StatisticsHeatmap::counts() const
{
    QList<int> counts;
    counts.reserve(7 * 24);
    for (const auto& row : m_matrix)
        for (const int count : row)
            counts.append(count);
    return counts;
}

int StatisticsHeatmap::peak() const
{
    int peak = 0;
    for (const auto& row : m_matrix)
        for (const int count : row)
            peak = std::max(peak, count);
    return peak;
}

QString StatisticsHeatmap::accessibleLabel() const
{
    return QStringLiteral("Weekday and hour event heatmap. Peak cell: ") + eventsOfCount(peak()) + QLatin1Char('.');
}

QStringList StatisticsHeatmap::weekdayLabels()
{
    return {QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"), QStringLiteral("Thu"),
            QStringLiteral("Fri"), QStringLiteral("Sat"), QStringLiteral("Sun")};
}

QList<int> StatisticsHeatmap::axisHours()
{
    return {0, 6, 12, 18, 23};
}

QString StatisticsHeatmap::caption() const
{
    if (!m_selected)
        return QStringLiteral("Darker or brighter cells mean more events. Tap a cell for its count.");
    const auto [weekday, hour] = *m_selected;
    return weekdayLabels().at(weekday) + QLatin1Char(' ') + QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'))
        + QStringLiteral(":00 · ") + eventsOfCount(m_matrix.at(weekday).at(hour));
}

double StatisticsHeatmap::textScale(double scaledFourteen)
{
    const double scale = scaledFourteen / 14;
    return std::isfinite(scale) ? std::clamp(scale, 1.0, 2.5) : 1.0;
}

double StatisticsHeatmap::axisLabelX(int hour, double width, double labelWidth)
{
    const double left = axisTickX(hour, width) - labelWidth / 2;
    return std::max(0.0, std::min(left, width - labelWidth));
}

double StatisticsHeatmap::axisTickX(int hour, double width)
{
    return (hour + 0.5) / 24 * width;
}

void StatisticsHeatmap::tap(double x, double y, double width, double rowHeight)
{
    if (!(width > 0) || !(rowHeight > 0))
        return;
    const auto clampFloor = [](double value, int last) {
        const double at = std::floor(value);
        return std::isfinite(at) ? int(std::clamp(at, 0.0, double(last))) : 0;
    };
    m_selected = std::pair(clampFloor(y / rowHeight, 6), clampFloor(x / width * 24, 23));
    emit selectionChanged();
}

QList<StatisticsHeatmap::Cell> StatisticsHeatmap::cells(QSizeF size) const
{
    const double w = size.width();
    const double h = size.height();
    const double top = std::max(peak(), 1);
    const QSizeF cell(std::max(0.0, w / 24 - 2), std::max(0.0, h / 7 - 2));
    QList<Cell> cells;
    cells.reserve(7 * 24);
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 24; ++j)
            cells.append(
                {QRectF(QPointF(j * w / 24 + 1, i * h / 7 + 1), cell), 0.07 + 0.93 * m_matrix.at(i).at(j) / top});
    return cells;
}

} // namespace vantorel
