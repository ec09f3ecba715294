// Web workspace: the platform's navigation catalogue per web session, read from a page of the
// session (or over HTTP for the primary session when no page can be read).

#include "webview/webview_shell_state.h"

#include "core/debug_log.h"

namespace vantorel {

namespace {

// Page and HTTP failures give the user this same sentence; the log gets only the exception's type
// name.
const QString catalogueError = QStringLiteral("Could not load your pages. Please try again.");

// The free names isProbe, expectedUrl and expectedDocument are the argument keys passed by
// loadNavigationCatalog and must match them. A probe is tied to the exact address, another page to
// its document id; on a mismatch the script throws rather than return the catalogue of a page that
// has since navigated.
const QString readSnippet = QStringLiteral(
    "const catalog = window.__vantorelNavigationCatalog;\n"
    "const ok = catalog && (isProbe ? window.location.href === expectedUrl\n"
    "                               : window.__vantorelDesktopChrome?.documentId === expectedDocument);\n"
    "if (!ok) throw new Error('Navigation is unavailable for this document');\n"
    "return await catalog.read();\n");

} // namespace

// No value means that no failure is recorded, not that a catalogue has been loaded.
std::optional<QString> WebviewShellState::navigationCatalogError(const QString& sessionId) const
{
    if (const auto it = m_navigationErrors.constFind(sessionId); it != m_navigationErrors.constEnd())
        return *it;
    return std::nullopt;
}

bool WebviewShellState::canReadNavigationCatalog(const WebviewTab& t) const
{
    // The mobile menu may read through a document tab that is not in m_tabs, so it is accepted as
    // well.
    const bool listed = std::any_of(m_tabs.begin(), m_tabs.end(), [&](const TabPtr& p) { return p.get() == &t; })
        || (m_mobileMenuRequest && m_mobileMenuRequest->documentTab.get() == &t);
    return t.open && listed && t.chromeState.ready && t.page && t.page->canUseDesktopChrome()
        && !sessionEnded(t.profile);
}

// A stored reader counts only while its tab can still be read and has the same generation. A stale
// entry therefore does not block a new read.
bool WebviewShellState::hasNavigationReader(const QString& sessionId) const
{
    const auto it = m_navigationReaders.constFind(sessionId);
    if (it == m_navigationReaders.constEnd())
        return false;
    const TabPtr t = navigationSource(it->first);
    return t && canReadNavigationCatalog(*t) && t->readingCatalog && t->generation == it->second;
}

// Reads the catalogue through a tab's page, one reader per session. The result is stored only if
// tab, page, document and reader are all unchanged after the wait.
QCoro::Task<> WebviewShellState::loadNavigationCatalog(QString tabId)
{
    const TabPtr t = navigationSource(tabId);
    if (!t || !m_services.readNavigationCatalog || !canReadNavigationCatalog(*t)
        || hasNavigationReader(t->profile.identifier()) || !t->page->hasWebView())
        co_return;
    const QString session = t->profile.identifier();
    // The number ties the answer to this read. If it becomes 5 and clearNavigationCatalog raises
    // it to 6, a new read stores 7; the late answer of read 5 then matches neither the tab nor the
    // reader entry and is dropped.
    const quint64 generation = ++t->generation;
    m_navigationReaders.insert(session, {tabId, generation});
    t->readingCatalog = true;

    WebPageHost* const page = t->page.get();
    const quint64 serial = page->webViewSerial();
    const QString token = page->documentToken();
    const QString documentId = t->chromeState.documentId;
    const std::optional<QUrl> url = page->currentUrl();
    const std::shared_ptr<bool> alive = m_alive;

    std::optional<Json> catalogue;
    try {
        Json arguments{{"expectedDocument", documentId.toStdString()},
                       {"expectedUrl", url ? url->toString().toStdString() : std::string()},
                       {"isProbe", false}};
        QCoro::Task<Json> reading = page->evaluateAsync(readSnippet, std::move(arguments), catalogueReadTimeout);
        Json value = co_await std::move(reading);
        if (!*alive)
            co_return;
        // A null answer is thrown so that it takes the same path as a script failure and leaves
        // `catalogue` empty.
        if (value.is_null())
            throw WebPageScriptException("Navigation catalogue unavailable.");
        catalogue = m_services.readNavigationCatalog(value);
    } catch (const std::exception& error) {
        if (!*alive)
            co_return;
        vnLog(u"[VN-NAV]", QStringLiteral("catalogue read failed (") + exceptionTypeName(error) + QLatin1Char(')'));
    }

    const TabPtr now = navigationSource(tabId);
    const auto reader = m_navigationReaders.constFind(session);
    const bool readerIsThis =
        reader != m_navigationReaders.constEnd() && reader->first == tabId && reader->second == generation;
    // Order matters: the page pointers are compared before anything is called through `page`,
    // which may have been replaced during the wait.
    const bool current = m_mounted && now && now == t && canReadNavigationCatalog(*now) && readerIsThis
        && now->generation == generation && now->page.get() == page && page->webViewSerial() == serial
        && page->documentToken() == token && page->currentUrl() == url && now->chromeState.documentId == documentId;
    if (current) {
        if (catalogue) {
            m_navigationCatalogs.insert(session, *catalogue);
            m_navigationErrors.remove(session);
            if (t->profile.isPrimary()) {
                // Invalidating the HTTP generation keeps a slower HTTP answer from overwriting the
                // catalogue just read from the page.
                m_primaryCatalogGeneration.invalidate();
                m_primaryCatalogLoading = false;
            }
        } else {
            if (t->profile.isPrimary())
                m_primaryCatalogLoading = false;
            // Only the error is recorded; a catalogue loaded earlier stays in place.
            m_navigationErrors.insert(session, catalogueError);
        }
        settleMobileMenu(session, catalogue ? std::nullopt : std::optional<QString>(catalogueError));
    }
    // The reader is released even when the result was dropped, say after a navigation; otherwise
    // hasNavigationReader could go on blocking new reads. A newer reader's entry is left alone.
    if (readerIsThis) {
        m_navigationReaders.remove(session);
        if (now)
            now->readingCatalog = false;
    }
    if (current)
        setState();
}

// Forgets what is known about a session and makes reads under way stale by raising the generation
// of each of its tabs. Dropping the attempted mark lets ensureDesktopSidebarCatalog load again.
void WebviewShellState::clearNavigationCatalog(const WebSessionProfile& profile)
{
    const QString session = profile.identifier();
    m_navigationCatalogs.remove(session);
    m_navigationReaders.remove(session);
    for (const TabPtr& t : m_tabs)
        if (t->profile.identifier() == session) {
            ++t->generation;
            t->readingCatalog = false;
        }
    m_navigationErrors.remove(session);
    m_attemptedSessions.remove(session);
    if (profile.isPrimary()) {
        m_primaryCatalogGeneration.invalidate();
        m_primaryCatalogLoading = false;
    }
    // A menu still loading would wait for an answer that is now dropped, so it is ended with the
    // error.
    if (m_mobileMenuRequest && m_mobileMenuRequest->profile.identifier() == session && m_mobileMenuRequest->loading)
        finishMobileMenu(m_mobileMenuRequest, catalogueError);
    bool shown = false;
    for (const auto& [viewId, controller] : m_layouts) {
        const std::optional<QString> id = controller->focusedPane().selected;
        const TabPtr t = id ? tab(*id) : nullptr;
        if (t && t->profile.identifier() == session && desktopNativeSidebarVisibleIn(viewId, t.get()))
            shown = true;
    }
    // The reload waits for a frame and happens only if a window shows this session's sidebar.
    // `profile` is captured by copy because the caller's reference may not last that long.
    if (shown)
        afterFrame([this, profile] {
            if (m_mounted)
                ensureDesktopSidebarCatalog(profile);
        });
}

// Loads a session's catalogue unless it is cached, being read or already tried. `force` skips the
// cached and tried checks, but not the one for a running read.
void WebviewShellState::ensureDesktopSidebarCatalog(const WebSessionProfile& profile, bool force)
{
    const QString session = profile.identifier();
    if (!m_mounted || !m_config.workspaceActive || sessionEnded(profile))
        return;
    if (!force && m_navigationCatalogs.contains(session))
        return;
    if (hasNavigationReader(session) || (profile.isPrimary() && m_primaryCatalogLoading))
        return;
    // One attempt per session, so a failed load is not repeated each time the sidebar asks.
    if (!force && m_attemptedSessions.contains(session))
        return;
    for (const TabPtr& t : m_tabs)
        if (t->profile.identifier() == session && canReadNavigationCatalog(*t)) {
            m_attemptedSessions.insert(session);
            m_navigationErrors.remove(session);
            loadNavigationCatalog(t->id);
            return;
        }
    // An isolated session without a readable page loads nothing.
    if (!profile.isPrimary() || !m_services.loadPrimaryCatalogOverHttp || !m_services.readNavigationCatalog)
        return;
    m_attemptedSessions.insert(session);
    // Taking a new token makes an earlier HTTP load stale, so only the latest one may store its
    // result.
    const Generation::Token generation = m_primaryCatalogGeneration.next();
    setState([&] {
        m_primaryCatalogLoading = true;
        m_navigationErrors.remove(session);
    });
    loadPrimaryCatalogOverHttp(generation);
}

QCoro::Task<> WebviewShellState::loadPrimaryCatalogOverHttp(Generation::Token generation)
{
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<Json> catalogue;
    try {
        QCoro::Task<Json> loading = m_services.loadPrimaryCatalogOverHttp();
        Json document = co_await std::move(loading);
        if (!*alive)
            co_return;
        catalogue = m_services.readNavigationCatalog(document);
    } catch (const std::exception& error) {
        if (!*alive)
            co_return;
        vnLog(u"[VN-NAV]", QStringLiteral("catalogue load failed (") + exceptionTypeName(error) + QLatin1Char(')'));
    }
    const QString primary = WebSessionProfile::primary().identifier();
    // A load that has been overtaken leaves the loading flag alone, since the flag may belong to a
    // newer load.
    if (!m_mounted || !generation.isCurrent())
        co_return;
    if (catalogue && sessionEnded(WebSessionProfile::primary()))
        co_return;
    setState([&] {
        m_primaryCatalogLoading = false;
        if (catalogue) {
            m_navigationErrors.remove(primary);
            m_navigationCatalogs.insert(primary, *catalogue);
        } else {
            m_navigationErrors.insert(primary, catalogueError);
        }
    });
}

} // namespace vantorel
