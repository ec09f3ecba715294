#pragma once

#include "kiosk/pin_identifier.h"
#include "kiosk/pin_vault.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <variant>

namespace vantorel {

class Clock;
class SecureStore;

/// Checks a stored PIN hash against a PIN; true when they match. The real one derives on a
/// worker thread, so the UI thread only waits.
using PinHashChecker = std::function<QCoro::Task<bool>(QString pinHash, QString pin)>;

/// verifyDjangoPassword on the PIN check's own worker pool; several checks derive at once.
QCoro::Task<bool> checkPinHashInBackground(QString pinHash, QString pin);

/// The on-device PIN check: PINs against the hashes the sync left in the PIN vault, wrong PINs
/// counted there before any answer, clock changes carried into the stored windows, and no PIN
/// taken while the keypad cools down or is stopped.
class PinSignIn final : public PinIdentifier
{
public:
    /// Longest an identify waits for its hash checks.
    static constexpr std::chrono::milliseconds checkTimeLimit{10000};
    /// Clock shifts smaller than this are noise, not a clock change.
    static constexpr std::chrono::microseconds clockShiftThreshold{1000000};

    /// `store` and `clock` are not owned and must outlive the check.
    PinSignIn(SecureStore& store, Clock& clock, PinHashChecker checkHash = checkPinHashInBackground);

    /// The app's check, over the app's secure store and the system clock.
    static PinSignIn& current();

    QCoro::Task<PinLockout> lockout() override;
    QCoro::Task<PinOutcome> identify(qint64 assetId, QString pin) override;
    QCoro::Task<PinOutcome> verify(PinEntry entry, QString pin) override;
    QCoro::Task<QList<PinEntry>> operatorsFor(qint64 assetId) override;
    QDateTime now() const override;
    bool identifiesUnlisted() const override { return false; }

    /// Equal length, and every entry pairs with a distinct one that is `sameAs` it with the same
    /// PIN length and lock; order does not count.
    static bool sameEntries(const QList<PinEntry>& a, const QList<PinEntry>& b);

private:
    std::chrono::microseconds clockMoved(const QDateTime& now);
    /// The vault's contents settled at `now`; none when the vault failed.
    QCoro::Task<std::optional<PinVaultContents>> settled(QDateTime now);
    /// The vault settled at `now`; the refusal instead when it failed or takes no PIN now.
    QCoro::Task<std::variant<PinOutcome, PinVaultContents>> settledOpen(QDateTime now);
    QCoro::Task<PinOutcome> recordFailure();

    PinVault m_vault;
    Clock& m_clock;
    PinHashChecker m_checkHash;
    qint64 m_stopwatchStartMs;
    std::optional<std::pair<qint64, qint64>> m_lastObserved;
};

} // namespace vantorel
