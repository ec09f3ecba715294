/*
 * Runs the registered test classes under one QGuiApplication and returns the runner's result as
 * the exit code.
 */
#include "assistant_tests.h"

#include <QGuiApplication>

namespace vantorel::testing {

std::vector<TestClassFactory>& assistantTests()
{
    // Built on the first call, so it exists for registrations that run before main, whatever order
    // the sources initialise in.
    static std::vector<TestClassFactory> tests;
    return tests;
}

} // namespace vantorel::testing

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    return vantorel::testing::runTestClasses(vantorel::testing::assistantTests(), argc, argv);
}
