#pragma once

#include "platform/web_cookie.h"

#include <QList>
#include <QUrl>

#include <optional>

namespace vantorel {

/// How a browser's cookie store treats cookies: which address sees which cookie, which
/// cookies it refuses to set, and which cookies a deletion names. The real store's mirror and
/// the in-memory store of tests share these rules.
namespace cookie_rules {

/// RFC 6265 domain matching of a request host against a stored cookie domain.
bool domainMatches(const QString& host, const WebCookie& cookie);
/// RFC 6265 path matching of a request path against a cookie path.
bool pathMatches(const QString& requestPath, const QString& cookiePath);
/// The default cookie path of an address: its path up to, not including, the last "/".
QString defaultPath(const QUrl& address);

/// Whether a request to `address` at `nowMs` carries `cookie`.
bool isSentTo(const WebCookie& cookie, const QUrl& address, qint64 nowMs);
/// The cookies of `cookies` that a request to `address` carries, longest path first and
/// otherwise in the order given (oldest first).
QList<WebCookie> sentTo(const QList<WebCookie>& cookies, const QUrl& address, qint64 nowMs);

/// The cookie the store keeps for `write` set from `address` at `nowMs`, or none when a
/// browser refuses it: an address that is not http(s) with a host, a malformed name or
/// value, a domain that does not contain the host, a domain that is a single label or a public
/// suffix (other than the host itself), a secure cookie from plain http, a "__Secure-" name
/// without Secure or a "__Host-" name without Secure, Path "/" and an empty domain, or an
/// expiry that has already passed.
std::optional<WebCookie> storedCookie(const CookieWrite& write, const QUrl& address, qint64 nowMs);

/// Puts `cookie` into `cookies`, a store's cookies in the order they were made, as the web
/// engine orders them: set again with its value, the cookie of the same slot keeps its creation
/// time and so its place among those a request sends; with a new value, or new, it goes last.
void keepInStore(QList<WebCookie>& cookies, const WebCookie& cookie);

/// What `write` from `address` at `nowMs` does to `cookies` as a browser's store: a refused
/// write changes nothing, an expired one deletes the cookie of its slot, any other is kept by
/// keepInStore.
void applyWrite(QList<WebCookie>& cookies, const CookieWrite& write, const QUrl& address, qint64 nowMs);

/// Whether a deletion of (`domain`, `name`, `path`) for `address` names `cookie`. An empty
/// domain stands for the address's host; a domain with a leading "." names that domain
/// cookie only; a domain without it names the host-only cookie of that host and the
/// domain cookie of the same name. An empty path stands for "/".
bool isNamedByRemoval(const WebCookie& cookie, const QString& domain, const QString& name, const QString& path,
                      const QUrl& address);

/// Whether two cookies occupy the same place in a store (same name, domain and path).
bool sameSlot(const WebCookie& a, const WebCookie& b);

} // namespace cookie_rules

} // namespace vantorel
