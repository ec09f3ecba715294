/*
 * Lists the member names of a JSON object in the order of the text, which a parsed object loses
 * because nlohmann sorts its members. The SAX handler builds no values; it tracks the depth and
 * the last root name to know which object's names to collect.
 */
#include "live_map/json_order.h"

#include "core/json.h"

namespace vantorel {

namespace {

/// Collects the names of one object while skipping every value.
class KeyCollector
{
public:
    explicit KeyCollector(std::string_view member)
        : member_(member)
    {
    }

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
        const bool target = member_.empty() ? depth_ == 0 : depth_ == 1 && lastRootKey_ == member_;
        inTarget_.push_back(target);
        ++depth_;
        return true;
    }
    bool key(Json::string_t& name)
    {
        if (depth_ == 1)
            lastRootKey_ = name;
        if (!inTarget_.empty() && inTarget_.back())
            keys.push_back(name);
        return true;
    }
    bool end_object()
    {
        inTarget_.pop_back();
        --depth_;
        return value();
    }
    bool start_array(std::size_t)
    {
        // Arrays take a stack entry too, so each end call pops its own, and objects inside an
        // array are too deep to match a named member.
        inTarget_.push_back(false);
        ++depth_;
        return true;
    }
    bool end_array()
    {
        inTarget_.pop_back();
        --depth_;
        return value();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    bool value() { return true; }

    std::string_view member_;
    int depth_ = 0;
    std::string lastRootKey_;
    std::vector<bool> inTarget_;
};

} // namespace

std::vector<std::string> objectKeysInOrder(QByteArrayView json, std::string_view member)
{
    KeyCollector collector(member);
    const char* begin = json.data();
    // The parse result is not used: on malformed text the names read before the error are
    // returned.
    Json::sax_parse(begin, begin + json.size(), &collector, nlohmann::detail::input_format_t::json, true, false);
    return std::move(collector.keys);
}

} // namespace vantorel
