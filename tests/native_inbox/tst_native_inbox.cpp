/*
 * Runs two test classes in one executable: main creates the application object, then hands their
 * factories to runTestClasses and returns its result.
 */
#include "support/test_classes.h"

#include <QCoreApplication>

namespace vantorel::testing {
std::unique_ptr<QObject> makeNativeInboxItemsTest();
std::unique_ptr<QObject> makeNativeInboxScreenTest();
} // namespace vantorel::testing

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    using namespace vantorel::testing;
    return runTestClasses({makeNativeInboxItemsTest, makeNativeInboxScreenTest}, argc, argv);
}
