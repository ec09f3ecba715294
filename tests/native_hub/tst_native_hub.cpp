/*
 * Creates the application object before any test runs, then passes both test factories to the
 * shared runner and returns its result.
 */
#include "native_hub_tests.h"

#include "support/test_classes.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return vantorel::testing::runTestClasses(
        {
            vantorel::makeNativeHubFallbacksTest,
            vantorel::makeNativeHubChecksTest,
        },
        argc, argv);
}
