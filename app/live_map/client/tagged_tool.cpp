#include "live_map/client/tagged_tool.h"

#include "live_map/client/asset_values.h"

#include <cmath>

namespace vantorel {

namespace {

// Observation times carry their own zone; one without is read as UTC like every asset time.
std::optional<qint64> observedAt(const Json& map)
{
    return asset_values::dateMs(jsonMember(map, "observed_at"));
}

} // namespace

ToolReader::ToolReader(const Json& map)
    : m_assetId(asset_values::smallId(jsonMember(map, "asset_id")).value_or(QString()))
    , m_observedAtMs(observedAt(map))
{
    const Json* name = jsonMember(map, "name");
    if (!name || name->is_null())
        name = jsonMember(map, "reader_name");
    m_name = name && !name->is_null() ? asset_values::text(name) : QStringLiteral("Unknown receiver");
    if (const Json* rssi = jsonMember(map, "rssi_dbm"); rssi && rssi->is_number()) {
        const double value = rssi->get<double>();
        if (std::isfinite(value) && value == std::floor(value) && std::abs(value) < 1e6)
            m_rssiDbm = static_cast<int>(value);
    }
}

TaggedTool::TaggedTool(Json map)
    : m_data(std::move(map))
    , m_id(asset_values::text(jsonMember(m_data, "id")))
    , m_name(asset_values::text(jsonMember(m_data, "name")))
{
    if (const Json* readers = jsonMember(m_data, "readers"); readers && readers->is_array()) {
        for (const Json& reader : *readers) {
            if (reader.is_object() && asset_values::smallId(jsonMember(reader, "asset_id")))
                m_readers.append(ToolReader(reader));
        }
    }
    if (const Json* position = jsonMember(m_data, "position"); position && position->is_object()) {
        const Json* latitude = jsonMember(*position, "latitude");
        const Json* longitude = jsonMember(*position, "longitude");
        if (latitude && longitude && latitude->is_number() && longitude->is_number()) {
            const double lat = latitude->get<double>();
            const double lng = longitude->get<double>();
            if (std::isfinite(lat) && std::isfinite(lng) && std::abs(lat) <= 90 && std::abs(lng) <= 180)
                m_position = GeoPoint{lat, lng};
        }
        m_positionObservedAtMs = observedAt(*position);
    }
}

} // namespace vantorel
