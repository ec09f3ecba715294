#pragma once

#include "core/generation.h"
#include "prestart/api/kiosk_sync_stores.h"

#include <QObject>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>

namespace vantorel {

class Clock;
class SecureStore;

/// The app-wide kiosk state: the operator signed in on this shared screen, the machine the
/// screen is bound to, and a generation that every operator change advances. An operator is
/// signed out after 300 seconds without activity.
class KioskSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool operatorSignedIn READ operatorSignedIn NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds idleLimit{300000};

    /// `clock` must outlive the session.
    explicit KioskSession(Clock& clock, QObject* parent = nullptr);

    /// The session of the running app; its touch is reported by every themed screen.
    static KioskSession& current();

    /// Records activity.
    void touch();
    /// Signs the operator out when the last activity is 300 seconds old or more.
    void checkIdle();
    /// Forgets the PIN pass and signs the operator out.
    void lock();
    /// Binds the screen to a machine; another machine signs the operator out.
    void moveTo(std::optional<qint64> assetId);
    /// Signs an operator in (the PIN keypad does this).
    void signIn(const QString& operatorName);

    bool operatorSignedIn() const { return m_operator.has_value(); }
    std::optional<QString> operatorName() const { return m_operator; }
    std::optional<qint64> boundAssetId() const { return m_boundAssetId; }
    quint64 generation() const { return m_generation.value(); }

signals:
    void changed();

private:
    void signOut();

    Clock& m_clock;
    std::optional<QString> m_operator;
    std::optional<qint64> m_boundAssetId;
    Generation m_generation;
    qint64 m_lastActivityMs = 0;
};

/// The kiosk's stored operator PINs and wrong-PIN counters: one JSON document in the secure
/// store. Every instance shares one chain, so no two operations of any vault interleave.
class PinVault final : public SyncPinVault
{
public:
    static constexpr const char* key = "vantorel.pin_vault";

    /// `store` is not owned and must outlive the vault.
    explicit PinVault(SecureStore& store);

    QCoro::Task<bool> filledFrom(std::optional<QString> snapshotId) override;
    QCoro::Task<bool> replaceEntries(QList<PinEntry> entries, std::function<bool()> isCurrent,
                                     QString snapshotId) override;
    /// A missing or unreadable document reads as empty.
    QCoro::Task<PinVaultContents> read() override;
    QCoro::Task<> markReported(qint64 count) override;

private:
    SecureStore& m_store;
};

/// The operators who may sign in online on this screen: names and PIN lengths, no hashes.
class OnlineOperatorStore final : public SyncOnlineOperatorStore
{
public:
    static constexpr const char* key = "vantorel.kiosk.online_operators";

    /// `store` is not owned and must outlive this one.
    explicit OnlineOperatorStore(SecureStore& store);

    QCoro::Task<> replace(QList<SnapshotOperator> operators) override;

private:
    SecureStore& m_store;
};

} // namespace vantorel
