#pragma once

#include "core/json.h"
#include "kiosk/kiosk_operator.h"

#include <QVariant>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace vantorel {

class Clock;
class OnlinePrestartApi;
class OnlinePrestartController;

/// How the checklist route (and the online entry route) closed; no value is an ordinary close.
enum class PrestartExit {
    /// The kiosk screen is now bound to another asset.
    machineMoved,
    /// Another operator signed in on the lock gate; this pre-start was discarded.
    handedOver,
    /// The online pre-start was accepted.
    onlineRecorded,
    /// The asset is to be pre-started in the platform's web page instead.
    openOnline,
};

/// The route result that carries `exit`, and back; anything else reads as none.
QVariant prestartExitResult(PrestartExit exit);
std::optional<PrestartExit> prestartExitFrom(const QVariant& result);

/// The identity sent with every online pre-start call and stored in every submission:
/// {"mode": "user"}, or {"mode": "pin", "operator_id": the operator's website user id}.
Json prestartIdentity(const std::optional<KioskOperator>& kioskOperator);

/// The one way a screen makes the online pre-start of an asset. With an operator, the
/// platform's PIN pass for them is kept in and read back from the app's kiosk session.
std::unique_ptr<OnlinePrestartController> onlinePrestartController(OnlinePrestartApi& api, qint64 assetId,
                                                                   const std::optional<KioskOperator>& kioskOperator,
                                                                   Clock& clock);

} // namespace vantorel
