// The native pre-start tab's state against the simulator over real TLS: the record through the
// web workspace's session, the failure sentences, the account checks, the expired sign-in told
// once, overlapping loads, and images that end the page's access.
#include "prestart_live_screens_tests.h"

#include "live_map/sim_harness.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"
#include "support/wait_until.h"

#include "boot/host/native_prestart_tab_client.h"
#include "config.h"
#include "live_map/client/live_map_api.h"
#include "prestart_screens/answers/native_prestart_workspace.h"

#include <QTest>

#include <memory>

namespace vantorel {

using testing::SessionHolder;
using testing::SimulatorFixture;
using testing::waitUntil;

namespace {

// Checks what the workspace state exposes (record, answers, media reader, failure text) after
// loads, refusals, image reads and disposal. A test builds a Host, turns it into inputs with
// inputsFor, calls start() and waits with settled() before it looks at the state. The simulator is
// shared by the tests, so init clears faults and moves to a new pre-start id, and request counts
// are compared with a value taken just before the step under test. Overlap is made by delaying the
// record endpoint and waiting until the request has arrived.
const QString workspaceRecordPath = QStringLiteral("/map-view/native-prestart/");

// Each test reads a pre-start of its own: the simulator keeps an ended access for good.
int workspacePrestartId = 200;

// The address a page reads an image with, query included. The id is read from workspacePrestartId
// at call time, so a path belongs to the current test only.
QString workspacePhotoPath(const QString& asset, int photo)
{
    return QStringLiteral("/map-view/native-prestart/%1/photos/%2/?asset_id=%3").arg(workspacePrestartId).arg(photo).arg(asset);
}

// The same address without the query, which is how a fault is set on one photo. With id 201 and
// photo 9 it gives /map-view/native-prestart/201/photos/9/.
QString workspacePhotoRoute(int photo)
{
    return QStringLiteral("/map-view/native-prestart/%1/photos/%2/").arg(workspacePrestartId).arg(photo);
}

// What an image read ended with: empty for bytes.
QString workspaceReadOutcome(PrestartMediaReader& reader, const QString& path)
{
    // The marker must differ from the empty string, which stands for success. It is also what the
    // caller gets when the read has not ended within the wait.
    QString outcome = QStringLiteral("pending");
    // The lambda captures nothing and takes all it needs as parameters, because a coroutine keeps
    // its parameters in its frame but not the captures of its closure. The two pointers must still
    // outlive the read.
    auto read = [](PrestartMediaReader* r, QString p, QString* out) -> QCoro::Task<> {
        try {
            auto reading = r->read(p);
            co_await reading;
            *out = QString();
        } catch (const LiveMapException& error) {
            *out = error.message();
        } catch (const std::exception& error) {
            *out = QString::fromUtf8(error.what());
        }
    };
    // A QCoro task starts running when called, so the request is already under way when the wait
    // begins.
    auto running = read(&reader, path, &outcome);
    waitUntil([&] { return outcome != QLatin1String("pending"); }, 20000);
    return outcome;
}

} // namespace

// One simulator serves the whole class, while each test signs in again and builds its own state.
class TestPrestartWorkspace : public QObject
{
    Q_OBJECT
    SimulatorFixture m_sim;

    /// A signed-in web workspace: its session, the map host the router hands a pre-start tab,
    /// and the clients it made.
    struct Host
    {
        // The reader handed to the map and to the clients looks at this holder when asked, so a
        // test can take the session away later by emptying value.
        SessionHolder cookie;
        WebWorkspaceMapHost map;
        // How often the state reported an expired sign-in, and below it how many clients it asked
        // for. A load asks for one client, so made also counts loads.
        int expired = 0;
        int made = 0;
        // Guarded pointers, since the clients belong to whoever called createApi. An entry turns
        // null once its client is deleted.
        QList<QPointer<LiveMapApi>> clients;

        // The callbacks set here capture this, so a Host has to stay where it was built and
        // outlive the state that uses it.
        Host(SimulatorFixture& sim, const QString& username)
        {
            cookie.value = testing::signInOverHttp(sim, username).sessionId;
            map.createApi = [this, origin = QUrl(sim.origin())](std::optional<QString>) {
                ++made;
                auto client = std::make_unique<LiveMapApi>(origin, cookie.reader());
                // Noted before the return, which gives the ownership away and leaves the local
                // pointer empty.
                clients.append(client.get());
                return client;
            };
            map.readSession = cookie.reader();
            map.onSessionExpired = [this] { ++expired; };
        }
    };

    QString assetOfFirstClient() { return QString::number(m_sim.control().assetIdsOfClient(1).at(0)); }

    // Builds the inputs through the tab client's own conversion, so the tests cover that step as
    // well as the state. The ids travel as strings.
    NativePrestartWorkspaceInputs inputsFor(Host& host, const QString& asset)
    {
        return LiveMapPrestartTabClient::inputsFor(
            host.map, NativePrestartTabRequest(QString::number(workspacePrestartId), asset, QStringLiteral("Excavator"), QStringLiteral("1")));
    }

    // True once loading has ended, whether with a record or a failure, and false after 20 seconds.
    // Callers therefore check failure() and record() themselves.
    static bool settled(const NativePrestartWorkspaceState& state)
    {
        return waitUntil([&] { return !state.loading(); }, 20000);
    }

public:
    TestPrestartWorkspace() { m_sim.useAsAppPlatform(); }
    ~TestPrestartWorkspace() override { VantorelConfig::overrideForTesting(std::nullopt, std::nullopt); }

private slots:
    // Qt Test calls this before each test function and before each data row, so the four
    // refused-status rows read four different pre-starts.
    void init()
    {
        m_sim.control().clearFaults();
        ++workspacePrestartId;
    }

    void theRecordShowsWithItsImages()
    {
        Host host(m_sim, QStringLiteral("dispatch"));
        const QString asset = assetOfFirstClient();
        NativePrestartWorkspaceState state(inputsFor(host, asset));
        state.start();
        QVERIFY(settled(state));
        QCOMPARE(state.failure(), QString());
        QVERIFY(state.record());
        QCOMPARE((*state.record())["id"].get<qint64>(), qint64(workspacePrestartId));
        QVERIFY(state.answers());
        QVERIFY(state.mediaReader());
        // The answers must read their images through the very reader the state watches, or a
        // missing photo in them would not reach the state.
        QCOMPARE(state.answers()->mediaReader(), state.mediaReader());
        QVERIFY(state.answers()->refreshable());
        QVERIFY(!state.closable());
        QCOMPARE(workspaceReadOutcome(*state.mediaReader(), workspacePhotoPath(asset, 10)), QString());
        QCOMPARE(state.failure(), QString());
    }

    // 403 has a sentence of its own, while 404, 405 and 501 share the one about an update.
    void aRefusedRecordSaysWhy_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("sentence");
        const QString update = native_prestart_workspace_text::needsUpdate.toString();
        QTest::newRow("403") << 403 << native_prestart_workspace_text::noAccess.toString();
        QTest::newRow("404") << 404 << update;
        QTest::newRow("405") << 405 << update;
        QTest::newRow("501") << 501 << update;
    }
    void aRefusedRecordSaysWhy()
    {
        QFETCH(int, status);
        QFETCH(QString, sentence);
        Host host(m_sim, QStringLiteral("dispatch"));
        // Without a count the fault answers a single request. The retry further down relies on
        // this, as it succeeds with no call to clearFaults.
        m_sim.control().failEndpoint(workspaceRecordPath, status);
        NativePrestartWorkspaceState state(inputsFor(host, assetOfFirstClient()));
        state.start();
        QVERIFY(settled(state));
        QCOMPARE(state.failure(), sentence);
        QCOMPARE(state.shownFailure(), sentence);
        QVERIFY(!state.record());
        QVERIFY(!state.answers());
        // A refusal is not an expired sign-in, so the host must not be told of one.
        QCOMPARE(host.expired, 0);

        // Retry reads again, and the record shows.
        state.load();
        QVERIFY(settled(state));
        QCOMPARE(state.failure(), QString());
        QVERIFY(state.record());
    }

    void anAccountOfAnotherOriginIsRefused()
    {
        Host host(m_sim, QStringLiteral("dispatch"));
        NativePrestartWorkspaceInputs inputs = inputsFor(host, assetOfFirstClient());
        // The user id is the real one, so the origin is the only thing that differs and the
        // refusal must come from it.
        const qint64 user = m_sim.account(QStringLiteral("dispatch")).websiteUserId;
        inputs.verifyAccount = [user]() -> QCoro::Task<NativePrestartAccount> {
            co_return NativePrestartAccount{QUrl(QStringLiteral("https://other.example")), user};
        };
        const int before = m_sim.control().requestCount(workspaceRecordPath);
        NativePrestartWorkspaceState state(std::move(inputs));
        state.start();
        QVERIFY(settled(state));
        QCOMPARE(state.failure(), native_prestart_workspace_text::otherAccount.toString());
        // An unchanged count shows that the account is checked before the record is asked for.
        QCOMPARE(m_sim.control().requestCount(workspaceRecordPath), before);
    }

    // The expired sign-in is told to the host once for the page, however often Retry fails.
    void anEmptySessionIsToldOnce()
    {
        Host host(m_sim, QStringLiteral("dispatch"));
        // Emptied after the host was built, so sign-in succeeded and only the later reads find no
        // session.
        host.cookie.value = QString();
        NativePrestartWorkspaceState state(inputsFor(host, assetOfFirstClient()));
        state.start();
        QVERIFY(settled(state));
        const QString sentence = state.failure();
        QVERIFY(!sentence.isEmpty());
        QVERIFY(state.sessionExpiryReported());
        QCOMPARE(host.expired, 1);
        for (int retry = 0; retry < 2; ++retry) {
            state.load();
            QVERIFY(settled(state));
            QCOMPARE(state.failure(), sentence);
        }
        // One client for start() and one for each of the two retries gives three, so every retry
        // was a real load and yet the host heard once.
        QCOMPARE(host.made, 3);
        QCOMPARE(host.expired, 1);
    }

    // Retry while a load waits on the record: the first one's client closes and its end changes
    // nothing.
    void retryWhileLoadingDropsTheFirst()
    {
        Host host(m_sim, QStringLiteral("dispatch"));
        m_sim.control().delayEndpoint(workspaceRecordPath, 1500);
        const int before = m_sim.control().requestCount(workspaceRecordPath);
        NativePrestartWorkspaceState state(inputsFor(host, assetOfFirstClient()));
        state.start();
        // Waits until the first request has reached the simulator. Calling load() earlier could
        // replace a load that had not sent anything yet.
        QVERIFY(waitUntil([&] { return m_sim.control().requestCount(workspaceRecordPath) == before + 1; }, 20000));
        QPointer<LiveMapApi> first = host.clients.value(0);
        state.load();
        // Deleted or closed are both fine here. A client that is still open would mean the first
        // load goes on.
        QVERIFY(!first || first->isClosed());
        QVERIFY(settled(state));
        QVERIFY(state.record());
        // The first load's end, a failure of its closed client, would come after the second's.
        QTest::qWait(1800);
        QCOMPARE(state.failure(), QString());
        QVERIFY(state.record());
        // The generation rises by one per load: start() makes it 1 and load() makes it 2.
        QCOMPARE(state.generation(), 2);
    }

    // A photo that answers 404 fails alone while the record still reads; once the record
    // answers 403, the whole page says access ended.
    void aMissingPhotoReadsTheRecordAgain()
    {
        Host host(m_sim, QStringLiteral("dispatch"));
        const QString asset = assetOfFirstClient();
        NativePrestartWorkspaceState state(inputsFor(host, asset));
        state.start();
        QVERIFY(settled(state));
        QVERIFY(state.record());
        QVERIFY(state.mediaReader());

        m_sim.control().failEndpoint(workspacePhotoRoute(9), 404);
        const int before = m_sim.control().requestCount(workspaceRecordPath);
        QVERIFY(!workspaceReadOutcome(*state.mediaReader(), workspacePhotoPath(asset, 9)).isEmpty());
        // The failed photo causes exactly one new record request. Photo requests are not part of
        // this count.
        QVERIFY(waitUntil([&] { return m_sim.control().requestCount(workspaceRecordPath) == before + 1; }, 20000));
        // The count rises when the request arrives, so the state needs a moment more to take in
        // the answer.
        QTest::qWait(200);
        QCOMPARE(state.failure(), QString());
        QVERIFY(state.record());

        m_sim.control().endNativePrestartAccess(workspacePrestartId);
        // No fault is set on photo 10. It fails because access to the pre-start has ended, and
        // that failure sets off the re-read that brings the 403.
        QVERIFY(!workspaceReadOutcome(*state.mediaReader(), workspacePhotoPath(asset, 10)).isEmpty());
        QVERIFY(waitUntil([&] { return !state.failure().isEmpty(); }, 20000));
        QCOMPARE(state.failure(), native_prestart_workspace_text::noAccess.toString());
        // Losing access takes away what was already shown, not only later reads.
        QVERIFY(!state.record());
        QVERIFY(!state.answers());
    }

    // Two photos missing at once ask for one re-read of the record between them.
    void missingPhotosShareOneReRead()
    {
        Host host(m_sim, QStringLiteral("dispatch"));
        const QString asset = assetOfFirstClient();
        NativePrestartWorkspaceState state(inputsFor(host, asset));
        state.start();
        QVERIFY(settled(state));
        QVERIFY(state.mediaReader());
        m_sim.control().failEndpoint(workspacePhotoRoute(9), 404);
        m_sim.control().failEndpoint(workspacePhotoRoute(10), 404);
        // Holds the re-read open for 500 ms, so that the second photo fails while the first one's
        // re-read is still waiting.
        m_sim.control().delayEndpoint(workspaceRecordPath, 500);
        const int before = m_sim.control().requestCount(workspaceRecordPath);
        QString first = QStringLiteral("pending");
        QString second = QStringLiteral("pending");
        // workspaceReadOutcome waits for its read to end, so two calls of it could not overlap.
        // Here both reads are started before the wait.
        auto read = [](PrestartMediaReader* r, QString p, QString* out) -> QCoro::Task<> {
            try {
                auto reading = r->read(p);
                co_await reading;
                *out = QString();
            } catch (const std::exception&) {
                *out = QStringLiteral("failed");
            }
        };
        auto one = read(state.mediaReader(), workspacePhotoPath(asset, 9), &first);
        auto two = read(state.mediaReader(), workspacePhotoPath(asset, 10), &second);
        QVERIFY(waitUntil([&] { return first != QLatin1String("pending") && second != QLatin1String("pending"); }, 20000));
        QCOMPARE(first, QStringLiteral("failed"));
        QCOMPARE(second, QStringLiteral("failed"));
        // Longer than the 500 ms delay, so the shared re-read has ended and a second one, had it
        // been asked for, would be in the count.
        QTest::qWait(800);
        QCOMPARE(m_sim.control().requestCount(workspaceRecordPath), before + 1);
        QCOMPARE(state.failure(), QString());
    }

    // A load or image that ends after the page went changes nothing.
    void disposalStopsTheLoad()
    {
        Host host(m_sim, QStringLiteral("dispatch"));
        m_sim.control().delayEndpoint(workspaceRecordPath, 800);
        const int before = m_sim.control().requestCount(workspaceRecordPath);
        NativePrestartWorkspaceState state(inputsFor(host, assetOfFirstClient()));
        state.start();
        QVERIFY(waitUntil([&] { return m_sim.control().requestCount(workspaceRecordPath) == before + 1; }, 20000));
        state.dispose();
        // dispose() must close the client at once, and the client must still exist at this point
        // to be asked.
        QVERIFY(host.clients.value(0) && host.clients.value(0)->isClosed());
        QTest::qWait(1200);
        // Still loading after 1200 ms although the answer was due at 800 ms: the late end wrote
        // nothing into the disposed state, not even that the load was over.
        QVERIFY(state.loading());
        QCOMPARE(state.failure(), QString());
        QVERIFY(!state.record());
    }
};

// The class is defined in this .cpp alone, so main creates it through this function.
std::unique_ptr<QObject> makePrestartWorkspaceTest()
{
    return std::make_unique<TestPrestartWorkspace>();
}

} // namespace vantorel

#include "test_prestart_workspace.moc"
