/*
 * Runs the gauge test classes from one process with no GUI application, and the runner's result
 * becomes the exit code.
 */
#include "gauges_tests.h"

#include "support/test_classes.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    // Built first because timers and queued calls need an application object; Qt takes argc by
    // reference and may remove options it handles.
    QCoreApplication app(argc, argv);
    return vantorel::testing::runTestClasses({vantorel::makeGaugeDefinitionsTest, vantorel::makeLiveGaugeStateTest,
                                              vantorel::makeGaugeLayoutTest, vantorel::makeGaugeLayoutApiTest,
                                              vantorel::makeGaugeEditorStateTest, vantorel::makeGaugeStatusTest,
                                              vantorel::makeLiveGaugesPanelTest, vantorel::makeGaugePresentationTest,
                                              vantorel::makeGaugeTilesTest},
                                             argc, argv);
}
