// The alert statistics page offscreen against the simulator's hub: what a person sees of the
// filters, the loaded sections and their charts (a tapped point, the weekday-by-hour grid of
// 7 × 24 cells, a tapped cell), a control picked from the keyboard, the custom range's picker,
// a timeline event located, earlier events loaded, a refused load, and the screen check at
// every width in every theme.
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
#include "native_hub/native_hub_active_flag.h"
#include "native_hub/native_hub_api.h"
#include "native_hub/native_notification_statistics_screen.h"
#include "native_hub/native_statistics_charts.h"
#include "native_hub/native_statistics_sections.h"
#include "navigation/message_bar_host.h"
#include "navigation/route.h"
#include "navigation/route_stack.h"
#include "sim/native_hub_ledger.h"
#include "sim/platform_simulator.h"

#include <QQuickItem>
#include <QTest>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <memory>

// These four are declared at global scope, outside the vantorel namespace. Moved inside it they
// would name different functions, and the calls in initTestCase would not link.
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_Bridges();
void qml_register_types_Vantorel_NativeHub();

namespace vantorel {

using testing::Pending;
using testing::QmlHarness;
using testing::SimClient;
using testing::SimulatorFixture;
using testing::waitUntil;

namespace {

// The request counter, the last-request lookup and the refusal table all use this one string, so a
// counted request and an injected refusal concern the same endpoint.
const QString statisticsViewsPath = QStringLiteral("/native-hub/alert-statistics/");

/// The distance of two colours, the largest of their channels' differences.
int statisticsViewsDistance(QColor a, QColor b)
{
    // For (10, 20, 30) and (12, 50, 25) the differences are 2, 30 and 5, so the distance is 30. It
    // runs from 0 to 255 and is 0 only for equal red, green and blue; alpha is left out.
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

/// Scrolls the page's list until `item` stands near its top.
void statisticsViewsScrollTo(QmlHarness& harness, QQuickItem* item)
{
    auto* scroll = qobject_cast<QQuickItem*>(harness.findInWindow(QStringLiteral("native-statistics-scroll")));
    // The columns lay out in the frame's polish: a list just changed is measured after one.
    if (!scroll || !item || !harness.waitForFrame())
        return;
    // The position is taken inside the content item, which moves along with the scrolling, so the
    // result does not depend on where the list stands now.
    const QPointF inContent = item->mapToItem(scroll->property("contentItem").value<QQuickItem*>(), QPointF(0, 0));
    // Content shorter than the view would give a negative limit. The floor of 0 keeps the bounds
    // of the clamp below in order, as std::clamp requires.
    const double most = std::max(0.0, scroll->property("contentHeight").toDouble() - scroll->height());
    // With content 3000 high in a view of 800 the limit is 2200. An item at 1000 scrolls to 984,
    // leaving 16 above it, while one at 2900 stops at 2200 and so stands lower in the view.
    scroll->setProperty("contentY", std::clamp(inContent.y() - 16, 0.0, most));
}

} // namespace

// One simulator, client and hub API serve all the tests, while each test builds its own Page and
// harness. Request counts therefore carry over from test to test, and a refusal set by one would
// meet the next if cleanup did not clear it.
class NativeStatisticsViewsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_fixture;
    // The client is built on the fixture and the hub on the client's API, so they are declared in
    // that order and released in the opposite one.
    std::unique_ptr<SimClient> m_client;
    std::unique_ptr<NativeHubApi> m_hub;
    // The statistics actions found in the inbox reply, in its order. The tests open the first,
    // which initTestCase makes sure exists.
    QList<NativeNotificationStatisticsAction> m_alerts;

    SimulatorFixture& sim() { return *m_fixture; }
    // The count runs on through the whole class, so a test reads it before its own step and
    // compares the difference, never the bare number.
    int requests() { return sim().control().requestCount(statisticsViewsPath); }
    void hubSwitches(const std::function<void(sim::NativeHubLedger&)>& change)
    {
        // The ledger is reached only inside the callback that receives the simulator; a test
        // passes in its change and keeps no reference to the ledger.
        sim().control().run([&](sim::PlatformSimulator& simulator) { change(simulator.nativeHub()); });
    }

    /// The page of one alert, loaded into `harness` and settled on its first reply.
    struct Page
    {
        // The screen is declared last and so is destroyed first, while the clock, the active flag
        // and the message host it was given still exist.
        FakeClock clock;
        RouteStack stack;
        Route* route = nullptr;
        NativeHubActiveFlag active{true};
        MessageBarHost messages;
        std::unique_ptr<NativeNotificationStatisticsScreen> screen;

        Page(NativeHubApi& hub, const NativeNotificationStatisticsAction& action)
        {
            clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
            // An inbox page lies under the statistics page, so the stack starts at depth 2 and
            // closing the statistics leaves depth 1, which the locating test waits for.
            stack.push(new Route(Route::Kind::Page, QStringLiteral("inbox"), QUrl(QStringLiteral("qrc:/inbox.qml"))));
            route = stack.push(
                new Route(Route::Kind::Page, QStringLiteral("statistics"), QUrl(QStringLiteral("qrc:/statistics.qml"))));
            NativeNotificationStatisticsScreen::Inputs inputs;
            inputs.api = &hub;
            inputs.statisticsAction = action;
            inputs.clientLabel = QStringLiteral("All clients");
            inputs.active = &active;
            screen = std::make_unique<NativeNotificationStatisticsScreen>(clock, inputs, &messages);
            screen->setRoute(route);
        }

        bool load(QmlHarness& harness)
        {
            // QML receives a bare pointer and the Page keeps ownership. Each test declares its
            // Page before its harness, so the harness and its window go first and never hold a
            // deleted screen.
            return harness.load(QUrl(QStringLiteral("qrc:/Vantorel/NativeHub/NativeStatisticsScreen.qml")),
                                {{QStringLiteral("screen"), QVariant::fromValue(screen.get())}});
        }

        bool settled() const
        {
            // This returns at once when neither flag is up. It suits a step that raises the flag
            // straight away; where the load may begin later, wait for the request count first, as
            // the test of earlier events does.
            return waitUntil([&] { return !screen->loading() && !screen->loadingMore(); });
        }

        /// Loaded and settled with its sections drawn down to the heat map's grid.
        bool shown(QmlHarness& harness)
        {
            // The steps run in this order and stop at the first failure, so the wait for the grid
            // is not spent on a page that did not load.
            return load(harness) && settled()
                && waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("stats-heatmap-grid")) != nullptr; });
        }
    };

private slots:
    void initTestCase()
    {
        // The QML types are registered before any test loads the page, whose imports need them.
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_Bridges();
        qml_register_types_Vantorel_NativeHub();
        m_fixture = std::make_unique<SimulatorFixture>();
        m_fixture->useAsAppPlatform();
        m_client = std::make_unique<SimClient>(sim(), QStringLiteral("planner"));
        // The account holds the user id as a number and the hub API takes it as text, hence the
        // conversion.
        m_hub = std::make_unique<NativeHubApi>(*m_client->api,
                                               QString::number(sim().account(QStringLiteral("planner")).websiteUserId));
        // The get() waits for the reply, so the alerts are collected before the first test runs.
        // Items without a statistics action are passed over.
        const NativeInboxPage page = Pending<NativeInboxPage>(m_hub->inbox({})).get();
        for (const NativeInboxItem& item : page.items)
            if (item.statisticsAction)
                m_alerts.append(*item.statisticsAction);
        // Qt Test runs no test function after a failed initTestCase, so the tests may take
        // m_alerts.at(0) without checking again.
        QVERIFY(!m_alerts.isEmpty());
    }

    void cleanup()
    {
        // Qt Test calls this after each test function, even a failed one, so a refusal left by a
        // test that stopped halfway does not reach the next.
        sim().control().clearFaults();
        hubSwitches([](sim::NativeHubLedger& hub) { hub.refusals.clear(); });
    }

    void cleanupTestCase()
    {
        // The hub goes before the client whose API it uses, and the fixture goes last. The
        // configuration overrides are emptied in between, as other test classes run in the same
        // process.
        m_hub.reset();
        m_client.reset();
        VantorelConfig::overrideForTesting(std::nullopt, std::nullopt);
        m_fixture.reset();
    }

    // Walks down the page in one run: the texts, the opening choices, a collapsed list, a tap on
    // the daily chart and then the heat map. Later steps scroll on from where the earlier ones
    // left the list.
    void theLoadedSectionsAndTheirCharts()
    {
        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        themes.apply(QStringLiteral("light"));
        Page page(*m_hub, m_alerts.at(0));
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(page.shown(harness));
        NativeStatisticsSections* sections = page.screen->sections();
        QVERIFY(sections);

        QCOMPARE(testing::hubViewsText(harness, QStringLiteral("macos-app-bar-title")), QStringLiteral("Alert statistics"));
        QCOMPARE(testing::hubViewsText(harness, QStringLiteral("stats-filters-title")), QStringLiteral("Explore this alert"));
        QCOMPARE(testing::hubViewsText(harness, QStringLiteral("stats-client-label")), QStringLiteral("All clients"));
        // The opening choices of a fresh page. The keyboard test relies on the range starting
        // here, one step before 90 days.
        const QList<std::pair<QString, QString>> shownChoices{{"stats-scope", "This asset"},
                                                              {"stats-range", "Last 30 days"},
                                                              {"stats-clock", "Occurrence time"},
                                                              {"stats-repeat-gap", "30 minutes"}};
        for (const auto& [key, text] : shownChoices) {
            QQuickItem* box = harness.findVisibleInWindow(key);
            QVERIFY2(box, qPrintable(key));
            QCOMPARE(box->property("displayText").toString(), text);
            QVERIFY(box->isEnabled());
        }
        QCOMPARE(testing::hubViewsText(harness, QStringLiteral("stats-headline-name")), sections->headline());
        QCOMPARE(testing::hubViewsText(harness, QStringLiteral("stats-window")), testing::readableText(sections->windowLine()));
        for (const char* title : {"Daily trend", "Weekday rate", "Hour of day", "Weekday × hour", "Repeated alerts",
                                  "Top assets", "Your acknowledgement and response", "Recorded delivery outcomes",
                                  "Event timeline"}) {
            bool shown = false;
            // Each title may match any of the nine names, so this proves that it is shown
            // somewhere, not which section carries it. The title is read as UTF-8 because of the ×
            // sign, which Latin-1 would turn into two characters.
            for (const char* name : {"stats-daily-title", "stats-weekday-title", "stats-hour-title",
                                     "stats-weekday-hour-title", "stats-repeats-title", "stats-top-assets-title",
                                     "stats-engagement-title", "stats-delivery-title", "stats-timeline-title"})
                shown = shown || testing::hubViewsText(harness, QString::fromLatin1(name)) == QString::fromUtf8(title);
            QVERIFY2(shown, title);
        }
        // The delivery lists start collapsed and open from the keyboard.
        QQuickItem* pushRows = harness.findInWindow(QStringLiteral("stats-delivery-push_attempts-rows"));
        // The rows exist while collapsed. findInWindow returns hidden items too, which lets the
        // test tell a hidden list from an absent one.
        QVERIFY(pushRows);
        QVERIFY(!pushRows->isVisible());
        QQuickItem* pushHeader = harness.findInWindow(QStringLiteral("stats-delivery-push_attempts-header"));
        QVERIFY(pushHeader);
        // The key click goes to the window and from there to the focused item, so the header must
        // have the focus before Space is sent.
        pushHeader->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(harness.window(), Qt::Key_Space);
        QVERIFY(waitUntil([&] { return pushRows->isVisible(); }));

        // A tap at the daily chart's right edge reads its last day.
        StatisticsSeriesChart* daily = sections->dailyChart();
        // An empty chart would have no last point, and constLast() below needs one.
        QVERIFY(!daily->isEmpty());
        QQuickItem* dailyPlot = harness.findInWindow(QStringLiteral("stats-daily-chart-plot"));
        QVERIFY(dailyPlot);
        // Clicks are sent at window coordinates, so the plot has to be scrolled into the window
        // before its position is taken.
        statisticsViewsScrollTo(harness, dailyPlot);
        QVERIFY(harness.waitForFrame());
        QCOMPARE(testing::hubViewsText(harness, QStringLiteral("stats-daily-chart-caption")), daily->caption());
        QVERIFY(daily->caption().endsWith(QStringLiteral(". Tap the chart for a value.")));
        // One pixel is taken off the width because x = width already lies outside the plot: a plot
        // 600 wide is tapped at 599.
        const QPointF rightEdge = dailyPlot->mapToScene(QPointF(dailyPlot->width() - 1, dailyPlot->height() / 2));
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, rightEdge.toPoint());
        QVERIFY(waitUntil([&] {
            return testing::hubViewsText(harness, QStringLiteral("stats-daily-chart-caption"))
                == daily->points().constLast().detail;
        }));

        // The heat map: 7 rows of 24 cells, each painted by its count, and a tapped cell's count.
        StatisticsHeatmap* heatmap = sections->heatmap();
        QQuickItem* grid = harness.findInWindow(QStringLiteral("stats-heatmap-grid"));
        QVERIFY(grid);
        // The whole section is scrolled to the top rather than the grid alone, and the image and
        // box are taken only after the next frame. Scrolling between them would sample the wrong
        // pixels.
        statisticsViewsScrollTo(harness, harness.findInWindow(QStringLiteral("stats-weekday-hour")));
        QVERIFY(harness.waitForFrame());
        QCOMPARE(testing::hubViewsText(harness, QStringLiteral("stats-heatmap-caption")),
                 QStringLiteral("Darker or brighter cells mean more events. Tap a cell for its count."));
        const QImage image = harness.grab();
        const QRectF box = grid->mapRectToScene(QRectF(0, 0, grid->width(), grid->height()));
        const double ratio = image.devicePixelRatio();
        // Scene positions are logical and the grabbed image has device pixels. At a ratio of 2 the
        // point (100, 50) reads the pixel (200, 100).
        const auto pixel = [&](QPointF at) { return image.pixelColor((at * ratio).toPoint()); };
        // The background colour is sampled 2 below the grid's bottom edge, and every cell is
        // measured against it.
        const QColor ground = pixel(QPointF(box.center().x(), box.bottom() + 2));
        const QList<int> counts = heatmap->counts();
        // The counts lie row by row, 7 days of 24 hours, so a cell's index is day × 24 + hour,
        // with Monday as day 0.
        QCOMPARE(counts.size(), 168);
        int peakDistance = -1;
        // One more than the largest possible distance, so a value still at 256 after the loop
        // means that no cell had a count of zero.
        int emptyDistance = 256;
        int strongest = 0;
        int painted = 0;
        for (int day = 0; day < 7; ++day)
            for (int hour = 0; hour < 24; ++hour) {
                // The half steps aim at the middle of a cell, away from its edges. In a grid 480
                // wide, hour 3 is read at 3.5 × 480 / 24 = 70 from the left.
                const QPointF centre(box.left() + (hour + 0.5) * box.width() / 24, box.top() + (day + 0.5) * box.height() / 7);
                const int distance = statisticsViewsDistance(pixel(centre), ground);
                // A cell without events must differ from the background as well, since all 168
                // have to count as painted.
                painted += distance > 0 ? 1 : 0;
                strongest = std::max(strongest, distance);
                // Several cells can share the peak count, so the strongest of them is kept.
                if (counts.at(day * 24 + hour) == heatmap->peak())
                    peakDistance = std::max(peakDistance, distance);
                if (counts.at(day * 24 + hour) == 0)
                    emptyDistance = std::min(emptyDistance, distance);
            }
        QCOMPARE(painted, 168);
        QVERIFY(heatmap->peak() > 0);
        // No cell may stand out more than the peak's. The comparison holds in light and dark
        // themes alike, because it uses the distance from the background and not the brightness.
        QCOMPARE(peakDistance, strongest);
        // When every hour has events there is no empty cell to compare, and the check is passed
        // over.
        if (emptyDistance < 256)
            QVERIFY(emptyDistance < strongest);
        const QStringList weekdays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
        QCOMPARE(heatmap->weekdayLabels(), weekdays);
        // Tuesday is row 1 and 03:00 is column 3, so the tap lands 1.5 rows down and 3.5 columns
        // in. The matching count is at index 24 + 3 = 27.
        const QPointF tuesdayThree(box.left() + 3.5 * box.width() / 24, box.top() + 1.5 * box.height() / 7);
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, tuesdayThree.toPoint());
        QVERIFY(waitUntil([&] {
            return testing::hubViewsText(harness, QStringLiteral("stats-heatmap-caption"))
                == QStringLiteral("Tue 03:00 · %1 events").arg(counts.at(24 + 3));
        }));
        // Read last, so that it covers the problems of the whole test.
        QVERIFY(harness.problems().isEmpty());
    }

    // Shows that one key press makes exactly one request, that the control keeps its identity and
    // focus through the reload, and that opening the custom picker requests nothing by itself.
    void aControlPickedFromTheKeyboardReloads()
    {
        testing::ScreenThemes themes;
        themes.apply(QStringLiteral("dark"));
        Page page(*m_hub, m_alerts.at(0));
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(page.load(harness));
        QVERIFY(page.settled());
        // Taken after the first load has settled, so that only the reload counts below.
        const int before = requests();
        QQuickItem* range = harness.findVisibleInWindow(QStringLiteral("stats-range"));
        QVERIFY(range);
        range->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(harness.window(), Qt::Key_Down);
        // Checked without waiting: the choice takes effect during the key press, and only the
        // reply comes later.
        QCOMPARE(page.screen->range(), QStringLiteral("90d"));
        QVERIFY(page.settled());
        QCOMPARE(requests(), before + 1);
        QCOMPARE(sim().control().lastRequest(statisticsViewsPath).query.queryItemValue(QStringLiteral("range")),
                 QStringLiteral("90d"));
        // The control stays the one the keyboard is on.
        QCOMPARE(harness.findVisibleInWindow(QStringLiteral("stats-range")), range);
        QVERIFY(range->hasActiveFocus());
        QCOMPARE(range->property("displayText").toString(), QStringLiteral("Last 90 days"));

        // "Custom dates" opens the shared date-range picker over the page, named by its limit.
        page.screen->choose(QStringLiteral("stats-range"), QStringLiteral("custom"));
        QObject* picker = harness.openedPopup(QStringLiteral("asset-date-range-picker"));
        QVERIFY(picker);
        QVERIFY(QmlHarness::shownTexts(picker).join('\n').contains(QStringLiteral("Up to 90 days · ")));
        QVERIFY(harness.closePopup(picker));
        // The picker was closed without dates being chosen, so the count is still that of the
        // 90-day reload.
        QCOMPARE(requests(), before + 1);
        QVERIFY(harness.problems().isEmpty());
    }

    void locatingATimelineEventClosesThePage()
    {
        testing::ScreenThemes themes;
        themes.apply(QStringLiteral("light"));
        Page page(*m_hub, m_alerts.at(0));
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(page.shown(harness));
        // The list is held in a local, so the iterator and the reference to the event taken from
        // it stay valid when the page changes or closes.
        const QList<NativeStatisticsTimelineItem> items = page.screen->timelineItems();
        QVERIFY(!items.isEmpty());
        // The newest event that can be located.
        const auto locatable = std::find_if(items.cbegin(), items.cend(), [](const NativeStatisticsTimelineItem& item) {
            return std::any_of(item.event.actions.cbegin(), item.event.actions.cend(),
                               [](const NativeHubAction& action) { return action.kind == QLatin1String("map"); });
        });
        // Without this check a list with no map action would have its end iterator dereferenced on
        // the next line.
        QVERIFY(locatable != items.cend());
        const NativeInboxItem& first = locatable->event;
        QQuickItem* row = harness.findInWindow(QStringLiteral("stats-timeline-") + first.id);
        QVERIFY(row);
        QVERIFY(!harness.findInWindow(QStringLiteral("stats-timeline-empty"))->isVisible());
        statisticsViewsScrollTo(harness, row);
        QVERIFY(harness.waitForFrame());
        QStringList shown;
        // Only the row's own visible text children are read, in child order: asset name, occurred,
        // recorded. value() gives an empty string for a missing one, so the comparison fails
        // instead of reading past the list.
        for (QQuickItem* child : row->childItems())
            if (child->isVisible() && child->inherits("QQuickText"))
                shown.append(testing::readableText(child->property("text").toString()));
        QCOMPARE(shown.value(0), first.assetName);
        QVERIFY(shown.value(1).startsWith(QStringLiteral("Occurred: ")));
        QVERIFY(shown.value(2).startsWith(QStringLiteral("Recorded: ")));
        QQuickItem* locate = harness.findVisibleInWindow(QStringLiteral("stats-timeline-%1-map").arg(first.id));
        QVERIFY(locate);
        QCOMPARE(locate->property("text").toString(), QStringLiteral("Locate"));
        QVERIFY(harness.tap(QStringLiteral("stats-timeline-%1-map").arg(first.id)));
        // The stack held the inbox and the statistics page; depth 1 means that only one of them is
        // left.
        QVERIFY(waitUntil([&] { return page.stack.depth() == 1; }));
        QVERIFY(harness.problems().isEmpty());
    }

    void loadEarlierEventsAddsRowsBelow()
    {
        testing::ScreenThemes themes;
        themes.apply(QStringLiteral("light"));
        Page page(*m_hub, m_alerts.at(0));
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(page.shown(harness));
        // The scope and range are widened, each settled before the next, until the events exceed
        // one page. Without that there would be nothing further to load.
        page.screen->choose(QStringLiteral("stats-scope"), QStringLiteral("all"));
        QVERIFY(page.settled());
        page.screen->choose(QStringLiteral("stats-range"), QStringLiteral("90d"));
        QVERIFY(page.settled());
        QVERIFY(page.screen->canLoadMore());
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("stats-timeline-more")) != nullptr; }));
        QCOMPARE(testing::hubViewsText(harness, QStringLiteral("stats-timeline-more")), QStringLiteral("Load earlier events"));
        const QList<NativeStatisticsTimelineItem> first = page.screen->timelineItems();
        // A full first page goes with canLoadMore being true.
        QCOMPARE(first.size(), NativeNotificationStatisticsScreen::timelineLimit);
        statisticsViewsScrollTo(harness, harness.findInWindow(QStringLiteral("stats-timeline-more")));
        QVERIFY(harness.waitForFrame());
        const int before = requests();
        QVERIFY(harness.tap(QStringLiteral("stats-timeline-more")));
        // The count is awaited first, because settled() could return before the tap's load had
        // begun and the list would be read too early.
        QVERIFY(waitUntil([&] { return requests() == before + 1; }));
        QVERIFY(page.settled());
        const QList<NativeStatisticsTimelineItem> both = page.screen->timelineItems();
        QVERIFY(both.size() > first.size());
        // The earlier page's rows come under the first page's, and the first page's stay.
        const QString oldest = both.constLast().event.id;
        QQuickItem* firstRow = harness.findInWindow(QStringLiteral("stats-timeline-") + first.constFirst().event.id);
        QQuickItem* lastRow = harness.findInWindow(QStringLiteral("stats-timeline-") + oldest);
        QVERIFY(firstRow && lastRow);
        QVERIFY(harness.waitForFrame());
        // Both rows shift by the same amount when the list scrolls, so their scene positions can
        // be compared wherever it stands.
        QVERIFY(lastRow->mapToScene(QPointF(0, 0)).y() > firstRow->mapToScene(QPointF(0, 0)).y());
        QVERIFY(harness.problems().isEmpty());
    }

    void aRefusedLoadShowsItsSentence()
    {
        // The refusal is in place before the page is built, so its very first load meets the 403.
        hubSwitches([](sim::NativeHubLedger& hub) { hub.refusals.insert(statisticsViewsPath, 403); });
        testing::ScreenThemes themes;
        themes.apply(QStringLiteral("light"));
        Page page(*m_hub, m_alerts.at(0));
        QmlHarness harness(QSize(700, 900));
        QVERIFY(page.load(harness));
        QVERIFY(page.settled());
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("native-statistics-failure")) != nullptr; }));
        QCOMPARE(testing::hubViewsText(harness, QStringLiteral("native-statistics-failure-title")),
                 QStringLiteral("Statistics unavailable"));
        QCOMPARE(testing::hubViewsText(harness, QStringLiteral("native-statistics-failure-sentence")),
                 QStringLiteral("These statistics are no longer available for this account or client."));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("stats-headline")));
        // The refusal is lifted before the retry, and the count is read after the refused load, so
        // the one new request is the retry's own.
        hubSwitches([](sim::NativeHubLedger& hub) { hub.refusals.clear(); });
        const int before = requests();
        QVERIFY(harness.tap(QStringLiteral("native-statistics-failure-retry")));
        QVERIFY(page.settled());
        QCOMPARE(requests(), before + 1);
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("stats-headline")) != nullptr; }));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("native-statistics-failure")));
        QVERIFY(harness.problems().isEmpty());
    }

    void thePageReadsInEveryTheme()
    {
        testing::ScreenThemes themes;
        QVERIFY(themes.ready());
        themes.apply(QStringLiteral("light"));
        Page page(*m_hub, m_alerts.at(0));
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(page.shown(harness));
        // The helper returns its findings as lines. An empty list passes, and otherwise the lines
        // become the failure message.
        const QStringList top = testing::hubViewsShotsAndCheck(harness, themes, QStringLiteral("hub-statistics"),
                                                               QStringLiteral("alert statistics"));
        QVERIFY2(top.isEmpty(), qPrintable(top.join('\n')));
        // The first round covers the top of the page; the scroll brings the heat map into view for
        // a second one.
        statisticsViewsScrollTo(harness, harness.findInWindow(QStringLiteral("stats-weekday-hour")));
        const QStringList heatmap = testing::hubViewsShotsAndCheck(
            harness, themes, QStringLiteral("hub-statistics-heatmap"), QStringLiteral("alert statistics, heat map"));
        QVERIFY2(heatmap.isEmpty(), qPrintable(heatmap.join('\n')));
        QVERIFY(harness.problems().isEmpty());
    }
};

std::unique_ptr<QObject> makeNativeStatisticsViewsTest()
{
    return std::make_unique<NativeStatisticsViewsTest>();
}

} // namespace vantorel

#include "test_statistics_views.moc"
