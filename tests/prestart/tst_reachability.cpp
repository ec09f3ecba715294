/*
 * Checks two halves of Reachability: what the platform probe makes of HTTP answers that arrive
 * over a real connection, and how long an answer is kept before the probe runs again. The first
 * tests send the real probe through a QNetworkAccessManager and shape the answer with faults set
 * on the simulator's probed path. The last two put a counting coroutine in the probe's place, so
 * they need no network. One simulator serves the whole class, and its faults are cleared after
 * each test.
 */
#include "auth/test_support.h"
#include "config.h"
#include "live_map/task_runner.h"
#include "prestart/api/reachability.h"
#include "support/core/fake_clock.h"
#include "support/sim/simulator_fixture.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTest>

using namespace vantorel;
using namespace vantorel::testing;
using namespace std::chrono_literals;

// Lets Reachable be a column of test data. The macro has to stand at global scope, before the
// first use of the type as a column.
Q_DECLARE_METATYPE(vantorel::Reachable)

namespace {

const QString probedPath = QStringLiteral("/api/v1/prestart/sync/");

// Content-Length is taken from the body itself, so the client knows where the reply ends:
// rawReply(403) announces 0 bytes and rawReply(200, "abc") announces 3.
QByteArray rawReply(int status, const QByteArray& body = {})
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: text/html\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

} // namespace

/// The platform probe over a real connection to the simulator, and how long its answer holds.
class TestReachability : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_sim = std::make_unique<SimulatorFixture>();
        m_sim->useAsAppPlatform();
    }
    // Runs after each data row too, so a raw answer or a delay set by one row does not reach the
    // next.
    void cleanup() { m_sim->control().clearFaults(); }
    void cleanupTestCase()
    {
        m_sim.reset();
        VantorelConfig::overrideForTesting(std::nullopt);
    }

    void thePlatformRefusesTheProbeWithoutCredentials()
    {
        QNetworkAccessManager network;
        Reachability reachability(Reachability::platformProbe(network, Clock::system()), Clock::system());
        const ReachabilityResult answer = finish(reachability.check(true));
        // No fault is set here, so the simulator's own endpoint answers, and its answer counts as
        // reachable without any message.
        QCOMPARE(answer, (ReachabilityResult{Reachable::yes, std::nullopt}));
        const sim::SimRequest seen = m_sim->control().lastRequest(probedPath);
        QCOMPARE(seen.method, QByteArray("GET"));
        QCOMPARE(seen.header("accept"), QByteArray("application/json"));
        QVERIFY(!seen.hasHeader("authorization"));
        QVERIFY(!seen.hasHeader("cookie"));
    }

    void answers_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Reachable>("reachable");
        QTest::addColumn<QString>("message");
        // The one status in this table that means the platform itself answered. A 200 to a request
        // without credentials is taken as somebody else's page.
        QTest::newRow("403") << rawReply(403) << Reachable::yes << QString();
        QTest::newRow("a portal's page") << rawReply(200, "<html>Sign in to the hotel wifi</html>")
                                         << Reachable::captivePortal
                                         << QStringLiteral("Unexpected 200 from the probe endpoint.");
        // The reply carries no Location header, so there is nothing to follow and the 302 itself
        // is judged.
        QTest::newRow("a portal's redirect")
            << rawReply(302) << Reachable::captivePortal << QStringLiteral("Unexpected 302 from the probe endpoint.");
        QTest::newRow("a server error") << rawReply(500) << Reachable::captivePortal
                                        << QStringLiteral("Unexpected 500 from the probe endpoint.");
        // 262144 bytes of body give the same verdict and message as the short page above: the size
        // must not turn a portal into a failed connection.
        QTest::newRow("a portal's page too large to read")
            << rawReply(200, QByteArray(256 * 1024, 'x')) << Reachable::captivePortal
            << QStringLiteral("Unexpected 200 from the probe endpoint.");
    }

    void answers()
    {
        QFETCH(QByteArray, reply);
        QFETCH(Reachable, reachable);
        QFETCH(QString, message);
        m_sim->control().answerRaw(probedPath, reply);
        QNetworkAccessManager network;
        Reachability reachability(Reachability::platformProbe(network, Clock::system()), Clock::system());
        const ReachabilityResult answer = finish(reachability.check(true));
        QCOMPARE(answer.reachable, reachable);
        // A missing message compares as an empty one, which is what the 403 row expects.
        QCOMPARE(answer.message.value_or(QString()), message);
    }

    void aClosedPortIsNo()
    {
        // Listening without naming a port lets the system pick a free one. Closing the server
        // again leaves a port number with no listener behind it.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        VantorelConfig::overrideForTesting(QStringLiteral("127.0.0.1:%1").arg(port),
                                           QList<QSslCertificate>{m_sim->caCertificate()});
        // A failed QCOMPARE returns from the function at once, so the guard is what points the app
        // back at the simulator for the tests that follow.
        const auto restore = qScopeGuard([this] { m_sim->useAsAppPlatform(); });
        QNetworkAccessManager network;
        Reachability reachability(Reachability::platformProbe(network, Clock::system()), Clock::system());
        const ReachabilityResult answer = finish(reachability.check(true));
        QCOMPARE(answer.reachable, Reachable::no);
        QVERIFY(answer.message && !answer.message->isEmpty());
    }

    void aSilentPlatformIsNoAfterFiveSecondsOnTheProbesClock()
    {
        FakeClock clock;
        // Earlier tests have asked for the same path, so only a count above this one shows that
        // this test's request has arrived.
        const int before = m_sim->control().requestCount(probedPath);
        // An hour of real time, so the answer can only come from the probe's own time limit.
        m_sim->control().delayEndpoint(probedPath, 3600 * 1000);
        QNetworkAccessManager network;
        Reachability reachability(Reachability::platformProbe(network, clock), clock);
        auto check = start(reachability.check(true));
        // The clock stands still until the request has arrived, so the probe is under way when its
        // five seconds are counted.
        QVERIFY(waitUntil([&] { return m_sim->control().requestCount(probedPath) > before; }));
        clock.advance(4999ms);
        QVERIFY(!check.isDone());
        // 4999 ms plus this one make exactly 5000 ms, which pins the limit to the millisecond.
        clock.advance(1ms);
        QCOMPARE(check.get(2000).reachable, Reachable::no);
    }

    void anAnswerHoldsForThirtySeconds_data()
    {
        QTest::addColumn<qint64>("laterMs");
        QTest::addColumn<bool>("probesAgain");
        QTest::newRow("29 s later") << qint64(29000) << false;
        QTest::newRow("just under 30 s") << qint64(29999) << false;
        // The limit itself is already too old: 29999 ms after the first check the answer is kept,
        // at 30000 ms the probe runs again.
        QTest::newRow("30 s later") << qint64(30000) << true;
        // A check dated a minute before the kept answer still uses it, so a clock set back does
        // not cause a probe.
        QTest::newRow("an earlier time") << qint64(-60000) << false;
    }

    void anAnswerHoldsForThirtySeconds()
    {
        QFETCH(qint64, laterMs);
        QFETCH(bool, probesAgain);
        FakeClock clock;
        int probes = 0;
        Reachability reachability(
            [&probes]() -> QCoro::Task<ReachabilityResult> {
                ++probes;
                // The first probe says yes and later ones no, so the second verdict also shows
                // whether it was kept or asked for anew.
                co_return ReachabilityResult{probes == 1 ? Reachable::yes : Reachable::no, std::nullopt};
            },
            clock);
        const QDateTime first = QDateTime::fromMSecsSinceEpoch(1'750'000'000'000, Qt::UTC);
        QCOMPARE(finish(reachability.check(false, first)).reachable, Reachable::yes);
        const ReachabilityResult second = finish(reachability.check(false, first.addMSecs(laterMs)));
        QCOMPARE(probes, probesAgain ? 2 : 1);
        QCOMPARE(second.reachable, probesAgain ? Reachable::no : Reachable::yes);
    }

    // The clock never moves here, so age plays no part. The count goes to 1 on the first check,
    // stays there on the second, and reaches 2 when forced and 3 after invalidate().
    void forcedAndInvalidatedChecksProbe()
    {
        FakeClock clock;
        int probes = 0;
        Reachability reachability(
            [&probes]() -> QCoro::Task<ReachabilityResult> {
                ++probes;
                co_return ReachabilityResult{Reachable::yes, std::nullopt};
            },
            clock);
        finish(reachability.check());
        finish(reachability.check());
        QCOMPARE(probes, 1);
        finish(reachability.check(true));
        QCOMPARE(probes, 2);
        reachability.invalidate();
        finish(reachability.check());
        QCOMPARE(probes, 3);
        // The forced answer was kept too: an unforced check right after it asks nothing.
        finish(reachability.check());
        QCOMPARE(probes, 3);
    }

private:
    std::unique_ptr<SimulatorFixture> m_sim;
};

QTEST_GUILESS_MAIN(TestReachability)
#include "tst_reachability.moc"
