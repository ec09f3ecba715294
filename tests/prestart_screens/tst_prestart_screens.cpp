/*
 * Hands a fixed list of test factories to one runner and returns its result as the exit code of
 * the process. The functions are passed uncalled, so main itself builds no test object, and the
 * one QGuiApplication exists before the runner starts and outlives it.
 */
#include "prestart_screens_tests.h"

#include "support/test_classes.h"

#include <QGuiApplication>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    return vantorel::testing::runTestClasses(
        {
            vantorel::makePrestartPartsSignatureTest,
            vantorel::makePrestartPartsQuestionImageTest,
            vantorel::makePrestartPartsAssetPhotoTest,
            vantorel::makePrestartPagesTest,
            vantorel::makePrestartScreenStateFlowTest,
            vantorel::makePrestartScreenStateDraftsTest,
            vantorel::makeChecklistRequirementsTest,
            vantorel::makePrestartPhotosStoreTest,
            vantorel::makeChecklistSubmissionOfflineTest,
            vantorel::makeChecklistSubmissionOnlineTest,
            vantorel::makePrestartStartFlowTest,
            vantorel::makeOfflineHomeScreenTest,
            vantorel::makePrestartHomeToolbarTest,
        },
        argc, argv);
}
