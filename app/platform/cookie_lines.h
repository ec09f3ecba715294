#pragma once

#include "platform/web_cookie.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace vantorel {

/// Readers of the cookie lines of HTTP: a reply's Set-Cookie line and a request's Cookie line,
/// read the way a browser reads them (RFC 6265), so that a name, a value or an attribute is
/// never taken from inside another one.
namespace cookie_lines {

/// One name and value of a Cookie line.
struct CookiePair
{
    QString name;
    QString value;

    bool operator==(const CookiePair&) const = default;
};

/// What one Set-Cookie line asks a store to set: the name and value before the first ";", and
/// the attributes after it (Expires, Max-Age, Domain, Path, Secure, HttpOnly; others are
/// ignored; the last of a kind counts). None when a browser ignores the whole line: no "=" before
/// the first ";", or an empty name. Whether a store keeps the cookie is cookie_rules' question.
std::optional<CookieWrite> parseSetCookie(QStringView line);

/// The pairs of a Cookie line ("a=1; b=2") in order; a piece without "=" or with an empty name
/// is skipped.
QList<CookiePair> parseCookie(QStringView line);

/// A cookie date (Expires) in milliseconds since the epoch, read by the browser's lenient
/// rules ("Wed, 21 Oct 2015 07:28:00 GMT", "Wednesday, 21-Oct-15 07:28:00 GMT"…); none when a
/// part is missing or out of range.
std::optional<qint64> parseCookieDate(QStringView text);

/// Whether every character of `value` may stand in a cookie value unquoted: visible ASCII
/// except '"', ',', ';' and '\\'.
bool isCookieOctets(QStringView value);

} // namespace cookie_lines

} // namespace vantorel
