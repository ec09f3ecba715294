#include "live_map/gauges/live_gauge_state.h"

#include "core/validation.h"
#include "live_map/client/asset_values.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/gauges/gauge_keys.h"

#include <QRegularExpression>
#include <QSet>

namespace vantorel {

namespace {

struct DefinitionRow
{
    const char* keys; // separated by "|"
    const char* unit;
    bool ignoreZero = false;
    bool zeroUntilSeen = false;
    bool hideWhenZero = false;
    QList<double> noData = {};
};

QHash<QString, GaugeDefinition> buildDefinitions()
{
    // Only what decides whether a reading can be shown; drawing details live with the panels.
    const QList<DefinitionRow> rows{
        {"Engine RPM|OBD RPM", "rpm", false, true},
        {"Vehicle Speed|OBD Vehicle Speed", "km/h"},
        {"Engine Load", "%", false, true},
        {"Accelerator Pedal|OBD Accelerator Pedal Position", "%", false, true},
        {"Brake Pedal", "%"},
        {"OBD Engine Torque", "%", false, false, false, {-125}},
        {"Fuel Level|OBD fuel level", "%", true},
        {"Fuel Rate|OBD Engine Fuel Rate", "L/h", false, true},
        {"OBD CAN fuel consumption", "L/100 km"},
        {"OBD Intake manifold absolute pressure", "kPa"},
        {"OBD Intake air temperature", "°C"},
        {"OBD Absolute Barometric Pressure", "kPa", true},
        {"OBD Engine Oil Temp", "°C"},
        {"OBD Mass Air Flow Sensor", "g/s"},
        {"OBD Fuel Rail Pressure|Hydraulic Pressure|Transmission Oil Pressure|Engine Coolant Pressure", "kPa"},
        {"Engine Temperature|Engine Coolant Temperature|OBD Engine Coolant Temperature",
         "°C",
         false,
         false,
         false,
         {-40}},
        {"Transmission Oil Temperature", "°C", false, false, false, {-273}},
        {"Hydraulic Oil Temperature", "°C", false, false, false, {-40}},
        {"Exhaust Gas Temperature", "°C", false, false, false, {-273}},
        {"Aftertreatment 1 Diesel Exhaust Fluid Tank Temperature", "°C", false, false, false, {-40}},
        {"Ambient Temperature", "°C"},
        {"OBD Ambient Air Temperature", "°C", false, false, false, {-40}},
        {"Boost Pressure", "kPa"},
        {"Battery Voltage (ECU)", "V", true},
        {"DPF Soot Load|DPF Ash Load", "%"},
        {"Fuel Level (L)|Fuel Level (Real)|Fuel Level (OEM)|Total Fuel Used|OBD Total Fuel Used", "L", true},
        {"OBD total fuel consumption (lifetime)", "L"},
        {"Barometric Pressure", "kPa", true},
        {"DPF 1 Time Since Last Active Regeneration", "s", true},
        {"Input Shaft Speed|Output Shaft Speed", "rpm"},
        {"Engine Total Hours|Engine running hours", "h", true},
        {"Vehicle Odometer|OBD Odometer", "km", true},
        {"OBD Time Since Engine Start", "s"},
        {"Number Of DTC", "", false, false, true},
        {"Distance Traveled MIL On|OBD Distance Traveled MIL On", "km", false, false, true},
        {"OBD Engine load|CAN actual engine percent load|Short Fuel Trim|OBD Long Term Fuel Trim Bank 1|"
         "OBD Long Term Fuel Trim Bank 2|Fuel Pressure|Intake MAP|Timing Advance|Intake Air Temperature|MAF|"
         "Throttle Position|Engine Run Time|Relative Fuel Rail Pressure|Direct Fuel Rail Pressure|Commanded EGR|"
         "EGR Error|Absolute Load Value|Absolute Fuel Rail Pressure|Engine Oil Temperature|Fuel Injection Timing|"
         "Instantaneous Fuel Economy|Intake Temperature|Air Inlet Pressure|Air Filter Diff. Pressure|"
         "Engine Fuel Temperature 1|Engine Intercooler Temperature|Engine Fuel Delivery Pressure|"
         "Aftertreatment 1 Exhaust Gas Mass Flow|Engine Diesel Particulate Filter Inlet Pressure|"
         "DOC intake gas temperature|DOC outlet gas temperature|Aftertreatment 1 Exhaust Gas Temperature 1|"
         "Aftertreatment 1 Exhaust Gas Temperature 3|Aftertreatment 1 DPF Intake Gas Temperature|"
         "Aftertreatment 1 DPF Outlet Gas Temperature",
         ""},
        {"Ambient Air Temperature|OBD ambient air temperature|CAN cabin air temperature|OBD battery temperature|"
         "CAN battery temperature",
         "°C"},
        {"CAN battery voltage", "V"},
        {"CAN battery current", "A"},
        {"AdBlue Level|CAN AdBlue level|OBD AdBlue level, %", "%"},
        {"OBD AdBlue level, l|CAN AdBlue level, l", "L"},
        {"Fuel Level Secondary|Fuel Level 2|CAN Fuel level 2", "%"},
        {"CAN fuel level milliliters", "ml"},
        {"High Res Total Fuel Used|Engine Total Fuel Used|High Res Engine Total Fuel Used|OBD CAN fuel used", "L"},
        {"OBD Odometer, Km|Service Distance", "km"},
        {"OBD tire pressure front left|OBD tire pressure front right|OBD tire pressure rear left|"
         "OBD tire pressure rear righ|CAN tire pressure front left|CAN tire pressure front right|"
         "CAN tire pressure rear left|CAN tire pressure rear right",
         "PSI"},
        {"OBD Oil Life remaining", "%"},
        {"OBD DTC Count", "", false, false, true},
    };
    QHash<QString, GaugeDefinition> definitions;
    for (const DefinitionRow& row : rows) {
        const GaugeDefinition definition{QString::fromUtf8(row.unit), row.ignoreZero, row.zeroUntilSeen,
                                         row.hideWhenZero, row.noData};
        for (const QString& key : QString::fromUtf8(row.keys).split(u'|'))
            definitions.insert(key, definition);
    }
    return definitions;
}

const QString noDataCode = QStringLiteral("Device reported a no-data code");

struct TelematicsField
{
    const char* locationKey;
    const char* label;
    GaugeDefinition definition;
};

const QList<TelematicsField>& telematicsFields()
{
    static const QList<TelematicsField> fields{
        {"speed", "GPS Speed", {QStringLiteral("km/h")}},
        {"battery_voltage", "Internal Battery", {QStringLiteral("V")}},
        {"external_voltage", "External Voltage", {QStringLiteral("V")}},
        {"temperature", "Device Temp", {QStringLiteral("°C")}},
        {"cellular_quality", "Signal", {QStringLiteral("%")}},
        {"altitude", "Altitude", {QStringLiteral("m")}},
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

const GaugeDefinition* gaugeDefinition(const QString& key)
{
    static const QHash<QString, GaugeDefinition> definitions = buildDefinitions();
    const auto found = definitions.constFind(key);
    return found == definitions.cend() ? nullptr : &*found;
}

std::optional<QString> gaugeReadingReason(const Json* value, const GaugeDefinition* definition, bool nonZeroSeen,
                                          const Json* raw, const QString& unit)
{
    if (!value || value->is_null())
        return QStringLiteral("No measurement received");
    if (value->is_string()) {
        static const QSet<QString> missing{"",
                                           "n/a",
                                           "na",
                                           "none",
                                           "null",
                                           "nan",
                                           "undefined",
                                           "unknown",
                                           "not available",
                                           "not avail",
                                           "unavailable",
                                           "no data",
                                           "no value",
                                           "infinity",
                                           "-infinity",
                                           "-",
                                           "--",
                                           QStringLiteral("–"),
                                           QStringLiteral("—"),
                                           "?"};
        if (missing.contains(asset_values::text(value).trimmed().toLower()))
            return QStringLiteral("No measurement available");
    }
    const std::optional<double> number = gaugeNumber(value);
    if (!number) {
        if (!definition && !value->is_number())
            return std::nullopt; // a text reading, shown as text
        return QStringLiteral("Invalid measurement");
    }
    static const QRegularExpression celsius = validation::wholeStringPattern(
        QStringLiteral("(°\\s*c|c|deg(rees?)?\\s*c(elsius)?)"), QRegularExpression::CaseInsensitiveOption);
    if (*number <= -273 && celsius.match(unit.trimmed()).hasMatch())
        return noDataCode;
    if (raw && raw->is_number() && raw->get<double>() == 0 && *number < 0)
        return noDataCode;
    if (definition && definition->noData.contains(*number))
        return noDataCode;
    if (*number == 0 && definition && !definition->hideWhenZero) {
        if (definition->ignoreZero)
            return noDataCode;
        if (definition->zeroUntilSeen && !nonZeroSeen)
            return QStringLiteral("Only zero received so far");
    }
    return std::nullopt;
}

std::optional<double> GaugeValue::number() const
{
    return value ? gaugeNumber(&*value) : std::nullopt;
}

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
    static const GaugeDefinition hourMeter{QStringLiteral("h")};
    static const GaugeDefinition odometer{QStringLiteral("km")};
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
    static const GaugeDefinition sensorTemp{QStringLiteral("°C")};
    static const GaugeDefinition sensorHumidity{QStringLiteral("%")};
    static const GaugeDefinition analogue{};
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
