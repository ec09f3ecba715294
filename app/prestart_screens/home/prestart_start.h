#pragma once

#include "prestart/cache/asset_cache.h"
#include "prestart/cache/cache_rows.h"
#include "prestart_screens/checklist/prestart_screen.h"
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
    /// The caller's screen is still shown; every step checks it after each wait. Empty: while
    /// the stack lives.
    std::function<bool()> mounted;
    /// Opens the checklist; empty: openPrestartScreen. Tests stand in for the checklist here.
    std::function<QCoro::Task<std::optional<PrestartExit>>(RouteStack&, PrestartScreenInputs,
                                                           PrestartScreenServices)>
        openChecklist;

    bool isMounted() const { return !stack.isNull() && (!mounted || mounted()); }
};

/// What the device's own checks came to: proceed, refused, openInductions or openOnline.
struct PrestartClearance
{
    PrestartCheck check = PrestartCheck::proceed;
};

/// The checklist the operator chose; none: the standard pre-start.
struct AssetPrestartChoice
{
    std::optional<GuideBundle> guide;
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

/// The checks the device makes on its own: the operator's tickets (a refusal sheet), then the
/// inductions due (a warning sheet that never blocks).
QCoro::Task<PrestartClearance> checkBeforePrestart(PrestartFlowContext context, CachedAsset asset,
                                                   AssetCache& assetCache, bool canOpenInductions,
                                                   PrestartScreenServices services);

/// Shows the "Connection required" sheet of an asset that can only be pre-started online;
/// returns at once.
void explainIneligible(const PrestartFlowContext& context, const CachedAsset& asset,
                       const PrestartScreenServices& services);

/// The pre-start home's start: runs the flow and does what its answer leaves to do.
/// `openWebInductions` may be empty; `openOnline` opens the asset's web pre-start.
QCoro::Task<> openPrestart(PrestartFlowContext context, NativePrestartInputs inputs,
                           std::function<void()> openWebInductions, std::function<void()> openOnline,
                           PrestartScreenServices services);

/// The names the start flow gives its routes and sheets, and the result of a sheet's open-in
/// button; the views and tests read them.
namespace prestart_start_routes {
inline constexpr const char* choice = "/prestart/asset";
inline constexpr const char* qualificationsSheet = "prestart-tickets-sheet";
inline constexpr const char* inductionsSheet = "prestart-inductions-sheet";
inline constexpr const char* ineligibleSheet = "prestart-ineligible-sheet";
inline constexpr const char* openIn = "open-in";
} // namespace prestart_start_routes

} // namespace vantorel
