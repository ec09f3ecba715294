/*
 * Turns one saved tab into JSON and back, and separately decides which page addresses may be kept.
 * fromJson() checks form and size and throws at the first bad field, while savedTabUrlIsAllowed()
 * answers false. Neither calls the other, so code that reads a tab has to apply the address rule
 * itself before opening the page. That rule goes from origin and length to path, query and
 * fragment, and judges the last three on decoded text, so that an encoded spelling meets the same
 * checks as a plain one.
 */
#include "desktop/saved_tab_entry.h"

#include "config.h"
#include "core/validation.h"
#include "desktop/workspace_format_exception.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace vantorel {

namespace {

// Every failure ends in the same exception, which names only the label and not the text. The limit
// counts UTF-16 units. Trimming serves the blank test alone: " a " passes and keeps its spaces.
QString savedText(const Json& object, const char* key, int limit, const QString& label)
{
    const Json* value = jsonMember(object, key);
    const std::optional<QString> text = value ? jsonString(*value) : std::nullopt;
    if (!text || text->trimmed().isEmpty() || text->size() > limit || validation::hasControlCharacter(*text))
        throw WorkspaceFormatException(("Invalid saved " + label + ".").toStdString());
    return *text;
}

std::optional<QString> decodeRepeatedly(QString text)
{
    // Stops once a pass changes nothing: "%2574oken" becomes "%74oken", then "token", and the
    // third pass ends the loop. After four passes the text is returned even if it could be decoded
    // further.
    for (int i = 0; i < 4; ++i) {
        const std::optional<QString> next = validation::percentDecodedUtf8(text);
        if (!next)
            return std::nullopt;
        if (*next == text)
            break;
        text = *next;
    }
    return text;
}

bool hasUnsafeCharacter(const QString& text)
{
    for (const QChar c : text)
        if (c == QLatin1Char('\\') || c.unicode() <= 0x20 || c.unicode() == 0x7F)
            return true;
    return false;
}

bool isSecretName(const QString& rawName)
{
    const std::optional<QString> decoded = decodeRepeatedly(rawName);
    // A name that cannot be decoded counts as secret, so the address is refused rather than let
    // through unread.
    if (!decoded)
        return true;
    // Dropping separators lets one pattern cover many spellings: "api_key" and "Api-Key" both
    // become "apikey".
    QString name;
    for (const QChar c : decoded->toLower())
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            name.append(c);
    // The first row matches anywhere in the name. The second is anchored, because its words are
    // too common inside others: "code" is refused but "postcode" is not.
    static const QRegularExpression secret(QStringLiteral(
        "token|password|ticket|session|secret|signature|authorization|csrf|credential|oauth|verifier|apikey|appkey"
        "|^auth$|^code$|^jwt$|^key$|^xamz"));
    return secret.match(name).hasMatch();
}

// Splits a raw query into decoded (name, value) pairs; "+" reads as a space.
std::optional<QList<std::pair<QString, QString>>> queryPairs(const QString& raw)
{
    QList<std::pair<QString, QString>> out;
    if (raw.isEmpty())
        return out;
    for (const QString& piece : raw.split(QLatin1Char('&'))) {
        if (piece.isEmpty())
            continue;
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        QString name = eq < 0 ? piece : piece.left(eq);
        QString value = eq < 0 ? QString() : piece.mid(eq + 1);
        // This comes before percent decoding, so an encoded plus stays a plus: "a%2Bb+c" gives
        // "a+b c".
        name.replace(QLatin1Char('+'), QLatin1Char(' '));
        value.replace(QLatin1Char('+'), QLatin1Char(' '));
        const auto n = validation::percentDecodedUtf8(name);
        const auto v = validation::percentDecodedUtf8(value);
        if (!n || !v)
            return std::nullopt;
        out.append({*n, *v});
    }
    return out;
}

bool queryNamesAreSafe(const QString& rawQuery, bool checkNested)
{
    const auto pairs = queryPairs(rawQuery);
    if (!pairs)
        return false;
    for (const auto& [name, value] : *pairs) {
        if (isSecretName(name))
            return false;
        // A value may itself be an address with a query: "next=/p?token=1" is refused for the
        // inner name. The inner call passes false, which limits this to one level.
        if (checkNested) {
            const QUrl nested(value, QUrl::StrictMode);
            if (nested.isValid() && nested.hasQuery() && !queryNamesAreSafe(nested.query(QUrl::FullyEncoded), false))
                return false;
        }
    }
    return true;
}

} // namespace

SavedTabEntry SavedTabEntry::fromJson(const Json& json)
{
    if (!json.is_object())
        throw WorkspaceFormatException("Invalid saved tab data.");
    SavedTabEntry entry;
    const QString urlText = savedText(json, "url", 8192, QStringLiteral("page address"));
    // A missing member and a null both leave the field unset; a value that is present must be a
    // whole number from 1 up.
    if (const Json* user = jsonMember(json, "target_website_user_id"); user && !user->is_null()) {
        const std::optional<qint64> id = jsonInt64(*user);
        if (!id || *id < 1)
            throw WorkspaceFormatException("Invalid saved tab identity.");
        entry.targetWebsiteUserId = id;
    }
    if (const Json* colour = jsonMember(json, "colour"); colour && !colour->is_null()) {
        const std::optional<qint64> value = jsonInt64(*colour);
        // The range is that of quint32, so the cast below loses nothing. Zero is a valid colour
        // and differs from an unset one.
        if (!value || *value < 0 || *value > 0xFFFFFFFFLL)
            throw WorkspaceFormatException("Invalid saved tab identity.");
        entry.colour = quint32(*value);
    }
    entry.id = savedText(json, "id", 128, QStringLiteral("tab identifier"));
    entry.title = savedText(json, "title", 512, QStringLiteral("tab title"));
    entry.url = QUrl(urlText, QUrl::StrictMode);
    if (!entry.url.isValid())
        throw WorkspaceFormatException("Invalid saved page address.");
    if (const Json* name = jsonMember(json, "user_name"); name && !name->is_null())
        entry.userName = savedText(json, "user_name", 512, QStringLiteral("user name"));
    return entry;
}

// Unset fields are left out instead of written as null; fromJson() reads both the same way.
Json SavedTabEntry::toJson() const
{
    Json json = Json::object();
    json["id"] = jsonText(id);
    json["title"] = jsonText(title);
    json["url"] = jsonText(url.toString(QUrl::FullyEncoded));
    if (targetWebsiteUserId)
        json["target_website_user_id"] = *targetWebsiteUserId;
    if (userName)
        json["user_name"] = jsonText(*userName);
    if (colour)
        json["colour"] = qint64(*colour);
    return json;
}

bool savedTabUrlIsAllowed(const QUrl& url, const QUrl& origin)
{
    if (!VantorelConfig::isAllowedPlatformOrigin(url) || !VantorelConfig::isAllowedPlatformOrigin(origin))
        return false;
    if (url.host().isEmpty() || origin.host().isEmpty() || !url.userInfo().isEmpty() || !origin.userInfo().isEmpty())
        return false;
    // Port 443 stands in for a missing one, so an address that spells it out matches an origin
    // that does not.
    if (url.scheme() != origin.scheme() || url.host().compare(origin.host(), Qt::CaseInsensitive) != 0
        || url.port(443) != origin.port(443))
        return false;
    // Measured in the encoding toJson() writes, with the limit fromJson() reads by, so an accepted
    // address can be read back.
    if (url.toString(QUrl::FullyEncoded).size() > 8192)
        return false;

    const std::optional<QString> decodedPath = validation::repeatedlyDecodedLowerCase(url.path(QUrl::FullyEncoded));
    // A percent sign that is left after decoding refuses the path, whether it is literal or one
    // more layer of encoding.
    if (!decodedPath || hasUnsafeCharacter(*decodedPath) || decodedPath->contains(QLatin1Char('%')))
        return false;
    for (const QString& segment : decodedPath->split(QLatin1Char('/')))
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    // The words must fill a path segment, apart from parts joined by "-" or "_": "/login" and
    // "/my-login-page" are blocked, "/loginhelp" is not.
    static const QRegularExpression blocked(QStringLiteral(
        "(^|/)(?:api|app|kiosk|share|oauth2?|auth|accounts?|login|logout|sign[_-]?in|sign[_-]?out"
        "|super_user_switch_login|app-login|app-logout|app-callback|app-exchange|app-isolated-session|app-session"
        "|password[^/]*|reset[_-]?password|change[_-]?password"
        "|(?:[^/]*[-_])?(?:login|logout|password|token|callback|exchange)(?:[-_][^/]*)?"
        "|(?:delete|remove|switch)[_-][^/]*)(/|$)"));
    if (blocked.match(*decodedPath).hasMatch() || decodedPath->startsWith(QLatin1String("/quote/trial/")))
        return false;

    if (url.hasQuery() && !queryNamesAreSafe(url.query(QUrl::FullyEncoded), true))
        return false;

    // The fragment is read like a query, since sign-in answers can carry their values there:
    // "access_token=1" is refused, while a plain anchor such as "section" is just a name without a
    // value.
    if (url.hasFragment()) {
        const std::optional<QString> fragment = validation::percentDecodedUtf8(url.fragment(QUrl::FullyEncoded));
        if (!fragment || hasUnsafeCharacter(*fragment))
            return false;
        if (!queryNamesAreSafe(*fragment, false))
            return false;
    }
    return true;
}

bool isSaveableTabUrl(const QUrl& url)
{
    return savedTabUrlIsAllowed(url, QUrl(VantorelConfig::platformOrigin()));
}

} // namespace vantorel
