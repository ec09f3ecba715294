/*
 * Tests the history replay's visible parts: toolbar, event strip, bookmark editor, comparison
 * picker and comparison screen. Some tests call the state objects directly, while others load
 * small QML snippets into a harness window, tap controls by name and check that the state follows.
 * Replay and ComparisonScreen assemble the needed objects over a two-hour history with one trip,
 * and a fake clock keeps time still. The state objects reach QML as plain pointers, so they must
 * outlive the harness that shows them. Local times are mostly shown ten hours ahead of UTC, so t0
 * reads as 10:00.
 */
#include "support/qml/screen_themes.h"
#include "support/qml/qml_harness.h"
#include "support/qml/screen_check.h"
#include "support/wait_until.h"

#include "core/validation.h"
#include "history_replay/replay_fixture.h"
#include "live_map/history_replay/history_event_index.h"
#include "live_map/history_replay/history_bookmark_editor_state.h"
#include "live_map/history_replay/history_comparison.h"
#include "live_map/history_replay/history_comparison_picker_state.h"
#include "live_map/history_replay/history_event_strip_state.h"
#include "live_map/history_replay/history_replay_controller.h"
#include "live_map/history_replay/history_replay_toolbar_state.h"
#include "live_map/history_replay/history_replay_track_bands.h"
#include "live_map/canvas/tile_provider.h"
#include "live_map/client/live_map_exception.h"
#include "support/core/fake_clock.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <functional>

// Qt's build generates these registration functions, one for each QML module, in the global
// namespace. The declarations must stay outside the namespace below, or the calls would look for
// functions that do not exist.
void qml_register_types_Vantorel_Navigation();
void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_LiveMapHistoryReplay();
void qml_register_types_Vantorel_LiveMapCanvas();

namespace vantorel::testing {

using namespace replay_fixture;

namespace {

/// Two hours of records a kilometre apart, a trip from 10 to 70 minutes, a speeding record at
/// 30 minutes and a stretch without a fix at 50.
AssetHistory replayHistory()
{
    // The index i is also the minute after t0, so 121 records cover 0 to 120 minutes. Tests count
    // on this when they turn a fraction of the track into a time.
    QList<Json> features;
    for (int i = 0; i <= 120; ++i) {
        Json properties = Json::object();
        // This record and the one at 50 are the two that the Replay constructor's filters pick
        // out. Changing either alters the count and the nearest-record result in
        // eventStripPicksTheNearestRecord.
        if (i == 30)
            properties["event_reason"] = "51";
        if (i == 50)
            properties["fix_status"] = 0;
        features.append(feature(t0 + i * minute, northOf(i), properties));
    }
    return historyOf(features);
}

// One trip from 10 to 70 minutes divides the two hours into three bands: before it, the trip
// itself and after it. The range and paint tests derive their fractions from these two edges.
Json analysis()
{
    const Json trip{{"start", iso(t0 + 10 * minute)}, {"end", iso(t0 + 70 * minute)}, {"type", "movement"}};
    return Json{{"trips", {{"state", "ready"}, {"items", Json::array({trip})}, {"total_items", 1}}}};
}

// History times are counted in microseconds, so an hour is 3600 times 1,000,000.
constexpr HistoryTimeUs hour = 3600LL * 1000000;
constexpr HistoryTimeUs day = 24 * hour;

// The history is taken by value so that the coroutine's frame owns it. A reference could dangle if
// the task were read after the caller's object had gone.
QCoro::Task<AssetHistory> loadedHistory(AssetHistory history)
{
    co_return history;
}

// Hands out no image and keeps every tile address it was asked for.
struct RecordingTiles : TileProvider
{
    QStringList asked;
    TileImageSource image(const TileCoordinates& tile, const TileLayerOptions& options) override
    {
        // The address is noted when an image is asked for, before anything would be loaded. An
        // empty list therefore means that no tile was requested at all, not just that none
        // arrived.
        asked.append(tileUrl(tile, options));
        return {asked.last(), [] { return noTile(); }};
    }
    // A static coroutine captures nothing, so its task does not depend on the lifetime of the
    // lambda that started it.
    static QCoro::Task<QByteArray> noTile() { co_return QByteArray(); }
};

// A comparison of two hours of the replay history with the same two hours a day later, its
// comparison side loaded at once.
struct ComparisonScreen
{
    // The state is given this clock and a pointer to the tile recorder, so both are declared
    // before it. Reverse destruction then removes the state first.
    FakeClock clock;
    RecordingTiles tiles;
    std::unique_ptr<HistoryComparisonScreenState> state;

    /// `adjust` changes the inputs before the screen is made.
    explicit ComparisonScreen(const QString& token, bool loadFails = false,
                              std::function<void(HistoryComparisonInputs&)> adjust = {})
    {
        HistoryComparisonInputs inputs(LiveMapAsset::fromJson(QStringLiteral("42"), Json{{"reference", "UTE-3"}}),
                                       {LiveMapAsset::fromJson(QStringLiteral("9"), Json{{"name", "<b>Tipper</b>"}})});
        inputs.windowStart = t0;
        inputs.windowEnd = t0 + 2 * hour;
        inputs.history = std::make_shared<AssetHistory>(replayHistory());
        inputs.selection.start = t0 + day;
        // The comparison side covers only 90 minutes against 120 on the original side. The shared
        // cursor runs over the longer one: a seek to 0.3 lands at 36 minutes, not 27.
        inputs.selection.end = t0 + day + 90 * minute;
        inputs.basemap.token = token;
        inputs.basemap.tileProvider = &tiles;
        inputs.basemap.tileOrigin = QUrl(QStringLiteral("https://tiles.invalid"));
        QList<Json> features;
        // A record every three minutes from 0 to 90, at half a kilometre a minute, with speeds
        // rising from 30 to 120. The step differs from the original side's one minute, so the two
        // sides do not share all their record times.
        for (int i = 0; i <= 90; i += 3)
            features.append(feature(t0 + day + i * minute, northOf(i / 2.0), {{"speed", 30 + i}}));
        const AssetHistory right = historyOf(features);
        // The history is captured by value because the function is stored in the inputs and called
        // after this constructor's locals may be gone. On failure it throws from the call itself,
        // before any task exists, so the state has to handle an exception from a plain call.
        inputs.fetchHistory = [right, loadFails](const QString&, const AssetHistoryWindow&) {
            if (loadFails)
                throw LiveMapException(QStringLiteral("The platform is busy."));
            return loadedHistory(right);
        };
        // Runs after all defaults are set and before the state reads them, so a test can replace
        // any input, the fetch function included.
        if (adjust)
            adjust(inputs);
        state = std::make_unique<HistoryComparisonScreenState>(inputs, clock, nullptr, QTimeZone(10 * 3600));
    }

    // The variant carries a plain QObject pointer, which is the type QML needs to reach its
    // properties. It does not own the state.
    QVariantMap properties() { return {{"screen", QVariant::fromValue<QObject*>(state.get())}}; }
};

// The harness sets the picker on the root object, and the inner component binds to it through the
// root's id. Property names here must match the keys of the map given to loadInline.
const QByteArray pickerView("import QtQuick\nimport Vantorel.LiveMapHistoryReplay\n"
                            "Rectangle { id: root; color: \"#111827\"; property var picker\n"
                            "HistoryComparisonPicker { anchors.fill: parent; picker: root.picker } }");

const QByteArray comparisonView("import QtQuick\nimport Vantorel.LiveMapHistoryReplay\n"
                                "HistoryComparisonScreen { canGoBack: true }");

// The text in extra is placed inside the toolbar element before its closing brace, so it can add
// or override toolbar properties. The bar is inset by 8 on both sides and so is 16 narrower than
// the window.
QByteArray toolbarView(const char* extra = "")
{
    return QByteArray("import QtQuick\nimport Vantorel.LiveMapHistoryReplay\n"
                      "Rectangle { id: root; color: \"#1F2937\"; property var toolbar; property var strip\n"
                      "HistoryReplayToolbar { x: 8; y: 8; width: root.width - 16; "
                      "toolbar: root.toolbar; eventStrip: root.strip; ")
        + extra + " } }";
}

// The order of the members matters. The controller is built from the history and the clock, and
// the toolbar from the controller and the sections, so each is declared before what uses it.
// Moving one up would hand an unbuilt object to a constructor.
struct Replay
{
    FakeClock clock;
    AssetHistory history = replayHistory();
    HistoryReplayController controller{history, &clock};
    Json sections = analysis();
    HistoryReplayToolbarState toolbar{&controller, HistoryReplayTimeline::fromHistory(history, &sections),
                                      QTimeZone(10 * 3600)};
    HistoryEventIndex index{history};
    HistoryEventStripState strip;

    Replay()
    {
        // The strip is filled by the same filter step a caller would do: of 121 records, two match
        // speeding or missing GPS. The controller's optional start and end can be dereferenced
        // because this history is never empty.
        QList<AssetHistoryRecord> matching;
        for (const AssetHistoryRecord& record : history.records()) {
            if (index.matches(record, {HistoryEventFilter::speeding, HistoryEventFilter::noGps}))
                matching.append(record);
        }
        strip.show(matching, *controller.startTime(), *controller.endTime());
    }

    QVariantMap properties()
    {
        return {{"toolbar", QVariant::fromValue<QObject*>(&toolbar)}, {"strip", QVariant::fromValue<QObject*>(&strip)}};
    }
};

// `view` under a theme host, so the account's theme reaches it and what it opens.
QByteArray themed(const QByteArray& view)
{
    // The root declares a property for every object that the views may need, whichever view is
    // wrapped. One property map can then be passed for all of them, and those not set stay
    // undefined.
    return "import QtQuick\nimport Vantorel.Theme\nimport Vantorel.LiveMapHistoryReplay\n"
           "VNThemeHost { id: root; property var toolbar; property var strip; property var editor; property var picker\n"
           "  property var screen\n"
        + view + " }";
}

LiveMapAsset pickerAsset(const QString& id, const char* reference, const char* name = "")
{
    return LiveMapAsset::fromJson(id, Json{{"reference", reference}, {"name", name}});
}

} // namespace

// Tests declare the state objects before the harness. Locals are destroyed in reverse order, so
// the window and its bindings go first and cannot read a deleted state.
class HistoryReplayViewsTest : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this once before the first test function. The modules imported by the inline
    // QML have to be registered before any harness loads it.
    void initTestCase()
    {
        // The cards of the dialogs place their content through the navigation's slot.
        qml_register_types_Vantorel_Navigation();
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_LiveMapCanvas();
        qml_register_types_Vantorel_LiveMapHistoryReplay();
    }

    void layoutByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("screenshot");
        // After the inset the bars are 984 and 404 wide, which lies on either side of the limit of
        // 760 checked in singleRowThreshold.
        QTest::newRow("wide") << 1000 << "history-replay-single-row"
                              << "history-replay-toolbar-wide";
        QTest::newRow("narrow") << 420 << "history-replay-two-lines"
                                << "history-replay-toolbar-narrow";
    }

    void layoutByWidth()
    {
        QFETCH(int, width);
        QFETCH(QString, layout);
        QFETCH(QString, screenshot);
        Replay replay;
        replay.controller.seek(t0 + 40 * minute);
        QmlHarness harness(QSize(width, 200));
        QVERIFY(harness.loadInline(toolbarView(), replay.properties()));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findInWindow(layout));
        // Both layouts must offer the same controls. The key doubles as the failure message, so a
        // missing or hidden control is named in the log.
        for (const char* key : {"history-usage-replay", "history-replay-restart", "history-replay-previous-record",
                                "history-replay-play", "history-replay-next-record", "history-replay-speed",
                                "history-replay-timeline", "history-replay-options", "history-event-timeline"})
            QVERIFY2(harness.findInWindow(key) && harness.findInWindow(key)->isVisible(), key);
        harness.saveScreenshot(screenshot);
    }

    // The replay bar and what it opens read at every width in every account theme.
    void theScreenReadsAtEveryWidth_data()
    {
        QTest::addColumn<QString>("view");
        for (const char* view : {"replay bar", "replay bar with its legend", "bookmark editor", "comparison picker",
                                 "comparison screen"})
            QTest::newRow(view) << QString::fromLatin1(view);
    }

    void theScreenReadsAtEveryWidth()
    {
        QFETCH(QString, view);
        ScreenThemes themes;
        QVERIFY(themes.ready());
        Replay replay;
        replay.controller.seek(t0 + 40 * minute);
        HistoryBookmarkEditorState editor(QStringLiteral("42"), QStringLiteral("UTE-3"), {}, std::nullopt, t0,
                                          QTimeZone(10 * 3600));
        HistoryComparisonPickerState picker(pickerAsset("42", "UTE-3"), t0, t0 + hour, t0 + day,
                                            {pickerAsset("7", "XABC-1"), pickerAsset("9", "Tipper")}, {},
                                            QTimeZone(10 * 3600));
        // Left empty unless the comparison row runs, so the other views do not build a screen or
        // load a history. It is declared outside the branch because the harness below still shows
        // its state after the branch ends.
        std::optional<ComparisonScreen> comparison;
        QVariantMap properties = replay.properties();
        properties.insert(QStringLiteral("editor"), QVariant::fromValue<QObject*>(&editor));
        properties.insert(QStringLiteral("picker"), QVariant::fromValue<QObject*>(&picker));
        QByteArray qml;
        // The bar and the dialogs sit on the history screen's dark frame.
        if (view.startsWith(u"replay bar")) {
            // The legend is opened before loading, so the first frame already includes it. The
            // other replay bar row takes the same branch and leaves it closed.
            if (view.endsWith(u"legend"))
                replay.toolbar.toggleLegend();
            qml = themed("Rectangle { anchors.fill: parent; color: \"#1F2937\"\n"
                         "HistoryReplayToolbar { x: 8; y: 8; width: parent.width - 16; "
                         "toolbar: root.toolbar; eventStrip: root.strip } }");
        } else if (view == u"bookmark editor") {
            qml = themed("Rectangle { anchors.fill: parent; color: \"#111827\"\n"
                         "HistoryBookmarkEditor { anchors.fill: parent; editor: root.editor } }");
        } else if (view == u"comparison picker") {
            qml = themed("Rectangle { anchors.fill: parent; color: \"#111827\"\n"
                         "HistoryComparisonPicker { anchors.fill: parent; picker: root.picker } }");
        } else {
            comparison.emplace(QStringLiteral("pk.test-token"));
            comparison->state->seek(0.3);
            properties.insert(comparison->properties());
            qml = themed("HistoryComparisonScreen { anchors.fill: parent; canGoBack: true; screen: root.screen }");
        }
        QmlHarness harness(QSize(1100, 900));
        QVERIFY(harness.loadInline(qml, properties));
        // The comparison side arrives through the event loop. Without this wait the sweep could
        // check a screen that is still loading and has no right map.
        if (comparison)
            QTRY_VERIFY(comparison->state->rightMap() && !comparison->state->loading());
        QVERIFY(harness.waitForFrame());
        const ScreenCheckRules rules{QStringLiteral("history ") + view, {}, {}};
        // The sweep returns the problems it found as texts, and an empty list passes. The view
        // name with its blanks turned to hyphens, as in "history-replay-bar", keeps the names of
        // the rows apart.
        const QStringList found = themes.sweep(harness, rules, QStringLiteral("history-") + QString(view).replace(u' ', u'-'));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    void transportDrivesTheReplay()
    {
        Replay replay;
        QmlHarness harness(QSize(1000, 200));
        QVERIFY(harness.loadInline(toolbarView(), replay.properties()));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.tap("history-replay-play"));
        QVERIFY(replay.controller.isPlaying());
        QCOMPARE(replay.toolbar.playLabel(), QStringLiteral("Pause"));
        // Stepping to a record also stops playback. The fake clock has not moved since play was
        // tapped, so the step starts at t0 and ends exactly one minute later.
        QVERIFY(harness.tap("history-replay-next-record"));
        QVERIFY(!replay.controller.isPlaying());
        QCOMPARE(replay.controller.currentTime(), t0 + minute);
        QVERIFY(harness.tap("history-replay-restart"));
        QCOMPARE(replay.controller.currentTime(), t0);
        QVERIFY(harness.waitForFrame());
    }

    // The toolbar's options menu and its speed list open from their controls.
    void toolbarPopupsOpen_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("popup");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("options menu") << "history-replay-options" << "history-replay-options-menu"
                                      << QStringList{"Skip gaps", "Loop", "Follow map"};
        // The empty popup name selects the other way to find the popup: the speed control holds it
        // in its own "popup" property, while the options menu is looked up by name.
        QTest::newRow("speeds") << "history-replay-speed" << "" << QStringList{"1×", "10×", "300×"};
    }

    void toolbarPopupsOpen()
    {
        QFETCH(QString, control);
        QFETCH(QString, popup);
        QFETCH(QStringList, texts);
        Replay replay;
        QmlHarness harness(QSize(1000, 500));
        QVERIFY(harness.loadInline(toolbarView(), replay.properties()));
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.tap(control));
        QObject* opened = popup.isEmpty() ? harness.findInWindow(control)->property("popup").value<QObject*>()
                                          : harness.openedPopup(popup);
        // The "opened" property of a Qt popup turns true only when its enter transition has
        // finished. Reading the texts earlier could catch a list that is still appearing.
        QVERIFY(opened && waitUntil([&] { return opened->property("opened").toBool(); }, 5000));
        QVERIFY(harness.waitForFrame());
        const QStringList shown = QmlHarness::shownTexts(opened);
        // Only the listed texts have to be present. On failure the message prints everything that
        // was shown.
        for (const QString& text : texts)
            QVERIFY2(shown.contains(text), qPrintable(shown.join(u'|')));
        QVERIFY(harness.closePopup(opened));
    }

    void legendShowsAndHides()
    {
        Replay replay;
        QmlHarness harness(QSize(1000, 240));
        QVERIFY(harness.loadInline(toolbarView(), replay.properties()));
        QVERIFY(harness.waitForFrame());
        // The legend strip is in the window even while hidden, so the test asks for its visibility
        // and not for its existence.
        QVERIFY(!harness.findInWindow("history-replay-legend-strip")->isVisible());
        replay.toolbar.toggleLegend();
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findInWindow("history-replay-legend-strip")->isVisible());
        harness.saveScreenshot(QStringLiteral("history-replay-legend"));
        replay.toolbar.toggleLegend();
        QVERIFY(harness.waitForFrame());
        QVERIFY(!harness.findInWindow("history-replay-legend-strip")->isVisible());
        // Opening and closing the legend must leave playback alone.
        QVERIFY(!replay.controller.isPlaying());
    }

    void eventStripPicksTheNearestRecord()
    {
        Replay replay;
        // The records at 30 and 50 minutes are far enough apart for the strip to keep both.
        QCOMPARE(replay.strip.kept().size(), 2);
        QmlHarness harness(QSize(600, 40));
        QVERIFY(harness.loadInline(QByteArray("import QtQuick\nimport Vantorel.LiveMapHistoryReplay\n"
                                              "Rectangle { id: root; color: \"#111827\"; property var strip\n"
                                              "HistoryEventStrip { x: 0; y: 10; width: root.width; "
                                              "events: root.strip } }"),
                                   {{"strip", QVariant::fromValue<QObject*>(&replay.strip)}}));
        QVERIFY(harness.waitForFrame());
        QQuickItem* strip = harness.findInWindow("history-event-timeline");
        QVERIFY(strip);
        QCOMPARE(replay.strip.accessibleName(), QStringLiteral("2 matching events on timeline"));
        harness.saveScreenshot(QStringLiteral("history-event-strip"));
        // The click at 199 of 600 pixels stands for 39.8 of 120 minutes. That is 9.8 from the
        // record at 30 and 10.2 from the one at 50, while 200 would be an exact tie.
        QSignalSpy selected(&replay.strip, &HistoryEventStripState::selected);
        // A third of the way along, 40 minutes in: the speeding record at 30 is nearer than 50.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(199, 20));
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().value<AssetHistoryRecord>().time, t0 + 30 * minute);
    }

    // The limit grows with the text: 760 times the scale, inclusive. At 1.5 that is 1140, so 1000
    // takes two lines although it would fit one at normal size.
    void singleRowThreshold_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("textScale");
        QTest::addColumn<bool>("single");
        QTest::newRow("759 at scale 1") << 759.0 << 1.0 << false;
        QTest::newRow("760 at scale 1") << 760.0 << 1.0 << true;
        QTest::newRow("1000 at scale 1.5") << 1000.0 << 1.5 << false;
        QTest::newRow("1140 at scale 1.5") << 1140.0 << 1.5 << true;
    }

    void singleRowThreshold()
    {
        QFETCH(double, width);
        QFETCH(double, textScale);
        QFETCH(bool, single);
        QCOMPARE(HistoryReplayToolbarState::singleRow(width, textScale), single);
    }

    void rangeTexts()
    {
        Replay replay;
        QCOMPARE(replay.toolbar.speedLabels(), (QStringList{"1×", "10×", "30×", "60×", "300×"}));
        // The history ends at 02:00 UTC, shown as 12:00 in the zone the toolbar was given.
        QCOMPARE(replay.toolbar.endClock(), QStringLiteral("12:00:00"));
        QVERIFY(!replay.toolbar.rangeShown());
        QVERIFY(replay.controller.setRange(t0 + 20 * minute, t0 + 40 * minute));
        QVERIFY(replay.toolbar.rangeShown());
        // With a range set, the end clock shows the end of the range instead of the end of the
        // history.
        QCOMPARE(replay.toolbar.endClock(), QStringLiteral("10:40:00"));
        QCOMPARE(replay.toolbar.rangeLine(),
                 QStringLiteral("Selected interval · 1 May 2024, 10:20:00 – 1 May 2024, 10:40:00"));
        // The cursor stood at 10:00, before the range, and setRange moved it to the range's start.
        // The activity in the text comes from the timeline: 10:20 lies inside the trip.
        QCOMPARE(replay.toolbar.spokenValue(), QStringLiteral("1 May 2024, 10:20:00, Moving"));
        // The track spans the range: the trip's band fills it.
        QCOMPARE(replay.toolbar.bands().size(), 1);
        // Clearing the range brings back the full track with its three bands, before, during and
        // after the trip.
        replay.controller.clearRange();
        QVERIFY(!replay.toolbar.rangeShown());
        QCOMPARE(replay.toolbar.endClock(), QStringLiteral("12:00:00"));
        QCOMPARE(replay.toolbar.bands().size(), 3);
    }

    // The track spans the range: bands are cut at its edges, a band wholly outside is not
    // drawn, and what is inside fills the track in proportion. The trip runs 10:10 to 11:10.
    void trackBandsInARange_data()
    {
        QTest::addColumn<int>("fromMinute");
        QTest::addColumn<int>("toMinute");
        QTest::addColumn<QList<double>>("edges");
        QTest::newRow("inside the trip") << 20 << 40 << QList<double>{0, 1};
        // The track covers 60 minutes and the trip ends 30 minutes in, at 0.5. In the last row it
        // covers 40 minutes and the trip starts at 10, which is 0.25.
        QTest::newRow("across the trip's end") << 40 << 100 << QList<double>{0, 0.5, 0.5, 1};
        QTest::newRow("after the trip") << 80 << 120 << QList<double>{0, 1};
        QTest::newRow("across the trip's start") << 0 << 40 << QList<double>{0, 0.25, 0.25, 1};
    }

    void trackBandsInARange()
    {
        QFETCH(int, fromMinute);
        QFETCH(int, toMinute);
        QFETCH(QList<double>, edges);
        Replay replay;
        QVERIFY(replay.controller.setRange(t0 + fromMinute * minute, t0 + toMinute * minute));
        QList<double> drawn;
        // Each band adds its left and then its right edge, so an edge shared by two neighbours
        // appears twice. A gap or an overlap between bands would show up as two different numbers
        // there.
        for (const QVariant& band : replay.toolbar.bands())
            drawn << band.toMap().value("left").toDouble() << band.toMap().value("right").toDouble();
        QCOMPARE(drawn, edges);
    }

    // The track paints each band over its share of the width (right to left when mirrored) and
    // paints the new bands when a range changes them.
    void theTrackPaintsItsBands_data()
    {
        QTest::addColumn<bool>("mirrored");
        QTest::newRow("left to right") << false;
        QTest::newRow("mirrored") << true;
    }

    void theTrackPaintsItsBands()
    {
        QFETCH(bool, mirrored);
        Replay replay;
        HistoryReplayTrackBands track;
        track.setToolbar(&replay.toolbar);
        track.setMirrored(mirrored);
        track.setSize(QSizeF(400, 8));
        // The item paints straight into an image, so no window or scene is needed. The image
        // starts transparent, and a part that no band covers keeps a colour that differs from any
        // opaque band.
        const auto painted = [&] {
            QImage image(400, 8, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            track.paint(&painter);
            return image;
        };
        // The colour at the middle of each band, in the track's order.
        const auto seen = [&](const QImage& image) {
            QStringList out;
            for (const HistoryReplayTrackBand& band : replay.toolbar.trackBands()) {
                const double middle = (band.left + band.right) / 2;
                // When mirrored, a fraction f is found at 1 - f of the width. Row 4 is the middle
                // of the track's height of 8, away from its upper and lower edges.
                out.append(image.pixelColor(int((mirrored ? 1 - middle : middle) * 400), 4).name(QColor::HexArgb));
            }
            return out;
        };
        const auto expected = [&] {
            QStringList out;
            for (const HistoryReplayTrackBand& band : replay.toolbar.trackBands())
                out.append(band.colour.name(QColor::HexArgb));
            return out;
        };
        QCOMPARE(replay.toolbar.trackBands().size(), 3);
        QCOMPARE(seen(painted()), expected());
        // A fifth of the way along lies the trip's band (10:10 to 11:10 of 10:00 to 12:00), a
        // fifth from the end the last band.
        QVERIFY(expected().at(1) != expected().last());
        // Pixel 80 of 400 is 24 minutes in, within the trip from 10 to 70. Counted from the other
        // end it is 96 minutes in, within the last band.
        QCOMPARE(painted().pixelColor(80, 4).name(QColor::HexArgb), mirrored ? expected().last() : expected().at(1));

        // 10:00 to 10:40: the trip starts a quarter of the way along, where the whole day's
        // track still showed it.
        QVERIFY(replay.controller.setRange(t0, t0 + 40 * minute));
        QCOMPARE(replay.toolbar.trackBands().size(), 2);
        // The same item is painted again without being given its toolbar anew, so it has to pick
        // up the changed bands by itself.
        const QImage ranged = painted();
        QCOMPARE(seen(ranged), expected());
        // Pixel 50 is an eighth of the way along, which is minute 5 of the new range and before
        // the trip. On the full track the same pixel was minute 15 and inside the trip, so bands
        // left from before would give the wrong colour.
        QCOMPARE(ranged.pixelColor(mirrored ? 350 : 50, 4).name(QColor::HexArgb), expected().first());
        QCOMPARE(ranged.pixelColor(mirrored ? 50 : 350, 4).name(QColor::HexArgb), expected().last());
    }

    void menuTogglesReachTheController()
    {
        Replay replay;
        replay.toolbar.toggleSkipGaps();
        // Skipping gaps is on to begin with, so the first toggle turns it off.
        QVERIFY(!replay.controller.skipGaps());
        replay.toolbar.toggleSkipGaps();
        QVERIFY(replay.controller.skipGaps());
        // The argument is an index into the speed labels 1, 10, 30, 60 and 300, not a speed. Index
        // 3 is therefore 60.
        replay.toolbar.chooseSpeed(3);
        QCOMPARE(replay.controller.speed(), 60.0);
        QCOMPARE(replay.toolbar.speedIndex(), 3);
        replay.controller.play();
        // Starting a drag stops playback, so the clock cannot move the cursor while the user holds
        // it.
        replay.toolbar.beginDrag();
        QVERIFY(!replay.controller.isPlaying());
        // A drag position is a fraction of the track: 0.5 of 120 minutes is 60 minutes after t0.
        replay.toolbar.dragTo(0.5);
        QCOMPARE(replay.controller.currentTime(), t0 + 60 * minute);
        // Following the map is not checked on the controller: the toolbar announces the wish
        // through this signal, with the new setting as its argument.
        QSignalSpy follow(&replay.toolbar, &HistoryReplayToolbarState::followRequested);
        replay.toolbar.toggleFollow();
        QCOMPARE(follow.size(), 1);
        QCOMPARE(follow.first().first().toBool(), true);
    }

    void aNewBookmarkSavedAtOnce()
    {
        HistoryBookmarkEditorState editor(QStringLiteral("42"), QString(), QString(), std::nullopt, t0 + 123,
                                          QTimeZone(10 * 3600));
        QCOMPARE(editor.heading(), QStringLiteral("Add history bookmark"));
        // The 123 microseconds added to t0 appear as .000123, so the subtitle shows the full
        // precision of the time. With no reference given, the asset is named by its id.
        QCOMPARE(editor.subtitle(), QStringLiteral("Asset 42 · 2024-05-01 10:00:00.000123"));
        QSignalSpy finished(&editor, &HistoryBookmarkEditorState::finished);
        QVERIFY(editor.save());
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        const HistoryBookmark made = *editor.result();
        // A new bookmark saves without typing, under a ready-made title. This differs from a name
        // that was blanked by hand, which editorFields shows to be refused.
        QCOMPARE(made.title(), QStringLiteral("Location note"));
        QCOMPARE(made.note(), QString());
        QCOMPARE(made.time(), t0 + 123);
        QCOMPARE(made.assetLabel(), QStringLiteral("Asset 42"));
        // The id has the shape of a random UUID of version 4: the third group starts with 4 and
        // the fourth with 8, 9, a or b. The whole string must match, in lower case.
        QVERIFY(validation::wholeStringPattern(QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"))
                    .match(made.id())
                    .hasMatch());
    }

    void editorFields_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("noteError");
        // Blanks at both ends are trimmed before saving. A line break inside the note is kept,
        // while the same character in a name is refused in a later row.
        QTest::newRow("sound") << "  Depot  " << " gate code\n1234 " << "" << "";
        QTest::newRow("spaces for a name") << "   " << "" << "Enter a name." << "";
        QTest::newRow("bell in the name") << "Dep\u0007ot" << "" << "Use a name of up to 120 characters." << "";
        QTest::newRow("tab in the name") << "Gate\t2" << "" << "Use a name of up to 120 characters." << "";
        QTest::newRow("line break in the name") << "Gate\n2" << "" << "Use a name of up to 120 characters." << "";
        QTest::newRow("note with U+0001") << "Depot" << "a\u0001b" << "" << "Use notes of up to 2,000 characters.";
        // Both fields are checked in one go, so the user sees both messages at once and not the
        // second only after mending the first.
        QTest::newRow("both") << "" << "\u007f" << "Enter a name." << "Use notes of up to 2,000 characters.";
    }

    void editorFields()
    {
        QFETCH(QString, name);
        QFETCH(QString, note);
        QFETCH(QString, nameError);
        QFETCH(QString, noteError);
        HistoryBookmarkEditorState editor(QStringLiteral("42"), QStringLiteral("UTE-3"), QStringLiteral("Ute"),
                                          std::nullopt, t0);
        editor.setName(name);
        editor.setNote(note);
        QSignalSpy finished(&editor, &HistoryBookmarkEditorState::finished);
        const bool saved = editor.save();
        QCOMPARE(editor.nameError(), nameError);
        QCOMPARE(editor.noteError(), noteError);
        // The result of save, the error texts and the finished signal must agree: it succeeds
        // exactly when neither field has an error, and only then is finished sent.
        QCOMPARE(saved, nameError.isEmpty() && noteError.isEmpty());
        QCOMPARE(finished.size(), saved ? 1 : 0);
        if (saved) {
            QCOMPARE(editor.result()->title(), name.trimmed());
            QCOMPARE(editor.result()->note(), note.trimmed());
            QCOMPARE(editor.result()->assetLabel(), QStringLiteral("UTE-3"));
        }
    }

    // The setters cut the text themselves, from 130 to 120 and from 2100 to 2000 characters.
    // Overlong input therefore cannot reach save, and the shortened text is accepted.
    void typingStopsAtTheLimits()
    {
        HistoryBookmarkEditorState editor(QStringLiteral("42"), {}, {}, std::nullopt, t0);
        editor.setName(QString(130, u'n'));
        editor.setNote(QString(2100, u'n'));
        QCOMPARE(editor.name().size(), 120);
        QCOMPARE(editor.note().size(), 2000);
        QCOMPARE(editor.nameCounter(), QStringLiteral("120/120"));
        QVERIFY(editor.save());
        QCOMPARE(editor.result()->note().size(), 2000);
    }

    void editingKeepsIdAndTimeAndRelabels()
    {
        const HistoryBookmark old(QStringLiteral("old-1"), QStringLiteral("42"), QStringLiteral("Ute"), t0 + 5,
                                  QStringLiteral("Depot"), QStringLiteral("north"));
        // Given an existing bookmark, the editor takes the id and time from it. The time passed
        // last, t0 + 999, is ignored, while the label is renewed from "Ute" to the asset's present
        // reference.
        HistoryBookmarkEditorState editor(QStringLiteral("42"), QStringLiteral("UTE-3"), {}, old, t0 + 999);
        QCOMPARE(editor.heading(), QStringLiteral("Edit history bookmark"));
        QCOMPARE(editor.name(), QStringLiteral("Depot"));
        QCOMPARE(editor.note(), QStringLiteral("north"));
        editor.setName(QStringLiteral("Depot gate"));
        QVERIFY(editor.save());
        QCOMPARE(editor.result()->id(), QStringLiteral("old-1"));
        QCOMPARE(editor.result()->time(), t0 + 5);
        QCOMPARE(editor.result()->assetLabel(), QStringLiteral("UTE-3"));
    }

    void aBookmarkThatCannotBeBuiltKeepsTheDialogOpen()
    {
        // The name and note are fine here, but the asset id of 129 characters prevents a bookmark
        // from being made. The failure belongs to neither field, so save returns false without a
        // field error, a result or a finished signal.
        HistoryBookmarkEditorState editor(QString(129, u'4'), {}, {}, std::nullopt, t0);
        QSignalSpy finished(&editor, &HistoryBookmarkEditorState::finished);
        QVERIFY(!editor.save());
        QVERIFY(editor.nameError().isEmpty());
        QVERIFY(!editor.result());
        QCOMPARE(finished.size(), 0);
    }

    void bookmarkEditorView()
    {
        HistoryBookmarkEditorState editor(QStringLiteral("42"), QStringLiteral("UTE-3"), {}, std::nullopt, t0,
                                          QTimeZone(10 * 3600));
        QmlHarness harness(QSize(560, 480));
        QVERIFY(harness.loadInline(QByteArray("import QtQuick\nimport Vantorel.LiveMapHistoryReplay\n"
                                              "Rectangle { id: root; color: \"#111827\"; property var editor\n"
                                              "HistoryBookmarkEditor { anchors.fill: parent; editor: root.editor } }"),
                                   {{"editor", QVariant::fromValue<QObject*>(&editor)}}));
        QVERIFY(harness.waitForFrame());
        for (const char* key : {"history-bookmark-title", "history-bookmark-note", "history-bookmark-save"})
            QVERIFY2(harness.findInWindow(key) && harness.findInWindow(key)->isVisible(), key);
        harness.saveScreenshot(QStringLiteral("history-bookmark-editor"));
        // A blank name is refused under its field; the dialog stays.
        editor.setName(QStringLiteral("  "));
        // The spy is set up before the refused tap and kept for the accepted one, so its count
        // going from 0 to 1 covers both.
        QSignalSpy finished(&editor, &HistoryBookmarkEditorState::finished);
        QVERIFY(harness.tap("history-bookmark-save"));
        QCOMPARE(editor.nameError(), QStringLiteral("Enter a name."));
        QVERIFY(harness.waitForFrame());
        QCOMPARE(harness.findInWindow("history-bookmark-title-error")->property("text").toString(),
                 QStringLiteral("Enter a name."));
        QCOMPARE(finished.size(), 0);
        // Markup in a name is ordinary text and must be stored unchanged.
        editor.setName(QStringLiteral("<b>Depot</b>"));
        QVERIFY(harness.tap("history-bookmark-save"));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(editor.result()->title(), QStringLiteral("<b>Depot</b>"));
    }

    void pickerOpensOnTheCurrentIntervalUpToNow()
    {
        // A day window of today: its end lies after now.
        HistoryComparisonPickerState picker(pickerAsset("42", "UTE-3"), t0, t0 + day - 1, t0 + 9 * hour, {}, {},
                                            QTimeZone(10 * 3600));
        // The window given ends at the day's last microsecond, but now is nine hours after t0, so
        // the picker shortens the end to now. In local time that is 19:00.
        QCOMPARE(picker.start(), t0);
        QCOMPARE(picker.end(), t0 + 9 * hour);
        QCOMPARE(picker.endTime(), QStringLiteral("19:00:00"));
        // With no other asset to offer there is nothing to search, and a standard message takes
        // the place of a caller's own.
        QVERIFY(!picker.searchShown());
        QCOMPARE(picker.availabilityMessage(),
                 QStringLiteral("No other assets are available here. You can compare this asset across different dates."));
        // The same asset over the same interval is accepted.
        QVERIFY(picker.submit());
        QCOMPARE(picker.result()->asset.assetId(), QStringLiteral("42"));
        QCOMPARE(picker.result()->end, t0 + 9 * hour);
    }

    void pickerIntervals_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("start equal to end") << t0 << t0 << false;
        // The length limit is inclusive and counted in elapsed time. One microsecond beyond 92
        // times 24 hours is refused.
        QTest::newRow("exactly 92 x 24 hours") << t0 << t0 + 92 * day << true;
        QTest::newRow("one microsecond more") << t0 << t0 + 92 * day + 1 << false;
    }

    void pickerIntervals()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(bool, accepted);
        // Now is set 200 days after t0, well past the longest interval, so cutting the end to the
        // present cannot hide a refusal.
        HistoryComparisonPickerState picker(pickerAsset("42", "UTE-3"), start, end, t0 + 200 * day, {}, {},
                                            QTimeZone(10 * 3600));
        QCOMPARE(picker.submit(), accepted);
        if (accepted) {
            QCOMPARE(picker.result()->start, start);
            QCOMPARE(picker.result()->end, end);
            return;
        }
        QCOMPARE(picker.error(), QStringLiteral("Choose an end after the start, within 92 days."));
        QVERIFY(!picker.result());
        // The next change clears it.
        picker.pickTime(true, 1, 0);
        QVERIFY(picker.error().isEmpty());
    }

    void anEndPickedAfterNowIsClampedOnCompare()
    {
        HistoryComparisonPickerState picker(pickerAsset("42", "UTE-3"), t0, t0 + hour, t0 + 9 * hour, {}, {},
                                            QTimeZone(10 * 3600));
        // 23:00 local on the first of May is 13 hours after the start, 4 after now.
        picker.pickTime(false, 23, 0);
        // A picked end is shown as chosen even if it lies in the future. It is cut to now only on
        // submit, unlike the end given to the constructor, which is cut at once.
        QCOMPARE(picker.end(), t0 + 13 * hour);
        QVERIFY(picker.submit());
        QCOMPARE(picker.result()->end, t0 + 9 * hour);
    }

    void ninetyTwoCalendarDaysOverADaylightSavingChangeAreTooLong()
    {
        const QTimeZone sydney(QByteArrayLiteral("Australia/Sydney"));
        const QDateTime from(QDate(2024, 3, 1), QTime(0, 0), sydney);
        const QDateTime to = from.addDays(92);
        // Sydney leaves daylight saving time in April, so these 92 calendar days last an hour
        // longer than 92 times 24. This line confirms that the system's zone data has the change,
        // without which the refusal below would have no cause.
        QCOMPARE(from.msecsTo(to), 92LL * 24 * 3600 * 1000 + 3600 * 1000);
        HistoryComparisonPickerState picker(pickerAsset("42", "UTE-3"), historyTime(from), historyTime(to),
                                            historyTime(to) + day, {}, {}, sydney);
        QVERIFY(!picker.submit());
    }

    void pickerLists_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("empty") << "" << QStringList{"7", "9", "11"};
        // The query is trimmed and compared without regard to case, and a match inside the text is
        // enough: "abc" finds "XABC-1".
        QTest::newRow("reference in any case") << "  abc " << QStringList{"7"};
        QTest::newRow("name") << "tipper" << QStringList{"9"};
        QTest::newRow("id") << "11" << QStringList{"11"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }

    void pickerLists()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        // The list holds the asset being compared and a second entry for id 7. The first is left
        // out of the results, and the two entries for 7 become one that keeps the first place but
        // takes the later name.
        const QList<LiveMapAsset> assets{pickerAsset("7", "XABC-1"), pickerAsset("42", "UTE-3"),
                                         pickerAsset("9", "", "Tipper"), pickerAsset("11", ""),
                                         pickerAsset("7", "XABC-1 (renamed)")};
        HistoryComparisonPickerState picker(pickerAsset("42", "UTE-3"), t0, t0 + hour, t0 + day, assets,
                                            QStringLiteral("Only your own assets can be compared."));
        QVERIFY(picker.searchShown());
        // A message from the caller is shown as it is, even though there are assets to choose
        // from.
        QCOMPARE(picker.availabilityMessage(), QStringLiteral("Only your own assets can be compared."));
        picker.setQuery(query);
        QCOMPARE(picker.matchingIds(), ids);
        if (ids.isEmpty())
            return;
        const QVariantMap first = picker.rows().first().toMap();
        // Checked only when id 7 heads the list, that is for the empty and the "abc" query.
        if (first.value("id").toString() == QStringLiteral("7"))
            QCOMPARE(first.value("title").toString(), QStringLiteral("XABC-1 (renamed)"));
        picker.choose(ids.first());
        QVERIFY(picker.submit());
        QCOMPARE(picker.result()->asset.assetId(), ids.first());
    }

    void pickedDatesAndTimesKeepTheRest()
    {
        const QTimeZone zone(10 * 3600);
        // This is 18:15:30.123456 local time, with seconds and microseconds that are not zero so
        // that keeping or dropping them can be seen.
        const HistoryTimeUs start = t0 + 8 * hour + 15 * 60 * 1000000LL + 30 * 1000000LL + 123456;
        HistoryComparisonPickerState picker(pickerAsset("42", "UTE-3"), start, start + hour, t0 + 30 * day, {}, {},
                                            zone);
        picker.pickDate(true, QDate(2024, 4, 20));
        // A new date moves the start back 11 days and keeps the time of day down to the
        // microsecond.
        QCOMPARE(picker.start(), start - 11 * day);
        picker.pickTime(true, 6, 5);
        QCOMPARE(picker.startTime(), QStringLiteral("06:05:00"));
        // A new time sets hour and minute and clears the rest. 06:05 is four hours before 10:00,
        // the local time of t0, plus five minutes, on the date picked before.
        QCOMPARE(picker.start(), t0 - 11 * day - 4 * hour + 5 * 60 * 1000000LL);
        // Dates after today are not offered.
        picker.pickDate(false, QDate(2024, 7, 1));
        // Now is 31 May, so 1 July is ignored and the end stays as it was.
        QCOMPARE(picker.end(), start + hour);
    }

    void comparisonPickerView()
    {
        const QList<LiveMapAsset> assets{pickerAsset("7", "XABC-1"), pickerAsset("9", "<b>Tipper</b>")};
        HistoryComparisonPickerState picker(pickerAsset("42", "UTE-3"), t0, t0 + hour, t0 + day, assets, {},
                                            QTimeZone(10 * 3600));
        QmlHarness harness(QSize(600, 640));
        QVERIFY(harness.loadInline(pickerView, {{"picker", QVariant::fromValue<QObject*>(&picker)}}));
        QVERIFY(harness.waitForFrame());
        // The asset being compared has its own row, 42, beside the others, because comparing it
        // with itself over other dates is allowed.
        for (const char* key : {"history-comparison-asset-42", "history-comparison-search", "history-comparison-asset-9",
                                "history-comparison-start-date", "history-comparison-end-time", "history-comparison-open"})
            QVERIFY2(harness.findInWindow(key) && harness.findInWindow(key)->isVisible(), key);
        harness.saveScreenshot(QStringLiteral("history-comparison-picker"));
        QVERIFY(harness.tap("history-comparison-asset-9"));
        // Tapping a row only marks the asset. The dialog finishes when the open button is tapped,
        // which the signal count below confirms.
        QCOMPARE(picker.chosen().assetId(), QStringLiteral("9"));
        QSignalSpy finished(&picker, &HistoryComparisonPickerState::finished);
        QVERIFY(harness.tap("history-comparison-open"));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(picker.result()->asset.assetId(), QStringLiteral("9"));
    }

    // A bound's date or time opens the chooser on the bound's own fields; OK keeps them.
    void comparisonBoundChoosers_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("start");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("start date") << "history-comparison-start-date" << true << QStringList{"day", "month", "year"};
        QTest::newRow("end time") << "history-comparison-end-time" << false << QStringList{"hour", "minute"};
    }

    void comparisonBoundChoosers()
    {
        QFETCH(QString, button);
        QFETCH(bool, start);
        QFETCH(QStringList, fields);
        HistoryComparisonPickerState picker(pickerAsset("42", "UTE-3"), t0, t0 + hour, t0 + day, {}, {},
                                            QTimeZone(10 * 3600));
        QmlHarness harness(QSize(600, 640));
        QVERIFY(harness.loadInline(pickerView, {{"picker", QVariant::fromValue<QObject*>(&picker)}}));
        QVERIFY(harness.waitForFrame());
        // The fields are read before the chooser opens and again after OK. Accepting without a
        // change must leave the bound exactly as it was.
        const QVariantMap before = picker.fields(start);
        QVERIFY(harness.tap(button));
        QObject* chooser = harness.openedPopup(QStringLiteral("history-comparison-when"));
        QVERIFY(chooser);
        const QStringList shown = QmlHarness::shownTexts(chooser);
        for (const QString& field : fields)
            QVERIFY2(shown.contains(before.value(field).toString()), qPrintable(field + u' ' + shown.join(u'|')));
        QQuickItem* ok = QmlHarness::shownTextItem(chooser, QStringLiteral("OK"));
        QVERIFY(ok);
        // The button is found by its text, so the click goes to its centre, converted from the
        // item's own coordinates to those of the window.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, ok->mapToScene(ok->boundingRect().center()).toPoint());
        // A popup stays visible until its exit transition is over, so the test waits for that
        // before it reads the fields again.
        QVERIFY(waitUntil([&] { return !chooser->property("visible").toBool(); }, 5000));
        QCOMPARE(picker.fields(start), before);
    }

    void comparisonScreenLayouts_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        QTest::addColumn<QString>("screenshot");
        QTest::newRow("side by side") << 1100 << true << "history-comparison-side-by-side";
        QTest::newRow("stacked") << 700 << false << "history-comparison-stacked";
    }

    void comparisonScreenLayouts()
    {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        QFETCH(QString, screenshot);
        ComparisonScreen comparison(QStringLiteral("pk.test-token"));
        comparison.state->seek(0.3);
        QmlHarness harness(QSize(width, 900));
        QVERIFY(harness.loadInline(comparisonView, comparison.properties()));
        QTRY_VERIFY(comparison.state->rightMap() && !comparison.state->loading());
        QVERIFY(harness.waitForFrame());
        for (const char* key : {"history-comparison-slider", "history-comparison-restart", "history-comparison-previous",
                                "history-comparison-play", "history-comparison-speed", "history-comparison-next",
                                "history-comparison-left", "history-comparison-right", "history-comparison-cursor-original",
                                "history-comparison-record-comparison", "history-comparison-fit-original",
                                "history-comparison-position-original", "history-comparison-position-comparison"})
            QVERIFY2(harness.findInWindow(key) && harness.findInWindow(key)->isVisible(), key);
        QQuickItem* left = harness.findInWindow("history-comparison-left");
        QQuickItem* right = harness.findInWindow("history-comparison-right");
        // In either layout the two maps differ in one direction only: beside each other they share
        // their y, and stacked they share their x. Their widths are equal in both.
        QCOMPARE(right->x() > left->x(), sideBySide);
        QCOMPARE(right->y() > left->y(), !sideBySide);
        QCOMPARE(left->width(), right->width());
        // Both maps asked for tiles with the public token.
        QTRY_VERIFY(!comparison.tiles.asked.isEmpty());
        // With nothing chosen for the basemap, the address uses the streets style and carries the
        // token as its query. RecordingTiles sees it at the moment of the request, so no network
        // is involved.
        QVERIFY(comparison.tiles.asked.first().endsWith(QStringLiteral("?access_token=pk.test-token")));
        QVERIFY(comparison.tiles.asked.first().contains(QStringLiteral("/styles/v1/mapbox/streets-v12/tiles/512/")));
        harness.saveScreenshot(screenshot);

        // The speed list opens from its box with every speed.
        QVERIFY(harness.tap("history-comparison-speed"));
        auto* speeds = harness.findInWindow("history-comparison-speed")->property("popup").value<QObject*>();
        QVERIFY(speeds && waitUntil([&] { return speeds->property("opened").toBool(); }, 5000));
        QVERIFY(harness.waitForFrame());
        // Only the first four texts are compared, since the popup may show further texts after the
        // speeds.
        QCOMPARE(QmlHarness::shownTexts(speeds).mid(0, 4), (QStringList{u"1×"_qs, u"5×"_qs, u"10×"_qs, u"30×"_qs}));
        QVERIFY(harness.closePopup(speeds));
    }

    void aSecretTokenReachesNoTileServer()
    {
        ComparisonScreen comparison(QStringLiteral("sk.secret-token"));
        QmlHarness harness(QSize(1100, 800));
        QVERIFY(harness.loadInline(comparisonView, comparison.properties()));
        QTRY_VERIFY(comparison.state->rightMap() != nullptr);
        QVERIFY(harness.waitForFrame());
        // A token beginning with "sk." leaves a map without a tile template, and the map reports
        // its tiles as failed. Both sides have to show the notice, as they use the same basemap.
        QTRY_VERIFY(comparison.state->leftMap()->tilesFailed());
        QTRY_VERIFY(comparison.state->rightMap()->tilesFailed());
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findInWindow("history-comparison-tiles-original")->isVisible());
        QVERIFY(harness.findInWindow("history-comparison-tiles-comparison")->isVisible());
        QVERIFY(comparison.state->leftMap()->tileTemplate().isEmpty());
        // Checked last, after both maps have settled and been drawn, so a late request would also
        // have been recorded.
        QCOMPARE(comparison.tiles.asked, QStringList());
    }

    // Both maps ask for the style the basemap names; satellite imagery wins over a chosen style
    // and the dark theme, and its attribution names the imagery's source.
    void basemapStyles_data()
    {
        QTest::addColumn<bool>("satellite");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("style");
        // The order of precedence is satellite, then a chosen style, then the dark map, then
        // streets. An empty chosen style counts as none.
        QTest::newRow("satellite over a chosen style and dark") << true << true << "outdoors-v12"
                                                                << "satellite-streets-v12";
        QTest::newRow("a chosen style over dark") << false << true << "outdoors-v12"
                                                  << "outdoors-v12";
        QTest::newRow("dark") << false << true << "" << "dark-v11";
        QTest::newRow("streets") << false << false << "" << "streets-v12";
    }

    void basemapStyles()
    {
        QFETCH(bool, satellite);
        QFETCH(bool, dark);
        QFETCH(QString, chosen);
        QFETCH(QString, style);
        // The lambda may capture by reference because the constructor calls it before returning
        // and does not keep it.
        ComparisonScreen comparison(QStringLiteral("pk.test-token"), false, [&](HistoryComparisonInputs& inputs) {
            inputs.basemap.satellite = satellite;
            inputs.basemap.darkMap = dark;
            inputs.basemap.mapboxStyle = chosen;
        });
        QmlHarness harness(QSize(1100, 800));
        QVERIFY(harness.loadInline(comparisonView, comparison.properties()));
        QTRY_VERIFY(comparison.state->rightMap() != nullptr);
        for (HistoryComparisonMapState* map : {comparison.state->leftMap(), comparison.state->rightMap()}) {
            QTRY_VERIFY(!map->tileTemplate().isEmpty());
            QCOMPARE(map->tileTemplate(), QStringLiteral("https://tiles.invalid/styles/v1/mapbox/") + style
                                              + QStringLiteral("/tiles/512/{z}/{x}/{y}?access_token=pk.test-token"));
            // Compared as two booleans, so the extra attribution must be present with satellite
            // imagery and absent without it.
            QCOMPARE(map->attribution().endsWith(QStringLiteral(" \u00B7 \u00A9 Maxar")), satellite);
        }
    }

    void aSideWithoutPositionsSaysSo_data()
    {
        QTest::addColumn<QList<int>>("minutes");
        QTest::addColumn<QString>("recordTime");
        QList<int> everyThree;
        for (int i = 0; i <= 90; i += 3)
            everyThree.append(i);
        // Minute 36, where the test puts the cursor, is a multiple of three, so a record lies
        // exactly there. In the other row the single record at minute 10 has passed, and the
        // cursor rests on it as the latest one.
        QTest::newRow("every three minutes") << everyThree << "Record 2/5/2024 10:36:00";
        QTest::newRow("one record") << QList<int>{10} << "Record 2/5/2024 10:10:00";
    }

    // A side whose records carry no position: the map opens on the whole country, cannot fit,
    // and says so; the record at the cursor has no fix, so no marker shows; the other side is
    // untouched.
    void aSideWithoutPositionsSaysSo()
    {
        QFETCH(QList<int>, minutes);
        QFETCH(QString, recordTime);
        ComparisonScreen comparison(QStringLiteral("pk.test-token"), false, [&](HistoryComparisonInputs& inputs) {
            QList<Json> features;
            for (int i : minutes)
                features.append(feature(t0 + day + i * minute, std::nullopt, {{"speed", 30}}));
            const AssetHistory unpositioned = historyOf(features);
            // The inputs keep this function after the adjusting lambda has returned, so it must
            // hold its own copy of the history.
            inputs.fetchHistory = [unpositioned](const QString&, const AssetHistoryWindow&) {
                return loadedHistory(unpositioned);
            };
        });
        QmlHarness harness(QSize(1100, 800));
        QVERIFY(harness.loadInline(comparisonView, comparison.properties()));
        QTRY_VERIFY(comparison.state->rightMap() != nullptr);
        QVERIFY(harness.waitForFrame());
        HistoryComparisonMapState* right = comparison.state->rightMap();
        QVERIFY(!right->fitEnabled());
        // With no positions to enclose, the map falls back to a fixed centre and zoom, since there
        // are no bounds to derive them from.
        QCOMPARE(right->initialCentre().latitude, -25.0);
        QCOMPARE(right->initialCentre().longitude, 134.0);
        QCOMPARE(right->initialZoom(), 4.0);
        QTRY_VERIFY(harness.findInWindow("history-comparison-no-positions-comparison")->isVisible());
        QVERIFY(!harness.findInWindow("history-comparison-fit-comparison")->isEnabled());
        QVERIFY(!harness.findInWindow("history-comparison-no-positions-original")->isVisible());
        QVERIFY(harness.findInWindow("history-comparison-fit-original")->isEnabled());
        // 36 minutes in: the cursor rests on a record of the unpositioned side.
        comparison.state->seek(0.3);
        QVERIFY(harness.waitForFrame());
        QCOMPARE(comparison.state->right().value("recordTime").toString(), recordTime);
        QVERIFY(!right->markerShown());
        QVERIFY(!harness.findInWindow("history-comparison-position-comparison")->isVisible());
        // Two notices can show together: this one is about the record at the cursor, the other
        // about the whole side. The second is checked again below to make sure that the first does
        // not replace it.
        QTRY_VERIFY(harness.findInWindow("history-comparison-no-fix-comparison")->isVisible());
        QCOMPARE(harness.findInWindow("history-comparison-no-fix-comparison")->property("text").toString(),
                 QStringLiteral("No GPS fix for this record."));
        QVERIFY(harness.findInWindow("history-comparison-no-positions-comparison")->isVisible());
        QVERIFY(harness.findInWindow("history-comparison-position-original")->isVisible());
    }

    void aFailedComparisonShowsItsRetry()
    {
        ComparisonScreen comparison(QStringLiteral("pk.test-token"), true);
        QmlHarness harness(QSize(1100, 800));
        QVERIFY(harness.loadInline(comparisonView, comparison.properties()));
        QTRY_VERIFY(!comparison.state->loading());
        QVERIFY(harness.waitForFrame());
        QCOMPARE(comparison.state->error().value_or(QString()), QStringLiteral("The platform is busy."));
        QQuickItem* right = harness.findInWindow("history-comparison-right");
        // Both sides contain an item with this name, so the lookup is limited to one side. A
        // search of the whole window could return the hidden one.
        QVERIFY(QmlHarness::findBelow(right, "history-comparison-retry")->isVisible());
        QVERIFY(!QmlHarness::findBelow(harness.findInWindow("history-comparison-left"), "history-comparison-retry")
                     ->isVisible());
        // Without a loaded history the position marker is not created at all, so the lookup finds
        // nothing, in contrast to the hidden marker of a side without positions.
        QVERIFY(!harness.findInWindow("history-comparison-position-comparison"));
        // The clock steps over the left records alone.
        QVERIFY(harness.tap("history-comparison-next"));
        // The value counts from the start of the comparison, so the first step gives one minute,
        // the distance between two records of the original side.
        QCOMPARE(comparison.state->elapsed(), minute);
    }

    void hiddenWhileTheReplayCannotPlay()
    {
        FakeClock clock;
        // A single record gives a span of no length, so there is nothing to play.
        HistoryReplayController controller(historyAt({t0}), &clock);
        HistoryReplayToolbarState toolbar(&controller, HistoryReplayTimeline());
        QmlHarness harness(QSize(800, 120));
        QVERIFY(harness.loadInline(
            toolbarView(),
            {{"toolbar", QVariant::fromValue<QObject*>(&toolbar)}, {"strip", QVariant::fromValue<QObject*>(nullptr)}}));
        QVERIFY(harness.waitForFrame());
        QQuickItem* bar = harness.findInWindow("history-usage-replay");
        QVERIFY(bar);
        QVERIFY(!bar->isVisible());
        // An implicit height of zero matters as well as hiding: a layout that reads it keeps no
        // empty space for the bar.
        QCOMPARE(bar->implicitHeight(), 0.0);
    }

    // A replay tick tells only the time's values, so the bar's other bindings stay as they are;
    // a change of any other control is told.
    void aTickTellsOnlyTheTime_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("told");
        QTest::newRow("a seek") << "seek" << false;
        QTest::newRow("the next record") << "next" << false;
        QTest::newRow("a speed") << "speed" << true;
        QTest::newRow("play") << "play" << true;
        QTest::newRow("skip gaps") << "gaps" << true;
        QTest::newRow("loop") << "loop" << true;
    }

    void aTickTellsOnlyTheTime()
    {
        QFETCH(QString, action);
        QFETCH(bool, told);
        Replay replay;
        const QString clock = replay.toolbar.startClock();
        const QString playLabel = replay.toolbar.playLabel();
        // The spies are attached after the starting texts are read, and the action follows them,
        // so what they count comes from that action alone.
        QSignalSpy changed(&replay.toolbar, &HistoryReplayToolbarState::changed);
        QSignalSpy time(&replay.toolbar, &HistoryReplayToolbarState::timeChanged);
        if (action == u"seek")
            replay.controller.seek(t0 + 30 * minute);
        else if (action == u"next")
            replay.toolbar.stepForward();
        else if (action == u"speed")
            replay.toolbar.chooseSpeed(4);
        else if (action == u"play")
            replay.toolbar.togglePlay();
        else if (action == u"gaps")
            replay.toolbar.toggleSkipGaps();
        else
            replay.toolbar.toggleLoop();
        QCOMPARE(!changed.isEmpty(), told);
        // The time signal is sent for every action in the table, also for those that tell the
        // general change. What sets a seek or a step apart is that the general signal stays
        // silent.
        QVERIFY(!time.isEmpty());
        if (!told) {
            // The clock text must really have moved, or a silent general signal would prove
            // nothing. The play label shows that the rest of the bar is unchanged.
            QVERIFY(replay.toolbar.startClock() != clock);
            QCOMPARE(replay.toolbar.playLabel(), playLabel);
        }
    }
};

} // namespace vantorel::testing

int main(int argc, char** argv)
{
    // Windows, images and fonts need a QGuiApplication, and it must exist before the test object
    // and the harnesses. The exit code of qExec is zero when no test failed.
    QGuiApplication app(argc, argv);
    vantorel::testing::HistoryReplayViewsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_history_replay_views.moc"
