#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace vantorel {

/// How readings of a gauge key are drawn and which raw readings count as no data.
struct GaugeDefinition
{
    bool dial = false;
    bool ignitionOnly = false;
    bool ignoreZero = false;
    bool zeroUntilSeen = false;
    bool hideWhenZero = false;
    QString unit;
    QString icon = QStringLiteral("fa-gauge");
    double min = 0;
    double max = 100;
    std::optional<double> warn;
    std::optional<double> lowWarn;
    QList<double> noData;

    /// Reads "type", "ignition_only", "ignore_zero", "zero_until_seen", "hide_when_zero",
    /// "unit", "icon", "min", "max", "warn", "low_warn" and "no_data"; a flag is set only by
    /// true itself and other keys are ignored. Throws LiveMapFormatError for a value of the
    /// wrong type or a value that is not an object.
    static GaugeDefinition fromJson(const Json& json);

    /// The definition of a reading whose key has none: a tile in the reading's own unit.
    static GaugeDefinition fallback(const QString& unit);

    bool operator==(const GaugeDefinition&) const = default;
};

/// An icon of the Material Design set, as a gauge draws it.
struct MaterialIcon
{
    enum class Style {
        plain,
        outlined,
        rounded
    };
    QString name;
    Style style = Style::plain;

    bool operator==(const MaterialIcon&) const = default;
};

/// The icon drawn for a definition's "fa-" icon name; any name without its own gives "speed".
MaterialIcon materialIcon(const GaugeDefinition& definition);

/// Every canonical gauge key with a definition, in table order: the order readings sort by.
const QList<std::pair<QString, GaugeDefinition>>& gaugeDefinitions();
/// How many keys at the head of gaugeDefinitions() come from the platform's own table.
qsizetype platformGaugeDefinitionCount();
/// The definition of a canonical gauge key, or null for a key without one.
const GaugeDefinition* gaugeDefinition(const QString& key);
/// The position of a key in gaugeDefinitions(), or none.
std::optional<qsizetype> gaugeDefinitionPosition(const QString& key);

/// Where a gauge reading came from.
enum class GaugeSource {
    can,
    counter,
    telematics,
    meter,
};

/// One reading of one gauge key. Times are milliseconds since the epoch, UTC.
struct GaugeValue
{
    QString key;
    QString label;
    QString unit;
    GaugeDefinition definition;
    GaugeSource source = GaugeSource::telematics;
    /// The raw reading as the platform sent it; none whenever `reason` is set.
    std::optional<Json> value;
    std::optional<qint64> recordTimeMs;
    std::optional<qint64> receiveTimeMs;
    std::optional<QString> reason;
    bool nonZeroSeen = false;
    /// The last usable reading, kept because the newest one was unusable.
    bool held = false;
    /// The source marked the reading as a fault.
    bool fault = false;

    bool isUsable() const { return value.has_value() && !reason; }
    std::optional<double> number() const;
    /// A fault, or a number at or beyond one of the definition's warning thresholds.
    bool warning() const;
    /// Recorded 60 seconds or more before `timeMs`; a reading without a record time never is.
    bool isStale(qint64 timeMs) const;
};

/// A platform timestamp: only non-empty text, read as UTC when it carries no zone.
std::optional<qint64> gaugeTime(const Json* value);

/// Why a raw reading cannot be shown, or none. `definition` may be null; `raw` is the
/// undecoded value of a CAN report (null for other sources).
std::optional<QString> gaugeReadingReason(const Json* value, const GaugeDefinition* definition, bool nonZeroSeen,
                                          const Json* raw, const QString& unit);

/// A reading as shown: "No reading" when unusable, a text as itself, a number rounded.
QString gaugeDisplayValue(const GaugeValue& reading);

/// How long ago `timeMs` was at `nowMs`: "just now", "42s ago", "5m ago", "3h ago", "2d ago".
QString gaugeAge(qint64 timeMs, qint64 nowMs);

} // namespace vantorel
