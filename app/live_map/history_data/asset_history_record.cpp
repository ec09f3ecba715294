/*
 * Reads history features into records and turns their times, positions and event codes into usable
 * values. fromFeature() walks the properties once and keeps pointers to the members it needs; a
 * feature without a properties object or a readable time is refused with an exception, while other
 * missing or unfit parts only leave values unset. It also writes the properties as compact JSON
 * text through the appendJson helpers, and properties() decodes that text again. Event codes are
 * kept as text, and eventLabel() finds their wording through historyEventLabel().
 */
#include "live_map/history_data/asset_history_record.h"

#include "core/json.h"
#include "live_map/client/asset_values.h"
#include "live_map/client/live_map_exception.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

namespace vantorel {

namespace {

const QString& missingProperties()
{
    static const QString text = QStringLiteral("Missing asset history properties.");
    return text;
}

const QString& invalidTimestamp()
{
    static const QString text = QStringLiteral("Invalid asset history timestamp.");
    return text;
}

/// A text as the decoded tree's compact text writes it: only quotes, backslashes and control
/// characters escaped.
void appendJsonText(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Unsigned, so bytes of multi-byte UTF-8 characters (0x80 and up) are not negative and do
        // not count as control characters.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        // Text is copied in runs between escaped characters. For a"b the run a goes out first,
        // plain moves to 2, the escaped quote follows, and the append after the loop adds b.
        out.append(text.substr(plain, i - plain));
        plain = i + 1;
        out.push_back('\\');
        switch (c) {
        case '"':
        case '\\':
            out.push_back(char(c));
            break;
        case '\b':
            out.push_back('b');
            break;
        case '\f':
            out.push_back('f');
            break;
        case '\n':
            out.push_back('n');
            break;
        case '\r':
            out.push_back('r');
            break;
        case '\t':
            out.push_back('t');
            break;
        default:
            out.append("u00");
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    out.append(text.substr(plain));
    out.push_back('"');
}

/// A value's compact text, as the decoded tree writes it (decimals in the shortest form that
/// reads back, keeping ".0" on whole ones).
void appendJsonValue(std::string& out, const WireValue& value)
{
    char buffer[64];
    switch (value.kind()) {
    case WireValue::Kind::null:
        out.append("null");
        return;
    case WireValue::Kind::boolean:
        out.append(value.boolean() ? "true" : "false");
        return;
    case WireValue::Kind::integer:
        out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value.integer()).ptr);
        return;
    case WireValue::Kind::unsignedInteger:
        out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value.unsignedInteger()).ptr);
        return;
    case WireValue::Kind::decimal:
        // JSON has no infinity or NaN; the library's own dump() writes null for them too.
        if (!std::isfinite(value.decimal())) {
            out.append("null");
            return;
        }
        // The JSON library's own formatter is used so that the text matches what dump() writes,
        // 5.0 and not 5.
        out.append(buffer, nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value.decimal()));
        return;
    case WireValue::Kind::text:
        appendJsonText(out, value.text());
        return;
    case WireValue::Kind::array:
    case WireValue::Kind::object:
        break;
    }
    out.append(value.toJson().dump());
}

/// Text of an id or code: a text itself, a number in its decimal form; null gives none.
std::optional<QString> codeText(const WireValue& value)
{
    // Null counts as no id, which lets fromFeature() fall back to the feature's own. Numbers share
    // the JSON formatter, so 42 gives "42" but the decimal 42.0 gives "42.0".
    switch (value.kind()) {
    case WireValue::Kind::null:
        return std::nullopt;
    case WireValue::Kind::text:
        return jsonQString(value.text());
    case WireValue::Kind::boolean:
        return value.boolean() ? QStringLiteral("true") : QStringLiteral("false");
    case WireValue::Kind::integer:
    case WireValue::Kind::unsignedInteger:
    case WireValue::Kind::decimal:
        break;
    case WireValue::Kind::array:
    case WireValue::Kind::object:
        return jsonQString(value.toJson().dump());
    }
    std::string text;
    appendJsonValue(text, value);
    return jsonQString(text);
}

/// codeText() of an event code, one text shared by every record with that code: a long history
/// has hundreds of thousands of records and a few dozen codes.
std::optional<QString> eventCodeText(const WireValue& value)
{
    char digits[24];
    std::string_view key;
    if (value.kind() == WireValue::Kind::text)
        key = value.text();
    else if (value.kind() == WireValue::Kind::unsignedInteger)
        key = std::string_view(digits, std::size_t(std::to_chars(digits, digits + sizeof digits, value.unsignedInteger()).ptr - digits));
    else
        return codeText(value);
    // One list per thread needs no lock. A number 12 and a text "12" share one entry, as both give
    // the same text. Copies of a QString share their data, so a repeated code costs no new text.
    thread_local std::vector<std::pair<std::string, QString>> known;
    for (const auto& [code, text] : known)
        if (code == key)
            return text;
    QString text = jsonQString(key);
    // The limit keeps the linear search short when codes vary without end. Codes past the 64th
    // still get the right text, just not a shared one.
    if (known.size() < 64)
        known.emplace_back(std::string(key), text);
    return text;
}

// Only a JSON true counts: 1, "true" and null all give false.
bool isTrue(const WireValue& value)
{
    return value.kind() == WireValue::Kind::boolean && value.boolean();
}

/// Ends in "Z" or a sign, two digits, an optional colon and two digits.
bool endsInZone(std::string_view text)
{
    const std::size_t n = text.size();
    // Positions count from the end, with 1 for the last character. The length check comes first,
    // so a short text gives false and is not read out of range.
    auto digit = [&](std::size_t back) { return n >= back && text[n - back] >= '0' && text[n - back] <= '9'; };
    auto sign = [&](std::size_t back) { return n >= back && (text[n - back] == '+' || text[n - back] == '-'); };
    if (n >= 1 && text[n - 1] == 'Z')
        return true;
    if (sign(5) && digit(4) && digit(3) && digit(2) && digit(1))
        return true;
    // For +02:00 the sign is sixth from the end and the colon third. A plain date such as
    // YYYY-MM-DD also has a sign sixth from the end, and only the colon check turns it away.
    return sign(6) && digit(5) && digit(4) && text[n - 3] == ':' && digit(2) && digit(1);
}

/// endsInZone() once trimmed.
bool namesZone(std::string_view utf8)
{
    // Only text that is not ASCII has more to trim than ASCII blanks.
    if (!std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        // QString also trims blanks such as the no-break space, which the byte loop below would
        // take for part of the text.
        const QByteArray trimmed = jsonQString(utf8).trimmed().toUtf8();
        return endsInZone(std::string_view(trimmed.constData(), std::size_t(trimmed.size())));
    }
    auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!utf8.empty() && blank(utf8.back()))
        utf8.remove_suffix(1);
    return endsInZone(utf8);
}

/// The timestamp rule over a text's UTF-8.
std::optional<HistoryTimeUs> textTimestamp(std::string_view text)
{
    // A zone letter in either case names UTC.
    const auto last =
        std::find_if(text.rbegin(), text.rend(), [](char c) { return c != ' ' && (c < '\t' || c > '\r'); });
    // The iterator runs backwards, so rend() - last - 1 is its index from the front: in "10z "
    // that is 3 - 1 = 2. The text is copied only in this case, as the caller's view cannot be
    // changed.
    if (last != text.rend() && *last == 'z') {
        std::string upper(text);
        upper[std::size_t(text.rend() - last - 1)] = 'Z';
        return asset_values::textDateUs(upper);
    }
    return asset_values::textDateUs(text);
}

} // namespace

namespace asset_history_detail {

// A missing member, which comes as a null pointer, and a value that is not a string, numbers
// included, give none.
std::optional<HistoryTimeUs> timestamp(const Json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return textTimestamp(value->get_ref<const std::string&>());
}

std::optional<double> number(const Json* value)
{
    return asset_values::number(value);
}

} // namespace asset_history_detail

QDateTime historyDateTime(HistoryTimeUs time)
{
    // Rounds down and not toward zero, so times before the epoch are treated like later ones:
    // -1500 gives -1 by division, its remainder is negative, and the result is -2 ms. -2000 leaves
    // no remainder and also gives -2.
    const qint64 ms = time / 1000 - (time % 1000 < 0 ? 1 : 0);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Works in whole milliseconds, so going through historyDateTime() and back drops the microseconds:
// 1234567 returns as 1234000.
HistoryTimeUs historyTime(const QDateTime& time)
{
    return time.toMSecsSinceEpoch() * 1000;
}

bool AssetHistoryRecord::hasPosition() const
{
    if (!latitude || !longitude)
        return false;
    if (std::abs(*latitude) > 90 || std::abs(*longitude) > 180)
        return false;
    // A point where both are practically zero is taken as no position; one with only a zero
    // latitude still counts.
    return !(std::abs(*latitude) < 1e-10 && std::abs(*longitude) < 1e-10);
}

// A code without a label shows as itself; no event gives an empty text.
QString AssetHistoryRecord::eventLabel() const
{
    if (!eventReason)
        return QString();
    return historyEventLabel(*eventReason).value_or(*eventReason);
}

// Decodes the stored text on every call, so a caller reading several members should keep the
// result.
Json AssetHistoryRecord::properties() const
{
    return decodeJson(m_properties);
}

AssetHistoryRecord AssetHistoryRecord::fromFeature(const WireValue& feature)
{
    const std::optional<WireValue> propertiesValue = feature.member("properties");
    if (!propertiesValue || propertiesValue->kind() != WireValue::Kind::object)
        throw LiveMapFormatError(missingProperties());

    // One pass over the members, read where they lie: a long history has hundreds of thousands
    // of records, and a tree of each one's properties cost more than the rest of the read.
    QVarLengthArray<std::pair<std::string_view, WireValue>, 32> members;
    propertiesValue->forEachMember(
        [&members](std::string_view name, const WireValue& value) { members.append({name, value}); });
    // These pointers go into the members list, so nothing may be added to it from here on. The
    // sort further down moves only places, which leaves them valid.
    const WireValue* recordTime = nullptr;
    const WireValue* id = nullptr;
    const WireValue* eventReason = nullptr;
    const WireValue* deviceTime = nullptr;
    // One slot per name, so the preference among the three does not depend on the order of the
    // members.
    const WireValue* addresses[3] = {};
    AssetHistoryRecord record;
    for (const auto& [name, value] : members) {
        if (name == "record_time")
            recordTime = &value;
        else if (name == "id")
            id = &value;
        else if (name == "event_reason")
            eventReason = &value;
        else if (name == "ignition_input_status")
            record.ignition = isTrue(value);
        else if (name == "movement_trip_status")
            record.movement = isTrue(value);
        else if (name == "speed")
            record.speed = asset_values::number(value);
        else if (name == "heading")
            record.m_heading = asset_values::number(value);
        else if (name == "device_odo")
            record.m_odometer = asset_values::number(value);
        else if (name == "device_rh")
            record.m_runTime = asset_values::number(value);
        else if (name == "record_time_device")
            deviceTime = &value;
        else if (name == "address")
            addresses[0] = &value;
        else if (name == "formatted_address")
            addresses[1] = &value;
        else if (name == "location_address")
            addresses[2] = &value;
    }

    const std::optional<HistoryTimeUs> time =
        recordTime && recordTime->kind() == WireValue::Kind::text
        ? textTimestamp(recordTime->text())
        : std::nullopt;
    if (!time)
        throw LiveMapFormatError(invalidTimestamp());
    record.time = *time;

    // A feature with no geometry, or with one that is not a point, is still a record, only without
    // a position.
    if (const std::optional<WireValue> geometry = feature.member("geometry");
        geometry && geometry->kind() == WireValue::Kind::object) {
        const std::optional<WireValue> type = geometry->member("type");
        const std::optional<WireValue> coordinates = geometry->member("coordinates");
        if (type && type->kind() == WireValue::Kind::text && type->text() == "Point" && coordinates
            && coordinates->kind() == WireValue::Kind::array) {
            int count = 0;
            std::optional<double> first;
            std::optional<double> second;
            coordinates->forEachItem([&](const WireValue& item) {
                // GeoJSON puts the longitude before the latitude. Further items, such as an
                // altitude, are counted and ignored.
                if (count == 0)
                    first = asset_values::number(item);
                else if (count == 1)
                    second = asset_values::number(item);
                ++count;
            });
            // With fewer than two items neither coordinate is set.
            if (count > 1) {
                record.longitude = first;
                record.latitude = second;
            }
        }
    }

    if (id)
        record.id = codeText(*id);
    // Covers a missing property as well as a null one.
    if (!record.id) {
        if (const std::optional<WireValue> featureId = feature.member("id"))
            record.id = codeText(*featureId);
    }
    if (eventReason)
        record.eventReason = eventCodeText(*eventReason);
    if (deviceTime && deviceTime->kind() == WireValue::Kind::text) {
        record.m_deviceTime = textTimestamp(deviceTime->text());
        // The parsed time no longer tells whether the text named a zone, so that is asked of the
        // text and kept as a second value.
        if (record.m_deviceTime && namesZone(deviceTime->text()))
            record.m_zonedDeviceTime = record.m_deviceTime;
    }
    // Takes the first of the three that is text and not blank; a blank "address" lets
    // "formatted_address" through.
    for (const WireValue* value : addresses) {
        if (value && value->kind() == WireValue::Kind::text) {
            const QString trimmed = jsonQString(value->text()).trimmed();
            if (!trimmed.isEmpty()) {
                record.m_address = trimmed;
                break;
            }
        }
    }

    // The compact text of the object as a decoded tree writes it: members by name.
    // Their places are sorted: a member and its value are too large to move about cheaply.
    QVarLengthArray<int, 32> order(members.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&members](int a, int b) { return members[a].first < members[b].first; });
    // Kept between calls for its buffer: clear() keeps the capacity, and the QByteArray below
    // takes its own copy.
    thread_local std::string text;
    text.clear();
    text.push_back('{');
    for (const int at : order) {
        if (text.size() > 1)
            text.push_back(',');
        appendJsonText(text, members[at].first);
        text.push_back(':');
        appendJsonValue(text, members[at].second);
    }
    text.push_back('}');
    record.m_properties = QByteArray(text.data(), qsizetype(text.size()));
    return record;
}

std::optional<QString> historyEventLabel(const QString& code)
{
    // Built on the first call; other threads calling meanwhile wait for it. Keys are plain decimal
    // numbers, so "7" finds its label but "07" does not, and numbers the table leaves out, such as
    // 58, give none.
    static const QHash<QString, QString> labels = [] {
        const std::pair<int, const char*> table[] = {
            {0, "N/a"},
            {1, "Ignition on"},
            {2, "Ignition still on"},
            {3, "Ignition off"},
            {4, "Input 2 on"},
            {5, "Input 2 off"},
            {6, "Input 3 on"},
            {7, "Input 3 off"},
            {8, "Input 4 on"},
            {9, "Input 4 off"},
            {10, "Output 1 on"},
            {11, "Output 1 off"},
            {12, "Output 2 on"},
            {13, "Output 2 off"},
            {14, "Tamper on"},
            {15, "Tamper off"},
            {16, "Acc motion start"},
            {17, "Acc motion ongoing"},
            {18, "Motion trip heading change"},
            {19, "Motion trip stationary"},
            {20, "Acc motion stop"},
            {21, "Heartbeat"},
            {22, "External power on"},
            {23, "External power off"},
            {24, "Backup battery on"},
            {25, "Backup battery off"},
            {26, "Driver id read"},
            {27, "Driver id read deny"},
            {28, "Error over temperature"},
            {29, "Boot"},
            {30, "Error stack overflow"},
            {31, "Error memory alloc failed"},
            {32, "Error hard fault"},
            {33, "Error over detailed error"},
            {34, "Fw update none"},
            {35, "Fw update available"},
            {36, "Fw update retry download"},
            {37, "Fw update downloading"},
            {38, "Fw update downloaded"},
            {39, "Fw update download failed"},
            {40, "Fw update flashing"},
            {41, "Fw update crc error"},
            {42, "Fw update flashing error"},
            {43, "Fw update done"},
            {44, "Reboot"},
            {45, "Charger disabled"},
            {46, "Charger enabled"},
            {47, "Drive harsh brake"},
            {48, "Drive harsh acceleration"},
            {49, "Drive harsh cornering"},
            {50, "Drive harsh"},
            {51, "Drive speeding"},
            {52, "Drive accident"},
            {53, "Recovery on"},
            {54, "Recovery off"},
            {55, "Ignition stationary"},
            {56, "Ignition heading change"},
            {57, "Rollover"},
            {60, "Bluetooth tag update"},
            {61, "Input change"},
            {62, "Crash trace"},
            {63, "CANbus update"},
            {513, "CANbus active"},
            {1000, "Trip summary"},
            {1001, "Low battery voltage"},
            {1002, "Battery voltage recovered"},
            {1003, "GPS signal lost"},
            {1004, "GPS signal recovered"},
        };
        QHash<QString, QString> out;
        for (const auto& [number, label] : table)
            out.insert(QString::number(number), QString::fromLatin1(label));
        return out;
    }();
    const auto found = labels.constFind(code);
    if (found == labels.cend())
        return std::nullopt;
    return *found;
}

} // namespace vantorel
