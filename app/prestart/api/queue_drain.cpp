/*
 * Empties the outbound queue in three phases, submissions, photos and sign-outs, that draw on one
 * shared budget. The order matters: an accepted submission's reply is turned into answer ids and
 * stored in the queue, and a photo can only be uploaded against such an id. Each result is written
 * to the queue before the next item starts, while a refused enrolment ends the run at once. The
 * `tried` set passes from the first phase to the second so that a submission is not sent again for
 * its photos when this run has already dealt with it.
 */
#include "prestart/api/queue_drain.h"

#include "prestart/api/api_client.h"
#include "prestart/queue/outbound_queue.h"

#include <QFile>

#include <set>

namespace vantorel {

namespace {

// A photo without a question key of its own: its answer can only be found by position.
bool drainPhotoIsUnkeyed(const QueuedPhoto& photo)
{
    // answerIds() uses keys from 1 up for questions and negative keys for positions, so a
    // questionId below 1 cannot name a question.
    return !photo.questionId || *photo.questionId < 1;
}

// The stored body in the form the client sends; none when it is not an object.
std::optional<Json> drainPayloadOf(const QueuedSubmission& submission)
{
    const std::optional<OrderedJson> payload = OutboundQueue::readPayload(submission);
    if (!payload)
        return std::nullopt;
    return decodeJson(encodeJson(*payload));
}

// The result refers either into `payload`, which must then outlive it, or to a static empty array,
// so callers can take its size without a null check.
const Json& drainSentAnswers(const Json& payload)
{
    static const Json none = Json::array();
    const Json* answers = payload.is_object() ? jsonMember(payload, "answers") : nullptr;
    return answers && answers->is_array() ? *answers : none;
}

bool drainHasNoQuestion(const Json& answer)
{
    const Json* question = jsonMember(answer, "question_id");
    return !question || question->is_null();
}

// The replies line up with the sent answers one by one, with answer ids rising from 1 up.
bool drainRepliesLineUp(const Json& replies, const Json& sent)
{
    if (replies.size() != sent.size() || replies.empty())
        return false;
    qint64 previous = 0;
    for (size_t i = 0; i < replies.size(); ++i) {
        const Json& reply = replies[i];
        const Json& answer = sent[i];
        // A reply that carries "answer_index", even a null one, stops matching by position for the
        // whole list.
        if (!reply.is_object() || !answer.is_object() || reply.contains("answer_index"))
            return false;
        const Json* replyQuestion = jsonMember(reply, "question_id");
        const Json* sentQuestion = jsonMember(answer, "question_id");
        // The question must be present on both sides or absent on both, and equal when present; a
        // null on one side does not match a missing member on the other.
        if (bool(replyQuestion) != bool(sentQuestion) || (replyQuestion && *replyQuestion != *sentQuestion))
            return false;
        const Json* answerId = jsonMember(reply, "answer_id");
        const std::optional<qint64> id = answerId ? jsonInt64(*answerId) : std::nullopt;
        // Strictly rising ids also rule out duplicates: 11, 12, 15 line up, while 11, 15, 12 and
        // 11, 11, 12 do not.
        if (!id || *id <= previous)
            return false;
        previous = *id;
    }
    return true;
}

} // namespace

QueueDrain::QueueDrain(VantorelApi& api, OutboundQueue& queue)
    : m_api(api)
    , m_queue(queue)
{ }

QueueDrain::~QueueDrain() = default;

std::map<qint64, qint64> QueueDrain::answerIds(const Json& replyBody, const Json& payload)
{
    std::map<qint64, qint64> map;
    const Json* replies = replyBody.is_object() ? jsonMember(replyBody, "answers") : nullptr;
    if (!replies || !replies->is_array())
        return map;
    const Json& sent = drainSentAnswers(payload);
    const bool linedUp = drainRepliesLineUp(*replies, sent);
    // Conflicting keys are collected here and erased only after the loop. If key 7 comes with ids
    // 31, 32 and 32, erasing it at the second reply would let the third put it back.
    std::set<qint64> conflicting;
    for (size_t i = 0; i < replies->size(); ++i) {
        const Json& reply = (*replies)[i];
        if (!reply.is_object())
            continue;
        const Json* answerMember = jsonMember(reply, "answer_id");
        const std::optional<qint64> answerId = answerMember ? jsonInt64(*answerMember) : std::nullopt;
        if (!answerId || *answerId <= 0)
            continue;
        std::optional<qint64> key;
        const Json* question = jsonMember(reply, "question_id");
        if (!question || question->is_null()) {
            // A position the reply states itself is preferred; the reply's own place in the list
            // is used only when the whole list lines up with what was sent.
            const Json* index = jsonMember(reply, "answer_index");
            std::optional<qint64> position;
            if (index && !index->is_null())
                position = jsonInt64(*index);
            else if (linedUp)
                position = qint64(i);
            // The range is tested before indexing, and the sent answer must itself have no
            // question. The complement then gives position 0 the key -1 and position 2 the key -3,
            // which can never meet a question id of 1 or more.
            if (position && *position >= 0 && *position < qint64(sent.size()) && sent[size_t(*position)].is_object()
                && drainHasNoQuestion(sent[size_t(*position)]))
                key = ~*position;
        } else if (const std::optional<qint64> id = jsonInt64(*question); id && *id >= 1) {
            key = *id;
        }
        if (!key)
            continue;
        const auto known = map.find(*key);
        if (known != map.end() && known->second != *answerId)
            conflicting.insert(*key);
        map[*key] = *answerId;
    }
    for (qint64 key : conflicting)
        map.erase(key);
    return map;
}

QCoro::Task<DrainReport> QueueDrain::run(QDateTime now)
{
    // Comes before any due list is read, since a run cut off while awaiting a reply leaves its
    // item marked in flight with no result recorded.
    m_queue.recoverInterrupted();
    DrainReport report;
    int budget = itemsPerRun;
    // Submissions accepted or repaired in this run: none is sent again for a photo.
    QSet<QString> tried;
    // Keeps the counts gathered so far, so a run stopped halfway still reports what it sent.
    const auto stopForEnrolment = [&] {
        report.needsEnrolment = true;
        report.pending = m_queue.pendingCount();
        return report;
    };

    for (const QueuedSubmission& submission : m_queue.dueSubmissions(now)) {
        if (budget == 0)
            break;
        // Paid before sending, so failures use up the budget as well. With 38 submissions and two
        // or more photos due, two photos go and the sign-outs wait for another run.
        --budget;
        auto sending = sendSubmission(submission, now);
        const UploadOutcome outcome = co_await sending;
        if (outcome == UploadOutcome::accepted) {
            ++report.submissionsAccepted;
            tried.insert(submission.clientUuid);
        } else if (outcome == UploadOutcome::deadLetter) {
            ++report.deadLettered;
        } else if (outcome == UploadOutcome::reEnrol) {
            co_return stopForEnrolment();
        }
    }

    if (budget > 0) {
        // Queried only after the submissions are done, so it sees what they wrote to the queue.
        for (const QueuedPhoto& photo : m_queue.duePhotos(now)) {
            if (budget == 0)
                break;
            --budget;
            auto sending = sendPhoto(photo, now, tried);
            const UploadOutcome outcome = co_await sending;
            if (outcome == UploadOutcome::accepted)
                ++report.photosSent;
            else if (outcome == UploadOutcome::deadLetter)
                ++report.deadLettered;
            else if (outcome == UploadOutcome::reEnrol)
                co_return stopForEnrolment();
        }
    }

    if (budget > 0) {
        for (const QueuedSubmission& submission : m_queue.dueSignOuts()) {
            if (budget == 0)
                break;
            --budget;
            auto sending = m_api.signOut(submission.clientUuid, submission.signOutAt.value_or(QDateTime()));
            const ApiResult result = co_await sending;
            // An outcome that matches none of these branches writes nothing to the queue for this
            // sign-out and records no back-off.
            if (result.outcome == UploadOutcome::accepted) {
                m_queue.markSignOutUploaded(submission.clientUuid);
                ++report.signOutsSent;
            } else if (result.outcome == UploadOutcome::deadLetter) {
                m_queue.markSignOutDeadLettered(submission.clientUuid, result.describe());
                ++report.deadLettered;
            } else if (result.outcome == UploadOutcome::reEnrol) {
                co_return stopForEnrolment();
            }
        }
    }

    report.pending = m_queue.pendingCount();
    co_return report;
}

QCoro::Task<UploadOutcome> QueueDrain::sendSubmission(QueuedSubmission submission, QDateTime now)
{
    // The parameters are taken by value, so the coroutine has its own copies across each co_await.
    m_queue.markSubmissionInFlight(submission.clientUuid);
    const std::optional<Json> payload = drainPayloadOf(submission);
    if (!payload) {
        // It can never be sent as stored; the rest of the queue goes on.
        m_queue.deadLetterSubmission(submission.clientUuid, OutboundQueue::unreadablePayloadSentence);
        co_return UploadOutcome::deadLetter;
    }
    // The stored text goes as it is; the parsed form only reads the answers back.
    auto sending = m_api.submit(submission.payloadJson.toUtf8());
    const ApiResult result = co_await sending;
    if (!result.accepted()) {
        m_queue.recordSubmissionFailure(submission, result.describe(), now, result.outcome);
        co_return result.outcome;
    }
    // An accepted reply without a body becomes an empty object: no answer ids and no server id are
    // learnt, but the submission is still marked uploaded.
    const Json body = result.body.value_or(Json::object());
    // The platform took it: an id that is not an integer is only left unrecorded.
    const Json* id = body.is_object() ? jsonMember(body, "id") : nullptr;
    m_queue.markSubmissionUploaded(submission.clientUuid, answerIds(body, *payload),
                                   id ? jsonInt64(*id) : std::nullopt);
    co_return UploadOutcome::accepted;
}

// Finds the photo's answer id, then uploads the file against it. When an unkeyed photo has no id
// yet, the stored submission may be sent once more just to read the ids from the reply. `tried` is
// a reference into the frame of run(), which stays alive because it awaits this task.
QCoro::Task<UploadOutcome> QueueDrain::sendPhoto(QueuedPhoto photo, QDateTime now, QSet<QString>& tried)
{
    const bool unkeyed = drainPhotoIsUnkeyed(photo);
    std::optional<qint64> answerId = m_queue.answerIdFor(photo);
    if (!answerId && unkeyed && !tried.contains(photo.clientUuid)) {
        // Noted before the checks and the request, so other photos of the same submission do not
        // repeat the attempt in this run, even if it fails.
        tried.insert(photo.clientUuid);
        const std::optional<QueuedSubmission> submission = m_queue.submissionFor(photo.clientUuid);
        const std::optional<Json> payload = submission ? drainPayloadOf(*submission) : std::nullopt;
        const Json* offline = payload ? jsonMember(*payload, "submitted_offline") : nullptr;
        const bool submittedOffline = offline && *offline == Json(true);
        // Json() is not an object, so the second call gives the static empty array and not a
        // reference into the temporary.
        const Json& sent = payload ? drainSentAnswers(*payload) : drainSentAnswers(Json());
        // A photo with no questionId at all gives no hint of its answer, so it can be matched only
        // when a single answer was sent and that one has no question.
        const bool onlyAnswer = sent.size() == 1 && sent[0].is_object() && drainHasNoQuestion(sent[0]);
        if (submission && submission->state == QueueState::uploaded && submittedOffline
            && (photo.questionId || onlyAnswer)) {
            auto again = m_api.submit(submission->payloadJson.toUtf8());
            const ApiResult result = co_await again;
            if (result.accepted()) {
                // Starts from the stored ids so that a reply covering fewer answers loses none:
                // stored {5: 31} and a reply giving {-1: 40} make {5: 31, -1: 40}. For a key in
                // both, the new id wins.
                std::map<qint64, qint64> map = OutboundQueue::storedAnswerIds(*submission);
                for (const auto& [key, id] : answerIds(result.body.value_or(Json::object()), *payload))
                    map[key] = id;
                // Hands back the server id already stored, so this second write does not replace
                // it with none.
                m_queue.markSubmissionUploaded(photo.clientUuid, map, submission->serverId);
                answerId = m_queue.answerIdFor(photo);
            } else if (result.outcome == UploadOutcome::reEnrol) {
                co_return UploadOutcome::reEnrol;
            }
        }
    }

    // An unkeyed photo is given up by the queue once it has failed often enough.
    const auto failed = [&](const QString& error, UploadOutcome outcome) {
        m_queue.recordPhotoFailure(photo, error, now, outcome);
        // `photo` was read before this failure was recorded, so the + 1 counts the present one.
        // The changed outcome lets run() count the photo as given up.
        if (unkeyed && outcome == UploadOutcome::retry && photo.attempts + 1 >= OutboundQueue::unkeyedPhotoAttemptLimit)
            return UploadOutcome::deadLetter;
        return outcome;
    };

    // With a real question key the missing id is final and the photo is given up now; an unkeyed
    // photo may still get its id in a later run, so it is retried.
    if (!answerId) {
        const QString key = photo.questionId ? QString::number(*photo.questionId) : QStringLiteral("null");
        co_return failed(QStringLiteral("No answer_id for question ") + key,
                         unkeyed ? UploadOutcome::retry : UploadOutcome::deadLetter);
    }
    m_queue.markPhotoInFlight(photo.photoUuid);
    auto upload = m_api.uploadPhoto(*answerId, photo.clientUuid, photo.filePath, photo.photoUuid);
    const ApiResult result = co_await upload;
    if (result.accepted()) {
        // Recorded before the file is deleted: if the app ends between the two, a leftover file
        // remains, not a queued photo whose file is gone. A failed removal does not change the
        // outcome.
        m_queue.markPhotoUploaded(photo.photoUuid);
        if (QFile::exists(photo.filePath))
            QFile::remove(photo.filePath);
        co_return UploadOutcome::accepted;
    }
    co_return failed(result.describe(), result.outcome);
}

} // namespace vantorel
