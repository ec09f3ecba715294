#pragma once

#include <QString>
#include <QtGlobal>

namespace vantorel {

/// Most PBKDF2 rounds a stored PIN hash may ask for. The platform's hashes use far fewer; a hash
/// above this would hold the keypad for hours, so it is refused unread rather than derived.
inline constexpr qint64 maxDjangoPasswordIterations = 5'000'000;

/// Whether `encoded` is a hash that cannot be checked at all: a "pbkdf2_sha256" hash whose round
/// count lies above maxDjangoPasswordIterations. Such a hash says nothing about the PIN, so it is
/// not a wrong PIN; any other malformed hash is simply one no PIN matches.
bool djangoPasswordTooCostly(const QString& encoded);

/// Whether `password` matches `encoded`, a "pbkdf2_sha256$rounds$salt$key" hash (PBKDF2 over
/// HMAC-SHA256, the key in standard Base64). Anything malformed, and a too costly hash, give
/// false without deriving. Slow by design: never call it on the UI thread.
bool verifyDjangoPassword(const QString& encoded, const QString& password);

} // namespace vantorel
