/*
 * Hands five test-class factories and the command line to the shared runner, whose result becomes
 * the exit code, under one QCoreApplication.
 */
#include "hub_model_tests.h"

#include "support/test_classes.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return vantorel::testing::runTestClasses(
        {
            vantorel::makeNativeHubActionTest,
            vantorel::makeNativeHubReadersTest,
            vantorel::makeNativeStatisticsTest,
            vantorel::makeNativeHubPiecesTest,
            vantorel::makeNativeHubArgumentsTest,
        },
        argc, argv);
}
