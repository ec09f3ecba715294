/*
 * Decides which cookies a store accepts, replaces, deletes and sends, working on a plain list that
 * the caller owns. A write goes through applyWrite, which has storedCookie check it and build the
 * stored form, then changes the list through keepInStore or a removal; sameSlot tells which held
 * cookie it meets. A request goes through sentTo, which filters with isSentTo and sorts the
 * result. Time comes in as `nowMs` in milliseconds, and this code reads no clock itself. The order
 * of the list carries meaning, so callers must keep it between calls.
 */
#include "platform/cookie_rules.h"

#include <QHostAddress>
#include <QNetworkCookie>
#include <QNetworkCookieJar>

#include <algorithm>

namespace vantorel::cookie_rules {

namespace {

bool isHttp(const QUrl& address)
{
    const QString scheme = address.scheme();
    return address.isValid() && !address.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Cookie names are tokens; values may not end the attribute list or carry control characters.
bool isValidName(const QString& name)
{
    if (name.isEmpty())
        return false;
    static const QString separators = QStringLiteral("()<>@,;:\\\"/[]?={} \t");
    return std::all_of(name.cbegin(), name.cend(),
                       [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f && !separators.contains(c); });
}

// Wider than isCookieOctets: spaces, quotes, commas and non-ASCII text pass, while a tab, a line
// break or ";" does not.
bool isValidValue(const QString& value)
{
    return std::all_of(value.cbegin(), value.cend(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() != 0x7f && c != QLatin1Char(';'); });
}

QString bareDomain(const QString& domain)
{
    return domain.startsWith(QLatin1Char('.')) ? domain.mid(1) : domain;
}

bool hostIsUnder(const QString& host, const QString& domain)
{
    // The added dot keeps the match on whole labels: "a.example.com" is under "example.com",
    // "badexample.com" is not.
    return host == domain || host.endsWith(QLatin1Char('.') + domain);
}

// Qt's cookie jar knows the public suffixes ("com.au", "github.io"); its check is only
// reachable from a subclass.
class PublicSuffixCheck : public QNetworkCookieJar
{
public:
    bool allowsDomainCookie(const QString& domain, const QString& host) const
    {
        QNetworkCookie probe(QByteArrayLiteral("n"), QByteArrayLiteral("v"));
        probe.setDomain(QLatin1Char('.') + domain);
        QUrl address;
        address.setScheme(QStringLiteral("https"));
        address.setHost(host);
        address.setPath(QStringLiteral("/"));
        return validateCookie(probe, address);
    }
};

// A cookie for a whole domain needs a registrable domain above a named host: never a single
// label ("test"), a public suffix or part of an IP address.
bool mayCoverDomain(const QString& domain, const QString& host)
{
    if (!domain.contains(QLatin1Char('.')) || !QHostAddress(host).isNull())
        return false;
    const PublicSuffixCheck suffixes;
    return suffixes.allowsDomainCookie(domain, host);
}

// Names that carry their own rules: "__Secure-" only on a secure cookie, "__Host-" also only
// host-only and for the whole host.
bool keepsPrefixRules(const CookieWrite& write)
{
    if (write.name.startsWith(QLatin1String("__Secure-")))
        return write.secure;
    // The path must be given as "/" in the write itself; one left empty fails even where
    // defaultPath would give "/".
    if (write.name.startsWith(QLatin1String("__Host-")))
        return write.secure && write.domain.isEmpty() && write.path == QLatin1String("/");
    return true;
}

} // namespace

bool domainMatches(const QString& host, const WebCookie& cookie)
{
    const QString requestHost = host.toLower();
    const QString domain = cookie.domain.toLower();
    if (cookie.isHostOnly())
        return requestHost == domain;
    return hostIsUnder(requestHost, bareDomain(domain));
}

bool pathMatches(const QString& requestPath, const QString& cookiePath)
{
    const QString path = requestPath.isEmpty() ? QStringLiteral("/") : requestPath;
    if (path == cookiePath)
        return true;
    if (!path.startsWith(cookiePath))
        return false;
    // `path` starts with `cookiePath` and differs from it, so it is longer and at() stays in
    // range. "/docs" covers "/docs/a" but not "/docsets".
    return cookiePath.endsWith(QLatin1Char('/')) || path.at(cookiePath.size()) == QLatin1Char('/');
}

QString defaultPath(const QUrl& address)
{
    const QString path = address.path();
    if (!path.startsWith(QLatin1Char('/')))
        return QStringLiteral("/");
    const qsizetype last = path.lastIndexOf(QLatin1Char('/'));
    // "/a/b" gives "/a"; "/a" has its only slash at 0 and would give an empty path without this.
    if (last <= 0)
        return QStringLiteral("/");
    return path.left(last);
}

bool isSentTo(const WebCookie& cookie, const QUrl& address, qint64 nowMs)
{
    if (!isHttp(address))
        return false;
    // A cookie is gone at the very millisecond of its expiry; one without an expiry is not held
    // back here.
    if (cookie.expiresMs && *cookie.expiresMs <= nowMs)
        return false;
    if (cookie.secure && address.scheme() != QLatin1String("https"))
        return false;
    return domainMatches(address.host(), cookie) && pathMatches(address.path(), cookie.path);
}

QList<WebCookie> sentTo(const QList<WebCookie>& cookies, const QUrl& address, qint64 nowMs)
{
    QList<WebCookie> sent;
    for (const WebCookie& cookie : cookies) {
        if (isSentTo(cookie, address, nowMs))
            sent << cookie;
    }
    std::stable_sort(sent.begin(), sent.end(),
                     [](const WebCookie& a, const WebCookie& b) { return a.path.size() > b.path.size(); });
    return sent;
}

std::optional<WebCookie> storedCookie(const CookieWrite& write, const QUrl& address, qint64 nowMs)
{
    if (!isHttp(address) || !isValidName(write.name) || !isValidValue(write.value))
        return std::nullopt;
    const bool https = address.scheme() == QLatin1String("https");
    if ((write.secure && !https) || !keepsPrefixRules(write))
        return std::nullopt;

    const QString host = address.host().toLower();
    WebCookie cookie;
    cookie.name = write.name;
    cookie.value = write.value;
    const QString requested = write.domain.toLower();
    if (requested.isEmpty() || requested == host) {
        cookie.domain = host;
    } else {
        const QString domain = bareDomain(requested);
        if (domain.isEmpty() || !hostIsUnder(host, domain) || !mayCoverDomain(domain, host))
            return std::nullopt;
        // The leading dot sets this apart from a cookie kept for the host alone; sameSlot and
        // isNamedByRemoval tell the two by it.
        cookie.domain = QLatin1Char('.') + domain;
    }
    cookie.path = write.path.startsWith(QLatin1Char('/')) ? write.path : defaultPath(address);
    // Max-Age wins over Expires. With `nowMs` 1000, a Max-Age of 60 gives 61000, and 0 gives 1000,
    // which the check below counts as passed. With neither, the cookie has no expiry.
    if (write.maxAgeSeconds)
        cookie.expiresMs = nowMs + *write.maxAgeSeconds * 1000;
    else
        cookie.expiresMs = write.expiresMs;
    if (cookie.expiresMs && *cookie.expiresMs <= nowMs)
        return std::nullopt;
    cookie.secure = write.secure;
    cookie.httpOnly = write.httpOnly;
    return cookie;
}

void keepInStore(QList<WebCookie>& cookies, const WebCookie& cookie)
{
    const auto held =
        std::find_if(cookies.begin(), cookies.end(), [&](const WebCookie& other) { return sameSlot(other, cookie); });
    if (held != cookies.end() && held->value == cookie.value) {
        *held = cookie;
        return;
    }
    if (held != cookies.end())
        cookies.erase(held);
    cookies.append(cookie);
}

void applyWrite(QList<WebCookie>& cookies, const CookieWrite& write, const QUrl& address, qint64 nowMs)
{
    // The copy without a lifetime shows whether the write is acceptable at all and which slot it
    // names. If it passes and the write itself does not, only the expiry can be the reason, so the
    // held cookie is deleted.
    CookieWrite lasting = write;
    lasting.expiresMs.reset();
    lasting.maxAgeSeconds.reset();
    const std::optional<WebCookie> slot = storedCookie(lasting, address, nowMs);
    if (!slot)
        return;
    if (const std::optional<WebCookie> kept = storedCookie(write, address, nowMs))
        keepInStore(cookies, *kept);
    else
        cookies.removeIf([&](const WebCookie& held) { return sameSlot(held, *slot); });
}

bool isNamedByRemoval(const WebCookie& cookie, const QString& domain, const QString& name, const QString& path,
                      const QUrl& address)
{
    if (cookie.name != name)
        return false;
    const QString wantedPath = path.isEmpty() ? QStringLiteral("/") : path;
    // Paths must be equal here, not just matching: a deletion for "/" leaves a cookie at "/docs"
    // alone.
    if (cookie.path != wantedPath)
        return false;
    const QString wanted = (domain.isEmpty() ? address.host() : domain).toLower();
    const QString stored = cookie.domain.toLower();
    if (wanted.startsWith(QLatin1Char('.')))
        return stored == wanted;
    return stored == wanted || stored == QLatin1Char('.') + wanted;
}

// ".example.com" and "example.com" are different slots, so both can be held at once. Name and path
// are compared with case, the domain without.
bool sameSlot(const WebCookie& a, const WebCookie& b)
{
    return a.name == b.name && a.path == b.path && a.domain.compare(b.domain, Qt::CaseInsensitive) == 0;
}

} // namespace vantorel::cookie_rules
