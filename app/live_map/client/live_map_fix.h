#pragma once

#include "core/json.h"

#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vantorel::live_map_detail {

/// Record times of the activity keys of a location; the outer optional says whether the key
/// was present at all.
struct ActivityTimes
{
    std::optional<std::optional<qint64>> ignition;
    std::optional<std::optional<qint64>> movement;
};

/// The members a stream update's location usually carries, one bit each.
enum LocationKey : std::uint8_t {
    latitudeKey,
    longitudeKey,
    headingKey,
    speedKey,
    recordTimeKey,
    recordTimeDeviceKey,
    receiveTimeKey,
    addressKey,
    ignitionKey,
    movementKey,
    outputOneKey,
    externalVoltageKey,
    satellitesKey,
    locationKeyCount,
};

/// The newest live layer of an asset record: the location and status its stream updates set,
/// as the frame's reader decoded them, with the values the map reads every frame already typed.
///
/// Made on any thread (a frame is read off the UI thread); never changed once handed over.
struct LiveFix
{
    bool hasLocation = false;
    Json locationValue;             // an object when hasLocation
    std::uint32_t locationKeys = 0; // LocationKey bits present
    std::uint32_t objectKeys = 0;   // LocationKey bits whose value is an object
    bool otherLocationKeys = false; // members outside LocationKey
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> heading;
    std::optional<double> speed;
    std::optional<qint64> recordTimeMs;       // "record_time"
    std::optional<qint64> recordTimeDeviceMs; // "record_time_device"
    std::optional<qint64> receiveTimeMs;      // "receive_time"

    bool hasStatus = false;
    Json statusValue;
    std::string statusCode; // as LiveMapAsset::statusCode() reads the value

    bool has(LocationKey key) const { return (locationKeys & (1u << key)) != 0; }
    const Json& location() const { return locationValue; }
    const Json& status() const { return statusValue; }
};

using LiveFixPtr = std::shared_ptr<const LiveFix>;

/// What laying a fix over another needs to know of the one below, kept beside a record's
/// pointer so that the common merge never reads the fix it replaces.
struct FixShape
{
    bool present = false;
    bool hasLocation = false;
    bool hasStatus = false;
    bool otherLocationKeys = false;
    std::uint32_t locationKeys = 0;
    std::uint32_t objectKeys = 0;

    static FixShape of(const LiveFix* fix);
};

/// True when `newer` laid over a fix of shape `older` is `newer` itself: the older adds
/// nothing the newer lacks.
bool replacesWhole(const FixShape& older, const LiveFix& newer);

/// A fix of `location` (kept when an object) and `status`, taken over; null when both are none.
LiveFixPtr makeLiveFix(std::optional<Json> location, std::optional<Json> status);
/// `newer` laid over `older`: its members win, maps merge recursively. Shares `newer` (or
/// `older`) whenever the other adds nothing, which is the usual case of a stream.
LiveFixPtr combineFixes(const LiveFixPtr& older, const LiveFixPtr& newer);

/// `partial` over `old`, both objects: maps merge recursively, anything else replaces.
Json mergeObjects(const Json& old, Json partial);
/// The device record time of a location, else its record time.
std::optional<qint64> recordTimeOf(const Json& location);
ActivityTimes activityOf(const Json& location);
/// The status code of a "status" value: the first item of a list, a text, else "unknown".
std::string statusCodeOf(const Json* status);

} // namespace vantorel::live_map_detail
