#pragma once

#include "prestart/offline_types.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace vantorel {

class Reachability;

/// Brings the device's pre-start cache up to date with the platform for its handset
/// credential. The pre-start data layer implements it.
class SyncService
{
public:
    virtual ~SyncService() = default;
    virtual QCoro::Task<SyncResult> sync(bool force) = 0;
};

/// Sends what the outbound queue holds. The pre-start data layer implements it.
class QueueDrain
{
public:
    virtual ~QueueDrain() = default;
    /// One pass over the queue.
    virtual QCoro::Task<DrainReport> drainOnce() = 0;
    /// Passes until nothing more can be sent.
    virtual QCoro::Task<DrainReport> drainToExhaustion() = 0;
};

/// Runs one offline round: nothing when the platform cannot be reached; otherwise a sync and
/// one drain, a drain to exhaustion when only draining is allowed, or, when the platform
/// revoked the device, a drain to exhaustion and the retired mark.
class OfflineCoordinator
{
public:
    /// None of them is owned; all must outlive the coordinator.
    OfflineCoordinator(Reachability& reachability, SyncService& sync, QueueDrain& drain);

    QCoro::Task<OfflineReport> run(bool force, bool drainOnly = false);

private:
    Reachability& m_reachability;
    SyncService& m_sync;
    QueueDrain& m_drain;
};

} // namespace vantorel
