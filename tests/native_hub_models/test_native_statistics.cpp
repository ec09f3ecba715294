/*
 * Checks the statistics of one alert from the question to the answer. A query is turned into
 * request parameters or refused before anything is asked; fromJson() then reads a reply and
 * refuses one that contradicts itself; verify() finally compares a reply that was read with the
 * alert and the query it should answer. The fixtures alert, weekQuery() and weekReply() describe
 * the same week and agree with each other, so a test changes one detail and names the exact
 * refusal. Both functions build a fresh value on each call, which keeps the tests independent.
 */
#include "hub_model_tests.h"

#include "native_hub/native_notification_statistics.h"

#include <QTest>
#include <QTimeZone>

namespace vantorel {

using namespace hub_tests;

namespace {

// Filled by position: event 11, notification 3, asset 5 and client 2, the same four ids as in the
// context of weekReply(). verify() compares them, so both places have to change together.
const NativeNotificationStatisticsAction alert{QStringLiteral("11"), QStringLiteral("3"), QStringLiteral("5"),
                                               QStringLiteral("2")};

// Asks exactly what weekReply() answers: scope, range, clock, zone, a gap of 30 and a limit of 20.
// The dates, timelineBefore and asOf stay unset. The client "all" corresponds to a null client_id
// in the reply's selection.
NativeStatisticsQuery weekQuery()
{
    NativeStatisticsQuery query;
    query.scope = QStringLiteral("asset");
    query.clientId = QStringLiteral("all");
    query.range = QStringLiteral("7d");
    query.clock = QStringLiteral("occurrence");
    query.timeZone = QStringLiteral("Australia/Brisbane");
    query.repeatGapMinutes = 30;
    query.timelineLimit = 20;
    return query;
}

/// A week of one alert with ten events, all on a Wednesday at midnight.
Json weekReply()
{
    // Weekdays count from 0 for Monday: 1 May 2024 was a Wednesday, and its ten events are under
    // index 2. The other days have a null average, so the reader has to accept a day without one.
    Json weekdays = Json::array();
    for (int day = 0; day < 7; ++day)
        weekdays.push_back({{"weekday", day}, {"count", day == 2 ? 10 : 0}, {"day_occurrences", 1},
                            {"equivalent_days", 1.0}, {"average_per_day", day == 2 ? Json(10.0) : Json()}});
    Json hours = Json::array();
    for (int hour = 0; hour < 24; ++hour)
        hours.push_back({{"hour", hour}, {"count", hour == 0 ? 10 : 0}});
    // The cells run by weekday and then by hour, so a cell's index is weekday * 24 + hour.
    // Wednesday at midnight is 2 * 24 + 0 = 48, the index that the rows further down edit.
    Json heatmap = Json::array();
    for (int day = 0; day < 7; ++day)
        for (int hour = 0; hour < 24; ++hour)
            heatmap.push_back({{"weekday", day}, {"hour", hour}, {"count", day == 2 && hour == 0 ? 10 : 0}});
    // An inbox item with two more times. Its recorded_at is five seconds after occurred_at, so a
    // test can tell the two apart, and submitted_at is null.
    const Json event = decodeJson(QByteArray(R"({"id": "11", "asset_id": "5", "client_id": "2", "title": "Overspeed",
        "body": "", "occurred_at": "2024-05-01T00:00:00Z", "asset_name": "Tipper 7", "read": true,
        "acknowledged": false, "snoozed_until": null, "recorded_at": "2024-05-01T00:00:05Z", "submitted_at": null})"));
    // The figures have to agree: 10 recorded events are matched by the daily, weekday, hour and
    // heatmap counts, and 4 previous events by previous_daily. The previous window ends on the
    // instant at which this one starts. The first acknowledgement has no responses and therefore
    // leaves out its median and 90th percentile.
    Json reply = decodeJson(QByteArray(R"({
        "version": 1, "website_user_id": "42",
        "context": {"event_id": "11", "notification_id": "3", "asset_id": "5", "client_id": "2",
                    "notification_name": "Overspeed", "notification_type": "alert", "asset_name": "Tipper 7"},
        "selection": {"scope": "asset", "client_id": null, "range": "7d", "clock": "occurrence",
                      "repeat_gap_minutes": 30, "timezone": "Australia/Brisbane", "from": null, "to": null,
                      "as_of": "2024-05-02T00:00:00Z", "today": "2024-05-02"},
        "window": {"start": "2024-04-25T00:00:00Z", "end": "2024-05-02T00:00:00Z",
                   "previous_start": "2024-04-18T00:00:00Z", "previous_end": "2024-04-25T00:00:00Z",
                   "partial_days": false},
        "overview": {"recorded_events": 10, "previous_recorded_events": 4, "average_per_day": 1.43,
                     "last_event_at": "2024-05-01T00:00:00Z", "change_percent": -12.5, "affected_assets": 1},
        "daily": [{"date": "2024-05-01", "count": 10}],
        "previous_daily": [{"date": "2024-04-20", "count": 4}],
        "repeats": {"groups": 1, "repeat_events": 3, "largest_group": 3, "gap_minutes": 30, "interval_count": 9,
                    "median_gap_seconds": 600, "shortest_gap_seconds": 300,
                    "top_groups": [{"start": "2024-05-01T00:00:00Z", "end": "2024-05-01T00:20:00Z",
                                    "asset_id": "5", "asset_name": "Tipper 7", "count": 3}],
                    "assets": [{"asset_id": "5", "asset_name": "Tipper 7", "count": 10}]},
        "engagement": {"current": {"read": 4, "acknowledged": 2, "snoozed": 0, "unread": 6},
                       "history": {"tracking_started_at": null, "eligible_events": 10, "historical_not_recorded": 0,
                                   "first_read": {"responded_events": 4, "median_seconds": 60, "p90_seconds": 120},
                                   "first_ack": {"responded_events": 0}}},
        "delivery": {"email": {"sent": 10}, "sms": {}, "decisions": {"sent": 10, "skipped": 0},
                     "push_attempts": {}, "routes": {}, "coverage": {"covered": 10}},
        "timeline": {"ordering": "id_desc", "next_before": null, "limit": 20},
        "notices": ["Times are shown in Australia/Brisbane."],
        "time_labels": {"2024-05-01T10:00:00+10:00": "1 May, midnight"}})"));
    // The generated lists go in after the text is decoded, which saves writing out 7, 24 and 168
    // entries by hand.
    reply["weekdays"] = weekdays;
    reply["hours"] = hours;
    reply["heatmap"] = heatmap;
    reply["timeline"]["items"] = Json::array({event});
    return reply;
}

} // namespace

// As Q_OBJECT stands in a .cpp file, the .moc included at the end is part of the class. The
// private slots are the tests, and those ending in _data supply the rows for the slot they are
// named after.
class TestNativeStatistics : public QObject
{
    Q_OBJECT

private slots:
    // Fills in all the optional parts of the query to fix where they go: behind the required ones,
    // in the order of the list below.
    void writesTheQueryInItsOrder()
    {
        NativeStatisticsQuery query = weekQuery();
        query.range = QStringLiteral("custom");
        query.from = QStringLiteral("2024-04-01");
        query.to = QStringLiteral("2024-04-07");
        query.timelineBefore = QStringLiteral("11");
        // 36000 seconds are ten hours, so 10:00 in this zone is midnight UTC. The parameter must
        // come out in UTC with milliseconds, whatever zone the query holds.
        query.asOf = QDateTime(QDate(2024, 5, 2), QTime(10, 0), QTimeZone(36000));
        // A list of pairs, so the comparison covers the order as well as the values; a map would
        // lose it.
        const QList<std::pair<QString, QString>> expected{
            {"event_id", "11"},           {"scope", "asset"},
            {"client_id", "all"},         {"range", "custom"},
            {"clock", "occurrence"},      {"repeat_gap_minutes", "30"},
            {"timeline_limit", "20"},     {"timezone", "Australia/Brisbane"},
            {"from", "2024-04-01"},       {"to", "2024-04-07"},
            {"timeline_before", "11"},    {"as_of", "2024-05-02T00:00:00.000Z"}};
        QCOMPARE(query.parameters(alert), expected);
    }

    // The rows hold selections that can be judged without the platform. An empty from or to stands
    // for no date, and an empty refusal means that the parameters are built.
    void refusesASelectionBeforeAsking_data()
    {
        QTest::addColumn<QString>("range");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("timeZone");
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<QString>("refusal");
        const QString zone = QStringLiteral("Australia/Brisbane");
        const QString days = QStringLiteral("Choose at most 90 calendar days.");
        // Both ends count. From 1 January to 30 March 2024, a leap year, is 31 + 29 + 30 = 90
        // calendar days; one day later, in the next row, it is 91 and refused.
        QTest::newRow("89 days after the start") << "custom" << "2024-01-01" << "2024-03-30" << zone << "all" << "";
        QTest::newRow("90 days after the start") << "custom" << "2024-01-01" << "2024-03-31" << zone << "all" << days;
        // The span is just three days, so the refusal comes from the start before 1970, though the
        // message is the one for the length.
        QTest::newRow("a start in 1969") << "custom" << "1969-12-31" << "1970-01-02" << zone << "all" << days;
        QTest::newRow("an end before the start") << "custom" << "2024-03-02" << "2024-03-01" << zone << "all" << days;
        QTest::newRow("a day that does not exist")
            << "custom" << "2024-02-30" << "2024-03-01" << zone << "all" << "Invalid statistics date.";
        // Dates go with the custom range and no other; a single date on a 7d query is enough to
        // refuse it.
        QTest::newRow("a custom date on a week")
            << "7d" << "2024-01-01" << "" << zone << "all" << "Custom dates need a custom range.";
        QTest::newRow("a time zone with a space")
            << "7d" << "" << "" << "Australia/Lord Howe" << "all" << "Invalid statistics timezone.";
        QTest::newRow("a time zone of 81 characters")
            << "7d" << "" << "" << QString(81, u'a') << "all" << "Invalid statistics timezone.";
        // No zone has this name, yet the text passes: before asking, the form and the length of 80
        // are checked, not whether the zone exists.
        QTest::newRow("a time zone of 80 characters") << "7d" << "" << "" << QString(80, u'a') << "all" << "";
        // A query may name "all" or the alert's own client, which is 2. The next row names 6 and
        // is refused.
        QTest::newRow("the alert's own client") << "7d" << "" << "" << zone << "2" << "";
        QTest::newRow("another client")
            << "7d" << "" << "" << zone << "6" << "The alert belongs to another client.";
        QTest::newRow("an unknown range") << "1y" << "" << "" << zone << "all" << "Invalid statistics selection.";
    }

    void refusesASelectionBeforeAsking()
    {
        QFETCH(QString, range);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, timeZone);
        QFETCH(QString, clientId);
        QFETCH(QString, refusal);
        // Starting from the valid week leaves scope, clock, gap and limit correct, so a refusal is
        // due to the five values set below.
        NativeStatisticsQuery query = weekQuery();
        query.range = range;
        // An empty text becomes an unset date. Passed on as a text, it would be a date to check
        // and no longer a missing one.
        query.from = from.isEmpty() ? std::nullopt : std::optional(from);
        query.to = to.isEmpty() ? std::nullopt : std::optional(to);
        query.timeZone = timeZone;
        query.clientId = clientId;
        QCOMPARE(refusalOf([&] { query.parameters(alert); }), refusal);
    }

    void refusesAnAlertOfAnotherClientWithAllClients()
    {
        // "all" never compares the alert's client.
        NativeNotificationStatisticsAction ofClient5 = alert;
        // The alert now belongs to client 5, and the "all" of weekQuery() still accepts it. The
        // refusal further down needs a query that names a particular client, here 6 against 5.
        ofClient5.clientId = QStringLiteral("5");
        QCOMPARE(refusalOf([&] { weekQuery().parameters(ofClient5); }), QString());
        NativeStatisticsQuery query = weekQuery();
        query.clientId = QStringLiteral("6");
        QCOMPARE(refusalOf([&] { query.parameters(ofClient5); }), QStringLiteral("The alert belongs to another client."));
    }

    // Takes an unchanged reply through both stages: fromJson() checks it against itself, verify()
    // against the question. The tests of refusals rest on this one, since they edit the same
    // reply.
    void readsAWeek()
    {
        const NativeNotificationStatistics stats = NativeNotificationStatistics::fromJson(weekReply());
        stats.verify(alert, weekQuery());
        QCOMPARE(stats.recordedEvents, 10);
        // The change is taken as sent and may be negative, unlike average_per_day, for which a
        // negative value is refused.
        QCOMPARE(stats.changePercent, std::optional(-12.5));
        QCOMPARE(stats.weekdays.at(2).averagePerDay, std::optional(10.0));
        QCOMPARE(stats.heatmap.size(), 168);
        QCOMPARE(stats.topRepeatGroups.at(0).assetName, QStringLiteral("Tipper 7"));
        QCOMPARE(stats.delivery.value(QStringLiteral("decisions")).value(QStringLiteral("sent")), 10);
        QCOMPARE(stats.timeline.at(0).recordedAt, QDateTime(QDate(2024, 5, 1), QTime(0, 0, 5), Qt::UTC));
        // The reply writes this label's key as 10:00+10:00, and it is found under midnight UTC:
        // labels are keyed by the instant and not by the text.
        QCOMPARE(stats.timeLabels.value(QDateTime(QDate(2024, 5, 1), QTime(0, 0), Qt::UTC)),
                 QStringLiteral("1 May, midnight"));
        QCOMPARE(stats.timezone(), QStringLiteral("Australia/Brisbane"));
        // Comes from the selection's as_of, the moment that verify() compares when a query sets
        // one.
        QCOMPARE(stats.asOf(), QDateTime(QDate(2024, 5, 2), QTime(0, 0), Qt::UTC));
    }

    // The screens list a group's counters as the platform sent them, not by name.
    void keepsEachGroupsCountersInTheRepliesOrder()
    {
        // The two groups under test are put in after the conversion, straight from ordered text,
        // so the test does not depend on what Json did with the order of their names.
        OrderedJson reply(weekReply());
        reply["engagement"]["current"] =
            decodeOrderedJson(R"({"read": 4, "acknowledged": 2, "snoozed": 0, "unread": 6})");
        // The order is chosen to differ from the alphabet: sorted names would give sent before
        // skipped, and acknowledged before read in the group above.
        reply["delivery"]["decisions"] = decodeOrderedJson(R"({"skipped": 0, "sent": 10})");
        const NativeNotificationStatistics stats = NativeNotificationStatistics::fromJson(reply);
        // Collects the names by iterating, as the order of iteration is what the test is about.
        const auto names = [](const NativeStatisticsCounters& counters) {
            QStringList read;
            for (const auto& [name, count] : counters)
                read.append(name);
            return read;
        };
        QCOMPARE(names(stats.currentEngagement), QStringList({"read", "acknowledged", "snoozed", "unread"}));
        QCOMPARE(names(stats.delivery.value(QStringLiteral("decisions"))), QStringList({"skipped", "sent"}));
        // Keeping the order must not cost the lookup by name: sent is now second and is still
        // found.
        QCOMPARE(stats.delivery.value(QStringLiteral("decisions")).value(QStringLiteral("sent")), 10);
        // The rules hold as for any reply.
        reply["delivery"]["decisions"] = decodeOrderedJson(R"({"skipped": 0, "Sent": 10})");
        QCOMPARE(refusalOf([&] { NativeNotificationStatistics::fromJson(reply); }),
                 QStringLiteral("Invalid statistics counter."));
    }

    // Rows edit one fact of a consistent reply. Where a count appears in several breakdowns, the
    // row changes all those that would otherwise be refused first.
    void refusesAnInconsistentReply_data()
    {
        QTest::addColumn<std::vector<Change>>("changes");
        QTest::addColumn<QString>("refusal");
        const QString inconsistent = QStringLiteral("Inconsistent notification statistics.");
        const QString coverage = QStringLiteral("Inconsistent statistics coverage.");
        // Sunday goes, and its count is 0, so the weekday counts still add up to 10. The refusal
        // can come from the number of days alone.
        Json sixDays = weekReply()["weekdays"];
        sixDays.erase(sixDays.end() - 1);
        QTest::newRow("six weekdays") << std::vector{set("/weekdays", sixDays)} << inconsistent;
        // The list still has seven entries, but 3 appears twice and 4 is gone; the length by
        // itself would not show it.
        QTest::newRow("weekday 3 twice") << std::vector{set("/weekdays/4/weekday", 3)} << inconsistent;
        QTest::newRow("hours that sum to 9") << std::vector{set("/hours/0/count", 9)} << inconsistent;
        // The second cell becomes Monday at hour 0 again. Both cells count 0, so the sum stays
        // right and the repeated pair is the fault.
        QTest::newRow("a heatmap cell twice") << std::vector{set("/heatmap/1/hour", 0)} << inconsistent;
        QTest::newRow("previous days that sum to 3") << std::vector{set("/previous_daily/0/count", 3)} << inconsistent;
        // From 1 February to 2 May 2024 is 29 + 31 + 30 + 1 = 91 days, the longest window
        // accepted. The previous window moves too, since its end may not lie after the start of
        // this one.
        QTest::newRow("a window of 91 days")
            << std::vector{set("/window/start", "2024-02-01T00:00:00Z"), set("/window/previous_start", "2024-01-01T00:00:00Z"),
                           set("/window/previous_end", "2024-02-01T00:00:00Z")}
            << QString();
        QTest::newRow("a window of 92 days")
            << std::vector{set("/window/start", "2024-01-31T00:00:00Z"), set("/window/previous_start", "2024-01-01T00:00:00Z"),
                           set("/window/previous_end", "2024-01-31T00:00:00Z")}
            << inconsistent;
        QTest::newRow("a previous window inside this one")
            << std::vector{set("/window/previous_end", "2024-04-26T00:00:00Z")} << inconsistent;
        // When there is a further page, next_before has to be the id of the last item shown. That
        // is 11 here, so 10 contradicts the list.
        QTest::newRow("a next-before that is not the last item")
            << std::vector{set("/timeline/next_before", "10")} << inconsistent;
        QTest::newRow("a timeline limit of 0") << std::vector{set("/timeline/limit", 0)} << inconsistent;
        // Three days of 2^31 - 1 and one of 2 sum to 2^31 - 1 in 32 bits.
        const std::vector<Change> nearTheLimit{set("/overview/recorded_events", 2147483647),
                                               set("/hours/0/count", 2147483647), set("/weekdays/2/count", 2147483647),
                                               set("/heatmap/48/count", 2147483647)};
        // The lambda runs on the spot to hand the row one complete list. Engagement still says 4
        // read and 6 unread, so its counters need not add up to the total; a later row shows that
        // they may not exceed it.
        QTest::newRow("sums at the 31-bit limit")
            << [&] {
                   std::vector<Change> changes = nearTheLimit;
                   changes.push_back(set("/daily/0/count", 2147483647));
                   return changes;
               }()
            << QString();
        // The true sum is 3 * 2147483647 + 2 = 6442450943; less 2^32 it is 2147483647, the stated
        // total. A 32-bit sum would accept the reply.
        QTest::newRow("sums that agree only in 32 bits")
            << [&] {
                   std::vector<Change> changes = nearTheLimit;
                   changes.push_back(set("/daily/0/count", 2147483647));
                   // The paths /daily/1 to /daily/3 lie one past the end of the list at the time
                   // they are set, so they append to it and have to come in this order.
                   changes.push_back(set("/daily/1", Json{{"date", "2024-05-02"}, {"count", 2147483647}}));
                   changes.push_back(set("/daily/2", Json{{"date", "2024-05-03"}, {"count", 2147483647}}));
                   changes.push_back(set("/daily/3", Json{{"date", "2024-05-04"}, {"count", 2}}));
                   return changes;
               }()
            << inconsistent;
        // The counts all drop to 0 together so that the sums still agree. What is left is a last
        // event time for a window without events.
        QTest::newRow("no events and a last event time")
            << std::vector{set("/overview/recorded_events", 0), set("/overview/affected_assets", 0),
                           set("/daily/0/count", 0), set("/hours/0/count", 0), set("/weekdays/2/count", 0),
                           set("/heatmap/48/count", 0), set("/engagement/current/read", 0),
                           set("/engagement/current/acknowledged", 0), set("/engagement/current/unread", 0)}
            << coverage;
        QTest::newRow("engagement without snoozed") << std::vector{erase("/engagement/current/snoozed")} << coverage;
        // 11 read of 10 recorded: an engagement counter is bounded by the number of events.
        QTest::newRow("more read than recorded") << std::vector{set("/engagement/current/read", 11)} << coverage;
        // The window's end is exclusive, so an event on that very instant belongs to the next
        // window.
        QTest::newRow("a last event at the window's end")
            << std::vector{set("/overview/last_event_at", "2024-05-02T00:00:00Z")} << coverage;
        // Once there are responses, the median and the 90th percentile are both needed. With none,
        // as in first_ack, both may be missing.
        QTest::newRow("a first read with a median and no 90th percentile")
            << std::vector{set("/engagement/history/first_read/responded_events", 3),
                           erase("/engagement/history/first_read/p90_seconds")}
            << QStringLiteral("Invalid response-time distribution.");
        // 30 seconds against a median of 60: a 90th percentile cannot lie below the median.
        QTest::newRow("a 90th percentile below the median")
            << std::vector{set("/engagement/history/first_read/p90_seconds", 30)}
            << QStringLiteral("Invalid response-time distribution.");
        QTest::newRow("a counter named Read") << std::vector{set("/delivery/email/Read", 1)}
                                              << QStringLiteral("Invalid statistics counter.");
        // The fixture's sms group is empty, so this makes exactly 33 counters, c0 to c32, with
        // names and values that are valid in themselves.
        QTest::newRow("33 counters")
            << std::vector{set("/delivery/sms", [] {
                   Json counters = Json::object();
                   for (int i = 0; i < 33; ++i)
                       counters["c" + std::to_string(i)] = 0;
                   return counters;
               }())}
            << QStringLiteral("Too many statistics counters.");
        QTest::newRow("a day that does not exist") << std::vector{set("/daily/0/date", "2024-02-30")}
                                                   << QStringLiteral("Invalid statistics date.");
        QTest::newRow("a time without an offset") << std::vector{set("/window/start", "2024-04-25T00:00:00")}
                                                  << QStringLiteral("Statistics time needs an offset.");
        // An inbox title may hold this character, a statistics text may not, so the two text rules
        // cannot be swapped for one another.
        QTest::newRow("a notice with U+007F") << std::vector{set("/notices/0", "Times\x7f")}
                                              << QStringLiteral("Invalid statistics text.");
        QTest::newRow("a negative average") << std::vector{set("/overview/average_per_day", -1)}
                                            << QStringLiteral("Invalid statistics value.");
        // A weekday outside 0 to 6 is refused as a value before the list is checked for
        // completeness, hence the message about a count.
        QTest::newRow("a weekday 7") << std::vector{set("/weekdays/6/weekday", 7)}
                                     << QStringLiteral("Invalid statistics count.");
        QTest::newRow("ordering by time") << std::vector{set("/timeline/ordering", "time_desc")}
                                          << QStringLiteral("Invalid statistics window or timeline ordering.");
        QTest::newRow("version 2") << std::vector{set("/version", 2)} << QStringLiteral("Invalid statistics version.");
        QTest::newRow("no delivery") << std::vector{erase("/delivery")} << QStringLiteral("Invalid statistics object.");
        QTest::newRow("an event id as a number") << std::vector{set("/context/event_id", 11)}
                                                 << QStringLiteral("Invalid statistics text.");
        // The message is the one of the inbox readers, not "Invalid statistics text.", because the
        // timeline's events follow the rules for inbox items.
        QTest::newRow("a timeline event with a bad title")
            << std::vector{set("/timeline/items/0/title", "Over\nspeed")} << QStringLiteral("Invalid native response text.");
    }

    void refusesAnInconsistentReply()
    {
        QFETCH(std::vector<Change>, changes);
        QFETCH(QString, refusal);
        QCOMPARE(refusalOf([&] { NativeNotificationStatistics::fromJson(changed(weekReply(), changes)); }), refusal);
    }

    // These replies are consistent in themselves and pass fromJson(); what is wrong with them
    // shows when they are held against the question.
    void refusesAReplyToAnotherQuestion_data()
    {
        QTest::addColumn<std::vector<Change>>("changes");
        QTest::addColumn<QString>("clientId");
        QTest::addColumn<bool>("answers");
        QTest::newRow("the week asked for") << std::vector<Change>{} << "all" << true;
        QTest::newRow("a timeline limit of 25") << std::vector{set("/timeline/limit", 25)} << "all" << false;
        QTest::newRow("the recorded clock") << std::vector{set("/selection/clock", "recorded")} << "all" << false;
        // With "all" the selection must hold a null client. Client 2 is refused here although it
        // is the alert's own, and accepted two lines on, where the query names it.
        QTest::newRow("a client where all were asked for") << std::vector{set("/selection/client_id", "2")} << "all"
                                                           << false;
        QTest::newRow("the alert's client asked for") << std::vector{set("/selection/client_id", "2")} << "2" << true;
        // fromJson() keeps the value as it is, and verify() wants the integer 30; the
        // floating-point 30.0 does not count as the same answer.
        QTest::newRow("a repeat gap of 30.0") << std::vector{set("/selection/repeat_gap_minutes", 30.0)} << "all"
                                              << false;
        // The gap appears in the selection and in the repeats, and both have to match the 30 of
        // the query.
        QTest::newRow("another gap in the repeats") << std::vector{set("/repeats/gap_minutes", 15)} << "all" << false;
        QTest::newRow("another time zone") << std::vector{set("/selection/timezone", "UTC")} << "all" << false;
        // The scope is a single asset, so an entry for asset 6 cannot belong to an answer about
        // asset 5.
        QTest::newRow("another asset's entry") << std::vector{set("/repeats/assets/0/asset_id", "6")} << "all" << false;
        QTest::newRow("another notification")
            << std::vector{set("/context/notification_id", "4")} << "all" << false;
    }

    void refusesAReplyToAnotherQuestion()
    {
        QFETCH(std::vector<Change>, changes);
        QFETCH(QString, clientId);
        QFETCH(bool, answers);
        // Stands outside refusalOf() because the reading must succeed for all rows; the refusal
        // under test is that of verify() alone.
        const NativeNotificationStatistics stats = NativeNotificationStatistics::fromJson(changed(weekReply(), changes));
        NativeStatisticsQuery query = weekQuery();
        query.clientId = clientId;
        QCOMPARE(refusalOf([&] { stats.verify(alert, query); }),
                 answers ? QString() : QStringLiteral("Notification statistics scope changed."));
    }

    void refusesTimelineItemsAboveTheBeforeId()
    {
        const NativeNotificationStatistics stats = NativeNotificationStatistics::fromJson(weekReply());
        NativeStatisticsQuery query = weekQuery();
        // The timeline holds item 11. Asked for items before 12 it fits; asked for items before
        // 11, in the next step, it does not, so the bound is exclusive.
        query.timelineBefore = QStringLiteral("12");
        QCOMPARE(refusalOf([&] { stats.verify(alert, query); }), QString());
        query.timelineBefore = QStringLiteral("11");
        QCOMPARE(refusalOf([&] { stats.verify(alert, query); }), QStringLiteral("Notification statistics scope changed."));
        // Clears the bound that was just refused, so the checks that follow depend on asOf alone.
        query.timelineBefore.reset();
        // 10:00 at ten hours ahead of UTC is the same instant as the reply's as_of of midnight
        // UTC, so it matches despite the other zone.
        query.asOf = QDateTime(QDate(2024, 5, 2), QTime(10, 0), QTimeZone(36000));
        QCOMPARE(refusalOf([&] { stats.verify(alert, query); }), QString());
        // One second is enough for a mismatch: the moments are compared exactly, with no
        // tolerance.
        query.asOf = query.asOf->addSecs(1);
        QCOMPARE(refusalOf([&] { stats.verify(alert, query); }), QStringLiteral("Notification statistics scope changed."));
    }
};

// Hands the test class out as a QObject, since its definition is confined to this .cpp file;
// ownership passes to the caller.
std::unique_ptr<QObject> makeNativeStatisticsTest()
{
    return std::make_unique<TestNativeStatistics>();
}

} // namespace vantorel

#include "test_native_statistics.moc"
