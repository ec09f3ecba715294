#include "details_tests.h"
#include "support/test_classes.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    using namespace vantorel::testing;
    return runTestClasses({makeAssetDetailsHeaderTest, makeNativeAssetInspectorTest, makeRecentMovementMenuTest,
                           makeImmobilisationSheetTest},
                          argc, argv);
}
