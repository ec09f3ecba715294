#pragma once

#include "core/generation.h"
#include "core/json.h"
#include "core/one_shot.h"
#include "kiosk/pin_sign_in_panel.h"
#include "prestart/prestart_draft_store.h"
#include "prestart/prestart_rules.h"
#include "prestart_screens/checklist/checklist_submission.h"
#include "prestart_screens/checklist/checklist_question.h"
#include "prestart_screens/checklist/prestart_exit.h"
#include "prestart_screens/checklist/prestart_question_model.h"
#include "prestart_screens/checklist/prestart_screen.h"
#include "prestart_screens/prestart_screen_services.h"
#include "prestart_screens/signature/signature_controller.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QUrl>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QQuickItem;

namespace vantorel {

class AppLifecycle;
class ChecklistSubmitter;
struct ChecklistRequirementInputs;
class DocumentCache;
class KioskSession;
struct OnlinePrestartPreparation;
struct PrestartScreenScopeInputs;
class PrestartPhotos;
class Route;
class RouteStack;
class WindowsUpdateLifecycle;

/// The app-wide objects the checklist listens to; tests hand in their own.
struct PrestartScreenHooks
{
    /// KioskSession::current() when null.
    KioskSession* kioskSession = nullptr;
    /// WindowsUpdateLifecycle::instance() when null.
    WindowsUpdateLifecycle* updates = nullptr;
    /// The app's lifecycle; services.lifecycle when null, and without either the app counts as
    /// always in the foreground.
    AppLifecycle* lifecycle = nullptr;
};

/// The state of one checklist screen: the questions and everything else the operator enters,
/// the kiosk lock gate, leaving, the update checkpoint, the draft kept on the device and the
/// footer. The page (PrestartChecklistPage.qml) reads it and hands it the operator's actions.
///
/// It also runs headless: without a route it counts as on screen until dispose().
class PrestartScreenState : public QObject, public ChecklistSubmissionHost
{
    Q_OBJECT
    // The asset and the mode; fixed.
    Q_PROPERTY(QString assetReference READ assetReference CONSTANT)
    Q_PROPERTY(QString assetName READ assetName CONSTANT)
    Q_PROPERTY(bool online READ isOnline CONSTANT)
    Q_PROPERTY(bool kioskMode READ kioskMode CONSTANT)
    Q_PROPERTY(QString operatorName READ operatorName CONSTANT)
    Q_PROPERTY(vantorel::PrestartQuestionListModel* questions READ questions CONSTANT)
    Q_PROPERTY(bool usesDefaultQuestions READ usesDefaultQuestions CONSTANT)
    /// The brand-coloured banner over the two standard questions; empty with a full checklist.
    Q_PROPERTY(QString standardBannerText READ standardBannerText CONSTANT)
    /// What the question cards' reference images resolve their links against.
    Q_PROPERTY(QUrl imageBaseUrl READ imageBaseUrl CONSTANT)
    /// The screen's question image cache (a PrestartImageCache), made on first use.
    Q_PROPERTY(QObject* questionImageCache READ questionImageCache CONSTANT)

    // Banners, progress and whether the list takes input.
    /// The info banner's sentence (amber); empty when none.
    Q_PROPERTY(QString message READ message NOTIFY bannersChanged)
    /// The amber live-connection banner of an online checklist that cannot be sent now.
    Q_PROPERTY(bool liveBannerShown READ liveBannerShown NOTIFY bannersChanged)
    Q_PROPERTY(QString liveBannerText READ liveBannerText NOTIFY bannersChanged)
    /// Answered questions over all questions; 1 without questions.
    Q_PROPERTY(double progress READ progress NOTIFY answersChanged)
    /// The list ignores every pointer, scrolling included.
    Q_PROPERTY(bool inputBlocked READ inputBlocked NOTIFY inputChanged)
    Q_PROPERTY(bool capturingPhoto READ capturingPhoto NOTIFY inputChanged)

    // The kiosk lock gate.
    Q_PROPERTY(bool locked READ locked NOTIFY lockChanged)
    Q_PROPERTY(bool movedOff READ movedOff NOTIFY lockChanged)
    Q_PROPERTY(QString lockTitle READ lockTitle CONSTANT)
    Q_PROPERTY(QString lockMessage READ lockMessage CONSTANT)
    /// "Discard ", the operator's name, "'s pre-start".
    Q_PROPERTY(QString lockDiscardLabel READ lockDiscardLabel CONSTANT)
    /// The keypad of the gate; null without a kiosk operator.
    Q_PROPERTY(vantorel::PinSignInPanel* lockPanel READ lockPanel CONSTANT)
    /// Back is allowed only while unlocked.
    Q_PROPERTY(bool backAllowed READ backAllowed NOTIFY lockChanged)

    // The discard confirmation (a dialog route on a stack; a flag while headless).
    Q_PROPERTY(QString discardTitle READ discardTitle CONSTANT)
    Q_PROPERTY(QString discardText READ discardText CONSTANT)
    Q_PROPERTY(bool discardConfirmationOpen READ discardConfirmationOpen NOTIFY discardChanged)

    // The draft notice.
    Q_PROPERTY(bool draftNoticeShown READ draftNoticeShown NOTIFY draftChanged)
    Q_PROPERTY(bool draftsLoading READ draftsLoading NOTIFY draftChanged)
    /// "Saving draft on this device…" or "Draft saved on this device · HH:mm…"; empty otherwise.
    Q_PROPERTY(QString draftSavedLine READ draftSavedLine NOTIFY draftChanged)
    Q_PROPERTY(bool draftPending READ draftPending NOTIFY draftChanged)
    /// "Saved draft · " and the draft's local time; empty without a waiting draft.
    Q_PROPERTY(QString draftPendingLine READ draftPendingLine NOTIFY draftChanged)
    /// Resume draft and Discard draft are enabled (not while a resume runs).
    Q_PROPERTY(bool draftActionsEnabled READ draftActionsEnabled NOTIFY draftChanged)
    Q_PROPERTY(QString draftMessage READ draftMessage NOTIFY draftChanged)
    /// "Discard draft" beside the message's Retry.
    Q_PROPERTY(bool draftMessageOffersDiscard READ draftMessageOffersDiscard NOTIFY draftChanged)

    // Meter readings.
    Q_PROPERTY(bool showMeters READ showMeters CONSTANT)
    Q_PROPERTY(bool showHours READ showHours CONSTANT)
    Q_PROPERTY(bool showKilometres READ showKilometres CONSTANT)
    Q_PROPERTY(QString hoursLabel READ hoursLabel CONSTANT)
    Q_PROPERTY(QString kilometresLabel READ kilometresLabel CONSTANT)
    /// "Last recorded: 12.3 h"; empty when the asset has no reading.
    Q_PROPERTY(QString hoursLastRecorded READ hoursLastRecorded CONSTANT)
    Q_PROPERTY(QString kilometresLastRecorded READ kilometresLastRecorded CONSTANT)
    Q_PROPERTY(QString hoursText READ hoursText WRITE setHoursText NOTIFY metersChanged)
    Q_PROPERTY(QString kilometresText READ kilometresText WRITE setKilometresText NOTIFY metersChanged)
    /// The amber line under the meters when a reading is lower than the last one; else empty.
    Q_PROPERTY(QString metersWarning READ metersWarning NOTIFY metersChanged)

    // Observer.
    Q_PROPERTY(bool needsObserver READ needsObserver CONSTANT)
    /// A list of {id, label} in list order.
    Q_PROPERTY(QVariantList observerChoices READ observerChoices NOTIFY observerChanged)
    /// 0 while none is chosen.
    Q_PROPERTY(qint64 observerId READ observerIdValue NOTIFY observerChanged)

    // Documents.
    Q_PROPERTY(bool hasDocuments READ hasDocuments CONSTANT)
    /// A list of {id, label, opened, signed, required}, in the checklist's order.
    Q_PROPERTY(QVariantList documents READ documents NOTIFY documentsChanged)

    // Signature.
    Q_PROPERTY(bool signatureRequired READ signatureRequired CONSTANT)
    Q_PROPERTY(vantorel::SignatureController* signature READ signature CONSTANT)

    // The footer.
    Q_PROPERTY(bool allAnswered READ allAnswered NOTIFY footerChanged)
    Q_PROPERTY(QString outcomeLabel READ outcomeLabel NOTIFY footerChanged)
    Q_PROPERTY(QColor outcomeColour READ outcomeColour NOTIFY footerChanged)
    /// Empty when nothing blocks, or before every question is answered.
    Q_PROPERTY(QString blockedReason READ blockedReason NOTIFY footerChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY footerChanged)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY footerChanged)
    /// The outcome's colour once every question is answered; invalid (the brand's) before.
    Q_PROPERTY(QColor submitColour READ submitColour NOTIFY footerChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY footerChanged)
    Q_PROPERTY(bool reconnectShown READ reconnectShown NOTIFY footerChanged)
    /// Only "Close checklist" is left.
    Q_PROPERTY(bool mustClose READ mustClose NOTIFY footerChanged)

    // The asset's history over the checklist.
    Q_PROPERTY(bool historyOpen READ historyOpen NOTIFY historyOpenChanged)

public:
    static const QString lockedTitle;
    static const QString updateCheckpointMessage;
    static const QString heldElsewhereMessage;
    static const QString readFailedMessage;
    static const QString writeFailedMessage;
    static const QString scopeChangedMessage;
    static const QString resumeMismatchMessage;
    static const QString resumeFailedMessage;
    static const QString discardFailedMessage;
    static const QString photoCaptureFailedMessage;
    static const QString photoSaveFailedMessage;

    PrestartScreenState(PrestartScreenInputs inputs, PrestartScreenServices services, PrestartScreenHooks hooks = {},
                        QObject* parent = nullptr);
    /// Runs dispose() when still open.
    ~PrestartScreenState() override;

    /// Opens the screen (checkpoint, listeners, questions, observers, the draft's lookup). Once.
    void open();
    /// The route that shows the screen; the screen counts as gone once it has finished.
    void attachRoute(Route* route);
    Route* route() const;
    /// Closes the screen: final draft save and release in the background, listeners off.
    void dispose();

    /// On screen: opened, not disposed, and its route (when it has one) not finished.
    bool isMounted() const;
    /// How the screen asked to close: none for an ordinary close. Set once closeRequested fired.
    bool closeWasRequested() const { return m_closeRequested; }
    std::optional<PrestartExit> requestedExit() const { return m_requestedExit; }

    // Fixed values and parts.
    QString assetReference() const;
    QString assetName() const;
    bool isOnline() const;
    bool kioskMode() const;
    QString operatorName() const;
    PrestartQuestionListModel* questions() const { return m_questions; }
    bool usesDefaultQuestions() const;
    QString standardBannerText() const;
    const PrestartScreenInputs& inputs() const { return m_inputs; }
    const PrestartScreenServices& services() const { return m_services; }
    SignatureController* signature() const { return m_signature; }
    QUrl imageBaseUrl() const;
    QObject* questionImageCache();
    /// Made on first use.
    PrestartPhotos& photos();
    DocumentCache& documentCache();
    PrestartDraftStore& drafts();

    // Banners, progress, input.
    QString message() const;
    bool liveBannerShown() const;
    QString liveBannerText() const;
    double progress() const;
    bool inputBlocked() const;
    bool capturingPhoto() const { return m_capturingPhoto; }

    // Kiosk.
    bool locked() const;
    bool movedOff() const;
    QString lockTitle() const { return lockedTitle; }
    QString lockMessage() const;
    QString lockDiscardLabel() const;
    PinSignInPanel* lockPanel() const { return m_lockPanel; }
    bool backAllowed() const { return !locked(); }
    QString discardTitle() const;
    QString discardText() const;
    bool discardConfirmationOpen() const { return m_discardOpen; }

    // Draft notice.
    bool draftNoticeShown() const;
    bool draftsLoading() const { return m_draftsLoading; }
    QString draftSavedLine() const;
    bool draftPending() const { return m_pendingDraft.has_value(); }
    QString draftPendingLine() const;
    bool draftActionsEnabled() const { return !m_resuming; }
    QString draftMessage() const { return m_draftMessage.value_or(QString()); }
    bool draftMessageOffersDiscard() const;

    // Draft state the submission and the tests read.
    const std::optional<PrestartDraftScope>& draftScope() const { return m_draftScope; }
    const std::optional<PrestartDraft>& pendingDraft() const { return m_pendingDraft; }
    std::optional<QDateTime> draftSavedAt() const { return m_draftSavedAt; }
    bool draftWriting() const { return m_draftWriting; }
    bool draftDirty() const { return m_draftDirty; }
    bool draftClosed() const { return m_draftClosed; }
    bool resuming() const { return m_resuming; }
    bool resumed() const { return m_resumed; }
    bool draftReadFailed() const { return m_draftReadFailed; }
    bool draftHeldElsewhere() const { return m_draftHeldElsewhere; }
    /// The operator entered anything that a draft keeps.
    bool hasDraftInputs() const;
    /// The draft as it stands now (saved at now, in UTC).
    PrestartDraft captureDraft() const;

    // Meters.
    bool showMeters() const;
    bool showHours() const;
    bool showKilometres() const;
    QString hoursLabel() const;
    QString kilometresLabel() const;
    QString hoursLastRecorded() const;
    QString kilometresLastRecorded() const;
    QString hoursText() const override { return m_hours; }
    QString kilometresText() const override { return m_kilometres; }
    void setHoursText(const QString& text);
    void setKilometresText(const QString& text);
    QString metersWarning() const;

    // Observer.
    bool needsObserver() const;
    QVariantList observerChoices() const;
    const QList<CachedObserver>& observers() const { return m_observers; }
    std::optional<qint64> observerId() const { return m_observerId; }
    qint64 observerIdValue() const { return m_observerId.value_or(0); }

    // Documents.
    bool hasDocuments() const;
    QVariantList documents() const;
    const QSet<qint64>& openedDocuments() const { return m_openedDocuments; }
    const QSet<qint64>& signedDocuments() const { return m_signedDocuments; }

    // Signature and footer.
    bool signatureRequired() const;
    bool allAnswered() const;
    PrestartOutcome outcome() const;
    QString outcomeLabel() const;
    QColor outcomeColour() const;
    QString blockedReason() const;
    bool canSubmit() const;
    QString submitLabel() const;
    QColor submitColour() const;
    bool submitting() const;
    bool sendingOnline() const;
    /// The online payload is frozen: the answers can no longer change.
    bool frozen() const;
    bool staged() const;
    bool reconnectShown() const;
    bool mustClose() const;
    /// The submission, made on first use.
    ChecklistSubmitter& submitter();
    /// What the result page was opened with, once the pre-start was recorded offline.
    std::optional<PrestartOutcome> recordedOutcome() const { return m_recordedOutcome; }

    // Identity of the pre-start.
    std::optional<qint64> ownerId() const { return m_ownerId; }
    std::optional<QString> ownerOrigin() const { return m_ownerOrigin; }

    // What the submission reads of the screen.
    const PrestartScreenInputs& screenInputs() const override { return m_inputs; }
    const QList<PrestartQuestion>& screenQuestions() const override;
    std::optional<qint64> chosenObserverId() const override { return m_observerId; }
    QSet<qint64> signedDocumentIds() const override { return m_signedDocuments; }
    SignatureController& signatureController() override { return *m_signature; }
    bool needsSignature() const override { return signatureRequired(); }
    PrestartOutcome computedOutcome() const override { return outcome(); }
    QString clientUuid() const override { return m_clientUuid; }
    std::optional<qint64> historyOwnerId() const override { return m_ownerId; }
    std::optional<QString> historyOwnerOrigin() const override { return m_ownerOrigin; }
    Clock& screenClock() const override;
    std::optional<PrestartDraftScope> currentDraftScope() const override { return m_draftScope; }
    /// The scope under which this pre-start may be drafted now, or none.
    QCoro::Task<std::optional<PrestartDraftScope>> verifiedDraftScope(bool refresh) override;
    bool answersFromResumedDraft() const override { return m_resumed; }
    QCoro::Task<> closeDraftAfterRecording() override;
    bool asksTheSame(const OnlinePrestartPreparation& preparation) const override;
    /// A stale online draft: the pre-start left the not-started status.
    void checkStaleDraft() override;
    bool screenMounted() const override { return isMounted(); }
    bool screenLocked() const override { return locked(); }
    bool screenMovedOff() const override { return movedOff(); }
    bool updatePreparing() const override;
    void replaceWithResult(PrestartOutcome outcome) override;
    void closeChecklist(std::optional<PrestartExit> exit) override;
    void replaceWithLiveStatus() override;
    /// The live status page that took the checklist's place, while it is shown.
    Route* liveStatusRoute() const;
    QCoro::Task<bool> askPlatformPin(PlatformPinSend send, QString title) override;

    // The operator's actions.
    Q_INVOKABLE void chooseAnswer(int row, bool answer, bool stillOperational = false);
    Q_INVOKABLE void setDescription(int row, const QString& text);
    /// "I can't add a photo" (true) and the notice's "Add one" (false).
    Q_INVOKABLE void setPhotoUnavailable(int row, bool unavailable);
    Q_INVOKABLE void takePhoto(int row);
    Q_INVOKABLE void retakePhoto(int row, const QString& photoId);
    Q_INVOKABLE void removePhoto(int row, const QString& photoId);
    /// The reference image's view: true while the image is not on screen. No draft save.
    Q_INVOKABLE void setReferenceImageUnavailable(int row, bool unavailable);
    Q_INVOKABLE void chooseObserver(qint64 observerId);
    Q_INVOKABLE void setDocumentSigned(qint64 documentId, bool isSigned);
    Q_INVOKABLE void openDocument(qint64 documentId);
    /// The app bar's history: this asset's pre-starts on the device and its latest on the
    /// platform, over the checklist; one at a time, not while locked.
    Q_INVOKABLE void openHistory();
    bool historyOpen() const { return m_historyOpen; }
    Q_INVOKABLE void clearSignature();
    /// The item the host's image chooser opens over (the page's root).
    Q_INVOKABLE void setDialogHost(QQuickItem* item);
    Q_INVOKABLE void submit();
    Q_INVOKABLE void reconnect();
    /// "Close checklist": closes without a value.
    Q_INVOKABLE void closeChecklist();

    // The draft notice's actions.
    Q_INVOKABLE void resumeDraft();
    Q_INVOKABLE void removeSavedDraft();
    Q_INVOKABLE void retryDraft();

    // The lock gate: its header's Back and its "Discard …'s pre-start" ask first.
    Q_INVOKABLE void requestDiscard();
    /// The headless confirmation's answer ("Discard" true, "Keep it" false).
    Q_INVOKABLE void answerDiscardConfirmation(bool discard);
    /// Someone signed in on the gate's keypad.
    void signedInOnGate(const KioskOperator& person);

    // Tests and the submission wait on these.
    /// The running draft write, or a finished task.
    QCoro::Task<> waitForDraftWrite();
    /// The update checkpoint's two steps.
    bool canPrepareUpdate() const;
    QCoro::Task<bool> prepareUpdate();
    /// Finished once the draft lookup has ended.
    QCoro::Task<> waitForDraftsLoaded();
    /// Finished once the running resume has ended.
    QCoro::Task<> waitForResume();

signals:
    void bannersChanged();
    void answersChanged();
    void inputChanged();
    void lockChanged();
    void discardChanged();
    void draftChanged();
    void metersChanged();
    void observerChanged();
    void documentsChanged();
    void footerChanged();
    void historyOpenChanged();
    /// A message bar for the page to show, for `durationMs` (0: the bar's own time).
    void messageBarRequested(const QString& text, int durationMs);
    /// The screen asked to close (headless tests read requestedExit()).
    void closeRequested();

private:
    struct Internals;

    KioskSession& session() const;
    WindowsUpdateLifecycle& updates() const;
    OnlinePrestartController* controller() const;
    std::shared_ptr<PrestartPhotos> sharedPhotos();
    ChecklistRequirementInputs requirementInputs() const;
    PrestartScreenScopeInputs scopeInputs() const;
    bool takesInput() const;

    // Opening and the kiosk.
    QCoro::Task<> loadObservers();
    void onSession();
    void leaveMovedMachine();
    void onLifecycle();
    void onUpdatePreparationChanged();
    void onOnline();
    void captureHistoryOwner(std::optional<qint64> id, const QString& origin);
    QCoro::Task<> confirmDiscard();
    void close(std::optional<PrestartExit> exit, bool popAbove = false);
    QString configuredOrigin() const;
    QString controllerOrigin() const;

    // Edits.
    void edit(const std::function<void()>& change);
    void editQuestion(int row, const std::function<void(PrestartQuestion&)>& change);
    void editsSettled();
    QCoro::Task<std::optional<CapturedPhoto>> capturePhoto();
    /// Captures a photo and adds it, or puts it in the place of `replacing`.
    QCoro::Task<> attachPhotoTask(int row, std::optional<QString> replacing);
    QCoro::Task<> removePhotoTask(int row, QString photoId);
    QCoro::Task<> openDocumentTask(qint64 documentId);
    QCoro::Task<> openHistoryTask();
    bool photoCanBeAttached() const;
    std::optional<CapturedPhoto> photoOf(int row, const QString& photoId) const;

    // Drafts.
    QString guideVersion() const;
    QCoro::Task<> loadDraft(OneShot<> done);
    void scheduleDraftSave();
    QCoro::Task<> writeDraft(OneShot<> done);
    QCoro::Task<> resumeDraftTask(OneShot<> done);
    QCoro::Task<> removeSavedDraftTask();
    void discardDraft();
    void setDraftMessage(std::optional<QString> text);

    PrestartScreenInputs m_inputs;
    PrestartScreenServices m_services;
    PrestartScreenHooks m_hooks;
    std::unique_ptr<Internals> m_internals;
    PrestartQuestionListModel* m_questions = nullptr;
    SignatureController* m_signature = nullptr;
    PinSignInPanel* m_lockPanel = nullptr;
    QPointer<Route> m_route;
    QPointer<Route> m_liveStatusRoute;
    bool m_routeAttached = false;
    bool m_opened = false;
    bool m_disposed = false;
    bool m_closeRequested = false;
    bool m_historyOpen = false;
    std::optional<PrestartExit> m_requestedExit;
    std::optional<PrestartOutcome> m_recordedOutcome;

    QList<CachedObserver> m_observers;
    std::optional<qint64> m_observerId;
    QString m_hours;
    QString m_kilometres;
    QSet<qint64> m_openedDocuments;
    QSet<qint64> m_signedDocuments;

    QString m_clientUuid;
    std::optional<qint64> m_ownerId;
    std::optional<QString> m_ownerOrigin;

    std::optional<PrestartDraftScope> m_draftScope;
    std::optional<PrestartDraft> m_pendingDraft;
    std::optional<QDateTime> m_draftSavedAt;
    std::optional<QString> m_draftMessage;
    bool m_draftsLoading = true;
    bool m_draftWriting = false;
    bool m_draftDirty = false;
    bool m_draftClosed = false;
    bool m_resuming = false;
    bool m_resumed = false;
    bool m_draftReadFailed = false;
    bool m_draftHeldElsewhere = false;

    bool m_capturingPhoto = false;
    bool m_leaving = false;
    bool m_discardOpen = false;
};

} // namespace vantorel
