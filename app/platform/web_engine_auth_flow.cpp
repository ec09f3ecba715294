#include "platform/web_engine_auth_flow.h"

#include "config.h"
#include "core/debug_log.h"
#include "platform/auth_callback_scheme.h"
#include "platform/browser_environment.h"
#include "platform/platform_exception.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWebEngineProfile>
#include <QQuickWindow>
#include <QWebEngineCertificateError>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNavigationRequest>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

#include <algorithm>
#include <stdexcept>

namespace vantorel {

namespace {

const QByteArray windowQml = QByteArrayLiteral(R"(
import QtQuick
import QtQuick.Window
import QtWebEngine

Window {
    id: window
    width: 480
    height: 720
    property alias view: view
    // Escape cancels the sign-in as closing the window does.
    Shortcut {
        sequences: [StandardKey.Cancel]
        onActivated: window.close()
    }
    WebEngineView {
        id: view
        anchors.fill: parent
        // Sign-in providers that open a window of their own stay in this one.
        onNewWindowRequested: (request) => view.url = request.requestedUrl
    }
}
)");

} // namespace

/// Takes requests for the registered callback scheme that reach the profile without a
/// navigation event (some redirects do).
class WebEngineAuthFlow::SchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    explicit SchemeHandler(WebEngineAuthFlow* flow, QObject* parent)
        : QWebEngineUrlSchemeHandler(parent)
        , m_flow(flow)
    { }

    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        const QUrl address = job->requestUrl();
        job->fail(QWebEngineUrlRequestJob::RequestAborted);
        if (m_flow)
            m_flow->complete(address);
    }

private:
    QPointer<WebEngineAuthFlow> m_flow;
};

WebEngineAuthFlow::WebEngineAuthFlow(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
{ }

WebEngineAuthFlow::~WebEngineAuthFlow()
{
    m_closing = true;
    leaveInOrder();
    // No later turn of the event loop is left to this object: the same order, at once.
    for (const QPointer<QObject>& piece : m_leaving)
        delete piece.data();
}

QCoro::Task<QUrl> WebEngineAuthFlow::authenticate(WebAuthRequest request)
{
    if (m_running)
        throw std::logic_error("a sign-in flow is already running");
    if (!request.address.isValid() || request.callbackScheme.isEmpty())
        throw std::invalid_argument("a sign-in flow needs an address and a callback scheme");
    m_running = true;
    m_closing = false;
    m_callback.reset();
    m_loadFailure.reset();
    m_request = request;

    QQuickWebEngineProfile* profile = nullptr;
    if (request.ephemeral) {
        m_ownProfile = new QQuickWebEngineProfile(this);
        m_ownProfile->setOffTheRecord(true);
        const QByteArray scheme = request.callbackScheme.toLatin1();
        if (isAuthCallbackSchemeRegistered() && request.callbackScheme == VantorelConfig::authCallbackScheme())
            m_ownProfile->installUrlSchemeHandler(scheme, new SchemeHandler(this, m_ownProfile));
        profile = m_ownProfile;
    } else {
        profile = BrowserEnvironment::profile();
    }

    m_engine = std::make_unique<QQmlEngine>();
    QQmlComponent component(m_engine.get());
    component.setData(windowQml, QUrl());
    QObject* root = component.beginCreate(m_engine->rootContext());
    auto* window = qobject_cast<QQuickWindow*>(root);
    QObject* view = window ? window->property("view").value<QObject*>() : nullptr;
    if (!view) {
        vnLog(u"[VN-BOOT]", QStringLiteral("sign-in window failed: %1").arg(component.errorString()));
        delete root;
        tearDown();
        m_running = false;
        throw PlatformException(QStringLiteral("Could not open the sign-in window."));
    }
    view->setProperty("profile", QVariant::fromValue(profile));
    component.completeCreate();
    window->setTitle(QStringLiteral("Sign in to %1").arg(VantorelConfig::appName()));
    m_window = window;

    connect(view, SIGNAL(navigationRequested(QWebEngineNavigationRequest*)), this,
            SLOT(onNavigationRequested(QWebEngineNavigationRequest*)));
    connect(view, SIGNAL(certificateError(QWebEngineCertificateError)), this,
            SLOT(onCertificateError(QWebEngineCertificateError)));

    OneShot<WaitEnd> wait(this);
    wait.expireAfter(m_clock, request.timeout, WaitEnd::timedOut);
    m_wait = wait;
    connect(window, &QWindow::visibleChanged, this, [this, wait](bool visible) {
        if (!visible && !m_closing)
            wait.set(WaitEnd::closed);
    });

    connect(view, SIGNAL(loadingChanged(QWebEngineLoadingInfo)), this, SLOT(onLoadingChanged(QWebEngineLoadingInfo)));
    view->setProperty("url", request.address);
    window->show();
    emit windowOpened(window);

    const WaitEnd end = co_await wait;
    m_wait.reset();
    tearDown();
    m_running = false;

    if (end == WaitEnd::callback && m_callback)
        co_return QUrl(*m_callback);
    if (m_loadFailure) {
        vnLog(u"[VN-BOOT]", u"sign-in page did not load");
        throw PlatformException(*m_loadFailure);
    }
    if (end == WaitEnd::timedOut) {
        vnLog(u"[VN-BOOT]", u"sign-in window timed out");
        throw PlatformException(timedOutMessage(), PlatformException::Kind::timedOut);
    }
    vnLog(u"[VN-BOOT]", u"sign-in window closed before the sign-in finished");
    throw PlatformException(cancelledMessage(), PlatformException::Kind::cancelled);
}

void WebEngineAuthFlow::onNavigationRequested(QWebEngineNavigationRequest* request)
{
    if (!m_running || !WebAuthFlow::isCallback(request->url(), m_request.callbackScheme))
        return;
    request->reject();
    complete(request->url());
}

void WebEngineAuthFlow::onLoadingChanged(const QWebEngineLoadingInfo& info)
{
    // A server redirect to a scheme the engine does not know raises no navigation request;
    // the engine stops the load on the callback address instead.
    if (info.status() == QWebEngineLoadingInfo::LoadStoppedStatus
        || info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
        complete(info.url());
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
        failLoad(info);
}

void WebEngineAuthFlow::failLoad(const QWebEngineLoadingInfo& info)
{
    // An interrupted load (-3) is followed by another one; an HTTP error shows the server's
    // own page. Anything else would leave the engine's error page in place of the sign-in.
    constexpr int aborted = -3;
    if (!m_running || m_callback || !m_wait || m_loadFailure || info.errorCode() == aborted
        || info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain
        || WebAuthFlow::isCallback(info.url(), m_request.callbackScheme))
        return;
    m_loadFailure = loadFailedMessage(info.errorString());
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_wait)
                m_wait->set(WaitEnd::closed);
        },
        Qt::QueuedConnection);
}

void WebEngineAuthFlow::onCertificateError(const QWebEngineCertificateError& error)
{
    QWebEngineCertificateError answer = error;
    BrowserEnvironment::answerCertificateError(answer);
}

void WebEngineAuthFlow::complete(const QUrl& callback)
{
    if (!m_running || m_callback || !m_wait || !WebAuthFlow::isCallback(callback, m_request.callbackScheme))
        return;
    m_callback = callback;
    // The caller runs on after the page's own event has returned, not inside it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_wait)
                m_wait->set(WaitEnd::callback);
        },
        Qt::QueuedConnection);
}

void WebEngineAuthFlow::tearDown()
{
    m_closing = true;
    const bool releasing = !m_leaving.empty();
    leaveInOrder();
    if (!releasing)
        releaseNext();
}

void WebEngineAuthFlow::leaveInOrder()
{
    QPointer<QObject> view = m_window ? m_window->property("view").value<QObject*>() : nullptr;
    if (view)
        disconnect(view, nullptr, this, nullptr);
    if (m_window)
        m_window->hide();
    // The view (and its page) goes while its window still exists, then the window, the engine
    // that made them and last the profile the page used; each on a later turn of the event loop,
    // never inside one of the web engine's own signals.
    for (QObject* piece : {view.data(), static_cast<QObject*>(m_window.data()),
                           static_cast<QObject*>(m_engine.release()), static_cast<QObject*>(m_ownProfile.data())})
        if (piece && std::find(m_leaving.begin(), m_leaving.end(), piece) == m_leaving.end())
            m_leaving.emplace_back(piece);
    m_ownProfile = nullptr;
}

void WebEngineAuthFlow::releaseNext()
{
    while (!m_leaving.empty() && !m_leaving.front())
        m_leaving.pop_front();
    if (m_leaving.empty()) {
        emit released();
        return;
    }
    QObject* next = m_leaving.front();
    connect(next, &QObject::destroyed, this, &WebEngineAuthFlow::releaseNext, Qt::QueuedConnection);
    next->deleteLater();
}

} // namespace vantorel
