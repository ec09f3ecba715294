#pragma once

#include "core/json.h"
#include "transport/request_context.h"

#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace vantorel {

class LiveMapApi;
struct NativeSearchPage;

/// The counts of the notification hub that the boot screen keeps current.
struct NativeNotificationSummary
{
    int totalCount = 0;
};

struct NativeInboxPage
{
    int unreadCount = 0;
};

/// The client of the notification hub's endpoints for one account: a platform client and the
/// account's website user id. Every reply must carry "version" 1 and the same user's id.
/// Failures are LiveMapException with the HTTP status. A request still running when the client
/// goes keeps what it needs alive and fails at its next step, since close() closed its platform
/// client.
class NativeHubApi
{
public:
    /// Takes the platform client; `websiteUserId` must be an entity id.
    NativeHubApi(std::unique_ptr<LiveMapApi> client, QString websiteUserId);
    /// Borrows a client that outlives this one (a screen's own); close() leaves it open.
    NativeHubApi(LiveMapApi& client, QString websiteUserId);
    ~NativeHubApi();

    LiveMapApi& client() const { return *m_state->client; }
    const QString& websiteUserId() const { return m_state->websiteUserId; }

    /// GET "/native-hub/summary/" with "client_id" "all"; after a 400 it asks without a
    /// client id from then on.
    QCoro::Task<NativeNotificationSummary> notificationSummaryForAllClients();
    /// GET "/native-hub/inbox/" with "limit" and "filter" "all".
    QCoro::Task<NativeInboxPage> inbox(int limit);
    /// GET "/native-hub/search/" for `query` (at most 30 hits of the four kinds); a platform
    /// that refuses the types with 400 is asked once more without them. A reply for another
    /// account fails with the sign-in flag.
    QCoro::Task<NativeSearchPage> search(RequestContext context, QString query);

    void close();

private:
    struct State
    {
        std::shared_ptr<LiveMapApi> client;
        QString websiteUserId;
        bool summaryWithoutClient = false;
        bool borrowed = false;
    };

    /// Refuses a reply that is not for this user or not version 1.
    static void checkEnvelope(const State& state, const Json& reply);
    static int countOf(const Json& reply, const char* member);
    static QCoro::Task<NativeNotificationSummary> summary(std::shared_ptr<State> state);
    static QCoro::Task<NativeInboxPage> inboxPage(std::shared_ptr<State> state, int limit);
    static QCoro::Task<NativeSearchPage> searchPage(std::shared_ptr<State> state, RequestContext context,
                                                    QString query);

    std::shared_ptr<State> m_state;
};

/// One hub page at a time: the opening that holds the token may open a page.
class NativeHubRouteGuard
{
public:
    /// A fresh token; throws std::logic_error "A native hub route is already opening." while held.
    quint64 acquire();
    /// Frees the guard; true only when `token` was the holder.
    bool release(quint64 token);
    bool isHeld() const { return m_holder.has_value(); }

private:
    std::optional<quint64> m_holder;
    quint64 m_next = 0;
};

/// A notification opened on the device, naming where it belongs.
struct NativeNotificationTarget
{
    QString eventId;
    /// "native_inbox", "native_summary" or "native_test".
    QString kind;
    qint64 websiteUserId = 0;
    QUrl platformOrigin;

    /// The inbox item to open: the event id for "native_inbox", else none.
    std::optional<QString> inboxItemId() const;
    bool operator==(const NativeNotificationTarget&) const = default;
};

/// What a hub page hands back to run: a map, a history, a pre-start or a platform page.
struct NativeHubAction
{
    QString kind;
    std::optional<QString> assetId;
    std::optional<QString> clientId;
    std::optional<QString> path;

    /// Reads {"kind", "asset_id", "client_id", "path"}; throws std::invalid_argument
    /// "Invalid native action." for anything else.
    static NativeHubAction fromJson(const Json& json);
    Json toJson() const;
};

} // namespace vantorel
