/*
 * Drives a WebviewShellState through OpsFixture and checks how tabs move between the panes of
 * window 0 and which step a back press is spent on. The pane tests start the shell, open tabs,
 * split or drop them, then read the layout back as panes in tree order together with the selected
 * tab. The back tests set up competing steps, such as a dialog, the keyboard, a page's own history
 * or the tab visited before, and use call counters on the page or in the handlers to see which one
 * took the press. Tab ids count up from 0 in a fresh fixture, and the expected lists are written
 * in those ids. Table-driven tests pair a _data function with the test of the same name, and
 * QFETCH finds a column by its name and type.
 */
#include "ops_fixture.h"
#include "ops_test_registry.h"

#include "navigation/route.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>

namespace vantorel {

using testing::at;
using testing::OpsFixture;

namespace {

// The values are fixed, so two calls give profiles with the same identifier.
// aTabOfAnEndedSessionLeavesAtOnce depends on this: it ends the session with a second, freshly
// built profile and expects the tab opened with the first one to be affected.
WebSessionProfile otherUserAndBack()
{
    return WebSessionProfile::isolated(QStringLiteral("isolated-5b2f0c1e-8d7a-4e6b-9c3d-2a1b0f9e8d7c"), 91,
                                       QStringLiteral("Sam"), QStringLiteral("sam@example.test"), 0xFF00897B);
}

// Builds the tab by hand and adds it inside setState. The new tab becomes the selected one, which
// callers rely on, but no load is reported for its page.
QString openIsolatedAndBack(OpsFixture& f, const QString& path)
{
    WebviewShellState::MakeTabOptions options;
    options.targetUrl = at(path);
    options.profile = otherUserAndBack();
    // The blank tab left behind by a split is later compared with this flag: it is false for the
    // isolated session and true for the primary one.
    options.offerNative = false;
    const auto t = f.shell->makeTab(options);
    f.shell->setState([&] { f.shell->addTab(t); });
    return t->id;
}

// The index counts panes in tree order, so after one split 0 is the left or top pane. It has to be
// below the pane count, because QList::at does not accept an index past the end.
QStringList paneTabs(WebviewShellState& shell, int index)
{
    return shell.layout(0).panes().at(index).tabs;
}

// Any name other than left, right and top gives Bottom, an empty one included. That is why
// droppingATab tests for an empty edge before it calls this.
WorkspaceSplitEdge edgeNamed(const QString& name)
{
    if (name == QLatin1String("left"))
        return WorkspaceSplitEdge::Left;
    if (name == QLatin1String("right"))
        return WorkspaceSplitEdge::Right;
    if (name == QLatin1String("top"))
        return WorkspaceSplitEdge::Top;
    return WorkspaceSplitEdge::Bottom;
}

} // namespace

// Covers splitting, moving, merging, focusing and dropping. A fixture starts with tab 0 alone in
// one pane, and openLoaded adds 1, 2 and so on behind it and selects them, so a test that opens A
// and B begins with one pane holding 0, 1, 2 and tab 2 selected.
class PaneOperationsTest : public QObject
{
    Q_OBJECT

private slots:
    // Splitting a tab that is alone would leave its old pane empty, so the shell fills that pane
    // with a blank tab. The two rows check that the blank tab belongs to the session of the tab
    // that left, not simply to the primary one.
    void splittingAPanesOnlyTabLeavesABlankTabOfItsSession_data()
    {
        QTest::addColumn<bool>("isolated");
        QTest::newRow("primary session") << false;
        QTest::newRow("another user's session") << true;
    }
    void splittingAPanesOnlyTabLeavesABlankTabOfItsSession()
    {
        QFETCH(bool, isolated);
        OpsFixture f;
        f.start();
        QString id = QStringLiteral("0");
        if (isolated) {
            // Tab 0 goes to a pane of its own first, so the other user's tab is alone in its pane.
            id = openIsolatedAndBack(f, QStringLiteral("/drivers/"));
            QVERIFY(f.shell->splitTab(QStringLiteral("0"), WorkspaceSplitEdge::Left));
            QCOMPARE(f.shell->layout(0).paneForTab(id)->tabs, QStringList{id});
        }
        // This is 1 in the primary row and 2 in the isolated row, where tab 0 was split off first.
        // The split below therefore ends with 2 or 3 panes.
        const int panesBefore = f.shell->layout(0).paneCount();
        const QString ownPane = f.shell->layout(0).paneForTab(id)->id;
        QVERIFY(f.shell->splitTab(id, WorkspaceSplitEdge::Right));
        QCOMPARE(f.shell->layout(0).paneCount(), panesBefore + 1);
        const WorkspacePane moved = *f.shell->layout(0).paneForTab(id);
        QCOMPARE(moved.tabs, QStringList{id});
        // The moved tab gets the new pane, while the pane it came from keeps its id. The lookup by
        // ownPane below works because of that.
        QVERIFY(moved.id != ownPane);
        QCOMPARE(f.shell->layout(0).focusedPaneId(), moved.id);
        QCOMPARE(f.selected(), id);
        // Looked up by the old id, since the tab that used to lead to this pane now sits
        // elsewhere.
        const WorkspacePane behind = *f.shell->layout(0).paneById(ownPane);
        QCOMPARE(behind.tabs.size(), 1);
        const auto blank = f.shell->tab(behind.tabs.first());
        QVERIFY(blank && blank->id != id);
        // The same session as the moved tab, yet a different tab: the identifiers must match while
        // the ids differ.
        QCOMPARE(blank->profile.identifier(), f.shell->tab(id)->profile.identifier());
        QCOMPARE(blank->offerNative, !isolated);
        QCOMPARE(blank->targetUrl, std::optional<QUrl>(QUrl(testing::opsOrigin)));
    }

    // The edge decides the tree order. Left and top put the new pane before the old one, at index
    // 0; right and bottom put it after, at index 1.
    void splittingToEachEdgePlacesTheNewPane_data()
    {
        QTest::addColumn<QString>("edge");
        QTest::addColumn<int>("newPaneIndex");
        QTest::newRow("left: first child") << "left" << 0;
        QTest::newRow("top: first child") << "top" << 0;
        QTest::newRow("right: second child") << "right" << 1;
        QTest::newRow("bottom: second child") << "bottom" << 1;
    }
    void splittingToEachEdgePlacesTheNewPane()
    {
        QFETCH(QString, edge);
        QFETCH(int, newPaneIndex);
        OpsFixture f;
        f.start();
        f.openLoaded(QStringLiteral("/a/"), QStringLiteral("A"));
        f.openLoaded(QStringLiteral("/b/"), QStringLiteral("B"));
        const int tabsBefore = static_cast<int>(f.shell->allTabs().size());
        // Tab 1 is the middle one of 0, 1, 2, so the check below also shows that the two tabs
        // staying behind close up and keep their order.
        QVERIFY(f.shell->splitTab(QStringLiteral("1"), edgeNamed(edge)));
        // The pane had three tabs: none is made, two stay behind.
        QCOMPARE(static_cast<int>(f.shell->allTabs().size()), tabsBefore);
        QCOMPARE(paneTabs(*f.shell, newPaneIndex), QStringList{QStringLiteral("1")});
        // With two panes, 1 - newPaneIndex is the other one: for "left" the new pane is 0 and the
        // old pane 1, for "right" it is the reverse.
        QCOMPARE(paneTabs(*f.shell, 1 - newPaneIndex), (QStringList{QStringLiteral("0"), QStringLiteral("2")}));
        QCOMPARE(f.selected(), QStringLiteral("1"));
    }

    void moveToOtherPaneTakesTheFirstOtherPaneInTreeOrder()
    {
        OpsFixture f;
        f.start();
        f.openLoaded(QStringLiteral("/a/"), QStringLiteral("A"));
        f.openLoaded(QStringLiteral("/b/"), QStringLiteral("B"));
        f.openLoaded(QStringLiteral("/c/"), QStringLiteral("C"));
        // The first split turns 0, 1, 2, 3 into a pane with 0, 1, 3 and one with 2. The second
        // takes 3 out of the first pane, which leaves 0 and 1 there and gives three panes.
        QVERIFY(f.shell->splitTab(QStringLiteral("2"), WorkspaceSplitEdge::Right));
        QVERIFY(f.shell->splitTab(QStringLiteral("3"), WorkspaceSplitEdge::Right));
        QCOMPARE(f.shell->layout(0).paneCount(), 3);
        // Tab 3 is in the last pane; the first other one in tree order is the first pane.
        f.shell->tabAction(QStringLiteral("3"), QStringLiteral("moveToOtherPane"));
        // The pane that tab 3 left held nothing else, so it disappears and three panes become two.
        // The tab is appended to the first pane behind 0 and 1, and both selection and focus
        // follow it.
        QCOMPARE(f.shell->layout(0).paneCount(), 2);
        QCOMPARE(paneTabs(*f.shell, 0), (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("3")}));
        QCOMPARE(f.selected(), QStringLiteral("3"));
        QCOMPARE(f.shell->layout(0).focusedPaneId(), f.shell->layout(0).panes().at(0).id);
    }

    // Each row must leave the layout, the revision and the selection as they were, whether the
    // action is known but has nowhere to go or is not known at all.
    void paneActionsThatChangeNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("move to other pane with one pane") << "moveToOtherPane";
        QTest::newRow("merge with one pane") << "mergePanes";
        QTest::newRow("move to a new window, which this host has not") << "moveToNewWindow";
        QTest::newRow("an unknown action") << "explode";
    }
    void paneActionsThatChangeNothing()
    {
        QFETCH(QString, action);
        OpsFixture f;
        f.start();
        f.openLoaded(QStringLiteral("/a/"), QStringLiteral("A"));
        // The snapshot would show a changed layout, the revision a change that was counted
        // although the layout looks the same. Both are taken before the action.
        const Json before = f.shell->layout(0).snapshot();
        const int revision = f.shell->workspaceRevision();
        // The action is aimed at tab 0 while tab 1 is selected, so a selection that moved to the
        // target would show up in the last check.
        f.shell->tabAction(QStringLiteral("0"), action);
        QVERIFY(f.shell->layout(0).snapshot() == before);
        QCOMPARE(f.shell->workspaceRevision(), revision);
        QCOMPARE(f.selected(), QStringLiteral("1"));
    }

    void detachingATabAnswersFalseAndLeavesItInPlace()
    {
        OpsFixture f;
        f.start();
        const Json before = f.shell->layout(0).snapshot();
        // Starts as true so that the false expected below can come from nothing but the finished
        // task.
        bool answered = true;
        // The lambda has no captures and takes what it needs as parameters. A coroutine frame
        // keeps its parameters, but captures stay in the lambda object, and this one is a
        // temporary that is gone after the statement. The check that follows does not wait, so
        // detachTab has to answer without suspending for good.
        [](WebviewShellState& shell, bool& out) -> QCoro::Task<> {
            QCoro::Task<bool> detaching = shell.detachTab(QStringLiteral("0"), QPointF(4000, 4000));
            out = co_await std::move(detaching);
        }(*f.shell, answered);
        QCOMPARE(answered, false);
        QVERIFY(f.shell->layout(0).snapshot() == before);
    }

    // The split gives one pane with 0 and one with 1, 2, and the focus is on the first. Merging
    // has to put the tabs in tree order, 0, 1, 2, and leave tab 0 selected.
    void mergingKeepsTheFocusedPaneAndAllTabsInTreeOrder()
    {
        OpsFixture f;
        f.start();
        f.openLoaded(QStringLiteral("/a/"), QStringLiteral("A"));
        f.openLoaded(QStringLiteral("/b/"), QStringLiteral("B"));
        QVERIFY(f.shell->splitTab(QStringLiteral("0"), WorkspaceSplitEdge::Left));
        const QString focused = f.shell->layout(0).focusedPaneId();
        // Tab 1 is in the pane without the focus. That the focused pane survives shows that focus,
        // not the tab named in the action, decides which pane stays.
        f.shell->tabAction(QStringLiteral("1"), QStringLiteral("mergePanes"));
        QCOMPARE(f.shell->layout(0).paneCount(), 1);
        QCOMPARE(f.shell->layout(0).focusedPaneId(), focused);
        QCOMPARE(paneTabs(*f.shell, 0), (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
        QCOMPARE(f.selected(), QStringLiteral("0"));
    }

    void focusingAPaneSelectsItsTab()
    {
        OpsFixture f;
        f.start();
        f.openLoaded(QStringLiteral("/a/"), QStringLiteral("A"));
        // Leaves 0 on the left and 1 on the right, with the right pane focused, so focusing the
        // left one below is a real change.
        QVERIFY(f.shell->splitTab(QStringLiteral("1"), WorkspaceSplitEdge::Right));
        const QString left = f.shell->layout(0).panes().at(0).id;
        f.shell->focusPane(0, left);
        QCOMPARE(f.shell->layout(0).focusedPaneId(), left);
        QCOMPARE(f.selected(), QStringLiteral("0"));
        // Focusing the pane that already has the focus must not count as a change, so the revision
        // is read after the first call and compared after the second.
        const int revision = f.shell->workspaceRevision();
        f.shell->focusPane(0, left);
        QCOMPARE(f.shell->workspaceRevision(), revision);
        // An unknown pane id is ignored: the selection stays on tab 0.
        f.shell->focusPane(0, QStringLiteral("pane-404"));
        QCOMPARE(f.selected(), QStringLiteral("0"));
    }

    // In the target column, "first" and "second" are replaced by the real pane ids in the test;
    // other text is passed on as a pane id unchanged. An empty edge means a drop into the pane,
    // and an index of -1 means that no index is given.
    void droppingATab_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("edge");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QStringList>("firstPane");
        QTest::addColumn<int>("panes");
        // Before the drop: pane 1 holds 0, 1, 2; pane 2 holds 3. Tab 2 is dropped.
        QTest::newRow("own pane at index 0: to the front") << "first"
                                                           << "" << 0 << true << QStringList{"2", "0", "1"} << 2;
        // An index beyond the end is not refused but treated as the end: tab 2 is taken out of 0,
        // 1, 2 and put back last, which gives the same order again.
        QTest::newRow("own pane, an index past the end: appended")
            << "first"
            << "" << 99 << true << QStringList{"0", "1", "2"} << 2;
        // The first pane is left with 0 and 1 and the pane count stays 2. Where tab 2 stands
        // beside tab 3 is not compared, just that it is in the focused pane.
        QTest::newRow("the other pane, no edge: into it") << "second"
                                                          << "" << 0 << true << QStringList{"0", "1"} << 2;
        // An edge asks for a split of the target pane, so the tab gets a pane of its own and the
        // count goes from 2 to 3.
        QTest::newRow("the other pane's edge: splits it") << "second"
                                                          << "bottom" << -1 << true << QStringList{"0", "1"} << 3;
        // The refused drop has to leave all of it alone: 0, 1, 2 in the first pane, two panes, and
        // tab 3 still selected.
        QTest::newRow("a pane that does not exist: refused") << "pane-404"
                                                             << "" << -1 << false << QStringList{"0", "1", "2"} << 2;
    }
    void droppingATab()
    {
        QFETCH(QString, target);
        QFETCH(QString, edge);
        QFETCH(int, index);
        QFETCH(bool, taken);
        QFETCH(QStringList, firstPane);
        QFETCH(int, panes);
        OpsFixture f;
        f.start();
        f.openLoaded(QStringLiteral("/a/"), QStringLiteral("A"));
        f.openLoaded(QStringLiteral("/b/"), QStringLiteral("B"));
        f.openLoaded(QStringLiteral("/c/"), QStringLiteral("C"));
        // Makes the starting position the rows assume, and selects tab 3. A drop that is taken has
        // to move the selection to 2, a refused one has to leave it on 3.
        QVERIFY(f.shell->splitTab(QStringLiteral("3"), WorkspaceSplitEdge::Right));
        // The pane ids are read from the running layout before the drop, because the rows cannot
        // know them.
        const QList<WorkspacePane> before = f.shell->layout(0).panes();
        const QString paneId = target == QLatin1String("first") ? before[0].id
            : target == QLatin1String("second")                 ? before[1].id
                                                                : target;
        std::optional<WorkspaceSplitEdge> dropEdge;
        if (!edge.isEmpty())
            dropEdge = edgeNamed(edge);
        // The explicit optional<int> is needed for the conditional to compile, since nullopt and a
        // plain int have no common type.
        const bool result = f.shell->dropTab(QStringLiteral("2"), 0, paneId, dropEdge,
                                             index < 0 ? std::nullopt : std::optional<int>(index));
        QCOMPARE(result, taken);
        QCOMPARE(f.shell->layout(0).paneCount(), panes);
        QCOMPARE(paneTabs(*f.shell, 0), firstPane);
        QCOMPARE(f.selected(), taken ? QStringLiteral("2") : QStringLiteral("3"));
        // After a refusal tab 2 is still in the first pane while the focus is on the pane of tab
        // 3, so this holds just for drops that were taken.
        if (taken)
            QCOMPARE(f.shell->layout(0).paneForTab(QStringLiteral("2"))->id, f.shell->layout(0).focusedPaneId());
    }

    void droppingIntoAWindowWithoutALayoutIsRefused()
    {
        OpsFixture f;
        f.start();
        // A real pane id, so that the first refusal is down to window 5 and the second to tab 404.
        const QString pane = f.shell->layout(0).focusedPaneId();
        QVERIFY(!f.shell->dropTab(QStringLiteral("0"), 5, pane, std::nullopt));
        QVERIFY(!f.shell->dropTab(QStringLiteral("404"), 0, pane, std::nullopt));
    }
};

// Covers what handleBack does with one press. The tests usually make a later step possible as
// well, for example by giving the page some history, so that an untouched counter proves the
// earlier step took the press alone.
class BackHandlingTest : public QObject
{
    Q_OBJECT

private slots:
    void aDialogOverTheWorkspaceClosesFirstAndNothingElse()
    {
        OpsFixture f;
        // The workspace's own page is the bottom entry. The dialog then makes the depth 2, and
        // going back to 1 means the dialog went and the workspace stayed.
        f.routes.push(
            new Route(Route::Kind::Page, QStringLiteral("workspace"), QUrl(QStringLiteral("qrc:/workspace.qml"))));
        f.start();
        f.openLoaded(QStringLiteral("/a/"), QStringLiteral("A"));
        f.routes.push(
            new Route(Route::Kind::Dialog, QStringLiteral("dialog"), QUrl(QStringLiteral("qrc:/dialog.qml"))));
        QCOMPARE(f.routes.depth(), 2);
        f.shell->handleBack();
        // The depth is read after a frame has passed.
        f.frame();
        QCOMPARE(f.routes.depth(), 1);
        QCOMPARE(f.selected(), QStringLiteral("1"));
        QCOMPARE(f.pageOf(QStringLiteral("1"))->backCalls, 0);
        // Were the flag still set, the next press would be dropped, as
        // backPressedWhileAStepWaitsStartsNoSecond shows.
        QVERIFY(!f.shell->isHandlingBack());
    }

    void theKeyboardHidesBeforeThePageGoesBack()
    {
        OpsFixture f;
        f.start();
        f.openLoaded(QStringLiteral("/form/"), QStringLiteral("Form"));
        auto* page = f.pageOf(QStringLiteral("1"));
        // With one step of history the page could take the first press, so backCalls staying 0
        // shows that the keyboard went first.
        page->historyDepth = 1;
        f.shell->setKeyboardVisible(true);
        f.shell->handleBack();
        QCOMPARE(page->keyboardDismissals, 1);
        QCOMPARE(page->backCalls, 0);
        // The flag is lowered by hand, so the second press finds no keyboard and reaches the page,
        // whose history goes from 1 to 0 while the tab stays selected.
        f.shell->setKeyboardVisible(false);
        f.shell->handleBack();
        QCOMPARE(page->backCalls, 1);
        QCOMPARE(page->historyDepth, 0);
        QCOMPARE(f.selected(), QStringLiteral("1"));
    }

    void backWalksThePageHistoryThenTheTabsThenHome()
    {
        // Declared before the fixture and so destroyed after it, because the onHome handler holds
        // a reference to it.
        int homes = 0;
        OpsFixture f;
        WebviewShellConfig config;
        config.screens.onHome = [&] { ++homes; };
        f.start(config);
        f.shell->closeTabNow(QStringLiteral("0"));
        QCOMPARE(homes, 1); // closing the last tab shows the home
        // The counter goes back to 0 so that the later checks count home visits caused by back
        // alone.
        homes = 0;
        // Opening from the home starts a fresh history; B and C are then opened in turn.
        f.shell->openFromHome([&] { f.openLoaded(QStringLiteral("/a/"), QStringLiteral("A")); });
        f.openLoaded(QStringLiteral("/b/"), QStringLiteral("B"));
        f.openLoaded(QStringLiteral("/c/"), QStringLiteral("C"));
        // The ids are read from the open tabs instead of being written out, as tab 0 has been
        // closed and the count does not begin there.
        const QString a = f.shell->visibleTabs().at(0)->id;
        const QString b = f.shell->visibleTabs().at(1)->id;
        const QString c = f.shell->visibleTabs().at(2)->id;
        QCOMPARE(f.selected(), c);
        // One history step on C gives four presses to trace: the page of C goes back, then B is
        // selected, then A, and the fourth shows the home with A still selected.
        f.pageOf(c)->historyDepth = 1;
        f.shell->handleBack();
        QCOMPARE(f.selected(), c); // the page went back in its own history
        f.shell->handleBack();
        QCOMPARE(f.selected(), b);
        f.shell->handleBack();
        QCOMPARE(f.selected(), a);
        QCOMPARE(homes, 0);
        f.shell->handleBack();
        QCOMPARE(f.selected(), a);
        QCOMPARE(homes, 1);
        // By the time the home is shown, the tabs visited before have been used up.
        QVERIFY(f.shell->selectionHistory().isEmpty());
    }

    void aTabOfAnEndedSessionLeavesAtOnce()
    {
        OpsFixture f;
        f.start();
        f.openLoaded(QStringLiteral("/a/"), QStringLiteral("A"));
        const QString isolated = openIsolatedAndBack(f, QStringLiteral("/drivers/"));
        // Three steps would normally keep the tab through three presses. Once its session has
        // ended, its history no longer counts and the first press leaves the tab.
        f.pageOf(isolated)->historyDepth = 3;
        f.shell->endSession(otherUserAndBack(), QStringLiteral("This user account has been deleted."));
        // Ending the session does not move the selection by itself; that waits for the press.
        QCOMPARE(f.selected(), isolated);
        f.shell->handleBack();
        QCOMPARE(f.selected(), QStringLiteral("1"));
        // Reading the counter needs the page to exist still: back selects another tab here and
        // does not close the one it leaves.
        QCOMPARE(f.pageOf(isolated)->backCalls, 0);
    }

    // A native tab has two steps of its own, asked in order: the registered back action, then its
    // navigator. Each answers true if it used the press, and the tab visited before is taken when
    // both answer false. The pops column is 0 just in the row where the action answers true and
    // the navigator is not reached.
    void aNativeTabsOwnStepsComeFirst_data()
    {
        QTest::addColumn<bool>("actionAnswers");
        QTest::addColumn<bool>("navigatorPops");
        QTest::addColumn<bool>("staysOnMap");
        QTest::addColumn<int>("pops");
        QTest::newRow("the back action took it: no pop asked") << true << true << true << 0;
        QTest::newRow("the navigator popped") << false << true << true << 1;
        QTest::newRow("neither: the tab visited before") << false << false << false << 1;
    }
    void aNativeTabsOwnStepsComeFirst()
    {
        QFETCH(bool, actionAnswers);
        QFETCH(bool, navigatorPops);
        QFETCH(bool, staysOnMap);
        QFETCH(int, pops);
        OpsFixture f;
        WebviewShellConfig config;
        // A builder that returns null is enough, because the test needs the map tab and its id,
        // not a screen.
        config.builders.liveMap = [] { return nullptr; };
        f.start(config);
        f.openLoaded(QStringLiteral("/a/"), QStringLiteral("A"));
        f.shell->openNativeMapTab();
        const QString map = f.selected();
        QVERIFY(map != QStringLiteral("1"));
        int actions = 0;
        int popCalls = 0;
        NativeWorkspaceBackAction action;
        action.label = QStringLiteral("Close options");
        // The coroutine reads its captures through the stored lambda, so the handler must live
        // until the task has finished. The shared pointer in action keeps it for the whole test.
        action.onBack = std::make_shared<const NativeWorkspaceBackAction::Handler>(
            [&actions, actionAnswers]() -> QCoro::Task<bool> {
                ++actions;
                co_return actionAnswers;
            });
        f.shell->registerBackAction(map, action);
        f.shell->setNativeNavigator(map,
                                    std::make_shared<const std::function<QCoro::Task<bool>()>>(
                                        [&popCalls, navigatorPops]() -> QCoro::Task<bool> {
                                            ++popCalls;
                                            co_return navigatorPops;
                                        }));
        f.shell->handleBack();
        QCOMPARE(actions, 1);
        QCOMPARE(popCalls, pops);
        QCOMPARE(f.selected(), staysOnMap ? map : QStringLiteral("1"));
    }

    // The back action waits one second on the fake clock, which holds the first press open for as
    // long as the test needs without real waiting.
    void backPressedWhileAStepWaitsStartsNoSecond()
    {
        OpsFixture f;
        WebviewShellConfig config;
        config.builders.liveMap = [] { return nullptr; };
        f.start(config);
        f.shell->openNativeMapTab();
        const QString map = f.selected();
        int actions = 0;
        NativeWorkspaceBackAction action;
        FakeClock* clock = &f.clock;
        action.onBack =
            std::make_shared<const NativeWorkspaceBackAction::Handler>([&actions, clock]() -> QCoro::Task<bool> {
                // Counted before the wait, so the number tells how many steps were started, not
                // how many finished.
                ++actions;
                QCoro::Task<> waiting = clock->sleep(std::chrono::seconds(1));
                co_await std::move(waiting);
                co_return true;
            });
        f.shell->registerBackAction(map, action);
        f.shell->handleBack();
        f.shell->handleBack();
        // The third press comes in through requestBack, which has to respect the running step just
        // as handleBack does.
        f.shell->requestBack(0);
        QVERIFY(f.shell->isHandlingBack());
        QCOMPARE(actions, 1);
        // Moving the clock resumes the waiting action, its answer ends the step and the flag
        // clears.
        f.clock.advance(std::chrono::seconds(1));
        QVERIFY(!f.shell->isHandlingBack());
        f.shell->handleBack();
        // The second action is counted as it starts, so the clock need not move again.
        QCOMPARE(actions, 2);
    }

    // Alt+Left moves the cursor by word or similar in some text editors, so altBack depends on the
    // type of the focused item while back does not.
    void altLeftInATextFieldDoesNotGoBack_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("backs");
        QTest::newRow("a text field has the focus") << "TextInput {}" << 0;
        QTest::newRow("a text area has the focus") << "TextEdit {}" << 0;
        QTest::newRow("another item has the focus") << "Item {}" << 1;
    }
    void altLeftInATextFieldDoesNotGoBack()
    {
        QFETCH(QString, focus);
        QFETCH(int, backs);
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // The row supplies one QML type, so the text becomes "import QtQuick", a line break and
        // for example "TextInput {}".
        component.setData(("import QtQuick\n" + focus).toUtf8(), QUrl());
        // create() hands the object to the caller and gives null if the text does not compile, in
        // which case the message comes from errorString. The engine is declared earlier and so
        // outlives the item.
        std::unique_ptr<QObject> item(component.create());
        QVERIFY2(item, qPrintable(component.errorString()));
        OpsFixture f;
        f.start();
        f.openLoaded(QStringLiteral("/a/"), QStringLiteral("A"));
        auto* page = f.pageOf(QStringLiteral("1"));
        page->historyDepth = 1;
        // The item is passed in as the focused one, so no window and no real keyboard focus are
        // needed.
        f.shell->runShortcut(QStringLiteral("altBack"), 0, item.get());
        QCOMPARE(page->backCalls, backs);
        // Ctrl+[ goes back wherever the focus is.
        f.shell->runShortcut(QStringLiteral("back"), 0, item.get());
        // In the Item row altBack has already spent the single history step, yet the page is asked
        // again, so the count goes from 1 to 2. In the two text rows it goes from 0 to 1.
        QCOMPARE(page->backCalls, backs + 1);
    }
};

// Objects at namespace scope, so their constructors run during static initialisation. The two
// classes are registered separately, and a further test class would need a line of its own.
static testing::RegisterOpsTest<PaneOperationsTest> registerPanes;
static testing::RegisterOpsTest<BackHandlingTest> registerBack;

} // namespace vantorel

#include "test_panes_and_back.moc"
