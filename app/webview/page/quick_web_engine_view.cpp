#include "webview/page/quick_web_engine_view.h"

#include "core/debug_log.h"
#include "platform/browser_environment.h"
#include "webview/page/main_frame_requests.h"
#include "webview/page/user_input_watch.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlWebChannel>
#include <QQuickWebEngineProfile>
#include <QUrlQuery>
#include <QWebEngineCertificateError>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNavigationRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineScript>

class QQuickWebEngineView;

namespace vantorel {

namespace {

WebNavigation::Kind kindOf(QWebEngineNavigationRequest::NavigationType type)
{
    switch (type) {
    case QWebEngineNavigationRequest::LinkClickedNavigation:
        return WebNavigation::Kind::Link;
    case QWebEngineNavigationRequest::TypedNavigation:
        return WebNavigation::Kind::Typed;
    case QWebEngineNavigationRequest::FormSubmittedNavigation:
        return WebNavigation::Kind::Form;
    case QWebEngineNavigationRequest::BackForwardNavigation:
        return WebNavigation::Kind::BackForward;
    case QWebEngineNavigationRequest::ReloadNavigation:
        return WebNavigation::Kind::Reload;
    case QWebEngineNavigationRequest::RedirectNavigation:
        return WebNavigation::Kind::Redirect;
    default:
        return WebNavigation::Kind::Other;
    }
}

/// The QML view's feature numbers (its own order, unlike the widget page's).
WebPermission permissionOf(int feature)
{
    switch (feature) {
    case 0:
        return WebPermission::Microphone;
    case 1:
        return WebPermission::Camera;
    case 2:
        return WebPermission::CameraAndMicrophone;
    case 3:
        return WebPermission::Geolocation;
    case 4:
        return WebPermission::ScreenCapture;
    case 5:
        return WebPermission::ScreenAndAudioCapture;
    case 6:
        return WebPermission::Notifications;
    default:
        return WebPermission::Unknown;
    }
}

QString errorDomainName(QWebEngineLoadingInfo::ErrorDomain domain)
{
    switch (domain) {
    case QWebEngineLoadingInfo::InternalErrorDomain:
        return QStringLiteral("internal");
    case QWebEngineLoadingInfo::ConnectionErrorDomain:
        return QStringLiteral("connection");
    case QWebEngineLoadingInfo::CertificateErrorDomain:
        return QStringLiteral("certificate");
    case QWebEngineLoadingInfo::HttpErrorDomain:
        return QStringLiteral("http");
    case QWebEngineLoadingInfo::FtpErrorDomain:
        return QStringLiteral("ftp");
    case QWebEngineLoadingInfo::DnsErrorDomain:
        return QStringLiteral("dns");
    default:
        return QStringLiteral("unknown");
    }
}

/// Schemes the view shows itself; the engine hands any other to the system.
bool loadsInTheView(const QUrl& url)
{
    static const QStringList schemes = {QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("about"),
                                        QStringLiteral("blob"), QStringLiteral("data")};
    return schemes.contains(url.scheme());
}

QString htmlEscaped(const QString& text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

} // namespace

/// Held by each slot of the item's signals: the view knows it is inside one, and the slot knows
/// when the page ended the view in answer to what it emitted.
class QuickWebEngineView::InItemSignal
{
public:
    explicit InItemSignal(QuickWebEngineView* view)
        : m_view(view)
    {
        ++view->m_inItemSignal;
    }
    ~InItemSignal()
    {
        if (m_view)
            --m_view->m_inItemSignal;
    }
    InItemSignal(const InItemSignal&) = delete;
    InItemSignal& operator=(const InItemSignal&) = delete;

    /// False once the page ended the view in answer to what it was told.
    bool alive() const { return !m_view.isNull(); }

private:
    QPointer<QuickWebEngineView> m_view;
};

void PageChannel::call(const QString& document, int id, const QString& name, const QString& argumentsJson)
{
    if (document.isEmpty() || document.size() > 64)
        return;
    if (argumentsJson.size() > maxCallText || name.size() > 64) {
        emit answered(document, id, false, QStringLiteral("\"This call is too large.\""));
        return;
    }
    Json arguments;
    try {
        arguments = decodeJson(argumentsJson.toUtf8());
    } catch (const JsonDecodeError&) {
        emit answered(document, id, false, QStringLiteral("\"This call could not be read.\""));
        return;
    }
    if (!arguments.is_array()) {
        emit answered(document, id, false, QStringLiteral("\"This call could not be read.\""));
        return;
    }
    const int callId = ++m_nextCall;
    m_open.emplace(callId, OpenCall{document, id});
    if (int(m_open.size()) > maxOpenCalls)
        m_open.erase(m_open.begin());
    if (onCall)
        onCall(callId, name, arguments);
}

void PageChannel::answer(int callId, bool ok, const QString& json)
{
    const auto open = m_open.find(callId);
    if (open == m_open.end())
        return;
    const OpenCall call = open->second;
    m_open.erase(open);
    emit answered(call.document, call.id, ok, json);
}

void PageChannel::settle(const QString& nonce, bool ok, const QString& valueJson)
{
    if (valueJson.size() > maxSettleText || nonce.size() > 64)
        return;
    Json value;
    try {
        value = decodeJson(valueJson.toUtf8());
    } catch (const JsonDecodeError&) {
        ok = false;
        value = jsonText(QStringLiteral("The page's answer could not be read."));
    }
    if (onSettle)
        onSettle(nonce, ok, value);
}

QuickWebEngineView::QuickWebEngineView(QQmlEngine& engine, QQuickWebEngineProfile* profile, MainFrameRequests* requests,
                                       Clock& clock, const WebViewSetup& setup, QObject* parent)
    : WebView(parent)
    , m_engine(engine)
    , m_profile(profile)
    , m_clock(clock)
    , m_requests(requests)
    , m_setup(setup)
{
    QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/Vantorel/WebviewPage/PageWebEngineView.qml")));
    QObject* created =
        component.createWithInitialProperties({{QStringLiteral("events"), QVariant::fromValue<QObject*>(this)},
                                               {QStringLiteral("profile"), QVariant::fromValue(profile)}});
    m_item = qobject_cast<QQuickItem*>(created);
    if (!m_item) {
        delete created;
        throw std::runtime_error("The web view could not be built: " + component.errorString().toStdString());
    }
    QQmlEngine::setObjectOwnership(m_item, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    m_input = new UserInputWatch(*m_item, m_clock, this);

    connect(m_item, SIGNAL(navigationRequested(QWebEngineNavigationRequest*)), this,
            SLOT(onNavigationRequested(QWebEngineNavigationRequest*)));
    connect(m_item, SIGNAL(loadingChanged(QWebEngineLoadingInfo)), this, SLOT(onLoadingChanged(QWebEngineLoadingInfo)));
    connect(m_item, SIGNAL(urlChanged()), this, SLOT(onUrlChanged()));
    connect(m_item, SIGNAL(titleChanged()), this, SLOT(onTitleChanged()));
    connect(m_item, SIGNAL(loadProgressChanged()), this, SLOT(onProgressChanged()));
    connect(m_item, SIGNAL(windowCloseRequested()), this, SLOT(onCloseRequested()));
    connect(m_item, SIGNAL(certificateError(QWebEngineCertificateError)), this,
            SLOT(onCertificateError(QWebEngineCertificateError)));
    connect(m_item, &QQuickItem::activeFocusChanged, this, &QuickWebEngineView::onActiveFocusChanged);
    if (m_requests)
        connect(m_requests, &MainFrameRequests::mainDocumentRequested, this,
                [this](const QUrl& url, const QString& method) {
                    if (m_loading && m_navigatingUrl && *m_navigatingUrl == url)
                        emit mainDocumentMethod(url, method);
                });

    m_callbackFactory = m_engine.evaluate(
        QStringLiteral("(function (sink, id) { return function (result) {"
                       " sink.scriptFinished(id, JSON.stringify(result === undefined ? null : result)); }; })"));
    applySetup(setup);
}

QuickWebEngineView::~QuickWebEngineView()
{
    for (const OneShot<Json>& pending : std::as_const(m_scripts))
        pending.fail(std::make_exception_ptr(WebPageScriptException("The page went away before the script finished.")));
    m_scripts.clear();
    if (!m_askingPage && m_inItemSignal == 0) {
        delete m_item;
        return;
    }
    // The page's answer to a navigation or a load ended the view (the session ended, as when the
    // exchange refuses the token): the engine is still inside the item's signal, so the item,
    // cut off from the page, goes once that has returned.
    m_item->disconnect(this);
    m_item->setProperty("webChannel", QVariant::fromValue(static_cast<QQmlWebChannel*>(nullptr)));
    m_item->setParentItem(nullptr);
    m_item->setVisible(false);
    m_item->deleteLater();
}

void QuickWebEngineView::applySetup(const WebViewSetup& setup)
{
    const WebSessionSettings& settings = setup.settings;
    if (QObject* viewSettings = m_item->property("settings").value<QObject*>()) {
        viewSettings->setProperty("javascriptCanOpenWindows", settings.javaScriptCanOpenWindowsAutomatically());
        viewSettings->setProperty("playbackRequiresUserGesture", settings.mediaPlaybackRequiresUserGesture);
        viewSettings->setProperty("fullScreenSupportEnabled", settings.iframeAllowFullscreen.value_or(false));
        // Pages never load plug-ins or read local files.
        viewSettings->setProperty("pluginsEnabled", false);
        viewSettings->setProperty("localContentCanAccessFileUrls", false);
        viewSettings->setProperty("localContentCanAccessRemoteUrls", false);
        // Addresses of other schemes (mail, phone, other apps) are asked about like any other
        // navigation, with or without a gesture; the engine never hands them to the system
        // itself, because every one of them is refused below and only the navigation policy's
        // launcher lets the allowed ones leave.
        viewSettings->setProperty("unknownUrlSchemePolicy", 3);
    }
    if (QObject* collection = m_item->property("userScripts").value<QObject*>()) {
        for (const page_scripts::DocumentStartScript& entry : setup.scripts) {
            QWebEngineScript script;
            script.setName(entry.name);
            script.setSourceCode(entry.source);
            script.setInjectionPoint(QWebEngineScript::DocumentCreation);
            script.setWorldId(QWebEngineScript::MainWorld);
            script.setRunsOnSubFrames(false);
            QMetaObject::invokeMethod(collection, "insert", Q_ARG(QWebEngineScript, script));
        }
    }
    if (setup.bridge) {
        if (auto* channel = qvariant_cast<QQmlWebChannel*>(m_item->property("webChannel"))) {
            m_channel = new PageChannel(this);
            m_channel->onCall = [this](int id, const QString& name, const Json& arguments) {
                emit handlerCalled(id, name, arguments);
            };
            m_channel->onSettle = [this](const QString& nonce, bool ok, const Json& value) {
                emit scriptSettled(nonce, ok, value);
            };
            channel->registerObject(QStringLiteral("vantorelPageBridge"), m_channel);
        }
    }
}

void QuickWebEngineView::setUrl(const QUrl& address)
{
    // The view reports the new address at once; only the navigation's own events count.
    m_settingUrl = true;
    m_item->setProperty("url", address);
    m_settingUrl = false;
}

void QuickWebEngineView::load(const QUrl& address, bool noCache)
{
    if (noCache && m_requests)
        m_requests->addHeadersOnce(address, {{"Cache-Control", "no-cache"}});
    setUrl(address);
}

void QuickWebEngineView::loadRequest(const WebPageRequest& request)
{
    const QString method = QString::fromLatin1(request.method).toUpper();
    if (method == QLatin1String("GET")) {
        if (m_requests && !request.headers.isEmpty())
            m_requests->addHeadersOnce(request.url, request.headers);
        setUrl(request.url);
        return;
    }
    // The view loads only addresses; another method goes as a form the page submits itself.
    QString fields;
    const QUrlQuery body(QString::fromUtf8(request.body));
    for (const auto& [name, value] : body.queryItems(QUrl::FullyDecoded))
        fields += QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">")
                      .arg(htmlEscaped(name), htmlEscaped(value));
    const QString html =
        QStringLiteral("<!DOCTYPE html><html><body><form method=\"%1\" action=\"%2\">%3</form>"
                       "<script>document.forms[0].submit();</script></body></html>")
            .arg(htmlEscaped(method.toLower()), htmlEscaped(request.url.toString(QUrl::FullyEncoded)), fields);
    QMetaObject::invokeMethod(m_item, "loadHtml", Q_ARG(QString, html),
                              Q_ARG(QUrl, request.url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery)));
}

void QuickWebEngineView::reload()
{
    QMetaObject::invokeMethod(m_item, "reload");
}

bool QuickWebEngineView::canGoBack() const
{
    return m_item->property("canGoBack").toBool();
}

void QuickWebEngineView::goBack()
{
    QMetaObject::invokeMethod(m_item, "goBack");
}

QUrl QuickWebEngineView::url() const
{
    return m_item->property("url").toUrl();
}

QString QuickWebEngineView::title() const
{
    const QString title = m_item->property("title").toString();
    // Until a document names itself the engine shows its address as the title.
    if (title == url().toString() || title == url().toString(QUrl::RemoveScheme).mid(2))
        return {};
    return title;
}

QCoro::Task<Json> QuickWebEngineView::runScript(QString script)
{
    const int id = ++m_nextScript;
    OneShot<Json> result;
    m_scripts.insert(id, result);
    const QJSValue callback =
        m_callbackFactory.call({m_engine.toScriptValue(static_cast<QObject*>(this)), QJSValue(id)});
    const bool started =
        QMetaObject::invokeMethod(m_item, "runJavaScript", Q_ARG(QString, script), Q_ARG(QJSValue, callback));
    if (!started) {
        m_scripts.remove(id);
        throw WebPageScriptException("The web view could not run a script.");
    }
    co_return co_await result;
}

void QuickWebEngineView::scriptFinished(int id, const QString& json)
{
    const auto pending = m_scripts.take(id);
    Json value;
    try {
        value = decodeJson(json.toUtf8());
    } catch (const JsonDecodeError&) {
        value = Json();
    }
    pending.set(std::move(value));
}

void QuickWebEngineView::answer(int callId, bool ok, const Json& value)
{
    if (m_channel)
        m_channel->answer(callId, ok, QString::fromUtf8(encodeJson(value)));
}

void QuickWebEngineView::answerPermission(const QUrl& origin, WebPermission permission, bool granted)
{
    Q_UNUSED(origin)
    Q_UNUSED(permission)
    m_permissionAnswer = granted;
}

bool QuickWebEngineView::requestPermission(const QUrl& origin, int feature)
{
    m_permissionAnswer.reset();
    emit permissionRequested(origin, permissionOf(feature));
    // Nobody listening, or no answer: refused.
    return m_permissionAnswer.value_or(false);
}

void QuickWebEngineView::attach()
{
    m_attached = true;
    // A load begun while the engine still winds down its refusal of the window's first document
    // is dropped with it, and the window stays blank: the held address waits for that end.
    if (!m_refusalEnding)
        loadDeferredNavigation();
}

void QuickWebEngineView::loadDeferredNavigation()
{
    if (const std::optional<QUrl> held = std::exchange(m_deferredNavigation, std::nullopt))
        QMetaObject::invokeMethod(
            this, [this, address = *held] { load(address, false); }, Qt::QueuedConnection);
}

void QuickWebEngineView::requestWindow(QObject* request)
{
    auto* window = qobject_cast<QWebEngineNewWindowRequest*>(request);
    if (!window)
        return;
    m_pendingWindow = window;
    WebWindowRequest reported;
    if (window->requestedUrl().isValid() && !window->requestedUrl().isEmpty())
        reported.url = window->requestedUrl();
    reported.userStarted = window->isUserInitiated();
    emit windowRequested(reported);
    m_pendingWindow = nullptr;
}

void QuickWebEngineView::requestScriptDialog(QObject* request)
{
    if (!request)
        return;
    // The engine's dialog request is read through its properties (its class is not public).
    using Kind = WebScriptDialog::Kind;
    const int type = request->property("type").toInt();
    const Kind kind = type == 1 ? Kind::Confirm : type == 2 ? Kind::Prompt : type == 3 ? Kind::BeforeUnload : Kind::Alert;
    QPointer<QObject> held(request);
    auto dialog = std::make_shared<WebScriptDialog>(
        kind, request->property("message").toString(), request->property("defaultText").toString(),
        [held](bool accepted, const QString& text) {
            if (!held)
                return;
            if (accepted)
                QMetaObject::invokeMethod(held, "dialogAccept", Q_ARG(QString, text));
            else
                QMetaObject::invokeMethod(held, "dialogReject");
            held->deleteLater();
        });
    emit scriptDialogRequested(dialog);
    if (!dialog->isClaimed() || dialog->isAnswered())
        return;
    // Answered later: the request must outlive this call and the script engine's collection.
    request->setProperty("accepted", true);
    QQmlEngine::setObjectOwnership(request, QQmlEngine::CppOwnership);
}

std::unique_ptr<QuickWebEngineView> QuickWebEngineView::openRequestedWindow(const WebViewSetup& setup)
{
    if (!m_pendingWindow)
        return nullptr;
    QWebEngineNewWindowRequest* window = std::exchange(m_pendingWindow, nullptr);
    auto popup = std::make_unique<QuickWebEngineView>(m_engine, m_profile, m_requests, m_clock, setup);
    popup->m_attached = false;
    popup->m_windowUserStarted = window->isUserInitiated();
    auto* target = reinterpret_cast<QQuickWebEngineView*>(popup->m_item);
    if (!QMetaObject::invokeMethod(window, "openIn", QGenericArgument("QQuickWebEngineView*", &target))) {
        vnLog(u"[VN-WEB]", QStringLiteral("the new window could not be opened"));
        return nullptr;
    }
    return popup;
}

void QuickWebEngineView::onNavigationRequested(QWebEngineNavigationRequest* request)
{
    const QUrl url = request->url();
    const bool main = request->isMainFrame();
    const WebNavigation::Kind kind = kindOf(request->navigationType());
    if (!m_attached) {
        // No page listens yet: hold the window's first document back until one does.
        if (main) {
            m_deferredNavigation = url;
            m_refusedFirstDocument = url;
            m_refusalEnding = url;
        }
        request->reject();
        return;
    }
    // The engine reports a script's navigation as a followed link: a link or form counts as a
    // person's only right after their own input on this view. Typed addresses are the app's.
    bool userStarted = kind == WebNavigation::Kind::Typed;
    if ((kind == WebNavigation::Kind::Link || kind == WebNavigation::Kind::Form) && m_input->recentlyUsed()) {
        userStarted = true;
        if (main)
            m_input->consume();
    }
    if (kind == WebNavigation::Kind::Redirect && main)
        userStarted = m_navigationUserStarted;
    if (main && std::exchange(m_windowUserStarted, false))
        userStarted = true;
    WebNavigation navigation(url, main, kind, userStarted);
    QPointer<QuickWebEngineView> self(this);
    m_askingPage = true;
    emit navigationRequested(&navigation);
    if (!self) {
        request->reject();
        return;
    }
    m_askingPage = false;
    // An accepted address of another scheme would go to the system's handler: never.
    if (!navigation.isCancelled() && !loadsInTheView(url))
        navigation.cancel();
    if (navigation.isCancelled()) {
        request->reject();
        if (main) {
            m_cancelledMain = url;
            m_refusedMain = url;
        }
        return;
    }
    request->accept();
    if (main) {
        m_navigatingUrl = url;
        if (kind != WebNavigation::Kind::Redirect)
            m_navigationUserStarted = userStarted;
    }
}

void QuickWebEngineView::onLoadingChanged(const QWebEngineLoadingInfo& info)
{
    const InItemSignal inSignal(this);
    const QUrl url = info.url();
    if (m_refusalEnding && *m_refusalEnding == url
        && (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus
            || info.status() == QWebEngineLoadingInfo::LoadFailedStatus)) {
        m_refusalEnding.reset();
        if (m_attached)
            loadDeferredNavigation();
    }
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        // An address of another scheme starts before it is asked about, and never becomes a
        // document of the view.
        if (!loadsInTheView(url))
            return;
        if (m_cancelledMain && *m_cancelledMain == url) {
            // The start of a navigation the page cancelled: nothing begins.
            m_cancelledMain.reset();
            return;
        }
        m_loading = true;
        emit loadStarted(url);
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        m_loading = false;
        emit mainDocumentStatus(
            url, info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain ? info.errorCode() : 200);
        if (inSignal.alive())
            emit loadStopped(url);
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        if (m_refusedFirstDocument && *m_refusedFirstDocument == url
            && info.errorDomain() == QWebEngineLoadingInfo::NoErrorDomain) {
            // Our own refusal, not the load of the page that came since.
            m_refusedFirstDocument.reset();
            return;
        }
        m_loading = false;
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
            // The platform answered with an error page: the document is shown.
            // Each of these may end the view (a refused exchange ends the session).
            emit mainDocumentStatus(url, info.errorCode());
            if (inSignal.alive())
                emit httpError(url, info.errorCode());
            if (inSignal.alive())
                emit loadStopped(url);
        } else if (!(m_cancelledMain && *m_cancelledMain == url)) {
            emit loadError(url, QStringLiteral("%1 %2").arg(errorDomainName(info.errorDomain())).arg(info.errorCode()),
                           info.errorString());
        }
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        m_loading = false;
        return;
    }
}

void QuickWebEngineView::onUrlChanged()
{
    const InItemSignal inSignal(this);
    if (m_settingUrl)
        return;
    const QUrl address = url();
    // The view shows a refused address for a moment; the document did not change.
    if (m_refusedMain && *m_refusedMain == address)
        return;
    if (m_loading)
        emit pageCommitted(address);
    if (inSignal.alive())
        emit historyUpdated(address);
}

void QuickWebEngineView::onTitleChanged()
{
    const InItemSignal inSignal(this);
    emit titleChanged(title());
}

void QuickWebEngineView::onProgressChanged()
{
    const InItemSignal inSignal(this);
    const int progress = m_item->property("loadProgress").toInt();
    // The engine's progress also falls for a navigation that never loads in the view (one the
    // page refused, or an address for another app): the document stays, and so does its header.
    if (progress < 100 && !m_loading)
        return;
    emit progressChanged(progress);
}

void QuickWebEngineView::onCloseRequested()
{
    const InItemSignal inSignal(this);
    emit closeRequested();
}

void QuickWebEngineView::onCertificateError(const QWebEngineCertificateError& error)
{
    QWebEngineCertificateError answer = error;
    BrowserEnvironment::answerCertificateError(answer);
}

void QuickWebEngineView::onActiveFocusChanged(bool focus)
{
    if (focus)
        emit focused();
}

} // namespace vantorel
