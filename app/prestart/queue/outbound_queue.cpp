/*
 * Keeps pre-starts, their photos and their sign-outs in database tables until the platform has
 * them, and records how each attempt ended. A submission is stored as pending, or as awaiting
 * confirmation when it is being sent online; the due queries hand out work, and the mark and
 * record methods write the result back. A failure returns a row to pending with a later attempt
 * time or dead-letters it. Photos and sign-outs wait for their submission to be uploaded, because
 * its answer id map is written at that moment. Rows change state but are not deleted here, so
 * finished ones remain readable as history.
 */
#include "prestart/queue/outbound_queue.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <stdexcept>

namespace vantorel {

namespace {

// Stored rows carry this number and uiSummary turns it back with queueStateFromIndex, so giving a
// state another index would change the meaning of rows already on the device.
QVariant outboundStateValue(QueueState state)
{
    return qint64(queueStateIndex(state));
}

// Bare conditions, so that updates can append further ones. The uuid's placeholder comes first,
// and its value must therefore be first in the bound list.
const QString outboundByUuid = QStringLiteral("\"client_uuid\" = ?");
const QString outboundByPhotoUuid = QStringLiteral("\"photo_uuid\" = ?");

// Times are compared and sorted as instants: a local text's order is not its instant's order
// across a change of UTC offset. The rowid keeps rows of one instant in the order they came.
const QString outboundSubmissionColumns = QStringLiteral("SELECT * FROM \"queued_submissions\" ");

} // namespace

const QString OutboundQueue::unreadablePayloadSentence =
    QStringLiteral("This pre-start's saved answers could not be read, so it can't be sent.");

OutboundQueue::OutboundQueue(QueueDatabase& database, Clock& clock)
    : m_db(database)
    , m_clock(clock)
{ }

// ---- storing ----

void OutboundQueue::enqueueSubmission(const SubmissionToStore& submission)
{
    // The first attempt time is the store time, so dueSubmissions can return the row at once.
    store(submission, QueueState::pending);
}

// dueSubmissions skips this state, so the queue does not send the pre-start a second time while
// the online request is open. storeOnlineReceipt or markOnlineRejected settles it; until then
// unconfirmedOnlineSubmissions lists it.
void OutboundQueue::stageOnlineSubmission(const SubmissionToStore& submission)
{
    store(submission, QueueState::awaitingOnlineConfirmation);
}

void OutboundQueue::store(const SubmissionToStore& submission, QueueState state)
{
    // Checked before anything is written. readPayload treats a non-object as unreadable, and
    // markSubmissionUploaded adds a member to the stored object.
    if (!submission.payload.is_object())
        throw std::invalid_argument("A queued pre-start's payload must be a JSON object.");
    // One store time for the submission and its photos: their first attempt and creation.
    const QDateTime storedAt = m_clock.now().toLocalTime();
    const QString payload = QString::fromUtf8(encodeJson(submission.payload));
    // One transaction, so that a failed photo insert does not leave a submission stored without
    // its photos.
    m_db.transaction([&] {
        const auto row = QueuedSubmissionsCompanion::insert(
            submission.clientUuid, submission.assetId, payload, submission.completedAt, storedAt, storedAt,
            submission.ownerWebsiteUserId, submission.ownerOrigin, submission.guideSyncedAt, state);
        m_db.insert(m_db.queuedSubmissions(), row.columnValues(), true);
        for (const PendingPhoto& photo : submission.photos) {
            QueuedPhotosCompanion each;
            each.photoUuid = photo.photoUuid;
            // duePhotos and answerIdFor find the submission through this uuid.
            each.clientUuid = submission.clientUuid;
            each.questionId = photo.questionId;
            each.filePath = photo.filePath;
            each.nextAttemptAt = storedAt;
            each.createdAt = storedAt;
            m_db.insert(m_db.queuedPhotos(), each.columnValues(), true);
        }
    });
}

// ---- reading ----

std::vector<QueuedSubmission> OutboundQueue::submissions(const QString& sql, const QVariantList& values)
{
    // Values are bound by position and must follow the order of the question marks in `sql`.
    QSqlQuery rows = runOfflineStatement(m_db.connection(), sql, values);
    std::vector<QueuedSubmission> out;
    while (rows.next())
        out.push_back(m_db.queuedSubmissions().map(rows));
    return out;
}

std::vector<QueuedPhoto> OutboundQueue::photos(const QString& sql, const QVariantList& values)
{
    QSqlQuery rows = runOfflineStatement(m_db.connection(), sql, values);
    std::vector<QueuedPhoto> out;
    while (rows.next())
        out.push_back(m_db.queuedPhotos().map(rows));
    return out;
}

// Reads the first column of the first row, which also suits the EXISTS queries, as they yield 0 or
// 1.
int OutboundQueue::count(const QString& sql, const QVariantList& values)
{
    QSqlQuery row = runOfflineStatement(m_db.connection(), sql, values);
    return row.next() ? row.value(0).toInt() : 0;
}

std::optional<QueuedSubmission> OutboundQueue::submissionFor(const QString& clientUuid)
{
    std::vector<QueuedSubmission> found =
        submissions(outboundSubmissionColumns + QStringLiteral("WHERE ") + outboundByUuid, {clientUuid});
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

// The state plays no part: uploaded and dead-lettered submissions are found too.
bool OutboundQueue::containsSubmission(const QString& clientUuid)
{
    return count(QStringLiteral("SELECT EXISTS (SELECT 1 FROM \"queued_submissions\" WHERE \"client_uuid\" = ?)"),
                 {clientUuid})
        > 0;
}

// Returns rows in every state, newest first; of two completed at the same instant, the one stored
// later comes first.
std::vector<QueuedSubmission> OutboundQueue::completedSubmissions()
{
    return submissions(outboundSubmissionColumns
                           + QStringLiteral("ORDER BY julianday(\"completed_at\") DESC, \"rowid\" DESC"),
                       {});
}

// The limit applies after sorting, so these are the asset's five newest at most, whatever their
// state.
std::vector<QueuedSubmission> OutboundQueue::recentForAsset(qint64 assetId)
{
    return submissions(outboundSubmissionColumns
                           + QStringLiteral("WHERE \"asset_id\" = ? ORDER BY julianday(\"completed_at\") DESC, "
                                            "\"rowid\" DESC LIMIT 5"),
                       {assetId});
}

// The comparison includes `now` itself, and the oldest submission goes first. julianday matters
// here because 10:00+02:00 is an earlier instant than 09:00+00:00, though it sorts later as text.
std::vector<QueuedSubmission> OutboundQueue::dueSubmissions(const QDateTime& now)
{
    return submissions(outboundSubmissionColumns
                           + QStringLiteral("WHERE \"state\" = ? AND julianday(\"next_attempt_at\") <= julianday(?) "
                                            "ORDER BY julianday(\"created_at\"), \"rowid\""),
                       {outboundStateValue(QueueState::pending), QueueDatabase::timeText(now)});
}

// The submission must be uploaded first, since answerIdFor needs the map that
// markSubmissionUploaded stores. The photos of a pending or dead-lettered submission are therefore
// not returned, however old their attempt time is.
std::vector<QueuedPhoto> OutboundQueue::duePhotos(const QDateTime& now)
{
    return photos(QStringLiteral("SELECT \"p\".* FROM \"queued_photos\" AS \"p\" JOIN \"queued_submissions\" AS \"s\" "
                                 "ON \"s\".\"client_uuid\" = \"p\".\"client_uuid\" WHERE \"p\".\"state\" = ? AND "
                                 "\"s\".\"state\" = ? AND julianday(\"p\".\"next_attempt_at\") <= julianday(?) "
                                 "ORDER BY julianday(\"p\".\"created_at\"), \"p\".\"rowid\""),
                  {outboundStateValue(QueueState::pending), outboundStateValue(QueueState::uploaded),
                   QueueDatabase::timeText(now)});
}

// A sign-out waits until its submission is uploaded. No attempt time is checked, so one that stays
// pending comes back on the next call.
std::vector<QueuedSubmission> OutboundQueue::dueSignOuts()
{
    return submissions(outboundSubmissionColumns
                           + QStringLiteral("WHERE \"sign_out_state\" = ? AND \"state\" = ? "
                                            "ORDER BY julianday(\"sign_out_at\"), \"rowid\""),
                       {outboundStateValue(QueueState::pending), outboundStateValue(QueueState::uploaded)});
}

std::vector<QueuedSubmission> OutboundQueue::unconfirmedOnlineSubmissions()
{
    return submissions(outboundSubmissionColumns
                           + QStringLiteral("WHERE \"state\" = ? ORDER BY julianday(\"created_at\"), \"rowid\""),
                       {outboundStateValue(QueueState::awaitingOnlineConfirmation)});
}

// Counts everything not uploaded, which includes dead-lettered submissions, acknowledged or not.
// Photos and sign-outs are not counted.
int OutboundQueue::pendingCount()
{
    return count(QStringLiteral("SELECT COUNT(*) FROM \"queued_submissions\" WHERE \"state\" <> ?"),
                 {outboundStateValue(QueueState::uploaded)});
}

// Looks at submissions and sign-outs first, and at photos only if those show nothing. An uploaded
// submission still counts as unsent work while its sign-out or one of its photos is pending.
bool OutboundQueue::hasUnsentWork()
{
    const QVariant pending = outboundStateValue(QueueState::pending);
    if (count(QStringLiteral("SELECT EXISTS (SELECT 1 FROM \"queued_submissions\" WHERE \"state\" IN (?, ?, ?) "
                             "OR \"sign_out_state\" = ?)"),
              {pending, outboundStateValue(QueueState::inFlight),
               outboundStateValue(QueueState::awaitingOnlineConfirmation), pending})
        > 0)
        return true;
    // Photos of a dead-lettered submission are left out: duePhotos does not return them, so
    // counting them would keep the answer true with nothing to send.
    return count(QStringLiteral("SELECT EXISTS (SELECT 1 FROM \"queued_photos\" AS \"p\" JOIN \"queued_submissions\" "
                                "AS \"s\" ON \"s\".\"client_uuid\" = \"p\".\"client_uuid\" WHERE \"p\".\"state\" IN "
                                "(?, ?) AND \"s\".\"state\" <> ?)"),
                 {pending, outboundStateValue(QueueState::inFlight), outboundStateValue(QueueState::deadLettered)})
        > 0;
}

QueueUiSummary OutboundQueue::uiSummary()
{
    // The condition drops only dead-lettered rows whose rejection was acknowledged; rows in other
    // states pass through its first half.
    QSqlQuery rows = runOfflineStatement(
        m_db.connection(),
        QStringLiteral("SELECT \"state\", COUNT(*) FROM \"queued_submissions\" WHERE \"state\" <> ? OR "
                       "\"rejection_acknowledged_at\" IS NULL GROUP BY \"state\""),
        {outboundStateValue(QueueState::deadLettered)});
    QueueUiSummary summary;
    while (rows.next()) {
        const std::optional<QueueState> state = queueStateFromIndex(rows.value(0).toLongLong());
        const int n = rows.value(1).toInt();
        // A number that matches no known state is skipped rather than counted under a wrong
        // heading.
        if (!state)
            continue;
        switch (*state) {
        case QueueState::pending:
        // Two groups share this total, hence the addition: 2 pending and 1 in flight give 3
        // waiting.
        case QueueState::inFlight:
            summary.waiting += n;
            break;
        case QueueState::awaitingOnlineConfirmation:
            summary.awaitingConfirmation += n;
            break;
        case QueueState::deadLettered:
            summary.rejected += n;
            break;
        // The query returns uploaded rows as well, but the summary has no figure for them.
        case QueueState::uploaded:
            break;
        }
    }
    return summary;
}

// Text that does not parse and JSON that is not an object give the same empty result, so callers
// have one case to handle.
std::optional<OrderedJson> OutboundQueue::readPayload(const QueuedSubmission& submission)
{
    try {
        OrderedJson payload = decodeOrderedJson(submission.payloadJson.toUtf8());
        if (payload.is_object())
            return payload;
    } catch (const JsonDecodeError&) {
    }
    return std::nullopt;
}

// Reads the map leniently: absent or broken text gives an empty result, and an entry with an
// unusable key or value is skipped while the others are kept.
std::map<qint64, qint64> OutboundQueue::storedAnswerIds(const QueuedSubmission& submission)
{
    std::map<qint64, qint64> out;
    if (!submission.answerIdMapJson)
        return out;
    try {
        const Json map = decodeJson(submission.answerIdMapJson->toUtf8());
        if (!map.is_object())
            return out;
        // Eighteen digits always fit in a qint64, so toLongLong below cannot overflow. The minus
        // sign is needed for answers without a question, whose keys are negative, and the anchors
        // make the whole key match.
        static const QRegularExpression decimalKey(QStringLiteral("\\A-?[0-9]{1,18}\\z"));
        for (auto it = map.begin(); it != map.end(); ++it) {
            const QString key = jsonQString(it.key());
            const std::optional<qint64> answerId = jsonInt64(it.value());
            if (answerId && decimalKey.match(key).hasMatch())
                out[key.toLongLong()] = *answerId;
        }
    } catch (const JsonDecodeError&) {
    }
    return out;
}

// Finds the platform's answer id that a photo belongs to. The key is the photo's question id or,
// without one, the complement of the position of the only answer lacking a question. Nothing is
// returned when the submission, its map or a single matching answer is missing.
std::optional<qint64> OutboundQueue::answerIdFor(const QueuedPhoto& photo)
{
    const std::optional<QueuedSubmission> submission = submissionFor(photo.clientUuid);
    if (!submission || !submission->answerIdMapJson || submission->answerIdMapJson->isEmpty())
        return std::nullopt;
    qint64 key = 0;
    if (photo.questionId) {
        key = *photo.questionId;
    } else {
        const std::optional<OrderedJson> payload = readPayload(*submission);
        const OrderedJson* answers = payload ? jsonMember(*payload, "answers") : nullptr;
        if (!answers || !answers->is_array())
            return std::nullopt;
        std::vector<qint64> unnamed;
        for (size_t i = 0; i < answers->size(); ++i) {
            const OrderedJson& answer = (*answers)[i];
            // A skipped element still takes up its index, so later positions stay those of the
            // stored array.
            if (!answer.is_object())
                continue;
            const OrderedJson* question = jsonMember(answer, "question_id");
            // The key is built from the position in the whole array, and ~i equals -1 - i, so it
            // is always negative and cannot meet a positive question id. For answers with question
            // 5, no question and question 9, the middle one gets ~1 = -2. storeOnlineReceipt forms
            // its keys in the same way.
            if (!question || question->is_null())
                unnamed.push_back(~qint64(i));
        }
        // Only one answer without a question can be the photo's.
        if (unnamed.size() != 1)
            return std::nullopt;
        key = unnamed.front();
    }
    try {
        const Json map = decodeJson(submission->answerIdMapJson->toUtf8());
        if (!map.is_object())
            return std::nullopt;
        // The key must be the same decimal text that markSubmissionUploaded writes, such as "-2";
        // a key not in the map gives no id.
        const Json* value = jsonMember(map, QString::number(key).toStdString());
        return value ? jsonInt64(*value) : std::nullopt;
    } catch (const JsonDecodeError&) {
        return std::nullopt;
    }
}

// ---- recording results ----

void OutboundQueue::markSubmissionInFlight(const QString& clientUuid)
{
    // Takes the row out of dueSubmissions while it is being sent. The attempt count stays as it
    // is, because it rises when a failure is recorded.
    QueuedSubmissionsCompanion change;
    change.state = QueueState::inFlight;
    m_db.update(m_db.queuedSubmissions(), change.columnValues(), outboundByUuid, {clientUuid});
}

// Stores the acceptance and the answer id map in one update, so that a submission whose photos
// become due already has the map they need. The row's earlier state is not checked: one awaiting
// confirmation moves to uploaded just as one in flight does.
void OutboundQueue::markSubmissionUploaded(const QString& clientUuid, const std::map<qint64, qint64>& answerIds,
                                           std::optional<qint64> serverId,
                                           const std::optional<QString>& serverOutcome)
{
    // JSON member names are text, so the keys become decimal strings. With no answers the map is
    // stored as an empty object, and answerIdFor then finds no key in it.
    OrderedJson map = OrderedJson::object();
    for (const auto& [key, answerId] : answerIds)
        map[QString::number(key).toStdString()] = answerId;
    // The payload is read, extended and written back inside one transaction, so no other write can
    // slip in between and be lost.
    m_db.transaction([&] {
        QueuedSubmissionsCompanion change;
        change.state = QueueState::uploaded;
        // Clears the error text left by an earlier failed attempt.
        change.lastError = std::optional<QString>();
        change.serverId = serverId;
        change.answerIdMapJson = std::optional<QString>(QString::fromUtf8(encodeJson(map)));
        // Without an outcome the stored payload is not touched.
        if (serverOutcome) {
            const std::optional<QueuedSubmission> row = submissionFor(clientUuid);
            // A body that cannot be read keeps its text: the platform's acceptance is still
            // recorded, and the history falls back to what the device knew.
            std::optional<OrderedJson> payload = row ? readPayload(*row) : std::nullopt;
            if (payload) {
                (*payload)["server_outcome"] = jsonText(*serverOutcome);
                change.payloadJson = QString::fromUtf8(encodeJson(*payload));
            }
        }
        m_db.update(m_db.queuedSubmissions(), change.columnValues(), outboundByUuid, {clientUuid});
    });
}

// The new count comes from the row passed in, not from the database, so callers must pass a
// freshly read one; an old copy would set the count back. Submissions have no attempt limit here:
// only a deadLetter outcome ends the retries.
void OutboundQueue::recordSubmissionFailure(const QueuedSubmission& submission, const QString& error,
                                            const QDateTime& now, UploadOutcome outcome)
{
    const qint64 attempts = submission.attempts + 1;
    QueuedSubmissionsCompanion change;
    change.attempts = attempts;
    change.state = outcome == UploadOutcome::deadLetter ? QueueState::deadLettered : QueueState::pending;
    change.lastError = std::optional<QString>(error);
    // The count is capped before the cast, as a larger qint64 might not fit in an int. With 2
    // attempts on the row, the next time is `now` plus the delay for attempt 3. A dead-lettered
    // row gets a time too, but dueSubmissions does not select it.
    change.nextAttemptAt = now.addSecs(retryDelay(int(std::min<qint64>(attempts, 1'000'000))).count());
    m_db.update(m_db.queuedSubmissions(), change.columnValues(), outboundByUuid, {submission.clientUuid});
}

// An uploaded submission is left alone, so a late failure cannot undo an acceptance. The result is
// false in that case and also for an unknown uuid. A row already dead-lettered matches again and
// takes the new error.
bool OutboundQueue::deadLetterSubmission(const QString& clientUuid, const QString& error)
{
    QueuedSubmissionsCompanion change;
    change.state = QueueState::deadLettered;
    change.lastError = std::optional<QString>(error);
    return m_db.update(m_db.queuedSubmissions(), change.columnValues(), outboundByUuid + QStringLiteral(" AND \"state\" <> ?"),
                       {clientUuid, outboundStateValue(QueueState::uploaded)})
        > 0;
}

void OutboundQueue::markPhotoInFlight(const QString& photoUuid)
{
    QueuedPhotosCompanion change;
    change.state = QueueState::inFlight;
    m_db.update(m_db.queuedPhotos(), change.columnValues(), outboundByPhotoUuid, {photoUuid});
}

void OutboundQueue::markPhotoUploaded(const QString& photoUuid)
{
    QueuedPhotosCompanion change;
    change.state = QueueState::uploaded;
    change.lastError = std::optional<QString>();
    m_db.update(m_db.queuedPhotos(), change.columnValues(), outboundByPhotoUuid, {photoUuid});
}

// Works like recordSubmissionFailure, with an added attempt limit for photos that have no usable
// question id.
void OutboundQueue::recordPhotoFailure(const QueuedPhoto& photo, const QString& error, const QDateTime& now,
                                       UploadOutcome outcome)
{
    const qint64 attempts = photo.attempts + 1;
    // A question id below 1 is treated like an absent one. Photos with a real id are not subject
    // to the limit and stay pending until the outcome itself is deadLetter.
    const bool unkeyed = !photo.questionId || *photo.questionId < 1;
    // An enrolment problem says nothing about the photo, so it does not count toward giving up.
    const bool givenUp = outcome == UploadOutcome::deadLetter
        || (unkeyed && outcome != UploadOutcome::reEnrol && attempts >= unkeyedPhotoAttemptLimit);
    QueuedPhotosCompanion change;
    change.attempts = attempts;
    change.state = givenUp ? QueueState::deadLettered : QueueState::pending;
    change.lastError = std::optional<QString>(error);
    change.nextAttemptAt = now.addSecs(retryDelay(int(std::min<qint64>(attempts, 1'000'000))).count());
    m_db.update(m_db.queuedPhotos(), change.columnValues(), outboundByPhotoUuid, {photo.photoUuid});
}

// Touches the sign-out's own state; the submission's state stays uploaded.
void OutboundQueue::markSignOutUploaded(const QString& clientUuid)
{
    QueuedSubmissionsCompanion change;
    change.signOutState = std::optional<QueueState>(QueueState::uploaded);
    m_db.update(m_db.queuedSubmissions(), change.columnValues(), outboundByUuid, {clientUuid});
}

// The error goes into the column shared with the submission and replaces what was there. uiSummary
// does not report it, because it groups by the submission's state.
void OutboundQueue::markSignOutDeadLettered(const QString& clientUuid, const QString& error)
{
    QueuedSubmissionsCompanion change;
    change.signOutState = std::optional<QueueState>(QueueState::deadLettered);
    change.lastError = std::optional<QString>(error);
    m_db.update(m_db.queuedSubmissions(), change.columnValues(), outboundByUuid, {clientUuid});
}

// The state condition lets a rejection act only on a submission still awaiting confirmation. If
// storeOnlineReceipt has already marked it uploaded, no row matches and nothing changes.
void OutboundQueue::markOnlineRejected(const QString& clientUuid, const QString& error)
{
    QueuedSubmissionsCompanion change;
    change.state = QueueState::deadLettered;
    change.lastError = std::optional<QString>(error);
    m_db.update(m_db.queuedSubmissions(), change.columnValues(), outboundByUuid + QStringLiteral(" AND \"state\" = ?"),
                {clientUuid, outboundStateValue(QueueState::awaitingOnlineConfirmation)});
}

// Succeeds once for each rejection: a second call finds the time already set, keeps it and returns
// false. Afterwards uiSummary no longer counts the submission as rejected.
bool OutboundQueue::acknowledgeRejection(const QString& clientUuid)
{
    QueuedSubmissionsCompanion change;
    change.rejectionAcknowledgedAt = std::optional<QDateTime>(m_clock.now().toUTC());
    return m_db.update(m_db.queuedSubmissions(), change.columnValues(),
                       outboundByUuid + QStringLiteral(" AND \"state\" = ? AND \"rejection_acknowledged_at\" IS NULL"),
                       {clientUuid, outboundStateValue(QueueState::deadLettered)})
        > 0;
}

// Returns to pending whatever was marked in flight without a result being recorded, for instance
// because the app stopped. Call it while no upload is running, or an item being sent would become
// due again. Attempt counts and times are unchanged, and the result adds both tables: 2
// submissions and 3 photos give 5.
int OutboundQueue::recoverInterrupted()
{
    return m_db.transaction([&] {
        const QVariant inFlight = outboundStateValue(QueueState::inFlight);
        QueuedSubmissionsCompanion submission;
        submission.state = QueueState::pending;
        QueuedPhotosCompanion photo;
        photo.state = QueueState::pending;
        const int submissions =
            m_db.update(m_db.queuedSubmissions(), submission.columnValues(), QStringLiteral("\"state\" = ?"), {inFlight});
        const int photos =
            m_db.update(m_db.queuedPhotos(), photo.columnValues(), QStringLiteral("\"state\" = ?"), {inFlight});
        return submissions + photos;
    });
}

// Gives up everything not yet sent in one transaction, after which hasUnsentWork returns false.
// Uploaded submissions and photos keep their state, and rows already dead-lettered keep their
// error unless a sign-out on them is still pending.
void OutboundQueue::abandonUnsent(const QString& message)
{
    // The same three values serve both tables and must match the three placeholders in the
    // condition below.
    const QVariantList unsent{outboundStateValue(QueueState::pending), outboundStateValue(QueueState::inFlight),
                              outboundStateValue(QueueState::awaitingOnlineConfirmation)};
    const QString inUnsent = QStringLiteral("\"state\" IN (?, ?, ?)");
    m_db.transaction([&] {
        QueuedSubmissionsCompanion submission;
        submission.state = QueueState::deadLettered;
        submission.lastError = std::optional<QString>(message);
        m_db.update(m_db.queuedSubmissions(), submission.columnValues(), inUnsent, unsent);
        QueuedPhotosCompanion photo;
        photo.state = QueueState::deadLettered;
        photo.lastError = std::optional<QString>(message);
        m_db.update(m_db.queuedPhotos(), photo.columnValues(), inUnsent, unsent);
        // A separate update, because a pending sign-out can belong to an uploaded submission,
        // which the first update does not match. The submission's own state is left as it is.
        QueuedSubmissionsCompanion signOut;
        signOut.signOutState = std::optional<QueueState>(QueueState::deadLettered);
        signOut.lastError = std::optional<QString>(message);
        m_db.update(m_db.queuedSubmissions(), signOut.columnValues(), QStringLiteral("\"sign_out_state\" = ?"),
                    {outboundStateValue(QueueState::pending)});
    });
}

// ---- online receipts ----

void storeOnlineReceipt(OutboundQueue& queue, const OnlinePrestartSubmission& receipt)
{
    // Brings an online reply into the form a queued upload leaves behind, so that the submission's
    // photos and sign-out then follow the same path.
    std::map<qint64, qint64> answerIds;
    for (const OnlinePrestartAnswer& answer : receipt.answers) {
        std::optional<qint64> key = answer.questionId;
        // The question id takes precedence. Otherwise the index is complemented, 0 becoming -1 and
        // 2 becoming -3, to match the keys that answerIdFor looks up.
        if (!key && answer.answerIndex)
            key = ~*answer.answerIndex;
        // An answer with neither a question nor an index cannot be matched to a photo, so it is
        // left out of the map.
        if (!key)
            continue;
        // A later answer for the same key wins.
        answerIds[*key] = answer.answerId;
    }
    // Moves the staged submission to uploaded, which lets duePhotos return its photos.
    queue.markSubmissionUploaded(receipt.clientUuid, answerIds, receipt.id, receipt.outcome);
}

} // namespace vantorel
