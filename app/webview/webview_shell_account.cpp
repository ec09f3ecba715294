// Web workspace: what the workspace does for the signed-in account: its name and inbox, the
// assistant button, the header buttons of platform pages, the profile menu's pages, feedback,
// logging out and closing another user's session. Every asynchronous action acts on the tab
// that was selected when the user acted and drops a request that went stale.

#include "webview/webview_shell_state.h"

#include "config.h"

namespace vantorel {

namespace {

// Lets a coroutine wait on a callback-style scheduler: co_await always suspends, and `schedule`
// receives the function that resumes it.
struct FrameWait
{
    std::function<void(std::function<void()>)> schedule;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        schedule([handle] { handle.resume(); });
    }
    void await_resume() const noexcept { }
};

} // namespace

// Suspends the caller until afterFrame runs the resume function. The workspace can change or go
// away in the meantime, so callers copy m_alive beforehand and check it again before touching
// members.
QCoro::Task<> WebviewShellState::nextFrame()
{
    const FrameWait wait{[this](std::function<void()> resume) { afterFrame(std::move(resume)); }};
    co_await wait;
}

// The first non-empty name wins: the configured one, the primary profile's, then that of a visible
// primary tab. Tabs of other sessions are passed over, so another user's name is not shown as the
// account's.
QString WebviewShellState::desktopNativeAccountName() const
{
    if (const QString name = m_config.accountName.trimmed(); !name.isEmpty())
        return name;
    if (!m_primaryProfile.userName.isEmpty())
        return m_primaryProfile.userName;
    for (const TabPtr& t : visibleTabs())
        if (t->profile.isPrimary() && !t->chromeState.userName.isEmpty())
            return t->chromeState.userName;
    return QStringLiteral("Account");
}

// A count below 1 leaves the plain text; 3 gives "My notifications (3 need attention)".
QString WebviewShellState::inboxTooltip(int unread)
{
    QString text = QStringLiteral("My notifications");
    if (unread >= 1)
        text += QStringLiteral(" (") + QString::number(unread) + QStringLiteral(" need attention)");
    return text;
}

// Zero and negative counts give an empty string, 99 gives "99" and 100 gives "99+".
QString WebviewShellState::inboxBadge(int unread)
{
    if (unread <= 0)
        return {};
    return unread > 99 ? QStringLiteral("99+") : QString::number(unread);
}

// There is one assistant with one window id. Toggling in the window that shows it hides it;
// toggling in another window moves it there instead of hiding it.
void WebviewShellState::toggleNativeAiSidebar(int windowId)
{
    if (!m_mounted || !canUseNativeAi())
        return;
    if (m_aiShown && m_aiWindowId == windowId) {
        hideAssistant();
        return;
    }
    const TabPtr inWindow = hasLayout(windowId) ? windowSelection(windowId) : nullptr;
    setState([&] {
        m_aiMounted = true;
        m_aiShown = true;
        m_aiWindowId = windowId;
        // The agent follows the area of the window's selected tab; with no selection or no area it
        // falls back to "fleet".
        const NativeArea* area = inWindow ? areaOf(*inWindow) : nullptr;
        m_aiAgent = area ? area->assistantAgent : QStringLiteral("fleet");
    });
}

void WebviewShellState::performDesktopChromeAction(DesktopWebChromeAction action)
{
    // The native inbox stands in for every page's notifications.
    if (action == DesktopWebChromeAction::Notifications && m_config.screens.onOpenNativeInbox) {
        m_config.screens.onOpenNativeInbox();
        return;
    }
    const TabPtr t = selected();
    if (!t || !t->isWebTab() || sessionEnded(t->profile))
        return;
    // The assistant button of a primary page closes the native assistant when that is open in the
    // same window; otherwise the action goes on to the page.
    if (action == DesktopWebChromeAction::Ai && t->profile.isPrimary() && m_aiShown && m_aiWindowId == t->viewId) {
        hideAssistant();
        return;
    }
    if (t->page)
        t->page->performDesktopChromeAction(action);
}

// Records which page and document the user acted on, then waits for a frame and for the page's
// chrome to be configured. After each wait the action is dropped unless the same document is still
// in front.
QCoro::Task<> WebviewShellState::performMobileChromeAction(DesktopWebChromeAction action, QString tabId)
{
    const TabPtr t = tab(tabId);
    if (!t || !t->page)
        co_return;
    WebPageHost* const page = t->page.get();
    const QString documentId = t->chromeState.documentId;
    const QString token = page->documentToken();
    const std::shared_ptr<bool> alive = m_alive;
    // *alive must stay first: the later terms read members, and && stops before them once the
    // workspace is gone. The page pointer, document id and token together catch a replaced page as
    // well as a navigation inside the same page. The captured locals live in the coroutine frame,
    // so the references hold across the waits.
    const auto stillCurrent = [&] {
        return *alive && m_mounted && selected() == t && !sessionEnded(t->profile) && t->page.get() == page
            && page->canUseDesktopChrome() && m_config.workspaceActive && t->chromeState.documentId == documentId
            && page->documentToken() == token && workspaceRouteIsCurrent();
    };
    QCoro::Task<> framing = nextFrame();
    co_await std::move(framing);
    if (!stillCurrent())
        co_return;
    // The account action needs no chrome configuration, so it is settled here; a page that reports
    // no account gets nothing.
    if (action == DesktopWebChromeAction::Account) {
        if (t->chromeState.account)
            page->openDeepLink(QUrl(VantorelConfig::profileUrl()), false);
        co_return;
    }
    QCoro::Task<> configuring = page->configureDesktopChrome();
    co_await std::move(configuring);
    if (!stillCurrent())
        co_return;
    // This acts on selected(), which stillCurrent has just confirmed to be `t`.
    performDesktopChromeAction(action);
}

// Opens an address on behalf of a tab without leaving its session. A tab that is closed, no longer
// selected or signed out is ignored.
void WebviewShellState::openScopedWebPage(const TabPtr& t, const QUrl& address)
{
    if (!m_mounted || !t || !t->open || selected() != t || sessionEnded(t->profile))
        return;
    m_focusedWindowId = t->viewId;
    if (t->isWebTab()) {
        // The page stays in its own web session.
        const bool built = t->page != nullptr;
        // `built` is taken before setState, so a page that first appears during that call gets no
        // deep link below. A tab without a page takes the address as its target instead.
        setState([&] {
            t->pendingUrl = address;
            if (!built) {
                t->targetUrl = address;
                t->offerNative = false;
            }
        });
        if (built && t->page)
            t->page->openDeepLink(address, false);
        return;
    }
    // A native tab has no page to navigate, so the address opens in a tab of its own, and only for
    // the primary session; for other sessions nothing happens.
    if (t->profile.isPrimary())
        openTab(address, false);
}

// The parameters are taken by value because a coroutine keeps references as references, and the
// caller's strings may be gone after the frame. The id is looked up only then, so a tab closed
// meanwhile is not found.
QCoro::Task<> WebviewShellState::openMobileProfilePage(QString tabId, QUrl address)
{
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<> framing = nextFrame();
    co_await std::move(framing);
    if (*alive)
        openScopedWebPage(tab(tabId), address);
}

// The primary account goes to the native account screen when one is configured; otherwise the
// tab's own session opens the profile page.
QCoro::Task<> WebviewShellState::openMobileProfile(QString tabId)
{
    const std::shared_ptr<bool> alive = m_alive;
    const TabPtr t = tab(tabId);
    QCoro::Task<> framing = nextFrame();
    co_await std::move(framing);
    if (!*alive || !m_mounted || !m_config.workspaceActive || !t || !t->open || selected() != t
        || sessionEnded(t->profile) || !workspaceRouteIsCurrent())
        co_return;
    // Only the primary session may use the native screen; another user's tab must show that user's
    // profile.
    if (t->profile.isPrimary() && m_config.screens.onOpenMyAccount) {
        m_config.screens.onOpenMyAccount();
        co_return;
    }
    openScopedWebPage(t, QUrl(VantorelConfig::profileUrl()));
}

QCoro::Task<> WebviewShellState::logoutMobileProfile(QString tabId)
{
    const std::shared_ptr<bool> alive = m_alive;
    const TabPtr t = tab(tabId);
    QCoro::Task<> framing = nextFrame();
    co_await std::move(framing);
    if (!*alive || !m_mounted || !t || !t->open || selected() != t || sessionEnded(t->profile))
        co_return;
    // Logging out of another user's session just closes its tabs; onSignOut would end the primary
    // account's sign-in.
    if (!t->profile.isPrimary()) {
        closeUserSession(t->profile);
        co_return;
    }
    if (m_config.account.onSignOut)
        m_config.account.onSignOut();
}

// Ids are collected before any tab closes, so closing cannot disturb the walk over the tabs. The
// second loop does not read `profile`, which may refer into one of the tabs being closed.
void WebviewShellState::closeUserSession(const WebSessionProfile& profile)
{
    QStringList ids;
    for (const TabPtr& t : visibleTabs())
        if (t->profile.identifier() == profile.identifier())
            ids.append(t->id);
    for (const QString& id : ids)
        closeTab(id);
}

// A candidate must share the session of `from`, so feedback is not sent under another user's
// sign-in, and its page must both offer feedback and accept chrome actions. `webOnly` also shuts
// out native tabs that hold a page.
bool WebviewShellState::supportsFeedback(const WebviewTab& candidate, const WebviewTab& from, bool webOnly) const
{
    return candidate.open && candidate.profile.identifier() == from.profile.identifier()
        && (!webOnly || candidate.isWebTab()) && candidate.chromeState.feedback && candidate.page
        && candidate.page->canUseDesktopChrome();
}

// Two passes over the tabs: one in the same window is preferred, and only then one from any
// window.
WebviewShellState::TabPtr WebviewShellState::desktopFeedbackSource(const TabPtr& t) const
{
    if (!t || sessionEnded(t->profile))
        return nullptr;
    for (const TabPtr& candidate : m_tabs)
        if (candidate->viewId == t->viewId && supportsFeedback(*candidate, *t, true))
            return candidate;
    for (const TabPtr& candidate : m_tabs)
        if (supportsFeedback(*candidate, *t, true))
            return candidate;
    return nullptr;
}

QCoro::Task<> WebviewShellState::openDesktopFeedback(QString tabId)
{
    const std::shared_ptr<bool> alive = m_alive;
    const TabPtr t = tab(tabId);
    QCoro::Task<> framing = nextFrame();
    co_await std::move(framing);
    if (!*alive || !m_mounted || !m_config.workspaceActive || !t || !t->open || selected() != t
        || sessionEnded(t->profile))
        co_return;
    if (const TabPtr source = desktopFeedbackSource(t)) {
        // The source must be selected first, because performMobileChromeAction drops its request
        // when the tab is not the selected one after its frame.
        if (source != t)
            selectTab(source->id);
        // The task is not awaited: QCoro tasks start at once, so it carries on after this
        // coroutine ends.
        performMobileChromeAction(DesktopWebChromeAction::Feedback, source->id);
        co_return;
    }
    if (!t->profile.isPrimary())
        co_return;
    // No page offers feedback yet: the apps page does, once it is ready.
    m_focusedWindowId = t->viewId;
    MakeTabOptions options;
    options.targetUrl = QUrl(VantorelConfig::appsUrl());
    options.offerNative = false;
    const TabPtr apps = makeTab(options);
    // The pending id is set in the same state change that adds the tab, so the tab is not seen
    // without its waiting request.
    setState([&] {
        m_pendingFeedbackTabId = apps->id;
        addTab(apps);
    });
}

// The tab itself comes first, which avoids a switch; native tabs with a page count here, unlike in
// desktopFeedbackSource.
WebviewShellState::TabPtr WebviewShellState::mobileFeedbackSource(const TabPtr& t) const
{
    if (!t || sessionEnded(t->profile))
        return nullptr;
    if (supportsFeedback(*t, *t, false))
        return t;
    for (const TabPtr& candidate : m_tabs)
        if (supportsFeedback(*candidate, *t, false))
            return candidate;
    return nullptr;
}

QCoro::Task<> WebviewShellState::showMobileFeedback(QString tabId)
{
    const std::shared_ptr<bool> alive = m_alive;
    const TabPtr t = tab(tabId);
    QCoro::Task<> framing = nextFrame();
    co_await std::move(framing);
    if (!*alive || !m_mounted || !m_config.workspaceActive || !t || selected() != t)
        co_return;
    // When no tab of the session offers feedback nothing happens; no apps page is opened as
    // openDesktopFeedback does.
    const TabPtr source = mobileFeedbackSource(t);
    if (!source)
        co_return;
    if (source != t)
        selectTab(source->id);
    performMobileChromeAction(DesktopWebChromeAction::Feedback, source->id);
}

// Handles "open" before looking for a tab, so it works in a window without a selection. The other
// names act on the window's selected tab, and an unknown name does nothing.
void WebviewShellState::profileMenuAction(int windowId, const QString& action)
{
    if (!m_mounted || !hasLayout(windowId))
        return;
    if (action == QLatin1String("open")) {
        focusWindow(windowId);
        if (m_aiShown && m_aiWindowId == windowId)
            hideAssistant();
        return;
    }
    const TabPtr t = windowSelection(windowId);
    if (!t)
        return;
    const PrimaryProfileCache& cache = m_primaryProfile;
    if (action == QLatin1String("client")) {
        // The cached flags here and below are compared with false, so only a value equal to false
        // blocks the entry.
        if (cache.hasClients != false)
            showMobileProfilePreference(t->id, QStringLiteral("client"));
    } else if (action == QLatin1String("theme")) {
        showMobileProfilePreference(t->id, QStringLiteral("theme"));
    } else if (action == QLatin1String("profile")) {
        openMobileProfile(t->id);
    } else if (action == QLatin1String("usersPermissions")) {
        if (cache.usersPermissions != false)
            openMobileProfilePage(t->id, QUrl(VantorelConfig::usersPermissionsUrl()));
    } else if (action == QLatin1String("systemSettings")) {
        if (cache.systemSettings != false)
            openMobileProfilePage(t->id, QUrl(VantorelConfig::systemSettingsUrl()));
    } else if (action == QLatin1String("help")) {
        openMobileProfilePage(t->id, QUrl(VantorelConfig::helpUrl()));
    } else if (action == QLatin1String("training")) {
        if (m_config.screens.onOpenTraining)
            m_config.screens.onOpenTraining();
    } else if (action == QLatin1String("feedback")) {
        if (cache.feedback != false)
            openDesktopFeedback(t->id);
    } else if (action == QLatin1String("logout")) {
        if (m_config.account.onSignOut)
            logoutMobileProfile(t->id);
    }
}

void WebviewShellState::chromeAction(int windowId, const QString& action)
{
    static const QHash<QString, DesktopWebChromeAction> actions{
        {QStringLiteral("ai"), DesktopWebChromeAction::Ai},
        {QStringLiteral("notifications"), DesktopWebChromeAction::Notifications},
        {QStringLiteral("account"), DesktopWebChromeAction::Account},
        {QStringLiteral("navigation"), DesktopWebChromeAction::Navigation},
        {QStringLiteral("feedback"), DesktopWebChromeAction::Feedback},
    };
    // An unknown name is turned away before focusWindow, so it does not shift the focus.
    const auto it = actions.constFind(action);
    if (!m_mounted || it == actions.constEnd())
        return;
    // Focus moves first because performDesktopChromeAction works on the selected tab, not on a
    // window id.
    focusWindow(windowId);
    performDesktopChromeAction(*it);
}

// The toolbar counterpart of profileMenuAction: the ids differ, it is given a tab instead of a
// window, and feedback takes the mobile route.
void WebviewShellState::runProfileToolbarAction(const QString& actionId, const QString& tabId)
{
    if (actionId == QLatin1String("profile.account"))
        openMobileProfile(tabId);
    else if (actionId == QLatin1String("profile.guides"))
        openMobileProfilePage(tabId, QUrl(VantorelConfig::helpUrl()));
    else if (actionId == QLatin1String("profile.settings"))
        openMobileProfilePage(tabId, QUrl(VantorelConfig::systemSettingsUrl()));
    else if (actionId == QLatin1String("profile.feedback"))
        showMobileFeedback(tabId);
    else if (actionId == QLatin1String("profile.client"))
        showMobileProfilePreference(tabId, QStringLiteral("client"));
    else if (actionId == QLatin1String("profile.theme"))
        showMobileProfilePreference(tabId, QStringLiteral("theme"));
    else if (actionId == QLatin1String("profile.shipping")) {
        if (offersShippingLogs(tab(tabId).get()))
            openMobileProfilePage(tabId, QUrl(VantorelConfig::shippingLogsUrl()));
    } else if (actionId == QLatin1String("profile.logout"))
        logoutMobileProfile(tabId);
}

} // namespace vantorel
