#pragma once

#include "prestart_screens/checklist/prestart_question_model.h"
#include "prestart_screens/checklist/prestart_screen_state.h"

#include <QObject>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

// The checklist's states as its views name them; C++ makes them.

struct PrestartScreenStateForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::PrestartScreenState)
    QML_NAMED_ELEMENT(PrestartScreenState)
    QML_UNCREATABLE("Made by the opener of the checklist.")
};

struct PrestartQuestionListModelForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::PrestartQuestionListModel)
    QML_NAMED_ELEMENT(PrestartQuestionListModel)
    QML_UNCREATABLE("Made with the checklist's screen state.")
};

} // namespace vantorel
