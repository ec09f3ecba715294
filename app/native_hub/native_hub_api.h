#pragma once

#include "core/json.h"
#include "native_hub/native_hub_models.h"
#include "native_hub/native_notification_statistics.h"
#include "transport/request_context.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtGlobal>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace vantorel {

class LiveMapApi;
struct NativeSearchPage;

/// The platform's record of this installation's push registration.
struct NativePushDeviceRecord
{
    QString installationId;
    bool alertsEnabled = false;
    bool active = false;
    bool serverConfigured = false;
    bool pushRegistered = false;
    bool signedIn = false;
    /// One character, or none.
    std::optional<QString> payloadVersion;
    std::optional<bool> testSupported;
    std::optional<bool> canTest;

    static NativePushDeviceRecord fromJson(const Json& json);
};

/// Whether the platform can push to this device.
struct NativePushCapability
{
    bool configured = false;
    /// "apns", "fcm" or "wns".
    QString provider;
    std::optional<QString> reason;
    /// This device's record; filled in by NativeHubApi::registerDevice.
    std::optional<NativePushDeviceRecord> device;

    static NativePushCapability fromJson(const Json& json);
};

/// One push delivery test.
struct NativePushTest
{
    QString id;
    QString requestId;
    QString installationId;
    /// "pending", "sending", "sent", "failed", "invalid", "cancelled", "expired" or "unknown".
    QString status;

    /// True while the platform has not finished with the test.
    bool pending() const;
    static NativePushTest fromJson(const Json& json);
    /// Whether `value` is a push-test identifier: a lower-case UUID of versions 0 to 8 and an
    /// RFC variant, or the all-f UUID; never the all-zero one.
    static bool isUuid(QStringView value);
    /// `value` when it is one; else LiveMapFormatError "Invalid push test identifier.".
    static QString uuid(const QString& value);
};

/// A push-test request that the platform refused or that did not arrive: a sentence for the
/// user, and for a 429 how long to wait.
class NativePushTestException : public std::runtime_error
{
public:
    explicit NativePushTestException(QString message, std::optional<int> retryAfterSeconds = std::nullopt);
    QString message() const { return m_message; }
    std::optional<int> retryAfterSeconds() const { return m_retryAfterSeconds; }

private:
    QString m_message;
    std::optional<int> m_retryAfterSeconds;
};

/// What inbox() asks for.
struct NativeInboxQuery
{
    /// The next page: the previous page's next-before id.
    std::optional<QString> before;
    /// "all", a client id, or none for the platform's unscoped inbox.
    std::optional<QString> clientId;
    /// One notification.
    std::optional<QString> id;
    int limit = 50;
    bool unreadOnly = false;
};

/// Extra text members of a device post, in order; one named as a fixed member replaces it.
using NativeDeviceMetadata = QList<std::pair<QString, QString>>;

/// What registerDevice() sends.
struct NativeDeviceRegistration
{
    QString installationId;
    QString platform;
    QString provider;
    QString environment;
    QString token;
    NativeDeviceMetadata metadata;
    bool enableAlerts = false;
};

/// The client of the notification hub's endpoints for one account: a platform client and the
/// account's website user id. Every reply must carry "version" 1 and the same user's id as a
/// text, else the call fails with the sign-in flag; replies are read into the hub's models,
/// which refuse anything out of shape with LiveMapFormatError. Arguments are checked before any
/// request. Transport failures are the platform client's LiveMapException. A request still
/// running when this object goes keeps what it needs alive.
class NativeHubApi
{
public:
    /// Takes the platform client and closes it with close(); `websiteUserId` must be an id.
    NativeHubApi(std::unique_ptr<LiveMapApi> client, QString websiteUserId);
    /// Borrows a client that outlives this one (a screen's own); close() leaves it open.
    NativeHubApi(LiveMapApi& client, QString websiteUserId);
    ~NativeHubApi();
    NativeHubApi(const NativeHubApi&) = delete;
    NativeHubApi& operator=(const NativeHubApi&) = delete;

    LiveMapApi& client() const { return *m_state->client; }
    const QString& websiteUserId() const { return m_state->websiteUserId; }

    /// GET "/native-hub/inbox/".
    QCoro::Task<NativeInboxPage> inbox(NativeInboxQuery query = {}, RequestContext context = {});
    /// POST "/native-hub/inbox/": 1 to 100 distinct ids; the reply is the updated page.
    QCoro::Task<NativeInboxPage> updateInbox(QStringList ids, NativeInboxMutation mutation,
                                             std::optional<QString> clientId = std::nullopt,
                                             std::optional<QDateTime> snoozedUntil = std::nullopt,
                                             RequestContext context = {});
    /// GET "/native-hub/summary/" of one client, of "all", or unscoped without a client id.
    QCoro::Task<NativeNotificationSummary> notificationSummary(std::optional<QString> clientId = std::nullopt,
                                                               RequestContext context = {});
    /// The summary of "all" clients; a platform that refuses "all" with 400 is asked unscoped
    /// until a client catalogue page loads again.
    QCoro::Task<NativeNotificationSummary> notificationSummaryForAllClients(RequestContext context = {});
    /// GET "/native-hub/notification-clients/": up to 50 clients from `offset` matching `query`.
    QCoro::Task<NativeNotificationClientsPage> notificationClients(int offset = 0, QString query = {},
                                                                   RequestContext context = {});
    /// GET "/native-hub/search/" for `query` (at most 30 hits of the four kinds); a platform
    /// that refuses the types with 400 is asked once more without them.
    QCoro::Task<NativeSearchPage> search(QString query, RequestContext context = {});
    /// GET "/native-hub/alert-statistics/" of one alert.
    QCoro::Task<NativeNotificationStatistics> notificationStatistics(NativeNotificationStatisticsAction action,
                                                                     NativeStatisticsQuery query,
                                                                     RequestContext context = {});
    /// Registers this installation for push; the capability carries this device's record.
    QCoro::Task<NativePushCapability> registerDevice(NativeDeviceRegistration registration,
                                                     RequestContext context = {});
    /// Sends this installation's details again; the reply must hold its record.
    QCoro::Task<NativePushDeviceRecord> syncDevice(QString installationId, NativeDeviceMetadata metadata,
                                                   RequestContext context = {});
    /// Asks the platform to forget this installation.
    QCoro::Task<> unregisterDevice(QString installationId, RequestContext context = {});
    /// POST "/native-hub/push-test/": a test notification to this installation. A refused or
    /// failed request is a NativePushTestException (a sign-in failure stays LiveMapException).
    QCoro::Task<NativePushTest> requestPushTest(QString installationId, QString requestId,
                                                RequestContext context = {});
    /// GET "/native-hub/push-test/": the state of that test; failures as requestPushTest().
    QCoro::Task<NativePushTest> pushTestStatus(QString installationId, QString requestId,
                                               RequestContext context = {});

    void close();

private:
    struct State
    {
        std::shared_ptr<LiveMapApi> client;
        QString websiteUserId;
        bool allClientsSummaryUnsupported = false;
        quint64 clientCatalogueGeneration = 0;
        bool borrowed = false;
    };
    using StatePtr = std::shared_ptr<State>;

    /// "version" 1 and this user's id as a text, else the account-changed failure.
    static void verify(const State& state, const Json& reply);
    /// verify(), then the reply's "client_id" against the one asked for.
    static void verifyClientScope(const State& state, const Json& reply, const std::optional<QString>& clientId);
    static QCoro::Task<Json> get(StatePtr state, QString path, QList<std::pair<QString, QString>> query,
                                 RequestContext context);
    static QCoro::Task<Json> post(StatePtr state, QString path, Json body, RequestContext context);
    static QCoro::Task<Json> devicePost(StatePtr state, Json body, RequestContext context);
    static QCoro::Task<Json> pushTestRequest(StatePtr state, bool create, QString installationId, QString requestId,
                                             RequestContext context);

    static QCoro::Task<NativeInboxPage> inboxOf(StatePtr state, NativeInboxQuery query, RequestContext context);
    static QCoro::Task<NativeInboxPage> updateOf(StatePtr state, QStringList ids, NativeInboxMutation mutation,
                                                 std::optional<QString> clientId,
                                                 std::optional<QDateTime> snoozedUntil, RequestContext context);
    static QCoro::Task<NativeNotificationSummary> summaryOf(StatePtr state, std::optional<QString> clientId,
                                                            RequestContext context);
    static QCoro::Task<NativeNotificationSummary> allClientsSummaryOf(StatePtr state, RequestContext context);
    static QCoro::Task<NativeNotificationClientsPage> clientsOf(StatePtr state, int offset, QString query,
                                                                RequestContext context);
    static QCoro::Task<NativeSearchPage> searchOf(StatePtr state, QString query, RequestContext context);
    static QCoro::Task<NativeNotificationStatistics> statisticsOf(StatePtr state,
                                                                  NativeNotificationStatisticsAction action,
                                                                  NativeStatisticsQuery query,
                                                                  RequestContext context);
    static QCoro::Task<NativePushCapability> registerOf(StatePtr state, NativeDeviceRegistration registration,
                                                        RequestContext context);
    static QCoro::Task<NativePushDeviceRecord> syncOf(StatePtr state, QString installationId,
                                                      NativeDeviceMetadata metadata, RequestContext context);
    static QCoro::Task<> unregisterOf(StatePtr state, QString installationId, RequestContext context);
    static QCoro::Task<NativePushTest> pushTestOf(StatePtr state, bool create, QString installationId,
                                                  QString requestId, RequestContext context);

    StatePtr m_state;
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

} // namespace vantorel
