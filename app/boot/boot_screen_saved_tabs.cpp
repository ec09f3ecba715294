// The boot screen's saved-tabs duties: the account check before every saved-tabs action,
// start-up tabs, saving and reopening tab sets, and the reset of all account-bound state.
#include "boot/boot_screen_state.h"

#include "boot/account_session.h"
#include "core/debug_log.h"
#include "core/isolated_text.h"
#include "live_map/sync/native_preferences_sync_indicator.h"
#include "navigation/message_bar_host.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "saved_tabs/saved_tabs_dialogs.h"
#include "saved_tabs/saved_tabs_screen_state.h"
#include "saved_tabs/saved_tabs_store.h"

#include <QScopeGuard>

namespace vantorel {

// Runs the saved-tabs work of the boot screen, from checking the account to restoring, saving and
// listing tab sets. Actions begin with the availability test here, then verify the account against
// a session number taken before their first wait. Verification also prepares the account's sync
// engine and hub, so the store and the workspace are used after it. Start-up and the saved-tabs
// page both open stored sets through one restore routine that refuses to overlap itself. A reset
// changes the session number, which makes work still waiting under the old number stop or fail.
bool BootScreenState::savedTabsAvailable() const
{
    return m_mounted && m_signedIn && !m_kioskEnrolment && !m_welcome && !m_bootError && !m_accountDeleted;
}

// The text is dropped without notice when the screen is not mounted or has no message bar, so
// callers need no test for the bar.
void BootScreenState::savedTabsMessage(const QString& text)
{
    if (m_mounted && m_services.messageBar)
        m_services.messageBar->show(text, false);
}

// Created on first use and then reused. The store gets a lookup function instead of a fixed
// engine, so a later change of engine does not require a new store.
SavedTabsStore& BootScreenState::savedTabsStore()
{
    if (!m_savedTabsStore) {
        // The engine of the verified account, which every saved-tabs action checks first.
        auto syncFor = [this](const SavedTabsAccount& account) -> std::shared_ptr<SavedTabsSync> {
            const MapSyncEngine* sync = m_account->currentMapSync();
            // An engine of another account must not serve this one, so a differing namespace
            // counts as having no engine.
            if (!sync || sync->isDisposed() || sync->accountNamespace() != account.accountNamespace())
                return nullptr;
            return sync->savedTabsSync();
        };
        m_savedTabsStore = std::make_unique<SavedTabsStore>(m_services.supportDirectory, syncFor);
    }
    return *m_savedTabsStore;
}

// The caller passes the session number it read before its own waits, so a change during them is
// caught as well. Failure is reported by exception, and the screen's account state is set up only
// after the checks have passed.
QCoro::Task<SavedTabsAccount> BootScreenState::verifySavedTabsAccount(quint64 generation)
{
    if (!savedTabsAvailable())
        throw SavedTabsAccountException(QStringLiteral("Sign in to use saved tabs."));
    QPointer<BootScreenState> self(this);
    auto firstRead = readCookie();
    const std::optional<QString> cookie = co_await firstRead;
    if (!self)
        throw SavedTabsAccountException(QStringLiteral("Your account changed. Open saved tabs again."));
    auto resolved = resolveAccount();
    const SavedTabsAccount account = co_await resolved;
    if (!self)
        throw SavedTabsAccountException(QStringLiteral("Your account changed. Open saved tabs again."));
    // The cookie is read on both sides of the account lookup to tie the answer to one sign-in. If
    // it was A before and B after, the resolved account could belong to either, so the check
    // fails; a missing or empty cookie fails too.
    auto secondRead = readCookie();
    const std::optional<QString> after = co_await secondRead;
    if (!self || !cookie || cookie->isEmpty() || after != cookie || !savedTabsAvailable()
        || m_sessionGeneration.value() != generation)
        throw SavedTabsAccountException(QStringLiteral("Your account changed. Open saved tabs again."));

    // No wait separates the checks from these calls, so they work with the same cookie and account
    // that were just compared.
    acceptPrimaryWorkspace(account.accountNamespace());
    setVerifiedWorkspaceAccount(account);
    const MapViewScope scope = scopeOf(account.origin, account.websiteUserId);
    ensureMapSync(scope, *cookie, account);
    ensureNativeHub(account, *cookie);
    ensureNativeAiAvailability(*cookie, account.accountNamespace());
    activateNavigatedWorkspaceRecovery();
    co_return account;
}

// Tries once until a reset clears the flag. It first restores the account's workspace, and turns
// to the chosen start-up set if that brings back no tabs.
QCoro::Task<> BootScreenState::maybeOpenStartupTabs()
{
    if (!savedTabsAvailable() || m_startupTabsTried)
        co_return;
    // Set before the first wait, so a second call arriving meanwhile returns at once.
    m_startupTabsTried = true;
    QPointer<BootScreenState> self(this);
    ++m_startupTabsOpening;
    // The guard balances the counter on early returns and exceptions alike. It tests the pointer
    // because the screen may be gone by the time the frame unwinds.
    const auto opened = qScopeGuard([this, self] {
        if (self)
            --m_startupTabsOpening;
    });
    const quint64 generation = m_sessionGeneration.value();
    const quint64 navigation = m_navigationCounter;
    // Start-up tabs must not pull the user away from something begun meanwhile. If the navigation
    // counter was 4 at the start and is now 5, the work stops, as it does for a pending address or
    // a second route on the stack.
    auto stillIdle = [this, self, generation, navigation] {
        return alive(self) && m_sessionGeneration.value() == generation && m_navigationCounter == navigation
            && !m_webWorkspaceShown && !m_pendingWebAddress && !m_pendingSignInToken
            && (!m_services.routes || m_services.routes->depth() <= 1);
    };
    // Every failure of the start-up tabs is silent: the user simply stays on the home.
    try {
        auto verify = verifySavedTabsAccount(generation);
        const SavedTabsAccount account = co_await verify;
        if (!stillIdle())
            co_return;
        // The workspace is built but not yet marked as shown. The wait for a frame comes before
        // its handle is requested, and the home stays in place if nothing can be restored.
        m_webWorkspaceBuilt = true;
        redraw();
        auto framed = waitForFrame();
        co_await framed;
        if (!stillIdle())
            co_return;
        const int attempt = ++m_startupTabsAttempts;
        // The number marks whose attempt is pending. If a reset clears it and attempt 2 begins
        // while attempt 1 still waits, attempt 1 finds 2 here afterwards and leaves it alone.
        m_startupTabsPending = attempt;
        std::optional<SavedTabsRestoreResult> result;
        std::exception_ptr restoreFailure;
        if (WebWorkspaceHandle* workspace = this->workspace()) {
            try {
                auto restore = workspace->restoreWorkspace(account);
                result = co_await restore;
            } catch (...) {
                // The failure is held so that the pending mark is cleared first. Rethrown below,
                // it reaches the outer handler, so a failed restore does not go on to the start-up
                // set.
                restoreFailure = std::current_exception();
            }
        }
        if (self && m_startupTabsPending == attempt)
            m_startupTabsPending.reset();
        if (restoreFailure)
            std::rethrow_exception(restoreFailure);
        if (!stillIdle())
            co_return;
        // Tabs that were already open count as a success: 0 opened and 2 already open shows the
        // workspace, whereas 0 and 0, or no workspace handle, falls back to the stored set.
        if (!result || (result->opened == 0 && result->alreadyOpen == 0)) {
            auto load = savedTabsStore().load(account);
            const SavedTabsDocument document = co_await load;
            if (!stillIdle() || !document.startupSetId)
                co_return;
            const std::optional<SavedTabSet> set = document.set(*document.startupSetId);
            if (set && !set->tabs.isEmpty()) {
                // The idle test is passed along because this restore verifies the account again,
                // and the user may act during that wait.
                auto restore = restoreTabs(account, set->tabs, set->selectedTabId, stillIdle);
                co_await restore;
            }
            co_return;
        }
        m_webWorkspaceShown = true;
        redraw();
        if (!result->failures.isEmpty())
            savedTabsMessage(QStringLiteral("Some workspace tabs could not open: ")
                             + result->failures.join(QStringLiteral("; ")));
    } catch (...) {
    }
}

// Opens the given tabs for the given account, and throws if another restore is running, the
// account differs or no tab could be opened. An empty condition means the tabs are wanted
// regardless; if the condition no longer holds, it returns quietly.
QCoro::Task<> BootScreenState::restoreTabs(SavedTabsAccount account, QList<SavedTabEntry> tabs,
                                           std::optional<QString> selectedTabId, std::function<bool()> stillWanted)
{
    // This throw comes before the flag is set and outside the block below, so a refused call
    // cannot clear the flag of the restore in progress.
    if (m_restoring)
        throw SavedTabsAccountException(QStringLiteral("A tab set is already opening."));
    QPointer<BootScreenState> self(this);
    m_restoring = true;
    const quint64 generation = m_sessionGeneration.value();
    std::exception_ptr failure;
    try {
        auto verify = verifySavedTabsAccount(generation);
        const SavedTabsAccount checked = co_await verify;
        // The account came from the caller and may be older than the one just verified, so the
        // namespaces are compared before the tabs are opened.
        if (checked.accountNamespace() != account.accountNamespace())
            throw SavedTabsAccountException(QStringLiteral("Your account changed. Open saved tabs again."));
        if (!stillWanted || stillWanted()) {
            // A waiting address or sign-in token is discarded so that it does not compete with the
            // tabs about to open.
            m_pendingWebAddress.reset();
            m_pendingSignInToken.reset();
            m_webWorkspaceShown = true;
            m_webWorkspaceBuilt = true;
            redraw();
            auto framed = waitForFrame();
            co_await framed;
            if (alive(self) && m_sessionGeneration.value() == generation) {
                if (!workspace())
                    throw SavedTabsAccountException(QStringLiteral("The web workspace could not be opened."));
                auto reopen = workspace()->restoreSavedTabs(tabs, selectedTabId);
                const SavedTabsRestoreResult result = co_await reopen;
                // Partial success is a message and total failure an exception. Three opened with
                // one failure reports that failure in the message bar; none opened or already open
                // throws the failures, one to a line.
                if (alive(self) && m_sessionGeneration.value() == generation && !result.failures.isEmpty()) {
                    if (result.opened > 0 || result.alreadyOpen > 0)
                        savedTabsMessage(QStringLiteral("Some tabs could not open: ")
                                         + result.failures.join(QStringLiteral("; ")));
                    else
                        throw SavedTabsAccountException(result.failures.join(QLatin1Char('\n')));
                }
            }
        }
    } catch (...) {
        // Kept until the flag has been cleared below; otherwise one failed restore would block
        // later ones.
        failure = std::current_exception();
    }
    if (self)
        m_restoring = false;
    if (failure)
        std::rethrow_exception(failure);
}

// Verifies the account before and after the dialog, then adds the new set to the stored document.
// Errors end as messages here and do not reach the caller.
QCoro::Task<> BootScreenState::saveTabs(SavedTabsSnapshot snapshot)
{
    if (m_saving || !savedTabsAvailable() || !m_services.showSaveTabsDialog)
        co_return;
    if (snapshot.tabs.isEmpty()) {
        savedTabsMessage(QStringLiteral("This page has no reusable address. Save the page that opens it instead."));
        co_return;
    }
    QPointer<BootScreenState> self(this);
    m_saving = true;
    const quint64 generation = m_sessionGeneration.value();
    try {
        auto first = verifySavedTabsAccount(generation);
        const SavedTabsAccount account = co_await first;
        if (!alive(self))
            co_return;
        m_saveDialogOpen = true;
        auto dialog = m_services.showSaveTabsDialog(snapshot.selectedTabId, snapshot.tabs.size() == 1, snapshot.tabs);
        const std::optional<SavedTabSet> set = co_await dialog;
        if (self)
            m_saveDialogOpen = false;
        // An empty answer from the dialog saves nothing. The session is compared because the
        // dialog can stay open while the account changes.
        if (set && alive(self) && m_sessionGeneration.value() == generation) {
            auto second = verifySavedTabsAccount(generation);
            const SavedTabsAccount again = co_await second;
            if (again.accountNamespace() != account.accountNamespace())
                throw SavedTabsAccountException(QStringLiteral("Your account changed. Save the tabs again."));
            // The document is loaded after the dialog has closed, so the new set is appended to
            // what is stored now, not to a copy from before the user began typing.
            auto load = savedTabsStore().load(account);
            SavedTabsDocument document = co_await load;
            if (alive(self) && m_sessionGeneration.value() == generation) {
                document.sets.append(*set);
                auto save = savedTabsStore().save(account, document);
                co_await save;
                if (snapshot.skipped == 0)
                    savedTabsMessage(QStringLiteral("Saved %1.").arg(isolatedText(set->name)));
                else
                    savedTabsMessage(QStringLiteral("Saved %1. %2 generated or unavailable tabs were skipped.")
                                         .arg(isolatedText(set->name), QString::number(snapshot.skipped)));
            }
        }
    } catch (const SavedTabsAccountException& error) {
        if (alive(self))
            savedTabsMessage(error.message());
    } catch (const std::exception& error) {
        if (alive(self))
            savedTabsMessage(QString::fromUtf8(error.what()));
    }
    if (self) {
        m_saving = false;
        m_saveDialogOpen = false;
    }
}

// Keeps its frame until the page closes, and the open flag stays set for that time to refuse a
// second page.
QCoro::Task<> BootScreenState::openSavedTabsPage()
{
    if (m_savedTabsRouteOpen || !savedTabsAvailable() || !m_services.routes || !m_services.makeSavedTabsDialogs)
        co_return;
    QPointer<BootScreenState> self(this);
    const quint64 generation = m_sessionGeneration.value();
    m_savedTabsRouteOpen = true;
    std::optional<SavedTabsAccount> account;
    try {
        auto verify = verifySavedTabsAccount(generation);
        account = co_await verify;
    } catch (const std::exception& error) {
        // Every failure of the check is a sentence for the user.
        if (alive(self))
            savedTabsMessage(QString::fromUtf8(error.what()));
    }
    if (!alive(self))
        co_return;
    // A failed check has already shown its message, so this path just releases the flag to allow
    // another try.
    if (!account || m_sessionGeneration.value() != generation || !m_services.routes) {
        m_savedTabsRouteOpen = false;
        co_return;
    }
    // The dialogs live as long as the page does: this step waits for the page to close.
    const std::unique_ptr<SavedTabsDialogs> dialogs = m_services.makeSavedTabsDialogs();
    if (!dialogs) {
        m_savedTabsRouteOpen = false;
        co_return;
    }
    QPointer<Route> page;
    SavedTabsScreenState::Inputs inputs;
    inputs.account = *account;
    inputs.store = &savedTabsStore();
    inputs.dialogs = dialogs.get();
    // The page is captured by reference because it is assigned only after the push below. The
    // reference stays usable while the page is open, since this frame waits for it to close.
    inputs.onOpenSet = [this, account = *account, &page](SavedTabSet set) {
        return openFromSavedTabsPage(account, set.tabs, set.selectedTabId, page);
    };
    inputs.onOpenTab = [this, account = *account, &page](SavedTabEntry tab) {
        return openFromSavedTabsPage(account, {tab}, tab.id, page);
    };
    inputs.showMessage = [this, self](const QString& text) {
        if (alive(self))
            savedTabsMessage(text);
    };
    // The page's own indicator follows the account's engine; the page hides it inside a shell
    // that shows one already.
    auto* indicator = new NativePreferencesSyncIndicator();
    if (const MapSyncEngine* sync = mapSyncFor(account->accountNamespace()))
        indicator->setEngine(sync->engine());
    // An email made of spaces trims to nothing, and the account name is shown in its place.
    const QString email = account->email.value_or(QString()).trimmed();
    indicator->setAccountLabelText(email.isEmpty() ? account->name : email);
    inputs.syncIndicator = indicator;
    auto* state = new SavedTabsScreenState(std::move(inputs));
    // Ownership runs in a chain: the indicator belongs to the state, and the state to the page
    // once the push succeeds. If it does not, deleting the state below removes the indicator with
    // it.
    indicator->setParent(state);
    page = m_services.routes->push(new Route(Route::Kind::Page, QStringLiteral("saved-tabs"),
                                             QUrl(QStringLiteral("qrc:/Vantorel/SavedTabs/SavedTabsPage.qml")),
                                             {{QStringLiteral("state"), QVariant::fromValue(state)}}));
    if (page) {
        state->setParent(page);
        state->reload();
        auto closed = page->result();
        co_await closed;
    } else {
        delete state;
    }
    if (alive(self))
        m_savedTabsRouteOpen = false;
}

// A failed restore throws past the closing step, so the page stays open and its caller receives
// the error.
QCoro::Task<> BootScreenState::openFromSavedTabsPage(SavedTabsAccount account, QList<SavedTabEntry> tabs,
                                                     std::optional<QString> selectedTabId, QPointer<Route> page)
{
    QPointer<BootScreenState> self(this);
    auto restore = restoreTabs(std::move(account), std::move(tabs), std::move(selectedTabId));
    co_await restore;
    // The page closes after a successful opening while it is still the current page.
    if (alive(self) && page && m_services.routes && m_services.routes->top() == page)
        page->pop();
}

// Changing the session number comes first, so work that resumes during or after the steps below
// fails its comparison instead of acting for the previous account.
void BootScreenState::resetSavedTabs()
{
    m_sessionGeneration.invalidate();
    endRuptela();
    raiseAccessGeneration();
    dropWorkspace();
    m_sidebarGeneration.invalidate();
    m_startupTabsPending.reset();
    clearNativeHub();
    clearNativeAiAvailability();
    clearMapSyncs();
    startAccountSession();
    // Lets the start-up tabs be tried again in the next session.
    m_startupTabsTried = false;
    // Routes are popped only if a saved-tabs page or the save dialog is open, as these belong to
    // the old account. The predicate accepts no route as a stopping point.
    if ((m_savedTabsRouteOpen || m_saveDialogOpen) && m_services.routes)
        m_services.routes->popUntil([](Route*) { return false; });
    m_savedTabsRouteOpen = false;
    m_saveDialogOpen = false;
}

} // namespace vantorel
