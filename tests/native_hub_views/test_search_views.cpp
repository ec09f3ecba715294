// The account search page offscreen against the simulator's hub: the local entries and the
// two-character hint, a search typed and sent from the keyboard whose hit shows its markup as
// text with "Asset Control" in place of its own asset-control link, the clear button, a scanned
// code searched, a refused search with its Retry, and the screen check at every width in every
// theme.
#include "native_hub_views_tests.h"

#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"
#include "support/core/fake_clock.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"
#include "native_hub_views/hub_views_screens.h"
#include "support/qml/text_runs.h"

#include "config.h"
#include "native_hub/native_hub_api.h"
#include "native_hub/native_hub_local_result.h"
#include "native_hub/native_search_screen.h"
#include "navigation/message_bar_host.h"
#include "navigation/route.h"
#include "navigation/route_frame.h"
#include "navigation/route_stack.h"

#include <QQuickItem>
#include <QQuickTextDocument>
#include <QTest>

#include <memory>

// Drives the QML search page with real key and tap events, then reads the outcome from the visible
// item tree, the screen object and the simulator's request counts. The simulator, client and hub
// API are built once for the class and shared, and the simulator's faults are cleared after each
// test. Every test builds its own screen state and window, with the state declared first so that
// the window, which holds a raw pointer to it, is destroyed before it. Replies and faults are
// scripted before the keys that send a search, since the request leaves as soon as the search is
// sent.
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Bridges();
void qml_register_types_Vantorel_NativeHub();

namespace vantorel {

using testing::QmlHarness;
using testing::SimClient;
using testing::SimulatorFixture;
using testing::waitUntil;

namespace {

// Replies, faults and request counts are all keyed by this one path, so a test that scripts an
// answer and then counts requests looks at the same endpoint.
const QString searchViewsPath = QStringLiteral("/native-hub/search/");

/// Every text drawn now whose item is visible, in tree order.
QStringList searchViewsShownTexts(QQuickItem* item)
{
    QStringList texts;
    // Visibility already takes the ancestors into account, but opacity is the item's own value.
    // Returning here drops the whole subtree, so a label inside a fully faded parent is not
    // reported as shown. Position and clipping are not checked, so a text scrolled out of view
    // still counts.
    if (!item || !item->isVisible() || item->opacity() == 0)
        return texts;
    // Matching by class name covers Text and its subclasses without Qt's private headers. Text
    // input items are a different class, so what is typed into the search field does not itself
    // appear in the list.
    if (item->inherits("QQuickText")) {
        const QString text = testing::readableText(item->property("text").toString());
        if (!text.isEmpty())
            texts.append(text);
    }
    // Walks the visual children rather than the QObject children, because items made by views and
    // repeaters are found reliably only through their visual parent.
    for (QQuickItem* child : item->childItems())
        texts.append(searchViewsShownTexts(child));
    return texts;
}

} // namespace

class NativeSearchViewsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_fixture;
    // The client is built on the fixture and the hub API on the client's api, so the members are
    // declared in that order and are released in the reverse one.
    std::unique_ptr<SimClient> m_client;
    // The planner account's website user id as decimal text. It goes both to the hub API and into
    // the scripted reply, so the reply names the same user as the one asking.
    QString m_userId;
    std::unique_ptr<NativeHubApi> m_hub;

    SimulatorFixture& sim() { return *m_fixture; }

    /// The search page on a navigator, with the device's entries the test gives it.
    struct Page
    {
        // The screen is handed the clock, the message host and a route on the stack, so these are
        // declared before it and are destroyed after it. The callbacks capture this, so a Page has
        // to stay where it was constructed.
        FakeClock clock;
        RouteStack stack;
        Route* route = nullptr;
        MessageBarHost messages;
        std::unique_ptr<NativeSearchScreen> screen;
        int scans = 0;
        int opened = 0;

        explicit Page(NativeHubApi& hub)
        {
            clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
            // The workspace route lies under the search route, which makes the depth 2. A test can
            // then see the page close as a drop to 1. The window takes its QML from load(), not
            // from these two URLs.
            stack.push(new Route(Route::Kind::Page, QStringLiteral("workspace"), QUrl(QStringLiteral("qrc:/home.qml"))));
            route = stack.push(
                new Route(Route::Kind::Page, QStringLiteral("search"), QUrl(QStringLiteral("qrc:/search.qml"))));
            // The tests depend on how these titles differ: "Ti" occurs in "Tipper yard" but not in
            // "Reports", while "o" occurs in "Reports" but not in "Tipper yard". A new title that
            // matches both would make the filter checks fail.
            QList<NativeHubLocalResult> local{
                {QStringLiteral("Tipper yard"), QStringLiteral("Saved map view"), QStringLiteral("map"),
                 [this] { ++opened; }},
                {QStringLiteral("Reports"), QStringLiteral("Open tab"), QStringLiteral("tab"), [this] { ++opened; }},
            };
            screen = std::make_unique<NativeSearchScreen>(
                clock, NativeSearchScreen::Inputs{&hub, std::move(local)},
                [this]() -> QCoro::Task<std::optional<QString>> {
                    ++scans;
                    co_return std::nullopt;
                },
                &messages);
            screen->setRoute(route);
        }

        bool load(QmlHarness& harness)
        {
            // The QML gets the screen as an initial property and by raw pointer, so Page stays the
            // owner and must live as long as the window.
            return harness.load(QUrl(QStringLiteral("qrc:/Vantorel/NativeHub/NativeSearchScreen.qml")),
                                {{QStringLiteral("screen"), QVariant::fromValue(screen.get())}});
        }

        bool settled() const
        {
            // Returns at once when nothing is loading, so it means something only after the action
            // that starts a search.
            return waitUntil([&] { return !screen->loading(); });
        }

        /// Loaded with the keyboard in the field, as the page opens.
        bool shown(QmlHarness& harness)
        {
            if (!load(harness))
                return false;
            // Key events sent to the window go to the item with active focus. Without this wait
            // the first letters typed by a test could miss the field.
            QQuickItem* field = harness.findVisibleInWindow(QStringLiteral("native-global-search"));
            return field && waitUntil([&] { return field->hasActiveFocus(); });
        }
    };

    /// A reply with an asset whose title holds markup and which links to its own asset-control
    /// page, and a client with one asset.
    void answerWithMarkup()
    {
        // The title holds both tags and an entity, so rendering it as rich text would change it
        // visibly. The web action sits between map and history to show that it is taken out of the
        // middle of the action row. USER is filled in below; the replacement is case-sensitive, so
        // the key website_user_id is left alone.
        const QByteArray reply = QByteArray(R"({"version": 1, "website_user_id": "USER", "results": [
            {"type": "asset", "id": "501", "client_id": "2", "title": "<b>Tipper</b> 7 &amp; <i>co</i>",
             "subtitle": "Trucks", "reference": "T-7", "imei": "356938035643809",
             "actions": [{"kind": "map", "asset_id": "501", "client_id": "2"},
                         {"kind": "web", "asset_id": "501", "client_id": "2", "path": "/asset-control-2/?asset_id=501"},
                         {"kind": "history", "asset_id": "501", "client_id": "2"}]},
            {"type": "client", "id": "2", "client_id": "2", "title": "Redgum Haulage", "asset_count": 1,
             "actions": [{"kind": "map", "client_id": "2"}]}]})")
                                     .replace("USER", m_userId.toUtf8());
        sim().control().answerRaw(searchViewsPath, testing::rawJson(reply));
    }

    /// Types `text` into the focused field and sends it with the keyboard's search action.
    static void typeAndSend(QmlHarness& harness, const QString& text)
    {
        // Each character is sent as a single Latin-1 byte, and one outside that range becomes 0,
        // so the text passed in has to be plain ASCII. Upper case survives: "Ti" arrives as "Ti".
        for (const QChar c : text)
            QTest::keyClick(harness.window(), c.toLatin1());
        QTest::keyClick(harness.window(), Qt::Key_Return);
    }

private slots:
    void initTestCase()
    {
        // Qt's build generates these functions outside any namespace, which is why they are
        // declared at global scope above; declared inside vantorel they would name other functions
        // and fail to link. They run before any window loads QML that imports the modules.
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Bridges();
        qml_register_types_Vantorel_NativeHub();
        m_fixture = std::make_unique<SimulatorFixture>();
        m_fixture->useAsAppPlatform();
        m_client = std::make_unique<SimClient>(sim(), QStringLiteral("planner"));
        m_userId = QString::number(sim().account(QStringLiteral("planner")).websiteUserId);
        m_hub = std::make_unique<NativeHubApi>(*m_client->api, m_userId);
    }

    // Qt Test runs this after every test function, also after a failed check, which returns early
    // from the test. A clearing step at the end of a test body would be skipped in that case.
    void cleanup() { sim().control().clearFaults(); }

    void cleanupTestCase()
    {
        // Released in reverse order of construction, so the hub goes before the client whose api
        // it was given, and the client before its simulator.
        m_hub.reset();
        m_client.reset();
        // Drops the configuration overrides while the simulator still exists, so none of them
        // outlives it.
        VantorelConfig::overrideForTesting(std::nullopt, std::nullopt);
        m_fixture.reset();
    }

    void aHitShowsItsMarkupAsText()
    {
        testing::ScreenThemes themes;
        themes.apply(QStringLiteral("light"));
        Page page(*m_hub);
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(page.shown(harness));
        QCOMPARE(testing::hubViewsText(harness, QStringLiteral("macos-app-bar-title")), QStringLiteral("Search · My account"));
        QQuickItem* field = harness.findVisibleInWindow(QStringLiteral("native-global-search"));
        QCOMPARE(field->property("placeholderText").toString(), QStringLiteral("Name, reference, serial, IMEI or category"));
        // The clear button is absent while the field is empty; the scan button does not depend on
        // text.
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("native-search-clear")));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("native-search-scan")));
        // This list is the baseline for the checks after the search: "Reports" and "Your account"
        // are seen here first, so their absence later shows that the search removed them.
        const QStringList opening = searchViewsShownTexts(harness.window()->contentItem());
        for (const char* text : {"Open tabs and saved views", "Tipper yard", "Reports", "Your account",
                                 "Enter at least two characters to search your permitted clients, customers, sites and assets."})
            QVERIFY2(opening.contains(QString::fromUtf8(text)), text);

        answerWithMarkup();
        const int before = sim().control().requestCount(searchViewsPath);
        typeAndSend(harness, QStringLiteral("Ti"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("Ti"));
        QVERIFY(page.settled());
        // Typing and sending together cost exactly one request. A higher count would mean that a
        // key press had also searched by itself.
        QCOMPARE(sim().control().requestCount(searchViewsPath), before + 1);
        // The end of loading does not guarantee that the result rows exist yet, so the row is
        // awaited separately.
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("native-search-asset-501")) != nullptr; }));

        QQuickItem* title = harness.findVisibleInWindow(QStringLiteral("native-search-asset-501-title"));
        QVERIFY(title);
        // The text property returns the raw string whatever the format, so comparing the text
        // alone would also pass for a title drawn as rich text. The format has to be checked as
        // well.
        QCOMPARE(title->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(testing::readableText(title->property("text").toString()), QStringLiteral("<b>Tipper</b> 7 &amp; <i>co</i>"));
        const QStringList shown = searchViewsShownTexts(harness.window()->contentItem());
        // The local entry whose title holds the text stays; the other goes.
        QVERIFY(shown.contains(QStringLiteral("Tipper yard")));
        QVERIFY(!shown.contains(QStringLiteral("Reports")));
        // The headings count the hits of each kind, and the reply holds one asset and one client.
        // The client's asset_count of 1 also exercises the singular "1 asset".
        QVERIFY(shown.contains(QStringLiteral("Assets (1)")));
        QVERIFY(shown.contains(QStringLiteral("Clients (1)")));
        QVERIFY(shown.contains(QStringLiteral("1 asset")));
        QVERIFY(!shown.contains(QStringLiteral("Your account")));
        QCOMPARE(testing::hubViewsText(harness, QStringLiteral("native-search-asset-501-identifiers")),
                 QStringLiteral("Ref T-7 · IMEI 356938035643809"));
        // The reply gives the asset three actions, so indexes 0 to 2 cover every possible button.
        // Missing ones are skipped, which leaves the check open to a gap in the numbering: map and
        // history must appear as "Locate" and "History", and the web action must not appear as a
        // third label.
        QStringList buttons;
        for (int i = 0; i < 3; ++i)
            if (QQuickItem* button = harness.findVisibleInWindow(QStringLiteral("native-search-asset-501-action-%1").arg(i)))
                buttons.append(button->property("text").toString());
        QCOMPARE(buttons, (QStringList{QStringLiteral("Locate"), QStringLiteral("History")}));
        QCOMPARE(testing::hubViewsText(harness, QStringLiteral("native-search-asset-control-501")), QStringLiteral("Asset Control"));
        // Id 2 is the client, which gets no asset-control button of its own.
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("native-search-asset-control-2")));

        // "Asset Control" closes the page with its selection.
        QVERIFY(harness.tap(QStringLiteral("native-search-asset-control-501")));
        QVERIFY(waitUntil([&] { return page.stack.depth() == 1; }));
        QVERIFY(harness.problems().isEmpty());
    }

    void theClearButtonEmptiesTheField()
    {
        testing::ScreenThemes themes;
        themes.apply(QStringLiteral("dark"));
        Page page(*m_hub);
        QmlHarness harness(QSize(700, 900));
        QVERIFY(page.shown(harness));
        QQuickItem* field = harness.findVisibleInWindow(QStringLiteral("native-global-search"));
        // One letter is below the two-character minimum, so it narrows the local entries but shows
        // no search progress.
        QTest::keyClick(harness.window(), 'o');
        // The screen follows the field on each key press, without Return.
        QCOMPARE(page.screen->text(), QStringLiteral("o"));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("native-search-clear")) != nullptr; }));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("native-search-progress")));
        QStringList shown = searchViewsShownTexts(harness.window()->contentItem());
        QVERIFY(shown.contains(QStringLiteral("Reports")));
        QVERIFY(!shown.contains(QStringLiteral("Tipper yard")));
        // The button shows with the first letter; its row places it on the next frame.
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.tap(QStringLiteral("native-search-clear")));
        // Both sides are compared, because the field could be emptied while the screen kept the
        // old text, or the other way round.
        QCOMPARE(field->property("text").toString(), QString());
        QCOMPARE(page.screen->text(), QString());
        QVERIFY(waitUntil([&] { return !harness.findVisibleInWindow(QStringLiteral("native-search-clear")); }));
        shown = searchViewsShownTexts(harness.window()->contentItem());
        QVERIFY(shown.contains(QStringLiteral("Tipper yard")));
        QVERIFY(shown.contains(QStringLiteral("Reports")));
        QVERIFY(harness.problems().isEmpty());
    }

    void aScannedCodeIsSearched()
    {
        testing::ScreenThemes themes;
        themes.apply(QStringLiteral("light"));
        // The page's state outlives the window that shows it.
        FakeClock clock;
        // The screen needs the navigator's stack, which exists only once the window has loaded,
        // yet it must be destroyed after that window. Declaring an empty pointer ahead of the
        // harness and filling it later meets both needs.
        std::unique_ptr<NativeSearchScreen> state;
        QmlHarness harness(QSize(1100, 900));
        // Unlike Page, this test loads a real Navigator, so that routes pushed on its stack, the
        // scanner's included, are really shown in the window.
        QVERIFY(harness.loadInline(
            "import QtQuick\nimport Vantorel.Navigation\nNavigator { home: Item { objectName: \"home\" } }"));
        auto* home = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("home")));
        Route* homeRoute = home ? Navigation::routeOf(home) : nullptr;
        QVERIFY(homeRoute && homeRoute->stack());
        RouteStack* stack = homeRoute->stack();
        state = std::make_unique<NativeSearchScreen>(clock, NativeSearchScreen::Inputs{m_hub.get(), {}},
                                                     NativeSearchScreen::scannerOn(stack));
        NativeSearchScreen& screen = *state;
        // The screen must exist before the push, as it is passed as an initial property, while its
        // route exists only after it. That is why setRoute() follows separately.
        Route* page = stack->push(QVariant(QUrl(QStringLiteral("qrc:/Vantorel/NativeHub/NativeSearchScreen.qml"))),
                                  {{QStringLiteral("screen"), QVariant::fromValue(&screen)}});
        QVERIFY(page);
        screen.setRoute(page);
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("native-search-scan")) != nullptr; }));

        // The scan button opens the code scanner for any code and is off while it is open.
        QVERIFY(harness.tap(QStringLiteral("native-search-scan")));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("scanner-manual-code")) != nullptr; }));
        QVERIFY(screen.scanning());
        // The three levels are home, the search page and the scanner on top.
        QCOMPARE(stack->depth(), 3);
        // Looks the button up without requiring visibility, since the scanner now covers the page
        // it belongs to.
        QVERIFY(!harness.findInWindow(QStringLiteral("native-search-scan"))->isEnabled());
        QQuickItem* code = harness.findVisibleInWindow(QStringLiteral("scanner-manual-code"));
        code->setProperty("text", QStringLiteral("356938035643809"));
        // Counted before the submit tap, because the search starts as soon as the scanner hands
        // back its code.
        const int before = sim().control().requestCount(searchViewsPath);
        QVERIFY(harness.tap(QStringLiteral("scanner-manual-submit")));

        // Back on the page the field holds the code and it is searched at once.
        QVERIFY(waitUntil([&] { return stack->depth() == 2 && !screen.scanning(); }));
        QQuickItem* field = harness.findVisibleInWindow(QStringLiteral("native-global-search"));
        QVERIFY(field);
        QCOMPARE(field->property("text").toString(), QStringLiteral("356938035643809"));
        // The code has 15 digits, so position 15 puts the cursor after the last one, ready for
        // further typing.
        QCOMPARE(field->property("cursorPosition").toInt(), 15);
        QVERIFY(waitUntil([&] { return !screen.loading(); }));
        QCOMPARE(sim().control().requestCount(searchViewsPath), before + 1);
        // The count shows that one search was sent; this shows that it carried the whole code
        // unchanged.
        QCOMPARE(sim().control().lastRequest(searchViewsPath).query.queryItemValue(QStringLiteral("q")),
                 QStringLiteral("356938035643809"));
        QVERIFY(harness.findInWindow(QStringLiteral("native-search-scan"))->isEnabled());
        QVERIFY(harness.problems().isEmpty());
    }

    void aRefusedSearchOffersRetry()
    {
        testing::ScreenThemes themes;
        themes.apply(QStringLiteral("light"));
        Page page(*m_hub);
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(page.shown(harness));
        // Set before typing, so that the search sent by Return is the request that gets the 404.
        sim().control().failEndpoint(searchViewsPath, 404);
        typeAndSend(harness, QStringLiteral("Redgum"));
        QVERIFY(page.settled());
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("native-search-failure")) != nullptr; }));
        // A 404 on this endpoint is presented as a server that does not have the feature yet, not
        // as an empty result.
        QCOMPARE(testing::hubViewsText(harness, QStringLiteral("native-search-failure-text")),
                 QStringLiteral("This feature needs the Vantorel server update."));
        // The refused request is already in the count, so the count is taken anew to isolate the
        // one sent by Retry. The fault is not cleared in between; the test relies on it not
        // hitting this second request.
        const int before = sim().control().requestCount(searchViewsPath);
        QVERIFY(harness.tap(QStringLiteral("native-search-failure-retry")));
        QVERIFY(page.settled());
        QCOMPARE(sim().control().requestCount(searchViewsPath), before + 1);
        QVERIFY(waitUntil([&] { return !harness.findVisibleInWindow(QStringLiteral("native-search-failure")); }));
        QVERIFY(harness.problems().isEmpty());
    }

    void thePageReadsInEveryTheme()
    {
        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        themes.apply(QStringLiteral("light"));
        Page page(*m_hub);
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(page.shown(harness));
        answerWithMarkup();
        typeAndSend(harness, QStringLiteral("Ti"));
        QVERIFY(page.settled());
        // Waits for the hit so that the pictures and checks cover the page with results, with the
        // markup title among them, and not an earlier state.
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("native-search-asset-501")) != nullptr; }));
        const QStringList findings = testing::hubViewsShotsAndCheck(harness, themes, QStringLiteral("hub-search"),
                                                                    QStringLiteral("account search"));
        // The findings are joined into the failure message, so one run reports all of them
        // together.
        QVERIFY2(findings.isEmpty(), qPrintable(findings.join('\n')));
        QVERIFY(harness.problems().isEmpty());
    }
};

// The test class is defined only in this source file, with its moc output included at the end, so
// other code gets it through this function as a plain QObject that the caller owns.
std::unique_ptr<QObject> makeNativeSearchViewsTest()
{
    return std::make_unique<NativeSearchViewsTest>();
}

} // namespace vantorel

#include "test_search_views.moc"
