/*
 * Checks how a place on a trip gets its address, using a simulated platform whose reverse lookups
 * can be counted. init() makes a fresh fixture and client for each test, and repository() builds
 * the object under test from them. The repository is handed the client's api and session, so each
 * test keeps it in a local that ends before cleanup() drops the client.
 */
#include "history_trips_tests.h"

#include "live_map/client/live_map_exception.h"
#include "live_map/history/history_trip_locations.h"
#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"
#include "sim/platform_simulator.h"

#include <QTest>

namespace vantorel {

using namespace testing;

namespace {

const QString reverse = QString::fromLatin1(asset_activity_locations::reversePath);

AssetActivityLocation atLocationRepository(double latitude, double longitude, std::optional<QString> address = {})
{
    return {QStringLiteral("Start"), std::move(address), latitude, longitude, false};
}

} // namespace

class HistoryTripLocationRepositoryTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_fixture;
    // Built from the fixture, so it is declared after it: members are destroyed in reverse order,
    // and cleanup() follows the same order.
    std::unique_ptr<SimClient> m_client;
    bool m_active = true;

    std::unique_ptr<HistoryTripLocationRepository> repository()
    {
        AssetActivityLocationOptions options;
        options.service = QUrl(m_fixture->origin());
        // The lambda reads m_active when it is called, so a test can hide the trips after the
        // repository exists.
        return std::make_unique<HistoryTripLocationRepository>(*m_client->api, m_client->session.reader(),
                                                               [this] { return m_active; }, options);
    }

    int lookups() { return m_fixture->control().requestCount(reverse); }

private slots:
    void init()
    {
        m_fixture = std::make_unique<SimulatorFixture>();
        m_fixture->useAsAppPlatform();
        m_client = std::make_unique<SimClient>(*m_fixture, QStringLiteral("dispatch"));
        m_active = true;
    }

    void cleanup()
    {
        m_client.reset();
        m_fixture.reset();
    }

    void recordedOrLookedUp()
    {
        const auto repo = repository();
        QCOMPARE(run(repo->resolve(atLocationRepository(-27.5, 153.0, QStringLiteral("  2 High St ")))),
                 std::optional<QString>(QStringLiteral("2 High St")));
        AssetActivityLocation nowhere;
        QCOMPARE(run(repo->resolve(nowhere)), std::optional<QString>());
        QCOMPARE(lookups(), 0);

        // A recorded address over 1000 characters does not count: the place is looked up.
        const std::optional<QString> first = run(repo->resolve(atLocationRepository(-27.5, 153.0, QString(1001, u'a'))));
        QVERIFY(first && first->endsWith(QStringLiteral("Australia")));
        // Places that read the same with five decimals share the lookup.
        QCOMPARE(run(repo->resolve(atLocationRepository(-27.500001, 153.000001))), first);
        // Both places read -27.50000, 153.00000, so two resolves have sent one request.
        QCOMPARE(lookups(), 1);
    }

    void refusedOnceUnwanted_data()
    {
        QTest::addColumn<bool>("dispose");
        QTest::newRow("disposed") << true;
        QTest::newRow("not shown") << false;
    }

    void refusedOnceUnwanted()
    {
        QFETCH(bool, dispose);
        const auto repo = repository();
        if (dispose) {
            repo->dispose();
            // A second dispose() has to be harmless.
            repo->dispose();
        } else {
            m_active = false;
        }
        // This place has a recorded address, which normally resolves without a request, so the
        // refusal has to come before that shortcut too.
        const LiveMapException e = failureOf<LiveMapException>(repo->resolve(atLocationRepository(-27.5, 153.0, QStringLiteral("1 A St"))));
        QCOMPARE(e.message(), QStringLiteral("Trips are no longer visible."));
        QVERIFY(!e.needsSignIn());
        QVERIFY(!e.statusCode());
        QCOMPARE(lookups(), 0);
    }
};

std::unique_ptr<QObject> makeHistoryTripLocationRepositoryTest()
{
    return std::make_unique<HistoryTripLocationRepositoryTest>();
}

} // namespace vantorel

#include "test_history_trip_location_repository.moc"
