#pragma once

#include "prestart_screens/entry/online_entry_screen.h"

#include <QObject>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

// The online entry's state as its views name it; its opener makes it.
struct OnlinePrestartEntryScreenForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::OnlinePrestartEntryScreen)
    QML_NAMED_ELEMENT(OnlinePrestartEntryScreen)
    QML_UNCREATABLE("Made by the opener of the online entry.")
};

} // namespace vantorel
