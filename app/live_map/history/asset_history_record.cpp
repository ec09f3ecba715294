#include "live_map/history/asset_history_record.h"

#include "live_map/client/asset_values.h"
#include "live_map/client/live_map_exception.h"

#include <QHash>

#include <algorithm>

#include <cmath>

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

/// Text of an id or code: a text itself, a number in its decimal form; null gives none.
std::optional<QString> codeText(const Json* value)
{
    if (!value || value->is_null())
        return std::nullopt;
    return asset_values::text(value);
}

bool isTrue(const Json* value)
{
    return value && value->is_boolean() && value->get<bool>();
}

std::optional<QString> firstAddress(const Json& properties)
{
    for (const char* key : {"address", "formatted_address", "location_address"}) {
        const Json* value = jsonMember(properties, key);
        if (value && value->is_string()) {
            const QString trimmed = jsonQString(value->get_ref<const std::string&>()).trimmed();
            if (!trimmed.isEmpty())
                return trimmed;
        }
    }
    return std::nullopt;
}

/// Ends in "Z" or a sign, two digits, an optional colon and two digits.
bool namesZone(const QString& text)
{
    const qsizetype n = text.size();
    if (n >= 1 && text.at(n - 1) == u'Z')
        return true;
    auto digit = [&](qsizetype i) { return i >= 0 && text.at(i).isDigit() && text.at(i).unicode() < 128; };
    auto sign = [&](qsizetype i) { return i >= 0 && (text.at(i) == u'+' || text.at(i) == u'-'); };
    if (n >= 5 && sign(n - 5) && digit(n - 4) && digit(n - 3) && digit(n - 2) && digit(n - 1))
        return true;
    return n >= 6 && sign(n - 6) && digit(n - 5) && digit(n - 4) && text.at(n - 3) == u':' && digit(n - 2)
        && digit(n - 1);
}

} // namespace

namespace asset_history_detail {

std::optional<HistoryTimeUs> timestamp(const Json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    const std::string& text = value->get_ref<const std::string&>();
    // A zone letter in either case names UTC.
    const auto last =
        std::find_if(text.rbegin(), text.rend(), [](char c) { return c != ' ' && (c < '\t' || c > '\r'); });
    if (last != text.rend() && *last == 'z') {
        std::string upper = text;
        upper[std::size_t(text.rend() - last - 1)] = 'Z';
        return asset_values::textDateUs(upper);
    }
    return asset_values::textDateUs(text);
}

std::optional<double> number(const Json* value)
{
    return asset_values::number(value);
}

} // namespace asset_history_detail

QDateTime historyDateTime(HistoryTimeUs time)
{
    const qint64 ms = time / 1000 - (time % 1000 < 0 ? 1 : 0);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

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
    return !(std::abs(*latitude) < 1e-10 && std::abs(*longitude) < 1e-10);
}

QString AssetHistoryRecord::eventLabel() const
{
    if (!eventReason)
        return QString();
    return historyEventLabel(*eventReason).value_or(*eventReason);
}

Json AssetHistoryRecord::properties() const
{
    return decodeJson(m_properties);
}

AssetHistoryRecord AssetHistoryRecord::fromFeature(const WireValue& feature)
{
    const std::optional<WireValue> propertiesValue = feature.member("properties");
    if (!propertiesValue || propertiesValue->kind() != WireValue::Kind::object)
        throw LiveMapFormatError(missingProperties());
    const Json properties = propertiesValue->toJson();

    AssetHistoryRecord record;
    const std::optional<HistoryTimeUs> time = asset_history_detail::timestamp(jsonMember(properties, "record_time"));
    if (!time)
        throw LiveMapFormatError(invalidTimestamp());
    record.time = *time;

    if (const std::optional<WireValue> geometry = feature.member("geometry");
        geometry && geometry->kind() == WireValue::Kind::object) {
        const std::optional<WireValue> type = geometry->member("type");
        const std::optional<WireValue> coordinates = geometry->member("coordinates");
        if (type && type->kind() == WireValue::Kind::text && type->text() == "Point" && coordinates
            && coordinates->kind() == WireValue::Kind::array) {
            int count = 0;
            std::optional<double> first;
            std::optional<double> second;
            coordinates->forEachItem([&](WireValue item) {
                if (count == 0)
                    first = asset_values::number(item);
                else if (count == 1)
                    second = asset_values::number(item);
                ++count;
            });
            if (count > 1) {
                record.longitude = first;
                record.latitude = second;
            }
        }
    }

    record.id = codeText(jsonMember(properties, "id"));
    if (!record.id) {
        if (const std::optional<WireValue> featureId = feature.member("id")) {
            const Json id = featureId->toJson();
            record.id = codeText(&id);
        }
    }
    record.eventReason = codeText(jsonMember(properties, "event_reason"));
    record.ignition = isTrue(jsonMember(properties, "ignition_input_status"));
    record.movement = isTrue(jsonMember(properties, "movement_trip_status"));
    record.speed = asset_history_detail::number(jsonMember(properties, "speed"));
    record.m_heading = asset_history_detail::number(jsonMember(properties, "heading"));
    record.m_odometer = asset_history_detail::number(jsonMember(properties, "device_odo"));
    record.m_runTime = asset_history_detail::number(jsonMember(properties, "device_rh"));
    const Json* deviceTime = jsonMember(properties, "record_time_device");
    record.m_deviceTime = asset_history_detail::timestamp(deviceTime);
    if (record.m_deviceTime && namesZone(jsonQString(deviceTime->get_ref<const std::string&>()).trimmed()))
        record.m_zonedDeviceTime = record.m_deviceTime;
    record.m_address = firstAddress(properties);
    record.m_properties = encodeJson(properties);
    return record;
}

std::optional<QString> historyEventLabel(const QString& code)
{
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
