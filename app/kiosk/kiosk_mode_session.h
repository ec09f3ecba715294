#pragma once

#include "kiosk/kiosk_handset.h"

#include <QObject>
#include <QUrl>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace vantorel {

class KioskIdentity;
class PrestartSession;
class SecureStore;

/// This device's kiosk mode as the boot screen holds it for its whole life: the kiosk identity
/// (none without a secure store), whether the boot step has read it, the kiosk start page and
/// the machine the screen is bound to.
class KioskModeSession : public QObject
{
    Q_OBJECT

public:
    /// `store` is not owned and must outlive the session.
    explicit KioskModeSession(SecureStore* store, QObject* parent = nullptr);
    ~KioskModeSession() override;

    /// Reads the kiosk identity; the boot step awaits it before anything asks about the handset.
    QCoro::Task<> initialize();
    bool initialised() const { return m_initialised; }
    /// How this device may use its handset credential: none until the identity was read, then
    /// by the handset rules, with kiosk mode on and the kiosk token while one is stored (the
    /// screen syncs under its kiosk token) and off otherwise.
    QCoro::Task<HandsetUse> handsetUse(PrestartSession& prestart);
    /// Whether a kiosk token is stored now.
    QCoro::Task<bool> isKiosk();
    /// Ends kiosk mode in the secure store: the kiosk token and its provisioning go.
    QCoro::Task<> clearIdentity();
    /// The kiosk identity the boot screen provisions and monitors with; null without a secure
    /// store.
    KioskIdentity* identity() const { return m_identity.get(); }
    void keepStartAddress(std::optional<QUrl> address) { m_startAddress = std::move(address); }
    void bindMachine(std::optional<qint64> assetId) { m_machine = assetId; }

    /// The kiosk start page the screen came from, or none.
    const std::optional<QUrl>& startAddress() const { return m_startAddress; }
    void forgetStartAddress() { m_startAddress.reset(); }
    /// The machine the screen is bound to, or none.
    const std::optional<qint64>& boundMachine() const { return m_machine; }
    void unbindMachine() { m_machine.reset(); }

private:
    std::optional<QUrl> m_startAddress;
    std::optional<qint64> m_machine;
    bool m_initialised = false;
    std::unique_ptr<KioskIdentity> m_identity;
};

} // namespace vantorel
