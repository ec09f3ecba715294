#include "kiosk/ui/kiosk_signed_in_bar_state.h"

namespace vantorel {

KioskSignedInBarState::KioskSignedInBarState(QObject* parent)
    : QObject(parent)
{ }

KioskSession* KioskSignedInBarState::session() const
{
    if (!m_followed)
        const_cast<KioskSignedInBarState*>(this)->follow(m_session ? m_session.data() : &KioskSession::current());
    return m_followed;
}

void KioskSignedInBarState::setSession(KioskSession* session)
{
    if (m_session == session && m_followed)
        return;
    m_session = session;
    follow(session ? session : &KioskSession::current());
    emit changed();
}

void KioskSignedInBarState::follow(KioskSession* session)
{
    if (m_followed == session)
        return;
    disconnect(m_connection);
    m_followed = session;
    m_connection = connect(session, &KioskSession::changed, this, &KioskSignedInBarState::changed);
}

bool KioskSignedInBarState::shown() const
{
    return session()->signedInOperator().has_value();
}

QString KioskSignedInBarState::label() const
{
    const std::optional<KioskOperator> person = session()->signedInOperator();
    return person ? QStringLiteral("Signed in: ") + person->displayName : QString();
}

QString KioskSignedInBarState::lockText() const
{
    return QStringLiteral("Lock screen");
}

void KioskSignedInBarState::lock()
{
    session()->lock();
}

} // namespace vantorel
