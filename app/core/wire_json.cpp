#include "core/wire_json.h"

#include <simdjson.h>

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
    dom::parser parser;
    dom::element root;
    // Anything the SIMD parser refuses, and integers beyond 64 bits that it cannot hold, go
    // to the strict decoder, so errors and results stay the same.
    if (parser.parse(bytes.data(), std::size_t(bytes.size())).get(root) != simdjson::SUCCESS)
        return decodeJson(bytes);
    return toJson(root, 0);
}

bool decodeWireMembers(QByteArrayView bytes, const std::function<void(std::string_view, Json)>& take)
{
    dom::parser parser;
    dom::element root;
    if (needsStrictDecoder(bytes)
        || parser.parse(bytes.data(), std::size_t(bytes.size())).get(root) != simdjson::SUCCESS) {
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
