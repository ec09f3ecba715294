#include "native_hub/native_device_alerts.h"

#include <stdexcept>

namespace vantorel {

NativeDeviceAlerts::NativeDeviceAlerts(QObject* parent)
    : QObject(parent)
{ }

void NativeDeviceAlerts::bindAccount(const QString& accountNamespace, qint64 websiteUserId, const NativeHubApi& hub)
{
    if (hub.websiteUserId() != QString::number(websiteUserId))
        throw std::logic_error("Notification account does not match its verified API.");
    m_namespace = accountNamespace;
}

void NativeDeviceAlerts::clearAccount()
{
    m_namespace.reset();
    if (m_state) {
        m_state.reset();
        emit stateChanged();
    }
}

QCoro::Task<> NativeDeviceAlerts::refreshEnrollment()
{
    if (m_refreshing)
        co_return;
    m_refreshing = true;
    emit refreshingChanged();
    // Without a host channel there is no device record to read.
    m_refreshing = false;
    emit refreshingChanged();
}

void NativeDeviceAlerts::finishSetup()
{
    if (m_state && m_state->offerSetup) {
        m_state->offerSetup = false;
        emit stateChanged();
    }
}

QCoro::Task<QString> NativeDeviceAlerts::testPush()
{
    if (!m_namespace)
        co_return QStringLiteral("Sign in to your own account before testing push notifications.");
    co_return QStringLiteral("Open Device alerts to finish setup before testing.");
}

QCoro::Task<> NativeDeviceAlerts::unregister()
{
    m_namespace.reset();
    co_return;
}

} // namespace vantorel
