#pragma once

#include "live_map/client/asset_history_window.h"
#include "live_map/history_data/asset_history.h"

#include <QList>

#include <optional>

namespace vantorel {

/// One refuel: a rise of the CAN fuel level from its low point to its peak.
struct HistoryRefuelEvent
{
    /// The rise's start among the index's fuel readings.
    qsizetype startIndex = 0;
    HistoryTimeUs start = 0;
    /// The peak, when the refuel is shown.
    HistoryTimeUs end = 0;
    double litresBefore = 0;
    double litresAfter = 0;
    double litresAdded = 0;
    /// The positioned record nearest the peak, which places the refuel on the map.
    std::optional<AssetHistoryRecord> record;
};

/// The refuels of one history found in its CAN fuel levels, with the tank capacity estimated from
/// readings that also give the level in percent. Built once per history; never changes.
class HistoryRefuelIndex
{
public:
    explicit HistoryRefuelIndex(const AssetHistory& history);

    const QList<HistoryRefuelEvent>& events() const { return m_events; }
    std::optional<double> tankCapacityLitres() const { return m_capacity; }
    /// The events that end within the window; none when its end is not after its start.
    QList<HistoryRefuelEvent> inWindow(const AssetHistoryWindow& window) const;

private:
    QList<HistoryRefuelEvent> m_events;
    std::optional<double> m_capacity;
};

namespace history_refuels {
/// A CAN field's "value": a number, or the number that starts its text; none otherwise.
std::optional<double> fieldValue(const AssetHistoryCanRecord& record, const char* name);
} // namespace history_refuels

} // namespace vantorel
