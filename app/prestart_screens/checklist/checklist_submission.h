#pragma once

#include "core/json.h"
#include "kiosk/platform_pin.h"
#include "prestart/api/online_prestart_models.h"
#include "prestart/prestart_draft_store.h"
#include "prestart/queue/outbound_queue.h"
#include "prestart/prestart_rules.h"
#include "prestart_screens/checklist/checklist_question.h"
#include "prestart_screens/checklist/prestart_exit.h"
#include "prestart_screens/checklist/prestart_screen.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

namespace vantorel {

class Clock;
class OnlinePrestartController;
class SignatureController;
class Timer;

/// What the submission needs of the checklist screen it belongs to. The screen's state
/// implements it; everything is read at the moment of the call, on the UI thread.
class ChecklistSubmissionHost
{
public:
    virtual ~ChecklistSubmissionHost() = default;

    // ---- what is recorded ----
    virtual const PrestartScreenInputs& screenInputs() const = 0;
    /// The questions in screen order, with their answers, notes and photos.
    virtual const QList<PrestartQuestion>& screenQuestions() const = 0;
    /// The two meter fields as typed.
    virtual QString hoursText() const = 0;
    virtual QString kilometresText() const = 0;
    virtual std::optional<qint64> chosenObserverId() const = 0;
    virtual QSet<qint64> signedDocumentIds() const = 0;
    virtual SignatureController& signatureController() = 0;
    /// The checklist asks for a signature.
    virtual bool needsSignature() const = 0;
    virtual PrestartOutcome computedOutcome() const = 0;
    /// The screen's own submission UUID (a resumed draft's once resumed).
    virtual QString clientUuid() const = 0;
    /// The person and platform origin the pre-start is recorded for.
    virtual std::optional<qint64> historyOwnerId() const = 0;
    virtual std::optional<QString> historyOwnerOrigin() const = 0;
    virtual Clock& screenClock() const = 0;

    // ---- drafts ----
    /// The scope the screen drafts under, none when it keeps no draft.
    virtual std::optional<PrestartDraftScope> currentDraftScope() const = 0;
    /// The scope under which this pre-start may be drafted now, after a new preparation first
    /// when `refresh`; none when it may not.
    virtual QCoro::Task<std::optional<PrestartDraftScope>> verifiedDraftScope(bool refresh) = 0;
    virtual bool answersFromResumedDraft() const = 0;
    /// Closes the draft, raises the draft generation and deletes the stored draft; throws on a
    /// failed delete (the submitter logs it and goes on).
    virtual QCoro::Task<> closeDraftAfterRecording() = 0;
    /// The online preparation still asks the questions on screen.
    virtual bool asksTheSame(const OnlinePrestartPreparation& preparation) const = 0;
    /// Closes a draft whose online pre-start left the not-started status.
    virtual void checkStaleDraft() = 0;

    // ---- the screen ----
    virtual bool screenMounted() const = 0;
    virtual bool screenLocked() const = 0;
    virtual bool screenMovedOff() const = 0;
    /// An app update is being prepared: sends wait until it ends.
    virtual bool updatePreparing() const = 0;
    /// Puts the result page in the place of the checklist route.
    virtual void replaceWithResult(PrestartOutcome outcome) = 0;
    /// Closes the checklist route with `exit`.
    virtual void closeChecklist(std::optional<PrestartExit> exit) = 0;
    /// Puts the live status of the accepted online pre-start in the place of the checklist route.
    virtual void replaceWithLiveStatus() = 0;
    /// Shows the platform PIN prompt for the kiosk operator with `title`, checking each PIN
    /// through `send`; true when one was accepted.
    virtual QCoro::Task<bool> askPlatformPin(PlatformPinSend send, QString title) = 0;
};

/// Turns a finished checklist into its submission and records it: into the outbound queue
/// offline, or frozen, staged and sent through the online controller, reconciling lost answers
/// and retrying with back-off. Owned by the checklist screen's state; the frozen payload, the
/// staged flag and the client UUID survive every failure, so a later attempt sends exactly the
/// same pre-start.
class ChecklistSubmitter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(bool sendingOnline READ sendingOnline NOTIFY changed)
    Q_PROPERTY(bool frozen READ frozen NOTIFY changed)
    Q_PROPERTY(bool staged READ staged NOTIFY changed)
    Q_PROPERTY(bool canRetry READ canRetry NOTIFY changed)
    Q_PROPERTY(bool mustClose READ mustClose NOTIFY changed)
    Q_PROPERTY(bool submitWhenReady READ submitWhenReady NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)

public:
    /// Yields the retry jitter factor, from 0.8 (inclusive) to 1.2 (exclusive).
    using RandomSource = std::function<double()>;

    struct Options
    {
        /// A std::mt19937 jitter from a random seed when empty.
        RandomSource random;
        /// The device's zone for "completed_at" and "device_timezone"; the system's when none.
        std::optional<QTimeZone> timeZone;
    };

    static constexpr std::chrono::milliseconds retryBaseDelay{2000};
    static constexpr std::chrono::milliseconds retryDelayCap{60000};
    /// The wait before automatic attempt `attempt` (0 first): 2 s doubled up to 5 times,
    /// capped at 60 s, times `factor`.
    static std::chrono::milliseconds retryDelay(int attempt, double factor);

    // The sentences of the info banner.
    static const QString draftNoLongerValidSentence;
    static const QString notSavedSentence;
    static const QString alreadyCompletedSentence;
    static const QString pinNeededSentence;
    static const QString fullPrestartDueSentence;
    static const QString guideChangedSentence;
    static const QString cannotCompleteSentence;
    static const QString waitingForConnectionSentence;
    static const QString draftNotStartedSentence;
    static const QString acceptedNotSavedSentence;
    static const QString couldNotCompleteSentence;
    static const QString sendingAgainNowSentence;
    static const QString answerLostSentence;
    static const QString unreachableSentence;
    static const QString reopenSuffix;
    static const QString sendingAgainSentence;
    static const QString putRightSuffix;
    static const QString checkReceivedSuffix;
    static const QString pinPromptTitle;

    explicit ChecklistSubmitter(ChecklistSubmissionHost& host, Options options = {}, QObject* parent = nullptr);
    ~ChecklistSubmitter() override;

    /// The footer's submit action.
    QCoro::Task<> submit();
    /// The online controller changed, or an update preparation ended.
    QCoro::Task<> onOnline();
    /// The screen closes: cancels the retry and takes the UUID off the open online checklists.
    void dispose();

    bool submitting() const { return m_submitting; }
    bool sendingOnline() const { return m_sendingOnline; }
    /// A payload is frozen for sending: the answers can no longer change.
    bool frozen() const { return m_onlinePayload.has_value(); }
    bool staged() const { return m_staged; }
    bool canRetry() const { return m_canRetry; }
    bool mustClose() const { return m_mustClose; }
    bool submitWhenReady() const { return m_submitWhenReady; }
    QString message() const { return m_message; }

    const std::optional<OrderedJson>& onlinePayload() const { return m_onlinePayload; }
    int retryAttempts() const { return m_retryAttempts; }
    bool lastRetryImmediate() const { return m_lastRetryImmediate; }
    /// The interval of the pending automatic attempt, none when none waits.
    std::optional<std::chrono::milliseconds> pendingRetryDelay() const;

signals:
    void changed();

private:
    struct RetryOptions
    {
        bool now = false;
        bool refresh = false;
    };

    QCoro::Task<> saveSubmission();
    QCoro::Task<> submitOnline(OrderedJson payload);
    /// Steps 4 on of one online send; every failure ends in onlineFailed.
    QCoro::Task<> sendOnline(OrderedJson payload, QString clientUuid);
    QCoro::Task<> onlineFailed(OrderedJson payload, QString clientUuid, std::exception_ptr error, bool reconciling);
    void retrySoon(const OrderedJson& payload, const QString& message, RetryOptions options);
    QCoro::Task<> onRetryTimer(OrderedJson payload, bool refresh);
    QCoro::Task<bool> askForPinAgain();
    /// The steps after the pre-start is recorded (closing the draft, `onRecorded`): logged, never failed.
    QCoro::Task<> afterRecorded();

    OrderedJson buildPayload(const QString& clientUuid, const QDateTime& localNow,
                             const std::optional<QString>& guideSyncedAt,
                             const std::optional<QString>& signaturePng) const;
    std::vector<PendingPhoto> pendingPhotos() const;
    OnlinePrestartController* controller() const;
    bool hasKioskOperator() const;
    void cancelRetry();
    void openOnline(const QString& clientUuid);
    void closeOnline();
    void set(bool& flag, bool value);
    void show(const QString& message);

    ChecklistSubmissionHost& m_host;
    RandomSource m_random;
    QTimeZone m_timeZone;

    bool m_submitting = false;
    bool m_sendingOnline = false;
    std::optional<OrderedJson> m_onlinePayload;
    /// The photos frozen with the payload, staged with it.
    std::vector<PendingPhoto> m_onlinePhotos;
    bool m_staged = false;
    bool m_mustClose = false;
    bool m_canRetry = false;
    bool m_submitWhenReady = false;
    QString m_message;
    QPointer<Timer> m_retryTimer;
    int m_retryAttempts = 0;
    bool m_lastRetryImmediate = false;
    /// The UUID this screen put into the open online checklists, until it takes it off.
    std::optional<QString> m_openOnlineUuid;
};

} // namespace vantorel
