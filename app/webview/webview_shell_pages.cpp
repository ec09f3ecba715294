// Web workspace: page hosts, page reports, native tabs and links into them.

#include "webview/webview_shell_state.h"

#include "config.h"
#include "core/validation.h"
#include "webview/native_map_link.h"
#include "webview/native_tab_content.h"

#include <QQuickItem>

namespace vantorel {

namespace {

// The screen of a native tab from its builder, made once with the tab's content. A builder's
// result that is no item is not shown.
QQuickItem* builtScreen(const WebviewNativeTabBuilders& builders, const WebviewTab& t)
{
    QObject* made = nullptr;
    // The tab's kind selects the builder. A map with a stored request uses the request builder;
    // without a request, or without that builder, it falls back to the plain live map. With no
    // matching builder the result stays null.
    if (t.isNativeMap) {
        if (t.nativeMapRequest && builders.mapRequest)
            made = builders.mapRequest(*t.nativeMapRequest);
        else if (builders.liveMap)
            made = builders.liveMap();
    } else if (t.nativeHistory && builders.history) {
        made = builders.history(*t.nativeHistory);
    } else if (t.nativePrestart && builders.prestart) {
        made = builders.prestart(*t.nativePrestart);
    } else if (t.nativeArea && builders.offersArea(t.nativeArea->kind)) {
        // at() throws for a kind that is not in the map, which is why offersArea is asked first.
        made = builders.areas.at(t.nativeArea->kind)(t.nativeArea->request);
    }
    auto* item = qobject_cast<QQuickItem*>(made);
    if (made && !item)
        delete made;
    return item;
}

} // namespace

// Brings each open tab in line with the current state: missing screens and pages are created,
// existing ones are updated. It can run repeatedly, since content and pages are made only where
// absent. Closed tabs get nothing.
void WebviewShellState::ensurePages()
{
    if (!m_mounted)
        return;
    for (const TabPtr& t : m_tabs) {
        if (t->open && !t->isWebTab() && !t->nativeContent) {
            // The content object is set even when the builder yields no screen, so later passes do
            // not ask the builder again.
            t->nativeContent = std::make_unique<NativeTabContent>();
            t->nativeContent->setItem(builtScreen(m_config.builders, *t));
        }
        if (t->open && t->nativeContent)
            updateNativeScopes(*t);
        if (!t->open || !t->isWebTab() || !m_services.pages)
            continue;
        // An existing page is only told whether it is active. The other options were handed over
        // when it was created and are not sent again here.
        if (!t->page)
            t->page = m_services.pages->create(pageOptionsFor(t));
        else
            t->page->setActive(t->id == m_selectedId && !sessionEnded(t->profile));
    }
}

// --- page reports -------------------------------------------------------------------------

void WebviewShellState::onPageChanged(const QString& tabId, const WebviewPageStatus& status)
{
    if (!m_mounted)
        return;
    TabPtr t;
    for (const TabPtr& candidate : m_tabs)
        if (candidate->id == tabId)
            t = candidate;
    // Also stops repeated reports from causing redraws. Code in the shell that changes a title
    // relies on this too, since it sends a full status through here.
    if (!t || t->status == status)
        return;
    t->status = status;
    // Decides which address is kept for reopening. A tab bound for "/jobs/" may first report the
    // home address: that is not recorded. A report of "/jobs/", or of another address that is not
    // home, is recorded and settles the pending one. After that, home is recorded as well, since
    // nothing is pending.
    if (status.reopenable && status.url && isSaveableTabUrl(*status.url)) {
        const bool isOrigin = isHomeAddress(status.url);
        if (!t->pendingUrl || *status.url == *t->pendingUrl || !isOrigin) {
            t->reopenableUrl = status.url;
            t->pendingUrl.reset();
        }
    }
    // The redraw waits for the next frame and looks for the tab again, because it may close before
    // then.
    afterFrame([this, tabId] {
        for (const TabPtr& candidate : m_tabs)
            if (candidate->id == tabId) {
                setState();
                return;
            }
    });
}

// Handles a page's report in two parts: state and account facts are stored at once, while
// redrawing, feedback and catalogue reading wait for the next frame.
void WebviewShellState::onDesktopChromeChanged(const QString& tabId, const DesktopWebChromeState& state)
{
    const TabPtr t = tab(tabId);
    if (!m_mounted || !t || t->chromeState == state)
        return;
    t->chromeState = state;
    // Done before the wait, so the account facts are kept even if the deferred part is dropped.
    const bool feedbackRequested = learnPrimaryAccount(*t, state);
    // A page that is no longer ready is changing documents. Raising the generation cancels
    // deferred work for the old one: work queued at generation 4 does nothing once the tab is at
    // 5. Clearing the flag lets the next document be read.
    if (!state.ready) {
        ++t->generation;
        t->readingCatalog = false;
    }
    const quint64 generation = t->generation;
    afterFrame([this, tabId, generation, feedbackRequested] {
        const TabPtr current = tab(tabId);
        if (!m_mounted || !current || current->generation != generation)
            return;
        setState();
        // The feedback form a profile menu asked for opens once its page is ready.
        if (feedbackRequested && current->id == m_selectedId && !sessionEnded(current->profile) && current->page)
            current->page->performDesktopChromeAction(DesktopWebChromeAction::Feedback);
        // A ready page of a session without a catalogue is read once a sidebar has been shown.
        const QString session = current->profile.identifier();
        if (!current->chromeState.ready || m_navigationCatalogs.contains(session))
            return;
        // A sidebar counts if m_sidebarShown has an entry, or if some window's focused pane shows
        // a tab of this session with its sidebar visible. Otherwise the read is not started here.
        bool sidebar = !m_sidebarShown.isEmpty();
        for (const auto& [viewId, controller] : m_layouts) {
            const std::optional<QString> id = controller->focusedPane().selected;
            const TabPtr inWindow = id ? tab(*id) : nullptr;
            sidebar = sidebar
                || (inWindow && inWindow->profile.identifier() == session
                    && desktopNativeSidebarVisibleIn(viewId, inWindow.get()));
        }
        if (!sidebar)
            return;
        // Marked before the read begins, and an earlier error is removed so that it does not stand
        // beside the new attempt.
        m_attemptedSessions.insert(session);
        m_navigationErrors.remove(session);
        loadNavigationCatalog(tabId);
    });
}

// Returns true when the popup has been dealt with, which does not always mean a new tab: a map
// link becomes a native map and a user-switch link goes to requestUserSession. The rest become a
// tab beside the opener.
bool WebviewShellState::openPopup(const QString& tabId, const WebPopupRequest& request)
{
    const TabPtr opener = tab(tabId);
    if (!m_mounted || !opener)
        return false;
    // An absent method means GET, and upper case makes the comparison independent of spelling:
    // "get" may become a native map, "post" may not.
    const QString method = request.method.isEmpty() ? QStringLiteral("GET") : request.method.toUpper();
    if (request.url && method == QLatin1String("GET") && opener->profile.isPrimary() && m_config.builders.mapRequest
        && VantorelConfig::isPlatformUrl(*request.url)) {
        if (auto mapRequest = nativeMapRequestFromWebUrl(*request.url, QUrl(VantorelConfig::platformOrigin()))) {
            // No web tab will take over the window prepared for the popup, so it is given back.
            if (m_services.pages)
                m_services.pages->discardPopup(request.windowId);
            openNativeMapFromWeb(tabId, *mapRequest);
            return true;
        }
    }
    if (request.url && isIsolatedSwitchUrl(*request.url)) {
        if (m_services.pages)
            m_services.pages->discardPopup(request.windowId);
        requestUserSession(*request.url);
        return true;
    }
    MakeTabOptions options;
    // Ties the tab to the window already made for the popup; pageOptionsFor passes the id on to
    // the page.
    options.windowId = request.windowId;
    options.parentId = opener->id;
    options.offerNative = false;
    // The popup stays in its opener's session, so a page of an isolated user does not open as the
    // primary one.
    options.profile = opener->profile;
    options.initialNavigationMethod = method;
    const TabPtr popup = makeTab(options);
    popup->status.title = QStringLiteral("New tab");
    popup->status.loading = false;
    setState([&] {
        // Set before addTab so that the opener's window has the focus when the tab is added, even
        // if another window had it.
        m_focusedWindowId = opener->viewId;
        addTab(popup);
    });
    return true;
}

bool WebviewShellState::openNativeMapFromWeb(const QString& tabId, const NativeMapTabRequest& request)
{
    const TabPtr t = tab(tabId);
    if (!m_mounted || !t || !t->profile.isPrimary() || sessionEnded(WebSessionProfile::primary())
        || !m_config.builders.mapRequest)
        return false;
    // The window holding the link gets the focus first, because the map tab is then looked for or
    // opened from there.
    focusWindow(t->viewId);
    // An empty request is passed on as none, so it matches an existing plain live map instead of
    // opening a second one.
    openNativeMapTab(request.isEmpty() ? std::nullopt : std::optional<NativeMapTabRequest>(request));
    return true;
}

// Limited to the selected tab, so a page in the background cannot bring up the inbox. False means
// that nothing was opened.
bool WebviewShellState::openNativeNotificationsFromWeb(const QString& tabId)
{
    const TabPtr t = tab(tabId);
    if (!m_mounted || !m_config.workspaceActive || !t || !t->profile.isPrimary() || t->id != m_selectedId
        || sessionEnded(WebSessionProfile::primary()) || !m_config.screens.onOpenNativeInbox)
        return false;
    m_config.screens.onOpenNativeInbox();
    return true;
}

// --- native tabs --------------------------------------------------------------------------

void WebviewShellState::openNativeMapTab(const std::optional<NativeMapTabRequest>& request)
{
    // Either builder is enough, since builtScreen falls back from one to the other only when a
    // live map can be built.
    if (!m_config.builders.liveMap && !m_config.builders.mapRequest)
        return;
    for (const TabPtr& t : visibleTabs()) {
        if (!t->isNativeMap)
            continue;
        // A request matches a tab holding the same request text. No request matches a map that has
        // none or whose request amounts to the plain live map, so a map opened for an asset is not
        // taken for the general one.
        const bool matches = request ? (t->nativeMapRequest && t->nativeMapRequest->jsonText() == request->jsonText())
                                     : (!t->nativeMapRequest || t->nativeMapRequest->isPlainLiveMap());
        if (matches) {
            selectTab(t->id);
            return;
        }
    }
    MakeTabOptions options;
    options.isNativeMap = true;
    options.nativeMapRequest = request;
    options.offerNative = false;
    const TabPtr t = makeTab(options);
    t->status = WebviewPageStatus{QStringLiteral("Live Map"), false, 0xFF000000, false, std::nullopt, false, false};
    setState([&] { addTab(t); });
}

// Does not look for an existing tab: each call opens a new one, even for the same asset.
bool WebviewShellState::openNativeHistoryTab(const NativeHistoryTabRequest& request)
{
    if (!m_mounted || !m_config.builders.history)
        return false;
    MakeTabOptions options;
    options.nativeHistory = request;
    options.offerNative = false;
    const TabPtr t = makeTab(options);
    t->status = WebviewPageStatus{request.title(), false, 0xFF000000, false, std::nullopt, false, false};
    setState([&] { addTab(t); });
    return true;
}

bool WebviewShellState::openNativeAreaTab(const QString& kind, const std::optional<Json>& request)
{
    const NativeArea* area = m_mounted ? offeredArea(kind) : nullptr;
    if (!area)
        return false;
    // Read back by the area so that two requests that mean the same tab compare equal.
    const NativeAreaTab wanted{kind, area->readRequest(request)};
    // A tab already holding this area and request is selected instead of opening a duplicate.
    for (const TabPtr& t : visibleTabs())
        if (t->nativeArea == wanted) {
            selectTab(t->id);
            return true;
        }
    MakeTabOptions options;
    options.nativeArea = wanted;
    options.offerNative = false;
    const TabPtr t = makeTab(options);
    t->status = WebviewPageStatus{area->titleOf(wanted.request), false, 0xFF000000, false, std::nullopt, false, false};
    setState([&] { addTab(t); });
    return true;
}

bool WebviewShellState::openNativePrestartTab(const NativePrestartTabRequest& request)
{
    if (!m_mounted || !m_config.builders.prestart)
        return false;
    // Passed through its stored form and back, so the tab starts with the same values a reloaded
    // workspace would give it.
    const NativePrestartTabRequest normalised = NativePrestartTabRequest::fromJson(request.toJson());
    // The three ids decide what counts as the same pre-start. When they match, the existing tab is
    // selected with the request it already has.
    for (const TabPtr& t : visibleTabs())
        if (t->profile.isPrimary() && t->nativePrestart && t->nativePrestart->prestartId() == normalised.prestartId()
            && t->nativePrestart->assetId() == normalised.assetId()
            && t->nativePrestart->clientId() == normalised.clientId()) {
            selectTab(t->id);
            return true;
        }
    MakeTabOptions options;
    options.nativePrestart = normalised;
    options.offerNative = false;
    const TabPtr t = makeTab(options);
    t->status = WebviewPageStatus{normalised.title(), false, 0xFF000000, false, std::nullopt, false, false};
    setState([&] { addTab(t); });
    return true;
}

void WebviewShellState::updateNativeHistoryTitle(const QString& tabId, const QString& text)
{
    const TabPtr t = tab(tabId);
    // Control characters become spaces before trimming, so a title made up of line breaks ends up
    // empty and the previous title stays.
    const QString cleaned = validation::controlCharactersAsSpaces(text).trimmed();
    if (!t || cleaned.isEmpty() || t->kind() != WebviewTabKind::History)
        return;
    // At most 180 code points.
    const QList<uint> points = cleaned.toUcs4();
    // Counted in code points, not UTF-16 units, so a cut cannot split a surrogate pair: 200 emoji
    // occupy 400 units and are cut to 180 emoji, not to 90.
    const QString title =
        points.size() > 180 ? QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), 180) : cleaned;
    WebviewPageStatus status = t->status;
    status.title = title;
    onPageChanged(tabId, status);
}

// An empty action removes the stored one. An equal action is ignored, so a screen may register
// again without causing a redraw.
void WebviewShellState::registerBackAction(const QString& tabId, std::optional<NativeWorkspaceBackAction> action)
{
    const TabPtr t = tab(tabId);
    if (!m_mounted || !t || t->backAction == action)
        return;
    setState([&] { t->backAction = std::move(action); });
}

// The value is stored at once, so back handling can use it immediately; only the redraw waits for
// the next frame, and it is skipped if the tab has closed.
void WebviewShellState::setNativeCanPop(const QString& tabId, bool canPop)
{
    const TabPtr t = tab(tabId);
    if (!t || t->nativeCanPop == canPop)
        return;
    t->nativeCanPop = canPop;
    afterFrame([this, tabId] {
        if (tab(tabId))
            setState();
    });
}

// --- deep links and isolated sessions -----------------------------------------------------

void WebviewShellState::openDeepLink(const QUrl& address, bool offerNative)
{
    m_startupHomeId.reset();
    if (isIsolatedSwitchUrl(address)) {
        requestUserSession(address);
        return;
    }
    TabPtr target;
    // A link goes to the primary session: first to the selected tab if it is a primary web tab,
    // then to the first visible one, and to a new tab if there is none. Isolated users' tabs are
    // passed over.
    if (const TabPtr current = selected(); current && current->isWebTab() && current->profile.isPrimary())
        target = current;
    if (!target)
        for (const TabPtr& t : visibleTabs())
            if (t->isWebTab() && t->profile.isPrimary()) {
                target = t;
                break;
            }
    if (!target) {
        openTab(address, offerNative);
        return;
    }
    // The receiving tab is brought to the front before the link is handed over.
    if (target->id != m_selectedId)
        setState([&] { m_selectedId = target->id; });
    // A live page is told to navigate. A tab without a page has its target replaced instead, and
    // ensurePages builds the page from that address, so the old target is not loaded first.
    if (target->page) {
        target->page->openDeepLink(address, offerNative);
    } else {
        setState([&] {
            target->targetUrl = address;
            target->offerNative = offerNative;
        });
    }
}

void WebviewShellState::requestUserSession(const QUrl& address, const std::optional<QString>& label)
{
    Q_UNUSED(label);
    // This host serves no isolated web sessions: a valid switch link is declined with a
    // message, an invalid one is ignored.
    if (m_mounted && isolatedSwitchUserId(address))
        workspaceMessage(QStringLiteral("Isolated user sessions are unavailable on this device."));
}

} // namespace vantorel
