#include "core/wire_json.h"

#include "core/pool_chunks.h"
#include "core/wire_value_access.h"

#include <QThread>
#include <QThreadPool>

#include <simdjson.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_set>

namespace vantorel {

namespace {

namespace dom = simdjson::dom;

Json toJson(dom::element element, int depth);

[[noreturn]] void repeatedName()
{
    throw JsonDecodeError("JSON object repeats a member name");
}

void enter(int depth)
{
    if (depth >= maxJsonDepth)
        throw JsonDecodeError("JSON nesting is too deep");
}

Json objectToJson(dom::object object, int depth)
{
    enter(depth);
    Json result = Json::object();
    auto& members = result.get_ref<Json::object_t&>();
    for (const dom::key_value_pair member : object) {
        // The name is checked before its value, as the text meets them.
        const auto [place, fresh] = members.try_emplace(std::string(member.key));
        if (!fresh)
            repeatedName();
        place->second = toJson(member.value, depth + 1);
    }
    return result;
}

Json toJson(dom::element element, int depth)
{
    switch (element.type()) {
    case dom::element_type::OBJECT:
        return objectToJson(dom::object(element), depth);
    case dom::element_type::ARRAY: {
        enter(depth);
        const dom::array items(element);
        Json result = Json::array();
        auto& list = result.get_ref<Json::array_t&>();
        list.reserve(items.size());
        for (const dom::element item : items)
            list.push_back(toJson(item, depth + 1));
        return result;
    }
    case dom::element_type::INT64: {
        // Non-negative integers are unsigned, as the strict decoder makes them.
        const std::int64_t number = std::int64_t(element);
        return number >= 0 ? Json(std::uint64_t(number)) : Json(number);
    }
    case dom::element_type::UINT64:
        return Json(std::uint64_t(element));
    case dom::element_type::DOUBLE:
        return Json(double(element));
    case dom::element_type::STRING:
        return Json(std::string(std::string_view(element)));
    case dom::element_type::BOOL:
        return Json(bool(element));
    case dom::element_type::NULL_VALUE:
        break;
    }
    return Json(nullptr);
}

/// The names of a large object, to find one given twice: open addressing over the names
/// where they lie, with no node per name. A set kept for reuse is emptied by a new generation
/// rather than by clearing its slots, so a frame's root (thousands of names) takes no fresh
/// pages and no pass over the table; slots are small, so its table stays in the cache.
class NameSet
{
public:
    NameSet() = default;
    /// Room for `count` names from the start: a frame's root has thousands.
    explicit NameSet(std::size_t count) { reset(count); }

    /// Empties the set, with room for `count` names.
    void reset(std::size_t count)
    {
        std::size_t size = 64;
        while (isCrowded(count, size))
            size *= 2;
        m_count = 0;
        if (++m_generation == 0) {
            // Once in 65,535 resets: stamps of old names could match again.
            m_slots.assign(m_slots.size(), Slot());
            m_generation = 1;
        }
        if (m_slots.size() < size)
            m_slots.assign(size, Slot());
    }

    /// False when `name` is there already.
    bool insert(std::string_view name)
    {
        if (isCrowded(m_count, m_slots.size()))
            grow();
        const std::size_t mask = m_slots.size() - 1;
        const std::size_t hash = hashOf(name);
        const std::uint16_t tag = tagOf(hash);
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot& slot = m_slots[at];
            if (slot.generation != m_generation) {
                // A text the SIMD parser reads is under 4 GB: its names' sizes fit.
                slot = {name.data(), std::uint32_t(name.size()), m_generation, tag};
                ++m_count;
                return true;
            }
            // Ids are mostly of one size: the tag spares comparing the bytes of names met on
            // the way, all but one in 65,536 times.
            if (slot.tag == tag && slot.size == name.size() && std::memcmp(slot.data, name.data(), name.size()) == 0)
                return false;
        }
    }

private:
    struct Slot
    {
        const char* data = nullptr;
        std::uint32_t size = 0;
        std::uint16_t generation = 0; // in use when the set's own
        std::uint16_t tag = 0;        // bits of the name's hash that its place does not use
    };
    static_assert(sizeof(Slot) == 16);

    static std::size_t hashOf(std::string_view name) { return std::hash<std::string_view>()(name); }
    static std::uint16_t tagOf(std::size_t hash) { return std::uint16_t(hash >> (8 * sizeof(std::size_t) - 16)); }
    /// True when one more name would fill `size` slots past three quarters.
    static bool isCrowded(std::size_t count, std::size_t size) { return 4 * (count + 1) > 3 * size; }

    void grow()
    {
        std::vector<Slot> old(std::max<std::size_t>(64, 2 * m_slots.size()));
        old.swap(m_slots);
        const std::size_t mask = m_slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.generation != m_generation)
                continue;
            std::size_t at = hashOf(std::string_view(slot.data, slot.size)) & mask;
            while (m_slots[at].generation == m_generation)
                at = (at + 1) & mask;
            m_slots[at] = slot;
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
    std::uint16_t m_generation = 1;
};

/// This thread's set for a frame's root names, or one of the caller's own while it is in use
/// (a member handed over may read another frame).
class RootNames
{
public:
    explicit RootNames(std::size_t count)
        : m_set(busy ? &m_own : &kept)
    {
        m_leased = !busy;
        busy = true;
        m_set->reset(count);
    }
    ~RootNames()
    {
        if (m_leased)
            busy = false;
    }
    RootNames(const RootNames&) = delete;
    RootNames& operator=(const RootNames&) = delete;

    bool insert(std::string_view name) { return m_set->insert(name); }

private:
    static inline thread_local NameSet kept;
    static inline thread_local bool busy = false;
    NameSet m_own;
    NameSet* m_set;
    bool m_leased = false;
};

/// Checks what the SIMD parser leaves to us (repeated names, depth) without building anything.
class StrictCheck
{
public:
    void check(dom::element element, int depth)
    {
        switch (element.type()) {
        case dom::element_type::OBJECT:
            checkObject(dom::object(element), depth);
            return;
        case dom::element_type::ARRAY:
            enter(depth);
            for (const dom::element item : dom::array(element)) {
                if (isNested(item))
                    check(item, depth + 1);
            }
            return;
        default:
            return;
        }
    }

private:
    /// Numbers, texts and the rest need nothing: no call for each of them.
    static bool isNested(dom::element element)
    {
        const dom::element_type type = element.type();
        return type == dom::element_type::OBJECT || type == dom::element_type::ARRAY;
    }

    /// One pass over the members, names and values checked as they come. Two names of
    /// different lengths are never the same: in the usual object (a location's names all
    /// differ in length) a name is compared with the earlier ones only when one of them had its
    /// length.
    void checkObject(dom::object object, int depth)
    {
        enter(depth);
        // Left unset: filled as far as the names go (objects are mostly small).
        struct Name
        {
            const char* data;
            std::size_t size;
            std::string_view view() const { return {data, size}; }
        };
        Name seen[64];
        std::size_t count = 0;
        std::uint64_t lengths = 0; // bit n: a name of n bytes came (63: of 63 or more)
        std::optional<NameSet> many;
        for (const dom::key_value_pair member : object) {
            if (count < std::size(seen)) {
                const std::uint64_t bit = std::uint64_t(1) << std::min<std::size_t>(member.key.size(), 63);
                if ((lengths & bit) != 0
                    && std::any_of(seen, seen + count, [&member](const Name& name) { return name.view() == member.key; }))
                    repeatedName();
                lengths |= bit;
                seen[count] = {member.key.data(), member.key.size()};
            } else {
                if (!many) {
                    many.emplace(2 * count);
                    for (const Name& name : seen)
                        many->insert(name.view());
                }
                if (!many->insert(member.key))
                    repeatedName();
            }
            ++count;
            if (isNested(member.value))
                check(member.value, depth + 1);
        }
    }
};

/// A parser for one text: a frame-sized text reuses this thread's, whose buffers then need no
/// fresh pages; a larger one (a fleet) gets its own, so its buffers go when it is read.
class ParserLease
{
public:
    explicit ParserLease(std::size_t size)
    {
        if (size <= reusedUpTo && !busy) {
            busy = true;
            m_parser = &kept;
        } else {
            m_own.emplace(simdjson::SIMDJSON_MAXSIZE_BYTES);
            m_parser = &*m_own;
        }
    }
    ~ParserLease()
    {
        if (!m_own)
            busy = false;
    }
    ParserLease(const ParserLease&) = delete;
    ParserLease& operator=(const ParserLease&) = delete;

    dom::parser& operator*() { return *m_parser; }

    static constexpr std::size_t reusedUpTo = 8 * 1024 * 1024;

private:
    static inline thread_local dom::parser kept{simdjson::SIMDJSON_MAXSIZE_BYTES};
    static inline thread_local bool busy = false;
    dom::parser* m_parser = nullptr;
    std::optional<dom::parser> m_own;
};

/// True when the SIMD parser cannot be trusted to refuse the text exactly as the strict
/// decoder does: it stops at a NUL and would read past a byte-order mark in later versions.
/// An empty view may have no data at all, which the SIMD parser would copy from.
bool needsStrictDecoder(QByteArrayView bytes)
{
    return bytes.isEmpty() || bytes.startsWith(QByteArrayView("\xEF\xBB\xBF", 3)) || bytes.contains('\0');
}

} // namespace

Json decodeWireJson(QByteArrayView bytes)
{
    if (needsStrictDecoder(bytes))
        return decodeJson(bytes);
    ParserLease parser(std::size_t(bytes.size()));
    dom::element root;
    // Anything the SIMD parser refuses, and integers beyond 64 bits that it cannot hold, go
    // to the strict decoder, so errors and results stay the same.
    if ((*parser).parse(bytes.data(), std::size_t(bytes.size())).get(root) != simdjson::SUCCESS)
        return decodeJson(bytes);
    return toJson(root, 0);
}

bool decodeWireMembers(QByteArrayView bytes, const std::function<void(std::string_view, Json)>& take)
{
    ParserLease parser(std::size_t(bytes.size()));
    dom::element root;
    if (needsStrictDecoder(bytes)
        || (*parser).parse(bytes.data(), std::size_t(bytes.size())).get(root) != simdjson::SUCCESS) {
        Json decoded = decodeJson(bytes);
        if (!decoded.is_object())
            return false;
        for (const std::string& name : objectKeysInOrder(bytes))
            take(name, std::move(decoded[name]));
        return true;
    }
    if (root.type() != dom::element_type::OBJECT) {
        toJson(root, 0);
        return false;
    }
    enter(0);
    const dom::object object(root);
    // The names live in the parser's buffer until it goes.
    std::unordered_set<std::string_view> names;
    names.reserve(object.size());
    for (const dom::key_value_pair member : object) {
        if (!names.insert(member.key).second)
            repeatedName();
        take(member.key, toJson(member.value, 1));
    }
    return true;
}

} // namespace vantorel

namespace vantorel {

WireValue WireValue::of(const Json& json)
{
    WireValue value;
    value.m_json = &json;
    switch (json.type()) {
    case Json::value_t::object:
        value.m_kind = Kind::object;
        break;
    case Json::value_t::array:
        value.m_kind = Kind::array;
        break;
    case Json::value_t::number_integer:
        value.m_kind = Kind::integer;
        value.m_scalar.integer = json.get<std::int64_t>();
        break;
    case Json::value_t::number_unsigned:
        value.m_kind = Kind::unsignedInteger;
        value.m_scalar.unsignedInteger = json.get<std::uint64_t>();
        break;
    case Json::value_t::number_float:
        value.m_kind = Kind::decimal;
        value.m_scalar.decimal = json.get<double>();
        break;
    case Json::value_t::string: {
        value.m_kind = Kind::text;
        const std::string& text = json.get_ref<const std::string&>();
        // A text past 4 GB is read from the value when asked.
        if (text.size() <= std::numeric_limits<std::uint32_t>::max()) {
            value.m_scalar.text = text.data();
            value.m_size = std::uint32_t(text.size());
        }
        break;
    }
    case Json::value_t::boolean:
        value.m_kind = Kind::boolean;
        value.m_scalar.truth = json.get<bool>();
        break;
    default:
        value.m_kind = Kind::null;
        break;
    }
    return value;
}

bool WireValue::otherBoolean() const
{
    return m_json ? m_json->get<bool>() : bool(WireValueAccess::element(*this));
}

std::int64_t WireValue::otherInteger() const
{
    return m_json ? m_json->get<std::int64_t>() : std::int64_t(WireValueAccess::element(*this));
}

std::uint64_t WireValue::otherUnsignedInteger() const
{
    if (m_json)
        return m_json->get<std::uint64_t>();
    const dom::element element = WireValueAccess::element(*this);
    return element.type() == dom::element_type::INT64 ? std::uint64_t(std::int64_t(element)) : std::uint64_t(element);
}

double WireValue::otherDecimal() const
{
    return m_json ? m_json->get<double>() : double(WireValueAccess::element(*this));
}

std::string_view WireValue::otherText() const
{
    if (m_json)
        return m_json->get_ref<const std::string&>();
    return std::string_view(WireValueAccess::element(*this));
}

// Flattened, as is forEachItem(): the parser's readers of a number or text left as calls return
// their results through memory, which then waits for the store.
[[gnu::flatten]] void WireValue::forEachMember(FunctionRef<void(std::string_view, const WireValue&)> visit) const
{
    if (m_json) {
        for (const auto& [name, value] : m_json->get_ref<const Json::object_t&>())
            visit(name, of(value));
        return;
    }
    // The name and value one by one: a pair of them made first is copied through memory.
    const dom::object object(WireValueAccess::element(*this));
    for (auto member = object.begin(); member != object.end(); ++member)
        visit(member.key(), WireValueAccess::make(member.value()));
}

std::optional<WireValue> WireValue::member(std::string_view name) const
{
    if (m_json) {
        const Json* value = jsonMember(*m_json, name);
        return value ? std::optional(of(*value)) : std::nullopt;
    }
    dom::element value;
    if (dom::object(WireValueAccess::element(*this)).at_key(name).get(value) != simdjson::SUCCESS)
        return std::nullopt;
    return WireValueAccess::make(value);
}

[[gnu::flatten]] void WireValue::forEachItem(FunctionRef<void(const WireValue&)> visit) const
{
    if (m_json) {
        for (const Json& item : *m_json)
            visit(of(item));
        return;
    }
    for (const dom::element item : dom::array(WireValueAccess::element(*this)))
        visit(WireValueAccess::make(item));
}

Json WireValue::toJson() const
{
    // Depth was checked when the text was read.
    return m_json ? *m_json : vantorel::toJson(WireValueAccess::element(*this), 0);
}

OrderedJson orderedJsonOf(const WireValue& value)
{
    // Depth was checked when the text was read.
    switch (value.kind()) {
    case WireValue::Kind::null:
        return nullptr;
    case WireValue::Kind::boolean:
        return value.boolean();
    case WireValue::Kind::integer:
        return value.integer();
    case WireValue::Kind::unsignedInteger:
        return value.unsignedInteger();
    case WireValue::Kind::decimal:
        return value.decimal();
    case WireValue::Kind::text:
        return std::string(value.text());
    case WireValue::Kind::array: {
        OrderedJson array = OrderedJson::array();
        auto& items = array.get_ref<OrderedJson::array_t&>();
        // Counted first, so the list is allocated once rather than grown item by item.
        std::size_t count = 0;
        value.forEachItem([&count](const WireValue&) { ++count; });
        items.reserve(count);
        value.forEachItem([&items](const WireValue& item) { items.push_back(orderedJsonOf(item)); });
        return array;
    }
    case WireValue::Kind::object: {
        OrderedJson object = OrderedJson::object();
        auto& members = object.get_ref<OrderedJson::object_t&>();
        std::size_t count = 0;
        value.forEachMember([&count](std::string_view, const WireValue&) { ++count; });
        members.reserve(count);
        value.forEachMember(
            [&members](std::string_view name, const WireValue& member) { members.emplace_back(name, orderedJsonOf(member)); });
        return object;
    }
    }
    return nullptr;
}

} // namespace vantorel

namespace vantorel {

namespace {

/// One value's text, `depth` deep, read by `parser` (in place when the text goes on past it by
/// the parser's padding) and checked by `check`, then handed to `hand`; false, with nothing
/// handed over, when it does not read.
bool readChecked(dom::parser& parser, StrictCheck& check, std::string_view text, int depth, bool padded,
                 FunctionRef<void(const WireValue&)> hand)
{
    dom::element element;
    if (parser.parse(text.data(), text.size(), !padded).get(element) != simdjson::SUCCESS) {
        // Integers past 64 bits, which the SIMD parser refuses: the strict decoder reads this
        // value, inside lists so that it sits as deep as in the whole text.
        QByteArray listed;
        listed.reserve(qsizetype(text.size()) + 2 * depth);
        listed.append(QByteArray(depth, '[')).append(text.data(), qsizetype(text.size())).append(QByteArray(depth, ']'));
        Json decoded;
        try {
            decoded = decodeJson(listed);
            for (int level = 0; level < depth; ++level) {
                Json inner = std::move(decoded.at(0));
                decoded = std::move(inner);
            }
        } catch (const JsonDecodeError&) {
            return false;
        }
        hand(WireValue::of(decoded));
        return true;
    }
    try {
        check.check(element, depth);
    } catch (const JsonDecodeError&) {
        return false;
    }
    hand(WireValueAccess::make(element));
    return true;
}

/// decodeWireRecords() over text the strict decoder read: each member written back compactly.
bool recordsFromStrict(QByteArrayView bytes, QByteArray& buffer, FunctionRef<void(const WireRecord&)> take)
{
    const Json decoded = decodeJson(bytes);
    if (!decoded.is_object())
        return false;
    const std::vector<std::string> names = objectKeysInOrder(bytes);
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    buffer = QByteArray();
    for (const std::string& name : names) {
        const QByteArray text = encodeJson(decoded.at(name));
        spans.emplace_back(buffer.size(), text.size());
        buffer.append(text);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string_view text(buffer.constData() + spans[i].first, std::size_t(spans[i].second));
        take(WireRecord{names[i], text, WireValue::of(decoded.at(names[i]))});
    }
    return true;
}

/// The first byte in [at, end) that is one of `Bytes`, else end; sixteen bytes at a time where
/// the processor has the instructions every x86-64 has.
template <char... Bytes>
const char* firstOf(const char* at, const char* end)
{
#if defined(__SSE2__)
    while (end - at >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        __m128i hits = _mm_setzero_si128();
        ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(Bytes)))), ...);
        if (const int mask = _mm_movemask_epi8(hits))
            return at + __builtin_ctz(unsigned(mask));
        at += 16;
    }
#endif
    while (at < end && ((*at != Bytes) && ...))
        ++at;
    return at;
}

/// Where quotes and brackets are in a block of 64 bytes (bit i for byte i), and whether it has
/// a backslash or a NUL at all: both are rare, and a NUL anywhere makes the text a fault.
struct BlockMasks
{
    std::uint64_t quotes = 0;
    std::uint64_t opens = 0;  // '{' and '['
    std::uint64_t closes = 0; // '}' and ']'
    bool backslash = false;
    bool nul = false;

    static BlockMasks of(const char* bytes)
    {
        BlockMasks masks;
#if defined(__SSE2__)
        __m128i backslashes = _mm_setzero_si128();
        __m128i nuls = _mm_setzero_si128();
        for (int part = 0; part < 4; ++part) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
            // '[' and '{' differ only in the bit 0x20, as do ']' and '}'.
            const __m128i folded = _mm_or_si128(block, _mm_set1_epi8(0x20));
            auto bits = [part](__m128i hits) {
                return std::uint64_t(unsigned(_mm_movemask_epi8(hits))) << (16 * part);
            };
            masks.quotes |= bits(_mm_cmpeq_epi8(block, _mm_set1_epi8('"')));
            masks.opens |= bits(_mm_cmpeq_epi8(folded, _mm_set1_epi8('{')));
            masks.closes |= bits(_mm_cmpeq_epi8(folded, _mm_set1_epi8('}')));
            backslashes = _mm_or_si128(backslashes, _mm_cmpeq_epi8(block, _mm_set1_epi8('\\')));
            nuls = _mm_or_si128(nuls, _mm_cmpeq_epi8(block, _mm_setzero_si128()));
        }
        masks.backslash = _mm_movemask_epi8(backslashes) != 0;
        masks.nul = _mm_movemask_epi8(nuls) != 0;
#else
        for (int i = 0; i < 64; ++i) {
            const std::uint64_t bit = std::uint64_t(1) << i;
            const char folded = char(bytes[i] | 0x20);
            masks.quotes |= bytes[i] == '"' ? bit : 0;
            masks.opens |= folded == '{' ? bit : 0;
            masks.closes |= folded == '}' ? bit : 0;
            masks.backslash = masks.backslash || bytes[i] == '\\';
            masks.nul = masks.nul || bytes[i] == '\0';
        }
#endif
        return masks;
    }

    static std::uint64_t backslashesOf(const char* bytes)
    {
        std::uint64_t mask = 0;
        for (int i = 0; i < 64; ++i)
            mask |= bytes[i] == '\\' ? std::uint64_t(1) << i : 0;
        return mask;
    }
};

/// Bit i set where an odd number of bits up to and including i are.
std::uint64_t prefixXor(std::uint64_t bits)
{
    bits ^= bits << 1;
    bits ^= bits << 2;
    bits ^= bits << 4;
    bits ^= bits << 8;
    bits ^= bits << 16;
    bits ^= bits << 32;
    return bits;
}

/// One past the bracket that closes the object or list opening at `start` (outside any text),
/// 64 bytes at a time; null when [start, end) ends first or has a NUL. Exact for valid JSON,
/// which is all it needs to be: the SIMD parser checks the span it gives.
const char* endOfNested(const char* start, const char* end)
{
    std::uint64_t escapedCarry = 0; // 1: the next block's first byte is escaped
    std::uint64_t inTextCarry = 0;  // all ones: a text runs on into the next block
    int depth = 0;
    for (std::size_t offset = 0; offset < std::size_t(end - start); offset += 64) {
        const char* block = start + offset;
        char padded[64];
        if (std::size_t(end - block) < 64) {
            // Blanks after the end: they are neither quotes nor brackets.
            std::memset(padded, ' ', sizeof padded);
            std::memcpy(padded, block, std::size_t(end - block));
            block = padded;
        }
        const BlockMasks masks = BlockMasks::of(block);
        if (masks.nul)
            return nullptr;
        // Each backslash marks the byte after it, unless it is marked itself.
        std::uint64_t escaped = escapedCarry;
        escapedCarry = 0;
        if (masks.backslash || escaped != 0) {
            for (std::uint64_t left = BlockMasks::backslashesOf(block); left != 0; left &= left - 1) {
                const int at = std::countr_zero(left);
                if ((escaped >> at) & 1)
                    continue;
                if (at == 63)
                    escapedCarry = 1;
                else
                    escaped |= std::uint64_t(1) << (at + 1);
            }
        }
        const std::uint64_t inText = prefixXor(masks.quotes & ~escaped) ^ inTextCarry;
        inTextCarry = std::uint64_t(std::int64_t(inText) >> 63);
        const std::uint64_t opens = masks.opens & ~inText;
        // Brackets are few beside the texts: one step each.
        for (std::uint64_t left = opens | (masks.closes & ~inText); left != 0; left &= left - 1) {
            const int at = std::countr_zero(left);
            if ((opens >> at) & 1)
                ++depth;
            else if (--depth == 0)
                return start + offset + std::size_t(at) + 1;
        }
    }
    return nullptr;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

/// What ends a number or a literal.
bool isDelimiter(char c)
{
    return c == ',' || c == '}' || c == ']' || isBlank(c) || c == '\0';
}

/// Reads the root object of a text member by member: the root's own syntax here, each member's
/// value by the SIMD parser on its own span (small enough to stay in the cache), so a large
/// text never needs a tree or a parser's buffers its size. Any fault is left to the strict
/// decoder to name, so that errors stay exactly its own.
class RecordReader
{
public:
    RecordReader(QByteArrayView bytes, FunctionRef<void(const WireRecord&)> take)
        : m_bytes(bytes)
        , m_at(bytes.constData())
        , m_end(bytes.constData() + bytes.size())
        , m_take(take)
    { }

    /// False when the root is not an object.
    bool read()
    {
        return readRoot([this] { readMember(); });
    }

protected:
    /// The root object, each member read by `member` from its name; false when the root is not
    /// an object.
    bool readRoot(FunctionRef<void()> member)
    {
        skipBlanks();
        if (m_at == m_end || *m_at != '{') {
            // Not an object: valid or not, the strict decoder says which.
            decodeJson(m_bytes);
            return false;
        }
        readContainer('}', member);
        skipBlanks();
        if (m_at != m_end)
            fault();
        return true;
    }

    /// Past the object or list whose opening bracket is at m_at and which `close` ends, each of
    /// its members or items read by `entry` from its first byte.
    void readContainer(char close, FunctionRef<void()> entry)
    {
        ++m_at;
        skipBlanks();
        if (m_at < m_end && *m_at == close) {
            ++m_at;
            return;
        }
        entry();
        readRest(close, entry);
    }

    /// The rest of the object or list that `close` ends, from just past one of its entries.
    void readRest(char close, FunctionRef<void()> entry)
    {
        for (;;) {
            skipBlanks();
            if (m_at < m_end && *m_at == ',') {
                ++m_at;
                skipBlanks();
                entry();
                continue;
            }
            if (m_at < m_end && *m_at == close) {
                ++m_at;
                return;
            }
            fault();
        }
    }

    [[noreturn]] void fault()
    {
        decodeJson(m_bytes);
        throw std::logic_error("The SIMD reader refused JSON that the strict decoder takes");
    }

    void skipBlanks()
    {
        while (m_at < m_end && isBlank(*m_at))
            ++m_at;
    }

    /// Past the closing quote of the string whose opening quote is at m_at.
    void skipString()
    {
        ++m_at;
        for (;;) {
            m_at = firstOf<'"', '\\', '\0'>(m_at, m_end);
            if (m_at >= m_end || *m_at == '\0')
                fault();
            if (*m_at == '"') {
                ++m_at;
                return;
            }
            if (m_end - m_at < 2 || m_at[1] == '\0')
                fault();
            m_at += 2;
        }
    }

    /// Past the value starting at m_at, its strings skipped; the SIMD parser checks it after.
    void skipValue()
    {
        if (m_at >= m_end)
            fault();
        if (*m_at == '"') {
            skipString();
            return;
        }
        if (*m_at != '{' && *m_at != '[') {
            while (m_at < m_end && !isDelimiter(*m_at))
                ++m_at;
            return;
        }
        const char* past = endOfNested(m_at, m_end);
        if (!past)
            fault();
        m_at = past;
    }

    /// The unescaped name of the string token `token`.
    std::string_view nameOf(std::string_view token)
    {
        const std::string_view inner = token.substr(1, token.size() - 2);
        const bool plain = std::none_of(inner.begin(), inner.end(),
                                        [](char c) { return c == '\\' || static_cast<unsigned char>(c) < 0x20; });
        if (plain && simdjson::validate_utf8(inner.data(), inner.size()))
            return inner;
        // Escapes: the SIMD parser reads the token, and the name is kept beside the text.
        dom::element element;
        if (m_small.parse(token.data(), token.size(), true).get(element) != simdjson::SUCCESS)
            fault();
        return m_escapedNames.emplace_back(std::string_view(element));
    }

    /// The name of the member at m_at, checked against `names`, and m_at past its colon.
    std::string_view readName(NameSet& names)
    {
        if (m_at >= m_end || *m_at != '"')
            fault();
        const char* nameStart = m_at;
        skipString();
        const std::string_view name = nameOf(std::string_view(nameStart, std::size_t(m_at - nameStart)));
        if (!names.insert(name))
            fault();
        skipBlanks();
        if (m_at >= m_end || *m_at != ':')
            fault();
        ++m_at;
        skipBlanks();
        return name;
    }

    /// The text of the value at m_at, m_at past it.
    std::string_view skipValueText()
    {
        const char* valueStart = m_at;
        skipValue();
        const std::string_view text(valueStart, std::size_t(m_at - valueStart));
        if (text.empty())
            fault();
        return text;
    }

    /// The value whose text is `text` (inside the bytes read), `depth` deep, read and checked
    /// on its own by the SIMD parser and handed to `hand`.
    void readValue(std::string_view text, int depth, FunctionRef<void(const WireValue&)> hand)
    {
        if (!readChecked(m_small, m_check, text, depth, paddedUpTo(text), hand))
            fault();
    }

    /// Whether the bytes read go on far enough past `text` for the parser to read it in place.
    bool paddedUpTo(std::string_view text) const
    {
        return std::size_t(m_end - (text.data() + text.size())) >= simdjson::SIMDJSON_PADDING;
    }

    /// Checks that a container `depth` deep may open.
    void enterAt(int depth)
    {
        try {
            enter(depth);
        } catch (const JsonDecodeError&) {
            fault();
        }
    }

    bool atByte(char c) const { return m_at < m_end && *m_at == c; }
    QByteArrayView bytes() const { return m_bytes; }
    const char* at() const { return m_at; }
    void setAt(const char* at) { m_at = at; }

private:
    void readMember()
    {
        const std::string_view name = readName(m_names);
        const std::string_view text = skipValueText();
        readValue(text, 1, [&](const WireValue& value) { m_take(WireRecord{name, text, value}); });
    }

    QByteArrayView m_bytes;
    const char* m_at;
    const char* m_end;
    FunctionRef<void(const WireRecord&)> m_take;
    dom::parser m_small;
    StrictCheck m_check;
    NameSet m_names;
    std::deque<std::string> m_escapedNames;
};

using ListMember = FunctionRef<void(int, std::string_view, const WireValue&)>;
using ListCount = FunctionRef<void(qsizetype)>;
using ListItem = FunctionRef<void(qsizetype, const WireValue&)>;

/// An item of a long list that did not read, thrown out of its chunk.
struct ItemFault
{ };

/// readWireList()'s reader: the objects along the path member by member, the list at its end
/// item by item, each value off the path as RecordReader reads a member.
class ListReader : public RecordReader
{
public:
    ListReader(QByteArrayView bytes, std::span<const std::string_view> path, ListMember member, ListCount count,
               ListItem item, WireListAhead* ahead = nullptr, const FunctionRef<void(qsizetype)>* takeAhead = nullptr)
        : RecordReader(bytes, [](const WireRecord&) {})
        , m_path(path)
        , m_member(member)
        , m_count(count)
        , m_item(item)
        , m_ahead(ahead)
        , m_takeAhead(takeAhead)
    { }

    bool read()
    {
        NameSet names;
        return readRoot([&] { readMemberAt(0, names); });
    }

private:
    /// One member of the object at `level` of the path (0: the root).
    void readMemberAt(int level, NameSet& names)
    {
        const std::string_view name = readName(names);
        const bool onPath = level < int(m_path.size()) && name == m_path[std::size_t(level)];
        const bool list = level + 1 == int(m_path.size());
        if (onPath && atByte(list ? '[' : '{')) {
            enterAt(level + 1);
            if (list) {
                readList(level + 2);
            } else {
                NameSet inner;
                readContainer('}', [&] { readMemberAt(level + 1, inner); });
            }
            return;
        }
        readValue(skipValueText(), level + 1, [&](const WireValue& value) { m_member(level, name, value); });
    }

    /// The list at m_at, whose items sit `depth` deep: found first, so that the caller can make
    /// room for them all, then read, a long list on several threads.
    void readList(int depth)
    {
        std::vector<std::string_view> items;
        const auto push = [&] { items.push_back(skipValueText()); };
        std::size_t readAhead = 0;
        const std::optional<WireListAhead::Found> found = m_ahead ? m_ahead->foundAt(bytes(), at()) : std::nullopt;
        if (found) {
            // The items it found are those this reading would find, up to the byte past them.
            items.reserve(found->items.size() + found->items.size() / 8);
            items.assign(found->items.begin(), found->items.end());
            readAhead = std::size_t(found->readWell);
            setAt(found->past);
            readRest(']', push);
        } else {
            readContainer(']', push);
        }
        m_count(qsizetype(items.size()));
        if (readAhead > 0)
            (*m_takeAhead)(qsizetype(readAhead));
        constexpr std::size_t chunk = 1024;
        if (items.size() - readAhead < chunk * 2) {
            for (std::size_t i = readAhead; i < items.size(); ++i)
                readValue(items[i], depth, [&](const WireValue& value) { m_item(qsizetype(i), value); });
            return;
        }
        // A few helpers, each with a parser of its own: the reader itself already runs beside
        // the rest of the app.
        const int helpers = std::clamp(QThread::idealThreadCount() - 1, 0, 5);
        try {
            forEachChunk(items.size() - readAhead, chunk, helpers, [&](std::size_t first, std::size_t end) {
                dom::parser parser;
                StrictCheck check;
                for (std::size_t i = readAhead + first; i < readAhead + end; ++i)
                    if (!readChecked(parser, check, items[i], depth, paddedUpTo(items[i]),
                                     [&](const WireValue& value) { m_item(qsizetype(i), value); }))
                        throw ItemFault();
            });
        } catch (const ItemFault&) {
            fault();
        }
    }

    std::span<const std::string_view> m_path;
    ListMember m_member;
    ListCount m_count;
    ListItem m_item;
    WireListAhead* m_ahead;
    const FunctionRef<void(qsizetype)>* m_takeAhead;
};

/// readWireList() over a decoded object at `level` of the path.
void walkJsonList(const Json& object, std::span<const std::string_view> path, int level, ListMember member,
                  ListCount count, ListItem item)
{
    const bool list = level + 1 == int(path.size());
    for (const auto& [name, value] : object.get_ref<const Json::object_t&>()) {
        const bool onPath = level < int(path.size()) && name == path[std::size_t(level)];
        if (onPath && list && value.is_array()) {
            count(qsizetype(value.size()));
            qsizetype index = 0;
            for (const Json& each : value)
                item(index++, WireValue::of(each));
        } else if (onPath && !list && value.is_object()) {
            walkJsonList(value, path, level + 1, member, count, item);
        } else {
            member(level, name, WireValue::of(value));
        }
    }
}

} // namespace

bool readWireList(QByteArrayView bytes, std::span<const std::string_view> path, ListMember member, ListCount count,
                  ListItem item)
{
    if (needsStrictDecoder(bytes)) {
        const Json decoded = decodeJson(bytes);
        if (!decoded.is_object())
            return false;
        walkJsonList(decoded, path, 0, member, count, item);
        return true;
    }
    return ListReader(bytes, path, member, count, item).read();
}

bool readWireList(QByteArrayView bytes, std::span<const std::string_view> path, ListMember member, ListCount count,
                  ListItem item, WireListAhead& ahead, FunctionRef<void(qsizetype)> takeAhead)
{
    if (needsStrictDecoder(bytes))
        return readWireList(bytes, path, member, count, item);
    return ListReader(bytes, path, member, count, item, &ahead, &takeAhead).read();
}

/// What WireListAhead keeps: the path followed so far in the text, the items found, and the
/// chunks handed to its threads.
struct WireListAhead::State
{
    enum class Expect : std::uint8_t {
        root,
        name, // or the bracket of an empty object, which ends the reading ahead
        colon,
        value,
        memberComma,
        item, // or the bracket of an empty list, likewise
        itemComma,
        done
    };

    std::vector<std::string> path;
    Chunk chunk;
    const char* base = nullptr;
    qsizetype size = 0;
    qsizetype at = 0;
    std::size_t level = 0;
    Expect expect = Expect::root;
    std::string_view name;
    const char* listOpen = nullptr;
    std::vector<std::string_view> items;
    std::size_t handed = 0; // items handed to the threads, whole chunks from the first
    bool stopped = false;
    QByteArray kept;

    QThreadPool pool;
    std::atomic<bool> stopping = false;
    std::mutex mutex;
    std::vector<char> chunkWell; // by chunk, under the mutex

    static constexpr std::size_t chunkItems = 1024;
    // A value off the path that has not come whole after this many bytes is not followed: it
    // would be scanned again with every piece of the text.
    static constexpr qsizetype longestSkipped = 1 << 20;

    void giveUp() { expect = Expect::done; }

    /// Past the value off the path at `from`, or none before it has come whole.
    std::optional<qsizetype> pastValue(qsizetype from)
    {
        const char* start = base + from;
        const char* end = base + size;
        const char c = *start;
        if (c == '{' || c == '[') {
            const char* past = endOfNested(start, end);
            return past ? std::optional(qsizetype(past - base)) : std::nullopt;
        }
        if (c == '"') {
            for (const char* at = start + 1;;) {
                at = firstOf<'"', '\\', '\0'>(at, end);
                if (at >= end)
                    return std::nullopt;
                if (*at == '"')
                    return qsizetype(at + 1 - base);
                if (*at == '\0' || end - at < 2) {
                    if (*at == '\0')
                        giveUp();
                    return std::nullopt;
                }
                at += 2;
            }
        }
        for (const char* at = start; at < end; ++at)
            if (isDelimiter(*at))
                return qsizetype(at - base);
        return std::nullopt;
    }

    /// Follows the text from `at` as far as it has come.
    void scan()
    {
        while (expect != Expect::done) {
            while (at < size && isBlank(base[at]))
                ++at;
            if (at >= size)
                return;
            const char c = base[at];
            switch (expect) {
            case Expect::root:
                if (c != '{')
                    return giveUp();
                ++at;
                expect = Expect::name;
                break;
            case Expect::name: {
                if (c != '"')
                    return giveUp();
                const char* end = base + size;
                const char* close = firstOf<'"', '\\'>(base + at + 1, end);
                if (close >= end)
                    return;
                if (*close != '"')
                    return giveUp();
                name = std::string_view(base + at + 1, std::size_t(close - (base + at + 1)));
                at = qsizetype(close + 1 - base);
                expect = Expect::colon;
                break;
            }
            case Expect::colon:
                if (c != ':')
                    return giveUp();
                ++at;
                expect = Expect::value;
                break;
            case Expect::value: {
                const bool last = level + 1 == path.size();
                if (name == path[level] && c == (last ? '[' : '{')) {
                    if (last) {
                        listOpen = base + at;
                        expect = Expect::item;
                    } else {
                        ++level;
                        expect = Expect::name;
                    }
                    ++at;
                    break;
                }
                const std::optional<qsizetype> past = pastValue(at);
                if (!past) {
                    if (size - at > longestSkipped)
                        giveUp();
                    return;
                }
                at = *past;
                expect = Expect::memberComma;
                break;
            }
            case Expect::memberComma:
            case Expect::itemComma:
                // A closing bracket ends the reading ahead: after the list there is nothing to
                // read, and an object on the path that closes before it holds none.
                if (c != ',')
                    return giveUp();
                ++at;
                expect = expect == Expect::memberComma ? Expect::name : Expect::item;
                break;
            case Expect::item: {
                if (c != '{' && c != '[')
                    return giveUp();
                const char* past = endOfNested(base + at, base + size);
                if (!past)
                    return;
                items.emplace_back(base + at, std::size_t(past - (base + at)));
                at = qsizetype(past - base);
                expect = Expect::itemComma;
                break;
            }
            case Expect::done:
                return;
            }
        }
    }

    /// Hands every whole chunk found to the threads.
    void hand()
    {
        const int depth = int(path.size()) + 1;
        while (items.size() - handed >= chunkItems) {
            const std::size_t first = handed;
            handed += chunkItems;
            Item read = chunk(qsizetype(first), qsizetype(chunkItems));
            std::vector<std::string_view> spans(items.begin() + qsizetype(first), items.begin() + qsizetype(handed));
            const std::size_t number = first / chunkItems;
            {
                const std::lock_guard lock(mutex);
                chunkWell.push_back(0);
            }
            const char* end = base + size;
            pool.start([this, read = std::move(read), spans = std::move(spans), first, number, depth, end] {
                dom::parser parser;
                StrictCheck check;
                bool well = true;
                try {
                    for (std::size_t i = 0; i < spans.size() && well; ++i) {
                        if (stopping.load(std::memory_order_relaxed)) {
                            well = false;
                            break;
                        }
                        const std::string_view text = spans[i];
                        const bool padded =
                            std::size_t(end - (text.data() + text.size())) >= simdjson::SIMDJSON_PADDING;
                        bool itemWell = false;
                        const bool checked =
                            readChecked(parser, check, text, depth, padded,
                                        [&](const WireValue& value) { itemWell = read(qsizetype(first + i), value); });
                        well = checked && itemWell;
                    }
                } catch (...) {
                    well = false;
                }
                const std::lock_guard lock(mutex);
                chunkWell[number] = well ? 1 : 0;
            });
        }
    }
};

WireListAhead::WireListAhead(std::vector<std::string> path, Chunk chunk)
    : m_state(std::make_unique<State>())
{
    m_state->path = std::move(path);
    m_state->chunk = std::move(chunk);
    // Beside the thread that feeds it and the one that receives the text.
    m_state->pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 2, 1, 5));
    if (m_state->path.empty())
        m_state->giveUp();
}

WireListAhead::~WireListAhead()
{
    stop();
}

void WireListAhead::grow(QByteArrayView text)
{
    State& s = *m_state;
    if (s.stopped)
        return;
    if (!s.base)
        s.base = text.data();
    if (text.data() != s.base || text.size() < s.size) {
        stop();
        return;
    }
    s.size = text.size();
    s.scan();
    s.hand();
}

void WireListAhead::complete(const QByteArray& text)
{
    State& s = *m_state;
    if (s.stopped || (s.base && text.constData() != s.base)) {
        stop();
        return;
    }
    s.kept = text;
    grow(text);
}

void WireListAhead::stop()
{
    State& s = *m_state;
    s.stopped = true;
    s.stopping = true;
    s.pool.clear();
    s.pool.waitForDone();
}

std::optional<WireListAhead::Found> WireListAhead::foundAt(QByteArrayView text, const char* open)
{
    State& s = *m_state;
    s.pool.waitForDone();
    if (s.kept.isNull() || text.data() != s.kept.constData() || text.size() != s.kept.size() || s.listOpen != open
        || s.items.empty())
        return std::nullopt;
    qsizetype readWell = 0;
    {
        const std::lock_guard lock(s.mutex);
        for (const char well : s.chunkWell) {
            if (!well)
                break;
            readWell += qsizetype(State::chunkItems);
        }
    }
    return Found{s.items, s.items.back().data() + s.items.back().size(), readWell};
}

void readJsonList(const Json& root, std::span<const std::string_view> path, ListMember member, ListCount count,
                  ListItem item)
{
    if (root.is_object())
        walkJsonList(root, path, 0, member, count, item);
}

bool decodeWireRecords(const QByteArray& bytes, QByteArray& buffer, FunctionRef<void(const WireRecord&)> take)
{
    // A NUL needs no search of its own here: the reader refuses one wherever it meets it.
    if (bytes.isEmpty() || bytes.startsWith(QByteArrayView("\xEF\xBB\xBF", 3)))
        return recordsFromStrict(bytes, buffer, take);
    // The records keep their text in the reply itself.
    buffer = bytes;
    return RecordReader(bytes, take).read();
}

namespace {

/// Who checks the values of a root object's members, beyond what the SIMD parser checks.
enum class MemberValues : std::uint8_t {
    checkedHere,
    checkedByReader, // the reader checks each value as it reads it, and throws on a fault
};

bool readMembers(QByteArrayView bytes, FunctionRef<void(std::string_view, const WireValue&)> take,
                 MemberValues values, std::size_t readablePast = 0)
{
    auto strictly = [&] {
        const Json decoded = decodeJson(bytes);
        if (!decoded.is_object())
            return false;
        for (const std::string& name : objectKeysInOrder(bytes))
            take(name, WireValue::of(decoded.at(name)));
        return true;
    };
    if (needsStrictDecoder(bytes))
        return strictly();
    if (std::size_t(bytes.size()) > ParserLease::reusedUpTo) {
        // Member by member, as a fleet's records: no parser's buffers the size of the text.
        return RecordReader(bytes, [&](const WireRecord& record) { take(record.name, record.value); }).read();
    }
    // A frame in one go, by this thread's parser, whose buffers are already there.
    ParserLease parser(std::size_t(bytes.size()));
    dom::element root;
    // The parser reads a little past the end: in place when that much is there to read.
    const bool copied = readablePast < simdjson::SIMDJSON_PADDING;
    if ((*parser).parse(bytes.data(), std::size_t(bytes.size()), copied).get(root) != simdjson::SUCCESS)
        return strictly();
    // Of two faults the strict decoder names the one it meets first: its sentence is told.
    auto refused = [&bytes] {
        decodeJson(bytes);
        throw std::logic_error("The strict decoder took JSON that the SIMD reader refused");
    };
    StrictCheck check;
    if (root.type() != dom::element_type::OBJECT) {
        try {
            check.check(root, 0);
        } catch (const JsonDecodeError&) {
            refused();
        }
        return false;
    }
    // Each member is checked and handed over while its part of the parser's tree is still in
    // the cache, rather than the whole tree checked first and walked again after.
    const dom::object object(root);
    RootNames names(object.size());
    for (auto member = object.begin(); member != object.end(); ++member) {
        const std::string_view name = member.key();
        const dom::element value = member.value();
        try {
            if (!names.insert(name))
                repeatedName();
            if (values == MemberValues::checkedByReader) {
                WireValueAccess::handOver(take, name, value);
                continue;
            }
            const dom::element_type type = value.type();
            if (type == dom::element_type::OBJECT || type == dom::element_type::ARRAY)
                check.check(value, 1);
        } catch (const JsonDecodeError&) {
            refused();
        }
        WireValueAccess::handOver(take, name, value);
    }
    return true;
}

} // namespace

bool readWireMembers(QByteArrayView bytes, FunctionRef<void(std::string_view, const WireValue&)> take)
{
    return readMembers(bytes, take, MemberValues::checkedHere);
}

bool readWireMembersCheckedByReader(QByteArrayView bytes,
                                    FunctionRef<void(std::string_view, const WireValue&)> take,
                                    std::size_t readablePast)
{
    return readMembers(bytes, take, MemberValues::checkedByReader, readablePast);
}

Json checkedWireJson(const WireValue& value, int depth)
{
    if (WireValueAccess::isDecoded(value))
        return value.toJson();
    return toJson(WireValueAccess::element(value), depth);
}

void refuseRepeatedWireName()
{
    repeatedName();
}

void checkWireValue(const WireValue& value, int depth)
{
    if (WireValueAccess::isDecoded(value))
        return;
    StrictCheck().check(WireValueAccess::element(value), depth);
}

} // namespace vantorel
