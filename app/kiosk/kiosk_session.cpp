#include "kiosk/kiosk_session.h"

#include "core/clock.h"

namespace vantorel {

KioskSession::KioskSession(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_lastActivityMs(clock.monotonicMs())
{ }

KioskSession& KioskSession::current()
{
    static KioskSession session(Clock::system());
    return session;
}

void KioskSession::touch()
{
    m_lastActivityMs = m_clock.monotonicMs();
}

void KioskSession::checkIdle()
{
    if (m_operator && m_clock.monotonicMs() - m_lastActivityMs >= idleLimit.count())
        signOut();
}

void KioskSession::lock()
{
    if (m_operator)
        signOut();
}

void KioskSession::moveTo(std::optional<qint64> assetId)
{
    if (m_boundAssetId == assetId)
        return;
    m_boundAssetId = assetId;
    if (m_operator) {
        signOut();
        return;
    }
    emit changed();
}

void KioskSession::signIn(const QString& operatorName)
{
    m_operator = operatorName;
    m_generation.invalidate();
    touch();
    emit changed();
}

void KioskSession::signOut()
{
    m_operator.reset();
    m_generation.invalidate();
    emit changed();
}

} // namespace vantorel
