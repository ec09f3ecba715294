// Web workspace: the options each web tab's page is built with, what the primary session's
// pages tell of the account, and isolated sessions that end.

#include "webview/webview_shell_state.h"

#include <QUrl>

namespace vantorel {

namespace {

const QString isolatedSessionExpired =
    QStringLiteral("This user session has ended. Open the user again from your own Users page.");
const QString isolatedAccountDeleted = QStringLiteral("This user account has been deleted.");

} // namespace

// Collects what a page needs at creation. ensurePages calls this when a tab has no page yet, and
// prepareMobileMenuCatalog borrows two of the callbacks. The callbacks carry the tab's id and look
// the tab up when they run, so a page does not keep its own tab alive.
WebPageHostOptions WebviewShellState::pageOptionsFor(const TabPtr& t)
{
    WebPageHostOptions options;
    options.embedded = true;
    options.hideSidebar = true;
    options.secondaryDocument = false;
    options.nativeEntry = t->nativeEntry;
    options.noCache = false;
    // A tab of an ended session is not active even while selected. ensurePages repeats this test
    // for pages that already exist.
    options.active = t->id == m_selectedId && !sessionEnded(t->profile);
    options.windowId = t->windowId;
    options.profile = t->profile;
    options.theme = sessionTheme(t->profile.identifier());
    options.initialRequest = t->initialRequest;
    options.initialNavigationMethod = t->initialNavigationMethod;
    options.initialToken = t->initialToken;
    options.initialUrl = t->targetUrl;
    options.offerNative = t->offerNative;
    options.appVersion = m_config.appVersion;
    options.workspaceActive = m_config.workspaceActive;

    const QString id = t->id;
    // Copied so that the session callbacks still know whose session to end after the tab itself
    // has closed.
    const WebSessionProfile profile = t->profile;
    WebPageCallbacks& c = options.callbacks;
    if (profile.isPrimary()) {
        options.websiteUserId = m_config.websiteUserId;
        c.onTokenSpent = m_config.account.onTokenSpent;
        c.onSignedIn = m_config.account.onSignedIn;
        // The primary session's expiry is the boot screen's to handle, after the shell forgot
        // what that session's pages had told it.
        c.onAuthExpired = [this] {
            // Reports that arrive after unmounting are dropped, so neither the caches nor the
            // account handler are touched then.
            if (!m_mounted)
                return;
            clearNavigationCatalog(WebSessionProfile::primary());
            clearPrimaryProfileCache();
            if (m_config.account.onAuthExpired)
                m_config.account.onAuthExpired();
        };
        c.onAccountDeleted = m_config.account.onAccountDeleted;
        c.onOpenOfflinePrestarts = m_config.screens.onOpenOfflinePrestarts;
        c.onOpenNativePrestart = m_config.screens.onOpenNativePrestart;
        c.onKioskEnrolled = m_config.account.onKioskEnrolled;
        c.onKioskStartGone = m_config.account.onKioskStartGone;
    } else {
        // Another user's session ends inside the workspace only.
        c.onAuthExpired = [this, profile] { endSession(profile, isolatedSessionExpired); };
        c.onAccountDeleted = [this, profile] { endSession(profile, isolatedAccountDeleted); };
        // A theme belongs to the session, not to the tab: one page's report sets it for all tabs
        // sharing the identifier. The tab is looked up again, and a primary one is turned away, so
        // this map holds isolated sessions' themes.
        c.onThemeChanged = [this, id](const QString& theme) {
            const TabPtr reporting = tab(id);
            if (!m_mounted || !reporting || reporting->profile.isPrimary())
                return;
            const QString session = reporting->profile.identifier();
            // State is changed only for a different theme, so pages repeating their theme cause no
            // redraw.
            if (m_sessionThemes.value(session) != theme)
                setState([&] { m_sessionThemes.insert(session, theme); });
        };
        c.onSessionError = [this, profile](const QString& message) { endSession(profile, message); };
    }
    c.onHome = m_config.screens.onHome;
    c.onPageAddress = m_config.reports.onPageAddress;
    c.onPageChanged = [this, id](const WebviewPageStatus& status) { onPageChanged(id, status); };
    c.onDesktopChromeChanged = [this, id](const DesktopWebChromeState& state) { onDesktopChromeChanged(id, state); };
    c.onPopupRequested = [this, id](const WebPopupRequest& request) { return openPopup(id, request); };
    // Left unset when the session is isolated or no map builder exists, so the page has no native
    // map to call for. The same pattern follows for notifications.
    if (profile.isPrimary() && m_config.builders.mapRequest)
        c.onOpenNativeMap = [this, id](const NativeMapTabRequest& request) {
            return openNativeMapFromWeb(id, request);
        };
    if (profile.isPrimary() && m_config.screens.onOpenNativeInbox)
        c.onOpenNativeNotifications = [this, id] { return openNativeNotificationsFromWeb(id); };
    c.onRequestUserSession = [this](const QUrl& address, const std::optional<QString>& label) {
        requestUserSession(address, label);
    };
    c.onCloseRequested = [this, id] { closeTab(id); };
    // A workspace tab without page history goes back to the tab visited before it.
    c.onBackExhausted = [this, id] { returnToPreviousContext(id); };
    return options;
}

// Ends an isolated session for all its tabs at once, because the sentence is stored under the
// session's identifier. A second call replaces the sentence. The primary session is turned away:
// its expiry has its own path in pageOptionsFor.
void WebviewShellState::endSession(const WebSessionProfile& profile, const QString& sentence)
{
    if (!m_mounted || profile.isPrimary())
        return;
    clearNavigationCatalog(profile);
    // Isolated sessions are opened without a hand-off signal on this host, so no request waits.
    setState([&] { endedSessions.insert(profile.identifier(), sentence); });
}

// Forgets what primary pages reported, so the next account does not start with the previous one's
// name, permissions or client label. The pending feedback request goes as well; otherwise a form
// asked for before the expiry could open after the next sign-in.
void WebviewShellState::clearPrimaryProfileCache()
{
    m_primaryProfile = PrimaryProfileCache{};
    m_pendingFeedbackTabId.reset();
    m_primaryCatalogGeneration.invalidate();
    m_primaryCatalogLoading = false;
    const QString primary = WebSessionProfile::primary().identifier();
    m_navigationErrors.remove(primary);
}

// Nothing means that the session has not reported a theme, which callers tell apart from a
// reported one: showMobileMenu then falls back to the shell's theme.
std::optional<QString> WebviewShellState::sessionTheme(const QString& sessionId) const
{
    if (const auto it = m_sessionThemes.constFind(sessionId); it != m_sessionThemes.constEnd())
        return *it;
    return std::nullopt;
}

// Merges a ready primary page's report into the account cache. Most fields are overwritten only
// when the page states them, so a page that leaves something out does not erase it. The result
// says whether this tab should now open the feedback form.
bool WebviewShellState::learnPrimaryAccount(const WebviewTab& t, const DesktopWebChromeState& state)
{
    if (!t.profile.isPrimary() || !state.ready)
        return false;
    // Only a positive report counts: a page without the feature does not withdraw it.
    if (state.ai && (!m_aiReportedAvailable || m_aiReportedUnavailable)) {
        m_aiReportedAvailable = true;
        m_aiReportedUnavailable = false;
    }
    PrimaryProfileCache& cache = m_primaryProfile;
    if (!state.userName.isEmpty())
        cache.userName = state.userName;
    // Taken from each ready page, including a negative value, unlike the optional fields around
    // it.
    cache.feedback = state.feedback;
    if (state.usersPermissions)
        cache.usersPermissions = state.usersPermissions;
    if (state.systemSettings)
        cache.systemSettings = state.systemSettings;
    // Three cases: yes, no and not stated. After a yes with the label "Sites", a report that
    // states nothing changes nothing, and a yes with an empty label keeps "Sites". A no clears
    // both, except on the two pages named below.
    if (state.hasClients == true) {
        cache.hasClients = true;
        if (!state.clientLabel.isEmpty())
            cache.clientLabel = state.clientLabel;
    } else if (state.hasClients == false) {
        // The profile and account-deletion pages show no client menu of their own.
        const QString path = QUrl(state.url).path();
        // Exact paths, including the closing slash; a page below one of them counts as an ordinary
        // page.
        if (path != QLatin1String("/profile/") && path != QLatin1String("/account/delete/")) {
            cache.hasClients = false;
            cache.clientLabel.clear();
        }
    }
    // The request is used up by the tab's first ready report, even if that page offers no
    // feedback, so it cannot fire on a later page.
    if (m_pendingFeedbackTabId == t.id) {
        m_pendingFeedbackTabId.reset();
        return state.feedback;
    }
    return false;
}

} // namespace vantorel
