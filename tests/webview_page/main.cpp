#include "webview_page_tests.h"

#include "config.h"

#include <QGuiApplication>
#include <QTest>

std::vector<WebviewPageTestFactory>& webviewPageTests()
{
    static std::vector<WebviewPageTestFactory> tests;
    return tests;
}

LogCapture::LogCapture()
    : m_lines(std::make_shared<QStringList>())
{
    vantorel::DebugLog::instance().flush();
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

void settleEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("tst_webview_page"));
    vantorel::VantorelConfig::overrideForTesting(QString::fromLatin1(testPlatformHost), QList<QSslCertificate>{});

    int failures = 0;
    for (const WebviewPageTestFactory& factory : webviewPageTests()) {
        const std::unique_ptr<QObject> test = factory();
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
