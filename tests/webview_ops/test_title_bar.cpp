/*
 * Drives a workspace shell through an OpsFixture and checks what its tab bars, pane list and title
 * bar report after tabs are opened, split, dragged, closed or reconfigured. Each test builds its
 * own fixture, calls start() on it and then acts on the shell, so no workspace state passes from
 * one test to the next. Results are read at three levels: plain descriptions returned by the
 * shell, bar and list objects attached with setShell(), and real QML views loaded in a harness and
 * found by object name. Spies on change and reset signals check that attached objects update in
 * place.
 */
#include "ops_fixture.h"
#include "ops_test_registry.h"

#include "support/qml/qml_harness.h"
#include "webview/workspace_pane_bar.h"
#include "webview/workspace_pane_list.h"
#include "webview/workspace_title_bar.h"

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

// These registration functions live in the global namespace, so they are declared before namespace
// vantorel opens; declared inside it they would name different functions and fail to link.
// initTestCase() calls them.
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Webview();
void qml_register_types_Vantorel_LiveMapSync();

namespace vantorel {

using testing::at;
using testing::OpsFixture;

namespace {

// Tabs 0..3 in the one pane of the main window, tab 3 selected.
void openFour(OpsFixture& f)
{
    // Needs f.start() first, which supplies tab 0; the three opens here then become tabs 1, 2 and
    // 3, titled A, B and C. Tests rely on these numbers, for example tab 2 being the one titled B.
    f.openLoaded(QStringLiteral("/a/"), QStringLiteral("A"));
    f.openLoaded(QStringLiteral("/b/"), QStringLiteral("B"));
    f.openLoaded(QStringLiteral("/c/"), QStringLiteral("C"));
}

// Reads the tab order straight from the layout of window 0, so it can serve as the reference for
// what the bars show. It follows the focus: after a split of tab 3 it returns just that tab, not
// the three left behind.
QStringList focusedTabs(OpsFixture& f)
{
    return f.shell->layout(0).focusedPane().tabs;
}

/// Whether the view shows the item named `key` (itself and every item above it visible).
bool shows(const testing::QmlHarness& harness, const QString& key)
{
    // A missing item counts as not shown, so a negative check passes both for an item that was
    // never created and for one that exists but is hidden.
    const QObject* item = harness.find(key);
    return item && item->property("visible").toBool();
}

// A ready page header with its navigation and notification buttons.
DesktopWebChromeState pageHeader()
{
    // The notification count, the assistant and the account fields are left at their defaults; a
    // test that needs those buttons sets them on its own copy before handing the header to the
    // shell.
    DesktopWebChromeState header;
    header.ready = true;
    header.navigation = true;
    header.notifications = true;
    header.documentId = QStringLiteral("doc-1");
    return header;
}

// Sends a real mouse press and release through the window instead of calling a handler, so the
// item must be laid out and reachable at its centre. Callers wait for a frame after loading a view
// for that reason.
void click(testing::QmlHarness& harness, const QString& key)
{
    auto* item = qobject_cast<QQuickItem*>(harness.find(key));
    QVERIFY2(item, qPrintable(key));
    // The click takes window coordinates while the item knows its own, so the centre is mapped
    // through the scene. An item 40 by 20 placed at scene position 100,10 is clicked at 120,20.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre.toPoint());
}

} // namespace

// The slots run as Qt Test functions. One whose name has a partner ending in _data runs once for
// each row of that partner, and the names and types given to QFETCH must match the columns added
// there. Q_OBJECT in a source file also needs the moc include at the end.
class TitleBarAndTabBarsTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots, so the QML modules are registered before a
    // harness loads a view that imports them.
    void initTestCase()
    {
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Webview();
        qml_register_types_Vantorel_LiveMapSync();
    }

    // The insertion index counts gaps in the order before the drag, with the dragged tab still in
    // place. From 0 1 2 3, dropping tab 1 at index 3 means the gap between 2 and 3; taking the tab
    // out shifts that gap to position 2, which gives 0 2 1 3. Index 4 is the gap after the last
    // tab, one past the highest position.
    void droppingOnATabBarCountsTheTabsOwnSlot_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<int>("insertionIndex");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("second tab between the third and fourth: third") << "1" << 3 << QStringList{"0", "2", "1", "3"};
        QTest::newRow("second tab to the front") << "1" << 0 << QStringList{"1", "0", "2", "3"};
        QTest::newRow("second tab past the end") << "1" << 4 << QStringList{"0", "2", "3", "1"};
        QTest::newRow("onto its own slot: unchanged") << "1" << 1 << QStringList{"0", "1", "2", "3"};
        QTest::newRow("last tab to the front") << "3" << 0 << QStringList{"3", "0", "1", "2"};
    }
    void droppingOnATabBarCountsTheTabsOwnSlot()
    {
        QFETCH(QString, dragged);
        QFETCH(int, insertionIndex);
        QFETCH(QStringList, order);
        OpsFixture f;
        f.start();
        openFour(f);
        // The drag is announced first so that the later check means something: the shell holds the
        // dragged id until the drop clears it.
        f.shell->tabDragStarted(dragged);
        QCOMPARE(f.shell->draggingTabId(), std::optional<QString>(dragged));
        QVERIFY(f.shell->dropOnTabBar(0, f.shell->focusedPaneId(0), dragged, insertionIndex));
        QCOMPARE(focusedTabs(f), order);
        // Tab 3 is selected after openFour(), so in the rows that drag tab 1 this shows that the
        // drop itself moves the selection to the dropped tab.
        QCOMPARE(f.selected(), dragged);
        QVERIFY(!f.shell->draggingTabId());
    }

    // A drop needs a known tab, a known pane and a known window. The three calls break one of
    // these at a time and keep the other two valid, so each refusal has a single cause, and the
    // order afterwards must be untouched.
    void dropsThatAreRefused()
    {
        OpsFixture f;
        f.start();
        openFour(f);
        const QString pane = f.shell->focusedPaneId(0);
        QVERIFY(!f.shell->dropOnTabBar(0, pane, QStringLiteral("404"), 0));
        QVERIFY(!f.shell->dropOnTabBar(0, QStringLiteral("pane-404"), QStringLiteral("1"), 0));
        QVERIFY(!f.shell->dropOnTabBar(3, pane, QStringLiteral("1"), 0));
        QCOMPARE(focusedTabs(f), (QStringList{"0", "1", "2", "3"}));
        // The third argument asks for a bar with controls only. Such a bar takes no drops, while
        // the same pane described with its tabs does.
        QCOMPARE(f.shell->describePaneBar(0, pane, true).value().acceptsDrops, false);
        QCOMPARE(f.shell->describePaneBar(0, pane).value().acceptsDrops, true);
    }

    void whatATabBarOffers_data()
    {
        QTest::addColumn<bool>("twoPanes");
        QTest::addColumn<bool>("controlsOnly");
        QTest::addColumn<bool>("paneHeader");
        QTest::addColumn<bool>("otherPane");
        QTest::addColumn<bool>("merge");
        QTest::addColumn<bool>("controls");
        QTest::addColumn<int>("tabs");
        // Four tabs in one pane leave nowhere to move a tab and nothing to merge. Splitting off
        // tab 3 leaves 0, 1 and 2 in the first pane, hence three tabs in its header. The
        // controls-only bar lists no tabs but still offers moving and merging, because these
        // depend on the number of panes.
        QTest::newRow("one pane, integrated") << false << false << false << false << false << true << 4;
        QTest::newRow("two panes, pane header") << true << false << true << true << true << false << 3;
        QTest::newRow("two panes, controls only") << true << true << false << true << true << true << 0;
    }
    void whatATabBarOffers()
    {
        QFETCH(bool, twoPanes);
        QFETCH(bool, controlsOnly);
        QFETCH(bool, paneHeader);
        QFETCH(bool, otherPane);
        QFETCH(bool, merge);
        QFETCH(bool, controls);
        QFETCH(int, tabs);
        OpsFixture f;
        f.start();
        openFour(f);
        // The split has to come before paneIds() is read, so that first() names the pane that kept
        // tabs 0 to 2 and not the new one on the right.
        if (twoPanes)
            QVERIFY(f.shell->splitTab(QStringLiteral("3"), WorkspaceSplitEdge::Right));
        const QString pane = f.shell->paneIds(0).first();
        // The fourth argument is passed as the opposite of the fifth, so a bar is described either
        // as a pane header or in the other form, never as both. value() also requires that the
        // shell knows this window and pane.
        const PaneBarDescription bar = f.shell->describePaneBar(0, pane, controlsOnly, !paneHeader, paneHeader).value();
        QCOMPARE(bar.canMoveToOtherPane, otherPane);
        QCOMPARE(bar.canMergePanes, merge);
        QCOMPARE(bar.showWorkspaceControls, controls);
        QCOMPARE(bar.canMoveToNewWindow, false);
        QCOMPARE(bar.tabs.size(), tabs);
        // A controls-only bar has its own key ending, which keeps it distinct from the bar that
        // lists the same pane's tabs.
        QCOMPARE(bar.key.endsWith(QLatin1String("-controls")), controlsOnly);
    }

    void tabSummariesOfNativeAndEndedTabs()
    {
        OpsFixture f;
        WebviewShellConfig config;
        // The builder returns no view object, yet setting it is enough for the shell to offer and
        // open a map tab. These tests look at the tab's description, not at its content.
        config.builders.liveMap = [] { return nullptr; };
        f.start(config);
        f.shell->openNativeMapTab();
        const QString map = f.selected();
        // The map tab is already selected when the theme changes, and the bar is described
        // afterwards, since a description is a snapshot that does not follow later changes.
        f.shell->setTheme(QStringLiteral("light"));
        const PaneBarDescription bar = f.shell->describePaneBar(0, f.shell->focusedPaneId(0)).value();
        QCOMPARE(bar.tabs.size(), 2);
        const WorkspaceTabRow& mapTab = bar.tabs.at(1);
        QCOMPARE(mapTab.id, map);
        QCOMPARE(mapTab.icon, QStringLiteral("map_outlined"));
        QCOMPARE(mapTab.isWebTab, false);
        QCOMPARE(bar.tabs.at(0).icon, QString());
        // A native tab in the light theme has a light bar, so its text is black.
        QCOMPARE(bar.backgroundColour, QStringLiteral("#fff4f6f8"));
        QCOMPARE(bar.foregroundColour, QStringLiteral("#ff000000"));
    }

    // Splitting tab 2 focuses the new pane that holds it, and the summary names the selected tab
    // there: two panes and the title B give "2 panes · B". Merging through the title bar's action
    // returns the count to 1.
    void titleBarWithPanesShowsASummary()
    {
        OpsFixture f;
        f.start();
        openFour(f);
        QCOMPARE(f.shell->describeTitleBar(0).value().paneCount, 1);
        QVERIFY(f.shell->splitTab(QStringLiteral("2"), WorkspaceSplitEdge::Right));
        QCOMPARE(f.shell->describeTitleBar(0).value().summary, QStringLiteral("2 panes · B"));
        f.shell->titleBarAction(0, QStringLiteral("mergePanes"));
        QCOMPARE(f.shell->describeTitleBar(0).value().paneCount, 1);
    }

    // Both rows run the same steps. A shortcut appears when its callback or builder was
    // configured, and the actions behind absent shortcuts must be harmless.
    void titleBarShortcutsFollowTheirInputs_data()
    {
        QTest::addColumn<bool>("given");
        QTest::newRow("home and builders given") << true;
        QTest::newRow("none given") << false;
    }
    void titleBarShortcutsFollowTheirInputs()
    {
        QFETCH(bool, given);
        OpsFixture f;
        WebviewShellConfig config;
        int homes = 0;
        if (given) {
            config.screens.onHome = [&] { ++homes; };
            config.builders.liveMap = [] { return nullptr; };
            config.builders.areas[QStringLiteral("maintenance")] = [](const Json&) -> QObject* { return nullptr; };
            config.builders.areas[QStringLiteral("assetControl")] = [](const Json&) -> QObject* { return nullptr; };
        }
        f.start(config);
        // Taken before the actions below run, so the shortcuts are checked against the
        // configuration alone and not against the map tab that is opened later.
        const TitleBarDescription bar = f.shell->describeTitleBar(0).value();
        for (const bool shown :
             {bar.homeDivider, bar.appHome, bar.openMap, bar.offersArea(QStringLiteral("assetControl")),
              bar.offersArea(QStringLiteral("maintenance"))})
            QCOMPARE(shown, given);
        QCOMPARE(bar.returnTabs, false);
        const int tabsBefore = f.shell->openTabCount();
        f.shell->titleBarAction(0, QStringLiteral("map"));
        f.shell->titleBarAction(0, QStringLiteral("home"));
        // With a map builder the "map" action adds one tab, so the count goes from n to n + 1.
        // Without it the action changes nothing, and "home" likewise has no callback to run.
        QCOMPARE(f.shell->openTabCount(), tabsBefore + (given ? 1 : 0));
        QCOMPARE(homes, given ? 1 : 0);
    }

    // The two flags are separate outcomes, not opposites: the ended tab is neither a page with
    // live controls nor a native tab, so both must be false there.
    void controlsBesideTheSelectedTab_data()
    {
        QTest::addColumn<QString>("selectedKind");
        QTest::addColumn<bool>("native");
        QTest::addColumn<bool>("web");
        QTest::newRow("a web tab: the page's controls") << "web" << false << true;
        QTest::newRow("a native tab: the profile button") << "native" << true << false;
        QTest::newRow("a tab of an ended session: neither") << "ended" << false << false;
    }
    void controlsBesideTheSelectedTab()
    {
        QFETCH(QString, selectedKind);
        QFETCH(bool, native);
        QFETCH(bool, web);
        OpsFixture f;
        WebviewShellConfig config;
        config.builders.liveMap = [] { return nullptr; };
        f.start(config);
        // The "web" row matches neither branch and keeps the tab that start() opened.
        if (selectedKind == QLatin1String("native")) {
            f.shell->openNativeMapTab();
        } else if (selectedKind == QLatin1String("ended")) {
            const auto profile =
                WebSessionProfile::isolated(QStringLiteral("isolated-0e1d2c3b-4a59-4687-9a8b-7c6d5e4f3a2b"), 12,
                                            QStringLiteral("Kim"), QStringLiteral("kim@example.test"), 0xFF3949AB);
            WebviewShellState::MakeTabOptions options;
            options.targetUrl = at(QStringLiteral("/x/"));
            options.profile = profile;
            options.offerNative = false;
            const auto t = f.shell->makeTab(options);
            // The tab is added inside setState() so that the shell treats it as a change of the
            // workspace. It must be in place before endSession(), which then finds a tab using
            // this profile to end.
            f.shell->setState([&] { f.shell->addTab(t); });
            f.shell->endSession(profile, QStringLiteral("This user account has been deleted."));
        }
        const TitleBarDescription bar = f.shell->describeTitleBar(0).value();
        QCOMPARE(bar.nativeControls, native);
        QCOMPARE(bar.webControls, web);
    }

    void assistantPanelLiveResize()
    {
        // Declared before the fixture because the save callback holds a reference to it; locals
        // are destroyed in reverse order, so the list outlives the shell that may call back.
        QList<double> saved;
        OpsFixture f;
        // Must be set before start(), like the rest of the fixture's inputs here. Each call
        // appends, so the list shows how often a width was saved as well as which one.
        f.services.saveAssistantPreferences = [&](bool, double width) { saved.append(width); };
        f.start();
        const int revision = f.shell->workspaceRevision();
        // Dragging the panel edge calls this repeatedly, so it must neither raise the workspace
        // revision nor save. The width is still normalised: 430.3 becomes 430, and 2000 is held to
        // the upper limit of 1100.
        f.shell->setAiSidebarWidth(430.3);
        QCOMPARE(f.shell->workspaceRevision(), revision);
        QCOMPARE(f.shell->aiSidebarWidth(), 430.0);
        f.shell->setAiSidebarWidth(2000);
        QCOMPARE(f.shell->aiSidebarWidth(), 1100.0);
        QVERIFY(saved.isEmpty());
        // Unlike a live change, a reset is a finished choice and is saved at once. The list was
        // empty just before, so exactly one entry of 430 shows that neither earlier call was
        // written late.
        f.shell->resetAiSidebarWidth();
        QCOMPARE(f.shell->aiSidebarWidth(), 430.0);
        QCOMPARE(saved, QList<double>{430.0});
    }

    void paneTabBarViewWithoutWarnings()
    {
        OpsFixture f;
        f.start();
        openFour(f);
        QVERIFY(f.shell->splitTab(QStringLiteral("3"), WorkspaceSplitEdge::Right));
        const QString left = f.shell->paneIds(0).first();
        testing::QmlHarness harness(QSize(900, 60));
        // The bar is loaded with the shell and the left pane's id as properties. That pane holds
        // tabs 0, 1 and 2, so the item for tab 3 must not exist at all, and the workspace controls
        // stay hidden in a pane header.
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.Webview\nWebviewTabsBar { paneHeader: true }",
                                   {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(f.shell.get())},
                                    {QStringLiteral("paneId"), left}}));
        QVERIFY(harness.find(QStringLiteral("webview-tab-0")));
        QVERIFY(harness.find(QStringLiteral("webview-tab-2")));
        QVERIFY(!harness.find(QStringLiteral("webview-tab-3")));
        QCOMPARE(harness.find(QStringLiteral("workspace-controls"))->property("visible").toBool(), false);
        // The bar follows the workspace: a tab moved into the pane shows up in it.
        QVERIFY(f.shell->dropOnTabBar(0, left, QStringLiteral("3"), 0));
        // The drop changes the workspace immediately, but the view gets a frame to build the item
        // for the new tab before it is looked up.
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.find(QStringLiteral("webview-tab-3")));
    }

    // Checks the bar object without a view, through its whole life: no pane, a pane, changes to
    // that pane, and finally no shell.
    void thePaneBarFollowsTheWorkspace()
    {
        OpsFixture f;
        f.start();
        openFour(f);
        WorkspacePaneBar bar;
        bar.setShell(f.shell.get());
        // With a shell but no pane yet, the bar has a fixed key and refuses drops, because there
        // is no pane to drop on.
        QCOMPARE(bar.key(), QStringLiteral("workspace-strip"));
        QVERIFY(!bar.acceptsDrops());
        bar.setPaneId(f.shell->focusedPaneId(0));
        // Reads the rows afresh at each call, so the same lambda can be compared before and after
        // a change. It must not be called once the shell is gone, where the test uses rowCount()
        // instead.
        const auto ids = [&] {
            QStringList list;
            for (const WorkspaceTabRow& row : bar.tabs()->rows())
                list.append(row.id);
            return list;
        };
        QCOMPARE(ids(), focusedTabs(f));
        QCOMPARE(bar.selectedId(), *f.shell->selectedTabId());
        QVERIFY(bar.acceptsDrops());
        // The spies start after the bar is filled, so the signals from setShell() and setPaneId()
        // are not counted and the totals below belong to the steps that follow.
        QSignalSpy barChanges(&bar, &WorkspacePaneBar::barChanged);
        QSignalSpy resets(bar.tabs(), &QAbstractItemModel::modelReset);

        // A page's new title changes its row, not the bar.
        const QString first = focusedTabs(f).at(1);
        f.pageOf(first)->reportLoaded(at(QStringLiteral("/a/")), QStringLiteral("A again"));
        // The new title reaches the rows after a frame has passed, so the frame is run before the
        // row is read.
        f.frame();
        QCOMPARE(bar.tabs()->rows().at(1).title, QStringLiteral("A again"));
        QCOMPARE(barChanges.size(), 0);

        f.shell->selectTab(first);
        QCOMPARE(bar.selectedId(), first);
        // Exactly one signal for one selection change. The title update before it contributed
        // none, which keeps the two kinds of change apart.
        QCOMPARE(barChanges.size(), 1);

        f.shell->closeTabNow(first);
        QCOMPARE(ids(), focusedTabs(f));
        QVERIFY(!ids().contains(first));
        QVERIFY(bar.canReopenClosedTab());
        // Closing a tab removes its row without resetting the model. A reset would make an
        // attached view discard and rebuild all its delegates.
        QCOMPARE(resets.size(), 0);

        // Once its workspace is gone the bar shows nothing.
        f.shell.reset();
        // Changing the pane id makes the bar look up its pane again after the shell was destroyed,
        // so this also shows that it does not go on using the old pointer.
        bar.setPaneId(QStringLiteral("elsewhere"));
        QCOMPARE(bar.tabs()->rowCount(), 0);
        QVERIFY(!bar.showWorkspaceControls());
    }

    // The workspace's own tab list is the focused pane's, updated in place as views need.
    void theWorkspaceTabListFollowsTheFocusedPane()
    {
        OpsFixture f;
        f.start();
        openFour(f);
        // Fetched through the property system, the way a QML view reads it, and then compared with
        // the C++ accessor: both must give the same model object.
        auto* tabs = qobject_cast<QAbstractItemModel*>(f.shell->property("tabs").value<QObject*>());
        QCOMPARE(tabs, f.shell->tabList());
        const auto ids = [&] {
            QStringList list;
            for (const WorkspaceTabRow& row : f.shell->tabList()->rows())
                list.append(row.id);
            return list;
        };
        QCOMPARE(ids(), (QStringList{"0", "1", "2", "3"}));
        QSignalSpy resets(tabs, &QAbstractItemModel::modelReset);
        QSignalSpy changes(tabs, &QAbstractItemModel::dataChanged);

        QVERIFY(f.shell->splitTab(QStringLiteral("3"), WorkspaceSplitEdge::Right));
        QCOMPARE(ids(), focusedTabs(f));
        // The split moves the focus to the new pane, so the list now holds tab 3 alone. Focusing
        // the left pane swaps in 0, 1 and 2. Both swaps count towards the check that no reset was
        // sent.
        QCOMPARE(ids(), QStringList{"3"});
        const QString left = f.shell->paneIds(0).first();
        f.shell->focusPane(0, left);
        QCOMPARE(ids(), (QStringList{"0", "1", "2"}));

        f.pageOf(QStringLiteral("1"))->reportLoaded(at(QStringLiteral("/a/")), QStringLiteral("A again"));
        f.frame();
        QCOMPARE(f.shell->tabList()->rows().at(1).title, QStringLiteral("A again"));
        QVERIFY(changes.size() > 0);
        // The role number is looked up by name, as a delegate would refer to it, so the test does
        // not depend on how the roles are numbered.
        const int titleRole = tabs->roleNames().key("title");
        QCOMPARE(tabs->data(tabs->index(1, 0), titleRole).toString(), QStringLiteral("A again"));

        f.shell->closeTabNow(QStringLiteral("2"));
        QCOMPARE(ids(), (QStringList{"0", "1"}));
        QCOMPARE(resets.size(), 0);
    }

    void thePaneListFollowsTheWindowsPanes()
    {
        OpsFixture f;
        f.start();
        openFour(f);
        WorkspacePaneList list;
        // A list without a shell must be empty and not fail, since a view may create it before its
        // shell is set.
        QVERIFY(list.panes()->rows().isEmpty());
        list.setShell(f.shell.get());
        // Writes a row as focus mark, selected tab and tab count. One pane with tab 3 selected out
        // of four reads "* 3 4"; after the split the left pane reads "- 2 3", as tab 2 takes over
        // the selection there.
        const auto shown = [&] {
            QStringList rows;
            for (const WorkspacePaneRow& row : list.panes()->rows())
                rows.append(
                    QStringLiteral("%1 %2 %3").arg(row.focused ? "*" : "-").arg(row.selectedTabId).arg(row.tabCount));
            return rows;
        };
        QCOMPARE(shown(), QStringList{"* 3 4"});
        // Attached before the first change so that it checks the begin and end signals of the
        // inserts, removals and data changes that follow.
        QAbstractItemModelTester tester(list.panes(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(list.panes(), &QAbstractItemModel::modelReset);

        QVERIFY(f.shell->splitTab(QStringLiteral("3"), WorkspaceSplitEdge::Right));
        QCOMPARE(shown(), (QStringList{"- 2 3", "* 3 1"}));
        const QString left = f.shell->paneIds(0).first();
        QCOMPARE(list.panes()->rows().first().id, left);
        f.shell->focusPane(0, left);
        QCOMPARE(shown(), (QStringList{"* 2 3", "- 3 1"}));

        // A view reads the same rows by their role names.
        testing::QmlHarness harness(QSize(400, 100));
        // The alias passes the shell given to the root on to the list inside. The delegate's
        // required properties are filled from roles of the same names, so a renamed role would
        // stop the delegates from being created.
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.Webview\nRow {\n"
                                   "  property alias shell: panes.shell\n"
                                   "  WorkspacePaneList { id: panes }\n"
                                   "  Repeater { model: panes.panes; delegate: Text {\n"
                                   "    required property string paneId; required property bool focused\n"
                                   "    objectName: \"pane-\" + paneId; text: focused ? \"focused\" : \"\" } }\n}",
                                   {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(f.shell.get())}}));
        QCOMPARE(harness.find(QStringLiteral("pane-") + left)->property("text").toString(), QStringLiteral("focused"));

        // The ids are kept from before the merge because afterwards the shell no longer lists the
        // pane that went. The test does not assume which of the two survives.
        const QStringList split = f.shell->paneIds(0);
        f.shell->mergePanes();
        QCOMPARE(list.panes()->rowCount(), 1);
        const QString kept = f.shell->paneIds(0).first();
        QVERIFY(harness.find(QStringLiteral("pane-") + kept));
        // A Repeater may delete a removed delegate later from the event loop, so its absence is
        // retried instead of being checked once.
        for (const QString& gone : split)
            if (gone != kept)
                QTRY_VERIFY(!harness.find(QStringLiteral("pane-") + gone));
        QCOMPARE(resets.size(), 0);

        // Window 3 does not exist in this shell, and the list must become empty instead of keeping
        // the rows of window 0.
        list.setWindowId(3);
        QVERIFY(list.panes()->rows().isEmpty());
    }

    // One configured area gives one button. The steps then separate changes the title bar shows
    // from those it does not, by counting its change signal.
    void theTitleBarStateFollowsTheWorkspace()
    {
        OpsFixture f;
        WebviewShellConfig config;
        config.builders.areas[QStringLiteral("maintenance")] = [](const Json&) -> QObject* { return nullptr; };
        f.start(config);
        WorkspaceTitleBar bar;
        bar.setShell(f.shell.get());
        QCOMPARE(bar.areaButtons()->rows().size(), 1);
        QCOMPARE(bar.areaButtons()->rows().first().action, QStringLiteral("maintenance"));
        QCOMPARE(bar.paneCount(), 1);
        QSignalSpy changes(&bar, &WorkspaceTitleBar::barChanged);

        // A change of the workspace that the bar does not show is not a change of the bar.
        f.shell->setState();
        QCOMPARE(changes.size(), 0);

        openFour(f);
        QVERIFY(f.shell->splitTab(QStringLiteral("3"), WorkspaceSplitEdge::Right));
        QCOMPARE(bar.paneCount(), 2);
        QVERIFY(bar.summary().startsWith(QStringLiteral("2 panes · ")));
        QVERIFY(changes.size() > 0);

        // A copy of the running configuration, so clearing the areas has no effect on the shell
        // until reconfigure() is called with it.
        WebviewShellConfig without = f.shell->config();
        without.builders.areas.clear();
        f.shell->reconfigure(without);
        f.frame();
        QVERIFY(bar.areaButtons()->rows().isEmpty());

        // Once its workspace is gone the bar shows nothing.
        f.shell.reset();
        // Changing the window makes the bar evaluate itself without a shell. It falls back to one
        // pane and no summary, the same as an unsplit workspace.
        bar.setWindowId(1);
        QCOMPARE(bar.paneCount(), 1);
        QVERIFY(bar.summary().isEmpty());
    }

    // The page header's buttons as the title bar's view reads them: an icon for what each
    // opens, the account button its label instead.
    void thePageHeaderButtonsInTheTitleBar()
    {
        OpsFixture f;
        WebviewShellConfig config;
        config.builders.liveMap = [] { return nullptr; };
        f.start(config);
        const QString web = f.openLoaded(QStringLiteral("/a/"), QStringLiteral("A"));
        DesktopWebChromeState header = pageHeader();
        header.ai = true;
        header.notificationCount = 3;
        header.account = true;
        header.userName = QStringLiteral("Kim");
        f.shell->onDesktopChromeChanged(web, header);
        WorkspaceTitleBar bar;
        bar.setShell(f.shell.get());
        // Held by reference on purpose: the later row counts of 0 and 4 are read from this same
        // model, so the page's buttons come and go inside it.
        const QAbstractItemModel& buttons = *bar.webButtons();
        const QHash<int, QByteArray> roles = buttons.roleNames();
        QStringList shown;
        for (int row = 0; row < buttons.rowCount(); ++row) {
            QStringList fields;
            // The fields are joined in this order, so a gap between bars marks an empty one. A
            // count of 3 gives "mail||3", icon then no label then badge, and the account gives
            // "account||Kim|", no icon then the label.
            for (const char* role : {"buttonName", "buttonAction", "buttonIcon", "buttonLabel", "buttonBadge"})
                fields.append(buttons.data(buttons.index(row, 0), roles.key(role)).toString());
            shown.append(fields.join(QLatin1Char('|')));
        }
        QCOMPARE(shown,
                 (QStringList{"desktop-web-navigation|navigation|menu||", "desktop-web-ai|ai|auto_awesome||",
                              "desktop-web-notifications|notifications|mail||3", "desktop-web-account|account||Kim|"}));

        // Beside a native tab the page's buttons go, and come back with the page.
        f.shell->openNativeMapTab();
        QCOMPARE(buttons.rowCount(), 0);
        f.shell->selectTab(web);
        QCOMPARE(buttons.rowCount(), 4);
    }

    // The two rows share one sequence up to the early return. Shortcuts must all be present or all
    // absent, while the tab controls and the page's navigation button must be there in both.
    void theTitleBarDrawsItsTrailingGroup_data()
    {
        QTest::addColumn<bool>("inputs");
        QTest::newRow("with the boot screen's shortcuts and account controls") << true;
        QTest::newRow("without them only the tab controls remain") << false;
    }
    void theTitleBarDrawsItsTrailingGroup()
    {
        QFETCH(bool, inputs);
        OpsFixture f;
        int homes = 0;
        int searches = 0;
        int inboxes = 0;
        WebviewShellConfig config;
        if (inputs) {
            config.screens.onHome = [&homes] { ++homes; };
            config.builders.liveMap = [] { return nullptr; };
            config.builders.areas[QStringLiteral("assetControl")] = [](const Json&) -> QObject* { return nullptr; };
            config.builders.areas[QStringLiteral("maintenance")] = [](const Json&) -> QObject* { return nullptr; };
            config.screens.onOpenNativeSearch = [&searches] { ++searches; };
            config.screens.onOpenNativeInbox = [&inboxes] { ++inboxes; };
            config.inboxUnread = 7;
            config.assistantAvailable = true;
        }
        f.start(config);
        const QString web = f.openLoaded(QStringLiteral("/a/"), QStringLiteral("A"));
        f.shell->onDesktopChromeChanged(web, pageHeader());
        // Closing the tab from start() gives the shell something to reopen, which the check for
        // the reopen button needs. The page opened above stays, so its header buttons are still
        // the ones shown.
        f.shell->requestCloseTab(f.shell->visibleTabs().first()->id);
        testing::QmlHarness harness(QSize(1200, 400));
        QVERIFY(harness.load(QUrl(QStringLiteral("qrc:/Vantorel/Webview/WebviewShell.qml")),
                             {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(f.shell.get())}}));
        QVERIFY(harness.waitForFrame());

        const QList<std::pair<QString, QString>> trailing{
            {QStringLiteral("workspace-app-home"), QStringLiteral("App home")},
            {QStringLiteral("workspace-open-map"), QStringLiteral("Open map")},
            {QStringLiteral("workspace-open-asset-control"), QStringLiteral("Open native Asset Control")},
            {QStringLiteral("workspace-open-maintenance"), QStringLiteral("Open native maintenance")},
            {QStringLiteral("workspace-account-search"), QStringLiteral("Search my account")},
            {QStringLiteral("workspace-inbox"), QStringLiteral("My notifications (7 need attention)")},
        };
        QCOMPARE(shows(harness, QStringLiteral("workspace-home-divider")), inputs);
        for (const auto& [key, tooltip] : trailing) {
            // The comparison covers both rows: with inputs the item must be visible, without them
            // it must be hidden or missing. The tooltip is read only in the first case, where the
            // item is known to exist.
            QVERIFY2(shows(harness, key) == inputs, qPrintable(key));
            if (inputs)
                QCOMPARE(harness.find(key)->property("tooltip").toString(), tooltip);
        }
        for (const auto& [key, tooltip] : QList<std::pair<QString, QString>>{
                 {QStringLiteral("workspace-new-tab"), QStringLiteral("New tab")},
                 {QStringLiteral("workspace-reopen-tab"), QStringLiteral("Reopen closed tab")},
                 {QStringLiteral("desktop-web-navigation"), QStringLiteral("Navigation")}}) {
            QVERIFY2(shows(harness, key), qPrintable(key));
            QCOMPARE(harness.find(key)->property("tooltip").toString(), tooltip);
        }
        // The native inbox stands in for the page's own bell.
        QCOMPARE(shows(harness, QStringLiteral("desktop-web-notifications")), !inputs);
        // This divider belongs to native tabs. It must be absent here, while a page is selected,
        // and appears below once the map is opened.
        QVERIFY(!shows(harness, QStringLiteral("workspace-native-controls-divider")));
        // What follows needs the callbacks, the map builder and the inbox count, which exist only
        // in the configured row.
        if (!inputs)
            return;
        QCOMPARE(harness.find(QStringLiteral("workspace-inbox"))->property("badge").toString(), QStringLiteral("7"));
        // The badge is drawn in the theme's error colours.
        QCOMPARE(harness.find(QStringLiteral("workspace-inbox-badge"))->property("color").value<QColor>(),
                 QColor::fromRgba(0xFFC0392B));
        harness.saveScreenshot(QStringLiteral("workspace-title-bar"));

        click(harness, QStringLiteral("workspace-app-home"));
        click(harness, QStringLiteral("workspace-account-search"));
        click(harness, QStringLiteral("workspace-inbox"));
        // Compared together so that a click which reached the wrong button shows up as a wrong
        // pair of counts.
        QCOMPARE((QList<int>{homes, searches, inboxes}), (QList<int>{1, 1, 1}));

        // Beside a native tab: the divider and the assistant instead of the page's controls.
        click(harness, QStringLiteral("workspace-open-map"));
        QVERIFY(harness.waitForFrame());
        QVERIFY(f.shell->selected() && f.shell->selected()->isNativeMap);
        QVERIFY(shows(harness, QStringLiteral("workspace-native-controls-divider")));
        QVERIFY(shows(harness, QStringLiteral("workspace-native-ai")));
        QCOMPARE(harness.find(QStringLiteral("workspace-native-ai"))->property("tooltip").toString(),
                 QStringLiteral("Vantorel AI"));
        QVERIFY(!shows(harness, QStringLiteral("desktop-web-navigation")));
        harness.saveScreenshot(QStringLiteral("workspace-title-bar-native"));
        click(harness, QStringLiteral("workspace-native-ai"));
        QVERIFY(harness.waitForFrame());
        // The button starts the assistant and then stays highlighted, so its state is read after a
        // frame and not directly after the click.
        QCOMPARE(harness.find(QStringLiteral("workspace-native-ai"))->property("highlighted").toBool(), true);
    }

    void workspaceKeysInTheView_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("tabChange");
        // Keys and modifiers travel as plain int columns and are cast back to the Qt types when
        // the key is sent.
        QTest::newRow("Ctrl+T: a new tab") << int(Qt::Key_T) << int(Qt::ControlModifier) << 1;
        QTest::newRow("Ctrl+W: the selected tab closes") << int(Qt::Key_W) << int(Qt::ControlModifier) << -1;
    }
    void workspaceKeysInTheView()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, tabChange);
        OpsFixture f;
        f.start();
        // With the tab from start() this makes two, so Ctrl+W goes from 2 to 1 and never has to
        // close the last tab, and Ctrl+T goes from 2 to 3.
        f.openLoaded(QStringLiteral("/a/"), QStringLiteral("A"));
        testing::QmlHarness harness(QSize(1000, 700));
        QVERIFY(harness.load(QUrl(QStringLiteral("qrc:/Vantorel/Webview/WebviewShell.qml")),
                             {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(f.shell.get())}}));
        QVERIFY(harness.waitForFrame());
        // The window asks for activation first because keyboard shortcuts are matched against the
        // active window.
        harness.window()->requestActivate();
        const int before = f.shell->openTabCount();
        QTest::keyClick(harness.window(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(f.shell->openTabCount(), before + tabChange);
    }
};

// A static object, so its constructor runs before main() and the test class is registered without
// being named anywhere else.
static testing::RegisterOpsTest<TitleBarAndTabBarsTest> registerTitleBar;

} // namespace vantorel

#include "test_title_bar.moc"
