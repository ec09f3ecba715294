#include "map_tools_tests.h"

#include "live_map/task_runner.h"
#include "support/settle_posted_work.h"
#include "support/sim/simulator_fixture.h"

#include "live_map/canvas/map_tile_client.h"
#include "sim/routes.h"

#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTest>

namespace vantorel {

using testing::SimulatorFixture;

namespace {

// A tile over the demo's city; these tests never have it drawn (this binary has no GUI).
const QString tilePath = QStringLiteral("/styles/v1/mapbox/outdoors-v12/tiles/512/14/15157/9495");

} // namespace

// The tile client under the map's tile providers, over real TLS to the simulator.
class MapTileClientTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_fixture;
    QNetworkAccessManager m_network;
    QString m_token;

    QUrl tileUrl(const QString& path = tilePath) const
    {
        return QUrl(m_fixture->origin() + path + QStringLiteral("?access_token=") + m_token);
    }
    QHash<QString, QString> referer() const
    {
        return {{QStringLiteral("Referer"), m_fixture->origin() + QStringLiteral("/map/")}};
    }

private slots:
    void initTestCase()
    {
        m_fixture = std::make_unique<SimulatorFixture>();
        m_fixture->useAsAppPlatform();
        m_token = sim::mapboxToken(SimulatorFixture::testOptions().seed);
    }
    void cleanup() { m_fixture->control().clearFaults(); }

    void answersAreReturnedAndFailuresTold_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("told");
        // Column 9 does not exist at zoom 3.
        QTest::newRow("a missing tile") << QStringLiteral("/styles/v1/mapbox/outdoors-v12/tiles/512/3/9/4") << 0 << 404
                                        << QStringList{"Tile HTTP 404"};
        QTest::newRow("a failing platform") << tilePath << 500 << 500 << QStringList{"Tile HTTP 500"};
    }

    void answersAreReturnedAndFailuresTold()
    {
        QFETCH(QString, path);
        QFETCH(int, fault);
        QFETCH(int, status);
        QFETCH(QStringList, told);
        if (fault)
            m_fixture->control().failEndpoint(path, fault);
        QStringList failures;
        MapTileClient client(m_network, [&failures](const QString& message) { failures << message; });
        const TileHttpClient::Reply reply = testing::run(client.get(tileUrl(path), referer()));
        QCOMPARE(reply.status, status);
        QCOMPARE(failures, told);
    }

    void anAbortedTileTellsNothing()
    {
        m_fixture->control().stallReply(tilePath);
        QStringList failures;
        MapTileClient client(m_network, [&failures](const QString& message) { failures << message; });
        auto pending = testing::start(client.get(tileUrl(), referer()));
        QVERIFY(testing::waitUntil([&] { return m_fixture->control().requestCount(tilePath) > 0; }));
        client.close();
        const TileLoadError error = pending.failure<TileLoadError>();
        QVERIFY(error.aborted());
        testing::settlePostedWork();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u',')));
        // A closed client sends nothing more.
        const int asked = m_fixture->control().requestCount(tilePath);
        QVERIFY(testing::failureOf<TileLoadError>(client.get(tileUrl(), referer())).aborted());
        QCOMPARE(m_fixture->control().requestCount(tilePath), asked);
        QVERIFY(failures.isEmpty());
    }

    void anUnreachableHostIsTold()
    {
        // A port that was just free: nothing answers there.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        QStringList failures;
        MapTileClient client(m_network, [&failures](const QString& message) { failures << message; });
        const QUrl url(QStringLiteral("https://127.0.0.1:%1%2?access_token=%3").arg(port).arg(tilePath, m_token));
        const TileLoadError error = testing::failureOf<TileLoadError>(client.get(url, {}));
        QVERIFY(!error.aborted());
        QCOMPARE(failures.size(), 1);
        // What is told carries no address, so the token in the query cannot reach a log.
        QVERIFY2(!failures.first().contains(m_token), qPrintable(failures.first()));
    }
};

std::unique_ptr<QObject> makeMapTileClientTest()
{
    return std::make_unique<MapTileClientTest>();
}

} // namespace vantorel

#include "test_map_tile_client.moc"
