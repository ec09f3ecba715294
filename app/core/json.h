#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string_view>

namespace vantorel {

/// JSON for wire and file formats: keeps integers and decimals apart, and its objects keep
/// their members sorted by name (UTF-8 byte order), which canonicalJson() relies on.
using Json = nlohmann::json;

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
/// no comments, no member name twice in one object, nesting up to maxJsonDepth, numbers that
/// fit a double. Throws JsonDecodeError otherwise.
Json decodeJson(QByteArrayView bytes);

/// Compact UTF-8 text of `value` (members in Json's sorted order). A string that is not valid
/// UTF-8 is a programming error (std::invalid_argument).
QByteArray encodeJson(const Json& value);

/// The canonical text of `value`: members sorted by name at every depth, lists in order, no
/// insignificant white space, UTF-8 without escaping beyond what JSON requires, numbers in
/// the shortest form that reads back to the same value (a decimal keeps ".0").
QByteArray canonicalJson(const Json& value);
/// SHA-256 of canonicalJson(value) as 64 lower-case hexadecimal digits.
QString canonicalHash(const Json& value);

/// True for a number that arrived as an integer (1, -3), false for a decimal (1.0, 1e2).
bool isJsonInteger(const Json& value);
/// The value of an integer that fits in 64 signed bits; a decimal such as 1.0 gives none.
std::optional<qint64> jsonInt64(const Json& value);
/// Any finite number, integer or decimal, as a double.
std::optional<double> jsonDouble(const Json& value);
std::optional<bool> jsonBool(const Json& value);
std::optional<QString> jsonString(const Json& value);
/// The member `name` of an object; null when `object` is not an object or lacks it.
const Json* jsonMember(const Json& object, std::string_view name);

/// A QString as a JSON string.
inline Json jsonText(const QString& text)
{
    return Json(text.toStdString());
}

/// For the QML edge: null as a null QVariant of std::nullptr_t, integers as qint64 (quint64
/// above its range), decimals as double, lists as QVariantList, objects as QVariantMap.
QVariant jsonToVariant(const Json& value);
/// The reverse of jsonToVariant(): integer types become integers and double/float decimals
/// (whole values included), QVariantMap/QVariantHash objects, QVariantList/QStringList lists,
/// an invalid QVariant or nullptr null. Other types and non-finite numbers are refused with
/// std::invalid_argument.
Json variantToJson(const QVariant& value);

} // namespace vantorel
