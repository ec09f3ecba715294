// The boot screen's pre-start, offline sync, kiosk and handset duties: the two local stores
// opened once, the offline status of the home, background syncs (one in flight at a time),
// the current pre-start of the signed-in person, and what a kiosk screen leaves behind.
#include "boot/boot_screen_state.h"

#include "auth/auth_gate.h"
#include "boot/boot_prestart_account_sync.h"
#include "boot/boot_prestart_history.h"
#include "config.h"
#include "core/clock.h"
#include "core/debug_log.h"
#include "core/validation.h"
#include "kiosk/kiosk_session.h"
#include "kiosk/online_operator_store.h"
#include "kiosk/pin_vault.h"
#include "live_map/client/map_favourites.h"
#include "live_map/sync/map_view_preferences.h"
#include "live_map/sync/map_view_preferences_store.h"
#include "navigation/message_bar_host.h"
#include "navigation/route_stack.h"
#include "platform/secure_store.h"
#include "prestart/api/asset_prestart_history_api.h"
#include "prestart/api/current_prestart_session.h"
#include "prestart/api/handset_identity.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/prestart_link.h"
#include "prestart/queue/outbound_queue.h"
#include "prestart_screens/entry/online_entry_screen.h"
#include "prestart_screens/home/offline_home.h"
#include "prestart_screens/home/prestart_start.h"
#include "ruptela/ruptela_session.h"

#include <QTimer>

namespace vantorel {

namespace {

// A coroutine of its own, so its inputs live in its frame when the home drops the function.
QCoro::Task<std::optional<qint64>> bootOpenHomeHistory(QPointer<BootScreenState> self,
                                                       std::shared_ptr<BootPrestartHistorySource> source,
                                                       BootScreenState::OfflineStores stores)
{
    if (!self || !self->isMounted())
        co_return std::nullopt;
    auto open = self->openCompletedPrestarts(std::move(source), stores);
    co_return co_await open;
}

// Asked at each start from the home, so a home opened before the sync that tells the device the
// platform serves live pre-starts takes the online client once it does, and drops it after.
QCoro::Task<OnlinePrestartApi*> bootLiveOnlineApi(QPointer<BootScreenState> self)
{
    if (!self || !self->isMounted())
        co_return nullptr;
    auto live = self->liveOnlinePrestartApi();
    OnlinePrestartApi* api = co_await live;
    // Tested again because the screen may have been unmounted during the wait; the home then gets
    // null, the same answer as when no live client is available.
    co_return self && self->isMounted() ? api : nullptr;
}

// Takes its inputs by value, so they live in the coroutine's frame. An ended session is answered
// as an ApiResult with an error text rather than an exception, so the history page has words to
// show.
QCoro::Task<ApiResult> bootAssetHistory(QPointer<PrestartSession> session, qint64 assetId)
{
    if (!session) {
        ApiResult ended;
        ended.error = QStringLiteral("The device's pre-start session has ended.");
        co_return ended;
    }
    auto history = session->handsetApi().history(assetId);
    co_return co_await history;
}

} // namespace

// Asks for page 1 of the asset's history and returns its first entry, so "latest" rests on the
// order in which the platform lists them. No verified account, an assetId that does not parse, no
// live client or an empty list give nullopt; a failed request is thrown to the caller.
QCoro::Task<std::optional<Json>> BootScreenState::latestAssetPrestart(QString assetId)
{
    const std::optional<SavedTabsAccount> account = m_account->verifiedAccount();
    const std::optional<qint64> id = validation::parseEntityId(assetId);
    if (!account || !id)
        co_return std::nullopt;
    QPointer<BootScreenState> self(this);
    auto stores = offlineStores();
    co_await stores;
    if (!alive(self))
        co_return std::nullopt;
    auto live = liveOnlinePrestartApi();
    OnlinePrestartApi* api = co_await live;
    if (!alive(self) || !api)
        co_return std::nullopt;
    // The history object borrows the client and is used across the wait below, so it stays a local
    // of this coroutine, whose frame outlives the request.
    AssetPrestartHistoryApi history(*api, *id, account->websiteUserId);
    auto page = history.list(1);
    const Json listed = co_await page;
    const Json* results = listed.is_object() ? jsonMember(listed, "results") : nullptr;
    if (!results || !results->is_array() || results->empty())
        co_return std::nullopt;
    co_return Json(results->front());
}

const QString BootScreenState::currentPrestartViewFailed =
    QStringLiteral("Could not open the asset status. Please try again.");

// ---- the two stores, opened once ----

QCoro::Task<BootScreenState::OfflineStores> BootScreenState::offlineStores()
{
    return m_prestart->stores();
}

// ---- offline status ----

QCoro::Task<> BootScreenState::loadOfflineStatus()
{
    QPointer<BootScreenState> self(this);
    try {
        auto stores = offlineStores();
        const OfflineStores opened = co_await stores;
        if (!alive(self))
            co_return;
        auto metaRead = opened.cache->meta();
        const std::optional<SyncMetaRow> meta = co_await metaRead;
        if (!alive(self))
            co_return;
        auto assetsRead = opened.cache->searchAssets(QString());
        const QList<CachedAsset> assets = co_await assetsRead;
        if (!alive(self))
            co_return;
        // The figures are gathered in a local and stored in one step after the last read, so the
        // home does not draw half-updated counts. If a read throws, the status shown before stays
        // as it was.
        OfflineStatus status;
        status.cachedAssets = int(assets.size());
        status.pending = opened.queue->pendingCount();
        const QueueUiSummary summary = opened.queue->uiSummary();
        status.waiting = summary.waiting;
        status.rejected = summary.rejected;
        status.awaitingConfirmation = summary.awaitingConfirmation;
        if (meta)
            status.lastSyncAt = meta->lastSyncAt;
        m_offlineStatus = status;
        redraw();
    } catch (const std::exception& error) {
        vnLog(logtag::boot, QStringLiteral("offline status unavailable: ") + QString::fromUtf8(error.what()));
    }
}

// ---- syncs ----

QCoro::Task<> BootScreenState::syncInBackground(QString reason)
{
    QPointer<BootScreenState> self(this);
    if (!m_signedIn || m_accountDeleted || m_prestart->syncRunning()) {
        const QString cause = !m_signedIn ? QStringLiteral("not ready")
            : m_accountDeleted            ? QStringLiteral("account deleted")
                                          : QStringLiteral("already running");
        vnLog(logtag::sync, QStringLiteral("%1 skipped (%2)").arg(reason, cause));
        co_return;
    }
    auto use = handsetUse();
    const HandsetUse credential = co_await use;
    if (!alive(self))
        co_return;
    // Having no credential is no reason to stop when a personal one was retired:
    // syncInBackgroundSteps then tries to enrol the person now signed in. Without such a
    // retirement there is nothing to sync with.
    if (credential == HandsetUse::none && !m_prestart->personalCredentialRetired()) {
        vnLog(logtag::sync, QStringLiteral("%1 skipped (not enrolled)").arg(reason));
        co_return;
    }
    // Tested a second time because handsetUse may have suspended. Two calls can both pass the
    // first test; the one that resumes first raises the flag, and the other finds it up here and
    // skips.
    if (m_prestart->syncRunning()) {
        vnLog(logtag::sync, QStringLiteral("%1 skipped (already running)").arg(reason));
        co_return;
    }
    // No wait lies between the test above and this line, so no other call can slip in. The steps
    // turn standard exceptions into log lines, which lets control come back here to lower the
    // flag.
    m_prestart->setSyncRunning(true);
    auto steps = syncInBackgroundSteps(reason);
    co_await steps;
    if (!self)
        co_return;
    m_prestart->setSyncRunning(false);
    if (m_mounted) {
        auto status = loadOfflineStatus();
        co_await status;
    }
}

// The part of a background sync that runs under the syncRunning flag. It reads the credential
// afresh, enrols when there is none, then runs an unforced syncNow; its outcome goes to the log
// under the caller's reason, as in "kiosk-enrolled done".
QCoro::Task<> BootScreenState::syncInBackgroundSteps(QString reason)
{
    QPointer<BootScreenState> self(this);
    try {
        auto use = handsetUse();
        if (co_await use == HandsetUse::none) {
            auto enrolment = enrolForSignedInPerson();
            const bool enrolled = co_await enrolment;
            if (!enrolled) {
                vnLog(logtag::sync, QStringLiteral("%1 skipped (not enrolled)").arg(reason));
                co_return;
            }
        }
        if (!alive(self))
            co_return;
        vnLog(logtag::sync, QStringLiteral("%1 running").arg(reason));
        auto sync = syncNow(false);
        const std::optional<QString> sentence = co_await sync;
        vnLog(logtag::sync,
              sentence ? QStringLiteral("%1 done: %2").arg(reason, *sentence) : QStringLiteral("%1 done").arg(reason));
    } catch (const std::exception& error) {
        vnLog(logtag::sync, QStringLiteral("%1 failed: %2").arg(reason, QString::fromUtf8(error.what())));
    }
}

// Runs or joins a sync, then sets the current pre-start up again whatever the outcome, since the
// sync may have changed the credential or the live client. The result is a sentence for the
// person, or nullopt when there is nothing to tell.
QCoro::Task<std::optional<QString>> BootScreenState::syncNow(bool force)
{
    QPointer<BootScreenState> self(this);
    std::optional<QString> sentence;
    // C++ does not allow co_await inside a catch block, so the exception is kept here, the
    // configuration runs below, and the exception is thrown on afterwards.
    std::exception_ptr failure;
    try {
        // Every caller shares the sync in flight, so two never drain the queue at once.
        auto shared = m_prestart->sharedSync([this, force] { return runSyncNow(force); });
        sentence = co_await shared;
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive(self)) {
        auto configure = configureCurrentPrestart();
        co_await configure;
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return sentence;
}

// One sync round: open the stores, check the credential, start the coordinator, drain a retiring
// credential and renew it if need be, then run the coordinator and turn its report into a
// sentence. Callers go through syncNow, which keeps rounds from overlapping. A nullopt can mean a
// round that could not start as well as one with nothing to report.
QCoro::Task<std::optional<QString>> BootScreenState::runSyncNow(bool force)
{
    QPointer<BootScreenState> self(this);
    auto stores = offlineStores();
    const OfflineStores opened = co_await stores;
    if (!alive(self))
        co_return std::nullopt;
    auto use = handsetUse();
    HandsetUse credential = co_await use;
    if (!alive(self) || credential == HandsetUse::none)
        co_return std::nullopt;
    // A kiosk screen's syncs also fill who may sign in on it.
    PrestartSession::KioskStores kiosk;
    auto kioskRead = m_kiosk->isKiosk();
    if (co_await kioskRead)
        kiosk = PrestartSession::KioskStores{m_pinVault.get(), m_onlineOperators.get()};
    if (!alive(self))
        co_return std::nullopt;
    // The sync and drain are the pre-start data layer's; without them there is no round.
    OfflineCoordinator* coordinator = m_prestart->startCoordinator([this] { return reachability(); }, kiosk);
    if (!coordinator)
        co_return std::nullopt;
    // Held for the whole round: a device forgotten meanwhile must not free what it runs on.
    std::shared_ptr<OfflineCoordinator> held = m_prestart->holdCoordinator();
    // Not read again: as a local it lasts until the coroutine ends, so whichever return is taken
    // also lets go of the mark for this round.
    const std::shared_ptr<void> inFlight = m_prestart->markRound();
    if (credential == HandsetUse::drainOnly) {
        // Receipts the platform already holds are recorded before the retiring credential's
        // drain may give unconfirmed pre-starts up.
        if (Reachability* network = reachability()) {
            auto check = network->check(force);
            const bool reachable = (co_await check).reachable == Reachable::yes;
            if (!self)
                co_return std::nullopt;
            if (reachable) {
                auto reconcile = m_prestart->reconcileOnlineReceipts();
                co_await reconcile;
                if (!self)
                    co_return std::nullopt;
            }
            // A forgotten device ends the coordinator meanwhile.
            held = m_prestart->holdCoordinator();
            // Taken again after the waits. If the device was forgotten during them there is no
            // coordinator left, and the drain below must not start on the old one.
            coordinator = held.get();
            if (!coordinator)
                co_return std::nullopt;
        }
        const QString sentence =
            QStringLiteral("This device can no longer send it: it was saved under an earlier sign-in or set-up, "
                           "which %1 no longer accepts.")
                .arg(appName());
        auto drain = kiosk_handset::drainRetiringCredential(*coordinator, sentence, force,
                                                            m_prestart->handsetIdentity(), *opened.queue);
        // A drain that answers false ends the round, so no new enrolment takes the place of the
        // retiring credential at this point.
        if (!co_await drain)
            co_return std::nullopt;
        if (!alive(self))
            co_return std::nullopt;
        // The drain can change which credential is in use, so it is read again. Traced: drainOnly,
        // a drain that answers true, then none leads to an enrolment; if that is accepted the
        // ordinary round below runs, and if not the call ends with nullopt.
        auto again = handsetUse();
        credential = co_await again;
        if (credential != HandsetUse::full) {
            auto enrolment = enrolForSignedInPerson();
            if (!co_await enrolment)
                co_return std::nullopt;
        }
    }
    // A new sign-in or a forgotten device may have ended the coordinator meanwhile.
    if (!alive(self) || !m_prestart->coordinator())
        co_return std::nullopt;
    // The enrolment above can have changed the coordinator, so the current one is taken and held
    // for the run rather than the one from the start of the round.
    held = m_prestart->holdCoordinator();
    auto round = held->run(force);
    const OfflineReport report = co_await round;
    // Receipts are matched up after a round that reached the platform; offline there would be
    // nobody to ask. A screen that has gone skips this step.
    if (report.reachable == Reachable::yes && alive(self)) {
        auto reconcile = m_prestart->reconcileOnlineReceipts();
        co_await reconcile;
    }
    // The sentences below name the app, which a screen gone meanwhile can no longer tell.
    if (!self)
        co_return std::nullopt;
    // Retirement is tested before the sync's own status, so a retired device gets that sentence
    // even when the report also carries a sync result.
    if (report.retired)
        co_return QStringLiteral("This device has been retired. Saved records are retained on this device.");
    if (!report.sync)
        co_return std::nullopt;
    // The statuses listed here have something to tell the person. Any other one falls to the
    // default and gives nullopt, which syncInBackgroundSteps logs as a plain "done".
    switch (report.sync->status) {
    case SyncStatus::needsEnrolment:
        co_return QStringLiteral("Sign in to %1 again, then retry.").arg(appName());
    case SyncStatus::offline:
        co_return QStringLiteral("No connection. Showing what is already on this device.");
    case SyncStatus::failed:
        co_return report.sync->message;
    default:
        break;
    }
    co_return std::nullopt;
}

// The refresh a person asks for, so its syncs are forced. What it does depends on the credential:
// full syncs at once, drainOnly first sends what the old sign-in left, and none enrols and then
// syncs. The sentence returned is for display; nullopt means there is nothing to say.
QCoro::Task<std::optional<QString>> BootScreenState::refreshOfflineData()
{
    QPointer<BootScreenState> self(this);
    auto stores = offlineStores();
    co_await stores;
    if (!alive(self))
        co_return std::nullopt;
    auto use = handsetUse();
    const HandsetUse credential = co_await use;
    if (credential == HandsetUse::drainOnly) {
        auto sync = syncNow(true);
        const std::optional<QString> sentence = co_await sync;
        // The first sync may have finished the drain. Still drainOnly: the person is told to wait,
        // in the sync's own words if it had some. Now full: a second sync runs under the new
        // credential. Now none: control falls through to the enrolment below.
        auto again = handsetUse();
        const HandsetUse after = co_await again;
        if (after == HandsetUse::drainOnly)
            co_return sentence ? sentence
                               : std::optional<QString>(QStringLiteral(
                                   "Pre-starts saved on this device before you signed in are still being sent. "
                                   "Try again once they have gone."));
        if (after == HandsetUse::full) {
            auto second = syncNow(true);
            co_return co_await second;
        }
    } else if (credential == HandsetUse::full) {
        auto sync = syncNow(true);
        co_return co_await sync;
    }
    auto enrolment = enrol();
    const std::optional<ApiResult> result = co_await enrolment;
    // No result means that the enrolment was not tried to the end: there was no gate, no web
    // credentials, or the account or device changed meanwhile. A refusal, by contrast, arrives as
    // a result and is described below.
    if (!result)
        co_return QStringLiteral("Sign in to %1 first, then open this again.").arg(appName());
    if (result->accepted()) {
        auto sync = syncNow(true);
        co_return co_await sync;
    }
    co_return QStringLiteral("Could not set this device up for offline use. ") + result->describe();
}

// ---- the current pre-start ----

QCoro::Task<> BootScreenState::configureCurrentPrestart()
{
    CurrentPrestartSession* session = m_services.currentPrestart;
    if (!session)
        co_return;
    QPointer<BootScreenState> self(this);
    // Taken before the flags are tested, so even a call that just clears or suspends the session
    // outdates an older call still waiting. Without it, a configuration begun before a sign-out
    // could finish afterwards and fill the session again.
    const Generation::Token generation = m_prestart->beginConfiguration();
    if (!m_currentPrestartEnabled || !m_webSessionReady || !m_signedIn || m_accountDeleted) {
        session->clear();
        co_return;
    }
    // In the background the session is suspended rather than cleared; a later call in the
    // foreground goes through configure and resume again.
    if (!m_foreground) {
        session->suspend();
        co_return;
    }
    try {
        auto use = handsetUse();
        const HandsetUse credential = co_await use;
        if (!alive(self) || !generation.isCurrent())
            co_return;
        // A credential that may only drain counts as none here: the live session needs full use.
        if (credential != HandsetUse::full) {
            session->clear();
            co_return;
        }
        auto stores = offlineStores();
        co_await stores;
        if (!alive(self) || !generation.isCurrent())
            co_return;
        auto tokenRead = m_prestart->handsetIdentity().token();
        const std::optional<QString> token = co_await tokenRead;
        if (!alive(self) || !generation.isCurrent())
            co_return;
        // The online client is handed on only while the platform serves live pre-starts.
        auto live = m_prestart->liveOnlinePrestartApi();
        OnlinePrestartApi* api = co_await live;
        if (!alive(self) || !generation.isCurrent())
            co_return;
        session->configure(api, m_prestart->personFor(token),
                           Json{{"mode", "user"}});
        session->resume();
    } catch (...) {
        // The failure of an outdated call must not clear the session that a newer call has already
        // set up.
        if (alive(self) && generation.isCurrent())
            session->clear();
    }
}

// Lowering the flags comes first: they keep later configureCurrentPrestart calls, such as the one
// at the end of each syncNow, from filling the session again until both are raised.
void BootScreenState::disableCurrentPrestart()
{
    m_currentPrestartEnabled = false;
    m_webSessionReady = false;
    m_prestart->clearConfiguration();
    if (m_services.currentPrestart)
        m_services.currentPrestart->clear();
}

// Opens the review of the pre-start shown in the banner and refreshes the session once the review
// closes. m_viewingCurrentPrestart is raised before the first wait, so a second tap while the
// stores open or the review is up does nothing.
QCoro::Task<> BootScreenState::viewCurrentPrestart()
{
    CurrentPrestartSession* session = m_services.currentPrestart;
    if (m_viewingCurrentPrestart || !session || !session->current() || !session->current()->canOpen)
        co_return;
    if (!m_currentPrestartEnabled)
        co_return;
    QPointer<BootScreenState> self(this);
    QPointer<CurrentPrestartSession> watched(session);
    // A copy, because the session can move to another pre-start or be cleared during the waits,
    // and the review must show the one that was tapped.
    const OnlinePrestartCurrentSession shown = *session->current();
    m_viewingCurrentPrestart = true;
    // Both the asset and the history entry must match. If the banner showed asset 12 with entry 40
    // and now shows asset 12 with entry 41, the old one is not opened.
    const auto stillShown = [&] {
        return alive(self) && m_currentPrestartEnabled && m_foreground && watched && watched->current()
            && watched->current()->assetId == shown.assetId && watched->current()->historyId == shown.historyId;
    };
    bool failed = false;
    try {
        auto stores = offlineStores();
        const OfflineStores opened = co_await stores;
        // If the pre-start changed while the stores opened, the review is skipped without a
        // message; the message bar speaks up after an exception only.
        if (stillShown() && m_services.routes && m_services.network) {
            // The session's own client is preferred; when it holds none, the client of the
            // pre-start layer is used so that the review can still load.
            OnlinePrestartApi* api = watched->api() ? watched->api() : &m_prestart->onlinePrestartApi();
            auto review = openCurrentPrestartReview(*m_services.routes, shown, *api, opened.cache, opened.queue,
                                                    prestartScreenServices());
            co_await review;
        }
    } catch (const std::exception& error) {
        vnLog(logtag::boot, QStringLiteral("current pre-start not shown: ") + QString::fromUtf8(error.what()));
        failed = true;
    }
    if (!self)
        co_return;
    m_viewingCurrentPrestart = false;
    if (failed && m_mounted && m_services.messageBar)
        m_services.messageBar->show(currentPrestartViewFailed, false);
    // What was done in the review can have ended or changed the pre-start, so the banner is read
    // afresh. The session is watched through a QPointer because it may have been destroyed while
    // the review was up.
    if (alive(self) && m_currentPrestartEnabled && watched) {
        auto refresh = watched->refresh();
        co_await refresh;
    }
}

QCoro::Task<> BootScreenState::signOutCurrentPrestart()
{
    CurrentPrestartSession* session = m_services.currentPrestart;
    if (!m_currentPrestartEnabled || !session || !session->canSignOut())
        co_return;
    // Without a PIN: the banner signs out the person's own pre-start; a failure is the caller's.
    auto signOut = session->signOut();
    co_await signOut;
}

// True means the link needs nothing more: the native flow ran, or the account or device changed
// and nothing should open for the old one. False sends the link to the platform's page instead. So
// each test of current() after a wait answers true, while a missing asset, client or credential
// answers false.
QCoro::Task<bool> BootScreenState::openNativePrestart(QUrl link)
{
    const std::optional<PrestartLink> read = PrestartLink::fromUri(link, VantorelConfig::universalLinkHost());
    if (!read)
        co_return false;
    QPointer<BootScreenState> self(this);
    // The start's own still-current check: the account and device the link came under.
    const std::function<bool()> flowCurrent = prestartIsCurrent();
    const quint64 device = m_prestart->deviceGeneration();
    const quint64 session = m_sessionGeneration.value();
    // Compares values noted before the first wait with the present ones. It captures locals by
    // reference, which holds as long as it is called while this coroutine's frame exists.
    auto current = [&] {
        return alive(self) && m_prestart->deviceGeneration() == device && m_sessionGeneration.value() == session
            && !m_accountDeleted;
    };
    auto use = handsetUse();
    HandsetUse credential = co_await use;
    if (!current())
        co_return true;
    if (credential == HandsetUse::drainOnly)
        co_return false;
    // With no credential yet, one refresh tries to enrol and sync, so a link can work on a device
    // that was not set up. Anything short of full use afterwards leaves the link to the page.
    if (credential == HandsetUse::none) {
        auto refresh = refreshOfflineData();
        co_await refresh;
        if (!current())
            co_return true;
        auto again = handsetUse();
        credential = co_await again;
        if (credential != HandsetUse::full)
            co_return false;
    }
    std::optional<CachedAsset> asset;
    OfflineStores opened;
    try {
        auto stores = offlineStores();
        opened = co_await stores;
        if (!current())
            co_return true;
        auto lookup = cachedAssetForLink(*read, *opened.cache, m_prestart->handsetApi(), current);
        asset = co_await lookup;
        if (!current())
            co_return true;
    } catch (const std::exception& error) {
        vnLog(logtag::sync, QStringLiteral("pre-start link not checked: ") + QString::fromUtf8(error.what()));
        co_return false;
    }
    // The native start needs the app's navigator and network; without them the page serves.
    if (!asset || !m_services.routes || !m_services.network)
        co_return false;

    NativePrestartInputs inputs;
    inputs.asset = *asset;
    inputs.assetCache = opened.cache;
    inputs.queue = opened.queue;
    inputs.hasSignal = [self]() -> QCoro::Task<bool> {
        if (!alive(self))
            co_return false;
        auto probe = self->hasSignal();
        co_return co_await probe;
    };
    inputs.accessGeneration = m_accessGeneration.get();
    inputs.isCurrent = flowCurrent;
    inputs.canOpenInductions = true;
    // Runs when a pre-start has been recorded on the device. The sync's task is dropped, so the
    // flow does not wait for the upload, and the reason given here appears in the sync log.
    inputs.onRecorded = [self] {
        if (!alive(self))
            return;
        auto sync = self->syncInBackground(QStringLiteral("prestart-queued"));
        Q_UNUSED(sync)
    };
    // Only while the platform serves live pre-starts; else an asset that is not
    // offline-eligible goes to the platform's page.
    auto live = m_prestart->liveOnlinePrestartApi();
    inputs.onlineApi = co_await live;
    if (!current())
        co_return true;
    inputs.initialTemplateId = read->templateId();
    inputs.takingOver = read->takingOver();
    PrestartFlowContext context;
    context.stack = m_services.routes;
    context.mounted = [self] { return alive(self); };
    PrestartCheck check = PrestartCheck::notSignedIn;
    try {
        auto start = runNativePrestart(std::move(context), std::move(inputs),
                                       prestartScreenServices());
        check = co_await start;
    } catch (const std::exception& error) {
        vnLog(logtag::boot, QStringLiteral("pre-start link not started: ") + QString::fromUtf8(error.what()));
        co_return false;
    }
    if (!alive(self))
        co_return true;
    // Only openOnline hands the link back to the page. The other outcomes mean that the native
    // flow has dealt with it, whether the pre-start went ahead, was refused or the machine had
    // moved.
    switch (check) {
    case PrestartCheck::openOnline:
        co_return false;
    case PrestartCheck::openInductions:
        // On the next turn, once the start's own pages have gone.
        QTimer::singleShot(0, this, [self] {
            if (alive(self))
                self->openWebInductions();
        });
        break;
    case PrestartCheck::notSignedIn:
        // Left to the next turn of the event loop, like the inductions above. The pointer is
        // tested again then, as the screen can go in between; without a start address the lock
        // screen call does nothing.
        QTimer::singleShot(0, this, [self] {
            if (alive(self))
                self->openKioskLockScreen();
        });
        break;
    case PrestartCheck::proceed:
    case PrestartCheck::refused:
    case PrestartCheck::machineMoved:
        break;
    }
    co_return true;
}

void BootScreenState::openOfflinePrestarts()
{
    noteUserNavigation();
    if (m_prestartHomeOpen)
        return;
    if (!m_services.routes || !m_services.network) {
        // Without the app's navigator and network there is no native home: the platform's own
        // list serves, and opening it does what that home's refresh does.
        auto refresh = refreshFromHome();
        Q_UNUSED(refresh)
        openWebPrestarts();
        return;
    }
    auto open = openPrestartHome();
    Q_UNUSED(open)
}

QCoro::Task<> BootScreenState::openPrestartHome()
{
    QPointer<BootScreenState> self(this);
    // Raised before the first wait, so a second tap cannot open another home. The exits below
    // lower it again when the screen still exists; one that missed this would leave the home
    // impossible to open.
    m_prestartHomeOpen = true;
    // Taken before the stores are opened, so an account or device change during that wait already
    // counts as outdated.
    const std::function<bool()> isCurrent = prestartIsCurrent();
    OfflineStores opened;
    try {
        auto stores = offlineStores();
        opened = co_await stores;
    } catch (const std::exception& error) {
        vnLog(logtag::boot, QStringLiteral("pre-start home not opened: ") + QString::fromUtf8(error.what()));
        if (self)
            m_prestartHomeOpen = false;
        co_return;
    }
    if (!alive(self) || !isCurrent() || !m_services.routes) {
        if (self)
            m_prestartHomeOpen = false;
        co_return;
    }
    // The account sync the home follows: the verified account's map preferences engine.
    auto accountSync = std::make_unique<BootPrestartAccountSync>([self]() -> NativePreferencesSync* {
        if (!alive(self))
            return nullptr;
        // The account is looked up at each call rather than once, so the home gets the engine of
        // whoever is verified at that moment, or null when nobody is.
        const std::optional<SavedTabsAccount>& account = self->m_account->verifiedAccount();
        MapSyncEngine* sync = account ? self->m_account->mapSyncFor(account->accountNamespace()) : nullptr;
        return sync ? sync->engine() : nullptr;
    });
    m_prestartAccountSync = accountSync.get();

    OfflineHomeInputs inputs;
    inputs.assetCache = opened.cache;
    inputs.queue = opened.queue;
    inputs.onlineApi = [self] { return bootLiveOnlineApi(self); };
    inputs.hasSignal = [self]() -> QCoro::Task<bool> {
        if (!alive(self))
            co_return false;
        auto probe = self->hasSignal();
        co_return co_await probe;
    };
    inputs.refreshOfflineData = [self]() -> QCoro::Task<std::optional<QString>> {
        // The home may drop this function while the refresh runs: keep the pointer in the frame.
        const QPointer<BootScreenState> owner = self;
        if (!alive(owner))
            co_return std::nullopt;
        auto refresh = owner->refreshOfflineData();
        const std::optional<QString> sentence = co_await refresh;
        // The home's card counts what this refresh brought, even when the pre-start home was
        // closed before it ended.
        if (alive(owner)) {
            auto status = owner->loadOfflineStatus();
            co_await status;
        }
        co_return sentence;
    };
    inputs.openWebPrestart = [self](const CachedAsset& asset) {
        if (alive(self))
            self->openWebPrestart(asset);
    };
    inputs.openWebPrestarts = [self] {
        if (alive(self))
            self->openWebPrestarts();
    };
    inputs.openWebInductions = [self] {
        if (alive(self))
            self->openWebInductions();
    };
    inputs.loadFavouriteAssetIds = [self, isCurrent](qint64 websiteUserId) -> QCoro::Task<QSet<qint64>> {
        if (!alive(self))
            co_return QSet<qint64>();
        auto load = self->loadFavouriteAssetIds(websiteUserId, isCurrent);
        co_return co_await load;
    };
    inputs.accountSync = accountSync.get();
    // One reader of the person's completed pre-starts for this opening of the home.
    const std::shared_ptr<BootPrestartHistorySource> history = newPrestartHistorySource(isCurrent);
    // The function copies the history source and the stores, and passes them by value to
    // bootOpenHomeHistory, so the history keeps its inputs even if the home lets go of this
    // function while it is open.
    inputs.openHistory = [self, history, opened] { return bootOpenHomeHistory(self, history, opened); };
    inputs.isCurrent = isCurrent;
    inputs.accessGeneration = m_accessGeneration.get();
    // Kept until after the catch so that the account sync below is given up on both paths, and
    // m_prestartHomeOpen is lowered after a failure too.
    std::exception_ptr failure;
    try {
        auto home = openOfflineHome(*m_services.routes, std::move(inputs),
                                    prestartScreenServices());
        co_await home;
    } catch (...) {
        failure = std::current_exception();
    }
    // After the home's screen, which goes later too and may still speak to it as it goes.
    accountSync.release()->deleteLater();
    if (!self)
        co_return;
    m_prestartHomeOpen = false;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            vnLog(logtag::boot, QStringLiteral("pre-start home failed: ") + QString::fromUtf8(error.what()));
        }
    }
    if (!alive(self))
        co_return;
    // What the home did shows on the home card and in the current pre-start.
    auto status = loadOfflineStatus();
    co_await status;
    if (!alive(self))
        co_return;
    auto configure = configureCurrentPrestart();
    co_await configure;
}

// Dereferences m_services.network, so callers must have made sure that there is one; the entry
// points to the review, the link and the home test it for this reason.
PrestartScreenServices BootScreenState::prestartScreenServices() const
{
    PrestartScreenServices services = PrestartScreenServices::standard(*m_services.network);
    services.clock = &m_clock;
    services.lifecycle = m_services.lifecycle;
    // Holds the session through a QPointer: a history page that outlives it gets the "session has
    // ended" result of bootAssetHistory instead of a dangling pointer.
    services.loadAssetHistory = [session = QPointer<PrestartSession>(m_prestart.get())](qint64 assetId) {
        return bootAssetHistory(session, assetId);
    };
    return services;
}

// Notes the reset counter and the device generation at the time of the call, so a flow must ask
// for its check when it starts, not later. If the counter is 4 then and raiseAccessGeneration
// makes it 5, this check answers false from then on, even when the same person signs in again.
std::function<bool()> BootScreenState::prestartIsCurrent()
{
    QPointer<BootScreenState> self(this);
    const int access = m_resetCounter;
    const quint64 device = m_prestart->deviceGeneration();
    return [self, access, device] {
        return alive(self) && self->m_resetCounter == access && self->m_prestart->deviceGeneration() == device
            && !self->m_accountDeleted;
    };
}

// Both are needed: the counter outdates the checks made by prestartIsCurrent, while
// m_accessGeneration is the object handed to the home and to the native flow.
void BootScreenState::raiseAccessGeneration()
{
    ++m_resetCounter;
    m_accessGeneration->raise();
}

// Reads the favourites cached on the device and returns their asset ids. The caller's right to
// them is tested before and after the read; when either test fails the set is empty, which looks
// the same as having no favourites.
QCoro::Task<QSet<qint64>> BootScreenState::loadFavouriteAssetIds(qint64 websiteUserId,
                                                                std::function<bool()> isCurrent)
{
    // Refuses an id below 1 before anything is read.
    const MapViewScope scope(QUrl(VantorelConfig::platformOrigin()), websiteUserId);
    QPointer<BootScreenState> self(this);
    // Holds when the screen is alive, the flow is current, the credential is full and the cached
    // snapshot belongs to websiteUserId. If person 7 asks and the snapshot becomes person 9's
    // during the read, the second run answers false and 7's favourites are not returned.
    const auto stillFor = [&]() -> QCoro::Task<bool> {
        if (!alive(self) || (isCurrent && !isCurrent()))
            co_return false;
        auto use = self->handsetUse();
        if (co_await use != HandsetUse::full || !alive(self) || (isCurrent && !isCurrent()))
            co_return false;
        auto stores = self->offlineStores();
        const OfflineStores opened = co_await stores;
        if (!alive(self))
            co_return false;
        auto metaRead = opened.cache->meta();
        const std::optional<SyncMetaRow> meta = co_await metaRead;
        co_return alive(self) && (!isCurrent || isCurrent()) && meta && meta->websiteUserId == websiteUserId;
    };
    auto before = stillFor();
    if (!co_await before)
        co_return QSet<qint64>();
    auto read = mapPreferences().loadCachedAllFavourites(scope);
    const QList<MapFavouriteRef> refs = co_await read;
    // The cache or the account may have changed hands while the file was read.
    auto after = stillFor();
    if (!co_await after)
        co_return QSet<qint64>();
    QSet<qint64> ids;
    for (const MapFavouriteRef& ref : refs) {
        bool integer = false;
        const qint64 id = ref.assetId().toLongLong(&integer);
        // Ids arrive as text. "12" becomes 12, while "a12", "0" and "-3" are passed over without
        // an error; the set folds duplicates into one.
        if (integer && id > 0)
            ids.insert(id);
    }
    co_return ids;
}

void BootScreenState::openWebPrestart(const CachedAsset& asset)
{
    openWeb(QUrl(VantorelConfig::platformOrigin() + QStringLiteral("/pre-start/?asset_id=") + QString::number(asset.id)));
}

void BootScreenState::openWebPrestarts()
{
    openWeb(QUrl(VantorelConfig::platformOrigin() + QStringLiteral("/pre-starts/")));
}

// Used when the platform's web list takes the place of the native home. Its caller drops the task,
// so standard exceptions from the refresh are logged here, and the offline status is reloaded
// after a failure as well as after a success.
QCoro::Task<> BootScreenState::refreshFromHome()
{
    QPointer<BootScreenState> self(this);
    if (!m_signedIn || m_accountDeleted)
        co_return;
    try {
        auto refresh = refreshOfflineData();
        const std::optional<QString> sentence = co_await refresh;
        if (sentence)
            vnLog(logtag::sync, QStringLiteral("pre-start refresh: ") + *sentence);
    } catch (const std::exception& error) {
        vnLog(logtag::sync, QStringLiteral("pre-start refresh failed: ") + QString::fromUtf8(error.what()));
    }
    if (alive(self)) {
        auto status = loadOfflineStatus();
        co_await status;
    }
}

void BootScreenState::openWebInductions()
{
    openWeb(QUrl(VantorelConfig::inductionsUrl()));
}

// ---- handset credential ----

QCoro::Task<HandsetUse> BootScreenState::handsetUse()
{
    return m_kiosk->handsetUse(*m_prestart);
}

QCoro::Task<std::optional<ApiResult>> BootScreenState::enrol()
{
    // Each enrolment has the platform issue a new token in place of the last, so callers that
    // overlap share one, as long as they are of the same sign-in and device.
    auto shared = m_prestart->sharedEnrolment(m_sessionGeneration.value(), [this] { return runEnrolment(); });
    co_return co_await shared;
}

// Reads the web session's credentials, then asks the platform for a handset token with them.
// Nullopt means there was nobody to enrol or the answer would be outdated; a refusal or an error
// comes back as an ApiResult. Call it through enrol, which shares overlapping requests.
QCoro::Task<std::optional<ApiResult>> BootScreenState::runEnrolment()
{
    QPointer<BootScreenState> self(this);
    // The web session's cookies name whoever is signed in when they are read; a sign-out, another
    // sign-in or a forgotten device since then makes the answer someone else's.
    const quint64 device = m_prestart->deviceGeneration();
    const quint64 session = m_sessionGeneration.value();
    // Captures by value because it is passed on to the enrolment request; it can then be asked
    // later without relying on this coroutine's locals.
    auto current = [self, device, session] {
        return alive(self) && self->m_prestart->deviceGeneration() == device
            && self->m_sessionGeneration.value() == session && !self->m_accountDeleted;
    };
    AuthGate* gate = m_services.gate;
    if (!gate)
        co_return std::nullopt;
    auto read = gate->readWebviewCredentials();
    const std::optional<WebviewCredentials> credentials = co_await read;
    if (!credentials || !current())
        co_return std::nullopt;
    try {
        auto idRead = m_prestart->handsetIdentity().handsetId();
        const QString handsetId = co_await idRead;
        if (!current())
            co_return std::nullopt;
        auto posting =
            m_prestart->handsetApi().enrol(credentials->csrfToken, handsetId, credentials->session, current);
        // Awaited inside the try, so an exception thrown by the request itself becomes the refused
        // result below. Handing its task back unawaited would carry the exception past this catch.
        co_return co_await posting;
    } catch (const std::exception& error) {
        // An unreadable answer or a failing key store is a refusal the caller can put in words.
        ApiResult refused;
        refused.outcome = UploadOutcome::retry;
        refused.error = QString::fromUtf8(error.what());
        vnLog(logtag::sync, QStringLiteral("enrolment failed: ") + *refused.error);
        co_return refused;
    }
}

// Enrols without being asked, but just when an earlier personal credential was retired and the web
// session is ready. False covers a wrong moment, no result, a refusal and an exception alike;
// syncInBackgroundSteps and runSyncNow then stop.
QCoro::Task<bool> BootScreenState::enrolForSignedInPerson()
{
    if (!m_prestart->personalCredentialRetired() || !m_webSessionReady)
        co_return false;
    try {
        auto stores = offlineStores();
        co_await stores;
        auto enrolment = enrol();
        const std::optional<ApiResult> result = co_await enrolment;
        co_return result && result->accepted();
    } catch (const std::exception& error) {
        vnLog(logtag::sync, QStringLiteral("enrolment after sign-in failed: ") + QString::fromUtf8(error.what()));
    }
    co_return false;
}

// Takes the previous person's credential out of normal use. A kiosk token is left alone, and so is
// a device without a token. The cached snapshot is wiped, but the queue is not touched, so
// pre-starts waiting there can still be drained.
QCoro::Task<> BootScreenState::retirePersonalCredential()
{
    QPointer<BootScreenState> self(this);
    try {
        HandsetIdentity& identity = m_prestart->handsetIdentity();
        auto tokenRead = identity.token();
        const std::optional<QString> token = co_await tokenRead;
        if (!token || !alive(self))
            co_return;
        auto kioskRead = identity.isKioskToken();
        if (co_await kioskRead)
            co_return;
        // The mark on the identity comes before the change in memory. If it throws, control goes
        // to the catch with the credential, the generation and the snapshot unchanged.
        auto mark = identity.markRetiring();
        co_await mark;
        if (!self)
            co_return;
        m_prestart->retirePersonalCredential();
        raiseAccessGeneration();
        auto stores = offlineStores();
        const OfflineStores opened = co_await stores;
        auto wipe = opened.cache->clear();
        co_await wipe;
    } catch (const std::exception& error) {
        vnLog(logtag::boot,
              QStringLiteral("could not retire the previous sign-in: ") + QString::fromUtf8(error.what()));
    }
}

// Clears what a kiosk screen may have left behind: the PIN vault, the names of operators and, if
// the token is still a kiosk's, the cached snapshot. A personal token keeps its snapshot, since
// that belongs to the person.
QCoro::Task<> BootScreenState::forgetKioskLeftovers()
{
    SecureStore* store = m_services.secureStore;
    QPointer<BootScreenState> self(this);
    try {
        // On the vault's own chain, so no write of it still running puts it back.
        if (m_pinVault) {
            auto vault = m_pinVault->clear();
            co_await vault;
        }
        if (m_onlineOperators) {
            auto operators = m_onlineOperators->clear();
            co_await operators;
        }
    } catch (...) {
        vnLog(logtag::kiosk, u"could not clear the PIN vault");
    }
    // Without a secure store, or once the screen has gone, the token is not read and the snapshot
    // stays.
    if (!store || !self)
        co_return;
    try {
        HandsetIdentity& identity = m_prestart->handsetIdentity();
        auto tokenRead = identity.token();
        const std::optional<QString> token = co_await tokenRead;
        if (token && self) {
            auto kioskRead = identity.isKioskToken();
            if (co_await kioskRead && self) {
                auto stores = offlineStores();
                const OfflineStores opened = co_await stores;
                auto wipe = opened.cache->clear();
                co_await wipe;
            }
        }
    } catch (const std::exception& error) {
        vnLog(logtag::kiosk,
              QStringLiteral("could not clear a kiosk screen's snapshot: ") + QString::fromUtf8(error.what()));
    }
}

// Shared by enrolment as a kiosk and by a kiosk's retirement. The calls before the first wait stop
// monitoring, outdate running flows and lock the session, so nothing acts for the old identity
// while the slower clearing goes on. The outbound queue is left as it is.
QCoro::Task<> BootScreenState::forgetWhatThisDeviceWas()
{
    stopKioskMonitoring();
    endRuptela();
    disableCurrentPrestart();
    m_prestart->forgetDevice();
    raiseAccessGeneration();
    if (m_services.kioskSession)
        m_services.kioskSession->lock();
    // The vault, the names and the snapshot have a try block apiece, so a failure to clear one is
    // logged and the next is still attempted.
    try {
        if (m_pinVault) {
            auto vault = m_pinVault->clear();
            co_await vault;
        }
    } catch (...) {
        vnLog(logtag::kiosk, u"could not clear the PIN vault");
    }
    try {
        if (m_onlineOperators) {
            auto operators = m_onlineOperators->clear();
            co_await operators;
        }
    } catch (...) {
        vnLog(logtag::kiosk, u"could not clear the names list");
    }
    try {
        auto stores = offlineStores();
        const OfflineStores opened = co_await stores;
        auto wipe = opened.cache->clear();
        co_await wipe;
    } catch (const std::exception& error) {
        vnLog(logtag::kiosk,
              QStringLiteral("could not clear the offline snapshot: ") + QString::fromUtf8(error.what()));
    }
}

// Ends kiosk mode: first the identity, the session cookie and the signed-in flag, then the local
// data, then the screen itself. An exception from the first three is not caught here;
// onKioskStartGone logs it, and the screen's state is then left as it was.
QCoro::Task<> BootScreenState::onKioskRevoked()
{
    QPointer<BootScreenState> self(this);
    AuthGate* gate = m_services.gate;
    auto clearKiosk = m_kiosk->clearIdentity();
    co_await clearKiosk;
    auto clearCookie = gate->clearSessionCookie();
    co_await clearCookie;
    auto clearFlag = gate->clearLoggedIn();
    co_await clearFlag;
    if (!self)
        co_return;
    auto forget = forgetWhatThisDeviceWas();
    co_await forget;
    if (!alive(self))
        co_return;
    m_kiosk->forgetStartAddress();
    // Set after the clearing and before the redraw, so the welcome appears while leaveKioskMode
    // still drains in the background.
    m_signedIn = false;
    m_welcome = true;
    redraw();
    auto leave = leaveKioskMode();
    co_await leave;
}

// Unbinds the machine and runs one forced sync to send what the kiosk left in the queue. The
// unbinding comes first and happens even when a sync is already running; in that case no second
// one is started.
QCoro::Task<> BootScreenState::leaveKioskMode()
{
    m_kiosk->unbindMachine();
    if (m_prestart->syncRunning())
        co_return;
    QPointer<BootScreenState> self(this);
    // Raised around the sync so that syncInBackground calls made meanwhile skip as "already
    // running". The catch keeps a failed drain from leaving the flag up.
    m_prestart->setSyncRunning(true);
    try {
        auto sync = syncNow(true);
        co_await sync;
    } catch (const std::exception& error) {
        vnLog(logtag::sync,
              QStringLiteral("drain after leaving kiosk mode failed: ") + QString::fromUtf8(error.what()));
    }
    if (self)
        m_prestart->setSyncRunning(false);
}

void BootScreenState::openRuptela()
{
    noteUserNavigation();
}

void BootScreenState::endRuptela()
{
    // No tracker page or asset repository is ever made here, so the session is all there is.
    if (m_services.trackerSession)
        m_services.trackerSession->setOwner(std::nullopt);
}

} // namespace vantorel
