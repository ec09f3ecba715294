/*
 * Opens live pre-start sockets, nearly all of them against a simulated platform, and checks how an
 * opening succeeds or fails, how frames turn into messages or errors, and how a connection ends.
 * An opening runs as a coroutine that fills a shared record; the tests poll that record while the
 * event loop runs. Two clocks are moved by hand: one is given to the sockets and drives their
 * opening limit and pings, the other belongs to the simulator and drives its status heartbeats,
 * scripts and timestamps. The simulator, its clock, the handset and the web session are set up
 * once and shared, so a state set on an asset is still there for the tests that follow.
 */
#include "online_prestart_tests.h"

#include "core/json.h"
#include "prestart/api/online_prestart_socket.h"
#include "sim/prestart_handset_access.h"
#include "sim/route_values.h"
#include "support/core/fake_clock.h"
#include "support/sim/simulator_fixture.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <optional>

using namespace std::chrono_literals;

namespace vantorel {

namespace {

using SocketHeaders = QList<std::pair<QByteArray, QByteArray>>;

/// Everything a socket told its listener, in order.
struct SocketTranscript
{
    QList<Json> messages;
    QStringList errors;
    int ended = 0;
    int pongs = 0;
    /// Messages and errors as they came: "m" or "e" each.
    QString order;

    // The slots hold a plain pointer to this transcript, so it must neither move nor die while the
    // socket can still emit. The socket is also the context object, so the connections end with
    // it.
    void listen(OnlinePrestartSocket& socket)
    {
        QObject::connect(&socket, &OnlinePrestartSocket::messageReceived, &socket, [this](const Json& message) {
            messages.append(message);
            order += u'm';
        });
        QObject::connect(&socket, &OnlinePrestartSocket::messageError, &socket, [this](const QString& error) {
            errors.append(error);
            order += u'e';
        });
        QObject::connect(&socket, &OnlinePrestartSocket::ended, &socket, [this] { ++ended; });
        QObject::connect(&socket, &OnlinePrestartSocket::pong, &socket, [this] { ++pongs; });
    }
};

/// One opening on its way: the socket it gave, or how it failed.
struct SocketOpening
{
    /// What the socket said, heard from the moment the opening handed it over.
    SocketTranscript transcript;
    // Declared after the transcript and therefore destroyed before it, which keeps the slots from
    // writing into a transcript that is gone.
    std::unique_ptr<OnlinePrestartSocket> socket;
    std::optional<OnlinePrestartSocketOpenError> error;
    bool done = false;
};

// Both parameters are taken by value so that they live in the coroutine's frame until it finishes,
// since the caller keeps no hold on the returned task. Only the opening error is caught: any other
// exception would leave done unset, and the waiting test would run into its timeout.
QCoro::Task<> socketTestRunOpening(QCoro::Task<std::unique_ptr<OnlinePrestartSocket>> task,
                                   std::shared_ptr<SocketOpening> out)
{
    try {
        out->socket = co_await std::move(task);
        // Connects in the same resumption that receives the socket, before control goes back to
        // the event loop, so the status the platform sends right after the upgrade is not missed.
        out->transcript.listen(*out->socket);
    } catch (const OnlinePrestartSocketOpenError& error) {
        out->error.emplace(error);
    }
    // Set last and on both paths, so a test that sees it finds either the socket or the error
    // already filled in.
    out->done = true;
}

/// A JSON value as text, so that a failed comparison shows both.
QByteArray socketTestText(const Json& value)
{
    return encodeJson(value);
}

QString socketTestStatusOf(const Json& message)
{
    return QString::fromStdString(message.at("state").at("status").get<std::string>());
}

/// The text of a WebSocket upgrade's answer that lets it through.
QByteArray socketTestUpgradeAnswer(const QByteArray& request)
{
    QByteArray key;
    // The header name is matched in lower case because HTTP names ignore case, but the key is cut
    // from the untouched line because Base64 does not. sizeof counts the terminating null, hence
    // the minus one: 18 characters are skipped, and " abc==\r" is trimmed to "abc==", which also
    // drops the carriage return left by splitting at the line feed.
    for (const QByteArray& line : request.split('\n'))
        if (line.toLower().startsWith("sec-websocket-key:"))
            key = line.mid(int(sizeof "sec-websocket-key:") - 1).trimmed();
    // The WebSocket standard fixes this calculation: SHA-1 over the key followed by a constant
    // GUID, in Base64. A client rejects an upgrade whose accept value does not match the key it
    // sent.
    const QByteArray accept =
        QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1).toBase64();
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: "
        + accept + "\r\n\r\n";
}

} // namespace

/// The live pre-start socket against the simulator's live status route, over real WSS.
class TestOnlinePrestartSocket : public QObject
{
    Q_OBJECT

private:
    // Declared before the fixture, which is given a pointer to it, so that the clock is destroyed
    // after its user.
    sim::ManualSimClock m_simClock;
    std::unique_ptr<testing::SimulatorFixture> m_sim;
    // The clock the sockets are opened with. Advancing it does not move the simulator's clock, so
    // pings can be brought about without heartbeats and heartbeats without pings.
    FakeClock m_clock;
    QString m_handsetId = QStringLiteral("3a7c1e52-6b1d-4f0a-9c2e-7d5b8a901234");
    QString m_token;
    QString m_webSession;
    QList<int> m_assets;

    QString pathOf(int assetId) const { return QStringLiteral("/ws/prestart/online/asset/%1/").arg(assetId); }
    QUrl urlOf(int assetId) const
    {
        QUrl url = m_sim->url(pathOf(assetId));
        url.setScheme(QStringLiteral("wss"));
        return url;
    }
    // The order counts: the refusal test replaces the handset credential at index 0 and the web
    // session at index 2.
    SocketHeaders userHeaders() const
    {
        return {{"Authorization", "Handset " + m_token.toLatin1()},
                {"Origin", m_sim->origin().toLatin1()},
                {"X-Prestart-Web-Session", m_webSession.toLatin1()}};
    }

    // Returns without waiting for the result; the caller has to wait for done before it looks at
    // the socket or the error. The record is shared with the coroutine, so an opening that
    // finishes after its test gave up still writes to live memory.
    std::shared_ptr<SocketOpening> startOpening(const QUrl& url, const SocketHeaders& headers,
                                                OnlinePrestartSocket::Options options = {})
    {
        auto out = std::make_shared<SocketOpening>();
        socketTestRunOpening(OnlinePrestartSocket::open(url, headers, m_sim->sslConfiguration(), m_clock, options),
                             out);
        return out;
    }
    /// Opens as the signed-in user and waits for the status that comes first; none when either
    /// does not come.
    std::shared_ptr<SocketOpening> openWithFirstStatus(int assetId)
    {
        auto opening = startOpening(urlOf(assetId), userHeaders());
        // The socket is checked before the second wait, so a failed opening returns at once
        // instead of waiting another 15 seconds for a message that cannot come. On success the
        // transcript holds exactly one message, which is why the tests count the next one as the
        // second.
        if (!QTest::qWaitFor([&] { return opening->done; }, 15000) || !opening->socket
            || !QTest::qWaitFor([&] { return opening->transcript.messages.size() == 1; }, 15000))
            return nullptr;
        return opening;
    }
    // Can be compared with observed_at to the millisecond, because the simulator's clock stands
    // still between the tests' own advances.
    std::string simNow() const { return sim::route_values::isoMs(m_simClock.nowMs()); }

private slots:
    void initTestCase()
    {
        m_sim = std::make_unique<testing::SimulatorFixture>(testing::SimulatorFixture::testOptions(), &m_simClock);
        const int dispatch = m_sim->account(QStringLiteral("dispatch")).websiteUserId;
        m_sim->control().run([&](sim::PlatformSimulator& s) {
            const sim::SimHandset& handset = s.prestart().enrol(m_handsetId, dispatch, false);
            m_token = handset.token;
            for (const sim::FleetAsset* asset : sim::prestartAssetsOf(s, handset))
                m_assets.append(asset->id);
            m_webSession = s.sessions().create(dispatch).id;
        });
        // The heartbeat test needs two assets at once. A failure here makes QTest skip the test
        // functions, so they can take the first asset without checking the list.
        QVERIFY(m_assets.size() >= 2);
    }

    void opensWithItsHeadersAndGetsTheStatus_data()
    {
        QTest::addColumn<bool>("kiosk");
        QTest::newRow("signed-in user with a live web session") << false;
        QTest::newRow("kiosk operator of the handset's account") << true;
    }

    void opensWithItsHeadersAndGetsTheStatus()
    {
        QFETCH(bool, kiosk);
        const int asset = m_assets.first();
        // Set before the opening, so that the first status already carries these values and the
        // comparisons below cannot pass on a default state.
        m_sim->control().setOnlinePrestartState(
            asset,
            {{"status", "READY_TO_USE"}, {"client_uuid", "0b8e9f5c-2d41-4c7a-9e3f-1a2b3c4d5e6f"}, {"history_id", 812}});
        const int dispatch = m_sim->account(QStringLiteral("dispatch")).websiteUserId;
        SocketHeaders headers{{"Authorization", "Handset " + m_token.toLatin1()},
                              {"Origin", m_sim->origin().toLatin1()}};
        // The user is named by exactly one of the two headers, and the checks on the recorded
        // upgrade expect the other one to be empty.
        if (kiosk)
            headers.append({"X-Prestart-Operator", QByteArray::number(dispatch)});
        else
            headers.append({"X-Prestart-Web-Session", m_webSession.toLatin1()});

        auto opening = startOpening(urlOf(asset), headers);
        QTRY_VERIFY_WITH_TIMEOUT(opening->done, 15000);
        QVERIFY2(opening->socket, opening->error ? opening->error->what() : "no socket");
        SocketTranscript& transcript = opening->transcript;
        QTRY_COMPARE_WITH_TIMEOUT(transcript.messages.size(), 1, 15000);

        const Json& message = transcript.messages.first();
        QCOMPARE(socketTestText(message.at("type")), socketTestText(Json("prestart_state")));
        QCOMPARE(socketTestText(message.at("state").at("asset_id")), socketTestText(Json(asset)));
        QCOMPARE(socketTestText(message.at("state").at("status")), socketTestText(Json("READY_TO_USE")));
        QCOMPARE(socketTestText(message.at("state").at("history_id")), socketTestText(Json(812)));
        QCOMPARE(socketTestText(message.at("state").at("observed_at")), socketTestText(Json(simNow())));
        const sim::SimRequest upgrade = m_sim->control().lastRequest(pathOf(asset));
        QCOMPARE(upgrade.header("authorization"), "Handset " + m_token.toLatin1());
        QCOMPARE(upgrade.header("x-prestart-web-session"), kiosk ? QByteArray() : m_webSession.toLatin1());
        QCOMPARE(upgrade.header("x-prestart-operator"), kiosk ? QByteArray::number(dispatch) : QByteArray());
        // An open socket has no close code yet; an empty optional is also what a connection broken
        // without a close frame leaves, so isEnded is what tells the two apart.
        QVERIFY(!opening->socket->closeCode());
        QVERIFY(!opening->socket->isEnded());
    }

    void refusedUpgradeSaysWhichStatus_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("status");
        QTest::newRow("no handset credential") << "none" << true << 401;
        QTest::newRow("unknown handset token") << "unknown token" << true << 401;
        QTest::newRow("web session that ended") << "ended session" << true << 403;
        QTest::newRow("operator who may not see the asset") << "foreign operator" << true << 403;
        // The last two rows expect a plain failure that carries no status, even where the platform
        // answers 500. Their 0 is only a filler, as the test compares with an empty optional when
        // refused is false.
        QTest::newRow("asset the handset may not pre-start") << "foreign asset" << false << 0;
        QTest::newRow("platform failing the upgrade") << "server error" << false << 0;
    }

    // Starts from the headers and asset that open successfully and then changes only what the case
    // is about, so the outcome can be put down to that change.
    void refusedUpgradeSaysWhichStatus()
    {
        QFETCH(QString, who);
        QFETCH(bool, refused);
        QFETCH(int, status);
        int asset = m_assets.first();
        SocketHeaders headers = userHeaders();
        if (who == u"none") {
            headers = {{"Origin", m_sim->origin().toLatin1()}};
        } else if (who == u"unknown token") {
            headers[0].second = "Handset not-a-token";
        } else if (who == u"ended session") {
            QString ended;
            // A session of its own is created and ended, so the id is one the platform really
            // issued, while the session shared by the other tests stays alive.
            m_sim->control().run([&](sim::PlatformSimulator& s) {
                ended = s.sessions().create(m_sim->account(QStringLiteral("dispatch")).websiteUserId).id;
                s.sessions().end(ended);
            });
            headers[2].second = ended.toLatin1();
        } else if (who == u"foreign operator") {
            headers[2] = {"X-Prestart-Operator",
                          QByteArray::number(m_sim->account(QStringLiteral("planner")).websiteUserId)};
        } else if (who == u"foreign asset") {
            const QList<int> others = m_sim->control().assetIdsOfClient(2);
            // Taking the first element of an empty list is not allowed, so a simulator without
            // assets for that client has to fail the test here.
            QVERIFY(!others.isEmpty());
            asset = others.first();
        } else if (who == u"server error") {
            m_sim->control().failEndpoint(pathOf(asset), 500);
        }

        auto opening = startOpening(urlOf(asset), headers);
        QTRY_VERIFY_WITH_TIMEOUT(opening->done, 15000);
        QVERIFY(!opening->socket);
        QVERIFY(opening->error);
        using Kind = OnlinePrestartSocketOpenError::Kind;
        QCOMPARE(opening->error->kind(), refused ? Kind::refused : Kind::failed);
        QCOMPARE(opening->error->status(), refused ? std::optional<int>(status) : std::nullopt);
        // The platform's side is checked too: a failed opening must not leave a connection counted
        // for the asset.
        QCOMPARE(m_sim->control().onlinePrestartSocketCount(asset), 0);
    }

    void openingThatOutlastsItsLimitIsDropped()
    {
        // A server that takes the connection and answers the upgrade only once the limit passed.
        QTcpServer server;
        // A bare TCP server over plain ws takes the simulator's place here, because the test has
        // to decide itself when the upgrade is answered.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QPointer<QTcpSocket> peer;
        QByteArray request;
        connect(&server, &QTcpServer::newConnection, this, [&] {
            peer = server.nextPendingConnection();
            connect(peer, &QTcpSocket::readyRead, this, [&] { request += peer->readAll(); });
        });
        QUrl url(QStringLiteral("ws://127.0.0.1/ws/prestart/online/asset/1/"));
        url.setPort(server.serverPort());
        OnlinePrestartSocket::Options options;
        options.openingLimit = 2s;
        auto opening = startOpening(url, {{"Authorization", "Handset t"}}, options);
        // The blank line ends the upgrade's headers. By then the opening is under way, so the time
        // advanced next counts against its limit, and the request holds the whole key needed for
        // the late answer.
        QTRY_VERIFY_WITH_TIMEOUT(request.contains("\r\n\r\n"), 15000);
        QVERIFY(!opening->done);

        // Pins the limit of 2 s from both sides: at 1999 ms the opening is still pending, and the
        // last millisecond makes it 2000 and ends it.
        m_clock.advance(1999ms);
        QVERIFY(!opening->done);
        m_clock.advance(1ms);
        QTRY_VERIFY_WITH_TIMEOUT(opening->done, 15000);
        QVERIFY(!opening->socket);
        QVERIFY(opening->error);
        QCOMPARE(opening->error->kind(), OnlinePrestartSocketOpenError::Kind::failed);
        QCOMPARE(opening->error->status(), std::nullopt);

        // The late answer finds the connection gone.
        QVERIFY(peer);
        // The answer is a valid one for this request's key, so a malformed reply cannot be the
        // reason that no socket came of it. Waiting for the unconnected state shows that the
        // client let go of the connection itself.
        peer->write(socketTestUpgradeAnswer(request));
        QTRY_COMPARE_WITH_TIMEOUT(peer->state(), QAbstractSocket::UnconnectedState, 15000);
    }

    void binaryFrameIsReadAsUtf8Json()
    {
        const int asset = m_assets.first();
        const auto live = openWithFirstStatus(asset);
        QVERIFY(live);
        SocketTranscript& transcript = live->transcript;
        // The letters ë and ō take two bytes each in UTF-8, so a frame decoded as Latin-1 would
        // give a different name and fail the comparison.
        const QByteArray frame =
            QStringLiteral("{\"type\":\"prestart_state\",\"state\":{\"operator_name\":\"Zoë Ngō\"}}").toUtf8();
        m_sim->control().pushOnlinePrestartFrame(asset, frame, true);
        QTRY_COMPARE_WITH_TIMEOUT(transcript.messages.size(), 2, 15000);
        QCOMPARE(socketTestText(transcript.messages.last().at("state").at("operator_name")),
                 socketTestText(Json("Zoë Ngō")));
        QVERIFY(transcript.errors.isEmpty());
    }

    void frameThatIsNoObjectIsAnError_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("binary");
        // A list is refused even though the object inside it would be a fine message on its own;
        // nothing is unwrapped.
        QTest::newRow("text list") << QByteArray("[{\"type\":\"prestart_state\"}]") << false;
        QTest::newRow("text number") << QByteArray("42") << false;
        QTest::newRow("text that is no JSON") << QByteArray("{\"type\":") << false;
        QTest::newRow("binary string") << QByteArray("\"prestart_state\"") << true;
        // The bytes FF and FE occur nowhere in valid UTF-8, so this frame fails on its encoding
        // although its JSON structure is complete.
        QTest::newRow("binary that is no UTF-8") << QByteArray("{\"type\":\"\xff\xfe\"}") << true;
        QTest::newRow("binary null") << QByteArray("null") << true;
    }

    void frameThatIsNoObjectIsAnError()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, binary);
        const int asset = m_assets.first();
        const auto live = openWithFirstStatus(asset);
        QVERIFY(live);
        SocketTranscript& transcript = live->transcript;
        m_sim->control().pushOnlinePrestartFrame(asset, frame, binary);
        // Gives the test something to wait for after the bad frame. The expected "mem" is the
        // status from the opening, the error, and then this status, which could not arrive if the
        // error had ended the connection.
        m_sim->control().pushOnlinePrestartStatus(asset);
        // The error stands in the frame's place, and the connection carries on after it.
        QTRY_COMPARE_WITH_TIMEOUT(transcript.order, QStringLiteral("mem"), 15000);
        // Text that does not parse and valid JSON of another type are reported with the same
        // sentence, so a listener cannot tell them apart by it.
        QCOMPARE(transcript.errors, QStringList{QStringLiteral("Expected a JSON object.")});
        QVERIFY(!live->socket->isEnded());
    }

    void endCarriesTheCloseCode_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<std::optional<int>>("closeCode");
        QTest::newRow("prepare again") << 4403 << std::optional<int>(4403);
        QTest::newRow("normal close") << 1000 << std::optional<int>(1000);
        // The 0 is no close code but tells the test to drop the connection instead of closing it.
        // Without a close frame there is no code to report, hence the empty optional.
        QTest::newRow("connection broken without a close frame") << 0 << std::optional<int>();
    }

    void endCarriesTheCloseCode()
    {
        QFETCH(int, code);
        QFETCH(std::optional<int>, closeCode);
        const int asset = m_assets.first();
        const auto live = openWithFirstStatus(asset);
        QVERIFY(live);
        SocketTranscript& transcript = live->transcript;
        if (code)
            m_sim->control().closeOnlinePrestartSockets(asset, code);
        else
            m_sim->control().dropStreams();
        QTRY_COMPARE_WITH_TIMEOUT(transcript.ended, 1, 15000);
        QVERIFY(live->socket->isEnded());
        QCOMPARE(live->socket->closeCode(), closeCode);
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->control().onlinePrestartSocketCount(asset), 0, 15000);
    }

    void closingEndsTheSocketOnce()
    {
        const int asset = m_assets.first();
        const auto live = openWithFirstStatus(asset);
        QVERIFY(live);
        SocketTranscript& transcript = live->transcript;
        // Makes sure the platform has counted the connection first; otherwise the later wait for 0
        // could pass before it was ever registered.
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->control().onlinePrestartSocketCount(asset), 1, 15000);
        live->socket->close();
        QCOMPARE(transcript.ended, 0); // never from inside close()
        QTRY_COMPARE_WITH_TIMEOUT(transcript.ended, 1, 15000);
        // Closing a socket that has already ended must not announce the end again. The wait after
        // it keeps the event loop running, which gives a second signal the chance to show up
        // before the final count.
        live->socket->close();
        QTRY_COMPARE_WITH_TIMEOUT(m_sim->control().onlinePrestartSocketCount(asset), 0, 15000);
        QCOMPARE(transcript.ended, 1);
    }

    void pingsGoOutOnTheInterval()
    {
        const int asset = m_assets.first();
        const auto live = openWithFirstStatus(asset);
        QVERIFY(live);
        SocketTranscript& transcript = live->transcript;
        // The interval is 20 s: at 19999 ms no ping is due, one more millisecond brings the first,
        // and a further 20 s the second. The simulator's clock does not move, so no heartbeat adds
        // to the message count.
        m_clock.advance(19999ms);
        // A pong the platform sent back would have come with the status pushed after it.
        m_sim->control().pushOnlinePrestartStatus(asset);
        QTRY_COMPARE_WITH_TIMEOUT(transcript.messages.size(), 2, 15000);
        QCOMPARE(transcript.pongs, 0);
        m_clock.advance(1ms);
        QTRY_COMPARE_WITH_TIMEOUT(transcript.pongs, 1, 15000);
        m_clock.advance(20s);
        QTRY_COMPARE_WITH_TIMEOUT(transcript.pongs, 2, 15000);
    }

    void platformSendsAStatusEvery15SecondsUnlessSilent()
    {
        const int quiet = m_assets.at(0);
        const int talking = m_assets.at(1);
        const auto quietLive = openWithFirstStatus(quiet);
        const auto talkingLive = openWithFirstStatus(talking);
        QVERIFY(quietLive && talkingLive);
        SocketTranscript& quietTranscript = quietLive->transcript;
        SocketTranscript& talkingTranscript = talkingLive->transcript;

        // Brings both sockets to two messages, the opening status and one heartbeat, so that the
        // silence which follows is measured from the same point.
        m_simClock.advance(15 * sim::secondMs);
        QTRY_COMPARE_WITH_TIMEOUT(talkingTranscript.messages.size(), 2, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(quietTranscript.messages.size(), 2, 15000);
        QCOMPARE(socketTestText(talkingTranscript.messages.last().at("state").at("observed_at")),
                 socketTestText(Json(simNow())));

        // The silence starts before the state changes, so neither the new status nor the list
        // pushed after it may reach the quiet socket. Had that list got through, its error would
        // stand directly after the second message.
        m_sim->control().silenceOnlinePrestart(quiet, true);
        m_sim->control().updateOnlinePrestartState(quiet, {{"status", "IGNITION_ON"}});
        m_sim->control().pushOnlinePrestartFrame(quiet, "[]");
        m_simClock.advance(15 * sim::secondMs);
        // Both sockets' heartbeats go out in one pass: once the talking one has its, the quiet
        // one would have had its too.
        QTRY_COMPARE_WITH_TIMEOUT(talkingTranscript.messages.size(), 3, 15000);
        m_sim->control().silenceOnlinePrestart(quiet, false);
        // Frames arrive in order, so the error from this list proves that everything sent earlier
        // has been received. The expected "mmme" is the opening status, the first heartbeat, the
        // status that comes once the silence is lifted, and this error; the list and the heartbeat
        // from the silent time are absent.
        m_sim->control().pushOnlinePrestartFrame(quiet, "[]");
        QTRY_COMPARE_WITH_TIMEOUT(quietTranscript.errors.size(), 1, 15000);
        QCOMPARE(quietTranscript.order, QStringLiteral("mmme"));
        QCOMPARE(socketTestStatusOf(quietTranscript.messages.last()), QStringLiteral("IGNITION_ON"));
        // Carries the time after the second advance, so the status was made when the silence ended
        // and is not one held back from the moment the state changed.
        QCOMPARE(socketTestText(quietTranscript.messages.last().at("state").at("observed_at")),
                 socketTestText(Json(simNow())));
    }

    void scriptedStatusesFollowTheSimulatorClock()
    {
        const int asset = m_assets.first();
        m_sim->control().setOnlinePrestartState(asset, {{"status", "ENABLED_IGNITION_OFF"}});
        const auto live = openWithFirstStatus(asset);
        QVERIFY(live);
        SocketTranscript& transcript = live->transcript;
        // The second step's 5 s count from the first, so the statuses fall due 5 s and 10 s after
        // scripting. Both come before a 15 s heartbeat could add a message of its own.
        m_sim->control().scriptOnlinePrestart(asset,
                                              {{5 * sim::secondMs, {{"status", "IGNITION_ON"}, {"ignition_on", true}}},
                                               {5 * sim::secondMs, {{"status", "READY_TO_USE"}}}});
        m_simClock.advance(5 * sim::secondMs);
        QTRY_COMPARE_WITH_TIMEOUT(transcript.messages.size(), 2, 15000);
        QCOMPARE(socketTestStatusOf(transcript.messages.at(1)), QStringLiteral("IGNITION_ON"));
        QCOMPARE(socketTestText(transcript.messages.at(1).at("state").at("ignition_on")), socketTestText(Json(true)));
        m_simClock.advance(5 * sim::secondMs);
        QTRY_COMPARE_WITH_TIMEOUT(transcript.messages.size(), 3, 15000);
        QCOMPARE(socketTestStatusOf(transcript.messages.at(2)), QStringLiteral("READY_TO_USE"));
        // The second step names only the status, so ignition_on is still true from the first: a
        // step is merged into the state and does not replace it.
        QCOMPARE(socketTestText(transcript.messages.at(2).at("state").at("ignition_on")), socketTestText(Json(true)));
        QCOMPARE(socketTestText(transcript.messages.at(2).at("state").at("observed_at")),
                 socketTestText(Json(simNow())));
        // Reads the state held by the simulator as well, to show that a script changes it and does
        // not merely send messages.
        QCOMPARE(socketTestText(m_sim->control().onlinePrestartState(asset).at("status")),
                 socketTestText(Json("READY_TO_USE")));
    }

    void statusObservedAwayFromNow_data()
    {
        QTest::addColumn<qint64>("offsetMs");
        QTest::newRow("a minute in the past") << qint64(-60 * sim::secondMs);
        QTest::newRow("ten seconds ahead") << qint64(10 * sim::secondMs);
    }

    void statusObservedAwayFromNow()
    {
        QFETCH(qint64, offsetMs);
        const int asset = m_assets.first();
        const auto live = openWithFirstStatus(asset);
        QVERIFY(live);
        SocketTranscript& transcript = live->transcript;
        // The offset is added to the simulator's present time, so -60 s gives a timestamp one
        // minute old while the clock itself stays put. The socket has to pass such a status on
        // unchanged, even one from the future; it does not judge its age.
        m_sim->control().pushOnlinePrestartStatusObservedAt(asset, offsetMs);
        QTRY_COMPARE_WITH_TIMEOUT(transcript.messages.size(), 2, 15000);
        QCOMPARE(socketTestText(transcript.messages.last().at("state").at("observed_at")),
                 socketTestText(Json(sim::route_values::isoMs(m_simClock.nowMs() + offsetMs))));
    }

    void cleanupTestCase() { m_sim.reset(); }
};

// The test class is defined in this source file alone, so the caller receives it as a plain
// QObject that it owns.
std::unique_ptr<QObject> makeOnlinePrestartSocketTest()
{
    return std::make_unique<TestOnlinePrestartSocket>();
}

} // namespace vantorel

#include "test_online_prestart_socket.moc"
