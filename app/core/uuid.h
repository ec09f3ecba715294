#pragma once

#include <QString>
#include <QStringView>

namespace vantorel {

/// A new random (version 4) UUID in its lower-case text form without braces.
QString uuidV4();
/// The version-5 (SHA-1, name-based) UUID of the UTF-8 bytes of `name` in the RFC 4122 URL
/// namespace 6ba7b811-9dad-11d1-80b4-00c04fd430c8, lower-case, without braces.
QString uuidV5Url(QStringView name);
/// True for the 36-character lower- or upper-case hyphenated text form of any UUID.
bool isUuidText(QStringView text);

} // namespace vantorel
