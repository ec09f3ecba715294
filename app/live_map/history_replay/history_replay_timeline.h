#pragma once

#include "core/json.h"
#include "live_map/history_data/asset_history.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace vantorel {

/// What an asset was doing over a stretch of its history, in legend order.
enum class HistoryReplayActivityType {
    ignition,
    movement,
    stopped,
    stop,
    unknown
};

/// "HistoryReplayActivityType." and the value's name.
QString historyReplayActivityTypeText(HistoryReplayActivityType type);
/// The short name the legend, its tooltip and the replay time show.
QString historyReplayActivityLabel(HistoryReplayActivityType type);
QColor historyReplayActivityColour(HistoryReplayActivityType type);
/// Every value in legend order.
QList<HistoryReplayActivityType> historyReplayActivityTypes();

struct HistoryReplayBand
{
    HistoryTimeUs start = 0;
    HistoryTimeUs end = 0;
    HistoryReplayActivityType type = HistoryReplayActivityType::unknown;

    friend bool operator==(const HistoryReplayBand&, const HistoryReplayBand&) = default;
};

/// The activity bands of a history from its first to its last record: contiguous, in time order,
/// no two neighbours of one type. Immutable.
class HistoryReplayTimeline
{
public:
    HistoryReplayTimeline() = default;

    /// From the history alone, or with the analysis reply's "trips" section standing in for the
    /// trips found in the records when it is ready and whole. Texts without a zone are local
    /// times in `zone`.
    static HistoryReplayTimeline fromHistory(const AssetHistory& history, const Json* analysis = nullptr,
                                             const QTimeZone& zone = QTimeZone::systemTimeZone());

    std::optional<HistoryTimeUs> start() const { return m_start; }
    std::optional<HistoryTimeUs> end() const { return m_end; }
    const QList<HistoryReplayBand>& bands() const { return m_bands; }

    /// A band's start belongs to it and its end to the next band; the span's end to the last.
    HistoryReplayActivityType activityAt(HistoryTimeUs time) const;

private:
    std::optional<HistoryTimeUs> m_start;
    std::optional<HistoryTimeUs> m_end;
    QList<HistoryReplayBand> m_bands;
};

namespace history_replay_timeline {
/// A trip or halt interval before the bands are swept out of them.
struct Interval
{
    HistoryTimeUs start = 0;
    HistoryTimeUs end = 0;
    HistoryReplayActivityType type = HistoryReplayActivityType::unknown;
};

/// The analysis's trips, or none when the section is missing, not ready, truncated, miscounted
/// or holds one item that does not read.
std::optional<QList<Interval>> reportTrips(const Json* analysis, const QTimeZone& zone);
/// Bands over [start, end]: overlaps resolve as stop, stopped, movement, ignition; bare time is
/// unknown.
QList<HistoryReplayBand> sweep(const QList<Interval>& intervals, HistoryTimeUs start, HistoryTimeUs end);
/// Great-circle metres between two positioned records.
double distanceMetres(const AssetHistoryRecord& a, const AssetHistoryRecord& b);
} // namespace history_replay_timeline

} // namespace vantorel
