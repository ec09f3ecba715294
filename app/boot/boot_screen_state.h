#pragma once

#include "boot/account_session.h"
#include "boot/boot_card.h"
#include "boot/boot_services.h"
#include "boot/web_workspace_handle.h"
#include "core/generation.h"
#include "core/one_shot.h"
#include "desktop/native_tab_requests.h"
#include "kiosk/kiosk_handset.h"
#include "kiosk/kiosk_mode_session.h"
#include "launcher/launcher_screen_state.h"
#include "launcher/offline_status.h"
#include "live_map/sync/map_view_preferences.h"
#include "prestart/api/api_client.h"
#include "prestart/prestart_session.h"
#include "prestart_screens/prestart_screen_services.h"
#include "saved_tabs/saved_tabs_account.h"
#include "saved_tabs/saved_tabs_document.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vantorel {

class AreaClientSession;
class BootPrestartAccountSync;
struct BootPrestartHistorySource;
class CompletedPrestartsApi;
struct PrestartHistoryInputs;
struct CachedAsset;
class Route;
class HistoryBookmarksStore;
class KioskApi;
class KioskMonitor;
class OnlineOperatorStore;
class PinVault;
class LauncherScreenState;
class MapViewPreferencesStore;
class NativeDeviceAlerts;
class NativeHubApi;
class NativeHubRouteGuard;
class NativeHubRouteToken;
class NativeHubActiveFlag;
class NativeNotificationTargetValue;
struct NativeHubSelection;
struct NativeInboxStatisticsRequest;
class PostFrameCallbacks;
class PrestartLink;
class Reachability;
class SavedTabsStore;
class Timer;
struct NativeHubAction;
struct NativeNotificationTarget;

/// The router of the whole app and its state: decides at start between the welcome card, the
/// platform's sign-in and a resumed session; owns every account-bound object of the signed-in
/// user; follows the app's lifecycle, the network and deep links; ends the session on
/// sign-out, expiry and deletion; shows the native home or the web workspace in front of it;
/// and opens every workspace. The view binds to it and calls its invokables; tests drive it
/// directly with fakes of its services.
class BootScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by BootScreenHost or by tests with their services")

    Q_PROPERTY(vantorel::BootViewEnum::BootView view READ view NOTIFY viewChanged)
    Q_PROPERTY(bool showsCard READ showsCard NOTIFY showsCardChanged)
    Q_PROPERTY(bool showsSplash READ showsSplash NOTIFY showsSplashChanged)
    Q_PROPERTY(bool showsSignedIn READ showsSignedIn NOTIFY showsSignedInChanged)
    Q_PROPERTY(QString cardTitle READ cardTitle NOTIFY cardTitleChanged)
    Q_PROPERTY(QString cardMessage READ cardMessage NOTIFY cardMessageChanged)
    Q_PROPERTY(QString cardDetail READ cardDetail NOTIFY cardDetailChanged)
    Q_PROPERTY(QString cardButton READ cardButton NOTIFY cardButtonChanged)
    Q_PROPERTY(QString appName READ appName CONSTANT)
    Q_PROPERTY(QString logoUrl READ logoUrl CONSTANT)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)
    Q_PROPERTY(bool homeShowing READ homeShowing NOTIFY homeShowingChanged)
    Q_PROPERTY(bool workspaceBuilt READ workspaceBuilt NOTIFY workspaceBuiltChanged)
    Q_PROPERTY(int workspaceKey READ workspaceKey NOTIFY workspaceKeyChanged)
    Q_PROPERTY(QQuickItem* workspaceView READ workspaceView NOTIFY workspaceViewChanged)
    Q_PROPERTY(vantorel::LauncherScreenState* launcher READ launcher CONSTANT)
    Q_PROPERTY(int inboxCount READ inboxCount NOTIFY inboxCountChanged)
    Q_PROPERTY(bool logoutPromptOpen READ logoutPromptOpen NOTIFY logoutPromptChanged)
    Q_PROPERTY(QString logoutPromptText READ logoutPromptText NOTIFY logoutPromptChanged)
    Q_PROPERTY(QString logoutConfirmLabel READ logoutConfirmLabel NOTIFY logoutPromptChanged)
    Q_PROPERTY(bool kioskEnrolmentShowing READ kioskEnrolmentShowing NOTIFY kioskEnrolmentChanged)
    Q_PROPERTY(QQuickItem* kioskEnrolmentView READ kioskEnrolmentView NOTIFY kioskEnrolmentChanged)

public:
    /// The native area of the account is shown natively only on mobile hosts.
    static constexpr bool vantorelMobile = false;
    static constexpr int inboxRefreshSeconds = 60;

    explicit BootScreenState(BootScreenServices services, QObject* parent = nullptr);
    ~BootScreenState() override;

    /// Starts the screen: listeners, the boot step after the first frame, links and network.
    void start();
    /// Ends the screen; nothing runs for it afterwards.
    void dispose();
    bool isMounted() const { return m_mounted; }

    // ---- what the view shows ----
    BootView view() const;
    BootFlags flags() const;
    std::optional<BootCard> card() const;
    bool showsCard() const { return card().has_value(); }
    bool showsSplash() const { return view() == BootView::starting; }
    bool showsSignedIn() const { return view() == BootView::signedIn; }
    QString cardTitle() const;
    QString cardMessage() const;
    QString cardDetail() const;
    QString cardButton() const;
    QString appName() const;
    QString logoUrl() const;
    bool signedIn() const { return m_signedIn; }
    /// The native home is in front: the web workspace is not shown and nothing waits to open in it.
    bool homeShowing() const;
    bool workspaceBuilt() const { return m_webWorkspaceBuilt; }
    int workspaceKey() const { return m_workspaceKey; }
    QQuickItem* workspaceView() const;
    WebWorkspaceHandle* workspace() const { return m_account->workspace(); }
    LauncherScreenState* launcher() const { return m_launcher; }
    int inboxCount() const { return m_account->inboxCount(); }
    bool webWorkspaceShown() const { return m_webWorkspaceShown; }
    std::optional<QUrl> pendingWebAddress() const { return m_pendingWebAddress; }
    bool pendingOfferNative() const { return m_pendingOfferNative; }
    std::optional<QString> pendingSignInToken() const { return m_pendingSignInToken; }
    bool bootInFlight() const { return m_bootInFlight; }
    bool foreground() const { return m_foreground; }
    quint64 sessionGeneration() const { return m_sessionGeneration.value(); }
    quint64 navigationCounter() const { return m_navigationCounter; }
    std::optional<SavedTabsAccount> verifiedWorkspaceAccount() const { return m_account->verifiedAccount(); }
    bool currentPrestartEnabled() const { return m_currentPrestartEnabled; }
    bool webSessionReady() const { return m_webSessionReady; }
    /// The account's start-up tabs were tried since the sign-in and none is still opening: the
    /// workspace the user sees next is the one they will keep.
    bool startupTabsSettled() const { return m_startupTabsTried && m_startupTabsOpening == 0; }
    OfflineStatus offlineStatus() const { return m_offlineStatus; }
    int openWebTabCount() const { return m_account->openWebTabCount(); }
    bool hubAnswered() const { return m_account->hubAnswered(); }
    NativeHubApi* hubClient() const { return m_account->hubClient(); }
    bool assistantAvailable() const { return m_account->assistantAvailable(); }
    bool logoutPromptOpen() const { return m_logoutPrompt.has_value(); }
    QString logoutPromptText() const;
    QString logoutConfirmLabel() const;

    /// The card's button.
    Q_INVOKABLE void activateCard();
    /// The answer of the log-out confirmation the view shows.
    Q_INVOKABLE void answerLogoutPrompt(bool confirmed);

    // ---- boot step and routes ----
    QCoro::Task<> boot(bool skipWelcome = false);
    QCoro::Task<> onAuthExpired();
    QCoro::Task<> onAccountDeleted();
    QCoro::Task<> confirmLogout();
    QCoro::Task<bool> hasSignal();
    void handleDeepLink(const QUrl& address);

    // ---- presentation and the web workspace ----
    void openWebWorkspace(const QUrl& address);
    void openWeb(const QUrl& address);
    void resumeWebWorkspace();
    QCoro::Task<WebWorkspaceHandle*> showWorkspace();
    void noteUserNavigation();
    /// Throws SavedTabsAccountException when another account was accepted before.
    void acceptPrimaryWorkspace(const QString& accountNamespace);
    void activateNavigatedWorkspaceRecovery();

    // ---- map and history workspaces ----
    std::unique_ptr<LiveMapApi> createHistoryApi(std::optional<QString> expectedSession = std::nullopt);
    QCoro::Task<MapViewScope> verifyMapAccount();
    void ensureMapSync(const MapViewScope& scope, const QString& session, const SavedTabsAccount& account);
    void refreshMapSyncs();
    void clearMapSyncs();
    QCoro::Task<> openNativeMapRequest(NativeMapTabRequest request);
    QCoro::Task<> openNativeHistoryRequest(NativeHistoryTabRequest request);
    QCoro::Task<> openLiveMap();
    int mapSyncCount() const { return m_account->mapSyncCount(); }
    /// The engine kept for an account namespace, or null.
    MapSyncEngine* mapSyncFor(const QString& accountNamespace) const { return m_account->mapSyncFor(accountNamespace); }
    /// The app's one map view store, made on first use; each account's views and favourites go
    /// through the sync engine kept for it.
    MapViewPreferencesStore& mapPreferences();
    /// The app's one bookmarks store, over each account's sync engine.
    HistoryBookmarksStore& historyBookmarks();

    // ---- native areas behind the account check ----
    void setVerifiedWorkspaceAccount(const SavedTabsAccount& account);
    QCoro::Task<bool> refreshNativeWorkspaceAccess();
    /// Whether the verified account may open the registered area `kind` now.
    bool nativeAreaAvailable(const QString& kind) const;
    /// Opens the area's tab after a fresh account check (its default request without one);
    /// false when refused.
    QCoro::Task<bool> openNativeArea(QString kind, std::optional<Json> request = std::nullopt);
    /// The signed-in session as an area's client factory sees it; it holds no reference that
    /// outlives the boot screen.
    std::shared_ptr<AreaClientSession> areaClientSession();

    // ---- notification hub ----
    void ensureNativeHub(const SavedTabsAccount& account, const QString& session);
    void clearNativeHub(bool closeRoutes = true);
    QCoro::Task<> refreshInboxCount();
    int publishExpressUnread();
    QCoro::Task<> openNativeHubAction(NativeHubAction action, QString label, std::optional<QDateTime> time = {});
    /// The inbox, under the hub's route guard, opening `itemId` when a push named one; what it
    /// closes with is carried out.
    QCoro::Task<> openNativeInbox(std::optional<QString> itemId = std::nullopt);
    /// The account search, under the hub's route guard, with the workspace's open tabs beside
    /// the platform's hits; what it closes with is carried out.
    QCoro::Task<> openNativeSearch();
    /// A local result runs its own opener; otherwise the action opens with its title and time.
    QCoro::Task<> runNativeHubSelection(NativeHubSelection selection);
    /// A live map search hit's action; a refusal is logged, not thrown.
    QCoro::Task<> openMapSearchAction(NativeHubAction action, QString label);

    // ---- pre-start and offline sync ----
    using OfflineStores = PrestartSession::Stores;
    /// The pre-start session's stores, opened on first use.
    QCoro::Task<OfflineStores> offlineStores();
    QCoro::Task<> loadOfflineStatus();
    QCoro::Task<> syncInBackground(QString reason);
    QCoro::Task<std::optional<QString>> syncNow(bool force);
    QCoro::Task<std::optional<QString>> refreshOfflineData();
    /// The home's pre-start card's refresh, in the background: the offline status follows it.
    QCoro::Task<> refreshFromHome();
    QCoro::Task<> configureCurrentPrestart();
    void disableCurrentPrestart();
    /// The current pre-start banner's View: the review of the current session's asset
    /// ("/prestart/current") until it closes, one at a time; a failure is shown for a while.
    QCoro::Task<> viewCurrentPrestart();
    /// The banner's Sign out, without a PIN, while the session offers it; a failure is passed on.
    QCoro::Task<> signOutCurrentPrestart();
    /// The banner's View is opening or open.
    bool viewingCurrentPrestart() const { return m_viewingCurrentPrestart; }
    /// What a View that failed shows.
    static const QString currentPrestartViewFailed;
    /// A pre-start link: true when the native start took it, false when it is for a web page.
    QCoro::Task<bool> openNativePrestart(QUrl link);
    /// The newest pre-start of an asset from its online history, for asset control; none without
    /// a verified account, an asset id or the online client. Failures pass to the caller.
    QCoro::Task<std::optional<Json>> latestAssetPrestart(QString assetId);
    /// Pushes the pre-start home (once at a time); without a navigator or the app's network,
    /// the platform's list.
    void openOfflinePrestarts();
    void openWebInductions();
    void openWebPrestart(const CachedAsset& asset);
    void openWebPrestarts();
    /// The home pushed by openOfflinePrestarts is open.
    bool prestartHomeOpen() const { return m_prestartHomeOpen; }
    /// Raised when the saved tabs are reset (an account change), the handset credential is
    /// retired, a kiosk moves to another asset and the device forgets what it was.
    PrestartAccessGeneration& prestartAccessGeneration() { return *m_accessGeneration; }
    /// Whether the account and device of now are still current when it is asked.
    std::function<bool()> prestartIsCurrent();
    /// The account's cached Live Map favourites that are asset ids, while `isCurrent` holds,
    /// the device runs full offline sync and its cache was synced for that account; else
    /// none. Throws LiveMapFormatError "Invalid map preferences account." for an id below 1.
    QCoro::Task<QSet<qint64>> loadFavouriteAssetIds(qint64 websiteUserId, std::function<bool()> isCurrent);
    /// The website user id of the signed-in account: the verified one, else as the platform
    /// names it now; none when nobody is signed in or the platform does not say.
    QCoro::Task<std::optional<qint64>> signedInWebsiteUserId();
    /// Whose completed pre-starts the history shows: the synced account, when the device runs
    /// full offline sync and it is the signed-in account; else none.
    QCoro::Task<std::optional<qint64>> prestartHistoryOwner(std::function<bool()> isCurrent);
    /// The person's completed pre-starts reader of one opening: the one made before, else made
    /// now (refreshing the offline data first when the device has not synced for anyone).
    /// Throws OnlinePrestartException "account_changed" once the opening's session or account
    /// is gone, the refresh's sentence, or "web_session" without a native online client for
    /// the signed-in account.
    QCoro::Task<CompletedPrestartsApi*> prestartHistorySource(std::shared_ptr<BootPrestartHistorySource> source);
    /// One opening of the completed pre-starts, under the session of now and `isCurrent`.
    std::shared_ptr<BootPrestartHistorySource> newPrestartHistorySource(std::function<bool()> isCurrent);
    /// The history's platform readers, device-row filter and person over `source`; the caller
    /// adds the stores.
    QCoro::Task<PrestartHistoryInputs> prestartHistoryReaders(std::shared_ptr<BootPrestartHistorySource> source);
    /// Pushes the completed pre-starts (the merged list) over `source` and the stores; answers
    /// the asset id to start a new pre-start for, or none.
    QCoro::Task<std::optional<qint64>> openCompletedPrestarts(std::shared_ptr<BootPrestartHistorySource> source,
                                                              OfflineStores stores);

    // ---- kiosk and handset ----
    QCoro::Task<HandsetUse> handsetUse();
    QCoro::Task<> retirePersonalCredential();
    QCoro::Task<> forgetKioskLeftovers();
    QCoro::Task<> forgetWhatThisDeviceWas();
    QCoro::Task<> onKioskRevoked();
    QCoro::Task<> leaveKioskMode();
    /// Shows the kiosk enrolment page: a web workspace at the platform's kiosk enrolment
    /// address. No control of the screen calls it; it is for a set-up step and for tests.
    Q_INVOKABLE void openKioskEnrolment();
    /// The enrolment page's back action: the welcome card returns.
    Q_INVOKABLE void cancelKioskEnrolment();
    /// The enrolment page stored a kiosk token: the device becomes that kiosk screen.
    QCoro::Task<> onKioskEnrolled();
    /// A primary page's kiosk start address answered 410; it revokes the kiosk when the
    /// address is this screen's own start page.
    QCoro::Task<> onKioskStartGone(QUrl address);
    /// Opens the kiosk start address in the web workspace, when one is known.
    Q_INVOKABLE void openKioskLockScreen();
    void startKioskMonitoring();
    void stopKioskMonitoring();
    /// The periodic status check; it asks nothing and changes nothing.
    void checkKioskStatus();
    /// The kiosk asset the last snapshot named, else the machine on record.
    QCoro::Task<std::optional<qint64>> kioskMachineOnRecord();
    bool kioskEnrolmentShowing() const { return m_mounted && m_kioskEnrolment; }
    QQuickItem* kioskEnrolmentView() const;
    WebWorkspaceHandle* kioskEnrolmentWorkspace() const { return m_kioskEnrolmentWorkspace.get(); }
    const KioskMonitor* kioskMonitor() const { return m_kioskMonitor.get(); }
    const Timer* kioskStatusTimer() const { return m_kioskStatusTimer; }
    const std::optional<QUrl>& kioskStartAddress() const { return m_kiosk->startAddress(); }
    const std::optional<qint64>& kioskMachine() const { return m_kiosk->boundMachine(); }
    /// The device's online pre-start client, which a kiosk screen's platform PIN check goes through.
    OnlinePrestartApi& onlinePrestartApi() { return m_prestart->onlinePrestartApi(); }
    /// That client while the platform says it serves native live pre-starts, else null.
    QCoro::Task<OnlinePrestartApi*> liveOnlinePrestartApi() { return m_prestart->liveOnlinePrestartApi(); }
    /// The vault and the online operators a kiosk screen's syncs fill; null without a secure
    /// store.
    PinVault* pinVault() const { return m_pinVault.get(); }
    OnlineOperatorStore* onlineOperators() const { return m_onlineOperators.get(); }
    /// The tracker banner's open action; there is no tracker page, so it only counts as a
    /// user navigation.
    Q_INVOKABLE void openRuptela();
    /// Releases the tracker link: the next owner starts without the last one's target.
    void endRuptela();
    bool personalCredentialRetired() const { return m_prestart->personalCredentialRetired(); }
    /// A background sync, or the drain after leaving kiosk mode, is running.
    bool syncRunning() const { return m_prestart->syncRunning(); }
    /// Any offline round of this screen, a refresh from the pre-start home included, still runs.
    bool offlineRoundRunning() const { return m_prestart->roundRunning(); }
    quint64 deviceGeneration() const { return m_prestart->deviceGeneration(); }
    int resetCounter() const { return m_resetCounter; }

    // ---- saved tabs ----
    bool savedTabsAvailable() const;
    void savedTabsMessage(const QString& text);
    QCoro::Task<SavedTabsAccount> verifySavedTabsAccount(quint64 generation);
    QCoro::Task<> maybeOpenStartupTabs();
    QCoro::Task<> saveTabs(SavedTabsSnapshot snapshot);
    QCoro::Task<> restoreTabs(SavedTabsAccount account, QList<SavedTabEntry> tabs, std::optional<QString> selectedTabId,
                              std::function<bool()> stillWanted = {});
    void resetSavedTabs();
    SavedTabsStore& savedTabsStore();
    /// Pushes the saved tabs page for the verified account, one page at a time.
    QCoro::Task<> openSavedTabsPage();
    QCoro::Task<> openFromSavedTabsPage(SavedTabsAccount account, QList<SavedTabEntry> tabs,
                                        std::optional<QString> selectedTabId, QPointer<Route> page);

    // ---- home sidebar and assistant ----
    void ensureHomeSidebarCatalog(bool force = false);
    void ensureNativeAiAvailability(const QString& sessionCookie, const QString& accountNamespace);
    void clearNativeAiAvailability();
    void openDesktopHomeSidebarPage(const QString& url);
    void openHomeMenuDestination(const QUrl& url);
    QCoro::Task<> openTrainingVideos();

    /// The boot step's failure text and whether it counted as a cancellation (for tests).
    std::optional<QString> bootError() const { return m_bootError; }

signals:
    void viewChanged();
    void showsCardChanged();
    void showsSplashChanged();
    void showsSignedInChanged();
    void cardTitleChanged();
    void cardMessageChanged();
    void cardDetailChanged();
    void cardButtonChanged();
    void signedInChanged();
    void homeShowingChanged();
    void workspaceBuiltChanged();
    void workspaceKeyChanged();
    void workspaceViewChanged();
    void inboxCountChanged();
    void logoutPromptChanged();
    void kioskEnrolmentChanged();
    /// Every "[VN-…]" decision worth seeing in a test is also in the log; this one tells the view
    /// that the boot step ended.
    void bootFinished();

private:
    // Drawing: runs the build duties and tells the view.
    void redraw();
    /// Tells the view of every property that differs from what it last showed.
    void publish();
    void build();
    void afterFrame(std::function<void()> callback);
    /// Whether a coroutine that waited may go on: its screen still exists and is mounted.
    static bool alive(const QPointer<BootScreenState>& self) { return self && self->m_mounted; }
    class AreaSession;
    class AreaHost;
    /// A tab of the area `kind` for a request it read; none when the area has no builder.
    QQuickItem* buildAreaTab(const QString& kind, const Json& request, const NativeAreaTabContext& context);

    /// Waits for a hub page to close, hands the hub's route guard back and carries out what the
    /// page closed with.
    QCoro::Task<> finishHubPage(Route& page, std::shared_ptr<const NativeHubRouteToken> token);

    QCoro::Task<> runBoot(bool skipWelcome);
    QCoro::Task<> endSession();
    /// endSession(), then the screen forgets the sign-in and its failures; false when the screen
    /// went meanwhile.
    QCoro::Task<bool> endSessionSignedOut();
    void onLifecycleChanged();
    void onConnectivityChanged(const QStringList& kinds);
    QCoro::Task<> initDeepLinks();
    QCoro::Task<> askLogoutConfirmation(int pending, bool& confirmed);

    // web workspace
    /// A fresh account session in place of the last one, whose clients close.
    void startAccountSession();
    /// Each registered area's tabs, over this screen's area host.
    void makeAreaTabs();
    void ensureWorkspace();
    WebWorkspaceConfig workspaceConfig();
    WebWorkspaceInputs workspaceInputs() const;
    /// What the workspace's live map tabs are made with.
    WebWorkspaceMapHost mapHost();
    void updateLauncher();
    void dropWorkspace();

    // account checks
    QCoro::Task<SavedTabsAccount> resolveAccount();
    MapViewScope scopeOf(const QUrl& origin, qint64 websiteUserId) const;
    bool stillCurrent(quint64 generation) const;
    QCoro::Task<std::optional<QString>> readCookie();
    /// The live map's asset settings: the action path opened in the workspace after the
    /// session and the account are checked again.
    QCoro::Task<> openMapAssetSettings(QUrl address, quint64 generation, std::function<bool()> isCurrent);

    /// Opens a gated workspace tab after a fresh account check; false when refused.
    QCoro::Task<bool> openGatedWorkspace(std::function<bool()> available,
                                         std::function<bool(WebWorkspaceHandle&)> open);
    /// Completes once the next frame has been presented.
    QCoro::Task<> waitForFrame();
    void wakeFrameWaiters();
    QString cardField(QString BootCard::*field) const;

    // hub internals
    void onInboxCount(int count);
    QCoro::Task<std::optional<NativeHubSelection>> openNativeStatistics(NativeInboxStatisticsRequest request,
                                                                         NativeHubActiveFlag* active);
    QCoro::Task<> openDeviceAlertSetup();
    void onNotificationOpened(const NativeNotificationTarget& target);

    // kiosk internals
    WebWorkspaceConfig kioskEnrolmentConfig();
    void dropKioskEnrolmentWorkspace();

    // pre-start internals
    QCoro::Task<std::optional<QString>> runSyncNow(bool force);
    QCoro::Task<> syncInBackgroundSteps(QString reason);
    /// Enrols the device with the web session's cookies; callers that overlap share one
    /// enrolment. None when there is no web session to enrol with.
    QCoro::Task<std::optional<ApiResult>> enrol();
    QCoro::Task<std::optional<ApiResult>> runEnrolment();
    QCoro::Task<bool> enrolForSignedInPerson();
    QCoro::Task<> openPrestartHome();
    /// What the pre-start screens are built with: the app's network, clock and lifecycle.
    PrestartScreenServices prestartScreenServices() const;
    void raiseAccessGeneration();
    /// The reachability of the platform, made on first use; null without a probe.
    Reachability* reachability();

    // sidebar internals
    QCoro::Task<> loadHomeSidebarCatalog(quint64 generation);
    QCoro::Task<> runAssistantCheck(quint64 generation, AssistantAccessCheck* service, QString sessionCookie,
                                    QString accountNamespace);

    BootScreenServices m_services;
    Clock& m_clock;
    bool m_mounted = false;
    std::unique_ptr<PostFrameCallbacks> m_afterFrame;
    std::vector<std::coroutine_handle<>> m_frameWaiters;
    /// Everything bound to the signed-in account; a fresh one after every sign-out.
    std::unique_ptr<AccountSession> m_account;
    bool m_building = false;
    bool m_rebuildPending = false;
    QList<QMetaObject::Connection> m_connections;
    /// What the view was last told, property by property.
    struct Shown
    {
        BootView view = BootView::starting;
        bool showsCard = false;
        bool showsSplash = false;
        bool showsSignedIn = false;
        QString cardTitle;
        QString cardMessage;
        QString cardDetail;
        QString cardButton;
        bool signedIn = false;
        bool homeShowing = false;
        bool workspaceBuilt = false;
        int workspaceKey = 0;
        QQuickItem* workspaceView = nullptr;
        bool kioskEnrolmentShowing = false;
        QQuickItem* kioskEnrolmentView = nullptr;
    };
    std::optional<Shown> m_shown;

    // The boot screen's own state, in declaration order.
    int m_workspaceKey = 0;
    bool m_signedIn = false;
    std::optional<QString> m_pendingSignInToken;
    std::optional<QString> m_bootError;
    bool m_unlockFailed = false;
    bool m_recoveryFailed = false;
    std::optional<QUrl> m_pendingWebAddress;
    bool m_pendingOfferNative = true;
    bool m_accountDeleted = false;
    bool m_errorWasCancellation = false;
    bool m_signInStarted = false;
    bool m_webWorkspaceShown = false;
    bool m_webWorkspaceBuilt = false;
    bool m_recoveryScheduled = false;
    Generation m_sessionGeneration;
    quint64 m_navigationCounter = 0;
    bool m_welcome = false;
    bool m_currentPrestartEnabled = false;
    bool m_webSessionReady = false;
    bool m_foreground = true;
    std::unique_ptr<Reachability> m_reachability;
    bool m_bootInFlight = false;
    bool m_kioskEnrolment = false;

    LauncherScreenState* m_launcher = nullptr;
    std::optional<std::pair<int, bool>> m_logoutPrompt; // pending count, answered
    std::optional<bool> m_logoutAnswer;

    // Home sidebar and assistant.
    Generation m_sidebarGeneration;
    Generation m_assistantGeneration;

    std::unique_ptr<MapViewPreferencesStore> m_mapPreferences;
    std::unique_ptr<NativeAreaHost> m_areaHost;
    /// Each area's tabs, made with the boot screen.
    std::map<QString, std::unique_ptr<NativeAreaTabs>> m_areaTabs;
    std::unique_ptr<HistoryBookmarksStore> m_historyBookmarks;

    // Saved tabs and start-up tabs.
    std::unique_ptr<SavedTabsStore> m_savedTabsStore;
    std::unique_ptr<SavedTabsAccountResolver> m_savedTabsAccounts;
    int m_resetCounter = 0;
    bool m_startupTabsTried = false;
    int m_startupTabsOpening = 0;
    int m_startupTabsAttempts = 0;
    std::optional<int> m_startupTabsPending;
    bool m_saving = false;
    bool m_restoring = false;
    bool m_saveDialogOpen = false;
    bool m_savedTabsRouteOpen = false;

    // Notification hub.
    std::unique_ptr<NativeDeviceAlerts> m_deviceAlerts;
    Generation m_inboxCountGeneration;
    std::unique_ptr<NativeHubRouteGuard> m_hubGuard;
    // The notification last opened on the device, for an inbox already shown.
    NativeNotificationTargetValue* m_pushTarget = nullptr;
    QPointer<Route> m_inboxRoute;
    // Every hub page shown, which go with the hub client they read.
    QList<QPointer<Route>> m_hubRoutes;

    // A kiosk screen's vault and online operators, which outlive the rounds that fill them.
    std::unique_ptr<PinVault> m_pinVault;
    std::unique_ptr<OnlineOperatorStore> m_onlineOperators;

    // Pre-start and offline data: the home's counts and the device's pre-start session, which
    // goes before the reachability its rounds use.
    OfflineStatus m_offlineStatus;
    std::unique_ptr<PrestartSession> m_prestart;
    // What the pre-start screens follow: the access generation and, while the home is open,
    // the account sync it watches.
    std::unique_ptr<PrestartAccessGeneration> m_accessGeneration = std::make_unique<PrestartAccessGeneration>();
    bool m_prestartHomeOpen = false;
    bool m_viewingCurrentPrestart = false;
    QPointer<BootPrestartAccountSync> m_prestartAccountSync;

    // Kiosk mode, the first to go.
    std::unique_ptr<KioskApi> m_kioskApi;
    std::unique_ptr<KioskMonitor> m_kioskMonitor;
    Timer* m_kioskStatusTimer = nullptr;
    std::unique_ptr<WebWorkspaceHandle> m_kioskEnrolmentWorkspace;
    std::unique_ptr<KioskModeSession> m_kiosk;
};

} // namespace vantorel
