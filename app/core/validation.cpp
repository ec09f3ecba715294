/*
 * Checks and cleans ids, tokens and free text and undoes percent escapes, keeping no state between
 * calls. The id checks and both id parsers end in one template, so UTF-16 and UTF-8 text obey the
 * same rules. Bad input comes back as false or an empty optional.
 */
#include "core/validation.h"

#include <algorithm>
#include <cctype>

namespace vantorel::validation {

namespace {

bool isAsciiAlphanumeric(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool isControl(char16_t u)
{
    return u < 0x20 || u == 0x7f;
}

} // namespace

bool isEntityId(QStringView text)
{
    return parseEntityId(text).has_value();
}

bool isEntityId(QStringView text, qint64 maximum)
{
    return parseEntityId(text, maximum).has_value();
}

namespace {

char32_t codeOf(QChar c)
{
    return c.unicode();
}

char32_t codeOf(char c)
{
    // Where char is signed, the cast keeps a byte such as 0xC3 at 195 instead of a huge code.
    return static_cast<unsigned char>(c);
}

template <typename Text>
std::optional<qint64> entityIdValue(const Text& text, qint64 maximum)
{
    // The empty test must precede front(). Ten digits reach at most 9999999999, so the sum below
    // cannot overflow qint64.
    if (text.empty() || text.size() > 10 || codeOf(text.front()) == '0')
        return std::nullopt;
    qint64 value = 0;
    for (const auto c : text) {
        const char32_t code = codeOf(c);
        if (code < '0' || code > '9')
            return std::nullopt;
        value = value * 10 + (code - '0');
    }
    if (value > maximum)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<qint64> parseEntityId(QStringView text, qint64 maximum)
{
    return entityIdValue(text, maximum);
}

std::optional<qint64> parseEntityId(std::string_view text, qint64 maximum)
{
    return entityIdValue(text, maximum);
}

QRegularExpression wholeStringPattern(const QString& pattern, QRegularExpression::PatternOptions options)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern), options);
}

bool isCsrfToken(QStringView text)
{
    if (text.size() != 32 && text.size() != 64)
        return false;
    return std::all_of(text.begin(), text.end(), isAsciiAlphanumeric);
}

bool hasControlCharacter(QStringView text, TextLines lines)
{
    return std::any_of(text.begin(), text.end(), [lines](QChar c) {
        const char16_t u = c.unicode();
        if (lines == TextLines::Multi && (u == u'\t' || u == u'\n' || u == u'\r'))
            return false;
        return isControl(u);
    });
}

QString controlCharactersAsSpaces(QStringView text)
{
    QString result = text.toString();
    for (QChar& c : result) {
        if (isControl(c.unicode()))
            c = u' ';
    }
    return result;
}

QString leadingUtf16Units(const QString& text, qsizetype maxUnits)
{
    if (text.size() <= maxUnits)
        return text;
    // Keeps the index maxUnits - 1 below from going negative.
    if (maxUnits <= 0)
        return QString();
    // A high surrogate as the last unit kept would be left without its partner.
    return text.left(text.at(maxUnits - 1).isHighSurrogate() ? maxUnits - 1 : maxUnits);
}

std::optional<QString> percentDecodedUtf8(const QString& text)
{
    QByteArray out;
    const QByteArray bytes = text.toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '%') {
            out.append(bytes[i]);
            continue;
        }
        // Both digits must lie inside the text: for "%4", i + 2 equals the size and the result is
        // none.
        if (i + 2 >= bytes.size() || !std::isxdigit(static_cast<unsigned char>(bytes[i + 1]))
            || !std::isxdigit(static_cast<unsigned char>(bytes[i + 2])))
            return std::nullopt;
        out.append(char(bytes.mid(i + 1, 2).toInt(nullptr, 16)));
        i += 2;
    }
    const QString decoded = QString::fromUtf8(out);
    // Malformed bytes decode to U+FFFD, so encoding back gives other bytes: "%FF" yields the one
    // byte 0xFF but returns as three.
    if (decoded.toUtf8() != out)
        return std::nullopt;
    return decoded;
}

std::optional<QString> repeatedlyDecodedLowerCase(const QString& encoded, int passes)
{
    QString text = encoded.toLower();
    for (int i = 0; i < passes; ++i) {
        const std::optional<QString> next = percentDecodedUtf8(text);
        if (!next)
            return std::nullopt;
        // Compared in lower case, as a decoded escape can bring a capital back. "%2561" becomes
        // "%61", then "a", and the third pass stops here. When the passes run out first, the text
        // may still hold escapes: one pass leaves "%61".
        if (next->toLower() == text)
            break;
        text = next->toLower();
    }
    return text;
}

} // namespace vantorel::validation
