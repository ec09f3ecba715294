/*
 * Checks how the history graph's window moves and keeps its back and forward steps, how typed
 * intervals are read and applied, and how history records become table columns and sort orders.
 * Most tests build windows as offsets from t0 with at(), drive a fresh controller or dialog, then
 * compare its state and count its signals. The column tests turn JSON properties into records with
 * historyWith() and check the sort under test against the plain stable sort in stableSortOfKeys().
 * The test classes hold no members, so no test depends on another having run. main() runs the
 * three classes here and then four suites declared elsewhere, and joins their results. The classes
 * use Q_OBJECT inside a .cpp, so the .moc include at the end must stay.
 */
#include "history_graph/history_graph_tests.h"
#include "history_replay/replay_fixture.h"
#include "live_map/history_graph/history_data_columns.h"
#include "live_map/history_graph/history_graph_interval.h"
#include "live_map/history_graph/history_graph_window_controller.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <numeric>
#include <vector>


namespace vantorel::testing {

namespace {

// Times and spans are whole microseconds, so a half or a fifth of a second is exact: second / 5 is
// 200000.
constexpr HistoryTimeUs second = 1000000;
constexpr HistoryTimeUs minute = 60 * second;
constexpr HistoryTimeUs hour = 60 * minute;
// The interval tests read t0 in a zone ten hours ahead of UTC as 01/05/2024 10:00:00. Moving t0
// means changing the date texts they expect.
constexpr HistoryTimeUs t0 = 1714521600000000;

// The second argument is a length, not an end: at(10 * minute, 5 * minute) runs from minute 10 to
// minute 15 after t0. Offsets may be negative, which the tests use for windows that begin before
// the loaded range.
HistoryGraphWindow at(HistoryTimeUs start, HistoryTimeUs span)
{
    return {t0 + start, t0 + start + span};
}

/// The order `column` should give `records`: the stable sort of its keys compared one by one,
/// records without a value last in both directions.
QList<qsizetype> stableSortOfKeys(const QList<AssetHistoryRecord>& records, const HistoryDataColumn& column,
                                  bool descending)
{
    // Each key is worked out once and stays at its record's position, because the sort below moves
    // only positions and never the keys.
    std::vector<HistoryDataSortValue> keys;
    keys.reserve(std::size_t(records.size()));
    for (const AssetHistoryRecord& record : records)
        keys.push_back(historyDataSortValue(column, record));
    QList<qsizetype> order(records.size());
    // The positions start as 0, 1, 2 and so on, so a stable sort leaves equal keys in record
    // order.
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const HistoryDataSortValue& x = keys[std::size_t(a)];
        const HistoryDataSortValue& y = keys[std::size_t(b)];
        // Gaps are settled before the direction is looked at, which keeps them last both ways. Two
        // gaps compare as equal: the result is false in either order, as std::stable_sort requires
        // of its comparison.
        if (x.kind == HistoryDataSortValue::Kind::none || y.kind == HistoryDataSortValue::Kind::none)
            return y.kind == HistoryDataSortValue::Kind::none && x.kind != HistoryDataSortValue::Kind::none;
        // Descending turns the comparison round instead of reversing the finished list. Reversing
        // would also flip ties: speeds 50, none, 30, 50 must give 0, 3, 2, 1, with record 0 still
        // ahead of record 3.
        return descending ? historyDataCompare(x, y) > 0 : historyDataCompare(x, y) < 0;
    });
    return order;
}

} // namespace

// Covers the controller's rules: a window is fitted into the loaded range before use, a changed
// window becomes one history step, and a gesture shows many windows but leaves at most one step.
// Signal counts matter as much as the windows, since they show when listeners are told.
class HistoryGraphWindowControllerTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before constrained() and runs that test once for each row. Column names
    // and types here must match the QFETCH lines there.
    void constrained_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("span");
        QTest::addColumn<qint64>("expectedStart");
        QTest::addColumn<qint64>("expectedSpan");
        QTest::newRow("inside") << 10 * minute << 5 * minute << 10 * minute << 5 * minute;
        // A window that sticks out is moved, not cut: minutes -2 to 8 become 0 to 10. The zero is
        // cast because a plain 0 is an int, and the row's types must match the qint64 columns.
        QTest::newRow("before the start") << -2 * minute << 10 * minute << qint64(0) << 10 * minute;
        QTest::newRow("past the end") << 55 * minute << 10 * minute << 50 * minute << 10 * minute;
        // Moving can't help when the span is longer than the range, so two hours shrink to the
        // whole hour.
        QTest::newRow("longer than the range") << -minute << 2 * hour << qint64(0) << hour;
        QTest::newRow("under a second") << 10 * minute << second / 5 << 10 * minute << second;
        // The span grows to one second first and is then moved back inside. A start half a second
        // before the end would otherwise run half a second past it, so the start becomes one
        // second before the end.
        QTest::newRow("under a second at the end") << hour - second / 2 << second / 5 << hour - second << second;
    }

    void constrained()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, span);
        QFETCH(qint64, expectedStart);
        QFETCH(qint64, expectedSpan);
        const HistoryGraphWindowController controller(at(0, hour));
        QCOMPARE(controller.constrained(at(start, span)), at(expectedStart, expectedSpan));
    }

    // A range shorter than the usual one-second minimum lowers the minimum to its own length.
    // Every request then comes out as the whole range, so the setWindow() call adds no step and
    // the history keeps its single entry.
    void aHalfSecondRangeIsAlwaysWhole()
    {
        HistoryGraphWindowController controller(at(0, second / 2));
        QCOMPARE(controller.minimumSpanMicroseconds(), second / 2);
        QCOMPARE(controller.constrained(at(second / 10, second / 10)), at(0, second / 2));
        controller.setWindow(at(0, second / 10));
        QVERIFY(controller.isFullRange());
        QCOMPARE(controller.history().size(), 1);
    }

    void theSameWindowChangesNothing()
    {
        HistoryGraphWindowController controller(at(0, hour));
        QSignalSpy changed(&controller, &HistoryGraphWindowController::changed);
        // The request differs from the current window but is fitted to the full hour, which is
        // already shown. The comparison must therefore come after the fitting, or this would add a
        // step and send a signal.
        controller.setWindow(at(-minute, 2 * hour));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(controller.history().size(), 1);
        controller.reset();
        QCOMPARE(changed.size(), 0);
    }

    void aNewStepDropsTheRedoBranch()
    {
        HistoryGraphWindowController controller(at(0, hour));
        controller.setWindow(at(0, 30 * minute));
        controller.setWindow(at(0, 20 * minute));
        controller.setWindow(at(0, 10 * minute));
        // The history is now full, 30, 20 and 10 minutes. Two steps back land on the 30-minute
        // entry at index 1, with two entries left to go forward to.
        controller.back();
        controller.back();
        QCOMPARE(controller.window(), at(0, 30 * minute));
        QVERIFY(controller.canGoForward());
        controller.setWindow(at(5 * minute, 5 * minute));
        // The 20 and 10 minute entries are dropped before the new one is added, leaving the full
        // range, 30 minutes and the new window.
        QCOMPARE(controller.history().size(), 3);
        QVERIFY(!controller.canGoForward());
        // The spy is made only now, so it counts nothing from the steps above, just what forward()
        // does at the newest entry.
        QSignalSpy changed(&controller, &HistoryGraphWindowController::changed);
        controller.forward();
        QCOMPARE(changed.size(), 0);
        QCOMPARE(controller.window(), at(5 * minute, 5 * minute));
    }

    void theHistoryKeepsAHundredSteps()
    {
        HistoryGraphWindowController controller(at(0, hour));
        // The full range is already the first entry, so a hundred steps make 101 and the oldest
        // has to go. Each start differs by a second, since a repeated window would not be added.
        for (int i = 1; i <= 100; ++i)
            controller.setWindow(at(i * second, 10 * minute));
        QCOMPARE(controller.history().size(), 100);
        QCOMPARE(controller.index(), 99);
        QVERIFY(controller.history().first() != controller.fullWindow());
        controller.setWindow(at(101 * second, 10 * minute));
        QCOMPARE(controller.history().size(), 100);
        // Dropping the oldest entry moves the others down one place, so the index stays at 99 and
        // still names the newest window. The first entry moves on from second 1 to second 2.
        QCOMPARE(controller.index(), 99);
        QCOMPARE(controller.history().first(), at(2 * second, 10 * minute));
    }

    // Without beginGesture() a preview acts like setWindow(): the full range and two previews make
    // three entries.
    void previewOutsideAGestureCommits()
    {
        HistoryGraphWindowController controller(at(0, hour));
        controller.previewWindow(at(0, 10 * minute));
        controller.previewWindow(at(minute, 10 * minute));
        QCOMPARE(controller.history().size(), 3);
    }

    void aDragPreviewsLiveAndLeavesOneStep()
    {
        HistoryGraphWindowController controller(at(0, hour));
        QSignalSpy changed(&controller, &HistoryGraphWindowController::changed);
        controller.beginGesture();
        for (int i = 1; i <= 5; ++i)
            controller.previewWindow(at(i * minute, 10 * minute));
        QCOMPARE(changed.size(), 5);
        QCOMPARE(controller.window(), at(5 * minute, 10 * minute));
        // The same preview again is no change.
        controller.previewWindow(at(5 * minute, 10 * minute));
        QCOMPARE(changed.size(), 5);
        // Previews move the window without touching the history, which still holds just the full
        // range.
        QCOMPARE(controller.history().size(), 1);
        controller.commitGesture();
        // Committing signals once more although the window stays where the last preview put it.
        // Listeners can then see that the gesture is over.
        QCOMPARE(changed.size(), 6);
        QCOMPARE(controller.history().size(), 2);
        QVERIFY(!controller.gestureActive());
        // One step back undoes the whole drag, because the four windows on the way were never
        // stored.
        controller.back();
        QVERIFY(controller.isFullRange());
    }

    void aCancelledDragRestoresTheWindow()
    {
        HistoryGraphWindowController controller(at(0, hour));
        controller.setWindow(at(0, 10 * minute));
        controller.beginGesture();
        controller.previewWindow(at(20 * minute, 10 * minute));
        QSignalSpy changed(&controller, &HistoryGraphWindowController::changed);
        // Cancelling returns to the window stored in the history, minutes 0 to 10, with a single
        // signal. The second call below finds no gesture to end and must stay silent.
        controller.cancelGesture();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(controller.window(), at(0, 10 * minute));
        controller.cancelGesture();
        QCOMPARE(changed.size(), 1);
    }

    void aGestureEndingWhereItBeganAddsNoStep()
    {
        HistoryGraphWindowController controller(at(0, hour));
        controller.beginGesture();
        controller.previewWindow(at(0, 10 * minute));
        // This preview is fitted to the full hour, the window the gesture began with. The commit
        // below still signals the end of the gesture but has no new window to store.
        controller.previewWindow(at(-minute, 2 * hour));
        QSignalSpy changed(&controller, &HistoryGraphWindowController::changed);
        controller.commitGesture();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(controller.history().size(), 1);
    }

    void backAtTheStart()
    {
        HistoryGraphWindowController controller(at(0, hour));
        QSignalSpy changed(&controller, &HistoryGraphWindowController::changed);
        controller.back();
        QCOMPARE(changed.size(), 0);
        controller.beginGesture();
        controller.previewWindow(at(0, minute));
        // During a gesture, back() drops the preview and ends the gesture, even with no older
        // entry to go to. The two signals are one for the preview and one for this call.
        controller.back();
        QCOMPARE(changed.size(), 2);
        QVERIFY(controller.isFullRange());
        QVERIFY(!controller.gestureActive());
    }

    void resetIsAStepOfItsOwn()
    {
        HistoryGraphWindowController controller(at(0, hour));
        controller.setWindow(at(0, 10 * minute));
        // Reset adds the full range as a new entry instead of clearing the history, so the window
        // before it can still be reached with back().
        controller.reset();
        QVERIFY(controller.isFullRange());
        QCOMPARE(controller.history().size(), 3);
        controller.back();
        QCOMPARE(controller.window(), at(0, 10 * minute));
    }
};

// Covers the text form of times, the dialog that checks a typed interval against the loaded range,
// and the zoom and pan helpers that work out a new window for the controller.
class HistoryGraphIntervalTest : public QObject
{
    Q_OBJECT

private slots:
    void inputTimes_data()
    {
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole second") << qint64(0) << "01/05/2024 10:00:00";
        // The fraction is written only as far as needed: nothing for a whole second, .5 for 500000
        // microseconds, and six digits for 123.
        QTest::newRow("half a second") << 500000LL << "01/05/2024 10:00:00.5";
        QTest::newRow("123 microseconds") << 123LL << "01/05/2024 10:00:00.000123";
    }

    void inputTimes()
    {
        QFETCH(qint64, offset);
        QFETCH(QString, text);
        // A fixed offset of ten hours needs no time zone database and has no daylight saving, so
        // each text stands for exactly one moment and can be checked in both directions.
        const QTimeZone zone(10 * 3600);
        QCOMPARE(history_graph::inputTime(t0 + offset, zone), text);
        QCOMPARE(history_graph::parseInputTime(text, zone), std::optional<HistoryTimeUs>(t0 + offset));
    }

    void parsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("utc");
        QTest::addColumn<qint64>("micros");
        // The day comes first, so 1/2/2024 is 1 February. Brisbane is ten hours ahead of UTC,
        // which puts 9:05 there at 23:05 on 31 January.
        QTest::newRow("short form") << "1/2/2024 9:05" << "Australia/Brisbane" << "2024-01-31T23:05:00Z" << 0LL;
        QTest::newRow("a fraction") << " 01/02/2024 09:05:07.25 " << "Australia/Brisbane" << "2024-01-31T23:05:07Z"
                                    << 250000LL;
        QTest::newRow("a fraction without seconds") << "01/02/2024 09:05.5" << "Australia/Brisbane" << "" << 0LL;
        QTest::newRow("30 February") << "30/02/2024 10:00" << "Australia/Brisbane" << "" << 0LL;
        QTest::newRow("hour 24") << "01/02/2024 24:00" << "Australia/Brisbane" << "" << 0LL;
        QTest::newRow("a line feed after") << "01/02/2024 09:05\nx" << "Australia/Brisbane" << "" << 0LL;
        // Sydney's clocks go from 02:00 straight to 03:00 on that day, so 02:30 names no moment
        // and must be refused rather than moved. This takes a named zone; a fixed offset has no
        // such gap.
        QTest::newRow("skipped by daylight saving") << "06/10/2024 02:30" << "Australia/Sydney" << "" << 0LL;
    }

    void parsing()
    {
        QFETCH(QString, text);
        QFETCH(QString, zone);
        QFETCH(QString, utc);
        QFETCH(qint64, micros);
        const std::optional<HistoryTimeUs> parsed = history_graph::parseInputTime(text, QTimeZone(zone.toUtf8()));
        // Rows without a UTC time are texts that must be refused.
        if (utc.isEmpty()) {
            QVERIFY(!parsed);
            return;
        }
        QVERIFY(parsed);
        // The UTC text holds whole seconds, and micros adds the rest, so a fraction such as .25 is
        // checked as exactly 250000 microseconds.
        QCOMPARE(*parsed, QDateTime::fromString(utc, Qt::ISODate).toMSecsSinceEpoch() * 1000 + micros);
    }

    void applying_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<qint64>("minimumSpan");
        QTest::addColumn<QString>("error");
        QTest::newRow("sound") << "01/05/2024 10:10:00" << "01/05/2024 10:20:00.5" << second << "";
        QTest::newRow("not a time") << "01/05/2024" << "01/05/2024 10:20" << second
                                    << "Use DD/MM/YYYY HH:mm:ss in your local time.";
        // The message quotes the minimum span given to the dialog, with at least one decimal: 1.0
        // for a second here, 0.25 for a quarter second in the next row.
        QTest::newRow("equal bounds") << "01/05/2024 10:10" << "01/05/2024 10:10" << second
                                      << "To must be after From, with an interval of at least 1.0 seconds.";
        QTest::newRow("under a quarter second") << "01/05/2024 10:10:00" << "01/05/2024 10:10:00.2" << second / 4
                                                << "To must be after From, with an interval of at least 0.25 seconds.";
        QTest::newRow("before the loaded start") << "01/05/2024 09:59:59" << "01/05/2024 10:20" << second
                                                 << "Choose an interval within the loaded history range.";
        QTest::newRow("after the loaded end") << "01/05/2024 10:10" << "01/05/2024 11:00:01" << second
                                              << "Choose an interval within the loaded history range.";
    }

    void applying()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(qint64, minimumSpan);
        QFETCH(QString, error);
        // The dialog takes the visible window, the loaded range, the shortest span allowed and the
        // zone for its texts. The fields begin with the visible window, while the loaded line
        // shows the whole range.
        HistoryGraphIntervalDialogState dialog(at(0, 10 * minute), at(0, hour), minimumSpan, QTimeZone(10 * 3600));
        QCOMPARE(dialog.from(), QStringLiteral("01/05/2024 10:00:00"));
        QCOMPARE(dialog.loadedLine(), QStringLiteral("Loaded: 01/05/2024 10:00:00 \u2013 01/05/2024 11:00:00 (local time)"));
        dialog.setFrom(from);
        dialog.setTo(to);
        QSignalSpy finished(&dialog, &HistoryGraphIntervalDialogState::finished);
        QCOMPARE(dialog.apply(), error.isEmpty());
        QCOMPARE(dialog.error(), error);
        // A refused interval must leave the dialog open: apply() returns false, the error is set
        // and finished is not sent.
        QCOMPARE(finished.size(), error.isEmpty() ? 1 : 0);
        // The accepted row runs from 10:10:00 to 10:20:00.5, which is minute 10 after t0 for ten
        // and a half-second minutes' worth of span: ten minutes plus half a second.
        if (error.isEmpty())
            QCOMPARE(*dialog.result(), at(10 * minute, 10 * minute + second / 2));
    }

    void zoomAndPan()
    {
        // Loaded 09:00 to 12:00 UTC, visible 10:00 to 12:00.
        HistoryGraphWindowController controller(at(-hour, 3 * hour));
        controller.setWindow(at(0, 2 * hour));
        // The new window is centred on the cursor. Two hours halve to one, so it reaches 30
        // minutes either side of t0, although t0 was the left edge before.
        QCOMPARE(history_graph::zoomed(controller, 0.5, t0), at(-30 * minute, hour));
        // No cursor, or one outside: about the centre.
        QCOMPARE(history_graph::zoomed(controller, 0.5, std::nullopt), at(30 * minute, hour));
        QCOMPARE(history_graph::zoomed(controller, 0.5, t0 - minute), at(30 * minute, hour));
        // Doubling two hours asks for four, more than the three loaded, so setWindow() ends at the
        // full range.
        controller.setWindow(history_graph::zoomed(controller, 2, std::nullopt));
        QVERIFY(controller.isFullRange());
        // Half a window per step, stopped at the loaded start.
        controller.setWindow(at(-50 * minute, hour));
        // Half of the one-hour window would take the start from minute -50 to -80. The range
        // begins at -60, so the window stops there and keeps its full hour.
        controller.setWindow(history_graph::panned(controller, -1));
        QCOMPARE(controller.window(), at(-hour, hour));
    }
};

// Records of one property each, at one-minute steps, so the input order shows in the time.
AssetHistory historyWith(const QList<Json>& properties, bool positioned = false)
{
    // Record i is stamped i minutes after t0, which lets minutesOf() turn a sorted list back into
    // the input positions.
    QList<Json> features;
    for (qsizetype i = 0; i < properties.size(); ++i)
        features.append(replay_fixture::feature(t0 + i * minute,
                                                positioned ? std::optional(replay_fixture::northOf(double(i)))
                                                           : std::nullopt,
                                                properties[i]));
    return replay_fixture::historyOf(features);
}

QList<int> minutesOf(const QList<AssetHistoryRecord>& records)
{
    QList<int> minutes;
    for (const AssetHistoryRecord& record : records)
        minutes.append(int((record.time - t0) / minute));
    return minutes;
}

// Covers column ids and their refusal, the columns found in nested properties, and the sort order.
// The sort tests check the order of whole histories against keys compared one by one.
class HistoryDataColumnsTest : public QObject
{
    Q_OBJECT

private slots:
    void rawIds()
    {
        QCOMPARE(historyDataRawColumnId({QStringLiteral("speed")}), QStringLiteral("raw:WyJzcGVlZCJd"));
        const std::optional<HistoryDataColumn> raw = historyDataColumnFromId(QStringLiteral("raw:WyJzcGVlZCJd"));
        QVERIFY(raw);
        QCOMPARE(raw->rawPath, std::optional<QStringList>(QStringList{"speed"}));
        QCOMPARE(raw->label, QStringLiteral("Raw: [\"speed\"]"));
        QCOMPARE(historyDataColumnFromId(QStringLiteral("speed"))->label, QStringLiteral("Speed"));
        // A built-in column and a raw column can share the name speed. The raw: prefix on the id
        // and the presence of rawPath tell them apart.
        QVERIFY(!historyDataColumnFromId(QStringLiteral("speed"))->rawPath);
    }

    void refusedIds_data()
    {
        QTest::addColumn<QString>("id");
        // Builds an id from any JSON the way a raw id is spelled, as unpadded URL-safe Base64, so
        // the rows below can fail on the JSON alone.
        const auto encoded = [](const QByteArray& json) {
            return QStringLiteral("raw:")
                + QString::fromLatin1(json.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
        };
        // Only one spelling of each path is accepted. Padding here, and the spaces inside the JSON
        // further down, would otherwise give one column several ids.
        QTest::newRow("padding kept") << QStringLiteral("raw:WyJzcGVlZCJd") + QStringLiteral("==");
        QTest::newRow("empty list") << encoded("[]");
        QByteArray many = "[";
        for (int i = 0; i < 65; ++i)
            many += (i ? ",\"k\"" : "\"k\"");
        QTest::newRow("65 keys") << encoded(many + "]");
        QTest::newRow("a number") << encoded("[\"a\",1]");
        QTest::newRow("an object") << encoded("{\"a\":\"b\"}");
        QTest::newRow("spaced JSON") << encoded("[ \"speed\" ]");
        QTest::newRow("not Base64") << "raw:*!";
        // The prefix has 4 characters, so 16381 more make 16385, one over the limit.
        QTest::newRow("over 16384") << QStringLiteral("raw:") + QString(16381, u'A');
        QTest::newRow("unknown") << "colour";
    }

    void refusedIds()
    {
        QFETCH(QString, id);
        QVERIFY(!historyDataColumnFromId(id));
    }

    void rawColumnsFromNestedProperties()
    {
        Json deep = Json::object();
        Json* at = &deep;
        for (int i = 0; i < 70; ++i) {
            (*at)["d"] = Json::object();
            // Steps into the object just added, so each round nests one level deeper. The deepest
            // path has 71 keys: deep and then 70 times d.
            at = &(*at)["d"];
        }
        const QList<HistoryDataColumn> columns =
            historyDataColumns(historyWith({Json{{"can", {{"rpm", 1200}}}}, Json{{"deep", deep}}}));
        // The built-in columns come first, and this test counts on there being twelve. Adding one
        // means changing the 12 here and in both loops below.
        QCOMPARE(columns.mid(0, 12), historyDataBuiltInColumns());
        QStringList labels;
        int longest = 0;
        for (const HistoryDataColumn& column : columns.mid(12)) {
            labels.append(column.label);
            longest = std::max(longest, int(column.rawPath->size()));
        }
        QVERIFY(labels.contains(QStringLiteral("Raw: [\"can\"]")));
        QVERIFY(labels.contains(QStringLiteral("Raw: [\"can\"][\"rpm\"]")));
        // Paths stop at 64 keys, the same limit that makes an id with 65 keys unreadable. A longer
        // path would give a column whose id could not be read back.
        QCOMPARE(longest, 64);
        QVERIFY(std::is_sorted(labels.begin(), labels.end()));
        // Every raw id reads back as its column.
        for (const HistoryDataColumn& column : columns.mid(12))
            QCOMPARE(historyDataColumnFromId(column.id), std::optional<HistoryDataColumn>(column));
    }

    // Records mostly repeat the keys of the one before; every path of every record is still a
    // column, once, however the shapes change from one record to the next.
    void rawColumnsOfChangingShapes_data()
    {
        QTest::addColumn<QList<Json>>("properties");
        QTest::newRow("the same keys each time")
            << QList<Json>{Json{{"a", 1}, {"b", {{"c", 1}}}}, Json{{"a", 2}, {"b", {{"c", 2}}}}};
        QTest::newRow("a value turns into an object")
            << QList<Json>{Json{{"a", 1}, {"b", 2}}, Json{{"a", {{"x", 1}}}, {"b", 2}}};
        // The expected paths are a, a/x, b, x and b/x, five columns. The key x appears in three
        // places, and each place counts as its own column.
        QTest::newRow("an object turns flat, then nests elsewhere")
            << QList<Json>{Json{{"a", {{"x", 1}}}, {"b", 2}}, Json{{"a", 1}, {"x", 3}}, Json{{"b", {{"x", 1}}}}};
        QTest::newRow("fewer keys, then more")
            << QList<Json>{Json{{"a", 1}, {"b", 1}, {"c", 1}}, Json{{"a", 1}}, Json{{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}}};
        QTest::newRow("the same key one level up")
            << QList<Json>{Json{{"a", {{"b", 1}}}}, Json{{"a", 1}, {"b", 1}}};
        // Both records use the names a, b and k, and only the parent of k changes. Comparing names
        // without their nesting would miss the path b/k.
        QTest::newRow("the same keys under another parent")
            << QList<Json>{Json{{"a", {{"k", 1}}}, {"b", 1}}, Json{{"a", 1}, {"b", {{"k", 1}}}}};
        // U+FEFF first makes another key, read from the text as it is or through its escapes.
        QTest::newRow("a key and the same key after U+FEFF")
            << QList<Json>{Json{{"a", {{"k", 1}}}, {"\xEF\xBB\xBF" "a", {{"k", 1}}}}};
        // The literal is split after the three bytes because a hex escape takes every hex digit
        // that follows, and the a would become part of it.
        QTest::newRow("a key with an escape and the same key after U+FEFF")
            << QList<Json>{Json{{"a\"", 1}, {"\xEF\xBB\xBF" "a\"", 2}}};
    }

    void rawColumnsOfChangingShapes()
    {
        QFETCH(QList<Json>, properties);
        const AssetHistory history = historyWith(properties);
        QStringList expected;
        // Lists the paths the slow, plain way: each key gives a column, and a key holding an
        // object gives one for each key inside it as well. The lambda receives itself as an
        // argument because it can't name itself.
        const auto walk = [&](const auto& self, const Json& object, QStringList path) -> void {
            for (auto it = object.begin(); it != object.end(); ++it) {
                QStringList keys = path;
                keys.append(jsonQString(it.key()));
                expected.append(historyDataRawColumnId(keys));
                if (it->is_object())
                    self(self, *it, keys);
            }
        };
        for (const AssetHistoryRecord& record : history.records())
            walk(walk, record.properties(), {});
        expected.removeDuplicates();
        expected.sort();
        QStringList ids;
        for (const HistoryDataColumn& column : historyDataColumns(history).mid(historyDataBuiltInColumns().size())) {
            ids.append(column.id);
            // A kept column id names its column again.
            QCOMPARE(historyDataColumnFromId(column.id), std::optional<HistoryDataColumn>(column));
        }
        // Removing duplicates must not change the count, which shows that each column came out
        // once. Both lists are then sorted, so this test checks which columns exist and not their
        // order.
        const qsizetype count = ids.size();
        ids.removeDuplicates();
        QCOMPARE(ids.size(), count);
        ids.sort();
        QCOMPARE(ids, expected);
    }

    void sorting_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QList<int>>("minutes");
        // Speeds 50, none, 30, 50; raw texts 9, 10, abc; ignition true, false, none.
        QTest::newRow("speed ascending") << "speed" << false << QList<int>{2, 0, 3, 1};
        QTest::newRow("speed descending") << "speed" << true << QList<int>{0, 3, 2, 1};
        // The texts 9 and 10 compare as numbers, so 9 comes first, where a text comparison would
        // put 10 first. Numbers go ahead of abc, and the record without a value goes last.
        QTest::newRow("raw texts as numbers") << historyDataRawColumnId({QStringLiteral("value")}) << false
                                              << QList<int>{1, 2, 0, 3};
        QTest::newRow("ignition") << "ignition" << false << QList<int>{1, 0, 2, 3};
    }

    void sorting()
    {
        QFETCH(QString, column);
        QFETCH(bool, descending);
        QFETCH(QList<int>, minutes);
        const AssetHistory history = historyWith({Json{{"speed", 50}, {"value", "abc"}, {"ignition_input_status", true}},
                                                  Json{{"value", "9"}, {"ignition_input_status", false}},
                                                  Json{{"speed", 30}, {"value", "10"}},
                                                  Json{{"speed", 50}}});
        QCOMPARE(minutesOf(historyDataSortedRecords(history.records(), *historyDataColumnFromId(column), descending)),
                 minutes);
    }

    // However the keys are sorted, the order is the stable sort of the keys as compared one by
    // one: gaps last in both directions, equal keys in record order.
    void sortOrderIsTheStableSortOfTheKeys_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QList<Json>>("values"); // of the column's property; null: absent
        const QString raw = historyDataRawColumnId({QStringLiteral("v")});
        const QString device = QStringLiteral("deviceTime");
        const QList<Json> numbers{3, nullptr, -1, 3, "2.5", 1e2, Json::parse("-0"), 0, 18446744073709551615ull,
                                  -12.75, " 7 ", 1.5e-3};
        const QList<Json> mixed{true, 1, false, nullptr, 0, true, 1.0, "x y"};
        const QList<Json> flagsAndNumbers{true, 1, false, nullptr, 0, true, 1.0};
        // A double counts microseconds since 1970 in steps of 32 by the year 9000, so a sort that
        // passed these times through doubles would see the first two as equal. The 1900 time adds
        // a value below zero.
        const QList<Json> times{"9000-01-01T00:00:00.000001Z", "9000-01-01T00:00:00.000002Z",
                                "9000-01-01T00:00:00.000001Z", nullptr, "2024-05-01T10:00:00Z", "1900-01-01T00:00:00Z"};
        QTest::newRow("numbers with gaps") << raw << numbers;
        QTest::newRow("numbers and flags") << raw << flagsAndNumbers;
        QTest::newRow("with a text") << raw << mixed;
        QTest::newRow("device times a microsecond apart") << device << times;
        // Enough records to sort in runs side by side: equal texts must keep their order across runs.
        QList<Json> manyTexts;
        // Every seventh record is a gap, some of the others are numbers from 0 to 2, and the rest
        // share eleven texts. Almost every key therefore has many equals whose record order must
        // survive.
        for (int i = 0; i < 10000; ++i)
            manyTexts.append(i % 7 == 0 ? Json(nullptr) : i % 5 == 0 ? Json(i % 3) : Json("t" + std::to_string(i * 37 % 11)));
        QTest::newRow("many texts with ties") << raw << manyTexts;
    }

    void sortOrderIsTheStableSortOfTheKeys()
    {
        QFETCH(QString, column);
        QFETCH(QList<Json>, values);
        // The deviceTime column reads the property record_time_device, while the raw column reads
        // v, so the values must be stored under the matching name.
        const char* name = column == u"deviceTime" ? "record_time_device" : "v";
        QList<Json> properties;
        for (const Json& value : values)
            properties.append(value.is_null() ? Json::object() : Json{{name, value}});
        const AssetHistory history = historyWith(properties);
        const HistoryDataColumn sortedBy = *historyDataColumnFromId(column);
        for (const bool descending : {false, true})
            QCOMPARE(historyDataSortedOrder(history.records(), sortedBy, descending),
                     stableSortOfKeys(history.records(), sortedBy, descending));
    }

    // Every column of a varied history orders as the stable sort of historyDataSortValue() keys
    // compared one by one: texts beyond the first plane against U+E000 to U+FFFF, both zeros,
    // tiny and negative coordinates, mixed kinds and many ties.
    void everyColumnSortsAsTheStableSortOfItsKeys()
    {
        // U+1F600 is stored in UTF-16 as a pair beginning with D83D, which is below E000, though
        // its code point is higher. Comparing UTF-16 units and comparing UTF-8 bytes therefore
        // order these texts differently.
        const QList<Json> texts{"a", "ab", "a\u00e9", "\uE000x", "\U0001F600", "\U0001F600a", "", " 7 ", "-3",
                                "<b>x</b>", "Z", "z", "9", "10"};
        // The first and sixth places are the same, so located records can tie as well.
        const QList<std::pair<double, double>> places{{-27.5, 153.02}, {9.5, 150.0},    {10.1, 150.0},
                                                      {1e-7, -0.5},    {-0.000123, 2},  {-27.5, 153.02},
                                                      {0, 0},          {89.999999, -180}, {-27.50001, 153}};
        QList<Json> features;
        quint32 seed = 7;
        const auto next = [&seed](quint32 range) {
            // The fixed seed repeats the same history on each run of a build, so a failure can be
            // reproduced. Unsigned arithmetic wraps as intended, and the shift drops the low bits,
            // which repeat soonest in this kind of generator.
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) % range;
        };
        for (int i = 0; i < 3000; ++i) {
            Json properties = Json::object();
            // About a fifth of the records get no speed. The rest mix -0.0, 0 and quarters up to
            // 9.75; both zeros are equal as numbers but differ in their bits, so they must tie and
            // keep record order.
            if (next(5) != 0)
                properties["speed"] = next(3) == 0 ? Json(-0.0) : next(2) == 0 ? Json(0) : Json(double(next(40)) / 4);
            if (next(3) != 0)
                properties["event_reason"] = std::to_string(next(12));
            if (next(2) == 0)
                properties["address"] = texts[next(quint32(texts.size()))];
            if (next(4) != 0)
                properties["id"] = next(2) == 0 ? Json(std::to_string(next(50))) : texts[next(quint32(texts.size()))];
            if (next(3) != 0)
                properties["record_time_device"] = replay_fixture::iso(t0 + HistoryTimeUs(next(20)) * second + next(3));
            if (next(3) != 0)
                properties["ignition_input_status"] = next(2) == 0;
            if (next(3) != 0)
                properties["movement_trip_status"] = next(4) == 0 ? Json("yes") : Json(next(2) == 0);
            switch (next(5)) {
            case 0:
                properties["v"] = double(next(9)) - 4;
                break;
            case 1:
                properties["v"] = texts[next(quint32(texts.size()))];
                break;
            case 2:
                properties["v"] = next(2) == 0;
                break;
            case 3:
                properties["v"] = Json{{"k", next(3)}};
                break;
            default:
                break;
            }
            // The object n is always there, but deep is null about a quarter of the time, which
            // gives gaps under a path that exists.
            properties["n"] = {{"deep", next(4) == 0 ? Json(nullptr) : Json(double(next(7)))}};
            const bool located = next(6) != 0;
            features.append(replay_fixture::feature(t0 + i * second, located ? std::optional(places[next(quint32(places.size()))])
                                                                         : std::nullopt,
                                                    properties));
        }
        const AssetHistory history = replay_fixture::historyOf(features);
        QStringList ids;
        for (const HistoryDataColumn& column : historyDataBuiltInColumns())
            ids.append(column.id);
        ids << historyDataRawColumnId({QStringLiteral("v")}) << historyDataRawColumnId({QStringLiteral("n"), QStringLiteral("deep")})
            << historyDataRawColumnId({QStringLiteral("address")});
        for (const QString& id : std::as_const(ids)) {
            const HistoryDataColumn column = *historyDataColumnFromId(id);
            for (const bool descending : {false, true}) {
                // The message names the column and direction, which a bare comparison of two lists
                // of 3000 positions would not show.
                QVERIFY2(historyDataSortedOrder(history.records(), column, descending)
                             == stableSortOfKeys(history.records(), column, descending),
                         qPrintable(id + (descending ? QStringLiteral(" descending") : QStringLiteral(" ascending"))));
            }
        }
    }

    void coordinatesSortAsText()
    {
        QList<Json> features{replay_fixture::feature(t0, std::pair{9.5, 150.0}),
                             replay_fixture::feature(t0 + minute, std::pair{10.1, 150.0})};
        const AssetHistory history = replay_fixture::historyOf(features);
        const HistoryDataColumn coordinates = *historyDataColumnFromId(QStringLiteral("coordinates"));
        // The key is the text as shown, so 10.1 sorts before 9.5 because the character 1 comes
        // before 9. The extra parentheses around the expected list below keep the macro from
        // splitting it at its comma.
        QCOMPARE(historyDataSortValue(coordinates, history.records().first()).text, QStringLiteral("9.5,150.0"));
        QCOMPARE(minutesOf(historyDataSortedRecords(history.records(), coordinates, false)), (QList<int>{1, 0}));
    }

    void sortableRule_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("kind");
        QTest::newRow("null") << QByteArray("null") << int(HistoryDataSortValue::Kind::none);
        QTest::newRow("number") << QByteArray("1.5") << int(HistoryDataSortValue::Kind::number);
        // Spaces around a number are ignored, but the whole text must be a number: 12 km stays
        // text.
        QTest::newRow("numeric text") << QByteArray("\" -12.5 \"") << int(HistoryDataSortValue::Kind::number);
        QTest::newRow("text") << QByteArray("\"12 km\"") << int(HistoryDataSortValue::Kind::text);
        QTest::newRow("flag") << QByteArray("false") << int(HistoryDataSortValue::Kind::flag);
        QTest::newRow("list") << QByteArray("[1,2]") << int(HistoryDataSortValue::Kind::text);
    }

    void sortableRule()
    {
        QFETCH(QByteArray, json);
        // The kind travels as an int, a type Qt Test can already store and print, so the enum
        // needs no registration.
        QFETCH(int, kind);
        const Json value = Json::parse(json.toStdString());
        QCOMPARE(int(history_data_columns::sortable(&value).kind), kind);
    }
};

} // namespace vantorel::testing

int main(int argc, char** argv)
{
    // The application object is created before any suite runs and outlives them all.
    QCoreApplication app(argc, argv);
    vantorel::testing::HistoryGraphWindowControllerTest windows;
    vantorel::testing::HistoryGraphIntervalTest interval;
    vantorel::testing::HistoryDataColumnsTest columns;
    // qExec() returns 0 only when nothing failed. Joining the results with |= lets each suite run
    // whatever happened before it, and keeps the exit status non-zero after any failure.
    int status = QTest::qExec(&windows, argc, argv);
    status |= QTest::qExec(&interval, argc, argv);
    status |= QTest::qExec(&columns, argc, argv);
    status |= vantorel::testing::runHistoryChartSeriesTests(argc, argv);
    status |= vantorel::testing::runHistoryDataListTests(argc, argv);
    status |= vantorel::testing::runHistoryUsageGraphTests(argc, argv);
    status |= vantorel::testing::runHistoryGraphScreenTests(argc, argv);
    return status;
}

#include "tst_history_graph.moc"
