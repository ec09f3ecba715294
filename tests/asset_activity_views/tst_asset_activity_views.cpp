/*
 * Loads the asset activity, insights, chart, address and utilisation views as small inline QML
 * scenes and checks them as drawn, by object name, position, text and pixel. init() gives each run
 * a new platform simulator and a client for it. A test then builds a state or data object, in many
 * cases waits for its answer, and passes it to a QmlHarness as a property of the scene's root.
 * Input goes in through the scene, and its effect is read from the items, the state or the
 * simulator's counters. weekShown() prepares the loaded activity state that several tests start
 * from.
 */
#include "live_map/activity/asset_address.h"
#include "live_map/activity/asset_insights_chart.h"
#include "live_map/client/live_map_api.h"
#include "live_map/client/live_map_asset.h"
#include "live_map/client/live_map_bootstrap.h"
#include "live_map/activity/asset_insights_format.h"
#include "live_map/activity/native_asset_activity_panel.h"
#include "live_map/activity/native_asset_insights_panel.h"
#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"
#include "sim/platform_simulator.h"
#include "support/core/fake_clock.h"
#include "support/qml/image_probe.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/qml/screen_themes.h"

#include <QGuiApplication>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QTcpServer>
#include <QTest>

#include <atomic>
#include <optional>

// The registration functions of the three QML modules the inline views import. They are declared
// outside the namespace because a declaration inside it would name a different function.
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_LiveMapActivity();

namespace vantorel::testing {

namespace {

// The panel sits in a Flickable whose content is 24 taller than the panel, 12 of it above and 12
// below, so a panel taller than the window can be scrolled. What it shows comes in through the
// root's "state" property, the key used in the map given to loadInline().
const QByteArray insightsView("import QtQuick\nimport QtQuick.Controls\nimport Vantorel.Theme\n"
                              "import Vantorel.LiveMapActivity\n"
                              "Rectangle { id: root; color: VN.surface; property var state\n"
                              "Flickable { anchors.fill: parent; contentHeight: panel.implicitHeight + 24\n"
                              "NativeAssetInsightsPanel { id: panel; x: 12; y: 12; width: root.width - 24;"
                              " insights: root.state } } }");
const QByteArray activityView("import QtQuick\nimport Vantorel.Theme\nimport Vantorel.LiveMapActivity\n"
                              "Rectangle { id: root; color: VN.surface; property var state\n"
                              "NativeAssetActivityPanel { x: 12; y: 12; width: root.width - 24; activity: root.state } }");
// The chart starts 20 below the top of the window, so a position inside it is not a position in
// the window and has to go through mapToScene() before it is used for input or pixels.
const QByteArray chartView("import QtQuick\nimport Vantorel.Theme\nimport Vantorel.LiveMapActivity\n"
                           "Rectangle { id: root; color: VN.surface; property var chart\n"
                           "AssetInsightsChart { objectName: \"chart\"; y: 20; width: root.width; chartData: root.chart } }");
const QByteArray addressView("import QtQuick\nimport Vantorel.Theme\nimport Vantorel.LiveMapActivity\n"
                             "Rectangle { id: root; color: VN.surface; property var state\n"
                             "AssetAddress { x: 12; y: 12; width: root.width - 24; address: root.state } }");
// Binds the table straight to the rows and columns of an insights state, without the panel around
// it, so that the table gets the full width of the window.
const QByteArray tableView("import QtQuick\nimport Vantorel.Theme\nimport Vantorel.LiveMapActivity\n"
                           "Rectangle { id: root; color: VN.surface; property var state\n"
                           "AssetUtilisationTable { width: root.width; rows: root.state.utilisationRows;"
                           " columns: root.state.utilisationColumns } }");

// Collects the texts of the visible items, parents before their children. An item counts as text
// when it has a textFormat property, as Qt Quick's Text does, so containers are passed over
// without naming types. Children of a hidden item are still walked but add nothing, because
// isVisible() is false below a hidden parent.
QStringList drawnTexts(QQuickItem* root)
{
    QStringList texts;
    // A std::function rather than auto, since the lambda calls itself by name.
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (item->isVisible() && item->metaObject()->indexOfProperty("textFormat") >= 0)
            texts.append(item->property("text").toString());
        for (QQuickItem* child : item->childItems())
            walk(child);
    };
    walk(root);
    return texts;
}

// A window of 1 to 3 March with points on the first and the last day only. 2 March has none, which
// is what gives the column with index 1 its "No daily summary available" tooltip. Each point holds
// one value, in step with the one colour and the one series label.
AssetInsightsChartInput threeDays()
{
    AssetInsightsChartInput input;
    input.description = QStringLiteral("Test chart");
    input.from = QDate(2024, 3, 1);
    input.to = QDate(2024, 3, 3);
    input.points = {{QDate(2024, 3, 1), {10}}, {QDate(2024, 3, 3), {30}}};
    input.colours = {Qt::darkCyan};
    input.seriesLabels = {QStringLiteral("Consumed")};
    input.formatValue = [](double v) { return insightsNumberText(v) + QStringLiteral(" L"); };
    return input;
}

} // namespace

// Each test function, and each row of a data-driven one, runs between its own init() and
// cleanup(). Endpoint faults, defect titles and session failures set in one run therefore end with
// its simulator and client.
class AssetActivityViewsTest : public QObject
{
    Q_OBJECT

    std::optional<SimulatorFixture> m_sim;
    // Built on the simulator, so it is declared after it and reset before it in cleanup().
    std::optional<SimClient> m_client;
    // The clock given to most of the panel states. init() puts it on a fixed date, and weekShown()
    // moves it to the present.
    FakeClock m_clock;

    // Looked up under the same account name that m_client is made with, so the id belongs to the
    // user whose data is read.
    QString userId() { return QString::number(m_sim->account(QStringLiteral("dispatch")).websiteUserId); }

    /// An asset of the first client; an electric one reports its battery.
    LiveMapAsset asset(bool electric)
    {
        // Ids divisible by three are taken as electric: of 4, 5 and 6, asset(true) picks 6 and
        // asset(false) picks 4. The first match in the simulator's order is used.
        for (const int id : m_sim->control().assetIdsOfClient(1))
            if ((id % 3 == 0) == electric)
                return LiveMapAsset::fromJson(QString::number(id), Json{{"client_id", "1"}});
        // Reached when the first client has no id of the wanted sort; the caller then gets an
        // asset numbered 0.
        return LiveMapAsset::fromJson(QStringLiteral("0"), Json{{"client_id", "1"}});
    }

private slots:
    // Runs once, before the first init(). QML types are registered for the whole process, so later
    // engines can all import the three modules.
    void initTestCase()
    {
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_LiveMapActivity();
    }

    void init()
    {
        m_sim.emplace();
        m_sim->useAsAppPlatform();
        m_client.emplace(*m_sim, QStringLiteral("dispatch"));
        // A fixed moment in local time, so the days a panel counts from this clock do not depend
        // on when the tests run.
        m_clock.setNowMs(QDateTime(QDate(2026, 3, 4), QTime(10, 30), Qt::LocalTime).toMSecsSinceEpoch());
    }

    void cleanup()
    {
        m_client.reset();
        m_sim.reset();
    }

    // The row's name is also its value: "activity" chooses the activity panel, while "fuel" and
    // "utilisation" are passed on to selectSection() as they are.
    void theScreenReadsAtEveryWidth_data()
    {
        QTest::addColumn<QString>("view"); // "activity", or the insights' section
        for (const char* view : {"activity", "fuel", "utilisation"})
            QTest::newRow(view) << view;
    }

    void theScreenReadsAtEveryWidth()
    {
        QFETCH(QString, view);
        const ScreenThemes themes;
        QVERIFY(themes.ready());
        // Made before the window, so the views go before what they show.
        std::unique_ptr<QObject> state;
        QmlHarness harness(QSize(1600, 900));
        if (view == u"activity") {
            auto activity = weekShown();
            // weekShown() returns a state even when no feed came, so this has to be checked before
            // the state is moved into the common pointer, where feedShown() can no longer be
            // called.
            QVERIFY2(activity->feedShown(), qPrintable(activity->error()));
            state = std::move(activity);
            QVERIFY(harness.loadInline(activityView, {{"state", QVariant::fromValue<QObject*>(state.get())}}));
        } else {
            auto insights = std::make_unique<NativeAssetInsightsPanelState>(m_clock);
            insights->setInputs(m_client->api.get(), asset(false), userId());
            // The asset and the user are in place before the panel goes active, and the section is
            // chosen once there is an answer to show.
            insights->setActive(true);
            QVERIFY2(waitUntil([&] { return insights->insights().has_value(); }), qPrintable(insights->error()));
            insights->selectSection(view);
            state = std::move(insights);
            QVERIFY(harness.loadInline(insightsView, {{"state", QVariant::fromValue<QObject*>(state.get())}}));
        }
        QVERIFY(themes.host(harness));
        QVERIFY(harness.waitForFrame());
        themes.saveScreenshots(harness, QStringLiteral("asset-activity-check-") + view);
        const ScreenCheckRules rules{
            QStringLiteral("asset ") + view,
            {},
            // Drawn in their own colour on a fill of it, as the kind's and the section's marks are:
            // a kind's icon and status badge, a tile's figure and the chosen chip's label.
            {QStringLiteral("asset-activity-icon-*"), QStringLiteral("asset-activity-status-*"),
             QStringLiteral("asset-insights-value-*"),
             QStringLiteral("asset-activity-today"), QStringLiteral("asset-activity-7"),
             QStringLiteral("asset-activity-date-range"), QStringLiteral("asset-activity-show-addresses"),
             QStringLiteral("asset-activity-type-*")}};
        // The sweep gets all the themes and a function that switches the harness to one of them.
        // It returns its findings as texts, which are joined line by line, so one failing run
        // lists all that it returned and not just the first.
        const QStringList found =
            ScreenCheck::sweep(harness, rules, ScreenThemes::all(), [&](const QString& theme) { themes.apply(theme); });
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The electric row asks for "fuel" as well: the battery chart is expected inside the fuel
    // section, together with the usual chart, and not in a section of its own.
    void insightsSections_data()
    {
        QTest::addColumn<bool>("electric");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("fuel") << false << "fuel" << "asset-insights-fuel";
        QTest::newRow("battery first, then fuel") << true << "fuel" << "asset-insights-battery";
        QTest::newRow("utilisation") << false << "utilisation" << "asset-insights-utilisation";
    }

    void insightsSections()
    {
        QFETCH(bool, electric);
        QFETCH(QString, section);
        NativeAssetInsightsPanelState state(m_clock);
        state.setInputs(m_client->api.get(), asset(electric), userId());
        state.setActive(true);
        QVERIFY2(waitUntil([&] { return state.insights().has_value(); }), qPrintable(state.error()));
        state.selectSection(section);
        QmlHarness harness(QSize(440, 1400));
        QVERIFY(harness.loadInline(insightsView, {{"state", QVariant::fromValue<QObject*>(&state)}}));
        QVERIFY(harness.waitForFrame());
        QQuickItem* chart = harness.findVisibleInWindow(QStringLiteral("asset-insights-chart"));
        QVERIFY(chart);
        QCOMPARE(chart->height(), insightsChartHeight);
        // One column per day of the window, whatever the days with figures.
        QVERIFY(QmlHarness::findBelow(chart, QStringLiteral("asset-insights-day-6")));
        // Columns are numbered from 0, so the seven days of the window are day-0 to day-6 and a
        // day-7 would be an eighth.
        QVERIFY(!QmlHarness::findBelow(chart, QStringLiteral("asset-insights-day-7")));
        // Compares presence with the flag, so the battery chart has to be there for an electric
        // asset and absent for any other.
        QCOMPARE(harness.findVisibleInWindow(QStringLiteral("asset-insights-battery-chart")) != nullptr, electric);
        QQuickItem* table = harness.findVisibleInWindow(QStringLiteral("asset-utilisation-table"));
        QCOMPARE(table != nullptr, section == QLatin1String("utilisation"));
        if (table) {
            // Newest first: the window's last day on top.
            const QDate last = state.insights()->utilisation.rows.last().date;
            // Object names carry year, month and day without leading zeros: 4 March 2026 gives
            // asset-utilisation-day-2026-3-4.
            const QString newest = QStringLiteral("asset-utilisation-day-%1-%2-%3").arg(last.year()).arg(last.month()).arg(last.day());
            QQuickItem* first = QmlHarness::findBelow(table, newest);
            QVERIFY(first);
            // The answer's last row is the table's first, so the two run in opposite directions.
            // Each day needs a row of its own, and all but the newest have to lie below the
            // newest.
            for (const AssetUtilisationDay& day : state.insights()->utilisation.rows) {
                QQuickItem* row = QmlHarness::findBelow(
                    table, QStringLiteral("asset-utilisation-day-%1-%2-%3").arg(day.date.year()).arg(day.date.month()).arg(day.date.day()));
                QVERIFY(row);
                QVERIFY(row == first || row->y() > first->y());
            }
        }
        QFETCH(QString, screenshot);
        harness.saveScreenshot(screenshot);
    }

    void dayTooltipOpens_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("hover") << "hover";
        QTest::newRow("tap") << "tap";
        QTest::newRow("Enter") << "enter";
        QTest::newRow("Space") << "space";
    }

    void dayTooltipOpens()
    {
        QFETCH(QString, how);
        AssetInsightsChartData data(threeDays());
        QmlHarness harness(QSize(300, 200));
        QVERIFY(harness.loadInline(chartView, {{"chart", QVariant::fromValue<QObject*>(&data)}}));
        // Index 1 is 2 March, the day for which threeDays() has no point.
        QQuickItem* day = harness.findInWindow(QStringLiteral("asset-insights-day-1"));
        QVERIFY(day);
        // Mouse events are sent to the window, so the column's centre is taken from its own
        // coordinates to those of the scene.
        const QPoint centre = day->mapToScene(QPointF(day->width() / 2, day->height() / 2)).toPoint();
        if (how == QLatin1String("hover")) {
            QTest::mouseMove(harness.window(), centre);
        } else if (how == QLatin1String("tap")) {
            QTest::mouseClick(harness.window(), Qt::LeftButton, {}, centre);
        } else {
            // The reason matters as much as the focus: Qt Quick Controls treat focus given by Tab
            // as keyboard focus, and the border check at the end depends on that.
            day->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(harness.window(), how == QLatin1String("enter") ? Qt::Key_Return : Qt::Key_Space);
        }
        // Polls instead of checking once, as a tooltip may open only after a delay.
        QTRY_VERIFY(harness.findVisibleInWindow(QStringLiteral("asset-insights-day-tooltip-1")));
        QQuickItem* tip = harness.findVisibleInWindow(QStringLiteral("asset-insights-day-tooltip-1"));
        // One text item holds both lines, joined by a line break. The date is written day first,
        // so 02/03/2024 is 2 March.
        QCOMPARE(drawnTexts(tip), QStringList{QStringLiteral("02/03/2024\nNo daily summary available")});
        if (how == QLatin1String("hover")) {
            // Leaving the column closes it shortly after.
            QTest::mouseMove(harness.window(), QPoint(2, 190));
            QTRY_VERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-insights-day-tooltip-1")));
        }
        // Only a keyboard focus draws the column's border.
        QQuickItem* border = day->property("background").value<QQuickItem*>();
        QVERIFY(border);
        // The border is a grouped property, reached as an object with a width of its own. Enter
        // and Space expect 1, hover and tap expect 0.
        QCOMPARE(border->property("border").value<QObject*>()->property("width").toInt(),
                 how == QLatin1String("enter") || how == QLatin1String("space") ? 1 : 0);
    }

    void chartKeepsItsScene()
    {
        AssetInsightsChartData data(threeDays());
        QmlHarness harness(QSize(300, 200));
        QVERIFY(harness.loadInline(chartView, {{"chart", QVariant::fromValue<QObject*>(&data)}}));
        QVERIFY(harness.waitForFrame());
        auto* painter = qobject_cast<AssetInsightsChartPainter*>(harness.findInWindow(QStringLiteral("asset-insights-chart-painter")));
        QVERIFY(painter);
        // scenesBuilt() lets the test tell a repaint from a rebuild. The count is 1 after the
        // first frame, still 1 after update(), and 2 once the painter's width has changed.
        const int built = painter->scenesBuilt();
        QCOMPARE(built, 1);
        // Another frame draws the kept scene; a new size builds one.
        painter->update();
        QVERIFY(harness.waitForFrame());
        QCOMPARE(painter->scenesBuilt(), built);
        painter->setWidth(200);
        QVERIFY(harness.waitForFrame());
        QCOMPARE(painter->scenesBuilt(), built + 1);
        // The dot of the third day is drawn where the scene puts it.
        const QImage frame = harness.grab();
        // The scene is worked out again here from the same input and the painter's present size,
        // the one after the change of width. Its last dot belongs to the point of 3 March, and
        // mapToScene() adds the painter's place in the window. The pixel there must have the
        // series colour from threeDays().
        const QPointF dot = painter->mapToScene(insightsChartScene(*data.input(), painter->size()).dots.last());
        QCOMPARE(frame.pixelColor(dot.toPoint()), QColor(Qt::darkCyan));
    }

    // The two widths lie on either side of the table's natural width, which the test itself
    // requires to be between 320 and 1200.
    void utilisationTableWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow: natural width, scrolled") << 320;
        QTest::newRow("wide: the host's width") << 1200;
    }

    void utilisationTableWidth()
    {
        QFETCH(int, width);
        NativeAssetInsightsPanelState state(m_clock);
        state.setInputs(m_client->api.get(), asset(false), userId());
        state.setActive(true);
        QVERIFY2(waitUntil([&] { return state.insights().has_value(); }), qPrintable(state.error()));
        state.selectSection(QStringLiteral("utilisation"));
        QmlHarness harness(QSize(width, 700));
        QVERIFY(harness.loadInline(tableView, {{"state", QVariant::fromValue<QObject*>(&state)}}));
        QVERIFY(harness.waitForFrame());
        QQuickItem* scroll = harness.findInWindow(QStringLiteral("asset-utilisation-table-scroll"));
        QVERIFY(scroll);
        const double natural = scroll->property("naturalWidth").toDouble();
        // Guards the rows of this test: if columns were added or dropped until the natural width
        // left this range, one of the two widths would no longer stand for its case.
        QVERIFY(natural > 320 && natural < 1200);
        // The content is as wide as the larger of the two: at 320 that is the natural width, at
        // 1200 it is 1200. The type is spelled out because std::max cannot deduce one from an int
        // and a double.
        QCOMPARE(scroll->property("contentWidth").toDouble(), std::max<double>(width, natural));
        QQuickItem* bar = harness.findInWindow(QStringLiteral("asset-utilisation-table-scrollbar"));
        QVERIFY(bar && bar->isVisible());
        // A new answer keeps the table where it was scrolled to.
        if (width < natural) {
            // A position other than 0 is needed here, since a table made anew would start at 0 and
            // could not be told from one that kept its place.
            scroll->setProperty("contentX", 100);
            state.retry();
            QVERIFY(waitUntil([&] { return state.insights().has_value(); }));
            QVERIFY(harness.waitForFrame());
            QCOMPARE(scroll->property("contentX").toDouble(), 100.0);
        }
    }

    void dateRangePicker()
    {
        // A clock of its own, set to 20 March 2024, which puts the March days tapped below in the
        // current month and in the past.
        FakeClock clock(QDateTime(QDate(2024, 3, 20), QTime(9, 0), Qt::LocalTime).toMSecsSinceEpoch());
        NativeAssetInsightsPanelState state(clock);
        // Active but without inputs: choosing and saving a range is tested with no answer loaded.
        state.setActive(true);
        QmlHarness harness(QSize(440, 900));
        QVERIFY(harness.loadInline(insightsView, {{"state", QVariant::fromValue<QObject*>(&state)}}));
        QVERIFY(harness.tap(QStringLiteral("asset-insights-date-range")));
        QVERIFY(harness.waitForFrame());
        QVERIFY(state.picker()->isOpen());
        QTRY_VERIFY(harness.findVisibleInWindow(QStringLiteral("asset-date-range-day-2024-3-4")));
        // Monday first, the Australian way: 4 March 2024 was a Monday and opens its row.
        QQuickItem* monday = harness.findVisibleInWindow(QStringLiteral("asset-date-range-day-2024-3-4"));
        QQuickItem* sunday = harness.findVisibleInWindow(QStringLiteral("asset-date-range-day-2024-3-10"));
        QVERIFY(monday && sunday);
        QVERIFY(harness.waitForFrame());
        // Waits until the day has been laid out. Before that, both days could still be at the same
        // place, and comparing their positions would say nothing about the week.
        QTRY_VERIFY(monday->width() > 0);
        const QPointF mondayAt = monday->mapToScene(QPointF());
        const QPointF sundayAt = sunday->mapToScene(QPointF());
        // The 4th and the 10th share a row, with the 4th to the left. In a week that starts on
        // Sunday, the 10th would open the next row instead.
        QCOMPARE(mondayAt.y(), sundayAt.y());
        QVERIFY2(mondayAt.x() < sundayAt.x(), qPrintable(QStringLiteral("%1 %2").arg(mondayAt.x()).arg(sundayAt.x())));
        // The first tap sets the start and the second the end. 4 to 12 March is nine days, well
        // inside the 92 that the help text allows.
        QVERIFY(harness.tap(QStringLiteral("asset-date-range-day-2024-3-4")));
        QVERIFY(harness.tap(QStringLiteral("asset-date-range-day-2024-3-12")));
        QCOMPARE(state.picker()->rangeTitle(), QStringLiteral("4 Mar 2024 – 12 Mar 2024"));
        QVERIFY(harness.waitForFrame());
        QCOMPARE(harness.findVisibleInWindow(QStringLiteral("asset-date-range-help"))->property("text").toString(),
                 QStringLiteral("Choose up to 92 calendar days"));
        harness.saveScreenshot(QStringLiteral("asset-date-range-picker"));
        QVERIFY(harness.tap(QStringLiteral("asset-date-range-save")));
        // Both ends are the tapped days themselves, so the saved range includes its last day.
        QCOMPARE(state.from(), QDate(2024, 3, 4));
        QCOMPARE(state.to(), QDate(2024, 3, 12));
        QTRY_VERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-date-range-picker")));
        QVERIFY(harness.findInWindow(QStringLiteral("asset-insights-date-range"))->property("checked").toBool());
    }

    void addressLine()
    {
        // The token comes from the simulator's own bootstrap answer. run() carries the task to its
        // end, so the value is there when the address is configured.
        const QString token = run(m_client->api->bootstrap({})).mapboxToken;
        AssetAddressState address(m_client->clock, QUrl(m_sim->origin()));
        // Latitude goes in x and longitude in y: 153.02345 is beyond 90 and can only be a
        // longitude. Swapping the two would ask for a place that does not exist.
        address.configure(QStringLiteral("7"), QPointF(-27.46789, 153.02345), token);
        QVERIFY(waitUntil([&] { return !address.loading(); }));
        // A look-up that failed has also stopped loading, so the address is checked by itself
        // before it is dereferenced below.
        QVERIFY(address.address());
        QmlHarness harness(QSize(360, 80));
        QVERIFY(harness.loadInline(addressView, {{"state", QVariant::fromValue<QObject*>(&address)}}));
        QVERIFY(harness.waitForFrame());
        QQuickItem* text = harness.findVisibleInWindow(QStringLiteral("asset-address-text"));
        QVERIFY(text);
        QCOMPARE(text->property("text").toString(), *address.address());
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-address-refresh")));
        harness.saveScreenshot(QStringLiteral("asset-address"));
    }

    /// The last seven days of an asset with recorded trips and stops, shown.
    std::unique_ptr<NativeAssetActivityPanelState> weekShown()
    {
        // Replaces the fixed date from init() with the real present, from which the seven days are
        // counted back. Although this function stands among the private slots, QTest does not run
        // it as a test, because it runs only slots that return void.
        m_clock.setNowMs(QDateTime::currentMSecsSinceEpoch());
        auto state = std::make_unique<NativeAssetActivityPanelState>(m_clock, NativeAssetActivityPanelCallbacks{});
        state->setMapService(QUrl(m_sim->origin()));
        // The map service, the period and the inputs are all set before the state goes active, so
        // the load that is waited for below already has them.
        state->preset(7);
        state->setInputs(m_client->api.get(), asset(false), std::nullopt);
        state->setActive(true);
        // Waits up to 90 seconds and then only warns, since QVERIFY leaves by a plain return and
        // cannot be used in a function that returns a value. Each caller checks feedShown() before
        // it goes on.
        if (!waitUntil([&] { return state->feedShown(); }, 90000))
            qWarning("no feed: %s", qPrintable(state->error()));
        return state;
    }

    // "Show addresses" puts each place's address under its item, the refuel's station above
    // it, and the map service's credit below the list.
    void activityAddresses()
    {
        const auto state = weekShown();
        QVERIFY2(state->feedShown(), qPrintable(state->error()));
        // Leaves only stops in the list, so the first row is a stop. The icon and colour checks
        // near the end rely on that.
        state->chooseKind(QStringLiteral("stop"));
        QmlHarness harness(QSize(440, 1400));
        QVERIFY(harness.loadInline(activityView, {{"state", QVariant::fromValue<QObject*>(state.get())}}));
        QVERIFY(harness.tap(QStringLiteral("asset-activity-show-addresses")));
        QVERIFY(state->showAddresses());
        const QVariantMap first = state->rows().first().toMap();
        // An address line is named after its item's id and the index of the place within the item,
        // so "-0" is the item's first place.
        const QString key = first.value(QStringLiteral("id")).toString() + QStringLiteral("-0");
        // Reads the rows again at each call. The map in "first" is a copy taken before the
        // addresses came and does not follow them, so it is used for the id alone.
        const auto placeText = [&] {
            const QVariantList places = state->rows().first().toMap().value(QStringLiteral("places")).toList();
            return places.isEmpty() ? QString() : places.first().toMap().value(QStringLiteral("text")).toString();
        };
        // True as long as at least one place in any row still has the loading text.
        const auto loading = [&] {
            for (const QVariant& row : state->rows())
                for (const QVariant& place : row.toMap().value(QStringLiteral("places")).toList())
                    if (place.toMap().value(QStringLiteral("text")) == asset_activity_text::addressLoading.toString())
                        return true;
            return false;
        };
        // Two kinds of time have to pass. A waitUntil() whose condition is never true lets events
        // run for 25 ms, then the client's fake clock jumps by 130 ms, for whatever is timed by
        // it. The loop gives up after 800 rounds, about 20 seconds of waiting and 104 seconds on
        // the fake clock, and the check after it tells whether the addresses came.
        for (int i = 0; i < 800 && loading(); ++i) {
            waitUntil([] { return false; }, 25);
            m_client->clock.advance(std::chrono::milliseconds(130));
        }
        QVERIFY(!loading());
        QVERIFY(placeText() != asset_activity_text::addressLoading.toString());
        // The end of loading is not enough, as a failed look-up also replaces the loading text,
        // with the one for an unavailable address.
        QVERIFY(placeText() != asset_activity_text::addressUnavailable.toString());
        QVERIFY(harness.waitForFrame());
        QQuickItem* line = harness.findVisibleInWindow(QStringLiteral("asset-activity-address-text-") + key);
        QVERIFY(line);
        QCOMPARE(line->property("text").toString(), placeText());
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-activity-attribution")));
        // A stop is drawn in its kind's grey with its kind's icon.
        QQuickItem* icon = harness.findVisibleInWindow(QStringLiteral("asset-activity-icon-") + first.value(QStringLiteral("id")).toString());
        QVERIFY(icon);
        QCOMPARE(icon->property("color").value<QColor>(), QColor(0x6B7785));
        QCOMPARE(icon->property("name").toString(), QStringLiteral("local_parking"));
        QVERIFY(harness.findInWindow(QStringLiteral("asset-activity-show-addresses"))->property("selected").toBool());
        harness.saveScreenshot(QStringLiteral("asset-activity-addresses"));
        // Off again: no places and no credit.
        QVERIFY(harness.tap(QStringLiteral("asset-activity-show-addresses")));
        QVERIFY(harness.waitForFrame());
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-activity-address-text-") + key));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-activity-attribution")));
    }

    // A journal that failed leaves a notice over the items it could still show, with "Retry
    // activity" below it and above the first item; the tap loads the window again.
    void retryActivityStandsBelowTheNotices()
    {
        const QString journal = QStringLiteral("/map-view/native-asset-activity/");
        // Set before weekShown(), so that the fault meets the first load. The feed still has to
        // show, with one notice and at least one row.
        m_sim->control().failEndpoint(journal, 500, 5);
        const auto state = weekShown();
        QVERIFY2(state->feedShown(), qPrintable(state->error()));
        QCOMPARE(state->notices().size(), 1);
        QVERIFY(!state->rows().isEmpty());
        // The fault has to be gone before the tap, or the retry could run into it again.
        m_sim->control().clearFaults();
        QmlHarness harness(QSize(440, 1400));
        QVERIFY(harness.loadInline(activityView, {{"state", QVariant::fromValue<QObject*>(state.get())}}));
        QVERIFY(harness.waitForFrame());
        QQuickItem* notice = harness.findVisibleInWindow(QStringLiteral("asset-activity-notice-0"));
        QQuickItem* retry = harness.findVisibleInWindow(QStringLiteral("asset-activity-retry"));
        const QString firstId = state->rows().first().toMap().value(QStringLiteral("id")).toString();
        QQuickItem* item = harness.findVisibleInWindow(QStringLiteral("asset-activity-item-") + firstId);
        QVERIFY(notice && retry && item);
        QCOMPARE(notice->property("text").toString(), state->notices().first());
        QCOMPARE(retry->property("text").toString(), QStringLiteral("Retry activity"));
        // Takes the top edge in scene coordinates, because y() counts from an item's own parent
        // and the three items need not share one.
        const auto top = [](QQuickItem* i) { return i->mapToScene(QPointF()).y(); };
        // Each top has to be at or below the bottom edge of the item above it: with a notice at
        // 100 that is 20 high, the button may start at 120 but not at 119.
        QVERIFY(top(retry) >= top(notice) + notice->height());
        QVERIFY(top(item) >= top(retry) + retry->height());
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-activity-error")));

        // Counted before the tap. The wait below needs a higher count as well as the end of
        // loading; loading() alone could be false before the retry had begun, and the wait would
        // pass at once.
        const int reads = m_sim->control().requestCount(journal);
        QVERIFY(harness.tap(QStringLiteral("asset-activity-retry")));
        QVERIFY(waitUntil([&] { return m_sim->control().requestCount(journal) > reads && !state->loading(); }, 90000));
        QVERIFY(state->feedShown());
        QVERIFY(state->notices().isEmpty());
        QVERIFY(harness.waitForFrame());
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-activity-retry")));
    }

    // An address failure that is not the platform's shows "Address unavailable" at each place
    // and the message with "Retry addresses" above the list; the retry looks them up again.
    void addressFailureStandsAboveTheList()
    {
        const auto state = weekShown();
        QVERIFY2(state->feedShown(), qPrintable(state->error()));
        state->chooseKind(QStringLiteral("stop"));
        QmlHarness harness(QSize(440, 1400));
        QVERIFY(harness.loadInline(activityView, {{"state", QVariant::fromValue<QObject*>(state.get())}}));
        // Set after the feed has loaded, so the failure meets the addresses and not the activity.
        // It comes from the session store and not from an endpoint, which is what makes it a
        // failure that is not the platform's.
        m_client->session.storeFailure = "credential store unreadable";
        QVERIFY(harness.tap(QStringLiteral("asset-activity-show-addresses")));
        QVERIFY(waitUntil([&] { return !state->locationError().isEmpty(); }, 5000));
        QVERIFY(harness.waitForFrame());
        const QString firstId = state->rows().first().toMap().value(QStringLiteral("id")).toString();
        QQuickItem* message = harness.findVisibleInWindow(QStringLiteral("asset-activity-address-error"));
        QQuickItem* retry = harness.findVisibleInWindow(QStringLiteral("asset-activity-retry-addresses"));
        QQuickItem* item = harness.findVisibleInWindow(QStringLiteral("asset-activity-item-") + firstId);
        QQuickItem* place = harness.findVisibleInWindow(QStringLiteral("asset-activity-address-text-") + firstId
                                                        + QStringLiteral("-0"));
        QVERIFY(message && retry && item && place);
        QCOMPARE(message->property("text").toString(), QStringLiteral("Addresses could not load. Please try again."));
        QCOMPARE(retry->property("text").toString(), QStringLiteral("Retry addresses"));
        QCOMPARE(place->property("text").toString(), QStringLiteral("Address unavailable"));
        const auto top = [](QQuickItem* i) { return i->mapToScene(QPointF()).y(); };
        QVERIFY(top(retry) >= top(message) + message->height());
        QVERIFY(top(item) >= top(retry) + retry->height());
        // The address failure keeps to its own message; the panel's general error must not appear,
        // since the activity itself has loaded.
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-activity-error")));

        // The store has to be readable again before the tap, as the retry goes through the same
        // session.
        m_client->session.storeFailure.reset();
        QVERIFY(harness.tap(QStringLiteral("asset-activity-retry-addresses")));
        // Checked straight after the tap, without a wait: the old message goes when the retry
        // starts, not when the addresses arrive.
        QVERIFY(state->locationError().isEmpty());
        // The rows are made again as the addresses come, so the place is found afresh.
        const auto placeText = [&] {
            QQuickItem* line = harness.findVisibleInWindow(QStringLiteral("asset-activity-address-text-") + firstId
                                                           + QStringLiteral("-0"));
            // An absent line reads as an empty text, which the loop below treats as not finished
            // yet.
            return line ? line->property("text").toString() : QString();
        };
        // Passes real and fake time in turn, as activityAddresses() does, for at most 800 rounds.
        // It also goes on while the line is missing, so a moment between two sets of rows does not
        // end it early.
        for (int i = 0; i < 800 && (placeText().isEmpty() || placeText() == asset_activity_text::addressLoading.toString()); ++i) {
            waitUntil([] { return false; }, 25);
            m_client->clock.advance(std::chrono::milliseconds(130));
        }
        QVERIFY(harness.waitForFrame());
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-activity-address-error")));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-activity-retry-addresses")));
        // The message and the button can be gone while the place still says that its address is
        // unavailable, so its text is checked as well.
        QVERIFY2(placeText() != QStringLiteral("Address unavailable"), qPrintable(placeText()));
        QVERIFY(placeText() != asset_activity_text::addressLoading.toString());
    }

    // The compact toolbar: the period and the kind filter in menus, 48 points high, the caption
    // shortened to the dates and the kind.
    void activityCompact()
    {
        const auto state = weekShown();
        QVERIFY2(state->feedShown(), qPrintable(state->error()));
        state->setCompact(true);
        QmlHarness harness(QSize(360, 1000));
        QVERIFY(harness.loadInline(activityView, {{"state", QVariant::fromValue<QObject*>(state.get())}}));
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-activity-compact-toolbar")));
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-activity-type")));
        for (const QString& name : {QStringLiteral("asset-activity-period"), QStringLiteral("asset-activity-filter")})
            QVERIFY(harness.findVisibleInWindow(name)->height() >= 48);
        // The badge stands for a filter in force: there is none while all kinds are shown, and it
        // has to appear once stops are chosen below.
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-activity-filter-badge")));

        QVERIFY(harness.tap(QStringLiteral("asset-activity-filter")));
        // The menu's entries can be found only once it is open, so this waits before the tap on
        // one of them.
        QTRY_VERIFY(harness.findVisibleInWindow(QStringLiteral("asset-activity-filter-stop")));
        QVERIFY(harness.tap(QStringLiteral("asset-activity-filter-stop")));
        QCOMPARE(state->kind(), std::optional(AssetActivityKind::stop));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-activity-filter-badge")));
        QCOMPARE(harness.findVisibleInWindow(QStringLiteral("asset-activity-caption"))->property("text").toString(),
                 state->compactCaption());
        // Only the ending is fixed here. The dates before it move with the real present that
        // weekShown() uses, so a full literal would hold for one day only.
        QVERIFY(state->compactCaption().endsWith(QStringLiteral(" · Local time · Stops")));

        QVERIFY(harness.tap(QStringLiteral("asset-activity-period")));
        QTRY_VERIFY(harness.findVisibleInWindow(QStringLiteral("asset-activity-period-1")));
        // weekShown() asked for seven days, so that entry has to be the checked one.
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("asset-activity-period-7"))->property("checked").toBool());
        // Waits until the kind menu is gone, so that the screenshot shows the period menu alone.
        QTRY_VERIFY(!harness.findVisibleInWindow(QStringLiteral("asset-activity-filter-stop")));
        harness.saveScreenshot(QStringLiteral("asset-activity-compact"));
        QVERIFY(harness.tap(QStringLiteral("asset-activity-period-1")));
        QCOMPARE(state->presetDays(), 1);
        // While it loads, the refresh button waits.
        QVERIFY(state->loading());
        QVERIFY(harness.waitForFrame());
        QQuickItem* refresh = harness.findVisibleInWindow(QStringLiteral("asset-activity-refresh"));
        QVERIFY(refresh);
        QVERIFY(!refresh->isEnabled());
        QVERIFY(waitUntil([&] { return !state->loading(); }, 90000));
        QVERIFY(harness.waitForFrame());
        // Uses the pointer found while the state was loading, which holds only as long as the
        // toolbar keeps the same button and does not make a new one.
        QVERIFY(refresh->isEnabled());
    }

    // Each menu and popup of the Activity page, opened by its control: the wide toolbar's date
    // pill, the compact toolbar's period and kind menus, the dates from the period menu, and a
    // button's tooltip.
    void activityPopupsOpen_data()
    {
        // The taps are made in their order. "popup" names what must be open after the last one,
        // and "shown" and "text" name an item to find then and what it says.
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QString>("popup");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("text");
        QTest::newRow("dates from the wide toolbar")
            << false << QStringList{"asset-activity-date-range"} << "asset-date-range-picker"
            << "asset-date-range-help" << "Choose up to 31 calendar days";
        QTest::newRow("period menu") << true << QStringList{"asset-activity-period"} << "asset-activity-period-menu"
                                     << "asset-activity-period-7" << "7 days";
        QTest::newRow("kind menu") << true << QStringList{"asset-activity-filter"} << "asset-activity-filter-menu"
                                   << "asset-activity-filter-all" << "All %1";
        // Reaches the same picker as the wide toolbar, but through an entry of the period menu, so
        // it takes two taps. Both rows expect a limit of 31 days, where the insights picker allows
        // 92.
        QTest::newRow("dates from the period menu")
            << true << QStringList{"asset-activity-period", "asset-activity-date-range"} << "asset-date-range-picker"
            << "asset-date-range-help" << "Choose up to 31 calendar days";
    }

    void activityPopupsOpen()
    {
        QFETCH(bool, compact);
        QFETCH(QStringList, taps);
        QFETCH(QString, popup);
        QFETCH(QString, shown);
        QFETCH(QString, text);
        const auto state = weekShown();
        QVERIFY2(state->feedShown(), qPrintable(state->error()));
        state->setCompact(compact);
        QmlHarness harness(QSize(360, 1000));
        QVERIFY(harness.loadInline(activityView, {{"state", QVariant::fromValue<QObject*>(state.get())}}));
        // Each tap is tried again for up to five seconds, because the second control is in a menu
        // that the first tap has only just begun to open.
        for (const QString& name : taps)
            QVERIFY(waitUntil([&] { return harness.tap(name); }, 5000));
        QObject* opened = harness.openedPopup(popup);
        QVERIFY(opened);
        QQuickItem* item = harness.findVisibleInWindow(shown);
        QVERIFY(item);
        // The kind menu's text holds the number of items in the feed, which is known only now:
        // with 12 items, "All %1" is compared as "All 12".
        if (text.contains(QLatin1String("%1")))
            text = text.arg(state->feed()->items.size());
        QCOMPARE(item->property("text").toString(), text);
        QVERIFY(harness.closePopup(opened));
    }

    void activityButtonTooltip()
    {
        const HoverEffects hovering;
        // Given no inputs and never made active: the refresh button and its tooltip have to be
        // there before any activity is loaded.
        NativeAssetActivityPanelState state(m_clock, {});
        QmlHarness harness(QSize(440, 600));
        QVERIFY(harness.loadInline(activityView, {{"state", QVariant::fromValue<QObject*>(&state)}}));
        QQuickItem* refresh = harness.findVisibleInWindow(QStringLiteral("asset-activity-refresh"));
        QVERIFY(refresh);
        hover(harness.window(), refresh);
        // A tooltip is itself a popup in Qt Quick Controls, so it is looked for among the open
        // ones. Nothing else has been opened here, so the first is the tooltip.
        QVERIFY(waitUntil([&] { return !harness.openPopups().isEmpty(); }, 5000));
        QCOMPARE(harness.openPopups().first()->property("text").toString(), QStringLiteral("Refresh asset activity"));
        // Moves the pointer to the lower left corner, away from the button, after which the
        // tooltip has to close.
        QTest::mouseMove(harness.window(), QPoint(2, 590));
        QVERIFY(waitUntil([&] { return harness.openPopups().isEmpty(); }, 5000));
    }

    void journalTitleShowsAsPlainText()
    {
        // A defect a driver titled with image tags: shown as typed, nothing fetched.
        QTcpServer server;
        // No port is given, so the system picks a free one. The title can therefore be put
        // together only once the server is listening.
        QVERIFY(server.listen(QHostAddress::LocalHost));
        int connections = 0;
        // Counts a connection and drops it at once: the attempt alone is what matters, so no reply
        // is needed.
        connect(&server, &QTcpServer::newConnection, this, [&] {
            ++connections;
            delete server.nextPendingConnection();
        });
        // Two sources for two ways of fetching: the first would go to the image provider in the
        // QML engine, the second over HTTP to the local server. Were the tags taken as markup, a
        // fetch by either way would be counted.
        const std::string title = "<img src=\"image://probe/a.png\"><img src=\"http://127.0.0.1:"
            + std::to_string(server.serverPort()) + "/a.png\">";
        // Set before the panel loads, so the defect already has this title when the activity is
        // read. The lambda keeps a copy of the title and does not depend on the local variable.
        m_sim->control().run([title](sim::PlatformSimulator& s) { s.setDefectTitle(title); });
        NativeAssetActivityPanelState state(m_clock, {});
        state.setInputs(m_client->api.get(), asset(false), std::nullopt);
        state.setActive(true);
        QVERIFY2(waitUntil([&] { return state.feedShown(); }, 90000), qPrintable(state.error()));
        QmlHarness harness(QSize(440, 1400));
        // The QML engine takes ownership of an image provider added to it, so the probe is not
        // deleted here and may be used only while the harness lives. It is added before the view
        // loads, so that a request from the first frame is counted too.
        auto* probe = new ImageProbe;
        harness.engine().addImageProvider(QStringLiteral("probe"), probe);
        QVERIFY(harness.loadInline(activityView, {{"state", QVariant::fromValue<QObject*>(&state)}}));
        QVERIFY(harness.waitForFrame());
        // Shows that the title has reached a visible text item. Without this, the two counts of
        // zero would also pass if the defect were not in the list at all.
        QVERIFY(drawnTexts(harness.window()->contentItem()).contains(QString::fromStdString(title)));
        // One more frame gives a fetch started by the first one time to show in the counts.
        QVERIFY(harness.waitForFrame());
        // Read through load() because the image provider may be asked from a thread other than the
        // one the test runs on.
        QCOMPARE(probe->requests.load(), 0);
        QCOMPARE(connections, 0);
        harness.saveScreenshot(QStringLiteral("asset-activity"));
        // The handler writes to the local counter, which is declared after the server and so is
        // destroyed before it. Cutting the connection here keeps a late signal from reaching a
        // counter that no longer exists.
        disconnect(&server, nullptr, this, nullptr);
    }
};

} // namespace vantorel::testing

// The application object comes first and so outlives the test object, as windows can be made only
// while it exists. qExec() returns the number of failed tests, so the exit code is 0 when all
// pass.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    vantorel::testing::AssetActivityViewsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_asset_activity_views.moc"
