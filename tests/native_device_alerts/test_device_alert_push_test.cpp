/*
 * Checks how a push test run ends, against a scripted hub, a fake host and a fake clock. A test
 * queues hub replies, starts testPush(), then advances the clock, delivers a notification, changes
 * the account or makes the request fail, and compares the sentence the run yields. The one-second
 * reads and the thirty-second limit are driven with clock.advance(), while the QTRY macros and
 * settlePostedWork() give posted work a chance to run in between. Replies and failures have to be
 * set before testPush() starts, since the request may use them at once.
 */
#include "device_alert_tests.h"

#include "support/settle_posted_work.h"

#include <QTest>

namespace vantorel::testing {

namespace {

// Sentences that more than one test expects, compared word for word with what the run returns.
const QString received = QStringLiteral("Test notification received on this device.");
const QString accountChanged = QStringLiteral("Your account changed. Open notifications again.");
const QString unverified =
    QStringLiteral("The test status could not be verified. Look for a notification on this device before trying again.");

// Builds one scripted hub answer. It echoes the request id it is called with, so a reply can be
// wrong in its test id alone: reply("pending", "901") fits the request but names another test than
// the default 900. Status and id are captured by value because the answer is called after this
// function has returned.
std::function<NativePushTest(const QString&)> reply(const QString& status, const QString& id = QStringLiteral("900"))
{
    return [status, id](const QString& requestId) {
        NativePushTest test;
        test.id = id;
        test.requestId = requestId;
        test.status = status;
        return test;
    };
}

// An account bound over a host that delivers push, with an enrolment that may run a test.
struct PushHarness : AlertsHarness
{
    // A failed QVERIFY leaves just the function it stands in, so the constructor keeps its outcome
    // here and the tests check it before going on.
    bool ready = false;

    PushHarness()
    {
        serveAsPushHost(host);
        ready = bind() && alerts->enrollment() && !alerts->enrollment()->testPushUnavailableReason();
        // Forgets what was recorded while binding, so the list starts with the calls of the test
        // itself.
        hub.calls.clear();
    }

    // True means that the host's delivery finished within five seconds, not that the alerts took
    // the event as the end of a test. An ignored event, such as one for user 43, returns true as
    // well.
    bool deliverTest(const QString& eventId, qint64 userId = 42, const QString& kind = QStringLiteral("native_test"))
    {
        const Finished<EncodableValue> delivered =
            host.deliver(QStringLiteral("notificationOpened"), payloadFor(kind, eventId, userId));
        return QTest::qWaitFor([&] { return delivered.done(); }, 5000);
    }
};

} // namespace

class DeviceAlertPushTestTest : public QObject
{
    Q_OBJECT

private slots:
    void aNotificationBeforeTheFirstReplyEndsTheTestOnceNamed()
    {
        PushHarness h;
        QVERIFY(h.ready);
        // The gate holds back the reply that names test 900, so the notification arrives while the
        // run has no id to compare it with.
        h.hub.holdTestRequest = true;
        h.hub.testReplies = {reply("sending")};
        const Finished<QString> test = started(h.alerts->testPush());
        QTRY_COMPARE(h.hub.reads("requestPushTest"), 1);
        QVERIFY(h.deliverTest("900"));
        // The early notification must be remembered but cannot end the run yet. Once the gate
        // opens, the reply names 900, the two match, and the run ends without a single status
        // read.
        QVERIFY(!test.done());
        h.hub.testGate.set();
        QTRY_VERIFY(test.done());
        QCOMPARE(test.value(), received);
        QCOMPARE(h.hub.reads("pushTestStatus"), 0);
    }

    void aPendingTestIsReadEverySecondAndEndsAtThirty()
    {
        PushHarness h;
        QVERIFY(h.ready);
        h.hub.testReplies = {reply("pending")};
        const Finished<QString> test = started(h.alerts->testPush());
        QTRY_COMPARE(h.hub.reads("requestPushTest"), 1);
        // The first read is due exactly one second after the request: none at 999 ms, one at 1000
        // ms. The counts are compared without waiting, so advance() itself has to run the timers
        // that fall due.
        h.clock.advance(std::chrono::milliseconds(999));
        QCOMPARE(h.hub.reads("pushTestStatus"), 0);
        h.clock.advance(std::chrono::milliseconds(1));
        QCOMPARE(h.hub.reads("pushTestStatus"), 1);
        // This brings the clock to 29999 ms, with reads at seconds 1 to 29. The last millisecond
        // reaches the limit, which ends the run instead of starting a thirtieth read.
        h.clock.advance(std::chrono::milliseconds(28999));
        QCOMPARE(h.hub.reads("pushTestStatus"), 29);
        QVERIFY(!test.done());
        h.clock.advance(std::chrono::milliseconds(1));
        QTRY_VERIFY(test.done());
        QCOMPARE(test.value(), QStringLiteral("Test queued. Delivery has not been confirmed yet. Check again later."));
        QCOMPARE(h.hub.reads("pushTestStatus"), 29);
        // Every call of the run names the same request.
        QCOMPARE(QSet<QString>(h.hub.requestIds.cbegin(), h.hub.requestIds.cend()).size(), 1);
        // Neither the next read nor the limit may leave a timer behind.
        QCOMPARE(h.clock.activeTimerCount(), 0);
    }

    void aSentTestWaitsForTheDeviceWithoutReadingAgain()
    {
        PushHarness h;
        QVERIFY(h.ready);
        // The request is answered with "sending", which keeps the run reading, and the read at one
        // second with "sent", which stops the reads but leaves the limit running.
        h.hub.testReplies = {reply("sending"), reply("sent")};
        const Finished<QString> test = started(h.alerts->testPush());
        QTRY_COMPARE(h.hub.reads("requestPushTest"), 1);
        h.clock.advance(std::chrono::seconds(1));
        QCOMPARE(h.hub.reads("pushTestStatus"), 1);
        // Another account's test, and an inbox notification with the same id, change nothing.
        QVERIFY(h.deliverTest("900", 43));
        QVERIFY(h.deliverTest("900", 42, QStringLiteral("native_inbox")));
        // 1000 + 28999 ms is one millisecond short of the limit, so the run must still be open
        // with its single read.
        h.clock.advance(std::chrono::milliseconds(28999));
        QVERIFY(!test.done());
        QCOMPARE(h.hub.reads("pushTestStatus"), 1);
        h.clock.advance(std::chrono::milliseconds(1));
        QTRY_VERIFY(test.done());
        QCOMPARE(test.value(), QStringLiteral("Test submitted. Look for a notification on this device. Provider "
                                              "acceptance does not confirm delivery."));
    }

    void theTestNotificationEndsASentTest()
    {
        PushHarness h;
        QVERIFY(h.ready);
        h.hub.testReplies = {reply("sent")};
        const Finished<QString> test = started(h.alerts->testPush());
        // A second call during a run joins it: one request goes to the hub, and both callers get
        // the same sentence.
        const Finished<QString> second = started(h.alerts->testPush());
        QTRY_COMPARE(h.hub.reads("requestPushTest"), 1);
        QVERIFY(h.deliverTest("901"));
        // Gives a wrongly accepted 901 the chance to end the run before the check that it has not.
        settlePostedWork();
        QVERIFY(!test.done());
        QVERIFY(h.deliverTest("900"));
        QTRY_VERIFY(test.done() && second.done());
        QCOMPARE(test.value(), received);
        QCOMPARE(second.value(), received);
        QCOMPARE(h.hub.reads("requestPushTest"), 1);
    }

    void signingOutDuringATestEndsIt()
    {
        PushHarness h;
        QVERIFY(h.ready);
        h.hub.testReplies = {reply("pending")};
        const Finished<QString> test = started(h.alerts->testPush());
        QTRY_COMPARE(h.hub.reads("requestPushTest"), 1);
        h.clock.advance(std::chrono::seconds(3));
        const Finished<void> cleared = started(h.alerts->clearAccount());
        QTRY_VERIFY(test.done());
        QCOMPARE(test.value(), accountChanged);
        // Counted after the run has ended, so the five seconds that follow show that no read timer
        // survived the sign-out.
        const int reads = h.hub.reads("pushTestStatus");
        h.clock.advance(std::chrono::seconds(5));
        QCOMPARE(h.hub.reads("pushTestStatus"), reads);
        QTRY_VERIFY(cleared.done());
    }

    void anotherAccountDuringATestEndsIt()
    {
        PushHarness h;
        QVERIFY(h.ready);
        h.hub.holdTestRequest = true;
        h.hub.testReplies = {reply("pending")};
        const Finished<QString> test = started(h.alerts->testPush());
        QTRY_COMPARE(h.hub.reads("requestPushTest"), 1);
        const SavedTabsAccount other{QUrl(platformOrigin), 43, QStringLiteral("Lee")};
        const std::unique_ptr<NativeHubApi> otherApi = AlertsHarness::hubClient(platformOrigin, 43);
        const Finished<void> rebound = started(h.alerts->bindAccount(other, *otherApi));
        QTRY_VERIFY(test.done());
        // The gate is still closed here, so the run ends because of the new account and does not
        // wait for the hub's reply.
        QCOMPARE(test.value(), accountChanged);
        h.hub.testGate.set();
        QTRY_VERIFY(rebound.done());
        // The request that lost the race ends in the background, ignored.
        settlePostedWork();
        // otherApi is declared after the harness and therefore destroyed before it. Clearing the
        // account comes first, while the client it was bound with still exists.
        auto clear = h.alerts->clearAccount();
        Q_UNUSED(clear)
    }

    void aPollNamingAnotherTestIsNotTrusted()
    {
        PushHarness h;
        QVERIFY(h.ready);
        // The second reply has the right request id but test id 901 instead of 900, so the
        // mismatch in the test id alone ends the run.
        h.hub.testReplies = {reply("pending"), reply("pending", QStringLiteral("901"))};
        const Finished<QString> test = started(h.alerts->testPush());
        QTRY_COMPARE(h.hub.reads("requestPushTest"), 1);
        h.clock.advance(std::chrono::seconds(1));
        QTRY_VERIFY(test.done());
        QCOMPARE(test.value(), unverified);
    }

    // Rows pair a final hub status with the sentence shown for it. Plain literals in a QString
    // column are converted by Qt Test.
    void endStatuses_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("failed") << "failed"
                                << "The push service could not accept the test. Check Device alerts and try again later.";
        QTest::newRow("invalid") << "invalid"
                                 << QStringLiteral("This device\u2019s push registration is no longer valid. Open "
                                                   "Device alerts to register again.");
        QTest::newRow("cancelled") << "cancelled"
                                   << "The test was cancelled because this device or account changed. Check Device "
                                      "alerts before trying again.";
        QTest::newRow("expired") << "expired" << "The test expired before delivery was confirmed. Try again later.";
        QTest::newRow("unknown") << "unknown"
                                 << "The push service outcome is unknown. Look for a notification before trying again.";
    }

    void endStatuses()
    {
        QFETCH(QString, status);
        QFETCH(QString, sentence);
        PushHarness h;
        QVERIFY(h.ready);
        // "sending" keeps the run open past the request, so the final status arrives through the
        // read at one second. The run must then end without reaching the limit.
        h.hub.testReplies = {reply("sending"), reply(status)};
        const Finished<QString> test = started(h.alerts->testPush());
        QTRY_COMPARE(h.hub.reads("requestPushTest"), 1);
        h.clock.advance(std::chrono::seconds(1));
        QTRY_VERIFY(test.done());
        QCOMPARE(test.value(), sentence);
        QCOMPARE(h.clock.activeTimerCount(), 0);
    }

    // The number is an index into the failures array in failures(), so rows and array entries have
    // to change together.
    void failures_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("the hub's own sentence") << 0 << "Please wait 60 seconds before testing again.";
        QTest::newRow("sign-in needed") << 1 << "Sign in again before testing push notifications.";
        QTest::newRow("another platform failure")
            << 2 << "Could not confirm the test request. Check your connection before trying again.";
        QTest::newRow("a reply out of shape") << 3 << unverified;
    }

    void failures()
    {
        QFETCH(int, kind);
        QFETCH(QString, sentence);
        PushHarness h;
        QVERIFY(h.ready);
        // Rows 1 and 2 throw the same type. This flag, not the message, selects the sign-in
        // sentence, and neither exception's own text is shown.
        LiveMapExceptionDetails signIn;
        signIn.needsSignIn = true;
        const std::exception_ptr failures[] = {
            std::make_exception_ptr(NativePushTestException(QStringLiteral("Please wait 60 seconds before testing again."), 60)),
            std::make_exception_ptr(LiveMapException(QStringLiteral("Your session has expired. Sign in again."), signIn)),
            std::make_exception_ptr(LiveMapException(QStringLiteral("Map request timed out. Try again."))),
            std::make_exception_ptr(LiveMapFormatError(QStringLiteral("The push test does not match this request."))),
        };
        // The request itself fails, so the run ends without the clock being moved. Only the text
        // of NativePushTestException reaches the user as it stands.
        h.hub.testFailure = failures[kind];
        const Finished<QString> test = started(h.alerts->testPush());
        QTRY_VERIFY(test.done());
        QCOMPARE(test.value(), sentence);
    }
};

} // namespace vantorel::testing

namespace vantorel {
// The test class is defined in this source file, so callers get it as a plain QObject that they
// own.
std::unique_ptr<QObject> makeDeviceAlertPushTestTest()
{
    return std::make_unique<testing::DeviceAlertPushTestTest>();
}
} // namespace vantorel

#include "test_device_alert_push_test.moc"
