/*
 * Checks the list of CAN records in a history and the helpers that turn decoded JSON into
 * searchable text. Two fixed records, one decoded and one with unreadable text, are put into
 * histories built from a layout string, and the results are read back through the model's roles.
 * Search works in two ways: setHistory makes the records searchable at once, while
 * setHistoryAwaitingSearch shows them but holds a search back until setSearchTexts delivers the
 * texts of that same history.
 */
#include "history_trips_tests.h"

#include "live_map/history/history_can_logs_panel.h"

#include <QTest>

namespace vantorel {

using namespace trips_fixture;

namespace {

// Ten hours ahead of UTC with no daylight saving, so the expected local times do not depend on the
// season.
const QTimeZone brisbaneLogsPanel("Australia/Brisbane");

/// Records a minute apart as `layout` gives them, and these CAN records by id.
AssetHistory withCan(const QString& layout, const Json& can)
{
    return AssetHistory::fromJson(Json{
        {"data",
         {{"device_records_geojson", {{"type", "FeatureCollection"}, {"features", records(layout)}}},
          {"canbus_records", can}}}});
}

// Collects the odd cases in one record: a description with blanks around it, a number with a unit,
// a blank value marked as a fault, and a field that is a bare number and not an object.
const Json fuel{{"id", "c1"},
                {"record_time", at(2.5)},
                {"can_data_decoded",
                 {{"description", " Engine and fuel "},
                  {"fields",
                   {{"Fuel Level", {{"value", 41.5}, {"measure", "%"}}},
                    {"Coolant", {{"value", "  "}, {"measure", "°C"}, {"is_fault", true}}},
                    {"Odd", 7}}}}}};
// The decoded text is not JSON, so the record has no fields, but its raw text can still be
// searched.
const Json bare{{"id", "c2"}, {"record_time", at(4)}, {"can_data_decoded", "{not json"}, {"raw", "0xBEEF"}};

// Goes through rowCount() and data() as a view would, so it sees just the rows the search has
// left.
QStringList subtitles(const HistoryCanLogsPanelState& panel)
{
    QStringList out;
    for (int row = 0; row < panel.rowCount(); ++row)
        out.append(panel.data(panel.index(row), HistoryCanLogsPanelState::SubtitleRole).toString());
    return out;
}

} // namespace

class HistoryCanLogsPanelTest : public QObject
{
    Q_OBJECT

private slots:
    void searchText_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");

        // Keys come out sorted whatever their order in the input, text loses its quotes, and null
        // is written as a word.
        QTest::newRow("map and list") << QByteArray("{\"b\":[1,\"x\",null],\"a\":{\"c\":true}}")
                                      << "{a: {c: true}, b: [1, x, null]}";
        // A fraction that happens to be whole stays apart from an integer: 12.0 keeps its point,
        // and 12 gains none.
        QTest::newRow("whole fraction keeps its point") << QByteArray("{\"v\":12.0,\"w\":12}") << "{v: 12.0, w: 12}";
        // Numbers take the shortest form that reads back as the same value, and the exponent has
        // at least two digits, so 1e-7 becomes 1e-07.
        QTest::newRow("shortest exact") << QByteArray("[0.1,1e-7,-3]") << "[0.1, 1e-07, -3]";
        QTest::newRow("empty") << QByteArray("{\"m\":{},\"l\":[]}") << "{l: [], m: {}}";
    }

    void searchText()
    {
        QFETCH(QByteArray, value);
        QTEST(history_panels::searchText(Json::parse(value.toStdString())), "text");
    }

    // Only an object counts, given directly or as JSON text. Broken text, a list and a plain
    // number all give an empty object, so callers can look up keys without checking first.
    void decodedMap_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("map");

        QTest::newRow("object") << QByteArray("{\"a\":1}") << QByteArray("{\"a\":1}");
        QTest::newRow("object as text") << QByteArray("\"{\\\"a\\\":2}\"") << QByteArray("{\"a\":2}");
        QTest::newRow("text not JSON") << QByteArray("\"{a\"") << QByteArray("{}");
        QTest::newRow("list as text") << QByteArray("\"[1]\"") << QByteArray("{}");
        QTest::newRow("number") << QByteArray("3") << QByteArray("{}");
    }

    void decodedMap()
    {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, map);
        const Json read = Json::parse(value.toStdString());
        QCOMPARE(QByteArray::fromStdString(history_panels::decodedMap(&read).dump()), map);
    }

    void cardsAndSearch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("subtitles");
        QTest::addColumn<QString>("empty");

        QTest::newRow("everything") << "" << QStringList{"Engine and fuel", "0 decoded fields"} << "";
        // The blanks around the query are dropped and case is ignored; the match is in the raw
        // text, as this record has no fields.
        QTest::newRow("a value in capitals") << "  0XBEEF " << QStringList{"0 decoded fields"} << "";
        QTest::newRow("a field name") << "fuel level" << QStringList{"Engine and fuel"} << "";
        QTest::newRow("a whole number fraction") << "41.5" << QStringList{"Engine and fuel"} << "";
        QTest::newRow("nothing matches") << "brakes" << QStringList{} << "No CANBUS records match this search.";
    }

    void cardsAndSearch()
    {
        QFETCH(QString, query);
        HistoryCanLogsPanelState panel;
        panel.setZone(brisbaneLogsPanel);
        panel.setHistory(withCan(QStringLiteral("......"), Json{{"c1", fuel}, {"c2", bare}}));
        panel.setQuery(query);
        QTEST(subtitles(panel), "subtitles");
        QTEST(panel.emptyText(), "empty");
    }

    // The screen makes the search texts on the pool: the records show at once, a search says it
    // is being worked out until this history's texts are in (or, when they could not be made,
    // makes its own), and another history's texts reach nothing.
    void aSearchWaitsForTheTextsMadeElsewhere_data()
    {
        QTest::addColumn<bool>("made");
        QTest::newRow("the texts are made") << true;
        QTest::newRow("the texts could not be made") << false;
    }

    void aSearchWaitsForTheTextsMadeElsewhere()
    {
        QFETCH(bool, made);
        HistoryCanLogsPanelState panel;
        panel.setZone(brisbaneLogsPanel);
        const AssetHistory history = withCan(QStringLiteral("......"), Json{{"c1", fuel}, {"c2", bare}});
        panel.setHistoryAwaitingSearch(history);
        QCOMPARE(subtitles(panel), (QStringList{"Engine and fuel", "0 decoded fields"}));
        panel.setQuery(QStringLiteral("fuel level"));
        QCOMPARE(panel.rowCount(), 0);
        QCOMPARE(panel.emptyText(), QStringLiteral("Working out the search…"));
        // Its single text would not fit the two rows on show, so texts made for another history
        // must not end the wait.
        const AssetHistory other = withCan(QStringLiteral("......"), Json{{"c2", bare}});
        panel.setSearchTexts(other, history_panels::canSearchTexts(other));
        QCOMPARE(panel.rowCount(), 0);
        QCOMPARE(panel.emptyText(), QStringLiteral("Working out the search…"));

        // An empty list means that the texts could not be made. The panel then makes its own, so
        // both data rows expect the same result from here on.
        panel.setSearchTexts(history, made ? history_panels::canSearchTexts(history) : QStringList());
        QCOMPARE(subtitles(panel), QStringList{"Engine and fuel"});
        QCOMPARE(panel.emptyText(), QString());
        // Once the texts are in, a new query is answered at once and the waiting notice does not
        // return.
        panel.setQuery(QStringLiteral("brakes"));
        QCOMPARE(panel.emptyText(), QStringLiteral("No CANBUS records match this search."));
    }

    void fieldsAndNearest()
    {
        HistoryCanLogsPanelState panel;
        panel.setZone(brisbaneLogsPanel);
        QStringList selected;
        panel.setOnSelect([&](const AssetHistoryRecord& r) { selected.append(r.id.value_or("")); });
        panel.setHistory(withCan(QStringLiteral("......"), Json{{"c1", fuel}, {"c2", bare}}));
        const QModelIndex first = panel.index(0);
        // The base time is 10:00 UTC; 2.5 minutes later is 10:02:30, shown as 20:02:30 in
        // Brisbane.
        QCOMPARE(panel.data(first, HistoryCanLogsPanelState::TitleRole), QVariant("01/05/2024 20:02:30"));
        QVERIFY(!panel.data(first, HistoryCanLogsPanelState::ExpandedRole).toBool());
        panel.toggleExpanded(0);
        QVERIFY(panel.data(first, HistoryCanLogsPanelState::ExpandedRole).toBool());
        QStringList fields;
        // Joins name, text and the fault flag of each field into one string; the final "!" stands
        // for the flag.
        for (const QVariant& field : panel.data(first, HistoryCanLogsPanelState::FieldsRole).toList())
            fields.append(field.toMap().value("name").toString() + "=" + field.toMap().value("text").toString()
                          + (field.toMap().value("fault").toBool() ? "!" : ""));
        // Fields are sorted by name. The blank coolant value becomes "No reading" but keeps its
        // unit and its fault mark, and "Odd" has no unit, which leaves the space at its end.
        QCOMPARE(fields, (QStringList{"Coolant=No reading °C · Fault!", "Fuel Level=41.5 %", "Odd=No reading "}));
        QVERIFY(!panel.data(first, HistoryCanLogsPanelState::NoFieldsRole).toBool());
        QVERIFY(panel.data(panel.index(1), HistoryCanLogsPanelState::NoFieldsRole).toBool());
        // 2.5 minutes lies as near record 2 as record 3: the earlier one.
        panel.showNearest(0);
        panel.showNearest(1);
        // The second record was taken at minute 4, exactly the time of device record 4, so no
        // choice between neighbours is needed there.
        QCOMPARE(selected, (QStringList{"2", "4"}));
        // The card stays open through a search that keeps it.
        panel.setQuery(QStringLiteral("fuel"));
        QVERIFY(panel.data(panel.index(0), HistoryCanLogsPanelState::ExpandedRole).toBool());
    }

    void withoutRecords()
    {
        HistoryCanLogsPanelState panel;
        int selected = 0;
        panel.setOnSelect([&](const AssetHistoryRecord&) { ++selected; });
        // An empty layout gives a history without device records, so there is nothing to be
        // nearest to, and asking for it must not call the handler.
        panel.setHistory(withCan(QString(), Json{{"c2", bare}}));
        QVERIFY(!panel.data(panel.index(0), HistoryCanLogsPanelState::NearestRole).toBool());
        panel.showNearest(0);
        QCOMPARE(selected, 0);
        // The same panel takes a second history, which has to replace the row of the first. With
        // no query set, the empty text speaks of the range and not of a search.
        panel.setHistory(withCan(QStringLiteral(".."), Json::object()));
        QCOMPARE(panel.rowCount(), 0);
        QCOMPARE(panel.emptyText(), "No CANBUS records in this range.");
    }
};

std::unique_ptr<QObject> makeHistoryCanLogsPanelTest()
{
    return std::make_unique<HistoryCanLogsPanelTest>();
}

} // namespace vantorel

#include "test_history_can_logs_panel.moc"
