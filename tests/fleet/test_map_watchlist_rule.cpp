/*
 * Checks how watchlist rules are read from JSON, written back and built directly, mostly through
 * data-driven Qt tests. Rule text is decoded to Json first, then goes to parseMapWatchlistRules or
 * to MapWatchlistRule, and a refusal shows as a LiveMapFormatError. The tables hold the expected
 * sentence of that error, taken from watchlist_text, with an empty string for input that must be
 * accepted. Besides single rules, the tests pin the size limit and order of a list, and the names
 * that fields and operators have on the wire.
 */
#include "fleet_tests.h"

#include "live_map/client/live_map_exception.h"
#include "live_map/fleet/map_watchlist_rule.h"

#include <QTest>

namespace vantorel {

namespace {

Json decoded(const QByteArray& text)
{
    return decodeJson(text);
}

/// The sentence that reading `value` fails with, or an empty text when it reads.
QString parseFailure(const Json& value)
{
    // Callers decode the text before this function is entered, so an exception from the decoder
    // ends the test instead of passing for a refused rule. An exception of another type than
    // LiveMapFormatError also gets out.
    try {
        parseMapWatchlistRules(value);
    } catch (const LiveMapFormatError& error) {
        return error.message();
    }
    return {};
}

// Joins copies of one rule into the text of a JSON array: two times gives [rule,rule], and zero
// times gives [] because joining an empty list adds nothing between the brackets.
QByteArray repeated(const QByteArray& rule, int times)
{
    QByteArrayList rules;
    for (int i = 0; i < times; ++i)
        rules.append(rule);
    return '[' + rules.join(',') + ']';
}

// A rule that must read without failure. The list tests repeat it as the good element, so a change
// that makes it invalid would break their rows too.
const QByteArray ignitionOn = R"({"field": "ignition", "operator": "eq", "value": true})";

} // namespace

class WatchlistRuleTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row holds one bare object, without the array brackets that the test adds, and the
    // sentence it must fail with.
    void readsOneRule_data()
    {
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<QString>("failure");
        const QString comparison = watchlist_text::invalidComparison.toString();
        const QString invalidRule = watchlist_text::invalidRule.toString();
        // The two boolean fields take eq with a real boolean and nothing else: lt is refused
        // although its value is true, and the number 1 does not count as true.
        QTest::newRow("ignition eq true") << ignitionOn << QString();
        QTest::newRow("movement eq false")
            << QByteArray(R"({"field": "movement", "operator": "eq", "value": false})") << QString();
        QTest::newRow("ignition lt true")
            << QByteArray(R"({"field": "ignition", "operator": "lt", "value": true})") << comparison;
        QTest::newRow("ignition eq 1") << QByteArray(R"({"field": "ignition", "operator": "eq", "value": 1})")
                                       << comparison;
        QTest::newRow("speed eq true, a boolean on a number")
            << QByteArray(R"({"field": "speed", "operator": "eq", "value": true})") << comparison;
        // The upper limit of a fuel percentage is inclusive: 100 reads and 100.5 does not.
        QTest::newRow("fuel 100") << QByteArray(R"({"field": "fuel_percent", "operator": "lte", "value": 100})")
                                  << QString();
        QTest::newRow("fuel 100.5") << QByteArray(R"({"field": "fuel_percent", "operator": "lte", "value": 100.5})")
                                    << comparison;
        // The other numeric limit is inclusive as well: 1000000000 reads for speed, while half a
        // unit more is refused for voltage.
        QTest::newRow("speed 1,000,000,000")
            << QByteArray(R"({"field": "speed", "operator": "gt", "value": 1000000000})") << QString();
        QTest::newRow("voltage above 1,000,000,000")
            << QByteArray(R"({"field": "voltage", "operator": "gt", "value": 1000000000.5})") << comparison;
        // Negative numbers are refused for the minute fields and for voltage alike, whichever way
        // the operator points.
        QTest::newRow("idle -1") << QByteArray(R"({"field": "idle_minutes", "operator": "gte", "value": -1})")
                                 << comparison;
        QTest::newRow("last report -1") << QByteArray(
            R"({"field": "last_report_minutes", "operator": "gt", "value": -1})")
                                        << comparison;
        QTest::newRow("voltage -1") << QByteArray(R"({"field": "voltage", "operator": "lt", "value": -1})")
                                    << comparison;
        QTest::newRow("idle gte 20") << QByteArray(R"({"field": "idle_minutes", "operator": "gte", "value": 20})")
                                     << QString();
        // A number in quotes is text and is not converted.
        QTest::newRow("speed as text") << QByteArray(R"({"field": "speed", "operator": "gt", "value": "20"})")
                                       << comparison;
        // A rule has exactly its three keys. The first three are valid here, so the extra one
        // alone causes the refusal.
        QTest::newRow("a fourth key") << QByteArray(
            R"({"field": "speed", "operator": "gt", "value": 20, "unit": "km/h"})")
                                      << invalidRule;
        QTest::newRow("no value key") << QByteArray(R"({"field": "speed", "operator": "gt"})") << invalidRule;
        // The number of keys is right but one name is not, so counting the keys would not be
        // enough to catch this row.
        QTest::newRow("three keys, one misspelt")
            << QByteArray(R"({"field": "speed", "operator": "gt", "values": 20})") << invalidRule;
        // A null value has its own sentence, separate from the one for a value that does not suit
        // its field.
        QTest::newRow("value null") << QByteArray(R"({"field": "speed", "operator": "gt", "value": null})")
                                    << watchlist_text::valueRequired.toString();
        QTest::newRow("operator ne") << QByteArray(R"({"field": "speed", "operator": "ne", "value": 20})")
                                     << watchlist_text::invalidOperator.toString();
        QTest::newRow("operator in capitals") << QByteArray(R"({"field": "speed", "operator": "GT", "value": 20})")
                                              << watchlist_text::invalidOperator.toString();
        // Two faults in one rule fix the order of the checks: the operator is reported before the
        // field. The row with field rpm and value null below adds that the field is reported
        // before the value.
        QTest::newRow("operator before field: both wrong")
            << QByteArray(R"({"field": "rpm", "operator": "ne", "value": 20})")
            << watchlist_text::invalidOperator.toString();
        QTest::newRow("field rpm") << QByteArray(R"({"field": "rpm", "operator": "gt", "value": 20})")
                                   << watchlist_text::invalidField.toString();
        // Only the wire spelling idle_minutes is read; the enumerator's spelling is refused like
        // an unknown field.
        QTest::newRow("field by its C++ name")
            << QByteArray(R"({"field": "idleMinutes", "operator": "gt", "value": 20})")
            << watchlist_text::invalidField.toString();
        QTest::newRow("field as a number")
            << QByteArray(R"({"field": 2, "operator": "gt", "value": 20})") << watchlist_text::invalidField.toString();
        QTest::newRow("field before value null") << QByteArray(R"({"field": "rpm", "operator": "gt", "value": null})")
                                                 << watchlist_text::invalidField.toString();
    }
    void readsOneRule()
    {
        QFETCH(QByteArray, rule);
        QFETCH(QString, failure);
        // The list parser takes an array, so the single rule is wrapped in brackets. For an
        // accepted row both sides are empty strings.
        QCOMPARE(parseFailure(decoded('[' + rule + ']')), failure);
        // A refused rule has no object to write back, and reading it again below would throw.
        if (!failure.isEmpty())
            return;
        // Written back, a rule is the object it was read from: keys, wire names and value.
        const Json object = decoded(rule);
        // Both sides go through encodeJson, so the spaces in the row's text play no part in the
        // comparison.
        QCOMPARE(encodeJson(MapWatchlistRule::fromJson(object).toJson()), encodeJson(object));
    }

    // Compares with literal bytes instead of encoding both sides, so a change of number form
    // shows: 20 must not come back as 20.0, and 15.5 must keep its fraction.
    void keepsNumbersAsTheyCame()
    {
        const QList<MapWatchlistRule> rules =
            parseMapWatchlistRules(decoded(R"([{"field": "idle_minutes", "operator": "gte", "value": 20},
                        {"field": "fuel_percent", "operator": "lt", "value": 15.5}])"));
        // QCOMPARE leaves the function when it fails, so a short list never reaches the at() calls
        // below, which need a valid index.
        QCOMPARE(rules.size(), 2);
        QCOMPARE(encodeJson(rules.at(0).toJson()),
                 QByteArray(R"({"field":"idle_minutes","operator":"gte","value":20})"));
        QCOMPARE(encodeJson(rules.at(1).toJson()),
                 QByteArray(R"({"field":"fuel_percent","operator":"lt","value":15.5})"));
        QCOMPARE(rules.at(0).field(), MapWatchlistField::idleMinutes);
        QCOMPARE(rules.at(1).op(), MapWatchlistOperator::lt);
    }

    // The count column matters only for rows that read; rows with a failure carry 0 there, and it
    // is not compared.
    void readsTheList_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("failure");
        const QString tooMany = watchlist_text::tooManyRules.toString();
        // A JSON null reads as an empty list, not as an error.
        QTest::newRow("null") << QByteArray("null") << 0 << QString();
        QTest::newRow("empty") << QByteArray("[]") << 0 << QString();
        // Eight rules are the most a list may hold, so this row and the next sit on either side of
        // the limit.
        QTest::newRow("eight rules") << repeated(ignitionOn, 8) << 8 << QString();
        QTest::newRow("nine rules") << repeated(ignitionOn, 9) << 0 << tooMany;
        // A value that is no array at all gets the same sentence as a list that is too long, even
        // when it would be a valid rule by itself.
        QTest::newRow("an object") << ignitionOn << 0 << tooMany;
        QTest::newRow("a text") << QByteArray(R"("ignition")") << 0 << tooMany;
        // One bad element refuses the whole list; the valid rule before it is not returned alone.
        QTest::newRow("an element that is not an object")
            << QByteArray("[" + ignitionOn + R"(, "ignition"])") << 0 << watchlist_text::invalidRule.toString();
        QTest::newRow("one bad rule among good ones")
            << QByteArray("[" + ignitionOn + R"(, {"field": "speed", "operator": "gt", "value": -1}])") << 0
            << watchlist_text::invalidComparison.toString();
    }
    void readsTheList()
    {
        QFETCH(QByteArray, list);
        QFETCH(int, count);
        QFETCH(QString, failure);
        const Json value = decoded(list);
        QCOMPARE(parseFailure(value), failure);
        // parseFailure drops the rules it reads, so the list is parsed a second time to count
        // them.
        if (failure.isEmpty())
            QCOMPARE(parseMapWatchlistRules(value).size(), count);
    }

    // The input order is speed, ignition, voltage, whereas mapWatchlistFields runs ignition,
    // voltage, speed for these three. A parser that sorted by field would fail here.
    void keepsTheArrayOrder()
    {
        const QList<MapWatchlistRule> rules =
            parseMapWatchlistRules(decoded(R"([{"field": "speed", "operator": "gt", "value": 5},
                                                {"field": "ignition", "operator": "eq", "value": true},
                                                {"field": "voltage", "operator": "lt", "value": 11.8}])"));
        QCOMPARE(rules.size(), 3);
        QCOMPARE(rules.at(0).field(), MapWatchlistField::speed);
        QCOMPARE(rules.at(1).field(), MapWatchlistField::ignition);
        QCOMPARE(rules.at(2).field(), MapWatchlistField::voltage);
    }

    // Builds rules without the parser, to show that the constructor itself refuses a value that
    // does not suit the field and operator. The enumerators travel through the table as int and
    // are cast back in the test.
    void constructorRefusesWhatCannotBeTested_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("op");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("valid");
        // The value is passed as JSON text and decoded in the test, so "100.0" and "[1]" keep
        // their form until then.
        auto row = [](const char* name, MapWatchlistField f, MapWatchlistOperator o, const char* v, bool ok) {
            QTest::newRow(name) << int(f) << int(o) << QByteArray(v) << ok;
        };
        row("movement gte false", MapWatchlistField::movement, MapWatchlistOperator::gte, "false", false);
        // Zero is the lowest number accepted, and eq is allowed on a numeric field.
        row("speed eq 0", MapWatchlistField::speed, MapWatchlistOperator::eq, "0", true);
        row("speed not finite", MapWatchlistField::speed, MapWatchlistOperator::gt, "1e400", false);
        row("fuel 100.0", MapWatchlistField::fuelPercent, MapWatchlistOperator::lt, "100.0", true);
        // The limit of 100 belongs to the fuel percentage and must not be applied to voltage.
        row("voltage 150, above a fuel percent", MapWatchlistField::voltage, MapWatchlistOperator::lt, "150", true);
        row("speed as an array", MapWatchlistField::speed, MapWatchlistOperator::lt, "[1]", false);
    }
    void constructorRefusesWhatCannotBeTested()
    {
        QFETCH(int, field);
        QFETCH(int, op);
        QFETCH(QByteArray, value);
        QFETCH(bool, valid);
        // 1e400 overflows a double: the decoder refuses it, so the value is built as infinity.
        const Json json = value == "1e400" ? Json(std::numeric_limits<double>::infinity()) : decoded(value);
        // Assumes success and is cleared in the handler, so one comparison at the end covers both
        // accepted and refused rows.
        bool built = true;
        try {
            // The rule is a temporary that is gone at the end of the statement; what counts is
            // whether building it throws.
            MapWatchlistRule(MapWatchlistField(field), MapWatchlistOperator(op), json);
        } catch (const LiveMapFormatError& error) {
            QCOMPARE(error.message(), watchlist_text::invalidComparison.toString());
            built = false;
        }
        QCOMPARE(built, valid);
    }

    void wireNames()
    {
        QStringList names;
        // Each name is parsed back straight after it is appended, so a field whose written name is
        // not readable fails in its own round.
        for (const MapWatchlistField field : mapWatchlistFields) {
            names.append(mapWatchlistFieldWire(field));
            QVERIFY(parseMapWatchlistField(jsonText(names.last())) == field);
        }
        // The literal list pins both spelling and order. The round trip above would still pass if
        // a name were changed in both directions at once.
        QCOMPARE(names,
                 QStringList({"ignition", "movement", "idle_minutes", "last_report_minutes", "fuel_percent", "voltage",
                              "speed"}));
        QStringList operators;
        for (const MapWatchlistOperator op : mapWatchlistOperators)
            operators.append(mapWatchlistOperatorWire(op));
        QCOMPARE(operators, QStringList({"eq", "lt", "lte", "gt", "gte"}));
        // Numbers are refused and names are matched exactly: a trailing line break is not trimmed
        // off.
        QVERIFY(!parseMapWatchlistField(Json(3)));
        QVERIFY(!parseMapWatchlistField(jsonText(QStringLiteral("speed\n"))));
    }
};

// The test class is defined in this source, so the runner creates it through this function.
std::unique_ptr<QObject> makeWatchlistRuleTest()
{
    return std::make_unique<WatchlistRuleTest>();
}

} // namespace vantorel

#include "test_map_watchlist_rule.moc"
