// The boot screen's notification hub duties: the one hub client of the signed-in account, the
// inbox count kept current, and the actions a hub page hands back.
#include "boot/boot_screen_state.h"

#include "config.h"
#include "core/clock.h"
#include "core/debug_log.h"
#include "live_map/client/live_map_api.h"
#include "native_hub/native_device_alerts.h"
#include "native_hub/native_hub_api.h"
#include "prestart/prestart_link.h"

#include <QUrlQuery>

namespace vantorel {

void BootScreenState::ensureNativeHub(const SavedTabsAccount& account, const QString& session)
{
    if (m_account->hubServes(account, session))
        return;
    if (m_account->hubClient() || m_account->hubAccount())
        clearNativeHub();
    auto client = std::make_unique<NativeHubApi>(createHistoryApi(session), QString::number(account.websiteUserId));
    try {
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
    m_account->setHub(std::move(client), account, session, timer);
    timer->start(std::chrono::seconds(inboxRefreshSeconds));
    auto refresh = refreshInboxCount();
    Q_UNUSED(refresh)
}

void BootScreenState::clearNativeHub(bool closeRoutes)
{
    Q_UNUSED(closeRoutes) // no hub page is pushed until the hub's own pages exist
    m_inboxCountGeneration.invalidate();
    auto clear = m_deviceAlerts->clearAccount();
    Q_UNUSED(clear)
    m_account->closeHub();
}

void BootScreenState::onInboxCount(int count)
{
    if (m_account->setInboxCount(count))
        m_launcher->setInboxCount(count);
    if (m_account->setHubAnswered(true))
        redraw();
}

QCoro::Task<> BootScreenState::refreshInboxCount()
{
    if (!m_foreground || !savedTabsAvailable() || !m_account->hubClient() || m_account->inboxCountRunning())
        co_return;
    QPointer<BootScreenState> self(this);
    m_account->setInboxCountRunning(true);
    NativeHubApi* client = m_account->hubClient();
    const quint64 generation = m_inboxCountGeneration.value();
    std::optional<int> count;
    std::optional<int> failedStatus;
    try {
        try {
            auto summary = client->notificationSummaryForAllClients();
            count = (co_await summary).totalCount;
        } catch (const LiveMapException& error) {
            if (error.statusCode() != 404 && error.statusCode() != 405)
                throw;
        }
        if (!count && self && self->m_account->hubClient() == client) {
            auto inbox = client->inbox({.limit = 1});
            count = (co_await inbox).unreadCount;
        }
    } catch (const LiveMapException& error) {
        failedStatus = error.statusCode();
    } catch (...) {
    }
    if (!self || self->m_account->hubClient() != client)
        co_return;
    m_account->setInboxCountRunning(false);
    if (!m_mounted || m_inboxCountGeneration.value() != generation)
        co_return;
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
    if (m_services.publishUnread)
        m_services.publishUnread(m_account->inboxCount());
    return m_account->inboxCount();
}

QCoro::Task<> BootScreenState::openNativeHubAction(NativeHubAction action, QString label, std::optional<QDateTime> time)
{
    const NativeHubAction checked = NativeHubAction::fromJson(action.toJson());
    if (checked.kind == QLatin1String("map")) {
        NativeMapTabRequest request;
        request.assetId = checked.assetId;
        request.clientId = checked.clientId;
        request.assetLabel = label;
        if (!checked.assetId && checked.clientId)
            request.view = Json{{"client_id", checked.clientId->toStdString()}};
        auto open = openNativeMapRequest(request);
        co_await open;
    } else if (checked.kind == QLatin1String("history")) {
        const QDate day = (time ? *time : m_clock.now()).toLocalTime().date();
        auto open = openNativeHistoryRequest(NativeHistoryTabRequest(*checked.assetId, label, checked.clientId, day));
        co_await open;
    } else if (checked.kind == QLatin1String("prestart")) {
        QPointer<BootScreenState> self(this);
        QUrl link(VantorelConfig::platformOrigin() + QStringLiteral("/pre-start/"));
        link.setQuery(QStringLiteral("asset_id=") + *checked.assetId);
        auto open = openNativePrestart(link);
        const bool handled = co_await open;
        if (!handled && alive(self)) {
            QUrl page(VantorelConfig::platformOrigin() + QStringLiteral("/pre-start-perform/"));
            QUrlQuery query;
            query.addQueryItem(QStringLiteral("asset_id"), *checked.assetId);
            page.setQuery(query);
            openWeb(page);
        }
    } else if (checked.kind == QLatin1String("web")) {
        openWebWorkspace(QUrl(VantorelConfig::platformOrigin()).resolved(QUrl(*checked.path)));
    }
}

} // namespace vantorel
