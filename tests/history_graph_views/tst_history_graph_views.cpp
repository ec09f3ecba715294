/*
 * Drives the history data list and the usage graph through their real QML, each test loading a
 * small inline scene over a state object and checking both what the window shows and what the
 * state then holds. Input goes in as taps, keys, drags and accessibility actions, or straight into
 * the state, and a frame is usually awaited before the scene is read back. Most tests share one
 * generated hour of records, so the expected times, readings and windows below can be worked out
 * from its formulas. Layout heights are checked twice, once as plain arithmetic and once on the
 * drawn items. The QML type registrations have to run before the first scene is loaded, which the
 * test class does once at its start.
 */
#include "history_replay/replay_fixture.h"
#include "live_map/history_graph/history_chart_item.h"
#include "live_map/history_graph/history_data_list.h"
#include "live_map/history_graph/history_usage_graph_state.h"
#include "support/qml/screen_themes.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/wait_until.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

// Declared at global scope on purpose: inside the namespace below these would name different
// functions, and the calls in initTestCase would not link to the registrations of the two QML
// modules.
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_LiveMapHistoryGraph();

namespace vantorel::testing {

using namespace replay_fixture;

namespace {

/// An hour of records a minute apart with speed, voltage and temperature, one holding markup.
AssetHistory graphHistory()
{
    // 61 records, since both ends of the hour count. Later expectations come from these formulas:
    // record 30 has speed 210 % 60 = 30 and voltage 12000 + 600 = 12600, which the reading headers
    // show as "30 km/h" and "12.6 V". Changing a formula means changing those texts too.
    QList<Json> features;
    for (int i = 0; i <= 60; ++i) {
        Json properties{{"speed", (i * 7) % 60}, {"external_voltage", 12000 + i * 20}, {"temperature", 20 + (i % 10)}};
        // One record only, so a test can tell the marked row from its neighbours. The text mixes
        // tags with an entity: if it were rendered as markup, both the tags and the "&amp;" would
        // vanish from what is shown.
        if (i == 3)
            properties["note"] = "<b>bold</b> &amp; <i>x</i>";
        features.append(feature(t0 + i * minute, northOf(i), properties));
    }
    return historyOf(features);
}

/// `state` over graphHistory() in UTC+10, plotting `plots`.
void showHour(HistoryUsageGraphState& state, const QStringList& plots)
{
    // A fixed offset in seconds, 36000 for ten hours, with no daylight saving. It makes every
    // formatted time independent of the machine's own zone; t0 then reads as 01/05/2024 10:00:00.
    state.setZone(QTimeZone(10 * 3600));
    state.setHistory(graphHistory());
    state.setSelectedSeries(plots);
}

/// The usage graph over `state`.
bool loadGraph(QmlHarness& harness, HistoryUsageGraphState& state)
{
    // The scene gets a pointer to the caller's state, not a copy, so the state must outlive the
    // harness. The tests keep to this by declaring the state first: locals are destroyed in
    // reverse order, so the scene goes before the object it is bound to.
    return harness.loadInline("import QtQuick\nimport Vantorel.LiveMapHistoryGraph\nHistoryUsageGraph {}\n",
                              {{QStringLiteral("graphState"), QVariant::fromValue(&state)}});
}

// Gathers the text of an item and everything below it, depth first, one entry a line. It walks the
// visual tree and does not look at visibility, so hidden texts are included; a null item gives an
// empty string. Items without a text property add nothing but are still descended into.
QString texts(QQuickItem* item)
{
    QString out;
    if (!item)
        return out;
    const QVariant text = item->property("text");
    if (text.isValid())
        out += text.toString() + u'\n';
    for (QQuickItem* child : item->childItems())
        out += texts(child);
    return out;
}

} // namespace

// Qt Test runs the private slots as tests. Where a slot has a partner ending in _data, the test
// runs once for each row of it, with a fresh state and harness each time, so no row sees what
// another left behind.
class HistoryGraphViewsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt Test calls this once before the first test. The inline scenes import these modules by
        // name, so without the registrations the loads could not resolve their types.
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_LiveMapHistoryGraph();
    }

    void dataList()
    {
        // Declared before the state because the state's callback captures it by reference, and the
        // directory is deleted when this object goes. The history comes before the state for the
        // same reason of lifetime.
        QTemporaryDir base;
        const AssetHistory history = graphHistory();
        HistoryDataListState state(history, {}, [&] { return base.path(); });
        state.setZone(QTimeZone(10 * 3600));
        // The raw "note" column is chosen so that the markup of record 3 appears as a cell of its
        // own. This choice is also what the reset further down has to undo.
        state.changePreferences(
            HistoryDataPreferences({"time", "speed", historyDataRawColumnId({"note"}), "coordinates"}), false);
        QmlHarness harness(QSize(900, 520));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.LiveMapHistoryGraph\n"
                                   "HistoryDataList {}\n",
                                   {{QStringLiteral("listState"), QVariant::fromValue(&state)}}));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findInWindow("history-data-search"));
        QVERIFY(harness.findInWindow("history-data-rows"));
        QVERIFY(harness.findInWindow("history-record-0"));
        QCOMPARE(harness.findInWindow("history-data-status")->property("text").toString(),
                 QStringLiteral("61 of 61 records. Select a row to show it on the map."));
        // The markup is shown as it came, as plain text.
        QQuickItem* marked = harness.findInWindow("history-record-3")->parentItem();
        QVERIFY(texts(marked).contains(QStringLiteral("<b>bold</b> &amp; <i>x</i>")));
        // A QML Text left at its default format guesses whether its content is rich text, and this
        // note would be taken for markup. So each cell that has a text format must ask for plain
        // text explicitly; children without that property, such as backgrounds, are passed over.
        for (QQuickItem* cell : marked->childItems())
            if (cell->property("textFormat").isValid())
                QCOMPARE(cell->property("textFormat").toInt(), int(Qt::PlainText));
        harness.saveScreenshot(QStringLiteral("history-data-list"));

        // The cell menu of the marked cell: its value copied as it is, and shown whole as text.
        const QString note = historyDataRawColumnId({"note"});
        // Functions written in QML with untyped parameters are exposed with QVariant arguments, so
        // the row number and the column id are passed as QVariant; with other argument types the
        // call would not be matched and would return false.
        QVERIFY(QMetaObject::invokeMethod(harness.root(), "openCellMenu", Q_ARG(QVariant, 3), Q_ARG(QVariant, note)));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("history-data-copy-value")));
        harness.saveScreenshot(QStringLiteral("history-data-cell-menu"));
        QVERIFY(harness.tap(QStringLiteral("history-data-copy-value")));
        // The clipboard must hold the raw characters, tags and entity included, and not the text
        // as a rich text view would render it.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("<b>bold</b> &amp; <i>x</i>"));
        QVERIFY(QMetaObject::invokeMethod(harness.root(), "inspectCell", Q_ARG(QVariant, 3), Q_ARG(QVariant, note)));
        QVERIFY(harness.waitForFrame());
        QQuickItem* full = harness.findVisibleInWindow(QStringLiteral("history-data-full-value-text"));
        QVERIFY(full);
        QCOMPARE(full->property("text").toString(), QStringLiteral("<b>bold</b> &amp; <i>x</i>"));
        QCOMPARE(full->property("textFormat").toInt(), int(Qt::PlainText));
        // Closed before the next step, because the columns button is tapped in the same window
        // that this view was covering.
        QVERIFY(harness.tap(QStringLiteral("history-data-full-value-close")));
        QVERIFY(harness.waitForFrame());

        // The columns dialog over the same state; Apply adopts its choice.
        QVERIFY(harness.tap(QStringLiteral("history-data-columns")));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("history-data-columns-dialog")));
        QVERIFY(harness.findInWindow(QStringLiteral("history-data-option-time")));
        harness.saveScreenshot(QStringLiteral("history-data-columns-dialog"));
        // Reset and Apply are separate steps. The state began with four chosen columns, so finding
        // the default ones afterwards shows that the reset choice reached the state through the
        // dialog.
        QVERIFY(harness.tap(QStringLiteral("history-data-columns-reset")));
        QVERIFY(harness.tap(QStringLiteral("history-data-columns-apply")));
        QVERIFY(harness.waitForFrame());
        QCOMPARE(state.preferences().columns(), HistoryDataPreferences::defaultColumns());

        // Set on the state and not typed into the search field, so this covers the way from the
        // state to the view: with no record left, the list shows its note. The whole window is
        // searched since the note is not part of a row.
        state.setQuery(QStringLiteral("no such text anywhere"));
        QVERIFY(harness.waitForFrame());
        QVERIFY(texts(harness.window()->contentItem()).contains(QStringLiteral("No records match this search.")));
    }

    void usageGraph_data()
    {
        // Each row names its plots and its screenshot. The screenshot name does more than label
        // the image: usageGraph turns the navigator on when the name ends in "navigator".
        QTest::addColumn<QStringList>("plots");
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("one plot") << QStringList{"GPS speed"} << QStringLiteral("history-usage-graph");
        QTest::newRow("compare") << QStringList{"GPS speed", "External voltage", "Device temperature"}
                                 << QStringLiteral("history-usage-graph-compare");
        QTest::newRow("navigator") << QStringList{"GPS speed"} << QStringLiteral("history-usage-graph-navigator");
    }

    void usageGraph()
    {
        QFETCH(QStringList, plots);
        QFETCH(QString, screenshot);
        HistoryUsageGraphState state;
        showHour(state, plots);
        // The replay time is what the reading headers and the cursor refer to; half past the hour
        // falls exactly on record 30.
        state.setReplayTime(t0 + 30 * minute);
        // Derived from the row's screenshot name, so renaming that screenshot would silently turn
        // the navigator row into a second plain one.
        const bool navigator = screenshot.endsWith("navigator");
        if (navigator) {
            state.setShowNavigator(true);
            // A quarter of an hour inside the range, so the visible window's text differs from
            // that of the full hour and the check below can tell them apart: 10:20 to 10:35
            // against 10:00 to 11:00.
            state.controller()->setWindow({t0 + 20 * minute, t0 + 35 * minute});
        }
        // Three plots with their headers need the taller window.
        QmlHarness harness(QSize(900, plots.size() > 1 ? 860 : 640));
        QVERIFY(loadGraph(harness, state));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findInWindow("history-usage-chart"));
        QCOMPARE(harness.findInWindow("history-chart-visible-window")->property("text").toString(),
                 navigator ? QStringLiteral("01/05/2024 10:20:00 – 01/05/2024 10:35:00")
                           : QStringLiteral("01/05/2024 10:00:00 – 01/05/2024 11:00:00"));
        // findInWindow also returns items that are hidden, which is why visibility is asked for
        // separately here. Where a test needs an item on screen it uses findVisibleInWindow.
        QCOMPARE(harness.findInWindow("history-graph-overview")->isVisible(), navigator);
        for (int i = 0; i < plots.size(); ++i)
            QVERIFY(harness.findInWindow(QStringLiteral("history-chart-statistics-%1").arg(i)));
        // Each plot's line is drawn in its colour.
        const QImage frame = harness.grab().convertToFormat(QImage::Format_RGB32);
        QVERIFY(!frame.isNull());
        // Counts the pixels inside a chart that are close to a colour. The chart's box is in scene
        // units and the grabbed image in device pixels, so the box is scaled first: at a ratio of
        // 2, a chart starting at y = 100 is read from image row 200.
        const auto drawn = [&](QQuickItem* chart, QColor colour) {
            // Taller plots may run past the window's foot; what is on screen is counted.
            const QRectF box = chart->mapRectToScene(QRectF(0, 0, chart->width(), chart->height()))
                                   & QRectF(0, 0, harness.window()->width(), harness.window()->height());
            const qreal scale = frame.width() / qreal(harness.window()->width());
            int count = 0;
            for (int y = int(box.top() * scale); y < int(box.bottom() * scale); ++y)
                for (int x = int(box.left() * scale); x < int(box.right() * scale); ++x) {
                    const QColor pixel = frame.pixelColor(x, y);
                    // The three channel differences are summed and must stay under 40, which
                    // leaves room for antialiased edges. A pixel off by 10 in each channel sums to
                    // 30 and counts; one off by 15 in each sums to 45 and does not.
                    if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green())
                            + std::abs(pixel.blue() - colour.blue()) < 40)
                        ++count;
                }
            return count;
        };
        // Index i is the colour of plot i. The first is read from the chart itself, while the
        // second and third are fixed values that must match what the graph gives its compared
        // plots.
        const QColor colours[] = {harness.findInWindow("history-usage-chart")->property("lineColour").value<QColor>(),
                                  QColor(0xDF, 0x96, 0x33), QColor(0x9D, 0x7B, 0xE8)};
        for (int i = 0; i < plots.size(); ++i) {
            // The first chart has no number in its name and the later ones are numbered from 1,
            // unlike the statistics and reading headers, which are numbered from 0.
            QQuickItem* chart = harness.findInWindow(i == 0 ? QStringLiteral("history-usage-chart")
                                                            : QStringLiteral("history-usage-chart-%1").arg(i));
            QVERIFY(chart);
            // More than 300 matching pixels are asked for, so a few stray ones of a similar colour
            // do not pass for a line. The count goes into the failure message to show how far off
            // it was.
            QVERIFY2(drawn(chart, colours[i]) > 300, qPrintable(QString::number(drawn(chart, colours[i]))));
        }
        harness.saveScreenshot(screenshot);
    }

    // The graph reads at every width in every account theme: on the history screen's dark frame,
    // which hands it light inks, and on its own themed ground.
    void theScreenReadsAtEveryWidth_data()
    {
        QTest::addColumn<QStringList>("plots");
        QTest::addColumn<bool>("navigator");
        QTest::addColumn<bool>("frame");
        // One plot and three are the two extremes used here; the three are the speed, voltage and
        // temperature that the generated hour contains.
        const QStringList one{"GPS speed"};
        const QStringList three{"GPS speed", "External voltage", "Device temperature"};
        QTest::newRow("one plot on the frame") << one << false << true;
        QTest::newRow("three plots on the frame") << three << false << true;
        QTest::newRow("the navigator on the frame") << one << true << true;
        QTest::newRow("one plot on its ground") << one << false << false;
        QTest::newRow("three plots on its ground") << three << false << false;
    }

    void theScreenReadsAtEveryWidth()
    {
        QFETCH(QStringList, plots);
        QFETCH(bool, navigator);
        QFETCH(bool, frame);
        ScreenThemes themes;
        // Checked before anything is loaded, since the sweep at the end depends on these themes.
        QVERIFY(themes.ready());
        HistoryUsageGraphState state;
        showHour(state, plots);
        state.setReplayTime(t0 + 30 * minute);
        state.setShowNavigator(navigator);
        QmlHarness harness(QSize(1100, 900));
        // The scene is put together from strings so that one test covers both grounds. On the
        // frame, a fixed dark colour is laid behind the graph and light inks are passed in;
        // "#CCFFFFFF" is white with its alpha first. Otherwise the ground is the theme's card
        // colour and the graph keeps its own inks, so it is the theme that has to make them
        // readable.
        QVERIFY(harness.loadInline(
            QByteArray("import QtQuick\nimport Vantorel.Theme\nimport Vantorel.LiveMapHistoryGraph\n"
                       "VNThemeHost { id: root; property var graph\n"
                       "  Rectangle { anchors.fill: parent; color: ")
                + (frame ? "\"#20262D\"" : "VN.cardColour")
                + "\n    HistoryUsageGraph { anchors.fill: parent; graphState: root.graph; toggleExpanded: () => {}"
                + (frame ? "; ink: \"white\"; muted: \"#CCFFFFFF\"" : "") + " } } }\n",
            {{QStringLiteral("graph"), QVariant::fromValue(&state)}}));
        QVERIFY(harness.waitForFrame());
        const ScreenCheckRules rules{QStringLiteral("history usage graph ") + QTest::currentDataTag(), {}, {}};
        // The sweep returns its findings as texts and an empty list is a pass. The row name
        // becomes part of the screenshot name with its spaces replaced: "three plots on the frame"
        // gives "history-usage-graph-three-plots-on-the-frame".
        const QStringList found = themes.sweep(harness, rules, QStringLiteral("history-usage-graph-") + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // Plots share the panel's room, and an expanded graph the window's.
    void plotsShareTheirRoom_data()
    {
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<QSizeF>("panel");
        QTest::addColumn<double>("window");
        QTest::addColumn<int>("plots");
        QTest::addColumn<double>("height");
        // The three expanded rows pin a share of the window and its two bounds. 480 is 0.48 of
        // 1000; the same share of 400 would be 192 and of 1400 would be 672, where 220 and 560 are
        // expected. The low window has two plots and still gives each the full 220, so expanded
        // plots do not divide the height.
        QTest::newRow("expanded: half the window") << true << QSizeF(900, 300) << 1000.0 << 1 << 480.0;
        QTest::newRow("expanded in a low window") << true << QSizeF(900, 300) << 400.0 << 2 << 220.0;
        QTest::newRow("expanded in a tall window") << true << QSizeF(900, 300) << 1400.0 << 1 << 560.0;
        // Here the plots do divide the panel. Two at 230 use 460 of 700, leaving 240 for the rest;
        // three use 556 of 860, leaving 304, so the third plot costs another 64 beyond its own
        // drawing. The next rows are the bounds: 320 for a single plot in a tall panel, and 140
        // when sharing would leave less.
        QTest::newRow("two plots share a roomy panel") << false << QSizeF(900, 700) << 1000.0 << 2 << 230.0;
        QTest::newRow("three plots share a roomy panel") << false << QSizeF(900, 860) << 1000.0 << 3 << 556.0 / 3;
        QTest::newRow("one plot in a tall panel") << false << QSizeF(900, 1200) << 1200.0 << 1 << 320.0;
        QTest::newRow("two plots in a low roomy panel") << false << QSizeF(900, 300) << 1000.0 << 2 << 140.0;
        // The last two rows are panels that miss being roomy in one direction each, 639 wide or
        // 279 high. Both fall back to 180, however tall the narrow one is.
        QTest::newRow("a narrow panel") << false << QSizeF(639, 900) << 1000.0 << 1 << 180.0;
        QTest::newRow("a low panel") << false << QSizeF(900, 279) << 1000.0 << 1 << 180.0;
    }

    void plotsShareTheirRoom()
    {
        QFETCH(bool, expanded);
        QFETCH(QSizeF, panel);
        QFETCH(double, window);
        QFETCH(int, plots);
        QFETCH(double, height);
        // Whether the panel is roomy is decided from its width and height first and then handed to
        // plotHeight, which itself gets only the panel's height. Both are static functions, so
        // this test needs no scene.
        const bool roomy = HistoryUsageGraphState::roomy(panel.width(), panel.height(), 1);
        QCOMPARE(HistoryUsageGraphState::plotHeight(expanded, roomy, panel.height(), window, plots), height);
    }

    // The graph draws its plots at those heights: expanded in its window, and sharing its panel.
    void theGraphsPlotsTakeTheirRoom_data()
    {
        QTest::addColumn<bool>("expanded");
        QTest::addColumn<QStringList>("plots");
        QTest::addColumn<int>("window");
        QTest::addColumn<double>("height");
        // The expected heights repeat two rows of plotsShareTheirRoom, 480 for a window of 1000
        // and 230 for two plots in 700. A failure here alone points at the QML and its bindings
        // and not at the arithmetic.
        QTest::newRow("expanded") << true << QStringList{"GPS speed"} << 1000 << 480.0;
        QTest::newRow("compared in the panel") << false << QStringList{"GPS speed", "External voltage"} << 700 << 230.0;
    }

    void theGraphsPlotsTakeTheirRoom()
    {
        QFETCH(bool, expanded);
        QFETCH(QStringList, plots);
        QFETCH(int, window);
        QFETCH(double, height);
        HistoryUsageGraphState state;
        showHour(state, plots);
        QmlHarness harness(QSize(900, window));
        // Loaded directly instead of through loadGraph because the expanded flag has to be passed
        // as a second property.
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.LiveMapHistoryGraph\nHistoryUsageGraph {}\n",
                                   {{QStringLiteral("graphState"), QVariant::fromValue(&state)},
                                    {QStringLiteral("expanded"), expanded}}));
        QVERIFY(harness.waitForFrame());
        QCOMPARE(harness.findInWindow(QStringLiteral("history-usage-chart"))->height(), height);
        if (plots.size() > 1)
            QCOMPARE(harness.findInWindow(QStringLiteral("history-usage-chart-1"))->height(), height);
    }

    void aHeaderDragReordersTheColumns_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("expected");
        // Starting from time, speed, coordinates, the side on which a column lands depends on the
        // direction of the drag. Time dropped on coordinates goes behind it; coordinates dropped
        // on time goes in front. Without that difference a column could not be dragged to both
        // ends.
        QTest::newRow("to the right lands after") << "time" << "coordinates" << QStringList{"speed", "coordinates", "time"};
        QTest::newRow("to the left lands before") << "coordinates" << "time" << QStringList{"coordinates", "time", "speed"};
        QTest::newRow("onto itself") << "speed" << "speed" << QStringList{"time", "speed", "coordinates"};
    }

    void aHeaderDragReordersTheColumns()
    {
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(QStringList, expected);
        QTemporaryDir base;
        const AssetHistory history = graphHistory();
        HistoryDataListState state(history, {}, [&] { return base.path(); });
        state.changePreferences(HistoryDataPreferences({"time", "speed", "coordinates"}), false);
        QmlHarness harness(QSize(900, 520));
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.LiveMapHistoryGraph\nHistoryDataList {}\n",
                                   {{QStringLiteral("listState"), QVariant::fromValue(&state)}}));
        QVERIFY(harness.waitForFrame());
        QQuickItem* handle = harness.findInWindow("history-data-drag-" + dragged);
        QQuickItem* cell = harness.findInWindow("history-data-column-" + target);
        // Both are checked before their geometry is read; a misspelt column name in a row would
        // end here as a failure and not as a crash.
        QVERIFY(handle && cell);
        // The drag starts at the middle of the handle, a smaller part of the header, and ends at
        // the middle of the target column. Both are turned into scene positions, which is what the
        // mouse events on the window expect.
        const QPoint from = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        const QPoint to = cell->mapToScene(QPointF(cell->width() / 2, cell->height() / 2)).toPoint();
        QTest::mousePress(harness.window(), Qt::LeftButton, {}, from);
        // The pointer travels in ten steps with a frame after each, since a drag is recognised
        // from movement and a single jump would not resemble one. Multiplying before dividing
        // makes the tenth step land exactly on the target, where the button is then released.
        for (int step = 1; step <= 10; ++step) {
            QTest::mouseMove(harness.window(), from + (to - from) * step / 10);
            QVERIFY(harness.waitForFrame());
        }
        QTest::mouseRelease(harness.window(), Qt::LeftButton, {}, to);
        QVERIFY(harness.waitForFrame());
        QCOMPARE(state.preferences().columns(), expected);
    }

    void theReadingHeaderComparesAndRemoves()
    {
        // No series is selected here, so the graph's own first choice is under test too: it has to
        // be GPS speed, as the reading in km/h and the selection after the comparison show.
        HistoryUsageGraphState state;
        state.setZone(QTimeZone(10 * 3600));
        state.setHistory(graphHistory());
        state.setReplayTime(t0 + 30 * minute);
        QmlHarness harness(QSize(900, 860));
        QVERIFY(loadGraph(harness, state));
        QVERIFY(harness.waitForFrame());
        QCOMPARE(harness.findInWindow("history-chart-cursor-0")->property("text").toString(),
                 QStringLiteral("01/05/2024 10:30:00 · 30 km/h"));
        // A single plot cannot be removed, as the graph would be left with none. The remove
        // buttons appear on both plots once there are two and go again when one is left.
        QVERIFY(!harness.findVisibleInWindow("history-chart-remove-0"));
        QVERIFY(harness.tap("history-chart-add-comparison"));
        QVERIFY(harness.waitForFrame());
        QCOMPARE(state.selectedSeries(), (QStringList{"GPS speed", "External voltage"}));
        QVERIFY(harness.findVisibleInWindow("history-chart-remove-0"));
        QVERIFY(harness.findVisibleInWindow("history-chart-remove-1"));
        QCOMPARE(harness.findInWindow("history-chart-cursor-1")->property("text").toString(),
                 QStringLiteral("01/05/2024 10:30:00 · 12.6 V"));
        // The reading follows the cursor.
        state.setReplayTime(t0 + 31 * minute);
        QVERIFY(harness.waitForFrame());
        QCOMPARE(harness.findInWindow("history-chart-cursor-0")->property("text").toString(),
                 state.readingText(0));
        // The comparison above only shows that view and state agree; this one shows that the
        // reading has really moved on to the next minute.
        QVERIFY(harness.findInWindow("history-chart-cursor-0")->property("text").toString().startsWith("01/05/2024 10:31:00"));
        QVERIFY(harness.tap("history-chart-remove-0"));
        QVERIFY(harness.waitForFrame());
        // The remaining plot moves up to index 0, so its series box and its hidden remove button
        // are looked up under 0 and no longer under 1.
        QCOMPARE(state.selectedSeries(), QStringList{"External voltage"});
        QCOMPARE(harness.findInWindow("history-chart-series")->property("currentText").toString(),
                 QStringLiteral("External voltage"));
        QVERIFY(!harness.findVisibleInWindow("history-chart-remove-0"));
    }

    void theNavigatorTakesKeys()
    {
        HistoryUsageGraphState state;
        state.setZone(QTimeZone(10 * 3600));
        state.setHistory(graphHistory());
        state.setShowNavigator(true);
        // Fifteen minutes in the middle of the hour, so the box has room to move both ways and its
        // ends have room to stretch.
        state.controller()->setWindow({t0 + 20 * minute, t0 + 35 * minute});
        QmlHarness harness(QSize(900, 640));
        QVERIFY(loadGraph(harness, state));
        QVERIFY(harness.waitForFrame());
        // Kept as text before any key is pressed, to show later that the line was recomputed for
        // the new window.
        const QString statistics = harness.findInWindow("history-chart-statistics-0")->property("text").toString();
        QQuickItem* box = harness.findVisibleInWindow("history-chart-overview-selection");
        QVERIFY(box);
        QVERIFY(box->width() > 0);
        box->forceActiveFocus();
        // Home on the box moves it as a whole to the start of the range: the window goes from
        // 20–35 to 0–15 minutes and keeps its length. Keys go to the focused item, so the focus
        // has to be set first.
        QTest::keyClick(harness.window(), Qt::Key_Home);
        QVERIFY(harness.waitForFrame());
        QCOMPARE(state.window(), (HistoryGraphWindow{t0, t0 + 15 * minute}));
        QTest::keyClick(harness.window(), Qt::Key_Right); // an hour: 36 s a step
        QCOMPARE(state.window(), (HistoryGraphWindow{t0 + 36 * second, t0 + 15 * minute + 36 * second}));
        QQuickItem* end = harness.findInWindow("history-chart-overview-end");
        end->forceActiveFocus();
        // On the end handle, End moves that edge alone. The window's start stays at 36 seconds,
        // where the Right key left it, and the end goes to the full hour.
        QTest::keyClick(harness.window(), Qt::Key_End);
        QVERIFY(harness.waitForFrame());
        QCOMPARE(state.window(), (HistoryGraphWindow{t0 + 36 * second, t0 + 60 * minute}));
        // The box and the statistics line follow the window.
        QVERIFY(harness.findInWindow("history-chart-overview-selection")->width() > box->width() - 1);
        QVERIFY(harness.findInWindow("history-chart-statistics-0")->property("text").toString() != statistics);
        QCOMPARE(harness.findInWindow("history-chart-statistics-0")->property("text").toString(), state.statisticsText(0));
        // The full range, the window set at the start and one entry for each of the three key
        // presses. Each step made by keys is therefore a window of its own in the history.
        QCOMPARE(state.controller()->history().size(), 5);
    }

    // What a screen reader finds: each plot as a chart named by its series, unit and gesture, the
    // navigator's two ends and box as sliders with their times, stepped by their actions and
    // reached in that order by Tab, and none of it focusable over a range too short to move.
    void theNavigatorAndPlotsSpeakToAssistiveTechnology_data()
    {
        // False stands for a history of two records one second apart. That is also the shortest
        // interval the graph accepts, as the interval dialog's message says, so there is nothing
        // to move or shrink.
        QTest::addColumn<bool>("live");
        QTest::newRow("an hour") << true;
        QTest::newRow("one second: the strip is inert") << false;
    }

    void theNavigatorAndPlotsSpeakToAssistiveTechnology()
    {
        QFETCH(bool, live);
        HistoryUsageGraphState state;
        state.setZone(QTimeZone(10 * 3600));
        state.setHistory(live ? graphHistory()
                              : historyOf({feature(t0, northOf(0), Json{{"speed", 10}}),
                                           feature(t0 + second, northOf(1), Json{{"speed", 20}})}));
        state.setShowNavigator(true);
        if (live)
            state.controller()->setWindow({t0 + 20 * minute, t0 + 35 * minute});
        QmlHarness harness(QSize(900, 640));
        QVERIFY(loadGraph(harness, state));
        QVERIFY(harness.waitForFrame());
        // Looks the item up anew on each call and gives null when it is absent, so the callers can
        // check the result. The interface is the one a screen reader would be given for that item.
        const auto reader = [&](const QString& key) -> QAccessibleInterface* {
            QQuickItem* item = harness.findInWindow(key);
            return item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        };

        QAccessibleInterface* plot = reader(QStringLiteral("history-usage-chart"));
        QVERIFY(plot);
        QCOMPARE(plot->role(), QAccessible::Chart);
        QCOMPARE(plot->text(QAccessible::Name), QStringLiteral("GPS speed graph, km/h. Tap or drag to select a location."));
        // The name is read again straight after the switch: it has to follow the gesture the plot
        // currently answers to, selecting a location or zooming.
        state.setZoomMode(true);
        QCOMPARE(plot->text(QAccessible::Name),
                 QStringLiteral("GPS speed graph, km/h. Drag to select a time interval and zoom."));

        // The hour is shown through the 20–35 minute window set above, while the short history is
        // shown whole, one second long.
        const QString start = live ? QStringLiteral("01/05/2024 10:20:00") : QStringLiteral("01/05/2024 10:00:00");
        const QString end = live ? QStringLiteral("01/05/2024 10:35:00") : QStringLiteral("01/05/2024 10:00:01");
        // The order of this list matters: it is the order in which Tab is expected to reach the
        // three parts, and the names and values below are matched to it by index.
        const QStringList keys{"history-chart-overview-start", "history-chart-overview-end",
                               "history-chart-overview-selection"};
        const QStringList names{"Visible interval start", "Visible interval end", "Move visible graph interval"};
        const QStringList values{start, end, start + QStringLiteral(" to ") + end};
        for (int i = 0; i < keys.size(); ++i) {
            QAccessibleInterface* part = reader(keys[i]);
            QVERIFY2(part, qPrintable(keys[i]));
            QCOMPARE(part->role(), QAccessible::Slider);
            QCOMPARE(part->text(QAccessible::Name), names[i]);
            QCOMPARE(part->text(QAccessible::Description), values[i]);
            // The accessible state is a bit field, so it is converted to bool before being
            // compared with one. Focusability is checked twice, as announced to a screen reader
            // and as used by the Tab key; on the inert strip both must be off.
            QCOMPARE(bool(part->state().focusable), live);
            QCOMPARE(harness.findInWindow(keys[i])->activeFocusOnTab(), live);
        }

        // The box's step: 1 % of the range (36 s of an hour); a range that cannot move stays.
        const HistoryGraphWindow before = state.window();
        QAccessibleActionInterface* box = reader(keys[2])->actionInterface();
        QVERIFY(box);
        QVERIFY(box->actionNames().contains(QAccessibleActionInterface::increaseAction()));
        // The action is sent even to the inert strip, which must answer it by leaving the window
        // alone. For the hour, both ends move by 36 seconds, to 10:20:36 and 10:35:36.
        box->doAction(QAccessibleActionInterface::increaseAction());
        const HistoryGraphWindow stepped =
            live ? HistoryGraphWindow{before.start + 36 * second, before.end + 36 * second} : before;
        QCOMPARE(state.window(), stepped);
        // The start a step back, where the box's step took it from.
        reader(keys[0])->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
        // The start alone goes back by the same 36 seconds, to 10:20:00. On the short history
        // nothing has moved, so the same comparison holds there.
        QCOMPARE(state.window().start, before.start);
        QCOMPARE(reader(keys[2])->text(QAccessible::Description), state.overview()->intervalText());
        if (!live)
            return;

        // Focus is put on the first part by hand and Tab has to do the rest. This runs for the
        // hour only, because the inert parts take no focus from Tab.
        harness.findInWindow(keys[0])->forceActiveFocus();
        for (int i = 1; i < keys.size(); ++i) {
            QTest::keyClick(harness.window(), Qt::Key_Tab);
            QVERIFY2(harness.findInWindow(keys[i])->hasActiveFocus(), qPrintable(keys[i]));
        }
    }

    void theTopBlockStaysWhereThereIsRoom_data()
    {
        QTest::addColumn<QSize>("panel");
        QTest::addColumn<bool>("fixed");
        QTest::newRow("a roomy panel keeps it above the plots") << QSize(900, 640) << true;
        QTest::newRow("a narrow panel scrolls it with them") << QSize(500, 640) << false;
    }

    void theTopBlockStaysWhereThereIsRoom()
    {
        QFETCH(QSize, panel);
        QFETCH(bool, fixed);
        HistoryUsageGraphState state;
        showHour(state, {QStringLiteral("GPS speed"), QStringLiteral("External voltage"), QStringLiteral("Device temperature")});
        // All three must have been accepted, since it is their combined height that makes the
        // plots overflow the panel and gives the test something to scroll.
        QCOMPARE(state.selectedSeries().size(), 3);
        QmlHarness harness(panel);
        QVERIFY(loadGraph(harness, state));
        QVERIFY(harness.waitForFrame());
        QQuickItem* toolbar = harness.findInWindow(QStringLiteral("history-chart-toolbar"));
        QQuickItem* series = harness.findInWindow(QStringLiteral("history-chart-series"));
        QQuickItem* plots = harness.findInWindow(QStringLiteral("history-chart-plots"));
        QVERIFY(toolbar && series && plots);
        // The first plot's reading header stands above the toolbar.
        QVERIFY(series->mapToScene(QPointF()).y() < toolbar->mapToScene(QPointF()).y());
        // Measured in the scene, so it changes only if the toolbar really moves on screen,
        // whichever parent it has.
        const qreal before = toolbar->mapToScene(QPointF()).y();
        const qreal contentHeight = plots->property("contentHeight").toReal();
        // Without an overflow the scroll below would move nothing, and the row with the fixed
        // toolbar would pass without testing anything.
        QVERIFY(contentHeight > plots->height());
        // Scrolls to the very end. The content of a view need not begin at 0, so the origin is
        // added: the last position is the origin plus the content height less the height on view.
        plots->setProperty("contentY", plots->property("originY").toReal() + contentHeight - plots->height());
        QVERIFY(harness.waitForFrame());
        const qreal after = toolbar->mapToScene(QPointF()).y();
        if (fixed)
            QCOMPARE(after, before);
        else
            QVERIFY2(after < before - 100, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(after)));
    }

    void aDragAcrossAPlotZooms()
    {
        HistoryUsageGraphState state;
        state.setZone(QTimeZone(10 * 3600));
        state.setHistory(graphHistory());
        state.setZoomMode(true);
        QmlHarness harness(QSize(900, 640));
        QVERIFY(loadGraph(harness, state));
        QVERIFY(harness.waitForFrame());
        QQuickItem* chart = harness.findInWindow(QStringLiteral("history-usage-chart"));
        QVERIFY(chart);
        // From a quarter to half of the plot's width, at mid height. Over the full hour that is
        // the stretch from 15 to 30 minutes, which gives the 15 minutes expected at the end.
        const QPointF from = chart->mapToScene(QPointF(chart->width() / 4, chart->height() / 2));
        const QPointF to = chart->mapToScene(QPointF(chart->width() / 2, chart->height() / 2));
        QTest::mousePress(harness.window(), Qt::LeftButton, {}, from.toPoint());
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(harness.window(), (from + (to - from) * step / 10.0).toPoint(), 10);
        // Checked while the button is still down: the selection exists only during the drag. On
        // release it turns into the new window and is cleared.
        QVERIFY(state.hasZoomSelection());
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("history-chart-selection-0")));
        QTest::mouseRelease(harness.window(), Qt::LeftButton, {}, to.toPoint(), 10);
        QVERIFY(harness.waitForFrame());
        QVERIFY(!state.hasZoomSelection());
        // The full hour and the zoomed window. The whole drag makes a single entry, however many
        // moves it had.
        QCOMPARE(state.controller()->history().size(), 2);
        // Within 12 seconds and not exact, because the mouse positions are whole pixels: an hour
        // across fewer than 900 of them is more than 4 seconds a pixel.
        QVERIFY(std::abs(state.window().span() - 15 * minute) < minute / 5);
    }

    void theIntervalDialog()
    {
        HistoryUsageGraphState state;
        state.setZone(QTimeZone(10 * 3600));
        state.setHistory(graphHistory());
        QmlHarness harness(QSize(900, 640));
        QVERIFY(loadGraph(harness, state));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.tap(QStringLiteral("history-chart-interval-button")));
        QVERIFY(harness.waitForFrame());
        QQuickItem* from = harness.findVisibleInWindow(QStringLiteral("history-graph-interval-from"));
        QVERIFY(from);
        // The dialog opens with the current window filled in, in the same format and zone as the
        // graph.
        QCOMPARE(from->property("text").toString(), QStringLiteral("01/05/2024 10:00:00"));
        // Tapping focuses the field and Ctrl+A selects what it holds, so that the typed characters
        // replace it and are not added to it. They are sent as single key clicks, which works as
        // the times are plain ASCII.
        const auto type = [&](const QString& field, const QString& text) {
            QVERIFY(harness.tap(field));
            QTest::keyClick(harness.window(), Qt::Key_A, Qt::ControlModifier);
            for (const QChar c : text)
                QTest::keyClick(harness.window(), c.toLatin1());
        };
        // A reversed pair is refused with its sentence and changes nothing.
        type(QStringLiteral("history-graph-interval-from"), QStringLiteral("01/05/2024 10:30:00"));
        type(QStringLiteral("history-graph-interval-to"), QStringLiteral("01/05/2024 10:20:00"));
        QVERIFY(harness.tap(QStringLiteral("history-graph-interval-apply")));
        QVERIFY(harness.waitForFrame());
        QQuickItem* error = harness.findVisibleInWindow(QStringLiteral("history-graph-interval-error"));
        QVERIFY(error);
        QCOMPARE(error->property("text").toString(),
                 QStringLiteral("To must be after From, with an interval of at least 1.0 seconds."));
        harness.saveScreenshot(QStringLiteral("history-graph-interval-dialog"));
        // The refused pair must leave the full hour in place; the window is set only by an Apply
        // that passes.
        QCOMPARE(state.window(), (HistoryGraphWindow{t0, t0 + 60 * minute}));
        // A good pair sets the window and closes the dialog.
        type(QStringLiteral("history-graph-interval-to"), QStringLiteral("01/05/2024 10:45:00.5"));
        QVERIFY(harness.tap(QStringLiteral("history-graph-interval-apply")));
        QVERIFY(harness.waitForFrame());
        QCOMPARE(state.window(), (HistoryGraphWindow{t0 + 30 * minute, t0 + 45 * minute + 500000}));
        // The button is looked for among the visible items, so finding none means that the dialog
        // has closed.
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("history-graph-interval-apply")));
    }


    // A plot's series box opens its list of every series there is to plot.
    void theSeriesListOpensFromItsBox()
    {
        HistoryUsageGraphState state;
        state.setZone(QTimeZone(10 * 3600));
        state.setHistory(graphHistory());
        state.setSelectedSeries({QStringLiteral("GPS speed")});
        QmlHarness harness(QSize(900, 640));
        QVERIFY(loadGraph(harness, state));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.tap(QStringLiteral("history-chart-series")));
        auto* list = harness.findInWindow(QStringLiteral("history-chart-series"))->property("popup").value<QObject*>();
        // The popup counts as opened only after its opening has finished, so this is waited for
        // and not read at once. The null check comes first, since the wait would otherwise use a
        // missing popup.
        QVERIFY(list && waitUntil([&] { return list->property("opened").toBool(); }, 5000));
        QVERIFY(harness.waitForFrame());
        // The expected entries come from the state, so the test stays right if more series become
        // available. More than one is required, or the list could be showing just the current
        // choice.
        const QStringList items = state.pickerItems(0);
        QVERIFY(items.size() > 1);
        const QStringList shown = QmlHarness::shownTexts(list);
        QVERIFY2(shown.contains(items.first()) && shown.contains(items.at(1)), qPrintable(shown.join(u'|')));
        QVERIFY(harness.closePopup(list));
    }

    void theDock()
    {
        // The graph panel holds a usage graph, as on the history screen.
        HistoryUsageGraphState state;
        state.setZone(QTimeZone(10 * 3600));
        state.setHistory(graphHistory());
        state.setReplayTime(t0 + 30 * minute);
        QmlHarness harness(QSize(600, 700));
        // A small host is built around the dock: coloured areas for the map and the graph, with
        // the usage graph lifted above its white ground by z. The handler keeps the last fraction
        // the dock reported, and -1 stands for no report yet.
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.LiveMapHistoryGraph\n"
                                   "HistoryGraphDock {\n"
                                   "  property real reported: -1\n"
                                   "  property HistoryUsageGraphState graph\n"
                                   "  fraction: 0.4; minMapHeight: 120; minGraphHeight: 160\n"
                                   "  onFractionReported: (value) => reported = value\n"
                                   "  Rectangle { parent: mapArea; anchors.fill: parent; color: '#5C7A99' }\n"
                                   "  Rectangle { parent: graphArea; anchors.fill: parent; color: 'white' }\n"
                                   "  HistoryUsageGraph { parent: graphArea; anchors.fill: parent; z: 1; graphState: graph }\n"
                                   "}\n",
                                   {{QStringLiteral("graph"), QVariant::fromValue(&state)}}));
        QVERIFY(harness.waitForFrame());
        QQuickItem* graph = harness.findInWindow(QStringLiteral("history-graph-dock-graph"));
        QQuickItem* divider = harness.findInWindow(QStringLiteral("history-graph-dock-divider"));
        QVERIFY(graph && divider);
        // The divider takes 16 of the 700 first and the rest is shared: 684 * 0.4 = 273.6 for the
        // graph. That is above the minimum of 160 and leaves the map far more than its 120, so
        // neither limit interferes.
        QCOMPARE(graph->height(), (700 - 16) * 0.4);
        QCOMPARE(divider->height(), 16.0);
        QVERIFY(harness.findVisibleInWindow(QStringLiteral("history-usage-chart")));
        harness.saveScreenshot(QStringLiteral("history-graph-dock"));
        divider->forceActiveFocus();
        // One Up press raises the divider by 0.05. The new fraction has to be both reported to the
        // host and applied, 684 * 0.45 = 307.8, although the host here only records it.
        QTest::keyClick(harness.window(), Qt::Key_Up);
        QVERIFY(harness.waitForFrame());
        QCOMPARE(harness.root()->property("reported").toDouble(), 0.45);
        QCOMPARE(graph->height(), (700 - 16) * 0.45);
    }

    void theEmptyNoteFollowsTheWindow_data()
    {
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<bool>("empty");
        // The bounds are minutes from t0. With speed readings at minutes 0 to 9 and 51 to 60, the
        // window 5–30 still holds five of them, while 15–45 holds none.
        QTest::newRow("the whole hour") << qint64(0) << qint64(60) << false;
        QTest::newRow("readings at its start only") << qint64(5) << qint64(30) << false;
        QTest::newRow("between the readings") << qint64(15) << qint64(45) << true;
    }

    void theEmptyNoteFollowsTheWindow()
    {
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(bool, empty);
        // Speed in the hour's first and last ten minutes only; the voltage throughout.
        QList<Json> features;
        for (int i = 0; i <= 60; ++i) {
            // The voltage is present in every record, so the empty window still contains records.
            // The note must therefore depend on the plotted series and not on whether there are
            // records at all.
            Json properties{{"external_voltage", 12000 + i * 20}};
            if (i < 10 || i > 50)
                properties["speed"] = 20 + i % 7;
            features.append(feature(t0 + i * minute, northOf(i), properties));
        }
        HistoryUsageGraphState state;
        state.setHistory(historyOf(features));
        state.setSelectedSeries({QStringLiteral("GPS speed")});
        QmlHarness harness(QSize(800, 600));
        QVERIFY(loadGraph(harness, state));
        QVERIFY(harness.waitForFrame());
        QQuickItem* note = harness.findInWindow(QStringLiteral("history-chart-empty-0"));
        QVERIFY(note);
        // The full range has readings, so the note must start hidden; the item exists all the same
        // and only its visibility changes.
        QVERIFY(!note->isVisible());
        // The window moves under a graph already drawn.
        state.controller()->setWindow({t0 + from * minute, t0 + to * minute});
        QVERIFY(harness.waitForFrame());
        // Checked both ways, and the statistics line must agree with the note. The separator in
        // front of the 0 is part of the match, as "0 readings" alone would also fit a count of 10.
        QCOMPARE(note->isVisible(), empty);
        QCOMPARE(harness.findInWindow(QStringLiteral("history-chart-statistics-0"))
                     ->property("text").toString().endsWith(QStringLiteral(" · 0 readings")),
                 empty);
        // Going back to the full hour must hide the note again, so that it cannot stay behind once
        // shown.
        state.controller()->setWindow({t0, t0 + 60 * minute});
        QVERIFY(harness.waitForFrame());
        QVERIFY(!note->isVisible());
    }

    void anEmptyGraphSaysSo()
    {
        HistoryUsageGraphState state;
        // Two records given by their times alone, with no numeric property added. The graph then
        // has no series to draw and has to say so in place of the plots.
        state.setHistory(historyAt({t0, t0 + minute}));
        QmlHarness harness(QSize(600, 300));
        QVERIFY(loadGraph(harness, state));
        QVERIFY(harness.waitForFrame());
        QVERIFY(texts(harness.window()->contentItem())
                    .contains(QStringLiteral("No numeric readings to graph in this range.")));
    }
};

} // namespace vantorel::testing

int main(int argc, char** argv)
{
    // The application object comes before the test object and lives past it, since windows, fonts
    // and the clipboard all need it. The number of failed tests that qExec returns becomes the
    // exit code, so 0 means that all passed.
    QGuiApplication app(argc, argv);
    vantorel::testing::HistoryGraphViewsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_history_graph_views.moc"
