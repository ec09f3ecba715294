#pragma once

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

namespace vantorel {

/// How an authentication request is to behave where the device offers one.
struct LocalAuthenticationOptions
{
    /// Only biometrics; otherwise the device's own credential (PIN, password) counts too.
    bool biometricOnly = false;
    /// The request survives the app going to the background and back.
    bool sticky = true;
    /// The system shows its own error dialogs.
    bool systemErrorDialogs = false;
    /// The request guards a sensitive transaction.
    bool sensitiveTransaction = true;
};

/// The device's local authentication (biometrics or the device credential).
class LocalAuthentication
{
public:
    virtual ~LocalAuthentication() = default;

    /// Whether the device offers local authentication at all.
    virtual QCoro::Task<bool> isDeviceSupported() = 0;
    /// The kinds of biometric enrolled ("fingerprint", "face", …); empty when none.
    virtual QCoro::Task<QStringList> enrolledBiometrics() = 0;
    /// Asks the user; true when they passed. Fails with a PlatformException when the device
    /// cannot ask.
    virtual QCoro::Task<bool> authenticate(QString reason, LocalAuthenticationOptions options) = 0;
};

/// This host's local authentication: none. The device is not supported, nothing is enrolled
/// and a request fails, so callers pass through without a prompt.
class UnsupportedLocalAuthentication : public LocalAuthentication
{
public:
    QCoro::Task<bool> isDeviceSupported() override;
    QCoro::Task<QStringList> enrolledBiometrics() override;
    QCoro::Task<bool> authenticate(QString reason, LocalAuthenticationOptions options) override;
};

} // namespace vantorel
