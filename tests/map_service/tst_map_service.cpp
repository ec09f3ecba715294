/*
 * Sends requests through a real client to a simulated map service over sockets and checks which
 * replies come back as a JSON object and which as an empty optional. The simulator is started once
 * for the class, while each test builds its own client and scripts the coming replies through
 * control(). cleanup() clears those scripts, so an unused one can't reach the next test. Tests
 * that count requests compare with a count taken beforehand, and time limits run on a fake clock
 * that a test moves by hand.
 */
#include "live_map/map_service/map_service_client.h"
#include "live_map/map_service/map_service_origin.h"
#include "live_map/task_runner.h"
#include "sim/routes.h"
#include "support/core/fake_clock.h"
#include "support/saved_setting.h"
#include "support/settle_posted_work.h"
#include "support/sim/simulator_fixture.h"

#include <QNetworkAccessManager>
#include <QTest>

#include <memory>
#include <optional>

namespace vantorel {

using namespace testing;

namespace {

const QString reverse = QStringLiteral("/search/geocode/v6/reverse");
// Only the redirect row names this path, so a rise in its count means that the client followed the
// redirect.
const QString elsewhere = QStringLiteral("/search/geocode/v6/forward");

// The token is left out here because the client adds it to the query itself, as theRequest()
// checks.
QUrlQuery reverseQuery()
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("longitude"), QStringLiteral("153.02"));
    query.addQueryItem(QStringLiteral("latitude"), QStringLiteral("-27.5"));
    query.addQueryItem(QStringLiteral("types"), QStringLiteral("address"));
    query.addQueryItem(QStringLiteral("limit"), QStringLiteral("1"));
    return query;
}

// Builds the whole reply by hand so that a test controls its status, type and length. `extra` must
// hold complete header lines, each ending in \r\n, because Content-Length follows it directly. The
// length is counted from the body: "[]" gives 2.
QByteArray rawAnswer(int status, const QByteArray& type, const QByteArray& body, const QByteArray& extra = {})
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Answer\r\nContent-Type: " + type + "\r\n" + extra
        + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

/// A JSON object of exactly `size` bytes.
QByteArray objectOfSize(qsizetype size)
{
    // The opening takes 8 bytes and the closing 2, so a size of 1,048,576 gets 1,048,566 letters
    // between them. `size` must be at least 10 for the result to have that length.
    const QByteArray open = "{\"pad\":\"";
    const QByteArray close = "\"}";
    return open + QByteArray(size - open.size() - close.size(), 'a') + close;
}

} // namespace

/// The map service's one client against the simulator's map service over real sockets.
class MapServiceClientTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_fixture;
    // Shared by the clients of all tests and never set back, so a test can rely on how far it
    // advances the clock but not on its reading.
    FakeClock m_clock;
    QString m_token;

    sim::SimControl& control() { return m_fixture->control(); }
    int asked(const QString& path = reverse) { return control().requestCount(path); }
    // A network passed in stays the caller's, which may destroy it while the client lives.
    std::unique_ptr<MapServiceClient> client(QNetworkAccessManager* network = nullptr)
    {
        return std::make_unique<MapServiceClient>(m_clock, QUrl(m_fixture->origin()), network);
    }

private slots:
    void initTestCase()
    {
        m_fixture = std::make_unique<SimulatorFixture>();
        m_fixture->useAsAppPlatform();
        m_token = sim::mapboxToken(SimulatorFixture::testOptions().seed);
    }
    // Qt Test calls this after each data row too, so one row's raw answer is gone before the next
    // row starts.
    void cleanup() { control().clearFaults(); }

    void theRequest()
    {
        const auto service = client();
        const std::optional<Json> answer = run(service->get(reverse, reverseQuery(), m_token));
        QVERIFY(answer);
        const Json& features = answer->at("features");
        QCOMPARE(features.size(), std::size_t(1));
        QVERIFY(QString::fromStdString(features[0]["properties"]["full_address"].get<std::string>())
                    .endsWith(QStringLiteral("Brisbane QLD 4000, Australia")));
        // The simulator's record shows what the client added on its own, the token and the accept
        // header, next to the query it was given.
        const sim::SimRequest sent = control().lastRequest(reverse);
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("access_token"), QUrl::FullyDecoded), m_token);
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("latitude")), QStringLiteral("-27.5"));
        QCOMPARE(sent.header("accept"), QByteArray("application/json"));
    }

    void answers_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<bool>("kept");
        const QByteArray json = "application/json";
        QTest::newRow("an object") << rawAnswer(200, json, R"({"features": []})") << true;
        // This row and the next stand on both sides of the limit: 1,048,576 bytes are kept and
        // 1,048,577 are refused. Only the body counts, since the headers come on top.
        QTest::newRow("exactly the body limit") << rawAnswer(200, json, objectOfSize(1'048'576)) << true;
        QTest::newRow("a byte over the body limit") << rawAnswer(200, json, objectOfSize(1'048'577)) << false;
        QTest::newRow("a refused status") << rawAnswer(503, json, R"({"message": "busy"})") << false;
        // The body is the one kept in the first row, so the status alone decides: 201 is refused
        // although it means success.
        QTest::newRow("another success status") << rawAnswer(201, json, R"({"features": []})") << false;
        QTest::newRow("a body that is no JSON") << rawAnswer(200, "text/html", "<p>maintenance</p>") << false;
        // Valid JSON is not enough; a list or a plain text at the top level is refused as well.
        QTest::newRow("a JSON list") << rawAnswer(200, json, "[]") << false;
        QTest::newRow("a JSON text") << rawAnswer(200, json, R"("features")") << false;
        QTest::newRow("a redirect is not followed")
            << rawAnswer(302, json, "{}", "Location: " + elsewhere.toLatin1() + "\r\n") << false;
    }

    void answers()
    {
        QFETCH(QByteArray, raw);
        QFETCH(bool, kept);
        control().answerRaw(reverse, raw);
        const int before = asked(elsewhere);
        const auto service = client();
        const std::optional<Json> answer = run(service->get(reverse, reverseQuery(), m_token));
        QCOMPARE(answer.has_value(), kept);
        if (kept)
            QVERIFY(answer->is_object());
        // Posted work runs before the count is read, so a request sent on after the answer would
        // still be noticed.
        settlePostedWork();
        QCOMPARE(asked(elsewhere), before);
    }

    void aConnectionCutShortGivesNothing()
    {
        control().dropConnection(reverse);
        const auto service = client();
        QVERIFY(!run(service->get(reverse, reverseQuery(), m_token)));
    }

    // Only a token of the public form leaves the app.
    void otherTokensAreNeverSent_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("none") << QString();
        QTest::newRow("a secret token") << QStringLiteral("sk.eyJ1IjoidmFudG9yZWwifQ.secret");
        QTest::newRow("nothing after the dot") << QStringLiteral("pk.");
        // In Perl-style patterns `$` also matches before a final line feed, so a check ending in
        // it would let this token through.
        QTest::newRow("a line feed after it") << QStringLiteral("pk.abc\n");
        // These characters belong to standard Base64, not to its URL-safe form.
        QTest::newRow("characters outside the form") << QStringLiteral("pk.abc+def/==");
    }

    void otherTokensAreNeverSent()
    {
        QFETCH(QString, token);
        const int before = asked();
        const auto service = client();
        QVERIFY(!run(service->get(reverse, reverseQuery(), token)));
        // An empty answer alone could also come from a refused request; the unchanged count shows
        // that none was sent.
        settlePostedWork();
        QCOMPARE(asked(), before);
    }

    void givesUpAtTheTimeLimit()
    {
        control().stallReply(reverse);
        const int before = asked();
        const auto service = client();
        auto pending = start(service->get(reverse, reverseQuery(), m_token));
        // The clock moves only after the request has arrived, so the whole advance falls within
        // the running request.
        QVERIFY(waitUntil([&] { return asked() > before; }));
        // At 14.9 seconds the request must still be pending, and 200 ms later, at 15.1 seconds, it
        // must have ended, which places the limit between the two.
        m_clock.advance(std::chrono::milliseconds(14'900));
        settlePostedWork();
        QVERIFY(!pending.isDone());
        m_clock.advance(std::chrono::milliseconds(200));
        QVERIFY(!pending.get());
    }

    // A body that never ends is given up once the limit has come in, with the clock standing
    // still, and the client hangs up.
    void anEndlessBodyIsCut()
    {
        control().answerEndless(reverse);
        const int cut = control().bodiesCutShort();
        const auto service = client();
        QVERIFY(!run(service->get(reverse, reverseQuery(), m_token), 10000));
        // The simulator may notice the closed connection only after the client has answered, so
        // the count is waited for.
        QVERIFY(waitUntil([&] { return control().bodiesCutShort() == cut + 1; }, 5000));
    }

    // cancel() ends every request in flight at once; the client still serves later requests.
    void cancelEndsEveryRequest()
    {
        // Exactly two replies stall, so the third request, sent after cancel(), gets a normal
        // answer.
        control().stallReply(reverse, 2);
        const int before = asked();
        const auto service = client();
        auto first = start(service->get(reverse, reverseQuery(), m_token));
        auto second = start(service->get(reverse, reverseQuery(), m_token));
        // Both requests must have arrived before cancel(), otherwise it would not be tested on two
        // in flight.
        QVERIFY(waitUntil([&] { return asked() == before + 2; }));
        service->cancel();
        QVERIFY(!first.get(2000));
        QVERIFY(!second.get(2000));
        QVERIFY(service->available());
        QVERIFY(run(service->get(reverse, reverseQuery(), m_token)));
    }

    void disposedOrWithoutNetworkAsksNothing_data()
    {
        QTest::addColumn<bool>("dispose");
        QTest::newRow("disposed") << true;
        QTest::newRow("its network gone") << false;
    }

    void disposedOrWithoutNetworkAsksNothing()
    {
        QFETCH(bool, dispose);
        // Declared before the client, so in the disposed row the network outlives it; in the other
        // row the network goes first and the client has to notice.
        auto network = std::make_unique<QNetworkAccessManager>();
        const auto service = client(network.get());
        QVERIFY(service->available());
        if (dispose)
            service->dispose();
        else
            network.reset();
        QVERIFY(!service->available());
        const int before = asked();
        QVERIFY(!run(service->get(reverse, reverseQuery(), m_token)));
        settlePostedWork();
        QCOMPARE(asked(), before);
    }

    // A client that goes while its request runs aborts it; the request answers none.
    void goneDuringARequest()
    {
        control().stallReply(reverse);
        const int before = asked();
        auto service = client();
        auto pending = start(service->get(reverse, reverseQuery(), m_token));
        QVERIFY(waitUntil([&] { return asked() == before + 1; }));
        // The pending task outlives the client here and must still finish, with an empty answer.
        service.reset();
        QVERIFY(!pending.get(2000));
    }

    // Without an origin of its own the client asks the map-service setting's origin.
    void followsTheServiceSetting()
    {
        const SavedSetting saved("VANTOREL_MAP_SERVICE_ORIGIN");
        qputenv("VANTOREL_MAP_SERVICE_ORIGIN", m_fixture->origin().toLatin1());
        MapServiceClient service(m_clock);
        // The variable holds for the whole process, so it is put back as soon as the client is
        // built, before its origin is checked and its request runs.
        saved.restore();
        QCOMPARE(service.origin(), QUrl(m_fixture->origin()));
        const int before = asked();
        QVERIFY(run(service.get(reverse, reverseQuery(), m_token)));
        QCOMPARE(asked(), before + 1);
    }
};

} // namespace vantorel

// Runs with a core application only: sockets and posted work need an event loop, but no display is
// needed.
QTEST_GUILESS_MAIN(vantorel::MapServiceClientTest)
#include "tst_map_service.moc"
