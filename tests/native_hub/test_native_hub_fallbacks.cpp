// The hub client against the simulator over real TLS: what it does when an older platform
// refuses a client filter, the search types or a payload version, how push-test refusals read,
// and that a change it sends comes back confirmed.

#include "hub_rig.h"
#include "native_hub_tests.h"

#include "../live_map/task_runner.h"
#include "live_map/client/live_map_exception.h"
#include "native_hub/native_hub_search.h"

#include <QTest>
#include <QUrlQuery>

namespace vantorel {

using testing::failureOf;
using testing::HubRig;
using testing::run;

namespace {

// Requests, counts, delays and failures are looked up by these paths, so each has to equal the
// path the client really requests.
const QString summaryPath = QStringLiteral("/native-hub/summary/");
const QString searchPath = QStringLiteral("/native-hub/search/");
const QString devicesPath = QStringLiteral("/native-hub/devices/");
const QString pushTestPath = QStringLiteral("/native-hub/push-test/");
const QString inboxPath = QStringLiteral("/native-hub/inbox/");
const QString installation = QStringLiteral("6f1d2c3b-4a5e-4f60-8a7b-9c0d1e2f3a4b");
const QString requestId = QStringLiteral("0b7c6d5e-4f3a-4b2c-9d1e-0f9a8b7c6d5e");

/// Each request's "client_id", "-" where it had none.
QStringList clientIds(const QList<sim::SimRequest>& requests)
{
    // A request whose client_id is present but empty gives "", which stays distinct from "-" for
    // one that has no such member.
    QStringList ids;
    for (const sim::SimRequest& r : requests)
        ids.append(r.query.hasQueryItem(QStringLiteral("client_id")) ? r.query.queryItemValue(QStringLiteral("client_id"))
                                                                     : QStringLiteral("-"));
    return ids;
}

// A complete Android registration with alerts on. An empty version leaves payload_version out of
// the metadata altogether instead of sending an empty one, as a client that offers no version
// would.
NativeDeviceRegistration registration(const QString& payloadVersion)
{
    NativeDeviceRegistration r;
    r.installationId = installation;
    r.platform = QStringLiteral("android");
    r.provider = QStringLiteral("fcm");
    r.environment = QStringLiteral("production");
    r.token = QStringLiteral("push-token-1");
    r.metadata = {{QStringLiteral("device_name"), QStringLiteral("Pixel 8")}};
    if (!payloadVersion.isEmpty())
        r.metadata.append({QStringLiteral("payload_version"), payloadVersion});
    r.enableAlerts = true;
    return r;
}

} // namespace

// One simulator serves the whole class and is reset before each test or row. The hub client from
// rig().api() is not rebuilt by that, so the tests of the remembered summary refusal take a fresh
// one, which starts with no memory of earlier refusals.
class NativeHubFallbacksTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<HubRig> m_rig;
    HubRig& rig() { return *m_rig; }

    // The versions in the order posted, with "" for a post that carried none.
    QStringList payloadVersionsSent()
    {
        QStringList versions;
        for (const sim::SimRequest& r : rig().requests(devicesPath))
            versions.append(HubRig::bodyMember(r, "payload_version"));
        return versions;
    }

private slots:
    void initTestCase() { m_rig = std::make_unique<HubRig>(); }
    void cleanupTestCase() { m_rig.reset(); }
    void init() { rig().reset(); }

    void theAllClientsSummaryFallsBackToTheUnscopedOneUntilAClientsPageLoads()
    {
        rig().set([](sim::NativeHubLedger& l) { l.refuseAllClientsSummary = true; });
        // The refusal of "all" is remembered inside the client, so a new one keeps this test
        // independent of what earlier tests taught the shared one.
        const auto api = rig().freshApi();
        const NativeNotificationSummary first = run(api->notificationSummaryForAllClients());
        // One call, two requests: "all" is refused, then the unscoped summary is asked for and its
        // reply becomes the result.
        QCOMPARE(clientIds(rig().requests(summaryPath)), (QStringList{"all", "-"}));
        QVERIFY(first.totalCount > first.unreadAlertCount);

        // Known to refuse "all", the platform is asked unscoped straight away.
        run(api->notificationSummaryForAllClients());
        QCOMPARE(clientIds(rig().requests(summaryPath)), (QStringList{"all", "-", "-"}));

        // A clients page clears that, so "all" is tried again, and taken by now.
        run(api->notificationClients());
        rig().set([](sim::NativeHubLedger& l) { l.refuseAllClientsSummary = false; });
        // One request is added this time: "all" is accepted, so no unscoped request follows it.
        run(api->notificationSummaryForAllClients());
        QCOMPARE(clientIds(rig().requests(summaryPath)), (QStringList{"all", "-", "-", "all"}));
    }

    // Covers a race between two calls on one client: a summary still waiting for its refusal and a
    // clients page that loads meanwhile. The page must win, so the late refusal may not mark the
    // platform as one that cannot take "all".
    void aClientsPageDuringTheFallbackKeepsItFromSticking()
    {
        rig().set([](sim::NativeHubLedger& l) { l.refuseAllClientsSummary = true; });
        // The refusal of "all" is held until the clients page below has come back.
        rig().sim().control().delayEndpoint(summaryPath, 1500);
        const auto api = rig().freshApi();
        // This count comes from the simulator's control, not from the ledger that reset()
        // replaces, so it is compared with a reading taken at the start and not with zero.
        const int before = rig().sim().control().requestCount(summaryPath);
        // Started without waiting for its end, because the clients page has to load while this
        // call is under way.
        auto summary = testing::start(api->notificationSummaryForAllClients());
        // Once the count has risen, "all" has surely reached the simulator, so the clients page
        // below comes after it and not before.
        QVERIFY(testing::waitUntil([&] { return rig().sim().control().requestCount(summaryPath) == before + 1; }));
        run(api->notificationClients());
        // Guards the setup: had the summary already finished, the page would have loaded too late
        // and the race would not have been tested. The delay of 1500 ms leaves room for the page.
        QVERIFY(!summary.isDone());

        // The unscoped summary no longer stands for the catalogue just loaded: "all" is asked
        // again, and its refusal is the answer; the next call tries "all" first.
        const auto error = summary.failure<LiveMapException>();
        QCOMPARE(error.statusCode(), std::optional<int>(400));
        QCOMPARE(clientIds(rig().requests(summaryPath)), (QStringList{"all", "-", "all"}));
        rig().set([](sim::NativeHubLedger& l) { l.refuseAllClientsSummary = false; });
        run(api->notificationSummaryForAllClients());
        // The fourth request is "all" once more and not "-", which shows that no refusal was
        // remembered.
        QCOMPARE(clientIds(rig().requests(summaryPath)), (QStringList{"all", "-", "all", "all"}));
    }

    void aSummaryRefusedForAnotherReasonIsNotAskedAgainUnscoped()
    {
        rig().sim().control().failEndpoint(summaryPath, 500);
        const int before = rig().sim().control().requestCount(summaryPath);
        // The temporary client lives until the end of this full expression, and failureOf has run
        // the task to its end by then.
        const auto error = failureOf<LiveMapException>(rig().freshApi()->notificationSummaryForAllClients());
        QCOMPARE(error.statusCode(), std::optional<int>(500));
        // One request and no more: a 500 does not say that "all" is unsupported, so it must not
        // set off the unscoped fallback.
        QCOMPARE(rig().sim().control().requestCount(summaryPath), before + 1);
    }

    void aSearchRefusedForItsTypesIsAskedOnceMoreWithoutThem()
    {
        rig().set([](sim::NativeHubLedger& l) { l.refuseSearchTypes = true; });
        const NativeSearchPage page = run(rig().api().search(QStringLiteral("redgum")));
        QVERIFY(!page.results.isEmpty());
        const QList<sim::SimRequest> sent = rig().requests(searchPath);
        // The refused request and its repeat. The repeat drops the types but keeps the search text
        // and the limit, as the checks below show.
        QCOMPARE(sent.size(), 2);
        // Fully decoded, so that commas sent percent-encoded still compare as commas.
        QCOMPARE(sent[0].query.queryItemValue(QStringLiteral("types"), QUrl::FullyDecoded), QStringLiteral("asset,client,customer,site"));
        QCOMPARE(sent[0].query.queryItemValue(QStringLiteral("limit")), QStringLiteral("30"));
        QVERIFY(!sent[1].query.hasQueryItem(QStringLiteral("types")));
        QCOMPARE(sent[1].query.queryItemValue(QStringLiteral("q")), QStringLiteral("redgum"));
        QCOMPARE(sent[1].query.queryItemValue(QStringLiteral("limit")), QStringLiteral("30"));
    }

    void aSearchFailureIsRepeatedOnlyForA400AndOnlyOnce_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("requests");
        QTest::newRow("400 twice: the repeat's failure reaches the caller") << 400 << 2;
        QTest::newRow("500: never repeated") << 500 << 1;
        QTest::newRow("403: never repeated") << 403 << 1;
    }
    void aSearchFailureIsRepeatedOnlyForA400AndOnlyOnce()
    {
        QFETCH(int, status);
        QFETCH(int, requests);
        // Two failures are set up, so that a repeat would fail as well. With 400 both are used;
        // with 500 or 403 the second is left over, and the next reset clears it.
        rig().sim().control().failEndpoint(searchPath, status, 2);
        const int before = rig().sim().control().requestCount(searchPath);
        const auto error = failureOf<LiveMapException>(rig().api().search(QStringLiteral("redgum")));
        QCOMPARE(error.statusCode(), std::optional<int>(status));
        QCOMPARE(rig().sim().control().requestCount(searchPath), before + requests);
    }

    void aDevicePostStepsDownItsPayloadVersion_data()
    {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("highest");
        QTest::addColumn<QStringList>("sent");
        // An empty highest version means that nothing is refused, while "0" refuses every numbered
        // version. The last column lists the posts in order, with "" for one sent without a
        // version: offering 3 to a platform that takes at most 2 gives 3, then 2.
        QTest::newRow("3 taken") << "3" << "" << QStringList{"3"};
        QTest::newRow("3 refused, 2 taken") << "3" << "2" << QStringList{"3", "2"};
        QTest::newRow("3 and 2 refused, none taken") << "3" << "0" << QStringList{"3", "2", ""};
        QTest::newRow("2 refused goes straight to none") << "2" << "0" << QStringList{"2", ""};
    }
    void aDevicePostStepsDownItsPayloadVersion()
    {
        QFETCH(QString, offered);
        QFETCH(QString, highest);
        QFETCH(QStringList, sent);
        rig().set([&](sim::NativeHubLedger& l) { l.highestPayloadVersion = highest; });
        const NativePushCapability capability = run(rig().api().registerDevice(registration(offered)));
        QCOMPARE(payloadVersionsSent(), sent);
        QVERIFY(capability.device.has_value());
        QCOMPARE(capability.device->installationId, installation);
        // The stored version is the one in the last post; a device accepted without a version
        // reads as "".
        QCOMPARE(capability.device->payloadVersion.value_or(QString()), sent.last());

        // A sync takes the same road down.
        const int before = rig().requests(devicesPath).size();
        const NativePushDeviceRecord record =
            run(rig().api().syncDevice(installation, {{QStringLiteral("payload_version"), offered}}));
        // Compares just the posts made since the registration. The list is the same again, so the
        // sync began at the offered version and did not remember what the registration had been
        // refused.
        QCOMPARE(payloadVersionsSent().mid(before), sent);
        QCOMPARE(record.installationId, installation);
    }

    void aDevicePostFailureOtherThanA400IsNeverRetried_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("times");
        QTest::addColumn<int>("requests");
        // The columns are the status injected, how often, and the posts expected. In the last row
        // the third post has no version left to give up, so its 400 reaches the caller.
        QTest::newRow("500 on the first post") << 500 << 1 << 1;
        QTest::newRow("400 then 500 on the version 2 post") << 400 << 1 << 2;
        QTest::newRow("400 on all three posts") << 400 << 3 << 3;
    }
    void aDevicePostFailureOtherThanA400IsNeverRetried()
    {
        QFETCH(int, status);
        QFETCH(int, times);
        QFETCH(int, requests);
        rig().sim().control().failEndpoint(devicesPath, status, times);
        // Applies to the row 400, 1, 2: the version 3 post gets the single 400, the version 2 post
        // then meets this 500, and the stepping down ends there with 500 as the reported status.
        if (requests > times)
            rig().sim().control().failEndpoint(devicesPath, 500);
        const int before = rig().sim().control().requestCount(devicesPath);
        const auto error = failureOf<LiveMapException>(rig().api().registerDevice(registration(QStringLiteral("3"))));
        QCOMPARE(error.statusCode(), std::optional<int>(requests > times ? 500 : status));
        QCOMPARE(rig().sim().control().requestCount(devicesPath), before + requests);
    }

    void aPushTestRefusalReadsAsItsSentence_data()
    {
        QTest::addColumn<bool>("poll");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("retryAfter"); // 0: none given
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<int>("delay"); // 0: none carried
        const QString notReady = QStringLiteral("This device is not ready for a test. Open Device alerts to check its setup.");
        const QString update = QStringLiteral("Push testing needs a server update. Your existing notifications are unchanged.");
        const QString changed = QStringLiteral(
            "This device\u2019s registration changed. Open Device alerts to refresh its setup before testing again.");
        const QString configuration =
            QStringLiteral("Push testing needs server configuration. Your existing notifications are unchanged.");
        const QString unconfirmed =
            QStringLiteral("Could not confirm the test request. Check your connection before trying again.");
        // Requests and polls are expected to word their refusals alike, so both go through the
        // same table.
        for (const bool poll : {false, true}) {
            const QString op = poll ? QStringLiteral("poll") : QStringLiteral("request");
            const auto row = [&](const char* name) { return qPrintable(op + QStringLiteral(": ") + QLatin1String(name)); };
            QTest::newRow(row("400")) << poll << 400 << 0 << notReady << 0;
            QTest::newRow(row("403")) << poll << 403 << 0 << notReady << 0;
            QTest::newRow(row("404")) << poll << 404 << 0 << update << 0;
            QTest::newRow(row("405")) << poll << 405 << 0 << update << 0;
            QTest::newRow(row("409")) << poll << 409 << 0 << changed << 0;
            // The server's delay appears both in the sentence and as a number. Without Retry-After
            // the client falls back to 60 seconds, as the next row shows.
            QTest::newRow(row("429 with Retry-After 17")) << poll << 429 << 17 << "Please wait 17 seconds before testing again."
                                                         << 17;
            QTest::newRow(row("429 without Retry-After")) << poll << 429 << 0 << "Please wait 60 seconds before testing again."
                                                         << 60;
            QTest::newRow(row("503")) << poll << 503 << 0 << configuration << 0;
            QTest::newRow(row("500")) << poll << 500 << 0 << unconfirmed << 0;
        }
    }
    void aPushTestRefusalReadsAsItsSentence()
    {
        QFETCH(bool, poll);
        QFETCH(int, status);
        QFETCH(int, retryAfter);
        QFETCH(QString, sentence);
        QFETCH(int, delay);
        rig().set([&](sim::NativeHubLedger& l) {
            l.pushTestRefusal = status;
            // Left unset when the row gives 0, so that the reply has no Retry-After and not one of
            // zero seconds.
            if (retryAfter)
                l.pushTestRetryAfter = retryAfter;
        });
        const auto error = failureOf<NativePushTestException>(
            poll ? rig().api().pushTestStatus(installation, requestId) : rig().api().requestPushTest(installation, requestId));
        QCOMPARE(error.message(), sentence);
        // A delay of 0 in the table means that the exception must carry no value at all, which
        // differs from carrying 0.
        QCOMPARE(error.retryAfterSeconds(), delay ? std::optional<int>(delay) : std::nullopt);
    }

    // A 401 must not be turned into a push-test sentence like the statuses above: it arrives as a
    // LiveMapException whose needsSignIn() holds, so callers can still recognise a lost session.
    void aPushTestThatNeedsASignInStaysASignInFailure()
    {
        rig().set([](sim::NativeHubLedger& l) { l.pushTestRefusal = 401; });
        const auto error = failureOf<LiveMapException>(rig().api().requestPushTest(installation, requestId));
        QVERIFY(error.needsSignIn());
    }

    void aPushTestReportsEachStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("pending");
        // Just "pending" and "sending" leave the test open; the other statuses, "unknown" among
        // them, end the wait.
        QTest::newRow("pending") << "pending" << true;
        QTest::newRow("sending") << "sending" << true;
        QTest::newRow("sent") << "sent" << false;
        QTest::newRow("failed") << "failed" << false;
        QTest::newRow("invalid") << "invalid" << false;
        QTest::newRow("cancelled") << "cancelled" << false;
        QTest::newRow("expired") << "expired" << false;
        QTest::newRow("unknown") << "unknown" << false;
    }
    void aPushTestReportsEachStatus()
    {
        QFETCH(QString, status);
        QFETCH(bool, pending);
        // The ledger works through this list: the request gets "pending", and the poll after it
        // gets the row's status.
        rig().set([&](sim::NativeHubLedger& l) { l.pushTestStatuses = {QStringLiteral("pending"), status}; });
        // The device has to be known before a push test can be requested for it. No payload
        // version is offered, so there is nothing to step down from.
        run(rig().api().registerDevice(registration({})));
        const NativePushTest requested = run(rig().api().requestPushTest(installation, requestId));
        QCOMPARE(requested.status, QStringLiteral("pending"));
        QVERIFY(requested.pending());
        const NativePushTest read = run(rig().api().pushTestStatus(installation, requestId));
        QCOMPARE(read.status, status);
        QCOMPARE(read.pending(), pending);
        // The poll must report on the same test the request created, not on a new one.
        QCOMPARE(read.id, requested.id);
        QCOMPARE(read.requestId, requestId);
        QCOMPARE(read.installationId, installation);
    }

    void anAcknowledgementComesBackConfirmedAndStays()
    {
        const NativeInboxPage unread = run(rig().api().inbox({.clientId = QStringLiteral("3"), .limit = 100, .unreadOnly = true}));
        QVERIFY(!unread.items.isEmpty());
        const NativeInboxItem item = unread.items.first();
        QVERIFY(!item.acknowledged);

        const NativeInboxPage changed =
            run(rig().api().updateInbox({item.id}, NativeInboxMutation::acknowledge, QStringLiteral("3")));
        QCOMPARE(changed.items.size(), 1);
        QCOMPARE(changed.items.first().id, item.id);
        QCOMPARE(changed.items.first().assetId, item.assetId);
        QVERIFY(changed.items.first().acknowledged);
        // Both counts are scoped to client 3, so acknowledging one unread item lowers the count by
        // exactly one, for example from 12 to 11.
        QCOMPARE(changed.unreadCount, unread.unreadCount - 1);
        // Reads and updates share the inbox path, so the post is the last request only until the
        // next inbox call; it has to be picked up here, before the reads below.
        const sim::SimRequest posted = rig().requests(inboxPath).last();
        QCOMPARE(HubRig::bodyMember(posted, "action"), QStringLiteral("acknowledge"));
        QCOMPARE(HubRig::bodyMember(posted, "client_id"), QStringLiteral("3"));

        // Read again from the platform, which shows that the change was stored there and not
        // merely echoed in the reply to the update.
        const NativeInboxPage again = run(rig().api().inbox({.id = item.id, .limit = 1}));
        QCOMPARE(again.items.size(), 1);
        QVERIFY(again.items.first().acknowledged);
        const NativeInboxPage unreadNow = run(rig().api().inbox({.clientId = QStringLiteral("3"), .limit = 100, .unreadOnly = true}));
        for (const NativeInboxItem& i : unreadNow.items)
            QVERIFY(i.id != item.id);
    }

    void aSnoozeSendsItsTimeInUtc()
    {
        const NativeInboxPage page = run(rig().api().inbox({.limit = 1}));
        // One hour ahead, expressed at an offset of ten hours: 14:00+10:00 has to leave the client
        // as 04:00Z. A time already in UTC would not show whether it gets converted.
        const QDateTime until = QDateTime::currentDateTimeUtc().addSecs(3600).toOffsetFromUtc(10 * 3600);
        const NativeInboxPage changed =
            run(rig().api().updateInbox({page.items.first().id}, NativeInboxMutation::snooze, std::nullopt, until));
        const QString sent = HubRig::bodyMember(rig().requests(inboxPath).last(), "snoozed_until");
        QVERIFY2(sent.endsWith(QLatin1Char('Z')), qPrintable(sent));
        // Compared as whole seconds since the epoch, so neither the differing offsets nor lost
        // milliseconds matter.
        QCOMPARE(QDateTime::fromString(sent, Qt::ISODateWithMs).toSecsSinceEpoch(), until.toSecsSinceEpoch());
        QVERIFY(changed.items.first().snoozedUntil.has_value());
        QCOMPARE(changed.items.first().snoozedUntil->toSecsSinceEpoch(), until.toSecsSinceEpoch());
    }

    void theInboxPagesOnWithTheCursorItWasGiven()
    {
        const NativeInboxPage first = run(rig().api().inbox({.limit = 50}));
        QCOMPARE(first.items.size(), 50);
        QVERIFY(first.nextBefore.has_value());
        const NativeInboxPage second = run(rig().api().inbox({.before = first.nextBefore, .limit = 50}));
        QCOMPARE(rig().requests(inboxPath).last().query.queryItemValue(QStringLiteral("before")), *first.nextBefore);
        // Ids fall from page to page, so a first item below the last one of the previous page
        // means that the pages do not overlap.
        QVERIFY(second.items.first().id.toLongLong() < first.items.last().id.toLongLong());
    }
};

std::unique_ptr<QObject> makeNativeHubFallbacksTest()
{
    return std::make_unique<NativeHubFallbacksTest>();
}

} // namespace vantorel

#include "test_native_hub_fallbacks.moc"
