#pragma once

#include "core/generation.h"
#include "desktop/saved_tab_entry.h"
#include "desktop/workspace_account.h"
#include "desktop/workspace_layout_controller.h"
#include "desktop/workspace_session_store.h"
#include "vantorel_version.h"
#include "webview/ai_sidebar.h"
#include "webview/isolated_sessions.h"
#include "webview/mobile_workspace.h"
#include "webview/native_map_tab_toolbar.h"
#include "webview/profile_preference_request.h"
#include "webview/webview_tab.h"
#include "webview/workspace_bar_button_list_model.h"
#include "webview/workspace_pane_list_model.h"
#include "webview/workspace_tab_list_model.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace vantorel {

class Clock;
class FrameSource;
class MessageBarHost;
class MobileBottomNavigationPreference;
class NativePreferencesSyncIndicator;
class PostFrameCallbacks;
class SecureStore;
class Route;
class RouteStack;
class Timer;
class UrlLauncher;

/// True for a platform address outside the sign-in, sign-out, exchange, kiosk and
/// deleted-account pages.
bool isAuthenticatedPlatformWebUrl(const QUrl& url);

/// What the account's preference sync shows in the toolbar.
struct AccountSyncState
{
    bool disposed = false;
    /// "local", "syncing", "pending", "synced" or "unavailable".
    QString status;
    int pendingCount = 0;
    /// Runs one sync pass; fails when the pass fails.
    std::function<QCoro::Task<>()> refresh;
    /// The engine itself, which the title bar's sync indicator follows.
    QPointer<QObject> engine;
};

/// What the primary session's pages tell of the signed-in account, for the boot screen to act
/// on; another user's session ends inside the workspace instead.
struct WebviewAccountActions
{
    std::function<void()> onTokenSpent;
    std::function<void()> onSignedIn;
    std::function<void()> onAuthExpired;
    std::function<void()> onAccountDeleted;
    std::function<void()> onKioskEnrolled;
    /// A primary page's kiosk start address answered 410.
    std::function<void(const QUrl&)> onKioskStartGone;
    /// The profile menu's "Log out"; without it the entry is not offered.
    std::function<void()> onSignOut;
};

/// The app's own screens outside the workspace that it opens; an absent one is not offered.
struct WebviewAppScreens
{
    std::function<void()> onHome;
    std::function<void()> onOpenOfflinePrestarts;
    /// Opens a pre-start link natively; true when it was handled.
    std::function<QCoro::Task<bool>(const QUrl&)> onOpenNativePrestart;
    std::function<void()> onOpenSavedTabs;
    std::function<void()> onOpenNativeSearch;
    std::function<void()> onOpenNativeInbox;
    std::function<void()> onOpenMyAccount;
    std::function<void()> onOpenTraining;
};

/// What the workspace reports as its pages and tabs change, and the tabs it hands over to keep.
struct WebviewWorkspaceReports
{
    std::function<void(const QUrl&)> onPageAddress;
    std::function<void(const QList<WorkspaceTabSnapshot>&)> onSaveTab;
    std::function<void(const QList<WorkspaceTabSnapshot>&)> onSaveTabSet;
    std::function<void(int)> onTabCountChanged;
};

/// The content of native tabs; a kind without its builder is not offered.
struct WebviewNativeTabBuilders
{
    template <typename Request>
    using Builder = std::function<QObject*(const Request&)>;

    std::function<QObject*()> liveMap;
    Builder<NativeMapTabRequest> mapRequest;
    Builder<NativeHistoryTabRequest> history;
    Builder<NativePrestartTabRequest> prestart;
    /// The content of each native area's tab, by the area's tab kind; an area is offered when
    /// it has a builder here and a description among the services' native areas.
    std::map<QString, std::function<QObject*(const Json& request)>> areas;

    bool offersArea(const QString& kind) const
    {
        const auto it = areas.find(kind);
        return it != areas.end() && bool(it->second);
    }
};

/// What a pane's tab bar shows and offers.
struct PaneBarDescription
{
    QString key;
    QList<WorkspaceTabRow> tabs;
    QString selectedId;
    QString backgroundColour;
    QString foregroundColour;
    bool showWorkspaceControls = true;
    bool canMoveToOtherPane = false;
    bool canMergePanes = false;
    bool canMoveToNewWindow = false;
    bool canSplit = true;
    bool canReopenClosedTab = false;
    bool canSaveTab = false;
    bool canSaveSet = false;
    bool canOpenSaved = false;
    bool acceptsDrops = true;
    bool integrated = false;
    /// The strip places the map toolbar's slot in its selected tab: only the first pane of
    /// the window that shows a map tab does, so one slot is placed at a time.
    bool docksMapToolbar = false;

    friend bool operator==(const PaneBarDescription&, const PaneBarDescription&) = default;
};

/// What a window's title bar shows and offers.
struct TitleBarDescription
{
    int paneCount = 1;
    QString summary;
    QString backLabel;
    bool backEnabled = false;
    bool backGoesHome = false;
    QString backgroundColour;
    QString foregroundColour;
    bool sidebarToggle = false;
    bool sidebarShown = false;
    QString sidebarTooltip;
    bool homeDivider = false;
    bool appHome = false;
    bool openMap = false;
    /// The offered native areas' buttons; their action is the area's kind.
    QList<WorkspaceBarButtonRow> areaButtons;
    /// Every registered area's kind and whether it is offered.
    QList<std::pair<QString, bool>> areasOffered;
    bool returnTabs = false;
    bool accountControls = false;
    bool accountSearch = false;
    bool inbox = false;
    QString inboxTooltip;
    QString inboxBadge;
    bool nativeControls = false;
    bool webControls = false;
    bool webHeader = false;
    /// The page's own header buttons.
    QList<WorkspaceBarButtonRow> webButtons;
    bool nativeAssistant = false;
    bool nativeAssistantShown = false;
    QString profileName;
    QString clientLabel;
    bool canSelectClient = true;
    bool usersPermissions = true;
    bool systemSettings = true;
    bool sendFeedback = true;
    bool trainingVideos = false;
    bool logout = false;
    /// "light", "dark" or "glass".
    QString theme;

    /// Whether the registered area of `kind` is offered.
    bool offersArea(const QString& kind) const
    {
        return std::any_of(areasOffered.begin(), areasOffered.end(),
                           [&](const auto& area) { return area.first == kind && area.second; });
    }
    friend bool operator==(const TitleBarDescription&, const TitleBarDescription&) = default;
};

/// What a window's desktop native sidebar shows: whether it is wanted, how it lays out, and
/// the menu of the selected tab's web session with its load state.
struct DesktopSidebarDescription
{
    bool open = false;
    bool overlayWhenNarrow = true;
    std::optional<Json> catalogue;
    bool loading = false;
    std::optional<QString> error;
    std::optional<QUrl> currentUrl;
    bool dark = true;
    bool homeEnabled = false;
    bool dashSelected = false;
    bool appsSelected = false;

    friend bool operator==(const DesktopSidebarDescription&, const DesktopSidebarDescription&) = default;
};

/// How the boot screen configures the web workspace: the account's inputs and four groups of
/// callbacks by role (absent callbacks and builders switch their feature off).
struct WebviewShellConfig
{
    std::optional<QString> initialToken;
    std::optional<QUrl> initialUrl;
    bool offerNative = false;
    QString appVersion = QStringLiteral(VANTOREL_VERSION);
    bool workspaceActive = true;
    std::optional<qint64> websiteUserId;
    int inboxUnread = 0;
    std::optional<AccountSyncState> preferencesSync;
    QString accountEmail;
    QString accountName;
    bool isSuperuser = false;
    bool assistantAvailable = false;
    /// The primary session's catalogue when the boot screen already has it.
    std::optional<Json> initialNavigationCatalog;

    WebviewAccountActions account;
    WebviewAppScreens screens;
    WebviewWorkspaceReports reports;
    WebviewNativeTabBuilders builders;
};

/// What the workspace is built with: time, pages, frames, messages and its file.
struct WebviewShellServices
{
    Clock* clock = nullptr;
    WebPageHostFactory* pages = nullptr;
    /// Frames of the window; callbacks "after the frame" wait for them.
    FrameSource* frames = nullptr;
    /// The workspace's message bar; without one messages are dropped.
    MessageBarHost* messages = nullptr;
    std::shared_ptr<WorkspaceSessionStore> store;
    /// Opens addresses outside the app; without one nothing leaves.
    UrlLauncher* launcher = nullptr;
    /// Keeps the assistant panel's mode (docked or not) and width for the next start.
    std::function<void(bool docked, double width)> saveAssistantPreferences;
    /// The assistant panel's remembered mode and width, read once at start.
    std::function<QCoro::Task<AiSidebarPreferences>()> loadAssistantPreferences;
    /// Builds the assistant panel the first time it is shown; without it no panel is shown.
    AiSidebarPanelFactory makeAssistantPanel;
    /// Checks a navigation catalogue document a page or the platform gave against the platform
    /// origin and returns the catalogue to keep; throws when it is not one. Without it no
    /// catalogue is read.
    std::function<Json(const Json& document)> readNavigationCatalog;
    /// Loads the primary session's catalogue document over HTTP (no page can be read).
    std::function<QCoro::Task<Json>()> loadPrimaryCatalogOverHttp;
    /// The app's route stack: back closes what is open over the workspace first.
    RouteStack* routes = nullptr;
    /// Keeps the phone layout's bottom-bar choice; without one it lasts for the run.
    SecureStore* secureStore = nullptr;
    /// The phone layout's sheets; without them the switcher and the menu do not open.
    MobileWorkspaceSheets* mobileSheets = nullptr;
    /// The gate every menu address passes before its page opens (none refuses it); without
    /// one no menu page opens.
    std::function<std::optional<QUrl>(const QString& address)> navigationPageAddress;
    /// Runs the theme and client choices; without it they are not offered.
    ProfilePreferencePresenter* profilePreferences = nullptr;
    /// What the native areas' tabs are (kind, request, title, icon, button); without them no
    /// area's tab opens or is restored.
    const NativeAreas* nativeAreas = nullptr;
};

/// The web workspace: platform pages and native screens as tabs in the panes of its window,
/// their selection and history, the saved recovery copy, native tabs, deep links and the
/// toolbar. Every change of tabs, selection or windows goes through setState().
///
/// The operations live in several source files over this one class: tabs and selection
/// (webview_shell_state.cpp), pages and links (webview_shell_pages.cpp), persistence and
/// restore (webview_shell_persistence.cpp), back and toolbar (webview_shell_toolbar.cpp).
class WebviewShellState : public QObject
{
    Q_OBJECT
    /// The tabs of the focused window's focused pane.
    Q_PROPERTY(QAbstractItemModel* tabs READ tabModel CONSTANT)
    Q_PROPERTY(QString selectedTabId READ selectedTabIdForView NOTIFY workspaceChanged)
    Q_PROPERTY(QString title READ titleForView NOTIFY workspaceChanged)
    Q_PROPERTY(QString backLabel READ backLabelForView NOTIFY workspaceChanged)
    Q_PROPERTY(bool backShown READ backShownForView NOTIFY workspaceChanged)
    Q_PROPERTY(QString topColour READ topColourForView NOTIFY workspaceChanged)
    Q_PROPERTY(bool darkTop READ darkTopForView NOTIFY workspaceChanged)
    Q_PROPERTY(int openTabCount READ openTabCount NOTIFY workspaceChanged)
    /// The focused pane of the main window.
    Q_PROPERTY(QString focusedPane READ focusedPaneOfMainView NOTIFY workspaceChanged)
    /// The title bar's account sync indicator, following the account's current engine.
    Q_PROPERTY(QObject* syncIndicator READ syncIndicator CONSTANT)
    /// Where a map tab's toolbar is docked in the tab strips.
    Q_PROPERTY(QObject* mapToolbar READ mapToolbar CONSTANT)
    /// The assistant panel once it was first shown; null before.
    Q_PROPERTY(QObject* assistantPanel READ assistantPanel NOTIFY workspaceChanged)

public:
    static constexpr int mainViewId = 0;
    static constexpr int maxSelectionHistory = 100;
    static constexpr int maxRecentlyClosed = 20;
    static constexpr std::chrono::milliseconds saveDelay{750};
    static constexpr std::chrono::milliseconds recoveryInterval{30000};

    /// Starts the workspace: the first tab from the configuration, selected in the main window.
    WebviewShellState(WebviewShellConfig config, WebviewShellServices services, QObject* parent = nullptr);
    ~WebviewShellState() override;

    /// Ends the workspace: timers stop, the generation moves on, later results are dropped.
    void dispose();
    bool isMounted() const { return m_mounted; }
    NativeMapTabToolbarController* mapToolbar() const { return m_mapToolbar.get(); }

    const WebviewShellConfig& config() const { return m_config; }
    QObject* syncIndicator() const;
    /// A new configuration from the host; withdrawn builders discard their tabs.
    void reconfigure(WebviewShellConfig config);
    /// "light", "dark" or "glass": the theme native tabs are presented in.
    void setTheme(const QString& theme);
    void setKeyboardVisible(bool visible);

    // --- tabs and selection ---------------------------------------------------------------
    struct MakeTabOptions
    {
        std::optional<QString> initialNavigationMethod;
        std::optional<WebPageRequest> initialRequest;
        std::optional<QString> initialToken;
        bool isNativeMap = false;
        std::optional<NativeAreaTab> nativeArea;
        bool nativeEntry = true;
        std::optional<NativeHistoryTabRequest> nativeHistory;
        std::optional<NativeMapTabRequest> nativeMapRequest;
        std::optional<NativePrestartTabRequest> nativePrestart;
        bool offerNative = true;
        std::optional<QString> parentId;
        WebSessionProfile profile = WebSessionProfile::primary();
        std::optional<QUrl> targetUrl;
        std::optional<int> windowId;
    };
    using TabPtr = std::shared_ptr<WebviewTab>;

    /// A new tab, not yet in the list; takes the next id.
    TabPtr makeTab(MakeTabOptions options);
    /// Appends the tab and selects it (call inside setState()).
    void addTab(const TabPtr& tab);
    Q_INVOKABLE void openTab(const QUrl& address, bool offerNative = true);
    Q_INVOKABLE void selectTab(const QString& id);
    Q_INVOKABLE void selectNextTab(bool reverse = false);
    /// Runs an opener of the native home with a fresh, non-recording selection history.
    void openFromHome(const std::function<void()>& opener);
    /// The one state change: the change, the layout sync, the selection history, a new
    /// revision and a save 750 ms later. An exception in `change` is passed on.
    void setState(const std::function<void()>& change = {});

    QList<TabPtr> visibleTabs() const;
    TabPtr selected() const;
    TabPtr tab(const QString& id) const;
    /// Every tab in the list, open or closed.
    const std::vector<TabPtr>& allTabs() const { return m_tabs; }
    std::optional<QString> selectedTabId() const { return m_selectedId; }
    const QStringList& selectionHistory() const { return m_selectionHistory; }
    QList<WebviewTabInfo> searchableTabs() const;
    /// The tabs of the focused window's focused pane, as its tab bar shows them.
    WorkspaceTabListModel* tabList() const { return m_tabList; }
    int openTabCount() const;
    bool hasOpenTabs() const { return openTabCount() > 0; }
    int workspaceRevision() const { return m_revision; }
    std::optional<QString> startupHomeId() const { return m_startupHomeId; }
    /// The status a tab is presented with (native tabs by the theme).
    WebviewPageStatus tabStatus(const WebviewTab& tab) const;
    WorkspaceLayoutController& layout(int viewId);
    /// Closes a tab in the workspace: out of its layout, off the selection, closed tabs collected.
    void closeTabInWorkspace(const TabPtr& tab);

    // --- windows --------------------------------------------------------------------------
    void focusWindow(int viewId);
    TabPtr windowSelection(int viewId);
    int focusedWindowId() const { return m_focusedWindowId; }

    // --- native tabs, deep links and pages ------------------------------------------------
    void openNativeMapTab(const std::optional<NativeMapTabRequest>& request = std::nullopt);
    bool openNativeHistoryTab(const NativeHistoryTabRequest& request);
    /// Selects the open tab of the area with the same request, or opens one (the area's default
    /// request without one); false while the area is not offered. Throws WorkspaceFormatException
    /// for a request the area does not read.
    bool openNativeAreaTab(const QString& kind, const std::optional<Json>& request = std::nullopt);
    /// The area of `kind` when the workspace offers it.
    const NativeArea* offeredArea(const QString& kind) const;
    /// The offered areas, in the order they were registered.
    QList<const NativeArea*> offeredAreas() const;
    bool openNativePrestartTab(const NativePrestartTabRequest& request);
    Q_INVOKABLE void openDeepLink(const QUrl& address, bool offerNative = true);
    /// A native history screen's title report.
    void updateNativeHistoryTitle(const QString& tabId, const QString& text);
    /// A native screen publishes its local back step.
    void registerBackAction(const QString& tabId, std::optional<NativeWorkspaceBackAction> action);
    void setNativeCanPop(const QString& tabId, bool canPop);
    /// A native map screen's request, taken while its tab is shown; a focused asset stays the
    /// stored one, with the new view.
    void updateNativeMapRequest(const QString& tabId, const NativeMapTabRequest& request);
    /// A native history screen's request, taken while its tab is shown and only for its asset
    /// and client.
    void updateNativeHistoryRequest(const QString& tabId, const NativeHistoryTabRequest& request);
    /// A native area's screen's request, taken while its tab is shown and when its area reads it.
    void updateNativeAreaRequest(const QString& tabId, const Json& request);
    /// The tab is the selected tab of a pane of its window.
    bool tabShown(const WebviewTab& tab) const;
    /// The one map tab whose toolbar and label the tab strip and the title bar take: in the
    /// focused window, the focused pane's map when it shows one, else the first pane's that does.
    std::optional<QString> toolbarMapTabId() const;
    /// Asks for another user's isolated session; declined on this host with a message.
    void requestUserSession(const QUrl& address, const std::optional<QString>& label = std::nullopt);

    // Page reports, bound to each tab's page host.
    void onPageChanged(const QString& tabId, const WebviewPageStatus& status);
    void onDesktopChromeChanged(const QString& tabId, const DesktopWebChromeState& state);
    bool openPopup(const QString& tabId, const WebPopupRequest& request);
    bool openNativeMapFromWeb(const QString& tabId, const NativeMapTabRequest& request);
    bool openNativeNotificationsFromWeb(const QString& tabId);

    // --- persistence and restore ----------------------------------------------------------
    void activateWorkspaceRecovery(const WorkspaceAccount& account);
    void cancelWorkspaceRestoration();
    void deactivateWorkspace();
    QCoro::Task<> flushWorkspace(bool failOnError = false);
    void scheduleWorkspaceSave();
    std::optional<WorkspaceTabSnapshot> captureWorkspaceTab(const WebviewTab& tab) const;
    /// Every lifecycle change but "resumed" writes the workspace at once.
    void appLifecycleChanged(bool resumed);
    QCoro::Task<SavedTabsRestoreResult> restoreWorkspace(WorkspaceAccount account);
    QCoro::Task<SavedTabsRestoreResult> restoreSavedTabs(QList<SavedTabEntry> tabs,
                                                         std::optional<QString> selectedTabId);
    SavedTabsRestoreResult restoreWorkspaceTabs(const QList<WorkspaceTabSnapshot>& snapshots,
                                                QHash<QString, QString>& resolution,
                                                std::optional<quint64> generation = std::nullopt);
    SavedTabsRestoreResult restoreSavedTabEntries(const QList<SavedTabEntry>& entries, bool preserveDuplicates,
                                                  QHash<QString, QString>& resolution, QStringList& resolutionOrder,
                                                  const std::optional<QString>& selectedTabId,
                                                  const std::function<bool()>& stillCurrent);
    void discardUnusedStartupHome(const QHash<QString, QString>& resolution);
    const QList<WorkspaceTabSnapshot>& recentlyClosed() const { return m_recentlyClosed; }
    /// Remembers a closing tab for reopening (newest first, at most 20).
    void rememberClosedTab(const WorkspaceTabSnapshot& snapshot);
    std::optional<WorkspaceAccount> workspaceAccount() const { return m_workspaceAccount; }
    quint64 workspaceGeneration() const { return m_workspaceGeneration.value(); }
    bool isSaving() const { return m_saving; }
    bool isRestoring() const { return m_restoring; }
    bool workspaceCurrent(quint64 generation) const;

    // --- back and toolbar -----------------------------------------------------------------
    TabPtr previousBackTab(const WebviewTab* tab) const;
    BackPresentation backPresentation(const WebviewTab* tab, bool inPageOnly = false) const;
    QList<DuoToolbarAction> duoActions(const WebviewTab* tab, const DesktopWebChromeState& headerState,
                                       const QString& backLabel, bool showBack, bool assistantShown,
                                       bool offerFeedback) const;
    bool offersShippingLogs(const WebviewTab* tab) const;
    /// A toolbar action chosen for the window's selected tab `tabId`.
    Q_INVOKABLE void handleDuoAction(const QString& actionId, const QString& tabId);

    // --- tab operations (webview_shell_tab_operations.cpp) ---------------------------------
    /// A new platform tab in the selected tab's session (native offers for the primary one).
    Q_INVOKABLE void newTab();
    Q_INVOKABLE void closeActiveTab();
    /// Closes the tab after its close guard agreed; a second request while it asks is ignored.
    QCoro::Task<> closeTab(QString id);
    Q_INVOKABLE void requestCloseTab(const QString& id) { closeTab(id); }
    /// Closes the tab at once, remembering it for reopening when it can be reopened.
    void closeTabNow(const QString& id);
    /// Reopens the newest remembered tab (an equal open tab is selected instead).
    QCoro::Task<> reopenClosedTab();
    Q_INVOKABLE void requestReopenClosedTab() { reopenClosedTab(); }
    bool canReopenClosedTab() const { return !m_recentlyClosed.isEmpty(); }
    /// What saving keeps of `tabs`: their settled web pages of live sessions at addresses that
    /// may be reopened, titled and addressed as the page reported them.
    QList<WorkspaceTabSnapshot> captureTabs(const QList<TabPtr>& tabs) const;
    QList<WorkspaceTabSnapshot> captureTabs() const { return captureTabs(visibleTabs()); }
    Q_INVOKABLE void saveCurrentSet();
    Q_INVOKABLE void saveCurrentTab();
    Q_INVOKABLE void saveTab(const QString& id);
    bool canSaveCurrentTab() const;
    Q_INVOKABLE void refreshTab(const QString& id);
    bool canRefreshTab(const WebviewTab& tab) const;
    /// A workspace key of window `windowId`: "newTab", "closeTab", "saveTab", "saveSet",
    /// "nextTab", "previousTab", "back" or "altBack" (ignored while `focusItem` is a text field).
    Q_INVOKABLE void runShortcut(const QString& command, int windowId, QObject* focusItem = nullptr);

    // --- pane operations (webview_shell_panes.cpp) -----------------------------------------
    void tabAction(const QString& id, WorkspaceTabAction action);
    /// `action`: "splitLeft", "splitRight", "splitAbove", "splitBelow", "moveToOtherPane",
    /// "mergePanes" (or "moveToNewWindow", which this host does not offer).
    Q_INVOKABLE void tabAction(const QString& id, const QString& action);
    /// Splits the tab off to `edge` of `targetPaneId` (its own pane when none); a pane it would
    /// leave empty first gets a new platform tab. True when the split happened.
    bool splitTab(const QString& id, WorkspaceSplitEdge edge, std::optional<QString> targetPaneId = std::nullopt);
    Q_INVOKABLE void mergePanes();
    void moveTabToPane(const QString& id, const QString& paneId);
    /// Only the primary window exists here: a tab never moves to a window of its own.
    QCoro::Task<bool> detachTab(QString id, std::optional<QPointF> screenPosition = std::nullopt);
    Q_INVOKABLE void focusPane(int windowId, const QString& paneId);
    /// Drops a tab into a pane (at `index`) or onto its edge; false when refused.
    bool dropTab(const QString& id, int windowId, const QString& paneId, std::optional<WorkspaceSplitEdge> edge,
                 std::optional<int> index = std::nullopt);
    bool hasLayout(int windowId) const { return m_layouts.find(windowId) != m_layouts.end(); }

    // --- back (webview_shell_back.cpp) ----------------------------------------------------
    /// The one back command: a route over the workspace, an ended session, the keyboard, the
    /// page's history or the native screen's own step, the previous tab, the native home.
    QCoro::Task<> handleBack();
    Q_INVOKABLE void requestBack(int windowId);
    bool isHandlingBack() const { return m_handlingBack; }
    /// Leaves the selected tab `tabId` for the tab visited before it, else for the home.
    void returnToPreviousContext(const QString& tabId);
    /// A native screen's own navigator: pops a route of its own; true when it did.
    void setNativeNavigator(const QString& tabId, std::shared_ptr<const std::function<QCoro::Task<bool>()>> pop);
    /// The route that holds the workspace (the root route when none is set).
    void setWorkspaceRoute(Route* route);
    bool workspaceRouteIsCurrent() const;

    // --- page options and ended sessions (webview_shell_page_options.cpp) -----------------
    /// What the primary session's pages told of the signed-in account.
    struct PrimaryProfileCache
    {
        QString userName;
        QString clientLabel;
        std::optional<bool> hasClients;
        std::optional<bool> usersPermissions;
        std::optional<bool> systemSettings;
        std::optional<bool> feedback;
    };
    const PrimaryProfileCache& primaryProfile() const { return m_primaryProfile; }
    std::optional<QString> pendingFeedbackTabId() const { return m_pendingFeedbackTabId; }
    /// Ends an isolated session with the sentence shown over its tabs; never the primary one.
    void endSession(const WebSessionProfile& profile, const QString& sentence);
    void clearPrimaryProfileCache();
    bool hasSessionEnded(const WebSessionProfile& profile) const { return sessionEnded(profile); }
    /// The theme an isolated session's pages reported.
    std::optional<QString> sessionTheme(const QString& sessionId) const;

    // --- account and profile actions (webview_shell_account.cpp) ---------------------------
    /// The name the profile button shows.
    QString desktopNativeAccountName() const;
    static QString inboxTooltip(int unread);
    /// The unread badge: empty below 1, the count up to 99, "99+" from 100.
    static QString inboxBadge(int unread);
    /// The assistant button beside a native tab: shows the panel in that window, or hides it.
    Q_INVOKABLE void toggleNativeAiSidebar(int windowId);
    QString aiSidebarAgent() const { return m_aiAgent; }
    /// A header button of the selected platform page.
    void performDesktopChromeAction(DesktopWebChromeAction action);
    QCoro::Task<> performMobileChromeAction(DesktopWebChromeAction action, QString tabId);
    QCoro::Task<> openMobileProfilePage(QString tabId, QUrl address);
    void openScopedWebPage(const TabPtr& tab, const QUrl& address);
    QCoro::Task<> openMobileProfile(QString tabId);
    QCoro::Task<> logoutMobileProfile(QString tabId);
    void closeUserSession(const WebSessionProfile& profile);
    QCoro::Task<> openDesktopFeedback(QString tabId);
    TabPtr desktopFeedbackSource(const TabPtr& tab) const;
    QCoro::Task<> showMobileFeedback(QString tabId);
    TabPtr mobileFeedbackSource(const TabPtr& tab) const;
    /// An entry of the profile menu beside window `windowId`'s selected tab: "open", "client",
    /// "theme", "profile", "usersPermissions", "systemSettings", "help", "training",
    /// "feedback", "logout".
    Q_INVOKABLE void profileMenuAction(int windowId, const QString& action);
    /// A header button of window `windowId`'s page: "ai", "notifications", "account",
    /// "navigation", "feedback".
    Q_INVOKABLE void chromeAction(int windowId, const QString& action);
    /// Waits for the end of the current frame (a frame is asked for).
    QCoro::Task<> nextFrame();

    // --- profile preferences (webview_shell_preferences.cpp) ------------------------------
    /// The theme or client choice for the tab's session, read from and applied in a ready
    /// page of that session; `kind` is "theme" or "client".
    QCoro::Task<> showMobileProfilePreference(QString tabId, QString kind);

    // --- phone layout (webview_shell_mobile.cpp) ------------------------------------------
    Q_INVOKABLE void setViewportWidth(double width);
    /// The switcher can split at `width` (840 and more) while the focused window has one pane.
    bool mobileCanSplit(double width) const;
    MobileTabSwitcher mobileTabSwitcher() const;
    QCoro::Task<> showMobileTabs();
    QCoro::Task<> showMobileMenu();
    std::shared_ptr<const MobileMenuRequest> mobileMenuRequest() const { return m_mobileMenuRequest; }
    /// The menu's "Try again": the load again, from a freshly loaded page.
    void retryMobileMenu()
    {
        if (m_mobileMenuRequest)
            startMobileMenuCatalog(m_mobileMenuRequest, true);
    }
    /// A catalogue's pages in menu order: all apps, favourites, each app then its pages
    /// (title and address).
    static QList<std::pair<QString, QString>> catalogPages(const Json& catalogue);
    MobileBottomNavigationPreference& bottomNavigationPreference();
    void setBottomNavigation(bool enabled);

    // --- title bar and pane tab bars (webview_shell_title_bar.cpp) --------------------------
    /// The panes of window `windowId` in tree order (ids).
    QStringList paneIds(int windowId) const;
    QString focusedPaneId(int windowId) const;
    /// What window `windowId` shows of its panes, in tree order; none for a window that does
    /// not exist.
    QList<WorkspacePaneRow> describePanes(int windowId) const;
    /// What a pane's tab bar shows and offers; none for a window or pane that does not exist.
    std::optional<PaneBarDescription> describePaneBar(int windowId, const QString& paneId, bool controlsOnly = false,
                                                      bool integrated = false, bool paneHeader = false) const;
    /// What the title bar of window `windowId` shows and offers; none for a window that does not
    /// exist.
    std::optional<TitleBarDescription> describeTitleBar(int windowId) const;
    /// A title bar button of window `windowId`: "back", "sidebar", "home", "map", a native
    /// area's kind, "mergePanes", "search", "inbox", "assistant".
    Q_INVOKABLE void titleBarAction(int windowId, const QString& action, double viewportWidth = 0);
    Q_INVOKABLE void tabDragStarted(const QString& id);
    Q_INVOKABLE void tabDragCancelled();
    /// A drag ended by a release; one no drop target took leaves the tab where it was.
    Q_INVOKABLE void tabDragEnded(const QString& id, QPointF scenePosition, bool accepted);
    /// The saved tab sets screen, when the workspace offers it.
    Q_INVOKABLE void openSavedTabs();
    /// A tab dropped on pane `paneId`'s bar before the tab at `insertionIndex` (which counts the
    /// dragged tab's own slot); false when refused.
    Q_INVOKABLE bool dropOnTabBar(int windowId, const QString& paneId, const QString& id, int insertionIndex);
    std::optional<QString> draggingTabId() const { return m_draggingTabId; }
    /// Live resize of the assistant panel: shown at once, saved when the resize ends.
    Q_INVOKABLE void setAiSidebarWidth(double width);
    /// A double click on the panel's handle: back to 430, saved.
    Q_INVOKABLE void resetAiSidebarWidth() { commitAiSidebarWidth(defaultAssistantWidth); }

    // --- desktop sidebar and assistant panel -----------------------------------------------
    static constexpr double sidebarBreakpoint = 760;
    static constexpr double defaultAssistantWidth = 430;
    /// Keeps a panel width within 340..1100; a width that is not a number gives 430.
    static double clampAssistantWidth(double width);

    bool desktopNativeSidebarAvailable(const WebviewTab* tab) const;
    bool isDesktopNativeSidebarOpen(int windowId, std::optional<double> viewportWidth = std::nullopt) const;
    bool desktopNativeSidebarVisibleIn(int windowId, const WebviewTab* tab,
                                       std::optional<double> viewportWidth = std::nullopt) const;
    void setDesktopNativeSidebarOpen(int windowId, bool wanted, std::optional<double> viewportWidth = std::nullopt);
    void toggleDesktopNativeSidebar(int windowId, std::optional<double> viewportWidth);
    /// The platform page that corresponds to a tab (for native tabs, the page of their kind).
    std::optional<QUrl> mobileMenuCurrentUrl(const WebviewTab* tab) const;
    /// The navigation catalogue document of a session, when one was loaded or seeded.
    std::optional<Json> navigationCatalog(const QString& sessionId) const;
    void setNavigationCatalog(const QString& sessionId, Json catalogue);

    static constexpr std::chrono::milliseconds catalogueReadTimeout{30000};
    bool canReadNavigationCatalog(const WebviewTab& tab) const;
    bool hasNavigationReader(const QString& sessionId) const;
    /// Reads the session's menu from the tab's page; a result for a page that moved on is dropped.
    QCoro::Task<> loadNavigationCatalog(QString tabId);
    void clearNavigationCatalog(const WebSessionProfile& profile);
    void ensureDesktopSidebarCatalog(const WebSessionProfile& profile, bool force = false);
    std::optional<QString> navigationCatalogError(const QString& sessionId) const;
    /// What window `windowId`'s sidebar shows for a viewport `viewportWidth` wide (none when not
    /// known); none for a window that does not exist.
    std::optional<DesktopSidebarDescription> describeDesktopSidebar(int windowId,
                                                                    std::optional<double> viewportWidth) const;
    /// A page chosen in window `windowId`'s sidebar: looked up among its session's menu pages and
    /// let through the menu address gate again, then opened in that window's workspace.
    void openDesktopSidebarPage(int windowId, const QUrl& address, std::optional<double> viewportWidth);
    /// The sidebar's quick actions: "home", "dash", "apps".
    void desktopSidebarQuickAction(int windowId, const QString& action, std::optional<double> viewportWidth);
    /// The sidebar's "Try again": its session's catalogue loaded afresh (`force`), or loaded when
    /// it was not tried yet.
    void retryDesktopSidebarCatalog(int windowId, bool force = true);
    bool isPrimaryCatalogLoading() const { return m_primaryCatalogLoading; }

    bool canUseNativeAi() const;
    bool aiSidebarVisibleIn(int windowId, const WebviewTab* tab) const;
    /// Whether window `windowId` shows the assistant: its panel wanted there and usable.
    bool aiSidebarShownIn(int windowId) const;
    /// Whether the panel is built in window `windowId` and kept while hidden.
    bool aiSidebarRetainedIn(int windowId) const;
    AiSidebarPanel* aiSidebarPanel() const { return m_aiPanel.get(); }
    /// The workspace theme: "light", "dark" or "glass".
    QString themeName() const { return m_theme; }
    QObject* assistantPanel() const { return m_aiPanel.get(); }
    void showAssistant(int windowId);
    void hideAssistant();
    /// Docked ("push") or over the content.
    void setAiSidebarDocked(bool docked);
    void onAiSidebarDockedChanged(bool docked);
    void commitAiSidebarWidth(double width);
    void onAiSidebarSavedWidthReported(double width);
    void applyAssistantPreferences(bool docked, double width);
    void onAiSidebarAvailabilityChanged(bool available);
    void onAiSidebarReviewExpandedChanged(bool expanded);
    void openAiSidebarLink(const QUrl& url);
    bool aiSidebarDocked() const { return m_aiDocked; }
    double aiSidebarWidth() const { return m_aiWidth; }
    bool aiSidebarReviewExpanded() const { return m_aiReviewExpanded; }

    /// Sessions that have ended, with the message shown over their tabs.
    QHash<QString, QString> endedSessions;

signals:
    void workspaceChanged();

private:
    /// The description of a native area tab's area (offered or not); none for other tabs.
    const NativeArea* areaOf(const WebviewTab& tab) const;
    /// The icon of a tab in tab lists (a native area's from its description).
    QString tabIcon(const WebviewTab& tab) const;
    /// Whether a tab or a saved tab belongs to a native area the workspace no longer offers.
    bool areaWithdrawn(const WebviewTab& tab) const;
    bool areaWithdrawn(const WorkspaceTabSnapshot& snapshot) const;
    void runProfileToolbarAction(const QString& actionId, const QString& tabId);
    /// Builds the assistant panel when first needed and hands it the current inputs.
    void syncAssistantPanel();
    QCoro::Task<> restoreAssistantPreferences();
    void startMobileMenuCatalog(const std::shared_ptr<MobileMenuRequest>& request, bool freshDocument = false);
    void prepareMobileMenuCatalog(const std::shared_ptr<MobileMenuRequest>& request);
    void refreshMobileMenuIfDue(const std::shared_ptr<MobileMenuRequest>& request);
    void finishMobileMenu(const std::shared_ptr<MobileMenuRequest>& request,
                          std::optional<QString> error = std::nullopt);
    /// A catalogue load of the session ended: an open menu of that session is finished.
    void settleMobileMenu(const QString& sessionId, std::optional<QString> error);
    void openMobileMenuPage(const MobileMenuRequest& request, const QUrl& chosen);
    /// Opens a menu page that passed the address gate in a new tab of `profile`, titled `title`.
    /// Opens a platform page of the quick actions in window `windowId`'s selected web tab, or in a
    /// new tab beside a native one.
    void openDashboardLike(int windowId, const QUrl& address);
    void openMenuPageInNewTab(const WebSessionProfile& profile, const QUrl& address, const QString& title);
    /// The title of the menu page at `address` in `profile`'s catalogue, and the gated address;
    /// none when the catalogue lists no such page or the gate refuses it.
    std::optional<std::pair<QString, QUrl>> gatedMenuPage(const WebSessionProfile& profile, const QUrl& chosen) const;
    /// An open tab, or the page the open menu loaded out of sight.
    TabPtr navigationSource(const QString& id) const;
    bool learnPrimaryAccount(const WebviewTab& tab, const DesktopWebChromeState& state);
    QCoro::Task<> runBackStep();
    bool supportsFeedback(const WebviewTab& candidate, const WebviewTab& from, bool webOnly) const;

    /// What a tab bar shows of the tabs `ids` (ids of no tab are skipped).
    QList<WorkspaceTabRow> tabRows(const QStringList& ids) const;
    void refreshTabList();

    // view adapters
    QAbstractItemModel* tabModel() const { return m_tabList; }
    QString selectedTabIdForView() const { return m_selectedId.value_or(QString()); }
    QString titleForView() const;
    QString backLabelForView() const;
    bool backShownForView() const;
    QString topColourForView() const;
    bool darkTopForView() const;
    QString focusedPaneOfMainView() const { return focusedPaneId(mainViewId); }

    void syncWorkspace();
    void reportTabCount();
    void ensurePages();
    /// Gives a native tab's screen what it reaches of the workspace, as it now stands.
    void updateNativeScopes(WebviewTab& tab);
    NativeTabHooks nativeHooksFor(const QString& tabId, bool primarySession);
    WebPageHostOptions pageOptionsFor(const TabPtr& tab);
    void afterFrame(std::function<void()> callback);
    void workspaceMessage(const QString& text);
    void collectClosedPages();
    void startRecoveryTimer();
    void stopTimers();
    bool sessionEnded(const WebSessionProfile& profile) const { return endedSessions.contains(profile.identifier()); }
    bool isHomeAddress(const std::optional<QUrl>& address) const;
    bool canPrepareUpdate() const;
    QCoro::Task<bool> prepareUpdate();
    QCoro::Task<> writeWorkspace(bool failOnError);
    QCoro::Task<> refreshAccountSync();
    /// Binds the sync indicator to the configured engine and account label.
    void followAccountSync();
    QCoro::Task<> loadPrimaryCatalogOverHttp(Generation::Token generation);
    WorkspaceSessionSnapshot buildSnapshot() const;

    WebviewShellConfig m_config;
    WebviewShellServices m_services;
    std::unique_ptr<PostFrameCallbacks> m_postFrame;
    std::unique_ptr<NativeMapTabToolbarController> m_mapToolbar;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_mounted = true;
    QString m_theme = QStringLiteral("dark");
    bool m_keyboardVisible = false;

    std::vector<TabPtr> m_tabs;
    WorkspaceTabListModel* m_tabList;
    int m_tabCounter = 0;
    std::optional<QString> m_selectedId;
    QStringList m_selectionHistory;
    bool m_historyStopped = false;
    int m_focusedWindowId = mainViewId;
    std::map<int, std::unique_ptr<WorkspaceLayoutController>> m_layouts;
    bool m_syncing = false;
    NativePreferencesSyncIndicator* m_syncIndicator = nullptr;
    int m_revision = 0;
    int m_reportedTabCount = -1;
    std::optional<QString> m_startupHomeId;
    QSet<qint64> m_pendingUserSessions;

    std::optional<WorkspaceAccount> m_workspaceAccount;
    Generation m_workspaceGeneration;
    bool m_restoring = false;
    bool m_saving = false;
    bool m_failureReported = false;
    Timer* m_saveTimer = nullptr;
    Timer* m_recoveryTimer = nullptr;
    QList<WorkspaceTabSnapshot> m_recentlyClosed;
    std::shared_ptr<bool> m_savedTabsQueueTail;

    QHash<QString, Json> m_navigationCatalogs;
    QSet<QString> m_attemptedSessions;
    /// Session id -> (tab id, tab generation) of the page read in flight.
    QHash<QString, std::pair<QString, quint64>> m_navigationReaders;
    QHash<QString, QString> m_navigationErrors;
    bool m_primaryCatalogLoading = false;
    Generation m_primaryCatalogGeneration;
    std::map<int, bool> m_sidebarOpen;
    QSet<int> m_sidebarShown;
    bool m_aiShown = false;
    int m_aiWindowId = mainViewId;
    bool m_aiReportedAvailable = false;
    bool m_aiReportedUnavailable = false;
    bool m_aiDocked = false;
    double m_aiWidth = defaultAssistantWidth;
    bool m_aiUserAdjusted = false;
    bool m_aiReviewExpanded = false;
    /// "fleet" or "maintenance": the assistant the panel was last opened for.
    QString m_aiAgent = QStringLiteral("fleet");
    bool m_aiMounted = false;
    std::unique_ptr<AiSidebarPanel> m_aiPanel;

    // Tab, back and account operations.
    std::optional<QString> m_draggingTabId;
    bool m_handlingBack = false;
    QPointer<Route> m_workspaceRoute;
    PrimaryProfileCache m_primaryProfile;
    std::optional<QString> m_pendingFeedbackTabId;
    QHash<QString, QString> m_sessionThemes;
    std::shared_ptr<MobileMenuRequest> m_mobileMenuRequest;
    std::map<QString, Timer*> m_menuRefreshTimers;
    std::unique_ptr<MobileBottomNavigationPreference> m_ownBottomNavigation;
    double m_viewportWidth = 0;
    /// Whether the app was last reported in the foreground; unknown at first.
    std::optional<bool> m_appResumed;
};

} // namespace vantorel
