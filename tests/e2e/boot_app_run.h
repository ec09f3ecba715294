#pragma once

// The running app as the end-to-end tests drive it: the engine and window of the app's root, the
// app's wiring over them, and runs of the boot screen shown in a navigator in that window.
#include "boot/boot_screen_state.h"
#include "boot/host/boot_app_wiring.h"
#include "navigation/message_bar_host.h"
#include "navigation/route_stack.h"
#include "auth/test_support.h"
#include "platform/auth_callback_scheme.h"
#include "platform/browser_environment.h"
#include "platform/memory_secure_store.h"
#include "platform/standard_directories.h"
#include "support/qml/live_map_screen_qml.h"
#include "support/sim/simulator_fixture.h"
#include "transport/app_network.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtWebEngineQuick>

#include <memory>

void qml_register_types_Vantorel_Desktop();
void qml_register_types_Vantorel_Launcher();
void qml_register_types_Vantorel_Boot();
void qml_register_types_Vantorel_Bridges();
void qml_register_types_Vantorel_Webview();
void qml_register_types_Vantorel_WebviewPage();
void qml_register_types_Vantorel_LiveMapHistory();
void qml_register_types_Vantorel_LiveMapHistoryReplay();
void qml_register_types_Vantorel_LiveMapHistoryTrips();
void qml_register_types_Vantorel_LiveMapHistoryGraph();

namespace vantorel::testing {

/// The QML modules the boot screen, its home and its web workspace draw with.
inline void registerBootAppQml()
{
    registerLiveMapScreenQml();
    qml_register_types_Vantorel_Desktop();
    qml_register_types_Vantorel_Launcher();
    qml_register_types_Vantorel_Boot();
    qml_register_types_Vantorel_Bridges();
    qml_register_types_Vantorel_Webview();
    qml_register_types_Vantorel_WebviewPage();
    qml_register_types_Vantorel_LiveMapHistory();
    qml_register_types_Vantorel_LiveMapHistoryReplay();
    qml_register_types_Vantorel_LiveMapHistoryTrips();
    qml_register_types_Vantorel_LiveMapHistoryGraph();
}

/// Before the app starts: its folders under `root`, the simulator as its platform, the web
/// profile and the QML modules.
inline void prepareBootApp(const QString& root, std::unique_ptr<SimulatorFixture>& sim)
{
    StandardDirectories::redirectForTesting(root);
    sim = std::make_unique<SimulatorFixture>();
    sim->useAsAppPlatform();
    finish(BrowserEnvironment::initialize());
    registerBootAppQml();
}

/// The app's engine, its shown window and the wiring over them, as the root makes them.
struct BootAppHost
{
    /// The app's secure store (memory only: no keyring answers here), the root's route stack
    /// and message bar.
    MemorySecureStore store;
    RouteStack routes;
    MessageBarHost messages;

    void make()
    {
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        window = std::make_unique<QQuickWindow>();
        window->resize(1100, 760);
        window->show();
        BootAppWiring::Inputs inputs;
        inputs.engine = engine.get();
        inputs.network = &app_network::install(*engine);
        inputs.secureStore = &store;
        inputs.routes = &routes;
        inputs.messageBar = &messages;
        inputs.window = window.get();
        wiring = std::make_unique<BootAppWiring>(std::move(inputs));
    }

    /// The wiring, the window and the engine go, in that order, and the web profile last.
    void close()
    {
        wiring.reset();
        window.reset();
        engine.reset();
        BrowserEnvironment::shutdown();
    }

    // Made by make(), gone with close().
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<BootAppWiring> wiring;
};

/// One run of the app: a boot screen over the wiring, shown in a window.
struct AppRun
{
    std::unique_ptr<BootScreenState> state;
    std::unique_ptr<RouteStack> routes;
    std::unique_ptr<QQuickItem> view;
    /// The boot screen pushes its own pages on the navigator it is shown in, as the app's root
    /// hands it that stack; otherwise they go on the host's, which nothing shows.
    bool pushesOnShownStack = false;

    /// As the app shows it: the boot screen is the home of a navigator, which sheets are pushed
    /// on. Empty, or what kept the view from being made.
    QString start(BootAppHost& host)
    {
        routes = std::make_unique<RouteStack>();
        BootScreenServices services = host.wiring->services([](int) {});
        if (pushesOnShownStack) {
            routes->setWindow(host.window.get());
            services.routes = routes.get();
        }
        state = std::make_unique<BootScreenState>(std::move(services));
        QQmlComponent component(host.engine.get());
        component.setData(QByteArrayLiteral("import QtQuick\nimport Vantorel.Navigation\nimport Vantorel.Boot\n"
                                            "Navigator { id: nav; property var bootState\n"
                                            "  home: Component { BootScreenView { bootState: nav.bootState } } }"),
                          QUrl(QStringLiteral("file:e2e-boot.qml")));
        QObject* made = component.createWithInitialProperties(
            {{QStringLiteral("bootState"), QVariant::fromValue(state.get())},
             {QStringLiteral("stack"), QVariant::fromValue(routes.get())}});
        if (!made)
            return component.errorString();
        view.reset(qobject_cast<QQuickItem*>(made));
        view->setParentItem(host.window->contentItem());
        view->setSize(host.window->size());
        state->start();
        return QString();
    }

    /// `settle` lets what the screen's going started run out before and after it goes.
    template <typename Settle>
    void stop(Settle settle)
    {
        state->dispose();
        view.reset();
        routes.reset();
        settle();
        state.reset();
        settle();
    }
};

/// Fills the platform's sign-in page of the sign-in window, when one is open, with `script`.
inline void fillSignInWindow(QQuickWindow* signInWindow, const QString& script)
{
    if (!signInWindow)
        return;
    QObject* view = signInWindow->property("view").value<QObject*>();
    if (view)
        QMetaObject::invokeMethod(view, "runJavaScript", Q_ARG(QString, script));
}

/// Runs the test class `Test` as the app runs: with its callback scheme, no keyring and the web
/// engine made before the application.
template <typename Test>
int runBootAppTest(int argc, char** argv, const QString& name)
{
    // Schemes must be known before the application object exists.
    registerAuthCallbackScheme();
    // No keyring may answer here, whatever the machine offers.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantorel-test-bus");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QtWebEngineQuick::initialize();
    QGuiApplication application(argc, argv);
    application.setApplicationName(name);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace vantorel::testing
