/*
 * Turns the decoded fields of CAN records into small typed entries and builds their JSON again on
 * demand. While reading, fromWire() splits a record into its fields and the rest, which stays as
 * compact text; readEntry() interns each field's name, measure and kinds, first in the thread's
 * own LocalInterning and then, under a lock, in the builder's Impl. Records share the resulting
 * store and hold only indexes into it, so its lists may grow but must not be reordered. On the way
 * out, read() resolves those indexes into an AssetHistoryCanField, from which the visiting and
 * JSON-building methods work.
 */
#include "live_map/history_data/asset_history_can.h"

#include "live_map/client/asset_values.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>

namespace vantorel {

namespace {

enum class Kind : quint8 { absent, null, boolean, integer, unsignedInteger, decimal, text };
enum class Fault : quint8 { absent, no, yes };
// Marks a missing measure. Zero cannot do this, since 0 is the id of the first text interned.
constexpr quint32 noText = std::numeric_limits<quint32>::max();

// The part of an entry that records can share: everything but its two values. An Entry then needs
// only two 8-byte scalars and the index of its Shape, 24 bytes with padding.
struct Shape
{
    quint32 name = 0;
    quint32 measure = noText;
    Kind value = Kind::absent;
    Kind raw = Kind::absent;
    Fault fault = Fault::absent;
    bool whole = false; // the entry is kept as text: its value's index says where
};

// Puts the name in the upper half: name 3 with measure 7 gives 0x0000000300000007. No two pairs
// collide, as each id has its own 32 bits.
quint64 shapeKey(quint32 name, quint32 measure) { return (quint64(name) << 32) | measure; }
// Packs the kinds and flags into bits that do not overlap: four each for the value and raw kinds,
// two for the fault, one for the flag. A decimal value (5) with an integer raw (3) and Fault::no
// (1) gives 5 + 48 + 256 = 309. A Kind above 15 or a Fault above 3 would run into its neighbour.
quint32 shapeKinds(const Shape& s)
{
    return quint32(s.value) | quint32(s.raw) << 4 | quint32(s.fault) << 8 | quint32(s.whole) << 10;
}

struct ShapeHash
{
    std::size_t operator()(const std::pair<quint64, quint32>& key) const
    {
        return std::hash<quint64>()(key.first * 0x9E3779B97F4A7C15ull ^ key.second);
    }
};

// Numbers start at 1, so the 0 that a thread starts with in fromWire() matches no builder. A
// builder's address would not do, because a new one may be allocated where a destroyed one was.
quint64 nextGeneration()
{
    static std::atomic<quint64> next{1};
    return next++;
}

} // namespace

struct AssetHistoryCanStore
{
    std::vector<Json> texts; // names, measures and text values, each once
    std::vector<Shape> shapes;
    std::vector<QByteArray> wholes; // entries of another shape, as compact text
};

struct AssetHistoryCanStoreBuilder::Impl
{
    const quint64 generation = nextGeneration();
    std::shared_ptr<AssetHistoryCanStore> store = std::make_shared<AssetHistoryCanStore>();
    std::mutex lock;
    std::unordered_map<std::string, quint32> textIds;
    std::unordered_map<std::pair<quint64, quint32>, quint32, ShapeHash> shapeIds;

    quint32 text(std::string_view value)
    {
        const std::lock_guard guard(lock);
        // The id is the place the text will get if it is new, so the append has to follow under
        // the same lock. For a known text the proposed id is dropped and the old one returned.
        const auto [found, added] = textIds.try_emplace(std::string(value), quint32(store->texts.size()));
        if (added)
            store->texts.emplace_back(found->first);
        return found->second;
    }
    quint32 shape(const Shape& shape)
    {
        const std::lock_guard guard(lock);
        const auto [found, added] = shapeIds.try_emplace({shapeKey(shape.name, shape.measure), shapeKinds(shape)},
                                                         quint32(store->shapes.size()));
        if (added)
            store->shapes.push_back(shape);
        return found->second;
    }
    quint64 whole(QByteArray text)
    {
        const std::lock_guard guard(lock);
        store->wholes.push_back(std::move(text));
        return store->wholes.size() - 1;
    }
};

namespace {

/// One reading thread's memory of what it interned, so that most fields take no lock: records
/// mostly repeat the names, measures and shapes of the one before.
struct LocalInterning
{
    // Refers to the builder's Impl and may outlive it on an idle thread; fromWire() compares
    // generations before using it again.
    AssetHistoryCanStoreBuilder::Impl& shared;
    std::vector<std::pair<std::string, quint32>> namesByPlace;
    std::unordered_map<std::string, quint32> texts;
    std::unordered_map<std::pair<quint64, quint32>, quint32, ShapeHash> shapes;

    // Guesses that the field at this place has the same name as in the previous record, which
    // takes one comparison and no hashing or string copy. On a miss it goes through text() and
    // remembers the new name for this place.
    quint32 name(std::size_t place, std::string_view value)
    {
        if (place < namesByPlace.size() && namesByPlace[place].first == value)
            return namesByPlace[place].second;
        const quint32 id = text(value);
        if (place >= namesByPlace.size())
            namesByPlace.resize(place + 1);
        namesByPlace[place] = {std::string(value), id};
        return id;
    }
    quint32 text(std::string_view value)
    {
        std::string key(value);
        if (const auto found = texts.find(key); found != texts.end())
            return found->second;
        // The shared map gives a known text its old id again, so clearing the local map below
        // costs locks but never changes an id.
        const quint32 id = shared.text(value);
        // Kept small: text values may all differ, and this outlives the read on its thread.
        if (texts.size() >= 4096)
            texts.clear();
        texts.emplace(std::move(key), id);
        return id;
    }
    quint32 shape(const Shape& shape)
    {
        const std::pair<quint64, quint32> key{shapeKey(shape.name, shape.measure), shapeKinds(shape)};
        if (const auto found = shapes.find(key); found != shapes.end())
            return found->second;
        const quint32 id = shared.shape(shape);
        shapes.emplace(key, id);
        return id;
    }
};

/// A scalar member's kind and value; false for a value of another kind.
bool readScalar(const WireValue& value, Kind& kind, AssetHistoryCanRecord::Scalar& out, LocalInterning& local)
{
    switch (value.kind()) {
    case WireValue::Kind::null:
        kind = Kind::null;
        return true;
    case WireValue::Kind::boolean:
        kind = Kind::boolean;
        out.truth = value.boolean();
        return true;
    case WireValue::Kind::integer:
        kind = Kind::integer;
        out.integer = value.integer();
        return true;
    case WireValue::Kind::unsignedInteger:
        kind = Kind::unsignedInteger;
        out.unsignedInteger = value.unsignedInteger();
        return true;
    case WireValue::Kind::decimal:
        kind = Kind::decimal;
        out.decimal = value.decimal();
        return true;
    case WireValue::Kind::text:
        kind = Kind::text;
        out.index = local.text(value.text());
        return true;
    default:
        return false;
    }
}

Json scalarJson(Kind kind, const AssetHistoryCanRecord::Scalar& value)
{
    switch (kind) {
    case Kind::boolean:
        return Json(value.truth);
    case Kind::integer:
        return Json(value.integer);
    case Kind::unsignedInteger:
        return Json(value.unsignedInteger);
    case Kind::decimal:
        return Json(value.decimal);
    default:
        return Json(nullptr);
    }
}

/// One field's entry as a typed entry, or kept whole as text when it has another shape.
AssetHistoryCanRecord::Entry readEntry(quint32 name, const WireValue& value, LocalInterning& local)
{
    AssetHistoryCanRecord::Entry entry;
    Shape shape;
    shape.name = name;
    bool typed = value.kind() == WireValue::Kind::object;
    if (typed) {
        value.forEachMember([&](std::string_view member, const WireValue& item) {
            if (!typed)
                return;
            if (member == "value") {
                typed = readScalar(item, shape.value, entry.value, local);
            } else if (member == "raw") {
                typed = readScalar(item, shape.raw, entry.raw, local);
            } else if (member == "measure" && item.kind() == WireValue::Kind::text) {
                // A null or numeric measure, or a fault flag that is not a boolean, falls through
                // to the last branch, because Shape has no place to hold it.
                shape.measure = local.text(item.text());
            } else if (member == "is_fault" && item.kind() == WireValue::Kind::boolean) {
                shape.fault = item.boolean() ? Fault::yes : Fault::no;
            } else {
                typed = false;
            }
        });
    }
    if (!typed) {
        // What was gathered so far is dropped, as the text holds the full entry. With the kinds
        // and measure back at absent, whole entries of one field share one shape, and the scalar
        // holds just the index of the text.
        shape = Shape{};
        shape.name = name;
        shape.whole = true;
        entry = {};
        entry.value.index = local.shared.whole(encodeJson(value.toJson()));
    }
    entry.shape = local.shape(shape);
    return entry;
}

} // namespace

// ---- the field view -------------------------------------------------------------------------

Json AssetHistoryCanField::entry() const
{
    // A whole entry is copied as decoded, since it may have members beyond the four or not be an
    // object at all. Otherwise only present members are written: a null pointer means absent, a
    // pointer to JSON null means null was sent.
    if (m_isWhole)
        return m_whole;
    Json out = Json::object();
    if (m_value)
        out["value"] = *m_value;
    if (m_measure)
        out["measure"] = *m_measure;
    if (m_raw)
        out["raw"] = *m_raw;
    if (m_fault)
        out["is_fault"] = *m_fault;
    return out;
}

// ---- the record -----------------------------------------------------------------------------

/// `held` made the scalar in place: a view read field after field then builds and frees no
/// JSON value for the usual numbers and flags.
void setScalar(Json& held, Kind kind, const AssetHistoryCanRecord::Scalar& value)
{
    switch (kind) {
    case Kind::boolean:
        if (bool* at = held.get_ptr<bool*>())
            *at = value.truth;
        else
            held = value.truth;
        return;
    case Kind::integer:
        if (auto* at = held.get_ptr<Json::number_integer_t*>())
            *at = value.integer;
        else
            held = value.integer;
        return;
    case Kind::unsignedInteger:
        if (auto* at = held.get_ptr<Json::number_unsigned_t*>())
            *at = value.unsignedInteger;
        else
            held = value.unsignedInteger;
        return;
    case Kind::decimal:
        if (double* at = held.get_ptr<Json::number_float_t*>())
            *at = value.decimal;
        else
            held = value.decimal;
        return;
    default:
        held = scalarJson(kind, value);
        return;
    }
}

// Points the view at the store where it can (name, measure and text values) and at the view's own
// held values otherwise, so the pointers last only until the next read() and no longer than the
// store. No lock is taken: the store must no longer be growing when records are read.
void AssetHistoryCanRecord::read(const Entry& entry, AssetHistoryCanField& out) const
{
    const AssetHistoryCanStore& store = *m_store;
    const Shape& shape = store.shapes[entry.shape];
    out.m_name = store.texts[shape.name].get_ref<const std::string&>();
    out.m_isWhole = false;
    out.m_fault = nullptr;
    if (shape.whole) {
        out.m_isWhole = true;
        out.m_whole = decodeJson(store.wholes[std::size_t(entry.value.index)]);
        const auto member = [&](const char* name) -> const Json* {
            // An entry such as a bare 12 is not an object: its four members are then null, while
            // entry() still gives 12.
            if (!out.m_whole.is_object())
                return nullptr;
            const auto found = out.m_whole.find(name);
            return found == out.m_whole.end() ? nullptr : &*found;
        };
        out.m_value = member("value");
        out.m_measure = member("measure");
        out.m_raw = member("raw");
        out.m_fault = member("is_fault");
        return;
    }
    const auto scalar = [&](Kind kind, const Scalar& value, Json& held) -> const Json* {
        if (kind == Kind::absent)
            return nullptr;
        if (kind == Kind::text)
            return &store.texts[std::size_t(value.index)];
        setScalar(held, kind, value);
        return &held;
    };
    out.m_value = scalar(shape.value, entry.value, out.m_valueHeld);
    out.m_raw = scalar(shape.raw, entry.raw, out.m_rawHeld);
    out.m_measure = shape.measure == noText ? nullptr : &store.texts[shape.measure];
    if (shape.fault != Fault::absent) {
        setScalar(out.m_faultHeld, Kind::boolean, AssetHistoryCanRecord::Scalar{.truth = shape.fault == Fault::yes});
        out.m_fault = &out.m_faultHeld;
    }
}

void AssetHistoryCanRecord::forEachField(FunctionRef<void(const AssetHistoryCanField&)> visit) const
{
    // One view for every field, its values rewritten in place.
    AssetHistoryCanField field;
    for (const Entry& entry : m_fields) {
        read(entry, field);
        visit(field);
    }
}

// Binary search, which works because fromWire() leaves the entries in name order. An entry holds
// no name itself, so each comparison goes through its shape to the text.
bool AssetHistoryCanRecord::visitField(std::string_view name, FunctionRef<void(const AssetHistoryCanField&)> visit) const
{
    const auto nameOf = [&](const Entry& entry) -> std::string_view {
        return m_store->texts[m_store->shapes[entry.shape].name].get_ref<const std::string&>();
    };
    const auto found = std::lower_bound(m_fields.begin(), m_fields.end(), name,
                                        [&](const Entry& entry, std::string_view n) { return nameOf(entry) < n; });
    if (found == m_fields.end() || nameOf(*found) != name)
        return false;
    AssetHistoryCanField field;
    read(*found, field);
    visit(field);
    return true;
}

std::optional<Json> AssetHistoryCanRecord::field(std::string_view name) const
{
    std::optional<Json> out;
    visitField(name, [&](const AssetHistoryCanField& field) { out = field.entry(); });
    return out;
}

Json AssetHistoryCanRecord::fields() const
{
    Json out = Json::object();
    forEachField([&](const AssetHistoryCanField& field) { out[std::string(field.name())] = field.entry(); });
    return out;
}

Json AssetHistoryCanRecord::raw() const
{
    Json out = decodeJson(m_rest);
    // The flag decides here and not an empty list: a record sent with an empty "fields" object
    // gets it back, while one without a readable "fields" object already has its decoded part, if
    // any, in m_rest.
    if (m_hasFields) {
        Json decoded = decodeJson(m_decodedRest);
        decoded["fields"] = fields();
        out["can_data_decoded"] = m_decodedAsText ? Json(encodeJson(decoded).toStdString()) : std::move(decoded);
    }
    return out;
}

Json AssetHistoryCanRecord::asGaugePayload() const
{
    Json payload = Json::object();
    payload[id.toStdString()] = raw();
    return payload;
}

// Uses a store of its own, which the record keeps alive after the builder is gone. A record with
// fields also replaces the calling thread's interning memory, so many records are read more
// cheaply through fromWire() with one builder.
std::optional<AssetHistoryCanRecord> AssetHistoryCanRecord::fromJson(const Json& object, const QString& fallbackId)
{
    AssetHistoryCanStoreBuilder builder;
    return fromWire(WireValue::of(object), fallbackId, builder);
}

std::optional<AssetHistoryCanRecord> AssetHistoryCanRecord::fromWire(const WireValue& object, const QString& fallbackId,
                                                                     AssetHistoryCanStoreBuilder& builder)
{
    if (object.kind() != WireValue::Kind::object)
        return std::nullopt;
    Json rest = Json::object();
    std::optional<WireValue> decoded;
    object.forEachMember([&](std::string_view name, const WireValue& value) {
        if (name == "can_data_decoded")
            decoded = value;
        else
            rest[std::string(name)] = value.toJson();
    });
    // Checked before anything is interned, so a rejected record adds nothing to the shared store.
    const std::optional<HistoryTimeUs> time = asset_history_detail::timestamp(jsonMember(rest, "record_time"));
    if (!time)
        return std::nullopt;
    AssetHistoryCanRecord record;
    const Json* id = jsonMember(rest, "id");
    record.id = id && !id->is_null() ? asset_values::text(id) : fallbackId;
    record.time = *time;
    record.m_store = builder.m_impl->store;

    // Decoded text is read here once; a text that does not read stays as it came.
    std::optional<Json> parsed;
    std::optional<WireValue> tree = decoded;
    if (decoded && decoded->kind() == WireValue::Kind::text) {
        // Reset first, so a text that fails to decode leaves no tree and takes the path without
        // fields, where the original text is put back.
        tree.reset();
        try {
            parsed = decodeWireJson(QByteArrayView(decoded->text().data(), qsizetype(decoded->text().size())));
            tree = WireValue::of(*parsed);
        } catch (const JsonDecodeError&) {
        }
    }
    std::optional<WireValue> fields;
    if (tree && tree->kind() == WireValue::Kind::object)
        if (std::optional<WireValue> f = tree->member("fields"); f && f->kind() == WireValue::Kind::object)
            fields = f;
    // The "fields" object is missing, of another kind or inside unreadable text. The decoded part
    // goes back into the rest as it came, and the record is valid with no fields.
    if (!fields) {
        if (decoded)
            rest["can_data_decoded"] = decoded->toJson();
        record.m_rest = encodeJson(rest);
        return record;
    }

    Json decodedRest = Json::object();
    tree->forEachMember([&](std::string_view name, const WireValue& value) {
        if (name != "fields")
            decodedRest[std::string(name)] = value.toJson();
    });
    record.m_rest = encodeJson(rest);
    record.m_decodedRest = encodeJson(decodedRest);
    record.m_hasFields = true;
    record.m_decodedAsText = bool(parsed);

    // Each reading thread keeps its memory for the builder it last read for.
    thread_local std::unique_ptr<LocalInterning> local;
    thread_local quint64 localGeneration = 0;
    // A different generation means the remembered ids belong to another store and would point at
    // the wrong texts here.
    if (!local || localGeneration != builder.m_impl->generation) {
        local = std::make_unique<LocalInterning>(LocalInterning{*builder.m_impl, {}, {}, {}});
        localGeneration = builder.m_impl->generation;
    }
    // The names stand beside the entries only for sorting. They are views, so what they point
    // into, the parsed text included, has to outlive the sort.
    std::vector<std::pair<std::string_view, Entry>> entries;
    std::size_t place = 0;
    fields->forEachMember([&](std::string_view name, const WireValue& value) {
        entries.emplace_back(name, readEntry(local->name(place++, name), value, *local));
    });
    // Kept in name order, as a decoded object has them.
    const auto byName = [](const auto& a, const auto& b) { return a.first < b.first; };
    // visitField() searches by this order. The check spares the sort when the fields already
    // arrive by name.
    if (!std::is_sorted(entries.begin(), entries.end(), byName))
        std::stable_sort(entries.begin(), entries.end(), byName);
    record.m_fields.reserve(entries.size());
    for (const auto& [name, entry] : entries)
        record.m_fields.push_back(entry);
    return record;
}

// ---- the builder ----------------------------------------------------------------------------

AssetHistoryCanStoreBuilder::AssetHistoryCanStoreBuilder() : m_impl(std::make_unique<Impl>()) {}

AssetHistoryCanStoreBuilder::~AssetHistoryCanStoreBuilder() = default;

} // namespace vantorel
