/*
 * Drives the live map API client, its sockets and its controller against a simulated platform, and
 * checks both what a call returns and what reached the server. One simulator serves the whole
 * class, so tests compare request counts with a count they took beforehand, not with zero. A test
 * can plant raw replies, failures, delays or dropped connections for a path; they are cleared when
 * the test ends. Time-outs and pauses follow a fake clock that the test moves on, while waitUntil
 * covers the network work that takes real time. Hence the usual order: start a call, wait until
 * its request has arrived, then advance the clock.
 */
#include "fake_controller_client.h"
#include "json_compare.h"
#include "live_map_tests.h"
#include "sim_harness.h"
#include "support/settle_posted_work.h"
#include "task_runner.h"

#include "config.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_immobilisation.h"
#include "live_map/client/live_map_socket.h"
#include "live_map/client/map_favourites.h"
#include "core/validation.h"
#include "live_map/client/live_map_controller.h"
#include "support/sim/sim_http.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace vantorel {

using testing::failureOf;
using testing::FakeLiveSocket;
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

// These texts are used as keys for counting requests as well as for planting answers, so a count
// and a fault refer to the same endpoint.
const QString mapPath = QStringLiteral("/map/");
const QString favouritesPath = QStringLiteral("/map-view/native-favourites/");
const QString immobilisationPath = QStringLiteral("/asset_immobilisation/");

// Builds a superuser's map page with the parts the bootstrap tests vary: the client options and
// the head. The default head holds a Mapbox token; a caller that passes an empty head gets a page
// with neither token nor script. The hidden form token is 64 times the letter F, so a test can
// recognise it when the bootstrap takes that one.
QString superuserPage(const QString& options,
                      const QString& head = QStringLiteral("<script>mapboxgl.accessToken = 'pk.page.token';</script>"))
{
    // The placeholders follow the arguments and not their place in the page: %1 is the head, %2
    // the options and %3 the token, although %3 comes before %2. One arg() call with three texts
    // fills them in a single pass, so a percent sign and digit inside the head or the options
    // would not be replaced again.
    return QStringLiteral(
               "<!doctype html><html data-superuser=\"true\"><head>%1</head><body>"
               "<input type=\"hidden\" name=\"csrfmiddlewaretoken\" value=\"%3\">"
               "<form method=\"post\" action=\"/telematics/set-client/\"><select id=\"client-selector-dropdown\" "
               "name=\"client\">%2</select></form></body></html>")
        .arg(head, options, QString(64, u'F'));
}

// Sorting as text puts "10" before "9", which is the order the statistics request uses for its
// ids. The list is taken by value, so the caller's list keeps its order.
QStringList sortedAsText(QStringList ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A camera download stores its file in a folder of this name pattern, so equal counts before and
// after a failed download show that it removed its folder. The whole temporary directory is
// counted, which is why tests whose download succeeds remove the folder themselves.
QString camerasFolderCount()
{
    return QString::number(QDir::temp().entryList({QStringLiteral("vantorel-camera-*")}, QDir::Dirs).size());
}

/// A history model for the history read: it refuses replies without "data".
struct PickyHistory
{
    // The number of GeoJSON features in the reply, enough to show that the reply was read by this
    // model.
    int features = 0;
    // Throws when "data" is absent or is not an object, so a reply such as {"records": []} ends
    // here. historyAndAnalysis checks that fetchHistoryRange passes this on to its caller as a
    // LiveMapException.
    static PickyHistory fromJson(const Json& json)
    {
        const Json* data = jsonMember(json, "data");
        if (!data || !data->is_object())
            throw LiveMapFormatError(QStringLiteral("Unexpected asset history data."));
        // The cast is needed because braces refuse to narrow the size, an unsigned type, to the
        // int member.
        return {int((*data)["device_records_geojson"]["features"].size())};
    }
};

} // namespace

// Qt Test runs the private slots in the order of their declaration, with initTestCase first and
// cleanupTestCase last. A slot whose name ends in _data supplies the rows for the slot it is named
// after, which then runs once for each row. What a test changes on the simulator, such as an
// asset's immobilisation, can still be there for the tests after it.
class EndpointTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_fixture;

    // Valid from initTestCase until cleanupTestCase resets the fixture; outside that span there is
    // nothing to dereference.
    SimulatorFixture& sim() { return *m_fixture; }

    // Waits until the path has had at least count requests more than before. The caller must read
    // before ahead of starting its call: read later, it could already include the request, and the
    // wait would be for one that does not come. The result is false when the wait runs out, so
    // callers wrap it in QVERIFY.
    bool received(const QString& path, int before, int count = 1)
    {
        return waitUntil([&] { return sim().control().requestCount(path) >= before + count; });
    }

    // The id comes as text because the API takes ids as text. The index must lie within the
    // client's list, since at() does no more than assert it.
    QString assetOf(int clientId, int index = 0)
    {
        return QString::number(sim().control().assetIdsOfClient(clientId).at(index));
    }

    /// An asset of the client with an immobiliser whose tracker reports, so commands go through.
    QString immobiliserAsset(int clientId)
    {
        // Filled through the reference captured by the callback, so this relies on run() coming
        // back after the callback has finished.
        QString found;
        sim().control().run([&found, clientId](sim::PlatformSimulator& s) {
            for (const sim::FleetAsset& a : s.fleet().assets()) {
                // An asset in one of these four activities is passed over even with an immobiliser
                // fitted, because a command to it could not be expected to go through.
                const bool reporting = a.activity != sim::Activity::Silent && a.activity != sim::Activity::NoComms24
                    && a.activity != sim::Activity::NoComms72 && a.activity != sim::Activity::NeverReported;
                // The isEmpty() test keeps the first match: the loop goes on over the remaining
                // assets but does not overwrite it, so an unchanged fleet gives the same asset
                // each time.
                if (found.isEmpty() && a.clientId == clientId && a.immobiliserFitted && a.hasTracker && reporting)
                    found = QString::number(a.id);
            }
        });
        // A lack of such an asset is a matter of the demo data and not of the API, hence a logic
        // error. Without the throw an empty id would go into the requests, and the test would fail
        // far from the cause.
        if (found.isEmpty())
            throw std::logic_error("the demo fleet has no reporting immobiliser in that client");
        return found;
    }

private slots:
    // The simulator is also made the platform the app uses. The Google key test lends that role to
    // another simulator for a while and has to give it back.
    void initTestCase()
    {
        m_fixture = std::make_unique<SimulatorFixture>();
        m_fixture->useAsAppPlatform();
    }

    // The configuration overrides go first and the simulator second, so that the app's
    // configuration does not name a server that is gone.
    void cleanupTestCase()
    {
        VantorelConfig::overrideForTesting(std::nullopt, std::nullopt);
        m_fixture.reset();
    }

    // Runs after each test function and after each data row, also when a check has failed. A
    // planted answer or delay that a test did not use up would otherwise meet a request of the
    // next test.
    void cleanup() { sim().control().clearFaults(); }

    // ---- bootstrap and client scope -------------------------------------------------------

    void bootstrapOfTheMapPage()
    {
        SimClient admin(sim(), QStringLiteral("admin"));
        const QString script = QStringLiteral("/static/js/vantorel/map_view/map_view_display.js");
        // Read before the first load, so the comparison further down shows whether this bootstrap
        // fetched the script, whatever earlier tests did.
        const int scripts = sim().control().requestCount(script);
        const LiveMapBootstrap bootstrap = run(admin.api->bootstrap({}));
        QVERIFY(bootstrap.isSuperuser);
        // Four clients here and seven tiles below come from the simulator's demo data; a change to
        // that data has to be followed here.
        QCOMPARE(bootstrap.clients.size(), 4);
        // A superuser who has chosen nothing has an empty optional, not an empty text and not the
        // first client of the list.
        QCOMPARE(bootstrap.selectedClientId, std::nullopt);
        QVERIFY(bootstrap.mapboxToken.startsWith(u"pk."));
        // The page sets the token of its CSRF cookie, which the bootstrap takes.
        QVERIFY(validation::isCsrfToken(bootstrap.csrf));
        QVERIFY(!bootstrap.expressAllClients);
        QCOMPARE(bootstrap.statsTiles.size(), 7);
        QVERIFY(!bootstrap.statsBuckets.isEmpty());
        // The page carries the token: its script is never fetched.
        QCOMPARE(sim().control().requestCount(script), scripts);
        // Cached until forced.
        const int pages = sim().control().requestCount(mapPath);
        // The count was read after the first bootstrap, so it already holds that load: the plain
        // call must leave it as it is, and the call that passes true must add exactly one.
        run(admin.api->bootstrap({}));
        QCOMPARE(sim().control().requestCount(mapPath), pages);
        run(admin.api->bootstrap({}, true));
        QCOMPARE(sim().control().requestCount(mapPath), pages + 1);

        SimClient dispatch(sim(), QStringLiteral("dispatch"));
        const LiveMapBootstrap ordinary = run(dispatch.api->bootstrap({}));
        QVERIFY(!ordinary.isSuperuser);
    }

    // A platform with a Google Maps key loads its script on the map page; the bootstrap takes the key.
    void theGoogleKeyOfAPlatformThatHasOne()
    {
        // The shared simulator has no key, so the optional must be empty there. This is the
        // counterpart to the second simulator below, which is started with the option on.
        QCOMPARE(run(SimClient(sim(), QStringLiteral("dispatch")).api->bootstrap({})).googleMapsKey, std::nullopt);
        sim::SimOptions options = SimulatorFixture::testOptions();
        options.googleMapsKey = true;
        SimulatorFixture withKey(options);
        withKey.useAsAppPlatform();
        // QVERIFY and QCOMPARE leave the function by a plain return when they fail, so the role is
        // given back by a guard and not by a last line. The guard is declared after withKey and
        // therefore runs before that simulator is destroyed.
        const auto back = qScopeGuard([this] { m_fixture->useAsAppPlatform(); });
        const QString script = QStringLiteral("/static/js/vantorel/map_view/map_view_display.js");
        const LiveMapBootstrap bootstrap = run(SimClient(withKey, QStringLiteral("dispatch")).api->bootstrap({}));
        QVERIFY(bootstrap.googleMapsKey);
        // The pattern is anchored, so the whole key must match: AIza and 35 further characters, 39
        // in all. Without the anchors a longer text that merely contains such a run would pass.
        QVERIFY(QRegularExpression(QRegularExpression::anchoredPattern(QStringLiteral("AIza[A-Za-z0-9_-]{35}")))
                    .match(*bootstrap.googleMapsKey)
                    .hasMatch());
        QVERIFY(bootstrap.mapboxToken.startsWith(u"pk."));
        // It is the key the platform's map script names too.
        const testing::SimHttpReply named = testing::simHttp(withKey, "GET", script, {});
        // Comparing with the script as the simulator serves it shows that the right value was
        // taken and not just something shaped like a key. The script's text is handed over as the
        // failure message.
        QVERIFY2(named.body.contains("GoogleApiKey = '" + bootstrap.googleMapsKey->toUtf8() + "'"),
                 named.body.constData());
    }

    // The second call begins while the first is still loading and has to join that load: one page
    // request for both, and the same CSRF token in both results.
    void concurrentBootstrapsShareOneLoad()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const int pages = sim().control().requestCount(mapPath);
        // start() sets the call going without waiting for its result, so both are under way before
        // get() waits for the first. With run() the second call would find the finished bootstrap
        // in the cache and prove nothing about sharing.
        auto first = start(client.api->bootstrap({}));
        auto second = start(client.api->bootstrap({}));
        QCOMPARE(first.get().csrf, second.get().csrf);
        QCOMPARE(sim().control().requestCount(mapPath), pages + 1);
    }

    // A cached bootstrap holds for the session it was loaded under. After another sign-in its CSRF
    // token and its client choices may no longer apply, so the next call has to load again without
    // being forced.
    void aNewSessionDropsTheCachedBootstrap()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        run(client.api->bootstrap({}));
        const int pages = sim().control().requestCount(mapPath);
        // The API object is not told about this: the change is in the value its session reader
        // returns, and it must notice the new id by itself.
        client.session.value = testing::signInOverHttp(sim(), QStringLiteral("dispatch")).sessionId;
        run(client.api->bootstrap({}));
        QCOMPARE(sim().control().requestCount(mapPath), pages + 1);
    }

    // With no token in the page, the bootstrap looks for it in the platform's map script. The head
    // names two scripts of that file name, one on another host and one under the platform's own
    // path with a version query; the request count shows that the second was fetched.
    void mapScriptWhenThePageLacksTheToken()
    {
        SimClient client(sim(), QStringLiteral("admin"));
        const QString script = QStringLiteral("/static/js/vantorel/map_view/map_view_display.js");
        const int scripts = sim().control().requestCount(script);
        sim().control().answerRaw(
            mapPath,
            rawHtml(superuserPage(QStringLiteral("<option value=\"2\">Two</option>"),
                                  QStringLiteral("<script src=\"https://cdn.example/map_view_display.js\"></script>"
                                                 "<script src=\"%1?v=3\"></script>")
                                      .arg(script))));
        const LiveMapBootstrap bootstrap = run(client.api->bootstrap({}));
        // The script is counted under its path alone, so the ?v=3 of the page's address makes no
        // difference here.
        QCOMPARE(sim().control().requestCount(script), scripts + 1);
        QVERIFY(bootstrap.mapboxToken.startsWith(u"pk."));
        QVERIFY(bootstrap.googleMapsKey && bootstrap.googleMapsKey->startsWith(u"AIza"));
        // The form's masked token stands in for the missing cookie.
        QCOMPARE(bootstrap.csrf, QString(64, u'F'));
    }

    // A row is a complete raw HTTP reply together with the message the bootstrap must fail with.
    // Several pages lack more than one thing, so the expected messages also fix the order in which
    // the page is checked.
    void bootstrapFailures_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("message");
        // An empty head leaves neither a token nor a script from which one could be fetched.
        const QString noToken = superuserPage(QStringLiteral("<option value=\"2\">Two</option>"), QString());
        QTest::newRow("no map configuration") << rawHtml(noToken) << live_map_text::noMapConfiguration.toString();
        // The superuser flag is false here on purpose: with true, the missing client choices would
        // be a reason to fail as well.
        QTest::newRow("no CSRF token") << rawHtml(
            QStringLiteral("<html data-superuser=\"false\"><script>mapboxgl.accessToken='pk.x'</script></html>"))
                                       << live_map_text::noAuthenticatedRequests.toString();
        // This page has no CSRF token either, yet the message is about the account, so the
        // superuser flag has to be judged before the token. A value other than true or false must
        // not be taken for false.
        QTest::newRow("unknown superuser flag") << rawHtml(
            QStringLiteral("<html data-superuser=\"yes\"><script>mapboxgl.accessToken='pk.x'</script></html>"))
                                                << live_map_text::cannotVerifyAccount.toString();
        // Two options marked as selected contradict each other. Taking either would show the user
        // the fleet of a client that may not be the one in force.
        QTest::newRow("two selected clients") << rawHtml(superuserPage(
            QStringLiteral("<option value=\"2\" selected>Two</option><option value=\"3\" selected>Three</option>")))
                                              << live_map_text::cannotVerifySelectedClient.toString();
        // The CSRF token is missing here as well; the missing choices must be reported ahead of
        // it.
        QTest::newRow("superuser without choices") << rawHtml(
            QStringLiteral("<html data-superuser=\"true\"><script>mapboxgl.accessToken='pk.x'</script></html>"))
                                                   << live_map_text::cannotLoadClientChoices.toString();
        // The 50000 unclosed elements take the place of the head and make about 250000 characters,
        // far below the size limit, so it is the depth that gets the page refused. The token is
        // gone along with the head, but the refusal must come before anyone looks for it.
        QTest::newRow("nested past what a page needs") << rawHtml(
            superuserPage(QStringLiteral("<option value=\"2\">Two</option>"), QStringLiteral("<div>").repeated(50000)))
                                                       << live_map_text::unexpectedMapData.toString();
        // The filler alone is 4 x 1024 x 1024 = 4194304 one-byte characters, so the markup around
        // it carries the page past 4 MiB.
        QTest::newRow("over 4 MiB") << rawHtml(
            superuserPage(QStringLiteral("<option value=\"2\">Two</option>"), QString(4 * 1024 * 1024, u'x')))
                                    << live_map_text::unexpectedMapData.toString();
    }

    void bootstrapFailures()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, message);
        SimClient client(sim(), QStringLiteral("admin"));
        // The planted page answers one request and is then used up, so the second bootstrap in
        // this test meets the simulator's own page.
        sim().control().answerRaw(mapPath, page);
        QCOMPARE(failureOf<LiveMapException>(client.api->bootstrap({})).message(), message);
        // Failures are not cached: the next call loads again, from the real page.
        QVERIFY(run(client.api->bootstrap({})).isSuperuser);
    }

    // The choice goes out as a form post, and the bootstrap that comes back is read from the map
    // page afterwards. It is that page which must show client 3 as selected, not the mere success
    // of the post.
    void selectingAClient()
    {
        SimClient client(sim(), QStringLiteral("admin"));
        const LiveMapBootstrap confirmed = run(client.api->selectClient({}, QStringLiteral("3")));
        QCOMPARE(confirmed.selectedClientId, std::optional<QString>(QStringLiteral("3")));
        const sim::SimRequest post = sim().control().lastRequest(QStringLiteral("/telematics/set-client/"));
        QCOMPARE(post.form().queryItemValue(QStringLiteral("client")), QStringLiteral("3"));
        // The CSRF token travels twice, as a header and as a cookie, and both must carry the same
        // value. endsWith is used for the cookie because the session id stands in front of it.
        const QByteArray token = post.header("x-csrftoken");
        QVERIFY(validation::isCsrfToken(QString::fromLatin1(token)));
        QVERIFY(post.header("cookie").endsWith("; csrftoken=" + token));
        // The confirmed bootstrap is the cached one now.
        QCOMPARE(run(client.api->bootstrap({})).selectedClientId, std::optional<QString>(QStringLiteral("3")));
    }

    // Each selection must return the client it asked for. If the two overlapped, the choice of 4
    // could reach the server before the page that confirms 2 was read, and the first call would
    // report the wrong client or fail.
    void selectionsRunOneAfterAnother()
    {
        SimClient client(sim(), QStringLiteral("admin"));
        // With the bootstrap loaded beforehand, the client list and the token are at hand and the
        // delay below falls on the posts.
        run(client.api->bootstrap({}));
        const QString path = QStringLiteral("/telematics/set-client/");
        const int before = sim().control().requestCount(path);
        // The 300 ms hold the first post open long enough for the second call to be waiting behind
        // it; without them the posts might follow one another by chance.
        sim().control().delayEndpoint(path, 300);
        auto first = start(client.api->selectClient({}, QStringLiteral("2")));
        auto second = start(client.api->selectClient({}, QStringLiteral("4")));
        QVERIFY(received(path, before));
        QCOMPARE(first.get().selectedClientId, std::optional<QString>(QStringLiteral("2")));
        QCOMPARE(second.get().selectedClientId, std::optional<QString>(QStringLiteral("4")));
        QCOMPARE(sim().control().requestCount(path), before + 2);
        // The second was sent only once the first had come back.
        QCOMPARE(client.network.mostAtOnce(path), 1);
    }

    // Goes through the ways a selection can fail, from refusals made before anything is sent,
    // through answers that do not confirm the choice, to a session that changed. The order
    // matters: the request count is compared before the first post goes out.
    void selectionFailures()
    {
        SimClient ordinary(sim(), QStringLiteral("planner"));
        const QString path = QStringLiteral("/telematics/set-client/");
        const int before = sim().control().requestCount(path);
        const LiveMapException refused =
            failureOf<LiveMapException>(ordinary.api->selectClient({}, QStringLiteral("2")));
        QCOMPARE(refused.message(), live_map_text::clientNotAvailable.toString());
        QCOMPARE(refused.statusCode(), std::optional<int>(403));
        SimClient admin(sim(), QStringLiteral("admin"));
        // Client 99 is not among the account's choices. The 403 is given by the API client itself,
        // as the unchanged request count below shows for this call and for the planner's above.
        QCOMPARE(failureOf<LiveMapException>(admin.api->selectClient({}, QStringLiteral("99"))).statusCode(),
                 std::optional<int>(403));
        QCOMPARE(sim().control().requestCount(path), before);
        // A malformed id is the caller's mistake and has an error type of its own that names the
        // argument, while an id that is well formed but not on offer gives a LiveMapException.
        QCOMPARE(failureOf<LiveMapArgumentError>(admin.api->selectClient({}, QStringLiteral("07"))).name(),
                 QStringLiteral("clientId"));

        // A platform that answers the choice otherwise than by sending back to the map.
        sim().control().answerRaw(path, rawHtml(QStringLiteral("<p>saved</p>")));
        QCOMPARE(failureOf<LiveMapException>(admin.api->selectClient({}, QStringLiteral("2"))).message(),
                 live_map_text::selectionNotConfirmed.toString());
        // A map page afterwards that does not show the choice.
        sim().control().answerRaw(mapPath, rawHtml(superuserPage(QStringLiteral("<option value=\"2\">Two</option>"))));
        // The post is answered by the simulator as usual this time. The planted page offers client
        // 2 but does not mark it as selected, so the choice cannot be taken as made, and the user
        // is asked to choose again.
        QCOMPARE(failureOf<LiveMapException>(admin.api->selectClient({}, QStringLiteral("2"))).message(),
                 live_map_text::selectionNotConfirmedChooseAgain.toString());
        // Another session between the call and its turn.
        run(admin.api->bootstrap({}));
        // The cached bootstrap belongs to the earlier session id. The selection must not send the
        // token of one session with the cookie of another, so it stops and marks the failure as
        // one that needs a sign-in.
        admin.session.value = testing::signInOverHttp(sim(), QStringLiteral("admin")).sessionId;
        const LiveMapException changed = failureOf<LiveMapException>(admin.api->selectClient({}, QStringLiteral("2")));
        QCOMPARE(changed.message(), live_map_text::sessionChangedReopen.toString());
        QVERIFY(changed.needsSignIn());
    }

    // A map client id is a number above zero in plain ASCII digits, with no leading zero, sign,
    // point, space or line break. Each row breaks this rule, and both ways of handing an id over
    // must refuse it.
    void malformedMapClientsAreRefused_data()
    {
        QTest::addColumn<QString>("clientId");
        QTest::newRow("empty") << QString();
        QTest::newRow("zero") << QStringLiteral("0");
        QTest::newRow("leading zero") << QStringLiteral("07");
        QTest::newRow("letters") << QStringLiteral("abc");
        QTest::newRow("digits then a letter") << QStringLiteral("12a");
        QTest::newRow("signed") << QStringLiteral("-3");
        QTest::newRow("decimal") << QStringLiteral("1.0");
        QTest::newRow("leading space") << QStringLiteral(" 1");
        // In the patterns of QRegularExpression a dollar sign also matches before a final line
        // feed, so this row tells a check of the whole text from one that stops short of the last
        // character.
        QTest::newRow("trailing line feed") << QStringLiteral("12\n");
        // The id goes out as the value of a request header. With the line break let through, the
        // second line would become a header of its own.
        QTest::newRow("header on a second line") << QStringLiteral("1\r\nX-Vantorel-Express: 1");
        // These two characters count as digits for QChar::isDigit, so a check built on it alone
        // would accept them.
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0661\u0662");
    }

    // An id can enter as the scope of the whole API object or as the client of a single request.
    // The scope is first set to 1, so the test can see that a refusal leaves the earlier value in
    // force.
    void malformedMapClientsAreRefused()
    {
        QFETCH(QString, clientId);
        SimClient client(sim(), QStringLiteral("dispatch"));
        client.api->setMapClientScope(QStringLiteral("1"));
        const QString path = QStringLiteral("/map-view/trips/");
        const int before = sim().control().requestCount(path);
        // Returns the argument error a call throws, or an empty optional when it returns normally.
        // The result of getJson is not awaited, so the refusal has to come out of the call itself
        // and not out of a task.
        const auto refusal = [](auto&& call) {
            try {
                call();
            } catch (const LiveMapArgumentError& error) {
                return std::optional<LiveMapArgumentError>(error);
            }
            // The lambda's return type is deduced, so this empty result must have the same type as
            // the return in the handler; a bare std::nullopt would not compile.
            return std::optional<LiveMapArgumentError>();
        };
        for (const auto& refused : {refusal([&] { client.api->setMapClientScope(clientId); }), refusal([&] {
                                        client.api->getJson(client.api->withMapClient({}, clientId), path);
                                    })}) {
            QVERIFY(refused);
            QCOMPARE(refused->name(), QStringLiteral("clientId"));
            QCOMPARE(refused->message(), QStringLiteral("Invalid map client"));
        }
        // The refused id changed nothing: the earlier scope still goes out, and nothing was sent.
        QCOMPARE(client.api->mapClientScope(), std::optional<QString>(QStringLiteral("1")));
        QCOMPARE(client.api->requestMapClient({}, path), std::optional<QString>(QStringLiteral("1")));
        QCOMPARE(sim().control().requestCount(path), before);
    }

    // ---- live sockets ---------------------------------------------------------------------

    void fleetStreamDeliversObjectsAndReportsOthers()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const int streams = sim().control().fleetStreamCount();
        std::unique_ptr<LiveMapSocket> socket = run(client.api->connectFleet());
        // Waits for the simulator to list the stream. The client's side of the handshake may be
        // done earlier, and a message pushed before then could find no stream to go to.
        QVERIFY(waitUntil([&] { return sim().control().fleetStreamCount() == streams + 1; }));
        QSignalSpy messages(socket.get(), &LiveMapSocket::messageReceived);
        QSignalSpy errors(socket.get(), &LiveMapSocket::messageError);
        // An array is sound JSON but no object. It has to come out as an error while the stream
        // carries on, so that the message after it still arrives.
        sim().control().pushFleetMessage("[1, 2]");
        sim().control().pushFleetMessage(R"({"7": {"name": "x"}})");
        QVERIFY(waitUntil([&] { return messages.count() == 1; }));
        // The array was pushed first and messages keep their order, so its error must be there by
        // the time the object has arrived; no second wait is needed.
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.first().first().toString(), live_map_text::unexpectedLiveMessage.toString());
        QCOMPARE_JSON(messages.first().first().value<Json>(), Json({{"7", {{"name", "x"}}}}));
        QSignalSpy ended(socket.get(), &LiveMapSocket::ended);
        // Closing from this side must give exactly one ended signal and also free the stream on
        // the simulator, whose count goes back to what it was before the connection.
        run(socket->close());
        QVERIFY(waitUntil([&] { return ended.count() == 1; }));
        QVERIFY(waitUntil([&] { return sim().control().fleetStreamCount() == streams; }));
    }

    // Forty updates go out with one bad message after the twentieth, and then the connection is
    // dropped. What the socket reports is gathered in one list of 42 entries: 40 ids, one error
    // and one end. A single list shows the order across the three signals, which separate spies
    // would not.
    void fleetFramesAreReadAheadInOrderWithTheEndLast()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const int streams = sim().control().fleetStreamCount();
        std::unique_ptr<LiveMapSocket> socket = run(client.api->connectFleet());
        QVERIFY(waitUntil([&] { return sim().control().fleetStreamCount() == streams + 1; }));
        // Set before anything is pushed, since in this mode updates are expected as
        // LiveFleetMessage values through fleetMessageReceived.
        socket->setFrames(LiveMapSocket::Frames::fleet);
        QStringList seen;
        connect(socket.get(), &LiveMapSocket::fleetMessageReceived, this, [&](const LiveFleetMessage& message) {
            for (const LiveFleetMessage::Entry& entry : message.entries())
                seen.append(entry.assetId());
        });
        connect(socket.get(), &LiveMapSocket::messageError, this,
                [&](const QString&) { seen.append(QStringLiteral("error")); });
        connect(socket.get(), &LiveMapSocket::ended, this, [&] { seen.append(QStringLiteral("end")); });
        QStringList sent;
        for (int i = 1; i <= 40; ++i) {
            const std::string id = "t" + std::to_string(i);
            const Json update = {{"status", "active"}, {"location", {{"latitude", i}, {"longitude", 150}}}};
            // The doubled braces make an object with the id as its key, so the seventh message is
            // {"t7": {...}} with latitude 7.
            sim().control().pushFleetMessage(QByteArray::fromStdString(Json{{id, update}}.dump()));
            sent.append(QString::fromStdString(id));
            // The bad message stands in the middle so that updates wait on both sides of it: the
            // ones before must not be overtaken by the error, and the ones after must not be lost
            // with it.
            if (i == 20) {
                sim().control().pushFleetMessage("[]");
                sent.append(QStringLiteral("error"));
            }
        }
        // The drop follows the last push at once, so updates may still be unread when the
        // connection ends. The end has to queue behind them; reported early, it would stand before
        // some of the ids in the list.
        sim().control().dropStreams();
        sent.append(QStringLiteral("end"));
        QVERIFY(waitUntil([&] { return seen.contains(QStringLiteral("end")); }));
        QCOMPARE(seen, sent);
    }

    // Turns a fleet message back into JSON and compares it with what was sent, which shows what
    // the compact form keeps, drops and fills in.
    void fleetMessagesReadAsTheirJson()
    {
        // The fake socket needs no server and has handed a text on by the time sendText returns,
        // so the counts below are checked without waiting.
        FakeLiveSocket socket;
        socket.setFrames(LiveMapSocket::Frames::fleet);
        QSignalSpy messages(&socket, &LiveMapSocket::fleetMessageReceived);
        QSignalSpy errors(&socket, &LiveMapSocket::messageError);
        // Asset 9 is an empty object and must survive as an update without values, while asset 8
        // is a bare number and must disappear.
        socket.sendText(R"({"7": {"name": "x", "status": ["idle", "amber"],
            "location": {"latitude": 1, "record_time": "2024-03-05T10:00:00Z"}}, "8": 3, "9": {}})");
        // An array as the whole message is an error; a bad member inside an object, like asset 8
        // above, is left out without one. Hence one error and one message from two texts.
        socket.sendText("[1]");
        QCOMPARE(errors.count(), 1);
        QCOMPARE(messages.count(), 1);
        const auto message = messages.first().first().value<LiveFleetMessage>();
        // Members that are not objects are no updates; the record time stands in for the
        // device time, as a merge takes it.
        QCOMPARE_JSON(message.toJson(), Json::parse(R"({"7": {"name": "x", "status": ["idle", "amber"],
            "location": {"latitude": 1, "record_time": "2024-03-05T10:00:00Z",
                         "record_time_device": "2024-03-05T10:00:00Z"}}, "9": {}})"));
    }

    // Sends the same document twice, with the accented letter once encoded by Qt from a QString
    // and once written out as the bytes C3 A9. Both must read as the same Json.
    void byteAndTextFramesAreTheSame()
    {
        FakeLiveSocket socket;
        QSignalSpy messages(&socket, &LiveMapSocket::messageReceived);
        socket.sendText(QStringLiteral("{\"a\": \"\u00e9\"}").toUtf8());
        socket.sendText(QByteArray("{\"a\": \"\xC3\xA9\"}"));
        QCOMPARE(messages.count(), 2);
        QCOMPARE_JSON(messages[0].first().value<Json>(), messages[1].first().value<Json>());
    }

    void socketFailures()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        // A server that refuses the handshake and a server that cannot be reached have different
        // messages: live data is unavailable in the first case, the connection is lost in the
        // second.
        sim().control().failEndpoint(QStringLiteral("/ws/map/asset/data-stream/"), 403);
        QCOMPARE(failureOf<LiveMapException>(client.api->connectFleet()).message(),
                 live_map_text::liveUnavailable.toString());
        testing::SessionHolder session{QStringLiteral("abc")};
        // Nothing is expected to listen on port 1 of the local host, so this attempt fails before
        // there is any handshake to refuse.
        LiveMapApi nowhere(QUrl(QStringLiteral("https://127.0.0.1:1")), session.reader());
        QCOMPARE(failureOf<LiveMapException>(nowhere.connectFleet()).message(), live_map_text::liveLost.toString());
        // Without a session nothing goes out, so the owner can stop and ask for a sign-in.
        client.session.value.reset();
        const int upgrades = sim().control().requestCount(QStringLiteral("/ws/map/asset/data-stream/"));
        const LiveMapException signedOut = failureOf<LiveMapException>(client.api->connectFleet());
        QVERIFY(signedOut.needsSignIn());
        QCOMPARE(sim().control().requestCount(QStringLiteral("/ws/map/asset/data-stream/")), upgrades);
    }

    // The socket connector is replaced by one that notes the address and headers and then waits at
    // a gate. The test thereby decides when a handshake ends, and the fake clock decides when the
    // API gives up on it.
    void handshakeHeadersAndTimeOut()
    {
        QList<QUrl> urls;
        QList<QList<std::pair<QByteArray, QByteArray>>> headerLists;
        OneShot<> gate;
        // A QPointer turns null when its object is destroyed, which is how the test sees that a
        // socket arriving too late was disposed of.
        QPointer<FakeLiveSocket> late;
        int lateHandshakes = 0;
        LiveMapApiOptions options;
        FakeClock clock;
        options.clock = &clock;
        options.socketConnector = [&](QUrl url, QList<std::pair<QByteArray, QByteArray>> headers) {
            urls.append(url);
            headerLists.append(headers);
            return lateSocket(gate, &late, &lateHandshakes);
        };
        testing::SessionHolder session{QStringLiteral("session-1")};
        LiveMapApi api(QUrl(QStringLiteral("http://fleet.example.test:8080")), session.reader(), options);
        // The leading zeros of 0042 are accepted and stay in the address. Asset ids for this
        // stream must be digits, as the refusal of 42a below shows, but need not be in shortest
        // form.
        auto opening = start(api.connectCan(QStringLiteral("0042")));
        QVERIFY(waitUntil([&] { return urls.size() == 1; }));
        QCOMPARE(urls.first(), QUrl(QStringLiteral("ws://fleet.example.test:8080/ws/asset-view/canbus-stream/0042/")));
        // Compared as a list, so the order counts too: the session cookie, then an Origin that
        // keeps the http scheme and the port, although the socket's own address begins with ws.
        QCOMPARE(headerLists.first(),
                 (QList<std::pair<QByteArray, QByteArray>>{{"Cookie", "sessionid=session-1"},
                                                           {"Origin", "http://fleet.example.test:8080"}}));
        // The connector is still waiting at the gate, so 30 seconds of fake time bring the
        // time-out without any real delay.
        clock.advance(30s);
        QCOMPARE(opening.failure<LiveMapException>().message(), live_map_text::liveTimedOut.toString());
        // The handshake that completes afterwards has no owner and is closed at once.
        gate.set();
        QVERIFY(waitUntil([&] { return late.isNull(); }));

        const int reads = session.reads;
        // The bad id is refused before the session is even read, as the unchanged read count after
        // it shows.
        QCOMPARE(failureOf<LiveMapArgumentError>(api.connectCan(QStringLiteral("42a"))).name(),
                 QStringLiteral("assetId"));
        QCOMPARE(session.reads, reads);
        SimClient client(sim(), QStringLiteral("dispatch"));
        std::unique_ptr<LiveMapSocket> can = run(client.api->connectCan(assetOf(1)));
        QVERIFY(!can->isEnded());

        // An https origin opens wss.
        gate = OneShot<>();
        // These options carry the same connector, so this handshake is noted as the second entry
        // of the same lists. The fresh gate is needed because the first has already been set and
        // would let the handshake through at once.
        LiveMapApi secure(QUrl(QStringLiteral("https://fleet.example.test")), session.reader(), options);
        auto fleet = start(secure.connectFleet());
        QVERIFY(waitUntil([&] { return urls.size() == 2; }));
        QCOMPARE(urls.last(), QUrl(QStringLiteral("wss://fleet.example.test/ws/map/asset/data-stream/")));
        QCOMPARE(headerLists.last().last(),
                 (std::pair<QByteArray, QByteArray>{"Origin", "https://fleet.example.test"}));
        clock.advance(30s);
        QCOMPARE(fleet.failure<LiveMapException>().message(), live_map_text::liveTimedOut.toString());
        // This handshake too ends late, so that nothing is left waiting when the test ends.
        gate.set();
        // The pointer alone would not do: it has been null since the first late socket went away.
        // The count reaching 2 shows that the second handshake really ended, and the pointer then
        // shows that its socket is gone as well.
        QVERIFY(waitUntil([&] { return lateHandshakes == 2 && late.isNull(); }));
    }

    // ---- fleet, favourites and account --------------------------------------------------

    void fleetInReplyOrder()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QList<LiveMapAsset> fleet = run(client.api->fetchAssets({}));
        QStringList ids;
        for (const LiveMapAsset& asset : fleet) {
            ids.append(asset.assetId());
            // The account dispatch belongs to client 1, and each asset must say so even though no
            // client was asked for.
            QCOMPARE(asset.clientId(), std::optional<QString>(QStringLiteral("1")));
        }
        QStringList expected;
        for (int id : sim().control().assetIdsOfClient(1))
            expected.append(QString::number(id));
        // The lists are compared unsorted, so a changed order fails just as a missing or repeated
        // asset would.
        QCOMPARE(ids, expected);
        // Member 4 is not an object, and that spoils the whole reply. A live message may leave
        // such a member out, because it only updates assets; here a quietly shortened fleet would
        // look complete.
        sim().control().answerRaw(QStringLiteral("/map-view/last-location/"),
                                  rawJson(R"({"3": {"name": "x"}, "4": 5})"));
        QCOMPARE(failureOf<LiveMapException>(client.api->fetchAssets({})).message(),
                 live_map_text::invalidFleetData.toString());
    }

    // A reference without a client is read through the native asset path, one with a client
    // through the last-location path with that client in a header. Both ways must find the same
    // asset.
    void singleAssetReads()
    {
        SimClient admin(sim(), QStringLiteral("admin"));
        const QString asset = assetOf(2);
        const LiveMapAsset native = run(admin.api->fetchAsset({}, MapFavouriteRef(asset)));
        QCOMPARE(native.assetId(), asset);
        QCOMPARE(native.clientId(), std::optional<QString>(QStringLiteral("2")));
        QVERIFY(!native.clientName().isEmpty());
        const LiveMapAsset scoped = run(admin.api->fetchAsset({}, MapFavouriteRef(asset, QStringLiteral("2"))));
        QCOMPARE(
            sim().control().lastRequest(QStringLiteral("/map-view/last-location/")).header("x-vantorel-map-client"),
            QByteArray("2"));
        QCOMPARE(scoped.clientId(), std::optional<QString>(QStringLiteral("2")));
        // Asked in the wrong client, the platform answers nothing.
        QCOMPARE(failureOf<LiveMapException>(admin.api->fetchAsset({}, MapFavouriteRef(asset, QStringLiteral("3"))))
                     .message(),
                 live_map_text::assetNoLongerAvailable.toString());
        // The member is filed under the asset asked for but gives id 9 inside. Such a reply is
        // refused, or one asset's data could be shown under the name of another.
        sim().control().answerRaw(QStringLiteral("/map-view/last-location/"),
                                  rawJson(QStringLiteral(R"({"%1": {"id": 9, "name": "x"}})").arg(asset).toUtf8()));
        QCOMPARE(failureOf<LiveMapException>(admin.api->fetchAsset({}, MapFavouriteRef(asset, QStringLiteral("2"))))
                     .message(),
                 live_map_text::assetContextChanged.toString());
        // 2147483648 is 2 to the power of 31, one more than a signed 32-bit number can hold, so
        // the reference itself is invalid.
        QCOMPARE(failureOf<LiveMapException>(admin.api->fetchAsset({}, MapFavouriteRef(QStringLiteral("2147483648"))))
                     .message(),
                 live_map_text::invalidAssetMapReference.toString());
    }

    // The rows vary the envelope around the data of asset 123, which is the one the test asks for.
    // The version must be the integer 1, the ids must be texts that agree with the request and
    // with the data, and the client key must be there even when its value is null.
    void nativeSnapshots_data()
    {
        QTest::addColumn<QByteArray>("snapshot");
        QTest::addColumn<bool>("accepted");
        // A fragment to be joined: each row puts the start of the envelope before it and the
        // closing brace after it. The data inside names client 5.
        const QByteArray data =
            R"("client_name": "Five", "data": {"id": 123, "asset_id": "123", "client_id": 5, "name": "Loader"})";
        QTest::newRow("integer id in the data")
            << R"({"version": 1, "asset_id": "123", "client_id": "5", )" + data + "}" << true;
        // 1.0 and 1 are equal as numbers, but the form with a decimal point is refused: the check
        // is on the kind of number and not just on its value.
        QTest::newRow("version 1.0") << R"({"version": 1.0, "asset_id": "123", "client_id": "5", )" + data + "}"
                                     << false;
        QTest::newRow("another asset") << R"({"version": 1, "asset_id": "124", "client_id": "5", )" + data + "}"
                                       << false;
        QTest::newRow("client key missing") << R"({"version": 1, "asset_id": "123", )" + data + "}" << false;
        // The client id is the number 5 where the envelope needs the text "5". Inside the data, a
        // number is accepted.
        QTest::newRow("client of another form")
            << R"({"version": 1, "asset_id": "123", "client_id": 5, )" + data + "}" << false;
        // The envelope says client 6 while the data says 5, and there is no telling which is
        // right.
        QTest::newRow("data names another client")
            << QByteArray(R"({"version": 1, "asset_id": "123", "client_id": "6", )") + data + "}" << false;
        // A null client with an empty name is a valid answer for an asset that belongs to no
        // client. The data may then leave out its ids altogether.
        QTest::newRow("no client at all") << QByteArray(
            R"({"version": 1, "asset_id": "123", "client_id": null, "client_name": "", "data": {"name": "Loader"}})")
                                          << true;
    }

    void nativeSnapshots()
    {
        QFETCH(QByteArray, snapshot);
        QFETCH(bool, accepted);
        SimClient client(sim(), QStringLiteral("dispatch"));
        sim().control().answerRaw(QStringLiteral("/map-view/native-asset/"), rawJson(snapshot));
        // Started once; then the row decides whether the result or the failure is taken from the
        // same read.
        auto read = start(client.api->fetchAsset({}, MapFavouriteRef(QStringLiteral("123"))));
        if (accepted)
            QCOMPARE(read.get().name(), QStringLiteral("Loader"));
        else
            QCOMPARE(read.failure<LiveMapException>().message(), live_map_text::invalidAssetMapData.toString());
    }

    void olderPlatformsWithoutTheNativeAssetPath()
    {
        SimClient ordinary(sim(), QStringLiteral("dispatch"));
        // 405 here and 404 further down are both read as a platform that does not have the path,
        // and the status is kept in the exception.
        sim().control().failEndpoint(QStringLiteral("/map-view/native-asset/"), 405);
        const LiveMapException update =
            failureOf<LiveMapException>(ordinary.api->fetchAsset({}, MapFavouriteRef(assetOf(1))));
        QCOMPARE(update.message(), live_map_text::assetMapNeedsUpdate.toString());
        QCOMPARE(update.statusCode(), std::optional<int>(405));
        // A superuser falls back to the favourites read.
        SimClient admin(sim(), QStringLiteral("admin"));
        sim().control().failEndpoint(QStringLiteral("/map-view/native-asset/"), 404);
        const LiveMapAsset fallback = run(admin.api->fetchAsset({}, MapFavouriteRef(assetOf(3))));
        QCOMPARE(fallback.clientId(), std::optional<QString>(QStringLiteral("3")));
        sim().control().failEndpoint(QStringLiteral("/map-view/native-asset/"), 404);
        sim().control().failEndpoint(favouritesPath, 405);
        const LiveMapException neither =
            failureOf<LiveMapException>(admin.api->fetchAsset({}, MapFavouriteRef(assetOf(3))));
        QCOMPARE(neither.message(), live_map_text::assetMapNeedsUpdate.toString());
        // The status is the 405 of the favourites read, the last one tried, and not the 404 that
        // caused the fallback.
        QCOMPARE(neither.statusCode(), std::optional<int>(405));
    }

    // A superuser's favourites are read in bulk through one endpoint. The test covers the merging
    // of repeated references, a reference kept under the wrong client, and the limits on the
    // number of references.
    void favouritesOfASuperuser()
    {
        SimClient admin(sim(), QStringLiteral("admin"));
        QCOMPARE(run(admin.api->fetchFavourites({}, {})).entries().size(), 0);
        const int before = sim().control().requestCount(favouritesPath);
        const MapFavouriteRef inClient(assetOf(2), QStringLiteral("2"));
        // An asset of client 2 kept under client 4. It exists, but not in that client, so it must
        // come back as unavailable and not as an entry.
        const MapFavouriteRef wrongClient(assetOf(2, 1), QStringLiteral("4"));
        // Four references go in and three are distinct, since inClient appears twice. They share
        // one request and give two entries and one unavailable reference.
        const MapFavouritesSnapshot snapshot =
            run(admin.api->fetchFavourites({}, {inClient, wrongClient, inClient, MapFavouriteRef(assetOf(3))}));
        QCOMPARE(sim().control().requestCount(favouritesPath), before + 1);
        QCOMPARE(snapshot.entries().size(), 2);
        QCOMPARE(snapshot.entries().first().ref, inClient);
        QVERIFY(snapshot.isUnavailable(wrongClient));
        // The interval is the one the simulator states in its reply; a reply that states none
        // gives 15 seconds, as the rows of the next test show.
        QCOMPARE(snapshot.refreshInterval(), 30s);

        // 10001 references are one too many and are refused as an error in the argument refs.
        // Taking the last one off gives 10000, which still goes through.
        QList<MapFavouriteRef> many;
        for (int i = 1; i <= 10001; ++i)
            many.append(MapFavouriteRef(QString::number(100000 + i)));
        QCOMPARE(failureOf<LiveMapArgumentError>(admin.api->fetchFavourites({}, many)).name(), QStringLiteral("refs"));
        many.removeLast();
        const int slices = sim().control().requestCount(favouritesPath);
        // The ids from 100001 upwards belong to no asset of the demo fleet, so all 10000 must end
        // up as unavailable. The second argument gives this long read more time to finish.
        const MapFavouritesSnapshot all = run(admin.api->fetchFavourites({}, many), 60000);
        // 10000 references in 20 requests come to 500 for each request.
        QCOMPARE(sim().control().requestCount(favouritesPath), slices + 20);
        QCOMPARE(all.unavailable().size(), 10000);
    }

    // Each reference asked for must be answered exactly once, either among the assets or among the
    // unavailable ones; one doubtful entry refuses the whole reply. In the refused rows the
    // interval is 0 and is not looked at.
    void favouriteRepliesAreCheckedWhole_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("interval");
        // The two lists are pasted in as raw text, so a row can hand over several entries or none.
        // The extra text comes after the last list and has to bring its own leading comma.
        auto reply = [](const QByteArray& assets, const QByteArray& unavailable, const QByteArray& extra = {}) {
            return R"({"version": 1, "assets": [)" + assets + R"(], "unavailable": [)" + unavailable + "]" + extra
                + "}";
        };
        // The test asks for assets 11 and 12 without a client. Here 11 is found in client 2, with
        // the requested client repeated as null, and 12 is unavailable.
        const QByteArray one =
            R"({"asset_id": "11", "client_name": "A", "data": {"id": 11}, "requested_client_id": null, "client_id": "2"})";
        const QByteArray two = R"({"asset_id": "12", "client_id": null})";
        QTest::newRow("every reference once") << reply(one, two) << true << 15;
        QTest::newRow("a longer interval") << reply(one, two, R"(, "refresh_interval_seconds": 60)") << true << 60;
        // An interval of 5 is accepted but raised to 15, while the rows below refuse 4 and 301
        // outright. The row with 15.0 fails for its decimal point, although its value would do.
        QTest::newRow("a shorter interval keeps 15")
            << reply(one, two, R"(, "refresh_interval_seconds": 5)") << true << 15;
        QTest::newRow("an interval of 4") << reply(one, two, R"(, "refresh_interval_seconds": 4)") << false << 0;
        QTest::newRow("an interval of 301") << reply(one, two, R"(, "refresh_interval_seconds": 301)") << false << 0;
        QTest::newRow("an interval of 15.0") << reply(one, two, R"(, "refresh_interval_seconds": 15.0)") << false << 0;
        QTest::newRow("a reference answered twice") << reply(one + "," + one, two) << false << 0;
        QTest::newRow("a reference not asked")
            << reply(one, two + R"(, {"asset_id": "13", "client_id": null})") << false << 0;
        QTest::newRow("a reference left unanswered") << reply(one, "") << false << 0;
        // The entry claims that client 3 was requested, although the test asks for asset 11
        // without one, and the client it gives is 2.
        QTest::newRow("another client than requested") << reply(
            R"({"asset_id": "11", "client_name": "A", "data": {}, "requested_client_id": "3", "client_id": "2"})", two)
                                                       << false << 0;
        QTest::newRow("version 2") << QByteArray(R"({"version": 2, "assets": [], "unavailable": []})") << false << 0;
    }

    void favouriteRepliesAreCheckedWhole()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, accepted);
        QFETCH(int, interval);
        SimClient admin(sim(), QStringLiteral("admin"));
        run(admin.api->bootstrap({}));
        sim().control().answerRaw(favouritesPath, rawJson(reply));
        auto read = start(admin.api->fetchFavourites(
            {}, {MapFavouriteRef(QStringLiteral("11")), MapFavouriteRef(QStringLiteral("12"))}));
        // The refused rows end here, since they have no snapshot to look at.
        if (!accepted) {
            QCOMPARE(read.failure<LiveMapException>().message(), live_map_text::invalidFavouriteData.toString());
            return;
        }
        const MapFavouritesSnapshot snapshot = read.get();
        QCOMPARE(snapshot.refreshInterval(), std::chrono::seconds(interval));
        QCOMPARE(snapshot.entries().first().clientId, std::optional<QString>(QStringLiteral("2")));
        QVERIFY(snapshot.isUnavailable(MapFavouriteRef(QStringLiteral("12"))));
    }

    // An ordinary account's favourites are read asset by asset through the native path, with no
    // more than four requests open at a time.
    void favouritesOfAnOrdinaryAccount()
    {
        SimClient client(sim(), QStringLiteral("planner"));
        const QString path = QStringLiteral("/map-view/native-asset/");
        const QList<int> two = sim().control().assetIdsOfClient(2);
        QList<MapFavouriteRef> refs;
        // With these six there are more references than the four that may run at once, so the
        // limit has something to hold back.
        for (int i = 0; i < 6; ++i)
            refs.append(MapFavouriteRef(QString::number(two.at(i))));
        refs.append(MapFavouriteRef(assetOf(1)));                                      // not in the account's clients
        refs.append(MapFavouriteRef(QString::number(two.at(0)), QStringLiteral("3"))); // in another client than kept
        const int before = sim().control().requestCount(path);
        // The delay keeps the first reads open together. Were they answered at once, the highest
        // number of requests at one time might stay below four and the limit would go untested.
        sim().control().delayEndpoint(path, 400, 4);
        auto read = start(client.api->fetchFavourites({}, refs));
        QVERIFY(received(path, before, 4));
        const MapFavouritesSnapshot snapshot = read.get();
        // Four reads at a time.
        QCOMPARE(client.network.mostAtOnce(path), 4);
        // Eight references give six entries and two unavailable ones. A reference that cannot be
        // read is reported in the snapshot and does not make the whole read fail.
        QCOMPARE(snapshot.entries().size(), 6);
        QCOMPARE(snapshot.unavailable().size(), 2);
        QCOMPARE(snapshot.refreshInterval(), 15s);
        // Unlike an asset that is merely out of reach, an id too large for a 32-bit number fails
        // the read, because the reference itself makes no sense.
        QCOMPARE(failureOf<LiveMapException>(
                     client.api->fetchFavourites({}, {MapFavouriteRef(QStringLiteral("99999999999"))}))
                     .message(),
                 live_map_text::invalidFavouriteReference.toString());
    }

    // There is no way round for favourites when their endpoint is absent: the 404 becomes a
    // message asking for an update, with the status kept.
    void favouritesOfAnOlderPlatform()
    {
        SimClient admin(sim(), QStringLiteral("admin"));
        sim().control().failEndpoint(favouritesPath, 404);
        const LiveMapException failure =
            failureOf<LiveMapException>(admin.api->fetchFavourites({}, {MapFavouriteRef(assetOf(1))}));
        QCOMPARE(failure.message(), live_map_text::favouritesNeedUpdate.toString());
        QCOMPARE(failure.statusCode(), std::optional<int>(404));
    }

    void categoryCatalogue()
    {
        SimClient client(sim(), QStringLiteral("admin"));
        // A scope is set so that the header check further down means something: the catalogue must
        // be asked for without a client although one is in force.
        client.api->setMapClientScope(QStringLiteral("2"));
        const QString path = QStringLiteral("/map-view/all-other-data/");
        const QString longName(201, u'n');
        // Numeric keys are brought to one form: "1e3" becomes 1000, and "007" and "7" are the same
        // category, of which "Seven again" remains. -3 and 1.5 are dropped, while "north" stays as
        // it is. Also dropped are 8 with its name of 201 characters, 9 with a blank name and 10,
        // which is not an object.
        sim().control().answerRaw(
            path,
            rawJson(QStringLiteral(R"({"categories": {"007": {"name": " Tippers "}, "-3": {"name": "Negative"},
                "1e3": {"name": "Thousand"}, "1.5": {"name": "Fraction"}, "north": {"name": "North"},
                "8": {"name": "%1"}, "9": {"name": "  "}, "10": "bare", "7": {"name": "Seven again"}}})")
                        .arg(longName)
                        .toUtf8()));
        const Json catalog = run(client.api->fetchCategoryCatalog({}));
        QCOMPARE_JSON(
            catalog,
            Json({{"7", {{"name", "Seven again"}}}, {"1000", {{"name", "Thousand"}}}, {"north", {{"name", "North"}}}}));
        QVERIFY(!sim().control().lastRequest(path).hasHeader("x-vantorel-map-client"));
        // The planted reply is used up, so this reads the simulator's own catalogue through the
        // same checks.
        QVERIFY(run(client.api->fetchCategoryCatalog({})).size() > 0);
    }

    // The account's own id is taken from the address of a history frame on the profile page.
    // Preferences are stored under this id, so a page that leaves it in doubt must fail and not
    // give a guess.
    void ownProfileId()
    {
        SimClient client(sim(), QStringLiteral("planner"));
        QCOMPARE(run(client.api->fetchOwnProfileId({})), qint64(3));
        auto frame = [](const QString& src) { return QStringLiteral("<iframe src=\"%1\"></iframe>").arg(src); };
        const QString same = frame("/website-user-history/?website_user_id=3");
        // The same frame twice says the same thing and is accepted; it is contradiction that is
        // refused, not repetition.
        sim().control().answerRaw(QStringLiteral("/profile/"), rawHtml(same + same));
        QCOMPARE(run(client.api->fetchOwnProfileId({})), qint64(3));
        // Three pages that do not settle the id: two frames with different ids, one address that
        // gives the parameter twice, even with equal values, and a frame on another host.
        for (const QString& page : {same + frame("/website-user-history/?website_user_id=4"),
                                    frame("/website-user-history/?website_user_id=3&website_user_id=3"),
                                    frame("https://elsewhere.example/website-user-history/?website_user_id=3")}) {
            sim().control().answerRaw(QStringLiteral("/profile/"), rawHtml(page));
            QCOMPARE(failureOf<LiveMapException>(client.api->fetchOwnProfileId({})).message(),
                     live_map_text::cannotVerifyPreferences.toString());
        }
    }

    void preferenceSync()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        // Without operations the call is a pull from the given cursor; with operations it is a
        // post that carries them in its body.
        const Json empty = run(client.api->nativePreferences({}, QStringLiteral("0"), std::nullopt));
        QCOMPARE_JSON(empty["website_user_id"], Json("2"));
        // The platform confirms an operation by its op_id, so that text has to come back
        // unchanged.
        const Json operation{{"op_id", "0b0f6c3e-2d6a-4a8e-9d8e-3f3f3f3f3f3f"},
                             {"kind", "favourite"},
                             {"key", "account:12"},
                             {"base_revision", "0"},
                             {"deleted", false},
                             {"value", {{"asset_id", "12"}, {"client_id", nullptr}}}};
        // The upload goes on from the cursor that the first pull returned. Its reply lists the
        // op_ids taken over, which tells the caller what need not be sent again.
        const Json uploaded = run(
            client.api->nativePreferences({}, empty["cursor"].get<std::string>().c_str(), Json::array({operation})));
        QCOMPARE_JSON(uploaded["acknowledged_op_ids"], Json::array({operation["op_id"]}));
        const sim::SimRequest post = sim().control().lastRequest(QStringLiteral("/map-view/native-preferences/"));
        QCOMPARE(post.method, QByteArray("POST"));
        QCOMPARE_JSON(decodeJson(post.body)["version"], Json(1));
        QVERIFY(post.hasHeader("x-csrftoken"));
        // Pulling once more from cursor 0 shows that the entry was stored and not just
        // acknowledged.
        const Json pulled = run(client.api->nativePreferences({}, QStringLiteral("0"), std::nullopt));
        QCOMPARE(pulled["entries"].size(), std::size_t(1));
        QCOMPARE(sim()
                     .control()
                     .lastRequest(QStringLiteral("/map-view/native-preferences/"))
                     .query.queryItemValue(QStringLiteral("cursor")),
                 QStringLiteral("0"));
    }

    // ---- history, statistics and export ---------------------------------------------------

    void historyAndAnalysis()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QString asset = assetOf(1);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const AssetHistoryWindow window(now.addSecs(-3600), now);
        const PickyHistory history = run(client.api->fetchHistoryRange<PickyHistory>({}, asset, window));
        // How many features an hour holds depends on the demo data, so any count will do; what
        // matters is that the model's fromJson did not throw.
        QVERIFY(history.features >= 0);
        const sim::SimRequest trips = sim().control().lastRequest(QStringLiteral("/map-view/trips/"));
        // The times are percent-encoded in the address, so the value is compared in its fully
        // decoded form.
        QCOMPARE(trips.query.queryItemValue(QStringLiteral("start_date_time"), QUrl::FullyDecoded),
                 window.queryParameters().first().second);
        sim().control().answerRaw(QStringLiteral("/map-view/trips/"), rawJson(R"({"records": []})"));
        QCOMPARE(failureOf<LiveMapException>(client.api->fetchHistoryRange<PickyHistory>({}, asset, window)).message(),
                 live_map_text::unexpectedHistoryData.toString());

        const Json analysis = run(client.api->fetchMapAnalysis(
            {}, asset, window, {QStringLiteral("speeding"), QStringLiteral("trips")}, 80.0));
        QCOMPARE_JSON(analysis["speeding"]["limit_kmh"], Json(80));
        const sim::SimRequest sent = sim().control().lastRequest(QStringLiteral("/map-view/native-analysis/"));
        // The limit is a double in the call but goes out as a whole number: 80.0 is sent as 80.
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("speed_limit")), QStringLiteral("80"));
        QCOMPARE(sent.query.queryItemValue(QStringLiteral("sections"), QUrl::FullyDecoded),
                 QStringLiteral("speeding,trips"));
        // A speed limit must be a whole number from 1 to 300. 0.5 and 80.5 are not whole, 301 and
        // infinity are too large and 0 is too small; the loop after this one shows that both ends,
        // 1 and 300, are accepted.
        for (const double limit : {0.5, 80.5, 301.0, qInf(), 0.0}) {
            QCOMPARE(failureOf<LiveMapArgumentError>(client.api->fetchMapAnalysis({}, asset, window, {}, limit)).name(),
                     QStringLiteral("speedLimit"));
        }
        for (const double limit : {1.0, 300.0})
            run(client.api->fetchMapAnalysis({}, asset, window, {QStringLiteral("trips")}, limit));
        // This read refuses the leading zero in 012, whereas the CAN stream above takes 0042. The
        // two do not share one rule for asset ids.
        QCOMPARE(failureOf<LiveMapArgumentError>(client.api->fetchMapContext({}, QStringLiteral("012"))).name(),
                 QStringLiteral("assetId"));
    }

    // The ids are sorted as text, so 10 and 123 come before 9; each is named once, and commas join
    // them. The same set of assets thus gives the same text in whatever order it was picked.
    void statisticsIds_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("text");
        QTest::newRow("sorted as text") << QStringList{"9", "10", "123"} << "10,123,9";
        QTest::newRow("empty") << QStringList{} << "";
        QTest::newRow("repeats once") << QStringList{"5", "5"} << "5";
    }

    void statisticsIds()
    {
        QFETCH(QStringList, ids);
        QFETCH(QString, text);
        QCOMPARE(LiveMapApi::statsIdsText(ids), text);
    }

    void statisticsTiles()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QString native = QStringLiteral("/map-view/native-stats/");
        const Json tile = run(client.api->fetchNativeMapStatsTile({}, QStringLiteral("fleet_status"), {}, false));
        QCOMPARE_JSON(tile["state"], Json("ready"));
        // No ids and no refresh leave the query empty: defaults are left out and not spelled out.
        QVERIFY(sim().control().lastRequest(native).query.isEmpty());
        run(client.api->fetchNativeMapStatsTile({}, QStringLiteral("device_health"), {assetOf(1), assetOf(1, 1)},
                                                true));
        // A refresh is asked for in the query, while the ids go in the form body, where a long
        // list does not lengthen the address.
        const sim::SimRequest refreshed = sim().control().lastRequest(native);
        QCOMPARE(refreshed.query.queryItemValue(QStringLiteral("refresh")), QStringLiteral("1"));
        QCOMPARE(refreshed.form().queryItemValue(QStringLiteral("ids"), QUrl::FullyDecoded),
                 sortedAsText({assetOf(1), assetOf(1, 1)}).join(u','));
        // Taken before three calls that must all be refused without a request: a tile that is not
        // on offer, 50001 ids, and the id 0.
        const int before = sim().control().requestCount(native);
        const LiveMapException unknown =
            failureOf<LiveMapException>(client.api->fetchNativeMapStatsTile({}, QStringLiteral("weather"), {}, false));
        QCOMPARE(unknown.message(), live_map_text::statisticNotAvailable.toString());
        QCOMPARE(unknown.statusCode(), std::optional<int>(403));
        QStringList tooMany;
        for (int i = 1; i <= 50001; ++i)
            tooMany.append(QString::number(i));
        QCOMPARE(failureOf<LiveMapArgumentError>(
                     client.api->fetchNativeMapStatsTile({}, QStringLiteral("fleet_status"), tooMany, false))
                     .name(),
                 QStringLiteral("ids"));
        QCOMPARE(failureOf<LiveMapArgumentError>(
                     client.api->fetchNativeMapStatsTile({}, QStringLiteral("fleet_status"), {"0"}, false))
                     .name(),
                 QStringLiteral("ids"));
        QCOMPARE(sim().control().requestCount(native), before);

        // The page tile: the same result read from the map page's markup.
        const Json page = run(client.api->fetchWebMapStatsTile({}, QStringLiteral("fleet_status"), {}, false));
        // Compared with the native tile read at the start of this test, so both ways to the same
        // statistic must agree on its buckets.
        QCOMPARE_JSON(page["buckets"], tile["buckets"]);
        QCOMPARE_JSON(page["title"], Json("Fleet status"));
        QCOMPARE(sim()
                     .control()
                     .lastRequest(QStringLiteral("/map-view/stats/tile/"))
                     .query.queryItemValue(QStringLiteral("tile")),
                 QStringLiteral("fleet_status"));
        sim().control().answerRaw(QStringLiteral("/map-view/stats/tile/"),
                                  rawHtml(QStringLiteral("<div>broken</div>")));
        QCOMPARE(
            failureOf<LiveMapException>(client.api->fetchWebMapStatsTile({}, QStringLiteral("fleet_status"), {}, false))
                .message(),
            live_map_text::couldNotLoadStatistic.toString());

        // Resolves one bucket of a tile to the ids of the assets in it, which is what the map
        // needs to filter by that bucket.
        const Json bucket =
            run(client.api->resolveWebMapStatsBucket({}, QStringLiteral("fleet_status"), QStringLiteral("parked")));
        QCOMPARE_JSON(bucket["tile"], Json("fleet_status"));
        QCOMPARE_JSON(bucket["metric"], Json("parked"));
        QVERIFY(bucket["ids"].is_array());
        QVERIFY(!bucket["ids"].empty());
        const int buckets = sim().control().requestCount(QStringLiteral("/map-view/stats/bucket-ids/"));
        // The tile has no bucket called flying. The 403 is given before anything is sent, as the
        // unchanged count below shows.
        const LiveMapException unlisted = failureOf<LiveMapException>(
            client.api->resolveWebMapStatsBucket({}, QStringLiteral("fleet_status"), QStringLiteral("flying")));
        QCOMPARE(unlisted.message(), live_map_text::filterNotAvailable.toString());
        QCOMPARE(unlisted.statusCode(), std::optional<int>(403));
        QCOMPARE(sim().control().requestCount(QStringLiteral("/map-view/stats/bucket-ids/")), buckets);
    }

    void historyExport()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const Json body{{"asset_id", assetOf(1).toStdString()},
                        {"rows", Json::array({{{"type", "day"}, {"label", "2024-05-01"}}})},
                        {"range_label", "Today"},
                        {"timezone_label", "AEST"},
                        {"distance_unit", "km"},
                        {"summary",
                         {{"stop_count", 0},
                          {"stopped_engine_on", "00:00:00"},
                          {"stopped_engine_off", "00:00:00"},
                          {"total_stopped", "00:00:00"}}},
                        {"stops_only", false},
                        {"format", "pdf"},
                        {"action", "download"}};
        const QByteArray file = run(client.api->exportHistoryReport({}, body));
        // A PDF file begins with these five characters, so the reply was the report and not an
        // error page.
        QVERIFY(file.startsWith("%PDF-"));
        // A 200 reply without a body is handed on as an empty file. The pre-start images further
        // down treat the same case as a failure.
        sim().control().answerRaw(QStringLiteral("/map-view/trips-export/"),
                                  rawReply(200, {{"Content-Type", "text/csv"}}, {}));
        QVERIFY(run(client.api->exportHistoryReport({}, body)).isEmpty());
    }

    // ---- immobilisation -----------------------------------------------------------------

    void immobilisationPages()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QString asset = immobiliserAsset(1);
        const std::optional<LiveMapImmobilisation> state = run(client.api->fetchImmobilisation({}, asset));
        QVERIFY(state);
        // The page offers exactly one of the two commands, depending on the asset's present state.
        QVERIFY(state->canImmobilise != state->canMobilise);
        QCOMPARE(state->logHeaders, (QStringList{"Time", "Command", "Sent by", "Result"}));
        // An account without the right is sent to the platform's home: no control.
        SimClient planner(sim(), QStringLiteral("planner"));
        // The refusal comes back as an empty optional, so a view can leave the control out without
        // showing an error. The rule for which redirects count as such is tested in
        // immobilisationDenials.
        QCOMPARE(run(planner.api->fetchImmobilisation({}, immobiliserAsset(2))), std::nullopt);
        QCOMPARE(failureOf<LiveMapArgumentError>(client.api->fetchImmobilisation({}, QStringLiteral("x1"))).name(),
                 QStringLiteral("assetId"));
    }

    void immobilisationCommands()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QString asset = immobiliserAsset(1);
        const LiveMapImmobilisation before = *run(client.api->fetchImmobilisation({}, asset));
        // The command follows what the page offers, because an earlier run or test may have left
        // the asset in either state. A fixed command could be the one that is not on offer.
        const LiveMapImmobilisationAction action =
            before.canImmobilise ? LiveMapImmobilisationAction::immobilise : LiveMapImmobilisationAction::mobilise;
        const int commands = sim().control().immobilisationCommandCount();
        auto first = start(client.api->setImmobilisation({}, asset, action));
        // The first command has been started and is not finished. A second for the same asset is
        // refused at once and not queued, since its effect would depend on an outcome that is not
        // yet known.
        QCOMPARE(failureOf<LiveMapException>(client.api->setImmobilisation({}, asset, action)).message(),
                 live_map_text::refreshBeforeCommand.toString());
        const LiveMapImmobilisation answered = first.get();
        QVERIFY(answered.notice.has_value());
        QVERIFY(!answered.commandFailed);
        // One command reached the simulator, so the refused one was not sent.
        QCOMPARE(sim().control().immobilisationCommandCount(), commands + 1);
        QVERIFY(!client.api->immobilisationNeedsRefresh(asset));
        // The log's newest row is the command, timed in the user's zone on the 24-hour clock.
        qint64 sentMs = 0;
        // The simulator dates its log by its own clock, so the time to compare with is read from
        // there and not from the machine.
        sim().control().run([&](sim::PlatformSimulator& s) { sentMs = s.clock().nowMs(); });
        QVERIFY(!answered.logRows.isEmpty());
        const QString when = answered.logRows.first().value(0);
        // The text holds no zone, so Qt reads it as local time. This is why a log written in
        // another zone would come out hours away.
        const QDateTime read = QDateTime::fromString(when, QStringLiteral("d MMM yyyy HH:mm:ss"));
        QVERIFY2(read.isValid(), qPrintable(when));
        // One minute of tolerance covers the time that passes between the command and the reading
        // of the clock; a mistaken zone would be off by far more.
        QVERIFY2(qAbs(read.toMSecsSinceEpoch() - sentMs) < 60'000, qPrintable(when));

        // A command failure reported by the page is returned, not raised.
        sim().control().failNextImmobilisationCommand(asset.toInt());
        // The state is read again because the command above has changed which action the page
        // offers.
        const LiveMapImmobilisation now = *run(client.api->fetchImmobilisation({}, asset));
        const LiveMapImmobilisation failed = run(client.api->setImmobilisation(
            {}, asset,
            now.canImmobilise ? LiveMapImmobilisationAction::immobilise : LiveMapImmobilisationAction::mobilise));
        QVERIFY(failed.commandFailed);
        QVERIFY(failed.notice->startsWith(u"Command failure."));
    }

    void immobilisationFailures()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QString asset = immobiliserAsset(1);
        // Another client's asset: the page answers 403, the command leaves the asset clear.
        const QString foreign = immobiliserAsset(2);
        const LiveMapException refused = failureOf<LiveMapException>(
            client.api->setImmobilisation({}, foreign, LiveMapImmobilisationAction::immobilise));
        QCOMPARE(refused.message(), live_map_text::noControlPermission.toString());
        QCOMPARE(refused.statusCode(), std::optional<int>(403));
        // A clear refusal means that the command was not carried out, so there is nothing to find
        // out and the asset is not held back. The time-out below is the opposite case.
        QVERIFY(!client.api->immobilisationNeedsRefresh(foreign));

        // A command that times out stays unresolved until a status read succeeds.
        const int before = sim().control().requestCount(immobilisationPath);
        // One hour of real delay means that no answer comes during the test; the time-out is
        // brought about by the fake clock alone.
        sim().control().delayEndpoint(immobilisationPath, 3600 * 1000);
        auto command = start(client.api->setImmobilisation({}, asset, LiveMapImmobilisationAction::mobilise));
        // The clock must not move before the request is out. Moved earlier, the 30 seconds could
        // pass before the time-out has begun to count, and the command would go on waiting.
        QVERIFY(received(immobilisationPath, before));
        client.clock.advance(30s);
        QCOMPARE(command.failure<LiveMapException>().message(), live_map_text::requestTimedOut.toString());
        // After a time-out nobody knows whether the platform carried the command out. Another
        // command is therefore refused until the state has been read.
        QVERIFY(client.api->immobilisationNeedsRefresh(asset));
        QCOMPARE(
            failureOf<LiveMapException>(client.api->setImmobilisation({}, asset, LiveMapImmobilisationAction::mobilise))
                .message(),
            live_map_text::refreshBeforeCommand.toString());
        // The planted delay would hold back the status read as well, so it has to go before that
        // read.
        sim().control().clearFaults();
        run(client.api->fetchImmobilisation({}, asset));
        QVERIFY(!client.api->immobilisationNeedsRefresh(asset));

        // A receipt for the other command is no confirmation.
        const QString page =
            QStringLiteral("<dl><dd class=\"status-value\">Mobilised</dd><dd class=\"status-value\">None</dd></dl>"
                           "<div class=\"alert\">Immobilisation request received. Soon.</div>");
        sim().control().answerRaw(immobilisationPath, rawHtml(page));
        QCOMPARE(
            failureOf<LiveMapException>(client.api->setImmobilisation({}, asset, LiveMapImmobilisationAction::mobilise))
                .message(),
            live_map_text::commandNotConfirmed.toString());
        // A command without a matching receipt is as uncertain as one that timed out, so the asset
        // again waits for a status read.
        QVERIFY(client.api->immobilisationNeedsRefresh(asset));
        // The page has to hold two status values, the present state and the last command; with one
        // of them alone it is not read at all.
        sim().control().answerRaw(immobilisationPath,
                                  rawHtml(QStringLiteral("<dd class=\"status-value\">only one</dd>")));
        QCOMPARE(failureOf<LiveMapException>(client.api->fetchImmobilisation({}, asset)).message(),
                 live_map_text::unexpectedImmobilisationData.toString());
    }

    void immobilisationPageTooTangledToRead()
    {
        // The a and b elements are not closed, so 60000 repeats nest up to 120000 levels deep. The
        // page has to be refused with the usual message, where a reader that called itself for
        // each level would run out of stack.
        const QString html =
            QStringLiteral("<dd class=\"status-value\">Mobilised</dd>") + QStringLiteral("<a><b>").repeated(60000);
        // fromPage is a plain call and not a task, so try and catch do here what failureOf does
        // elsewhere.
        try {
            LiveMapImmobilisation::fromPage(QStringLiteral("5"), html,
                                            QUrl(QStringLiteral("https://fleet.example.test")));
            QFAIL("the page was read");
        } catch (const LiveMapException& error) {
            QCOMPARE(error.message(), live_map_text::unexpectedImmobilisationData.toString());
        }
    }

    // The commands on offer are read from the page's links. A link counts when it has the
    // platform's origin including the port, names this asset, and carries asset_id and action once
    // each and nothing else.
    void immobilisationLinksAndLog()
    {
        const QUrl origin(QStringLiteral("https://fleet.example.test"));
        // Of the five links the last alone passes, with its parameters in the other order. The
        // others have a third parameter, another asset, the action given twice, and port 8443. So
        // mobilise is offered and immobilise is not, although three links name it.
        const QString html = QStringLiteral(
            "<dd class=\"status-value\">Mobilised</dd><dd class=\"status-value\"> Mobilise  (confirmed) </dd>"
            "<a href=\"/asset_immobilisation/?asset_id=5&amp;action=immobilise&amp;x=1\">three keys</a>"
            "<a href=\"/asset_immobilisation/?asset_id=6&amp;action=immobilise\">another asset</a>"
            "<a href=\"/asset_immobilisation/?asset_id=5&amp;action=immobilise&amp;action=mobilise\">twice</a>"
            "<a href=\"https://fleet.example.test:8443/asset_immobilisation/?asset_id=5&amp;action=mobilise\">another "
            "port</a>"
            "<a href=\"https://fleet.example.test/asset_immobilisation/?action=mobilise&amp;asset_id=5\">mobilise</a>"
            "<div class=\"alert\">Saved.</div><div class=\"alert\">Command failure. Tracker silent.</div>");
        const LiveMapImmobilisation state = LiveMapImmobilisation::fromPage(QStringLiteral("5"), html, origin);
        // The spaces at both ends are gone and the double space in the middle has become one.
        QCOMPARE(state.lastCommand, QStringLiteral("Mobilise (confirmed)"));
        QVERIFY(!state.canImmobilise);
        QVERIFY(state.canMobilise);
        // The page has two alerts, and the one that reports the failed command becomes the notice,
        // not the "Saved." that stands before it.
        QCOMPARE(state.notice, std::optional<QString>(QStringLiteral("Command failure. Tracker silent.")));
        QVERIFY(state.commandFailed);
        // The page has no log table; that gives empty lists and is no reason to refuse it.
        QVERIFY(state.logHeaders.isEmpty() && state.logRows.isEmpty());
    }

    // A redirect counts as a denial when it leads to the root of the platform's own origin, with
    // no query. Other targets must not count, or a redirect for some other cause would be shown as
    // a missing right.
    void immobilisationDenials_data()
    {
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<bool>("denial");
        QTest::newRow("root") << QByteArray("/") << true;
        // The %1 is filled with the simulator's port by the test, so that this row has exactly the
        // platform's origin.
        QTest::newRow("absolute root") << QByteArray("https://127.0.0.1:%1/") << true;
        QTest::newRow("root with a query") << QByteArray("/?next=/x") << false;
        QTest::newRow("another host") << QByteArray("https://elsewhere.example/") << false;
        // Same host and scheme but port 1, so a comparison of the host alone would wrongly accept
        // it.
        QTest::newRow("another port") << QByteArray("https://127.0.0.1:1/") << false;
        QTest::newRow("a page") << QByteArray("/map/") << false;
    }

    void immobilisationDenials()
    {
        QFETCH(QByteArray, location);
        QFETCH(bool, denial);
        location.replace("%1", QByteArray::number(sim().port()));
        testing::SessionHolder session{QStringLiteral("abc")};
        const LiveMapApi api(QUrl(sim().origin()), session.reader());
        QCOMPARE(api.isImmobilisationDenial(location), denial);
        // A reply without a Location header is no denial either.
        QVERIFY(!api.isImmobilisationDenial(std::nullopt));
    }

    // ---- camera media and pre-start images ------------------------------------------------

    void cameraDownloads()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QString asset = assetOf(1);
        // The simulator numbers its media as the asset id times 100, plus 1 for the photo and 2
        // for the video: asset 12 would have 1201 and 1202.
        for (const auto& [kind, suffix] : {std::pair{1, QStringLiteral("jpg")}, std::pair{2, QStringLiteral("mp4")}}) {
            // The arguments after the asset are the client, the session id, the website user, a
            // check whether the viewer is still open, here left empty, and the media id.
            const QString path = run(client.api->downloadDashcamMedia(
                asset, QStringLiteral("1"), client.cookies.sessionId, QStringLiteral("2"), {},
                QString::number(asset.toLongLong() * 100 + kind)));
            QVERIFY(QFileInfo(path).isFile());
            QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("media.") + suffix);
            QVERIFY(QFileInfo(path).dir().dirName().startsWith(u"vantorel-camera-"));
            // On success the folder belongs to the caller, who has to remove it with the file in
            // it. Left behind, it would also add to the counts that the failure tests compare.
            QDir(QFileInfo(path).dir()).removeRecursively();
        }
        // The loop ended with the video, so the last request is the one for media id asset times
        // 100 plus 2.
        const sim::SimRequest sent = sim().control().lastRequest(
            QStringLiteral("/map-view/native-dashcam/media/%1/").arg(asset.toLongLong() * 100 + 2));
        QCOMPARE(sent.header("accept"), QByteArray("image/jpeg, video/mp4"));
        QCOMPARE(sent.header("x-vantorel-map-client"), QByteArray("1"));
        // The whole header is compared: the session id goes out with nothing after it, so no CSRF
        // token travels with a download.
        QCOMPARE(sent.header("cookie"), ("sessionid=" + client.cookies.sessionId).toUtf8());
    }

    // Each row is a raw reply to the download, the message it must lead to and the status the
    // exception carries, where 0 stands for no status because the test reads it with value_or(0).
    void cameraFailures_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("status");
        // These three headers say for which user, asset and client the file is meant, and the
        // download checks them against what it asked for. The test replaces %A by the id of the
        // asset it uses.
        const QList<std::pair<QByteArray, QByteArray>> identity{
            {"x-vantorel-map-website-user", "2"}, {"x-vantorel-map-asset", "%A"}, {"x-vantorel-map-client", "1"}};
        // Works on a copy, so the identity list stays unchanged for the rows that follow.
        auto withType = [&identity](const QByteArray& type) {
            auto headers = identity;
            headers.prepend({"Content-Type", type});
            return headers;
        };
        // FF D8 FF begins a JPEG file. With the filler the body is 4 + 100 = 104 bytes long.
        const QByteArray jpeg = QByteArray::fromHex("ffd8ffe0") + QByteArray(100, 'j');
        // 134217729 is 128 x 1024 x 1024 + 1, one byte over 128 MiB. The stated length alone gets
        // the file refused, although the body has just 104 bytes.
        QTest::newRow("too long a stated length") << rawReply(
            200, withType("image/jpeg") + QList<std::pair<QByteArray, QByteArray>>{{"Content-Length", "134217729"}},
            jpeg, false) << live_map_text::cameraFileUnreadable.toString()
                                                  << 0;
        // 103 bytes are stated and 104 are sent. The extra byte must be noticed and not cut off.
        QTest::newRow("a body one byte longer than its stated length") << rawReply(
            200,
            withType("image/jpeg")
                + QList<std::pair<QByteArray, QByteArray>>{{"Content-Length", QByteArray::number(jpeg.size() - 1)}},
            jpeg, false) << live_map_text::cameraFileTooLarge.toString()
                                                                       << 0;
        // With false as its last argument rawReply adds no length of its own. Without a stated
        // length there would be no way to tell a complete file from one that broke off.
        QTest::newRow("no stated length") << rawReply(200, withType("image/jpeg"), jpeg, false)
                                          << live_map_text::cameraFileUnreadable.toString() << 0;
        QTest::newRow("another type") << rawReply(200, withType("image/png"), jpeg)
                                      << live_map_text::cameraFileUnreadable.toString() << 0;
        // The reply says that it is for asset 1 and not for the one asked for; its content is
        // otherwise sound, so the header is what refuses it.
        QTest::newRow("another asset") << rawReply(
            200,
            QList<std::pair<QByteArray, QByteArray>>{{"Content-Type", "image/jpeg"},
                                                     {"x-vantorel-map-website-user", "2"},
                                                     {"x-vantorel-map-asset", "1"},
                                                     {"x-vantorel-map-client", "1"}},
            jpeg) << live_map_text::cameraContextChanged.toString()
                                       << 0;
        // Two bytes are the start of a JPEG but too few for the three-byte signature.
        QTest::newRow("two-byte JPEG") << rawReply(200, withType("image/jpeg"), QByteArray::fromHex("ffd8"))
                                       << live_map_text::cameraFileIncomplete.toString() << 0;
        // The third byte is 00 in place of FF, so these 53 bytes are refused for their signature
        // and not for their length.
        QTest::newRow("JPEG of another signature")
            << rawReply(200, withType("image/jpeg"), QByteArray::fromHex("ffd800") + QByteArray(50, 'x'))
            << live_map_text::cameraFileIncomplete.toString() << 0;
        // Failures by status have messages of their own, and the 401 is told as an expired
        // session, not as a camera problem.
        QTest::newRow("403") << rawJson("{}", 403) << live_map_text::cameraFileGone.toString() << 403;
        QTest::newRow("404") << rawJson("{}", 404) << live_map_text::cameraCouldNotOpen.toString() << 404;
        QTest::newRow("401") << rawJson("{}", 401) << live_map_text::sessionExpired.toString() << 401;
    }

    void cameraFailures()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, message);
        QFETCH(int, status);
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QString asset = assetOf(1);
        const QString media = QString::number(asset.toLongLong() * 100 + 1);
        reply.replace("%A", asset.toUtf8());
        sim().control().answerRaw(QStringLiteral("/map-view/native-dashcam/media/%1/").arg(media), reply);
        const QString folders = camerasFolderCount();
        const LiveMapException failure = failureOf<LiveMapException>(client.api->downloadDashcamMedia(
            asset, QStringLiteral("1"), client.cookies.sessionId, QStringLiteral("2"), {}, media));
        QCOMPARE(failure.message(), message);
        QCOMPARE(failure.statusCode().value_or(0), status);
        QCOMPARE(camerasFolderCount(), folders);
    }

    void cameraConnectionAndDiskFailures()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QString asset = assetOf(1);
        const QString media = QString::number(asset.toLongLong() * 100 + 1);
        const QString folders = camerasFolderCount();
        // The download has a connection of its own that never sends a request twice.
        sim().control().dropBeforeReply(QStringLiteral("/map-view/native-dashcam/media/%1/").arg(media), 1);
        // One drop is planted, so a second attempt would meet the simulator's ordinary reply and
        // succeed. The failure shows that there was no second attempt.
        QCOMPARE(failureOf<LiveMapException>(client.api->downloadDashcamMedia(asset, QStringLiteral("1"),
                                                                              client.cookies.sessionId,
                                                                              QStringLiteral("2"), {}, media))
                     .message(),
                 live_map_text::cameraNoConnection.toString());
        QCOMPARE(camerasFolderCount(), folders);

        // A 200 head whose body stops short of its stated length and whose connection then
        // closes is a short file, not a lost connection.
        const QByteArray jpeg = QByteArray::fromHex("ffd8ffe0") + QByteArray(100, 'j');
        // Of 104 stated bytes the rounds send none, the first one and 103. All three must count as
        // incomplete, even the one where the file begins soundly and lacks just its last byte.
        for (const qsizetype sent : {qsizetype(0), qsizetype(1), jpeg.size() - 1}) {
            sim().control().answerRaw(QStringLiteral("/map-view/native-dashcam/media/%1/").arg(media),
                                      rawReply(200,
                                               {{"Content-Type", "image/jpeg"},
                                                {"Content-Length", QByteArray::number(jpeg.size())},
                                                {"x-vantorel-map-website-user", "2"},
                                                {"x-vantorel-map-asset", asset.toUtf8()},
                                                {"x-vantorel-map-client", "1"}},
                                               jpeg.left(sent), false));
            const LiveMapException shortBody = failureOf<LiveMapException>(client.api->downloadDashcamMedia(
                asset, QStringLiteral("1"), client.cookies.sessionId, QStringLiteral("2"), {}, media));
            QCOMPARE(shortBody.message(), live_map_text::cameraFileIncomplete.toString());
            QCOMPARE(camerasFolderCount(), folders);
        }

        // A temporary folder that cannot be made is a disk failure: nothing, not even root,
        // makes folders in the process file system.
        const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
        // Whether the variable was set is kept apart from its value, because a variable that was
        // not set must be removed again and not left as an empty text.
        const QByteArray savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", "/proc");
        // Makes sure that Qt takes the new value. Otherwise the download would use the usual
        // folder and the check below would test nothing.
        QCOMPARE(QDir::tempPath(), QStringLiteral("/proc"));
        // A guard, since the comparison below returns from the function when it fails, and the
        // tests after this one need the old temporary folder.
        const auto restore = qScopeGuard([&] { hadTemp ? qputenv("TMPDIR", savedTemp) : qunsetenv("TMPDIR"); });
        QCOMPARE(failureOf<LiveMapException>(client.api->downloadDashcamMedia(asset, QStringLiteral("1"),
                                                                              client.cookies.sessionId,
                                                                              QStringLiteral("2"), {}, media))
                     .message(),
                 live_map_text::cameraNoSpace.toString());
    }

    // A server that keeps the connection open after the stated length: what comes within the
    // grace makes the file too long, silence makes it whole.
    void aConnectionLeftOpenAfterTheStatedLength_data()
    {
        QTest::addColumn<bool>("oneMoreByte");
        QTest::addColumn<QString>("message");
        // The message is empty in this row because the download succeeds.
        QTest::newRow("silence") << false << QString();
        QTest::newRow("one more byte a second later") << true << live_map_text::cameraFileTooLarge.toString();
    }

    void aConnectionLeftOpenAfterTheStatedLength()
    {
        QFETCH(bool, oneMoreByte);
        QFETCH(QString, message);
        // A bare TCP server stands here in place of the simulator: the test needs the connection
        // to stay open after the reply and has to write one more byte to it later.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        QPointer<QTcpSocket> peer;
        const QByteArray jpeg = QByteArray::fromHex("ffd8ffe0") + QByteArray(99, 'j');
        connect(&server, &QTcpServer::newConnection, this, [&] {
            peer = server.nextPendingConnection();
            connect(peer, &QTcpSocket::readyRead, peer, [&] {
                // The request head ends with a blank line; data without one is not answered.
                if (!peer->readAll().contains("\r\n\r\n"))
                    return;
                // The reply states the length of its 103 bytes, and the socket is left open
                // afterwards. The download has then received all it was promised but no sign that
                // the server is done.
                peer->write(rawReply(200,
                                     {{"Content-Type", "image/jpeg"},
                                      {"x-vantorel-map-website-user", "2"},
                                      {"x-vantorel-map-asset", "5"},
                                      {"x-vantorel-map-client", "1"}},
                                     jpeg));
            });
        });
        FakeClock clock;
        LiveMapApiOptions options;
        options.clock = &clock;
        testing::SessionHolder session{QStringLiteral("session-1")};
        LiveMapApi api(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort())), session.reader(), options);
        // The session id handed over is the same one the reader gives, so the checks made along
        // the way find no change of session.
        auto download =
            start(api.downloadDashcamMedia(QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("session-1"),
                                           QStringLiteral("2"), {}, QStringLiteral("501")));
        // The session is checked once before the request, after the head and after the body
        // (one piece on this connection); then the download waits for the connection's end.
        QVERIFY(waitUntil([&] { return session.reads >= 3; }));
        // Lets the download take up its wait for the end of the connection, so that the grace
        // counts from before the clock moves.
        QCoreApplication::processEvents();
        // The grace ends between one and two seconds after the body: after the first second the
        // download must still be waiting, and in the silent row a further second finishes it.
        clock.advance(1s);
        QVERIFY(!download.isDone());
        if (oneMoreByte) {
            // The byte is the 104th where 103 were stated. Coming within the grace, it turns a
            // file that looked whole into one that is too long.
            peer->write("j");
            QVERIFY(waitUntil([&] { return download.isDone(); }));
            QCOMPARE(download.failure<LiveMapException>().message(), message);
        } else {
            clock.advance(1s);
            const QString path = download.get(2000);
            QCOMPARE(QFileInfo(path).size(), jpeg.size());
            QDir(QFileInfo(path).path()).removeRecursively();
        }
    }

    void mp4SignatureAndIds()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QString asset = assetOf(1);
        const QString media = QString::number(asset.toLongLong() * 100 + 2);
        // An MP4 file has the letters ftyp in bytes 4 to 7. The four bytes before them are the
        // length of the first box and may hold anything here. The file is 12 + 64 = 76 bytes long,
        // and its content type carries a codecs parameter that must not stand in the way.
        const QByteArray mp4 = "XXXXftypmp42" + QByteArray(64, 'v');
        sim().control().answerRaw(QStringLiteral("/map-view/native-dashcam/media/%1/").arg(media),
                                  rawReply(200,
                                           {{"Content-Type", "video/mp4; codecs=x"},
                                            {"x-vantorel-map-website-user", "2"},
                                            {"x-vantorel-map-asset", asset.toUtf8()},
                                            {"x-vantorel-map-client", "1"}},
                                           mp4));
        const QString path = run(client.api->downloadDashcamMedia(asset, QStringLiteral("1"), client.cookies.sessionId,
                                                                  QStringLiteral("2"), {}, media));
        QCOMPARE(QFileInfo(path).size(), qint64(mp4.size()));
        QDir(QFileInfo(path).dir()).removeRecursively();
        const int before =
            sim().control().requestCount(QStringLiteral("/map-view/native-dashcam/media/%1/").arg(media));
        // Zero, 2 to the power of 63, which is one more than a signed 64-bit number holds, a
        // leading zero, and a trailing line feed. Each is tried as the media id and then as the
        // client id.
        for (const QString& bad : {QStringLiteral("0"), QStringLiteral("9223372036854775808"), QStringLiteral("01"),
                                   QStringLiteral("1\n")}) {
            QCOMPARE(failureOf<LiveMapException>(client.api->downloadDashcamMedia(asset, QStringLiteral("1"),
                                                                                  client.cookies.sessionId,
                                                                                  QStringLiteral("2"), {}, bad))
                         .message(),
                     live_map_text::cameraFileNotVerified.toString());
            // The client id also goes out as a header: a line break in it must never be sent.
            QCOMPARE(failureOf<LiveMapException>(client.api->downloadDashcamMedia(asset, bad, client.cookies.sessionId,
                                                                                  QStringLiteral("2"), {}, media))
                         .message(),
                     live_map_text::cameraFileNotVerified.toString());
        }
        // The count is for the good media id, which the second call of each round asks for under a
        // bad client id; none of those may have gone out.
        QCOMPARE(sim().control().requestCount(QStringLiteral("/map-view/native-dashcam/media/%1/").arg(media)), before);
    }

    void cameraViewerGoesAway()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QString asset = assetOf(1);
        const QString media = QString::number(asset.toLongLong() * 100 + 2);
        const QString path = QStringLiteral("/map-view/native-dashcam/media/%1/").arg(media);
        const int before = sim().control().requestCount(path);
        // The reply begins and then stops, so the download is caught halfway, with a folder
        // already made.
        sim().control().stallReply(path);
        bool viewing = true;
        const QString folders = camerasFolderCount();
        auto download = start(client.api->downloadDashcamMedia(
            asset, QStringLiteral("1"), client.cookies.sessionId, QStringLiteral("2"), [&viewing] { return viewing; },
            media));
        QVERIFY(received(path, before));
        // Waiting for the folder makes sure that there is something to clean up when the viewer
        // leaves.
        QVERIFY(waitUntil([&] { return camerasFolderCount() != folders; }));
        viewing = false;
        // Nobody tells the download that the viewer has gone. It asks the callback from time to
        // time, and 250 ms of fake time are enough for it to ask again.
        client.clock.advance(250ms);
        const QString message = download.failure<LiveMapException>().message();
        // Either message may come, depending on which of the download's checks notices the absence
        // first.
        QVERIFY(message == live_map_text::cameraStopped.toString()
                || message == live_map_text::cameraReviewInactive.toString());
        QCOMPARE(camerasFolderCount(), folders);
    }

    void cameraTimeOut()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QString asset = assetOf(1);
        const QString media = QString::number(asset.toLongLong() * 100 + 1);
        const QString path = QStringLiteral("/map-view/native-dashcam/media/%1/").arg(media);
        const int before = sim().control().requestCount(path);
        sim().control().delayEndpoint(path, 3600 * 1000);
        auto download = start(client.api->downloadDashcamMedia(asset, QStringLiteral("1"), client.cookies.sessionId,
                                                               QStringLiteral("2"), {}, media));
        // The request has to be out before the clock moves, so that the 30 seconds count against
        // this download.
        QVERIFY(received(path, before));
        client.clock.advance(30s);
        QCOMPARE(download.failure<LiveMapException>().message(), live_map_text::cameraTimedOut.toString());

        // A body that goes quiet after a sound head is a time-out too, not a short file.
        const QString folders = camerasFolderCount();
        sim().control().stallReply(path);
        const int reads = client.session.reads;
        auto stalled = start(client.api->downloadDashcamMedia(asset, QStringLiteral("1"), client.cookies.sessionId,
                                                              QStringLiteral("2"), {}, media));
        // The folder appears once the head has been accepted, which tells this case from the one
        // above, where no head came at all.
        QVERIFY(waitUntil([&] { return camerasFolderCount() != folders; }));
        // The body arrives on the download's own thread: the gap counts from when the download
        // has taken what came (the session is read before the request, after the head and after
        // each piece), so let that happen before time moves on.
        QVERIFY(waitUntil([&] { return client.session.reads >= reads + 3; }));
        // Work that is already posted runs first, so the wait for the next piece has begun before
        // the 30 seconds pass. Without this the clock could jump ahead of the timer and the
        // download would keep waiting.
        testing::settlePostedWork();
        client.clock.advance(30s);
        QCOMPARE(stalled.failure<LiveMapException>().message(), live_map_text::cameraTimedOut.toString());
        QCOMPARE(camerasFolderCount(), folders);
    }

    void captureRequests()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const LiveMapBootstrap bootstrap = run(client.api->bootstrap({}));
        const QString asset = assetOf(1, 2);
        const RequestContext scoped = client.api->withMapClient({}, QStringLiteral("1"));
        // The library read supplies the assignment revision, which the capture request has to
        // repeat. With an older one the platform answers 409, as the stale body below shows.
        const Json library = run(client.api->getJsonWithSession(
            scoped, QStringLiteral("/map-view/native-dashcam/"), client.cookies.sessionId,
            {{QStringLiteral("asset_id"), asset}, {QStringLiteral("client_id"), QStringLiteral("1")}}));
        Json body{{"client_id", "1"},
                  {"asset_id", asset.toStdString()},
                  {"assignment_revision", library["assignment_revision"]},
                  {"request_token", "0b7e1e0c-2f61-4d3a-9c55-6a1f3b2c4d5e"},
                  {"type", "photo"},
                  {"source", "1"}};
        const Json first = run(client.api->postDashcamRequest(scoped, body, bootstrap.csrf, client.cookies.sessionId));
        // The HTTP status is added to the returned Json as _status_code, so the caller can tell an
        // accepted request from a conflict without catching an exception.
        QCOMPARE_JSON(first["_status_code"], Json(202));
        // Conflicts and a waiting request come back as replies, not failures.
        Json stale = body;
        stale["assignment_revision"] = "asg-old";
        const Json conflict =
            run(client.api->postDashcamRequest(scoped, stale, bootstrap.csrf, client.cookies.sessionId));
        QCOMPARE_JSON(conflict["_status_code"], Json(409));
        // Same asset and revision but a new token, which makes it a request of its own while the
        // first is still waiting; hence the 429.
        Json other = body;
        other["request_token"] = "7d1c9a40-5b2e-4f80-8a11-2c3d4e5f6a7b";
        const Json throttled =
            run(client.api->postDashcamRequest(scoped, other, bootstrap.csrf, client.cookies.sessionId));
        QCOMPARE_JSON(throttled["_status_code"], Json(429));

        const QString path = QStringLiteral("/map-view/native-dashcam/request/");
        const int before = sim().control().requestCount(path);
        // The request runs in the scope of client 1, and the body must name the same client as the
        // text "1". A leading zero, another client and the number 1 are each refused before
        // anything is sent.
        for (const Json& client_id : {Json("01"), Json("2"), Json(1)}) {
            Json foreign = body;
            foreign["client_id"] = client_id;
            QCOMPARE(failureOf<LiveMapException>(
                         client.api->postDashcamRequest(scoped, foreign, bootstrap.csrf, client.cookies.sessionId))
                         .message(),
                     live_map_text::cameraRequestNoClient.toString());
        }
        QCOMPARE(sim().control().requestCount(path), before);
        // The reply has status 201, while its body claims a _status_code of 200. The body must not
        // pass for the true status, and the reply is refused.
        sim().control().answerRaw(path, rawJson(R"({"_status_code": 200})", 201));
        QCOMPARE(failureOf<LiveMapException>(
                     client.api->postDashcamRequest(scoped, body, bootstrap.csrf, client.cookies.sessionId))
                     .message(),
                 live_map_text::unexpectedCameraData.toString());
    }

    void prestartImages()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        const QString asset = assetOf(1);
        const QByteArray signature = run(client.api->nativePrestartMedia(
            {}, QStringLiteral("/map-view/native-prestart/5/signature/?asset_id=%1").arg(asset),
            client.cookies.sessionId));
        // A PNG file begins with the byte 89 hex and the letters PNG.
        QVERIFY(signature.startsWith("\x89PNG"));
        // With the scope set, the photo request has to carry the client header, which is checked
        // below together with the accepted types.
        client.api->setMapClientScope(QStringLiteral("1"));
        const QString photo = QStringLiteral("/map-view/native-prestart/5/photos/9/");
        run(client.api->nativePrestartMedia({}, photo + "?asset_id=" + asset, client.cookies.sessionId));
        const sim::SimRequest sent = sim().control().lastRequest(photo);
        QCOMPARE(sent.header("accept"), QByteArray("image/*, application/octet-stream"));
        QCOMPARE(sent.header("x-vantorel-map-client"), QByteArray("1"));
        // Seven references that must not be followed: an extra parameter, an address with a host,
        // a fragment, photo id 0, an asset id with a leading zero, and an encoded line feed once
        // in the query and once in the path.
        for (const QString& bad :
             {photo + "?asset_id=" + asset + "&x=1", "https://127.0.0.1" + photo + "?asset_id=" + asset,
              photo + "?asset_id=" + asset + "#top", QStringLiteral("/map-view/native-prestart/5/photos/0/?asset_id=1"),
              photo + "?asset_id=01", photo + "?asset_id=1%0A",
              QStringLiteral("/map-view/native-prestart/5/signature/%0A?asset_id=1")}) {
            QCOMPARE(failureOf<LiveMapException>(client.api->nativePrestartMedia({}, bad, client.cookies.sessionId))
                         .message(),
                     live_map_text::invalidPrestartImage.toString());
        }
        // A reply of type application/octet-stream is passed on as it is, without a look at
        // whether the bytes form an image.
        sim().control().answerRaw(photo, rawReply(200, {{"Content-Type", "application/octet-stream"}}, "bytes"));
        QCOMPARE(run(client.api->nativePrestartMedia({}, photo + "?asset_id=" + asset, client.cookies.sessionId)),
                 QByteArray("bytes"));
        // The right type without any bytes and, below, bytes of the wrong type both end in the
        // same message.
        sim().control().answerRaw(photo, rawReply(200, {{"Content-Type", "image/png"}}, {}));
        QCOMPARE(failureOf<LiveMapException>(
                     client.api->nativePrestartMedia({}, photo + "?asset_id=" + asset, client.cookies.sessionId))
                     .message(),
                 live_map_text::prestartImageUnreadable.toString());
        sim().control().answerRaw(photo, rawReply(200, {{"Content-Type", "text/html"}}, "<p>"));
        QCOMPARE(failureOf<LiveMapException>(
                     client.api->nativePrestartMedia({}, photo + "?asset_id=" + asset, client.cookies.sessionId))
                     .message(),
                 live_map_text::prestartImageUnreadable.toString());
    }

    // ---- the controller over the platform -------------------------------------------------

    void controllerKeepsTheMovingFleetLive()
    {
        SimClient client(sim(), QStringLiteral("dispatch"));
        // The controller talks to this adapter and not to the API itself. The locals are declared
        // in this order so that the controller is destroyed first, then the adapter, then the
        // client.
        LiveMapApiControllerClient platform(*client.api);
        // The controller shares the client's fake clock, so one advance moves its reconnect pauses
        // and the API's time-outs together.
        LiveMapController controller(platform, std::nullopt, std::nullopt, &client.clock);
        QSignalSpy spy(&controller, &LiveMapController::changed);
        run(controller.start());
        QVERIFY(controller.connected());
        const int count = controller.assetCount();
        QCOMPARE(count, sim().control().assetIdsOfClient(1).size());
        QVERIFY(waitUntil([&] { return sim().control().fleetStreamCount() >= 1; }));

        // The platform's fleet moves: merges arrive and nothing is added.
        const qint64 revision = controller.revision();
        for (int i = 0; i < 5; ++i) {
            sim().control().stepStream(1);
            // Each step must raise the revision by at least one: after the step with i = 0 it has
            // to be above the starting value, after the one with i = 4 above the starting value
            // plus 4.
            QVERIFY(waitUntil([&] { return controller.revision() > revision + i; }, 5000));
            client.clock.advance(130ms);
        }
        QCOMPARE(controller.assetCount(), count);
        const int notified = spy.count();
        // 99999 is not in the loaded fleet. An update for an unknown asset must neither add it nor
        // cause a changed signal.
        sim().control().pushFleetMessage(R"({"99999": {"name": "stranger"}})");
        // There is no event to wait for when nothing is to happen, so the test gives the message
        // 100 ms of real time to arrive.
        QTest::qWait(100);
        QCOMPARE(controller.assetCount(), count);
        QCOMPARE(spy.count(), notified);

        // A dropped stream reconnects after one second of virtual time.
        const int upgrades = sim().control().requestCount(QStringLiteral("/ws/map/asset/data-stream/"));
        sim().control().dropStreams();
        QVERIFY(waitUntil([&] { return !controller.connected(); }));
        QCOMPARE(controller.errorText(), live_map_text::liveLost.toString());
        // Stopping one millisecond short pins the pause down: no new handshake at 999 ms, and one
        // with the last millisecond.
        client.clock.advance(999ms);
        QCOMPARE(sim().control().requestCount(QStringLiteral("/ws/map/asset/data-stream/")), upgrades);
        client.clock.advance(1ms);
        QVERIFY(waitUntil([&] { return controller.connected(); }));
        QCOMPARE(sim().control().requestCount(QStringLiteral("/ws/map/asset/data-stream/")), upgrades + 1);

        // The session ends on the platform: the stream closes, the reload finds the session
        // gone, and nothing reconnects any more.
        sim().control().expireSession(client.cookies.sessionId);
        QVERIFY(waitUntil([&] { return !controller.connected(); }));
        client.clock.advance(1s);
        QVERIFY(waitUntil([&] { return controller.needsSignIn(); }));
        // The fleet is emptied when the session is gone, so assets of the ended session do not
        // stay on the map.
        QCOMPARE(controller.assetCount(), 0);
        // Page loads and fleet reads are added up, so that a reload by either way would show in
        // the comparison.
        const int pages = sim().control().requestCount(mapPath)
            + sim().control().requestCount(QStringLiteral("/map-view/last-location/"));
        // Ten minutes of fake time would set off any reload that was still planned, and the short
        // real wait after it lets such a request reach the simulator before the counts are
        // compared.
        client.clock.advance(10min);
        QTest::qWait(50);
        QCOMPARE(sim().control().requestCount(mapPath)
                     + sim().control().requestCount(QStringLiteral("/map-view/last-location/")),
                 pages);
        // Ends the controller's work while the adapter, the client and the clock it uses still
        // exist.
        controller.dispose();
    }

private:
    // Plays a handshake that ends when the gate opens, after the API has given up on it. The gate
    // is taken by value, so the coroutine keeps its own copy and the test may put a new gate into
    // its variable. The two pointers lead to locals of the test, which must therefore wait for
    // both handshakes to end before it returns.
    static QCoro::Task<std::unique_ptr<LiveMapSocket>> lateSocket(OneShot<> gate, QPointer<FakeLiveSocket>* late,
                                                                  int* handshakes)
    {
        co_await gate;
        // Counted after the wait, so the number tells how many handshakes have ended and not how
        // many have begun.
        ++*handshakes;
        auto socket = std::make_unique<FakeLiveSocket>();
        *late = socket.get();
        // Ownership passes to whoever awaits the task, while the pointer set above just watches
        // the socket. With no one left to take it, the socket is destroyed and that pointer turns
        // null.
        co_return std::unique_ptr<LiveMapSocket>(std::move(socket));
    }
};

// The test class is defined in this source file alone, so other code gets it through this function
// as a QObject and owns the result. For the same reason the moc output is included at the end: a
// class with Q_OBJECT in a .cpp file needs it there.
std::unique_ptr<QObject> makeEndpointTest()
{
    return std::make_unique<EndpointTest>();
}

} // namespace vantorel

#include "test_live_map_endpoints.moc"
