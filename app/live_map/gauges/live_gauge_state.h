#pragma once

#include "core/json.h"
#include "live_map/gauges/gauge_definitions.h"
#include "live_map/gauges/gauge_layout.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace vantorel {

class LiveMapAsset;

/// A status or identity signal that is shown only when pinned.
bool isHiddenByDefaultGauge(const QString& key);

/// When "ignition_input_status" and "movement_trip_status" were last observed, in
/// milliseconds since the epoch; a name missing from the map was never observed.
using GaugeObservationTimes = QHash<QString, qint64>;

/// The asset's activity at a reference time.
struct GaugeActivity
{
    /// The ignition state while its observation is fresh (under 10 minutes old), else none.
    std::optional<bool> ignition;
    bool parked = false;
};

/// The readings of one asset by canonical gauge key, merged from its asset record (tracker
/// readings, CAN counters, hour meters and odometers, analogue inputs, ignition and movement),
/// live CAN messages and CAN records back-filled from history. Times are milliseconds since
/// the epoch, UTC.
class LiveGaugeState
{
public:
    /// Merges an asset record. The live panel passes the record's observation times; the
    /// fleet table and the history replay do not.
    void mergeAsset(const LiveMapAsset& asset, bool withObservationTimes = false);
    /// Merges a platform asset map.
    void mergeAssetMap(const Json& asset, const GaugeObservationTimes* observationTimes = nullptr);
    /// Merges one CAN payload: every object-valued entry is a CAN record. Without reconcile an
    /// older report is not re-applied over a newer one and unusable CAN readings are kept.
    void mergeCanPayload(const Json& payload, bool reconcile = true);
    /// Merges payloads of back-filled CAN records in record-time order; each key ends on its
    /// newest report.
    void mergeCanHistory(const QList<Json>& payloads);
    /// mergeCanHistory() in steps, for a long back-fill merged a slice at a time: begin, then
    /// each record (one raw CAN record) oldest first, then end.
    void beginCanHistory();
    void mergeCanHistoryRecord(const Json& record);
    void endCanHistory();

    /// Every reading held, in map order: a replaced key keeps its place, a removed and re-added
    /// key goes to the end.
    const QList<GaugeValue>& available() const { return m_values; }
    /// The reading of a canonical key, or null.
    const GaugeValue* find(const QString& key) const;

    GaugeActivity activityAt(qint64 timeMs) const;
    /// The readings to show for a layout at a time: pinned first in pin order, then usable
    /// before unusable, dials before tiles, table order; readings equal under all of these keep
    /// their map order, so tiles never swap places between redraws.
    QList<GaugeValue> visible(const GaugeLayout& layout, qint64 timeMs) const;

    std::optional<qint64> trackerReceivedAt() const { return m_trackerReceivedAt; }
    std::optional<qint64> canReceivedAt() const { return m_canReceivedAt; }
    std::optional<qint64> canRecordedAt() const { return m_canRecordedAt; }

private:
    struct Reading
    {
        QString key;
        GaugeSource source;
        std::optional<Json> value;
        const GaugeDefinition* definition = nullptr; // null: the key's own definition, if any
        QString label;
        QString unit;
        std::optional<qint64> recordTimeMs;
        std::optional<qint64> receiveTimeMs = std::nullopt;
        bool fault = false;
        std::optional<Json> raw = std::nullopt;
    };
    struct CanReport
    {
        QString name;
        QString measure;
        std::optional<Json> value;
        std::optional<Json> raw;
        std::optional<qint64> recordTimeMs;
        std::optional<qint64> receiveTimeMs;
        bool fault = false;
    };

    void merge(Reading reading);
    void mergeActivity(const Json& location, std::optional<qint64> recordTime, std::optional<qint64> receiveTime,
                       const GaugeObservationTimes* observationTimes);
    void mergeCanRecord(const Json& record, bool reconcile);
    void mergeCanReport(const CanReport& report, bool reconcile);
    void applyCanReport(const CanReport& report);
    void remove(const QString& key);
    void removeUnusableCanReadings();
    void reindex();

    QList<GaugeValue> m_values;
    QHash<QString, qsizetype> m_index;
    QList<QString> m_canReportOrder;
    QHash<QString, CanReport> m_canReports;
    std::optional<bool> m_ignition;
    std::optional<bool> m_moving;
    std::optional<qint64> m_ignitionSeenAt;
    std::optional<qint64> m_movementSeenAt;
    std::optional<qint64> m_activityRecordTime;
    std::optional<qint64> m_activityReceiveTime;
    std::optional<qint64> m_canReceivedAt;
    std::optional<qint64> m_canRecordedAt;
    std::optional<qint64> m_trackerReceivedAt;
};

} // namespace vantorel
