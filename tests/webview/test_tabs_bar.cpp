/*
 * Checks the tabs bar at three levels: free functions that compute widths, scroll targets, drop
 * positions, tooltips and menus, mostly fed from tables; the drag state on its own; and the QML
 * bar over a live shell. A slot ending in _data fills the rows for the test of the same name. The
 * tests over a live shell share one path: start the fixture, open tabs, load the bar, wait for a
 * frame, then call the bar's state object with scene points or send mouse events. Item positions
 * are read after that frame, so the wait has to stay in front of them.
 */
#include "webview_test_registry.h"

#include "core/isolated_text.h"
#include "shell_fixture.h"
#include "support/qml/qml_harness.h"
#include "support/qml/text_runs.h"
#include "support/settle_posted_work.h"
#include "webview/webview_tabs_bar.h"
#include "webview/workspace_pane_bar.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <limits>

void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Webview();
void qml_register_types_Vantorel_LiveMapSync();

using OptionalRect = std::optional<QRectF>;
// Qt Test keeps table cells as meta types, so both rectangle types need declaring before a column
// can hold them. The macro specialises a template of Qt's own and therefore has to stand outside
// namespace vantorel.
Q_DECLARE_METATYPE(OptionalRect)
Q_DECLARE_METATYPE(QList<OptionalRect>)

namespace vantorel {

using testing::page;
using testing::ShellFixture;
namespace bar = webview_tabs_bar;

namespace {

// A workspace that offers saving tabs and the saved tabs screen, on /a/.
WebviewShellConfig savingConfig()
{
    WebviewShellConfig config;
    config.initialUrl = page("/a/");
    // The callback does nothing; that it is set is what makes the bar offer saving. No callback
    // for saving a set is given, and theMenusOfferAndDispatch counts on that when it expects no
    // such entry.
    config.reports.onSaveTab = [](const QList<WorkspaceTabSnapshot>&) {};
    config.screens.onOpenSavedTabs = [] {};
    return config;
}

// Infinity is larger than any width a control or tab could need, while a NaN makes every ordered
// comparison false. The tables pass both in, so a size or point that is not finite has a defined
// result.
constexpr double unbounded = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// Tabs A, B, C, each 200 wide, at 8, 212 and 416 of a strip at x = 0.
QList<OptionalRect> threeTabs()
{
    // The step from one tab to the next is 204, the width plus a gap of 4. The centres, which
    // decide where a drop goes, are at 108, 312 and 516.
    return {QRectF(8, 0, 200, 38), QRectF(212, 0, 200, 38), QRectF(416, 0, 200, 38)};
}

// Flattens a menu to its texts with "-" for a divider, so one comparison covers the wording, the
// order and the grouping. Whether an entry is enabled is lost here and has to be checked
// separately.
QStringList texts(const QList<bar::MenuEntry>& entries)
{
    QStringList list;
    for (const bar::MenuEntry& entry : entries)
        list.append(entry.divider() ? QStringLiteral("-") : entry.text);
    return list;
}

QQuickItem* item(const testing::QmlHarness& harness, const QString& name)
{
    // The cast gives null for an object that is not a visual item as well as for a null result.
    // Several callers dereference the result at once, so the object name they pass must exist in
    // the loaded scene.
    return qobject_cast<QQuickItem*>(harness.find(name));
}

// The focused pane's bar of `f`'s first window, across the harness's width.
bool loadFocusedBar(testing::QmlHarness& harness, ShellFixture& f)
{
    // The bar sits inside a plain Item, so it keeps its own height while the window around it can
    // be taller and leave room for menus and tooltips. The two aliases let the shell and the pane
    // id be set on the root, from where they reach the bar.
    return harness.loadInline("import QtQuick\nimport Vantorel.Webview\n"
                              "Item { property alias shell: bar.shell; property alias paneId: bar.paneId\n"
                              "  WebviewTabsBar { id: bar; width: parent.width; integrated: true } }",
                              {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(f.shell.get())},
                               {QStringLiteral("paneId"), f.shell->focusedPaneId(0)}});
}

// Gives the centre in scene coordinates, which is what both the mouse events and the state's
// previewAt and dropAt are given. The item must have been laid out, or its width and height do not
// yet mean anything.
QPointF centreOf(QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

} // namespace

// The QML-free tests fix the numbers, and the QML tests then show that the bar on screen follows
// the same numbers. A change to a width, gap or margin therefore usually has to be made in both
// groups.
class TabsBarTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt Test runs this slot once before the others. The inline and resource QML below import
        // these modules, so their types have to be known by then.
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Webview();
        qml_register_types_Vantorel_LiveMapSync();
    }

    // Space is handed out in a fixed order: new tab, saved tabs, reopen. A control that does not
    // fit is passed over and the next one is still tried against the same remaining width.
    void controlsFitWhatIsLeft_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("workspaceControls");
        QTest::addColumn<bool>("savedOffered");
        QTest::addColumn<QList<bool>>("shown");
        QTest::newRow("the controls-only bar holds exactly the three")
            << 132.0 << true << true << QList<bool>{true, true, true};
        QTest::newRow("100: new tab and saved tabs") << 100.0 << true << true << QList<bool>{true, true, false};
        // New tab takes 48 of the 90. The saved tabs menu does not fit in the 42 that remain, but
        // reopen does, so the result has a gap in the middle. Stopping at the first control that
        // fails would lose reopen here.
        QTest::newRow("90: 42 left is too little for the menu, enough to reopen")
            << 90.0 << true << true << QList<bool>{true, false, true};
        QTest::newRow("46: only the saved tabs menu") << 46.0 << true << true << QList<bool>{false, true, false};
        QTest::newRow("42: only reopen") << 42.0 << true << true << QList<bool>{false, false, true};
        QTest::newRow("39: nothing") << 39.0 << true << true << QList<bool>{false, false, false};
        QTest::newRow("unbounded: all") << unbounded << true << true << QList<bool>{true, true, true};
        // Width is no obstacle at 1000: without workspace controls, saved tabs and reopen are both
        // left out even though the saved tabs callback is offered.
        QTest::newRow("no workspace controls: new tab only")
            << 1000.0 << false << true << QList<bool>{true, false, false};
        QTest::newRow("no saved callback: no menu") << 132.0 << true << false << QList<bool>{true, false, true};
        // A NaN width must hide all three. A test written as "hide if too narrow" would be false
        // for NaN and show them, so the fit has to be asked the other way round.
        QTest::newRow("not a number: nothing") << notANumber << true << true << QList<bool>{false, false, false};
    }
    void controlsFitWhatIsLeft()
    {
        QFETCH(double, width);
        QFETCH(bool, workspaceControls);
        QFETCH(bool, savedOffered);
        QFETCH(QList<bool>, shown);
        const bar::Controls controls = bar::fitControls(width, workspaceControls, savedOffered);
        // The extra parentheses keep the commas inside the braces from being read as further
        // arguments of the macro.
        QCOMPARE((QList<bool>{controls.newTab, controls.savedTabs, controls.reopen}), shown);
    }

    // The base width is the strip less 12, divided among the tabs and held between 130 and 220.
    // For three tabs in 1000 that is 988 / 3, about 329, cut to 220; for ten it is 98.8, raised to
    // 130.
    void tabWidths_data()
    {
        QTest::addColumn<double>("strip");
        QTest::addColumn<QList<bool>>("hostsToolbar");
        QTest::addColumn<QList<double>>("widths");
        QTest::newRow("three tabs in 1000 are 220 each") << 1000.0 << QList<bool>(3, false) << QList<double>(3, 220);
        QTest::newRow("ten tabs in 1000 are 130 each") << 1000.0 << QList<bool>(10, false) << QList<double>(10, 130);
        QTest::newRow("at the lower threshold: 142 for one tab") << 142.0 << QList<bool>{false} << QList<double>{130};
        QTest::newRow("between the thresholds") << 212.0 << QList<bool>{false} << QList<double>{200};
        // A tab that hosts the toolbar counts as two shares: (612 - 12) / 3 gives a base of 200,
        // and the toolbar tab gets twice that. In the next row the base is 150, and the toolbar
        // tab gets 360 rather than 300, because 360 is its least width.
        QTest::newRow("toolbar tab at base 200 is 400") << 612.0 << QList<bool>{false, true} << QList<double>{200, 400};
        QTest::newRow("toolbar tab at base 150 is 360") << 462.0 << QList<bool>{false, true} << QList<double>{150, 360};
        QTest::newRow("toolbar tab at base 220 is 440") << 2000.0 << QList<bool>{true} << QList<double>{440};
        QTest::newRow("an unbounded strip: one tab takes 220") << unbounded << QList<bool>{false} << QList<double>{220};
        // With no finite strip to divide, 220 is shared instead. Two tabs would get 110 each,
        // which the lower limit raises to 130.
        QTest::newRow("an unbounded strip: 220 shared by two")
            << unbounded << QList<bool>(2, false) << QList<double>(2, 130);
        QTest::newRow("no tabs") << 500.0 << QList<bool>{} << QList<double>{};
    }
    void tabWidths()
    {
        QFETCH(double, strip);
        QFETCH(QList<bool>, hostsToolbar);
        QFETCH(QList<double>, widths);
        QCOMPARE(bar::tabWidths(strip, hostsToolbar), widths);
    }

    void theFillerSpansTheRestOfTheStrip()
    {
        // A tab uses its width plus a gap of 4, and the strip a further 12, so 1000 - 684 leaves
        // 316. Ten tabs of 130 need 1352, more than the strip has, and the filler must then be 0
        // and not negative. Without tabs just the 12 is taken off.
        QCOMPARE(bar::fillerWidth(1000, {220, 220, 220}), 1000.0 - (3 * 224 + 12));
        QCOMPARE(bar::fillerWidth(1000, QList<double>(10, 130)), 0.0);
        QCOMPARE(bar::fillerWidth(500, {}), 488.0);
    }

    // The offset is how far the strip is scrolled now, and the extent is the furthest it may
    // scroll. A target of -1 means that no scrolling is wanted; no row expects a real target below
    // zero, so the two cannot be confused.
    void revealTheSelectedTab_data()
    {
        QTest::addColumn<QList<double>>("widths");
        QTest::addColumn<int>("selected");
        QTest::addColumn<double>("strip");
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("extent");
        QTest::addColumn<double>("target");
        const QList<double> three(3, 200);
        // The third tab spans 416..616; its right edge comes to the strip's right edge.
        QTest::newRow("off to the right: just far enough") << three << 2 << 300.0 << 0.0 << 1000.0 << 316.0;
        // The first tab starts at 8, and that becomes the target, not 0: the tab's own left edge
        // is lined up with the strip's.
        QTest::newRow("off to the left: its left edge") << three << 0 << 300.0 << 300.0 << 1000.0 << 8.0;
        // A tab of 200 cannot fit in 150, so one edge has to give way. The left edge wins, which
        // keeps the start of the tab in view.
        QTest::newRow("wider than the strip: its left edge") << three << 1 << 150.0 << 0.0 << 1000.0 << 212.0;
        // The tab asks for 616 - 300 = 316, but the strip can scroll no further than 200, so the
        // result is cut to that.
        QTest::newRow("limited by the scroll extent") << three << 2 << 300.0 << 0.0 << 200.0 << 200.0;
        QTest::newRow("already shown: stays") << three << 1 << 700.0 << 0.0 << 1000.0 << -1.0;
        // The target would again be 316, just 0.4 from the present offset. Leaving such small
        // steps out stops rounding from causing needless scrolls.
        QTest::newRow("a jump of 0.5 or less is skipped") << three << 2 << 300.0 << 315.6 << 1000.0 << -1.0;
        QTest::newRow("no selected tab") << three << -1 << 300.0 << 0.0 << 1000.0 << -1.0;
    }
    void revealTheSelectedTab()
    {
        QFETCH(QList<double>, widths);
        QFETCH(int, selected);
        QFETCH(double, strip);
        QFETCH(double, offset);
        QFETCH(double, extent);
        QFETCH(double, target);
        const std::optional<double> found = bar::revealTarget(widths, selected, strip, offset, extent);
        QCOMPARE(found.value_or(-1), target);
    }

    // The lines are title, second line, label and e-mail, with a line dropped if it would repeat
    // the label or is empty. U+2068 and U+2069 isolate the direction of the text between them, so
    // a line written right to left cannot reorder its neighbours.
    void titlesAndTooltips_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("secondLine");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("tooltip");
        // The replacement "New tab" is the bar's own text and stands without isolating marks; a
        // title that comes from a page has them.
        QTest::newRow("a blank title is New tab") << " "
                                                  << "Primary"
                                                  << "Primary"
                                                  << ""
                                                  << "New tab\n\u2068Primary\u2069";
        QTest::newRow("e-mail beside the label") << "Jobs"
                                                 << "Primary"
                                                 << "Primary"
                                                 << "a@b.test"
                                                 << "\u2068Jobs\u2069\n\u2068Primary\u2069\n\u2068a@b.test\u2069";
        QTest::newRow("e-mail equal to the label left out") << "Jobs"
                                                            << "a@b.test"
                                                            << "a@b.test"
                                                            << "a@b.test"
                                                            << "\u2068Jobs\u2069\n\u2068a@b.test\u2069";
        // The second line contains the label but is not equal to it, so the label still gets a
        // line of its own. The comparison is of whole strings, not of parts.
        QTest::newRow("a subtitle keeps the label")
            << "Map"
            << "Depot · Primary"
            << "Primary"
            << ""
            << "\u2068Map\u2069\n\u2068Depot · Primary\u2069\n\u2068Primary\u2069";
    }
    void titlesAndTooltips()
    {
        QFETCH(QString, title);
        QFETCH(QString, secondLine);
        QFETCH(QString, label);
        QFETCH(QString, email);
        QFETCH(QString, tooltip);
        QCOMPARE(bar::tooltip(title, secondLine, label, email), tooltip);
    }

    // A tab's title is the page's: in the tooltip's one paragraph of lines it turns only itself,
    // and the lines after it still read in order.
    void aTitleTurnsOnlyItsOwnLine_data()
    {
        QTest::addColumn<QString>("title");
        for (const auto& [row, name] : testing::turningNames(QStringLiteral("Jobs board")))
            QTest::newRow(row) << name;
    }

    void aTitleTurnsOnlyItsOwnLine()
    {
        QFETCH(QString, title);
        const QString tip =
            bar::tooltip(title, QStringLiteral("Primary"), QStringLiteral("Primary"), QStringLiteral("sam@depot.test"));
        // Receives how many times the title was found in the laid-out text. Checking it matters,
        // because an empty problem string would also be the natural answer if the title had not
        // been found at all.
        qsizetype found = 0;
        const QString problem = testing::nameRunProblem(tip, title, QFont(), &found);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QCOMPARE(found, 1);
        // Looks at the characters rather than the layout: the title must be in the tooltip once,
        // with its isolating marks directly around it.
        QCOMPARE(tip.count(isolatedText(title)), 1);
    }

    // A name the font has is kept. Otherwise the ending "_outlined" is taken off and the rest is
    // tried, as with map; if that is missing too, the result is empty and the tab shows its dot.
    void tabIconsAreNamesTheFontHas_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("an outlined kind falls back to the font's one variant") << "map_outlined"
                                                                               << "map";
        QTest::newRow("a name the font has") << "history"
                                             << "history";
        QTest::newRow("neither: no icon, the dot instead") << "no_such_icon_outlined"
                                                           << "";
        QTest::newRow("a web tab has none") << ""
                                            << "";
    }
    void tabIconsAreNamesTheFontHas()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(WebviewTabsBarState::fontIconName(name), shown);
    }

    // The index is the position of the first tab whose centre lies to the right of the point, or
    // the number of tabs if there is none. With centres at 108, 312 and 516, x = 100 gives 0, 120
    // gives 1 and 560 gives 3. In the table -1 stands for no index.
    void insertionIndex_data()
    {
        QTest::addColumn<OptionalRect>("strip");
        QTest::addColumn<QList<OptionalRect>>("tabs");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<int>("index");
        const OptionalRect strip = QRectF(0, 0, 1000, 44);
        QTest::newRow("left of A's centre: 0") << strip << threeTabs() << QPointF(100, 20) << 0;
        QTest::newRow("right of A's centre: 1") << strip << threeTabs() << QPointF(120, 20) << 1;
        QTest::newRow("past C's centre: 3") << strip << threeTabs() << QPointF(560, 20) << 3;
        // The empty rest of the strip after the last tab still takes drops, so a tab can be
        // appended without aiming at the last one.
        QTest::newRow("in the filler: 3") << strip << threeTabs() << QPointF(900, 20) << 3;
        QTest::newRow("above the strip: none") << strip << threeTabs() << QPointF(100, -1) << -1;
        QTest::newRow("below the strip: none") << strip << threeTabs() << QPointF(100, 45) << -1;
        QTest::newRow("hidden strip: none") << OptionalRect() << threeTabs() << QPointF(100, 20) << -1;
        QTest::newRow("not finite: none") << strip << threeTabs() << QPointF(notANumber, 20) << -1;
        QTest::newRow("infinite: none") << strip << threeTabs() << QPointF(100, unbounded) << -1;
        // The tab without a rectangle keeps its place in the count. At x = 300 the first centre,
        // 108, is passed and the next readable one, 516, is not; that tab is at position 2, so the
        // answer is 2 and not 1.
        QTest::newRow("an unreadable tab is skipped")
            << strip << QList<OptionalRect>{QRectF(8, 0, 200, 38), OptionalRect(), QRectF(416, 0, 200, 38)}
            << QPointF(300, 20) << 2;
        QTest::newRow("no tabs: 0") << strip << QList<OptionalRect>{} << QPointF(300, 20) << 0;
    }
    void insertionIndex()
    {
        QFETCH(OptionalRect, strip);
        QFETCH(QList<OptionalRect>, tabs);
        QFETCH(QPointF, point);
        QFETCH(int, index);
        QCOMPARE(bar::insertionIndex(strip, tabs, point).value_or(-1), index);
    }

    // The tabs and strip are given in scene coordinates, while the result is measured from the
    // strip's left edge. Both start 100 further right here, so forgetting to subtract the strip's
    // position would show up in the numbers.
    void insertionMarker_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<OptionalRect>("strip");
        QTest::addColumn<QList<OptionalRect>>("tabs");
        QTest::addColumn<double>("x");
        const OptionalRect strip = QRectF(100, 0, 1000, 44);
        QList<OptionalRect> shifted;
        // Moves the three tabs along with the strip, to 108, 312 and 516. Dereferencing is fine
        // because threeTabs fills in each rectangle.
        for (const OptionalRect& r : threeTabs())
            shifted.append(r->translated(100, 0));
        QTest::newRow("2 before the first tab") << 0 << strip << shifted << 6.0;
        QTest::newRow("2 before the second tab") << 1 << strip << shifted << 210.0;
        // Index 3 has no tab to stand before, so the marker goes by the right edge of the last
        // one: 716 - 100 + 2 = 618. For index 1 it is 312 - 100 - 2 = 210.
        QTest::newRow("appending: 2 after the last tab") << 3 << strip << shifted << 618.0;
        QTest::newRow("no tabs: 6 in") << 0 << strip << QList<OptionalRect>{} << 6.0;
        QTest::newRow("unreadable tab: 6 in") << 1 << strip << QList<OptionalRect>{shifted[0], OptionalRect()} << 6.0;
        QTest::newRow("strip unreadable: 4") << 1 << OptionalRect() << shifted << 4.0;
        // 40 - 100 - 2 gives -62, which is held at 0 so the marker stays on the strip. In the row
        // after this, 1200 - 100 - 2 = 1098 is held at 996, which is 4 short of the width of 1000.
        QTest::newRow("tab scrolled out to the left: kept at 0")
            << 0 << strip << QList<OptionalRect>{QRectF(40, 0, 200, 38)} << 0.0;
        QTest::newRow("tab scrolled out to the right: kept inside")
            << 1 << strip << QList<OptionalRect>{QRectF(900, 0, 200, 38), QRectF(1200, 0, 200, 38)} << 996.0;
    }
    void insertionMarker()
    {
        QFETCH(int, index);
        QFETCH(OptionalRect, strip);
        QFETCH(QList<OptionalRect>, tabs);
        QFETCH(double, x);
        QCOMPARE(bar::insertionMarkerX(index, strip, tabs, 1000), x);
    }

    // Refresh brings its own divider along, so both vanish together. The pane group and the saving
    // group are each followed by a divider even when they are empty, which is why a menu without
    // either begins with two dividers before "Close tab".
    void tabMenus_data()
    {
        QTest::addColumn<bool>("web");
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<bool>("split");
        QTest::addColumn<bool>("otherPane");
        QTest::addColumn<bool>("saving");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("a refreshable web tab that can split, saving wired")
            << true << true << true << false << true
            << QStringList{"Refresh page",
                           "-",
                           "Split right",
                           "Split below",
                           "Split left",
                           "Split above",
                           "-",
                           "Save tab…",
                           "Save current tabs as a set…",
                           "Open saved tabs…",
                           "-",
                           "Close tab"};
        // The saving offers are all on here, yet "Save tab…" is missing: it also needs a web tab,
        // whereas saving the set and opening saved tabs do not.
        QTest::newRow("a native tab starts with the pane group, no Save tab")
            << false << false << true << false << true
            << QStringList{"Split right",      "Split below", "Split left",
                           "Split above",      "-",           "Save current tabs as a set…",
                           "Open saved tabs…", "-",           "Close tab"};
        QTest::newRow("no pane actions and no refresh: begins with a divider")
            << true << false << false << false << false << QStringList{"-", "-", "Close tab"};
        QTest::newRow("two panes") << true << false << false << true << false
                                   << QStringList{"Move to other pane", "Merge panes", "-", "-", "Close tab"};
    }
    void tabMenus()
    {
        QFETCH(bool, web);
        QFETCH(bool, refresh);
        QFETCH(bool, split);
        QFETCH(bool, otherPane);
        QFETCH(bool, saving);
        QFETCH(QStringList, entries);
        bar::TabMenuOffers offers;
        offers.isWebTab = web;
        offers.canRefresh = refresh;
        offers.canSplit = split;
        offers.canMoveToOtherPane = otherPane;
        offers.canMergePanes = otherPane;
        // One flag drives three offers, and otherPane above drives two, to keep the table small.
        // Rows that need these offers to differ would need columns of their own.
        offers.saveTab = offers.saveSet = offers.openSaved = saving;
        const QList<bar::MenuEntry> menu = bar::tabMenu(offers);
        QCOMPARE(texts(menu), entries);
        // The ellipsis is the one character, not three dots.
        for (const bar::MenuEntry& entry : menu)
            QVERIFY(!entry.text.contains(QStringLiteral("...")));
    }

    // The flags follow the full menu: save current tab, save all tabs, divider, open saved tabs.
    // Saving the current tab needs a web tab to be selected, and saving the set needs a web tab
    // anywhere. The divider counts as enabled.
    void savedTabsMenus_data()
    {
        QTest::addColumn<bool>("selectedIsWeb");
        QTest::addColumn<bool>("anyWeb");
        QTest::addColumn<QList<bool>>("enabled");
        QTest::newRow("a web tab selected") << true << true << QList<bool>{true, true, true, true};
        QTest::newRow("a native tab selected, a web tab elsewhere")
            << false << true << QList<bool>{false, true, true, true};
        QTest::newRow("every tab native") << false << false << QList<bool>{false, false, true, true};
    }
    void savedTabsMenus()
    {
        QFETCH(bool, selectedIsWeb);
        QFETCH(bool, anyWeb);
        QFETCH(QList<bool>, enabled);
        const QList<bar::MenuEntry> menu = bar::savedTabsMenu(true, true, true, selectedIsWeb, anyWeb);
        QCOMPARE(texts(menu), (QStringList{"Save current tab…", "Save all tabs as a set…", "-", "Open saved tabs…"}));
        QList<bool> found;
        for (const bar::MenuEntry& entry : menu)
            found.append(entry.enabled);
        QCOMPARE(found, enabled);
        // With entries on just one side of the divider, the divider goes too. This differs from
        // the tab menu, which keeps dividers around empty groups.
        QCOMPARE(texts(bar::savedTabsMenu(false, false, true, true, true)), QStringList{"Open saved tabs…"});
        QCOMPARE(texts(bar::savedTabsMenu(true, false, false, true, true)), QStringList{"Save current tab…"});
    }

    // Drives the state object directly, without QML, in the order in which pointer and drag events
    // may reach it. The parts share one object and its spies, so the counts add up from part to
    // part.
    void dragBookkeeping()
    {
        WebviewTabsBarState state;
        QSignalSpy ended(&state, &WebviewTabsBarState::dragEndedFor);
        QSignalSpy cancelled(&state, &WebviewTabsBarState::dragCancelledFor);
        QSignalSpy started(&state, &WebviewTabsBarState::dragStartedFor);
        QVERIFY(!WebviewTabsBarState::dragAllowed(Qt::RightButton));
        // The left button must be the one button held; pressing the right one as well rules a drag
        // out.
        QVERIFY(!WebviewTabsBarState::dragAllowed(Qt::LeftButton | Qt::RightButton));
        QVERIFY(WebviewTabsBarState::dragAllowed(Qt::LeftButton));

        // A cancelled pointer ends in a cancel, never in an end.
        state.pointerDown(QStringLiteral("a"), QPointF(10, 10));
        // This cancel comes before any drag exists. It must not block the start that follows, nor
        // add a second cancel signal: after the whole sequence the count is 1.
        state.pointerCancelled(QStringLiteral("a"));
        state.dragStarted(QStringLiteral("a"));
        QCOMPARE(started.count(), 1);
        state.dragMoved(QStringLiteral("a"), QPointF(40, 10));
        state.pointerCancelled(QStringLiteral("a"));
        QVERIFY(state.isCancelled(QStringLiteral("a")));
        state.dragEnded(QStringLiteral("a"), QPointF(90, 90), false);
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(ended.count(), 0);
        QVERIFY(state.activeDragList().isEmpty());

        // A new press forgets the cancel; the end reports the last position on the title.
        state.pointerDown(QStringLiteral("a"), QPointF(10, 10));
        QVERIFY(!state.isCancelled(QStringLiteral("a")));
        state.dragStarted(QStringLiteral("a"));
        state.dragMoved(QStringLiteral("a"), QPointF(50, 12));
        // The release on the title gives (60, 14), and that is reported in place of the (900, 900)
        // passed to dragEnded. The last argument, true, is handed on unchanged.
        state.pointerUp(QStringLiteral("a"), QPointF(60, 14));
        state.dragEnded(QStringLiteral("a"), QPointF(900, 900), true);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended.first().at(1).toPointF(), QPointF(60, 14));
        QCOMPARE(ended.first().at(2).toBool(), true);

        // A press released without a drag forgets its position: the end offset is used.
        state.pointerDown(QStringLiteral("b"), QPointF(5, 5));
        // If the released position (6, 6) were kept, the later drag would end there. With no
        // position on record, dragEnded's own (70, 7) is reported.
        state.pointerUp(QStringLiteral("b"), QPointF(6, 6));
        state.dragStarted(QStringLiteral("b"));
        state.dragEnded(QStringLiteral("b"), QPointF(70, 7), false);
        QCOMPARE(ended.last().at(1).toPointF(), QPointF(70, 7));
        QCOMPARE(cancelled.count(), 1);
    }

    // The second argument of sceneRect asks for the part left over after clipping. The clipper
    // covers x from 100 to 200: "inside" runs from 120 to 320 and is cut to a width of 80, while
    // "outside" starts at 250 and has nothing left.
    void onlyWhatCanBeSeenHasARectangle()
    {
        testing::QmlHarness harness(QSize(400, 200));
        QVERIFY(harness.loadInline(R"(
import QtQuick
Item {
    Item {
        objectName: "clipper"; x: 100; y: 10; width: 100; height: 50; clip: true
        Item { objectName: "inside"; x: 20; y: 0; width: 200; height: 40 }
        Item { objectName: "outside"; x: 150; y: 0; width: 50; height: 40 }
    }
    Item { objectName: "faded"; opacity: 0; Item { objectName: "underFaded"; width: 10; height: 10 } }
    Item { objectName: "hidden"; visible: false; Item { objectName: "underHidden"; width: 10; height: 10 } }
})"));
        QCOMPARE(bar::sceneRect(item(harness, "inside"), false), OptionalRect(QRectF(120, 10, 200, 40)));
        QCOMPARE(bar::sceneRect(item(harness, "inside"), true), OptionalRect(QRectF(120, 10, 80, 40)));
        QCOMPARE(bar::sceneRect(item(harness, "outside"), true), OptionalRect());
        QCOMPARE(bar::sceneRect(item(harness, "outside"), false), OptionalRect(QRectF(250, 10, 50, 40)));
        // The item itself is neither transparent nor hidden; its parent is. The check therefore
        // has to go up through the ancestors and cannot stop at the item's own properties.
        QCOMPARE(bar::sceneRect(item(harness, "underFaded"), false), OptionalRect());
        QCOMPARE(bar::sceneRect(item(harness, "underHidden"), false), OptionalRect());
        // An item that belongs to no window has no place in a scene, so it has no rectangle
        // either.
        QQuickItem detached;
        QCOMPARE(bar::sceneRect(&detached, false), OptionalRect());
    }

    void theStripPreviewsAndTakesDrops()
    {
        ShellFixture f;
        f.start(savingConfig());
        f.shell->openTab(page("/b/"));
        f.shell->openTab(page("/c/"));
        testing::QmlHarness harness(QSize(1000, 52));
        QVERIFY(harness.load(QUrl(QStringLiteral("qrc:/Vantorel/Webview/WebviewTabsBar.qml")),
                             {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(f.shell.get())},
                              {QStringLiteral("paneId"), f.shell->focusedPaneId(0)},
                              {QStringLiteral("integrated"), true}}));
        // This is the object the QML bar itself uses, so a drag can be given as plain points and
        // the marker on screen still follows.
        auto* state = harness.root()->property("tabsState").value<WebviewTabsBarState*>();
        QVERIFY(state);
        QVERIFY(harness.waitForFrame());
        // 1000 wide: the three controls take 132, the tabs of the rest are 220 each.
        QCOMPARE(state->stripWidth(), 868.0);
        for (const QString id : {"0", "1", "2"})
            QCOMPARE(item(harness, "webview-tab-" + id)->width(), 220.0);
        QList<std::pair<QString, int>> drops;
        // Records each drop that is accepted and reports it as taken. The next test sets no such
        // handler and sees its drop in the shell's layout instead.
        state->setOnDropTab([&](const QString& id, int index) {
            drops.append({id, index});
            return true;
        });

        const QPointF second = centreOf(item(harness, "webview-tab-1"));
        QSignalSpy previews(state, &WebviewTabsBarState::previewChanged);
        // One to the right of the second tab's centre is enough to pass it, so the index is 2, in
        // front of the third tab. Four further on the index is still 2, and the change signal must
        // not come again.
        QVERIFY(state->previewAt(QStringLiteral("0"), second + QPointF(1, 0)));
        QCOMPARE(state->previewIndex(), std::optional<int>(2));
        // The same index again does not redraw.
        QVERIFY(state->previewAt(QStringLiteral("0"), second + QPointF(5, 0)));
        QCOMPARE(previews.count(), 1);
        QVERIFY(harness.waitForFrame());
        QQuickItem* marker = item(harness, "webview-tab-insertion-marker");
        QVERIFY(marker->isVisible());
        const QQuickItem* third = item(harness, "webview-tab-2");
        QCOMPARE(marker->mapToScene(QPointF(0, 0)).x(), third->mapToScene(QPointF(0, 0)).x() - 2);
        QCOMPARE(marker->y(), 7.0);
        // Over the controls: outside the strip, no index and no marker.
        QVERIFY(!state->previewAt(QStringLiteral("0"), centreOf(item(harness, "workspace-new-tab"))));
        QVERIFY(!state->previewShown());
        QVERIFY(!marker->isVisible());
        QVERIFY(!state->previewAt(QString(), second));

        // The strip ends at 868 and the last tab well before 800, so the point is over the filler,
        // and the index is the number of tabs, 3.
        QVERIFY(state->previewAt(QStringLiteral("0"), QPointF(800, 20)));
        QCOMPARE(state->previewIndex(), std::optional<int>(3));
        QVERIFY(state->dropAt(QStringLiteral("0"), QPointF(800, 20)));
        QVERIFY(!state->previewShown());
        QCOMPARE(drops, (QList<std::pair<QString, int>>{{QStringLiteral("0"), 3}}));
        // 60 is below the bar's 52, so the drop is refused and the handler is not called.
        QVERIFY(!state->dropAt(QStringLiteral("0"), QPointF(800, 60)));
        QCOMPARE(drops.size(), 1);

        // A preview after the last tab outlives a tab leaving only while it still has a place.
        QVERIFY(state->previewAt(QStringLiteral("0"), QPointF(800, 20)));
        // The preview was at index 3, and with two tabs left the highest possible index is 2, so
        // it has to go. A preview at 2 is still valid when a tab is added afterwards, and stays.
        f.shell->closeTabNow(QStringLiteral("2"));
        QVERIFY(!state->previewShown());
        QVERIFY(state->previewAt(QStringLiteral("0"), QPointF(600, 20)));
        QCOMPARE(state->previewIndex(), std::optional<int>(2));
        f.shell->openTab(page("/d/"));
        QCOMPARE(state->previewIndex(), std::optional<int>(2));
        harness.saveScreenshot(QStringLiteral("tab-drag-preview"));
    }

    void theStripDropsIntoTheWorkspace()
    {
        ShellFixture f;
        WebviewShellConfig config;
        config.initialUrl = page("/a/");
        f.start(config);
        for (const char* path : {"/b/", "/c/", "/d/"})
            f.shell->openTab(page(path));
        testing::QmlHarness harness(QSize(1200, 52));
        QVERIFY(harness.load(QUrl(QStringLiteral("qrc:/Vantorel/Webview/WebviewTabsBar.qml")),
                             {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(f.shell.get())},
                              {QStringLiteral("paneId"), f.shell->focusedPaneId(0)}}));
        auto* state = harness.root()->property("tabsState").value<WebviewTabsBarState*>();
        QVERIFY(harness.waitForFrame());
        // The second tab dropped between the third and fourth lands third.
        const QPointF between =
            (centreOf(item(harness, "webview-tab-2")) + centreOf(item(harness, "webview-tab-3"))) / 2;
        // The shell is told of the drag first, as in a real one, so that the end of the test can
        // show that the drop has cleared it.
        f.shell->tabDragStarted(QStringLiteral("1"));
        QVERIFY(state->dropAt(QStringLiteral("1"), between));
        // The drop index is 3, counted with the dragged tab still in its old place. Taking tab 1
        // out shifts the later ones down by one, so it lands at position 2, between 2 and 3.
        QCOMPARE(f.shell->layout(0).focusedPane().tabs, (QStringList{"0", "2", "1", "3"}));
        QVERIFY(!f.shell->draggingTabId());
    }

    void theControlsOnlyBarRefusesDrops()
    {
        ShellFixture f;
        f.start(savingConfig());
        f.shell->openTab(page("/b/"));
        testing::QmlHarness harness(QSize(132, 52));
        QVERIFY(harness.load(QUrl(QStringLiteral("qrc:/Vantorel/Webview/WebviewTabsBar.qml")),
                             {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(f.shell.get())},
                              {QStringLiteral("paneId"), f.shell->focusedPaneId(0)},
                              {QStringLiteral("controlsOnly"), true},
                              {QStringLiteral("integrated"), true}}));
        auto* state = harness.root()->property("tabsState").value<WebviewTabsBarState*>();
        QVERIFY(harness.waitForFrame());
        // The controls use up all 132, so no strip remains. An empty strip would give index 0 if
        // it were asked, so the refusals below show that this bar does not treat itself as a drop
        // target.
        QCOMPARE(state->stripWidth(), 0.0);
        QVERIFY(state->showNewTab());
        QVERIFY(state->showSavedTabs());
        QVERIFY(state->showReopen());
        const QStringList before = f.shell->layout(0).focusedPane().tabs;
        QVERIFY(!state->previewAt(QStringLiteral("0"), QPointF(0, 20)));
        QVERIFY(!state->dropAt(QStringLiteral("0"), QPointF(0, 20)));
        QCOMPARE(f.shell->layout(0).focusedPane().tabs, before);
    }

    void manyTabsScrollAndTheSelectedOneIsRevealed()
    {
        ShellFixture f;
        WebviewShellConfig config;
        config.initialUrl = page("/a/");
        f.start(config);
        for (int i = 1; i < 10; ++i)
            f.shell->openTab(page(QStringLiteral("/p%1/").arg(i)));
        for (int i = 0; i < 10; ++i)
            f.pageOf(QString::number(i))
                ->reportLoaded(page(QStringLiteral("/p%1/").arg(i)), QStringLiteral("Jobs board %1").arg(i));
        // Opening tabs moves the selection along, so the first one is selected again before
        // loading; the strip then has no reason to scroll and starts at 0.
        f.shell->selectTab(QStringLiteral("0"));
        testing::QmlHarness harness(QSize(1000, 52));
        QVERIFY(harness.load(QUrl(QStringLiteral("qrc:/Vantorel/Webview/WebviewTabsBar.qml")),
                             {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(f.shell.get())},
                              {QStringLiteral("paneId"), f.shell->focusedPaneId(0)},
                              {QStringLiteral("integrated"), true}}));
        QVERIFY(harness.waitForFrame());
        QQuickItem* strip = item(harness, "webview-tab-strip");
        // Ten shares of at most 988 come to less than 130 each, so the lower limit applies. The
        // tabs then need over 1300 and the strip has to scroll.
        QCOMPARE(item(harness, "webview-tab-9")->width(), 130.0);
        QCOMPARE(strip->property("contentX").toDouble(), 0.0);
        harness.saveScreenshot(QStringLiteral("tabs-bar-overflow"));

        // The last tab selected: the strip scrolls until its right edge meets the strip's.
        f.shell->selectTab(QStringLiteral("9"));
        QQuickItem* last = item(harness, "webview-tab-9");
        const auto rightGap = [&] {
            return strip->mapToScene(QPointF(strip->width(), 0)).x() - last->mapToScene(QPointF(last->width(), 0)).x();
        };
        // Polled, because the scroll need not have happened by the time selectTab returns.
        QTRY_COMPARE(rightGap(), 0.0);
        // Rebuilt with the same tabs and width: the scroll position is left alone.
        strip->setProperty("contentX", 100.0);
        f.shell->selectTab(QStringLiteral("9"));
        harness.root()->property("tabsState").value<WebviewTabsBarState*>()->revealSelected();
        // Lets work that is already queued run first. Otherwise the comparison could pass just
        // before a late scroll.
        testing::settlePostedWork();
        QCOMPARE(strip->property("contentX").toDouble(), 100.0);
    }

    // The window is 800 by 600 and the menu keeps 8 from its edges. A menu of 240 by 300 can thus
    // start at 552, 292 at the furthest, and at 8, 8 at the nearest.
    void menusOpenAtThePointInsideTheWindow_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QSizeF>("menu");
        QTest::addColumn<QPointF>("origin");
        const QSizeF menu(240, 300);
        QTest::newRow("room everywhere") << QPointF(100, 50) << menu << QPointF(100, 50);
        QTest::newRow("past the right edge") << QPointF(700, 50) << menu << QPointF(800 - 240 - 8, 50);
        QTest::newRow("past the bottom") << QPointF(100, 500) << menu << QPointF(100, 600 - 300 - 8);
        QTest::newRow("past both") << QPointF(790, 590) << menu << QPointF(552, 292);
        QTest::newRow("at the very corner") << QPointF(0, 0) << menu << QPointF(8, 8);
        QTest::newRow("exactly fits") << QPointF(552, 292) << menu << QPointF(552, 292);
        // The lower limit would be 600 - 700 - 8, which is negative. The margin of 8 at the top
        // wins, so the menu's beginning stays reachable and its end runs over.
        QTest::newRow("taller than the window") << QPointF(100, 200) << QSizeF(240, 700) << QPointF(100, 8);
    }
    void menusOpenAtThePointInsideTheWindow()
    {
        QFETCH(QPointF, point);
        QFETCH(QSizeF, menu);
        QFETCH(QPointF, origin);
        QCOMPARE(bar::menuOrigin(point, menu, QSizeF(800, 600)), origin);
    }

    void theTabMenuStaysInsideANarrowWindow()
    {
        ShellFixture f;
        WebviewShellConfig config = savingConfig();
        f.start(config);
        f.shell->openTab(page("/b/"));
        f.pageOf(QStringLiteral("0"))->reportLoaded(page("/a/"), QStringLiteral("Dispatch"));
        f.pageOf(QStringLiteral("1"))->reportLoaded(page("/b/"), QStringLiteral("Jobs"));
        const QSizeF window(460, 480);
        testing::QmlHarness harness(window.toSize());
        QVERIFY(loadFocusedBar(harness, f));
        QVERIFY(harness.waitForFrame());
        QQuickItem* title = harness.findInWindow(QStringLiteral("webview-tab-title-1"));
        QVERIFY(title && title->isVisible());
        // Close to the title's lower right corner but still on it, so the click hits the tab while
        // leaving the menu as little room as possible.
        const QPointF corner = title->mapToScene(QPointF(title->width() - 4, title->height() - 4));
        QTest::mouseClick(harness.window(), Qt::RightButton, {}, corner.toPoint());
        QQuickItem* card = nullptr;
        // The assignment inside the condition is repeated with each poll, so card ends up pointing
        // at the menu once it exists and is shown.
        QTRY_VERIFY((card = harness.findInWindow(QStringLiteral("webview-tab-menu-surface"))) && card->isVisible());
        const auto shown = [card] { return QRectF(card->mapToScene(QPointF(0, 0)), card->size()); };
        // Hung at the point it would cross the right edge and the bottom: moved back inside, 8 from both.
        QTRY_COMPARE(shown().bottom(), window.height() - 8);
        // These two lines guard the test itself: if the menu became small enough to fit at the
        // click point, the position checks would no longer show that it had been moved.
        QVERIFY(corner.y() + shown().height() > window.height() - 8);
        QVERIFY(corner.x() + shown().width() > window.width() - 8);
        QCOMPARE(shown().right(), window.width() - 8);
        QVERIFY(shown().top() >= 8 && shown().left() >= 8);
    }

    void aTabsTooltipShowsItsTitleAsPlainText()
    {
        ShellFixture f;
        WebviewShellConfig config = savingConfig();
        f.start(config);
        f.shell->openTab(page("/b/"));
        // Text that would be taken for markup if the format were detected automatically: the tags
        // would disappear from view and the image would be requested.
        const QString title = QStringLiteral("<b>Jobs</b> <img src=\"http://127.0.0.1:9/x.png\">");
        f.pageOf(QStringLiteral("1"))->reportLoaded(page("/b/"), title);
        testing::QmlHarness harness(QSize(900, 200));
        QVERIFY(loadFocusedBar(harness, f));
        QVERIFY(harness.waitForFrame());
        QQuickItem* tab = harness.findInWindow(QStringLiteral("webview-tab-title-1"));
        QVERIFY(tab && tab->isVisible());
        QTest::mouseMove(harness.window(), centreOf(tab).toPoint());
        QQuickItem* tip = nullptr;
        QTRY_VERIFY((tip = harness.findInWindow(QStringLiteral("webview-tab-tooltip-1"))) && tip->isVisible());
        // The tooltip also holds other lines and the isolating marks, so the title is looked for
        // inside the text. It has to be there with its tags untouched.
        QVERIFY(tip->property("text").toString().contains(title));
        QCOMPARE(tip->property("textFormat").toInt(), int(Qt::PlainText));
    }

    void theMenusOfferAndDispatch()
    {
        ShellFixture f;
        QList<QStringList> saved;
        WebviewShellConfig config = savingConfig();
        // Builds nothing; the map tab opened further down matters here just for being a native
        // tab.
        config.builders.liveMap = [] { return nullptr; };
        // Takes the place of the empty callback and adds one list of addresses per call, so both
        // the number of saves and the tabs in each can be compared. A tab without web content adds
        // an empty string.
        config.reports.onSaveTab = [&](const QList<WorkspaceTabSnapshot>& tabs) {
            QStringList urls;
            for (const WorkspaceTabSnapshot& tab : tabs)
                urls.append(tab.web ? tab.web->url.toString() : QString());
            saved.append(urls);
        };
        f.start(config);
        f.shell->openTab(page("/b/"));
        f.pageOf(QStringLiteral("0"))->reportLoaded(page("/a/"), QStringLiteral("Dispatch"));
        f.pageOf(QStringLiteral("1"))->reportLoaded(page("/b/"), QStringLiteral("Jobs"));
        testing::QmlHarness harness(QSize(900, 640));
        QVERIFY(loadFocusedBar(harness, f));
        QVERIFY(harness.waitForFrame());
        // Clicks menu entries as well as buttons. A failed check in here returns from the lambda
        // alone: the failure is recorded, but the test goes on after the call.
        const auto open = [&](const QString& key) {
            QQuickItem* button = harness.findInWindow(key);
            QVERIFY2(button && button->isVisible(), qPrintable(key));
            QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centreOf(button).toPoint());
        };
        const auto entry = [&](const QString& value) {
            return harness.findInWindow(QStringLiteral("menu-entry-") + value);
        };

        // The selected tab's actions open its menu below the button.
        open(QStringLiteral("webview-tab-actions-1"));
        QTRY_VERIFY(entry(QStringLiteral("close")) && entry(QStringLiteral("close"))->isVisible());
        QQuickItem* actions = item(harness, "webview-tab-actions-1");
        QQuickItem* card = harness.findInWindow(QStringLiteral("webview-tab-menu-surface"));
        QVERIFY(card);
        // The menu's top left corner meets the button's bottom left corner. The window is large
        // enough here for the menu not to be moved back inside.
        QCOMPARE(card->mapToScene(QPointF(0, 0)), actions->mapToScene(QPointF(0, actions->height())));
        QVERIFY(entry(QStringLiteral("refresh")));
        QVERIFY(entry(QStringLiteral("splitRight")));
        QVERIFY(!entry(QStringLiteral("mergePanes")));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("tab-context-menu"));
        open(QStringLiteral("menu-entry-save"));
        QCOMPARE(saved, (QList<QStringList>{{page("/b/").toString()}}));

        // The saved-tabs menu saves the selected tab, and offers nothing to save beside a native tab.
        const auto savedEntry = [&](const QString& value) {
            return harness.findInWindow(QStringLiteral("saved-tabs-entry-") + value);
        };
        // An entry can still be found after its menu has closed, so being present is not enough
        // and visibility is asked for as well.
        const auto savedShown = [&](const QString& value) {
            QQuickItem* found = savedEntry(value);
            return found && found->isVisible();
        };
        open(QStringLiteral("workspace-saved-tabs"));
        QTRY_VERIFY(savedShown(QStringLiteral("open")));
        QVERIFY(harness.findInWindow(QStringLiteral("saved-tabs-menu-surface")));
        QVERIFY(savedShown(QStringLiteral("save")) && savedEntry(QStringLiteral("save"))->isEnabled());
        QVERIFY(!savedShown(QStringLiteral("set")));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("saved-tabs-menu"));
        open(QStringLiteral("saved-tabs-entry-save"));
        QCOMPARE(saved, (QList<QStringList>{{page("/b/").toString()}, {page("/b/").toString()}}));
        // The button also closes an open menu, so the menu must be gone before the button is
        // pressed again below; otherwise that press could close it instead of opening it.
        QTRY_VERIFY(!savedShown(QStringLiteral("open")));

        f.shell->openNativeMapTab();
        QVERIFY(harness.waitForFrame());
        open(QStringLiteral("workspace-saved-tabs"));
        QTRY_VERIFY(savedShown(QStringLiteral("save")));
        // The map tab is now selected, so saving the current tab stays in the menu but is
        // disabled, as in the table of savedTabsMenus.
        QVERIFY(!savedEntry(QStringLiteral("save"))->isEnabled());
        // Pressing the button again closes the menu.
        open(QStringLiteral("workspace-saved-tabs"));
        QTRY_VERIFY(!savedShown(QStringLiteral("save")));

        // A right click on a tab that is not selected: "Close tab" closes exactly that one.
        const QString map = *f.shell->selectedTabId();
        QTest::mouseClick(harness.window(), Qt::RightButton, {},
                          centreOf(item(harness, "webview-tab-title-0")).toPoint());
        QTRY_VERIFY(entry(QStringLiteral("close")) && entry(QStringLiteral("close"))->isVisible());
        open(QStringLiteral("menu-entry-close"));
        QTRY_VERIFY(!f.shell->tab(QStringLiteral("0")));
        QVERIFY(f.shell->tab(QStringLiteral("1")));
        QCOMPARE(*f.shell->selectedTabId(), map);
    }
};

// The constructor of this static object registers the class before main runs, so no other code has
// to name the test.
static testing::RegisterWebviewTest<TabsBarTest> registerTabsBar;

} // namespace vantorel

#include "test_tabs_bar.moc"
