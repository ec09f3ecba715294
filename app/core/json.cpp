#include "core/json.h"

#include "core/digest.h"

#include <QMetaType>
#include <QStringDecoder>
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

template <typename J>
J decodeStrict(QByteArrayView bytes)
{
    if (bytes.startsWith(QByteArrayView("\xEF\xBB\xBF", 3)))
        throw JsonDecodeError("JSON text starts with a byte-order mark");
    // The parser takes a NUL byte for the end of the input and would ignore what follows;
    // JSON text never holds one unescaped.
    if (bytes.contains('\0'))
        throw JsonDecodeError("JSON text holds a NUL byte");

    // nlohmann keeps the last of repeated names; refusing them means tracking the names of
    // every open object. A SAX handler over nlohmann's plain tree builder does it: the
    // callback parser would do too, but it scans a parent's members after each nested value
    // closes, which makes an object of many objects (a fleet, a stream frame) quadratic.
    class StrictBuilder : public nlohmann::detail::json_sax_dom_parser<J>
    {
    public:
        using Base = nlohmann::detail::json_sax_dom_parser<J>;
        using Base::Base;

        bool start_object(std::size_t length)
        {
            enter();
            openObjects.emplace_back();
            return Base::start_object(length);
        }
        bool end_object()
        {
            openObjects.pop_back();
            --depth;
            return Base::end_object();
        }
        bool start_array(std::size_t length)
        {
            enter();
            return Base::start_array(length);
        }
        bool end_array()
        {
            --depth;
            return Base::end_array();
        }
        bool key(typename J::string_t& name)
        {
            if (!openObjects.back().insert(name).second)
                throw DuplicateMember("JSON object repeats a member name");
            return Base::key(name);
        }

    private:
        void enter()
        {
            if (depth >= maxJsonDepth)
                throw JsonDecodeError("JSON nesting is too deep");
            ++depth;
        }

        int depth = 0;
        std::vector<std::set<std::string>> openObjects;
    };

    try {
        J result;
        StrictBuilder builder(result, true);
        const char* begin = bytes.data();
        J::sax_parse(begin, begin + bytes.size(), &builder, nlohmann::detail::input_format_t::json, true, false);
        return result;
    } catch (const DuplicateMember& error) {
        throw JsonDecodeError(error.what());
    } catch (const typename J::exception& error) {
        throw JsonDecodeError(error.what());
    }
}

template <typename J>
QByteArray encodeCompact(const J& value)
{
    try {
        const std::string text = value.dump();
        return QByteArray(text.data(), qsizetype(text.size()));
    } catch (const typename J::type_error& error) {
        throw std::invalid_argument(error.what());
    }
}

template <typename J>
QVariant toVariant(const J& value)
{
    switch (value.type()) {
    case J::value_t::null:
    case J::value_t::discarded:
        return QVariant::fromValue(nullptr);
    case J::value_t::boolean:
        return value.template get<bool>();
    case J::value_t::number_integer:
        return QVariant::fromValue(value.template get<qint64>());
    case J::value_t::number_unsigned: {
        const auto number = value.template get<std::uint64_t>();
        if (number > std::uint64_t(std::numeric_limits<qint64>::max()))
            return QVariant::fromValue(quint64(number));
        return QVariant::fromValue(qint64(number));
    }
    case J::value_t::number_float:
        return value.template get<double>();
    case J::value_t::string:
        return jsonQString(value.template get_ref<const std::string&>());
    case J::value_t::array: {
        QVariantList list;
        list.reserve(qsizetype(value.size()));
        for (const J& item : value)
            list.append(toVariant(item));
        return list;
    }
    case J::value_t::object: {
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it)
            map.insert(jsonQString(it.key()), toVariant(it.value()));
        return map;
    }
    case J::value_t::binary:
        break;
    }
    throw std::invalid_argument("JSON binary values have no QVariant form");
}

template <typename Map>
Json jsonObjectFrom(const Map& map)
{
    Json object = Json::object();
    for (auto it = map.begin(); it != map.end(); ++it)
        object[it.key().toStdString()] = variantToJson(it.value());
    return object;
}

/// Collects the names of one object while skipping every value.
class KeyCollector
{
public:
    explicit KeyCollector(std::string_view member)
        : m_member(member)
    { }

    std::vector<std::string> keys;

    bool null() { return value(); }
    bool boolean(bool) { return value(); }
    bool number_integer(Json::number_integer_t) { return value(); }
    bool number_unsigned(Json::number_unsigned_t) { return value(); }
    bool number_float(Json::number_float_t, const Json::string_t&) { return value(); }
    bool string(Json::string_t&) { return value(); }
    bool binary(Json::binary_t&) { return value(); }

    bool start_object(std::size_t)
    {
        // The target is the root object, or the root's member of the wanted name.
        const bool target = m_member.empty() ? m_depth == 0 : m_depth == 1 && m_lastRootKey == m_member;
        m_inTarget.push_back(target);
        ++m_depth;
        return true;
    }
    bool key(Json::string_t& name)
    {
        if (m_depth == 1)
            m_lastRootKey = name;
        if (!m_inTarget.empty() && m_inTarget.back())
            keys.push_back(name);
        return true;
    }
    bool end_object()
    {
        m_inTarget.pop_back();
        --m_depth;
        return value();
    }
    bool start_array(std::size_t)
    {
        m_inTarget.push_back(false);
        ++m_depth;
        return true;
    }
    bool end_array()
    {
        m_inTarget.pop_back();
        --m_depth;
        return value();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    bool value() { return true; }

    std::string_view m_member;
    int m_depth = 0;
    std::string m_lastRootKey;
    std::vector<bool> m_inTarget;
};

} // namespace

QString jsonQString(std::string_view utf8)
{
    if (utf8.starts_with("\xEF\xBB\xBF")) {
        QStringDecoder decoder(QStringDecoder::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
    }
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

Json decodeJson(QByteArrayView bytes)
{
    return decodeStrict<Json>(bytes);
}

OrderedJson decodeOrderedJson(QByteArrayView bytes)
{
    return decodeStrict<OrderedJson>(bytes);
}

std::vector<std::string> objectKeysInOrder(QByteArrayView json, std::string_view member)
{
    KeyCollector collector(member);
    const char* begin = json.data();
    Json::sax_parse(begin, begin + json.size(), &collector, nlohmann::detail::input_format_t::json, true, false);
    return std::move(collector.keys);
}

QByteArray encodeJson(const Json& value)
{
    return encodeCompact(value);
}

QByteArray encodeJson(const OrderedJson& value)
{
    return encodeCompact(value);
}

QByteArray canonicalJson(const Json& value)
{
    // Json's object type is an ordered map, so its compact dump already has sorted members.
    return encodeCompact(value);
}

QString canonicalHash(const Json& value)
{
    return sha256Hex(QByteArrayView(canonicalJson(value)));
}

QVariant jsonToVariant(const Json& value)
{
    return toVariant(value);
}

QVariant jsonToVariant(const OrderedJson& value)
{
    return toVariant(value);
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
