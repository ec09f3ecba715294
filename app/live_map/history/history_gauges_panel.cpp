/*
 * Works out the gauge readings at a replay time and turns them into tile maps for the view. A
 * build lists the history's records and CAN messages by the time they count from, finds how many
 * lie at or before the asked time, and brings a cached gauge state to that point by merging or by
 * a full replay. A state made for the opening time can be handed to the panel, whose next build
 * goes on from that cache. History times are in microseconds, while the tile footers get
 * milliseconds.
 */
#include "live_map/history/history_gauges_panel.h"

#include "live_map/gauges/gauge_tiles.h"
#include "live_map/history_data/history_panels.h"
#include "live_map/history_data/history_trip_metrics.h"

#include <algorithm>
#include <limits>

namespace vantorel {

// A time equal to `time` counts as reached: for times 10, 20, 20, 30 and time 20 the result is 3.
qsizetype history_panels::upperBound(const QList<HistoryTimeUs>& times, HistoryTimeUs time)
{
    return std::upper_bound(times.begin(), times.end(), time) - times.begin();
}

void HistoryGaugesPanelState::build(const AssetHistory& history, const Json& assetData,
                                    std::optional<HistoryTimeUs> time)
{
    m_time = time;
    m_visible.clear();
    // Leaves the cached state and its bound in place, so a later build with a time can still go on
    // from them.
    if (!time)
        return;
    const Json analogue = assetData.is_object() && assetData.contains("analogue_inputs") ? assetData["analogue_inputs"]
                                                                                          : Json();
    // The kept pointers serve as identity and are not read through. The count starts at -1, which
    // no list has, so the first build with a time fills the readings even when the history is
    // empty.
    const bool sameHistory = m_records == history.records().constData() && m_recordCount == history.records().size()
                             && m_can == history.canRecords().constData();
    if (!sameHistory || analogue != m_analogueInputs) {
        m_records = history.records().constData();
        m_recordCount = history.records().size();
        m_can = history.canRecords().constData();
        m_analogueInputs = analogue;
        const QList<AssetHistoryRecord>& records = history.records();
        m_readings.clear();
        m_readings.reserve(records.size() + history.canRecords().size());
        // A record with time 100 and device time 90 counts from 100 but takes effect at 90, so it
        // can arrive after a reading it has to precede in effect.
        for (qsizetype i = 0; i < records.size(); ++i)
            m_readings.append({std::max(records[i].time, records[i].deviceTime()), records[i].deviceTime(), i});
        // Positions run on from the records: with 5 records, the CAN message at index 2 gets
        // position 7.
        for (qsizetype i = 0; i < history.canRecords().size(); ++i)
            m_readings.append({history.canRecords()[i].time, history.canRecords()[i].time, records.size() + i});
        std::stable_sort(m_readings.begin(), m_readings.end(),
                         [](const Reading& a, const Reading& b) { return a.counts < b.counts; });
        // The old bound may happen to equal the new one, so dropping the state is what forces a
        // replay over the new readings.
        m_gaugeState.reset();
    }
    const qsizetype bound = std::upper_bound(m_readings.cbegin(), m_readings.cend(), *time,
                                             [](HistoryTimeUs t, const Reading& r) { return t < r.counts; })
                            - m_readings.cbegin();
    if (!m_gaugeState || bound != m_bound) {
        // Forward, the readings that came in are merged in effect order when every one of them
        // takes effect after the last one merged; a full replay would put them in that place too.
        bool merged = false;
        if (m_gaugeState && bound > m_bound) {
            QList<Reading> added(m_readings.cbegin() + m_bound, m_readings.cbegin() + bound);
            std::sort(added.begin(), added.end(), [](const Reading& a, const Reading& b) {
                return a.effective != b.effective ? a.effective < b.effective : a.position < b.position;
            });
            // Say a reading with effect time 95 is merged and the next one counts from 100 but
            // takes effect at 90. The pair for 90 is not greater than the one for 95, so merging
            // would apply it too late, and the history is replayed instead. Equal effect times are
            // decided by position.
            if (std::pair(added.first().effective, added.first().position) > m_lastMerged) {
                const Json* inputs = m_analogueInputs.is_null() ? nullptr : &m_analogueInputs;
                for (const Reading& reading : std::as_const(added))
                    history.mergeGaugeReading(*m_gaugeState, reading.position, inputs);
                m_lastMerged = {added.last().effective, added.last().position};
                merged = true;
                ++m_merges;
            }
        }
        if (!merged) {
            m_gaugeState = history.gaugeStateAt(*time, assetData);
            ++m_replays;
            // Starts below any real reading, so that after a replay with nothing in reach the
            // first readings to come in can still be merged.
            m_lastMerged = {std::numeric_limits<HistoryTimeUs>::min(), -1};
            for (qsizetype i = 0; i < bound; ++i)
                m_lastMerged = std::max(m_lastMerged, std::pair(m_readings[i].effective, m_readings[i].position));
        }
        m_bound = bound;
    }
    // Runs even when the state was reused, because what is visible also depends on the time
    // itself.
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

// Stays empty without a time, so it does not appear together with `emptyText`.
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

HistoryGaugesPanelState historyGaugesAtOpening(const HistoryViewWorkInput& input, const Json& assetData)
{
    const QList<AssetHistoryRecord>& records = input.history.records();
    const std::optional<qsizetype> selected = input.selectedRecord;
    // A missing or out-of-range selection becomes a null record, and `panelTime` then has the
    // replay time and the history to go by.
    const AssetHistoryRecord* record =
        selected && *selected >= 0 && *selected < records.size() ? &records[*selected] : nullptr;
    HistoryGaugesPanelState state;
    state.build(input.history, assetData, history_panels::panelTime(input.history, input.replayTime, record));
    return state;
}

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
    // These two comparisons cover the other texts as well: `emptyText` depends on whether there is
    // a time, as the hint does, and `noGaugesText` on that and on whether there are tiles.
    if (tiles == m_tiles && hint == m_hint)
        return;
    m_tiles = std::move(tiles);
    m_hint = hint;
    emit changed();
}

} // namespace vantorel
