/*
 * Answers the keypad's PIN questions by calling the functions it was given and turning their
 * result, or their exception, into a PinOutcome. identify and verify share that shape: an empty
 * function gives an unavailable answer, a completed call an accepted one, and a refusal goes
 * through refusalOf. The object keeps no record of earlier attempts.
 */
#include "kiosk/server_pin_check.h"

#include "core/clock.h"
#include "prestart/api/online_prestart_models.h"

#include <optional>

namespace vantorel {

ServerPinCheck::ServerPinCheck(Operators operators, Verify verify, Identify identify, Clock& clock)
    : m_operators(std::move(operators))
    , m_verify(std::move(verify))
    , m_identify(std::move(identify))
    , m_clock(clock)
{ }

QCoro::Task<PinLockout> ServerPinCheck::lockout()
{
    // Open every time, since no failure is remembered here; a cool-down reaches the keypad only
    // through the outcome of a refused PIN.
    co_return PinLockout::pinOpen();
}

QCoro::Task<PinOutcome> ServerPinCheck::identify(qint64 assetId, QString pin)
{
    Q_UNUSED(assetId) // the callback was made for its asset
    if (!m_identify)
        co_return PinOutcome::pinCheckUnavailable();
    std::optional<PinOutcome> outcome;
    try {
        auto asked = m_identify(std::move(pin));
        KioskOperator person = co_await asked;
        outcome = PinOutcome::pinAccepted(std::move(person));
    } catch (const OnlinePrestartException& refusal) {
        // Other exceptions fall to the catch-all below, so a failing callback becomes an answer
        // and does not escape into the keypad.
        outcome = refusalOf(refusal, now());
    } catch (...) {
        outcome = PinOutcome::pinCheckUnavailable();
    }
    co_return *outcome;
}

QCoro::Task<PinOutcome> ServerPinCheck::verify(PinEntry entry, QString pin)
{
    if (!m_verify)
        co_return PinOutcome::pinCheckUnavailable();
    // Built before the call because `entry` is moved into the callback.
    const KioskOperator person{entry.websiteUserId, entry.displayName()};
    std::optional<PinOutcome> outcome;
    try {
        auto sent = m_verify(std::move(entry), std::move(pin));
        co_await sent;
        outcome = PinOutcome::pinAccepted(person);
    } catch (const OnlinePrestartException& refusal) {
        outcome = refusalOf(refusal, now());
    } catch (...) {
        outcome = PinOutcome::pinCheckUnavailable();
    }
    co_return *outcome;
}

QCoro::Task<QList<PinEntry>> ServerPinCheck::operatorsFor(qint64 assetId)
{
    auto listed = m_operators(assetId);
    co_return co_await listed;
}

QDateTime ServerPinCheck::now() const
{
    return m_clock.now();
}

PinOutcome ServerPinCheck::refusalOf(const OnlinePrestartException& refusal, const QDateTime& now)
{
    // The platform's code says more than its status: a wrong PIN stays a wrong PIN even when the
    // platform also throttles.
    const std::optional<int> status = refusal.status();
    if (refusal.pinNotRecognised() || refusal.pinNeeded())
        return PinOutcome::pinNotRecognised();
    // Counted from the moment the refusal is handled: one at 10:00:00 cools the keypad down until
    // 10:01:00.
    if (status == 429)
        return PinOutcome::pinTooManyRecently(now.addSecs(tooManyCoolDown.count()));
    if (refusal.screenLocked())
        return PinOutcome::pinCheckUnavailable(refusal.detail());
    if (refusal.pinLocked())
        return PinOutcome::pinLocked();
    // A refusal the platform worded is shown; a lost connection or a failing platform is the
    // keypad's own sentence.
    if (!refusal.offline() && status != 408 && (!status || *status < 500))
        return PinOutcome::pinCheckUnavailable(refusal.detail());
    // Reached when offline, on 408 and from 500 up: a 503 ends here without detail, while an
    // otherwise unmatched 403 has shown its detail above.
    return PinOutcome::pinCheckUnavailable();
}

} // namespace vantorel
