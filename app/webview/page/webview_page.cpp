/*
 * Runs one web page for its owner: it prepares the user agent, makes the web view, starts the
 * first document and turns the view's events into page state. The constructor leads straight
 * through resolveUserAgent(), createWebView() and attachWebView(), so a view can be loading before
 * the owner holds the page. Later links pass through navigateOrOffer(), which hands them to the
 * owner, to the pre-start router or to loadWebUrl(). State changes mostly go through updatePage(),
 * which refreshes the QML item and reports a changed status. Waiting steps hold a QPointer or
 * check m_disposed, because the page can end during a wait.
 */
#include "webview/page/webview_page.h"

#include "branding/brand.h"
#include "config.h"
#include "core/clock.h"
#include "core/debug_log.h"
#include "core/one_shot.h"
#include "core/uuid.h"
#include "webview/isolated_sessions.h"
#include "webview/page/page_scripts.h"
#include "webview/page/page_urls.h"
#include "webview/page/web_session_settings.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <stdexcept>

namespace vantorel {

namespace {

QString upperMethod(const QString& method)
{
    return method.trimmed().toUpper();
}

} // namespace

WebviewPage::WebviewPage(WebPageHostOptions options, WebviewPageServices services, QObject* parent)
    : WebPageHost(parent)
    , m_options(std::move(options))
    , m_services(std::move(services))
    , m_documentToken(uuidV4())
{
    if (!m_services.views)
        throw std::invalid_argument("A page needs a provider of web views.");

    // 1. The method of the first document.
    if (m_options.initialNavigationMethod && !m_options.initialNavigationMethod->trimmed().isEmpty())
        m_pageMethod = upperMethod(*m_options.initialNavigationMethod);
    else if (m_options.initialRequest)
        m_pageMethod = upperMethod(QString::fromLatin1(m_options.initialRequest->method));

    // 2. A popup shows what its opener puts in it, with no splash.
    if (isPopup()) {
        // A popup sends no first request of its own, so a splash set here would have no load of
        // this page to end it.
        m_loading = false;
        m_title = QStringLiteral("New tab");
    }

    // 3. The page's pre-start router; only primary pages open pre-starts natively.
    PrestartNavigationRouter::Opener opener;
    if (isPrimary() && m_options.callbacks.onOpenNativePrestart)
        opener = [self = QPointer<WebviewPage>(this)](const QUrl& link) -> QCoro::Task<bool> {
            // Once the page is gone the link counts as handled, since no page is left to load it
            // in the web.
            if (!self)
                co_return true;
            co_return co_await self->openNativelyFromRouter(link);
        };
    m_prestarts = new PrestartNavigationRouter(
        readPrestartLinkKey, std::move(opener),
        [self = QPointer<WebviewPage>(this)](const QUrl& address, bool rewriteEntry) -> QCoro::Task<> {
            if (self)
                co_await self->loadWebUrl(address, rewriteEntry);
        },
        [self = QPointer<WebviewPage>(this)]() -> QCoro::Task<> {
            if (self)
                co_await self->restorePlaceholder();
        },
        this);

    // The two outcomes below exclude each other: waiting behind a blank page needs offerNative,
    // the web fallback needs it to be off. A page with an initial token gets neither, because its
    // first document is the token exchange.
    const bool routerAccepts = m_options.initialUrl && m_prestarts->accepts(*m_options.initialUrl);
    // 4. A pre-start start page waits behind a blank page to be offered natively first.
    m_startIsPrestart = !isPopup() && !m_options.initialToken && m_options.offerNative
        && bool(m_options.callbacks.onOpenNativePrestart) && routerAccepts;
    // 5. A pre-start start page that is not offered loads in the web once.
    if (!m_options.initialToken && !m_options.offerNative && routerAccepts)
        m_webFallback = m_options.initialUrl;

    // This is the baseline for reportStatus(): the owner hears nothing about the starting state,
    // only about a status that differs from it.
    m_status = makeStatus();

    if (m_services.engine) {
        QQmlComponent component(m_services.engine,
                                QUrl(QStringLiteral("qrc:/Vantorel/WebviewPage/WebviewPageView.qml")));
        QObject* created =
            component.createWithInitialProperties({{QStringLiteral("page"), QVariant::fromValue<QObject*>(this)}});
        m_item = qobject_cast<QQuickItem*>(created);
        // The cast also fails for an object that is not a visual item, so that object is deleted
        // here. The page carries on without an item, and attachWebView() then skips placing the
        // view.
        if (!m_item) {
            delete created;
            vnLog(u"[VN-WEB]", QStringLiteral("page view could not be built: %1").arg(component.errorString()));
        } else {
            // The destructor deletes the item, so the QML engine's garbage collector must not own
            // it as well.
            QQmlEngine::setObjectOwnership(m_item, QQmlEngine::CppOwnership);
        }
    }

    // 6. The user agent; the web view is made once it is known.
    resolveUserAgent();
}

WebviewPage::~WebviewPage()
{
    // Set first, so that whatever the steps below set off finds updatePage() and the queued steps
    // already switched off.
    m_disposed = true;
    m_prestarts->dispose();
    // Each waiting evaluateAsync() is given a failure; without it those coroutines would stay
    // suspended with nobody left to settle them.
    for (auto it = m_evaluations.begin(); it != m_evaluations.end(); ++it)
        it->settle(false, jsonText(QStringLiteral("The page went away before the script finished.")));
    m_evaluations.clear();
    // The view goes before the page item, whose slot is the visual parent of the view's item. Both
    // go while the members still exist, because a script that fails as the view ends may still
    // remove its entry from m_evaluations.
    m_view.reset();
    delete m_item;
}

// Starts a task nobody waits for. The task is handed to the inner coroutine as a parameter and not
// captured: the coroutine frame keeps its parameters, while the lambda object is gone at the end
// of the statement. Exceptions end here in the log, by type name only.
void WebviewPage::spawn(QCoro::Task<> task)
{
    // Runs on its own; every step re-checks the page after each wait.
    [](QCoro::Task<> running) -> QCoro::Task<> {
        try {
            co_await running;
        } catch (const std::exception& error) {
            vnLog(u"[VN-WEB]", QStringLiteral("page step failed: %1").arg(exceptionTypeName(error)));
        }
    }(std::move(task));
}

// Queues a step for the event loop, so it runs after the current call stack has unwound; it does
// not wait for a painted frame. A step may capture a bare `this`, as it is dropped when the page
// is destroyed or disposed first.
void WebviewPage::afterFrame(std::function<void()> step)
{
    QMetaObject::invokeMethod(
        this,
        [self = QPointer<WebviewPage>(this), step = std::move(step)] {
            if (self && !self->m_disposed)
                step();
        },
        Qt::QueuedConnection);
}

void WebviewPage::resolveUserAgent()
{
    QString engineAgent;
    try {
        // A failed lookup is not fatal. The agent stays empty, and resolvePageUserAgent() then
        // gives an empty result for a primary page and the "VantorelWebSession/" name with the
        // version for another session.
        engineAgent = m_services.views->engineUserAgent(m_options.profile);
    } catch (const std::exception& error) {
        vnLog(u"[VN-UA]", QStringLiteral("default agent lookup failed: %1").arg(exceptionTypeName(error)));
    }
    m_userAgent = resolvePageUserAgent(engineAgent, isPrimary(), m_options.appVersion);
    m_userAgentResolved = true;
    // The profile gets the agent before createWebView(), which may send the first request before
    // it returns.
    m_services.views->applyUserAgent(m_options.profile, *m_userAgent);
    emit shownChanged();
    createWebView();
}

// Gives the setup for this page's own view and, through onWindowRequested(), for the popups it
// opens. The scripts run in list order, so the bridge scripts come before those added for an
// embedded page.
WebViewSetup WebviewPage::viewSetup() const
{
    WebViewSetup setup{WebSessionSettings::forPage(m_options.profile, m_options.embedded, m_options.secondaryDocument,
                                                   m_options.noCache, m_userAgent.value_or(QString())),
                       page_scripts::bridgeScripts(), true};
    if (m_options.embedded) {
        setup.scripts.append({QStringLiteral("vantorel-isolated-switch"), page_scripts::isolatedSwitchCaptureScript()});
        setup.scripts.append({QStringLiteral("vantorel-desktop-chrome"),
                              page_scripts::desktopWebChromeScript(VantorelConfig::platformOrigin())});
        if (m_services.navigationCatalogScript)
            setup.scripts.append({QStringLiteral("vantorel-navigation-catalog"),
                                  m_services.navigationCatalogScript(VantorelConfig::platformOrigin())});
    }
    return setup;
}

void WebviewPage::createWebView()
{
    std::unique_ptr<WebView> view = m_services.views->create(viewSetup(), m_options.windowId);
    if (!view) {
        vnLog(u"[VN-WEB]", QStringLiteral("the popup window was already gone"));
        updatePage([this] { m_loading = false; });
        // The callback is queued because this can run inside the constructor, when the owner does
        // not have the page yet and could not close it.
        afterFrame([this] {
            if (m_options.callbacks.onCloseRequested)
                m_options.callbacks.onCloseRequested();
        });
        return;
    }
    attachWebView(std::move(view));
}

void WebviewPage::attachWebView(std::unique_ptr<WebView> view)
{
    m_view = std::move(view);
    // Marks steps queued for an earlier view as stale; the one queued at the end of this method
    // compares its copy of the number.
    ++m_viewSerial;
    WebView* v = m_view.get();

    connect(v, &WebView::navigationRequested, this, &WebviewPage::decideNavigation);
    connect(v, &WebView::loadStarted, this, &WebviewPage::onLoadStarted);
    connect(v, &WebView::mainDocumentStatus, this, &WebviewPage::onMainDocumentStatus);
    connect(v, &WebView::mainDocumentMethod, this, &WebviewPage::onMainDocumentMethod);
    connect(v, &WebView::httpError, this, &WebviewPage::onHttpError);
    connect(v, &WebView::loadStopped, this, [this](const QUrl& url) { spawn(onLoadStopped(url)); });
    connect(v, &WebView::loadError, this, &WebviewPage::onLoadError);
    connect(v, &WebView::progressChanged, this, &WebviewPage::onProgress);
    connect(v, &WebView::pageCommitted, this, &WebviewPage::onPageCommitted);
    connect(v, &WebView::historyUpdated, this, &WebviewPage::onHistoryUpdated);
    connect(v, &WebView::titleChanged, this, &WebviewPage::recordPageTitle);
    connect(v, &WebView::windowRequested, this, &WebviewPage::onWindowRequested);
    // Only an embedded page passes on a script's wish to close; elsewhere the request has no
    // effect.
    connect(v, &WebView::closeRequested, this, [this] {
        if (m_options.embedded && m_options.callbacks.onCloseRequested)
            m_options.callbacks.onCloseRequested();
    });
    connect(v, &WebView::focused, this, [this] {
        if (m_options.callbacks.onFocused)
            m_options.callbacks.onFocused();
    });
    connect(v, &WebView::permissionRequested, this, &WebviewPage::onPermissionRequested);
    connect(v, &WebView::handlerCalled, this, &WebviewPage::onHandlerCalled);
    connect(v, &WebView::scriptSettled, this, &WebviewPage::onScriptSettled);

    // This has to follow the connections: attach() releases a navigation held back until now, and
    // its events would otherwise reach nobody.
    v->attach();

    if (m_item && v->item()) {
        if (QQuickItem* slot = m_item->findChild<QQuickItem*>(QStringLiteral("webview-page-slot")))
            v->item()->setParentItem(slot);
    }

    // 1. Back availability; a popup reads the title its opener gave it.
    checkBackAvailability();
    // A title set before the connections above gave no signal here, so it is read once by hand.
    if (isPopup())
        recordPageTitle(v->title());
    // 2. The page's handlers.
    registerHandlers();
    startFirstRequest();

    // 3. Pre-start links and deep links once the session may take them.
    const quint64 serial = m_viewSerial;
    afterFrame([this, serial] {
        // While the token exchange is outstanding nothing is offered or opened here, and a held
        // link stays held.
        if (serial != m_viewSerial || isWaitingForExchange())
            return;
        m_prestarts->sessionReady();
        // A deep link that came in early wins over the pre-start start page; only one of the two
        // is opened. The exchange empties m_pendingLink before navigating, so the link cannot be
        // opened twice.
        if (m_pendingLink) {
            const QUrl link = *std::exchange(m_pendingLink, std::nullopt);
            navigateOrOffer(link, m_pendingOfferNative, m_pendingRewriteEntry);
        } else if (m_startIsPrestart && m_options.initialUrl) {
            navigateOrOffer(*m_options.initialUrl);
        }
    });
}

void WebviewPage::startFirstRequest()
{
    // The engine loads a popup's first document for its opener; a load from here would replace it.
    if (isPopup())
        return;
    // An initial token comes before an initial request: firstUrl() then gives the exchange
    // address, which is loaded with a plain GET.
    if (m_options.initialRequest && !m_options.initialToken) {
        m_view->loadRequest(*m_options.initialRequest);
        return;
    }
    const QUrl first = firstUrl();
    if (!first.isValid()) {
        showLoadFailure();
        return;
    }
    m_view->load(first, m_options.noCache);
}

void WebviewPage::showLoadFailure()
{
    updatePage([this] {
        m_loading = false;
        m_errorText = QStringLiteral("Could not load this page. Please try again.");
    });
}

// Picks the first address in a fixed order: the token exchange, the blank page behind a pre-start
// offer, then the start address or, without one, the platform's origin. Only that last choice is
// rewritten for native entry.
QUrl WebviewPage::firstUrl() const
{
    if (m_options.initialToken)
        return VantorelConfig::exchangeUrlFor(*m_options.initialToken);
    if (m_startIsPrestart)
        return QUrl(QStringLiteral("about:blank"));
    const QUrl start = m_options.initialUrl.value_or(QUrl(VantorelConfig::platformOrigin()));
    return m_options.nativeEntry ? VantorelConfig::nativeWebEntryUrl(start) : start;
}

bool WebviewPage::isWaitingForExchange() const
{
    return isPrimary() && m_options.initialToken.has_value() && !m_exchangeDone;
}

bool WebviewPage::canRefresh() const
{
    if (!m_view || !m_currentUrl)
        return false;
    const QString scheme = m_currentUrl->scheme();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return false;
    if (m_startIsPrestart || isWaitingForExchange() || m_exchangeFailed || m_authExpired || m_accountDeleted)
        return false;
    // A session other than the primary one that began with its own request must first be
    // established; a reload before that would come too early.
    return isPrimary() || !m_options.initialRequest || m_isolatedEstablished;
}

bool WebviewPage::isDark() const
{
    // A page that shows an error counts as light whatever its colour, matching the white
    // makeStatus() reports. A luminance of 0.49 is dark, 0.5 is not.
    return !m_errorText && colourLuminance(m_topColour) < 0.5;
}

QString WebviewPage::brandName() const
{
    return Brand::current().displayName();
}

QUrl WebviewPage::brandLogo() const
{
    return QUrl(Brand::current().logoUrl());
}

QString WebviewPage::splashTheme() const
{
    if (isPrimary())
        return {};
    if (m_options.theme)
        return *m_options.theme;
    return platformBrightness().isDark() ? QStringLiteral("dark") : QStringLiteral("light");
}

void WebviewPage::reconfigure(const WebPageHostOptions& options)
{
    // Compared before m_options is replaced; afterwards old and new would be equal and the chrome
    // would not be configured again.
    const bool chromeInputsChanged = options.active != m_options.active || options.hideSidebar != m_options.hideSidebar;
    // The session, the first request and the popup window belong to the page for its life.
    WebPageHostOptions next = options;
    next.profile = m_options.profile;
    next.windowId = m_options.windowId;
    next.initialRequest = m_options.initialRequest;
    next.initialToken = m_options.initialToken;
    next.initialNavigationMethod = m_options.initialNavigationMethod;
    m_options = std::move(next);
    emit shownChanged();
    if (chromeInputsChanged)
        scheduleDesktopChromeConfiguration();
}

void WebviewPage::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    scheduleDesktopChromeConfiguration();
}

// Applies a change and then tells both sides: QML through shownChanged every time, the owner
// through reportStatus() only when the status differs. After disposal the change itself is skipped
// too.
void WebviewPage::updatePage(const std::function<void()>& change)
{
    if (m_disposed)
        return;
    change();
    emit shownChanged();
    reportStatus();
}

WebviewPageStatus WebviewPage::makeStatus() const
{
    WebviewPageStatus status;
    status.title = m_title;
    status.loading = m_loading;
    status.failed = m_errorText.has_value();
    status.topColour = status.failed ? 0xFFFFFFFF : m_topColour;
    status.url = m_currentUrl;
    // Only a committed page that was fetched with GET can be reopened from its address; after a
    // POST the address alone would not repeat the request.
    status.reopenable = m_committed && !m_loading && !m_errorText && !m_authExpired && !m_accountDeleted && !m_httpError
        && m_pageMethod == QLatin1String("GET");
    status.canGoBack = m_canGoBack;
    return status;
}

void WebviewPage::reportStatus()
{
    const WebviewPageStatus status = makeStatus();
    if (status == m_status)
        return;
    // Stored before the callback, so that a report made from inside it compares with the new
    // status and does not repeat this one.
    m_status = status;
    if (m_options.callbacks.onPageChanged)
        m_options.callbacks.onPageChanged(m_status);
}

void WebviewPage::recordPageTitle(const QString& text)
{
    if (m_disposed)
        return;
    const QString title = text.trimmed();
    if (title.isEmpty() || title.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0)
        return;
    // A title shows that the opener has put something in the popup, which keeps
    // discardUnusedPopup() from closing it.
    if (isPopup())
        m_committed = true;
    // If the opener names its popup "New tab", the text equals the starting title, yet m_committed
    // has just changed and may make the page reopenable. The second branch reports that case.
    if (title != m_title)
        updatePage([&] { m_title = title; });
    else if (isPopup())
        reportStatus();
}

void WebviewPage::discardUnusedPopup()
{
    // The flag merges repeated calls into one queued check. That check looks at m_committed again,
    // because a document can still arrive before it runs.
    if (!isPopup() || m_committed || m_popupDiscardScheduled)
        return;
    m_popupDiscardScheduled = true;
    afterFrame([this] {
        m_popupDiscardScheduled = false;
        if (!m_committed && m_options.callbacks.onCloseRequested)
            m_options.callbacks.onCloseRequested();
    });
}

void WebviewPage::checkBackAvailability()
{
    // The engine answers at once, so no later answer can overtake this one.
    if (!m_view)
        return;
    const bool canGoBack = m_view->canGoBack();
    if (canGoBack != m_canGoBack)
        updatePage([&] { m_canGoBack = canGoBack; });
}

QCoro::Task<> WebviewPage::goBack()
{
    if (m_view) {
        // An embedded page that is not in front ignores the command entirely; it does not fall
        // through to the callbacks below. Being in front takes both setActive() and the owner's
        // `active` option.
        if (m_options.embedded && !(m_active && m_options.active))
            co_return;
        if (m_view->canGoBack()) {
            m_view->goBack();
            checkBackAvailability();
            co_return;
        }
    }
    // Reached with no view or no history left. onHome is only the substitute for an owner that did
    // not set onBackExhausted.
    if (m_options.callbacks.onBackExhausted)
        m_options.callbacks.onBackExhausted();
    else if (m_options.callbacks.onHome)
        m_options.callbacks.onHome();
}

void WebviewPage::back()
{
    spawn(goBack());
}

void WebviewPage::home()
{
    if (m_options.callbacks.onHome)
        m_options.callbacks.onHome();
}

void WebviewPage::openOfflinePrestarts()
{
    if (m_options.callbacks.onOpenOfflinePrestarts)
        m_options.callbacks.onOpenOfflinePrestarts();
}

void WebviewPage::retry()
{
    // The error is cleared before the load starts, so a failure reported during load() is not
    // wiped out again.
    updatePage([this] {
        m_errorText.reset();
        m_loading = true;
    });
    if (m_view)
        m_view->load(m_currentUrl.value_or(firstUrl()), false);
}

QCoro::Task<> WebviewPage::refresh()
{
    if (m_disposed || !m_view || !canRefresh())
        co_return;
    // 1. A new document begins.
    m_webFallback = m_currentUrl && m_prestarts->accepts(*m_currentUrl) ? m_currentUrl : std::nullopt;
    m_pageLoaded = false;
    m_documentToken = uuidV4();
    const QString token = m_documentToken;
    clearDesktopChrome();
    // 2. The splash covers the reload.
    updatePage([this] {
        m_errorText.reset();
        m_loading = true;
    });
    spawn(configureDesktopChrome());
    // 3. Reload; the engine reports a failed reload as a load error of the document.
    try {
        m_view->reload();
    } catch (const std::exception&) {
        // The failure is shown only while the token still names this refresh; if another document
        // has begun, its state is left alone.
        if (!m_disposed && m_documentToken == token) {
            m_webFallback.reset();
            updatePage([this] {
                m_loading = false;
                m_errorText = QStringLiteral("Could not refresh this page. Please try again.");
            });
        }
    }
}

QCoro::Task<> WebviewPage::dismissKeyboard()
{
    if (m_view)
        co_await runScriptQuietly(page_scripts::dismissKeyboardScript());
}

void WebviewPage::openDeepLink(const QUrl& address, bool offerNative, bool rewriteEntry)
{
    if (m_view && !isWaitingForExchange()) {
        navigateOrOffer(address, offerNative, rewriteEntry);
        return;
    }
    // Only one link is held. If two arrive before the page can take them, the second replaces the
    // first together with both flags.
    m_pendingLink = address;
    m_pendingOfferNative = offerNative;
    m_pendingRewriteEntry = rewriteEntry;
}

void WebviewPage::navigateOrOffer(const QUrl& address, bool offerNative, bool rewriteEntry)
{
    // An address that switches the isolated session is the owner's to handle, so it never loads
    // here, even with no callback set. This check comes before the native offer.
    if (m_options.embedded && isIsolatedSwitchUrl(address)) {
        if (m_options.callbacks.onRequestUserSession)
            m_options.callbacks.onRequestUserSession(address, std::nullopt);
        return;
    }
    // True means the router has taken the link over; it can still come back to loadWebUrl()
    // through the callback given to it in the constructor.
    if (offerNative && m_prestarts->offer(address))
        return;
    spawn(loadWebUrl(address, rewriteEntry));
}

QCoro::Task<> WebviewPage::loadWebUrl(QUrl address, bool rewriteEntry)
{
    if (m_disposed || !m_view)
        co_return;
    const QUrl target = rewriteEntry ? VantorelConfig::nativeWebEntryUrl(address) : address;
    if (!target.isValid()) {
        showLoadFailure();
        co_return;
    }
    // The fallback keeps the address as it was asked for, not the rewritten target, so pre-start
    // links are recognised in their own form.
    m_webFallback = m_prestarts->accepts(address) ? std::optional<QUrl>(address) : std::nullopt;
    m_pageLoaded = false;
    clearDesktopChrome();
    // load() sends a plain GET, so the method of an earlier POST must not linger and block
    // reopening. Clearing m_startIsPrestart ends the wait behind the blank page and lets
    // canRefresh() allow a reload later.
    updatePage([this] {
        m_pageMethod = QStringLiteral("GET");
        m_startIsPrestart = false;
        m_errorText.reset();
        m_loading = true;
    });
    try {
        m_view->load(target, false);
    } catch (const std::exception&) {
        if (!m_disposed)
            showLoadFailure();
    }
}

// Replaces the blank page of a pre-start start page with the platform's origin. loadWebUrl()
// clears the flag, so a second call does nothing.
QCoro::Task<> WebviewPage::restorePlaceholder()
{
    if (m_startIsPrestart)
        co_await loadWebUrl(QUrl(VantorelConfig::platformOrigin()), true);
}

QCoro::Task<bool> WebviewPage::openNativelyFromRouter(QUrl link)
{
    // The page can be destroyed while the owner's callback is awaited. After the wait only locals
    // are used until `self` is checked, and the result is still returned to the router.
    QPointer<WebviewPage> self(this);
    bool handled = false;
    if (m_options.callbacks.onOpenNativePrestart)
        handled = co_await m_options.callbacks.onOpenNativePrestart(link);
    if (handled && self && !self->m_disposed)
        self->discardUnusedPopup();
    co_return handled;
}

QCoro::Task<Json> WebviewPage::evaluate(QString script)
{
    if (!m_view)
        throw WebPageScriptException("The page has no web view.");
    QPointer<WebviewPage> self(this);
    const Json result = co_await m_view->runScript(page_scripts::guardedEvaluationScript(script));
    if (!self)
        throw WebPageScriptException("The page went away before the script finished.");
    // The guarded script reports an exception as an object whose single member is scriptErrorKey.
    // An object that has that key next to others is an ordinary result and is returned.
    if (result.is_object() && result.size() == 1) {
        if (const Json* error = jsonMember(result, page_scripts::scriptErrorKey))
            throw WebPageScriptException("The page's script failed: " + error->dump());
    }
    co_return result;
}

// Runs in two stages: runScript() only starts the body and must give true, and the outcome arrives
// later through onScriptSettled() under the nonce. The page's answer, the timeout or the page's
// end settles it, whichever comes first.
QCoro::Task<Json> WebviewPage::evaluateAsync(QString body, Json arguments, std::chrono::milliseconds timeout)
{
    if (!m_view)
        throw WebPageScriptException("The page has no web view.");
    const QString nonce = uuidV4();
    const QString script = page_scripts::asyncEvaluationScript(nonce, body, arguments);

    OneShot<std::pair<bool, Json>> outcome;
    // Registered before the script starts, because the page may settle it before runScript() has
    // answered; the outcome would then find no entry.
    m_evaluations.insert(nonce, PendingEvaluation{[outcome](bool ok, Json value) {
                             outcome.set({ok, std::move(value)});
                         }});
    std::unique_ptr<Timer> timer;
    if (m_services.clock) {
        // The timer has no parent and belongs to this coroutine, so it ends with it. It also
        // covers the start of the script; without a clock there is no limit.
        timer.reset(m_services.clock->createTimer(nullptr));
        timer->setSingleShot(true);
        connect(timer.get(), &Timer::timeout, this, [this, nonce] {
            // take() removes the entry, so a late answer from the page finds an empty `settle` and
            // is ignored; the same holds the other way round.
            if (auto pending = m_evaluations.take(nonce); pending.settle)
                pending.settle(false, jsonText(QStringLiteral("The page did not answer in time.")));
        });
        timer->start(timeout);
    }

    QPointer<WebviewPage> self(this);
    Json started;
    try {
        started = co_await m_view->runScript(script);
    } catch (...) {
        if (self)
            self->m_evaluations.remove(nonce);
        throw;
    }
    if (!self)
        throw WebPageScriptException("The page went away before the script finished.");
    if (started != Json(true)) {
        m_evaluations.remove(nonce);
        throw WebPageScriptException("The page could not start the script.");
    }
    // The page may be gone after this wait, as its destructor settles the outcome with a failure.
    // No member may be used from here on.
    auto [ok, value] = co_await outcome;
    if (!ok)
        throw WebPageScriptException(value.is_string() ? value.get<std::string>()
                                                       : std::string("The page's script failed."));
    co_return value;
}

void WebviewPage::onScriptSettled(const QString& nonce, bool ok, const Json& value)
{
    if (auto pending = m_evaluations.take(nonce); pending.settle)
        pending.settle(ok, value);
}

// Gives null for a missing view and for a failed script, so a caller cannot tell either from a
// script whose value is null.
QCoro::Task<Json> WebviewPage::runScriptQuietly(QString script)
{
    if (!m_view)
        co_return Json();
    try {
        co_return co_await m_view->runScript(std::move(script));
    } catch (const std::exception&) {
        co_return Json();
    }
}

bool pagePermissionAllowed(const QUrl& origin, WebPermission permission)
{
    // The app's own pages need none of these features; a feature they come to need is added
    // here, for the platform origin only.
    static const QList<WebPermission> platformNeeds;
    // The list is empty, so every request is refused, those of the platform's own pages included.
    return page_urls::isPlatformUrl(origin) && platformNeeds.contains(permission);
}

namespace {

QString permissionName(WebPermission permission)
{
    switch (permission) {
    case WebPermission::Notifications:
        return QStringLiteral("notifications");
    case WebPermission::Geolocation:
        return QStringLiteral("location");
    case WebPermission::Microphone:
        return QStringLiteral("microphone");
    case WebPermission::Camera:
        return QStringLiteral("camera");
    case WebPermission::CameraAndMicrophone:
        return QStringLiteral("camera and microphone");
    case WebPermission::ScreenCapture:
        return QStringLiteral("screen");
    case WebPermission::ScreenAndAudioCapture:
        return QStringLiteral("screen and audio");
    case WebPermission::MouseLock:
        return QStringLiteral("mouse lock");
    case WebPermission::Unknown:
        break;
    }
    return QStringLiteral("unknown");
}

} // namespace

void WebviewPage::onPermissionRequested(const QUrl& origin, WebPermission permission)
{
    const bool granted = pagePermissionAllowed(origin, permission);
    if (!granted)
        vnLog(u"[VN-WEB]",
              QStringLiteral("permission refused for %1: %2").arg(redactUrlForLog(origin), permissionName(permission)));
    // A refusal is passed on just like a grant, and before this handler returns, because the view
    // takes its answer at once.
    if (m_view)
        m_view->answerPermission(origin, permission, granted);
}

void WebviewPage::onWindowRequested(const WebWindowRequest& request)
{
    if (!m_options.embedded || !m_view)
        return;
    // The window gets its id before the owner is asked, since the owner may build the popup's page
    // inside the callback, and that page looks its view up by this id as soon as it is
    // constructed.
    const int windowId = m_services.views->beginPopup(*m_view, viewSetup());
    bool accepted = false;
    if (m_options.callbacks.onPopupRequested) {
        WebPopupRequest popup;
        popup.url = request.url;
        // The engine does not say how the new window's first document is requested; window.open
        // and links ask with GET, and the popup's own page records the real method.
        popup.method = QStringLiteral("GET");
        popup.windowId = windowId;
        accepted = m_options.callbacks.onPopupRequested(popup);
    }
    // Closes what beginPopup() opened in either case; with no callback set, `accepted` is still
    // false and the window counts as declined.
    m_services.views->endPopup(windowId, accepted);
}

} // namespace vantorel
