/*
 * Keeps the workspace's tabs, its selection and the per-window layouts that arrange the tabs in
 * panes. A change to these normally passes through setState, which runs it, brings the layouts in
 * line with the tab list, notes the selection history, prepares pages and the assistant panel,
 * schedules a save and announces the result. A selection made on a layout comes back the same way,
 * with m_syncing keeping the two from calling each other in a loop. The constructor makes the
 * first tab and dispose ends the work once; callbacks that run later check m_mounted or the shared
 * m_alive flag.
 */
#include "webview/webview_shell_state.h"

#include "config.h"
#include "core/clock.h"
#include "desktop/windows_update_lifecycle.h"
#include "navigation/frame_source.h"
#include "navigation/message_bar_host.h"
#include "webview/mobile_bottom_navigation_preference.h"

#include <QColor>

#include <stdexcept>

namespace vantorel {

namespace {

// Writes the colour as text with alpha first, so 0xFF232323 becomes "#ff232323".
QString colourText(QRgb colour)
{
    return QColor::fromRgba(colour).name(QColor::HexArgb);
}

} // namespace

// The arguments are moved into the members first, so everything after that reads m_services and
// m_config; the parameters no longer hold their values.
WebviewShellState::WebviewShellState(WebviewShellConfig config, WebviewShellServices services, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_services(std::move(services))
    , m_postFrame(std::make_unique<PostFrameCallbacks>())
    , m_mapToolbar(std::make_unique<NativeMapTabToolbarController>(m_services.frames))
    , m_tabList(new WorkspaceTabListModel(this))
{
    connect(this, &WebviewShellState::workspaceChanged, this, &WebviewShellState::refreshTabList);
    // The title bar names what a shown map shows; only a new label or activity changes it.
    connect(m_mapToolbar.get(), &NativeMapTabToolbarController::changed, this,
            [this, shown = std::optional<QString>()]() mutable {
                // The last title announced lives inside the mutable lambda. An inactive toolbar
                // counts as no title, so hiding a map is announced once as well.
                std::optional<QString> title = m_mapToolbar->active() ? m_mapToolbar->label() : std::nullopt;
                if (title == shown)
                    return;
                shown = std::move(title);
                emit workspaceChanged();
            });
    if (!m_services.clock)
        m_services.clock = &Clock::system();
    m_postFrame->setFrameSource(m_services.frames);
    followAccountSync();

    // Ties the object to a process-wide registry with lambdas that use this, so dispose must
    // unregister it before the object goes.
    WindowsUpdateLifecycle::instance().registerCheckpoint(
        this, QStringLiteral("Finish editing or moving tabs before installing the update."),
        [this] { return canPrepareUpdate(); }, [this] { return prepareUpdate(); });

    if (m_config.initialNavigationCatalog)
        m_navigationCatalogs.insert(WebSessionProfile::primary().identifier(), *m_config.initialNavigationCatalog);

    // The first tab: an isolated-user switch without a token opens the platform home first and
    // asks for the user's session after the first frame.
    std::optional<QUrl> target = m_config.initialUrl;
    std::optional<QUrl> deferredSwitch;
    // With an initial token the switch address is opened directly as the first tab. Without one it
    // is set aside here and the home page takes its place.
    if (!m_config.initialToken && target && isIsolatedSwitchUrl(*target)) {
        deferredSwitch = target;
        target = VantorelConfig::homeUrl();
    }
    MakeTabOptions first;
    first.targetUrl = target;
    first.initialToken = m_config.initialToken;
    first.offerNative = m_config.offerNative;
    TabPtr tab = makeTab(first);
    m_tabs.push_back(tab);
    // Judged by the configured address, not by the target, so a deferred switch that starts on the
    // home page is not marked as the startup home.
    if (!m_config.initialUrl)
        m_startupHomeId = tab->id;
    // Selection and focused window must be set before syncWorkspace, which puts the tab in the
    // focused window's layout and activates it because it is the selected one. The layout itself
    // is created on that first use.
    m_selectedId = tab->id;
    m_focusedWindowId = mainViewId;
    syncWorkspace();
    ensurePages();
    if (deferredSwitch)
        afterFrame([this, address = *deferredSwitch] { requestUserSession(address); });
    // Not waited for: the constructor returns while the preferences load, and the coroutine checks
    // m_alive before it applies them.
    restoreAssistantPreferences();
}

WebviewShellState::~WebviewShellState()
{
    dispose();
}

// Runs once: the destructor calls it again, and m_mounted turns that second call into nothing.
void WebviewShellState::dispose()
{
    if (!m_mounted)
        return;
    // A change still waiting for its save (the last view chosen just before a quit) is written
    // now, while the tabs it describes are still here.
    if (m_saveTimer && m_saveTimer->isActive())
        flushWorkspace();
    // Both flags drop before anything is torn down, so a callback set off by the steps below finds
    // the workspace closed. m_alive is shared with waiting coroutines and outlives this object.
    m_mounted = false;
    *m_alive = false;
    m_mapToolbar->dispose();
    if (m_aiPanel)
        m_aiPanel->dispose();
    WindowsUpdateLifecycle::instance().unregisterCheckpoint(this);
    stopTimers();
    // A menu request still open is finished, not just dropped, so whoever waits for it gets an
    // end.
    if (m_mobileMenuRequest) {
        finishMobileMenu(m_mobileMenuRequest);
        m_mobileMenuRequest.reset();
    }
    m_workspaceGeneration.invalidate();
    // Other holders may still keep a tab alive through its shared pointer, so its page and native
    // content are released here and not left to the tab's destructor.
    for (const TabPtr& tab : m_tabs) {
        tab->page.reset();
        tab->nativeContent.reset();
    }
    m_layouts.clear();
}

// Runs the callback after the next frame. A frame is requested too, because an idle window might
// otherwise not draw one and the callback would wait.
void WebviewShellState::afterFrame(std::function<void()> callback)
{
    m_postFrame->add(this, std::move(callback));
    if (m_services.frames)
        m_services.frames->requestFrame();
}

void WebviewShellState::workspaceMessage(const QString& text)
{
    if (m_mounted && m_services.messages)
        m_services.messages->show(text);
}

void WebviewShellState::setTheme(const QString& theme)
{
    if (theme == m_theme)
        return;
    m_theme = theme;
    setState();
}

// Announces the change without setState: the keyboard alters neither tabs nor layouts, so there is
// nothing to sync or save.
void WebviewShellState::setKeyboardVisible(bool visible)
{
    if (visible == m_keyboardVisible)
        return;
    m_keyboardVisible = visible;
    emit workspaceChanged();
}

// Takes a new configuration while tabs are open. Whatever compares old with new is worked out
// before m_config is replaced; afterwards tabs of native areas that are no longer offered are
// removed.
void WebviewShellState::reconfigure(WebviewShellConfig config)
{
    const bool anyWithdrawn =
        std::any_of(m_config.builders.areas.begin(), m_config.builders.areas.end(),
                    [&](const auto& entry) { return entry.second && !config.builders.offersArea(entry.first); });
    // An identity counts as changed when both values are filled in and differ after trimming. A
    // name that arrives late, from empty to "Ann", is no change, and neither is "Ann" to " Ann ".
    const auto changedIdentity = [](const QString& before, const QString& after) {
        return !before.trimmed().isEmpty() && !after.trimmed().isEmpty() && before.trimmed() != after.trimmed();
    };
    const bool emailChanged = changedIdentity(m_config.accountEmail, config.accountEmail);
    const bool identityChanged =
        emailChanged || (!emailChanged && changedIdentity(m_config.accountName, config.accountName));
    m_config = std::move(config);
    followAccountSync();
    const QString primary = WebSessionProfile::primary().identifier();
    if (m_config.initialNavigationCatalog && !m_navigationCatalogs.contains(primary))
        m_navigationCatalogs.insert(primary, *m_config.initialNavigationCatalog);
    // Another signed-in identity: the primary session's menu is no longer this user's.
    if (identityChanged) {
        clearNavigationCatalog(WebSessionProfile::primary());
        clearPrimaryProfileCache();
    }
    // With no area withdrawn the tabs stay as they are, so a new revision and a signal are enough.
    if (!anyWithdrawn) {
        ++m_revision;
        emit workspaceChanged();
        return;
    }
    for (const TabPtr& t : m_tabs)
        if (areaWithdrawn(*t)) {
            // The tabs are marked closed before they leave the list, so code still holding one
            // sees that it is gone. Their guards are dropped so that none can hold up an update.
            t->open = false;
            t->closeGuard.reset();
            t->readinessGuard.reset();
            t->readinessCheck.reset();
        }
    std::erase_if(m_tabs, [&](const TabPtr& t) { return areaWithdrawn(*t); });
    m_recentlyClosed.removeIf([this](const WorkspaceTabSnapshot& s) { return areaWithdrawn(s); });
    // If the selected tab was withdrawn, the first open tab takes over together with its window,
    // so selection and focus stay in step.
    if (!selected()) {
        const QList<TabPtr> open = visibleTabs();
        m_selectedId = open.isEmpty() ? std::nullopt : std::optional<QString>(open.first()->id);
        if (!open.isEmpty())
            m_focusedWindowId = open.first()->viewId;
    }
    // A workspace without tabs is allowed if there is a home screen to go to. Otherwise a home tab
    // is made so that something is left to show.
    if (visibleTabs().isEmpty() && !m_config.screens.onHome) {
        MakeTabOptions home;
        home.targetUrl = VantorelConfig::homeUrl();
        TabPtr t = makeTab(home);
        m_tabs.push_back(t);
        m_selectedId = t->id;
    }
    // The layouts still hold the removed tabs until this setState runs after the frame. Tabs are
    // counted again then, as one may have been opened meanwhile.
    afterFrame([this] {
        setState();
        if (visibleTabs().isEmpty() && m_config.screens.onHome)
            m_config.screens.onHome();
    });
}

// --- native areas -------------------------------------------------------------------------

const NativeArea* WebviewShellState::offeredArea(const QString& kind) const
{
    // An area must be both known to the registry and offered by the configuration, so null covers
    // either one missing.
    if (!m_services.nativeAreas || !m_config.builders.offersArea(kind))
        return nullptr;
    return m_services.nativeAreas->find(kind);
}

QList<const NativeArea*> WebviewShellState::offeredAreas() const
{
    QList<const NativeArea*> offered;
    if (m_services.nativeAreas)
        for (const NativeArea& area : m_services.nativeAreas->all())
            if (m_config.builders.offersArea(area.kind))
                offered.append(&area);
    return offered;
}

bool WebviewShellState::areaWithdrawn(const WebviewTab& t) const
{
    // A tab without a native area can never be withdrawn.
    return t.nativeArea && !offeredArea(t.nativeArea->kind);
}

bool WebviewShellState::areaWithdrawn(const WorkspaceTabSnapshot& s) const
{
    return s.area && !offeredArea(s.area->kind);
}

const NativeArea* WebviewShellState::areaOf(const WebviewTab& t) const
{
    // Looks the area up whether or not it is still offered, unlike offeredArea, so a tab whose
    // area has just been withdrawn still has its icon and path.
    return t.nativeArea && m_services.nativeAreas ? m_services.nativeAreas->find(t.nativeArea->kind) : nullptr;
}

QString WebviewShellState::tabIcon(const WebviewTab& t) const
{
    if (!t.nativeArea)
        return webviewTabKindIcon(t.kind());
    const NativeArea* area = areaOf(t);
    return area ? area->tabIcon : QString();
}

// --- tabs ---------------------------------------------------------------------------------

WebviewShellState::TabPtr WebviewShellState::makeTab(MakeTabOptions options)
{
    // Builds a tab without adding it to the list; that is left to the caller. Ids come from a
    // counter that goes up with each tab, so a closed tab's id is not given to another by this
    // method.
    auto tab = std::make_shared<WebviewTab>();
    tab->id = QString::number(m_tabCounter++);
    tab->initialNavigationMethod = std::move(options.initialNavigationMethod);
    tab->initialRequest = std::move(options.initialRequest);
    tab->initialToken = std::move(options.initialToken);
    tab->isNativeMap = options.isNativeMap;
    tab->nativeArea = std::move(options.nativeArea);
    tab->nativeEntry = options.nativeEntry;
    tab->nativeHistory = std::move(options.nativeHistory);
    tab->nativeMapRequest = std::move(options.nativeMapRequest);
    tab->nativePrestart = std::move(options.nativePrestart);
    tab->offerNative = options.offerNative;
    tab->parentId = std::move(options.parentId);
    tab->profile = std::move(options.profile);
    tab->targetUrl = std::move(options.targetUrl);
    tab->windowId = options.windowId;
    return tab;
}

void WebviewShellState::addTab(const TabPtr& tab)
{
    m_tabs.push_back(tab);
    m_selectedId = tab->id;
}

void WebviewShellState::openTab(const QUrl& address, bool offerNative)
{
    // A user switch is a request for another session, not a page of this one, so no tab is made
    // here.
    if (isIsolatedSwitchUrl(address)) {
        requestUserSession(address);
        return;
    }
    MakeTabOptions options;
    options.targetUrl = address;
    options.offerNative = offerNative;
    const TabPtr tab = makeTab(options);
    setState([&] { addTab(tab); });
}

QList<WebviewShellState::TabPtr> WebviewShellState::visibleTabs() const
{
    QList<TabPtr> out;
    for (const TabPtr& t : m_tabs)
        if (t->open)
            out.append(t);
    return out;
}

// Finds open tabs only. A closed tab can stay in m_tabs as the parent of another, but to callers
// it no longer exists.
WebviewShellState::TabPtr WebviewShellState::tab(const QString& id) const
{
    for (const TabPtr& t : m_tabs)
        if (t->open && t->id == id)
            return t;
    return nullptr;
}

WebviewShellState::TabPtr WebviewShellState::selected() const
{
    // Null when nothing is selected and also when the selected id belongs to a closed tab.
    return m_selectedId ? tab(*m_selectedId) : nullptr;
}

int WebviewShellState::openTabCount() const
{
    return int(visibleTabs().size());
}

void WebviewShellState::setState(const std::function<void()>& change)
{
    // The old selection is kept before the change runs, because the history step below compares
    // against it.
    const std::optional<QString> previous = m_selectedId;
    // While the change edits layouts their signals are ignored; otherwise each edit would start
    // another setState inside this one.
    m_syncing = true;
    try {
        if (change)
            change();
    } catch (...) {
        // The flag must be cleared on an exception too, or later syncs and layout signals would be
        // ignored for good. What the change did before it threw is not undone, and the steps below
        // do not run.
        m_syncing = false;
        throw;
    }
    // Cleared before syncWorkspace, which returns at once while the flag is set.
    m_syncing = false;
    syncWorkspace();
    // The tab being left is remembered if it is still open, so closing the selected tab adds no
    // entry. Restoring a workspace and opening from the home screen add none either.
    if (!m_historyStopped && !m_restoring && previous && previous != m_selectedId && tab(*previous)) {
        if (m_selectionHistory.isEmpty() || m_selectionHistory.last() != *previous)
            m_selectionHistory.append(*previous);
        // Drops the oldest entries, so the history stays within its limit.
        while (m_selectionHistory.size() > maxSelectionHistory)
            m_selectionHistory.removeFirst();
    }
    ensurePages();
    syncAssistantPanel();
    ++m_revision;
    scheduleWorkspaceSave();
    emit workspaceChanged();
}

// Creates the layout on first use, so merely asking for an unknown window adds one. Code that must
// not do this searches m_layouts itself.
WorkspaceLayoutController& WebviewShellState::layout(int viewId)
{
    auto it = m_layouts.find(viewId);
    if (it != m_layouts.end())
        return *it->second;
    auto controller = std::make_unique<WorkspaceLayoutController>();
    WorkspaceLayoutController* raw = controller.get();
    // A selection or focus made on the layout itself becomes the workspace's selection.
    connect(raw, &WorkspaceLayoutController::changed, this, [this, viewId, raw] {
        // Signals caused by setState or syncWorkspace are already accounted for. What remains is a
        // change made on the layout itself.
        if (m_syncing || !m_mounted)
            return;
        setState([&] {
            // A change in a window without focus still goes through setState, for its sync and
            // save, but does not move the workspace's selection.
            if (m_focusedWindowId == viewId)
                m_selectedId = raw->focusedPane().selected;
        });
    });
    m_layouts.emplace(viewId, std::move(controller));
    return *raw;
}

// Makes the layouts agree with the tab list: closed tabs are taken out, open tabs without a place
// go to the focused window, and the selected tab is activated in its window.
void WebviewShellState::syncWorkspace()
{
    // Layouts notify while the sync edits them; those notifications must not nest.
    if (m_syncing)
        return;
    m_syncing = true;
    try {
        QSet<QString> openIds;
        for (const TabPtr& t : visibleTabs())
            openIds.insert(t->id);
        QSet<QString> placed;
        for (auto& [viewId, controller] : m_layouts)
            for (const QString& id : controller->tabIds()) {
                if (!openIds.contains(id))
                    controller->removeTab(id);
                else
                    placed.insert(id);
            }
        for (const TabPtr& t : visibleTabs()) {
            if (placed.contains(t->id))
                continue;
            // The tab's window is rewritten together with its placement, as closing and selecting
            // find the layout through viewId. Of the tabs added here, the selected one alone is
            // activated.
            t->viewId = m_focusedWindowId;
            WorkspaceLayoutController& target = layout(m_focusedWindowId);
            target.addTab(t->id, std::nullopt, target.focusedPaneId(), t->id == m_selectedId);
        }
        if (const TabPtr current = selected())
            if (auto it = m_layouts.find(current->viewId); it != m_layouts.end())
                it->second->selectTab(current->id);
    } catch (...) {
        m_syncing = false;
        throw;
    }
    m_syncing = false;
    reportTabCount();
}

void WebviewShellState::reportTabCount()
{
    const int count = openTabCount();
    if (count == m_reportedTabCount)
        return;
    // Stored before the callback runs, so further syncs with the same count queue no second
    // report.
    m_reportedTabCount = count;
    if (!m_config.reports.onTabCountChanged)
        return;
    // Reported after the frame, with the count read again. If a tab closes in between, the
    // listener gets the newer number, not the one seen here.
    afterFrame([this] {
        if (m_mounted && m_config.reports.onTabCountChanged)
            m_config.reports.onTabCountChanged(openTabCount());
    });
}

void WebviewShellState::selectTab(const QString& id)
{
    const TabPtr target = tab(id);
    if (!target)
        return;
    // Focus moves to the tab's window along with the selection; otherwise a later new tab would
    // land in another window.
    setState([&] {
        m_selectedId = id;
        m_focusedWindowId = target->viewId;
    });
}

void WebviewShellState::selectNextTab(bool reverse)
{
    auto it = m_layouts.find(m_focusedWindowId);
    if (it == m_layouts.end())
        return;
    // Steps through the focused pane alone, in its own order, and skips ids whose tab is closed.
    QList<TabPtr> paneTabs;
    for (const QString& id : it->second->focusedPane().tabs)
        if (const TabPtr t = tab(id))
            paneTabs.append(t);
    if (paneTabs.size() < 2)
        return;
    // If the selected tab is not in this pane, counting starts from the first one, so a forward
    // step picks the second.
    qsizetype at = 0;
    for (qsizetype i = 0; i < paneTabs.size(); ++i)
        if (paneTabs[i]->id == m_selectedId)
            at = i;
    const qsizetype n = paneTabs.size();
    // Adding n before the second remainder keeps the index from going negative. With three tabs,
    // going back from index 0 gives (-1 + 3) % 3 = 2, the last tab; going forward from 2 gives 0.
    const qsizetype next = ((at + (reverse ? -1 : 1)) % n + n) % n;
    selectTab(paneTabs[next]->id);
}

// Forgets the way back and records none while the opener runs. The earlier flag is put back, also
// on an exception, so nested calls do not switch recording on too soon.
void WebviewShellState::openFromHome(const std::function<void()>& opener)
{
    m_selectionHistory.clear();
    const bool previous = m_historyStopped;
    m_historyStopped = true;
    try {
        opener();
    } catch (...) {
        m_historyStopped = previous;
        throw;
    }
    m_historyStopped = previous;
}

QList<WebviewTabInfo> WebviewShellState::searchableTabs() const
{
    QList<WebviewTabInfo> out;
    for (const TabPtr& t : visibleTabs()) {
        WebviewTabInfo info;
        info.id = t->id;
        info.title = tabStatus(*t).title;
        info.sessionLabel = t->profile.label();
        info.sessionEmail = t->profile.email();
        info.sessionColour = t->profile.accent();
        info.icon = tabIcon(*t);
        info.isWebTab = t->isWebTab();
        out.append(info);
    }
    return out;
}

WebviewPageStatus WebviewShellState::tabStatus(const WebviewTab& t) const
{
    if (t.isWebTab())
        return t.status;
    // A native tab has no page status, so a settled one is built from its own title and the
    // theme's colour: never loading, never failed and with no address.
    WebviewPageStatus status;
    status.title = t.status.title;
    status.loading = false;
    status.topColour = m_theme == QLatin1String("light") ? 0xFFF4F6F8 : 0xFF232323;
    status.failed = false;
    status.url.reset();
    status.reopenable = false;
    status.canGoBack = false;
    return status;
}

// The generation goes up so that work started for the open tab can tell it is out of date.
// Clearing the selection leaves the choice of the next tab to the caller.
void WebviewShellState::closeTabInWorkspace(const TabPtr& t)
{
    setState([&] {
        t->open = false;
        ++t->generation;
        if (auto it = m_layouts.find(t->viewId); it != m_layouts.end())
            it->second->removeTab(t->id);
        if (m_selectedId == t->id)
            m_selectedId.reset();
        collectClosedPages();
    });
}

// Frees closed tabs, but keeps one as long as a remaining tab names it as its parent.
void WebviewShellState::collectClosedPages()
{
    bool removed = true;
    // Repeats until a pass removes nothing, since removing a child can free its parent. If A and
    // its child B are both closed, the first pass removes B, the second removes A, and the third
    // ends the loop.
    while (removed) {
        removed = false;
        QSet<QString> parents;
        for (const TabPtr& t : m_tabs)
            if (t->parentId)
                parents.insert(*t->parentId);
        const auto before = m_tabs.size();
        std::erase_if(m_tabs, [&](const TabPtr& t) {
            if (t->open || parents.contains(t->id))
                return false;
            // The page may be the one reporting right now: it goes once its call has returned.
            if (t->page)
                t->page.release()->deleteLater();
            return true;
        });
        removed = m_tabs.size() != before;
    }
    // A session no tab uses any more is forgotten: its end, its theme and its menu. Isolated
    // sessions are never opened on this host, so none is left to release.
    QSet<QString> used;
    for (const TabPtr& t : m_tabs)
        used.insert(t->profile.identifier());
    // Walks over a copied key list, so entries can be removed during the loop.
    for (const QString& session : endedSessions.keys())
        if (!used.contains(session))
            endedSessions.remove(session);
    for (const QString& session : m_sessionThemes.keys())
        if (!used.contains(session)) {
            m_sessionThemes.remove(session);
            m_navigationCatalogs.remove(session);
            m_navigationErrors.remove(session);
        }
}

// --- windows ------------------------------------------------------------------------------

void WebviewShellState::focusWindow(int viewId)
{
    if (m_layouts.find(viewId) == m_layouts.end())
        return;
    const TabPtr inWindow = windowSelection(viewId);
    const std::optional<QString> target = inWindow ? std::optional<QString>(inWindow->id) : std::nullopt;
    // Without this check, focusing the window already in use would schedule a save and redraw the
    // views for nothing.
    if (viewId == m_focusedWindowId && m_selectedId == target)
        return;
    setState([&] {
        // Both change in one step, so no listener sees the new window with the old window's tab.
        // An empty pane clears the selection.
        m_focusedWindowId = viewId;
        m_selectedId = target;
    });
}

WebviewShellState::TabPtr WebviewShellState::windowSelection(int viewId)
{
    // Calls layout(), which creates one for an unknown window, so callers check that the window
    // exists first. The result is null for an empty pane or a closed tab.
    const std::optional<QString> id = layout(viewId).focusedPane().selected;
    return id ? tab(*id) : nullptr;
}

// --- view adapters ------------------------------------------------------------------------

void WebviewShellState::refreshTabList()
{
    std::optional<WorkspacePane> pane;
    if (auto it = m_layouts.find(m_focusedWindowId); it != m_layouts.end())
        pane = it->second->focusedPane();
    // Lists the focused pane's tabs, not those of the whole window. Without a layout the list is
    // emptied, so no old rows remain.
    m_tabList->setRows(pane ? tabRows(pane->tabs) : QList<WorkspaceTabRow>{});
}

QString WebviewShellState::titleForView() const
{
    const TabPtr t = selected();
    if (!t)
        return QStringLiteral("Workspace");
    // A shown map is titled by what it shows (a client, a set of assets, all clients).
    if (t->isNativeMap && m_mapToolbar->active() && !m_mapToolbar->labelText().isEmpty())
        return m_mapToolbar->labelText();
    return tabStatus(*t).title;
}

QString WebviewShellState::backLabelForView() const
{
    return backPresentation(selected().get(), true).label;
}

bool WebviewShellState::backShownForView() const
{
    return backPresentation(selected().get(), true).shown;
}

QString WebviewShellState::topColourForView() const
{
    const TabPtr t = selected();
    // Without a selected tab the colour is opaque black, which agrees with darkTopForView
    // answering true in that case.
    return colourText(t ? tabStatus(*t).topColour : 0xFF000000);
}

bool WebviewShellState::darkTopForView() const
{
    const TabPtr t = selected();
    if (!t)
        return true;
    return tabStatus(*t).isDark();
}

// --- update checkpoint --------------------------------------------------------------------

bool WebviewShellState::canPrepareUpdate() const
{
    if (!m_mounted)
        return false;
    if (m_workspaceAccount && !m_saving)
        return false;
    // A restore in progress or a user session still being asked for would be lost in a restart, so
    // the update waits.
    if (m_restoring || !m_pendingUserSessions.isEmpty())
        return false;
    for (const TabPtr& t : visibleTabs()) {
        if (t->closing)
            return false;
        if (t->closeGuard) {
            // A tab with a close guard blocks the update unless its readiness check was registered
            // for that same guard and says yes now. A check left over from an earlier guard does
            // not count.
            const bool confirmed = t->readinessGuard == t->closeGuard && t->readinessCheck && (*t->readinessCheck)();
            if (!confirmed)
                return false;
        }
    }
    return true;
}

QCoro::Task<bool> WebviewShellState::prepareUpdate()
{
    const std::shared_ptr<bool> alive = m_alive;
    // Taken before the write, so a workspace replaced or disposed of during the wait can be
    // noticed.
    const quint64 generation = m_workspaceGeneration.value();
    QCoro::Task<> writing = flushWorkspace(true);
    co_await std::move(writing);
    if (!*alive)
        co_return false;
    // Conditions are tested again after the write because the user can start editing during it.
    // Both the state and the generation must still fit for the update to go ahead.
    co_return canPrepareUpdate() && generation == m_workspaceGeneration.value();
}

} // namespace vantorel
