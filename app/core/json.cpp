#include "core/json.h"

#include "core/digest.h"

#include <QMetaType>
#include <QStringList>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace vantorel {

namespace {

class DuplicateMember : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

template <typename Map>
Json jsonObjectFrom(const Map& map)
{
    Json object = Json::object();
    for (auto it = map.begin(); it != map.end(); ++it)
        object[it.key().toStdString()] = variantToJson(it.value());
    return object;
}

} // namespace

Json decodeJson(QByteArrayView bytes)
{
    if (bytes.startsWith(QByteArrayView("\xEF\xBB\xBF", 3)))
        throw JsonDecodeError("JSON text starts with a byte-order mark");
    // The parser takes a NUL byte for the end of the input and would ignore what follows;
    // JSON text never holds one unescaped.
    if (bytes.contains('\0'))
        throw JsonDecodeError("JSON text holds a NUL byte");

    // nlohmann keeps the last of repeated names; refusing them means tracking the names of
    // every open object.
    std::vector<std::set<std::string>> openObjects;
    const Json::parser_callback_t check = [&openObjects](int depth, Json::parse_event_t event, Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
            if (depth >= maxJsonDepth)
                throw JsonDecodeError("JSON nesting is too deep");
            if (event == Json::parse_event_t::object_start)
                openObjects.emplace_back();
            break;
        case Json::parse_event_t::object_end:
            openObjects.pop_back();
            break;
        case Json::parse_event_t::key:
            if (!openObjects.back().insert(parsed.get<std::string>()).second)
                throw DuplicateMember("JSON object repeats a member name");
            break;
        default:
            break;
        }
        return true;
    };

    try {
        const char* begin = bytes.data();
        return Json::parse(begin, begin + bytes.size(), check, true, false);
    } catch (const DuplicateMember& error) {
        throw JsonDecodeError(error.what());
    } catch (const Json::exception& error) {
        throw JsonDecodeError(error.what());
    }
}

QByteArray encodeJson(const Json& value)
{
    try {
        const std::string text = value.dump();
        return QByteArray(text.data(), qsizetype(text.size()));
    } catch (const Json::type_error& error) {
        throw std::invalid_argument(error.what());
    }
}

QByteArray canonicalJson(const Json& value)
{
    // Json's object type is an ordered map, so its compact dump already has sorted members.
    return encodeJson(value);
}

QString canonicalHash(const Json& value)
{
    return sha256Hex(QByteArrayView(canonicalJson(value)));
}

bool isJsonInteger(const Json& value)
{
    return value.is_number_integer();
}

std::optional<qint64> jsonInt64(const Json& value)
{
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(unsignedValue);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    return std::nullopt;
}

std::optional<double> jsonDouble(const Json& value)
{
    if (!value.is_number())
        return std::nullopt;
    const double number = value.get<double>();
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<bool> jsonBool(const Json& value)
{
    if (!value.is_boolean())
        return std::nullopt;
    return value.get<bool>();
}

std::optional<QString> jsonString(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    return QString::fromStdString(value.get_ref<const std::string&>());
}

const Json* jsonMember(const Json& object, std::string_view name)
{
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

QVariant jsonToVariant(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return QVariant::fromValue(nullptr);
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return QVariant::fromValue(value.get<qint64>());
    case Json::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<qint64>::max()))
            return QVariant::fromValue(quint64(number));
        return QVariant::fromValue(qint64(number));
    }
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string&>());
    case Json::value_t::array: {
        QVariantList list;
        list.reserve(qsizetype(value.size()));
        for (const Json& item : value)
            list.append(jsonToVariant(item));
        return list;
    }
    case Json::value_t::object: {
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it)
            map.insert(QString::fromStdString(it.key()), jsonToVariant(it.value()));
        return map;
    }
    case Json::value_t::binary:
        break;
    }
    throw std::invalid_argument("JSON binary values have no QVariant form");
}

Json variantToJson(const QVariant& value)
{
    if (!value.isValid())
        return nullptr;
    switch (value.metaType().id()) {
    case QMetaType::Nullptr:
        return nullptr;
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            throw std::invalid_argument("JSON has no form for a number that is not finite");
        return number;
    }
    case QMetaType::QString:
        return value.toString().toStdString();
    case QMetaType::QStringList: {
        Json list = Json::array();
        for (const QString& item : value.toStringList())
            list.push_back(item.toStdString());
        return list;
    }
    case QMetaType::QVariantList: {
        Json list = Json::array();
        for (const QVariant& item : value.toList())
            list.push_back(variantToJson(item));
        return list;
    }
    case QMetaType::QVariantMap:
        return jsonObjectFrom(value.toMap());
    case QMetaType::QVariantHash:
        return jsonObjectFrom(value.toHash());
    default:
        break;
    }
    throw std::invalid_argument(std::string("JSON has no form for a QVariant of type ") + value.metaType().name());
}

} // namespace vantorel
