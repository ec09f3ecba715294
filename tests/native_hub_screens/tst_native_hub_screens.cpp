/*
 * Runs five test classes in one executable: main creates the Qt application, passes the factories
 * and command line to runTestClasses, and returns its result as the exit code.
 */
#include "support/test_classes.h"

#include <QCoreApplication>

namespace vantorel {

// These must match the definitions in name and namespace, or linking fails.
std::unique_ptr<QObject> makeStatisticsChartsTest();
std::unique_ptr<QObject> makeStatisticsSectionsTest();
std::unique_ptr<QObject> makeSearchTextTest();
std::unique_ptr<QObject> makeStatisticsScreenTest();
std::unique_ptr<QObject> makeSearchScreenTest();

} // namespace vantorel

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return vantorel::testing::runTestClasses({vantorel::makeStatisticsChartsTest, vantorel::makeStatisticsSectionsTest,
                                              vantorel::makeSearchTextTest, vantorel::makeStatisticsScreenTest,
                                              vantorel::makeSearchScreenTest},
                                             argc, argv);
}
