/*
 * Answers that this host has no local authentication, and fails when asked to perform it.
 */
#include "platform/local_authentication.h"

#include "platform/platform_exception.h"

namespace vantorel {

QCoro::Task<bool> UnsupportedLocalAuthentication::isDeviceSupported()
{
    co_return false;
}

QCoro::Task<QStringList> UnsupportedLocalAuthentication::enrolledBiometrics()
{
    co_return QStringList{};
}

QCoro::Task<bool> UnsupportedLocalAuthentication::authenticate(QString, LocalAuthenticationOptions)
{
    throw PlatformException(QStringLiteral("This device does not offer local authentication."),
                            PlatformException::Kind::unsupported);
    // Never reached; it makes the function a coroutine, so the exception surfaces when the task is
    // awaited.
    co_return false;
}

} // namespace vantorel
