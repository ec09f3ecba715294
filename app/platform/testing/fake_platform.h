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
    enum class Answer { pass, refuse, fail };

    QCoro::Task<bool> isDeviceSupported() override;
    QCoro::Task<QStringList> enrolledBiometrics() override;
    QCoro::Task<bool> authenticate(QString reason, LocalAuthenticationOptions options) override;

    void setSupported(bool supported) { supported_ = supported; }
    void setEnrolled(const QStringList& biometrics) { enrolled_ = biometrics; }
    void setAnswer(Answer answer) { answer_ = answer; }

    struct Request
    {
        QString reason;
        LocalAuthenticationOptions options;
    };
    QList<Request> requests() const { return requests_; }

private:
    bool supported_ = true;
    QStringList enrolled_{QStringLiteral("fingerprint")};
    Answer answer_ = Answer::pass;
    QList<Request> requests_;
};

/// Deep links that a test delivers; the launch link is given once, like the real one.
class FakeDeepLinkSource : public DeepLinkSource
{
    Q_OBJECT

public:
    using DeepLinkSource::DeepLinkSource;

    QCoro::Task<std::optional<QUrl>> initialLink() override;

    void setInitialLink(std::optional<QUrl> link) { initial_ = std::move(link); }
    /// initialLink() fails with a PlatformException while set.
    void setFailInitialLink(bool fail) { failInitial_ = fail; }
    void deliver(const QUrl& link) { emit linkReceived(link); }

private:
    std::optional<QUrl> initial_;
    bool taken_ = false;
    bool failInitial_ = false;
};

/// A URL launcher that records what it was asked to open and applies the real scheme rule.
class FakeUrlLauncher : public UrlLauncher
{
public:
    bool launch(const QUrl& address) override;

    /// Addresses that passed the scheme rule, in order.
    QList<QUrl> launched() const { return launched_; }
    /// Addresses that were refused.
    QList<QUrl> refused() const { return refused_; }
    /// Launchable addresses fail as if the system could not open them while set.
    void setSystemFails(bool fails) { systemFails_ = fails; }

private:
    QList<QUrl> launched_;
    QList<QUrl> refused_;
    bool systemFails_ = false;
};

/// Lifecycle inputs that a test sets.
class FakeLifecycleSource : public LifecycleSource
{
    Q_OBJECT

public:
    using LifecycleSource::LifecycleSource;

    LifecycleInputs inputs() const override { return inputs_; }
    void setInputs(const LifecycleInputs& inputs)
    {
        inputs_ = inputs;
        emit changed();
    }

private:
    LifecycleInputs inputs_;
};

} // namespace vantorel
