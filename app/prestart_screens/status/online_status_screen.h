#pragma once

#include "kiosk/kiosk_operator.h"
#include "prestart/api/online_prestart_controller.h"
#include "prestart/api/online_prestart_models.h"
#include "prestart/cache/cache_rows.h"
#include "prestart_screens/prestart_screen_services.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class QQuickItem;

namespace vantorel {

class KioskSession;
class Route;
class RouteStack;
class Timer;

/// What the live status screen is opened with. The embedded form (inside the online entry
/// screen) gets the callbacks; the standalone form after a checklist's online submit gets none.
struct OnlinePrestartStatusInputs
{
    CachedAsset asset;
    /// Not owned: never suspended for good nor disposed when the screen goes.
    QPointer<OnlinePrestartController> controller;
    std::optional<KioskOperator> kioskOperator;
    /// Asks the platform again with take-over.
    std::function<void()> takeOver;
    /// Switches the entry screen to its checklist list.
    std::function<void()> chooseChecklist;
    /// Opens the operator's current asset.
    std::function<QCoro::Task<>()> openCurrentAsset;
    /// Prepares again; without it refresh reconnects the controller.
    std::function<QCoro::Task<>()> refresh;
    bool reviewing = false;
    /// No app bar, no kiosk bar, no status claim; the asset's name heads the body.
    bool embedded = false;
};

/// What the screen needs of the app besides its inputs; tests hand in their own.
struct OnlinePrestartStatusHooks
{
    /// KioskSession::current() when null.
    KioskSession* kioskSession = nullptr;
    /// Asks the kiosk operator for the PIN with `message`, passing each PIN to `send` until
    /// one is accepted (true) or the keypad is closed (false). askForPlatformPin over
    /// pinContext() when empty.
    std::function<QCoro::Task<bool>(std::function<QCoro::Task<>(QString)> send, QString message)> askPin;
};

/// The live status screen's state: what the card says about one asset's online pre-start, in one
/// sentence, and which live actions may be used. Anything short of a fresh, matching
/// confirmation tells the operator to keep the asset stopped and disables every command.
///
/// The card and the actions are pure functions of a Snapshot (the controller's values and the
/// screen's flags), so they can be checked row by row without a platform.
class OnlinePrestartStatusScreen : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded NOTIFY changed)
    // A QML number, as the status owner takes it.
    Q_PROPERTY(double assetId READ assetIdNumber NOTIFY changed)
    Q_PROPERTY(QString assetReference READ assetReference NOTIFY changed)
    Q_PROPERTY(QString assetName READ assetName NOTIFY changed)
    Q_PROPERTY(bool hasKioskOperator READ hasKioskOperator NOTIFY changed)
    /// The locked card is shown in place of the status.
    Q_PROPERTY(bool showsLockedCard READ showsLockedCard NOTIFY changed)
    Q_PROPERTY(bool fresh READ fresh NOTIFY changed)
    /// The small spinner on the connection line.
    Q_PROPERTY(bool working READ working NOTIFY changed)
    /// "accepted", "faulty", "defect" or "".
    Q_PROPERTY(QString receiptNotice READ receiptNotice NOTIFY changed)
    Q_PROPERTY(QString statusIcon READ statusIcon NOTIFY changed)
    Q_PROPERTY(QColor statusColour READ statusColour NOTIFY changed)
    Q_PROPERTY(QString statusTitle READ statusTitle NOTIFY changed)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
    /// The card's whole text, for the accessibility live region.
    Q_PROPERTY(QString statusAnnouncement READ statusAnnouncement NOTIFY changed)
    /// The current asset elsewhere, each blank when not shown.
    Q_PROPERTY(QString elsewhereReference READ elsewhereReference NOTIFY changed)
    Q_PROPERTY(QString elsewhereName READ elsewhereName NOTIFY changed)
    /// "Operator: " and the name, or "".
    Q_PROPERTY(QString operatorLine READ operatorLine NOTIFY changed)
    Q_PROPERTY(bool slowNotice READ slowNotice NOTIFY changed)
    Q_PROPERTY(bool uncertainNotice READ uncertainNotice NOTIFY changed)
    /// The red banner's sentence, or "".
    Q_PROPERTY(QString errorBanner READ errorBanner NOTIFY changed)
    /// Each {"shown": bool, "enabled": bool, "label": string}.
    Q_PROPERTY(QVariantMap reconnectAction READ reconnectAction NOTIFY changed)
    Q_PROPERTY(QVariantMap openCurrentAction READ openCurrentAction NOTIFY changed)
    Q_PROPERTY(QVariantMap refreshAction READ refreshAction NOTIFY changed)
    Q_PROPERTY(QVariantMap takeOverAction READ takeOverAction NOTIFY changed)
    Q_PROPERTY(QVariantMap chooseChecklistAction READ chooseChecklistAction NOTIFY changed)
    Q_PROPERTY(QVariantMap resendStartAction READ resendStartAction NOTIFY changed)
    Q_PROPERTY(QVariantMap signOutAction READ signOutAction NOTIFY changed)
    /// The line above "Sign out of asset", or "".
    Q_PROPERTY(QString signOutHint READ signOutHint NOTIFY changed)

public:
    /// Everything the card and the actions are worked out from, as values.
    struct Snapshot
    {
        // ---- the screen ----
        bool foreground = true;
        bool locked = false;
        bool sessionValid = true;
        bool openingCurrent = false;
        bool refreshing = false;
        bool hintDue = false;
        bool reviewing = false;
        bool hasTakeOver = false;
        bool hasChooseChecklist = false;
        bool hasOpenCurrentAsset = false;
        /// For an immobilisation state without "observed_at".
        QDateTime now;

        // ---- the controller ----
        std::optional<OnlinePrestartPhase> phase;
        std::optional<QString> preparationBlockReason;
        std::optional<QString> preparationBlockCode;
        std::optional<OnlinePrestartCurrentSession> preparationCurrentSession;
        std::optional<OnlinePrestartState> state;
        /// Connected with a fresh last state.
        bool liveFresh = false;
        /// The sentence the platform refused a renewed preparation with.
        std::optional<QString> refusal;
        bool sessionMismatch = false;
        bool wasReady = false;
        bool busy = false;
        bool readyToUse = false;
        bool canTakeOver = false;
        std::optional<OnlinePrestartSubmission> receipt;
        OnlinePrestartController::Command pendingCommand = OnlinePrestartController::Command::none;
        bool commandSlow = false;
        bool uncertainUuid = false;
        bool signOutUnconfirmed = false;
        QString errorText;
        bool canSignOut = false;
        bool canResendStart = false;

        /// The controller's part read from `controller`; the screen's part left as it is.
        void readController(const OnlinePrestartController& controller);
    };

    /// What the status card shows.
    struct StatusPresentation
    {
        /// A theme icon name.
        QString icon;
        QColor colour;
        QString title;
        QString message;
        /// The immobilisation hint timer applies.
        bool wantsHint = false;
        /// The message already holds the refusal's sentence.
        bool includesError = false;
    };

    struct Action
    {
        bool shown = false;
        bool enabled = false;
        QString label;
        bool operator==(const Action&) const = default;
    };
    struct Actions
    {
        Action reconnect;
        Action openCurrent;
        Action refresh;
        Action takeOver;
        Action chooseChecklist;
        Action resendStart;
        Action signOut;
        Action close;
    };

    static const QColor green;
    static const QColor amber;
    static const QColor red;
    static constexpr std::chrono::milliseconds hintDelay{10000};

    // ---- derived conditions ----
    static bool isFresh(const Snapshot& s);
    static bool canUseStatusActions(const Snapshot& s);
    static bool canCommand(const Snapshot& s);
    static bool isBlocked(const Snapshot& s);
    static std::optional<QString> blockCode(const Snapshot& s);
    static std::optional<OnlinePrestartCurrentSession> currentSession(const Snapshot& s);
    static bool activeElsewhere(const Snapshot& s);
    static bool reviewedSessionEnded(const Snapshot& s);

    static StatusPresentation presentation(const Snapshot& s);
    /// The sentence of a "COMMAND_FAILED" state.
    static QString failedCommandMessage(const OnlinePrestartState& state);
    /// The card of "IMMOBILISED_PRE_START_DONE"; `now` stands in for a missing "observed_at".
    static StatusPresentation immobilisedPresentation(const OnlinePrestartState& state, const QDateTime& now);
    static Actions actions(const Snapshot& s);
    /// "accepted", "faulty", "defect" or "".
    static QString receiptNotice(const Snapshot& s);
    static QString errorBanner(const Snapshot& s, const StatusPresentation& shown);

    using Hooks = OnlinePrestartStatusHooks;

    OnlinePrestartStatusScreen(OnlinePrestartStatusInputs inputs, PrestartScreenServices services, Hooks hooks = {},
                               QObject* parent = nullptr);
    ~OnlinePrestartStatusScreen() override;

    /// Starts listening (lifecycle, controller, kiosk session) and runs the hint. It does not
    /// resume the controller.
    void start();
    /// New inputs from the entry screen.
    void setInputs(OnlinePrestartStatusInputs inputs);
    /// Stops listening and cancels the hint; the controller is left as it is.
    void dispose();

    /// The item the PIN keypad opens over.
    void setPinContext(QQuickItem* item);
    Q_INVOKABLE void setPinContextItem(QQuickItem* item) { setPinContext(item); }

    const OnlinePrestartStatusInputs& inputs() const { return m_inputs; }
    Snapshot snapshot() const;
    StatusPresentation currentPresentation() const { return presentation(snapshot()); }
    Actions currentActions() const { return actions(snapshot()); }
    bool isForeground() const { return m_foreground; }
    bool isLocked() const { return m_locked; }
    bool hintDue() const { return m_hintDue; }
    bool hintRunning() const;

    bool embedded() const { return m_inputs.embedded; }
    double assetIdNumber() const { return double(m_inputs.asset.id); }
    QString assetReference() const { return m_inputs.asset.reference; }
    QString assetName() const { return m_inputs.asset.name; }
    bool hasKioskOperator() const { return m_inputs.kioskOperator.has_value(); }
    bool showsLockedCard() const;
    bool fresh() const { return isFresh(snapshot()); }
    bool working() const;
    QString receiptNotice() const { return receiptNotice(snapshot()); }
    QString statusIcon() const { return currentPresentation().icon; }
    QColor statusColour() const { return currentPresentation().colour; }
    QString statusTitle() const { return currentPresentation().title; }
    QString statusMessage() const { return currentPresentation().message; }
    QString statusAnnouncement() const;
    QString elsewhereReference() const;
    QString elsewhereName() const;
    QString operatorLine() const;
    bool slowNotice() const;
    bool uncertainNotice() const;
    QString errorBanner() const;
    QVariantMap reconnectAction() const { return actionMap(currentActions().reconnect); }
    QVariantMap openCurrentAction() const { return actionMap(currentActions().openCurrent); }
    QVariantMap refreshAction() const { return actionMap(currentActions().refresh); }
    QVariantMap takeOverAction() const { return actionMap(currentActions().takeOver); }
    QVariantMap chooseChecklistAction() const { return actionMap(currentActions().chooseChecklist); }
    QVariantMap resendStartAction() const { return actionMap(currentActions().resendStart); }
    QVariantMap signOutAction() const { return actionMap(currentActions().signOut); }
    QString signOutHint() const;

    // ---- the actions; each does nothing when its conditions do not hold ----
    Q_INVOKABLE void reconnect();
    Q_INVOKABLE void openCurrentAsset();
    Q_INVOKABLE void refreshStatus();
    Q_INVOKABLE void takeOver();
    Q_INVOKABLE void chooseChecklist();
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void resendStart();

    // The same, awaitable, for tests and the entry screen.
    QCoro::Task<> reconnectNow();
    QCoro::Task<> openCurrentAssetNow();
    QCoro::Task<> refreshStatusNow();
    QCoro::Task<> signOutNow();
    QCoro::Task<> resendStartNow();

signals:
    void changed();

private:
    static QVariantMap actionMap(const Action& action);
    bool sessionValid() const;
    KioskSession& session() const;
    void listenToController();
    void onLifecycle();
    void onSession();
    void onController();
    void lockIfSessionInvalid();
    void syncHint();
    void onHintTimer();
    void cancelHint();
    bool mounted() const { return m_started && !m_disposed; }
    QCoro::Task<> commandNow(bool signingOut);
    QCoro::Task<> withPin(std::function<QCoro::Task<>(QString)> send, QString message);

    OnlinePrestartStatusInputs m_inputs;
    PrestartScreenServices m_services;
    Hooks m_hooks;
    QPointer<QQuickItem> m_pinContext;
    QMetaObject::Connection m_controllerConnection;
    QMetaObject::Connection m_sessionConnection;
    QMetaObject::Connection m_lifecycleConnection;
    bool m_started = false;
    bool m_disposed = false;
    bool m_foreground = true;
    bool m_locked = false;
    bool m_openingCurrent = false;
    bool m_refreshing = false;
    bool m_hintDue = false;
    struct HintKey
    {
        qint64 assetId = 0;
        std::optional<qint64> historyId;
        std::optional<QString> clientUuid;
        bool operator==(const HintKey&) const = default;
    };
    std::optional<HintKey> m_hintKey;
    Timer* m_hintTimer = nullptr;
    std::optional<HintKey> m_timerKey;
};

/// Puts the standalone live status screen in the place of `route` (a page on a stack, inside the
/// theme host), with the status claim. The screen's state lives until its route finishes.
Route* replaceWithOnlineStatus(Route& route, OnlinePrestartStatusInputs inputs, PrestartScreenServices services);

} // namespace vantorel
