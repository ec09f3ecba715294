#include "platform/web_engine_session.h"

#include "config.h"
#include "core/debug_log.h"
#include "platform/auth_callback_scheme.h"
#include "platform/web_engine_cookie_store.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

namespace vantorel {

namespace {

// Without a handler of the sign-in scheme the engine swaps a page that follows such a link for
// a blocked placeholder and never asks whether to go; with one, it asks, and the page's policy
// cancels the navigation. A request that still arrives (an image, say) is refused.
class RefusingSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob* job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

} // namespace

std::unique_ptr<WebEngineSession> WebEngineSession::persistent(const QString& storagePath, Clock& clock)
{
    QDir().mkpath(storagePath);
    auto* profile = new QQuickWebEngineProfile();
    profile->setStorageName(QStringLiteral("primary"));
    profile->setOffTheRecord(false);
    profile->setPersistentStoragePath(storagePath);
    profile->setCachePath(QDir(storagePath).filePath(QStringLiteral("Cache")));
    profile->setPersistentCookiesPolicy(QQuickWebEngineProfile::NoPersistentCookies);
    return std::unique_ptr<WebEngineSession>(new WebEngineSession(profile, clock));
}

std::unique_ptr<WebEngineSession> WebEngineSession::offTheRecord(Clock& clock)
{
    auto* profile = new QQuickWebEngineProfile();
    profile->setOffTheRecord(true);
    return std::unique_ptr<WebEngineSession>(new WebEngineSession(profile, clock));
}

WebEngineSession::WebEngineSession(QQuickWebEngineProfile* profile, Clock& clock)
    : m_profile(profile)
    , m_engine(std::make_unique<QQmlEngine>())
{
    m_profile->setParent(this);
    if (isAuthCallbackSchemeRegistered())
        m_profile->installUrlSchemeHandler(VantorelConfig::authCallbackScheme().toLatin1(),
                                           new RefusingSchemeHandler(m_profile));
    // The mirror listens before the view below makes the store start reporting.
    m_cookies = std::make_unique<WebEngineCookieStore>(m_profile->cookieStore(), clock);

    QQmlComponent component(m_engine.get());
    component.setData("import QtWebEngine\nWebEngineView { visible: false }\n", QUrl());
    QObject* view = component.beginCreate(m_engine->rootContext());
    if (!view) {
        vnLog(u"[VN-WEB]", QStringLiteral("could not start the web profile: %1").arg(component.errorString()));
        return;
    }
    view->setProperty("profile", QVariant::fromValue(m_profile));
    component.completeCreate();
    m_keepAliveView.reset(view);
}

WebEngineSession::~WebEngineSession()
{
    // Views go before their profile, or Qt WebEngine complains of a profile released in use.
    m_cookies.reset();
    m_keepAliveView.reset();
    m_engine.reset();
    delete m_profile;
    m_profile = nullptr;
}

} // namespace vantorel
