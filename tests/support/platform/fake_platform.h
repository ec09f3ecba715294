#pragma once

#include "platform/app_lifecycle.h"
#include "platform/connectivity.h"
#include "platform/deep_links.h"
#include "platform/local_authentication.h"
#include "platform/url_launcher.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace vantorel {

/// Connectivity that a test sets; repeats are suppressed as in the real one.
class FakeConnectivity : public Connectivity
{
    Q_OBJECT

public:
    using Connectivity::Connectivity;

    void setKinds(const QStringList& kinds) { publish(kinds); }
};

/// Local authentication whose answers a test chooses; it records each request.
class FakeLocalAuthentication : public LocalAuthentication
{
public:
    enum class Answer {
        pass,
        refuse,
        fail
    };

    QCoro::Task<bool> isDeviceSupported() override;
    QCoro::Task<QStringList> enrolledBiometrics() override;
    QCoro::Task<bool> authenticate(QString reason, LocalAuthenticationOptions options) override;

    void setSupported(bool supported) { m_supported = supported; }
    void setEnrolled(const QStringList& biometrics) { m_enrolled = biometrics; }
    void setAnswer(Answer answer) { m_answer = answer; }

    struct Request
    {
        QString reason;
        LocalAuthenticationOptions options;
    };
    QList<Request> requests() const { return m_requests; }

private:
    bool m_supported = true;
    QStringList m_enrolled{QStringLiteral("fingerprint")};
    Answer m_answer = Answer::pass;
    QList<Request> m_requests;
};

/// Deep links that a test delivers; the launch link is given once, like the real one.
class FakeDeepLinkSource : public DeepLinkSource
{
    Q_OBJECT

public:
    using DeepLinkSource::DeepLinkSource;

    QCoro::Task<std::optional<QUrl>> initialLink() override;

    void setInitialLink(std::optional<QUrl> link) { m_initial = std::move(link); }
    /// initialLink() fails with a PlatformException while set.
    void setFailInitialLink(bool fail) { m_failInitial = fail; }
    void deliver(const QUrl& link) { emit linkReceived(link); }

private:
    std::optional<QUrl> m_initial;
    bool m_taken = false;
    bool m_failInitial = false;
};

/// A URL launcher that records what it was asked to open and applies the real scheme rule.
class FakeUrlLauncher : public UrlLauncher
{
public:
    bool launch(const QUrl& address) override;

    /// Addresses that passed the scheme rule, in order.
    QList<QUrl> launched() const { return m_launched; }
    /// Addresses that were refused.
    QList<QUrl> refused() const { return m_refused; }
    /// Launchable addresses fail as if the system could not open them while set.
    void setSystemFails(bool fails) { m_systemFails = fails; }

private:
    QList<QUrl> m_launched;
    QList<QUrl> m_refused;
    bool m_systemFails = false;
};

/// Lifecycle inputs that a test sets.
class FakeLifecycleSource : public LifecycleSource
{
    Q_OBJECT

public:
    using LifecycleSource::LifecycleSource;

    LifecycleInputs inputs() const override { return m_inputs; }
    void setInputs(const LifecycleInputs& inputs)
    {
        m_inputs = inputs;
        emit changed();
    }

private:
    LifecycleInputs m_inputs;
};

} // namespace vantorel
