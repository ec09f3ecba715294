#pragma once

#include <QByteArrayView>

#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>

namespace vantorel::history_properties {

/// The members of a record's properties as kept (one compact JSON object), read in place:
/// `visit(key, value)` gets each top-level key as written between its quotes and the value's
/// own text. False when the text is not one object. A `visit` that returns a bool ends the
/// reading with false (the answer is then true).
template <typename Visit>
bool forEachMember(QByteArrayView text, Visit&& visit);

/// The text of one top-level member's value, or none.
std::optional<QByteArrayView> member(QByteArrayView text, std::string_view key);

namespace detail {
inline bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

/// The index just past the string that opens at `at` (a quote), or -1.
inline qsizetype stringEnd(QByteArrayView text, qsizetype at)
{
    // Jump from quote to quote; a quote after an odd run of backslashes is escaped.
    const char* const data = text.data();
    const char* const stop = data + text.size();
    const char* from = data + at + 1;
    while (from < stop) {
        const char* quote = static_cast<const char*>(std::memchr(from, '"', std::size_t(stop - from)));
        if (!quote)
            return -1;
        const char* before = quote;
        while (before > data + at + 1 && before[-1] == '\\')
            --before;
        if ((quote - before) % 2 == 0)
            return quote - data + 1;
        from = quote + 1;
    }
    return -1;
}

/// The index just past the value that starts at `at`, or -1.
inline qsizetype valueEnd(QByteArrayView text, qsizetype at)
{
    if (at >= text.size())
        return -1;
    if (text[at] == '"')
        return stringEnd(text, at);
    if (text[at] == '{' || text[at] == '[') {
        int depth = 0;
        for (qsizetype i = at; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '"') {
                i = stringEnd(text, i);
                if (i < 0)
                    return -1;
                --i;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (--depth == 0)
                    return i + 1;
            }
        }
        return -1;
    }
    qsizetype i = at;
    while (i < text.size() && text[i] != ',' && text[i] != '}' && !blank(text[i]))
        ++i;
    return i;
}
} // namespace detail

template <typename Visit>
bool forEachMember(QByteArrayView text, Visit&& visit)
{
    using namespace detail;
    qsizetype i = 0;
    auto skip = [&] {
        while (i < text.size() && blank(text[i]))
            ++i;
    };
    skip();
    if (i >= text.size() || text[i] != '{')
        return false;
    ++i;
    skip();
    if (i < text.size() && text[i] == '}')
        return true;
    while (i < text.size()) {
        if (text[i] != '"')
            return false;
        const qsizetype keyEnd = stringEnd(text, i);
        if (keyEnd < 0)
            return false;
        const QByteArrayView key = text.sliced(i + 1, keyEnd - i - 2);
        i = keyEnd;
        skip();
        if (i >= text.size() || text[i] != ':')
            return false;
        ++i;
        skip();
        const qsizetype end = valueEnd(text, i);
        if (end < 0)
            return false;
        if constexpr (std::is_same_v<std::invoke_result_t<Visit&, QByteArrayView, QByteArrayView>, bool>) {
            if (!visit(key, text.sliced(i, end - i)))
                return true;
        } else {
            visit(key, text.sliced(i, end - i));
        }
        i = end;
        skip();
        if (i < text.size() && text[i] == ',') {
            ++i;
            skip();
            continue;
        }
        return i < text.size() && text[i] == '}';
    }
    return false;
}

inline std::optional<QByteArrayView> member(QByteArrayView text, std::string_view key)
{
    std::optional<QByteArrayView> found;
    const QByteArrayView wanted(key.data(), qsizetype(key.size()));
    // The first of repeated keys is the one read.
    forEachMember(text, [&](QByteArrayView name, QByteArrayView value) {
        if (name == wanted)
            found = value;
        return !found;
    });
    return found;
}

} // namespace vantorel::history_properties
