#pragma once

#include "saved_tabs/saved_tabs_account.h"

#include <QObject>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace vantorel {

class Clock;
class PlatformTransport;
class TransportFailure;

/// Finds who owns the current web session by asking the platform's "/app-session/", with the
/// session cookie read before and checked again after the request, so an answer that may
/// belong to another session is never returned.
class PlatformSavedTabsAccountService : public QObject
{
    Q_OBJECT

public:
    using SessionReader = std::function<QCoro::Task<std::optional<QString>>()>;

    static constexpr std::chrono::milliseconds timeout{15000};

    /// `clock` times the request and must outlive the service, as must `network` (the app's
    /// network manager; none gives the service one of its own).
    PlatformSavedTabsAccountService(SessionReader readSessionCookie, Clock& clock,
                                    QNetworkAccessManager* network = nullptr, QObject* parent = nullptr);
    ~PlatformSavedTabsAccountService() override;

    /// The signed-in account, or a SavedTabsAccountException.
    QCoro::Task<SavedTabsAccount> resolve();
    /// Closes the service; later and running calls fail with "Saved tabs have closed.".
    void dispose();
    bool isClosed() const { return m_state->closed; }

    /// Reads an "/app-session/" reply body; none when it breaks a rule.
    static std::optional<SavedTabsAccount> readAccount(const QByteArray& body, const QByteArray& contentType,
                                                       const QUrl& origin);

private:
    // What a running check needs, kept alive by the check itself: the service may go while one
    // runs, which then fails as closed.
    struct State
    {
        QUrl origin;
        std::unique_ptr<PlatformTransport> transport;
        bool closed = false;
    };

    static QCoro::Task<SavedTabsAccount> resolveWith(std::shared_ptr<State> state);
    static SavedTabsAccountException failureOf(const State& state, const TransportFailure& failure);

    std::shared_ptr<State> m_state;
};

} // namespace vantorel
