// The merged pre-start history on a navigator, offscreen: the periods, the rows of this device
// and of the platform, Load more, the custom-dates picker, a refused row's detail with its
// notice dismissed, a platform entry read and shown on the answers page, and the screen check
// at every width in every theme.
#include "prestart_live_screens_views_tests.h"

#include "core/json.h"
#include "navigation/route.h"
#include "navigation/route_frame.h"
#include "navigation/route_stack.h"
#include "prestart/ui/asset_date_range_picker.h"
#include "prestart_screens/history/prestart_history_screen.h"
#include "prestart_screens/prestart_stores_fixture.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"
#include "support/wait_until.h"

#include <QQuickItem>
#include <QTest>

#include <memory>
#include <optional>

// Declared at global scope, where the functions are defined, and called before any QML is loaded.
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_PrestartParts();
void qml_register_types_Vantorel_PrestartAnswers();
void qml_register_types_Vantorel_PrestartHistory();

namespace vantorel {

using testing::QmlHarness;
using testing::waitUntil;

namespace {

const QByteArray historyViewsNavigator =
    "import QtQuick\nimport Vantorel.Navigation\nNavigator { home: Item { objectName: \"home\" } }";

// The signed-in user is 7. The device's own rows below belong to asset 1, Loader 12, and the
// platform's entries to asset 2, Crane, so the name on a row tells its source.
constexpr const char* historyViewsFleet = R"({"server_time": "t", "user": {"website_user_id": 7},
    "assets": [{"id": 1, "asset_reference": "R-100", "asset_name": "Loader 12"},
               {"id": 2, "asset_reference": "R-200", "asset_name": "Crane"}]})";

// A missing item reads as an empty text, so a comparison fails with a message instead of following
// a null pointer.
QString historyViewsText(QmlHarness& harness, const QString& name)
{
    QQuickItem* item = harness.findVisibleInWindow(name);
    return item ? item->property("text").toString() : QString();
}

// One entry as the platform lists it, for asset 2 and user 7. A guest entry differs only in
// operator_source.
Json historyViewsEntry(qint64 id, const char* start, const char* outcome, bool guest, bool inUse)
{
    return Json{{"id", id},
                {"asset_id", 2},
                {"asset_name", "Crane"},
                {"asset_reference", "R-200"},
                {"operator_name", "Sam Reyes"},
                {"operator_source", guest ? "guest" : "user"},
                {"operator_website_user_id", 7},
                {"outcome", outcome},
                {"in_use", inUse},
                {"start_datetime", start}};
}

} // namespace

class PrestartHistoryViewsTest : public QObject
{
    Q_OBJECT

    static RouteStack* stackOf(QmlHarness& harness)
    {
        // The home item leads to its route and that to the stack; a break on the way gives null.
        auto* home = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("home")));
        Route* route = home ? Navigation::routeOf(home) : nullptr;
        return route ? route->stack() : nullptr;
    }

private slots:
    void initTestCase()
    {
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_PrestartParts();
        qml_register_types_Vantorel_PrestartAnswers();
        qml_register_types_Vantorel_PrestartHistory();
    }

    // One page is carried through the whole visit, and each step starts from where the last one
    // left it. The two counters, pages and details, show when the platform was really asked, so a
    // step moved or added here can change the numbers expected later.
    void theMergedHistory()
    {
        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        testing::PrestartStoresFixture stores;
        // The time is fixed, since the shown range, the age of the device's rows and their place
        // among the platform's entries all follow from it.
        stores.clock.setNowMs(QDateTime::fromString(QStringLiteral("2024-03-05T02:00:00Z"), Qt::ISODate)
                                  .toMSecsSinceEpoch());
        QVERIFY(stores.importSnapshot(historyViewsFleet, stores.clock.now()));
        const auto store = [&](int n, qint64 assetId, qint64 minutesAgo) {
            SubmissionToStore stored;
            stored.assetId = assetId;
            // The number is padded to twelve digits, so 1 ends the id as 000000000001 and the text
            // keeps the shape of a UUID.
            stored.clientUuid = QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
            stored.completedAt = stores.clock.now().addSecs(-minutesAgo * 60);
            stored.ownerWebsiteUserId = 7;
            // Row 1 is the failed check, with its answer a no; any other number gives a passed
            // one.
            stored.payload = OrderedJson{{"outcome", n == 1 ? "failed" : "success"},
                                         {"answers", {{{"question_title", "Tyres"}, {"answer", n != 1}}}}};
            stores.queue.enqueueSubmission(stored);
            return stored.clientUuid;
        };
        // Thirty minutes back is 01:30 on 5 March, and the 300 minutes of the next one give 21:00
        // on 4 March. Merged with the platform's 01:00, 20:00 and 20:00 the day before, newest
        // first, the refused one is row 0, entry 31 is row 1 and the second stored one is row 2.
        const QString refused = store(1, 1, 30);
        store(2, 1, 300);
        // Only the first submission is refused. Its sentence is what the notice is about, and its
        // id is kept to check the queue later.
        stores.queue.deadLetterSubmission(refused, QStringLiteral("The asset's checklist changed. Start again."));

        int pages = 0;
        int details = 0;
        PrestartHistoryInputs inputs;
        inputs.assetCache = &stores.cache;
        inputs.queue = &stores.queue;
        inputs.allowStartNew = true;
        inputs.websiteUserId = 7;
        inputs.historyFilter = [](const QueuedSubmission& row) { return row.ownerWebsiteUserId == 7; };
        // Each call returns the same three entries and says there are more, which is why the Load
        // more control is expected. Because the answer repeats, a refresh that added rows instead
        // of replacing them would show up in the row count.
        inputs.loadHistory = [&pages](std::optional<QDateTime>, std::optional<QDateTime>, std::optional<QString>,
                                      int) -> QCoro::Task<Json> {
            ++pages;
            co_return Json{{"website_user_id", 7},
                           {"results",
                            {historyViewsEntry(31, "2024-03-05T01:00:00Z", "success-no", true, true),
                             historyViewsEntry(32, "2024-03-04T20:00:00Z", "success", false, false),
                             historyViewsEntry(33, "2024-03-03T20:00:00Z", "failed", false, false)}},
                           {"has_more", true},
                           {"next_cursor", "c1"}};
        };
        inputs.loadDetail = [&details](qint64 id) -> QCoro::Task<Json> {
            ++details;
            co_return Json{{"id", id},
                           {"template_title", "Daily check"},
                           {"answers", {{{"question_title", "Horn works"}, {"answer", true}, {"photos", Json::array()}}}},
                           {"documents", Json::array()}};
        };
        inputs.loadMedia = [](QString) -> QCoro::Task<QByteArray> { co_return QByteArray(); };
        PrestartScreenServices services;
        // The screen gets the same clock as the stores, so its period ends at the fixed time.
        services.clock = &stores.clock;
        services.brandName = QStringLiteral("Acme Fleet");

        QmlHarness harness(QSize(1100, 900));
        QVERIFY(harness.loadInline(historyViewsNavigator));
        RouteStack* stack = stackOf(harness);
        QVERIFY(stack);
        // The outer optional tells whether the history has closed, the inner one what it closed
        // with. A plain optional could not tell an open page from one closed with no result.
        std::optional<std::optional<qint64>> closedWith;
        // The captures live in the lambda object, not in the coroutine, so it is kept as a named
        // local that outlasts the suspended call.
        const auto open = [&]() -> QCoro::Task<> {
            auto history = openPrestartHistory(*stack, inputs, services);
            closedWith = co_await history;
        };
        auto opening = open();
        // Row 4 is the last of five, two from the device and three from the platform, so its
        // presence means both sources have been merged.
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("prestart-history-row-4")); }, 15000));
        QCOMPARE(pages, 1);
        QCOMPARE(historyViewsText(harness, QStringLiteral("macos-app-bar-title")), QStringLiteral("Completed pre-starts"));
        // The page starts on the month period: one month back from 5 March is 5 February, written
        // with the day first.
        QCOMPARE(historyViewsText(harness, QStringLiteral("prestart-history-range")),
                 QStringLiteral("05/02/2024 \u2013 05/03/2024"));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("prestart-history-load-more")));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("prestart-history-refresh")));

        themes.apply(QStringLiteral("light"));
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("prestart-history-merged"));
        // The rows' titles are asset names, which may be longer than a narrow row.
        const testing::ScreenCheckRules rules{QStringLiteral("Completed pre-starts"),
                                              {QStringLiteral("prestart-history-title")}, {}};
        const QStringList found = testing::ScreenCheck::sweep(harness, rules, testing::ScreenThemes::all(),
                                                              [&](const QString& theme) { themes.apply(theme); }, 900);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        // The check has gone through other themes and widths, so both are set again before the
        // taps that follow.
        themes.apply(QStringLiteral("light"));
        harness.resizeWindow(QSize(1100, 900));

        // Custom dates opens the picker over the page; closing it changes nothing.
        auto* screen = qobject_cast<PrestartHistoryScreen*>(
            stack->top()->properties().value(QStringLiteral("screen")).value<QObject*>());
        // Taken from the top route while the history is still on top; once a detail page opens,
        // the top is another route.
        QVERIFY(screen);
        QVERIFY(harness.tap(QStringLiteral("prestart-history-period-4")));
        QVERIFY(waitUntil([&] { return screen->picker()->isOpen(); }, 5000));
        screen->picker()->dismiss();
        QVERIFY(waitUntil([&] { return !screen->picker()->isOpen(); }, 5000));
        // Dismissing the picker keeps the month that was chosen before, and the page count below
        // shows that nothing was read again.
        QCOMPARE(screen->period(), int(PrestartHistoryScreen::Period::month));
        QCOMPARE(pages, 1);

        // The refused row (the newest) opens its notice; dismissing it sticks.
        QVERIFY(harness.tap(QStringLiteral("prestart-history-row-0")));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("prestart-history-notice")); }, 5000));
        QCOMPARE(historyViewsText(harness, QStringLiteral("macos-app-bar-title")), QStringLiteral("Loader 12"));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("prestart-history-start-new")));
        QVERIFY(harness.tap(QStringLiteral("prestart-history-dismiss")));
        QVERIFY(waitUntil(
            [&] { return harness.findVisibleInWindow(QStringLiteral("prestart-history-notice-dismissed")); }, 5000));
        // Read from the queue and not from the view, so the dismissal is known to be stored with
        // the submission.
        QVERIFY(stores.queue.submissionFor(refused)->rejectionAcknowledgedAt.has_value());
        QVERIFY(harness.tap(QStringLiteral("macos-app-bar-back")));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("prestart-history-row-0")); }, 5000));
        // The refresh after the detail rebuilds the rows; the entry is tapped once it stands again.
        QVERIFY(waitUntil(
            [&] {
                // The second page read marks the refresh, and five rows show that it replaced the
                // old ones. The wait for a frame stands last, so it runs only once the rest holds
                // and the row is in its final place for the tap.
                return pages == 2 && !screen->serverLoading() && screen->rowModel()->rowCount() == 5
                    && harness.findVisibleInWindow(QStringLiteral("prestart-history-row-1")) && harness.waitForFrame();
            },
            5000));

        // A platform entry is read by its id and shown on the answers page.
        QVERIFY(harness.tap(QStringLiteral("prestart-history-row-1")));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("prestart-answers-page")); }, 5000));
        // One read in all: this entry's. The refused row opened before it came from the device's
        // queue and asked the platform for nothing.
        QCOMPARE(details, 1);
        QVERIFY(harness.tap(QStringLiteral("macos-app-bar-back")));
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("prestart-history-row-0")); }, 5000));

        // The first back left the answers page; this one leaves the history itself and lets the
        // waiting coroutine finish.
        QVERIFY(harness.tap(QStringLiteral("macos-app-bar-back")));
        QVERIFY(waitUntil([&] { return closedWith.has_value(); }, 5000));
        // Closed by the back control and not by starting a new pre-start, so the inner value is
        // empty.
        QCOMPARE(*closedWith, std::nullopt);
        QVERIFY2(harness.problems().isEmpty(), qPrintable(harness.problems().join(QLatin1Char('\n'))));
    }
};

// Gives the runner an owned QObject and keeps the class private to this file.
std::unique_ptr<QObject> makePrestartHistoryViewsTest()
{
    return std::make_unique<PrestartHistoryViewsTest>();
}

} // namespace vantorel

#include "test_prestart_history_views.moc"
