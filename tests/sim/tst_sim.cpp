// The platform simulator, tested from the outside over real TLS: what a client sends and sees.

#include "sim/asset_json.h"
#include "sim/csrf.h"
#include "sim/platform_simulator.h"
#include "sim/recorded_history.h"
#include "sim/routes.h"
#include "support/sim/sim_http.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"
#include "support/sim/simulator_process.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QWebSocket>

#include <nlohmann/json.hpp>

#include <cmath>
#include <ctime>
#include <functional>
#include <numbers>

using namespace vantorel;
using namespace vantorel::testing;
using nlohmann::json;

namespace {

// Processor time used by all threads of this process, in whole milliseconds; time spent waiting is
// not in it. Only the difference between two reads means anything. 2 s and 345,678,901 ns give
// 2345. The cast comes before the multiplication, so the product is worked out in 64 bits.
qint64 processorTimeMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Objects in nlohmann's default json keep their keys sorted, so equal objects give the same text
// whatever order they were filled in. Numbers keep their kind: 1 is written "1" and 1.0 is written
// "1.0", so these two do not compare equal here.
QString dumpOf(const json& j)
{
    return QString::fromStdString(j.dump());
}
// JSON values compare through their text: QtTest cannot print them.
#define QCOMPARE_JSON(actual, expected) QCOMPARE(dumpOf(actual), dumpOf(expected))

// A body the fleet read accepts. The tests of refused requests send it too, so that their refusal
// cannot be put down to the body.
const QByteArray FleetBody = R"({"asset_id":"0","load_model":"0","search_text":null,"show_active_assets":true})";

// Carries the session alone, without the CSRF cookie. That is enough for reads, while a write that
// sends only this is refused.
QByteArray sessionCookie(const SimSession& s)
{
    return "sessionid=" + s.sessionId.toLatin1();
}

/// The headers of a native write: both cookies, the CSRF header and the map page as Referer.
SimHeaders writeHeaders(const SimulatorFixture& f, const SimSession& s)
{
    // The order counts: some tests replace the Content-Type by its index, 3. A header put in
    // before it would make them overwrite the wrong one.
    return {{"Cookie", s.cookieHeader().toLatin1()},
            {"X-CSRFToken", s.csrfToken.toLatin1()},
            {"Referer", f.url(QStringLiteral("/map/")).toEncoded()},
            {"Content-Type", "application/json"},
            {"Accept", "application/json"}};
}

// With exceptions turned off, broken text gives a discarded value whose is_object() is false.
// Tests can therefore hand in any body, such as the cut one in droppedConnection, and check the
// result.
json parse(const QByteArray& body)
{
    return json::parse(body.constBegin(), body.constEnd(), nullptr, false);
}

/// The fleet as a signed-in client reads it.
json fleetOf(const SimulatorFixture& f, const SimSession& s, SimHeaders extra = {})
{
    SimHeaders h = writeHeaders(f, s);
    h += extra;
    const SimHttpReply r = simHttp(f, "POST", QStringLiteral("/map-view/last-location/"), h, FleetBody);
    // A refused read gives null and not an empty object, so a test that expects an empty fleet,
    // "{}", cannot pass because of an error.
    if (r.status != 200)
        return json();
    return parse(r.body);
}

/// A fleet stream socket opened the way the app opens it.
struct Stream
{
    QWebSocket socket;
    QList<QByteArray> frames;
    // QWebSocket sends this text as the Origin header of the handshake, which is how
    // streamHandshakeIsChecked plays another site.
    explicit Stream(const QString& origin)
        : socket(origin)
    {
        // The socket is also the context object, so the connection ends together with it. The
        // lambda holds `this`; as a QWebSocket cannot be copied, neither can a Stream, and the
        // pointer stays good.
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
                         [this](const QString& text) { frames.append(text.toUtf8()); });
    }
    // True only when the handshake went through and the socket is still connected. A refusal gives
    // false as soon as the socket reports it, and silence gives false after 100 turns of 50 ms,
    // about five seconds.
    bool open(const SimulatorFixture& f, const QString& path, const QByteArray& cookie)
    {
        socket.setSslConfiguration(f.sslConfiguration());
        QUrl url = f.url(path);
        url.setScheme(QStringLiteral("wss"));
        QNetworkRequest request(url);
        // Without a cookie the header is left out altogether instead of being sent empty.
        if (!cookie.isEmpty())
            request.setRawHeader("Cookie", cookie);
        // Both spies exist before open() is called, so a signal that comes at once is not missed.
        QSignalSpy connected(&socket, &QWebSocket::connected);
        QSignalSpy disconnected(&socket, &QWebSocket::disconnected);
        socket.open(request);
        // Ends at the first of the two signals. qWait keeps the event loop running, without which
        // neither could arrive.
        for (int i = 0; i < 100 && connected.isEmpty() && disconnected.isEmpty(); ++i)
            QTest::qWait(50);
        return !connected.isEmpty() && socket.state() == QAbstractSocket::ConnectedState;
    }
};

// The fleet JSON is keyed by the asset's id as text, so the ids become text to be compared with
// its keys. A set is used because the order does not matter.
QSet<QString> idsOf(const QList<int>& ids)
{
    QSet<QString> out;
    for (int id : ids)
        out.insert(QString::number(id));
    return out;
}

/// The fleet JSON without the times that depend on when it was generated.
json withoutTimes(json asset)
{
    // An asset of status "unknown" has a null location, and erasing a key from null would throw.
    // The argument is a copy, so the caller's asset keeps its times.
    if (asset.contains("location") && asset["location"].is_object())
        for (const char* k : {"record_time", "record_time_device", "receive_time"})
            asset["location"].erase(k);
    // The beacons are dropped whole, so tests that compare assets through this function say
    // nothing about them.
    if (asset.contains("bluetooth_beacons"))
        asset.erase("bluetooth_beacons");
    return asset;
}

} // namespace

// One simulator serves nearly all the tests. Those that delete an account, turn the clock or need
// other options start a fixture of their own. Smaller changes, such as an immobilised asset or
// edited categories, stay for the tests that follow, so a test looks up the asset it needs and
// counts from the present value instead of assuming a fresh fleet.
class TestSim : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_sim = std::make_unique<SimulatorFixture>(); }
    void cleanupTestCase() { m_sim.reset(); }
    // Runs after each data row, also after a failed one. A fault that was armed but not used up,
    // like the 429 in forcedStatusThenRecovery, would otherwise hit a later test.
    void cleanup()
    {
        m_sim->control().clearFaults();
        m_sim->control().pauseStream();
    }

    void signInExchangeAndSession_data();
    void signInExchangeAndSession();
    void exchangeCookiesAreProtected();
    void wrongPasswordShowsTheFormAgain();
    void browserSignInStaysOnThePlatform_data();
    void browserSignInStaysOnThePlatform();
    void exchangeTokenWorksOnce_data();
    void exchangeTokenWorksOnce();
    void exchangeTokenExpires();
    void noSession_data();
    void noSession();
    void writeWithoutCsrfIsRefused_data();
    void writeWithoutCsrfIsRefused();
    void formWriteWithoutCsrfIsRefused();
    void wrongMethod_data();
    void wrongMethod();
    void mapPageCarriesTheBootstrap_data();
    void mapPageCarriesTheBootstrap();
    void clientChoiceScopesTheFleet();
    void mapClientHeader_data();
    void mapClientHeader();
    void watchlistFacts_data();
    void watchlistFacts();
    void everyStatusIsInTheFleet();
    void aLongHistoryListsEveryRecordOnceInOrder();
    void aLongHistoryGoesOutAsItsWholeText();
    void nativeAsset_data();
    void nativeAsset();
    void favouritesAnswerEveryReferenceOnce();
    void profileNamesTheUser();
    void homeDestinationsHaveContentAndWorkingLinks_data();
    void homeDestinationsHaveContentAndWorkingLinks();
    void signedInPagesCarryTheChatPanel_data();
    void signedInPagesCarryTheChatPanel();
    void streamMovesOnlyExistingAssets();
    void streamHandshakeIsChecked_data();
    void streamHandshakeIsChecked();
    void canStreamSendsReadings();
    void pushedStreamMessageArrivesAsSent();
    void sessionExpiryIsSeenByClients();
    void accountDeletionIsSeenByClients();
    void forcedStatusThenRecovery();
    void delayedReply();
    void droppedConnection();
    void droppedStreams();
    void immobilisationCommandsAreCounted();
    void immobilisationIsRefusedWithoutTheRight_data();
    void immobilisationIsRefusedWithoutTheRight();
    void assetControlChangesAreChecked_data();
    void assetControlChangesAreChecked();
    void assetControlAnswersAsUnavailableOnTheSwitch();
    void mapScriptTakesOnlyAnIdentifierAsItsCallback_data();
    void mapScriptTakesOnlyAnIdentifierAsItsCallback();
    void sameSeedSameFleet();
    void largeFleetStartsAndStreams();
    void theProgramServesTilesAtEveryZoomAndStaysUp();

private:
    std::unique_ptr<SimulatorFixture> m_sim;
};

void TestSim::signInExchangeAndSession_data()
{
    QTest::addColumn<QString>("username");
    QTest::newRow("superuser") << QStringLiteral("admin");
    QTest::newRow("ordinary user") << QStringLiteral("dispatch");
    QTest::newRow("user of two clients") << QStringLiteral("planner");
    QTest::newRow("user without map access and e-mail") << QStringLiteral("workshop");
}

void TestSim::signInExchangeAndSession()
{
    QFETCH(QString, username);
    // The expected values come from the simulator's own account, so the test does not repeat them.
    // Its optional e-mail decides which of the two checks at the end applies: without one, the
    // reply must carry null and not an empty text.
    const sim::Account account = m_sim->account(username);
    const SimSession s = signInOverHttp(*m_sim, username);
    const SimHttpReply r = simHttp(*m_sim, "GET", QStringLiteral("/app-session/"),
                                   {{"Cookie", sessionCookie(s)}, {"Accept", "application/json"}});
    QCOMPARE(r.status, 200);
    const json j = parse(r.body);
    QVERIFY(j.is_object());
    QCOMPARE_JSON(j["website_user_id"], json(account.websiteUserId));
    QVERIFY(j["website_user_id"].is_number_integer());
    QCOMPARE(QString::fromStdString(j["name"].get<std::string>()), account.name);
    QCOMPARE_JSON(j["is_superuser"], json(account.isSuperuser));
    QCOMPARE_JSON(j["is_isolated"], json(false));
    if (account.email)
        QCOMPARE(QString::fromStdString(j["email"].get<std::string>()), *account.email);
    else
        QVERIFY(j["email"].is_null());
}

void TestSim::exchangeCookiesAreProtected()
{
    // Drive the exchange by hand to see its cookies.
    const SimSession first = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
    QVERIFY(!first.sessionId.isEmpty());
    QString token;
    // Issues a token inside the simulator for website user 2, the dispatch account, without the
    // sign-in form. The lambda writes to a local by reference, which relies on run() having
    // finished it on return.
    m_sim->control().run([&](sim::PlatformSimulator& s) { token = s.sessions().issueToken(2); });
    const SimHttpReply r = simHttp(*m_sim, "GET", QStringLiteral("/app-exchange/?token=") + token);
    QCOMPARE(r.status, 302);
    QCOMPARE(r.header("Location"), QByteArray("/"));
    const QNetworkCookie* session = r.setCookie("sessionid");
    const QNetworkCookie* csrf = r.setCookie("csrftoken");
    QVERIFY(session && csrf);
    // HttpOnly keeps the session cookie out of reach of page scripts, and Secure keeps it off
    // plain http.
    QVERIFY(session->isHttpOnly());
    QVERIFY(session->isSecure());
    QVERIFY(!csrf->isHttpOnly()); // page scripts read it for their writes
    QVERIFY(csrf->isSecure());
    QVERIFY(sim::Csrf::secretOf(csrf->value()));
    // The same user signed in a moment ago, yet the exchange has to start a session of its own and
    // not hand out the first one again.
    QVERIFY(session->value() != first.sessionId.toLatin1());
}

void TestSim::wrongPasswordShowsTheFormAgain()
{
    // The helper throws when the sign-in does not go through. That says little about the reply, so
    // the rest of the test sends the form by hand.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             signInOverHttp(*m_sim, QStringLiteral("admin"), QStringLiteral("wrong")));
    // Fetches the form for the two halves of the CSRF check: the hidden field in the page and the
    // csrftoken cookie. The post below has to send both.
    const SimHttpReply page = simHttp(*m_sim, "GET", QStringLiteral("/app-logout/"));
    static const QRegularExpression field(QStringLiteral("name=\"csrfmiddlewaretoken\" value=\"([A-Za-z0-9]+)\""));
    const QString token = field.match(QString::fromUtf8(page.body)).captured(1);
    const SimHttpReply r = simHttp(*m_sim, "POST", QStringLiteral("/app-login/"),
                                   {{"Content-Type", "application/x-www-form-urlencoded"},
                                    {"Cookie", "csrftoken=" + page.cookie("csrftoken").toLatin1()},
                                    {"Referer", m_sim->url(QStringLiteral("/app-logout/")).toEncoded()}},
                                   "csrfmiddlewaretoken=" + token.toLatin1() + "&username=admin&password=nope");
    // A wrong password is no HTTP error here. The form comes back with status 200, without a
    // redirect, with a message and with the user name still filled in.
    QCOMPARE(r.status, 200);
    QVERIFY(r.header("Location").isEmpty());
    QVERIFY(r.body.contains("Please enter a correct username and password."));
    QVERIFY(r.body.contains("id=\"login-form\""));
    QVERIFY(r.body.contains("value=\"admin\""));
}

void TestSim::browserSignInStaysOnThePlatform_data()
{
    // The values are percent-encoded already, because the test puts them into the form body as
    // they stand: "%2Fprofile%2F%3Ftab%3Ddevices" is the path "/profile/?tab=devices".
    QTest::addColumn<QByteArray>("next");
    QTest::addColumn<QByteArray>("location");
    QTest::newRow("a platform page") << QByteArray("%2Fprofile%2F%3Ftab%3Ddevices")
                                     << QByteArray("/profile/?tab=devices");
    QTest::newRow("no next") << QByteArray() << QByteArray("/");
    QTest::newRow("another host, scheme-relative") << QByteArray("%2F%2Felsewhere.example%2F") << QByteArray("/");
    QTest::newRow("another host, absolute") << QByteArray("https%3A%2F%2Felsewhere.example%2F") << QByteArray("/");
    // %5C is a backslash. Browsers read a backslash in such an address as a slash, so a target
    // that begins with "/" and a backslash would lead to another host just like one that begins
    // with "//". A check for one leading slash would let both through.
    QTest::newRow("backslash trick") << QByteArray("%2F%5Celsewhere.example") << QByteArray("/");
}

void TestSim::browserSignInStaysOnThePlatform()
{
    QFETCH(QByteArray, next);
    QFETCH(QByteArray, location);
    const SimHttpReply page = simHttp(*m_sim, "GET", QStringLiteral("/login/"));
    static const QRegularExpression field(QStringLiteral("name=\"csrfmiddlewaretoken\" value=\"([A-Za-z0-9]+)\""));
    const QString token = field.match(QString::fromUtf8(page.body)).captured(1);
    // With no token found the post would end in a 403, which says less about the cause than a
    // failure here.
    QVERIFY(!token.isEmpty());
    // The row without a target leaves the `next` field out altogether instead of sending it empty.
    const SimHttpReply r =
        simHttp(*m_sim, "POST", QStringLiteral("/login/"),
                {{"Content-Type", "application/x-www-form-urlencoded"},
                 {"Cookie", "csrftoken=" + page.cookie("csrftoken").toLatin1()},
                 {"Referer", m_sim->url(QStringLiteral("/login/")).toEncoded()}},
                "csrfmiddlewaretoken=" + token.toLatin1() + "&username=dispatch&password=demo-dispatch-pass"
                    + (next.isEmpty() ? QByteArray() : "&next=" + next));
    QCOMPARE(r.status, 302);
    QCOMPARE(r.header("Location"), location);
    QVERIFY(r.setCookie("sessionid") && r.setCookie("sessionid")->isHttpOnly());
}

void TestSim::exchangeTokenWorksOnce_data()
{
    QTest::addColumn<QString>("token");
    QTest::addColumn<bool>("useFirst");
    // The token is empty in this row because a real one can only be issued while the test runs;
    // `useFirst` tells the test to do that and to spend it once.
    QTest::newRow("a token already used") << QString() << true;
    QTest::newRow("an unknown token") << QStringLiteral("NoSuchTokenAtAll0000000000000000000000000000") << false;
    QTest::newRow("an empty token") << QStringLiteral("") << false;
}

void TestSim::exchangeTokenWorksOnce()
{
    QFETCH(QString, token);
    QFETCH(bool, useFirst);
    if (useFirst) {
        m_sim->control().run([&](sim::PlatformSimulator& s) { token = s.sessions().issueToken(1); });
        // The first use has to succeed. Otherwise the 400 below could come from a token that never
        // worked, and would show nothing about a second use.
        QCOMPARE(simHttp(*m_sim, "GET", QStringLiteral("/app-exchange/?token=") + token).status, 302);
    }
    const SimHttpReply r = simHttp(*m_sim, "GET", QStringLiteral("/app-exchange/?token=") + token);
    QCOMPARE(r.status, 400);
    QVERIFY(!r.setCookie("sessionid"));
}

void TestSim::exchangeTokenExpires()
{
    // The fixture holds a pointer to this clock, so the clock is declared first and outlives it.
    // Turning it by hand saves the test a real wait of five minutes.
    sim::ManualSimClock clock;
    SimulatorFixture own(SimulatorFixture::testOptions(), &clock);
    QString fresh, stale;
    own.control().run([&](sim::PlatformSimulator& s) { stale = s.sessions().issueToken(1); });
    // Five minutes are 300,000 ms, and one more millisecond puts `stale` past its time. `fresh` is
    // issued after the jump, so its success shows that the age of a token counts and not the time
    // on the clock.
    clock.advance(5 * 60 * 1000 + 1);
    own.control().run([&](sim::PlatformSimulator& s) { fresh = s.sessions().issueToken(1); });
    QCOMPARE(simHttp(own, "GET", QStringLiteral("/app-exchange/?token=") + stale).status, 400);
    QCOMPARE(simHttp(own, "GET", QStringLiteral("/app-exchange/?token=") + fresh).status, 302);
}

void TestSim::mapScriptTakesOnlyAnIdentifierAsItsCallback_data()
{
    QTest::addColumn<QString>("callback");
    QTest::addColumn<int>("status");
    QTest::newRow("a name") << QStringLiteral("vnMapReady_2") << 200;
    // %0A is a line feed. In many regular expressions "$" also matches just before a last line
    // feed, so a pattern that ends that way would accept this name; the row makes sure that the
    // whole text is checked.
    QTest::newRow("a line feed after the name") << QStringLiteral("vnMapReady%0A") << 400;
    QTest::newRow("a call") << QStringLiteral("alert(1)") << 400;
    QTest::newRow("a leading digit") << QStringLiteral("2ready") << 400;
    QTest::newRow("none") << QString() << 400;
}

void TestSim::mapScriptTakesOnlyAnIdentifierAsItsCallback()
{
    QFETCH(QString, callback);
    QFETCH(int, status);
    // The callback is appended as it stands, already escaped where needed, so the %0A row reaches
    // the simulator as a real line feed.
    const SimHttpReply r = simHttp(*m_sim, "GET", QStringLiteral("/maps/api/js?key=k&callback=") + callback);
    QCOMPARE(r.status, status);
    if (status == 200)
        QVERIFY(r.body.contains("vnMapReady_2"));
}

void TestSim::noSession_data()
{
    // Two kinds of answer are expected. Paths that give data reply 401 with a JSON `detail`, and
    // pages reply 302 to the sign-in page with the way back in `next`.
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("location");
    QTest::newRow("account identity") << QByteArray("GET") << QStringLiteral("/app-session/") << 401 << QByteArray();
    QTest::newRow("fleet read") << QByteArray("POST") << QStringLiteral("/map-view/last-location/") << 401
                                << QByteArray();
    QTest::newRow("one asset") << QByteArray("GET") << QStringLiteral("/map-view/native-asset/?asset_id=1001") << 401
                               << QByteArray();
    QTest::newRow("categories") << QByteArray("GET") << QStringLiteral("/map-view/all-other-data/") << 401
                                << QByteArray();
    QTest::newRow("map page") << QByteArray("GET") << QStringLiteral("/map/") << 302
                              << QByteArray("/login/?next=/map/");
    QTest::newRow("home page") << QByteArray("GET") << QStringLiteral("/") << 302 << QByteArray("/login/?next=/");
    // The "?" and "=" that belong to the wanted page are escaped inside `next` while the slashes
    // stay, so "/profile/?tab=devices" becomes "/profile/%3Ftab%3Ddevices". Left as they are, they
    // would mix with the query of the sign-in page itself.
    QTest::newRow("profile page with a query") << QByteArray("GET") << QStringLiteral("/profile/?tab=devices") << 302
                                               << QByteArray("/login/?next=/profile/%3Ftab%3Ddevices");
    QTest::newRow("immobilisation page") << QByteArray("GET") << QStringLiteral("/asset_immobilisation/?asset_id=1001")
                                         << 302 << QByteArray("/login/?next=/asset_immobilisation/%3Fasset_id%3D1001");
}

void TestSim::noSession()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, location);
    // A session cookie the platform never issued counts as none.
    const SimHttpReply r = simHttp(*m_sim, method, path,
                                   {{"Cookie", "sessionid=abcdefabcdefabcdefabcdefabcdefab"},
                                    {"Referer", m_sim->url(QStringLiteral("/map/")).toEncoded()},
                                    {"Content-Type", "application/json"}},
                                   method == "POST" ? FleetBody : QByteArray());
    QCOMPARE(r.status, status);
    // The expected location is empty for the 401 rows, so this line also checks that they do not
    // redirect.
    QCOMPARE(r.header("Location"), location);
    if (status == 401)
        QVERIFY(parse(r.body).contains("detail"));
}

void TestSim::writeWithoutCsrfIsRefused_data()
{
    // The first two rows are requests that pass. Each of the others spoils one thing in such a
    // request, so a 403 can be put down to that one thing.
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("status");
    QTest::newRow("all present") << QString() << 200;
    QTest::newRow("masked form token in the header") << QStringLiteral("masked") << 200;
    QTest::newRow("no X-CSRFToken header") << QStringLiteral("no-header") << 403;
    QTest::newRow("header differs from the cookie") << QStringLiteral("other-token") << 403;
    QTest::newRow("no csrftoken cookie") << QStringLiteral("no-cookie") << 403;
    // Both accepted forms have a fixed length: 32 characters for the secret itself and 64 for a
    // masked token. This row sends the right 32 and eight more, which is neither.
    QTest::newRow("token of 40 characters") << QStringLiteral("length") << 403;
    QTest::newRow("no Referer") << QStringLiteral("no-referer") << 403;
    QTest::newRow("Referer on another site") << QStringLiteral("foreign-referer") << 403;
    QTest::newRow("Referer over http") << QStringLiteral("http-referer") << 403;
    QTest::newRow("Origin of another site") << QStringLiteral("foreign-origin") << 403;
}

void TestSim::writeWithoutCsrfIsRefused()
{
    QFETCH(QString, change);
    QFETCH(int, status);
    const SimSession s = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
    // Starts from a complete and acceptable set of values, of which the chain below changes at
    // most one. A value left empty means that its header is not sent at all.
    QByteArray cookie = s.cookieHeader().toLatin1();
    QByteArray token = s.csrfToken.toLatin1();
    QByteArray referer = m_sim->url(QStringLiteral("/map/")).toEncoded();
    QByteArray origin;
    if (change == QLatin1String("masked"))
        token = sim::Csrf::mask(s.csrfToken).toLatin1();
    else if (change == QLatin1String("no-header"))
        token.clear();
    else if (change == QLatin1String("other-token"))
        token = sim::Csrf::newSecret().toLatin1();
    else if (change == QLatin1String("no-cookie"))
        cookie = sessionCookie(s);
    else if (change == QLatin1String("length"))
        token = token.left(32) + "abcdefgh";
    else if (change == QLatin1String("no-referer"))
        referer.clear();
    else if (change == QLatin1String("foreign-referer"))
        referer = "https://elsewhere.example/map/";
    else if (change == QLatin1String("http-referer"))
        referer = QByteArray("http://127.0.0.1:") + QByteArray::number(m_sim->port()) + "/map/";
    else if (change == QLatin1String("foreign-origin"))
        origin = "https://elsewhere.example";
    SimHeaders h = {{"Cookie", cookie}, {"Content-Type", "application/json"}};
    if (!token.isEmpty())
        h.append({"X-CSRFToken", token});
    if (!referer.isEmpty())
        h.append({"Referer", referer});
    if (!origin.isEmpty())
        h.append({"Origin", origin});
    const SimHttpReply r = simHttp(*m_sim, "POST", QStringLiteral("/map-view/last-location/"), h, FleetBody);
    QCOMPARE(r.status, status);
    const json j = parse(r.body);
    QVERIFY(j.is_object());
    // The beginning of `detail` shows that the CSRF check refused the request, and not some other
    // rule that answers 403 as well.
    if (status == 403)
        QVERIFY(QString::fromStdString(j["detail"].get<std::string>()).startsWith(QLatin1String("CSRF Failed")));
    else
        QVERIFY(!j.empty()); // dispatch sees the assets of their client
}

void TestSim::formWriteWithoutCsrfIsRefused()
{
    // The superuser is the useful account here. Their fleet is empty until a client is chosen, so
    // a choice that went through in spite of the 403 would show up as a fleet with assets in it.
    const SimSession s = signInOverHttp(*m_sim, QStringLiteral("admin"));
    const SimHttpReply r = simHttp(*m_sim, "POST", QStringLiteral("/telematics/set-client/"),
                                   {{"Cookie", sessionCookie(s)},
                                    {"Content-Type", "application/x-www-form-urlencoded"},
                                    {"Referer", m_sim->url(QStringLiteral("/map/")).toEncoded()}},
                                   "client=2");
    QCOMPARE(r.status, 403);
    QVERIFY(r.body.contains("CSRF verification failed"));
    // Nothing was chosen: the fleet stays empty for a superuser without a client.
    QCOMPARE_JSON(fleetOf(*m_sim, s), json::object());
}

void TestSim::wrongMethod_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("allow");
    QTest::newRow("GET of the fleet read")
        << QByteArray("GET") << QStringLiteral("/map-view/last-location/") << QByteArray("POST");
    QTest::newRow("POST of the account identity")
        << QByteArray("POST") << QStringLiteral("/app-session/") << QByteArray("GET, HEAD");
    QTest::newRow("DELETE of the map page")
        << QByteArray("DELETE") << QStringLiteral("/map/") << QByteArray("GET, HEAD");
    QTest::newRow("GET of the client choice")
        << QByteArray("GET") << QStringLiteral("/telematics/set-client/") << QByteArray("POST");
}

void TestSim::wrongMethod()
{
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, allow);
    const SimSession s = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
    // The headers are those of a complete write, so the 405 cannot be a CSRF refusal in another
    // form.
    const SimHttpReply r =
        simHttp(*m_sim, method, path, writeHeaders(*m_sim, s), method == "GET" ? QByteArray() : FleetBody);
    // HTTP asks a 405 reply to list the methods that do work in its Allow header.
    QCOMPARE(r.status, 405);
    QCOMPARE(r.header("Allow"), allow);
}

void TestSim::mapPageCarriesTheBootstrap_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("superuser");
    // 0 means that the page must have no selector at all, not that it has an empty one. In the 403
    // row the last two values are not looked at.
    QTest::addColumn<int>("clientOptions");
    QTest::newRow("superuser sees every client") << QStringLiteral("admin") << 200 << QStringLiteral("true") << 4;
    QTest::newRow("user of one client has no selector")
        << QStringLiteral("dispatch") << 200 << QStringLiteral("false") << 0;
    QTest::newRow("user of two clients can choose") << QStringLiteral("planner") << 200 << QStringLiteral("false") << 2;
    QTest::newRow("user without map access") << QStringLiteral("workshop") << 403 << QString() << 0;
}

void TestSim::mapPageCarriesTheBootstrap()
{
    QFETCH(QString, username);
    QFETCH(int, status);
    QFETCH(QString, superuser);
    QFETCH(int, clientOptions);
    const SimSession s = signInOverHttp(*m_sim, username);
    const SimHttpReply r = simHttp(*m_sim, "GET", QStringLiteral("/map/"),
                                   {{"Cookie", sessionCookie(s)}, {"Accept", "text/html, application/javascript"}});
    QCOMPARE(r.status, status);
    if (status != 200)
        return;
    const QString page = QString::fromUtf8(r.body);
    // The native client sends only its session: the page hands out a CSRF cookie for its writes.
    const QString handedOut = r.cookie("csrftoken");
    // The cookie holds the plain secret of 32 characters, while the form field further down holds
    // 64 characters that stand for the same secret.
    QVERIFY(sim::Csrf::secretOf(handedOut) && handedOut.size() == 32);
    // Joins the old session with the cookie the page handed out. The write that follows has
    // nothing else to go on, so its 200 shows that loading the map page is enough to prepare a
    // client for writes.
    const SimSession bootstrapped{s.sessionId, handedOut};
    QCOMPARE(simHttp(*m_sim, "POST", QStringLiteral("/map-view/last-location/"), writeHeaders(*m_sim, bootstrapped),
                     FleetBody)
                 .status,
             200);
    // A browser that sends its cookie gets the same one back.
    QCOMPARE(
        simHttp(*m_sim, "GET", QStringLiteral("/map/"), {{"Cookie", s.cookieHeader().toLatin1()}}).cookie("csrftoken"),
        s.csrfToken);
    QVERIFY(page.contains(QStringLiteral("<html lang=\"en-AU\" data-theme=")));
    QVERIFY(page.contains(QStringLiteral("data-superuser=\"%1\"").arg(superuser)));
    // Mapbox's public access tokens begin with "pk.". The pattern asks for that beginning and some
    // text after it, and leaves the token itself open.
    QVERIFY(QRegularExpression(QStringLiteral("mapboxgl\\.accessToken = 'pk\\.[^'\\s]+'")).match(page).hasMatch());
    QVERIFY(page.contains(QStringLiteral("class=\"page map-page\"><div id=\"the_map_interface\"")));
    // The form token on the page stands for the cookie's secret.
    const auto field =
        QRegularExpression(QStringLiteral("name=\"csrfmiddlewaretoken\" value=\"([A-Za-z0-9]{64})\"")).match(page);
    QVERIFY(field.hasMatch());
    // The two texts differ, since the page holds a masked token. secretOf takes the mask off, and
    // what is left must be the cookie's value.
    QCOMPARE(*sim::Csrf::secretOf(field.captured(1)), handedOut);
    const int selectAt = page.indexOf(QStringLiteral("<select id=\"client-selector-dropdown\" name=\"client\""));
    if (clientOptions == 0) {
        QCOMPARE(selectAt, -1);
    } else {
        QVERIFY(selectAt > 0);
        // The select's parent is the POST form to the client choice.
        const int formAt = page.lastIndexOf(QStringLiteral("<form"), selectAt);
        QVERIFY(page.mid(formAt, selectAt - formAt)
                    .contains(QStringLiteral("method=\"post\" action=\"/telematics/set-client/\"")));
        // No closing tag stands between the form and the select, so the form is still open where
        // the select begins.
        QVERIFY(!page.mid(formAt, selectAt - formAt).contains(QStringLiteral("</")));
        const QString select = page.mid(selectAt, page.indexOf(QStringLiteral("</select>"), selectAt) - selectAt);
        // Counts only options whose value is a number from 1 up. An entry with an empty value or
        // 0, which stands for no client, is left out of the count.
        QCOMPARE(int(select.count(QRegularExpression(QStringLiteral("<option value=\"[1-9]\\d*\"")))), clientOptions);
        // Nothing has been chosen in this new session, so no client may be marked.
        // clientChoiceScopesTheFleet checks the other case.
        QVERIFY(!select.contains(QRegularExpression(QStringLiteral("<option value=\"[1-9]\\d*\" selected"))));
    }
    // The statistics panel: seven tiles and a bucket list that names only those tiles.
    QCOMPARE(int(page.count(QStringLiteral("class=\"ac2-stat-tile\" data-tile="))), 7);
    const auto buckets =
        QRegularExpression(QStringLiteral("<script id=\"map-stats-buckets\" type=\"application/json\">(.*?)</script>"))
            .match(page);
    QVERIFY(buckets.hasMatch());
    const json list = parse(buckets.captured(1).toUtf8());
    QVERIFY(list.is_array());
    QCOMPARE(int(list.size()), 25);
    // There are 25 buckets for seven tiles, so several buckets share a tile. A bucket that names a
    // tile the page lacks would have nowhere to show its number.
    for (const json& b : list)
        QVERIFY(page.contains(
            QStringLiteral("data-tile=\"%1\"").arg(QString::fromStdString(b["tile"].get<std::string>()))));
}

void TestSim::clientChoiceScopesTheFleet()
{
    const SimSession s = signInOverHttp(*m_sim, QStringLiteral("admin"));
    // The empty fleet is the starting point: a superuser sees nothing before a choice, so the
    // assets read further down can only come from it.
    QCOMPARE_JSON(fleetOf(*m_sim, s), json::object());
    SimHeaders h = writeHeaders(*m_sim, s);
    // The client choice is a form and not JSON. Index 3 is the Content-Type in writeHeaders, and
    // replacing it there leaves the CSRF header and the Referer in place.
    h[3] = {"Content-Type", "application/x-www-form-urlencoded"};
    const SimHttpReply chosen = simHttp(*m_sim, "POST", QStringLiteral("/telematics/set-client/"), h, "client=3");
    QCOMPARE(chosen.status, 302);
    QCOMPARE(chosen.header("Location"), QByteArray("/map/"));
    const json fleet = fleetOf(*m_sim, s);
    QSet<QString> keys;
    for (auto it = fleet.begin(); it != fleet.end(); ++it) {
        keys.insert(QString::fromStdString(it.key()));
        QCOMPARE_JSON(it.value()["client_id"], json(3));
    }
    // The loop has shown that no asset of another client is there; comparing the ids shows that
    // none of client 3 is missing.
    QCOMPARE(keys, idsOf(m_sim->control().assetIdsOfClient(3)));
    // The map page now shows the choice.
    const SimHttpReply page = simHttp(*m_sim, "GET", QStringLiteral("/map/"), {{"Cookie", sessionCookie(s)}});
    QVERIFY(page.body.contains("<option value=\"3\" selected>"));
    // A user of one client may not choose another.
    const SimSession d = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
    SimHeaders dh = writeHeaders(*m_sim, d);
    dh[3] = {"Content-Type", "application/x-www-form-urlencoded"};
    QCOMPARE(simHttp(*m_sim, "POST", QStringLiteral("/telematics/set-client/"), dh, "client=3").status, 403);
    // This is the superuser again, who may choose any of the four clients. 99 is none of them,
    // which makes it a bad request, 400, and not a matter of rights, 403.
    QCOMPARE(simHttp(*m_sim, "POST", QStringLiteral("/telematics/set-client/"), h, "client=99").status, 400);
}

void TestSim::mapClientHeader_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("client");
    QTest::addColumn<QByteArray>("scope");
    QTest::newRow("own client") << QByteArray("X-Vantorel-Map-Client") << QByteArray("1") << 200 << 1 << QByteArray();
    QTest::newRow("someone else's client")
        << QByteArray("X-Vantorel-Map-Client") << QByteArray("2") << 403 << 0 << QByteArray();
    // The number must be written in its one usual form. "01" is refused even though client 1 is
    // the user's own.
    QTest::newRow("malformed client") << QByteArray("X-Vantorel-Map-Client") << QByteArray("01") << 403 << 0
                                      << QByteArray();
    // "All" stays within what the account may see. The dispatch user still gets assets of client 1
    // only, while the reply names the scope "all".
    QTest::newRow("all clients") << QByteArray("X-Vantorel-Express") << QByteArray("1") << 200 << 1
                                 << QByteArray("all");
}

void TestSim::mapClientHeader()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, value);
    QFETCH(int, status);
    QFETCH(int, client);
    QFETCH(QByteArray, scope);
    const SimSession s = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
    SimHeaders h = writeHeaders(*m_sim, s);
    h.append({header, value});
    const SimHttpReply r = simHttp(*m_sim, "POST", QStringLiteral("/map-view/last-location/"), h, FleetBody);
    QCOMPARE(r.status, status);
    // In the rows without a scope this also checks that the reply does not claim one.
    QCOMPARE(r.header("x-vantorel-express-scope"), scope);
    if (status != 200)
        return;
    const json fleet = parse(r.body);
    // An empty fleet would pass the loop below without a single check.
    QVERIFY(!fleet.empty());
    for (const auto& a : fleet)
        QCOMPARE_JSON(a["client_id"], json(client));
}

void TestSim::watchlistFacts_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("client");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("status");
    // "%1" stands for an asset of client 1, "%2" for one of client 2.
    QTest::newRow("assets of the request's client")
        << QByteArray(R"({"asset_ids": ["%1"]})") << QByteArray("1") << true << 200;
    QTest::newRow("an asset of another client is left out")
        << QByteArray(R"({"asset_ids": ["%1", "%2"]})") << QByteArray() << true << 200;
    QTest::newRow("no asset ids") << QByteArray("{}") << QByteArray() << true << 400;
    QTest::newRow("asset ids not a list") << QByteArray(R"({"asset_ids": "%1"})") << QByteArray() << true << 400;
    QTest::newRow("an empty list") << QByteArray(R"({"asset_ids": []})") << QByteArray() << true << 400;
    QTest::newRow("a number for an id") << QByteArray(R"({"asset_ids": [7]})") << QByteArray() << true << 400;
    QTest::newRow("a leading zero") << QByteArray(R"({"asset_ids": ["07"]})") << QByteArray() << true << 400;
    QTest::newRow("an id twice") << QByteArray(R"({"asset_ids": ["%1", "%1"]})") << QByteArray() << true << 400;
    // "many" is only a marker. The test puts a list of 501 ids in its place, one more than the
    // limit.
    QTest::newRow("more than 500 ids") << QByteArray("many") << QByteArray() << true << 400;
    QTest::newRow("a client the account does not see")
        << QByteArray(R"({"asset_ids": ["%1"]})") << QByteArray("2") << true << 403;
    QTest::newRow("a platform without watchlists")
        << QByteArray(R"({"asset_ids": ["%1"]})") << QByteArray() << false << 404;
}

void TestSim::watchlistFacts()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, client);
    QFETCH(bool, enabled);
    QFETCH(int, status);
    const QByteArray own = QByteArray::number(m_sim->control().assetIdsOfClient(1).first());
    const QByteArray other = QByteArray::number(m_sim->control().assetIdsOfClient(2).first());
    if (body == "many") {
        QByteArrayList ids;
        // The ids 1 to 501 are all different and well formed, so neither the rule against repeats
        // nor the one on their form can be the reason for the refusal.
        for (int id = 1; id <= 501; ++id)
            ids.append('"' + QByteArray::number(id) + '"');
        body = R"({"asset_ids": [)" + ids.join(',') + "]}";
    }
    // replace() changes the array in place and returns it, so both markers go in one statement. A
    // body without markers stays as it is.
    body.replace("%1", own).replace("%2", other);
    const SimSession s = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
    SimHeaders h = writeHeaders(*m_sim, s);
    if (!client.isEmpty())
        h.append({"X-Vantorel-Map-Client", client});
    m_sim->control().setWatchlistsEnabled(enabled);
    const SimHttpReply r = simHttp(*m_sim, "POST", QStringLiteral("/map-view/native-watchlist-facts/"), h, body);
    // Switched on again before anything is checked. A failed QCOMPARE leaves the function at once,
    // and the shared simulator would then stay without watchlists for the tests that follow.
    m_sim->control().setWatchlistsEnabled(true);
    QCOMPARE(r.status, status);
    if (status != 200)
        return;
    const json reply = parse(r.body);
    QCOMPARE_JSON(reply["version"], json(1));
    // The id is text in this reply, whereas /app-session/ sends website_user_id as a number.
    QCOMPARE_JSON(reply["website_user_id"], json("2"));
    QCOMPARE_JSON(reply["freshness_minutes"], json(15));
    QVERIFY(reply["observed_at"].get<std::string>().back() == 'Z');
    // One asset in both rows that succeed. In the second of them two were asked for, and the one
    // of client 2 is dropped without an error.
    QCOMPARE(int(reply["assets"].size()), 1);
    const json& facts = reply["assets"][0];
    QCOMPARE_JSON(facts["asset_id"], json(own.toStdString()));
    QVERIFY(facts["fresh"].is_boolean());
    // Only the presence of the keys is checked, because the values depend on the asset that
    // happens to come first.
    for (const char* key :
         {"observed_at", "idle_since", "ignition", "movement", "idling", "fuel_percent", "voltage", "speed"})
        QVERIFY2(facts.contains(key), key);
}

// A long window is written in pieces side by side: joined, they must read as one list of every
// record in the window, in time order, each once.
void TestSim::aLongHistoryListsEveryRecordOnceInOrder()
{
    QByteArray reply;
    int assetId = 0;
    qint64 expected = 0;
    // Everything that touches the simulator's own objects happens inside this call. Only plain
    // values leave it, so no pointer to an asset is used afterwards.
    m_sim->control().run([&](sim::PlatformSimulator& s) {
        const sim::FleetAsset* asset = s.fleet().asset(sim::longHistoryAssetId(s.fleet()));
        const sim::RecordedHistory& recorded = s.recordedHistory(*asset);
        const qint64 end = s.clock().nowMs();
        // Thirty days are 2,592,000,000 ms, which is more than a 32-bit integer can hold; the LL
        // keeps the product in 64 bits.
        const qint64 start = end - 30 * 86'400'000LL;
        // Counts the records of the window from the recorded points and not from the reply, with
        // both ends included, so that the number to compare with does not come from the code under
        // test.
        for (const sim::RecordedPoint& point : recorded.parts().points)
            expected += point.ms >= start && point.ms <= end ? 1 : 0;
        assetId = asset->id;
        reply = recorded.reply(asset->id, start, end, s.fleet().address(*asset));
    });
    // With fewer records the reply might be written in one piece, and the test would pass without
    // having seen a single join.
    QVERIFY2(expected > 150'000,
             qPrintable(QStringLiteral("%1 records: too few to be written in pieces").arg(expected)));
    QVERIFY(json::accept(reply.constBegin(), reply.constEnd()));
    // The records are counted by searching the text for the beginning of a feature. This relies on
    // `type` and `id` being written first, in this order and without spaces.
    const QByteArray opening = R"({"type":"Feature","id":)";
    qint64 count = 0;
    qint64 previous = -1;
    for (qsizetype at = reply.indexOf(opening); at >= 0; at = reply.indexOf(opening, at + 1)) {
        const qsizetype from = at + opening.size();
        const qint64 id = reply.mid(from, reply.indexOf(',', from) - from).toLongLong();
        // An id that is one more than the last rules out a gap, a repeat and a wrong order at
        // once, also across the joins. -1 stands for "none yet", so the first id is taken as it
        // is.
        if (previous >= 0)
            QCOMPARE(id, previous + 1);
        previous = id;
        ++count;
    }
    QCOMPARE(count, expected);
    // An id is made of the asset's id times ten million plus a number for the record:
    // 10,010,000,005 divided by 10,000,000 gives 1001. The last id is the largest, so if it still
    // belongs to the asset, no number has run over into the next one.
    QVERIFY(previous / 10'000'000 == assetId);
}

// A long window's reply goes out piece by piece, never joined: the client must still read the
// very text of the whole reply, with its length, over the connection.
void TestSim::aLongHistoryGoesOutAsItsWholeText()
{
    QByteArray expected;
    QString assetId;
    QByteArray clientId;
    qint64 start = 0;
    qint64 end = 0;
    m_sim->control().run([&](sim::PlatformSimulator& s) {
        const sim::FleetAsset* asset = s.fleet().asset(sim::longHistoryAssetId(s.fleet()));
        clientId = QByteArray::number(asset->clientId);
        const sim::RecordedHistory& recorded = s.recordedHistory(*asset);
        // Whole seconds: the window travels as ISO times.
        end = s.clock().nowMs() / 1000 * 1000;
        // Both ends are whole seconds, since the difference is a whole number of days.
        start = end - 30 * 86'400'000LL;
        assetId = QString::number(asset->id);
        // Unlike the test before, this passes the analogue wires and the history readings as well.
        // The reply over the connection has to match this text byte for byte, so it must be built
        // from the same parts.
        expected = recorded.reply(asset->id, start, end, s.fleet().address(*asset),
                                  sim::AssetJson(s.fleet()).analogueWires(*asset), s.historyReadings());
    });
    // The limit is 16 MiB, or 16,777,216 bytes. A much smaller reply would say little about
    // sending one in pieces.
    QVERIFY2(expected.size() > 16 * 1024 * 1024, qPrintable(QString::number(expected.size())));
    const SimSession session = signInOverHttp(*m_sim, QStringLiteral("admin"));
    // Qt::ISODate leaves out the milliseconds, and UTC adds a "Z". Because the ends are whole
    // seconds, the simulator reads back exactly the window used above.
    const auto iso = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate); };
    SimHeaders headers = writeHeaders(*m_sim, session);
    // The superuser has not chosen a client in this session, so the request itself names the
    // client that owns the asset.
    headers.append({"X-Vantorel-Map-Client", clientId});
    // The last argument gives this large reply up to 60,000 ms.
    const SimHttpReply r = simHttp(*m_sim, "GET",
                                   QStringLiteral("/map-view/trips/?asset_id=%1&start_date_time=%2&end_date_time=%3")
                                       .arg(assetId, iso(start), iso(end)),
                                   headers, {}, 60000);
    QVERIFY2(r.status == 200, r.body.left(300).constData());
    // The sizes are compared first because two numbers are readable in a failure. The bodies go
    // through QVERIFY, which does not try to print them.
    QCOMPARE(r.body.size(), expected.size());
    QVERIFY(r.body == expected);
}

void TestSim::everyStatusIsInTheFleet()
{
    const SimSession s = signInOverHttp(*m_sim, QStringLiteral("admin"));
    // With this header the superuser reads the assets of all clients without choosing one, so the
    // number can be compared with the whole fleet.
    const json fleet = fleetOf(*m_sim, s, {{"X-Vantorel-Express", "1"}});
    QCOMPARE(int(fleet.size()), sim::SimOptions().assets);
    // The sixteen codes a client has to know. The loop refuses a code that is not listed, and the
    // comparison after it demands that each listed one occurs, so a new or a lost status fails the
    // test either way.
    static const QSet<QString> table = {"normal",
                                        "active",
                                        "transporting",
                                        "immobilised",
                                        "no_comms_24_hours",
                                        "no_comms_72_hours",
                                        "pre_started_in_use",
                                        "pre_started_std",
                                        "pre_start_failed",
                                        "pre_start_imb_active",
                                        "pre_started",
                                        "pre_start_breach",
                                        "service_due",
                                        "service_overdue",
                                        "service_not_required",
                                        "unknown"};
    QSet<QString> seen;
    QSet<QString> categories;
    int tagged = 0;
    for (auto it = fleet.begin(); it != fleet.end(); ++it) {
        const json& a = it.value();
        // The key is the id as text and the member `id` is the same number: the asset under "1001"
        // must have the id 1001.
        QCOMPARE_JSON(a["id"], json(std::stoi(it.key())));
        QVERIFY(a["status"].is_array() && a["status"].size() == 2);
        const QString code = QString::fromStdString(a["status"][0].get<std::string>());
        QVERIFY2(table.contains(code), qPrintable(code));
        seen.insert(code);
        categories.insert(QString::fromStdString(a["category_name"].get<std::string>()));
        if (!a["bluetooth_beacons"].empty()) {
            ++tagged;
            QCOMPARE_JSON(a["bluetooth_beacons"][0]["asset_id"], a["id"]);
        }
        // An asset of status "unknown" has no location at all. One of model "no_tracker" is passed
        // over, so the bounds below hold for the remaining assets.
        if (code == QLatin1String("unknown"))
            QVERIFY(a["location"].is_null());
        else if (a["model"] != json("no_tracker")) {
            const double lat = a["location"]["latitude"].get<double>();
            const double lon = a["location"]["longitude"].get<double>();
            QVERIFY2(lat < -27.2 && lat > -27.8 && lon > 152.7 && lon < 153.4, it.key().c_str()); // around Brisbane
        }
    }
    QCOMPARE(seen, table);
    QVERIFY(categories.size() >= 6);
    // Without this the check on the beacons could have been skipped for the whole fleet unnoticed.
    QVERIFY(tagged > 0);
}

void TestSim::nativeAsset_data()
{
    QTest::addColumn<QString>("assetId");
    QTest::addColumn<int>("status");
    // "mine" and "theirs" are markers. The test replaces them with the first asset of client 1,
    // which is the user's own, and of client 2.
    QTest::newRow("an asset of the user's client") << QStringLiteral("mine") << 200;
    // The answer is the same as for an id that does not exist, so a user cannot find out which ids
    // other clients have. 400 is kept for texts that are no id at all.
    QTest::newRow("an asset of another client") << QStringLiteral("theirs") << 404;
    QTest::newRow("an id that does not exist") << QStringLiteral("999999") << 404;
    QTest::newRow("zero") << QStringLiteral("0") << 400;
    QTest::newRow("leading zero") << QStringLiteral("01001") << 400;
    // This is 2 to the power of 31, one more than the largest signed 32-bit number, 2147483647.
    QTest::newRow("past the id range") << QStringLiteral("2147483648") << 400;
    QTest::newRow("letters") << QStringLiteral("abc") << 400;
}

void TestSim::nativeAsset()
{
    QFETCH(QString, assetId);
    QFETCH(int, status);
    if (assetId == QLatin1String("mine"))
        assetId = QString::number(m_sim->control().assetIdsOfClient(1).first());
    else if (assetId == QLatin1String("theirs"))
        assetId = QString::number(m_sim->control().assetIdsOfClient(2).first());
    const SimSession s = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
    const SimHttpReply r = simHttp(*m_sim, "GET", QStringLiteral("/map-view/native-asset/?asset_id=") + assetId,
                                   {{"Cookie", sessionCookie(s)}, {"Accept", "application/json"}});
    QCOMPARE(r.status, status);
    if (status != 200)
        return;
    const json j = parse(r.body);
    QVERIFY(j["version"].is_number_integer());
    QCOMPARE_JSON(j["version"], json(1));
    // The outer object carries its ids as text, while `data` holds the asset as the fleet does,
    // with numbers. A client has to read both forms.
    QCOMPARE_JSON(j["asset_id"], json(assetId.toStdString()));
    QCOMPARE_JSON(j["client_id"], json("1"));
    QCOMPARE_JSON(j["client_name"], json("Harbourline Civil"));
    QCOMPARE_JSON(j["data"]["id"], json(assetId.toInt()));
    QCOMPARE_JSON(j["data"]["client_id"], json(1));
}

void TestSim::favouritesAnswerEveryReferenceOnce()
{
    const SimSession s = signInOverHttp(*m_sim, QStringLiteral("admin"));
    const int a1 = m_sim->control().assetIdsOfClient(1).first();
    const int a2 = m_sim->control().assetIdsOfClient(2).first();
    // Four references for four cases: no client given, the right client, a wrong client, and an
    // asset that does not exist. The first two must come back under `assets` and the others under
    // `unavailable`, each pair in the order it was asked for.
    const json body = {{"assets",
                        {{{"asset_id", std::to_string(a1)}, {"client_id", nullptr}},
                         {{"asset_id", std::to_string(a2)}, {"client_id", "2"}},
                         {{"asset_id", std::to_string(a2)}, {"client_id", "1"}},
                         {{"asset_id", "999999"}, {"client_id", nullptr}}}}};
    const SimHttpReply r = simHttp(*m_sim, "POST", QStringLiteral("/map-view/native-favourites/"),
                                   writeHeaders(*m_sim, s), QByteArray::fromStdString(body.dump()));
    QCOMPARE(r.status, 200);
    const json j = parse(r.body);
    QCOMPARE_JSON(j["version"], json(1));
    QCOMPARE_JSON(int(j["assets"].size()), 2);
    QCOMPARE_JSON(int(j["unavailable"].size()), 2);
    QCOMPARE_JSON(j["assets"][0]["asset_id"], json(std::to_string(a1)));
    // The reply repeats the client as it was asked for, here null, beside the client that was
    // found. That lets the caller match each answer to its reference.
    QVERIFY(j["assets"][0]["requested_client_id"].is_null());
    QCOMPARE_JSON(j["assets"][0]["client_id"], json("1"));
    QCOMPARE_JSON(j["assets"][1]["requested_client_id"], json("2"));
    QCOMPARE_JSON(j["assets"][1]["client_id"], json("2"));
    QCOMPARE_JSON(j["unavailable"][0], json({{"asset_id", std::to_string(a2)}, {"client_id", "1"}}));
    QCOMPARE_JSON(j["unavailable"][1], json({{"asset_id", "999999"}, {"client_id", nullptr}}));
    const int interval = j["refresh_interval_seconds"].get<int>();
    QVERIFY(interval >= 5 && interval <= 300);
    // More than 500 references is refused.
    json many = {{"assets", json::array()}};
    // The list is one over the limit. Its length alone has to be refused, whether or not the ids
    // exist.
    for (int i = 0; i < 501; ++i)
        many["assets"].push_back({{"asset_id", std::to_string(1001 + i)}, {"client_id", nullptr}});
    QCOMPARE(simHttp(*m_sim, "POST", QStringLiteral("/map-view/native-favourites/"), writeHeaders(*m_sim, s),
                     QByteArray::fromStdString(many.dump()))
                 .status,
             400);
}

void TestSim::homeDestinationsHaveContentAndWorkingLinks_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<int>("links"); // the page's own links, beside the signed-in bar's
    // Qt Test stores a plain literal in a row as a QString, which is what these columns are
    // declared to hold.
    QTest::newRow("apps") << "/apps/"
                          << "Apps" << 6;
    QTest::newRow("guides") << "/guides/"
                            << "Guides" << 5;
    QTest::newRow("installer") << "/installer-page/"
                               << "Install a tracker" << 3;
    QTest::newRow("pre-starts") << "/pre-starts/"
                                << "Pre-starts" << 2;
}

void TestSim::homeDestinationsHaveContentAndWorkingLinks()
{
    QFETCH(QString, path);
    QFETCH(QString, heading);
    QFETCH(int, links);
    const SimSession s = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
    const SimHttpReply r = simHttp(*m_sim, "GET", path, {{"Cookie", sessionCookie(s)}});
    QCOMPARE(r.status, 200);
    const QString page = QString::fromUtf8(r.body);
    QVERIFY(page.contains(QStringLiteral("<link rel=\"stylesheet\" href=\"/static/css/platform.css\">")));
    // Cuts out the main part of the page, so the links of the bar are not counted with the page's
    // own.
    const qsizetype start = page.indexOf(QStringLiteral("<main"));
    const QString main = page.mid(start, page.indexOf(QStringLiteral("</main>")) - start);
    QVERIFY(main.contains(QStringLiteral("<h1>%1</h1>").arg(heading.toHtmlEscaped())));
    // Matches only targets that begin with a slash, which are the ones on the platform itself.
    const auto found = QRegularExpression(QStringLiteral("<a [^>]*href=\"(/[^\"]*)\"")).globalMatch(main);
    QStringList targets;
    // Goes through a copy, because next() changes the iterator and `found` is constant.
    for (auto it = found; it.hasNext();)
        targets << it.next().captured(1);
    QCOMPARE(targets.size(), links);
    // simHttp reports a redirect as 302 and does not follow it, so a link that only leads on to
    // the sign-in page fails here too.
    for (const QString& target : std::as_const(targets))
        QVERIFY2(simHttp(*m_sim, "GET", target, {{"Cookie", sessionCookie(s)}}).status == 200, qPrintable(target));
}

void TestSim::signedInPagesCarryTheChatPanel_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("embedded");
    QTest::addColumn<QString>("agent");
    QTest::newRow("apps") << "/apps/" << false << "fleet";
    QTest::newRow("guides") << "/guides/" << false << "fleet";
    QTest::newRow("assistant page") << "/aichat/panel/?agent=fleet" << true << "fleet";
    QTest::newRow("maintenance assistant") << "/aichat/panel/?agent=maintenance&fallback=1" << true << "maintenance";
    // An agent the platform does not know falls back to "fleet" and still gives a page instead of
    // an error.
    QTest::newRow("unknown agent") << "/aichat/panel/?agent=sales" << true << "fleet";
}

void TestSim::signedInPagesCarryTheChatPanel()
{
    QFETCH(QString, path);
    QFETCH(bool, embedded);
    QFETCH(QString, agent);
    const SimSession s = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
    const SimHttpReply r = simHttp(*m_sim, "GET", path, {{"Cookie", sessionCookie(s)}});
    QCOMPARE(r.status, 200);
    const QString page = QString::fromUtf8(r.body);
    // One toggle, in the signed-in bar beside the account menu and the bell.
    QCOMPARE(page.count(QStringLiteral("id=\"ai-chat-toggle\"")), 1);
    const qsizetype bar = page.indexOf(QStringLiteral("<nav class=\"navbar\">"));
    const qsizetype barEnd = page.indexOf(QStringLiteral("</nav>"), bar);
    const qsizetype toggle = page.indexOf(QStringLiteral("id=\"ai-chat-toggle\""));
    // Compares positions in the text: the toggle comes after the bar's opening tag and before its
    // first closing tag, so it lies inside the bar.
    QVERIFY(bar >= 0 && bar < toggle && toggle < barEnd);
    QVERIFY(page.indexOf(QStringLiteral("id=\"bellNotificationsDropdown\""), bar) < barEnd);
    // One chat panel, outside the page's main content, with the parts the app's panel drives.
    const QRegularExpression panel(
        QStringLiteral("<aside id=\"ai-chat-panel\"( data-embed=\"1\")? data-agent=\"([a-z]+)\">"));
    const QRegularExpressionMatch found = panel.match(page);
    QVERIFY(found.hasMatch());
    QCOMPARE(page.count(QStringLiteral("id=\"ai-chat-panel\"")), 1);
    QVERIFY(found.capturedStart() > page.indexOf(QStringLiteral("</main>")));
    // The first group is optional in the pattern, and whether it took part in the match tells an
    // embedded panel from one on an ordinary page.
    QCOMPARE(found.hasCaptured(1), embedded);
    QCOMPARE(found.captured(2), agent);
    QCOMPARE(page.contains(QStringLiteral("<html lang=\"en-AU\" data-theme=\"light\" data-nav=\"top\" "
                                          "data-superuser=\"false\" class=\"aichat-embed\"")),
             embedded);
    // Each part must occur exactly once. A second element with the same id would leave it open
    // which one a script gets.
    for (const char* part : {"id=\"ai-chat-dock\"", "id=\"ai-chat-close\"", "id=\"ai-chat-input\"",
                             "id=\"ai-chat-messages\"", "id=\"ai-chat-resizer\"", "id=\"feedbackModal\""})
        QVERIFY2(page.count(QLatin1String(part)) == 1, part);
}

void TestSim::profileNamesTheUser()
{
    const SimSession s = signInOverHttp(*m_sim, QStringLiteral("planner"));
    const SimHttpReply r = simHttp(*m_sim, "GET", QStringLiteral("/profile/"), {{"Cookie", sessionCookie(s)}});
    QCOMPARE(r.status, 200);
    const QString page = QString::fromUtf8(r.body);
    const auto frames = QRegularExpression(QStringLiteral("<iframe[^>]*src=\"([^\"]*)\"")).globalMatch(page);
    QStringList sources;
    for (auto it = frames; it.hasNext();)
        sources << it.next().captured(1);
    // 3 is the planner's own website user id. The page has to name that user's history and no
    // other frame.
    QCOMPARE(sources, QStringList{QStringLiteral("/website-user-history/?website_user_id=3")});
    // The signed-in bar the page scripts read.
    for (const char* part :
         {"<nav class=\"navbar\">", "id=\"userDropdown\"", "id=\"bellNotificationsDropdown\"",
          "id=\"nav-notifications-badge\"", "class=\"theme-selector\"", "id=\"appSwitcherDropdown\"",
          "id=\"navbarNav\"", "id=\"feedbackModal\"", "--app-bg-image: url(", "/static/js/jquery.min.js"})
        QVERIFY2(page.contains(QLatin1String(part)), part);
    QVERIFY(page.contains(QStringLiteral("data-theme=\"dark\"")));
    // The frame itself loads for its own user only.
    QCOMPARE(simHttp(*m_sim, "GET", sources.first(), {{"Cookie", sessionCookie(s)}}).status, 200);
    QCOMPARE(simHttp(*m_sim, "GET", QStringLiteral("/website-user-history/?website_user_id=1"),
                     {{"Cookie", sessionCookie(s)}})
                 .status,
             403);
    // The scripts and wallpaper it names are served.
    QCOMPARE(simHttp(*m_sim, "GET", QStringLiteral("/static/js/jquery.min.js")).status, 200);
    const SimHttpReply wallpaper =
        simHttp(*m_sim, "GET", QStringLiteral("/static/background_images/vantorel/vantorel_default_background.jpg"));
    QCOMPARE(wallpaper.header("Content-Type"), QByteArray("image/jpeg"));
    // A JPEG file begins with these three bytes, so a reply with the right type but other content
    // fails.
    QVERIFY(wallpaper.body.startsWith("\xFF\xD8\xFF"));
}

void TestSim::streamMovesOnlyExistingAssets()
{
    const SimSession s = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
    // Read before the stream opens, as the state to compare the updates with.
    const json before = fleetOf(*m_sim, s);
    const QSet<QString> mine = idsOf(m_sim->control().assetIdsOfClient(1));
    Stream stream(m_sim->origin());
    QVERIFY(stream.open(*m_sim, QStringLiteral("/ws/map/asset/data-stream/"), sessionCookie(s)));
    int moved = 0;
    // Not every step has to move an asset, so up to 40 are tried, and the loop ends after the
    // first one that does.
    for (int step = 0; step < 40 && moved == 0; ++step) {
        // The stream is moved on by hand, and the short wait lets the frames arrive in this
        // thread's event loop.
        m_sim->control().stepStream();
        QTest::qWait(20);
        for (const QByteArray& frame : std::as_const(stream.frames)) {
            const json message = parse(frame);
            QVERIFY(message.is_object());
            for (auto it = message.begin(); it != message.end(); ++it) {
                QVERIFY2(mine.contains(QString::fromStdString(it.key())), it.key().c_str());
                const json& partial = it.value();
                QVERIFY(partial["status"].is_array());
                // An update carries only part of an asset, and a location need not be in it.
                if (!partial.contains("location"))
                    continue;
                const json& was = before[it.key()]["location"];
                if (partial["location"]["latitude"] != was["latitude"]
                    || partial["location"]["longitude"] != was["longitude"])
                    ++moved;
                // Times written in one ISO form sort as text in the order of time, so comparing
                // the strings compares the times. An update may not be older than the fleet read
                // before it.
                QVERIFY(partial["location"]["receive_time"].get<std::string>()
                        >= was["receive_time"].get<std::string>());
            }
        }
        // Emptied so that the next step looks at new frames only.
        stream.frames.clear();
    }
    QVERIFY2(moved > 0, "no asset moved in 40 intervals");
}

void TestSim::streamHandshakeIsChecked_data()
{
    QTest::addColumn<QString>("origin");
    QTest::addColumn<bool>("withSession");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("opens");
    // An empty origin stands for the simulator's own. The path "theirs" further down is a marker
    // for the stream of an asset of client 2, whose id is only known at run time.
    QTest::newRow("the app's handshake") << QString() << true << QStringLiteral("/ws/map/asset/data-stream/") << true;
    QTest::newRow("no session cookie") << QString() << false << QStringLiteral("/ws/map/asset/data-stream/") << false;
    QTest::newRow("another site's origin")
        << QStringLiteral("https://elsewhere.example") << true << QStringLiteral("/ws/map/asset/data-stream/") << false;
    QTest::newRow("CAN stream of another client's asset") << QString() << true << QStringLiteral("theirs") << false;
    QTest::newRow("CAN stream of an unknown asset")
        << QString() << true << QStringLiteral("/ws/asset-view/canbus-stream/999999/") << false;
    QTest::newRow("unknown stream") << QString() << true << QStringLiteral("/ws/nothing/") << false;
}

void TestSim::streamHandshakeIsChecked()
{
    QFETCH(QString, origin);
    QFETCH(bool, withSession);
    QFETCH(QString, path);
    QFETCH(bool, opens);
    if (path == QLatin1String("theirs"))
        path = QStringLiteral("/ws/asset-view/canbus-stream/%1/").arg(m_sim->control().assetIdsOfClient(2).first());
    const SimSession s = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
    Stream stream(origin.isEmpty() ? m_sim->origin() : origin);
    QCOMPARE(stream.open(*m_sim, path, withSession ? sessionCookie(s) : QByteArray()), opens);
}

void TestSim::canStreamSendsReadings()
{
    const SimSession s = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
    // Leading zeros are part of the path the app sends.
    const int asset = m_sim->control().assetIdsOfClient(1).first();
    Stream stream(m_sim->origin());
    QVERIFY(stream.open(*m_sim, QStringLiteral("/ws/asset-view/canbus-stream/00%1/").arg(asset), sessionCookie(s)));
    // A step need not bring a reading for this asset, so up to 12 are tried.
    for (int i = 0; i < 12 && stream.frames.isEmpty(); ++i) {
        m_sim->control().stepStream();
        QTest::qWait(20);
    }
    QVERIFY(!stream.frames.isEmpty());
    const json message = parse(stream.frames.first());
    // The asset's id as text beside one record under its id.
    QVERIFY(message.is_object() && message.size() == 2);
    QCOMPARE_JSON(message["asset_id"], json(std::to_string(asset)));
    // The key of the record is its own id, which the test cannot know beforehand. The record is
    // found as the one member that is an object; the other, `asset_id`, is text.
    const auto entry = std::find_if(message.begin(), message.end(), [](const json& v) { return v.is_object(); });
    QVERIFY(entry != message.end());
    const json& record = entry.value();
    QCOMPARE(QString::fromStdString(entry.key()), QString::number(record["id"].get<qint64>()));
    QCOMPARE_JSON(record["asset_id"], json(asset));
    // The decoded CAN data is JSON inside a text member, so it has to be parsed a second time.
    const json decoded = parse(QByteArray::fromStdString(record["can_data_decoded"].get<std::string>()));
    QVERIFY(decoded["fields"].contains("Fuel Level"));
    QCOMPARE_JSON(decoded["fields"]["Engine RPM"]["measure"], json("rpm"));
}

void TestSim::pushedStreamMessageArrivesAsSent()
{
    const SimSession s = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
    Stream stream(m_sim->origin());
    QVERIFY(stream.open(*m_sim, QStringLiteral("/ws/map/asset/data-stream/"), sessionCookie(s)));
    // The client can see the connection open before the simulator has the stream on its list, and
    // a push in between would reach nobody. Waiting for exactly one stream also lets those of
    // earlier tests go.
    QTRY_COMPARE(m_sim->control().fleetStreamCount(), 1);
    // The call returns the number of streams it reached. The text is a list and not a fleet
    // update, and it has to arrive unchanged, down to the space after the comma.
    QCOMPARE(m_sim->control().pushFleetMessage("[1, 2]"), 1);
    QTRY_COMPARE(stream.frames.size(), 1);
    QCOMPARE(stream.frames.first(), QByteArray("[1, 2]"));
}

void TestSim::sessionExpiryIsSeenByClients()
{
    const SimSession s = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
    Stream stream(m_sim->origin());
    QVERIFY(stream.open(*m_sim, QStringLiteral("/ws/map/asset/data-stream/"), sessionCookie(s)));
    // The spy is set up before the session ends, so the close cannot come before anyone listens.
    QSignalSpy closed(&stream.socket, &QWebSocket::disconnected);
    QVERIFY(m_sim->control().expireSession(s.sessionId));
    QVERIFY(closed.wait(5000));
    // The close code is how the client tells an ended session from a lost connection;
    // droppedStreams expects any code but this one.
    QCOMPARE(stream.socket.closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
    QCOMPARE(simHttp(*m_sim, "GET", QStringLiteral("/app-session/"), {{"Cookie", sessionCookie(s)}}).status, 401);
    const SimHttpReply page = simHttp(*m_sim, "GET", QStringLiteral("/map/"), {{"Cookie", sessionCookie(s)}});
    QCOMPARE(page.status, 302);
    QCOMPARE(page.header("Location"), QByteArray("/login/?next=/map/"));
    // The session is gone, so there is nothing left to expire and the answer is false.
    QVERIFY(!m_sim->control().expireSession(s.sessionId));
}

void TestSim::accountDeletionIsSeenByClients()
{
    SimulatorFixture own; // the deletion must not leak into the other tests
    const SimSession s = signInOverHttp(own, QStringLiteral("planner"));
    // 3 is the planner's website user id. The second call finds no such account any more and
    // returns false.
    QVERIFY(own.control().deleteAccount(3));
    QVERIFY(!own.control().deleteAccount(3));
    // The session was opened before the deletion and its cookie is still sent. That is how the
    // platform can tell a deleted account from a stranger.
    const SimHttpReply first = simHttp(own, "GET", QStringLiteral("/profile/"), {{"Cookie", sessionCookie(s)}});
    QCOMPARE(first.status, 302);
    QCOMPARE(first.header("Location"), QByteArray("/account-deleted/"));
    QCOMPARE(simHttp(own, "GET", QStringLiteral("/account-deleted/")).status, 200);
    // Seen once; afterwards the dead cookie is just no session.
    QCOMPARE(simHttp(own, "GET", QStringLiteral("/profile/"), {{"Cookie", sessionCookie(s)}}).header("Location"),
             QByteArray("/login/?next=/profile/"));
    QCOMPARE(simHttp(own, "GET", QStringLiteral("/app-session/"), {{"Cookie", sessionCookie(s)}}).status, 401);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, signInOverHttp(own, QStringLiteral("planner")));
}

void TestSim::forcedStatusThenRecovery()
{
    const SimSession s = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
    // The last argument is how many requests are to fail: the first two get 503 and the third goes
    // through, without anything being cleared in between.
    m_sim->control().failEndpoint(QStringLiteral("/app-session/"), 503, 2);
    const SimHeaders h = {{"Cookie", sessionCookie(s)}};
    QCOMPARE(simHttp(*m_sim, "GET", QStringLiteral("/app-session/"), h).status, 503);
    const SimHttpReply second = simHttp(*m_sim, "GET", QStringLiteral("/app-session/"), h);
    QCOMPARE(second.status, 503);
    QCOMPARE_JSON(parse(second.body)["error"], json("Simulated failure."));
    QCOMPARE(simHttp(*m_sim, "GET", QStringLiteral("/app-session/"), h).status, 200);
    // Other paths were never affected.
    m_sim->control().failEndpoint(QStringLiteral("/map-view/all-other-data/"), 429);
    // The 429 waits on the other path, where no request comes to use it up; cleanup takes it away.
    QCOMPARE(simHttp(*m_sim, "GET", QStringLiteral("/app-session/"), h).status, 200);
}

void TestSim::delayedReply()
{
    const SimSession s = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
    m_sim->control().delayEndpoint(QStringLiteral("/app-session/"), 700);
    QElapsedTimer t;
    t.start();
    const SimHttpReply slow = simHttp(*m_sim, "GET", QStringLiteral("/app-session/"), {{"Cookie", sessionCookie(s)}});
    QCOMPARE(slow.status, 200);
    // The limit lies 50 ms below the delay, so a timer that fires a little early does not fail the
    // test.
    QVERIFY2(t.elapsed() >= 650, qPrintable(QString::number(t.elapsed())));
    // A client that gives up first sees no reply at all.
    m_sim->control().delayEndpoint(QStringLiteral("/app-session/"), 2000);
    // The client gives up after 300 ms while the simulator holds the reply for 2000 ms. Status 0
    // then means that no HTTP answer came.
    const SimHttpReply abandoned =
        simHttp(*m_sim, "GET", QStringLiteral("/app-session/"), {{"Cookie", sessionCookie(s)}}, {}, 300);
    QCOMPARE(abandoned.status, 0);
    QCOMPARE(abandoned.error, QNetworkReply::OperationCanceledError);
}

void TestSim::droppedConnection()
{
    const SimSession s = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
    m_sim->control().dropConnection(QStringLiteral("/map-view/last-location/"));
    const SimHttpReply broken =
        simHttp(*m_sim, "POST", QStringLiteral("/map-view/last-location/"), writeHeaders(*m_sim, s), FleetBody);
    QVERIFY(broken.error != QNetworkReply::NoError);
    // Whatever arrived before the break must not parse as a whole object, or a client could take a
    // cut reply for a complete fleet.
    QVERIFY(!parse(broken.body).is_object());
    // The fault was meant for one connection. The next read opens another and gets the fleet.
    QVERIFY(!fleetOf(*m_sim, s).empty());
}

void TestSim::droppedStreams()
{
    const SimSession s = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
    Stream stream(m_sim->origin());
    QVERIFY(stream.open(*m_sim, QStringLiteral("/ws/map/asset/data-stream/"), sessionCookie(s)));
    QSignalSpy gone(&stream.socket, &QWebSocket::disconnected);
    m_sim->control().dropStreams();
    QVERIFY(gone.wait(5000));
    QVERIFY(stream.socket.closeCode() != QWebSocketProtocol::CloseCodePolicyViolated);
    // A stream path set to drop opens and breaks at once.
    m_sim->control().dropConnection(QStringLiteral("/ws/map/asset/data-stream/"));
    Stream second(m_sim->origin());
    // Set up before open(), since the break may already come during the wait inside it.
    QSignalSpy secondGone(&second.socket, &QWebSocket::disconnected);
    // The result is not used: it may be true or false, depending on whether the break comes after
    // or during the handshake.
    second.open(*m_sim, QStringLiteral("/ws/map/asset/data-stream/"), sessionCookie(s));
    // It may have broken while it opened: only then is there anything to wait for.
    QVERIFY(!secondGone.isEmpty() || secondGone.wait(5000));
}

void TestSim::immobilisationCommandsAreCounted()
{
    const SimSession s = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
    // A reporting, mobilised asset with an immobiliser.
    const json fleet = fleetOf(*m_sim, s);
    QString id;
    for (auto it = fleet.begin(); it != fleet.end() && id.isEmpty(); ++it)
        if (it.value()["immobiliser_fitted"] == json(true) && it.value()["status"][0] == json("normal"))
            id = QString::fromStdString(it.key());
    // Stops here when the fleet has no fitting asset, instead of sending commands with an empty
    // id.
    QVERIFY(!id.isEmpty());
    const SimHeaders h = {{"Cookie", sessionCookie(s)}, {"Accept", "text/html, application/javascript"}};
    const QString page = QStringLiteral("/asset_immobilisation/?asset_id=") + id;
    // Other tests share this simulator, so the counts below are taken relative to this one and not
    // to zero.
    const int before = m_sim->control().immobilisationCommandCount();

    const SimHttpReply status = simHttp(*m_sim, "GET", page, h);
    QCOMPARE(status.status, 200);
    QCOMPARE(int(status.body.count("class=\"status-value\"")), 2);
    // The link is looked for as it is written in HTML, where the "&" between two parameters
    // becomes "&amp;".
    QVERIFY(
        status.body.contains(("href=\"/asset_immobilisation/?asset_id=" + id + "&amp;action=immobilise\"").toLatin1()));
    // Opening the status page sends no command; only a request with an `action` does.
    QCOMPARE(m_sim->control().immobilisationCommandCount(), before);

    const SimHttpReply sent = simHttp(*m_sim, "GET", page + QStringLiteral("&action=immobilise"), h);
    QCOMPARE(sent.status, 200);
    QVERIFY(sent.body.contains("Immobilisation request received."));
    QCOMPARE(m_sim->control().immobilisationCommandCount(), before + 1);
    const sim::ImmobilisationCommand last = m_sim->control().immobilisationCommands().last();
    QCOMPARE(last.assetId, id.toInt());
    QCOMPARE(last.action, QStringLiteral("immobilise"));
    // 2 is the website user id of the dispatch account, so the log names who gave the command.
    QCOMPARE(last.websiteUserId, 2);

    // The tracker confirms a little later, and the fleet shows it.
    m_sim->control().stepStream(2);
    const SimHttpReply confirmed = simHttp(*m_sim, "GET", page, h);
    QVERIFY(confirmed.body.contains("<dd class=\"status-value\">Immobilised</dd>"));
    // Once the asset is immobilised, the page offers the way back instead.
    QVERIFY(confirmed.body.contains("action=mobilise"));
    QCOMPARE_JSON(fleetOf(*m_sim, s)[id.toStdString()]["status"][0], json("immobilised"));

    // A failed command is still a command received.
    m_sim->control().failNextImmobilisationCommand(id.toInt());
    const SimHttpReply failed = simHttp(*m_sim, "GET", page + QStringLiteral("&action=mobilise"), h);
    QVERIFY(failed.body.contains("Command failure."));
    // The failed command raises the count like the first one did; only its `failed` mark sets it
    // apart.
    QCOMPARE(m_sim->control().immobilisationCommandCount(), before + 2);
    QVERIFY(m_sim->control().immobilisationCommands().last().failed);
    // An action the platform does not know is refused before it becomes a command, so the count
    // stays where it was.
    QCOMPARE(simHttp(*m_sim, "GET", page + QStringLiteral("&action=explode"), h).status, 400);
    QCOMPARE(m_sim->control().immobilisationCommandCount(), before + 2);
}

void TestSim::immobilisationIsRefusedWithoutTheRight_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<int>("client");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("location");
    // Two different refusals: without the right to immobilise a user is sent home with a redirect,
    // while a user who asks for another client's asset gets a plain 403.
    QTest::newRow("user without the right is sent home") << QStringLiteral("planner") << 2 << 302 << QByteArray("/");
    QTest::newRow("asset of another client") << QStringLiteral("dispatch") << 2 << 403 << QByteArray();
}

void TestSim::immobilisationIsRefusedWithoutTheRight()
{
    QFETCH(QString, username);
    QFETCH(int, client);
    QFETCH(int, status);
    QFETCH(QByteArray, location);
    const SimSession s = signInOverHttp(*m_sim, username);
    const int before = m_sim->control().immobilisationCommandCount();
    const QString path = QStringLiteral("/asset_immobilisation/?asset_id=%1&action=immobilise")
                             .arg(m_sim->control().assetIdsOfClient(client).first());
    const SimHttpReply r = simHttp(*m_sim, "GET", path, {{"Cookie", sessionCookie(s)}});
    QCOMPARE(r.status, status);
    QCOMPARE(r.header("Location"), location);
    // The reply alone does not prove that nothing happened; the unchanged count does.
    QCOMPARE(m_sim->control().immobilisationCommandCount(), before);
}

void TestSim::assetControlChangesAreChecked_data()
{
    QTest::addColumn<QString>("username");
    QTest::addColumn<int>("client");
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("status");
    QTest::newRow("an edit at the current revision is applied") << "admin" << 1 << "edit" << 200;
    QTest::newRow("without the CSRF token") << "admin" << 1 << "no-csrf" << 403;
    // An edit names the revision it was made from. If the asset has changed since, the answer is
    // 409 and the newer state is not overwritten.
    QTest::newRow("at a revision changed since") << "admin" << 1 << "stale" << 409;
    QTest::newRow("an asset of a client the user does not see") << "dispatch" << 2 << "edit" << 403;
    QTest::newRow("a move to another client's site") << "admin" << 1 << "move-away" << 400;
    QTest::newRow("an edit that also moves") << "admin" << 1 << "edit-and-move" << 400;
    QTest::newRow("an unknown category") << "admin" << 1 << "unknown-category" << 400;
}

void TestSim::assetControlChangesAreChecked()
{
    QFETCH(QString, username);
    QFETCH(int, client);
    QFETCH(QString, change);
    QFETCH(int, status);
    const SimSession s = signInOverHttp(*m_sim, username);
    const int assetId = m_sim->control().assetIdsOfClient(client).first();
    QString revision;
    QList<int> categoriesBefore;
    // Notes the state before the request, so that a refusal can be shown to have changed nothing.
    // The revision is also what a valid edit has to send.
    m_sim->control().run([&](sim::PlatformSimulator& sim) {
        revision = sim.assetControl().revisionText(*sim.fleet().asset(assetId));
        categoriesBefore = sim.assetControl().record(*sim.fleet().asset(assetId)).categoryIds;
    });
    // A complete edit that would be accepted as it stands. For "stale" a "0" is added to the
    // revision, which then cannot match, and the branches below spoil the other rows.
    json body{{"operation", "edit"},
              {"assets",
               {{{"id", std::to_string(assetId)},
                 {"expected_revision", (change == u"stale" ? revision + "0" : revision).toStdString()}}}},
              {"fields", {{"category_ids", {"2", "4"}}}}};
    // A move names a site and has no fields, so this becomes a well-formed move that fails only
    // because of where it goes.
    if (change == u"move-away") {
        body.erase("fields");
        body["operation"] = "move";
        body["site_id"] = "21";
    } else if (change == u"edit-and-move") {
        // A site belongs to a move. Left in an edit, it has to be refused and not silently
        // ignored.
        body["site_id"] = "11";
    } else if (change == u"unknown-category") {
        body["fields"]["category_ids"] = {"99"};
    }
    SimHeaders headers = writeHeaders(*m_sim, s);
    // Takes away the header only. The csrftoken cookie is still sent, and it is not enough by
    // itself.
    if (change == u"no-csrf")
        headers.removeIf([](const auto& header) { return header.first == "X-CSRFToken"; });
    const SimHttpReply r = simHttp(*m_sim, "POST", QStringLiteral("/native-asset-control/bulk/"), headers,
                                   QByteArray::fromStdString(body.dump()));
    QCOMPARE(r.status, status);
    QString revisionAfter;
    QList<int> categoriesAfter;
    m_sim->control().run([&](sim::PlatformSimulator& sim) {
        revisionAfter = sim.assetControl().revisionText(*sim.fleet().asset(assetId));
        categoriesAfter = sim.assetControl().record(*sim.fleet().asset(assetId)).categoryIds;
    });
    // Each refusal must leave both the revision and the categories as they were, so no part of a
    // refused change may be applied.
    if (status != 200) {
        QCOMPARE(revisionAfter, revision);
        QCOMPARE(categoriesAfter, categoriesBefore);
        return;
    }
    QVERIFY(revisionAfter != revision);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(categoriesAfter, (QList<int>{2, 4}));
    const json reply = parse(r.body);
    QVERIFY(reply["applied_ids"] == json({std::to_string(assetId)}));
    QCOMPARE(reply["items"][0]["categories"].size(), std::size_t(2));
    // The fleet endpoints serve the asset with the categories asset control now holds.
    const json asset = parse(m_sim->control().assetJson(assetId));
    QCOMPARE(asset["categories"].size(), std::size_t(2));
    QCOMPARE(asset["categories"][0]["id"].get<int>(), 2);
    QCOMPARE(asset["categories"][1]["id"].get<int>(), 4);
    // `category_name` has room for one name, and it has to be that of the first category in the
    // list.
    QVERIFY(asset["category_name"] == asset["categories"][0]["name"]);
}

void TestSim::assetControlAnswersAsUnavailableOnTheSwitch()
{
    const SimSession s = signInOverHttp(*m_sim, QStringLiteral("admin"));
    const QString path =
        QStringLiteral("/native-asset-control/assets/%1/edit/").arg(m_sim->control().assetIdsOfClient(1).first());
    QCOMPARE(simHttp(*m_sim, "GET", path, {{"Cookie", sessionCookie(s)}}).status, 200);
    m_sim->control().run([](sim::PlatformSimulator& sim) { sim.assetControl().unavailableStatus = 501; });
    const SimHttpReply refused = simHttp(*m_sim, "GET", path, {{"Cookie", sessionCookie(s)}});
    // Set back before the check, because a failed QCOMPARE returns at once and would leave asset
    // control switched off for the tests after it. 0 means that it answers as usual.
    m_sim->control().run([](sim::PlatformSimulator& sim) { sim.assetControl().unavailableStatus = 0; });
    QCOMPARE(refused.status, 501);
}

void TestSim::sameSeedSameFleet()
{
    sim::SimOptions o = SimulatorFixture::testOptions();
    o.seed = 42;
    // `a` and `b` have the same options and must agree. `c` differs from them only in its seed,
    // which shows that the seed has an effect at all.
    SimulatorFixture a(o), b(o);
    o.seed = 43;
    SimulatorFixture c(o);
    int differs = 0;
    for (int id = 1001; id < 1001 + 40; ++id) {
        const json ja = withoutTimes(parse(a.control().assetJson(id)));
        QCOMPARE_JSON(ja, withoutTimes(parse(b.control().assetJson(id))));
        // Counts the assets that the other seed made different. The times are taken out first, or
        // they alone could make a difference.
        differs += ja != withoutTimes(parse(c.control().assetJson(id))) ? 1 : 0;
    }
    // More than half of the 40 have to differ. Not all need to, as two seeds may give an asset the
    // same values by chance.
    QVERIFY(differs > 20);
    // Motion is deterministic too.
    a.control().stepStream(30);
    b.control().stepStream(30);
    for (int id = 1001; id < 1001 + 40; ++id)
        QCOMPARE_JSON(withoutTimes(parse(a.control().assetJson(id))), withoutTimes(parse(b.control().assetJson(id))));
}

void TestSim::largeFleetStartsAndStreams()
{
    sim::SimOptions o = SimulatorFixture::testOptions();
    o.assets = 100000;
    // One interval lasts a second, and that is the time a step of the whole fleet has to fit into.
    o.tickMs = 1000;
    // Costs are processor time: what other programs on a busy machine take meanwhile is no
    // cost of the simulator's.
    const qint64 beforeStart = processorTimeMs();
    SimulatorFixture big(o);
    // The fixture runs the simulator inside this process, so its work is part of the process's
    // processor time.
    const qint64 startMs = processorTimeMs() - beforeStart;
    QVERIFY2(startMs < 10000, qPrintable(QString::number(startMs)));
    const SimSession s = signInOverHttp(big, QStringLiteral("dispatch"));
    Stream stream(big.origin());
    QVERIFY(stream.open(big, QStringLiteral("/ws/map/asset/data-stream/"), sessionCookie(s)));
    const qint64 before = processorTimeMs();
    big.control().stepStream(20);
    // The average over 20 steps, so that one slow step does not decide the result.
    const qint64 tickMs = (processorTimeMs() - before) / 20;
    // Far inside the one-second interval, so the stream never falls behind.
    QVERIFY2(tickMs < 250, qPrintable(QString::number(tickMs)));
    // The steps are done, but their frames still have to arrive through this thread's event loop.
    QTRY_VERIFY(!stream.frames.isEmpty());
    // Each frame has one member per asset, so its size is the number of updates in it. Four
    // clients share the 100,000 assets, 25,000 each; if all of them reported in all 20 steps, that
    // would make 500,000, and the total has to stay below this.
    qsizetype updates = 0;
    for (const QByteArray& f : std::as_const(stream.frames))
        updates += parse(f).size();
    // A fraction of the client's quarter of the fleet reports each interval.
    QVERIFY2(updates > 1000 && updates < 20 * 25000, qPrintable(QString::number(updates)));
}

// The program as scripts/demo starts it, not the in-process fixture: a tile is painted with text,
// which a program without a GUI application cannot do.
void TestSim::theProgramServesTilesAtEveryZoomAndStaysUp()
{
    SimulatorProcess sim(QStringLiteral(VANTOREL_SIM_PROGRAM), {QStringLiteral("--all-history-readings")});
    QVERIFY2(sim.start(), qPrintable(sim.failure()));
    // The token is worked out from the seed. The program is started without a seed of its own, so
    // the default one gives the token it expects.
    const QString token = sim::mapboxToken(sim::SimOptions().seed);
    QNetworkAccessManager network;
    int answered = 0, pictures = 0, inFlight = 0;
    QStringList failures;
    constexpr int requests = 500;
    int sent = 0;
    // A std::function and not a plain lambda, because the handler inside has to call it again by
    // its name.
    std::function<void()> sendNext = [&] {
        // Zooms 3 to 18 over the demo's city, neighbouring tiles at each.
        const int z = 3 + sent % 16;
        const double scale = std::exp2(z);
        // The column of the tile in the usual web map grid, then shifted by -1, 0 or 1 from one
        // round of zooms to the next. At zoom 3 there are 8 columns and the city lies in column 7;
        // the shift by 1 gives 8, which the clamp below brings back to 7.
        const int x = int((153.02 + 180) / 360 * scale) + (sent / 16) % 3 - 1;
        const double lat = -27.47 * std::numbers::pi / 180;
        // The row follows the Mercator projection, counted from the north. For this latitude the
        // fraction is about 0.579, more than a half because it is south of the equator, so at zoom
        // 3 the row is 4 of 0 to 7.
        const int y = int((0.5 - std::log(std::tan(std::numbers::pi / 4 + lat / 2)) / (2 * std::numbers::pi)) * scale);
        ++sent;
        ++inFlight;
        QNetworkRequest request(QUrl(sim.origin()
                                     + QStringLiteral("/styles/v1/mapbox/streets-v12/tiles/512/%1/%2/%3?access_token=%4")
                                           .arg(z)
                                           .arg(std::clamp(x, 0, int(scale) - 1))
                                           .arg(y)
                                           .arg(token)));
        request.setSslConfiguration(sim.sslConfiguration());
        request.setRawHeader("Referer", (sim.origin() + QStringLiteral("/map/")).toUtf8());
        QNetworkReply* reply = network.get(request);
        // `reply` and `z` are captured by value, since they are locals of a call that has returned
        // by the time the reply arrives. The counters are shared by all replies and are captured
        // by reference.
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply, z] {
            // The reply is still sending its signal, so it may only be deleted later, from the
            // event loop.
            reply->deleteLater();
            --inFlight;
            ++answered;
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            // Status 200 is not enough: the bytes must also decode as a PNG picture. Of the
            // failures only the first five are kept, to keep the message readable.
            if (status == 200 && !QImage::fromData(reply->readAll(), "PNG").isNull())
                ++pictures;
            else if (failures.size() < 5)
                failures << QStringLiteral("z%1: %2 %3").arg(z).arg(status).arg(reply->errorString());
            // Each finished request starts the next one until 500 are sent, which keeps the number
            // of open requests steady.
            if (sent < requests)
                sendNext();
        });
    };
    // Starts six chains, so no more than six requests are open at a time.
    for (int i = 0; i < 6; ++i)
        sendNext();
    // The wait also ends when the program stops, instead of using up the full two minutes. The
    // next check then tells the two endings apart.
    QTRY_VERIFY2_WITH_TIMEOUT(answered == requests || !sim.running(), qPrintable(sim.failure()), 120000);
    QVERIFY2(sim.running(), qPrintable(sim.failure()));
    QVERIFY2(pictures == requests, qPrintable(failures.join(QStringLiteral("; "))));
    QCOMPARE(inFlight, 0);
}

QTEST_MAIN(TestSim)
#include "tst_sim.moc"
