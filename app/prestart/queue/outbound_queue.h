#pragma once

#include "prestart/queue/queue_db.h"

#include <QString>
#include <QtGlobal>

namespace vantorel {

/// The counts of the outbound queue the home shows.
struct QueueSummary
{
    int waiting = 0;
    int rejected = 0;
    int awaitingConfirmation = 0;
};

/// The outbound queue as the screens and the drain see it.
class OutboundQueue
{
public:
    enum class State {
        pending,
        inFlight,
        uploaded,
        deadLettered,
        awaitingConfirmation
    };

    explicit OutboundQueue(QueueDatabase& database);

    /// Submissions in any state but uploaded.
    int pendingCount();
    QueueSummary uiSummary();
    /// A submission pending, in flight or awaiting confirmation, a pending sign-out update, or
    /// a pending or in-flight photo of a submission that is not dead-lettered.
    bool hasUnsentWork();
    /// Gives up every unsent submission with `sentence` (dead-lettered, not acknowledged).
    void abandonUnsent(const QString& sentence);

    /// Adds a submission in `state` (the pre-start screens queue through here).
    qint64 add(State state, qint64 ownerWebsiteUserId, const QString& ownerOrigin);
    void addPhoto(qint64 submissionId, State state);
    void addSignOut(qint64 submissionId, bool pending);

private:
    int count(const QString& sql);
    QueueDatabase& m_db;
};

} // namespace vantorel
