#include "auth/test_support.h"
#include "config.h"
#include "live_map/task_runner.h"
#include "prestart/reachability.h"
#include "support/core/fake_clock.h"
#include "support/sim/simulator_fixture.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTest>

using namespace vantorel;
using namespace vantorel::testing;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(vantorel::Reachable)

namespace {

QByteArray rawHead(int status, const QByteArray& location)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
    if (!location.isEmpty())
        head += "Location: " + location + "\r\n";
    return head + "Content-Length: 0\r\nConnection: close\r\n\r\n";
}

} // namespace

/// The platform probe over a real connection to the simulator.
class TestReachability : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_sim = std::make_unique<SimulatorFixture>();
        m_sim->useAsAppPlatform();
    }
    void cleanup() { m_sim->control().clearFaults(); }
    void cleanupTestCase()
    {
        m_sim.reset();
        VantorelConfig::overrideForTesting(std::nullopt);
    }

    void answers_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<Reachable>("answer");
        const QByteArray origin = m_sim->origin().toUtf8();
        QTest::newRow("the platform's own page") << QByteArray() << Reachable::yes;
        QTest::newRow("a redirect on the platform") << rawHead(302, "/login/") << Reachable::yes;
        QTest::newRow("a redirect to the platform's full address")
            << rawHead(302, origin + "/login/") << Reachable::yes;
        QTest::newRow("a redirect to another host")
            << rawHead(302, "https://portal.example/") << Reachable::captivePortal;
        QTest::newRow("a redirect to the platform host over http")
            << rawHead(302, QByteArray(origin).replace("https:", "http:") + "/") << Reachable::captivePortal;
        QTest::newRow("a server error") << rawHead(500, {}) << Reachable::yes;
    }

    void answers()
    {
        QFETCH(QByteArray, reply);
        QFETCH(Reachable, answer);
        if (!reply.isEmpty())
            m_sim->control().answerRaw(QStringLiteral("/"), reply);
        QNetworkAccessManager network;
        Reachability reachability(Reachability::platformProbe(network, Clock::system()), Clock::system());
        QCOMPARE(finish(reachability.check(true)), answer);
    }

    void noReplyIsNo()
    {
        // Twice: the HTTP stack sends a GET once more when a connection breaks before any reply.
        m_sim->control().dropBeforeReply(QStringLiteral("/"), 2);
        QNetworkAccessManager network;
        Reachability reachability(Reachability::platformProbe(network, Clock::system()), Clock::system());
        QCOMPARE(finish(reachability.check(true)), Reachable::no);
    }

    void aClosedPortIsNo()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        VantorelConfig::overrideForTesting(QStringLiteral("127.0.0.1:%1").arg(port),
                                           QList<QSslCertificate>{m_sim->caCertificate()});
        const auto restore = qScopeGuard([this] { m_sim->useAsAppPlatform(); });
        QNetworkAccessManager network;
        Reachability reachability(Reachability::platformProbe(network, Clock::system()), Clock::system());
        QCOMPARE(finish(reachability.check(true)), Reachable::no);
    }

    void aSilentPlatformIsNoAfterTenSecondsOnTheProbesClock()
    {
        FakeClock clock;
        const int before = m_sim->control().requestCount(QStringLiteral("/"));
        m_sim->control().delayEndpoint(QStringLiteral("/"), 3600 * 1000);
        QNetworkAccessManager network;
        Reachability reachability(Reachability::platformProbe(network, clock), clock);
        auto check = start(reachability.check(true));
        QVERIFY(waitUntil([&] { return m_sim->control().requestCount(QStringLiteral("/")) > before; }));
        clock.advance(9999ms);
        QVERIFY(!check.isDone());
        clock.advance(1ms);
        // Promptly: a time-out of the HTTP stack would come only after ten real seconds.
        QCOMPARE(check.get(2000), Reachable::no);
    }

private:
    std::unique_ptr<SimulatorFixture> m_sim;
};

QTEST_GUILESS_MAIN(TestReachability)
#include "tst_reachability.moc"
