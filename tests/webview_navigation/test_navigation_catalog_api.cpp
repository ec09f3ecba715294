/*
 * Runs NavigationCatalogApi against a simulated platform and checks what it requests and how
 * answers, faults and account changes shape the result. The simulator and its signed-in session
 * are made once and shared, while each test gets a new API object and leaves no faults behind.
 * Request counts carry on from test to test, so the tests compare them with a value taken
 * beforehand. A load is started as a pending task, from which a test takes either the catalogue or
 * the exception it expects.
 */
#include "test_navigation_catalog_api.h"

#include "page_titles.h"

#include "live_map/task_runner.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"

#include "core/clock.h"
#include "sim/fault_plan.h"
#include "sim/platform_simulator.h"
#include "webview/navigation/navigation_catalog_api.h"

#include <QElapsedTimer>
#include <QTest>

namespace vantorel {

using namespace testing;

namespace {

// The reader holds the shared pointer, not the value, so a test can change the session while a
// load is running and the next read sees it. An empty optional means nobody is signed in.
PlatformTransport::SessionReader fixedSession(std::shared_ptr<std::optional<QString>> session)
{
    // A copy: QCoro moves from an lvalue handed to co_return.
    return [session]() -> QCoro::Task<std::optional<QString>> { co_return std::optional<QString>(*session); };
}

} // namespace

// Defined here, where the fixture and API types are complete, as a std::unique_ptr needs in order
// to destroy what it holds.
NavigationCatalogApiTest::NavigationCatalogApiTest() = default;
NavigationCatalogApiTest::~NavigationCatalogApiTest() = default;

// Qt Test calls this once before the first test. The fixture has to exist before the sign-in,
// which goes to it over HTTP.
void NavigationCatalogApiTest::initTestCase()
{
    m_fixture = std::make_unique<SimulatorFixture>();
    m_fixture->useAsAppPlatform();
    m_session = std::make_shared<std::optional<QString>>(signInOverHttp(*m_fixture, QStringLiteral("admin")).sessionId);
}

// Runs after each test, failed ones included, so a fault that was set but never used up can't
// reach the next test.
void NavigationCatalogApiTest::cleanup()
{
    m_api.reset();
    m_fixture->control().clearFaults();
}

void NavigationCatalogApiTest::init()
{
    m_api = std::make_unique<NavigationCatalogApi>(QUrl(m_fixture->origin()), fixedSession(m_session), Clock::system());
}

void NavigationCatalogApiTest::theDrawerAndItsLazyMenusMakeTheCatalogue()
{
    // The counter belongs to the shared simulator and may already include loads from other tests.
    const int menusBefore = m_fixture->control().requestCount(QStringLiteral("/nav/menu/safety/"));
    const NavigationCatalog catalogue = start(m_api->load()).get();
    QVERIFY(catalogue.complete());
    QCOMPARE(catalogue.failedApps(), QStringList());
    QStringList ids;
    for (const NavigationApp& app : catalogue.apps())
        ids << app.id;
    QCOMPARE(ids, (QStringList{"pre-starts", "installer-page", "guides"}));
    const NavigationApp& safety = catalogue.apps().first();
    QCOMPARE(safety.name, QStringLiteral("Safety"));
    QCOMPARE(safety.group, std::optional<QString>(QStringLiteral("Operations")));
    QCOMPARE(safety.groupKey, std::optional<QString>(QStringLiteral("operations")));
    QCOMPARE(safety.icon, QStringLiteral("fa-solid fa-shield-halved"));
    // The lazy menu decides order, labels and sections; its badge reaches the page.
    QCOMPARE(titlesOf(safety.pages), (QStringList{"Daily pre-starts", "Site inductions"}));
    QCOMPARE(safety.pages.at(1).section, std::optional<QString>(QStringLiteral("Checks")));
    QCOMPARE(safety.pages.at(1).badge, std::optional<QString>(QStringLiteral("2")));
    QCOMPARE(safety.pages.at(1).url, m_fixture->url(QStringLiteral("/inductions/")));
    // The app's own address leads its list.
    QCOMPARE(titlesOf(catalogue.apps().at(1).pages), (QStringList{"Install a tracker", "Shipping logs"}));
    QCOMPARE(titlesOf(catalogue.favourites()), QStringList{"Guides"});
    QVERIFY(catalogue.allApps());
    QCOMPARE(catalogue.allApps()->url, m_fixture->url(QStringLiteral("/apps/")));
    // One load asks for each lazy menu once; a second request for the same menu would make this
    // fail.
    QCOMPARE(m_fixture->control().requestCount(QStringLiteral("/nav/menu/safety/")), menusBefore + 1);
    const sim::SimRequest menu = m_fixture->control().lastRequest(QStringLiteral("/nav/menu/safety/"));
    QCOMPARE(menu.header("x-requested-with"), QByteArray("XMLHttpRequest"));
    QCOMPARE(menu.header("accept"), QByteArray("application/json"));
    QCOMPARE(menu.header("cache-control"), QByteArray("no-store"));
}

// A menu that answers 500 doesn't fail the load. The app keeps the pages already known, so its
// first entry is titled Trackers instead of Install a tracker, and the catalogue reports it as
// failed. Safety still gets its own menu.
void NavigationCatalogApiTest::aFailedLazyMenuLeavesItsAppAsThePageGaveIt()
{
    m_fixture->control().failEndpoint(QStringLiteral("/nav/menu/trackers/"), 500);
    const NavigationCatalog catalogue = start(m_api->load()).get();
    QVERIFY(!catalogue.complete());
    QCOMPARE(catalogue.failedApps(), QStringList{"Trackers"});
    QCOMPARE(titlesOf(catalogue.apps().at(1).pages), (QStringList{"Trackers", "Shipping logs"}));
    QCOMPARE(titlesOf(catalogue.apps().first().pages), (QStringList{"Daily pre-starts", "Site inductions"}));
}

void NavigationCatalogApiTest::aMissingAppsPageFallsBackToTheRoot()
{
    const int rootBefore = m_fixture->control().requestCount(QStringLiteral("/"));
    m_fixture->control().failEndpoint(QStringLiteral("/apps/"), 404);
    // The root page carries the switcher and the quick-access tiles, not the drawer.
    const NavigationCatalog catalogue = start(m_api->load()).get();
    QCOMPARE(m_fixture->control().requestCount(QStringLiteral("/")), rootBefore + 1);
    QVERIFY(!catalogue.apps().isEmpty());
    QVERIFY(titlesOf(catalogue.favourites()).contains(QStringLiteral("Guides")));

    // Now the root fails as well, so there is nothing left to fall back to and the load ends with
    // the 404.
    m_fixture->control().failEndpoint(QStringLiteral("/apps/"), 404);
    m_fixture->control().failEndpoint(QStringLiteral("/"), 404);
    const auto error = start(m_api->load()).failure<NavigationCatalogApiException>();
    QCOMPARE(error.message(), QStringLiteral("Menu request failed (404)."));
}

// Only a 404 leads to the root page. With these statuses a fallback would have produced a
// catalogue, so the expected failure also shows that none took place.
void NavigationCatalogApiTest::failures_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("server error") << 500 << "Menu request failed (500).";
    QTest::newRow("forbidden") << 403 << "Menu request failed (403).";
}

void NavigationCatalogApiTest::failures()
{
    QFETCH(int, status);
    QFETCH(QString, message);
    m_fixture->control().failEndpoint(QStringLiteral("/apps/"), status);
    QCOMPARE(start(m_api->load()).failure<NavigationCatalogApiException>().message(), message);
}

void NavigationCatalogApiTest::aRedirectIsNotFollowed()
{
    // Signing in may have used this address already, so only the difference shows whether the
    // redirect was followed.
    const int signInBefore = m_fixture->control().requestCount(QStringLiteral("/login/"));
    m_fixture->control().answerRaw(QStringLiteral("/apps/"),
                                   "HTTP/1.1 302 Found\r\nLocation: /login/?next=/apps/\r\nContent-Length: 0\r\n"
                                   "Connection: close\r\n\r\n");
    // The 302 is reported like any other refused status. Following it would bring back the sign-in
    // page in place of a menu.
    QCOMPARE(start(m_api->load()).failure<NavigationCatalogApiException>().message(),
             QStringLiteral("Menu request failed (302)."));
    QCOMPARE(m_fixture->control().requestCount(QStringLiteral("/login/")), signInBefore);
}

void NavigationCatalogApiTest::withoutASessionNothingIsAsked()
{
    const int before = m_fixture->control().requestCount(QStringLiteral("/apps/"));
    auto none = std::make_shared<std::optional<QString>>();
    NavigationCatalogApi reader(QUrl(m_fixture->origin()), fixedSession(none), Clock::system());
    QCOMPARE(start(reader.load()).failure<NavigationCatalogApiException>().message(),
             QStringLiteral("Sign in to load your navigation menu."));
    // This reader has a valid session, so the refusal can only come from the address.
    NavigationCatalogApi plain(QUrl(QStringLiteral("http://127.0.0.1:1")), fixedSession(m_session), Clock::system());
    QCOMPARE(start(plain.load()).failure<NavigationCatalogApiException>().message(),
             QStringLiteral("Platform address is invalid."));
    // Covers both readers: each has to fail before a request for the menu reaches the simulator.
    QCOMPARE(m_fixture->control().requestCount(QStringLiteral("/apps/")), before);
}

void NavigationCatalogApiTest::anAccountChangeDuringTheMenusFailsTheLoad()
{
    // A separate copy, because the test overwrites it and the other tests still need the shared
    // session.
    auto session = std::make_shared<std::optional<QString>>(*m_session);
    const int trackerMenus = m_fixture->control().requestCount(QStringLiteral("/nav/menu/trackers/"));
    // Holds back one menu for 300 ms, so the load is still unfinished when the session changes.
    m_fixture->control().delayEndpoint(QStringLiteral("/nav/menu/safety/"), 300);
    NavigationCatalogApi reader(QUrl(m_fixture->origin()), fixedSession(session), Clock::system());
    Pending<NavigationCatalog> loading = start(reader.load());
    // The request for the trackers menu proves that the load has read the apps page and reached
    // the menus. Changing the session earlier would test a different moment.
    QVERIFY(waitUntil(
        [&] { return m_fixture->control().requestCount(QStringLiteral("/nav/menu/trackers/")) > trackerMenus; }));
    *session = QStringLiteral("another-account");
    QCOMPARE(loading.failure<NavigationCatalogApiException>().message(), QStringLiteral("Your account changed."));
}

void NavigationCatalogApiTest::anOversizedOrRefusedBodyIsCutAtOnce_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("bodyBytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("a declared length over the cap")
        << 200 << NavigationCatalogApi::maxPageBytes + 1 << "Menu response is too large.";
    // The cast is needed because Qt Test compares the type of each value with that of its column,
    // and a plain int would not match qint64.
    QTest::newRow("a 500 with a long, slow body") << 500 << qint64(400000) << "Menu request failed (500).";
}

void NavigationCatalogApiTest::anOversizedOrRefusedBodyIsCutAtOnce()
{
    QFETCH(int, status);
    QFETCH(qint64, bodyBytes);
    QFETCH(QString, message);
    int cutBefore = 0;
    // The counter is read before the rule is added, so a body cut short by this load is counted on
    // top of it.
    m_fixture->control().run([&](sim::PlatformSimulator& s) {
        cutBefore = s.bodiesCutShort();
        sim::FaultRule rule;
        rule.kind = sim::FaultRule::Kind::Trickle;
        rule.path = QStringLiteral("/apps/");
        rule.status = status;
        rule.delayMs = 50;
        rule.raw = QByteArray(bodyBytes, 'x');
        s.faults().add(rule);
    });
    QElapsedTimer elapsed;
    elapsed.start();
    // Sent whole, the body would take minutes; the load ends well within the head time.
    QCOMPARE(start(m_api->load())
                 .failure<NavigationCatalogApiException>(int(NavigationCatalogApi::timeout.count()))
                 .message(),
             message);
    // Ending before the time limit shows that the status or the declared length stopped the load,
    // not the timeout.
    QVERIFY2(elapsed.elapsed() < NavigationCatalogApi::timeout.count(), qPrintable(QString::number(elapsed.elapsed())));
    const auto cut = [&] {
        int n = 0;
        m_fixture->control().run([&](sim::PlatformSimulator& s) { n = s.bodiesCutShort(); });
        return n;
    };
    // The simulator may notice the closed connection only after the load has failed, so the count
    // is polled for up to five seconds. It must rise by exactly one.
    QVERIFY(waitUntil([&] { return cut() == cutBefore + 1; }, 5000));
}

} // namespace vantorel
