#pragma once

#include "native_hub/native_hub_api.h"
#include "native_hub/native_inbox_controller.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace vantorel {

/// Where device alerts stand for an account.
struct DeviceAlertEnrollment
{
    QString accountNamespace;
    /// "unavailable" where the host offers no device alerts.
    QString availability;
    bool offerSetup = false;
    QString message;
};

/// Device alerts of the boot screen's account: the host's notification channel, the device
/// record and the setup offer. This host's channel does not serve device alerts yet, so the
/// state stays empty, nothing is offered and nothing arrives on the two streams.
class NativeDeviceAlerts : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    explicit NativeDeviceAlerts(QObject* parent = nullptr);

    /// Binds the account; the hub client must belong to it (same website user id), else
    /// std::logic_error "Notification account does not match its verified API.".
    void bindAccount(const QString& accountNamespace, qint64 websiteUserId, const NativeHubApi& hub);
    void clearAccount();
    /// One refresh at a time; sets the refreshing flag while it runs.
    QCoro::Task<> refreshEnrollment();
    /// Stops offering the setup for the bound account.
    void finishSetup();
    /// The sentence of a push test.
    QCoro::Task<QString> testPush();
    /// Forgets the account and unregisters the device with the server, giving up after 5 seconds.
    QCoro::Task<> unregister();

    std::optional<DeviceAlertEnrollment> state() const { return m_state; }
    bool refreshing() const { return m_refreshing; }
    std::optional<QString> boundNamespace() const { return m_namespace; }

signals:
    /// A notification the user opened on the device.
    void opened(const vantorel::NativeNotificationTarget& target);
    /// The host reported a change of the inbox.
    void inboxChanged();
    void stateChanged();
    void refreshingChanged();

private:
    std::optional<QString> m_namespace;
    std::optional<DeviceAlertEnrollment> m_state;
    bool m_refreshing = false;
};

} // namespace vantorel
