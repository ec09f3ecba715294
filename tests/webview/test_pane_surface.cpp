/*
 * Tests the surface that lays out a window's split panes: the rect a tab's slot gets, where a
 * dragged tab lands, how dividers resize, and how content survives a move. Three tests drive a
 * bare surface of known size with a layout controller of their own, so expected coordinates can be
 * worked out by hand. The other three go through ShellFixture and the app's QML and find items by
 * object name; after a split or merge they call f.frame() before they look at the QML.
 */
#include "webview_test_registry.h"

#include "shell_fixture.h"
#include "support/qml/qml_harness.h"
#include "webview/workspace_pane_surface.h"
#include "webview/workspace_retained_tab.h"

#include <QAccessible>
#include <QQuickItem>
#include <QTest>

// Qt's build generates these functions in the global namespace, so they are declared outside
// vantorel. Declared inside it, they would name different symbols and the calls in initTestCase()
// would not link.
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Webview();
void qml_register_types_Vantorel_LiveMapSync();

namespace vantorel {

using testing::page;
using testing::ShellFixture;

namespace {

using Edge = std::optional<WorkspaceSplitEdge>;

/// A surface of 1006 by 600 in a window of its own, inside a holder that tests can clip or hide.
struct SurfaceInWindow
{
    testing::QmlHarness harness{QSize(1006, 600)};
    // Stays null when the QML fails to load or the object is not found, so tests check it before
    // use.
    WorkspacePaneSurface* surface = nullptr;

    SurfaceInWindow()
    {
        if (harness.loadInline("import QtQuick\nimport Vantorel.Webview\nItem {\n"
                               "  Item { objectName: \"holder\"; width: 1006; height: 600\n"
                               "    WorkspacePaneSurface { objectName: \"surface\"; width: 1006; height: 600 } }\n}"))
            surface = qobject_cast<WorkspacePaneSurface*>(harness.find(QStringLiteral("surface")));
    }
    QQuickItem* holder() const { return qobject_cast<QQuickItem*>(harness.find(QStringLiteral("holder"))); }
};

/// A workspace on "/fleet/" and "/jobs/" (tabs "0" and "1"), shown by the app's view.
bool showTwoTabs(ShellFixture& f, testing::QmlHarness& harness)
{
    WebviewShellConfig config;
    config.initialUrl = page("/fleet/");
    f.start(config);
    f.pageOf(QStringLiteral("0"))->reportLoaded(page("/fleet/"), QStringLiteral("Fleet"));
    f.shell->openTab(page("/jobs/"));
    f.pageOf(QStringLiteral("1"))->reportLoaded(page("/jobs/"), QStringLiteral("Jobs"));
    f.frame();
    // The QML gets a raw pointer to the shell. Callers declare the fixture before the harness, so
    // the harness is destroyed first and does not outlive the shell it shows.
    return harness.load(QUrl(QStringLiteral("qrc:/Vantorel/Webview/WebviewShell.qml")),
                        {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(f.shell.get())}});
}

QRectF slotRectOf(const WorkspacePaneSurface& surface, const QString& tabId)
{
    for (const WorkspaceSurfaceSlotRow& row : surface.slotRows()->rows())
        if (row.id == tabId)
            return row.rect;
    // An unknown tab gives an empty rect, which fails a comparison with a real slot.
    return {};
}

} // namespace

// Qt Test runs the private slots as test functions, initTestCase() once before the others.
// Q_OBJECT in a .cpp file also needs the .moc include at the end, or the meta-object is undefined
// at link time.
class PaneSurfaceTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Webview();
        qml_register_types_Vantorel_LiveMapSync();
    }

    // Follows tab "3" from shown to hidden to removed and back. Hiding must leave its rect alone,
    // while removal from the surface's tab ids discards it.
    void hiddenSlotsKeepTheirLastRect()
    {
        SurfaceInWindow w;
        QVERIFY(w.surface);
        WorkspaceLayoutController layout({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
        w.surface->setController(&layout);
        w.surface->setTabIds({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
        const QRectF whole(0, 0, 1006, 600);
        QCOMPARE(slotRectOf(*w.surface, QStringLiteral("3")), whole);
        // Never shown: laid out over the whole surface.
        QCOMPARE(slotRectOf(*w.surface, QStringLiteral("1")), whole);

        QVERIFY(layout.splitTab(QStringLiteral("3"), WorkspaceSplitEdge::Right, layout.focusedPaneId()));
        const QRectF right = slotRectOf(*w.surface, QStringLiteral("3"));
        // The bounds tell the right half of 1006 from the whole: the half starts near 503 and is
        // about 503 wide, while the whole starts at 0 and is 1006 wide.
        QVERIFY(right.left() > 400 && right.width() < 600);
        // Tab "4" joins the pane of "3" and becomes its shown tab, which hides "3" without
        // removing it. The new tab goes into both the layout and the surface's id list.
        layout.addTab(QStringLiteral("4"), std::nullopt, layout.paneForTab(QStringLiteral("3"))->id);
        w.surface->setTabIds({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
        const auto slot = [&](const QString& id) {
            for (const WorkspaceSurfaceSlotRow& row : w.surface->slotRows()->rows())
                if (row.id == id)
                    return row;
            return WorkspaceSurfaceSlotRow{};
        };
        QVERIFY(!slot(QStringLiteral("3")).shown);
        QCOMPARE(slot(QStringLiteral("3")).rect, right);

        // Out of the window's tabs it forgets; back in, it starts again at the whole surface.
        w.surface->setTabIds({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4")});
        // The layout holds "3" throughout. Only the surface's id list changes, so the reset to the
        // whole rect comes from what the surface itself remembers.
        w.surface->setTabIds({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
        QCOMPARE(slot(QStringLiteral("3")).rect, whole);
    }

    void dropsTakeTheTargetUnderTheScenePosition()
    {
        SurfaceInWindow w;
        QVERIFY(w.surface);
        WorkspaceLayoutController layout({QStringLiteral("1")});
        w.surface->setController(&layout);
        w.surface->setTabIds({QStringLiteral("1")});
        // Used as a log here: the first field holds the tab and pane ids joined by '>', so one
        // comparison checks both names and the edge.
        QList<WorkspaceDropTarget> drops;
        // The callback accepts whatever reaches it, so a false from dropAt() below is the
        // surface's own refusal.
        w.surface->setOnDropTab([&](const QString& tab, const QString& pane, Edge edge) {
            drops.append({tab + QLatin1Char('>') + pane, edge});
            return true;
        });
        const QString pane = layout.focusedPaneId();
        QVERIFY(w.surface->previewAt(QStringLiteral("1"), QPointF(20, 300)));
        QVERIFY(w.surface->previewShown());
        QCOMPARE(w.surface->previewLabel(), QStringLiteral("Split left"));
        // The left half of 1006 is 503 wide. The preview is inset by 6 on each side, which gives
        // 491 by 588 at (6, 6).
        QCOMPARE(w.surface->previewRect(), QRectF(6, 6, 503 - 12, 600 - 12));
        // An empty tab id has nothing to preview, and it also takes down the preview already
        // shown.
        QVERIFY(!w.surface->previewAt(QString(), QPointF(20, 300)));
        QVERIFY(!w.surface->previewShown());
        // x 500 is near the middle of 1006, so the drop joins the pane and is logged with no edge,
        // unlike x 20, which asked for a split.
        QVERIFY(w.surface->previewAt(QStringLiteral("1"), QPointF(500, 300)));
        QVERIFY(w.surface->dropAt(QStringLiteral("1"), QPointF(500, 300)));
        QVERIFY(!w.surface->previewShown());
        // Infinity and x 1100, beyond the width of 1006, hit no pane. The single entry in drops
        // shows that neither reached the callback.
        QVERIFY(!w.surface->dropAt(QStringLiteral("1"), QPointF(qInf(), 300)));
        QVERIFY(!w.surface->dropAt(QStringLiteral("1"), QPointF(1100, 300)));
        QCOMPARE(drops, (QList<WorkspaceDropTarget>{{QStringLiteral("1>") + pane, std::nullopt}}));

        // A hidden or clipped-away surface takes nothing.
        w.holder()->setClip(true);
        // The surface is still 1006 wide, but its parent now cuts it off at 300: x 500 is no
        // longer visible and x 200 is. Hit testing therefore has to take ancestors into account.
        w.holder()->setWidth(300);
        QVERIFY(!w.surface->dropAt(QStringLiteral("1"), QPointF(500, 300)));
        QVERIFY(w.surface->dropAt(QStringLiteral("1"), QPointF(200, 300)));
        w.holder()->setOpacity(0);
        QVERIFY(!w.surface->dropAt(QStringLiteral("1"), QPointF(200, 300)));
        // Opacity is restored so that the last refusal can only come from visibility.
        w.holder()->setOpacity(1);
        w.holder()->setVisible(false);
        QVERIFY(!w.surface->dropAt(QStringLiteral("1"), QPointF(200, 300)));
        QCOMPARE(drops.size(), 2);
    }

    // No tab ids are set here, because dividers follow from the layout's split alone.
    void dividersResizeThroughTheLayout()
    {
        SurfaceInWindow w;
        QVERIFY(w.surface);
        WorkspaceLayoutController layout({QStringLiteral("1"), QStringLiteral("2")});
        w.surface->setController(&layout);
        QVERIFY(layout.splitTab(QStringLiteral("2"), WorkspaceSplitEdge::Right, layout.focusedPaneId()));
        QCOMPARE(w.surface->lastGeometry().dividers.size(), 1);
        const WorkspaceDivider divider = w.surface->lastGeometry().dividers.first();
        const QString split = divider.splitId;
        QCOMPARE(w.surface->dividers()->rows().first().accessibleName, QStringLiteral("Resize panes horizontally"));
        QCOMPARE(w.surface->dividers()->rows().first().accessibleValue, QStringLiteral("50 percent"));

        // Dragged far left: the stored ratio is clamped, the panes keep their minimum width.
        w.surface->dragDivider(split, QPointF(5, 300));
        const WorkspaceGeometry squeezed = w.surface->lastGeometry();
        QVERIFY(squeezed.paneRects.first().second.width() >= WorkspaceLayoutController::minimumPaneWidth);
        // A pointer at x 5 of 1006 asks for a ratio below 0.01, and the layout stores 0.15
        // instead. The pane width is checked separately, against a limit in pixels.
        QCOMPARE(layout.snapshot()["root"]["ratio"].get<double>(), 0.15);

        w.surface->setDividerRatio(split, 0.5);
        QCOMPARE(w.surface->lastGeometry().dividers.first().ratio, 0.5);
        // An arrow key along the split's axis moves the ratio by 0.02, from 0.5 to 0.52. Up runs
        // across that axis, so it is not handled and the ratio stays.
        QVERIFY(w.surface->dividerKey(split, Qt::Key_Right));
        QCOMPARE(w.surface->lastGeometry().dividers.first().ratio, 0.52);
        QVERIFY(!w.surface->dividerKey(split, Qt::Key_Up));
        QCOMPARE(w.surface->lastGeometry().dividers.first().ratio, 0.52);
        // A step is larger than a key press: 0.05, so one step down takes 0.52 to 0.47.
        w.surface->stepDivider(split, -1);
        QCOMPARE(w.surface->dividers()->rows().first().accessibleValue, QStringLiteral("47 percent"));
    }

    // A reader hears the divider as a slider: its value in percent, and its steps move it.
    void theDividerReadsOutItsRatio()
    {
        ShellFixture f;
        testing::QmlHarness harness(QSize(1200, 800));
        QVERIFY(showTwoTabs(f, harness));
        QVERIFY(f.shell->splitTab(QStringLiteral("1"), WorkspaceSplitEdge::Right));
        f.frame();
        auto* surface = qobject_cast<WorkspacePaneSurface*>(harness.find(QStringLiteral("workspaceContent")));
        QVERIFY(surface && surface->dividers()->rowCount() == 1);
        auto* handle = qobject_cast<QQuickItem*>(
            harness.find(QStringLiteral("workspace-divider-") + surface->dividers()->rows().first().id));
        QVERIFY(handle);
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(handle);
        // Either interface may be null when an item does not offer it, so both are checked before
        // use.
        QVERIFY(reader && reader->valueInterface() && reader->actionInterface());
        QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Resize panes horizontally"));
        QCOMPARE(reader->valueInterface()->currentValue().toInt(), 50);
        // The minimum matches the ratio of 0.15 that a divider dragged far left is clamped to; the
        // maximum mirrors it.
        QCOMPARE(reader->valueInterface()->minimumValue().toInt(), 15);
        QCOMPARE(reader->valueInterface()->maximumValue().toInt(), 85);
        reader->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
        QCOMPARE(surface->lastGeometry().dividers.first().ratio, 0.55);
        QCOMPARE(reader->valueInterface()->currentValue().toInt(), 55);
        reader->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
        reader->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
        QCOMPARE(reader->valueInterface()->currentValue().toInt(), 45);
    }

    void theShellDrawsEveryPane()
    {
        ShellFixture f;
        testing::QmlHarness harness(QSize(1200, 800));
        QVERIFY(showTwoTabs(f, harness));
        auto* surface = qobject_cast<WorkspacePaneSurface*>(harness.find(QStringLiteral("workspaceContent")));
        QVERIFY(surface);
        QCOMPARE(surface->paneCount(), 1);
        QVERIFY(!harness.find(QStringLiteral("workspace-focus-") + f.shell->paneIds(0).first())
                     ->property("visible")
                     .toBool());

        QVERIFY(f.shell->splitTab(QStringLiteral("1"), WorkspaceSplitEdge::Right));
        f.frame();
        QCOMPARE(surface->paneCount(), 2);
        const QStringList panes = f.shell->paneIds(0);
        for (const QString& pane : panes) {
            QVERIFY(harness.find(QStringLiteral("workspace-header-") + pane)->property("visible").toBool());
            QVERIFY(harness.find(QStringLiteral("workspace-focus-") + pane)->property("visible").toBool());
        }
        QCOMPARE(surface->dividers()->rowCount(), 1);
        QVERIFY(harness.find(QStringLiteral("workspace-divider-") + surface->dividers()->rows().first().id));
        // Both tabs are shown, each in its own pane; the window's own strip gives way to the headers.
        auto* left = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("workspace-tab-0")));
        auto* right = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("workspace-tab-1")));
        QVERIFY(left && right && left->isVisible() && right->isVisible());
        QVERIFY(left->x() + left->width() <= right->x());
        // Tab content starts below its pane's header, so y equals the header height and not 0.
        QCOMPARE(left->y(), WorkspacePaneSurface::defaultHeaderHeight);
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("workspace-split-panes"));
        // The title bar names the selected tab once: in the pane summary, not again in its middle.
        auto* title = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("workspaceTitle")));
        auto* summary = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("workspace-pane-summary")));
        QVERIFY(title && summary);
        QVERIFY(!title->isVisible());
        QVERIFY(summary->isVisible());
        QVERIFY(summary->property("text").toString().startsWith(QStringLiteral("2 panes · ")));

        // A tab dragged over the right third of the left pane previews a split there.
        const QPointF over = surface->mapToScene(QPointF(left->x() + left->width() * 0.9, left->y() + 200));
        // previewAt() takes scene positions, hence mapToScene(): in the app's view the surface
        // need not start at the window's origin. At 0.9 of the left pane's width the point lies
        // past two thirds, which means a split on the right.
        QVERIFY(surface->previewAt(QStringLiteral("1"), over));
        QVERIFY(harness.waitForFrame());
        QCOMPARE(harness.find(QStringLiteral("workspace-drop-preview-label"))->property("text").toString(),
                 QStringLiteral("Split right"));
        QVERIFY(harness.find(QStringLiteral("workspace-drop-preview"))->property("visible").toBool());
        harness.saveScreenshot(QStringLiteral("workspace-drop-preview"));
        QVERIFY(surface->dropAt(QStringLiteral("1"), surface->mapToScene(QPointF(left->x() + 200, left->y() + 200))));
        // The drop lands away from the edges, so tab "1" joins the left pane. Its old pane is then
        // empty and goes away, leaving one pane with "1" selected.
        QCOMPARE(f.shell->paneIds(0).size(), 1);
        QCOMPARE(f.shell->selectedTabId(), std::optional<QString>(QStringLiteral("1")));
        QVERIFY(harness.waitForFrame());
        QVERIFY(title->isVisible());
        QVERIFY(!summary->isVisible());
    }

    // The slot item itself has to survive: the same pointer must come back after the split, and
    // the content must keep its parent while shown, moved and hidden.
    void aTabsContentStaysWhenItMovesBetweenPanes()
    {
        ShellFixture f;
        testing::QmlHarness harness(QSize(1200, 800));
        QVERIFY(showTwoTabs(f, harness));
        auto* slot = qobject_cast<WorkspaceRetainedTab*>(harness.find(QStringLiteral("workspace-tab-1")));
        QVERIFY(slot);
        // The fake pages have no view: give the slot content of its own, as a tab builder would.
        QQuickItem content;
        content.setObjectName(QStringLiteral("tab-1-content"));
        slot->setContent(&content);
        QCOMPARE(content.parentItem(), slot);
        QVERIFY(f.shell->splitTab(QStringLiteral("1"), WorkspaceSplitEdge::Bottom));
        f.frame();
        QCOMPARE(harness.find(QStringLiteral("workspace-tab-1")), slot);
        QCOMPARE(content.parentItem(), slot);
        QCOMPARE(content.size(), slot->size());
        // Selecting "0" before the merge settles which tab the merged pane shows, so "1" is the
        // one hidden.
        f.shell->selectTab(QStringLiteral("0"));
        f.shell->mergePanes();
        f.frame();
        // Hidden now, still parented, still laid out at its last rect.
        QVERIFY(!slot->isVisible());
        QCOMPARE(content.parentItem(), slot);
        QVERIFY(content.width() > 0);
        // The content lives on the stack and is destroyed before the harness, so the slot has to
        // let go of it first.
        slot->setContent(nullptr);
        QCOMPARE(content.parentItem(), nullptr);
    }
};

static testing::RegisterWebviewTest<PaneSurfaceTest> registerPaneSurface;

} // namespace vantorel

#include "test_pane_surface.moc"
