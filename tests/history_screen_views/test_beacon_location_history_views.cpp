/*
 * Drives the beacon history view with real mouse clicks against a simulated platform, and checks
 * both the drawn items and the state object behind them. One simulator serves the whole class,
 * while each test makes its own client for an asset found in the simulated fleet. Loading is
 * asynchronous, so the tests wait for it to end before they look at rows or items. The page size
 * of the simulated ledger is shared, so it is lowered before each test and raised when the class
 * is done. The last test reaches the same history through a tab item and listens to what the tab
 * reports to its scopes.
 */
#include "live_map/history/beacon_location_history.h"
#include "live_map/history/history_tab_item.h"
#include "live_map/history/native_history_workspace.h"

#include "desktop/native_tab_scopes.h"

#include "core/json.h"
#include "live_map/sim_harness.h"
#include "sim/device_ledger.h"
#include "sim/platform_simulator.h"
#include "support/qml/qml_harness.h"
#include "support/wait_until.h"

#include <QQuickItem>
#include <QTest>

namespace vantorel::testing {

namespace {

const QUrl viewUrl(QStringLiteral("qrc:/Vantorel/LiveMapHistory/BeaconLocationHistoryView.qml"));
const QString historyPath = QStringLiteral("/map-view/beacon-history/");
// Days are cut in this zone both in the tests and in the state they build, so the expected windows
// do not depend on the machine's own zone.
const QTimeZone brisbaneZone("Australia/Brisbane");

// Clicks the middle of an item as a person would. A null or hidden item gives false, so a lookup
// can be passed in directly. True only means the click was sent; its effect is for the caller to
// check.
bool tapItem(QmlHarness& harness, QQuickItem* item)
{
    // The null check must come first because the next one reads the item. Waiting for a frame lets
    // pending layout finish before the position is taken.
    if (!item || !item->isVisible() || !harness.waitForFrame())
        return false;
    // The click needs window coordinates, not the item's own. An unscaled item of 100 by 40 at
    // (10, 20) is clicked at (60, 40).
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
    return true;
}

} // namespace

// Qt Test runs the private slots as tests, apart from the setup and cleanup slots and those ending
// in _data, which supply rows to the test of the same name.
class BeaconLocationHistoryViewsTest : public QObject
{
    Q_OBJECT

    QString tagOnlyAsset()
    {
        QString found;
        const sim::Account account = m_sim->account(QStringLiteral("dispatch"));
        // The search writes into a local captured by reference, and an empty result means that no
        // tag in the fleet qualified.
        m_sim->control().run([&](sim::PlatformSimulator& platform) {
            for (const sim::FleetTag& tag : platform.fleet().tags()) {
                const sim::FleetAsset* owner = platform.fleet().asset(tag.assetId);
                // The empty check keeps the first match while the loop runs on. The owner has to
                // exist before its fields are read, has to lack a tracker, and has to belong to a
                // client that the "dispatch" account sees, since the tests sign in with that
                // account.
                if (found.isEmpty() && tag.readerAssetId != 0 && owner && !owner->hasTracker
                    && account.seesClient(owner->clientId))
                    found = QString::number(owner->id);
            }
        });
        return found;
    }

    // Builds the state but leaves start() to the caller. The state gets a plain pointer to the
    // client's API, so the client must be declared before the state and outlive it.
    std::unique_ptr<BeaconLocationHistoryState> open(SimClient& client)
    {
        BeaconLocationHistory settings;
        settings.api = client.api.get();
        settings.assetId = tagOnlyAsset();
        settings.title = QStringLiteral("Generator 3");
        // The date is taken in Brisbane because it can differ from the UTC date: 20:00 UTC on 9
        // March is already 06:00 on 10 March there.
        const QDate today = QDateTime::currentDateTime().toTimeZone(brisbaneZone).date();
        // Covers nine calendar days, from the first moment of the day eight days ago to the end of
        // today. For 10 March that is 2 March to 10 March, both included.
        settings.initialWindow = AssetHistoryWindow::range(AssetHistoryWindow::forDay(today.addDays(-8), brisbaneZone).start(),
                                                           AssetHistoryWindow::forDay(today, brisbaneZone).end());
        settings.onBack = [this] { ++m_backs; };
        return std::make_unique<BeaconLocationHistoryState>(std::move(settings), nullptr, brisbaneZone);
    }

private slots:
    void initTestCase()
    {
        m_sim = std::make_unique<SimulatorFixture>();
        m_sim->useAsAppPlatform();
    }

    // Runs before each test and before each data row, so every row counts its back clicks from
    // zero.
    void init()
    {
        m_backs = 0;
        m_sim->control().clearFaults();
        m_sim->control().run([](sim::PlatformSimulator& platform) {
            // A small page leaves more history to fetch after the first load, which the "more"
            // item needs in order to appear.
            sim::DeviceLedger::of(platform).beaconHistoryPageSize = 12;
        });
    }

    void cleanupTestCase()
    {
        // The page size is written while the simulator still exists, so the reset has to come
        // last.
        m_sim->control().run([](sim::PlatformSimulator& platform) {
            sim::DeviceLedger::of(platform).beaconHistoryPageSize = 200;
        });
        m_sim.reset();
    }

    void theListSitsBesideOrBelowTheMap_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("wide");
        QTest::newRow("wide") << QSize(1000, 640) << true;
        QTest::newRow("narrow") << QSize(420, 760) << false;
    }

    void theListSitsBesideOrBelowTheMap()
    {
        QFETCH(QSize, size);
        QFETCH(bool, wide);
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        auto history = open(client);
        history->start();
        QmlHarness harness(size);
        // The view gets a plain pointer to the state. The harness is declared after the state and
        // so is destroyed first, which keeps the view from outliving what it reads.
        QVERIFY(harness.load(viewUrl, {{"history", QVariant::fromValue<QObject*>(history.get())}}));
        // Rows are required as well as the end of loading, because the first row is read further
        // down.
        QVERIFY(waitUntil([&] { return !history->loading() && !history->rows().isEmpty(); }, 10000));
        QVERIFY(harness.waitForFrame());
        QQuickItem* list = harness.findInWindow(QStringLiteral("beacon-history-list"));
        QQuickItem* map = harness.findInWindow(QStringLiteral("beacon-history-map"));
        QVERIFY(list && map);
        // Both boxes are mapped to the scene, since positions inside different parents cannot be
        // compared directly.
        const QRectF listBox = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        const QRectF mapBox = map->mapRectToScene(QRectF(0, 0, map->width(), map->height()));
        if (wide) {
            // Half a pixel of slack absorbs fractional layout positions.
            QVERIFY2(listBox.right() <= mapBox.left() + 0.5, qPrintable(QString::number(listBox.right())));
            // The list column takes 340, so the map is 660 wide in the 1000 wide window. In the
            // narrow layout it keeps the full 420.
            QCOMPARE(qRound(mapBox.width()), size.width() - 340);
        } else {
            QVERIFY2(mapBox.bottom() <= listBox.top() + 0.5, qPrintable(QString::number(mapBox.bottom())));
            QCOMPARE(qRound(mapBox.width()), size.width());
        }
        QCOMPARE(harness.findInWindow(QStringLiteral("beacon-history-title"))->property("text").toString(),
                 QStringLiteral("Generator 3"));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("beacon-history-more")));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("beacon-history-empty")));

        // A row selects its sighting; the card closes again.
        const QString first = history->rows().front().toMap().value(QStringLiteral("id")).toString();
        QQuickItem* row = nullptr;
        // The row item may not exist yet when the rows do, so the lookup is repeated, and the
        // assignment inside it keeps the item for the tap.
        QVERIFY(waitUntil([&] { return (row = harness.findInWindow(QStringLiteral("beacon-history-row-") + first)); }, 5000));
        QVERIFY(tapItem(harness, row));
        QCOMPARE(history->selectedId(), std::optional<QString>(first));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("beacon-history-selection")); }, 5000));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(wide ? QStringLiteral("beacon-history-wide") : QStringLiteral("beacon-history-narrow"));
        QVERIFY(tapItem(harness, harness.findInWindow(QStringLiteral("beacon-history-selection-close"))));
        QVERIFY(!history->selectionShown());

        // The last row asks for the next page.
        QVERIFY(QMetaObject::invokeMethod(list, "positionViewAtEnd"));
        // The click lands only on an item inside the viewport, which is why the list was scrolled
        // to its end first.
        QVERIFY(tapItem(harness, harness.findInWindow(QStringLiteral("beacon-history-more"))));
        QVERIFY(waitUntil([&] { return !history->loading(); }, 10000));
        // Two pages of 12 make 24, so the second page is added to the first and does not replace
        // it.
        QCOMPARE(history->rows().size(), 24);
        QVERIFY(tapItem(harness, harness.findInWindow(QStringLiteral("beacon-history-back"))));
        QCOMPARE(m_backs, 1);
    }

    // The range button opens the day picker for the first day of the range.
    void theRangeButtonOpensTheDayPicker()
    {
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        auto history = open(client);
        history->start();
        QmlHarness harness(QSize(900, 700));
        QVERIFY(harness.load(viewUrl, {{"history", QVariant::fromValue<QObject*>(history.get())}}));
        QVERIFY(waitUntil([&] { return !history->loading(); }, 10000));
        QVERIFY(tapItem(harness, harness.findVisibleInWindow(QStringLiteral("beacon-history-range"))));
        QObject* picker = harness.openedPopup(QStringLiteral("history-day-picker-popup"));
        QVERIFY(picker);
        QCOMPARE(history->dayPicker()->helpText(), QStringLiteral("First day"));
        QVERIFY2(QmlHarness::shownTexts(picker).contains(QStringLiteral("First day")),
                 qPrintable(QmlHarness::shownTexts(picker).join(u'|')));
        // Closing the popup must reach the state too, or the picker would still count as open
        // there.
        QVERIFY(harness.closePopup(picker));
        QVERIFY(!history->dayPicker()->isOpen());
    }

    // A reader name that looks like markup must appear letter for letter. Read as rich text, the
    // tag would turn into an image and vanish from the title.
    void platformTextShowsAsText()
    {
        const QByteArray reply = R"({"sightings":[{"id":"x","reader_name":"<img src='https://example.invalid/a.png'>Ute",)"
                                 R"("observed_at":"2026-03-10T01:02:03Z","rssi_dbm":-60,"latitude":-27.5,"longitude":153}],)"
                                 R"("next_cursor":null})";
        // The prepared reply has to be in place before start() sends the first request.
        m_sim->control().answerRaw(historyPath, rawJson(reply));
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        auto history = open(client);
        history->start();
        QmlHarness harness(QSize(1000, 640));
        QVERIFY(harness.load(viewUrl, {{"history", QVariant::fromValue<QObject*>(history.get())}}));
        QVERIFY(waitUntil([&] { return !history->loading(); }, 10000));
        history->select(QStringLiteral("x"));
        QQuickItem* title = nullptr;
        QVERIFY(waitUntil([&] { return (title = harness.findVisibleInWindow(QStringLiteral("beacon-history-selection-title"))); }, 5000));
        QCOMPARE(title->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(title->property("text").toString(), QStringLiteral("<img src='https://example.invalid/a.png'>Ute"));
        QVERIFY(harness.findInWindow(QStringLiteral("beacon-history-pin-x")));
    }

    void aTagTabShowsTheTagHistory()
    {
        SimClient client(*m_sim, QStringLiteral("dispatch"));
        QmlHarness harness(QSize(900, 600));
        QVERIFY(harness.loadInline("import QtQuick\nItem {}"));
        NativeTabScopeItem scopes;
        QList<NativeHistoryTabRequest> reported;
        int closes = 0;
        auto tabs = std::make_shared<NativeHistoryTabsScope>();
        // The handlers write into locals by reference, so those locals are declared before the tab
        // item that may call them.
        tabs->onRequest = std::make_shared<const std::function<void(const NativeHistoryTabRequest&)>>(
            [&](const NativeHistoryTabRequest& r) { reported.append(r); });
        scopes.setHistoryScope(tabs);
        auto tab = std::make_shared<NativeWorkspaceTabScope>();
        tab->onClose = std::make_shared<const std::function<void()>>([&] { ++closes; });
        scopes.setWorkspaceScope(tab);
        scopes.setParentItem(qobject_cast<QQuickItem*>(harness.root()));
        scopes.setSize(QSizeF(900, 600));

        const QDate today = QDateTime::currentDateTime().toTimeZone(brisbaneZone).date();
        NativeHistoryTabRequest::Options options;
        // This option makes the workspace build a tag history in place of the usual screen, as the
        // null screen() below confirms.
        options.bluetoothHistory = true;
        NativeHistoryWorkspaceConfig config{
            [&](std::optional<QString>) {
                // Each call makes a new API over the same signed-in session, so the client has to
                // outlive the tab item.
                return std::make_unique<LiveMapApi>(QUrl(m_sim->origin()), client.session.reader(),
                                                    LiveMapApiOptions{&client.clock});
            },
            NativeHistoryTabRequest(tagOnlyAsset(), QStringLiteral("Generator 3"), std::nullopt, today, options),
            {},
            {},
            {},
            AssetHistoryScreenServices{&client.clock, nullptr, nullptr, brisbaneZone}};
        std::unique_ptr<HistoryTabItem> item(HistoryTabItem::create(std::move(config), harness.engine()));
        QVERIFY(item);
        // The item goes below the scope item, whose handlers are expected to hear its range
        // changes and its close.
        item->setParentItem(&scopes);
        item->setSize(QSizeF(900, 600));
        QVERIFY(!item->workspace()->screen());
        BeaconLocationHistoryState* history = item->workspace()->tagHistory();
        QVERIFY(history);
        QCOMPARE(item->view()->objectName(), QStringLiteral("beacon-history"));
        QCOMPARE(history->window().start(), AssetHistoryWindow::forDay(today, brisbaneZone).start());
        QVERIFY(waitUntil([&] { return !history->loading(); }, 10000));
        QCOMPARE(history->error(), QString());

        // A range chosen goes back into the tab's request; back closes the tab.
        QVERIFY(history->chooseRange(today.addDays(-2), today));
        // Exactly one report means the tab's first load was not reported, only the chosen range.
        QCOMPARE(reported.size(), 1);
        QVERIFY(reported.last().bluetoothHistory);
        QVERIFY(reported.last().initialWindow);
        QCOMPARE(reported.last().initialWindow->first, AssetHistoryWindow::forDay(today.addDays(-2), brisbaneZone).start());
        QVERIFY(waitUntil([&] { return !history->loading(); }, 10000));
        QVERIFY(tapItem(harness, harness.findInWindow(QStringLiteral("beacon-history-back"))));
        QCOMPARE(closes, 1);
    }

private:
    std::unique_ptr<SimulatorFixture> m_sim;
    int m_backs = 0;
};

// Hands the test out as a plain QObject, so a caller does not need the class definition.
std::unique_ptr<QObject> makeBeaconLocationHistoryViewsTest()
{
    return std::make_unique<BeaconLocationHistoryViewsTest>();
}

} // namespace vantorel::testing

#include "test_beacon_location_history_views.moc"
