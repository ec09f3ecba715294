/*
 * Text goes through the byte overload, whose view points into a UTF-8 temporary that lives until
 * the call ends.
 */
#include "core/digest.h"

#include <QCryptographicHash>

namespace vantorel {

QString sha256Hex(QByteArrayView bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString sha256Hex(QStringView text)
{
    return sha256Hex(QByteArrayView(text.toUtf8()));
}

} // namespace vantorel
