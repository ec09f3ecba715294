/*
 * Turns a location and a status from the wire into a compact LiveFix, and combines an older fix
 * with a newer partial one. LiveFixReader creates the fix on the first read, readLocation and
 * readStatus fill it through FixReader, and finish() derives what needs both parts and gives the
 * fix away. Texts lie in one buffer per fix and values refer to them by offset and size, so a
 * value means nothing without its fix. Combining first compares key bits, and only when both fixes
 * contribute does it go back through JSON, merge and read again.
 */
#include "live_map/client/live_map_fix.h"

#include "live_map/client/asset_values.h"
#include "live_map/client/block_pool.h"
#include "live_map/client/tagged_tool.h"

#include "core/wire_value_access.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

namespace vantorel::live_map_detail {

namespace {

// Indexed by LocationKey, so the order here must match that enum. A new name needs an entry here
// and a case in locationKeyOf(), or it is treated as an unknown member.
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

// The length picks the one candidate and a full comparison confirms it: "speed" has 5 letters, but
// so has "speet", which gets nullopt. Length 7 is shared by "heading" and "address", so the first
// letter decides there. A new name of a length already used needs such a choice too.
std::optional<LocationKey> locationKeyOf(std::string_view name)
{
    // The names differ in length but for one pair: one comparison of a known size finds each,
    // which the compiler does without a call.
    auto is = [name](LocationKey key) -> std::optional<LocationKey> {
        if (name == locationKeyNames[key])
            return key;
        return std::nullopt;
    };
    switch (name.size()) {
    case 5:
        return is(speedKey);
    case 7:
        return name.front() == 'h' ? is(headingKey) : is(addressKey);
    case 8:
        return is(latitudeKey);
    case 9:
        return is(longitudeKey);
    case 10:
        return is(satellitesKey);
    case 11:
        return is(recordTimeKey);
    case 12:
        return is(receiveTimeKey);
    case 15:
        return is(outputOneKey);
    case 16:
        return is(externalVoltageKey);
    case 18:
        return is(recordTimeDeviceKey);
    case 20:
        return is(movementKey);
    case 21:
        return is(ignitionKey);
    default:
        return std::nullopt;
    }
}

// A frame's texts are short (times, codes): a call to the C library for each of them costs more
// than the bytes. Two overlapping words cover any size up to twice theirs, read and written
// within the text's own bytes.
template <typename Word>
Word wordAt(const char* bytes)
{
    Word word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// `size` must be from one to two times sizeof(Word). With 8-byte words and 11 bytes, the first
// word covers bytes 0 to 7 and the last covers 3 to 10; bytes 3 to 7 are written twice with the
// same values.
template <typename Word>
void copyTwoWords(char* to, const char* from, std::size_t size)
{
    const Word first = wordAt<Word>(from);
    const Word last = wordAt<Word>(from + size - sizeof(Word));
    std::memcpy(to, &first, sizeof first);
    std::memcpy(to + size - sizeof(Word), &last, sizeof last);
}

void copyText(char* to, std::string_view text)
{
    const std::size_t size = text.size();
    // Below 8 bytes a word would reach past the text, and above 32 two words would leave a gap, so
    // those sizes go to memcpy.
    if (size >= 8 && size <= 16)
        copyTwoWords<std::uint64_t>(to, text.data(), size);
    else if (size > 16 && size <= 32)
        copyTwoWords<__uint128_t>(to, text.data(), size);
    else
        std::memcpy(to, text.data(), size);
}

bool sameText(std::string_view a, std::string_view b)
{
    const std::size_t size = a.size();
    if (size != b.size())
        return false;
    // XOR gives zero for equal words, so the OR of both is zero only if every byte matches. The
    // parameter merely carries the word type; its value is not used.
    auto twoWords = [&](auto word) {
        using Word = decltype(word);
        const std::size_t last = size - sizeof(Word);
        return ((wordAt<Word>(a.data()) ^ wordAt<Word>(b.data()))
                | (wordAt<Word>(a.data() + last) ^ wordAt<Word>(b.data() + last)))
            == 0;
    };
    if (size >= 8 && size <= 16)
        return twoWords(std::uint64_t());
    if (size > 16 && size <= 32)
        return twoWords(__uint128_t());
    return a == b;
}

/// Fills a LiveFix from values read where they lie.
class FixReader
{
public:
    /// `lastAt` and `lastSize` name the text kept last, kept by the caller across readers.
    FixReader(LiveFix& fix, std::uint32_t& lastAt, std::uint32_t& lastSize)
        : m_fix(fix)
        , m_lastAt(lastAt)
        , m_lastSize(lastSize)
    { }

    /// `value`, at nesting depth `depth`, kept.
    FixValue take(const WireValue& value, int depth)
    {
        FixValue kept;
        switch (value.kind()) {
        case WireValue::Kind::null:
            kept.kind = FixValue::Kind::null;
            break;
        case WireValue::Kind::boolean:
            kept.kind = FixValue::Kind::boolean;
            kept.truth = value.boolean();
            break;
        case WireValue::Kind::integer:
            kept.kind = FixValue::Kind::integer;
            kept.integer = value.integer();
            break;
        case WireValue::Kind::unsignedInteger:
            kept.kind = FixValue::Kind::unsignedInteger;
            kept.unsignedInteger = value.unsignedInteger();
            break;
        case WireValue::Kind::decimal:
            kept.kind = FixValue::Kind::decimal;
            kept.decimal = value.decimal();
            break;
        case WireValue::Kind::text: {
            kept.kind = FixValue::Kind::text;
            std::tie(kept.at, kept.size) = keepText(value.text());
            break;
        }
        case WireValue::Kind::array:
        case WireValue::Kind::object: {
            // An array or object is the bulky case: it is kept as JSON in the extra part, and `at`
            // is its index in `trees`, not a text offset as for a text.
            std::vector<Json>& trees = extra().trees;
            kept.kind = FixValue::Kind::tree;
            kept.at = std::uint32_t(trees.size());
            trees.push_back(checkedWireJson(value, depth));
            break;
        }
        }
        return kept;
    }

    /// A status is usually a short list of texts: kept as spans rather than a tree.
    FixValue takeStatus(const WireValue& value, int depth)
    {
        // Anything but an array has no items to gather, so a plain text or null takes the general
        // path.
        if (value.kind() != WireValue::Kind::array)
            return take(value, depth);
        // One pass over the items: their texts stay valid while the value does.
        std::array<std::string_view, std::tuple_size_v<decltype(m_fix.statusTexts)>> items;
        std::size_t count = 0;
        bool texts = true;
        forEachWireItem(value, [&](const WireValue& item) {
            // The walk has no early exit, so once one item rules out the short form the rest are
            // passed over.
            if (!texts)
                return;
            // An item that is not a text, or one more than statusTexts can hold, sends the whole
            // status to the tree form. ["driving", 3] becomes a tree, since spans can only name
            // texts.
            if (item.kind() != WireValue::Kind::text || count == items.size()) {
                texts = false;
                return;
            }
            items[count++] = item.text();
        });
        // Nothing has been kept up to here, so falling back leaves no stray texts or spans in the
        // fix.
        if (!texts)
            return take(value, depth);
        FixValue kept;
        kept.kind = FixValue::Kind::texts;
        // `size` counts the spans filled in statusTexts. An empty array ends as a list of size 0,
        // which jsonOf() gives back as [] and not as null.
        for (std::size_t i = 0; i < count; ++i)
            m_fix.statusTexts[kept.size++] = keepText(items[i]);
        return kept;
    }

    // Created on first use, so a fix with short texts and only the usual members does without this
    // allocation.
    LiveFix::Extra& extra()
    {
        if (!m_fix.extra)
            m_fix.extra = std::make_unique<LiveFix::Extra>();
        return *m_fix.extra;
    }

    /// The span of `text` in the fix's texts. A text equal to the one kept last (a location's
    /// times mostly are) shares its span.
    std::pair<std::uint32_t, std::uint32_t> keepText(std::string_view text)
    {
        const std::string_view kept = m_fix.texts();
        // Only the text kept last is compared, so equal texts share a span when no different text
        // was kept between them. dateOf() relies on equal spans to skip parsing.
        if (m_lastSize == text.size() && sameText(kept.substr(m_lastAt, m_lastSize), text))
            return {m_lastAt, m_lastSize};
        const auto at = std::uint32_t(kept.size());
        const bool inLong = m_fix.extra && !m_fix.extra->longTexts.empty();
        // Once longTexts is in use, later texts go there even if they would fit the short buffer,
        // because offsets have to refer to one buffer.
        if (!inLong && at + text.size() <= m_fix.shortTexts.size()) {
            copyText(m_fix.shortTexts.data() + at, text);
            m_fix.shortTextsSize = at + std::uint32_t(text.size());
        } else {
            std::string& longTexts = extra().longTexts;
            // The short texts move over as a prefix, so spans handed out before stay valid: with
            // 40 bytes kept so far, the new text starts at 40 in longTexts as well.
            if (!inLong)
                longTexts.assign(m_fix.shortTexts.data(), at);
            longTexts.append(text);
        }
        m_lastAt = at;
        m_lastSize = std::uint32_t(text.size());
        return {at, std::uint32_t(text.size())};
    }

private:
    LiveFix& m_fix;
    // References to the caller's variables, so that the FixReader made for the status can still
    // share a text that the one for the location kept.
    std::uint32_t& m_lastAt;
    std::uint32_t& m_lastSize;
};

std::string_view textOf(const LiveFix& fix, std::uint32_t at, std::uint32_t size)
{
    return fix.texts().substr(at, size);
}

// An absent value and a null both give JSON null; a caller that has to tell them apart must check
// the kind first, as location() does.
Json jsonOf(const LiveFix& fix, const FixValue& value)
{
    switch (value.kind) {
    case FixValue::Kind::absent:
    case FixValue::Kind::null:
        break;
    case FixValue::Kind::boolean:
        return Json(value.truth);
    case FixValue::Kind::integer:
        return Json(value.integer);
    case FixValue::Kind::unsignedInteger:
        return Json(value.unsignedInteger);
    case FixValue::Kind::decimal:
        return Json(value.decimal);
    case FixValue::Kind::text:
        return Json(std::string(textOf(fix, value.at, value.size)));
    case FixValue::Kind::texts: {
        Json list = Json::array();
        for (std::uint32_t i = 0; i < value.size; ++i)
            list.push_back(std::string(textOf(fix, fix.statusTexts[i].first, fix.statusTexts[i].second)));
        return list;
    }
    case FixValue::Kind::tree:
        // A copy, so the caller may change the result without touching the fix.
        return fix.extra->trees[value.at];
    }
    return Json(nullptr);
}

// Numbers must be finite, and a text is handed to asset_values::number. Booleans, nulls, trees and
// absent values give nullopt.
std::optional<double> numberOf(const LiveFix& fix, const FixValue& value)
{
    double result = 0;
    switch (value.kind) {
    case FixValue::Kind::integer:
        result = double(value.integer);
        break;
    case FixValue::Kind::unsignedInteger:
        result = double(value.unsignedInteger);
        break;
    case FixValue::Kind::decimal:
        result = value.decimal;
        break;
    case FixValue::Kind::text: {
        const Json text = jsonOf(fix, value);
        return asset_values::number(&text);
    }
    default:
        return std::nullopt;
    }
    if (!std::isfinite(result))
        return std::nullopt;
    return result;
}

std::optional<qint64> dateOf(const LiveFix& fix, const FixValue& value)
{
    if (value.kind != FixValue::Kind::text)
        return std::nullopt;
    return asset_values::textDateMs(textOf(fix, value.at, value.size));
}

/// dateOf(value), given `same`, the value of a text read before, and its date.
std::optional<qint64> dateOf(const LiveFix& fix, const FixValue& value, const FixValue& same,
                             const std::optional<qint64>& sameDate)
{
    // The same span means the same bytes, so the date is reused. Equal texts at different offsets
    // are simply parsed again, with the same result.
    if (value.kind == FixValue::Kind::text && same.kind == FixValue::Kind::text && value.at == same.at
        && value.size == same.size)
        return sameDate;
    return dateOf(fix, value);
}

/// Where the status code of `value` lies in the fix's texts: the text itself or the first of
/// its texts; else the code is kept as a text of its own.
std::pair<std::uint32_t, std::uint32_t> statusCodeSpan(LiveFix& fix, FixReader& reader, const FixValue& value)
{
    switch (value.kind) {
    case FixValue::Kind::text:
        return {value.at, value.size};
    case FixValue::Kind::texts:
        // An empty list has no first text and falls through to "unknown".
        if (value.size > 0)
            return fix.statusTexts[0];
        break;
    case FixValue::Kind::tree: {
        // Goes through statusCodeOf(), so a fix and a raw JSON status give the same code: the tree
        // ["driving", 3] yields "driving".
        const Json status = jsonOf(fix, value);
        return reader.keepText(statusCodeOf(&status));
    }
    default:
        break;
    }
    // Also reached for a number, a boolean or null. The word is stored among the fix's texts
    // because the code is kept as a span like the others.
    return reader.keepText("unknown");
}

} // namespace

Json LiveFix::location() const
{
    if (!hasLocation)
        return Json(nullptr);
    Json object = Json::object();
    for (std::size_t key = 0; key < locationValues.size(); ++key) {
        // Only absent members are left out. A member sent as null is written as null, which lets
        // it override an older value in a merge.
        if (locationValues[key].kind != FixValue::Kind::absent)
            object[std::string(locationKeyNames[key])] = jsonOf(*this, locationValues[key]);
    }
    if (extra) {
        // These names cannot clash with the ones above, since readLocation() stores just the names
        // locationKeyOf() does not know here.
        for (const auto& [name, value] : extra->otherLocationMembers)
            object[name] = value;
    }
    return object;
}

Json LiveFix::status() const
{
    return hasStatus ? jsonOf(*this, statusValue) : Json(nullptr);
}

LiveFix& LiveFixReader::fix()
{
    // Pooled: a stream message makes and frees fixes by the ten thousand.
    if (!m_fix)
        m_fix = std::allocate_shared<LiveFix>(PooledAllocator<LiveFix>());
    return *m_fix;
}

VN_WIRE_HOT_READER void LiveFixReader::readLocation(const WireValue& location, int depth)
{
    LiveFix& fix = this->fix();
    FixReader reader(fix, m_lastAt, m_lastSize);
    fix.hasLocation = true;
    forEachWireMember(location, [&](std::string_view name, const WireValue& value) {
        const std::optional<LocationKey> key = locationKeyOf(name);
        if (!key) {
            // Raised for one unknown member already: replacesWhole() does not compare such names
            // and then always merges.
            fix.otherLocationKeys = true;
            auto& others = reader.extra().otherLocationMembers;
            // Rare, and few: a name of the usual ones given twice shows in its bit below.
            if (std::any_of(others.begin(), others.end(), [name](const auto& other) { return other.first == name; }))
                refuseRepeatedWireName();
            others.emplace_back(std::string(name), checkedWireJson(value, depth + 1));
            return;
        }
        // One bit per key, by its index: latitude is 1, longitude 2, heading 4, speed 8. A bit
        // already set means that the name came twice.
        const std::uint32_t bit = 1u << *key;
        if ((fix.locationKeys & bit) != 0)
            refuseRepeatedWireName();
        fix.locationKeys |= bit;
        // Remembered because an object under the same name in an older fix has to be merged with
        // this one, not replaced.
        if (value.kind() == WireValue::Kind::object)
            fix.objectKeys |= bit;
        fix.locationValues[*key] = reader.take(value, depth + 1);
    });
    // Members may come in any order, so these values are derived after the walk, when everything
    // is kept.
    const auto& values = fix.locationValues;
    fix.latitude = numberOf(fix, values[latitudeKey]);
    fix.longitude = numberOf(fix, values[longitudeKey]);
    fix.heading = numberOf(fix, values[headingKey]);
    fix.speed = numberOf(fix, values[speedKey]);
    // The three times are mostly one text: read once.
    fix.recordTimeMs = dateOf(fix, values[recordTimeKey]);
    fix.recordTimeDeviceMs = dateOf(fix, values[recordTimeDeviceKey], values[recordTimeKey], fix.recordTimeMs);
    fix.receiveTimeMs = dateOf(fix, values[receiveTimeKey], values[recordTimeKey], fix.recordTimeMs);
}

void LiveFixReader::readStatus(const WireValue& status, int depth)
{
    LiveFix& fix = this->fix();
    FixReader reader(fix, m_lastAt, m_lastSize);
    // Set for a null status as well: it counts as given, has the code "unknown" and replaces an
    // older status.
    fix.hasStatus = true;
    fix.statusValue = reader.takeStatus(status, depth);
    std::tie(fix.statusCodeAt, fix.statusCodeSize) = statusCodeSpan(fix, reader, fix.statusValue);
    fix.knownStatus = LiveMapStatus::fromCode(fix.statusCode());
}

LiveFixPtr LiveFixReader::finish(bool fillDeviceTime)
{
    // Null when neither readLocation() nor readStatus() was called, as no fix was ever created.
    if (!m_fix)
        return nullptr;
    LiveFix& fix = *m_fix;
    // A device time left over from an earlier record must not outrank this record's time.
    if (fix.hasLocation && fillDeviceTime && !fix.has(recordTimeDeviceKey) && fix.recordTimeMs) {
        // Copies the kept value, so both keys refer to the same text. The bit is set too, so a
        // later combine takes this time over an older device time.
        fix.locationValues[recordTimeDeviceKey] = fix.locationValues[recordTimeKey];
        fix.locationKeys |= 1u << recordTimeDeviceKey;
        fix.recordTimeDeviceMs = fix.recordTimeMs;
    }
    // The members that must all be present for drawnAlone. Presence is what counts for heading and
    // the times: a heading sent as null still sets its bit.
    constexpr std::uint32_t drawnKeys = 1u << latitudeKey | 1u << longitudeKey | 1u << headingKey
        | 1u << recordTimeKey | 1u << recordTimeDeviceKey | 1u << receiveTimeKey;
    const bool mapPosition = isMapPosition(fix.latitude, fix.longitude);
    fix.drawnAlone = fix.hasStatus && fix.hasLocation && (fix.locationKeys & drawnKeys) == drawnKeys && mapPosition;
    // isMapPosition() is true only if both coordinates have a value, and the dereferences below
    // depend on that.
    if (mapPosition)
        fix.square = LiveFix::Square{*fix.latitude, *fix.longitude, mercatorSquare({*fix.latitude, *fix.longitude})};
    // Leaves m_fix empty, so calling finish() again without another read returns null.
    return std::move(m_fix);
}

LiveFixPtr readLiveFix(std::optional<WireValue> location, std::optional<WireValue> status, bool fillDeviceTime)
{
    LiveFixReader reader;
    // A location that is not an object, null included, is treated as not given, so an older
    // location survives a combine. A status is read whatever its kind.
    if (location && location->kind() == WireValue::Kind::object)
        reader.readLocation(*location);
    if (status)
        reader.readStatus(*status);
    return reader.finish(fillDeviceTime);
}

LiveFixPtr makeLiveFix(std::optional<Json> location, std::optional<Json> status)
{
    std::optional<WireValue> locationValue;
    std::optional<WireValue> statusValue;
    if (location)
        locationValue = WireValue::of(*location);
    if (status)
        statusValue = WireValue::of(*status);
    // With `false`, record_time_device is present only if the given location has it; nothing is
    // filled in from record_time.
    return readLiveFix(locationValue, statusValue, false);
}

FixShape FixShape::of(const LiveFix* fix)
{
    // No fix gives the default shape, whose `present` replacesWhole() tests to see that there is
    // nothing to replace.
    if (!fix)
        return {};
    return {.present = true,
            .hasLocation = fix->hasLocation,
            .hasStatus = fix->hasStatus,
            .otherLocationKeys = fix->otherLocationKeys,
            .locationKeys = fix->locationKeys,
            .objectKeys = fix->objectKeys};
}

// True when the older fix would add nothing, judged from the shapes alone. If the older has
// latitude, longitude and speed (1 + 2 + 8 = 11) and the newer only the first two (3), then 11 &
// ~3 leaves 8, the speed, so they have to be combined.
bool replacesWhole(const FixShape& older, const FixShape& newer)
{
    if (!older.present)
        return true;
    // The newer location covers the older one when it has every member the older has and
    // no map of both needs merging: then the older location adds nothing.
    const bool covers = !older.hasLocation || !newer.hasLocation
        || ((older.locationKeys & ~newer.locationKeys) == 0 && !older.otherLocationKeys
            && (older.objectKeys & newer.objectKeys) == 0);
    // `covers` is also true when the newer fix has no location, so this check stops an older
    // location from being dropped in that case.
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
    // Tried before the merge, as it returns the newer fix itself and builds no JSON.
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
    // A status is never merged: the newer one replaces the older as a whole.
    if (newer->hasStatus || older->hasStatus)
        status = newer->hasStatus ? newer->status() : older->status();
    // Read anew, so numbers, dates, status code and map square are derived from the combined
    // members.
    return makeLiveFix(std::move(location), std::move(status));
}

// Both arguments must be objects, as get_ref throws for any other type. The partial map wins, with
// null too: {a: 1, b: {x: 1, y: 2}} and {b: {x: 5}} give {a: 1, b: {x: 5, y: 2}}.
Json mergeObjects(const Json& old, Json partial)
{
    // Keep the partial map's members as they are and add the old ones it lacks, so only
    // those are copied.
    auto& members = partial.get_ref<Json::object_t&>();
    for (const auto& [key, value] : old.get_ref<const Json::object_t&>()) {
        // One lookup serves twice: it tells whether the key exists and, if not, is the hint for
        // inserting it in order.
        const auto it = members.lower_bound(key);
        if (it == members.end() || it->first != key)
            members.emplace_hint(it, key, value);
        else if (value.is_object() && it->second.is_object())
            it->second = mergeObjects(value, std::move(it->second));
    }
    return partial;
}

LocationReading LocationReading::of(const WireValue& location)
{
    LocationReading reading;
    location.forEachMember([&reading](std::string_view name, const WireValue& value) {
        const std::optional<LocationKey> key = locationKeyOf(name);
        if (!key)
            return;
        // `values` has room for the leading keys only, so the order of LocationKey decides which
        // values are kept here; later keys are dropped.
        if (*key < reading.values.size())
            reading.values[*key] = value;
        // Only the presence of these two is noted, not their value, so a null still counts.
        reading.ignition = reading.ignition || *key == ignitionKey;
        reading.movement = reading.movement || *key == movementKey;
    });
    return reading;
}

// The limits themselves are valid, and NaN fails both comparisons. Latitude and longitude both at
// 0 count as no position, while latitude 0 with longitude 36.8 is accepted.
bool isMapPosition(const std::optional<double>& latitude, const std::optional<double>& longitude)
{
    return latitude && longitude && std::abs(*latitude) <= 90 && std::abs(*longitude) <= 180
        && !(std::abs(*latitude) < 1e-10 && std::abs(*longitude) < 1e-10);
}

ActivityTimes activityOf(const Json& location)
{
    return activityOf(LocationReading::of(WireValue::of(location)));
}

ActivityTimes activityOf(const LocationReading& location)
{
    ActivityTimes times;
    // The device record time, else the record time.
    std::optional<qint64> record;
    if (const std::optional<WireValue>& device = location[recordTimeDeviceKey])
        record = asset_values::dateMs(*device);
    // Also used when a device time is present but gives no date.
    if (!record && location[recordTimeKey])
        record = asset_values::dateMs(*location[recordTimeKey]);
    // A time is set only for a member the location carries. If neither record time gives a date,
    // it stays empty even then.
    if (location.ignition)
        times.ignition = record;
    if (location.movement)
        times.movement = record;
    return times;
}

std::string statusCodeOf(const Json* status)
{
    return statusCodeOf(status ? std::optional(WireValue::of(*status)) : std::nullopt);
}

// Gives the text itself or an array's first item: ["driving", "late"] gives "driving". An empty
// array, an object, a number or no status gives "unknown".
std::string statusCodeOf(const std::optional<WireValue>& status)
{
    if (status && status->kind() == WireValue::Kind::array) {
        std::optional<std::string> first;
        status->forEachItem([&first](const WireValue& item) {
            // The walk goes over all items, so this keeps a later one from replacing the first.
            if (first)
                return;
            if (item.kind() == WireValue::Kind::text) {
                first = std::string(item.text());
            } else {
                const Json value = item.toJson();
                first = asset_values::text(&value).toStdString();
            }
        });
        if (first)
            return *first;
    }
    if (status && status->kind() == WireValue::Kind::text)
        return std::string(status->text());
    return "unknown";
}

} // namespace vantorel::live_map_detail
