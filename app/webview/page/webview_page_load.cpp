// The load events of a page: load start, progress, commit, history updates, load stop, HTTP
// errors and load errors, with the sentences the page or its owner shows. Only the main
// document's HTTP status is known to the engine, so every rule about statuses applies to the
// main document.
#include "core/isolated_text.h"
#include "webview/page/webview_page.h"

#include "config.h"
#include "core/debug_log.h"
#include "core/uuid.h"
#include "desktop/saved_tab_entry.h"
#include "webview/page/page_urls.h"

namespace vantorel {

// Starts a new document generation: whatever belonged to the previous document is dropped before
// `updatePage` shows the page as loading. about:blank leaves all of it as it was, so the running
// document's token and address survive it.
void WebviewPage::onLoadStarted(const QUrl& url)
{
    if (m_disposed)
        return;
    // 1.
    if (page_urls::isAboutBlank(url))
        return;
    // 2.
    checkBackAvailability();
    // 3. A new document.
    m_loadRunning = true;
    m_mainStatus.reset();
    m_currentUrl = url;
    m_httpError = false;
    m_pageLoaded = false;
    // Coroutines copy this token before they wait and compare it afterwards; a different value
    // tells them that their document was replaced and that they must not touch the page's state.
    m_documentToken = uuidV4();
    // Asynchronous evaluations of the previous document can no longer settle.
    const auto pending = std::exchange(m_evaluations, {});
    // The list was emptied before this loop, so an evaluation added while these settle joins the
    // new document's list and is not refused here.
    for (const PendingEvaluation& evaluation : pending)
        evaluation.settle(false, jsonText(QStringLiteral("The page changed before the script finished.")));
    clearDesktopChrome();
    // 4. A new attempt at the exchange.
    if (isWaitingForExchange() && page_urls::isExchangePath(url))
        m_exchangeFailed = false;
    // 5.
    if (m_options.callbacks.onPageAddress && page_urls::isPlatformUrl(url))
        m_options.callbacks.onPageAddress(url);
    // 6.
    updatePage([this] {
        m_loading = true;
        m_errorText.reset();
    });
    spawn(configureDesktopChrome());
}

void WebviewPage::onMainDocumentStatus(const QUrl& url, int status)
{
    Q_UNUSED(url)
    m_mainStatus = status;
}

// Replaces the method that `decideNavigation` inferred from the kind of navigation with the one
// actually requested. Outside a running load it changes nothing. `onLoadStopped` reads the result
// when it decides whether the session is ready.
void WebviewPage::onMainDocumentMethod(const QUrl& url, const QString& method)
{
    Q_UNUSED(url)
    // The request that brought the running document; a redirect's request comes last, so a
    // form posted and redirected to a page ends as that page's GET.
    if (m_loadRunning)
        m_pageMethod = method.toUpper();
}

void WebviewPage::onProgress(int progress)
{
    if (m_disposed)
        return;
    const bool loading = progress < 100;
    // Only crossing 100 matters: with `m_loading` true, 30 and 60 return here, and 100 goes on to
    // end the loading state.
    if (loading == m_loading)
        return;
    updatePage([&] { m_loading = loading; });
    // `m_pageLoaded` is set only at the end of `onLoadStopped`, so a load that reaches 100 before
    // that merely schedules the configuration, and the install is left to that last step.
    if (!loading && m_pageLoaded)
        spawn(installDesktopChrome());
    else
        scheduleDesktopChromeConfiguration();
}

void WebviewPage::onPageCommitted(const QUrl& url)
{
    checkBackAvailability();
    if (m_disposed || url.isEmpty() || page_urls::isAboutBlank(url))
        return;
    updatePage([&] {
        // From the first commit on, the page counts as showing a document: a popup is no longer
        // fresh, and plain map links and the notification hub may open natively.
        m_committed = true;
        m_currentUrl = url;
    });
}

// An address change within the session history: the document token, loading state and errors stay,
// and only the address and the desktop chrome follow.
void WebviewPage::onHistoryUpdated(const QUrl& url)
{
    checkBackAvailability();
    if (m_disposed || url.isEmpty() || page_urls::isAboutBlank(url))
        return;
    const std::optional<QUrl> previous = m_currentUrl;
    updatePage([&] { m_currentUrl = url; });
    // An empty `previous` also counts as different, so the first address a page gets refreshes the
    // chrome too; a repeated address does not.
    if (previous != url) {
        clearDesktopChrome();
        scheduleDesktopChromeConfiguration();
    }
}

// Settles the state of a finished load in steps that may wait. `url` is taken by value so that it
// lives in the coroutine across suspensions, and `self` turns null if the page is destroyed
// meanwhile. After a wait, the page and, where the document matters, its token are checked again.
QCoro::Task<> WebviewPage::onLoadStopped(QUrl url)
{
    QPointer<WebviewPage> self(this);
    // 1.
    checkBackAvailability();
    m_loadRunning = false;
    vnLog(u"[VN-WEB]", QStringLiteral("loadStop %1").arg(redactUrlForLog(url)));
    // 2.
    if (page_urls::isAboutBlank(url))
        co_return;
    // 3.
    if (page_urls::isAccountDeletedUrl(url)) {
        fireAccountDeleted();
        co_return;
    }
    // 4.
    const QString token = m_documentToken;
    // The one-time pass that lets a pre-start link load in the web ends here if `decideNavigation`
    // has not already used it up.
    if (m_webFallback && *m_webFallback == url)
        m_webFallback.reset();
    co_await captureKioskToken(url);
    // 5.
    if (!self || self->m_disposed || self->m_documentToken != token)
        co_return;
    // 6.
    updatePage([this] { m_loading = false; });
    // 7. Another session or a single document that arrived at a sign-in page lost its session.
    if ((!isPrimary() || m_options.secondaryDocument)
        && (page_urls::isPrimaryAuthenticationUrl(url) || page_urls::isPlatformLoginUrl(url))) {
        fireAuthExpired();
        co_return;
    }
    // 8. An isolated session is confirmed by its session cookie.
    const bool confirmIsolated = !isPrimary() && m_options.initialRequest && !m_isolatedEstablished && !m_isolatedFailed
        && !m_authExpired && !m_accountDeleted && !m_httpError && !m_errorText && isSaveableTabUrl(url)
        && url.path() != m_options.initialRequest->url.path();
    // The path must differ from the initial request's, since staying there means the sign-in has
    // not moved on. With an initial path of /a, landing on /a?x=1 does not qualify, as the query
    // is not part of the path, while /b does.
    if (confirmIsolated) {
        co_await finishIsolatedSession(url);
        if (!self || self->m_disposed || self->m_documentToken != token)
            co_return;
    } else if (!m_errorText) {
        // 9.
        updatePage([&] {
            m_currentUrl = url;
            m_committed = true;
        });
    }
    // 10.
    spawn(installBackgroundWatcher());
    // 11.
    if (isPrimary() && m_services.backupSessionCookie)
        spawn([](std::function<QCoro::Task<bool>()> backup) -> QCoro::Task<> {
            // The function is a parameter, not a capture: parameters are kept in the coroutine,
            // whereas captures would be gone with the temporary lambda at the first suspension.
            co_await backup();
        }(m_services.backupSessionCookie));
    // 12. The sign-in exchange completes on the first platform page after it.
    const bool completes = co_await completeExchange(url, token);
    if (!self || self->m_disposed || !completes)
        co_return;
    // 13.
    if (isPrimary() && !isWaitingForExchange() && !m_exchangeFailed && !m_authExpired && !m_accountDeleted
        && !m_httpError && !m_errorText && isSaveableTabUrl(url) && m_pageMethod == QLatin1String("GET")) {
        // A form answered directly leaves the method at POST and does not get here; one redirected
        // to a page ends as GET and does.
        if (m_options.callbacks.onSessionReady)
            m_options.callbacks.onSessionReady();
    }
    // 14.
    if (self && !self->m_disposed && m_documentToken == token && m_currentUrl == url) {
        // The address is compared as well as the token, because a history update during the waits
        // changes the address but not the token.
        m_pageLoaded = true;
        co_await installDesktopChrome();
    }
}

void WebviewPage::onHttpError(const QUrl& url, int status)
{
    if (m_disposed)
        return;
    // 1.
    vnLog(u"[VN-WEB]", QStringLiteral("httpError %1 %2").arg(status).arg(redactUrlForLog(url)));
    // 2. The owner may end this page in answer.
    const QPointer<WebviewPage> self(this);
    if (m_options.secondaryDocument && status == 401 && page_urls::isPlatformUrl(url))
        fireAuthExpired();
    if (!self || status < 400)
        return;
    // 3.
    m_httpError = true;
    m_pageLoaded = false;
    clearDesktopChrome();
    spawn(configureDesktopChrome());
    // 4.
    if (isWaitingForExchange())
        m_exchangeFailed = true;
    // 5.
    if (isPrimary()) {
        if (m_options.callbacks.onSessionError)
            m_options.callbacks.onSessionError(QStringLiteral(
                "Your account page could not finish loading. Open your account page and try this set again."));
    } else if (m_options.initialRequest && !m_isolatedEstablished) {
        // 6.
        m_isolatedFailed = true;
        // Marks the session as ended without calling `fireAuthExpired`; a later `onLoadError` then
        // stops before it puts its own error text on the page.
        m_authExpired = true;
        if (m_options.callbacks.onSessionError) {
            const QString label = isolatedText(m_options.profile.label());
            // Below 500 the link itself is blamed, from 500 on the platform: 404 gives the first
            // sentence, 503 the second.
            m_options.callbacks.onSessionError(
                status < 500
                    ? QStringLiteral("The sign-in link for %1 expired or was rejected. Close these tabs and open "
                                     "the user again from your own Users page.")
                          .arg(label)
                    : QStringLiteral("The platform could not finish signing in as %1. Close these tabs and try "
                                     "opening the user again.")
                          .arg(label));
        }
        return;
    }
    // 7. A kiosk start page answering 410: the kiosk's token is dead. The owner decides whether
    // it is this screen's own start page.
    const bool kioskStart = m_services.kioskTokenFromNavigation && m_services.kioskTokenFromNavigation(url);
    if (status == 410 && (kioskStart || (m_options.initialUrl && url.toString() == m_options.initialUrl->toString()))) {
        vnLog(u"[VN-KIOSK]", QStringLiteral("start URL 410 — token is dead"));
        // A 410 that matched only through the initial address is logged and goes no further; the
        // owner hears of it only for a kiosk address in the primary session's ordinary pages.
        if (kioskStart && isPrimary() && !m_options.secondaryDocument && m_options.callbacks.onKioskStartGone)
            m_options.callbacks.onKioskStartGone(url);
        return;
    }
    // 8. The exchange refused the token.
    if (status == 400 && page_urls::isExchangePath(url)) {
        vnLog(u"[VN-WEB]", QStringLiteral("authExpired <- exchange 400"));
        fireAuthExpired();
    }
}

void WebviewPage::onLoadError(const QUrl& url, const QString& type, const QString& description)
{
    if (m_disposed)
        return;
    m_loadRunning = false;
    // 1.
    vnLog(u"[VN-WEB]", QStringLiteral("loadError %1 %2").arg(type, redactUrlForLog(url)));
    // 3. (only the main document's failures are reported)
    m_webFallback.reset();
    if (isWaitingForExchange())
        m_exchangeFailed = true;
    // 4.
    if (isPrimary()) {
        if (m_options.callbacks.onSessionError)
            m_options.callbacks.onSessionError(QStringLiteral(
                "Your account page could not finish loading. Check your connection and open the saved set again."));
    } else if (m_options.initialRequest && !m_isolatedEstablished) {
        // 5.
        m_isolatedFailed = true;
        // Unlike the HTTP error case, `m_authExpired` stays untouched, so the page goes on to show
        // its own error text as well.
        if (m_options.callbacks.onSessionError)
            m_options.callbacks.onSessionError(
                QStringLiteral("Could not finish signing in. Check your connection and try opening this user again."));
    }
    // 6.
    if (m_accountDeleted || m_authExpired)
        return;
    // 7.
    updatePage([&] {
        m_loading = false;
        // A description of only spaces counts as empty and gets the general sentence; any other is
        // shown unchanged.
        m_errorText = description.trimmed().isEmpty() ? QStringLiteral("Could not load this page. Please try again.")
                                                      : description;
    });
    m_pageLoaded = false;
    clearDesktopChrome();
    spawn(configureDesktopChrome());
}

} // namespace vantorel
