/*
 * Exercises the limits on how much of a reply's body is read, from the two low-level readers up to
 * the map calls. The tests give the simulator a raw reply for a path, send a request there, and
 * look at the failure, the body or the message that results. A reply is either whole, in one of
 * three framings, or a head whose declared length its two-byte body does not reach, which lets
 * very large lengths be tried cheaply. The bound itself is still allowed, so sizes come at it and
 * just past it.
 */
#include "live_map_tests.h"
#include "sim_harness.h"
#include "task_runner.h"

#include "config.h"
#include "core/clock.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_immobilisation.h"
#include "transport/body_watch.h"
#include "transport/http_exchange.h"
#include "transport/platform_transport.h"
#include "transport/single_shot_request.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

#include <functional>
#include <utility>

namespace vantorel {

using testing::failureOf;
using testing::rawReply;
using testing::run;
using testing::SimClient;
using testing::SimulatorFixture;
using namespace std::chrono_literals;

namespace {

// The native context read uses this same path, so that read's row in eachMapReadHasItsBound_data()
// names it as well.
const QString boundedPath = QStringLiteral("/map-view/native-context/");
// Small, yet more than three of the 300-byte pieces, so a chunked body passes the bound in its
// last piece and not in its first.
constexpr qint64 testBound = 1000;

// The ways an HTTP/1.1 reply can mark the end of its body: a Content-Length, a closing zero chunk,
// or the end of the connection.
enum class Framing { declared, chunked, untilClose };

/// `body` as the platform might frame it, in pieces of 300 bytes when chunked.
QByteArray framedReply(int status, const QByteArray& body, Framing framing)
{
    const QList<std::pair<QByteArray, QByteArray>> json{{"Content-Type", "application/json"}};
    if (framing == Framing::declared)
        return rawReply(status, json, body);
    // The last argument is false where no length is to be declared; here only the close then tells
    // where the body ends.
    if (framing == Framing::untilClose)
        return rawReply(status, json, body, false);
    QByteArray chunks;
    // A body of 1001 bytes goes out as pieces of 300, 300, 300 and 101 bytes, whose size lines
    // read 12c, 12c, 12c and 65.
    for (qsizetype at = 0; at < body.size(); at += 300) {
        const QByteArray piece = body.mid(at, 300);
        // Chunk sizes are hexadecimal, and the line break after the piece is not counted in them.
        chunks += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    // The chunk of size zero ends the body; an empty body consists of this alone.
    chunks += "0\r\n\r\n";
    return rawReply(status, {json.first(), {"Transfer-Encoding", "chunked"}}, chunks, false);
}

/// A head that declares `length` and a body that stops short of it.
QByteArray declaredHead(qint64 length)
{
    // Two bytes follow the head whatever length it declares, so a reader that accepts the length
    // meets the end of the connection instead of the rest.
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(length)
        + "\r\nConnection: close\r\n\r\n{}";
}

struct ReadOutcome
{
    HttpExchange::Failure failure = HttpExchange::Failure::none;
    QByteArray body;
    // Counted by the reader itself, so a test can tell what was taken in even when the body is
    // withheld.
    qint64 bytesRead = 0;
};

/// What a body watch was told, in order.
struct RecordingWatch : BodyWatch
{
    // Joined with spaces and compared as one string, so the order of the calls matters.
    QStringList told;
    // Start of the first view, kept only to compare addresses and not to read through.
    const char* place = nullptr;
    // Once false it stays false, so one look at the end covers all the calls.
    bool samePlace = true;
    qsizetype lastSize = 0;
    QByteArray keptBody;

    void grown(QByteArrayView soFar) override
    {
        // Calls that follow one another are noted once, because how many there are depends on how
        // the bytes arrive.
        if (told.isEmpty() || told.last() != u"grown")
            told.append(QStringLiteral("grown"));
        if (!place)
            place = soFar.data();
        // The view must start at the same address and be strictly longer than the last one. As
        // lastSize begins at 0, an empty first view fails too.
        samePlace = samePlace && soFar.data() == place && soFar.size() > lastSize;
        lastSize = soFar.size();
    }
    void kept(const QByteArray& body) override
    {
        told.append(QStringLiteral("kept"));
        // A body that was kept without any growth being told has no earlier address to match,
        // which is allowed.
        samePlace = samePlace && (!place || body.constData() == place);
        // QByteArray shares its data on copying, so this holds the same bytes without moving them.
        keptBody = body;
    }
    void moving() override { told.append(QStringLiteral("moving")); }
};

// The address is taken by value, so it lives in the coroutine's frame; the watch is a bare
// pointer, and the caller must keep it alive until the task ends.
QCoro::Task<ReadOutcome> readThroughExchange(QUrl url, qint64 bound, BodyWatch* watch = nullptr)
{
    // Declared before the exchange and so destroyed after it, as the reply the exchange works on
    // is a child of this manager.
    QNetworkAccessManager network;
    HttpExchange exchange(network.get(PlatformTransport::platformRequest(url)), Clock::system(), std::nullopt, 20s);
    // The bound and the watch are both set before the first wait, so they are in force when the
    // body begins.
    exchange.setMaxBodyBytes(bound);
    exchange.setBodyWatch(watch);
    auto head = exchange.waitForHead();
    // Without a head there is no body to wait for; the outcome then carries the exchange's failure
    // and whatever body and count it holds.
    if (co_await head) {
        auto body = exchange.readBody(20s);
        co_await body;
    }
    co_return ReadOutcome{exchange.failure(), exchange.body(), exchange.bodyBytesRead()};
}

QCoro::Task<ReadOutcome> readThroughSingleShot(QUrl url, qint64 bound)
{
    SingleShotRequest request(Clock::system(), std::nullopt);
    request.setMaxBodyBytes(bound);
    auto sent = request.send("GET", url, {}, {}, VantorelConfig::sslConfiguration(), 20s, 20s);
    const SingleShotRequest::Result result = co_await sent;
    // The failure and the body come from the result but the count from the request, which
    // therefore has to live until this line.
    co_return ReadOutcome{result.failure, result.body, request.bodyBytesRead()};
}

} // namespace

class ReplyBoundsTest : public QObject
{
    Q_OBJECT

    SimulatorFixture m_sim;

    SimulatorFixture& sim() { return m_sim; }

public:
    ReplyBoundsTest() { m_sim.useAsAppPlatform(); }
    // Drops the configuration overrides, so that test classes run later do not start out pointed
    // at this simulator.
    ~ReplyBoundsTest() override { VantorelConfig::overrideForTesting(std::nullopt, std::nullopt); }

private slots:
    // A row that failed half way leaves no answer behind for the next.
    void init() { m_sim.control().clearFaults(); }

    // Both readers under the transport stop at the bound, however the body is framed, and read
    // no byte past it.
    void aBodyPastItsBoundIsNotRead_data()
    {
        QTest::addColumn<bool>("singleShot");
        // A Framing travels as an int, which QtTest can store without registering the enum.
        QTest::addColumn<int>("framing");
        QTest::addColumn<qint64>("bodyBytes");
        const std::pair<Framing, const char*> framings[] = {
            {Framing::declared, "with its length"},
            {Framing::chunked, "chunked"},
            {Framing::untilClose, "up to the end of the connection"},
        };
        // Two readers, three framings and three sizes make 18 rows.
        for (const bool singleShot : {false, true}) {
            const QString reader = QLatin1String(singleShot ? "single shot, " : "exchange, ");
            for (const auto& [framing, name] : framings) {
                const QString framed = reader + QLatin1String(name);
                QTest::newRow(qPrintable(framed + QStringLiteral(", at the bound")))
                    << singleShot << int(framing) << testBound;
                QTest::newRow(qPrintable(framed + QStringLiteral(", one byte over")))
                    << singleShot << int(framing) << testBound + 1;
                // 4 MiB, over four thousand times the bound, so reading on past it would show
                // plainly in the byte count.
                QTest::newRow(qPrintable(framed + QStringLiteral(", far over")))
                    << singleShot << int(framing) << (qint64(4) << 20);
            }
        }
    }

    void aBodyPastItsBoundIsNotRead()
    {
        QFETCH(bool, singleShot);
        QFETCH(int, framing);
        QFETCH(qint64, bodyBytes);
        // Becomes a JSON string of exactly bodyBytes bytes: at the bound, 998 letters between two
        // quotes.
        QByteArray body(bodyBytes, 'x');
        body[0] = '"';
        body[bodyBytes - 1] = '"';
        sim().control().answerRaw(boundedPath, framedReply(200, body, Framing(framing)));
        const QUrl url = sim().url(boundedPath);
        const ReadOutcome outcome =
            run(singleShot ? readThroughSingleShot(url, testBound) : readThroughExchange(url, testBound));
        // 1000 bytes must arrive whole and be counted whole; 1001 must be refused.
        if (bodyBytes <= testBound) {
            QCOMPARE(outcome.failure, HttpExchange::Failure::none);
            QCOMPARE(outcome.body, body);
            QCOMPARE(outcome.bytesRead, bodyBytes);
        } else {
            QCOMPARE(outcome.failure, HttpExchange::Failure::tooLarge);
            QVERIFY(outcome.body.isEmpty());
            // An upper limit and not an exact count, since a reader may refuse on the declared
            // length before taking in any of the body.
            QVERIFY2(outcome.bytesRead <= testBound, qPrintable(QString::number(outcome.bytesRead)));
        }
    }

    // A watch hears of a body while it comes in only where it stays in one place: room for its
    // declared length set aside, and no more than that arriving.
    void aWatchedBodyIsToldInItsPlace_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<qint64>("bound");
        // An empty string means the watch must hear nothing at all.
        QTest::addColumn<QString>("told");
        // 4194306 bytes with the quotes: below the 8 MiB bound and above the 1 MiB one, so the
        // same body serves the accepted and the refused rows.
        const QByteArray body = '"' + QByteArray(4 << 20, 'x') + '"';
        QTest::newRow("a declared length")
            << framedReply(200, body, Framing::declared) << qint64(8 << 20) << QStringLiteral("grown kept");
        // Chunks do not tell the full length beforehand, so no room can be set aside and the watch
        // stays silent even though the body is within its bound.
        QTest::newRow("chunked") << framedReply(200, body, Framing::chunked) << qint64(8 << 20) << QString();
        QTest::newRow("a length past the bound")
            << framedReply(200, body, Framing::declared) << qint64(1 << 20) << QString();
        // Whether the end comes before the watch starts is the connection's to say.
        QTest::newRow("a body cut short")
            << declaredHead(1 << 20) << qint64(8 << 20) << QStringLiteral("grown moving, or nothing");
    }

    void aWatchedBodyIsToldInItsPlace()
    {
        QFETCH(QByteArray, reply);
        QFETCH(qint64, bound);
        QFETCH(QString, told);
        sim().control().answerRaw(boundedPath, reply);
        RecordingWatch watch;
        const ReadOutcome outcome = run(readThroughExchange(sim().url(boundedPath), bound, &watch));
        const QString heard = watch.told.join(u' ');
        // Either silence or the full "grown moving" passes: with the comma added it matches the
        // start of the expected text, while "grown" alone becomes "grown," and does not.
        if (told.endsWith(u", or nothing"))
            QVERIFY2(heard.isEmpty() || told.startsWith(heard + u','), qPrintable(heard));
        else
            QCOMPARE(heard, told);
        // Checked in all rows; a watch that heard nothing still has its initial true.
        QVERIFY(watch.samePlace);
        if (watch.told.contains(u"kept")) {
            QCOMPARE(outcome.failure, HttpExchange::Failure::none);
            // Sizes come first, so a body of the wrong length shows as two numbers before the
            // contents are compared.
            QCOMPARE(watch.keptBody.size(), outcome.body.size());
            QVERIFY(watch.keptBody == outcome.body);
        }
    }

    // The transport's bound, given or its default, on both of its ways to the platform; a status
    // the request does not read is that status whatever its body's size.
    void theTransportRefusesWhatPassesItsBound_data()
    {
        QTest::addColumn<bool>("sendOnce");
        QTest::addColumn<QByteArray>("reply");
        // 0: none given.
        QTest::addColumn<qint64>("bound");
        // A TransportFailure::Kind as an int, or -1 where the request must succeed.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("status");
        using Kind = TransportFailure::Kind;
        // Only the size matters at this level: the transport is expected to hand back blanks as
        // they are, with no reading of JSON.
        const QByteArray atBound(testBound, ' ');
        const QByteArray over(testBound + 1, ' ');
        for (const bool sendOnce : {false, true}) {
            const QString way = QLatin1String(sendOnce ? "sent once, " : "shared connection, ");
            QTest::newRow(qPrintable(way + QStringLiteral("at the bound")))
                << sendOnce << framedReply(200, atBound, Framing::chunked) << testBound << -1
                << 200;
            QTest::newRow(qPrintable(way + QStringLiteral("one byte over, chunked")))
                << sendOnce << framedReply(200, over, Framing::chunked) << testBound
                << int(Kind::tooLarge) << 200;
            QTest::newRow(qPrintable(way + QStringLiteral("one byte over, with its length")))
                << sendOnce << framedReply(200, over, Framing::declared) << testBound
                << int(Kind::tooLarge) << 200;
            // The body is over the bound as well, but the failure must name the status and not the
            // size.
            QTest::newRow(qPrintable(way + QStringLiteral("a 500 past the bound")))
                << sendOnce << framedReply(500, over, Framing::untilClose) << testBound
                << int(Kind::status) << 500;
            // The head alone declares one byte past the default, so no body of that size has to be
            // sent.
            QTest::newRow(qPrintable(way + QStringLiteral("no bound given, past the default")))
                << sendOnce << declaredHead(PlatformTransport::defaultMaxBodyBytes + 1) << qint64(0)
                << int(Kind::tooLarge) << 200;
        }
    }

    void theTransportRefusesWhatPassesItsBound()
    {
        QFETCH(bool, sendOnce);
        QFETCH(QByteArray, reply);
        QFETCH(qint64, bound);
        QFETCH(int, kind);
        QFETCH(int, status);
        SimClient client(sim(), QStringLiteral("dispatch"));
        sim().control().answerRaw(boundedPath, reply);
        PlatformTransport::Request request;
        request.url = sim().url(boundedPath);
        request.sendOnce = sendOnce;
        // A bound of 0 leaves the request's own default in place; it is not passed on as a limit
        // of zero bytes.
        if (bound > 0)
            request.maxBodyBytes = bound;
        // Made once for both outcomes and then moved into whichever helper the row calls for.
        auto sent = client.api->transport().send({}, request);
        if (kind < 0) {
            const TransportReply answer = run(std::move(sent));
            QCOMPARE(answer.statusCode, status);
            QCOMPARE(answer.body, QByteArray(testBound, ' '));
            return;
        }
        const TransportFailure failure = failureOf<TransportFailure>(std::move(sent));
        QCOMPARE(int(failure.kind()), kind);
        // The status from the head is kept in the failure even when the body was refused for its
        // size.
        QCOMPARE(failure.statusCode(), std::optional<int>(status));
        // Nothing of a partly read body may reach the caller.
        QVERIFY(failure.reply().body.isEmpty());
    }

    // Each map read passes its own bound and says so in its own words: a head declaring one byte
    // past the bound is refused before its body, one declaring the bound itself is read on.
    void eachMapReadHasItsBound_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("bound");
        QTest::addColumn<QString>("sentence");
        // The first column picks the call in eachMapReadHasItsBound(); the path must be the one
        // that call requests, or the scripted reply is not met.
        QTest::newRow("the fleet") << "fleet" << "/map-view/last-location/" << live_map_reply_bounds::fleet
                                   << live_map_text::invalidFleetData.toString();
        QTest::newRow("a history") << "history" << "/map-view/trips/" << live_map_reply_bounds::history
                                   << live_map_text::unexpectedHistoryData.toString();
        QTest::newRow("a history's analysis") << "analysis" << "/map-view/native-analysis/"
                                              << live_map_reply_bounds::report
                                              << live_map_text::unexpectedHistoryData.toString();
        QTest::newRow("the map page") << "bootstrap" << "/map/" << live_map_reply_bounds::page
                                      << live_map_text::noMapConfiguration.toString();
        QTest::newRow("an immobiliser") << "immobilisation" << "/asset_immobilisation/" << live_map_reply_bounds::small
                                        << live_map_text::unexpectedImmobilisationData.toString();
        // This read passes no bound of its own, so the transport's default applies, still with a
        // message of the map's own.
        QTest::newRow("a read that names none") << "context" << "/map-view/native-context/"
                                                << PlatformTransport::defaultMaxBodyBytes
                                                << live_map_text::unexpectedMapData.toString();
    }

    void eachMapReadHasItsBound()
    {
        QFETCH(QString, read);
        QFETCH(QString, path);
        QFETCH(qint64, bound);
        QFETCH(QString, sentence);
        SimClient client(sim(), QStringLiteral("dispatch"));
        // Runs before any reply is scripted, so the client has its map configuration from an
        // ordinary answer when the call under test is made.
        run(client.api->bootstrap({}));
        const QString assetId = QStringLiteral("1");
        const AssetHistoryWindow day = AssetHistoryWindow::forDay(QDate(2024, 3, 5));
        // Called twice per row, once for each scripted length. The calls take different arguments
        // and return different types, so what they share is the failure message. A name that
        // matches none of the tests falls through to the context read.
        const std::function<QString()> failure = [&]() -> QString {
            if (read == u"fleet")
                return failureOf<LiveMapException>(client.api->fetchAssets({})).message();
            if (read == u"history")
                return failureOf<LiveMapException>(client.api->fetchHistoryBytes({}, assetId, day)).message();
            if (read == u"analysis")
                return failureOf<LiveMapException>(
                           client.api->fetchMapAnalysis({}, assetId, day, {QStringLiteral("trips")}))
                    .message();
            // The page was already read once above; this row expects the call to meet the scripted
            // reply, so the earlier result must not answer it.
            if (read == u"bootstrap")
                return failureOf<LiveMapException>(client.api->bootstrap({}, true)).message();
            if (read == u"immobilisation")
                return failureOf<LiveMapException>(client.api->fetchImmobilisation({}, assetId)).message();
            return failureOf<LiveMapException>(client.api->fetchMapContext({}, assetId)).message();
        };
        // For a bound of 1000 this would declare 1001 bytes, enough to refuse the reply from its
        // head.
        sim().control().answerRaw(path, declaredHead(bound + 1));
        QCOMPARE(failure(), sentence);
        // At the bound the body is read; it stops short, and the connection's end is what fails.
        sim().control().answerRaw(path, declaredHead(bound));
        // A different message from the one above shows that the declared length was accepted: a
        // bound one byte too low would give the row's sentence again.
        QCOMPARE(failure(), live_map_text::noConnection.toString());
    }
};

std::unique_ptr<QObject> makeReplyBoundsTest()
{
    return std::make_unique<ReplyBoundsTest>();
}

} // namespace vantorel

#include "test_reply_bounds.moc"
