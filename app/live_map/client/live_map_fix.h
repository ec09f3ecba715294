#pragma once

#include "core/json.h"
#include "core/wire_json.h"
#include "live_map/client/live_map_status.h"

#include <QPointF>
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
    std::uint32_t size = 0; // text: its bytes; texts: how many
    union
    {
        bool truth;
        std::int64_t integer;
        std::uint64_t unsignedInteger;
        double decimal = 0;
        std::uint32_t at; // text: offset in the fix's texts; tree: index in its trees
    };
};
static_assert(sizeof(FixValue) == 16);

/// The newest live layer of an asset record: the location and status its stream updates set,
/// read straight from the frame into typed members, with the values the map reads every frame
/// already derived. The JSON of the location and status is made only when somebody asks.
///
/// Made on any thread (a frame is read off the UI thread); never changed once handed over.
/// A stream message makes ten thousand at a time: what a usual update carries sits in the fix
/// itself, anything else apart.
struct LiveFix
{
    // Not value-initialised: the text block is written only as far as it is used.
    LiveFix() noexcept { }

    bool hasLocation = false;
    bool otherLocationKeys = false; // members outside LocationKey
    bool hasStatus = false;
    /// The location carries a drawn position, the heading and the times, and the status is
    /// there: what the views draw of a record follows from this fix alone.
    bool drawnAlone = false;
    std::uint32_t locationKeys = 0; // LocationKey bits present
    std::uint32_t objectKeys = 0;   // LocationKey bits whose value is an object
    // What a merge reads comes first, in as few cache lines as may be.
    LiveMapStatus knownStatus; // of statusCode()
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> heading;
    std::optional<qint64> recordTimeMs;       // "record_time"
    std::optional<qint64> recordTimeDeviceMs; // "record_time_device"
    std::optional<qint64> receiveTimeMs;      // "receive_time"
    std::optional<double> speed;
    /// The Mercator square of the latitude and longitude when they make a map position, worked
    /// out as the fix is read (off the UI thread for the stream), with the point it is of.
    struct Square
    {
        double latitude;
        double longitude;
        QPointF at;
    };
    std::optional<Square> square;

    std::array<FixValue, locationKeyCount> locationValues;
    FixValue statusValue;
    /// The status code as LiveMapAsset::statusCode() reads the value.
    std::string_view statusCode() const { return texts().substr(statusCodeAt, statusCodeSize); }

    /// The texts of the members, one after another: in the fix itself while they fit (a
    /// stream update's times, address and status do), so that a fix is one block.
    std::string_view texts() const
    {
        return extra && !extra->longTexts.empty() ? std::string_view(extra->longTexts)
                                                  : std::string_view(shortTexts.data(), shortTextsSize);
    }
    std::array<std::pair<std::uint32_t, std::uint32_t>, 4> statusTexts; // of FixValue::Kind::texts
    std::uint32_t statusCodeAt = 0;
    std::uint32_t statusCodeSize = 0;
    std::uint32_t shortTextsSize = 0;
    std::array<char, 104> shortTexts;

    /// What a usual update lacks: members outside LocationKey, values that are maps or lists,
    /// texts past the fix's own block.
    struct Extra
    {
        std::vector<std::pair<std::string, Json>> otherLocationMembers;
        std::vector<Json> trees;
        std::string longTexts;
    };
    std::unique_ptr<Extra> extra;

    bool has(LocationKey key) const { return (locationKeys & (1u << key)) != 0; }
    /// The location's object (when hasLocation) and the status, made on each call.
    Json location() const;
    Json status() const;
    /// The record time a merge compares ("record_time_device", else "record_time").
    std::optional<qint64> recordMs() const { return recordTimeDeviceMs ? recordTimeDeviceMs : recordTimeMs; }
    /// "receive_time", else the record time: the asset's last update.
    std::optional<qint64> lastUpdatedMs() const { return receiveTimeMs ? receiveTimeMs : recordTimeMs; }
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

/// What deciding whether a live update's drawn values follow from it alone reads of a record:
/// the shape of its live layer and the times of its own position.
struct RecordMergeFacts
{
    FixShape shape;
    // Kept as flags and numbers rather than optionals: a fleet holds two of these an asset.
    bool hasRecordTime = false;
    bool hasReceiveTime = false;
    qint64 recordTime = 0;
    qint64 receiveTime = 0;

    RecordMergeFacts() = default;
    RecordMergeFacts(const FixShape& shape, std::optional<qint64> recordTimeMs, std::optional<qint64> receiveTimeMs)
        : shape(shape)
        , hasRecordTime(recordTimeMs.has_value())
        , hasReceiveTime(receiveTimeMs.has_value())
        , recordTime(recordTimeMs.value_or(0))
        , receiveTime(receiveTimeMs.value_or(0))
    { }
    std::optional<qint64> recordTimeMs() const { return hasRecordTime ? std::optional(recordTime) : std::nullopt; }
    std::optional<qint64> receiveTimeMs() const { return hasReceiveTime ? std::optional(receiveTime) : std::nullopt; }
};
static_assert(sizeof(RecordMergeFacts) == 32);

/// True when `newer` laid over a fix of shape `older` is `newer` itself: the older adds
/// nothing the newer lacks.
bool replacesWhole(const FixShape& older, const FixShape& newer);
inline bool replacesWhole(const FixShape& older, const LiveFix& newer)
{
    return replacesWhole(older, FixShape::of(&newer));
}

/// True when an update of `newer` (its location's times; none without a location object) is
/// older than a location of `recordMs` and `receiveMs`, which a merge then keeps.
inline bool isOlder(const RecordMergeFacts& newer, const std::optional<qint64>& recordMs,
                    const std::optional<qint64>& receiveMs)
{
    if (!newer.shape.hasLocation)
        return false;
    const std::optional<qint64> ownRecordMs = newer.recordTimeMs();
    const std::optional<qint64> ownReceiveMs = newer.receiveTimeMs();
    const bool recordsKnown = ownRecordMs && recordMs;
    return (recordsKnown && *ownRecordMs < *recordMs)
        || ((!recordsKnown || *ownRecordMs == *recordMs) && ownReceiveMs && receiveMs && *ownReceiveMs < *receiveMs);
}

/// Builds a fix from the members of an update as they are read, so that no value read where it
/// lies is copied first (a frame reads ten thousand updates).
class LiveFixReader
{
public:
    LiveFixReader() = default;
    /// The update's location, an object. A value read where it lies is checked as it is read,
    /// as readWireMembersCheckedByReader() asks: a name given twice, or nesting past
    /// maxJsonDepth counted from `depth` (the location's own depth), throws JsonDecodeError.
    void readLocation(const WireValue& location, int depth = 0);
    /// The update's status, checked as readLocation() checks the location.
    void readStatus(const WireValue& status, int depth = 0);
    /// The fix; null when neither came. With `fillDeviceTime`, a location without a device
    /// record time takes its record time (when that is a date) as that, as a stream update does.
    LiveFixPtr finish(bool fillDeviceTime);

private:
    LiveFix& fix();

    std::shared_ptr<LiveFix> m_fix;
    std::uint32_t m_lastAt = 0;
    std::uint32_t m_lastSize = UINT32_MAX; // of the text kept last: none
};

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

/// True for a position the map draws: both numbers in range and not the null island.
bool isMapPosition(const std::optional<double>& latitude, const std::optional<double>& longitude);

ActivityTimes activityOf(const Json& location);
ActivityTimes activityOf(const LocationReading& location);
/// The status code of a "status" value: the first item of a list, a text, else "unknown".
std::string statusCodeOf(const Json* status);
std::string statusCodeOf(const std::optional<WireValue>& status);

} // namespace vantorel::live_map_detail
