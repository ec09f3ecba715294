#include "map_tools_tests.h"

#include "live_map/task_runner.h"
#include "support/settle_posted_work.h"
#include "support/sim/simulator_fixture.h"

#include "live_map/canvas/map_tile_client.h"
#include "sim/routes.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpSocket>
#include <QTest>

namespace vantorel {

using testing::SimulatorFixture;

namespace {

// A tile over the demo's city. This binary has no GUI, so the simulator is never asked to draw
// one: every request for it meets a fault that answers instead.
const QString tilePath = QStringLiteral("/styles/v1/mapbox/outdoors-v12/tiles/512/14/15157/9495");
// Column 9 does not exist at zoom 3: answered 404 without drawing.
const QString missingTilePath = QStringLiteral("/styles/v1/mapbox/outdoors-v12/tiles/512/3/9/4");

// Keeps the last reply it made, so a test can wait for its head to arrive.
class WatchedNetwork : public QNetworkAccessManager
{
public:
    QPointer<QNetworkReply> last;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, data);
        last = reply;
        return reply;
    }
};

} // namespace

// The tile client under the map's tile providers, over real TLS to the simulator.
class MapTileClientTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_fixture;
    WatchedNetwork m_network;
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
    void cleanupTestCase()
    {
        // No connection of this binary outlives the simulator it talks to.
        m_network.clearConnectionCache();
        m_fixture.reset();
    }

    void answersAreReturnedAndFailuresTold_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("a missing tile") << missingTilePath << 0 << 404 << QStringList{"Tile HTTP 404"};
        QTest::newRow("a failing platform") << tilePath << 500 << 500 << QStringList{"Tile HTTP 500"};
        QTest::newRow("a refused request") << tilePath << 400 << 400 << QStringList{"Tile HTTP 400"};
        QTest::newRow("a proxy sign-in asked") << tilePath << 407 << 407 << QStringList{"Tile HTTP 407"};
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
        QVERIFY(!reply.body.isEmpty());
        QCOMPARE(failures, told);
    }

    void incompleteAnswersFailAndAreTold_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a body cut short after its head") << QStringLiteral("cut");
        QTest::newRow("a connection closed before any byte") << QStringLiteral("closed");
        QTest::newRow("a host that refuses the connection") << QStringLiteral("refused");
    }

    // A tile without its whole body must never pass for a loaded one: the provider would keep
    // it in the tile cache.
    void incompleteAnswersFailAndAreTold()
    {
        QFETCH(QString, kind);
        QUrl url = tileUrl();
        // Bound but not listening, and not shared: nothing else can answer on that port.
        QTcpSocket holder;
        if (kind == u"cut") {
            m_fixture->control().answerRaw(tilePath,
                                           "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 4096\r\n"
                                           "Connection: close\r\n\r\n"
                                               + QByteArray(100, 'x'));
        } else if (kind == u"closed") {
            // Every time: the network manager sends a GET again once when no byte came back.
            url = tileUrl(missingTilePath);
            m_fixture->control().dropBeforeReply(missingTilePath, -1);
        } else {
            QVERIFY(holder.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress));
            url.setPort(holder.localPort());
        }
        QStringList failures;
        MapTileClient client(m_network, [&failures](const QString& message) { failures << message; });
        const TileLoadError error = testing::failureOf<TileLoadError>(client.get(url, referer()));
        QVERIFY(!error.aborted());
        QCOMPARE(failures.size(), 1);
        // What is told carries no address, so the token in the query cannot reach a log.
        QVERIFY2(!failures.first().contains(m_token), qPrintable(failures.first()));
        QVERIFY2(!QString::fromUtf8(error.what()).contains(m_token), error.what());
    }

    void anAbortedTileTellsNothing_data()
    {
        QTest::addColumn<bool>("headArrived");
        QTest::newRow("aborted before the head") << false;
        QTest::newRow("aborted after the head, in the body") << true;
    }

    void anAbortedTileTellsNothing()
    {
        QFETCH(bool, headArrived);
        QString path = missingTilePath;
        if (headArrived) {
            // The head at once, then a kilobyte a minute.
            path = tilePath;
            m_fixture->control().run([&](sim::PlatformSimulator& s) {
                sim::FaultRule rule;
                rule.kind = sim::FaultRule::Kind::Trickle;
                rule.path = tilePath;
                rule.status = 200;
                rule.delayMs = 60000;
                rule.raw = QByteArray(64 * 1024, 'x');
                s.faults().add(rule);
            });
        } else {
            // Half of a short reply: the head never ends.
            m_fixture->control().stallReply(missingTilePath);
        }
        QStringList failures;
        MapTileClient client(m_network, [&failures](const QString& message) { failures << message; });
        auto pending = testing::start(client.get(tileUrl(path), referer()));
        QVERIFY(testing::waitUntil([&] { return m_fixture->control().requestCount(path) > 0; }));
        if (headArrived) {
            QVERIFY(testing::waitUntil([&] {
                return m_network.last
                    && m_network.last->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
            }));
        }
        QVERIFY(testing::waitUntil([&] { return !m_network.last.isNull(); }));
        const QPointer<QNetworkReply> reply = m_network.last;
        client.close();
        // Gone with its abort: nothing the network thread had sent it is read after the abort.
        QVERIFY(reply.isNull());
        const TileLoadError error = pending.failure<TileLoadError>();
        QVERIFY(error.aborted());
        testing::settlePostedWork();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u',')));
        // A closed client sends nothing more.
        const int asked = m_fixture->control().requestCount(path);
        QVERIFY(testing::failureOf<TileLoadError>(client.get(tileUrl(path), referer())).aborted());
        QCOMPARE(m_fixture->control().requestCount(path), asked);
        QVERIFY(failures.isEmpty());
    }
};

std::unique_ptr<QObject> makeMapTileClientTest()
{
    return std::make_unique<MapTileClientTest>();
}

} // namespace vantorel

#include "test_map_tile_client.moc"
