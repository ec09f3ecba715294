/*
 * Keeps the handset's token, its kiosk and retiring marks, its id and one server capability in the
 * secure store, with flags held as the texts "1" and "0". Each call reads the store afresh, except
 * the capability, which is remembered after its first read.
 */
#include "prestart/handset_identity.h"

#include "platform/secure_store.h"

namespace vantorel {

namespace {
QString key(const char* name)
{
    return QString::fromLatin1(name);
}
} // namespace

HandsetIdentity::HandsetIdentity(SecureStore& store, UuidSource uuid)
    : m_store(store)
    , m_uuid(std::move(uuid))
{ }

QCoro::Task<std::optional<QString>> HandsetIdentity::token()
{
    std::optional<QString> value = co_await m_store.read(key(tokenKey));
    if (value && value->isEmpty())
        value.reset();
    co_return value;
}

QCoro::Task<bool> HandsetIdentity::flag(const char* name)
{
    const std::optional<QString> value = co_await m_store.read(key(name));
    // An absent value compares unequal, so a missing flag reads as false, as does any text other
    // than "1".
    co_return value == QLatin1String("1");
}

QCoro::Task<bool> HandsetIdentity::isKioskToken()
{
    co_return co_await flag(kioskKey);
}

QCoro::Task<bool> HandsetIdentity::isRetiring()
{
    co_return co_await flag(retiringKey);
}

QCoro::Task<> HandsetIdentity::markRetiring()
{
    co_await m_store.write(key(retiringKey), QStringLiteral("1"));
}

QCoro::Task<> HandsetIdentity::storeToken(QString token, bool kiosk)
{
    co_await m_store.write(key(tokenKey), token);
    co_await m_store.write(key(kioskKey), kiosk ? QStringLiteral("1") : QStringLiteral("0"));
    // The retiring mark goes last, so an exception from either write leaves it in place.
    co_await m_store.remove(key(retiringKey));
}

QCoro::Task<> HandsetIdentity::forgetToken()
{
    co_await m_store.remove(key(tokenKey));
    co_await m_store.remove(key(kioskKey));
    co_await m_store.remove(key(retiringKey));
}

QCoro::Task<QString> HandsetIdentity::handsetId()
{
    const std::optional<QString> stored = co_await m_store.read(key(handsetIdKey));
    // An empty stored id counts as none and is replaced.
    if (stored && !stored->isEmpty())
        co_return *stored;
    const QString made = m_uuid();
    co_await m_store.write(key(handsetIdKey), made);
    co_return made;
}

ServerCapabilities::ServerCapabilities(SecureStore& store)
    : m_store(store)
{ }

QCoro::Task<bool> ServerCapabilities::nativeLivePrestarts()
{
    if (!m_nativeLivePrestarts) {
        bool answer = false;
        try {
            const std::optional<QString> value = co_await m_store.read(key(nativeLivePrestartsKey));
            bool ok = false;
            // Spaces are allowed and the number must be exactly 1: " 1 " gives true, "10" and
            // "yes" give false.
            answer = value && value->trimmed().toInt(&ok) == 1 && ok;
        } catch (...) {
            answer = false;
        }
        // A failed read is remembered as false too.
        m_nativeLivePrestarts = answer;
    }
    co_return bool(*m_nativeLivePrestarts);
}

} // namespace vantorel
