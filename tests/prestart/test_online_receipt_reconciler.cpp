// The receipt reconciler against the simulator over real TLS: online pre-starts staged in the
// outbound queue whose answer never came are recorded when the platform holds them, given up
// once the platform has not heard of them for 600 seconds, and left alone while a screen is
// still sending them.
#include "online_prestart_tests.h"

#include "auth/test_support.h"
#include "core/json.h"
#include "core/uuid.h"
#include "platform/memory_secure_store.h"
#include "prestart/api/api_client.h"
#include "prestart/api/handset_identity.h"
#include "prestart/api/online_checklists.h"
#include "prestart/api/online_prestart_api.h"
#include "prestart/api/online_receipt_reconciler.h"
#include "prestart/queue/outbound_queue.h"
#include "sim/platform_simulator.h"
#include "support/core/fake_clock.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace vantorel {
namespace {

using testing::finish;
using namespace std::chrono_literals;

const QString reconcilerLookupBase = QStringLiteral("/api/v1/prestart/online/submissions/");

// A copy each time: the reader is asked once a request.
QCoro::Task<std::optional<QString>> reconcilerWebSession(QString session)
{
    co_return session;
}

QString reconcilerLookupPath(const QString& clientUuid)
{
    return reconcilerLookupBase + clientUuid + QLatin1Char('/');
}

/// What a row's body holds in place of the usual identity.
enum class ReconcilerIdentity {
    user,
    missing,
    notAnObject,
    kioskOperatorAsText,
};

} // namespace
} // namespace vantorel

Q_DECLARE_METATYPE(vantorel::ReconcilerIdentity)

namespace vantorel {
namespace {

class TestOnlineReceiptReconciler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_sim = std::make_unique<testing::SimulatorFixture>();
        m_sim->useAsAppPlatform();
        const testing::SimSession web = testing::signInOverHttp(*m_sim, QStringLiteral("dispatch"));
        m_webSession = web.sessionId;
        m_identity = std::make_unique<HandsetIdentity>(m_secrets, [] { return uuidV4(); });
        VantorelApi handset(*m_identity, &m_network);
        const QString handsetId = finish(m_identity->handsetId());
        QVERIFY(finish(handset.enrol(web.csrfToken, handsetId, web.sessionId)).accepted());
        const ApiResult snapshot = finish(handset.sync(std::nullopt, 0));
        QVERIFY(snapshot.body && !(*snapshot.body)["assets"].empty());
        m_assetId = (*snapshot.body)["assets"][0]["id"].get<qint64>();
        OnlinePrestartApiOptions options;
        options.network = &m_network;
        m_api = std::make_unique<OnlinePrestartApi>(
            QUrl(m_sim->origin()), *m_identity, [this] { return reconcilerWebSession(m_webSession); }, options);
    }

    void cleanupTestCase()
    {
        m_api.reset();
        m_sim.reset();
    }

    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        m_clock = std::make_unique<FakeClock>();
        m_db = QueueDatabase::open(m_folder->path());
        m_queue = std::make_unique<OutboundQueue>(*m_db, *m_clock);
    }

    void cleanup()
    {
        m_sim->control().clearFaults();
        m_queue.reset();
        m_db.reset();
        m_folder.reset();
        for (const QString& uuid : std::as_const(m_opened))
            OnlineChecklists::closed(uuid);
        m_opened.clear();
    }

    // The platform took the pre-start but its answer was lost: the next run records the receipt
    // it has, with its answer ids, and the platform still holds it once.
    void aLostAnswerIsRecorded()
    {
        const QString uuid = stage();
        m_sim->control().dropBeforeReply(reconcilerLookupBase);
        QString lost = QStringLiteral("the answer came back");
        try {
            finish(submit(uuid));
        } catch (const OnlinePrestartException& failure) {
            lost = failure.mutation() && failure.offline() ? QString() : failure.detail();
        }
        QVERIFY2(lost.isEmpty(), qPrintable(lost));
        QCOMPARE(m_queue->submissionFor(uuid)->state, QueueState::awaitingOnlineConfirmation);

        const ReceiptReconciliation done = finish(reconciler().run());
        QCOMPARE(done.recorded, 1);
        const QueuedSubmission row = *m_queue->submissionFor(uuid);
        QCOMPARE(row.state, QueueState::uploaded);
        const OnlinePrestartSubmission held = finish(m_api->lookup(uuid, Json{{"mode", "user"}}));
        QCOMPARE(row.serverId, std::optional<qint64>(held.id));
        QVERIFY(!OutboundQueue::storedAnswerIds(row).empty());
        QCOMPARE(OutboundQueue::readPayload(row)->value("server_outcome", std::string()), held.outcome.toStdString());
        qsizetype records = 0;
        m_sim->control().run([&](sim::PlatformSimulator& platform) {
            const QList<sim::SimOnlinePrestart>& kept = platform.onlinePrestarts().prestarts();
            records = std::count_if(kept.cbegin(), kept.cend(),
                                    [&](const sim::SimOnlinePrestart& p) { return p.clientUuid == uuid; });
        });
        QCOMPARE(records, qsizetype(1));
    }

    // Not known to the platform: left as it is until 600 seconds after it was staged, then given
    // up with the sentence the pre-start home shows.
    void anUnknownPreStartIsGivenUpAfterTenMinutes_data()
    {
        QTest::addColumn<qint64>("ageSeconds");
        QTest::addColumn<bool>("givenUp");
        QTest::newRow("just staged") << qint64(0) << false;
        QTest::newRow("599 s") << qint64(599) << false;
        QTest::newRow("600 s") << qint64(600) << true;
        QTest::newRow("an hour") << qint64(3600) << true;
    }

    void anUnknownPreStartIsGivenUpAfterTenMinutes()
    {
        QFETCH(qint64, ageSeconds);
        QFETCH(bool, givenUp);
        const QString uuid = stage();
        m_clock->advance(std::chrono::seconds(ageSeconds));
        const ReceiptReconciliation done = finish(reconciler().run());
        QCOMPARE(m_sim->control().requestCount(reconcilerLookupPath(uuid)), 1);
        const QueuedSubmission row = *m_queue->submissionFor(uuid);
        QCOMPARE(done.neverReceived, givenUp ? 1 : 0);
        QCOMPARE(row.state, givenUp ? QueueState::deadLettered : QueueState::awaitingOnlineConfirmation);
        QCOMPARE(row.lastError,
                 givenUp ? std::optional<QString>(OnlineReceiptReconciler::neverReceivedSentence) : std::nullopt);
    }

    // A row the platform cannot answer for comes first: the run goes on and records the
    // receipt of the known one behind it.
    void aRowThatCannotBeAnsweredLeavesTheNextOne_data()
    {
        QTest::addColumn<ReconcilerIdentity>("identity");
        QTest::addColumn<QString>("clientUuid");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<bool>("otherAsset");
        const QString fresh;
        QTest::newRow("no identity in its body") << ReconcilerIdentity::missing << fresh << 0 << false;
        QTest::newRow("an identity that is not an object") << ReconcilerIdentity::notAnObject << fresh << 0 << false;
        QTest::newRow("an identity the client refuses")
            << ReconcilerIdentity::kioskOperatorAsText << fresh << 0 << false;
        QTest::newRow("a client UUID that is no UUID")
            << ReconcilerIdentity::user << QStringLiteral("..") << 0 << false;
        QTest::newRow("refused with 403") << ReconcilerIdentity::user << fresh << 403 << false;
        QTest::newRow("refused with 429") << ReconcilerIdentity::user << fresh << 429 << false;
        QTest::newRow("refused with 500") << ReconcilerIdentity::user << fresh << 500 << false;
        QTest::newRow("a receipt of another asset") << ReconcilerIdentity::user << fresh << 0 << true;
    }

    void aRowThatCannotBeAnsweredLeavesTheNextOne()
    {
        QFETCH(ReconcilerIdentity, identity);
        QFETCH(QString, clientUuid);
        QFETCH(int, refusal);
        QFETCH(bool, otherAsset);
        // A first row that could be sent is sent for real, so that only its own fault stands in
        // the way.
        const QString first = stage(identity, otherAsset ? m_assetId + 1 : m_assetId, clientUuid);
        if (identity == ReconcilerIdentity::user && clientUuid.isEmpty())
            finish(submit(first, m_assetId));
        m_clock->advance(1s);
        const QString second = stage();
        finish(submit(second));
        if (refusal != 0)
            m_sim->control().failEndpoint(reconcilerLookupPath(first), refusal);
        m_clock->advance(1h);

        const ReceiptReconciliation done = finish(reconciler().run());
        QCOMPARE(m_queue->submissionFor(first)->state, QueueState::awaitingOnlineConfirmation);
        QCOMPARE(m_queue->submissionFor(second)->state, QueueState::uploaded);
        QCOMPARE(done.recorded, 1);
        QCOMPARE(done.left, 1);
        QVERIFY(!done.stoppedOffline);
    }

    // A screen still sending the pre-start records the answer itself: the run does not ask.
    void aPreStartOpenOnAScreenIsLeftToIt()
    {
        const QString uuid = stage();
        finish(submit(uuid));
        open(uuid);
        m_clock->advance(1h);
        const ReceiptReconciliation done = finish(reconciler().run());
        QCOMPARE(m_sim->control().requestCount(reconcilerLookupPath(uuid)), 0);
        QCOMPARE(m_queue->submissionFor(uuid)->state, QueueState::awaitingOnlineConfirmation);
        QCOMPARE(done.left, 1);

        OnlineChecklists::closed(uuid);
        QCOMPARE(finish(reconciler().run()).recorded, 1);
        QCOMPARE(m_queue->submissionFor(uuid)->state, QueueState::uploaded);
    }

    // A screen that opens the pre-start while its look-up is on the way gets to record it.
    void aPreStartOpenedDuringItsLookUpIsLeftToTheScreen()
    {
        const QString uuid = stage();
        finish(submit(uuid));
        m_clock->advance(1h);
        m_sim->control().delayEndpoint(reconcilerLookupPath(uuid), 400);
        QTimer::singleShot(50, this, [this, uuid] { open(uuid); });
        const ReceiptReconciliation done = finish(reconciler().run());
        QCOMPARE(m_sim->control().requestCount(reconcilerLookupPath(uuid)), 1);
        QCOMPARE(done.left, 1);
        QCOMPARE(m_queue->submissionFor(uuid)->state, QueueState::awaitingOnlineConfirmation);
    }

    // No connection ends the run at once: the rows behind wait for the next one.
    void anUnreachablePlatformEndsTheRun()
    {
        const QString first = stage();
        m_clock->advance(1s);
        const QString second = stage();
        finish(submit(second));
        // The network stack sends a read again once when a kept-alive connection closes unanswered.
        m_sim->control().dropBeforeReply(reconcilerLookupPath(first), 2);
        m_clock->advance(1h);

        const ReceiptReconciliation done = finish(reconciler().run());
        QVERIFY(done.stoppedOffline);
        QCOMPARE(m_sim->control().requestCount(reconcilerLookupPath(second)), 0);
        QCOMPARE(m_queue->submissionFor(first)->state, QueueState::awaitingOnlineConfirmation);
        QCOMPARE(m_queue->submissionFor(second)->state, QueueState::awaitingOnlineConfirmation);

        m_sim->control().clearFaults();
        const ReceiptReconciliation next = finish(reconciler().run());
        QCOMPARE(next.neverReceived, 1);
        QCOMPARE(next.recorded, 1);
        QCOMPARE(m_queue->submissionFor(second)->state, QueueState::uploaded);
    }

    // The app is ending: a closed client asks nothing and leaves every row for the next start.
    void aClosedClientAsksNothing()
    {
        const QString uuid = stage();
        m_clock->advance(1h);
        OnlinePrestartApi closed(QUrl(m_sim->origin()), *m_identity);
        closed.close();
        const ReceiptReconciliation done = finish(OnlineReceiptReconciler(closed, *m_queue, *m_clock).run());
        QCOMPARE(done, ReceiptReconciliation());
        QCOMPARE(m_queue->submissionFor(uuid)->state, QueueState::awaitingOnlineConfirmation);
    }

    // One run asks about the oldest 20.
    void oneRunAsksAboutTheOldestTwenty()
    {
        QStringList uuids;
        for (int i = 0; i < 25; ++i) {
            uuids.append(stage());
            m_clock->advance(1s);
        }
        finish(reconciler().run());
        for (int i = 0; i < 25; ++i)
            QVERIFY2(m_sim->control().requestCount(reconcilerLookupPath(uuids[i])) == (i < 20 ? 1 : 0),
                     qPrintable(QStringLiteral("row %1").arg(i)));
    }

private:
    OnlineReceiptReconciler reconciler() { return OnlineReceiptReconciler(*m_api, *m_queue, *m_clock); }

    void open(const QString& uuid)
    {
        OnlineChecklists::opened(uuid);
        m_opened.append(uuid);
    }

    /// Stages an online pre-start of one answer as the checklist screen does before it sends.
    QString stage(ReconcilerIdentity identity = ReconcilerIdentity::user, qint64 assetId = 0,
                  const QString& clientUuid = QString())
    {
        SubmissionToStore s;
        s.assetId = assetId ? assetId : m_assetId;
        s.clientUuid = clientUuid.isEmpty() ? uuidV4() : clientUuid;
        s.completedAt = m_clock->now();
        s.payload["client_uuid"] = s.clientUuid.toStdString();
        // A failed check ends at once, so the asset is free for the next one.
        s.payload["outcome"] = "failed";
        s.payload["completed_at"] = s.completedAt.toString(Qt::ISODateWithMs).toStdString();
        switch (identity) {
        case ReconcilerIdentity::user:
            s.payload["identity"] = OrderedJson{{"mode", "user"}};
            break;
        case ReconcilerIdentity::missing:
            break;
        case ReconcilerIdentity::notAnObject:
            s.payload["identity"] = "user";
            break;
        case ReconcilerIdentity::kioskOperatorAsText:
            s.payload["identity"] = OrderedJson{{"mode", "pin"}, {"operator_id", "7"}};
            break;
        }
        OrderedJson answer = OrderedJson::object();
        answer["question_id"] = nullptr;
        answer["answer"] = true;
        s.payload["answers"] = OrderedJson::array({answer});
        m_queue->stageOnlineSubmission(s);
        return s.clientUuid;
    }

    /// Sends a staged pre-start as the controller does: prepared for its capture token first.
    QCoro::Task<> submit(QString clientUuid, qint64 assetId = 0)
    {
        const qint64 asset = assetId ? assetId : m_assetId;
        const Json user{{"mode", "user"}};
        auto preparing = m_api->prepare(asset, user, false);
        const OnlinePrestartPreparation preparation = co_await preparing;
        const QueuedSubmission row = *m_queue->submissionFor(clientUuid);
        Json payload = decodeJson(row.payloadJson.toUtf8());
        payload["asset_id"] = asset;
        payload["identity"] = user;
        payload["capture_token"] = preparation.captureToken.value_or(QString()).toStdString();
        payload["taking_over"] = false;
        auto sending = m_api->submit(payload);
        co_await sending;
    }

    std::unique_ptr<testing::SimulatorFixture> m_sim;
    QNetworkAccessManager m_network;
    MemorySecureStore m_secrets;
    std::unique_ptr<HandsetIdentity> m_identity;
    std::unique_ptr<OnlinePrestartApi> m_api;
    QString m_webSession;
    qint64 m_assetId = 0;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<QueueDatabase> m_db;
    std::unique_ptr<OutboundQueue> m_queue;
    QStringList m_opened;
};

} // namespace

std::unique_ptr<QObject> makeOnlineReceiptReconcilerTest()
{
    return std::make_unique<TestOnlineReceiptReconciler>();
}

} // namespace vantorel

#include "test_online_receipt_reconciler.moc"
