/*
 * Keeps the values in memory; each operation first awaits m_hold, then checks its failure flag,
 * then touches m_values, so a flag changed during the wait still counts and a failed call changes
 * nothing.
 */
#include "platform/memory_secure_store.h"

#include "platform/platform_exception.h"

namespace vantorel {

MemorySecureStore::MemorySecureStore(QObject* parent)
    : QObject(parent)
{ }

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    co_await m_hold.pass();
    if (m_failReads)
        throw PlatformException(QStringLiteral("Could not read from the secure store."));
    const auto found = m_values.constFind(key);
    // An entry holding an empty string is still found, so it differs from a missing key.
    if (found == m_values.constEnd())
        co_return std::nullopt;
    co_return *found;
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value)
{
    co_await m_hold.pass();
    if (m_failWrites)
        throw PlatformException(QStringLiteral("Could not write to the secure store."));
    m_values.insert(key, value);
}

QCoro::Task<> MemorySecureStore::remove(QString key)
{
    co_await m_hold.pass();
    // Removals share the failure flag of writes.
    if (m_failWrites)
        throw PlatformException(QStringLiteral("Could not write to the secure store."));
    m_values.remove(key);
}

} // namespace vantorel
