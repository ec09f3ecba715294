#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace vantorel {

/// A cookie as a web view's cookie store holds it.
struct WebCookie
{
    QString name;
    QString value;
    /// The host for a host-only cookie ("app.example.com"), "." and the domain for a cookie
    /// that is sent to every host under it (".example.com").
    QString domain;
    QString path;
    /// Milliseconds since the epoch; none for a cookie that lasts the session.
    std::optional<qint64> expiresMs;
    bool secure = false;
    bool httpOnly = false;

    bool isHostOnly() const { return !domain.startsWith(QLatin1Char('.')); }

    bool operator==(const WebCookie&) const = default;
};

/// What a caller asks a cookie store to set.
struct CookieWrite
{
    QString name;
    QString value;
    /// Empty: a host-only cookie of the address's host. The address's own host without a dot
    /// also gives a host-only cookie; any other domain gives a cookie for that domain and
    /// everything under it, and must contain the address's host.
    QString domain;
    /// Empty: the default path of the address.
    QString path;
    std::optional<qint64> expiresMs;
    /// Seconds from now; when given it decides the expiry, as in a Set-Cookie header.
    std::optional<qint64> maxAgeSeconds;
    bool secure = false;
    bool httpOnly = false;
};

} // namespace vantorel
