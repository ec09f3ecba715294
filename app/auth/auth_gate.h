#pragma once

#include "auth/auth_exception.h"
#include "core/generation.h"
#include "core/serial_chain.h"
#include "platform/web_cookie.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

class Clock;
class LocalAuthentication;
class SecureStore;
class WebAuthFlow;
class WebViewCookieStore;

/// The web view's session and CSRF cookie values, both non-empty.
struct WebviewCredentials
{
    QString session;
    QString csrfToken;

    bool operator==(const WebviewCredentials&) const = default;
};

/// What every gate of a process shares: the generation, the signed-out flag and the queue, so
/// that a sign-out through any gate wins over an older restore or backup through another.
class AuthGateShared
{
public:
    AuthGateShared() = default;
    AuthGateShared(const AuthGateShared&) = delete;
    AuthGateShared& operator=(const AuthGateShared&) = delete;

    quint64 generation() const { return m_generation.value(); }
    bool signedOut() const { return m_signedOut; }

    /// The state of the running process.
    static AuthGateShared& process();

private:
    friend class AuthGate;

    Generation m_generation;
    bool m_signedOut = false;
    SerialChain m_queue;
};

/// Keeps the user's sign-in on this device: whether they signed in before, a backup of the
/// web view's session cookie in the secure store (put back when the web view lost it), the
/// biometric unlock of a resumed sign-in, a fresh sign-in through the platform's page, and the
/// reads of the session and CSRF cookies for native requests.
///
/// Operations that change state run one at a time through a queue shared by every gate of the
/// process, and each captures the generation when it is called: a later sign-out advances it
/// at once, so an older operation that is still waiting or running stops without writing.
/// No cookie value or token ever reaches the log.
class AuthGate
{
public:
    /// Secure-store keys.
    static constexpr const char* hasLoggedInKey = "vantorel.has_logged_in";
    static constexpr const char* sessionCookieKey = "vantorel.session_cookie";
    static constexpr const char* sessionCookieDomainKey = "vantorel.session_cookie_domain";
    static constexpr const char* sessionCookieExpiresKey = "vantorel.session_cookie_expires";
    /// A restored cookie without a saved expiry lasts 30 days.
    static constexpr qint64 restoredMaxAgeSeconds = 2592000;

    /// The services are not owned and must outlive the gate.
    AuthGate(SecureStore& store, WebViewCookieStore& cookies, LocalAuthentication& localAuthentication,
             WebAuthFlow& signInFlow, Clock& clock, AuthGateShared& shared = AuthGateShared::process());

    AuthGate(const AuthGate&) = delete;
    AuthGate& operator=(const AuthGate&) = delete;

    /// Whether the user signed in before; a live web session found while no flag is stored
    /// becomes a remembered sign-in. Fails with AuthSessionRecoveryException when the store
    /// cannot be read while the operation is current.
    QCoro::Task<bool> hasLoggedInBefore();
    QCoro::Task<> markLoggedIn();
    /// Writes "0" to the sign-in flag; never fails (a store failure is logged).
    QCoro::Task<> clearLoggedIn();
    /// Forgets the backup and deletes the web view's session cookie on every domain form;
    /// never fails, and a step the store refuses does not keep the others from running.
    QCoro::Task<> clearSessionCookie();
    /// Puts the saved cookie back when the web view has none. False when there is nothing
    /// usable to restore; fails with AuthSessionRecoveryException when it cannot be done.
    QCoro::Task<bool> restoreSessionCookie();
    /// Saves the live session cookie; true when one was saved. Never fails.
    QCoro::Task<bool> backupSessionCookie();
    /// Replaces the live session cookie `expected` by `replacement` (16 to 64 ASCII letters and
    /// digits) after the platform rotated the session. Never fails.
    QCoro::Task<bool> replaceSessionCookie(QString expected, QString replacement);

    /// The live session cookie's value, or none. Not queued; never fails.
    QCoro::Task<std::optional<QString>> readSessionCookie();
    /// The last session and CSRF cookies of the platform, or none when either is missing.
    /// Not queued; never fails.
    QCoro::Task<std::optional<WebviewCredentials>> readWebviewCredentials();

    /// Asks for the device's unlock where it has one; true straight away where it has none.
    QCoro::Task<bool> unlockWithBiometric();
    /// Runs the platform's sign-in page and gives the one-time token of its callback. Fails
    /// with AuthCallbackException when the callback carries no token, and with the flow's own
    /// failure when the page was closed or failed.
    QCoro::Task<QString> startLogin();

    /// A reader of the session cookie for native clients (calls readSessionCookie()).
    std::function<QCoro::Task<std::optional<QString>>()> sessionReader();

    /// Ends the gate's use of the web view's cookies before the app takes its views down: from
    /// now on every operation treats the cookie store as failing (reads find no session).
    void close();
    bool isClosed() const { return m_closed; }

    /// Whether `replacement` has the form of a session value the gate accepts.
    static bool isAcceptableSessionValue(const QString& replacement);
    /// The live session cookie among `cookies` at `nowMs`: the last "sessionid" with a
    /// non-empty value that has not expired.
    static std::optional<WebCookie> liveSessionCookie(const QList<WebCookie>& cookies, qint64 nowMs);

private:
    struct Ticket
    {
        Generation::Token generation;
    };

    bool isCurrent(const Ticket& ticket) const;
    /// Takes a ticket of the present generation (for operations that do not change it).
    Ticket capture() const;
    /// Starts a new generation; `signedOut` is the flag's new value.
    Ticket advance(bool signedOut);

    template <typename Body>
    auto queued(Body body)
    {
        return m_shared.m_queue.run(QStringLiteral("auth-gate"), std::move(body));
    }

    /// Runs `steps` while the ticket is current; a failure is logged under `operation` and
    /// becomes AuthSessionRecoveryException while the ticket is still current, false otherwise.
    QCoro::Task<bool> recoverable(QString operation, Ticket ticket, std::function<QCoro::Task<bool>()> steps);
    QCoro::Task<bool> hasLoggedInSteps(Ticket ticket);
    QCoro::Task<bool> restoreSteps(Ticket ticket);
    QCoro::Task<bool> backupBody(Ticket ticket);
    QCoro::Task<bool> replaceBody(Ticket ticket, QString expected, QString replacement);
    QCoro::Task<> clearSessionBody();
    /// Writes "0" to `storeKey` or deletes it; a failure is logged and passed over.
    QCoro::Task<> forget(QString operation, QString storeKey, bool writeZero);

    WebViewCookieStore& openCookies();
    QCoro::Task<QList<WebCookie>> platformCookies();
    QCoro::Task<std::optional<WebCookie>> findLiveSessionCookie();
    QCoro::Task<bool> saveCookie(WebCookie cookie, Ticket ticket);
    QCoro::Task<> deleteSessionCookies();
    static void persistenceError(const QString& operation, const QString& typeName);

    SecureStore& m_store;
    WebViewCookieStore& m_cookies;
    LocalAuthentication& m_localAuthentication;
    WebAuthFlow& m_signInFlow;
    Clock& m_clock;
    AuthGateShared& m_shared;
    bool m_closed = false;
};

} // namespace vantorel
