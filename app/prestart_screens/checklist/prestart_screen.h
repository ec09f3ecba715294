#pragma once

#include "kiosk/kiosk_operator.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/cache/cache_rows.h"
#include "prestart_screens/checklist/prestart_exit.h"
#include "prestart_screens/prestart_screen_services.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vantorel {

class OnlinePrestartController;
class OutboundQueue;
class PinIdentifier;
class RouteStack;

/// What the checklist screen is opened with; fixed for the life of the screen.
struct PrestartScreenInputs
{
    /// The kiosk operator doing this pre-start; the screen locks whenever anyone else (or
    /// nobody) is signed in on the kiosk session.
    std::optional<KioskOperator> kioskOperator;
    /// The lock gate's PIN check; the device's own (PinSignIn::current()) when none.
    std::shared_ptr<PinIdentifier> pinCheck;
    CachedAsset asset;
    /// Called once the pre-start has been recorded (queued offline, or accepted online).
    std::function<void()> onRecorded;
    /// None, or a bundle without questions: the two standard questions.
    std::optional<GuideBundle> guide;
    /// Neither owned; both outlive the screen.
    AssetCache* cache = nullptr;
    OutboundQueue* queue = nullptr;
    /// Present exactly in online mode; not owned (its creator disposes it).
    OnlinePrestartController* onlineController = nullptr;
    /// Called after an online pre-start was accepted, instead of opening the live status.
    std::function<void()> onOnlineRecorded;
    /// When the guide was taken from the platform (ISO-8601).
    std::optional<QString> guideSyncedAt;
    std::optional<QString> captureToken;
    bool takingOver = false;
    /// A recent full pre-start is still valid: only the standard questions are asked.
    bool repeatUse = false;
    /// The observers that may be nominated; none: read from the cache.
    std::optional<QList<CachedObserver>> observers;
};

/// Pushes the checklist as the route "/prestart/checklist" on `stack` (inside the theme host)
/// and waits until it closes: its exit, or none for an ordinary close (closed, discarded, or
/// replaced by the result page).
QCoro::Task<std::optional<PrestartExit>> openPrestartScreen(RouteStack& stack, PrestartScreenInputs inputs,
                                                            PrestartScreenServices services);

} // namespace vantorel
