#pragma once

#include "live_map/history_data/asset_history.h"
#include "live_map/history_graph/history_graph_window_controller.h"

#include <QList>
#include <QString>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace vantorel {

/// One point of a graph: a time and a value, NaN for a gap (a missing or unusable reading).
struct HistoryChartPoint
{
    HistoryTimeUs time = 0;
    double value = std::numeric_limits<double>::quiet_NaN();

    bool hasValue() const { return !std::isnan(value); }
    bool operator==(const HistoryChartPoint& other) const
    {
        return time == other.time && (hasValue() ? value == other.value : !other.hasValue());
    }
};

/// Minimum, maximum, sample average and count of the valued points of one window.
struct HistoryChartStatistics
{
    std::optional<double> minimum;
    std::optional<double> maximum;
    std::optional<double> average;
    qint64 count = 0;

    bool operator==(const HistoryChartStatistics&) const = default;
};

/// One plottable series: one point per record of its source (the history's records, or its CAN
/// records), gaps included. Stored column-wise over times shared by every series of the same
/// source; a CAN series keeps only the records that carry its field, every other record of the
/// source reads as a gap. Its drawing points and window statistics are cached (five of each).
class HistoryChartSeries
{
public:
    using Times = std::shared_ptr<const std::vector<HistoryTimeUs>>;

    /// A value per time (NaN for a gap).
    HistoryChartSeries(QString name, QString unit, Times times, std::vector<double> values);
    /// Values only at the ascending `indexes` into `times`; the rest are gaps.
    HistoryChartSeries(QString name, QString unit, Times times, std::vector<quint32> indexes,
                       std::vector<double> values);

    const QString& name() const { return m_name; }
    const QString& unit() const { return m_unit; }
    bool isSparse() const { return m_sparse; }
    /// Points of the one-point-per-record form.
    qsizetype size() const { return qsizetype(m_times->size()); }
    HistoryChartPoint point(qsizetype index) const;
    /// The whole one-point-per-record form (tests and small series).
    QList<HistoryChartPoint> points() const;

    std::optional<double> minimum() const { return m_all.minimum; }
    std::optional<double> maximum() const { return m_all.maximum; }
    std::optional<double> average() const { return m_all.average; }
    qint64 count() const { return m_all.count; }

    /// The points from `start` to `start + duration` (ends included) reduced for a graph
    /// `width` pixels wide.
    QList<HistoryChartPoint> drawingPoints(int width, HistoryTimeUs start, qint64 duration) const;
    /// The valued points from `start` to `end`, ends included.
    HistoryChartStatistics statistics(HistoryTimeUs start, HistoryTimeUs end) const;
    /// The point of [`start`, `end`] nearest `time` (the earlier on a tie; the window's first or
    /// last when `time` lies outside its points), gaps included; none for a window without points.
    std::optional<HistoryChartPoint> nearestSample(HistoryTimeUs time, HistoryTimeUs start, HistoryTimeUs end) const;

private:
    /// The first index at or after `time`, and the first after it.
    qsizetype lowerBound(HistoryTimeUs time) const;
    qsizetype upperBound(HistoryTimeUs time) const;
    HistoryChartStatistics computeStatistics(qsizetype first, qsizetype end) const;
    /// drawingPoints()'s reduction of the dense points [`first`, `end`).
    void reduceDense(QList<HistoryChartPoint>& out, int width, HistoryTimeUs start, qint64 duration, qsizetype first,
                     qsizetype end) const;

    QString m_name;
    QString m_unit;
    Times m_times;
    bool m_sparse = false;
    std::vector<quint32> m_indexes;
    std::vector<double> m_values;
    HistoryChartStatistics m_all;

    struct DrawingEntry
    {
        qint64 duration;
        HistoryTimeUs start;
        int width;
        QList<HistoryChartPoint> points;
    };
    struct StatisticsEntry
    {
        HistoryTimeUs start;
        HistoryTimeUs end;
        HistoryChartStatistics statistics;
    };
    mutable QList<DrawingEntry> m_drawingCache;
    mutable QList<StatisticsEntry> m_statisticsCache;
};

using HistoryChartSeriesList = QList<std::shared_ptr<const HistoryChartSeries>>;

/// The series of a history: the records' ten numeric fields (voltages above 100 read as
/// millivolts), then one per decoded CAN field ("CAN · " and the field's name) with its unusable
/// readings as gaps; only series with at least one value.
HistoryChartSeriesList historySeries(const AssetHistory& history);

/// The reduction of a window's points for a graph `width` pixels wide: unchanged up to four
/// points a pixel, else per pixel column its first, lowest, highest and last point; every gap is
/// kept and splits its column.
QList<HistoryChartPoint> historyChartBuckets(const QList<HistoryChartPoint>& points, int width, HistoryTimeUs start,
                                             qint64 duration);

/// From the earliest to the latest of every series' first and last point and the history's
/// first and last record.
std::optional<HistoryGraphWindow> historyGraphFullWindow(const HistoryChartSeriesList& series,
                                                         const AssetHistory& history);

namespace history_chart {

/// Walks points in order and reduces them as historyChartBuckets() does, once the caller has
/// found that there are more than four points a pixel.
class BucketReducer
{
public:
    BucketReducer(QList<HistoryChartPoint>& out, int width, HistoryTimeUs start, qint64 duration)
        : m_out(out), m_width(width), m_start(start), m_duration(double(duration))
    {
    }

    void add(HistoryChartPoint point)
    {
        if (!point.hasValue()) {
            close();
            m_out.append(point);
            m_hasPrevious = false;
            return;
        }
        const qint64 index = qint64(std::floor(double(point.time - m_start) / m_duration * m_width));
        if (m_hasPrevious && index != m_previous)
            close();
        m_previous = index;
        m_hasPrevious = true;
        if (m_size == 0) {
            m_first = m_low = m_high = point;
            m_lowAt = m_highAt = 0;
        } else {
            if (point.value <= m_low.value) {
                m_low = point;
                m_lowAt = m_size;
            }
            if (point.value >= m_high.value) {
                m_high = point;
                m_highAt = m_size;
            }
        }
        m_last = point;
        ++m_size;
    }

    void close()
    {
        if (m_size == 0)
            return;
        // First, lowest, highest and last, each once, in series order.
        struct Pick
        {
            qsizetype at;
            HistoryChartPoint point;
        };
        Pick picks[4] = {{0, m_first}, {m_lowAt, m_low}, {m_highAt, m_high}, {m_size - 1, m_last}};
        std::sort(std::begin(picks), std::end(picks), [](const Pick& a, const Pick& b) { return a.at < b.at; });
        qsizetype previous = -1;
        for (const Pick& pick : picks) {
            if (pick.at != previous)
                m_out.append(pick.point);
            previous = pick.at;
        }
        m_size = 0;
    }

private:
    QList<HistoryChartPoint>& m_out;
    int m_width;
    HistoryTimeUs m_start;
    double m_duration;
    bool m_hasPrevious = false;
    qint64 m_previous = 0;
    qsizetype m_size = 0;
    HistoryChartPoint m_first, m_low, m_high, m_last;
    qsizetype m_lowAt = 0, m_highAt = 0;
};

/// Ten numeric record keys with their series names and units, in series order.
struct RecordSeriesKey
{
    const char* key;
    const char* name;
    const char* unit;
};
const std::vector<RecordSeriesKey>& recordSeriesKeys();

/// The two halves of historySeries(): the records' series and the CAN fields' series.
HistoryChartSeriesList recordSeries(const QList<AssetHistoryRecord>& records);
HistoryChartSeriesList canSeries(const QList<AssetHistoryCanRecord>& records);

} // namespace history_chart

} // namespace vantorel
