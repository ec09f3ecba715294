// The boot screen's map, history and native-area duties: the client factory of every map-side
// workspace, the map account check, the account sync engines, the access gates of the verified
// account, the openers of the native workspace tabs and the session the areas' clients open in.
#include "auth/auth_gate.h"
#include "boot/boot_exception.h"
#include "boot/boot_screen_state.h"
#include "config.h"
#include "core/debug_log.h"
#include "desktop/native_areas.h"
#include "live_map/client/area_client_session.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/client/native_history_session.h"
#include "live_map/history_replay/history_bookmarks.h"
#include "live_map/sync/map_view_preferences_store.h"
#include "native_hub/native_hub_api.h"
#include "webview/web_settings_screen.h"

#include <QUrlQuery>

namespace vantorel {

namespace {

// The opening words matter: isDefiniteRefusal() looks for the prefix "Your account changed.", so a
// LiveMapException with this text counts as a definite refusal and not as a lost connection.
const QString accountChangedMap = QStringLiteral("Your account changed. Reopen the map.");

// A task that fails with the account-changed message. The unreachable co_return makes this a
// coroutine, so the exception is kept in the task and surfaces where it is awaited, not at the
// call.
QCoro::Task<MapViewScope> accountGone()
{
    throw BootException(accountChangedMap);
    co_return MapViewScope(QUrl(), 0);
}

/// Whether an account check's failure is the platform's definite answer about the session or
/// the account (refused, signed out, another account), as opposed to a failure to ask it (a
/// time-out, a lost connection, a server fault), after which the last verified account stands.
bool isDefiniteRefusal(const std::exception_ptr& failure)
{
    // Rethrowing is the way to sort a stored exception by type. The result decides whether
    // refreshNativeWorkspaceAccess() withdraws the verified account or keeps it.
    try {
        std::rethrow_exception(failure);
    } catch (const SavedTabsAccountException& error) {
        const std::optional<int> status = error.statusCode();
        if (status == 401 || status == 403)
            return true;
        // Without a 401 or 403 the wording decides, so these texts must stay equal to the ones
        // thrown with the exception. Rewording one at its source would turn that refusal into a
        // passing fault here.
        const QString message = error.message();
        return message == QLatin1String("Sign in to your own account to use saved tabs.")
            || message.startsWith(QLatin1String("Your account changed."))
            || message.startsWith(QLatin1String("Your primary account changed."))
            || message == QLatin1String("The platform could not confirm your own account for saved tabs.");
    } catch (const LiveMapException& error) {
        const std::optional<int> status = error.statusCode();
        return error.needsSignIn() || status == 401 || status == 403
            || error.message().startsWith(QLatin1String("Your account changed."));
    } catch (const BootException&) {
        // The boot screen's own checks: no session, another session, an unusable account.
        return true;
    } catch (...) {
    }
    // Reached by other exception types, and by a plain fault such as a status 500 whose message
    // matches none of the texts above.
    return false;
}

/// The session a workspace client sends: the gate's cookie, refused when it is not the session
/// the client was made for.
QCoro::Task<std::optional<QString>> readExpectedSession(AuthGate* gate, std::optional<QString> expectedSession)
{
    auto read = gate->readSessionCookie();
    const std::optional<QString> value = co_await read;
    // No expected session means that whichever cookie the gate holds is accepted. With one given,
    // a missing cookie differs too, so signing out refuses the client just as a switch of account
    // does.
    if (expectedSession && value != expectedSession)
        throw LiveMapException(accountChangedMap);
    co_return value;
}

} // namespace

// ---- the client factory and the still-current test ----

bool BootScreenState::stillCurrent(quint64 generation) const
{
    // The generation ties work to the session it began in: a task begun at generation 3 is stale
    // once the counter reads 4, even if someone is signed in again by then.
    return m_mounted && m_sessionGeneration.value() == generation && m_signedIn && !m_welcome && !m_accountDeleted;
}

QCoro::Task<std::optional<QString>> BootScreenState::readCookie()
{
    auto read = m_services.gate->readSessionCookie();
    co_return co_await read;
}

// Builds a platform client tied to the present session in two ways: its cookie is compared with
// expectedSession whenever the source is read, and isCurrent tests the generation taken here. A
// client made before a session change therefore cannot pass as one of the new session.
std::unique_ptr<LiveMapApi> BootScreenState::createHistoryApi(std::optional<QString> expectedSession)
{
    const quint64 generation = m_sessionGeneration.value();
    QPointer<BootScreenState> self(this);
    AuthGate* gate = m_services.gate;
    // Captures the gate and not the screen, so reading the cookie does not depend on the screen.
    // The values are copied into the coroutine's parameters and outlive this lambda's call.
    NativeHistorySession::SessionSource source = [gate, expectedSession] {
        return readExpectedSession(gate, expectedSession);
    };
    NativeHistorySession::IsCurrent isCurrent = [self, generation] { return self && self->stillCurrent(generation); };
    const std::shared_ptr<NativeHistorySession> session = NativeHistorySession::create(source, isCurrent);
    // A supplied factory replaces the default client but receives the same guarded reader, so the
    // session checks hold on both paths.
    if (m_services.makePlatformClient)
        return m_services.makePlatformClient(session->reader());
    return std::make_unique<LiveMapApi>(QUrl(VantorelConfig::platformOrigin()), session->reader());
}

// Turns a format error into a BootException, which isDefiniteRefusal() treats as an unusable
// account and not as a failure to reach the platform.
MapViewScope BootScreenState::scopeOf(const QUrl& origin, qint64 websiteUserId) const
{
    try {
        return MapViewScope(origin, websiteUserId);
    } catch (const LiveMapFormatError& error) {
        throw BootException(error.message());
    }
}

// The resolver is made at the first call and reused afterwards. Without a factory the task fails
// with an account exception, which verifyMapAccount() handles like one from the resolver itself.
QCoro::Task<SavedTabsAccount> BootScreenState::resolveAccount()
{
    if (!m_savedTabsAccounts) {
        if (!m_services.makeAccountResolver)
            throw SavedTabsAccountException(QStringLiteral("Saved tabs have closed."));
        m_savedTabsAccounts = m_services.makeAccountResolver();
    }
    auto resolved = m_savedTabsAccounts->resolve();
    co_return co_await resolved;
}

// Confirms which account the current cookie belongs to, then publishes it to the workspace, the
// sync engines and the gates. The cookie is read before and after the check, and nothing is
// published unless both reads agree and the session generation is unchanged. Every failure leaves
// as an exception.
QCoro::Task<MapViewScope> BootScreenState::verifyMapAccount()
{
    QPointer<BootScreenState> self(this);
    // Taken before the first suspension, so a session change during any of the awaits below shows
    // up in the final comparison.
    const quint64 generation = m_sessionGeneration.value();
    auto firstRead = readCookie();
    const std::optional<QString> cookie = co_await firstRead;
    if (!cookie || cookie->isEmpty())
        throw BootException(QStringLiteral("Sign in to sync your map settings."));
    if (!self)
        throw BootException(accountChangedMap);

    std::optional<SavedTabsAccount> account;
    std::optional<MapViewScope> scope;
    // A co_await is not allowed inside a catch handler, so the handler only sets this flag and the
    // fallback request runs after it.
    bool fallBack = false;
    try {
        auto resolved = resolveAccount();
        account = co_await resolved;
    } catch (const SavedTabsAccountException& error) {
        // Only 404 and 405 lead to the profile page. A 401 or a 500, for example, is rethrown
        // unchanged, so the caller can still tell a refusal from a fault.
        if (error.statusCode() != 404 && error.statusCode() != 405)
            throw;
        fallBack = true;
    }
    if (!self)
        throw BootException(accountChangedMap);
    if (fallBack) {
        // The platform has no account-session endpoint: the profile page names the user.
        std::unique_ptr<LiveMapApi> client = createHistoryApi(cookie);
        // The failure is held back so that the client is closed on success and on error alike,
        // before the exception goes on.
        std::exception_ptr failure;
        try {
            auto profile = client->fetchOwnProfileId(RequestContext{});
            const qint64 userId = co_await profile;
            scope = scopeOf(client->origin(), userId);
        } catch (...) {
            failure = std::current_exception();
        }
        client->close();
        if (failure)
            std::rethrow_exception(failure);
    } else {
        // The account is set here: the one path that leaves it empty also sets fallBack.
        scope = scopeOf(account->origin, account->websiteUserId);
    }

    auto secondRead = readCookie();
    const std::optional<QString> after = co_await secondRead;
    // The screen is tested first because stillCurrent() reads its members. No co_await follows, so
    // the coroutine is not suspended between this check and the updates that rely on it.
    if (!self || after != cookie || !stillCurrent(generation))
        throw BootException(accountChangedMap);

    acceptPrimaryWorkspace(scope->accountNamespace());
    // The profile page yields only a user id, so the fallback fills in a general label and leaves
    // the optional field empty.
    const SavedTabsAccount verified = account
        ? *account
        : SavedTabsAccount{scope->origin(), scope->websiteUserId(), QStringLiteral("My account"), std::nullopt, false};
    setVerifiedWorkspaceAccount(verified);
    // The cookie can be dereferenced because a missing or empty one was refused at the start, and
    // the second read proved it is still the current one.
    ensureMapSync(*scope, *cookie, verified);
    ensureNativeAiAvailability(*cookie, scope->accountNamespace());
    activateNavigatedWorkspaceRecovery();
    co_return std::move(*scope);
}

// ---- account sync engines ----

void BootScreenState::ensureMapSync(const MapViewScope& scope, const QString& session, const SavedTabsAccount& account)
{
    // Without an engine factory the account simply has no map sync, and the lookups in the stores
    // below return null.
    if (!m_services.makeMapSync)
        return;
    // The two steps are handed over separately because the engine is built on a reference to its
    // transport: the transport has to exist first and outlast the engine.
    const auto makeTransport = [this](const QString& cookie) { return createHistoryApi(cookie); };
    // The account is captured by reference, so this factory may run only during the
    // ensureMapSync() call below and must not be stored.
    const auto makeEngine = [this, &account](LiveMapApi& transport) {
        std::unique_ptr<MapSyncEngine> engine = m_services.makeMapSync(account, transport);
        // The toolbar follows the engine's state and pending count.
        QPointer<BootScreenState> self(this);
        // The engine belongs to the account session and may report a change when the screen is no
        // longer alive, so the listener tests that before it redraws.
        engine->setChangeListener([this, self] {
            if (alive(self))
                redraw();
        });
        return engine;
    };
    if (m_account->ensureMapSync(scope.accountNamespace(), session, makeTransport, makeEngine))
        redraw();
}

void BootScreenState::refreshMapSyncs()
{
    // A refresh in the background or while signed out is dropped, not queued; a later call has to
    // start it again.
    if (!m_foreground || !m_signedIn)
        return;
    m_account->refreshMapSyncs();
}

void BootScreenState::clearMapSyncs()
{
    m_account->clearMapSyncs();
}

// Creates the store at first use. Its callback finds the sync engine by the scope's account
// namespace, so two accounts do not share an engine, and it returns null when the screen is gone
// or that account has no engine.
MapViewPreferencesStore& BootScreenState::mapPreferences()
{
    if (!m_mapPreferences) {
        QPointer<BootScreenState> self(this);
        // Looked up at every operation: the account session and its engines change at sign-out.
        m_mapPreferences = std::make_unique<MapViewPreferencesStore>(
            m_services.supportDirectory, [this, self](const MapViewScope& scope) -> NativePreferencesSync* {
                if (!self)
                    return nullptr;
                MapSyncEngine* sync = m_account->mapSyncFor(scope.accountNamespace());
                return sync ? sync->engine() : nullptr;
            });
    }
    return *m_mapPreferences;
}

// Works like mapPreferences(), except that the callback is given the account namespace itself and
// not a scope to derive it from.
HistoryBookmarksStore& BootScreenState::historyBookmarks()
{
    if (!m_historyBookmarks) {
        QPointer<BootScreenState> self(this);
        // The engine is looked up at every operation, as for the map views.
        m_historyBookmarks = std::make_unique<HistoryBookmarksStore>(
            m_services.supportDirectory, [this, self](const QString& accountNamespace) -> NativePreferencesSync* {
                if (!self)
                    return nullptr;
                MapSyncEngine* sync = m_account->mapSyncFor(accountNamespace);
                return sync ? sync->engine() : nullptr;
            });
    }
    return *m_historyBookmarks;
}

// ---- openers of map and history tabs ----

WebWorkspaceMapHost BootScreenState::mapHost()
{
    // Callbacks that use the screen capture both this and the guarded pointer: the pointer answers
    // whether the screen is alive, and this is used only after that test.
    QPointer<BootScreenState> self(this);
    WebWorkspaceMapHost host;
    host.createApi = [this, self](std::optional<QString> expected) -> std::unique_ptr<LiveMapApi> {
        // A screen that is no longer alive yields a null client, which the tab has to expect.
        return alive(self) ? createHistoryApi(std::move(expected)) : nullptr;
    };
    host.onOpenAssetPage = [this, self](const QString& assetId) {
        if (!alive(self) || !workspace())
            return;
        // For asset "42" this gives the platform origin with the path /asset-control-2/ and the
        // query asset_id=42.
        QUrl page(VantorelConfig::platformOrigin());
        page.setPath(QStringLiteral("/asset-control-2/"));
        page.setQuery(QUrlQuery{{QStringLiteral("asset_id"), assetId}});
        workspace()->openTab(page, false);
    };
    host.onSessionExpired = [this, self] {
        if (!alive(self))
            return;
        // The callback cannot await, so the task is started and left to run. Dropping the local
        // task object does not stop the coroutine.
        auto expired = onAuthExpired();
        Q_UNUSED(expired)
    };
    // Not a coroutine itself: its captures may go while the check waits.
    host.resolveAccount = [this, self]() { return alive(self) ? verifyMapAccount() : accountGone(); };
    // Passes no expected session, so the tab gets whichever cookie is current and can compare it
    // for itself.
    host.readSession = [gate = m_services.gate] { return readExpectedSession(gate, std::nullopt); };
    host.onNativeAction = [this, self](const NativeHubAction& action, const QString& label) {
        if (!alive(self))
            return;
        auto open = openMapSearchAction(action, label);
        Q_UNUSED(open)
    };
    // Both stores are lent, not handed over: the screen owns them, and the host holds plain
    // pointers.
    host.viewStore = &mapPreferences();
    host.bookmarkStore = &historyBookmarks();
    host.lifecycle = m_services.lifecycle;
    host.assetControlAvailable = [this, self] {
        return alive(self) && nativeAreaAvailable(QStringLiteral("assetControl"));
    };
    // This lambda contains no co_await or co_return, so it is not a coroutine: the exception
    // leaves at the call itself, unlike accountGone(), whose failure waits for the await.
    host.createAssetControlRepository = [this, self]() -> QCoro::Task<std::unique_ptr<AssetControlRepository>> {
        if (!alive(self))
            throw AssetControlException(QStringLiteral("Sign in again to open Asset Control."),
                                        AssetControlException::Flags{false, true, false, false});
        return openAssetControlRepository(areaClientSession());
    };
    // Fixed when the host is made, not when the callback runs. After a session change,
    // openMapAssetSettings() finds this number stale and opens nothing.
    const quint64 generation = m_sessionGeneration.value();
    host.onOpenAssetSettings = [this, self, generation](QUrl address,
                                                        std::function<bool()> isCurrent) -> QCoro::Task<> {
        if (!alive(self))
            return []() -> QCoro::Task<> { co_return; }();
        return openMapAssetSettings(std::move(address), generation, std::move(isCurrent));
    };
    return host;
}

// Opens the settings page in a web tab after verifying the account again. A session, account or
// caller that is no longer current ends it quietly; a real failure is shown as a message if the
// request still stands.
QCoro::Task<> BootScreenState::openMapAssetSettings(QUrl address, quint64 generation, std::function<bool()> isCurrent)
{
    const QString kind = QStringLiteral("assetControl");
    // An empty isCurrent is refused before it is called, because calling an empty std::function
    // throws.
    if (!stillCurrent(generation) || !nativeAreaAvailable(kind) || !isCurrent || !isCurrent())
        co_return;
    QPointer<BootScreenState> self(this);
    const std::optional<SavedTabsAccount> account = m_account->verifiedAccount();
    // Having no verified account counts as a value of its own, so gaining or losing one during the
    // awaits ends the request just as a switch does.
    const std::optional<QString> accountNamespace =
        account ? std::optional<QString>(account->accountNamespace()) : std::nullopt;
    // Asked after each await. The screen is tested first, since the other checks read its members,
    // and the captures are copies that stay in the coroutine while it waits.
    const auto current = [this, self, generation, kind, accountNamespace, isCurrent] {
        if (!self || !stillCurrent(generation) || !nativeAreaAvailable(kind) || !isCurrent())
            return false;
        const std::optional<SavedTabsAccount> now = m_account->verifiedAccount();
        return (now ? std::optional<QString>(now->accountNamespace()) : std::nullopt) == accountNamespace;
    };
    QString failure;
    try {
        // Only the platform's own settings page of one asset, on the platform's origin.
        const QUrl page = assetSettingsUrl(address.toString(QUrl::FullyEncoded));
        auto firstRead = readCookie();
        const std::optional<QString> cookie = co_await firstRead;
        if (!current())
            co_return;
        if (!cookie || cookie->isEmpty())
            throw BootException(QStringLiteral("Sign in again to open asset settings."));
        auto verified = verifyMapAccount();
        co_await verified;
        // The verification may have changed the account and its access, so this tests the area's
        // availability against the fresh result.
        if (!current())
            co_return;
        auto secondRead = readCookie();
        const std::optional<QString> after = co_await secondRead;
        // A cookie that changed during the verification opens nothing and shows no message,
        // because the page would load under another session.
        if (current() && after == cookie && workspace())
            workspace()->openTab(page, false);
    } catch (const BootException& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // Testing current() again keeps a message about an old session off the screen, and keeps a
    // screen that is gone from being called.
    if (!failure.isEmpty() && current())
        savedTabsMessage(QStringLiteral("Could not open asset settings. ") + failure);
}

QCoro::Task<> BootScreenState::openMapSearchAction(NativeHubAction action, QString label)
{
    // Callers start this task without awaiting it, so an exception let out here would reach
    // nobody. It is caught and logged instead.
    try {
        auto open = openNativeHubAction(std::move(action), std::move(label));
        co_await open;
    } catch (...) {
        // A hit's action was checked when read; one refused now opens nothing.
        vnLog(logtag::boot, u"a map search action could not open");
    }
}

QCoro::Task<> BootScreenState::openNativeMapRequest(NativeMapTabRequest request)
{
    // Recorded before the workspace is awaited, so the navigation counts from the user's request
    // and not from the moment the tab appears.
    noteUserNavigation();
    auto show = showWorkspace();
    WebWorkspaceHandle* workspace = co_await show;
    if (workspace)
        workspace->openNativeMapTab(request);
}

QCoro::Task<> BootScreenState::openNativeHistoryRequest(NativeHistoryTabRequest request)
{
    noteUserNavigation();
    auto show = showWorkspace();
    WebWorkspaceHandle* workspace = co_await show;
    if (workspace)
        workspace->openNativeHistoryTab(request);
}

QCoro::Task<> BootScreenState::openLiveMap()
{
    // Read before the workspace is marked as shown below; the deferred callback uses this earlier
    // answer to choose the way of opening.
    const bool home = homeShowing();
    noteUserNavigation();
    m_webWorkspaceShown = true;
    m_pendingWebAddress.reset();
    redraw();
    QPointer<BootScreenState> self(this);
    // The tab opens after the redraw has had a frame to take effect. By then the user may have
    // left, so the callback checks the screen, the shown flag and the workspace again.
    afterFrame([this, self, home] {
        if (!alive(self) || !m_webWorkspaceShown || !this->workspace())
            return;
        WebWorkspaceHandle* workspace = this->workspace();
        if (home)
            workspace->openFromHome([workspace] { workspace->openLiveMapTab(); });
        else
            workspace->openLiveMapTab();
    });
    // Nothing is awaited here: the task finishes before the deferred callback has opened the tab,
    // so awaiting it does not mean that the map is open.
    co_return;
}

// ---- the verified account and its gates ----

void BootScreenState::setVerifiedWorkspaceAccount(const SavedTabsAccount& account)
{
    // A copy, because setVerifiedAccount() below replaces the stored account while the comparisons
    // need the old one.
    const std::optional<SavedTabsAccount> previous = m_account->verifiedAccount();
    // Holds only for a switch between two accounts. The first verification and a repeated check of
    // the same account skip it.
    if (previous && previous->accountNamespace() != account.accountNamespace())
        endRuptela();
    const bool previousSuper = previous && previous->isSuperuser;
    // Compares access before and after, so that a repeated check with the same result causes no
    // redraw. Going from no account to a superuser gives false against true and counts as a
    // change.
    bool accessChanged = previousSuper != account.isSuperuser;
    if (m_services.nativeAreas)
        for (const NativeArea& area : m_services.nativeAreas->all())
            accessChanged = accessChanged || area.allowed(previous) != area.allowed(account);
    m_account->setVerifiedAccount(account);
    // Comes after the account is stored, so the redraw evaluates the gates with the new account.
    if (accessChanged && m_mounted)
        redraw();
}

// Answers false for an unknown kind or when no areas are registered. It tests neither the
// generation nor whether the screen is mounted; callers that wait add those checks themselves.
bool BootScreenState::nativeAreaAvailable(const QString& kind) const
{
    const NativeArea* area = m_services.nativeAreas ? m_services.nativeAreas->find(kind) : nullptr;
    return area && area->allowed(m_account->verifiedAccount()) && m_signedIn && !m_welcome && !m_accountDeleted;
}

// Verifies the account again and returns true only if that succeeded within the same session. On
// failure it decides whether the account verified earlier may stand.
QCoro::Task<bool> BootScreenState::refreshNativeWorkspaceAccess()
{
    if (!m_mounted || !m_signedIn || m_welcome)
        co_return false;
    QPointer<BootScreenState> self(this);
    const quint64 generation = m_sessionGeneration.value();
    std::exception_ptr failure;
    try {
        auto verify = verifyMapAccount();
        co_await verify;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return alive(self) && m_sessionGeneration.value() == generation;
    // A failure from an earlier session says nothing about the account signed in now, so it
    // changes nothing.
    if (alive(self) && m_sessionGeneration.value() == generation) {
        // Only a definite answer withdraws the gated workspaces; a network blip keeps them, with
        // their open tabs and unsaved edits.
        if (isDefiniteRefusal(failure)) {
            m_account->setVerifiedAccount(std::nullopt);
            redraw();
        } else {
            vnLog(logtag::boot, u"workspace access check failed; keeping the verified account");
        }
    }
    // False also when the account was kept: after a network fault the open workspaces remain, but
    // openGatedWorkspace() opens no new one.
    co_return false;
}

// The common path for gated tabs: verify, test the gate, show the workspace, then open. Each step
// that fails ends it with false, and otherwise the result of open is returned.
QCoro::Task<bool> BootScreenState::openGatedWorkspace(std::function<bool()> available,
                                                      std::function<bool(WebWorkspaceHandle&)> open)
{
    const bool home = homeShowing();
    auto refresh = refreshNativeWorkspaceAccess();
    if (!co_await refresh)
        co_return false;
    // The availability now follows the freshly verified account.
    if (!available())
        co_return false;
    // Placed after the gate, so an opening that was refused does not count as a navigation by the
    // user.
    noteUserNavigation();
    auto show = showWorkspace();
    WebWorkspaceHandle* workspace = co_await show;
    if (!workspace)
        co_return false;
    if (!home)
        co_return open(*workspace);
    // The callback writes to this local by reference, so it must run before openFromHome()
    // returns; the value is read straight afterwards.
    bool opened = false;
    workspace->openFromHome([workspace, &open, &opened] { opened = open(*workspace); });
    co_return opened;
}

QCoro::Task<bool> BootScreenState::openNativeArea(QString kind, std::optional<Json> request)
{
    const NativeArea* area = m_services.nativeAreas ? m_services.nativeAreas->find(kind) : nullptr;
    if (!area)
        co_return false;
    // A request the area does not read fails here, before any account check.
    const Json checked = area->readRequest(request);
    // The gate is passed as a function because it has to be asked after the verification. An area
    // the account has just gained opens at the first attempt, and one it has just lost does not.
    auto open = openGatedWorkspace(
        [this, kind] { return nativeAreaAvailable(kind); },
        [kind, checked](WebWorkspaceHandle& workspace) { return workspace.openNativeTab(kind, checked); });
    co_return co_await open;
}

// Lets an area's client use the session without owning the screen. It holds a guarded pointer, so
// it may outlive the screen and then answers as if signed out.
class BootScreenState::AreaSession final : public AreaClientSession
{
public:
    explicit AreaSession(BootScreenState* boot)
        : m_boot(boot)
    { }

    // Zero stands for a screen that is gone. It cannot pass as a valid token then, because
    // isCurrent() refuses every token without a live screen.
    quint64 sessionToken() const override { return m_boot ? m_boot->m_sessionGeneration.value() : 0; }
    bool isCurrent(quint64 token) const override
    {
        return alive(m_boot) && m_boot->m_sessionGeneration.value() == token;
    }
    QCoro::Task<std::optional<QString>> readCookie() override
    {
        // The same answer as for a missing cookie, so callers need no separate case for a screen
        // that is gone.
        if (!m_boot)
            co_return std::nullopt;
        auto read = m_boot->readCookie();
        co_return co_await read;
    }
    QCoro::Task<> verifyAccount() override
    {
        // A boot screen that is gone checks nothing; the factory finds the session changed.
        if (!m_boot)
            co_return;
        auto verify = m_boot->verifyMapAccount();
        co_await verify;
    }
    bool areaAvailable(const QString& kind) const override
    {
        return alive(m_boot) && m_boot->nativeAreaAvailable(kind);
    }
    std::unique_ptr<LiveMapApi> createClient(const std::optional<QString>& cookie) override
    {
        // The client carries its own checks from createHistoryApi(), so one made for an outdated
        // cookie is refused when it reads its session.
        return m_boot ? m_boot->createHistoryApi(cookie) : nullptr;
    }
    QString websiteUserId() const override
    {
        const std::optional<SavedTabsAccount> account =
            m_boot ? m_boot->m_account->verifiedAccount() : std::optional<SavedTabsAccount>();
        // An id of 42 becomes "42"; an empty string means that no account is verified or the
        // screen is gone.
        return account ? QString::number(account->websiteUserId) : QString();
    }

private:
    QPointer<BootScreenState> m_boot;
};

std::shared_ptr<AreaClientSession> BootScreenState::areaClientSession()
{
    // Each call makes a new object, but all of them read the same live state of the screen, so an
    // area may hold one as long as it needs.
    return std::make_shared<AreaSession>(this);
}

// What an area's tabs reach of this screen; every call finds the screen gone when it is.
class BootScreenState::AreaHost final : public NativeAreaHost
{
public:
    explicit AreaHost(BootScreenState* boot)
        : m_boot(boot)
    { }

    quint64 sessionGeneration() const override { return m_boot ? m_boot->m_sessionGeneration.value() : 0; }
    bool stillCurrent(quint64 generation) const override { return m_boot && m_boot->stillCurrent(generation); }
    std::shared_ptr<AreaClientSession> clientSession() override
    {
        // With the screen gone, the caller still gets an object and not null: a session over no
        // screen, which gives the signed-out answers.
        return m_boot ? m_boot->areaClientSession() : std::make_shared<AreaSession>(nullptr);
    }
    bool areaAvailable(const QString& kind) const override
    {
        return alive(m_boot) && m_boot->nativeAreaAvailable(kind);
    }
    void signOutExpired() override
    {
        if (!alive(m_boot))
            return;
        auto expired = m_boot->onAuthExpired();
        Q_UNUSED(expired)
    }
    void openMap(const NativeMapTabRequest& request) override
    {
        if (!alive(m_boot))
            return;
        auto open = m_boot->openNativeMapRequest(request);
        Q_UNUSED(open)
    }
    void openHistory(const NativeHistoryTabRequest& request) override
    {
        if (!alive(m_boot))
            return;
        auto open = m_boot->openNativeHistoryRequest(request);
        Q_UNUSED(open)
    }
    void openHubAction(const NativeHubAction& action, const QString& label) override
    {
        if (!alive(m_boot))
            return;
        auto open = m_boot->openMapSearchAction(action, label);
        Q_UNUSED(open)
    }
    void openWeb(const QUrl& address) override
    {
        if (alive(m_boot))
            m_boot->openWeb(address);
    }
    QCoro::Task<> openAssetSettings(QUrl address, quint64 generation) override
    {
        if (!alive(m_boot))
            return []() -> QCoro::Task<> { co_return; }();
        // The area supplies no test of its own, so the constant true leaves the decision to the
        // generation, the account and the availability checked there.
        return m_boot->openMapAssetSettings(std::move(address), generation, [] { return true; });
    }
    void openArea(const QString& kind, const Json& request) override
    {
        if (!alive(m_boot))
            return;
        // Goes through the full account check and gate again, so one area cannot open another that
        // the account may not use. The result is not reported back.
        auto open = m_boot->openNativeArea(kind, request);
        Q_UNUSED(open)
    }
    QCoro::Task<std::optional<Json>> latestPrestart(QString assetId) override
    {
        if (!alive(m_boot))
            return []() -> QCoro::Task<std::optional<Json>> { co_return std::nullopt; }();
        return m_boot->latestAssetPrestart(std::move(assetId));
    }
    std::unique_ptr<LiveMapApi> createClient(std::optional<QString> expectedSession) override
    {
        return alive(m_boot) ? m_boot->createHistoryApi(std::move(expectedSession)) : nullptr;
    }
    HistoryBookmarksStore& historyBookmarks() override { return m_boot->historyBookmarks(); }
    MapViewPreferencesStore& mapPreferences() override { return m_boot->mapPreferences(); }
    QCoro::Task<MapViewScope> verifyMapAccount() override
    {
        // When the screen is gone, the caller meets the same failure as after a change of account,
        // at the point where it awaits.
        return alive(m_boot) ? m_boot->verifyMapAccount() : accountGone();
    }
    NativePreferencesSync* accountSync() const override
    {
        if (!alive(m_boot))
            return nullptr;
        // Looked up at each call, so the engine follows the account verified now. Null means no
        // live screen, no verified account or no engine for it.
        const std::optional<SavedTabsAccount>& account = m_boot->m_account->verifiedAccount();
        MapSyncEngine* sync = account ? m_boot->m_account->mapSyncFor(account->accountNamespace()) : nullptr;
        return sync ? sync->engine() : nullptr;
    }
    QString supportDirectory() const override
    {
        // The directory comes from an optional function, so an empty string covers both a missing
        // function and a screen that is gone.
        return m_boot && m_boot->m_services.supportDirectory ? m_boot->m_services.supportDirectory() : QString();
    }
    Clock& clock() const override { return m_boot ? m_boot->m_clock : Clock::system(); }
    AppLifecycle* lifecycle() const override { return m_boot ? m_boot->m_services.lifecycle : nullptr; }

private:
    QPointer<BootScreenState> m_boot;
};

void BootScreenState::makeAreaTabs()
{
    // The host comes first because each factory receives a reference to it, and it must stay in
    // place for as long as a tab keeps that reference.
    m_areaHost = std::make_unique<AreaHost>(this);
    if (m_services.nativeAreaTabs)
        for (const auto& [kind, make] : *m_services.nativeAreaTabs)
            if (make)
                m_areaTabs.emplace(kind, make(*m_areaHost));
}

QQuickItem* BootScreenState::buildAreaTab(const QString& kind, const Json& request, const NativeAreaTabContext& context)
{
    const auto it = m_areaTabs.find(kind);
    // Tab builders are registered apart from the areas themselves, so a kind can pass
    // nativeAreaAvailable() and still have no builder; callers must handle null.
    return it != m_areaTabs.end() && it->second ? it->second->build(request, context) : nullptr;
}

} // namespace vantorel
