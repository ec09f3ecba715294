/*
 * Checks four free-standing rules of the workspace drawer and the native sidebar: a group's accent
 * key, whether a link is the current page, the icon for a page, and the sidebar's size. Each is a
 * table plus a short slot that feeds one row at a time to the function and compares the result.
 * Several rows hold text that fits more than one rule, so they fix the order in which the rules
 * are tried. Reordering those rules can break such a row while the plain ones still pass.
 */
#include "test_workspace_drawer.h"

#include "webview/navigation/desktop_native_sidebar.h"
#include "webview/navigation/mobile_workspace_drawer.h"

#include <QTest>

#include <limits>

namespace vantorel {

using namespace workspace_drawer;

// A key that is not blank decides the accent; the name is searched for known words only when there
// is no key.
void WorkspaceDrawerTest::groupKeys_data()
{
    QTest::addColumn<QString>("groupKey");
    QTest::addColumn<QString>("groupName");
    QTest::addColumn<QString>("accent");
    // The name "Fleet" alone would give telematics, so this row shows the key winning. " Ops "
    // loses its spaces and capitals and is returned as "ops", although it is not a known alias.
    QTest::newRow("the platform's key, trimmed and folded") << " Ops "
                                                            << "Fleet"
                                                            << "ops";
    // Some keys are aliases: after folding case, the joined spelling is mapped to the one with an
    // underscore.
    QTest::newRow("dunmarel") << "DunMarel"
                              << ""
                              << "dun_marel";
    QTest::newRow("tolquine") << "tolquine"
                              << ""
                              << "tol_quine";
    // A name made only of spaces counts as no name.
    QTest::newRow("no key, no name") << ""
                                     << "  "
                                     << "default";
    QTest::newRow("favourites") << ""
                                << "My Favs"
                                << "favourites";
    QTest::newRow("fleet") << ""
                           << "Fleet tools"
                           << "telematics";
    QTest::newRow("dun and marel apart") << ""
                                         << "Dun & Marel"
                                         << "dun_marel";
    QTest::newRow("pre-start") << ""
                               << "Pre-start checks"
                               << "dun_marel";
    QTest::newRow("drivers") << ""
                             << "Drivers"
                             << "workforce";
    QTest::newRow("customer hub") << ""
                                  << "Customer hub"
                                  << "tol_quine";
    QTest::newRow("dispatch") << ""
                              << "Dispatch"
                              << "scheduling";
    QTest::newRow("admin") << ""
                           << "Administration"
                           << "vantorel_admin";
    // Must give the same accent as "Fleet tools" above, so the word fleet has to be tested before
    // safety.
    QTest::newRow("fleet before safety") << ""
                                         << "Fleet safety"
                                         << "telematics";
    QTest::newRow("anything else") << ""
                                   << "Reports"
                                   << "default";
}

void WorkspaceDrawerTest::groupKeys()
{
    QFETCH(QString, groupKey);
    QFETCH(QString, groupName);
    QFETCH(QString, accent);
    QCOMPARE(resolveGroupKey(groupKey, groupName), accent);
}

// The two addresses are not interchangeable. The current one may carry query values that the
// candidate lacks, but what the candidate asks for must be present in the current one, apart from
// the context keys.
void WorkspaceDrawerTest::currentPage_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<bool>("match");
    QTest::newRow("the same address") << "https://a.test/assets/?x=1"
                                      << "https://a.test/assets/?x=1" << true;
    QTest::newRow("a trailing slash") << "https://a.test/assets"
                                      << "https://a.test/assets/" << true;
    QTest::newRow("another path") << "https://a.test/assets/"
                                  << "https://a.test/drivers/" << false;
    QTest::newRow("the candidate has no query") << "https://a.test/assets/?page=3"
                                                << "https://a.test/assets/" << true;
    // The candidate asks for kind=trip, which the current address has; the extra page=2 is
    // ignored. In the next row kind is stop, so the match fails.
    QTest::newRow("its query values are shown") << "https://a.test/r/?kind=trip&page=2"
                                                << "https://a.test/r/?kind=trip" << true;
    QTest::newRow("a query value differs") << "https://a.test/r/?kind=stop"
                                           << "https://a.test/r/?kind=trip" << false;
    // The current address has neither ctx nor group_id, and the match still holds, so these keys
    // are left out of the candidate's demands.
    QTest::newRow("context keys do not count") << "https://a.test/r/"
                                               << "https://a.test/r/?ctx=7&group_id=2" << true;
    QTest::newRow("host and scheme are not compared") << "http://b.test/r/"
                                                      << "https://a.test/r/" << true;
    // An address without a path has to equal one whose path is a single slash.
    QTest::newRow("the root") << "https://a.test"
                              << "https://a.test/" << true;
}

void WorkspaceDrawerTest::currentPage()
{
    QFETCH(QString, current);
    QFETCH(QString, candidate);
    QFETCH(bool, match);
    QCOMPARE(urlsMatch(QUrl(current), QUrl(candidate)), match);
}

// Icons are found by looking for pieces of text in the class string, so a short piece can turn up
// inside a longer word. The order of the lookup rows settles such cases, and text that matches
// nothing, or is empty, gives "apps".
void WorkspaceDrawerTest::pageIcons_data()
{
    QTest::addColumn<QString>("iconText");
    QTest::addColumn<QString>("icon");
    QTest::newRow("none") << ""
                          << "apps";
    QTest::newRow("a truck") << "fa-solid fa-truck"
                             << "local_shipping";
    // "id-card" contains "car", so the card has to be recognised before the vehicles.
    QTest::newRow("an id card, not a car") << "fa-regular fa-id-card"
                                           << "people_outline";
    // "bookmark" contains "book", so the longer word must be tried first.
    QTest::newRow("a bookmark, not a book") << "fa-bookmark"
                                            << "star_outline";
    QTest::newRow("a book") << "fa-book"
                            << "description";
    QTest::newRow("a map marker before the map") << "fa-map-marker-alt"
                                                 << "place";
    QTest::newRow("in capitals") << "FA-GAUGE"
                                 << "speed";
    QTest::newRow("the first row that matches") << "fa-table-cells fa-grid"
                                                << "grid_view";
    QTest::newRow("history") << "fa-clock-rotate-left history"
                             << "history";
    QTest::newRow("a star") << "fa-star"
                            << "star_outline";
    QTest::newRow("unknown") << "fa-xyz"
                             << "apps";
    QTest::newRow("a location dot") << "fa-location-dot"
                                    << "place";
    QTest::newRow("a plain map") << "fa-map"
                                 << "map";
    QTest::newRow("a spinner holds a pin") << "fa-spinner"
                                           << "place";
    QTest::newRow("a user's cog is settings, the cog row comes first") << "fa-user-cog"
                                                                       << "settings";
}

void WorkspaceDrawerTest::pageIcons()
{
    QFETCH(QString, iconText);
    QFETCH(QString, icon);
    QCOMPARE(pageIcon(iconText), icon);
}

// Columns run from the inputs (width available, open, overlay allowed) to the expected result. A
// docked sidebar pushes the content aside, so its inset equals its width; a floating one covers
// the content and has an inset of 0.
void WorkspaceDrawerTest::sidebarGeometry_data()
{
    QTest::addColumn<double>("available");
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("overlay");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("docked");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("inset");
    QTest::newRow("wide") << 1000.0 << true << true << true << true << 264.0 << 264.0;
    QTest::newRow("narrow floats") << 700.0 << true << true << true << false << 264.0 << 0.0;
    // Same 700 as the row above, but without overlay the sidebar docks even in a narrow window.
    QTest::newRow("narrow beside a web page") << 700.0 << true << false << true << true << 264.0 << 264.0;
    // A floating sidebar leaves 48 free: 250 - 48 = 202. At 312 the same sum gives exactly the
    // full 264.
    QTest::newRow("250 wide") << 250.0 << true << true << true << false << 202.0 << 0.0;
    // Taking 48 away would leave 102 here; the whole 150 is expected instead.
    QTest::newRow("150 wide") << 150.0 << true << true << true << false << 150.0 << 0.0;
    // The docking threshold includes 760 itself; 759.9 in the next row already floats.
    QTest::newRow("exactly 760") << 760.0 << true << true << true << true << 264.0 << 264.0;
    QTest::newRow("759.9") << 759.9 << true << true << true << false << 264.0 << 0.0;
    QTest::newRow("312 wide") << 312.0 << true << true << true << false << 264.0 << 0.0;
    QTest::newRow("not open") << 1000.0 << false << true << false << false << 0.0 << 0.0;
    QTest::newRow("unbounded") << std::numeric_limits<double>::infinity() << true << true << false << false << 0.0
                               << 0.0;
    // Width and inset must come out as real zeros: a NaN passed through would not equal the
    // expected 0, because NaN equals nothing.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << true << false << false << false << 0.0
                                  << 0.0;
    QTest::newRow("no width") << 0.0 << true << false << false << false << 0.0 << 0.0;
}

void WorkspaceDrawerTest::sidebarGeometry()
{
    QFETCH(double, available);
    QFETCH(bool, open);
    QFETCH(bool, overlay);
    QFETCH(bool, visible);
    QFETCH(bool, docked);
    QFETCH(double, width);
    QFETCH(double, inset);
    const WorkspaceNativeSidebarGeometry geometry = workspace_native_sidebar_layout::compute(available, open, overlay);
    QCOMPARE(geometry, (WorkspaceNativeSidebarGeometry{visible, docked, width, inset}));
    // A second call with the same inputs must agree with the first, so compute may not carry state
    // between calls.
    QCOMPARE(workspace_native_sidebar_layout::compute(available, open, overlay), geometry);
}

} // namespace vantorel
