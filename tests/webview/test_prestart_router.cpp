/*
 * Tests two units against fakes: the router that turns pre-start links into an opened screen or a
 * page load, and the lifecycle that starts and stops the scanner camera. Harness records what the
 * router's callbacks are asked to do, and its Gate can hold the opener half way so that a test may
 * offer or dispose in between. A link is opened only after sessionReady(); until then the latest
 * offer waits.
 */
#include "webview_test_registry.h"

#include "desktop/task_wait.h"
#include "webview/prestart_navigation_router.h"
#include "webview/scanner_camera_lifecycle.h"

#include <QTest>
#include <QUrlQuery>

#include <coroutine>
#include <stdexcept>

namespace vantorel {

namespace {

// Pre-start links of this fixture: https://fleet.example.test/prestart/<code>/
std::optional<PrestartLinkKey> readLink(const QUrl& url)
{
    // Skipping empty parts ignores the outer slashes: "/prestart/A/" gives "prestart" and "A",
    // while "/fleet/" gives a single part and is no pre-start link.
    const QStringList parts = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() != 2 || parts[0] != QLatin1String("prestart"))
        return std::nullopt;
    return PrestartLinkKey{parts[1], std::nullopt, std::nullopt, false};
}

QUrl link(const QString& code)
{
    return QUrl(QStringLiteral("https://fleet.example.test/prestart/") + code + QLatin1Char('/'));
}

// Where a held opener waits until the test releases it.
struct Gate
{
    std::coroutine_handle<> waiting;
};

// Always suspends and leaves the handle in the gate. Nothing continues until the test calls
// resume(), which then runs the rest of the opener on the test's own stack.
struct GateAwaiter
{
    Gate* gate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) noexcept { gate->waiting = h; }
    void await_resume() const noexcept { }
};

// Its callbacks capture this, so a Harness has to outlive the router it makes; tests declare it
// first.
struct Harness
{
    QList<QUrl> opened;
    QList<QUrl> loaded;
    int restored = 0;
    bool answer = true;
    bool fail = false;
    Gate gate;
    bool hold = false;

    std::unique_ptr<PrestartNavigationRouter> make(bool withOpener = true)
    {
        PrestartNavigationRouter::Opener opener;
        if (withOpener)
            opener = [this](const QUrl& url) -> QCoro::Task<bool> {
                // Logged before the hold, so a suspended open already counts. The url is a
                // reference and is not touched after the suspension, when its target may be gone.
                opened.append(url);
                // A lambda coroutine reads its captures through the lambda object, not from its
                // own frame, so the stored lambda must still exist at resume(). Tests keep the
                // router, even a disposed one, until then.
                if (hold)
                    co_await GateAwaiter{&gate};
                if (fail)
                    throw std::runtime_error("no pre-start screen");
                co_return answer;
            };
        return std::make_unique<PrestartNavigationRouter>(
            readLink, opener,
            [this](const QUrl& url, bool) -> QCoro::Task<> {
                loaded.append(url);
                co_return;
            },
            [this]() -> QCoro::Task<> {
                ++restored;
                co_return;
            });
    }
};

class FakeCamera : public ScannerCamera
{
public:
    bool initialised = true;
    bool refused = false;
    bool throws = false;
    int starts = 0;
    int stops = 0;
    bool isInitialised() const override { return initialised; }
    bool permissionRefused() const override { return refused; }
    void start() override
    {
        // Counted before the throw, so failed attempts show up too.
        ++starts;
        if (throws)
            throw std::runtime_error("camera busy");
    }
    void stop() override
    {
        ++stops;
        if (throws)
            throw std::runtime_error("camera busy");
    }
};

} // namespace

class PrestartRouterTest : public QObject
{
    Q_OBJECT

private slots:
    void offersBeforeReadyKeepOnlyTheLast()
    {
        Harness h;
        auto router = h.make();
        QVERIFY(router->offer(link("A")));
        QVERIFY(router->offer(link("B")));
        QVERIFY(router->offer(link("C")));
        QVERIFY(h.opened.isEmpty());
        router->sessionReady();
        QCoreApplication::processEvents();
        QCOMPARE(h.opened, QList<QUrl>{link("C")});
        QCOMPARE(h.restored, 1);
    }

    void sameLinkWhileOpeningIsSwallowed()
    {
        Harness h;
        h.hold = true;
        auto router = h.make();
        router->sessionReady();
        QVERIFY(router->offer(link("A")));
        QCOMPARE(h.opened.size(), 1);
        // The repeat is accepted, yet no second open begins while the first is suspended.
        QVERIFY(router->offer(link("A")));
        QVERIFY(h.gate.waiting);
        h.gate.waiting.resume();
        QCoreApplication::processEvents();
        QCOMPARE(h.opened.size(), 1);
        QVERIFY(h.loaded.isEmpty());
    }

    void declinedOrFailingOpenerLoadsInPage_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("opener answers false") << false;
        QTest::newRow("opener fails") << true;
    }
    void declinedOrFailingOpenerLoadsInPage()
    {
        QFETCH(bool, fail);
        Harness h;
        h.answer = false;
        // In the failing row the opener throws before it can return its answer. Both rows must end
        // the same way: the link loaded in the page, and one restore.
        h.fail = fail;
        auto router = h.make();
        router->sessionReady();
        QVERIFY(router->offer(link("A")));
        QCoreApplication::processEvents();
        QCOMPARE(h.loaded, QList<QUrl>{link("A")});
        QCOMPARE(h.restored, 1);
    }

    void refusesAfterDisposeAndWithoutOpener()
    {
        Harness h;
        auto router = h.make();
        router->dispose();
        QVERIFY(!router->offer(link("A")));
        auto isolated = h.make(false);
        QVERIFY(!isolated->accepts(link("A")));
        QVERIFY(!isolated->offer(link("A")));
        QVERIFY(!h.make()->offer(QUrl(QStringLiteral("https://fleet.example.test/fleet/"))));
    }

    void disposeDuringOpenStopsFallback()
    {
        Harness h;
        h.hold = true;
        h.answer = false;
        auto router = h.make();
        router->sessionReady();
        router->offer(link("A"));
        // Disposed while the opener is suspended. Its answer of false would otherwise load the
        // link in the page; after dispose() neither the load nor the restore may happen.
        router->dispose();
        QVERIFY(h.gate.waiting);
        h.gate.waiting.resume();
        QCoreApplication::processEvents();
        QVERIFY(h.loaded.isEmpty());
        QCOMPARE(h.restored, 0);
    }

    void keyJoinsParts()
    {
        QCOMPARE((PrestartLinkKey{QStringLiteral("S1"), std::nullopt, QStringLiteral("7"), true}.text()),
                 QStringLiteral("S1|null|7|true"));
    }

    // Without setManual(false) the lifecycle stays in manual entry, so a return to the foreground
    // must not start the camera, although it is initialised and permitted.
    void scannerManualEntryNeverStartsCamera()
    {
        ScannerCameraLifecycle lifecycle;
        FakeCamera camera;
        lifecycle.setCamera(&camera);
        lifecycle.appLifecycleChanged(false);
        lifecycle.appLifecycleChanged(true);
        QCOMPARE(camera.starts, 0);
        QVERIFY(lifecycle.isForeground());
    }

    void scannerCameraFollowsLifecycle_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("starts");
        QTest::newRow("wanted again on return") << false << false << 1;
        QTest::newRow("refused permission is not retried") << true << false << 0;
        QTest::newRow("accepted code keeps it off") << false << true << 0;
    }
    void scannerCameraFollowsLifecycle()
    {
        QFETCH(bool, refused);
        QFETCH(bool, accepted);
        QFETCH(int, starts);
        ScannerCameraLifecycle lifecycle;
        FakeCamera camera;
        camera.refused = refused;
        lifecycle.setCamera(&camera);
        lifecycle.setManual(false);
        if (accepted)
            lifecycle.markAccepted();
        lifecycle.appLifecycleChanged(false);
        QVERIFY(camera.stops >= 1);
        lifecycle.appLifecycleChanged(true);
        // Counts starts over the whole sequence, setManual(false) included: 1 in the first row,
        // and 0 once permission is refused or a code is accepted.
        QCOMPARE(camera.starts, starts);
    }

    void scannerSurvivesCameraFailures()
    {
        ScannerCameraLifecycle lifecycle;
        FakeCamera camera;
        camera.throws = true;
        lifecycle.setCamera(&camera);
        lifecycle.setManual(false);
        lifecycle.appLifecycleChanged(false);
        lifecycle.appLifecycleChanged(true);
        // The camera throws from both stop() and start(), and neither exception may escape the
        // lifecycle. A count of 1 shows that the start was tried and not repeated.
        QCOMPARE(camera.starts, 1);
        lifecycle.setManual(true);
        QVERIFY(!lifecycle.wantsCamera());
    }
};

static testing::RegisterWebviewTest<PrestartRouterTest> registerRouter;

} // namespace vantorel

#include "test_prestart_router.moc"
