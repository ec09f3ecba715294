#include "engine/app_entry.h"
#include "engine/binary_messenger.h"
#include "engine/channel_exceptions.h"
#include "engine/in_process_messenger.h"
#include "engine/method_channel.h"

#include <QCoroTask>
#include <QGuiApplication>
#include <QLibrary>
#include <QQmlApplicationEngine>
#include <QQmlError>
#include <QTest>
#include <QtWebEngineQuick>

#include <memory>

using namespace vantorel::engine;

namespace {

QCoro::Task<> ask(MethodChannel channel, std::shared_ptr<std::optional<EncodableValue>> answer)
{
    *answer = co_await channel.invokeMethod("ping");
}

} // namespace

/// The hand-over between the host and the application code, done as the host does it.
class TestAppEntry : public QObject
{
    Q_OBJECT

public:
    explicit TestAppEntry(QLibrary& library)
        : m_library(library)
    { }

private slots:
    void entryPointIsExported() { QVERIFY2(m_library.resolve(appEntryPointName), qPrintable(m_library.errorString())); }

    void handOverLoadsTheRootAndSharesTheMessenger()
    {
        const auto entry = reinterpret_cast<AppEntryPoint>(m_library.resolve(appEntryPointName));
        QVERIFY(entry);

        InProcessMessenger messenger;
        QQmlApplicationEngine engine;
        QList<QQmlError> warnings;
        connect(&engine, &QQmlEngine::warnings, this, [&](const QList<QQmlError>& more) { warnings << more; });

        QCOMPARE(entry(&engine, &messenger.appEnd()), int(AppEntryRun));
        QVERIFY(!engine.rootObjects().isEmpty());
        for (const QQmlError& warning : warnings)
            qWarning("%s", qPrintable(warning.toString()));
        QVERIFY(warnings.isEmpty());

        // The app set the default of the one channel layer in the process, not of a copy of
        // its own, so a channel opened on the app side reaches a handler on the host's end.
        QCOMPARE(defaultMessenger(), &messenger.appEnd());
        MethodChannel("vantorel/entry_test", &messenger.hostEnd())
            .setMethodCallHandler(
                [](const MethodCall& call, std::shared_ptr<MethodResult> result) { result->success(call.method); });
        const auto answer = std::make_shared<std::optional<EncodableValue>>();
        ask(MethodChannel("vantorel/entry_test"), answer);
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(answer->value().asString(), QStringLiteral("ping"));
    }

private:
    QLibrary& m_library;
};

int main(int argc, char** argv)
{
    // As in the host: the library first, then WebEngine, then the application object.
    QLibrary library(QStringLiteral(VANTOREL_APP_LIBRARY));
    if (!library.load()) {
        qCritical("%s", qPrintable(library.errorString()));
        return 1;
    }
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QtWebEngineQuick::initialize();
    QGuiApplication application(argc, argv);
    TestAppEntry test(library);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app.moc"
