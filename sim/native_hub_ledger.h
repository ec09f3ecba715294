#pragma once

#include "sim/http_message.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace vantorel::sim {

class Fleet;
struct Account;

/// One alert in an account's hub inbox.
struct HubInboxItem
{
    int id = 0;
    int assetId = 0;
    int clientId = 0;
    int notificationId = 0; // the alert rule that fired
    QString rule;           // "Overspeed", "Geofence exit"…
    QString title;
    QString body;
    QString assetName;
    qint64 occurredMs = 0;
    bool read = false;
    bool acknowledged = false;
    std::optional<qint64> snoozedUntilMs;
    bool statistics = false; // carries "stats_action"
    bool editable = false;   // carries "edit_action"
    QStringList actionKinds; // "map", "history", "prestart"
};

/// This installation as the hub keeps it for one account.
struct HubDevice
{
    QString installationId;
    int websiteUserId = 0;
    QString platform;
    QString provider;
    QString environment;
    QString token;
    QString permissionStatus;
    QString deviceName;
    QString payloadVersion; // empty when the post had none
    bool alertsEnabled = false;
    bool registered = false; // a token was registered
};

/// One push delivery test: its statuses are read one after another, the last one repeated.
struct HubPushTest
{
    int id = 0;
    QString requestId;
    QString installationId;
    int websiteUserId = 0;
    QStringList statuses;
    int reads = 0; // replies given so far
    QString status() const { return statuses.value(std::min(reads, int(statuses.size()) - 1)); }
};

/// One firing of an alert rule, as the statistics count it.
struct HubAlertEvent
{
    int id = 0;
    int assetId = 0;
    qint64 occurredMs = 0;
    qint64 recordedMs = 0;
    std::optional<qint64> submittedMs; // none: the provider never confirmed acceptance
    std::optional<qint64> readAfterS;
    std::optional<qint64> acknowledgedAfterS;
    bool emailed = false;
};

/// How the hub's replies leave the envelope that the app checks.
enum class HubEnvelope {
    honest,
    otherUser,        // "website_user_id" of another account
    numericUserId,    // "website_user_id" as a JSON number
    withoutVersion,   // no "version"
    withoutClientId,  // the "client_id" echo left out
    otherClientId,    // the "client_id" echo names another client
};

/// Which rule of the statistics reply the generator breaks, one at a time.
enum class HubStatisticsBreak {
    none,
    hourSum,               // an hour counts one event too few
    sixWeekdays,           // the weekdays list has 6 entries
    weekdayTwice,          // two entries for one weekday
    lastEventMismatch,     // a last event time without events, or none with events
    engagementWithoutSnoozed,
    engagementAboveEvents, // a counter above the recorded events
    nextBeforeNotLast,     // "next_before" is not the last item's id
    p90BelowMedian,
    capitalCounter,        // a counter named "Read"
    timelineLimit,         // "limit" 25 instead of what was asked
    otherClock,            // the selection answers another clock
    windowTooLong,         // the window says it starts 91 days and an hour before its end
};

/// The notification hub's side of the platform: each account's inbox, the devices and push
/// tests, the requests received, and the switches that play older or odd platforms.
class NativeHubLedger
{
public:
    /// The account's inbox, seeded on first use: newest first by id, 260 alerts over the
    /// clients the account sees, some read, acknowledged or snoozed, some with statistics and
    /// edit links, bodies with markup.
    QList<HubInboxItem>& inbox(const Account& account, const Fleet& fleet, qint64 nowMs);
    HubInboxItem* item(const Account& account, const Fleet& fleet, qint64 nowMs, int id);

    /// The firings of an alert rule over the last 200 days, made on first use, oldest first.
    const QList<HubAlertEvent>& alertEvents(int notificationId, const QList<int>& assetIds, int alertAssetId,
                                            qint64 nowMs);

    QHash<QString, HubDevice>& devices() { return m_devices; }
    /// A new test with the statuses it will report.
    HubPushTest& startPushTest(const QString& requestId, const QString& installationId, int websiteUserId);
    HubPushTest* pushTest(const QString& requestId);

    /// Every hub request that reached its endpoint, in order (refusals by switches included).
    void note(const SimRequest& request) { m_requests.append(request); }
    QList<SimRequest> requests(const QString& path) const;
    /// Requests on the path whose query or JSON body held the key.
    int requestsWith(const QString& path, const QString& key) const;

    // Switches
    /// Per path: answer 404 or 405 as a platform without the endpoint; absent serves it.
    QHash<QString, int> refusals;
    /// Per path: how the replies' envelope is bent.
    QHash<QString, HubEnvelope> envelopes;
    /// An older platform: any "client_id" on the inbox or summary answers 400.
    bool refuseClientId = false;
    /// Requests that name this client answer 403 (0: none).
    int forbiddenClient = 0;
    /// The summary answers 400 to "client_id" "all".
    bool refuseAllClientsSummary = false;
    /// The search answers 400 when "types" is given.
    bool refuseSearchTypes = false;
    /// The devices endpoint answers 400 to a "payload_version" above this ("2": only "3" is
    /// refused; "0": any "payload_version" is refused; empty: every version is taken).
    QString highestPayloadVersion;
    /// The inbox takes "unacknowledge"; off, it is left out of "supported_actions" and refused.
    bool unacknowledgeServed = true;
    /// Updates answer as if taken but leave the items as they were.
    bool ignoreUpdates = false;
    /// The n-th inbox update from now on answers this status (0: none).
    int failUpdateNumber = 0;
    int failUpdateStatus = 500;
    /// Notification clients beyond the fleet's, for paging: "Demo client N", ids from 1001.
    int extraNotificationClients = 0;
    /// The statuses later push tests report, read after read.
    QStringList pushTestStatuses{QStringLiteral("pending"), QStringLiteral("sending"), QStringLiteral("sent")};
    /// Push-test requests answer this status (0: served); a 429 carries "Retry-After" when set.
    int pushTestRefusal = 0;
    std::optional<int> pushTestRetryAfter;
    /// The statistics replies break this rule.
    HubStatisticsBreak statisticsBreak = HubStatisticsBreak::none;
    /// Push is configured on the platform; off, capabilities say why not.
    bool pushConfigured = true;

private:
    QHash<int, QList<HubInboxItem>> m_inboxes;
    QHash<int, QList<HubAlertEvent>> m_alertEvents;
    QHash<QString, HubDevice> m_devices;
    QList<HubPushTest> m_pushTests;
    QList<SimRequest> m_requests;
    int m_nextItemId = 7001;
    int m_nextTestId = 900;
};

} // namespace vantorel::sim
