/*
 * Keeps two independent switches, configured and active, and counts a refresh only while both are
 * on. configure() and resume() may therefore come in either order, and whichever completes the
 * pair triggers the refresh. State changes are announced through the one changed() signal.
 */
#include "prestart/current_prestart_session.h"

#include <stdexcept>

namespace vantorel {

CurrentPrestartSession::CurrentPrestartSession(QObject* parent)
    : QObject(parent)
{ }

void CurrentPrestartSession::clear()
{
    // Taken before the fields are reset, since afterwards nothing would show that there was
    // something to clear. Clearing an already empty session emits no signal.
    const bool had = m_configured || m_active || m_current;
    m_configured = false;
    m_active = false;
    m_api = nullptr;
    m_person.reset();
    m_identity.clear();
    m_current.reset();
    if (had)
        emit changed();
}

void CurrentPrestartSession::configure(OnlinePrestartApi* api, PersonRecord person, QVariantMap identity)
{
    if (m_configured && m_api == api && m_person == person && m_identity == identity) {
        if (m_active)
            refresh();
        return;
    }
    m_configured = true;
    m_api = api;
    m_person = person;
    m_identity = std::move(identity);
    // Drops the pre-start reported under the former configuration before changed() lets listeners
    // read the new one.
    m_current.reset();
    emit changed();
    if (m_active)
        refresh();
}

void CurrentPrestartSession::resume()
{
    if (!m_active) {
        m_active = true;
        emit changed();
    }
    refresh();
}

void CurrentPrestartSession::suspend()
{
    if (!m_active)
        return;
    m_active = false;
    emit changed();
}

void CurrentPrestartSession::refresh()
{
    if (!m_configured || !m_active)
        return;
    ++m_refreshes;
}

bool CurrentPrestartSession::canSignOut() const
{
    return m_configured && m_current.has_value();
}

QCoro::Task<> CurrentPrestartSession::signOut()
{
    // Signing out needs the online pre-start client, which reports the current pre-start in
    // the first place; without it there is never one to sign out.
    if (!canSignOut())
        throw std::logic_error("No current pre-start to sign out.");
    co_return;
}

} // namespace vantorel
