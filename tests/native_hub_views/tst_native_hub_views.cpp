/*
 * Runs the four view test classes through the shared runner, under one QGuiApplication created
 * first, and returns the runner's result as exit code.
 */
#include "native_hub_views_tests.h"

#include "support/test_classes.h"

#include <QGuiApplication>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    return vantorel::testing::runTestClasses(
        {
            vantorel::makeNativeInboxViewsTest,
            vantorel::makeDeviceAlertSetupViewsTest,
            vantorel::makeNativeStatisticsViewsTest,
            vantorel::makeNativeSearchViewsTest,
        },
        argc, argv);
}
