/*
 * Turns the way a checklist closed into a route result and back, and builds the online controller
 * with the identity it sends. Both directions of the route result use the same name table, so they
 * cannot drift apart. One optional operator decides both the identity's mode and whether the
 * controller gets callbacks for a PIN pass.
 */
#include "prestart_screens/checklist/prestart_exit.h"

#include "kiosk/kiosk_session.h"
#include "prestart/api/online_prestart_controller.h"

#include <QString>

namespace vantorel {

namespace {

// A route result is a QVariant that QML may also produce; the names keep both sides readable.
QString prestartExitName(PrestartExit exit)
{
    switch (exit) {
    case PrestartExit::machineMoved:
        return QStringLiteral("machineMoved");
    case PrestartExit::handedOver:
        return QStringLiteral("handedOver");
    case PrestartExit::onlineRecorded:
        return QStringLiteral("onlineRecorded");
    case PrestartExit::openOnline:
        return QStringLiteral("openOnline");
    }
    // Reached only by a value outside the enumerators; the result is then the bare prefix, which
    // prestartExitFrom reads as none.
    return {};
}

} // namespace

QVariant prestartExitResult(PrestartExit exit)
{
    return QStringLiteral("prestart-exit:") + prestartExitName(exit);
}

std::optional<PrestartExit> prestartExitFrom(const QVariant& result)
{
    if (result.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = result.toString();
    // A new enumerator has to join this list as well as the names above, or its result reads back
    // as none.
    for (const PrestartExit exit : {PrestartExit::machineMoved, PrestartExit::handedOver,
                                    PrestartExit::onlineRecorded, PrestartExit::openOnline}) {
        if (text == prestartExitResult(exit).toString())
            return exit;
    }
    return std::nullopt;
}

Json prestartIdentity(const std::optional<KioskOperator>& kioskOperator)
{
    if (!kioskOperator)
        return Json{{"mode", "user"}};
    return Json{{"mode", "pin"}, {"operator_id", kioskOperator->websiteUserId}};
}

std::unique_ptr<OnlinePrestartController> onlinePrestartController(OnlinePrestartApi& api, qint64 assetId,
                                                                   const std::optional<KioskOperator>& kioskOperator,
                                                                   Clock& clock)
{
    OnlinePrestartController::Options options;
    if (kioskOperator) {
        // The controller keeps the callbacks after this call, while the parameter is only a
        // reference, so each callback holds its own copy of the operator.
        const KioskOperator person = *kioskOperator;
        options.pinPassKeeper = [person](const QString& pass) { KioskSession::current().keepPinPass(person, pass); };
        options.pinPassReader = [person] { return KioskSession::current().pinPassFor(person); };
    }
    return std::make_unique<OnlinePrestartController>(api, assetId, prestartIdentity(kioskOperator), clock,
                                                      std::move(options));
}

} // namespace vantorel
