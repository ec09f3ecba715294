#include "canvas_tests.h"

#include "support/core/fake_clock.h"
#include "support/settle_posted_work.h"

#include "core/json.h"
#include "core/one_shot.h"
#include "live_map/canvas/apple_map_layer.h"
#include "live_map/canvas/google_map_layer.h"
#include "live_map/canvas/map_view.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <memory>

namespace vantorel {

namespace {

const QUrl platform(QStringLiteral("https://platform.test"));
const QUrl scriptHost(QStringLiteral("https://maps.script.test"));

/// A page that records what the layer asks of it and answers evaluations only when told to.
class ScriptedPage final : public GoogleMapPage
{
public:
    using GoogleMapPage::GoogleMapPage;

    // A coroutine suspended in evaluate would otherwise never finish once its page is gone. Each
    // one still waiting is answered with false, so a layer that replaces a page receives a late
    // false from the old one.
    ~ScriptedPage() override
    {
        for (const OneShot<bool>& pending : std::as_const(m_pending))
            pending.set(false);
    }

    void load(const QString& html, const QUrl& baseUrl) override { loads.append({html, baseUrl}); }

    // The script is taken by value so that it lives in the coroutine frame. The list keeps a copy
    // of the OneShot that is awaited here, and setting that copy resumes this wait. No member is
    // used after the wait, which matters because the destructor also resumes it.
    QCoro::Task<bool> evaluate(QString script) override
    {
        scripts.append(script);
        OneShot<bool> result;
        m_pending.append(result);
        co_return co_await result;
    }

    QQuickItem* item() const override { return nullptr; }

    /// Settles the oldest evaluation still waiting.
    void answer(bool ok)
    {
        // QVERIFY returns from this helper alone; the test that called it carries on with the
        // failure already recorded.
        QVERIFY(!m_pending.isEmpty());
        // The entry leaves the list before it is set, because the resumed layer may call evaluate
        // again and append a new one.
        m_pending.takeFirst().set(ok);
        testing::settlePostedWork();
    }
    // Counts evaluations not yet answered, while scripts keeps all those ever asked for.
    int waiting() const { return int(m_pending.size()); }

    QList<std::pair<QString, QUrl>> loads;
    QStringList scripts;

private:
    QList<OneShot<bool>> m_pending;
};

/// A layer over a map of 400 x 300 at Brisbane, with scripted pages and a fake clock.
struct Fixture
{
    // Members are destroyed in reverse order, so the clock and the map, which the layer is given
    // by reference and by pointer, outlive the layer.
    FakeClock clock;
    MapView map;
    GoogleMapLayer layer;
    // The layer owns the pages and this list merely watches them. An entry turns null when its
    // page is destroyed but stays in the list, so the size counts the pages ever made.
    QList<QPointer<ScriptedPage>> pages;
    std::unique_ptr<QSignalSpy> ready;
    std::unique_ptr<QSignalSpy> failed;

    explicit Fixture(const QString& key = QStringLiteral("browser-key"))
    {
        map.setSize(QSizeF(400, 300));
        map.moveTo(-27.47, 153.02, 12);
        layer.setSize(QSizeF(400, 300));
        layer.setClock(clock);
        layer.setScriptOrigin(scriptHost);
        // The raw pointer is noted before ownership passes to the layer. The lambda captures this
        // fixture, so the fixture must not be moved or copied.
        layer.setPageFactory([this](QQuickItem&) {
            auto page = std::make_unique<ScriptedPage>();
            pages.append(page.get());
            return page;
        });
        // The spies are attached before the origin, key and map are set, so that a signal sent
        // during that setup is counted too.
        ready = std::make_unique<QSignalSpy>(&layer, &GoogleMapLayer::ready);
        failed = std::make_unique<QSignalSpy>(&layer, &GoogleMapLayer::failed);
        layer.setOrigin(platform);
        layer.setApiKey(key);
        layer.setMap(&map);
        // After this a usable key has led to one loaded page, and a blank key to one reported
        // failure.
        testing::settlePostedWork();
    }

    // Gives the newest page, or null when none was made or the newest has been destroyed.
    ScriptedPage* page() const { return pages.isEmpty() ? nullptr : pages.last().data(); }

    // Plays the page's script calling a named handler in the application. It needs a live page,
    // since the pointer is used unchecked.
    void pageCalls(const char* handler)
    {
        emit page()->handlerCalled(QString::fromLatin1(handler));
        testing::settlePostedWork();
    }
};

// Builds the exact script text expected from the layer: a state of {"zoom":12} gives
// window.vantorelGoogleCamera({"zoom":12});
QString cameraCall(const QString& state)
{
    return QStringLiteral("window.vantorelGoogleCamera(") + state + QStringLiteral(");");
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. The class has no members, so every test or row starts from its own
// objects.
class GoogleMapLayerTest : public QObject
{
    Q_OBJECT

private slots:
    void providerRule_data()
    {
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<bool>("googleConfigured");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("fellBack");
        QTest::newRow("apple, never here") << "apple" << true << "mapbox" << true;
        QTest::newRow("google with a key") << "google" << true << "google" << false;
        QTest::newRow("google without a key") << "google" << false << "mapbox" << true;
        QTest::newRow("mapbox") << "mapbox" << false << "mapbox" << false;
    }

    // The name is parsed, turned back into a name to prove the round trip, and then passed through
    // the choice. In the rows, fellBack is true exactly where the shown provider differs from the
    // wanted one.
    void providerRule()
    {
        QFETCH(QString, wanted);
        QFETCH(bool, googleConfigured);
        QFETCH(QString, shown);
        QFETCH(bool, fellBack);
        const std::optional<MapProvider> provider = mapProviderFromName(wanted);
        QVERIFY(provider);
        QCOMPARE(mapProviderName(*provider), wanted);
        const MapProviderChoice choice = usableMapProvider(*provider, googleConfigured);
        QCOMPARE(mapProviderName(choice.provider), shown);
        QCOMPARE(choice.fellBack, fellBack);
        // Names are matched exactly: a capital letter or a leading space makes the name unknown
        // instead of being tidied.
        QVERIFY(!mapProviderFromName(QStringLiteral("Apple")));
        QVERIFY(!mapProviderFromName(QStringLiteral(" mapbox")));
    }

    void cameraStateCoversTheMapAboveTheInset_data()
    {
        QTest::addColumn<double>("inset");
        QTest::addColumn<double>("height");
        QTest::newRow("no inset") << 0.0 << 300.0;
        QTest::newRow("a sheet of 100") << 100.0 << 200.0;
        // The height is the map's 300 less the inset, held between 1 and 300. Here 300 - 500 is
        // -200, which becomes 1, so the page never gets an empty or negative size.
        QTest::newRow("an inset past the map leaves one pixel") << 500.0 << 1.0;
        QTest::newRow("a negative inset counts as none") << -20.0 << 300.0;
    }

    // The page covers just the strip above the inset, so its centre must be the place under the
    // middle of that strip. With an inset of 100 the strip is 200 high and the centre lies at
    // pixel (200, 100), not at the map's own middle (200, 150).
    void cameraStateCoversTheMapAboveTheInset()
    {
        QFETCH(double, inset);
        QFETCH(double, height);
        const MapCamera camera(GeoPoint{-27.47, 153.02}, 12.5, QSizeF(400, 300));
        // The flags are passed as dark mode, then satellite, the reverse of their order in the
        // text. They differ here so that a swap is noticed.
        const QString text = googleMapCameraState(camera, true, false, inset);
        const OrderedJson state = OrderedJson::parse(text.toStdString());
        QStringList keys;
        for (const auto& [key, value] : state.items())
            keys.append(QString::fromStdString(key));
        // The order of the keys counts as well, because an ordered parser is used.
        QCOMPARE(keys, (QStringList{"center", "zoom", "width", "height", "satellite", "darkMode"}));
        const GeoPoint expected = camera.unproject(QPointF(200, height / 2));
        QCOMPARE(state["center"]["lat"].get<double>(), expected.latitude);
        QCOMPARE(state["center"]["lng"].get<double>(), expected.longitude);
        QCOMPARE(state["zoom"].get<double>(), 12.5);
        QCOMPARE(state["width"].get<double>(), 400.0);
        QCOMPARE(state["height"].get<double>(), height);
        QCOMPARE(state["satellite"].get<bool>(), false);
        QCOMPARE(state["darkMode"].get<bool>(), true);
    }

    void scriptAddressAndPage()
    {
        // Without encoding, this key would split into key=k and a separate y=1, and the list of
        // names below would gain an entry.
        const QUrl url = googleMapScriptUrl(scriptHost, QStringLiteral("k&y=1"));
        QCOMPARE(url.host(), scriptHost.host());
        QCOMPARE(url.path(), QStringLiteral("/maps/api/js"));
        const QUrlQuery query(url);
        QStringList keys;
        for (const auto& [key, value] : query.queryItems())
            keys.append(key);
        QCOMPARE(keys, (QStringList{"key", "callback", "loading", "v", "language", "region"}));
        // Full decoding is asked for because the default form may leave an encoded ampersand as
        // %26.
        QCOMPARE(query.queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded), QStringLiteral("k&y=1"));
        QCOMPARE(query.queryItemValue(QStringLiteral("callback")), QStringLiteral("vantorelInitGoogleMap"));
        QCOMPARE(query.queryItemValue(QStringLiteral("region")), QStringLiteral("AU"));

        // The query plays no part in the match, but host and path must both agree; a longer path
        // such as /maps/api/js/x is refused.
        QVERIFY(isGoogleMapScript(url, scriptHost));
        QVERIFY(!isGoogleMapScript(QUrl(QStringLiteral("https://maps.script.test/maps/api/js/x")), scriptHost));
        QVERIFY(!isGoogleMapScript(QUrl(QStringLiteral("https://other.test/maps/api/js")), scriptHost));

        // Camera text cannot close the inline script; the address is attribute-escaped.
        const QString html =
            googleMapLayerHtml(QStringLiteral("k\"&"), QStringLiteral("{\"x\":\"</script><b>&\"}"), scriptHost);
        QVERIFY(!html.contains(QLatin1String("</script><b>")));
        QVERIFY(html.contains(QLatin1String("\\u003c/script\\u003e\\u003cb\\u003e\\u0026")));
        // Two escapes apply in turn: the quote and ampersand of the key become %22 and %26 in the
        // address, then the ampersand between parameters becomes &amp; in the attribute.
        QVERIFY(html.contains(QLatin1String("src=\"https://maps.script.test/maps/api/js?key=k%22%26&amp;callback=")));
    }

    void blankKeyFailsOnceAfterTheFrameWithoutAPage_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces") << QStringLiteral("   ");
    }

    // The fixture's constructor has already settled the failure. The later camera and style
    // changes would each be a chance to try again, and must neither report a second failure nor
    // make a page.
    void blankKeyFailsOnceAfterTheFrameWithoutAPage()
    {
        QFETCH(QString, key);
        Fixture f(key);
        QVERIFY(f.pages.isEmpty());
        QCOMPARE(f.failed->count(), 1);
        f.map.moveTo(-27.5, 153.1, 13);
        f.layer.setDarkMode(true);
        testing::settlePostedWork();
        QCOMPARE(f.failed->count(), 1);
        QVERIFY(f.pages.isEmpty());
        QCOMPARE(f.ready->count(), 0);
    }

    void pageLoadsAsTheMapPageWithTheCamera()
    {
        Fixture f;
        QCOMPARE(f.pages.size(), 1);
        QCOMPARE(f.page()->loads.size(), 1);
        // The base address is the origin with /map/ added.
        QCOMPARE(f.page()->loads.first().second, QUrl(QStringLiteral("https://platform.test/map/")));
        QVERIFY(f.page()->loads.first().first.contains(QLatin1String("key=browser-key")));
        QCOMPARE(f.failed->count(), 0);
        QVERIFY(f.page()->scripts.isEmpty()); // nothing is sent before readiness
    }

    void aViewThatCannotBeMadeFailsTheLayer()
    {
        FakeClock clock;
        MapView map;
        map.setSize(QSizeF(400, 300));
        GoogleMapLayer layer;
        layer.setSize(QSizeF(400, 300));
        layer.setClock(clock);
        // The return type is spelled out because a lambda that merely throws would be deduced to
        // return void. The layer has to catch the exception, report it as a failure and keep no
        // page.
        layer.setPageFactory(
            [](QQuickItem&) -> std::unique_ptr<GoogleMapPage> { throw std::runtime_error("no web engine here"); });
        QSignalSpy failed(&layer, &GoogleMapLayer::failed);
        layer.setOrigin(platform);
        layer.setApiKey(QStringLiteral("browser-key"));
        layer.setMap(&map);
        testing::settlePostedWork();
        QCOMPARE(failed.count(), 1);
        QVERIFY(!layer.page());
    }

    // Repeats of either signal are swallowed, but readiness does not rule out a later failure: a
    // page that was ready can still fail once.
    void readinessThenFailureEachReportedOnce()
    {
        Fixture f;
        f.pageCalls(GoogleMapLayer::readyHandler);
        f.pageCalls(GoogleMapLayer::readyHandler);
        QCOMPARE(f.ready->count(), 1);
        f.pageCalls(GoogleMapLayer::failureHandler);
        f.pageCalls(GoogleMapLayer::failureHandler);
        QCOMPARE(f.failed->count(), 1);
        // A handler of another name is not the page's to call.
        f.pageCalls("vantorelSomethingElse");
        QCOMPARE(f.ready->count(), 1);
        QCOMPARE(f.failed->count(), 1);
    }

    void readinessLimitIsTwentyFiveSeconds()
    {
        Fixture f;
        f.clock.advance(std::chrono::milliseconds(24999));
        testing::settlePostedWork();
        QCOMPARE(f.failed->count(), 0);
        // This brings the total to exactly 25,000 ms, so the limit is inclusive.
        f.clock.advance(std::chrono::milliseconds(1));
        testing::settlePostedWork();
        QCOMPARE(f.failed->count(), 1);
        // A readiness call that comes after the limit is ignored. The call is made through the
        // page, so this also relies on the layer keeping its page after the failure.
        f.pageCalls(GoogleMapLayer::readyHandler);
        QCOMPARE(f.ready->count(), 0);
        QVERIFY(!f.layer.isReady());
    }

    void readinessStopsTheLimit()
    {
        Fixture f;
        f.pageCalls(GoogleMapLayer::readyHandler);
        f.clock.advance(std::chrono::milliseconds(60000));
        testing::settlePostedWork();
        QCOMPARE(f.failed->count(), 0);
    }

    void onlyThePageAndTheScriptFailTheLayer_data()
    {
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<bool>("fails");
        QTest::newRow("the page") << QUrl(QStringLiteral("https://platform.test/map/")) << true << true;
        QTest::newRow("the script") << QUrl(QStringLiteral("https://maps.script.test/maps/api/js?key=browser-key"))
                                    << false << true;
        // This shares the script's host but not its path, so a match on the host alone would
        // wrongly fail the layer.
        QTest::newRow("a tile") << QUrl(QStringLiteral("https://maps.script.test/maps/vt?x=1")) << false << false;
        QTest::newRow("an image") << QUrl(QStringLiteral("https://platform.test/static/a.png")) << false << false;
    }

    void onlyThePageAndTheScriptFailTheLayer()
    {
        QFETCH(QUrl, url);
        QFETCH(bool, mainFrame);
        QFETCH(bool, fails);
        Fixture f;
        emit f.page()->loadFailed(url, mainFrame);
        testing::settlePostedWork();
        QCOMPARE(f.failed->count(), fails ? 1 : 0);
    }

    void processEndFails()
    {
        Fixture f;
        f.pageCalls(GoogleMapLayer::readyHandler);
        emit f.page()->processEnded();
        testing::settlePostedWork();
        QCOMPARE(f.failed->count(), 1);
    }

    void styleChangesKeepThePageAndANewKeyMakesANewOne()
    {
        Fixture f;
        f.pageCalls(GoogleMapLayer::readyHandler);
        // The camera call sent at readiness must be answered first, since the layer sends nothing
        // more while one is waiting.
        f.page()->answer(true);
        f.layer.setSatellite(true);
        f.layer.setDarkMode(true);
        f.layer.setBottomInset(40);
        testing::settlePostedWork();
        QCOMPARE(f.pages.size(), 1);
        QVERIFY(f.page()->scripts.last().contains(QLatin1String("\"satellite\":true,\"darkMode\":true")));

        QPointer<ScriptedPage> old = f.page();
        const int generation = f.layer.generation();
        // The key is part of the loaded HTML, so a new one needs a new page. Readiness and the
        // sent camera belong to the old page and must be cleared with it, or the new page would
        // never be given its camera.
        f.layer.setApiKey(QStringLiteral("another-key"));
        testing::settlePostedWork();
        QCOMPARE(f.pages.size(), 2);
        QVERIFY(old.isNull());
        QVERIFY(f.layer.generation() > generation);
        QVERIFY(!f.layer.isReady());
        QVERIFY(!f.layer.sentCamera());
        QVERIFY(f.page()->loads.first().first.contains(QLatin1String("key=another-key")));
    }

    void aNewPageGetsAReadinessLimitOfItsOwn()
    {
        Fixture f;
        QPointer<ScriptedPage> first = f.page();
        f.clock.advance(std::chrono::milliseconds(20000));
        testing::settlePostedWork();
        f.layer.setOrigin(QUrl(QStringLiteral("https://platform-b.test")));
        // Nothing has been settled since setOrigin, so the replacement happens within that call.
        QVERIFY(first.isNull());
        QCOMPARE(f.pages.size(), 2);
        QCOMPARE(f.page()->loads.first().second, QUrl(QStringLiteral("https://platform-b.test/map/")));
        // The first page's limit would have run out here.
        f.clock.advance(std::chrono::milliseconds(10000));
        testing::settlePostedWork();
        QCOMPARE(f.failed->count(), 0);
        // The clock now stands at 45 s. The second page was made at 20 s, so its own 25 s end
        // here.
        f.clock.advance(std::chrono::milliseconds(15000));
        testing::settlePostedWork();
        QCOMPARE(f.failed->count(), 1);
    }

    void aCameraCallOfAReplacedPageIsNotRecorded()
    {
        Fixture f;
        f.pageCalls(GoogleMapLayer::readyHandler);
        QCOMPARE(f.page()->waiting(), 1);
        // The page goes while its camera call waits: its answer (false) is no failure of the next.
        f.layer.setApiKey(QStringLiteral("another-key"));
        testing::settlePostedWork();
        QCOMPARE(f.failed->count(), 0);
        QVERIFY(!f.layer.sentCamera());
        f.pageCalls(GoogleMapLayer::readyHandler);
        // The spy counts over both pages: each reported its readiness once.
        QCOMPARE(f.ready->count(), 2);
        QCOMPARE(f.page()->scripts.size(), 1);
    }

    void cameraFlushSendsTheNewestStateOnce()
    {
        Fixture f;
        f.pageCalls(GoogleMapLayer::readyHandler);
        QCOMPARE(f.page()->scripts.size(), 1);
        QCOMPARE(f.page()->scripts.first(),
                 cameraCall(googleMapCameraState(f.map.camera().withViewport(QSizeF(400, 300)), false, false, 0)));

        // Moves made while the page evaluates are coalesced into one call with the newest camera.
        f.map.moveTo(-27.48, 153.03, 12.2);
        f.map.moveTo(-27.49, 153.04, 12.4);
        f.map.moveTo(-27.50, 153.05, 12.6);
        testing::settlePostedWork();
        // One evaluation is still unanswered, so three moves have added no script.
        QCOMPARE(f.page()->scripts.size(), 1);
        // The answer frees the layer to send again. It sends the state as it is now, at zoom 12.6,
        // and the ones at 12.2 and 12.4 are never sent.
        f.page()->answer(true);
        QCOMPARE(f.page()->scripts.size(), 2);
        const QString newest = googleMapCameraState(f.map.camera().withViewport(QSizeF(400, 300)), false, false, 0);
        QCOMPARE(f.page()->scripts.last(), cameraCall(newest));
        f.page()->answer(true);
        // The state is recorded once the page has answered true, and it is the bare state text,
        // without the surrounding call. A repeated camera is recognised by comparing with it.
        QCOMPARE(f.layer.sentCamera(), std::optional<QString>(newest));

        // The same camera again is not sent twice.
        f.map.moveTo(-27.50, 153.05, 12.6);
        testing::settlePostedWork();
        QCOMPARE(f.page()->scripts.size(), 2);
        QCOMPARE(f.failed->count(), 0);
    }

    void aFailedCameraCallFailsTheLayer()
    {
        Fixture f;
        f.pageCalls(GoogleMapLayer::readyHandler);
        f.page()->answer(false);
        QCOMPARE(f.failed->count(), 1);
        // After a failure the layer is finished with this page, so a move must not start another
        // evaluation.
        f.map.moveTo(-27.6, 153.2, 10);
        testing::settlePostedWork();
        QCOMPARE(f.page()->scripts.size(), 1);
        QCOMPARE(f.page()->waiting(), 0);
    }
};

// The test class is local to this source file, so a runner obtains it through this function as a
// plain QObject and owns the result.
std::unique_ptr<QObject> makeGoogleMapLayerTest()
{
    return std::make_unique<GoogleMapLayerTest>();
}

} // namespace vantorel

#include "test_google_map_layer.moc"
