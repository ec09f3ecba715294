/*
 * Hands six test class factories to one shared runner and returns its result as the exit code,
 * with one GUI application alive throughout.
 */
#include "details_tests.h"
#include "support/test_classes.h"

#include <QGuiApplication>

int main(int argc, char** argv)
{
    // The details are drawn in an item.
    QGuiApplication app(argc, argv);
    using namespace vantorel::testing;
    return runTestClasses({makeAssetDetailsHeaderTest, makeNativeAssetInspectorTest, makeRecentMovementMenuTest,
                           makeImmobilisationSheetTest, makeAssetPanelsHostTest, makeAssetDetailsSignalsTest},
                          argc, argv);
}
