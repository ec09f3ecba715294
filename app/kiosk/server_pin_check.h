#pragma once

#include "kiosk/kiosk_operator.h"
#include "kiosk/pin_identifier.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

namespace vantorel {

class Clock;
class OnlinePrestartException;

/// The PIN check done by the platform while the screen has a connection: the keypad drives it as
/// it drives the check on the device, and the platform's refusals become the same answers. The
/// device counts no wrong PINs for it.
class ServerPinCheck final : public PinIdentifier
{
public:
    using Operators = std::function<QCoro::Task<QList<PinEntry>>(qint64 assetId)>;
    /// Completes when the platform took the PIN; throws OnlinePrestartException when it refused.
    using Verify = std::function<QCoro::Task<>(PinEntry entry, QString pin)>;
    /// The operator the platform found for the PIN; failures as for Verify.
    using Identify = std::function<QCoro::Task<KioskOperator>(QString pin)>;

    /// How long the keypad stays cooled down after the platform answered that it had too many.
    static constexpr std::chrono::seconds tooManyCoolDown{60};

    /// An empty `verify` or `identify` makes that check unavailable. `clock` must outlive the check.
    ServerPinCheck(Operators operators, Verify verify, Identify identify, Clock& clock);

    QCoro::Task<PinLockout> lockout() override;
    QCoro::Task<PinOutcome> identify(qint64 assetId, QString pin) override;
    QCoro::Task<PinOutcome> verify(PinEntry entry, QString pin) override;
    QCoro::Task<QList<PinEntry>> operatorsFor(qint64 assetId) override;
    QDateTime now() const override;
    bool identifiesUnlisted() const override { return true; }

    /// The keypad's answer to a refusal of the platform at `now`.
    static PinOutcome refusalOf(const OnlinePrestartException& refusal, const QDateTime& now);

private:
    Operators m_operators;
    Verify m_verify;
    Identify m_identify;
    Clock& m_clock;
};

} // namespace vantorel
