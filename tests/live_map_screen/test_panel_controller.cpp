/*
 * Checks the controller that places, sizes, stacks and arranges the map's floating panels, without
 * any QML. Each test but the arrangement table starts from a fixture that registers the fleet
 * panel in fixed bounds, then calls the controller and reads back the rectangle, the stored layout
 * and the number of change signals. Registration must come first, because a panel has no rectangle
 * until its bounds and default place are known. The signal count matters as much as the geometry:
 * a call that changes nothing is expected to stay silent.
 */
#include "live_map/client/live_map_exception.h"
#include "live_map/screen/map_floating_panel_controller.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace vantorel::testing {

namespace {

using Kind = MapFloatingPanelKind;
using Edge = MapFloatingPanelResizeEdge;

// A position is held as a fraction of the free space: a panel 300 wide leaves 700 here, so a left
// edge at 300 is 300/700.
const QRectF bounds(0, 0, 1000, 800);

/// A controller with the fleet panel registered at `place` in the bounds above.
struct Panels
{
    MapFloatingPanelsController controller;
    // Declared after the controller it listens to, and connected before the constructor body
    // registers the panel, so a signal sent by registering would be counted.
    QSignalSpy changes{&controller, &MapFloatingPanelsController::changed};

    explicit Panels(QRectF place = QRectF(100, 100, 300, 400))
    {
        // The smallest size is 280 x 200 and a collapsed panel is 36 high; the resizing and
        // collapsing tests rest on these numbers.
        controller.rectFor(Kind::Fleet, bounds, place, QSizeF(280, 200), 36);
    }
    // The optional is dereferenced without a check because the constructor has already registered
    // the fleet panel.
    QRectF fleet() const { return *controller.currentRect(Kind::Fleet); }
    // A panel with no stored layout reads as a default one of order 0, so a missing entry does not
    // fail by itself.
    MapFloatingPanelLayout layout(Kind kind = Kind::Fleet) const
    {
        return controller.layouts().value(mapFloatingPanelKindName(kind), MapFloatingPanelLayout(0));
    }
};

} // namespace

class MapPanelControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void registeringNeverNotifiesAndPlacesThePanelAtItsDefault()
    {
        Panels p;
        QCOMPARE(p.fleet(), QRectF(100, 100, 300, 400));
        QCOMPARE(p.changes.count(), 0);
        // The details panel was never registered, so it has no rectangle.
        QVERIFY(!p.controller.currentRect(Kind::Details));
    }

    void aDragPastTheRightEdgeLeavesThePanelAgainstIt()
    {
        Panels p;
        // Far more than the 600 pixels left on the right: the move is cut at the edge, which is
        // fraction 1.0, and still counts as one change.
        p.controller.move(Kind::Fleet, QPointF(5000, 0));
        QCOMPARE(p.layout().horizontal(), 1.0);
        QCOMPARE(p.fleet().right(), bounds.right());
        QCOMPARE(p.changes.count(), 1);
    }

    // The last column is the fraction expected after the drop, given the left edge and width
    // before it.
    void droppedPanelsSnapToNearEdges_data()
    {
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("snapping");
        QTest::addColumn<double>("horizontal");
        QTest::newRow("10 from the left snaps left") << 10.0 << 300.0 << true << 0.0;
        // 16 + 968 = 984 leaves 16 on the right as well. Both edges are near enough, and on a tie
        // the left wins.
        QTest::newRow("16 from both sides snaps left") << 16.0 << 968.0 << true << 0.0;
        // 688 + 300 = 988 leaves 12 on the right.
        QTest::newRow("12 from the right snaps right") << 688.0 << 300.0 << true << 1.0;
        QTest::newRow("far from both stays") << 300.0 << 300.0 << true << 300.0 / 700.0;
        QTest::newRow("without snapping nothing changes") << 10.0 << 300.0 << false << 10.0 / 700.0;
    }

    void droppedPanelsSnapToNearEdges()
    {
        QFETCH(double, left);
        QFETCH(double, width);
        QFETCH(bool, snapping);
        QFETCH(double, horizontal);
        Panels p(QRectF(left, 300, width, 300));
        p.controller.setEdgeSnapping(snapping);
        // Drops any signal from switching the snapping, so that only finishMove is counted.
        p.changes.clear();
        p.controller.finishMove(Kind::Fleet);
        if (!snapping)
            QCOMPARE(p.changes.count(), 0);
        // When nothing was stored the fallback stands for the untouched place. In the snapping
        // rows it differs from the expected value, 16/32 = 0.5 against 0 for the widest panel, so
        // it cannot hide a missing snap.
        const MapFloatingPanelLayout layout = p.controller.layouts().value(
            QStringLiteral("fleet"), MapFloatingPanelLayout(0, {.horizontal = left / (1000 - width)}));
        // An absolute tolerance, because a relative comparison of doubles is of no use when the
        // expected value is 0.
        QVERIFY(qAbs(layout.horizontal() - horizontal) < 1e-9);
    }

    void aLockedPanelNeitherMovesNorResizesNorSnaps()
    {
        // Placed 10 from the left, where an unlocked panel would snap, so the unchanged rectangle
        // shows that the lock stops snapping too.
        Panels p(QRectF(10, 300, 300, 300));
        p.controller.setLocked(Kind::Fleet, true);
        p.controller.setEdgeSnapping(true);
        // Taken after locking and switching on snapping, so that it is the state the three refused
        // calls must keep.
        const QRectF before = p.fleet();
        p.changes.clear();
        p.controller.move(Kind::Fleet, QPointF(50, 50));
        p.controller.resize(Kind::Fleet, QPointF(50, 50), Edge::corner);
        p.controller.finishMove(Kind::Fleet);
        QCOMPARE(p.fleet(), before);
        QCOMPARE(p.changes.count(), 0);
        // It can still be docked and unlocked.
        p.controller.dock(Kind::Fleet, true);
        QCOMPARE(p.fleet().right(), bounds.right());
        p.controller.setLocked(Kind::Fleet, false);
        QVERIFY(!p.controller.isLocked(Kind::Fleet));
    }

    void resizingFromAnEdgeKeepsTheOppositeCorner_data()
    {
        QTest::addColumn<int>("edge");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<QRectF>("expected");
        // The right edge at 400 and the bottom at 500 stay put while the top left corner moves out
        // by 30 and 20.
        QTest::newRow("top left grows 30 wider and 20 taller")
            << int(Edge::topLeft) << QPointF(-30, -20) << QRectF(70, 80, 330, 420);
        // The corner stops at 0,0, so the panel grows to 400 x 500 and its right and bottom edges
        // do not move.
        QTest::newRow("never past the bounds") << int(Edge::topLeft) << QPointF(-500, -500) << QRectF(0, 0, 400, 500);
        // Pulled in by 500, the panel stops at its smallest size of 280 x 200 and keeps its top
        // left corner.
        QTest::newRow("never below the minimum")
            << int(Edge::corner) << QPointF(-500, -500) << QRectF(100, 100, 280, 200);
        // The offset has 40 downwards as well, which this edge ignores.
        QTest::newRow("the right edge moves the width only")
            << int(Edge::right) << QPointF(40, 40) << QRectF(100, 100, 340, 400);
    }

    void resizingFromAnEdgeKeepsTheOppositeCorner()
    {
        QFETCH(int, edge);
        QFETCH(QPointF, offset);
        QFETCH(QRectF, expected);
        Panels p;
        p.controller.resize(Kind::Fleet, offset, Edge(edge));
        const QRectF r = p.fleet();
        // The horizontal place is stored as a fraction, so the edges may come back with a rounding
        // error and are compared within a tolerance.
        QVERIFY2(qAbs(r.left() - expected.left()) < 1e-6 && qAbs(r.top() - expected.top()) < 1e-6
                     && qAbs(r.width() - expected.width()) < 1e-6 && qAbs(r.height() - expected.height()) < 1e-6,
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(r.left()).arg(r.top()).arg(r.width()).arg(r.height())));
    }

    void collapsingKeepsTheTopAndTheStoredHeight()
    {
        Panels p;
        p.controller.setCollapsed(Kind::Fleet, true);
        // Only the shown height drops to 36. The layout keeps 400, which is what expanding goes
        // back to.
        QCOMPARE(p.fleet(), QRectF(100, 100, 300, 36));
        QCOMPARE(p.layout().height(), 400.0);
        QVERIFY(p.controller.isCollapsed(Kind::Fleet));
        // A collapsed panel does not resize.
        p.changes.clear();
        p.controller.resize(Kind::Fleet, QPointF(10, 10), Edge::corner);
        QCOMPARE(p.changes.count(), 0);
        p.controller.setCollapsed(Kind::Fleet, false);
        QCOMPARE(p.fleet(), QRectF(100, 100, 300, 400));
    }

    void expandingAtTheBottomMovesThePanelUpToFit()
    {
        Panels p;
        p.controller.setCollapsed(Kind::Fleet, true);
        // Collapsed, the panel can go down to a top of 764. Expanding to 400 there would pass the
        // bottom edge, so the top has to move up to 400.
        p.controller.move(Kind::Fleet, QPointF(0, 5000));
        QCOMPARE(p.fleet().bottom(), bounds.bottom());
        p.controller.setCollapsed(Kind::Fleet, false);
        QCOMPARE(p.fleet().height(), 400.0);
        QCOMPARE(p.fleet().bottom(), bounds.bottom());
    }

    void raisingAPanelPutsItOnTop()
    {
        Panels p;
        const QList<Kind> all(mapFloatingPanelKinds.begin(), mapFloatingPanelKinds.end());
        QCOMPARE(p.controller.ordered(all), all);
        p.controller.bringToFront(Kind::Fleet);
        // Raising gives the panel an order of its own above the default ones, and raising it again
        // when it is already last sends no signal.
        QCOMPARE(p.layout().order(), 6);
        QCOMPARE(p.controller.ordered(all).last(), Kind::Fleet);
        p.changes.clear();
        p.controller.bringToFront(Kind::Fleet);
        QCOMPARE(p.changes.count(), 0);
    }

    // Orders do not grow without end: with a panel at 1'000'000, raising another numbers them
    // afresh from low values.
    void raisingPastTheLastOrderNumbersThePanelsAgain()
    {
        Panels p;
        p.controller.rectFor(Kind::Details, bounds, QRectF(600, 100, 300, 400), QSizeF(280, 200), 36);
        p.controller.replaceLayouts({{QStringLiteral("details"), MapFloatingPanelLayout(1'000'000, {.width = 300})}});
        p.controller.bringToFront(Kind::Fleet);
        // Details had been on top, so it keeps the place just below the raised panel: 5 against 6.
        QCOMPARE(p.layout(Kind::Fleet).order(), 6);
        QCOMPARE(p.layout(Kind::Details).order(), 5);
        const QList<Kind> all(mapFloatingPanelKinds.begin(), mapFloatingPanelKinds.end());
        QCOMPARE(p.controller.ordered(all).last(), Kind::Fleet);
    }

    void arrangementsSizeThePanelsByTheBounds_data()
    {
        QTest::addColumn<int>("arrangement");
        QTest::addColumn<QRectF>("area");
        QTest::addColumn<double>("fleetWidth");
        QTest::addColumn<double>("detailsWidth");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("fleetCollapsed");
        QTest::addColumn<bool>("detailsCollapsed");
        // In an area 800 high the panels get 736, which is 64 less than the area.
        QTest::newRow("fleet desk") << int(MapPanelArrangement::fleetDesk) << QRectF(0, 0, 1000, 800) << 440.0 << 320.0
                                    << 736.0 << false << false;
        QTest::newRow("asset inspection") << int(MapPanelArrangement::assetInspection) << QRectF(0, 0, 1000, 800)
                                          << 320.0 << 420.0 << 736.0 << true << false;
        QTest::newRow("map first") << int(MapPanelArrangement::mapFirst) << QRectF(0, 0, 1000, 800) << 320.0 << 320.0
                                   << 736.0 << true << true;
        // 200 less 64 would leave 136, so the height is held at 240 although that is more than the
        // area itself.
        QTest::newRow("a low area gets 240") << int(MapPanelArrangement::fleetDesk) << QRectF(0, 0, 1000, 200) << 440.0
                                             << 320.0 << 240.0 << false << false;
    }

    void arrangementsSizeThePanelsByTheBounds()
    {
        QFETCH(int, arrangement);
        QFETCH(QRectF, area);
        const auto layouts = mapPanelArrangementLayouts(MapPanelArrangement(arrangement), area, {});
        const MapFloatingPanelLayout fleet = layouts.value(QStringLiteral("fleet"), MapFloatingPanelLayout(0));
        const MapFloatingPanelLayout details = layouts.value(QStringLiteral("details"), MapFloatingPanelLayout(0));
        // QTEST compares with the named column of the current row, so these columns need no
        // QFETCH.
        QTEST(fleet.width(), "fleetWidth");
        QTEST(details.width(), "detailsWidth");
        QTEST(fleet.height(), "height");
        QTEST(fleet.collapsed(), "fleetCollapsed");
        QTEST(details.collapsed(), "detailsCollapsed");
        // These places hold for each arrangement in the table: details against the right edge,
        // controls centred at a width of 560, and the legend collapsed.
        QCOMPARE(details.horizontal(), 1.0);
        const MapFloatingPanelLayout controls = layouts.value(QStringLiteral("controls"), MapFloatingPanelLayout(0));
        QCOMPARE(controls.horizontal(), 0.5);
        QCOMPARE(controls.width(), 560.0);
        QVERIFY(layouts.value(QStringLiteral("legend"), MapFloatingPanelLayout(0)).collapsed());
    }

    // Applying the arrangement already in force is silent, except when the map is focused: then
    // the call ends the focus and signals once.
    void anArrangementInForceNotifiesOnlyToClearMapFocus()
    {
        Panels p;
        p.controller.applyArrangement(MapPanelArrangement::fleetDesk, bounds);
        p.changes.clear();
        p.controller.applyArrangement(MapPanelArrangement::fleetDesk, bounds);
        QCOMPARE(p.changes.count(), 0);
        p.controller.setMapFocused(true);
        p.changes.clear();
        p.controller.applyArrangement(MapPanelArrangement::fleetDesk, bounds);
        QCOMPARE(p.changes.count(), 1);
        QVERIFY(!p.controller.mapFocused());
        // An area of no width cannot be arranged and is refused with an exception.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 p.controller.applyArrangement(MapPanelArrangement::mapFirst, QRectF(0, 0, 0, 10)));
    }

    void replacedLayoutsAreCheckedAndEqualOnesDoNotNotify()
    {
        Panels p;
        const MapFloatingPanelsController::Layouts layouts{{QStringLiteral("fleet"), MapFloatingPanelLayout(0)}};
        p.controller.replaceLayouts(layouts);
        QCOMPARE(p.changes.count(), 1);
        p.controller.replaceLayouts(layouts);
        QCOMPARE(p.changes.count(), 1);
        // A name that is no known panel is rejected as a whole, and the check after it shows that
        // the earlier layouts are still in place.
        QVERIFY_THROWS_EXCEPTION(LiveMapFormatError,
                                 p.controller.replaceLayouts({{QStringLiteral("sidebar"), MapFloatingPanelLayout(0)}}));
        QCOMPARE(p.controller.layouts(), layouts);
    }
};

// The test class is local to this source file, so a runner elsewhere gets it through this function
// as a plain QObject that it then owns.
std::unique_ptr<QObject> makeMapPanelControllerTest()
{
    return std::make_unique<MapPanelControllerTest>();
}

} // namespace vantorel::testing

#include "test_panel_controller.moc"
