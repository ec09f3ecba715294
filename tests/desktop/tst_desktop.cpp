/*
 * Runs each registered test class in turn and exits with the number of classes that failed.
 */
#include "desktop_test_registry.h"

#include <QCoreApplication>
#include <QTest>

namespace vantorel::testing {

// The list is built on first call, so static objects in other files can use it before main().
std::vector<DesktopTestFactory>& desktopTests()
{
    static std::vector<DesktopTestFactory> tests;
    return tests;
}

} // namespace vantorel::testing

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failed = 0;
    for (const auto& factory : vantorel::testing::desktopTests()) {
        const std::unique_ptr<QObject> test = factory();
        failed += QTest::qExec(test.get(), argc, argv) != 0 ? 1 : 0;
    }
    return failed;
}
