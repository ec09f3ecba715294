#include "core/json.h"

#include "core/digest.h"

#include <QMetaType>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vantorel {

namespace {

class DuplicateMember : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// An ordered object of up to this many members looks for a repeated name member by member.
constexpr std::size_t strictScannedMembers = 32;

// The names of a large object's members, to find a repeat at once: open addressing over the
// members' places (a slot holds the place plus one, zero when empty), each name hashed once.
class MemberNameIndex
{
public:
    // Adds the name of members[at], whose earlier members are all added; false when one of them
    // has the same name.
    template <typename Members>
    bool add(const Members& members, std::size_t at)
    {
        if ((at + 1) * 2 > m_slots.size())
            grow();
        const std::size_t hash = std::hash<std::string_view>{}(members[at].first);
        m_hashes.push_back(hash);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const std::uint32_t held = m_slots[slot];
            if (held == 0) {
                m_slots[slot] = std::uint32_t(at + 1);
                return true;
            }
            if (m_hashes[held - 1] == hash && members[held - 1].first == members[at].first)
                return false;
        }
    }

private:
    void grow()
    {
        m_slots.assign(std::max<std::size_t>(128, 2 * m_slots.size()), 0);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = 0; at < m_hashes.size(); ++at) {
            std::size_t slot = m_hashes[at] & mask;
            while (m_slots[slot] != 0)
                slot = (slot + 1) & mask;
            m_slots[slot] = std::uint32_t(at + 1);
        }
    }

    std::vector<std::uint32_t> m_slots;
    std::vector<std::size_t> m_hashes;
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

    // nlohmann keeps the last of repeated names; refusing them means checking each name against
    // the names of its object. Its own tree builder cannot be used: its callback form scans a
    // parent's members after each nested value closes, and its plain form inserts each member
    // through the object's lookup, which for an ordered object searches every member before it.
    // Both make a large object quadratic. This builder appends each member as it stands: a
    // sorted object finds a repeat as it inserts, an ordered one by looking through its few
    // members, or past those through an index of their names. An ordered object's members are
    // gathered in a list of their own and moved into it whole when it closes: its list keeps
    // names const, so growing it would copy every member and all they hold.
    class StrictJsonBuilder
    {
    public:
        using string_t = typename J::string_t;

        explicit StrictJsonBuilder(J& root)
            : m_root(root)
        { }

        bool null() { return place(J(nullptr)); }
        bool boolean(bool value) { return place(J(value)); }
        bool number_integer(typename J::number_integer_t value) { return place(J(value)); }
        bool number_unsigned(typename J::number_unsigned_t value) { return place(J(value)); }
        bool number_float(typename J::number_float_t value, const string_t&) { return place(J(value)); }
        bool string(string_t& value) { return place(J(std::move(value))); }
        bool binary(typename J::binary_t& value) { return place(J(std::move(value))); }

        bool start_object(std::size_t)
        {
            enter();
            m_open.push_back({placed(J(J::value_t::object))});
            return true;
        }
        bool key(string_t& name)
        {
            Open& open = m_open.back();
            if constexpr (std::is_same_v<J, OrderedJson>) {
                auto& gathered = open.members;
                const std::size_t at = gathered.size();
                gathered.emplace_back(std::move(name), J());
                if (!open.names && at >= strictScannedMembers) {
                    open.names = std::make_unique<MemberNameIndex>();
                    for (std::size_t earlier = 0; earlier < at; ++earlier)
                        open.names->add(gathered, earlier);
                }
                const std::string& added = gathered.back().first;
                const bool repeated = open.names
                    ? !open.names->add(gathered, at)
                    : std::any_of(gathered.begin(), gathered.end() - 1,
                                  [&added](const auto& member) { return member.first == added; });
                if (repeated)
                    throw DuplicateMember("JSON object repeats a member name");
                m_member = &gathered.back().second;
            } else {
                auto& members = open.value->template get_ref<typename J::object_t&>();
                const auto [at, inserted] = members.emplace(std::move(name), J());
                if (!inserted)
                    throw DuplicateMember("JSON object repeats a member name");
                m_member = &at->second;
            }
            return true;
        }
        bool end_object()
        {
            if constexpr (std::is_same_v<J, OrderedJson>) {
                Open& open = m_open.back();
                auto& inOrder = static_cast<typename J::object_t::Container&>(
                    open.value->template get_ref<typename J::object_t&>());
                inOrder.reserve(open.members.size());
                for (auto& [name, value] : open.members)
                    inOrder.emplace_back(std::move(name), std::move(value));
            }
            m_open.pop_back();
            return true;
        }
        bool start_array(std::size_t)
        {
            enter();
            m_open.push_back({placed(J(J::value_t::array))});
            return true;
        }
        bool end_array()
        {
            m_open.pop_back();
            return true;
        }
        bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error)
        {
            throw JsonDecodeError(error.what());
        }

    private:
        struct Open
        {
            J* value;
            std::unique_ptr<MemberNameIndex> names = {};
            std::vector<std::pair<std::string, J>> members = {};
        };

        void enter()
        {
            if (std::ssize(m_open) >= maxJsonDepth)
                throw JsonDecodeError("JSON nesting is too deep");
        }

        bool place(J&& value)
        {
            placed(std::move(value));
            return true;
        }
        // Where the value now lives: the root, the end of the open list, or the member whose
        // name came last. Pointers into an open container stay good: nothing is added to it
        // while its last value is still being built.
        J* placed(J&& value)
        {
            if (m_open.empty()) {
                m_root = std::move(value);
                return &m_root;
            }
            J& parent = *m_open.back().value;
            if (parent.is_array()) {
                auto& items = parent.template get_ref<typename J::array_t&>();
                items.push_back(std::move(value));
                return &items.back();
            }
            *m_member = std::move(value);
            return m_member;
        }

        J& m_root;
        std::vector<Open> m_open;
        J* m_member = nullptr;
    };

    try {
        J result;
        StrictJsonBuilder builder(result);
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
