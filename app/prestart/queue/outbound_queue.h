#pragma once

#include "core/clock.h"
#include "core/json.h"
#include "prestart/api/online_prestart_models.h"
#include "prestart/queue/queue_db.h"
#include "prestart/queue/upload_outcome.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <map>
#include <optional>
#include <vector>

namespace vantorel {

/// A photo handed in with its submission.
struct PendingPhoto
{
    QString photoUuid;
    /// The photo file on this device.
    QString filePath;
    /// The question key of its answer: the question's id, or the complement of the question's
    /// position when it has none (−1 for the first); none when the photo names no answer.
    std::optional<qint64> questionId;
};

/// A completed pre-start as the checklist screen hands it in.
struct SubmissionToStore
{
    qint64 assetId = 0;
    QString clientUuid;
    QDateTime completedAt;
    std::optional<QString> guideSyncedAt;
    std::optional<QString> ownerOrigin;
    std::optional<qint64> ownerWebsiteUserId;
    /// The submission body, sent later unchanged; its members keep their order.
    OrderedJson payload = OrderedJson::object();
    std::vector<PendingPhoto> photos;
};

/// The counts of submissions the pre-start home shows a banner for.
struct QueueUiSummary
{
    /// Pending or in flight.
    int waiting = 0;
    /// Online pre-starts whose receipt was not recorded yet.
    int awaitingConfirmation = 0;
    /// Refused and not yet acknowledged.
    int rejected = 0;

    bool operator==(const QueueUiSummary&) const = default;
};

/// The one way into the outbound queue database: stores each pre-start completed on this
/// device with its photos, hands the drain what is due in a fixed order, records every attempt,
/// recovers what a crash left half-sent, gives up what can no longer be sent, and answers the
/// screens' questions. Every operation runs on the calling thread and throws
/// OfflineStorageException when its statement fails; a write of several rows is one transaction.
class OutboundQueue
{
public:
    /// An unkeyed photo (no question key of 1 or more) is given up after this many failures:
    /// without an answer to attach to it may never go, and it keeps a retiring credential alive.
    static constexpr int unkeyedPhotoAttemptLimit = 12;
    /// Why a submission whose stored body cannot be read was given up.
    static const QString unreadablePayloadSentence;

    /// `clock` gives the store times and the acknowledgement time; it must outlive the queue.
    explicit OutboundQueue(QueueDatabase& database, Clock& clock = Clock::system());

    // ---- storing ----
    /// Stores an offline pre-start, pending, with its photos. A stored client UUID keeps its row;
    /// its new photos are still added, and a stored photo UUID keeps its row.
    void enqueueSubmission(const SubmissionToStore& submission);
    /// Stores an online pre-start before it is sent, awaiting the platform's receipt.
    void stageOnlineSubmission(const SubmissionToStore& submission);

    // ---- reading ----
    std::optional<QueuedSubmission> submissionFor(const QString& clientUuid);
    bool containsSubmission(const QString& clientUuid);
    /// Every submission, latest completion first (the device's history).
    std::vector<QueuedSubmission> completedSubmissions();
    /// At most 5 submissions of the asset, latest completion first.
    std::vector<QueuedSubmission> recentForAsset(qint64 assetId);
    /// Pending submissions whose next attempt is not after `now`, oldest first.
    std::vector<QueuedSubmission> dueSubmissions(const QDateTime& now);
    /// Pending photos of uploaded submissions whose next attempt is not after `now`, oldest first.
    std::vector<QueuedPhoto> duePhotos(const QDateTime& now);
    /// Uploaded submissions with a pending sign-out, oldest sign-out first.
    std::vector<QueuedSubmission> dueSignOuts();
    /// Online pre-starts still awaiting their receipt, oldest first.
    std::vector<QueuedSubmission> unconfirmedOnlineSubmissions();
    /// Submissions not uploaded (refused and unconfirmed ones count).
    int pendingCount();
    /// Whether anything may still reach the platform.
    bool hasUnsentWork();
    QueueUiSummary uiSummary();
    /// The platform's answer id for `photo`, or none; a stored body or map that cannot be read
    /// gives none, so one damaged row never stops the drain.
    std::optional<qint64> answerIdFor(const QueuedPhoto& photo);
    /// The stored body as the object it must be, or none.
    static std::optional<OrderedJson> readPayload(const QueuedSubmission& submission);
    /// The answer ids stored on acceptance, by question key: keys that are not integers and
    /// values that are not integers are left out; a map that cannot be read gives none.
    static std::map<qint64, qint64> storedAnswerIds(const QueuedSubmission& submission);

    // ---- recording results (`now` is the drain run's time) ----
    void markSubmissionInFlight(const QString& clientUuid);
    /// Uploaded, with the answer ids by question key and the platform's id; with
    /// `serverOutcome`, the stored body gains "server_outcome". One transaction.
    void markSubmissionUploaded(const QString& clientUuid, const std::map<qint64, qint64>& answerIds,
                                std::optional<qint64> serverId, const std::optional<QString>& serverOutcome = {});
    /// One more failed attempt: refused for good on `deadLetter`, otherwise pending again after
    /// the back-off of the new attempt count.
    void recordSubmissionFailure(const QueuedSubmission& submission, const QString& error, const QDateTime& now,
                                 UploadOutcome outcome);
    /// Gives up a submission that can never be sent as stored (its body is not an object); an
    /// uploaded one is left. True when a row changed.
    bool deadLetterSubmission(const QString& clientUuid, const QString& error);
    void markPhotoInFlight(const QString& photoUuid);
    void markPhotoUploaded(const QString& photoUuid);
    /// As recordSubmissionFailure; an unkeyed photo is also given up at unkeyedPhotoAttemptLimit.
    void recordPhotoFailure(const QueuedPhoto& photo, const QString& error, const QDateTime& now,
                            UploadOutcome outcome);
    void markSignOutUploaded(const QString& clientUuid);
    void markSignOutDeadLettered(const QString& clientUuid, const QString& error);
    /// Refuses an online pre-start that still awaits its receipt.
    void markOnlineRejected(const QString& clientUuid, const QString& error);
    /// Stamps a refused submission as seen; true when a row changed.
    bool acknowledgeRejection(const QString& clientUuid);
    /// Puts what an interrupted drain left in flight back to pending; the rows changed.
    int recoverInterrupted();
    /// Gives up everything not yet sent with `message`: the credential that queued it is gone.
    void abandonUnsent(const QString& message);

    QueueDatabase& database() { return m_db; }

private:
    void store(const SubmissionToStore& submission, QueueState state);
    std::vector<QueuedSubmission> submissions(const QString& sql, const QVariantList& values);
    std::vector<QueuedPhoto> photos(const QString& sql, const QVariantList& values);
    int count(const QString& sql, const QVariantList& values = {});

    QueueDatabase& m_db;
    Clock& m_clock;
};

/// Records the platform's receipt of an online pre-start: the answer ids by question id, or by
/// the complement of the answer's index when it names no question.
void storeOnlineReceipt(OutboundQueue& queue, const OnlinePrestartSubmission& receipt);

} // namespace vantorel
