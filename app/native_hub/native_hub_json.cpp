/*
 * Reads single JSON values under strict checks and throws LiveMapFormatError with a ready sentence
 * at the first mismatch. Readers take a pointer that is null for an absent member, so a missing
 * value and one of the wrong type end in the same refusal, except where optionalId() allows
 * absence. Callers choose the wording through a Words set or a sentence; time() builds on text(),
 * and optionalId() on id().
 */
#include "native_hub/native_hub_json.h"

#include "core/iso_date_time.h"
#include "core/validation.h"
#include "live_map/client/live_map_exception.h"

#include <QRegularExpression>
#include <QUrl>

namespace vantorel::native_hub_json {

// Filled by position, so the sentences must stay in the order of the members of Words.
const Words hubWords{
    u"Invalid native response text.",
    u"Invalid native response identifier.",
    u"Invalid native response list.",
    u"Invalid native response object.",
    u"Native response time needs an offset.",
    u"Invalid native response time.",
    u"Invalid native response flag.",
    false,
};

const Words statisticsWords{
    u"Invalid statistics text.",
    u"Invalid statistics identifier.",
    u"Invalid statistics list.",
    u"Invalid statistics object.",
    u"Statistics time needs an offset.",
    u"Invalid statistics time.",
    u"Invalid statistics value.",
    true,
};

void refuse(QStringView sentence)
{
    throw LiveMapFormatError(sentence.toString());
}

QString text(const Words& words, const Json* value, qsizetype max, bool lines)
{
    const std::optional<QString> read = value ? jsonString(*value) : std::nullopt;
    if (!read || read->size() > max)
        refuse(words.text);
    for (const QChar c : *read) {
        const char16_t u = c.unicode();
        // Without `lines` a tab or line break is refused; with it, U+0000 stays refused, and
        // U+007F too for the statistics.
        if (u == 0 || (!lines && u < 0x20) || (words.refuseDelete && u == 0x7f))
            refuse(words.text);
    }
    return *read;
}

bool isId(QStringView text)
{
    return validation::isEntityId(text, maxValue);
}

QString id(const Words& words, const Json* value)
{
    const std::optional<QString> read = value ? jsonString(*value) : std::nullopt;
    if (!read || !isId(*read))
        refuse(words.id);
    return *read;
}

std::optional<QString> optionalId(const Words& words, const Json* value)
{
    if (isNull(value))
        return std::nullopt;
    return id(words, value);
}

const Json& list(const Words& words, const Json* value, qsizetype max)
{
    if (!value || !value->is_array() || qsizetype(value->size()) > max)
        refuse(words.list);
    // The result refers into the caller's JSON, which must outlive its use.
    return *value;
}

const Json& map(const Words& words, const Json* value)
{
    // A decoded object's keys are always texts.
    if (!value || !value->is_object())
        refuse(words.object);
    return *value;
}

QDateTime time(const Words& words, const Json* value)
{
    const QString read = text(words, value, 50);
    // Checked before parsing so that a missing offset gets its own sentence: "2024-05-01T10:00:00"
    // stops here, while "2024-05-01T10:00:00+02:00" goes on and is returned as 08:00 UTC.
    static const QRegularExpression zoned(QStringLiteral("(?:Z|[+-][0-9]{2}:[0-9]{2})\\z"));
    if (!zoned.match(read).hasMatch())
        refuse(words.timeOffset);
    const std::optional<IsoDateTime> parsed = parseIsoDateTime(read);
    // A zone is only read after a time of day, so a zoned result has both.
    if (!parsed || !parsed->zoned || !parsed->time.isValid())
        refuse(words.time);
    return parsed->time.toUTC();
}

bool flag(const Words& words, const Json* value)
{
    const std::optional<bool> read = value ? jsonBool(*value) : std::nullopt;
    if (!read)
        refuse(words.flag);
    return *read;
}

QUrl decodedActionUri(const QString& value)
{
    constexpr QStringView invalidPath = u"Invalid native action path.";
    // The checks below work on the decoded text, so encoding a character does not change the
    // outcome: "/a%23b" becomes "/a#b" and is refused for its "#".
    const std::optional<QString> decoded = validation::percentDecodedUtf8(value);
    if (!decoded || validation::hasControlCharacter(*decoded))
        refuse(invalidPath);
    const QUrl uri(*decoded, QUrl::StrictMode);
    if (!uri.isValid() || !decoded->startsWith(u'/') || decoded->startsWith(u"//") || decoded->contains(u'\\')
        || !uri.scheme().isEmpty() || !uri.authority().isEmpty() || uri.hasFragment() || decoded->contains(u'#'))
        refuse(invalidPath);
    return uri;
}

int integer(const Json* value, QStringView sentence, qint64 min, qint64 max)
{
    const std::optional<qint64> read = value ? jsonInt64(*value) : std::nullopt;
    if (!read || *read < min || *read > max)
        refuse(sentence);
    // The cast keeps the value as long as the bounds passed lie within int, as the defaults do.
    return int(*read);
}

} // namespace vantorel::native_hub_json
