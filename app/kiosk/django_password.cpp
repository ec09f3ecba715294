#include "kiosk/django_password.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/evp.h>

#include <algorithm>
#include <limits>
#include <optional>

namespace vantorel {

namespace {

struct DjangoPasswordHash
{
    qint64 iterations = 0;
    QByteArray salt;
    QByteArray key;
};

/// The round count of a "pbkdf2_sha256" hash of four fields; none when the shape is wrong.
std::optional<qint64> djangoPasswordIterations(const QStringList& fields)
{
    if (fields.size() != 4 || fields.at(0) != QLatin1String("pbkdf2_sha256"))
        return std::nullopt;
    // Decimal digits alone; a count too long for 64 bits counts as too costly, not malformed.
    const QString& text = fields.at(1);
    if (text.isEmpty())
        return std::nullopt;
    qint64 iterations = 0;
    for (const QChar digit : text) {
        if (digit < QLatin1Char('0') || digit > QLatin1Char('9'))
            return std::nullopt;
        iterations = std::min<qint64>(iterations * 10 + (digit.unicode() - '0'), maxDjangoPasswordIterations + 1);
    }
    if (iterations <= 0)
        return std::nullopt;
    return iterations;
}

std::optional<DjangoPasswordHash> parseDjangoPasswordHash(const QString& encoded)
{
    const QStringList fields = encoded.split(QLatin1Char('$'));
    const std::optional<qint64> iterations = djangoPasswordIterations(fields);
    if (!iterations || *iterations > maxDjangoPasswordIterations)
        return std::nullopt;
    const QByteArray::FromBase64Result key =
        QByteArray::fromBase64Encoding(fields.at(3).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // toLatin1 turns anything outside Latin-1 into '?', which the strict decoder refuses.
    if (!key || key.decoded.isEmpty())
        return std::nullopt;
    return DjangoPasswordHash{*iterations, fields.at(2).toUtf8(), key.decoded};
}

} // namespace

bool djangoPasswordTooCostly(const QString& encoded)
{
    const std::optional<qint64> iterations = djangoPasswordIterations(encoded.split(QLatin1Char('$')));
    return iterations && *iterations > maxDjangoPasswordIterations;
}

bool verifyDjangoPassword(const QString& encoded, const QString& password)
{
    const std::optional<DjangoPasswordHash> hash = parseDjangoPasswordHash(encoded);
    if (!hash)
        return false;
    static_assert(maxDjangoPasswordIterations <= std::numeric_limits<int>::max());
    const QByteArray secret = password.toUtf8();
    QByteArray derived(hash->key.size(), Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                          reinterpret_cast<const unsigned char*>(hash->salt.constData()), int(hash->salt.size()),
                          int(hash->iterations), EVP_sha256(), int(derived.size()),
                          reinterpret_cast<unsigned char*>(derived.data()))
        != 1)
        return false;
    // Every byte is looked at, so the time taken says nothing about where a guess went wrong.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < derived.size(); ++i)
        difference |= static_cast<unsigned char>(derived.at(i) ^ hash->key.at(i));
    return difference == 0;
}

} // namespace vantorel
