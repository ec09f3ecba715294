/*
 * Turns a web address of the platform's map page into a native map request, or into nothing when
 * any part of it is unexpected. Both link forms pass the same origin and path check, then a strict
 * query reader with their own list of allowed names, then the identifier check. One failing step
 * refuses the whole link, so a half-read request is never returned.
 */
#include "webview/native_map_link.h"

#include "core/origin.h"
#include "core/validation.h"

#include <QHash>
#include <QSet>

namespace vantorel {

namespace {

bool sameOriginMapPath(const QUrl& url, const QUrl& origin)
{
    const QString scheme = url.scheme();
    if (!url.isValid() || url.authority().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) || scheme != origin.scheme())
        return false;
    if (url.host().isEmpty() || !web_origin::sameOrigin(url, origin))
        return false;
    if (!url.userInfo().isEmpty() || !origin.userInfo().isEmpty())
        return false;
    // The whole path must match, so "/map" and "/map/12" are both refused.
    if (url.path(QUrl::FullyEncoded) != QLatin1String("/map/"))
        return false;
    if (url.hasFragment())
        return false;
    return url.hasQuery() && !url.query(QUrl::FullyEncoded).isEmpty();
}

// Decodes one query component: percent escapes as UTF-8 and "+" as a space.
std::optional<QString> decodeComponent(QString text)
{
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    return validation::percentDecodedUtf8(text);
}

// Splitting comes before decoding, so an escaped "&" or "=" stays part of its value. Unknown names
// refuse the link instead of being skipped.
std::optional<QHash<QString, QString>> readQuery(const QUrl& url, const QSet<QString>& allowed)
{
    QHash<QString, QString> values;
    for (const QString& piece : url.query(QUrl::FullyEncoded).split(QLatin1Char('&'))) {
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        // Refuses a piece with no "=" (-1) or no name (0), which includes the empty piece left by
        // a trailing "&".
        if (eq < 1)
            return std::nullopt;
        const auto name = decodeComponent(piece.left(eq));
        const auto value = decodeComponent(piece.mid(eq + 1));
        // Duplicates are compared by decoded name, so two spellings of one name still collide.
        if (!name || !value || !allowed.contains(*name) || values.contains(*name))
            return std::nullopt;
        values.insert(*name, *value);
    }
    return values;
}

// 1 to 10 digits with a value from 1 to 2147483647, in canonical decimal form.
std::optional<QString> identifier(const QString& text)
{
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    // Ten digits at most reach this point, so the conversion cannot overflow: "9999999999" fits
    // and then fails the range, while "0042" comes out as "42".
    const qint64 value = text.toLongLong();
    if (value < 1 || value > 2147483647)
        return std::nullopt;
    return QString::number(value);
}

} // namespace

std::optional<NativeMapTabRequest> nativeAssetMapRequestFromWebUrl(const QUrl& url, const QUrl& platformOrigin)
{
    if (!sameOriginMapPath(url, platformOrigin))
        return std::nullopt;
    const auto query = readQuery(url, {QStringLiteral("asset_id"), QStringLiteral("client_id")});
    if (!query || !query->contains(QStringLiteral("asset_id")))
        return std::nullopt;
    NativeMapTabRequest request;
    request.assetId = identifier(query->value(QStringLiteral("asset_id")));
    if (!request.assetId)
        return std::nullopt;
    // A client is optional here, but a malformed one refuses the link rather than being dropped.
    if (query->contains(QStringLiteral("client_id"))) {
        request.clientId = identifier(query->value(QStringLiteral("client_id")));
        if (!request.clientId)
            return std::nullopt;
    }
    return request;
}

std::optional<NativeMapTabRequest> nativeSiteMapRequestFromWebUrl(const QUrl& url, const QUrl& platformOrigin)
{
    if (!sameOriginMapPath(url, platformOrigin))
        return std::nullopt;
    const auto query = readQuery(url, {QStringLiteral("site"), QStringLiteral("client_id")});
    if (!query || !query->contains(QStringLiteral("site")) || !query->contains(QStringLiteral("client_id")))
        return std::nullopt;
    NativeMapTabRequest request;
    request.siteId = identifier(query->value(QStringLiteral("site")));
    request.clientId = identifier(query->value(QStringLiteral("client_id")));
    if (!request.siteId || !request.clientId)
        return std::nullopt;
    // The map view holds only the client; everything else stays at the view's defaults.
    request.view = Json{{"client_id", request.clientId->toStdString()}};
    return request;
}

std::optional<NativeMapTabRequest> nativeMapRequestFromWebUrl(const QUrl& url, const QUrl& platformOrigin)
{
    // The order cannot change the result, since each form refuses the other's key:
    // "site=4&client_id=9" fails here on "site" and is read by the second form.
    if (auto asset = nativeAssetMapRequestFromWebUrl(url, platformOrigin))
        return asset;
    return nativeSiteMapRequestFromWebUrl(url, platformOrigin);
}

} // namespace vantorel
