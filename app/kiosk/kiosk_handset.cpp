#include "kiosk/kiosk_handset.h"

#include "prestart/api/handset_identity.h"
#include "prestart/api/offline_coordinator.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/queue/outbound_queue.h"

namespace vantorel::kiosk_handset {

QCoro::Task<HandsetUse> reconcileHandsetCredential(HandsetIdentity& identity, bool kioskMode,
                                                   std::optional<QString> kioskToken)
{
    const std::optional<QString> token = co_await identity.token();
    if (!token)
        co_return HandsetUse::none;
    const bool kiosk = co_await identity.isKioskToken();
    const bool retiring = co_await identity.isRetiring();
    if (kioskMode)
        co_return kiosk && !retiring && kioskToken ? HandsetUse::full : HandsetUse::drainOnly;
    if (kiosk || retiring)
        co_return HandsetUse::drainOnly;
    co_return HandsetUse::full;
}

QCoro::Task<bool> drainRetiringCredential(OfflineCoordinator& coordinator, QString sentence, bool force,
                                          HandsetIdentity& identity, OutboundQueue& queue)
{
    const OfflineReport report = co_await coordinator.run(force, true);
    if (report.drain && report.drain->needsEnrolment)
        queue.abandonUnsent(sentence);
    if (queue.hasUnsentWork())
        co_return false;
    co_await identity.clearToken();
    co_return true;
}

} // namespace vantorel::kiosk_handset
