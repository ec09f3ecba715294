/*
 * Runs the web workspace for the boot screen by joining a shell state with the QML view that shows
 * it. Its configuration is translated into the shell's by shellConfig, once at construction and
 * again whenever the inputs change. The shell calls back into the build methods for native tabs,
 * which combine the map host's factories with this object's clock and frame callbacks. Most other
 * methods pass straight to the state; saving tabs and reading the home menu also convert data on
 * the way.
 */
#include "boot/host/webview_workspace.h"

#include "boot/host/native_prestart_tab_client.h"

#include "config.h"
#include "core/clock.h"
#include "core/uuid.h"
#include "desktop/native_tab_scopes.h"
#include "live_map/history/history_tab_item.h"
#include "live_map/history/native_history_workspace.h"
#include "live_map/screen/live_map_tab_item.h"
#include "live_map/screen/live_map_workspace.h"
#include "webview/navigation/navigation_catalog.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

namespace vantorel {

WebviewWorkspace::WebviewWorkspace(WebWorkspaceConfig config, WebviewShellServices services, QQmlEngine* engine,
                                   QObject* parent)
    : WebWorkspaceHandle(parent)
    , m_config(std::move(config))
    , m_engine(engine)
    , m_clock(services.clock)
    , m_mapFrames(std::make_unique<PostFrameCallbacks>())
{
    // The frame source has to be read before the next statement moves the services away.
    m_mapFrames->setFrameSource(services.frames);
    m_state = std::make_unique<WebviewShellState>(shellConfig(m_config.inputs), std::move(services));
    // Without an engine there is no view, but the state still exists and the calls that go to it
    // keep working.
    if (engine) {
        QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Vantorel/Webview/WebviewShell.qml")));
        // A component that is not ready gives no view (Qt 6.4 crashes creating one with properties).
        QObject* made = !component.isReady()
            ? nullptr
            : component.createWithInitialProperties(
                {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(m_state.get())}});
        m_view = qobject_cast<QQuickItem*>(made);
        // An object that is not a visual item is deleted here, since nothing else would own it. A
        // real item is marked as owned by C++, or the QML engine could collect it while this
        // object still points to it.
        if (!m_view)
            delete made;
        else
            QQmlEngine::setObjectOwnership(m_view, QQmlEngine::CppOwnership);
    }
}

WebviewWorkspace::~WebviewWorkspace()
{
    // The view received the state as its shell property, so it goes first and its bindings do not
    // run against a disposed state.
    delete m_view.data();
    m_state->dispose();
}

WebviewShellConfig WebviewWorkspace::shellConfig(const WebWorkspaceInputs& inputs) const
{
    // While the state is being constructed m_state is still null, so the first call starts from
    // defaults. Later calls start from the current configuration, so a setting not written below
    // keeps its value.
    WebviewShellConfig c = m_state ? m_state->config() : WebviewShellConfig{};
    c.initialToken = m_config.initialToken;
    c.initialUrl = m_config.initialUrl;
    c.offerNative = m_config.offerNative;
    c.appVersion = m_config.appVersion;
    c.account.onTokenSpent = m_config.onTokenSpent;
    c.account.onSignedIn = m_config.onSignedIn;
    c.account.onAuthExpired = m_config.onAuthExpired;
    c.account.onAccountDeleted = m_config.onAccountDeleted;
    c.account.onKioskEnrolled = m_config.onKioskEnrolled;
    c.account.onKioskStartGone = m_config.onKioskStartGone;
    c.screens.onHome = m_config.onHome;
    c.account.onSignOut = m_config.onSignOut;
    c.screens.onOpenOfflinePrestarts = m_config.onOpenOfflinePrestarts;
    // Wrapped only when there is a handler, because a lambda around an empty function would look
    // like a working one.
    if (m_config.onOpenNativePrestart)
        c.screens.onOpenNativePrestart = [open = m_config.onOpenNativePrestart](const QUrl& link) {
            return open(link);
        };
    c.reports.onPageAddress = m_config.onPageAddress;
    c.screens.onOpenSavedTabs = m_config.onOpenSavedTabs;
    c.screens.onOpenNativeSearch = m_config.onOpenNativeSearch;
    // An inbox that is not offered gives an empty function, even when the handler itself is set.
    c.screens.onOpenNativeInbox = inputs.inboxOffered ? m_config.onOpenNativeInbox : std::function<void()>();
    c.screens.onOpenTraining = m_config.onOpenTraining;
    c.reports.onTabCountChanged = m_config.onTabCountChanged;
    // The copied configuration may still carry the sync of the previous inputs, so it is cleared
    // before the new one, if any, is filled in.
    c.preferencesSync.reset();
    if (const std::optional<WebWorkspaceSyncInput>& sync = inputs.preferencesSync)
        c.preferencesSync =
            AccountSyncState{sync->disposed, sync->status, sync->pendingCount, sync->refresh, sync->engine};
    // One tab is offered when a single tab is saved; every open web tab when the set is.
    const auto saver = [this](const std::function<void(const SavedTabsSnapshot&)>& save, bool single) {
        // The returned function reads the selection and the visible tabs when the user saves, not
        // when the configuration is built.
        return [this, save, single](const QList<WorkspaceTabSnapshot>& captured) {
            if (!save)
                return;
            const auto selectedTab = m_state->selected();
            // Native tabs are not counted: with three web tabs and two map tabs visible, saving
            // the set offers 3.
            int offered = 0;
            for (const auto& t : m_state->visibleTabs())
                offered += t->isWebTab() ? 1 : 0;
            save(savedTabsSnapshot(captured, single ? 1 : offered,
                                   selectedTab ? std::optional<QString>(selectedTab->id) : std::nullopt));
        };
    };
    // A missing save handler gives an empty function, so the shell can tell that saving is not
    // available.
    c.reports.onSaveTab = m_config.onSaveTab ? saver(m_config.onSaveTab, true) : decltype(c.reports.onSaveTab)();
    c.reports.onSaveTabSet =
        m_config.onSaveTabSet ? saver(m_config.onSaveTabSet, false) : decltype(c.reports.onSaveTabSet)();

    c.workspaceActive = inputs.workspaceActive;
    c.websiteUserId = inputs.websiteUserId;
    c.accountEmail = inputs.accountEmail.value_or(QString());
    c.accountName = inputs.accountName.value_or(QString());
    c.isSuperuser = inputs.isSuperuser;
    c.assistantAvailable = inputs.assistantAvailable;
    c.inboxUnread = inputs.inboxUnread;
    // Map tabs are built here from the boot screen's map host; the other native screens are
    // drawn elsewhere, and the shell only needs to know which kinds are offered.
    c.builders.liveMap = [this] { return buildLiveMap(std::nullopt); };
    c.builders.mapRequest = [this](const NativeMapTabRequest& request) { return buildLiveMap(request); };
    c.builders.history = [this](const NativeHistoryTabRequest& request) { return buildHistory(request); };
    c.builders.prestart = [this](const NativePrestartTabRequest& request) { return buildPrestart(request); };
    // Cleared first, so an area that is no longer among the inputs loses its builder. The loop
    // then gives each remaining kind a builder holding its own copy of the name.
    c.builders.areas.clear();
    for (const QString& kind : inputs.nativeAreas)
        c.builders.areas.emplace(kind, [this, kind](const Json& request) { return buildArea(kind, request); });
    return c;
}

QObject* WebviewWorkspace::buildLiveMap(const std::optional<NativeMapTabRequest>& request) const
{
    const WebWorkspaceMapHost& host = m_config.map;
    // No client factory or no engine means no map. The null result tells the shell that no content
    // was made.
    if (!host.createApi || !m_engine)
        return nullptr;
    LiveMapWorkspaceConfig config;
    config.createApi = host.createApi;
    config.onOpenAssetPage = host.onOpenAssetPage;
    config.onNativeAction = host.onNativeAction;
    config.onSessionExpired = host.onSessionExpired;
    config.resolveAccount = host.resolveAccount;
    // A pre-start the map opens where no tab takes it reads as a pre-start tab would.
    config.prestartPage = [host](const NativePrestartTabRequest& asked, NativePrestartWorkspaceInputs& inputs) {
        NativePrestartWorkspaceInputs made = LiveMapPrestartTabClient::inputsFor(host, asked);
        inputs.createApi = std::move(made.createApi);
        inputs.verifyAccount = std::move(made.verifyAccount);
        inputs.onSessionExpired = std::move(made.onSessionExpired);
    };
    config.viewStore = host.viewStore;
    config.bookmarkStore = host.bookmarkStore;
    // Asset control is added only if its repository factory is set and the host reports it
    // available at this moment. Otherwise both the factory and the settings opener stay unset for
    // this map.
    if (host.createAssetControlRepository && host.assetControlAvailable && host.assetControlAvailable()) {
        config.createAssetControlRepository = host.createAssetControlRepository;
        config.onOpenAssetSettings = host.onOpenAssetSettings;
    }
    // Empty for a plain map tab; otherwise it says which assets the map was asked to show.
    config.request = request;
    // An asset the map cannot show opens, or brings forward, a map tab of its own here.
    config.onOpenMap = [state = QPointer<WebviewShellState>(m_state.get())](const NativeMapTabRequest& opened) {
        // The map may call this after the shell state has been destroyed, and the guarded pointer
        // then makes it do nothing.
        if (state)
            state->openNativeMapTab(opened);
    };
    config.services.clock = m_clock ? m_clock : &Clock::system();
    config.services.lifecycle = host.lifecycle;
    // The callbacks belong to this object and the map gets their address, so the workspace has to
    // outlive its map and history items.
    config.services.frames = m_mapFrames.get();
    return LiveMapTabItem::create(std::move(config), *m_engine);
}

QObject* WebviewWorkspace::buildHistory(const NativeHistoryTabRequest& request) const
{
    const WebWorkspaceMapHost& host = m_config.map;
    if (!host.createApi || !m_engine)
        return nullptr;
    NativeHistoryWorkspaceConfig config{.createApi = host.createApi,
                                        .request = request,
                                        .onRequestChanged = {},
                                        .onSessionExpired = host.onSessionExpired,
                                        .onClose = {},
                                        .services = {}};
    // The clock from the services wins, and the system clock stands in when none was given.
    config.services.clock = m_clock ? m_clock : &Clock::system();
    config.services.lifecycle = host.lifecycle;
    config.services.frames = m_mapFrames.get();
    config.bookmarkStore = host.bookmarkStore;
    config.bookmarkAccount = historyBookmarkAccount(host.resolveAccount);
    return HistoryTabItem::create(std::move(config), *m_engine);
}

QObject* WebviewWorkspace::buildPrestart(const NativePrestartTabRequest& request) const
{
    NativePrestartWorkspaceInputs inputs = LiveMapPrestartTabClient::inputsFor(m_config.map, request);
    // inputsFor leaves createApi empty when the host lacks a client factory or a session reader,
    // so this one test covers both.
    if (!inputs.createApi || !m_engine)
        return nullptr;
    // "Close pre-start" is the tab's own back step, once the tab has placed its scope.
    auto shown = std::make_shared<QPointer<QQuickItem>>();
    // The handler is needed before the item exists, so it holds a shared slot that is filled after
    // creation. While the slot is empty, or once the item has been destroyed, closing does
    // nothing.
    inputs.onClose = [shown] {
        if (const auto scope = *shown ? NativeWorkspaceTabScope::maybeOf(*shown) : nullptr)
            scope->back();
    };
    QQuickItem* item = createNativePrestartWorkspace(std::move(inputs), *m_engine);
    *shown = item;
    return item;
}

QObject* WebviewWorkspace::buildArea(const QString& kind, const Json& request) const
{
    if (!m_config.buildAreaTab || !m_engine)
        return nullptr;
    // The content finds its tab's scope once the shell has placed it.
    auto shown = std::make_shared<QPointer<QQuickItem>>();
    // Uses a shared slot as buildPrestart does. Until the item is created and placed, the function
    // returns null, so content has to ask for its scope when it needs it and not while it is being
    // built.
    const NativeAreaTabContext context{*m_engine, [shown]() -> std::shared_ptr<const NativeWorkspaceTabScope> {
                                           return *shown ? NativeWorkspaceTabScope::maybeOf(*shown) : nullptr;
                                       }};
    QQuickItem* item = m_config.buildAreaTab(kind, request, context);
    *shown = item;
    return item;
}

QQuickItem* WebviewWorkspace::view() const
{
    return m_view;
}

void WebviewWorkspace::setInputs(const WebWorkspaceInputs& inputs)
{
    // Stored first, so m_config and the shell's configuration describe the same inputs once
    // reconfigure runs.
    m_config.inputs = inputs;
    m_state->reconfigure(shellConfig(inputs));
}

bool WebviewWorkspace::hasOpenTabs() const
{
    return m_state->hasOpenTabs();
}

void WebviewWorkspace::openTab(const QUrl& address, bool offerNative)
{
    m_state->openTab(address, offerNative);
}

void WebviewWorkspace::openFromHome(const std::function<void()>& open)
{
    m_state->openFromHome(open);
}

void WebviewWorkspace::openDeepLink(const QUrl& address)
{
    m_state->openDeepLink(address);
}

void WebviewWorkspace::openLiveMapTab()
{
    m_state->openNativeMapTab();
}

void WebviewWorkspace::openNativeMapTab(const NativeMapTabRequest& request)
{
    m_state->openNativeMapTab(request);
}

void WebviewWorkspace::openNativeHistoryTab(const NativeHistoryTabRequest& request)
{
    m_state->openNativeHistoryTab(request);
}

bool WebviewWorkspace::openNativeTab(const QString& kind, const Json& request)
{
    return m_state->openNativeAreaTab(kind, request);
}

WorkspaceAccount WebviewWorkspace::workspaceAccount(const SavedTabsAccount& account)
{
    // The account's namespace is its third part; restoreWorkspace compares namespace keys to tell
    // whether two accounts are the same.
    return WorkspaceAccount{account.origin, account.websiteUserId, account.accountNamespace()};
}

QCoro::Task<std::optional<SavedTabsRestoreResult>> WebviewWorkspace::restoreWorkspace(SavedTabsAccount account)
{
    const WorkspaceAccount key = workspaceAccount(account);
    const std::optional<WorkspaceAccount> bound = m_state->workspaceAccount();
    // An empty result means that no restore was started, either because the shell is not mounted
    // or because it is already bound to this account. Restoring again for the bound account would
    // repeat work on tabs that are already in use.
    if (!m_state->isMounted() || (bound && bound->namespaceKey() == key.namespaceKey()))
        co_return std::nullopt;
    QCoro::Task<SavedTabsRestoreResult> restoring = m_state->restoreWorkspace(key);
    SavedTabsRestoreResult result = co_await std::move(restoring);
    co_return result;
}

QCoro::Task<SavedTabsRestoreResult> WebviewWorkspace::restoreSavedTabs(QList<SavedTabEntry> tabs,
                                                                       std::optional<QString> selectedTabId)
{
    // The list and the selected id arrive by value and are moved on, so the caller's own copies
    // need not survive the wait.
    QCoro::Task<SavedTabsRestoreResult> restoring =
        m_state->restoreSavedTabs(std::move(tabs), std::move(selectedTabId));
    SavedTabsRestoreResult result = co_await std::move(restoring);
    co_return result;
}

void WebviewWorkspace::cancelWorkspaceRestoration()
{
    m_state->cancelWorkspaceRestoration();
}

void WebviewWorkspace::activateWorkspaceRecovery(const SavedTabsAccount& account)
{
    m_state->activateWorkspaceRecovery(workspaceAccount(account));
}

void WebviewWorkspace::deactivateWorkspace()
{
    m_state->deactivateWorkspace();
}

QList<SearchableWorkspaceTab> WebviewWorkspace::searchableTabs() const
{
    // Copies just the four fields that search needs, so the result stays valid when tabs close
    // later.
    QList<SearchableWorkspaceTab> out;
    for (const WebviewTabInfo& info : m_state->searchableTabs())
        out.append(SearchableWorkspaceTab{info.id, info.title, info.sessionLabel, info.icon});
    return out;
}

void WebviewWorkspace::selectTab(const QString& id)
{
    m_state->selectTab(id);
}

std::optional<QVariantList> WebviewWorkspace::primaryNavigationCatalog() const
{
    const std::optional<Json> document = m_state->navigationCatalog(WebSessionProfile::primary().identifier());
    // The menu is rebuilt only when the shell's document differs from the last one seen. Before
    // any document arrives both are empty, and the empty menu is returned without parsing.
    if (document == m_homeMenuDocument)
        return m_homeMenu;
    // Remembered before parsing, so a document that fails is not parsed again on the next call.
    // The reset drops the menu of the previous document, which would otherwise remain after a
    // failure.
    m_homeMenuDocument = document;
    m_homeMenu.reset();
    if (document) {
        try {
            m_homeMenu =
                navigationMenuForHome(NavigationCatalog::fromJson(*document, QUrl(VantorelConfig::platformOrigin())));
        } catch (const NavigationCatalogFormatError&) {
            // A document the shell kept without the catalogue's checks offers the home nothing.
        }
    }
    return m_homeMenu;
}

SavedTabsSnapshot WebviewWorkspace::savedTabsSnapshot(const QList<WorkspaceTabSnapshot>& captured, int offered,
                                                      const std::optional<QString>& focusedTabId)
{
    SavedTabsSnapshot snapshot;
    for (const WorkspaceTabSnapshot& tab : captured) {
        // A tab without web content has nothing to save and is left out of the snapshot.
        if (!tab.web)
            continue;
        SavedTabEntry entry = *tab.web;
        // Saved entries get new ids, so saving the same tab twice gives two separate entries. The
        // comparison below therefore uses the open tab's id but records the new one. If the
        // focused tab was not captured as a web tab, no selection is stored.
        entry.id = uuidV4();
        if (focusedTabId && tab.id == *focusedTabId)
            snapshot.selectedTabId = entry.id;
        snapshot.tabs.append(entry);
    }
    // Counts the offered tabs that could not be captured: 4 offered and 3 stored gives 1. The
    // floor at zero covers a capture larger than the count, such as 2 stored against 1 offered.
    snapshot.skipped = std::max(0, offered - int(snapshot.tabs.size()));
    return snapshot;
}

} // namespace vantorel
