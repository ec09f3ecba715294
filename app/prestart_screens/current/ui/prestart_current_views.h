/*
 * Gives three C++ classes their QML names through empty gadget structs, so the classes' own
 * headers need no QML registration; the banner state and the feed can be named in QML but not
 * created there.
 */
#pragma once

#include "prestart_screens/current/current_prestart_app_shell.h"
#include "prestart_screens/current/current_prestart_banner.h"

#include <QObject>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

// The current pre-start's states as its views name them.

struct CurrentPrestartAppShellStateForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::CurrentPrestartAppShellState)
    QML_NAMED_ELEMENT(CurrentPrestartAppShellState)
};

struct CurrentPrestartBannerStateForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::CurrentPrestartBannerState)
    QML_NAMED_ELEMENT(CurrentPrestartBannerState)
    QML_UNCREATABLE("Made by the app shell's state.")
};

// facts() is pure virtual, so QML gets instances from C++ only.
struct CurrentPrestartFeedForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::CurrentPrestartFeed)
    QML_NAMED_ELEMENT(CurrentPrestartFeed)
    QML_UNCREATABLE("The app's session, or a test's facts.")
};

} // namespace vantorel
