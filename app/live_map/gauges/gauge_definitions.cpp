/*
 * Holds a table of gauge definitions by signal name, and judges and formats readings. The table is
 * built once, on first use, from three sources in a fixed order: the JSON text, the names that
 * share one ignition-only definition, and directRows. The lookups read that one table. For a
 * reading, gaugeReadingReason() tells why a value cannot be used, or gives nothing when it can,
 * and gaugeDisplayValue() makes the text to show. Definitions in JSON pass through
 * GaugeDefinition::fromJson(), which throws when a unit, icon, number or no-data list has the
 * wrong type.
 */
#include "live_map/gauges/gauge_definitions.h"

#include "core/validation.h"
#include "live_map/client/asset_values.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/gauges/gauge_keys.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace vantorel {

namespace {

// The platform's own definitions, as it serves them, so that they go through fromJson.
constexpr const char* platformDefinitions = R"json([
  [["Engine RPM", "OBD RPM"], {"type": "dial", "unit": "rpm", "min": 0, "max": 8000, "ignition_only": true,
    "zero_until_seen": true, "warn": 6000, "icon": "fa-gauge-high"}],
  [["Vehicle Speed", "OBD Vehicle Speed"], {"type": "dial", "unit": "km/h", "min": 0, "max": 160, "icon": "fa-gauge"}],
  [["Engine Load"], {"type": "dial", "unit": "%", "min": 0, "max": 100, "ignition_only": true,
    "zero_until_seen": true, "icon": "fa-bolt"}],
  [["Accelerator Pedal", "OBD Accelerator Pedal Position"], {"type": "dial", "unit": "%", "min": 0, "max": 100,
    "ignition_only": true, "zero_until_seen": true, "icon": "fa-arrow-up-from-bracket"}],
  [["Brake Pedal"], {"type": "dial", "unit": "%", "min": 0, "max": 100, "ignition_only": true,
    "icon": "fa-circle-stop"}],
  [["OBD Engine Torque"], {"type": "dial", "unit": "%", "min": -125, "max": 125, "ignition_only": true,
    "no_data": [-125], "icon": "fa-bolt"}],
  [["Fuel Level", "OBD fuel level"], {"type": "dial", "unit": "%", "min": 0, "max": 100, "ignore_zero": true,
    "low_warn": 15, "icon": "fa-gas-pump"}],
  [["Fuel Rate", "OBD Engine Fuel Rate"], {"type": "dial", "unit": "L/h", "min": 0, "max": 50,
    "ignition_only": true, "zero_until_seen": true, "icon": "fa-droplet"}],
  [["OBD CAN fuel consumption"], {"type": "tile", "unit": "L/100 km", "ignition_only": true, "icon": "fa-gas-pump"}],
  [["OBD Intake manifold absolute pressure"], {"type": "tile", "unit": "kPa", "ignition_only": true,
    "icon": "fa-wind"}],
  [["OBD Intake air temperature"], {"type": "tile", "unit": "°C", "ignition_only": true,
    "icon": "fa-temperature-half"}],
  [["OBD Absolute Barometric Pressure"], {"type": "tile", "unit": "kPa", "ignition_only": true,
    "ignore_zero": true, "icon": "fa-cloud"}],
  [["OBD Engine Oil Temp"], {"type": "tile", "unit": "°C", "ignition_only": true, "icon": "fa-oil-can"}],
  [["OBD Mass Air Flow Sensor"], {"type": "tile", "unit": "g/s", "ignition_only": true, "icon": "fa-wind"}],
  [["OBD Fuel Rail Pressure", "Hydraulic Pressure", "Transmission Oil Pressure", "Engine Coolant Pressure"],
   {"type": "tile", "unit": "kPa", "ignition_only": true, "icon": "fa-gauge-high"}],
  [["Engine Temperature", "Engine Coolant Temperature", "OBD Engine Coolant Temperature"],
   {"type": "dial", "unit": "°C", "min": 0, "max": 130, "ignition_only": true, "warn": 105, "no_data": [-40],
    "icon": "fa-temperature-three-quarters"}],
  [["Transmission Oil Temperature"], {"type": "dial", "unit": "°C", "min": 0, "max": 130, "ignition_only": true,
    "warn": 110, "no_data": [-273], "icon": "fa-temperature-three-quarters"}],
  [["Hydraulic Oil Temperature"], {"type": "dial", "unit": "°C", "min": 0, "max": 130, "ignition_only": true,
    "warn": 90, "no_data": [-40], "icon": "fa-oil-can"}],
  [["Exhaust Gas Temperature"], {"type": "dial", "unit": "°C", "min": 0, "max": 800, "ignition_only": true,
    "warn": 650, "no_data": [-273], "icon": "fa-fire"}],
  [["Aftertreatment 1 Diesel Exhaust Fluid Tank Temperature"], {"type": "dial", "unit": "°C", "min": -20,
    "max": 80, "no_data": [-40], "icon": "fa-flask"}],
  [["Ambient Temperature"], {"type": "dial", "unit": "°C", "min": -20, "max": 50, "icon": "fa-temperature-half"}],
  [["OBD Ambient Air Temperature"], {"type": "dial", "unit": "°C", "min": -20, "max": 50, "no_data": [-40],
    "icon": "fa-temperature-half"}],
  [["Boost Pressure"], {"type": "dial", "unit": "kPa", "min": 0, "max": 400, "ignition_only": true,
    "icon": "fa-wind"}],
  [["Battery Voltage (ECU)"], {"type": "dial", "unit": "V", "min": 9, "max": 16, "ignore_zero": true,
    "low_warn": 11.5, "icon": "fa-car-battery"}],
  [["DPF Soot Load", "DPF Ash Load"], {"type": "dial", "unit": "%", "min": 0, "max": 100, "warn": 80,
    "icon": "fa-smog"}],
  [["Fuel Level (L)", "Fuel Level (Real)", "Fuel Level (OEM)", "Total Fuel Used", "OBD Total Fuel Used"],
   {"type": "tile", "unit": "L", "ignore_zero": true, "icon": "fa-gas-pump"}],
  [["OBD total fuel consumption (lifetime)"], {"type": "tile", "unit": "L", "icon": "fa-gas-pump"}],
  [["Barometric Pressure"], {"type": "tile", "unit": "kPa", "ignore_zero": true, "icon": "fa-cloud"}],
  [["DPF 1 Time Since Last Active Regeneration"], {"type": "tile", "unit": "s", "ignore_zero": true,
    "icon": "fa-clock-rotate-left"}],
  [["Input Shaft Speed", "Output Shaft Speed"], {"type": "tile", "unit": "rpm", "ignition_only": true,
    "icon": "fa-gears"}],
  [["Engine Total Hours", "Engine running hours"], {"type": "tile", "unit": "h", "ignore_zero": true,
    "icon": "fa-clock"}],
  [["Vehicle Odometer", "OBD Odometer"], {"type": "tile", "unit": "km", "ignore_zero": true, "icon": "fa-road"}],
  [["OBD Time Since Engine Start"], {"type": "tile", "unit": "s", "ignition_only": true, "icon": "fa-clock"}],
  [["Number Of DTC"], {"type": "tile", "hide_when_zero": true, "icon": "fa-triangle-exclamation"}],
  [["Distance Traveled MIL On", "OBD Distance Traveled MIL On"], {"type": "tile", "unit": "km",
    "hide_when_zero": true, "icon": "fa-engine-warning"}]
])json";

// Signals the platform decodes without a definition of its own: tiles shown only with ignition on.
constexpr const char* ignitionOnlyKeys[] = {
    "OBD Engine load",
    "CAN actual engine percent load",
    "Short Fuel Trim",
    "OBD Long Term Fuel Trim Bank 1",
    "OBD Long Term Fuel Trim Bank 2",
    "Fuel Pressure",
    "Intake MAP",
    "Timing Advance",
    "Intake Air Temperature",
    "MAF",
    "Throttle Position",
    "Engine Run Time",
    "Relative Fuel Rail Pressure",
    "Direct Fuel Rail Pressure",
    "Commanded EGR",
    "EGR Error",
    "Absolute Load Value",
    "Absolute Fuel Rail Pressure",
    "Engine Oil Temperature",
    "Fuel Injection Timing",
    "Instantaneous Fuel Economy",
    "Intake Temperature",
    "Air Inlet Pressure",
    "Air Filter Diff. Pressure",
    "Engine Fuel Temperature 1",
    "Engine Intercooler Temperature",
    "Engine Fuel Delivery Pressure",
    "Aftertreatment 1 Exhaust Gas Mass Flow",
    "Engine Diesel Particulate Filter Inlet Pressure",
    "DOC intake gas temperature",
    "DOC outlet gas temperature",
    "Aftertreatment 1 Exhaust Gas Temperature 1",
    "Aftertreatment 1 Exhaust Gas Temperature 3",
    "Aftertreatment 1 DPF Intake Gas Temperature",
    "Aftertreatment 1 DPF Outlet Gas Temperature",
};

// One definition shared by several names. Rows are filled by position, so a row with a low warning
// must also give hideWhenZero before it, as the "Fuel Level Secondary" row does.
struct DirectRow
{
    // A comma is part of a name: "OBD AdBlue level, l" is one key, not two.
    const char* keys; // separated by "|"
    bool dial;
    const char* unit;
    const char* icon;
    bool hideWhenZero = false;
    std::optional<double> lowWarn = std::nullopt;
};

// Names match by exact case, so "OBD ambient air temperature" here is a tile of its own beside the
// dial that the JSON text defines for "OBD Ambient Air Temperature".
const DirectRow directRows[] = {
    {"Ambient Air Temperature|OBD ambient air temperature|CAN cabin air temperature|OBD battery temperature|"
     "CAN battery temperature",
     false, "°C", "fa-temperature-half"},
    {"CAN battery voltage", false, "V", "fa-car-battery"},
    {"CAN battery current", false, "A", "fa-bolt"},
    {"AdBlue Level|CAN AdBlue level|OBD AdBlue level, %", true, "%", "fa-flask"},
    {"OBD AdBlue level, l|CAN AdBlue level, l", false, "L", "fa-flask"},
    {"Fuel Level Secondary|Fuel Level 2|CAN Fuel level 2", true, "%", "fa-gas-pump", false, 15},
    {"CAN fuel level milliliters", false, "ml", "fa-gas-pump"},
    {"High Res Total Fuel Used|Engine Total Fuel Used|High Res Engine Total Fuel Used|OBD CAN fuel used", false, "L",
     "fa-gas-pump"},
    {"OBD Odometer, Km|Service Distance", false, "km", "fa-road"},
    {"OBD tire pressure front left|OBD tire pressure front right|OBD tire pressure rear left|"
     "OBD tire pressure rear righ|CAN tire pressure front left|CAN tire pressure front right|"
     "CAN tire pressure rear left|CAN tire pressure rear right",
     false, "PSI", "fa-gauge"},
    {"OBD Oil Life remaining", false, "%", "fa-oil-can"},
    {"OBD DTC Count", false, "", "fa-triangle-exclamation", true},
};

// A list in order of first insertion with an index beside it. The index holds positions in
// entries, so entries may grow at the end, but removing or sorting them would make names lead to
// other definitions.
struct DefinitionTable
{
    QList<std::pair<QString, GaugeDefinition>> entries;
    QHash<QString, qsizetype> index;
    // The first platformCount entries are those from the JSON text. Later sources append or
    // replace in place, so they do not shift this boundary.
    qsizetype platformCount = 0;

    // A name put again takes the new definition but keeps its old position: one first stored at 3
    // stays at 3.
    void put(const QString& key, const GaugeDefinition& definition)
    {
        if (const auto found = index.constFind(key); found != index.cend()) {
            entries[*found].second = definition;
            return;
        }
        index.insert(key, entries.size());
        entries.append({key, definition});
    }
};

DefinitionTable buildTable()
{
    DefinitionTable table;
    // A row is a pair, the names first and then the definition they share. A mistake in the JSON
    // text throws here, on the first use of the table, and not when the program is compiled.
    for (const Json& row : Json::parse(platformDefinitions)) {
        const GaugeDefinition definition = GaugeDefinition::fromJson(row.at(1));
        for (const Json& key : row.at(0))
            table.put(jsonQString(key.get<std::string>()), definition);
    }
    // Taken before the other two sources are added; later it would count their names too.
    table.platformCount = table.entries.size();
    GaugeDefinition ignitionOnly;
    ignitionOnly.ignitionOnly = true;
    for (const char* key : ignitionOnlyKeys) {
        // A name the JSON text already defines keeps its unit, range and limits, which this bare
        // definition would wipe out. The loop over directRows has no such test, so there the later
        // row would win.
        if (!table.index.contains(QString::fromUtf8(key)))
            table.put(QString::fromUtf8(key), ignitionOnly);
    }
    for (const DirectRow& row : directRows) {
        // A fresh definition for the row. What DirectRow has no member for, such as the range, the
        // upper warning and the ignition rule, stays at the defaults of GaugeDefinition.
        GaugeDefinition definition;
        definition.dial = row.dial;
        definition.hideWhenZero = row.hideWhenZero;
        definition.unit = QString::fromUtf8(row.unit);
        definition.icon = QString::fromUtf8(row.icon);
        definition.lowWarn = row.lowWarn;
        for (const QString& key : QString::fromUtf8(row.keys).split(u'|'))
            table.put(key, definition);
    }
    return table;
}

// The local static is initialised once, even when several threads call first. It is const
// afterwards, which is what lets gaugeDefinition() hand out pointers into it.
const DefinitionTable& table()
{
    static const DefinitionTable built = buildTable();
    return built;
}

// Marked noreturn because the readers below go on to convert the value right after calling it, as
// if the type check had passed.
[[noreturn]] void invalidDefinition(const char* key)
{
    throw LiveMapFormatError(QStringLiteral("Invalid gauge definition: \"%1\".").arg(QLatin1String(key)));
}

// More lenient than the two readers below: a value that is not a boolean, such as 1 or "true",
// counts as false and does not throw.
bool flag(const Json& json, const char* key)
{
    const Json* value = jsonMember(json, key);
    return value && value->is_boolean() && value->get<bool>();
}

// An absent member gives nothing, so that the caller's default stands, while a member of another
// type is an error that names the key.
std::optional<QString> optionalText(const Json& json, const char* key)
{
    const Json* value = jsonMember(json, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        invalidDefinition(key);
    return jsonQString(value->get_ref<const std::string&>());
}

std::optional<double> optionalNumber(const Json& json, const char* key)
{
    const Json* value = jsonMember(json, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        invalidDefinition(key);
    return value->get<double>();
}

} // namespace

// Starts from a default definition and overwrites what the JSON gives, so {"type": "dial", "max":
// 8000} changes the kind and the upper end and leaves the rest. Members with other names are
// ignored.
GaugeDefinition GaugeDefinition::fromJson(const Json& json)
{
    if (!json.is_object())
        throw LiveMapFormatError(QStringLiteral("Invalid gauge definition."));
    GaugeDefinition definition;
    const Json* type = jsonMember(json, "type");
    // Anything but the text "dial", a missing type included, gives a tile and no error.
    definition.dial = type && type->is_string() && type->get_ref<const std::string&>() == "dial";
    definition.ignitionOnly = flag(json, "ignition_only");
    definition.ignoreZero = flag(json, "ignore_zero");
    definition.zeroUntilSeen = flag(json, "zero_until_seen");
    definition.hideWhenZero = flag(json, "hide_when_zero");
    definition.unit = optionalText(json, "unit").value_or(QString());
    // Passing the member itself as the fallback leaves the default to the struct, so it is not
    // repeated here. The range below works the same way.
    definition.icon = optionalText(json, "icon").value_or(definition.icon);
    definition.min = optionalNumber(json, "min").value_or(definition.min);
    definition.max = optionalNumber(json, "max").value_or(definition.max);
    // The two limits stay optional, because an absent limit must not act as a limit of 0 in
    // warning().
    definition.warn = optionalNumber(json, "warn");
    definition.lowWarn = optionalNumber(json, "low_warn");
    if (const Json* noData = jsonMember(json, "no_data")) {
        if (!noData->is_array())
            invalidDefinition("no_data");
        for (const Json& value : *noData) {
            if (!value.is_number())
                invalidDefinition("no_data");
            definition.noData.append(value.get<double>());
        }
    }
    return definition;
}

GaugeDefinition GaugeDefinition::fallback(const QString& unit)
{
    GaugeDefinition definition;
    definition.unit = unit;
    return definition;
}

// Translates the icon names used in the definitions into Material icon names and styles.
// "fa-gauge" and "fa-gauge-high" have no row and reach "speed" through the fallback, as would a
// new icon name added to the definitions without a row here.
MaterialIcon materialIcon(const GaugeDefinition& definition)
{
    using Style = MaterialIcon::Style;
    static const QHash<QString, MaterialIcon> icons{
        {QStringLiteral("fa-gas-pump"), {QStringLiteral("local_gas_station"), Style::outlined}},
        {QStringLiteral("fa-droplet"), {QStringLiteral("water_drop"), Style::outlined}},
        {QStringLiteral("fa-temperature-three-quarters"), {QStringLiteral("thermostat"), Style::outlined}},
        {QStringLiteral("fa-temperature-half"), {QStringLiteral("thermostat"), Style::outlined}},
        {QStringLiteral("fa-oil-can"), {QStringLiteral("oil_barrel"), Style::outlined}},
        {QStringLiteral("fa-fire"), {QStringLiteral("local_fire_department"), Style::outlined}},
        {QStringLiteral("fa-flask"), {QStringLiteral("science"), Style::outlined}},
        {QStringLiteral("fa-wind"), {QStringLiteral("air"), Style::plain}},
        {QStringLiteral("fa-car-battery"), {QStringLiteral("battery_std"), Style::outlined}},
        {QStringLiteral("fa-battery-half"), {QStringLiteral("battery_std"), Style::outlined}},
        {QStringLiteral("fa-plug"), {QStringLiteral("power"), Style::outlined}},
        {QStringLiteral("fa-clock"), {QStringLiteral("schedule"), Style::plain}},
        {QStringLiteral("fa-clock-rotate-left"), {QStringLiteral("schedule"), Style::plain}},
        {QStringLiteral("fa-road"), {QStringLiteral("route"), Style::outlined}},
        {QStringLiteral("fa-bolt"), {QStringLiteral("bolt"), Style::plain}},
        {QStringLiteral("fa-smog"), {QStringLiteral("cloud"), Style::outlined}},
        {QStringLiteral("fa-cloud"), {QStringLiteral("cloud"), Style::outlined}},
        {QStringLiteral("fa-gears"), {QStringLiteral("settings"), Style::outlined}},
        {QStringLiteral("fa-signal"), {QStringLiteral("signal_cellular_alt"), Style::plain}},
        {QStringLiteral("fa-mountain"), {QStringLiteral("landscape"), Style::outlined}},
        {QStringLiteral("fa-triangle-exclamation"), {QStringLiteral("warning_amber"), Style::rounded}},
        {QStringLiteral("fa-engine-warning"), {QStringLiteral("warning_amber"), Style::rounded}},
        {QStringLiteral("fa-circle-stop"), {QStringLiteral("stop_circle"), Style::outlined}},
        {QStringLiteral("fa-arrow-up-from-bracket"), {QStringLiteral("vertical_align_top"), Style::plain}},
        {QStringLiteral("fa-wave-square"), {QStringLiteral("show_chart"), Style::plain}},
    };
    return icons.value(definition.icon, {QStringLiteral("speed"), Style::plain});
}

// The order is that of first insertion: platform names, then the ignition-only names, then those
// of directRows.
const QList<std::pair<QString, GaugeDefinition>>& gaugeDefinitions()
{
    return table().entries;
}

qsizetype platformGaugeDefinitionCount()
{
    return table().platformCount;
}

// The pointer leads into the shared table, so the caller does not own it and must not delete it.
// It is null for a name without a definition, which gaugeReadingReason() accepts.
const GaugeDefinition* gaugeDefinition(const QString& key)
{
    const DefinitionTable& definitions = table();
    const auto found = definitions.index.constFind(key);
    return found == definitions.index.cend() ? nullptr : &definitions.entries[*found].second;
}

// The position is an index into gaugeDefinitions(). One below platformGaugeDefinitionCount()
// belongs to the platform's own definitions.
std::optional<qsizetype> gaugeDefinitionPosition(const QString& key)
{
    const DefinitionTable& definitions = table();
    const auto found = definitions.index.constFind(key);
    if (found == definitions.index.cend())
        return std::nullopt;
    return *found;
}

std::optional<double> GaugeValue::number() const
{
    return value ? gaugeNumber(&*value) : std::nullopt;
}

bool GaugeValue::warning() const
{
    // A fault warns by itself, even when there is no number to compare with the limits.
    if (fault)
        return true;
    const std::optional<double> reading = number();
    if (!reading)
        return false;
    // Both limits are inclusive: with warn at 105 a reading of 105 warns, and with lowWarn at 15
    // so does 15. A limit that is not set does not take part.
    return (definition.warn && *reading >= *definition.warn) || (definition.lowWarn && *reading <= *definition.lowWarn);
}

// A reading without a record time is not stale. The bound is inclusive: an age of 59999 ms is
// fresh and 60000 ms is stale, while a record time later than timeMs gives a negative age and
// counts as fresh.
bool GaugeValue::isStale(qint64 timeMs) const
{
    return recordTimeMs && timeMs - *recordTimeMs >= 60'000;
}

// Times are taken from text alone, so a JSON number gives none. GaugeCanHistory::fromJson() skips
// a record whose time comes back empty.
std::optional<qint64> gaugeTime(const Json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return asset_values::dateMs(value);
}

// Gives the reason a value cannot be used, or nothing when it is usable. The tests run from
// missing values over unreadable ones to codes and zeros, and the first that applies decides the
// text. The definition and raw may be null, and the rules that need them are then passed over.
std::optional<QString> gaugeReadingReason(const Json* value, const GaugeDefinition* definition, bool nonZeroSeen,
                                          const Json* raw, const QString& unit)
{
    static const QString noDataCode = QStringLiteral("Device reported a no-data code");
    if (!value || value->is_null())
        return QStringLiteral("No measurement received");
    if (value->is_string()) {
        // The value is trimmed and lower-cased before the lookup, so " N/A " matches "n/a". An
        // entry added here must itself be lower-case and without outer spaces, or it could not
        // match.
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
        // A text without a number in it is a reading only for a signal that has no definition. For
        // a defined signal, and for a JSON number that gaugeNumber() refuses, the value is
        // invalid.
        if (!definition && !value->is_number())
            return std::nullopt; // a text reading, shown as text
        return QStringLiteral("Invalid measurement");
    }
    // Accepts spellings such as "°C", "c", "deg C" and "degrees Celsius" in either case, but not
    // "K" or "°F".
    static const QRegularExpression celsius = validation::wholeStringPattern(
        QStringLiteral("(°\\s*c|c|deg(rees?)?\\s*c(elsius)?)"), QRegularExpression::CaseInsensitiveOption);
    // Absolute zero lies at about -273 °C, so no measured temperature gets there. The unit has to
    // be tested too, since -300 can be a proper value in another unit.
    if (*number <= -273 && celsius.match(unit.trimmed()).hasMatch())
        return noDataCode;
    // A raw 0 that comes out negative carries nothing but the offset of its conversion: raw 0
    // shown as -40 is refused here even when the definition lists no such code. A raw 0 that stays
    // 0 goes on to the zero rules below.
    if (raw && raw->is_number() && raw->get<double>() == 0 && *number < 0)
        return noDataCode;
    // The comparison is exact: with -40 in the list, -40 is refused and -39.5 passes.
    if (definition && definition->noData.contains(*number))
        return noDataCode;
    // Where hideWhenZero is set, as for "Number Of DTC", a zero is a true reading, so neither zero
    // rule may turn it into a missing one.
    if (*number == 0 && definition && !definition->hideWhenZero) {
        if (definition->ignoreZero)
            return noDataCode;
        // "Engine RPM" has this flag: a 0 is held back until some other value has been seen, and
        // after that a 0 counts as a reading.
        if (definition->zeroUntilSeen && !nonZeroSeen)
            return QStringLiteral("Only zero received so far");
    }
    return std::nullopt;
}

QString gaugeDisplayValue(const GaugeValue& reading)
{
    // This test has to come first, because the lines below dereference reading.value without
    // another check.
    if (!reading.isUsable())
        return QStringLiteral("No reading");
    const std::optional<double> number = gaugeNumber(&*reading.value);
    if (!number)
        return asset_values::text(&*reading.value);
    // Decimals are dropped for engine speeds and large values: 1234.56 becomes "1235" and 850.4
    // rpm becomes "850".
    if (reading.unit == u"rpm" || std::abs(*number) >= 1000)
        return QString::number(*number, 'f', 0);
    QString text = QString::number(*number, 'f', 2);
    // 12.5 is first written "12.50" and loses one zero. 100 is written "100.00" and the loop stops
    // at the point, which keeps the zeros of the whole part; the point itself is cut afterwards.
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text;
}

QString gaugeAge(qint64 timeMs, qint64 nowMs)
{
    // A time later than nowMs, as when two clocks differ, counts as an age of 0 and reads "just
    // now".
    const qint64 seconds = nowMs > timeMs ? (nowMs - timeMs) / 1000 : 0;
    if (seconds < 5)
        return QStringLiteral("just now");
    if (seconds < 60)
        return QStringLiteral("%1s ago").arg(seconds);
    // Whole units are rounded down here and below: 119 seconds give "1m ago" and 7199 give "1h
    // ago".
    if (seconds < 3600)
        return QStringLiteral("%1m ago").arg(seconds / 60);
    if (seconds < 86400)
        return QStringLiteral("%1h ago").arg(seconds / 3600);
    return QStringLiteral("%1d ago").arg(seconds / 86400);
}

} // namespace vantorel
