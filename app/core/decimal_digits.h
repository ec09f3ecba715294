#pragma once

#include <QStringView>
#include <QtGlobal>

namespace vantorel {

/// A whole number written in decimal digits (a leading "-" when negative) where it stands,
/// for joining into text without a string of its own: texts built for every row or card of a
/// large fleet would otherwise allocate once more for each number in them.
class DecimalDigits
{
public:
    explicit DecimalDigits(qint64 value)
    {
        // The magnitude as unsigned, so that the lowest value has one too.
        quint64 rest = value < 0 ? 0 - quint64(value) : quint64(value);
        do {
            m_text[--m_start] = char16_t(u'0' + rest % 10);
            rest /= 10;
        } while (rest != 0);
        if (value < 0)
            m_text[--m_start] = u'-';
    }

    QStringView view() const { return QStringView(m_text + m_start, capacity - m_start); }

private:
    static constexpr qsizetype capacity = 20; // "-9223372036854775808"
    char16_t m_text[capacity];
    qsizetype m_start = capacity;
};

} // namespace vantorel
