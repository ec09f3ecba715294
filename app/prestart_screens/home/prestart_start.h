#pragma once

#include "prestart/cache/cache_rows.h"
#include "prestart_screens/prestart_screen_services.h"

#include <QPointer>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace vantorel {

class AssetCache;
class OnlinePrestartApi;
class OutboundQueue;
class RouteStack;

/// What a start of a pre-start came to, and so what its caller has left to do.
enum class PrestartCheck {
    /// A pre-start was recorded, or the operator backed out of the checklist choice.
    proceed,
    /// The device refused the pre-start and has told the operator why.
    refused,
    /// The kiosk screen is now bound to another asset.
    machineMoved,
    /// The caller's screen went away, or the account or device it started under is no longer current.
    notSignedIn,
    /// The operator asked for the platform's inductions page.
    openInductions,
    /// The asset is to be pre-started in the platform's web page.
    openOnline,
};

/// Where a start runs: the navigator it pushes its pages on and whether its caller is still shown.
struct PrestartFlowContext
{
    QPointer<RouteStack> stack;
    /// The caller's screen is still shown; every step checks it after each wait.
    std::function<bool()> mounted;
};

/// What a start is given (the home's tap or scan, or the start-up router's link).
struct NativePrestartInputs
{
    CachedAsset asset;
    /// Neither owned; both outlive the flow.
    AssetCache* assetCache = nullptr;
    OutboundQueue* queue = nullptr;
    /// Whether the platform can be reached now; a failure counts as no.
    std::function<QCoro::Task<bool>()> hasSignal;
    /// Not owned; handed to the screens so that they close themselves on a change.
    PrestartAccessGeneration* accessGeneration = nullptr;
    /// Only an explicit false counts as no longer current.
    std::function<bool()> isCurrent;
    bool canOpenInductions = false;
    /// Called each time a pre-start has been recorded.
    std::function<void()> onRecorded;
    /// Native online pre-starts; none when the platform does not offer them. Not owned.
    OnlinePrestartApi* onlineApi = nullptr;
    /// The checklist a link asked for.
    std::optional<qint64> initialTemplateId;
    /// The link asks to take over a started online pre-start.
    bool takingOver = false;
};

/// Every native pre-start starts here: the device's own checks, the checklist choice, the
/// checklist (or the online entry), in order; answers what is left for the caller to do.
QCoro::Task<PrestartCheck> runNativePrestart(PrestartFlowContext context, NativePrestartInputs inputs,
                                             PrestartScreenServices services);

} // namespace vantorel
