/*
 * Checks how AiSidebarAccessService turns a session cookie and the platform's answer into yes, no
 * or "cannot tell", the last being an empty optional. One simulator and one sign-in serve the
 * whole class, while the service is rebuilt around each test. The service reads the current
 * session through a callback over a shared value, so a test can change the session after the
 * service exists. Most HTTP behaviour is provoked by faults set on the simulator, and requests are
 * counted to show when none was sent.
 */
#include "assistant_tests.h"

#include "live_map/task_runner.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"

#include "core/clock.h"
#include "webview/ai_sidebar_access.h"

#include <QTest>

namespace vantorel::testing {
namespace {

// The endpoint the check asks. Faults, delays and request counts in these tests are keyed by this
// path.
const QString sessionsPath = QStringLiteral("/aichat/sessions/");

// The reader holds the shared pointer, not the text, so a test that assigns to *m_session changes
// what the service reads next. An empty optional stands for having no session.
PlatformTransport::SessionReader sessionOf(std::shared_ptr<std::optional<QString>> session)
{
    return [session]() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(*session); };
}

// The Q_OBJECT class is defined in a .cpp file, so the .moc include at the end is needed for its
// meta-object code.
class AiSidebarAccessTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first test. The app platform has to be pointed at the
    // simulator before signing in, and the cookie from that sign-in is the one that counts as
    // current in the tests.
    void initTestCase()
    {
        m_fixture = std::make_unique<SimulatorFixture>();
        m_fixture->useAsAppPlatform();
        m_cookie = signInOverHttp(*m_fixture, QStringLiteral("admin")).sessionId;
        m_session = std::make_shared<std::optional<QString>>(m_cookie);
    }

    // Runs before each test and each data row. It restores the session, since some tests replace
    // or empty it, and builds a new service, since one test disposes its service.
    void init()
    {
        *m_session = m_cookie;
        m_service =
            std::make_unique<AiSidebarAccessService>(QUrl(m_fixture->origin()), sessionOf(m_session), Clock::system());
    }

    void cleanup()
    {
        // The service goes first, so it is gone before the simulator's faults and delays are
        // lifted for the next test.
        m_service.reset();
        m_fixture->control().clearFaults();
    }

    // The positive case, answered by the simulator without any fault. It also pins the request
    // itself: the agent asked for, the headers against caching and for JSON, and the session
    // cookie that was passed in.
    void theFleetSessionListSaysYes()
    {
        QCOMPARE(run(m_service->checkAvailable(m_cookie)), std::optional<bool>(true));
        const sim::SimRequest request = m_fixture->control().lastRequest(sessionsPath);
        QCOMPARE(request.query.queryItemValue(QStringLiteral("agent")), QStringLiteral("fleet"));
        QCOMPARE(request.header("accept"), QByteArray("application/json"));
        QCOMPARE(request.header("cache-control"), QByteArray("no-store"));
        QVERIFY(request.header("cookie").contains("sessionid=" + m_cookie.toUtf8()));
    }

    // A false answer and an empty one are different results here: false means the platform
    // refused, empty means the status proves nothing either way.
    void statuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<std::optional<bool>>("answer");
        // A redirect counts as a refusal, like the 401 and 403 beside it.
        for (const int status : {302, 401, 403, 404, 405})
            QTest::addRow("%d is no", status) << status << std::optional<bool>(false);
        // Being a 4xx is not enough for a no: 429 and 410 are expected to give the empty answer,
        // as 500 does.
        for (const int status : {500, 429, 410})
            QTest::addRow("%d cannot tell", status) << status << std::optional<bool>();
    }

    void statuses()
    {
        QFETCH(int, status);
        m_fixture->control().failEndpoint(sessionsPath, status);
        QTEST(run(m_service->checkAvailable(m_cookie)), "answer");
    }

    // With the status fixed at 200, the answer hangs on the body being an object whose "sessions"
    // is a list, and on its bytes being valid in the declared charset.
    void bodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<std::optional<bool>>("answer");
        // An empty list is a yes: access is shown by the list being there, not by it having
        // entries.
        QTest::newRow("an empty list") << QByteArray(R"({"sessions": []})") << QByteArray("application/json")
                                       << std::optional<bool>(true);
        QTest::newRow("null sessions") << QByteArray(R"({"sessions": null})") << QByteArray("application/json")
                                       << std::optional<bool>(false);
        QTest::newRow("a bare list") << QByteArray("[]") << QByteArray("application/json")
                                     << std::optional<bool>(false);
        QTest::newRow("an empty object") << QByteArray("{}") << QByteArray("application/json")
                                         << std::optional<bool>(false);
        QTest::newRow("not JSON") << QByteArray("<html></html>") << QByteArray("text/html")
                                  << std::optional<bool>(false);
        // The byte 0xFF cannot occur in UTF-8. The JSON around it has the right shape, so the bad
        // byte alone makes this a no.
        QTest::newRow("invalid UTF-8") << QByteArray("{\"sessions\": [\"\xff\"]}")
                                       << QByteArray("application/json; charset=utf-8") << std::optional<bool>(false);
        // 0xE9 is a valid letter in ISO-8859-1 but a broken sequence in UTF-8 here, so this row
        // passes when the declared charset is used for decoding.
        QTest::newRow("Latin-1 text") << QByteArray("{\"sessions\": [\"caf\xe9\"]}")
                                      << QByteArray("application/json; charset=ISO-8859-1")
                                      << std::optional<bool>(true);
        // The same byte 0xE9 lies above 0x7F, outside ASCII, so the declared charset turns the yes
        // of the row above into a no.
        QTest::newRow("ASCII with a high byte")
            << QByteArray("{\"sessions\": [\"\xe9\"]}") << QByteArray("application/json; charset=us-ascii")
            << std::optional<bool>(false);
    }

    // Calls the static answerFor directly, so these rows need no request and can feed bytes and
    // content types freely.
    void bodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, type);
        QTEST(AiSidebarAccessService::answerFor(200, body, type), "answer");
    }

    void anotherTwoHundredFromThePlatformIsNo()
    {
        m_fixture->control().answerRaw(sessionsPath,
                                       "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 26\r\n"
                                       "Connection: close\r\n\r\n{\"detail\": \"Unknown agent\"}");
        QCOMPARE(run(m_service->checkAvailable(m_cookie)), std::optional<bool>(false));
    }

    // A check is answered for the current session alone. First the cookie differs from the
    // session, then there is no session at all; both give false, and the request count must stay
    // where it was.
    void anotherCookieIsNoWithoutARequest()
    {
        // The simulator is shared by the whole class, so the count is compared with its value at
        // the start of the test instead of zero.
        const int before = m_fixture->control().requestCount(sessionsPath);
        QCOMPARE(run(m_service->checkAvailable(QStringLiteral("another"))), std::optional<bool>(false));
        *m_session = std::nullopt;
        QCOMPARE(run(m_service->checkAvailable(m_cookie)), std::optional<bool>(false));
        QCOMPARE(m_fixture->control().requestCount(sessionsPath), before);
    }

    // Session and cookie match as in the positive case and just the scheme is changed, so the
    // scheme alone must produce the no, before a request goes out.
    void anHttpOriginIsNoWithoutARequest()
    {
        const int before = m_fixture->control().requestCount(sessionsPath);
        QUrl origin(m_fixture->origin());
        origin.setScheme(QStringLiteral("http"));
        AiSidebarAccessService plain(origin, sessionOf(m_session), Clock::system());
        QCOMPARE(run(plain.checkAvailable(m_cookie)), std::optional<bool>(false));
        QCOMPARE(m_fixture->control().requestCount(sessionsPath), before);
    }

    // The check starts with a matching session, which is then replaced before the result is taken.
    // The expected answer is empty, not false, because a reply for the old cookie says nothing
    // about the new session.
    void aCookieThatChangesMeanwhileCannotTell()
    {
        m_fixture->control().delayEndpoint(sessionsPath, 300);
        auto check = start(m_service->checkAvailable(m_cookie));
        QVERIFY(waitUntil([&] { return m_fixture->control().requestCount(sessionsPath) > 0; }));
        *m_session = QStringLiteral("another-session");
        QCOMPARE(check.get(), std::optional<bool>());
    }

    void aClosedServiceCannotTell()
    {
        // The delay leaves the request unanswered long enough for dispose() to fall in the middle
        // of the check.
        m_fixture->control().delayEndpoint(sessionsPath, 300);
        const int before = m_fixture->control().requestCount(sessionsPath);
        auto running = start(m_service->checkAvailable(m_cookie));
        QVERIFY(waitUntil([&] { return m_fixture->control().requestCount(sessionsPath) > before; }));
        m_service->dispose();
        QCOMPARE(running.get(), std::optional<bool>());
        // After dispose() a new check is also empty, although the cookie still matches the
        // session.
        QCOMPARE(run(m_service->checkAvailable(m_cookie)), std::optional<bool>());
    }

private:
    // Declared first and so destroyed last: the simulator outlives the service that talks to it.
    std::unique_ptr<SimulatorFixture> m_fixture;
    QString m_cookie;
    std::shared_ptr<std::optional<QString>> m_session;
    std::unique_ptr<AiSidebarAccessService> m_service;
};

} // namespace

VANTOREL_ASSISTANT_TEST(AiSidebarAccessTest)

} // namespace vantorel::testing

#include "test_ai_sidebar_access.moc"
