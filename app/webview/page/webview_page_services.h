#pragma once

#include "core/json.h"
#include "prestart/ui/prestart_theme.h"
#include "webview/page/web_view.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;

namespace vantorel {

class Clock;
class RouteStack;
class UrlLauncher;
class WebViewCookieStore;

/// Makes the web views of pages; popups attach to the window their opener asked for.
class WebViewProvider
{
public:
    virtual ~WebViewProvider() = default;

    /// A new web view, or the one made for the popup window `windowId` when given (null when
    /// that window is gone).
    virtual std::unique_ptr<WebView> create(const WebViewSetup& setup, std::optional<int> windowId) = 0;
    /// Registers the window `opener` is asking for while it asks; returns its id.
    virtual int beginPopup(WebView& opener, const WebViewSetup& setup) = 0;
    /// The owner answered the popup request: an accepted window that no page took yet is kept
    /// until a page takes it or it is discarded.
    virtual void endPopup(int windowId, bool accepted) = 0;
    /// The engine's own user agent for pages of `profile`.
    virtual QString engineUserAgent(const WebSessionProfile& profile) = 0;
    /// Puts the agent a page resolved into effect for its session (empty: the engine's own).
    virtual void applyUserAgent(const WebSessionProfile& profile, const QString& agent) = 0;
};

/// The app's services a page host uses, each owned elsewhere. An absent function switches the
/// feature behind it off.
struct WebviewPageServices
{
    Clock* clock = nullptr;
    WebViewProvider* views = nullptr;
    /// Builds the page's view; none in headless tests.
    QQmlEngine* engine = nullptr;
    /// Where external links go.
    UrlLauncher* launcher = nullptr;
    /// The primary session's cookies (their names are logged before an expiry).
    WebViewCookieStore* cookies = nullptr;
    /// The stack the code scanner screen opens on.
    RouteStack* routes = nullptr;

    // The sign-in gate.
    std::function<QCoro::Task<bool>()> backupSessionCookie;
    std::function<QCoro::Task<std::optional<QString>>()> readSessionCookie;
    std::function<QCoro::Task<>()> clearSessionCookie;
    std::function<QCoro::Task<>()> clearLoggedIn;

    // The wallpaper and theme cache: a fetched file (or none), and the theme kept for the next start.
    std::function<QCoro::Task<std::optional<QString>>(QUrl)> ensureWallpaper;
    std::function<QCoro::Task<>(VNTheme)> rememberTheme;

    // Kiosk enrolment.
    std::function<std::optional<QString>(const QUrl&)> kioskTokenFromNavigation;
    std::function<QCoro::Task<>(QString)> storeKioskToken;
    std::function<bool()> kioskModeActive;

    /// The navigation catalogue script for the platform origin, run after the desktop chrome.
    std::function<QString(const QString& origin)> navigationCatalogScript;
    /// The cookies of an isolated session ("name" and "value" maps) for an address; fails when
    /// the host offers no isolated sessions.
    std::function<QCoro::Task<Json>(QString sessionId, QUrl address)> sessionCookies;
};

} // namespace vantorel
