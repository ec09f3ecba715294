/*
 * Runs the sync engine through the client API against a platform simulator, to check what the two
 * agree on: paging, revisions, conflicts, refusals and repeated operations. Each case starts with
 * a fresh simulator from init() and creates devices that all belong to the admin account, so they
 * share one set of stored items but keep separate local folders. Changes are queued on a device
 * first and travel when it syncs; another device sees them after its own later sync. Simulator
 * state is seeded or read inside control().run(), and the results are compared with what the
 * device holds.
 */
#include "sync_tests.h"

#include "live_map/client/live_map_exception.h"
#include "live_map/sim_harness.h"
#include "live_map/sync/native_preferences_sync.h"
#include "live_map/sync/native_preferences_sync_indicator.h"
#include "live_map/task_runner.h"
#include "sim/preference_sync.h"
#include "sync_fixtures.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace vantorel {
namespace {

using testing::favouriteItem;
using testing::itemUuid;
using testing::SimClient;
using testing::SimulatorFixture;
using testing::viewItem;

// Used both to delay the endpoint and to count its requests, so it has to match the path the
// client calls for preferences.
const QString path = QStringLiteral("/map-view/native-preferences/");

// One signed-in device of the admin account: its own session, folder and engine.
struct SimDevice
{
    // Members are built in declaration order, so the client exists before the transport takes its
    // raw API pointer, and the engine is destroyed before the client and folder it relies on.
    SimDevice(SimulatorFixture& fixture)
        : client(fixture, QStringLiteral("admin"))
        , engine(
              QUrl(fixture.origin()), standardNativePreferenceKinds(),
              [api = client.api.get()](QString cursor, std::optional<Json> operations) {
                  return api->nativePreferences({}, std::move(cursor), std::move(operations));
              },
              fixture.account(QStringLiteral("admin")).websiteUserId, [this] { return folder.path(); })
    { }

    QList<NativePreferenceEntry> entries(const QString& kind) { return testing::run(engine.entries(kind)); }
    void sync() { testing::run(engine.refresh()); }
    // Queues the items on this device; the cases call sync() to carry them to the platform.
    void change(QList<NativePreferenceEntry> items) { testing::run(engine.applyChanges(std::move(items))); }

    QTemporaryDir folder;
    SimClient client;
    NativePreferencesSync engine;
};

// Each item must hold a value with a text name, since the optional is dereferenced without a
// check. The order of the input is kept.
QStringList names(const QList<NativePreferenceEntry>& items)
{
    QStringList result;
    for (const NativePreferenceEntry& item : items)
        result.append(QString::fromStdString((*item.value)["name"].get<std::string>()));
    return result;
}

// The key is fixed, so two calls describe the same tab set, and it is repeated as the id inside
// the value. The tab's address is built on the simulator's own origin.
NativePreferenceEntry tabSetItem(const QString& origin, const QString& name)
{
    NativePreferenceEntry entry;
    entry.kind = QStringLiteral("tabset");
    entry.key = itemUuid(50);
    entry.value = OrderedJson{
        {"id", entry.key.toStdString()},
        {"name", name.toStdString()},
        {"tabs",
         OrderedJson::array({OrderedJson{
             {"id", itemUuid(51).toStdString()}, {"title", "Jobs"}, {"url", (origin + "/jobs/").toStdString()}}})}};
    return entry;
}

class SyncOverSimulatorTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each case and each data row, so stored items, revisions and
    // request counts never carry over from one to the next.
    void init()
    {
        m_fixture = std::make_unique<SimulatorFixture>();
        m_fixture->useAsAppPlatform();
        m_admin = m_fixture->account(QStringLiteral("admin")).websiteUserId;
    }
    // Runs after the case has returned, when its local devices are already gone, so no engine
    // outlives the simulator it talks to.
    void cleanup() { m_fixture.reset(); }

    void twoDevicesConverge()
    {
        SimDevice first(*m_fixture);
        SimDevice second(*m_fixture);
        first.change({viewItem(itemUuid(1), "Depot"), favouriteItem("12"), tabSetItem(m_fixture->origin(), "Morning")});
        first.sync();
        second.sync();
        QCOMPARE(names(second.entries("view")), QStringList{"Depot"});
        QCOMPARE(second.entries("favourite").size(), 1);
        QCOMPARE(names(second.entries("tabset")), QStringList{"Morning"});

        // The second argument of favouriteItem() makes this a removal: after both syncs the first
        // device has no favourites left. The edit rests on the revision just pulled, so it causes
        // no conflict.
        second.change({viewItem(itemUuid(1), "Yard"), favouriteItem("12", true)});
        // The editing device syncs first; in the other order the first device would pull before
        // "Yard" had been uploaded.
        second.sync();
        first.sync();
        QCOMPARE(names(first.entries("view")), QStringList{"Yard"});
        QVERIFY(first.entries("favourite").isEmpty());
        QCOMPARE(first.engine.status().state, NativePreferencesSyncState::synced);
        QCOMPARE(second.engine.status().conflicts, 0);
    }

    void conflictKeepsTheServerVersion()
    {
        SimDevice first(*m_fixture);
        SimDevice second(*m_fixture);
        first.change({viewItem(itemUuid(2), "Original")});
        first.sync();
        second.sync();
        first.change({viewItem(itemUuid(2), "First")});
        first.sync();
        // Declared after the devices, so it is destroyed before the engine it is bound to.
        NativePreferencesSyncIndicator indicator;
        indicator.bind(&second.engine);
        // This edit still rests on the revision of "Original", while the platform already holds
        // "First". The upload is therefore a conflict: "Second" is dropped and the device ends up
        // with "First".
        second.change({viewItem(itemUuid(2), "Second")});
        second.sync();
        QVERIFY(indicator.panelLines().contains(
            QStringLiteral("Another device changed a saved item. The latest server version was kept.")));
        QCOMPARE(
            indicator.tooltip(),
            QStringLiteral("Account sync: All changes saved to your account. Another device updated a saved item"));
        QCOMPARE(names(second.entries("view")), QStringList{"First"});
        QCOMPARE(second.engine.status().conflicts, 1);
        // The engine's message and the indicator's panel line are worded differently, so each is
        // pinned on its own.
        QCOMPARE(second.engine.status().message,
                 std::optional<QString>(
                     QStringLiteral("Another device changed a saved item. Its latest version was kept.")));
    }

    void pagesOf500()
    {
        m_fixture->control().run([this](sim::PlatformSimulator& s) {
            // Stored straight on the platform, so the device has to pull everything: 1100 items in
            // pages of 500 make 500 + 500 + 100, which is three requests.
            for (int asset = 1; asset <= 1100; ++asset)
                sim::preference_sync::storeUnchecked(s, m_admin, "favourite", "account:" + std::to_string(asset),
                                                     Json{{"asset_id", std::to_string(asset)}, {"client_id", nullptr}});
        });
        SimDevice device(*m_fixture);
        // Taken just before the sync, so that requests made earlier are not counted.
        const int before = m_fixture->control().requestCount(path);
        device.sync();
        QCOMPARE(m_fixture->control().requestCount(path) - before, 3);
        QCOMPARE(device.entries("favourite").size(), 1100);
    }

    void ownWritesAreKept_data()
    {
        QTest::addColumn<bool>("echo");
        QTest::newRow("the platform echoes them") << true;
        QTest::newRow("the platform leaves them out of its entries") << false;
    }

    // An uploaded item must survive locally with the platform's revision, whether or not the
    // answer lists it among the entries. With the echo off, the device cannot learn of its own
    // write from those entries.
    void ownWritesAreKept()
    {
        QFETCH(bool, echo);
        m_fixture->control().run([echo](sim::PlatformSimulator& s) { sim::preference_sync::setEcho(s, echo); });
        SimDevice device(*m_fixture);
        device.change({viewItem(itemUuid(3), "Kept"), favouriteItem("30")});
        device.sync();
        QCOMPARE(names(device.entries("view")), QStringList{"Kept"});
        QCOMPARE(device.entries("favourite").size(), 1);
        qint64 revision = 0;
        m_fixture->control().run([&](sim::PlatformSimulator& s) {
            revision = sim::preference_sync::revisionOf(s, m_admin, "view", itemUuid(3).toStdString());
        });
        QVERIFY(revision > 0);
        // The simulator gives the revision as a number and the entry holds it as decimal text,
        // hence the conversion. The check above rules out a match on the initial 0.
        QCOMPARE(device.entries("view").first().revision, QString::number(revision));
        QCOMPARE(device.engine.status().pending, 0);
    }

    void changeDuringARunUploadsWithoutAnotherTrigger()
    {
        SimDevice device(*m_fixture);
        // The pull is held up, so the change is queued while the run waits for the platform.
        m_fixture->control().delayEndpoint(path, 200);
        const int before = m_fixture->control().requestCount(path);
        auto run = testing::start(device.engine.refresh());
        // Once the request has been counted, the run is waiting for its delayed answer, so the
        // change below arrives in the middle of it. The isDone() check then confirms that the run
        // had not ended first.
        QVERIFY(testing::waitUntil([&] { return m_fixture->control().requestCount(path) > before; }));
        device.change({viewItem(itemUuid(7), "During")});
        QVERIFY(!run.isDone());
        // No second refresh is started: the run already under way must pick up the new change and
        // upload it before it finishes.
        run.get();
        qint64 revision = 0;
        m_fixture->control().run([&](sim::PlatformSimulator& s) {
            revision = sim::preference_sync::revisionOf(s, m_admin, "view", itemUuid(7).toStdString());
        });
        QVERIFY(revision > 0);
        QCOMPARE(device.engine.status().state, NativePreferencesSyncState::synced);
        QCOMPARE(device.engine.status().pending, 0);
    }

    void poisonedItemLeavesTheRest()
    {
        m_fixture->control().run([this](sim::PlatformSimulator& s) {
            // The key names asset 40 but the value says 41, so this entry contradicts itself and
            // must be skipped. The next one agrees on 42 and must arrive, and neither the sync
            // state nor the device's own upload may suffer.
            sim::preference_sync::storeUnchecked(s, m_admin, "favourite", "account:40",
                                                 Json{{"asset_id", "41"}, {"client_id", nullptr}});
            sim::preference_sync::storeUnchecked(s, m_admin, "favourite", "account:42",
                                                 Json{{"asset_id", "42"}, {"client_id", nullptr}});
        });
        SimDevice device(*m_fixture);
        device.change({viewItem(itemUuid(4), "Mine")});
        device.sync();
        QCOMPARE(device.engine.status().state, NativePreferencesSyncState::synced);
        QCOMPARE(device.entries("favourite").size(), 1);
        QCOMPARE(device.entries("favourite").first().key, QStringLiteral("account:42"));
        QCOMPARE(names(device.entries("view")), QStringList{"Mine"});
    }

    void unavailableItemIsRejectedAndGone()
    {
        SimDevice device(*m_fixture);
        device.change({viewItem(itemUuid(5), "Shared")});
        device.sync();
        m_fixture->control().run([this](sim::PlatformSimulator& s) {
            // Marked after the first sync, so the device holds a copy of an item that the platform
            // will no longer accept.
            sim::preference_sync::markUnavailable(s, m_admin, "view", itemUuid(5).toStdString());
        });
        device.change({viewItem(itemUuid(5), "Edited")});
        device.sync();
        // The rejection removes the item as a whole: neither the edit nor the earlier synced copy
        // remains, and nothing is left to retry.
        QVERIFY(device.entries("view").isEmpty());
        QCOMPARE(device.engine.status().pending, 0);
        // An old copy offered for import must not bring the item back into the upload queue.
        testing::run(device.engine.importLegacyBatch({viewItem(itemUuid(5), "Old copy")}));
        QCOMPARE(device.engine.status().pending, 0);
    }

    void platformRefusesWhatBreaksTheRules()
    {
        // Calls the API without an engine, so that the operations reach the platform exactly as
        // written here.
        SimClient client(*m_fixture, QStringLiteral("admin"));
        const Json wide{
            {"op_id", itemUuid(60).toStdString()},
            {"kind", "view"},
            {"key", itemUuid(6).toStdString()},
            {"base_revision", "0"},
            {"deleted", false},
            {"value",
             Json{{"id", itemUuid(6).toStdString()}, {"name", "Wide"}, {"preferences", Json{{"sidebar_width", 300}}}}}};
        const auto refused =
            testing::failureOf<LiveMapException>(client.api->nativePreferences({}, "0", Json::array({wide})));
        QCOMPARE(refused.statusCode(), std::optional<int>(400));

        Json good = wide;
        // Replaces the whole preferences object, so sidebar_width is gone. The op id stays the
        // same, which also shows that a refused operation does not use up its id.
        good["value"]["preferences"] = Json{{"zoom", 3}, {"center_lat", 1}, {"center_lng", 2}};
        const Json once = testing::run(client.api->nativePreferences({}, "0", Json::array({good})));
        // The same op id again is answered as the first time, not as a conflict.
        const Json again = testing::run(client.api->nativePreferences({}, "0", Json::array({good})));
        // Without this check, two empty acknowledgements would compare equal and prove nothing.
        // The repeat still says base revision 0 although the item now exists, so it is the op id
        // that keeps it from being a conflict.
        QVERIFY(!once["acknowledged_revisions"].empty());
        QVERIFY(again["acknowledged_revisions"] == once["acknowledged_revisions"]);
        QVERIFY(again["conflicts"].empty());
    }

private:
    // Held by pointer so that init() can build a new simulator for each case and cleanup() can
    // drop it.
    std::unique_ptr<SimulatorFixture> m_fixture;
    // The admin's website user id, set by init() and used to address that account's items inside
    // the simulator.
    int m_admin = 0;
};

} // namespace

std::unique_ptr<QObject> makeSyncOverSimulatorTest()
{
    return std::make_unique<SyncOverSimulatorTest>();
}

} // namespace vantorel

#include "test_sync_over_simulator.moc"
