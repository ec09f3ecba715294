/*
 * Drives one embedded web view that shows the assistant panel, and turns the page's messages into
 * panel state and owner callbacks. A load start issues a new document token; once the load stops,
 * the page script is installed and configured with that token, and page messages count only when
 * they carry it back. The handlers share m_loading, m_errorText and m_lastReport, from which the
 * status is derived. The owner's wishes travel the other way, as short calls on the page object.
 * Code that touches members after awaiting a script first checks the shared alive flag, because
 * the object may be gone by then.
 */
#include "webview/page/ai_sidebar_web_view.h"

#include "config.h"
#include "core/clock.h"
#include "core/debug_log.h"
#include "core/json.h"
#include "core/uuid.h"
#include "webview/page/ai_sidebar_script.h"
#include "webview/page/page_scripts.h"
#include "webview/page/web_view.h"
#include "webview/page/webview_page_services.h"

#include <QQuickItem>
#include <QUrlQuery>

#include <cmath>

namespace vantorel {
namespace {

const QString notEnabledSentence = QStringLiteral("Vantorel AI is not enabled for this account.");

// Presence of the key is enough: `?ai_chat=` and `?ai_chat=0` both match.
bool hasAiChat(const QUrl& url)
{
    return QUrlQuery(url).hasQueryItem(QStringLiteral("ai_chat"));
}

bool isWebScheme(const QUrl& url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// Lets "/apps/" and "/apps" compare equal; a path of nothing but slashes becomes empty.
QString withoutTrailingSlashes(QString path)
{
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// A missing member and one of another type both read as nullopt, which compares unequal to every
// string, so callers can compare the result directly.
std::optional<QString> textMember(const Json& object, const char* name)
{
    const Json* value = jsonMember(object, name);
    if (!value || !value->is_string())
        return std::nullopt;
    return jsonQString(value->get<std::string>());
}

// Anything but a JSON true reads as false, so 1 or "true" does not switch a flag on.
bool flag(const Json& object, const char* name)
{
    const Json* value = jsonMember(object, name);
    return value && value->is_boolean() && value->get<bool>();
}

// The one argument of a handler call, when it is a map.
const Json* onlyMap(const Json& arguments)
{
    if (!arguments.is_array() || arguments.size() != 1 || !arguments.at(0).is_object())
        return nullptr;
    // The pointer refers into `arguments` and must not outlive them.
    return &arguments.at(0);
}

// `call` is inserted as raw script, so its arguments must already be encoded as literals. A page
// without the object yields false instead of throwing.
QString pageCall(const QString& call)
{
    return QStringLiteral("(function () { var o = window.__vantorelAiSidebar; return o ? o.%1 : false; })()").arg(call);
}

} // namespace

// A refused message gives a default snapshot, which the caller recognises by its empty documentId.
// Version, documentId and url are required; a bad width or agent is left out without refusing the
// rest.
AiSidebarBridgeSnapshot AiSidebarBridgeSnapshot::fromMessage(const Json& message)
{
    if (!message.is_object() || message.size() > 32)
        return {};
    const Json* version = jsonMember(message, "version");
    if (!version || !version->is_number_integer() || version->get<qint64>() != 1)
        return {};
    const std::optional<QString> documentId = textMember(message, "documentId");
    if (!documentId || documentId->trimmed().isEmpty() || documentId->size() > 256)
        return {};
    const std::optional<QString> url = textMember(message, "url");
    if (!url || url->trimmed().isEmpty() || url->size() > 4096)
        return {};
    AiSidebarBridgeSnapshot report;
    report.documentId = *documentId;
    report.url = *url;
    if (const Json* width = jsonMember(message, "savedWidth"); width && width->is_number()) {
        const double value = width->get<double>();
        // The finite test comes before clamping, so NaN or infinity leaves the width unset instead
        // of becoming a limit.
        if (std::isfinite(value))
            report.savedWidth = AiSidebarPreferences::clampWidth(value);
    }
    // Trimming comes before the cut, so leading blanks do not use up the 64 characters.
    if (const std::optional<QString> agent = textMember(message, "agent"))
        report.agent = agent->trimmed().left(64);
    report.ready = flag(message, "ready");
    report.available = flag(message, "available");
    report.open = flag(message, "open");
    report.docked = flag(message, "docked");
    report.reviewExpanded = flag(message, "reviewExpanded");
    return report;
}

// The order in the body matters: the timer must exist before it is armed, and it is armed before
// createView so that the first load is covered too.
AiSidebarWebViewState::AiSidebarWebViewState(WebViewProvider& views, Clock& clock, QString appVersion,
                                             AiSidebarInputs inputs, AiSidebarCallbacks callbacks, QObject* parent)
    : AiSidebarPanel(parent)
    , m_views(views)
    , m_clock(clock)
    , m_appVersion(std::move(appVersion))
    , m_inputs(std::move(inputs))
    , m_callbacks(std::move(callbacks))
    , m_documentToken(uuidV4())
    , m_requestedAgent(m_inputs.agent)
{
    // The panel runs on the primary session's profile, whose agent already carries the app's
    // token; it sets no agent of its own.
    m_userAgent = QString();
    m_loadTimer = m_clock.createTimer(this);
    m_loadTimer->setSingleShot(true);
    connect(m_loadTimer, &Timer::timeout, this, [this] {
        // A tick that comes after disposal, an error or a ready report changes nothing, so an
        // earlier error keeps its sentence.
        if (m_mounted && m_loading && !m_errorText && !m_lastReport.ready) {
            m_loading = false;
            m_errorText = QStringLiteral("Vantorel AI took too long to load. Please try again.");
            emit changed();
        }
    });
    armLoadTimeout();
    createView();
}

AiSidebarWebViewState::~AiSidebarWebViewState()
{
    dispose();
}

// Only the first call acts, so an explicit call followed by the destructor does no harm. Clearing
// the alive flag is what stops waiting coroutines, which hold their own reference to it.
void AiSidebarWebViewState::dispose()
{
    if (!m_mounted)
        return;
    m_mounted = false;
    *m_alive = false;
    cancelLoadTimeout();
    // The page's script waits for the answer to its dialog, so a pending one is rejected, not just
    // dropped.
    if (const std::shared_ptr<WebScriptDialog> dialog = std::exchange(m_dialog, {}))
        dialog->reject();
}

void AiSidebarWebViewState::onScriptDialog(const std::shared_ptr<WebScriptDialog>& dialog)
{
    using Kind = WebScriptDialog::Kind;
    // Alerts and leave-page questions keep the engine's own handling.
    if (dialog->kind() != Kind::Confirm && dialog->kind() != Kind::Prompt)
        return;
    dialog->claim();
    // After disposal nobody can answer, so the dialog is turned down at once.
    if (!m_mounted) {
        dialog->reject();
        return;
    }
    // One dialog is held at a time: a newer one takes the place of the older, which still gets its
    // answer.
    if (m_dialog)
        m_dialog->reject();
    m_dialog = dialog;
    emit changed();
}

QString AiSidebarWebViewState::dialogKind() const
{
    if (!m_dialog)
        return {};
    return m_dialog->kind() == WebScriptDialog::Kind::Prompt ? QStringLiteral("prompt") : QStringLiteral("confirm");
}

QString AiSidebarWebViewState::dialogMessage() const
{
    if (!m_dialog)
        return {};
    if (!m_dialog->message().isEmpty())
        return m_dialog->message();
    return m_dialog->kind() == WebScriptDialog::Kind::Prompt ? QStringLiteral("Edit") : QStringLiteral("Continue?");
}

QString AiSidebarWebViewState::dialogDefaultText() const
{
    return m_dialog ? m_dialog->defaultText() : QString();
}

void AiSidebarWebViewState::answerDialog(bool accepted, const QString& text)
{
    // The dialog is taken out before it is answered, so a second answer finds none and returns,
    // and listeners of changed() see it closed.
    const std::shared_ptr<WebScriptDialog> dialog = std::exchange(m_dialog, {});
    if (!dialog)
        return;
    // Only a prompt carries text back; an accepted confirm passes an empty string.
    if (accepted)
        dialog->accept(dialog->kind() == WebScriptDialog::Kind::Prompt ? text : QString());
    else
        dialog->reject();
    emit changed();
}

// Once the fallback is set, nothing here clears it: every later reload goes to the apps page and
// the requested agent no longer matters.
QUrl AiSidebarWebViewState::hostUrl() const
{
    if (m_appsFallback)
        return QUrl(VantorelConfig::appsUrl());
    return VantorelConfig::aiSidebarPanelUrl(m_requestedAgent);
}

void AiSidebarWebViewState::createView()
{
    WebViewSetup setup{
        WebSessionSettings(WebSessionProfile::primary(), QString(), true, false, true, m_userAgent.value_or(QString())),
        page_scripts::bridgeScripts(), true};
    // installAndConfigure runs this same script again after a load, so it must tolerate meeting a
    // document twice.
    setup.scripts.append(
        {QStringLiteral("vantorel-ai-sidebar"), aiSidebarScriptForOrigin(VantorelConfig::platformOrigin())});
    m_view = m_views.create(setup, std::nullopt);
    if (!m_view)
        return;
    WebView* view = m_view.get();
    // Connections are made before attach and load, so that no event of the first load is missed.
    connect(view, &WebView::navigationRequested, this, &AiSidebarWebViewState::onNavigation);
    connect(view, &WebView::windowRequested, this, &AiSidebarWebViewState::onWindowRequested);
    connect(view, &WebView::loadStarted, this, &AiSidebarWebViewState::onLoadStarted);
    connect(view, &WebView::loadStopped, this, &AiSidebarWebViewState::onLoadStopped);
    connect(view, &WebView::progressChanged, this, &AiSidebarWebViewState::onProgress);
    connect(view, &WebView::httpError, this, [this](const QUrl& url, int status) { onHttpError(url, status); });
    connect(view, &WebView::loadError, this, [this] { onLoadError(); });
    connect(view, &WebView::handlerCalled, this, &AiSidebarWebViewState::onHandlerCalled);
    connect(view, &WebView::scriptDialogRequested, this, &AiSidebarWebViewState::onScriptDialog);
    view->attach();
    view->load(hostUrl(), false);
    probeAlreadyLoadedDocument();
}

QQuickItem* AiSidebarWebViewState::webItem() const
{
    return m_view ? m_view->item() : nullptr;
}

// False only when the load is over without error and the page reports both ready and available.
bool AiSidebarWebViewState::statusShown() const
{
    return m_loading || m_errorText || !(m_lastReport.ready && m_lastReport.available);
}

// An error outranks the other states. "notEnabled" needs a finished, ready report; while no such
// report has come, the body stays "loading".
QString AiSidebarWebViewState::statusBody() const
{
    if (m_errorText)
        return QStringLiteral("error");
    if (!m_loading && m_lastReport.ready && !m_lastReport.available)
        return QStringLiteral("notEnabled");
    return QStringLiteral("loading");
}

void AiSidebarWebViewState::setInputs(const AiSidebarInputs& inputs)
{
    // The new inputs are stored first because syncTheme, hostUrl and configureBridge read
    // m_inputs.
    const AiSidebarInputs previous = std::exchange(m_inputs, inputs);
    if (previous.theme != m_inputs.theme)
        syncTheme();
    if (previous.mode != m_inputs.mode) {
        const bool docked = m_inputs.mode == AiSidebarMode::Push;
        // The comparison is with the page's last report, not the former mode: if the page already
        // reported docked and the owner follows with Push, no call goes back to it.
        if (docked != m_lastReport.docked)
            setDocked(docked);
        emit changed();
    }
    if (!previous.wantOpen && m_inputs.wantOpen) {
        // Another agent means another address, so it takes a reload; the apps page does not depend
        // on the agent and is just opened. An agent changed while the panel is open waits until
        // the next opening.
        if (!m_appsFallback && m_inputs.agent != m_requestedAgent) {
            m_requestedAgent = m_inputs.agent;
            reload();
        } else {
            open();
        }
    } else if (previous.wantOpen && !m_inputs.wantOpen) {
        hide();
    }
}

// `call` is taken by value because callers do not await the task, and a reference could dangle
// once they have returned.
QCoro::Task<> AiSidebarWebViewState::callPage(QString call)
{
    if (!m_view)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    try {
        auto running = m_view->runScript(pageCall(call));
        co_await running;
    } catch (...) {
        // The page may have gone or have no page object: nothing changes.
    }
}

void AiSidebarWebViewState::open()
{
    callPage(QStringLiteral("open()"));
}

void AiSidebarWebViewState::hide()
{
    callPage(QStringLiteral("hide()"));
}

void AiSidebarWebViewState::setDocked(bool docked)
{
    // Remembered because the page may have no object yet to take the call; configureBridge and the
    // first available report send the wish again.
    m_dockRequested = true;
    callPage(docked ? QStringLiteral("setDocked(true)") : QStringLiteral("setDocked(false)"));
}

void AiSidebarWebViewState::setWidth(double width)
{
    // Clamping comes before rounding, and the page gets a whole number: a clamped width of 412.6
    // is sent as setWidth(413).
    const qint64 n = qRound64(AiSidebarPreferences::clampWidth(width));
    callPage(QStringLiteral("setWidth(%1)").arg(n));
}

void AiSidebarWebViewState::syncTheme()
{
    // The JSON literal keeps quotes or backslashes in the theme from breaking the script.
    callPage(QStringLiteral("setTheme(%1)").arg(page_scripts::jsonLiteral(m_inputs.theme)));
}

// This only tells the owner; the page is hidden when setInputs later turns wantOpen off.
void AiSidebarWebViewState::close()
{
    if (m_callbacks.onClose)
        m_callbacks.onClose();
}

void AiSidebarWebViewState::toggleDocked()
{
    if (m_callbacks.onToggleDocked)
        m_callbacks.onToggleDocked();
}

// The new token makes messages and waiting coroutines of the old document mismatch. The emptied
// report lets the next ready one count as a first.
void AiSidebarWebViewState::newDocument()
{
    m_documentToken = uuidV4();
    m_lastReport = {};
}

// The token changes here already, before the load starts, so that messages the old document still
// sends in between are refused.
void AiSidebarWebViewState::reload()
{
    if (!m_view)
        return;
    armLoadTimeout();
    m_errorText.reset();
    m_loading = true;
    m_documentLoaded = false;
    newDocument();
    emit changed();
    const QUrl address = hostUrl();
    if (!address.isValid()) {
        cancelLoadTimeout();
        fail(QStringLiteral("Could not load Vantorel AI. Please try again."));
        return;
    }
    m_view->load(address, false);
}

void AiSidebarWebViewState::armLoadTimeout()
{
    // Each arming grants the full loadTimeout again; a reload does not inherit what was left of
    // the earlier wait.
    m_loadTimer->stop();
    m_loadTimer->start(loadTimeout);
}

void AiSidebarWebViewState::cancelLoadTimeout()
{
    m_loadTimer->stop();
}

// The error stands until reload or a new load start clears it. Until then onLoadStopped,
// onProgress, the probe and installAndConfigure all return early.
void AiSidebarWebViewState::fail(QString sentence)
{
    if (!m_mounted)
        return;
    m_loading = false;
    m_documentLoaded = false;
    m_errorText = std::move(sentence);
    emit changed();
}

bool AiSidebarWebViewState::isLoginPath(const QUrl& url)
{
    if (!VantorelConfig::isPlatformUrl(url))
        return false;
    const QString path = url.path().toLower();
    // Whole segments are matched regardless of case: "/Login" and "/login/x" count, "/loginhelp"
    // does not.
    return path == QLatin1String("/login") || path.startsWith(QLatin1String("/login/"))
        || path.startsWith(QLatin1String("/app-login/"));
}

bool AiSidebarWebViewState::isPanelLink(const QUrl& url)
{
    return VantorelConfig::isPlatformUrl(url) && hasAiChat(url);
}

bool AiSidebarWebViewState::isAllowedSidebarUrl(const QUrl& url) const
{
    // Tested before the platform check, since about:blank has no platform host to pass it with.
    if (url == QUrl(QStringLiteral("about:blank")))
        return true;
    if (!VantorelConfig::isPlatformUrl(url))
        return false;
    if (hasAiChat(url))
        return true;
    const QString path = withoutTrailingSlashes(url.path());
    // Paths must be equal, not just begin alike: a deeper address under "/aichat/panel" is allowed
    // only when it is the current host address or carries ai_chat.
    return path == withoutTrailingSlashes(hostUrl().path()) || path == QLatin1String("/aichat/panel")
        || path == withoutTrailingSlashes(QUrl(VantorelConfig::appsUrl()).path());
}

void AiSidebarWebViewState::loadInPanel(const QUrl& url)
{
    if (m_view)
        m_view->load(url, false);
}

// Returning without cancel lets the navigation proceed. Deleted accounts and logins are tested
// before the allowed addresses, so that they reach their callbacks even when the address carries
// ai_chat.
void AiSidebarWebViewState::onNavigation(WebNavigation* navigation)
{
    const QUrl& url = navigation->url();
    if (!navigation->isMainFrame() || url.isEmpty())
        return;
    if (VantorelConfig::isPlatformUrl(url) && url.path() == QLatin1String("/account-deleted/")) {
        if (m_callbacks.onAccountDeleted)
            m_callbacks.onAccountDeleted();
        navigation->cancel();
        return;
    }
    if (isLoginPath(url)) {
        if (m_callbacks.onAuthExpired)
            m_callbacks.onAuthExpired();
        navigation->cancel();
        return;
    }
    const bool linkActivation = navigation->kind() == WebNavigation::Kind::Link && navigation->isUserStarted();
    // A link the user clicks leaves the panel unless it carries ai_chat, even if its path is
    // allowed. The apps page therefore loads here as the fallback, but goes to openLink when
    // clicked.
    if ((!linkActivation || hasAiChat(url)) && isAllowedSidebarUrl(url))
        return;
    navigation->cancel();
    // Other schemes, such as mailto, are cancelled and go no further.
    if (!isWebScheme(url))
        return;
    openLink(url, navigation->isUserStarted());
}

// No second window is made: a panel link replaces the current document, and other web addresses go
// to openLink.
void AiSidebarWebViewState::onWindowRequested(const WebWindowRequest& request)
{
    if (!request.url || !isWebScheme(*request.url))
        return;
    if (isPanelLink(*request.url)) {
        loadInPanel(*request.url);
        return;
    }
    openLink(*request.url, request.userStarted);
}

void AiSidebarWebViewState::openLink(const QUrl& url, bool userStarted)
{
    // Like the workspace's pages, the panel's scripts alone never send anyone off the platform.
    if (!userStarted && !VantorelConfig::isPlatformUrl(url)) {
        vnLog(u"[VN-AI]", QStringLiteral("link off the platform blocked: %1").arg(redactUrlForLog(url)));
        return;
    }
    if (m_callbacks.onOpenLink)
        m_callbacks.onOpenLink(url);
}

void AiSidebarWebViewState::onLoadStarted(const QUrl& url)
{
    // A blank document is not the panel, so it must not replace the token or clear the last
    // report.
    if (url == QUrl(QStringLiteral("about:blank")))
        return;
    m_documentLoaded = false;
    // Needed even after reload has set a token, because the page can also start a load by itself,
    // for example through a redirect or script.
    m_documentToken = uuidV4();
    armLoadTimeout();
    if (!m_mounted)
        return;
    m_errorText.reset();
    m_loading = true;
    m_lastReport = {};
    emit changed();
}

void AiSidebarWebViewState::onLoadStopped(const QUrl& url)
{
    // With an error already reported, the document that stopped is not the wanted panel and is
    // left unconfigured.
    if (url == QUrl(QStringLiteral("about:blank")) || !m_mounted || m_errorText)
        return;
    m_documentLoaded = true;
    installAndConfigure();
}

void AiSidebarWebViewState::onProgress(int progress)
{
    // Full progress gives another chance to configure a page that is not ready yet; a ready report
    // ends these attempts.
    if (progress < 100 || !m_mounted || m_lastReport.ready || m_errorText)
        return;
    if (m_documentLoaded)
        installAndConfigure();
    else
        probeAlreadyLoadedDocument();
}

void AiSidebarWebViewState::onHttpError(const QUrl& url, int status)
{
    // The first 404 on a panel address switches to the apps page. The flag is set before reload
    // because hostUrl reads it, and it also keeps a second 404 from looping: that one becomes an
    // error.
    if (status == 404 && !m_appsFallback && url.path().startsWith(QLatin1String("/aichat/panel/"))) {
        m_appsFallback = true;
        reload();
        return;
    }
    if (status < 400)
        return;
    cancelLoadTimeout();
    fail(status == 403 ? notEnabledSentence
                       : QStringLiteral("Could not load Vantorel AI (%1). Please try again.").arg(status));
}

void AiSidebarWebViewState::onLoadError()
{
    if (!m_mounted)
        return;
    // An HTTP error reported first keeps its own sentence.
    if (m_errorText)
        return;
    cancelLoadTimeout();
    fail(QStringLiteral("Could not connect to Vantorel AI. Check your connection and try again."));
}

// Handles a document that is complete although its load stop was not seen here, by asking the page
// for its readyState.
QCoro::Task<> AiSidebarWebViewState::probeAlreadyLoadedDocument()
{
    if (!m_mounted || !m_view || m_documentLoaded || m_lastReport.ready || m_errorText)
        co_return;
    const QUrl address = m_view->url();
    if (address.isEmpty() || address == QUrl(QStringLiteral("about:blank")))
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    try {
        auto reading = m_view->runScript(QStringLiteral("document.readyState === 'complete'"));
        const Json complete = co_await reading;
        // The local copy of the alive flag is tested first; members may be read only after it.
        if (!*alive || !complete.is_boolean() || !complete.get<bool>())
            co_return;
    } catch (...) {
        co_return;
    }
    // The conditions are tested again because a load stop, ready report or error may have come
    // during the wait; without this the document could be configured twice.
    if (!m_mounted || m_documentLoaded || m_lastReport.ready || m_errorText)
        co_return;
    m_documentLoaded = true;
    installAndConfigure();
}

// The token is captured before the wait. If another load starts meanwhile, this run gives up and
// the new document gets its own.
QCoro::Task<> AiSidebarWebViewState::installAndConfigure()
{
    if (!m_mounted || !m_view || !m_documentLoaded || m_errorText)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    const QString token = m_documentToken;
    try {
        auto installing = m_view->runScript(aiSidebarScriptForOrigin(VantorelConfig::platformOrigin()));
        co_await installing;
    } catch (...) {
        co_return;
    }
    if (!*alive || token != m_documentToken)
        co_return;
    configureBridge();
}

// Hands the page the token it must return in its messages, then treats the snapshot it answers
// with like a report the page sent itself.
QCoro::Task<> AiSidebarWebViewState::configureBridge()
{
    if (!m_view)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    const QString token = m_documentToken;
    OrderedJson options = OrderedJson::object();
    options["enabled"] = true;
    options["mobile"] = false;
    options["documentToken"] = token.toStdString();
    options["theme"] = m_inputs.theme.toStdString();
    options["wantOpen"] = m_inputs.wantOpen;
    // Anything but a strict true from configure yields null, which is no object and so is not
    // taken as a report.
    const QString script = QStringLiteral("(function (options) { var o = window.__vantorelAiSidebar;"
                                          " return o && o.configure(options) === true ? o.snapshot() : null; })(%1)")
                               .arg(QString::fromUtf8(encodeJson(options)));
    Json result;
    try {
        auto configuring = m_view->runScript(script);
        result = co_await configuring;
    } catch (...) {
        co_return;
    }
    if (!*alive || token != m_documentToken)
        co_return;
    // A ready report that arrived through the handler during the wait is kept, not overwritten by
    // this snapshot.
    if (result.is_object() && !m_lastReport.ready) {
        Json message = result;
        // onBridgeChanged expects a one-element argument list holding the token, so both are
        // supplied here.
        message["documentToken"] = token.toStdString();
        onBridgeChanged(Json::array({message}));
    }
    // An earlier setDocked may have met a page without its object, so the wish is sent again, with
    // the mode as it is now.
    if (m_dockRequested)
        setDocked(m_inputs.mode == AiSidebarMode::Push);
}

void AiSidebarWebViewState::onHandlerCalled(int callId, const QString& name, const Json& arguments)
{
    bool acted = false;
    bool known = true;
    if (name == QLatin1String("aiSidebarChanged"))
        acted = onBridgeChanged(arguments);
    else if (name == QLatin1String("aiSidebarEvent"))
        acted = onBridgeEvent(arguments);
    else if (name == QLatin1String("aiSidebarOpenLink"))
        acted = onBridgeOpenLink(arguments);
    else
        known = false;
    // The page learns whether its message was taken. Names not known here get no answer from this
    // object.
    if (known && m_view)
        m_view->answer(callId, true, Json(acted));
}

bool AiSidebarWebViewState::onBridgeChanged(const Json& arguments)
{
    const Json* message = onlyMap(arguments);
    // All refusals come before any state changes, so a message from a replaced document leaves the
    // current report intact.
    if (!m_mounted || !message || textMember(*message, "documentToken") != m_documentToken)
        return false;
    const AiSidebarBridgeSnapshot report = AiSidebarBridgeSnapshot::fromMessage(*message);
    const QUrl url(report.url, QUrl::StrictMode);
    // An empty documentId is how fromMessage marks a refused message.
    if (report.documentId.isEmpty() || !url.isValid() || !VantorelConfig::isPlatformUrl(url))
        return false;
    // Kept because the callbacks below fire on differences between the two reports.
    const AiSidebarBridgeSnapshot previous = m_lastReport;
    if (report.ready)
        cancelLoadTimeout();
    m_lastReport = report;
    if (report.ready)
        m_loading = false;
    emit changed();
    // Availability is announced with the first ready report of each document and on changes after
    // that, so a reload announces it again even if it is the same.
    if (report.ready && (!previous.ready || previous.available != report.available)
        && m_callbacks.onAvailabilityChanged)
        m_callbacks.onAvailabilityChanged(report.available);
    if (!report.available)
        return true;
    // Runs at the first available report and, as nothing here resets the flag, not again after a
    // reload. A wish already made by the owner outranks the page's docking; otherwise the owner
    // takes over the page's.
    if (!m_dockSynced) {
        m_dockSynced = true;
        if (m_dockRequested)
            setDocked(m_inputs.mode == AiSidebarMode::Push);
        else if (m_callbacks.onDockedChanged)
            m_callbacks.onDockedChanged(report.docked);
        if (report.savedWidth && m_callbacks.onSavedWidthReported)
            m_callbacks.onSavedWidthReported(*report.savedWidth);
    } else if (report.docked != previous.docked) {
        // The docking has moved since the last report, so the old request is dropped and
        // configureBridge will not repeat it for the next document.
        m_dockRequested = false;
        if (m_callbacks.onDockedChanged)
            m_callbacks.onDockedChanged(report.docked);
    }
    if (report.reviewExpanded != previous.reviewExpanded && m_callbacks.onReviewExpandedChanged)
        m_callbacks.onReviewExpandedChanged(report.reviewExpanded);
    return true;
}

bool AiSidebarWebViewState::onBridgeEvent(const Json& arguments)
{
    const Json* message = onlyMap(arguments);
    if (!m_mounted || !message || textMember(*message, "documentToken") != m_documentToken)
        return false;
    // Other event types, and a missing type, are answered with false.
    if (textMember(*message, "type") != QLatin1String("close"))
        return false;
    if (m_callbacks.onClose)
        m_callbacks.onClose();
    return true;
}

bool AiSidebarWebViewState::onBridgeOpenLink(const Json& arguments)
{
    const Json* message = onlyMap(arguments);
    if (!m_mounted || !message || textMember(*message, "documentToken") != m_documentToken)
        return false;
    const std::optional<QString> text = textMember(*message, "url");
    // A missing url becomes a default QUrl, which is invalid, so the next test refuses it together
    // with malformed addresses.
    const QUrl url = text ? QUrl(*text, QUrl::StrictMode) : QUrl();
    if (!url.isValid() || !isWebScheme(url))
        return false;
    // Panel links stay in this view, as they do in onWindowRequested; the owner gets the others.
    if (isPanelLink(url)) {
        loadInPanel(url);
        return true;
    }
    if (m_callbacks.onOpenLink)
        m_callbacks.onOpenLink(url);
    return true;
}

} // namespace vantorel
