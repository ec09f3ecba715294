/*
 * Lets a test drive a PIN keypad without a PIN store. Both ways of checking log the typed PIN
 * first and then share one helper, which throws, waits or answers at once according to the public
 * switches. A test fills in the operators and switches before a panel asks, then reads the logs
 * and settles held checks afterwards.
 */
#pragma once

#include "core/clock.h"
#include "core/one_shot.h"
#include "kiosk/pin_identifier.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

namespace vantorel::testing {

/// An operator of asset 7 with a PIN of `length` digits.
inline PinEntry scriptedPinEntry(qint64 id, qint64 length, const QString& name = QString())
{
    PinEntry entry;
    entry.websiteUserId = id;
    entry.fullName = name.isEmpty() ? QStringLiteral("Person %1").arg(id) : name;
    // Not read by the check below, which ignores the entry it is given and goes by the typed PIN
    // alone.
    entry.pinHash = QStringLiteral("pbkdf2_sha256$1$salt$hash");
    entry.pinLength = length;
    entry.assetIds = {7};
    return entry;
}

// A PIN check whose answers the test writes: at once, held until the test settles them, or a
// failure of the check itself.
class ScriptedPinCheck final : public PinIdentifier
{
public:
    explicit ScriptedPinCheck(const Clock& clock)
        : m_clock(clock)
    { }

    QList<PinEntry> operators;
    PinLockout lockoutAnswer;
    bool unlisted = false;
    bool holdChecks = false;
    bool throwOnCheck = false;
    bool throwOnLoad = false;
    std::function<PinOutcome(const QString& pin)> answer = [](const QString&) { return PinOutcome::pinNotRecognised(); };

    QStringList identified;
    QStringList verified;
    int operatorReads = 0;
    // One entry for each held check, oldest first. Calling set() on an entry resumes the check
    // that waits on it.
    QList<OneShot<PinOutcome>> held;

    QCoro::Task<PinLockout> lockout() override
    {
        const PinLockout copy = lockoutAnswer;
        co_return copy;
    }
    QCoro::Task<PinOutcome> identify(qint64, QString pin) override
    {
        identified.append(pin);
        const PinOutcome outcome = co_await answerFor(pin);
        co_return outcome;
    }
    QCoro::Task<PinOutcome> verify(PinEntry, QString pin) override
    {
        verified.append(pin);
        const PinOutcome outcome = co_await answerFor(pin);
        co_return outcome;
    }
    QCoro::Task<QList<PinEntry>> operatorsFor(qint64) override
    {
        ++operatorReads;
        if (throwOnLoad)
            throw std::runtime_error("the operators could not be read");
        const QList<PinEntry> copy = operators;
        co_return copy;
    }
    QDateTime now() const override { return m_clock.now(); }
    bool identifiesUnlisted() const override { return unlisted; }

private:
    QCoro::Task<PinOutcome> answerFor(QString pin)
    {
        // Comes before the hold, so with both switches on the check throws and nothing is added to
        // `held`.
        if (throwOnCheck)
            throw std::runtime_error("the store could not be read");
        if (holdChecks) {
            // The copy in the list and this local one must share their state: the test settles the
            // copy while the coroutine awaits the local.
            OneShot<PinOutcome> later;
            held.append(later);
            const PinOutcome outcome = co_await later;
            co_return outcome;
        }
        co_return answer(pin);
    }

    // Kept by reference, so the clock must outlive the check.
    const Clock& m_clock;
};

} // namespace vantorel::testing
