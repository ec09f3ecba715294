/*
 * Drives the notification inbox screen against a simulated platform and checks what it asks for,
 * what it shows and what it drops. A test typically builds an InboxHarness on the one shared
 * simulator, shows the screen, acts on it, waits with settle() and then compares the screen's
 * state with the requests the simulator recorded. Faults come in two ways, through withHub for the
 * hub's own switches and through control() for delays and failures of whole endpoints; init()
 * removes both before each run. Debounce times are stepped by hand on the harness's clock, so
 * those tests do not depend on real waiting. Feed loads and updates share inboxPath, which is why
 * many checks count requests relative to a number taken just before the action.
 */
#include "inbox_harness.h"

#include "config.h"
#include "core/one_shot.h"
#include "core/json.h"
#include "live_map/client/live_map_api.h"
#include "native_hub/native_hub_active_flag.h"
#include "sim/native_hub_ledger.h"
#include "sim/platform_simulator.h"
#include "support/wait_until.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace vantorel::testing {

namespace {

// Three rows of the failing filter test expect this sentence: 404 and 405 from the clients
// endpoint, and a feed that answers client_id with 400. A 500 from the clients endpoint has a
// sentence of its own.
const QString needsUpdateNotice =
    QStringLiteral("Client filtering needs a server update. Showing the available notification feed.");

/// Changes the simulator's hub switches on its own thread.
void withHub(SimulatorFixture& sim, const std::function<void(sim::NativeHubLedger&)>& change)
{
    // The callers' lambdas capture locals by reference, so this depends on run() returning only
    // after the change has been made.
    sim.control().run([&](sim::PlatformSimulator& platform) { change(platform.nativeHub()); });
}

/// The last request on a path, or an empty one when none arrived (so a check fails rather
/// than the test binary).
sim::SimRequest lastRequest(SimulatorFixture& sim, const QString& path)
{
    try {
        return sim.control().lastRequest(path);
    } catch (const std::logic_error&) {
        // An empty request has no query items, so comparing its client_id with an expected id
        // fails on an empty string.
        return {};
    }
}

bool hasClientId(const sim::SimRequest& request)
{
    // Asked apart from clientIdOf because queryItemValue gives an empty string both for a missing
    // key and for one without a value.
    return request.query.hasQueryItem(QStringLiteral("client_id"));
}

QString clientIdOf(const sim::SimRequest& request)
{
    return request.query.queryItemValue(QStringLiteral("client_id"));
}

/// The first loaded item that `accept` takes.
std::optional<NativeInboxItem> firstItem(const NativeInboxScreen& screen,
                                         const std::function<bool(const NativeInboxItem&)>& accept)
{
    // The item is returned as a copy, so a test can go on comparing with it after an update or a
    // reload has changed the screen's list.
    for (const NativeInboxItem& item : screen.loadedItems().items())
        if (accept(item))
            return item;
    // The callers check for this with QVERIFY before they use the item, so seed data without a
    // fitting alert shows up as a failed check.
    return std::nullopt;
}

} // namespace

// QtTest runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the rows for the slot of the same name, which then runs once for each row.
class NativeInboxScreenTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_sim;

    // Dereferences without a check, so it is valid only from initTestCase() until the reset in
    // cleanupTestCase().
    SimulatorFixture& sim() { return *m_sim; }

private slots:
    // QtTest calls this once, before the first test. The simulator made here is shared by all
    // tests, which is what makes the reset in init() necessary.
    void initTestCase()
    {
        m_sim = std::make_unique<SimulatorFixture>();
        m_sim->useAsAppPlatform();
    }
    // Every test starts from freshly seeded inboxes, with no switch or fault left over.
    void init()
    {
        // QtTest calls init() before each data row too. A newly made ledger drops all the switches
        // set through withHub at once, such as refusals, forbiddenClient and failUpdateNumber;
        // what was set on control() is not part of the ledger and needs the second call.
        sim().control().run([](sim::PlatformSimulator& platform) { platform.nativeHub() = sim::NativeHubLedger(); });
        sim().control().clearFaults();
    }
    void cleanupTestCase()
    {
        // The configuration override is emptied while the simulator still exists.
        VantorelConfig::overrideForTesting(std::nullopt, std::nullopt);
        m_sim.reset();
    }

    // Until the first page of clients has answered, refreshes, change events and the
    // All/Unread switch ask for nothing; the feed then loads once, with the switch's choice.
    void theFeedWaitsForTheClientFilter()
    {
        InboxHarness h(sim());
        // Holds the clients' answer back so that the refresh, the change event and the switch
        // below all fall into the time before the filter is known.
        sim().control().delayEndpoint(clientsPath, 400);
        NativeInboxScreen& screen = h.show();
        screen.refresh();
        emit h.changes.changed();
        // Lets the whole debounce time pass, so the change event had its chance to start a load.
        // Without this step the event would be silent merely because its time had not come.
        h.client.clock.advance(NativeInboxScreen::changesDebounce);
        screen.setUnreadOnly(true);
        // Shows that the three triggers really came before the clients' answer; if it had already
        // arrived, the count below would say nothing about waiting.
        QVERIFY(!screen.clientFilterReady());
        QVERIFY(h.settle());
        // Three triggers came before the filter was ready, yet one feed request goes out.
        QCOMPARE(h.sent(inboxPath), 1);
        const sim::SimRequest feed = lastRequest(sim(), inboxPath);
        QCOMPARE(feed.query.queryItemValue(QStringLiteral("filter")), QStringLiteral("unread"));
        // With a working filter and no chosen client the screen sends the word "all". Leaving
        // client_id out is kept for a platform that cannot filter.
        QCOMPARE(clientIdOf(feed), QStringLiteral("all"));
        QVERIFY(!screen.loadedItems().isEmpty());
    }

    // A clientsStatus of 0 means that the clients endpoint answers normally. The last row uses it
    // so that the feed alone does the refusing.
    void aClientFilterThatFailsLeavesTheFeedWithoutIt_data()
    {
        QTest::addColumn<int>("clientsStatus");
        QTest::addColumn<bool>("refuseClientId");
        QTest::addColumn<QString>("notice");
        QTest::newRow("clients endpoint 404") << 404 << false << needsUpdateNotice;
        QTest::newRow("clients endpoint 405") << 405 << false << needsUpdateNotice;
        QTest::newRow("clients endpoint 500")
            << 500 << false << QStringLiteral("Client filtering could not load. Showing the available notification feed.");
        QTest::newRow("feed refuses client_id with 400") << 0 << true << needsUpdateNotice;
    }
    void aClientFilterThatFailsLeavesTheFeedWithoutIt()
    {
        QFETCH(int, clientsStatus);
        QFETCH(bool, refuseClientId);
        QFETCH(QString, notice);
        if (clientsStatus == 500)
            sim().control().failEndpoint(clientsPath, 500);
        // The 500 is set as an endpoint failure above, while 404 and 405 go through the ledger's
        // refusals. This runs before the screen is shown, so that its very first clients request
        // meets the fault.
        withHub(sim(), [&](sim::NativeHubLedger& hub) {
            if (clientsStatus == 404 || clientsStatus == 405)
                hub.refusals.insert(clientsPath, clientsStatus);
            hub.refuseClientId = refuseClientId;
        });
        InboxHarness h(sim());
        NativeInboxScreen& screen = h.show();
        QVERIFY(h.settle());
        QCOMPARE(screen.clientNotice(), notice);
        QVERIFY(!screen.clientFilterSupported());
        // No value here means that client_id is left out of requests, which differs from the value
        // "all".
        QCOMPARE(screen.requestClientId(), std::nullopt);
        // A missing filter is told as a notice beside a loaded feed, not as an error in place of
        // it.
        QCOMPARE(screen.error(), QString());
        QVERIFY(!screen.loadedItems().isEmpty());
        QVERIFY(!hasClientId(lastRequest(sim(), inboxPath)));
        QVERIFY(!hasClientId(lastRequest(sim(), summaryPath)));
        // The refused "all" is asked once, then the feed once without a client.
        QCOMPARE(h.sent(inboxPath), refuseClientId ? 2 : 1);
    }

    // A chosen client that the account may no longer see: the filter goes back to all clients
    // with its sentence and one reload, never an error; the total is reported again after it.
    void aForbiddenClientFallsBackToAllClients()
    {
        InboxHarness h(sim());
        NativeInboxScreen& screen = h.show();
        QVERIFY(h.settle());
        QVERIFY(screen.clientFilterSupported());
        // The number of totals reported so far. Comparing it later shows whether the screen has
        // reported another one, whatever the total's value.
        const int countsBefore = int(h.counts.size());
        QVERIFY(countsBefore > 0);

        screen.chooseClient();
        QVERIFY(screen.clientPicker());
        QVERIFY(!screen.clientPicker()->loadedClients().isEmpty());
        // Picking closes the picker and reloads the feed and the summary for client 3, as the
        // checks after settle() require.
        screen.clientPicker()->pick(QStringLiteral("3"));
        QVERIFY(h.settle());
        QVERIFY(!screen.clientPicker());
        QCOMPARE(screen.clientName(), screen.client()->name);
        QCOMPARE(clientIdOf(lastRequest(sim(), inboxPath)), QStringLiteral("3"));
        QCOMPARE(clientIdOf(lastRequest(sim(), summaryPath)), QStringLiteral("3"));
        // A client's counts are not the account's.
        QCOMPARE(h.counts.size(), countsBefore);

        // Set only after client 3 was loaded once with success, so the refusal meets a choice that
        // had been valid.
        withHub(sim(), [](sim::NativeHubLedger& hub) { hub.forbiddenClient = 3; });
        const int feedsBefore = h.sent(inboxPath);
        screen.refresh();
        QVERIFY(h.settle());
        QCOMPARE(screen.clientNotice(), QStringLiteral("Access to that client changed. Showing All clients."));
        QVERIFY(!screen.clientChosen());
        // Only the choice is dropped; the filter stays available. This separates a forbidden
        // client from a platform that refuses client_id altogether.
        QVERIFY(screen.clientFilterSupported());
        QCOMPARE(screen.error(), QString());
        QCOMPARE(screen.summaryError(), QString());
        QCOMPARE(clientIdOf(lastRequest(sim(), inboxPath)), QStringLiteral("all"));
        // The first of the two is the refresh for client 3, which is refused; the second is the
        // reload with "all". A third would mean that the fallback repeats itself.
        QCOMPARE(h.sent(inboxPath), feedsBefore + 2);
        // The reload covers the whole account again, so its total may be reported, unlike the one
        // for client 3 above.
        QVERIFY(h.counts.size() > countsBefore);
        QVERIFY(!screen.loadedItems().isEmpty());
    }

    // "Load more" asks below the last page's cursor and adds its alerts after the loaded ones;
    // the summary is asked with first pages only.
    void loadMoreAddsTheNextPage()
    {
        InboxHarness h(sim());
        NativeInboxScreen& screen = h.show();
        QVERIFY(h.settle());
        // The first page holds 50 alerts, so one more full page has to give 100 below.
        QCOMPARE(screen.loadedItems().size(), 50);
        const QStringList first = h.ids();
        QVERIFY(screen.hasMore());
        // Copied before loadMore(), because the next page brings a cursor of its own and the
        // request has to be compared with the old one.
        const QString cursor = *screen.nextBefore();
        screen.loadMore();
        // Checked before settle(): the flag has to be up as soon as loadMore() returns.
        QVERIFY(screen.loadingMore());
        QVERIFY(h.settle());
        QCOMPARE(lastRequest(sim(), inboxPath).query.queryItemValue(QStringLiteral("before")), cursor);
        QCOMPARE(screen.loadedItems().size(), 100);
        QCOMPARE(h.ids().mid(0, 50), first);
        const QStringList all = h.ids();
        // A set keeps each id once, so 100 entries mean that the second page repeated no alert of
        // the first.
        QCOMPARE(QSet<QString>(all.cbegin(), all.cend()).size(), 100);
        // The one summary request belongs to the first page.
        QCOMPARE(h.sent(summaryPath), 1);
    }

    // The reply decides: an acknowledge it does not confirm is a failure with the card unchanged;
    // a read under "Unread" takes the card out of the feed, under "All" it stays, read.
    void aChangeIsWhatTheReplyConfirms_data()
    {
        QTest::addColumn<QString>("mutation");
        QTest::addColumn<bool>("unreadOnly");
        QTest::addColumn<bool>("ignored");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("acknowledge") << "acknowledge" << false << false << "acknowledged";
        // With ignored set, the simulator leaves the alert as it was, so the reply does not
        // confirm the change even though the request itself did not fail.
        QTest::newRow("acknowledge left unchanged") << "acknowledge" << false << true << "unchanged";
        QTest::newRow("read under All") << "read" << false << false << "read";
        QTest::newRow("read under Unread") << "read" << true << false << "removed";
    }
    void aChangeIsWhatTheReplyConfirms()
    {
        QFETCH(QString, mutation);
        QFETCH(bool, unreadOnly);
        QFETCH(bool, ignored);
        QFETCH(QString, outcome);
        InboxHarness h(sim());
        NativeInboxScreen& screen = h.show();
        QVERIFY(h.settle());
        // The switch reloads the feed, so it has to settle before an alert and its row are chosen
        // from the list.
        if (unreadOnly) {
            screen.setUnreadOnly(true);
            QVERIFY(h.settle());
        }
        // Neither read nor acknowledged, so both mutations have something to change and the
        // unchanged row can be told from a successful one.
        const std::optional<NativeInboxItem> item =
            firstItem(screen, [](const NativeInboxItem& i) { return !i.read && !i.acknowledged; });
        QVERIFY(item);
        withHub(sim(), [&](sim::NativeHubLedger& hub) { hub.ignoreUpdates = ignored; });
        const int row = screen.loadedItems().indexOf(item->id);
        screen.mutateFromCard(item->id, mutation, screen.cardEpoch());
        // Before the reply arrives the alert is only marked as pending. The outcome is judged
        // after settle().
        QVERIFY(screen.mutating());
        QVERIFY(screen.loadedItems().pending().contains(item->id));
        QVERIFY(h.settle());
        // Looked up again by id after the reply, because the alert may have been changed or
        // removed; a null pointer means that it left the feed.
        const NativeInboxItem* now = screen.loadedItems().find(item->id);
        if (outcome == u"removed") {
            QVERIFY(!now);
        } else {
            QVERIFY(now);
            // The card must keep its place in the list as well as its presence.
            QCOMPARE(screen.loadedItems().indexOf(item->id), row);
            QCOMPARE(now->acknowledged, outcome == u"acknowledged");
            // After a confirmed acknowledge the test leaves open whether the alert also counts as
            // read. In the unchanged row read must still be false.
            if (outcome != u"acknowledged")
                QCOMPARE(now->read, outcome == u"read");
        }
        // Compares the whole list, so a confirmed change must give no message and an unconfirmed
        // one exactly one.
        QCOMPARE(h.messages, ignored ? QStringList{QStringLiteral("This notification could not be updated.")}
                                     : QStringList());
        QVERIFY(!screen.mutating());
        QVERIFY(!screen.anyPending());
    }

    // A platform that refuses unacknowledge with 400 loses the control until a reply lists it.
    void anUnacknowledgeRefusedWith400LosesTheControl()
    {
        InboxHarness h(sim());
        NativeInboxScreen& screen = h.show();
        QVERIFY(h.settle());
        QVERIFY(screen.offersUnacknowledge());
        const std::optional<NativeInboxItem> item =
            firstItem(screen, [](const NativeInboxItem& i) { return i.acknowledged; });
        QVERIFY(item);
        // The test counts on this failure hitting the update alone, since the refresh further down
        // uses the same path and has to be answered.
        sim().control().failEndpoint(inboxPath, 400);
        screen.mutateFromCard(item->id, QStringLiteral("unacknowledge"), screen.cardEpoch());
        QVERIFY(h.settle());
        QCOMPARE(h.messages, QStringList{QStringLiteral("Unacknowledge needs a server update.")});
        QVERIFY(!screen.offersUnacknowledge());
        // The refused update must leave the alert acknowledged; only the offer to undo it goes
        // away.
        QVERIFY(screen.loadedItems().find(item->id)->acknowledged);
        // The next page's reply offers it again.
        screen.refresh();
        QVERIFY(h.settle());
        QVERIFY(screen.offersUnacknowledge());
    }

    void snoozingAsksForOneHourFromNow()
    {
        InboxHarness h(sim());
        NativeInboxScreen& screen = h.show();
        QVERIFY(h.settle());
        const QString id = screen.loadedItems().items().first().id;
        // Read from the clock the screen uses too, which the test does not move before the snooze.
        // That is what allows an exact comparison below instead of a tolerance.
        const QDateTime asked = h.client.clock.now();
        screen.mutateFromCard(id, QStringLiteral("snooze"), screen.cardEpoch());
        QVERIFY(h.settle());
        const Json body = decodeJson(lastRequest(sim(), inboxPath).body);
        QCOMPARE(jsonString(body.at("action")), std::optional<QString>(QStringLiteral("snooze")));
        // A missing field becomes an empty string and then an invalid date, so the next check
        // fails instead of the optional being read without a value.
        const QDateTime until = QDateTime::fromString(jsonString(body.at("snoozed_until")).value_or(QString()),
                                                      Qt::ISODateWithMs);
        QVERIFY(until.isValid());
        QCOMPARE(until.toMSecsSinceEpoch(), asked.addSecs(3600).toMSecsSinceEpoch());
        // Milliseconds since the epoch are the same in any time zone, so the comparison above
        // cannot show whether the time was sent as UTC.
        QCOMPARE(until.timeSpec(), Qt::UTC);
    }

    // 250 selected alerts go as 100, 100 and 50; a second batch that fails keeps what the first
    // confirmed, leaves the rest selected and counts the third as never sent.
    void aBulkAcknowledgeGoesInBatches_data()
    {
        // failingBatch counts from 1, and 0 means that none fails. progress lists the different
        // values of bulkDone() seen while the run is going on.
        QTest::addColumn<QString>("mutation");
        QTest::addColumn<int>("failingBatch");
        QTest::addColumn<int>("failingStatus");
        QTest::addColumn<QList<int>>("progress");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("stillSelected");
        QTest::newRow("every batch confirmed")
            << "acknowledge" << 0 << 0 << QList<int>{0, 100, 200, 250} << QStringLiteral("Acknowledged 250 selected notifications.") << 0;
        // Batch one confirms 100, batch two fails with its 100, and 250 - 200 = 50 are not sent.
        // The 250 - 100 = 150 alerts without confirmation stay selected.
        QTest::newRow("the second batch fails")
            << "acknowledge" << 2 << 500 << QList<int>{0, 100}
            << QStringLiteral("Confirmed 100 of 250 selected notifications. 100 could not be confirmed; 50 were not "
                              "submitted. Refresh to check their current state.")
            << 150;
        // The first batch already fails, so progress stays at 0, 250 - 100 = 150 alerts are not
        // submitted and all 250 remain selected.
        QTest::newRow("a platform refusing unacknowledge with 400")
            << "unacknowledge" << 1 << 400 << QList<int>{0}
            << QStringLiteral("Confirmed 0 of 250 selected notifications. 100 could not be confirmed; 150 were not "
                              "submitted. Refresh to check their current state. Unacknowledge requires a server that "
                              "supports this action.")
            << 250;
    }
    void aBulkAcknowledgeGoesInBatches()
    {
        QFETCH(QString, mutation);
        QFETCH(int, failingBatch);
        QFETCH(int, failingStatus);
        QFETCH(QList<int>, progress);
        QFETCH(QString, status);
        QFETCH(int, stillSelected);
        InboxHarness h(sim());
        NativeInboxScreen& screen = h.show();
        QVERIFY(h.settle());
        // With pages of 50 this takes four further loads. hasMore() ends the loop if the feed is
        // shorter, and the check after it then fails rather than the loop running on.
        while (screen.loadedItems().size() < 250 && screen.hasMore()) {
            screen.loadMore();
            QVERIFY(h.settle());
        }
        QVERIFY(screen.loadedItems().size() >= 250);
        screen.toggleSelection();
        QVERIFY(screen.selecting());
        // Selects the first 250 in feed order. The check at the end relies on it, as it takes the
        // first 100 alerts to be the first batch.
        for (int i = 0; i < 250; ++i)
            screen.setItemSelected(screen.loadedItems().items().at(i).id, true, screen.cardEpoch());
        QCOMPARE(screen.selectedCount(), 250);
        withHub(sim(), [&](sim::NativeHubLedger& hub) {
            hub.failUpdateNumber = failingBatch;
            hub.failUpdateStatus = failingStatus;
        });
        QList<int> seen;
        // The signal may come several times with the same count, so a value is noted only when it
        // differs from the last one. Signals after the run has ended are left out, which keeps the
        // list to the steps of the run itself.
        connect(&screen, &NativeInboxScreen::bulkChanged, this, [&] {
            if (screen.bulkRunning() && (seen.isEmpty() || seen.last() != screen.bulkDone()))
                seen.append(screen.bulkDone());
        });
        // Earlier page loads went to the same path, so only the difference to this number counts
        // the updates.
        const int updatesBefore = int(sim().control().requestCount(inboxPath));
        if (mutation == u"acknowledge")
            screen.acknowledgeSelected();
        else
            screen.unacknowledgeSelected();
        QVERIFY(screen.bulkRunning());
        QCOMPARE(screen.bulkTotal(), 250);
        QVERIFY(h.settle());
        QCOMPARE(seen, progress);
        QCOMPARE(screen.bulkStatus(), status);
        QCOMPARE(screen.selectedCount(), stillSelected);
        // Without a failure three requests go out, for 100, 100 and 50 alerts. With one the run
        // stops at the failing batch, so its number is also the number of requests. Any feed
        // reload after the run would raise the count and fail here.
        QCOMPARE(sim().control().requestCount(inboxPath) - updatesBefore, failingBatch ? failingBatch : 3);
        // Only a 400 takes the control away; a run with status 0 or 500 keeps it.
        QCOMPARE(screen.offersUnacknowledge(), failingStatus != 400);
        // Holds for both acknowledge rows, because the first batch is confirmed even when the
        // second one fails.
        if (mutation == u"acknowledge")
            for (int i = 0; i < 100; ++i)
                QVERIFY(screen.loadedItems().items().at(i).acknowledged);
    }

    // A load that a newer one overtook, or any result after closing, changes nothing.
    void aReplyOfAnOlderLoadIsDropped()
    {
        InboxHarness h(sim());
        NativeInboxScreen& screen = h.show();
        QVERIFY(h.settle());
        // The "All" feed must contain a read alert, or the last check of this test would hold even
        // if the late reply were applied.
        QVERIFY(firstItem(screen, [](const NativeInboxItem& i) { return i.read; }));
        // The "All" reply comes back last.
        sim().control().delayEndpoint(inboxPath, 1500);
        const int received = sim().control().requestCount(inboxPath);
        screen.refresh();
        // Waits until the simulator has received the refresh, so that the delay falls on the "All"
        // request. Switching sooner could let the "Unread" request arrive first and be the delayed
        // one.
        QVERIFY(waitUntil([&] { return sim().control().requestCount(inboxPath) == received + 1; }, 15000));
        screen.setUnreadOnly(true);
        QVERIFY(h.settle());
        // The first page, the overtaken refresh and the load for "Unread".
        QCOMPARE(h.sent(inboxPath), 3);
        QVERIFY(!screen.loadedItems().isEmpty());
        // Had the late "All" reply been applied, its read alerts would be back in the list.
        QVERIFY(!firstItem(screen, [](const NativeInboxItem& i) { return i.read; }));
    }

    void closingDropsEverythingOnItsWay_data()
    {
        QTest::addColumn<bool>("duringTheFeed");
        QTest::newRow("while the clients load") << false;
        QTest::newRow("while the first page and the summary load") << true;
    }
    void closingDropsEverythingOnItsWay()
    {
        QFETCH(bool, duringTheFeed);
        InboxHarness h(sim());
        // Both replies are held back so that they are still on their way when the screen closes.
        sim().control().delayEndpoint(inboxPath, 1000);
        sim().control().delayEndpoint(summaryPath, 1000);
        NativeInboxScreen& screen = h.show();
        // Once the filter is ready the clients have answered and the feed load begins. In the
        // other row the screen closes straight after it is shown.
        if (duringTheFeed)
            QVERIFY(waitUntil([&] { return screen.clientFilterReady(); }, 15000));
        screen.close();
        // Waits until each started request on the three paths has finished. Only then have the
        // late replies had their chance to change the closed screen, which the checks below rule
        // out.
        QVERIFY(waitUntil(
            [&] {
                for (const QString& path : {inboxPath, summaryPath, clientsPath})
                    if (h.client.network.finished(path) != h.client.network.started(path))
                        return false;
                return true;
            },
            15000));
        // Closed before the clients answered, the screen must not start the feed that was waiting
        // for them.
        QCOMPARE(h.sent(inboxPath), duringTheFeed ? 1 : 0);
        QVERIFY(!screen.clientFilterReady() || duringTheFeed);
        QVERIFY(screen.loadedItems().isEmpty());
        QVERIFY(!screen.hasSummary());
        QVERIFY(h.counts.isEmpty());
        QVERIFY(h.messages.isEmpty());
        QCOMPARE(screen.error(), QString());
    }

    // A burst of change events is one reload 250 ms after the last; during selection mode the
    // reload waits for selection mode to end.
    void changeEventsAreFoldedIntoOneReload()
    {
        InboxHarness h(sim());
        NativeInboxScreen& screen = h.show();
        QVERIFY(h.settle());
        const int before = h.sent(inboxPath);
        // Each first-page load starts a generation of its own.
        const quint64 loads = screen.generation();
        // The events come at 0, 100 and 200 ms, and the loop leaves the clock at 300. The reload
        // is due at 200 + 250 = 450, so 149 ms more reach 449 without a load and the last one
        // starts it.
        for (int i = 0; i < 3; ++i) {
            emit h.changes.changed();
            h.client.clock.advance(std::chrono::milliseconds(100));
        }
        h.client.clock.advance(std::chrono::milliseconds(149));
        // The generation changes as soon as a load starts, so the exact millisecond can be checked
        // without waiting for a request to arrive.
        QCOMPARE(screen.generation(), loads);
        h.client.clock.advance(std::chrono::milliseconds(1));
        QCOMPARE(screen.generation(), loads + 1);
        QVERIFY(h.settle());
        QCOMPARE(h.sent(inboxPath), before + 1);

        screen.toggleSelection();
        emit h.changes.changed();
        // Twice the debounce time passes, so it is selection mode that holds the reload back and
        // not the timer.
        h.client.clock.advance(NativeInboxScreen::changesDebounce * 2);
        QCOMPARE(screen.generation(), loads + 1);
        screen.toggleSelection();
        // Ending selection mode starts the postponed load at once; the clock is not moved again
        // for it.
        QCOMPARE(screen.generation(), loads + 2);
        QVERIFY(h.settle());
        QCOMPARE(h.sent(inboxPath), before + 2);
    }

    // The total is the page's unread alerts and the summary's other notifications, once each.
    void theUnreadTotalAddsTheSummarysSections()
    {
        InboxHarness h(sim());
        NativeInboxScreen& screen = h.show();
        QVERIFY(h.settle());
        QVERIFY(screen.summary());
        QVERIFY(screen.unreadCount());
        QVERIFY(!h.counts.isEmpty());
        // The total may be reported more than once while the page and the summary arrive, so the
        // last report is the one that counts.
        QCOMPARE(h.counts.last(), *screen.unreadCount() + screen.summary()->sectionCount());
    }

    // A platform without the summary endpoint still gets a total: its unread alerts alone.
    void withoutASummaryTheTotalIsTheUnreadAlerts_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("404") << 404;
        QTest::newRow("405") << 405;
    }
    void withoutASummaryTheTotalIsTheUnreadAlerts()
    {
        QFETCH(int, status);
        // Refused before the screen is shown, so no earlier summary can supply a number to the
        // total.
        withHub(sim(), [&](sim::NativeHubLedger& hub) { hub.refusals.insert(summaryPath, status); });
        InboxHarness h(sim());
        NativeInboxScreen& screen = h.show();
        QVERIFY(h.settle());
        QVERIFY(screen.summaryUnavailable());
        // The missing summary has a sentence of its own, while the feed's error stays empty and
        // its alerts are shown.
        QCOMPARE(screen.summaryError(), QStringLiteral("This feature needs the Vantorel server update."));
        QCOMPARE(screen.error(), QString());
        QVERIFY(!screen.loadedItems().isEmpty());
        QVERIFY(screen.unreadCount());
        QVERIFY(!h.counts.isEmpty());
        QCOMPARE(h.counts.last(), *screen.unreadCount());
    }

    void aPushTargetNarrowsTheFeedOnlyForThisAccount_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("otherUser");
        QTest::addColumn<bool>("otherOrigin");
        QTest::addColumn<bool>("taken");
        QTest::newRow("an alert of this account") << "native_inbox" << false << false << true;
        QTest::newRow("a summary push") << "native_summary" << false << false << true;
        QTest::newRow("another account") << "native_inbox" << true << false << false;
        QTest::newRow("another platform") << "native_inbox" << false << true << false;
    }
    void aPushTargetNarrowsTheFeedOnlyForThisAccount()
    {
        QFETCH(QString, kind);
        QFETCH(bool, otherUser);
        QFETCH(bool, otherOrigin);
        QFETCH(bool, taken);
        InboxHarness h(sim());
        // The feed starts narrowed to alert 1. A push that is not taken must leave exactly this in
        // place, and a summary push must visibly remove it.
        h.initialItemId = QStringLiteral("1");
        NativeInboxScreen& screen = h.show();
        QVERIFY(h.settle());
        QCOMPARE(screen.openItemId(), std::optional<QString>(QStringLiteral("1")));
        const int feeds = h.sent(inboxPath);
        NativeNotificationTarget target = h.pushOf(kind, QStringLiteral("7005"));
        // The target is a local copy, changed in one property at a time, so each refused row fails
        // for a single reason.
        if (otherUser)
            ++target.websiteUserId;
        if (otherOrigin)
            target.platformOrigin = QUrl(QStringLiteral("https://other.example"));
        h.target.setValue(target);
        QVERIFY(h.settle());
        // A push for another account or platform must neither change the open alert nor cause a
        // request.
        if (!taken) {
            QCOMPARE(screen.openItemId(), std::optional<QString>(QStringLiteral("1")));
            QCOMPARE(h.sent(inboxPath), feeds);
            return;
        }
        QCOMPARE(h.sent(inboxPath), feeds + 1);
        const sim::SimRequest feed = lastRequest(sim(), inboxPath);
        if (kind == u"native_inbox") {
            QCOMPARE(screen.openItemId(), std::optional<QString>(QStringLiteral("7005")));
            QCOMPARE(feed.query.queryItemValue(QStringLiteral("id")), QStringLiteral("7005"));
        } else {
            // A summary push names no single alert to the feed: the earlier narrowing goes away
            // and the reload carries no id, although the target was made with 7005.
            QCOMPARE(screen.openItemId(), std::nullopt);
            QVERIFY(!feed.query.hasQueryItem(QStringLiteral("id")));
        }
    }

    // "Edit notification" reads the notification again and closes with its edit action; a card
    // whose notification moved to another asset meanwhile cannot edit it.
    void editingChecksTheNotificationFirst_data()
    {
        QTest::addColumn<bool>("stale");
        QTest::newRow("still editable") << false;
        QTest::newRow("now of another asset") << true;
    }
    void editingChecksTheNotificationFirst()
    {
        QFETCH(bool, stale);
        InboxHarness h(sim());
        NativeInboxScreen& screen = h.show();
        QVERIFY(h.settle());
        std::optional<NativeInboxItem> item =
            firstItem(screen, [](const NativeInboxItem& i) { return i.editAction.has_value(); });
        QVERIFY(item);
        // The card's copy is changed rather than the simulator's data. When the notification is
        // read again its asset no longer matches the card, just as if it had moved meanwhile.
        if (stale)
            item->assetId = QString::number(item->assetId.toInt() + 1);
        // Hands over the generation, the API serial and the client id as they are now, so the edit
        // starts from the screen's current state. The task's result is not awaited; settle() waits
        // for the work to end.
        auto edit = screen.editNotification(*item, screen.generation(), screen.apiSerial(), screen.requestClientId());
        Q_UNUSED(edit)
        QVERIFY(screen.anyPending());
        QVERIFY(h.settle());
        const sim::SimRequest check = lastRequest(sim(), inboxPath);
        // Before anything opens, the screen asks for exactly this notification, with a limit of 1.
        QCOMPARE(check.query.queryItemValue(QStringLiteral("id")), item->id);
        QCOMPARE(check.query.queryItemValue(QStringLiteral("limit")), QStringLiteral("1"));
        if (stale) {
            QVERIFY(h.selections.isEmpty());
            QCOMPARE(h.messages, QStringList{QStringLiteral("Editing this notification is no longer available. "
                                                            "Refresh notifications and try again.")});
        } else {
            QCOMPARE(h.selections.size(), 1);
            QCOMPARE(h.selections.first().action, item->editAction);
            QVERIFY(h.selections.first().title.startsWith(QStringLiteral("Edit notification · ")));
            QVERIFY(h.selections.first().title.contains(item->assetName));
        }
    }

    // An action button marks the alert read first and opens the action the reply confirms.
    void anActionOpensAfterTheReadIsConfirmed()
    {
        InboxHarness h(sim());
        NativeInboxScreen& screen = h.show();
        QVERIFY(h.settle());
        // The alert has to be unread, so that a read must be sent first, and needs at least one
        // action, since the test opens the one at index 0.
        const std::optional<NativeInboxItem> item =
            firstItem(screen, [](const NativeInboxItem& i) { return !i.read && !i.actions.isEmpty(); });
        QVERIFY(item);
        screen.openItemAction(item->id, 0, screen.cardEpoch());
        QVERIFY(h.settle());
        // The last request on the path is the read update, so no feed reload follows it.
        QCOMPARE(jsonString(decodeJson(lastRequest(sim(), inboxPath).body).at("action")),
                 std::optional<QString>(QStringLiteral("read")));
        QCOMPARE(h.selections.size(), 1);
        QCOMPARE(h.selections.first().action->kind, item->actions.first().kind);
        QCOMPARE(h.selections.first().title, item->assetName);
        QCOMPARE(h.selections.first().occurredAt, std::optional<QDateTime>(item->occurredAt));
        QVERIFY(screen.loadedItems().find(item->id)->read);
    }

    // The push test shows the sentence device alerts give, or its own when the test fails; a
    // test of the client before a new one shows nothing.
    void thePushTestShowsItsSentence_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a sentence") << "sentence" << "Test notification sent.";
        QTest::newRow("a failure")
            << "failure" << "The test status could not be confirmed. Check Device alerts and try again later.";
        QTest::newRow("a new hub client meanwhile") << "new client" << "";
    }
    void thePushTestShowsItsSentence()
    {
        QFETCH(QString, outcome);
        QFETCH(QString, shown);
        InboxHarness h(sim());
        // Keeps the push test unfinished until the code below sets a value or a failure, so the
        // state in between can be checked.
        OneShot<QString> answer;
        int runs = 0;
        // A coroutine lambda reaches its captures through the closure object, so h.testPush must
        // not be replaced while the coroutine is waiting for the answer.
        h.testPush = [&]() -> QCoro::Task<QString> {
            ++runs;
            co_return co_await answer;
        };
        NativeInboxScreen& screen = h.show();
        QVERIFY(h.settle());
        QSignalSpy top(&screen, &NativeInboxScreen::scrollToTopRequested);
        screen.testNotifications();
        // The second call comes while the first is still running and must do nothing: one run and
        // one scroll to the top are expected.
        screen.testNotifications();
        QVERIFY(screen.testing());
        QCOMPARE(runs, 1);
        QCOMPARE(top.size(), 1);
        // Declared outside the block below because the screen is given a pointer to it and goes on
        // using it until the test ends.
        std::optional<NativeHubApi> other;
        if (outcome == u"new client") {
            other.emplace(*h.client.api, h.api.websiteUserId());
            NativeInboxInputs in = h.inputs();
            in.api = &*other;
            screen.setInputs(in);
            // Changing the client ends the test state at once, before the old answer has come.
            QVERIFY(!screen.testing());
        }
        // The answer is given in the new client row as well. There it arrives late, and the empty
        // status below shows that it was dropped.
        if (outcome == u"failure")
            answer.fail(std::make_exception_ptr(std::runtime_error("no channel")));
        else
            answer.set(QStringLiteral("Test notification sent."));
        QVERIFY(h.settle());
        QCOMPARE(screen.pushStatus(), shown);
        QVERIFY(!screen.testing());
    }

    // A statistics page's pick closes the inbox only while the inbox still shows what the page
    // was opened from; a push that redirects the feed meanwhile turns the page's flag false.
    void theStatisticsPageClosesTheInboxOnlyWhileItsFlagHolds_data()
    {
        QTest::addColumn<bool>("redirected");
        QTest::newRow("nothing changed") << false;
        QTest::newRow("a push redirected the feed meanwhile") << true;
    }
    void theStatisticsPageClosesTheInboxOnlyWhileItsFlagHolds()
    {
        QFETCH(bool, redirected);
        InboxHarness h(sim());
        OneShot<std::optional<NativeHubSelection>> picked;
        // A QPointer turns null when its object is deleted, which lets the end of the test check
        // that the flag is gone once the page has closed.
        QPointer<NativeHubActiveFlag> flag;
        std::optional<NativeInboxStatisticsRequest> asked;
        h.openStatistics = [&](NativeInboxStatisticsRequest request,
                               NativeHubActiveFlag* active) -> QCoro::Task<std::optional<NativeHubSelection>> {
            asked = request;
            flag = active;
            // The page stays open until the test sets the pick, which leaves time for a push to
            // redirect the feed.
            co_return co_await picked;
        };
        NativeInboxScreen& screen = h.show();
        QVERIFY(h.settle());
        const std::optional<NativeInboxItem> item =
            firstItem(screen, [](const NativeInboxItem& i) { return i.statisticsAction.has_value(); });
        QVERIFY(item);
        screen.openStatisticsFromCard(item->id, screen.cardEpoch());
        QVERIFY(screen.statisticsOpen());
        QVERIFY(flag && flag->value());
        QCOMPARE(asked->action, *item->statisticsAction);
        QCOMPARE(asked->clientId, QStringLiteral("all"));
        QCOMPARE(asked->clientName, QStringLiteral("All clients"));
        // Asked again while the page is open; no more than one selection may come of it in the
        // end.
        screen.openStatisticsFromCard(item->id, screen.cardEpoch());
        if (redirected) {
            h.target.setValue(h.pushOf(QStringLiteral("native_summary"), QStringLiteral("1")));
            // The flag must fall as soon as the push arrives, before the reload has settled,
            // because a pick could come at any moment in between.
            QVERIFY(!flag->value());
            QVERIFY(h.settle());
        }
        NativeHubSelection selection;
        // An alert with a statistics action need not have other actions, so a history action for
        // the same asset and client stands in when the list is empty.
        selection.action = item->actions.isEmpty() ? NativeHubAction(QStringLiteral("history"), item->assetId, item->clientId)
                                                   : item->actions.first();
        selection.title = item->assetName;
        picked.set(selection);
        QVERIFY(waitUntil([&] { return !screen.statisticsOpen(); }, 15000));
        // A redirected inbox discards the pick and does not close with it; otherwise the pick is
        // passed on once.
        QCOMPARE(h.selections.size(), redirected ? 0 : 1);
        QVERIFY(waitUntil([&] { return !flag; }, 15000));
    }

    // A push opened during a bulk update waits for the run's closing sentence, then narrows
    // the feed to its alert.
    void aPushDuringABulkUpdateWaitsForItsEnd()
    {
        InboxHarness h(sim());
        NativeInboxScreen& screen = h.show();
        QVERIFY(h.settle());
        screen.toggleSelection();
        screen.selectAllLoaded();
        // All loaded alerts are the 50 of the first page, which fit into one batch of 100, so the
        // run needs a single update.
        QCOMPARE(screen.selectedCount(), 50);
        const int feeds = h.sent(inboxPath);
        screen.acknowledgeSelected();
        QVERIFY(screen.bulkRunning());
        const NativeNotificationTarget target = h.pushOf(QStringLiteral("native_inbox"), h.ids().at(3));
        h.target.setValue(target);
        // The push has arrived, but the feed must not be narrowed while the batch is still on its
        // way.
        QCOMPARE(screen.openItemId(), std::nullopt);
        // Waits for the end of the run only. The closing sentence and the pushed alert must both
        // be in place at that moment, before the reload has settled.
        QVERIFY(waitUntil([&] { return !screen.bulkRunning(); }, 15000));
        QCOMPARE(screen.bulkStatus(), QStringLiteral("Acknowledged 50 selected notifications."));
        QCOMPARE(screen.openItemId(), std::optional<QString>(target.eventId));
        QVERIFY(h.settle());
        // One update, then one reload of the pushed alert.
        QCOMPARE(h.sent(inboxPath), feeds + 2);
        QCOMPARE(lastRequest(sim(), inboxPath).query.queryItemValue(QStringLiteral("id")), target.eventId);
        QCOMPARE(h.ids(), QStringList{target.eventId});
    }

    // The picker opens on the inbox's first page without asking; typing waits 250 ms after the
    // last key and asks once, for the whole text.
    void thePickerAsksOnceForTheLastText()
    {
        InboxHarness h(sim());
        NativeInboxScreen& screen = h.show();
        QVERIFY(h.settle());
        const int before = h.sent(clientsPath);
        screen.chooseClient();
        NativeNotificationClientPicker* picker = screen.clientPicker();
        QVERIFY(picker);
        QVERIFY(!picker->loadedClients().isEmpty());
        QVERIFY(picker->allSelected());
        // The keys come at 0, 200 and 400 ms, and each gap is shorter than 250, so each key starts
        // the wait anew. The loop ends at 600, and the 50 ms after it reach 400 + 250 = 650, when
        // "Bay" is asked for.
        for (const QString& text : {QStringLiteral("B"), QStringLiteral("Ba"), QStringLiteral("Bay")}) {
            picker->setSearch(text);
            QVERIFY(picker->loading());
            // The clients found for the earlier text disappear with the key press itself, so none
            // of them can be picked for the new text.
            QVERIFY(picker->loadedClients().isEmpty());
            h.client.clock.advance(std::chrono::milliseconds(200));
        }
        QCOMPARE(h.sent(clientsPath), before);
        h.client.clock.advance(std::chrono::milliseconds(50));
        QVERIFY(waitUntil([&] { return !picker->loading(); }, 15000));
        QCOMPARE(h.sent(clientsPath), before + 1);
        QCOMPARE(lastRequest(sim(), clientsPath).query.queryItemValue(QStringLiteral("q")),
                 QStringLiteral("Bay"));
        // Cancelling closes the picker and leaves all clients shown, whatever was typed.
        picker->cancel();
        QVERIFY(!screen.clientPicker());
        QVERIFY(!screen.clientChosen());
    }
};

// The class is defined in this source file, so it is handed out as a plain QObject, which is all
// QtTest needs to run it; the caller owns it.
std::unique_ptr<QObject> makeNativeInboxScreenTest()
{
    return std::make_unique<NativeInboxScreenTest>();
}

} // namespace vantorel::testing

#include "test_native_inbox_screen.moc"
