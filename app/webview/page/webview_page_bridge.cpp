// The page bridge: the handlers pages call, the desktop chrome page object the app configures
// and drives, and the background watcher. Everything a page sends is checked before use.
#include "webview/page/webview_page.h"

#include "bridges/scanner_bridge.h"
#include "config.h"
#include "core/debug_log.h"
#include "desktop/saved_tab_entry.h"
#include "navigation/route_stack.h"
#include "webview/page/desktop_web_chrome.h"
#include "webview/page/page_scripts.h"
#include "webview/page/page_urls.h"

#include <QFileInfo>
#include <QImageReader>

namespace vantorel {

namespace {

constexpr qint64 maxWallpaperBytes = 20 * 1024 * 1024;

/// The first argument of a handler call when it is a text.
std::optional<QString> firstText(const Json& arguments)
{
    if (!arguments.is_array() || arguments.empty())
        return std::nullopt;
    return jsonString(arguments.front());
}

/// Registers the handlers of the scanner bridge on a page.
class PageHandlerSink : public PageHandlerRegistry
{
public:
    explicit PageHandlerSink(QHash<QString, PageHandlerRegistry::Handler>& handlers)
        : m_handlers(handlers)
    { }
    void addHandler(const QString& name, Handler handler) override { m_handlers.insert(name, std::move(handler)); }

private:
    QHash<QString, PageHandlerRegistry::Handler>& m_handlers;
};

} // namespace

void WebviewPage::registerHandlers()
{
    m_handlers.clear();
    QPointer<WebviewPage> self(this);
    if (isPrimary()) {
        PageHandlerSink sink(m_handlers);
        registerScannerBridge(sink, ScannerBridgeContext{QPointer<QObject>(this), m_services.routes});
    } else {
        m_handlers.insert(QStringLiteral("scan"), [](Json) -> QCoro::Task<Json> {
            co_return Json{{"value", nullptr}, {"error", "web_session_only"}};
        });
    }
    const auto bind = [self](QCoro::Task<Json> (WebviewPage::*member)(Json)) -> Handler {
        return [self, member](Json arguments) -> QCoro::Task<Json> {
            if (!self)
                co_return Json(false);
            co_return co_await (self.data()->*member)(std::move(arguments));
        };
    };
    if (m_options.embedded) {
        m_handlers.insert(QStringLiteral("desktopChromeChanged"), bind(&WebviewPage::onDesktopChromeMessage));
        m_handlers.insert(QStringLiteral("openIsolatedUser"), bind(&WebviewPage::onOpenIsolatedUserMessage));
    }
    m_handlers.insert(QStringLiteral("topColorChanged"), bind(&WebviewPage::onTopColourMessage));
    m_handlers.insert(QStringLiteral("themeChanged"), bind(&WebviewPage::onThemeChangedMessage));
    m_handlers.insert(QStringLiteral("wallpaperChanged"), bind(&WebviewPage::onWallpaperMessage));
}

void WebviewPage::onHandlerCalled(int callId, const QString& name, const Json& arguments)
{
    if (m_disposed || !m_view)
        return;
    // Only the platform's own documents may call the app.
    const auto handler = m_handlers.constFind(name);
    if (handler == m_handlers.constEnd() || !page_urls::isPlatformUrl(m_view->url())) {
        m_view->answer(callId, false, jsonText(QStringLiteral("This page may not call the app.")));
        return;
    }
    spawn(runHandler(callId, *handler, arguments, m_viewSerial));
}

QCoro::Task<> WebviewPage::runHandler(int callId, Handler handler, Json arguments, quint64 viewSerial)
{
    QPointer<WebviewPage> self(this);
    Json value;
    bool ok = true;
    try {
        value = co_await handler(std::move(arguments));
    } catch (const std::exception& error) {
        ok = false;
        value = jsonText(QStringLiteral("The app could not answer this call."));
        vnLog(u"[VN-WEB]", QStringLiteral("page handler failed: %1").arg(exceptionTypeName(error)));
    }
    if (self && !self->m_disposed && self->m_view && self->m_viewSerial == viewSerial)
        self->m_view->answer(callId, ok, value);
}

bool WebviewPage::canUseDesktopChrome() const
{
    if (m_disposed || !m_options.embedded || m_loading || !m_pageLoaded || !m_committed)
        return false;
    if (isWaitingForExchange() || m_exchangeFailed || m_authExpired || m_accountDeleted || m_httpError || m_errorText)
        return false;
    if (!m_currentUrl || !isSaveableTabUrl(*m_currentUrl))
        return false;
    return isPrimary() || !m_options.initialRequest || m_isolatedEstablished;
}

bool WebviewPage::desktopChromeActive() const
{
    return m_options.active && m_active;
}

void WebviewPage::publishDesktopChrome(const DesktopWebChromeState& state)
{
    if (state == m_chrome)
        return;
    m_chrome = state;
    if (m_options.callbacks.onDesktopChromeChanged)
        m_options.callbacks.onDesktopChromeChanged(m_chrome);
}

void WebviewPage::clearDesktopChrome()
{
    publishDesktopChrome(DesktopWebChromeState{});
}

void WebviewPage::scheduleDesktopChromeConfiguration()
{
    if (!m_options.embedded || m_chromeConfigurationScheduled)
        return;
    m_chromeConfigurationScheduled = true;
    afterFrame([this] {
        m_chromeConfigurationScheduled = false;
        spawn(configureDesktopChrome());
    });
}

QCoro::Task<> WebviewPage::configureDesktopChrome()
{
    if (!m_options.embedded || !m_view)
        co_return;
    const bool usable = canUseDesktopChrome();
    const Json options = {
        {"active", desktopChromeActive()},
        {"enabled", usable},
        {"hideSidebar", m_options.hideSidebar},
        {"documentToken", usable ? m_documentToken.toStdString() : std::string()},
    };
    co_await runScriptQuietly(page_scripts::configureDesktopChromeScript(options, desktopChromeActive()));
}

QCoro::Task<> WebviewPage::installDesktopChrome()
{
    if (!m_options.embedded || !m_view || !canUseDesktopChrome())
        co_return;
    QPointer<WebviewPage> self(this);
    const QString token = m_documentToken;
    const quint64 serial = m_viewSerial;
    co_await runScriptQuietly(page_scripts::desktopWebChromeScript(VantorelConfig::platformOrigin()));
    if (!self || self->m_disposed)
        co_return;
    if (m_services.navigationCatalogScript)
        co_await runScriptQuietly(m_services.navigationCatalogScript(VantorelConfig::platformOrigin()));
    if (!self || self->m_disposed || serial != m_viewSerial || token != m_documentToken || !canUseDesktopChrome())
        co_return;
    co_await configureDesktopChrome();
}

QCoro::Task<> WebviewPage::performDesktopChromeAction(DesktopWebChromeAction action)
{
    if (!m_view || !canUseDesktopChrome() || !desktopChromeActive() || !m_chrome.ready)
        co_return;
    if (!desktop_web_chrome::offersAny(m_chrome) || !desktop_web_chrome::offers(m_chrome, action))
        co_return;
    co_await runScriptQuietly(
        page_scripts::performDesktopChromeScript(m_chrome.documentId, desktop_web_chrome::actionName(action)));
}

QCoro::Task<> WebviewPage::installBackgroundWatcher()
{
    co_await runScriptQuietly(page_scripts::backgroundWatcherScript());
}

QCoro::Task<Json> WebviewPage::onDesktopChromeMessage(Json arguments)
{
    // 1. Only the configured document of a page whose chrome is usable.
    if (m_disposed || !canUseDesktopChrome() || !arguments.is_array() || arguments.size() != 1)
        co_return Json(false);
    const Json& message = arguments.front();
    const Json* token = jsonMember(message, "documentToken");
    if (!message.is_object() || !token || jsonString(*token) != m_documentToken)
        co_return Json(false);
    // 2.
    const DesktopWebChromeState state = desktop_web_chrome::stateFromMessage(message);
    const QUrl url(state.url, QUrl::StrictMode);
    if (state.documentId.isEmpty() || !url.isValid() || !isSaveableTabUrl(url) || !m_currentUrl || url != *m_currentUrl)
        co_return Json(false);
    if (!m_chrome.documentId.isEmpty() && m_chrome.documentId != state.documentId)
        co_return Json(false);
    // 3.
    if (state.ready) {
        publishDesktopChrome(state);
        if (state.topColour && *state.topColour != m_topColour)
            updatePage([&] { m_topColour = *state.topColour; });
        co_return Json(true);
    }
    // 4.
    clearDesktopChrome();
    co_return Json(false);
}

QCoro::Task<Json> WebviewPage::onOpenIsolatedUserMessage(Json arguments)
{
    if (!arguments.is_array() || arguments.empty() || !arguments.front().is_object())
        co_return Json(nullptr);
    const Json& request = arguments.front();
    const Json* urlValue = jsonMember(request, "url");
    if (!urlValue || !urlValue->is_string())
        co_return Json(nullptr);
    const QUrl url(*jsonString(*urlValue), QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty())
        co_return Json(nullptr);
    std::optional<QString> label;
    if (const Json* labelValue = jsonMember(request, "label"); labelValue && labelValue->is_string())
        label = jsonString(*labelValue);
    if (m_options.callbacks.onRequestUserSession)
        m_options.callbacks.onRequestUserSession(url, label);
    co_return Json(nullptr);
}

QCoro::Task<Json> WebviewPage::onTopColourMessage(Json arguments)
{
    if (const std::optional<QString> text = firstText(arguments))
        onTopColourText(*text);
    co_return Json(nullptr);
}

void WebviewPage::onTopColourText(const QString& text)
{
    const std::optional<QRgb> colour = desktop_web_chrome::parseCssColor(text);
    if (colour && !m_disposed && *colour != m_topColour)
        updatePage([&] { m_topColour = *colour; });
}

QCoro::Task<Json> WebviewPage::onThemeChangedMessage(Json arguments)
{
    if (const std::optional<QString> text = firstText(arguments))
        onThemeMessage(*text);
    co_return Json(nullptr);
}

void WebviewPage::onThemeMessage(const QString& name)
{
    const VNTheme theme = name == QLatin1String("dark") ? VNTheme::dark
        : name == QLatin1String("glass")                ? VNTheme::glass
                                                        : VNTheme::light;
    if (isPrimary()) {
        platformTheme().set(theme);
        if (m_services.rememberTheme)
            spawn(m_services.rememberTheme(theme));
    } else if (m_options.callbacks.onThemeChanged) {
        m_options.callbacks.onThemeChanged(vnThemeName(theme));
    }
}

void WebviewPage::applyReportedTheme(const QString& theme)
{
    if (m_disposed)
        return;
    onThemeMessage(theme);
    // The app changed the page's theme: its background changes with it.
    spawn(installBackgroundWatcher());
}

QCoro::Task<Json> WebviewPage::onWallpaperMessage(Json arguments)
{
    const std::optional<QString> text = firstText(arguments);
    if (!isPrimary() || !text || !m_services.ensureWallpaper)
        co_return Json(nullptr);
    // Only the platform's own https addresses are fetched; a page cannot send the app elsewhere.
    const QUrl address(*text, QUrl::StrictMode);
    if (!address.isValid() || address.scheme() != QLatin1String("https") || !page_urls::isPlatformUrl(address)) {
        vnLog(u"[VN-WEB]", QStringLiteral("wallpaper refused: %1").arg(redactUrlForLog(address)));
        co_return Json(nullptr);
    }
    const auto ensure = m_services.ensureWallpaper;
    const std::optional<QString> file = co_await ensure(address);
    if (!file || file->isEmpty())
        co_return Json(nullptr);
    // Only an image of a sensible size becomes the app's wallpaper.
    if (QFileInfo(*file).size() > maxWallpaperBytes || !QImageReader(*file).canRead()) {
        vnLog(u"[VN-WEB]", QStringLiteral("wallpaper is not a usable image: %1").arg(redactUrlForLog(address)));
        co_return Json(nullptr);
    }
    platformWallpaper().set(*file);
    co_return Json(nullptr);
}

} // namespace vantorel
