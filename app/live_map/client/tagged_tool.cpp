#include "live_map/client/tagged_tool.h"

#include "live_map/client/asset_values.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantorel {

QPointF mercatorSquare(GeoPoint point)
{
    const double latitude = std::clamp(point.latitude, -mercatorMaxLatitude, mercatorMaxLatitude) * std::numbers::pi / 180;
    const double x = (point.longitude + 180) / 360;
    const double y = 0.5 - std::log(std::tan(std::numbers::pi / 4 + latitude / 2)) / (2 * std::numbers::pi);
    return {x, y};
}

namespace beacon_values {

std::optional<QString> objectId(const Json* value)
{
    return asset_values::smallId(value);
}

std::optional<qint64> timeUs(const Json* value)
{
    if (!value || value->is_null())
        return std::nullopt;
    return asset_values::textDateUs(asset_values::text(value).toStdString());
}

std::optional<GeoPoint> position(const Json* value)
{
    if (!value || !value->is_object())
        return std::nullopt;
    const Json* latitude = jsonMember(*value, "latitude");
    const Json* longitude = jsonMember(*value, "longitude");
    if (!latitude || !longitude || !latitude->is_number() || !longitude->is_number())
        return std::nullopt;
    const double lat = latitude->get<double>();
    const double lng = longitude->get<double>();
    if (!std::isfinite(lat) || !std::isfinite(lng) || std::abs(lat) > 90 || std::abs(lng) > 180)
        return std::nullopt;
    return GeoPoint{lat, lng};
}

} // namespace beacon_values

namespace {

// Present and something other than a number: the strict reads refuse it.
bool notANumber(const Json& map, std::string_view key)
{
    const Json* value = jsonMember(map, key);
    return value && !value->is_number();
}

std::optional<qint64> toMs(std::optional<qint64> us)
{
    if (!us)
        return std::nullopt;
    return *us >= 0 ? *us / 1000 : -((-*us + 999) / 1000);
}

// A number truncated towards zero, when it fits comfortably.
std::optional<int> truncated(const Json* value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    const double number = std::trunc(value->get<double>());
    if (!std::isfinite(number) || std::abs(number) >= 1e6)
        return std::nullopt;
    return static_cast<int>(number);
}

} // namespace

ToolReader::ToolReader(const Json& map)
    : m_assetId(beacon_values::objectId(jsonMember(map, "asset_id")).value_or(QString()))
    , m_position(beacon_values::position(&map))
    , m_observedAtUs(beacon_values::timeUs(jsonMember(map, "observed_at")))
    , m_rssiDbm(truncated(jsonMember(map, "rssi_dbm")))
    , m_signalBars(std::clamp(truncated(jsonMember(map, "signal_bars")).value_or(0), 0, 4))
{
    const Json* name = jsonMember(map, "name");
    if (!name || name->is_null())
        name = jsonMember(map, "reader_name");
    m_name = name && !name->is_null() ? asset_values::text(name) : QStringLiteral("Unknown receiver");
    if (const Json* state = jsonMember(map, "state"); state && state->is_string() && state->get_ref<const std::string&>() == "recent")
        m_freshUntilUs = beacon_values::timeUs(jsonMember(map, "fresh_until"));
}

std::optional<ToolReader> ToolReader::read(const Json& map)
{
    if (!map.is_object() || notANumber(map, "rssi_dbm") || notANumber(map, "signal_bars"))
        return std::nullopt;
    return ToolReader(map);
}

std::optional<qint64> ToolReader::observedAtMs() const
{
    return toMs(m_observedAtUs);
}

bool ToolReader::recent(qint64 nowMs) const
{
    return m_freshUntilUs && *m_freshUntilUs > nowMs * 1000;
}

int ToolReader::effectiveBars() const
{
    if (m_signalBars > 0)
        return m_signalBars;
    if (!m_rssiDbm)
        return 0;
    if (*m_rssiDbm >= -65)
        return 4;
    if (*m_rssiDbm >= -75)
        return 3;
    if (*m_rssiDbm >= -85)
        return 2;
    return 1;
}

ToolReader ToolReader::withPosition(std::optional<GeoPoint> position) const
{
    ToolReader copy = *this;
    copy.m_position = position;
    return copy;
}

// Only what is read of the tag is kept: a fleet holds one of these per tag.
TaggedTool::TaggedTool(const Json& map)
    : m_id(asset_values::text(jsonMember(map, "id")))
    , m_name(asset_values::text(jsonMember(map, "name")))
    , m_assetId(beacon_values::objectId(jsonMember(map, "asset_id")))
    , m_assetName(asset_values::string(jsonMember(map, "asset_name")))
{
    if (const Json* readers = jsonMember(map, "readers"); readers && readers->is_array()) {
        for (const Json& reader : *readers) {
            if (reader.is_object() && beacon_values::objectId(jsonMember(reader, "asset_id")))
                m_readers.append(ToolReader(reader));
        }
    }
    if (const Json* position = jsonMember(map, "position"); position && position->is_object()) {
        m_position = beacon_values::position(position);
        m_positionObservedAtMs = toMs(beacon_values::timeUs(jsonMember(*position, "observed_at")));
        if (const Json* reader = jsonMember(*position, "reader_asset_id"); reader && !reader->is_null())
            m_readerAssetId = asset_values::text(reader);
        if (const Json* readerName = jsonMember(*position, "reader_name"); readerName && readerName->is_string()) {
            Json copy = *position;
            copy["asset_id"] = copy.contains("reader_asset_id") ? copy["reader_asset_id"] : Json();
            copy["name"] = *readerName;
            m_positionReader = ToolReader(copy);
        }
    }
}

std::optional<TaggedTool> TaggedTool::read(const Json& map)
{
    if (!map.is_object())
        return std::nullopt;
    const Json* name = jsonMember(map, "name");
    const Json* assetName = jsonMember(map, "asset_name");
    const Json* readers = jsonMember(map, "readers");
    const Json* position = jsonMember(map, "position");
    if (!name || !name->is_string() || (assetName && !assetName->is_string()) || (readers && !readers->is_array())
        || (position && !position->is_object()))
        return std::nullopt;
    if (readers) {
        for (const Json& reader : *readers)
            if (reader.is_object() && beacon_values::objectId(jsonMember(reader, "asset_id")) && !ToolReader::read(reader))
                return std::nullopt;
    }
    if (position && jsonMember(*position, "reader_name") && jsonMember(*position, "reader_name")->is_string()
        && (notANumber(*position, "rssi_dbm") || notANumber(*position, "signal_bars")))
        return std::nullopt;
    return TaggedTool(map);
}

} // namespace vantorel
