#pragma once

#include "core/json.h"
#include "live_map/gauges/live_gauge_state.h"
#include "live_map/history/history_view_work.h"
#include "live_map/history_data/asset_history.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vantorel {

namespace history_panels {
/// How many of the ascending `times` lie at or before `time`.
qsizetype upperBound(const QList<HistoryTimeUs>& times, HistoryTimeUs time);
} // namespace history_panels

/// The historical gauges at the replay time. The gauge state changes only when a record or a CAN
/// message enters or leaves the part at or before the replay time, so moving between two
/// readings costs a binary search; moving forward merges the readings that came in from the
/// cached state, and only a move back, or a reading that took effect before one already merged,
/// replays the history from its start.
class HistoryGaugesPanelState
{
public:
    /// `assetData` is the live asset's data map, handed to the replay.
    void build(const AssetHistory& history, const Json& assetData, std::optional<HistoryTimeUs> time);

    /// "No historical readings in this range." without a replay time, else empty.
    QString emptyText() const;
    /// "Readings at …. Move the replay timeline…", or empty without a replay time.
    QString readingsHint(const QTimeZone& zone) const;
    /// "No gauge readings at or before this time." when a time shows no gauge, else empty.
    QString noGaugesText() const;
    static QString footnote();

    const QList<GaugeValue>& visible() const { return m_visible; }
    /// The cached state, or null before the first build with a time.
    const LiveGaugeState* gaugeState() const { return m_gaugeState ? &*m_gaugeState : nullptr; }
    /// How many times the history was replayed into a gauge state from its start.
    int replays() const { return m_replays; }
    /// How many moves forward merged into the cached state.
    int merges() const { return m_merges; }

private:
    const AssetHistoryRecord* m_records = nullptr;
    qsizetype m_recordCount = -1;
    const AssetHistoryCanRecord* m_can = nullptr;
    Json m_analogueInputs;
    /// Every reading by the time it counts from (a record at the later of its record and device
    /// time), with the time it takes effect and its place (CAN records after the records).
    struct Reading
    {
        HistoryTimeUs counts;
        HistoryTimeUs effective;
        qsizetype position;
    };
    QList<Reading> m_readings;
    qsizetype m_bound = -1;
    /// The last reading merged in effect order, once a state is cached.
    std::pair<HistoryTimeUs, qsizetype> m_lastMerged{0, -1};
    std::optional<LiveGaugeState> m_gaugeState;
    std::optional<HistoryTimeUs> m_time;
    QList<GaugeValue> m_visible;
    int m_replays = 0;
    int m_merges = 0;
};

/// The gauges' state at the time a screen opens its history at (the replay's first time or the
/// record its cursor chose): what the gauges view's work makes on the pool.
HistoryGaugesPanelState historyGaugesAtOpening(const HistoryViewWorkInput& input, const Json& assetData);

/// The gauges view over its state: the readings at the panel time as tiles, and its texts.
class HistoryGaugesPanel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the history screen")
    /// {key, label, reading, footer, warning} per reading.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(QString noGaugesText READ noGaugesText NOTIFY changed)
    Q_PROPERTY(QString footnote READ footnote CONSTANT)

public:
    explicit HistoryGaugesPanel(QObject* parent = nullptr);

    void build(const AssetHistory& history, const Json& assetData, std::optional<HistoryTimeUs> time,
               const QTimeZone& zone);
    /// A state built elsewhere (on the pool, for the time the screen opens at): the next build
    /// goes on from it.
    void useState(HistoryGaugesPanelState state) { m_state = std::move(state); }
    const HistoryGaugesPanelState& state() const { return m_state; }

    QVariantList tiles() const { return m_tiles; }
    QString emptyText() const { return m_state.emptyText(); }
    QString hint() const { return m_hint; }
    QString noGaugesText() const { return m_state.noGaugesText(); }
    static QString footnote() { return HistoryGaugesPanelState::footnote(); }

signals:
    void changed();

private:
    HistoryGaugesPanelState m_state;
    QVariantList m_tiles;
    QString m_hint;
};

} // namespace vantorel
