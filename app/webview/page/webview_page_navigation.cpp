// The navigation policy of a page: where each navigation goes (stays in the page, opens a
// native screen, leaves for the system's handler, or ends the session). The web engine asks
// synchronously, so a decision that must wait cancels the navigation and loads it again when
// the answer is "stay in the web".
#include "webview/page/webview_page.h"

#include "config.h"
#include "core/debug_log.h"
#include "desktop/native_tab_requests.h"
#include "desktop/saved_tab_entry.h"
#include "platform/url_launcher.h"
#include "platform/web_view_cookie_store.h"
#include "webview/isolated_sessions.h"
#include "webview/native_map_link.h"
#include "webview/page/page_urls.h"

#include <QStringList>

#include <chrono>

namespace vantorel {

using namespace std::chrono_literals;

namespace {

constexpr auto sessionCheckTimeout = 5000ms;

/// Asks the page's own session who is signed in; nothing unless the platform answers OK from
/// its own origin without a redirect.
const char* const sessionCheckBody = R"(
try {
  const response = await fetch('/app-session/', {
    credentials: 'same-origin', cache: 'no-store', redirect: 'error',
    headers: { 'Accept': 'application/json' }
  });
  if (!response.ok || response.redirected) return null;
  if (new URL(response.url, location.href).origin !== location.origin) return null;
  const session = await response.json();
  if (!session || typeof session !== 'object') return null;
  return { url: location.href, website_user_id: session.website_user_id, is_isolated: session.is_isolated };
} catch (error) {
  return null;
}
)";

} // namespace

void WebviewPage::decideNavigation(WebNavigation* navigation)
{
    if (m_disposed || !navigation)
        return;
    const QUrl url = navigation->url();
    if (url.isEmpty())
        return;

    // 1. Another session reaching the primary sign-in pages has lost its own session.
    if (!isPrimary() && page_urls::isPrimaryAuthenticationUrl(url)) {
        fireAuthExpired();
        discardUnusedPopup();
        navigation->cancel();
        return;
    }
    // 2. Signing in as another user opens that user's own session.
    if ((m_options.embedded || m_options.secondaryDocument) && isIsolatedSwitchUrl(url)) {
        if (m_options.callbacks.onRequestUserSession)
            m_options.callbacks.onRequestUserSession(url, std::nullopt);
        discardUnusedPopup();
        navigation->cancel();
        return;
    }
    // 3. A single document never signs in or out.
    if (m_options.secondaryDocument && (page_urls::isPrimaryAuthenticationUrl(url) || page_urls::isSignOutUrl(url))) {
        navigation->cancel();
        return;
    }
    // 4.
    if (page_urls::isAboutBlank(url))
        return;

    // 5. The main document, and its method as far as the engine tells it.
    const bool freshPopup = isPopup() && !m_committed;
    const bool main = navigation->isMainFrame();
    QString method = QStringLiteral("GET");
    if (navigation->kind() == WebNavigation::Kind::Form)
        method = QStringLiteral("POST");
    else if (freshPopup && m_options.initialNavigationMethod && !m_options.initialNavigationMethod->isEmpty())
        method = m_options.initialNavigationMethod->toUpper();
    const bool mainGet = main && method == QLatin1String("GET");

    // 6. The notification hub opens natively once the page's own session confirms the account.
    if (mainGet && m_notificationsBypass && *m_notificationsBypass == url) {
        m_notificationsBypass.reset();
    } else if (mainGet && canOpenNativeNotifications()
               && page_urls::isNativeNotificationsEntry(url.toString(QUrl::FullyEncoded),
                                                        QUrl(VantorelConfig::platformOrigin()))) {
        navigation->cancel();
        spawn(openNativeNotificationsOrLoad(url));
        return;
    }
    // 7. Map links open the native map.
    if (mainGet && openNativeMapUrl(url)) {
        discardUnusedPopup();
        navigation->cancel();
        return;
    }
    // 8. Everything off the platform.
    if (!page_urls::isPlatformUrl(url)) {
        const QString scheme = url.scheme();
        if (!main
            && (scheme == QLatin1String("about") || scheme == QLatin1String("blob") || scheme == QLatin1String("data")))
            return;
        navigation->cancel();
        if (main && navigation->isUserStarted() && UrlLauncher::isLaunchable(url))
            leaveForExternalApplication(*navigation);
        else
            vnLog(u"[VN-WEB]", QStringLiteral("navigation off the platform blocked: %1").arg(redactUrlForLog(url)));
        discardUnusedPopup();
        return;
    }
    if (main) {
        // 9.
        if (page_urls::isAppHomeUrl(url)) {
            if (m_options.callbacks.onHome)
                m_options.callbacks.onHome();
            discardUnusedPopup();
            navigation->cancel();
            return;
        }
        // 10.
        if (isPrimary() && page_urls::isOfflinePrestartUrl(url)) {
            if (m_options.callbacks.onOpenOfflinePrestarts)
                m_options.callbacks.onOpenOfflinePrestarts();
            discardUnusedPopup();
            navigation->cancel();
            return;
        }
        // 11.
        if (page_urls::isAccountDeletedUrl(url)) {
            fireAccountDeleted();
            discardUnusedPopup();
            navigation->cancel();
            return;
        }
        // 12.
        if (page_urls::isPlatformLoginUrl(url)) {
            vnLog(u"[VN-WEB]", QStringLiteral("authExpired <- login url %1").arg(redactUrlForLog(url)));
            discardUnusedPopup();
            navigation->cancel();
            spawn(dumpCookiesThenExpire(url));
            return;
        }
        // 13. Pre-start links are offered to the native screens first.
        if (!isWaitingForExchange() && m_options.callbacks.onOpenNativePrestart) {
            if (m_webFallback && *m_webFallback == url) {
                m_webFallback.reset();
            } else if (m_prestarts->offer(url)) {
                navigation->cancel();
                return;
            }
        }
        // 14.
        m_pageMethod = method;
        return;
    }
    // 15. A frame of the page within the platform.
}

void WebviewPage::leaveForExternalApplication(const WebNavigation& navigation)
{
    const QUrl url = navigation.url();
    if (!m_services.launcher || !m_services.launcher->launch(url))
        vnLog(u"[VN-WEB]", QStringLiteral("external link failed: %1").arg(redactUrlForLog(url)));
}

bool WebviewPage::canOpenNativeNotifications() const
{
    if (m_disposed || !isPrimary() || m_options.secondaryDocument || !m_options.workspaceActive)
        return false;
    if (m_loading || !m_committed || isWaitingForExchange() || m_exchangeFailed)
        return false;
    if (m_authExpired || m_accountDeleted || m_httpError || m_errorText)
        return false;
    if (!m_currentUrl || !page_urls::isPlatformUrl(*m_currentUrl) || !isSaveableTabUrl(*m_currentUrl))
        return false;
    return bool(m_options.callbacks.onOpenNativeNotifications) && m_options.websiteUserId.value_or(0) > 0 && m_view;
}

QCoro::Task<> WebviewPage::openNativeNotificationsOrLoad(QUrl address)
{
    QPointer<WebviewPage> self(this);
    const quint64 serial = m_viewSerial;
    const std::optional<QUrl> current = m_currentUrl;
    const QString token = m_documentToken;
    const std::optional<qint64> userId = m_options.websiteUserId;

    bool opened = false;
    try {
        const Json answer =
            co_await evaluateAsync(QString::fromLatin1(sessionCheckBody), Json::object(), sessionCheckTimeout);
        if (!self)
            co_return;
        const bool unchanged = canOpenNativeNotifications() && serial == m_viewSerial && current == m_currentUrl
            && token == m_documentToken && userId == m_options.websiteUserId;
        const Json* url = jsonMember(answer, "url");
        const Json* user = jsonMember(answer, "website_user_id");
        const Json* isolated = jsonMember(answer, "is_isolated");
        const bool sameAccount = answer.is_object() && url && current
            && jsonString(*url) == current->toString(QUrl::FullyEncoded) && user && userId
            && jsonInt64(*user) == *userId && isolated && jsonBool(*isolated) == false;
        if (unchanged && sameAccount)
            opened = m_options.callbacks.onOpenNativeNotifications();
    } catch (const std::exception&) {
        opened = false;
    }
    if (!self || self->m_disposed)
        co_return;
    if (opened) {
        discardUnusedPopup();
        co_return;
    }
    // The link stays in the web.
    if (serial == m_viewSerial && m_view) {
        m_notificationsBypass = address;
        m_view->load(address, false);
    }
}

bool WebviewPage::openNativeMapUrl(const QUrl& address)
{
    if (m_disposed || !isPrimary() || isWaitingForExchange() || m_exchangeFailed)
        return false;
    if (m_authExpired || m_accountDeleted || m_httpError || m_errorText || !m_options.callbacks.onOpenNativeMap)
        return false;
    const std::optional<NativeMapTabRequest> request = nativeMapRequestFor(address);
    return request && m_options.callbacks.onOpenNativeMap(*request);
}

std::optional<NativeMapTabRequest> WebviewPage::nativeMapRequestFor(const QUrl& address) const
{
    if (auto request = nativeMapRequestFromWebUrl(address, QUrl(VantorelConfig::platformOrigin())))
        return request;
    // The plain live map, only once the page shows a document: a tab's first document that is
    // the map loads in the web.
    if (m_committed && page_urls::isPlainMapUrl(address))
        return NativeMapTabRequest{};
    return std::nullopt;
}

QCoro::Task<> WebviewPage::dumpCookiesThenExpire(QUrl address)
{
    Q_UNUSED(address)
    QPointer<WebviewPage> self(this);
    if (isPrimary())
        co_await dumpCookies(QStringLiteral("at authExpired"));
    if (self && !self->m_disposed)
        self->fireAuthExpired();
}

QCoro::Task<> WebviewPage::dumpCookies(QString moment)
{
    if (!m_services.cookies)
        co_return;
    try {
        const QList<WebCookie> cookies =
            co_await m_services.cookies->list(QUrl(VantorelConfig::platformOrigin() + QLatin1Char('/')));
        QStringList names;
        for (const WebCookie& cookie : cookies)
            names.append(QStringLiteral("%1(domain=%2)").arg(cookie.name, cookie.domain));
        vnLog(u"[VN-COOKIE]",
              QStringLiteral("%1: %2 -> %3").arg(moment).arg(cookies.size()).arg(names.join(QStringLiteral(", "))));
    } catch (const std::exception& error) {
        vnLog(u"[VN-COOKIE]", QStringLiteral("%1: failed %2").arg(moment, exceptionTypeName(error)));
    }
}

} // namespace vantorel
