/*
 * Checks the fleet view options at three depths: the pure width rules for header and scope pills,
 * the sheet's state object, and the QML sheet drawn over that state. The state calls the callbacks
 * in its config, and favourites and all-assets changes return a task that it awaits while busy. A
 * held callback lets a test stop inside that wait or make it fail. The QML tests press the sheet's
 * items and read which callbacks ran.
 */
#include "live_map/task_runner.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"

#include "core/one_shot.h"
#include "live_map/fleet/map_fleet_view_options.h"

#include <QQuickItem>
#include <QTest>

#include <stdexcept>

namespace vantorel {

using testing::waitUntil;

namespace {

// A callback held until the test lets it finish, with or without a failure.
struct HeldChange
{
    // Copies share one signal, so opening this one releases a wait on a copy. It may also be
    // opened beforehand, and then the wait does not hold the change up.
    OneShot<void> gate;
    // Read after the gate opens, so it has to be set before that.
    bool fail = false;
    // What the callback was asked for, in order, which shows whether a call got through at all.
    QList<bool> values;

    QCoro::Task<> wait()
    {
        // A copy: the sheet may outlive the awaited member.
        OneShot<void> held = gate;
        // An exception thrown after this point travels through the task to whoever awaits it,
        // which is how a test plays a refused change.
        co_await held;
        if (fail)
            throw std::runtime_error("refused");
    }
};

} // namespace

class FleetViewOptionsTest : public QObject
{
    Q_OBJECT

private slots:
    void laysOutTheHeader_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("assetsLabel");
        QTest::addColumn<double>("statusLabel");
        QTest::addColumn<double>("padding");
        QTest::addColumn<bool>("labels");
        QTest::addColumn<double>("assetsTab");
        // Labels of 44 and 42 make tabs of 82 and 80; with the buttons they need 306.
        QTest::newRow("247 wide has no padding") << 247.0 << 44.0 << 42.0 << 0.0 << false << 48.0;
        // Two tabs at their least width of 48 plus the 144 left for the buttons (306 - 82 - 80)
        // make 240, and 4 on each side makes 248. One point less and the padding goes first.
        QTest::newRow("248 wide has padding") << 248.0 << 44.0 << 42.0 << 4.0 << false << 48.0;
        // The 306 for labelled tabs and buttons plus twice 4 of padding is exactly 314, so the
        // limit itself still shows labels.
        QTest::newRow("labels fit exactly") << 314.0 << 44.0 << 42.0 << 4.0 << true << 82.0;
        QTest::newRow("one point short of the labels") << 313.0 << 44.0 << 42.0 << 4.0 << false << 48.0;
        // A label of 4 would give a tab of 42, as 44 gives 82, and is raised to 48.
        QTest::newRow("a short label keeps the tab 48 wide") << 400.0 << 4.0 << 42.0 << 4.0 << true << 48.0;
    }
    void laysOutTheHeader()
    {
        QFETCH(double, width);
        QFETCH(double, assetsLabel);
        QFETCH(double, statusLabel);
        QFETCH(double, padding);
        QFETCH(bool, labels);
        QFETCH(double, assetsTab);
        const MapMobileFleetHeaderLayout layout = MapMobileFleetHeaderLayout::forWidth(width, assetsLabel, statusLabel);
        QCOMPARE(layout.padding, padding);
        QCOMPARE(layout.tabLabels, labels);
        QCOMPARE(layout.assetsTabWidth, assetsTab);
        // The least width of 48 holds for the second tab in every row of the table, labels or not.
        QVERIFY(layout.statusTabWidth >= 48);
    }

    void wrapsTheScopePills_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("wraps");
        // Labels of 60 and 70 make pills of 106 and 116, 230 with the gap.
        QTest::newRow("room for both") << 230.0 << false;
        // 106 + 116 + 8 for the gap is 230. Exactly that much room still keeps the pills on one
        // line.
        QTest::newRow("one point short") << 229.0 << true;
    }
    void wrapsTheScopePills()
    {
        QFETCH(double, width);
        QFETCH(bool, wraps);
        QCOMPARE(mapFleetScopePillsWrap(width, 60, 70), wraps);
    }

    // While the sheet stays open a successful favourites change clears the all-assets mark; a
    // failed one keeps the old values and says so; a second change waits for the first.
    void changesFavouritesOneAtATime()
    {
        HeldChange held;
        MapFleetViewOptionsConfig config;
        config.allAssetsSelected = true;
        config.onFavourites = [&held](bool on) {
            held.values.append(on);
            return held.wait();
        };
        MapFleetViewOptionsState sheet(config);
        // The callback runs at once and stops at the closed gate, which leaves the sheet busy.
        sheet.changeFavourites(true);
        QVERIFY(sheet.busy());
        // Pressed while busy, this never reaches the callback: values still holds the one true,
        // and the sheet ends with favourites on.
        sheet.changeFavourites(false);
        QCOMPARE(held.values, QList<bool>{true});
        held.gate.set();
        // The state changes only when the awaited task has finished, so the test waits for busy to
        // end before it reads anything.
        QVERIFY(waitUntil([&] { return !sheet.busy(); }));
        QVERIFY(sheet.favouritesOnly());
        QVERIFY(!sheet.allAssetsSelected());
        QCOMPARE(sheet.error(), QString());

        HeldChange refused;
        refused.fail = true;
        // Opened in advance, so the change fails without further help from the test.
        refused.gate.set();
        MapFleetViewOptionsConfig failing;
        failing.favouritesOnly = true;
        failing.onFavourites = [&refused](bool) { return refused.wait(); };
        MapFleetViewOptionsState other(failing);
        other.changeFavourites(false);
        QVERIFY(waitUntil([&] { return !other.busy(); }));
        // The request was to turn favourites off. After the failure they are still on, the value
        // the config gave.
        QVERIFY(other.favouritesOnly());
        QCOMPARE(other.error(), QStringLiteral("Could not change favourites. Retry."));
    }

    void selectsAllAssets_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::addColumn<bool>("favouritesAfter");
        QTest::addColumn<bool>("allAfter");
        QTest::addColumn<QString>("error");
        // Favourites and all assets exclude each other: success clears the first and sets the
        // second, and a refusal leaves both as they were.
        QTest::newRow("applied") << false << false << true << QString();
        QTest::newRow("refused") << true << true << false << "Could not load all assets. Retry.";
    }
    void selectsAllAssets()
    {
        QFETCH(bool, fail);
        QFETCH(bool, favouritesAfter);
        QFETCH(bool, allAfter);
        QFETCH(QString, error);
        HeldChange held;
        held.fail = fail;
        held.gate.set();
        MapFleetViewOptionsConfig config;
        config.favouritesOnly = true;
        config.onAllAssets = [&held] { return held.wait(); };
        MapFleetViewOptionsState sheet(config);
        sheet.selectAllAssets();
        QVERIFY(waitUntil([&] { return !sheet.busy(); }));
        QCOMPARE(sheet.favouritesOnly(), favouritesAfter);
        QCOMPARE(sheet.allAssetsSelected(), allAfter);
        QCOMPARE(sheet.error(), error);
    }

    // The tree view takes grouping and the location refresh away; choices follow the sheet, not
    // later values of the screen, and an unknown name changes nothing.
    void followsItsOwnChoices()
    {
        // One list for all three callbacks, so the order between view, grouping and sort is
        // checked as well.
        QList<QString> calls;
        MapFleetViewOptionsConfig config;
        config.grouping = MapAssetGrouping::distance;
        config.onView = [&calls](bool tree) { calls.append(tree ? "tree" : "list"); };
        config.onGrouping = [&calls](MapAssetGrouping g) { calls.append(g.wireName()); };
        config.onSort = [&calls](MapAssetSort s) { calls.append(s.wireName()); };
        config.onRefreshLocation = [] { };
        MapFleetViewOptionsState sheet(config);
        QVERIFY(sheet.groupingEnabled());
        QVERIFY(sheet.refreshLocationShown());
        sheet.setFleetTree(true);
        QVERIFY(!sheet.groupingEnabled());
        QCOMPARE(sheet.groupingHint(), QStringLiteral("Available in List view"));
        QVERIFY(!sheet.refreshLocationShown());
        // Back in List view, so from here on it is the grouping alone that decides about the
        // location refresh: shown for distance, gone for none.
        sheet.setFleetTree(false);
        sheet.setGrouping(QStringLiteral("none"));
        QVERIFY(!sheet.refreshLocationShown());
        sheet.setGrouping(QString());
        sheet.setSort(QStringLiteral("updated"));
        sheet.setSort(QStringLiteral("colour"));
        // Four entries for six calls: the null grouping name and the sort "colour" never reach a
        // callback, and the names below keep the last valid choice.
        QCOMPARE(calls, (QList<QString>{"tree", "list", "none", "updated"}));
        QCOMPARE(sheet.groupingName(), QStringLiteral("none"));
        QCOMPARE(sheet.sortName(), QStringLiteral("updated"));
        const QVariantList sorts = sheet.sortOptions();
        QCOMPARE(sorts.size(), 5);
        QCOMPARE(sorts.at(2).toMap().value("label").toString(), QStringLiteral("Last updated"));
        QVERIFY(sorts.at(2).toMap().value("selected").toBool());
    }

    // The sheet over `options`, filling the window.
    static bool loadSheet(testing::QmlHarness& harness, MapFleetViewOptionsState& options)
    {
        // QML gets a plain pointer to the state. Callers declare the state before the harness, so
        // it is destroyed after the scene that is bound to it.
        return harness.loadInline(R"(
import QtQuick
import Vantorel.LiveMapFleet
Item {
    required property var state
    FleetViewOptionsSheet { anchors.fill: parent; options: parent.state }
})", {{QStringLiteral("state"), QVariant::fromValue<QObject*>(&options)}});
    }

    // The sheet draws the state's choices and runs them; the tree view greys out grouping.
    void theSheetShowsAndRunsItsChoices()
    {
        QList<QString> calls;
        MapFleetViewOptionsConfig config;
        config.favouritesAcrossClients = true;
        config.allAssetsSelected = true;
        config.fleetStatusLine = QStringLiteral("Live");
        config.onView = [&calls](bool tree) { calls.append(tree ? "tree" : "list"); };
        config.onSort = [&calls](MapAssetSort s) { calls.append(s.wireName()); };
        config.onSavedViews = [&calls] { calls.append("saved views"); };
        MapFleetViewOptionsState options(config);
        testing::QmlHarness harness(QSize(420, 900));
        QVERIFY(loadSheet(harness, options));
        QVERIFY(harness.waitForFrame());
        QQuickItem* all = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("fleet-view-options-all-assets")));
        QVERIFY(all);
        QCOMPARE(all->property("subtitle").toString(), QStringLiteral("Across all permitted clients"));
        QVERIFY(all->property("checkMark").toBool());
        harness.saveScreenshot(QStringLiteral("fleet-view-options"));
        // Emits the item's signal directly, so the item need not be scrolled into view as a real
        // tap would require.
        QVERIFY(QMetaObject::invokeMethod(harness.find(QStringLiteral("fleet-view-option-tree")), "clicked"));
        // The bindings that follow the switch to the tree view get a frame to settle before they
        // are read.
        QVERIFY(harness.waitForFrame());
        QVERIFY(!harness.find(QStringLiteral("fleet-view-option-none"))->property("enabled").toBool());
        // No grouping callback is set, so the "status" in the list can only come from the sort.
        // Sorting still works while the tree view has grouping disabled.
        QVERIFY(QMetaObject::invokeMethod(harness.find(QStringLiteral("fleet-view-option-status")), "clicked"));
        QVERIFY(QMetaObject::invokeMethod(harness.find(QStringLiteral("fleet-view-options-saved-views")), "clicked"));
        QCOMPARE(calls, (QList<QString>{"tree", "status", "saved views"}));
    }

    void theSheetReadsAtEveryWidth()
    {
        const testing::ScreenThemes themes;
        // Stops here if the themes could not be prepared, since a sweep would then say nothing
        // about the sheet.
        QVERIFY(themes.ready());
        MapFleetViewOptionsConfig config;
        config.favouritesAcrossClients = true;
        config.allAssetsSelected = true;
        config.fleetStatusLine = QStringLiteral("Live");
        // Empty callbacks, because only the look is checked here. They are the same three that the
        // test above sets.
        config.onView = [](bool) { };
        config.onSort = [](MapAssetSort) { };
        config.onSavedViews = [] { };
        MapFleetViewOptionsState options(config);
        testing::QmlHarness harness(QSize(420, 900));
        QVERIFY(loadSheet(harness, options));
        // Put in place before the frame and the sweep, so that the sheet is drawn under the themes
        // when it is measured.
        QVERIFY(themes.host(harness));
        QVERIFY(harness.waitForFrame());
        const QStringList found = themes.sweep(harness, {QStringLiteral("fleet view options"), {}, {}},
                                               QStringLiteral("fleet-view-options-check"));
        // The sweep returns its findings as text, and an empty list passes. A failure prints them
        // one to a line.
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }
};

// Lets the test program's main create the class without a header for it.
std::unique_ptr<QObject> makeFleetViewOptionsTest()
{
    return std::make_unique<FleetViewOptionsTest>();
}

} // namespace vantorel

#include "test_fleet_view_options.moc"
