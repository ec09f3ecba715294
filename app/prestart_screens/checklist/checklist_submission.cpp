#include "prestart_screens/checklist/checklist_submission.h"

#include "core/clock.h"
#include "core/debug_log.h"
#include "prestart/api/online_checklists.h"
#include "prestart/api/online_prestart_controller.h"
#include "prestart/cache/asset_cache.h"
#include "prestart_screens/signature/signature_controller.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>
#include <utility>

namespace vantorel {

const QString ChecklistSubmitter::draftNoLongerValidSentence = QStringLiteral(
    "This saved draft is no longer valid for the current asset or checklist. Close it and start again.");
const QString ChecklistSubmitter::notSavedSentence = QStringLiteral(
    "Could not save the pre-start on this device. Your answers are still on this screen. Retry before closing it.");
const QString ChecklistSubmitter::alreadyCompletedSentence = QStringLiteral("This draft was already completed.");
const QString ChecklistSubmitter::pinNeededSentence = QStringLiteral("Your PIN is needed to send this pre-start.");
const QString ChecklistSubmitter::fullPrestartDueSentence = QStringLiteral(
    "The full pre-start is now due, so this checklist can't be sent. Close it and open the asset again.");
const QString ChecklistSubmitter::guideChangedSentence = QStringLiteral(
    "The guide changed while you were answering, so this checklist can't be sent. Close it and open the asset again.");
const QString ChecklistSubmitter::cannotCompleteSentence =
    QStringLiteral("This pre-start can't be completed now. Try again.");
const QString ChecklistSubmitter::waitingForConnectionSentence = QStringLiteral(
    "Waiting for the live connection. Your answers are kept and go as soon as it is back.");
const QString ChecklistSubmitter::draftNotStartedSentence =
    QStringLiteral("This saved draft no longer has a not-started status. Close it and start again.");
const QString ChecklistSubmitter::acceptedNotSavedSentence = QStringLiteral(
    "The platform accepted this pre-start, but its confirmation could not be saved on this device. Retry to save the "
    "confirmation; the pre-start will not be sent again.");
const QString ChecklistSubmitter::couldNotCompleteSentence =
    QStringLiteral("Could not complete the pre-start. Your answers are saved. Try again.");
const QString ChecklistSubmitter::sendingAgainNowSentence = QStringLiteral("Sending your pre-start again…");
const QString ChecklistSubmitter::answerLostSentence =
    QStringLiteral("The answer didn't come back. Checking with Vantorel…");
const QString ChecklistSubmitter::unreachableSentence = QStringLiteral("Couldn't reach Vantorel. Trying again shortly…");
const QString ChecklistSubmitter::reopenSuffix =
    QStringLiteral(" Close this checklist and reopen the asset to load its current pre-start.");
const QString ChecklistSubmitter::sendingAgainSentence = QStringLiteral("Sending again…");
const QString ChecklistSubmitter::putRightSuffix =
    QStringLiteral(" Your answers are kept: put it right, then try again.");
const QString ChecklistSubmitter::checkReceivedSuffix =
    QStringLiteral(" Your answers are saved. Try again to check whether it was received.");
const QString ChecklistSubmitter::pinPromptTitle = QStringLiteral("Enter your PIN to send this");

namespace {

/// A refusal of the save itself; Submit shows its generic sentence for it.
class ChecklistSubmissionError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

ChecklistSubmitter::RandomSource submissionJitter()
{
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine] {
        // The distribution may round up to its upper end; the factor stays below it.
        const double factor = std::uniform_real_distribution<double>(0.8, 1.2)(*engine);
        return std::min(factor, std::nextafter(1.2, 0.0));
    };
}

OrderedJson submissionText(const QString& text)
{
    return OrderedJson(text.toStdString());
}

OrderedJson submissionOptionalText(const std::optional<QString>& text)
{
    return text ? submissionText(*text) : OrderedJson(nullptr);
}

/// A meter reading as typed: a finite number of at least 0, else null.
OrderedJson submissionMeter(const QString& typed)
{
    bool ok = false;
    const double value = typed.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0)
        return OrderedJson(nullptr);
    return OrderedJson(value);
}

bool submissionSameScope(const PrestartDraftScope& a, const PrestartDraftScope& b)
{
    return a.assetKey() == b.assetKey() && a.guideVersion() == b.guideVersion();
}

QString submissionFailureText(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const OnlinePrestartException& error) {
        return QStringLiteral("%1 (status %2, code %3)")
            .arg(error.detail(), error.status() ? QString::number(*error.status()) : QStringLiteral("none"),
                 error.code().value_or(QStringLiteral("none")));
    } catch (const std::exception& error) {
        return exceptionTypeName(error);
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

void submissionLog(const QString& line)
{
    vnLog(logtag::prestart, QStringLiteral("checklist submission: ") + line);
}

/// The PIN check of the prompt: a new preparation with that PIN.
QCoro::Task<> submissionRefreshWithPin(QPointer<OnlinePrestartController> controller, QString pin)
{
    if (!controller)
        throw OnlinePrestartException(QString::fromUtf8(platformPinClosed));
    auto refreshing = controller->refresh(pin);
    co_await refreshing;
}

} // namespace

std::chrono::milliseconds ChecklistSubmitter::retryDelay(int attempt, double factor)
{
    const qint64 base = retryBaseDelay.count() << std::clamp(attempt, 0, 5);
    const qint64 capped = std::min(base, qint64(retryDelayCap.count()));
    return std::chrono::milliseconds(qint64(std::llround(double(capped) * factor)));
}

ChecklistSubmitter::ChecklistSubmitter(ChecklistSubmissionHost& host, Options options, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_random(options.random ? std::move(options.random) : submissionJitter())
    , m_timeZone(options.timeZone ? *options.timeZone : QTimeZone::systemTimeZone())
{
}

ChecklistSubmitter::~ChecklistSubmitter()
{
    dispose();
}

void ChecklistSubmitter::dispose()
{
    cancelRetry();
    closeOnline();
}

std::optional<std::chrono::milliseconds> ChecklistSubmitter::pendingRetryDelay() const
{
    if (!m_retryTimer || !m_retryTimer->isActive())
        return std::nullopt;
    return m_retryTimer->interval();
}

OnlinePrestartController* ChecklistSubmitter::controller() const
{
    return m_host.screenInputs().onlineController;
}

bool ChecklistSubmitter::hasKioskOperator() const
{
    return m_host.screenInputs().kioskOperator.has_value();
}

void ChecklistSubmitter::set(bool& flag, bool value)
{
    if (flag == value)
        return;
    flag = value;
    emit changed();
}

void ChecklistSubmitter::show(const QString& message)
{
    if (m_message == message)
        return;
    m_message = message;
    emit changed();
}

void ChecklistSubmitter::cancelRetry()
{
    if (!m_retryTimer)
        return;
    m_retryTimer->stop();
    m_retryTimer->deleteLater();
    m_retryTimer = nullptr;
}

void ChecklistSubmitter::openOnline(const QString& clientUuid)
{
    OnlineChecklists::opened(clientUuid);
    m_openOnlineUuid = clientUuid;
}

void ChecklistSubmitter::closeOnline()
{
    if (!m_openOnlineUuid)
        return;
    OnlineChecklists::closed(*m_openOnlineUuid);
    m_openOnlineUuid.reset();
}

// ---- submit

QCoro::Task<> ChecklistSubmitter::submit()
{
    if (m_host.screenLocked() || m_host.screenMovedOff() || m_submitting)
        co_return;
    const QPointer<ChecklistSubmitter> self(this);
    m_submitting = true;
    m_canRetry = false;
    m_message.clear();
    emit changed();

    bool failed = false;
    try {
        if (m_host.answersFromResumedDraft()) {
            auto building = m_host.verifiedDraftScope(controller() != nullptr);
            const auto scope = co_await building;
            if (!self)
                co_return;
            const auto kept = m_host.currentDraftScope();
            if (!scope || !kept || !submissionSameScope(*scope, *kept)) {
                m_submitting = false;
                m_message = draftNoLongerValidSentence;
                emit changed();
                co_return;
            }
        }
        auto saving = saveSubmission();
        co_await saving;
    } catch (...) {
        failed = true;
        submissionLog(QStringLiteral("not saved: ") + submissionFailureText(std::current_exception()));
    }
    if (!self || !failed)
        co_return;
    m_submitting = false;
    m_message = notSavedSentence;
    emit changed();
}

QCoro::Task<> ChecklistSubmitter::saveSubmission()
{
    // A second press never rebuilds what was frozen.
    if (m_onlinePayload) {
        auto sending = submitOnline(*m_onlinePayload);
        co_await sending;
        co_return;
    }
    const QPointer<ChecklistSubmitter> self(this);
    const PrestartScreenInputs& inputs = m_host.screenInputs();
    if (!inputs.queue)
        throw ChecklistSubmissionError("no outbound queue");
    const PrestartOutcome outcome = m_host.computedOutcome();
    std::optional<SyncMetaRow> meta;
    if (inputs.cache) {
        auto reading = inputs.cache->meta();
        meta = co_await reading;
        if (!self)
            co_return;
    }
    const QDateTime localNow = m_host.screenClock().now().toTimeZone(m_timeZone);

    // Always the screen's own UUID: a save retried after a failure must find the row it queued.
    const QString clientUuid = m_host.clientUuid();
    if (clientUuid.isEmpty())
        throw ChecklistSubmissionError("no client UUID");
    if (inputs.queue->containsSubmission(clientUuid))
        throw ChecklistSubmissionError(alreadyCompletedSentence.toStdString());

    std::optional<QString> signaturePng;
    if (m_host.needsSignature()) {
        auto exporting = m_host.signatureController().toPngBytes();
        const auto png = co_await exporting;
        if (!self)
            co_return;
        if (!png)
            throw ChecklistSubmissionError("the required signature could not be exported");
        signaturePng = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png->toBase64());
    }

    const std::optional<QString> syncServerTime = meta ? meta->serverTime : std::nullopt;
    const std::optional<QString> guideSyncedAt = inputs.guideSyncedAt ? inputs.guideSyncedAt : syncServerTime;
    OrderedJson payload = buildPayload(clientUuid, localNow, guideSyncedAt, signaturePng);
    std::vector<PendingPhoto> photos = pendingPhotos();

    if (!controller()) {
        SubmissionToStore submission;
        submission.assetId = inputs.asset.id;
        submission.clientUuid = clientUuid;
        submission.completedAt = localNow;
        submission.guideSyncedAt = syncServerTime;
        submission.ownerOrigin = m_host.historyOwnerOrigin();
        submission.ownerWebsiteUserId = m_host.historyOwnerId();
        submission.payload = std::move(payload);
        submission.photos = std::move(photos);
        inputs.queue->enqueueSubmission(submission);

        // Recorded: nothing after this may report the pre-start as not saved.
        auto finishing = afterRecorded();
        co_await finishing;
        if (!self)
            co_return;
        if (m_host.screenMounted()) {
            try {
                m_host.replaceWithResult(outcome);
            } catch (...) {
                submissionLog(QStringLiteral("result page not shown: ")
                              + submissionFailureText(std::current_exception()));
            }
        }
        co_return;
    }

    m_onlinePayload = std::move(payload);
    m_onlinePhotos = std::move(photos);
    emit changed();
    auto sending = submitOnline(*m_onlinePayload);
    co_await sending;
}

QCoro::Task<> ChecklistSubmitter::afterRecorded()
{
    const QPointer<ChecklistSubmitter> self(this);
    try {
        auto closing = m_host.closeDraftAfterRecording();
        co_await closing;
    } catch (...) {
        submissionLog(QStringLiteral("draft not closed after recording: ")
                      + submissionFailureText(std::current_exception()));
    }
    if (!self)
        co_return;
    const auto& onRecorded = m_host.screenInputs().onRecorded;
    if (!onRecorded)
        co_return;
    try {
        onRecorded();
    } catch (...) {
        submissionLog(QStringLiteral("after-record step failed: ") + submissionFailureText(std::current_exception()));
    }
}

OrderedJson ChecklistSubmitter::buildPayload(const QString& clientUuid, const QDateTime& localNow, const std::optional<QString>& guideSyncedAt,
                                             const std::optional<QString>& signaturePng) const
{
    const PrestartScreenInputs& inputs = m_host.screenInputs();
    const QList<PrestartQuestion>& questions = m_host.screenQuestions();
    const bool online = controller() != nullptr;

    bool imagesUnavailable = false;
    OrderedJson answers = OrderedJson::array();
    for (const PrestartQuestion& question : questions) {
        const bool imageUnavailable = question.photoUnavailable || question.referenceImageUnavailable;
        imagesUnavailable = imagesUnavailable || imageUnavailable;
        OrderedJson answer = OrderedJson::object();
        answer["question_id"] = question.id ? OrderedJson(*question.id) : OrderedJson(nullptr);
        answer["question_title"] = submissionText(question.title);
        answer["question_context"] = submissionText(question.context);
        answer["question_image_link"] = submissionText(question.imageUrl.value_or(QString()));
        answer["required_to_be_yes"] = question.requiredToBeYes;
        answer["no_still_operates"] = question.noStillOperates;
        answer["answer"] = question.answer ? OrderedJson(*question.answer) : OrderedJson(nullptr);
        answer["answer_no_operates"] = question.stillOperational;
        answer["answer_no_description"] = submissionText(question.description);
        answer["generate_work_order_on_failure"] = question.generateWorkOrderOnFailure;
        answer["image_unavailable"] = imageUnavailable;
        answers.push_back(std::move(answer));
    }

    const QSet<qint64> signedDocuments = m_host.signedDocumentIds();
    OrderedJson documents = OrderedJson::array();
    if (inputs.guide) {
        for (const CachedDocument& document : inputs.guide->documents) {
            OrderedJson entry = OrderedJson::object();
            entry["document_id"] = document.id;
            entry["is_signed"] = signedDocuments.contains(document.id);
            documents.push_back(std::move(entry));
        }
    }

    OrderedJson payload = OrderedJson::object();
    payload["client_uuid"] = submissionText(clientUuid);
    payload["asset_id"] = inputs.asset.id;
    payload["template_id"] = inputs.guide ? OrderedJson(inputs.guide->guide.id) : OrderedJson(nullptr);
    payload["outcome"] = submissionText(prestartOutcomeText(m_host.computedOutcome()));
    payload["submitted_offline"] = !online;
    if (online) {
        payload["capture_token"] = submissionOptionalText(inputs.captureToken);
        payload["taking_over"] = inputs.takingOver;
    }
    payload["completed_at"] = submissionText(localNow.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    payload["guide_synced_at"] = submissionOptionalText(guideSyncedAt);
    payload["device_timezone"] = submissionText(QString::fromUtf8(m_timeZone.id()));
    payload["clock_suspect"] = false;
    payload["question_images_unavailable"] = imagesUnavailable;
    payload["identity"] = OrderedJson(prestartIdentity(inputs.kioskOperator));
    const auto observer = m_host.chosenObserverId();
    payload["observer_id"] = observer ? OrderedJson(*observer) : OrderedJson(nullptr);
    payload["signature"] = submissionOptionalText(signaturePng);
    payload["reported_asset_hours"] = submissionMeter(m_host.hoursText());
    payload["reported_asset_kms"] = submissionMeter(m_host.kilometresText());
    payload["answers"] = std::move(answers);
    payload["documents"] = std::move(documents);
    return payload;
}

std::vector<PendingPhoto> ChecklistSubmitter::pendingPhotos() const
{
    std::vector<PendingPhoto> photos;
    const QList<PrestartQuestion>& questions = m_host.screenQuestions();
    for (int index = 0; index < questions.size(); ++index) {
        const PrestartQuestion& question = questions.at(index);
        for (const CapturedPhoto& photo : question.photos)
            photos.push_back(PendingPhoto{photo.id, photo.file, prestartQuestionKey(question.id, index)});
    }
    return photos;
}

// ---- online

QCoro::Task<> ChecklistSubmitter::submitOnline(OrderedJson payload)
{
    if (m_sendingOnline || !m_host.screenMounted() || !controller())
        co_return;
    if (m_host.updatePreparing()) {
        set(m_submitWhenReady, true);
        co_return;
    }
    const auto uuidMember = payload.find("client_uuid");
    const QString clientUuid = uuidMember != payload.end() && uuidMember->is_string()
                                   ? jsonQString(uuidMember->get_ref<const std::string&>())
                                   : QString();
    cancelRetry();
    m_sendingOnline = true;
    emit changed();
    const QPointer<ChecklistSubmitter> self(this);
    auto sending = sendOnline(std::move(payload), clientUuid);
    co_await sending;
    if (!self)
        co_return;
    set(m_sendingOnline, false);
}

QCoro::Task<> ChecklistSubmitter::sendOnline(OrderedJson payload, QString clientUuid)
{
    const QPointer<ChecklistSubmitter> self(this);
    OnlinePrestartController* const online = controller();
    const QPointer<OnlinePrestartController> guard(online);
    const PrestartScreenInputs& inputs = m_host.screenInputs();

    const bool alreadyAccepted = online->receipt() && online->receipt()->clientUuid == clientUuid;
    const bool reconciling = !alreadyAccepted && online->uncertainUuid().has_value();
    std::exception_ptr failure;
    try {
        if (!alreadyAccepted && !reconciling) {
            const auto pinRequired = [&] { return online->lastError() && online->lastError()->pinNeeded(); };
            if (online->lastError() && !(pinRequired() && hasKioskOperator())) {
                online->askAgain();
                if (!self || !guard || !m_host.screenMounted())
                    co_return;
            }
            if (online->lastError()) {
                const bool pinError = pinRequired();
                bool accepted = false;
                if (pinError && hasKioskOperator()) {
                    auto asking = askForPinAgain();
                    accepted = co_await asking;
                    if (!self || !guard)
                        co_return;
                }
                if (!accepted) {
                    if (m_host.screenMounted()) {
                        m_submitting = false;
                        m_canRetry = true;
                        if (pinError || !online->lastError())
                            m_message = pinNeededSentence;
                        else
                            m_message = online->lastError()->detail();
                        emit changed();
                    }
                    co_return;
                }
            }
            const auto& before = online->preparation();
            if (!online->isBusy()
                && (online->captureExpired() || !before || !before->canSubmit || !before->captureToken)) {
                auto refreshing = online->refresh();
                co_await refreshing;
                if (!self || !guard)
                    co_return;
            }
            const auto& preparation = online->preparation();
            if (preparation && preparation->captureToken && preparation->captureToken != inputs.captureToken
                && preparation->canSubmit && !m_host.asksTheSame(*preparation)) {
                const bool defaults = !inputs.guide || inputs.guide->questions.isEmpty();
                const QString sentence = defaults && inputs.repeatUse && preparation->requiresFullQuestions
                                             ? fullPrestartDueSentence
                                             : guideChangedSentence;
                if (m_staged)
                    inputs.queue->markOnlineRejected(clientUuid, sentence);
                closeOnline();
                m_submitting = false;
                m_mustClose = true;
                m_message = sentence;
                emit changed();
                co_return;
            }
            if (!preparation || !preparation->canSubmit) {
                m_submitting = false;
                m_canRetry = true;
                m_message = preparation && preparation->blockReason && !preparation->blockReason->isEmpty()
                                ? *preparation->blockReason
                                : cannotCompleteSentence;
                emit changed();
                co_return;
            }
            if (!online->canSubmit()) {
                m_submitWhenReady = true;
                m_message = waitingForConnectionSentence;
                emit changed();
                co_return;
            }
            if (m_host.answersFromResumedDraft()) {
                auto building = m_host.verifiedDraftScope(false);
                const auto scope = co_await building;
                if (!self || !guard)
                    co_return;
                if (!scope) {
                    m_submitting = false;
                    m_mustClose = true;
                    m_message = draftNotStartedSentence;
                    emit changed();
                    co_return;
                }
            }
        }

        if (!m_staged) {
            const auto completedText = jsonString(payload.value("completed_at", OrderedJson()));
            // The text carries no offset: it is the device's local time, not UTC.
            const QDateTime read = completedText ? QDateTime::fromString(*completedText, Qt::ISODateWithMs)
                                                 : QDateTime();
            if (!read.isValid())
                throw ChecklistSubmissionError("the frozen completion time cannot be read");
            SubmissionToStore submission;
            submission.assetId = inputs.asset.id;
            submission.clientUuid = clientUuid;
            submission.completedAt = QDateTime(read.date(), read.time(), m_timeZone);
            submission.guideSyncedAt = jsonString(payload.value("guide_synced_at", OrderedJson()));
            submission.ownerOrigin = m_host.historyOwnerOrigin();
            submission.ownerWebsiteUserId = m_host.historyOwnerId();
            submission.payload = payload;
            submission.photos = m_onlinePhotos;
            inputs.queue->stageOnlineSubmission(submission);
            m_staged = true;
            openOnline(clientUuid);
            emit changed();
        }

        OnlinePrestartSubmission receipt;
        if (alreadyAccepted) {
            receipt = *online->receipt();
        } else if (reconciling) {
            auto asking = online->reconcile(clientUuid);
            receipt = co_await asking;
            if (!self)
                co_return;
        } else {
            auto asking = online->submit(Json(payload));
            receipt = co_await asking;
            if (!self)
                co_return;
        }
        m_retryAttempts = 0;
        m_lastRetryImmediate = false;
        storeOnlineReceipt(*inputs.queue, receipt);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        submissionLog(QStringLiteral("online send failed: ") + submissionFailureText(failure));
        auto reacting = onlineFailed(std::move(payload), clientUuid, failure, reconciling);
        co_await reacting;
        co_return;
    }

    // Accepted and recorded: what follows is logged, never failed.
    closeOnline();
    auto finishing = afterRecorded();
    co_await finishing;
    if (!self || !m_host.screenMounted())
        co_return;
    try {
        if (m_host.screenInputs().onOnlineRecorded) {
            m_host.screenInputs().onOnlineRecorded();
        } else {
            m_host.replaceWithLiveStatus();
        }
    } catch (...) {
        submissionLog(QStringLiteral("after-acceptance step failed: ")
                      + submissionFailureText(std::current_exception()));
    }
}

QCoro::Task<> ChecklistSubmitter::onlineFailed(OrderedJson payload, QString clientUuid, std::exception_ptr error,
                                               bool reconciling)
{
    if (!m_host.screenMounted())
        co_return;
    const QPointer<ChecklistSubmitter> self(this);
    OnlinePrestartController* const online = controller();

    if (online && online->receipt() && online->receipt()->clientUuid == clientUuid) {
        m_submitting = false;
        m_message = acceptedNotSavedSentence;
        emit changed();
        co_return;
    }

    std::optional<OnlinePrestartException> refusal;
    try {
        std::rethrow_exception(error);
    } catch (const OnlinePrestartException& caught) {
        refusal = caught;
    } catch (...) {
    }
    if (!refusal) {
        m_submitting = false;
        m_message = m_staged ? couldNotCompleteSentence : notSavedSentence;
        emit changed();
        co_return;
    }

    const std::optional<int> status = refusal->status();
    if (reconciling && status == 404) {
        retrySoon(payload, sendingAgainNowSentence, RetryOptions{true, false});
        co_return;
    }
    if (refusal->mutation() || refusal->offline() || status == 408 || status == 429 || (status && *status >= 500)) {
        retrySoon(payload, refusal->mutation() ? answerLostSentence : unreachableSentence, RetryOptions{});
        co_return;
    }
    if (!status) {
        m_submitting = false;
        m_mustClose = true;
        m_message = refusal->rulesChanged() ? guideChangedSentence : refusal->detail() + reopenSuffix;
        emit changed();
        co_return;
    }
    if (refusal->captureExpired()) {
        retrySoon(payload, sendingAgainSentence, RetryOptions{true, true});
        co_return;
    }
    if (refusal->pinNeeded() && hasKioskOperator()) {
        auto asking = askForPinAgain();
        const bool accepted = co_await asking;
        if (!self)
            co_return;
        if (accepted) {
            retrySoon(payload, sendingAgainSentence, RetryOptions{true, false});
        } else if (m_host.screenMounted()) {
            m_submitting = false;
            m_canRetry = true;
            m_message = pinNeededSentence;
            emit changed();
        }
        co_return;
    }
    if (refusal->notYetCompletable() || refusal->webSessionRefused()) {
        m_submitting = false;
        m_canRetry = true;
        m_message = refusal->detail() + putRightSuffix;
        emit changed();
        co_return;
    }
    if (reconciling) {
        m_submitting = false;
        m_canRetry = true;
        m_message = refusal->detail() + checkReceivedSuffix;
        emit changed();
        co_return;
    }
    // The platform refused the pre-start: the staged copy will never go.
    if (m_staged) {
        try {
            m_host.screenInputs().queue->markOnlineRejected(clientUuid, refusal->detail());
        } catch (...) {
            submissionLog(QStringLiteral("refusal not recorded: ") + submissionFailureText(std::current_exception()));
        }
    }
    closeOnline();
    if (!m_host.screenMounted())
        co_return;
    m_submitting = false;
    m_canRetry = true;
    m_message = refusal->detail();
    emit changed();
}

void ChecklistSubmitter::retrySoon(const OrderedJson& payload, const QString& message, RetryOptions options)
{
    if (!m_host.screenMounted())
        return;
    const bool immediate = options.now && !m_lastRetryImmediate;
    m_lastRetryImmediate = immediate;
    const int attempt = m_retryAttempts;
    ++m_retryAttempts;
    const std::chrono::milliseconds delay = immediate ? std::chrono::milliseconds(0) : retryDelay(attempt, m_random());
    m_canRetry = false;
    m_message = message;

    cancelRetry();
    Timer* timer = m_host.screenClock().createTimer(this);
    timer->setSingleShot(true);
    m_retryTimer = timer;
    const bool refresh = options.refresh;
    connect(timer, &Timer::timeout, this, [this, timer, payload, refresh] {
        if (m_retryTimer == timer)
            m_retryTimer = nullptr;
        timer->deleteLater();
        auto running = onRetryTimer(payload, refresh);
        Q_UNUSED(running);
    });
    timer->start(delay);
    emit changed();
}

QCoro::Task<> ChecklistSubmitter::onRetryTimer(OrderedJson payload, bool refresh)
{
    if (!m_host.screenMounted() || m_host.screenMovedOff())
        co_return;
    OnlinePrestartController* const online = controller();
    if (!online)
        co_return;
    if (m_host.screenLocked() || online->isSuspended()) {
        set(m_submitWhenReady, true);
        co_return;
    }
    const QPointer<ChecklistSubmitter> self(this);
    if (refresh) {
        std::exception_ptr failure;
        try {
            auto refreshing = online->refresh();
            co_await refreshing;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        if (failure) {
            const auto uuid = jsonString(payload.value("client_uuid", OrderedJson()));
            auto reacting = onlineFailed(payload, uuid.value_or(QString()), failure, false);
            co_await reacting;
            co_return;
        }
    }
    auto sending = submitOnline(std::move(payload));
    co_await sending;
}

QCoro::Task<bool> ChecklistSubmitter::askForPinAgain()
{
    OnlinePrestartController* const online = controller();
    if (!hasKioskOperator() || !online || !m_host.screenMounted())
        co_return false;
    const QPointer<ChecklistSubmitter> self(this);
    const QPointer<OnlinePrestartController> guard(online);
    PlatformPinSend send = [guard](QString pin) { return submissionRefreshWithPin(guard, std::move(pin)); };
    auto asking = m_host.askPlatformPin(std::move(send), pinPromptTitle);
    const bool accepted = co_await asking;
    if (!self)
        co_return false;
    co_return accepted;
}

QCoro::Task<> ChecklistSubmitter::onOnline()
{
    if (!m_host.screenMounted())
        co_return;
    m_host.checkStaleDraft();
    emit changed();
    if (!m_submitWhenReady || !m_onlinePayload)
        co_return;
    OnlinePrestartController* const online = controller();
    if (!online)
        co_return;
    if (!online->lastError()) {
        const bool liveAndIdle = online->isConnected() && online->isFresh() && !online->isBusy()
                                 && online->uncertainUuid().has_value();
        if (!online->canSubmit() && !online->canSubmitAfterRefresh() && !liveAndIdle)
            co_return;
        m_submitWhenReady = false;
    } else {
        m_submitWhenReady = false;
        if (!(online->lastError()->pinNeeded() && hasKioskOperator())) {
            m_submitting = false;
            m_canRetry = true;
            m_message = online->lastError()->detail();
            emit changed();
            co_return;
        }
    }
    emit changed();
    auto sending = submitOnline(*m_onlinePayload);
    co_await sending;
}

} // namespace vantorel
