#pragma once

#include <QColor>
#include <QDate>
#include <QLineF>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace vantorel {

struct AssetInsightsChartPoint
{
    QDate date;
    /// One per series, in series order; none for a series without a reading.
    QList<std::optional<double>> values;
};

/// What a day chart of the insights tab draws: one slot per calendar day from `from` to `to`,
/// a line through the first series or all series stacked as bars.
struct AssetInsightsChartInput
{
    QString description;
    QDate from;
    QDate to;
    QList<AssetInsightsChartPoint> points;
    QList<QColor> colours;
    QStringList seriesLabels;
    std::function<QString(double)> formatValue;
    bool line = true;
    /// The top of the scale; none derives it from the data.
    std::optional<double> maxValue;
};

/// The shapes of one painting of a chart, in the item's pixels.
struct AssetInsightsChartScene
{
    struct Bar
    {
        QRectF rect;
        int series = 0;
    };
    QList<QLineF> grid;
    QList<QLineF> segments;
    QList<QPointF> dots;
    QList<Bar> bars;
};

/// The shapes of `input` on a canvas of `size`; nothing on a canvas 8 px or less either way.
AssetInsightsChartScene insightsChartScene(const AssetInsightsChartInput& input, QSizeF size);
/// The tooltip of every day column, oldest first; empty when `to` is before `from`.
QStringList insightsChartDayMessages(const AssetInsightsChartInput& input);
/// Paints `scene` with the series colours of `input` and the grid in `gridColour`.
void paintInsightsChart(QPainter& painter, const AssetInsightsChartScene& scene, const AssetInsightsChartInput& input,
                        const QColor& gridColour);

inline constexpr double insightsChartHeight = 140;
inline constexpr double insightsChartInset = 4;

/// One chart of an answer, as the view reads it.
class AssetInsightsChartData : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the insights tab.")
    Q_PROPERTY(QString description READ description CONSTANT)
    /// One tooltip per day column, oldest first.
    Q_PROPERTY(QStringList dayMessages READ dayMessages CONSTANT)
    Q_PROPERTY(bool empty READ empty CONSTANT)

public:
    explicit AssetInsightsChartData(AssetInsightsChartInput input, QObject* parent = nullptr);

    QString description() const { return m_input->description; }
    QStringList dayMessages() const { return m_dayMessages; }
    bool empty() const { return m_dayMessages.isEmpty(); }
    const std::shared_ptr<const AssetInsightsChartInput>& input() const { return m_input; }

private:
    std::shared_ptr<const AssetInsightsChartInput> m_input;
    QStringList m_dayMessages;
};

/// Draws a chart's grid, line and dots or stacked bars in one scene-graph node: triangles where
/// the scene graph draws on a GPU, the window's painter where it draws in software.
class AssetInsightsChartPainter : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantorel::AssetInsightsChartData* chart READ chart WRITE setChart NOTIFY chartChanged)
    Q_PROPERTY(QColor gridColour READ gridColour WRITE setGridColour NOTIFY gridColourChanged)

public:
    explicit AssetInsightsChartPainter(QQuickItem* parent = nullptr);

    AssetInsightsChartData* chart() const { return m_chart; }
    void setChart(AssetInsightsChartData* chart);
    QColor gridColour() const { return m_gridColour; }
    void setGridColour(const QColor& colour);
    /// Scenes built so far: a new chart, colour or size builds one, anything else does not.
    int scenesBuilt() const { return m_scenesBuilt; }

signals:
    void chartChanged();
    void gridColourChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    QPointer<AssetInsightsChartData> m_chart;
    std::shared_ptr<const AssetInsightsChartInput> m_input;
    QColor m_gridColour;
    bool m_dirty = true;
    int m_scenesBuilt = 0;
};

} // namespace vantorel
