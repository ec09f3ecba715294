#pragma once

#include <QStringView>

namespace vantorel {

/// The first eight UTF-16 units of a text as one number, the first unit highest and a text
/// shorter than eight padded with zero.
using TextOrderPrefix = unsigned __int128;

/// When two texts' prefixes differ, they order as the texts do by QString::compare(): a sort
/// of many short texts (ids, references) compares numbers, and reads the texts only on a tie.
inline TextOrderPrefix textOrderPrefix(QStringView text)
{
    TextOrderPrefix prefix = 0;
    for (qsizetype i = 0; i < 8; ++i)
        prefix = prefix << 16 | (i < text.size() ? text[i].unicode() : 0u);
    return prefix;
}

} // namespace vantorel
