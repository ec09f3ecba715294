#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>

namespace vantorel {

/// One value of a statistics chart: the short text at an axis end, the full sentence read for
/// it, and the value.
struct StatisticsChartPoint
{
    Q_GADGET
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(double value MEMBER value)

public:
    QString label;
    QString detail;
    double value = 0;

    bool operator==(const StatisticsChartPoint&) const = default;
};

/// What a series chart draws in an area of a given size, worked out without painting.
struct StatisticsSeriesShapes
{
    struct Bar
    {
        QRectF rect;
        double opacity = 1;
    };

    /// The five grid lines' heights, top first.
    QList<double> gridLines;
    QList<Bar> bars;
    /// The line's points, in order; empty in bar mode.
    QList<QPointF> line;
    /// Where a dot is drawn: the selected point, or the only one.
    std::optional<QPointF> dot;

    static constexpr double cornerRadius = 2;
    static constexpr double lineWidth = 2.5;
    static constexpr double dotRadius = 4;
    /// The grid colour is on-surface at this opacity.
    static constexpr double gridOpacity = 0.16;

    /// Nothing when there are no values or the area is empty. `selected` is the chart's stored
    /// selection, unclamped: an index past the values highlights nothing.
    static StatisticsSeriesShapes of(const QList<double>& values, QSizeF size, bool bars, std::optional<int> selected,
                                     std::optional<double> maximum);
};

/// A line or bar chart of one series with a tap-to-read value. The selection lasts as long as
/// the chart: a fresh load makes new charts.
class StatisticsSeriesChart : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the statistics sections.")
    Q_PROPERTY(QString key READ key CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool bars READ bars CONSTANT)
    Q_PROPERTY(bool empty READ isEmpty CONSTANT)
    Q_PROPERTY(QList<double> values READ values CONSTANT)
    Q_PROPERTY(double scaleMaximum READ scaleMaximum CONSTANT)
    Q_PROPERTY(bool fixedMaximum READ hasFixedMaximum CONSTANT)
    Q_PROPERTY(QString firstLabel READ firstLabel CONSTANT)
    Q_PROPERTY(QString lastLabel READ lastLabel CONSTANT)
    Q_PROPERTY(QString scaleText READ scaleText CONSTANT)
    /// The chart area's accessible value: "Peak: " and the peak's detail.
    Q_PROPERTY(QString peakText READ peakText CONSTANT)
    /// -1 while nothing is selected.
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged)
    Q_PROPERTY(QString caption READ caption NOTIFY selectionChanged)
    /// The caption is announced on change while a point is selected.
    Q_PROPERTY(bool captionLive READ captionLive NOTIFY selectionChanged)

public:
    static constexpr double areaHeight = 180;
    static constexpr QStringView emptyText = u"No values in this range.";

    StatisticsSeriesChart(QString key, QString title, QList<StatisticsChartPoint> points, bool bars,
                          std::optional<double> maximum, QObject* parent = nullptr);

    QString key() const { return m_key; }
    QString title() const { return m_title; }
    bool bars() const { return m_bars; }
    bool isEmpty() const { return m_points.isEmpty(); }
    const QList<StatisticsChartPoint>& points() const { return m_points; }
    QList<double> values() const;
    std::optional<double> maximum() const { return m_maximum; }
    bool hasFixedMaximum() const { return m_maximum.has_value(); }
    /// The given maximum, else the peak's value; at least 1.
    double scaleMaximum() const;
    QString firstLabel() const;
    QString lastLabel() const;
    QString scaleText() const;
    QString peakText() const;
    /// The point with the largest value, the earliest of equals; -1 without points.
    int peakIndex() const;
    int selectedIndex() const;
    QString caption() const;
    bool captionLive() const { return selectedIndex() >= 0; }

    /// A tap at `x` across an area `width` wide selects the point under it.
    Q_INVOKABLE void tap(double x, double width);

    StatisticsSeriesShapes shapes(QSizeF size) const;

signals:
    void selectionChanged();

private:
    QString m_key;
    QString m_title;
    QList<StatisticsChartPoint> m_points;
    bool m_bars;
    std::optional<double> m_maximum;
    std::optional<int> m_selected;
};

/// Labelled horizontal bars of rates, each filled to its share of the largest.
class StatisticsRateBars : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the statistics sections.")
    /// {"detail", "fraction" (0 to 1)} per point, in order.
    Q_PROPERTY(QVariantList rows READ rows CONSTANT)

public:
    static constexpr double barHeight = 8;
    /// The track is on-surface at this opacity.
    static constexpr double trackOpacity = 0.12;

    explicit StatisticsRateBars(QList<StatisticsChartPoint> points, QObject* parent = nullptr);

    const QList<StatisticsChartPoint>& points() const { return m_points; }
    /// The largest value, at least 1.
    double scale() const;
    QVariantList rows() const;

private:
    QList<StatisticsChartPoint> m_points;
};

/// A weekday-by-hour grid of counts: row 0 is Monday, column the hour.
class StatisticsHeatmap : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the statistics sections.")
    Q_PROPERTY(QString key READ key CONSTANT)
    /// The 168 counts, a weekday's 24 hours after another's.
    Q_PROPERTY(QList<int> counts READ counts CONSTANT)
    Q_PROPERTY(int peak READ peak CONSTANT)
    Q_PROPERTY(QString accessibleLabel READ accessibleLabel CONSTANT)
    Q_PROPERTY(QStringList weekdayLabels READ weekdayLabels CONSTANT)
    Q_PROPERTY(QList<int> axisHours READ axisHours CONSTANT)
    /// -1 while nothing is selected.
    Q_PROPERTY(int selectedWeekday READ selectedWeekday NOTIFY selectionChanged)
    Q_PROPERTY(int selectedHour READ selectedHour NOTIFY selectionChanged)
    Q_PROPERTY(QString caption READ caption NOTIFY selectionChanged)

public:
    using Matrix = std::array<std::array<int, 24>, 7>;

    struct Cell
    {
        QRectF rect;
        double opacity = 0;
    };

    static constexpr double cornerRadius = 2;
    static constexpr double tickWidth = 1;
    static constexpr double tickHeight = 6;
    /// Labels of the hour axis stand this far above its bottom.
    static constexpr double labelLift = 8;

    StatisticsHeatmap(QString key, const Matrix& matrix, QObject* parent = nullptr);

    QString key() const { return m_key; }
    const Matrix& matrix() const { return m_matrix; }
    QList<int> counts() const;
    /// The largest count; 0 when all are 0.
    int peak() const;
    QString accessibleLabel() const;
    static QStringList weekdayLabels();
    /// The hours the axis names: 0, 6, 12, 18 and 23.
    static QList<int> axisHours();
    int selectedWeekday() const { return m_selected ? m_selected->first : -1; }
    int selectedHour() const { return m_selected ? m_selected->second : -1; }
    QString caption() const;

    /// The text scale of the rows: the platform's scaling of 14-point text over 14, kept to 1 to 2.5.
    Q_INVOKABLE static double textScale(double scaledFourteen);
    /// Row height and label column width at a text scale from textScale().
    Q_INVOKABLE static double rowHeight(double scale) { return 28 * scale; }
    Q_INVOKABLE static double labelColumnWidth(double scale) { return 40 * scale; }
    /// The left edge of an hour label `labelWidth` wide, centred on its hour but kept inside.
    Q_INVOKABLE static double axisLabelX(int hour, double width, double labelWidth);
    Q_INVOKABLE static double axisTickX(int hour, double width);

    /// A tap at (x, y) in a grid `width` wide whose rows are `rowHeight` high.
    Q_INVOKABLE void tap(double x, double y, double width, double rowHeight);

    /// The 7 × 24 cells to fill in an area of `size`, row by row.
    QList<Cell> cells(QSizeF size) const;

signals:
    void selectionChanged();

private:
    QString m_key;
    Matrix m_matrix;
    std::optional<std::pair<int, int>> m_selected;
};

} // namespace vantorel

Q_DECLARE_METATYPE(vantorel::StatisticsChartPoint)
