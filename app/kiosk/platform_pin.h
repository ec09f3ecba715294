#pragma once

#include "kiosk/kiosk_operator.h"
#include "kiosk/pin_identifier.h"
#include "prestart/api/kiosk_sync_stores.h"
#include "prestart/cache/cache_rows.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class QQuickItem;

namespace vantorel {

class KioskSession;
class OnlineOperatorStore;
class OnlinePrestartApi;

/// The sentence of a platform answer that came after its sign-in was given up.
inline constexpr const char* platformPinClosed = "The sign-in was closed.";

/// The operators a keypad checked by the platform lists for `assetId`: the online operators,
/// else, when there are none, the operators of the device's own check (`vault`).
QCoro::Task<QList<PinEntry>> platformPinEntries(qint64 assetId, OnlineOperatorStore& online, PinIdentifier& vault);
/// Over the app's online operators and the app's on-device check.
QCoro::Task<QList<PinEntry>> platformPinEntries(qint64 assetId);

/// The operator whose PIN the platform finds for `asset`, with the PIN pass kept in `session`
/// for that operator; nobody is signed in. An answer that arrives after `stillWanted` turned
/// false, after a sign-in or sign-out, or after the screen was bound to another asset fails with
/// OnlinePrestartException "The sign-in was closed." and keeps nothing. `api` must outlive the call.
QCoro::Task<KioskOperator> identifyPlatformPin(OnlinePrestartApi& api, CachedAsset asset, QString pin,
                                               std::function<bool()> stillWanted, KioskSession& session);
/// Over the app's kiosk session.
QCoro::Task<KioskOperator> identifyPlatformPin(OnlinePrestartApi& api, CachedAsset asset, QString pin,
                                               std::function<bool()> stillWanted);

/// The caller's request that carries the PIN; completes when the platform took it and throws
/// OnlinePrestartException when it refused.
using PlatformPinSend = std::function<QCoro::Task<>(QString pin)>;
/// Shows the PIN page: askForPinAgain's shape.
using PlatformPinPage = std::function<QCoro::Task<bool>(QQuickItem* context, CachedAsset asset,
                                                        std::shared_ptr<PinIdentifier> check,
                                                        std::optional<PinEntry> entry, QString title)>;

/// Asks `person` for the PIN on a page of its own until `send` succeeds with it (true) or the
/// operator leaves the page (false); false at once when `context` went while the operator was
/// looked up. An operator missing from the online operators gets a 6-digit keypad.
QCoro::Task<bool> askForPlatformPin(QQuickItem* context, PlatformPinSend send, CachedAsset asset,
                                    KioskOperator person, QString title, OnlineOperatorStore& online,
                                    PlatformPinPage page);
/// Over the app's online operators and askForPinAgain.
QCoro::Task<bool> askForPlatformPin(QQuickItem* context, PlatformPinSend send, CachedAsset asset,
                                    KioskOperator person, QString title);

} // namespace vantorel
