#pragma once

#include "core/generation.h"
#include "kiosk/kiosk_operator.h"

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>

namespace vantorel {

class Clock;
class Timer;

/// The app-wide kiosk state: the operator signed in on this shared screen, the asset the screen
/// is bound to, the PIN pass the platform issued to one operator, and a generation that every
/// sign-in and sign-out raises. An operator is signed out once 300 seconds pass without activity.
///
/// Work that outlives a user interaction takes generation() (and boundAssetId()) before its wait
/// and drops its result when either changed. `changed` is emitted on every change listed below;
/// the PIN pass alone never notifies.
class KioskSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool operatorSignedIn READ operatorSignedIn NOTIFY changed)
    Q_PROPERTY(QString operatorName READ operatorName NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds idleLimit{300000};

    /// `clock` must outlive the session; its timer and both of its clocks measure the idle time.
    explicit KioskSession(Clock& clock, QObject* parent = nullptr);
    ~KioskSession() override;

    /// The session of the running app, made on first use and never replaced.
    static KioskSession& current();

    /// The signed-in operator; none once the idle time has reached 300 seconds, even before the
    /// idle timer has run.
    std::optional<KioskOperator> signedInOperator() const;
    bool operatorSignedIn() const { return signedInOperator().has_value(); }
    /// The signed-in operator's display name, or empty.
    QString operatorName() const;

    /// Signs `person` in; a PIN pass kept for anyone else is dropped.
    void signIn(const KioskOperator& person);
    /// Drops the PIN pass and signs the operator out. With nobody signed in it only drops the
    /// pass, without notifying.
    void lock();
    /// Activity: keeps a signed-in operator in, or signs out one idle for 300 seconds.
    void touch();
    /// Signs the operator out when idle for 300 seconds; called when the app comes to the front.
    void checkIdle();
    /// Binds the screen to an asset, or to none. Answers whether the screen was bound before;
    /// binding it again to the asset it holds changes nothing and answers false. A change of
    /// binding drops the PIN pass and signs the operator out.
    bool moveTo(std::optional<qint64> assetId);
    bool hasBoundAsset() const { return m_hasBoundAsset; }
    std::optional<qint64> boundAssetId() const { return m_boundAssetId; }

    /// Keeps the PIN pass the platform issued to `person`; signs nobody in, does not notify.
    void keepPinPass(const KioskOperator& person, QString pinPass);
    /// The kept PIN pass when `person` is the signed-in operator and owns it; otherwise none.
    std::optional<QString> pinPassFor(const KioskOperator& person) const;

    /// Raised by one at every sign-in and sign-out.
    quint64 generation() const { return m_generation.value(); }
    Generation::Token generationToken() const { return m_generation.current(); }

    /// Stops the idle timer and lets go of every listener.
    void dispose();

signals:
    void changed();

private:
    qint64 idleMs() const;
    bool idleReached() const { return idleMs() >= idleLimit.count(); }
    void stamp();
    void schedule();
    void cancelTimer();
    void onIdleTimer();
    void dropPinPass();
    void end();

    Clock& m_clock;
    qint64 m_stopwatchStartMs = 0;
    std::optional<KioskOperator> m_operator;
    std::optional<QString> m_pinPass;
    std::optional<qint64> m_pinPassOwner;
    Generation m_generation;
    bool m_hasBoundAsset = false;
    std::optional<qint64> m_boundAssetId;
    // Elapsed stopwatch time and wall-clock time of the last activity.
    qint64 m_monotonicMarkMs = 0;
    qint64 m_wallMarkMs = 0;
    Timer* m_idleTimer = nullptr;
};

} // namespace vantorel
