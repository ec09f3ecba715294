#include "core/wire_json.h"

#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <optional>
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

/// Checks what the SIMD parser leaves to us (repeated names, depth) without building anything.
void checkStrict(dom::element element, int depth)
{
    switch (element.type()) {
    case dom::element_type::OBJECT: {
        enter(depth);
        const dom::object object(element);
        // Objects are small: a scan of the names before beats a set.
        std::string_view seen[32];
        std::size_t count = 0;
        std::unordered_set<std::string_view> many;
        for (const dom::key_value_pair member : object) {
            if (count < std::size(seen)) {
                if (std::find(seen, seen + count, member.key) != seen + count)
                    repeatedName();
                seen[count++] = member.key;
            } else {
                if (many.empty())
                    many.insert(seen, seen + count);
                if (!many.insert(member.key).second)
                    repeatedName();
            }
            checkStrict(member.value, depth + 1);
        }
        return;
    }
    case dom::element_type::ARRAY:
        enter(depth);
        for (const dom::element item : dom::array(element))
            checkStrict(item, depth + 1);
        return;
    default:
        return;
    }
}

/// The text of each member value of the root object of strictly checked JSON text, in order.
std::vector<std::string_view> memberValueSpans(std::string_view text)
{
    std::vector<std::string_view> spans;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* start = nullptr;
    int depth = 0;
    auto close = [&](const char* at) {
        while (at > start && (at[-1] == ' ' || at[-1] == '\t' || at[-1] == '\n' || at[-1] == '\r'))
            --at;
        spans.emplace_back(start, std::size_t(at - start));
        start = nullptr;
    };
    for (const char* p = begin; p < end; ++p) {
        switch (*p) {
        case '"':
            // Strings hold most of the text: jump to a quote that no backslash escapes.
            for (;;) {
                p = static_cast<const char*>(std::memchr(p + 1, '"', std::size_t(end - p - 1)));
                const char* back = p;
                while (back[-1] == '\\')
                    --back;
                if ((p - back) % 2 == 0)
                    break;
            }
            break;
        case '{':
        case '[':
            ++depth;
            break;
        case '}':
        case ']':
            if (--depth == 0 && start)
                close(p);
            break;
        case ',':
            if (depth == 1)
                close(p);
            break;
        case ':':
            if (depth == 1) {
                start = p + 1;
                while (*start == ' ' || *start == '\t' || *start == '\n' || *start == '\r')
                    ++start;
            }
            break;
        default:
            break;
        }
    }
    return spans;
}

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

private:
    static constexpr std::size_t reusedUpTo = 8 * 1024 * 1024;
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

/// decodeWireRecords() over text the strict decoder read: each member written back compactly.
bool recordsFromStrict(QByteArrayView bytes, std::span<const std::string_view> pick, QByteArray& buffer,
                       const std::function<void(WireRecord&&)>& take)
{
    Json decoded = decodeJson(bytes);
    if (!decoded.is_object())
        return false;
    std::vector<std::string> names = objectKeysInOrder(bytes);
    std::vector<std::pair<qsizetype, qsizetype>> spans;
    buffer.clear();
    for (const std::string& name : names) {
        const QByteArray text = encodeJson(decoded[name]);
        spans.emplace_back(buffer.size(), text.size());
        buffer.append(text);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        WireRecord record;
        record.name = names[i];
        record.text = std::string_view(buffer.constData() + spans[i].first, std::size_t(spans[i].second));
        const Json& value = decoded[names[i]];
        record.isObject = value.is_object();
        if (record.isObject) {
            record.picked = Json::object();
            for (std::string_view name : pick) {
                if (const Json* member = jsonMember(value, name))
                    record.picked[std::string(name)] = *member;
            }
        }
        take(std::move(record));
    }
    return true;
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

bool decodeWireRecords(QByteArrayView bytes, std::span<const std::string_view> pick, QByteArray& buffer,
                       const std::function<void(WireRecord&&)>& take)
{
    if (needsStrictDecoder(bytes))
        return recordsFromStrict(bytes, pick, buffer, take);
    // One copy with the room the parsers read past the end; the records keep it.
    buffer.clear();
    buffer.reserve(bytes.size() + qsizetype(simdjson::SIMDJSON_PADDING));
    buffer.append(bytes.data(), bytes.size());
    dom::parser parser;
    dom::element root;
    if (parser.parse(buffer.constData(), std::size_t(buffer.size()), false).get(root) != simdjson::SUCCESS)
        return recordsFromStrict(bytes, pick, buffer, take);
    if (root.type() != dom::element_type::OBJECT) {
        checkStrict(root, 0);
        return false;
    }
    checkStrict(root, 0);
    const dom::object object(root);
    std::vector<WireRecord> records;
    records.reserve(object.size());
    for (const dom::key_value_pair member : object) {
        WireRecord record;
        record.name = member.key;
        record.isObject = member.value.type() == dom::element_type::OBJECT;
        if (record.isObject) {
            record.picked = Json::object();
            for (std::string_view name : pick) {
                dom::element value;
                if (dom::object(member.value).at_key(name).get(value) == simdjson::SUCCESS)
                    record.picked[std::string(name)] = toJson(value, 2);
            }
        }
        records.push_back(std::move(record));
    }
    // The DOM keeps no places in the text: a scan of the checked text finds them.
    const std::vector<std::string_view> spans =
        memberValueSpans(std::string_view(buffer.constData(), std::size_t(buffer.size())));
    if (spans.size() != records.size())
        throw std::logic_error("The members of a checked JSON object were not found again");
    for (std::size_t i = 0; i < records.size(); ++i)
        records[i].text = spans[i];
    for (WireRecord& record : records)
        take(std::move(record));
    return true;
}

} // namespace vantorel

namespace vantorel {

namespace dom = simdjson::dom;

struct WireValueAccess
{
    static_assert(sizeof(dom::element) <= sizeof(WireValue::m_element));
    static_assert(std::is_trivially_copyable_v<dom::element>);

    static WireValue make(dom::element element)
    {
        WireValue value;
        std::memcpy(value.m_element, &element, sizeof element);
        switch (element.type()) {
        case dom::element_type::OBJECT:
            value.m_kind = WireValue::Kind::object;
            break;
        case dom::element_type::ARRAY:
            value.m_kind = WireValue::Kind::array;
            break;
        case dom::element_type::INT64:
            value.m_kind = std::int64_t(element) >= 0 ? WireValue::Kind::unsignedInteger : WireValue::Kind::integer;
            break;
        case dom::element_type::UINT64:
            value.m_kind = WireValue::Kind::unsignedInteger;
            break;
        case dom::element_type::DOUBLE:
            value.m_kind = WireValue::Kind::decimal;
            break;
        case dom::element_type::STRING:
            value.m_kind = WireValue::Kind::text;
            break;
        case dom::element_type::BOOL:
            value.m_kind = WireValue::Kind::boolean;
            break;
        case dom::element_type::NULL_VALUE:
            value.m_kind = WireValue::Kind::null;
            break;
        }
        return value;
    }

    static dom::element element(const WireValue& value)
    {
        dom::element element;
        std::memcpy(&element, value.m_element, sizeof element);
        return element;
    }
};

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
        break;
    case Json::value_t::number_unsigned:
        value.m_kind = Kind::unsignedInteger;
        break;
    case Json::value_t::number_float:
        value.m_kind = Kind::decimal;
        break;
    case Json::value_t::string:
        value.m_kind = Kind::text;
        break;
    case Json::value_t::boolean:
        value.m_kind = Kind::boolean;
        break;
    default:
        value.m_kind = Kind::null;
        break;
    }
    return value;
}

bool WireValue::boolean() const
{
    return m_json ? m_json->get<bool>() : bool(WireValueAccess::element(*this));
}

std::int64_t WireValue::integer() const
{
    return m_json ? m_json->get<std::int64_t>() : std::int64_t(WireValueAccess::element(*this));
}

std::uint64_t WireValue::unsignedInteger() const
{
    if (m_json)
        return m_json->get<std::uint64_t>();
    const dom::element element = WireValueAccess::element(*this);
    return element.type() == dom::element_type::INT64 ? std::uint64_t(std::int64_t(element)) : std::uint64_t(element);
}

double WireValue::decimal() const
{
    return m_json ? m_json->get<double>() : double(WireValueAccess::element(*this));
}

std::string_view WireValue::text() const
{
    if (m_json)
        return m_json->get_ref<const std::string&>();
    return std::string_view(WireValueAccess::element(*this));
}

void WireValue::forEachMember(FunctionRef<void(std::string_view, WireValue)> visit) const
{
    if (m_json) {
        for (const auto& [name, value] : m_json->get_ref<const Json::object_t&>())
            visit(name, of(value));
        return;
    }
    for (const dom::key_value_pair member : dom::object(WireValueAccess::element(*this)))
        visit(member.key, WireValueAccess::make(member.value));
}

void WireValue::forEachItem(FunctionRef<void(WireValue)> visit) const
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

bool readWireMembers(QByteArrayView bytes, FunctionRef<void(std::string_view, WireValue)> take)
{
    ParserLease parser(std::size_t(bytes.size()));
    dom::element root;
    if (needsStrictDecoder(bytes)
        || (*parser).parse(bytes.data(), std::size_t(bytes.size())).get(root) != simdjson::SUCCESS) {
        const Json decoded = decodeJson(bytes);
        if (!decoded.is_object())
            return false;
        for (const std::string& name : objectKeysInOrder(bytes))
            take(name, WireValue::of(decoded.at(name)));
        return true;
    }
    checkStrict(root, 0);
    if (root.type() != dom::element_type::OBJECT)
        return false;
    for (const dom::key_value_pair member : dom::object(root))
        take(member.key, WireValueAccess::make(member.value));
    return true;
}

} // namespace vantorel
