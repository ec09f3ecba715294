/*
 * Checks how claims on a lit display are merged into as few host calls as possible, and what is
 * left after a call fails. HeldHost records each on or off call and answers it as the test
 * decides, at once or only when released. The arbiter sits between the claims and that host, so
 * the list of calls shows what it really sent, while claimed(), awake() and undetermined() show
 * what it believes. The failure tests set the next answer just before the call that should meet
 * it.
 */
#include "map_tools_tests.h"

#include "live_map/task_runner.h"
#include "support/settle_posted_work.h"

#include "held_answers.h"
#include "live_map/tools/map_keep_awake.h"

#include <QTest>

namespace vantorel {

namespace {

// How a host call ends: ok completes it, while refuse and missing throw two different exceptions,
// which the arbiter treats differently.
enum class HostAnswer {
    ok,
    refuse,
    missing
};

/// A host whose calls the test answers one by one, in order.
class HeldHost final : public MapKeepAwakeHost, public testing::HeldAnswers<HostAnswer>
{
public:
    using Answer = HostAnswer;

    QList<bool> calls;

    QCoro::Task<> setAwake(bool awake) override
    {
        // Recorded before the answer is awaited, so a call that is still held already counts as
        // sent.
        calls.append(awake);
        const Answer answer = co_await next();
        if (answer == Answer::refuse)
            throw MapKeepAwakePlatformError(QStringLiteral("The session refused to inhibit the screen saver."));
        if (answer == Answer::missing)
            throw MapKeepAwakeUnavailable();
    }
};

// Only the addresses matter: each variable is a separate object, so its address serves as a
// distinct claim owner.
const char first = 0, second = 0, third = 0;

} // namespace

class MapKeepAwakeTest : public QObject
{
    Q_OBJECT

private slots:
    // The host hears only about the first claim and the last release. The second claim and the
    // first release change who holds the display, not whether it is held.
    void lastReleaseSendsOffOnce()
    {
        HeldHost host;
        MapKeepAwake arbiter(host);
        testing::run(arbiter.setClaim(&first, true));
        testing::run(arbiter.setClaim(&second, true));
        QCOMPARE(host.calls, QList<bool>{true});
        testing::run(arbiter.release(&first));
        QCOMPARE(host.calls, QList<bool>{true});
        testing::run(arbiter.release(&second));
        QCOMPARE(host.calls, (QList<bool>{true, false}));
        QVERIFY(!arbiter.awake());
    }

    // Changes made while a call is in flight must not queue up as calls of their own. When the
    // call is answered, the arbiter compares the state it sent with the state wanted by then, and
    // sends at most one more.
    void quickChangesDuringACallCostOneMore()
    {
        HeldHost host;
        host.hold = true;
        MapKeepAwake arbiter(host);
        auto a = testing::start(arbiter.setClaim(&first, true));
        // The first call must have reached the host before the next changes start; otherwise they
        // would not fall within a call.
        QVERIFY(testing::waitUntil([&] { return host.waiting() == 1; }));
        auto b = testing::start(arbiter.release(&first));
        auto c = testing::start(arbiter.setClaim(&second, true));
        auto d = testing::start(arbiter.setClaim(&third, true));
        host.releaseOne();
        testing::settlePostedWork();
        // on was sent and is still wanted: nothing more to send.
        a.get();
        b.get();
        c.get();
        d.get();
        QCOMPARE(host.calls, QList<bool>{true});
        testing::run(arbiter.release(&third));
        QCOMPARE(host.calls, QList<bool>{true});
        // The second owner was the last one left, so this release is the first change that really
        // needs an off call.
        auto e = testing::start(arbiter.release(&second));
        QVERIFY(testing::waitUntil([&] { return host.waiting() == 1; }));
        // Three changes while off is being sent: one more call, for the state wanted last.
        auto f = testing::start(arbiter.setClaim(&second, true));
        auto g = testing::start(arbiter.release(&second));
        auto h = testing::start(arbiter.setClaim(&first, true));
        host.releaseOne();
        // The off call was answered while a claim was wanted again, so the on call now waits in
        // its turn and needs a release of its own.
        QVERIFY(testing::waitUntil([&] { return host.waiting() == 1; }));
        host.releaseOne();
        e.get();
        f.get();
        g.get();
        h.get();
        QCOMPARE(host.calls, (QList<bool>{true, false, true}));
        QVERIFY(arbiter.awake());
        QVERIFY(arbiter.claimed(&first) && !arbiter.claimed(&second));
    }

    // A missing handler means that nothing was switched. The claim is dropped and the state stays
    // certain, yet the next claim calls the host again instead of remembering the failure.
    void missingHandlerLeavesNoClaimAndTriesAgain()
    {
        HeldHost host;
        host.answers = {HeldHost::Answer::missing};
        MapKeepAwake arbiter(host);
        testing::failureOf<MapKeepAwakeUnavailable>(arbiter.setClaim(&first, true));
        QVERIFY(!arbiter.claimed(&first));
        QVERIFY(!arbiter.undetermined());
        testing::run(arbiter.setClaim(&first, true));
        QCOMPARE(host.calls, (QList<bool>{true, true}));
        QVERIFY(arbiter.awake());
    }

    // A claim withdrawn through setClaim() comes back when the host refuses, unlike one given up
    // through release(). The refusal also leaves the host's state in doubt.
    void refusedClaimGoesBackToTheConfirmedState()
    {
        HeldHost host;
        MapKeepAwake arbiter(host);
        testing::run(arbiter.setClaim(&first, true));
        host.answers = {HeldHost::Answer::refuse};
        const auto refused = testing::failureOf<MapKeepAwakePlatformError>(arbiter.setClaim(&first, false));
        QCOMPARE(keepAwakeFailureMessage(std::make_exception_ptr(refused)),
                 QStringLiteral("The session refused to inhibit the screen saver."));
        QVERIFY(arbiter.claimed(&first));
        QVERIFY(arbiter.undetermined());
    }

    // release() gives the claim up even if the host refuses, since its owner may be gone. The
    // doubt is remembered instead, and resynchronise() repeats the off call until it succeeds.
    void failedReleaseIsSentAgainOnTheNextStateChange()
    {
        HeldHost host;
        MapKeepAwake arbiter(host);
        testing::run(arbiter.setClaim(&first, true));
        host.answers = {HeldHost::Answer::refuse};
        testing::failureOf<MapKeepAwakePlatformError>(arbiter.release(&first));
        // Nobody claims the display any more, yet the host may still hold it awake.
        QVERIFY(!arbiter.claimed(&first));
        QVERIFY(arbiter.undetermined());
        QCOMPARE(host.calls, (QList<bool>{true, false}));
        testing::run(arbiter.resynchronise());
        QCOMPARE(host.calls, (QList<bool>{true, false, false}));
        QVERIFY(!arbiter.undetermined() && !arbiter.awake());
        // In line now: another state change sends nothing.
        testing::run(arbiter.resynchronise());
        QCOMPARE(host.calls.size(), 3);
    }

    // The last confirmed state is on, but the failed off call may have taken effect all the same.
    // A new claim must therefore send on again rather than rely on the old confirmation.
    void aClaimAfterAFailedReleaseIsSentEvenWhenTheHostHadIt()
    {
        HeldHost host;
        MapKeepAwake arbiter(host);
        testing::run(arbiter.setClaim(&first, true));
        host.answers = {HeldHost::Answer::refuse};
        testing::failureOf<MapKeepAwakePlatformError>(arbiter.release(&first));
        testing::run(arbiter.setClaim(&second, true));
        QCOMPARE(host.calls, (QList<bool>{true, false, true}));
        QVERIFY(arbiter.awake());
    }
};

// Returns the test as a QObject, since its class is visible only in this source file.
std::unique_ptr<QObject> makeMapKeepAwakeTest()
{
    return std::make_unique<MapKeepAwakeTest>();
}

} // namespace vantorel

#include "test_map_keep_awake.moc"
