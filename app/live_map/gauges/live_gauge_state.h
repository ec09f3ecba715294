#pragma once

#include "core/json.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace vantorel {

class LiveMapAsset;

/// Where a gauge reading came from.
enum class GaugeSource {
    can,
    counter,
    telematics,
    meter,
};

/// What decides whether a raw reading can be shown: the unit and the zero and no-data rules of
/// a gauge key.
struct GaugeDefinition
{
    QString unit;
    bool ignoreZero = false;
    bool zeroUntilSeen = false;
    bool hideWhenZero = false;
    QList<double> noData;
};

/// The definition of a canonical gauge key, or null for a key without one.
const GaugeDefinition* gaugeDefinition(const QString& key);

/// Why a raw reading cannot be shown, or none. `definition` may be null; `raw` is the
/// undecoded value of a CAN report (null for other sources).
std::optional<QString> gaugeReadingReason(const Json* value, const GaugeDefinition* definition, bool nonZeroSeen,
                                          const Json* raw, const QString& unit);

/// One reading of one gauge key.
struct GaugeValue
{
    QString key;
    QString label;
    QString unit;
    GaugeSource source = GaugeSource::telematics;
    /// The raw reading as the platform sent it; none whenever `reason` is set.
    std::optional<Json> value;
    std::optional<qint64> recordTimeMs;
    std::optional<QString> reason;
    bool nonZeroSeen = false;
    /// The last usable reading, kept because the newest one was unusable.
    bool held = false;

    bool isUsable() const { return value.has_value() && !reason; }
    std::optional<double> number() const;
};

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
