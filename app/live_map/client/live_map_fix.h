#pragma once

#include "core/json.h"
#include "core/wire_json.h"

#include <QtGlobal>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

/// One member value of a live layer as the frame had it: numbers and texts typed (a text is a
/// span of its fix's texts), anything else kept as JSON in the fix's trees.
struct FixValue
{
    enum class Kind : std::uint8_t {
        absent,
        null,
        boolean,
        integer,
        unsignedInteger,
        decimal,
        text,
        texts, // a short array of texts only: the fix's status texts
        tree,
    };

    Kind kind = Kind::absent;
    std::uint32_t at = 0; // text: offset in the fix's texts; tree: index in its trees
    std::uint32_t size = 0;
    union
    {
        bool truth;
        std::int64_t integer;
        std::uint64_t unsignedInteger;
        double decimal = 0;
    };
};

/// The newest live layer of an asset record: the location and status its stream updates set,
/// read straight from the frame into typed members, with the values the map reads every frame
/// already derived. The JSON of the location and status is made only when somebody asks.
///
/// Made on any thread (a frame is read off the UI thread); never changed once handed over.
struct LiveFix
{
    bool hasLocation = false;
    std::uint32_t locationKeys = 0; // LocationKey bits present
    std::uint32_t objectKeys = 0;   // LocationKey bits whose value is an object
    bool otherLocationKeys = false; // members outside LocationKey
    std::array<FixValue, locationKeyCount> locationValues;
    std::vector<std::pair<std::string, Json>> otherLocationMembers;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> heading;
    std::optional<double> speed;
    std::optional<qint64> recordTimeMs;       // "record_time"
    std::optional<qint64> recordTimeDeviceMs; // "record_time_device"
    std::optional<qint64> receiveTimeMs;      // "receive_time"

    bool hasStatus = false;
    FixValue statusValue;
    std::string statusCode; // as LiveMapAsset::statusCode() reads the value

    /// The texts of the members, one after another: in the fix itself while they fit (a
    /// stream update's times, address and status do), so that a fix is one block.
    std::string_view texts() const
    {
        return longTexts.empty() ? std::string_view(shortTexts.data(), shortTextsSize) : std::string_view(longTexts);
    }
    std::array<char, 160> shortTexts;
    std::uint32_t shortTextsSize = 0;
    std::string longTexts;
    std::array<std::pair<std::uint32_t, std::uint32_t>, 4> statusTexts; // of FixValue::Kind::texts
    std::vector<Json> trees;

    bool has(LocationKey key) const { return (locationKeys & (1u << key)) != 0; }
    /// The location's object (when hasLocation) and the status, made on each call.
    Json location() const;
    Json status() const;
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

/// A fix of `location` (kept when an object) and `status`; null when both are none.
LiveFixPtr makeLiveFix(std::optional<Json> location, std::optional<Json> status);
/// The same of values read where they lie. With `fillDeviceTime`, a location without a device
/// record time takes its record time (when that is a date) as that, as a stream update does.
LiveFixPtr readLiveFix(std::optional<WireValue> location, std::optional<WireValue> status, bool fillDeviceTime);
/// `newer` laid over `older`: its members win, maps merge recursively. Shares `newer` (or
/// `older`) whenever the other adds nothing, which is the usual case of a stream.
LiveFixPtr combineFixes(const LiveFixPtr& older, const LiveFixPtr& newer);

/// `partial` over `old`, both objects: maps merge recursively, anything else replaces.
Json mergeObjects(const Json& old, Json partial);

/// The members of a location object that records derive their values from, found in one pass.
struct LocationReading
{
    std::array<std::optional<WireValue>, receiveTimeKey + 1> values; // latitude to receive time
    bool ignition = false;
    bool movement = false;

    static LocationReading of(const WireValue& location);
    const std::optional<WireValue>& operator[](LocationKey key) const { return values[key]; }
};

ActivityTimes activityOf(const Json& location);
ActivityTimes activityOf(const LocationReading& location);
/// The status code of a "status" value: the first item of a list, a text, else "unknown".
std::string statusCodeOf(const Json* status);
std::string statusCodeOf(const std::optional<WireValue>& status);

} // namespace vantorel::live_map_detail
