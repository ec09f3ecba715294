#pragma once

#include "prestart_screens/status/online_status_screen.h"

#include <QObject>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

// The live status screen's state as its views name it; C++ makes it.
struct OnlinePrestartStatusScreenForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::OnlinePrestartStatusScreen)
    QML_NAMED_ELEMENT(OnlinePrestartStatusScreen)
    QML_UNCREATABLE("Made by the entry screen or the standalone opener.")
};

} // namespace vantorel
