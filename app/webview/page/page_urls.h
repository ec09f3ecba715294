#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace vantorel {

class NativeMapTabRequest;

/// The classes of addresses that decide where a page's navigation goes. "Normalised path"
/// means the path with "/" appended when it does not end with one.
namespace page_urls {

/// The path of `address` with a trailing "/" added when missing.
QString normalisedPath(const QUrl& address);
/// Same scheme, host and port as the platform origin and no user info.
bool isPlatformUrl(const QUrl& address);
/// The sign-in callback scheme, or a platform page of the app's own sign-in ("/app-login/",
/// "/app-exchange/", "/app-callback/").
bool isPrimaryAuthenticationUrl(const QUrl& address);
/// A platform page whose path is "/login" or begins "/login/".
bool isPlatformLoginUrl(const QUrl& address);
/// The platform's sign-out page "/app-logout/".
bool isSignOutUrl(const QUrl& address);
bool isAccountDeletedUrl(const QUrl& address);
bool isAppHomeUrl(const QUrl& address);
/// Normalised path "/app/offline-prestarts/" (only platform addresses are asked).
bool isOfflinePrestartUrl(const QUrl& address);
/// The exchange page "/app-exchange/" of the platform.
bool isExchangePath(const QUrl& address);
/// "about:blank".
bool isAboutBlank(const QUrl& address);

/// The notification hub's entry "/native-hub/notifications/" of `origin`, exactly: the text
/// parses with an authority, the origin is http(s), scheme, host and port match, neither has
/// user info, no query and no fragment (not even an empty one), and the text ends with the path.
bool isNativeNotificationsEntry(const QString& urlText, const QUrl& origin);

/// The plain live map: the platform origin's scheme, host and port, no user info, the path
/// "/map" or "/map/", no query and no fragment.
bool isPlainMapUrl(const QUrl& address);

} // namespace page_urls
} // namespace vantorel
