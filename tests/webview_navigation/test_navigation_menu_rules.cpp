/*
 * Checks how platform menu HTML becomes apps, pages and lazy-menu jobs, using strings built in
 * memory. The helpers nest: links go into an app row, rows into a group, groups into a drawer, and
 * the drawer into a signed-in page that parseDocument reads. Slots ending in _data fill a table,
 * and the slot of the same name runs once per row. The remaining tests build one page or list
 * each, and some skip the full page to call pagesFrom, mergePages or applyMenu directly.
 */
#include "test_navigation_menu_rules.h"

#include "webview/navigation/navigation_menu_rules.h"

#include "page_titles.h"

#include <QTest>

namespace vantorel {

using namespace navigation_menu;
using testing::titlesOf;

namespace {

const QUrl originMenuRules(QStringLiteral("https://fleet.example.test"));
// The final slash matters for relative links: "reports/" resolves to /apps/reports/ here, but
// would resolve to /reports/ if the path were just /apps.
const QUrl pageUrl(QStringLiteral("https://fleet.example.test/apps/"));

// Puts the user dropdown and the bell inside the navbar, which parseDocument demands before it
// reads a menu; pageFailures has a row with the bell moved out that is refused. Note the order:
// navbarExtra fills %1 inside the nav, and menus fills %2 after it. Passing both to one arg call
// means a percent sign in the inserted markup is not taken for a placeholder.
QString signedInPage(const QString& menus, const QString& navbarExtra = QString())
{
    return QStringLiteral("<html><body><nav class=\"navbar\"><a id=\"userDropdown\">Ada</a>"
                          "<a id=\"bellNotificationsDropdown\"></a>%1</nav>%2</body></html>")
        .arg(navbarExtra, menus);
}

// The attributes text lands directly after the class attribute's closing quote, so a caller must
// start it with a space, as lazyMenuAddresses does with " data-menu-url=...". The sublist element
// is written even when sub is empty.
QString drawerApp(const QString& href, const QString& label, const QString& sub = QString(),
                  const QString& attributes = QString())
{
    return QStringLiteral("<li class=\"vn-mob__app\"%4><a class=\"vn-mob__app-link\" href=\"%1\">"
                          "<span class=\"vn-mob__app-label\">%2</span></a><ul class=\"vn-mob__sublist\">%3</ul></li>")
        .arg(href, label, sub, attributes);
}

// An empty key still writes data-group="", so the attribute is present but blank;
// anAppInTwoGroupsIsOneApp relies on that.
QString drawerGroup(const QString& key, const QString& name, const QString& rows)
{
    return QStringLiteral("<section class=\"vn-mob__group\" data-group=\"%1\"><button class=\"vn-mob__group-btn\">"
                          "<span class=\"vn-mob__group-name\">%2</span></button>"
                          "<ul class=\"vn-mob__group-list\">%3</ul></section>")
        .arg(key, name, rows);
}

QString drawer(const QString& groups)
{
    return QStringLiteral("<nav id=\"vn_mobile_drawer\">%1</nav>").arg(groups);
}

QString subLink(const QString& href, const QString& label)
{
    return QStringLiteral("<li><a class=\"vn-mob__sublink\" href=\"%1\">%2</a></li>").arg(href, label);
}

// Turns the outcome into a string that can sit in a table: the exception's message, or an empty
// string when the page parses. An empty failure cell therefore means the page must be accepted.
// Exceptions of other types are not caught and would escape the test.
QString failureOf(const QString& html, const QUrl& page = pageUrl)
{
    try {
        parseDocument(html, originMenuRules, page);
        return {};
    } catch (const NavigationCatalogApiException& error) {
        return error.message();
    }
}

} // namespace

void NavigationMenuRulesTest::linkAddresses_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("read");
    QTest::newRow("a platform page") << "/assets/" << true;
    QTest::newRow("relative to the page") << "reports/" << true;
    QTest::newRow("javascript") << "javascript:void(0)" << false;
    // The path is the one accepted in the first row, so the fragment alone causes the refusal.
    QTest::newRow("a hash anywhere") << "/assets/#list" << false;
    QTest::newRow("another origin") << "https://elsewhere.example.test/assets/" << false;
    QTest::newRow("under /app/") << "/app/x/" << false;
    QTest::newRow("a sign-out") << "/accounts/logout/" << false;
    QTest::newRow("an export") << "/export-csv/" << false;
    // A lazy menu's address is refused as a page to open; the same shape is accepted as a job in
    // lazyMenuAddresses.
    QTest::newRow("a lazy menu") << "/nav/menu/5/" << false;
    // The key is in capitals on purpose: the path without a query is accepted above, so the
    // refusal must come from the key.
    QTest::newRow("a query key ACTION") << "/assets/?ACTION=1" << false;
    QTest::newRow("the API docs") << "/api/docs/" << true;
    // The leading space must not hide the scheme and let the text pass as a relative path.
    QTest::newRow("mail") << " mailto:someone@example.test" << false;
}

void NavigationMenuRulesTest::linkAddresses()
{
    QFETCH(QString, href);
    QFETCH(bool, read);
    // Only whether an address comes back is compared, not which address it is.
    QCOMPARE(bool(safeUrl(href, originMenuRules, pageUrl)), read);
}

void NavigationMenuRulesTest::pageFailures_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("failure");
    const QString oneApp = drawer(drawerGroup("ops", "Operations", drawerApp("/fleet/", "Fleet")));
    QTest::newRow("a recognised drawer") << signedInPage(oneApp) << "/apps/"
                                         << "";
    // Same HTML as the accepted row above; only the page's own address differs, so a valid menu
    // does not help on the sign-in path.
    QTest::newRow("the sign-in page") << signedInPage(oneApp) << "/accounts/login/"
                                      << "Navigation requires an authenticated platform page.";
    // The bell exists in the document but outside the navbar, so finding both ids somewhere on the
    // page is not enough.
    QTest::newRow("no bell in the account's bar")
        << QStringLiteral("<nav class=\"navbar\"><a id=\"userDropdown\">Ada</a></nav>"
                          "<div><a id=\"bellNotificationsDropdown\"></a></div>")
            + oneApp
        << "/apps/"
        << "Authenticated platform navigation is unavailable.";
    QTest::newRow("no menu at all") << signedInPage(QString()) << "/apps/"
                                    << "Unrecognised platform navigation.";
    // Here the drawer is found but holds nothing, which gives a different message from the row
    // above, where there is no menu container.
    QTest::newRow("a drawer without apps") << signedInPage(drawer(QString())) << "/apps/"
                                           << "No recognised platform pages are available.";
    QString many;
    // Runs from 0 to 80, giving 81 apps. Each needs its own address, since rows with the same
    // address are merged into one app and the count would stay low.
    for (int i = 0; i < 81; ++i)
        many += drawerApp(QStringLiteral("/app%1/").arg(i), QStringLiteral("App %1").arg(i));
    QTest::newRow("81 apps") << signedInPage(drawer(drawerGroup("ops", "Operations", many))) << "/apps/"
                             << "Navigation catalog exceeds its limits.";
}

void NavigationMenuRulesTest::pageFailures()
{
    QFETCH(QString, html);
    QFETCH(QString, path);
    QFETCH(QString, failure);
    QCOMPARE(failureOf(html, originMenuRules.resolved(QUrl(path))), failure);
}

// The group name and the group key are filled separately. The first group gives the name
// "Operations" but a blank key, so the key comes from the second group, "reports". The landing
// page is listed once, followed by the links of both rows in document order.
void NavigationMenuRulesTest::anAppInTwoGroupsIsOneApp()
{
    const QString html = signedInPage(
        drawer(drawerGroup("", "Operations", drawerApp("/fleet/", "Fleet", subLink("/fleet/assets/", "Assets")))
               + drawerGroup("reports", "Reports", drawerApp("/fleet/", "Fleet", subLink("/fleet/trips/", "Trips")))));
    const ParsedDocument parsed = parseDocument(html, originMenuRules, pageUrl);
    QCOMPARE(parsed.apps.size(), 1);
    const App& fleet = *parsed.apps.first();
    QCOMPARE(fleet.group, QStringLiteral("Operations"));
    QCOMPARE(fleet.groupKey, QStringLiteral("reports"));
    QCOMPARE(titlesOf(fleet.pages), (QStringList{"Fleet", "Assets", "Trips"}));
}

// Ids come from the landing path, and a taken id gets a number. "/fleet/" gives fleet, and
// "/fleet" finds it taken and becomes fleet-2. The root has no path segment, so it gives home, and
// "/?tab=2" then becomes home-2. The four addresses differ as written, so no two rows merge.
void NavigationMenuRulesTest::appIdsFromLandingPaths()
{
    const QString html =
        signedInPage(drawer(drawerGroup("ops", "Operations",
                                        drawerApp("/fleet/", "Fleet") + drawerApp("/fleet", "Fleet again")
                                            + drawerApp("/", "Home") + drawerApp("/?tab=2", "Home again"))));
    QStringList ids;
    for (const auto& app : parseDocument(html, originMenuRules, pageUrl).apps)
        ids << app->id;
    QCOMPARE(ids, (QStringList{"fleet", "fleet-2", "home", "home-2"}));
}

// The rail is a second menu layout with its own class names, but must give the same result as the
// drawer: the landing page first, then the children. The locked row has a normal link and is
// dropped for its class, leaving one app. "Lists" is a heading, so it becomes the section of
// Assets and not a page.
void NavigationMenuRulesTest::lockedRailRowsAreSkipped()
{
    const QString rail = QStringLiteral(
        "<aside class=\"vn-sb\"><div class=\"vn-sb__group\" data-group=\"ops\"><span class=\"vn-sb__group-label\">"
        "Operations</span>"
        "<div class=\"vn-sb__app\"><div class=\"vn-sb__item\"><a class=\"vn-sb__link\" href=\"/fleet/\">"
        "<span class=\"vn-sb__label\">Fleet</span></a></div><ul class=\"vn-sb__children\">"
        "<li class=\"vn-sb__heading\">Lists</li><li><a class=\"vn-sb__link\" href=\"/fleet/assets/\">Assets</a></li>"
        "</ul></div>"
        "<div class=\"vn-sb__app vn-sb__app--locked\"><div class=\"vn-sb__item\"><a class=\"vn-sb__link\""
        " href=\"/billing/\">Billing</a></div></div></div></aside>");
    const ParsedDocument parsed = parseDocument(signedInPage(rail), originMenuRules, pageUrl);
    QCOMPARE(parsed.apps.size(), 1);
    QCOMPARE(parsed.apps.first()->group, QStringLiteral("Operations"));
    QCOMPARE(parsed.apps.first()->groupKey, QStringLiteral("ops"));
    QCOMPARE(titlesOf(parsed.apps.first()->pages), (QStringList{"Fleet", "Assets"}));
    QCOMPARE(parsed.apps.first()->pages.last().section, QStringLiteral("Lists"));
}

// With neither drawer nor rail, the navbar has to supply everything. Its own links are gathered
// into one app placed first, and the open row of the switcher becomes a second app under the group
// "Tools"; the locked row is left out.
void NavigationMenuRulesTest::switcherPagesFormTheCurrentApp()
{
    const QString navbar = QStringLiteral(
        "<a id=\"appSwitcherDropdown\" title=\"Apps\"></a>"
        "<div class=\"dropdown-menu\" aria-labelledby=\"appSwitcherDropdown\">"
        "<div class=\"app-switcher-group\">Tools</div>"
        "<div><a class=\"dropdown-item\" href=\"/guides/\">Guides</a></div>"
        "<div class=\"app-switcher-locked\"><a class=\"dropdown-item\" href=\"/billing/\">Billing</a></div></div>"
        "<ul id=\"navbarNav\"><li class=\"nav-item\"><a class=\"nav-link\" href=\"/\">Dashboard</a></li>"
        "<li class=\"nav-item\"><a class=\"nav-link\" href=\"#\">Reports</a><ul class=\"dropdown-menu\">"
        "<li class=\"app-switcher-subheading\">Daily</li><li><a "
        "href=\"/reports/trips/\">Trips</a></li></ul></li></ul>");
    const ParsedDocument parsed = parseDocument(signedInPage(QString(), navbar), originMenuRules, pageUrl);
    QCOMPARE(parsed.apps.size(), 2);
    const App& current = *parsed.apps.first();
    QCOMPARE(current.id, QStringLiteral("current-apps"));
    QCOMPARE(current.name, QStringLiteral("Current app"));
    QCOMPARE(titlesOf(current.pages), (QStringList{"Dashboard", "Trips"}));
    // The "#" link of Reports is no page, yet its label survives as the first half of the section,
    // joined to the subheading below it.
    QCOMPARE(current.pages.last().section, QStringLiteral("Reports \u00B7 Daily"));
    QCOMPARE(parsed.apps.last()->name, QStringLiteral("Guides"));
    QCOMPARE(parsed.apps.last()->group, QStringLiteral("Tools"));
}

void NavigationMenuRulesTest::headingsSetTheSectionOfTheRowsAfter()
{
    // A comes before the subheading and so has no section, while B comes after it. The badge sits
    // inside B's link, and its "4" must go to the badge field without ending up in the title.
    HtmlDocument document(QStringLiteral("<ul id=\"r\"><li><a class=\"vn-mob__sublink\" href=\"/a/\">A</a></li>"
                                         "<li class=\"vn-mob__subheading\">Second</li>"
                                         "<li><a class=\"vn-mob__sublink\" href=\"/b/\">B<span class=\"vn-mob__badge\">"
                                         "4</span></a></li></ul>"));
    QList<Page> pages = pagesFrom(document.elementById(u"r"), Mode::mobile, originMenuRules, pageUrl);
    QCOMPARE(titlesOf(pages), (QStringList{"A", "B"}));
    QCOMPARE(pages.first().section, QString());
    QCOMPARE(pages.last().section, QStringLiteral("Second"));
    QCOMPARE(pages.last().badge, QStringLiteral("4"));
    // A page that has a section keeps it when merged again; an empty one takes the new one.
    Page again = pages.last();
    again.section = QStringLiteral("Other");
    Page first = pages.first();
    first.section = QStringLiteral("First");
    // The pages are passed in reverse order, yet the list keeps its two entries with A first and B
    // last: known pages are updated in place, not appended or moved.
    mergePages(pages, {again, first});
    QCOMPARE(pages.size(), 2);
    QCOMPARE(pages.last().section, QStringLiteral("Second"));
    QCOMPARE(pages.first().section, QStringLiteral("First"));
}

// A refused menu address does not fail the page. It only yields no job, so parseDocument must
// still return in each row.
void NavigationMenuRulesTest::lazyMenuAddresses_data()
{
    QTest::addColumn<QString>("menuUrl");
    QTest::addColumn<bool>("job");
    QTest::newRow("one menu segment") << "/nav/menu/fleet_2/" << true;
    QTest::newRow("another origin") << "https://elsewhere.example.test/nav/menu/fleet/" << false;
    QTest::newRow("a fragment") << "/nav/menu/fleet/#x" << false;
    QTest::newRow("two segments") << "/nav/menu/fleet/more/" << false;
    QTest::newRow("no final slash") << "/nav/menu/fleet" << false;
    QTest::newRow("blank") << "  " << false;
}

void NavigationMenuRulesTest::lazyMenuAddresses()
{
    QFETCH(QString, menuUrl);
    QFETCH(bool, job);
    const QString html = signedInPage(
        drawer(drawerGroup("ops", "Operations",
                           drawerApp("/fleet/", "Fleet", QString(),
                                     QStringLiteral(" data-menu-url=\"%1\"").arg(menuUrl.toHtmlEscaped())))));
    const ParsedDocument parsed = parseDocument(html, originMenuRules, pageUrl);
    QCOMPARE(parsed.jobs.size(), job ? 1 : 0);
    // Guards first(), which must not be called on an empty list.
    if (job)
        QCOMPARE(parsed.jobs.first().url, originMenuRules.resolved(QUrl(menuUrl)));
}

// The fetched menu decides titles and order, except that the page at the app's own address moves
// to the front: "Fleet home" leads although it was fetched last. "Assets" shares an address with
// "All assets", so the fetched title replaces it. "Old only" was not fetched and is kept at the
// end.
void NavigationMenuRulesTest::aFetchedMenuLeadsAndThePageFillsIn()
{
    // Sets only the title and the address; the other fields stay empty or false.
    const auto page = [](const char* title, const char* path) {
        return Page{QString::fromLatin1(title), originMenuRules.resolved(QUrl(QString::fromLatin1(path))), {}, {}, {}, false};
    };
    App app;
    app.url = originMenuRules.resolved(QUrl("/fleet/"));
    app.pages = {page("Fleet", "/fleet/"), page("Old only", "/fleet/old/"), page("Assets", "/fleet/assets/")};
    applyMenu(app,
              {page("All assets", "/fleet/assets/"), page("Trips", "/fleet/trips/"), page("Fleet home", "/fleet/")});
    QCOMPARE(titlesOf(app.pages), (QStringList{"Fleet home", "All assets", "Trips", "Old only"}));
}

// The limit is inclusive: a merge that ends at exactly maxPages entries passes, and one more page
// throws. Each page has its own path, since repeated addresses would merge and never reach the
// limit.
void NavigationMenuRulesTest::mergingBeyondTheLimitFails()
{
    QList<Page> pages;
    QList<Page> more;
    for (int i = 0; i < maxPages; ++i)
        more.append(
            Page{QStringLiteral("P"), originMenuRules.resolved(QUrl(QStringLiteral("/p/%1/").arg(i))), {}, {}, {}, false});
    mergePages(pages, more);
    QCOMPARE(pages.size(), maxPages);
    try {
        mergePages(pages, {Page{QStringLiteral("One more"), originMenuRules.resolved(QUrl("/p/x/")), {}, {}, {}, false}});
        // Reached only if the merge did not throw; QFAIL records the failure and returns from the
        // test.
        QFAIL("a list of 2001 pages was kept");
    } catch (const NavigationCatalogApiException& error) {
        QCOMPARE(error.message(), QStringLiteral("Navigation catalog exceeds the page limit."));
    }
}

} // namespace vantorel
