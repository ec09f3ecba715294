// The web workspace's operations: tabs, panes, back, page options, account actions, the phone
// layout, the title bar and pane tab bars, profile preferences and the asset settings page.
#include "ops_test_registry.h"

#include <QGuiApplication>
#include <QTest>

namespace vantorel::testing {

std::vector<OpsTestFactory>& opsTests()
{
    static std::vector<OpsTestFactory> tests;
    return tests;
}

} // namespace vantorel::testing

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    int failed = 0;
    for (const auto& factory : vantorel::testing::opsTests()) {
        const std::unique_ptr<QObject> test = factory();
        failed += QTest::qExec(test.get(), argc, argv) != 0 ? 1 : 0;
    }
    return failed;
}
