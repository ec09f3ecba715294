/*
 * Checks how watchlist facts are read from JSON, turned into readings at a given instant and
 * matched against rules. The cases are tables: a `_data` slot fills rows, and the slot of the same
 * name runs once per row. A row gives just the members that differ from one valid set of facts, so
 * a result can be traced to them. Missing knowledge is a result of its own, "none", apart from
 * false and zero. Instants are passed in and not taken from the system clock, so the ages in the
 * tables stay exact.
 */
#include "fleet_tests.h"
#include "json_members.h"

#include "live_map/client/live_map_exception.h"
#include "live_map/fleet/map_watchlist_facts.h"

#include <QTest>

namespace vantorel {

namespace {

// In minutes, as the window rows below show: a report from 09:45 still counts at 10:00, one from
// just before it does not.
constexpr qint64 freshness = 15;

/// 5 March 2026 10:00:00 UTC, the instant every case is evaluated at.
MapWatchlistTime tenAm()
{
    // Goes through the same reader as the timestamps in facts, so both sides of an age have the
    // same form. The result is dereferenced unchecked, so the literal has to stay a valid time
    // with a zone.
    const Json text = "2026-03-05T10:00:00Z";
    return *readMapWatchlistTime(&text);
}

/// The facts of asset 42 with `members` over a live, current report at 09:58.
Json factsWith(const QByteArray& members)
{
    // A member given in `members` replaces the one here. With `{}` the facts are valid, fresh and
    // 2 minutes old at `tenAm()`, well inside the window of 15, so a row that expects "none" or a
    // failure owes it to its own members.
    return testing::withMembers(
        decodeJson(R"({"asset_id": "42", "fresh": true, "observed_at": "2026-03-05T09:58:00Z"})"), members);
}

/// A reading as the table writes it: "none", "true", "false" or the number.
QString readingText(const std::optional<MapWatchlistReading>& reading)
{
    // "none" is tested first because the lines below dereference the reading. It must stay
    // distinct from "false" and "0", which are known values that a rule can decide on.
    if (!reading)
        return QStringLiteral("none");
    // `get_if` returns null when the variant holds the number, which is how the two kinds are told
    // apart without an exception. A 0 therefore prints as "0" and a flag as "false", so a reading
    // of the wrong kind fails the comparison.
    if (const bool* flag = std::get_if<bool>(&*reading))
        return *flag ? QStringLiteral("true") : QStringLiteral("false");
    // The default format gives up to six significant digits and no trailing zeros: 120.0 prints as
    // "120", and 1.515 would print in full. Rounding seen in an expected text is thus the work of
    // `valueFor`, not of this line.
    return QString::number(std::get<double>(*reading));
}

QString matchText(std::optional<bool> match)
{
    // The empty optional has to be asked about before `*match`. Testing the optional alone would
    // tell whether there is an answer, not whether the answer is true.
    return !match ? QStringLiteral("none") : *match ? QStringLiteral("true") : QStringLiteral("false");
}

QString readFailure(const Json& object)
{
    // An accepted object yields an empty string, which is what the rows for valid input expect.
    // Another exception type is not caught, so it ends the test as an error and does not pass for
    // a refusal.
    try {
        MapWatchlistFacts::fromJson(object, freshness);
    } catch (const LiveMapFormatError& error) {
        return error.message();
    }
    return {};
}

QByteArray timestampOfLength(int length)
{
    QByteArray text = "2026-03-05T09:58:00.";
    // The text so far has 20 characters and the final Z takes one more, so a length of 50 gets 29
    // zeros. The zeros extend the fraction of the second, which leaves the instant at 09:58:00
    // whatever the length.
    text += QByteArray(length - text.size() - 1, '0');
    return text + 'Z';
}

} // namespace

// QTest finds the private slots through the meta-object, so a new case needs no registration
// beyond being declared here. The `.moc` include at the end of the file is needed because the
// class with `Q_OBJECT` is defined in a .cpp.
class WatchlistFactsTest : public QObject
{
    Q_OBJECT

private slots:
    void readsAtAnInstant_data()
    {
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("reading");
        // The field is stored as an `int` to match its column, and the test casts it back.
        // `QFETCH` needs the very type named in `addColumn`, so the column, this cast and the
        // fetch have to change together.
        auto row = [](const char* name, const char* members, MapWatchlistField field, const char* reading) {
            QTest::newRow(name) << QByteArray(members) << int(field) << QString::fromLatin1(reading);
        };
        using F = MapWatchlistField;
        row("live ignition", R"({"ignition": true})", F::ignition, "true");
        row("live movement false", R"({"movement": false})", F::movement, "false");
        row("ignition absent", R"({})", F::ignition, "none");
        // The report is only 2 minutes old in these rows, so age alone would allow a reading.
        // `fresh` being false is enough to withhold it.
        row("not fresh: ignition", R"({"fresh": false, "ignition": true})", F::ignition, "none");
        row("not fresh: movement", R"({"fresh": false, "movement": true})", F::movement, "none");
        row("not fresh: idle minutes", R"({"fresh": false, "idling": false})", F::idleMinutes, "none");
        row("not fresh: voltage", R"({"fresh": false, "voltage": 12.4})", F::voltage, "none");
        row("not fresh: speed", R"({"fresh": false, "speed": 40})", F::speed, "none");
        // The age of the last report is exempt from `fresh`: 10:00 less 09:58 is 2. Without that
        // exemption a rule for assets that have gone quiet could not match the assets it is meant
        // for.
        row("not fresh: last report still known", R"({"fresh": false})", F::lastReportMinutes, "2");
        row("no observation: last report", R"({"observed_at": null})", F::lastReportMinutes, "none");
        // One second ahead of the instant counts as unknown, not as an age of zero or a negative
        // one.
        row("observed after the instant: ignition", R"({"observed_at": "2026-03-05T10:00:01Z", "ignition": true})",
            F::ignition, "none");
        row("observed after the instant: last report", R"({"observed_at": "2026-03-05T10:00:01Z"})",
            F::lastReportMinutes, "none");
        // 19:58 at +10:00 is 09:58 UTC, hence 2. Ignoring the offset would put the report ten
        // hours ahead and give "none".
        row("a signed offset", R"({"observed_at": "2026-03-05T19:58:00+10:00"})", F::lastReportMinutes, "2");
        // From 09:58:29.1 to 10:00 is 90.9 s, or 1.515 minutes. The expected 1.5 shows that
        // minutes are cut to one decimal.
        row("90.9 s is 1.5 minutes", R"({"observed_at": "2026-03-05T09:58:29.1Z"})", F::lastReportMinutes, "1.5");
        row("last report past the window", R"({"observed_at": "2026-03-05T08:00:00Z"})", F::lastReportMinutes, "120");
        // The window includes its end: 10:00 less 09:45 is exactly 15 minutes.
        row("age equal to the window: current", R"({"observed_at": "2026-03-05T09:45:00Z", "ignition": true})",
            F::ignition, "true");
        // This pins the resolution of the comparison. Rounded to milliseconds the time would
        // become 09:45:00.000 and pass as current.
        row("a microsecond older: stale", R"({"observed_at": "2026-03-05T09:44:59.999999Z", "ignition": true})",
            F::ignition, "none");
        // Not idling is a known duration of 0, so a rule on idle minutes can be decided. Idling
        // with no start time, in the next row, is unknown instead.
        row("idling false: zero", R"({"idling": false})", F::idleMinutes, "0");
        row("idling without idle_since", R"({"idling": true})", F::idleMinutes, "none");
        row("idling since 09:40", R"({"idling": true, "idle_since": "2026-03-05T09:40:00Z"})", F::idleMinutes, "20");
        row("idle_since after the instant", R"({"idling": true, "idle_since": "2026-03-05T10:05:00Z"})", F::idleMinutes,
            "none");
        // A start time by itself does not prove that the asset is idling now, so `idling` has to
        // be present too.
        row("idling unknown", R"({"idle_since": "2026-03-05T09:40:00Z"})", F::idleMinutes, "none");
        // Fuel follows the freshness and time of the CAN block and not those of the asset. Here
        // the block is 1 minute old and fresh, so 42.5 is given although the asset is not fresh;
        // the next row has a live asset without a block and gives "none".
        row("fuel from a current CAN block, asset not fresh",
            R"({"fresh": false, "fuel_percent": 42.5, "can": {"fresh": true, "recorded_at": "2026-03-05T09:59:00Z"}})",
            F::fuelPercent, "42.5");
        row("fuel without a CAN block", R"({"fuel_percent": 42.5})", F::fuelPercent, "none");
        row("fuel with CAN fresh false",
            R"({"fuel_percent": 42.5, "can": {"fresh": false, "recorded_at": "2026-03-05T09:59:00Z"}})", F::fuelPercent,
            "none");
        row("fuel with CAN fresh null",
            R"({"fuel_percent": 42.5, "can": {"fresh": null, "recorded_at": "2026-03-05T09:59:00Z"}})", F::fuelPercent,
            "none");
        // The flag says fresh, yet the block is 60 minutes old against a window of 15. Both
        // conditions must hold, as they do for the asset itself.
        row("fuel with a stale CAN block",
            R"({"fuel_percent": 42.5, "can": {"fresh": true, "recorded_at": "2026-03-05T09:00:00Z"}})", F::fuelPercent,
            "none");
        row("fuel with no CAN time", R"({"fuel_percent": 42.5, "can": {"fresh": true}})", F::fuelPercent, "none");
        row("live voltage as sent", R"({"voltage": 24.6})", F::voltage, "24.6");
        row("live speed", R"({"speed": 61})", F::speed, "61");
    }
    void readsAtAnInstant()
    {
        QFETCH(QByteArray, members);
        QFETCH(int, field);
        QFETCH(QString, reading);
        const MapWatchlistFacts facts = MapWatchlistFacts::fromJson(factsWith(members), freshness);
        QCOMPARE(readingText(facts.valueFor(MapWatchlistField(field), tenAm())), reading);
    }

    void refusesMalformedFacts_data()
    {
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<QString>("failure");
        // The failure texts come from the same constants as the code under test, so rewording one
        // does not break the table. An empty expected text means that the facts are accepted.
        const QString asset = watchlist_text::invalidAssetFacts.toString();
        const QString timestamp = watchlist_text::invalidTimestamp.toString();
        const QString reading = watchlist_text::invalidReading.toString();
        const QString state = watchlist_text::invalidState.toString();
        QTest::newRow("valid") << QByteArray("{}") << QString();
        QTest::newRow("asset id as a number") << QByteArray(R"({"asset_id": 42})") << asset;
        QTest::newRow("asset id with a leading zero") << QByteArray(R"({"asset_id": "042"})") << asset;
        // Ids end at 2147483647, the largest signed 32-bit value. This row is one above it, the
        // next exactly on it.
        QTest::newRow("asset id 2147483648") << QByteArray(R"({"asset_id": "2147483648"})") << asset;
        QTest::newRow("asset id 2147483647") << QByteArray(R"({"asset_id": "2147483647"})") << QString();
        // The raw string keeps the backslash, so it is JSON decoding that makes the line feed. A
        // pattern ending in `$` can match before a final line feed, which is why this case has its
        // own row.
        QTest::newRow("asset id with a line feed") << QByteArray(R"({"asset_id": "42\n"})") << asset;
        QTest::newRow("no fresh") << QByteArray(R"({"fresh": "absent"})") << asset;
        QTest::newRow("fresh as a number") << QByteArray(R"({"fresh": 1})") << asset;
        // Both members are wrong here, so the text reported reveals which is checked first. Rows
        // named "before" fix that order; moving a check in the reader changes the message a user
        // gets.
        QTest::newRow("asset checked before CAN") << QByteArray(R"({"asset_id": 42, "can": []})") << asset;
        QTest::newRow("CAN a list") << QByteArray(R"({"can": []})") << watchlist_text::invalidCanFacts.toString();
        QTest::newRow("CAN null") << QByteArray(R"({"can": null})") << QString();
        QTest::newRow("CAN fresh a text")
            << QByteArray(R"({"can": {"fresh": "yes"}})") << watchlist_text::invalidCanFreshness.toString();
        QTest::newRow("CAN freshness before timestamps")
            << QByteArray(R"({"can": {"fresh": 1}, "observed_at": "soon"})")
            << watchlist_text::invalidCanFreshness.toString();
        QTest::newRow("observed_at of 50 characters")
            << QByteArray(R"({"observed_at": ")" + timestampOfLength(50) + R"("})") << QString();
        QTest::newRow("observed_at of 51 characters")
            << QByteArray(R"({"observed_at": ")" + timestampOfLength(51) + R"("})") << timestamp;
        QTest::newRow("observed_at without a zone")
            << QByteArray(R"({"observed_at": "2026-03-05T09:58:00"})") << timestamp;
        QTest::newRow("observed_at with a lower-case z")
            << QByteArray(R"({"observed_at": "2026-03-05T09:58:00z"})") << timestamp;
        QTest::newRow("observed_at with a line feed after the zone")
            << QByteArray(R"({"observed_at": "2026-03-05T09:58:00Z\n"})") << timestamp;
        QTest::newRow("observed_at a number") << QByteArray(R"({"observed_at": 1709632800})") << timestamp;
        // This text has the right shape but names no real day, which is a different failure from a
        // wrong shape. "yesterday Z" below fails the same way, so the first check looks at length
        // and ending and leaves the rest to the date step.
        QTest::newRow("observed_at on 30 February")
            << QByteArray(R"({"observed_at": "2026-02-30T09:58:00Z"})") << watchlist_text::invalidDateTime.toString();
        QTest::newRow("observed_at that only ends like one")
            << QByteArray(R"({"observed_at": "yesterday Z"})") << watchlist_text::invalidDateTime.toString();
        // Some ISO 8601 readers take 24:00:00 as midnight of the next day; this one has to refuse
        // it.
        QTest::newRow("observed_at with hour 24")
            << QByteArray(R"({"observed_at": "2026-03-05T24:00:00Z"})") << watchlist_text::invalidDateTime.toString();
        QTest::newRow("ignition as text") << QByteArray(R"({"ignition": "true"})") << state;
        QTest::newRow("movement as a number") << QByteArray(R"({"movement": 0})") << state;
        QTest::newRow("idling as a list") << QByteArray(R"({"idling": [true]})") << state;
        QTest::newRow("state before idle_since") << QByteArray(R"({"idling": 1, "idle_since": 5})") << state;
        QTest::newRow("idle_since a number") << QByteArray(R"({"idle_since": 5})") << timestamp;
        // 100 is the inclusive top for fuel. Speed and voltage share a far higher one,
        // 1,000,000,000, also inclusive, and -1 is refused.
        QTest::newRow("fuel 100") << QByteArray(R"({"fuel_percent": 100})") << QString();
        QTest::newRow("fuel 100.5") << QByteArray(R"({"fuel_percent": 100.5})") << reading;
        QTest::newRow("voltage -1") << QByteArray(R"({"voltage": -1})") << reading;
        QTest::newRow("speed as text") << QByteArray(R"({"speed": "3"})") << reading;
        QTest::newRow("speed 1,000,000,000") << QByteArray(R"({"speed": 1000000000})") << QString();
        QTest::newRow("voltage above 1,000,000,000") << QByteArray(R"({"voltage": 1000000001})") << reading;
        QTest::newRow("readings before the CAN time")
            << QByteArray(R"({"speed": -1, "can": {"recorded_at": "never"}})") << reading;
        QTest::newRow("CAN time not a time") << QByteArray(R"({"can": {"recorded_at": "never"}})") << timestamp;
    }
    void refusesMalformedFacts()
    {
        QFETCH(QByteArray, members);
        QFETCH(QString, failure);
        // Compares the message and not just the fact of a failure, so a row cannot pass because
        // some other check refused it.
        QCOMPARE(readFailure(factsWith(members)), failure);
    }

    void keepsWhatItRead()
    {
        // Uses a window of 30 so that the getter cannot pass by returning the 15 used elsewhere.
        const MapWatchlistFacts facts = MapWatchlistFacts::fromJson(
            factsWith(R"({"can": {"fresh": true, "recorded_at": "2026-03-05T09:59:00.25+00:00"}, "speed": 3})"), 30);
        QCOMPARE(facts.assetId(), QStringLiteral("42"));
        QVERIFY(facts.fresh());
        QVERIFY(facts.canFresh());
        QCOMPARE(facts.freshnessMinutes(), 30);
        // The fraction .25 means 250 ms, not 25, and +00:00 is the same zone as Z.
        QCOMPARE(mapWatchlistDateTime(*facts.canRecordedAt()),
                 QDateTime(QDate(2026, 3, 5), QTime(9, 59, 0, 250), Qt::UTC));
        QCOMPARE(facts.speed(), std::optional<double>(3.0));
        // Members that were not sent stay empty and do not turn into 0 or a default time.
        QVERIFY(!facts.voltage());
        QVERIFY(!facts.idleSince());
    }

    void evaluatesWatchlists_data()
    {
        QTest::addColumn<QByteArray>("rules");
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<QString>("match");
        // Not JSON but a marker: the test compares against the same text and then passes a null
        // pointer. It differs from `{}`, which stands for facts that exist with default members.
        const QByteArray noFacts = "none";
        // An empty list of rules is true before any facts are looked at, so it matches with none
        // at all.
        QTest::newRow("no rules, no facts") << QByteArray("[]") << noFacts << "true";
        QTest::newRow("no rules, stale facts") << QByteArray("[]") << QByteArray(R"({"fresh": false})") << "true";
        QTest::newRow("a rule, no facts")
            << QByteArray(R"([{"field": "ignition", "operator": "eq", "value": true}])") << noFacts << "none";
        QTest::newRow("ignition absent") << QByteArray(R"([{"field": "ignition", "operator": "eq", "value": true}])")
                                         << QByteArray("{}") << "none";
        QTest::newRow("ignition on") << QByteArray(R"([{"field": "ignition", "operator": "eq", "value": true}])")
                                     << QByteArray(R"({"ignition": true})") << "true";
        QTest::newRow("ignition off") << QByteArray(R"([{"field": "ignition", "operator": "eq", "value": true}])")
                                      << QByteArray(R"({"ignition": false})") << "false";
        // Rules are joined by "and" over three values. A false rule settles the result even after
        // an undecided one, so evaluation cannot stop at the first unknown; in the next row no
        // rule is false, so the unknown one makes the whole "none".
        QTest::newRow("undecided then false") << QByteArray(R"([{"field": "voltage", "operator": "gt", "value": 12},
                              {"field": "ignition", "operator": "eq", "value": true}])")
                                              << QByteArray(R"({"ignition": false})") << "false";
        QTest::newRow("true then undecided") << QByteArray(R"([{"field": "ignition", "operator": "eq", "value": true},
                              {"field": "voltage", "operator": "gt", "value": 12}])")
                                             << QByteArray(R"({"ignition": true})") << "none";
        // 0 > 0 is a decided false. If not idling were unknown, this row and the next would both
        // give "none".
        QTest::newRow("not idling: idle gt 0 is false")
            << QByteArray(R"([{"field": "idle_minutes", "operator": "gt", "value": 0}])")
            << QByteArray(R"({"idling": false})") << "false";
        QTest::newRow("not idling: idle eq 0 is true")
            << QByteArray(R"([{"field": "idle_minutes", "operator": "eq", "value": 0}])")
            << QByteArray(R"({"idling": false})") << "true";
        QTest::newRow("idle gte 20 after 20 minutes")
            << QByteArray(R"([{"field": "idle_minutes", "operator": "gte", "value": 20}])")
            << QByteArray(R"({"idling": true, "idle_since": "2026-03-05T09:40:00Z"})") << "true";
        QTest::newRow("idle gt 20 after 20 minutes")
            << QByteArray(R"([{"field": "idle_minutes", "operator": "gt", "value": 20}])")
            << QByteArray(R"({"idling": true, "idle_since": "2026-03-05T09:40:00Z"})") << "false";
        QTest::newRow("speed 1.0 eq 1") << QByteArray(R"([{"field": "speed", "operator": "eq", "value": 1}])")
                                        << QByteArray(R"({"speed": 1.0})") << "true";
        QTest::newRow("speed lt 1.5") << QByteArray(R"([{"field": "speed", "operator": "lt", "value": 1.5}])")
                                      << QByteArray(R"({"speed": 1.5})") << "false";
        QTest::newRow("speed lte 1.5") << QByteArray(R"([{"field": "speed", "operator": "lte", "value": 1.5}])")
                                       << QByteArray(R"({"speed": 1.5})") << "true";
        QTest::newRow("fuel below 15 from CAN, stale asset")
            << QByteArray(R"([{"field": "fuel_percent", "operator": "lt", "value": 15}])")
            << QByteArray(R"({"fresh": false, "fuel_percent": 9,
                             "can": {"fresh": true, "recorded_at": "2026-03-05T09:59:00Z"}})")
            << "true";
        // 9 is below 15, but the reading is withheld without a CAN block, so the rule stays
        // undecided.
        QTest::newRow("fuel without CAN") << QByteArray(R"([{"field": "fuel_percent", "operator": "lt", "value": 15}])")
                                          << QByteArray(R"({"fuel_percent": 9})") << "none";
        // From 08:30 to 10:00 is 90 minutes, above 60, and the stale flag does not get in the way.
        QTest::newRow("quiet for more than an hour, not fresh")
            << QByteArray(R"([{"field": "last_report_minutes", "operator": "gt", "value": 60}])")
            << QByteArray(R"({"fresh": false, "observed_at": "2026-03-05T08:30:00Z"})") << "true";
        QTest::newRow("every rule true") << QByteArray(R"([{"field": "ignition", "operator": "eq", "value": true},
                              {"field": "movement", "operator": "eq", "value": false},
                              {"field": "voltage", "operator": "gte", "value": 11.8}])")
                                         << QByteArray(R"({"ignition": true, "movement": false, "voltage": 12.1})")
                                         << "true";
    }
    void evaluatesWatchlists()
    {
        QFETCH(QByteArray, rules);
        QFETCH(QByteArray, members);
        QFETCH(QString, match);
        const QList<MapWatchlistRule> watchlist = parseMapWatchlistRules(decodeJson(rules));
        // Holds the facts for the whole call, since the matcher gets a plain pointer into this
        // optional. Left empty it stands for an asset without facts.
        std::optional<MapWatchlistFacts> facts;
        if (members != "none")
            facts = MapWatchlistFacts::fromJson(factsWith(members), freshness);
        QCOMPARE(matchText(mapWatchlistMatches(watchlist, facts ? &*facts : nullptr, tenAm())), match);
    }
};

// The class is visible in this .cpp alone, so whoever runs the tests gets it as a plain `QObject`,
// with ownership.
std::unique_ptr<QObject> makeWatchlistFactsTest()
{
    return std::make_unique<WatchlistFactsTest>();
}

} // namespace vantorel

#include "test_map_watchlist_facts.moc"
