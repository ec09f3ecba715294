/*
 * Checks how a JSON menu document becomes a NavigationCatalog: which addresses may open, which
 * malformed documents are refused with a message, and which entries are dropped while the rest
 * still loads. Small builders make a valid document, and most rows spoil it in a single place, so
 * an outcome can be traced to that place. Qt Test runs a slot ending in _data first and then the
 * slot of the same name once for each row it added. Nothing here needs a network, because
 * addresses are only resolved against one fixed origin.
 */
#include "test_navigation_catalog.h"

#include "webview/navigation/navigation_catalog.h"

#include <QTest>

namespace vantorel {

namespace {

// Written without a trailing slash, so the rows can append a path to its text and get a full
// address. Its 26 characters also enter the length sum in pageAddresses_data.
const QUrl origin(QStringLiteral("https://fleet.example.test"));

// Only the two fields a page can't do without. Tests that need a badge, section or active flag add
// them to the result or write the object out.
Json page(const std::string& title, const std::string& url)
{
    return Json{{"title", title}, {"url", url}};
}

// Without the last argument the app has an empty page list, not a missing one.
Json app(const std::string& id, const std::string& name, const std::string& url, Json pages = Json::array())
{
    return Json{{"id", id}, {"name", name}, {"url", url}, {"pages", std::move(pages)}};
}

// States complete as true and lists no failed apps, so a catalogue that reports otherwise got that
// from reading its entries, not from this input.
Json document(Json apps = Json::array(), Json favourites = Json::array())
{
    return Json{{"version", 1},
                {"complete", true},
                {"apps", std::move(apps)},
                {"favourites", std::move(favourites)},
                {"failedApps", Json::array()}};
}

// The message fromJson fails with, or "" when it reads the document.
QString failureOf(const Json& value)
{
    // Only the format error becomes text. An exception of another type leaves the helper and can't
    // pass for an expected message.
    try {
        NavigationCatalog::fromJson(value, origin);
        return {};
    } catch (const NavigationCatalogFormatError& error) {
        return QString::fromUtf8(error.what());
    }
}

// The titles repeat but the addresses differ, as in /f/0/, /f/1/ and so on, so the lists reach
// their count without a repeated address that could be treated as a duplicate.
Json pages(int count, const std::string& prefix)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back(page("Page", "/" + prefix + "/" + std::to_string(i) + "/"));
    return list;
}

} // namespace

// An empty second column means the address is refused. The other rows give the full address
// expected after resolving against the origin.
void NavigationCatalogTest::pageAddresses_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("gated");
    const QString on = origin.toString();
    QTest::newRow("a path becomes an address on the origin") << "/maintenance/" << on + "/maintenance/";
    QTest::newRow("an absolute address on the origin") << on + "/assets/?page=2" << on + "/assets/?page=2";
    QTest::newRow("another origin") << "https://elsewhere.example.test/assets/"
                                    << "";
    QTest::newRow("plain http") << "http://fleet.example.test/assets/"
                                << "";
    QTest::newRow("protocol-relative") << "//fleet.example.test/assets/"
                                       << "";
    QTest::newRow("a fragment") << "/assets/#top"
                                << "";
    QTest::newRow("a space") << "/assets/all pages/"
                             << "";
    QTest::newRow("a backslash") << "/assets\\x/"
                                 << "";
    // A line break at the end must cause a refusal. Trimming it would turn the text into an
    // address that opens.
    QTest::newRow("a trailing line feed") << "/assets/\n"
                                          << "";
    QTest::newRow("a trailing carriage return") << "/assets/\r"
                                                << "";
    QTest::newRow("empty") << ""
                           << "";
    // The origin has 26 characters and the slash adds one, so 8191 - 26 = 8165 letters bring the
    // whole address to exactly 8192, the longest accepted.
    const QString longest = on + QLatin1Char('/') + QString(8191 - on.size(), QLatin1Char('a'));
    QTest::newRow("8192 characters") << longest << longest;
    // The slash and 8192 letters make 8193 characters before the origin is even added.
    QTest::newRow("8193 characters") << "/" + QString(8192, QLatin1Char('a')) << "";
    // This path and the kiosk screens are exceptions to prefixes that are otherwise refused, as
    // the rows for /api/assets/ and /kiosk/devices/ show. A change to the prefix rule must keep
    // both sides.
    QTest::newRow("the API docs keep their path") << "/api/docs/" << on + "/api/docs/";
    QTest::newRow("the kiosk screens keep their path") << "/kiosk/screens/" << on + "/kiosk/screens/";
    QTest::newRow("other API pages") << "/api/assets/"
                                     << "";
    QTest::newRow("other kiosk pages") << "/kiosk/devices/"
                                       << "";
    // Here the list itself opens but an entry below it does not, so the exception fits the exact
    // path and not what starts with it.
    QTest::newRow("the safety actions list") << "/safety/actions/" << on + "/safety/actions/";
    QTest::newRow("a page below the safety actions") << "/safety/actions/5/"
                                                     << "";
    QTest::newRow("a delete command") << "/assets/delete-old/"
                                      << "";
    // Commands match as whole words between separators: delete-old contains the word delete and is
    // refused, while deleted merely begins with it and stays.
    QTest::newRow("a word that starts like a command") << "/assets/deleted/" << on + "/assets/deleted/";
    QTest::newRow("a session in capitals") << "/Users/SESSION/"
                                           << "";
    // One decoding turns %2561ctions into %61ctions, and a second gives actions. A check that
    // decoded only once would miss the word.
    QTest::newRow("actions hidden under two escapes") << "/x/%2561ctions/"
                                                      << "";
    QTest::newRow("a navigation layout change") << "/menu/set-navigation/"
                                                << "";
    QTest::newRow("a lock") << "/assets/lock/"
                            << "";
    // The key is matched without regard to case, and its value plays no part in why the row is
    // here; the sort key further down shows that a query as such is allowed.
    QTest::newRow("a query key for the menu layout") << "/assets/?Nav_Layout=rail"
                                                     << "";
    // %61 is the letter a, so the key reads action once decoded. Query keys need decoding before
    // the comparison just as path segments do.
    QTest::newRow("a query key hidden under an escape") << "/assets/?%61ction=1"
                                                        << "";
    QTest::newRow("a harmless query key") << "/assets/?sort=name" << on + "/assets/?sort=name";
    // The letters zz are not hexadecimal digits, and the next row ends after one digit. Neither
    // can be decoded, so both are refused instead of being taken literally.
    QTest::newRow("a malformed escape") << "/assets/%zz/"
                                        << "";
    QTest::newRow("a cut-off escape") << "/assets/%4"
                                      << "";
}

void NavigationCatalogTest::pageAddresses()
{
    QFETCH(QString, raw);
    QFETCH(QString, gated);
    const std::optional<QUrl> result = navigationPageUri(raw, origin);
    // The fully encoded form is compared, so no escape is prettified for display. A refusal
    // becomes a null QString, which Qt treats as equal to the empty text in the rows.
    QCOMPARE(result ? result->toString(QUrl::FullyEncoded) : QString(), gated);
}

// A number and a null are refused without an exception, while the same call with a text succeeds,
// so the type alone decides.
void NavigationCatalogTest::anAddressMustBeText()
{
    QVERIFY(!navigationPageUri(Json(42), origin));
    QVERIFY(!navigationPageUri(Json(), origin));
    QVERIFY(navigationPageUri(Json("/assets/"), origin));
}

void NavigationCatalogTest::documentFailures_data()
{
    QTest::addColumn<Json>("value");
    QTest::addColumn<QString>("failure");
    // Replaces or adds one top-level key in a document that otherwise holds a single good app.
    const auto with = [](const char* key, Json value) {
        Json d = document(Json::array({app("fleet", "Fleet", "/fleet/")}));
        d[key] = std::move(value);
        return d;
    };
    const auto withApp = [](Json entry) { return document(Json::array({std::move(entry)})); };
    // Does the same one level down, on a field of the app. Its result goes through withApp to
    // become a document.
    const auto appWith = [](const char* key, Json value) {
        Json entry = app("fleet", "Fleet", "/fleet/");
        entry[key] = std::move(value);
        return entry;
    };
    QTest::newRow("a list") << Json::array() << "Invalid navigation catalogue entry.";
    QTest::newRow("version 2") << with("version", 2) << "Unsupported navigation catalogue.";
    QTest::newRow("complete as text") << with("complete", "true") << "Unsupported navigation catalogue.";
    // The number is compared by value, so 1.0 counts as version 1, whereas the text "true" above
    // does not count as a boolean.
    QTest::newRow("version 1.0") << with("version", 1.0) << "";
    // A missing list is a failure and is not read as an empty one.
    Json withoutApps = document();
    withoutApps.erase("apps");
    QTest::newRow("apps missing") << withoutApps << "Invalid navigation catalogue list.";
    // This row and the next mark the boundary: 100 favourites are read, 101 refuse the whole
    // document instead of being cut to 100.
    QTest::newRow("101 favourites") << with("favourites", pages(101, "f")) << "Invalid navigation catalogue list.";
    QTest::newRow("100 favourites") << with("favourites", pages(100, "f")) << "";
    QTest::newRow("failed apps as text") << with("failedApps", "Fleet") << "Invalid navigation catalogue list.";
    QTest::newRow("a blank failed app") << with("failedApps", Json::array({"  "}))
                                        << "Invalid navigation catalogue label.";
    QTest::newRow("an app that is text") << withApp("fleet") << "Invalid navigation catalogue entry.";
    QTest::newRow("an id of 200 characters") << withApp(app(std::string(200, 'a'), "Fleet", "/fleet/")) << "";
    QTest::newRow("an id of 201 characters")
        << withApp(app(std::string(201, 'a'), "Fleet", "/fleet/")) << "Invalid navigation catalogue label.";
    QTest::newRow("an id of spaces") << withApp(app("   ", "Fleet", "/fleet/"))
                                     << "Invalid navigation catalogue label.";
    QTest::newRow("a name with a tab") << withApp(app("fleet", "Fle\tet", "/fleet/"))
                                       << "Invalid navigation catalogue label.";
    // Ids are compared after trimming, so " fleet " equals "fleet". Comparing the raw texts would
    // let two apps share one stored id.
    QTest::newRow("ids that differ by spaces")
        << document(Json::array({app("fleet", "Fleet", "/fleet/"), app(" fleet ", "Fleet 2", "/fleet2/")}))
        << "Duplicate navigation application.";
    // The first app lies on another origin and would be dropped, yet its id is still taken. The
    // duplicate check therefore can't wait until the unusable apps are gone.
    QTest::newRow("a dropped app's id counts") << document(
        Json::array({app("fleet", "Fleet", "https://elsewhere.example.test/"), app("fleet", "Fleet", "/fleet/")}))
                                               << "Duplicate navigation application.";
    QTest::newRow("400 pages") << withApp(app("fleet", "Fleet", "/fleet/", pages(400, "p"))) << "";
    QTest::newRow("401 pages") << withApp(app("fleet", "Fleet", "/fleet/", pages(401, "p")))
                               << "Invalid navigation catalogue list.";
    // The apps with even numbers land on /login/ and are dropped, which leaves 3 * 400 = 1200 of
    // the 2800 pages. The expected size failure shows that pages of dropped apps count too; each
    // single app stays within its own limit of 400.
    Json seven = Json::array();
    for (int i = 0; i < 7; ++i)
        seven.push_back(app("app" + std::to_string(i), "App", i % 2 ? "/app" + std::to_string(i) + "/" : "/login/",
                            pages(400, "a" + std::to_string(i))));
    QTest::newRow("7 apps of 400 pages, some dropped") << document(seven) << "Navigation catalogue is too large.";
    QTest::newRow("a page title of 301 characters")
        << withApp(app("fleet", "Fleet", "/fleet/", Json::array({page(std::string(301, 't'), "/p/")})))
        << "Invalid navigation catalogue label.";
    // A missing title fails as a bad label, while a page that isn't an object at all, as in the
    // next row, fails as a bad entry.
    QTest::newRow("a page without a title")
        << withApp(app("fleet", "Fleet", "/fleet/", Json::array({Json{{"url", "/p/"}}})))
        << "Invalid navigation catalogue label.";
    QTest::newRow("a page that is a number")
        << withApp(app("fleet", "Fleet", "/fleet/", Json::array({7}))) << "Invalid navigation catalogue entry.";
    QTest::newRow("a badge of 41 characters")
        << withApp(app("fleet", "Fleet", "/fleet/",
                       Json::array({Json{{"title", "P"}, {"url", "/p/"}, {"badge", std::string(41, 'b')}}})))
        << "Invalid navigation catalogue label.";
    QTest::newRow("a group key of 81 characters")
        << withApp(appWith("groupKey", std::string(81, 'g'))) << "Invalid navigation catalogue label.";
    // An icon may be empty, unlike an id or a title, which must keep some text after trimming.
    QTest::newRow("an empty icon") << withApp(appWith("icon", "")) << "";
    QTest::newRow("all apps as text") << with("allApps", "/apps/") << "Invalid navigation catalogue entry.";
}

void NavigationCatalogTest::documentFailures()
{
    QFETCH(Json, value);
    QFETCH(QString, failure);
    // The exact message is compared, so a document refused for another reason fails the row. Rows
    // with an empty message must be read without an error.
    QCOMPARE(failureOf(value), failure);
}

// These documents are well formed, so fromJson must not throw. The columns hold the ids that
// remain, whether the catalogue still counts as complete, and the names it reports as failed.
void NavigationCatalogTest::droppedEntries_data()
{
    QTest::addColumn<Json>("value");
    QTest::addColumn<QStringList>("apps");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<QStringList>("failedApps");
    // Alters the first app only. The good second app shows that dropping one leaves its neighbour
    // in place.
    const auto withApp = [](const char* key, Json value) {
        Json entry = app("fleet", "Fleet", "/fleet/");
        entry[key] = std::move(value);
        return document(Json::array({entry, app("safety", "Safety", "/safety/")}));
    };
    QTest::newRow("method POST") << withApp("method", "POST") << QStringList{"safety"} << false << QStringList{"Fleet"};
    QTest::newRow("method GET") << withApp("method", "GET") << QStringList{"fleet", "safety"} << true << QStringList();
    // The field's presence decides, not its truth: false still drops the app, while null in the
    // next row counts as absent.
    QTest::newRow("action false") << withApp("action", false) << QStringList{"safety"} << false << QStringList{"Fleet"};
    QTest::newRow("action null") << withApp("action", nullptr) << QStringList{"fleet", "safety"} << true
                                 << QStringList();
    QTest::newRow("locked") << withApp("locked", true) << QStringList{"safety"} << false << QStringList{"Fleet"};
    // Only a real boolean true locks an app. The text "true" is ignored and is no format error
    // either.
    QTest::newRow("locked as text") << withApp("locked", "true") << QStringList{"fleet", "safety"} << true
                                    << QStringList();
    QTest::newRow("disabled") << withApp("disabled", true) << QStringList{"safety"} << false << QStringList{"Fleet"};
    // An app whose own address may not open goes as a whole. In the next row just one page is
    // refused: the app stays, but its name still joins the failed apps and the catalogue is
    // incomplete.
    QTest::newRow("a landing page that may not open")
        << document(Json::array({app("fleet", "Fleet", "/accounts/logout/"), app("safety", "Safety", "/safety/")}))
        << QStringList{"safety"} << false << QStringList{"Fleet"};
    QTest::newRow("a page that may not open") << document(Json::array(
        {app("fleet", "Fleet", "/fleet/", Json::array({page("Out", "/fleet/delete/"), page("In", "/fleet/in/")}))}))
                                              << QStringList{"fleet"} << false << QStringList{"Fleet"};
    // A repeated address is no loss to the user, so the catalogue stays complete and the app isn't
    // reported as failed.
    QTest::newRow("a page listed twice") << document(
        Json::array({app("fleet", "Fleet", "/fleet/", Json::array({page("A", "/a/"), page("A again", "/a/")}))}))
                                         << QStringList{"fleet"} << true << QStringList();
    // The document claims to be complete but names failed apps, and the names win. " Reports "
    // trims to a name already listed and is kept once; Fleet stays listed although an app of that
    // name loads.
    Json failedBefore = document(Json::array({app("fleet", "Fleet", "/fleet/")}));
    failedBefore["failedApps"] = Json::array({"Reports", " Reports ", "Fleet"});
    QTest::newRow("complete with failed apps")
        << failedBefore << QStringList{"fleet"} << false << QStringList{"Reports", "Fleet"};
    // A refused favourite belongs to no app, so it clears the complete flag without adding a name.
    QTest::newRow("a favourite that may not open")
        << document(Json::array(), Json::array({page("Out", "https://elsewhere.example.test/")})) << QStringList()
        << false << QStringList();
}

void NavigationCatalogTest::droppedEntries()
{
    QFETCH(Json, value);
    QFETCH(QStringList, apps);
    QFETCH(bool, complete);
    QFETCH(QStringList, failedApps);
    const NavigationCatalog catalogue = NavigationCatalog::fromJson(value, origin);
    // The ids are collected in catalogue order, so the comparison checks the order as well as what
    // remained.
    QStringList ids;
    for (const NavigationApp& entry : catalogue.apps())
        ids << entry.id;
    QCOMPARE(ids, apps);
    QCOMPARE(catalogue.complete(), complete);
    QCOMPARE(catalogue.failedApps(), failedApps);
}

void NavigationCatalogTest::textsAreStoredTrimmed()
{
    // The two pages differ on purpose: the first has padded texts and a boolean flag, the second a
    // flag given as text and an empty section, which must read as inactive and as no section.
    Json entry =
        app("  fleet ", " Fleet ", "/fleet/",
            Json::array({Json{{"title", " Assets "},
                              {"url", "/assets/"},
                              {"section", " Lists "},
                              {"badge", "3 "},
                              {"icon", " fa-solid fa-truck "},
                              {"active", true}},
                         Json{{"title", "Drivers"}, {"url", "/drivers/"}, {"active", "yes"}, {"section", ""}}}));
    entry["group"] = " Operations ";
    entry["isOverview"] = true;
    // A number is not a boolean, so the app must not become current, although isOverview with a
    // real true is taken.
    entry["isCurrent"] = 1;
    const NavigationCatalog catalogue = NavigationCatalog::fromJson(document(Json::array({entry})), origin);
    QCOMPARE(catalogue.apps().size(), 1);
    const NavigationApp& fleet = catalogue.apps().first();
    QCOMPARE(fleet.id, QStringLiteral("fleet"));
    QCOMPARE(fleet.name, QStringLiteral("Fleet"));
    QCOMPARE(fleet.group, std::optional<QString>(QStringLiteral("Operations")));
    // An absent group key is an empty optional, whereas an absent icon is an empty string. Callers
    // have to test the two differently.
    QCOMPARE(fleet.groupKey, std::optional<QString>());
    QCOMPARE(fleet.icon, QString());
    QVERIFY(fleet.isOverview);
    QVERIFY(!fleet.isCurrent);
    QCOMPARE(fleet.url, origin.resolved(QUrl("/fleet/")));
    QCOMPARE(fleet.pages.size(), 2);
    const NavigationPage& assets = fleet.pages.first();
    QCOMPARE(assets.title, QStringLiteral("Assets"));
    QCOMPARE(assets.section, std::optional<QString>(QStringLiteral("Lists")));
    QCOMPARE(assets.badge, std::optional<QString>(QStringLiteral("3")));
    QCOMPARE(assets.icon, QStringLiteral("fa-solid fa-truck"));
    QVERIFY(assets.active);
    QVERIFY(!fleet.pages.last().active);
    QCOMPARE(fleet.pages.last().section, std::optional<QString>());
}

// The landing page is active when the app is current and no page at a different address claims to
// be.
void NavigationCatalogTest::landingPage_data()
{
    QTest::addColumn<bool>("current");
    QTest::addColumn<Json>("appPages");
    QTest::addColumn<bool>("active");
    Json other = page("Other", "/fleet/other/");
    other["active"] = true;
    // Shares the app's own address, so its active flag does not take the mark away from the
    // landing page.
    Json own = page("Fleet home", "/fleet/");
    own["active"] = true;
    QTest::newRow("current, another page active") << true << Json::array({other}) << false;
    QTest::newRow("current, no page active") << true << Json::array({page("Other", "/fleet/other/")}) << true;
    QTest::newRow("current, only its own page active") << true << Json::array({own}) << true;
    QTest::newRow("not current") << false << Json::array() << false;
}

void NavigationCatalogTest::landingPage()
{
    QFETCH(bool, current);
    QFETCH(Json, appPages);
    QFETCH(bool, active);
    Json entry = app("fleet", "Fleet", "/fleet/", appPages);
    entry["isCurrent"] = current;
    entry["icon"] = "fa-truck";
    entry["group"] = "Operations";
    // Copied by value, because the catalogue is a temporary that ends with this statement.
    const NavigationApp fleet = NavigationCatalog::fromJson(document(Json::array({entry})), origin).apps().first();
    const NavigationPage landing = fleet.landingPage();
    QCOMPARE(landing.active, active);
    // The remaining fields come from the app itself: its name becomes the title and its group the
    // section, and no badge is made up.
    QCOMPARE(landing.title, QStringLiteral("Fleet"));
    QCOMPARE(landing.url, fleet.url);
    QCOMPARE(landing.icon, QStringLiteral("fa-truck"));
    QCOMPARE(landing.section, std::optional<QString>(QStringLiteral("Operations")));
    QCOMPARE(landing.badge, std::optional<QString>());
}

// Fills optional fields, a favourite and the all-apps page, and adds an app that gets dropped, so
// that each has to survive toJson and a second fromJson.
void NavigationCatalogTest::theDocumentReadsBackAsItself()
{
    Json entry =
        app("fleet", "Fleet", "/fleet/",
            Json::array(
                {Json{{"title", "Assets"}, {"url", "/assets/?sort=name"}, {"badge", "New"}, {"section", "Lists"}}}));
    entry["groupKey"] = "ops";
    entry["isCurrent"] = true;
    Json value =
        document(Json::array({entry, app("gone", "Gone", "/login/")}), Json::array({page("Pinned", "/pinned/")}));
    value["allApps"] = page("All apps", "/apps/");
    const NavigationCatalog catalogue = NavigationCatalog::fromJson(value, origin);
    QVERIFY(!catalogue.complete());
    const NavigationCatalog again = NavigationCatalog::fromJson(catalogue.toJson(), origin);
    QVERIFY(again == catalogue);
    // The dropped app is no longer among the apps when the catalogue is written, so its name can
    // only come back through the written failed apps.
    QCOMPARE(again.failedApps(), QStringList{"Gone"});
    // Checked apart from the equality, which would also hold if the first read had already lost
    // this page.
    QVERIFY(again.allApps());
    QCOMPARE(again.allApps()->url, origin.resolved(QUrl("/apps/")));
}

void NavigationCatalogTest::pagesAreLookedUpInMenuOrder()
{
    Json value = document(Json::array({app("fleet", "Fleet", "/fleet/", Json::array({page("Assets", "/assets/")})),
                                       app("safety", "Safety", "/safety/")}),
                          Json::array({page("Pinned", "/pinned/")}));
    value["allApps"] = page("All apps", "/apps/");
    QStringList titles;
    for (const NavigationPage& entry : NavigationCatalog::fromJson(value, origin).pagesInLookupOrder())
        titles << entry.title;
    // The all-apps page comes first, then the favourites, then each app's landing page directly
    // followed by its own pages. Safety has none, so it adds only itself.
    QCOMPARE(titles, (QStringList{"All apps", "Pinned", "Fleet", "Assets", "Safety"}));
}

} // namespace vantorel
