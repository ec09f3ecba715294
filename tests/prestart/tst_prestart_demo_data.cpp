// The platform simulator's pre-start data as a device takes it in: synced through the real sync
// service into a real cache, then read with the cache's own rules and downloaded through the
// file caches. The screens' tests and the demo name these assets; here is what each one shows.

#include "auth/test_support.h"
#include "config.h"
#include "platform/memory_secure_store.h"
#include "prestart/api/api_client.h"
#include "prestart/api/handset_identity.h"
#include "prestart/api/server_capabilities.h"
#include "prestart/api/sync_service.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/cache/cache_db.h"
#include "prestart/cache/document_cache.h"
#include "prestart/cache/question_image_cache.h"
#include "prestart/queue/outbound_queue.h"
#include "prestart/queue/queue_db.h"
#include "sim/platform_simulator.h"
#include "support/core/fake_clock.h"
#include "support/sim/sim_sign_in.h"
#include "support/sim/simulator_fixture.h"

#include <QGuiApplication>
#include <QImage>
#include <QNetworkAccessManager>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <variant>

using namespace vantorel;
using namespace vantorel::testing;

namespace {

// The path is a parameter, so it lives in the coroutine's own frame. A capture of the calling
// lambda would be read through the closure and would be lost if the closure went away while the
// task was suspended.
QCoro::Task<QString> demoDataDocumentsAt(QString path)
{
    co_return path;
}

/// A refusal as one line: "missing: A, B; expired: C", "unknown operator", or "" for none.
QString demoDataRefusalText(const std::optional<QualificationRefusal>& refusal)
{
    // An empty optional must be caught first, because the lines below dereference it.
    if (!refusal)
        return QString();
    if (std::holds_alternative<OperatorUnknown>(*refusal))
        return QStringLiteral("unknown operator");
    // std::get throws for any other alternative, so a new kind of refusal would stop the test here
    // instead of being printed as this one.
    const auto& missing = std::get<QualificationsMissing>(*refusal);
    // Both halves are printed even when one list is empty, as in "missing: ; expired: Dogging
    // ticket". The two-argument arg() fills both places in one pass, so a percent sign in a
    // ticket's name is not taken for a placeholder.
    return QStringLiteral("missing: %1; expired: %2").arg(missing.missing.join(u", "), missing.expired.join(u", "));
}

// Keeps the order the cache returned, so comparing the texts also checks that order.
QStringList demoDataInductionTexts(const QList<InductionDue>& due)
{
    QStringList texts;
    for (const InductionDue& each : due)
        texts.append(each.name + (each.expired ? QStringLiteral(" (expired)") : QStringLiteral(" (never done)")));
    return texts;
}

/// An enrolled handset's stores: each member is made from those above it.
struct DemoDataDevice
{
    // The two databases are opened by their member initialisers, before cache and queue
    // dereference them. Members are made in the order they are declared, whatever the order
    // written here.
    DemoDataDevice(QNetworkAccessManager& network, Clock& clock)
        : api(identity, &network)
        , cache(*cacheDb, clock)
        , queue(*queueDb, clock)
    { }

    // Declared first and so destroyed last: the folder is removed only after both databases kept
    // in it are closed.
    QTemporaryDir documents;
    MemorySecureStore store;
    QString handsetId = QStringLiteral("5d2e8f14-3b6a-4c9d-8e71-0a9b3c4d5e6f");
    // The closure holds this and reads handsetId when it is called, so a device must stay where it
    // was built and must not be copied or moved.
    HandsetIdentity identity{store, [this] { return handsetId; }};
    VantorelApi api;
    const std::unique_ptr<CacheDatabase> cacheDb = CacheDatabase::open(documents.path());
    const std::unique_ptr<QueueDatabase> queueDb = QueueDatabase::open(documents.path());
    AssetCache cache;
    OutboundQueue queue;
    ServerCapabilities capabilities{store};
    // Built last from four of the members above, and therefore the first to be destroyed.
    SyncService sync{SyncService::Parts{capabilities, api, cache, queue, [] { return true; }}};
};

} // namespace

// The test functions share one device that is synced once, and they only read its cache. One that
// wrote to the cache or synced again would change what the later ones see. Files are downloaded
// into temporary folders of their own.
class TestPrestartDemoData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The order matters: the simulator becomes the app's platform, a web session is opened on
        // it, the clock is set, and only then is the device made, enrolled with that session and
        // synced.
        m_sim = std::make_unique<SimulatorFixture>();
        m_sim->useAsAppPlatform();
        const SimSession web = signInOverHttp(*m_sim, QStringLiteral("dispatch"));
        m_userId = m_sim->account(QStringLiteral("dispatch")).websiteUserId;
        // The device's clock is the platform's: tickets and inductions lapse by the platform's dates.
        m_sim->control().run([this](sim::PlatformSimulator& s) { m_clock.setNowMs(s.clock().nowMs()); });
        m_device = std::make_unique<DemoDataDevice>(m_network, m_clock);
        QVERIFY(finish(m_device->api.enrol(web.csrfToken, m_device->handsetId, web.sessionId)).accepted());
        // Everything below reads what this run stored. When a check in initTestCase() fails, Qt
        // Test runs none of the test functions, so they can take a synced device for granted.
        const SyncResult synced = finish(m_device->sync.run(true, m_clock.now()));
        QCOMPARE(synced.status, SyncStatus::updated);
    }
    void cleanupTestCase()
    {
        // Taken down in the reverse order of the set-up: the device goes before the platform it
        // talks to. Resetting an empty pointer does nothing, so this also works when
        // initTestCase() stopped early.
        m_device.reset();
        m_sim.reset();
        VantorelConfig::overrideForTesting(std::nullopt);
    }

    void eachAssetShowsItsStartCheck_data()
    {
        QTest::addColumn<qint64>("assetId");
        QTest::addColumn<QList<qint64>>("guides");
        QTest::addColumn<bool>("offlineEligible");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QStringList>("inductions");
        // Says only whether the asset has a photo link; everyLinkedFileComesDown() fetches the
        // photos themselves.
        QTest::addColumn<bool>("photo");
        QTest::newRow("plain") << qint64(1001) << QList<qint64>{901} << true << "" << QStringList() << true;
        QTest::newRow("three checklists, a held ticket")
            << qint64(1005) << QList<qint64>{901, 903, 904} << true << "" << QStringList() << true;
        // The ticket is held, so the refusal is empty, just as for an asset that asks for none.
        QTest::newRow("a ticket nobody holds")
            << qint64(1009) << QList<qint64>{901} << true
            << "missing: Elevated work platform licence; expired: Dogging ticket" << QStringList() << true;
        // The two lists are not exclusive. Here the lapsed ticket is named in both, while for
        // asset 1009 above it is named only as expired.
        QTest::newRow("an expired ticket")
            << qint64(1013) << QList<qint64>{901} << true << "missing: Dogging ticket; expired: Dogging ticket"
            << QStringList() << true;
        QTest::newRow("inductions due") << qint64(1017) << QList<qint64>{901} << true << ""
                                        << QStringList{"Confined space induction (expired)",
                                                       "Excavator familiarisation (never done)"}
                                        << true;
        // Such an asset is still synced together with its checklist; only the flag differs from
        // the plain row.
        QTest::newRow("not offline-eligible")
            << qint64(1021) << QList<qint64>{901} << false << "" << QStringList() << true;
        // No checklist is linked to this asset, so the cache must return an empty list of ids and
        // the loop over guides has nothing to look up.
        QTest::newRow("the standard pre-start")
            << qint64(1025) << QList<qint64>{} << true << "" << QStringList() << true;
        QTest::newRow("no photo") << qint64(1029) << QList<qint64>{901} << true << "" << QStringList() << false;
    }
    void eachAssetShowsItsStartCheck()
    {
        QFETCH(qint64, assetId);
        QFETCH(QList<qint64>, guides);
        QFETCH(bool, offlineEligible);
        QFETCH(QString, refusal);
        QFETCH(QStringList, inductions);
        QFETCH(bool, photo);
        const std::optional<CachedAsset> asset = finish(m_device->cache.assetById(assetId));
        QVERIFY(asset);
        QList<qint64> linked = finish(m_device->cache.guideIdsFor(assetId));
        // The rows list their ids in ascending order; sorting keeps the cache's own order out of
        // the comparison.
        std::sort(linked.begin(), linked.end());
        QCOMPARE(linked, guides);
        // An id can be linked without its checklist being stored, so each one is looked up as
        // well.
        for (const qint64 id : guides)
            QVERIFY(finish(m_device->cache.guide(id)));
        QCOMPARE(asset->offlineEligible, offlineEligible);
        QCOMPARE(demoDataRefusalText(finish(m_device->cache.qualificationRefusalFor(assetId, m_userId))), refusal);
        QCOMPARE(demoDataInductionTexts(finish(m_device->cache.inductionsDueFor(assetId, m_userId))), inductions);
        QCOMPARE(asset->imageUrl.has_value(), photo);
    }

    // The screens' tests take each flag from one of these checklists.
    void betweenThemTheChecklistsSetEveryFlag()
    {
        QStringList set;
        // Records a flag's name the first time it is found set. Flags that are false leave no
        // trace, so one that no checklist sets shows up below as a missing name.
        const auto note = [&set](bool value, const char* name) {
            if (value && !set.contains(QLatin1String(name)))
                set.append(QLatin1String(name));
        };
        for (const qint64 id : cachedGuideIds()) {
            const GuideBundle bundle = guideOf(id);
            const CachedGuide& g = bundle.guide;
            note(g.signatureRequired, "signature");
            note(g.nominateObserver, "observer");
            note(g.randomiseQuestions, "randomised");
            note(g.allowHoursUpdate, "hours allowed");
            note(g.requireHoursUpdate, "hours required");
            note(g.requireKilometersUpdate, "kilometres required");
            note(g.isOnHireChecklist, "on hire");
            for (const CachedQuestion& q : bundle.questions) {
                note(q.requiredToBeYes, "required yes");
                note(q.noStillOperates, "still operates");
                note(q.imageRequiredForYesResponse, "photo for yes");
                note(q.generateWorkOrderOnFailure, "work order");
                note(q.imageUrl && q.imageUrl->startsWith(u'/'), "relative image");
                // The slash closes the origin. Without it, an origin ending in port 80 would also
                // match a link to port 8080 on the same host.
                note(q.imageUrl && q.imageUrl->startsWith(m_sim->origin() + u'/'), "absolute image");
            }
            for (const CachedDocument& d : bundle.documents) {
                note(d.requiredToBeYes, "required document");
                note(!d.requiredToBeYes, "optional document");
            }
        }
        // Names were added in the order they were met; the expected list is alphabetical.
        set.sort();
        QCOMPARE(set,
                 (QStringList{"absolute image", "hours allowed", "hours required", "kilometres required", "observer",
                              "on hire", "optional document", "photo for yes", "randomised", "relative image",
                              "required document", "required yes", "signature", "still operates", "work order"}));
    }

    void theReadingsAreInTheUnitsThePlatformCounts()
    {
        // A vehicle and a machine: the platform counts distance in metres, and a machine without an
        // odometer has no reading at all.
        for (const CachedAsset& listed : finish(m_device->cache.searchAssets(QString()))) {
            const qint64 id = listed.id;
            double hours = 0;
            double kilometres = 0;
            // The lambda writes to locals that are read straight afterwards, which relies on run()
            // having finished it before returning.
            m_sim->control().run([&](sim::PlatformSimulator& s) {
                const sim::FleetAsset* a = s.fleet().asset(int(id));
                // Minus one marks an asset the simulator does not know; a 0 could pass for a real
                // reading.
                hours = a ? a->engineHours : -1;
                kilometres = a ? a->odometerKm : -1;
            });
            const std::optional<CachedAsset> asset = finish(m_device->cache.assetById(id));
            QVERIFY(asset && asset->hourMeter);
            // Hours are expected to one decimal: 1234.56 becomes 12345.6, rounds to 12346 and
            // gives 1234.6.
            QCOMPARE(*asset->hourMeter, std::round(hours * 10) / 10);
            // Kilometres become whole metres, so 12.3456 km is expected as 12346. An odometer at 0
            // takes the other branch and must have no cached reading, not a reading of 0.
            if (kilometres > 0)
                QCOMPARE(asset->meters, std::optional<qint64>(std::llround(kilometres * 1000)));
            else
                QCOMPARE(asset->meters, std::nullopt);
        }
    }

    void everyLinkedFileComesDown_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("reference images") << "question";
        QTest::newRow("asset photos") << "asset";
    }
    void everyLinkedFileComesDown()
    {
        QFETCH(QString, kind);
        QStringList links;
        // The reference images hang on the questions of the checklists, the photos on the assets,
        // so each row collects its links in its own way.
        if (kind == u"question") {
            for (const qint64 id : cachedGuideIds()) {
                const GuideBundle bundle = guideOf(id);
                for (const CachedQuestion& q : bundle.questions) {
                    if (q.imageUrl)
                        links.append(*q.imageUrl);
                }
            }
        } else {
            for (const CachedAsset& asset : finish(m_device->cache.searchAssets(QString()))) {
                if (asset.imageUrl)
                    links.append(*asset.imageUrl);
            }
        }
        // Without this the loop below would pass on an empty list.
        QVERIFY(links.size() >= 2);
        QTemporaryDir documents;
        QuestionImageCache images([path = documents.path()] { return demoDataDocumentsAt(path); }, m_network, m_clock);
        for (const QString& link : links) {
            // Relative and absolute links both go through resolve() with the simulator's origin as
            // the base, and each must come out as an address.
            const std::optional<QUrl> address = QuestionImageCache::resolve(link, QUrl(m_sim->origin()));
            QVERIFY2(address, qPrintable(link));
            const std::optional<QString> file = finish(images.fetch(*address));
            QVERIFY2(file, qPrintable(link));
            // QImage is null when the file cannot be decoded, so an error page stored under an
            // image's name fails here.
            const QImage image(*file);
            QVERIFY2(!image.isNull(), qPrintable(link));
            // Big enough to be worth zooming into.
            QVERIFY(image.width() >= 320 && image.height() >= 200);
        }
    }

    void everyDocumentIsAPdfOfSeveralPages()
    {
        QTemporaryDir documents;
        DocumentCache cache([path = documents.path()] { return demoDataDocumentsAt(path); }, m_network, m_clock);
        int seen = 0;
        for (const qint64 id : cachedGuideIds()) {
            const GuideBundle bundle = guideOf(id);
            for (const CachedDocument& d : bundle.documents) {
                // Downloaded as linked: the platform links its documents absolutely.
                QVERIFY2(d.url.startsWith(m_sim->origin() + u'/'), qPrintable(d.url));
                const std::optional<QString> file = finish(cache.download(d.id, QUrl(d.url)));
                QVERIFY2(file, qPrintable(d.url));
                QPdfDocument pdf;
                // Loading from a file name finishes before load() returns, so the page count can
                // be read at once.
                QCOMPARE(pdf.load(*file), QPdfDocument::Error::None);
                QVERIFY2(pdf.pageCount() >= 2, qPrintable(d.url));
                ++seen;
            }
        }
        // Counts links, not distinct files: a document on two checklists would count twice. The
        // number also shows that the loops found documents at all.
        QCOMPARE(seen, 5);
    }

private:
    /// The checklists of the synced assets, each once.
    QList<qint64> cachedGuideIds()
    {
        QList<qint64> ids;
        for (const CachedAsset& asset : finish(m_device->cache.searchAssets(QString()))) {
            for (const qint64 id : finish(m_device->cache.guideIdsFor(asset.id))) {
                // Several assets share a checklist, 901 for example, so an id is added only when
                // it is new.
                if (!ids.contains(id))
                    ids.append(id);
            }
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    GuideBundle guideOf(qint64 id)
    {
        const std::optional<GuideBundle> bundle = finish(m_device->cache.guide(id));
        // QVERIFY returns without a value and cannot be used in a function that returns a bundle,
        // so a missing checklist ends the whole run.
        if (!bundle)
            qFatal("checklist %lld is not cached", id);
        return *bundle;
    }

    std::unique_ptr<SimulatorFixture> m_sim;
    // Declared, like the clock, before the device that is built with it, so both outlive the
    // device however the test object is destroyed.
    QNetworkAccessManager m_network;
    FakeClock m_clock;
    // Made once the simulator is the app's platform.
    std::unique_ptr<DemoDataDevice> m_device;
    int m_userId = 0;
};

// Written out because images and PDF pages need a QGuiApplication. It has to exist before the test
// object, whose network manager is a member.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    TestPrestartDemoData test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_prestart_demo_data.moc"
