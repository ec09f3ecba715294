#include "live_map/client/live_map_bootstrap.h"

#include "core/html/html_document.h"
#include "core/origin.h"
#include "core/validation.h"
#include "live_map/client/live_map_exception.h"
#include "platform/cookie_lines.h"
#include "platform/cookie_rules.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrlQuery>

namespace vantorel {

bool LiveMapBootstrap::hasClient(const QString& clientId) const
{
    return std::any_of(clients.cbegin(), clients.cend(),
                       [&](const LiveMapClient& client) { return client.value == clientId; });
}

namespace map_page {

namespace {

// An attribute of a tag's source text: the word, "=", and a value in single or double quotes;
// the first one in the tag counts.
std::optional<QString> tagAttribute(QStringView tag, QStringView name)
{
    const QRegularExpression pattern(
        QStringLiteral("\\b%1\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')").arg(QRegularExpression::escape(name.toString())),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(tag);
    if (!match.hasMatch())
        return std::nullopt;
    return match.capturedStart(1) >= 0 ? match.captured(1) : match.captured(2);
}

QString unescapeEntities(QString text)
{
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    text.replace(QStringLiteral("&#38;"), QStringLiteral("&"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    return text;
}

bool isGoogleKey(QStringView text)
{
    static const QRegularExpression pattern = validation::wholeStringPattern(QStringLiteral("AIza[A-Za-z0-9_-]+"));
    return pattern.match(text).hasMatch();
}

bool onOrigin(const QUrl& url, const QUrl& origin)
{
    return web_origin::sameOrigin(url, origin) && url.userInfo().isEmpty();
}

bool isClientSelectorValid(const HtmlElement& selector, const QUrl& origin)
{
    if (selector.tagName() != u"select" || selector.attribute(u"name") != u"client")
        return false;
    const HtmlElement form = selector.parent();
    if (form.tagName() != u"form" || form.attributeOr(u"method").toLower() != u"post")
        return false;
    const std::optional<QString> action = form.attribute(u"action");
    if (!action)
        return false;
    const QUrl parsed(*action, QUrl::StrictMode);
    if (!parsed.isValid())
        return false;
    const QUrl resolved = origin.resolved(parsed);
    return onOrigin(resolved, origin) && resolved.path() == u"/telematics/set-client/" && !resolved.hasQuery()
        && !resolved.hasFragment();
}

} // namespace

MapScope readMapScope(const HtmlDocument& page, const QUrl& origin)
{
    MapScope scope;
    const std::optional<QString> superuser = page.documentElement().attribute(u"data-superuser");
    const QString flag = superuser ? superuser->trimmed().toLower() : QString();
    if (flag != u"true" && flag != u"false")
        throw LiveMapException(live_map_text::cannotVerifyAccount.toString());
    scope.isSuperuser = flag == u"true";

    const HtmlElement selector = page.elementById(u"client-selector-dropdown");
    if (selector.isNull() || !isClientSelectorValid(selector, origin)) {
        if (scope.isSuperuser)
            throw LiveMapException(live_map_text::cannotLoadClientChoices.toString());
        return scope;
    }
    static const QRegularExpression idPattern = validation::wholeStringPattern(QStringLiteral("[1-9]\\d*"));
    QSet<QString> taken;
    for (const HtmlElement& option : selector.select(u"option")) {
        const QString value = option.attributeOr(u"value");
        if (!idPattern.match(value).hasMatch() || option.hasAttribute(u"disabled") || taken.contains(value))
            continue;
        taken.insert(value);
        scope.clients.append({value, option.text()});
        if (option.hasAttribute(u"selected")) {
            if (scope.selectedClientId)
                throw LiveMapException(live_map_text::cannotVerifySelectedClient.toString());
            scope.selectedClientId = value;
        }
    }
    return scope;
}

std::optional<QString> csrfFromSetCookie(QByteArrayView setCookie, const QUrl& page, qint64 nowMs)
{
    // The lines go through a store as the web view's would: a later line replaces or deletes an
    // earlier one of its slot, and a cookie the browser refuses or would not send is not there.
    QList<WebCookie> store;
    for (const QByteArray& line : QByteArray(setCookie.data(), setCookie.size()).split('\n')) {
        if (const std::optional<CookieWrite> write = cookie_lines::parseSetCookie(QString::fromLatin1(line)))
            cookie_rules::applyWrite(store, *write, page, nowMs);
    }
    for (const WebCookie& cookie : cookie_rules::sentTo(store, page, nowMs)) {
        if (cookie.name != u"csrftoken")
            continue;
        if (cookie.value.isEmpty() || !cookie_lines::isCookieOctets(cookie.value))
            return std::nullopt;
        return cookie.value;
    }
    return std::nullopt;
}

std::optional<QString> csrfFromForm(QStringView html)
{
    static const QRegularExpression input(QStringLiteral("<input\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression token = validation::wholeStringPattern(QStringLiteral("[A-Za-z0-9]+"));
    for (QRegularExpressionMatchIterator it = input.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QStringView tag = match.capturedView(0);
        const std::optional<QString> name = tagAttribute(tag, u"name");
        const std::optional<QString> value = tagAttribute(tag, u"value");
        if (name == u"csrfmiddlewaretoken" && value && token.match(*value).hasMatch())
            return value;
    }
    return std::nullopt;
}

std::optional<QString> mapboxToken(QStringView text)
{
    static const QRegularExpression pattern(QStringLiteral("\\baccessToken\\s*[:=]\\s*(['\"])(pk\\.[^'\"\\s]+)\\1"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(2);
}

QList<QString> scriptSources(QStringView html)
{
    static const QRegularExpression script(QStringLiteral("<script\\b[^>]*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    QList<QString> sources;
    for (QRegularExpressionMatchIterator it = script.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (const std::optional<QString> src = tagAttribute(match.capturedView(0), u"src"))
            sources.append(unescapeEntities(*src));
    }
    return sources;
}

std::optional<QString> googleMapsKeyFromScripts(QStringView html)
{
    for (const QString& src : scriptSources(html)) {
        const QUrl url(src, QUrl::StrictMode);
        if (!url.isValid() || url.scheme() != u"https" || url.host() != googleMapsApiHost || !url.userInfo().isEmpty()
            || url.port(443) != 443 || url.path() != u"/maps/api/js")
            continue;
        const QString key = QUrlQuery(url).queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded);
        if (isGoogleKey(key))
            return key;
    }
    return std::nullopt;
}

std::optional<QString> googleApiKeyAssignment(QStringView script)
{
    static const QRegularExpression pattern(QStringLiteral("\\bGoogleApiKey\\s*=\\s*(['\"])([^'\"\\s]+)\\1"));
    const QRegularExpressionMatch match = pattern.match(script);
    if (!match.hasMatch() || !isGoogleKey(match.capturedView(2)))
        return std::nullopt;
    return match.captured(2);
}

} // namespace map_page

} // namespace vantorel
