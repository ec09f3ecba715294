#include "live_map/client/live_map_fix.h"

#include "live_map/client/asset_values.h"

#include <array>

namespace vantorel::live_map_detail {

namespace {

constexpr std::array<std::string_view, locationKeyCount> locationKeyNames{"latitude",
                                                                          "longitude",
                                                                          "heading",
                                                                          "speed",
                                                                          "record_time",
                                                                          "record_time_device",
                                                                          "receive_time",
                                                                          "address",
                                                                          "ignition_input_status",
                                                                          "movement_trip_status",
                                                                          "output_1_status",
                                                                          "external_voltage",
                                                                          "satellites"};

std::optional<LocationKey> locationKeyOf(std::string_view name)
{
    for (std::size_t i = 0; i < locationKeyNames.size(); ++i) {
        if (locationKeyNames[i] == name)
            return LocationKey(i);
    }
    return std::nullopt;
}

} // namespace

LiveFixPtr makeLiveFix(std::optional<Json> location, std::optional<Json> status)
{
    const bool withLocation = location && location->is_object();
    if (!withLocation && !status)
        return nullptr;
    auto fix = std::make_shared<LiveFix>();
    if (withLocation) {
        fix->hasLocation = true;
        for (const auto& [name, value] : location->items()) {
            const std::optional<LocationKey> key = locationKeyOf(name);
            if (!key) {
                fix->otherLocationKeys = true;
                continue;
            }
            fix->locationKeys |= 1u << *key;
            if (value.is_object())
                fix->objectKeys |= 1u << *key;
            switch (*key) {
            case latitudeKey:
                fix->latitude = asset_values::number(&value);
                break;
            case longitudeKey:
                fix->longitude = asset_values::number(&value);
                break;
            case headingKey:
                fix->heading = asset_values::number(&value);
                break;
            case speedKey:
                fix->speed = asset_values::number(&value);
                break;
            case recordTimeKey:
                fix->recordTimeMs = asset_values::dateMs(&value);
                break;
            case recordTimeDeviceKey:
                fix->recordTimeDeviceMs = asset_values::dateMs(&value);
                break;
            case receiveTimeKey:
                fix->receiveTimeMs = asset_values::dateMs(&value);
                break;
            default:
                break;
            }
        }
        fix->locationValue = std::move(*location);
    }
    if (status) {
        fix->hasStatus = true;
        fix->statusCode = statusCodeOf(&*status);
        fix->statusValue = std::move(*status);
    }
    return fix;
}

FixShape FixShape::of(const LiveFix* fix)
{
    if (!fix)
        return {};
    return {.present = true,
            .hasLocation = fix->hasLocation,
            .hasStatus = fix->hasStatus,
            .otherLocationKeys = fix->otherLocationKeys,
            .locationKeys = fix->locationKeys,
            .objectKeys = fix->objectKeys};
}

bool replacesWhole(const FixShape& older, const LiveFix& newer)
{
    if (!older.present)
        return true;
    // The newer location covers the older one when it has every member the older has and
    // no map of both needs merging: then the older location adds nothing.
    const bool covers = !older.hasLocation || !newer.hasLocation
        || ((older.locationKeys & ~newer.locationKeys) == 0 && !older.otherLocationKeys
            && (older.objectKeys & newer.objectKeys) == 0);
    const bool locationFromNewer = newer.hasLocation || !older.hasLocation;
    const bool statusFromNewer = newer.hasStatus || !older.hasStatus;
    return covers && locationFromNewer && statusFromNewer;
}

LiveFixPtr combineFixes(const LiveFixPtr& older, const LiveFixPtr& newer)
{
    if (!older)
        return newer;
    if (!newer)
        return older;
    if (replacesWhole(FixShape::of(older.get()), *newer))
        return newer;
    if (!newer->hasLocation && !newer->hasStatus)
        return older;
    std::optional<Json> location;
    if (older->hasLocation && newer->hasLocation)
        location = mergeObjects(older->location(), newer->location());
    else if (newer->hasLocation)
        location = newer->location();
    else if (older->hasLocation)
        location = older->location();
    std::optional<Json> status;
    if (newer->hasStatus || older->hasStatus)
        status = newer->hasStatus ? newer->status() : older->status();
    return makeLiveFix(std::move(location), std::move(status));
}

Json mergeObjects(const Json& old, Json partial)
{
    // Keep the partial map's members as they are and add the old ones it lacks, so only
    // those are copied.
    auto& members = partial.get_ref<Json::object_t&>();
    for (const auto& [key, value] : old.get_ref<const Json::object_t&>()) {
        const auto it = members.lower_bound(key);
        if (it == members.end() || it->first != key)
            members.emplace_hint(it, key, value);
        else if (value.is_object() && it->second.is_object())
            it->second = mergeObjects(value, std::move(it->second));
    }
    return partial;
}

std::optional<qint64> recordTimeOf(const Json& location)
{
    if (auto device = asset_values::dateMs(jsonMember(location, "record_time_device")))
        return device;
    return asset_values::dateMs(jsonMember(location, "record_time"));
}

ActivityTimes activityOf(const Json& location)
{
    ActivityTimes times;
    const std::optional<qint64> record = recordTimeOf(location);
    if (location.contains("ignition_input_status"))
        times.ignition = record;
    if (location.contains("movement_trip_status"))
        times.movement = record;
    return times;
}

std::string statusCodeOf(const Json* status)
{
    if (status && status->is_array() && !status->empty()) {
        const Json& first = status->front();
        if (first.is_string())
            return first.get_ref<const std::string&>();
        return asset_values::text(&first).toStdString();
    }
    if (status && status->is_string())
        return status->get_ref<const std::string&>();
    return "unknown";
}

} // namespace vantorel::live_map_detail
