// The boot screen's enrolment of this device and its pre-start links, over real sockets against
// the platform simulator.
#include "boot/boot_simulator.h"

#include "core/uuid.h"
#include "live_map/task_runner.h"
#include "prestart/api/handset_identity.h"
#include "prestart/api/online_prestart_api.h"
#include "prestart/api/queue_drain.h"
#include "prestart/api/server_capabilities.h"
#include "prestart/api/sync_service.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/cache/sync_snapshot.h"
#include "prestart/queue/outbound_queue.h"
#include "sim/platform_simulator.h"

#include <QTest>

using namespace vantorel;
using namespace vantorel::testing;

namespace {

const QString enrolPath = QStringLiteral("/api/v1/handsets/enrol/");
const QString syncPath = QStringLiteral("/api/v1/prestart/sync/");

QString eligibilityPath(qint64 assetId)
{
    return QStringLiteral("/api/v1/prestart/assets/%1/eligibility/").arg(assetId);
}

QByteArray rawReply(int status, const QByteArray& body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: application/json\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// A copy each time: the reader is asked once a request.
QCoro::Task<std::optional<QString>> bootWebSession(QString session)
{
    co_return session;
}

/// A pre-start link of the platform host, as a page or a notification hands it over.
QUrl prestartLink(const QString& query)
{
    return QUrl(QStringLiteral("https://%1/pre-start/?%2").arg(VantorelConfig::universalLinkHost(), query));
}

} // namespace

class TestBootPrestart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { m_sim = startBootPlatform(); }
    void cleanupTestCase() { stopBootPlatform(m_sim); }
    void cleanup() { m_sim->control().clearFaults(); }

    // ---- enrolment ----

    void anEnrolmentStoresTheTokenAndTheSyncFollows()
    {
        const int syncs = m_sim->control().requestCount(syncPath);
        BootFixture f;
        BootScreenState& boot = signedIn(f);

        QCOMPARE(finish(boot.refreshOfflineData()), std::nullopt);

        const QString handsetId = finish(f.store.read(QStringLiteral("vantorel.handset_id"))).value();
        const auto [issued, owner] = issuedTo(handsetId);
        QVERIFY(!issued.isEmpty());
        QCOMPARE(owner, m_sim->account(QStringLiteral("dispatch")).websiteUserId);
        QCOMPARE(finish(f.store.read(QStringLiteral("vantorel.handset_token"))), std::optional<QString>(issued));
        QCOMPARE(m_sim->control().lastRequest(syncPath).header("authorization"), "Handset " + issued.toUtf8());
        QVERIFY(m_sim->control().requestCount(syncPath) > syncs);
        const BootScreenState::OfflineStores stores = finish(boot.offlineStores());
        const std::optional<SyncMetaRow> meta = finish(stores.cache->meta());
        QVERIFY(meta);
        QCOMPARE(meta->websiteUserId, std::optional<qint64>(owner));
        QVERIFY(!finish(stores.cache->searchAssets(QString())).isEmpty());
    }

    void twoCallersShareOneEnrolment()
    {
        const int before = m_sim->control().requestCount(enrolPath);
        // The platform takes its time, so the later callers come while the first is in flight
        // (a sync the boot screen starts on its own counts among them).
        m_sim->control().delayEndpoint(enrolPath, 500);
        BootFixture f;
        BootScreenState& boot = signedIn(f);
        Pending<std::optional<QString>> first(boot.refreshOfflineData());
        Pending<std::optional<QString>> second(boot.refreshOfflineData());
        QCOMPARE(first.get(), std::nullopt);
        QCOMPARE(second.get(), std::nullopt);
        QCOMPARE(m_sim->control().requestCount(enrolPath), before + 1);
        QVERIFY(finish(f.store.read(QStringLiteral("vantorel.handset_token"))));
    }

    // The person's session ends while the platform answers: the token it issues is the
    // previous account's, and the next person's syncs must not run under it.
    void anEnrolmentAnsweredAfterTheSessionEndedStoresNothing_data()
    {
        QTest::addColumn<QString>("end");
        QTest::newRow("the person signs out") << "sign-out";
        QTest::newRow("the account is deleted") << "account deleted";
        QTest::newRow("the device is forgotten") << "forget";
    }

    void anEnrolmentAnsweredAfterTheSessionEndedStoresNothing()
    {
        QFETCH(QString, end);
        const int before = m_sim->control().requestCount(enrolPath);
        m_sim->control().delayEndpoint(enrolPath, 400);
        BootFixture f;
        BootScreenState& boot = signedIn(f);
        Pending<std::optional<QString>> refresh(boot.refreshOfflineData());
        QVERIFY(waitUntil([&] { return m_sim->control().requestCount(enrolPath) > before; }));
        if (end == QLatin1String("sign-out"))
            finish(boot.confirmLogout());
        else if (end == QLatin1String("account deleted"))
            finish(boot.onAccountDeleted());
        else
            finish(boot.forgetWhatThisDeviceWas());
        QCOMPARE(m_sim->control().answeredCount(enrolPath), before);

        const std::optional<QString> answer = refresh.get();
        QCOMPARE(m_sim->control().answeredCount(enrolPath), before + 1);
        QCOMPARE(finish(f.store.read(QStringLiteral("vantorel.handset_token"))), std::nullopt);
        QCOMPARE(answer,
                 std::optional<QString>(
                     QStringLiteral("Could not set this device up for offline use. This device is not enrolled.")));
    }

    // Someone else signs in while the previous person's enrolment is still out: theirs is a
    // request of its own, and the token kept is the one issued to them.
    void aSignInAfterASignOutEnrolsOnItsOwn()
    {
        const int before = m_sim->control().requestCount(enrolPath);
        // Both answers are held, so the platform hands out the previous person's token first.
        m_sim->control().delayEndpoint(enrolPath, 400, 2);
        BootFixture f;
        BootScreenState& boot = signedIn(f);
        Pending<std::optional<QString>> previous(boot.refreshOfflineData());
        QVERIFY(waitUntil([&] { return m_sim->control().requestCount(enrolPath) > before; }));
        finish(boot.confirmLogout());
        signInOnBootPlatform(f, *m_sim, QStringLiteral("admin"));
        Pending<std::optional<QString>> next(boot.refreshOfflineData());

        QVERIFY(previous.get());
        QCOMPARE(next.get(), std::nullopt);
        QCOMPARE(m_sim->control().requestCount(enrolPath), before + 2);
        const QString handsetId = finish(f.store.read(QStringLiteral("vantorel.handset_id"))).value();
        const auto [issued, owner] = issuedTo(handsetId);
        QCOMPARE(owner, m_sim->account(QStringLiteral("admin")).websiteUserId);
        QCOMPARE(finish(f.store.read(QStringLiteral("vantorel.handset_token"))), std::optional<QString>(issued));
        QCOMPARE(m_sim->control().lastRequest(syncPath).header("authorization"), "Handset " + issued.toUtf8());
    }

    void withoutAWebSessionThereIsNothingToEnrolWith_data()
    {
        QTest::addColumn<QStringList>("gone");
        QTest::newRow("the CSRF cookie is gone") << QStringList{"csrftoken"};
        QTest::newRow("the session cookie is gone") << QStringList{"sessionid"};
        QTest::newRow("both are gone") << QStringList{"sessionid", "csrftoken"};
    }

    void withoutAWebSessionThereIsNothingToEnrolWith()
    {
        QFETCH(QStringList, gone);
        const int before = m_sim->control().requestCount(enrolPath);
        BootFixture f;
        signInOnBootPlatform(f, *m_sim, QStringLiteral("dispatch"));
        // Gone before the boot screen starts, so no sync of its own finds them either.
        for (const QString& name : gone) {
            QVERIFY(finish(f.cookies.remove(QStringLiteral("127.0.0.1"), name, QStringLiteral("/"),
                                            QUrl(VantorelConfig::platformOrigin() + QStringLiteral("/")))));
        }
        BootScreenState& boot = started(f);
        QCOMPARE(finish(boot.refreshOfflineData()),
                 std::optional<QString>(
                     QStringLiteral("Sign in to %1 first, then open this again.").arg(VantorelConfig::appName())));
        QCOMPARE(m_sim->control().requestCount(enrolPath), before);
        QCOMPARE(finish(f.store.read(QStringLiteral("vantorel.handset_token"))), std::nullopt);
    }

    void aRefusedEnrolmentIsPutInWords_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("reason");
        // No reply of the test's own: the platform ended the web session.
        QTest::newRow("the session has ended") << QByteArray() << "Authentication credentials were not provided.";
        QTest::newRow("the platform refuses the CSRF token")
            << rawReply(403, R"({"detail": "CSRF Failed: CSRF token incorrect."})")
            << "CSRF Failed: CSRF token incorrect.";
        QTest::newRow("a token that is not text")
            << rawReply(201, R"({"token": 42})") << "The platform's enrolment reply has a token that is not text.";
        QTest::newRow("the platform is down") << rawReply(503, "") << "HTTP 503";
    }

    void aRefusedEnrolmentIsPutInWords()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, reason);
        BootFixture f;
        BootScreenState& boot = signedIn(f);
        if (reply.isEmpty())
            QVERIFY(m_sim->control().expireSessionsOf(m_sim->account(QStringLiteral("dispatch")).websiteUserId) > 0);
        else
            m_sim->control().answerRaw(enrolPath, reply);
        QCOMPARE(finish(boot.refreshOfflineData()),
                 std::optional<QString>(QStringLiteral("Could not set this device up for offline use. ") + reason));
        QCOMPARE(finish(f.store.read(QStringLiteral("vantorel.handset_token"))), std::nullopt);
    }

    // ---- pre-start links ----

    // The link names an asset the cache lacks, or a checklist the cached asset does not list:
    // the platform's eligibility answer puts it in the cache, and nothing else.
    void aLinkRepairsTheCacheFromTheEligibilityAnswer_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("cachedBefore");
        QTest::newRow("an asset id the cache lacks") << "asset_id={id}" << false;
        QTest::newRow("a sticker code the cache lacks") << "pre_start_id=vqx {sticker}" << false;
        QTest::newRow("a checklist the cached asset lacks") << "asset_id={id}&pre_start_template_id=902" << true;
    }

    void aLinkRepairsTheCacheFromTheEligibilityAnswer()
    {
        QFETCH(QString, query);
        QFETCH(bool, cachedBefore);
        const std::unique_ptr<SyncedDevice> d = syncedAdmin();
        BootScreenState& boot = *d->f.boot;
        AssetCache& cache = *d->cache;
        const CachedAsset& asset = d->asset;
        // The digits of its sticker, written as a person might type them after "vqx".
        const QString sticker = finish(cache.serialsFor({asset.id})).value(asset.id).mid(3);
        resetCacheTo(cache, asset.id, cachedBefore);
        const std::optional<SyncMetaRow> meta = finish(cache.meta());

        query.replace(QStringLiteral("{id}"), QString::number(asset.id)).replace(QStringLiteral("{sticker}"), sticker);
        QVERIFY(!finish(boot.openNativePrestart(prestartLink(query))));

        QCOMPARE(onlyAssetOf(cache), std::optional<qint64>(asset.id));
        QCOMPARE(finish(cache.assetById(asset.id))->reference, asset.reference);
        QList<qint64> guides = finish(cache.guideIdsFor(asset.id));
        std::sort(guides.begin(), guides.end());
        QCOMPARE(guides, (QList<qint64>{901, 902}));
        QVERIFY(finish(cache.guide(902)));
        QCOMPARE(finish(cache.meta()), meta);
    }

    void aLinkTheEligibilityAnswerDoesNotBackLeavesTheCache_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("the handset may not pre-start it") << 404 << QByteArray();
        QTest::newRow("the handset is retired") << 403 << QByteArray();
        QTest::newRow("the platform is down") << 503 << QByteArray();
        QTest::newRow("an unreadable answer") << 200 << QByteArray(R"({"id": "one", "guides": []})");
        QTest::newRow("an answer without the asset") << 200 << QByteArray(R"({"id": %1, "guides": []})");
        QTest::newRow("an answer about another asset")
            << 200
            << QByteArray(R"({"id": 999, "asset": {"id": 999, "asset_reference": "OTHER", "asset_name": "Other"},)"
                          R"( "guides": []})");
    }

    void aLinkTheEligibilityAnswerDoesNotBackLeavesTheCache()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        const std::unique_ptr<SyncedDevice> d = syncedAdmin();
        BootScreenState& boot = *d->f.boot;
        AssetCache& cache = *d->cache;
        const CachedAsset& asset = d->asset;
        resetCacheTo(cache, asset.id, true);
        const std::optional<CachedAsset> before = finish(cache.assetById(asset.id));

        const int asked = m_sim->control().requestCount(eligibilityPath(asset.id));
        if (!reply.isEmpty()) {
            const QByteArray body = QString::fromUtf8(reply).arg(asset.id).toUtf8();
            m_sim->control().answerRaw(eligibilityPath(asset.id), rawReply(status, body));
        } else {
            m_sim->control().failEndpoint(eligibilityPath(asset.id), status);
        }
        QVERIFY(!finish(boot.openNativePrestart(
            prestartLink(QStringLiteral("asset_id=%1&pre_start_template_id=902").arg(asset.id)))));

        QCOMPARE(m_sim->control().requestCount(eligibilityPath(asset.id)), asked + 1);
        QCOMPARE(onlyAssetOf(cache), std::optional<qint64>(asset.id));
        QCOMPARE(finish(cache.assetById(asset.id)), before);
        QCOMPARE(finish(cache.guideIdsFor(asset.id)), QList<qint64>{901});
        QVERIFY(!finish(cache.guide(902)));
    }

    void aLinkOfACachedAssetAsksNothing()
    {
        const std::unique_ptr<SyncedDevice> d = syncedAdmin();
        const qint64 id = d->asset.id;
        const int asked = m_sim->control().requestCount(eligibilityPath(id));
        QVERIFY(!finish(d->f.boot->openNativePrestart(
            prestartLink(QStringLiteral("asset_id=%1&pre_start_template_id=902").arg(id)))));
        QCOMPARE(m_sim->control().requestCount(eligibilityPath(id)), asked);
    }

    // The device is forgotten while the platform answers: the answer belongs to what it was.
    void anAnswerForAForgottenDeviceIsNotWritten()
    {
        const std::unique_ptr<SyncedDevice> d = syncedAdmin();
        const qint64 id = d->asset.id;
        resetCacheTo(*d->cache, id, false);
        const int asked = m_sim->control().requestCount(eligibilityPath(id));
        m_sim->control().delayEndpoint(eligibilityPath(id), 300);
        Pending<bool> opening(d->f.boot->openNativePrestart(prestartLink(QStringLiteral("asset_id=%1").arg(id))));
        QVERIFY(waitUntil([&] { return m_sim->control().requestCount(eligibilityPath(id)) > asked; }));
        finish(d->f.boot->forgetWhatThisDeviceWas());
        QVERIFY(opening.get());
        QCOMPARE(finish(d->cache->assetById(id)), std::nullopt);
    }

    // ---- online receipts ----

    // An online pre-start whose answer was lost is recorded by the next reachable sync, with the
    // platform's id, also when the credential only drains before it retires; one the platform
    // never got stays awaiting its receipt.
    void aSyncRecordsTheReceiptOfALostOnlineAnswer_data()
    {
        QTest::addColumn<bool>("retiring");
        QTest::newRow("the device's credential") << false;
        QTest::newRow("a retiring credential") << true;
    }

    void aSyncRecordsTheReceiptOfALostOnlineAnswer()
    {
        QFETCH(bool, retiring);
        BootFixture f;
        const SimSession web = signInOnBootPlatform(f, *m_sim, QStringLiteral("dispatch"));
        BootScreenState& boot = started(f);
        QCOMPARE(finish(boot.refreshOfflineData()), std::nullopt);
        OutboundQueue& queue = *finish(boot.offlineStores()).queue;
        const qint64 assetId = finish(finish(boot.offlineStores()).cache->searchAssets(QString())).first().id;

        // The same handset and person as the boot screen's, sending as the checklist screen does.
        HandsetIdentity identity(f.store, [] { return QStringLiteral("unused"); });
        OnlinePrestartApi online(QUrl(m_sim->origin()), identity,
                                 [session = web.sessionId] { return bootWebSession(session); });
        const Json user{{"mode", "user"}};
        const QString sent = stageOnline(queue, assetId);
        const QString unsent = stageOnline(queue, assetId);
        const OnlinePrestartPreparation preparation = finish(online.prepare(assetId, user, false));
        Json payload = decodeJson(queue.submissionFor(sent)->payloadJson.toUtf8());
        payload["asset_id"] = assetId;
        payload["capture_token"] = preparation.captureToken.value().toStdString();
        payload["taking_over"] = false;
        m_sim->control().dropBeforeReply(QStringLiteral("/api/v1/prestart/online/submissions/"));
        QVERIFY_THROWS_EXCEPTION(OnlinePrestartException, finish(online.submit(payload)));
        QCOMPARE(queue.submissionFor(sent)->state, QueueState::awaitingOnlineConfirmation);
        if (retiring)
            finish(f.store.write(HandsetIdentity::retiringKey, QStringLiteral("1")));

        finish(boot.refreshOfflineData());
        const QueuedSubmission recorded = *queue.submissionFor(sent);
        QCOMPARE(recorded.state, QueueState::uploaded);
        QCOMPARE(recorded.serverId, std::optional<qint64>(finish(online.lookup(sent, user)).id));
        QCOMPARE(queue.submissionFor(unsent)->state, QueueState::awaitingOnlineConfirmation);
        const QString unsentLookup = QStringLiteral("/api/v1/prestart/online/submissions/%1/").arg(unsent);
        QCOMPARE(m_sim->control().requestCount(unsentLookup), 1);
    }

    // The current pre-start is handed the online client only while the platform's last snapshot
    // announced native live pre-starts.
    void theCurrentPreStartAsksOnlineOnlyWhereThePlatformServesIt_data()
    {
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<bool>("handedOn");
        QTest::newRow("served") << qint64(1) << true;
        QTest::newRow("not served") << qint64(0) << false;
    }

    void theCurrentPreStartAsksOnlineOnlyWhereThePlatformServesIt()
    {
        QFETCH(qint64, announced);
        QFETCH(bool, handedOn);
        BootFixture f;
        BootScreenState& boot = signedIn(f);
        QCOMPARE(finish(boot.refreshOfflineData()), std::nullopt);
        QVERIFY(f.currentPrestart.api());
        finish(ServerCapabilities::current(f.store).record(announced));
        finish(boot.configureCurrentPrestart());
        QCOMPARE(f.currentPrestart.api() != nullptr, handedOn);
    }

private:
    static QString stageOnline(OutboundQueue& queue, qint64 assetId)
    {
        SubmissionToStore s;
        s.assetId = assetId;
        s.clientUuid = uuidV4();
        s.completedAt = QDateTime::currentDateTime();
        s.payload["client_uuid"] = s.clientUuid.toStdString();
        s.payload["identity"] = OrderedJson{{"mode", "user"}};
        // A failed check ends at once, so the asset is free for the next one.
        s.payload["outcome"] = "failed";
        s.payload["answers"] = OrderedJson::array();
        queue.stageOnlineSubmission(s);
        return s.clientUuid;
    }

    /// The token the platform last issued to `handsetId`, and the website user it is for; an
    /// empty token and 0 when it never enrolled.
    std::pair<QString, int> issuedTo(const QString& handsetId) const
    {
        std::pair<QString, int> issued{QString(), 0};
        m_sim->control().run([&](sim::PlatformSimulator& s) {
            if (const sim::SimHandset* handset = s.prestart().handset(handsetId))
                issued = {handset->token, handset->websiteUserId};
        });
        return issued;
    }

    /// The admin's boot screen, enrolled and synced, and a synced asset of theirs that has both
    /// of the platform's checklists (the admin's fleet has some).
    struct SyncedDevice
    {
        BootFixture f;
        AssetCache* cache = nullptr;
        CachedAsset asset;
    };

    std::unique_ptr<SyncedDevice> syncedAdmin()
    {
        auto d = std::make_unique<SyncedDevice>();
        BootScreenState& boot = signedIn(d->f, QStringLiteral("admin"));
        const std::optional<QString> refused = finish(boot.refreshOfflineData());
        if (refused)
            qFatal("the device did not enrol and sync: %s", qPrintable(*refused));
        d->cache = finish(boot.offlineStores()).cache;
        for (const CachedAsset& asset : finish(d->cache->searchAssets(QString()))) {
            if (finish(d->cache->guideIdsFor(asset.id)).contains(902)) {
                d->asset = asset;
                return d;
            }
        }
        qFatal("no synced asset has two checklists");
    }

    /// The id of the one cached asset; none when there are more or none.
    static std::optional<qint64> onlyAssetOf(AssetCache& cache)
    {
        const QList<CachedAsset> assets = finish(cache.searchAssets(QString()));
        return assets.size() == 1 ? std::optional<qint64>(assets.first().id) : std::nullopt;
    }

    /// Empties the cache's assets, then, with `keep`, puts `assetId` back with its first
    /// checklist only, as an older answer listed it.
    static void resetCacheTo(AssetCache& cache, qint64 assetId, bool keep)
    {
        finish(cache.clear());
        QVERIFY(!finish(cache.assetById(assetId)));
        if (!keep)
            return;
        const Json asset{{"id", assetId},
                         {"asset_reference", "OLD-" + std::to_string(assetId)},
                         {"asset_name", "As an older answer had it"},
                         {"guide_ids", Json::array({901})},
                         {"serials", Json::array()}};
        const Json guide{
            {"id", 901}, {"title", "Daily machine check"}, {"questions", Json::array()}, {"documents", Json::array()}};
        finish(cache.upsertAsset(SnapshotAsset::fromJson(asset), {SnapshotGuide::fromJson(guide)}));
    }

    /// A boot screen that resumed `username`'s sign-in, with the app's own handset client, sync
    /// and drain over the simulator.
    BootScreenState& signedIn(BootFixture& f, const QString& username = QStringLiteral("dispatch"))
    {
        signInOnBootPlatform(f, *m_sim, username);
        return started(f);
    }

    static BootScreenState& started(BootFixture& f)
    {
        BootScreenState& boot = f.make([](BootScreenServices& s) {
            s.makeSyncService = [](SyncService::Parts parts) {
                return std::make_unique<SyncService>(std::move(parts));
            };
            s.makeQueueDrain = [](VantorelApi& api, OutboundQueue& queue) {
                return std::make_unique<QueueDrain>(api, queue);
            };
        });
        f.frame();
        return boot;
    }

    std::unique_ptr<SimulatorFixture> m_sim;
};

QTEST_GUILESS_MAIN(TestBootPrestart)
#include "tst_boot_prestart.moc"
