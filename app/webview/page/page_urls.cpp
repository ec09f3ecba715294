/*
 * Sorts addresses into the classes that navigation branches on, using stateless tests of scheme,
 * origin and path. The platform tests ask isPlatformUrl first and then compare the path, either as
 * given or through normalisedPath, which makes the trailing slash optional. The notification entry
 * and the plain map are matched more strictly and also refuse user info, a query and a fragment.
 */
#include "webview/page/page_urls.h"

#include "config.h"
#include "core/origin.h"

namespace vantorel::page_urls {

namespace {

bool platformPathIs(const QUrl& address, QLatin1String path)
{
    return isPlatformUrl(address) && normalisedPath(address) == path;
}

} // namespace

QString normalisedPath(const QUrl& address)
{
    // "/app/home" and "/app/home/" both give "/app/home/", and an empty path gives "/".
    QString path = address.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

bool isPlatformUrl(const QUrl& address)
{
    return VantorelConfig::isPlatformUrl(address);
}

bool isPrimaryAuthenticationUrl(const QUrl& address)
{
    // The callback scheme is accepted on its own, so host and path play no part for it.
    if (VantorelConfig::isAuthCallbackScheme(address.scheme()))
        return true;
    if (!isPlatformUrl(address))
        return false;
    const QString path = normalisedPath(address);
    return path == QLatin1String("/app-login/") || path == QLatin1String("/app-exchange/")
        || path == QLatin1String("/app-callback/");
}

bool isPlatformLoginUrl(const QUrl& address)
{
    if (!isPlatformUrl(address))
        return false;
    const QString path = address.path();
    // The slash in the prefix keeps a path such as "/login-help" out.
    return path == QLatin1String("/login") || path.startsWith(QLatin1String("/login/"));
}

bool isSignOutUrl(const QUrl& address)
{
    // The path is compared as given, so "/app-logout" without its slash does not match.
    return isPlatformUrl(address) && address.path() == QLatin1String("/app-logout/");
}

bool isAccountDeletedUrl(const QUrl& address)
{
    return platformPathIs(address, QLatin1String("/account-deleted/"));
}

bool isAppHomeUrl(const QUrl& address)
{
    return platformPathIs(address, QLatin1String("/app/home/"));
}

bool isOfflinePrestartUrl(const QUrl& address)
{
    return normalisedPath(address) == QLatin1String("/app/offline-prestarts/");
}

bool isExchangePath(const QUrl& address)
{
    return isPlatformUrl(address) && address.path() == QLatin1String("/app-exchange/");
}

bool isAboutBlank(const QUrl& address)
{
    return address.scheme() == QLatin1String("about") && address.path() == QLatin1String("blank");
}

bool isNativeNotificationsEntry(const QString& urlText, const QUrl& origin)
{
    static const QLatin1String entryPath("/native-hub/notifications/");
    // Strict mode rejects malformed text instead of repairing it.
    const QUrl url(urlText, QUrl::StrictMode);
    if (!url.isValid() || url.authority().isEmpty() || url.host().isEmpty())
        return false;
    if (origin.scheme() != QLatin1String("https") && origin.scheme() != QLatin1String("http"))
        return false;
    if (!web_origin::sameOrigin(url, origin) || !url.userInfo().isEmpty() || !origin.userInfo().isEmpty())
        return false;
    // path() decodes escapes, so "/%6Eative-hub/notifications/" would pass the first comparison;
    // the test on the raw text turns it down.
    return url.path() == entryPath && !url.hasQuery() && !url.hasFragment() && urlText.endsWith(entryPath);
}

bool isPlainMapUrl(const QUrl& address)
{
    const QUrl origin = VantorelConfig::homeUrl();
    if (!web_origin::sameOrigin(address, origin) || !address.userInfo().isEmpty())
        return false;
    const QString path = address.path();
    return (path == QLatin1String("/map") || path == QLatin1String("/map/")) && !address.hasQuery()
        && !address.hasFragment();
}

} // namespace vantorel::page_urls
