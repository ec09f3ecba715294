#pragma once

#include "core/json.h"
#include "prestart/api/online_prestart_api.h"
#include "prestart/api/online_prestart_models.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class Clock;
class OnlinePrestartSocket;
class Timer;

/// Runs one online pre-start of one asset for one person: asks the platform to prepare it, keeps
/// the asset's live status connection fresh (reconnecting with back-off), carries the submit and
/// sign-out commands until live status confirms them, and tells the screens what they may offer.
///
/// Every answer or timer that arrives after a newer prepare, a reconnect, suspend() or dispose()
/// changes nothing; after dispose() it never notifies again.
class OnlinePrestartController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ isBusy NOTIFY changed)
    Q_PROPERTY(bool sending READ isSending NOTIFY changed)
    Q_PROPERTY(bool connected READ isConnected NOTIFY changed)
    Q_PROPERTY(bool stale READ isStale NOTIFY changed)
    Q_PROPERTY(bool fresh READ isFresh NOTIFY changed)
    Q_PROPERTY(bool sessionMismatch READ sessionMismatch NOTIFY changed)
    Q_PROPERTY(bool wasReady READ wasReady NOTIFY changed)
    Q_PROPERTY(bool signOutUnconfirmed READ signOutUnconfirmed NOTIFY changed)
    Q_PROPERTY(bool commandSlow READ commandSlow NOTIFY changed)
    Q_PROPERTY(Command pendingCommand READ pendingCommand NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString lastErrorDetail READ lastErrorDetail NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString uncertainUuid READ uncertainUuidText NOTIFY changed)
    Q_PROPERTY(bool hasPreparation READ hasPreparation NOTIFY changed)
    Q_PROPERTY(bool hasReceipt READ hasReceipt NOTIFY changed)
    Q_PROPERTY(bool suspended READ isSuspended NOTIFY changed)
    Q_PROPERTY(bool readyToUse READ readyToUse NOTIFY changed)
    Q_PROPERTY(bool canTakeOver READ canTakeOver NOTIFY changed)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY changed)
    Q_PROPERTY(bool captureExpired READ captureExpired NOTIFY changed)
    Q_PROPERTY(bool canSubmitAfterRefresh READ canSubmitAfterRefresh NOTIFY changed)
    Q_PROPERTY(bool canPrepareAgain READ canPrepareAgain NOTIFY changed)
    Q_PROPERTY(bool canSignOut READ canSignOut NOTIFY changed)
    Q_PROPERTY(bool canResendStart READ canResendStart NOTIFY changed)

public:
    /// A command that waits for live status to confirm it.
    enum class Command {
        none,
        submit,
        signOut,
    };
    Q_ENUM(Command)

    /// The pre-start a status belongs to: the device's client UUID and the platform's history id.
    struct Session
    {
        std::optional<QString> clientUuid;
        std::optional<qint64> historyId;
        bool operator==(const Session&) const = default;
    };

    /// Yields the kiosk operator's kept PIN pass, or none.
    using PinPassReader = std::function<std::optional<QString>()>;
    /// Is handed a new PIN pass for the kiosk operator.
    using PinPassKeeper = std::function<void(const QString&)>;
    /// Yields the reconnect jitter factor, from 0.8 (inclusive) to 1.2 (exclusive).
    using RandomSource = std::function<double()>;

    struct Options
    {
        /// Both given for a kiosk operator, neither for the signed-in user.
        PinPassReader pinPassReader;
        PinPassKeeper pinPassKeeper;
        /// seededJitter() from a random seed when none.
        RandomSource random;
    };

    /// Live status older than this, against the platform's estimated time, is not trusted; the
    /// platform sends one at least this often.
    static constexpr std::chrono::milliseconds freshnessDeadline{45000};
    /// After this a pending command is shown as slow; it stays pending.
    static constexpr std::chrono::milliseconds commandWait{20000};
    static constexpr std::chrono::milliseconds reconnectBaseDelay{3000};
    static constexpr std::chrono::milliseconds reconnectDelayCap{120000};

    /// The wait before reconnect attempt `attempt` (0 for the first since the last accepted live
    /// status): 3 s doubled per attempt up to 2^10 times, capped at 120 s, then times `factor`.
    static std::chrono::milliseconds reconnectDelay(int attempt, double factor);
    /// A jitter source on a std::mt19937 seeded with `seed`, uniform in [0.8, 1.2).
    static RandomSource seededJitter(std::uint32_t seed);

    /// `api` and `clock` are not owned and must outlive the controller. `identity` is
    /// {"mode": "user"} or {"mode": "pin", "operator_id": N}, without secrets.
    OnlinePrestartController(OnlinePrestartApi& api, qint64 assetId, Json identity, Clock& clock,
                             Options options = {}, QObject* parent = nullptr);
    ~OnlinePrestartController() override;

    qint64 assetId() const { return m_assetId; }
    const Json& identity() const { return m_identity; }
    OnlinePrestartApi& api() const { return m_api; }
    /// The kiosk operator's kept PIN pass, for the screens' own requests; empty for a user.
    const PinPassReader& pinPassReader() const { return m_pinPassReader; }

    /// Asks the platform to prepare the pre-start and connects its live status. Fails with
    /// OnlinePrestartException; its sentence also lands in message().
    QCoro::Task<OnlinePrestartPreparation> prepare(bool takingOver, std::optional<qint64> templateId,
                                                   std::optional<QString> pin = std::nullopt);
    /// prepare() again with the last take-over flag and checklist.
    QCoro::Task<OnlinePrestartPreparation> refresh(std::optional<QString> pin = std::nullopt);
    /// Reconnects now, preparing again first where needed. Never fails.
    QCoro::Task<> reconnect();

    /// Sends the completed checklist ("client_uuid" required) once per client UUID.
    QCoro::Task<OnlinePrestartSubmission> submit(Json payload);
    /// Looks up a submission whose answer was lost.
    QCoro::Task<OnlinePrestartSubmission> reconcile(QString clientUuid);
    /// After a refusal stopped the reconnecting: prepare again, then reconnect.
    void askAgain();
    QCoro::Task<> signOut(std::optional<QString> pin = std::nullopt);
    /// Asks the platform to send the mobilise command again; starts no command.
    QCoro::Task<> resendStart(std::optional<QString> pin = std::nullopt);

    /// The screen is hidden or the app left the foreground: drops the live connection and every
    /// answer still on its way.
    void suspend();
    QCoro::Task<> resume();
    /// Final: drops the connection and every timer; no notification follows.
    void dispose();

    const std::optional<OnlinePrestartPreparation>& preparation() const { return m_preparation; }
    const std::optional<OnlinePrestartState>& state() const { return m_state; }
    const std::optional<OnlinePrestartSubmission>& receipt() const { return m_receipt; }
    const std::optional<OnlinePrestartException>& lastError() const { return m_lastError; }
    const std::optional<QString>& uncertainUuid() const { return m_uncertainUuid; }
    const std::optional<QString>& submittedUuid() const { return m_submittedUuid; }
    const std::optional<QDateTime>& captureDeadline() const { return m_captureDeadline; }
    Command pendingCommand() const { return m_pendingCommand; }
    QString message() const { return m_message; }
    QString lastErrorDetail() const { return m_lastError ? m_lastError->detail() : QString(); }
    QString status() const { return m_state ? m_state->status : QString(); }
    QString uncertainUuidText() const { return m_uncertainUuid.value_or(QString()); }
    bool hasPreparation() const { return m_preparation.has_value(); }
    bool hasReceipt() const { return m_receipt.has_value(); }
    bool isBusy() const { return m_busy; }
    bool isSending() const { return m_sending; }
    bool isConnected() const { return m_connected; }
    bool isStale() const { return m_stale; }
    bool isFresh() const { return !m_stale; }
    bool sessionMismatch() const { return m_sessionMismatch; }
    bool wasReady() const { return m_wasReady; }
    bool signOutUnconfirmed() const { return m_signOutUnconfirmed; }
    bool commandSlow() const { return m_commandSlow; }
    bool isSuspended() const { return m_suspended; }
    bool isDisposed() const { return m_disposed; }
    bool mustPrepareAgain() const { return m_mustPrepareAgain; }
    int reconnectAttempts() const { return m_reconnectAttempts; }

    bool readyToUse() const;
    bool canTakeOver() const;
    bool canSubmit() const;
    bool captureExpired() const;
    bool canSubmitAfterRefresh() const;
    bool canPrepareAgain() const;
    bool canSignOut() const;
    bool canResendStart() const;

signals:
    void changed();

private:
    bool live() const;
    bool pinMode() const;
    bool matchesReceipt() const;
    bool current(quint64 prepareGeneration) const;
    bool current(quint64 prepareGeneration, quint64 connectionGeneration) const;
    void notify();

    Json identityFor(const std::optional<QString>& pin) const;
    QCoro::Task<> connectLive(quint64 prepareGeneration);
    void invalidateConnection();
    void dropSocket();
    void armFreshnessDeadline(quint64 prepareGeneration, quint64 connectionGeneration);
    void onFreshnessDeadline();
    void onDisconnected(quint64 prepareGeneration, quint64 connectionGeneration);
    void scheduleReconnect();
    void onMessage(const Json& message, quint64 prepareGeneration, quint64 connectionGeneration);
    void completeCommandIfConfirmed();
    void startCommand(Command command);
    void endCommand();
    /// Takes a status from an answer rather than the live channel: it never makes the controller live.
    void storeInformationalState(const OnlinePrestartState& state, bool mutation);
    void checkSession(const OnlinePrestartState& state);
    std::optional<Session> expectedSession() const;
    bool hasConfirmedSignOut(const Session& session) const;
    void validateReceipt(const OnlinePrestartSubmission& receipt, const QString& uuid) const;
    void acceptReceipt(const OnlinePrestartSubmission& receipt, const QString& uuid);
    /// A receipt for `uuid` that came back after a newer preparation, suspend() or its lookup.
    void keepLateReceipt(const OnlinePrestartSubmission& receipt, const QString& uuid);
    /// Accepts a receipt of `uuid` while `prepareGeneration` is current, else only keeps it;
    /// gives the failure of a receipt refused, or none.
    std::exception_ptr takeReceipt(const OnlinePrestartSubmission& receipt, const QString& uuid,
                                   quint64 prepareGeneration);
    QString failureSentence(const std::exception_ptr& failure) const;

    OnlinePrestartApi& m_api;
    const qint64 m_assetId;
    const Json m_identity;
    Clock& m_clock;
    const PinPassReader m_pinPassReader;
    const PinPassKeeper m_pinPassKeeper;
    const RandomSource m_random;
    const ElapsedSource m_elapsed;

    std::optional<OnlinePrestartPreparation> m_preparation;
    std::optional<OnlinePrestartState> m_state;
    std::optional<OnlinePrestartSubmission> m_receipt;
    Command m_pendingCommand = Command::none;
    bool m_commandSlow = false;
    QString m_message;
    std::optional<OnlinePrestartException> m_lastError;
    bool m_busy = false;
    bool m_sending = false;
    bool m_connected = false;
    bool m_stale = true;
    bool m_sessionMismatch = false;
    bool m_wasReady = false;
    bool m_signOutUnconfirmed = false;
    std::optional<QDateTime> m_signOutSentAt;
    std::optional<Session> m_signOutSession;
    std::optional<Session> m_inUseSession;
    std::optional<QString> m_submittedUuid;
    std::optional<QString> m_uncertainUuid;
    QSet<QString> m_triedUuids;
    std::optional<QDateTime> m_captureDeadline;
    std::optional<QDateTime> m_lastObservedAt;
    std::optional<std::chrono::milliseconds> m_elapsedAtPreparation;
    bool m_takingOver = false;
    std::optional<qint64> m_templateId;
    bool m_mustPrepareAgain = false;
    int m_reconnectAttempts = 0;
    quint64 m_prepareGeneration = 0;
    quint64 m_connectionGeneration = 0;
    bool m_suspended = false;
    bool m_disposed = false;

    std::unique_ptr<OnlinePrestartSocket> m_socket;
    Timer* m_freshnessTimer = nullptr;
    Timer* m_commandTimer = nullptr;
    Timer* m_reconnectTimer = nullptr;
    /// The generations the running freshness timer was armed for.
    quint64 m_freshnessPrepareGeneration = 0;
    quint64 m_freshnessConnectionGeneration = 0;
    Command m_timedCommand = Command::none;
};

} // namespace vantorel
