#include "support/qml/qml_harness.h"

#include "history_replay/replay_fixture.h"
#include "live_map/history_replay/history_event_index.h"
#include "live_map/history_replay/history_event_strip_state.h"
#include "live_map/history_replay/history_replay_controller.h"
#include "live_map/history_replay/history_replay_toolbar_state.h"
#include "support/core/fake_clock.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

void qml_register_types_Vantorel_Theme();
void qml_register_types_Vantorel_LiveMapHistoryReplay();

namespace vantorel::testing {

using namespace replay_fixture;

namespace {

/// Two hours of records a kilometre apart, a trip from 10 to 70 minutes, a speeding record at
/// 30 minutes and a stretch without a fix at 50.
AssetHistory replayHistory()
{
    QList<Json> features;
    for (int i = 0; i <= 120; ++i) {
        Json properties = Json::object();
        if (i == 30)
            properties["event_reason"] = "51";
        if (i == 50)
            properties["fix_status"] = 0;
        features.append(feature(t0 + i * minute, northOf(i), properties));
    }
    return historyOf(features);
}

Json analysis()
{
    const Json trip{{"start", iso(t0 + 10 * minute)}, {"end", iso(t0 + 70 * minute)}, {"type", "movement"}};
    return Json{{"trips", {{"state", "ready"}, {"items", Json::array({trip})}, {"total_items", 1}}}};
}

QByteArray toolbarView(const char* extra = "")
{
    return QByteArray("import QtQuick\nimport Vantorel.LiveMapHistoryReplay\n"
                      "Rectangle { id: root; color: \"#1F2937\"; property var toolbar; property var strip\n"
                      "HistoryReplayToolbar { x: 8; y: 8; width: root.width - 16; "
                      "toolbar: root.toolbar; eventStrip: root.strip; ")
        + extra + " } }";
}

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

} // namespace

class HistoryReplayViewsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qml_register_types_Vantorel_Theme();
        qml_register_types_Vantorel_LiveMapHistoryReplay();
    }

    void layoutByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("screenshot");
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
        for (const char* key : {"history-usage-replay", "history-replay-restart", "history-replay-previous-record",
                                "history-replay-play", "history-replay-next-record", "history-replay-speed",
                                "history-replay-timeline", "history-replay-options", "history-event-timeline"})
            QVERIFY2(harness.findInWindow(key) && harness.findInWindow(key)->isVisible(), key);
        harness.saveScreenshot(screenshot);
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
        QVERIFY(harness.tap("history-replay-next-record"));
        QVERIFY(!replay.controller.isPlaying());
        QCOMPARE(replay.controller.currentTime(), t0 + minute);
        QVERIFY(harness.tap("history-replay-restart"));
        QCOMPARE(replay.controller.currentTime(), t0);
        QVERIFY(harness.waitForFrame());
    }

    void legendShowsAndHides()
    {
        Replay replay;
        QmlHarness harness(QSize(1000, 240));
        QVERIFY(harness.loadInline(toolbarView(), replay.properties()));
        QVERIFY(harness.waitForFrame());
        QVERIFY(!harness.findInWindow("history-replay-legend-strip")->isVisible());
        replay.toolbar.toggleLegend();
        QVERIFY(harness.waitForFrame());
        QVERIFY(harness.findInWindow("history-replay-legend-strip")->isVisible());
        harness.saveScreenshot(QStringLiteral("history-replay-legend"));
        replay.toolbar.toggleLegend();
        QVERIFY(harness.waitForFrame());
        QVERIFY(!harness.findInWindow("history-replay-legend-strip")->isVisible());
        QVERIFY(!replay.controller.isPlaying());
    }

    void eventStripPicksTheNearestRecord()
    {
        Replay replay;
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
        QSignalSpy selected(&replay.strip, &HistoryEventStripState::selected);
        // A third of the way along, 40 minutes in: the speeding record at 30 is nearer than 50.
        QTest::mouseClick(harness.window(), Qt::LeftButton, {}, QPoint(199, 20));
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().first().value<AssetHistoryRecord>().time, t0 + 30 * minute);
    }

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
        QCOMPARE(replay.toolbar.endClock(), QStringLiteral("12:00:00"));
        QVERIFY(!replay.toolbar.rangeShown());
        QVERIFY(replay.controller.setRange(t0 + 20 * minute, t0 + 40 * minute));
        QVERIFY(replay.toolbar.rangeShown());
        QCOMPARE(replay.toolbar.endClock(), QStringLiteral("10:40:00"));
        QCOMPARE(replay.toolbar.rangeLine(),
                 QStringLiteral("Selected interval · 1 May 2024, 10:20:00 – 1 May 2024, 10:40:00"));
        QCOMPARE(replay.toolbar.spokenValue(), QStringLiteral("1 May 2024, 10:20:00, Moving"));
        // The track spans the range: the trip's band fills it.
        QCOMPARE(replay.toolbar.bands().size(), 1);
        replay.controller.clearRange();
        QVERIFY(!replay.toolbar.rangeShown());
        QCOMPARE(replay.toolbar.endClock(), QStringLiteral("12:00:00"));
        QCOMPARE(replay.toolbar.bands().size(), 3);
    }

    void menuTogglesReachTheController()
    {
        Replay replay;
        replay.toolbar.toggleSkipGaps();
        QVERIFY(!replay.controller.skipGaps());
        replay.toolbar.toggleSkipGaps();
        QVERIFY(replay.controller.skipGaps());
        replay.toolbar.chooseSpeed(3);
        QCOMPARE(replay.controller.speed(), 60.0);
        QCOMPARE(replay.toolbar.speedIndex(), 3);
        replay.controller.play();
        replay.toolbar.beginDrag();
        QVERIFY(!replay.controller.isPlaying());
        replay.toolbar.dragTo(0.5);
        QCOMPARE(replay.controller.currentTime(), t0 + 60 * minute);
        QSignalSpy follow(&replay.toolbar, &HistoryReplayToolbarState::followRequested);
        replay.toolbar.toggleFollow();
        QCOMPARE(follow.size(), 1);
        QCOMPARE(follow.first().first().toBool(), true);
    }

    void hiddenWhileTheReplayCannotPlay()
    {
        FakeClock clock;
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
        QCOMPARE(bar->implicitHeight(), 0.0);
    }
};

} // namespace vantorel::testing

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    vantorel::testing::HistoryReplayViewsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_history_replay_views.moc"
