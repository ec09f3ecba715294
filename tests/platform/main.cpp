/*
 * Runs the registered test classes one after another in a single process and turns their failures
 * into the exit code. Factories collect in one shared list before main starts, and main calls them
 * only after the URL scheme, the web engine and the application object are in place. LogCapture
 * borrows the process-wide log sink for its lifetime and hands it back at the end.
 */
#include "platform_tests.h"

#include "core/debug_log.h"
#include "platform/auth_callback_scheme.h"
#include "platform/browser_environment.h"

#include <QGuiApplication>
#include <QTest>
#include <QtWebEngineQuick>

std::vector<PlatformTestFactory>& platformTests()
{
    // Built on first use, since registrations call this during static initialization, where the
    // order between source files is not fixed.
    static std::vector<PlatformTestFactory> tests;
    return tests;
}

LogCapture::LogCapture()
    : m_lines(std::make_shared<QStringList>())
{
    vantorel::DebugLog::instance().flush();
    // The sink shares the list and does not touch `this`, so a copy of it stays valid after the
    // capture ends.
    auto lines = m_lines;
    m_previous = vantorel::DebugLog::instance().setSink([lines](const QString& line) { lines->append(line); });
}

LogCapture::~LogCapture()
{
    vantorel::DebugLog::instance().flush();
    vantorel::DebugLog::instance().setSink(m_previous);
}

QStringList LogCapture::lines()
{
    vantorel::DebugLog::instance().flush();
    return *m_lines;
}

QStringList LogCapture::linesWith(const QString& text)
{
    return lines().filter(text);
}

int main(int argc, char** argv)
{
    // Schemes must be known before the application object exists.
    vantorel::registerAuthCallbackScheme();
    // No keyring may answer in these tests, whatever the machine offers.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vantorel-test-bus");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QtWebEngineQuick::initialize();
    QGuiApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("tst_platform"));

    // VANTOREL_TEST_CLASS runs one class alone, with the usual QtTest arguments.
    const QString only = qEnvironmentVariable("VANTOREL_TEST_CLASS");
    int failures = 0;
    for (const PlatformTestFactory& factory : platformTests()) {
        const std::unique_ptr<QObject> test = factory();
        if (!only.isEmpty() && only != QLatin1String(test->metaObject()->className()))
            continue;
        failures += QTest::qExec(test.get(), argc, argv);
    }
    vantorel::BrowserEnvironment::shutdown();
    return failures == 0 ? 0 : 1;
}
