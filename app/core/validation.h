#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>

namespace vantorel {

/// Pure checks for the identifiers and texts that arrive from the platform, pages and files.
namespace validation {

/// An entity id in text form: "^[1-9][0-9]{0,9}$" (no sign, no leading zero, 1 to 10 digits).
bool isEntityId(QStringView text);
/// isEntityId() and at most `maximum` (2147483647 for a 32-bit id).
bool isEntityId(QStringView text, qint64 maximum);
/// The id's value when isEntityId(text, maximum) holds.
std::optional<qint64> parseEntityId(QStringView text, qint64 maximum = 9999999999);
/// The same for UTF-8 text, as a JSON reader holds it.
std::optional<qint64> parseEntityId(std::string_view text, qint64 maximum = 9999999999);

/// `pattern` as a check of a whole string: anchored at the very start and the very end of the
/// subject. Every id, token, host, path and cookie check is made with it: in Qt's "^…$" the "$"
/// also matches before a final line feed, which would let "42\n" through into a header, a path
/// or a file name.
QRegularExpression wholeStringPattern(const QString& pattern,
                                      QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption);

/// A CSRF token: exactly 32 or 64 ASCII letters and digits.
bool isCsrfToken(QStringView text);

/// Which characters count as control characters in a free text.
enum class TextLines {
    /// U+0000 to U+001F and U+007F are all refused.
    Single,
    /// As Single, but tab (U+0009), line feed (U+000A) and carriage return (U+000D) are allowed.
    Multi,
};

/// True when `text` holds a character that `lines` refuses.
bool hasControlCharacter(QStringView text, TextLines lines = TextLines::Single);
/// True when `text` holds no such character.
inline bool isFreeText(QStringView text, TextLines lines = TextLines::Single)
{
    return !hasControlCharacter(text, lines);
}
/// `text` with every U+0000 to U+001F and U+007F replaced by a space (titles and labels).
QString controlCharactersAsSpaces(QStringView text);
/// The first `maxUnits` UTF-16 units of `text`, one fewer when the last of them is a high
/// surrogate, so that a cut never leaves an unpaired half to be stored.
QString leadingUtf16Units(const QString& text, qsizetype maxUnits);

/// `text` with its percent escapes decoded as UTF-8 ("+" stays "+"); none when an escape is
/// cut short or not hexadecimal, or the decoded bytes are not UTF-8.
std::optional<QString> percentDecodedUtf8(const QString& text);

/// `encoded` lower-cased, then percent-decoded and lower-cased again until a pass changes nothing,
/// at most `passes` times, so that an escape hidden under another ("%2561") shows; none when a
/// pass meets a malformed escape or bytes that are not UTF-8.
std::optional<QString> repeatedlyDecodedLowerCase(const QString& encoded, int passes = 4);

} // namespace validation
} // namespace vantorel
