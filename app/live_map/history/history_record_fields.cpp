/*
 * Turns a history record, its free-form JSON properties and decoded CAN entries into label and
 * value text for display. recordSummary writes its rows in a fixed order, while trackerFields
 * sends the properties through flatten, which calls itself on nested objects, and then humanises
 * the labels. Both of these JSON steps add rows through put, so a label occurs once in their
 * results. No state is kept between calls.
 */
#include "live_map/history/history_record_fields.h"

#include "core/json.h"
#include "live_map/history_data/history_panels.h"
#include "live_map/history_data/history_trip_metrics.h"

namespace vantorel::history_fields {

namespace {

/// Appends or, for a label already there, replaces its value in its place.
void put(HistoryFieldRows& rows, const QString& label, const QString& value)
{
    // Putting Speed 40, Ignition On and then Speed 50 leaves Speed 50 first and Ignition second.
    for (auto& row : rows)
        if (row.first == label) {
            row.second = value;
            return;
        }
    rows.append({label, value});
}

} // namespace

QString coordinates(const AssetHistoryRecord& record)
{
    if (!record.hasPosition())
        return QStringLiteral("No valid position");
    return QString::number(*record.latitude, 'f', 5) + QStringLiteral(", ") + QString::number(*record.longitude, 'f', 5);
}

HistoryFieldRows recordSummary(const AssetHistoryRecord& record, const QTimeZone& zone)
{
    HistoryFieldRows rows;
    rows.append({QStringLiteral("Recorded"), history_panels::dateTime(record.time, zone)});
    rows.append({QStringLiteral("Device time"), history_panels::dateTime(record.deviceTime(), zone)});
    const QString event = record.eventLabel();
    rows.append({QStringLiteral("Event"), event.isEmpty() ? QStringLiteral("—") : event});
    rows.append({QStringLiteral("Speed"), history_panels::number(record.speed) + QStringLiteral(" km/h")});
    rows.append({QStringLiteral("Ignition"), record.ignition ? QStringLiteral("On") : QStringLiteral("Off")});
    rows.append({QStringLiteral("Movement trip"), record.movement ? QStringLiteral("Yes") : QStringLiteral("No")});
    // Heading, address and record ID get no row when absent, whereas an empty event keeps its row
    // with a dash, so the number of rows varies by record.
    if (record.heading())
        rows.append({QStringLiteral("Heading"), history_panels::number(record.heading()) + QStringLiteral("°")});
    rows.append({QStringLiteral("Coordinates"), coordinates(record)});
    if (record.address())
        rows.append({QStringLiteral("Address"), *record.address()});
    if (record.id)
        rows.append({QStringLiteral("Record ID"), *record.id});
    return rows;
}

HistoryFieldRows flatten(const Json& object, const QString& prefix)
{
    HistoryFieldRows rows;
    if (!object.is_object())
        return rows;
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = jsonQString(it.key());
        // With the prefix "io", the key "din1" gives "io / din1", and an object below it gets that
        // whole label as its prefix.
        const QString label = prefix.isEmpty() ? key : prefix + QStringLiteral(" / ") + key;
        const Json& value = it.value();
        if (value.is_object()) {
            // An empty nested object yields no rows, so its key does not show at all.
            for (const auto& [inner, text] : flatten(value, label))
                put(rows, inner, text);
        } else if (value.is_array()) {
            // Objects inside an array are not flattened: each element becomes one part of the
            // joined text. An empty array gives an empty value, not the dash used below.
            QStringList parts;
            for (const Json& element : value)
                parts.append(history_panels::text(&element));
            put(rows, label, parts.join(QStringLiteral(", ")));
        } else {
            const QString text = history_panels::text(&value);
            put(rows, label, text.isEmpty() ? QStringLiteral("—") : text);
        }
    }
    return rows;
}

HistoryFieldRows trackerFields(const AssetHistoryRecord& record)
{
    HistoryFieldRows rows;
    // Keys that differ can humanise to one label; put then keeps the first one's place and the
    // last one's value.
    for (const auto& [label, text] : flatten(record.properties()))
        put(rows, history_panels::humanize(label), text);
    return rows;
}

QString canFieldText(const Json& entry)
{
    // A null Json stands in for a missing key or a non-object entry, so text gets a valid pointer.
    const Json empty;
    const auto field = [&](const char* key) -> const Json* {
        return entry.is_object() && entry.contains(key) ? &entry[key] : &empty;
    };
    QString value = history_panels::text(field("value"));
    if (value.isEmpty())
        value = QStringLiteral("No reading");
    QString out = value + QLatin1Char(' ') + history_panels::text(field("measure"));
    if (canFieldFault(entry))
        out += QStringLiteral(" · Fault");
    return out;
}

bool canFieldFault(const Json& entry)
{
    // get<bool> throws on another type, so the type is tested first; a number 1 or the text "true"
    // is no fault.
    return entry.is_object() && entry.contains("is_fault") && entry["is_fault"].is_boolean()
           && entry["is_fault"].get<bool>();
}

} // namespace vantorel::history_fields
