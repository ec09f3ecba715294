// What the hub client refuses: arguments before anything is sent, replies for another user or
// another client, and statistics that do not add up or answer another question.

#include "hub_rig.h"
#include "native_hub_tests.h"

#include "../live_map/task_runner.h"
#include "live_map/client/live_map_exception.h"
#include "native_hub/native_hub_search.h"

#include <QTest>

namespace vantorel {

using testing::HubRig;
using testing::run;

namespace {

// Both ids are well-formed as they stand, so a row that appends a line feed to one of them is
// refused for that line feed alone.
const QString deviceInstallation = QStringLiteral("6f1d2c3b-4a5e-4f60-8a7b-9c0d1e2f3a4b");
const QString testRequestId = QStringLiteral("0b7c6d5e-4f3a-4b2c-9d1e-0f9a8b7c6d5e");

// Turns a task of any result type into one that does not fail: the result is dropped and a failure
// is stored. The shared pointer is held by the coroutine itself, so the slot stays valid for as
// long as the coroutine may write to it.
template <typename T>
QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<std::exception_ptr> error)
{
    try {
        co_await task;
    } catch (...) {
        *error = std::current_exception();
    }
}

/// Runs a task to its end and gives its failure, or none when it succeeded.
template <typename T>
std::exception_ptr failureOf(QCoro::Task<T> task)
{
    // Starts out null and stays null when the task succeeds, which is how callers tell success
    // from failure.
    auto error = std::make_shared<std::exception_ptr>();
    run(capture(std::move(task), error));
    return *error;
}

/// The sentence of a LiveMapFormatError, or what else happened.
QString formatSentence(const std::exception_ptr& error)
{
    if (!error)
        return QStringLiteral("(no failure)");
    try {
        std::rethrow_exception(error);
    } catch (const LiveMapFormatError& e) {
        // Only this type gives its bare sentence. Another failure comes back in brackets, so a
        // comparison with an expected sentence fails and shows what really happened.
        return e.message();
    } catch (const std::exception& e) {
        return QStringLiteral("(another failure: %1)").arg(QString::fromUtf8(e.what()));
    }
}

// The ids are distinct: manyIds(101) runs from 7001 to 7101, so such a list breaks the limit on
// the count and not the rule against duplicates.
QStringList manyIds(int count)
{
    QStringList ids;
    for (int n = 0; n < count; ++n)
        ids.append(QString::number(7001 + n));
    return ids;
}

// Takes the first item that carries a statistics action. Callers load 100 items to have one among
// them; a page without one throws, so the test stops there and not at a later, less clear check.
NativeNotificationStatisticsAction statisticsActionOf(const NativeInboxPage& page)
{
    for (const NativeInboxItem& item : page.items)
        if (item.statisticsAction)
            return *item.statisticsAction;
    throw std::logic_error("the inbox has no alert with statistics");
}

} // namespace

// Most data rows name a request, and call() turns the name into a hub client call and returns its
// failure. One rig serves the whole class, and init() resets it before each row, so an envelope or
// statistics break set by one row does not reach the next.
class NativeHubChecksTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<HubRig> m_rig;
    HubRig& rig() { return *m_rig; }

    /// One call of the hub client, by name.
    std::exception_ptr call(const QString& name)
    {
        // The names fall into two groups: first the calls whose arguments must be refused locally,
        // then calls with valid arguments that go out to the simulator. Failures of the named call
        // are returned, not thrown, so the caller can inspect them.
        NativeHubApi& api = rig().api();
        const NativeNotificationStatisticsAction action{QStringLiteral("7001"), QStringLiteral("321"),
                                                        QStringLiteral("12"), QStringLiteral("2")};
        NativeStatisticsQuery query;
        // One more than the 100 ids a single update may carry.
        if (name == "101 ids")
            return failureOf(api.updateInbox(manyIds(101), NativeInboxMutation::read));
        // The repeated id is not next to its twin, so a check that compared neighbours alone would
        // miss it.
        if (name == "the same id twice")
            return failureOf(api.updateInbox({"7001", "7002", "7001"}, NativeInboxMutation::acknowledge));
        // In QRegularExpression a pattern ending in "$" also matches just before a final line
        // feed. The rows ending in a line feed catch an id check that relies on "$" to mean the
        // very end.
        if (name == "an id ending in a line feed")
            return failureOf(api.updateInbox({"7001\n"}, NativeInboxMutation::read));
        if (name == "an inbox client ending in a line feed")
            return failureOf(api.inbox({.clientId = QStringLiteral("2\n")}));
        if (name == "a summary client ending in a line feed")
            return failureOf(api.notificationSummary(QStringLiteral("3\n")));
        if (name == "an update's client ending in a line feed")
            return failureOf(api.updateInbox({"7001"}, NativeInboxMutation::read, QStringLiteral("3\n")));
        if (name == "a client search with a tab")
            return failureOf(api.notificationClients(0, QStringLiteral("red\tgum")));
        if (name == "a push-test request id ending in a line feed")
            return failureOf(api.requestPushTest(deviceInstallation, testRequestId + QLatin1Char('\n')));
        if (name == "a push-test installation ending in a line feed")
            return failureOf(api.pushTestStatus(deviceInstallation + QLatin1Char('\n'), testRequestId));
        // Both ends count: 31 days of January, 29 of February in the leap year 2024 and 31 of
        // March make 91, one day over the limit of 90.
        if (name == "a custom range of 91 days") {
            query.range = QStringLiteral("custom");
            query.from = QStringLiteral("2024-01-01");
            query.to = QStringLiteral("2024-03-31");
            return failureOf(api.notificationStatistics(action, query));
        }
        // Calls that reach the platform
        if (name == "inbox")
            return failureOf(api.inbox({.limit = 5}));
        if (name == "inbox of all clients")
            return failureOf(api.inbox({.clientId = QStringLiteral("all"), .limit = 5}));
        if (name == "inbox of client 3")
            return failureOf(api.inbox({.clientId = QStringLiteral("3"), .limit = 5}));
        if (name == "update")
            return failureOf(api.updateInbox({"7001"}, NativeInboxMutation::read));
        if (name == "summary")
            return failureOf(api.notificationSummary());
        if (name == "summary of all clients")
            return failureOf(api.notificationSummary(QStringLiteral("all")));
        if (name == "clients")
            return failureOf(api.notificationClients());
        if (name == "search")
            return failureOf(api.search(QStringLiteral("redgum")));
        if (name == "device sync")
            return failureOf(api.syncDevice(deviceInstallation, {}));
        if (name == "push test")
            return failureOf(api.pushTestStatus(deviceInstallation, testRequestId));
        // Two requests: the inbox is read first to obtain a real action, then the statistics are
        // asked for. A failure of the inbox read is thrown out of call() and not returned, so it
        // cannot be mistaken for the statistics failure under test.
        if (name == "statistics")
            return failureOf(api.notificationStatistics(statisticsActionOf(run(api.inbox({.limit = 100}))), query));
        // A name without a branch must not return an empty error, because callers would take that
        // for success.
        throw std::logic_error("no such call");
    }

private slots:
    void initTestCase() { m_rig = std::make_unique<HubRig>(); }
    void cleanupTestCase() { m_rig.reset(); }
    void init() { rig().reset(); }

    // One row per check, line ends first: the readers' own tests hold every rule.
    void argumentsAreCheckedBeforeAnyRequest_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("sentence");
        const QString ids = QStringLiteral("Choose between 1 and 100 distinct notifications.");
        const QString client = QStringLiteral("Invalid notification client.");
        const QString pushTest = QStringLiteral("Invalid push test identifier.");
        // The row's name doubles as the name passed to call(), so renaming a row means renaming
        // its branch there too.
        for (const char* row : {"an id ending in a line feed", "the same id twice", "101 ids"})
            QTest::newRow(row) << row << ids;
        for (const char* row : {"an inbox client ending in a line feed", "a summary client ending in a line feed",
                                "an update's client ending in a line feed"})
            QTest::newRow(row) << row << client;
        QTest::newRow("a client search with a tab") << "a client search with a tab"
                                                   << "Invalid notification client search.";
        for (const char* row : {"a push-test request id ending in a line feed",
                                "a push-test installation ending in a line feed"})
            QTest::newRow(row) << row << pushTest;
        QTest::newRow("a custom range of 91 days") << "a custom range of 91 days" << "Choose at most 90 calendar days.";
    }
    void argumentsAreCheckedBeforeAnyRequest()
    {
        QFETCH(QString, call);
        QFETCH(QString, sentence);
        // Counts requests on every path, so the comparison below shows that the refused call sent
        // nothing at all, not merely nothing to its own endpoint.
        const int before = rig().totalRequests();
        // The fetched variable hides the member function of the same name, hence "this->".
        QCOMPARE(formatSentence(this->call(call)), sentence);
        QCOMPARE(rig().totalRequests(), before);
    }

    void aReplyForAnotherUserIsRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("envelope");
        QTest::addColumn<QString>("call");
        // The enum values travel as int, so the column needs no metatype for the enum; the test
        // body casts them back.
        const auto other = int(sim::HubEnvelope::otherUser);
        const auto number = int(sim::HubEnvelope::numericUserId);
        const auto noVersion = int(sim::HubEnvelope::withoutVersion);
        // The path must be the one the named call requests, because the altered envelope is stored
        // under that path. The rows also show that the right user sent as a number, or a missing
        // version, is treated like another user's reply.
        QTest::newRow("the inbox of another user") << "/native-hub/inbox/" << other << "inbox";
        QTest::newRow("the inbox with the user as a number") << "/native-hub/inbox/" << number << "inbox";
        QTest::newRow("the inbox without a version") << "/native-hub/inbox/" << noVersion << "inbox";
        QTest::newRow("an update of another user") << "/native-hub/inbox/" << other << "update";
        QTest::newRow("the summary with the user as a number") << "/native-hub/summary/" << number << "summary";
        QTest::newRow("the clients of another user") << "/native-hub/notification-clients/" << other << "clients";
        QTest::newRow("the search with the user as a number") << "/native-hub/search/" << number << "search";
        QTest::newRow("the device of another user") << "/native-hub/devices/" << other << "device sync";
        QTest::newRow("the push test of another user") << "/native-hub/push-test/" << other << "push test";
        QTest::newRow("the statistics of another user") << "/native-hub/alert-statistics/" << other << "statistics";
        QTest::newRow("the statistics with the user as a number")
            << "/native-hub/alert-statistics/" << number << "statistics";
    }
    void aReplyForAnotherUserIsRefused()
    {
        QFETCH(QString, path);
        QFETCH(int, envelope);
        QFETCH(QString, call);
        // A poll needs a registered device and an earlier request to ask about. Both are made
        // while replies are still honest; with the envelope already altered, requestPushTest
        // itself would be refused and the poll never reached.
        if (call == QLatin1String("push test")) {
            NativeDeviceRegistration r{deviceInstallation, "android", "fcm", "production", "push-token-1", {}, true};
            run(rig().api().registerDevice(r));
            run(rig().api().requestPushTest(deviceInstallation, testRequestId));
        }
        // Registered ahead of the altered envelope for the same reason: registration and sync post
        // to the same path, so the registration would otherwise fail first.
        if (call == QLatin1String("device sync"))
            run(rig().api().registerDevice({deviceInstallation, "android", "fcm", "production", "push-token-1", {}, false}));
        rig().set([&](sim::NativeHubLedger& l) { l.envelopes.insert(path, sim::HubEnvelope(envelope)); });
        const std::exception_ptr error = this->call(call);
        // Rethrowing a null exception_ptr is undefined, so a call that wrongly succeeded has to be
        // stopped here.
        QVERIFY(error);
        try {
            std::rethrow_exception(error);
        } catch (const LiveMapException& e) {
            // The reply did arrive and was rejected on its content. The failure therefore asks for
            // a new sign-in but carries no status code, and counts neither as cancelled nor as a
            // connection failure.
            QCOMPARE(e.message(), QStringLiteral("Your account changed. Reopen this screen."));
            QVERIFY(e.needsSignIn());
            QCOMPARE(e.statusCode(), std::nullopt);
            QVERIFY(!e.cancelled());
            QVERIFY(!e.connectionFailure());
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
    }

    void theClientEchoMustMatchTheClientAsked_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("envelope");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("sentence"); // empty: the reply passes
        const QString changed = QStringLiteral("Notification client scope changed.");
        const auto missing = int(sim::HubEnvelope::withoutClientId);
        const auto other = int(sim::HubEnvelope::otherClientId);
        // The rule these rows spell out: asking for "all" needs the echo member to be there,
        // holding null; asking for client 3 needs that same client back; asking for no client
        // leaves the echo unchecked, whether it is absent or names another client.
        QTest::newRow("all clients, the echo null") << "/native-hub/inbox/" << int(sim::HubEnvelope::honest)
                                                    << "inbox of all clients" << "";
        QTest::newRow("all clients, no echo") << "/native-hub/inbox/" << missing << "inbox of all clients" << changed;
        QTest::newRow("client 3, no echo") << "/native-hub/inbox/" << missing << "inbox of client 3" << changed;
        QTest::newRow("client 3, another client echoed") << "/native-hub/inbox/" << other << "inbox of client 3" << changed;
        QTest::newRow("no client asked, no echo") << "/native-hub/inbox/" << missing << "inbox" << "";
        QTest::newRow("no client asked, another echoed") << "/native-hub/inbox/" << other << "inbox" << "";
        QTest::newRow("the summary of all clients, no echo")
            << "/native-hub/summary/" << missing << "summary of all clients" << changed;
    }
    void theClientEchoMustMatchTheClientAsked()
    {
        QFETCH(QString, path);
        QFETCH(int, envelope);
        QFETCH(QString, call);
        QFETCH(QString, sentence);
        rig().set([&](sim::NativeHubLedger& l) { l.envelopes.insert(path, sim::HubEnvelope(envelope)); });
        // An empty sentence in the row stands for success, which formatSentence reports as "(no
        // failure)".
        QCOMPARE(formatSentence(this->call(call)), sentence.isEmpty() ? QStringLiteral("(no failure)") : sentence);
    }

    void statisticsLoadAndPageTheirTimeline()
    {
        const NativeNotificationStatisticsAction action =
            statisticsActionOf(run(rig().api().inbox({.limit = 100})));
        NativeStatisticsQuery query;
        query.scope = QStringLiteral("all");
        query.range = QStringLiteral("90d");
        const NativeNotificationStatistics first = run(rig().api().notificationStatistics(action, query));
        QCOMPARE(first.context.eventId, action.eventId);
        // More than one page of 20 is needed, or there would be no cursor to follow in the second
        // half of the test.
        QVERIFY(first.recordedEvents > 20);
        QCOMPARE(first.timeline.size(), 20);
        QVERIFY(first.timelineNextBefore.has_value());

        query.timelineBefore = first.timelineNextBefore;
        // Sending back the first page's asOf ties both pages to the same moment. The equal event
        // totals and the equal asOf checked below depend on it.
        query.asOf = first.asOf();
        const NativeNotificationStatistics next = run(rig().api().notificationStatistics(action, query));
        QCOMPARE(next.recordedEvents, first.recordedEvents);
        QVERIFY(!next.timeline.isEmpty());
        // Ids are compared as numbers, since as text "999" would sort after "1000". The bound is
        // strict, so the item the cursor names must not appear on both pages.
        for (const NativeStatisticsTimelineItem& item : next.timeline)
            QVERIFY(item.event.id.toLongLong() < first.timelineNextBefore->toLongLong());
        QCOMPARE(next.asOf(), first.asOf());
    }

    // Every selection the screen can make is answered in a shape the reader takes and verify
    // accepts as the answer to it.
    void statisticsOfEachSelectionAreTaken_data()
    {
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<int>("gap");
        // "own" is a marker for this table and is never sent; the test body replaces it with the
        // client of the chosen alert. An empty zone means that the query names none.
        QTest::newRow("this asset, 30 days") << "asset" << "all" << "30d" << "occurrence" << "" << 30;
        QTest::newRow("all assets of its client, 90 days") << "all" << "own" << "90d" << "occurrence" << "" << 60;
        QTest::newRow("24 hours by recorded time") << "all" << "all" << "24h" << "recorded" << "" << 15;
        QTest::newRow("7 days by provider acceptance") << "all" << "all" << "7d" << "submitted" << "" << 30;
        QTest::newRow("custom days in London") << "all" << "all" << "custom" << "occurrence" << "Europe/London" << 30;
        QTest::newRow("30 days in Perth") << "asset" << "own" << "30d" << "occurrence" << "Australia/Perth" << 30;
    }
    void statisticsOfEachSelectionAreTaken()
    {
        QFETCH(QString, scope);
        QFETCH(QString, client);
        QFETCH(QString, range);
        QFETCH(QString, clock);
        QFETCH(QString, zone);
        QFETCH(int, gap);
        const NativeNotificationStatisticsAction action =
            statisticsActionOf(run(rig().api().inbox({.limit = 100})));
        NativeStatisticsQuery query;
        query.scope = scope;
        // An alert without a client gives an empty client id here.
        query.clientId = client == QLatin1String("own") ? action.clientId.value_or(QString()) : client;
        query.range = range;
        query.clock = clock;
        query.repeatGapMinutes = gap;
        // Left unset when the row has no zone, in which case the reply is expected to use
        // Australia/Brisbane, as checked below.
        if (!zone.isEmpty())
            query.timeZone = zone;
        if (range == QLatin1String("custom")) {
            // From 60 days ago to yesterday, both included, is 60 days, which stays below the
            // limit of 90. Counting back from today keeps the range on recent events whenever the
            // test is run.
            const QDate today = QDate::currentDate();
            query.from = today.addDays(-60).toString(Qt::ISODate);
            query.to = today.addDays(-1).toString(Qt::ISODate);
        }
        const NativeNotificationStatistics s = run(rig().api().notificationStatistics(action, query));
        QCOMPARE(s.gapMinutes, gap);
        QCOMPARE(s.timezone(), zone.isEmpty() ? QStringLiteral("Australia/Brisbane") : zone);
        QVERIFY(s.recordedEvents > 0);
        // With scope "all" the timeline may mix assets, so the asset is compared for the narrower
        // scope alone.
        if (scope == QLatin1String("asset"))
            for (const NativeStatisticsTimelineItem& item : s.timeline)
                QCOMPARE(item.event.assetId, action.assetId);
    }

    void statisticsThatBreakARuleAreRefused_data()
    {
        QTest::addColumn<int>("broken");
        QTest::addColumn<QString>("sentence");
        using B = sim::HubStatisticsBreak;
        const QString inconsistent = QStringLiteral("Inconsistent notification statistics.");
        const QString coverage = QStringLiteral("Inconsistent statistics coverage.");
        const QString scope = QStringLiteral("Notification statistics scope changed.");
        // The sentence tells which kind of check refused the reply: totals, window or cursor that
        // contradict each other; coverage and counters that do not fit the events; or an answer to
        // a question other than the one asked.
        QTest::newRow("an hour short of the events") << int(B::hourSum) << inconsistent;
        QTest::newRow("six weekdays") << int(B::sixWeekdays) << inconsistent;
        QTest::newRow("a weekday twice") << int(B::weekdayTwice) << inconsistent;
        QTest::newRow("a window of more than 91 days") << int(B::windowTooLong) << inconsistent;
        QTest::newRow("a cursor that is not the last item") << int(B::nextBeforeNotLast) << inconsistent;
        QTest::newRow("events without a last event time") << int(B::lastEventMismatch) << coverage;
        QTest::newRow("engagement without snoozed") << int(B::engagementWithoutSnoozed) << coverage;
        QTest::newRow("a counter above the events") << int(B::engagementAboveEvents) << coverage;
        QTest::newRow("a 90th percentile below the median")
            << int(B::p90BelowMedian) << "Invalid response-time distribution.";
        QTest::newRow("a counter named Read") << int(B::capitalCounter) << "Invalid statistics counter.";
        // The reply is at odds with the page size of 20 seen in
        // statisticsLoadAndPageTheirTimeline, so it counts as a changed scope and not as bad
        // arithmetic.
        QTest::newRow("a timeline limit of 25") << int(B::timelineLimit) << scope;
        QTest::newRow("another clock") << int(B::otherClock) << scope;
    }
    void statisticsThatBreakARuleAreRefused()
    {
        QFETCH(int, broken);
        QFETCH(QString, sentence);
        // The action is fetched before the break is set, so the setup runs against an unaltered
        // ledger and the one failure left to see is that of the statistics call.
        const NativeNotificationStatisticsAction action =
            statisticsActionOf(run(rig().api().inbox({.limit = 100})));
        rig().set([&](sim::NativeHubLedger& l) { l.statisticsBreak = sim::HubStatisticsBreak(broken); });
        NativeStatisticsQuery query;
        // The query is valid and the same for all rows, so the break alone decides which sentence
        // comes back.
        query.scope = QStringLiteral("all");
        query.range = QStringLiteral("30d");
        QCOMPARE(formatSentence(failureOf(rig().api().notificationStatistics(action, query))), sentence);
    }
};

std::unique_ptr<QObject> makeNativeHubChecksTest()
{
    return std::make_unique<NativeHubChecksTest>();
}

} // namespace vantorel

#include "test_native_hub_checks.moc"
