#pragma once

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

namespace vantorel {

class SecureStore;

/// The kiosk identity of this device: the kiosk token a shared screen was enrolled with and
/// the machine its provisioning names, kept in the secure store.
class KioskIdentity
{
public:
    static constexpr const char* tokenKey = "vantorel.kiosk_token";
    static constexpr const char* provisioningKey = "vantorel.kiosk_provisioning";
    static constexpr const char* pendingUnbindReportKey = "vantorel.kiosk_pending_unbind_report";

    /// `store` is not owned and must outlive the identity.
    explicit KioskIdentity(SecureStore& store);

    /// The start step the boot screen awaits first; it completes at once and changes nothing.
    QCoro::Task<> initialize();

    /// The stored kiosk token, or none.
    QCoro::Task<std::optional<QString>> token();
    /// The kiosk start page (platform origin, "/kiosk/", the token, "/"), or none.
    QCoro::Task<std::optional<QUrl>> startUrl();
    /// The asset id the stored provisioning names, or none.
    QCoro::Task<std::optional<qint64>> provisioning();
    /// Stores a token captured from a kiosk start page; a new token drops the old provisioning.
    QCoro::Task<> store(QString token);
    /// Deletes the token and the provisioning, ending kiosk mode. With `keepForReport` the old
    /// token is kept aside for an unbind report.
    QCoro::Task<> clear(bool keepForReport = false);

    /// Whether a kiosk token was seen stored by the last read or write.
    bool isKioskMode() const { return m_kioskMode; }

    /// The token of a kiosk start page address ("/kiosk/" + 40 or more of A-Z, a-z, 0-9, "_",
    /// "-" + "/"), or none.
    static std::optional<QString> tokenFromNavigation(const QUrl& address);

private:
    SecureStore& m_store;
    bool m_kioskMode = false;
};

} // namespace vantorel
