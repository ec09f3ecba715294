/*
 * Checks how the saved tabs store works with the sync of an account: which ids it gives, what a
 * save queues, how a load merges, and when it must refuse. Most tests put a `RecordingSync` behind
 * a store in a temporary folder, save or load, and then look at the recorded calls and at the
 * file. A second store without a sync serves to write or read the file on its own. The last test
 * replaces the recording with two real engines that share one in-memory platform.
 */
#include "saved_tabs_tests.h"

#include "auth/test_support.h"
#include "core/uuid.h"
#include "live_map/sync/native_preferences_sync.h"
#include "live_map/sync/native_saved_tabs_sync.h"
#include "saved_tabs/saved_tabs_store.h"
#include "sync/fake_preference_platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace vantorel;
using namespace vantorel::testing;

namespace {

const QUrl origin(QStringLiteral("https://p.example"));
const SavedTabsAccount account{origin, 7, QStringLiteral("Sam"), std::nullopt, false};
// The failure expected when the sync is closed or belongs to another account.
const QString accountChanged = QStringLiteral("Your saved tabs account changed. Open saved tabs again.");

SavedTabEntry page(const QString& id, const QString& path)
{
    return SavedTabEntry{
        id, QStringLiteral("Page ") + id, QUrl(origin.toString() + path), std::nullopt, std::nullopt, std::nullopt};
}

// Selects the first tab, or none in an empty set. The selection is worked out before the list is
// moved into the set, since the list may be empty afterwards.
SavedTabSet tabSet(const QString& id, const QString& name, QList<SavedTabEntry> tabs)
{
    std::optional<QString> selected = tabs.isEmpty() ? std::nullopt : std::optional<QString>(tabs.first().id);
    return SavedTabSet{id, name, std::move(tabs), selected};
}

// A file that cannot be opened reads the same as an empty one, so tests that must tell these apart
// check that the file exists.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The account sync in memory: what was queued, imported and asked, with the sets it holds.
class RecordingSync : public SavedTabsSync
{
public:
    // Starts as the namespace of the test account, so the store accepts this sync. One test sets
    // another user's namespace to have it refused.
    QString owner = account.accountNamespace();
    bool closed = false;
    QList<Entry> held;
    // Each call adds one list, even an empty one, so tests can check the number of calls as well
    // as their contents.
    QList<QList<Entry>> batches;
    int imports = 0;
    int refreshes = 0;
    /// Runs while a batch is taken, as a sign-out in the middle of a save would.
    std::function<void()> whileApplying;

    bool isClosed() const override { return closed; }
    QString accountNamespace() const override { return owner; }
    QCoro::Task<> importLegacyBatch(QList<Entry> sets) override
    {
        ++imports;
        // Adds only keys that are not held yet. An entry marked as deleted counts as held, so
        // importing an old file does not bring back a set deleted elsewhere.
        for (const Entry& set : sets)
            if (indexOf(set.key) < 0)
                held.append(set);
        co_return;
    }
    QCoro::Task<> applyChanges(QList<Entry> changes) override
    {
        batches.append(changes);
        // A deletion removes the entry, a known key is replaced where it stands and a new key goes
        // to the end.
        for (const Entry& change : changes) {
            const qsizetype at = indexOf(change.key);
            if (change.deleted) {
                if (at >= 0)
                    held.removeAt(at);
            } else if (at >= 0) {
                held[at] = change;
            } else {
                held.append(change);
            }
        }
        // Runs after the changes are held but before the store gets control back, so the store
        // meets the changed state as soon as its wait ends.
        if (whileApplying)
            whileApplying();
        co_return;
    }
    QCoro::Task<> refresh() override
    {
        ++refreshes;
        co_return;
    }
    // Returns deleted entries too. A load needs them to know which sets to drop from the file.
    QCoro::Task<QList<Entry>> entries() override { co_return held; }

    // Gives the position of the key, or -1 when it is not held.
    qsizetype indexOf(const QString& key) const
    {
        for (qsizetype i = 0; i < held.size(); ++i)
            if (held[i].key == key)
                return i;
        return -1;
    }
};

} // namespace

// Every test that touches files makes its own folder, so the tests do not depend on their order.
class TestSavedTabsStoreSync : public QObject
{
    Q_OBJECT

private slots:
    void legacyIdsBecomeStableUuids_data()
    {
        QTest::addColumn<QString>("setId");
        QTest::addColumn<QString>("tabId");
        QTest::addColumn<QString>("syncedSetId");
        QTest::addColumn<QString>("syncedTabId");
        // Version-5 UUIDs of "https://p.example|7|legacy-tabset|work" and so on, made apart.
        QTest::newRow("legacy set and tab ids") << "work"
                                                << "1"
                                                << "877fa98c-31fa-5c0e-929b-ab5b07edad7b"
                                                << "77f7e032-6d01-52b5-b8a3-2469f6600753";
        // Ids that are already lower-case UUIDs must pass through unchanged, for the set and for
        // the tab.
        QTest::newRow("lower-case UUIDs are kept") << "0f0e5b3c-1111-4222-8333-444455556666"
                                                   << "0f0e5b3c-1111-4222-8333-777788889999"
                                                   << "0f0e5b3c-1111-4222-8333-444455556666"
                                                   << "0f0e5b3c-1111-4222-8333-777788889999";
        QTest::newRow("an upper-case UUID is a legacy id; the tab's name uses the old set id")
            << "0F0E5B3C-1111-4222-8333-444455556666"
            << "0f0e5b3c-1111-4222-8333-777788889999"
            << "fac3c360-225a-5332-b0d2-52c21d260499"
            << "0f0e5b3c-1111-4222-8333-777788889999";
    }

    void legacyIdsBecomeStableUuids()
    {
        QFETCH(QString, setId);
        QFETCH(QString, tabId);
        QFETCH(QString, syncedSetId);
        QFETCH(QString, syncedTabId);
        SavedTabsDocument document;
        document.sets.append(tabSet(setId, QStringLiteral("Work"), {page(tabId, QStringLiteral("/fleet/"))}));
        document.startupSetId = setId;
        const SavedTabsDocument synced = SavedTabsStore::withSyncIds(document, account);
        QCOMPARE(synced.sets.first().id, syncedSetId);
        QCOMPARE(synced.sets.first().tabs.first().id, syncedTabId);
        // The selection and the start-up set follow their items.
        QCOMPARE(synced.sets.first().selectedTabId, std::optional<QString>(syncedTabId));
        QCOMPARE(synced.startupSetId, std::optional<QString>(syncedSetId));
        // Another account gets other ids for the same legacy id.
        SavedTabsAccount other = account;
        other.websiteUserId = 8;
        // Both sides must agree. A UUID that was kept is the same for user 8, so both are true; a
        // legacy id such as "work" becomes something else for user 8, so both are false.
        QCOMPARE(SavedTabsStore::withSyncIds(document, other).sets.first().id == syncedSetId, setId == syncedSetId);
    }

    void savingQueuesTheSetsThatChanged_data()
    {
        QTest::addColumn<int>("change");
        // Sets are named by the letters a, b and c, with a minus in front for a deletion. The
        // number before it picks the case in the test's switch.
        QTest::addColumn<QStringList>("queued");
        QTest::newRow("the stored document again") << 0 << QStringList();
        QTest::newRow("a renamed set") << 1 << QStringList{"a"};
        QTest::newRow("reordered tabs") << 2 << QStringList{"b"};
        // The order of sets is not part of any one set, so swapping them queues nothing. The order
        // of tabs belongs to its set, which is why the row above queues "b".
        QTest::newRow("reordered sets") << 3 << QStringList();
        QTest::newRow("a deleted set") << 4 << QStringList{"-a"};
        QTest::newRow("a new set") << 5 << QStringList{"c"};
    }

    void savingQueuesTheSetsThatChanged()
    {
        QFETCH(int, change);
        QFETCH(QStringList, queued);
        QTemporaryDir dir;
        auto sync = std::make_shared<RecordingSync>();
        SavedTabsStore store([&] { return dir.path(); }, [sync](const SavedTabsAccount&) { return sync; });
        // Ids made as UUIDs stay as they are when saved, so the entries queued later can be
        // matched to these variables.
        const QString a = uuidV4(), b = uuidV4(), c = uuidV4();
        SavedTabsDocument stored;
        stored.sets.append(tabSet(a, QStringLiteral("A"), {page(uuidV4(), QStringLiteral("/a/"))}));
        stored.sets.append(tabSet(b, QStringLiteral("B"),
                                  {page(uuidV4(), QStringLiteral("/b1/")), page(uuidV4(), QStringLiteral("/b2/"))}));
        // This first save queues both sets itself, so the records are cleared before the save
        // under test.
        finish(store.save(account, stored));
        sync->batches.clear();
        sync->refreshes = 0;
        const QByteArray before = contents(store.filePath(account));

        SavedTabsDocument next = stored;
        // Zero has no case: the same document is saved a second time.
        switch (change) {
        case 1:
            next.sets[0].name = QStringLiteral("A renamed");
            break;
        case 2:
            next.sets[1].tabs.swapItemsAt(0, 1);
            break;
        case 3:
            next.sets.swapItemsAt(0, 1);
            break;
        case 4:
            next.sets.removeFirst();
            break;
        case 5:
            // A set without tabs is queued like any other.
            next.sets.append(tabSet(c, QStringLiteral("C"), {}));
            break;
        }
        finish(store.save(account, next));

        const QHash<QString, QString> names{
            {a, QStringLiteral("a")}, {b, QStringLiteral("b")}, {c, QStringLiteral("c")}};
        QStringList seen;
        for (const QList<SavedTabsSync::Entry>& batch : sync->batches)
            for (const SavedTabsSync::Entry& entry : batch) {
                seen.append((entry.deleted ? QStringLiteral("-") : QString()) + names.value(entry.key));
                // A deletion carries no value, and any other change must carry one.
                QCOMPARE(entry.value.has_value(), !entry.deleted);
                // The queued value is read back and compared with the set in the saved document,
                // so a field lost on the way would show.
                if (entry.value)
                    QCOMPARE(SavedTabSet::fromJson(*entry.value), *next.set(entry.key));
            }
        QCOMPARE(seen, queued);
        // One batch and one sync round when anything changed; none otherwise.
        QCOMPARE(sync->batches.size(), queued.isEmpty() ? 0 : 1);
        QCOMPARE(sync->refreshes, queued.isEmpty() ? 0 : 1);
        // Loading runs a sync round of its own, so this has to come after the refresh count is
        // checked.
        QCOMPARE(finish(store.load(account)).sets.size(), next.sets.size());
        // Saving an unchanged document and loading it again must leave the file the same to the
        // byte.
        if (change == 0)
            QCOMPARE(contents(store.filePath(account)), before);
    }

    void savingWithASyncGivesLegacyIdsUuids()
    {
        QTemporaryDir dir;
        auto sync = std::make_shared<RecordingSync>();
        SavedTabsStore store([&] { return dir.path(); }, [sync](const SavedTabsAccount&) { return sync; });
        SavedTabsDocument document;
        document.sets.append(tabSet(QStringLiteral("work"), QStringLiteral("Work"), {page("1", "/fleet/")}));
        finish(store.save(account, document));
        QCOMPARE(sync->batches.size(), 1);
        // The same account and the same ids, "work" and "1", as in the first row of the id table,
        // so the same UUIDs are expected.
        QCOMPARE(sync->batches.first().first().key, QStringLiteral("877fa98c-31fa-5c0e-929b-ab5b07edad7b"));
        // The new ids must also be in the file, or the next save would compare it with sets under
        // other keys.
        QCOMPARE(finish(store.load(account)).sets.first().tabs.first().id,
                 QStringLiteral("77f7e032-6d01-52b5-b8a3-2469f6600753"));
    }

    void loadingMergesTheSyncedSets()
    {
        QTemporaryDir dir;
        auto sync = std::make_shared<RecordingSync>();
        const QString a = uuidV4(), b = uuidV4(), c = uuidV4();
        // The file, written without a sync: A (start-up) and B.
        {
            SavedTabsStore local([&] { return dir.path(); });
            SavedTabsDocument file;
            file.sets.append(tabSet(a, QStringLiteral("A"), {page(uuidV4(), QStringLiteral("/a/"))}));
            file.sets.append(tabSet(b, QStringLiteral("B"), {page(uuidV4(), QStringLiteral("/b/"))}));
            file.startupSetId = a;
            finish(local.save(account, file));
        }
        // The account already knew A and B: elsewhere C was made, B renamed and A deleted.
        sync->held.append({c, false, tabSet(c, QStringLiteral("C"), {page(uuidV4(), QStringLiteral("/c/"))}).toJson()});
        sync->held.append(
            {b, false, tabSet(b, QStringLiteral("B renamed"), {page(uuidV4(), QStringLiteral("/b/"))}).toJson()});
        // The entry for A has no value and is marked as deleted in the next step. It stays in the
        // list so that the load can see the deletion.
        sync->held.append({a, false, std::nullopt});
        sync->held.last().deleted = true;
        SavedTabsStore store([&] { return dir.path(); }, [sync](const SavedTabsAccount&) { return sync; });
        // The file offers A and B for import, but the sync knows both keys already and adds
        // neither. The merge then drops A, takes the new name for B and puts C after it.
        const SavedTabsDocument merged = finish(store.load(account));
        QCOMPARE(sync->imports, 1);
        QCOMPARE(sync->refreshes, 1);
        QStringList names;
        for (const SavedTabSet& set : merged.sets)
            names.append(set.name);
        // The device's order first, then what was made elsewhere; the dropped start-up set is
        // no start-up set any more.
        QCOMPARE(names, (QStringList{"B renamed", "C"}));
        QCOMPARE(merged.startupSetId, std::nullopt);
        // A store without a sync sees just the file, so this shows that the merged result was
        // written and not merely returned.
        QCOMPARE(finish(SavedTabsStore([&] { return dir.path(); }).load(account)), merged);
    }

    void withNoFileALoadWritesTheMergeAtOnce()
    {
        QTemporaryDir dir;
        auto sync = std::make_shared<RecordingSync>();
        SavedTabsStore store([&] { return dir.path(); }, [sync](const SavedTabsAccount&) { return sync; });
        // With neither a file nor synced sets the load gives an empty document, and it still
        // writes that to disk.
        QCOMPARE(finish(store.load(account)), SavedTabsDocument{});
        QVERIFY(QFile::exists(store.filePath(account)));
        // Without a file there are no older sets to hand over, so no import may be asked for.
        QCOMPARE(sync->imports, 0);
    }

    void theSyncMustServeTheAccount_data()
    {
        QTest::addColumn<int>("when");
        QTest::newRow("a closed sync") << 0;
        QTest::newRow("a sync of another account") << 1;
        QTest::newRow("closed while the changes are queued") << 2;
    }

    void theSyncMustServeTheAccount()
    {
        QFETCH(int, when);
        QTemporaryDir dir;
        auto sync = std::make_shared<RecordingSync>();
        SavedTabsStore store([&] { return dir.path(); }, [sync](const SavedTabsAccount&) { return sync; });
        SavedTabsDocument first;
        first.sets.append(tabSet(uuidV4(), QStringLiteral("First"), {page(uuidV4(), QStringLiteral("/a/"))}));
        // A save that succeeds comes first, so there is a file whose bytes can be compared after
        // the refused one.
        finish(store.save(account, first));
        const QByteArray before = contents(store.filePath(account));

        if (when == 0)
            sync->closed = true;
        else if (when == 1)
            sync->owner = QStringLiteral("https://p.example|8");
        else
            sync->whileApplying = [&] { sync->closed = true; };
        SavedTabsDocument second = first;
        second.sets.first().name = QStringLiteral("Second");
        QCOMPARE(failureOf([&] { finish(store.save(account, second)); }), accountChanged);
        if (when != 2)
            QCOMPARE(failureOf([&] { finish(store.load(account)); }), accountChanged);
        // Whichever way the save was refused, the file must still hold the first document.
        QCOMPARE(contents(store.filePath(account)), before);
        const QDir folder = QFileInfo(store.filePath(account)).dir();
        QCOMPARE(folder.entryList(QDir::Files).size(), 1); // no temporary file left behind
    }

    void aSyncedSetTheReaderRefusesFailsTheLoad()
    {
        QTemporaryDir dir;
        auto sync = std::make_shared<RecordingSync>();
        const QString key = uuidV4();
        // The name is a single space, which the reader of sets refuses.
        sync->held.append({key, false, Json{{"id", key.toStdString()}, {"name", " "}, {"tabs", Json::array()}}});
        SavedTabsStore store([&] { return dir.path(); }, [sync](const SavedTabsAccount&) { return sync; });
        QCOMPARE(failureOf([&] { finish(store.load(account)); }), QStringLiteral("Invalid saved set name."));
        // The failure must come before anything is written: unlike a load that finds no sets, this
        // one leaves no file.
        QVERIFY(!QFile::exists(store.filePath(account)));
    }

    // Two devices of one account over the real engine and an in-memory platform.
    void setsFollowTheUserToAnotherDevice()
    {
        // Both engines talk to this one platform under their own device names and keep their files
        // in separate folders, so whatever one device learns from the other has come through the
        // platform. It is declared first so that it outlives them.
        FakePreferencePlatform platform;
        QTemporaryDir laptopDir, desktopDir;
        NativePreferencesSync laptopEngine(origin, standardNativePreferenceKinds(),
                                           platform.transport(QStringLiteral("laptop")), 7,
                                           [&] { return laptopDir.path(); });
        NativePreferencesSync desktopEngine(origin, standardNativePreferenceKinds(),
                                            platform.transport(QStringLiteral("desktop")), 7,
                                            [&] { return desktopDir.path(); });
        auto laptopSync = std::make_shared<NativeSavedTabsSync>(laptopEngine);
        auto desktopSync = std::make_shared<NativeSavedTabsSync>(desktopEngine);
        SavedTabsStore laptop([&] { return laptopDir.path(); },
                              [laptopSync](const SavedTabsAccount&) { return laptopSync; });
        SavedTabsStore desktop([&] { return desktopDir.path(); },
                               [desktopSync](const SavedTabsAccount&) { return desktopSync; });

        // A set from before sync, kept in the laptop's file, with a legacy id.
        {
            SavedTabsStore offline([&] { return laptopDir.path(); });
            SavedTabsDocument legacy;
            legacy.sets.append(tabSet(QStringLiteral("work"), QStringLiteral("Work"), {page("1", "/fleet/")}));
            legacy.startupSetId = QStringLiteral("work");
            finish(offline.save(account, legacy));
        }
        // The first load with a sync gives the old set its UUID, hands it to the account and moves
        // the start-up mark to the new id.
        const SavedTabsDocument onLaptop = finish(laptop.load(account));
        QCOMPARE(onLaptop.sets.size(), 1);
        QCOMPARE(onLaptop.sets.first().id, QStringLiteral("877fa98c-31fa-5c0e-929b-ab5b07edad7b"));
        QCOMPARE(onLaptop.startupSetId, std::optional<QString>(onLaptop.sets.first().id));

        SavedTabsDocument onDesktop = finish(desktop.load(account));
        QCOMPARE(onDesktop.sets, onLaptop.sets);
        // The start-up set is the device's own.
        QCOMPARE(onDesktop.startupSetId, std::nullopt);

        onDesktop.sets.first().name = QStringLiteral("Work, renamed");
        onDesktop.sets.append(tabSet(uuidV4(), QStringLiteral("Yard"), {page(uuidV4(), QStringLiteral("/yard/"))}));
        finish(desktop.save(account, onDesktop));
        // Finishing a sync round on the desktop before the laptop loads makes sure that the laptop
        // meets a platform that has the rename and the new set.
        auto desktopRound = desktopEngine.refresh();
        finish(std::move(desktopRound));
        const SavedTabsDocument back = finish(laptop.load(account));
        QCOMPARE(back.sets, onDesktop.sets);
        // The rename kept the set's id, so the laptop's start-up mark still points to it.
        QCOMPARE(back.startupSetId, onLaptop.startupSetId);

        // Removes the renamed set, which is the one the laptop opens at startup.
        onDesktop.sets.removeFirst();
        finish(desktop.save(account, onDesktop));
        auto deleteRound = desktopEngine.refresh();
        finish(std::move(deleteRound));
        const SavedTabsDocument afterDelete = finish(laptop.load(account));
        QCOMPARE(afterDelete.sets, onDesktop.sets);
        // A deletion made on the desktop clears the laptop's own start-up mark, as it would
        // otherwise name a set that is gone.
        QCOMPARE(afterDelete.startupSetId, std::nullopt);
    }
};

// Hands the test over as a QObject that the caller owns, so the class itself needs no header.
std::unique_ptr<QObject> vantorel::makeSavedTabsStoreSyncTest()
{
    return std::make_unique<TestSavedTabsStoreSync>();
}

#include "test_saved_tabs_store_sync.moc"
