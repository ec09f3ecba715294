/*
 * Carries one time through a whole pass, in which the result of a step decides what runs next. An
 * unreachable platform ends the pass with neither sync nor drain in the report, and a drain-only
 * pass skips the sync. After a sync the queue gets a single drain run, unless the device was found
 * revoked, when drainToExhaustion() repeats it.
 */
#include "prestart/api/offline_coordinator.h"

namespace vantorel {

OfflineCoordinator::OfflineCoordinator(Reachability& reachability, SyncService& sync, QueueDrain& drain, Clock& clock)
    : m_reachability(reachability)
    , m_sync(sync)
    , m_drain(drain)
    , m_clock(clock)
{ }

QCoro::Task<OfflineReport> OfflineCoordinator::run(bool force, bool drainOnly)
{
    // One time for the whole pass, so work that failed in it is not due again within it.
    const QDateTime now = m_clock.now();
    OfflineReport report;
    auto check = m_reachability.check(force, now);
    report.reachable = (co_await check).reachable;
    if (report.reachable != Reachable::yes)
        co_return report;
    if (drainOnly) {
        auto drain = drainToExhaustion(now);
        report.drain = co_await drain;
        co_return report;
    }
    auto sync = m_sync.run(force, now);
    report.sync = co_await sync;
    if (report.sync->status == SyncStatus::deviceRevoked) {
        auto drain = drainToExhaustion(now);
        report.drain = co_await drain;
        report.retired = true;
        co_return report;
    }
    auto drain = m_drain.run(now);
    report.drain = co_await drain;
    co_return report;
}

QCoro::Task<DrainReport> OfflineCoordinator::drainToExhaustion(QDateTime now)
{
    DrainReport total;
    for (int runs = 1;; ++runs) {
        auto drain = m_drain.run(now);
        const DrainReport last = co_await drain;
        total.submissionsAccepted += last.submissionsAccepted;
        total.photosSent += last.photosSent;
        total.signOutsSent += last.signOutsSent;
        total.deadLettered += last.deadLettered;
        // The counts above add up over the runs, but these two describe the queue as the latest
        // run left it, so they are replaced.
        total.needsEnrolment = last.needsEnrolment;
        total.pending = last.pending;
        // Dead-lettered work does not count as movement, so a run that only dead-letters ends the
        // loop.
        const bool moved = last.submissionsAccepted + last.photosSent + last.signOutsSent > 0;
        if (runs >= exhaustionRuns || !moved || last.pending == 0 || last.needsEnrolment)
            co_return total;
    }
}

} // namespace vantorel
