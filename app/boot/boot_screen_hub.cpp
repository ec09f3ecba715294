// The boot screen's notification hub duties: the one hub client of the signed-in account, the
// inbox count kept current, and the actions a hub page hands back.
#include "boot/boot_screen_state.h"

#include "config.h"
#include "core/clock.h"
#include "core/debug_log.h"
#include "desktop/native_tab_requests.h"
#include "live_map/client/live_map_api.h"
#include "live_map/sync/map_view_preferences_store.h"
#include "navigation/message_bar_host.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "native_hub/device_alert_setup_screen.h"
#include "native_hub/native_device_alerts.h"
#include "native_hub/native_hub_active_flag.h"
#include "native_hub/native_hub_api.h"
#include "native_hub/native_hub_route_guard.h"
#include "native_hub/native_hub_selection.h"
#include "native_hub/native_inbox_screen.h"
#include "native_hub/native_notification_statistics_screen.h"
#include "native_hub/native_search_screen.h"
#include "prestart/prestart_link.h"
#include "prestart/ui/vn_icons.h"

#include <QUrlQuery>

namespace vantorel {

void BootScreenState::ensureNativeHub(const SavedTabsAccount& account, const QString& session)
{
    // A repeated call for the same account and session keeps the client, its timer and its open
    // pages. With a different account or session, the old hub is cleared before the new client is
    // made.
    if (m_account->hubServes(account, session))
        return;
    if (m_account->hubClient() || m_account->hubAccount())
        clearNativeHub();
    auto client = std::make_unique<NativeHubApi>(createHistoryApi(session), QString::number(account.websiteUserId));
    try {
        // The alerts get a reference to the client before setHub takes ownership. Moving the
        // unique_ptr does not move the client itself, so that reference still points at the same
        // object.
        auto bind = m_deviceAlerts->bindAccount(account, *client);
        Q_UNUSED(bind)
    } catch (...) {
        // A binding that fails leaves device alerts unbound; the hub works without them.
    }
    Timer* timer = m_clock.createTimer(this);
    connect(timer, &Timer::timeout, this, [this] {
        auto refresh = refreshInboxCount();
        Q_UNUSED(refresh)
    });
    // The client must be in the session before the first refresh below, because refreshInboxCount
    // returns at once when hubClient() is null. That refresh fills the count now instead of one
    // timer interval later.
    m_account->setHub(std::move(client), account, session, timer);
    timer->start(std::chrono::seconds(inboxRefreshSeconds));
    auto refresh = refreshInboxCount();
    Q_UNUSED(refresh)
}

void BootScreenState::clearNativeHub(bool closeRoutes)
{
    // The hub's pages read the client that goes now: they go first, the topmost first.
    const QList<QPointer<Route>> pages = std::exchange(m_hubRoutes, {});
    // The list was emptied before this loop, so removing a page cannot disturb the iteration.
    // Pages are appended as they are pushed, so walking backwards closes the newest first. With
    // closeRoutes false the pages stay on the stack but are no longer tracked here.
    if (closeRoutes && m_services.routes)
        for (auto page = pages.crbegin(); page != pages.crend(); ++page)
            if (*page && !(*page)->isFinished())
                m_services.routes->remove(*page);
    // A count still being awaited compares this generation when it resumes, and drops its result
    // once the value has moved on.
    m_inboxCountGeneration.invalidate();
    // The alerts start to let go of the account while the client they were bound to still exists;
    // closeHub comes last.
    auto clear = m_deviceAlerts->clearAccount();
    Q_UNUSED(clear)
    m_account->closeHub();
}

void BootScreenState::onInboxCount(int count)
{
    // The two checks are independent. A first count of 0 equals the starting count, so the
    // launcher is not told, but the hub has now answered and the screen still redraws.
    if (m_account->setInboxCount(count))
        m_launcher->setInboxCount(count);
    if (m_account->setHubAnswered(true))
        redraw();
}

QCoro::Task<> BootScreenState::refreshInboxCount()
{
    // The running flag keeps a timer tick from starting a second count while a slow one is
    // pending. Ticks in the background, or without a client, do nothing.
    if (!m_foreground || !savedTabsAvailable() || !m_account->hubClient() || m_account->inboxCountRunning())
        co_return;
    QPointer<BootScreenState> self(this);
    m_account->setInboxCountRunning(true);
    // The client and generation are remembered before the first suspension; after each await they
    // tell whether the answer still belongs to the hub that was asked.
    NativeHubApi* client = m_account->hubClient();
    const quint64 generation = m_inboxCountGeneration.value();
    std::optional<int> count;
    std::optional<int> failedStatus;
    try {
        try {
            auto summary = client->notificationSummaryForAllClients();
            count = (co_await summary).totalCount;
        } catch (const LiveMapException& error) {
            // Only 404 and 405 mean that the summary endpoint is not there, which leads to the
            // inbox request below. Another status, such as 500, goes to the outer handler and
            // skips that request.
            if (error.statusCode() != 404 && error.statusCode() != 405)
                throw;
        }
        // self is tested first because this object may have been destroyed during the await, and
        // m_account may be read only if it was not.
        if (!count && self && self->m_account->hubClient() == client) {
            // One item is enough, as only the response's unreadCount is used and not the items
            // themselves.
            auto inbox = client->inbox({.limit = 1});
            count = (co_await inbox).unreadCount;
        }
    } catch (const LiveMapException& error) {
        failedStatus = error.statusCode();
    } catch (...) {
    }
    // When the client has changed, the running flag is left alone, since it may by then describe
    // another client's count.
    if (!self || self->m_account->hubClient() != client)
        co_return;
    m_account->setInboxCountRunning(false);
    // The flag is cleared before this check, so a dropped result does not block the next refresh.
    if (!m_mounted || m_inboxCountGeneration.value() != generation)
        co_return;
    // Failures other than 404 and 405, such as a 500 or a lost connection, match neither branch
    // and keep the last known count and the hub entry as they were.
    if (count) {
        onInboxCount(*count);
    } else if (failedStatus == 404 || failedStatus == 405) {
        // Neither endpoint exists: the inbox entry goes until a count arrives.
        if (m_account->setHubAnswered(false))
            redraw();
    }
}

int BootScreenState::publishExpressUnread()
{
    // The publisher is optional; the count is returned whether or not one was there to receive it.
    if (m_services.publishUnread)
        m_services.publishUnread(m_account->inboxCount());
    return m_account->inboxCount();
}

QCoro::Task<> BootScreenState::openNativeHubAction(NativeHubAction action, QString label, std::optional<QDateTime> time)
{
    // Writing the action to JSON and reading it back applies fromJson's checks again before
    // anything opens. A throw from here reaches runNativeHubSelection, which logs it. The branches
    // below use only the checked copy.
    const NativeHubAction checked = NativeHubAction::fromJson(action.toJson());
    if (checked.kind == QLatin1String("map")) {
        NativeMapTabRequest request;
        request.assetId = checked.assetId;
        request.clientId = checked.clientId;
        request.assetLabel = label;
        // The client filter is added only when no asset is named. An action with just client "42"
        // opens the map with the view {"client_id": "42"}; one that also names an asset gets no
        // view.
        if (!checked.assetId && checked.clientId)
            request.view = Json{{"client_id", checked.clientId->toStdString()}};
        auto open = openNativeMapRequest(request);
        co_await open;
    } else if (checked.kind == QLatin1String("history")) {
        // The history opens on the day of the notification, or today without a time. The
        // conversion to local time comes before taking the date: 23:30 UTC is already the next day
        // at UTC+2.
        const QDate day = (time ? *time : m_clock.now()).toLocalTime().date();
        auto open = openNativeHistoryRequest(NativeHistoryTabRequest(*checked.assetId, label, checked.clientId, day));
        co_await open;
    } else if (checked.kind == QLatin1String("prestart")) {
        QPointer<BootScreenState> self(this);
        QUrl link(VantorelConfig::platformOrigin() + QStringLiteral("/pre-start/"));
        link.setQuery(QStringLiteral("asset_id=") + *checked.assetId);
        auto open = openNativePrestart(link);
        const bool handled = co_await open;
        // The web form is the fallback for when the native pre-start did not take the link. The
        // await may have outlived this object, hence the check before openWeb.
        if (!handled && alive(self)) {
            QUrl page(VantorelConfig::platformOrigin() + QStringLiteral("/pre-start-perform/"));
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("asset_id"), *checked.assetId);
            page.setQuery(query);
            openWeb(page);
        }
    } else if (checked.kind == QLatin1String("web")) {
        // The path passed its rules; what it resolves to must still be a page of the platform.
        const QUrl page = QUrl(VantorelConfig::platformOrigin()).resolved(QUrl(*checked.path));
        // Resolving against the origin is not enough, because a path that carries its own host
        // replaces the origin's host. The check is therefore made on the resolved address.
        if (!VantorelConfig::isPlatformUrl(page)) {
            vnLog(logtag::boot, u"a hub action left the platform and was not opened");
            co_return;
        }
        openWebWorkspace(page);
    }
}

namespace {

constexpr auto inboxPage = "qrc:/Vantorel/NativeHub/NativeInboxPage.qml";
constexpr auto statisticsPage = "qrc:/Vantorel/NativeHub/NativeStatisticsScreen.qml";
constexpr auto searchPage = "qrc:/Vantorel/NativeHub/NativeSearchScreen.qml";
constexpr auto setupPage = "qrc:/Vantorel/NativeHub/DeviceAlertSetupPage.qml";

// Pushes the page that shows `screen` as `property` and hands the screen to it, keeping the page
// among the hub's; none, and the screen deleted, when the stack refused it.
QPointer<Route> pushHubPage(RouteStack& routes, QList<QPointer<Route>>& pages, const QString& name, const char* source,
                            const QString& property, QObject* screen)
{
    QPointer<Route> page = routes.push(new Route(Route::Kind::Page, name, QUrl(QString::fromLatin1(source)),
                                                 {{property, QVariant::fromValue(screen)}}));
    // The screen has no parent until the push succeeds, so a refused push has to delete it here.
    // Callers must not use the screen after an empty result.
    if (!page) {
        delete screen;
        return {};
    }
    // From here the page owns the screen, and the two are destroyed together.
    screen->setParent(page);
    // Finished pages are dropped at each push so the list does not grow. Appending at the end
    // keeps the push order that clearNativeHub relies on.
    pages.removeIf([](const QPointer<Route>& kept) { return !kept || kept->isFinished(); });
    pages.append(page);
    return page;
}

// What the page closed with, when it closed with a choice.
QCoro::Task<std::optional<NativeHubSelection>> selectionOf(Route& page)
{
    auto closed = page.result();
    const QVariant result = co_await closed;
    // A page closed without a choice yields a value that does not convert, which becomes nullopt.
    if (result.canConvert<NativeHubSelection>())
        co_return result.value<NativeHubSelection>();
    co_return std::nullopt;
}

} // namespace

QCoro::Task<> BootScreenState::openNativeInbox(std::optional<QString> itemId)
{
    NativeHubApi* client = m_account->hubClient();
    // The guard is shared with the search, so only one of the two can be open or opening at a
    // time. The statistics and alert setup pages do not take it, because the inbox opens them
    // while its own token is held.
    if (!m_services.routes || !client || m_hubGuard->isHeld())
        co_return;
    QPointer<BootScreenState> self(this);
    // Once acquired, the token has to be given back on each way out: here when the push is
    // refused, otherwise in finishHubPage.
    const NativeHubRouteTokenPtr token = m_hubGuard->acquire();
    // Made once and kept for later inboxes; onNotificationOpened writes to it to steer an inbox
    // that is already open.
    if (!m_pushTarget)
        m_pushTarget = new NativeNotificationTargetValue(this);
    NativeInboxInputs inputs;
    inputs.api = client;
    inputs.initialItemId = std::move(itemId);
    inputs.onUnreadCount = [this, self, client](int count) {
        // A count of a client the router no longer holds is not this account's any more.
        if (alive(self) && m_account->hubClient() == client)
            onInboxCount(count);
    };
    inputs.onOpenDeviceAlerts = [this, self] {
        if (alive(self)) {
            auto open = openDeviceAlertSetup();
            Q_UNUSED(open)
        }
    };
    inputs.inboxChanges = NativeHubSignal::of(m_deviceAlerts.get(), &NativeDeviceAlerts::inboxChanged);
    inputs.notificationTarget = m_pushTarget;
    NativeDeviceAlerts* alerts = m_deviceAlerts.get();
    inputs.onTestPush = [alerts]() -> QCoro::Task<QString> {
        auto test = alerts->testPush();
        co_return co_await test;
    };
    inputs.testPushBlocker = [alerts]() -> std::optional<QString> {
        const std::optional<DeviceAlertEnrollment> enrollment = alerts->enrollment();
        return enrollment ? enrollment->testPushUnavailableReason() : std::nullopt;
    };
    inputs.deviceAlertStateChanged = NativeHubSignal::of(alerts, &NativeDeviceAlerts::enrollmentChanged);
    // The choice made on the statistics page is returned to the inbox that asked, not run here.
    inputs.openStatistics = [this, self](NativeInboxStatisticsRequest request,
                                         NativeHubActiveFlag* active) -> QCoro::Task<std::optional<NativeHubSelection>> {
        if (!alive(self))
            co_return std::nullopt;
        auto open = openNativeStatistics(std::move(request), active);
        co_return co_await open;
    };
    // The inbox asks whether its page is the top one; the page exists once it is pushed.
    auto placed = std::make_shared<QPointer<Route>>();
    RouteStack* routes = m_services.routes;
    // The callback holds a shared slot because the inputs are built before the page. Until the
    // slot is filled after the push, the answer is false.
    inputs.isCurrentPage = [routes, placed] { return *placed && routes->top() == *placed; };
    auto* screen = new NativeInboxScreen(m_clock, std::move(inputs));
    QPointer<Route> page =
        pushHubPage(*routes, m_hubRoutes, QStringLiteral("native-inbox"), inboxPage, QStringLiteral("screen"), screen);
    if (!page) {
        m_hubGuard->release(token);
        co_return;
    }
    *placed = page;
    // Lets onNotificationOpened find the open inbox instead of trying to push a second one.
    m_inboxRoute = page;
    // Popping the page with the selection completes the result that finishHubPage awaits. The page
    // is the connection's context, so the connection ends with it.
    connect(screen, &NativeInboxScreen::selected, page, [page](const NativeHubSelection& selection) {
        if (page)
            page->pop(QVariant::fromValue(selection));
    });
    screen->show();
    auto finish = finishHubPage(*page, token);
    co_await finish;
}

QCoro::Task<std::optional<NativeHubSelection>> BootScreenState::openNativeStatistics(NativeInboxStatisticsRequest request,
                                                                                      NativeHubActiveFlag* active)
{
    NativeHubApi* client = m_account->hubClient();
    // No hub, a refused push and a page closed without a choice all give the caller the same
    // nullopt.
    if (!m_services.routes || !client)
        co_return std::nullopt;
    NativeNotificationStatisticsScreen::Inputs inputs;
    inputs.api = client;
    inputs.statisticsAction = request.action;
    inputs.clientId = request.clientId;
    inputs.clientLabel = request.clientName;
    inputs.active = active;
    auto* screen = new NativeNotificationStatisticsScreen(m_clock, std::move(inputs), m_services.messageBar);
    QPointer<Route> page = pushHubPage(*m_services.routes, m_hubRoutes, QStringLiteral("native-alert-statistics"),
                                       statisticsPage, QStringLiteral("screen"), screen);
    if (!page)
        co_return std::nullopt;
    screen->setRoute(page);
    auto closed = selectionOf(*page);
    co_return co_await closed;
}

QCoro::Task<> BootScreenState::openDeviceAlertSetup()
{
    if (!m_services.routes)
        co_return;
    QPointer<BootScreenState> self(this);
    auto placed = std::make_shared<QPointer<Route>>();
    DeviceAlertSetupActions actions;
    // The action is needed to build the screen, before its page exists, so it reaches the page
    // through a slot filled after the push. QPointer turns it into a no-op once the page is gone.
    actions.done = [placed] {
        if (*placed)
            (*placed)->pop();
    };
    auto* screen = new DeviceAlertSetupScreen(std::move(actions));
    screen->follow(*m_deviceAlerts);
    QPointer<Route> page = pushHubPage(*m_services.routes, m_hubRoutes, QStringLiteral("device-alerts"), setupPage,
                                       QStringLiteral("setup"), screen);
    if (!page)
        co_return;
    *placed = page;
    // The setup is finished after the page has closed, whether by the done action or in another
    // way, provided this object is still alive.
    auto closed = page->result();
    co_await closed;
    if (alive(self)) {
        auto finish = m_deviceAlerts->finishSetup();
        Q_UNUSED(finish)
    }
}

QCoro::Task<> BootScreenState::openNativeSearch()
{
    if (!m_services.routes || !m_account->hubClient() || m_hubGuard->isHeld())
        co_return;
    QPointer<BootScreenState> self(this);
    // Taken before the cached views are read, so a second call during that await finds the guard
    // held and returns.
    const NativeHubRouteTokenPtr token = m_hubGuard->acquire();
    NativeSearchScreen::Inputs inputs;
    // The account's saved map views, as this device last read them: the search makes no
    // request for them, and works without them when the file cannot be read.
    QList<MapSavedView> savedViews;
    // The cache is looked up by the hub account's origin and user id, so the search offers views
    // saved under that account.
    if (const std::optional<SavedTabsAccount> account = m_account->hubAccount()) {
        try {
            auto loading = mapPreferences().loadCached(scopeOf(account->origin, account->websiteUserId));
            savedViews = (co_await loading).views();
        } catch (const std::exception& error) {
            vnLog(logtag::boot, QStringLiteral("saved map views left out of the search: ") + QString::fromUtf8(error.what()));
        }
        if (!alive(self))
            co_return;
    }
    // The client is read again because the hub may have been cleared or replaced while the views
    // were loading. Without one the token goes back and no page opens.
    NativeHubApi* client = m_account->hubClient();
    if (!client || !m_services.routes) {
        m_hubGuard->release(token);
        co_return;
    }
    inputs.api = client;
    if (WebWorkspaceHandle* workspace = this->workspace()) {
        for (const SearchableWorkspaceTab& tab : workspace->searchableTabs()) {
            // The callback keeps a copy of the id, as the tab itself lives only as long as this
            // loop. It asks for the workspace again when chosen, since the workspace may have been
            // dropped by then.
            const QString id = tab.id;
            // The tab strip names its icons its own way: the search shows the icon font's.
            const QString icon = VNIcons::codepoint(tab.icon) ? tab.icon
                : tab.icon.startsWith(QLatin1String("map"))   ? QStringLiteral("map")
                                                              : QStringLiteral("tab");
            inputs.localResults.append({tab.title, QStringLiteral("Open tab · ") + tab.sessionLabel, icon, [this, self, id] {
                                            if (!alive(self) || !this->workspace())
                                                return;
                                            this->workspace()->selectTab(id);
                                            resumeWebWorkspace();
                                        }});
        }
    }
    for (const MapSavedView& view : std::as_const(savedViews)) {
        NativeMapTabRequest request;
        // Each result carries its own copy of the request with the saved preferences, so it does
        // not depend on savedViews after this function moves on.
        request.view = Json(view.preferences().toJson());
        inputs.localResults.append({view.name(), QStringLiteral("Saved map view"), QStringLiteral("map"),
                                    [this, self, request] {
                                        if (!alive(self) || !this->workspace())
                                            return;
                                        this->workspace()->openNativeMapTab(request);
                                        resumeWebWorkspace();
                                    }});
    }
    RouteStack* routes = m_services.routes;
    auto* screen = new NativeSearchScreen(m_clock, std::move(inputs), NativeSearchScreen::scannerOn(routes),
                                          m_services.messageBar);
    QPointer<Route> page =
        pushHubPage(*routes, m_hubRoutes, QStringLiteral("native-search"), searchPage, QStringLiteral("screen"), screen);
    if (!page) {
        m_hubGuard->release(token);
        co_return;
    }
    screen->setRoute(page);
    auto finish = finishHubPage(*page, token);
    co_await finish;
}

QCoro::Task<> BootScreenState::finishHubPage(Route& page, NativeHubRouteTokenPtr token)
{
    QPointer<BootScreenState> self(this);
    auto closed = selectionOf(page);
    const std::optional<NativeHubSelection> chosen = co_await closed;
    if (!alive(self))
        co_return;
    // Released before the choice is run, so that another inbox or search can open while the chosen
    // action is still being awaited.
    m_hubGuard->release(token);
    if (chosen) {
        auto run = runNativeHubSelection(*chosen);
        co_await run;
    }
}

QCoro::Task<> BootScreenState::runNativeHubSelection(NativeHubSelection selection)
{
    // A local result, such as an open tab or a saved map view, takes precedence and runs its own
    // callback. It has no hub action to check, so it returns here.
    if (selection.localResult) {
        if (selection.localResult->open)
            selection.localResult->open();
        co_return;
    }
    if (!selection.action)
        co_return;
    try {
        // The title becomes the label of the opened map or history, and occurredAt selects the
        // history day.
        auto open = openNativeHubAction(*selection.action, selection.title, selection.occurredAt);
        co_await open;
    } catch (const std::exception& error) {
        // An action that does not read again opens nothing.
        vnLog(logtag::boot, QString(QStringLiteral("a hub action was refused: ") + QString::fromUtf8(error.what())));
    }
}

void BootScreenState::onNotificationOpened(const NativeNotificationTarget& target)
{
    // With an inbox already open, the target is handed to it and no new page is pushed. Otherwise
    // a new inbox opens at the notification's item.
    if (m_inboxRoute && !m_inboxRoute->isFinished()) {
        if (m_pushTarget)
            m_pushTarget->setValue(target);
        return;
    }
    auto open = openNativeInbox(target.inboxItemId());
    Q_UNUSED(open)
}

} // namespace vantorel
