#include "live_map/client/live_map_asset.h"

#include "core/clock.h"
#include "core/json.h"
#include "core/pool_chunks.h"
#include "core/validation.h"
#include "live_map/client/asset_values.h"
#include "live_map/client/block_pool.h"
#include "live_map/client/fleet_snapshot.h"
#include "live_map/client/live_map_fix.h"
#include "live_map/client/live_map_update.h"
#include "live_map/client/packed_text.h"

#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <deque>
#include <forward_list>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace vantorel {

namespace live_map_detail {

/// One member of an asset object.
struct Member
{
    std::string key;
    Json value;
};
using MemberPtr = std::shared_ptr<const Member>;

bool keyBefore(const Member& member, std::string_view key)
{
    return member.key < key;
}

bool keyBeforePtr(const MemberPtr& member, std::string_view key)
{
    return member->key < key;
}

/// An optional number in the room of the number: `none` stands for no value (a NaN for
/// coordinates, which JSON cannot carry; the least 64-bit number for times in milliseconds).
template <typename T, T (*none)()>
class CompactOptional
{
public:
    CompactOptional() = default;
    CompactOptional(const std::optional<T>& value)
        : m_value(value ? *value : none())
    { }
    operator std::optional<T>() const { return has_value() ? std::optional<T>(m_value) : std::nullopt; }
    bool has_value() const
    {
        if constexpr (std::is_floating_point_v<T>)
            return !std::isnan(m_value);
        else
            return m_value != none();
    }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const { return m_value; }

private:
    T m_value = none();
};

constexpr double noNumber()
{
    return std::numeric_limits<double>::quiet_NaN();
}
constexpr qint64 noTime()
{
    return std::numeric_limits<qint64>::min();
}

// Kept compact: a fleet holds one per record.
struct PositionValues
{
    CompactOptional<double, noNumber> latitude;
    CompactOptional<double, noNumber> longitude;
    CompactOptional<double, noNumber> heading;
    CompactOptional<double, noNumber> speed;
    CompactOptional<qint64, noTime> lastUpdatedMs;
    CompactOptional<qint64, noTime> recordTimeMs;
    CompactOptional<qint64, noTime> receiveTimeMs;
    bool hasPosition = false;
};

/// The map position (the own one, else the located tag's) and the cosine of its latitude in
/// radians, which distances read, in one small place once asked.
struct MapPlaceValues
{
    enum class Known : std::uint8_t { not_yet, place, none };
    Known known = Known::not_yet;
    double latitude = 0;
    double longitude = 0;
    double cosLatitude = 0;
};

struct BeaconValues
{
    QList<TaggedTool> tags;
    qsizetype located = -1;
    qsizetype readerTag = -1;
    qsizetype reader = -1;
};

/// A merge touches only a few members (a stream update: the location and the status), so a
/// record keeps the members it was built with in one block shared with every record merged
/// from it, plus the few members set since, which override the block. Copying a record's
/// members is then one shared block and a short list, not one pointer per member. The stream's
/// location and status sit above both in a compact live layer shared from update to update.
std::atomic<qint64> objectReads = 0;

/// Hands `visit(key, value)` each top-level member of an object's text in the text's order,
/// each as its text, without making the object, until it returns false. False when a key is
/// written with escapes (only a parse can tell which it is) or the text is no object; what was
/// handed over stays so.
template <typename Visit>
bool forEachMemberText(std::string_view text, Visit visit)
{
    const std::size_t n = text.size();
    std::size_t i = text.find('{');
    if (i == std::string_view::npos)
        return false;
    ++i;
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    const auto skipSpace = [&] {
        while (i < n && space(text[i]))
            ++i;
    };
    // From an opening quote to just after its closing one.
    const auto stringEnd = [&](std::size_t from) {
        for (std::size_t j = from + 1; j < n;) {
            if (text[j] == '\\')
                j += 2;
            else if (text[j] == '"')
                return j + 1;
            else
                ++j;
        }
        return n;
    };
    const auto valueEnd = [&](std::size_t from) {
        if (from >= n)
            return n;
        if (text[from] == '"')
            return stringEnd(from);
        if (text[from] == '{' || text[from] == '[') {
            int depth = 0;
            for (std::size_t j = from; j < n;) {
                const char c = text[j];
                if (c == '"') {
                    j = stringEnd(j);
                    continue;
                }
                if (c == '{' || c == '[')
                    ++depth;
                else if ((c == '}' || c == ']') && --depth == 0)
                    return j + 1;
                ++j;
            }
            return n;
        }
        std::size_t j = from;
        while (j < n && text[j] != ',' && text[j] != '}' && !space(text[j]))
            ++j;
        return j;
    };
    for (;;) {
        skipSpace();
        if (i >= n || text[i] == '}')
            return true;
        if (text[i] != '"')
            return false;
        const std::size_t keyEnd = stringEnd(i);
        const std::string_view raw = text.substr(i + 1, keyEnd - i - 2);
        if (raw.find('\\') != std::string_view::npos)
            return false;
        i = keyEnd;
        skipSpace();
        if (i >= n || text[i] != ':')
            return false;
        ++i;
        skipSpace();
        const std::size_t end = valueEnd(i);
        if (!visit(raw, text.substr(i, end - i)))
            return true;
        i = end;
        skipSpace();
        if (i < n && text[i] == ',')
            ++i;
    }
}

/// A member's value from its strictly checked text: a plain text, a literal or a small integer
/// made at once (most members a screen reads are one), anything else parsed.
Json jsonOfText(std::string_view text)
{
    if (text.size() >= 2 && text.front() == '"' && text.find('\\') == std::string_view::npos)
        return Json(std::string(text.substr(1, text.size() - 2)));
    if (text == "null")
        return Json(nullptr);
    if (text == "[]")
        return Json::array();
    if (text == "{}")
        return Json::object();
    if (text == "true" || text == "false")
        return Json(text == "true");
    if (!text.empty() && text.size() <= 18 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })
        && (text.size() == 1 || text.front() != '0')) {
        std::uint64_t value = 0;
        std::from_chars(text.data(), text.data() + text.size(), value);
        return Json(value);
    }
    return Json::parse(text);
}

/// The keys every fleet list reads of every record (its sort keys, groups and the status chips'
/// facts), read as a reply is decoded. Its tags are read then too, but only what is derived
/// from them is kept.
constexpr std::array<std::string_view, 9> listKeys{"reference", "asset_reference", "name",
                                                   "asset_name", "categories",     "client_id",
                                                   "site_id",   "last_prestart",   "service_reminders"};
constexpr std::string_view tagsKey = "bluetooth_beacons";

/// The place of `key` in listKeys, or none.
std::optional<std::size_t> listPlaceOf(std::string_view key)
{
    const auto found = std::find(listKeys.cbegin(), listKeys.cend(), key);
    return found == listKeys.cend() ? std::nullopt : std::optional(std::size_t(found - listKeys.cbegin()));
}

/// What an asset's own tags tell, from its "bluetooth_beacons" value (or none); assets without
/// tags share one.
std::shared_ptr<const BeaconValues> beaconValuesOf(const Json* list, const QString& assetId)
{
    BeaconValues values;
    if (list && list->is_array()) {
        for (const Json& item : *list) {
            if (!item.is_object())
                continue;
            const std::optional<QString> owner = asset_values::smallId(jsonMember(item, "asset_id"));
            if (!owner || *owner != assetId || !asset_values::smallId(jsonMember(item, "id")))
                continue;
            values.tags.append(TaggedTool(item));
        }
    }
    for (qsizetype i = 0; i < values.tags.size(); ++i) {
        const TaggedTool& tag = values.tags[i];
        if (!tag.position())
            continue;
        if (values.located < 0) {
            values.located = i;
            continue;
        }
        const qint64 kept = values.tags[values.located].positionObservedAtMs().value_or(0);
        if (tag.positionObservedAtMs() && *tag.positionObservedAtMs() > kept)
            values.located = i;
    }
    const ToolReader* kept = nullptr;
    for (qsizetype t = 0; t < values.tags.size(); ++t) {
        const QList<ToolReader>& readers = values.tags[t].readers();
        for (qsizetype r = 0; r < readers.size(); ++r) {
            const ToolReader& reader = readers[r];
            bool take = !kept;
            if (kept && reader.observedAtMs()) {
                const qint64 keptTime = kept->observedAtMs().value_or(0);
                if (*reader.observedAtMs() > keptTime)
                    take = true;
                else if (*reader.observedAtMs() == keptTime)
                    take = reader.rssiDbm().value_or(-130) > kept->rssiDbm().value_or(-130);
            }
            if (take) {
                kept = &reader;
                values.readerTag = t;
                values.reader = r;
            }
        }
    }
    static const auto none = std::make_shared<const BeaconValues>();
    return values.tags.isEmpty() ? none : std::make_shared<const BeaconValues>(std::move(values));
}

/// The list keys' values read so far of one record, by their place in listKeys: a text the
/// record's own, any other value one of the reply's shared values.
struct ListValues
{
    std::array<const Json*, listKeys.size()> at{};
    std::forward_list<Json> own; // those read after its reply was decoded
};

/// The list values of the records of one part of a reply, made while it is decoded on this
/// thread: most records share their category list, their client and their site, and a shared
/// value is made once (by its text); a record's own texts and its list of values lie in blocks
/// rather than in an allocation each.
struct ListValueStore
{
    std::unordered_map<std::string, Json> shared;
    std::deque<Json> own;
    std::deque<ListValues> lists;
};
thread_local ListValueStore* listValueStore = nullptr;

/// The members a record was built with, and its id, shared by every record merged from it.
struct RecordBase
{
    QString assetId;
    // A record of a fleet reply keeps its object's text and reads each member from it on first
    // use, without making the object: a fleet is mostly read for a few members of every record,
    // and a whole object costs many times its text. The text lies in the reply's one shared
    // buffer until pack() deflates it into a buffer of its own against `dictionary`.
    mutable QByteArray buffer;
    mutable std::string_view text;
    mutable std::uint32_t packedSize = 0; // the text's length while `buffer` holds it packed
    mutable bool packed = false;
    mutable bool unread = false;
    // The list keys (by their place in listKeys) known to be absent, so that asking again
    // unpacks nothing.
    mutable std::uint16_t absentListKeys = 0;
    const std::string* dictionary = nullptr;
    mutable std::vector<Member> parsed; // sorted by key
    // Whether the text's members can be read where they lie, found the first time a member is
    // asked for, and the members read from it so far. A member is found by a walk over the
    // text: an index of where each lies would cost a fleet of 100,000 records 20 MB to save a
    // walk that follows an unpack costing more.
    enum class InPlace : std::uint8_t { not_yet, readable, unreadable };
    mutable InPlace inPlace = InPlace::not_yet;
    mutable std::forward_list<Member> looked;
    mutable ListValues* listValues = nullptr; // in its reply's store, else in ownListValues
    mutable std::unique_ptr<ListValues> ownListValues;
    // What its tags tell, derived as the text is read (its tags' value is not kept), else on
    // first use; shared by every record merged from it that does not set tags of its own.
    mutable std::shared_ptr<const BeaconValues> tagValues;
    // Values derived from one member each (LiveMapAsset::memberDerivedValue()), with their
    // slots: a base holds one or two, whatever number its slots were given.
    using MemberValues = std::vector<std::pair<int, std::unique_ptr<const DerivedBox>>>;
    mutable std::unique_ptr<MemberValues> memberValues;

    std::unique_ptr<const DerivedBox>& memberValueSlot(int slot) const
    {
        if (!memberValues)
            memberValues = std::make_unique<MemberValues>();
        for (auto& [kept, box] : *memberValues)
            if (kept == slot)
                return box;
        return memberValues->emplace_back(slot, nullptr).second;
    }

    /// Its site, customer and client ids as numbers.
    LiveMapAsset::PlaceIds places() const
    {
        return {asset_values::smallIdNumber(member("site_id")), asset_values::smallIdNumber(member("customer_id")),
                asset_values::smallIdNumber(member("client_id"))};
    }

    const BeaconValues& tags() const
    {
        if (!tagValues)
            tagValues = beaconValuesOf(member(tagsKey), assetId);
        return *tagValues;
    }

    /// The text, unpacked into this thread's buffer when packed (valid until the next unpack).
    std::string_view readable() const
    {
        if (!packed)
            return text;
        const std::optional<std::string_view> whole =
            packed_text::unpack(buffer, packedSize, dictionary ? std::string_view(*dictionary) : std::string_view());
        if (!whole)
            throw std::runtime_error("a fleet record's kept text does not unpack");
        return *whole;
    }

    /// Deflates the text into a buffer of its own, letting go of the reply's, once its members
    /// are known to read in place; else copies it there.
    void pack() const
    {
        if (!unread || packed)
            return;
        if (inPlace != InPlace::readable || !dictionary) {
            // A copy of its own, so that one record does not keep the whole reply.
            QByteArray own(text.data(), qsizetype(text.size()));
            text = std::string_view(own.constData(), std::size_t(own.size()));
            buffer = std::move(own);
            return;
        }
        buffer = packed_text::pack(text, *dictionary);
        packedSize = std::uint32_t(text.size());
        text = {};
        packed = true;
    }

    const std::vector<Member>& members() const
    {
        if (unread) {
            objectReads.fetch_add(1, std::memory_order_relaxed);
            Json object = Json::parse(readable());
            parsed.reserve(object.size());
            for (auto& [key, value] : object.get_ref<Json::object_t&>())
                parsed.push_back(Member{key, std::move(value)});
            unread = false;
            // The members read so far stay: a caller may still hold one.
            // Once every record of a reply is read, its text goes.
            text = {};
            packed = false;
            buffer = QByteArray();
        }
        return parsed;
    }

    /// Keeps the list key at `place`, whose text is `text`.
    const Json* keepListValue(std::size_t place, std::string_view text) const
    {
        if (!listValues) {
            if (listValueStore) {
                listValues = &listValueStore->lists.emplace_back();
            } else {
                ownListValues = std::make_unique<ListValues>();
                listValues = ownListValues.get();
            }
        }
        const Json*& value = listValues->at[place];
        if (!listValueStore)
            return value = &listValues->own.emplace_front(jsonOfText(text));
        // Texts are mostly the record's own (its reference and name); the rest mostly repeat.
        if (text.empty() || text.front() == '"')
            return value = &listValueStore->own.emplace_back(jsonOfText(text));
        const auto [shared, fresh] = listValueStore->shared.try_emplace(std::string(text));
        if (fresh) {
            try {
                shared->second = jsonOfText(text);
            } catch (...) {
                listValueStore->shared.erase(shared);
                throw;
            }
        }
        return value = &shared->second;
    }

    /// True when the text's members can be read where they lie, each by a walk over the
    /// text; false when only a parse can read them.
    bool readableInPlace() const
    {
        if (inPlace != InPlace::not_yet)
            return inPlace == InPlace::readable;
        inPlace = InPlace::unreadable;
        // A text this long is left to one parse: a walk would read it all again for each member.
        constexpr std::size_t most = std::numeric_limits<std::uint16_t>::max();
        if (text.size() > most || !forEachMemberText(text, [](std::string_view, std::string_view) { return true; }))
            return false;
        inPlace = InPlace::readable;
        return true;
    }

    /// Reads every list key of the text in one walk, those it lacks marked absent, and gives
    /// its place ids (places()) read in the same walk; none when it has no text to walk.
    std::optional<LiveMapAsset::PlaceIds> readListKeys() const
    {
        if (!unread || !readableInPlace())
            return std::nullopt;
        std::uint16_t found = 0;
        std::optional<std::string_view> tagsText;
        std::optional<std::string_view> customerText;
        forEachMemberText(readable(), [&](std::string_view key, std::string_view value) {
            if (const std::optional<std::size_t> place = listPlaceOf(key)) {
                found |= std::uint16_t(1u << *place);
                if (!listValues || !listValues->at[*place])
                    keepListValue(*place, value);
            } else if (key == tagsKey) {
                tagsText = value;
            } else if (key == "customer_id") {
                customerText = value;
            }
            return true;
        });
        absentListKeys |= std::uint16_t(~found & ((1u << listKeys.size()) - 1));
        const auto listed = [this](std::string_view key) {
            const std::size_t place = *listPlaceOf(key);
            return listValues ? asset_values::smallIdNumber(listValues->at[place]) : 0;
        };
        if (!tagValues) {
            const std::optional<Json> tags = tagsText ? std::optional(jsonOfText(*tagsText)) : std::nullopt;
            tagValues = beaconValuesOf(tags ? &*tags : nullptr, assetId);
        }
        const std::optional<Json> customer = customerText ? std::optional(jsonOfText(*customerText)) : std::nullopt;
        return LiveMapAsset::PlaceIds{listed("site_id"), asset_values::smallIdNumber(customer ? &*customer : nullptr),
                                      listed("client_id")};
    }

    /// The member `key`, or null.
    const Json* member(std::string_view key) const
    {
        if (unread && readableInPlace()) {
            const std::optional<std::size_t> listPlace = listPlaceOf(key);
            const std::uint16_t listBit = listPlace ? std::uint16_t(1u << *listPlace) : 0;
            if (listPlace) {
                if (listValues && listValues->at[*listPlace])
                    return listValues->at[*listPlace];
                if (absentListKeys & listBit)
                    return nullptr;
            } else {
                for (const Member& m : looked)
                    if (m.key == key)
                        return &m.value;
            }
            std::optional<std::string_view> found;
            // The strictly checked text names each member once.
            forEachMemberText(readable(), [&](std::string_view k, std::string_view value) {
                if (k == key)
                    found = value;
                return !found;
            });
            if (!found) {
                absentListKeys |= listBit;
                return nullptr;
            }
            if (!listPlace)
                return &looked.emplace_front(Member{std::string(key), jsonOfText(*found)}).value;
            return keepListValue(*listPlace, *found);
        }
        const std::vector<Member>& all = members();
        const auto it = std::lower_bound(all.begin(), all.end(), key, keyBefore);
        return it != all.end() && it->key == key ? &it->value : nullptr;
    }
};

/// The bases of the records of one fleet reply in one block: a record holds its base through
/// the block's one count, so that copying a record never reads its base. The first record's
/// text is the dictionary the others are packed against.
struct RecordBases
{
    std::deque<RecordBase> bases;
    std::string dictionary;
    // The list values of the records, one store per part decoded on its own.
    QMutex storesLock;
    std::deque<ListValueStore> stores;
};

struct AssetRecord
{
    // Its site, customer and client ids once read: a merge keeps them unless it sets one. First,
    // beside the base, as a place filter reads them of every record.
    mutable LiveMapAsset::PlaceIds placeIdsKept;
    mutable bool placeIdsKnown = false;
    std::shared_ptr<const RecordBase> base;
    std::vector<MemberPtr> changed; // sorted by key; overrides `base`
    LiveFixPtr fix;                 // "location" and "status"; overrides both
    live_map_detail::FixShape fixShape;
    ActivityTimes activity;

    // Derived values, each group computed on first use. The map reads the position of every
    // record a merge makes; the others are read for few records, so they are kept apart to
    // keep a record small.
    mutable MapPlaceValues place;
    mutable std::optional<PositionValues> position;
    mutable std::optional<LiveMapStatus> status; // read for every asset the map draws
    // Read for few records: apart, so that the part every list reads stays small.
    struct RarelyDerived
    {
        std::optional<QString> searchText;
        std::optional<QString> searchBase;
        std::optional<Json> data;
        std::optional<Json> fixedLocation; // the live location over the one below it
        std::optional<Json> fixedStatus;
    };
    struct Derived
    {
        std::optional<QStringList> categoryIds;
        std::shared_ptr<const BeaconValues> beacons; // records without tags share one
        // By LiveMapAsset::newDerivedSlot(); the first ones in place, as every list reads them.
        std::array<std::unique_ptr<const DerivedBox>, 8> areaValues;
        std::vector<std::unique_ptr<const DerivedBox>> moreAreaValues;
        std::unique_ptr<RarelyDerived> rare;

        RarelyDerived& rarely()
        {
            if (!rare)
                rare = std::make_unique<RarelyDerived>();
            return *rare;
        }
    };
    mutable std::unique_ptr<Derived> derivedValues;

    Derived& derived() const
    {
        if (!derivedValues)
            derivedValues = std::make_unique<Derived>();
        return *derivedValues;
    }

    /// A copy of the members, without the derived values; without the live layer when the
    /// caller replaces it.
    std::shared_ptr<AssetRecord> copy(bool withFix = true) const
    {
        auto record = std::allocate_shared<AssetRecord>(PooledAllocator<AssetRecord>());
        record->base = base;
        record->changed = changed;
        if (withFix)
            record->setFix(fix);
        record->activity = activity;
        record->placeIdsKept = placeIdsKept;
        record->placeIdsKnown = placeIdsKnown;
        return record;
    }

    void setFix(LiveFixPtr live)
    {
        fixShape = live_map_detail::FixShape::of(live.get());
        fix = std::move(live);
    }

    /// The live layer's value of `key`, or null.
    const Json* fixField(std::string_view key) const
    {
        if (!fix)
            return nullptr;
        if (fix->hasLocation && key == "location") {
            std::optional<Json>& fixed = derived().rarely().fixedLocation;
            if (!fixed) {
                const Json* below = lowerField("location");
                fixed = below && below->is_object() ? mergeObjects(*below, fix->location()) : fix->location();
            }
            return &*fixed;
        }
        if (fix->hasStatus && key == "status") {
            std::optional<Json>& fixed = derived().rarely().fixedStatus;
            if (!fixed)
                fixed = fix->status();
            return &*fixed;
        }
        return nullptr;
    }

    /// The site, customer and client ids: the base's, unless a merge set one of them since.
    LiveMapAsset::PlaceIds placeIds() const
    {
        if (placeIdsKnown)
            return placeIdsKept;
        placeIdsKept = base->places();
        for (const MemberPtr& member : changed) {
            if (isPlaceIdKey(member->key)) {
                placeIdsKept = {asset_values::smallIdNumber(lowerField("site_id")),
                                asset_values::smallIdNumber(lowerField("customer_id")),
                                asset_values::smallIdNumber(lowerField("client_id"))};
                break;
            }
        }
        placeIdsKnown = true;
        return placeIdsKept;
    }

    static bool isPlaceIdKey(std::string_view key)
    {
        return key == "site_id" || key == "customer_id" || key == "client_id";
    }

    /// True when the base's member `key` is the record's.
    bool baseHolds(std::string_view key) const
    {
        if (fix && ((fix->hasLocation && key == "location") || (fix->hasStatus && key == "status")))
            return false;
        return !changedField(key);
    }

    /// The member `key` set since the base, below the live layer; null when the base's holds.
    const Json* changedField(std::string_view key) const
    {
        const auto over = std::lower_bound(changed.begin(), changed.end(), key, keyBeforePtr);
        return over != changed.end() && (*over)->key == key ? &(*over)->value : nullptr;
    }

    const Json* field(std::string_view key) const
    {
        if (const Json* live = fixField(key))
            return live;
        return lowerField(key);
    }

    /// A member below the live layer.
    const Json* lowerField(std::string_view key) const
    {
        if (const Json* over = changedField(key))
            return over;
        return base->member(key);
    }

    /// Calls `visit(key, value)` for every member in key order.
    template <typename Visit>
    void forEachMember(Visit visit) const
    {
        if (!fix) {
            forEachLowerMember(visit);
            return;
        }
        // The live layer's members ("location" < "status") slot in by key.
        std::string_view liveKeys[2];
        int liveCount = 0;
        if (fix->hasLocation)
            liveKeys[liveCount++] = "location";
        if (fix->hasStatus)
            liveKeys[liveCount++] = "status";
        int next = 0;
        forEachLowerMember([&](const std::string& key, const Json& value) {
            while (next < liveCount && liveKeys[next] < key) {
                visit(std::string(liveKeys[next]), *fixField(liveKeys[next]));
                ++next;
            }
            if (next < liveCount && liveKeys[next] == key) {
                visit(key, *fixField(key));
                ++next;
                return;
            }
            visit(key, value);
        });
        for (; next < liveCount; ++next)
            visit(std::string(liveKeys[next]), *fixField(liveKeys[next]));
    }

    template <typename Visit>
    void forEachLowerMember(Visit visit) const
    {
        const std::vector<Member>& kept = base->members();
        auto b = kept.begin();
        auto c = changed.begin();
        while (b != kept.end() || c != changed.end()) {
            if (c == changed.end() || (b != kept.end() && b->key < (*c)->key)) {
                visit(b->key, b->value);
                ++b;
            } else {
                if (b != kept.end() && b->key == (*c)->key)
                    ++b;
                visit((*c)->key, (*c)->value);
                ++c;
            }
        }
    }
};

} // namespace live_map_detail

using live_map_detail::activityOf;
using live_map_detail::ActivityTimes;
using live_map_detail::AssetRecord;
using live_map_detail::keyBeforePtr;
using live_map_detail::LiveFix;
using live_map_detail::Member;
using live_map_detail::MemberPtr;
using live_map_detail::mergeObjects;

namespace {

constexpr std::size_t maxChangedMembers = 8;

QString lowerJoined(const QStringList& parts)
{
    return parts.join(u' ').toLower();
}

void appendTextOrNumber(QStringList& parts, const Json* value)
{
    if (value && (value->is_string() || value->is_number()))
        parts.append(asset_values::text(value));
}

bool isAsciiDigits(QStringView text, bool hex)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool digit = u >= u'0' && u <= u'9';
        const bool hexLetter = (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        if (!digit && !(hex && hexLetter))
            return false;
    }
    return true;
}

// Decimal text of a hexadecimal number of any length.
QString hexToDecimal(QStringView hex)
{
    std::vector<int> decimal{0}; // least significant digit first
    for (QChar c : hex) {
        const char16_t u = c.unicode();
        int carry = u <= u'9' ? u - u'0' : (u | 0x20) - u'a' + 10;
        for (int& digit : decimal) {
            const int value = digit * 16 + carry;
            digit = value % 10;
            carry = value / 10;
        }
        while (carry > 0) {
            decimal.push_back(carry % 10);
            carry /= 10;
        }
    }
    while (decimal.size() > 1 && decimal.back() == 0)
        decimal.pop_back();
    QString text;
    for (auto it = decimal.rbegin(); it != decimal.rend(); ++it)
        text.append(QChar(u'0' + *it));
    return text;
}

bool isNumberLiteral(QStringView text)
{
    static const QRegularExpression pattern = validation::wholeStringPattern(
        QStringLiteral("[+-]?(?:(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?|NaN|Infinity)"));
    return pattern.match(text).hasMatch();
}

} // namespace

LiveMapAsset::LiveMapAsset(std::shared_ptr<const AssetRecord> record)
    : m_record(std::move(record))
{ }

LiveMapAsset LiveMapAsset::fromJson(const QString& assetId, Json json)
{
    auto record = std::allocate_shared<AssetRecord>(live_map_detail::PooledAllocator<AssetRecord>());
    auto base = std::make_shared<live_map_detail::RecordBase>();
    base->assetId = assetId;
    if (json.is_object()) {
        base->parsed.reserve(json.size());
        // nlohmann keeps object members sorted by key, which is the order the record needs.
        for (auto& [key, value] : json.get_ref<Json::object_t&>())
            base->parsed.push_back(Member{key, std::move(value)});
    }
    record->base = std::move(base);
    if (const Json* location = record->field("location"); location && location->is_object())
        record->activity = activityOf(*location);
    return LiveMapAsset(std::move(record));
}

const QString& LiveMapAsset::assetId() const
{
    return m_record->base->assetId;
}

const Json* LiveMapAsset::field(std::string_view key) const
{
    return m_record->field(key);
}

const Json& LiveMapAsset::data() const
{
    if (!m_record->derived().rarely().data) {
        Json object = Json::object();
        auto& members = object.get_ref<Json::object_t&>();
        m_record->forEachMember(
            [&members](const std::string& key, const Json& value) { members.emplace_hint(members.end(), key, value); });
        m_record->derived().rarely().data = std::move(object);
    }
    return *m_record->derived().rarely().data;
}

QStringList LiveMapAsset::fieldNames() const
{
    QStringList names;
    m_record->forEachMember([&names](const std::string& key, const Json&) { names.append(jsonQString(key)); });
    return names;
}

QMap<QString, std::optional<QDateTime>> LiveMapAsset::activityObservationTimes() const
{
    QMap<QString, std::optional<QDateTime>> times;
    auto add = [&times](const char* key, const std::optional<std::optional<qint64>>& time) {
        if (!time)
            return;
        times.insert(QString::fromLatin1(key),
                     *time ? std::optional(QDateTime::fromMSecsSinceEpoch(**time, Qt::UTC)) : std::nullopt);
    };
    add("ignition_input_status", m_record->activity.ignition);
    add("movement_trip_status", m_record->activity.movement);
    return times;
}

namespace {

std::atomic<qint64> positionDerivations = 0; // records are read on one thread each, not always the same one

using live_map_detail::isMapPosition;

/// The position and times of a location: the live layer's typed values where it has the
/// member, else those `below()` reads of the location beneath it (on first need only).
template <typename Below>
live_map_detail::PositionValues positionFrom(const LiveFix* live, Below below)
{
    live_map_detail::PositionValues values;
    using live_map_detail::LocationKey;
    std::optional<live_map_detail::LocationReading> reading;
    auto lower = [&](LocationKey key) -> const std::optional<WireValue>& {
        if (!reading)
            reading = below();
        return (*reading)[key];
    };
    auto number = [&](LocationKey key, const std::optional<double>& own) {
        if (live && live->has(key))
            return own;
        const std::optional<WireValue>& value = lower(key);
        return value ? asset_values::number(*value) : std::nullopt;
    };
    auto date = [&](LocationKey key, const std::optional<qint64>& own) {
        if (live && live->has(key))
            return own;
        const std::optional<WireValue>& value = lower(key);
        return value ? asset_values::dateMs(*value) : std::nullopt;
    };
    static const LiveFix noFix{};
    const LiveFix& own = live ? *live : noFix;
    values.latitude = number(live_map_detail::latitudeKey, own.latitude);
    values.longitude = number(live_map_detail::longitudeKey, own.longitude);
    values.heading = number(live_map_detail::headingKey, own.heading);
    values.speed = number(live_map_detail::speedKey, own.speed);
    const std::optional<qint64> recordTime = date(live_map_detail::recordTimeKey, own.recordTimeMs);
    const std::optional<qint64> deviceTime = date(live_map_detail::recordTimeDeviceKey, own.recordTimeDeviceMs);
    values.receiveTimeMs = date(live_map_detail::receiveTimeKey, own.receiveTimeMs);
    const std::optional<qint64> receiveTime = values.receiveTimeMs;
    values.lastUpdatedMs = receiveTime ? receiveTime : recordTime;
    values.recordTimeMs = deviceTime ? deviceTime : recordTime;
    values.hasPosition = isMapPosition(values.latitude, values.longitude);
    return values;
}

const live_map_detail::PositionValues& keepPosition(const AssetRecord& record, live_map_detail::PositionValues values)
{
    positionDerivations.fetch_add(1, std::memory_order_relaxed);
    record.position = values;
    return *record.position;
}

const live_map_detail::PositionValues& positionOf(const AssetRecord& record)
{
    if (record.position)
        return *record.position;
    const LiveFix* live = record.fix && record.fix->hasLocation ? record.fix.get() : nullptr;
    // The location below the live layer, looked up only for members the live layer lacks (a
    // stream update usually carries them all).
    auto below = [&record] {
        const Json* found = record.lowerField("location");
        if (found && found->is_object())
            return live_map_detail::LocationReading::of(WireValue::of(*found));
        return live_map_detail::LocationReading();
    };
    return keepPosition(record, positionFrom(live, below));
}

std::optional<QDateTime> asDateTime(std::optional<qint64> ms)
{
    if (!ms)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
}

const live_map_detail::BeaconValues& beaconsOf(const AssetRecord& record)
{
    // The live layer never holds tags.
    if (!record.changedField(live_map_detail::tagsKey))
        return record.base->tags();
    if (!record.derived().beacons)
        record.derived().beacons = live_map_detail::beaconValuesOf(record.field(live_map_detail::tagsKey), record.base->assetId);
    return *record.derived().beacons;
}

} // namespace

qint64 LiveMapAsset::objectReadCount()
{
    return live_map_detail::objectReads.load();
}

qint64 LiveMapAsset::positionDerivationCount()
{
    return positionDerivations.load();
}

int LiveMapAsset::newDerivedSlot()
{
    static std::atomic<int> next{0};
    return next++;
}

bool LiveMapAsset::isSameAsset(const LiveMapAsset& other) const
{
    return m_record == other.m_record || m_record->base == other.m_record->base || assetId() == other.assetId();
}

bool LiveMapAsset::sharesFields(const LiveMapAsset& other, std::span<const std::string_view> keys) const
{
    if (m_record == other.m_record)
        return true;
    if (m_record->base == other.m_record->base) {
        // What lies over the shared base tells them apart, without a look into the base.
        const auto over = [](const AssetRecord& record, std::string_view key) {
            const Json* live = record.fixField(key);
            return live ? live : record.changedField(key);
        };
        return std::all_of(keys.begin(), keys.end(),
                           [&](std::string_view key) { return over(*m_record, key) == over(*other.m_record, key); });
    }
    return std::all_of(keys.begin(), keys.end(),
                       [this, &other](std::string_view key) { return field(key) == other.field(key); });
}

bool LiveMapAsset::sharesMembersBesideLive(const LiveMapAsset& other) const
{
    return m_record == other.m_record
        || (m_record->base == other.m_record->base && m_record->changed == other.m_record->changed);
}

std::unique_ptr<const live_map_detail::DerivedBox>& LiveMapAsset::memberDerivedSlot(int slot,
                                                                                    std::string_view key) const
{
    return m_record->baseHolds(key) ? m_record->base->memberValueSlot(slot) : derivedSlot(slot);
}

std::unique_ptr<const live_map_detail::DerivedBox>& LiveMapAsset::derivedSlot(int slot) const
{
    AssetRecord::Derived& derived = m_record->derived();
    if (std::size_t(slot) < derived.areaValues.size())
        return derived.areaValues[std::size_t(slot)];
    std::vector<std::unique_ptr<const live_map_detail::DerivedBox>>& more = derived.moreAreaValues;
    const std::size_t index = std::size_t(slot) - derived.areaValues.size();
    if (index >= more.size())
        more.resize(index + 1);
    return more[index];
}

LiveMapAsset::TextRecords::TextRecords()
    : m_bases(std::make_shared<live_map_detail::RecordBases>())
{ }

LiveMapAsset LiveMapAsset::TextRecords::make(const QString& assetId, const QByteArray& buffer, std::string_view text,
                                             const WireValue& object)
{
    auto record = std::allocate_shared<AssetRecord>(live_map_detail::PooledAllocator<AssetRecord>());
    live_map_detail::RecordBase& base = m_bases->bases.emplace_back();
    base.assetId = assetId;
    base.buffer = buffer;
    base.text = text;
    base.unread = true;
    if (m_bases->dictionary.empty())
        m_bases->dictionary.assign(text.substr(0, std::min<std::size_t>(text.size(), 4096)));
    base.dictionary = &m_bases->dictionary;
    record->base = std::shared_ptr<const live_map_detail::RecordBase>(m_bases, &base);
    // The values the map reads of every asset come from the object where it lies now; the rest
    // of it stays text until somebody reads it.
    const std::optional<WireValue> location = object.member("location");
    const std::optional<WireValue> status = object.member("status");
    std::optional<live_map_detail::LocationReading> reading;
    if (location && location->kind() == WireValue::Kind::object) {
        reading = live_map_detail::LocationReading::of(*location);
        record->activity = activityOf(*reading);
    }
    keepPosition(*record,
                 positionFrom(nullptr, [&reading] { return reading.value_or(live_map_detail::LocationReading()); }));
    record->status = LiveMapStatus::fromCode(std::string_view(live_map_detail::statusCodeOf(status)));
    return LiveMapAsset(std::move(record));
}

void LiveMapAsset::TextRecords::finish(const QList<LiveMapAsset>& records)
{
    constexpr std::size_t perChunk = 2000; // below this a thread costs more than it saves
    live_map_detail::RecordBases& bases = *m_bases;
    forEachChunk(std::size_t(records.size()), perChunk, 7, [&records, &bases](std::size_t first, std::size_t end) {
        {
            const QMutexLocker locked(&bases.storesLock);
            live_map_detail::listValueStore = &bases.stores.emplace_back();
        }
        const auto leaveStore = qScopeGuard([] { live_map_detail::listValueStore = nullptr; });
        for (std::size_t i = first; i < end; ++i) {
            const AssetRecord& record = *records[qsizetype(i)].m_record;
            const live_map_detail::RecordBase& base = *record.base;
            try {
                if (const std::optional<PlaceIds> ids = base.readListKeys()) {
                    record.placeIdsKept = *ids;
                    record.placeIdsKnown = true;
                }
            } catch (const std::exception&) {
                // Read again, and told, where the record is used.
            }
            // What else is read of it later is read from its packed text, and the reply's
            // buffer goes once every record has let go of it.
            try {
                base.pack();
            } catch (const std::exception&) {
                // Kept as it is, in the reply's buffer.
            }
        }
    });
}

const Json* LiveMapAsset::location() const
{
    const Json* location = m_record->field("location");
    return location && location->is_object() ? location : nullptr;
}

std::optional<double> LiveMapAsset::latitude() const
{
    return positionOf(*m_record).latitude;
}

std::optional<double> LiveMapAsset::longitude() const
{
    return positionOf(*m_record).longitude;
}

std::optional<double> LiveMapAsset::heading() const
{
    return positionOf(*m_record).heading;
}

std::optional<double> LiveMapAsset::speed() const
{
    return positionOf(*m_record).speed;
}

std::optional<QDateTime> LiveMapAsset::lastUpdated() const
{
    return asDateTime(lastUpdatedMs());
}

std::optional<qint64> LiveMapAsset::lastUpdatedMs() const
{
    return positionOf(*m_record).lastUpdatedMs;
}

std::optional<QDateTime> LiveMapAsset::recordTime() const
{
    return asDateTime(recordTimeMs());
}

std::optional<qint64> LiveMapAsset::recordTimeMs() const
{
    return positionOf(*m_record).recordTimeMs;
}

bool LiveMapAsset::hasPosition() const
{
    return positionOf(*m_record).hasPosition;
}

namespace {

/// `ids`, or an equal list made before: a fleet's records have a handful of category lists
/// among them, and records of equal lists share one. Lists past the first few thousand are
/// kept apart, so that the table stays small.
QStringList sharedCategoryIds(QStringList ids)
{
    if (ids.isEmpty())
        return {};
    static QMutex lock;
    static QSet<QStringList> made;
    const QMutexLocker locked(&lock);
    if (const auto found = made.constFind(ids); found != made.cend())
        return *found;
    constexpr qsizetype most = 4096;
    if (made.size() < most)
        made.insert(ids);
    return ids;
}

} // namespace

const QStringList& LiveMapAsset::categoryIds() const
{
    if (!m_record->derived().categoryIds) {
        QStringList ids;
        if (const Json* categories = field("categories"); categories && categories->is_array()) {
            for (const Json& item : *categories) {
                const Json* candidate = item.is_object() ? jsonMember(item, "id") : &item;
                if (!candidate)
                    continue;
                if (const std::optional<QString> id = normalizeMapCategoryId(*candidate); id && !ids.contains(*id))
                    ids.append(*id);
            }
        }
        m_record->derived().categoryIds = sharedCategoryIds(std::move(ids));
    }
    return *m_record->derived().categoryIds;
}

const QString& LiveMapAsset::searchText() const
{
    if (!m_record->derived().rarely().searchText) {
        static const char* const ownKeys[] = {"reference",
                                              "asset_reference",
                                              "name",
                                              "asset_name",
                                              "serial_number",
                                              "device_serial_number",
                                              "tracker_id",
                                              "imei",
                                              "iccid",
                                              "registration",
                                              "registration_number",
                                              "rego",
                                              "vin",
                                              "client_name",
                                              "customer_name",
                                              "site_name",
                                              "category_name",
                                              "address"};
        static const char* const detailKeys[] = {
            "registration", "registration_number", "rego", "serial_number", "vin", "make", "model", "year"};
        QStringList parts;
        for (const char* key : ownKeys)
            appendTextOrNumber(parts, field(key));
        if (const Json* place = location())
            appendTextOrNumber(parts, jsonMember(*place, "address"));
        if (const Json* details = field("manufacturer_details"); details && details->is_object()) {
            for (const char* key : detailKeys)
                appendTextOrNumber(parts, jsonMember(*details, key));
        }
        if (const Json* categories = field("categories"); categories && categories->is_array()) {
            for (const Json& item : *categories) {
                if (item.is_object())
                    appendTextOrNumber(parts, jsonMember(item, "name"));
            }
        }
        m_record->derived().rarely().searchText = lowerJoined(parts);
    }
    return *m_record->derived().rarely().searchText;
}

const QString& LiveMapAsset::lowerSearchBase() const
{
    if (!m_record->derived().rarely().searchBase) {
        QStringList parts{searchText()};
        const QList<TaggedTool>& tags = bluetoothBeacons();
        if (!tags.isEmpty())
            parts.append(QStringLiteral("Bluetooth"));
        for (const TaggedTool& tag : tags)
            parts.append(tag.name());
        for (const TaggedTool& tag : tags) {
            for (const ToolReader& reader : tag.readers())
                parts.append(reader.name());
        }
        parts.removeAll(QString());
        m_record->derived().rarely().searchBase = lowerJoined(parts);
    }
    return *m_record->derived().rarely().searchBase;
}

const QList<TaggedTool>& LiveMapAsset::bluetoothBeacons() const
{
    return beaconsOf(*m_record).tags;
}

const TaggedTool* LiveMapAsset::locatedBeacon() const
{
    const auto& values = beaconsOf(*m_record);
    return values.located >= 0 ? &values.tags[values.located] : nullptr;
}

const ToolReader* LiveMapAsset::latestBeaconReader() const
{
    const auto& values = beaconsOf(*m_record);
    return values.reader >= 0 ? &values.tags[values.readerTag].readers()[values.reader] : nullptr;
}

std::optional<LiveMapAsset::MapPlace> LiveMapAsset::mapPlace() const
{
    using Known = live_map_detail::MapPlaceValues::Known;
    live_map_detail::MapPlaceValues& place = m_record->place;
    if (place.known == Known::not_yet) {
        const std::optional<GeoPoint> at = mapPosition();
        place.known = at ? Known::place : Known::none;
        if (at) {
            place.latitude = at->latitude;
            place.longitude = at->longitude;
            place.cosLatitude = std::cos(at->latitude * std::numbers::pi / 180);
        }
    }
    if (place.known == Known::none)
        return std::nullopt;
    return MapPlace{{place.latitude, place.longitude}, place.cosLatitude};
}

namespace {

// The fix's square only for the very point it was worked out from, however the record came by
// its position.
QPointF squareOf(const live_map_detail::LiveFix* fix, GeoPoint at)
{
    if (fix && fix->square && std::bit_cast<quint64>(fix->square->latitude) == std::bit_cast<quint64>(at.latitude)
        && std::bit_cast<quint64>(fix->square->longitude) == std::bit_cast<quint64>(at.longitude))
        return fix->square->at;
    return mercatorSquare(at);
}

} // namespace

std::optional<QPointF> LiveMapAsset::mapSquare() const
{
    const std::optional<GeoPoint> at = mapPosition();
    if (!at)
        return std::nullopt;
    return squareOf(m_record->fix.get(), *at);
}

std::optional<GeoPoint> LiveMapAsset::mapPosition() const
{
    const auto& own = positionOf(*m_record);
    if (own.hasPosition)
        return GeoPoint{*own.latitude, *own.longitude};
    if (const TaggedTool* tag = locatedBeacon())
        return tag->position();
    return std::nullopt;
}

QString LiveMapAsset::statusCode() const
{
    if (m_record->fix && m_record->fix->hasStatus) {
        const std::string_view code = m_record->fix->statusCode();
        return QString::fromUtf8(code.data(), qsizetype(code.size()));
    }
    return jsonQString(live_map_detail::statusCodeOf(field("status")));
}

LiveMapStatus LiveMapAsset::status() const
{
    std::optional<LiveMapStatus>& known = m_record->status;
    if (known)
        return *known;
    // The live layer's code as it is, else the value's without a copy.
    if (m_record->fix && m_record->fix->hasStatus) {
        known = m_record->fix->knownStatus;
        return *known;
    }
    const Json* status = field("status");
    if (status && status->is_array() && !status->empty())
        status = &status->front();
    if (status && status->is_string())
        known = LiveMapStatus::fromCode(std::string_view(status->get_ref<const std::string&>()));
    else
        known = LiveMapStatus::fromCode(statusCode());
    return *known;
}

std::optional<QString> LiveMapAsset::clientId() const
{
    const Json* value = field("client_id");
    if (!value || value->is_null())
        return std::nullopt;
    return asset_values::text(value);
}

std::optional<QString> LiveMapAsset::siteId() const
{
    const Json* value = field("site_id");
    if (!value || value->is_null())
        return std::nullopt;
    return asset_values::text(value);
}

QString LiveMapAsset::clientName() const
{
    return asset_values::text(field("client_name"));
}

QString LiveMapAsset::name() const
{
    const Json* value = field("name");
    return asset_values::text(value && !value->is_null() ? value : field("asset_name"));
}

QString LiveMapAsset::reference() const
{
    const Json* value = field("reference");
    return asset_values::text(value && !value->is_null() ? value : field("asset_reference"));
}

QString LiveMapAsset::serialNumber() const
{
    return asset_values::text(field("serial_number"));
}

LiveMapAsset::PlaceIds LiveMapAsset::placeIds() const
{
    return m_record->placeIds();
}

std::optional<QString> LiveMapAsset::address() const
{
    const Json* value = nullptr;
    if (const Json* place = location())
        value = jsonMember(*place, "address");
    if (!value || value->is_null())
        value = field("address");
    const QString text = asset_values::text(value).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> LiveMapAsset::imageUrl() const
{
    const QString text = asset_values::text(field("image_main_url")).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

bool LiveMapAsset::bluetoothReaderCapable() const
{
    const Json* value = field("bluetooth_reader_capable");
    return value && value->is_boolean() && value->get<bool>();
}

bool LiveMapAsset::bluetoothReaderHasHistory() const
{
    const Json* value = field("bluetooth_reader_has_history");
    return value && value->is_boolean() && value->get<bool>();
}

bool LiveMapAsset::bluetoothOnly() const
{
    if (bluetoothBeacons().isEmpty())
        return false;
    const Json* model = field("model");
    if (model && model->is_string() && model->get_ref<const std::string&>() == "no_tracker")
        return true;
    return (!model || model->is_null()) && !hasPosition() && serialNumber().isEmpty();
}

namespace {

void setMember(std::vector<MemberPtr>& changed, const std::string& key, Json value)
{
    auto member = std::make_shared<const Member>(Member{key, std::move(value)});
    const auto it = std::lower_bound(changed.begin(), changed.end(), key, keyBeforePtr);
    if (it != changed.end() && (*it)->key == key)
        *it = std::move(member);
    else
        changed.insert(it, std::move(member));
}

void takeFreshActivity(ActivityTimes& activity, const ActivityTimes& fresh)
{
    if (fresh.ignition)
        activity.ignition = fresh.ignition;
    if (fresh.movement)
        activity.movement = fresh.movement;
}

} // namespace

LiveMapAsset LiveMapAsset::merge(Json partial) const
{
    if (!partial.is_object())
        throw std::invalid_argument("An asset merge needs an object");
    auto record = m_record->copy();
    auto& changed = record->changed;
    if (record->fix && (partial.contains("location") || partial.contains("status"))) {
        // A merge that sets what the live layer holds lays its members down first.
        if (const Json* location = m_record->fixField("location"))
            setMember(changed, "location", *location);
        if (const Json* status = m_record->fixField("status"))
            setMember(changed, "status", *status);
        record->setFix(nullptr);
    }
    if (const Json* location = jsonMember(partial, "location")) {
        if (location->is_object())
            takeFreshActivity(record->activity, activityOf(*location));
        else
            record->activity = {};
    }
    for (auto& [key, value] : partial.get_ref<Json::object_t&>()) {
        if (AssetRecord::isPlaceIdKey(key))
            record->placeIdsKnown = false;
        const Json* before = m_record->field(key);
        setMember(changed, key,
                  before && before->is_object() && value.is_object() ? mergeObjects(*before, std::move(value))
                                                                     : std::move(value));
    }
    // Merges that set many different members would make every read search a long list:
    // fold them into a new shared block then.
    if (changed.size() > maxChangedMembers) {
        auto folded = std::make_shared<live_map_detail::RecordBase>();
        folded->assetId = record->base->assetId;
        record->forEachMember([&folded](const std::string& key, const Json& value) {
            folded->parsed.push_back(Member{key, value});
        });
        record->base = std::move(folded);
        changed.clear();
        record->setFix(nullptr);
        record->derivedValues.reset();
    }
    return LiveMapAsset(std::move(record));
}

void LiveMapAsset::prefetch() const
{
    const AssetRecord* record = m_record.get();
    __builtin_prefetch(record);
    __builtin_prefetch(&record->position);
}

void LiveMapAsset::prefetchLayers() const
{
    const AssetRecord* record = m_record.get();
    __builtin_prefetch(record->base.get());
    if (!record->changed.empty())
        __builtin_prefetch(record->changed.data());
}

void LiveMapAsset::prefetchChangedMembers() const
{
    const std::vector<MemberPtr>& changed = m_record->changed;
    for (std::size_t n = 0; n < std::min<std::size_t>(changed.size(), 4); ++n)
        __builtin_prefetch(changed[n].get());
}

void LiveMapAsset::prefetchDerived() const
{
    __builtin_prefetch(&m_record->derivedValues);
}

void LiveMapAsset::prefetchDerivedSlot(int slot) const
{
    const AssetRecord::Derived* derived = m_record->derivedValues.get();
    if (derived && std::size_t(slot) < derived->areaValues.size())
        __builtin_prefetch(&derived->areaValues[std::size_t(slot)]);
}

void LiveMapAsset::prefetchMapPlace() const
{
    const auto* place = reinterpret_cast<const char*>(&m_record->place);
    __builtin_prefetch(place);
    __builtin_prefetch(place + sizeof(m_record->place) - 1);
}

LiveMapAsset LiveMapAsset::mergeLiveUpdate(Json update) const
{
    return mergeLiveUpdate(LiveMapUpdate::read(std::move(update)));
}

LiveMapAsset LiveMapAsset::mergeLiveUpdate(const LiveMapUpdate& update) const
{
    bool older = false;
    if (update.hasLocationObject()) {
        const auto& own = positionOf(*m_record);
        older = update.isOlderThan(own.recordTimeMs, own.receiveTimeMs);
    }
    // An update older than the record keeps its other members only.
    const bool others = update.m_others != nullptr;
    if (older || !update.m_fix)
        return others ? merge(*update.m_others) : *this;
    std::optional<LiveMapAsset> staged;
    if (others)
        staged = merge(*update.m_others);
    const AssetRecord& below = staged ? *staged->m_record : *m_record;
    // Usually the update's layer replaces the record's whole, which is known without reading it.
    const bool whole = live_map_detail::replacesWhole(below.fixShape, *update.m_fix);
    auto record = below.copy(false);
    record->setFix(whole ? update.m_fix : live_map_detail::combineFixes(below.fix, update.m_fix));
    if (update.hasLocationObject())
        takeFreshActivity(record->activity, update.activity());
    return LiveMapAsset(std::move(record));
}

live_map_detail::RecordMergeFacts LiveMapAsset::mergeFacts() const
{
    const live_map_detail::PositionValues& own = positionOf(*m_record);
    return {m_record->fixShape, own.recordTimeMs, own.receiveTimeMs};
}

std::optional<AssetHotValues> LiveMapAsset::hotValuesAfter(const LiveMapUpdate& update, qint64 nowMs,
                                                           const LiveMapUpdate* deferred) const
{
    const std::optional<AssetHotValues> drawn = update.drawnAlone();
    if (!deferred)
        return hotValuesAfter(mergeFacts(), update.mergeFacts(), drawn, nowMs);
    const live_map_detail::RecordMergeFacts below = deferred->mergeFacts();
    return hotValuesAfter(mergeFacts(), update.mergeFacts(), drawn, nowMs, &below);
}

std::optional<AssetHotValues> LiveMapAsset::hotValuesAfter(const live_map_detail::RecordMergeFacts& record,
                                                           const live_map_detail::RecordMergeFacts& update,
                                                           const std::optional<AssetHotValues>& drawn, qint64 nowMs,
                                                           const live_map_detail::RecordMergeFacts* deferred)
{
    using namespace live_map_detail;
    if (!drawn || !replacesWhole(record.shape, update.shape))
        return std::nullopt;
    if (isOlder(update, record.recordTimeMs(), record.receiveTimeMs()))
        return std::nullopt;
    if (deferred) {
        // Merging `update` alone must give what merging both would: it covers the deferred
        // layer and every activity time that one set.
        const FixShape& below = deferred->shape;
        const auto lost = [&](LocationKey key) {
            const std::uint32_t bit = 1u << key;
            return below.hasLocation && (below.locationKeys & bit) != 0 && (update.shape.locationKeys & bit) == 0;
        };
        if (!below.present || !replacesWhole(below, update.shape)
            || isOlder(update, deferred->recordTimeMs(), deferred->receiveTimeMs()) || lost(ignitionKey)
            || lost(movementKey))
            return std::nullopt;
    }
    // A stale update would be demoted: left to the merge. (An asset without a position of its
    // own may be drawn at a tag's: such an update is not drawn alone.)
    if (drawn->lastUpdatedMs && nowMs - *drawn->lastUpdatedMs >= staleAfterMs)
        return std::nullopt;
    return drawn;
}

LiveMapStatus LiveMapAsset::effectiveStatus(qint64 nowMs) const
{
    const LiveMapStatus current = status();
    const std::optional<qint64> staleFrom = staleFromMs();
    if (!staleFrom || nowMs < *staleFrom)
        return current;
    switch (current.value()) {
    case LiveMapStatus::active:
    case LiveMapStatus::transporting:
        return LiveMapStatus::normal;
    case LiveMapStatus::preStarted:
        return LiveMapStatus::preStartImbActive;
    case LiveMapStatus::preStartBreach: {
        const Json* place = location();
        return place && asset_values::truth(jsonMember(*place, "output_1_status")) ? LiveMapStatus::preStartImbActive
                                                                                   : LiveMapStatus::normal;
    }
    default:
        return current;
    }
}

std::optional<qint64> LiveMapAsset::staleFromMs() const
{
    const std::optional<qint64> updated = lastUpdatedMs();
    if (!updated)
        return std::nullopt;
    return *updated + LiveMapAsset::staleAfterMs;
}

LiveMapStatus LiveMapAsset::effectiveStatus() const
{
    return effectiveStatus(Clock::system().nowMs());
}

LiveMapAsset LiveMapAsset::demoteStale(qint64 nowMs) const
{
    const LiveMapStatus effective = effectiveStatus(nowMs);
    if (effective == status())
        return *this;
    return merge(Json{{"status", Json::array({effective.code().toStdString(), effective.colourKey().toStdString()})}});
}

QStringList LiveMapAsset::searchTerms(QStringView query)
{
    const QString lowered = query.trimmed().toString().toLower();
    if (lowered.isEmpty())
        return {};
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return lowered.split(spaces, Qt::SkipEmptyParts);
}

bool LiveMapAsset::matchesSearchTerms(const QStringList& terms, const QStringList& categoryNames,
                                      const std::optional<QString>& clientName,
                                      const std::optional<QString>& customerName,
                                      const std::optional<QString>& siteName) const
{
    if (terms.isEmpty())
        return true;
    const QString& base = lowerSearchBase();
    auto allIn = [&terms](const QString& haystack) {
        return std::all_of(terms.begin(), terms.end(), [&](const QString& term) { return haystack.contains(term); });
    };
    if (allIn(base))
        return true;
    QStringList extra;
    for (const std::optional<QString>& name : {siteName, clientName, customerName}) {
        if (name && !name->isEmpty())
            extra.append(name->toLower());
    }
    for (const QString& name : categoryNames) {
        if (!name.isEmpty())
            extra.append(name.toLower());
    }
    if (extra.isEmpty())
        return false;
    // The text searched is the base and the names joined by spaces. A term holds no white
    // space, so it lies inside one of them: each is searched on its own, without the copy.
    return std::all_of(terms.begin(), terms.end(), [&](const QString& term) {
        return base.contains(term)
            || std::any_of(extra.cbegin(), extra.cend(), [&term](const QString& name) { return name.contains(term); });
    });
}

std::optional<QString> normalizeMapCategoryId(const Json& value)
{
    if (!value.is_string() && !value.is_number())
        return std::nullopt;
    const QString text = asset_values::text(&value).trimmed();
    if (text.isEmpty() || text.size() > 200 || validation::hasControlCharacter(text))
        return std::nullopt;
    QStringView body(text);
    bool negative = false;
    if (body.startsWith(u'+') || body.startsWith(u'-')) {
        negative = body.startsWith(u'-');
        body = body.mid(1);
    }
    const bool hex = body.size() > 2 && (body.startsWith(u"0x") || body.startsWith(u"0X"));
    if (hex ? isAsciiDigits(body.mid(2), true) : isAsciiDigits(body, false)) {
        QString decimal = hex ? hexToDecimal(body.mid(2)) : body.toString();
        while (decimal.size() > 1 && decimal.startsWith(u'0'))
            decimal.remove(0, 1);
        if (negative && decimal != u"0")
            return std::nullopt;
        return decimal;
    }
    if (isNumberLiteral(text)) {
        // Not-a-number and the infinities are numbers, but never an id.
        if (text.endsWith(u"NaN") || text.endsWith(u"Infinity"))
            return std::nullopt;
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        if (!std::isfinite(number) || number < 0 || number > 9007199254740991.0 || number != std::floor(number))
            return std::nullopt;
        return QString::number(static_cast<qint64>(number));
    }
    return text;
}

} // namespace vantorel
