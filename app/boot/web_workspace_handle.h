#pragma once

#include "boot/native_area_host.h"

#include "asset_control/asset_control_access.h"
#include "core/json.h"
#include "desktop/native_tab_requests.h"
#include "desktop/saved_tab_entry.h"
#include "saved_tabs/saved_tabs_account.h"
#include "saved_tabs/saved_tabs_document.h"
#include "vantorel_version.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QQuickItem;

namespace vantorel {

class AppLifecycle;
class HistoryBookmarksStore;
class LiveMapApi;
class MapViewPreferencesStore;
class MapViewScope;
struct NativeHubAction;

/// A tab of the web workspace that the hub's search can offer.
struct SearchableWorkspaceTab
{
    QString id;
    QString title;
    QString sessionLabel;
    QString icon;
};

/// A menu page chosen in the home sidebar or a web workspace menu, by its raw address.
struct NavigationPageChoice
{
    QString title;
    QString url;
};

/// The inputs of the web workspace that change while it lives, given on every rebuild of the
/// boot screen.
/// What the toolbar shows of the account's preference sync.
struct WebWorkspaceSyncInput
{
    bool disposed = false;
    /// "local", "syncing", "pending", "synced" or "unavailable".
    QString status;
    int pendingCount = 0;
    /// Runs one sync pass; fails when the pass fails.
    std::function<QCoro::Task<>()> refresh;
    /// The engine itself, for the title bar's sync indicator.
    QPointer<QObject> engine;
};

struct WebWorkspaceInputs
{
    bool workspaceActive = false;
    std::optional<qint64> websiteUserId;
    std::optional<QString> accountEmail;
    std::optional<QString> accountName;
    bool isSuperuser = false;
    bool assistantAvailable = false;
    /// The native areas the verified account may open, by kind.
    QStringList nativeAreas;
    bool inboxOffered = false;
    int inboxUnread = 0;
    /// The verified account's preference sync, when it has one.
    std::optional<WebWorkspaceSyncInput> preferencesSync;
};

/// What the workspace's live map tabs are made with; without a client factory no map tab shows
/// a map.
struct WebWorkspaceMapHost
{
    /// The boot screen's factory of platform clients (none: no expected session).
    std::function<std::unique_ptr<LiveMapApi>(std::optional<QString> expectedSession)> createApi;
    std::function<void(const QString& assetId)> onOpenAssetPage;
    std::function<void()> onSessionExpired;
    std::function<QCoro::Task<MapViewScope>()> resolveAccount;
    /// The web workspace's session cookie as a pre-start tab's reader pins it; none opens no
    /// pre-start tabs.
    std::function<QCoro::Task<std::optional<QString>>()> readSession;
    /// Not owned; the app's one map view store.
    MapViewPreferencesStore* viewStore = nullptr;
    /// Not owned; the app's one history bookmarks store.
    HistoryBookmarksStore* bookmarkStore = nullptr;
    /// Not owned; none counts the app as in the foreground.
    AppLifecycle* lifecycle = nullptr;
    /// Opens an asset-control client for the map's category and site assignment.
    std::function<QCoro::Task<std::unique_ptr<AssetControlRepository>>()> createAssetControlRepository;
    /// Opens an asset's settings page (an action path) in the workspace while the map's test
    /// holds.
    std::function<QCoro::Task<>(QUrl address, std::function<bool()> isCurrent)> onOpenAssetSettings;
    /// Whether the account may use asset control now; a map opened without it offers no
    /// assignment.
    std::function<bool()> assetControlAvailable;
    /// Opens an account search hit's asset map, history or pre-start.
    std::function<void(const NativeHubAction& action, const QString& label)> onNativeAction;
};

/// What the boot screen hands a new web workspace: its start (the one-time sign-in token or a
/// start page) and the callbacks through which the workspace reaches the boot screen.
struct WebWorkspaceConfig
{
    std::optional<QString> initialToken;
    std::optional<QUrl> initialUrl;
    bool offerNative = true;
    QString appVersion = QStringLiteral(VANTOREL_VERSION);
    WebWorkspaceInputs inputs;

    std::function<void()> onTokenSpent;
    std::function<void()> onSignedIn;
    std::function<void()> onAuthExpired;
    std::function<void()> onAccountDeleted;
    /// Given only to the kiosk enrolment page: it stored a kiosk token.
    std::function<void()> onKioskEnrolled;
    /// A kiosk start address answered 410 in the workspace's own session.
    std::function<void(const QUrl&)> onKioskStartGone;
    std::function<void()> onHome;
    std::function<void()> onSignOut;
    std::function<void()> onOpenOfflinePrestarts;
    std::function<QCoro::Task<bool>(QUrl)> onOpenNativePrestart;
    std::function<void(const QUrl&)> onPageAddress;
    std::function<void(const SavedTabsSnapshot&)> onSaveTab;
    std::function<void(const SavedTabsSnapshot&)> onSaveTabSet;
    std::function<void()> onOpenSavedTabs;
    std::function<void()> onOpenNativeSearch;
    std::function<void()> onOpenNativeInbox;
    std::function<void()> onOpenTraining;
    std::function<void(int)> onTabCountChanged;
    WebWorkspaceMapHost map;
    /// The content of a native area's tab for a request the area read; none shows nothing.
    std::function<QQuickItem*(const QString& kind, const Json& request, const NativeAreaTabContext& context)>
        buildAreaTab;
};

/// The web workspace as the boot screen drives it: tabs opened from home and from links,
/// native workspace tabs, restores of the saved workspace and of saved tab sets, and the
/// recovery of the workspace file. The shell implements it; the boot screen makes one through
/// its factory when the workspace is first needed and drops it on every reset of the
/// account-bound state.
class WebWorkspaceHandle : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// The view the boot screen shows behind the native home; null where there is none.
    virtual QQuickItem* view() const = 0;
    virtual void setInputs(const WebWorkspaceInputs& inputs) = 0;

    virtual bool hasOpenTabs() const = 0;
    virtual void openTab(const QUrl& address, bool offerNative) = 0;
    /// Runs `open` as an opening that starts from the native home.
    virtual void openFromHome(const std::function<void()>& open) = 0;
    virtual void openDeepLink(const QUrl& address) = 0;
    /// A new live-map tab without a request.
    virtual void openLiveMapTab() = 0;
    virtual void openNativeMapTab(const NativeMapTabRequest& request) = 0;
    virtual void openNativeHistoryTab(const NativeHistoryTabRequest& request) = 0;
    /// A tab of the native area `kind` for a request the area has read; false when the
    /// workspace refuses (the area is not offered).
    virtual bool openNativeTab(const QString& kind, const Json& request) = 0;

    /// Reopens the account's saved workspace; none when nothing was restored.
    virtual QCoro::Task<std::optional<SavedTabsRestoreResult>> restoreWorkspace(SavedTabsAccount account) = 0;
    virtual QCoro::Task<SavedTabsRestoreResult> restoreSavedTabs(QList<SavedTabEntry> tabs,
                                                                 std::optional<QString> selectedTabId) = 0;
    virtual void cancelWorkspaceRestoration() = 0;
    virtual void activateWorkspaceRecovery(const SavedTabsAccount& account) = 0;
    virtual void deactivateWorkspace() = 0;

    virtual QList<SearchableWorkspaceTab> searchableTabs() const = 0;
    virtual void selectTab(const QString& id) = 0;
    /// The menu pages of the primary session's navigation catalogue, once it has one.
    virtual std::optional<QVariantList> primaryNavigationCatalog() const = 0;
};

} // namespace vantorel
