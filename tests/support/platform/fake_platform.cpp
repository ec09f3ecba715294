#include "support/platform/fake_platform.h"

#include "platform/platform_exception.h"

namespace vantorel {

QCoro::Task<bool> FakeLocalAuthentication::isDeviceSupported()
{
    co_return bool(m_supported);
}

QCoro::Task<QStringList> FakeLocalAuthentication::enrolledBiometrics()
{
    co_return QStringList(m_enrolled); // a copy: the fake answers every request alike
}

QCoro::Task<bool> FakeLocalAuthentication::authenticate(QString reason, LocalAuthenticationOptions options)
{
    m_requests << Request{reason, options};
    if (m_answer == Answer::fail)
        throw PlatformException(QStringLiteral("Authentication is not available right now."));
    co_return m_answer == Answer::pass;
}

QCoro::Task<std::optional<QUrl>> FakeDeepLinkSource::initialLink()
{
    if (m_failInitial)
        throw PlatformException(QStringLiteral("Could not read the launch link."));
    if (m_taken)
        co_return std::nullopt;
    m_taken = true;
    co_return std::move(m_initial); // handed out once, like the real source
}

bool FakeUrlLauncher::launch(const QUrl& address)
{
    if (!isLaunchable(address)) {
        m_refused << address;
        return false;
    }
    m_launched << address;
    return !m_systemFails;
}

} // namespace vantorel
