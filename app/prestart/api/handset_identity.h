#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

class SecureStore;

/// This device's handset credential for the pre-start API: its handset id (made once, never
/// replaced) and the token the platform issued, with the marks that it is a kiosk screen's or
/// is being retired. Nothing is cached: every operation reads or writes the secure store, and
/// its failures reach the caller.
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
    /// The kiosk mark is exactly "1".
    QCoro::Task<bool> isKioskToken();
    /// The retiring mark is exactly "1".
    QCoro::Task<bool> isRetiring();
    /// Marks the stored token as one that may only send what it queued; token and kiosk mark stay.
    QCoro::Task<> markRetiring();
    /// Stores a personal token from enrolment: the token, then no kiosk mark, then no retiring mark.
    QCoro::Task<> storeToken(QString token);
    /// Stores a kiosk screen's token: the kiosk mark, then the token, then no retiring mark.
    QCoro::Task<> storeKioskToken(QString token);
    /// Deletes the token, then the kiosk mark, then the retiring mark.
    QCoro::Task<> clearToken();
    /// The handset id, a version-4 UUID made and stored on first use (or when the stored one is empty).
    QCoro::Task<QString> handsetId();

private:
    QCoro::Task<bool> flag(const char* key);

    SecureStore& m_store;
    UuidSource m_uuid;
};

} // namespace vantorel
