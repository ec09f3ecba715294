/*
 * Backs one history tab: it creates the platform client, then opens either the asset history
 * screen or the tag location history, as the request says. The view that opens reports window
 * changes and an expired session back here, and store() keeps the request up to date and passes it
 * on. The client is owned here and lent to the views as a plain pointer, so they must go before it
 * closes. The asset screen also asks here for the assets it can compare with, a chain of requests
 * that gives up once the screen has moved on.
 */
#include "live_map/history/native_history_workspace.h"

#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_bootstrap.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/sync/map_view_preferences.h"

#include <QPointer>

namespace vantorel {

std::function<QCoro::Task<std::optional<QString>>()>
historyBookmarkAccount(std::function<QCoro::Task<MapViewScope>()> resolveAccount)
{
    // Without a resolver the result is an empty function, which a caller can test for, not one
    // that throws when called.
    if (!resolveAccount)
        return {};
    return [resolveAccount = std::move(resolveAccount)]() -> QCoro::Task<std::optional<QString>> {
        // The resolver is copied into the frame: the function object may go while it waits.
        const auto resolve = resolveAccount;
        auto resolving = resolve();
        const MapViewScope scope = co_await resolving;
        co_return scope.accountNamespace();
    };
}

// Fills in only what the request itself holds; the constructor adds the client and the callbacks.
AssetHistoryScreen NativeHistoryWorkspace::screenFor(const NativeHistoryTabRequest& request)
{
    AssetHistoryScreen screen;
    screen.assetId = request.assetId();
    screen.assetLabel = request.assetLabel();
    // A tab knows the asset only by its request: the label stands as its reference and name.
    const Json label = jsonText(request.assetLabel());
    screen.assetData = Json{{"reference", label}, {"name", label}};
    screen.clientId = request.clientId();
    screen.initialDay = request.day();
    screen.initialCursor = request.initialCursor;
    // The day is set in either case; the window is added only when the request has one.
    if (request.initialWindow)
        screen.initialWindow = AssetHistoryWindow(request.initialWindow->first, request.initialWindow->second);
    screen.initialPanel = request.initialPanelType();
    screen.darkMap = request.darkMap;
    screen.satellite = request.satellite;
    screen.mapboxStyle = request.mapboxStyle.value_or(QString());
    return screen;
}

NativeHistoryWorkspace::NativeHistoryWorkspace(NativeHistoryWorkspaceConfig config, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_request(m_config.request)
{
    if (m_config.createApi)
        m_api = m_config.createApi(std::nullopt);
    // Covers both a missing factory and one that returned nothing. The rest of the class, the
    // destructor included, uses m_api without testing it.
    if (!m_api)
        throw std::invalid_argument("a history tab needs a platform client");
    // The scope is set before either view starts, so their first requests already carry it.
    if (m_request.clientId())
        m_api->setMapClientScope(m_request.clientId());
    // Only one of m_screen and m_tagHistory is ever created; the other stays null.
    if (m_request.bluetoothHistory) {
        openTagHistory();
        return;
    }
    AssetHistoryScreen screen = screenFor(m_request);
    screen.api = m_api.get();
    // Changes build on the current m_request, not on the one the tab opened with, so a later
    // change starts from the earlier ones.
    screen.onWindowChanged = [this](const AssetHistoryWindow& window) {
        store(m_request.withWindow({window.start(), window.end()}));
    };
    screen.onPanelChanged = [this](HistoryPanelType panel) { store(m_request.withPanel(panel)); };
    screen.onSessionExpired = [this] { tellExpiry(); };
    screen.onClose = m_config.onClose;
    screen.prestartPage = m_config.prestartPage;
    screen.bookmarkStore = m_config.bookmarkStore;
    screen.bookmarkAccount = m_config.bookmarkAccount;
    screen.documentAccount = m_config.bookmarkAccount;
    screen.comparisonCandidates = [this] { return comparisonCandidates(); };
    m_screen = std::make_unique<AssetHistoryScreenState>(std::move(screen), m_config.services);
    // Started only once m_screen is assigned, because comparisonCandidates() reads that member.
    m_screen->start();
}

void NativeHistoryWorkspace::openTagHistory()
{
    BeaconLocationHistory settings;
    settings.api = m_api.get();
    settings.assetId = m_request.assetId();
    settings.title = m_request.assetLabel();
    settings.clientId = m_request.clientId();
    // Here a window replaces the day, while screenFor() passes both on.
    if (m_request.initialWindow)
        settings.initialWindow = AssetHistoryWindow(m_request.initialWindow->first, m_request.initialWindow->second);
    else
        settings.initialDay = m_request.day();
    settings.satellite = m_request.satellite;
    settings.darkMap = m_request.darkMap;
    settings.mapboxStyle = m_request.mapboxStyle.value_or(QString());
    settings.onSessionExpired = [this] { tellExpiry(); };
    settings.onBack = m_config.onClose;
    settings.onWindowChanged = [this](const AssetHistoryWindow& window) {
        store(m_request.withWindow({window.start(), window.end()}));
    };
    m_tagHistory = std::make_unique<BeaconLocationHistoryState>(std::move(settings), m_config.services.frames,
                                                                m_config.services.zone);
    m_tagHistory->start();
}

// Gives no value when the screen has moved on, a sign-in is needed or the session check fails.
// Otherwise the result holds the assets, or a note that says why there are none.
QCoro::Task<std::optional<HistoryComparisonCandidates>> NativeHistoryWorkspace::comparisonCandidates()
{
    QPointer<NativeHistoryWorkspace> self(this);
    const quint64 generation = m_screen->loadGeneration();
    // Tested after each wait, before any member is used. The order matters: the workspace may be
    // gone, then the screen, and only a living, mounted screen can be asked whether it still shows
    // the same load.
    const auto current = [self, generation] {
        return self && self->m_screen && self->m_screen->mounted() && self->m_screen->loadGeneration() == generation;
    };
    LiveMapApi* api = m_api.get();
    // A copy, since store() may replace m_request during the waits.
    const std::optional<QString> client = m_request.clientId();
    // A superuser's map may have moved to another client; the fleet list is then someone else's.
    const auto elsewhere = [&client](const LiveMapBootstrap& b) {
        // A tab without a client, or a user who is not a superuser, never counts as elsewhere.
        return b.isSuperuser && client && b.selectedClientId != client;
    };
    HistoryComparisonCandidates found;
    bool signInNeeded = false;
    try {
        auto first = api->bootstrap(RequestContext{}, true);
        const LiveMapBootstrap before = co_await first;
        if (!current())
            co_return std::nullopt;
        if (elsewhere(before)) {
            found.note = QString::fromLatin1(otherClientNote);
        } else {
            auto fetching = api->fetchAssets(RequestContext{});
            QList<LiveMapAsset> assets = co_await fetching;
            if (!current())
                co_return std::nullopt;
            // The selected client is read again after the assets. If it was "a" before and "b"
            // now, the list could belong to either, so it is dropped for a note.
            auto second = api->bootstrap(RequestContext{}, true);
            const LiveMapBootstrap after = co_await second;
            if (!current())
                co_return std::nullopt;
            if (elsewhere(after) || after.selectedClientId != before.selectedClientId)
                found.note = QString::fromLatin1(changedClientNote);
            else
                found.assets = std::move(assets);
        }
    } catch (const LiveMapException& error) {
        // Only noted here; the screen is told further down, once current() has confirmed that it
        // still exists.
        signInNeeded = error.needsSignIn();
        found.note = QString::fromLatin1(fleetFailedNote);
    } catch (const std::exception&) {
        found.note = QString::fromLatin1(fleetFailedNote);
    }
    if (!current())
        co_return std::nullopt;
    if (signInNeeded) {
        m_screen->reportAuthExpired();
        co_return std::nullopt;
    }
    // The session is checked last, even when the fleet could not be read, so no list or note is
    // handed over for a session that the platform refuses.
    bool refused = false;
    try {
        auto checking = api->verifySession();
        co_await checking;
    } catch (const LiveMapException& error) {
        signInNeeded = error.needsSignIn();
        refused = true;
    } catch (const std::exception&) {
        refused = true;
    }
    if (!current())
        co_return std::nullopt;
    // A needed sign-in also sets refused, so it is tested first and the message bar shows only the
    // other failures.
    if (signInNeeded) {
        m_screen->reportAuthExpired();
        co_return std::nullopt;
    }
    if (refused) {
        m_screen->messageBar()->show(QString::fromLatin1(accountChanged), true);
        co_return std::nullopt;
    }
    co_return found;
}

void NativeHistoryWorkspace::tellExpiry()
{
    if (m_expiryTold)
        return;
    // Set before the callback, so a report that arrives while it runs is not passed on a second
    // time.
    m_expiryTold = true;
    if (m_config.onSessionExpired)
        m_config.onSessionExpired();
}

NativeHistoryWorkspace::~NativeHistoryWorkspace()
{
    // The screen goes first, so nothing in flight reaches a closed client.
    m_screen.reset();
    m_tagHistory.reset();
    m_api->close();
}

void NativeHistoryWorkspace::store(NativeHistoryTabRequest request)
{
    // The member changes first, so listeners of the signal and the callback after it find the new
    // request.
    m_request = std::move(request);
    emit requestChanged();
    if (m_config.onRequestChanged)
        m_config.onRequestChanged(m_request);
}

} // namespace vantorel
