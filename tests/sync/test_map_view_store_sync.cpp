/*
 * Tests the map view store joined to a NativePreferencesSync engine, with a fake platform standing
 * in for the server. A change passes from the store to the device's engine and on to the platform;
 * load() brings the engine's items back and rewrites the local file from them. Two devices that
 * share one platform but have their own folders show what travels and what stays behind. Most
 * tests compare three views of the same data: the returned document, the file on disk, and the
 * revisions and counters the platform keeps.
 */
#include "sync_tests.h"

#include "store_outcomes.h"

#include "core/json.h"
#include "core/uuid.h"
#include "fake_preference_platform.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/sync/map_view_preferences_store.h"
#include "live_map/sync/native_preference_rules.h"
#include "live_map/sync/native_preferences_sync.h"
#include "live_map/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace vantorel {
namespace {

using testing::contents;
using testing::FakePreferencePlatform;
using testing::messageOf;
using testing::outcomeOf;
using testing::run;

const QUrl platformOriginStoreSync(QStringLiteral("https://fleet.example.com"));

// One device of the account: its support folder, its engine and a store bound to it.
struct DeviceStoreSync
{
    // The callbacks capture this, so a device must stay where it was built and cannot be copied or
    // moved. engineUserId may differ from the 7 in scope, which gives the store an engine of the
    // wrong account.
    DeviceStoreSync(FakePreferencePlatform& platform, const QString& name, qint64 engineUserId = 7)
        : engine(std::make_unique<NativePreferencesSync>(platformOriginStoreSync, standardNativePreferenceKinds(),
                                                         platform.transport(name, engineUserId), engineUserId,
                                                         [this] { return folder.path(); }))
        , store([this] { return folder.path(); }, [this](const MapViewScope&) { return engine.get(); })
    { }

    // The order of these members matters: the engine and the store ask for the folder's path, and
    // the store asks for the engine. Being declared in this order, they are destroyed in reverse,
    // so nothing outlives what it uses.
    QTemporaryDir folder;
    std::unique_ptr<NativePreferencesSync> engine;
    MapViewPreferencesStore store;
    MapViewScope scope{platformOriginStoreSync, 7};

    QString path() const { return store.filePath(scope); }
};

// Puts a file in place before the store's first load, as if an earlier run had left it. The
// envelope must name the same origin and user id as the device's scope, or the store would refuse
// to read it.
void writeDocument(const DeviceStoreSync& device, const char* document)
{
    OrderedJson file = OrderedJson::object();
    file["version"] = 1;
    file["origin"] = "https://fleet.example.com";
    file["website_user_id"] = 7;
    file["document"] = OrderedJson::parse(document);
    QDir().mkpath(QFileInfo(device.path()).absolutePath());
    QFile out(device.path());
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(encodeJson(file));
}

QStringList keysOfStoreSync(const QList<MapFavouriteRef>& refs)
{
    // A reference's key is "account:12" or, with a client, "3:5". The platform's key for the
    // latter is "client:3:5", so the two forms cannot be compared directly.
    QStringList keys;
    for (const MapFavouriteRef& ref : refs)
        keys.append(ref.key());
    return keys;
}

// A view as it was stored before sync, under a legacy id, with this device's sidebar width.
const char* const legacyDocument = R"({"remembered": null,
    "views": [{"id": "7", "name": "Depot", "preferences": {"provider": "google", "satellite": true, "search": "crane",
        "statuses": [], "power": "all", "sort": "name", "stats_mode": false, "sidebar_width": 400}}],
    "favourites": {"account": ["12", "abc"], "client:3": ["5"]}})";

class MapViewStoreSyncTest : public QObject
{
    Q_OBJECT

private slots:
    void legacyItemsAreImportedOnceAndRebuiltFromTheEngine()
    {
        FakePreferencePlatform platform;
        DeviceStoreSync device(platform, QStringLiteral("first"));
        writeDocument(device, legacyDocument);

        const MapViewDocument loaded = run(device.store.load(device.scope));
        // The old id "7" is not a UUID, so the view travels under the id derived from it, and the
        // rebuilt document carries that id as well.
        const QString wireId = MapViewPreferencesStore::wireViewId(device.scope, QStringLiteral("7"));
        QCOMPARE(loaded.views().size(), 1);
        QCOMPARE(loaded.views().first().id(), wireId);
        QCOMPARE(loaded.views().first().name(), QStringLiteral("Depot"));
        QCOMPARE(loaded.views().first().preferences().fields().provider, QStringLiteral("google"));
        // The device member stays on the device and is kept.
        QCOMPARE(loaded.views().first().preferences().fields().sidebarWidth, std::optional<double>(400));
        // The stored "abc" is not an asset id, so it is not imported and is gone from the rebuilt
        // list.
        QCOMPARE(loaded.favouritesUnder(u"account"_qs), QStringList{u"12"_qs});
        QCOMPARE(loaded.favouritesUnder(u"client:3"_qs), QStringList{u"5"_qs});
        QVERIFY(platform.revisionOf("view", wireId.toStdString()) > 0);
        QVERIFY(platform.revisionOf("favourite", "account:12") > 0);
        QVERIFY(platform.revisionOf("favourite", "client:3:5") > 0);
        // One view and two favourites. The unusable "abc" must not become a fourth item.
        QCOMPARE(platform.itemCount(), std::size_t(3));

        // The file now holds the engine's items under their wire ids.
        const MapViewDocument cached = run(device.store.loadCached(device.scope));
        QCOMPARE(cached, loaded);
        QCOMPARE(keysOfStoreSync(run(device.store.loadAllFavourites(device.scope))), (QStringList{u"account:12"_qs, u"3:5"_qs}));
        // A second load finds items that already have their wire ids, so it must not add them
        // again under new keys.
        run(device.store.load(device.scope));
        QCOMPARE(platform.itemCount(), std::size_t(3));
    }

    void twoDevicesConverge()
    {
        // Declared before the devices, so it is destroyed after the engines that talk to it.
        FakePreferencePlatform platform;
        DeviceStoreSync first(platform, QStringLiteral("first"));
        DeviceStoreSync second(platform, QStringLiteral("second"));
        MapViewPreferences::Fields fields;
        fields.search = QStringLiteral("crane");
        fields.sidebarWidth = 500;
        const MapViewDocument created =
            run(first.store.create(first.scope, QStringLiteral("Depot"), MapViewPreferences(fields)));
        run(first.store.setFavourite(first.scope, QStringLiteral("12"), QStringLiteral("3"), true));
        // Waits until the first device's changes have reached the platform. Without it the second
        // device might load before they arrive.
        run(first.engine->refresh());

        const MapViewDocument seen = run(second.store.load(second.scope));
        QCOMPARE(seen.views().size(), 1);
        // The id given by create() is already a UUID, so both devices know the view by the same id
        // and the removal below can name it.
        QCOMPARE(seen.views().first().id(), created.views().first().id());
        QCOMPARE(seen.views().first().preferences().fields().search, QStringLiteral("crane"));
        // The other device's layout did not travel: this one has the defaults.
        QCOMPARE(seen.views().first().preferences().fields().sidebarWidth, std::nullopt);
        QCOMPARE(seen.favouritesUnder(u"client:3"_qs), QStringList{u"12"_qs});

        run(second.store.remove(second.scope, created.views().first().id()));
        run(second.store.setFavourite(second.scope, QStringLiteral("12"), QStringLiteral("3"), false));
        // The removals have to reach the platform before the first device loads, for the same
        // reason as above.
        run(second.engine->refresh());
        const MapViewDocument after = run(first.store.load(first.scope));
        QVERIFY(after.views().isEmpty());
        // The whole favourites map is empty, not just the list: the "client:3" key goes with its
        // last asset.
        QVERIFY(after.favourites().isEmpty());
    }

    void removingAViewThatIsGoneStillSendsTheRemoval()
    {
        FakePreferencePlatform platform;
        DeviceStoreSync first(platform, QStringLiteral("first"));
        DeviceStoreSync second(platform, QStringLiteral("second"));
        const QString id =
            run(first.store.create(first.scope, QStringLiteral("Depot"), MapViewPreferences())).views().first().id();
        run(first.engine->refresh());
        // Counts what has been uploaded for this view so far, so the check below sees just what
        // the second device adds.
        const std::size_t sent = platform.baseRevisions[id.toStdString()].size();
        // The second device never loaded it, so its file does not hold it.
        QCOMPARE(messageOf(second.store.remove(second.scope, id)), QStringLiteral("done"));
        run(second.engine->refresh());
        // It went out as a removal; the platform settles it against its own revision.
        const std::vector<std::string>& bases = platform.baseRevisions[id.toStdString()];
        QCOMPARE(bases.size(), sent + 1);
        // The second device has no revision of this item, so it sends "0" as the revision its
        // change is based on.
        QCOMPARE(bases.back(), std::string("0"));
    }

    void rememberedViewNeverSyncs()
    {
        FakePreferencePlatform platform;
        DeviceStoreSync device(platform, QStringLiteral("first"));
        // Loads once before counting, so that the traffic of the first sync is not mistaken for
        // traffic caused by the remembered view.
        run(device.store.load(device.scope));
        const int uploads = platform.uploads;
        const int pulls = platform.pulls;
        run(device.store.saveRemembered(device.scope, MapViewPreferences()));
        // Gives a sync run that might have been queued the chance to start before the counters are
        // compared.
        QCoreApplication::processEvents();
        QCOMPARE(platform.uploads, uploads);
        QCOMPARE(platform.pulls, pulls);
        QCOMPARE(device.engine->status().pending, 0);
        QVERIFY(run(device.store.loadCached(device.scope)).remembered());
    }

    void aChangeStartsASyncRunOfItsOwn()
    {
        FakePreferencePlatform platform;
        DeviceStoreSync device(platform, QStringLiteral("first"));
        run(device.store.setFavourite(device.scope, QStringLiteral("12"), std::nullopt, true));
        // No refresh() is called here: the upload has to come from the change itself. It runs
        // later, from the event loop, so the check is repeated while events are processed.
        QTRY_VERIFY(platform.revisionOf("favourite", "account:12") > 0);
        QTRY_COMPARE(device.engine->status().pending, 0);
    }

    void changesNeedTheEngineOfThisAccount_data()
    {
        QTest::addColumn<bool>("disposed");
        QTest::newRow("engine closed") << true;
        QTest::newRow("engine of another account") << false;
    }

    void changesNeedTheEngineOfThisAccount()
    {
        QFETCH(bool, disposed);
        FakePreferencePlatform platform;
        // The closed engine belongs to the right user, so closing is the one thing wrong in that
        // row; in the other row the engine is open but belongs to user 8.
        DeviceStoreSync device(platform, QStringLiteral("first"), disposed ? 7 : 8);
        writeDocument(device, legacyDocument);
        const QByteArray before = contents(device.path());
        if (disposed)
            device.engine->dispose();
        const QString unverified = QStringLiteral("Your map sync account could not be verified.");
        QCOMPARE(messageOf(device.store.load(device.scope)), unverified);
        QCOMPARE(messageOf(device.store.setFavourite(device.scope, QStringLiteral("1"), std::nullopt, true)),
                 unverified);
        // Even the remembered view, which is never uploaded, is refused, so the account check
        // covers changes that stay on the device.
        QCOMPARE(messageOf(device.store.saveRemembered(device.scope, MapViewPreferences())), unverified);
        // The file holds old items that a normal load would import and rewrite. Unchanged bytes
        // show that a refused load does not begin that work.
        QCOMPARE(contents(device.path()), before);
    }

    void anEngineClosedDuringAChangeLeavesTheFile()
    {
        FakePreferencePlatform platform;
        DeviceStoreSync device(platform, QStringLiteral("first"));
        // Completes one change first, so there is a file with content that the interrupted
        // create() could damage.
        run(device.store.setFavourite(device.scope, QStringLiteral("1"), std::nullopt, true));
        const QByteArray before = contents(device.path());
        // The engine closes while the change waits on it.
        auto creating =
            testing::start(outcomeOf(device.store.create(device.scope, QStringLiteral("Depot"), MapViewPreferences())));
        device.engine->dispose();
        const QString message = creating.get();
        // The closing may be noticed by the engine or by the store, depending on how far the
        // change had come, so either sentence is accepted.
        QVERIFY2(message == u"Map sync account is closed."
                     || message == u"Your map sync account could not be verified.",
                 qPrintable(message));
        QCOMPARE(contents(device.path()), before);
    }
};

} // namespace

// Hands the otherwise file-local test class to its caller, which owns the object.
std::unique_ptr<QObject> makeMapViewStoreSyncTest()
{
    return std::make_unique<MapViewStoreSyncTest>();
}

} // namespace vantorel

#include "test_map_view_store_sync.moc"
