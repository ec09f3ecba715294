#include "live_map_tests.h"

#include <QCoreApplication>
#include <QTest>

#include <functional>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::vector<std::function<std::unique_ptr<QObject>()>> tests{
        vantorel::makeAssetRecordTest, vantorel::makeMapPageTest,
        vantorel::makeWebMapStatsTest, vantorel::makeNativeHistorySessionTest,
        vantorel::makeControllerTest,  vantorel::makeApiTest,
        vantorel::makeEndpointTest,
    };
    // VANTOREL_TEST_CLASS=ApiTest runs one class only, for working on it.
    const QByteArray only = qgetenv("VANTOREL_TEST_CLASS");
    int failed = 0;
    for (const auto& make : tests) {
        const std::unique_ptr<QObject> test = make();
        if (!only.isEmpty() && !QByteArray(test->metaObject()->className()).endsWith(only))
            continue;
        failed += QTest::qExec(test.get(), argc, argv) != 0 ? 1 : 0;
    }
    return failed;
}
