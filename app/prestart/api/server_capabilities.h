#pragma once

#include <QCoro/QCoroTask>

#include <optional>

namespace vantorel {

class SecureStore;

/// Which optional platform features the last sync snapshot announced, remembered on the device
/// (today one: native live pre-starts). The value is read from the store once and then kept in
/// memory; `record` replaces both.
class ServerCapabilities
{
public:
    static constexpr const char* nativeLivePrestartsKey = "vantorel.server.native_live_prestarts";

    /// `store` is not owned and must outlive the instance.
    explicit ServerCapabilities(SecureStore& store);

    /// The process's one instance over `store`. Asked with another store (a test, a device that
    /// started over), it starts afresh over that one.
    static ServerCapabilities& current(SecureStore& store);

    /// Whether the platform serves native live pre-starts: the value is exactly 1. A missing,
    /// unparsable or unreadable value counts as 0 until the next record. Never fails.
    QCoro::Task<bool> nativeLivePrestarts();
    /// Keeps a snapshot's native live pre-start value and writes its decimal text to the store.
    QCoro::Task<> record(qint64 nativeLivePrestarts);

    SecureStore& store() const { return m_store; }

private:
    SecureStore& m_store;
    std::optional<qint64> m_value;
};

} // namespace vantorel
