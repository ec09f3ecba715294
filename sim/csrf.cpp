#include "sim/csrf.h"

#include <QRandomGenerator>

namespace vantorel::sim {
namespace {

const QLatin1StringView Alphabet("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");

int indexOf(QChar c)
{
    const char ch = c.toLatin1();
    if (ch >= 'a' && ch <= 'z')
        return ch - 'a';
    if (ch >= 'A' && ch <= 'Z')
        return 26 + (ch - 'A');
    if (ch >= '0' && ch <= '9')
        return 52 + (ch - '0');
    return -1;
}

bool isAlnum(const QString& text)
{
    for (QChar c : text)
        if (indexOf(c) < 0)
            return false;
    return true;
}

} // namespace

QString Csrf::randomAlnum(int length)
{
    QString out;
    out.reserve(length);
    auto* rng = QRandomGenerator::system();
    for (int i = 0; i < length; ++i)
        out += Alphabet[int(rng->bounded(quint32(Alphabet.size())))];
    return out;
}

QString Csrf::newSecret()
{
    return randomAlnum(SecretLength);
}

QString Csrf::mask(const QString& secret)
{
    const QString maskText = randomAlnum(SecretLength);
    QString cipher;
    cipher.reserve(SecretLength);
    for (int i = 0; i < SecretLength; ++i)
        cipher += Alphabet[(indexOf(secret[i]) + indexOf(maskText[i])) % Alphabet.size()];
    return maskText + cipher;
}

std::optional<QString> Csrf::secretOf(const QString& token)
{
    if (!isAlnum(token))
        return std::nullopt;
    if (token.size() == SecretLength)
        return token;
    if (token.size() != TokenLength)
        return std::nullopt;
    const QString maskText = token.left(SecretLength);
    const QString cipher = token.mid(SecretLength);
    QString secret;
    secret.reserve(SecretLength);
    const int n = int(Alphabet.size());
    for (int i = 0; i < SecretLength; ++i)
        secret += Alphabet[((indexOf(cipher[i]) - indexOf(maskText[i])) % n + n) % n];
    return secret;
}

bool Csrf::matches(const QString& cookieValue, const QString& requestToken)
{
    const auto a = secretOf(cookieValue);
    const auto b = secretOf(requestToken);
    return a && b && *a == *b;
}

} // namespace vantorel::sim
