/*
 * Checks the functions that turn history data into map marks, refuel cards and speeding text,
 * using values built in memory with no screen or simulator. All tests but refuelMarks() are
 * table-driven: a _data slot adds rows, and the slot of the same name runs once for each. Missing
 * values travel through the tables as −1, an empty string or a false flag, and the test turns them
 * into empty optionals before the call. Refuel times are written by writtenAt(), which keeps the
 * expected text free of zones and date formats.
 */
#include "live_map/history/history_map_marks.h"
#include "live_map/history_data/history_speeding.h"

#include <QTest>
#include <QTimeZone>

namespace vantorel {

namespace {

/// Five records, the second without a position: each located one 0.01° east of the one before.
QList<AssetHistoryRecord> fiveRecords()
{
    QList<AssetHistoryRecord> records;
    for (int i = 0; i < 5; ++i) {
        AssetHistoryRecord r;
        // Records lie one minute apart in microseconds, so record 4 is at 240,000,000.
        r.time = HistoryTimeUs(i) * 60'000'000;
        // Record 1 keeps its latitude and longitude unset, which makes it the unlocated one in the
        // rows below. For the others the longitude gives the index away: 153.03 is record 3.
        if (i != 1) {
            r.latitude = -27.5;
            r.longitude = 153.0 + 0.01 * i;
        }
        records.append(r);
    }
    return records;
}

/// Each mark as "kind@longitude", in order.
QStringList described(const QList<HistoryMapMark>& marks)
{
    QStringList out;
    for (const HistoryMapMark& m : marks) {
        // Any kind other than the first three reads as "refuel", so this is meant for route marks,
        // where such a word would fail the comparison.
        const char* kind = m.kind == HistoryMapMark::Kind::First ? "first"
            : m.kind == HistoryMapMark::Kind::Last               ? "last"
            : m.kind == HistoryMapMark::Kind::Selected           ? "selected"
                                                                 : "refuel";
        out.append(QString::fromLatin1(kind) + u'@' + QString::number(m.at.longitude, 'f', 2));
    }
    return out;
}

// Writes the raw microseconds, so an expected text shows exactly which time the code under test
// handed to its formatter.
QString writtenAt(HistoryTimeUs time)
{
    return QStringLiteral("t") + QString::number(time);
}

// Builds a refuel whose litres need rounding: 252.456 is shown as 252.46 and 239.956 as 239.96.
// `placed` decides whether it has a record, and so a position; that record carries the refuel's
// end time.
HistoryRefuelEvent refuelAt(qsizetype startIndex, HistoryTimeUs start, HistoryTimeUs end, bool placed)
{
    HistoryRefuelEvent refuel;
    refuel.startIndex = startIndex;
    refuel.start = start;
    refuel.end = end;
    refuel.litresBefore = 12.5;
    refuel.litresAfter = 252.456;
    refuel.litresAdded = 239.956;
    if (placed) {
        AssetHistoryRecord r;
        r.time = end;
        r.latitude = -27.4;
        r.longitude = 153.2;
        refuel.record = r;
    }
    return refuel;
}

} // namespace

class HistoryMapMarksTest : public QObject
{
    Q_OBJECT

private slots:
    // The first and last location and the selected position over fiveRecords(): `shown` are the
    // records in the selected trip that match the filters.
    void routeMarks_data()
    {
        // `selected` and `replayPosition` are indexes into fiveRecords(), not into `shown`, and −1
        // means none.
        QTest::addColumn<QList<qsizetype>>("shown");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("replayPosition");
        QTest::addColumn<bool>("speedingOnly");
        QTest::addColumn<QStringList>("marks");
        const QList<qsizetype> all{0, 1, 2, 3, 4};
        QTest::newRow("no selection: both ends") << all << -1 << -1 << false
                                                 << QStringList{"first@153.00", "last@153.04"};
        // Record 1 has no position, which leaves only record 2. A lone location gets the first
        // mark and no last mark on the same spot.
        QTest::newRow("one located record: the first only") << QList<qsizetype>{1, 2} << -1 << -1 << false
                                                            << QStringList{"first@153.02"};
        QTest::newRow("an unlocated first record is passed over") << QList<qsizetype>{1, 3, 4} << -1 << -1 << false
                                                                  << QStringList{"first@153.03", "last@153.04"};
        QTest::newRow("nothing shown, nothing marked") << QList<qsizetype>{} << 2 << 2 << false << QStringList{};
        // The selection has no position, and its fallback, record 0, is not among those shown, so
        // there is no pin either.
        QTest::newRow("only the unlocated record shown") << QList<qsizetype>{1} << 1 << 0 << false << QStringList{};
        QTest::newRow("a located selection is pinned")
            << all << 3 << 0 << false << QStringList{"first@153.00", "last@153.04", "selected@153.03"};
        // Record 1 cannot be placed, so the pin falls back to the replay's record 0 at 153.00.
        QTest::newRow("an unlocated selection pins the replay's position")
            << all << 1 << 0 << false << QStringList{"first@153.00", "last@153.04", "selected@153.00"};
        // The fallback obeys the filters too: record 0 is not shown, so it is not pinned. The ends
        // come from records 2 and 3, as record 1 is unlocated.
        QTest::newRow("the replay's position filtered out: no pin")
            << QList<qsizetype>{1, 2, 3} << 1 << 0 << false << QStringList{"first@153.02", "last@153.03"};
        // Record 3 has a position, but being located is not enough: a selection must also be among
        // the records shown.
        QTest::newRow("a selection the filters leave out: no pin")
            << QList<qsizetype>{0, 2} << 3 << 3 << false << QStringList{"first@153.00", "last@153.02"};
        // The replay's position only stands in for a selection and is not pinned by itself.
        QTest::newRow("no selection, a replay position: no pin") << all << -1 << 2 << false
                                                                 << QStringList{"first@153.00", "last@153.04"};
        QTest::newRow("an unlocated selection without a replay position") << all << 1 << -1 << false
                                                                          << QStringList{"first@153.00", "last@153.04"};
        QTest::newRow("speeding only: nothing") << all << 3 << 3 << true << QStringList{};
    }

    void routeMarks()
    {
        QFETCH(QList<qsizetype>, shown);
        QFETCH(int, selected);
        QFETCH(int, replayPosition);
        QFETCH(bool, speedingOnly);
        QFETCH(QStringList, marks);
        // Turns the table's −1 into an empty optional and any other number into an index.
        const auto given = [](int i) { return i < 0 ? std::nullopt : std::optional<qsizetype>(i); };
        const QList<HistoryMapMark> made =
            historyRouteMarks(fiveRecords(), shown, given(selected), given(replayPosition), speedingOnly);
        QCOMPARE(described(made), marks);
        for (const HistoryMapMark& m : made) {
            switch (m.kind) {
            case HistoryMapMark::Kind::First:
                QCOMPARE(m.toolTip, QStringLiteral("First location"));
                break;
            case HistoryMapMark::Kind::Last:
                QCOMPARE(m.toolTip, QStringLiteral("Last location"));
                break;
            // The comparison above has already fixed the kinds, so only the selected mark gets
            // here. Its key is the same whichever record it stands on.
            default:
                QCOMPARE(m.key, QStringLiteral("history-selected-position"));
                QVERIFY(m.toolTip.isEmpty());
            }
        }
    }

    // The report's place is pinned with its label as the tooltip; nothing without a place.
    void reportMark_data()
    {
        QTest::addColumn<bool>("placed");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("no place") << false << u"Depot"_qs << QString();
        // The label reaches the tooltip unchanged, markup characters included.
        QTest::newRow("a labelled place") << true << u"Depot <b>North</b>"_qs << u"Depot <b>North</b>"_qs;
        // A missing label does not suppress the mark; it only leaves the tooltip empty.
        QTest::newRow("a place without a label") << true << QString() << QString();
    }

    void reportMark()
    {
        QFETCH(bool, placed);
        QFETCH(QString, label);
        QFETCH(QString, toolTip);
        const std::optional<GeoPoint> place = placed ? std::optional<GeoPoint>(GeoPoint{-27.45, 153.02}) : std::nullopt;
        const std::optional<HistoryMapMark> mark = historyReportMark(place, label);
        QCOMPARE(mark.has_value(), placed);
        // Without a place there is no mark, and the checks below would dereference an empty
        // optional.
        if (!mark)
            return;
        QCOMPARE(mark->kind, HistoryMapMark::Kind::Report);
        QCOMPARE(mark->key, u"history-report-position"_qs);
        QCOMPARE(mark->at.latitude, -27.45);
        QCOMPARE(mark->at.longitude, 153.02);
        QCOMPARE(mark->toolTip, toolTip);
    }

    // Covers a refuel with a position, one without, and the id that both the mark's key and
    // historyRefuelId() use.
    void refuelMarks()
    {
        // Times in microseconds; the id rounds each down to whole milliseconds.
        const QList<HistoryRefuelEvent> visible{refuelAt(7, 1'000'999, 5'000'000'500, true),
                                                refuelAt(9, -1'500, 6'000'000'000, false)};
        const QList<HistoryMapMark> marks = historyRefuelMarks(visible, false, writtenAt);
        QCOMPARE(marks.size(), 1); // the second has no record to place it
        // The key joins start index, start and end: 1,000,999 µs becomes 1000 ms and 5,000,000,500
        // µs becomes 5,000,000 ms.
        QCOMPARE(marks.first().key, QStringLiteral("history-refuel-7-1000-5000000"));
        QCOMPARE(marks.first().at, (GeoPoint{-27.4, 153.2}));
        // The tooltip gets the end time in full microseconds; only the id is cut to milliseconds.
        QCOMPARE(marks.first().toolTip, QStringLiteral("Refuel: +239.96 L at t5000000500"));
        QCOMPARE(marks.first().accessibleName, QStringLiteral("Show refuel, 239.96 litres added"));
        // −1,500 µs is −1.5 ms and rounds down to −2, where cutting towards zero would give −1.
        // The second of the two hyphens is the minus sign. An id exists even for a refuel that
        // cannot be placed.
        QCOMPARE(historyRefuelId(visible.at(1)), QStringLiteral("9--2-6000000"));
        // With speeding only, even the refuel that has a position gets no mark.
        QVERIFY(historyRefuelMarks(visible, true, writtenAt).isEmpty());
    }

    // A peak marker per stretch with a peak: its speed as a plain decimal, the band after it.
    void speedingPeakMarks_data()
    {
        QTest::addColumn<double>("speed");
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<QString>("accessibleName");
        // A whole speed keeps one decimal, while 92.25 in the next row keeps both of its own. The
        // band appears in the tooltip but not in the accessible name.
        QTest::newRow("a whole speed") << 87.0 << "" << "Peak 87.0 km/h" << "Show speeding event, peak 87.0 kilometres per hour";
        QTest::newRow("a fraction and a band") << 92.25 << "Severe" << "Peak 92.25 km/h · Severe"
                                               << "Show speeding event, peak 92.25 kilometres per hour";
        // A peak with a place but no speed still gets its mark, with a dash in the tooltip and the
        // word "unknown" in the accessible name.
        QTest::newRow("no speed") << -1.0 << "" << "Peak — km/h" << "Show speeding event, peak unknown kilometres per hour";
    }

    void speedingPeakMarks()
    {
        QFETCH(double, speed);
        QFETCH(QString, band);
        QFETCH(QString, toolTip);
        QFETCH(QString, accessibleName);
        HistorySpeedingStretch withPeak;
        withPeak.key = QStringLiteral("0:1:[x]");
        withPeak.peak = GeoPoint{-27.4, 153.1};
        withPeak.colour = QColor(0xDC, 0x35, 0x45);
        if (speed >= 0)
            withPeak.peakSpeed = speed;
        if (!band.isEmpty())
            withPeak.band = band;
        // Differs from the other stretch only in having no peak. It goes first in the list, so the
        // single mark must come from the second stretch.
        HistorySpeedingStretch withoutPeak = withPeak;
        withoutPeak.peak.reset();
        const QList<HistoryMapMark> marks = historySpeedingPeakMarks({withoutPeak, withPeak});
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks.first().key, QStringLiteral("history-speeding-peak-0:1:[x]"));
        QCOMPARE(marks.first().at, *withPeak.peak);
        QCOMPARE(marks.first().colour, withPeak.colour);
        QCOMPARE(marks.first().toolTip, toolTip);
        QCOMPARE(marks.first().accessibleName, accessibleName);
    }

    // The refuel card shows only for a selected refuel among the visible ones.
    void refuelCard_data()
    {
        // `selected` is an index into the four events built in the test, of which only the first
        // two are visible.
        QTest::addColumn<int>("selected");
        QTest::addColumn<bool>("speedingOnly");
        QTest::addColumn<bool>("shown");
        QTest::newRow("a visible refuel") << 0 << false << true;
        // This refuel has no record, so it could not be marked on the map, yet its card still
        // shows.
        QTest::newRow("the second visible refuel") << 1 << false << true;
        QTest::newRow("a refuel outside the window") << 2 << false << false;
        // Event 3 has the same start and end as the visible event 0, but start index 5 instead of
        // 1. Times alone therefore do not identify a refuel.
        QTest::newRow("the same times, another start index") << 3 << false << false;
        QTest::newRow("nothing selected") << -1 << false << false;
        QTest::newRow("speeding only") << 0 << true << false;
    }

    void refuelCard()
    {
        QFETCH(int, selected);
        QFETCH(bool, speedingOnly);
        QFETCH(bool, shown);
        const QList<HistoryRefuelEvent> events{refuelAt(1, 1'000'000, 2'000'000, true),
                                               refuelAt(2, 3'000'000, 4'000'000, false),
                                               refuelAt(3, 9'000'000, 9'500'000, true),
                                               refuelAt(5, 1'000'000, 2'000'000, true)};
        const QList<HistoryRefuelEvent> visible{events.at(0), events.at(1)};
        const std::optional<HistoryRefuelEvent> chosen =
            selected < 0 ? std::nullopt : std::optional(events.at(selected));
        const std::optional<HistoryRefuelCard> card = historyRefuelCard(chosen, visible, speedingOnly, writtenAt);
        QCOMPARE(card.has_value(), shown);
        if (shown)
            QCOMPARE(*card, (HistoryRefuelCard{writtenAt(chosen->end), QStringLiteral("12.50 L → 252.46 L"),
                                               QStringLiteral("+239.96 L added")}));
    }

    // A speeding report counts for the limit in effect when its "limit_kmh", read as a decimal
    // number, equals it.
    void speedingForLimit_data()
    {
        // A limit of −1 means that none is in effect.
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<double>("limit");
        QTest::addColumn<bool>("matches");
        QTest::newRow("80 for 80.0") << QByteArray(R"({"limit_kmh":80})") << 80.0 << true;
        QTest::newRow("80.0 for 80") << QByteArray(R"({"limit_kmh":80.0})") << 80.0 << true;
        // A number held as text counts as well, and blanks around it are ignored.
        QTest::newRow("text 80") << QByteArray(R"({"limit_kmh":"80"})") << 80.0 << true;
        QTest::newRow("text 80.0 with blanks") << QByteArray(R"({"limit_kmh":" 80.0 "})") << 80.0 << true;
        QTest::newRow("another limit") << QByteArray(R"({"limit_kmh":100})") << 80.0 << false;
        QTest::newRow("a fraction off") << QByteArray(R"({"limit_kmh":80.5})") << 80.0 << false;
        // With a limit in effect, a report whose own limit is missing, null or not a number does
        // not match.
        QTest::newRow("missing") << QByteArray(R"({})") << 80.0 << false;
        QTest::newRow("null") << QByteArray(R"({"limit_kmh":null})") << 80.0 << false;
        QTest::newRow("a word") << QByteArray(R"({"limit_kmh":"fast"})") << 80.0 << false;
        QTest::newRow("no limit in effect: any report") << QByteArray(R"({"limit_kmh":100})") << -1.0 << true;
    }

    void speedingForLimit()
    {
        QFETCH(QByteArray, section);
        QFETCH(double, limit);
        QFETCH(bool, matches);
        QCOMPARE(history_speeding::forLimit(Json::parse(section.toStdString()),
                                            limit < 0 ? std::nullopt : std::optional(limit)),
                 matches);
    }

    void durationText_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");
        // Below a minute only seconds are written, and below an hour minutes and seconds.
        QTest::newRow("59") << QByteArray("59") << "59s";
        QTest::newRow("60") << QByteArray("60") << "1m 0s";
        QTest::newRow("3599") << QByteArray("3599") << "59m 59s";
        QTest::newRow("3600") << QByteArray("3600") << "1h 0m";
        // 3725 s is 1 h 2 min 5 s; from one hour upwards the seconds are dropped.
        QTest::newRow("3725") << QByteArray("3725") << "1h 2m";
        // Rounding comes before the split into units: 59.6 becomes 60 and so reads "1m 0s", not
        // "60s".
        QTest::newRow("59.6 rounds") << QByteArray("59.6") << "1m 0s";
        QTest::newRow("text") << QByteArray(R"("125")") << "2m 5s";
        // A negative number, a word and null all give the dash instead of a duration.
        QTest::newRow("-1") << QByteArray("-1") << "—";
        QTest::newRow("a word") << QByteArray(R"("long")") << "—";
        QTest::newRow("null") << QByteArray("null") << "—";
    }

    void durationText()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        const Json parsed = Json::parse(value.toStdString());
        QCOMPARE(history_speeding::durationText(&parsed), text);
    }

    // The details card's lines, each only with its value.
    void speedingDetailLines_data()
    {
        QTest::addColumn<bool>("full");
        QTest::addColumn<QStringList>("lines");
        // The lines come in this fixed order. The end is 10:00:05 plus 125 s, which is 10:02:10,
        // and the same 125 s reads "2m 5s". A whole peak speed has no decimal here, unlike in the
        // peak marks.
        QTest::newRow("every value") << true
                                     << QStringList{"01/05/2024 10:00:05", "To 01/05/2024 10:02:10", "Peak 87 km/h",
                                                    "7.5 km/h over the limit", "Band: Moderate",
                                                    "Duration: 2m 5s", "Distance: 2.4 km", "Ann Lee · Tag"};
        QTest::newRow("nothing but the key") << false << QStringList{};
    }

    void speedingDetailLines()
    {
        QFETCH(bool, full);
        QFETCH(QStringList, lines);
        const QTimeZone brisbane("Australia/Brisbane");
        HistorySpeedingStretch stretch;
        stretch.key = QStringLiteral("0:0:[]");
        // An empty object rather than a null value, so the duration and distance are simply
        // absent.
        stretch.stretch = Json::object();
        if (full) {
            const QDateTime start(QDate(2024, 5, 1), QTime(10, 0, 5), brisbane);
            stretch.start = historyTime(start);
            stretch.end = historyTime(start.addSecs(125));
            stretch.peakSpeed = 87;
            stretch.peakOver = 7.5;
            stretch.band = QStringLiteral("Moderate");
            stretch.stretch = Json{{"duration_s", 125}, {"distance_km", 2.4}};
            stretch.driver = QStringLiteral("Ann Lee");
            stretch.driverSource = QStringLiteral("Tag");
        }
        QCOMPARE(history_speeding::detailLines(stretch, brisbane), lines);
        // A driver without a source stands alone; a null duration or distance is left out.
        stretch.driverSource.reset();
        stretch.driver = QStringLiteral("Bo");
        stretch.stretch = Json{{"duration_s", nullptr}, {"distance_km", "0.8"}};
        // The first five lines, from the start to the band, come from fields left as they were.
        // The null duration drops out, the distance given as text is still read, and the driver
        // stands without a source. For the empty stretch, mid(0, 0) adds nothing.
        const QStringList expected = lines.mid(0, full ? 5 : 0) + QStringList{"Distance: 0.8 km", "Bo"};
        QCOMPARE(history_speeding::detailLines(stretch, brisbane), expected);
    }
};

// The class is defined in this source file alone, so it is handed out as a QObject that the caller
// owns. Qt Test finds the slots through the meta-object, which the .moc include below supplies.
std::unique_ptr<QObject> makeHistoryMapMarksTest()
{
    return std::make_unique<HistoryMapMarksTest>();
}

} // namespace vantorel

#include "test_history_map_marks.moc"
