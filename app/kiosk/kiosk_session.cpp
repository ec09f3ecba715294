/*
 * Signs an operator out after a limit of inactivity measured on two clocks. Sign-in and activity
 * stamp the moment and see that a single-shot timer runs; the timer, touch and checkIdle end the
 * session through one routine once the limit is reached. Reading changes nothing: signedInOperator
 * hides an expired operator until one of those three runs.
 */
#include "kiosk/kiosk_session.h"

#include "core/clock.h"

#include <algorithm>

namespace vantorel {

KioskSession::KioskSession(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_stopwatchStartMs(clock.monotonicMs())
{ }

KioskSession::~KioskSession() = default;

KioskSession& KioskSession::current()
{
    static KioskSession session(Clock::system());
    return session;
}

std::optional<KioskOperator> KioskSession::signedInOperator() const
{
    if (!m_operator || idleReached())
        return std::nullopt;
    return m_operator;
}

QString KioskSession::operatorName() const
{
    const std::optional<KioskOperator> person = signedInOperator();
    return person ? person->displayName : QString();
}

void KioskSession::signIn(const KioskOperator& person)
{
    // A pass kept for this person shortly before the sign-in survives it.
    if (m_pinPassOwner != person.websiteUserId)
        dropPinPass();
    m_operator = person;
    m_generation.invalidate();
    stamp();
    schedule();
    emit changed();
}

void KioskSession::lock()
{
    dropPinPass();
    if (m_operator)
        end();
}

void KioskSession::touch()
{
    if (!m_operator)
        return;
    if (idleReached()) {
        end();
        return;
    }
    stamp();
    // A running timer is left alone: it finds the fresh marks when it fires and schedules the rest.
    if (!m_idleTimer || !m_idleTimer->isActive())
        schedule();
}

void KioskSession::checkIdle()
{
    if (m_operator && idleReached())
        end();
}

bool KioskSession::moveTo(std::optional<qint64> assetId)
{
    // The flag tells "never bound" from "bound to none": a first call with no asset equals the
    // stored value, yet still binds and notifies.
    if (m_hasBoundAsset && m_boundAssetId == assetId)
        return false;
    const bool wasBound = m_hasBoundAsset;
    m_hasBoundAsset = true;
    m_boundAssetId = assetId;
    // The first binding leaves a signed-in operator alone; only a change of binding signs out.
    if (wasBound) {
        dropPinPass();
        if (m_operator) {
            // Cleared here and not through end(), which would emit `changed` a second time for the
            // same move.
            m_operator.reset();
            m_generation.invalidate();
            cancelTimer();
        }
    }
    emit changed();
    return wasBound;
}

void KioskSession::keepPinPass(const KioskOperator& person, QString pinPass)
{
    m_pinPass = std::move(pinPass);
    m_pinPassOwner = person.websiteUserId;
}

std::optional<QString> KioskSession::pinPassFor(const KioskOperator& person) const
{
    const std::optional<KioskOperator> signedIn = signedInOperator();
    if (!signedIn || !(*signedIn == person) || m_pinPassOwner != person.websiteUserId)
        return std::nullopt;
    return m_pinPass;
}

void KioskSession::dispose()
{
    cancelTimer();
    disconnect(this, &KioskSession::changed, nullptr, nullptr);
}

qint64 KioskSession::idleMs() const
{
    const qint64 monotonic = (m_clock.monotonicMs() - m_stopwatchStartMs) - m_monotonicMarkMs;
    const qint64 wall = m_clock.nowMs() - m_wallMarkMs;
    // The larger reading wins. With 20000 ms on the monotonic clock and 310000 ms on the wall
    // clock, the idle time is 310000 and the limit is reached. A wall clock set back gives a small
    // or negative value, and the monotonic reading counts instead.
    return std::max(monotonic, wall);
}

void KioskSession::stamp()
{
    m_monotonicMarkMs = m_clock.monotonicMs() - m_stopwatchStartMs;
    m_wallMarkMs = m_clock.nowMs();
}

void KioskSession::schedule()
{
    cancelTimer();
    // Made on the first sign-in, so a screen nobody signs into never holds a timer.
    if (!m_idleTimer) {
        m_idleTimer = m_clock.createTimer(this);
        m_idleTimer->setSingleShot(true);
        connect(m_idleTimer, &Timer::timeout, this, &KioskSession::onIdleTimer);
    }
    // After 120000 ms of idling the timer gets 180000 ms; past the limit it gets 0 and not a
    // negative interval.
    const qint64 left = std::max<qint64>(0, idleLimit.count() - idleMs());
    m_idleTimer->start(std::chrono::milliseconds(left));
}

void KioskSession::cancelTimer()
{
    if (m_idleTimer)
        m_idleTimer->stop();
}

void KioskSession::onIdleTimer()
{
    if (!m_operator)
        return;
    // Sign-in at 0 s and a touch at 200 s: the timer fires at 300 s, finds 100 s idle and is
    // started again for 200 s.
    if (idleReached())
        end();
    else
        schedule();
}

void KioskSession::dropPinPass()
{
    m_pinPass.reset();
    m_pinPassOwner.reset();
}

void KioskSession::end()
{
    m_operator.reset();
    m_generation.invalidate();
    dropPinPass();
    cancelTimer();
    // Emitted last, so listeners find no operator, no pass and the raised generation.
    emit changed();
}

} // namespace vantorel
