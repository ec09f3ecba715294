#pragma once

#include <QStringView>

#include <compare>
#include <cstdint>

namespace vantorel {

/// The first eight UTF-16 units of a text as one number, the first unit highest and a text
/// shorter than eight padded with zero: when two texts' prefixes differ, they order as the
/// texts do by QString::compare(). A sort of many short texts (ids, references) compares
/// these, and reads the texts only on a tie.
struct TextOrderPrefix
{
    std::uint64_t high = 0; // units 0 to 3
    std::uint64_t low = 0;  // units 4 to 7

    auto operator<=>(const TextOrderPrefix&) const = default;
};

inline TextOrderPrefix textOrderPrefix(QStringView text)
{
    const auto unit = [&](qsizetype i) -> std::uint64_t { return i < text.size() ? text[i].unicode() : 0u; };
    TextOrderPrefix prefix;
    for (qsizetype i = 0; i < 4; ++i) {
        prefix.high = prefix.high << 16 | unit(i);
        prefix.low = prefix.low << 16 | unit(i + 4);
    }
    return prefix;
}

} // namespace vantorel
