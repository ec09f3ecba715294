// Web workspace: the desktop native sidebar's availability and open state, and the assistant
// panel's visibility, mode, width and links.

#include "webview/webview_shell_state.h"

#include "config.h"
#include "core/json.h"
#include "platform/url_launcher.h"
#include "prestart/prestart_link.h"
#include "webview/ai_sidebar.h"
#include "webview/native_map_link.h"

#include <QRegularExpression>

#include <cmath>

namespace vantorel {

// Accepts a platform address whose path holds none of the sign-in or sign-out words. A word counts
// when it follows a slash and ends at "/", "_", "-" or the end of the path, in any letter case, so
// "/accounts/Login/" is refused while "/loginhelp" passes. Just the path is tested, so the same
// word inside a query does not matter.
bool isAuthenticatedPlatformWebUrl(const QUrl& url)
{
    static const QRegularExpression signInPages(
        QStringLiteral(
            "/(?:login|logout|sign-?in|sign-?out|app-login|app-logout|app-exchange|kiosk|account-deleted)(?:[/_-]|$)"),
        QRegularExpression::CaseInsensitiveOption);
    return VantorelConfig::isPlatformUrl(url) && !signInPages.match(url.path()).hasMatch();
}

double WebviewShellState::clampAssistantWidth(double width)
{
    return AiSidebarPreferences::clampWidth(width);
}

// An empty optional means no menu is stored for the session, which callers must keep apart from a
// stored menu that has no entries.
std::optional<Json> WebviewShellState::navigationCatalog(const QString& sessionId) const
{
    if (const auto it = m_navigationCatalogs.constFind(sessionId); it != m_navigationCatalogs.constEnd())
        return *it;
    return std::nullopt;
}

// Replaces any menu the session already had. The empty setState that follows carries the new menu
// to the views, since the insert alone announces nothing.
void WebviewShellState::setNavigationCatalog(const QString& sessionId, Json catalogue)
{
    m_navigationCatalogs.insert(sessionId, std::move(catalogue));
    setState();
}

// The order of the tests matters: an ended session or a missing tab rules the sidebar out first,
// then native tabs pass at once because they have no page to wait for, and web tabs are judged by
// their load state last.
bool WebviewShellState::desktopNativeSidebarAvailable(const WebviewTab* t) const
{
    if (!t || sessionEnded(t->profile))
        return false;
    if (!t->isWebTab())
        return true;
    // Tested before the ready flag, so a page whose flag is still set loses the sidebar once its
    // load has failed.
    if (t->status.failed)
        return false;
    if (t->chromeState.ready)
        return true;
    if (!t->status.loading)
        return false;
    // While a page loads, the sidebar may appear before the page is ready, provided the address is
    // not a sign-in page and the session's menu is already stored. The address the page reported
    // wins over the one it was asked to open.
    const std::optional<QUrl> loadingUrl = t->status.url ? t->status.url : t->targetUrl;
    return loadingUrl && isAuthenticatedPlatformWebUrl(*loadingUrl)
        && m_navigationCatalogs.contains(t->profile.identifier());
}

// A choice stored for the window wins over its width. Without one the width decides, and an
// unknown width counts as wide: the sidebar is closed below the breakpoint and open at exactly the
// breakpoint or above.
bool WebviewShellState::isDesktopNativeSidebarOpen(int windowId, std::optional<double> viewportWidth) const
{
    if (const auto it = m_sidebarOpen.find(windowId); it != m_sidebarOpen.end())
        return it->second;
    return !(viewportWidth && *viewportWidth < sidebarBreakpoint);
}

bool WebviewShellState::desktopNativeSidebarVisibleIn(int windowId, const WebviewTab* t,
                                                      std::optional<double> viewportWidth) const
{
    return desktopNativeSidebarAvailable(t) && isDesktopNativeSidebarOpen(windowId, viewportWidth);
}

// Compares with the effective state, not the stored one. Asking for "open" in a wide window
// without a stored choice therefore stores nothing, and that window keeps following its width.
void WebviewShellState::setDesktopNativeSidebarOpen(int windowId, bool wanted, std::optional<double> viewportWidth)
{
    if (!m_mounted || isDesktopNativeSidebarOpen(windowId, viewportWidth) == wanted)
        return;
    setState([&] { m_sidebarOpen[windowId] = wanted; });
    if (wanted) {
        // Opening the sidebar is also what asks for its menu. A window without a selected tab uses
        // the primary session's menu.
        m_sidebarShown.insert(windowId);
        const TabPtr inWindow = windowSelection(windowId);
        ensureDesktopSidebarCatalog(inWindow ? inWindow->profile : WebSessionProfile::primary());
    }
}

void WebviewShellState::toggleDesktopNativeSidebar(int windowId, std::optional<double> viewportWidth)
{
    setDesktopNativeSidebarOpen(windowId, !isDesktopNativeSidebarOpen(windowId, viewportWidth), viewportWidth);
}

std::optional<DesktopSidebarDescription>
WebviewShellState::describeDesktopSidebar(int windowId, std::optional<double> viewportWidth) const
{
    // Looks the layout up directly because windowSelection would create a missing one, which a
    // const description must not do. A window without a layout gets no description at all.
    const auto it = m_layouts.find(windowId);
    if (it == m_layouts.end())
        return std::nullopt;
    const std::optional<QString> id = it->second->focusedPane().selected;
    const TabPtr t = id ? tab(*id) : nullptr;
    const WebSessionProfile profile = t ? t->profile : WebSessionProfile::primary();
    const QString session = profile.identifier();
    DesktopSidebarDescription d;
    d.open = desktopNativeSidebarVisibleIn(windowId, t.get(), viewportWidth);
    // Must stay the same test as the one for a floating sidebar in openDesktopSidebarPage, which
    // closes the sidebar after a choice in exactly this case.
    d.overlayWhenNarrow = !t || !t->isWebTab();
    d.catalogue = navigationCatalog(session);
    // The primary session's menu can be loading in a second way, without a navigation reader, so
    // its own flag is checked as well.
    d.loading = hasNavigationReader(session) || (profile.isPrimary() && m_primaryCatalogLoading);
    d.error = navigationCatalogError(session);
    d.currentUrl = mobileMenuCurrentUrl(t.get());
    // Another user's session may have its own theme and falls back to the app's when it has none.
    // Any value other than "light" is drawn dark.
    const QString theme = profile.isPrimary() ? m_theme : sessionTheme(session).value_or(m_theme);
    d.dark = theme != QLatin1String("light");
    d.homeEnabled = bool(m_config.screens.onHome);
    // Highlights need a web tab: a native tab also yields a current address, but it stands for a
    // matching platform page, not for one that is loaded.
    if (t && t->isWebTab() && d.currentUrl) {
        const QString path = d.currentUrl->path();
        d.dashSelected = path.isEmpty() || path == QLatin1String("/");
        d.appsSelected = path == QLatin1String("/apps") || path == QLatin1String("/apps/");
    }
    return d;
}

// Opens a page chosen in the sidebar. The address passes gatedMenuPage before anything visible
// changes, and then the first match wins: a native map for a map request, the live map, the web
// tab already shown, or a new tab in the same session.
void WebviewShellState::openDesktopSidebarPage(int windowId, const QUrl& address, std::optional<double> viewportWidth)
{
    if (!m_mounted || !hasLayout(windowId))
        return;
    const TabPtr t = windowSelection(windowId);
    const WebSessionProfile profile = t ? t->profile : WebSessionProfile::primary();
    if (sessionEnded(profile))
        return;
    // From here on the address in the pair's second part is used, not the argument. The first part
    // is handed on when a new tab is opened.
    const auto page = gatedMenuPage(profile, address);
    if (!page)
        return;
    // Over a native tab or an empty window narrower than the breakpoint the sidebar covers the
    // content, so it is closed before the page opens. With an unknown width it is left open.
    const bool floats = (!t || !t->isWebTab()) && viewportWidth && *viewportWidth < sidebarBreakpoint;
    if (floats)
        setDesktopNativeSidebarOpen(windowId, false, viewportWidth);
    // Focus comes before opening because new tabs are placed in the focused window.
    focusWindow(windowId);
    const QUrl& gated = page->second;
    if (profile.isPrimary() && m_config.builders.mapRequest)
        if (auto request = nativeMapRequestFromWebUrl(gated, QUrl(VantorelConfig::platformOrigin()))) {
            openNativeMapTab(request);
            return;
        }
    const QString path = gated.path();
    // The plain live map is used for a map address without a query. One with a query that gave no
    // map request above goes on to the web page, where its query is kept.
    if (profile.isPrimary() && m_config.builders.liveMap && !gated.hasQuery()
        && (path == QLatin1String("/map") || path == QLatin1String("/map/"))) {
        openNativeMapTab();
        return;
    }
    // The window's tab is reused if it is also the workspace's selection now that the window has
    // focus. Otherwise the page gets a tab of its own.
    if (t && t->isWebTab() && t->open && selected() == t) {
        openScopedWebPage(t, gated);
        return;
    }
    openMenuPageInNewTab(profile, gated, page->first);
}

// Handles "home", "apps" and "dash"; any other action is ignored. "home" needs neither a tab nor a
// session, so it is settled before those are looked up.
void WebviewShellState::desktopSidebarQuickAction(int windowId, const QString& action,
                                                  std::optional<double> viewportWidth)
{
    if (!m_mounted || !hasLayout(windowId))
        return;
    if (action == QLatin1String("home")) {
        if (m_config.screens.onHome)
            m_config.screens.onHome();
        return;
    }
    const TabPtr t = windowSelection(windowId);
    const WebSessionProfile profile = t ? t->profile : WebSessionProfile::primary();
    if (action == QLatin1String("apps")) {
        // The address in the session's own menu comes first and goes through the same gate as
        // other sidebar pages. If the menu, its "allApps" object or a text "url" is absent, the
        // configured apps address is used instead.
        if (const auto catalogue = navigationCatalog(profile.identifier()))
            if (const Json* all = jsonMember(*catalogue, "allApps"); all && all->is_object()) {
                if (const Json* url = jsonMember(*all, "url"); url && url->is_string()) {
                    openDesktopSidebarPage(windowId, QUrl(jsonQString(url->get<std::string>())), viewportWidth);
                    return;
                }
            }
        openDashboardLike(windowId, QUrl(VantorelConfig::appsUrl()));
    } else if (action == QLatin1String("dash")) {
        QUrl dashboard(VantorelConfig::platformOrigin());
        dashboard.setPath(QStringLiteral("/"));
        openDashboardLike(windowId, dashboard);
    }
}

// Expects the window to have a layout, which desktopSidebarQuickAction checks first: focusWindow
// ignores an unknown window, while windowSelection would create a layout for it.
void WebviewShellState::openDashboardLike(int windowId, const QUrl& address)
{
    focusWindow(windowId);
    const TabPtr t = windowSelection(windowId);
    if (t && t->isWebTab() && t->open && selected() == t)
        openScopedWebPage(t, address);
    else
        openTab(address, false);
}

void WebviewShellState::retryDesktopSidebarCatalog(int windowId, bool force)
{
    if (!m_mounted || !hasLayout(windowId))
        return;
    const TabPtr t = windowSelection(windowId);
    ensureDesktopSidebarCatalog(t ? t->profile : WebSessionProfile::primary(), force);
}

// Gives a native tab the address of the platform page it stands for, so a menu can mark the
// matching entry. Web tabs, and native areas without a platform path, fall through to the reported
// address and then to the target address. The result can still be empty.
std::optional<QUrl> WebviewShellState::mobileMenuCurrentUrl(const WebviewTab* t) const
{
    if (!t)
        return std::nullopt;
    const QString origin = VantorelConfig::platformOrigin();
    switch (t->kind()) {
    case WebviewTabKind::Map:
        return QUrl(origin + QStringLiteral("/map/"));
    case WebviewTabKind::NativeArea: {
        const NativeArea* area = areaOf(*t);
        if (area && !area->platformPath.isEmpty())
            return QUrl(origin + area->platformPath);
        break;
    }
    case WebviewTabKind::History:
        return QUrl(origin + QStringLiteral("/location-history/"));
    case WebviewTabKind::Prestart:
        return QUrl(origin + QStringLiteral("/pre-start/"));
    case WebviewTabKind::Web:
        break;
    }
    return t->status.url ? t->status.url : t->targetUrl;
}

// --- assistant ----------------------------------------------------------------------------

bool WebviewShellState::canUseNativeAi() const
{
    // A report that the assistant is unavailable beats both the configured flag and an earlier
    // report that it is available. The assistant belongs to the primary session, so it ends with
    // that session whatever tab is shown.
    if (m_aiReportedUnavailable || sessionEnded(WebSessionProfile::primary()))
        return false;
    return m_config.assistantAvailable || m_aiReportedAvailable;
}

bool WebviewShellState::aiSidebarVisibleIn(int windowId, const WebviewTab* t) const
{
    // A tab of another user's session hides the panel without clearing m_aiShown, so the panel
    // returns when a primary tab or an empty pane is shown again.
    return m_aiShown && windowId == m_aiWindowId && canUseNativeAi() && (!t || t->profile.isPrimary());
}

bool WebviewShellState::aiSidebarShownIn(int windowId) const
{
    // A window without a layout is treated like one with no tab, so the assistant can still be
    // visible there.
    const auto found = m_layouts.find(windowId);
    if (found == m_layouts.end())
        return aiSidebarVisibleIn(windowId, nullptr);
    const std::optional<QString> selected = found->second->focusedPane().selected;
    const TabPtr t = selected ? tab(*selected) : nullptr;
    return aiSidebarVisibleIn(windowId, t.get());
}

bool WebviewShellState::aiSidebarRetainedIn(int windowId) const
{
    // Unlike visibility, this ignores m_aiShown and the selected tab, so an existing panel can be
    // kept while it is hidden.
    return m_aiPanel && m_aiMounted && windowId == m_aiWindowId && canUseNativeAi();
}

// Runs at the end of setState and makes the panel match the workspace. The panel is created the
// first time all conditions hold; after that it just receives new inputs.
void WebviewShellState::syncAssistantPanel()
{
    if (!m_mounted || !m_aiMounted || !canUseNativeAi() || !m_services.makeAssistantPanel)
        return;
    AiSidebarInputs inputs;
    inputs.wantOpen = aiSidebarShownIn(m_aiWindowId);
    inputs.mode = m_aiDocked ? AiSidebarMode::Push : AiSidebarMode::Overlay;
    inputs.agent = m_aiAgent;
    inputs.theme = m_theme;
    if (m_aiPanel) {
        // Unchanged inputs are not sent, since this runs after each setState, including those that
        // have nothing to do with the assistant.
        if (m_aiPanel->inputs() != inputs)
            m_aiPanel->setInputs(inputs);
        return;
    }
    AiSidebarCallbacks callbacks;
    callbacks.onClose = [this] { hideAssistant(); };
    callbacks.onDockedChanged = [this](bool docked) { onAiSidebarDockedChanged(docked); };
    callbacks.onSavedWidthReported = [this](double width) { onAiSidebarSavedWidthReported(width); };
    callbacks.onReviewExpandedChanged = [this](bool expanded) { onAiSidebarReviewExpandedChanged(expanded); };
    callbacks.onAvailabilityChanged = [this](bool available) { onAiSidebarAvailabilityChanged(available); };
    callbacks.onOpenLink = [this](const QUrl& url) { openAiSidebarLink(url); };
    callbacks.onAuthExpired = m_config.account.onAuthExpired;
    callbacks.onAccountDeleted = m_config.account.onAccountDeleted;
    callbacks.onToggleDocked = [this] { setAiSidebarDocked(!m_aiDocked); };
    m_aiPanel = m_services.makeAssistantPanel(inputs, std::move(callbacks));
}

// The panel belongs to one window at a time, so showing it in a second window moves it there.
void WebviewShellState::showAssistant(int windowId)
{
    if (!m_mounted || !canUseNativeAi())
        return;
    setState([&] {
        m_aiShown = true;
        m_aiWindowId = windowId;
    });
}

void WebviewShellState::hideAssistant()
{
    if (!m_aiShown)
        return;
    setState([&] { m_aiShown = false; });
}

void WebviewShellState::setAiSidebarDocked(bool docked)
{
    if (!m_mounted)
        return;
    // Set even when the mode stays the same: the user has made a choice, and saved preferences
    // that arrive later must not replace it.
    m_aiUserAdjusted = true;
    if (docked != m_aiDocked) {
        setState([&] { m_aiDocked = docked; });
        if (m_services.saveAssistantPreferences)
            m_services.saveAssistantPreferences(m_aiDocked, m_aiWidth);
    }
}

void WebviewShellState::onAiSidebarDockedChanged(bool docked)
{
    // The page changed it itself, so it is not told again.
    setAiSidebarDocked(docked);
}

void WebviewShellState::commitAiSidebarWidth(double width)
{
    if (!m_mounted)
        return;
    // The width is stored first and m_aiWidth is then read back, so that the saved value and the
    // one sent to the panel are the same.
    setAiSidebarWidth(width);
    if (m_services.saveAssistantPreferences)
        m_services.saveAssistantPreferences(m_aiDocked, m_aiWidth);
    if (m_aiPanel)
        m_aiPanel->setWidth(m_aiWidth);
}

void WebviewShellState::onAiSidebarSavedWidthReported(double width)
{
    if (!m_mounted || m_aiUserAdjusted)
        return;
    const double clamped = clampAssistantWidth(width);
    // Differences below 1 are dropped to avoid a round of updates and saves for rounding noise.
    // With a stored 400 and a clamped 400.6 nothing changes; a clamped 401 is taken over.
    if (std::abs(clamped - m_aiWidth) >= 1)
        setState([&] { m_aiWidth = clamped; });
}

QCoro::Task<> WebviewShellState::restoreAssistantPreferences()
{
    if (!m_services.loadAssistantPreferences)
        co_return;
    // The object may be gone when the load finishes. The flag is shared and copied before the
    // wait, so it can be read afterwards without touching a member.
    const std::shared_ptr<bool> alive = m_alive;
    auto loading = m_services.loadAssistantPreferences();
    const AiSidebarPreferences preferences = co_await loading;
    if (*alive)
        applyAssistantPreferences(preferences.mode == AiSidebarMode::Push, preferences.width);
}

void WebviewShellState::applyAssistantPreferences(bool docked, double width)
{
    // A user change made while the preferences loaded wins.
    if (!m_mounted || m_aiUserAdjusted)
        return;
    setState([&] {
        m_aiDocked = docked;
        m_aiWidth = clampAssistantWidth(width);
    });
}

void WebviewShellState::onAiSidebarAvailabilityChanged(bool available)
{
    if (!m_mounted)
        return;
    if (available) {
        // Skipped when the state already says so. Both flags are set because the unavailable one
        // alone would keep canUseNativeAi false.
        if (!m_aiReportedAvailable || m_aiReportedUnavailable)
            setState([&] {
                m_aiReportedAvailable = true;
                m_aiReportedUnavailable = false;
            });
        return;
    }
    // A repeated report changes nothing unless the panel is still marked as shown, in which case
    // it is closed. The available flag may stay set, as canUseNativeAi looks at the unavailable
    // one first.
    if (!m_aiReportedUnavailable || m_aiShown)
        setState([&] {
            m_aiReportedUnavailable = true;
            m_aiShown = false;
        });
}

void WebviewShellState::onAiSidebarReviewExpandedChanged(bool expanded)
{
    if (m_mounted && expanded != m_aiReviewExpanded)
        setState([&] { m_aiReviewExpanded = expanded; });
}

void WebviewShellState::openAiSidebarLink(const QUrl& url)
{
    if (!m_mounted)
        return;
    if (VantorelConfig::isPlatformUrl(url)) {
        if (m_config.builders.mapRequest)
            if (auto request = nativeMapRequestFromWebUrl(url, QUrl(VantorelConfig::platformOrigin()))) {
                openNativeMapTab(request);
                return;
            }
        // Pre-start links may still go to the native pre-start screens from the page.
        openTab(url, PrestartLink::fromUri(url, VantorelConfig::universalLinkHost()).has_value());
        return;
    }
    // Outside the platform just http and https addresses are handed to the launcher; links with
    // other schemes are dropped without a message.
    if ((url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) && m_services.launcher)
        m_services.launcher->launch(url);
}

} // namespace vantorel
