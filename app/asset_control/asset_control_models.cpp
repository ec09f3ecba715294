/*
 * Turns asset control replies into checked values: the fromJson functions read a JSON object
 * member by member and throw at the first broken rule, so a caller gets a complete value or none.
 * Small readers in asset_control_values apply the shared length, range and type rules. Rows,
 * bootstraps and pages each have one rule reader that is fed through callbacks, so the tree path
 * and the text path apply the rules in the same order. The text paths collect faults while they
 * decode and raise them when the rule reader gets there. Pages read from text use several threads
 * and fall back to decoding the whole text when its JSON is faulty.
 */
#include "asset_control/asset_control_models.h"

#include "asset_control/asset_control_access.h"
#include "asset_control/asset_control_text_scan.h"
#include "core/iso_date_time.h"
#include "core/pool_chunks.h"
#include "core/validation.h"
#include "core/wire_json.h"
#include "core/wire_value_access.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <vector>

namespace vantorel {

namespace {

namespace values = asset_control_values;

constexpr qint64 maxCount = 2147483647;
constexpr qsizetype maxQueryLength = 120;
constexpr qsizetype maxNameLength = 600;

// Being noreturn, it lets callers dereference an optional or pointer right after the check that
// calls it.
[[noreturn]] void modelFails(const char* sentence)
{
    throw AssetControlFormatError(sentence);
}

// Stands for an absent member, so at() can return a reference and its callers treat absent and
// null alike.
const Json nullJson;

// The pattern must match the whole text: 1 to 2048 letters, digits, underscores, colons, dots or
// hyphens. An empty text fails, and revision() and cursor() count on that for values that are no
// string.
QString tokenText(const QString& text, const char* sentence)
{
    static const QRegularExpression pattern = validation::wholeStringPattern(QStringLiteral("[A-Za-z0-9_:.-]{1,2048}"));
    if (!pattern.match(text).hasMatch())
        modelFails(sentence);
    return text;
}

/// The texts of a status object that must hold exactly the four lifecycle keys.
AssetControlStatusCounts statusCounts(const Json& value, const char* shapeSentence, const char* sumSentence)
{
    // The size test, together with finding each of the statuses below, leaves no room for an extra
    // key.
    if (!value.is_object() || value.size() != assetControlStatuses.size())
        modelFails(shapeSentence);
    AssetControlStatusCounts counts;
    for (const AssetControlStatus status : assetControlStatuses) {
        const Json* count = jsonMember(value, assetControlStatusWire(status).toStdString());
        if (!count)
            modelFails(shapeSentence);
        counts.insert(status, values::count(*count));
    }
    // With 5 active, 2 activation ready and 1 deactivated, the count for all must be exactly 8.
    if (counts.value(AssetControlStatus::all)
        != counts.value(AssetControlStatus::active) + counts.value(AssetControlStatus::activationReady)
            + counts.value(AssetControlStatus::deactivated))
        modelFails(sumSentence);
    return counts;
}

/// The scope, query and status a filtered reply echoes.
void readEcho(const Json& json, AssetControlScope& scope, QString& query, AssetControlStatus& status)
{
    scope = AssetControlScope::fromJson(values::at(json, "scope"));
    // The query may be empty but must be there, since a null is not a string and fails in text().
    query = values::text(values::at(json, "query"), maxQueryLength);
    status = assetControlStatusFromJson(values::at(json, "status"));
}

// A number is compared by its JSON spelling, so an id sent as 42 and one sent as "42" give the
// same text.
QString snapshotIdentityText(const Json& value)
{
    if (value.is_string())
        return jsonQString(value.get_ref<const std::string&>());
    return jsonQString(value.dump());
}

// Reads a meter stored with a row, which must carry no observation time. An absent reading fails
// the object test, while a reading whose value is null passes and gives an empty result; the unit
// must match either way.
std::optional<double> storedMeter(const Json& readings, const char* key, const QString& unit)
{
    const Json& reading = values::at(readings, key);
    if (!reading.is_object())
        modelFails("Invalid asset reading.");
    if (const Json* observed = jsonMember(reading, "observed_at"); observed && !observed->is_null())
        modelFails("Stored asset meter has an invalid timestamp.");
    return AssetControlReading::fromJson(reading, unit).value;
}

// Returns a reference into static data in both cases, so it stays valid after the call. An empty
// prefix means the key is unknown.
const QString& actionPrefix(const QString& key)
{
    static const QHash<QString, QString> prefixes{{QStringLiteral("web"), QStringLiteral("/asset-control-2/")},
                                                  {QStringLiteral("map"), QStringLiteral("/map/")},
                                                  {QStringLiteral("settings"), QStringLiteral("/asset_settings/")},
                                                  {QStringLiteral("prestart"), QStringLiteral("/pre-start/")}};
    static const QString none;
    const auto found = prefixes.constFind(key);
    return found == prefixes.constEnd() ? none : *found;
}

/// The asset id of an action path that is exactly the page and one asset id.
QString actionPathAssetId(const QString& path, const QString& prefix)
{
    const auto invalid = [] { modelFails("Invalid asset action path."); };
    // A leading double slash would be read as the start of a host name, and some URL readers take
    // a backslash for a slash, so both are refused before parsing.
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//")) || path.contains(QLatin1Char('\\')))
        invalid();
    const QUrl url(path, QUrl::StrictMode);
    // The encoded path is compared, so the page part has to be spelled exactly like the prefix,
    // with no scheme, host or fragment around it.
    if (!url.isValid() || !url.scheme().isEmpty() || url.hasFragment() || !url.authority().isEmpty()
        || url.path(QUrl::FullyEncoded) != prefix)
        invalid();
    for (const QString& segment : url.path(QUrl::FullyDecoded).split(QLatin1Char('/')))
        if (segment == u"." || segment == u"..")
            invalid();
    const QUrlQuery query(url.query(QUrl::FullyEncoded));
    const QList<std::pair<QString, QString>> items = query.queryItems(QUrl::FullyDecoded);
    if (items.size() != 1 || items.first().first != u"asset_id")
        invalid();
    const QString id = assetControlId(items.first().second);
    // Rebuilding the path and comparing it whole refuses other spellings. For the prefix "/map/"
    // and id 42 only "/map/?asset_id=42" passes; "/map/?asset_id=%34%32" decodes to the same id
    // but fails here.
    if (path != prefix + QStringLiteral("?asset_id=") + id)
        invalid();
    return id;
}

/// The pages of one asset: distinct keys, each naming the asset, "map" only while it is active.
QList<AssetControlAction> detailActions(const Json& value, const AssetControlAsset& asset)
{
    const Json& actions = values::list(value, 32);
    QList<AssetControlAction> list;
    QSet<QString> keys;
    for (const Json& item : actions) {
        AssetControlAction action = AssetControlAction::fromJson(item);
        // The action's id comes from its path, so a path that names a different asset than the
        // detail is refused along with repeated keys.
        if (keys.contains(action.key) || action.assetId() != asset.id
            || (action.key == u"map" && asset.status != AssetControlStatus::active))
            modelFails("Invalid or duplicate asset actions.");
        keys.insert(action.key);
        list.append(std::move(action));
    }
    return list;
}

/// What a row reader needs of the row's snapshot, read from a tree or from the reply's text.
struct RowSnapshot
{
    // False for an absent snapshot and for one of another type; readRow() then fails before it
    // calls the functions below.
    bool isObject = false;
    /// The bounded walk; throws its sentence.
    std::function<void()> check;
    /// The snapshot's member, when it has one.
    std::function<std::optional<Json>(const char* key)> identity;
    // Called once the walk and the identity check have passed, with the id of the row.
    std::function<LiveMapAsset(const QString& assetId)> record;
};

// Compares the ids the snapshot holds with those of the row. An absent key is skipped, but a null
// counts as a value: it matches only a row without that id, so a snapshot customer of 7 fails
// against a row with none, and the other way round.
void checkSnapshotIdentity(const RowSnapshot& snapshot, const AssetControlAsset& asset)
{
    const std::pair<const char*, std::optional<QString>> keys[] = {
        {"id", asset.id}, {"client_id", asset.clientId}, {"customer_id", asset.customerId}, {"site_id", asset.siteId}};
    for (const auto& [key, rowValue] : keys) {
        const std::optional<Json> held = snapshot.identity(key);
        if (!held)
            continue;
        const std::optional<QString> snapshotValue =
            held->is_null() ? std::nullopt : std::optional<QString>(snapshotIdentityText(*held));
        if (snapshotValue != rowValue)
            modelFails("The asset snapshot identity differs.");
    }
}

/// An asset row in the order of its rules; `object` is the row (its "snapshot" comes apart).
AssetControlAsset readRow(const Json& object, const RowSnapshot& snapshot)
{
    AssetControlAsset asset;
    asset.id = values::identifier(values::at(object, "id"));
    asset.clientId = values::optionalId(values::at(object, "client_id"));
    asset.customerId = values::optionalId(values::at(object, "customer_id"));
    asset.siteId = values::optionalId(values::at(object, "site_id"));

    const Json& subscription = values::at(object, "subscription_status");
    if (!subscription.is_object())
        modelFails("Invalid asset subscription status.");
    // Whatever sentence the status reader fails with is replaced by the one for the subscription,
    // so the message names the part of the row at fault.
    try {
        asset.status = assetControlStatusFromJson(values::at(subscription, "code"));
    } catch (const AssetControlFormatError&) {
        modelFails("Invalid asset subscription status.");
    }
    // "All" is a filter value and cannot be the state of a single asset.
    if (asset.status == AssetControlStatus::all)
        modelFails("Invalid asset subscription status.");

    // Ids and status are judged before the snapshot. The text path holds back its walk failure to
    // keep this order.
    if (!snapshot.isObject)
        modelFails("Invalid asset control response object.");
    // The walk comes before the identity check and the record, so both work on a snapshot that is
    // within the size limits.
    snapshot.check();
    checkSnapshotIdentity(snapshot, asset);

    asset.reference = values::text(values::at(object, "reference"), maxNameLength);
    asset.name = values::text(values::at(object, "name"), 2000);
    asset.clientName = values::nullableText(values::at(object, "client_name"), maxNameLength);
    asset.customerName = values::nullableText(values::at(object, "customer_name"), maxNameLength);
    asset.siteName = values::nullableText(values::at(object, "site_name"), maxNameLength);
    asset.serverStatusLabel = values::text(values::at(subscription, "label"), 100);
    asset.serialNumber = values::nullableText(values::at(object, "serial_number"), maxNameLength);
    asset.imei = values::nullableText(values::at(object, "imei"), 128);
    asset.trackerLabel = values::nullableText(values::at(object, "tracker_label"), maxNameLength);

    asset.record = snapshot.record(asset.id);

    // From here on null and absent both leave the field at its default; a value that is present
    // must still obey its rules.
    if (const Json& revision = values::at(object, "revision"); !revision.is_null())
        asset.revision = values::revision(revision);
    if (const Json& capabilities = values::at(object, "capabilities"); !capabilities.is_null())
        asset.capabilities = AssetControlCapabilities::fromJson(capabilities);
    if (const Json& categories = values::at(object, "categories"); !categories.is_null())
        asset.categories = values::categories(categories);

    if (const Json& readings = values::at(object, "readings"); !readings.is_null()) {
        if (!readings.is_object())
            modelFails("Invalid asset reading.");
        asset.engineHours = storedMeter(readings, "engine_hours", QStringLiteral("h"));
        asset.odometerKm = storedMeter(readings, "odometer_km", QStringLiteral("km"));
    }
    return asset;
}

/// The values of a snapshot as the walk sees them, in a tree or where the reply's text lies.
enum class SnapshotKind {
    // Null, booleans and integers, which need no check beyond the budget.
    plain,
    decimal,
    text,
    list,
    object,
    // Makes the walk fail.
    other,
};

SnapshotKind kindOf(const Json* value)
{
    switch (value->type()) {
    case Json::value_t::null:
    case Json::value_t::boolean:
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return SnapshotKind::plain;
    case Json::value_t::number_float:
        return SnapshotKind::decimal;
    case Json::value_t::string:
        return SnapshotKind::text;
    case Json::value_t::array:
        return SnapshotKind::list;
    case Json::value_t::object:
        return SnapshotKind::object;
    // Covers the binary and discarded types, which JSON text does not produce.
    default:
        return SnapshotKind::other;
    }
}

SnapshotKind kindOf(const WireValue& value)
{
    switch (value.kind()) {
    case WireValue::Kind::null:
    case WireValue::Kind::boolean:
    case WireValue::Kind::integer:
    case WireValue::Kind::unsignedInteger:
        return SnapshotKind::plain;
    case WireValue::Kind::decimal:
        return SnapshotKind::decimal;
    case WireValue::Kind::text:
        return SnapshotKind::text;
    case WireValue::Kind::array:
        return SnapshotKind::list;
    case WireValue::Kind::object:
        return SnapshotKind::object;
    }
    // Reached only by a kind outside the cases above. With no default label, a compiler can warn
    // when a new kind is added.
    return SnapshotKind::other;
}

double decimalOf(const Json* value)
{
    return value->get<double>();
}

double decimalOf(const WireValue& value)
{
    return value.decimal();
}

// The view points into the tree and is good only while the value is left as it is.
std::string_view textOf(const Json* value)
{
    return value->get_ref<const std::string&>();
}

std::string_view textOf(const WireValue& value)
{
    return value.text();
}

/// Hands each item, or each member with its name, to `take`; gives how many there were.
template <typename Take>
std::size_t forEachChild(const Json* value, Take take)
{
    // Only arrays and objects may come here: the other branch takes the value for an object, and
    // get_ref throws if it is not. Array items are handed on with an empty name.
    if (value->is_array()) {
        for (const Json& item : *value)
            take(std::string_view(), &item);
    } else {
        for (const auto& [name, member] : value->get_ref<const Json::object_t&>())
            take(std::string_view(name), &member);
    }
    return value->size();
}

template <typename Take>
std::size_t forEachChild(const WireValue& value, Take take)
{
    // Counted along the way, so the caller learns the number only after the children have been
    // handed over.
    std::size_t count = 0;
    if (value.kind() == WireValue::Kind::array) {
        value.forEachItem([&](const WireValue& item) {
            ++count;
            take(std::string_view(), item);
        });
    } else {
        value.forEachMember([&](std::string_view name, const WireValue& member) {
            ++count;
            take(name, member);
        });
    }
    return count;
}

/// A text's length in UTF-16 units is at most its length in UTF-8 bytes: only a long one is
/// counted.
bool longerThan(std::string_view text, qsizetype units)
{
    // For a limit of 200, a text of 150 two-byte letters takes 300 bytes, so it is converted and
    // found to be 150 units long, which passes. A text of 200 bytes or fewer is never converted.
    return qsizetype(text.size()) > units && QString::fromUtf8(text.data(), qsizetype(text.size())).size() > units;
}

// The cast to unsigned matters: where char is signed, bytes from 0x80 up would be negative and
// wrongly fall below 32. Byte 127 is the delete character.
bool hasControlByte(std::string_view text)
{
    // Bytes below 0x80 are never inside a longer UTF-8 sequence.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            return true;
    return false;
}

/// The bounded snapshot walk: depth first with a stack of its own, one budget for the whole
/// value, so neither a deep nor a wide snapshot costs more than the budget allows. A container's
/// plain values are checked as they are met; only containers wait on the stack.
template <typename Value>
void walkSnapshot(Value root)
{
    constexpr int budget = 5000;
    constexpr int maxDepth = 12;
    int spent = 0;
    // One value met at `depth`: spent and checked; true for a container, which is walked later.
    const auto spend = [&spent](const Value& value, int depth) {
        // The root is charged too, and it lies at depth 0, so thirteen nested levels are allowed.
        // The 5001st value fails whatever its type.
        if (++spent > budget || depth > maxDepth)
            modelFails("The asset snapshot is too large.");
        switch (kindOf(value)) {
        case SnapshotKind::plain:
            return false;
        case SnapshotKind::decimal:
            if (!std::isfinite(decimalOf(value)))
                modelFails("Invalid asset snapshot value.");
            return false;
        case SnapshotKind::text: {
            const std::string_view text = textOf(value);
            if (longerThan(text, 16000) || text.find('\0') != std::string_view::npos)
                modelFails("Invalid asset snapshot text.");
            return false;
        }
        case SnapshotKind::list:
        case SnapshotKind::object:
            return true;
        case SnapshotKind::other:
            // Leaves the switch for the failure below it; the other cases have returned by then.
            break;
        }
        modelFails("Invalid asset snapshot value.");
    };
    std::vector<std::pair<Value, int>> pending;
    pending.reserve(64);
    if (spend(root, 0))
        pending.emplace_back(root, 0);
    while (!pending.empty()) {
        // Copied out before the pop, because the children pushed below can overwrite or move the
        // stack's storage.
        const auto [value, depth] = pending.back();
        pending.pop_back();
        const bool list = kindOf(value) == SnapshotKind::list;
        const std::size_t limit = list ? 1000 : 256;
        const std::size_t count = forEachChild(value, [&](std::string_view name, const Value& child) {
            // Names are checked for objects only. They cost no budget, since each comes with a
            // value that does.
            if (!list && (longerThan(name, 200) || hasControlByte(name)))
                modelFails("Invalid asset control response text.");
            if (spend(child, depth + 1))
                pending.emplace_back(child, depth + 1);
        });
        // Compared after the children were spent, which the budget keeps bounded. A root list of
        // 1001 numbers spends 1002 and fails here, while one of 6000 numbers runs out of budget
        // first.
        if (count > limit)
            modelFails("Invalid asset snapshot value.");
    }
}

/// The bounded walk over the parser's tree itself, word by word: the tree holds each
/// container's size and end, so nothing is copied out and nothing waits on a stack but one entry
/// per open container, which the depth bound keeps to thirteen.
void walkSnapshotTape(const WireValue& snapshot)
{
    constexpr int budget = 5000;
    constexpr int maxDepth = 12;
    std::size_t at = 0;
    const WireValueAccess::Tape tape = WireValueAccess::tapeOf(snapshot, at);
    // In simdjson's tape the low 32 bits of an opening word hold the index just past the matching
    // closing word, which is where this walk stops.
    const std::size_t end = std::uint32_t(tape.words[at]);
    struct Level
    {
        bool object = false;
        // True while the next word of this object is a key or its closing brace. It is cleared by
        // the key and set again once the key's value is complete.
        bool expectKey = false;
    };
    // One entry per open container, for depths 0 to 12.
    std::array<Level, maxDepth + 1> levels;
    int open = 0;
    int spent = 0;
    while (at < end) {
        const std::uint64_t word = tape.words[at];
        // The top 8 bits of a tape word name its type and the other 56 bits are its payload.
        const char type = char(word >> 56);
        const std::uint64_t payload = word & simdjson::internal::JSON_VALUE_MASK;
        // Closing words are tested before keys, so an empty object, which still expects a key,
        // ends properly. They cost no budget.
        if (type == '}' || type == ']') {
            --open;
            // The container just closed was the value of a member, so its parent waits for the
            // next key.
            if (open > 0 && levels[std::size_t(open - 1)].object)
                levels[std::size_t(open - 1)].expectKey = true;
            ++at;
            continue;
        }
        // The tape stores a key with the same type as a text value, so only this flag tells them
        // apart and picks the right length limit.
        if (open > 0 && levels[std::size_t(open - 1)].expectKey) {
            std::uint32_t size = 0;
            const char* bytes = tape.textAt(payload, size);
            const std::string_view key(bytes, size);
            if (longerThan(key, 200) || hasControlByte(key))
                modelFails("Invalid asset control response text.");
            levels[std::size_t(open - 1)].expectKey = false;
            ++at;
            continue;
        }
        // Being tested before a container is opened, this also protects the array: with 12
        // containers open the next one goes to index 12, and with 13 open any further value fails.
        if (++spent > budget || open > maxDepth)
            modelFails("The asset snapshot is too large.");
        // For a container these bits hold its number of items or members. The field stops at its
        // largest value, which is far above both limits, so a huge container still fails. Other
        // types do not use the result.
        const std::uint32_t count = std::uint32_t((word >> 32) & simdjson::internal::JSON_COUNT_MASK);
        switch (type) {
        case '{':
        case '[':
            if (count > (type == '[' ? 1000u : 256u))
                modelFails("Invalid asset snapshot value.");
            // Both flags start true for an object, whose first word is a key, and false for a
            // list.
            levels[std::size_t(open++)] = Level{type == '{', type == '{'};
            ++at;
            // Skips the end of the loop, because the parent's value is complete only when this
            // container closes.
            continue;
        case '"': {
            std::uint32_t size = 0;
            const char* bytes = tape.textAt(payload, size);
            const std::string_view text(bytes, size);
            if (longerThan(text, 16000) || text.find('\0') != std::string_view::npos)
                modelFails("Invalid asset snapshot text.");
            ++at;
            break;
        }
        case 'd': {
            double number = 0;
            // A decimal takes two words, its type and then its raw 64 bits. Copying the bytes
            // reads them as a double without breaking the aliasing rules.
            std::memcpy(&number, &tape.words[at + 1], sizeof number);
            if (!std::isfinite(number))
                modelFails("Invalid asset snapshot value.");
            at += 2;
            break;
        }
        // Signed and unsigned integers keep their value in a second word. Stepping by one would
        // read that value as a type word.
        case 'l':
        case 'u':
            at += 2;
            break;
        // True, false and null take a single word and have nothing to check.
        default:
            ++at;
            break;
        }
        // A plain value has just been read, so an object around it expects a key next.
        if (open > 0 && levels[std::size_t(open - 1)].object)
            levels[std::size_t(open - 1)].expectKey = true;
    }
}

} // namespace

namespace asset_control_values {

// The result refers into `object` or to the shared null, so `object` must outlive it. A caller
// that has to tell an absent member from a null one must use jsonMember() instead.
const Json& at(const Json& object, std::string_view name)
{
    const Json* value = jsonMember(object, name);
    return value ? *value : nullJson;
}

QString identifier(const Json& value)
{
    const std::optional<QString> text = jsonString(value);
    if (!text)
        modelFails("Invalid asset control identifier.");
    return assetControlId(*text);
}

std::optional<QString> optionalId(const Json& value)
{
    if (value.is_null())
        return std::nullopt;
    return identifier(value);
}

QString revision(const Json& value)
{
    // A value that is no string becomes an empty text, which the token check refuses with the
    // sentence for revisions.
    return assetControlRevision(jsonString(value).value_or(QString()));
}

QString cursor(const Json& value)
{
    return assetControlCursor(jsonString(value).value_or(QString()));
}

// The limit counts UTF-16 units, as QString does. An empty text passes, while a null fails;
// nullableText() is the reader for members that may be null.
QString text(const Json& value, qsizetype maxLength)
{
    const std::optional<QString> string = jsonString(value);
    if (!string || string->size() > maxLength || validation::hasControlCharacter(*string))
        modelFails("Invalid asset control response text.");
    return *string;
}

// Null and absent become an empty string, so callers cannot tell them from an empty text in the
// reply.
QString nullableText(const Json& value, qsizetype maxLength)
{
    return value.is_null() ? QString() : text(value, maxLength);
}

QString scopeType(const Json& value, bool allowAll)
{
    const std::optional<QString> type = jsonString(value);
    if (!type || !(*type == u"client" || *type == u"customer" || *type == u"site" || (allowAll && *type == u"all")))
        modelFails("Invalid asset scope type.");
    return *type;
}

// Hands back the same value for use in a loop. The parameter maxCount hides the constant of that
// name, so the limit is the caller's.
const Json& list(const Json& value, qsizetype maxCount)
{
    if (!value.is_array() || qsizetype(value.size()) > maxCount)
        modelFails("Invalid asset control response list.");
    return value;
}

// An absent or null permission reads as false, so a right has to be granted outright. A number or
// a text is refused, not converted.
bool flag(const Json& object, std::string_view name)
{
    const Json& value = at(object, name);
    if (value.is_null())
        return false;
    if (!value.is_boolean())
        modelFails("Invalid asset permission.");
    return value.get<bool>();
}

// Zero is a valid count; the upper limit is the file's maxCount.
qint64 count(const Json& value)
{
    const std::optional<qint64> number = jsonInt64(value);
    if (!number || *number < 0 || *number > maxCount)
        modelFails("Invalid asset count.");
    return *number;
}

QStringList editableFields(const Json& value)
{
    const QStringList& names = assetControlEditableFieldNames();
    // No name may occur twice, so a list longer than the known names must be wrong and is refused
    // before it is read.
    if (!value.is_array() || qsizetype(value.size()) > names.size())
        modelFails("Invalid editable asset fields.");
    QStringList fields;
    // Keeps the order of the reply. One unknown or repeated name refuses the whole list; it is not
    // merely left out.
    for (const Json& item : value) {
        const std::optional<QString> name = jsonString(item);
        if (!name || name->size() > 100 || !names.contains(*name) || fields.contains(*name))
            modelFails("Invalid editable asset fields.");
        fields.append(*name);
    }
    return fields;
}

AssetControlStatusCounts lifecycleCounts(const Json& value)
{
    return statusCounts(value, "Invalid lifecycle asset counts.", "Inconsistent lifecycle asset counts.");
}

QList<AssetControlCategory> categories(const Json& value, bool requireCount)
{
    // Also covers a list that is too long or no list at all, so one sentence stands for every
    // fault found in this function itself.
    const auto invalid = [] { modelFails("Invalid or duplicate asset categories."); };
    if (!value.is_array() || value.size() > 10000)
        invalid();
    QList<AssetControlCategory> list;
    list.reserve(qsizetype(value.size()));
    QSet<QString> ids;
    ids.reserve(qsizetype(value.size()));
    for (const Json& item : value) {
        if (!item.is_object())
            invalid();
        AssetControlCategory category = AssetControlCategory::fromJson(item);
        // With requireCount set, each category returned has a count, so the caller may dereference
        // it without a test.
        if ((requireCount && !category.count) || ids.contains(category.id))
            invalid();
        ids.insert(category.id);
        list.append(std::move(category));
    }
    return list;
}

} // namespace asset_control_values

QString assetControlRevision(const QString& text)
{
    return tokenText(text, "Invalid asset revision.");
}

QString assetControlCursor(const QString& text)
{
    return tokenText(text, "Invalid asset control cursor.");
}

// A leading hyphen is left out of the lookup but kept in the result. Only one is taken off, so
// "-name" passes and "--name" fails.
QString assetControlSort(const QString& text)
{
    static const QStringList keys{QStringLiteral("reference"), QStringLiteral("name"),   QStringLiteral("client"),
                                  QStringLiteral("customer"),  QStringLiteral("site"),   QStringLiteral("device"),
                                  QStringLiteral("status")};
    const QStringView key = text.startsWith(QLatin1Char('-')) ? QStringView(text).mid(1) : QStringView(text);
    if (!keys.contains(key))
        modelFails("Invalid asset sort.");
    return text;
}

// Two fixed words pass as they are; any other text has to be a valid asset control id.
QString assetControlCategoryFilter(const QString& text)
{
    if (text == u"all" || text == u"uncategorised")
        return text;
    return assetControlId(text);
}

const Json& assetControlObject(const Json& value)
{
    if (!value.is_object())
        modelFails("Invalid asset control response object.");
    return value;
}

// Serves editableFields() both as the list of accepted names and, by its length, as the limit on
// how many a reply may hold.
const QStringList& assetControlEditableFieldNames()
{
    static const QStringList names{
        QStringLiteral("reference"),   QStringLiteral("name"),           QStringLiteral("site_id"),
        QStringLiteral("category_ids"), QStringLiteral("installed"),     QStringLiteral("mobility"),
        QStringLiteral("api_hour_meter"), QStringLiteral("meter_source"), QStringLiteral("hour_source"),
        QStringLiteral("driver_id_peripheral"), QStringLiteral("use_server_time"),
        QStringLiteral("pre_start_system_status")};
    return names;
}

AssetControlRevision::AssetControlRevision(QString id, QString revision)
    : assetId(std::move(id))
    , expectedRevision(std::move(revision))
{
    // Called for their checks alone, with the results dropped: a bad id or revision throws, and no
    // object comes into being.
    assetControlId(assetId);
    assetControlRevision(expectedRevision);
}

// Both checks run again here, so what is sent obeys the rules whatever has happened to the members
// since construction.
Json AssetControlRevision::toJson() const
{
    return {{"id", assetControlId(assetId).toStdString()},
            {"expected_revision", assetControlRevision(expectedRevision).toStdString()}};
}

AssetControlCategory AssetControlCategory::fromJson(const Json& json)
{
    const Json& object = assetControlObject(json);
    AssetControlCategory category;
    category.id = values::identifier(values::at(object, "id"));
    category.name = values::text(values::at(object, "name"), maxNameLength);
    // An absent count stays empty and does not become 0, which is how categories() can demand one.
    if (const Json& count = values::at(object, "count"); !count.is_null())
        category.count = values::count(count);
    return category;
}

AssetControlSite AssetControlSite::fromJson(const Json& json)
{
    const Json& object = assetControlObject(json);
    // The braces fill the fields by position, so this order has to follow the declaration of the
    // struct.
    return {values::identifier(values::at(object, "id")), values::text(values::at(object, "name"), maxNameLength),
            values::nullableText(values::at(object, "customer_name"), maxNameLength),
            values::nullableText(values::at(object, "client_name"), maxNameLength)};
}

// Joins the parts that are not empty, from client down to site. Client "North", no customer and an
// unnamed site 12 give "North / Site #12", so the site part is never left out.
QString AssetControlSite::label() const
{
    QStringList shown;
    for (const QString& text : {clientName, customerName, name.isEmpty() ? QStringLiteral("Site #") + id : name})
        if (!text.isEmpty())
            shown.append(text);
    return shown.join(QStringLiteral(" / "));
}

AssetControlCapabilities AssetControlCapabilities::fromJson(const Json& json)
{
    const Json& object = assetControlObject(json);
    AssetControlCapabilities capabilities;
    // Without this member the list of editable fields keeps its default, and the flags below read
    // as false when absent.
    if (const Json& fields = values::at(object, "editable_fields"); !fields.is_null())
        capabilities.editableFields = values::editableFields(fields);
    capabilities.move = values::flag(object, "move");
    capabilities.activate = values::flag(object, "activate");
    capabilities.deactivate = values::flag(object, "deactivate");
    capabilities.activationReady = values::flag(object, "activation_ready");
    return capabilities;
}

AssetControlFeatures AssetControlFeatures::fromJson(const Json& json)
{
    const Json& object = assetControlObject(json);
    AssetControlFeatures features;
    features.management = values::flag(object, "management_v1");
    features.sorting = values::flag(object, "sorting");
    features.categories = values::flag(object, "categories");
    features.summary = values::flag(object, "summary");
    features.createUntracked = values::flag(object, "create_untracked");
    features.history = values::flag(object, "history_v1");
    features.bluetoothEnrollment = values::flag(object, "bluetooth_enrollment");
    features.hierarchyVisibility = values::flag(object, "hierarchy_visibility_v1");
    if (const Json& limit = values::at(object, "bulk_limit"); !limit.is_null()) {
        features.bulkLimit = values::count(limit);
        // The count reader has already refused negatives, so a limit that is present lies between
        // 0 and 100.
        if (features.bulkLimit > 100)
            modelFails("Invalid asset bulk limit.");
    }
    return features;
}

namespace {

/// One hierarchy node of a bootstrap as read on its own, with what the bootstrap checks of it
/// once it knows its features.
struct ScopeEntry
{
    // Empty exactly when `failure` is set, so `failure` must be looked at before this is
    // dereferenced.
    std::optional<AssetControlScope> scope;
    // Kept for later so that faults come up in list order, even when the nodes were read side by
    // side.
    std::exception_ptr failure;
    bool carriesActivation = false;
};

ScopeEntry scopeEntryOf(const Json& item)
{
    ScopeEntry entry;
    try {
        entry.scope = AssetControlScope::fromJson(item);
    } catch (const std::invalid_argument&) {
        entry.failure = std::current_exception();
        return entry;
    }
    // A client needs a text account_status and a boolean account_status_known; the other types
    // need a boolean is_active. This only records what is there, and readBootstrap() decides
    // whether it was required.
    entry.carriesActivation = entry.scope->type() == u"client"
        ? values::at(item, "account_status").is_string() && values::at(item, "account_status_known").is_boolean()
        : values::at(item, "is_active").is_boolean();
    return entry;
}

/// A bootstrap in the order of its rules; `readScopes` gives the nodes (or fails as a list).
AssetControlBootstrap readBootstrap(const Json& object, FunctionRef<std::vector<ScopeEntry>()> readScopes)
{
    AssetControlBootstrap bootstrap;
    // Read before the nodes, because the hierarchyVisibility feature decides whether they must
    // carry activation data.
    if (const Json& capabilities = values::at(object, "capabilities"); !capabilities.is_null())
        bootstrap.features = AssetControlFeatures::fromJson(capabilities);

    std::vector<ScopeEntry> entries = readScopes();
    bootstrap.scopes.reserve(qsizetype(entries.size()));
    QSet<QString> keys;
    keys.reserve(qsizetype(entries.size()));
    const bool needsActivation = bootstrap.features.hierarchyVisibility;
    for (ScopeEntry& entry : entries) {
        // Comes first in the loop, since an entry that failed has no scope to look at.
        if (entry.failure)
            std::rethrow_exception(entry.failure);
        if (needsActivation && !entry.carriesActivation)
            modelFails("Missing hierarchy activation metadata.");
        // A node of type "all" is refused even when it occurs once, because "all" is no place in
        // the hierarchy.
        if (entry.scope->type() == u"all" || keys.contains(entry.scope->key()))
            modelFails("Duplicate or invalid asset scopes.");
        keys.insert(entry.scope->key());
        bootstrap.scopes.append(std::move(*entry.scope));
    }
    // Checked and then dropped: a reply without a valid user id fails, but the bootstrap does not
    // keep the id.
    values::identifier(values::at(object, "website_user_id"));
    if (const Json& counts = values::at(object, "asset_counts"); !counts.is_null())
        bootstrap.assetCounts = values::lifecycleCounts(counts);
    return bootstrap;
}

} // namespace

AssetControlBootstrap AssetControlBootstrap::fromJson(const Json& json)
{
    const Json& object = assetControlObject(json);
    return readBootstrap(object, [&] {
        const Json& scopes = values::list(values::at(object, "scopes"), 10000);
        std::vector<ScopeEntry> entries;
        entries.reserve(scopes.size());
        for (const Json& item : scopes)
            entries.push_back(scopeEntryOf(item));
        return entries;
    });
}

AssetControlBootstrap AssetControlBootstrap::fromJsonText(QByteArrayView text,
                                                          const std::function<void(const Json&)>& envelope)
{
    // The nodes are decoded and read side by side by the list reader; the rest is small.
    constexpr std::size_t maxScopes = 10000;
    static constexpr std::string_view path[] = {"scopes"};
    Json root = Json::object();
    std::vector<ScopeEntry> entries;
    bool tooMany = false;
    bool listed = false;
    // The three callbacks take the members other than the list, the length of the list and then
    // each node by its index.
    const bool isObject = readWireList(
        text, path, [&](int, std::string_view name, const WireValue& value) { root[std::string(name)] = value.toJson(); },
        [&](qsizetype count) {
            // The slots are made before any node arrives, so each index writes its own element and
            // the vector never moves under another thread. A list that is too long gets no slots,
            // and its nodes are skipped.
            listed = true;
            tooMany = std::size_t(count) > maxScopes;
            if (!tooMany)
                entries.resize(std::size_t(count));
        },
        [&](qsizetype index, const WireValue& item) {
            if (!tooMany)
                entries[std::size_t(index)] = scopeEntryOf(item.toJson());
        });
    // Called before any rule can fail, with the members other than the list of nodes, or with a
    // null when the text holds no object.
    if (envelope)
        envelope(isObject ? root : Json());
    if (!isObject)
        modelFails("Invalid asset control response object.");
    return readBootstrap(root, [&] {
        // A "scopes" that is no list went to the other members, and fails as one.
        if (!listed || tooMany)
            modelFails("Invalid asset control response list.");
        // readBootstrap() asks for the nodes once, so they can be moved out.
        return std::move(entries);
    });
}

AssetControlSummary AssetControlSummary::fromJson(const Json& json)
{
    const Json& object = assetControlObject(json);
    // The numbers sit in a nested object, while the echoed scope, query, status and category stand
    // beside it.
    const Json& counts = assetControlObject(values::at(object, "summary"));
    AssetControlSummary summary;
    summary.total = values::count(values::at(counts, "total"));
    summary.active = values::count(values::at(counts, "active"));
    summary.activationReady = values::count(values::at(counts, "activation_ready"));
    summary.deactivated = values::count(values::at(counts, "deactivated"));
    summary.installed = values::count(values::at(counts, "installed"));
    summary.notInstalled = values::count(values::at(counts, "not_installed"));
    summary.tracked = values::count(values::at(counts, "tracked"));
    summary.notTracked = values::count(values::at(counts, "not_tracked"));
    readEcho(object, summary.scope, summary.query, summary.status);
    summary.category = assetControlCategoryFilter(values::text(values::at(object, "category"), 16));
    // The total is split in three independent ways and each must add up. For 10 assets, 6 + 3 + 1
    // by status, 7 + 3 by installation and 9 + 1 by tracking pass.
    if (summary.total != summary.active + summary.activationReady + summary.deactivated
        || summary.total != summary.installed + summary.notInstalled
        || summary.total != summary.tracked + summary.notTracked)
        modelFails("Inconsistent asset summary counts.");
    return summary;
}

AssetControlCategories AssetControlCategories::fromJson(const Json& json)
{
    const Json& object = assetControlObject(json);
    AssetControlCategories categories;
    categories.allCount = values::count(values::at(object, "all_count"));
    categories.uncategorisedCount = values::count(values::at(object, "uncategorised_count"));
    // Asks for a count in each item, which the loop below depends on when it dereferences it.
    categories.items = values::categories(values::at(object, "items"), true);
    if (categories.uncategorisedCount > categories.allCount)
        modelFails("Invalid asset category counts.");
    // Each category is held against the overall count on its own; the sum of the categories is not
    // checked.
    for (const AssetControlCategory& category : std::as_const(categories.items))
        if (*category.count > categories.allCount)
            modelFails("Invalid asset category counts.");
    readEcho(object, categories.scope, categories.query, categories.status);
    return categories;
}

AssetControlReading AssetControlReading::fromJson(const Json& json, const QString& expectedUnit)
{
    const auto invalid = [] { modelFails("Invalid asset reading."); };
    if (!json.is_object())
        invalid();
    AssetControlReading reading;
    if (const Json& value = values::at(json, "value"); !value.is_null()) {
        const std::optional<double> number = jsonDouble(value);
        // Negative values are refused for every unit, and a percentage may not exceed 100.
        if (!number || *number < 0 || (expectedUnit == u"%" && *number > 100))
            invalid();
        reading.value = number;
    }
    const std::optional<QString> unit = jsonString(values::at(json, "unit"));
    // An absent unit differs from any expected one, so the dereference below always finds a value.
    // The unit is required even when the reading has no value.
    if (unit != expectedUnit)
        invalid();
    reading.unit = *unit;
    if (const Json& observed = values::at(json, "observed_at"); !observed.is_null()) {
        // Demands a date, a T and an ending of Z or an offset such as +02:00, so a time whose zone
        // would have to be guessed is refused. The parser judges the part between them.
        static const QRegularExpression shape = validation::wholeStringPattern(
            QStringLiteral("\\d{4}-\\d{2}-\\d{2}T.*(?:Z|[+-]\\d{2}:\\d{2})"));
        const std::optional<QString> text = jsonString(observed);
        std::optional<IsoDateTime> time;
        // The length is tested before the pattern runs, which keeps the matching short.
        if (text && text->size() <= 64 && validation::isFreeText(*text) && shape.match(*text).hasMatch())
            time = parseIsoDateTime(*text);
        if (!time || !time->time.isValid())
            modelFails("Invalid asset reading observation time.");
        reading.observedAt = time->time;
    }
    return reading;
}

void assetControlCheckSnapshot(const Json& snapshot)
{
    // Walks by pointer, so the stack holds addresses and not copies of whole subtrees.
    walkSnapshot<const Json*>(&snapshot);
}

void assetControlCheckSnapshot(const WireValue& snapshot)
{
    // Only an object that still lies on the parser's tape can take the word-by-word walk;
    // everything else goes through the general one, which keeps the same limits.
    if (snapshot.kind() == WireValue::Kind::object && !WireValueAccess::isDecoded(snapshot))
        walkSnapshotTape(snapshot);
    else
        walkSnapshot<WireValue>(snapshot);
}

AssetControlAsset AssetControlAsset::fromJson(const Json& json)
{
    const Json& object = assetControlObject(json);
    const Json& snapshot = values::at(object, "snapshot");
    // The functions below refer to locals of this call. That holds because readRow() uses them
    // before it returns and keeps none.
    RowSnapshot source;
    source.isObject = snapshot.is_object();
    source.check = [&] { assetControlCheckSnapshot(snapshot); };
    source.identity = [&](const char* key) -> std::optional<Json> {
        const Json* held = jsonMember(snapshot, key);
        return held ? std::optional<Json>(*held) : std::nullopt;
    };
    source.record = [&](const QString& id) { return LiveMapAsset::fromJson(id, snapshot); };
    return readRow(object, source);
}

// A label from the server wins; the names below serve only when it is empty.
QString AssetControlAsset::statusLabel() const
{
    if (!serverStatusLabel.isEmpty())
        return serverStatusLabel;
    switch (status) {
    case AssetControlStatus::all:
        return QStringLiteral("All assets");
    case AssetControlStatus::active:
        return QStringLiteral("Active");
    case AssetControlStatus::activationReady:
        return QStringLiteral("Activation ready");
    case AssetControlStatus::deactivated:
        return QStringLiteral("Deactivated");
    }
    return {};
}

QList<std::pair<QString, QString>> AssetControlAsset::specifications() const
{
    QList<std::pair<QString, QString>> specifications;
    // The record may be empty, and its details may be absent or of another type; each of these
    // gives an empty list, not a failure.
    const Json* details = record ? record->field("manufacturer_details") : nullptr;
    if (!details || !details->is_object())
        return specifications;
    const std::pair<const char*, const char*> entries[] = {
        {"make", "Make"}, {"model", "Model"}, {"manufacture_date", "Manufactured"}, {"serial_number", "Serial / VIN"}};
    for (const auto& [key, label] : entries) {
        const std::optional<QString> raw = jsonString(values::at(*details, key));
        // A faulty entry is left out and the others still show, unlike in the readers above, where
        // one fault refuses the whole value.
        if (!raw || raw->size() > maxNameLength || validation::hasControlCharacter(*raw))
            continue;
        const QString trimmed = raw->trimmed();
        // A text of nothing but spaces is dropped, so no label appears without a value.
        if (!trimmed.isEmpty())
            specifications.append({QString::fromLatin1(label), trimmed});
    }
    return specifications;
}

namespace {

/// A page in the order of its rules; the rows come from `readItems`, which gives them in order.
AssetControlPage readPage(const Json& object, FunctionRef<QList<AssetControlAsset>()> readItems)
{
    AssetControlPage page;
    // Read before the rows, so a fault in the counts is reported ahead of a fault in a row on both
    // paths.
    page.counts = statusCounts(values::at(object, "counts"), "Invalid asset counts.", "Inconsistent asset lifecycle counts.");
    page.items = readItems();
    QSet<QString> ids;
    ids.reserve(page.items.size());
    for (const AssetControlAsset& asset : std::as_const(page.items)) {
        if (ids.contains(asset.id))
            modelFails("Duplicate assets.");
        ids.insert(asset.id);
    }
    // Without a cursor the field keeps its default.
    if (const Json& cursor = values::at(object, "next_cursor"); !cursor.is_null())
        page.nextCursor = values::cursor(cursor);
    readEcho(object, page.scope, page.query, page.status);
    // The limit of 16 leaves room for the longest key with its hyphen, "-reference", at 10
    // characters, and for the filter "uncategorised" below, at 13.
    if (const Json& sort = values::at(object, "sort"); !sort.is_null())
        page.sort = assetControlSort(values::text(sort, 16));
    if (const Json& category = values::at(object, "category"); !category.is_null())
        page.category = assetControlCategoryFilter(values::text(category, 16));
    if (const Json& total = values::at(object, "total_matching"); !total.is_null())
        page.totalMatching = values::count(total);
    return page;
}

/// One row of a page from its text inside `reply`: the row decoded strictly member by member,
/// the snapshot walked where it lies and kept as text by its live record.
AssetControlAsset readRowText(const QByteArray& reply, std::string_view text)
{
    static const char* const identityKeys[] = {"id", "client_id", "customer_id", "site_id"};
    // Shares the bytes and does not copy them, so the reply must stay alive while the row is being
    // read.
    const QByteArray row = QByteArray::fromRawData(text.data(), qsizetype(text.size()));
    QByteArray buffer;
    Json object = Json::object();
    // The record can be built during decoding only if "id" comes before "snapshot" in the row;
    // otherwise source.record makes it later.
    std::optional<QString> idSoFar;
    bool snapshotObject = false;
    std::exception_ptr walkFailure;
    std::array<std::optional<Json>, 4> identity;
    std::optional<LiveMapAsset> record;
    std::string_view snapshotText;
    const bool isObject = decodeWireRecords(row, buffer, [&](const WireRecord& member) {
        // All members but the snapshot go into a small tree, which is what readRow() gets as the
        // row.
        if (member.name != "snapshot") {
            Json& value = object[std::string(member.name)] = member.value.toJson();
            if (member.name == "id" && value.is_string())
                idSoFar = jsonQString(value.get_ref<const std::string&>());
            return;
        }
        snapshotObject = member.value.kind() == WireValue::Kind::object;
        if (!snapshotObject)
            return;
        try {
            assetControlCheckSnapshot(member.value);
        } catch (const AssetControlFormatError&) {
            // Held back for source.check, so that faults in the row's ids and status still come
            // first, as they do for a row read from a tree.
            walkFailure = std::current_exception();
            return;
        }
        // Only the four ids are taken out as values; the rest of the snapshot stays as text.
        for (std::size_t i = 0; i < identity.size(); ++i)
            if (const std::optional<WireValue> held = member.value.member(identityKeys[i]))
                identity[i] = held->toJson();
        snapshotText = member.text;
        // The record keeps its text in the reply, read further only when somebody asks.
        const bool inReply = member.text.data() >= reply.constData()
            && member.text.data() + member.text.size() <= reply.constData() + reply.size();
        // Text that lies outside the reply's own bytes cannot be kept by reference, so no record
        // is made here and the text is decoded further down.
        if (idSoFar && inReply)
            record = LiveMapAsset::TextRecords().make(*idSoFar, reply, member.text, member.value);
    });
    if (!isObject)
        modelFails("Invalid asset control response object.");

    RowSnapshot source;
    source.isObject = snapshotObject;
    source.check = [&] {
        if (walkFailure)
            std::rethrow_exception(walkFailure);
    };
    // An id absent from the snapshot gives an empty result, which the identity check skips, just
    // as on the tree path.
    source.identity = [&](const char* key) -> std::optional<Json> {
        for (std::size_t i = 0; i < identity.size(); ++i)
            if (std::strcmp(identityKeys[i], key) == 0)
                return identity[i];
        return std::nullopt;
    };
    source.record = [&](const QString& id) {
        // The record made while decoding is used only when it bears the id the row was finally
        // read with.
        if (record && record->assetId() == id)
            return *record;
        return LiveMapAsset::fromJson(id, decodeWireJson(QByteArrayView(snapshotText.data(), qsizetype(snapshotText.size()))));
    };
    return readRow(object, source);
}

} // namespace

AssetControlPage AssetControlPage::fromJson(const Json& json)
{
    const Json& object = assetControlObject(json);
    return readPage(object, [&] {
        // The limit of 100 rows has to agree with maxRows in fromJsonText(), or the two paths
        // would accept different pages.
        const Json& items = values::list(values::at(object, "items"), 100);
        QList<AssetControlAsset> rows;
        rows.reserve(qsizetype(items.size()));
        for (const Json& item : items)
            rows.append(AssetControlAsset::fromJson(item));
        return rows;
    });
}

AssetControlPage AssetControlPage::fromJsonText(const QByteArray& text,
                                               const std::function<void(const Json&)>& envelope)
{
    // Not the common form, or a fault of JSON itself: the whole text decoded strictly, which
    // names the first fault as decodeJson() does.
    const auto strictly = [&] {
        // Throws by itself when the JSON is faulty, so the envelope callback is not called in that
        // case.
        const Json root = decodeWireJson(text);
        if (envelope) {
            // The envelope gets the root without its rows, or a null when the root is no object;
            // fromJson() then refuses such a root.
            Json others = root.is_object() ? Json::object() : Json();
            if (root.is_object())
                for (auto it = root.begin(); it != root.end(); ++it)
                    if (it.key() != "items")
                        others[it.key()] = *it;
            envelope(others);
        }
        return fromJson(root);
    };
    constexpr std::size_t maxRows = 100;
    // One thread cuts the text and hands each row on as it is found; every thread, that one too
    // once it is done, decodes and reads rows. A row's fault of the rules waits for its turn; a
    // fault of JSON sends the whole text to the strict decoder.
    std::array<std::string_view, maxRows> spans;
    // Fixed arrays with one slot per row: no thread touches another's slot and nothing is ever
    // moved, so the slots need no lock.
    std::array<std::optional<AssetControlAsset>, maxRows> rows;
    std::array<std::exception_ptr, maxRows> failures;
    // The number of spans ready for reading. It is stored with release after the span is written
    // and loaded with acquire before the span is read, which makes the span visible to the reading
    // thread.
    std::atomic<std::size_t> published{0};
    std::atomic<std::size_t> claimed{0};
    // Set when no further rows will come, and the only reason for a waiting thread to give up.
    std::atomic<bool> cut{false};
    std::atomic<bool> cutting{false};
    std::atomic<bool> badJson{false};
    std::optional<asset_control_text::RootCut> cutText;
    // Eight threads give 7 helpers beside the calling thread, and the number is capped at 15. With
    // one thread there are none, and the calling thread cuts first and then reads every row
    // itself.
    const int helpers = std::clamp(QThread::idealThreadCount() - 1, 0, 15);
    // One chunk per thread. The slots are read without a lock after this call, so it must not
    // return before every chunk has ended.
    forEachChunk(std::size_t(helpers) + 1, 1, helpers, [&](std::size_t, std::size_t) {
        // The exchange gives false to exactly one thread, which becomes the cutter; the others go
        // straight to the rows.
        if (!cutting.exchange(true)) {
            // Whatever happens, the others stop waiting for rows.
            const auto done = qScopeGuard([&] { cut.store(true, std::memory_order_release); });
            cutText = asset_control_text::cutRootObject(
                std::string_view(text.constData(), std::size_t(text.size())), "items",
                [&](std::size_t index, std::string_view item) {
                    // Rows beyond the limit are not published. The cutter still lists them, and
                    // their number is refused later, in its proper turn.
                    if (index < maxRows) {
                        spans[index] = item;
                        published.store(index + 1, std::memory_order_release);
                    }
                });
        }
        while (true) {
            // Hands each index to one thread. The counter runs past the last row, and a thread
            // leaves when its index will never be published.
            const std::size_t index = claimed.fetch_add(1);
            while (index >= published.load(std::memory_order_acquire)) {
                // The published count has to be loaded again once `cut` is seen: the last row may
                // have been published between the first load and the end of the cutting, and it
                // would be lost without the second look.
                if (cut.load(std::memory_order_acquire) && index >= published.load(std::memory_order_acquire))
                    return;
                QThread::yieldCurrentThread();
            }
            try {
                rows[index] = readRowText(text, spans[index]);
            } catch (const JsonDecodeError&) {
                // The row leaves neither a value nor a failure in its slot. The flag sends the
                // reply to the strict path before the slots are looked at.
                badJson = true;
            } catch (const std::exception&) {
                // An exception must not leave the worker, so it waits in the row's slot.
                failures[index] = std::current_exception();
            }
        }
    });
    if (!cutText || !cutText->items || badJson)
        return strictly();
    const std::vector<std::string_view>& items = *cutText->items;
    Json root = Json::object();
    try {
        for (const asset_control_text::RootMember& member : cutText->members)
            if (member.name != "items")
                root[std::string(member.name)] =
                    decodeWireJson(QByteArrayView(member.value.data(), qsizetype(member.value.size())));
    } catch (const JsonDecodeError&) {
        // Every way into the strict path lies before the envelope call below, so the envelope is
        // never called twice.
        return strictly();
    }
    if (envelope)
        envelope(root);
    return readPage(root, [&] {
        // Tested inside the callback, so bad counts are still reported ahead of too many rows, as
        // in fromJson().
        if (items.size() > maxRows)
            modelFails("Invalid asset control response list.");
        QList<AssetControlAsset> list;
        list.reserve(qsizetype(items.size()));
        for (std::size_t i = 0; i < items.size(); ++i) {
            // The first faulty row in the order of the reply decides the error, whichever thread
            // met its fault first.
            if (failures[i])
                std::rethrow_exception(failures[i]);
            // The slot is filled: each row up to the limit ends with a value, a failure or the
            // JSON flag, and the last two have been dealt with by now.
            list.append(std::move(*rows[i]));
        }
        return list;
    });
}

// Relies on fromJson() having proved the form of the path: "/map/?asset_id=42" gives "42". A path
// without an equals sign would come back whole, because indexOf gives -1 and the cut then starts
// at 0.
QString AssetControlAction::assetId() const
{
    return path.mid(path.indexOf(QLatin1Char('=')) + 1);
}

AssetControlAction AssetControlAction::fromJson(const Json& json)
{
    const Json& object = assetControlObject(json);
    AssetControlAction action;
    action.key = values::text(values::at(object, "key"), 64);
    // The key picks the one page its path may lead to, so a valid path under the wrong key fails
    // as well.
    const QString& prefix = actionPrefix(action.key);
    if (prefix.isEmpty())
        modelFails("Invalid asset action key.");
    action.path = values::text(values::at(object, "path"), 2048);
    // Called for its checks; the id is dropped here and read again through assetId() when the
    // detail compares it with its asset.
    actionPathAssetId(action.path, prefix);
    action.label = values::text(values::at(object, "label"), 200);
    return action;
}

AssetControlDetail AssetControlDetail::fromJson(const Json& json)
{
    const Json& object = assetControlObject(json);
    AssetControlDetail detail;
    detail.item = AssetControlAsset::fromJson(values::at(object, "item"));
    detail.assetId = detail.item.id;

    const Json& readings = values::at(object, "readings");
    // Exactly four readings: with each of the names below found, this size rules out any other
    // key.
    if (!readings.is_object() || readings.size() != 4)
        modelFails("Invalid asset readings.");
    const std::pair<const char*, const char*> units[] = {
        {"engine_hours", "h"}, {"odometer_km", "km"}, {"fuel_percent", "%"}, {"supply_voltage", "V"}};
    for (const auto& [key, unit] : units) {
        const Json* reading = jsonMember(readings, key);
        if (!reading || !reading->is_object())
            modelFails("Invalid asset readings.");
        // Unlike the meters stored with a row, these readings may carry an observation time.
        detail.readings.insert(QString::fromLatin1(key), AssetControlReading::fromJson(*reading, QString::fromLatin1(unit)));
    }

    // Comes after the item, because the actions are checked against its id and its status.
    detail.actions = detailActions(values::at(object, "actions"), detail.item);
    return detail;
}

} // namespace vantorel
