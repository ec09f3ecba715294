/*
 * Runs the map's assignment flow against a simulated platform, with real QML pickers where a
 * choice is needed. A plain Screen struct plays the live map: its fields answer the flow's
 * questions about scope, known assets and availability, and record the messages, refreshes and
 * lost sessions it reports back. A typical test sets assignments in the simulator, starts a flow,
 * waits for the picker to appear, acts on it, lets the pending task finish, then reads the
 * simulator and the Screen. The asset ids must be in Screen::known before a flow starts, and the
 * Screen must outlive the flow because the host callbacks point into it.
 */
#include "fleet/asset_control_harness.h"
#include "live_map/task_runner.h"
#include "support/qml/qml_harness.h"

#include "live_map/fleet/map_assignment_flow.h"

#include <QQuickItem>
#include <QSet>
#include <QTest>

#include <memory>

namespace vantorel {

using namespace testing;

namespace {

// The object name "map" is what openMap looks up; the item found there becomes the context the
// pickers are opened from.
const char* const navigatorQmlAssignmentFlow
    = "import QtQuick\nimport Vantorel.Navigation\nNavigator { home: Item { objectName: \"map\" } }";

// The live map screen as the flow sees it.
struct Screen
{
    // The stale-view test swaps this for another key and later puts back exactly this text, so the
    // default and that test must stay in step.
    QString scope = QStringLiteral("account|1|false|false");
    // Empty at the start, so a test has to add its asset ids before it starts a flow for them.
    QSet<QString> known;
    // Feeds both actionsAvailable and active, so switching it off changes the two answers
    // together.
    bool available = true;
    QStringList messages;
    int expired = 0;
    int refreshes = 0;
    QList<AssetControlCategory> learned;
    // Null until openMap has run, and null again if the item is destroyed. A test that opens no
    // picker can leave it unset.
    QPointer<QQuickItem> map;

    // The callbacks capture this Screen by pointer and read its fields at each call. A test can
    // therefore change a field midway and the flow sees the new value, but the Screen must stay in
    // place and be declared before the flow.
    MapAssignmentFlowHost host(AssetControlHarness& account)
    {
        MapAssignmentFlowHost host;
        host.createRepository = account.factory();
        host.actionsAvailable = [this] { return available; };
        host.scopeKey = [this] { return scope; };
        host.assetKnown = [this](const QString& id) { return known.contains(id); };
        host.context = [this] { return map.data(); };
        host.message = [this](const QString& text) { messages.append(text); };
        host.sessionExpired = [this] { ++expired; };
        host.learnCategories = [this](const QList<AssetControlCategory>& categories) { learned = categories; };
        host.active = [this] { return available; };
        // A QCoro task starts running at the call, so the count rises at once and the returned
        // task is already finished.
        host.refresh = [this]() -> QCoro::Task<> {
            ++refreshes;
            co_return;
        };
        return host;
    }
};

// Reaches the state object behind a drawn picker through the view's "picker" property. The result
// is null when the view is absent, the property holds no object or the object is of another type,
// so callers check it before use.
template <typename State>
State* pickerOf(const QmlHarness& harness, const QString& name)
{
    QObject* view = harness.find(name);
    return view ? qobject_cast<State*>(view->property("picker").value<QObject*>()) : nullptr;
}

} // namespace

// One simulator serves the whole class, so a test that reads assignments back sets its own
// starting values first.
class AssignmentFlowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_fixture;
    SimulatorFixture& sim() { return *m_fixture; }
    // The count runs on across tests, so compare it with an earlier reading, never with a fixed
    // number.
    int bulks() { return sim().control().requestCount(assetControlBulkPath); }

    // Gives false when the QML does not load or has no item named "map". Call it before starting a
    // flow that shows a picker, since it fills the context the host hands out.
    bool openMap(QmlHarness& harness, Screen& screen)
    {
        if (!harness.loadInline(navigatorQmlAssignmentFlow))
            return false;
        screen.map = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("map")));
        return screen.map != nullptr;
    }

private slots:
    // Qt Test calls this once before the first test, so the simulator is in place when the
    // harnesses ask for it.
    void initTestCase()
    {
        m_fixture = std::make_unique<SimulatorFixture>();
        m_fixture->useAsAppPlatform();
    }

    // The assets start with {2, 5} and {2}, so just the shared 2 is ticked. Ticking 3 must add it
    // to both without taking 5 from the first, giving {2, 5, 3} and {2, 3}.
    void picksCategoriesForTwoAssets()
    {
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QStringList ids = admin.assetsOf(1, 2);
        admin.setCategories(ids[0], {2, 5});
        admin.setCategories(ids[1], {2});
        QmlHarness harness(QSize(760, 760));
        Screen screen;
        QVERIFY(openMap(harness, screen));
        screen.known = {ids[0], ids[1]};
        MapAssignmentFlow flow(screen.host(admin));
        // The task stays open while the picker waits for the user, which is why the busy state can
        // be checked right after the start.
        auto pending = start(flow.setCategories(ids));
        QVERIFY(flow.busy());
        QCOMPARE(flow.assetIds(), ids);
        QVERIFY(waitUntil([&] { return harness.find(QStringLiteral("category-picker-apply")) != nullptr; }));
        auto* picker = pickerOf<MapCategoryPickerState>(harness, QStringLiteral("category-picker"));
        QVERIFY(picker);
        QCOMPARE(picker->title(), QStringLiteral("Set categories for 2 assets"));
        QCOMPARE(picker->selected(), QStringList{QStringLiteral("2")});
        QCOMPARE(picker->rows().size(), screen.learned.size());
        // Without this, the size comparison above would also pass with no categories loaded at
        // all.
        QVERIFY(!screen.learned.isEmpty());
        // No second flow while one runs.
        auto second = start(flow.setSite(ids));
        // The call has to end by itself: a site picker, had it opened, would wait for a tap that
        // never comes.
        second.get();
        QVERIFY(!harness.find(QStringLiteral("site-picker-apply")));
        picker->setChecked(QStringLiteral("3"), true);
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.tap(QStringLiteral("category-picker-apply")));
        // The save and the refresh belong to the flow's task, so it must finish before the
        // simulator and the messages are read.
        pending.get();
        QCOMPARE(admin.categoriesOf(ids[0]), (QList<int>{2, 5, 3}));
        QCOMPARE(admin.categoriesOf(ids[1]), (QList<int>{2, 3}));
        QCOMPARE(screen.messages, QStringList{QStringLiteral("Categories updated.")});
        QCOMPARE(screen.refreshes, 1);
        QVERIFY(!flow.busy());
        QVERIFY(flow.assetIds().isEmpty());
        QVERIFY(!flow.notifier()->active());
        // The dialog may leave the scene a little after the flow has ended, hence the wait.
        QVERIFY(waitUntil([&] { return harness.find(QStringLiteral("category-picker-apply")) == nullptr; }));
    }

    // With the category already given there is nothing to pick, so no window is opened and the
    // context stays null. The new id goes after the old ones: {1, 5} plus 4 gives {1, 5, 4}.
    void aDroppedCategoryIsAddedToTheOthers()
    {
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QString id = admin.assetsOf(1, 1).first();
        admin.setCategories(id, {1, 5});
        Screen screen;
        screen.known = {id};
        MapAssignmentFlow flow(screen.host(admin));
        run(flow.setCategories({id}, QStringLiteral("4"), QStringLiteral("Pumps")));
        QCOMPARE(admin.categoriesOf(id), (QList<int>{1, 5, 4}));
        QCOMPARE(screen.messages, QStringList{QStringLiteral("Added to Pumps.")});
        QCOMPARE(screen.refreshes, 1);
        // Without a name to show, the message falls back to its general wording.
        run(flow.setCategories({id}, QStringLiteral("3")));
        QCOMPARE(screen.messages.last(), QStringLiteral("Added to category."));
    }

    // The target 12 differs from both starting sites, 11 and 13, so each asset shows whether its
    // own move was saved.
    void movesTwoAssetsToASite()
    {
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QStringList ids = admin.assetsOf(1, 2);
        admin.setSite(ids[0], 11);
        admin.setSite(ids[1], 13);
        QmlHarness harness(QSize(760, 760));
        Screen screen;
        QVERIFY(openMap(harness, screen));
        screen.known = {ids[0], ids[1]};
        MapAssignmentFlow flow(screen.host(admin));
        auto pending = start(flow.setSite(ids));
        QVERIFY(waitUntil([&] { return harness.find(QStringLiteral("site-picker-apply")) != nullptr; }));
        auto* picker = pickerOf<MapSitePickerState>(harness, QStringLiteral("site-picker"));
        QVERIFY(picker);
        // Different sites: nothing chosen at the start.
        QVERIFY(picker->selectedId().isEmpty());
        QVERIFY(!picker->canApply());
        picker->choose(QStringLiteral("12"));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.tap(QStringLiteral("site-picker-apply")));
        pending.get();
        QCOMPARE(admin.siteOf(ids[0]), 12);
        QCOMPARE(admin.siteOf(ids[1]), 12);
        QCOMPARE(screen.messages, QStringList{QStringLiteral("Site updated.")});
        QCOMPARE(screen.refreshes, 1);
    }

    // Each row changes one of the three answers that keep a flow current; "inactive" is handled by
    // the last branch of the test.
    void aViewThatMovesOnClosesThePickerSilently_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("another client") << "scope";
        QTest::newRow("an asset left the fleet") << "asset";
        QTest::newRow("the screen went inactive") << "inactive";
    }
    void aViewThatMovesOnClosesThePickerSilently()
    {
        QFETCH(QString, change);
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QStringList ids = admin.assetsOf(1, 2);
        QmlHarness harness(QSize(760, 760));
        Screen screen;
        QVERIFY(openMap(harness, screen));
        screen.known = {ids[0], ids[1]};
        MapAssignmentFlow flow(screen.host(admin));
        auto pending = start(flow.setCategories(ids));
        QVERIFY(waitUntil([&] { return harness.find(QStringLiteral("category-picker-apply")) != nullptr; }));
        auto* picker = pickerOf<MapCategoryPickerState>(harness, QStringLiteral("category-picker"));
        QVERIFY(picker);
        // Read after the picker is open, so requests made while opening it do not count.
        const int sent = bulks();
        if (change == QStringLiteral("scope"))
            screen.scope = QStringLiteral("account|2|false|false");
        else if (change == QStringLiteral("asset"))
            screen.known.remove(ids[1]);
        else
            screen.available = false;
        // Stale for good: coming back does not revive it.
        flow.sync();
        // All three answers are back to their first values before the next sync, so only the
        // flow's memory of the earlier change can keep it from being current.
        screen.scope = QStringLiteral("account|1|false|false");
        screen.known = {ids[0], ids[1]};
        screen.available = true;
        flow.sync();
        QVERIFY(!flow.isCurrent());
        // Nobody taps the picker here; the task ends because the flow closed it.
        pending.get();
        QVERIFY(waitUntil([&] { return harness.find(QStringLiteral("category-picker-apply")) == nullptr; }));
        QVERIFY(screen.messages.isEmpty());
        QCOMPARE(screen.refreshes, 0);
        QCOMPARE(bulks(), sent);
        QVERIFY(!flow.busy());
    }

    // The flow going with its screen closes its open picker; the flow's end says nothing and
    // saves nothing.
    void aFlowThatGoesClosesItsPicker()
    {
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        const QStringList ids = admin.assetsOf(1, 1);
        QmlHarness harness(QSize(760, 760));
        Screen screen;
        QVERIFY(openMap(harness, screen));
        screen.known = {ids[0]};
        // Held by pointer so the test can destroy the flow while its task is still waiting on the
        // picker.
        auto flow = std::make_unique<MapAssignmentFlow>(screen.host(admin));
        auto pending = start(flow->setCategories(ids));
        QVERIFY(waitUntil([&] { return harness.find(QStringLiteral("category-picker-apply")) != nullptr; }));
        const int sent = bulks();
        flow.reset();
        QVERIFY(waitUntil([&] { return harness.find(QStringLiteral("category-picker-apply")) == nullptr; }));
        // The flow no longer exists at this point, yet its task must still run to an end.
        pending.get();
        QVERIFY(screen.messages.isEmpty());
        QCOMPARE(screen.refreshes, 0);
        QCOMPARE(bulks(), sent);
    }

    // The columns give the kind of failure, the messages expected in order, and how often the host
    // is told that the session expired.
    void failuresAreReportedByKind_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("expired");
        QTest::newRow("not asset control") << "other" << QStringList{"Could not load sites. Please try again."} << 0;
        QTest::newRow("changed account") << "account" << QStringList{} << 0;
        QTest::newRow("session lost, then again")
            << "session" << QStringList{"Your session has ended. Sign in again."} << 1;
        QTest::newRow("refused") << "refused" << QStringList{"Site assignment is unavailable for this account."} << 0;
    }
    void failuresAreReportedByKind()
    {
        QFETCH(QString, failure);
        QFETCH(QStringList, messages);
        QFETCH(int, expired);
        AssetControlHarness admin(sim(), QStringLiteral("admin"));
        Screen screen;
        MapAssignmentFlow flow(screen.host(admin));
        // Builds a new exception for each call, so the session row can report the same kind twice.
        auto raise = [&]() -> std::exception_ptr {
            // This is not an asset control error, so its text "socket" must not reach the user;
            // the fallback sentence is shown instead.
            if (failure == QStringLiteral("other"))
                return std::make_exception_ptr(std::runtime_error("socket"));
            AssetControlFailureFlags flags;
            flags.accountChanged = failure == QStringLiteral("account");
            flags.sessionLost = failure == QStringLiteral("session");
            // The changed-account row carries a sentence too, but expects no message, which shows
            // that the flag alone silences it.
            const QString text = failure == QStringLiteral("refused")
                                     ? QStringLiteral("Site assignment is unavailable for this account.")
                                     : QStringLiteral("Your session has ended. Sign in again.");
            return std::make_exception_ptr(AssetControlException(text, flags));
        };
        const QString fallback = QStringLiteral("Could not load sites. Please try again.");
        flow.reportFailure(raise(), fallback);
        // A second lost session shows its sentence instead of signing in again.
        if (failure == QStringLiteral("session"))
            flow.reportFailure(raise(), fallback);
        QCOMPARE(screen.messages, messages);
        // For a lost session the first report raises the count to 1 without a message; the second
        // adds the message and leaves the count at 1.
        QCOMPARE(screen.expired, expired);
    }
};

// Hands the test out as a plain QObject, so a runner needs no declaration of the class.
std::unique_ptr<QObject> makeAssignmentFlowTest()
{
    return std::make_unique<AssignmentFlowTest>();
}

} // namespace vantorel

#include "test_assignment_flow.moc"
