/*
 * Answers platform requests from values that a test sets beforehand and records what was asked; no
 * coroutine here waits for anything.
 */
#include "platform/testing/fake_platform.h"

#include "platform/platform_exception.h"

namespace vantorel {

QCoro::Task<bool> FakeLocalAuthentication::isDeviceSupported()
{
    co_return supported_;
}

QCoro::Task<QStringList> FakeLocalAuthentication::enrolledBiometrics()
{
    co_return QStringList(enrolled_); // a copy: the fake answers every request alike
}

QCoro::Task<bool> FakeLocalAuthentication::authenticate(QString reason, LocalAuthenticationOptions options)
{
    // Recorded before the answer is chosen, so a request that fails is listed too.
    requests_ << Request{reason, options};
    if (answer_ == Answer::fail)
        throw PlatformException(QStringLiteral("Authentication is not available right now."));
    co_return answer_ == Answer::pass;
}

QCoro::Task<std::optional<QUrl>> FakeDeepLinkSource::initialLink()
{
    // Comes before the taken_ check, so a failed read does not use up the link and a later call
    // can still return it.
    if (failInitial_)
        throw PlatformException(QStringLiteral("Could not read the launch link."));
    if (taken_)
        co_return std::nullopt;
    taken_ = true;
    co_return initial_;
}

bool FakeUrlLauncher::launch(const QUrl& address)
{
    if (!isLaunchable(address)) {
        refused_ << address;
        return false;
    }
    // Listed even when systemFails_ makes the result false.
    launched_ << address;
    return !systemFails_;
}

} // namespace vantorel
