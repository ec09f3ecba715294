/*
 * Passes a kiosk session on to the signed-in bar: getters read the session afresh on each call,
 * and the session's change signal is forwarded as the bar's own.
 */
#include "kiosk/ui/kiosk_signed_in_bar_state.h"

namespace vantorel {

KioskSignedInBarState::KioskSignedInBarState(QObject* parent)
    : QObject(parent)
{
    // Connects to the app's session at once, so the bar updates even if no session is ever set.
    follow(nullptr);
}

KioskSession* KioskSignedInBarState::session() const
{
    return shownSession();
}

void KioskSignedInBarState::setSession(KioskSession* session)
{
    if (m_session == session)
        return;
    follow(session);
    emit changed();
}

void KioskSignedInBarState::follow(KioskSession* session)
{
    // Drops the old link first; otherwise the previous session would go on triggering updates.
    disconnect(m_connection);
    m_session = session;
    m_connection = connect(shownSession(), &KioskSession::changed, this, &KioskSignedInBarState::changed);
}

bool KioskSignedInBarState::shown() const
{
    return shownSession()->signedInOperator().has_value();
}

QString KioskSignedInBarState::label() const
{
    const std::optional<KioskOperator> person = shownSession()->signedInOperator();
    return person ? QStringLiteral("Signed in: ") + person->displayName : QString();
}

QString KioskSignedInBarState::lockText() const
{
    return QStringLiteral("Lock screen");
}

void KioskSignedInBarState::lock()
{
    shownSession()->lock();
}

} // namespace vantorel
