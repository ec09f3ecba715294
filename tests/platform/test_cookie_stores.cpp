/*
 * Runs two cookie stores, one in memory and one that mirrors Qt WebEngine's own, through the same
 * kinds of writes, lists and removals. Tests of the memory store build their own clock and store,
 * while those of the mirror mostly share one off-the-record session and one fake clock, made once
 * before the first test. Because that profile outlives a single test, init() clears cookies
 * between tests. The stores answer with tasks, which complete() turns into plain values; a write
 * whose time-out matters is kept as a task while the clock is advanced. One test loads a real page
 * from a loopback server to compare the engine's Cookie line with the mirror's list.
 */
#include "platform_tests.h"

#include "platform/cookie_lines.h"
#include "platform/platform_exception.h"
#include "platform/web_engine_cookie_store.h"
#include "platform/web_engine_session.h"
#include "support/core/fake_clock.h"
#include "support/platform/memory_cookie_store.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QNetworkCookie>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWebEngineProfile>
#include <QTest>
#include <QWebEngineCookieStore>

using namespace vantorel;
using namespace std::chrono_literals;

namespace {

// The host sits one label below fleet.test, so a write from here can make a host-only cookie or
// one for the parent domain. The scheme is https because sessionCookie() sets the secure flag.
const QUrl platform(QStringLiteral("https://app.fleet.test/"));

// An empty domain asks for a host-only cookie, listed for the platform address as
// "app.fleet.test". No lifetime is set here; tests that need one add expiresMs or maxAgeSeconds.
CookieWrite sessionCookie(QString value, QString domain = QString())
{
    CookieWrite write;
    write.name = QStringLiteral("sessionid");
    write.value = std::move(value);
    write.domain = std::move(domain);
    write.path = QStringLiteral("/");
    write.secure = true;
    write.httpOnly = true;
    return write;
}

// Gives one string per cookie, such as "sessionid=root@.fleet.test/", in list order, so comparing
// the result checks the order as well. Flags and expiry are left out; tests that care about them
// check them separately.
QStringList describe(const QList<WebCookie>& cookies)
{
    QStringList described;
    for (const WebCookie& cookie : cookies)
        described << cookie.name + QLatin1Char('=') + cookie.value + QLatin1Char('@') + cookie.domain + cookie.path;
    return described;
}

} // namespace

// QTest runs the private slots in order of declaration: initTestCase() once, then init() before
// each test function and before each row of a _data function.
class TestCookieStores : public QObject
{
    Q_OBJECT

private:
    // The real store runs on the wall clock's "now" but its time-outs fire only when a test
    // advances this clock.
    std::unique_ptr<FakeClock> m_clock;
    // Holds on to the clock it was made with, so it is declared after m_clock and is destroyed
    // before it.
    std::unique_ptr<WebEngineSession> m_session;

    // Usable only between initTestCase() and cleanupTestCase(), while the session exists.
    WebEngineCookieStore& realStore() { return m_session->cookies(); }

private slots:
    void initTestCase()
    {
        // Starts at real time because the engine judges expiry by the wall clock: an expiry worked
        // out from a clock far in the past would make the cookie expired on arrival.
        m_clock = std::make_unique<FakeClock>(QDateTime::currentMSecsSinceEpoch());
        m_session = WebEngineSession::offTheRecord(*m_clock);
        // An off-the-record profile keeps its cookies in memory, so nothing from an earlier run is
        // loaded and nothing is left on disk.
        QVERIFY(m_session->profile()->isOffTheRecord());
    }

    void cleanupTestCase() { m_session.reset(); }

    // A failed check here makes QTest skip the test function that would follow, so a removal that
    // goes wrong shows up at its source.
    void init()
    {
        // Each test starts from an empty store.
        for (const WebCookie& cookie : complete(realStore().list(platform)))
            QVERIFY(complete(realStore().remove(cookie.domain, cookie.name, cookie.path, platform)));
        // A host-only cookie of another host is not listed for the platform address, so these two
        // hosts are gone through with their own addresses.
        for (const QString& host :
             {QStringLiteral("https://fleet.test/"), QStringLiteral("https://other.fleet.test/")}) {
            for (const WebCookie& cookie : complete(realStore().list(QUrl(host))))
                QVERIFY(complete(realStore().remove(cookie.domain, cookie.name, cookie.path, QUrl(host))));
        }
    }

    void memoryStoreSetsListsAndRemoves()
    {
        FakeClock clock;
        MemoryCookieStore store(clock);
        QVERIFY(complete(store.set(platform, sessionCookie(QStringLiteral("host")))));
        // Same name and path as the cookie before, but another domain, so the two live side by
        // side. The domain is given without a dot and listed with one.
        QVERIFY(complete(store.set(platform, sessionCookie(QStringLiteral("root"), QStringLiteral("fleet.test")))));
        CookieWrite csrf;
        csrf.name = QStringLiteral("csrftoken");
        csrf.value = QStringLiteral("t");
        csrf.path = QStringLiteral("/");
        QVERIFY(complete(store.set(platform, csrf)));

        QCOMPARE(describe(complete(store.list(platform))),
                 QStringList({QStringLiteral("sessionid=host@app.fleet.test/"),
                              QStringLiteral("sessionid=root@.fleet.test/"),
                              QStringLiteral("csrftoken=t@app.fleet.test/")}));
        // Of the three cookies only the domain one reaches a sibling host; the two host-only ones
        // stay with app.fleet.test.
        QCOMPARE(describe(complete(store.list(QUrl(QStringLiteral("https://other.fleet.test/"))))),
                 QStringList{QStringLiteral("sessionid=root@.fleet.test/")});

        // The domain is given in its listed, dotted form, which picks the parent domain's copy and
        // leaves the host's sessionid alone.
        QVERIFY(complete(
            store.remove(QStringLiteral(".fleet.test"), QStringLiteral("sessionid"), QStringLiteral("/"), platform)));
        QCOMPARE(describe(complete(store.list(platform))),
                 QStringList({QStringLiteral("sessionid=host@app.fleet.test/"),
                              QStringLiteral("csrftoken=t@app.fleet.test/")}));
    }

    // The memory store can be told to fail: refused writes and removals answer false and change
    // nothing, while a failed list throws instead of returning an empty list.
    void memoryStoreRefusesAndFailsOnRequest()
    {
        FakeClock clock;
        MemoryCookieStore store(clock);
        QVERIFY(complete(store.set(platform, sessionCookie(QStringLiteral("a")))));

        store.setRefuseWrites(true);
        QVERIFY(!complete(store.set(platform, sessionCookie(QStringLiteral("b")))));
        store.setRefuseRemovals(true);
        QVERIFY(!complete(store.remove(QString(), QStringLiteral("sessionid"), QStringLiteral("/"), platform)));
        // Reads the contents directly rather than through list(). The value is still "a", so
        // neither the refused write of "b" nor the refused removal took effect.
        QCOMPARE(describe(store.cookies()), QStringList{QStringLiteral("sessionid=a@app.fleet.test/")});

        store.setFailLists(true);
        bool failed = false;
        try {
            complete(store.list(platform));
        } catch (const PlatformException&) {
            failed = true;
        }
        QVERIFY(failed);
    }

    void memoryStoreMaxAgeRunsOnItsClock()
    {
        FakeClock clock;
        MemoryCookieStore store(clock);
        CookieWrite write = sessionCookie(QStringLiteral("a"));
        write.maxAgeSeconds = 2592000;
        QVERIFY(complete(store.set(platform, write)));
        // 2592000 seconds are 30 days, or 2592000000 milliseconds. The exact comparison works
        // because the fake clock stands still between the write and this line.
        QCOMPARE(store.cookies().first().expiresMs, clock.nowMs() + 2592000000LL);
        // Moves the clock to the very millisecond of expiry, which pins the boundary: a cookie is
        // already gone when now equals its expiry, not one millisecond later.
        clock.setNowMs(clock.nowMs() + 2592000000LL);
        QVERIFY(complete(store.list(platform)).isEmpty());
    }

    void mirrorReadsWaitForTheFirstLoad()
    {
        // A cookie the store takes before the mirror is made reaches it only as an event,
        // after the mirror's first read was asked for.
        QWebEngineCookieStore* raw = m_session->profile()->cookieStore();
        // No domain is set, so the engine takes the host from the address passed to setCookie()
        // and makes a host-only cookie.
        QNetworkCookie early("early", "1");
        early.setPath(QStringLiteral("/"));
        raw->setCookie(early, platform);
        // A second mirror over the same engine store, next to the session's own. The write above
        // went straight to the engine, so this mirror can know of it only by being told.
        WebEngineCookieStore mirror(raw, *m_clock);
        QVERIFY(!mirror.isLoaded());

        // Asked for before loading is done, so the answer has to be held back. Answering at once
        // would give an empty list and lose the early cookie.
        const QList<WebCookie> cookies = complete(mirror.list(platform));
        QVERIFY(mirror.isLoaded());
        QCOMPARE(describe(cookies), QStringList{QStringLiteral("early=1@app.fleet.test/")});
    }

    void mirrorReportsWhatTheStoreTook_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<bool>("secure");
        QTest::addColumn<bool>("httpOnly");
        QTest::addColumn<QString>("listedDomain");

        // listedDomain is what the mirror must report: an empty domain and the host's own name
        // both come back as the bare host, while a parent domain comes back with a leading dot
        // whether or not it was given one.
        QTest::newRow("host-only, secure, http-only") << "" << true << true << "app.fleet.test";
        QTest::newRow("the host itself") << "app.fleet.test" << false << false << "app.fleet.test";
        QTest::newRow("the root domain") << "fleet.test" << true << false << ".fleet.test";
        QTest::newRow("the dotted root domain") << ".fleet.test" << false << true << ".fleet.test";
    }

    void mirrorReportsWhatTheStoreTook()
    {
        QFETCH(QString, domain);
        QFETCH(bool, secure);
        QFETCH(bool, httpOnly);
        QFETCH(QString, listedDomain);

        CookieWrite write = sessionCookie(QStringLiteral("s3ss10nvalue"), domain);
        write.secure = secure;
        write.httpOnly = httpOnly;
        // One hour ahead, so the cookie cannot expire while the test runs.
        write.expiresMs = m_clock->nowMs() + 3600000;
        QVERIFY(complete(realStore().set(platform, write)));

        const QList<WebCookie> cookies = complete(realStore().list(platform));
        // Also guards first() below, which must not be called on an empty list.
        QCOMPARE(cookies.size(), 1);
        const WebCookie& listed = cookies.first();
        QCOMPARE(listed.name, QStringLiteral("sessionid"));
        QCOMPARE(listed.value, QStringLiteral("s3ss10nvalue"));
        QCOMPARE(listed.domain, listedDomain);
        QCOMPARE(listed.path, QStringLiteral("/"));
        QCOMPARE(listed.secure, secure);
        QCOMPARE(listed.httpOnly, httpOnly);
        // Checked before the value is read, since reading an empty optional is undefined. The next
        // line allows a difference under one second, so an expiry that lost its milliseconds still
        // passes.
        QVERIFY(listed.expiresMs.has_value());
        QVERIFY(qAbs(*listed.expiresMs - *write.expiresMs) < 1000);
    }

    // The write carries only a relative lifetime, yet the list must show an absolute time: the
    // session clock's now plus 2592000 × 1000 milliseconds, to within a second.
    void mirrorTurnsMaxAgeIntoExpiry()
    {
        CookieWrite write = sessionCookie(QStringLiteral("v"));
        write.maxAgeSeconds = 2592000;
        QVERIFY(complete(realStore().set(platform, write)));
        const QList<WebCookie> cookies = complete(realStore().list(platform));
        QCOMPARE(cookies.size(), 1);
        QVERIFY(cookies.first().expiresMs.has_value());
        QVERIFY(qAbs(*cookies.first().expiresMs - (m_clock->nowMs() + 2592000000LL)) < 1000);
    }

    // All three writes share name, domain and path, so they mean one cookie. The list must hold a
    // single entry with the newest value, with no trace of "first".
    void mirrorFollowsAReplacedValue()
    {
        QVERIFY(complete(realStore().set(platform, sessionCookie(QStringLiteral("first")))));
        QVERIFY(complete(realStore().set(platform, sessionCookie(QStringLiteral("second")))));
        // Setting the same cookie again is taken too.
        QVERIFY(complete(realStore().set(platform, sessionCookie(QStringLiteral("second")))));
        QCOMPARE(describe(complete(realStore().list(platform))),
                 QStringList{QStringLiteral("sessionid=second@app.fleet.test/")});
    }

    // Runs the same expectations against both stores, so that tests built on the memory store see
    // the order the engine's mirror gives.
    void cookiesKeepTheEnginesOrder_data()
    {
        QTest::addColumn<bool>("webEngine");
        QTest::newRow("the web engine's store") << true;
        QTest::newRow("the store of tests") << false;
    }

    void cookiesKeepTheEnginesOrder()
    {
        // Three sessionid cookies a request to a deep page carries: the one of the deeper path
        // first, then the root path's in the order the engine made them, which is how the web
        // view sends them; the sign-in gate reads the last.
        QFETCH(bool, webEngine);
        FakeClock clock(m_clock->nowMs());
        MemoryCookieStore memory(clock);
        // The two arms have different types, so one is cast to the shared base; the other then
        // converts to it and the reference binds to the store itself, not to a copy.
        WebViewCookieStore& store = webEngine ? static_cast<WebViewCookieStore&>(realStore()) : memory;
        const QUrl deepAddress(QStringLiteral("https://app.fleet.test/app/page"));
        // Returns the answer instead of checking it here, because QVERIFY contains a bare return
        // that does not compile in a lambda returning bool.
        const auto set = [&](const QString& value, const QString& domain = QString(),
                             const QString& path = QStringLiteral("/")) {
            CookieWrite write = sessionCookie(value, domain);
            write.path = path;
            return complete(store.set(platform, write));
        };
        // Values are enough to tell the cookies apart, as all are named sessionid. The address
        // lies below /app, so cookies of both paths match it.
        const auto sent = [&] {
            QStringList values;
            for (const WebCookie& cookie : complete(store.list(deepAddress)))
                values << cookie.value;
            return values;
        };
        const QString root = QStringLiteral("fleet.test");
        const QString app = QStringLiteral("/app");

        QVERIFY(set(QStringLiteral("host1")));
        QVERIFY(set(QStringLiteral("root1"), root));
        QVERIFY(set(QStringLiteral("deep1"), QString(), app));
        // deep1 was made last but comes first, because a longer path ranks ahead of age. host1 and
        // root1 share the path "/" and follow in the order they were made.
        QCOMPARE(sent(), QStringList({"deep1", "host1", "root1"}));
        // Set again with their values (the sign-in gate puts a saved session back so), the
        // cookies keep their places.
        QVERIFY(set(QStringLiteral("host1")));
        QCOMPARE(sent(), QStringList({"deep1", "host1", "root1"}));
        QVERIFY(set(QStringLiteral("deep1"), QString(), app));
        QVERIFY(set(QStringLiteral("root1"), root));
        QCOMPARE(sent(), QStringList({"deep1", "host1", "root1"}));
        // A new value makes the youngest of its path.
        QVERIFY(set(QStringLiteral("host2")));
        QCOMPARE(sent(), QStringList({"deep1", "root1", "host2"}));
        QVERIFY(set(QStringLiteral("deep2"), QString(), app));
        // deep2 is now the youngest of all and still leads, as it is the only cookie on its path.
        // Among those on "/", host2 stays behind root1.
        QCOMPARE(sent(), QStringList({"deep2", "root1", "host2"}));
        // Deleted and made again, a cookie is the youngest.
        QVERIFY(complete(
            store.remove(QStringLiteral(".fleet.test"), QStringLiteral("sessionid"), QStringLiteral("/"), platform)));
        // The value is the same as before, but the cookie was gone in between, so unlike the
        // repeated writes above this one moves it from the middle to the end.
        QVERIFY(set(QStringLiteral("root1"), root));
        QCOMPARE(sent(), QStringList({"deep2", "host2", "root1"}));
    }

    void theWebViewSendsThemAsListed()
    {
        // The engine's own Cookie line for a page, against what the mirror lists for it. Names
        // under "localhost" reach this loopback server without a name lookup.
        QHttpServer server;
        QByteArray sentLine;
        bool served = false;
        // The handler runs from this thread's event loop while engineSends() waits, so the
        // captured locals need no lock. It stores the header before raising served, the flag the
        // wait looks at.
        server.route(QStringLiteral("/app/page"), [&](const QHttpServerRequest& request) {
            sentLine = request.value("cookie");
            served = true;
            return QHttpServerResponse(QByteArrayLiteral("text/html"), QByteArrayLiteral("<p>page</p>"));
        });
        // Port 0 lets the system pick a free port; a result of 0 means that listening failed.
        const quint16 port = server.listen(QHostAddress::LocalHost, 0);
        QVERIFY(port != 0);
        const QUrl site(QStringLiteral("http://app.fleet.localhost:%1/").arg(port));
        const QUrl page = site.resolved(QUrl(QStringLiteral("/app/page")));

        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtWebEngine\nWebEngineView { }\n", QUrl());
        // Creation is split in two so that the session's profile is in place before the view is
        // completed. A view on another profile would send that profile's cookies, not the ones
        // written here.
        std::unique_ptr<QObject> view(component.beginCreate(engine.rootContext()));
        QVERIFY2(view, qPrintable(component.errorString()));
        view->setProperty("profile", QVariant::fromValue(m_session->profile()));
        component.completeCreate();
        int loads = 0;
        // Loads the page and returns the pairs of the Cookie line in the order sent, such as
        // "sessionid=deep1". After 30 seconds without a request it returns "no request", which
        // makes the caller's comparison fail with a readable text.
        const auto engineSends = [&]() -> QStringList {
            served = false;
            QUrl load = page;
            // A new query each time, load=1, load=2 and so on, makes the address differ from the
            // last one; setting the same url again would not count as a change. The route matches
            // the path only, so the query does not matter to it.
            load.setQuery(QStringLiteral("load=%1").arg(++loads));
            view->setProperty("url", load);
            if (!QTest::qWaitFor([&] { return served; }, 30000))
                return {QStringLiteral("no request")};
            QStringList pairs;
            for (const cookie_lines::CookiePair& pair : cookie_lines::parseCookie(QString::fromLatin1(sentLine)))
                pairs << pair.name + QLatin1Char('=') + pair.value;
            return pairs;
        };
        // Builds pairs in the same form as engineSends(), so one expected list serves for both.
        const auto mirrorLists = [&] {
            QStringList pairs;
            for (const WebCookie& cookie : complete(realStore().list(page)))
                pairs << cookie.name + QLatin1Char('=') + cookie.value;
            return pairs;
        };
        // Does not use sessionCookie(), whose secure flag would not suit this server's plain http
        // address.
        const auto set = [&](const QString& value, const QString& domain, const QString& path) {
            CookieWrite write;
            write.name = QStringLiteral("sessionid");
            write.value = value;
            write.domain = domain;
            write.path = path;
            return complete(realStore().set(site, write));
        };
        const QString root = QStringLiteral("fleet.localhost");

        const auto order = [](std::initializer_list<const char*> values) {
            QStringList pairs;
            for (const char* value : values)
                pairs << QStringLiteral("sessionid=") + QLatin1String(value);
            return pairs;
        };
        QVERIFY(set(QStringLiteral("host1"), QString(), QStringLiteral("/")));
        QVERIFY(set(QStringLiteral("root1"), root, QStringLiteral("/")));
        QVERIFY(set(QStringLiteral("deep1"), QString(), QStringLiteral("/app")));
        QCOMPARE(engineSends(), order({"deep1", "host1", "root1"}));
        QCOMPARE(mirrorLists(), order({"deep1", "host1", "root1"}));

        // Set again with its value, a cookie keeps its place.
        QVERIFY(set(QStringLiteral("host1"), QString(), QStringLiteral("/")));
        QCOMPARE(engineSends(), order({"deep1", "host1", "root1"}));
        QCOMPARE(mirrorLists(), order({"deep1", "host1", "root1"}));

        // With a new value it is a new cookie, the youngest of its path.
        QVERIFY(set(QStringLiteral("host2"), QString(), QStringLiteral("/")));
        QCOMPARE(engineSends(), order({"deep1", "root1", "host2"}));
        QCOMPARE(mirrorLists(), order({"deep1", "root1", "host2"}));
        QVERIFY(set(QStringLiteral("root1"), root, QStringLiteral("/")));
        QVERIFY(set(QStringLiteral("deep2"), QString(), QStringLiteral("/app")));
        // root1 was set again with its old value and keeps its place before host2; deep2 replaced
        // deep1 and leads by its path.
        QCOMPARE(engineSends(), order({"deep2", "root1", "host2"}));
        QCOMPARE(mirrorLists(), order({"deep2", "root1", "host2"}));

        // Deleting the host's copy takes the domain's along in the engine, and the mirror puts
        // it back; a new host copy is then the youngest.
        QVERIFY(complete(realStore().remove(QString(), QStringLiteral("sessionid"), QStringLiteral("/"), site)));
        QVERIFY(set(QStringLiteral("host3"), QString(), QStringLiteral("/")));
        // Before the removal the order was deep2, root1, host2. Without root1 being put back, only
        // deep2 and host3 would be left.
        QCOMPARE(engineSends(), order({"deep2", "root1", "host3"}));
        QCOMPARE(mirrorLists(), order({"deep2", "root1", "host3"}));

        view.reset();
        // init() goes through addresses under fleet.test only, so the cookies under
        // fleet.localhost have to be removed here. The deep page address is used because it
        // matches both "/" and "/app".
        for (const WebCookie& cookie : complete(realStore().list(page)))
            QVERIFY(complete(realStore().remove(cookie.domain, cookie.name, cookie.path, page)));
    }

    // Each write breaks one rule: the first names a domain that the address's host does not belong
    // to, the second sends a secure cookie from a plain http address. Both must answer false and
    // leave nothing behind.
    void mirrorRefusesWhatABrowserRefusesAtOnce()
    {
        // No clock advance: a refusal by the rules answers without waiting for an event.
        QVERIFY(
            !complete(realStore().set(platform, sessionCookie(QStringLiteral("v"), QStringLiteral("elsewhere.test")))));
        QVERIFY(!complete(
            realStore().set(QUrl(QStringLiteral("http://app.fleet.test/")), sessionCookie(QStringLiteral("v")))));
        QVERIFY(complete(realStore().list(platform)).isEmpty());
    }

    void mirrorAnswersFalseWhenTheStoreStaysSilent()
    {
        // The engine drops a cookie above its size limit without a word.
        CookieWrite huge = sessionCookie(QString(5000, QLatin1Char('x')));
        // The task is kept rather than completed at once: no event will come for this write, so
        // only the time-out can end it, and that needs the clock moved while the write is pending.
        auto set = realStore().set(platform, huge);
        m_clock->advance(3000ms);
        // The task can only be moved, not copied, hence std::move.
        QVERIFY(!complete(std::move(set)));

        // Changes reach the store in order, so once a later cookie is in, the first was dropped.
        CookieWrite later = sessionCookie(QStringLiteral("small"));
        // Another name, so this cookie cannot replace the huge one; had the engine kept that one,
        // the list would show both.
        later.name = QStringLiteral("later");
        QVERIFY(complete(realStore().set(platform, later)));
        QCOMPARE(describe(complete(realStore().list(platform))),
                 QStringList{QStringLiteral("later=small@app.fleet.test/")});
    }

    void removingOneCopyKeepsTheOthers_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("left");

        // Each row removes one of three sessionid cookies and lists the two that must stay, deeper
        // path first.
        QTest::newRow("the root domain copy") << ".fleet.test"
                                              << "/"
                                              << QStringList({QStringLiteral("sessionid=deep@app.fleet.test/app"),
                                                              QStringLiteral("sessionid=host@app.fleet.test/")});
        // An empty domain means the host's copy. This is the row where the engine also drops the
        // parent domain's copy, so it passes only if the mirror puts that one back.
        QTest::newRow("the host copy") << ""
                                       << "/"
                                       << QStringList({QStringLiteral("sessionid=deep@app.fleet.test/app"),
                                                       QStringLiteral("sessionid=root@.fleet.test/")});
        // Naming the host outright picks the host-only cookie just as an empty domain does; here
        // the path alone tells it from the other host copy.
        QTest::newRow("the copy on a deeper path") << "app.fleet.test"
                                                   << "/app"
                                                   << QStringList({QStringLiteral("sessionid=host@app.fleet.test/"),
                                                                   QStringLiteral("sessionid=root@.fleet.test/")});
    }

    void removingOneCopyKeepsTheOthers()
    {
        QFETCH(QString, domain);
        QFETCH(QString, path);
        QFETCH(QStringList, left);

        QVERIFY(complete(realStore().set(platform, sessionCookie(QStringLiteral("host")))));
        QVERIFY(
            complete(realStore().set(platform, sessionCookie(QStringLiteral("root"), QStringLiteral(".fleet.test")))));
        CookieWrite deep = sessionCookie(QStringLiteral("deep"));
        deep.path = QStringLiteral("/app");
        QVERIFY(complete(realStore().set(platform, deep)));

        QVERIFY(complete(realStore().remove(domain, QStringLiteral("sessionid"), path, platform)));
        // The copy on /app does not match the platform address itself, so the list is asked for a
        // page below that path.
        const QUrl deepAddress(QStringLiteral("https://app.fleet.test/app/page"));
        QCOMPARE(describe(complete(realStore().list(deepAddress))), left);
        // The copies put back are still secure and hidden from pages.
        for (const WebCookie& cookie : complete(realStore().list(deepAddress))) {
            QVERIFY(cookie.secure);
            QVERIFY(cookie.httpOnly);
        }
    }

    // The first removal differs from the kept cookie only in its domain, the second in its name.
    // Both must answer true with the clock standing still, so neither may depend on a time-out.
    void removingWhatIsNotThereSucceedsAndTouchesNothing()
    {
        QVERIFY(complete(realStore().set(platform, sessionCookie(QStringLiteral("keep")))));
        QVERIFY(complete(realStore().remove(QStringLiteral(".fleet.test"), QStringLiteral("sessionid"),
                                            QStringLiteral("/"), platform)));
        QVERIFY(complete(realStore().remove(QString(), QStringLiteral("csrftoken"), QStringLiteral("/"), platform)));
        QCOMPARE(describe(complete(realStore().list(platform))),
                 QStringList{QStringLiteral("sessionid=keep@app.fleet.test/")});
    }

    // Takes the value through three paths that could log it: a write that times out, a write that
    // is taken and a removal.
    void noCookieValueReachesTheLog()
    {
        LogCapture log;
        const QString value = QStringLiteral("secretvalue0123456789");
        // The marker stands at the front of the oversized value, so a log line that held only the
        // beginning of it would still be found.
        auto silent = realStore().set(platform, sessionCookie(value + QString(5000, QLatin1Char('x'))));
        m_clock->advance(3000ms);
        QVERIFY(!complete(std::move(silent)));
        QVERIFY(complete(realStore().set(platform, sessionCookie(value))));
        QVERIFY(complete(realStore().remove(QString(), QStringLiteral("sessionid"), QStringLiteral("/"), platform)));
        // Without at least one captured line, the search below would pass without proving
        // anything.
        QVERIFY(!log.lines().isEmpty());
        QCOMPARE(log.linesWith(value), QStringList());
    }
};

// The class has Q_OBJECT inside a .cpp file, so the .moc file included after it supplies the
// meta-object through which QTest finds the slots.
REGISTER_PLATFORM_TEST(TestCookieStores)

#include "test_cookie_stores.moc"
