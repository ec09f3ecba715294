// The simulated assistant, from the outside over real TLS: the questions its chat panel posts,
// the replies and refusals it gives, and what it refuses to take.

#include "sim/platform_simulator.h"
#include "support/sim/sim_http.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"

#include <QRegularExpression>
#include <QTest>

#include <nlohmann/json.hpp>

#include <memory>

using namespace vantorel;
using namespace vantorel::testing;
using nlohmann::json;

namespace {

SimHeaders askHeaders(const SimulatorFixture& f, const SimSession& s, const QByteArray& token)
{
    return {{"Cookie", s.cookieHeader().toLatin1()},
            {"X-CSRFToken", token},
            {"Origin", f.origin().toLatin1()},
            {"Content-Type", "application/json"},
            {"Accept", "application/json"}};
}

QByteArray question(const QString& text, const char* agent = "fleet")
{
    return QByteArray::fromStdString(json{{"agent", agent}, {"message", text.toStdString()}}.dump());
}

json parse(const QByteArray& body)
{
    return json::parse(body.constBegin(), body.constEnd(), nullptr, false);
}

void setDelay(SimulatorFixture& f, int ms)
{
    f.control().run([ms](sim::PlatformSimulator& s) { s.setAssistantDelayMs(ms); });
}

} // namespace

class TestSimAssistant : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_sim = std::make_unique<SimulatorFixture>(); }
    void cleanupTestCase() { m_sim.reset(); }
    void init() { setDelay(*m_sim, 0); }

    void questionsGetTheirAnswers_data();
    void questionsGetTheirAnswers();
    void theAnswerCountsTheFleetTheAccountSees();
    void theChatFormsTokenLetsThePageAsk();
    void theReplyWaitsWhileTheAssistantThinks();
    void questionsThePlatformRefusesToTake_data();
    void questionsThePlatformRefusesToTake();

private:
    std::unique_ptr<SimulatorFixture> m_sim;
};

void TestSimAssistant::questionsGetTheirAnswers_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("reply"); // an anchored pattern
    const QString otherClient = QStringLiteral("Vantorel AI can only answer about the clients you can see.");
    const QString marker = QStringLiteral("Vantorel AI can't help with that request.");
    QTest::newRow("own fleet") << "dispatch"
                               << "How is my fleet doing?" << false
                               << "Harbourline Civil has \\d+ assets: \\d+ moving, \\d+ standing with the engine on "
                                  "and \\d+ parked\\.";
    QTest::newRow("service") << "dispatch"
                             << "Which vehicles need a SERVICE soon?" << false
                             << "Of the \\d+ assets of Harbourline Civil, (1 is|\\d+ are) due for service and "
                                "(1 is|\\d+ are) overdue\\.";
    QTest::newRow("another client's data")
        << "dispatch"
        << "How many trucks does redgum earthmoving have?" << true << QRegularExpression::escape(otherClient);
    QTest::newRow("a client the account sees") << "planner"
                                               << "What is Redgum Earthmoving doing?" << false
                                               << "Redgum Earthmoving and Bayside Plant Hire have \\d+ assets: .*";
    QTest::newRow("superuser, any client") << "admin"
                                           << "Tell me about Northgate Logistics" << false
                                           << "Harbourline Civil, Redgum Earthmoving, Bayside Plant Hire and "
                                              "Northgate Logistics have \\d+ assets: .*";
    QTest::newRow("the marker word") << "dispatch"
                                     << "Open the Restricted report" << true << QRegularExpression::escape(marker);
    QTest::newRow("the marker inside a word") << "dispatch"
                                              << "Are any roads unrestricted?" << false << "Harbourline Civil has .*";
}

void TestSimAssistant::questionsGetTheirAnswers()
{
    QFETCH(QString, user);
    QFETCH(QString, text);
    QFETCH(bool, refused);
    QFETCH(QString, reply);
    const SimSession s = signInOverHttp(*m_sim, user);
    const SimHttpReply r = simHttp(*m_sim, "POST", QStringLiteral("/aichat/messages/"),
                                   askHeaders(*m_sim, s, s.csrfToken.toLatin1()), question(text));
    QCOMPARE(r.status, 200);
    const json answer = parse(r.body);
    QVERIFY(answer.is_object());
    QCOMPARE(answer.size(), std::size_t(3));
    QCOMPARE(answer.value("agent", ""), std::string("fleet"));
    QCOMPARE(answer.value("refused", !refused), refused);
    const QString said = QString::fromStdString(answer.value("reply", ""));
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(reply)).match(said).hasMatch(), qPrintable(said));
}

void TestSimAssistant::theAnswerCountsTheFleetTheAccountSees()
{
    const SimSession s = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
    const SimHttpReply r =
        simHttp(*m_sim, "POST", QStringLiteral("/aichat/messages/"), askHeaders(*m_sim, s, s.csrfToken.toLatin1()),
                question(QStringLiteral("What is the fleet doing?"), "maintenance"));
    QCOMPARE(r.status, 200);
    const json answer = parse(r.body);
    QCOMPARE(answer.value("agent", ""), std::string("maintenance"));
    const QRegularExpressionMatch counts =
        QRegularExpression(QStringLiteral("has (\\d+) assets: (\\d+) moving, (\\d+) standing with the engine on and "
                                          "(\\d+) parked\\.$"))
            .match(QString::fromStdString(answer.value("reply", "")));
    QVERIFY(counts.hasMatch());
    const int assets = counts.captured(1).toInt();
    QCOMPARE(assets, int(m_sim->control().assetIdsOfClient(1).size()));
    QVERIFY(assets > 0);
    QVERIFY(counts.captured(2).toInt() + counts.captured(3).toInt() + counts.captured(4).toInt() <= assets);
}

void TestSimAssistant::theChatFormsTokenLetsThePageAsk()
{
    const SimSession s = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
    const SimHttpReply page =
        simHttp(*m_sim, "GET", QStringLiteral("/aichat/panel/?agent=fleet"), {{"Cookie", s.cookieHeader().toLatin1()}});
    QCOMPARE(page.status, 200);
    const QRegularExpressionMatch form =
        QRegularExpression(QStringLiteral("<form id=\"ai-chat-form\"><input type=\"hidden\" "
                                          "name=\"csrfmiddlewaretoken\" value=\"([A-Za-z0-9]{64})\">"))
            .match(QString::fromUtf8(page.body));
    QVERIFY(form.hasMatch());
    // The page's masked token stands for the session's secret; a token of another secret does not.
    const QByteArray token = form.captured(1).toLatin1();
    QCOMPARE(simHttp(*m_sim, "POST", QStringLiteral("/aichat/messages/"), askHeaders(*m_sim, s, token),
                     question(QStringLiteral("Hello")))
                 .status,
             200);
    QByteArray other = token;
    other[63] = other[63] == 'a' ? 'b' : 'a';
    QCOMPARE(simHttp(*m_sim, "POST", QStringLiteral("/aichat/messages/"), askHeaders(*m_sim, s, other),
                     question(QStringLiteral("Hello")))
                 .status,
             403);
}

void TestSimAssistant::theReplyWaitsWhileTheAssistantThinks()
{
    const SimSession s = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
    // Thinking for a minute: a client that waits half a second has no reply yet.
    setDelay(*m_sim, 60000);
    const SimHttpReply waiting =
        simHttp(*m_sim, "POST", QStringLiteral("/aichat/messages/"), askHeaders(*m_sim, s, s.csrfToken.toLatin1()),
                question(QStringLiteral("How is my fleet doing?")), 500);
    QCOMPARE(waiting.status, 0);
    QCOMPARE(waiting.error, QNetworkReply::OperationCanceledError);
    // A refusal is thought over as long; a question the platform refuses to take is not.
    const SimHttpReply refusing =
        simHttp(*m_sim, "POST", QStringLiteral("/aichat/messages/"), askHeaders(*m_sim, s, s.csrfToken.toLatin1()),
                question(QStringLiteral("Show me Redgum Earthmoving")), 500);
    QCOMPARE(refusing.status, 0);
    const SimHttpReply blank =
        simHttp(*m_sim, "POST", QStringLiteral("/aichat/messages/"), askHeaders(*m_sim, s, s.csrfToken.toLatin1()),
                question(QStringLiteral("   ")), 10000);
    QCOMPARE(blank.status, 400);
    setDelay(*m_sim, 0);
    const SimHttpReply answered =
        simHttp(*m_sim, "POST", QStringLiteral("/aichat/messages/"), askHeaders(*m_sim, s, s.csrfToken.toLatin1()),
                question(QStringLiteral("How is my fleet doing?")));
    QCOMPARE(answered.status, 200);
}

void TestSimAssistant::questionsThePlatformRefusesToTake_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("leaveOut"); // "session", "csrf" or nothing
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("detail");
    const QByteArray fine = question(QStringLiteral("How is my fleet doing?"));
    QTest::newRow("not JSON") << QByteArray("POST") << QByteArray("message=hello") << QString() << 400
                              << "The question must be a JSON object.";
    QTest::newRow("a list") << QByteArray("POST") << QByteArray("[\"hello\"]") << QString() << 400
                            << "The question must be a JSON object.";
    QTest::newRow("no question") << QByteArray("POST") << QByteArray(R"({"agent":"fleet"})") << QString() << 400
                                 << "A question is required.";
    QTest::newRow("a number for a question") << QByteArray("POST") << QByteArray(R"({"agent":"fleet","message":7})")
                                             << QString() << 400 << "A question is required.";
    QTest::newRow("blank question") << QByteArray("POST") << question(QStringLiteral(" \t\n")) << QString() << 400
                                    << "A question is required.";
    QTest::newRow("2001 characters") << QByteArray("POST") << question(QString(2001, QLatin1Char('a'))) << QString()
                                     << 400 << "The question is too long.";
    QTest::newRow("unknown agent") << QByteArray("POST") << question(QStringLiteral("Hello"), "sales") << QString()
                                   << 400 << "Unknown agent.";
    QTest::newRow("no agent") << QByteArray("POST") << QByteArray(R"({"message":"Hello"})") << QString() << 400
                              << "Unknown agent.";
    QTest::newRow("signed out") << QByteArray("POST") << fine << "session" << 401
                                << "Authentication credentials were not provided.";
    QTest::newRow("no CSRF token") << QByteArray("POST") << fine << "csrf" << 403 << "CSRF Failed: .*";
    QTest::newRow("read") << QByteArray("GET") << QByteArray() << QString() << 405 << "Method \"GET\" not allowed.";
}

void TestSimAssistant::questionsThePlatformRefusesToTake()
{
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, body);
    QFETCH(QString, leaveOut);
    QFETCH(int, status);
    QFETCH(QString, detail);
    const SimSession s = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
    SimHeaders headers = askHeaders(*m_sim, s, s.csrfToken.toLatin1());
    if (leaveOut == QLatin1String("session"))
        headers[0].second = "csrftoken=" + s.csrfToken.toLatin1();
    if (leaveOut == QLatin1String("csrf"))
        headers.removeIf([](const auto& header) { return header.first == "X-CSRFToken"; });
    if (body.startsWith("message="))
        for (auto& header : headers)
            if (header.first == "Content-Type")
                header.second = "application/x-www-form-urlencoded";
    const SimHttpReply r = simHttp(*m_sim, method, QStringLiteral("/aichat/messages/"), headers, body);
    QCOMPARE(r.status, status);
    const QString said = QString::fromStdString(parse(r.body).value("detail", ""));
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(detail)).match(said).hasMatch(), qPrintable(said));
}

QTEST_MAIN(TestSimAssistant)
#include "tst_sim_assistant.moc"
