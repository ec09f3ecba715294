#pragma once

#include "core/json.h"
#include "vantorel_version.h"
#include "webview/web_session_profile.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRgb>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace vantorel {

class NativeMapTabRequest;

/// A first request that a page loads instead of a plain GET of its start address.
struct WebPageRequest
{
    QUrl url;
    QByteArray method = "GET";
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    friend bool operator==(const WebPageRequest&, const WebPageRequest&) = default;
};

/// What a page reports to the workspace after every change of what it shows.
struct WebviewPageStatus
{
    QString title = QStringLiteral("Platform");
    bool loading = true;
    /// The colour of the page's top edge; white while the page shows a load failure.
    QRgb topColour = 0xFF000000;
    /// The last load failed and the page shows its error.
    bool failed = false;
    std::optional<QUrl> url;
    /// A GET document is shown, not loading, without a failure, an HTTP error, an expired
    /// session or a deleted account.
    bool reopenable = false;
    bool canGoBack = false;

    /// Not failed and the luminance of the top colour is below 0.5.
    bool isDark() const;

    friend bool operator==(const WebviewPageStatus&, const WebviewPageStatus&) = default;
};

/// Relative luminance (0 to 1) of an opaque sRGB colour.
double colourLuminance(QRgb colour);

/// A validated snapshot of the header controls a platform page offers; the page side builds
/// it from the page's messages, the workspace draws its title bar and sidebar from it.
struct DesktopWebChromeState
{
    bool ready = false;
    bool ai = false;
    bool notifications = false;
    bool account = false;
    bool navigation = false;
    bool feedback = false;
    std::optional<bool> usersPermissions;
    std::optional<bool> systemSettings;
    std::optional<bool> hasClients;
    QString clientLabel;
    QString userName;
    int notificationCount = 0;
    QString documentId;
    QString url;
    std::optional<QRgb> topColour;
    QString activeMenu;

    friend bool operator==(const DesktopWebChromeState&, const DesktopWebChromeState&) = default;
};

/// The actions the workspace asks a page to perform from its header.
enum class DesktopWebChromeAction {
    Ai,
    Notifications,
    Account,
    Navigation,
    Feedback
};

/// A page's request for a new window (a popup).
struct WebPopupRequest
{
    std::optional<QUrl> url;
    /// Upper-case HTTP method of the popup's first navigation; empty counts as "GET".
    QString method;
    /// Names the new window; a page host built with this windowId attaches to it.
    int windowId = 0;
};

/// Callbacks from one page into its owner; an absent one is skipped where it would be called.
struct WebPageCallbacks
{
    std::function<void()> onTokenSpent;
    std::function<void()> onSignedIn;
    std::function<void()> onAuthExpired;
    std::function<void()> onAccountDeleted;
    std::function<void()> onOpenOfflinePrestarts;
    /// Opens a pre-start link natively; true when it was handled.
    std::function<QCoro::Task<bool>(const QUrl& prestartLink)> onOpenNativePrestart;
    std::function<void()> onHome;
    std::function<void()> onKioskEnrolled;
    /// A kiosk start page answered 410 in the main frame; the address is the page's.
    std::function<void(const QUrl&)> onKioskStartGone;
    std::function<void(const QUrl&)> onPageAddress;

    std::function<void()> onFocused;
    std::function<void(const DesktopWebChromeState&)> onDesktopChromeChanged;
    std::function<void(const WebviewPageStatus&)> onPageChanged;
    /// True when the owner took the popup.
    std::function<bool(const WebPopupRequest&)> onPopupRequested;
    std::function<bool(const NativeMapTabRequest&)> onOpenNativeMap;
    std::function<bool()> onOpenNativeNotifications;
    std::function<void()> onCloseRequested;
    std::function<void()> onBackExhausted;
    /// A page of another session reported its theme ("light", "dark" or "glass").
    std::function<void(const QString& theme)> onThemeChanged;
    std::function<void(const QUrl&, const std::optional<QString>& label)> onRequestUserSession;
    std::function<void(const QString& message)> onSessionError;
    std::function<void()> onSessionReady;
};

/// Everything a page host is built from: the page's own inputs and the workspace options
/// that apply to its tab.
struct WebPageHostOptions
{
    /// The page lives in the workspace: page scripts, header controls and popups.
    bool embedded = true;
    bool hideSidebar = true;
    /// One document outside the tab list.
    bool secondaryDocument = false;
    /// Rewrite the start address through VantorelConfig::nativeWebEntryUrl.
    bool nativeEntry = true;
    bool noCache = false;
    /// The page is the selected, visible tab of its pane.
    bool active = false;
    /// The page is a popup attached to this window.
    std::optional<int> windowId;
    WebSessionProfile profile = WebSessionProfile::primary();
    /// Theme of a session other than the primary one.
    std::optional<QString> theme;
    std::optional<WebPageRequest> initialRequest;
    std::optional<QString> initialNavigationMethod;

    std::optional<QString> initialToken;
    /// The start address; the platform origin when absent.
    std::optional<QUrl> initialUrl;
    bool offerNative = false;
    QString appVersion = QStringLiteral(VANTOREL_VERSION);
    bool workspaceActive = true;
    std::optional<qint64> websiteUserId;

    WebPageCallbacks callbacks;
};

/// A script run in a page failed, threw, or its promise did not settle in time.
class WebPageScriptException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// One platform page inside the app. The workspace reaches every web tab's page through
/// this interface, so its logic runs headless against a fake; the real one is a web view.
class WebPageHost : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    /// The last status reported through onPageChanged.
    virtual WebviewPageStatus status() const = 0;
    /// The page's web view exists.
    virtual bool hasWebView() const = 0;
    /// Changes whenever the web view is replaced, so late results of the old one are dropped.
    virtual quint64 webViewSerial() const = 0;
    /// A primary page with a sign-in token that has not finished its exchange.
    virtual bool isWaitingForExchange() const = 0;
    virtual std::optional<QUrl> currentUrl() const = 0;
    /// Names the current document; renewed at every load start and refresh.
    virtual QString documentToken() const = 0;
    /// The header controls published last (the empty state until the page reports one).
    virtual DesktopWebChromeState chromeState() const = 0;
    /// The page's own header controls may be used for the current document.
    virtual bool canUseDesktopChrome() const = 0;
    virtual bool canRefresh() const = 0;

    /// New inputs from the owner (at each rebuild of the tab).
    virtual void reconfigure(const WebPageHostOptions& options) = 0;
    /// Muted or shown by the owner.
    virtual void setActive(bool active) = 0;
    /// Navigates now, or keeps the address until the page can take it.
    virtual void openDeepLink(const QUrl& address, bool offerNative, bool rewriteEntry = true) = 0;
    /// Back inside the page; without page history onBackExhausted (else onHome) is called.
    virtual QCoro::Task<> goBack() = 0;
    virtual QCoro::Task<> refresh() = 0;
    virtual QCoro::Task<> dismissKeyboard() = 0;
    virtual QCoro::Task<> performDesktopChromeAction(DesktopWebChromeAction action) = 0;
    /// Runs `script` and gives its JSON result; throws WebPageScriptException.
    virtual QCoro::Task<Json> evaluate(QString script) = 0;
    /// Runs `body` as the body of an async function with `arguments` (an object whose members
    /// are the function's parameters) and gives the settled value of its promise; throws
    /// WebPageScriptException on a rejection or when `timeout` passes first.
    virtual QCoro::Task<Json> evaluateAsync(QString body, Json arguments, std::chrono::milliseconds timeout) = 0;

    /// The visual item of the page for the workspace view (a Qt Quick item), or null.
    virtual QObject* view() const = 0;

    /// Applies the page's header set-up again before a header action is performed for it.
    virtual QCoro::Task<> configureDesktopChrome() { co_return; }
    /// Takes `theme` as if the page had reported it (after the app changed the page's theme)
    /// and watches the page's background again.
    virtual void applyReportedTheme(const QString& theme) { Q_UNUSED(theme) }
};

/// Builds the page host of a web tab; the workspace holds the one it is given.
class WebPageHostFactory
{
public:
    virtual ~WebPageHostFactory() = default;

    virtual std::unique_ptr<WebPageHost> create(const WebPageHostOptions& options) = 0;
    /// Closes a popup window that the workspace turned into something else.
    virtual void discardPopup(int windowId) = 0;
};

} // namespace vantorel
