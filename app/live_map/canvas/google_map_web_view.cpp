/*
 * Puts one Google page into a web view built from QML and turns what happens there into the
 * signals of GoogleMapPage. The constructor sets up the profile, the view, two injected scripts
 * and the channel object, so all of it is in place before load() is called. Calls from the page
 * run through the injected bridge and the web channel to GoogleMapBridge, and leave as
 * handlerCalled. Scripts go the other way: evaluate() files a callback under a number, and the
 * view's QML answers with that number through scriptFinished().
 */
#include "live_map/canvas/google_map_web_view.h"

#include "core/one_shot.h"
#include "platform/browser_environment.h"

#include <QFile>
#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlWebChannel>
#include <QQuickWebEngineProfile>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>

#include <stdexcept>

namespace vantorel {

namespace {

// A missing resource throws instead of yielding an empty script, which would leave the page
// without a way to report back.
QString resourceText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::logic_error("A map page script is missing from the resources: " + path.toStdString());
    return QString::fromUtf8(file.readAll());
}

// The page's bridge: callHandler(name) reaches the two methods of the app's object; the bridge
// exists only once the channel is up, and the page hears of it through one event.
constexpr const char* bridgeScript = R"JS(
(function () {
  var tries = 0;
  function connect() {
    if (typeof QWebChannel === 'undefined' || typeof qt === 'undefined' || !qt.webChannelTransport) {
      if (++tries <= 100) setTimeout(connect, 50);
      return;
    }
    new QWebChannel(qt.webChannelTransport, function (channel) {
      var object = channel.objects.vantorelGoogleMap;
      if (!object) return;
      window.vantorelBridge = {
        callHandler: function (name) {
          if (name !== 'vantorelGoogleMapReady' && name !== 'vantorelGoogleMapFailure')
            return Promise.reject(new Error('unknown handler'));
          object[name]();
          return Promise.resolve(null);
        }
      };
      window.dispatchEvent(new Event('vantorelBridgeReady'));
    });
  }
  connect();
})();
)JS";

// The script runs before the page's own scripts and in their JavaScript world, so the page can see
// what it puts on `window`; an isolated world would hide it. Subframes do not get it.
QWebEngineScript documentStart(const QString& name, const QString& source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    return script;
}

} // namespace

GoogleMapWebView::GoogleMapWebView(QQuickItem& parent)
    : GoogleMapPage(&parent)
{
    // The view is a QML component and can only be built with an engine, which a parent made
    // outside QML does not have.
    QQmlEngine* engine = qmlEngine(&parent);
    if (!engine)
        throw std::logic_error("The Google map layer needs a QML engine");

    // As a child of this object the profile is destroyed after the destructor body has deleted the
    // view, so the view never outlives its profile.
    m_profile = new QQuickWebEngineProfile(this);
    m_profile->setOffTheRecord(true);
    m_profile->setPersistentCookiesPolicy(QQuickWebEngineProfile::NoPersistentCookies);
    m_profile->setHttpCacheType(QQuickWebEngineProfile::MemoryHttpCache);
    // The page is loaded as the platform's map page: it must never send or keep a cookie.
    if (QWebEngineCookieStore* cookies = m_profile->cookieStore()) {
        cookies->setCookieFilter([](const QWebEngineCookieStore::FilterRequest&) { return false; });
        cookies->deleteAllCookies();
    }

    // Initial properties are set before the component completes, so the view starts on this
    // profile instead of being moved to it later.
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Vantorel/LiveMapCanvas/GoogleMapWebView.qml")));
    QObject* created =
        component.createWithInitialProperties({{QStringLiteral("events"), QVariant::fromValue<QObject*>(this)},
                                               {QStringLiteral("profile"), QVariant::fromValue(m_profile)}});
    // The cast gives null both when creation failed and when the root object is not a visual item;
    // deleting a null `created` does nothing.
    m_item = qobject_cast<QQuickItem*>(created);
    if (!m_item) {
        delete created;
        throw std::runtime_error("The Google map view could not be built: " + component.errorString().toStdString());
    }
    // The QML engine must not garbage-collect either object: the destructor deletes the view, and
    // the layer holds this page in a unique_ptr.
    QQmlEngine::setObjectOwnership(m_item, QQmlEngine::CppOwnership);
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    m_item->setParentItem(&parent);
    m_item->setZ(-1);

    // The channel library goes in ahead of the bridge that needs it. If the transport is not up
    // yet, the bridge tries again every 50 ms, up to 100 times, so for about 5 seconds.
    if (QObject* collection = m_item->property("userScripts").value<QObject*>()) {
        QMetaObject::invokeMethod(collection, "insert",
                                  Q_ARG(QWebEngineScript,
                                        documentStart(QStringLiteral("vantorel-map-channel"),
                                                      resourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js")))));
        QMetaObject::invokeMethod(
            collection, "insert",
            Q_ARG(QWebEngineScript,
                  documentStart(QStringLiteral("vantorel-map-bridge"), QString::fromUtf8(bridgeScript))));
    }
    if (auto* channel = qvariant_cast<QQmlWebChannel*>(m_item->property("webChannel"))) {
        m_bridge = new GoogleMapBridge(this);
        connect(m_bridge, &GoogleMapBridge::called, this, &GoogleMapPage::handlerCalled);
        // The name must match the one the bridge script looks up in `channel.objects`; otherwise
        // it returns early and the page never gets its bridge.
        channel->registerObject(QStringLiteral("vantorelGoogleMap"), m_bridge);
    }

    connect(m_item, SIGNAL(loadingChanged(QWebEngineLoadingInfo)), this, SLOT(onLoadingChanged(QWebEngineLoadingInfo)));
    connect(m_item, SIGNAL(certificateError(QWebEngineCertificateError)), this,
            SLOT(onCertificateError(QWebEngineCertificateError)));
    // The signal's enum lives in a private header: find it by name.
    const QMetaObject* meta = m_item->metaObject();
    // methodCount() includes inherited methods, so the signal is found on a base type too. The
    // slot takes no arguments, and the signal's own are dropped.
    for (int index = 0; index < meta->methodCount(); ++index) {
        const QMetaMethod method = meta->method(index);
        if (method.methodType() == QMetaMethod::Signal && method.name() == "renderProcessTerminated")
            connect(m_item, method, this, metaObject()->method(metaObject()->indexOfSlot("onProcessEnded()")));
    }
}

GoogleMapWebView::~GoogleMapWebView()
{
    // Scripts still waiting for an answer are reported as failed, since the view that would answer
    // them is about to go.
    for (const auto& finish : std::as_const(m_scripts))
        finish(false);
    m_scripts.clear();
    if (m_item) {
        // Disconnecting first keeps signals sent during the view's teardown from reaching this
        // half-destroyed object.
        m_item->disconnect(this);
        m_item->setParentItem(nullptr);
        delete m_item;
    }
}

void GoogleMapWebView::load(const QString& html, const QUrl& baseUrl)
{
    QMetaObject::invokeMethod(m_item, "loadHtml", Q_ARG(QString, html), Q_ARG(QUrl, baseUrl));
}

// The script is pasted in front of ` return true;`, so it must end its last statement itself:
// `f();` becomes `try { f(); return true; } catch (e) { return false; }`.
QCoro::Task<bool> GoogleMapWebView::evaluate(QString script)
{
    const int id = ++m_nextScript;
    OneShot<bool> result;
    // Filed before the view is called, because an answer that came during the call would otherwise
    // find no callback and the wait would not end.
    m_scripts.insert(id, [result](bool ok) { result.set(ok); });
    // The view's own runner tells no exception apart from a script without a value.
    const QString wrapped = QStringLiteral("(function () { try { ") + script
        + QStringLiteral(" return true; } catch (e) { return false; } })()");
    // A failed invocation means no answer will come, so the callback is taken out again and the
    // script counts as failed.
    if (!QMetaObject::invokeMethod(m_item, "evaluate", Q_ARG(QVariant, id), Q_ARG(QVariant, wrapped))) {
        m_scripts.remove(id);
        co_return false;
    }
    co_return co_await result;
}

void GoogleMapWebView::scriptFinished(int id, bool ok)
{
    // take() removes the entry, so each script is answered once. An unknown or repeated number
    // yields an empty function, which is skipped.
    if (const auto finish = m_scripts.take(id))
        finish(ok);
}

void GoogleMapWebView::onLoadingChanged(const QWebEngineLoadingInfo& info)
{
    // The view reports the main document only.
    if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
        emit loadFailed(info.url(), true);
}

void GoogleMapWebView::onCertificateError(const QWebEngineCertificateError& error)
{
    // The slot receives a const reference, while answering needs a mutable object; copies share
    // the same pending decision.
    QWebEngineCertificateError answer = error;
    BrowserEnvironment::answerCertificateError(answer);
}

void GoogleMapWebView::onProcessEnded()
{
    emit processEnded();
}

} // namespace vantorel
