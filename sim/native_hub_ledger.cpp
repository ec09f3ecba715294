/*
 * Makes up the simulated hub's contents on first use and keeps them in memory. An inbox is seeded
 * per website user, the firings per alert rule; both are then stored, so the first call's
 * arguments and time decide what later calls see. Inbox items are handed out by reference or
 * pointer, and changes made through these last. Push tests and noted requests are plain lists in
 * order of arrival, searched from the front.
 */
#include "sim/native_hub_ledger.h"

#include "sim/accounts.h"
#include "sim/fleet.h"
#include "sim/sim_clock.h"
#include "sim/sim_random.h"

#include <nlohmann/json.hpp>

namespace vantorel::sim {

namespace {

const QStringList alertRules{QStringLiteral("Overspeed"),     QStringLiteral("Geofence exit"),
                             QStringLiteral("Harsh braking"), QStringLiteral("Low battery"),
                             QStringLiteral("Engine fault"),  QStringLiteral("After-hours use")};
constexpr int inboxSize = 260;
constexpr qint64 itemSpacingMs = 37 * 60 * 1000;

// The test for 5 comes before the one for 7, so k 35 gets the markup and not the text with line
// breaks and a tab.
QString itemBody(int k, const QString& rule, const QString& assetName)
{
    if (k % 5 == 0)
        return rule + QStringLiteral(" on ") + assetName
            + QStringLiteral(".<br><img src=\"https://127.0.0.1/x.png\" onerror=\"alert(1)\"> <b>Check the driver.</b>");
    if (k % 7 == 0)
        return QStringLiteral("Reported by the tracker:\n\t") + rule + QStringLiteral("\nNo action taken yet.");
    return rule + QStringLiteral(" reported for ") + assetName + QLatin1Char('.');
}

} // namespace

// An account that sees no client gets an empty inbox, which is stored too and not seeded again.
// Use the reference before another inbox is seeded, as QHash may move its values when it grows.
QList<HubInboxItem>& NativeHubLedger::inbox(const Account& account, const Fleet& fleet, qint64 nowMs)
{
    auto it = m_inboxes.find(account.websiteUserId);
    if (it != m_inboxes.end())
        return *it;
    QList<int> clients;
    for (const FleetClient& c : fleet.clients())
        if (account.seesClient(c.id))
            clients.append(c.id);
    QHash<int, QList<const FleetAsset*>> assetsOf;
    for (const FleetAsset& a : fleet.assets())
        if (clients.contains(a.clientId))
            assetsOf[a.clientId].append(&a);
    QList<HubInboxItem> items;
    // Oldest first here; the list is kept newest first.
    for (int k = 0; k < inboxSize && !clients.isEmpty(); ++k) {
        // Clients take turns, and so do a client's assets from round to round. With 3 clients, k 7
        // is client index 1 in round 2, so asset index 2 if it has more than two. A client without
        // assets uses up k but no id.
        const int clientId = clients.at(k % clients.size());
        const QList<const FleetAsset*>& assets = assetsOf.value(clientId);
        if (assets.isEmpty())
            continue;
        const FleetAsset& asset = *assets.at((k / clients.size()) % assets.size());
        const int ruleIndex = k % alertRules.size();
        HubInboxItem item;
        item.id = m_nextItemId++;
        item.assetId = asset.id;
        item.clientId = clientId;
        // The rule index stays below 10, so each pair of client and rule has its own number:
        // client 4 with rule index 2 gives 342.
        item.notificationId = 300 + clientId * 10 + ruleIndex;
        item.rule = alertRules.at(ruleIndex);
        item.assetName = fleet.assetName(asset);
        item.title = item.rule + QStringLiteral(" · ") + item.assetName;
        item.body = itemBody(k, item.rule, item.assetName);
        // k 0 lies 260 steps back, about 6.7 days, and k 259 one step of 37 minutes.
        item.occurredMs = nowMs - qint64(inboxSize - k) * itemSpacingMs;
        // The newest 40 are mostly unread, the older ones mostly read. Acknowledged does not imply
        // read: k 223 is acknowledged (223 % 6 is 1) but unread (223 % 3 is 1).
        item.read = k < inboxSize - 40 ? k % 4 != 0 : k % 3 == 0;
        item.acknowledged = k % 6 == 1;
        if (k == inboxSize - 3)
            item.snoozedUntilMs = nowMs + 2 * 60 * 60 * 1000;
        item.statistics = k % 2 == 0;
        item.editable = k % 3 == 0;
        if (k % 4 != 3)
            item.actionKinds = {QStringLiteral("map"), QStringLiteral("history")};
        if (k % 8 == 0 && asset.hasTracker)
            item.actionKinds.append(QStringLiteral("prestart"));
        items.prepend(item);
    }
    return *m_inboxes.insert(account.websiteUserId, items);
}

// Seeds the inbox if needed. Item ids come from one counter for all accounts, so an id from
// another account's inbox gives null here.
HubInboxItem* NativeHubLedger::item(const Account& account, const Fleet& fleet, qint64 nowMs, int id)
{
    for (HubInboxItem& i : inbox(account, fleet, nowMs))
        if (i.id == id)
            return &i;
    return nullptr;
}

// Stored by rule number alone: once made, the list ignores other assets or a later time.
const QList<HubAlertEvent>& NativeHubLedger::alertEvents(int notificationId, const QList<int>& assetIds,
                                                          int alertAssetId, qint64 nowMs)
{
    auto it = m_alertEvents.find(notificationId);
    if (it != m_alertEvents.end())
        return *it;
    SimRandom random(quint64(notificationId) * 7919);
    QList<HubAlertEvent> events;
    while (events.size() < 400) {
        HubAlertEvent e;
        e.assetId = random.chance(0.5) || assetIds.isEmpty() ? alertAssetId : assetIds.at(random.below(assetIds.size()));
        e.occurredMs = nowMs - qint64(random.range(0, 200.0 * dayMs));
        // Some fire again within minutes on the same asset, which the repeats count.
        const int repeats = random.chance(0.3) ? random.between(1, 3) : 0;
        for (int n = 0; n <= repeats && events.size() < 400; ++n) {
            HubAlertEvent r = e;
            // n 0 is the firing itself. The cap keeps late repeats at least a minute in the past.
            r.occurredMs = std::min(nowMs - minuteMs, e.occurredMs + n * random.between(2, 25) * minuteMs);
            r.recordedMs = r.occurredMs + random.between(5, 120) * secondMs;
            if (random.below(9) != 0)
                r.submittedMs = r.recordedMs + random.between(1, 30) * secondMs;
            if (random.chance(0.6)) {
                r.readAfterS = random.between(30, 7200);
                if (random.chance(0.5))
                    r.acknowledgedAfterS = *r.readAfterS + random.between(10, 3600);
            }
            r.emailed = random.chance(0.3);
            events.append(r);
        }
    }
    std::sort(events.begin(), events.end(),
              [](const HubAlertEvent& a, const HubAlertEvent& b) { return a.occurredMs < b.occurredMs; });
    // Numbered after the sort, so ids rise with the time of occurrence. The 400 events fit in the
    // 1000 numbers a rule has: rule 342 starts at 1342000.
    for (int n = 0; n < events.size(); ++n)
        events[n].id = 1000000 + notificationId * 1000 + n;
    return *m_alertEvents.insert(notificationId, events);
}

HubPushTest& NativeHubLedger::startPushTest(const QString& requestId, const QString& installationId,
                                            int websiteUserId)
{
    HubPushTest test;
    test.id = m_nextTestId++;
    test.requestId = requestId;
    test.installationId = installationId;
    test.websiteUserId = websiteUserId;
    // At least one entry must be there, because status() repeats the last one.
    test.statuses = pushTestStatuses.isEmpty() ? QStringList{QStringLiteral("unknown")} : pushTestStatuses;
    m_pushTests.append(test);
    return m_pushTests.last();
}

HubPushTest* NativeHubLedger::pushTest(const QString& requestId)
{
    for (HubPushTest& t : m_pushTests)
        if (t.requestId == requestId)
            return &t;
    return nullptr;
}

QList<SimRequest> NativeHubLedger::requests(const QString& path) const
{
    QList<SimRequest> found;
    for (const SimRequest& r : m_requests)
        if (r.path == path)
            found.append(r);
    return found;
}

int NativeHubLedger::requestsWith(const QString& path, const QString& key) const
{
    int count = 0;
    for (const SimRequest& r : m_requests) {
        if (r.path != path)
            continue;
        if (r.query.hasQueryItem(key)) {
            ++count;
            continue;
        }
        // With exceptions off, a body that is not JSON gives a discarded value, which is no object
        // and so does not count. Only top-level keys are looked at.
        const nlohmann::json body = nlohmann::json::parse(r.body.constBegin(), r.body.constEnd(), nullptr, false);
        if (body.is_object() && body.contains(key.toStdString()))
            ++count;
    }
    return count;
}

} // namespace vantorel::sim
