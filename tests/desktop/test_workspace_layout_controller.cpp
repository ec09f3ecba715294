/*
 * Drives WorkspaceLayoutController through its public calls: tabs are removed, moved and split
 * out, splits are resized, and trees become pixel geometry or pass to and from JSON. Helpers at
 * the top build snapshot trees and tab maps, which the fromSnapshot tests use to get a wanted
 * shape in one step. Each test builds its own controllers, so no state passes from one to the
 * next. Where a call must change nothing, some tests check both its result and that the changed
 * signal stayed silent.
 */
#include "desktop_test_registry.h"

#include "desktop/workspace_format_exception.h"
#include "desktop/workspace_layout_controller.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

namespace vantorel {

namespace {

// A snapshot pane node.
Json paneNode(const QString& id, const QStringList& tabs, std::optional<QString> selected = std::nullopt)
{
    Json list = Json::array();
    for (const QString& t : tabs)
        list.push_back(t.toStdString());
    Json pane{{"type", "pane"}, {"id", id.toStdString()}, {"tabs", list}};
    if (selected)
        pane["selected"] = selected->toStdString();
    return pane;
}

Json splitNode(Json first, Json second, double ratio = 0.5, const char* axis = "horizontal")
{
    return Json{{"type", "split"}, {"axis", axis}, {"ratio", ratio}, {"first", first}, {"second", second}};
}

// A right-leaning chain of `panes` panes, one tab each ("t0", "t1", ...): depth grows by one a pane.
Json chain(int panes, int from = 0)
{
    if (panes == 1)
        return paneNode(QStringLiteral("p%1").arg(from), {QStringLiteral("t%1").arg(from)});
    return splitNode(paneNode(QStringLiteral("p%1").arg(from), {QStringLiteral("t%1").arg(from)}),
                     chain(panes - 1, from + 1));
}

// A balanced tree of `panes` panes (a power of two), tabs "t0".., keeping the depth low.
Json balanced(int panes, int& next)
{
    if (panes == 1) {
        const int n = next++;
        return paneNode(QStringLiteral("p%1").arg(n), {QStringLiteral("t%1").arg(n)});
    }
    // The halves are built in two statements because C++ leaves the evaluation order of function
    // arguments open: inside one splitNode call the right half could take t0. The second half gets
    // the remainder, so other counts work too: 20 goes 10, 5, 3, 2, 1 along its deepest path, five
    // levels down.
    Json first = balanced(panes / 2, next);
    Json second = balanced(panes - panes / 2, next);
    return splitNode(first, second);
}

QHash<QString, QString> identity(int count)
{
    // fromSnapshot drops tabs that the map lacks, so count must cover all tabs of the tree if its
    // panes are to survive.
    QHash<QString, QString> map;
    for (int i = 0; i < count; ++i)
        map.insert(QStringLiteral("t%1").arg(i), QStringLiteral("t%1").arg(i));
    return map;
}

} // namespace

// Qt Test runs the private slots in declaration order, and runs a slot ending in _data first to
// fill the rows for its partner. A column's name and type must match the QFETCH that reads it, or
// the test run aborts.
class WorkspaceLayoutControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void constructorRefusesBadIds_data()
    {
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("empty id") << QStringList{QStringLiteral("a"), QString()};
        QTest::newRow("repeated id") << QStringList{QStringLiteral("a"), QStringLiteral("a")};
    }
    void constructorRefusesBadIds()
    {
        QFETCH(QStringList, ids);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, WorkspaceLayoutController{ids});
    }

    void newControllerHasOnePane()
    {
        WorkspaceLayoutController two({QStringLiteral("a"), QStringLiteral("b")});
        QCOMPARE(two.panes().size(), 1);
        QCOMPARE(two.focusedPane().id, QStringLiteral("pane-0"));
        QCOMPARE(two.focusedPane().selected, std::optional<QString>(QStringLiteral("a")));
        WorkspaceLayoutController none;
        QCOMPARE(none.focusedPane().selected, std::nullopt);
    }

    void removingSelectedTabPicksNeighbour_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("expected");
        // Removing b from [a, b, c] leaves [a, c], and its old index 1 now holds c. Removing c
        // leaves [a, b], where the old index 2 is past the end, so the last tab, b, is taken.
        QTest::newRow("middle selects the next") << "b"
                                                 << "c";
        QTest::newRow("last selects the new last") << "c"
                                                   << "b";
    }
    void removingSelectedTabPicksNeighbour()
    {
        QFETCH(QString, selected);
        QFETCH(QString, expected);
        WorkspaceLayoutController layout({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        layout.selectTab(selected);
        QVERIFY(layout.removeTab(selected));
        QCOMPARE(layout.focusedPane().selected, std::optional<QString>(expected));
    }

    void removingOnlyTabKeepsEmptyPane()
    {
        WorkspaceLayoutController layout({QStringLiteral("a")});
        QVERIFY(layout.removeTab(QStringLiteral("a")));
        // A pane emptied inside a split vanishes, but the root pane stays and keeps its id, so
        // there is still a pane to focus.
        QCOMPARE(layout.panes().size(), 1);
        QCOMPARE(layout.focusedPane().id, QStringLiteral("pane-0"));
        QVERIFY(layout.focusedPane().tabs.isEmpty());
    }

    void splitAndCollapse()
    {
        WorkspaceLayoutController layout({QStringLiteral("a"), QStringLiteral("b")});
        // The edge tells on which side of the target the new pane goes: Left puts pane-1 before
        // pane-0 in panes(). Focus follows the tab that was split out.
        QCOMPARE(layout.splitTab(QStringLiteral("a"), WorkspaceSplitEdge::Left, QStringLiteral("pane-0")),
                 std::optional<QString>(QStringLiteral("pane-1")));
        const QList<WorkspacePane> panes = layout.panes();
        QCOMPARE(panes.size(), 2);
        QCOMPARE(panes[0].tabs, QStringList{QStringLiteral("a")});
        QCOMPARE(layout.focusedPaneId(), QStringLiteral("pane-1"));
        // Removing the only tab of one child removes the split; the sibling keeps its id.
        QVERIFY(layout.removeTab(QStringLiteral("a")));
        QCOMPARE(layout.panes().size(), 1);
        QCOMPARE(layout.panes().first().id, QStringLiteral("pane-0"));
        QCOMPARE(layout.focusedPaneId(), QStringLiteral("pane-0"));
    }

    void splitRefusesOwnSinglePane()
    {
        // Taking the only tab out of pane-0 would leave an empty pane beside the new one, so no id
        // is returned and the tree stays as it was.
        WorkspaceLayoutController layout({QStringLiteral("a")});
        QSignalSpy spy(&layout, &WorkspaceLayoutController::changed);
        QCOMPARE(layout.splitTab(QStringLiteral("a"), WorkspaceSplitEdge::Right, QStringLiteral("pane-0")),
                 std::nullopt);
        QCOMPARE(spy.count(), 0);
    }

    void moveAndAddEdgeCases()
    {
        WorkspaceLayoutController layout({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        // Index 99 is past the end and counts as the end, so [a, b, c] becomes [b, c, a]. That
        // prepares the refusal below: a already sits at index 2, and moving it there again is no
        // change.
        QVERIFY(layout.moveTab(QStringLiteral("a"), QStringLiteral("pane-0"), 99));
        QCOMPARE(layout.focusedPane().tabs,
                 (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
        QSignalSpy spy(&layout, &WorkspaceLayoutController::changed);
        QVERIFY(!layout.moveTab(QStringLiteral("a"), QStringLiteral("pane-0"), 2));
        QVERIFY(!layout.addTab(QStringLiteral("a")));
        QCOMPARE(spy.count(), 0);
        layout.selectTab(QStringLiteral("b"));
        QVERIFY(layout.addTab(QStringLiteral("d"), std::nullopt, std::nullopt, false));
        QCOMPARE(layout.focusedPane().selected, std::optional<QString>(QStringLiteral("b")));
    }

    void resizeSplitClamps()
    {
        WorkspaceLayoutController layout({QStringLiteral("a"), QStringLiteral("b")});
        layout.splitTab(QStringLiteral("a"), WorkspaceSplitEdge::Right, QStringLiteral("pane-0"));
        // 0.95 is pulled down to the limit 0.85, which still differs from the stored ratio, so the
        // call returns true. Asking for 0.85 afterwards changes nothing and returns false. NaN
        // needs its own check because all ordered comparisons with it are false.
        QVERIFY(layout.resizeSplit(QStringLiteral("split-0"), 0.95));
        QCOMPARE(layout.snapshot()["root"]["ratio"].get<double>(), 0.85);
        QVERIFY(!layout.resizeSplit(QStringLiteral("split-0"), 0.85));
        QVERIFY(!layout.resizeSplit(QStringLiteral("split-0"), std::numeric_limits<double>::quiet_NaN()));
    }

    void layoutGeometry_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("firstWidth");
        // The 6 pixel divider comes off first: 1000 leaves 994, and half of that is 497. At 400
        // wide, the 394 left cannot hold two minimums of 260, so each pane gets 197. A ratio of
        // 0.15 asks for 149.1 of 994, which is raised to 260.
        QTest::newRow("room for both") << 1000.0 << 0.5 << 497.0;
        QTest::newRow("too narrow for the minimum") << 400.0 << 0.5 << 197.0;
        QTest::newRow("ratio below the minimum width") << 1000.0 << 0.15 << 260.0;
    }
    void layoutGeometry()
    {
        QFETCH(double, width);
        QFETCH(double, ratio);
        QFETCH(double, firstWidth);
        auto layout = WorkspaceLayoutController::fromSnapshot(
            Json{{"focused", "x"}, {"root", splitNode(paneNode("x", {"a"}), paneNode("y", {"b"}), ratio)}},
            {{"a", "a"}, {"b", "b"}});
        const WorkspaceGeometry geometry = layout->layout(QSizeF(width, 600), 6);
        QCOMPARE(geometry.paneRects.first().second.width(), firstWidth);
        QCOMPARE(geometry.dividers.first().rect.left(), firstWidth);
        QCOMPARE(geometry.paneRects.last().second.right(), width);
    }

    void nestedSplitsNeedRoomForEveryPane_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("roomForAll");
        // Three panes side by side need 260 + 6 + 260 + 6 + 260 before a ratio applies.
        QTest::newRow("792 wide: every pane at its minimum") << 792.0 << true;
        QTest::newRow("791 wide: the room is shared, every pane below its minimum") << 791.0 << false;
    }
    void nestedSplitsNeedRoomForEveryPane()
    {
        QFETCH(double, width);
        QFETCH(bool, roomForAll);
        auto layout = WorkspaceLayoutController::fromSnapshot(Json{{"root", chain(3)}}, identity(3));
        const WorkspaceGeometry geometry = layout->layout(QSizeF(width, 600), 6);
        QCOMPARE(geometry.paneRects.size(), 3);
        for (const auto& [pane, rect] : geometry.paneRects) {
            const QString seen = pane + QLatin1Char(' ') + QString::number(rect.width());
            // At 791 the outer split shares 785 pixels in the proportion 260 to 526, giving the
            // first pane about 259.67. The inner split gets 525.33, takes off its divider and
            // halves the rest, again about 259.67.
            QVERIFY2(roomForAll ? rect.width() == 260 : rect.width() < 260, qPrintable(seen));
        }
        QCOMPARE(geometry.paneRects.last().second.right(), width);
        QCOMPARE(geometry.dividers.size(), 2);
    }

    void layoutRefusesBadDimensions()
    {
        WorkspaceLayoutController layout({QStringLiteral("a")});
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, layout.layout(QSizeF(-1, 10), 6));
    }

    void snapshotFiltersTabsAndCollapses()
    {
        WorkspaceLayoutController layout({QStringLiteral("a"), QStringLiteral("b")});
        layout.splitTab(QStringLiteral("a"), WorkspaceSplitEdge::Right, QStringLiteral("pane-0"));
        // pane-0 holds b and pane-1 holds a at this point. Keeping only b empties pane-1, so the
        // tree is written as a single pane and not as a split with an empty side.
        const Json kept = layout.snapshot(QSet<QString>{QStringLiteral("b")});
        QCOMPARE(kept["root"]["type"].get<std::string>(), std::string("pane"));
        QCOMPARE(kept["root"]["tabs"].size(), size_t(1));
        const Json none = layout.snapshot(QSet<QString>{});
        QCOMPARE(none["root"]["id"].get<std::string>(), layout.focusedPaneId().toStdString());
        QVERIFY(none["root"]["tabs"].empty());
    }

    void fromSnapshotRefuses_data()
    {
        QTest::addColumn<QByteArray>("snapshot");
        QTest::addColumn<QString>("message");
        QTest::newRow("root not an object")
            << QByteArray(R"({"focused":"p","root":[]})") << "Invalid workspace layout.";
        // The split rows break one rule at a time: the repeated pane id has distinct tabs, and the
        // repeated tab has distinct pane ids. A stored ratio of 0.9 is refused, whereas
        // resizeSplit pulls such a value into range.
        QTest::newRow("repeated pane id") << QByteArray(R"({"root":{"type":"split","axis":"vertical","ratio":0.5,
                 "first":{"type":"pane","id":"p","tabs":["a"]},"second":{"type":"pane","id":"p","tabs":["b"]}}})")
                                          << "Invalid workspace pane.";
        QTest::newRow("tab in two panes") << QByteArray(R"({"root":{"type":"split","axis":"vertical","ratio":0.5,
                 "first":{"type":"pane","id":"p","tabs":["a"]},"second":{"type":"pane","id":"q","tabs":["a"]}}})")
                                          << "Duplicate workspace tab.";
        QTest::newRow("unknown axis") << QByteArray(R"({"root":{"type":"split","axis":"diagonal","ratio":0.5,
                 "first":{"type":"pane","id":"p","tabs":["a"]},"second":{"type":"pane","id":"q","tabs":["b"]}}})")
                                      << "Invalid workspace split.";
        QTest::newRow("ratio out of range") << QByteArray(R"({"root":{"type":"split","axis":"vertical","ratio":0.9,
                 "first":{"type":"pane","id":"p","tabs":["a"]},"second":{"type":"pane","id":"q","tabs":["b"]}}})")
                                            << "Invalid workspace split ratio.";
    }
    void fromSnapshotRefuses()
    {
        QFETCH(QByteArray, snapshot);
        QFETCH(QString, message);
        try {
            WorkspaceLayoutController::fromSnapshot(decodeJson(snapshot), {{"a", "a"}, {"b", "b"}});
            // Without this line an accepted snapshot would pass unnoticed. The message is compared
            // as well, because the rows share one exception type.
            QFAIL("expected a format error");
        } catch (const WorkspaceFormatException& error) {
            QCOMPARE(QString::fromUtf8(error.what()), message);
        }
    }

    void fromSnapshotDepthLimit()
    {
        // A chain of 9 panes puts its last pane 8 levels below the root; 10 panes go 9 deep.
        QCOMPARE(WorkspaceLayoutController::fromSnapshot(Json{{"root", chain(9)}}, identity(9), 16)->paneCount(), 9);
        QVERIFY_THROWS_EXCEPTION(WorkspaceFormatException,
                                 WorkspaceLayoutController::fromSnapshot(Json{{"root", chain(10)}}, identity(10)));
    }

    void fromSnapshotMergesOversizedLayout()
    {
        int next = 0;
        // Twenty panes reach only five levels below the root in this shape, so the depth limit
        // does not refuse the tree first. The panes become one, and the tabs all survive.
        const Json root = balanced(20, next);
        auto layout = WorkspaceLayoutController::fromSnapshot(Json{{"root", root}}, identity(20));
        QCOMPARE(layout->paneCount(), 1);
        QCOMPARE(layout->tabIds().size(), 20);
        QCOMPARE(layout->tabIds().first(), QStringLiteral("t0"));
    }

    void fromSnapshotMapsAndSelects()
    {
        const Json snapshot{{"focused", "q"},
                            {"root", splitNode(paneNode("p", {"a"}), paneNode("q", {"b", "c"}, QStringLiteral("zz")))}};
        auto layout = WorkspaceLayoutController::fromSnapshot(snapshot, {{"b", "7"}, {"c", "8"}});
        // "a" is unmapped, so its pane and the split vanish; "zz" is unknown, so the first tab is selected.
        QCOMPARE(layout->paneCount(), 1);
        QCOMPARE(layout->focusedPane().tabs, (QStringList{QStringLiteral("7"), QStringLiteral("8")}));
        QCOMPARE(layout->focusedPane().selected, std::optional<QString>(QStringLiteral("7")));
        // The pane does not keep the snapshot's id q, and it is pane-1 although no other pane is
        // left. Ids taken from a snapshot therefore cannot be used to look up panes after loading.
        QCOMPARE(layout->focusedPane().id, QStringLiteral("pane-1"));
        auto empty = WorkspaceLayoutController::fromSnapshot(snapshot, {});
        QCOMPARE(empty->focusedPane().id, QStringLiteral("pane-0"));
        QVERIFY(empty->focusedPane().tabs.isEmpty());
    }
};

// The constructor of this static object runs at program start-up. The .moc include has to follow
// the class, because a Q_OBJECT class defined in a .cpp file gets its meta-object code from there.
static testing::RegisterDesktopTest<WorkspaceLayoutControllerTest> registerLayout;

} // namespace vantorel

#include "test_workspace_layout_controller.moc"
