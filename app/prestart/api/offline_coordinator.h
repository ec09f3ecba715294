#pragma once

#include "core/clock.h"
#include "prestart/api/queue_drain.h"
#include "prestart/api/reachability.h"
#include "prestart/api/sync_service.h"

#include <QCoro/QCoroTask>

#include <optional>

namespace vantorel {

/// What one offline pass did.
struct OfflineReport
{
    Reachable reachable = Reachable::no;
    /// Absent when no sync ran.
    std::optional<SyncResult> sync;
    /// Absent when no drain ran.
    std::optional<DrainReport> drain;
    /// The platform retired this handset; its queue was drained as far as it would go.
    bool retired = false;
};

/// Runs one offline pass in a fixed order: reachability, the sync, the queue drain. A credential
/// that may only drain, or a handset the platform retired, gets the drain repeated until the
/// queue stops moving.
class OfflineCoordinator
{
public:
    /// The most drain runs of one pass that drains to exhaustion.
    static constexpr int exhaustionRuns = 25;

    /// None is owned; all must outlive the coordinator. `clock` gives each pass its one time.
    OfflineCoordinator(Reachability& reachability, SyncService& sync, QueueDrain& drain,
                       Clock& clock = Clock::system());

    QCoro::Task<OfflineReport> run(bool force, bool drainOnly = false);

private:
    QCoro::Task<DrainReport> drainToExhaustion(QDateTime now);

    Reachability& m_reachability;
    SyncService& m_sync;
    QueueDrain& m_drain;
    Clock& m_clock;
};

} // namespace vantorel
