/*
 * Keeps the handset's id, token and marks as text values in the secure store, one key for each.
 * The writers touch their keys one await at a time, so the order of those awaits decides what an
 * interrupted call leaves behind. Reads go back to the store, so they see whatever the last
 * completed write left.
 */
#include "prestart/api/handset_identity.h"

#include "platform/secure_store.h"

namespace vantorel {

namespace {
QString handsetKey(const char* name)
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
    std::optional<QString> value = co_await m_store.read(handsetKey(tokenKey));
    if (value && value->isEmpty())
        value.reset();
    co_return value;
}

QCoro::Task<bool> HandsetIdentity::flag(const char* name)
{
    const std::optional<QString> value = co_await m_store.read(handsetKey(name));
    // An absent value compares unequal to the text, so a mark that was never written reads as
    // false, just like one holding "0".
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
    co_await m_store.write(handsetKey(retiringKey), QStringLiteral("1"));
}

QCoro::Task<> HandsetIdentity::storeToken(QString token)
{
    // If this write throws, neither removal runs, so the marks still describe the old token.
    co_await m_store.write(handsetKey(tokenKey), token);
    co_await m_store.remove(handsetKey(kioskKey));
    co_await m_store.remove(handsetKey(retiringKey));
}

QCoro::Task<> HandsetIdentity::storeKioskToken(QString token)
{
    // The mark goes first: a crash between the writes leaves a kiosk mark on the old token,
    // which only narrows what it may do.
    co_await m_store.write(handsetKey(kioskKey), QStringLiteral("1"));
    co_await m_store.write(handsetKey(tokenKey), token);
    co_await m_store.remove(handsetKey(retiringKey));
}

QCoro::Task<> HandsetIdentity::clearToken()
{
    co_await m_store.remove(handsetKey(tokenKey));
    co_await m_store.remove(handsetKey(kioskKey));
    co_await m_store.remove(handsetKey(retiringKey));
}

QCoro::Task<QString> HandsetIdentity::handsetId()
{
    const std::optional<QString> stored = co_await m_store.read(handsetKey(handsetIdKey));
    if (stored && !stored->isEmpty())
        co_return *stored;
    const QString made = m_uuid();
    // The id is returned only after this write succeeds, so a caller never gets an id that the
    // store failed to keep.
    co_await m_store.write(handsetKey(handsetIdKey), made);
    co_return made;
}

} // namespace vantorel
