#pragma once

#include <QObject>

#include "prestart_screens/checklist/checklist_question.h"
#include "prestart/prestart_rules.h"

#include <QList>
#include <QMetaType>

#include <memory>
#include <optional>

// Each test class of the binary has one factory here and one line in main; Q_DECLARE_METATYPE
// lines shared by several classes go here too, since a unity batch may hold several of them.

namespace vantorel {

std::unique_ptr<QObject> makePrestartPartsSignatureTest();
std::unique_ptr<QObject> makePrestartPartsQuestionImageTest();
std::unique_ptr<QObject> makePrestartPartsAssetPhotoTest();

std::unique_ptr<QObject> makePrestartPagesTest();

std::unique_ptr<QObject> makePrestartScreenStateFlowTest();
std::unique_ptr<QObject> makePrestartScreenStateDraftsTest();

std::unique_ptr<QObject> makeChecklistRequirementsTest();
std::unique_ptr<QObject> makePrestartPhotosStoreTest();

std::unique_ptr<QObject> makeChecklistSubmissionOfflineTest();
std::unique_ptr<QObject> makeChecklistSubmissionOnlineTest();

std::unique_ptr<QObject> makePrestartStartFlowTest();
std::unique_ptr<QObject> makeOfflineHomeScreenTest();
std::unique_ptr<QObject> makePrestartHomeToolbarTest();

std::unique_ptr<QObject> makePrestartScreensRoadTest();

} // namespace vantorel

Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(vantorel::PrestartQuestion)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(vantorel::PrestartOutcome)
