/*
 * Loads the fleet panel's QML over a harnessed screen and checks that what is drawn and what the
 * screen's state holds agree. Each test builds its own ViewFixture, which starts the screen, shows
 * it and then loads the panel; the test acts through clicks, keys, emitted signals or direct calls
 * on the panel, and looks items up by name. Effects that arrive later are awaited with QTRY macros
 * or a frame. Two OneShot-based tests hold back watchlist readings to see the loading state, and
 * three run against the simulator, whose configuration override they clear at the end.
 */
#include "engine/in_process_messenger.h"
#include "engine/method_channel.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/controls/map_screen_controls.h"
#include "live_map/client/map_favourites.h"
#include "live_map/fleet_panel/fleet_asset_menu.h"
#include "live_map/fleet_panel/fleet_panel_state.h"
#include "live_map/fleet/map_watchlist_facts.h"
#include "core/one_shot.h"
#include "fleet/asset_control_harness.h"
#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"
#include "live_map/tools/native_map_tools.h"
#include "live_map_screen/screen_harness.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"
#include "support/settle_posted_work.h"

#include "config.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QQuickItem>
#include <QTest>

#include <algorithm>
#include <functional>

// These registration functions are defined at global scope, so the declarations must stay outside
// vantorel::testing; inside it they would name other functions and fail to link. initTestCase
// calls all four, one for each QML module.
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_LiveMapFleet();
void qml_register_types_Vantorel_LiveMapFleetPanel();

namespace vantorel::testing {

namespace {

const QString fleetPanel = QStringLiteral("qrc:/Vantorel/LiveMapFleetPanel/FleetPanel.qml");

// The expected texts and counts below are worked out from these four assets, so a change here
// changes many tests. Two are "normal" (2 and 4), one is "active" (1), categories 3 and 4 overlap
// on asset 2, and asset 1's name holds markup that must be drawn literally.
QList<LiveMapAsset> demoFleet(qint64 now)
{
    // Ages count back from `now` in milliseconds: asset 1 reported just now, asset 2 3'600'000 ms
    // or one hour ago, asset 3 90'000'000 ms or 25 hours ago. Asset 4 is built straight from JSON
    // with neither position nor report time, which gives the "not reported" and "No GPS position"
    // cases.
    return {
        screenAsset(QStringLiteral("1"), now, -27.4, 153.0,
                    {{"reference", "TRK-01"},
                     {"name", "<b>Hauler</b>"},
                     {"categories", {3}},
                     {"status", "active"},
                     {"site_name", "North yard"}}),
        screenAsset(QStringLiteral("2"), now - 3'600'000, -27.5, 153.1,
                    {{"reference", "TRK-02"}, {"categories", {3, 4}}, {"status", "normal"}, {"site_name", "Depot"}}),
        screenAsset(QStringLiteral("3"), now - 90'000'000, -27.6, 153.2,
                    {{"reference", "EXC-07"}, {"status", "no_comms_24_hours"}}),
        LiveMapAsset::fromJson(QStringLiteral("4"), {{"reference", "GEN-11"}, {"status", "normal"}}),
    };
}

/// A shown screen over the demo fleet with its panel in an offscreen window.
struct ViewFixture
{
    // Declared before `qml` because members are destroyed in reverse: the QML goes first, while
    // the screen it is bound to still exists.
    ScreenHarness h;
    QmlHarness qml;
    // Stays null when the QML fails to load. A constructor cannot fail a Qt test by itself, so
    // each test begins its work with QVERIFY(f.panel) before it touches the panel.
    FleetPanelState* panel = nullptr;

    // `setUp` is the one chance to change the client's answers or the screen's inputs before the
    // screen starts. Changes that must be there for the first load belong in it, not after the
    // fixture is built.
    explicit ViewFixture(QSize size = QSize(380, 720), const std::function<void(ScreenHarness&)>& setUp = {})
        : qml(size)
    {
        // Set before `setUp` runs, so a test can read the demo fleet (as the asset selection test
        // does) or replace it altogether. The ages use the harness clock, not the system's, so
        // that "1 h ago" stays exact.
        h.client.standingFleet = demoFleet(h.clock.nowMs());
        if (setUp)
            setUp(h);
        h.start();
        h.show();
        // The panel takes its screen as the initial property `screen`, handed over as a plain
        // QObject pointer, and offers its own state object as `fleet`, which is read back below.
        if (!qml.load(QUrl(fleetPanel), {{QStringLiteral("screen"), QVariant::fromValue<QObject*>(h.screen.get())}}))
            return;
        panel = qml.root()->property("fleet").value<FleetPanelState*>();
    }

    // Null when nothing of that name is drawn, which tests use to show that a row is gone. An item
    // that exists but is hidden is still found, so visibility has to be checked separately. Lists
    // make and drop their delegates, so look a row up again after the list has changed.
    QQuickItem* item(const QString& name) const { return drawnItem(qobject_cast<QQuickItem*>(qml.root()), name); }

    /// Clicks the middle of the drawn item `name`, scrolled into its flickable's view first.
    bool click(const QString& name)
    {
        // Returns false, without failing the test, when the item is missing, hidden or cannot be
        // brought into the window. Callers wrap the call in QVERIFY, or try another item instead.
        QQuickItem* target = item(name);
        if (!target || !target->isVisible())
            return false;
        // Walks up to the nearest flickable ancestor. The class is matched by name because
        // QQuickFlickable is not part of Qt's public C++ API. With no such ancestor the pointer
        // ends as null and no scrolling is done.
        QQuickItem* flickable = target->parentItem();
        while (flickable && !flickable->inherits("QQuickFlickable"))
            flickable = flickable->parentItem();
        if (flickable) {
            auto* content = flickable->property("contentItem").value<QQuickItem*>();
            // Measured against the content item, so the value does not depend on how far the view
            // is scrolled already.
            const double top = target->mapToItem(content, QPointF(0, 0)).y();
            // The furthest the view can scroll. Content shorter than the view would give a
            // negative number, and std::clamp needs its upper bound to be no lower than its lower
            // one, hence the floor of 0.
            const double most = std::max(0.0, flickable->property("contentHeight").toDouble() - flickable->height());
            // Puts the item a third of the way down the view where the limits allow. With a view
            // 600 high, content 2000 high and an item at 900, contentY becomes 900 - 200 = 700,
            // inside 0 to 1400. An item at 100 would give -100 and is held at 0.
            flickable->setProperty("contentY", std::clamp(top - flickable->height() / 3, 0.0, most));
            // Lets the scrolled view be laid out and drawn before the item's place in the window
            // is read below.
            if (!qml.waitForFrame())
                return false;
        }
        // Taken after the scroll, since scrolling moves the item within the scene.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        // A click outside the window would reach nothing, and the test would then fail at a later
        // check with no hint of the cause. Returning false makes it fail at the click.
        if (!qml.window()->contentItem()->contains(centre))
            return false;
        QTest::mouseClick(qml.window(), Qt::LeftButton, {}, centre.toPoint());
        return true;
    }
};

// A free coroutine that takes its OneShot by value, so the copy lives in the coroutine's frame for
// as long as it is suspended. The fetch callbacks call it instead of being coroutines themselves,
// because a lambda coroutine reads its captures through the lambda object, which may be gone by
// the time it resumes. Setting the test's own copy completes the waiting one.
QCoro::Task<NativeWatchlistFactsSnapshot> awaitReadings(OneShot<NativeWatchlistFactsSnapshot> answer)
{
    co_return co_await answer;
}

/// Readings taken now in which asset 1 reads 13 V and the others of `ids` read nothing.
NativeWatchlistFactsSnapshot voltageReadings(const Clock& clock, const QStringList& ids)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(clock.nowMs(), Qt::UTC);
    QHash<QString, MapWatchlistFacts> facts;
    // An id left out of `ids` gets no entry at all, while an id other than 1 gets an entry that is
    // not fresh and has a null voltage. The panel counts both as unknown: for ids 1 and 2 over the
    // demo fleet, asset 2 has no voltage and 3 and 4 have no entry, so 3 are unknown.
    for (const QString& id : ids) {
        // Both branches of the voltage choice further down are wrapped in Json because a double
        // and nullptr have no common type for the conditional operator.
        const bool one = id == u"1";
        const Json json{{"asset_id", id.toStdString()},
                        {"fresh", one},
                        {"observed_at", now.toString(Qt::ISODateWithMs).toStdString()},
                        {"ignition", true},
                        {"movement", false},
                        {"idling", false},
                        {"idle_since", nullptr},
                        {"speed", 0.0},
                        {"voltage", one ? Json(13.0) : Json(nullptr)},
                        {"fuel_percent", nullptr}};
        facts.insert(id, MapWatchlistFacts::fromJson(json, 15));
    }
    // The snapshot time and each reading's `observed_at` come from the same `now`, and the
    // snapshot gets the harness clock too, so the readings' age does not depend on real time.
    return NativeWatchlistFactsSnapshot(mapWatchlistTime(now), facts, clock);
}

// Every text of ours drawn below `root` is plain text (the controls' own labels aside).
void verifyPlainText(QQuickItem* root)
{
    // Goes through the visual children, not the QObject children, and checks what lies below
    // `root` but not `root` itself. A text left on Qt's automatic format would turn a name such as
    // "<b>Hauler</b>" into bold type instead of showing the tags.
    const QList<QQuickItem*> children = root->childItems();
    for (QQuickItem* child : children) {
        // Skips the whole subtree of a button or text input, not just the control, because its
        // label belongs to the control. A text of ours placed inside a button is therefore not
        // covered here.
        if (child->inherits("QQuickAbstractButton") || child->inherits("QQuickTextInput"))
            continue;
        // The private text class is matched by name and its format read as a number. Empty texts
        // are passed over, as they draw nothing.
        if (child->inherits("QQuickText") && !child->property("text").toString().isEmpty())
            QVERIFY2(child->property("textFormat").toInt() == int(Qt::PlainText),
                     qPrintable(child->property("text").toString()));
        // A failing QVERIFY2 returns from the innermost call only. The walk goes on with the next
        // sibling further up, so one run can report several texts, and the test still counts as
        // failed.
        verifyPlainText(child);
    }
}

} // namespace

// Qt Test finds the tests through the meta-object: each private slot is run as a test, except
// initTestCase and the slots ending in `_data`, which fill the table for the slot of the same
// name. A helper must therefore not be a private slot. As the class is declared in a source file,
// its generated .moc has to be included at the end.
class FleetPanelViewTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first test. The types must be registered before a
    // ViewFixture loads the panel, since the QML imports them.
    void initTestCase()
    {
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_LiveMapFleet();
        qml_register_types_Vantorel_LiveMapFleetPanel();
    }

    void theScreenReadsAtEveryWidth_data()
    {
        // One column and four rows: the test body runs afresh for each view, with its own fixture,
        // and a failure is reported under the view's name.
        QTest::addColumn<QString>("view"); // "list", "table", "tree" or "status"
        for (const char* view : {"list", "table", "tree", "status"})
            QTest::newRow(view) << view;
    }

    void theScreenReadsAtEveryWidth()
    {
        QFETCH(QString, view);
        const ScreenThemes themes;
        QVERIFY(themes.ready());
        ViewFixture f(QSize(1600, 900));
        QVERIFY(f.panel);
        // At most one of the three modes is switched on. The "list" row matches none of them, so
        // all three stay off and the panel shows its plain asset list.
        f.panel->setFleetTable(view == u"table");
        f.panel->setFleetTree(view == u"tree");
        f.panel->setStatsMode(view == u"status");
        // The themes take hold of the loaded harness first, and a frame is awaited after that, so
        // the screenshots and the sweep start from a panel that has been drawn.
        QVERIFY(themes.host(f.qml));
        QVERIFY(f.qml.waitForFrame());
        themes.saveScreenshots(f.qml, QStringLiteral("fleet-panel-check-") + view);
        // The view is part of the rule set's title, so a finding tells which of the four runs it
        // came from. The labels listed are those that may be cut short; a new long header label
        // has to be added here if it is meant to be shortened.
        const ScreenCheckRules rules{QStringLiteral("fleet panel ") + view,
                                     // A header's label is cut with an ellipsis at the column's
                                     // width, the whole label in its tooltip.
                                     {QStringLiteral("Voltage"), QStringLiteral("Battery voltage"),
                                      QStringLiteral("Cellular signal")},
                                     {}};
        // The sweep goes through all the themes and calls back to have each one applied. It
        // returns its findings as text instead of stopping at the first, so one failure message
        // lists them all, one to a line.
        const QStringList found =
            ScreenCheck::sweep(f.qml, rules, ScreenThemes::all(), [&](const QString& theme) { themes.apply(theme); });
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void theListShowsGroupsAndTilesAsPlainText()
    {
        ViewFixture f;
        QVERIFY(f.panel);
        QVERIFY(f.qml.waitForFrame());
        // Group headers are named by group key, here "category:" followed by the category's
        // number. The key, not the title, is also what toggleGroup and filterGroup take.
        QQuickItem* header = f.item(QStringLiteral("group-header-category:3"));
        QVERIFY(header);
        QQuickItem* name = f.item(QStringLiteral("map-asset-name-1"));
        QVERIFY(name);
        // The tile is titled by the reference even though asset 1 has a name as well. The name
        // turns up in the table's name cell instead.
        QCOMPARE(name->property("text").toString(), QStringLiteral("TRK-01"));
        QQuickItem* metadata = f.item(QStringLiteral("map-asset-metadata-2"));
        QVERIFY(metadata);
        // Asset 2 reported 3'600'000 ms before the harness clock's time, which reads as "1 h ago".
        // Asset 4 below has neither a time nor coordinates, so its line says both.
        QCOMPARE(metadata->property("text").toString(), QStringLiteral("Normal · 1 h ago"));
        QCOMPARE(f.item(QStringLiteral("map-asset-metadata-4"))->property("text").toString(),
                 QStringLiteral("Normal · not reported · No GPS position"));
        verifyPlainText(qobject_cast<QQuickItem*>(f.qml.root()));
        f.qml.saveScreenshot(QStringLiteral("fleet-panel-list"));
    }

    void aCollapsedGroupAndTheFiltersShowInThePanel()
    {
        ViewFixture f;
        QVERIFY(f.panel);
        // Three changes at once. The category filter keeps assets 1 and 2, as both are in category
        // 3, and the "active" status then drops asset 2, which is normal. That leaves 1 of 4;
        // collapsing category 4 is a matter of display and does not enter the count.
        f.panel->toggleGroup(QStringLiteral("category:4"));
        f.panel->filterGroup(QStringLiteral("category:3"));
        f.panel->toggleQuickStatus(QStringLiteral("active"));
        QVERIFY(f.qml.waitForFrame());
        QQuickItem* bar = f.item(QStringLiteral("fleetActiveFiltersText"));
        QVERIFY(bar);
        QCOMPARE(bar->property("text").toString(), QStringLiteral("Showing 1 of 4 assets"));
        QVERIFY(f.item(QStringLiteral("fleetCategoryChip"))->isVisible());
        // A filtered-out row has to be missing altogether, so the lookup itself must give null.
        // Hidden would not be enough.
        QVERIFY(!f.item(QStringLiteral("list-asset-2")));
        QVERIFY(f.item(QStringLiteral("list-asset-1")));
        verifyPlainText(qobject_cast<QQuickItem*>(f.qml.root()));
        f.qml.saveScreenshot(QStringLiteral("fleet-panel-filters"));
        // "Clear all" through its button.
        QQuickItem* clearAll = f.item(QStringLiteral("fleetClearAll"));
        QVERIFY(clearAll);
        // Emits the button's signal by name, which runs its QML handler without any mouse event.
        // This works wherever the button lies, but it does not show that a pointer can reach it or
        // that it is enabled. Tests that need that use ViewFixture::click or QTest::mouseClick.
        QMetaObject::invokeMethod(clearAll, "clicked");
        QVERIFY(f.qml.waitForFrame());
        // The bar goes away with the last filter, and asset 2 is back in the list, so clearing
        // took off both the category and the status.
        QVERIFY(!f.item(QStringLiteral("fleetActiveFilters"))->isVisible());
        QVERIFY(f.item(QStringLiteral("list-asset-2")));
    }

    void theSelectionBlockSelectsFromItsButtons()
    {
        ViewFixture f;
        QVERIFY(f.panel);
        QVERIFY(f.qml.waitForFrame());
        // The block exists from the start and is merely hidden, which is why its visibility is
        // tested and not whether it is found. While selecting, it takes the place of the scope
        // buttons.
        QVERIFY(!f.item(QStringLiteral("fleetSelectionBlock"))->isVisible());
        QMetaObject::invokeMethod(f.item(QStringLiteral("map-fleet-select")), "clicked");
        QVERIFY(f.qml.waitForFrame());
        QVERIFY(f.item(QStringLiteral("fleetSelectionBlock"))->isVisible());
        QVERIFY(!f.item(QStringLiteral("fleetScopeButtons"))->isVisible());
        QMetaObject::invokeMethod(f.item(QStringLiteral("map-fleet-select-all")), "clicked");
        QVERIFY(f.qml.waitForFrame());
        QCOMPARE(f.item(QStringLiteral("fleetSelectionLine"))->property("text").toString(),
                 QStringLiteral("4 selected"));
        // With all four assets selected there is nothing left to add, so the button has to switch
        // itself off.
        QVERIFY(!f.item(QStringLiteral("map-fleet-select-all"))->isEnabled());
        QQuickItem* only = f.item(QStringLiteral("map-fleet-show-only-selected"));
        QMetaObject::invokeMethod(only, "clicked");
        QVERIFY(f.qml.waitForFrame());
        // The same fact is checked twice: in the screen's selection, where it is kept, and on the
        // button, which has to follow it.
        QVERIFY(f.h.screen->selection().selectionOnly);
        QVERIFY(only->property("checked").toBool());
        verifyPlainText(qobject_cast<QQuickItem*>(f.qml.root()));
        f.qml.saveScreenshot(QStringLiteral("fleet-panel-selection"));
        QMetaObject::invokeMethod(f.item(QStringLiteral("map-fleet-clear-selection")), "clicked");
        QVERIFY(f.qml.waitForFrame());
        QCOMPARE(f.item(QStringLiteral("fleetSelectionLine"))->property("text").toString(),
                 QStringLiteral("0 selected"));
        // Clearing the selection also ends "show only selected", which was on a moment ago.
        QVERIFY(!only->property("checked").toBool());
        QMetaObject::invokeMethod(f.item(QStringLiteral("map-fleet-select-done")), "clicked");
        QVERIFY(f.qml.waitForFrame());
        QVERIFY(!f.item(QStringLiteral("fleetSelectionBlock"))->isVisible());
    }

    void anAssetSelectionMapShowsItsScopeRow()
    {
        ViewFixture f(QSize(380, 720), [](ScreenHarness& h) {
            // Three ids are asked for and the demo fleet holds two of them. Assets 1 and 4 can be
            // read, asset 4 has no position, and asset 9 is refused, which gives "2 available · 1
            // with location · 1 unavailable".
            h.inputs.assetIds = QStringList{QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("9")};
            h.inputs.assetSetLabel = QStringLiteral("<i>Night</i> shift");
            // The fixture has set the standing fleet by now, so the optional may be dereferenced.
            // The reader captures a copy of the list and keeps working whatever later happens to
            // the client's own.
            const QList<LiveMapAsset> fleet = *h.client.standingFleet;
            h.client.assetReader = [fleet](const MapFavouriteRef& ref) {
                for (const LiveMapAsset& asset : fleet)
                    if (asset.assetId() == ref.assetId())
                        return asset;
                // Refusing the asset by an exception stands for an id that the account may not
                // read. The map still opens and counts it as unavailable.
                throw LiveMapException(QStringLiteral("Not permitted."), 403);
            };
        });
        QVERIFY(f.panel);
        QVERIFY(f.qml.waitForFrame());
        QQuickItem* row = f.item(QStringLiteral("map-asset-selection-scope"));
        QVERIFY(row && row->isVisible());
        // The label's tags are part of the expected text: a name typed by a user is shown letter
        // for letter.
        QCOMPARE(f.item(QStringLiteral("map-asset-selection-text"))->property("text").toString(),
                 QStringLiteral("<i>Night</i> shift · 3 assets\n2 available · 1 with location · 1 unavailable"));
        verifyPlainText(qobject_cast<QQuickItem*>(f.qml.root()));
    }

    void allAssetsDropsTheFiltersFromItsButton()
    {
        ViewFixture f;
        QVERIFY(f.panel);
        // Leaves asset 1 alone in the list, so the return of asset 2 at the end shows that the
        // filter is really gone.
        f.panel->toggleQuickStatus(QStringLiteral("active"));
        QVERIFY(f.qml.waitForFrame());
        QQuickItem* all = f.item(QStringLiteral("map-fleet-all-assets"));
        QVERIFY(all);
        // "All assets" counts as checked only while nothing narrows the map, so a single quick
        // status is enough to uncheck it.
        QVERIFY(!all->property("checked").toBool());
        QMetaObject::invokeMethod(all, "clicked");
        QVERIFY(f.qml.waitForFrame());
        QVERIFY(f.h.screen->filters().statusFilter.isEmpty());
        QVERIFY(all->property("checked").toBool());
        QVERIFY(f.item(QStringLiteral("list-asset-2")));
    }

    void typingInTheSearchFieldNarrowsTheList()
    {
        ViewFixture f;
        QVERIFY(f.panel);
        QQuickItem* field = f.item(QStringLiteral("fleetSearchField"));
        QVERIFY(field);
        // Key events go to the item with active focus. Without this the letters sent to the window
        // would not reach the field.
        field->forceActiveFocus();
        for (const char key : {'d', 'e', 'p', 'o', 't'})
            QTest::keyClick(f.qml.window(), key);
        QVERIFY(f.qml.waitForFrame());
        // "depot" is found in the site name "Depot" of asset 2, so the search looks beyond the
        // reference and ignores case. Asset 1's site is "North yard", and it drops out.
        QCOMPARE(f.h.screen->filters().search, QStringLiteral("depot"));
        QVERIFY(f.item(QStringLiteral("list-asset-2")));
        QVERIFY(!f.item(QStringLiteral("list-asset-1")));
        f.qml.saveScreenshot(QStringLiteral("fleet-panel-search"));
    }

    void theTableShowsCellsSortsAndKeepsItsColumns()
    {
        ViewFixture f(QSize(900, 560));
        QVERIFY(f.panel);
        f.panel->setFleetTable(true);
        QVERIFY(f.qml.waitForFrame());
        QVERIFY(f.item(QStringLiteral("fleetTable")));
        // The list stays in place, hidden, while the table is shown.
        QVERIFY(!f.item(QStringLiteral("fleetAssetList"))->isVisible());
        QQuickItem* name = f.item(QStringLiteral("fleet-cell-1-name"));
        QVERIFY(name);
        // The cell's `display` holds the raw name with its tags, and verifyPlainText below makes
        // sure that they are drawn as text.
        QCOMPARE(name->property("display").toString(), QStringLiteral("<b>Hauler</b>"));
        QCOMPARE(f.item(QStringLiteral("fleet-cell-4-reported"))->property("display").toString(), QStringLiteral("—"));
        // The order before any click. Sorting by status must therefore be the work of the header
        // click further down.
        QCOMPARE(f.h.screen->filters().fleetSort, QStringLiteral("reference"));
        // The identity columns stay at the left edge in a table this wide.
        QCOMPARE(f.panel->table()->pinnedColumns(), QStringList({"reference", "name"}));
        verifyPlainText(qobject_cast<QQuickItem*>(f.qml.root()));
        f.qml.saveScreenshot(QStringLiteral("fleet-table"));

        // Clicking a header label sorts by it, a second click turns the direction.
        QQuickItem* sortStatus = f.item(QStringLiteral("fleet-sort-status"));
        QVERIFY(sortStatus);
        // One point serves both clicks, since sorting by the column leaves its header where it is.
        const QPoint centre =
            sortStatus->mapToScene(QPointF(sortStatus->width() / 2, sortStatus->height() / 2)).toPoint();
        QTest::mouseClick(f.qml.window(), Qt::LeftButton, {}, centre);
        // The first click on a new column sorts ascending; the second one on the same column keeps
        // the column and reverses the direction. The direction is checked after each click, as the
        // column alone would not tell them apart.
        QTRY_COMPARE(f.h.screen->filters().fleetSort, QStringLiteral("status"));
        QVERIFY(f.h.screen->filters().fleetSortAscending);
        QVERIFY(f.qml.waitForFrame());
        QTest::mouseClick(f.qml.window(), Qt::LeftButton, {}, centre);
        QTRY_VERIFY(!f.h.screen->filters().fleetSortAscending);

        // A column moved through its menu and a wider column land in the view's fields.
        f.panel->table()->chooseColumnMenu(QStringLiteral("speed"), QStringLiteral("left"));
        f.panel->table()->chooseColumnMenu(QStringLiteral("site"), QStringLiteral("wide"));
        // Positions 0 and 1 are the pinned reference and name, so the three columns from index 2
        // on are compared. Moving speed one place to the left puts it ahead of "reported".
        QCOMPARE(f.h.screen->filters().fleetColumns.mid(2, 3), QStringList({"status", "speed", "reported"}));
        QCOMPARE(f.h.screen->filters().fleetColumnWidths.value(QStringLiteral("site")), 174.0);
        // The width is followed all the way: into the screen's filters, into the fields of the
        // view that would be saved, and below into the drawn header. A break at one of these steps
        // would otherwise show only once a view is opened again.
        QCOMPARE(f.h.screen->captureView().fields().fleetColumnWidths.value(QStringLiteral("site")), 174.0);
        QVERIFY(f.qml.waitForFrame());
        QVERIFY(f.item(QStringLiteral("fleet-header-site")));
        QCOMPARE(f.item(QStringLiteral("fleet-header-site"))->width(), 174.0);
    }

    void anEmptyTableShowsItsHeaderAndTheEmptyText()
    {
        ViewFixture f(QSize(900, 400));
        QVERIFY(f.panel);
        f.panel->setFleetTable(true);
        // Matches none of the four assets. The header must stay when there are no rows, so that
        // the columns can still be seen and used.
        f.panel->setSearchText(QStringLiteral("nothing like this"));
        QVERIFY(f.qml.waitForFrame());
        QVERIFY(f.item(QStringLiteral("fleet-header-reference")));
        QQuickItem* empty = f.item(QStringLiteral("fleetTableEmpty"));
        QVERIFY(empty);
        QVERIFY(empty->isVisible());
    }

    void theTreeOpensBranchesAndScopesTheList()
    {
        ViewFixture f;
        QVERIFY(f.panel);
        f.panel->setFleetTree(true);
        QVERIFY(f.qml.waitForFrame());
        QVERIFY(f.item(QStringLiteral("fleet-tree-list")));
        QVERIFY(!f.item(QStringLiteral("fleetAssetList"))->isVisible());
        MapFleetTreeView* tree = f.panel->tree();
        // Guards the loop below, which would pass without doing a thing on an empty tree.
        QVERIFY(tree->rowCount() > 0);
        // Open every branch the way a user does, through the expand buttons.
        for (int round = 0; round < 12; ++round) {
            // Each round opens the first closed branch from the top and then stops, because
            // opening it adds rows and the row numbers after it no longer hold. Once nothing is
            // closed, the remaining rounds do nothing. A tree with more than 12 branches would
            // need more rounds.
            for (int row = 0; row < tree->rowCount(); ++row) {
                const QModelIndex index = tree->index(row);
                if (tree->data(index, MapFleetTreeView::KindRole).toString() == u"node"
                    && !tree->data(index, MapFleetTreeView::ExpandedRole).toBool()) {
                    // The button's name ends in the branch's key, so each closed branch can be
                    // matched to its own drawn button. A branch scrolled out of the list might
                    // have none, and the check below would then fail.
                    QQuickItem* button = f.item(QStringLiteral("fleet-tree-expand-")
                                                + tree->data(index, MapFleetTreeView::KeyRole).toString());
                    QVERIFY(button);
                    QMetaObject::invokeMethod(button, "clicked");
                    QVERIFY(f.qml.waitForFrame());
                    break;
                }
            }
        }
        QVERIFY(f.item(QStringLiteral("fleet-tree-asset-1")));
        verifyPlainText(qobject_cast<QQuickItem*>(f.qml.root()));
        f.qml.saveScreenshot(QStringLiteral("fleet-tree"));
        // The open branches outlive the panel's view while the screen lives.
        const int rows = tree->rowCount();
        f.panel->setFleetTree(false);
        f.panel->setFleetTree(true);
        // Asks the panel for its tree again instead of using `tree` from before the switch, and
        // expects as many rows as with the branches open. A tree that had closed up would have
        // fewer.
        QCOMPARE(f.panel->tree()->rowCount(), rows);
    }

    void theStatusTabShowsTheFleetStatusPanel()
    {
        ViewFixture f(QSize(380, 900));
        QVERIFY(f.panel);
        QQuickItem* statusTab = f.item(QStringLiteral("map-fleet-stats-tab"));
        QVERIFY(statusTab);
        const QPoint centre = statusTab->mapToScene(QPointF(statusTab->width() / 2, statusTab->height() / 2)).toPoint();
        // A true mouse click, so this also shows that the tab can be reached by the pointer and is
        // not covered by another item.
        QTest::mouseClick(f.qml.window(), Qt::LeftButton, {}, centre);
        QTRY_VERIFY(f.h.screen->filters().statsMode);
        QVERIFY(f.qml.waitForFrame());
        QQuickItem* summary = f.item(QStringLiteral("fleet-status-summary"));
        QVERIFY(summary);
        QCOMPARE(summary->property("text").toString(), QStringLiteral("4 of 4 assets"));
        // Assets 2 and 4 are the normal ones.
        QCOMPARE(f.item(QStringLiteral("map-stat-count-normal"))->property("text").toString(), QStringLiteral("2"));
        QQuickItem* insights = f.item(QStringLiteral("map-fleet-insights"));
        QVERIFY(insights);
        const QPoint open = insights->mapToScene(QPointF(insights->width() / 2, insights->height() / 2)).toPoint();
        QTest::mouseClick(f.qml.window(), Qt::LeftButton, {}, open);
        QVERIFY(f.qml.waitForFrame());
        // The card's contents may arrive some time after the click, so the item is awaited first
        // and its visibility after that. The second line would follow a null pointer if the first
        // had not passed.
        QTRY_VERIFY(f.item(QStringLiteral("map-stat-operators-today")));
        QTRY_VERIFY(f.item(QStringLiteral("map-stat-operators-today"))->isVisible());
        verifyPlainText(qobject_cast<QQuickItem*>(f.qml.root()));
        f.qml.saveScreenshot(QStringLiteral("fleet-statistics"));
        // A status row's box filters the map.
        QQuickItem* box = f.item(QStringLiteral("status-filter-normal"));
        QVERIFY(box);
        // The box's `toggled` is emitted by hand, which leaves it to the handler to set the
        // filter. The summary then counts assets 2 and 4, "2 of 4".
        QMetaObject::invokeMethod(box, "toggled");
        QTRY_COMPARE(f.h.screen->filters().statusFilter, QSet<QString>{QStringLiteral("normal")});
        QVERIFY(f.qml.waitForFrame());
        QCOMPARE(f.item(QStringLiteral("fleet-status-summary"))->property("text").toString(),
                 QStringLiteral("2 of 4 assets"));
    }

    // A bucket row of a statistics card lists its assets in the Assets tab, and only those.
    void aBucketRowOfACardListsItsAssets()
    {
        // Both readers are replaced before the screen starts, so the first request for the tiles
        // is answered with the one test tile.
        ViewFixture f(QSize(380, 900), [](ScreenHarness& h) {
            h.client.jsonReader = [](const QString& path, const LiveMapQueryItems&) -> Json {
                // The context request is what names the fleet tiles. Requests for other paths get
                // an empty object, so no further tile or tool can come into the picture.
                if (path != QLatin1String(NativeMapTools::contextPath))
                    return Json::object();
                return Json{{"fleet_tiles", Json::array({{{"key", "device_health"}, {"title", "Device health"}}})}};
            };
            h.client.statsReader = [](const QString&, const QString&, const QStringList&, bool) -> Json {
                // One fixed answer for each statistics request, whatever the arguments. The "lost"
                // bucket names assets 1, 3 and 9, and 9 is put there to be unknown to this map.
                return Json{{"state", "ready"},
                            {"tile", "device_health"},
                            {"buckets", Json::array({{{"metric", "lost"}, {"label", "Lost"}, {"ids", {"1", "3", "9"}}},
                                                     {{"metric", "ok"}, {"label", "OK"}, {"ids", {"2"}}}})}};
            };
        });
        QVERIFY(f.panel);
        QVERIFY(f.click(QStringLiteral("map-fleet-stats-tab")));
        QTRY_VERIFY(f.h.screen->filters().statsMode);
        QVERIFY(f.qml.waitForFrame());
        const QString row = QStringLiteral("map-fleet-bucket-device_health-lost");
        // The insights section is clicked only if the row is not shown already, as the click is
        // there to open it and not to close what is open.
        if (!f.item(row) || !f.item(row)->isVisible())
            QVERIFY(f.click(QStringLiteral("map-fleet-insights")));
        QTRY_VERIFY(f.item(row) && f.item(row)->isVisible());
        QVERIFY(f.qml.waitForFrame());
        QVERIFY(f.click(row));

        // Choosing a bucket switches back from the Status tab by itself. The label is kept with
        // the filters so that the list can say what it is narrowed to.
        QTRY_VERIFY(!f.h.screen->filters().statsMode);
        QCOMPARE(f.h.screen->filters().bucketLabel, std::optional<QString>(QStringLiteral("Lost")));
        QVERIFY(f.qml.waitForFrame());
        // Asset 9 is not on this map; 2 and 4 are not in the bucket.
        QCOMPARE(f.panel->visibleCount(), 2);
        for (const char* id : {"1", "3"}) {
            QQuickItem* name = f.item(QStringLiteral("map-asset-name-") + QLatin1String(id));
            QVERIFY2(name && name->isVisible(), id);
        }
        for (const char* id : {"2", "4"}) {
            QQuickItem* name = f.item(QStringLiteral("map-asset-name-") + QLatin1String(id));
            // Either outcome will do: the delegate may have been dropped or may merely be hidden.
            QVERIFY2(!name || !name->isVisible(), id);
        }
        QQuickItem* filters = f.item(QStringLiteral("fleetActiveFilters"));
        // The bucket counts as an active filter, so the bar that can clear it has to be there.
        QVERIFY(filters && filters->isVisible());
    }

    void anAccountWithoutFavouritesShowsTheirEmptyState()
    {
        ViewFixture f(QSize(380, 720), [](ScreenHarness& h) {
            // Two clients and no stored favourite. The map opens on the favourites of all clients,
            // and with none saved there is nothing to list, hence the empty state instead of asset
            // rows.
            h.client.standingBootstrap = screenBootstrap(false, {{"7", "Acme"}, {"8", "Beta"}});
        });
        QVERIFY(f.panel);
        // Awaited because the favourites are loaded after the panel appears. Until then an empty
        // list does not mean that there are none.
        QTRY_VERIFY(f.panel->emptyFavourites());
        QVERIFY(f.qml.waitForFrame());
        QQuickItem* block = f.item(QStringLiteral("map-empty-favourites"));
        QVERIFY(block);
        QVERIFY(block->isVisible());
        QVERIFY(!f.item(QStringLiteral("list-asset-1")));
        verifyPlainText(qobject_cast<QQuickItem*>(f.qml.root()));
        f.qml.saveScreenshot(QStringLiteral("fleet-panel-favourites-empty"));
        // "All assets" leaves the favourites for the whole fleet.
        QQuickItem* all = f.item(QStringLiteral("map-empty-all-assets"));
        QVERIFY(all);
        // Emitting `clicked` would run the handler of a disabled button too, so the enabled state
        // is checked on its own.
        QVERIFY(all->isEnabled());
        QMetaObject::invokeMethod(all, "clicked");
        QTRY_VERIFY(!f.h.screen->allClientFavourites());
        QTRY_VERIFY(f.item(QStringLiteral("list-asset-1")));
        QVERIFY(!f.item(QStringLiteral("map-empty-favourites")) || !f.item(QStringLiteral("map-empty-favourites"))->isVisible());
    }

    // Scrolling a long grouped list hands header delegates to asset rows and back; none of
    // them may read a value it cannot show while its row kind changes.
    void scrollingTheGroupedListReusesRowsWithoutWarnings()
    {
        ViewFixture f(QSize(380, 480), [](ScreenHarness& h) {
            // Sixty assets in 21 groups. Each third one gets a category of its own, from 20 for i
            // = 0 to 39 for i = 57, and the other 40 share category 90. Twenty headers followed by
            // a single row each make headers and asset rows alternate, so that reused delegates
            // often change their kind.
            QList<LiveMapAsset> fleet;
            for (int i = 0; i < 60; ++i)
                fleet.append(screenAsset(QString::number(100 + i), h.clock.nowMs() - i * 60'000, -27.4 - i * 0.01,
                                         153.0,
                                         {{"reference", "UNIT-" + std::to_string(i)},
                                          {"categories", {i % 3 == 0 ? 20 + i / 3 : 90}},
                                          {"status", "normal"},
                                          {"site_name", "Yard"}}));
            h.client.standingFleet = fleet;
        });
        QVERIFY(f.panel);
        QVERIFY(f.qml.waitForFrame());
        QQuickItem* list = f.item(QStringLiteral("fleetAssetList"));
        QVERIFY(list);
        const double end = list->property("contentHeight").toDouble() - list->height();
        // The content must be more than three times as high as the view; otherwise too few rows
        // would leave the view to be reused, and the test would prove nothing.
        QVERIFY(end > 2 * list->height());
        for (int pass = 0; pass < 2; ++pass) {
            // Goes down in the first pass and back up in the second, with a frame after each step
            // so that delegates are really handed over. With an end of 1000 the first pass stops
            // at 999 and the second runs from 1000 to 1, which is why the position is set to 0
            // afterwards.
            for (double y = 0; y <= end; y += 37) {
                list->setProperty("contentY", pass == 0 ? y : end - y);
                QVERIFY(f.qml.waitForFrame());
            }
        }
        // A bad read in a binding does not stop the QML; it shows up as a warning. The harness
        // gathers those, and one is enough to fail the test.
        QVERIFY2(f.qml.problems().isEmpty(), qPrintable(f.qml.problems().join(QLatin1Char('\n'))));
        // Back at the top, the reused rows show their own rows' texts.
        list->setProperty("contentY", 0);
        QVERIFY(f.qml.waitForFrame());
        FleetAssetListModel* rows = f.panel->rows();
        // Row 0 is the first group's header and row 1 its first asset. The model's title is
        // compared with the drawn one, which would differ if a reused delegate had kept another
        // row's text.
        QCOMPARE(rows->data(rows->index(0), FleetAssetListModel::KindRole).toString(), QStringLiteral("header"));
        const QString key = rows->data(rows->index(1), FleetAssetListModel::KeyRole).toString();
        QQuickItem* name = f.item(QStringLiteral("map-asset-name-") + key);
        QVERIFY(name);
        QCOMPARE(name->property("text").toString(), rows->data(rows->index(1), FleetAssetListModel::TitleRole).toString());
    }

    // The tile's star saves the favourite of the map's client; the star's look follows.
    void aTileStarSavesTheFavourite()
    {
        ViewFixture f;
        QVERIFY(f.panel);
        // Stars cannot be edited until the favourites are known, and that takes a moment after the
        // panel has loaded.
        QTRY_VERIFY(f.panel->canEditFavourites());
        QVERIFY(f.qml.waitForFrame());
        QQuickItem* star = f.item(QStringLiteral("map-favourite-2"));
        QVERIFY(star);
        QVERIFY(star->isEnabled());
        QCOMPARE(star->property("starred").toBool(), false);
        QMetaObject::invokeMethod(star, "clicked");
        QTRY_COMPARE(star->property("starred").toBool(), true);
        // The store is read again at each try, since the save finishes after the star has already
        // changed its look.
        QTRY_COMPARE(run(f.h.store.loadFavourites(f.h.account, std::nullopt)), QStringList{QStringLiteral("2")});
        QVERIFY(f.qml.waitForFrame());
        QVERIFY2(f.qml.problems().isEmpty(), qPrintable(f.qml.problems().join(QLatin1Char('\n'))));
    }

    // Favourites the platform no longer returns are counted in the scope's status block.
    void theFavouritesStatusBlockShowsUnavailableFavourites()
    {
        ViewFixture f(QSize(380, 720), [](ScreenHarness& h) {
            h.client.standingBootstrap = screenBootstrap(false, {{"7", "Acme"}, {"8", "Beta"}});
            QList<MapFavouriteRef> refs;
            for (const char* id : {"1", "5", "6"}) {
                // The three favourites are written to the store and also collected in `refs`. The
                // client's answer below has to speak of the same three, or the saved and the
                // returned sets would not match.
                run(h.store.setFavourite(h.account, QString::fromLatin1(id), QStringLiteral("7"), true));
                refs.append(MapFavouriteRef(QString::fromLatin1(id), QStringLiteral("7")));
            }
            // Favourite 1 is returned with its asset, and refs.mid(1), that is 5 and 6, are passed
            // as the missing ones. This gives "2 saved favourites are unavailable". The stored
            // stars are left as they are.
            const LiveMapAsset asset = demoFleet(h.clock.nowMs()).first();
            h.client.favourites.push_back(FakeControllerClient::value(MapFavouritesSnapshot(
                {{refs.first(), asset, QStringLiteral("7"), QStringLiteral("Acme")}}, refs.mid(1))));
        });
        QVERIFY(f.panel);
        QTRY_COMPARE(f.panel->favouritesUnavailableLine(),
                     QStringLiteral("2 saved favourites are unavailable. Your stars are kept."));
        QVERIFY(f.qml.waitForFrame());
        QQuickItem* line = f.item(QStringLiteral("map-favourites-unavailable"));
        QVERIFY(line);
        QVERIFY(line->isVisible());
        QQuickItem* tile = f.item(QStringLiteral("list-asset-1"));
        QVERIFY(tile);
        // With favourites of several clients in one list, the tile names the client that its asset
        // belongs to.
        QCOMPARE(f.item(QStringLiteral("map-list-client-1"))->property("text").toString(), QStringLiteral("Acme"));
        verifyPlainText(qobject_cast<QQuickItem*>(f.qml.root()));
        QVERIFY2(f.qml.problems().isEmpty(), qPrintable(f.qml.problems().join(QLatin1Char('\n'))));
        f.qml.saveScreenshot(QStringLiteral("fleet-panel-favourites-status"));
    }

    // A right click on a tile opens the asset menu over the panel; "Copy location" writes the
    // position with six decimals. Without asset control the tile shows a chevron, not actions.
    void aRightClickOpensTheAssetMenu()
    {
        ViewFixture f;
        QVERIFY(f.panel);
        QVERIFY(f.qml.waitForFrame());
        QQuickItem* actions = f.item(QStringLiteral("map-asset-actions-1"));
        QVERIFY(actions);
        // The action item is there without asset control but cannot be used. The menu must still
        // open by a right click.
        QVERIFY(!actions->isEnabled());
        QQuickItem* tile = f.item(QStringLiteral("map-asset-name-1"));
        QVERIFY(tile);
        const QPoint point = tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2)).toPoint();
        QTest::mouseClick(f.qml.window(), Qt::RightButton, Qt::NoModifier, point);
        QTRY_VERIFY(f.panel->assetMenu()->isOpen());
        // A popup is drawn in the window's overlay and not below the panel's root item, so
        // ViewFixture::item cannot find it. findInWindow searches the whole window.
        QTRY_VERIFY(f.qml.findInWindow(QStringLiteral("fleet-asset-menu-copy")));
        QQuickItem* copy = f.qml.findInWindow(QStringLiteral("fleet-asset-menu-copy"));
        QTRY_VERIFY(copy->isVisible());
        // Setting categories needs asset control, which this fixture does not provide, so the
        // entry is left out.
        QVERIFY(!f.qml.findInWindow(QStringLiteral("fleet-asset-menu-categories")));
        QVERIFY(f.qml.waitForFrame());
        f.qml.saveScreenshot(QStringLiteral("fleet-asset-context-menu"));
        // The spy has to exist before the entry is triggered, or the message would be missed.
        QSignalSpy messages(f.h.screen.get(), &LiveMapScreenState::mapMessage);
        // Emitting `triggered` runs the entry's handler but does not close the menu as a click on
        // it would. The menu is therefore closed by hand on the next line.
        QMetaObject::invokeMethod(copy, "triggered");
        QMetaObject::invokeMethod(f.qml.root()->findChild<QObject*>(QStringLiteral("fleetAssetMenu")), "close");
        QTRY_VERIFY(!f.panel->assetMenu()->isOpen());
        // The fixture's -27.4 and 153.0 are padded to six decimals. One message must go out, not
        // several.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("-27.400000, 153.000000"));
        QCOMPARE(messages.count(), 1);
        QCOMPARE(messages.first().first().toString(), QStringLiteral("Location copied."));
        QVERIFY2(f.qml.problems().isEmpty(), qPrintable(f.qml.problems().join(QLatin1Char('\n'))));
    }

    // A right click on a table row opens the panel's one asset menu for that row's asset, with
    // the history entries first.
    void aRightClickOnATableRowOpensTheAssetMenu()
    {
        ViewFixture f(QSize(900, 560));
        QVERIFY(f.panel);
        f.panel->setFleetTable(true);
        QVERIFY(f.qml.waitForFrame());
        QQuickItem* cell = f.item(QStringLiteral("fleet-cell-2-name"));
        QVERIFY(cell);
        // The click lands in the name cell of asset 2, which has no name: a right click on an
        // empty cell must still open the menu for its row.
        const QPoint point = cell->mapToScene(QPointF(cell->width() / 3, cell->height() / 2)).toPoint();
        QTest::mouseClick(f.qml.window(), Qt::RightButton, Qt::NoModifier, point);
        QTRY_VERIFY(f.panel->assetMenu()->isOpen());
        // The menu is one object shared by all rows, so which asset it is open for has to be
        // checked as well as that it is open.
        QCOMPARE(f.panel->assetMenu()->assetId(), QStringLiteral("2"));
        QTRY_VERIFY(f.qml.findInWindow(QStringLiteral("fleet-asset-menu-history")));
        QQuickItem* history = f.qml.findInWindow(QStringLiteral("fleet-asset-menu-history"));
        QTRY_VERIFY(history->isVisible());
        QCOMPARE(history->property("text").toString(), QStringLiteral("Location history"));
        // The "&" is drawn as it is, not taken for a shortcut mark.
        QQuickItem* trips = f.qml.findInWindow(QStringLiteral("fleet-asset-menu-label-tripsAndStops"));
        QVERIFY(trips);
        QCOMPARE(trips->property("text").toString(), QStringLiteral("Trips & stops"));
        QCOMPARE(trips->property("textFormat").toInt(), int(Qt::PlainText));
        // A second right click on another row while it is shown opens nothing.
        f.panel->table()->openContextMenu(QStringLiteral("1"), 0, 0);
        // The call for asset 1 was ignored while the menu was shown. If it had been taken, the
        // entries on screen would belong to asset 2 and act on asset 1.
        QCOMPARE(f.panel->assetMenu()->assetId(), QStringLiteral("2"));
        QMetaObject::invokeMethod(f.qml.root()->findChild<QObject*>(QStringLiteral("fleetAssetMenu")), "close");
        QTRY_VERIFY(!f.panel->assetMenu()->isOpen());
        QVERIFY2(f.qml.problems().isEmpty(), qPrintable(f.qml.problems().join(QLatin1Char('\n'))));
    }

    // The panel's menus and its view options sheet, opened by their buttons: the view menu and
    // its "Group by" and "Sort" menus, and the narrow panel's view options.
    void thePanelsPopupsOpenFromTheirButtons_data()
    {
        // `clicks` is the path to the popup, `popup` the name it must open under, and `texts` the
        // entries that must be among those shown. Further entries are allowed.
        QTest::addColumn<QStringList>("clicks");
        QTest::addColumn<QString>("popup");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("view menu") << QStringList{"fleetViewButton"} << "fleetViewMenu"
                                   << QStringList{"List", "Table", "Tree", "Group by", "Sort"};
        QTest::newRow("group by") << QStringList{"fleetViewButton", "Group by"} << "fleet-view-group-by"
                                  << QStringList{"Category"};
        QTest::newRow("sort") << QStringList{"fleetViewButton", "Sort"} << "fleet-view-sort" << QStringList{"Reference"};
        QTest::newRow("view options") << QStringList{"map-mobile-view-options"} << "fleetViewOptionsPopup"
                                      << QStringList{"View options"};
    }

    void thePanelsPopupsOpenFromTheirButtons()
    {
        QFETCH(QStringList, clicks);
        QFETCH(QString, popup);
        QFETCH(QStringList, texts);
        ViewFixture f;
        QVERIFY(f.panel);
        // The button for the view options belongs to the narrow layout, so the map has to be made
        // small and the fleet sheet opened before the first click.
        if (popup == QLatin1String("fleetViewOptionsPopup")) {
            // The phone's panel: a sheet over a narrow map, its header holding the view options.
            f.h.screen->setMapSize(QSizeF(380, 720));
            f.h.screen->setFleetOpen(true);
        }
        QVERIFY(f.qml.waitForFrame());
        for (const QString& name : clicks) {
            // A name of ours, else the title of an entry of the open menu.
            if (name.front().isLower()) {
                QVERIFY2(f.click(name), qPrintable(name));
                continue;
            }
            QQuickItem* entry = nullptr;
            // A submenu opens with some delay, so the text is looked for until it is shown. The
            // lambda writes `entry` by reference, which leaves it non-null once the wait has
            // passed.
            QVERIFY(waitUntil([&] {
                const QList<QObject*> open = f.qml.openPopups();
                entry = open.isEmpty() ? nullptr : QmlHarness::shownTextItem(open.last(), name);
                return entry != nullptr;
            }));
            QVERIFY(f.qml.waitForFrame());
            QTest::mouseClick(f.qml.window(), Qt::LeftButton, {},
                              entry->mapToScene(entry->boundingRect().center()).toPoint());
        }
        QObject* opened = f.qml.openedPopup(popup);
        QVERIFY(opened);
        const QStringList shown = QmlHarness::shownTexts(opened);
        for (const QString& text : texts)
            QVERIFY2(shown.contains(text), qPrintable(shown.join(u'|')));
        // The popup is closed before the fixture ends, and the test fails if it cannot be.
        QVERIFY(f.qml.closePopup(opened));
    }

    // With asset control, "Set…" over a selection opens its menu of what can be set.
    void theSelectionsSetMenuOpensFromItsButton()
    {
        // The simulator is declared outside the inner block, so the harness and the fixture that
        // use it are destroyed before it is.
        SimulatorFixture sim;
        sim.useAsAppPlatform();
        {
            AssetControlHarness admin(sim, QStringLiteral("admin"));
            const QStringList ids = admin.assetsOf(1, 2);
            ViewFixture f(QSize(380, 720), [&](ScreenHarness& h) {
                const qint64 now = h.clock.nowMs();
                h.client.standingFleet = QList<LiveMapAsset>{screenAsset(ids.at(0), now, -27.4, 153.0, {}),
                                                             screenAsset(ids.at(1), now, -27.5, 153.1, {})};
                // This factory is what gives the screen asset control. Without it the category
                // actions would stay off and the wait below would run out.
                h.inputs.createAssetControlRepository = admin.factory();
            });
            QVERIFY(f.panel);
            QTRY_VERIFY(f.panel->categoryActionsEnabled());
            f.panel->setSelecting(true);
            // Selecting comes first, then the choice of all visible assets: the button for the
            // actions needs assets to act on and is enabled only with a selection.
            f.panel->selectAllVisible();
            QVERIFY(f.qml.waitForFrame());
            QTRY_VERIFY(f.item(QStringLiteral("map-selected-asset-actions"))->isEnabled());
            QVERIFY(f.click(QStringLiteral("map-selected-asset-actions")));
            QObject* menu = f.qml.openedPopup(QStringLiteral("map-selected-asset-actions-menu"));
            QVERIFY(menu);
            // The whole list is compared, so an additional entry or another order fails here.
            QCOMPARE(QmlHarness::shownTexts(menu), (QStringList{u"Set categories\u2026"_qs, u"Set site\u2026"_qs}));
            QVERIFY(f.qml.closePopup(menu));
            // Work posted by the menu and the repository is run now, while the screen and the
            // admin harness still exist.
            settlePostedWork();
        }
        // Clears the override of the app's platform, once the block's objects are gone, so that
        // the next test does not start with the simulator's settings.
        VantorelConfig::overrideForTesting(std::nullopt, std::nullopt);
    }

    void aNarrowPanelStillShowsItsRows()
    {
        ViewFixture f(QSize(300, 560));
        QVERIFY(f.panel);
        QVERIFY(f.qml.waitForFrame());
        QQuickItem* name = f.item(QStringLiteral("map-asset-name-1"));
        QVERIFY(name);
        // Above 0, the name was not squeezed away; below 300, it stays narrower than the panel.
        QVERIFY(name->width() > 0);
        QVERIFY(name->width() < 300);
        f.qml.saveScreenshot(QStringLiteral("fleet-panel-narrow"));
    }

    // A tile's photo dragged over a category it lacks offers "Add to" that category and, dropped,
    // adds it on the platform; over its own category nothing is offered.
    void aPhotoDraggedOntoACategoryAddsIt()
    {
        SimulatorFixture sim;
        sim.useAsAppPlatform();
        {
            AssetControlHarness admin(sim, QStringLiteral("admin"));
            const QStringList ids = admin.assetsOf(1, 2);
            // The categories are set in the simulator and given again in the screen's own fleet
            // below. The two must agree, because the list is drawn from the one while the drop is
            // saved to the other.
            admin.setCategories(ids.at(0), {3});
            admin.setCategories(ids.at(1), {4});
            ViewFixture f(QSize(380, 720), [&](ScreenHarness& h) {
                const qint64 now = h.clock.nowMs();
                h.client.standingFleet =
                    QList<LiveMapAsset>{screenAsset(ids.at(0), now, -27.4, 153.0, {{"categories", {3}}}),
                                        screenAsset(ids.at(1), now, -27.5, 153.1, {{"categories", {4}}})};
                h.inputs.createAssetControlRepository = admin.factory();
            });
            QVERIFY(f.panel);
            QTRY_VERIFY(f.panel->categoryActionsEnabled());
            QVERIFY(f.qml.waitForFrame());
            QQuickItem* photo = f.item(QStringLiteral("map-asset-thumbnail-") + ids.at(0));
            QQuickItem* own = f.item(QStringLiteral("group-header-category:3"));
            QQuickItem* other = f.item(QStringLiteral("group-header-category:4"));
            QVERIFY(photo && own && other);
            // Each header owns its overlay, which is there all along and shown only while a drop
            // on it would add something.
            QQuickItem* ownOverlay = f.item(QStringLiteral("map-category-drop-overlay-category:3"));
            QQuickItem* overlay = f.item(QStringLiteral("map-category-drop-overlay-category:4"));
            QVERIFY(ownOverlay && overlay);
            QQuickWindow* window = f.qml.window();
            const auto centre = [](QQuickItem* item) {
                return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
            };
            QPoint at = centre(photo);
            QTest::mousePress(window, Qt::LeftButton, {}, at);
            // Moves in ten steps with a pause after each, as a drag starts only after the pointer
            // has moved some way with the button held. From y 200 to y 300, step 3 is at 230 and
            // step 10 exactly at 300. `at` changes after the loop, so the steps share one starting
            // point.
            const auto moveTo = [&](QPoint to) {
                for (int step = 1; step <= 10; ++step) {
                    QTest::mouseMove(window, at + (to - at) * step / 10);
                    QTest::qWait(10);
                }
                at = to;
            };
            moveTo(centre(own));
            QVERIFY(f.qml.waitForFrame());
            // The asset is in category 3 already, so its own header must not offer itself.
            QVERIFY(!ownOverlay->isVisible());
            moveTo(centre(other));
            QTRY_VERIFY(overlay->isVisible());
            // Only the first seven characters are compared, "Add to " with its space; the
            // category's title after it is left open.
            QCOMPARE(overlay->childItems().first()->property("text").toString().left(7), QStringLiteral("Add to "));
            f.qml.saveScreenshot(QStringLiteral("category-drop-target"));
            // Released at `at`, where the last move ended, so the drop falls on category 4.
            QTest::mouseRelease(window, Qt::LeftButton, {}, at);
            // Read back from the simulator, and the result is 3 and 4: the drop adds a category
            // and does not replace the one the asset had.
            QTRY_COMPARE(admin.categoriesOf(ids.at(0)), (QList<int>{3, 4}));
            // The flow closes its session and reloads after the save; let that end before the
            // simulator and the screen go.
            QTRY_VERIFY(f.panel->assignmentAssetIds().isEmpty());
            settlePostedWork();
        }
        VantorelConfig::overrideForTesting(std::nullopt, std::nullopt);
    }

    // Grouping by distance asks the device for its position once, through the map's controls;
    // the groups and the tiles' distances follow the position found. A failed request shows its
    // sentence above the groups, which keep the earlier position, and "Retry location" asks again.
    void distanceGroupsFollowTheDevicePosition()
    {
        ViewFixture f;
        QVERIFY(f.panel);
        engine::InProcessMessenger messenger;
        // The test plays the device here. It listens at the host end of the same channel that the
        // map's controls call from the app end.
        engine::MethodChannel host(QString::fromLatin1(MapHostChannel::channelName), &messenger.hostEnd());
        int asked = 0;
        // Holds the reply to the latest request until the test chooses to send it, which makes the
        // time between request and answer visible to the checks.
        std::shared_ptr<engine::MethodResult> pending;
        host.setMethodCallHandler([&](const engine::MethodCall&, std::shared_ptr<engine::MethodResult> result) {
            ++asked;
            pending = result;
        });
        const auto answer = [&](double latitude, double longitude, double accuracy) {
            // `pending` is emptied before the reply is sent, so a new request made while the reply
            // is handled is not wiped afterwards. It must not be called without a request waiting,
            // as the pointer would be null.
            std::exchange(pending, nullptr)
                ->success(engine::EncodableValue(engine::EncodableMap{
                    {engine::EncodableValue("latitude"), engine::EncodableValue(latitude)},
                    {engine::EncodableValue("longitude"), engine::EncodableValue(longitude)},
                    {engine::EncodableValue("accuracy"), engine::EncodableValue(accuracy)}}));
        };
        MapScreenControls controls;
        // The channel is set before the screen is attached, so the controls can already reach the
        // host when the screen asks for a position. They are declared after the fixture and so go
        // before it.
        controls.setHostChannel(MapHostChannel(&messenger.appEnd()));
        controls.setScreen(f.h.screen.get());
        // Turns the model into a short list to compare: a header as its title, an asset as its key
        // and other rows as their kind, such as "distanceError".
        const auto rows = [&] {
            QStringList out;
            const FleetAssetListModel& model = *f.panel->rows();
            for (int i = 0; i < model.rowCount(); ++i) {
                const QModelIndex at = model.index(i, 0);
                const QString kind = at.data(FleetAssetListModel::KindRole).toString();
                out.append(kind == QLatin1String("header") ? at.data(FleetAssetListModel::TitleRole).toString()
                               : kind == QLatin1String("asset") ? at.data(FleetAssetListModel::KeyRole).toString()
                                                                : kind);
            }
            return out;
        };

        f.panel->setGrouping(QStringLiteral("distance"));
        // Choosing the grouping sends the request by itself. Exact counts of `asked` here and
        // below show that nothing asks a second time on its own.
        QTRY_COMPARE(asked, 1);
        // No position yet: one flat list, and the refresh waits for the request.
        QVERIFY(f.panel->locating());
        // Ordered by reference for now: EXC-07, GEN-11, TRK-01, TRK-02.
        QCOMPARE(rows(), (QStringList{"3", "4", "1", "2"}));
        QVERIFY(f.qml.waitForFrame());
        QQuickItem* refresh = f.item(QStringLiteral("fleet-distance-refresh"));
        QVERIFY(refresh && refresh->isVisible());
        QVERIFY(!refresh->isEnabled());

        // About 111 m north of asset 1, 15.6 km and 31 km from assets 2 and 3.
        answer(-27.399, 153.0, 12);
        QTRY_VERIFY(!f.panel->locating());
        // Asset 1 is 0.001 degrees of latitude away, and a degree is about 111 km, so it is 111 m
        // off and falls into "100–200 m". Assets 2 and 3 share a group, the nearer one first, and
        // asset 4 goes last for want of a position.
        const QStringList grouped{QStringLiteral("100–200 m"), "1", QStringLiteral("10–50 km"), "2", "3",
                                  "No GPS position", "4"};
        QCOMPARE(rows(), grouped);
        QVERIFY(f.qml.waitForFrame());
        QCOMPARE(f.item(QStringLiteral("map-asset-metadata-1"))->property("text").toString(),
                 QStringLiteral("111 m away · Ignition trip · just now"));
        // The ±12 m is the accuracy sent with the answer, and "just now" is the age of the
        // device's position, not of an asset's report.
        QCOMPARE(f.panel->distanceLocationTooltip(),
                 QStringLiteral("Refresh my location\nStraight-line distance to each asset’s last known GPS "
                                "position.\nMy location updated just now · accuracy ±12 m"));
        QTRY_VERIFY(f.item(QStringLiteral("fleet-distance-refresh"))->isEnabled());
        verifyPlainText(qobject_cast<QQuickItem*>(f.qml.root()));
        f.qml.saveScreenshot(QStringLiteral("fleet-grouped"));

        // The host fails: its sentence leads, the groups stay where they were.
        QVERIFY(f.click(QStringLiteral("fleet-distance-refresh")));
        QTRY_COMPARE(asked, 2);
        // Answers the second request with an error code. The reply is then dropped, so that the
        // next one can only come from a new request.
        pending->error(QStringLiteral("location_failed"));
        pending.reset();
        QTRY_VERIFY(!f.panel->locating());
        // The same groups as before with one row in front: the failed request neither empties the
        // list nor changes its distances.
        QCOMPARE(rows(), QStringList{"distanceError"} + grouped);
        QVERIFY(f.qml.waitForFrame());
        QCOMPARE(f.item(QStringLiteral("fleet-distance-error-text"))->property("text").toString(),
                 QStringLiteral("Could not find your position. Try again."));
        QVERIFY(f.item(QStringLiteral("fleet-distance-previous-location"))->isVisible());
        f.qml.saveScreenshot(QStringLiteral("fleet-grouped-location-error"));

        // Retried from next to asset 3.
        QVERIFY(f.click(QStringLiteral("fleet-distance-retry")));
        QTRY_COMPARE(asked, 3);
        answer(-27.6, 153.2, 5);
        QTRY_VERIFY(!f.panel->locating());
        // The position now equals asset 3's, which gives "Under 50 m". Asset 2 lies 0.1 degrees
        // off each way and asset 1 0.2 degrees, so both are in "10–50 km" with 2 ahead of 1.
        QCOMPARE(rows(), (QStringList{QStringLiteral("Under 50 m"), "3", QStringLiteral("10–50 km"), "2", "1",
                                      "No GPS position", "4"}));
        QVERIFY(!f.panel->previousLocationKept());
        // Detaches the controls while the screen is still there.
        controls.setScreen(nullptr);
    }

    // The Status tab's "More filters": the power drop-down chosen by a real click and set back
    // from elsewhere, and the
    // watchlist row through its readings (spinner, then the unknown count), which stays inside
    // a narrow panel; on the Assets tab of the narrow layout the row shows under the filters and
    // "Clear watchlist" lets every asset back.
    void theWatchlistControlsShowTheReadings()
    {
        OneShot<NativeWatchlistFactsSnapshot> answer;
        ViewFixture f(QSize(300, 900), [&answer](ScreenHarness& h) {
            // Each fetch waits on a copy of the same OneShot, so the readings count as being
            // loaded until the test sets `answer`.
            h.inputs.fetchWatchlistFacts = [answer](std::optional<QString>, std::function<bool()>,
                                                    QList<LiveMapAsset>) { return awaitReadings(answer); };
        });
        QVERIFY(f.panel);
        QVERIFY(f.click(QStringLiteral("map-fleet-stats-tab")));
        QTRY_VERIFY(f.h.screen->filters().statsMode);
        QVERIFY(f.qml.waitForFrame());
        QVERIFY(f.click(QStringLiteral("fleet-status-more-filters")));
        QTRY_VERIFY(f.item(QStringLiteral("fleet-status-power")) && f.item(QStringLiteral("fleet-status-power"))->isVisible());
        QQuickItem* power = f.item(QStringLiteral("fleet-status-power"));
        QCOMPARE(power->property("currentText").toString(), QStringLiteral("Any power"));
        QVERIFY(f.click(QStringLiteral("fleet-status-power")));
        // Waits for `opened`, not merely for the popup to be there, so that the click is not sent
        // while it is still opening.
        QTRY_VERIFY(power->property("popup").value<QObject*>()->property("opened").toBool());
        QVERIFY(f.qml.waitForFrame());
        // The popup's third entry.
        QObject* popup = power->property("popup").value<QObject*>();
        auto* popupList = popup->property("contentItem").value<QQuickItem*>();
        QVERIFY(popupList);
        QQuickItem* entry = nullptr;
        // Asks the popup's list for its entry by index, counted from 0, so 2 is the third. The
        // call gives null for an entry that has no delegate, which the check below catches.
        QMetaObject::invokeMethod(popupList, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, 2));
        QVERIFY(entry);
        QTest::mouseClick(f.qml.window(), Qt::LeftButton, {},
                          entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint());
        QTRY_COMPARE(f.h.screen->filters().powerFilter, QStringLiteral("externalLow"));
        QTRY_COMPARE(power->property("currentText").toString(), QStringLiteral("External voltage below 12 V"));
        // A change made elsewhere shows at once.
        f.panel->setPowerFilter(QStringLiteral("all"));
        // The box has to follow the screen's filter even after a choice by hand. Such a choice
        // could otherwise leave the shown entry cut off from the state.
        QTRY_COMPARE(power->property("currentText").toString(), QStringLiteral("Any power"));

        QCOMPARE(f.item(QStringLiteral("fleet-status-watchlist"))->property("text").toString(),
                 QStringLiteral("Watchlist"));
        QVERIFY(!f.item(QStringLiteral("fleet-status-watchlist-refresh"))->isVisible());
        f.h.screen->applyWatchlistRules(
            {MapWatchlistRule(MapWatchlistField::voltage, MapWatchlistOperator::gte, Json(12))});
        // The rule asks for at least 12 V. Nobody has answered the fetch yet, so the spinner shows
        // and refreshing is held back.
        QTRY_VERIFY(f.item(QStringLiteral("fleet-status-watchlist-loading"))->isVisible());
        QVERIFY(!f.item(QStringLiteral("fleet-status-watchlist-refresh"))->isEnabled());
        QCOMPARE(f.item(QStringLiteral("fleet-status-watchlist"))->property("text").toString(),
                 QStringLiteral("Watchlist · 1 rules"));
        // Assets 3 and 4 have no readings at all; 2 has no voltage.
        answer.set(voltageReadings(f.h.clock, {QStringLiteral("1"), QStringLiteral("2")}));
        QTRY_VERIFY(f.item(QStringLiteral("fleet-status-watchlist-unknown"))->isVisible());
        // Asset 1 reads 13 V and can be decided on; the other three cannot.
        QCOMPARE(f.item(QStringLiteral("fleet-status-watchlist-unknown"))->property("text").toString(),
                 QStringLiteral("3 unknown"));
        QVERIFY(!f.item(QStringLiteral("fleet-status-watchlist-loading"))->isVisible());
        QVERIFY(f.item(QStringLiteral("fleet-status-watchlist-refresh"))->isEnabled());
        QVERIFY(f.qml.waitForFrame());
        // Every part of the row stays inside the panel's width.
        QQuickItem* statsView = f.item(QStringLiteral("map-fleet-stats"));
        // The suffixes are added to one common name, and the empty one stands for the watchlist
        // button itself. Each part is measured in the coordinates of the statistics view, so one
        // pushed over either edge is found by name.
        for (const char* part : {"", "-unknown", "-refresh", "-clear"}) {
            QQuickItem* item = f.item(QStringLiteral("fleet-status-watchlist") + QLatin1String(part));
            const QRectF box = item->mapRectToItem(statsView, QRectF(0, 0, item->width(), item->height()));
            QVERIFY2(box.left() >= 0 && box.right() <= statsView->width(), part);
        }
        verifyPlainText(qobject_cast<QQuickItem*>(f.qml.root()));
        f.qml.saveScreenshot(QStringLiteral("fleet-watchlist-controls"));

        // The narrow layout's Assets tab.
        f.h.screen->setMapSize(QSizeF(400, 800));
        f.h.screen->setFleetOpen(true);
        // The tab has one name in the mobile layout and another elsewhere. `click` returns false
        // for an item that is not shown, so the second is tried only if the first did not work.
        QVERIFY(f.click(QStringLiteral("map-mobile-assets-tab")) || f.click(QStringLiteral("map-fleet-assets-tab")));
        QTRY_VERIFY(!f.h.screen->filters().statsMode);
        QTRY_VERIFY(f.item(QStringLiteral("fleetWatchlistControls"))->isVisible());
        QVERIFY(f.qml.root()->property("narrow").toBool());
        // Asset 1 meets the rule. The three unknown assets are left out of the list, not shown as
        // if they matched.
        QCOMPARE(f.panel->visibleCount(), 1);
        QVERIFY(f.qml.waitForFrame());
        f.qml.saveScreenshot(QStringLiteral("fleet-watchlist-controls-narrow"));
        QVERIFY(f.click(QStringLiteral("fleet-watchlist-clear")));
        QTRY_VERIFY(f.h.screen->filters().watchlistRules.isEmpty());
        QTRY_VERIFY(!f.item(QStringLiteral("fleetWatchlistControls"))->isVisible());
        QCOMPARE(f.panel->visibleCount(), 4);
    }

    // Under the Status tab's filter chips: the readings on their way, a failed load with "Retry
    // watchlist" clicked, then the assets the rules cannot decide on; the watchlist chip's
    // delete. Back in the Assets tab, a category alone brings the bare watchlist button into
    // the filters.
    void theStatusTabSaysWhatTheWatchlistReads()
    {
        // One OneShot for each fetch, as a OneShot stands for a single answer and here the first
        // must fail and the second succeed. The list is shared between the test and the callback,
        // and its size doubles as the number of fetches made.
        auto answers = std::make_shared<QList<OneShot<NativeWatchlistFactsSnapshot>>>();
        ViewFixture f(QSize(320, 900), [answers](ScreenHarness& h) {
            h.inputs.fetchWatchlistFacts = [answers](std::optional<QString>, std::function<bool()>,
                                                     QList<LiveMapAsset>) {
                answers->append(OneShot<NativeWatchlistFactsSnapshot>());
                return awaitReadings(answers->last());
            };
        });
        QVERIFY(f.panel);
        QVERIFY(f.click(QStringLiteral("map-fleet-stats-tab")));
        QTRY_VERIFY(f.h.screen->filters().statsMode);
        QVERIFY(f.qml.waitForFrame());
        QQuickItem* line = f.item(QStringLiteral("fleet-status-watchlist-readings-text"));
        QVERIFY(line);
        // With no rules there is nothing to read, so the line takes no room.
        QVERIFY(!line->isVisible());

        f.h.screen->applyWatchlistRules(
            {MapWatchlistRule(MapWatchlistField::voltage, MapWatchlistOperator::gte, Json(12))});
        QTRY_VERIFY(line->isVisible());
        QCOMPARE(line->property("text").toString(), QStringLiteral("Loading watchlist readings…"));
        QQuickItem* retry = f.item(QStringLiteral("fleet-status-watchlist-retry"));
        QVERIFY(!retry->isVisible());
        QCOMPARE(answers->size(), 1);

        // Fails the first fetch alone. The retry button may appear only now, as it would make no
        // sense while the readings are still on their way.
        answers->at(0).fail(std::make_exception_ptr(LiveMapException(QStringLiteral("No."), 500)));
        QTRY_VERIFY(retry->isVisible());
        QCOMPARE(line->property("text").toString(), QStringLiteral("Could not refresh watchlist readings."));
        QCOMPARE(retry->property("text").toString(), QStringLiteral("Retry watchlist"));
        QVERIFY(f.qml.waitForFrame());
        const QRectF box = retry->mapRectToItem(f.item(QStringLiteral("map-fleet-stats")),
                                                QRectF(0, 0, retry->width(), retry->height()));
        // Both edges are checked in the statistics view's coordinates, since the button could run
        // out of a panel 320 wide next to its sentence.
        QVERIFY(box.left() >= 0 && box.right() <= f.item(QStringLiteral("map-fleet-stats"))->width());
        verifyPlainText(qobject_cast<QQuickItem*>(f.qml.root()));
        f.qml.saveScreenshot(QStringLiteral("fleet-status-watchlist-failed"));

        QVERIFY(f.click(QStringLiteral("fleet-status-watchlist-retry")));
        // The click must lead to a new fetch, whose OneShot is the one at index 1. It is set below
        // once the line is back to loading.
        QTRY_COMPARE(answers->size(), 2);
        QTRY_COMPARE(line->property("text").toString(), QStringLiteral("Loading watchlist readings…"));
        QVERIFY(!retry->isVisible());
        // Assets 3 and 4 have no readings; 2 has no voltage.
        answers->at(1).set(voltageReadings(f.h.clock, {QStringLiteral("1"), QStringLiteral("2")}));
        QTRY_COMPARE(line->property("text").toString(),
                     QStringLiteral("3 assets have unknown watchlist readings and are excluded."));
        QVERIFY(!retry->isVisible());
        QQuickItem* chips = f.item(QStringLiteral("fleet-status-filter-chips"));
        QVERIFY(chips->isVisible());
        // The top of the chips, seen from the line, is negative, which means that they are drawn
        // above it.
        QVERIFY(chips->mapToItem(line, QPointF(0, 0)).y() < 0);
        QVERIFY(f.qml.waitForFrame());
        verifyPlainText(qobject_cast<QQuickItem*>(f.qml.root()));
        f.qml.saveScreenshot(QStringLiteral("fleet-status-filter-chips"));

        // The watchlist chip's delete.
        QVERIFY(f.click(QStringLiteral("fleet-status-chip-watchlist-clear")));
        QTRY_VERIFY(f.h.screen->filters().watchlistRules.isEmpty());
        QTRY_VERIFY(!chips->isVisible());
        QVERIFY(!line->isVisible());
        // Still two: taking the last rule away must not set off another fetch.
        QCOMPARE(answers->size(), 2);

        QVERIFY(f.click(QStringLiteral("map-fleet-assets-tab")));
        QTRY_VERIFY(!f.h.screen->filters().statsMode);
        QVERIFY(f.qml.waitForFrame());
        QVERIFY(!f.item(QStringLiteral("fleetWatchlistControls"))->isVisible());
        // A category filter with no watchlist rule is enough to bring up the controls, with the
        // plain label and no refresh button, because no readings are in use.
        f.panel->filterGroup(QStringLiteral("category:3"));
        QTRY_VERIFY(f.item(QStringLiteral("fleetWatchlistControls"))->isVisible());
        QCOMPARE(f.item(QStringLiteral("fleet-watchlist"))->property("text").toString(), QStringLiteral("Watchlist"));
        QVERIFY(!f.item(QStringLiteral("fleet-watchlist-refresh"))->isVisible());
        // The Assets tab lists the status filters among its own, and their deletes work there.
        QVERIFY(!f.item(QStringLiteral("fleetStatusChips"))->isVisible());
        f.panel->setStatusCodes({QStringLiteral("normal")});
        QTRY_VERIFY(f.item(QStringLiteral("fleetStatusChips"))->isVisible());
        QVERIFY(f.qml.waitForFrame());
        QVERIFY(f.click(QStringLiteral("fleet-chip-status:normal-clear")));
        QTRY_VERIFY(f.h.screen->filters().statusFilter.isEmpty());
        QTRY_VERIFY(!f.item(QStringLiteral("fleetStatusChips"))->isVisible());
        // Removing the category takes away the reason for the controls to be shown, as the status
        // filter has been cleared already.
        QVERIFY(f.click(QStringLiteral("fleetCategoryChipClear")));
        QTRY_VERIFY(!f.item(QStringLiteral("fleetWatchlistControls"))->isVisible());
    }

    // With no asset loaded there is no active-filters bar, so the Assets tab's chips carry
    // "Clear filters"; each delete names its chip in its tooltip.
    void theAssetsTabChipsClearTheirFiltersWithoutTheBar()
    {
        // An empty list is a fleet with no assets, set before the start in place of the demo
        // fleet.
        ViewFixture f(QSize(380, 720), [](ScreenHarness& h) { h.client.standingFleet = QList<LiveMapAsset>{}; });
        QVERIFY(f.panel);
        QVERIFY(f.h.screen->assets().isEmpty());
        // Two filters of different kinds, so the reset at the end has to clear both and not just
        // the one that it finds first.
        f.panel->setStatusCodes({QStringLiteral("immobilised")});
        f.panel->setPowerFilter(QStringLiteral("disconnected"));
        QTRY_VERIFY(f.item(QStringLiteral("fleetStatusChips"))->isVisible());
        QVERIFY(!f.item(QStringLiteral("fleetActiveFilters"))->isVisible());
        QQuickItem* reset = f.item(QStringLiteral("fleet-chip-reset"));
        QVERIFY(reset && reset->isVisible());
        QCOMPARE(reset->property("text").toString(), QStringLiteral("Clear filters"));

        QQuickItem* remove = f.item(QStringLiteral("fleet-chip-status:immobilised-clear"));
        QVERIFY(remove && remove->isVisible());
        QObject* tip = nullptr;
        // The tooltip is a QObject child and need not be a drawn item, so item() is no help. It is
        // recognised by its `plainText` property, and the last child that has one is used.
        for (QObject* child : remove->findChildren<QObject*>()) {
            if (child->property("plainText").isValid())
                tip = child;
        }
        QVERIFY(tip);
        QCOMPARE(tip->property("plainText").toString(), QStringLiteral("Remove Immobilised"));
        verifyPlainText(qobject_cast<QQuickItem*>(f.qml.root()));
        f.qml.saveScreenshot(QStringLiteral("fleet-chips-clear-filters"));

        QVERIFY(f.click(QStringLiteral("fleet-chip-reset")));
        QTRY_VERIFY(f.h.screen->filters().statusFilter.isEmpty());
        // For power, "all" is the value for no filter, while the status filter is cleared to an
        // empty set.
        QCOMPARE(f.h.screen->filters().powerFilter, QStringLiteral("all"));
        QTRY_VERIFY(!f.item(QStringLiteral("fleetStatusChips"))->isVisible());
    }

    // Typing searches the simulator's account in place of the list; a tapped client narrows
    // the map and shows as a chip; text the account does not hold lists the map's own matches.
    void theAccountSearchTakesThePlaceOfTheList()
    {
        SimulatorFixture sim;
        sim.useAsAppPlatform();
        // Owned outside the inner block because the screen gets just a raw pointer to its API. It
        // is reset after the fixture has gone and before the simulator does.
        auto client = std::make_unique<SimClient>(sim, QStringLiteral("planner"));
        {
            ViewFixture f(QSize(380, 720), [&client](ScreenHarness& h) {
                // The planner's website user id.
                h.account = MapViewScope(QUrl(QStringLiteral("https://platform.test")), 3);
                h.inputs.searchApi = client->api.get();
            });
            QVERIFY(f.panel);
            QQuickItem* field = f.item(QStringLiteral("fleetSearchField"));
            QVERIFY(field);
            field->forceActiveFocus();
            for (const char key : {'b', 'a', 'y', 's', 'i', 'd', 'e'})
                QTest::keyClick(f.qml.window(), key);
            // "bayside" leads to a client in the simulator's account. The answer comes over the
            // network API, so it is awaited, and the result takes the list's place.
            QTRY_VERIFY(f.item(QStringLiteral("fleet-search-client-3")));
            QVERIFY(!f.item(QStringLiteral("fleetAssetList"))->isVisible());
            verifyPlainText(qobject_cast<QQuickItem*>(f.qml.root()));
            f.qml.saveScreenshot(QStringLiteral("fleet-search-results-in-panel"));
            QVERIFY(f.click(QStringLiteral("fleet-search-client-3")));
            QTRY_VERIFY(f.item(QStringLiteral("fleetSearchFilterChip"))->isVisible());
            QVERIFY(!f.item(QStringLiteral("fleetSearchSlot"))->isVisible());
            QVERIFY(f.item(QStringLiteral("fleetAssetList"))->isVisible());
            // Once a client is chosen, the narrowing is held by the chip and the typed text is
            // emptied; otherwise the list would be searched for the word as well.
            QCOMPARE(f.h.screen->filters().search, QString());

            // Removes the client again, so the next search starts from the whole map.
            f.panel->clearSearchFilter();
            field->forceActiveFocus();
            for (const char key : {'t', 'r', 'k'})
                QTest::keyClick(f.qml.window(), key);
            QTRY_VERIFY(f.item(QStringLiteral("fleetSearchLocalList")));
            QQuickItem* local = f.item(QStringLiteral("fleetSearchLocalList"));
            // Searched below the local list only, because the panel's main list uses the same row
            // names. "trk" matches TRK-01 and TRK-02 but not EXC-07.
            QTRY_VERIFY(drawnItem(local, QStringLiteral("list-asset-2")));
            QVERIFY(drawnItem(local, QStringLiteral("list-asset-1")));
            QVERIFY(!drawnItem(local, QStringLiteral("list-asset-3")));
            f.qml.saveScreenshot(QStringLiteral("fleet-search-local-matches"));
        }
        client.reset();
        VantorelConfig::overrideForTesting(std::nullopt, std::nullopt);
    }
};

} // namespace vantorel::testing

// A QGuiApplication is needed here for the windows, the fonts and the clipboard, and it must exist
// before the tests do. The arguments go on to Qt Test, so a single test can be run by name; the
// result is non-zero if a test fails.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    vantorel::testing::FleetPanelViewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fleet_panel_views.moc"
