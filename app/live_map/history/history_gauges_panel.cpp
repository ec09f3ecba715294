#include "live_map/history/history_gauges_panel.h"

#include "live_map/gauges/gauge_tiles.h"
#include "live_map/history/history_trip_metrics.h"

#include <algorithm>

namespace vantorel {

qsizetype history_panels::upperBound(const QList<HistoryTimeUs>& times, HistoryTimeUs time)
{
    return std::upper_bound(times.begin(), times.end(), time) - times.begin();
}

void HistoryGaugesPanelState::build(const AssetHistory& history, const Json& assetData,
                                    std::optional<HistoryTimeUs> time)
{
    m_time = time;
    m_visible.clear();
    if (!time)
        return;
    const Json analogue = assetData.is_object() && assetData.contains("analogue_inputs") ? assetData["analogue_inputs"]
                                                                                          : Json();
    const bool sameHistory = m_records == history.records().constData() && m_recordCount == history.records().size()
                             && m_can == history.canRecords().constData();
    if (!sameHistory || analogue != m_analogueInputs) {
        m_records = history.records().constData();
        m_recordCount = history.records().size();
        m_can = history.canRecords().constData();
        m_analogueInputs = analogue;
        m_recordTimes.clear();
        m_recordTimes.reserve(history.records().size());
        for (const AssetHistoryRecord& record : history.records())
            m_recordTimes.append(std::max(record.time, record.deviceTime()));
        std::sort(m_recordTimes.begin(), m_recordTimes.end());
        m_canTimes.clear();
        m_canTimes.reserve(history.canRecords().size());
        for (const AssetHistoryCanRecord& record : history.canRecords())
            m_canTimes.append(record.time);
        m_gaugeState.reset();
    }
    const qsizetype recordBound = history_panels::upperBound(m_recordTimes, *time);
    const qsizetype canBound = history_panels::upperBound(m_canTimes, *time);
    if (!m_gaugeState || recordBound != m_recordBound || canBound != m_canBound) {
        m_gaugeState = history.gaugeStateAt(*time, assetData);
        ++m_replays;
        m_recordBound = recordBound;
        m_canBound = canBound;
    }
    m_visible = m_gaugeState->visible(GaugeLayout{}, *time / 1000);
}

QString HistoryGaugesPanelState::emptyText() const
{
    return m_time ? QString() : QStringLiteral("No historical readings in this range.");
}

QString HistoryGaugesPanelState::readingsHint(const QTimeZone& zone) const
{
    if (!m_time)
        return QString();
    return QStringLiteral("Readings at ") + history_panels::dateTime(*m_time, zone)
           + QStringLiteral(". Move the replay timeline to inspect a different time.");
}

QString HistoryGaugesPanelState::noGaugesText() const
{
    return m_time && m_visible.isEmpty() ? QStringLiteral("No gauge readings at or before this time.") : QString();
}

QString HistoryGaugesPanelState::footnote()
{
    return QStringLiteral("Speed and engine gauges follow the asset’s activity at the replay time. Fuel, voltage and "
                          "totals stay available while parked. Held readings keep their original timestamp.");
}

HistoryGaugesPanel::HistoryGaugesPanel(QObject* parent)
    : QObject(parent)
{ }

void HistoryGaugesPanel::build(const AssetHistory& history, const Json& assetData, std::optional<HistoryTimeUs> time,
                               const QTimeZone& zone)
{
    m_state.build(history, assetData, time);
    QVariantList tiles;
    const qint64 nowMs = time ? *time / 1000 : 0;
    for (const GaugeValue& value : m_state.visible())
        tiles.append(QVariantMap{{"key", value.key},
                                 {"label", value.label},
                                 {"reading", gauge_tiles::readingWithUnit(value)},
                                 {"footer", gauge_tiles::footer(value, nowMs)},
                                 {"warning", value.warning()}});
    const QString hint = m_state.readingsHint(zone);
    if (tiles == m_tiles && hint == m_hint)
        return;
    m_tiles = std::move(tiles);
    m_hint = hint;
    emit changed();
}

} // namespace vantorel
