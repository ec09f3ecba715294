/*
 * Runs one pre-start checklist from open() to dispose(): it gates the operator's input, keeps a
 * draft of it on the device and closes the route with an exit. Edits pass takesInput(), change the
 * question model or a member, emit signals and end in scheduleDraftSave(), which feeds a single
 * write loop. Before a draft is claimed, saved or resumed, a scope is rebuilt from the cache or
 * the online controller, and no match means no draft. Long work runs in coroutines that can
 * outlast the screen, so they hold shared pointers and test a QPointer after waiting. Sending is
 * left to a submitter made on first use.
 */
#include "prestart_screens/checklist/prestart_screen_state.h"

#include "core/clock.h"
#include "core/debug_log.h"
#include "core/iso_date_time.h"
#include "core/one_shot.h"
#include "core/origin.h"
#include "core/uuid.h"
#include "desktop/windows_update_lifecycle.h"
#include "kiosk/kiosk_session.h"
#include "kiosk/pin_sign_in.h"
#include "kiosk/pin_sign_in_panel.h"
#include "kiosk/platform_pin.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "platform/app_lifecycle.h"
#include "prestart/api/online_prestart_api.h"
#include "prestart/api/online_prestart_controller.h"
#include "prestart/cache/document_cache.h"
#include "prestart/cache/question_image_cache.h"
#include "prestart/queue/outbound_queue.h"
#include "prestart_screens/checklist/checklist_requirements.h"
#include "prestart_screens/checklist/prestart_photos.h"
#include "prestart_screens/history/prestart_history_screen.h"
#include "prestart_screens/pages/prestart_pages.h"
#include "prestart_screens/parts/prestart_image_cache.h"
#include "prestart_screens/signature/signature_controller.h"
#include "prestart_screens/status/online_status_screen.h"

#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QTimeZone>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace vantorel {

const QString PrestartScreenState::lockedTitle = QStringLiteral("Screen locked");
const QString PrestartScreenState::updateCheckpointMessage =
    QStringLiteral("Finish the current pre-start action before installing the update.");
const QString PrestartScreenState::heldElsewhereMessage =
    QStringLiteral("This draft is open in another checklist. Close it, then retry here.");
const QString PrestartScreenState::readFailedMessage = QStringLiteral("Could not read saved pre-start drafts.");
const QString PrestartScreenState::writeFailedMessage =
    QStringLiteral("Draft not saved. Keep this checklist open and retry.");
const QString PrestartScreenState::scopeChangedMessage = QStringLiteral(
    "Draft autosave stopped because the current pre-start changed. Close and reopen this checklist.");
const QString PrestartScreenState::resumeMismatchMessage =
    QStringLiteral("This draft no longer matches the current pre-start. Discard it and start again.");
const QString PrestartScreenState::resumeFailedMessage =
    QStringLiteral("Could not resume this draft. Discard it or retry.");
const QString PrestartScreenState::discardFailedMessage =
    QStringLiteral("Could not discard the saved draft. Try again.");

/// What building a draft scope reads; a copy, so a save after the screen has gone needs nothing
/// of the screen.
struct PrestartScreenScopeInputs
{
    KioskSession* session = nullptr;
    AssetCache* cache = nullptr;
    // Guarded, because the scope is built across several waits and the controller may be destroyed
    // during one of them.
    QPointer<OnlinePrestartController> controller;
    bool online = false;
    std::optional<KioskOperator> kioskOperator;
    qint64 assetId = 0;
    std::optional<GuideBundle> guide;
    // True without a guide and also for a guide that has no questions, so it cannot be read off
    // guide alone.
    bool usesDefaults = true;
    bool takingOver = false;
    bool repeatUse = false;
    QString guideVersion;
    QString origin;

    /// The kiosk screen is locked or bound to another asset.
    bool blocked() const;
};

namespace {

const QString screenStateTag = QStringLiteral("[VN-PRESTART]");

/// A refusal of this screen whose sentence the operator sees as it is.
class ScreenStateRefusal : public std::runtime_error
{
public:
    // The QString is kept beside the base class's text so the sentence can be shown without
    // converting it back from what().
    explicit ScreenStateRefusal(const QString& sentence)
        : std::runtime_error(sentence.toStdString())
        , m_sentence(sentence)
    { }
    const QString& sentence() const { return m_sentence; }

private:
    QString m_sentence;
};

/// Scheme, host and a port other than the scheme's own: the form a draft scope keeps.
QString screenStateBareOrigin(const QUrl& url)
{
    QUrl bare;
    bare.setScheme(url.scheme());
    bare.setHost(url.host());
    // url.port() is -1 when the address names no port. Leaving out the scheme's own port as well
    // makes both spellings of one origin equal, so they lead to the same draft.
    if (url.port() != -1 && url.port() != web_origin::defaultPort(url.scheme()))
        bare.setPort(url.port());
    return bare.toString(QUrl::FullyEncoded);
}

template <typename Row>
QList<Row> screenStateSortedById(QList<Row> rows)
{
    // Works on its own copy, so the caller's display order stays. Sorting by id keeps the version
    // below from depending on the order in which the rows were read.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.id < b.id; });
    return rows;
}

/// The checklist version a draft is kept under: the guide row, its questions and documents by
/// id, whether the standard questions stand in, and whether this is a repeat use.
QString screenStateGuideVersion(const std::optional<GuideBundle>& guide, bool repeatUse)
{
    // The same map must come out for the same content, since the result is compared as a string:
    // once when the screen is built and again for the cached guide before offline draft work. A
    // difference in any row's JSON makes an existing draft unusable.
    OrderedJson map = OrderedJson::object();
    map["guide"] = guide ? guide->guide.toJson() : OrderedJson(nullptr);
    OrderedJson questions = OrderedJson::array();
    OrderedJson documents = OrderedJson::array();
    if (guide) {
        for (const CachedQuestion& question : screenStateSortedById(guide->questions))
            questions.push_back(question.toJson());
        for (const CachedDocument& document : screenStateSortedById(guide->documents))
            documents.push_back(document.toJson());
    }
    map["questions"] = std::move(questions);
    map["documents"] = std::move(documents);
    // Marks that the standard questions stand in, which is the case without a guide and for one
    // with an empty question list; with real questions it is null.
    map["defaults_version"] = !guide || guide->questions.isEmpty() ? OrderedJson(1) : OrderedJson(nullptr);
    map["repeat_use"] = repeatUse;
    return prestartDraftGuideVersion(map);
}

bool screenStateSameScope(const PrestartDraftScope& a, const PrestartDraftScope& b)
{
    // Account and operator are not compared by name here; what counts is equality of the two keys,
    // the one for the asset and the one for the checklist's content.
    return a.assetKey() == b.assetKey() && a.guideVersion() == b.guideVersion();
}

bool screenStateLocked(KioskSession& session, const std::optional<KioskOperator>& person)
{
    // Without a kiosk operator there is no lock. With one, nobody being signed in differs from
    // that person too, so signing out locks just as a change of person does.
    return person && session.signedInOperator() != person;
}

bool screenStateMovedOff(KioskSession& session, const std::optional<KioskOperator>& person, qint64 assetId)
{
    // A session bound to no asset does not count as moved; it takes a binding to a different
    // asset.
    return person && session.hasBoundAsset() && session.boundAssetId() != assetId;
}

} // namespace

bool PrestartScreenScopeInputs::blocked() const
{
    // Asks the session at the moment of the call, so a scope being built can test it again after
    // its waits.
    return screenStateLocked(*session, kioskOperator) || screenStateMovedOff(*session, kioskOperator, assetId);
}

namespace {

bool screenStateNotStarted(const std::optional<QString>& status)
{
    // A missing status is not taken as not started, so it ends a draft scope just as a started one
    // does.
    return status && *status == QLatin1String("0");
}

bool screenStateSameQuestions(const QList<CachedQuestion>& a, const QList<CachedQuestion>& b)
{
    // The rows are compared position by position, so the same questions in another order count as
    // different.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const CachedQuestion& x = a.at(i);
        const CachedQuestion& y = b.at(i);
        // updatedAt takes part, so a question that was saved again with the same wording also
        // counts as changed.
        if (x.id != y.id || x.order != y.order || x.title != y.title || x.context != y.context
            || x.imageUrl != y.imageUrl || x.requiredToBeYes != y.requiredToBeYes
            || x.noStillOperates != y.noStillOperates
            || x.imageRequiredForYesResponse != y.imageRequiredForYesResponse
            || x.generateWorkOrderOnFailure != y.generateWorkOrderOnFailure || x.updatedAt != y.updatedAt)
            return false;
    }
    return true;
}

bool screenStateSameDocuments(const QList<CachedDocument>& a, const QList<CachedDocument>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const CachedDocument& x = a.at(i);
        const CachedDocument& y = b.at(i);
        // Ids and wording are compared along with the address and the requirement, because a
        // signature on a document stands for exactly what was listed.
        if (x.id != y.id || x.title != y.title || x.context != y.context || x.url != y.url
            || x.requiredToBeYes != y.requiredToBeYes)
            return false;
    }
    return true;
}

/// Whether an online preparation still asks what the screen shows.
bool screenStateAsksTheSame(const std::optional<GuideBundle>& guide, bool usesDefaults,
                            const OnlinePrestartPreparation& preparation)
{
    if (!preparation.captureToken)
        return false;
    // Standard questions still fit when the platform selected no template and wants no full
    // questions. If it wants full ones without having selected a template, they fit as long as
    // each offered guide is an on-hire checklist, which an empty offer also satisfies.
    if (!guide || usesDefaults) {
        // The guide on screen had no questions, so the platform selecting that same guide does not
        // confirm the standard ones.
        if (guide && usesDefaults && preparation.selectedTemplateId == guide->guide.id)
            return false;
        if (!preparation.selectedTemplateId && !preparation.requiresFullQuestions)
            return true;
        if (!preparation.selectedTemplateId)
            return std::all_of(preparation.guides.cbegin(), preparation.guides.cend(),
                               [](const GuideBundle& offered) { return offered.guide.isOnHireChecklist; });
        return false;
    }
    if (preparation.selectedTemplateId != guide->guide.id)
        return false;
    const GuideBundle* offered = nullptr;
    for (const GuideBundle& bundle : preparation.guides) {
        if (bundle.guide.id == guide->guide.id)
            offered = &bundle;
    }
    // The selected guide may be absent from the offered ones; then there is nothing to compare
    // with and the answers cannot be confirmed.
    if (!offered)
        return false;
    const CachedGuide& mine = guide->guide;
    const CachedGuide& theirs = offered->guide;
    // These settings decide which signature, observer and meter inputs are demanded, so a change
    // in one of them makes the filled-in checklist a different one even when its questions are
    // equal.
    if (mine.signatureRequired != theirs.signatureRequired || mine.nominateObserver != theirs.nominateObserver
        || mine.allowHoursUpdate != theirs.allowHoursUpdate || mine.requireHoursUpdate != theirs.requireHoursUpdate
        || mine.requireKilometersUpdate != theirs.requireKilometersUpdate
        || mine.meterTypeToUpdateKms != theirs.meterTypeToUpdateKms
        || mine.isOnHireChecklist != theirs.isOnHireChecklist)
        return false;
    return screenStateSameQuestions(guide->questions, offered->questions)
        && screenStateSameDocuments(guide->documents, offered->documents);
}

QCoro::Task<std::optional<PrestartDraftScope>> screenStateBuildScope(PrestartScreenScopeInputs in, bool refresh)
{
    // An empty result means that no draft may be read or written right now. The lock is tested
    // before any reading; taking over a pre-start and a screen without a cache do not keep drafts
    // at all.
    if (in.blocked() || in.takingOver || !in.cache)
        co_return std::nullopt;
    try {
        auto readingFirst = in.cache->meta();
        const std::optional<SyncMetaRow> first = co_await readingFirst;
        // May still be empty here. Online, the preparation can supply the account further down;
        // offline, an empty one ends at the check below 1.
        std::optional<qint64> account = first ? first->websiteUserId : std::nullopt;
        if (!in.online) {
            auto readingAsset = in.cache->assetById(in.assetId);
            const std::optional<CachedAsset> asset = co_await readingAsset;
            // Offline, the cached row has to confirm that the asset may be used offline and that
            // its pre-start has not begun, for the values the screen was opened with may have
            // aged.
            if (!asset || !asset->offlineEligible || !screenStateNotStarted(asset->preStartStatus))
                co_return std::nullopt;
            // A cache without a readable server time is not accepted as a basis for an offline
            // draft.
            if (!first || !first->serverTime || !parseIsoDateTime(*first->serverTime))
                co_return std::nullopt;
            auto readingLinks = in.cache->guideIdsFor(in.assetId);
            const QList<qint64> linked = co_await readingLinks;
            // A screen without a guide fits just while the asset has no linked guide. Once a sync
            // has linked one, the standard questions are no longer what would be asked.
            if (!in.guide) {
                if (!linked.isEmpty())
                    co_return std::nullopt;
            } else {
                if (!linked.contains(in.guide->guide.id))
                    co_return std::nullopt;
                auto readingGuide = in.cache->guide(in.guide->guide.id);
                const std::optional<GuideBundle> cached = co_await readingGuide;
                // The guide is read afresh and its version worked out again, so a sync that
                // changed a question while the screen was open makes this differ from the version
                // taken at construction.
                if (!cached || screenStateGuideVersion(cached, in.repeatUse) != in.guideVersion)
                    co_return std::nullopt;
            }
        } else {
            if (!in.controller)
                co_return std::nullopt;
            // Resuming online asks for fresh data first; autosaves pass false and make do with
            // what the controller already holds, so typing does not cause requests.
            if (refresh) {
                auto refreshing = in.controller->refresh();
                co_await refreshing;
                // The refresh waited, and the controller may have gone meanwhile.
                if (!in.controller)
                    co_return std::nullopt;
            }
            const std::optional<OnlinePrestartPreparation> preparation = in.controller->preparation();
            if (!preparation)
                co_return std::nullopt;
            if (preparation->accountWebsiteUserId) {
                // The cache and the platform may each name an account. If both do and they differ,
                // the draft would belong to two people, so there is no scope.
                if (account && *account != *preparation->accountWebsiteUserId)
                    co_return std::nullopt;
                account = preparation->accountWebsiteUserId;
            }
            if (preparation->asset.id != in.assetId || preparation->phase != OnlinePrestartPhase::checklist
                || !preparation->canSubmit || !screenStateNotStarted(preparation->state.preStartStatus))
                co_return std::nullopt;
            // The live state is asked in addition to the preparation, because it can already
            // report a started pre-start while the preparation still shows the earlier one.
            const std::optional<OnlinePrestartState> live = in.controller->state();
            if (!live || !screenStateNotStarted(live->preStartStatus))
                co_return std::nullopt;
            if (!screenStateAsksTheSame(in.guide, in.usesDefaults, *preparation))
                co_return std::nullopt;
        }
        // Ids start at 1 here; zero, a negative number or no account at all cannot own a draft.
        if (!account || *account < 1)
            co_return std::nullopt;
        // Read a second time to catch a sign-out or a change of account during the waits above. If
        // the first read gave account 5, a second one with 6 or with none refuses the scope.
        auto readingSecond = in.cache->meta();
        const std::optional<SyncMetaRow> second = co_await readingSecond;
        if (in.blocked())
            co_return std::nullopt;
        if (second && second->websiteUserId && *second->websiteUserId != *account)
            co_return std::nullopt;
        if (first && first->websiteUserId && !(second && second->websiteUserId))
            co_return std::nullopt;
        // At a kiosk the draft belongs to the person at the screen, while the account stays the
        // one of the device. Otherwise both numbers are the same.
        const qint64 operatorId = in.kioskOperator ? in.kioskOperator->websiteUserId : *account;
        co_return PrestartDraftScope(in.origin, in.guideVersion, *account, operatorId, in.assetId,
                                     in.kioskOperator.has_value());
    } catch (const std::exception& error) {
        // A failed read is logged and ends like a mismatch, so callers have just the empty result
        // to handle and need no catch of their own for this.
        vnLog(screenStateTag, QStringLiteral("No draft scope: ") + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<> screenStateDropPhotos(std::shared_ptr<PrestartPhotos> photos, QList<CapturedPhoto> dropped)
{
    // The shared pointer and the list are the coroutine's own, so the photos are still dropped
    // when the screen is destroyed between two of them.
    for (const CapturedPhoto& photo : std::as_const(dropped)) {
        auto discarding = photos->discard(photo);
        co_await discarding;
    }
}

QCoro::Task<> screenStateDeleteDraft(std::shared_ptr<PrestartDraftStore> store, PrestartDraftScope scope)
{
    // Started without being waited for, so a failure has to end here in the log; no caller would
    // receive it.
    try {
        auto discarding = store->discard(scope);
        co_await discarding;
    } catch (const std::exception& error) {
        vnLog(screenStateTag, QStringLiteral("Draft not deleted: ") + QString::fromUtf8(error.what()));
    }
}

/// After the screen has gone: waits for its write, saves the last changes when nothing made them
/// meaningless, then lets the draft go.
QCoro::Task<> screenStateFinish(std::shared_ptr<PrestartDraftStore> store, std::optional<OneShot<>> running,
                                std::optional<PrestartDraft> draft, PrestartScreenScopeInputs scopeInputs,
                                PrestartDraftScope scope, std::shared_ptr<int> generation, int savedGeneration,
                                std::shared_ptr<char> owner)
{
    // The running write has to end first. Otherwise an older save could finish after the last one
    // and overwrite it, or could still be at work when the draft is released.
    if (running) {
        try {
            // Whether that write succeeded does not matter here, as the last changes are saved
            // again below.
            co_await *running;
        } catch (...) {
        }
    }
    if (draft) {
        try {
            auto building = screenStateBuildScope(scopeInputs, false);
            const std::optional<PrestartDraftScope> now = co_await building;
            // The generation was noted at dispose(). If a discard raised it since, or the account
            // or checklist no longer matches, the last changes stay unwritten instead of bringing
            // a dropped draft back.
            if (now && *generation == savedGeneration && screenStateSameScope(*now, scope)) {
                auto saving = store->save(scope, *draft);
                co_await saving;
            }
        } catch (const std::exception& error) {
            vnLog(screenStateTag, QStringLiteral("Last draft not saved: ") + QString::fromUtf8(error.what()));
        }
    }
    try {
        // Runs after the save and also when the save failed, so another checklist can claim the
        // draft. The owner's address identifies the claim, which is why its shared pointer is
        // passed along to here.
        auto releasing = store->release(scope, owner.get());
        co_await releasing;
    } catch (...) {
    }
}

QCoro::Task<> screenStateRelease(std::shared_ptr<PrestartDraftStore> store, PrestartDraftScope scope,
                                 std::shared_ptr<char> owner)
{
    // For a claim that succeeded after its screen had closed: there is nothing to save then, just
    // the claim to give back.
    try {
        auto releasing = store->release(scope, owner.get());
        co_await releasing;
    } catch (...) {
    }
}

} // namespace

// The parts the screen makes for itself, most of them on first use. What background coroutines
// need is held by shared pointer, so it lives until the last of them has ended.
struct PrestartScreenState::Internals
{
    std::shared_ptr<PrestartDraftStore> drafts;
    std::shared_ptr<PrestartPhotos> photos;
    PrestartImageCache* imageCache = nullptr;
    std::unique_ptr<DocumentCache> documentCache;
    /// Who this screen is to the draft store; outlives the screen while its last save runs.
    std::shared_ptr<char> draftOwner = std::make_shared<char>();
    // Raised whenever the draft is discarded or recorded. A write notes the number before it waits
    // and compares afterwards, so work begun before a discard can tell that it is out of date.
    std::shared_ptr<int> draftGeneration = std::make_shared<int>(0);
    // Set when the write loop with this signal ends. Each new loop brings a new one, so waiters
    // copy it before they wait.
    std::optional<OneShot<>> draftWrite;
    std::optional<OneShot<>> draftLoad;
    std::optional<OneShot<>> resume;
    // In use just while a discard question is open on a screen without a route stack;
    // answerDiscardConfirmation() or dispose() settles it.
    std::optional<OneShot<bool>> discardAnswer;
    // Empty until submit() first needs it. Its presence also changes how onOnline() reacts.
    std::unique_ptr<ChecklistSubmitter> submitter;
    ChecklistGuideDemands demands;
    QString guideVersion;
    QPointer<QQuickItem> dialogHost;
    /// The stale online draft closed the checklist for good.
    bool staleMustClose = false;
    // Kept one by one so that dispose() can cut them at its own point in the order, before the
    // object itself is destroyed.
    QMetaObject::Connection sessionConnection;
    QMetaObject::Connection lifecycleConnection;
    QMetaObject::Connection updatesConnection;
    QMetaObject::Connection controllerConnection;
};

PrestartScreenState::PrestartScreenState(PrestartScreenInputs inputs, PrestartScreenServices services,
                                         PrestartScreenHooks hooks, QObject* parent)
    : QObject(parent)
    , m_inputs(std::move(inputs))
    , m_services(std::move(services))
    , m_hooks(hooks)
    , m_internals(std::make_unique<Internals>())
    , m_clientUuid(uuidV4())
{
    // A lifecycle given in the hooks goes before the one of the services.
    if (!m_hooks.lifecycle)
        m_hooks.lifecycle = m_services.lifecycle;
    QList<PrestartQuestion> questions;
    if (usesDefaultQuestions()) {
        questions = PrestartQuestion::standardQuestions();
    } else {
        for (const CachedQuestion& question : m_inputs.guide->questions)
            questions.append(PrestartQuestion::fromCached(question));
        // Shuffling changes what the operator sees and not the keys, which come from the question
        // ids. A draft taken in one order can therefore be resumed in another.
        if (m_inputs.guide->guide.randomiseQuestions) {
            std::mt19937 shuffle(std::random_device{}());
            std::shuffle(questions.begin(), questions.end(), shuffle);
        }
    }
    m_questions = new PrestartQuestionListModel(std::move(questions), imageBaseUrl(), this);
    m_internals->demands = ChecklistGuideDemands::fromGuide(m_inputs.guide ? &m_inputs.guide->guide : nullptr,
                                                            m_inputs.guide ? m_inputs.guide->documents
                                                                           : QList<CachedDocument>());
    // Taken once from the inputs and kept: later checks compare the cache against the checklist
    // this screen was opened with.
    m_internals->guideVersion = screenStateGuideVersion(m_inputs.guide, m_inputs.repeatUse);
    m_internals->drafts = std::make_shared<PrestartDraftStore>(m_services.supportDirectory);

    m_signature = new SignatureController(this);
    connect(m_signature, &SignatureController::changed, this, &PrestartScreenState::footerChanged);

    if (m_inputs.kioskOperator) {
        PinSignInConfig config;
        config.asset = m_inputs.asset;
        if (m_inputs.pinCheck)
            config.identifier = m_inputs.pinCheck;
        else
            config.identifier = std::shared_ptr<PinIdentifier>(&PinSignIn::current(), [](PinIdentifier*) {});
        QPointer<PrestartScreenState> self(this);
        config.onSignIn = [self](KioskOperator person) {
            if (self)
                self->signedInOnGate(person);
        };
        m_lockPanel = new PinSignInPanel(m_services.clockOrSystem(), std::move(config), this);
    }
}

PrestartScreenState::~PrestartScreenState()
{
    // Covers a screen destroyed without the usual call. One that was never opened has registered
    // nothing and claimed no draft, so it is left alone.
    if (m_opened && !m_disposed)
        dispose();
}

Route* PrestartScreenState::route() const
{
    return m_route;
}

KioskSession& PrestartScreenState::session() const
{
    return m_hooks.kioskSession ? *m_hooks.kioskSession : KioskSession::current();
}

WindowsUpdateLifecycle& PrestartScreenState::updates() const
{
    return m_hooks.updates ? *m_hooks.updates : WindowsUpdateLifecycle::instance();
}

OnlinePrestartController* PrestartScreenState::controller() const
{
    return m_inputs.onlineController;
}

// ---- opening, kiosk, lifecycle, closing -----------------------------------------------------

void PrestartScreenState::open()
{
    if (m_opened)
        return;
    // Set before anything is connected, because isMounted() is false until then and the handlers
    // would ignore their signals.
    m_opened = true;
    QPointer<PrestartScreenState> self(this);

    // Both callbacks hold a guarded pointer, since they belong to the update lifecycle and could
    // be called when the screen has gone. The checkpoint is taken out again first thing in
    // dispose().
    updates().registerCheckpoint(
        this, updateCheckpointMessage, [self] { return self && self->canPrepareUpdate(); },
        [self]() -> QCoro::Task<bool> {
            if (!self)
                co_return false;
            auto preparing = self->prepareUpdate();
            const bool ready = co_await preparing;
            co_return ready;
        });
    m_internals->updatesConnection =
        connect(&updates(), &WindowsUpdateLifecycle::changed, this, &PrestartScreenState::onUpdatePreparationChanged);

    // The kiosk operator comes first, then the account of the online preparation. With neither, an
    // offline screen learns its owner later, in loadDraft().
    std::optional<qint64> owner;
    if (m_inputs.kioskOperator)
        owner = m_inputs.kioskOperator->websiteUserId;
    else if (controller() && controller()->preparation())
        owner = controller()->preparation()->accountWebsiteUserId;
    if (owner)
        captureHistoryOwner(owner, controller() ? controllerOrigin() : configuredOrigin());

    if (m_hooks.lifecycle)
        m_internals->lifecycleConnection =
            connect(m_hooks.lifecycle, &AppLifecycle::stateChanged, this, &PrestartScreenState::onLifecycle);

    if (controller())
        m_internals->controllerConnection =
            connect(controller(), &OnlinePrestartController::changed, this, &PrestartScreenState::onOnline);

    if (m_inputs.kioskOperator) {
        m_internals->sessionConnection =
            connect(&session(), &KioskSession::changed, this, &PrestartScreenState::onSession);
        // The session may have been bound to another asset before this screen opened, in which
        // case no change signal is due. Leaving waits for the next frame or the next turn of the
        // event loop and tests again, so the route is not closed while it is still being opened.
        if (movedOff()) {
            const auto leaveIfStillMoved = [self] {
                if (self && self->isMounted() && self->movedOff())
                    self->leaveMovedMachine();
            };
            if (RouteStack* stack = m_route ? m_route->stack() : nullptr)
                stack->afterNextFrame(this, leaveIfStillMoved);
            else
                QTimer::singleShot(0, this, leaveIfStillMoved);
        }
    }

    if (needsObserver()) {
        // A given list is used even when it is empty; the cache is read just when no list was
        // given.
        if (m_inputs.observers)
            m_observers = *m_inputs.observers;
        else
            loadObservers();
    }

    // The signal is stored before the coroutine starts, because loadDraft() runs at once up to its
    // first wait and may even finish there.
    OneShot<> loaded;
    m_internals->draftLoad = loaded;
    loadDraft(loaded);
}

QCoro::Task<> PrestartScreenState::loadObservers()
{
    QPointer<PrestartScreenState> self(this);
    if (!m_inputs.cache)
        co_return;
    try {
        auto reading = m_inputs.cache->observers();
        QList<CachedObserver> observers = co_await reading;
        // A list that arrives after closing is dropped. If reading fails, the choices stay as they
        // were and the checklist goes on.
        if (!self || !self->isMounted())
            co_return;
        m_observers = std::move(observers);
        emit observerChanged();
    } catch (const std::exception& error) {
        vnLog(screenStateTag, QStringLiteral("Observers not read: ") + QString::fromUtf8(error.what()));
    }
}

void PrestartScreenState::attachRoute(Route* route)
{
    m_route = route;
    // Remembers that there was a route, as m_route alone cannot tell a screen that never had one
    // from a screen whose route is already deleted.
    m_routeAttached = route != nullptr;
    if (!route)
        return;
    route->setPopAllowed(backAllowed());
    // A back action that the route refuses becomes the question whether to discard, instead of
    // doing nothing.
    connect(route, &Route::popRefused, this, &PrestartScreenState::requestDiscard);
    // isMounted() turns false when the route finishes, without any member changing here, so what
    // depends on it must be announced.
    connect(route, &Route::finished, this, [this] {
        emit lockChanged();
        emit footerChanged();
    });
}

bool PrestartScreenState::isMounted() const
{
    if (!m_opened || m_disposed)
        return false;
    // With a route, the route decides, so the screen still counts as mounted between the request
    // to close and the end of the route. Without one, the request itself ends it.
    if (m_routeAttached)
        return m_route && !m_route->isFinished();
    return !m_closeRequested;
}

void PrestartScreenState::captureHistoryOwner(std::optional<qint64> id, const QString& origin)
{
    // The first valid owner stays for the life of the screen; later calls and ids below 1 change
    // nothing. This lets open() and loadDraft() both report what they find without checking each
    // other.
    if (m_ownerId || !id || *id < 1)
        return;
    m_ownerId = id;
    m_ownerOrigin = origin;
}

QString PrestartScreenState::configuredOrigin() const
{
    return screenStateBareOrigin(m_services.platformOrigin);
}

QString PrestartScreenState::controllerOrigin() const
{
    // Online, the scope must name the origin the controller really talks to; the configured one is
    // the fallback without a controller.
    return controller() ? screenStateBareOrigin(controller()->api().origin()) : configuredOrigin();
}

bool PrestartScreenState::locked() const
{
    return screenStateLocked(session(), m_inputs.kioskOperator);
}

bool PrestartScreenState::movedOff() const
{
    return screenStateMovedOff(session(), m_inputs.kioskOperator, m_inputs.asset.id);
}

void PrestartScreenState::onSession()
{
    if (!isMounted())
        return;
    OnlinePrestartController* online = controller();
    // A move is tested before the lock: a screen that is both moved and locked has to leave and
    // not wait for its operator to return.
    if (movedOff()) {
        if (online)
            online->suspend();
        leaveMovedMachine();
    } else if (locked()) {
        // While the gate is up the online side rests. The answers stay in memory, and the last
        // branch resumes it when the operator is back.
        if (online)
            online->suspend();
    } else {
        if (online && online->isSuspended())
            online->resume();
        // A change that came while the gate was up is written now.
        if (m_draftDirty && !m_draftWriting)
            scheduleDraftSave();
    }
    // backAllowed() is asked anew after a session change, since the route holds just the value it
    // was last given.
    if (m_route)
        m_route->setPopAllowed(backAllowed());
    emit lockChanged();
    emit footerChanged();
}

void PrestartScreenState::leaveMovedMachine()
{
    // A running submission is not interrupted, so nothing is discarded while it may still be
    // recorded. m_leaving keeps a second session signal from starting this again.
    if (m_leaving || submitting() || !isMounted())
        return;
    m_leaving = true;
    // The draft goes first. Closing leads to dispose(), which then finds the draft closed and
    // saves nothing.
    discardDraft();
    close(PrestartExit::machineMoved, true);
}

void PrestartScreenState::onLifecycle()
{
    if (!isMounted() || !m_hooks.lifecycle)
        return;
    const AppLifecycle::State state = m_hooks.lifecycle->state();
    // Any state other than resumed may be the last chance to write, so a save is asked for even
    // when no edit has just been made.
    if (state != AppLifecycle::State::resumed)
        scheduleDraftSave();
    OnlinePrestartController* online = controller();
    if (!online)
        return;
    // Coming back to the front is not enough: behind the lock, or bound to another asset, the
    // controller stays suspended.
    if (state == AppLifecycle::State::resumed && !locked() && !movedOff()) {
        if (online->isSuspended())
            online->resume();
    } else {
        online->suspend();
    }
}

void PrestartScreenState::onUpdatePreparationChanged()
{
    // Online news is taken up again once the preparation of an update is over; while it still runs
    // nothing happens here.
    if (!controller() || !isMounted() || updates().isPreparing())
        return;
    onOnline();
}

void PrestartScreenState::onOnline()
{
    if (!isMounted())
        return;
    if (m_internals->submitter) {
        // After the controller's own change has finished: a send may start from here.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isMounted() && m_internals->submitter)
                    m_internals->submitter->onOnline();
            },
            Qt::QueuedConnection);
    } else {
        // Until a submission exists, a changed status can mean that somebody else started this
        // pre-start. Afterwards the submitter judges the news, as its own send changes the status
        // too.
        checkStaleDraft();
    }
    emit bannersChanged();
    emit footerChanged();
}

void PrestartScreenState::close(std::optional<PrestartExit> exit, bool popAbove)
{
    // The first request decides the exit. A second one, perhaps set off by closing the pages
    // above, has no effect.
    if (m_closeRequested)
        return;
    m_closeRequested = true;
    m_requestedExit = exit;
    const QVariant result = exit ? prestartExitResult(*exit) : QVariant();
    if (Route* shown = m_route) {
        if (RouteStack* stack = shown->stack()) {
            // Pages and dialogs lying over the checklist are closed first, even without popAbove,
            // because a pop would otherwise take the topmost of them and hand it this result.
            if (popAbove || stack->top() != shown)
                stack->popUntil([shown](Route* route) { return route == shown; });
            // The result travels with a pop. When the checklist is the last route, or still is not
            // on top, it is removed instead, and that way carries no result.
            if (stack->top() == shown && stack->canPop())
                stack->pop(result);
            else
                stack->remove(shown);
        }
    }
    emit closeRequested();
    emit lockChanged();
    emit footerChanged();
}

void PrestartScreenState::dispose()
{
    if (m_disposed)
        return;
    QPointer<PrestartScreenState> self(this);
    // 1. The update checkpoint.
    updates().unregisterCheckpoint(this);
    disconnect(m_internals->updatesConnection);

    // 2. The last draft save and the release of the draft.
    const bool wasMountedState = m_opened;
    std::optional<PrestartDraft> last;
    // The last changes count just if they were still unwritten and may be written: not while
    // sending, behind the lock, after a move, or with an older draft waiting to be resumed, which
    // this save would replace.
    if (wasMountedState && m_draftDirty && !submitting() && !locked() && !movedOff() && !m_pendingDraft
        && m_draftScope && !m_draftClosed)
        last = captureDraft();
    // Set after the capture and before the finishing task starts, so no further autosave begins.
    m_draftClosed = true;
    // Not waited for. It gets copies of all it needs while the screen still exists, and the
    // generation twice: shared, to see later changes, and as today's number to compare with.
    if (m_draftScope)
        screenStateFinish(m_internals->drafts, m_internals->draftWrite, std::move(last), scopeInputs(),
                          *m_draftScope, m_internals->draftGeneration, *m_internals->draftGeneration,
                          m_internals->draftOwner);
    // From here isMounted() is false, so coroutines that wake up later leave the screen alone.
    m_disposed = true;

    // 3 and 4. The submission's timer and the open online checklists.
    if (m_internals->submitter)
        m_internals->submitter->dispose();

    // 5. Listeners.
    disconnect(m_internals->lifecycleConnection);
    disconnect(m_internals->controllerConnection);
    disconnect(m_internals->sessionConnection);

    // 6. The question image cache takes no more work.
    if (m_internals->imageCache)
        m_internals->imageCache->cache()->close();
    // Ends a confirmDiscard() that is still waiting and counts as keeping the pre-start; without
    // it that coroutine would wait for ever.
    if (m_internals->discardAnswer)
        m_internals->discardAnswer->set(false);
}

// ---- fixed values and parts ------------------------------------------------------------------

QString PrestartScreenState::assetReference() const
{
    return m_inputs.asset.reference;
}

QString PrestartScreenState::assetName() const
{
    return m_inputs.asset.name;
}

bool PrestartScreenState::isOnline() const
{
    return m_inputs.onlineController != nullptr;
}

bool PrestartScreenState::kioskMode() const
{
    return m_inputs.kioskOperator.has_value();
}

QString PrestartScreenState::operatorName() const
{
    return m_inputs.kioskOperator ? m_inputs.kioskOperator->displayName : QString();
}

bool PrestartScreenState::usesDefaultQuestions() const
{
    // An empty guide counts like none for the questions, though its other demands, such as a
    // signature, still hold.
    return !m_inputs.guide || m_inputs.guide->questions.isEmpty();
}

QString PrestartScreenState::standardBannerText() const
{
    if (!usesDefaultQuestions())
        return {};
    return m_inputs.repeatUse
        ? QStringLiteral("A recent full pre-start is still valid. Complete these standard checks for this use.")
        : QStringLiteral("Complete the two standard safety questions.");
}

QUrl PrestartScreenState::imageBaseUrl() const
{
    // Relative image links belong to the server the checklist came from, which online is the
    // controller's and not necessarily the configured one.
    return controller() ? controller()->api().origin() : m_services.platformOrigin;
}

QObject* PrestartScreenState::questionImageCache()
{
    // Made on first request and owned by this object through Qt's parent relation, so the plain
    // pointer needs no delete.
    if (!m_internals->imageCache)
        m_internals->imageCache = new PrestartImageCache(m_services, this);
    return m_internals->imageCache;
}

PrestartPhotos& PrestartScreenState::photos()
{
    if (!m_internals->photos)
        m_internals->photos = std::make_shared<PrestartPhotos>(m_services);
    // Handed on at each call, since the dialog host may have been set before the photo part
    // existed.
    if (m_internals->dialogHost)
        m_internals->photos->setDialogHost(m_internals->dialogHost);
    return *m_internals->photos;
}

std::shared_ptr<PrestartPhotos> PrestartScreenState::sharedPhotos()
{
    // The call creates the part when needed; the shared pointer then lets a coroutine go on using
    // it after the screen has gone.
    photos();
    return m_internals->photos;
}

DocumentCache& PrestartScreenState::documentCache()
{
    if (!m_internals->documentCache) {
        // Needed just for opening documents, so a checklist without them works without a network
        // object. openDocumentTask() catches this exception and logs it.
        if (!m_services.network)
            throw std::logic_error("The checklist's documents need a network");
        m_internals->documentCache = std::make_unique<DocumentCache>(m_services.documentsDirectory,
                                                                     *m_services.network, m_services.clockOrSystem());
    }
    return *m_internals->documentCache;
}

PrestartDraftStore& PrestartScreenState::drafts()
{
    return *m_internals->drafts;
}

void PrestartScreenState::setDialogHost(QQuickItem* item)
{
    // The host is remembered as well as passed on, because photos() may create its part later.
    m_internals->dialogHost = item;
    if (m_internals->photos)
        m_internals->photos->setDialogHost(item);
}

// ---- banners, progress, input ----------------------------------------------------------------

QString PrestartScreenState::message() const
{
    // The stale-draft notice goes before whatever the submitter says, as nothing else can be done
    // on this screen any more.
    if (m_internals->staleMustClose)
        return ChecklistSubmitter::draftNotStartedSentence;
    return m_internals->submitter ? m_internals->submitter->message() : QString();
}

bool PrestartScreenState::liveBannerShown() const
{
    OnlinePrestartController* online = controller();
    // Once the submission is frozen the banner gives way, even if the controller cannot submit at
    // that moment.
    return online && !online->canSubmit() && !frozen();
}

QString PrestartScreenState::liveBannerText() const
{
    if (!liveBannerShown())
        return {};
    const QString text = controller()->message();
    return text.isEmpty() ? QStringLiteral("A live connection is required to complete this pre-start.") : text;
}

double PrestartScreenState::progress() const
{
    const QList<PrestartQuestion>& questions = m_questions->questions();
    // No questions count as complete, which also avoids a division by zero. Three answered out of
    // four give 0.75; a No counts like a Yes.
    if (questions.isEmpty())
        return 1.0;
    const auto answered = std::count_if(questions.cbegin(), questions.cend(),
                                        [](const PrestartQuestion& question) { return question.answer.has_value(); });
    return static_cast<double>(answered) / static_cast<double>(questions.size());
}

bool PrestartScreenState::inputBlocked() const
{
    // These states have in common that an edit could be lost or overwritten. A pending draft
    // belongs here: its owner first has to resume or discard it.
    return submitting() || m_draftsLoading || m_draftHeldElsewhere || m_resuming || frozen()
        || m_pendingDraft.has_value();
}

// ---- kiosk texts -----------------------------------------------------------------------------

QString PrestartScreenState::lockMessage() const
{
    const QString name = operatorName();
    if (!kioskMode())
        return {};
    return name + QStringLiteral("'s pre-start is kept for them. ") + name
        + QStringLiteral(", sign in to carry on. Anyone else who signs in starts a new one, and this one is discarded.");
}

QString PrestartScreenState::lockDiscardLabel() const
{
    return kioskMode() ? QStringLiteral("Discard ") + operatorName() + QStringLiteral("'s pre-start") : QString();
}

QString PrestartScreenState::discardTitle() const
{
    return kioskMode() ? QStringLiteral("Discard ") + operatorName() + QStringLiteral("'s pre-start?") : QString();
}

QString PrestartScreenState::discardText() const
{
    return QStringLiteral(
        "Their answers, photos and signature on it are lost. Only they can carry it on, by signing back in.");
}

void PrestartScreenState::requestDiscard()
{
    // Reached by a refused back action too, which may come again while the question is already
    // open. Outside kiosk mode there is no such question.
    if (!kioskMode() || !isMounted() || m_discardOpen)
        return;
    confirmDiscard();
}

QCoro::Task<> PrestartScreenState::confirmDiscard()
{
    QPointer<PrestartScreenState> self(this);
    m_discardOpen = true;
    emit discardChanged();
    bool discard = false;
    // With a stack the question is a dialog route and its result is awaited. Without one, the
    // answer comes through the one-shot in the other branch.
    RouteStack* stack = m_route ? m_route->stack() : nullptr;
    if (stack) {
        QPointer<Route> dialog = stack->push(new Route(
            Route::Kind::Dialog, QStringLiteral("prestart-discard"),
            QUrl(QStringLiteral("qrc:/Vantorel/PrestartChecklist/PrestartDiscardDialog.qml")),
            {{QStringLiteral("state"), QVariant::fromValue<QObject*>(this)},
             {QStringLiteral("title"), discardTitle()},
             {QStringLiteral("text"), discardText()}}));
        if (dialog) {
            const QVariant answer = co_await dialog->result();
            // A dialog dismissed without a choice gives no bool and therefore counts as no, so a
            // pre-start is discarded just on an explicit yes.
            discard = answer.typeId() == QMetaType::Bool && answer.toBool();
        }
    } else {
        OneShot<bool> answer;
        m_internals->discardAnswer = answer;
        discard = co_await answer;
    }
    // The question can stay open for long, and the screen may be destroyed meanwhile; no member
    // may be touched before this test.
    if (!self)
        co_return;
    m_discardOpen = false;
    m_internals->discardAnswer.reset();
    emit discardChanged();
    // The screen may have closed in some other way while the question stood, so the answer is
    // dropped then.
    if (discard && isMounted()) {
        discardDraft();
        close(std::nullopt);
    }
}

void PrestartScreenState::answerDiscardConfirmation(bool discard)
{
    if (m_internals->discardAnswer)
        m_internals->discardAnswer->set(discard);
}

void PrestartScreenState::signedInOnGate(const KioskOperator& person)
{
    if (!isMounted())
        return;
    // Signing in may run onSession() at once, which can close this screen; that is why isMounted()
    // is asked again below.
    session().signIn(person);
    // The same person has just unlocked the checklist and carries on. Anyone else goes on to the
    // end, where the pre-start is dropped and the screen closes as handed over.
    if (!m_inputs.kioskOperator || person == *m_inputs.kioskOperator)
        return;
    if (!isMounted())
        return;
    discardDraft();
    close(PrestartExit::handedOver, true);
}

// ---- the update checkpoint -------------------------------------------------------------------

bool PrestartScreenState::canPrepareUpdate() const
{
    if (!isMounted() || submitting() || sendingOnline() || m_capturingPhoto || m_resuming || m_draftsLoading
        || m_draftHeldElsewhere || m_draftReadFailed)
        return false;
    // Strokes are not part of a draft, so a signature already begun would be lost by restarting;
    // it holds the update back.
    return m_signature->strokes().isEmpty();
}

QCoro::Task<bool> PrestartScreenState::prepareUpdate()
{
    QPointer<PrestartScreenState> self(this);
    if (!canPrepareUpdate())
        co_return false;
    // A draft still waiting to be resumed is already stored, and a staged submission is not kept
    // as a draft, so neither needs a write here. An untouched checklist needs none either.
    if (!m_pendingDraft && !staged()) {
        if (hasDraftInputs()) {
            // There are entries but no place to keep them, so the update has to wait instead of
            // losing them.
            if (!m_draftScope || m_draftClosed || locked() || movedOff())
                co_return false;
            scheduleDraftSave();
            // One write may not be enough, as an edit made during it starts another pass. The loop
            // ends when all is written, when a message reports a failure, or when the screen has
            // gone.
            while (self && isMounted() && (m_draftWriting || m_draftDirty) && !m_draftMessage) {
                if (!m_internals->draftWrite)
                    break;
                const OneShot<> running = *m_internals->draftWrite;
                co_await running;
                if (!self)
                    co_return false;
                // The loop that was waited for has ended, no new one took its place and changes
                // are still open, for instance because the lock came up. Waiting again would
                // return at once without progress.
                if (m_internals->draftWrite && *m_internals->draftWrite == running && (m_draftWriting || m_draftDirty))
                    co_return false;
            }
            if (!self)
                co_return false;
            // All conditions are asked again, because the operator could have begun a photo or a
            // signature during the wait.
            co_return canPrepareUpdate() && !m_draftWriting && !m_draftDirty && !m_draftMessage;
        }
    }
    co_return true;
}

// ---- edits ---------------------------------------------------------------------------------

void PrestartScreenState::editsSettled()
{
    // Used for edits outside the questions. Several groups are announced together, since a meter
    // or a document also changes what the footer demands.
    emit answersChanged();
    emit metersChanged();
    emit observerChanged();
    emit documentsChanged();
    emit footerChanged();
    // Comes last: a write that starts here captures its draft at once, so the edit must already be
    // in place.
    scheduleDraftSave();
}

void PrestartScreenState::edit(const std::function<void()>& change)
{
    change();
    editsSettled();
}

void PrestartScreenState::editQuestion(int row, const std::function<void(PrestartQuestion&)>& change)
{
    if (!m_questions->isValidRow(row))
        return;
    // The model signals the row itself; what remains to announce is what is summed over the rows,
    // such as progress and outcome.
    m_questions->edit(row, change);
    emit answersChanged();
    emit footerChanged();
    scheduleDraftSave();
}

bool PrestartScreenState::takesInput() const
{
    // The common gate for what the operator enters. Slots test it themselves, since a click can
    // still arrive after the page was locked or blocked.
    return isMounted() && !inputBlocked() && !locked() && !movedOff();
}

void PrestartScreenState::chooseAnswer(int row, bool answer, bool stillOperational)
{
    if (!takesInput() || !m_questions->isValidRow(row))
        return;
    const PrestartQuestion& question = m_questions->at(row);
    QList<CapturedPhoto> aside;
    // Copied before the edit clears them. A Yes that needs no photo gives up the ones taken for an
    // earlier No; a Yes that needs one keeps them.
    if (answer && !question.imageRequiredForYesResponse)
        aside = question.photos;
    editQuestion(row, [&](PrestartQuestion& edited) {
        // Still operational has a meaning just beside a No, so a Yes stores false whatever the
        // page sent.
        edited.setAnswer(answer, !answer && stillOperational);
        if (answer && !edited.imageRequiredForYesResponse)
            edited.photos.clear();
    });
    // Dropped after the edit, so at that time no question refers to these photos any more.
    if (!aside.isEmpty())
        screenStateDropPhotos(sharedPhotos(), aside);
}

void PrestartScreenState::setDescription(int row, const QString& text)
{
    // A text field may report the text it was just given; equal text is ignored so that it does
    // not start a save.
    if (!takesInput() || !m_questions->isValidRow(row) || m_questions->at(row).description == text)
        return;
    editQuestion(row, [&](PrestartQuestion& edited) { edited.description = text; });
}

void PrestartScreenState::setPhotoUnavailable(int row, bool unavailable)
{
    if (!takesInput() || !m_questions->isValidRow(row) || m_questions->at(row).photoUnavailable == unavailable)
        return;
    editQuestion(row, [&](PrestartQuestion& edited) { edited.photoUnavailable = unavailable; });
}

void PrestartScreenState::setReferenceImageUnavailable(int row, bool unavailable)
{
    // Does not ask takesInput(): a picture can fail to load while the checklist is locked or still
    // loading, and that should show as well.
    if (!isMounted() || !m_questions->isValidRow(row)
        || m_questions->at(row).referenceImageUnavailable == unavailable)
        return;
    // What the operator sees changed, not what they entered: no draft save.
    m_questions->edit(row, [&](PrestartQuestion& edited) { edited.referenceImageUnavailable = unavailable; });
}

std::optional<CapturedPhoto> PrestartScreenState::photoOf(int row, const QString& photoId) const
{
    // Expects a valid row, which callers have tested. The photo is returned as a copy, so it stays
    // usable after the question's list has changed.
    for (const CapturedPhoto& held : m_questions->at(row).photos) {
        if (held.id == photoId)
            return held;
    }
    return std::nullopt;
}

bool PrestartScreenState::photoCanBeAttached() const
{
    // Wider than takesInput(), as it is asked after the camera returns, when the draft state may
    // have changed. It still refuses once the answers are being sent or the draft has been closed.
    return isMounted() && !locked() && !movedOff() && !m_draftClosed && !submitting();
}

QCoro::Task<std::optional<CapturedPhoto>> PrestartScreenState::capturePhoto()
{
    // One capture at a time for the whole screen, not per question. A second request ends quietly
    // without a photo.
    if (m_capturingPhoto)
        co_return std::nullopt;
    QPointer<PrestartScreenState> self(this);
    m_capturingPhoto = true;
    emit inputChanged();
    emit footerChanged();
    std::shared_ptr<PrestartPhotos> photos = sharedPhotos();
    std::optional<CapturedPhoto> photo;
    // The exception is held back until the capturing flag is down again. Thrown on directly, it
    // would leave the screen refusing all further photos.
    std::exception_ptr failure;
    try {
        auto capturing = photos->captureForScreen();
        const PrestartCaptureResult result = co_await capturing;
        photo = result.photo;
        if (self && !result.message.isEmpty())
            emit messageBarRequested(result.message, result.messageMilliseconds);
    } catch (...) {
        failure = std::current_exception();
    }
    // The flag is cleared in both branches; the signals are for a page that is still there.
    if (self && isMounted()) {
        m_capturingPhoto = false;
        emit inputChanged();
        emit footerChanged();
    } else if (self) {
        m_capturingPhoto = false;
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return photo;
}

void PrestartScreenState::takePhoto(int row)
{
    if (takesInput() && m_questions->isValidRow(row))
        attachPhotoTask(row, std::nullopt);
}

void PrestartScreenState::retakePhoto(int row, const QString& photoId)
{
    if (takesInput() && m_questions->isValidRow(row))
        attachPhotoTask(row, photoId);
}

QCoro::Task<> PrestartScreenState::attachPhotoTask(int row, std::optional<QString> replacing)
{
    QPointer<PrestartScreenState> self(this);
    std::shared_ptr<PrestartPhotos> photos = sharedPhotos();
    try {
        auto capturing = capturePhoto();
        const std::optional<CapturedPhoto> photo = co_await capturing;
        if (!photo)
            co_return;
        // The row was tested before the camera opened and the number of rows does not change, but
        // lock, move and submission may have come meanwhile.
        const bool attachable = self && photoCanBeAttached();
        // A replaced photo must still be there; one that went meanwhile takes the new one along.
        const std::optional<CapturedPhoto> old =
            attachable && replacing ? photoOf(row, *replacing) : std::nullopt;
        // Starts with the new photo as the one to give up. Appending clears this and replacing
        // swaps in the old photo, so a photo that found no place is discarded and does not stay
        // behind.
        std::optional<CapturedPhoto> dropped = photo;
        if (attachable && !replacing) {
            editQuestion(row, [&](PrestartQuestion& edited) {
                edited.photos.append(*photo);
                // A photo now exists, so the statement that none can be added is withdrawn with
                // it.
                edited.photoUnavailable = false;
            });
            dropped.reset();
        } else if (old) {
            editQuestion(row, [&](PrestartQuestion& edited) {
                for (CapturedPhoto& held : edited.photos) {
                    // Overwritten in its place, so a retake keeps the position and with it the
                    // number in the photo's label. Retaking Photo 2 of three gives Photo 2 again.
                    if (held.id == old->id)
                        held = *photo;
                }
            });
            dropped = old;
        }
        if (dropped) {
            auto discarding = photos->discard(*dropped);
            co_await discarding;
        }
    } catch (const std::exception& error) {
        vnLog(screenStateTag, QStringLiteral("Photo not attached: ") + QString::fromUtf8(error.what()));
    }
}

void PrestartScreenState::removePhoto(int row, const QString& photoId)
{
    if (!takesInput() || !m_questions->isValidRow(row))
        return;
    removePhotoTask(row, photoId);
}

QCoro::Task<> PrestartScreenState::removePhotoTask(int row, QString photoId)
{
    std::shared_ptr<PrestartPhotos> photos = sharedPhotos();
    // Fetched first, since the edit takes it out of the list and its data is still needed to
    // discard it. An unknown id ends here without an edit.
    const std::optional<CapturedPhoto> removed = photoOf(row, photoId);
    if (!removed)
        co_return;
    editQuestion(row, [&](PrestartQuestion& edited) {
        edited.photos.removeIf([&](const CapturedPhoto& held) { return held.id == photoId; });
    });
    auto discarding = photos->discard(*removed);
    co_await discarding;
}

void PrestartScreenState::setHoursText(const QString& text)
{
    if (text == m_hours || !takesInput())
        return;
    edit([&] { m_hours = text; });
}

void PrestartScreenState::setKilometresText(const QString& text)
{
    if (text == m_kilometres || !takesInput())
        return;
    edit([&] { m_kilometres = text; });
}

void PrestartScreenState::chooseObserver(qint64 observerId)
{
    if (!takesInput())
        return;
    // Zero or less stands for no observer, so the page can clear the choice with the same call.
    const std::optional<qint64> chosen = observerId > 0 ? std::optional<qint64>(observerId) : std::nullopt;
    if (chosen == m_observerId)
        return;
    edit([&] { m_observerId = chosen; });
}

void PrestartScreenState::setDocumentSigned(qint64 documentId, bool isSigned)
{
    // A document can be marked signed just after it has been opened, whereas taking the mark away
    // is possible at any time. A call that would change nothing is ignored.
    if (!takesInput() || (isSigned && !m_openedDocuments.contains(documentId))
        || m_signedDocuments.contains(documentId) == isSigned)
        return;
    edit([&] {
        if (isSigned)
            m_signedDocuments.insert(documentId);
        else
            m_signedDocuments.remove(documentId);
    });
}

void PrestartScreenState::openDocument(qint64 documentId)
{
    if (!takesInput())
        return;
    openDocumentTask(documentId);
}

QCoro::Task<> PrestartScreenState::openDocumentTask(qint64 documentId)
{
    QPointer<PrestartScreenState> self(this);
    RouteStack* stack = m_route ? m_route->stack() : nullptr;
    if (!stack || !m_inputs.guide)
        co_return;
    std::optional<CachedDocument> document;
    for (const CachedDocument& listed : m_inputs.guide->documents) {
        // Looked up in the guide, so an id that is not listed there opens nothing.
        if (listed.id == documentId)
            document = listed;
    }
    if (!document)
        co_return;
    try {
        auto viewing = openDocumentViewer(*stack, *document, documentCache(), m_services);
        const bool read = co_await viewing;
        // Closing the viewer without having read the document changes nothing. If the checklist
        // itself closed meanwhile, the result is dropped.
        if (!self || !read || !isMounted())
            co_return;
        // Reading counts as opened and signed in one step. Both sets must change together, for a
        // resumed draft accepts a signature just for an opened document.
        edit([&] {
            m_openedDocuments.insert(documentId);
            m_signedDocuments.insert(documentId);
        });
    } catch (const std::exception& error) {
        vnLog(screenStateTag, QStringLiteral("Document not opened: ") + QString::fromUtf8(error.what()));
    }
}

void PrestartScreenState::openHistory()
{
    // The flag admits one history page at a time. Behind the lock it stays shut, because the
    // history belongs to the person who is away.
    if (m_historyOpen || !isMounted() || locked() || movedOff())
        return;
    auto opening = openHistoryTask();
    // Letting go of the task object does not stop a QCoro coroutine; it runs on and resets the
    // flag itself when the history closes.
    Q_UNUSED(opening)
}

QCoro::Task<> PrestartScreenState::openHistoryTask()
{
    QPointer<PrestartScreenState> self(this);
    RouteStack* stack = m_route ? m_route->stack() : nullptr;
    if (!stack)
        co_return;
    PrestartHistoryInputs inputs;
    inputs.assetCache = m_inputs.cache;
    inputs.queue = m_inputs.queue;
    // A pre-start is already under way here, so the history must not offer to begin another.
    inputs.allowStartNew = false;
    inputs.assetId = m_inputs.asset.id;
    inputs.title = m_inputs.asset.name;
    inputs.loadAssetHistory = m_services.loadAssetHistory;
    m_historyOpen = true;
    emit historyOpenChanged();
    try {
        auto history = openPrestartHistory(*stack, std::move(inputs), m_services);
        co_await history;
    } catch (const std::exception& error) {
        vnLog(screenStateTag, QStringLiteral("History not opened: ") + QString::fromUtf8(error.what()));
    }
    // Reached after a failure as well, so m_historyOpen comes down again and the history can be
    // opened once more.
    if (!self)
        co_return;
    m_historyOpen = false;
    emit historyOpenChanged();
}

void PrestartScreenState::clearSignature()
{
    m_signature->clear();
}

// ---- meters, observer, documents, footer -----------------------------------------------------

ChecklistRequirementInputs PrestartScreenState::requirementInputs() const
{
    // A fresh snapshot for each question asked of the rules, so those functions need no access to
    // the screen and cannot see a half-finished state. Whatever affects the footer has to be
    // copied here.
    ChecklistRequirementInputs in;
    in.questions = m_questions->questions();
    in.guide = m_internals->demands;
    in.cachedHourMeter = m_inputs.asset.hourMeter;
    in.cachedMeters = m_inputs.asset.meters;
    in.hoursText = m_hours;
    in.kilometresText = m_kilometres;
    in.observerId = m_observerId;
    in.openedDocuments = m_openedDocuments;
    in.signedDocuments = m_signedDocuments;
    in.signatureEmpty = m_signature->isEmpty();
    in.draftHeldElsewhere = m_draftHeldElsewhere;
    in.draftsLoading = m_draftsLoading;
    in.pendingDraft = m_pendingDraft.has_value();
    in.resuming = m_resuming;
    in.mustClose = mustClose();
    in.capturingPhoto = m_capturingPhoto;
    // Without a submitter these fields keep their initial values, and asking for the footer does
    // not create one.
    if (const ChecklistSubmitter* submitter = m_internals->submitter.get()) {
        in.submitting = submitter->submitting();
        in.submitWhenReady = submitter->submitWhenReady();
        in.canRetry = submitter->canRetry();
        in.onlinePayload = submitter->frozen();
    }
    if (const OnlinePrestartController* online = controller())
        in.online = ChecklistOnlineReadiness::of(*online);
    return in;
}

bool PrestartScreenState::showMeters() const
{
    return checklist_requirements::showMeters(requirementInputs());
}

bool PrestartScreenState::showHours() const
{
    return checklist_requirements::showHours(requirementInputs());
}

bool PrestartScreenState::showKilometres() const
{
    return checklist_requirements::showKilometres(requirementInputs());
}

QString PrestartScreenState::hoursLabel() const
{
    return checklist_requirements::hoursRequired(requirementInputs()) ? QStringLiteral("Hours (required)")
                                                                      : QStringLiteral("Hours");
}

QString PrestartScreenState::kilometresLabel() const
{
    return checklist_requirements::kilometresRequired(requirementInputs()) ? QStringLiteral("Kilometres (required)")
                                                                           : QStringLiteral("Kilometres");
}

QString PrestartScreenState::hoursLastRecorded() const
{
    const std::optional<double> cached = checklist_requirements::cachedHours(requirementInputs());
    // The unit is added just when there is a value, so an asset never read shows an empty line
    // instead of a zero.
    return cached ? QStringLiteral("Last recorded: ") + checklist_requirements::formatMeter(*cached)
                        + QStringLiteral(" h")
                  : QString();
}

QString PrestartScreenState::kilometresLastRecorded() const
{
    const std::optional<double> cached = checklist_requirements::cachedKilometres(requirementInputs());
    return cached ? QStringLiteral("Last recorded: ") + checklist_requirements::formatMeter(*cached)
                        + QStringLiteral(" km")
                  : QString();
}

QString PrestartScreenState::metersWarning() const
{
    // Just a warning text: a lower reading is shown to the operator and this method does not block
    // anything.
    if (!checklist_requirements::metersLookBackwards(requirementInputs()))
        return {};
    return QStringLiteral("That is lower than the last reading ") + m_services.brandName
        + QStringLiteral(" has. Check it, then carry on if it is right — a replaced meter does read lower.");
}

bool PrestartScreenState::needsObserver() const
{
    return m_internals->demands.nominateObserver;
}

QVariantList PrestartScreenState::observerChoices() const
{
    QVariantList choices;
    for (const CachedObserver& observer : m_observers) {
        const QString name = observer.name.trimmed();
        choices.append(QVariantMap{
            {QStringLiteral("id"), observer.id},
            {QStringLiteral("label"),
             name.isEmpty() ? QStringLiteral("Operator ") + QString::number(observer.id) : observer.name},
        });
    }
    return choices;
}

bool PrestartScreenState::hasDocuments() const
{
    return !m_internals->demands.documents.isEmpty();
}

QVariantList PrestartScreenState::documents() const
{
    QVariantList rows;
    for (const ChecklistDocument& document : m_internals->demands.documents) {
        rows.append(QVariantMap{
            {QStringLiteral("id"), document.id},
            {QStringLiteral("label"), document.label()},
            {QStringLiteral("opened"), m_openedDocuments.contains(document.id)},
            {QStringLiteral("signed"), m_signedDocuments.contains(document.id)},
            {QStringLiteral("required"), document.required},
        });
    }
    return rows;
}

bool PrestartScreenState::signatureRequired() const
{
    return m_internals->demands.signatureRequired;
}

bool PrestartScreenState::allAnswered() const
{
    return checklist_requirements::allAnswered(m_questions->questions());
}

PrestartOutcome PrestartScreenState::outcome() const
{
    return checklist_requirements::outcome(m_questions->questions());
}

QString PrestartScreenState::outcomeLabel() const
{
    // The outcome is kept back until the last question is answered, because one more No could
    // still change it. The colour below follows the same rule with an invalid colour.
    return allAnswered() ? prestartOutcomeLabel(outcome()) : QString();
}

QColor PrestartScreenState::outcomeColour() const
{
    return allAnswered() ? prestartOutcomeColour(outcome()) : QColor();
}

QString PrestartScreenState::blockedReason() const
{
    return checklist_requirements::blockedReason(requirementInputs()).value_or(QString());
}

bool PrestartScreenState::canSubmit() const
{
    return checklist_requirements::canSubmit(requirementInputs());
}

QString PrestartScreenState::submitLabel() const
{
    return checklist_requirements::footerButtonLabel(requirementInputs());
}

QColor PrestartScreenState::submitColour() const
{
    return checklist_requirements::footerButtonColour(requirementInputs(), QColor());
}

bool PrestartScreenState::reconnectShown() const
{
    return checklist_requirements::showReconnect(requirementInputs());
}

bool PrestartScreenState::submitting() const
{
    // Like its neighbours, it answers false as long as no submitter exists, since nothing can have
    // been sent yet.
    return m_internals->submitter && m_internals->submitter->submitting();
}

bool PrestartScreenState::sendingOnline() const
{
    return m_internals->submitter && m_internals->submitter->sendingOnline();
}

bool PrestartScreenState::frozen() const
{
    return m_internals->submitter && m_internals->submitter->frozen();
}

bool PrestartScreenState::staged() const
{
    return m_internals->submitter && m_internals->submitter->staged();
}

bool PrestartScreenState::mustClose() const
{
    // Two causes can end the checklist for good: a resumed draft that went stale, and a verdict of
    // the submitter.
    return m_internals->staleMustClose || (m_internals->submitter && m_internals->submitter->mustClose());
}

void PrestartScreenState::submit()
{
    if (!isMounted())
        return;
    submitter().submit();
}

void PrestartScreenState::reconnect()
{
    if (OnlinePrestartController* online = controller(); online && isMounted())
        online->reconnect();
}

void PrestartScreenState::closeChecklist()
{
    if (isMounted())
        close(std::nullopt);
}

ChecklistSubmitter& PrestartScreenState::submitter()
{
    // Created once and kept until the screen is destroyed. All groups that read the submitter's
    // state are announced on its signal, since it reports changes without saying which.
    if (!m_internals->submitter) {
        m_internals->submitter = std::make_unique<ChecklistSubmitter>(*this);
        connect(m_internals->submitter.get(), &ChecklistSubmitter::changed, this, [this] {
            emit bannersChanged();
            emit inputChanged();
            emit footerChanged();
            emit draftChanged();
        });
    }
    return *m_internals->submitter;
}

// ---- drafts ----------------------------------------------------------------------------------

PrestartScreenScopeInputs PrestartScreenState::scopeInputs() const
{
    // A value copy, apart from the session and cache pointers and the guarded controller. It can
    // be used in a coroutine that goes on after the screen.
    PrestartScreenScopeInputs in;
    in.session = &session();
    in.cache = m_inputs.cache;
    in.controller = m_inputs.onlineController;
    in.online = m_inputs.onlineController != nullptr;
    in.kioskOperator = m_inputs.kioskOperator;
    in.assetId = m_inputs.asset.id;
    in.guide = m_inputs.guide;
    in.usesDefaults = usesDefaultQuestions();
    in.takingOver = m_inputs.takingOver;
    in.repeatUse = m_inputs.repeatUse;
    in.guideVersion = m_internals->guideVersion;
    in.origin = controllerOrigin();
    return in;
}

QCoro::Task<std::optional<PrestartDraftScope>> PrestartScreenState::verifiedDraftScope(bool refresh)
{
    QPointer<PrestartScreenState> self(this);
    auto building = screenStateBuildScope(scopeInputs(), refresh);
    std::optional<PrestartDraftScope> scope = co_await building;
    // Lock and move are tested once more after the wait. Callers that must tell a lock from a real
    // mismatch, as writeDraft() does, ask locked() and movedOff() themselves.
    if (!self || locked() || movedOff())
        co_return std::nullopt;
    co_return scope;
}

bool PrestartScreenState::asksTheSame(const OnlinePrestartPreparation& preparation) const
{
    return screenStateAsksTheSame(m_inputs.guide, usesDefaultQuestions(), preparation);
}

QString PrestartScreenState::guideVersion() const
{
    return m_internals->guideVersion;
}

void PrestartScreenState::setDraftMessage(std::optional<QString> text)
{
    m_draftMessage = std::move(text);
}

void PrestartScreenState::retryDraft()
{
    if (!isMounted())
        return;
    // What a retry means depends on what failed. An unread or occupied draft is loaded again, a
    // failed save is repeated, and a draft that could not be resumed is resumed again.
    if (m_draftReadFailed || m_draftHeldElsewhere) {
        // A load that has not finished yet is left to run; two at once would both try to claim the
        // draft.
        if (m_internals->draftLoad && !m_internals->draftLoad->isSettled())
            return;
        m_draftsLoading = true;
        emit draftChanged();
        OneShot<> loaded;
        m_internals->draftLoad = loaded;
        loadDraft(loaded);
    } else if (!m_pendingDraft) {
        scheduleDraftSave();
    } else {
        resumeDraft();
    }
}

QCoro::Task<> PrestartScreenState::loadDraft(OneShot<> done)
{
    QPointer<PrestartScreenState> self(this);
    // Held in locals, because the store and the owner mark are still needed to give a claim back
    // when the screen has gone.
    std::shared_ptr<PrestartDraftStore> store = m_internals->drafts;
    std::shared_ptr<char> owner = m_internals->draftOwner;
    try {
        // The remaining case from open(): offline and without a kiosk operator, the owner of the
        // history is the account in the cache.
        if (!controller() && !m_inputs.kioskOperator && m_inputs.cache) {
            auto reading = m_inputs.cache->meta();
            const std::optional<SyncMetaRow> meta = co_await reading;
            if (!self) {
                done.set();
                co_return;
            }
            if (meta)
                captureHistoryOwner(meta->websiteUserId, configuredOrigin());
        }
        auto building = verifiedDraftScope(false);
        const std::optional<PrestartDraftScope> scope = co_await building;
        if (!self) {
            done.set();
            co_return;
        }
        // Without a scope nothing is claimed and m_draftScope stays empty, which switches autosave
        // off for this screen. The checklist itself can still be filled in.
        if (scope) {
            captureHistoryOwner(scope->operatorId(), scope->origin());
            auto claiming = store->claim(*scope, owner.get());
            const bool claimed = co_await claiming;
            if (!self || !isMounted()) {
                // The claim came too late. It is returned here unless the screen still exists with
                // a scope set, for then the finishing task started by dispose() returns it.
                if (claimed && !(self && m_draftScope))
                    screenStateRelease(store, *scope, owner);
                done.set();
                co_return;
            }
            // One checklist at a time may write a draft. Input stays blocked until a retry gets
            // the claim.
            if (!claimed) {
                m_draftHeldElsewhere = true;
                setDraftMessage(heldElsewhereMessage);
            } else {
                // Set before the draft is read: if reading fails, the claim is still released at
                // the end, and the operator can be offered to discard the unreadable draft.
                m_draftScope = *scope;
                m_draftHeldElsewhere = false;
                // Clears just the messages that this successful claim has answered; any other
                // message stays.
                if (m_draftMessage == heldElsewhereMessage || m_draftMessage == readFailedMessage)
                    setDraftMessage(std::nullopt);
                auto loading = store->load(*scope);
                std::optional<PrestartDraft> saved = co_await loading;
                if (!self) {
                    done.set();
                    co_return;
                }
                if (saved && m_inputs.queue && m_inputs.queue->containsSubmission(saved->submissionUuid)) {
                    // Completed before the app stopped: the queue has it, so the draft goes quietly.
                    auto discarding = store->discard(*scope);
                    co_await discarding;
                } else if (!movedOff()) {
                    // May be empty, which means there was no saved draft. With one, input stays
                    // blocked until it is resumed or removed.
                    m_pendingDraft = std::move(saved);
                    m_draftReadFailed = false;
                }
            }
        }
    } catch (const std::exception& error) {
        vnLog(screenStateTag, QStringLiteral("Drafts not read: ") + QString::fromUtf8(error.what()));
        if (self) {
            // Stops autosave as well, so an unreadable draft is not overwritten before the
            // operator has chosen to retry or discard.
            m_draftReadFailed = true;
            setDraftMessage(readFailedMessage);
        }
    }
    if (self && isMounted()) {
        m_draftsLoading = false;
        emit draftChanged();
        emit inputChanged();
        emit footerChanged();
    }
    // Each way out has to set this, including the early returns above; waitForDraftsLoaded() would
    // otherwise never return.
    done.set();
}

bool PrestartScreenState::hasDraftInputs() const
{
    for (const PrestartQuestion& question : m_questions->questions()) {
        // An answer is not needed: a note, a photo or the no-photo mark alone is worth keeping.
        // The signature is left out, as it is not stored in a draft.
        if (question.answer || !question.photos.isEmpty() || question.photoUnavailable
            || !question.description.isEmpty())
            return true;
    }
    return !m_hours.isEmpty() || !m_kilometres.isEmpty() || m_observerId || !m_openedDocuments.isEmpty()
        || !m_signedDocuments.isEmpty();
}

PrestartDraft PrestartScreenState::captureDraft() const
{
    PrestartDraft draft;
    // Stored in UTC and turned into local time just for display, so a change of time zone does not
    // shift it.
    draft.savedAt = QDateTime::fromMSecsSinceEpoch(m_services.clockOrSystem().nowMs(), QTimeZone::utc());
    // The id of the coming submission travels with the draft. loadDraft() can thereby recognise a
    // draft whose submission is already in the queue.
    draft.submissionUuid = m_clientUuid;
    const QList<PrestartQuestion>& questions = m_questions->questions();
    draft.answers.reserve(questions.size());
    for (int row = 0; row < questions.size(); ++row) {
        const PrestartQuestion& question = questions.at(row);
        PrestartDraftAnswer answer;
        // Answers are stored under their key and not their row, so a shuffled checklist finds them
        // again.
        answer.key = m_questions->keyAt(row);
        answer.answer = question.answer;
        answer.stillOperates = question.stillOperational;
        answer.description = question.description;
        answer.imageUnavailable = question.photoUnavailable;
        // The draft keeps the id and the path, not the picture. The file therefore has to exist
        // until the draft is resumed or dropped.
        for (const CapturedPhoto& photo : question.photos)
            answer.photos.append(PrestartDraftPhoto{photo.id, photo.file});
        draft.answers.append(std::move(answer));
    }
    draft.hours = m_hours;
    draft.kilometres = m_kilometres;
    draft.observerId = m_observerId;
    draft.openedDocuments = m_openedDocuments;
    draft.signedDocuments = m_signedDocuments;
    return draft;
}

void PrestartScreenState::scheduleDraftSave()
{
    // Each of these means that a write could destroy something or has no target: a closed draft,
    // one being read or resumed, one still waiting for a decision, or a submission under way.
    if (m_draftClosed || m_resuming || m_draftReadFailed || m_draftsLoading || m_pendingDraft || !m_draftScope
        || submitting())
        return;
    if (locked() || movedOff() || !hasDraftInputs())
        return;
    // Set even while a write is running. The running loop sees it and makes another pass, so a
    // burst of edits does not start parallel writes.
    m_draftDirty = true;
    if (!m_draftWriting) {
        OneShot<> written;
        m_internals->draftWrite = written;
        writeDraft(written);
    }
    emit draftChanged();
}

QCoro::Task<> PrestartScreenState::writeDraft(OneShot<> done)
{
    QPointer<PrestartScreenState> self(this);
    std::shared_ptr<PrestartDraftStore> store = m_internals->drafts;
    std::shared_ptr<int> generations = m_internals->draftGeneration;
    m_draftWriting = true;
    // Goes on until no change is open. If hours change from 12 to 120 while 12 is being saved, the
    // flag is set again and a second pass saves 120.
    while (self && m_draftDirty && !m_draftClosed) {
        // Cleared before the capture and not after the save; an edit during the waits would
        // otherwise be forgotten.
        m_draftDirty = false;
        const int generation = *generations;
        // Taken before the first wait, so the draft shows one moment and not a mixture of edits.
        const PrestartDraft draft = captureDraft();
        try {
            auto building = verifiedDraftScope(false);
            const std::optional<PrestartDraftScope> scope = co_await building;
            if (!self)
                break;
            if (!scope && (locked() || movedOff())) {
                // The gate is up: the draft is kept as it was and this change waits for the unlock.
                m_draftDirty = true;
                break;
            }
            // Saved just if nothing discarded the draft during the wait and the rebuilt scope
            // still matches the claimed one.
            if (generation == *generations && scope && m_draftScope && screenStateSameScope(*scope, *m_draftScope)) {
                const PrestartDraftScope target = *m_draftScope;
                auto saving = store->save(target, draft);
                co_await saving;
                // The save itself may have crossed a discard; its time is then not shown as if a
                // draft were there.
                if (self && isMounted() && generation == *generations) {
                    m_draftSavedAt = draft.savedAt;
                    setDraftMessage(std::nullopt);
                    emit draftChanged();
                }
                continue;
            }
            if (isMounted() && generation == *generations) {
                // The checklist or the account is no longer the one the draft belongs to. Autosave
                // stops for the rest of this screen, and the entries remain in memory.
                m_draftClosed = true;
                setDraftMessage(scopeChangedMessage);
            }
            break;
        } catch (const std::exception& error) {
            vnLog(screenStateTag, QStringLiteral("Draft not saved: ") + QString::fromUtf8(error.what()));
            if (self && isMounted())
                setDraftMessage(writeFailedMessage);
            // No automatic repeat, as the next try would probably fail the same way. The next edit
            // or retryDraft() starts a new loop.
            break;
        }
    }
    if (self) {
        // Cleared before the signal below and before waiters are woken, so both find the writer
        // idle.
        m_draftWriting = false;
        emit draftChanged();
    }
    done.set();
}

QCoro::Task<> PrestartScreenState::waitForDraftWrite()
{
    if (m_internals->draftWrite) {
        // A copy, since a new loop may replace the member during the wait. It covers the write
        // running now, not those started later.
        const OneShot<> running = *m_internals->draftWrite;
        co_await running;
    }
}

QCoro::Task<> PrestartScreenState::waitForDraftsLoaded()
{
    if (m_internals->draftLoad) {
        const OneShot<> loading = *m_internals->draftLoad;
        co_await loading;
    }
}

QCoro::Task<> PrestartScreenState::waitForResume()
{
    if (m_internals->resume) {
        const OneShot<> resuming = *m_internals->resume;
        co_await resuming;
    }
}

void PrestartScreenState::resumeDraft()
{
    // Needs a waiting draft and a claimed scope, which the task below reads without testing again.
    if (!m_pendingDraft || !m_draftScope || m_resuming || !isMounted())
        return;
    OneShot<> done;
    m_internals->resume = done;
    resumeDraftTask(done);
}

QCoro::Task<> PrestartScreenState::resumeDraftTask(OneShot<> done)
{
    QPointer<PrestartScreenState> self(this);
    m_resuming = true;
    emit draftChanged();
    emit footerChanged();
    std::shared_ptr<PrestartPhotos> photos = sharedPhotos();
    // Copied, because the member can be reset while the photos are being stored.
    const PrestartDraft draft = *m_pendingDraft;
    const PrestartDraftScope kept = *m_draftScope;
    // Lists each stored photo, so a resume that fails halfway can give all of them back.
    QList<CapturedPhoto> copies;
    QHash<int, QList<CapturedPhoto>> copiesByRow;
    bool handedOver = false;
    try {
        // Online, the platform is asked first: a draft should not come back for a pre-start that
        // has been started or changed elsewhere.
        auto building = verifiedDraftScope(isOnline());
        const std::optional<PrestartDraftScope> scope = co_await building;
        if (!self)
            throw ScreenStateRefusal(resumeFailedMessage);
        if (!scope || !screenStateSameScope(*scope, kept))
            throw ScreenStateRefusal(resumeMismatchMessage);
        QHash<QString, PrestartDraftAnswer> byKey;
        for (const PrestartDraftAnswer& answer : draft.answers)
            byKey.insert(answer.key, answer);
        const int rows = m_questions->rowCount();
        for (int row = 0; row < rows; ++row) {
            // Questions the draft does not know keep their state, and drafted answers whose
            // question is gone are passed over.
            const auto drafted = byKey.constFind(m_questions->keyAt(row));
            if (drafted == byKey.cend())
                continue;
            for (const PrestartDraftPhoto& photo : drafted->photos) {
                // The screen works with new copies and leaves the draft's own files alone, so the
                // saved draft stays whole if this resume is given up.
                auto storing = photos->store(photo.path);
                const CapturedPhoto copy = co_await storing;
                copies.append(copy);
                copiesByRow[row].append(copy);
                if (!self)
                    throw ScreenStateRefusal(resumeFailedMessage);
            }
        }
        // Everything that waits is done by now. From here to the end of the block nothing is
        // awaited, so the draft is taken over as a whole or not at all. Behind the lock it stays
        // pending.
        if (self && isMounted() && !locked() && !movedOff()) {
            m_questions->editAll([&](PrestartQuestion& question, int row) {
                const auto drafted = byKey.constFind(m_questions->keyAt(row));
                if (drafted == byKey.cend())
                    return false;
                question.answer = drafted->answer;
                // A stored draft cannot give an answer the question does not offer.
                question.stillOperational =
                    drafted->answer == false && question.noStillOperates && drafted->stillOperates;
                question.description = drafted->description;
                question.photoUnavailable = drafted->imageUnavailable;
                question.photos = copiesByRow.value(row);
                return true;
            });
            for (const ChecklistDocument& document : m_internals->demands.documents) {
                // Just documents the guide still lists are taken over; ids of removed ones are
                // dropped.
                if (draft.openedDocuments.contains(document.id))
                    m_openedDocuments.insert(document.id);
            }
            for (const qint64 id : draft.signedDocuments) {
                // Signed counts just together with opened, the same rule as in
                // setDocumentSigned().
                if (m_openedDocuments.contains(id))
                    m_signedDocuments.insert(id);
            }
            m_hours = draft.hours;
            m_kilometres = draft.kilometres;
            // An observer who is no longer in the list is not taken over, so the operator has to
            // choose again instead of sending an id that was not on offer.
            const bool knownObserver =
                draft.observerId && std::any_of(m_observers.cbegin(), m_observers.cend(),
                                                [&](const CachedObserver& o) { return o.id == *draft.observerId; });
            if (knownObserver)
                m_observerId = draft.observerId;
            // A draft holds no strokes, and whatever was drawn before did not belong to these
            // answers, so it has to be signed again.
            m_signature->clear();
            // The draft's id replaces the one made at construction, so resuming and sending stays
            // one submission and can be recognised as such in the queue.
            m_clientUuid = draft.submissionUuid;
            m_pendingDraft.reset();
            m_resumed = true;
            m_draftSavedAt = draft.savedAt;
            setDraftMessage(std::nullopt);
            // From here the copies belong to the questions and must not be discarded below.
            handedOver = true;
        }
    } catch (const ScreenStateRefusal& refusal) {
        if (self)
            setDraftMessage(refusal.sentence());
    } catch (const std::exception& error) {
        vnLog(screenStateTag, QStringLiteral("Draft not resumed: ") + QString::fromUtf8(error.what()));
        if (self)
            setDraftMessage(resumeFailedMessage);
    }
    if (!handedOver) {
        for (const CapturedPhoto& copy : std::as_const(copies)) {
            auto discarding = photos->discard(copy);
            co_await discarding;
        }
    }
    // Runs after success and failure alike: input was blocked by m_resuming and is released here.
    // On failure the draft is still pending and can be tried again.
    if (self) {
        m_resuming = false;
        emit answersChanged();
        emit metersChanged();
        emit observerChanged();
        emit documentsChanged();
        emit draftChanged();
        emit inputChanged();
        emit footerChanged();
    }
    done.set();
}

void PrestartScreenState::removeSavedDraft()
{
    if (!m_draftScope || !isMounted() || m_resuming)
        return;
    removeSavedDraftTask();
}

QCoro::Task<> PrestartScreenState::removeSavedDraftTask()
{
    QPointer<PrestartScreenState> self(this);
    // Raised before the wait, so a write under way neither starts its save nor reports one as
    // successful afterwards.
    ++*m_internals->draftGeneration;
    m_draftDirty = false;
    std::shared_ptr<PrestartDraftStore> store = m_internals->drafts;
    const PrestartDraftScope scope = *m_draftScope;
    try {
        auto discarding = store->discard(scope);
        co_await discarding;
        if (!self)
            co_return;
        // Unlike discardDraft(), this leaves m_draftClosed alone: the operator goes on with the
        // checklist, and the next edit is saved as a new draft.
        m_pendingDraft.reset();
        m_draftSavedAt.reset();
        setDraftMessage(std::nullopt);
        m_draftReadFailed = false;
    } catch (const std::exception& error) {
        vnLog(screenStateTag, QStringLiteral("Draft not discarded: ") + QString::fromUtf8(error.what()));
        if (!self)
            co_return;
        // The pending draft is kept when removal fails, so the notice still shows what is on the
        // device and the removal can be repeated.
        setDraftMessage(discardFailedMessage);
    }
    emit draftChanged();
    emit inputChanged();
    emit footerChanged();
}

void PrestartScreenState::discardDraft()
{
    // A staged online submission may already be on its way, so its draft and photos must stay.
    if (isOnline() && staged())
        return;
    // Closed for good before the deletion starts, so no autosave can write the draft again behind
    // it.
    m_draftClosed = true;
    ++*m_internals->draftGeneration;
    m_draftDirty = false;
    if (m_draftScope)
        screenStateDeleteDraft(m_internals->drafts, *m_draftScope);
    QList<CapturedPhoto> dropped;
    m_questions->editAll([&](PrestartQuestion& question, int) {
        // Rows without photos return false and are not signalled. The others give their photos to
        // the list first, because clearing would lose what is needed to discard them.
        if (question.photos.isEmpty())
            return false;
        dropped.append(question.photos);
        question.photos.clear();
        return true;
    });
    if (!dropped.isEmpty())
        screenStateDropPhotos(sharedPhotos(), dropped);
    emit draftChanged();
}

void PrestartScreenState::checkStaleDraft()
{
    OnlinePrestartController* online = controller();
    if (!online || m_draftClosed || !m_draftScope || !online->state())
        return;
    const std::optional<QString>& status = online->state()->preStartStatus;
    // These values end the draft; any other status, or none, leaves it as it is.
    if (!status || (*status != QLatin1String("1") && *status != QLatin1String("2") && *status != QLatin1String("3")))
        return;
    m_draftClosed = true;
    ++*m_internals->draftGeneration;
    m_draftDirty = false;
    m_pendingDraft.reset();
    m_draftSavedAt.reset();
    screenStateDeleteDraft(m_internals->drafts, *m_draftScope);
    // Answers that came from the resumed draft were meant for a pre-start that has moved on, so
    // the checklist must close. One filled in afresh loses just its draft here.
    if (m_resumed && !frozen())
        m_internals->staleMustClose = true;
    emit draftChanged();
    emit bannersChanged();
    emit footerChanged();
}

// ---- the draft notice ------------------------------------------------------------------------

bool PrestartScreenState::draftNoticeShown() const
{
    return m_draftsLoading || m_draftWriting || m_draftDirty || m_pendingDraft || m_draftSavedAt || m_draftMessage;
}

QString PrestartScreenState::draftSavedLine() const
{
    // A draft waiting to be resumed has a line of its own. After that, open changes go before the
    // time of the last save, which would be out of date.
    if (m_pendingDraft)
        return {};
    if (m_draftWriting || m_draftDirty)
        return QStringLiteral("Saving draft on this device…");
    if (!m_draftSavedAt)
        return {};
    QString line = QStringLiteral("Draft saved on this device · ") + m_draftSavedAt->toLocalTime().toString(QStringLiteral("HH:mm"));
    // Resuming cleared the signature, so the line says so where one is demanded.
    if (m_resumed && signatureRequired())
        line += QStringLiteral(" · Sign again before completing");
    return line;
}

QString PrestartScreenState::draftPendingLine() const
{
    if (!m_pendingDraft)
        return {};
    return QStringLiteral("Saved draft · ")
        + m_pendingDraft->savedAt.toLocalTime().toString(QStringLiteral("d/M/yyyy HH:mm"));
}

bool PrestartScreenState::draftMessageOffersDiscard() const
{
    // Offered just when a draft could be claimed but not read. Without a scope there would be
    // nothing that could be discarded.
    return m_draftMessage && m_draftReadFailed && m_draftScope;
}

// ---- the submission's host -------------------------------------------------------------------

const QList<PrestartQuestion>& PrestartScreenState::screenQuestions() const
{
    return m_questions->questions();
}

QCoro::Task<> PrestartScreenState::closeDraftAfterRecording()
{
    // The flags are set before the wait, so no autosave slips in while the store is deleting.
    // Photos are left alone here, unlike in discardDraft(), because the recorded pre-start refers
    // to them.
    m_draftClosed = true;
    ++*m_internals->draftGeneration;
    m_draftDirty = false;
    if (!m_draftScope)
        co_return;
    std::shared_ptr<PrestartDraftStore> store = m_internals->drafts;
    const PrestartDraftScope scope = *m_draftScope;
    auto discarding = store->discard(scope);
    co_await discarding;
}

void PrestartScreenState::replaceWithResult(PrestartOutcome recorded)
{
    m_recordedOutcome = recorded;
    Route* shown = m_route;
    if (shown && shown->stack()) {
        // Marked as closing before the route is replaced, so a later close() does not act on the
        // page that took its place.
        m_closeRequested = true;
        emit closeRequested();
        replaceWithPrestartResult(*shown, m_inputs.asset, recorded);
        return;
    }
    // Without a route there is nothing to replace, so the checklist closes without an exit.
    close(std::nullopt);
}

void PrestartScreenState::closeChecklist(std::optional<PrestartExit> exit)
{
    close(exit);
}

Route* PrestartScreenState::liveStatusRoute() const
{
    return m_liveStatusRoute;
}

void PrestartScreenState::replaceWithLiveStatus()
{
    Route* shown = m_route;
    if (!shown || !shown->stack() || !m_inputs.onlineController) {
        // Without a stack or a controller the status page cannot be shown; the exit then tells the
        // caller that the pre-start was recorded online.
        close(PrestartExit::onlineRecorded);
        return;
    }
    m_closeRequested = true;
    emit closeRequested();
    OnlinePrestartStatusInputs status;
    status.asset = m_inputs.asset;
    status.controller = m_inputs.onlineController;
    status.kioskOperator = m_inputs.kioskOperator;
    // Remembered because that page still uses the controller: openPrestartScreen() waits for this
    // route to finish before it returns.
    m_liveStatusRoute = replaceWithOnlineStatus(*shown, std::move(status), m_services);
}

QCoro::Task<bool> PrestartScreenState::askPlatformPin(PlatformPinSend send, QString title)
{
    QQuickItem* context = m_route ? m_route->content() : nullptr;
    // The PIN panel needs an item of the page to open over and a kiosk operator to ask. Without
    // either the answer is no, the same as a refused PIN.
    if (!context || !m_inputs.kioskOperator)
        co_return false;
    auto asking = askForPlatformPin(context, std::move(send), m_inputs.asset, *m_inputs.kioskOperator, title);
    const bool accepted = co_await asking;
    co_return accepted;
}

Clock& PrestartScreenState::screenClock() const
{
    return m_services.clockOrSystem();
}

bool PrestartScreenState::updatePreparing() const
{
    return updates().isPreparing();
}

} // namespace vantorel
