/*
 * Makes the viewer's state and its PDF controller known to QML by name through foreign wrappers,
 * which keeps QML registration out of the classes themselves; views can use instances but cannot
 * create them.
 */
#pragma once

#include "prestart_screens/pages/document_viewer_screen.h"
#include "prestart_screens/pages/prestart_pdf_controller.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

// The pages' states as the views name them; C++ makes them.

struct DocumentViewerScreenStateForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::DocumentViewerScreenState)
    QML_NAMED_ELEMENT(DocumentViewerScreenState)
    QML_UNCREATABLE("Made by the opener of the document viewer.")
};

struct PrestartPdfControllerForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::PrestartPdfController)
    QML_NAMED_ELEMENT(PrestartPdfController)
    QML_UNCREATABLE("Made by the document viewer's state over an opened document.")
};

} // namespace vantorel
