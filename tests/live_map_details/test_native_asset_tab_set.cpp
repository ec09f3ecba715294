/*
 * Checks which inspector tabs an asset gets, how the inspector remembers the selected and visited
 * ones, and the sizes its layout uses. The tab list and the layout numbers come from free
 * functions and are tested as tables of input and result. The state object is driven by setTabs,
 * which must come first, and then by select with a tab's name. Visits build up as tabs are
 * selected and are lost when setTabs drops a tab, so the order of these calls decides what each
 * test sees.
 */
#include "details_tests.h"

#include "live_map/details/native_asset_tab_set.h"

#include <QSignalSpy>
#include <QTest>

namespace vantorel::testing {

namespace {

using Tab = NativeAssetInspectorTab;

// Turns tabs into their names, so that a whole list can be compared with plain text, order
// included.
QStringList names(const QList<Tab>& tabs)
{
    QStringList out;
    for (Tab tab : tabs)
        out.append(inspectorTabName(tab));
    return out;
}

} // namespace

class NativeAssetInspectorTest : public QObject
{
    Q_OBJECT

private slots:
    void tabsByAsset_data()
    {
        QTest::addColumn<bool>("beacons");
        QTest::addColumn<bool>("capable");
        QTest::addColumn<bool>("cameras");
        QTest::addColumn<QStringList>("tabs");
        QTest::newRow("a plain tracker") << false << false << false << QStringList{"overview", "activity", "insights"};
        QTest::newRow("cameras sit before insights")
            << false << false << true << QStringList{"overview", "activity", "cameras", "insights"};
        // Beacons alone are enough for the Bluetooth tab, and so is being capable alone, as the
        // next row shows.
        QTest::newRow("a tagged asset") << true << false << false
                                        << QStringList{"overview", "bluetooth", "activity", "insights"};
        QTest::newRow("a reader with cameras")
            << false << true << true << QStringList{"overview", "bluetooth", "activity", "cameras", "insights"};
    }
    void tabsByAsset()
    {
        QFETCH(bool, beacons);
        QFETCH(bool, capable);
        QFETCH(bool, cameras);
        QFETCH(QStringList, tabs);
        // The braces fill the fields by position, so the order beacons, capable, cameras matters.
        QCOMPARE(names(liveMapInspectorTabs({beacons, capable, cameras})), tabs);
    }

    void labelsAndIcons()
    {
        // Cameras stands last here, unlike on screen; the labels expected below follow this order.
        const QList<Tab> all{Tab::overview, Tab::bluetooth, Tab::activity, Tab::insights, Tab::cameras};
        QStringList labels;
        for (Tab tab : all) {
            labels.append(inspectorTabLabel(tab));
            QVERIFY(!inspectorTabIcon(tab).isEmpty());
            QCOMPARE(inspectorTabFromName(inspectorTabName(tab)), tab);
        }
        QCOMPARE(labels, (QStringList{"Overview", "Bluetooth", "Activity", "Insights", "Cameras"}));
        // Names are matched by case: Overview is the label, while the name is overview, so the
        // lookup finds nothing.
        QCOMPARE(inspectorTabFromName(QStringLiteral("Overview")), std::nullopt);
    }

    void visitedPagesStayAndOthersNeverBuild()
    {
        NativeAssetInspectorState state;
        state.setTabs({Tab::overview, Tab::bluetooth, Tab::activity, Tab::insights});
        // setTabs selects the first tab and marks it visited without any call to select.
        QCOMPARE(state.selectedTab(), Tab::overview);
        QVERIFY(state.visited(Tab::overview));
        QVERIFY(!state.visited(Tab::activity));
        state.select(QStringLiteral("activity"));
        // Going back to the overview must not undo the visit to activity, or its page would be
        // lost on each change of tab.
        state.select(QStringLiteral("overview"));
        QCOMPARE(state.selectedTab(), Tab::overview);
        QVERIFY(state.visited(Tab::activity));
        QVERIFY(!state.visited(Tab::bluetooth));
        QVERIFY(!state.visited(Tab::insights));
        // A tab that is not shown cannot be selected.
        state.select(QStringLiteral("cameras"));
        QCOMPARE(state.selectedTab(), Tab::overview);
        QVERIFY(!state.visited(Tab::cameras));
    }

    void removingTabsForgetsTheirPages()
    {
        NativeAssetInspectorState state;
        state.setTabs({Tab::overview, Tab::bluetooth, Tab::activity, Tab::insights});
        state.select(QStringLiteral("bluetooth"));
        // Both bluetooth and insights are now visited and insights is selected, so the next
        // setTabs removes one tab of each kind.
        state.select(QStringLiteral("insights"));
        // The selected tab goes: the first becomes selected; the other visited tab that went is
        // forgotten, so it is built afresh when it comes back.
        state.setTabs({Tab::overview, Tab::activity});
        QCOMPARE(state.selectedTab(), Tab::overview);
        QVERIFY(!state.visited(Tab::bluetooth));
        QVERIFY(!state.visited(Tab::insights));
        state.setTabs({Tab::overview, Tab::bluetooth, Tab::activity, Tab::insights});
        QVERIFY(!state.visited(Tab::bluetooth));
        // Bringing insights back does not restore it as the selection; the overview chosen
        // meanwhile stays.
        QCOMPARE(state.selectedTab(), Tab::overview);
        // An empty list leaves no tab to select, so it is refused with an exception.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, state.setTabs({}));
    }

    void keepingTheSelectionKeepsVisits()
    {
        NativeAssetInspectorState state;
        state.setTabs({Tab::overview, Tab::activity, Tab::insights});
        state.select(QStringLiteral("activity"));
        // Cameras is inserted beside the existing tabs. Those that remain keep both their visits
        // and the selection.
        state.setTabs({Tab::overview, Tab::activity, Tab::cameras, Tab::insights});
        QCOMPARE(state.selectedTab(), Tab::activity);
        QVERIFY(state.visited(Tab::overview));
        QVERIFY(state.visited(Tab::activity));
    }

    void viewListNotifiesOnlyOnChange()
    {
        NativeAssetInspectorState state;
        state.setTabs({Tab::overview, Tab::activity});
        // The spy is made after setTabs, so it counts only what select causes.
        QSignalSpy spy(&state, &NativeAssetInspectorState::changed);
        state.select(QStringLiteral("overview"));
        // Selecting the tab that is already selected stays silent, which spares the view a
        // needless rebuild.
        QCOMPARE(spy.count(), 0);
        state.select(QStringLiteral("activity"));
        QCOMPARE(spy.count(), 1);
        const QVariantList tabs = state.tabsForView();
        QCOMPARE(tabs.size(), 2);
        QCOMPARE(tabs.at(1).toMap().value(QStringLiteral("selected")).toBool(), true);
        // The overview is no longer selected but still counts as visited, so the view can keep its
        // page.
        QCOMPARE(tabs.at(0).toMap().value(QStringLiteral("visited")).toBool(), true);
    }

    void layoutThreshold_data()
    {
        QTest::addColumn<bool>("scroll");
        QTest::addColumn<std::optional<double>>("height");
        QTest::addColumn<bool>("split");
        QTest::newRow("239 high") << false << std::optional<double>(239) << false;
        // The limit is inclusive: 240 is split and 239 is not. No height at all means no bound and
        // also gives the split layout.
        QTest::newRow("240 high") << false << std::optional<double>(240) << true;
        QTest::newRow("unbounded") << false << std::optional<double>() << true;
        // Being inside a scroll decides first, so even a height of 900 does not split.
        QTest::newRow("inside a sheet's scroll") << true << std::optional<double>(900) << false;
    }
    void layoutThreshold()
    {
        QFETCH(bool, scroll);
        QFETCH(std::optional<double>, height);
        QFETCH(bool, split);
        QCOMPARE(inspector_layout::usesSplitLayout(scroll, height), split);
    }

    void sizes_data()
    {
        QTest::addColumn<bool>("large");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<std::optional<double>>("font");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("strip");
        QTest::newRow("compact, default font: the control size wins")
            << false << true << std::optional<double>() << 1.0 << 41.0;
        QTest::newRow("comfortable") << false << false << std::optional<double>(14) << 1.0 << 44.0;
        QTest::newRow("large") << true << true << std::optional<double>(14) << 1.0 << 48.0;
        // With font 14, scale 1 gives 44 and scale 2 gives 62: the text has outgrown the control
        // and now sets the height.
        QTest::newRow("a large text scale grows the strip")
            << false << false << std::optional<double>(14) << 2.0 << 62.0;
    }
    void sizes()
    {
        QFETCH(bool, large);
        QFETCH(bool, compact);
        QFETCH(std::optional<double>, font);
        QFETCH(double, scale);
        QFETCH(double, strip);
        const double control = inspector_layout::controlSize(large, compact);
        QCOMPARE(inspector_layout::tabStripHeight(control, font, scale), strip);
    }

    void headerLimit_data()
    {
        QTest::addColumn<double>("available");
        QTest::addColumn<double>("limit");
        QTest::newRow("room to spare: the cap") << 800.0 << 220.0;
        // Of 300, 44 goes to the second argument below and 192 to the header, which leaves 64 for
        // the pages. With the same 64, 800 leaves 692, cut to the cap of 220, and 60 would give
        // -48, raised to 0.
        QTest::newRow("tight: what the pages leave") << 300.0 << 192.0;
        QTest::newRow("too small: nothing") << 60.0 << 0.0;
    }
    void headerLimit()
    {
        QFETCH(double, available);
        QFETCH(double, limit);
        // QCOMPARE allows doubles a small relative difference, but an expected 0 is matched only
        // by exactly 0.
        QCOMPARE(inspector_layout::headerHeightLimit(available, 44, 220), limit);
    }
};

std::unique_ptr<QObject> makeNativeAssetInspectorTest()
{
    return std::make_unique<NativeAssetInspectorTest>();
}

} // namespace vantorel::testing

#include "test_native_asset_tab_set.moc"
