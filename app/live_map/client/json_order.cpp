/*
 * Lists the member names of one JSON object in text order by feeding the parser's events to a
 * collector, without building a tree of values. The collector tracks the depth and, for each open
 * container, whether it is the wanted object.
 */
#include "live_map/client/json_order.h"

#include "core/json.h"

namespace vantorel {

namespace {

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
        // One entry per open container, so when a nested value closes, the entry of the object
        // around it is on top again. For member "b", {"a":{"x":1},"b":{"y":2}} gives just "y".
        m_inTarget.push_back(target);
        ++m_depth;
        return true;
    }
    bool key(Json::string_t& name)
    {
        if (m_depth == 1)
            m_lastRootKey = name;
        // A name that occurs twice in the object is listed twice.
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
        // Arrays count towards the depth as well: in {"b":[{"y":1}]} the inner object opens at
        // depth 2 and is not taken for "b".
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

std::vector<std::string> objectKeysInOrder(QByteArrayView json, std::string_view member)
{
    KeyCollector collector(member);
    const char* begin = json.data();
    // The result is not looked at, since the names read before an error are returned too. The last
    // two arguments demand that the whole text is consumed and refuse comments.
    Json::sax_parse(begin, begin + json.size(), &collector, nlohmann::detail::input_format_t::json, true, false);
    return std::move(collector.keys);
}

} // namespace vantorel
