#pragma once

#include "core/json.h"
#include "live_map/gauges/gauge_definitions.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace vantorel {

class LiveMapAsset;

/// The readings of one asset by canonical gauge key, merged from its asset record: tracker
/// readings, CAN counters, hour meters and odometers and analogue inputs.
class LiveGaugeState
{
public:
    void mergeAsset(const LiveMapAsset& asset);

    /// Every reading held, in the order the keys first arrived.
    const QList<GaugeValue>& available() const { return m_values; }
    /// The reading of a canonical key, or null.
    const GaugeValue* find(const QString& key) const;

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
    };
    void merge(Reading reading);

    QList<GaugeValue> m_values;
    QHash<QString, qsizetype> m_index;
};

} // namespace vantorel
