#pragma once

#include "kiosk/pin_identifier.h"
#include "prestart/api/kiosk_sync_stores.h"
#include "prestart/cache/cache_rows.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QQuickItem;

namespace vantorel {

/// Opens a full page on the navigator that shows `context`: a header titled `title` for `asset`
/// above a keypad that checks PINs with `identifier` (the PIN of `entry` alone, when given).
/// True only when an accepted PIN closed the page; going back, or the page closing any other
/// way, gives false. The page keeps `identifier` until it has closed.
QCoro::Task<bool> askForPinAgain(QQuickItem* context, CachedAsset asset, std::shared_ptr<PinIdentifier> identifier,
                                 std::optional<PinEntry> entry, QString title);

} // namespace vantorel
