/*
 * Checks the event filter chips, their counts and captions and the "Events" toggle, and how a
 * filter acts on the selection, the open panel and the data list. Each test builds a fixture in
 * which a link joins one history screen to its replay. The controls work on the replay through
 * that link and the graph panels get the same replay, so a chip toggled in the controls changes
 * the rows of the data list. Loading runs in the background, so records and the replay controller
 * are used only after loaded() succeeds. The expected no-fix counts are worked out from the
 * records, not taken from the controls.
 */
#include "live_map/history/history_event_controls.h"

#include "live_map/history/history_graph_panels.h"
#include "live_map/history/history_replay_link.h"
#include "live_map/history/history_screen_replay.h"
#include "live_map/history_replay/history_event_index.h"
#include "live_map/history_replay/history_replay_controller.h"

#include "history_screen/history_harness.h"
#include "support/qml/qml_harness.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace vantorel::testing {

namespace {

/// A loaded day of the simulator's long history with its replay and event controls.
struct EventsFixture
{
    // The harness comes first so that it is destroyed last; the link, the controls and the panels
    // point into its state.
    HistoryHarness h;
    HistoryReplayLink link;
    HistoryEventControls controls;
    HistoryGraphPanels panels;

    explicit EventsFixture(SimulatorFixture& sim)
        : h(sim)
    {
        // Has to be set before start(). Yesterday is a whole day, while today would still be
        // growing.
        h.screen.initialDay = h.today().addDays(-1);
        h.start();
        // The link needs its screen first, because the replay passed to the panels below comes
        // from the link.
        link.setScreen(h.state.get());
        controls.setLink(&link);
        panels.setScreen(h.state.get());
        panels.setReplay(link.replay());
    }

    // The replay and the data list each take their share of the history from the pool.
    bool loaded()
    {
        // All three must hold: the history is read, the replay has its controller, and the views
        // have finished their own work. The replay and the views can finish in either order.
        return waitUntil([&] { return h.state->loaded() && link.replay()->controller() && h.state->viewsReady(); },
                         30000);
    }
    AssetHistoryScreenState& screen() { return *h.state; }
    HistoryScreenReplay& replay() { return *link.replay(); }
    // Valid only once a history exists, so call it after loaded(). The reference points into that
    // history and must not be kept across another load.
    const QList<AssetHistoryRecord>& records() { return h.state->history()->records(); }

    QVariantMap chip(const QString& name)
    {
        for (const QVariant& c : controls.chips())
            if (c.toMap().value(QStringLiteral("name")).toString() == name)
                return c.toMap();
        // An unknown name gives an empty map, from which a label reads as empty and "selected" as
        // false.
        return {};
    }
};

/// Records without a fix, counted from the records themselves.
int withoutFix(const QList<AssetHistoryRecord>& records, const std::function<bool(const AssetHistoryRecord&)>& in)
{
    int count = 0;
    // The condition adds 0 or 1. If `in` accepts two of four records and one of those two has no
    // fix, the result is 1.
    for (const AssetHistoryRecord& r : records)
        count += in(r) && !historyRecordHasGpsFix(r);
    return count;
}

} // namespace

// The simulator is shared, but each test makes a new fixture, so filters and selections do not
// carry over from one test to the next.
class HistoryEventControlsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_sim = std::make_unique<SimulatorFixture>();
        m_sim->useAsAppPlatform();
    }

    void cleanupTestCase() { m_sim.reset(); }

    void withoutAFilterTheCaptionExplainsTheCounts()
    {
        EventsFixture f(*m_sim);
        // Read straight after construction, while the day is still loading.
        QVERIFY(!f.controls.chipsEnabled());
        QVERIFY(f.loaded());
        QVERIFY(f.controls.chipsEnabled());
        QStringList names;
        for (const QVariant& c : f.controls.chips())
            names.append(c.toMap().value(QStringLiteral("name")).toString());
        // The list comparison also fixes the order in which the chips appear.
        QCOMPARE(names, (QStringList{u"ignition"_qs, u"stops"_qs, u"speeding"_qs, u"noGps"_qs}));
        const int noFix = withoutFix(f.records(), [](const AssetHistoryRecord&) { return true; });
        // The count is part of the label: seven records without a fix give "No GPS (7)".
        QCOMPARE(f.chip(u"noGps"_qs).value(u"label"_qs).toString(), u"No GPS ("_qs + QString::number(noFix) + u')');
        QVERIFY(!f.controls.clearShown());
        QCOMPARE(f.controls.caption(), QString::fromLatin1(HistoryEventControls::noFilterCaption));
        QCOMPARE(f.controls.eventsLabel(), u"Events"_qs);
        QVERIFY(f.controls.compareEnabled());
    }

    void aChipShowsTheMatchingRecordsInTheDataList()
    {
        EventsFixture f(*m_sim);
        QVERIFY(f.loaded());
        // A record with a fix is selected; the no-fix filter does not match it.
        qsizetype fixed = -1;
        for (qsizetype i = 0; i < f.records().size() && fixed < 0; ++i)
            if (historyRecordHasGpsFix(f.records().at(i)))
                fixed = i;
        // The index stays at -1 if no record has a fix, and this check then stops the test before
        // it is used.
        QVERIFY(fixed >= 0);
        f.screen().selectRecord(fixed);
        QCOMPARE(f.screen().selectedRecord(), std::optional<qsizetype>(fixed));
        // The harness keeps a list of panel changes. Its size is noted here so that the toggle can
        // be shown to add exactly one.
        const int panelsBefore = int(f.h.panels.size());

        f.controls.toggle(u"noGps"_qs);
        QCOMPARE(f.screen().panel(), HistoryPanelType::DataList);
        QCOMPARE(f.h.panels.size(), panelsBefore + 1);
        QCOMPARE(f.h.panels.last(), HistoryPanelType::DataList);
        QVERIFY(f.chip(u"noGps"_qs).value(u"selected"_qs).toBool());
        QVERIFY(!f.chip(u"stops"_qs).value(u"selected"_qs).toBool());
        // The selected record has a fix, so the no-GPS filter leaves it out and the selection is
        // dropped.
        QVERIFY(!f.screen().selectedRecord());
        QVERIFY(f.controls.clearShown());
        const int noFix = withoutFix(f.records(), [](const AssetHistoryRecord&) { return true; });
        QCOMPARE(f.replay().matchingRecords().size(), noFix);
        // With this one filter the total and the no-fix part are the same number, so it appears
        // twice, as in "7 matching records · 7 without a GPS fix."
        QCOMPARE(f.controls.caption(), QString::number(noFix) + u" matching records · "_qs + QString::number(noFix)
                                           + u" without a GPS fix. Map points and timeline marks use these records."_qs);
        QCOMPARE(f.controls.eventsLabel(), u"Events ("_qs + QString::number(noFix) + u')');
        // The data list shows those records alone, and keeps them while the replay moves on.
        HistoryDataListState* list = f.panels.dataList();
        QVERIFY(list);
        QCOMPARE(int(list->sortedRecords().size()), noFix);
        for (qsizetype row = 0; row < list->sortedRecords().size(); ++row)
            QVERIFY(!historyRecordHasGpsFix(list->sortedRecords()[row]));
        // The spy starts after the filter has filled the list, so only changes caused by the seek
        // are counted.
        QSignalSpy rows(list, &HistoryDataListState::rowsChanged);
        f.replay().controller()->seek(f.records().at(f.records().size() / 2).time);
        QCOMPARE(rows.size(), 0);

        // Clearing keeps the view and the selection, and the list shows every record again.
        const qsizetype again = f.replay().matchingRecords().isEmpty() ? fixed : f.replay().matchingRecords().front();
        // A record that matches the filter is chosen, so the selection is valid before the
        // clearing. Clearing only lets more records match and gives no reason to drop it.
        f.screen().selectRecord(again);
        f.controls.clearFilters();
        QVERIFY(f.replay().eventFilters().isEmpty());
        QCOMPARE(f.screen().panel(), HistoryPanelType::DataList);
        QCOMPARE(f.screen().selectedRecord(), std::optional<qsizetype>(again));
        QCOMPARE(f.controls.caption(), QString::fromLatin1(HistoryEventControls::noFilterCaption));
        QCOMPARE(list->sortedRecords().size(), f.records().size());
    }

    // A row picked in the data list (or a sample in the usage graph) moves the replay to its
    // record, as a pick on the map does: the replay time is what a bookmark of "now" takes.
    void aRecordPickedInTheGraphAreaMovesTheReplay()
    {
        EventsFixture f(*m_sim);
        QVERIFY(f.loaded());
        HistoryDataListState* list = f.panels.dataList();
        QVERIFY(list && list->onSelectRecord);
        const qsizetype picked = f.records().size() / 2;
        // The replay must stand elsewhere beforehand, otherwise the time check after the pick
        // would prove nothing.
        QVERIFY(f.replay().controller()->currentTime() != std::optional<HistoryTimeUs>(f.records().at(picked).time));
        // Calls the list's own callback, which is the path a picked row takes, without drawing the
        // list.
        list->onSelectRecord(f.records().at(picked));
        QCOMPARE(f.screen().selectedRecord(), std::optional<qsizetype>(picked));
        QCOMPARE(f.replay().controller()->currentTime(), std::optional<HistoryTimeUs>(f.records().at(picked).time));
        QVERIFY(!f.replay().controller()->isPlaying());
    }

    void aSelectedRecordThatStillMatchesStays()
    {
        EventsFixture f(*m_sim);
        QVERIFY(f.loaded());
        f.controls.toggle(u"ignition"_qs);
        // A copy, taken before the second filter changes the set of matches.
        const QList<qsizetype> matching = f.replay().matchingRecords();
        // Whether the day holds an ignition change is up to the simulator, so a day without one
        // skips the test.
        if (matching.isEmpty())
            QSKIP("the simulator's day holds no ignition change");
        f.screen().selectRecord(matching.front());
        // A second filter widens the match; the record still matches and stays.
        f.controls.toggle(u"stops"_qs);
        // Filters add up. If ignition matches records 3 and 9 and stops matches 5, both together
        // match 3, 5 and 9, so record 3 stays selected.
        QCOMPARE(f.screen().selectedRecord(), std::optional<qsizetype>(matching.front()));
        QCOMPARE(f.replay().eventFilters().size(), 2);
    }

    void aSelectedTripCountsOnlyItsRecords()
    {
        EventsFixture f(*m_sim);
        QVERIFY(f.loaded());
        const QList<AssetHistoryTrip>& trips = f.screen().history()->trips();
        QVERIFY(!trips.isEmpty());
        const AssetHistoryTrip& trip = trips.front();
        const int allNoFix = withoutFix(f.records(), [](const AssetHistoryRecord&) { return true; });
        f.replay().selectTrip(trip);
        QVERIFY(f.replay().selectedTrip());
        // Only records whose time lies in the selected trip are counted, so the chip and the label
        // must follow the trip and not the whole day.
        const int tripNoFix =
            withoutFix(f.records(), [&](const AssetHistoryRecord& r) { return f.replay().inSelectedTrip(r.time); });
        QCOMPARE(f.replay().eventCount(HistoryEventFilter::noGps), tripNoFix);
        QCOMPARE(f.chip(u"noGps"_qs).value(u"label"_qs).toString(), u"No GPS ("_qs + QString::number(tripNoFix) + u')');
        QVERIFY(tripNoFix <= allNoFix);
        f.controls.toggle(u"noGps"_qs);
        QCOMPARE(f.controls.eventsLabel(), u"Events ("_qs + QString::number(tripNoFix) + u')');
    }

    // The link changes on every replay tick; the "Events" toggle is told only when its label or
    // its shown state changed.
    void theEventsToggleHearsOnlyItsOwnChanges()
    {
        EventsFixture f(*m_sim);
        QVERIFY(f.loaded());
        HistoryReplayController& replay = *f.replay().controller();
        const QList<AssetHistoryRecord>& records = f.records();
        // Two spies tell the signals apart: one for the toggle's own changes, one for any change
        // of the controls.
        QSignalSpy told(&f.controls, &HistoryEventControls::toggleChanged);
        QSignalSpy changed(&f.controls, &HistoryEventControls::changed);
        replay.seek(records.at(records.size() / 2).time);
        replay.seek(records.at(records.size() / 3).time);
        // Both seeks go to different times and reach the controls, yet the toggle must hear
        // nothing.
        QVERIFY(changed.size() >= 2);
        QCOMPARE(told.size(), 0);

        f.controls.toggle(u"noGps"_qs);
        QCOMPARE(f.controls.eventsLabel().left(8), u"Events ("_qs);
        // The label went from "Events" to one with a count, which is the first signal.
        QCOMPARE(told.size(), 1);
        replay.seek(records.at(records.size() / 2).time);
        QCOMPARE(told.size(), 1);
        f.controls.setShown(true);
        QCOMPARE(told.size(), 2);
        f.controls.setShown(true);
        // Setting the shown state to the value it already has is not a change, so the count stays
        // at two.
        QCOMPARE(told.size(), 2);
        f.controls.clearFilters();
        QCOMPARE(f.controls.eventsLabel(), u"Events"_qs);
        QCOMPARE(told.size(), 3);
    }

    void theEventPanelIsDrawn()
    {
        EventsFixture f(*m_sim);
        QVERIFY(f.loaded());
        f.controls.setShown(true);
        QmlHarness harness(QSize(520, 260));
        // The QML root gets a plain pointer to the controls. The fixture is declared before the
        // harness, so the controls are still there when the view is torn down.
        QVERIFY(harness.loadInline("import QtQuick\nimport Vantorel.LiveMapHistory\n"
                                   "Rectangle { color: \"#20262D\"\n"
                                   "  required property var controls\n"
                                   "  Column { x: 12; y: 12; width: parent.width - 24; spacing: 8\n"
                                   "    HistoryEventsToggle { controls: parent.parent.controls }\n"
                                   "    HistoryEventPanel { width: parent.width; controls: parent.parent.controls } } }",
                                   {{"controls", QVariant::fromValue<QObject*>(&f.controls)}}));
        QVERIFY(harness.waitForFrame());
        QQuickItem* chip = harness.findInWindow(QStringLiteral("history-event-noGps"));
        QVERIFY(chip);
        QVERIFY(!harness.findVisibleInWindow(QStringLiteral("history-clear-event-filters")));
        QTest::mouseClick(harness.window(), Qt::LeftButton, {},
                          chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2)).toPoint());
        QVERIFY(f.chip(u"noGps"_qs).value(u"selected"_qs).toBool());
        // The clear button appears only after the click has set a filter, and the view may need a
        // moment to follow the state.
        QVERIFY(waitUntil([&] { return harness.findVisibleInWindow(QStringLiteral("history-clear-event-filters")); }, 5000));
        QCOMPARE(harness.findInWindow(QStringLiteral("history-event-count"))->property("text").toString(),
                 f.controls.caption());
        QVERIFY(harness.waitForFrame());
        harness.saveScreenshot(QStringLiteral("history-events"));
    }

private:
    std::unique_ptr<SimulatorFixture> m_sim;
};

// Lets other code create the test without seeing its class.
std::unique_ptr<QObject> makeHistoryEventControlsTest()
{
    return std::make_unique<HistoryEventControlsTest>();
}

} // namespace vantorel::testing

#include "test_history_event_controls.moc"
