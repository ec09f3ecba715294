/*
 * Exercises the workspace's native sidebar and profile button on top of a real WebviewShellState.
 * Some tests load WebviewShell.qml in a harness and click items found by object name; others drive
 * WorkspaceNativeSidebar or DesktopNativeProfileButton directly, without QML. start() must come
 * first, because it builds the shell and reports tab "0" as loaded and ready; the sidebar tests
 * then hand the menu over as JSON. Outcomes are read from the item tree, from the deep links
 * recorded by the page of tab "0" and from the number of open tabs.
 */
#include "webview_test_registry.h"

#include "shell_fixture.h"
#include "support/qml/qml_harness.h"
#include "support/settle_posted_work.h"
#include "webview/desktop_native_profile_button.h"
#include "webview/navigation/navigation_catalog.h"
#include "webview/workspace_native_sidebar.h"

#include <QQuickItem>
#include <QTest>

// Declared at global scope: the same declarations inside namespace vantorel would name different
// functions, and the calls in initTestCase() would not link.
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Webview();
void qml_register_types_Vantorel_LiveMapSync();

namespace vantorel {

using testing::drawnItem;
using testing::page;
using testing::ShellFixture;

namespace {

// The path goes through page(), so the stored URL is the same one that rowName() later builds a
// row name from. Without a section argument the page stays sectionless, as the favourite does.
NavigationPage menuPage(const QString& title, const QString& path, std::optional<QString> section = std::nullopt)
{
    NavigationPage p;
    p.title = title;
    p.url = page(path);
    p.icon = QStringLiteral("fa-route");
    p.section = std::move(section);
    return p;
}

// Two apps in two different groups, so that with "/fleet/" loaded one group holds the current app
// and the other does not. The favourite's address appears in neither app, so a row for "/drivers/"
// can come from the favourites alone. The catalog is built typed and then serialised, because
// setNavigationCatalog() is given JSON.
Json menuDocument()
{
    NavigationApp fleet;
    fleet.id = QStringLiteral("fleet");
    fleet.name = QStringLiteral("Fleet");
    fleet.icon = QStringLiteral("fa-truck");
    fleet.url = page(QStringLiteral("/fleet/"));
    fleet.group = QStringLiteral("Telematics");
    fleet.pages = {menuPage(QStringLiteral("Trips"), QStringLiteral("/tracking/trips/"), QStringLiteral("Reports")),
                   menuPage(QStringLiteral("Fuel use"), QStringLiteral("/tracking/fuel/"), QStringLiteral("Reports"))};
    NavigationApp jobs;
    jobs.id = QStringLiteral("jobs");
    jobs.name = QStringLiteral("Jobs");
    jobs.icon = QStringLiteral("fa-clipboard");
    jobs.url = page(QStringLiteral("/jobs/"));
    jobs.group = QStringLiteral("Scheduling");
    NavigationPage favourite = menuPage(QStringLiteral("Drivers"), QStringLiteral("/drivers/"));
    favourite.icon = QStringLiteral("fa-user");
    favourite.badge = QStringLiteral("3");
    return NavigationCatalog({fleet, jobs}, {favourite}, std::nullopt, true, {}).toJson();
}

// Null both when nothing has that name and when the object found is not a visual item.
QQuickItem* item(testing::QmlHarness& harness, const QString& name)
{
    return qobject_cast<QQuickItem*>(harness.find(name));
}

// isVisible() is the effective state, so an item under a hidden parent counts as not shown. A
// missing item gives false as well; where hidden and missing must be told apart, the tests call
// harness.find() in addition.
bool shown(testing::QmlHarness& harness, const QString& name)
{
    QQuickItem* it = item(harness, name);
    return it && it->isVisible();
}

// QVERIFY2 returns from this helper and not from the test that called it, so after a missing item
// the failure is recorded but the caller runs on.
void click(testing::QmlHarness& harness, const QString& name)
{
    QQuickItem* it = item(harness, name);
    QVERIFY2(it, qPrintable(name));
    // mouseClick() expects window coordinates, so the item's own centre is mapped to the scene
    // first.
    const QPointF centre = it->mapToScene(QPointF(it->width() / 2, it->height() / 2));
    QTest::mouseClick(harness.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

/// A row of the profile card, which the popup keeps in the window's overlay.
QQuickItem* cardRow(testing::QmlHarness& harness, const QString& name)
{
    // The search starts at the popup's contentItem, since the rows are not found through the
    // harness's own lookup here.
    QObject* card = harness.find(QStringLiteral("workspace-native-account-menu"));
    QQuickItem* row = card ? drawnItem(card->property("contentItem").value<QQuickItem*>(), name) : nullptr;
    // A row counts once the popup's "opened" is true, and that happens after any enter transition
    // has finished. Right after a click this can still be null, so callers wait with qWaitFor()
    // before they use a row.
    return row && row->isVisible() && card->property("opened").toBool() ? row : nullptr;
}

// Takes an item that is already resolved, for card rows that come from cardRow(). A null one fails
// here before it is dereferenced.
void clickItem(testing::QmlHarness& harness, QQuickItem* it)
{
    QVERIFY(it);
    const QPointF centre = it->mapToScene(QPointF(it->width() / 2, it->height() / 2));
    QTest::mouseClick(harness.window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

// Page rows are named after their full address, unlike app and group rows, which carry keys such
// as "fleet" or "group:Scheduling".
QString rowName(const QString& path)
{
    return QStringLiteral("desktop-native-sidebar-row-") + page(path).toString();
}

} // namespace

// In these tests the fixture is declared before the harness, sidebar or button that uses its
// shell. Locals are destroyed in reverse order, so the shell outlives its users; keep that order
// when adding a test.
class NativeSidebarViewTest : public QObject
{
    Q_OBJECT

    void start(ShellFixture& f, WebviewShellConfig config = {})
    {
        // The services are changed on a copy before the shell is constructed from them. Addresses
        // are resolved against the test origin, which is what lets a page on another host be told
        // apart.
        WebviewShellServices services = f.services();
        services.navigationPageAddress = [](const QString& address) {
            return navigationPageUri(address, QUrl(testing::testOrigin));
        };
        // A test may bring its own start address; the default fills in when there is none.
        if (!config.initialUrl)
            config.initialUrl = page(QStringLiteral("/fleet/"));
        f.shell = std::make_unique<WebviewShellState>(std::move(config), services);
        f.pageOf(QStringLiteral("0"))->reportLoaded(page(QStringLiteral("/fleet/")), QStringLiteral("Fleet"));
        // Plays the page's part in announcing that its desktop chrome is ready, after the load
        // report above.
        DesktopWebChromeState ready;
        ready.ready = true;
        f.pageOf(QStringLiteral("0"))->options().callbacks.onDesktopChromeChanged(ready);
    }

private slots:
    // Qt Test runs this slot once before the tests, so the types are registered before a harness
    // loads the QML.
    void initTestCase()
    {
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Webview();
        qml_register_types_Vantorel_LiveMapSync();
    }

    // The steps build on each other: the search text set halfway must survive hiding and showing
    // the sidebar, and the page clicked at the end is the one that search found.
    void sidebarListsSearchesAndOpensAPageInTheTab()
    {
        ShellFixture f;
        start(f);
        f.shell->setNavigationCatalog(QStringLiteral("primary"), menuDocument());
        testing::QmlHarness harness(QSize(1200, 800));
        QVERIFY(harness.load(QUrl(QStringLiteral("qrc:/Vantorel/Webview/WebviewShell.qml")),
                             {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(f.shell.get())}}));
        QVERIFY(shown(harness, QStringLiteral("workspace-native-sidebar-toggle")));
        QVERIFY(shown(harness, QStringLiteral("desktop-native-sidebar")));
        QVERIFY(!shown(harness, QStringLiteral("workspace-native-sidebar-scrim")));
        // A web page is pushed aside by the docked sidebar.
        QCOMPARE(item(harness, QStringLiteral("workspace-native-sidebar-content"))->x(), 264.0);
        // The current app's group and the favourites are open; the other group shows its count.
        QVERIFY(shown(harness, QStringLiteral("desktop-native-sidebar-row-favourites")));
        QVERIFY(shown(harness, rowName(QStringLiteral("/drivers/"))));
        QVERIFY(shown(harness, QStringLiteral("desktop-native-sidebar-row-fleet")));
        QVERIFY(shown(harness, QStringLiteral("desktop-native-sidebar-row-fleet-marker")));
        QVERIFY(shown(harness, QStringLiteral("desktop-native-sidebar-row-group:Scheduling")));
        // Asks find() and not shown(): the app row of a closed group must not exist at all, which
        // is stricter than being hidden.
        QVERIFY(!harness.find(QStringLiteral("desktop-native-sidebar-row-jobs")));
        harness.saveScreenshot(QStringLiteral("nav-sidebar"));

        // The text is set as a property, without key events, and a frame is awaited so that
        // bindings and rows have caught up before they are checked.
        harness.find(QStringLiteral("mobile-workspace-menu-search"))->setProperty("text", QStringLiteral("fuel"));
        QVERIFY(harness.waitForFrame());
        QVERIFY(!shown(harness, QStringLiteral("desktop-sidebar-quick-actions")));
        QVERIFY(shown(harness, QStringLiteral("mobile-workspace-menu-search-clear")));
        // "fuel" matches the title "Fuel use", so case does not matter, while "Drivers" drops out
        // of the list.
        QVERIFY(shown(harness, rowName(QStringLiteral("/tracking/fuel/"))));
        QVERIFY(!harness.find(rowName(QStringLiteral("/drivers/"))));
        harness.saveScreenshot(QStringLiteral("nav-sidebar-search"));

        // Hidden, the sidebar stays built with its search; shown again it is as it was.
        f.shell->titleBarAction(0, QStringLiteral("sidebar"), 1200);
        QVERIFY(harness.waitForFrame());
        QVERIFY(!shown(harness, QStringLiteral("desktop-native-sidebar")));
        // Together with the check above this proves hidden but still built. The content moves back
        // from 264 to 0 at the same time.
        QVERIFY(harness.find(QStringLiteral("desktop-native-sidebar")));
        QCOMPARE(item(harness, QStringLiteral("workspace-native-sidebar-content"))->x(), 0.0);
        // The same action a second time opens the sidebar again, so it works as a toggle.
        f.shell->titleBarAction(0, QStringLiteral("sidebar"), 1200);
        QVERIFY(harness.waitForFrame());
        QCOMPARE(harness.find(QStringLiteral("mobile-workspace-menu-search"))->property("text").toString(),
                 QStringLiteral("fuel"));

        // The chosen page loads in the selected web tab of the same session.
        click(harness, rowName(QStringLiteral("/tracking/fuel/")));
        const auto& links = f.pageOf(QStringLiteral("0"))->deepLinks;
        // One deep link and still one tab: the page went to the existing tab and was requested
        // once.
        QCOMPARE(links.size(), 1);
        QCOMPARE(links.first().first, page(QStringLiteral("/tracking/fuel/")));
        QCOMPARE(f.shell->openTabCount(), 1);
    }

    void narrowNativeTabFloatsTheSidebarOverAScrim()
    {
        ShellFixture f;
        WebviewShellConfig config;
        // A builder that returns null is enough here, as the test needs a selected native map tab
        // and no screen in it. It has to be set before the config is moved into the shell.
        config.builders.liveMap = [] { return nullptr; };
        start(f, std::move(config));
        f.shell->setNavigationCatalog(QStringLiteral("primary"), menuDocument());
        f.shell->openNativeMapTab();
        WorkspaceNativeSidebar sidebar;
        sidebar.setShell(f.shell.get());
        sidebar.setAvailableWidth(700);
        QVERIFY(!sidebar.isVisible());
        // Before the first opening nothing is retained, yet the slot width is already known.
        QVERIFY(!sidebar.retained());
        QCOMPARE(sidebar.slotWidth(), 264.0);
        f.shell->setDesktopNativeSidebarOpen(0, true, 700.0);
        QVERIFY(sidebar.isVisible());
        QVERIFY(sidebar.scrim());
        // Floating means the sidebar is 264 wide while the content is inset by 0, so the native
        // tab keeps the full 700.
        QCOMPARE(sidebar.contentInset(), 0.0);
        QCOMPARE(sidebar.sidebarWidth(), 264.0);
        // Nothing in this menu is the map page, so the favourites and the first group are open.
        QCOMPARE(sidebar.drawer()->rowCount(), 5);
        for (const auto& row : sidebar.drawer()->rows())
            QVERIFY(!row.current);
        sidebar.dismiss();
        QVERIFY(!sidebar.isVisible());
        // Once opened, it stays retained after dismissal, in line with the QML test above, where
        // the hidden sidebar can still be found.
        QVERIFY(sidebar.retained());
        // A web tab is always pushed aside, also in a narrow window.
        f.shell->selectTab(QStringLiteral("0"));
        // The width is again 700 and just the selected tab differs, so the change from scrim to
        // docked comes from the kind of tab. Opening is repeated because dismiss() closed the
        // sidebar.
        f.shell->setDesktopNativeSidebarOpen(0, true, 700.0);
        QVERIFY(sidebar.docked());
        QCOMPARE(sidebar.contentInset(), 264.0);
    }

    void pageOutsideTheMenuOrRefusedByTheGateOpensNothing_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("not in the menu") << page(QStringLiteral("/elsewhere/")).toString();
        // Same path as the "Fuel use" page, so a lookup that compared paths and ignored the host
        // would wrongly open it.
        QTest::newRow("another host") << QStringLiteral("https://other.example.test/tracking/fuel/");
    }

    void pageOutsideTheMenuOrRefusedByTheGateOpensNothing()
    {
        QFETCH(QString, address);
        ShellFixture f;
        start(f);
        Json document = menuDocument();
        // Puts the foreign address into the menu itself. The "another host" case can then not pass
        // merely because the page is unlisted; it has to be refused for its host.
        document["favourites"].push_back(Json{{"title", "Away"}, {"url", "https://other.example.test/tracking/fuel/"}});
        f.shell->setNavigationCatalog(QStringLiteral("primary"), document);
        f.shell->openDesktopSidebarPage(0, QUrl(address), 1200.0);
        // Both ways of opening are ruled out: no deep link in the current tab and no additional
        // tab.
        QVERIFY(f.pageOf(QStringLiteral("0"))->deepLinks.isEmpty());
        QCOMPARE(f.shell->openTabCount(), 1);
    }

    void profileMenuOpensUnderItsButtonAndRunsTheChosenAction()
    {
        ShellFixture f;
        WebviewShellConfig config;
        config.builders.liveMap = [] { return nullptr; };
        config.accountName = QStringLiteral("Dana Reyes");
        start(f, std::move(config));
        f.shell->openNativeMapTab();
        testing::QmlHarness harness(QSize(1200, 800));
        QVERIFY(harness.load(QUrl(QStringLiteral("qrc:/Vantorel/Webview/WebviewShell.qml")),
                             {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(f.shell.get())}}));
        QVERIFY(shown(harness, QStringLiteral("workspace-native-account")));
        QCOMPARE(harness.find(QStringLiteral("workspace-native-account-name"))->property("text").toString(),
                 QStringLiteral("Dana Reyes"));
        click(harness, QStringLiteral("workspace-native-account"));
        // The click starts the opening; the rows are usable once the popup reports itself opened.
        QVERIFY(QTest::qWaitFor([&] { return cardRow(harness, QStringLiteral("desktop-profile-help")) != nullptr; }));
        QVERIFY(cardRow(harness, QStringLiteral("desktop-profile-theme")));
        QVERIFY(cardRow(harness, QStringLiteral("desktop-profile-account")));
        // cardRow() is null for a hidden row as well as a missing one. At this width the name
        // stands on the button, so the card does not repeat it.
        QVERIFY(!cardRow(harness, QStringLiteral("desktop-profile-name")));
        QVERIFY(!cardRow(harness, QStringLiteral("desktop-profile-logout")));
        // The card stands under the 36-pixel button at the right of the 52-pixel bar.
        const QPointF cardOrigin = cardRow(harness, QStringLiteral("desktop-profile-theme"))->mapToScene(QPointF(0, 0));
        // A 36-pixel button centred in a 52-pixel bar ends at 8 + 36 = 44, so the row must start
        // below that. Horizontally it must start right of 1200 - 320 - 12 = 868.
        QVERIFY2(cardOrigin.y() > 44 && cardOrigin.x() > 1200 - 320 - 12, qPrintable(QString::number(cardOrigin.y())));
        harness.saveScreenshot(QStringLiteral("nav-profile-menu"));

        clickItem(harness, cardRow(harness, QStringLiteral("desktop-profile-help")));
        f.frame();
        // Three tabs are web tab "0", the map tab and the help tab just opened.
        QVERIFY(QTest::qWaitFor([&] { return f.shell->openTabCount() == 3; }));
        QCOMPARE(f.shell->selected()->targetUrl, std::optional<QUrl>(QUrl(VantorelConfig::helpUrl())));
        // Waits, since a popup stays visible until any exit transition is over.
        QVERIFY(QTest::qWaitFor([&] {
            return !harness.find(QStringLiteral("workspace-native-account-menu"))->property("visible").toBool();
        }));
    }

    void profileCardDismissedChoosesNothing()
    {
        ShellFixture f;
        WebviewShellConfig config;
        config.builders.liveMap = [] { return nullptr; };
        start(f, std::move(config));
        f.shell->openNativeMapTab();
        DesktopNativeProfileButton button;
        button.setShell(f.shell.get());
        // 999 and 1000 are the two sides of the limit: compact at 999, no longer compact at 1000.
        button.setWindowWidth(999);
        button.setWindowHeight(600);
        QVERIFY(button.shown());
        QVERIFY(button.compact());
        // Compact: the card names the account first.
        QCOMPARE(button.rows().first().key, QStringLiteral("desktop-profile-name"));
        button.setWindowWidth(1000);
        QVERIFY(!button.compact());
        QCOMPARE(button.rows().first().key, QStringLiteral("desktop-profile-client"));
        button.open(QRectF());
        QVERIFY(button.menuOpen());
        // The card under the fallback anchor at the top right.
        QCOMPARE(button.cardTop(), 52.0);
        QCOMPARE(button.cardWidth(), 320.0);
        // This anchor ends at y = 10, inside the bar, and the card top still stays at 52 instead
        // of following it up.
        button.open(QRectF(0, 0, 10, 10));
        QCOMPARE(button.cardTop(), 52.0);
        button.dismiss();
        QVERIFY(!button.menuOpen());
        // Choosing after dismissal must have no effect. The frame and the posted work run before
        // the count, so that a tab opened late would still be noticed; the two tabs are the web
        // tab and the map.
        button.choose(QStringLiteral("desktop-profile-help"));
        f.frame();
        testing::settlePostedWork();
        QCOMPARE(f.shell->openTabCount(), 2);
    }

    // The card lives in the window's overlay, over whatever shows: when the home or the sign-in
    // card takes the window from the workspace, the card goes with its button and takes no press.
    void profileCardClosesWhenItsWorkspaceIsHidden()
    {
        ShellFixture f;
        WebviewShellConfig config;
        config.builders.liveMap = [] { return nullptr; };
        start(f, std::move(config));
        f.shell->openNativeMapTab();
        testing::QmlHarness harness(QSize(1200, 800));
        QVERIFY(harness.load(QUrl(QStringLiteral("qrc:/Vantorel/Webview/WebviewShell.qml")),
                             {{QStringLiteral("shell"), QVariant::fromValue<QObject*>(f.shell.get())}}));
        auto* workspace = qobject_cast<QQuickItem*>(harness.root());
        QVERIFY(workspace);
        // The popup object exists before it is first opened, so one pointer serves for the whole
        // test.
        QObject* card = harness.find(QStringLiteral("workspace-native-account-menu"));
        QVERIFY(card);
        click(harness, QStringLiteral("workspace-native-account"));
        QVERIFY(QTest::qWaitFor([&] { return cardRow(harness, QStringLiteral("desktop-profile-help")) != nullptr; }));

        workspace->setVisible(false);
        QVERIFY(QTest::qWaitFor([&] { return !card->property("visible").toBool(); }));
        QVERIFY(!card->property("opened").toBool());
        // Shown again, the workspace does not bring back a card nobody asked for.
        workspace->setVisible(true);
        // Gives a delayed reopening the chance to happen before its absence is checked.
        QVERIFY(harness.waitForFrame());
        testing::settlePostedWork();
        QVERIFY(!card->property("visible").toBool());

        // The state itself: no card opens while its button is off screen.
        DesktopNativeProfileButton button;
        button.setShell(f.shell.get());
        button.setWindowWidth(1000);
        button.setWindowHeight(600);
        button.open(QRectF());
        QVERIFY(button.menuOpen());
        // Going off screen closes the card, and an open() made meanwhile is dropped, not
        // remembered: back on screen the card stays closed until open() is called again.
        button.setOnScreen(false);
        QVERIFY(!button.menuOpen());
        button.open(QRectF());
        QVERIFY(!button.menuOpen());
        button.setOnScreen(true);
        QVERIFY(!button.menuOpen());
        button.open(QRectF());
        QVERIFY(button.menuOpen());
    }
};

// Constructed during static initialisation; nothing else in this file refers to the test class.
static testing::RegisterWebviewTest<NativeSidebarViewTest> registerNativeSidebarView;

} // namespace vantorel

#include "test_native_sidebar_view.moc"
