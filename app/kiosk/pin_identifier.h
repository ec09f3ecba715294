#pragma once

#include "kiosk/kiosk_operator.h"
#include "prestart/api/kiosk_sync_stores.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace vantorel {

/// The answer of a PIN check: accepted with its operator, or one of the refusals.
class PinOutcome
{
public:
    enum class Kind {
        accepted,
        notRecognised,
        locked,
        entryGone,
        screenStopped,
        tooManyRecently,
        checkUnavailable
    };

    static PinOutcome pinAccepted(KioskOperator person) { return PinOutcome(Kind::accepted, std::move(person)); }
    static PinOutcome pinNotRecognised() { return PinOutcome(Kind::notRecognised); }
    static PinOutcome pinLocked() { return PinOutcome(Kind::locked); }
    static PinOutcome pinEntryGone() { return PinOutcome(Kind::entryGone); }
    static PinOutcome pinScreenStopped() { return PinOutcome(Kind::screenStopped); }
    static PinOutcome pinTooManyRecently(QDateTime until)
    {
        PinOutcome outcome(Kind::tooManyRecently);
        outcome.m_until = std::move(until);
        return outcome;
    }
    /// No check was possible; a message, when there is one, is shown as it is.
    static PinOutcome pinCheckUnavailable(std::optional<QString> message = std::nullopt)
    {
        PinOutcome outcome(Kind::checkUnavailable);
        outcome.m_message = std::move(message);
        return outcome;
    }

    Kind kind() const { return m_kind; }
    bool isRefused() const { return m_kind != Kind::accepted; }
    /// The accepted operator; none for a refusal.
    const std::optional<KioskOperator>& acceptedOperator() const { return m_operator; }
    /// The end of the cool-down of `tooManyRecently`.
    const std::optional<QDateTime>& until() const { return m_until; }
    /// The sentence of `checkUnavailable`, when it has one.
    const std::optional<QString>& message() const { return m_message; }

    /// Equal kinds with equal data; an accepted operator compares by id, as operators do.
    bool operator==(const PinOutcome&) const = default;
    QString toString() const;

private:
    explicit PinOutcome(Kind kind, std::optional<KioskOperator> person = std::nullopt)
        : m_kind(kind)
        , m_operator(std::move(person))
    { }

    Kind m_kind;
    std::optional<KioskOperator> m_operator;
    std::optional<QDateTime> m_until;
    std::optional<QString> m_message;
};

/// Sorts operators as a keypad lists them: by display name ignoring case, then by id.
void sortPinEntriesForDisplay(QList<PinEntry>& entries);

/// The PIN check a keypad works against: on the device against the synced hashes, or by the
/// platform. Failures of a check itself reach the caller as exceptions.
class PinIdentifier
{
public:
    virtual ~PinIdentifier() = default;

    virtual QCoro::Task<PinLockout> lockout() = 0;
    /// Who, of the operators of the asset, has this PIN.
    virtual QCoro::Task<PinOutcome> identify(qint64 assetId, QString pin) = 0;
    /// Whether this PIN is this one operator's.
    virtual QCoro::Task<PinOutcome> verify(PinEntry entry, QString pin) = 0;
    /// The operators of the asset, sorted for display.
    virtual QCoro::Task<QList<PinEntry>> operatorsFor(qint64 assetId) = 0;
    /// The check's clock, which times a cool-down.
    virtual QDateTime now() const = 0;
    /// Whether a PIN of somebody outside `operatorsFor` can be checked at all.
    virtual bool identifiesUnlisted() const = 0;
};

} // namespace vantorel
