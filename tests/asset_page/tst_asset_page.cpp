#include "support/test_classes.h"

#include <QCoreApplication>

// Each share of the asset page registers its own test classes.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto& tests = vantorel::testing::registeredTestClasses();
    if (tests.empty()) {
        qCritical("no test class is registered");
        return 1;
    }
    return vantorel::testing::runTestClasses(tests, argc, argv);
}
