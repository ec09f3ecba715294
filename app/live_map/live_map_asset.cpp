/*
 * Turns the JSON of one map asset into a value that is cheap to copy and to merge. fromJson and
 * merge each build a new AssetRecord whose members stay fixed afterwards, and a LiveMapAsset just
 * holds a shared pointer to it. Accessors read members through field; costlier results, such as
 * position, beacons and search text, are computed on first use and kept in the record. Stream
 * updates enter through mergeLiveUpdate, which leaves out late positions before it calls merge.
 * The caches fill without a lock, so assets that share a record must be read from one thread at a
 * time.
 */
#include "live_map/live_map_asset.h"

#include "core/clock.h"
#include "core/validation.h"
#include "live_map/asset_values.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <stdexcept>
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

/// Record times of the activity keys of a location; the outer optional says whether the key
/// was present at all.
struct ActivityTimes
{
    // An empty inner value means that the key was present but its location had no readable record
    // time.
    std::optional<std::optional<qint64>> ignition;
    std::optional<std::optional<qint64>> movement;
};

struct PositionValues
{
    // Points into the record's own members, so it is valid only as long as that record lives.
    const Json* location = nullptr;
    std::optional<double> latitude;
    std::optional<double> longitude;
    std::optional<double> heading;
    std::optional<double> speed;
    std::optional<qint64> lastUpdatedMs;
    std::optional<qint64> recordTimeMs;
    bool hasPosition = false;
};

struct BeaconValues
{
    QList<TaggedTool> tags;
    // Indexes into tags, and for reader into the readers of tags[readerTag]; -1 means there is
    // none.
    qsizetype located = -1;
    qsizetype readerTag = -1;
    qsizetype reader = -1;
};

/// A merge touches only a few members (a stream update: the location and the status), so a
/// record keeps the members it was built with in one block shared with every record merged
/// from it, plus the few members set since, which override the block. Copying a record's
/// members is then one shared block and a short list, not one pointer per member.
struct AssetRecord
{
    QString assetId;
    std::shared_ptr<const std::vector<Member>> base; // sorted by key
    // Members are held by pointer so that records can share them; a shared member must not be
    // altered in place.
    std::vector<MemberPtr> changed;                  // sorted by key; overrides `base`
    ActivityTimes activity;

    // Derived values, each group computed on first use.
    mutable std::optional<PositionValues> position;
    mutable std::optional<QStringList> categoryIds;
    mutable std::optional<QString> searchText;
    mutable std::optional<QString> searchBase;
    mutable std::optional<BeaconValues> beacons;
    mutable std::optional<Json> data;

    // Looks in the overriding list first, then in the shared block. Both are binary searches and
    // need sorted lists. A null pointer means the member is absent, while a member holding JSON
    // null gives a valid pointer. The pointer is good for the record's lifetime.
    const Json* field(std::string_view key) const
    {
        const auto over = std::lower_bound(changed.begin(), changed.end(), key, keyBeforePtr);
        if (over != changed.end() && (*over)->key == key)
            return &(*over)->value;
        if (!base)
            return nullptr;
        const auto it = std::lower_bound(base->begin(), base->end(), key, keyBefore);
        return it != base->end() && it->key == key ? &it->value : nullptr;
    }

    /// Calls `visit(key, value)` for every member in key order.
    template <typename Visit>
    void forEachMember(Visit visit) const
    {
        static const std::vector<Member> none;
        const std::vector<Member>& kept = base ? *base : none;
        auto b = kept.begin();
        auto c = changed.begin();
        // Walks two sorted lists side by side. With a, b, d in the base and b, c in changed, the
        // visits are a, changed b, c, d: on equal keys the base entry is skipped.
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

using live_map_detail::ActivityTimes;
using live_map_detail::AssetRecord;
using live_map_detail::Member;
using live_map_detail::keyBeforePtr;
using live_map_detail::MemberPtr;

namespace {

// Ten minutes in milliseconds.
constexpr qint64 staleAfterMs = 600 * 1000;
// With 8 here, the ninth different member set by merges triggers the fold in merge.
constexpr std::size_t maxChangedMembers = 8;

std::optional<qint64> recordTimeOf(const Json& location)
{
    // The device's own time outranks record_time, which is used when the device time is missing or
    // cannot be read.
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

// Merges recursively where both sides hold objects; otherwise the partial value wins, including
// null and whole arrays. Old {"a":1,"b":{"x":1}} with partial {"b":{"y":2}} gives
// {"a":1,"b":{"x":1,"y":2}}. Both arguments must be objects, as get_ref throws for another type.
Json mergeObjects(const Json& old, Json partial)
{
    // Keep the partial map's members as they are and add the old ones it lacks, so only
    // those are copied.
    auto& members = partial.get_ref<Json::object_t&>();
    for (const auto& [key, value] : old.get_ref<const Json::object_t&>()) {
        // One search serves both purposes: it finds an equal key, or the place where the old
        // member is to be inserted.
        const auto it = members.lower_bound(key);
        if (it == members.end() || it->first != key)
            members.emplace_hint(it, key, value);
        else if (value.is_object() && it->second.is_object())
            it->second = mergeObjects(value, std::move(it->second));
    }
    return partial;
}

QString lowerJoined(const QStringList& parts)
{
    return parts.join(u' ').toLower();
}

void appendTextOrNumber(QStringList& parts, const Json* value)
{
    // Null, booleans, arrays and objects add nothing to the search text.
    if (value && (value->is_string() || value->is_number()))
        parts.append(asset_values::text(value));
}

bool isAsciiDigits(QStringView text, bool hex)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Compares ASCII ranges because QChar::isDigit also accepts the digits of other scripts,
        // which the arithmetic in hexToDecimal could not handle.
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
        // Expects checked hex digits; the OR with 0x20 turns A-F into a-f. For "1F" the list goes
        // from 1 to 1*16+15 = 31, stored as 1 with carry 3, which gives the text "31".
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

// Accepts forms such as "12.", ".5" and "-1e3", with NaN and Infinity spelled exactly so. The
// caller still has to check the value.
bool isNumberLiteral(QStringView text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?(?:(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?|NaN|Infinity)$"));
    return pattern.match(text).hasMatch();
}

} // namespace

LiveMapAsset::LiveMapAsset(std::shared_ptr<const AssetRecord> record)
    : record_(std::move(record))
{
}

LiveMapAsset LiveMapAsset::fromJson(const QString& assetId, Json json)
{
    auto record = std::make_shared<AssetRecord>();
    record->assetId = assetId;
    // Any other JSON type leaves the record without members, so every field reads as absent.
    if (json.is_object()) {
        auto members = std::make_shared<std::vector<Member>>();
        members->reserve(json.size());
        // nlohmann keeps object members sorted by key, which is the order the record needs.
        for (auto& [key, value] : json.get_ref<Json::object_t&>())
            members->push_back(Member{key, std::move(value)});
        record->base = std::move(members);
        // field reads from base, so this lookup has to follow the assignment above.
        if (const Json* location = record->field("location"); location && location->is_object())
            record->activity = activityOf(*location);
    }
    return LiveMapAsset(std::move(record));
}

const QString& LiveMapAsset::assetId() const
{
    return record_->assetId;
}

const Json* LiveMapAsset::field(std::string_view key) const
{
    return record_->field(key);
}

const Json& LiveMapAsset::data() const
{
    if (!record_->data) {
        Json object = Json::object();
        auto& members = object.get_ref<Json::object_t&>();
        // Members arrive in key order, so each one belongs at the end and the hint saves a search.
        record_->forEachMember(
            [&members](const std::string& key, const Json& value) { members.emplace_hint(members.end(), key, value); });
        record_->data = std::move(object);
    }
    return *record_->data;
}

QStringList LiveMapAsset::fieldNames() const
{
    QStringList names;
    record_->forEachMember([&names](const std::string& key, const Json&) { names.append(QString::fromStdString(key)); });
    return names;
}

QMap<QString, std::optional<QDateTime>> LiveMapAsset::activityObservationTimes() const
{
    QMap<QString, std::optional<QDateTime>> times;
    auto add = [&times](const char* key, const std::optional<std::optional<qint64>>& time) {
        // A key that was never reported is left out of the map; one reported without a readable
        // time is entered with an empty value.
        if (!time)
            return;
        times.insert(QString::fromLatin1(key),
                     *time ? std::optional(QDateTime::fromMSecsSinceEpoch(**time, Qt::UTC)) : std::nullopt);
    };
    add("ignition_input_status", record_->activity.ignition);
    add("movement_trip_status", record_->activity.movement);
    return times;
}

namespace {

// Counts how often positionOf had to compute, over all records. Reading the same record again does
// not raise it, but a merged record starts with an empty cache and counts anew.
qint64 positionDerivations = 0;

// Derives all position values in one pass and keeps them, even when the location is missing, so
// that the lookup is not repeated.
const live_map_detail::PositionValues& positionOf(const AssetRecord& record)
{
    if (record.position)
        return *record.position;
    ++positionDerivations;
    live_map_detail::PositionValues values;
    const Json* location = record.field("location");
    if (location && location->is_object()) {
        values.location = location;
        values.latitude = asset_values::number(jsonMember(*location, "latitude"));
        values.longitude = asset_values::number(jsonMember(*location, "longitude"));
        values.heading = asset_values::number(jsonMember(*location, "heading"));
        values.speed = asset_values::number(jsonMember(*location, "speed"));
        values.lastUpdatedMs = asset_values::dateMs(jsonMember(*location, "receive_time"));
        // The update time prefers the time of receipt, while recordTimeMs below prefers the device
        // time; the two can differ for one location.
        if (!values.lastUpdatedMs)
            values.lastUpdatedMs = asset_values::dateMs(jsonMember(*location, "record_time"));
        values.recordTimeMs = recordTimeOf(*location);
        // The limits 90 and 180 are themselves valid, and NaN fails the comparisons. Only a point
        // with both values almost zero is refused: 0, 0 is no position, but 0, 30 is one. The
        // accessors still return the raw coordinates when this is false.
        values.hasPosition = values.latitude && values.longitude && std::abs(*values.latitude) <= 90
                             && std::abs(*values.longitude) <= 180
                             && !(std::abs(*values.latitude) < 1e-10 && std::abs(*values.longitude) < 1e-10);
    }
    record.position = values;
    return *record.position;
}

std::optional<QDateTime> asDateTime(std::optional<qint64> ms)
{
    if (!ms)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
}

const live_map_detail::BeaconValues& beaconsOf(const AssetRecord& record)
{
    if (record.beacons)
        return *record.beacons;
    live_map_detail::BeaconValues values;
    if (const Json* list = record.field("bluetooth_beacons"); list && list->is_array()) {
        for (const Json& item : *list) {
            if (!item.is_object())
                continue;
            const std::optional<QString> owner = asset_values::smallId(jsonMember(item, "asset_id"));
            // Keeps only tags that name this asset as their owner and have a usable id of their
            // own.
            if (!owner || *owner != record.assetId || !asset_values::smallId(jsonMember(item, "id")))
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
        // The latest observation wins, a missing time counts as 0 and ties keep the earlier tag:
        // with times none, 500 and 500, the second tag is chosen.
        const qint64 kept = values.tags[values.located].positionObservedAtMs().value_or(0);
        if (tag.positionObservedAtMs() && *tag.positionObservedAtMs() > kept)
            values.located = i;
    }
    const ToolReader* kept = nullptr;
    for (qsizetype t = 0; t < values.tags.size(); ++t) {
        const QList<ToolReader>& readers = values.tags[t].readers();
        for (qsizetype r = 0; r < readers.size(); ++r) {
            const ToolReader& reader = readers[r];
            // The first reader is taken as it is; a later one needs a time to replace it. Newer
            // wins, and at equal times the stronger signal does, with a missing signal read as
            // -130. From (100, -80), (100, -60) and (90, -40) the second is chosen.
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
    record.beacons = std::move(values);
    return *record.beacons;
}

} // namespace

qint64 LiveMapAsset::positionDerivationCount()
{
    return positionDerivations;
}

const Json* LiveMapAsset::location() const
{
    return positionOf(*record_).location;
}

std::optional<double> LiveMapAsset::latitude() const
{
    return positionOf(*record_).latitude;
}

std::optional<double> LiveMapAsset::longitude() const
{
    return positionOf(*record_).longitude;
}

std::optional<double> LiveMapAsset::heading() const
{
    return positionOf(*record_).heading;
}

std::optional<double> LiveMapAsset::speed() const
{
    return positionOf(*record_).speed;
}

std::optional<QDateTime> LiveMapAsset::lastUpdated() const
{
    return asDateTime(lastUpdatedMs());
}

std::optional<qint64> LiveMapAsset::lastUpdatedMs() const
{
    return positionOf(*record_).lastUpdatedMs;
}

std::optional<QDateTime> LiveMapAsset::recordTime() const
{
    return asDateTime(recordTimeMs());
}

std::optional<qint64> LiveMapAsset::recordTimeMs() const
{
    return positionOf(*record_).recordTimeMs;
}

bool LiveMapAsset::hasPosition() const
{
    return positionOf(*record_).hasPosition;
}

const QStringList& LiveMapAsset::categoryIds() const
{
    if (!record_->categoryIds) {
        QStringList ids;
        if (const Json* categories = field("categories"); categories && categories->is_array()) {
            for (const Json& item : *categories) {
                // An entry may be an object with an id or the bare id itself.
                const Json* candidate = item.is_object() ? jsonMember(item, "id") : &item;
                if (!candidate)
                    continue;
                // Duplicates are compared in normalised form, so "007" and "0x7" both become "7"
                // and are listed once, at the place of the first.
                if (const std::optional<QString> id = normalizeMapCategoryId(*candidate); id && !ids.contains(*id))
                    ids.append(*id);
            }
        }
        record_->categoryIds = std::move(ids);
    }
    return *record_->categoryIds;
}

const QString& LiveMapAsset::searchText() const
{
    if (!record_->searchText) {
        static const char* const ownKeys[] = {
            "reference", "asset_reference", "name", "asset_name", "serial_number", "device_serial_number",
            "tracker_id", "imei", "iccid", "registration", "registration_number", "rego", "vin", "client_name",
            "customer_name", "site_name", "category_name", "address"};
        static const char* const detailKeys[] = {"registration", "registration_number", "rego", "serial_number",
                                                 "vin", "make", "model", "year"};
        QStringList parts;
        for (const char* key : ownKeys)
            appendTextOrNumber(parts, field(key));
        // The location's address is added besides the asset's own, so either one can be found.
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
        // Lower-cased once here because matching is a case-sensitive contains on terms already in
        // lower case.
        record_->searchText = lowerJoined(parts);
    }
    return *record_->searchText;
}

const QString& LiveMapAsset::lowerSearchBase() const
{
    if (!record_->searchBase) {
        QStringList parts{searchText()};
        const QList<TaggedTool>& tags = bluetoothBeacons();
        // Lets a search for "bluetooth" find every asset that carries a tag, whatever the tag is
        // called.
        if (!tags.isEmpty())
            parts.append(QStringLiteral("Bluetooth"));
        for (const TaggedTool& tag : tags)
            parts.append(tag.name());
        for (const TaggedTool& tag : tags) {
            for (const ToolReader& reader : tag.readers())
                parts.append(reader.name());
        }
        parts.removeAll(QString());
        record_->searchBase = lowerJoined(parts);
    }
    return *record_->searchBase;
}

const QList<TaggedTool>& LiveMapAsset::bluetoothBeacons() const
{
    return beaconsOf(*record_).tags;
}

const TaggedTool* LiveMapAsset::locatedBeacon() const
{
    const auto& values = beaconsOf(*record_);
    // The pointer leads into the record's cache and must not outlive the last asset sharing that
    // record.
    return values.located >= 0 ? &values.tags[values.located] : nullptr;
}

const ToolReader* LiveMapAsset::latestBeaconReader() const
{
    const auto& values = beaconsOf(*record_);
    return values.reader >= 0 ? &values.tags[values.readerTag].readers()[values.reader] : nullptr;
}

std::optional<GeoPoint> LiveMapAsset::mapPosition() const
{
    const auto& own = positionOf(*record_);
    // The asset's own valid position comes first; a tag's position only stands in when there is
    // none.
    if (own.hasPosition)
        return GeoPoint{*own.latitude, *own.longitude};
    if (const TaggedTool* tag = locatedBeacon())
        return tag->position();
    return std::nullopt;
}

QString LiveMapAsset::statusCode() const
{
    const Json* status = field("status");
    // A status may be a plain string or an array whose first entry is the code, the shape
    // demoteStale writes. An empty array, a missing member or another type gives "unknown".
    if (status && status->is_array() && !status->empty())
        return asset_values::text(&status->front());
    if (status && status->is_string())
        return asset_values::text(status);
    return QStringLiteral("unknown");
}

LiveMapStatus LiveMapAsset::status() const
{
    // statusCode() without its text conversion: the status is read at every merge.
    const Json* status = field("status");
    if (status && status->is_array() && !status->empty())
        status = &status->front();
    if (status && status->is_string())
        return LiveMapStatus::fromCode(std::string_view(status->get_ref<const std::string&>()));
    return LiveMapStatus::fromCode(statusCode());
}

std::optional<QString> LiveMapAsset::clientId() const
{
    const Json* value = field("client_id");
    // JSON null counts as no client, the same as a missing member.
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
    // Only a missing or null name falls back to asset_name; an empty string is kept.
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

std::optional<QString> LiveMapAsset::address() const
{
    const Json* value = nullptr;
    if (const Json* place = location())
        value = jsonMember(*place, "address");
    // The address in the location is preferred, and a missing or null one gives way to the asset's
    // own. Text that is blank after trimming is reported as no address.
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
    // Only a JSON true counts; the text "true" or the number 1 gives false.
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
    // This model value settles the question even when the asset has a position or a serial number.
    // Without any model, both must be missing.
    if (model && model->is_string() && model->get_ref<const std::string&>() == "no_tracker")
        return true;
    return (!model || model->is_null()) && !hasPosition() && serialNumber().isEmpty();
}

// Returns a new asset and leaves this one as it was, so other holders of the old record see no
// change. The base block is shared, and the changed list copies only pointers. Derived values are
// not carried over, because the new members may alter them.
LiveMapAsset LiveMapAsset::merge(Json partial) const
{
    if (!partial.is_object())
        throw std::invalid_argument("An asset merge needs an object");
    auto record = std::make_shared<AssetRecord>();
    record->assetId = record_->assetId;
    record->base = record_->base;
    record->changed = record_->changed;
    record->activity = record_->activity;
    // The activity times must be read before the loop below moves the values out of partial. An
    // object without one of the activity keys keeps that key's earlier time, while a location that
    // is not an object clears both.
    if (const Json* location = jsonMember(partial, "location")) {
        if (location->is_object()) {
            const ActivityTimes fresh = activityOf(*location);
            if (fresh.ignition)
                record->activity.ignition = fresh.ignition;
            if (fresh.movement)
                record->activity.movement = fresh.movement;
        } else {
            record->activity = {};
        }
    }
    auto& changed = record->changed;
    for (auto& [key, value] : partial.get_ref<Json::object_t&>()) {
        const Json* before = record_->field(key);
        Json merged = before && before->is_object() && value.is_object() ? mergeObjects(*before, std::move(value))
                                                                          : std::move(value);
        // Builds a new member instead of writing into the old one, which earlier records may still
        // point to.
        auto member = std::make_shared<const Member>(Member{key, std::move(merged)});
        const auto it = std::lower_bound(changed.begin(), changed.end(), key, keyBeforePtr);
        if (it != changed.end() && (*it)->key == key)
            *it = std::move(member);
        else
            changed.insert(it, std::move(member));
    }
    // Merges that set many different members would make every read search a long list:
    // fold them into a new shared block then.
    if (changed.size() > maxChangedMembers) {
        auto members = std::make_shared<std::vector<Member>>();
        record->forEachMember([&members](const std::string& key, const Json& value) { members->push_back(Member{key, value}); });
        // Assigned only after the walk, which still reads the old base; changed is then emptied
        // because its values are now in the new block.
        record->base = std::move(members);
        changed.clear();
    }
    return LiveMapAsset(std::move(record));
}

// Merges a stream update that may arrive late or out of order. If its location is older than the
// current one, location and status are left out and the other members are still merged.
LiveMapAsset LiveMapAsset::mergeLiveUpdate(Json update) const
{
    if (!update.is_object())
        throw std::invalid_argument("A live update needs an object");
    const Json* newLocation = jsonMember(update, "location");
    if (!newLocation || !newLocation->is_object())
        return merge(std::move(update));
    const std::optional<qint64> newRecord = recordTimeOf(*newLocation);
    const std::optional<qint64> oldRecord = recordTimeMs();
    const std::optional<qint64> newReceive = asset_values::dateMs(jsonMember(*newLocation, "receive_time"));
    const Json* oldLocation = location();
    const std::optional<qint64> oldReceive =
        oldLocation ? asset_values::dateMs(jsonMember(*oldLocation, "receive_time")) : std::nullopt;
    const bool recordsKnown = newRecord && oldRecord;
    // Record times decide when both are known and differ; otherwise receive times do, if both
    // exist. Record 120 against 100 is newer even if received earlier. At 100 against 100, receive
    // times of 190 against 200 make the update older. With nothing to compare, the update is
    // accepted.
    const bool older = (recordsKnown && *newRecord < *oldRecord)
                       || ((!recordsKnown || *newRecord == *oldRecord) && newReceive && oldReceive
                           && *newReceive < *oldReceive);
    if (older) {
        update.erase("location");
        // The status goes with the location, or a late update would set an outdated status beside
        // the newer position.
        update.erase("status");
        return merge(std::move(update));
    }
    // merge keeps location members that the update lacks. With an old device time of 500 and a new
    // record_time of 700, recordTimeOf would go on returning 500 without the copy below.
    Json& location = update["location"];
    if (!location.contains("record_time_device") && asset_values::dateMs(jsonMember(location, "record_time"))) {
        // A device time left over from an earlier record must not outrank this record's time.
        location["record_time_device"] = location["record_time"];
    }
    return merge(std::move(update));
}

LiveMapStatus LiveMapAsset::effectiveStatus(qint64 nowMs) const
{
    const LiveMapStatus current = status();
    const std::optional<qint64> updated = lastUpdatedMs();
    // An age of exactly 600000 ms is already stale, and 599999 is not. Without an update time, or
    // with one in the future, the status stands.
    if (!updated || nowMs - *updated < staleAfterMs)
        return current;
    switch (current.value()) {
    case LiveMapStatus::active:
    case LiveMapStatus::transporting:
        return LiveMapStatus::normal;
    case LiveMapStatus::preStarted:
        return LiveMapStatus::preStartImbActive;
    case LiveMapStatus::preStartBreach: {
        // Here the result depends on the reported output: a true output_1_status keeps the
        // immobiliser status, anything else becomes normal.
        const Json* place = location();
        return place && asset_values::truth(jsonMember(*place, "output_1_status")) ? LiveMapStatus::preStartImbActive
                                                                                    : LiveMapStatus::normal;
    }
    default:
        return current;
    }
}

LiveMapStatus LiveMapAsset::effectiveStatus() const
{
    return effectiveStatus(Clock::system().nowMs());
}

LiveMapAsset LiveMapAsset::demoteStale(qint64 nowMs) const
{
    const LiveMapStatus effective = effectiveStatus(nowMs);
    // With nothing to demote, the same record is shared and its caches are kept. Calling this on a
    // demoted asset has no further effect, as normal and preStartImbActive are not demoted.
    if (effective == status())
        return *this;
    // The new array replaces the old status whole, since only objects are merged member by member.
    return merge(Json{{"status", Json::array({effective.code().toStdString(), effective.colourKey().toStdString()})}});
}

QStringList LiveMapAsset::searchTerms(QStringView query)
{
    const QString lowered = query.trimmed().toString().toLower();
    // A blank query gives no terms, and matchesSearchTerms treats that as a match for every asset.
    if (lowered.isEmpty())
        return {};
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return lowered.split(spaces, Qt::SkipEmptyParts);
}

// Every term must occur somewhere, as a substring and in any order. Terms have to come from
// searchTerms, because a capital letter would never be found in the lower-case text.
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
    // Tried first because most of the text is cached; the names passed in are joined only when
    // this fails.
    if (allIn(base))
        return true;
    QStringList extra;
    for (const std::optional<QString>& name : {siteName, clientName, customerName}) {
        if (name && !name->isEmpty())
            extra.append(*name);
    }
    for (const QString& name : categoryNames) {
        if (!name.isEmpty())
            extra.append(name);
    }
    if (extra.isEmpty())
        return false;
    // All terms are tested against both texts together, as they may be spread: for "crane north",
    // "crane" can be in the asset's name and "north" in the site's.
    return allIn(base + u' ' + lowerJoined(extra));
}

// Brings the spellings of one category id to a single text so that ids can be compared as strings:
// "007" gives "7", "0x1F" gives "31", "1e3" gives "1000" and "abc" stays "abc". Values that cannot
// be an id, such as "-5" or "1.5", give nothing.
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
    // The length check leaves a bare "0x" as ordinary text, since no digits follow the prefix.
    const bool hex = body.size() > 2 && (body.startsWith(u"0x") || body.startsWith(u"0X"));
    if (hex ? isAsciiDigits(body.mid(2), true) : isAsciiDigits(body, false)) {
        QString decimal = hex ? hexToDecimal(body.mid(2)) : body.toString();
        // Whole numbers are handled as text, so long ids keep every digit, which a double could
        // not promise. At least one digit is left, so "000" becomes "0".
        while (decimal.size() > 1 && decimal.startsWith(u'0'))
            decimal.remove(0, 1);
        // A minus sign is accepted only for zero: "-0" gives "0".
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
        // The limit is 2^53 - 1; above it neighbouring whole numbers can share one double, and
        // different ids could become equal.
        if (!std::isfinite(number) || number < 0 || number > 9007199254740991.0 || number != std::floor(number))
            return std::nullopt;
        return QString::number(static_cast<qint64>(number));
    }
    return text;
}

} // namespace vantorel
