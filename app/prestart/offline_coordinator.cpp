/*
 * Awaits the reachability check, the sync and the drain one after another; an optional left empty
 * in the report shows that its step did not run.
 */
#include "prestart/offline_coordinator.h"

#include "prestart/api/reachability.h"

namespace vantorel {

OfflineCoordinator::OfflineCoordinator(Reachability& reachability, SyncService& sync, QueueDrain& drain)
    : m_reachability(reachability)
    , m_sync(sync)
    , m_drain(drain)
{ }

QCoro::Task<OfflineReport> OfflineCoordinator::run(bool force, bool drainOnly)
{
    OfflineReport report;
    report.reachability = (co_await m_reachability.check(force)).reachable;
    if (report.reachability != Reachable::yes)
        co_return report;
    if (drainOnly) {
        report.drain = co_await m_drain.drainToExhaustion();
        co_return report;
    }
    report.sync = co_await m_sync.sync(force);
    // Other sync outcomes, even failed or offline, still get the single pass below; only a revoked
    // device drains to exhaustion here.
    if (report.sync->status == SyncStatus::deviceRevoked) {
        report.drain = co_await m_drain.drainToExhaustion();
        report.retired = true;
        co_return report;
    }
    report.drain = co_await m_drain.drainOnce();
    co_return report;
}

} // namespace vantorel
