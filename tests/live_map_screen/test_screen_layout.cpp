/*
 * Checks the arithmetic behind the screen's layout: the largest free part of the map, which panels
 * show at which width, their sizes and insets, the camera padding, and the texts and width of the
 * asset navigation. The functions are called directly, with no screen, clock or event loop. A
 * layout test starts from screenOf(), sets the few LiveMapLayoutInputs fields that matter and
 * compares the result, so the inputs struct is all the state there is. Many rows come in pairs on
 * either side of a limit, such as 719 and 720 or 1099 and 1100.
 */
#include "live_map/screen/asset_navigation.h"
#include "live_map/screen/live_map_layout.h"
#include "live_map/screen/map_visible_area.h"

#include <QTest>

#include <memory>

// Lets a list of rectangles be used as a test data column. The macro has to stand outside any
// namespace and before the first use of the type.
Q_DECLARE_METATYPE(QList<QRectF>)

namespace vantorel::testing {

namespace {

// Sets the size alone and leaves the other inputs at their defaults. A test therefore states just
// what it depends on, and a changed default can alter many expectations at once.
LiveMapLayoutInputs screenOf(double width, double height = 800)
{
    LiveMapLayoutInputs in;
    in.screen = QSizeF(width, height);
    return in;
}

} // namespace

class LiveMapScreenLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    void theLargestFreePartOfTheMap_data()
    {
        QTest::addColumn<QRectF>("bounds");
        QTest::addColumn<QList<QRectF>>("obstacles");
        QTest::addColumn<QRectF>("expected");
        const QRectF map(0, 0, 1000, 800);
        QTest::newRow("a panel down the left leaves the rest")
            << map << QList<QRectF>{QRectF(0, 0, 300, 800)} << QRectF(300, 0, 700, 800);
        // The two obstacles leave x from 300 to 1000 and y from 100 to 800. The expected rectangle
        // is given by its corners, which shows the edges it must meet.
        QTest::newRow("the left 300 and the top 100 of the rest")
            << map << QList<QRectF>{QRectF(0, 0, 300, 800), QRectF(300, 0, 700, 100)}
            << QRectF(QPointF(300, 100), QPointF(1000, 800));
        // The first obstacle begins at x 1200, beyond the map's 1000, and the second has no width.
        // Neither may cut the map, so the result equals that of the left panel alone.
        QTest::newRow("obstacles outside the bounds or of no size are ignored")
            << map << QList<QRectF>{QRectF(1200, 0, 100, 100), QRectF(10, 10, 0, 50), QRectF(0, 0, 300, 800)}
            << QRectF(300, 0, 700, 800);
        QTest::newRow("no obstacles give the bounds") << map << QList<QRectF>{} << map;
        QTest::newRow("unusable bounds give the empty rectangle")
            << QRectF(0, 0, 0, 800) << QList<QRectF>{QRectF(0, 0, 300, 800)} << QRectF();
        // The free strip runs from 920 to 1000 with its centre at 960. Widened to 120 it would
        // span 900 to 1020, so it is moved left to end at 1000 and starts at 880. The result then
        // overlaps the obstacle by 40.
        QTest::newRow("a free strip 80 wide is widened to 120 round its centre")
            << map << QList<QRectF>{QRectF(0, 0, 920, 800)} << QRectF(880, 0, 120, 800);
        // The mirror case: the centre is 40, the widened strip would start at -20, and it is moved
        // right to start at 0.
        QTest::newRow("a strip at the left edge is pushed back inside the bounds")
            << map << QList<QRectF>{QRectF(80, 0, 920, 800)} << QRectF(0, 0, 120, 800);
        // The gaps 100 to 500 and 600 to 1000 are both 400 wide. Their centres, 300 and 800, lie
        // 200 and 300 from the map's centre at 500, so the left one wins by distance.
        QTest::newRow("of two equal areas the one nearer the centre wins")
            << map << QList<QRectF>{QRectF(0, 0, 100, 800), QRectF(500, 0, 100, 800)} << QRectF(100, 0, 400, 800);
        // Here the centres are 200 and 800, both 300 from the middle. The fixed choice of the left
        // gap keeps the result from depending on the order of the search.
        QTest::newRow("with equal distances the leftmost cut wins")
            << map << QList<QRectF>{QRectF(400, 0, 200, 800)} << QRectF(0, 0, 400, 800);
    }

    void theLargestFreePartOfTheMap()
    {
        QFETCH(QRectF, bounds);
        QFETCH(QList<QRectF>, obstacles);
        QFETCH(QRectF, expected);
        QCOMPARE(largestUnobscuredMapRect(bounds, obstacles), expected);
    }

    void panelsFollowTheBreakpoints_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("fleetOpen");
        QTest::addColumn<bool>("sidebar");
        QTest::addColumn<bool>("sidebarVisible");
        QTest::addColumn<bool>("details");
        QTest::addColumn<bool>("sheetMode");
        // Below 720 there is no sidebar at all. From 720 to 1099 the sidebar and the details take
        // turns, and from 1100 both fit.
        QTest::newRow("719 is narrow") << 719.0 << false << false << false << false << false << false;
        QTest::newRow("narrow with the list open covers the map")
            << 600.0 << false << true << false << false << false << true;
        QTest::newRow("narrow with a selection shows the details sheet")
            << 600.0 << true << false << false << false << true << false;
        QTest::newRow("720 uses floating panels") << 720.0 << false << false << true << true << false << false;
        // With room for one panel the selection wins over the sidebar. In the next row the open
        // list turns that round: the sidebar shows and the details give way.
        QTest::newRow("1099 with a selection hides the sidebar")
            << 1099.0 << true << false << true << false << true << false;
        QTest::newRow("1099 with a selection and the list open shows no details")
            << 1099.0 << true << true << true << true << false << false;
        QTest::newRow("1100 shows both side by side") << 1100.0 << true << true << true << true << true << false;
    }

    void panelsFollowTheBreakpoints()
    {
        QFETCH(double, width);
        QFETCH(bool, selected);
        QFETCH(bool, fleetOpen);
        LiveMapLayoutInputs in = screenOf(width);
        in.selectedExists = selected;
        in.fleetOpen = fleetOpen;
        // QTEST compares with the column of the given name in the current row, so the four
        // expected values need no QFETCH.
        QTEST(live_map_layout::usesSidebar(in), "sidebar");
        QTEST(live_map_layout::sidebarVisible(in), "sidebarVisible");
        QTEST(live_map_layout::detailsShown(in), "details");
        QTEST(live_map_layout::fleetSheetMode(in), "sheetMode");
    }

    void panelWidths_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<double>("chosenSidebar");
        QTest::addColumn<double>("maxPanel");
        QTest::addColumn<double>("sidebarWidth");
        QTest::addColumn<double>("detailsWidth");
        // 0 for the chosen width: none chosen.
        QTest::newRow("1280 with a selection splits what the panels may take")
            << 1280.0 << true << 0.0 << 476.0 << 384.0 << 360.0;
        // Without a selection the limit rises from 476 to 600, yet the sidebar stays at 384: the
        // limit caps a width and does not stretch it.
        QTest::newRow("1280 without a selection") << 1280.0 << false << 0.0 << 600.0 << 384.0 << 360.0;
        QTest::newRow("a chosen width past the limit is held to it")
            << 1280.0 << true << 900.0 << 476.0 << 476.0 << 360.0;
        QTest::newRow("a small screen raises the limit to 280") << 720.0 << false << 0.0 << 560.0 << 320.0 << 360.0;
        // A chosen width is bounded on both sides: 100 is raised to 280 here, as 900 was lowered
        // to the limit of 476 above.
        QTest::newRow("a chosen width below 280 is raised") << 1000.0 << false << 100.0 << 600.0 << 280.0 << 360.0;
    }

    void panelWidths()
    {
        QFETCH(double, width);
        QFETCH(bool, selected);
        QFETCH(double, chosenSidebar);
        LiveMapLayoutInputs in = screenOf(width);
        in.selectedExists = selected;
        // The field is left untouched when the row has no choice, so that the layout's own width
        // applies and not a chosen width of 0.
        if (chosenSidebar > 0)
            in.chosenSidebarWidth = chosenSidebar;
        QTEST(live_map_layout::maxPanelWidth(in), "maxPanel");
        QTEST(live_map_layout::sidebarWidth(in), "sidebarWidth");
        QTEST(live_map_layout::detailsWidth(in), "detailsWidth");
    }

    void insetsGiveWayToMapFocusAndTheOpenList()
    {
        LiveMapLayoutInputs in = screenOf(1000);
        in.selectedExists = true;
        in.safeArea = QMarginsF(5, 0, 7, 0);
        // At 1000 wide the two panels share one place. The selected asset's details hold it, so
        // the sidebar takes no space.
        QCOMPARE(live_map_layout::sidebarInset(in), 0.0);
        // The panel's 360, 24 of spacing and the safe area on its own side, 7 on the right, make
        // 391. The sidebar's sum below works the same way with 5 on the left: 320 + 24 + 5 = 349.
        QCOMPARE(live_map_layout::inspectorInset(in), 360.0 + 24 + 7);
        in.fleetOpen = true;
        QCOMPARE(live_map_layout::sidebarInset(in), 320.0 + 24 + 5);
        QCOMPARE(live_map_layout::inspectorInset(in), 0.0);
        // Map focus takes the sidebar's inset away even though the list is still open.
        in.mapFocused = true;
        QCOMPARE(live_map_layout::sidebarInset(in), 0.0);
    }

    void theShowSidebarButtonStandsInForTheHiddenSidebar_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("collapsed");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("fleetOpen");
        QTest::addColumn<bool>("mapFocused");
        QTest::addColumn<bool>("shown");
        QTest::newRow("the sidebar shown") << 1280.0 << false << false << false << false << false;
        QTest::newRow("the sidebar hidden") << 1280.0 << true << false << false << false << true;
        QTest::newRow("hidden, but the map focused") << 1280.0 << true << false << false << true << false;
        QTest::newRow("narrow has no sidebar to show") << 719.0 << true << false << false << false << false;
        // The sidebar is not collapsed here, but the details have pushed it out, so the button is
        // offered all the same. Opening the list, as in the next row, brings the sidebar back and
        // removes the button.
        QTest::newRow("1099, the details in the sidebar's place")
            << 1099.0 << false << true << false << false << true;
        QTest::newRow("1099 with the list open") << 1099.0 << false << true << true << false << false;
        QTest::newRow("1100 shows both, so no button") << 1100.0 << false << true << false << false << false;
    }

    void theShowSidebarButtonStandsInForTheHiddenSidebar()
    {
        QFETCH(double, width);
        QFETCH(bool, shown);
        LiveMapLayoutInputs in = screenOf(width);
        QFETCH(bool, collapsed);
        QFETCH(bool, selected);
        QFETCH(bool, fleetOpen);
        QFETCH(bool, mapFocused);
        in.sidebarCollapsed = collapsed;
        in.selectedExists = selected;
        in.fleetOpen = fleetOpen;
        in.mapFocused = mapFocused;
        in.headerBottom = 100;
        in.safeArea = QMarginsF(6, 0, 0, 0);
        QCOMPARE(live_map_layout::showSidebarButtonShown(in), shown);
        // The left edge is the safe area's 6 plus 12, and the top is the header's 100 plus 8. When
        // the button is not shown the rectangle must be empty as well, so that nothing is placed
        // for it.
        QCOMPARE(live_map_layout::showSidebarButtonRect(in), shown ? QRectF(18, 108, 48, 48) : QRectF());
    }

    void theAssetNavigationNamesThePlace_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("total");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        const QString outside = QStringLiteral("Outside current filters");
        // Index 0 in an empty list is no place, so it is named like an index of -1, and with
        // nothing to step to both buttons are off.
        QTest::newRow("an empty list") << 0 << 0 << outside << QStringLiteral("\u2013 / 0") << false << false;
        // An asset outside the list still has both directions open, since a step from there goes
        // to the first or the last asset of the list.
        QTest::newRow("outside the list") << -1 << 5 << outside << QStringLiteral("\u2013 / 5") << true << true;
        // The index counts from 0 and the text from 1, so index 4 of 5 reads as 5, and with no
        // wrap-around the next button is off.
        QTest::newRow("the last of five") << 4 << 5 << QStringLiteral("5 of 5 assets") << QStringLiteral("5 / 5") << true
                                          << false;
        QTest::newRow("the first of twelve")
            << 0 << 12 << QStringLiteral("1 of 12 assets") << QStringLiteral("1 / 12") << false << true;
        QTest::newRow("the only one") << 0 << 1 << QStringLiteral("1 of 1 assets") << QStringLiteral("1 / 1") << false
                                      << false;
    }

    void theAssetNavigationNamesThePlace()
    {
        QFETCH(int, index);
        QFETCH(int, total);
        const AssetNavigationState state = assetNavigationAt(index, total);
        QTEST(assetNavigationLabel(index, total), "label");
        QTEST(assetNavigationCounter(index, total), "counter");
        QTEST(state.previousEnabled, "previous");
        QTEST(state.nextEnabled, "next");
    }

    void theAssetNavigationWidthHasAFloor_data()
    {
        QTest::addColumn<double>("counterWidth");
        QTest::addColumn<bool>("touch");
        QTest::addColumn<double>("width");
        // 20 + 76 = 96 is under the floor of 112, so the floor applies.
        QTest::newRow("a short counter keeps 112") << 20.0 << false << 112.0;
        // 40.2 is rounded up to 41 before the 76 is added, giving 117; rounding down could cut off
        // the counter's text.
        QTest::newRow("a long counter, rounded up") << 40.2 << false << 41.0 + 76;
        // For touch both numbers are larger: 20 + 108 = 128 is still under the floor of 144, while
        // 50 + 108 = 158 in the next row is over it.
        QTest::newRow("touch keeps 144") << 20.0 << true << 144.0;
        QTest::newRow("touch adds 108") << 50.0 << true << 158.0;
    }

    void theAssetNavigationWidthHasAFloor()
    {
        QFETCH(double, counterWidth);
        QFETCH(bool, touch);
        QTEST(assetNavigationHeaderWidth(counterWidth, touch), "width");
    }

    void aFollowedAssetMovesTheDetailsPanelDown()
    {
        LiveMapLayoutInputs in = screenOf(1280);
        in.selectedExists = true;
        in.headerBottom = 100;
        QCOMPARE(live_map_layout::detailsPanelRect(in).top(), 108.0);
        in.followed = true;
        // Following moves the panel's top down by 80, from 108 to 188. The right edge stays 12
        // inside the screen, at 1268.
        QCOMPARE(live_map_layout::detailsPanelRect(in).top(), 188.0);
        QCOMPARE(live_map_layout::detailsPanelRect(in).right(), 1280.0 - 12);
    }

    void panelBoundsKeepClearOfTheToolbarAndTheFoot()
    {
        LiveMapLayoutInputs in = screenOf(1280, 800);
        in.headerBottom = 100;
        in.safeArea = QMarginsF(10, 0, 20, 30);
        // Each edge adds its own margin to the safe area: left 10 + 12 = 22, top 100 + 8 = 108,
        // right 1280 - 12 - 20 = 1248, bottom 800 - 48 - 30 = 722.
        QCOMPARE(live_map_layout::panelBounds(in), QRectF(QPointF(22, 108), QPointF(1280 - 12 - 20, 800 - 48 - 30)));
        // A header lower than the map leaves the panels a strip of one pixel at least.
        in.headerBottom = 900;
        // A header at 900 would put the top at 908, below the map. The top is held at 740 instead,
        // and as the usual bottom of 722 lies above that, the height is set to 1 and does not turn
        // negative.
        const QRectF squeezed = live_map_layout::panelBounds(in);
        QCOMPARE(squeezed.top(), 740.0);
        QCOMPARE(squeezed.height(), 1.0);
    }

    void theNarrowCameraPaddingKeepsOffTheSheet()
    {
        LiveMapLayoutInputs in = screenOf(600, 800);
        in.selectedExists = true;
        in.sheetExtent = 0.54;
        in.headerBottom = 100;
        const QMarginsF padding = live_map_layout::cameraPadding(in, {});
        QCOMPARE(padding.bottom(), 360.0);
        // The top is the header's 100 and two gaps of 12, as in the wide layout. The sides, 68 and
        // 128, are wider than the 28 used there.
        QCOMPARE(padding.top(), 124.0);
        QCOMPARE(padding.left(), 68.0);
        QCOMPARE(padding.right(), 128.0);
    }

    void theWideCameraPaddingKeepsOffThePanels()
    {
        LiveMapLayoutInputs in = screenOf(1280, 800);
        in.headerBottom = 100;
        const QMarginsF open = live_map_layout::cameraPadding(in, {});
        QCOMPARE(open, QMarginsF(16 + 12, 112 + 12, 16 + 12, 48 + 12));
        // The panel reaches from x 12 to 396 over the full height left to panels, 108 to 752. The
        // free part starts at 396, so the left padding is 396 + 12 = 408, while the right side is
        // untouched.
        const QMarginsF covered = live_map_layout::cameraPadding(in, {QRectF(12, 108, 384, 644)});
        QCOMPARE(covered.left(), 396.0 + 12);
        QCOMPARE(covered.right(), open.right());
    }
};

std::unique_ptr<QObject> makeLiveMapScreenLayoutTest()
{
    return std::make_unique<LiveMapScreenLayoutTest>();
}

} // namespace vantorel::testing

#include "test_screen_layout.moc"
