/*
 * Checks the pointer, keyboard and accessibility arithmetic around panes, and how its results fit
 * the layout controller. A typical path starts with layout(), which returns pane rects and
 * dividers as plain values; the geometry functions turn those and a point or key into a drop
 * target or a wanted ratio, and resizeSplit() clamps and stores that ratio. Because the values are
 * not updated after a change, callers have to lay out again to see it. The last tests run tab
 * actions and nested splits on the controller itself.
 */
#include "desktop_test_registry.h"

#include "desktop/workspace_layout_controller.h"
#include "desktop/workspace_pane_geometry.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

namespace vantorel {

namespace geometry = workspace_pane_geometry;

namespace {

using Edge = std::optional<WorkspaceSplitEdge>;

// [a, b] split into pane-0 [b] on the left and pane-1 [a] on the right.
std::unique_ptr<WorkspaceLayoutController> twoPanes()
{
    // The controller is a QObject and cannot be copied, so it is handed out through a unique_ptr.
    // After the split, pane-1 has the focus, which the merge test below depends on.
    auto layout = std::make_unique<WorkspaceLayoutController>(QStringList{QStringLiteral("a"), QStringLiteral("b")});
    layout->splitTab(QStringLiteral("a"), WorkspaceSplitEdge::Right, QStringLiteral("pane-0"));
    return layout;
}

} // namespace

class WorkspacePaneGeometryTest : public QObject
{
    Q_OBJECT

private slots:
    void dropTargetInOnePane_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("found");
        QTest::addColumn<Edge>("edge");
        // The pane is 800 x 600 without a header: the quarter lines are x 200 and 600, y 150 and 450.
        QTest::newRow("the centre moves into the pane") << QPointF(400, 300) << true << Edge();
        // 201 of 800 is just over a quarter from the left, and 449 is 151 of 600 from the bottom,
        // also just over a quarter. The rows on the lines themselves show that exactly a quarter
        // already counts as an edge.
        QTest::newRow("just inside the middle half") << QPointF(201, 449) << true << Edge();
        QTest::newRow("on the left quarter line") << QPointF(200, 300) << true << Edge(WorkspaceSplitEdge::Left);
        QTest::newRow("on the right quarter line") << QPointF(600, 300) << true << Edge(WorkspaceSplitEdge::Right);
        QTest::newRow("on the upper quarter line") << QPointF(400, 150) << true << Edge(WorkspaceSplitEdge::Top);
        QTest::newRow("near the bottom") << QPointF(400, 590) << true << Edge(WorkspaceSplitEdge::Bottom);
        // Distances are compared as shares of the pane's size, not in pixels: 100 of 800 and 75 of
        // 600 are both 0.125. On such a tie the horizontal edge wins, here and in the lower-right
        // row.
        QTest::newRow("upper-left diagonal picks left") << QPointF(100, 75) << true << Edge(WorkspaceSplitEdge::Left);
        QTest::newRow("lower-right diagonal picks right")
            << QPointF(700, 525) << true << Edge(WorkspaceSplitEdge::Right);
        // A pane contains its left and top borders but not its right and bottom ones, so a point
        // on a shared line could not belong to two panes.
        QTest::newRow("left and top borders are inside") << QPointF(0, 0) << true << Edge(WorkspaceSplitEdge::Left);
        QTest::newRow("the right border is outside") << QPointF(800, 300) << false << Edge();
        QTest::newRow("the bottom border is outside") << QPointF(400, 600) << false << Edge();
        QTest::newRow("outside the surface") << QPointF(-1, 300) << false << Edge();
        QTest::newRow("not a number") << QPointF(std::numeric_limits<double>::quiet_NaN(), 300) << false << Edge();
        QTest::newRow("infinite") << QPointF(400, std::numeric_limits<double>::infinity()) << false << Edge();
    }
    void dropTargetInOnePane()
    {
        QFETCH(QPointF, point);
        QFETCH(bool, found);
        QFETCH(Edge, edge);
        WorkspaceLayoutController layout({QStringLiteral("a")});
        const WorkspaceGeometry last = layout.layout(QSizeF(800, 600), 6);
        const auto target = geometry::dropTargetAt(layout, last, point, 0);
        // This comparison returns from the test when it fails, so the target is dereferenced below
        // only when it holds a value.
        QCOMPARE(target.has_value(), found);
        if (found)
            QCOMPARE(*target, (WorkspaceDropTarget{QStringLiteral("pane-0"), edge}));
    }

    void dropTargetAcrossPanes_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<double>("headerHeight");
        QTest::addColumn<QString>("pane");
        QTest::addColumn<Edge>("edge");
        // 1000 wide, divider 6: pane-0 covers 0..497, the gap 497..503, pane-1 503..1000.
        QTest::newRow("the middle of the left pane") << QPointF(248, 300) << 0.0 << "pane-0" << Edge();
        // x 503 is the first position of pane-1 and has distance 0 to its left edge. x 497 is the
        // excluded right border of pane-0, so it hits nothing, just like the gap.
        QTest::newRow("the left edge of the right pane")
            << QPointF(503, 300) << 0.0 << "pane-1" << Edge(WorkspaceSplitEdge::Left);
        QTest::newRow("the divider's gap") << QPointF(500, 300) << 0.0 << QString() << Edge();
        QTest::newRow("the left pane's right border") << QPointF(497, 300) << 0.0 << QString() << Edge();
        QTest::newRow("over a pane header") << QPointF(248, 20) << 44.0 << QString() << Edge();
        // The header is cut off before the edges are measured. With 44 pixels of header the
        // content starts at y 44, so this point lies at distance 0 from the top, while y 20 is
        // over the header and gives no target.
        QTest::newRow("just below a pane header")
            << QPointF(248, 44) << 44.0 << "pane-0" << Edge(WorkspaceSplitEdge::Top);
    }
    void dropTargetAcrossPanes()
    {
        QFETCH(QPointF, point);
        QFETCH(double, headerHeight);
        QFETCH(QString, pane);
        QFETCH(Edge, edge);
        const auto layout = twoPanes();
        const WorkspaceGeometry last = layout->layout(QSizeF(1000, 600), 6);
        const auto target = geometry::dropTargetAt(*layout, last, point, headerHeight);
        // An empty pane name in a row stands for no target.
        QCOMPARE(target.has_value(), !pane.isEmpty());
        if (target)
            QCOMPARE(*target, (WorkspaceDropTarget{pane, edge}));
    }

    void dropTargetSkipsPanesTheLayoutNoLongerHas()
    {
        const auto layout = twoPanes();
        // This geometry is taken before the merge on purpose. A rect counts only while the
        // controller still has its pane, so x 248 finds nothing, while x 750 still falls in the
        // middle of the old rect of pane-1.
        const WorkspaceGeometry last = layout->layout(QSizeF(1000, 600), 6);
        // The merge keeps the focused pane (pane-1, on the right); pane-0's rect is stale.
        QVERIFY(layout->mergeAll());
        QCOMPARE(geometry::dropTargetAt(*layout, last, QPointF(248, 300), 0), std::nullopt);
        QCOMPARE(geometry::dropTargetAt(*layout, last, QPointF(750, 300), 0),
                 std::optional(WorkspaceDropTarget{QStringLiteral("pane-1"), std::nullopt}));
    }

    void dropTargetNeedsAPaneWithArea()
    {
        WorkspaceLayoutController layout({QStringLiteral("a")});
        const WorkspaceGeometry flat = layout.layout(QSizeF(800, 0), 6);
        QCOMPARE(geometry::dropTargetAt(layout, flat, QPointF(0, 0), 0), std::nullopt);
        // A header as tall as the pane leaves no content to drop on.
        const WorkspaceGeometry low = layout.layout(QSizeF(800, 40), 6);
        QCOMPARE(geometry::dropTargetAt(layout, low, QPointF(10, 39), 44), std::nullopt);
        // The header is limited to the pane's height: 44 becomes 40, so the content has height 0
        // at the pane's lower border and not a negative height.
        QCOMPARE(geometry::contentRect(QRectF(0, 0, 800, 40), 44), QRectF(0, 40, 800, 0));
    }

    void dropPreview_data()
    {
        QTest::addColumn<Edge>("edge");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QString>("label");
        QTest::newRow("left") << Edge(WorkspaceSplitEdge::Left) << QRectF(100, 44, 200, 300) << "Split left";
        QTest::newRow("right") << Edge(WorkspaceSplitEdge::Right) << QRectF(300, 44, 200, 300) << "Split right";
        QTest::newRow("top") << Edge(WorkspaceSplitEdge::Top) << QRectF(100, 44, 400, 150) << "Split above";
        QTest::newRow("bottom") << Edge(WorkspaceSplitEdge::Bottom) << QRectF(100, 194, 400, 150) << "Split below";
        QTest::newRow("no edge") << Edge() << QRectF(100, 44, 400, 300) << "Move to pane";
    }
    void dropPreview()
    {
        QFETCH(Edge, edge);
        QFETCH(QRectF, rect);
        QFETCH(QString, label);
        // The content is 400 x 300 starting at (100, 44). A split preview covers half of it: the
        // right half starts at 100 + 200 = 300 and the lower half at 44 + 150 = 194.
        const QRectF content = geometry::contentRect(QRectF(100, 0, 400, 344), 44);
        QCOMPARE(geometry::dropPreviewRect(content, edge), rect);
        QCOMPARE(geometry::dropPreviewLabel(edge), label);
    }

    void dragRatio_data()
    {
        QTest::addColumn<int>("axis");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<double>("ratio");
        // A split at (0, 0) 1000 x 600 with a 6 px divider: 994 or 594 to share.
        QTest::newRow("horizontal, pointer on the divider's centre")
            << int(WorkspaceAxis::Horizontal) << QPointF(500, 10) << 497.0 / 994;
        // Half the divider is taken off the pointer position, so the divider stays centred under
        // the pointer: (500 - 3) / 994 is 0.5, and (3 - 3) / 994 is 0. The result is not limited
        // to 0.15; that is left to resizeSplit().
        QTest::newRow("horizontal, far left") << int(WorkspaceAxis::Horizontal) << QPointF(3, 10) << 0.0;
        QTest::newRow("vertical follows y") << int(WorkspaceAxis::Vertical) << QPointF(900, 300) << 297.0 / 594;
    }
    void dragRatio()
    {
        QFETCH(int, axis);
        QFETCH(QPointF, point);
        QFETCH(double, ratio);
        const bool horizontal = axis == int(WorkspaceAxis::Horizontal);
        const WorkspaceDivider divider{QStringLiteral("split-0"), WorkspaceAxis(axis),
                                       horizontal ? QRectF(497, 0, 6, 600) : QRectF(0, 297, 1000, 6),
                                       QRectF(0, 0, 1000, 600), 0.5};
        const std::optional<double> asked = geometry::dragRatio(divider, point);
        QVERIFY(asked.has_value());
        QCOMPARE(*asked, ratio);
    }

    void dragRatioWithoutSpaceChangesNothing()
    {
        // The split is exactly as wide as its divider, so there are 0 pixels to share and the
        // ratio would be a division by zero. No value means that the caller has nothing to apply.
        const WorkspaceDivider squeezed{QStringLiteral("split-0"), WorkspaceAxis::Horizontal, QRectF(0, 0, 6, 600),
                                        QRectF(0, 0, 6, 600), 0.5};
        QCOMPARE(geometry::dragRatio(squeezed, QPointF(3, 3)), std::nullopt);
        const WorkspaceDivider wide{QStringLiteral("split-0"), WorkspaceAxis::Horizontal, QRectF(497, 0, 6, 600),
                                    QRectF(0, 0, 1000, 600), 0.5};
        QCOMPARE(geometry::dragRatio(wide, QPointF(std::numeric_limits<double>::infinity(), 3)), std::nullopt);
    }

    void draggingFarStoresTheClampedRatioAndKeepsTheMinimum()
    {
        const auto layout = twoPanes();
        const WorkspaceDivider divider = layout->layout(QSizeF(1000, 600), 6).dividers.first();
        // The pointer at x 10 asks for 7 / 994, about 0.007, and the controller stores 0.15
        // instead.
        QVERIFY(layout->resizeSplit(divider.splitId, *geometry::dragRatio(divider, QPointF(10, 10))));
        QCOMPARE(layout->snapshot()["root"]["ratio"].get<double>(), 0.15);
        const WorkspaceGeometry after = layout->layout(QSizeF(1000, 600), 6);
        QCOMPARE(after.paneRects.first().second.width(), 260.0);
        // The divider reports the ratio as shown, not as stored: 0.15 would give 149.1 pixels, the
        // minimum raises that to 260, and 260 / 994 is about 0.26.
        QCOMPARE(after.dividers.first().ratio, 260.0 / 994);
    }

    void keyRatio_data()
    {
        QTest::addColumn<int>("axis");
        QTest::addColumn<int>("key");
        QTest::addColumn<std::optional<double>>("ratio");
        const int h = int(WorkspaceAxis::Horizontal);
        const int v = int(WorkspaceAxis::Vertical);
        // One key press moves the ratio by 0.02, and only along the split's own axis. Keys across
        // it return no value, which lets a caller tell them from a step that has no effect.
        QTest::newRow("right grows a side-by-side first pane") << h << int(Qt::Key_Right) << std::optional(0.52);
        QTest::newRow("left shrinks it") << h << int(Qt::Key_Left) << std::optional(0.48);
        QTest::newRow("up is across a side-by-side split") << h << int(Qt::Key_Up) << std::optional<double>();
        QTest::newRow("down grows an upper pane") << v << int(Qt::Key_Down) << std::optional(0.52);
        QTest::newRow("up shrinks it") << v << int(Qt::Key_Up) << std::optional(0.48);
        QTest::newRow("right is across a stacked split") << v << int(Qt::Key_Right) << std::optional<double>();
        QTest::newRow("other keys") << h << int(Qt::Key_Space) << std::optional<double>();
    }
    void keyRatio()
    {
        QFETCH(int, axis);
        QFETCH(int, key);
        QFETCH(std::optional<double>, ratio);
        const WorkspaceDivider divider{QStringLiteral("split-0"), WorkspaceAxis(axis), QRectF(), QRectF(), 0.5};
        const std::optional<double> asked = geometry::keyRatio(divider, key);
        QCOMPARE(asked.has_value(), ratio.has_value());
        // The comparison is fuzzy because 0.5 plus or minus a step need not give the same double
        // as the literal. It runs only when the row expects a value.
        if (ratio)
            QVERIFY(qFuzzyCompare(*asked, *ratio));
    }

    void keyResizeStopsAtTheLimit()
    {
        const auto layout = twoPanes();
        QVERIFY(layout->resizeSplit(QStringLiteral("split-0"), 0.84));
        // The surface is 2000 wide so that the minimum width does not interfere: at 0.84 the
        // second pane still has about 319 pixels. At 1000 it would have 159, the minimum would
        // push the divider back, and the step would start from a lower ratio.
        WorkspaceDivider divider = layout->layout(QSizeF(2000, 600), 6).dividers.first();
        QVERIFY(layout->resizeSplit(divider.splitId, *geometry::keyRatio(divider, Qt::Key_Right)));
        QCOMPARE(layout->snapshot()["root"]["ratio"].get<double>(), 0.85);
        // The divider is a copy from the earlier layout and still says 0.84, so it is fetched
        // again. From 0.85 the key asks for 0.87, which is clamped to the stored value and
        // therefore sends no signal.
        divider = layout->layout(QSizeF(2000, 600), 6).dividers.first();
        QSignalSpy spy(layout.get(), &WorkspaceLayoutController::changed);
        QVERIFY(!layout->resizeSplit(divider.splitId, *geometry::keyRatio(divider, Qt::Key_Right)));
        QCOMPARE(spy.count(), 0);
    }

    void dividerAccessibility_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("increased");
        QTest::addColumn<QString>("decreased");
        QTest::newRow("even") << 0.5 << "50 percent"
                              << "55 percent"
                              << "45 percent";
        QTest::newRow("rounded") << 0.333 << "33 percent"
                                 << "38 percent"
                                 << "28 percent";
        // An accessibility step is 0.05, and the announced value is already limited: 0.84 + 0.05
        // would be 89 percent but reads 85, and 0.17 - 0.05 would be 12 percent but reads 15.
        QTest::newRow("near the upper limit") << 0.84 << "84 percent"
                                              << "85 percent"
                                              << "79 percent";
        QTest::newRow("near the lower limit") << 0.17 << "17 percent"
                                              << "22 percent"
                                              << "15 percent";
    }
    void dividerAccessibility()
    {
        QFETCH(double, ratio);
        QFETCH(QString, value);
        QFETCH(QString, increased);
        QFETCH(QString, decreased);
        QCOMPARE(geometry::dividerAccessibleValue(ratio), value);
        QCOMPARE(geometry::dividerAccessibleSteppedValue(ratio, 1), increased);
        QCOMPARE(geometry::dividerAccessibleSteppedValue(ratio, -1), decreased);
    }

    void dividerAccessibilityActionsGoThroughTheController()
    {
        QCOMPARE(geometry::dividerAccessibleLabel(WorkspaceAxis::Horizontal),
                 QStringLiteral("Resize panes horizontally"));
        QCOMPARE(geometry::dividerAccessibleLabel(WorkspaceAxis::Vertical), QStringLiteral("Resize panes vertically"));
        QCOMPARE(geometry::dividerAccessibleHint(),
                 QStringLiteral("Drag to resize. Double-click to make equal sizes."));
        const auto layout = twoPanes();
        QVERIFY(layout->resizeSplit(QStringLiteral("split-0"), 0.84));
        // The action asks for 0.89; the controller keeps 0.85.
        QVERIFY(layout->resizeSplit(QStringLiteral("split-0"), geometry::dividerAccessibleActionRatio(0.84, 1)));
        QCOMPARE(layout->snapshot()["root"]["ratio"].get<double>(), 0.85);
    }

    void tabActionsSplitTheTabsOwnPane_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("axis");
        QTest::addColumn<bool>("newPaneFirst");
        QTest::newRow("split left") << int(WorkspaceTabAction::SplitLeft) << "horizontal" << true;
        QTest::newRow("split right") << int(WorkspaceTabAction::SplitRight) << "horizontal" << false;
        QTest::newRow("split above") << int(WorkspaceTabAction::SplitAbove) << "vertical" << true;
        QTest::newRow("split below") << int(WorkspaceTabAction::SplitBelow) << "vertical" << false;
    }
    void tabActionsSplitTheTabsOwnPane()
    {
        QFETCH(int, action);
        QFETCH(QString, axis);
        QFETCH(bool, newPaneFirst);
        WorkspaceLayoutController layout({QStringLiteral("a"), QStringLiteral("b")});
        QVERIFY(layout.runTabAction(QStringLiteral("b"), WorkspaceTabAction(action)));
        // The root is copied out of the temporary snapshot, because newPane below refers into it
        // and would otherwise dangle.
        const Json root = layout.snapshot()["root"];
        QCOMPARE(QString::fromStdString(root["axis"].get<std::string>()), axis);
        QCOMPARE(root["ratio"].get<double>(), 0.5);
        const Json& newPane = newPaneFirst ? root["first"] : root["second"];
        QVERIFY(newPane["tabs"] == Json::array({"b"}));
        QCOMPARE(layout.focusedPaneId(), QStringLiteral("pane-1"));
    }

    void otherTabActions()
    {
        WorkspaceLayoutController layout({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        QSignalSpy spy(&layout, &WorkspaceLayoutController::changed);
        // Three requests that change nothing: the controller does not carry out a move to a new
        // window, there is only one pane to merge, and a is already in pane-0.
        QVERIFY(!layout.runTabAction(QStringLiteral("a"), WorkspaceTabAction::MoveToNewWindow));
        QVERIFY(!layout.runTabAction(QStringLiteral("a"), WorkspaceTabAction::MergePanes));
        QVERIFY(
            !layout.runTabAction(QStringLiteral("a"), WorkspaceTabAction::MoveToOtherPane, QStringLiteral("pane-0")));
        QCOMPARE(spy.count(), 0);

        // This leaves [a, b] in pane-0 and [c] in pane-1. Moving a then appends it after c, so the
        // panes hold [b] and [c, a], which explains the order b, c, a after the merge.
        QVERIFY(layout.runTabAction(QStringLiteral("c"), WorkspaceTabAction::SplitRight));
        QVERIFY(
            layout.runTabAction(QStringLiteral("a"), WorkspaceTabAction::MoveToOtherPane, QStringLiteral("pane-1")));
        QCOMPARE(layout.paneById(QStringLiteral("pane-1"))->tabs,
                 (QStringList{QStringLiteral("c"), QStringLiteral("a")}));
        QVERIFY(
            !layout.runTabAction(QStringLiteral("a"), WorkspaceTabAction::MoveToOtherPane, QStringLiteral("pane-9")));
        QVERIFY(layout.runTabAction(QStringLiteral("a"), WorkspaceTabAction::MergePanes));
        QCOMPARE(layout.paneCount(), 1);
        // The merge keeps the focused pane's id and selection, and every tab in tree order.
        QCOMPARE(layout.focusedPane().id, QStringLiteral("pane-1"));
        QCOMPARE(layout.focusedPane().selected, std::optional<QString>(QStringLiteral("a")));
        QCOMPARE(layout.tabIds(), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
        QVERIFY(!layout.runTabAction(QStringLiteral("zz"), WorkspaceTabAction::SplitLeft));
    }

    void nestedSplitsNeedTheirMinimumsBeforeRatiosApply_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("firstWidth");
        QTest::newRow("792 pixels: every pane at its minimum") << 792.0 << 260.0;
        // The outer split needs 260 for its first pane and 260 + 6 + 260 = 526 for the inner
        // split, 786 together. At 791 only 785 are left beside the divider, so both sides shrink
        // in that proportion, and the first gets about 259.67.
        QTest::newRow("791 pixels: shared below the minimum") << 791.0 << 785.0 * 260 / 786;
        QTest::newRow("2000 pixels: the ratio applies") << 2000.0 << 997.0;
    }
    void nestedSplitsNeedTheirMinimumsBeforeRatiosApply()
    {
        QFETCH(double, width);
        QFETCH(double, firstWidth);
        WorkspaceLayoutController layout({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        // The order of the two splits matters, because the second one targets the pane-1 that the
        // first creates. The result is pane-0 beside an inner split that holds b and c.
        layout.splitTab(QStringLiteral("b"), WorkspaceSplitEdge::Right, QStringLiteral("pane-0"));
        layout.splitTab(QStringLiteral("c"), WorkspaceSplitEdge::Right, QStringLiteral("pane-1"));
        const WorkspaceGeometry g = layout.layout(QSizeF(width, 600), 6);
        QCOMPARE(g.paneRects.size(), 3);
        QCOMPARE(g.dividers.size(), 2);
        QCOMPARE(g.paneRects.first().second.width(), firstWidth);
        QCOMPARE(g.paneRects.last().second.right(), width);
        // The outer split's divider comes before the inner one.
        QCOMPARE(g.dividers.first().splitRect, QRectF(0, 0, width, 600));
    }
};

static testing::RegisterDesktopTest<WorkspacePaneGeometryTest> registerPaneGeometry;

} // namespace vantorel

#include "test_workspace_pane_geometry.moc"
