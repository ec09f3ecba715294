#pragma once

// The pre-start pages of the running app as the road tests find them: the state a route shows,
// the native pre-start home the router opens, and the warnings the pre-start pages print.
#include "e2e/boot_app_run.h"
#include "e2e/sign_in_page_script.h"
#include "platform/web_engine_auth_flow.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"

#include <QByteArray>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QtGlobal>

#include <memory>

void qml_register_types_Vantorel_Kiosk();
void qml_register_types_Vantorel_PrestartParts();
void qml_register_types_Vantorel_PrestartPages();
void qml_register_types_Vantorel_PrestartChecklist();
void qml_register_types_Vantorel_PrestartHome();
void qml_register_types_Vantorel_PrestartCurrent();
void qml_register_types_Vantorel_PrestartStatus();
void qml_register_types_Vantorel_PrestartOverview();
void qml_register_types_Vantorel_PrestartAnswers();
void qml_register_types_Vantorel_PrestartHistory();
void qml_register_types_Vantorel_PrestartEntry();

namespace vantorel::testing {

/// The QML modules of the offline pre-start pages and the kiosk's, beside the boot app's.
inline void registerPrestartRoadQml()
{
    qml_register_types_Vantorel_Kiosk();
    qml_register_types_Vantorel_PrestartParts();
    qml_register_types_Vantorel_PrestartPages();
    qml_register_types_Vantorel_PrestartChecklist();
    qml_register_types_Vantorel_PrestartHome();
    qml_register_types_Vantorel_PrestartCurrent();
    qml_register_types_Vantorel_PrestartStatus();
    qml_register_types_Vantorel_PrestartOverview();
    qml_register_types_Vantorel_PrestartAnswers();
    qml_register_types_Vantorel_PrestartHistory();
    qml_register_types_Vantorel_PrestartEntry();
}

/// Fills the platform's sign-in page as `username` whenever the app opens it.
class PrestartRoadSignIn
{
public:
    void start(BootAppHost& host, const QString& username, const QString& password)
    {
        QObject::connect(&host.wiring->signInFlow(), &WebEngineAuthFlow::windowOpened, &m_timer,
                         [this](QQuickWindow* window) { m_window = window; });
        m_timer.setInterval(200);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer,
                         [this, username, password] { fillSignInWindow(m_window, signInPageScript(username, password)); });
        m_timer.start();
    }
    void stop() { m_timer.stop(); }

private:
    QPointer<QQuickWindow> m_window;
    QTimer m_timer;
};

/// The warnings of the pre-start QML modules, kept from install() until uninstall().
class PrestartPageWarnings
{
public:
    static void install() { previous() = qInstallMessageHandler(record); }
    static void uninstall() { qInstallMessageHandler(previous()); }
    static QStringList lines()
    {
        QMutexLocker locker(&lock());
        return kept();
    }

private:
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type != QtDebugMsg && type != QtInfoMsg && message.contains(QLatin1String("Vantorel/Prestart"))) {
            QMutexLocker locker(&lock());
            kept().append(message);
        }
        if (previous())
            previous()(type, context, message);
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
    static QMutex& lock()
    {
        static QMutex mutex;
        return mutex;
    }
    static QStringList& kept()
    {
        static QStringList messages;
        return messages;
    }
};

/// The object of class `className` the route shows: one of its initial properties, or, with
/// `inside`, one made inside its page.
inline QObject* prestartRouteState(Route* route, const char* className, bool inside = false)
{
    if (!route)
        return nullptr;
    const QVariantMap properties = route->properties();
    for (const QVariant& value : properties) {
        QObject* object = value.value<QObject*>();
        if (object && QByteArray(object->metaObject()->className()) == className)
            return object;
    }
    if (QQuickItem* content = inside ? route->content() : nullptr)
        for (QObject* child : content->findChildren<QObject*>())
            if (QByteArray(child->metaObject()->className()) == className)
                return child;
    return nullptr;
}

inline QString prestartTopRouteName(RouteStack* routes)
{
    return routes && routes->top() ? routes->top()->name() : QString();
}

/// Ends `run` and hands its disposed boot screen back: a pre-start round the run started may
/// still be on its way, so the caller keeps the screen until that has ended.
inline std::unique_ptr<BootScreenState> stopPrestartRoadRun(AppRun& run)
{
    run.state->dispose();
    settle();
    run.view.reset();
    run.routes.reset();
    settle();
    return std::move(run.state);
}

/// The router's native pre-start home in one run of the app.
struct PrestartRoadHome
{
    AppRun& run;

    Route* route() const
    {
        for (int index = 0; index < run.routes->depth(); ++index)
            if (run.routes->at(index)->name() == QLatin1String("prestart-home"))
                return run.routes->at(index);
        return nullptr;
    }

    /// The home's state, opened through the router's Pre-starts when it is not open, with
    /// whatever a test left above it gone and its list there.
    QObject* open() const
    {
        if (!run.state->prestartHomeOpen())
            run.state->openOfflinePrestarts();
        if (!QTest::qWaitFor([this] { return prestartRouteState(route(), "vantorel::OfflineHomeScreen"); }, 20000))
            return nullptr;
        Route* home = route();
        while (run.routes->top() != home && run.routes->top()->pop())
            settle();
        QObject* screen = prestartRouteState(home, "vantorel::OfflineHomeScreen");
        if (!QTest::qWaitFor([screen] { return screen->property("loaded").toBool(); }, 20000))
            return nullptr;
        return screen;
    }

    /// Closes every page above the boot screen once the home's refresh has ended (a sync still
    /// running when the run ends outlives the session that made it); false when the home did
    /// not close.
    bool closeEverything() const
    {
        QObject* home = prestartRouteState(route(), "vantorel::OfflineHomeScreen");
        if (home && !QTest::qWaitFor([home] { return !home->property("syncing").toBool(); }, 60000))
            return false;
        run.routes->popUntil([](Route*) { return false; });
        return QTest::qWaitFor([this] { return !run.state->prestartHomeOpen(); }, 10000);
    }
};

} // namespace vantorel::testing
