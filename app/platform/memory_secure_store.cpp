#include "platform/memory_secure_store.h"

#include "platform/platform_exception.h"

namespace vantorel {

MemorySecureStore::MemorySecureStore(QObject* parent)
    : QObject(parent)
{
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    co_await hold_.pass();
    if (failReads_)
        throw PlatformException(QStringLiteral("Could not read from the secure store."));
    const auto found = values_.constFind(key);
    if (found == values_.constEnd())
        co_return std::nullopt;
    co_return *found;
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value)
{
    co_await hold_.pass();
    if (failWrites_)
        throw PlatformException(QStringLiteral("Could not write to the secure store."));
    values_.insert(key, value);
}

QCoro::Task<> MemorySecureStore::remove(QString key)
{
    co_await hold_.pass();
    if (failWrites_)
        throw PlatformException(QStringLiteral("Could not write to the secure store."));
    values_.remove(key);
}

} // namespace vantorel
