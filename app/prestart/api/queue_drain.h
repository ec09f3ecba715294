#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <map>

namespace vantorel {

class OutboundQueue;
class VantorelApi;
struct QueuedPhoto;
struct QueuedSubmission;
enum class UploadOutcome;

/// What one drain run did.
struct DrainReport
{
    int submissionsAccepted = 0;
    int photosSent = 0;
    int signOutsSent = 0;
    /// Submissions, photos and sign-outs given up in this run.
    int deadLettered = 0;
    /// The run stopped because the handset credential is missing or refused.
    bool needsEnrolment = false;
    /// Submissions not yet uploaded after the run.
    int pending = 0;

    bool operator==(const DrainReport&) const = default;
};

/// Sends what the outbound queue holds: submissions first, then their photos, then sign-outs,
/// at most 40 items a run, one after another, each answer written back before the next item
/// goes. It keeps nothing between runs; what it learns goes into the queue.
class QueueDrain
{
public:
    static constexpr int itemsPerRun = 40;

    /// Neither is owned; both must outlive the drain.
    QueueDrain(VantorelApi& api, OutboundQueue& queue);
    virtual ~QueueDrain();
    QueueDrain(const QueueDrain&) = delete;
    QueueDrain& operator=(const QueueDrain&) = delete;

    /// One run; `now` decides what is due and is the base of every back-off.
    virtual QCoro::Task<DrainReport> run(QDateTime now);

    /// The answer ids of a submission reply by question key: the question's id, or the
    /// complement of the sent answer's position for an answer without one. A key claimed with
    /// two different ids is left out.
    static std::map<qint64, qint64> answerIds(const Json& replyBody, const Json& payload);

private:
    QCoro::Task<UploadOutcome> sendSubmission(QueuedSubmission submission, QDateTime now);
    QCoro::Task<UploadOutcome> sendPhoto(QueuedPhoto photo, QDateTime now, QSet<QString>& tried);

    VantorelApi& m_api;
    OutboundQueue& m_queue;
};

} // namespace vantorel
