#pragma once

#include "boot/native_area_host.h"

#include "desktop/native_tab_requests.h"
#include "live_map/client/live_map_api.h"
#include "prestart/api/offline_coordinator.h"
#include "prestart/api/reachability.h"
#include "saved_tabs/saved_tabs_account.h"
#include "saved_tabs/saved_tabs_document.h"
#include "saved_tabs/saved_tabs_sync.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace vantorel {

class AppLifecycle;
class AuthGate;
class Clock;
class Connectivity;
class CurrentPrestartSession;
class DeepLinkSource;
class FrameSource;
class HandsetIdentity;
class KioskApi;
class KioskSession;
class MessageBarHost;
class NativeAreas;
class NativePreferencesSync;
class OutboundQueue;
class RouteStack;
class RuptelaSession;
class SavedTabsDialogs;
class SecureStore;
class UrlLauncher;
class VantorelApi;
class WebWorkspaceHandle;
struct WebWorkspaceConfig;

/// Who owns the current web session, as the platform says.
class SavedTabsAccountResolver
{
public:
    virtual ~SavedTabsAccountResolver() = default;
    /// The account, or a SavedTabsAccountException (status 401, 404 or 405 where it tells).
    virtual QCoro::Task<SavedTabsAccount> resolve() = 0;
    virtual void dispose() = 0;
};

/// An account's sync engine of map preferences, as the boot screen keeps it (the map view
/// preferences subsystem makes them).
class MapSyncEngine
{
public:
    virtual ~MapSyncEngine() = default;
    virtual void refresh() = 0;
    virtual void dispose() = 0;
    virtual bool isDisposed() const = 0;
    virtual QString accountNamespace() const = 0;
    /// "local", "syncing", "synced", "pending" or "unavailable".
    virtual QString stateName() const { return QStringLiteral("local"); }
    virtual int pendingCount() const { return 0; }
    /// Runs one sync pass and fails when the pass did; safe to keep after the engine is gone.
    virtual std::function<QCoro::Task<>()> refreshAction() const { return {}; }
    /// Called after every change of the state or the pending count.
    virtual void setChangeListener(std::function<void()> listener) { Q_UNUSED(listener); }
    /// The engine the map view store and the sync indicator work with; none for a stand-in.
    virtual NativePreferencesSync* engine() const { return nullptr; }
    /// The engine's tab sets for the saved tabs store; none when the engine keeps none.
    virtual std::shared_ptr<SavedTabsSync> savedTabsSync() const { return nullptr; }
};

/// The menu of the platform for the home sidebar: pages grouped by app, as the view lists them.
class HomeSidebarCatalogueSource
{
public:
    virtual ~HomeSidebarCatalogueSource() = default;
    /// The menu, or a failure of any kind.
    virtual QCoro::Task<QVariantList> load() = 0;
};

/// The platform's answer whether the account may use the assistant: true, false or unknown.
class AssistantAccessCheck
{
public:
    virtual ~AssistantAccessCheck() = default;
    virtual QCoro::Task<std::optional<bool>> checkAvailable(QString sessionCookie) = 0;
    virtual void dispose() = 0;
};

/// Everything the boot screen works with that is made outside it. Pointers are not owned and
/// must outlive the boot screen; an empty factory switches off the duty that needs it.
struct BootScreenServices
{
    Clock* clock = nullptr;
    AuthGate* gate = nullptr;
    SecureStore* secureStore = nullptr;
    /// Whether the secure store outlives the process; empty counts as yes.
    std::function<bool()> secureStoreLasts;
    DeepLinkSource* deepLinks = nullptr;
    Connectivity* connectivity = nullptr;
    AppLifecycle* lifecycle = nullptr;
    MessageBarHost* messageBar = nullptr;
    RouteStack* routes = nullptr;
    /// The frames that "after the frame" waits for.
    FrameSource* frames = nullptr;
    KioskSession* kioskSession = nullptr;
    CurrentPrestartSession* currentPrestart = nullptr;
    UrlLauncher* urlLauncher = nullptr;
    /// The native areas the workspace offers behind the account check; none without it.
    const NativeAreas* nativeAreas = nullptr;
    /// The tab builders of those areas, by kind; an area without one opens no tab.
    const NativeAreaTabFactories* nativeAreaTabs = nullptr;
    /// The root's Bluetooth tracker link, shared with its banner; none without it.
    RuptelaSession* trackerSession = nullptr;
    /// The app's one network manager, which the pre-start screens download with; without it
    /// Pre-starts opens the platform's own list and links open as web pages.
    QNetworkAccessManager* network = nullptr;

    /// A platform client for the platform origin over a session reader.
    std::function<std::unique_ptr<LiveMapApi>(LiveMapApi::SessionReader)> makePlatformClient;
    /// The account check of saved tabs and every workspace.
    std::function<std::unique_ptr<SavedTabsAccountResolver>()> makeAccountResolver;
    /// The web workspace, once it is needed.
    std::function<std::unique_ptr<WebWorkspaceHandle>(WebWorkspaceConfig)> makeWebWorkspace;
    /// The client of the platform's kiosk pages, made with the screen; without it the screen
    /// makes one over a network manager of its own.
    std::function<std::unique_ptr<KioskApi>()> makeKioskApi;
    /// The application-support and documents directories.
    std::function<QString()> supportDirectory;
    std::function<QString()> documentsDirectory;
    /// The reachability probe's one question to the network.
    Reachability::Probe reachabilityProbe;
    /// Copies the inbox count into the root's unread count.
    std::function<void(int)> publishUnread;
    /// The home's log-out confirmation for a number of pending pre-starts.
    std::function<QCoro::Task<bool>(int pending)> confirmLogout;
    /// The save-tabs dialog: the set the user named, or none when cancelled. Without it the web
    /// workspace offers no saving.
    std::function<QCoro::Task<std::optional<SavedTabSet>>(std::optional<QString> selectedTabId, bool single,
                                                          QList<SavedTabEntry> entries)>
        showSaveTabsDialog;
    /// The dialogs of the saved tabs page; without it the web workspace offers no saved tabs
    /// page.
    std::function<std::unique_ptr<SavedTabsDialogs>()> makeSavedTabsDialogs;

    // Services of later subsystems; absent until they are built.
    std::function<std::unique_ptr<MapSyncEngine>(const SavedTabsAccount&, LiveMapApi&)> makeMapSync;
    std::function<std::unique_ptr<HomeSidebarCatalogueSource>()> makeSidebarCatalogue;
    std::function<std::unique_ptr<AssistantAccessCheck>()> makeAssistantCheck;
    std::function<std::unique_ptr<SyncService>(SyncService::Parts)> makeSyncService;
    std::function<std::unique_ptr<QueueDrain>(VantorelApi&, OutboundQueue&)> makeQueueDrain;
    /// The handset API client over the device's credential.
    std::function<std::unique_ptr<VantorelApi>(HandsetIdentity&)> makeHandsetApi;
    /// The native map request of a platform "/map/" link (the asset form first), or none.
    std::function<std::optional<NativeMapTabRequest>(const QUrl&)> mapRequestFromUrl;
    /// The signed link of the training videos (never fails).
    std::function<QCoro::Task<QUrl>()> resolveTrainingUrl;
};

} // namespace vantorel
