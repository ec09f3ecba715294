/*
 * Runs the registered page tests one after another in one process, each on a fresh object, with
 * one application and one configuration set up beforehand.
 */
#include "webview_page_tests.h"

#include "config.h"

#include <QGuiApplication>
#include <QTest>
#include <QtWebEngineQuick>

std::vector<WebviewPageTestFactory>& webviewPageTests()
{
    // A function-local static exists from its first use, so registrations during static
    // initialization do not depend on file order.
    static std::vector<WebviewPageTestFactory> tests;
    return tests;
}

void settleEvents()
{
    // Several rounds, because handling one event can post another.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Bridges();
void qml_register_types_Vantorel_WebviewPage();

int main(int argc, char** argv)
{
    // The page views import the web engine's QML types; no web view is made here.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Qt requires this before the application object is constructed.
    QtWebEngineQuick::initialize();
    QGuiApplication application(argc, argv);
    qml_register_types_Vantorel_Navigation();
    qml_register_types_Vantorel_Theme();
    qml_register_types_Vantorel_Bridges();
    qml_register_types_Vantorel_WebviewPage();
    application.setApplicationName(QStringLiteral("tst_webview_page"));
    vantorel::VantorelConfig::overrideForTesting(QString::fromLatin1(testPlatformHost), QList<QSslCertificate>{});

    int failures = 0;
    for (const WebviewPageTestFactory& factory : webviewPageTests()) {
        const std::unique_ptr<QObject> test = factory();
        failures += QTest::qExec(test.get(), argc, argv);
    }
    // Reduced to 0 or 1 because an exit status keeps eight bits on Linux: 256 failures would
    // otherwise read as 0.
    return failures == 0 ? 0 : 1;
}
