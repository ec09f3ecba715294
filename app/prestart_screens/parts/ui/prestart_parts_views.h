/*
 * Registers the C++ state classes with QML through small gadget structs that hold no data, so the
 * classes themselves need no QML macros. Views can create the signature controller and the two
 * image states, while the image cache can only be handed to them.
 */
#pragma once

#include "prestart_screens/parts/prestart_asset_photo_state.h"
#include "prestart_screens/parts/prestart_image_cache.h"
#include "prestart_screens/parts/prestart_question_image_state.h"
#include "prestart_screens/signature/signature_controller.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vantorel {

// The pre-start parts' states as the views name them.

struct SignatureControllerForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::SignatureController)
    QML_NAMED_ELEMENT(SignatureController)
};

struct PrestartImageCacheForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::PrestartImageCache)
    QML_NAMED_ELEMENT(PrestartImageCache)
    QML_UNCREATABLE("Made in C++ by the screen that shows the images.")
};

// Anonymous: QML knows the base class and its inherited properties, but a view cannot name or
// create it.
struct PrestartCachedImageForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::PrestartCachedImage)
    QML_ANONYMOUS
};

struct PrestartQuestionImageStateForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::PrestartQuestionImageState)
    QML_NAMED_ELEMENT(PrestartQuestionImageState)
};

struct PrestartAssetPhotoStateForeign
{
    Q_GADGET
    QML_FOREIGN(vantorel::PrestartAssetPhotoState)
    QML_NAMED_ELEMENT(PrestartAssetPhotoState)
};

} // namespace vantorel
