#pragma once

#include "core/json.h"
#include "prestart/ui/prestart_theme.h"
#include "webview/page/web_view.h"
#include "webview/page/webview_page_services.h"
#include "webview/prestart_navigation_router.h"
#include "webview/web_page_host.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class Timer;

/// One platform page inside the app on an embedded web view: it chooses the first address,
/// injects the page scripts and answers the page's handlers, decides every navigation, follows
/// the load events and the session hand-off, shows the brand splash or the unreachable panel,
/// and reports its status and header controls to its owner.
class WebviewPage : public WebPageHost
{
    Q_OBJECT
    Q_PROPERTY(bool splashVisible READ splashVisible NOTIFY shownChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY shownChanged)
    Q_PROPERTY(QColor backgroundColour READ backgroundColour NOTIFY shownChanged)
    Q_PROPERTY(bool dark READ isDark NOTIFY shownChanged)
    Q_PROPERTY(QString splashTheme READ splashTheme CONSTANT)
    Q_PROPERTY(bool hasAppBar READ hasAppBar CONSTANT)
    Q_PROPERTY(bool offersHome READ offersHome NOTIFY shownChanged)
    Q_PROPERTY(bool offersPrestarts READ offersPrestarts NOTIFY shownChanged)
    Q_PROPERTY(QString brandName READ brandName CONSTANT)
    Q_PROPERTY(QUrl brandLogo READ brandLogo CONSTANT)

public:
    WebviewPage(WebPageHostOptions options, WebviewPageServices services, QObject* parent = nullptr);
    ~WebviewPage() override;

    // WebPageHost
    WebviewPageStatus status() const override { return m_status; }
    bool hasWebView() const override { return m_view != nullptr; }
    quint64 webViewSerial() const override { return m_viewSerial; }
    bool isWaitingForExchange() const override;
    std::optional<QUrl> currentUrl() const override { return m_currentUrl; }
    QString documentToken() const override { return m_documentToken; }
    DesktopWebChromeState chromeState() const override { return m_chrome; }
    bool canUseDesktopChrome() const override;
    bool canRefresh() const override;
    void reconfigure(const WebPageHostOptions& options) override;
    void setActive(bool active) override;
    void openDeepLink(const QUrl& address, bool offerNative, bool rewriteEntry = true) override;
    QCoro::Task<> goBack() override;
    QCoro::Task<> refresh() override;
    QCoro::Task<> dismissKeyboard() override;
    QCoro::Task<> performDesktopChromeAction(DesktopWebChromeAction action) override;
    QCoro::Task<Json> evaluate(QString script) override;
    QCoro::Task<Json> evaluateAsync(QString body, Json arguments, std::chrono::milliseconds timeout) override;
    QObject* view() const override { return m_item; }

    /// The first address (the exchange, a held-back blank page, or the start page).
    QUrl firstUrl() const;
    /// The page did not load: the sentence a failed load shows, nothing loading.
    void showLoadFailure();
    /// Opens a platform map link as a native map tab; true when one opened.
    bool openNativeMapUrl(const QUrl& address);
    /// Also run by the profile preference page after it applied a theme.
    QCoro::Task<> installBackgroundWatcher();
    /// A theme name reported by the page or applied by the app.
    void onThemeMessage(const QString& name);
    void applyReportedTheme(const QString& theme) override;

    // The view's state.
    bool splashVisible() const { return m_loading || !m_userAgentResolved; }
    QString errorText() const { return m_errorText.value_or(QString()); }
    QColor backgroundColour() const { return QColor::fromRgb(m_topColour); }
    bool isDark() const;
    /// Empty for the primary session (the brand's own splash), else "light", "dark" or "glass".
    QString splashTheme() const;
    bool hasAppBar() const { return !m_options.embedded && !m_options.secondaryDocument; }
    bool offersHome() const { return bool(m_options.callbacks.onHome); }
    bool offersPrestarts() const { return bool(m_options.callbacks.onOpenOfflinePrestarts); }
    QString brandName() const;
    QUrl brandLogo() const;

    /// The unreachable panel's "Try again".
    Q_INVOKABLE void retry();
    /// The app bar's back button.
    Q_INVOKABLE void back();
    Q_INVOKABLE void home();
    Q_INVOKABLE void openOfflinePrestarts();

signals:
    void shownChanged();

private:
    using Handler = std::function<QCoro::Task<Json>(Json arguments)>;

    // webview_page.cpp: creation, status, view
    void createWebView();
    void attachWebView(std::unique_ptr<WebView> view);
    void registerHandlers();
    void startFirstRequest();
    void afterFrame(std::function<void()> step);
    void updatePage(const std::function<void()>& change);
    void reportStatus();
    WebviewPageStatus makeStatus() const;
    void recordPageTitle(const QString& text);
    void discardUnusedPopup();
    void checkBackAvailability();
    bool isPopup() const { return m_options.windowId.has_value(); }
    bool isPrimary() const { return m_options.profile.isPrimary(); }
    bool isMounted() const { return !m_disposed; }
    WebViewSetup viewSetup() const;
    void resolveUserAgent();
    QCoro::Task<> loadWebUrl(QUrl address, bool rewriteEntry);
    QCoro::Task<> restorePlaceholder();
    void navigateOrOffer(const QUrl& address, bool offerNative = true, bool rewriteEntry = true);
    QCoro::Task<bool> openNativelyFromRouter(QUrl link);
    void spawn(QCoro::Task<> task);

    // webview_page_navigation.cpp: the navigation policy
    void decideNavigation(WebNavigation* navigation);
    bool canOpenNativeNotifications() const;
    QCoro::Task<> openNativeNotificationsOrLoad(QUrl address);
    std::optional<NativeMapTabRequest> nativeMapRequestFor(const QUrl& address) const;
    void leaveForExternalApplication(const WebNavigation& navigation);
    QCoro::Task<> dumpCookiesThenExpire(QUrl address);
    QCoro::Task<> dumpCookies(QString moment);

    // webview_page_load.cpp: load events
    void onLoadStarted(const QUrl& url);
    void onMainDocumentStatus(const QUrl& url, int status);
    void onMainDocumentMethod(const QUrl& url, const QString& method);
    void onProgress(int progress);
    void onPageCommitted(const QUrl& url);
    void onHistoryUpdated(const QUrl& url);
    QCoro::Task<> onLoadStopped(QUrl url);
    void onHttpError(const QUrl& url, int status);
    void onLoadError(const QUrl& url, const QString& type, const QString& description);
    void onWindowRequested(const WebWindowRequest& request);
    void onPermissionRequested(const QUrl& origin, WebPermission permission);

    // webview_page_session.cpp: the session hand-off
    void fireAuthExpired();
    void fireAccountDeleted();
    QCoro::Task<bool> completeExchange(QUrl url, QString token);
    QCoro::Task<> finishIsolatedSession(QUrl url);
    QCoro::Task<> captureKioskToken(QUrl url);

    // webview_page_bridge.cpp: handlers, chrome and background watcher
    void onHandlerCalled(int callId, const QString& name, const Json& arguments);
    QCoro::Task<> runHandler(int callId, Handler handler, Json arguments, quint64 viewSerial);
    QCoro::Task<Json> onDesktopChromeMessage(Json arguments);
    QCoro::Task<Json> onOpenIsolatedUserMessage(Json arguments);
    QCoro::Task<Json> onTopColourMessage(Json arguments);
    QCoro::Task<Json> onThemeChangedMessage(Json arguments);
    QCoro::Task<Json> onWallpaperMessage(Json arguments);
    void onTopColourText(const QString& text);
    void publishDesktopChrome(const DesktopWebChromeState& state);
    void clearDesktopChrome();
    bool desktopChromeActive() const;
    void scheduleDesktopChromeConfiguration();
    QCoro::Task<> configureDesktopChrome() override;
    QCoro::Task<> installDesktopChrome();
    void onScriptSettled(const QString& nonce, bool ok, const Json& value);
    QCoro::Task<Json> runScriptQuietly(QString script);

    WebPageHostOptions m_options;
    WebviewPageServices m_services;

    std::unique_ptr<WebView> m_view;
    quint64 m_viewSerial = 0;
    QQuickItem* m_item = nullptr;
    QHash<QString, Handler> m_handlers;
    PrestartNavigationRouter* m_prestarts = nullptr;

    WebviewPageStatus m_status;
    DesktopWebChromeState m_chrome;
    QString m_documentToken;
    bool m_disposed = false;
    bool m_active = true;
    bool m_pageLoaded = false;
    bool m_chromeConfigurationScheduled = false;
    bool m_loading = true;
    QString m_title = QStringLiteral("Platform");
    std::optional<QUrl> m_currentUrl;
    QString m_pageMethod = QStringLiteral("GET");
    bool m_isolatedEstablished = false;
    bool m_isolatedFailed = false;
    bool m_finishingIsolated = false;
    bool m_httpError = false;
    bool m_committed = false;
    bool m_popupDiscardScheduled = false;
    bool m_canGoBack = false;
    std::optional<QString> m_errorText;
    bool m_authExpired = false;
    bool m_accountDeleted = false;
    QRgb m_topColour = 0xFF000000;
    std::optional<QUrl> m_pendingLink;
    bool m_pendingOfferNative = true;
    bool m_pendingRewriteEntry = true;
    bool m_exchangeDone = false;
    bool m_exchangeFailed = false;
    bool m_startIsPrestart = false;
    std::optional<QUrl> m_webFallback;
    std::optional<QString> m_userAgent;
    bool m_userAgentResolved = false;

    /// Whether a load is running (between its start and its stop or failure).
    bool m_loadRunning = false;
    /// The main document's HTTP status of the running or last load.
    std::optional<int> m_mainStatus;
    /// A notification hub address that the native check sent back to the web: it loads
    /// without being checked again.
    std::optional<QUrl> m_notificationsBypass;

    struct PendingEvaluation
    {
        std::function<void(bool ok, Json value)> settle;
    };
    QHash<QString, PendingEvaluation> m_evaluations;
};

/// Whether pages may use a feature. The app's own pages need none of them, so every request
/// is refused, from any origin.
bool pagePermissionAllowed(const QUrl& origin, WebPermission permission);

} // namespace vantorel
