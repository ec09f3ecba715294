/*
 * Exercises the state objects behind the mobile tab switcher sheet and the mobile bottom bar,
 * first directly and then through their real QML in a test window. Each test builds a state from
 * plain inputs plus callbacks that append to a string list, drives it as the QML would, and
 * compares the lists it exposes and the recorded calls. The switcher reports its closing through
 * the finished signal and holds the chosen command back until the next frame, so those tests
 * deliver frames by hand to pin the order. Objects the callbacks point at are declared before the
 * state that uses them, so that they outlive it.
 */
#include "webview_test_registry.h"

#include "core/isolated_text.h"
#include "navigation/frame_source.h"
#include "support/qml/qml_harness.h"
#include "support/wait_until.h"
#include "webview/mobile_workspace_tabs.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

// These registration functions belong to the QML modules and have no header here, so they are
// declared by hand. They must sit in the global namespace, outside vantorel, to match their
// definitions at link time.
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Webview();
void qml_register_types_Vantorel_LiveMapSync();

// The macro has to stand at global scope. It lets the optionals travel in a QVariant, as test data
// columns and as the argument of finished.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<bool>)

namespace vantorel {

namespace {

// Every tab gets the same session label, which is why a search for "primary" finds all of them.
// Without an email the field keeps its default, and the card's subtitle is then the bare label.
WebviewTabInfo tabInfo(const char* id, const char* title, const char* email = nullptr)
{
    WebviewTabInfo tab;
    tab.id = QString::fromLatin1(id);
    tab.title = QString::fromLatin1(title);
    tab.sessionLabel = QStringLiteral("Primary");
    if (email)
        tab.sessionEmail = QString::fromLatin1(email);
    return tab;
}

// Three tabs, the second selected, with every command recorded.
struct Switcher
{
    // Commands in the order they ran. The tests compare the whole list, so an extra or repeated
    // call fails as surely as a missing one.
    QStringList calls;
    // The answer given when the state asks afresh whether it can split. Empty means no answer, and
    // the canSplit value handed over with the tabs decides instead.
    std::optional<bool> splitNow;
    // Declared before callbacks, so it is destroyed after the object that holds a pointer to it.
    ManualFrameSource frames;
    PostFrameCallbacks callbacks;

    // With a manual source no frame passes until a test calls deliverFrame, so work put off to
    // after a frame can be seen as still pending.
    Switcher() { callbacks.setFrameSource(&frames); }

    // The selection is "b" whatever the list holds, so a test that passes only "a" has no selected
    // card.
    static MobileTabSwitcher make(QList<WebviewTabInfo> tabs)
    {
        MobileTabSwitcher s;
        s.tabs = std::move(tabs);
        s.selectedId = QStringLiteral("b");
        s.canSplit = true;
        return s;
    }

    // The lambdas capture this, so the Switcher must stay where it is and outlive every state
    // given these commands. Without merge the callback stays empty, and the merge action is then
    // missing from the list rather than disabled.
    MobileTabSwitcherCommands commands(bool merge = false)
    {
        MobileTabSwitcherCommands c;
        c.onClose = [this](const QString& id) { calls.append(QStringLiteral("close ") + id); };
        c.onNewTab = [this] { calls.append(QStringLiteral("new")); };
        c.onTabAction = [this](const QString& id, const QString& action) {
            calls.append(id + QLatin1Char(' ') + action);
        };
        c.onReopenClosedTab = [this] { calls.append(QStringLiteral("reopen")); };
        c.onOpenSaved = [this] { calls.append(QStringLiteral("saved")); };
        c.onSaveSet = [this] { calls.append(QStringLiteral("save set")); };
        c.onSaveTab = [this] { calls.append(QStringLiteral("save tab")); };
        if (merge)
            c.onMergePanes = [this] { calls.append(QStringLiteral("merge")); };
        // Reopening is refused by default, which is why the first action is disabled in every list
        // the tests compare.
        c.canReopenClosedTab = [] { return false; };
        c.canSaveCurrentTab = [] { return true; };
        // Reads splitNow when it is called, not when the commands are made, so a test may set it
        // at any time before the state asks.
        c.canSplitNow = [this] { return splitNow; };
        return c;
    }

    // Only "b" has an email. Its capital letter lets a search in another case prove that case is
    // ignored.
    static QList<WebviewTabInfo> three()
    {
        return {tabInfo("a", "Fleet"), tabInfo("b", "Reports", "Ops@example.com"), tabInfo("c", "Inbox")};
    }
};

// Turns one field of each map into text, so a single comparison checks count, order and values at
// once. Booleans become "true" or "false", and a missing key becomes an empty string.
QStringList valuesOf(const QVariantList& list, const char* key)
{
    QStringList values;
    for (const QVariant& item : list)
        values.append(item.toMap().value(QString::fromLatin1(key)).toString());
    return values;
}

// Leaves onHome unset, so the bar has no home item and the tabs item comes first. The lambdas keep
// the pointer, so the list must outlive the bar.
MobileWorkspaceBottomBarState::Inputs barInputs(QStringList* calls)
{
    MobileWorkspaceBottomBarState::Inputs inputs;
    inputs.openTabCount = 3;
    inputs.onTabs = [calls] { calls->append(QStringLiteral("tabs")); };
    inputs.onMenu = [calls] { calls->append(QStringLiteral("menu")); };
    return inputs;
}

} // namespace

// Qt Test runs the private slots in declaration order, and a slot ending in _data supplies the
// rows for the slot of the same name. Since the class is defined in a .cpp file, its moc output
// has to be included after it, at the end.
class MobileWorkspaceTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before all tests. The modules must be registered before any harness loads QML
    // that imports them.
    void initTestCase()
    {
        // QSignalSpy stores signal arguments as QVariants and needs the type to be known before it
        // can record finished.
        qRegisterMetaType<std::optional<QString>>();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Webview();
        qml_register_types_Vantorel_LiveMapSync();
    }

    void theHeaderCountsTheSwitchersOwnTabs()
    {
        QCOMPARE(mobile_workspace::openTabsText(0), QStringLiteral("0 open tabs"));
        QCOMPARE(mobile_workspace::openTabsText(1), QStringLiteral("1 open tab"));
        QCOMPARE(mobile_workspace::openTabsText(2), QStringLiteral("2 open tabs"));

        Switcher s;
        MobileWorkspaceTabsState state(s.make({tabInfo("a", "Fleet"), tabInfo("b", "Reports")}), s.commands(),
                                       &s.callbacks);
        QSignalSpy finished(&state, &MobileWorkspaceTabsState::finished);
        // The state drops the card from its own list at once. Nobody hands it a new list here, yet
        // the header goes from two to one.
        state.closeCard(QStringLiteral("a"));
        QCOMPARE(state.headerText(), QStringLiteral("1 open tab"));
        QCOMPARE(s.calls, QStringList{QStringLiteral("close a")});
        // A card is left, so the sheet stays open.
        QCOMPARE(finished.count(), 0);

        // The shell's next list replaces the switcher's own.
        state.setSwitcher(s.make(Switcher::three()), s.commands());
        QCOMPARE(state.headerText(), QStringLiteral("3 open tabs"));
    }

    // Going from one card to none ends the sheet by itself. The close command runs at once, with
    // no frame delivered, unlike the actions that wait for the sheet to close.
    void closingTheLastCardClosesTheSheetAndStillClosesTheTab()
    {
        Switcher s;
        MobileWorkspaceTabsState state(s.make({tabInfo("a", "Fleet")}), s.commands(), &s.callbacks);
        QSignalSpy finished(&state, &MobileWorkspaceTabsState::finished);
        state.closeCard(QStringLiteral("a"));
        QCOMPARE(finished.count(), 1);
        // An empty optional means that the sheet closed without a tab being chosen.
        QCOMPARE(finished.at(0).at(0).value<std::optional<QString>>(), std::nullopt);
        QCOMPARE(s.calls, QStringList{QStringLiteral("close a")});
        // With no query the text speaks of open tabs. The search test expects "No matching tabs"
        // when it is the query that leaves nothing.
        QCOMPARE(state.emptyText(), QStringLiteral("No open tabs yet"));
    }

    // The columns are fetched by name and type, so each name here must match a QFETCH in the test
    // below.
    void theQueryMatchesTitlesSessionsAndEmails_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("empty");
        QTest::newRow("empty") << QString() << QStringList{"a", "b", "c"} << QString();
        QTest::newRow("e-mail in another case, spaces around")
            << QStringLiteral("  OPS ") << QStringList{"b"} << QString();
        QTest::newRow("title") << QStringLiteral("inbox") << QStringList{"c"} << QString();
        QTest::newRow("session label") << QStringLiteral("primary") << QStringList{"a", "b", "c"} << QString();
        QTest::newRow("nothing") << QStringLiteral("zzz") << QStringList{} << QStringLiteral("No matching tabs");
    }
    void theQueryMatchesTitlesSessionsAndEmails()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        QFETCH(QString, empty);
        Switcher s;
        MobileWorkspaceTabsState state(s.make(Switcher::three()), s.commands(), &s.callbacks);
        state.setQuery(query);
        QCOMPARE(valuesOf(state.cards(), "id"), ids);
        QCOMPARE(state.emptyText(), empty);
    }

    void cardsShowTheirSessionAndSelection()
    {
        Switcher s;
        MobileWorkspaceTabsState state(s.make(Switcher::three()), s.commands(), &s.callbacks);
        const QVariantList cards = state.cards();
        // Only the joined form isolates the label, so that its text direction cannot disturb the
        // separator and the email after it. A label standing alone is passed through unchanged.
        QCOMPARE(valuesOf(cards, "subtitle"),
                 (QStringList{"Primary", isolatedText(u"Primary") + QStringLiteral(" · Ops@example.com"), "Primary"}));
        QCOMPARE(valuesOf(cards, "selected"), (QStringList{"false", "true", "false"}));
        QCOMPARE(valuesOf(cards, "icon"), (QStringList{"language", "language", "language"}));
    }

    // The limit is 840 inclusive. A fresh answer overrides canSplit both ways: in the third row a
    // no beats true, in the last a yes beats false.
    void splittingNeedsAWideScreenAndAFreshYes_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("canSplit");
        QTest::addColumn<std::optional<bool>>("now");
        QTest::addColumn<bool>("offered");
        QTest::newRow("839 wide") << 839.0 << true << std::optional<bool>() << false;
        QTest::newRow("840 wide") << 840.0 << true << std::optional<bool>() << true;
        QTest::newRow("840 wide, asked afresh: no") << 840.0 << true << std::optional<bool>(false) << false;
        QTest::newRow("840 wide, asked afresh: yes") << 840.0 << false << std::optional<bool>(true) << true;
    }
    void splittingNeedsAWideScreenAndAFreshYes()
    {
        QFETCH(double, width);
        QFETCH(bool, canSplit);
        QFETCH(std::optional<bool>, now);
        QFETCH(bool, offered);
        Switcher s;
        s.splitNow = now;
        MobileTabSwitcher switcher = s.make(Switcher::three());
        // Must be set before the switcher is moved into the state, because the local is not to be
        // used after that.
        switcher.canSplit = canSplit;
        MobileWorkspaceTabsState state(std::move(switcher), s.commands(), &s.callbacks);
        state.setViewport(width, 800, 0, 1, 90);
        QCOMPARE(state.canSplit(), offered);
        const QStringList splits{"Split left", "Split right", "Split above", "Split below"};
        // The order is part of the check, as the menu takes its entries from this list. When
        // splitting is not offered the list is empty, and the cards then have no actions button to
        // show.
        QCOMPARE(valuesOf(state.paneActions(), "text"), offered ? splits : QStringList());
        QCOMPARE(state.cardsHaveActions(), offered);
    }

    // With a split already there, moving and merging are offered at 600 wide, well below the 840
    // that splitting needs. An accepted action first emits finished, and its command runs only
    // with the next frame.
    void paneActionsOfASplitWindowRunAfterTheSheetCloses()
    {
        Switcher s;
        MobileTabSwitcher switcher = s.make(Switcher::three());
        switcher.hasSplit = true;
        MobileWorkspaceTabsState state(std::move(switcher), s.commands(), &s.callbacks);
        state.setViewport(600, 800, 0, 1, 90);
        QCOMPARE(valuesOf(state.paneActions(), "value"), (QStringList{"moveToOtherPane", "mergePanes"}));
        QSignalSpy finished(&state, &MobileWorkspaceTabsState::finished);
        // Not offered on this width: refused.
        state.runTabAction(QStringLiteral("a"), QStringLiteral("splitLeft"));
        QCOMPARE(finished.count(), 0);
        state.runTabAction(QStringLiteral("a"), QStringLiteral("moveToOtherPane"));
        QCOMPARE(finished.count(), 1);
        // The sheet has been told to close, but the command is still waiting. Running it now would
        // act on the panes while the sheet is still up.
        QVERIFY(s.calls.isEmpty());
        s.frames.deliverFrame();
        QCOMPARE(s.calls, QStringList{QStringLiteral("a moveToOtherPane")});
    }

    // Either cause is enough. Widths below 480 are narrow at normal text size, and at 900 wide the
    // cards turn narrow somewhere above a scale of 1.5 and by 1.6.
    void cardsGoNarrowOnSmallScreensAndLargeText_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("narrow");
        QTest::newRow("400 wide") << 400.0 << 1.0 << true;
        QTest::newRow("479 wide") << 479.0 << 1.0 << true;
        QTest::newRow("480 wide") << 480.0 << 1.0 << false;
        QTest::newRow("wide, text 1.6") << 900.0 << 1.6 << true;
        QTest::newRow("wide, text 1.5") << 900.0 << 1.5 << false;
    }
    void cardsGoNarrowOnSmallScreensAndLargeText()
    {
        QFETCH(double, width);
        QFETCH(double, scale);
        QFETCH(bool, narrow);
        QCOMPARE(mobile_workspace::narrowCards(width, scale), narrow);
    }

    void theActionBlockFitsOneOrTwoColumns_data()
    {
        QTest::addColumn<double>("available");
        QTest::addColumn<double>("widest");
        QTest::addColumn<int>("columns");
        // (90 + 52) * 2 + 8 = 292.
        QTest::newRow("exactly two") << 292.0 << 90.0 << 2;
        QTest::newRow("just under") << 291.9 << 90.0 << 1;
        // Two is the most. Three columns of 142 with two gaps of 8 would need 442, which 600 has
        // room for, yet the answer stays at two.
        QTest::newRow("wide") << 600.0 << 90.0 << 2;
    }
    void theActionBlockFitsOneOrTwoColumns()
    {
        QFETCH(double, available);
        QFETCH(double, widest);
        QFETCH(int, columns);
        QCOMPARE(mobile_workspace::actionColumns(available, widest), columns);
    }

    // Two rules show here: the merge action is listed only when it has a callback, while the other
    // four are always listed and merely disabled.
    void theActionsFollowTheirCallbacks()
    {
        Switcher s;
        MobileWorkspaceTabsState four(s.make(Switcher::three()), s.commands(), &s.callbacks);
        QCOMPARE(
            valuesOf(four.actions(), "key"),
            (QStringList{"mobile-tabs-reopen", "mobile-tabs-saved", "mobile-tabs-save-set", "mobile-tabs-save-tab"}));
        QCOMPARE(valuesOf(four.actions(), "enabled"), (QStringList{"false", "true", "true", "true"}));
        MobileWorkspaceTabsState five(s.make(Switcher::three()), s.commands(true), &s.callbacks);
        QCOMPARE(valuesOf(five.actions(), "key").constLast(), QStringLiteral("mobile-tabs-merge"));

        // With two callbacks cleared their actions stay in place but disabled, so the rows do not
        // shift. Reopen is off for another reason: canReopenClosedTab says no.
        MobileTabSwitcherCommands bare = s.commands();
        bare.onOpenSaved = {};
        bare.onSaveSet = {};
        MobileWorkspaceTabsState without(s.make(Switcher::three()), std::move(bare), &s.callbacks);
        QCOMPARE(valuesOf(without.actions(), "enabled"), (QStringList{"false", "false", "false", "true"}));
    }

    // What counts is the height left above the keyboard, and below 244 the sheet is compact. For
    // 700 high, a keyboard of 500 leaves 200 and is compact, while one of 200 leaves 500 and is
    // not.
    void aLowSheetIsCompact_data()
    {
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("keyboard");
        QTest::addColumn<bool>("compact");
        QTest::newRow("243 high") << 243.0 << 0.0 << true;
        QTest::newRow("244 high") << 244.0 << 0.0 << false;
        QTest::newRow("keyboard over most of it") << 700.0 << 500.0 << true;
        // At least 120 stay above the keyboard, so the inset counts as 580 at most.
        QTest::newRow("keyboard taller than the sheet") << 700.0 << 2000.0 << true;
        QTest::newRow("small keyboard") << 700.0 << 200.0 << false;
    }
    void aLowSheetIsCompact()
    {
        QFETCH(double, height);
        QFETCH(double, keyboard);
        QFETCH(bool, compact);
        Switcher s;
        MobileWorkspaceTabsState state(s.make(Switcher::three()), s.commands(), &s.callbacks);
        // The third argument is the keyboard's height. The width stays fixed, so only the height
        // left over can change the result.
        state.setViewport(420, height, keyboard, 1, 90);
        QCOMPARE(state.compact(), compact);
    }

    // The first accepted action takes the sheet for itself: it emits finished, marks the state
    // busy, and queues its command for the next frame. Until then every other command is dropped,
    // not queued.
    void oneActionRunsOnceAfterTheSheetCloses()
    {
        Switcher s;
        MobileWorkspaceTabsState state(s.make(Switcher::three()), s.commands(), &s.callbacks);
        QSignalSpy finished(&state, &MobileWorkspaceTabsState::finished);
        state.runAction(QStringLiteral("mobile-tabs-saved"));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).value<std::optional<QString>>(), std::nullopt);
        QVERIFY(state.busy());
        QCOMPARE(valuesOf(state.actions(), "enabled"), (QStringList{"false", "false", "false", "false"}));
        // Three different ways in, each refused while busy. If one got through, finished would be
        // emitted again or a second entry would show up in calls.
        state.runAction(QStringLiteral("mobile-tabs-save-set"));
        state.newTab();
        state.chooseTab(QStringLiteral("a"));
        QVERIFY(s.calls.isEmpty());
        // The state has to ask for a frame itself, otherwise an idle window might never draw one
        // and the command would never run.
        QVERIFY(s.frames.frameRequested());
        s.frames.deliverFrame();
        // The second frame proves that the callback was used up by the first and does not repeat.
        s.frames.deliverFrame();
        QCOMPARE(s.calls, QStringList{QStringLiteral("saved")});
        QCOMPARE(finished.count(), 1);
    }

    // The state checks the action again when it is run, so a key sent for a disabled button
    // neither closes the sheet nor makes the state busy.
    void reopenIsRefusedWhileNothingCanBeReopened()
    {
        Switcher s;
        MobileWorkspaceTabsState state(s.make(Switcher::three()), s.commands(), &s.callbacks);
        QSignalSpy finished(&state, &MobileWorkspaceTabsState::finished);
        state.runAction(QStringLiteral("mobile-tabs-reopen"));
        QCOMPARE(finished.count(), 0);
        QVERIFY(!state.busy());
    }

    void theSwitcherSheetDrawsAndPicksATab()
    {
        Switcher s;
        QList<WebviewTabInfo> tabs = Switcher::three();
        // A title with markup in it, so that the screenshot shows how such text is drawn.
        tabs.append(tabInfo("d", "<b>Bold</b> page"));
        MobileWorkspaceTabsState state(s.make(tabs), s.commands(), &s.callbacks);
        QSignalSpy finished(&state, &MobileWorkspaceTabsState::finished);
        // Declared after the state, so the window and its bindings are gone before the state they
        // read is destroyed.
        testing::QmlHarness harness(QSize(420, 760));
        QVERIFY(harness.load(QUrl(QStringLiteral("qrc:/Vantorel/Webview/MobileWorkspaceTabs.qml")),
                             {{QStringLiteral("switcher"), QVariant::fromValue<QObject*>(&state)}}));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findInWindow(QStringLiteral("mobile-tabs-search")));
        QVERIFY(harness.findInWindow(QStringLiteral("mobile-tabs-new")));
        // 420 wide: the short labels fit two columns of actions, 8 apart.
        QCOMPARE(state.actionColumns(), 2);
        QQuickItem* reopen = harness.findInWindow(QStringLiteral("mobile-tabs-reopen"));
        QVERIFY(reopen);
        QVERIFY(!reopen->isEnabled());
        // That is 190 for each button: 420 less 32 leaves 388, less the gap of 8 leaves 380,
        // shared by two.
        QCOMPARE(reopen->width(), (420.0 - 32 - 8) / 2);
        harness.saveScreenshot(QStringLiteral("mobile-tab-switcher"));

        QVERIFY(harness.tap(QStringLiteral("mobile-tab-c")));
        // The tap may take effect through later events, so the check retries while the event loop
        // runs.
        QTRY_COMPARE(finished.count(), 1);
        // Picking a card passes its id in the signal. The state runs no command for it, and
        // whoever listens does the switching.
        QCOMPARE(finished.at(0).at(0).value<std::optional<QString>>(), std::optional<QString>(QStringLiteral("c")));
    }

    // A card's actions button opens the pane menu for that card.
    void aCardsActionsOpenThePaneMenu()
    {
        Switcher s;
        MobileWorkspaceTabsState state(s.make(Switcher::three()), s.commands(), &s.callbacks);
        // Wide enough to split a pane, so the cards have actions.
        testing::QmlHarness harness(QSize(900, 760));
        QVERIFY(harness.load(QUrl(QStringLiteral("qrc:/Vantorel/Webview/MobileWorkspaceTabs.qml")),
                             {{QStringLiteral("switcher"), QVariant::fromValue<QObject*>(&state)}}));
        QVERIFY(harness.waitForFrame());
        QVERIFY(state.cardsHaveActions());
        QVERIFY(harness.tap(QStringLiteral("mobile-tab-actions-a")));
        // The popup opens some time after the tap. Waiting for it first keeps the call to first()
        // below from meeting an empty list.
        QVERIFY(testing::waitUntil([&] { return !harness.openPopups().isEmpty(); }, 5000));
        QObject* menu = harness.openPopups().first();
        QVERIFY(harness.waitForFrame());
        // The content's name ends in the id of the tapped card, which proves that the menu belongs
        // to "a" and not to the selected tab "b".
        QCOMPARE(menu->property("contentItem").value<QQuickItem*>()->objectName(), QStringLiteral("mobile-tab-pane-menu-a"));
        const QVariantList actions = state.paneActions();
        QVERIFY(!actions.isEmpty());
        // Looks for the first pane action's text among those shown. On failure it prints every
        // text found, joined by bars.
        QVERIFY2(testing::QmlHarness::shownTexts(menu).contains(actions.first().toMap().value(QStringLiteral("text")).toString()),
                 qPrintable(testing::QmlHarness::shownTexts(menu).join(u'|')));
        QVERIFY(harness.closePopup(menu));
    }

    void theSwitcherSheetIsCompactWhenLow()
    {
        Switcher s;
        MobileWorkspaceTabsState state(s.make(Switcher::three()), s.commands(), &s.callbacks);
        // At 230 high the window is under the limit of 244 even without a keyboard. The test never
        // calls setViewport, so the size reaches the state from the QML.
        testing::QmlHarness harness(QSize(420, 230));
        QVERIFY(harness.load(QUrl(QStringLiteral("qrc:/Vantorel/Webview/MobileWorkspaceTabs.qml")),
                             {{QStringLiteral("switcher"), QVariant::fromValue<QObject*>(&state)}}));
        QVERIFY(harness.waitForFrame());
        QVERIFY(state.compact());
        // In compact form the header is still in the item tree, only hidden, and the separate
        // compact close button takes over.
        QVERIFY(!harness.findInWindow(QStringLiteral("mobile-tabs-header"))->isVisible());
        QVERIFY(harness.findInWindow(QStringLiteral("mobile-tabs-close-compact"))->isVisible());
    }

    // The home item exists only when the host sets onHome, and it then comes first. Setting new
    // inputs rebuilds the items, and press finds the callback by the item's key.
    void bottomBarItemsFollowTheHost()
    {
        QStringList calls;
        MobileWorkspaceBottomBarState bar;
        bar.setInputs(barInputs(&calls));
        QCOMPARE(valuesOf(bar.items(), "key"), (QStringList{"mobile-workspace-tabs", "mobile-workspace-menu"}));
        QCOMPARE(valuesOf(bar.items(), "selected"), (QStringList{"false", "false"}));
        // The widest the capsule may be without native actions; with them the limit rises to 520.
        QCOMPARE(bar.capsuleMaxWidth(), 380.0);

        MobileWorkspaceBottomBarState::Inputs inputs = barInputs(&calls);
        inputs.onHome = [&calls] { calls.append(QStringLiteral("home")); };
        inputs.selectedItem = MobileWorkspaceBottomBarState::Item::Home;
        bar.setInputs(inputs);
        QCOMPARE(valuesOf(bar.items(), "key"),
                 (QStringList{"mobile-workspace-home", "mobile-workspace-tabs", "mobile-workspace-menu"}));
        QCOMPARE(valuesOf(bar.items(), "selected"), (QStringList{"true", "false", "false"}));
        bar.press(QStringLiteral("mobile-workspace-home"));
        bar.press(QStringLiteral("mobile-workspace-menu"));
        QCOMPARE(calls, (QStringList{"home", "menu"}));
    }

    // The tabs badge has no upper limit, unlike the badges of native actions, which stop at 99.
    // Zero gives an empty badge, though the tooltip still says "Open tabs (0)".
    void theTabsItemCountsInFull_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("badge");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("one") << 1 << QStringLiteral("1");
        QTest::newRow("150") << 150 << QStringLiteral("150");
    }
    void theTabsItemCountsInFull()
    {
        QFETCH(int, count);
        QFETCH(QString, badge);
        QStringList calls;
        MobileWorkspaceBottomBarState bar;
        MobileWorkspaceBottomBarState::Inputs inputs = barInputs(&calls);
        inputs.openTabCount = count;
        bar.setInputs(inputs);
        // The tabs item is at index 0 only because barInputs sets no onHome.
        const QVariantMap tabs = bar.items().at(0).toMap();
        QCOMPARE(tabs.value(QStringLiteral("badge")).toString(), badge);
        QCOMPARE(tabs.value(QStringLiteral("tooltip")).toString(), QStringLiteral("Open tabs (%1)").arg(count));
    }

    // The cut lies between 99, shown in full, and 100, shown as "99+". Zero and negative counts
    // give an empty text, hence no badge.
    void nativeActionBadgesStopAt99_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("badge");
        QTest::newRow("7") << 7 << QStringLiteral("7");
        QTest::newRow("99") << 99 << QStringLiteral("99");
        QTest::newRow("100") << 100 << QStringLiteral("99+");
        QTest::newRow("0") << 0 << QString();
        QTest::newRow("negative") << -4 << QString();
    }
    void nativeActionBadgesStopAt99()
    {
        QFETCH(int, count);
        QFETCH(QString, badge);
        QCOMPARE(mobile_workspace::actionBadge(count), badge);
    }

    // A single native action would do no less here than two: their presence switches the bar to
    // its compact sizes and puts a divider between the host's items and theirs.
    void nativeActionsMakeTheBarCompact()
    {
        QStringList calls;
        MobileWorkspaceBottomBarState bar;
        MobileWorkspaceBottomBarState::Inputs inputs = barInputs(&calls);
        // The fields are filled by position, so their order matters. The third is left empty, and
        // the tooltip then falls back to the label, "Layers".
        NativeBottomBarAction layers{QStringLiteral("map-layers"),
                                     QStringLiteral("Layers"),
                                     {},
                                     QStringLiteral("layers"),
                                     [&calls] { calls.append(QStringLiteral("layers")); },
                                     100,
                                     true,
                                     false};
        NativeBottomBarAction off{QStringLiteral("map-off"),
                                  QStringLiteral("Off"),
                                  QStringLiteral("Not now"),
                                  QStringLiteral("block"),
                                  {},
                                  0,
                                  false,
                                  true};
        inputs.nativeActions = {layers, off};
        bar.setInputs(inputs);
        QVERIFY(bar.compact());
        QCOMPARE(bar.capsuleMaxWidth(), 520.0);
        QCOMPARE(bar.itemMinWidth(), 44.0);
        QCOMPARE(bar.labelSize(), 10.5);
        QCOMPARE(bar.iconSize(), 20.0);
        // The divider counts as an item of its own at index 2, which puts the two native actions
        // at 3 and 4.
        const QVariantList items = bar.items();
        QCOMPARE(valuesOf(items, "key"),
                 (QStringList{"mobile-workspace-tabs", "mobile-workspace-menu", "mobile-workspace-bottom-divider",
                              "map-layers", "map-off"}));
        QCOMPARE(items.at(3).toMap().value(QStringLiteral("badge")).toString(), QStringLiteral("99+"));
        QCOMPARE(items.at(3).toMap().value(QStringLiteral("tooltip")).toString(), QStringLiteral("Layers"));
        // No callback: drawn disabled even though it is marked selected.
        QCOMPARE(items.at(4).toMap().value(QStringLiteral("enabled")).toBool(), false);
        QCOMPARE(items.at(4).toMap().value(QStringLiteral("selected")).toBool(), false);
        // Pressing a disabled item does nothing, so only the press after it reaches the list.
        bar.press(QStringLiteral("map-off"));
        bar.press(QStringLiteral("map-layers"));
        QCOMPARE(calls, QStringList{QStringLiteral("layers")});
    }

    void theBottomBarDrawsAndRunsItsItems()
    {
        QStringList calls;
        MobileWorkspaceBottomBarState bar;
        MobileWorkspaceBottomBarState::Inputs inputs = barInputs(&calls);
        inputs.onHome = [&calls] { calls.append(QStringLiteral("home")); };
        inputs.selectedItem = MobileWorkspaceBottomBarState::Item::Home;
        inputs.openTabCount = 4;
        inputs.nativeActions = {NativeBottomBarAction{QStringLiteral("map-layers"),
                                                      QStringLiteral("Layers"),
                                                      {},
                                                      QStringLiteral("layers"),
                                                      [&calls] { calls.append(QStringLiteral("layers")); },
                                                      7,
                                                      true,
                                                      false}};
        bar.setInputs(inputs);
        testing::QmlHarness harness(QSize(420, 160));
        QVERIFY(harness.load(QUrl(QStringLiteral("qrc:/Vantorel/Webview/MobileWorkspaceBottomBar.qml")),
                             {{QStringLiteral("bar"), QVariant::fromValue<QObject*>(&bar)}}));
        QVERIFY(harness.waitForFrame());
        QQuickItem* capsule = harness.findInWindow(QStringLiteral("mobile-workspace-bottom-glass"));
        QVERIFY(capsule);
        // The window less 20 gives 400. That is below the limit of 520 for a bar with native
        // actions, so the window decides the width and not the limit.
        QCOMPARE(capsule->width(), 420.0 - 20);
        QVERIFY(harness.findInWindow(QStringLiteral("mobile-workspace-bottom-divider")));
        // A count of 4 for the tabs and 7 for the layers both give a text, so both badges must be
        // visible.
        QVERIFY(harness.findInWindow(QStringLiteral("mobile-workspace-tabs-badge"))->isVisible());
        QVERIFY(harness.findInWindow(QStringLiteral("map-layers-badge"))->isVisible());
        harness.saveScreenshot(QStringLiteral("mobile-bottom-bar"));
        QVERIFY(harness.tap(QStringLiteral("mobile-workspace-tabs")));
        QVERIFY(harness.tap(QStringLiteral("map-layers")));
        // Retried because taps may arrive late. The order shows that each tap reached its own
        // item, and that the selected home item was not triggered.
        QTRY_COMPARE(calls, (QStringList{"tabs", "layers"}));
    }
};

// A static object is built when the program starts, so the test class is registered without being
// named anywhere else.
static testing::RegisterWebviewTest<MobileWorkspaceTest> registerMobileWorkspace;

} // namespace vantorel

#include "test_mobile_workspace.moc"
