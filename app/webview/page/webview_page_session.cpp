// The session hand-off in a page: completing the one-time sign-in exchange, confirming an
// isolated session, recognising a kiosk enrolment, and signalling expiry or deletion once.
#include "webview/page/webview_page.h"

#include "config.h"
#include "core/debug_log.h"
#include "webview/page/page_urls.h"

namespace vantorel {

// The latch is set before anything else runs, so a repeated or re-entrant call returns at once and
// the owner hears of an expiry only once. The callback comes last, after the header controls are
// cleared and the new status is reported.
void WebviewPage::fireAuthExpired()
{
    if (m_authExpired)
        return;
    m_authExpired = true;
    clearDesktopChrome();
    spawn(configureDesktopChrome());
    reportStatus();
    if (m_options.callbacks.onAuthExpired)
        m_options.callbacks.onAuthExpired();
}

// Uses its own latch, so an expiry signalled earlier does not suppress the deletion signal.
void WebviewPage::fireAccountDeleted()
{
    if (m_accountDeleted)
        return;
    m_accountDeleted = true;
    clearDesktopChrome();
    spawn(configureDesktopChrome());
    reportStatus();
    if (m_options.callbacks.onAccountDeleted)
        m_options.callbacks.onAccountDeleted();
}

// Gives true when there is nothing to exchange here or the exchange finished with the page alive,
// and false while the cookie is missing, the cookie read failed or the page moved on during a
// wait.
QCoro::Task<bool> WebviewPage::completeExchange(QUrl url, QString token)
{
    // Only a platform page past the exchange and login addresses can show that the sign-in worked;
    // a pending exchange that has failed, expired or shows an error is left alone.
    const bool applies = isWaitingForExchange() && !m_exchangeFailed && !m_authExpired && !m_errorText
        && page_urls::isPlatformUrl(url) && url.path() != QLatin1String("/app-exchange/")
        && !page_urls::isPlatformLoginUrl(url);
    if (!applies)
        co_return true;
    QPointer<WebviewPage> self(this);
    // Has to be asked after each wait: the page may have been destroyed, disposed or loaded
    // another document meanwhile. The guarded pointer is tested first because the other terms read
    // members.
    const auto stillCurrent = [&] {
        return self && !self->m_disposed && self->m_documentToken == token && self->isWaitingForExchange()
            && !self->m_exchangeFailed && !self->m_authExpired && !self->m_accountDeleted;
    };

    // 1. The exchange left its session cookie in the web view.
    std::optional<QString> cookie;
    try {
        if (m_services.readSessionCookie)
            cookie = co_await m_services.readSessionCookie();
    } catch (const std::exception&) {
        co_return false;
    }
    // 2. Without a cookie the page waits; the next load stop tries again.
    if (!stillCurrent() || !cookie || cookie->isEmpty())
        co_return false;
    // 3. The cookie is kept for the next start.
    if (m_services.backupSessionCookie)
        co_await m_services.backupSessionCookie();
    // The backup suspends too, so a load that started during it changes the document token and
    // ends this attempt before the exchange is marked done.
    if (!stillCurrent())
        co_return false;
    // 4.
    m_exchangeDone = true;
    vnLog(u"[VN-WEB]", QStringLiteral("sign-in exchange complete at %1").arg(redactUrlForLog(url)));
    if (m_options.callbacks.onSignedIn)
        m_options.callbacks.onSignedIn();
    // The sign-in callback runs owner code that may close this page, so no member may be read
    // before this test.
    if (!self || self->m_disposed)
        co_return false;
    // 5.
    m_prestarts->sessionReady();
    // 6. The page that was asked for.
    std::optional<QUrl> next;
    bool offerNative = m_options.offerNative;
    bool rewriteEntry = m_options.nativeEntry;
    if (m_pendingLink) {
        // Taking the link empties the slot, so it cannot be navigated to a second time. A pending
        // link brings its own two flags and wins over the start address, which uses the page
        // options.
        next = std::exchange(m_pendingLink, std::nullopt);
        offerNative = m_pendingOfferNative;
        rewriteEntry = m_pendingRewriteEntry;
    } else if (m_options.initialUrl) {
        next = m_options.initialUrl;
    }
    // With no address to go to, the owner is told that the token is used up and the current
    // document stays.
    if (!next) {
        if (m_options.callbacks.onTokenSpent)
            m_options.callbacks.onTokenSpent();
    } else {
        navigateOrOffer(*next, offerNative, rewriteEntry);
    }
    co_return self && !self->m_disposed;
}

// The two flags on entry keep a second load stop from starting another cookie read while one runs
// or after success.
QCoro::Task<> WebviewPage::finishIsolatedSession(QUrl url)
{
    if (m_finishingIsolated || m_isolatedEstablished)
        co_return;
    QPointer<WebviewPage> self(this);
    m_finishingIsolated = true;
    bool established = false;
    bool failed = false;
    try {
        if (!m_services.sessionCookies)
            throw std::runtime_error("This build does not support isolated user sessions.");
        const Json cookies = co_await m_services.sessionCookies(m_options.profile.identifier(), url);
        if (cookies.is_array()) {
            for (const Json& cookie : cookies) {
                const Json* name = jsonMember(cookie, "name");
                const Json* value = jsonMember(cookie, "value");
                // A cookie named "sessionid" with value "abc" establishes the session; an empty
                // string or a number as value does not.
                if (name && value && jsonString(*name) == QStringLiteral("sessionid") && value->is_string()
                    && !value->get_ref<const std::string&>().empty())
                    established = true;
            }
        }
    } catch (const std::exception&) {
        failed = true;
    }
    // The guard is tested before the in-progress flag is written, since the page may be gone after
    // the wait.
    if (!self || self->m_disposed)
        co_return;
    m_finishingIsolated = false;
    // A failure, expiry or deletion that arrived during the read stands and is not overwritten by
    // a late success.
    if (m_isolatedFailed || m_authExpired || m_accountDeleted)
        co_return;
    if (established && !failed) {
        updatePage([&] {
            m_isolatedEstablished = true;
            m_committed = true;
            m_currentUrl = url;
            m_pageMethod = QStringLiteral("GET");
        });
        if (m_options.callbacks.onSessionReady)
            m_options.callbacks.onSessionReady();
        co_return;
    }
    // A thrown read and a list without a usable cookie both end here, and the failure flag blocks
    // a later success.
    m_isolatedFailed = true;
    if (m_options.callbacks.onSessionError)
        m_options.callbacks.onSessionError(
            QStringLiteral("The platform did not establish this user session. Close these user tabs and try again."));
}

QCoro::Task<> WebviewPage::captureKioskToken(QUrl url)
{
    // Only the kiosk enrolment workspace (the one page whose owner takes an enrolment) turns the
    // device into a kiosk, and only from a kiosk page the platform served successfully.
    if (!isPrimary() || m_options.secondaryDocument || !m_options.callbacks.onKioskEnrolled)
        co_return;
    // A load without a status yet, or with one such as 302 or 404, enrols nothing.
    if (!m_mainStatus || *m_mainStatus < 200 || *m_mainStatus > 299)
        co_return;
    if (!m_services.kioskTokenFromNavigation || !m_services.storeKioskToken)
        co_return;
    const std::optional<QString> token = m_services.kioskTokenFromNavigation(url);
    // A device already in kiosk mode keeps its enrolment.
    if (!token || (m_services.kioskModeActive && m_services.kioskModeActive()))
        co_return;

    // Copied into the coroutine before the first wait, because the page may be destroyed during
    // the steps below; from there on no member is read.
    const std::function<void()> enrolled = m_options.callbacks.onKioskEnrolled;
    const auto clearSessionCookie = m_services.clearSessionCookie;
    const auto clearLoggedIn = m_services.clearLoggedIn;
    // The token is stored first: if storing throws, the human session has not been cleared.
    co_await m_services.storeKioskToken(*token);
    if (clearSessionCookie)
        co_await clearSessionCookie();
    if (clearLoggedIn)
        co_await clearLoggedIn();
    vnLog(u"[VN-KIOSK]", QStringLiteral("enrolled; human session cleared"));
    // The device is a kiosk now, whether or not this page is still shown.
    enrolled();
}

} // namespace vantorel
