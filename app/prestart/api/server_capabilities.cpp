/*
 * Keeps one platform feature value in memory over a decimal text copy in the secure store: the
 * first question reads the store, and record replaces both.
 */
#include "prestart/api/server_capabilities.h"

#include "platform/secure_store.h"

#include <memory>

namespace vantorel {

ServerCapabilities::ServerCapabilities(SecureStore& store)
    : m_store(store)
{ }

ServerCapabilities& ServerCapabilities::current(SecureStore& store)
{
    static std::unique_ptr<ServerCapabilities> instance;
    if (!instance || &instance->m_store != &store)
        instance = std::make_unique<ServerCapabilities>(store);
    return *instance;
}

QCoro::Task<bool> ServerCapabilities::nativeLivePrestarts()
{
    if (!m_value) {
        qint64 value = 0;
        try {
            const std::optional<QString> stored = co_await m_store.read(QString::fromLatin1(nativeLivePrestartsKey));
            bool ok = false;
            const qint64 parsed = stored ? stored->toLongLong(&ok) : 0;
            value = ok ? parsed : 0;
        } catch (...) {
            // An unreadable store means "not supported" until the next sync says otherwise.
            value = 0;
        }
        // record may have run while the read was suspended; its newer value then stays.
        if (!m_value)
            m_value = value;
    }
    co_return *m_value == 1;
}

QCoro::Task<> ServerCapabilities::record(qint64 nativeLivePrestarts)
{
    // Set before the write suspends, so questions asked meanwhile, or after a failed write,
    // already get the new value.
    m_value = nativeLivePrestarts;
    co_await m_store.write(QString::fromLatin1(nativeLivePrestartsKey), QString::number(nativeLivePrestarts));
}

} // namespace vantorel
