/*
 * Drives the live map client against a simulated platform and checks both ends: what the caller
 * gets back, and what the simulator recorded as received. One simulator serves the whole suite, so
 * tests that count requests compare with a number read beforehand. Faults are set on the simulator
 * before the call they should hit and are cleared after each test. Time limits run on a clock that
 * the test moves by hand, and a test waits for the request to arrive before it moves that clock,
 * cancels or closes.
 */
#include "json_compare.h"
#include "live_map_tests.h"
#include "sim_harness.h"
#include "task_runner.h"

#include "config.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_immobilisation.h"
#include "live_map/client/live_map_socket.h"
#include "live_map/client/map_favourites.h"
#include "live_map/client/native_history_session.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTest>

#include <functional>
#include <utility>

namespace vantorel {

using testing::failureOf;
using testing::rawHtml;
using testing::rawJson;
using testing::rawReply;
using testing::run;
using testing::SimClient;
using testing::SimulatorFixture;
using testing::start;
using testing::waitUntil;
using namespace std::chrono_literals;

namespace {

const QString contextPath = QStringLiteral("/map-view/native-context/");

/// The first asset of a client in the simulator's fleet.
QString firstAssetOf(SimulatorFixture& fixture, int clientId)
{
    // The client must own at least one asset, since first() may not be called on an empty list.
    // The id becomes text because the client's calls take ids as strings.
    return QString::number(fixture.control().assetIdsOfClient(clientId).first());
}

} // namespace

/// A network manager that calls `onHead` on the event-loop turn after a reply's head arrived,
/// queued behind whatever the head's own handlers queued.
class HeadWatcher : public QNetworkAccessManager
{
public:
    // Good for one head: the handler empties it before calling it, so later replies do nothing
    // until a test sets it again.
    std::function<void()> onHead;

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        QNetworkReply* reply = QNetworkAccessManager::createRequest(op, request, data);
        // With a direct connection onHead would run inside the signal and ahead of the caller's
        // own slots, because this connection is made before the caller has the reply. As the
        // manager is the receiver, Qt drops a call still queued when the manager is destroyed.
        connect(
            reply, &QNetworkReply::metaDataChanged, this,
            [this] {
                // The member is emptied before the call, so the callback runs once and may set a
                // new one from inside.
                if (onHead)
                    std::exchange(onHead, nullptr)();
            },
            Qt::QueuedConnection);
        return reply;
    }
};

// Qt Test runs each private slot as a test, takes its rows from the slot of the same name ending
// in _data, and calls initTestCase, cleanupTestCase and cleanup by name. Helpers therefore stay
// outside the slots section, or they would be run as tests.
class ApiTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_fixture;

    // Usable only between initTestCase() and cleanupTestCase(), which create and drop the fixture.
    SimulatorFixture& sim() { return *m_fixture; }

    /// Lets the event loop run until the simulator has had `count` more requests on `path`.
    bool received(const QString& path, int before, int count = 1)
    {
        // `before` is a count read before the request was started: with before 5 and count 2 this
        // waits for 7. Comparing with an earlier count keeps a test independent of what others
        // have sent. The result must be checked, as false means that the requests did not arrive
        // in time.
        return waitUntil([&] { return sim().control().requestCount(path) >= before + count; });
    }

private slots:
    void initTestCase()
    {
        m_fixture = std::make_unique<SimulatorFixture>();
        // This is a process-wide setting. untrustedCertificate() replaces it for one request and
        // calls this again to put it back.
        m_fixture->useAsAppPlatform();
    }

    void cleanupTestCase()
    {
        // The override goes before the simulator does, so that whatever runs later in the process
        // is not left pointing at a platform that no longer exists.
        VantorelConfig::overrideForTesting(std::nullopt, std::nullopt);
        m_fixture.reset();
    }

    // Runs after every data row as well, and after a failed one. The simulator is shared, so a
    // fault left behind, such as an hour's delay, would hit the next test that uses the path.
    void cleanup() { sim().control().clearFaults(); }

    // Ids go into request paths and socket addresses; a line end after one is refused before
    // anything is sent.
    void idsWithALineEndAreRefused_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("argument");
        // A line feed at the very end is the easy one to let through: in a Perl-style pattern, $
        // also matches just before a final line feed. The carriage return has to be refused too.
        for (const char* end : {"\n", "\r"}) {
            const QString name = QLatin1String(*end == '\n' ? "line feed" : "carriage return");
            // The id is valid up to its last character, so only the line end can be the cause of
            // the refusal.
            const QString id = QStringLiteral("1") + QLatin1String(end);
            QTest::newRow(qPrintable(QStringLiteral("live CAN stream, trailing ") + name))
                << "connectCan" << id << "assetId";
            QTest::newRow(qPrintable(QStringLiteral("immobilisation, trailing ") + name))
                << "fetchImmobilisation" << id << "assetId";
            QTest::newRow(qPrintable(QStringLiteral("map context, trailing ") + name))
                << "fetchMapContext" << id << "assetId";
            QTest::newRow(qPrintable(QStringLiteral("history, trailing ") + name))
                << "fetchHistoryBytes" << id << "assetId";
            QTest::newRow(qPrintable(QStringLiteral("analysis, trailing ") + name))
                << "fetchMapAnalysis" << id << "assetId";
            QTest::newRow(qPrintable(QStringLiteral("client choice, trailing ") + name))
                << "selectClient" << QStringLiteral("2") + QLatin1String(end) << "clientId";
        }
    }

    void idsWithALineEndAreRefused()
    {
        QFETCH(QString, call);
        QFETCH(QString, id);
        QFETCH(QString, argument);
        SimClient client(sim(), QStringLiteral("admin"));
        const int reads = client.session.reads;
        // The calls return tasks of different types; the lambda reduces each to the one error it
        // must fail with. A name that matches no branch ends at selectClient(), so a row for
        // another call needs its own branch here.
        const auto refused = [&]() -> LiveMapArgumentError {
            if (call == QLatin1String("connectCan"))
                return failureOf<LiveMapArgumentError>(client.api->connectCan(id));
            if (call == QLatin1String("fetchImmobilisation"))
                return failureOf<LiveMapArgumentError>(client.api->fetchImmobilisation({}, id));
            if (call == QLatin1String("fetchMapContext"))
                return failureOf<LiveMapArgumentError>(client.api->fetchMapContext({}, id));
            const AssetHistoryWindow day = AssetHistoryWindow::forDay(QDate(2024, 3, 5));
            if (call == QLatin1String("fetchHistoryBytes"))
                return failureOf<LiveMapArgumentError>(client.api->fetchHistoryBytes({}, id, day));
            if (call == QLatin1String("fetchMapAnalysis"))
                return failureOf<LiveMapArgumentError>(
                    client.api->fetchMapAnalysis({}, id, day, {QStringLiteral("trips")}));
            return failureOf<LiveMapArgumentError>(client.api->selectClient({}, id));
        }();
        QCOMPARE(refused.name(), argument);
        // The session reader has not been called since the client was set up, so the refusal came
        // before the request was even prepared.
        QCOMPARE(client.session.reads, reads);
    }

    // ---- the request rules --------------------------------------------------------------

    void writesCarryTheCsrfTokenAndReadsDoNot()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        // bootstrap() returns the CSRF token. fetchAssets() is a POST, and the checks below find
        // that same token in both its cookie and its header.
        const LiveMapBootstrap bootstrap = run(client.api->bootstrap({}));
        const QList<LiveMapAsset> fleet = run(client.api->fetchAssets({}));
        QVERIFY(!fleet.isEmpty());
        const sim::SimRequest post = sim().control().lastRequest(QStringLiteral("/map-view/last-location/"));
        // The whole header is compared, so the order of the two cookies counts and a further
        // cookie would fail the test.
        QCOMPARE(post.header("cookie"),
                 ("sessionid=" + client.cookies.sessionId + "; csrftoken=" + bootstrap.csrf).toUtf8());
        QCOMPARE(post.header("x-csrftoken"), bootstrap.csrf.toUtf8());
        QCOMPARE(post.header("referer"), (sim().origin() + "/map/").toUtf8());
        QCOMPARE(post.header("accept"), QByteArray("application/json"));
        QCOMPARE(post.header("content-type"), QByteArray("application/json"));
        // The ids go out as text, and the empty search is sent as null rather than left out.
        QCOMPARE_JSON(
            decodeJson(post.body),
            Json({{"asset_id", "0"}, {"load_model", "0"}, {"search_text", nullptr}, {"show_active_assets", true}}));

        // The client already holds a token at this point, so its absence from this request comes
        // from the request being a read, not from there being no token to send.
        run(client.api->fetchMapContext({}, fleet.first().assetId()));
        const sim::SimRequest get = sim().control().lastRequest(contextPath);
        QCOMPARE(get.header("cookie"), ("sessionid=" + client.cookies.sessionId).toUtf8());
        QVERIFY(!get.hasHeader("x-csrftoken"));
        QCOMPARE(get.query.queryItemValue(QStringLiteral("asset_id")), fleet.first().assetId());

        // Pages take the session as an argument and ask for HTML or JavaScript, where the JSON
        // calls above ask for JSON.
        const QString page =
            run(client.api->getHtmlWithSession({}, QStringLiteral("/profile/"), client.cookies.sessionId));
        QVERIFY(page.contains(u"website-user-history"));
        QCOMPARE(sim().control().lastRequest(QStringLiteral("/profile/")).header("accept"),
                 QByteArray("text/html, application/javascript"));
    }

    void clientScopeHeaders()
    {
        SimClient client(sim(), QStringLiteral("admin"));
        const QString asset = firstAssetOf(sim(), 2);
        client.api->setMapClientScope(QStringLiteral("2"));
        run(client.api->fetchMapContext({}, asset));
        QCOMPARE(sim().control().lastRequest(contextPath).header("x-vantorel-map-client"), QByteArray("2"));

        // Inside an explicitly empty override, no client goes out even with a scope set.
        run(client.api->getJson(client.api->withMapClient({}, std::nullopt),
                                QStringLiteral("/map-view/all-other-data/")));
        // The header must be missing altogether; an empty value would not pass.
        QVERIFY(!sim()
                     .control()
                     .lastRequest(QStringLiteral("/map-view/all-other-data/"))
                     .hasHeader("x-vantorel-map-client"));
        // An override names its own client; an override of another client instance does not count.
        SimClient other(sim(), QStringLiteral("admin"));
        // This context names client 3, but other.api made it. client.api ignores it and falls back
        // on its own scope, so 2 goes out.
        const RequestContext elsewhere = other.api->withMapClient({}, QStringLiteral("3"));
        run(client.api->fetchMapContext(elsewhere, asset));
        QCOMPARE(sim().control().lastRequest(contextPath).header("x-vantorel-map-client"), QByteArray("2"));

        // All clients: the express header instead of the client on the paths that take it.
        client.api->setAllClients(true);
        // The scope of 2 stays set under all clients. The fleet request replaces it with the
        // express header, while the trips request further down still sends 2.
        run(client.api->fetchAssets({}));
        const sim::SimRequest fleet = sim().control().lastRequest(QStringLiteral("/map-view/last-location/"));
        QCOMPARE(fleet.header("x-vantorel-express"), QByteArray("1"));
        QVERIFY(!fleet.hasHeader("x-vantorel-map-client"));
        // Reading a day's history ends in a request to the trips path, which is where the headers
        // are looked up.
        const Json history =
            run(client.api->fetchHistoryJson({}, asset, AssetHistoryWindow::forDay(QDate(2024, 3, 5))));
        QVERIFY(history.contains("data"));
        const sim::SimRequest trips = sim().control().lastRequest(QStringLiteral("/map-view/trips/"));
        QCOMPARE(trips.header("x-vantorel-map-client"), QByteArray("2"));
        QVERIFY(!trips.hasHeader("x-vantorel-express"));
        // A path outside both sets carries neither.
        run(client.api->getHtmlWithSession({}, QStringLiteral("/profile/"), client.cookies.sessionId));
        const sim::SimRequest profile = sim().control().lastRequest(QStringLiteral("/profile/"));
        // Both conditions matter: the scope of 2 and the all-clients setting are still in force
        // here, and neither may reach a path that does not take it.
        QVERIFY(!profile.hasHeader("x-vantorel-map-client") && !profile.hasHeader("x-vantorel-express"));
    }

    void allClientsReplyMustConfirmTheScope()
    {
        SimClient client(sim(), QStringLiteral("admin"));
        run(client.api->bootstrap({}));
        client.api->setAllClients(true);
        // An empty object is valid JSON but holds nothing to confirm that all clients were
        // covered. The fetch has to fail, as an empty fleet would look like a true answer.
        sim().control().answerRaw(QStringLiteral("/map-view/last-location/"), rawJson("{}"));
        QCOMPARE(failureOf<LiveMapException>(client.api->fetchAssets({})).message(),
                 live_map_text::allClientsNeedsUpdate.toString());
    }

    void statusSentences_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("signIn");
        QTest::addColumn<std::optional<int>>("retryAfter");
        // An empty text means that no server message is expected, because the test reads an absent
        // one as an empty string.
        QTest::addColumn<QString>("serverMessage");
        const QString expired = live_map_text::sessionExpired.toString();
        // The failure carries status 302, so the client judges the redirect itself instead of
        // following it.
        auto redirect = [](const QByteArray& location) { return rawReply(302, {{"Location", location}}, {}); };
        QTest::newRow("401") << rawJson(R"({"detail": "no"})", 401) << expired << 401 << true << std::optional<int>()
                             << "";
        QTest::newRow("302 to the sign-in page with a query")
            << redirect("/login/?next=/map/") << expired << 302 << true << std::optional<int>() << "";
        QTest::newRow("302 to exactly /login")
            << redirect("/login") << expired << 302 << true << std::optional<int>() << "";
        // A redirect counts as an expired session only when it leads to the platform's own sign-in
        // page. The same path on another host is an ordinary failed load.
        QTest::newRow("302 to a sign-in page on another host")
            << redirect("https://elsewhere.example/login/") << live_map_text::couldNotLoadStatus(302) << 302 << false
            << std::optional<int>() << "";
        // Sharing the first letters is not enough: /login and /login/ with a query match in the
        // rows above, /loginx/ does not.
        QTest::newRow("302 to a longer path") << redirect("/loginx/") << live_map_text::couldNotLoadStatus(302) << 302
                                              << false << std::optional<int>() << "";
        // The double space in the reply comes out as one. A 403 has a sentence of its own and does
        // not ask for a new sign-in, unlike the 401 above.
        QTest::newRow("403") << rawJson(R"({"error": "Not  yours."})", 403)
                             << live_map_text::requestNotPermitted.toString() << 403 << false << std::optional<int>()
                             << "Not yours.";
        // The text stands under "detail" here, not "error", and no server message comes out of it.
        QTest::newRow("404") << rawJson(R"({"detail": "Not found."})", 404) << live_map_text::couldNotLoadStatus(404)
                             << 404 << false << std::optional<int>() << "";
        QTest::newRow("429 with a retry-after")
            << rawJson("{}", 429, {{"Retry-After", "120"}}) << live_map_text::couldNotLoadStatus(429) << 429 << false
            << std::optional<int>(120) << "";
        // Only plain whole seconds within the range are taken: 0 is too small, 3601 is one more
        // than the largest value accepted below, 07 has a leading zero, and the last is the
        // header's date form. Each leaves the wait empty and the rest of the failure as it was.
        for (const char* value : {"0", "3601", "07", "Wed, 21 Oct 2026 07:28:00 GMT"}) {
            QTest::newRow(qPrintable(QStringLiteral("429 with retry-after %1").arg(value)))
                << rawJson("{}", 429, {{"Retry-After", value}}) << live_map_text::couldNotLoadStatus(429) << 429
                << false << std::optional<int>() << "";
        }
        QTest::newRow("429 with the largest retry-after")
            << rawJson("{}", 429, {{"Retry-After", "3600"}}) << live_map_text::couldNotLoadStatus(429) << 429 << false
            << std::optional<int>(3600) << "";
        // In the raw string, \n and \t are JSON escapes, so the decoded error holds a real line
        // feed and tab. Each run of white space becomes one space.
        QTest::newRow("500 with white space in its error")
            << rawJson(R"({"error": "Tracker\nfeed\tis  down"})", 500) << live_map_text::couldNotLoadStatus(500) << 500
            << false << std::optional<int>() << "Tracker feed is down";
        // The filler alone is 8200 bytes and the whole body 8236, past the limit of 8192. The
        // error is short and stands first, yet it is not reported, since the size of the body
        // decides.
        QByteArray padded = "{\"error\": \"Tracker down\", \"pad\": \"" + QByteArray(8200, 'x') + "\"}";
        QTest::newRow("500 past 8192 bytes") << rawJson(padded, 500) << live_map_text::couldNotLoadStatus(500) << 500
                                             << false << std::optional<int>() << "";
        // A message that is too long is dropped, not cut: 301 characters give nothing, while the
        // 300 of the next row come through whole.
        QTest::newRow("500 with a 301-character error")
            << rawJson("{\"error\": \"" + QByteArray(301, 'e') + "\"}", 500) << live_map_text::couldNotLoadStatus(500)
            << 500 << false << std::optional<int>() << "";
        QTest::newRow("500 with a 300-character error")
            << rawJson("{\"error\": \"" + QByteArray(300, 'e') + "\"}", 500) << live_map_text::couldNotLoadStatus(500)
            << 500 << false << std::optional<int>() << QString(300, u'e');
        // U+0085 is the next-line control character and counts as white space here, so nothing is
        // left of this error once it is trimmed.
        QTest::newRow("500 whose error is only white space")
            << rawJson(R"({"error": " \t\u0085 "})", 500) << live_map_text::couldNotLoadStatus(500) << 500 << false
            << std::optional<int>() << "";
    }

    void statusSentences()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        QFETCH(int, status);
        QFETCH(bool, signIn);
        QFETCH(std::optional<int>, retryAfter);
        QFETCH(QString, serverMessage);
        SimClient client(sim(), QStringLiteral("dispatch"));
        sim().control().answerRaw(contextPath, reply);
        const LiveMapException failure =
            failureOf<LiveMapException>(client.api->fetchMapContext({}, firstAssetOf(sim(), 1)));
        QCOMPARE(failure.message(), message);
        QCOMPARE(failure.statusCode(), std::optional<int>(status));
        QCOMPARE(failure.needsSignIn(), signIn);
        // The platform did answer, so whatever the status, this is neither a connection failure
        // nor a cancelled request.
        QVERIFY(!failure.connectionFailure() && !failure.cancelled());
        QCOMPARE(failure.retryAfterSeconds(), retryAfter);
        QCOMPARE(failure.serverMessage().value_or(QString()), serverMessage);
    }

    // Every transport failure the client raises, whatever the stage it came from.
    void transportFailureSentences_data()
    {
        using Kind = TransportFailure::Kind;
        QTest::addColumn<Kind>("kind");
        // 0 stands for no status; the test turns it into an empty optional before comparing.
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // At most one of the three flags is set in a row: sign-in for a missing or expired
        // session, connection for a time-out or a failed link, cancelled for a cancelled request
        // alone. An invalid or changed session sets none, and neither do the plain statuses 403
        // and 503.
        QTest::addColumn<bool>("signIn");
        QTest::addColumn<bool>("connection");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("cancelled") << Kind::cancelled << 0 << live_map_text::requestCancelled.toString() << false
                                   << false << true;
        QTest::newRow("timed out") << Kind::timedOut << 0 << live_map_text::requestTimedOut.toString() << false << true
                                   << false;
        QTest::newRow("no connection") << Kind::noConnection << 0 << live_map_text::noConnection.toString() << false
                                       << true << false;
        QTest::newRow("could not connect")
            << Kind::couldNotConnect << 0 << live_map_text::couldNotConnect.toString() << false << true << false;
        QTest::newRow("no session") << Kind::noSession << 0 << live_map_text::signInToOpenLiveMap.toString() << true
                                    << false << false;
        QTest::newRow("invalid session") << Kind::invalidSession << 0 << live_map_text::invalidMapSession.toString()
                                         << false << false << false;
        QTest::newRow("session changed") << Kind::sessionChanged << 0 << live_map_text::accountChanged.toString()
                                         << false << false << false;
        QTest::newRow("session expired") << Kind::sessionExpired << 302 << live_map_text::sessionExpired.toString()
                                         << true << false << false;
        QTest::newRow("403") << Kind::status << 403 << live_map_text::requestNotPermitted.toString() << false << false
                             << false;
        QTest::newRow("503") << Kind::status << 503 << live_map_text::couldNotLoadStatus(503) << false << false
                             << false;
    }

    void transportFailureSentences()
    {
        QFETCH(TransportFailure::Kind, kind);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, signIn);
        QFETCH(bool, connection);
        QFETCH(bool, cancelled);
        // The stage must make no difference: each kind gives the same sentence and flags from all
        // four.
        for (const auto stage : {TransportFailure::Stage::session, TransportFailure::Stage::exchange,
                                 TransportFailure::Stage::recheck, TransportFailure::Stage::reply}) {
            try {
                LiveMapApi::raise(TransportFailure(kind, stage, TransportReply{status, {}, {}}));
                // raise() has to throw. QFAIL leaves the test function, so a call that returned
                // would end the test here instead of letting the loop pass unnoticed.
                QFAIL("raise() returned");
            } catch (const LiveMapException& failure) {
                QCOMPARE(failure.message(), message);
                // An exchange that never got a status reports none, not 0.
                QCOMPARE(failure.statusCode(), status ? std::optional<int>(status) : std::nullopt);
                QCOMPARE(failure.needsSignIn(), signIn);
                QCOMPARE(failure.connectionFailure(), connection);
                QCOMPARE(failure.cancelled(), cancelled);
            }
        }
    }

    void aClosedTransportIsAProgrammingError()
    {
        // The kinds in the table above reach the caller as LiveMapException. This one is a
        // std::logic_error, the type that closingWhileWaiting() expects from calls made after
        // close().
        QVERIFY_THROWS_EXCEPTION(
            std::logic_error,
            LiveMapApi::raise(TransportFailure(TransportFailure::Kind::closed, TransportFailure::Stage::session)));
    }

    void jsonBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty object") << QByteArray("{}") << true;
        // This row and the next two are valid JSON and are still refused, because the top level
        // has to be an object.
        QTest::newRow("list") << QByteArray("[]") << false;
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("text") << QByteArray("\"ok\"") << false;
        QTest::newRow("not JSON") << QByteArray("<html>") << false;
        // 0xC3 opens a two-byte character and needs a byte from 0x80 to 0xBF after it; 0x28 is a
        // plain bracket, so the body is not UTF-8.
        QTest::newRow("invalid UTF-8") << QByteArray("{\"a\": \"\xC3\x28\"}") << false;
        QTest::newRow("empty body") << QByteArray() << false;
    }

    void jsonBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, accepted);
        SimClient client(sim(), QStringLiteral("dispatch"));
        sim().control().answerRaw(contextPath, rawJson(body));
        // The task is only started here, so that the row can decide whether its value or its
        // failure is read.
        auto read = start(client.api->fetchMapContext({}, firstAssetOf(sim(), 1)));
        if (accepted)
            QCOMPARE_JSON(read.get(), Json::object());
        else
            QCOMPARE(read.failure<LiveMapException>().message(), live_map_text::unexpectedMapData.toString());
    }

    void htmlMustBeUtf8()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        // 0xE9 is an accented e in Latin-1, but in UTF-8 it opens a three-byte character. The body
        // ends right after it, so decoding must fail and not put in a replacement character.
        sim().control().answerRaw(QStringLiteral("/profile/"),
                                  rawReply(200, {{"Content-Type", "text/html"}}, "caf\xE9"));
        QVERIFY(!failureOf<LiveMapFormatError>(
                     client.api->getHtmlWithSession({}, QStringLiteral("/profile/"), client.cookies.sessionId))
                     .message()
                     .isEmpty());
    }

    // ---- transport failures -------------------------------------------------------------

    void headTimeOut()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QString asset = firstAssetOf(sim(), 1);
        const int before = sim().control().requestCount(contextPath);
        // The delay is an hour, far longer than the test, so only the client's own time limit can
        // end the wait.
        sim().control().delayEndpoint(contextPath, 3600 * 1000);
        auto read = start(client.api->fetchMapContext({}, asset));
        // If the clock moved before the request was under way, the 30 seconds would not be
        // measured from its start.
        QVERIFY(received(contextPath, before));
        // The two steps fix the limit at 30 seconds: still waiting after 29, failed after one
        // more. No real time passes for them.
        client.clock.advance(29s);
        QVERIFY(!read.isDone());
        client.clock.advance(1s);
        const LiveMapException failure = read.failure<LiveMapException>();
        QCOMPARE(failure.message(), live_map_text::requestTimedOut.toString());
        QVERIFY(failure.connectionFailure());
        // No head arrived, so there is no status to report.
        QCOMPARE(failure.statusCode(), std::nullopt);
    }

    void bodyTimeOut()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QString asset = firstAssetOf(sim(), 1);
        const int before = sim().control().requestCount(contextPath);
        // Unlike a delayed endpoint, a stalled reply does send its head, so the request gets past
        // the first time limit and waits for the body.
        sim().control().stallReply(contextPath);
        auto read = start(client.api->fetchMapContext({}, asset));
        QVERIFY(received(contextPath, before));
        // The head arrived: the body now has 30 seconds of its own.
        QVERIFY(waitUntil(
            [&] { return client.clock.activeTimerCount() == 1 && client.clock.msUntilNextTimer() == 30000; }));
        QTest::qWait(100);
        client.clock.advance(29s);
        QVERIFY(!read.isDone());
        client.clock.advance(1s);
        // The sentence is the same as in headTimeOut(); the user is not told which part of the
        // reply was late.
        QCOMPARE(read.failure<LiveMapException>().message(), live_map_text::requestTimedOut.toString());
    }

    void droppedConnection()
    {
        // A POST, which the HTTP stack never sends twice, so the drop reaches the client.
        SimClient client(sim(), QStringLiteral("dispatch"));
        // The token for the POST is fetched before the fault is set, and the count is read after
        // it.
        run(client.api->bootstrap({}));
        const int before = sim().control().requestCount(QStringLiteral("/map-view/last-location/"));
        sim().control().dropConnection(QStringLiteral("/map-view/last-location/"));
        const LiveMapException failure = failureOf<LiveMapException>(client.api->fetchAssets({}));
        // One more request and no second: the failure is handed to the caller, not hidden by a
        // resend.
        QCOMPARE(sim().control().requestCount(QStringLiteral("/map-view/last-location/")), before + 1);
        QCOMPARE(failure.message(), live_map_text::noConnection.toString());
        QVERIFY(failure.connectionFailure());
    }

    void refusedConnection()
    {
        // Listening on a port chosen by the system and closing it again gives a number on which
        // nothing answers, so the connection is refused at once.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        // No simulator takes part, so any well-formed session will do; it is never sent, as no
        // connection comes about.
        testing::SessionHolder session{QStringLiteral("abc")};
        LiveMapApi api(QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port)), session.reader());
        const LiveMapException failure = failureOf<LiveMapException>(api.getJson({}, QStringLiteral("/map-view/x/")));
        QCOMPARE(failure.message(), live_map_text::noConnection.toString());
    }

    void untrustedCertificate()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        // The address stays the simulator's, but the list of accepted certificates is empty, so
        // the TLS handshake fails. The client was built before this change, so the list in force
        // when it connects is the one that counts.
        VantorelConfig::overrideForTesting(QStringLiteral("127.0.0.1:%1").arg(sim().port()), QList<QSslCertificate>{});
        const LiveMapException failure =
            failureOf<LiveMapException>(client.api->fetchMapContext({}, firstAssetOf(sim(), 1)));
        // The setting is put back before the checks, because a failing QCOMPARE leaves the
        // function at once and the tests that follow would then distrust the simulator too.
        sim().useAsAppPlatform();
        // A failed handshake and a refused port both count as connection failures, but each has
        // its own sentence.
        QCOMPARE(failure.message(), live_map_text::couldNotConnect.toString());
        QVERIFY(failure.connectionFailure());
    }

    void abortTriggerCancelsOnlyItsRequests()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QString asset = firstAssetOf(sim(), 1);
        const int before = sim().control().requestCount(contextPath);
        // Both requests are held back, so that both are still waiting when the trigger fires.
        sim().control().delayEndpoint(contextPath, 400, 2);
        AbortTrigger trigger;
        // The trigger travels in the request's context. The second request goes through the same
        // client without it and has to finish normally.
        auto cancelled = start(client.api->fetchMapContext(RequestContext{}.withAbortTrigger(trigger), asset));
        auto outside = start(client.api->fetchMapContext({}, asset));
        QVERIFY(received(contextPath, before, 2));
        trigger.fire();
        const LiveMapException failure = cancelled.failure<LiveMapException>();
        QCOMPARE(failure.message(), live_map_text::requestCancelled.toString());
        QVERIFY(failure.cancelled());
        QVERIFY(outside.get().contains("asset_id"));
        // A fired trigger stops a request before it is sent.
        const int sent = sim().control().requestCount(contextPath);
        // A trigger stays fired, so a context that carries it cannot be used for new requests; the
        // count below shows that nothing went out.
        QVERIFY(
            failureOf<LiveMapException>(client.api->fetchMapContext(RequestContext{}.withAbortTrigger(trigger), asset))
                .cancelled());
        QCOMPARE(sim().control().requestCount(contextPath), sent);
    }

    void destroyedBetweenTheHeadAndItsReader()
    {
        // The client goes (as a sign-out drops the account's clients) after the head arrived
        // and before the request that waited for it runs again.
        HeadWatcher network;
        SimClient client(sim(), QStringLiteral("dispatch"), LiveMapApiOptions{.network = &network});
        // This runs from the event loop with the request still unfinished, so the waiting task
        // must not touch the client once it resumes.
        network.onHead = [&client] { client.api.reset(); };
        auto read = start(client.api->fetchMapContext({}, firstAssetOf(sim(), 1)));
        // The waiting task ends with the error for a closed client, not with a LiveMapException
        // about the connection.
        QCOMPARE(QString::fromUtf8(read.failure<std::logic_error>().what()), live_map_text::apiClosed.toString());
        // Shows that the callback did run; without this, a failure raised for another reason might
        // pass for the one meant.
        QVERIFY(!client.api);
    }

    void closingWhileWaiting()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QString asset = firstAssetOf(sim(), 1);
        const int before = sim().control().requestCount(contextPath);
        sim().control().delayEndpoint(contextPath, 3600 * 1000);
        auto read = start(client.api->fetchMapContext({}, asset));
        QVERIFY(received(contextPath, before));
        // A request already under way fails as a connection problem that can be shown to the user.
        // Calls made after close() are mistakes in the calling code and raise std::logic_error
        // instead.
        client.api->close();
        QCOMPARE(read.failure<LiveMapException>().message(), live_map_text::couldNotConnect.toString());
        QCOMPARE(QString::fromUtf8(failureOf<std::logic_error>(client.api->fetchMapContext({}, asset)).what()),
                 live_map_text::apiClosed.toString());
        QCOMPARE(QString::fromUtf8(failureOf<std::logic_error>(client.api->verifySession()).what()),
                 live_map_text::apiClosed.toString());
    }

    // ---- the session ----------------------------------------------------------------------

    void sessionValues_data()
    {
        // The optional keeps a missing session apart from an empty one; both must ask the user to
        // sign in.
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("signIn");
        QTest::newRow("none") << std::optional<QString>() << live_map_text::signInToOpenLiveMap.toString() << true;
        QTest::newRow("empty") << std::optional<QString>(QString()) << live_map_text::signInToOpenLiveMap.toString()
                               << true;
        // A semicolon would end the value inside the cookie header and start another cookie, and a
        // line feed would end the header itself. Such a value is reported as invalid, without
        // asking for a sign-in.
        QTest::newRow("semicolon") << std::optional<QString>(QStringLiteral("a;b"))
                                   << live_map_text::invalidMapSession.toString() << false;
        QTest::newRow("line feed") << std::optional<QString>(QStringLiteral("a\nb"))
                                   << live_map_text::invalidMapSession.toString() << false;
    }

    void sessionValues()
    {
        QFETCH(std::optional<QString>, value);
        QFETCH(QString, message);
        QFETCH(bool, signIn);
        SimClient client(sim(), QStringLiteral("dispatch"));
        // Replaced after the client was set up with a good session, which works because the
        // session is read again for a request.
        client.session.value = value;
        const int before = sim().control().requestCount(contextPath);
        const LiveMapException failure =
            failureOf<LiveMapException>(client.api->fetchMapContext({}, firstAssetOf(sim(), 1)));
        QCOMPARE(failure.message(), message);
        QCOMPARE(failure.needsSignIn(), signIn);
        // The value was refused before anything was sent.
        QCOMPARE(sim().control().requestCount(contextPath), before);
    }

    void sessionThatChangesDuringTheWait()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QString asset = firstAssetOf(sim(), 1);
        const int before = sim().control().requestCount(contextPath);
        // The delay leaves time to switch the session between the request and its reply.
        sim().control().delayEndpoint(contextPath, 300);
        auto read = start(client.api->fetchMapContext({}, asset));
        QVERIFY(received(contextPath, before));
        client.session.value = QStringLiteral("another-account");
        // The platform answered normally, but the data belongs to the earlier account, so the
        // client reads the session again after the wait and withholds the reply.
        QCOMPARE(read.failure<LiveMapException>().message(), live_map_text::accountChanged.toString());
    }

    void expiredSessionOnThePlatform()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        // Only the platform forgets the session. The client still holds the cookie and sends it,
        // so the expiry is learnt from the reply.
        sim().control().expireSession(client.cookies.sessionId);
        const LiveMapException json =
            failureOf<LiveMapException>(client.api->fetchMapContext({}, firstAssetOf(sim(), 1)));
        QCOMPARE(json.message(), live_map_text::sessionExpired.toString());
        QCOMPARE(json.statusCode(), std::optional<int>(401));
        // A page redirects to the sign-in page, which counts the same.
        const LiveMapException page = failureOf<LiveMapException>(client.api->bootstrap({}));
        QCOMPARE(page.message(), live_map_text::sessionExpired.toString());
        QCOMPARE(page.statusCode(), std::optional<int>(302));
        QVERIFY(page.needsSignIn());
    }

    void tabSessionAsTheReader()
    {
        // Signs in without a SimClient, because the session reader under test is the tab's and not
        // the one a SimClient brings.
        const testing::SimSession cookies = testing::signInOverHttp(sim(), QStringLiteral("dispatch"));
        std::optional<QString> signedIn = cookies.sessionId;
        bool current = true;
        // Both lambdas refer to the locals above, so assigning to signedIn later acts like a
        // change of account in the running app.
        const auto tab = NativeHistorySession::create([&signedIn]() { return readValue(&signedIn); },
                                                      [&current] { return current; });
        LiveMapApi api(QUrl(sim().origin()), tab->reader());
        // The first successful request ties the tab to this session. A different value afterwards
        // is refused as a change of account, even if it would be valid by itself.
        QVERIFY(!run(api.fetchAssets({})).isEmpty());
        signedIn = QStringLiteral("someone-else");
        QCOMPARE(failureOf<LiveMapException>(api.fetchAssets({})).message(), live_map_text::accountChanged.toString());
    }

    void tabSessionRefusesBeforeAnyRequest_data()
    {
        QTest::addColumn<std::optional<QString>>("session");
        QTest::addColumn<bool>("current");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("needsSignIn");
        // The refusals use the history wording, not the live map sentences that sessionValues()
        // expects for the same kinds of value.
        QTest::newRow("signed out") << std::optional<QString>() << true << live_map_text::signInToOpenHistory.toString()
                                    << true;
        QTest::newRow("empty session") << std::optional<QString>(QString()) << true
                                       << live_map_text::signInToOpenHistory.toString() << true;
        QTest::newRow("semicolon in the session") << std::optional<QString>(QStringLiteral("ab;cd")) << true
                                                  << live_map_text::invalidHistorySession.toString() << false;
        QTest::newRow("line feed in the session") << std::optional<QString>(QStringLiteral("ab\ncd")) << true
                                                  << live_map_text::invalidHistorySession.toString() << false;
        // The session is well formed here; the tab's being out of date is the only reason to
        // refuse.
        QTest::newRow("tab no longer current") << std::optional<QString>(QStringLiteral("abc")) << false
                                               << live_map_text::accountChanged.toString() << false;
    }

    void tabSessionRefusesBeforeAnyRequest()
    {
        QFETCH(std::optional<QString>, session);
        QFETCH(bool, current);
        QFETCH(QString, message);
        QFETCH(bool, needsSignIn);
        const auto tab =
            NativeHistorySession::create([&session]() { return readValue(&session); }, [current] { return current; });
        LiveMapApi api(QUrl(sim().origin()), tab->reader());
        const QString path = QStringLiteral("/map-view/last-location/");
        const int before = sim().control().requestCount(path);
        const LiveMapException failure = failureOf<LiveMapException>(api.fetchAssets({}));
        QCOMPARE(failure.message(), message);
        QCOMPARE(failure.needsSignIn(), needsSignIn);
        QCOMPARE(sim().control().requestCount(path), before);
        // A refused session is not pinned, so the tab is not tied to a value it never used.
        QCOMPARE(tab->pinnedSession(), std::nullopt);
    }

    // ---- programming errors ---------------------------------------------------------------

    void origins_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("valid");
        QTest::newRow("https") << "https://fleet.example.test" << true;
        // The path and query are accepted but cut off: origin() then has the path / and no query.
        QTest::newRow("http with a port and a path") << "http://fleet.example.test:8080/app/?x=1" << true;
        QTest::newRow("ftp") << "ftp://fleet.example.test" << false;
        // A user name in front of the host is refused, even with a valid scheme and host.
        QTest::newRow("user info") << "https://user@fleet.example.test" << false;
        // The third slash begins the path at once, which leaves the host empty.
        QTest::newRow("no host") << "https:///map/" << false;
    }

    void origins()
    {
        QFETCH(QString, origin);
        QFETCH(bool, valid);
        testing::SessionHolder session{QStringLiteral("abc")};
        if (valid) {
            const LiveMapApi api{QUrl(origin), session.reader()};
            QCOMPARE(api.origin().path(), QStringLiteral("/"));
            QVERIFY(!api.origin().hasQuery());
            return;
        }
        // The constructor itself throws, before there is any task to wait for, so the error is
        // caught here and not through failureOf().
        try {
            LiveMapApi api{QUrl(origin), session.reader()};
            QFAIL("an invalid origin was taken");
        } catch (const LiveMapArgumentError& error) {
            QCOMPARE(error.name(), QStringLiteral("origin"));
            QCOMPARE(error.message(), live_map_text::invalidOrigin.toString());
        }
    }

    void pathsMustStayOnTheOrigin_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("another origin") << "https://elsewhere.example/map-view/x/";
        // The host is the simulator's own, but the port is part of the origin as well.
        QTest::newRow("another port") << "https://127.0.0.1:1/map-view/x/";
        QTest::newRow("user info") << "https://someone@127.0.0.1/map-view/x/";
        // It begins like a path, yet two leading slashes name a host and keep only the scheme, so
        // resolving it would leave the origin.
        QTest::newRow("scheme-relative") << "//elsewhere.example/map/";
    }

    void pathsMustStayOnTheOrigin()
    {
        QFETCH(QString, path);
        SimClient client(sim(), QStringLiteral("dispatch"));
        const LiveMapArgumentError error = failureOf<LiveMapArgumentError>(client.api->getJson({}, path));
        QCOMPARE(error.name(), QStringLiteral("path"));
        QCOMPARE(error.message(), live_map_text::mustRemainOnOrigin.toString());
    }

    void malformedCsrfTokensSendNothing()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QString path = QStringLiteral("/map-view/native-favourites/");
        const int before = sim().control().requestCount(path);
        // Forty letters are too many, although 32 of the same letter pass below. The form call
        // that follows checks its token in the same way.
        QCOMPARE(
            failureOf<LiveMapArgumentError>(client.api->postJsonWithCsrf({}, path, Json::object(), QString(40, u'a')))
                .message(),
            live_map_text::invalidCsrfToken.toString());
        QCOMPARE(
            failureOf<LiveMapArgumentError>(client.api->postHtmlFormWithSession({}, path, QStringLiteral("bad-token"),
                                                                                client.cookies.sessionId, {}))
                .message(),
            live_map_text::invalidCsrfToken.toString());
        // One count covers both refused calls: neither reached the platform.
        QCOMPARE(sim().control().requestCount(path), before);
        // A well-formed token goes out as both the cookie and the header.
        const QString token(32, u'a');
        run(client.api->postJsonWithCsrf({}, path, Json{{"assets", Json::array()}}, token));
        const sim::SimRequest sent = sim().control().lastRequest(path);
        QCOMPARE(sent.header("cookie"), ("sessionid=" + client.cookies.sessionId + "; csrftoken=" + token).toUtf8());
        QCOMPARE(sent.header("x-csrftoken"), token.toUtf8());
    }

    void aBodyWinsOverAForm()
    {
        SimClient client(sim(), QStringLiteral("admin"));
        const LiveMapBootstrap bootstrap = run(client.api->bootstrap({}));
        LiveMapRequestOptions options;
        // Both are filled in on purpose, under the same name. The content type and the body
        // received show which one was sent, and the form's value must not appear.
        options.body = Json{{"assets", Json::array()}};
        options.form = LiveMapQueryItems{{QStringLiteral("assets"), QStringLiteral("ignored")}};
        // request() is called directly here, so the token is passed by hand in the options.
        options.csrf = bootstrap.csrf;
        const LiveMapApi::Reply reply =
            run(client.api->request({}, "POST", QStringLiteral("/map-view/native-favourites/"), options));
        QCOMPARE(reply.statusCode, 200);
        const sim::SimRequest sent = sim().control().lastRequest(QStringLiteral("/map-view/native-favourites/"));
        QCOMPARE(sent.header("content-type"), QByteArray("application/json"));
        QCOMPARE_JSON(decodeJson(sent.body), Json({{"assets", Json::array()}}));
    }

    // ---- a state-changing GET reaches the platform once ----------------------------------

    void aPlainReadIsResentByTheHttpStack()
    {
        // The reason commands need their own kind of request: Qt sends a plain GET again when
        // the connection drops before the reply starts.
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QString asset = firstAssetOf(sim(), 1);
        const int before = sim().control().requestCount(contextPath);
        // The simulator takes the request in and counts it, then closes the connection without a
        // reply.
        sim().control().dropBeforeReply(contextPath);
        const Json context = run(client.api->fetchMapContext({}, asset));
        QVERIFY(context.contains("asset_id"));
        // One call made two requests: the first was dropped, the second answered, and the caller
        // noticed nothing. For a command that would mean carrying it out twice.
        QCOMPARE(sim().control().requestCount(contextPath), before + 2);
    }

    void immobilisationCommandIsSentExactlyOnce()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QString asset = immobiliserAsset();
        // Reads the status before the command, which gives the client a known state to start from.
        QVERIFY(run(client.api->fetchImmobilisation({}, asset)).has_value());
        const int before = sim().control().immobilisationCommandCount();
        // The same fault that makes a plain read go out twice in the test above.
        sim().control().dropBeforeReply(QStringLiteral("/asset_immobilisation/"));
        const LiveMapException failure = failureOf<LiveMapException>(
            client.api->setImmobilisation({}, asset, LiveMapImmobilisationAction::immobilise));
        QCOMPARE(failure.message(), live_map_text::noConnection.toString());
        // The command reached the platform once although its reply was lost, so it may well have
        // taken effect. That is why the client must not report it as not done or try again.
        QCOMPARE(sim().control().immobilisationCommandCount(), before + 1);
        // Nothing is sent again after the failure: the outcome is unknown until a status read.
        QVERIFY(client.api->immobilisationNeedsRefresh(asset));
        // The second attempt is refused inside the client, and the count after it stays the same.
        QCOMPARE(failureOf<LiveMapException>(
                     client.api->setImmobilisation({}, asset, LiveMapImmobilisationAction::immobilise))
                     .message(),
                 live_map_text::refreshBeforeCommand.toString());
        QCOMPARE(sim().control().immobilisationCommandCount(), before + 1);
        const sim::SimRequest command = sim().control().lastRequest(QStringLiteral("/asset_immobilisation/"));
        // The command changes state and is still a GET, so it carries no CSRF token. The no-store
        // directive asks caches not to keep the exchange.
        QCOMPARE(command.method, QByteArray("GET"));
        QCOMPARE(command.header("cache-control"), QByteArray("no-store"));
        QVERIFY(!command.hasHeader("x-csrftoken"));
        QCOMPARE(command.header("cookie"), ("sessionid=" + client.cookies.sessionId).toUtf8());
    }

private:
    // A coroutine keeps its parameters but not the captures of a lambda, so the session readers
    // are plain lambdas that only pass a pointer to this function. The value pointed to must
    // outlive the task; it is read when the task runs.
    static QCoro::Task<std::optional<QString>> readValue(std::optional<QString>* value)
    {
        co_return std::optional<QString>(*value);
    }

    /// An asset of client 1 with an immobiliser, whose tracker reports.
    QString immobiliserAsset()
    {
        // Filled through a reference from inside run(), so this relies on run() having finished
        // the lambda when it returns.
        QString found;
        sim().control().run([&found](sim::PlatformSimulator& s) {
            // The loop goes through the whole fleet, but the isEmpty() test keeps the first match.
            for (const sim::FleetAsset& a : s.fleet().assets()) {
                if (a.clientId == 1 && a.immobiliserFitted && a.hasTracker && a.activity != sim::Activity::Silent
                    && a.activity != sim::Activity::NoComms24 && a.activity != sim::Activity::NoComms72
                    && a.activity != sim::Activity::NeverReported && found.isEmpty())
                    found = QString::number(a.id);
            }
        });
        // Throws because Qt's check macros leave with a bare return, which does not compile in a
        // function that returns a value.
        if (found.isEmpty())
            throw std::logic_error("the demo fleet has no immobiliser in client 1");
        return found;
    }
};

// The class is known only in this source file, so callers get it as a QObject, which they own.
std::unique_ptr<QObject> makeApiTest()
{
    return std::make_unique<ApiTest>();
}

} // namespace vantorel

#include "test_live_map_api.moc"
