#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vantorel {

/// JSON for wire and file formats: keeps integers and decimals apart, and its objects keep
/// their members sorted by name (UTF-8 byte order), which canonicalJson() relies on.
using Json = nlohmann::json;
/// The same with objects that keep their members in insertion (or file) order, for documents
/// whose member order means something.
using OrderedJson = nlohmann::ordered_json;

/// Bytes that are not one strict JSON value.
class JsonDecodeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// Nesting deeper than this is refused on decoding, so hostile input cannot exhaust the stack
/// of the recursive steps that later walk the value.
inline constexpr int maxJsonDepth = 512;

/// Decodes `bytes` as exactly one JSON value, strictly: UTF-8 only (invalid sequences, lone
/// surrogate escapes and a byte-order mark are refused), only white space around the value,
/// no NUL byte, no comments, no member name twice in one object, nesting up to maxJsonDepth,
/// numbers that fit a double. Throws JsonDecodeError otherwise.
Json decodeJson(QByteArrayView bytes);
/// decodeJson() keeping the members of each object in file order.
OrderedJson decodeOrderedJson(QByteArrayView bytes);

/// The member names of the root object of a JSON text (or, with `member`, of the root's
/// member object of that name), in the order the text has them. Sorted objects lose that
/// order, and ordered ones search their members one by one on every insertion, which is
/// quadratic for a large object; this reads the names alone. The text must already have
/// passed strict decoding: anything else gives the names read so far.
std::vector<std::string> objectKeysInOrder(QByteArrayView json, std::string_view member = {});

/// Compact UTF-8 text of `value`. A string that is not valid UTF-8 is a programming error
/// (std::invalid_argument).
QByteArray encodeJson(const Json& value);
QByteArray encodeJson(const OrderedJson& value);

/// The canonical text of `value`: members sorted by name (UTF-8 byte order) at every depth,
/// lists in order, no insignificant white space, UTF-8 without escaping beyond what JSON
/// requires, numbers in the shortest form that reads back to the same value (a decimal keeps
/// ".0").
QByteArray canonicalJson(const Json& value);
/// SHA-256 of canonicalJson(value) as 64 lower-case hexadecimal digits.
QString canonicalHash(const Json& value);

template <typename J>
concept JsonValue = std::is_same_v<J, Json> || std::is_same_v<J, OrderedJson>;

/// True for a number that arrived as an integer (1, -3), false for a decimal (1.0, 1e2).
template <JsonValue J>
bool isJsonInteger(const J& value)
{
    return value.is_number_integer();
}

/// The value of an integer that fits in 64 signed bits; a decimal such as 1.0 gives none.
template <JsonValue J>
std::optional<qint64> jsonInt64(const J& value)
{
    if (value.is_number_unsigned()) {
        const auto number = value.template get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    if (value.is_number_integer())
        return value.template get<qint64>();
    return std::nullopt;
}

/// Any finite number, integer or decimal, as a double.
template <JsonValue J>
std::optional<double> jsonDouble(const J& value)
{
    if (!value.is_number())
        return std::nullopt;
    const double number = value.template get<double>();
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

template <JsonValue J>
std::optional<bool> jsonBool(const J& value)
{
    if (!value.is_boolean())
        return std::nullopt;
    return value.template get<bool>();
}

/// JSON text (UTF-8) as a QString with every character kept: QString::fromUtf8 drops a
/// leading U+FEFF, which would make "\uFEFF1" the same name or id as "1".
QString jsonQString(std::string_view utf8);

template <JsonValue J>
std::optional<QString> jsonString(const J& value)
{
    if (!value.is_string())
        return std::nullopt;
    return jsonQString(value.template get_ref<const std::string&>());
}

/// The member `name` of an object; null when `object` is not an object or lacks it.
template <JsonValue J>
const J* jsonMember(const J& object, std::string_view name)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

/// A QString as a JSON string.
inline Json jsonText(const QString& text)
{
    return Json(text.toStdString());
}

/// For the QML edge: null as a QVariant holding std::nullptr_t, integers as qint64 (quint64
/// above its range), decimals as double, lists as QVariantList, objects as QVariantMap.
QVariant jsonToVariant(const Json& value);
QVariant jsonToVariant(const OrderedJson& value);
/// The reverse of jsonToVariant(): integer types become integers and double/float decimals
/// (whole values included), QVariantMap/QVariantHash objects, QVariantList/QStringList lists,
/// an invalid QVariant or nullptr null. Other types and non-finite numbers are refused with
/// std::invalid_argument.
Json variantToJson(const QVariant& value);

} // namespace vantorel
