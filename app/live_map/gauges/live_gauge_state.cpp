/*
 * Merges a vehicle's readings from tracker locations, counters, meters and CAN records into one
 * list of gauge values, then chooses and orders the ones to show. Asset and CAN input is taken
 * apart into readings that all go through merge(), which settles by time, source and usability
 * whether a reading replaces the stored one under its canonical key. Values sit in a list with a
 * hash from key to position beside it, so a removal has to rebuild the hash. CAN reports are also
 * kept apart from the merged values, so that endCanHistory() can replay them after older records
 * have been merged. Ignition and movement follow their own time rules and decide in visible() what
 * a parked vehicle hides.
 */
#include "live_map/gauges/live_gauge_state.h"

#include "core/validation.h"
#include "live_map/client/asset_values.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/gauges/gauge_keys.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace vantorel {

namespace {

// One row per tracker value: where to read it in the location, how to draw it, and which other
// reading makes it redundant.
struct TelematicsField
{
    // Also the tail of the gauge's key: "speed" is stored as "__telematics__speed".
    const char* locationKey;
    const char* label;
    GaugeDefinition definition;
    const char* alternative; // a key whose usable reading makes this one redundant, or null
};

// The list is static because mergeAssetMap() passes pointers to its definitions on to merge(). Row
// order is the order in which readings first enter the value list, which settles ties in
// visible().
const QList<TelematicsField>& telematicsFields()
{
    // The last column is looked up with find(), which compares keys exactly, so a name there has
    // to be spelled as the canonical key.
    static const QList<TelematicsField> fields{
        {"speed", "GPS Speed", {.dial = true, .unit = QStringLiteral("km/h"), .max = 160}, "Vehicle Speed"},
        {"battery_voltage",
         "Internal Battery",
         {.unit = QStringLiteral("V"), .icon = QStringLiteral("fa-battery-half")},
         nullptr},
        {"external_voltage",
         "External Voltage",
         {.unit = QStringLiteral("V"), .icon = QStringLiteral("fa-plug")},
         "Battery Voltage (ECU)"},
        {"temperature",
         "Device Temp",
         {.unit = QStringLiteral("°C"), .icon = QStringLiteral("fa-temperature-half")},
         nullptr},
        {"cellular_quality", "Signal", {.unit = QStringLiteral("%"), .icon = QStringLiteral("fa-signal")}, nullptr},
        {"altitude", "Altitude", {.unit = QStringLiteral("m"), .icon = QStringLiteral("fa-mountain")}, nullptr},
    };
    return fields;
}

// Keeps tracker keys apart from CAN and counter names. visible() also recognises a tracker reading
// by it, so building and testing keys must use the same prefix.
const QString telematicsPrefix = QStringLiteral("__telematics__");

// Status and identity signals: shown only when pinned.
const QSet<QString>& hiddenByDefaultKeys()
{
    // Compared exactly with the stored key: case, punctuation and the curly apostrophe all count.
    static const QSet<QString> keys{
        QStringLiteral("GPS Distance (since install)"),
        QStringLiteral("VIN"),
        QStringLiteral("OBD Fuel Type"),
        QStringLiteral("CAN requests supported"),
        QStringLiteral("CAN diagnostics supported"),
        QStringLiteral("CAN SW-version supported"),
        QStringLiteral("Requests Supported"),
        QStringLiteral("Diagnostics Supported"),
        QStringLiteral("Software Version Supported"),
        QStringLiteral("OBD Manufacturer"),
        QStringLiteral("CAN Fuel type"),
        QStringLiteral("OBD Transmission Actual Gear"),
        QStringLiteral("CANBUS Axle location"),
        QStringLiteral("Fault Codes"),
        QStringLiteral("DTC DM1 List"),
        QStringLiteral("DTC DM2 List"),
        QStringLiteral("DTC Codes"),
        QStringLiteral("CAN EV State of charge % (SOC)"),
        QStringLiteral("OBD EV State of charge % (SOC)"),
        QStringLiteral("CAN EV Distance until recharge"),
        QStringLiteral("OBD EV Distance until recharge"),
        QStringLiteral("CAN EV State of charge Wh (SOC)"),
        QStringLiteral("CAN EV State of health (SOH)"),
        QStringLiteral("OBD EV State of health (SOH)"),
        QStringLiteral("OBD Battery capacity"),
        QStringLiteral("OBD Total grid energy used"),
        QStringLiteral("CAN EV Average energy Consumption"),
        QStringLiteral("CAN EV Battery charging state"),
        QStringLiteral("CAN EV cooling/heating pump"),
        QStringLiteral("CAN EV Coolant Heater"),
        QStringLiteral("CAN cable plugged in"),
        QStringLiteral("CAN Charging cycles"),
        QStringLiteral("CAN Hybrid Battery Pack Remaining Charge"),
        QStringLiteral("Hybrid Battery Pack Life"),
        QStringLiteral("CAN lock status door 1"),
        QStringLiteral("CAN lock status door 2"),
        QStringLiteral("CAN lock status door 3"),
        QStringLiteral("CAN lock status door 4"),
        QStringLiteral("CAN lock status door 5"),
        QStringLiteral("CAN lock status door 6"),
        QStringLiteral("CAN lock status door 7"),
        QStringLiteral("CAN lock status door 8"),
        QStringLiteral("CAN lock status door 9"),
        QStringLiteral("CAN lock status door 10"),
        QStringLiteral("CAN open status door 1"),
        QStringLiteral("CAN open status door 2"),
        QStringLiteral("CAN open status door 3"),
        QStringLiteral("CAN open status door 4"),
        QStringLiteral("CAN open status door 5"),
        QStringLiteral("CAN open status door 6"),
        QStringLiteral("CAN open status door 7"),
        QStringLiteral("CAN open status door 8"),
        QStringLiteral("CAN open status door 9"),
        QStringLiteral("CAN open status door 10"),
        QStringLiteral("CAN enable status door 1"),
        QStringLiteral("CAN enable status door 2"),
        QStringLiteral("CAN enable status door 3"),
        QStringLiteral("CAN enable status door 4"),
        QStringLiteral("CAN enable status door 5"),
        QStringLiteral("CAN enable status door 6"),
        QStringLiteral("CAN enable status door 7"),
        QStringLiteral("CAN enable status door 8"),
        QStringLiteral("CAN enable status door 9"),
        QStringLiteral("CAN enable status door 10"),
        QStringLiteral("CAN status 2 of doors"),
        QStringLiteral("CAN position of doors"),
        QStringLiteral("CAN door lock state"),
        QStringLiteral("CAN ramp wheel charlift"),
        QStringLiteral("CAN Heated Mirrors"),
        QStringLiteral("CAN Heated Seats Row1"),
        QStringLiteral("CAN Heated Seats Row2"),
        QStringLiteral("CAN Heated Seats Row3"),
        QStringLiteral("CAN Heated Windscreen"),
        QStringLiteral("CAN Climate Control (HVAC)"),
        QStringLiteral("CAN Driver’s seat belt state"),
        QStringLiteral("OBD driver seatbelt;"),
        QStringLiteral("Brake Switch"),
        QStringLiteral("Clutch Switch"),
        QStringLiteral("Cruise Control Active"),
        QStringLiteral("PTO State"),
        QStringLiteral("PTO Engaged"),
        QStringLiteral("CAN parking brake switch"),
        QStringLiteral("CAN ignition"),
        QStringLiteral("CAN Engine Braking"),
        QStringLiteral("CAN Cruise Control States"),
        QStringLiteral("CAN retarder torque mode"),
        QStringLiteral("CAN selected gear"),
        QStringLiteral("CAN current gear"),
        QStringLiteral("CAN system event"),
        QStringLiteral("OBD diagnositc session detected"),
        QStringLiteral("MIL Indicator"),
        QStringLiteral("AdBlue Status"),
        QStringLiteral("Handling Info"),
        QStringLiteral("System Event"),
        QStringLiteral("PTO Drive Engagement"),
        QStringLiteral("DPF Active Regeneration Inhibited Status Due to Accel Pedal Off Idle"),
        QStringLiteral("DPF Active Regeneration Inhibited Status Due to Clutch Disengagement"),
        QStringLiteral("DPF Active Regeneration Inhibited Status Due to Engine Not Warmed Up"),
        QStringLiteral("DPF Active Regeneration Inhibited Status Due to Inhibit Switch"),
        QStringLiteral("DPF Active Regeneration Inhibited Status Due to Low Exhaust Gas Temperature"),
        QStringLiteral("DPF Active Regeneration Inhibited Status Due to Out of Neutral"),
        QStringLiteral("DPF Active Regeneration Inhibited Status Due to PTO Active"),
        QStringLiteral("DPF Active Regeneration Inhibited Status Due to Parking Brake Not Set"),
        QStringLiteral("DPF Active Regeneration Inhibited Status Due to Permanent System Lockout"),
        QStringLiteral("DPF Active Regeneration Inhibited Status Due to Service Brake Active"),
        QStringLiteral("DPF Active Regeneration Inhibited Status Due to System Fault Active"),
        QStringLiteral("DPF Active Regeneration Inhibited Status Due to System Timeout"),
        QStringLiteral("DPF Active Regeneration Inhibited Status Due to Temporary System Lockout"),
        QStringLiteral("DPF Active Regeneration Inhibited Status Due to Vehicle Speed Above Allowed Speed"),
        QStringLiteral("DPF Active Regeneration Inhibited Status Due to Vehicle Speed Below Allowed Speed"),
        QStringLiteral("DPF Active Regeneration Forced Status"),
        QStringLiteral("DPF Active Regeneration Status"),
        QStringLiteral("DPF Passive Regeneration Status"),
        QStringLiteral("SCR System Cleaning Forced Status"),
        QStringLiteral("SCR System Cleaning Inhibited Due to Inhibit Switch"),
        QStringLiteral("SCR System Cleaning Inhibited Status"),
        QStringLiteral("SCR System Cleaning Lamp Command"),
        QStringLiteral("SCR System Cleaning Status"),
        QStringLiteral("DPF Lamp Command"),
        QStringLiteral("Exhaust System High Temperature Lamp Command"),
        QStringLiteral("DPF Automatic Active Regeneration Initiation Configuration"),
        QStringLiteral("Hydrocarbon Doser Purging Enable"),
        QStringLiteral("DPF emergency mode status"),
        QStringLiteral("DPF regen control status"),
        QStringLiteral("DPF regen mode status"),
        QStringLiteral("DPF stationary regen req flag"),
        QStringLiteral("WIF Indicator"),
        QStringLiteral("DEF Tank Low Indicator"),
        QStringLiteral("Engine start enable"),
        QStringLiteral("APP-OP2"),
        QStringLiteral("Charge_Failure_Sw"),
        QStringLiteral("Oil_Pressure_Sw"),
        QStringLiteral("FAIL_LMP"),
        QStringLiteral("OVHT_LMP"),
        QStringLiteral("PRE_HEAT"),
        QStringLiteral("REOP3"),
        QStringLiteral("REOP4"),
        QStringLiteral("DPF_m1Port_regeneration"),
        QStringLiteral("DPF_m2Port_inhibit"),
        QStringLiteral("DPF_m3Port_high_temp"),
        QStringLiteral("DPF_m4Port_ack"),
        QStringLiteral("Total Mileage (Counted)"),
        QStringLiteral("Vehicle Mileage (OEM)"),
        QStringLiteral("CAN Distance left until refuel"),
        QStringLiteral("CAN Hours to service"),
    };
    return keys;
}

// Speed readings that visible() drops while the vehicle is parked, even when they are pinned.
const QSet<QString>& speedKeys()
{
    static const QSet<QString> keys{telematicsPrefix + QStringLiteral("speed"), QStringLiteral("Vehicle Speed"),
                                    QStringLiteral("OBD Vehicle Speed")};
    return keys;
}

// Reads a flag that may come as a boolean, a number or a text. An empty result means unknown,
// which callers keep apart from false: activityAt() needs a definite false before it reports a
// parked vehicle.
std::optional<bool> activityFlag(const Json* value)
{
    if (!value)
        return std::nullopt;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number()) {
        const double number = value->get<double>();
        // Just 1 and 0 count, so 1.0 reads as true while 2 or 0.5 is unknown rather than true.
        if (number == 1 || number == 0)
            return number == 1;
        return std::nullopt;
    }
    if (value->is_string()) {
        const QString text = asset_values::text(value).trimmed().toLower();
        if (text == u"true" || text == u"1")
            return true;
        if (text == u"false" || text == u"0")
            return false;
    }
    return std::nullopt;
}

// Lets callers look up members without checking each level: a null pointer, a JSON null or an
// array all read as an object with no members. The result is a reference, either to the caller's
// own value, which must outlive it, or to the static empty object.
const Json& objectOr(const Json* value)
{
    static const Json empty = Json::object();
    return value && value->is_object() ? *value : empty;
}

// Needs a non-null pointer; the callers test for a missing member first.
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
    // A number and its text form are both stored as a double, so 12 and "12" merge alike.
    return Json(*number);
}

// Keeps a missing member apart from one that is present but JSON null: the first gives an empty
// optional, the second an optional holding null. The copy is needed because CAN reports outlive
// the record they were read from.
std::optional<Json> copyOf(const Json* value)
{
    return value ? std::optional<Json>(*value) : std::nullopt;
}

// Names meter `n`, counted from 1, by its configured code. Meter 1 has a table of its own because
// the same code means something else there: code "1" is "E-stop" on meter 1 and "Motor" on the
// others. `hours` must not be null.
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
    // A missing or unknown code falls back to the meter's position. Meter 1 is the ignition, so
    // the inputs count from the second meter: n = 2 gives "Input 1" and n = 5 gives "Input 4".
    return n == 1 ? QStringLiteral("Ignition") : QStringLiteral("Input %1").arg(n - 1);
}

} // namespace

bool isHiddenByDefaultGauge(const QString& key)
{
    return hiddenByDefaultKeys().contains(key);
}

// Expects a canonical key, as merge() stores it, and returns null when there is none. The pointer
// leads into the value list, so it must not be kept across a merge or a removal.
const GaugeValue* LiveGaugeState::find(const QString& key) const
{
    const auto found = m_index.constFind(key);
    return found == m_index.cend() ? nullptr : &m_values[*found];
}

// The one way into the value list. A reading can be dropped as older, dropped in favour of a CAN
// value, reduced to a "held" mark on the stored value, or stored whole in place of the old one.
void LiveGaugeState::merge(Reading reading)
{
    const QString key = canonicalGaugeKey(reading.key);
    // A definition that comes with the reading wins over the table's, which is how tracker, meter
    // and sensor gauges bring their own.
    const GaugeDefinition* definition = reading.definition ? reading.definition : gaugeDefinition(key);
    const auto at = m_index.constFind(key);
    GaugeValue* stored = at == m_index.cend() ? nullptr : &m_values[*at];
    // Just a strictly older reading loses. With 1000 stored, 900 is dropped and 1000 replaces it;
    // if either side has no record time, the test does not apply and the reading goes on.
    if (stored && stored->recordTimeMs && reading.recordTimeMs && *reading.recordTimeMs < *stored->recordTimeMs)
        return; // older readings lose
    // A counter does not displace a usable CAN value of the same name, whatever their times. If
    // the CAN value is unusable, the counter may take its place.
    if (stored && reading.source == GaugeSource::counter && stored->source == GaugeSource::can && stored->isUsable())
        return;
    QString unit = reading.unit;
    if (unit.isEmpty() && definition)
        unit = definition->unit;
    // Whether a non-zero value has been seen for this key, as input to the usability check. A
    // counter counts as seen from its first reading; other sources need an earlier non-zero value.
    const bool seen = reading.source == GaugeSource::counter || (stored && stored->nonZeroSeen);
    const Json* value = reading.value ? &*reading.value : nullptr;
    // Empty when the reading can be used, otherwise the reason why it cannot. The value is judged
    // together with its raw form and the unit settled above.
    const std::optional<QString> reason =
        gaugeReadingReason(value, definition, seen, reading.raw ? &*reading.raw : nullptr, unit);
    // An unusable reading does not wipe out a usable one: the old value, its times and its unit
    // stay, and are marked as held. visible() then no longer lets that value hide its tracker
    // counterpart.
    if (reason && stored && stored->isUsable()) {
        stored->held = true;
        return;
    }
    GaugeValue next;
    next.key = key;
    next.label = reading.label.isEmpty() ? key : reading.label;
    next.unit = unit;
    // The definition is copied into the value, so the pointer in the reading has to last for this
    // call and no longer.
    next.definition = definition ? *definition : GaugeDefinition::fallback(unit);
    next.source = reading.source;
    next.recordTimeMs = reading.recordTimeMs;
    next.receiveTimeMs = reading.receiveTimeMs;
    next.reason = reason;
    const std::optional<double> number = reason ? std::nullopt : gaugeNumber(value);
    // Once set, this stays set for as long as the key is stored: after the readings 0, 5, 0 it is
    // still true. Unusable readings do not set it.
    next.nonZeroSeen = (stored && stored->nonZeroSeen) || (!reason && number && *number != 0);
    next.fault = reading.fault;
    // The move has to come after the last use of `value`, which points into the reading. An
    // unusable reading is stored with its reason and without a value.
    if (!reason)
        next.value = std::move(reading.value);
    // Replacing in place keeps the reading's position in the list, and with it the order of ties
    // in visible().
    if (stored) {
        *stored = std::move(next);
    } else {
        // The position is taken before the append, when the list's size is the index the new value
        // will get.
        m_index.insert(key, m_values.size());
        m_values.append(std::move(next));
    }
}

// An unknown key is ignored. Every value behind the removed one moves up a place, so the positions
// in the hash are rebuilt at once.
void LiveGaugeState::remove(const QString& key)
{
    const auto at = m_index.constFind(key);
    if (at == m_index.cend())
        return;
    m_values.removeAt(*at);
    reindex();
}

// Has to follow each removal from the value list; otherwise find() and merge() would reach a
// neighbouring value or run past the end.
void LiveGaugeState::reindex()
{
    m_index.clear();
    for (qsizetype i = 0; i < m_values.size(); ++i)
        m_index.insert(m_values[i].key, i);
}

// Touches the merged values alone: the reports kept in m_canReports stay and can be applied again
// later.
void LiveGaugeState::removeUnusableCanReadings()
{
    const auto unusable = [](const GaugeValue& value) { return value.source == GaugeSource::can && !value.isUsable(); };
    // Saves rebuilding the index when there is nothing to remove.
    if (std::none_of(m_values.cbegin(), m_values.cend(), unusable))
        return;
    m_values.removeIf(unusable);
    reindex();
}

// The flag decides which clock the activity signals use. Without observation times their time is
// the location's record time; with them, each signal has just the time listed for it.
void LiveGaugeState::mergeAsset(const LiveMapAsset& asset, bool withObservationTimes)
{
    if (!withObservationTimes) {
        mergeAssetMap(asset.data());
        return;
    }
    GaugeObservationTimes times;
    const QMap<QString, std::optional<QDateTime>> observed = asset.activityObservationTimes();
    for (auto it = observed.cbegin(); it != observed.cend(); ++it) {
        // A signal without a time is left out of the table, and mergeActivity() then clears the
        // time it had stored.
        if (*it)
            times.insert(it.key(), (*it)->toMSecsSinceEpoch());
    }
    // The table is passed even if it is empty, since mergeActivity() treats an empty table
    // differently from none.
    mergeAssetMap(asset.data(), &times);
}

// Takes one asset message apart. Sections that are missing or not objects read as empty and add no
// gauges, so a partial message leaves the other readings as they were.
void LiveGaugeState::mergeAssetMap(const Json& asset, const GaugeObservationTimes* observationTimes)
{
    const Json& record = objectOr(&asset);
    const Json& location = objectOr(jsonMember(record, "location"));
    // The device's own record time comes first; "record_time" is used when that one gives no time.
    std::optional<qint64> recordTime = gaugeTime(jsonMember(location, "record_time_device"));
    if (!recordTime)
        recordTime = gaugeTime(jsonMember(location, "record_time"));
    const std::optional<qint64> receiveTime = gaugeTime(jsonMember(location, "receive_time"));

    mergeActivity(location, recordTime, receiveTime, observationTimes);
    // Moves forward only, so a message that arrives out of order does not set the tracker's last
    // contact back.
    if (receiveTime && (!m_trackerReceivedAt || *receiveTime > *m_trackerReceivedAt))
        m_trackerReceivedAt = receiveTime;

    if (const Json* counters = jsonMember(record, "canbus_counters"); counters && counters->is_object()) {
        // Splits a counter's text into number and unit: "12.5 km" gives 12.5 and "km", and "-3"
        // gives -3 with no unit. A text that does not start with a number, such as "n/a", does not
        // match.
        static const QRegularExpression reading =
            validation::wholeStringPattern(QStringLiteral("(-?\\d+(?:\\.\\d+)?)\\s*(.*)"));
        for (auto it = counters->begin(); it != counters->end(); ++it) {
            // Underscores become spaces so that the name can meet its CAN counterpart in merge():
            // "fuel_used" turns into "fuel used". Counters are given no record time, so they are
            // not compared by age.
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
            // A counter whose text did not match is still handed on, without a value, and merge()
            // decides what becomes of it.
            merge(std::move(counter));
        }
    }

    for (const TelematicsField& field : telematicsFields()) {
        const Json* raw = jsonMember(location, field.locationKey);
        // An absent or empty value is no report at all, so the stored reading stays as it was. A
        // text that is not a number does go on, as a reading without a value.
        if (!raw || isEmptyText(raw))
            continue;
        std::optional<Json> value = trackerNumber(raw);
        // Applies to the battery and external voltages, told by their key's ending. A reading of
        // 12600 becomes 12.6, while 100 or less is taken as volts already.
        if (value && QByteArray(field.locationKey).endsWith("voltage") && value->get<double>() > 100)
            value = Json(value->get<double>() / 1000); // millivolts
        merge({telematicsPrefix + QLatin1String(field.locationKey), GaugeSource::telematics, std::move(value),
               &field.definition, QString::fromUtf8(field.label), field.definition.unit, recordTime, receiveTime});
    }

    const Json& hours = objectOr(jsonMember(record, "hour_meter"));
    const Json& odometers = objectOr(jsonMember(record, "odometer"));
    static const GaugeDefinition hourMeter{.unit = QStringLiteral("h"), .icon = QStringLiteral("fa-clock")};
    static const GaugeDefinition odometer{.unit = QStringLiteral("km"), .icon = QStringLiteral("fa-road")};
    for (int n = 1; n <= 5; ++n) {
        // Both gauges of a meter share this name: with "Ignition" they are labelled "Ignition
        // hours" and "Ignition odometer". The name comes from the hour meter's settings even if
        // just the odometer has a value.
        const QString base = meterLabel(&hours, n);
        const std::string number = std::to_string(n);
        const Json* hoursValue = jsonMember(hours, "hour_meter_" + number);
        const Json* odoValue = jsonMember(odometers, "odometer_" + number);
        for (const auto& [kind, value, definition, suffix] : {std::tuple{"hours", hoursValue, &hourMeter, " hours"},
                                                              std::tuple{"odo", odoValue, &odometer, " odometer"}}) {
            const std::optional<double> reading = asset_values::number(value);
            // Missing, zero and negative meters are skipped rather than merged, so no gauge
            // appears for them and an earlier value stays.
            if (!reading || *reading <= 0)
                continue;
            // Keys run from "__meter_hours__1" to "__meter_odo__5". No record time is given, so
            // the meter value merged last wins.
            merge({QStringLiteral("__meter_%1__%2").arg(QLatin1String(kind)).arg(n), GaugeSource::meter, Json(*reading),
                   definition, base + QLatin1String(suffix), definition->unit, std::nullopt});
        }
    }

    const Json& inputs = objectOr(jsonMember(record, "analogue_inputs"));
    QString sensorName = asset_values::text(jsonMember(inputs, "sensor_1_name"));
    if (sensorName.isEmpty())
        sensorName = QStringLiteral("Sensor 1");
    static const GaugeDefinition sensorTemp{.unit = QStringLiteral("°C"),
                                            .icon = QStringLiteral("fa-temperature-half")};
    static const GaugeDefinition sensorHumidity{.unit = QStringLiteral("%"), .icon = QStringLiteral("fa-droplet")};
    static const GaugeDefinition analogue{.icon = QStringLiteral("fa-wave-square")};
    // Inputs assigned to the sensor, which the loop over raw inputs below leaves out so that one
    // signal does not appear twice.
    QSet<QString> claimed;
    // The settings name the input that carries each channel. If "sensor_1_input_1" is "3", the
    // temperature is read from "analogue_input_3" and stored as "__sensor1__temp".
    for (const auto& [channel, inputKey, definition] : {std::tuple{"temp", "sensor_1_input_1", &sensorTemp},
                                                        std::tuple{"humidity", "sensor_1_input_2", &sensorHumidity}}) {
        const QString input = asset_values::text(jsonMember(inputs, inputKey));
        // Anything but 1 to 4 means that the channel has no input assigned.
        if (input != u"1" && input != u"2" && input != u"3" && input != u"4")
            continue;
        // Claimed before the value is looked at: an input that belongs to the sensor stays out of
        // the raw gauges even while it sends nothing.
        claimed.insert(input);
        const Json* raw = jsonMember(location, ("analogue_input_" + input).toStdString());
        if (!raw || isEmptyText(raw))
            continue;
        merge({QStringLiteral("__sensor1__") + QLatin1String(channel), GaugeSource::telematics, trackerNumber(raw),
               definition, sensorName + u' ' + QLatin1String(channel), definition->unit, recordTime, receiveTime});
    }
    // The inputs left over are shown as they come, without a unit: input 2 is stored as
    // "__analogue_raw__2" and labelled "Analogue 2".
    for (int n = 1; n <= 4; ++n) {
        const QString input = QString::number(n);
        if (claimed.contains(input))
            continue;
        const Json* raw = jsonMember(location, "analogue_input_" + std::to_string(n));
        if (!raw || isEmptyText(raw))
            continue;
        merge({QStringLiteral("__analogue_raw__") + input, GaugeSource::telematics, trackerNumber(raw), &analogue,
               QStringLiteral("Analogue ") + input, QString(), recordTime, receiveTime});
    }
}

// Updates the ignition and movement flags together with the times they were seen. The location as
// a whole is first checked against the last accepted one, then each signal is taken on its own.
void LiveGaugeState::mergeActivity(const Json& location, std::optional<qint64> recordTime,
                                   std::optional<qint64> receiveTime, const GaugeObservationTimes* observationTimes)
{
    // With an observation table, a location without members clears all that is known about
    // activity. Without a table it goes through the ordinary time checks instead.
    if (observationTimes && location.empty()) {
        m_ignition.reset();
        m_moving.reset();
        m_ignitionSeenAt.reset();
        m_movementSeenAt.reset();
        m_activityRecordTime.reset();
        m_activityReceiveTime.reset();
        return;
    }
    // Stricter than merge(): once a timed location has been accepted, one without a record time is
    // refused as well as an older one.
    if (m_activityRecordTime && (!recordTime || *recordTime < *m_activityRecordTime))
        return;
    // Equal record times are settled by the receive time: the one received earlier loses, and a
    // tie or a missing receive time lets the new location through.
    if (recordTime == m_activityRecordTime && receiveTime && m_activityReceiveTime
        && *receiveTime < *m_activityReceiveTime)
        return;
    const auto observe = [&](const char* key, std::optional<bool>& flag, std::optional<qint64>& seenAt) {
        const Json* value = jsonMember(location, key);
        // A signal that is not in the message keeps its flag and its time. One that is present but
        // unreadable becomes unknown.
        if (!value)
            return;
        flag = activityFlag(value);
        if (!observationTimes) {
            seenAt = recordTime;
            return;
        }
        const auto found = observationTimes->constFind(QLatin1String(key));
        // Without an entry in the table the time is cleared, so activityAt() will not count the
        // signal as fresh.
        seenAt = found == observationTimes->cend() ? std::nullopt : std::optional(*found);
    };
    observe("ignition_input_status", m_ignition, m_ignitionSeenAt);
    observe("movement_trip_status", m_moving, m_movementSeenAt);
    // The times move on even if the location carried neither signal, so an older location can no
    // longer change the flags.
    m_activityRecordTime = recordTime;
    m_activityReceiveTime = receiveTime;
}

GaugeActivity LiveGaugeState::activityAt(qint64 timeMs) const
{
    const auto fresh = [timeMs](const std::optional<qint64>& observed) {
        // An observation counts for ten minutes and not from the future: one made at 0 is fresh at
        // 599,999 ms and no longer at 600,000.
        return observed && *observed <= timeMs && timeMs - *observed < 600'000;
    };
    const auto after = [timeMs](const std::optional<qint64>& observed) { return observed && *observed > timeMs; };
    GaugeActivity activity;
    if (fresh(m_ignitionSeenAt))
        activity.ignition = m_ignition;
    // Needs both signals to be a definite false; an unknown one is not enough. Age does not matter
    // here, so a vehicle that went quiet hours ago still counts as parked. Just an observation
    // later than the moment asked about rules it out.
    activity.parked = m_ignition == false && m_moving == false && !after(m_ignitionSeenAt) && !after(m_movementSeenAt);
    return activity;
}

// Merges each record of a payload. The payload's own keys are not used, and members that are not
// objects are skipped.
void LiveGaugeState::mergeCanPayload(const Json& payload, bool reconcile)
{
    if (!payload.is_object())
        return;
    for (auto it = payload.begin(); it != payload.end(); ++it) {
        if (it.value().is_object())
            mergeCanRecord(it.value(), reconcile);
    }
}

void LiveGaugeState::mergeCanRecord(const Json& record, bool reconcile)
{
    const std::optional<qint64> recordTime = gaugeTime(jsonMember(record, "record_time"));
    const std::optional<qint64> receiveTime = gaugeTime(jsonMember(record, "receive_time"));
    // The two times belong to the record received last, so the recorded time may go back, or
    // become empty, when that record holds older data.
    if (receiveTime && (!m_canReceivedAt || *m_canReceivedAt < *receiveTime)) {
        m_canReceivedAt = receiveTime;
        m_canRecordedAt = recordTime;
    }
    // The decoded data may be an object or a text holding JSON. `parsed` is declared out here
    // because `decodedValue` may point to it until the fields have been read.
    const Json* decodedValue = jsonMember(record, "can_data_decoded");
    Json parsed;
    if (decodedValue && decodedValue->is_string()) {
        // Parses without exceptions: malformed text gives a discarded value, and the record then
        // adds no readings, though its times above have already been taken.
        parsed = Json::parse(decodedValue->get_ref<const std::string&>(), nullptr, false);
        if (parsed.is_discarded())
            return;
        decodedValue = &parsed;
    }
    const Json& fields = objectOr(jsonMember(objectOr(decodedValue), "fields"));
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        const Json& field = objectOr(&it.value());
        if (field.empty())
            continue;
        const Json* fault = jsonMember(field, "is_fault");
        // Just a JSON true marks a fault; 1 or "true" does not.
        mergeCanReport({jsonQString(it.key()), asset_values::text(jsonMember(field, "measure")),
                        copyOf(jsonMember(field, "value")), copyOf(jsonMember(field, "raw")), recordTime, receiveTime,
                        fault && fault->is_boolean() && fault->get<bool>()},
                       reconcile);
    }
}

// Keeps the newest report for each key besides merging it. With `reconcile`, an older usable
// report can still get in behind a newer unusable one. Say an unusable value is stored at 200 and
// a usable report comes for 100: the stored value is removed, the report for 100 is merged, and
// the report for 200 is applied again, which marks the value as held.
void LiveGaugeState::mergeCanReport(const CanReport& report, bool reconcile)
{
    const QString key = canonicalGaugeKey(report.name);
    auto stored = m_canReports.find(key);
    bool replaced = false;
    if (stored == m_canReports.end()) {
        // Remembers the order in which keys first came, which the hash does not, so that
        // endCanHistory() replays them in a fixed order.
        m_canReportOrder.append(key);
        stored = m_canReports.insert(key, report);
        replaced = true;
    } else if (!(stored->recordTimeMs && report.recordTimeMs && *report.recordTimeMs < *stored->recordTimeMs)) {
        *stored = report;
        // True when this report is now the newest one kept; then there is no other to apply after
        // it.
        replaced = true;
    }
    if (reconcile) {
        // Without the removal, merge() would refuse the older report because of the unusable
        // value's later time.
        if (const GaugeValue* value = find(key); value && value->source == GaugeSource::can && !value->isUsable())
            remove(key);
    }
    applyCanReport(report);
    // Puts the newest report back on top after an older one was merged.
    if (reconcile && !replaced)
        applyCanReport(m_canReports.value(key));
}

// Passes no label and no definition, so merge() uses the key as the label and looks the definition
// up in the table. The report is copied, which leaves the stored one whole for a later replay.
void LiveGaugeState::applyCanReport(const CanReport& report)
{
    merge({report.name, GaugeSource::can, report.value, nullptr, QString(), report.measure, report.recordTimeMs,
           report.receiveTimeMs, report.fault, report.raw});
}

// Merges past payloads from oldest to newest, whatever order they come in. Records without a
// record time cannot be placed and are left out.
void LiveGaugeState::mergeCanHistory(const QList<Json>& payloads)
{
    // Points into the payloads, which must stay unchanged until the merge is done.
    struct Timed
    {
        qint64 recordTime;
        const Json* record;
    };
    std::vector<Timed> records;
    for (const Json& payload : payloads) {
        if (!payload.is_object())
            continue;
        for (auto it = payload.begin(); it != payload.end(); ++it) {
            if (!it.value().is_object())
                continue;
            if (const std::optional<qint64> time = gaugeTime(jsonMember(it.value(), "record_time")))
                records.push_back({*time, &it.value()});
        }
    }
    // A stable sort keeps records of the same time in payload order, and since merge() lets an
    // equal time replace, the later payload wins.
    std::stable_sort(records.begin(), records.end(),
                     [](const Timed& a, const Timed& b) { return a.recordTime < b.recordTime; });
    beginCanHistory();
    for (const Timed& timed : records)
        mergeCanHistoryRecord(*timed.record);
    endCanHistory();
}

// Starts a history merge; the records follow, oldest first, and endCanHistory() closes it.
// Unusable CAN values go first because their later times would make merge() refuse the usable
// readings from the history.
void LiveGaugeState::beginCanHistory()
{
    removeUnusableCanReadings();
}

void LiveGaugeState::mergeCanHistoryRecord(const Json& record)
{
    // Does not reconcile record by record, since the replay in endCanHistory() settles all keys at
    // once.
    mergeCanRecord(record, false);
}

// Applies the newest report of each key on top of the history. If the live report at 200 was
// unusable and the history had a usable one at 100, the gauge ends up with the value from 100,
// marked as held.
void LiveGaugeState::endCanHistory()
{
    // Works on copies because mergeCanReport() writes to the map the reports come from.
    QList<CanReport> reports;
    reports.reserve(m_canReportOrder.size());
    for (const QString& key : std::as_const(m_canReportOrder))
        reports.append(m_canReports.value(key));
    for (const CanReport& report : std::as_const(reports))
        mergeCanReport(report, true);
}

// Gives the readings to show at `timeMs`, as copies. Filtering comes first, then sorting; the
// stored values do not change, so a reading left out now can return with a later time or another
// layout.
QList<GaugeValue> LiveGaugeState::visible(const GaugeLayout& layout, qint64 timeMs) const
{
    const GaugeActivity activity = activityAt(timeMs);
    // Maps each pinned key to its place in the layout. A key listed twice gets its last place.
    QHash<QString, qsizetype> pins;
    for (qsizetype i = 0; i < layout.order.size(); ++i)
        pins.insert(layout.order[i].key, i);
    const QSet<QString> hidden(layout.hidden.cbegin(), layout.hidden.cend());

    // True while a tracker reading repeats one that another source gives better. GPS speed is left
    // out as long as "Vehicle Speed" is usable, not held and not stale, and comes back when any of
    // these ends.
    const auto redundantTracker = [&](const GaugeValue& value) {
        if (!value.key.startsWith(telematicsPrefix))
            return false;
        for (const TelematicsField& field : telematicsFields()) {
            if (!field.alternative || value.key != telematicsPrefix + QLatin1String(field.locationKey))
                continue;
            const GaugeValue* other = find(QString::fromUtf8(field.alternative));
            return other && other->isUsable() && !other->held && !other->isStale(timeMs);
        }
        return false;
    };

    QList<GaugeValue> kept;
    for (const GaugeValue& value : m_values) {
        const bool pinned = pins.contains(value.key);
        // The checks from here to the parked speed rule apply to pinned readings too; the later
        // ones give way to a pin.
        if (hidden.contains(value.key))
            continue;
        // Unknown ignition hides the reading as well, which includes an ignition signal that is
        // ten minutes old or more.
        if (value.definition.ignitionOnly && activity.ignition != true)
            continue;
        if (activity.parked && speedKeys().contains(value.key))
            continue;
        // A parked vehicle keeps just those CAN readings that are in the definition table, report
        // a fault or are pinned.
        if (activity.parked && value.source == GaugeSource::can && !gaugeDefinition(value.key) && !value.fault
            && !pinned)
            continue;
        if (!pinned && hiddenByDefaultKeys().contains(value.key))
            continue;
        if (!pinned && value.definition.hideWhenZero && value.number() == 0.0)
            continue;
        if (!pinned && redundantTracker(value))
            continue;
        kept.append(value);
    }

    // Stands for "no position" both among the pins and in the definition table, so real positions
    // have to stay below it.
    constexpr qsizetype unplaced = 9999;
    const auto pinPosition = [&](const GaugeValue& value) { return pins.value(value.key, unplaced); };
    const auto tablePosition = [&](const GaugeValue& value) {
        return gaugeDefinitionPosition(value.key).value_or(unplaced);
    };
    // Stable: readings that tie keep their map order, so redraws never swap them.
    std::stable_sort(kept.begin(), kept.end(), [&](const GaugeValue& a, const GaugeValue& b) {
        const qsizetype pinA = pinPosition(a), pinB = pinPosition(b);
        // Pinned readings come before the rest, in the layout's order: a pin at 2 is less than the
        // 9999 of an unpinned one.
        if (pinA != unplaced || pinB != unplaced)
            return pinA < pinB;
        // The others go by usability, then dials before plain tiles, then their place in the
        // definition table, with readings that are not in it last.
        if (a.isUsable() != b.isUsable())
            return a.isUsable();
        if (a.definition.dial != b.definition.dial)
            return a.definition.dial;
        return tablePosition(a) < tablePosition(b);
    });
    return kept;
}

} // namespace vantorel
