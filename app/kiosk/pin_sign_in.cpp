/*
 * Checks PINs on the device against the hashes in the vault, with the derivations on a thread
 * pool. identify tries a PIN on the candidates of an asset and verify on one entry; both first
 * settle the vault and stop at a lockout, and afterwards record a failure or a success there.
 * Because hashing and storage suspend, identify reads the vault again and gives up when the
 * snapshot or the candidates changed meanwhile. A vault that cannot be settled, or cannot record a
 * failure, is answered as a stopped screen.
 */
#include "kiosk/pin_sign_in.h"

#include "core/clock.h"
#include "core/one_shot.h"
#include "core/pool_task.h"
#include "kiosk/django_password.h"
#include "platform/application_secure_store.h"

#include <QFuture>
#include <QThread>
#include <QThreadPool>

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <variant>

namespace vantorel {

namespace {

const QString pinSharedByOperatorsSentence =
    QStringLiteral("This PIN cannot identify one operator. Ask your supervisor.");

/// The PIN check's own workers: a burst of derivations never waits behind other pool work, and
/// other pool work never waits behind them. One core stays free for the UI thread, and past
/// eight workers an identify gains little while the whole machine waits on it.
QThreadPool& pinCheckPool()
{
    static QThreadPool* pool = [] {
        // Allocated once and never deleted: the pool's destructor would wait at exit for
        // derivations still running.
        auto* made = new QThreadPool;
        // One core gives one worker, four give three, sixteen give eight.
        made->setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 8));
        return made;
    }();
    return *pool;
}

QList<PinEntry> pinCandidatesFor(const PinVaultContents& contents, qint64 assetId)
{
    QList<PinEntry> candidates;
    for (const PinEntry& entry : contents.entries) {
        if (entry.signsInFor(assetId))
            candidates.append(entry);
    }
    return candidates;
}

std::optional<PinOutcome> pinBlockedBy(const PinVaultContents& contents, const QDateTime& now)
{
    const PinLockout lockout = contents.attempts.lockout(now);
    switch (lockout.kind) {
    case PinLockout::Kind::stopped:
        return PinOutcome::pinScreenStopped();
    case PinLockout::Kind::coolingDown:
        // A cool-down must carry its end; it is dereferenced here without a test.
        return PinOutcome::pinTooManyRecently(*lockout.until);
    case PinLockout::Kind::open:
        break;
    }
    return std::nullopt;
}

bool pinLockedAt(const PinEntry& entry, const QDateTime& now)
{
    // A lock that ends exactly at `now` is over.
    return entry.lockedUntil && *entry.lockedUntil > now;
}

/// The hash checks' answers in candidate order; the checks themselves already run side by side.
QCoro::Task<std::optional<QList<bool>>> pinCheckAnswers(QList<OneShot<bool>> checks)
{
    QList<bool> answers;
    for (const OneShot<bool>& check : checks)
        answers.append(co_await check);
    co_return answers;
}

} // namespace

QCoro::Task<bool> checkPinHashInBackground(QString pinHash, QString pin)
{
    // The worker gets its own copies of both strings, as it runs on another thread.
    QFuture<bool> deriving = onPool<bool>(pinCheckPool(), [pinHash, pin] { return verifyDjangoPassword(pinHash, pin); });
    co_return co_await deriving;
}

PinSignIn::PinSignIn(SecureStore& store, Clock& clock, PinHashChecker checkHash)
    : m_vault(store)
    , m_clock(clock)
    , m_checkHash(std::move(checkHash))
    , m_stopwatchStartMs(clock.monotonicMs())
{ }

PinSignIn& PinSignIn::current()
{
    static PinSignIn check(ApplicationSecureStore::instance(), Clock::system());
    return check;
}

QDateTime PinSignIn::now() const
{
    return m_clock.now();
}

// Measures how far the wall clock jumped against the stopwatch since the previous call. Each call
// replaces the reference, so the result has to go to the vault: a jump is reported only once.
std::chrono::microseconds PinSignIn::clockMoved(const QDateTime& now)
{
    const qint64 wallMs = now.toMSecsSinceEpoch();
    const qint64 stopwatchMs = m_clock.monotonicMs() - m_stopwatchStartMs;
    const std::optional<std::pair<qint64, qint64>> previous = m_lastObserved;
    m_lastObserved = std::pair(wallMs, stopwatchMs);
    if (!previous)
        return std::chrono::microseconds::zero();
    // If the wall clock advanced 3610000 ms while the stopwatch advanced 10000 ms, the shift is
    // 3600000 ms, one hour forward. A clock set back gives a negative shift.
    const std::chrono::microseconds shift =
        std::chrono::milliseconds((wallMs - previous->first) - (stopwatchMs - previous->second));
    // Smaller differences are dropped, not summed up; a shift of exactly the threshold is
    // reported.
    if (shift > -clockShiftThreshold && shift < clockShiftThreshold)
        return std::chrono::microseconds::zero();
    return shift;
}

// `now` must be freshly read, since clockMoved pairs it with the stopwatch as it stands at this
// call; an old value would look like a clock set back. None means the vault failed.
QCoro::Task<std::optional<PinVaultContents>> PinSignIn::settled(QDateTime now)
{
    const std::chrono::microseconds shift = clockMoved(now);
    try {
        co_return co_await m_vault.settle(now, shift);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

// Holds an outcome when the check must stop here, or the vault's contents when it may go on.
QCoro::Task<std::variant<PinOutcome, PinVaultContents>> PinSignIn::settledOpen(QDateTime now)
{
    std::optional<PinVaultContents> contents = co_await settled(now);
    if (!contents)
        co_return PinOutcome::pinScreenStopped();
    if (std::optional<PinOutcome> blocked = pinBlockedBy(*contents, now))
        co_return *blocked;
    co_return std::move(*contents);
}

QCoro::Task<PinOutcome> PinSignIn::recordFailure()
{
    // Read anew, because the hashing took time since the caller's own reading.
    const QDateTime now = m_clock.now();
    const std::chrono::microseconds shift = clockMoved(now);
    PinAttempts attempts;
    try {
        attempts = co_await m_vault.recordFailure(now, shift);
    } catch (const std::exception&) {
        co_return PinOutcome::pinScreenStopped();
    }
    // The lockout is judged with this failure counted, so the attempt that reaches a limit is
    // already answered with the cool-down or the stop, not as an unrecognised PIN.
    const PinLockout lockout = attempts.lockout(now);
    switch (lockout.kind) {
    case PinLockout::Kind::stopped:
        co_return PinOutcome::pinScreenStopped();
    case PinLockout::Kind::coolingDown:
        co_return PinOutcome::pinTooManyRecently(*lockout.until);
    case PinLockout::Kind::open:
        break;
    }
    co_return PinOutcome::pinNotRecognised();
}

QCoro::Task<PinLockout> PinSignIn::lockout()
{
    const QDateTime now = m_clock.now();
    const std::optional<PinVaultContents> contents = co_await settled(now);
    if (!contents)
        co_return PinLockout::pinStopped();
    co_return contents->attempts.lockout(now);
}

QCoro::Task<PinOutcome> PinSignIn::identify(qint64 assetId, QString pin)
{
    const std::variant<PinOutcome, PinVaultContents> firstRead = co_await settledOpen(m_clock.now());
    if (const PinOutcome* refusal = std::get_if<PinOutcome>(&firstRead))
        co_return *refusal;
    const PinVaultContents& first = std::get<PinVaultContents>(firstRead);
    const QList<PinEntry> firstCandidates = pinCandidatesFor(first, assetId);
    // Nobody could have matched, so no failure is counted.
    if (firstCandidates.isEmpty())
        co_return PinOutcome::pinEntryGone();

    // Every derivation starts before the first is awaited; the answers are read in candidate order.
    QList<PinEntry> checked;
    QList<OneShot<bool>> checks;
    bool skippedCostly = false;
    for (const PinEntry& candidate : firstCandidates) {
        // Saves a derivation that cannot match: a PIN of 4 digits is not tried on an entry of
        // length 6. If no length fits, nothing is hashed and the PIN later counts as wrong.
        if (candidate.pinLength != pin.size())
            continue;
        if (djangoPasswordTooCostly(candidate.pinHash)) {
            skippedCostly = true;
            continue;
        }
        // Both lists grow together, so answer i belongs to checked entry i.
        checked.append(candidate);
        checks.append(settledBy(m_checkHash(candidate.pinHash, pin)));
    }
    // Collects each match and does not stop at the first, so a PIN shared by two operators is
    // noticed and does not sign in whoever comes first.
    QList<PinEntry> matches;
    if (!checks.isEmpty()) {
        OneShot<std::optional<QList<bool>>> answering = settledBy(pinCheckAnswers(checks));
        // On time-out the wait yields an empty optional, which ends as an unavailable check below;
        // like a failed derivation, it is not counted as a wrong PIN.
        answering.expireAfter(m_clock, checkTimeLimit, std::optional<QList<bool>>());
        std::optional<QList<bool>> answers;
        try {
            answers = co_await answering;
        } catch (const std::exception&) {
            co_return PinOutcome::pinCheckUnavailable();
        }
        if (!answers)
            co_return PinOutcome::pinCheckUnavailable();
        for (qsizetype i = 0; i < checked.size(); ++i) {
            if (answers->at(i))
                matches.append(checked.at(i));
        }
    }

    const QDateTime secondNow = m_clock.now();
    // Settled a second time because another attempt may have started a cool-down during the
    // hashing; that refuses even a right PIN.
    const std::variant<PinOutcome, PinVaultContents> secondRead = co_await settledOpen(secondNow);
    if (const PinOutcome* refusal = std::get_if<PinOutcome>(&secondRead))
        co_return *refusal;
    const PinVaultContents& second = std::get<PinVaultContents>(secondRead);
    const QList<PinEntry> secondCandidates = pinCandidatesFor(second, assetId);
    // The id notices a new snapshot with the same people, the entries a change under the same id.
    // This comes before a failure is recorded, so a PIN tested against an outdated list is not
    // held against anyone.
    if (second.snapshotId != first.snapshotId || !sameEntries(firstCandidates, secondCandidates))
        co_return PinOutcome::pinEntryGone();

    if (matches.isEmpty()) {
        // A hash nobody could check may be this PIN's: that is no wrong PIN.
        if (skippedCostly)
            co_return PinOutcome::pinCheckUnavailable();
        co_return co_await recordFailure();
    }
    if (matches.size() > 1)
        co_return PinOutcome::pinCheckUnavailable(pinSharedByOperatorsSentence);
    // Takes the entry from the second read, so the name and lock used below are the current ones.
    const auto matched = std::find_if(secondCandidates.cbegin(), secondCandidates.cend(),
                                      [&](const PinEntry& entry) { return entry.sameAs(matches.first()); });
    if (matched == secondCandidates.cend())
        co_return PinOutcome::pinEntryGone();
    const PinEntry entry = *matched;
    // Tested before recordSuccess, so the right PIN of a locked operator does not reset the
    // counters.
    if (pinLockedAt(entry, secondNow))
        co_return PinOutcome::pinLocked();

    try {
        co_await m_vault.recordSuccess();
    } catch (const std::exception&) {
        // The PIN was right; a lost reset of the counters must not turn that into a refusal.
    }
    // recordSuccess was one more wait, so the list is compared once again, now with the second
    // read. An unreadable vault at this point refuses the sign-in although the PIN matched.
    std::optional<PinVaultContents> last;
    try {
        last = co_await m_vault.read();
    } catch (const std::exception&) {
        co_return PinOutcome::pinScreenStopped();
    }
    if (last->snapshotId != second.snapshotId || !sameEntries(secondCandidates, pinCandidatesFor(*last, assetId)))
        co_return PinOutcome::pinEntryGone();
    co_return PinOutcome::pinAccepted(KioskOperator{entry.websiteUserId, entry.displayName()});
}

QCoro::Task<PinOutcome> PinSignIn::verify(PinEntry entry, QString pin)
{
    const QDateTime now = m_clock.now();
    const std::variant<PinOutcome, PinVaultContents> read = co_await settledOpen(now);
    if (const PinOutcome* refusal = std::get_if<PinOutcome>(&read))
        co_return *refusal;
    std::optional<PinEntry> stored;
    for (const PinEntry& candidate : std::get<PinVaultContents>(read).entries) {
        // The hash must match as well as the id: if the operator's PIN was changed after the
        // keypad listed the entry, the answer is that the entry is gone.
        if (candidate.websiteUserId == entry.websiteUserId && candidate.pinHash == entry.pinHash)
            stored = candidate;
    }
    if (!stored)
        co_return PinOutcome::pinEntryGone();
    // With a single entry, lock and cost are settled before any hashing, and neither refusal
    // counts as a failure.
    if (pinLockedAt(*stored, now))
        co_return PinOutcome::pinLocked();
    if (djangoPasswordTooCostly(stored->pinHash))
        co_return PinOutcome::pinCheckUnavailable();
    // No time limit applies here, and an exception from the checker reaches the caller.
    const bool matches = co_await m_checkHash(stored->pinHash, pin);
    if (!matches)
        co_return co_await recordFailure();
    try {
        co_await m_vault.recordSuccess();
    } catch (const std::exception&) {
        // As in identify: the PIN stays accepted.
    }
    co_return PinOutcome::pinAccepted(KioskOperator{stored->websiteUserId, stored->displayName()});
}

QCoro::Task<QList<PinEntry>> PinSignIn::operatorsFor(qint64 assetId)
{
    QList<PinEntry> entries;
    try {
        // Only reads, without settling, so the names can be listed during a lockout too. A failed
        // read lists nobody.
        entries = pinCandidatesFor(co_await m_vault.read(), assetId);
    } catch (const std::exception&) {
        co_return QList<PinEntry>();
    }
    sortPinEntriesForDisplay(entries);
    co_return entries;
}

// Compares without regard to order, but with duplicates: against [A, B], the second entry of [A,
// A] finds no unpaired partner and the answer is false. The lock time is part of the comparison,
// so an operator locked during a check makes the lists differ.
bool PinSignIn::sameEntries(const QList<PinEntry>& a, const QList<PinEntry>& b)
{
    if (a.size() != b.size())
        return false;
    // Marks entries of `b` already used; with equal sizes, pairing each entry of `a` leaves none
    // of `b` over.
    QList<bool> paired(b.size(), false);
    for (const PinEntry& left : a) {
        bool found = false;
        for (qsizetype i = 0; i < b.size() && !found; ++i) {
            const PinEntry& right = b.at(i);
            if (!paired.at(i) && left.sameAs(right) && left.pinLength == right.pinLength
                && left.lockedUntil == right.lockedUntil) {
                paired[i] = true;
                found = true;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

} // namespace vantorel
