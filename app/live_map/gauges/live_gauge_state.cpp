#include "live_map/gauges/live_gauge_state.h"

#include "core/validation.h"
#include "live_map/client/asset_values.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/gauges/gauge_keys.h"

#include <QRegularExpression>
#include <QSet>

namespace vantorel {

namespace {

struct TelematicsField
{
    const char* locationKey;
    const char* label;
    GaugeDefinition definition;
};

const QList<TelematicsField>& telematicsFields()
{
    static const QList<TelematicsField> fields{
        {"speed", "GPS Speed", {.dial = true, .unit = QStringLiteral("km/h"), .max = 160}},
        {"battery_voltage",
         "Internal Battery",
         {.unit = QStringLiteral("V"), .icon = QStringLiteral("fa-battery-half")}},
        {"external_voltage", "External Voltage", {.unit = QStringLiteral("V"), .icon = QStringLiteral("fa-plug")}},
        {"temperature", "Device Temp", {.unit = QStringLiteral("°C"), .icon = QStringLiteral("fa-temperature-half")}},
        {"cellular_quality", "Signal", {.unit = QStringLiteral("%"), .icon = QStringLiteral("fa-signal")}},
        {"altitude", "Altitude", {.unit = QStringLiteral("m"), .icon = QStringLiteral("fa-mountain")}},
    };
    return fields;
}

bool isEmptyText(const Json* value)
{
    return value->is_string() && value->get_ref<const std::string&>().empty();
}

// A tracker value as a number: a number, or a text that parses as one; else none.
std::optional<Json> trackerNumber(const Json* value)
{
    const std::optional<double> number = asset_values::number(value);
    if (!number)
        return std::nullopt;
    return Json(*number);
}

QString meterLabel(const Json* hours, int n)
{
    const QString code = asset_values::text(jsonMember(*hours, "hour_meter_" + std::to_string(n) + "_name"));
    static const QHash<QString, QString> first{
        {"0", "Ignition"}, {"1", "E-stop"}, {"2", "E-stop (platform)"}, {"3", "E-stop (ground)"}};
    static const QHash<QString, QString> others{
        {"0", "Input"},
        {"1", "Motor"},
        {"2", "PTO"},
        {"3", "Electric motor"},
        {"4", "Engine"},
        {"5", "Hydraulic motor"},
        {"6", "Scrubber"},
        {"7", "Sweeper"},
        {"8", "Vacuum"},
        {"9", "Low oil pressure"},
        {"10", "Engine over temperature"},
        {"11", "Hydraulic oil over temperature"},
        {"12", "Emergency stop"},
        {"13", "Charging"},
        {"14", "Hub meter"},
        {"15", "Fuel log"},
    };
    const QHash<QString, QString>& table = n == 1 ? first : others;
    const auto found = table.constFind(code);
    if (found != table.cend())
        return *found;
    return n == 1 ? QStringLiteral("Ignition") : QStringLiteral("Input %1").arg(n - 1);
}

} // namespace

const GaugeValue* LiveGaugeState::find(const QString& key) const
{
    const auto found = m_index.constFind(key);
    return found == m_index.cend() ? nullptr : &m_values[*found];
}

void LiveGaugeState::merge(Reading reading)
{
    const QString key = canonicalGaugeKey(reading.key);
    const GaugeDefinition* definition = reading.definition ? reading.definition : gaugeDefinition(key);
    const auto at = m_index.constFind(key);
    GaugeValue* stored = at == m_index.cend() ? nullptr : &m_values[*at];
    if (stored && stored->recordTimeMs && reading.recordTimeMs && *reading.recordTimeMs < *stored->recordTimeMs)
        return; // older readings lose
    if (stored && reading.source == GaugeSource::counter && stored->source == GaugeSource::can && stored->isUsable())
        return;
    QString unit = reading.unit;
    if (unit.isEmpty() && definition)
        unit = definition->unit;
    const bool seen = reading.source == GaugeSource::counter || (stored && stored->nonZeroSeen);
    const Json* value = reading.value ? &*reading.value : nullptr;
    const std::optional<QString> reason = gaugeReadingReason(value, definition, seen, nullptr, unit);
    if (reason && stored && stored->isUsable()) {
        stored->held = true;
        return;
    }
    GaugeValue next;
    next.key = key;
    next.label = reading.label.isEmpty() ? key : reading.label;
    next.unit = unit;
    next.definition = definition ? *definition : GaugeDefinition::fallback(unit);
    next.source = reading.source;
    if (!reason)
        next.value = std::move(reading.value);
    next.recordTimeMs = reading.recordTimeMs;
    next.reason = reason;
    const std::optional<double> number = reason ? std::nullopt : gaugeNumber(value);
    next.nonZeroSeen = (stored && stored->nonZeroSeen) || (!reason && number && *number != 0);
    if (stored) {
        *stored = std::move(next);
    } else {
        m_index.insert(key, m_values.size());
        m_values.append(std::move(next));
    }
}

void LiveGaugeState::mergeAsset(const LiveMapAsset& asset)
{
    static const Json empty = Json::object();
    const Json* location = asset.location() ? asset.location() : &empty;
    const std::optional<qint64> recordTime = asset.recordTimeMs();

    if (const Json* counters = asset.field("canbus_counters"); counters && counters->is_object()) {
        static const QRegularExpression reading =
            validation::wholeStringPattern(QStringLiteral("(-?\\d+(?:\\.\\d+)?)\\s*(.*)"));
        for (auto it = counters->begin(); it != counters->end(); ++it) {
            Reading counter{jsonQString(it.key()).replace(u'_', u' '), GaugeSource::counter};
            if (it.value().is_number()) {
                counter.value = it.value();
            } else {
                const QRegularExpressionMatch match = reading.match(asset_values::text(&it.value()).trimmed());
                if (match.hasMatch()) {
                    counter.value = Json(match.captured(1).toDouble());
                    counter.unit = match.captured(2);
                }
            }
            merge(std::move(counter));
        }
    }

    for (const TelematicsField& field : telematicsFields()) {
        const Json* raw = jsonMember(*location, field.locationKey);
        if (!raw || raw->is_null() || isEmptyText(raw))
            continue;
        std::optional<Json> value = trackerNumber(raw);
        if (value && QByteArray(field.locationKey).endsWith("voltage") && value->get<double>() > 100)
            value = Json(value->get<double>() / 1000); // millivolts
        merge({QStringLiteral("__telematics__") + QLatin1String(field.locationKey), GaugeSource::telematics,
               std::move(value), &field.definition, QString::fromUtf8(field.label), field.definition.unit, recordTime});
    }

    const Json* hours = asset.field("hour_meter");
    const Json* odometers = asset.field("odometer");
    static const GaugeDefinition hourMeter{.unit = QStringLiteral("h"), .icon = QStringLiteral("fa-clock")};
    static const GaugeDefinition odometer{.unit = QStringLiteral("km"), .icon = QStringLiteral("fa-road")};
    for (int n = 1; n <= 5; ++n) {
        const QString base = meterLabel(hours ? hours : &empty, n);
        const std::string number = std::to_string(n);
        const Json* hoursValue = hours ? jsonMember(*hours, "hour_meter_" + number) : nullptr;
        const Json* odoValue = odometers ? jsonMember(*odometers, "odometer_" + number) : nullptr;
        for (const auto& [kind, value, definition, suffix] : {std::tuple{"hours", hoursValue, &hourMeter, " hours"},
                                                              std::tuple{"odo", odoValue, &odometer, " odometer"}}) {
            const std::optional<double> reading = asset_values::number(value);
            if (!reading || *reading <= 0)
                continue;
            merge({QStringLiteral("__meter_%1__%2").arg(QLatin1String(kind)).arg(n), GaugeSource::meter, Json(*reading),
                   definition, base + QLatin1String(suffix), definition->unit, std::nullopt});
        }
    }

    const Json* inputs = asset.field("analogue_inputs");
    const Json* sensorInputs = inputs && inputs->is_object() ? inputs : &empty;
    QString sensorName = asset_values::text(jsonMember(*sensorInputs, "sensor_1_name"));
    if (sensorName.isEmpty())
        sensorName = QStringLiteral("Sensor 1");
    static const GaugeDefinition sensorTemp{.unit = QStringLiteral("°C"),
                                            .icon = QStringLiteral("fa-temperature-half")};
    static const GaugeDefinition sensorHumidity{.unit = QStringLiteral("%"), .icon = QStringLiteral("fa-droplet")};
    static const GaugeDefinition analogue{.icon = QStringLiteral("fa-wave-square")};
    QSet<QString> claimed;
    for (const auto& [channel, inputKey, definition] : {std::tuple{"temp", "sensor_1_input_1", &sensorTemp},
                                                        std::tuple{"humidity", "sensor_1_input_2", &sensorHumidity}}) {
        const QString input = asset_values::text(jsonMember(*sensorInputs, inputKey));
        if (input != u"1" && input != u"2" && input != u"3" && input != u"4")
            continue;
        claimed.insert(input);
        const Json* raw = jsonMember(*location, ("analogue_input_" + input).toStdString());
        if (!raw || raw->is_null() || isEmptyText(raw))
            continue;
        merge({QStringLiteral("__sensor1__") + QLatin1String(channel), GaugeSource::telematics, trackerNumber(raw),
               definition, sensorName + u' ' + QLatin1String(channel), definition->unit, recordTime});
    }
    for (int n = 1; n <= 4; ++n) {
        const QString input = QString::number(n);
        if (claimed.contains(input))
            continue;
        const Json* raw = jsonMember(*location, "analogue_input_" + std::to_string(n));
        if (!raw || raw->is_null() || isEmptyText(raw))
            continue;
        merge({QStringLiteral("__analogue_raw__") + input, GaugeSource::telematics, trackerNumber(raw), &analogue,
               QStringLiteral("Analogue ") + input, QString(), recordTime});
    }
}

} // namespace vantorel
