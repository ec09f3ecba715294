/*
 * Turns scanned text into one account-search query by trying three readings in order: a pre-start
 * link, a sticker text, then plain text. scannedSearchQuery picks the reading; queryValues pulls
 * the id out of a link, and stickerQuery puts both a link's id and a sticker text into one form.
 * Once a link carries an id or the text looks like a sticker, a bad number gives no query instead
 * of falling back to plain text.
 */
#include "native_hub/scanned_search_query.h"

#include "core/validation.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace vantorel {

namespace {

bool hasScanControl(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return u <= 0x1f || (u >= 0x7f && u <= 0x9f);
    });
}

QString withoutWhiteSpace(const QString& text)
{
    QString compact;
    compact.reserve(text.size());
    for (const QChar c : text)
        if (!c.isSpace())
            compact.append(c);
    return compact;
}

/// "VQX" and the sticker's significant digits, one to nine of them.
std::optional<QString> stickerQuery(const QString& value)
{
    if (hasScanControl(value))
        return std::nullopt;
    const QString compact = withoutWhiteSpace(value).toUpper();
    static const QRegularExpression sticker = validation::wholeStringPattern(QStringLiteral("(?:VQX)?[0-9]+"));
    if (!sticker.match(compact).hasMatch())
        return std::nullopt;
    QStringView digits(compact);
    if (digits.startsWith(u"VQX"))
        digits = digits.mid(3);
    // Leading zeros are not significant: VQX0042 becomes VQX42, while VQX000 leaves nothing and is
    // refused.
    while (digits.startsWith(u'0'))
        digits = digits.mid(1);
    if (digits.isEmpty() || digits.size() > 9)
        return std::nullopt;
    return QStringLiteral("VQX") + digits.toString();
}

bool isPrestartLinkPath(const QString& path)
{
    return path == u"/pre-start" || path == u"/pre-start/" || path == u"/pre-start-perform"
           || path == u"/pre-start-perform/";
}

/// The decoded values of `name` in the query of `link` as written; none when the query does not
/// decode (the parsed URL would have mended a broken escape).
std::optional<QStringList> queryValues(const QString& link, const QString& name)
{
    const qsizetype mark = link.indexOf(u'?');
    if (mark < 0)
        return QStringList();
    const QString query = link.mid(mark + 1).section(u'#', 0, 0);
    QStringList values;
    for (const QString& item : query.split(u'&')) {
        const qsizetype equals = item.indexOf(u'=');
        const QString rawName = equals < 0 ? item : item.left(equals);
        const QString rawValue = equals < 0 ? QString() : item.mid(equals + 1);
        // Plus signs become spaces before percent decoding, so that an encoded %2B still comes out
        // as a plus.
        const std::optional<QString> decodedName = validation::percentDecodedUtf8(QString(rawName).replace(u'+', u' '));
        const std::optional<QString> decodedValue =
            validation::percentDecodedUtf8(QString(rawValue).replace(u'+', u' '));
        if (!decodedName || !decodedValue)
            return std::nullopt;
        if (*decodedName == name)
            values.append(*decodedValue);
    }
    return values;
}

} // namespace

std::optional<QString> scannedSearchQuery(const QString& text)
{
    // Checked before trimming, which would silently drop a trailing line break and let such a scan
    // through.
    if (hasScanControl(text))
        return std::nullopt;
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed);
    if (url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.authority().isEmpty()
        && !url.host().isEmpty() && isPrestartLinkPath(url.path())) {
        const std::optional<QStringList> ids = queryValues(trimmed, QStringLiteral("pre_start_id"));
        if (!ids)
            return std::nullopt;
        // Two ids are ambiguous and give none; a link without the id goes on to the readings
        // below.
        if (!ids->isEmpty())
            return ids->size() == 1 ? stickerQuery(ids->first()) : std::nullopt;
    }
    // The prefix is required here although stickerQuery takes bare digits: pre_start_id=0123 gives
    // VQX123, but a scan of 0123 stays the text 0123.
    static const QRegularExpression sticker = validation::wholeStringPattern(
        QStringLiteral("VQX[0-9]+"), QRegularExpression::CaseInsensitiveOption);
    const QString compact = withoutWhiteSpace(trimmed);
    if (sticker.match(compact).hasMatch())
        return stickerQuery(compact);
    if (trimmed.size() >= 2 && trimmed.size() <= 120)
        return trimmed;
    return std::nullopt;
}

} // namespace vantorel
