#pragma once

#include "core/json.h"
#include "core/one_shot.h"
#include "prestart/api/online_prestart_api.h"
#include "prestart/api/online_prestart_controller.h"
#include "prestart/api/online_prestart_models.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vantorel {

class Clock;
class OnlinePrestartSocket;
class Timer;

/// The signed-in person's current online pre-start as the platform reports it: the asset session
/// open on the platform (if any), its live status over the asset's live channel, and a sign-out
/// from it under way. The root makes one for the life of the process; the boot screen configures
/// it for the signed-in person, suspends it in the background and clears it when pre-starts are
/// not in use. It asks the platform every 30 s while nothing is live, reconnects after a growing
/// wait, and forgets a session as soon as its status shows the pre-start finished. changed()
/// never comes after dispose().
class CurrentPrestartSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool active READ isActive NOTIFY changed)
    Q_PROPERTY(bool configured READ isConfigured NOTIFY changed)
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY changed)
    Q_PROPERTY(QString assetName READ assetName NOTIFY changed)
    Q_PROPERTY(QString assetReference READ assetReference NOTIFY changed)
    Q_PROPERTY(QString status READ statusWord NOTIFY changed)
    Q_PROPERTY(QString message READ messageText NOTIFY changed)
    Q_PROPERTY(bool live READ isLive NOTIFY changed)
    Q_PROPERTY(bool canSignOut READ canSignOut NOTIFY changed)
    Q_PROPERTY(bool signingOut READ isSigningOut NOTIFY changed)
    Q_PROPERTY(bool awaitingSignOut READ isAwaitingSignOut NOTIFY changed)
    Q_PROPERTY(bool signOutUnconfirmed READ isSignOutUnconfirmed NOTIFY changed)

public:
    /// Whom the session is configured for (its owner key): the device generation and a count
    /// the router raises whenever the handset credential changes.
    struct PersonRecord
    {
        quint64 deviceGeneration = 0;
        quint64 configurationCount = 0;
        bool operator==(const PersonRecord&) const = default;
    };

    /// Yields a kiosk operator's kept PIN pass, or none.
    using PinPassReader = std::function<std::optional<QString>()>;
    /// Yields the reconnect jitter factor, from 0.8 (inclusive) to 1.2 (exclusive).
    using RandomSource = OnlinePrestartController::RandomSource;

    static constexpr std::chrono::milliseconds pollInterval{30000};
    static constexpr std::chrono::milliseconds freshnessLimit{45000};

    static const QString refusedMessage;
    static const QString unavailableMessage;
    static const QString sessionChangedMessage;
    static const QString unreadableMessage;
    static const QString freshConfirmationRequiredMessage;
    static const QString signOutMismatchMessage;
    static const QString signOutNotConfirmedMessage;

    /// On the system clock, the reconnect jitter drawn from a randomly seeded generator.
    explicit CurrentPrestartSession(QObject* parent = nullptr);
    /// On `clock`, which must outlive it, with the reconnect jitter from `random`. It reconnects
    /// after the waits of the online pre-start controller (OnlinePrestartController::reconnectDelay).
    CurrentPrestartSession(Clock& clock, RandomSource random, QObject* parent = nullptr);
    ~CurrentPrestartSession() override;

    /// Binds the session to `api` (not owned; none means nothing runs), the person and the
    /// identity sent with every request. The PIN-pass reader is always replaced; the same API,
    /// an equal key and an equal identity change nothing else. Otherwise it starts over and,
    /// in the foreground, asks the platform at once.
    void configure(OnlinePrestartApi* api, PersonRecord ownerKey, Json identity, PinPassReader pinPassReader = {});
    /// Forgets the configuration and everything learnt under it.
    void clear();
    /// Asks the platform now (again after a 404 or a refusal too); joins a refresh that is
    /// running. Settles when that refresh has finished.
    OneShot<void> refresh();
    /// The app went to the background: drops running work, the poll and the live connection.
    void suspend();
    /// The app is in the foreground again: asks the platform at once.
    OneShot<void> resume();

    /// Fresh live status of the current session offers leaving it, and nothing else is running.
    bool canSignOut() const;
    /// Signs the current session out (or leaves it when the status offers abandoning), for a
    /// kiosk operator with the typed `pin` or else the stored PIN pass. Completes once the
    /// platform has answered; fails with OnlinePrestartException.
    QCoro::Task<> signOut(std::optional<QString> pin = std::nullopt);
    /// For good: stops everything; only the first call acts.
    void dispose();

    OnlinePrestartApi* api() const { return m_api; }
    std::optional<PersonRecord> ownerKey() const { return m_ownerKey; }
    const Json& identity() const { return m_identity; }
    const std::optional<OnlinePrestartCurrentSession>& current() const { return m_current; }
    const std::optional<OnlinePrestartState>& state() const { return m_state; }
    const std::optional<QString>& message() const { return m_message; }

    bool isConfigured() const { return m_ownerKey.has_value(); }
    bool isActive() const { return m_active; }
    bool isDisposed() const { return m_disposed; }
    /// The platform answered the current-session question with 404.
    bool isUnsupported() const { return m_unsupported; }
    /// The platform refused the person (401 or 403).
    bool isRefused() const { return m_refused; }
    bool isConnected() const { return m_connected; }
    /// No fresh live status on the open connection.
    bool isStale() const { return m_stale; }
    /// The connection is open and its last status is fresh.
    bool isLive() const;
    bool isRefreshing() const { return m_inFlight.has_value(); }
    bool isSigningOut() const { return m_signingOut; }
    bool isAwaitingSignOut() const { return m_awaitingSignOut; }
    bool isSignOutUnconfirmed() const { return m_signOutUnconfirmed; }

    bool hasCurrent() const { return m_current.has_value(); }
    QString assetName() const { return m_current ? m_current->assetName : QString(); }
    QString assetReference() const { return m_current ? m_current->assetReference : QString(); }
    QString statusWord() const { return m_state ? m_state->status : QString(); }
    QString messageText() const { return m_message.value_or(QString()); }

signals:
    void changed();

private:
    /// The session that was last seen to end: its client UUID and history id.
    using EndedSession = std::pair<std::optional<QString>, qint64>;

    void notify();
    bool isCurrentGeneration(quint64 refresh) const;
    bool isCurrentSocket(quint64 refresh, quint64 socket) const;
    bool matchesCurrent(const OnlinePrestartState& state) const;
    bool isEnded(const OnlinePrestartCurrentSession& session) const;
    bool commandCurrent(quint64 configuration, quint64 session, const OnlinePrestartCurrentSession& target) const;
    /// The sign-out's answer (or its failure) applied to the flags and the message.
    void endSignOut(const std::exception_ptr& failure, quint64 configuration, quint64 generation,
                    const OnlinePrestartCurrentSession& session);

    void reset();
    void forgetCurrent();
    void closeSocket();
    OneShot<void> startRefresh(bool manual);
    QCoro::Task<> runRefresh(quint64 generation, OneShot<void> run);
    QCoro::Task<> discover(quint64 generation);
    QCoro::Task<> connectLive(quint64 generation);
    void attachSocket(std::unique_ptr<OnlinePrestartSocket> socket, quint64 generation, quint64 socketGeneration);
    void onMessage(const Json& message, quint64 generation, quint64 socketGeneration);
    void markUnreadable();
    void onLost(quint64 generation, quint64 socketGeneration);
    void scheduleReconnect();
    void armFreshness(quint64 generation, quint64 socketGeneration);
    void armPoll();
    bool automaticWorkAllowed() const;

    Clock* m_clock;
    RandomSource m_random;
    ElapsedSource m_elapsed;

    OnlinePrestartApi* m_api = nullptr;
    std::optional<PersonRecord> m_ownerKey;
    Json m_identity;
    PinPassReader m_pinPassReader;

    std::optional<OnlinePrestartCurrentSession> m_current;
    std::optional<OnlinePrestartState> m_state;
    std::optional<QString> m_message;
    std::optional<EndedSession> m_ended;
    std::optional<OneShot<void>> m_inFlight;

    bool m_active = true;
    bool m_disposed = false;
    bool m_unsupported = false;
    bool m_refused = false;
    bool m_connected = false;
    bool m_stale = true;
    bool m_signingOut = false;
    bool m_awaitingSignOut = false;
    bool m_signOutUnconfirmed = false;
    std::optional<QDateTime> m_signOutSentAt;

    std::optional<QDateTime> m_serverTime;
    std::optional<std::chrono::milliseconds> m_elapsedAtServerTime;
    std::optional<QDateTime> m_lastObservedAt;
    int m_reconnectAttempts = 0;

    quint64 m_refreshGeneration = 0;
    quint64 m_configGeneration = 0;
    quint64 m_socketGeneration = 0;
    quint64 m_sessionGeneration = 0;
    /// The refresh and socket generations the freshness deadline was armed for.
    std::pair<quint64, quint64> m_freshnessFor{0, 0};

    std::unique_ptr<OnlinePrestartSocket> m_socket;
    Timer* m_pollTimer;
    Timer* m_freshnessTimer;
    Timer* m_reconnectTimer;
};

/// Hands the app's one current pre-start to every screen: the root places it once on the QML
/// engine that shows the app, and a screen's object (or anything under one) finds it there.
class CurrentPrestartSessionScope
{
public:
    /// Places `session` for everything shown by `engine` (the app's QML engine, which the
    /// session must outlive); a second placing replaces the first.
    static void place(QObject& engine, CurrentPrestartSession& session);
    /// The session placed for the QML engine of `context`, or of its nearest parent that has
    /// one; none for an object outside the app (no engine, or an engine nothing was placed on).
    static CurrentPrestartSession* maybeOf(const QObject* context);
};

} // namespace vantorel
