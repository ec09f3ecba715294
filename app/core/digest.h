#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace vantorel {

/// SHA-256 of `bytes` as 64 lower-case hexadecimal digits.
QString sha256Hex(QByteArrayView bytes);
/// SHA-256 of the UTF-8 bytes of `text` as 64 lower-case hexadecimal digits.
QString sha256Hex(QStringView text);

} // namespace vantorel
