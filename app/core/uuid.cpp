/*
 * Makes lower-case UUID texts through QUuid and checks the shape of a given text unit by unit,
 * whatever its version digit says.
 */
#include "core/uuid.h"

#include <QUuid>

namespace vantorel {

QString uuidV4()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

QString uuidV5Url(QStringView name)
{
    static const QUuid urlNamespace(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));
    return QUuid::createUuidV5(urlNamespace, name.toUtf8()).toString(QUuid::WithoutBraces).toLower();
}

bool isUuidText(QStringView text)
{
    if (text.size() != 36)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // The groups hold 8, 4, 4, 4 and 12 digits, which puts the hyphens at indexes 8, 13, 18
        // and 23.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return false;
        } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            return false;
        }
    }
    return true;
}

} // namespace vantorel
