/*
 * Holds what belongs to the signed-in account: the workspace, the map syncs by key, the hub client
 * with its inbox state, and the result of the assistant check. Counts and flags signal only when
 * their value changes, while setVerifiedAccount() always signals. Each map sync pairs an engine
 * with the transport it was built on, and the two are ended together, engine first. The hub and
 * the assistant state are tied to an account and a session.
 */
#include "boot/account_session.h"

#include "boot/boot_services.h"
#include "boot/web_workspace_handle.h"
#include "core/clock.h"
#include "live_map/client/live_map_api.h"
#include "native_hub/native_hub_api.h"

namespace vantorel {

AccountSession::AccountSession(QObject* parent)
    : QObject(parent)
{ }

AccountSession::~AccountSession()
{
    closeHub();
    clearAssistant();
    // Must be set before the map syncs are cleared: endMapSync() then leaves each transport to be
    // destroyed with its sync instead of handing it to an event loop.
    m_closing = true;
    clearMapSyncs();
    dropWorkspace();
}

void AccountSession::setVerifiedAccount(std::optional<SavedTabsAccount> account)
{
    m_verifiedAccount = std::move(account);
    emit verifiedAccountChanged();
}

void AccountSession::setWorkspace(std::unique_ptr<WebWorkspaceHandle> workspace)
{
    m_workspace = std::move(workspace);
}

bool AccountSession::dropWorkspace()
{
    if (!m_workspace)
        return false;
    // Deactivated while the object still exists, then destroyed.
    m_workspace->deactivateWorkspace();
    m_workspace.reset();
    return true;
}

void AccountSession::setOpenWebTabCount(int count)
{
    if (m_openWebTabCount == count)
        return;
    m_openWebTabCount = count;
    emit openWebTabCountChanged();
}

bool AccountSession::ensureMapSync(const QString& key, const QString& session, const MakeTransport& makeTransport,
                                   const MakeEngine& makeEngine)
{
    std::shared_ptr<MapSync> sync = m_mapSyncs.value(key);
    if (sync && sync->session != session) {
        // The same account under a new session: the old engine and its transport end first.
        endMapSync(sync);
        m_mapSyncs.remove(key);
        m_mapSyncOrder.removeAll(key);
        sync.reset();
    }
    if (!sync) {
        sync = std::make_shared<MapSync>();
        // The engine is built on a reference to the transport, so the transport comes first and
        // must outlive it.
        sync->transport = makeTransport(session);
        sync->engine = makeEngine(*sync->transport);
        sync->session = session;
        m_mapSyncs.insert(key, sync);
        m_mapSyncOrder.append(key);
        // Only a new engine is refreshed here; one that already exists is just made current.
        sync->engine->refresh();
    }
    // The result tells whether the current engine changed, not whether one was created: two calls
    // in a row with the same key and session give true, then false.
    if (m_currentMapSync == sync->engine.get())
        return false;
    m_currentMapSync = sync->engine.get();
    return true;
}

MapSyncEngine* AccountSession::mapSyncFor(const QString& key) const
{
    // An unknown key gives a null pointer, not a new entry.
    const std::shared_ptr<MapSync> sync = m_mapSyncs.value(key);
    return sync ? sync->engine.get() : nullptr;
}

void AccountSession::refreshMapSyncs()
{
    for (const QString& key : std::as_const(m_mapSyncOrder))
        if (const std::shared_ptr<MapSync> sync = m_mapSyncs.value(key))
            sync->engine->refresh();
}

void AccountSession::endMapSync(const std::shared_ptr<MapSync>& sync)
{
    // The plain pointer is cleared before its engine is disposed, so it never refers to an ended
    // sync.
    if (m_currentMapSync == sync->engine.get())
        m_currentMapSync = nullptr;
    if (!sync->engine->isDisposed())
        sync->engine->dispose();
    sync->transport->close();
    // A request of the engine may still be on its way out of the client; it ends first. When
    // the session itself goes there is no event loop left to wait on.
    if (!m_closing)
        sync->transport.release()->deleteLater();
}

void AccountSession::clearMapSyncs()
{
    m_currentMapSync = nullptr;
    // endMapSync() changes neither container, so the loop can walk them; both are emptied
    // afterwards.
    for (const QString& key : std::as_const(m_mapSyncOrder))
        if (const std::shared_ptr<MapSync> sync = m_mapSyncs.value(key))
            endMapSync(sync);
    m_mapSyncs.clear();
    m_mapSyncOrder.clear();
}

bool AccountSession::hubServes(const SavedTabsAccount& account, const QString& session) const
{
    // Accounts are compared by namespace alone. After closeHub() there is no client, so the answer
    // is false for every account.
    return m_hubClient && m_hubAccount && m_hubAccount->accountNamespace() == account.accountNamespace()
        && m_hubSession == session;
}

void AccountSession::setHub(std::unique_ptr<NativeHubApi> client, const SavedTabsAccount& account,
                            const QString& session, Timer* refreshTimer)
{
    // An earlier client is not closed here and an earlier timer is not stopped, so closeHub() has
    // to run before a hub is replaced.
    m_hubClient = std::move(client);
    m_hubAccount = account;
    m_hubSession = session;
    m_inboxTimer = refreshTimer;
}

void AccountSession::closeHub()
{
    m_inboxCountRunning = false;
    if (m_inboxTimer) {
        m_inboxTimer->stop();
        // Stopping ends further ticks at once, and the deferred deletion lets a tick that is being
        // handled return first.
        m_inboxTimer->deleteLater();
        m_inboxTimer = nullptr;
    }
    if (m_hubClient)
        m_hubClient->close();
    m_hubClient.reset();
    m_hubAccount.reset();
    m_hubSession.reset();
    // These come last, so whoever reacts to the signals finds the client, account and session
    // already gone.
    setHubAnswered(false);
    setInboxCount(0);
}

bool AccountSession::setInboxCount(int count)
{
    if (m_inboxCount == count)
        return false;
    m_inboxCount = count;
    emit inboxCountChanged();
    return true;
}

bool AccountSession::setHubAnswered(bool answered)
{
    if (m_hubAnswered == answered)
        return false;
    m_hubAnswered = answered;
    emit hubAnsweredChanged();
    return true;
}

void AccountSession::setAssistantService(std::unique_ptr<AssistantAccessCheck> service)
{
    m_assistantService = std::move(service);
}

bool AccountSession::assistantCheckedFor(const QString& accountNamespace, const QString& session) const
{
    // Before the first check and after clearAssistant() both stored values are unset and match
    // nothing, not even an empty namespace.
    return m_assistantAccount == accountNamespace && m_assistantSession == session;
}

void AccountSession::startAssistantCheck(const QString& accountNamespace, const QString& session)
{
    // A repeated check for the same account and session keeps the earlier answer, so the
    // availability does not flicker while it runs.
    if (!assistantCheckedFor(accountNamespace, session)) {
        // Another account or session: what was known no longer holds.
        if (m_assistantAvailable) {
            m_assistantAvailable = false;
            emit assistantAvailableChanged();
        }
        m_assistantKnown = false;
        m_assistantAccount = accountNamespace;
        m_assistantSession = session;
    }
}

bool AccountSession::finishAssistantCheck(std::optional<bool> answer)
{
    m_assistantChecking = false;
    // A check without an answer keeps the earlier availability and does not mark it as known.
    if (!answer)
        return false;
    m_assistantKnown = true;
    // True means that the availability changed. A first answer of false marks it as known but
    // returns false, because the value was already false.
    if (*answer == m_assistantAvailable)
        return false;
    m_assistantAvailable = *answer;
    emit assistantAvailableChanged();
    return true;
}

void AccountSession::clearAssistant()
{
    m_assistantChecking = false;
    m_assistantKnown = false;
    if (m_assistantAvailable) {
        m_assistantAvailable = false;
        emit assistantAvailableChanged();
    }
    m_assistantAccount.reset();
    m_assistantSession.reset();
    // The service is disposed before it is destroyed, so another check needs a new one from
    // setAssistantService().
    if (m_assistantService)
        m_assistantService->dispose();
    m_assistantService.reset();
}

} // namespace vantorel
