#include "platform/web_engine_session.h"

#include "core/debug_log.h"
#include "platform/web_engine_cookie_store.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWebEngineProfile>

namespace vantorel {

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
    : profile_(profile)
    , engine_(std::make_unique<QQmlEngine>())
{
    profile_->setParent(this);
    // The mirror listens before the view below makes the store start reporting.
    cookies_ = std::make_unique<WebEngineCookieStore>(profile_->cookieStore(), clock);

    QQmlComponent component(engine_.get());
    component.setData("import QtWebEngine\nWebEngineView { visible: false }\n", QUrl());
    QObject* view = component.beginCreate(engine_->rootContext());
    if (!view) {
        vnLog(u"[VN-WEB]", QStringLiteral("could not start the web profile: %1").arg(component.errorString()));
        return;
    }
    view->setProperty("profile", QVariant::fromValue(profile_));
    component.completeCreate();
    keepAliveView_.reset(view);
}

WebEngineSession::~WebEngineSession()
{
    // Views go before their profile, or Qt WebEngine complains of a profile released in use.
    cookies_.reset();
    keepAliveView_.reset();
    engine_.reset();
    delete profile_;
    profile_ = nullptr;
}

} // namespace vantorel
