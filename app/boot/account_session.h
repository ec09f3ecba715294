#pragma once

#include "saved_tabs/saved_tabs_account.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class AssistantAccessCheck;
class LiveMapApi;
class MapSyncEngine;
class NativeHubApi;
class Timer;
class WebWorkspaceHandle;

/// What one signed-in account holds, from sign-in to sign-out: the verified account, its web
/// workspace, the sync engines of its map preferences, the hub client with the inbox count and
/// the assistant check. The boot screen starts a fresh one at every sign-out; dropping one
/// closes every client it holds.
class AccountSession : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int inboxCount READ inboxCount NOTIFY inboxCountChanged)
    Q_PROPERTY(bool hubAnswered READ hubAnswered NOTIFY hubAnsweredChanged)
    Q_PROPERTY(bool assistantAvailable READ assistantAvailable NOTIFY assistantAvailableChanged)
    Q_PROPERTY(int openWebTabCount READ openWebTabCount NOTIFY openWebTabCountChanged)

public:
    explicit AccountSession(QObject* parent = nullptr);
    ~AccountSession() override;

    // ---- the verified account ----
    const std::optional<SavedTabsAccount>& verifiedAccount() const { return m_verifiedAccount; }
    void setVerifiedAccount(std::optional<SavedTabsAccount> account);
    const std::optional<QString>& acceptedPrimaryNamespace() const { return m_acceptedPrimaryNamespace; }
    void setAcceptedPrimaryNamespace(const QString& accountNamespace) { m_acceptedPrimaryNamespace = accountNamespace; }

    // ---- the web workspace ----
    WebWorkspaceHandle* workspace() const { return m_workspace.get(); }
    void setWorkspace(std::unique_ptr<WebWorkspaceHandle> workspace);
    /// Deactivates and drops the workspace; false when there was none.
    bool dropWorkspace();
    int openWebTabCount() const { return m_openWebTabCount; }
    void setOpenWebTabCount(int count);

    // ---- map preference syncs, one per account namespace ----
    /// The transport of a new engine for a session cookie.
    using MakeTransport = std::function<std::unique_ptr<LiveMapApi>(const QString& session)>;
    using MakeEngine = std::function<std::unique_ptr<MapSyncEngine>(LiveMapApi& transport)>;
    /// Keeps one engine for `key` under `session` and makes it the current one; true when the
    /// current engine changed. An engine of another session for the key ends first.
    bool ensureMapSync(const QString& key, const QString& session, const MakeTransport& makeTransport,
                       const MakeEngine& makeEngine);
    void refreshMapSyncs();
    void clearMapSyncs();
    int mapSyncCount() const { return int(m_mapSyncs.size()); }
    MapSyncEngine* currentMapSync() const { return m_currentMapSync; }
    /// The engine kept for `key`, or null.
    MapSyncEngine* mapSyncFor(const QString& key) const;

    // ---- the notification hub ----
    NativeHubApi* hubClient() const { return m_hubClient.get(); }
    const std::optional<SavedTabsAccount>& hubAccount() const { return m_hubAccount; }
    const std::optional<QString>& hubSession() const { return m_hubSession; }
    /// Whether the hub already serves `account` under `session`.
    bool hubServes(const SavedTabsAccount& account, const QString& session) const;
    void setHub(std::unique_ptr<NativeHubApi> client, const SavedTabsAccount& account, const QString& session,
                Timer* refreshTimer);
    /// Closes the client and stops the refresh; the count goes back to 0.
    void closeHub();
    int inboxCount() const { return m_inboxCount; }
    /// True when the count changed.
    bool setInboxCount(int count);
    bool hubAnswered() const { return m_hubAnswered; }
    /// True when the flag changed.
    bool setHubAnswered(bool answered);
    bool inboxCountRunning() const { return m_inboxCountRunning; }
    void setInboxCountRunning(bool running) { m_inboxCountRunning = running; }

    // ---- the platform's menu for the home ----
    struct HomeMenu
    {
        std::optional<QVariantList> catalogue;
        bool loading = false;
        std::optional<QString> error;
        /// A load was started (or there is no reader), so the home does not wait for one.
        bool attempted = false;
    };
    HomeMenu& homeMenu() { return m_homeMenu; }
    const HomeMenu& homeMenu() const { return m_homeMenu; }

    // ---- the assistant check ----
    AssistantAccessCheck* assistantService() const { return m_assistantService.get(); }
    void setAssistantService(std::unique_ptr<AssistantAccessCheck> service);
    /// Whether the last check started was for this account and session.
    bool assistantCheckedFor(const QString& accountNamespace, const QString& session) const;
    void startAssistantCheck(const QString& accountNamespace, const QString& session);
    bool assistantChecking() const { return m_assistantChecking; }
    void setAssistantChecking(bool checking) { m_assistantChecking = checking; }
    bool assistantKnown() const { return m_assistantKnown; }
    /// The platform's answer (none when it could not tell); true when availability changed.
    bool finishAssistantCheck(std::optional<bool> answer);
    bool assistantAvailable() const { return m_assistantAvailable; }
    void clearAssistant();

signals:
    void inboxCountChanged();
    void hubAnsweredChanged();
    void assistantAvailableChanged();
    void openWebTabCountChanged();
    void verifiedAccountChanged();

private:
    struct MapSync
    {
        std::unique_ptr<MapSyncEngine> engine;
        std::unique_ptr<LiveMapApi> transport;
        QString session;
    };
    void endMapSync(const std::shared_ptr<MapSync>& sync);

    std::optional<SavedTabsAccount> m_verifiedAccount;
    std::optional<QString> m_acceptedPrimaryNamespace;

    std::unique_ptr<WebWorkspaceHandle> m_workspace;
    int m_openWebTabCount = 0;

    QList<QString> m_mapSyncOrder;
    QHash<QString, std::shared_ptr<MapSync>> m_mapSyncs;
    MapSyncEngine* m_currentMapSync = nullptr;
    bool m_closing = false;

    std::unique_ptr<NativeHubApi> m_hubClient;
    std::optional<SavedTabsAccount> m_hubAccount;
    std::optional<QString> m_hubSession;
    Timer* m_inboxTimer = nullptr;
    int m_inboxCount = 0;
    bool m_hubAnswered = false;
    bool m_inboxCountRunning = false;

    HomeMenu m_homeMenu;

    std::unique_ptr<AssistantAccessCheck> m_assistantService;
    std::optional<QString> m_assistantAccount;
    std::optional<QString> m_assistantSession;
    bool m_assistantAvailable = false;
    bool m_assistantChecking = false;
    bool m_assistantKnown = false;
};

} // namespace vantorel
