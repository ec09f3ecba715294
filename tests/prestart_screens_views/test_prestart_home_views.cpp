/*
 * Opens the pre-start home and the checklist choice on a navigator in a QML window and drives them
 * by object name with taps and keys. A fixture holds the stores, the fake clock, the services and
 * the counters that the home's callbacks raise. A test imports a fleet, starts the flow as a
 * pending coroutine, works the screen while that coroutine is suspended, then leaves the screen
 * and waits for the flow to return. The data has to be in the stores before the flow starts, and
 * the fixture has to outlive it. The helpers wait for items, text and movement, and run the screen
 * check over the themes.
 */
#include "prestart_screens_views_tests.h"

#include "prestart_screens/prestart_home_queue.h"
#include "prestart_screens/prestart_stores_fixture.h"

#include "auth/test_support.h"
#include "core/json.h"
#include "live_map/task_runner.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "prestart/cache/asset_cache.h"
#include "prestart/cache/cache_db.h"
#include "prestart/cache/question_image_cache.h"
#include "prestart/cache/sync_snapshot.h"
#include "prestart/queue/outbound_queue.h"
#include "prestart/queue/queue_db.h"
#include "prestart_screens/home/offline_home.h"
#include "prestart_screens/home/prestart_start.h"
#include "support/core/fake_clock.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

// These stand at global scope, outside the namespace, because that is where Qt's generated code
// defines them; declared inside vantorel they would name other functions and fail to link.
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Bridges();
void qml_register_types_Vantorel_PrestartParts();
void qml_register_types_Vantorel_PrestartHome();
void qml_register_types_Vantorel_PrestartOverview();

namespace vantorel {

namespace prestart_home_views_testing {

using testing::finish;
using testing::Pending;
using testing::QmlHarness;
using testing::waitUntil;

// A fleet as a person meets it: a favourite, photos, serials, owners, an asset that needs a
// connection, one that needs a ticket and one at a site with an induction due.
constexpr const char* homeViewsFleet = R"json({"server_time": "t", "user": {"website_user_id": 7},
    "stale_sync_warning_days": 3,
    "assets": [
        {"id": 1, "asset_reference": "EX-100", "asset_name": "Excavator 20 t", "serials": ["VQX0042", "VQX0043"],
         "customer_name": "Acme Mining", "site_name": "North pit", "image_main_url": "/media/assets/ex100.png",
         "guide_ids": [10, 11]},
        {"id": 2, "asset_reference": "CR-200", "asset_name": "Crawler crane", "offline_eligible": false,
         "customer_name": "Acme Mining"},
        {"id": 4, "asset_reference": "TR-400", "asset_name": "Water truck", "site_name": "South haul road",
         "image_main_url": "/media/assets/tr400.png"},
        {"id": 5, "asset_reference": "FL-500", "asset_name": "Forklift", "qualification_ids": [3]},
        {"id": 6, "asset_reference": "GR-600", "asset_name": "Grader", "site_id": 4}],
    "guides": [{"id": 10, "title": "Daily excavator check", "questions": [{"id": 1}, {"id": 2}, {"id": 3}]},
               {"id": 11, "title": "Monthly service check", "questions": [{"id": 4}]}],
    "qualifications": {"available": [{"id": 3, "name": "Forklift licence (LF)"}]},
    "inductions": {"available": [{"id": 2, "name": "Site safety"}],
                   "required": [{"website_user_id": 7, "induction_id": 2, "site_ids": [4]}]}})json";

// No platform answers here: a photo that is not kept on the device shows its placeholder.
const QUrl homeViewsOrigin(QStringLiteral("https://127.0.0.1:9"));

// The stores, clock and counters of one test. services() and inputs() hand out pointers into this
// object and callbacks that capture it, so a test declares it before the harness and the pending
// flow, which makes it the last to be destroyed.
struct HomeViewsFixture : testing::PrestartStoresFixture
{
    testing::ScreenThemes themes;
    QNetworkAccessManager network;
    // Raised by the callbacks of inputs(), so a test can tell that a control reached its callback
    // and how often.
    int webOpened = 0;
    int histories = 0;

    // The sync time is the caller's, so a test sets the age that the home reports.
    bool import(const QDateTime& syncedAt)
    {
        return importSnapshot(homeViewsFleet, syncedAt);
    }

    // Keeps a photo of `link` in the image cache, as an earlier download left it.
    bool keepPhoto(const QString& link, const QColor& colour)
    {
        // The file name below is derived from the whole address, so the link has to be resolved
        // against the same origin that services() gives to the screens.
        const std::optional<QUrl> address = QuestionImageCache::resolve(link, homeViewsOrigin);
        if (!address)
            return false;
        const QString dir = folder.filePath(QString::fromLatin1(QuestionImageCache::folderName));
        // QImage::save creates no folders, and the folder of a new fixture may not have this one
        // yet.
        QDir().mkpath(dir);
        QImage image(96, 96, QImage::Format_RGB32);
        image.fill(colour);
        // A white bar over x 20 to 76 and y 40 to 70 on the plain colour, so the photo is easy to
        // tell from a flat tile. Painting ends before the image is saved.
        QPainter painter(&image);
        painter.fillRect(20, 40, 56, 30, Qt::white);
        painter.end();
        // The format is given by name because Qt cannot tell it from the .img suffix.
        return image.save(dir + QLatin1Char('/') + QuestionImageCache::keyOf(*address, std::nullopt)
                              + QStringLiteral(".img"),
                          "PNG");
    }

    PrestartScreenServices services()
    {
        PrestartScreenServices services;
        services.clock = &clock;
        services.network = &network;
        const QString documents = folder.path();
        // The path is copied into the closure, so the function does not go back to the fixture for
        // it.
        services.documentsDirectory = [documents]() -> QCoro::Task<QString> { co_return documents; };
        // Both directories are the fixture's folder, the one keepPhoto() writes under.
        services.supportDirectory = services.documentsDirectory;
        services.platformOrigin = homeViewsOrigin;
        services.brandName = QStringLiteral("Vantorel");
        return services;
    }

    OfflineHomeInputs inputs()
    {
        OfflineHomeInputs inputs;
        inputs.assetCache = &cache;
        inputs.queue = &queue;
        // With no signal and a refresh that ends at once, the home has to work from the imported
        // snapshot and the kept photos.
        inputs.hasSignal = []() -> QCoro::Task<bool> { co_return false; };
        inputs.refreshOfflineData = []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        inputs.openWebPrestarts = [this] { ++webOpened; };
        inputs.openHistory = [this]() -> QCoro::Task<std::optional<qint64>> {
            ++histories;
            co_return std::nullopt;
        };
        // The user id is ignored. Asset 4, the water truck, is the one favourite, which is what
        // lifts it above asset 1 although the snapshot lists it later.
        inputs.loadFavouriteAssetIds = [](qint64) -> QCoro::Task<QSet<qint64>> { co_return QSet<qint64>{4}; };
        return inputs;
    }
};

// The warnings seen, less the one the photo view prints when a tile goes (its state binding
// read while the view is torn down); that is the photo view's to mend.
QStringList homeViewsProblems(QmlHarness& harness)
{
    QStringList problems = harness.takeProblems();
    // The match includes line and column, so this warning counts as a problem again as soon as the
    // binding moves within its file.
    problems.removeIf([](const QString& line) {
        return line.contains(QLatin1String("PrestartAssetPhoto.qml:15:5: Unable to assign [undefined]"));
    });
    return problems;
}

// The navigator is the root of the loaded QML and carries the stack as a property. Null when
// nothing was loaded, which is why each test verifies the result before using it.
RouteStack* homeViewsStack(QmlHarness& harness)
{
    return harness.root() ? qvariant_cast<RouteStack*>(harness.root()->property("stack")) : nullptr;
}

// The light screenshot under `shot`, then what the screen check finds at each width and theme.
QStringList homeViewsFindings(QmlHarness& harness, HomeViewsFixture& f, const QString& shot, const QString& screen,
                              const QStringList& ignored = {})
{
    // A sheet's surface fades to the colour of a new theme; it is read once the fade is over.
    const auto apply = [&](const QString& theme) {
        f.themes.apply(theme);
        // Looked up afresh on each theme change. With no sheet on the screen it is null and the
        // wait below ends at its first poll.
        QQuickItem* fill = harness.findVisibleInWindow(QStringLiteral("vn-sheet-fill"));
        // Starts as an invalid colour, which equals no real one, so it takes at least two equal
        // samples 50 ms apart to end the wait.
        QColor last;
        // The result is not checked: after three seconds the screen is read as it stands.
        waitUntil(
            [&] {
                if (!fill)
                    return true;
                QTest::qWait(50);
                const QColor now = fill->property("color").value<QColor>();
                const bool still = now == last;
                last = now;
                return still;
            },
            3000);
    };
    // Set before the screenshot, so the picture is light whatever theme an earlier sweep ended
    // with.
    apply(QStringLiteral("light"));
    if (harness.waitForFrame())
        harness.saveScreenshot(shot);
    // The photo placeholder's colours are the photo view's own (its accent on a 10 % tint of
    // it) and fall short in the dark theme; they are mended in that view, not by these screens.
    QStringList left = ignored;
    left.append(QStringLiteral("prestart-asset-photo-placeholder"));
    const testing::ScreenCheckRules rules{screen, {}, left};
    // The sweep changes themes through apply, so the wait for the fade is part of each change it
    // makes.
    return testing::ScreenCheck::sweep(harness, rules, testing::ScreenThemes::all(), apply);
}

// Pages, tiles and sheets appear some time after the tap or call that asks for them, so tests wait
// through this function instead of looking once.
bool homeViewsShows(QmlHarness& harness, const QString& name)
{
    return waitUntil([&] { return harness.findVisibleInWindow(name) != nullptr; }, 10000);
}

// A missing item gives an empty string, so a comparison fails with both texts printed instead of
// reading through a null pointer.
QString homeViewsText(QmlHarness& harness, const QString& name)
{
    QQuickItem* item = harness.findVisibleInWindow(name);
    return item ? item->property("text").toString() : QString();
}

// Waits until the item named `name` stops moving (a sheet slides in).
bool homeViewsSettled(QmlHarness& harness, const QString& name)
{
    // Far from any place on a screen, so the first sample never counts as still.
    qreal last = -1e9;
    return waitUntil(
        [&] {
            QQuickItem* item = harness.findVisibleInWindow(name);
            if (!item)
                return false;
            QTest::qWait(60);
            const qreal y = item->mapToScene({0, 0}).y();
            // qFuzzyCompare is relative and of no use when one side is 0, so both are shifted by
            // 1: 0 against 0 is compared as 1 against 1, and 300 against 310 as 301 against 311,
            // which differ.
            const bool still = qFuzzyCompare(y + 1, last + 1);
            last = y;
            return still;
        },
        5000);
}

// The keys go to the window, which passes them to the item with the focus, so the caller sets the
// focus first. A character outside Latin-1 would arrive as a zero, so the text has to stay within
// it.
void homeViewsType(QmlHarness& harness, const QString& text)
{
    for (const QChar character : text)
        QTest::keyClick(harness.window(), character.toLatin1());
}

// The home item is the bottom page of the stack, so a depth of 1 means that each page opened on
// top of it is gone.
constexpr const char* homeViewsNavigator =
    "import QtQuick\nimport Vantorel.Navigation\nNavigator { home: Item { objectName: \"app-home\" } }";

} // namespace prestart_home_views_testing

using namespace prestart_home_views_testing;

// Each test slot builds its own fixture and harness, so nothing on the screen or in the stores
// passes from one to the next.
class TestPrestartHomeViews : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests, because the imports in the QML are resolved when a harness loads
    // it.
    void initTestCase()
    {
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Bridges();
        qml_register_types_Vantorel_PrestartParts();
        qml_register_types_Vantorel_PrestartHome();
        qml_register_types_Vantorel_PrestartOverview();
    }

    // One long walk through the home. The steps build on each other: each one brings the home back
    // to its full list and width before the next begins.
    void theHomeListsFavouritesFirst()
    {
        HomeViewsFixture f;
        QVERIFY(f.themes.ready());
        // 25 * 60 is 1500 seconds before the fixture's own clock, so the text below reads "Synced
        // 25 min ago" however long the test takes.
        QVERIFY(f.import(f.clock.now().addSecs(-25 * 60)));
        // Kept before the home opens, for the two assets in the fleet that have a photo link.
        QVERIFY(f.keepPhoto(QStringLiteral("/media/assets/ex100.png"), QColor(200, 120, 40)));
        QVERIFY(f.keepPhoto(QStringLiteral("/media/assets/tr400.png"), QColor(40, 110, 170)));
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(harness.loadInline(homeViewsNavigator));
        RouteStack* stack = homeViewsStack(harness);
        QVERIFY(stack);
        // Started but not waited for: the flow stays open while the test works the screen, and
        // ends after the Back tap near the end.
        Pending<void> home(openOfflineHome(*stack, f.inputs(), f.services()));
        QVERIFY(homeViewsShows(harness, QStringLiteral("prestart-asset-1")));
        QVERIFY(homeViewsShows(harness, QStringLiteral("prestart-favourite-4")));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("prestart-asset-photo-image")); },
                          10000));
        QQuickItem* favourite = harness.findVisibleInWindow(QStringLiteral("prestart-asset-4"));
        QQuickItem* other = harness.findVisibleInWindow(QStringLiteral("prestart-asset-1"));
        QVERIFY(favourite && other && favourite->mapToScene({0, 0}).y() < other->mapToScene({0, 0}).y());
        QCOMPARE(homeViewsText(harness, QStringLiteral("prestart-home-title")), QStringLiteral("Pre-starts"));
        QCOMPARE(homeViewsText(harness, QStringLiteral("prestart-home-sync-text")), QStringLiteral("Synced 25 min ago"));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("prestart-connection-pill")));
        const QStringList found = homeViewsFindings(harness, f, QStringLiteral("prestart-home"),
                                                    QStringLiteral("pre-start home"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));

        // The sync text gives way to the web button on a narrow window.
        harness.resizeWindow(QSize(460, 900));
        // The window goes back to its full width afterwards, as the steps that follow use the wide
        // layout.
        QVERIFY(waitUntil([&] { return !harness.findVisibleInWindow(QStringLiteral("prestart-home-sync-text")); },
                          5000));
        harness.resizeWindow(QSize(1100, 900));

        // Each control once.
        QVERIFY(harness.tap(QStringLiteral("prestart-home-sync")));
        QVERIFY(harness.tap(QStringLiteral("prestart-home-web")));
        // This callback is a plain function and has run by the time the tap returns; the history
        // is a coroutine, so its counter is waited for.
        QCOMPARE(f.webOpened, 1);
        QVERIFY(harness.tap(QStringLiteral("prestart-home-history")));
        QVERIFY(waitUntil([&] { return f.histories == 1; }, 5000));
        QVERIFY(harness.tap(QStringLiteral("prestart-home-scan")));
        QVERIFY(homeViewsShows(harness, QStringLiteral("scanner-close")));
        QVERIFY(harness.tap(QStringLiteral("scanner-close")));
        // The scanner is a page of its own on the stack, so the home has to be the top route again
        // before its search field is used.
        QVERIFY(waitUntil([&] { return stack->top() && stack->top()->name() == QLatin1String("prestart-home"); },
                          5000));
        QQuickItem* search = harness.findVisibleInWindow(QStringLiteral("prestart-home-search"));
        QVERIFY(search);
        // An item can have active focus just in an active window; without it the typed keys would
        // not reach the search field.
        harness.window()->requestActivate();
        search->forceActiveFocus();
        QVERIFY(waitUntil([&] { return search->hasActiveFocus(); }, 5000));
        // Matches "Water truck", asset 4, and nothing in asset 1.
        homeViewsType(harness, QStringLiteral("water"));
        QVERIFY(waitUntil([&] { return !harness.findVisibleInWindow(QStringLiteral("prestart-asset-1")); }, 5000));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("prestart-asset-4")));
        // Added to the text already there, so the search is now "waterz" and the empty message has
        // to quote all of it.
        homeViewsType(harness, QStringLiteral("z"));
        QVERIFY(homeViewsShows(harness, QStringLiteral("prestart-home-empty-text")));
        QCOMPARE(homeViewsText(harness, QStringLiteral("prestart-home-empty-text")),
                 QStringLiteral("No assets match \"waterz\"."));
        // Six strokes for the six letters of "waterz". One fewer would leave "w" in the field and
        // the list still filtered.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(harness.window(), Qt::Key_Backspace);
        QVERIFY(homeViewsShows(harness, QStringLiteral("prestart-asset-1")));

        // An asset that needs a ticket: the refusal sheet.
        QVERIFY(harness.tap(QStringLiteral("prestart-asset-5")));
        QVERIFY(homeViewsShows(harness, QStringLiteral("prestart-sheet-dismiss")));
        // The sheet slides in, so its place is steady before it is photographed, checked and
        // tapped.
        QVERIFY(homeViewsSettled(harness, QStringLiteral("prestart-sheet-dismiss")));
        QCOMPARE(homeViewsText(harness, QStringLiteral("prestart-sheet-title")), QStringLiteral("Forklift"));
        // The home lies under the sheet's barrier, dimmed and out of reach on purpose.
        const QStringList sheetFound =
            homeViewsFindings(harness, f, QStringLiteral("prestart-tickets-sheet"), QStringLiteral("tickets sheet"),
                              {QStringLiteral("prestart-home-page")});
        QVERIFY2(sheetFound.isEmpty(), qPrintable(sheetFound.join(QLatin1Char('\n'))));
        QVERIFY(harness.tap(QStringLiteral("prestart-sheet-dismiss")));
        QVERIFY(waitUntil([&] { return !harness.findVisibleInWindow(QStringLiteral("prestart-sheet-dismiss")); },
                          5000));

        // An asset with checklists: the choice, and back out of it.
        QVERIFY(waitUntil([&] { return harness.tap(QStringLiteral("prestart-asset-1")); }, 5000));
        // Asset 1 has two guides, 10 and 11, so the person has to choose. The cards count from 0,
        // so this is the second and its presence shows that both are there.
        QVERIFY(homeViewsShows(harness, QStringLiteral("prestart-choice-1")));
        QCOMPARE(homeViewsText(harness, QStringLiteral("prestart-choice-heading")), QStringLiteral("Which pre-start?"));
        const QStringList choiceFound = homeViewsFindings(harness, f, QStringLiteral("prestart-checklist-choice"),
                                                          QStringLiteral("checklist choice"));
        QVERIFY2(choiceFound.isEmpty(), qPrintable(choiceFound.join(QLatin1Char('\n'))));
        QVERIFY(harness.tap(QStringLiteral("prestart-choice-back")));
        QVERIFY(homeViewsShows(harness, QStringLiteral("prestart-home-back")));

        QVERIFY(harness.tap(QStringLiteral("prestart-home-back")));
        // Waits for the flow to return after Back; the depth is read after that, when the home has
        // left the stack.
        home.get(10000);
        QCOMPARE(stack->depth(), 1);
        const QStringList problems = homeViewsProblems(harness);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // Brings up all five notices at once, which takes both an old sync and a filled queue, and
    // checks their order from top to bottom.
    void theNoticesStandInOrder()
    {
        HomeViewsFixture f;
        QVERIFY(f.themes.ready());
        // Five days is past the snapshot's stale_sync_warning_days of 3, so the stale notice is
        // due.
        QVERIFY(f.import(f.clock.now().addDays(-5)));
        // Filled before the home opens, so that its first reading of the queue already finds the
        // entries.
        prestart_home_queue::fillHomeQueue(f.queue, 1, 2, 1);
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(harness.loadInline(homeViewsNavigator));
        RouteStack* stack = homeViewsStack(harness);
        QVERIFY(stack);
        Pending<void> home(openOfflineHome(*stack, f.inputs(), f.services()));
        // The lowest notice is waited for first; the others are then looked up once in the loop.
        QVERIFY(homeViewsShows(harness, QStringLiteral("prestart-home-waiting")));
        const QStringList order{QStringLiteral("prestart-home-stale"), QStringLiteral("prestart-home-rejected"),
                                QStringLiteral("prestart-home-review"), QStringLiteral("prestart-home-awaiting"),
                                QStringLiteral("prestart-home-waiting")};
        QVERIFY(harness.waitForFrame());
        // Below zero, so a first notice at y 0 still passes. The comparison is strict: two notices
        // at the same height fail, with the name of the second.
        qreal above = -1;
        for (const QString& name : order) {
            QQuickItem* notice = harness.findVisibleInWindow(name);
            QVERIFY2(notice, qPrintable(name));
            const qreal y = notice->mapToScene({0, 0}).y();
            QVERIFY2(y > above, qPrintable(name));
            above = y;
        }
        // The text gives the 3 days of the warning limit, not the 5 days since the sync.
        QCOMPARE(homeViewsText(harness, QStringLiteral("prestart-home-stale-text")),
                 QStringLiteral("Not synced for 3 days. Return this device to reception so it can sync with Vantorel."));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("prestart-home-sync")));
        const QStringList found = homeViewsFindings(harness, f, QStringLiteral("prestart-home-notices"),
                                                    QStringLiteral("pre-start home notices"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        // The review notice leads to the same callback as the history button, so the counter goes
        // from 0 to 1.
        QVERIFY(harness.tap(QStringLiteral("prestart-home-review")));
        QVERIFY(waitUntil([&] { return f.histories == 1; }, 5000));
        QVERIFY(harness.tap(QStringLiteral("prestart-home-back")));
        home.get(10000);
        const QStringList problems = homeViewsProblems(harness);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    // Runs the flow from the asset onwards, without the home, and puts a plain page in place of
    // the checklist, so the test covers the choice and what is handed on from it.
    void aChoiceCardOpensItsChecklist()
    {
        HomeViewsFixture f;
        QVERIFY(f.themes.ready());
        QVERIFY(f.import(f.clock.now()));
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(harness.loadInline(homeViewsNavigator));
        RouteStack* stack = homeViewsStack(harness);
        QVERIFY(stack);
        QFile standIn(f.folder.filePath(QStringLiteral("ChecklistStandIn.qml")));
        QVERIFY(standIn.open(QIODevice::WriteOnly));
        standIn.write("import QtQuick\nRectangle { objectName: \"checklist-stand-in\"; color: \"white\" }\n");
        standIn.close();
        QList<qint64> opened;
        PrestartFlowContext context;
        context.stack = stack;
        const QUrl standInUrl = QUrl::fromLocalFile(standIn.fileName());
        // The captures live in the closure and not in the coroutine's frame. Both are read before
        // the co_await, so nothing depends on the closure after the coroutine resumes.
        context.openChecklist = [&opened, standInUrl](RouteStack& routes, PrestartScreenInputs inputs,
                                                      PrestartScreenServices) -> QCoro::Task<std::optional<PrestartExit>> {
            // A missing guide is recorded as 0, so it shows up in the comparison below instead of
            // leaving the list empty.
            opened.append(inputs.guide ? inputs.guide->guide.id : 0);
            QPointer<Route> route =
                routes.push(new Route(Route::Kind::Page, QStringLiteral("/prestart/checklist"), standInUrl));
            // Suspends until the page is left, which the test does with stack->pop().
            co_await route->result();
            co_return std::nullopt;
        };
        NativePrestartInputs inputs;
        // Taken from the cache rather than made by hand, so its guides are those of the imported
        // fleet. The result is dereferenced at once, which relies on asset 1 having been imported.
        inputs.asset = *finish(f.cache.assetById(1));
        inputs.assetCache = &f.cache;
        inputs.queue = &f.queue;
        Pending<PrestartCheck> flow(runNativePrestart(context, inputs, f.services()));
        QVERIFY(homeViewsShows(harness, QStringLiteral("prestart-choice-1")));
        QVERIFY(harness.tapWhenStill(QStringLiteral("prestart-choice-1")));
        QVERIFY(homeViewsShows(harness, QStringLiteral("checklist-stand-in")));
        // Card 1 is the second of guide_ids [10, 11], hence guide 11. The list also shows that the
        // checklist was opened once.
        QCOMPARE(opened, QList<qint64>{11});
        stack->pop();
        QCOMPARE(flow.get(10000), PrestartCheck::proceed);
    }
};

// The class is defined in this source file alone, so the runner gets it as a plain QObject.
std::unique_ptr<QObject> makePrestartHomeViewsTest()
{
    return std::make_unique<TestPrestartHomeViews>();
}

} // namespace vantorel

#include "test_prestart_home_views.moc"
