/*
 * Registers state classes with QML through foreign wrappers that hold no data, which keeps the
 * registration out of the wrapped classes. The page and image states can be created in QML, while
 * the reader and the workspace state have to come from C++.
 */
#pragma once

#include "prestart_screens/answers/native_prestart_workspace.h"
#include "prestart_screens/answers/prestart_answers_screen.h"
#include "prestart_screens/answers/prestart_protected_image.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

// The answers page's states as the views name them.

struct PrestartAnswersScreenStateForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::PrestartAnswersScreenState)
    QML_NAMED_ELEMENT(PrestartAnswersScreenState)
};

// QML can hold a reader and pass it on; creating one takes a C++ read function.
struct PrestartMediaReaderForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::PrestartMediaReader)
    QML_NAMED_ELEMENT(PrestartMediaReader)
    QML_UNCREATABLE("Made in C++ by the opener of the answers page.")
};

struct PrestartProtectedImageStateForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::PrestartProtectedImageState)
    QML_NAMED_ELEMENT(PrestartProtectedImageState)
};

struct NativePrestartWorkspaceStateForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::NativePrestartWorkspaceState)
    QML_NAMED_ELEMENT(NativePrestartWorkspaceState)
    QML_UNCREATABLE("Made in C++ by the host of the pre-start tab.")
};

} // namespace vantorel
