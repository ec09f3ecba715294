/*
 * Checks the drawer as a list model built from a catalogue, the current URL, the user's toggles
 * and a search text. Small builders make catalogues, and shape() flattens the rows to text so that
 * a whole menu is compared at once. The tests cover grouping and counts, which groups open by
 * themselves, load messages, search results, the page reported on a choice, and the model signals
 * sent when rows change. Several of them share one catalogue whose titles and URLs overlap on
 * purpose, and their row positions and counts depend on its contents.
 */
#include "test_drawer_menu.h"

#include "webview/navigation/mobile_workspace_drawer.h"

#include <QSignalSpy>
#include <QTest>

namespace vantorel {

namespace {

// The path is appended as it is, so it has to start with a slash.
QUrl at(const QString& path)
{
    return QUrl(QStringLiteral("https://fleet.example.test") + path);
}

// The section is optional; in the menu it becomes a heading above the page, and in search results
// the last part of the caption.
NavigationPage page(const QString& title, const QString& path, std::optional<QString> section = std::nullopt)
{
    NavigationPage p;
    p.title = title;
    p.url = at(path);
    p.section = std::move(section);
    return p;
}

// The id doubles as the name, and its lower-case form gives the URL: "Tracking" becomes
// /tracking/. No group means that the app is listed outside the accordions.
NavigationApp app(const QString& id, std::optional<QString> group, QList<NavigationPage> pages = {},
                  bool overview = false)
{
    NavigationApp a;
    a.id = id;
    a.name = id;
    a.url = at(QLatin1Char('/') + id.toLower() + QLatin1Char('/'));
    a.group = std::move(group);
    a.pages = std::move(pages);
    a.isOverview = overview;
    return a;
}

// Each call makes a new object, even for equal contents, so passing the result to a drawer counts
// as a new catalogue.
std::shared_ptr<const NavigationCatalog> catalogue(QList<NavigationApp> apps, QList<NavigationPage> favourites = {},
                                                   bool complete = true, QStringList failed = {})
{
    return std::make_shared<const NavigationCatalog>(std::move(apps), std::move(favourites), std::nullopt, complete,
                                                     std::move(failed));
}

/// Rows as "kind:title" (with the count of a closed group), for comparing whole menus.
QStringList shape(const MobileWorkspaceDrawer& drawer)
{
    // The count is left out for an open group, so "group:Y (1 app)" in an expected list also
    // states that the group is closed.
    QStringList out;
    for (const MobileWorkspaceDrawer::Row& row : drawer.rows())
        out.append(
            row.kind + QLatin1Char(':') + row.title
            + (row.expanded || row.count.isEmpty() ? QString() : QStringLiteral(" (") + row.count + QLatin1Char(')')));
    return out;
}

// The overlaps matter to the search tests. The favourite Trips has the URL of a Tracking page, the
// app Fleet lists its own URL as a page, and "Fleet" names a group, an app and two pages. Saved
// search exists as a favourite alone. Changing an entry shifts the expected rows of several tests.
std::shared_ptr<const NavigationCatalog> fleetCatalogue()
{
    return catalogue(
        {app(QStringLiteral("Tracking"), QStringLiteral("Fleet"),
             {page(QStringLiteral("Fleet report"), QStringLiteral("/tracking/report/"), QStringLiteral("Reports")),
              page(QStringLiteral("Fleet"), QStringLiteral("/tracking/fleet/"), QStringLiteral("Live")),
              page(QStringLiteral("Trips"), QStringLiteral("/tracking/trips/"))}),
         app(QStringLiteral("Fleet"), QStringLiteral("Fleet"),
             {page(QStringLiteral("Fleet"), QStringLiteral("/fleet/")),
              page(QStringLiteral("Fuel"), QStringLiteral("/fleet/fuel/"))}),
         app(QStringLiteral("Jobs"), std::nullopt, {page(QStringLiteral("Board"), QStringLiteral("/jobs/board/"))})},
        {page(QStringLiteral("Trips"), QStringLiteral("/tracking/trips/")),
         page(QStringLiteral("Saved search"), QStringLiteral("/search/saved/"), QStringLiteral("Mine"))});
}

} // namespace

// A group stands where its first app stands, and later apps join it: D comes after B and C in the
// input but is shown under X, behind A.
void DrawerMenuTest::groupsInOrderOfTheirFirstApp()
{
    MobileWorkspaceDrawer drawer;
    drawer.setCatalogue(
        catalogue({app(QStringLiteral("A"), QStringLiteral("X")), app(QStringLiteral("B"), std::nullopt),
                   app(QStringLiteral("C"), QStringLiteral("Y")), app(QStringLiteral("D"), QStringLiteral("X"))}));
    // X is open by itself as the first named group. Y has to be opened by hand for its app to be
    // listed.
    drawer.toggleGroup(QStringLiteral("group:Y"));
    QCOMPARE(shape(drawer),
             (QStringList{QStringLiteral("group:X"), QStringLiteral("link:A"), QStringLiteral("link:D"),
                          QStringLiteral("link:B"), QStringLiteral("group:Y"), QStringLiteral("link:C")}));
    // Only an accordion after the first section has the hairline; the ungrouped block has none.
    QList<bool> dividers;
    for (const auto& row : drawer.rows())
        dividers.append(row.divider);
    // The true value at index 4 belongs to group:Y. The first section has none although it is an
    // accordion too.
    QCOMPARE(dividers, (QList<bool>{false, false, false, false, true, false}));
}

// The flags are the isOverview values of the apps in one group. An overview app beside ordinary
// ones is not counted, so three apps give "2 apps"; if all are overviews, leaving them out would
// give zero, so both count.
void DrawerMenuTest::groupCounts_data()
{
    QTest::addColumn<QList<bool>>("overviews");
    QTest::addColumn<QString>("count");
    QTest::newRow("one app") << QList<bool>{false} << "1 app";
    QTest::newRow("two overview apps count both") << QList<bool>{true, true} << "2 apps";
    QTest::newRow("an overview app among three is left out") << QList<bool>{false, true, false} << "2 apps";
}

void DrawerMenuTest::groupCounts()
{
    QFETCH(QList<bool>, overviews);
    QFETCH(QString, count);
    // This app puts another group before the counted one, so the tested group is not the first
    // named one.
    QList<NavigationApp> apps{app(QStringLiteral("First"), QStringLiteral("Open"))};
    for (qsizetype i = 0; i < overviews.size(); ++i)
        apps.append(app(QStringLiteral("App") + QString::number(i), QStringLiteral("Counted"), {}, overviews[i]));
    MobileWorkspaceDrawer drawer;
    drawer.setCatalogue(catalogue(apps, {page(QStringLiteral("Only"), QStringLiteral("/only/"))}));
    const auto& rows = drawer.rows();
    // Found by key and not by position, since the favourites and the other group come first.
    const auto counted =
        std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.key == u"group:Counted"; });
    QVERIFY(counted != rows.end());
    QCOMPARE(counted->count, count);
    // The favourites stand at the top and count links, not apps, here in the singular.
    QCOMPARE(rows.first().count, QStringLiteral("1 link"));
}

// The ungrouped app B comes first but is no group, so X is the one that opens. Y stays closed and
// shows its count.
void DrawerMenuTest::firstNamedGroupOpensWhenNothingIsCurrent()
{
    MobileWorkspaceDrawer drawer;
    drawer.setCatalogue(
        catalogue({app(QStringLiteral("B"), std::nullopt), app(QStringLiteral("A"), QStringLiteral("X")),
                   app(QStringLiteral("C"), QStringLiteral("Y"))}));
    QCOMPARE(shape(drawer),
             (QStringList{QStringLiteral("link:B"), QStringLiteral("group:X"), QStringLiteral("link:A"),
                          QStringLiteral("group:Y (1 app)")}));
}

// The current page decides what opens: Work is the first named group, yet it stays closed because
// the current URL lies under Fleet.
void DrawerMenuTest::currentSubpageOpensItsAppAndGroup()
{
    MobileWorkspaceDrawer drawer;
    // Set before there is a catalogue, so the drawer has to keep it until the pages arrive. It
    // lacks the final slash and carries a query, and must still match /tracking/trips/.
    drawer.setCurrentUrl(at(QStringLiteral("/tracking/trips?ctx=4")));
    drawer.setCatalogue(
        catalogue({app(QStringLiteral("Jobs"), QStringLiteral("Work"),
                       {page(QStringLiteral("Board"), QStringLiteral("/jobs/board/"))}),
                   app(QStringLiteral("Tracking"), QStringLiteral("Fleet"),
                       {page(QStringLiteral("Live"), QStringLiteral("/tracking/live/"), QStringLiteral("Now")),
                        page(QStringLiteral("Trips"), QStringLiteral("/tracking/trips/"))})}));
    // Pages with a section stand under its heading; Trips has none and follows without one.
    QCOMPARE(shape(drawer),
             (QStringList{QStringLiteral("group:Work (1 app)"), QStringLiteral("group:Fleet"),
                          QStringLiteral("app:Tracking"), QStringLiteral("heading:Now"), QStringLiteral("subpage:Live"),
                          QStringLiteral("subpage:Trips")}));
    const auto& rows = drawer.rows();
    // The app above the current page is marked subActive and not current, so a single row in this
    // app carries the current mark.
    QVERIFY(rows[2].subActive);
    QVERIFY(!rows[2].current);
    QVERIFY(!rows[4].current);
    QVERIFY(rows[5].current);
}

// What the user closed stays closed, even against reasons that would open it.
void DrawerMenuTest::userCollapseSurvivesNewCatalogueAndUrl()
{
    MobileWorkspaceDrawer drawer;
    drawer.setCatalogue(fleetCatalogue());
    QVERIFY(drawer.isGroupExpanded(QStringLiteral("favourites")));
    drawer.toggleGroup(QStringLiteral("favourites"));
    // A new object with equal contents, so the choice has to be kept by group and not by
    // catalogue.
    drawer.setCatalogue(fleetCatalogue());
    // The new current page is one of the favourites, which would be a reason to open that group
    // again.
    drawer.setCurrentUrl(at(QStringLiteral("/search/saved/")));
    QVERIFY(!drawer.isGroupExpanded(QStringLiteral("favourites")));
    QCOMPARE(drawer.rows().first().count, QStringLiteral("2 links"));
    // The same catalogue object again changes nothing the user chose.
    drawer.toggleGroup(QStringLiteral("group:Fleet"));
    // Passes back the very pointer the drawer holds. The toggle before it closed a group that had
    // opened by itself.
    drawer.setCatalogue(drawer.catalogue());
    QVERIFY(!drawer.isGroupExpanded(QStringLiteral("group:Fleet")));
}

// The columns up to "error" set the drawer's state; the rest are what it should report. Progress
// is expected just while there is nothing to show yet.
void DrawerMenuTest::loadMessages_data()
{
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("withCatalogue");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("progress");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    QTest::newRow("first load") << true << false << true << "" << true << ""
                                << "";
    // With a menu already in place a reload is silent: no progress and no message.
    QTest::newRow("reload keeps the menu") << true << true << true << "" << false << ""
                                           << "";
    QTest::newRow("nothing loaded") << false << false << true << "" << false << "Menu unavailable"
                                    << "Your menu could not be loaded.";
    // Both sources of a detail are present here, the host's message and the list of failed apps,
    // and the host's message is used.
    QTest::newRow("host's sentence wins")
        << false << true << false << "Could not load your pages." << false << "Some pages are unavailable"
        << "Could not load your pages.";
    // Without a message from the host the detail is built from the failed names, joined with a
    // comma.
    QTest::newRow("partial") << false << true << false << "" << false << "Some pages are unavailable"
                             << "Could not load all pages for Maintenance, Hub.";
}

void DrawerMenuTest::loadMessages()
{
    QFETCH(bool, loading);
    QFETCH(bool, withCatalogue);
    QFETCH(bool, complete);
    QFETCH(QString, error);
    QFETCH(bool, progress);
    MobileWorkspaceDrawer drawer;
    drawer.setLoading(loading);
    // Left unset for rows without an error, so that they test the drawer's own wording.
    if (!error.isEmpty())
        drawer.setErrorMessage(error);
    if (withCatalogue)
        drawer.setCatalogue(
            catalogue({app(QStringLiteral("A"), std::nullopt)}, {}, complete,
                      complete ? QStringList{} : QStringList{QStringLiteral("Maintenance"), QStringLiteral("Hub")}));
    // Checked after all inputs are set, so the result must not depend on loading having been set
    // before the catalogue arrived.
    QCOMPARE(drawer.showProgress(), progress);
    QTEST(drawer.messageTitle(), "title");
    QTEST(drawer.messageDetail(), "detail");
    // A partial menu still lists what it holds.
    QCOMPARE(drawer.rows().isEmpty(), !withCatalogue);
}

// A query is split into terms, and a page is found when its title or caption holds all of them.
// Captions read group, app, section, without the parts that are missing.
void DrawerMenuTest::search_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QStringList>("captions");
    // Two spaces between the terms must not make an empty third one. Each Fleet page matches
    // "fleet", but "report" leaves just one.
    QTest::newRow("two terms, title and caption")
        << "fleet  report" << QStringList{"Fleet report"} << QStringList{u"Fleet \u00B7 Tracking \u00B7 Reports"_qs};
    // Neither title contains the word, so the match comes from the pages being favourites. Trips
    // has no section and so an empty caption.
    QTest::newRow("the American spelling finds every favourite")
        << "Favorite" << QStringList{"Trips", "Saved search"} << QStringList{"", "Mine"};
    // The favourite and the Tracking page have the same URL, so one row remains, with the caption
    // that tells where the page belongs.
    QTest::newRow("a favourite that is an app page shows once, as the app's")
        << "trips" << QStringList{"Trips"} << QStringList{u"Fleet \u00B7 Tracking"_qs};
    // A repeated term changes nothing. The app Fleet and its own page share /fleet/ and give one
    // row, and its caption is "Fleet" once, not group and app with the same name. Board is missing
    // because nothing about it matches.
    QTest::newRow("an app listed as its own page, and a group named as its app")
        << "fleet fleet" << QStringList{"Tracking", "Fleet report", "Fleet", "Trips", "Fleet", "Fuel"}
        << QStringList{"Fleet",
                       u"Fleet \u00B7 Tracking \u00B7 Reports"_qs,
                       u"Fleet \u00B7 Tracking \u00B7 Live"_qs,
                       u"Fleet \u00B7 Tracking"_qs,
                       "Fleet",
                       "Fleet"};
}

void DrawerMenuTest::search()
{
    QFETCH(QString, query);
    QFETCH(QStringList, found);
    QFETCH(QStringList, captions);
    MobileWorkspaceDrawer drawer;
    drawer.setCatalogue(fleetCatalogue());
    // The added spaces at both ends show that the query is trimmed.
    drawer.updateSearch(QStringLiteral("  ") + query + QStringLiteral(" "));
    QStringList titles;
    QStringList shownCaptions;
    for (const auto& row : drawer.rows()) {
        // Search results are a flat list: no groups, headings or app rows, whatever was open
        // before.
        QCOMPARE(row.kind, QStringLiteral("link"));
        titles.append(row.title);
        shownCaptions.append(row.caption);
    }
    QCOMPARE(titles, found);
    QCOMPARE(shownCaptions, captions);
    // Clearing the search brings the menu back.
    drawer.updateSearch(QString());
    QCOMPARE(drawer.rows().first().kind, QStringLiteral("group"));
}

void DrawerMenuTest::searchEmptyText_data()
{
    QTest::addColumn<bool>("loading");
    QTest::addColumn<QString>("text");
    QTest::newRow("loaded") << false << "No matching menu items";
    QTest::newRow("loading shows nothing") << true << "";
}

// The text needs both an active search and a finished load: it is empty before the search, and
// while loading an empty result may still change.
void DrawerMenuTest::searchEmptyText()
{
    QFETCH(bool, loading);
    MobileWorkspaceDrawer drawer;
    drawer.setCatalogue(fleetCatalogue());
    drawer.setLoading(loading);
    // Checked before the search, when the menu has rows, so the later text comes from the search
    // alone.
    QCOMPARE(drawer.emptyText(), QString());
    drawer.updateSearch(QStringLiteral("nowhere"));
    QVERIFY(drawer.rows().isEmpty());
    QTEST(drawer.emptyText(), "text");
}

void DrawerMenuTest::chosenRowsReportTheirPage()
{
    MobileWorkspaceDrawer drawer;
    drawer.setCatalogue(fleetCatalogue());
    QSignalSpy chosen(&drawer, &MobileWorkspaceDrawer::pageChosen);
    const auto& rows = drawer.rows();
    // Finds a row by kind and title, because titles repeat across kinds. It gives -1 when there is
    // none, which would then show as a missing signal in the counts below.
    const auto index = [&](const QString& kind, const QString& title) {
        for (qsizetype i = 0; i < rows.size(); ++i)
            if (rows[i].kind == kind && rows[i].title == title)
                return int(i);
        return -1;
    };
    // A group has no page, so choosing its row must not send pageChosen.
    drawer.choose(index(QStringLiteral("group"), QStringLiteral("Favourites")));
    QCOMPARE(chosen.count(), 0);
    drawer.choose(index(QStringLiteral("app"), QStringLiteral("Tracking")));
    QCOMPARE(chosen.count(), 1);
    // Choosing an app row that has sub-pages reports the app's own address and not its first page.
    QCOMPARE(chosen.last().first().value<NavigationPage>().url, at(QStringLiteral("/tracking/")));
    drawer.choose(index(QStringLiteral("link"), QStringLiteral("Saved search")));
    QCOMPARE(chosen.count(), 2);
    QCOMPARE(chosen.last().first().value<NavigationPage>().url, at(QStringLiteral("/search/saved/")));
    // An index past the end is ignored without a signal.
    drawer.choose(999);
    QCOMPARE(chosen.count(), 2);
}

// Changes must reach the view as row inserts, removals and updates and never as a model reset, so
// that rows which stay keep their place.
void DrawerMenuTest::rowsThatStayKeepTheirPlace()
{
    const auto menu = fleetCatalogue();
    MobileWorkspaceDrawer drawer;
    drawer.setCatalogue(menu);
    // The spies are attached after the first catalogue is set, so the initial filling is not
    // counted.
    QSignalSpy resets(&drawer, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&drawer, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&drawer, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&drawer, &QAbstractItemModel::dataChanged);
    drawer.toggleGroup(QStringLiteral("favourites"));
    QCOMPARE(removed.count(), 1);
    // Arguments 1 and 2 of rowsRemoved are the first and last row. The group's own row 0 stays,
    // and its two links, rows 1 and 2, go in one step.
    QCOMPARE(removed.first().at(1).toInt(), 1);
    QCOMPARE(removed.first().at(2).toInt(), 2);
    QCOMPARE(inserted.count(), 0);
    // The current sub-page opens its app below: its rows come in, the app's own row changes.
    drawer.setCurrentUrl(at(QStringLiteral("/tracking/trips/")));
    // The rows of the opened app are adjacent, so a single insert has to cover them all.
    QCOMPARE(inserted.count(), 1);
    QVERIFY(changed.count() >= 1);
    QCOMPARE(resets.count(), 0);

    // A second drawer reaches the same state in another order, with the URL set first. Equal rows
    // show that the step-by-step updates end where a fresh build does.
    MobileWorkspaceDrawer fresh;
    fresh.setCurrentUrl(at(QStringLiteral("/tracking/trips/")));
    fresh.setCatalogue(menu);
    fresh.toggleGroup(QStringLiteral("favourites"));
    QCOMPARE(drawer.rows(), fresh.rows());
    QCOMPARE(drawer.rowCount(), int(fresh.rows().size()));
    // A search and its clearing leave the same menu as before.
    drawer.updateSearch(QStringLiteral("fuel"));
    QCOMPARE(drawer.rows().size(), 1);
    drawer.updateSearch(QString());
    // The closed favourites and the opened app must both survive the search, and the reset count
    // below covers the search and its clearing too.
    QCOMPARE(drawer.rows(), fresh.rows());
    QCOMPARE(resets.count(), 0);
}

} // namespace vantorel
