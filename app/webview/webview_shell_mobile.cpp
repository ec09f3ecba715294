// Web workspace: the phone layout's tab switcher and menu, and its bottom-bar preference. This
// host never shows that layout; the rules hold for any view that does.

#include "webview/webview_shell_state.h"

#include "config.h"
#include "core/clock.h"
#include "core/json.h"
#include "webview/mobile_bottom_navigation_preference.h"

namespace vantorel {

namespace {

// Shared by the three ways a menu load fails: the time limit runs out, the session has ended by
// the time a page is looked for, or the hidden page reports a failure.
const QString menuLoadError = QStringLiteral("Could not load your pages. Please try again.");
// Limit for one load, not for the menu's whole life: the timer is restarted at each load and
// stopped by finishMobileMenu.
constexpr std::chrono::milliseconds menuLoadLimit{30000};
// Counted from the start of a session's last load. A menu opened at 0 s and again at 40 s reuses
// the stored catalogue; opened again at 70 s, it reads a new one.
constexpr std::chrono::milliseconds menuRefreshInterval{60000};
// The bound is inclusive: a width of 840 can split, 839.5 cannot.
constexpr double splitWidth = 840;

// Gives title first, address second. An entry without a text "url" gives nothing. A missing or
// non-text "title" falls back to "name", and an entry with neither is kept under an empty title.
std::optional<std::pair<QString, QString>> pageOf(const Json& page)
{
    if (!page.is_object() || !page.contains("url") || !page["url"].is_string())
        return std::nullopt;
    QString title;
    if (page.contains("title") && page["title"].is_string())
        title = jsonQString(page["title"].get<std::string>());
    else if (page.contains("name") && page["name"].is_string())
        title = jsonQString(page["name"].get<std::string>());
    return std::pair{title, jsonQString(page["url"].get<std::string>())};
}

} // namespace

// Stores the width without telling anyone; it takes effect when mobileTabSwitcher() next works out
// canSplit.
void WebviewShellState::setViewportWidth(double width)
{
    m_viewportWidth = width;
}

// A focused window that has no layout yet counts as one pane, so width alone decides there. With
// two panes the answer is no at every width, since the phone layout offers a single split.
bool WebviewShellState::mobileCanSplit(double width) const
{
    const auto it = m_layouts.find(m_focusedWindowId);
    const int panes = it == m_layouts.end() ? 1 : it->second->paneCount();
    return width >= splitWidth && panes <= 1;
}

// Builds a snapshot for the sheet: each tab is copied and its activity flags are overwritten on
// the copy, so the sheet's fixed values do not reach the workspace's own tabs.
MobileTabSwitcher WebviewShellState::mobileTabSwitcher() const
{
    MobileTabSwitcher switcher;
    for (WebviewTabInfo info : searchableTabs()) {
        info.tabLoading = false;
        info.canRefresh = true;
        info.toolbarActive = false;
        switcher.tabs.append(info);
    }
    // An empty id tells the sheet that nothing is selected.
    switcher.selectedId = m_selectedId.value_or(QString());
    const auto it = m_layouts.find(m_focusedWindowId);
    switcher.hasSplit = it != m_layouts.end() && it->second->paneCount() > 1;
    switcher.canSplit = mobileCanSplit(m_viewportWidth);
    // These three offers depend on whether the host supplied the matching callback, so an action
    // nobody would handle is not offered.
    switcher.offersSavedTabs = bool(m_config.screens.onOpenSavedTabs);
    switcher.offersSaveSet = bool(m_config.reports.onSaveTabSet);
    switcher.offersSaveTab = bool(m_config.reports.onSaveTab);
    switcher.offersMergePanes = switcher.hasSplit;
    switcher.canReopenClosedTab = canReopenClosedTab();
    switcher.canSaveCurrentTab = canSaveCurrentTab();
    return switcher;
}

// Suspends while the sheet is open, and the shell may be destroyed or unmounted meanwhile. The
// alive flag is therefore copied to a local before the wait and tested first afterwards, ahead of
// any member. The chosen id is looked up again because its tab may have closed in the meantime.
QCoro::Task<> WebviewShellState::showMobileTabs()
{
    if (!m_mounted || !m_services.mobileSheets)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<std::optional<QString>> showing = m_services.mobileSheets->showTabs(mobileTabSwitcher());
    const std::optional<QString> chosen = co_await std::move(showing);
    if (*alive && m_mounted && chosen && tab(*chosen))
        selectTab(*chosen);
}

// Flattens the catalogue in a fixed order: the all-apps page, favourites, then each app followed
// by its pages. Duplicates stay in the list. That matters to gatedMenuPage, which takes the first
// match: a page listed as a favourite and again under an app opens with the favourite's title.
QList<std::pair<QString, QString>> WebviewShellState::catalogPages(const Json& catalogue)
{
    QList<std::pair<QString, QString>> pages;
    if (!catalogue.is_object())
        return pages;
    // An entry that pageOf cannot read is skipped and the rest of the list is still collected.
    const auto add = [&](const Json& page) {
        if (auto entry = pageOf(page))
            pages.append(*entry);
    };
    if (catalogue.contains("allApps"))
        add(catalogue["allApps"]);
    if (catalogue.contains("favourites") && catalogue["favourites"].is_array())
        for (const Json& page : catalogue["favourites"])
            add(page);
    if (catalogue.contains("apps") && catalogue["apps"].is_array())
        for (const Json& app : catalogue["apps"]) {
            // The app's landing page comes before its own pages.
            add(app);
            // Checked separately from the app's own entry, so an app without an address of its own
            // still contributes its pages.
            if (app.is_object() && app.contains("pages") && app["pages"].is_array())
                for (const Json& page : app["pages"])
                    add(page);
        }
    return pages;
}

// Runs one menu from opening to clean-up. m_mobileMenuRequest marks the open menu, and while it is
// set a second call returns at once. The request object is shared with the sheet, the catalogue
// loader and the timers, which report progress by changing it and emitting workspaceChanged.
QCoro::Task<> WebviewShellState::showMobileMenu()
{
    if (!m_mounted || !m_config.workspaceActive || m_mobileMenuRequest || !m_services.mobileSheets)
        co_return;
    // With no tab selected the menu belongs to the primary session.
    const TabPtr current = selected();
    const WebSessionProfile profile = current ? current->profile : WebSessionProfile::primary();
    if (sessionEnded(profile))
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    auto request = std::make_shared<MobileMenuRequest>();
    request->profile = profile;
    request->theme = sessionTheme(profile.identifier()).value_or(m_theme);
    // Has to be set before the load starts: startMobileMenuCatalog ignores a request that is not
    // the current one.
    m_mobileMenuRequest = request;
    // A session without a catalogue needs one now, whatever the refresh timer says. With one
    // stored, the menu has pages to offer at once and a new read starts only when the interval has
    // passed.
    if (!m_navigationCatalogs.contains(profile.identifier()))
        startMobileMenuCatalog(request);
    else
        refreshMobileMenuIfDue(request);

    std::optional<QUrl> chosen;
    // A sheet that throws is treated as dismissed without a choice. The exception must not leave
    // this coroutine, or the clean-up below would be skipped and m_mobileMenuRequest would stay
    // set, blocking later menus.
    try {
        QCoro::Task<std::optional<QUrl>> showing = m_services.mobileSheets->showMenu(request);
        chosen = co_await std::move(showing);
    } catch (...) {
        chosen.reset();
    }
    // The shell may be gone after the wait; nothing below may run then, since all of it uses
    // members.
    if (!*alive)
        co_return;
    // The selection can change while the menu is open. The choice is honoured only if the session
    // now selected is the one whose pages were listed, so a page picked for one user does not open
    // while another user's tab is in front.
    const TabPtr now = selected();
    const WebSessionProfile session = now ? now->profile : WebSessionProfile::primary();
    if (chosen && m_mounted && m_config.workspaceActive && session == request->profile && !sessionEnded(session))
        openMobileMenuPage(*request, *chosen);
    // Stops the timer and drops a hidden page that is still loading, whether or not a page was
    // chosen.
    finishMobileMenu(request);
    if (m_mobileMenuRequest == request)
        m_mobileMenuRequest.reset();
    emit workspaceChanged();
}

// The menu's choice is not opened as received. It goes through gatedMenuPage, and the address that
// comes back is the one used. The pair holds title then address, the reverse of the parameters
// below.
void WebviewShellState::openMobileMenuPage(const MobileMenuRequest& request, const QUrl& chosen)
{
    if (const auto page = gatedMenuPage(request.profile, chosen))
        openMenuPageInNewTab(request.profile, page->second, page->first);
}

// Accepts an address only if the session's stored catalogue lists it and navigationPageAddress
// lets it through. Without a catalogue or without that service the answer is nothing, so a missing
// check refuses rather than allows.
std::optional<std::pair<QString, QUrl>> WebviewShellState::gatedMenuPage(const WebSessionProfile& profile,
                                                                         const QUrl& chosen) const
{
    const auto catalogue = m_navigationCatalogs.constFind(profile.identifier());
    if (catalogue == m_navigationCatalogs.constEnd() || !m_services.navigationPageAddress)
        return std::nullopt;
    for (const auto& [title, address] : catalogPages(*catalogue)) {
        // Either comparison is enough: the two parsed addresses, or the catalogue's raw text
        // against the chosen address written out.
        if (QUrl(address) != chosen && address != chosen.toString())
            continue;
        // The one gate for menu addresses, again before the page opens.
        const std::optional<QUrl> gated = m_services.navigationPageAddress(address);
        // The first matching entry decides. When it is refused, later entries with the same
        // address are not tried.
        if (!gated)
            return std::nullopt;
        return std::pair{title, *gated};
    }
    return std::nullopt;
}

// Opens the page in the menu's session, whichever tab is selected, because the profile comes from
// the request.
void WebviewShellState::openMenuPageInNewTab(const WebSessionProfile& profile, const QUrl& address,
                                             const QString& title)
{
    MakeTabOptions options;
    options.targetUrl = address;
    options.profile = profile;
    options.offerNative = false;
    const TabPtr t = makeTab(options);
    // Marks the address the tab is still on its way to. Until it is settled, onPageChanged does
    // not record a passing report of the home address as the page to reopen.
    t->pendingUrl = address;
    // Shows the catalogue's title until the page sends its first own status.
    t->status = WebviewPageStatus{title, true, 0xFF000000, false, std::nullopt, false, false};
    setState([&] { addTab(t); });
}

// Starts one load for the open menu, and returns quietly if the request is outdated, already
// loading or for a session that is no longer selected. The timers start before the page is looked
// for, since that step may end the load at once.
void WebviewShellState::startMobileMenuCatalog(const std::shared_ptr<MobileMenuRequest>& request, bool freshDocument)
{
    if (!m_mounted || !m_config.workspaceActive || m_mobileMenuRequest != request || request->loading)
        return;
    const TabPtr current = selected();
    const WebSessionProfile session = current ? current->profile : WebSessionProfile::primary();
    if (session != request->profile || sessionEnded(session))
        return;
    const QString id = session.identifier();
    // For a refresh the remembered reader is dropped first, because prepareMobileMenuCatalog stops
    // early when the session already has one.
    if (freshDocument)
        m_navigationReaders.remove(id);
    request->loading = true;
    request->error.reset();
    request->freshDocument = freshDocument;

    // A reference into the map: a session seen for the first time gets an empty entry, which is
    // filled here and reused later. The shell is the timer's parent.
    Timer*& refresh = m_menuRefreshTimers[id];
    if (!refresh) {
        refresh = m_services.clock->createTimer(this);
        refresh->setSingleShot(true);
    }
    // Started with the load, not on its success, so a failed refresh also waits out the interval
    // before the next one.
    refresh->start(menuRefreshInterval);

    // Created once per request, so a repeated load does not connect the handler twice. The handler
    // holds the request weakly: it does not keep a closed menu's request alive, and does nothing
    // once that request is gone, replaced or no longer loading.
    if (!request->timeout) {
        request->timeout = m_services.clock->createTimer(this);
        request->timeout->setSingleShot(true);
        const std::weak_ptr<MobileMenuRequest> weak = request;
        connect(request->timeout, &Timer::timeout, this, [this, weak] {
            const std::shared_ptr<MobileMenuRequest> expired = weak.lock();
            if (expired && m_mobileMenuRequest == expired && expired->loading)
                finishMobileMenu(expired, menuLoadError);
        });
    }
    // Must precede prepareMobileMenuCatalog. That call can finish the request at once, which stops
    // this timer; started afterwards, it would keep running for a finished load.
    request->timeout->start(menuLoadLimit);
    prepareMobileMenuCatalog(request);
    emit workspaceChanged();
}

// Looks for the cheapest source of the catalogue: a read already under way or a known reader, then
// an open tab of the session, and last a page loaded just for this.
void WebviewShellState::prepareMobileMenuCatalog(const std::shared_ptr<MobileMenuRequest>& request)
{
    const QString session = request->profile.identifier();
    if (request->documentTab || hasNavigationReader(session))
        return;
    if (sessionEnded(request->profile)) {
        finishMobileMenu(request, menuLoadError);
        return;
    }
    // The first readable tab is enough, and using it avoids loading another page.
    for (const TabPtr& t : m_tabs)
        if (t->profile.identifier() == session && canReadNavigationCatalog(*t)) {
            loadNavigationCatalog(t->id);
            return;
        }
    // The request stays in its loading state here, and the time limit then turns it into the
    // error.
    if (!m_services.pages)
        return;
    // No page of the session can be read: one is loaded out of sight for the menu.
    MakeTabOptions options;
    options.targetUrl = QUrl(VantorelConfig::platformOrigin());
    options.profile = request->profile;
    options.offerNative = false;
    const TabPtr document = makeTab(options);
    // This tab is not passed to addTab; the request holds it. It is set before the page is created
    // so that navigationSource can find it when the page's callbacks run.
    request->documentTab = document;

    WebPageHostOptions page;
    page.embedded = true;
    page.hideSidebar = false;
    page.secondaryDocument = true;
    page.nativeEntry = false;
    page.noCache = true;
    page.active = false;
    page.profile = document->profile;
    page.theme = sessionTheme(session);
    page.initialUrl = document->targetUrl;
    page.offerNative = false;
    page.appVersion = m_config.appVersion;
    page.workspaceActive = true;
    // Only the two session-ending callbacks are taken over, so an expiry noticed by the hidden
    // page has the same effect as one noticed by a tab. The page and chrome reports of a normal
    // tab look among the workspace's tabs, where this one is not found, so it gets its own below.
    const WebPageHostOptions tabOptions = pageOptionsFor(document);
    page.callbacks.onAuthExpired = tabOptions.callbacks.onAuthExpired;
    page.callbacks.onAccountDeleted = tabOptions.callbacks.onAccountDeleted;
    const QString documentId = document->id;
    // Captures the id rather than the tab. The tab owns the page, so a shared pointer held in the
    // page's callback would keep both alive. Once the request has let the document go, the lookup
    // fails and late reports are ignored.
    page.callbacks.onDesktopChromeChanged = [this, documentId](const DesktopWebChromeState& state) {
        const TabPtr source = navigationSource(documentId);
        if (!m_mounted || !source || source->chromeState == state)
            return;
        source->chromeState = state;
        if (state.ready)
            loadNavigationCatalog(documentId);
    };
    page.callbacks.onPageChanged = [this, documentId](const WebviewPageStatus& status) {
        const TabPtr source = navigationSource(documentId);
        if (!source)
            return;
        source->status = status;
        if (!status.failed)
            return;
        // By the next frame the menu may be closed or may have another document. The id is
        // compared again so that an old page's failure does not end a newer load.
        afterFrame([this, documentId] {
            const std::shared_ptr<MobileMenuRequest> open = m_mobileMenuRequest;
            if (m_mounted && open && open->documentTab && open->documentTab->id == documentId)
                finishMobileMenu(open, menuLoadError);
        });
    };
    document->page = m_services.pages->create(page);
}

// Due means that the session has no running refresh timer. The load asks for a fresh document, so
// the remembered reader is not reused.
void WebviewShellState::refreshMobileMenuIfDue(const std::shared_ptr<MobileMenuRequest>& request)
{
    if (m_appResumed == false)
        return;
    const auto it = m_menuRefreshTimers.find(request->profile.identifier());
    if (it != m_menuRefreshTimers.end() && it->second && it->second->isActive())
        return;
    startMobileMenuCatalog(request, true);
}

// The common end of a load, for success, failure, timeout and dismissal alike; calling it twice
// does no harm. The menu itself stays open: m_mobileMenuRequest is cleared by showMobileMenu once
// the sheet returns.
void WebviewShellState::finishMobileMenu(const std::shared_ptr<MobileMenuRequest>& request,
                                         std::optional<QString> error)
{
    if (!request)
        return;
    if (request->timeout)
        request->timeout->stop();
    if (request->documentTab) {
        // Ownership is released and deletion left to the event loop, because this can be reached
        // from one of the page's own callbacks, where deleting it at once would destroy the object
        // still running.
        if (request->documentTab->page)
            request->documentTab->page.release()->deleteLater();
        request->documentTab.reset();
    }
    request->loading = false;
    request->freshDocument = false;
    // With no error given this also clears the message of an earlier failed load.
    request->error = std::move(error);
    emit workspaceChanged();
}

// Ends the open menu's load on behalf of a session. A result for another session leaves the menu
// alone, so its own load goes on.
void WebviewShellState::settleMobileMenu(const QString& sessionId, std::optional<QString> error)
{
    const std::shared_ptr<MobileMenuRequest> open = m_mobileMenuRequest;
    if (open && open->profile.identifier() == sessionId)
        finishMobileMenu(open, std::move(error));
}

// The menu's hidden document is not among the workspace's tabs, so it is checked first. Catalogue
// code can then treat both kinds of source alike.
WebviewShellState::TabPtr WebviewShellState::navigationSource(const QString& id) const
{
    if (m_mobileMenuRequest && m_mobileMenuRequest->documentTab && m_mobileMenuRequest->documentTab->id == id)
        return m_mobileMenuRequest->documentTab;
    return tab(id);
}

// Made on first use. restore() is called once, right after creation, so it comes before a change
// made through setBottomNavigation.
MobileBottomNavigationPreference& WebviewShellState::bottomNavigationPreference()
{
    if (!m_ownBottomNavigation) {
        m_ownBottomNavigation = std::make_unique<MobileBottomNavigationPreference>(m_services.secureStore);
        m_ownBottomNavigation->restore();
    }
    return *m_ownBottomNavigation;
}

void WebviewShellState::setBottomNavigation(bool enabled)
{
    bottomNavigationPreference().setEnabled(enabled);
}

} // namespace vantorel
