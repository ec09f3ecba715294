#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

class SecureStore;

/// This device's handset credential for the pre-start API: its handset id (made once) and the
/// token the platform issued, with the marks that it is a kiosk screen's or is being retired.
class HandsetIdentity
{
public:
    static constexpr const char* handsetIdKey = "vantorel.handset_id";
    static constexpr const char* tokenKey = "vantorel.handset_token";
    static constexpr const char* kioskKey = "vantorel.handset_token_is_kiosk";
    static constexpr const char* retiringKey = "vantorel.handset_token_retiring";

    using UuidSource = std::function<QString()>;

    /// `store` is not owned; `uuid` makes the handset id on first use.
    HandsetIdentity(SecureStore& store, UuidSource uuid);

    /// The token, or none when absent or empty.
    QCoro::Task<std::optional<QString>> token();
    QCoro::Task<bool> isKioskToken();
    QCoro::Task<bool> isRetiring();
    /// Marks the stored token as one that may only send what it queued.
    QCoro::Task<> markRetiring();
    /// Stores a token the platform issued, with its kiosk mark; clears the retiring mark.
    QCoro::Task<> storeToken(QString token, bool kiosk);
    /// Deletes the token and its marks.
    QCoro::Task<> forgetToken();
    /// The version-4 handset id, made and stored on first use.
    QCoro::Task<QString> handsetId();

private:
    QCoro::Task<bool> flag(const char* key);

    SecureStore& m_store;
    UuidSource m_uuid;
};

/// What the platform said it serves, as the device remembers it.
class ServerCapabilities
{
public:
    static constexpr const char* nativeLivePrestartsKey = "vantorel.server.native_live_prestarts";

    explicit ServerCapabilities(SecureStore& store);

    /// Whether the platform serves native live pre-starts: the stored value is 1. Read once; an
    /// unreadable or non-numeric value counts as 0.
    QCoro::Task<bool> nativeLivePrestarts();

private:
    SecureStore& m_store;
    std::optional<bool> m_nativeLivePrestarts;
};

} // namespace vantorel
