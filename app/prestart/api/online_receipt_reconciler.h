#pragma once

#include "core/clock.h"

#include <QString>

#include <QCoro/QCoroTask>

namespace vantorel {

class OnlinePrestartApi;
class OutboundQueue;

/// What one reconciliation did, for the router's log.
struct ReceiptReconciliation
{
    /// Receipts the platform had, now recorded in the queue.
    int recorded = 0;
    /// Pre-starts the platform never received, given up.
    int neverReceived = 0;
    /// Rows looked at and left as they were: open on a screen, not known yet, not answerable.
    int left = 0;
    /// The platform could not be reached; the rows not yet looked at wait for the next run.
    bool stoppedOffline = false;

    bool operator==(const ReceiptReconciliation&) const = default;
};

/// Asks the platform about online pre-starts staged in the outbound queue whose receipt never
/// arrived (the answer was lost, or the app ended while sending), and records what it learns:
/// the receipt of one it holds, or the refusal of one it never received within
/// `neverReceivedAfterSeconds` of being staged. A UUID that a checklist screen is still
/// submitting (OnlineChecklists) is left to that screen. Keeps nothing between runs.
class OnlineReceiptReconciler
{
public:
    static constexpr int lookupsPerRun = 20;
    static constexpr qint64 neverReceivedAfterSeconds = 600;
    static const QString neverReceivedSentence;

    /// None is owned; all must outlive the reconciler. `clock` gives each run its one time.
    OnlineReceiptReconciler(OnlinePrestartApi& api, OutboundQueue& queue, Clock& clock = Clock::system());

    /// One pass over the oldest unconfirmed rows. A row the platform cannot answer for (no
    /// identity in its body, a refusal) is left and the next one asked; only an unreachable
    /// platform ends the pass early. Fails only when the queue's database does.
    QCoro::Task<ReceiptReconciliation> run();

private:
    OnlinePrestartApi& m_api;
    OutboundQueue& m_queue;
    Clock& m_clock;
};

} // namespace vantorel
