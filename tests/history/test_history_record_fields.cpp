/*
 * Checks how one history record becomes rows of label and value: the ordered summary, the
 * flattened tracker fields, and the text and fault mark of a CAN entry. Tests that need a record
 * build it by parsing a reply that holds one feature, pass it to a history_fields function and
 * look rows up by label. The test functions share no changing state, so their order does not
 * matter.
 */
#include "history_tests.h"

#include "live_map/history/history_record_fields.h"
#include "live_map/history_data/asset_history.h"

#include <QTest>

namespace vantorel {

using history_fixture::feature;
using history_fixture::reply;

namespace {

// A fixed offset of 36000 s has no daylight saving, so 03:07:09Z is shown as 13:07:09 whatever the
// date or the machine's own zone.
const QTimeZone brisbane(10 * 3600);

// Expects the parser to keep the feature, as first() must not be called on an empty list.
// Returning by value keeps the record usable after the temporary AssetHistory is gone. An empty
// `at` makes a record without a position.
AssetHistoryRecord record(std::optional<std::pair<double, double>> at, const Json& properties)
{
    return AssetHistory::fromJson(reply(Json::array({feature("2024-03-05T03:07:09Z", at, properties)})))
        .records()
        .first();
}

QString value(const HistoryFieldRows& rows, const QString& label)
{
    for (const auto& [l, v] : rows)
        if (l == label)
            return v;
    return QStringLiteral("<none>");
}

} // namespace

class HistoryRecordFieldsTest : public QObject
{
    Q_OBJECT

private slots:
    void theSummaryInItsOrder()
    {
        // The blank "address" and the text "90" are deliberate inputs: the first must give way to
        // "location_address", the second must still be read as a number.
        const AssetHistoryRecord r = record(std::pair{-27.468123456, 153.0212345},
                                            {{"id", "r1"},
                                             {"speed", 42.25},
                                             {"heading", "90"},
                                             {"ignition_input_status", true},
                                             {"address", "  "},
                                             {"location_address", " 1 Main St "},
                                             {"event_reason", "51"}});
        const HistoryFieldRows rows = history_fields::recordSummary(r, brisbane);
        QStringList labels;
        for (const auto& row : rows)
            labels.append(row.first);
        // Compares the complete list, so an added, missing or moved row fails here even when its
        // value is right.
        QCOMPARE(labels, (QStringList{"Recorded", "Device time", "Event", "Speed", "Ignition", "Movement trip",
                                      "Heading", "Coordinates", "Address", "Record ID"}));
        QCOMPARE(value(rows, "Recorded"), QStringLiteral("05/03/2024 13:07:09"));
        // 42.25 is exact in binary, so this pins the tie: it goes up to 42.3, where rounding half
        // to even would give 42.2.
        QCOMPARE(value(rows, "Speed"), QStringLiteral("42.3 km/h"));
        QCOMPARE(value(rows, "Ignition"), QStringLiteral("On"));
        QCOMPARE(value(rows, "Movement trip"), QStringLiteral("No"));
        QCOMPARE(value(rows, "Heading"), QStringLiteral("90°"));
        // Five decimals are kept: 153.0212345 becomes 153.02123.
        QCOMPARE(value(rows, "Coordinates"), QStringLiteral("-27.46812, 153.02123"));
        QCOMPARE(value(rows, "Address"), QStringLiteral("1 Main St"));
        QCOMPARE(value(rows, "Record ID"), QStringLiteral("r1"));
    }

    void aRecordWithoutPositionOrHeading()
    {
        const AssetHistoryRecord none = record(std::nullopt, {{"heading", "north"}});
        const HistoryFieldRows rows = history_fields::recordSummary(none, brisbane);
        QCOMPARE(value(rows, "Coordinates"), QStringLiteral("No valid position"));
        // A heading that is not a number leaves the row out, while a missing event or speed keeps
        // its row and shows a dash.
        QCOMPARE(value(rows, "Heading"), QStringLiteral("<none>"));
        QCOMPARE(value(rows, "Event"), QStringLiteral("—"));
        QCOMPARE(value(rows, "Speed"), QStringLiteral("— km/h"));
        // Coordinates this close to 0, 0 count as no position, so the test for zero has to allow a
        // tolerance.
        QCOMPARE(history_fields::coordinates(record(std::pair{1e-11, -1e-11}, Json::object())),
                 QStringLiteral("No valid position"));
    }

    void trackerFieldsFlattened()
    {
        const AssetHistoryRecord r =
            record(std::pair{-27.5, 153.0}, {{"io_data", {{"dead_band", 3}, {"inputs", Json::array({1, "two", nullptr})}}},
                                             {"blank_value", "  "},
                                             {"nothing", nullptr},
                                             {"Driver_name", "<img src=x>"}});
        const HistoryFieldRows rows = history_fields::trackerFields(r);
        // Nested keys are joined with " / " and underscores become spaces. The capital goes to the
        // start of the whole label, so "dead band" stays in lower case.
        QCOMPARE(value(rows, "Io data / dead band"), QStringLiteral("3"));
        // The null item adds empty text but keeps its separator, hence the trailing ", ".
        QCOMPARE(value(rows, "Io data / inputs"), QStringLiteral("1, two, "));
        QCOMPARE(value(rows, "Blank value"), QStringLiteral("—"));
        QCOMPARE(value(rows, "Nothing"), QStringLiteral("—"));
        // Markup in a value comes through unchanged as plain characters, so code that shows these
        // rows must not treat them as rich text.
        QCOMPARE(value(rows, "Driver name"), QStringLiteral("<img src=x>"));
    }

    void equalLabelsKeepTheFirstPlace()
    {
        // The nested 1 and the later 2 both get the label "a / b". The row stays where the first
        // one stood and takes the later value, giving two rows instead of three.
        const HistoryFieldRows rows = history_fields::flatten(decodeJson(R"({"a":{"b":1},"a / b":2,"c":3})"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0), (std::pair<QString, QString>{"a / b", "2"}));
        QCOMPARE(rows.at(1).first, QStringLiteral("c"));
    }

    void canFields_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fault");
        QTest::newRow("a value and its measure") << QByteArray(R"({"value":900,"measure":"rpm"})") << "900 rpm" << false;
        QTest::newRow("no value") << QByteArray(R"({"measure":"°C"})") << "No reading °C" << false;
        QTest::newRow("a fault") << QByteArray(R"({"value":"12","measure":"V","is_fault":true})") << "12 V · Fault"
                                 << true;
    }

    void canFields()
    {
        QFETCH(QByteArray, entry);
        const Json json = decodeJson(entry);
        // QTEST compares with the column of that name in the current data row, so the names here
        // must match those in canFields_data.
        QTEST(history_fields::canFieldText(json), "text");
        QTEST(history_fields::canFieldFault(json), "fault");
    }
};

std::unique_ptr<QObject> makeHistoryRecordFieldsTest()
{
    return std::make_unique<HistoryRecordFieldsTest>();
}

} // namespace vantorel

#include "test_history_record_fields.moc"
