#include "live_map/history_replay/history_event_strip_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vantorel {

void HistoryEventStripState::show(QList<AssetHistoryRecord> records, HistoryTimeUs start, HistoryTimeUs end)
{
    m_kept.clear();
    for (AssetHistoryRecord& record : records) {
        if (record.time >= start && record.time <= end)
            m_kept.append(std::move(record));
    }
    m_start = start;
    m_end = end;
    emit changed();
}

QVariantList HistoryEventStripState::marks() const
{
    QVariantList out;
    if (m_end - m_start < 1)
        return out;
    const double length = double(m_end - m_start);
    for (const AssetHistoryRecord& record : m_kept)
        out.append(double(record.time - m_start) / length);
    return out;
}

QString HistoryEventStripState::accessibleName() const
{
    return QString::number(m_kept.size()) + QStringLiteral(" matching events on timeline");
}

std::optional<AssetHistoryRecord> HistoryEventStripState::recordAt(double fraction) const
{
    if (m_kept.isEmpty() || !std::isfinite(fraction))
        return std::nullopt;
    const double clamped = std::clamp(fraction, 0.0, 1.0);
    const HistoryTimeUs target = m_start + HistoryTimeUs(std::llround(double(m_end - m_start) * clamped));
    const AssetHistoryRecord* best = nullptr;
    HistoryTimeUs bestDistance = std::numeric_limits<HistoryTimeUs>::max();
    for (const AssetHistoryRecord& record : m_kept) {
        const HistoryTimeUs distance = std::abs(record.time - target);
        if (distance < bestDistance) {
            best = &record;
            bestDistance = distance;
        }
    }
    return *best;
}

void HistoryEventStripState::tap(double x, double width)
{
    if (!(width > 0))
        return;
    if (const auto record = recordAt(x / width))
        emit selected(*record);
}

} // namespace vantorel
