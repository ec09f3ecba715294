/*
 * Drives the indicator through an engine that talks to a fake platform and checks what a user
 * would be shown: badge, tooltip, panel lines, button state and focus requests. A case queues
 * changes or runs a sync on the engine, then reads the indicator, which learns of the change
 * through its binding. Cases with two devices give them the same platform, so one device's uploads
 * reach the other when it refreshes. The platform is declared before the devices using it and so
 * outlives them.
 */
#include "sync_tests.h"

#include "fake_preference_platform.h"
#include "live_map/sync/native_preferences_sync_indicator.h"
#include "live_map/task_runner.h"
#include "sync_fixtures.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

namespace vantorel {
namespace {

using testing::FakePreferencePlatform;
using testing::favouriteItem;
using testing::itemUuid;
using testing::viewItem;

// Member order matters: the engine asks for the folder's path through a lambda and the indicator
// points at the engine, so destruction has to run indicator, engine, folder. The lambda captures
// this, which ties the engine to this object's address.
struct Bound
{
    explicit Bound(FakePreferencePlatform& platform, const QString& device = QStringLiteral("first"))
        : engine(QUrl(QStringLiteral("https://fleet.example.test")), standardNativePreferenceKinds(),
                 platform.transport(device), 7, [this] { return folder.path(); })
    {
        indicator.bind(&engine);
    }
    QTemporaryDir folder;
    NativePreferencesSync engine;
    NativePreferencesSyncIndicator indicator;
};

// Assets are numbered from 1, so a longer list contains every shorter one: favourites(2) repeats
// asset 1 and adds asset 2.
QList<NativePreferenceEntry> favourites(int count)
{
    QList<NativePreferenceEntry> items;
    for (int asset = 1; asset <= count; ++asset)
        items.append(favouriteItem(QString::number(asset)));
    return items;
}

class SyncIndicatorTest : public QObject
{
    Q_OBJECT

private slots:
    void inStepShowsNothingUntilAManualSyncFails()
    {
        FakePreferencePlatform platform;
        Bound bound(platform);
        testing::run(bound.engine.refresh());
        QVERIFY(!bound.indicator.shown());

        platform.down = true;
        bound.indicator.refresh();
        // The indicator's refresh() gives the test no task to wait on, so the end of the run is
        // seen by polling busy().
        QVERIFY(testing::waitUntil([&] { return !bound.indicator.busy(); }));
        QVERIFY(bound.indicator.shown());
        QCOMPARE(bound.indicator.badge(), QStringLiteral("!"));
        QCOMPARE(bound.indicator.refreshLabel(), QStringLiteral("Retry"));
        QVERIFY(bound.indicator.panelLines().contains(
            QStringLiteral("Could not sync. Your saved changes remain on this device.")));
        QVERIFY(bound.indicator.panelLines().contains(
            QStringLiteral("Account sync is unavailable. Saved local changes will retry.")));
    }

    void pendingChanges_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("one") << 1 << "1"
                             << "Account sync: Saved on this device. 1 change waiting to upload";
        // The badge is capped while the tooltip keeps the exact count: 150 gives "99+" above and
        // "150 changes" in the text. The row for 1 pins the singular wording.
        QTest::newRow("150") << 150 << "99+"
                             << "Account sync: Saved on this device. 150 changes waiting to upload";
    }
    void pendingChanges()
    {
        QFETCH(int, count);
        QFETCH(QString, badge);
        QFETCH(QString, tooltip);
        FakePreferencePlatform platform;
        Bound bound(platform);
        QVERIFY(!bound.indicator.shown());
        // No refresh follows, so the changes stay queued and are counted as waiting.
        testing::run(bound.engine.applyChanges(favourites(count)));
        QVERIFY(bound.indicator.shown());
        QVERIFY(bound.indicator.plainCloud());
        QCOMPARE(bound.indicator.badge(), badge);
        QCOMPARE(bound.indicator.tooltip(), tooltip);
        // The fourth line is compared with the indicator's own pendingText(), which proves the
        // count is passed on; the wording itself is pinned by the tooltip column.
        QCOMPARE(bound.indicator.panelLines().mid(0, 4),
                 (QStringList{"Account sync", "Primary account", "Saved on this device",
                              NativePreferencesSyncIndicator::pendingText(count)}));
    }

    void conflictsAreTold()
    {
        FakePreferencePlatform platform;
        Bound first(platform, QStringLiteral("first"));
        Bound second(platform, QStringLiteral("second"));
        testing::run(first.engine.applyChanges({viewItem(itemUuid(1), "A"), viewItem(itemUuid(2), "B")}));
        testing::run(first.engine.refresh());
        // The second device must pull A and B before the first one changes them again. Its later
        // edits A3 and B3 then rest on revisions that A2 and B2 have replaced, so both items
        // conflict and the panel counts 2.
        testing::run(second.engine.refresh());
        testing::run(first.engine.applyChanges({viewItem(itemUuid(1), "A2"), viewItem(itemUuid(2), "B2")}));
        testing::run(first.engine.refresh());
        testing::run(second.engine.applyChanges({viewItem(itemUuid(1), "A3"), viewItem(itemUuid(2), "B3")}));
        testing::run(second.engine.refresh());
        QVERIFY(second.indicator.panelLines().contains(
            QStringLiteral("Another device changed 2 saved items. The latest server versions were kept.")));
        // The tooltip keeps its singular wording even with two conflicts; the number is told in
        // the panel.
        QVERIFY(second.indicator.tooltip().endsWith(QStringLiteral(". Another device updated a saved item")));
        QVERIFY(second.indicator.attention());
    }

    void panelClosesWhenASyncStarts()
    {
        FakePreferencePlatform platform;
        Bound bound(platform);
        testing::run(bound.engine.applyChanges(favourites(1)));
        bound.indicator.togglePanel();
        QVERIFY(bound.indicator.panelOpen());
        const OneShot<> gate;
        // The platform gets a copy of the gate, while the local handle is kept to release the
        // upload later.
        platform.uploadGate = gate;
        testing::Pending<void> run = testing::start(bound.engine.refresh());
        // Waiting until one upload is held at the gate proves the run is under way; checks made
        // sooner could see the state before it.
        QVERIFY(testing::waitUntil([&] { return platform.waitingUploads == 1; }));
        QVERIFY(!bound.indicator.shown());
        QVERIFY(!bound.indicator.panelOpen());
        QVERIFY(bound.indicator.busy());
        QCOMPARE(bound.indicator.refreshLabel(), QStringLiteral("Syncing…"));
        QVERIFY(!bound.indicator.refreshEnabled());
        // The gate is taken away before it is set, so a later upload finds none, and the held one
        // is released through the local handle. The run is then awaited so that it ends before the
        // engine is destroyed.
        platform.uploadGate.reset();
        gate.set();
        run.get();
    }

    void rebindingAndDisposal()
    {
        FakePreferencePlatform platform;
        Bound bound(platform);
        testing::run(bound.engine.applyChanges(favourites(1)));
        bound.indicator.togglePanel();
        Bound other(platform, QStringLiteral("second"));
        // The second engine has nothing queued, so the indicator hides although the first still
        // has a change waiting. Binding back shows that change at once, without a new event from
        // the engine.
        bound.indicator.bind(&other.engine);
        QVERIFY(!bound.indicator.panelOpen());
        QVERIFY(!bound.indicator.shown());
        bound.indicator.bind(&bound.engine);
        QVERIFY(bound.indicator.shown());
        bound.engine.dispose();
        // A disposed engine may still be bound, but it counts as no engine: nothing is shown and
        // refresh stays disabled.
        bound.indicator.bind(&bound.engine);
        QVERIFY(!bound.indicator.shown());
        QVERIFY(!bound.indicator.refreshEnabled());
    }

    // Focus moves after the frame: into the panel when it opens or its status changes, back to
    // the button when it closes, and nowhere when the panel or the engine changed in between.
    void focusMovesAfterTheFrame()
    {
        FakePreferencePlatform platform;
        Bound bound(platform);
        QList<std::function<void()>> frame;
        bound.indicator.setAfterFrame([&frame](std::function<void()> step) { frame.append(std::move(step)); });
        const auto present = [&frame] {
            // The queue is emptied before its steps run, so a step that schedules another one adds
            // it to the next frame and does not alter the list being walked.
            const QList<std::function<void()>> steps = std::exchange(frame, {});
            for (const auto& step : steps)
                step();
        };
        QSignalSpy moved(&bound.indicator, &NativePreferencesSyncIndicator::focusRequested);
        // An empty string stands for "no request", so a missing signal fails the comparison
        // instead of taking from an empty list.
        const auto next = [&moved] { return moved.isEmpty() ? QString() : moved.takeFirst().at(0).toString(); };
        testing::run(bound.engine.applyChanges(favourites(1)));

        bound.indicator.togglePanel();
        QCOMPARE(moved.size(), 0);
        present();
        QCOMPARE(next(), QStringLiteral("refresh"));
        testing::run(bound.engine.applyChanges(favourites(2)));
        present();
        QVERIFY(!moved.isEmpty());
        // One change may report its status more than once, so the number of requests is left open;
        // at least one must come, and all must aim at the refresh button.
        while (!moved.isEmpty())
            QCOMPARE(next(), QStringLiteral("refresh"));
        bound.indicator.closePanel();
        present();
        QCOMPARE(next(), QStringLiteral("trigger"));

        // Opened and closed before the frame: only the way back is taken.
        bound.indicator.togglePanel();
        bound.indicator.togglePanel();
        present();
        QCOMPARE(next(), QStringLiteral("trigger"));
        QCOMPARE(moved.size(), 0);

        // Rebound before the frame: the focus stays where it is.
        bound.indicator.togglePanel();
        // Binding the same engine again still counts as a rebind: it closes the panel and voids
        // the focus step already queued.
        bound.indicator.bind(&bound.engine);
        present();
        QCOMPARE(moved.size(), 0);
        QVERIFY(!bound.indicator.panelOpen());
    }

    // Closing the bound engine is told at once, without a rebind from outside.
    void disposingTheBoundEngineLetsItGo()
    {
        FakePreferencePlatform platform;
        Bound bound(platform);
        testing::run(bound.engine.applyChanges(favourites(1)));
        bound.indicator.togglePanel();
        QVERIFY(bound.indicator.shown() && bound.indicator.live() && bound.indicator.panelOpen());
        // The spy starts after the setup, so it counts just the signals caused by disposal. One
        // signal covers the whole change, and a second dispose() adds none.
        QSignalSpy changed(&bound.indicator, &NativePreferencesSyncIndicator::changed);
        bound.engine.dispose();
        QCOMPARE(changed.size(), 1);
        QVERIFY(!bound.indicator.live());
        QVERIFY(!bound.indicator.shown());
        QVERIFY(!bound.indicator.panelOpen());
        bound.engine.dispose();
        QCOMPARE(changed.size(), 1);
    }
};

} // namespace

// The test class is local to this source, so the runner gets it as a plain QObject and finds its
// slots through the meta-object.
std::unique_ptr<QObject> makeSyncIndicatorTest()
{
    return std::make_unique<SyncIndicatorTest>();
}

} // namespace vantorel

#include "test_native_preferences_sync_indicator.moc"
