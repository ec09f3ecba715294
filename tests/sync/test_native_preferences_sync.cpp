/*
 * Runs the preference sync engine against a fake platform held in memory and checks what the
 * engine stores, uploads and reports. A test queues changes with applyChanges or
 * importLegacyBatch, exchanges them with the platform through refresh, then reads the outcome back
 * through entries, status and the fake's own counters. Devices built on one fake platform share
 * its items but have separate support folders, which is how changes from elsewhere and conflicts
 * come about. The engine's calls are coroutines, so a test either runs one to its end or starts it
 * and waits later, when something must happen in between.
 */
#include "sync_tests.h"

#include "fake_preference_platform.h"
#include "live_map/sync/native_preference_rules.h"
#include "live_map/sync/native_preferences_sync.h"
#include "live_map/task_runner.h"
#include "sync_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace vantorel {
namespace {

using testing::FakePreferencePlatform;
using testing::favouriteItem;
using testing::itemUuid;
using testing::viewItem;

// Has to pass the engine's account check, which refuses plain http and an address with a user name
// in it; see invalidAccountsAndKinds.
const QUrl platformOrigin(QStringLiteral("https://fleet.example.test"));
const QString conflictMessage = QStringLiteral("Another device changed a saved item. Its latest version was kept.");

// One device of the account: its own support folder and engine.
struct Device
{
    // The folder callback captures this, so a Device must stay where it was built for as long as
    // its engine lives. The 7 is the website user id that the replies have to carry. The engine
    // asks for the folder when it opens a link to its stored state, and onLink, if set, runs just
    // before the answer.
    explicit Device(FakePreferencePlatform& platform, const QString& name = QStringLiteral("first"))
        : engine(std::make_unique<NativePreferencesSync>(platformOrigin, standardNativePreferenceKinds(),
                                                         platform.transport(name), 7, [this] {
                                                             if (onLink)
                                                                 onLink();
                                                             return folder.path();
                                                         }))
    { }

    // A second engine over the same folder, as after a restart.
    std::unique_ptr<NativePreferencesSync> reopen(FakePreferencePlatform& platform, const QString& name)
    {
        // This callback leaves onLink out, so a hook set by a test fires only for the first
        // engine. It still reads folder through this: the returned engine must not outlive the
        // Device.
        return std::make_unique<NativePreferencesSync>(platformOrigin, standardNativePreferenceKinds(),
                                                       platform.transport(name), 7, [this] { return folder.path(); });
    }

    // Declared before the engine because members are destroyed in reverse order: the engine goes
    // first, while the folder and the hook its callback uses still exist.
    QTemporaryDir folder;
    // Lets a test act at an exact point inside a run. It may be empty, and the callback checks for
    // that.
    std::function<void()> onLink;
    std::unique_ptr<NativePreferencesSync> engine;
};

// Also shows changes that are queued but not yet uploaded, so tests can use it without a refresh.
QList<NativePreferenceEntry> entriesOf(NativePreferencesSync& engine, const QString& kind)
{
    return testing::run(engine.entries(kind));
}

// For live entries only: value and the name in it are dereferenced without a check, so a deletion
// or an entry without a string name must not be passed in.
QStringList namesOf(const QList<NativePreferenceEntry>& views)
{
    QStringList names;
    for (const NativePreferenceEntry& view : views)
        names.append(*jsonString((*view.value)["name"]));
    return names;
}

// Qt Test calls the private slots one by one and feeds a slot from the one with the same name plus
// _data. The tests build their own platform and folder, so they share no state and their order
// does not matter.
class SyncEngineTest : public QObject
{
    Q_OBJECT

private slots:
    // The flag decides whether the platform's pulls give a device its own write back. The engine
    // has to keep an acknowledged write in both cases, so it cannot count on the echo to store it.
    void acknowledgedWriteStays_data()
    {
        QTest::addColumn<bool>("echo");
        QTest::newRow("the platform echoes the write") << true;
        QTest::newRow("the platform leaves the write out") << false;
    }
    void acknowledgedWriteStays()
    {
        QFETCH(bool, echo);
        FakePreferencePlatform platform;
        platform.echo = echo;
        Device device(platform);
        testing::run(device.engine->applyChanges({viewItem(itemUuid(1), QStringLiteral("Depot"))}));
        testing::run(device.engine->refresh());

        QCOMPARE(device.engine->status().state, NativePreferencesSyncState::synced);
        QCOMPARE(device.engine->status().pending, 0);
        // Above zero means the platform really took the upload; the entries must then carry this
        // same number, as a string.
        const qint64 revision = platform.revisionOf("view", itemUuid(1).toStdString());
        QVERIFY(revision > 0);
        // The second engine has nothing in memory, so whatever it shows came from the folder. That
        // proves the acknowledged write and its revision were saved, not just remembered.
        const std::unique_ptr<NativePreferencesSync> reopened = device.reopen(platform, "first");
        for (NativePreferencesSync* engine : {device.engine.get(), reopened.get()}) {
            const QList<NativePreferenceEntry> views = entriesOf(*engine, QStringLiteral("view"));
            QCOMPARE(namesOf(views), QStringList{QStringLiteral("Depot")});
            QCOMPARE(views.first().revision, QString::number(revision));
        }
    }

    void poisonedItemIsSkipped()
    {
        FakePreferencePlatform platform;
        // The bad view is stored between two good favourites, so the test sees whether items after
        // it are still taken. It is bad because of sidebar_width, which belongs to a device's
        // layout and is refused in local changes too.
        platform.storeFromElsewhere("favourite", "account:12", Json{{"asset_id", "12"}, {"client_id", nullptr}});
        platform.storeFromElsewhere(
            "view", itemUuid(2).toStdString(),
            Json{{"id", itemUuid(2).toStdString()}, {"name", "Wide"}, {"preferences", Json{{"sidebar_width", 320}}}});
        platform.storeFromElsewhere("favourite", "account:13", Json{{"asset_id", "13"}, {"client_id", nullptr}});
        Device device(platform);
        // A failed run comes first, to show that unavailable is not final: the next refresh starts
        // over and reaches synced.
        platform.down = true;
        testing::run(device.engine->refresh());
        QCOMPARE(device.engine->status().state, NativePreferencesSyncState::unavailable);

        platform.down = false;
        testing::run(device.engine->refresh());
        QCOMPARE(device.engine->status().state, NativePreferencesSyncState::synced);
        // Both favourites arrived, including account:13, which was stored after the bad view. The
        // skipped item does not keep the state from being synced.
        QCOMPARE(entriesOf(*device.engine, QStringLiteral("favourite")).size(), 2);
        QVERIFY(entriesOf(*device.engine, QStringLiteral("view")).isEmpty());

        // The cursor went past the bad item: later changes still arrive.
        platform.storeFromElsewhere("favourite", "account:14", Json{{"asset_id", "14"}, {"client_id", nullptr}});
        testing::run(device.engine->refresh());
        QCOMPARE(device.engine->status().state, NativePreferencesSyncState::synced);
        QCOMPARE(entriesOf(*device.engine, QStringLiteral("favourite")).size(), 3);
    }

    void refusedReplyWritesNothing()
    {
        FakePreferencePlatform platform;
        platform.storeFromElsewhere("favourite", "account:12", Json{{"asset_id", "12"}, {"client_id", nullptr}});
        Device device(platform);
        // Replies for another user id: the whole reply is refused.
        device.engine = std::make_unique<NativePreferencesSync>(platformOrigin, standardNativePreferenceKinds(),
                                                                platform.transport("first", 8), 7,
                                                                [&device] { return device.folder.path(); });
        // The engine belongs to user 7 and the transport answers as user 8. The favourite in the
        // reply is valid in itself, so only the mismatch can keep it out.
        testing::run(device.engine->refresh());
        QCOMPARE(device.engine->status().state, NativePreferencesSyncState::unavailable);
        QCOMPARE(
            device.engine->status().message,
            std::optional<QString>(QStringLiteral("Account sync is unavailable. Saved local changes will retry.")));
        QVERIFY(entriesOf(*device.engine, QStringLiteral("favourite")).isEmpty());
    }

    // The second pull brings an item and then fails (its page does not advance): nothing of
    // it may show, though the link had already stored the item when it failed.
    void runFailingHalfWayLeavesTheItemsAsStored()
    {
        // Counts the calls and also shapes the replies. Pull 1 gives account:1 at revision 4 with
        // has_more false, so the first run ends well. Pull 2 gives account:2 at revision 5 with
        // has_more true, but the cursor is still 5, so asking again would lead nowhere and the run
        // must fail.
        int pulls = 0;
        const auto favourite = [](int asset, int revision) {
            const std::string id = std::to_string(asset);
            return Json{{"kind", "favourite"},
                        {"key", "account:" + id},
                        {"revision", std::to_string(revision)},
                        {"deleted", false},
                        {"value", Json{{"asset_id", id}, {"client_id", nullptr}}}};
        };
        // Declared before the engine, whose callback refers to it, so that it is destroyed after
        // the engine.
        QTemporaryDir folder;
        NativePreferencesSync engine(
            platformOrigin, standardNativePreferenceKinds(),
            [&](QString, std::optional<Json>) -> QCoro::Task<Json> {
                // Raised before the reply is built, so the first call already sees 1 in has_more
                // and in the entry.
                ++pulls;
                co_return Json{{"version", 1},
                               {"website_user_id", "7"},
                               {"cursor", "5"},
                               {"has_more", pulls > 1},
                               {"entries", Json::array({favourite(pulls, 3 + pulls)})},
                               {"unavailable", Json::array()}};
            },
            7, [&folder] { return folder.path(); });
        testing::run(engine.refresh());
        QCOMPARE(engine.status().state, NativePreferencesSyncState::synced);
        QCOMPARE(entriesOf(engine, QStringLiteral("favourite")).size(), 1);

        testing::run(engine.refresh());
        // One more pull and no further: the engine gives up on a page that does not advance
        // instead of asking for it again and again.
        QCOMPARE(pulls, 2);
        QCOMPARE(engine.status().state, NativePreferencesSyncState::unavailable);
        const QList<NativePreferenceEntry> favourites = entriesOf(engine, QStringLiteral("favourite"));
        QCOMPARE(favourites.size(), 1);
        QCOMPARE(favourites.first().key, QStringLiteral("account:1"));
        // Revision 4 is 3 + 1, from the first pull. Neither account:2 nor its revision 5 was left
        // behind by the failed run.
        QCOMPARE(favourites.first().revision, QStringLiteral("4"));
    }

    // Another process replaces the state file between two links: the second one reads it.
    void fileReplacedElsewhereIsReadAgain()
    {
        FakePreferencePlatform platform;
        Device device(platform);
        Device other(platform, QStringLiteral("second"));
        // Queued but not uploaded, so this change exists only in the first device's state file and
        // is lost when that file is replaced.
        testing::run(device.engine->applyChanges({favouriteItem("3")}));
        QCOMPARE(entriesOf(*device.engine, QStringLiteral("favourite")).size(), 1);
        testing::run(other.engine->applyChanges({favouriteItem("4"), favouriteItem("5")}));
        const QDir theirs(QDir(other.folder.path()).filePath(QStringLiteral("native_map_sync")));
        const QDir ours(QDir(device.folder.path()).filePath(QStringLiteral("native_map_sync")));
        // The name found in the other folder is reused in ours. The copy replaces our state only
        // because both engines serve the same origin and user and so name their file alike. With
        // no file there, value(0) gives an empty name and the open below fails the test.
        const QString name = theirs.entryList(QDir::Files).value(0);
        QFile written(theirs.filePath(name));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QFile replaced(ours.filePath(name));
        QVERIFY(replaced.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(replaced.write(written.readAll()) > 0);
        // Closing flushes the buffered bytes, which must be on disk before the engine reads the
        // file again.
        replaced.close();

        QStringList keys;
        for (const NativePreferenceEntry& favourite : entriesOf(*device.engine, QStringLiteral("favourite")))
            keys.append(favourite.key);
        // account:3 is gone, so the engine neither answered from memory nor merged its old state
        // into the new file.
        QCOMPARE(keys, (QStringList{"account:4", "account:5"}));
    }

    void changeQueuedLateInARunStillUploads()
    {
        FakePreferencePlatform platform;
        Device device(platform);
        // After the pull the run builds its (empty) batch, then reads its end state; a store
        // hands a change over just before that last read.
        int linksAfterPull = 0;
        // Started inside the hook but kept out here, so that the task outlives the hook call and
        // can be waited for after the run.
        std::optional<testing::Pending<void>> change;
        device.onLink = [&] {
            // Links before the first pull are not counted, since the left side ends the test
            // early. After it the count goes 1, 2, 3 and only the third link passes. Links opened
            // later, also by the change itself, count 4 or more and return, so the change is
            // queued once.
            if (platform.pulls == 0 || ++linksAfterPull != 3)
                return;
            change.emplace(testing::start(device.engine->applyChanges({viewItem(itemUuid(3), "Late")})));
        };
        testing::run(device.engine->refresh());
        // Fails first if the engine comes to open fewer links after a pull; the hook's count of
        // three must then be chosen anew.
        QVERIFY(change.has_value());
        change->get();
        // The single refresh call sent the change as well. Had the run ended on its earlier, empty
        // batch, the item would have waited for another refresh.
        QCOMPARE(platform.uploads, 1);
        QVERIFY(platform.revisionOf("view", itemUuid(3).toStdString()) > 0);
        QCOMPARE(device.engine->status().state, NativePreferencesSyncState::synced);
        QCOMPARE(device.engine->status().pending, 0);
    }

    void conflictKeepsTheServerVersion()
    {
        FakePreferencePlatform platform;
        Device first(platform, QStringLiteral("first"));
        Device second(platform, QStringLiteral("second"));
        // Both devices start from Original. The first then uploads a new name while the second,
        // without pulling, edits the version it knows, so its change is built on an outdated
        // revision when it is sent.
        testing::run(first.engine->applyChanges({viewItem(itemUuid(4), "Original")}));
        testing::run(first.engine->refresh());
        testing::run(second.engine->refresh());
        testing::run(first.engine->applyChanges({viewItem(itemUuid(4), "From the first")}));
        testing::run(first.engine->refresh());
        testing::run(second.engine->applyChanges({viewItem(itemUuid(4), "From the second")}));
        testing::run(second.engine->refresh());

        // The losing edit is dropped locally too: the second device shows the platform's name, not
        // its own.
        QCOMPARE(namesOf(entriesOf(*second.engine, QStringLiteral("view"))), QStringList{"From the first"});
        QCOMPARE(second.engine->status().conflicts, 1);
        QCOMPARE(second.engine->status().message, std::optional<QString>(conflictMessage));
        // A run without a new conflict must not wipe the message, or the user could miss it. It
        // stands beside the synced state and is not an error.
        testing::run(second.engine->refresh());
        QCOMPARE(second.engine->status().message, std::optional<QString>(conflictMessage));
        QCOMPARE(second.engine->status().state, NativePreferencesSyncState::synced);
    }

    void editsBeforeARunCoalesce()
    {
        FakePreferencePlatform platform;
        Device device(platform);
        testing::run(device.engine->applyChanges({viewItem(itemUuid(5), "One")}));
        testing::run(device.engine->applyChanges({viewItem(itemUuid(5), "Two")}));
        // The second edit replaced the first in the outbox, since nothing had been sent yet.
        QCOMPARE(device.engine->status().pending, 1);
        testing::run(device.engine->refresh());
        QCOMPARE(platform.batchSizes, std::vector<int>{1});
        // Base revision 0 means the item was not on the platform before. Only one operation went
        // out, so there is one base and not two.
        QCOMPARE(platform.baseRevisions[itemUuid(5).toStdString()], std::vector<std::string>{"0"});
        QCOMPARE(namesOf(entriesOf(*device.engine, QStringLiteral("view"))), QStringList{"Two"});
    }

    void editDuringAnUploadWaitsForIt()
    {
        FakePreferencePlatform platform;
        Device device(platform);
        testing::run(device.engine->applyChanges({viewItem(itemUuid(6), "One")}));
        const OneShot<> gate;
        // Holds the upload open inside the platform, so the edit below falls while the first
        // operation is on its way.
        platform.uploadGate = gate;
        testing::Pending<void> run = testing::start(device.engine->refresh());
        // Without this wait the edit could come before the upload and simply replace the first
        // one, as in editsBeforeARunCoalesce.
        QVERIFY(testing::waitUntil([&] { return platform.waitingUploads == 1; }));
        testing::run(device.engine->applyChanges({viewItem(itemUuid(6), "Two")}));
        // An operation already being sent can no longer be replaced, because the platform may have
        // taken it. The new edit queues behind it: 1 in flight + 1 waiting = 2.
        QCOMPARE(device.engine->status().pending, 2);
        // A second refresh joins the run in flight.
        testing::Pending<void> joined = testing::start(device.engine->refresh());
        // The gate is taken off the platform before it opens, so the second upload finds none;
        // setting our copy then releases the one that waits.
        platform.uploadGate.reset();
        gate.set();
        run.get();
        joined.get();

        const std::string key = itemUuid(6).toStdString();
        QCOMPARE(platform.batchSizes, (std::vector<int>{1, 1}));
        // The waiting edit was sent on base 1, the revision its forerunner had just been given.
        // Sent on 0 it would have clashed with the device's own first write.
        QCOMPARE(platform.baseRevisions[key], (std::vector<std::string>{"0", "1"}));
        QCOMPARE(device.engine->status().conflicts, 0);
        QCOMPARE(namesOf(entriesOf(*device.engine, QStringLiteral("view"))), QStringList{"Two"});
    }

    void pagesUntilTheEnd()
    {
        FakePreferencePlatform platform;
        for (int asset = 1; asset <= 1200; ++asset)
            platform.storeFromElsewhere("favourite", "account:" + std::to_string(asset),
                                        Json{{"asset_id", std::to_string(asset)}, {"client_id", nullptr}});
        Device device(platform);
        testing::run(device.engine->refresh());
        // The 1,200 items do not fit on one page, so a single refresh has to keep pulling until
        // the platform reports no more.
        QCOMPARE(platform.pulls, 3);
        QCOMPARE(entriesOf(*device.engine, QStringLiteral("favourite")).size(), 1200);
    }

    void legacyItemsQueueOnceWithOneIdPerItem()
    {
        FakePreferencePlatform platform;
        Device first(platform, QStringLiteral("first"));
        Device second(platform, QStringLiteral("second"));
        const QList<NativePreferenceEntry> legacy{favouriteItem("21"), viewItem(itemUuid(7), "Old")};
        testing::run(first.engine->importLegacyBatch(legacy));
        // Importing the same list again adds nothing, so pending stays at 2 and not 4. An import
        // that is repeated after a restart does no harm.
        testing::run(first.engine->importLegacyBatch(legacy));
        QCOMPARE(first.engine->status().pending, 2);
        testing::run(first.engine->refresh());

        // The same items from another device carry the same op ids, so they are no conflict.
        testing::run(second.engine->importLegacyBatch(legacy));
        // This device had not pulled before its import, so it could not know that the platform
        // already held both items.
        testing::run(second.engine->refresh());
        QCOMPARE(second.engine->status().conflicts, 0);
        QCOMPARE(platform.itemCount(), std::size_t(2));
        // Known to the server now: a later import queues nothing.
        testing::run(second.engine->importLegacyBatch({favouriteItem("21")}));
        QCOMPARE(second.engine->status().pending, 0);
    }

    // The legacy column picks the call: importLegacyBatch when true, applyChanges when false. The
    // refused column is the exact message expected.
    void refusedChangeLists_data()
    {
        QTest::addColumn<QList<NativePreferenceEntry>>("items");
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<QString>("refused");
        QList<NativePreferenceEntry> many;
        for (int asset = 1; asset <= 20001; ++asset)
            many.append(favouriteItem(QString::number(asset)));
        QTest::newRow("20,001 items") << many << false << "Too many legacy map preferences.";
        // One adds the favourite and the other deletes it. They differ in content but name the
        // same item, and that alone makes them duplicates: a list gives no order to settle which
        // one wins.
        QTest::newRow("one item twice") << QList{favouriteItem("3"), favouriteItem("3", true)} << false
                                        << "Duplicate local map change.";
        QTest::newRow("legacy deletion") << QList{favouriteItem("3", true)} << true
                                         << "Legacy imports cannot contain deletions.";
        // The bad item comes last, after a good one, so the row shows that a list is taken whole
        // or not at all.
        NativePreferenceEntry wide = viewItem(itemUuid(8), "Wide");
        (*wide.value)["preferences"]["sidebar_width"] = 300;
        QTest::newRow("a good item and a bad one")
            << QList{favouriteItem("3"), wide} << false << "Device layout cannot sync.";
    }
    void refusedChangeLists()
    {
        QFETCH(QList<NativePreferenceEntry>, items);
        QFETCH(bool, legacy);
        QFETCH(QString, refused);
        FakePreferencePlatform platform;
        Device device(platform);
        // Only the chosen call is made. The failure must be a format error, which is how the
        // engine reports input it will not take.
        const auto error = testing::failureOf<NativePreferencesFormatError>(
            legacy ? device.engine->importLegacyBatch(items) : device.engine->applyChanges(items));
        QCOMPARE(error.message(), refused);
        // The good favourite in the mixed row must not show up either, nor may anything be left in
        // the outbox.
        QVERIFY(entriesOf(*device.engine, QStringLiteral("favourite")).isEmpty());
        QCOMPARE(device.engine->status().pending, 0);
    }

    // The last free place in the outbox takes a change; once it is full every change is refused
    // (one that would replace an unsent operation too), the refusal ends the call, and the file
    // and later links are as before.
    void changesAtTheOutboxCap()
    {
        FakePreferencePlatform platform;
        Device device(platform);
        const int cap = NativePreferencesSync::maxLocalItems;
        QList<NativePreferenceEntry> almostFull;
        // Stops below cap, which gives cap - 1 items and leaves exactly one free place.
        for (int asset = 1; asset < cap; ++asset)
            almostFull.append(favouriteItem(QString::number(asset)));
        testing::run(device.engine->applyChanges(almostFull));
        QCOMPARE(device.engine->status().pending, cap - 1);

        testing::run(device.engine->applyChanges({favouriteItem(QString::number(cap))}));
        QCOMPARE(device.engine->status().pending, cap);
        QCOMPARE(device.engine->status().state, NativePreferencesSyncState::pending);
        const QString path = QDir(device.folder.path()).filePath(QStringLiteral("native_map_sync"));
        // Takes the file names together with the first file's bytes. Hidden files are listed too,
        // so a leftover working file would change the result.
        const auto stored = [&path] {
            const QStringList files = QDir(path).entryList(QDir::Files | QDir::Hidden);
            QFile file(QDir(path).filePath(files.value(0)));
            return std::pair{files, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray()};
        };
        const auto full = stored();
        QCOMPARE(full.first.size(), 1);

        // The first change is a new item and the second deletes one that is already queued, so
        // both ways into a full outbox are tried.
        for (const NativePreferenceEntry& change :
             {favouriteItem(QString::number(cap + 1)), favouriteItem("1", true)}) {
            const auto error = testing::failureOf<NativePreferencesFormatError>(device.engine->applyChanges({change}));
            QCOMPARE(error.message(), QStringLiteral("Too many pending map changes."));
        }
        QCOMPARE(device.engine->status().pending, cap);
        // Compares names and bytes, so a refused change may not alter the stored state even
        // slightly.
        QVERIFY(stored() == full);
        const QList<NativePreferenceEntry> favourites = entriesOf(*device.engine, QStringLiteral("favourite"));
        QCOMPARE(favourites.size(), cap);
        // Item 1 is still there, so the refused deletion had no effect, and the last one is cap
        // and not cap + 1.
        QCOMPARE(favourites.first().key, QStringLiteral("account:1"));
        QCOMPARE(favourites.last().key, QStringLiteral("account:%1").arg(cap));
    }

    void disposedEngineDoesNothing()
    {
        FakePreferencePlatform platform;
        Device device(platform);
        // Leaves something to upload, so that the refresh after dispose would have work to do if
        // it still ran.
        testing::run(device.engine->applyChanges({favouriteItem("3")}));
        device.engine->dispose();
        testing::run(device.engine->refresh());
        // Neither a pull nor an upload took place. After dispose, refresh and entries end quietly
        // with nothing, while applyChanges fails with a state error, so a caller learns that its
        // change was not kept.
        QCOMPARE(platform.pulls + platform.uploads, 0);
        QVERIFY(entriesOf(*device.engine, QStringLiteral("favourite")).isEmpty());
        const auto error =
            testing::failureOf<NativePreferencesStateError>(device.engine->applyChanges({favouriteItem("4")}));
        QCOMPARE(error.message(), QStringLiteral("Map sync account is closed."));
    }

    void invalidAccountsAndKinds()
    {
        FakePreferencePlatform platform;
        // One fault at a time: no https, a user name in the address, and user id 0. The rest of
        // each account is valid, so only that fault can cause the refusal.
        for (const auto& [origin, user] : {std::pair{QStringLiteral("http://fleet.example.test"), 7},
                                           std::pair{QStringLiteral("https://user@fleet.example.test"), 7},
                                           std::pair{QStringLiteral("https://fleet.example.test"), 0}}) {
            // The constructor itself throws here, before there is a task to wait for, so failureOf
            // cannot be used as it is below.
            try {
                NativePreferencesSync engine(QUrl(origin), standardNativePreferenceKinds(), platform.transport("first"),
                                             user, [] { return QString(); });
                QFAIL("the account was taken");
            } catch (const NativePreferencesFormatError& error) {
                QCOMPARE(error.message(), QStringLiteral("Invalid map sync account."));
            }
        }
        Device device(platform);
        // An unknown kind is an error and not an empty list, so a misspelt kind does not pass for
        // one without items.
        QCOMPARE(testing::failureOf<NativePreferencesFormatError>(device.engine->entries("layout")).message(),
                 QStringLiteral("Invalid map preference kind."));
    }
};

} // namespace

// The test class sits in an unnamed namespace, so other files can create it only through this
// function. Handing it out as a QObject is fine for deletion, because that destructor is virtual.
std::unique_ptr<QObject> makeSyncEngineTest()
{
    return std::make_unique<SyncEngineTest>();
}

} // namespace vantorel

#include "test_native_preferences_sync.moc"
