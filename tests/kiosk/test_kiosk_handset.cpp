/*
 * Checks how a handset credential is given up, first against a memory store alone and then against
 * a simulated platform. The first class seeds the token with its two marks and asks whether
 * retirement clears all three or leaves them. The second enrols a handset over HTTP, queues one
 * pre-start, changes what the platform thinks of the handset, and then drains. Its rows share one
 * simulator and one web session, while stores, databases and handset ids are made anew for each
 * row.
 */
#include "kiosk_tests.h"

#include "auth/test_support.h"
#include "config.h"
#include "kiosk/kiosk_handset.h"
#include "platform/memory_secure_store.h"
#include "prestart/api/api_client.h"
#include "prestart/api/handset_identity.h"
#include "prestart/api/offline_coordinator.h"
#include "prestart/api/server_capabilities.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/queue/outbound_queue.h"
#include "support/core/fake_clock.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

namespace vantorel {

using namespace vantorel::testing;

/// Retiring a credential once what it queued has gone.
class TestKioskHandset : public QObject
{
    Q_OBJECT

private slots:
    void retiringADrainedCredential_data()
    {
        // The two columns are opposites: a credential may go only when no unsent work still
        // depends on it.
        QTest::addColumn<bool>("unsentWork");
        QTest::addColumn<bool>("retired");
        QTest::newRow("nothing left to send") << false << true;
        QTest::newRow("work still unsent") << true << false;
    }

    void retiringADrainedCredential()
    {
        QFETCH(bool, unsentWork);
        QFETCH(bool, retired);
        MemorySecureStore store;
        finish(store.write(HandsetIdentity::tokenKey, QStringLiteral("12.kioskSecret")));
        finish(store.write(HandsetIdentity::kioskKey, QStringLiteral("1")));
        finish(store.write(HandsetIdentity::retiringKey, QStringLiteral("1")));
        // Taken after the three writes, so the row that must not retire is compared with the
        // complete seeded state; losing just one mark would fail it.
        const QMap<QString, QString> before = store.values();
        HandsetIdentity identity(store, [] { return QStringLiteral("6f1c2b3a-4d5e-4f60-8a7b-00000000d001"); });

        QCOMPARE(finish(kiosk_handset::retireDrainedCredential(unsentWork, identity)), retired);
        // The token goes with both of its marks, or stays as it was.
        const QMap<QString, QString> nothing;
        // Comparing the whole map, not single keys, also catches a key left over or newly written.
        QCOMPARE(store.values(), retired ? nothing : before);
    }
};

/// A handset credential that is leaving, with what it queued, against the simulator.
class TestKioskRetiringCredential : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The order matters: the simulator must exist before it can become the app's platform, and
        // the sign-in then goes over HTTP to it. The resulting session is what each row enrols
        // with.
        m_sim = std::make_unique<SimulatorFixture>();
        m_sim->useAsAppPlatform();
        m_web = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
    }

    void cleanupTestCase()
    {
        m_sim.reset();
        VantorelConfig::overrideForTesting(std::nullopt);
    }

    void drainingTheCredential_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("retired");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("error");
        // Must match the sentence handed to the drain in the test body. It is expected only where
        // the platform no longer knows the token; a retired handset keeps the platform's own
        // message instead.
        const QString sentence = QStringLiteral("This screen was set up again before this pre-start was sent.");
        QTest::newRow("everything is sent") << "takes it" << true << int(QueueState::uploaded) << QString();
        QTest::newRow("the platform wants a new enrolment")
            << "forgot the credential" << true << int(QueueState::deadLettered) << sentence;
        QTest::newRow("the platform retired the handset")
            << "retired the handset" << true << int(QueueState::deadLettered)
            << QStringLiteral("This handset has been retired.");
        // Without a connection nothing is decided: the row stays pending and the credential stays,
        // since it is still needed to send it. The null error means the text is not compared.
        QTest::newRow("the platform is out of reach") << "unreachable" << false << int(QueueState::pending)
                                                     << QString();
    }

    void drainingTheCredential()
    {
        QFETCH(QString, platform);
        QFETCH(bool, retired);
        QFETCH(int, state);
        QFETCH(QString, error);
        // The simulator outlives the rows, so the counter gives each its own handset and
        // submission id. The first row gets an id ending in 0000000d0001, the second one ending in
        // 0000000d0002. A reused id would meet the retired or forgotten handset of an earlier row.
        static int handsets = 0;
        const QString handsetId = QStringLiteral("6f1c2b3a-4d5e-4f60-8a7b-0000000d%1").arg(++handsets, 4, 10, QLatin1Char('0'));
        QTemporaryDir documents;
        MemorySecureStore store;
        FakeClock clock;
        HandsetIdentity identity(store, [&] { return handsetId; });
        VantorelApi api(identity, &m_network);
        QVERIFY(finish(api.enrol(m_web.csrfToken, handsetId, m_web.sessionId)).accepted());
        const ApiResult snapshot = finish(api.sync(std::nullopt, 0));
        // The submission below takes the id of the first asset, so an empty list has to stop the
        // test here, before it is indexed.
        QVERIFY(snapshot.body && !(*snapshot.body)["assets"].empty());
        const std::unique_ptr<CacheDatabase> cacheDb = CacheDatabase::open(documents.path());
        const std::unique_ptr<QueueDatabase> queueDb = QueueDatabase::open(documents.path());
        AssetCache cache(*cacheDb, clock);
        OutboundQueue queue(*queueDb, clock);
        ServerCapabilities capabilities(store);
        // Only the reachability answer differs in this row. The simulator keeps running, so a
        // drain that ignored the answer would upload the work and fail the row.
        const Reachable reachable = platform == u"unreachable" ? Reachable::no : Reachable::yes;
        Reachability reachability([reachable]() -> QCoro::Task<ReachabilityResult> {
            co_return ReachabilityResult{reachable, {}};
        }, clock);
        SyncService sync(SyncService::Parts{capabilities, api, cache, queue, [] { return true; }});
        QueueDrain drain(api, queue);
        OfflineCoordinator coordinator(reachability, sync, drain, clock);
        SubmissionToStore submission;
        submission.assetId = (*snapshot.body)["assets"][0]["id"].get<qint64>();
        submission.clientUuid = QStringLiteral("2b9e4c1d-7a3f-4e68-9c0b-0000000d%1").arg(handsets, 4, 10, QLatin1Char('0'));
        submission.completedAt = clock.now();
        submission.payload = OrderedJson{{"client_uuid", submission.clientUuid.toStdString()},
                                         {"asset_id", submission.assetId},
                                         {"submitted_offline", true},
                                         {"answers", OrderedJson::array()}};
        queue.enqueueSubmission(submission);
        // Changed only after enrolment, sync and queueing, so the work was queued under a
        // credential that was good then and is refused only when sent. The other two platform
        // values match no branch and leave the handset as enrolled.
        if (platform == u"retired the handset")
            m_sim->control().run([&](sim::PlatformSimulator& s) { s.prestart().retire(handsetId); });
        else if (platform == u"forgot the credential")
            m_sim->control().run([&](sim::PlatformSimulator& s) { s.prestart().handset(handsetId)->token = "gone"; });
        const QString sentence = QStringLiteral("This screen was set up again before this pre-start was sent.");

        QCOMPARE(finish(kiosk_handset::drainRetiringCredential(coordinator, sentence, true, identity, queue)), retired);
        // The returned flag and the store must agree: a retired credential has no token left, a
        // kept one still has it.
        QCOMPARE(finish(identity.token()).has_value(), !retired);
        const QueuedSubmission row = queue.submissionFor(submission.clientUuid).value();
        QCOMPARE(int(row.state), state);
        // A null error skips the check. Where a text is expected but the row has none, "(none)"
        // makes the mismatch readable instead of throwing.
        if (!error.isNull())
            QCOMPARE(row.lastError.value_or(QStringLiteral("(none)")), error);
    }

private:
    // Held by pointer so that it can be created in initTestCase and destroyed in cleanupTestCase
    // before the configuration override is lifted.
    std::unique_ptr<SimulatorFixture> m_sim;
    SimSession m_web;
    QNetworkAccessManager m_network;
};

// The class is declared only in this .cpp, so other code gets it through this function, as a plain
// QObject that the caller owns.
std::unique_ptr<QObject> makeKioskRetiringCredentialTest()
{
    return std::make_unique<TestKioskRetiringCredential>();
}

std::unique_ptr<QObject> makeKioskHandsetTest()
{
    return std::make_unique<TestKioskHandset>();
}

} // namespace vantorel

#include "test_kiosk_handset.moc"
