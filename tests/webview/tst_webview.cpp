/*
 * Runs the registered test objects one after another under a single application object and returns
 * how many of them failed, so 0 means success.
 */
#include "webview_test_registry.h"

#include <QGuiApplication>
#include <QTest>

namespace vantorel::testing {

std::vector<WebviewTestFactory>& webviewTests()
{
    // A function-local static is built on first use, so static registration objects in other
    // source files can add to it before main, in whatever order they are initialised.
    static std::vector<WebviewTestFactory> tests;
    return tests;
}

} // namespace vantorel::testing

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    int failed = 0;
    for (const auto& factory : vantorel::testing::webviewTests()) {
        const std::unique_ptr<QObject> test = factory();
        // Counts failing test classes, not failing functions: a class with three failures adds 1.
        failed += QTest::qExec(test.get(), argc, argv) != 0 ? 1 : 0;
    }
    return failed;
}
