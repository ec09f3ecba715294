// The history panel's values and the history replies' rules: which days, filters and pages go
// out, and what a change page or a device-log page must hold to be read at all.

#include "asset_control_tests.h"

#include "../live_map/sim_harness.h"
#include "../live_map/task_runner.h"
#include "asset_control/asset_control_history_api.h"
#include "asset_control/asset_control_history_models.h"
#include "asset_control/asset_control_history_panel.h"
#include "asset_control/native_asset_control_api.h"
#include "core/json.h"
#include "sim/platform_simulator.h"
#include "support/core/scoped_time_zone.h"
#include "support/json_changes.h"
#include "support/sim/sim_http.h"

#include <QSet>
#include <QTest>
#include <QUrlQuery>

#include <functional>
#include <string>
#include <vector>

namespace vantorel {

using Change = testing::JsonChange;
using testing::changed;
using testing::erase;
using testing::set;

namespace {

/// The sentence `run` fails with as a history argument or format error, "" when it passes; any
/// other failure is named, so a row never passes on the wrong kind of error.
QString refusalOf(const std::function<void()>& run, bool argument)
{
    try {
        // A lambda that returns a task may drop it here: what this function sees is an error
        // thrown by the call itself, not one stored in the task.
        run();
    } catch (const AssetControlHistoryArgumentError& error) {
        return argument ? error.message() : QStringLiteral("(an argument error: %1)").arg(error.message());
    } catch (const AssetControlHistoryFormatError& error) {
        return argument ? QStringLiteral("(a format error: %1)").arg(error.message()) : error.message();
    } catch (const std::exception& error) {
        // Handlers are tried in order, so the general one stands last; placed first it could take
        // the history errors and hide their own sentences.
        return QStringLiteral("(another failure: %1)").arg(QString::fromUtf8(error.what()));
    }
    // A null text, which QString compares as equal to an empty one, so it matches the rows that
    // expect fine.
    return {};
}

// The expected sentence of a row that must be accepted: no sentence at all.
const QString fine;
const QString invalidData = QStringLiteral("Invalid asset history data.");
const QString invalidDate = QStringLiteral("Invalid history date.");

// Keeps to each rule of a change page, so a row can break one thing and know what caused the
// refusal. The first change has its texts filled; the second shows what may be empty, null or left
// out, such as its texts, details_truncated and occurred_at. Page 2 is followed by 3, which leaves
// room to move the numbers both ways.
const char* changesPage = R"({"page": 2, "next_page": 3, "has_more": true, "asset_id": "5", "client_id": "2",
    "timezone": "Australia/Brisbane", "started_at": "2023-01-01T00:00:00Z",
    "field_choices": [{"key": "name", "label": "Name"}, {"key": "site", "label": "Site"}],
    "record_groups": [{"key": "asset", "label": "Asset"}],
    "items": [
      {"id": "c-1", "actor": "Dana Reyes", "actor_kind": "user", "actor_kind_label": "Person", "source": "Web",
       "summary": "Moved to another site", "action": "update", "object_type": "asset", "object_label": "Tipper 7",
       "legacy": false, "occurred_at": "2024-03-04T12:00:00+10:00",
       "rows": [{"label": "Site", "is_list": false, "before": "Depot North", "after": "Depot South",
                 "added": [], "removed": []}],
       "files": [{"event_id": "9000000000000005000", "name": "inspection.jpg"}]},
      {"id": "c-2", "actor": "", "actor_kind": "system", "actor_kind_label": "System", "source": "",
       "summary": "", "action": "", "object_type": "", "object_label": "", "legacy": true,
       "details_truncated": null, "rows": [], "files": []}]})";

// Both records carry the same instant, which newest-first order allows, so moving either by one
// second is enough to break the order. The second has a null speed and no display values, and
// latitude in the first is a member no column names.
const char* deviceLogPage = R"({"asset_id": "5", "timezone": "UTC", "has_more": true, "next_cursor": "before:2",
    "columns": [{"key": "speed", "label": "Speed", "type": "number", "default_visible": true},
                {"key": "event", "label": "Event", "type": "text", "default_visible": false}],
    "source": {"ordering": "recorded_at_desc", "corrections": "canonical_map_neighbours", "live_mode": "manual",
               "backend": "timeseries", "tracker_id": "356938035643809"},
    "items": [
      {"id": "8000000000000500000", "recorded_at": "2024-03-04T23:30:00Z", "values": {"speed": 42, "event": "Heartbeat"},
       "display_values": {"speed": "42 km/h"}, "latitude": -27.4},
      {"id": "8000000000000500001", "recorded_at": "2024-03-04T23:30:00Z", "values": {"speed": null}}]})";

} // namespace

class AssetControlHistoryTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testing::SimulatorFixture> m_sim;
    std::unique_ptr<testing::SimClient> m_client;
    // Made from the api moved out of m_client. m_history is built from it in turn, so it stands
    // before m_history here and goes after it in cleanupTestCase.
    std::unique_ptr<NativeAssetControlApi> m_api;
    std::unique_ptr<NativeAssetControlHistoryApi> m_history;
    // Stays empty until initTestCase finds an asset the account may see, and being empty is also
    // what keeps that search going.
    QString m_assetId;

    NativeAssetControlHistoryApi& history() { return *m_history; }

    static QString pathOf(const QString& assetId, const char* section)
    {
        return QStringLiteral("/native-asset-control/assets/%1/%2/").arg(assetId, QLatin1String(section));
    }

    /// What the last read of a section asked the platform.
    QUrlQuery sent(const char* section) { return m_sim->control().lastRequest(pathOf(m_assetId, section)).query; }

    // Taken before and after a call, the count shows whether the call reached the platform at all.
    int requestsOf(const char* section) { return m_sim->control().requestCount(pathOf(m_assetId, section)); }

    /// The sentence a read fails with as asset control reports it.
    template <typename T>
    static QString failureOf(QCoro::Task<T> task)
    {
        // The word template is needed because the type of start's result depends on T; without it
        // the angle bracket would be read as less-than.
        return testing::start(std::move(task)).template failure<AssetControlException>().message();
    }

    /// A reply of the changes or device-log page the platform could send for asset 5, which a
    /// row then breaks.
    Json wireChanges(const std::vector<Change>& changes)
    {
        // Adds what a reply carries around the page: the version, the user's id and an echo of the
        // question. The echo is that of page 2 without a filter, where unset texts are empty and
        // unset days are null. The time zone is the one the page itself names.
        Json reply = changed(changesPage,
                             {set("/version", 1), set("/website_user_id", m_api->websiteUserId().toStdString()),
                              set("/request",
                                  Json{{"page", 2},
                                       {"who", ""},
                                       {"kind", ""},
                                       {"what", ""},
                                       {"field", ""},
                                       {"date_from", nullptr},
                                       {"date_to", nullptr},
                                       {"timezone", "Australia/Brisbane"}})});
        // The row's changes go in last, so they can also erase or overwrite the echo added above,
        // as with /request/who.
        return changed(std::move(reply), changes);
    }

    Json wireDeviceLog(const std::vector<Change>& changes)
    {
        // The echo of a read with the limit 50 and no days. It names no cursor, and a read that
        // sent before:1 still takes this reply, so a missing cursor in the echo is no reason to
        // refuse.
        Json reply = changed(
            deviceLogPage,
            {set("/version", 1), set("/website_user_id", m_api->websiteUserId().toStdString()),
             set("/request", Json{{"limit", 50}, {"date_from", nullptr}, {"date_to", nullptr}, {"timezone", "UTC"}})});
        return changed(std::move(reply), changes);
    }

    void answer(const char* section, const Json& reply)
    {
        // Tied to asset 5 because both fixtures name asset 5. A reply about another asset than the
        // one asked for would be refused before the broken part mattered.
        m_sim->control().answerRaw(pathOf(QStringLiteral("5"), section), testing::rawJson(encodeJson(reply)));
    }

private slots:
    // Runs once before the first test; what it builds is shared by the tests below, which is why a
    // row has to clean up its own answers.
    void initTestCase()
    {
        m_sim = std::make_unique<testing::SimulatorFixture>();
        m_sim->useAsAppPlatform();
        m_client = std::make_unique<testing::SimClient>(*m_sim, QStringLiteral("planner"));
        const sim::Account planner = m_sim->account(QStringLiteral("planner"));
        m_api =
            std::make_unique<NativeAssetControlApi>(std::move(m_client->api), QString::number(planner.websiteUserId));
        m_history = std::make_unique<NativeAssetControlHistoryApi>(*m_api);
        m_sim->control().run([&](sim::PlatformSimulator& s) {
            // The first asset whose client the account may see is kept: once the id is filled, the
            // condition fails for the rest.
            for (const sim::FleetAsset& asset : s.fleet().assets())
                if (m_assetId.isEmpty() && planner.seesClient(asset.clientId))
                    m_assetId = QString::number(asset.id);
        });
        // Qt Test runs no test function when initTestCase fails, so a simulator without a visible
        // asset stops here and not in a row of requests for an empty id.
        QVERIFY(!m_assetId.isEmpty());
    }

    // Lets go in the reverse order of building, so nothing outlives what it was made from.
    void cleanupTestCase()
    {
        m_history.reset();
        m_api.reset();
        m_client.reset();
        m_sim.reset();
    }

    // Called after each row, failed ones included. Without it an answer set for asset 5 in one row
    // would still be given in the next.
    void cleanup() { m_sim->control().clearFaults(); }

    void dates_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("refusal");
        const QString open; // a null text leaves the end open
        const QString backwards = QStringLiteral("The history end must follow its start.");
        QTest::newRow("both open") << open << open << fine;
        QTest::newRow("from alone") << QStringLiteral("2024-03-01") << open << fine;
        QTest::newRow("to alone") << open << QStringLiteral("2024-03-01") << fine;
        // The end may be the start's own day: a range counts both its days, so this is one day and
        // not an empty range.
        QTest::newRow("the same day twice") << QStringLiteral("2024-05-01") << QStringLiteral("2024-05-01") << fine;
        QTest::newRow("from the day after to")
            << QStringLiteral("2024-05-02") << QStringLiteral("2024-05-01") << backwards;
        QTest::newRow("from a year after to")
            << QStringLiteral("2025-01-01") << QStringLiteral("2024-12-31") << backwards;
        QTest::newRow("29 February of a leap year") << QStringLiteral("2024-02-29") << open << fine;
        // 2023 has no 29 February, so a day must exist in the calendar and not just have the right
        // form.
        QTest::newRow("29 February of 2023") << QStringLiteral("2023-02-29") << open << invalidDate;
        QTest::newRow("30 February") << open << QStringLiteral("2024-02-30") << invalidDate;
        QTest::newRow("31 April") << QStringLiteral("2024-04-31") << open << invalidDate;
        QTest::newRow("month 13") << QStringLiteral("2024-13-01") << open << invalidDate;
        QTest::newRow("day 00") << QStringLiteral("2024-03-00") << open << invalidDate;
        // This row and the next three fix the years from both sides: 1900 to 2999 are taken, 1899
        // and 3000 are refused.
        QTest::newRow("the last day of 1899") << QStringLiteral("1899-12-31") << open << invalidDate;
        QTest::newRow("the first day of 1900") << QStringLiteral("1900-01-01") << open << fine;
        QTest::newRow("the last day of 2999") << open << QStringLiteral("2999-12-31") << fine;
        QTest::newRow("the first day of 3000") << open << QStringLiteral("3000-01-01") << invalidDate;
        QTest::newRow("a month without its zero") << QStringLiteral("2024-3-05") << open << invalidDate;
        // In many regular expression dialects a closing dollar sign also matches just before a
        // final line feed, so this row guards the end of the pattern.
        QTest::newRow("a line feed after the day") << QStringLiteral("2024-03-05\n") << open << invalidDate;
        QTest::newRow("a space before the day") << open << QStringLiteral(" 2024-03-05") << invalidDate;
        QTest::newRow("a time after the day") << QStringLiteral("2024-03-05T00:00") << open << invalidDate;
        QTest::newRow("slashes") << QStringLiteral("2024/03/05") << open << invalidDate;
        // These four characters spell 2024 and count as digits in Unicode. A check with
        // QChar::isDigit would take them, but a day has to be written in ASCII digits.
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0662\u0660\u0662\u0664-03-05") << open << invalidDate;
        // Empty but not null, so it is handed over as a day that was given, unlike the open ends
        // above.
        QTest::newRow("an empty day") << QStringLiteral("") << open << invalidDate;
    }

    void dates()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, refusal);
        // The test is isNull and not isEmpty on purpose: with isEmpty the empty day would become
        // an open end and its row would no longer be refused.
        const auto end = [](const QString& text) { return text.isNull() ? std::nullopt : std::optional(text); };
        QCOMPARE(refusalOf([&] { AssetControlHistoryDates(end(from), end(to)); }, true), refusal);
    }

    void datesQuery()
    {
        using Query = AssetControlHistoryQuery;
        const QString from = QStringLiteral("date_from");
        const QString to = QStringLiteral("date_to");
        // An open end is left out of the query and not sent as an empty value; with both ends open
        // the query is empty.
        QCOMPARE(AssetControlHistoryDates().query(), Query());
        QCOMPARE(AssetControlHistoryDates(QStringLiteral("2024-03-01"), std::nullopt).query(),
                 Query({{from, QStringLiteral("2024-03-01")}}));
        QCOMPARE(AssetControlHistoryDates(std::nullopt, QStringLiteral("2024-03-09")).query(),
                 Query({{to, QStringLiteral("2024-03-09")}}));
        QCOMPARE(AssetControlHistoryDates(QStringLiteral("2024-03-01"), QStringLiteral("2024-03-09")).query(),
                 Query({{from, QStringLiteral("2024-03-01")}, {to, QStringLiteral("2024-03-09")}}));
    }

    void day_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("day");
        // The year is filled up to four digits. The function just writes a date, so it takes 987
        // although a range refuses years before 1900.
        QTest::newRow("5 March 987") << QDate(987, 3, 5) << QStringLiteral("0987-03-05");
        QTest::newRow("1 December 2024") << QDate(2024, 12, 1) << QStringLiteral("2024-12-01");
        QTest::newRow("31 January 2999") << QDate(2999, 1, 31) << QStringLiteral("2999-01-31");
    }

    void day()
    {
        QFETCH(QDate, date);
        QFETCH(QString, day);
        QCOMPARE(AssetControlHistoryDates::day(date), day);
    }

    void deviceRange_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("refusal");
        const QString tooLong = QStringLiteral("Choose up to 31 calendar days.");
        // Both end days count: 1 to 31 March is 31 days and passes, 1 March to 1 April is 32 and
        // does not.
        QTest::newRow("all of March") << QByteArray("UTC") << QStringLiteral("2024-03-01")
                                      << QStringLiteral("2024-03-31") << fine;
        QTest::newRow("1 March to 1 April")
            << QByteArray("UTC") << QStringLiteral("2024-03-01") << QStringLiteral("2024-04-01") << tooLong;
        // Europe moves its clocks on 31 March 2024: a day of 23 hours changes nothing.
        QTest::newRow("all of March across the clock change")
            << QByteArray("Europe/Berlin") << QStringLiteral("2024-03-01") << QStringLiteral("2024-03-31") << fine;
        // Shows why the days must be counted on the calendar. From midnight to midnight this is 31
        // times 24 less one hour, 743 hours, or 30 whole days of 24. Adding the end day gives 31,
        // and the range of 32 days would slip through.
        QTest::newRow("1 March to 1 April across the clock change")
            << QByteArray("Europe/Berlin") << QStringLiteral("2024-03-01") << QStringLiteral("2024-04-01") << tooLong;
        // 20 to 31 March is 12 days and 1 to 19 April is 19, together 31. Sydney sets its clocks
        // back on 7 April 2024, so one of them has 25 hours, which must not count as a day more.
        QTest::newRow("31 days into the clock change from the south")
            << QByteArray("Australia/Sydney") << QStringLiteral("2024-03-20") << QStringLiteral("2024-04-19") << fine;
        // 31 days of December and 1 January make 32, so the count has to carry over the change of
        // year.
        QTest::newRow("32 days over a year's end")
            << QByteArray("UTC") << QStringLiteral("2024-12-01") << QStringLiteral("2025-01-01") << tooLong;
        QTest::newRow("one day") << QByteArray("UTC") << QStringLiteral("2024-03-01") << QStringLiteral("2024-03-01")
                                 << fine;
        // With one end open there is no length to measure, so this check passes it. That a device
        // log needs both days is refused by the deviceLog call itself.
        QTest::newRow("an open start") << QByteArray("UTC") << QString() << QStringLiteral("2024-04-01") << fine;
    }

    void deviceRange()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, refusal);
        // Set before the range is made and checked, so both happen in the row's own zone.
        const testing::ScopedTimeZone local(zone.constData());
        const AssetControlHistoryDates dates(from.isNull() ? std::nullopt : std::optional(from), to);
        // The range itself was built outside the lambda, as these days are well formed and in
        // order; what is tested here is the length alone.
        QCOMPARE(refusalOf([&] { dates.validateDeviceRange(); }, true), refusal);
    }

    void filter_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("sentWho");
        const QString unprintable = QStringLiteral("Use a printable history author filter.");
        const QString unknownKind = QStringLiteral("Unknown change author filter.");
        const QString none;
        QTest::newRow("nothing") << none << none << none << none << fine << none;
        // The author is trimmed before it is kept, so the filter holds Dana Reyes without the
        // spaces and the tab.
        QTest::newRow("a name with spaces around it")
            << QStringLiteral("  Dana Reyes \t") << none << none << none << fine << QStringLiteral("Dana Reyes");
        QTest::newRow("only spaces") << QStringLiteral("   ") << none << none << none << fine << none;
        // Trimming removes a tab at the ends but not one inside. A tab or line feed there has its
        // own sentence, while the other control characters below get the general one.
        QTest::newRow("a tab inside the name")
            << QStringLiteral("Dana\tReyes") << none << none << none << unprintable << none;
        QTest::newRow("a line feed inside the name")
            << QStringLiteral("Dana\nReyes") << none << none << none << unprintable << none;
        QTest::newRow("a control character inside the name")
            << QStringLiteral("Dana\u0001Reyes") << none << none << none << invalidData << none;
        QTest::newRow("U+007F inside the name")
            << QStringLiteral("Dana\u007fReyes") << none << none << none << invalidData << none;
        // The length counts after trimming: 124 characters are given, 120 remain, and 120 is still
        // allowed.
        QTest::newRow("120 characters and spaces")
            << QStringLiteral("  %1  ").arg(QString(120, u'a')) << none << none << none << fine << QString(120, u'a');
        QTest::newRow("121 characters") << QString(121, u'a') << none << none << none << invalidData << none;
        QTest::newRow("people") << none << QStringLiteral("people") << none << none << fine << none;
        QTest::newRow("system") << none << QStringLiteral("system") << none << none << fine << none;
        QTest::newRow("People in capitals") << none << QStringLiteral("People") << none << none << unknownKind << none;
        QTest::newRow("robots") << none << QStringLiteral("robots") << none << none << unknownKind << none;
        // Unlike the author, the kind is not trimmed or folded to lower case; it must be exactly
        // people, system or empty.
        QTest::newRow("people with a space")
            << none << QStringLiteral("people ") << none << none << unknownKind << none;
        QTest::newRow("words of 100 characters")
            << none << none << QString(100, u'w') << QString(100, u'f') << fine << none;
        QTest::newRow("words of 101 characters") << none << none << QString(101, u'w') << none << invalidData << none;
        QTest::newRow("a field of 101 characters") << none << none << none << QString(101, u'f') << invalidData << none;
        // Line breaks are allowed in the words searched for, although the author filter refuses
        // them.
        QTest::newRow("words over two lines")
            << none << none << QStringLiteral("moved\r\nsite") << none << fine << none;
        // QStringLiteral takes its length from the literal, so the NUL stays inside the text.
        // Built from a plain char pointer it would end after si and pass.
        QTest::newRow("a field with a NUL")
            << none << none << none << QStringLiteral("si\u0000te") << invalidData << none;
    }

    void filter()
    {
        QFETCH(QString, who);
        QFETCH(QString, kind);
        QFETCH(QString, what);
        QFETCH(QString, field);
        QFETCH(QString, refusal);
        QFETCH(QString, sentWho);
        // Built inside the lambda so that a throwing constructor can be caught, and an optional so
        // that the filter can still be read afterwards.
        std::optional<AssetControlChangesFilter> made;
        QCOMPARE(refusalOf([&] { made.emplace(who, kind, what, field); }, true), refusal);
        // Empty when the constructor refused, and then there is no author to compare.
        if (made)
            QCOMPARE(made->who(), sentWho);
    }

    void filterQueryKeepsItsOrder()
    {
        const AssetControlChangesFilter everything(
            QStringLiteral(" Sam "), QStringLiteral("people"), QStringLiteral("site"), QStringLiteral("site"),
            AssetControlHistoryDates(QStringLiteral("2024-03-01"), QStringLiteral("2024-03-04")));
        // The author goes out trimmed, and the parts keep the order of the constructor's
        // arguments, with the days last.
        QCOMPARE(everything.query(),
                 AssetControlHistoryQuery({{QStringLiteral("who"), QStringLiteral("Sam")},
                                           {QStringLiteral("kind"), QStringLiteral("people")},
                                           {QStringLiteral("what"), QStringLiteral("site")},
                                           {QStringLiteral("field"), QStringLiteral("site")},
                                           {QStringLiteral("date_from"), QStringLiteral("2024-03-01")},
                                           {QStringLiteral("date_to"), QStringLiteral("2024-03-04")}}));
        // Unset texts and the open start leave no trace in the query, so it shrinks to two parts
        // and the order of the rest holds.
        const AssetControlChangesFilter some(QString(), QString(), QStringLiteral("renamed"), QString(),
                                             AssetControlHistoryDates(std::nullopt, QStringLiteral("2024-03-04")));
        QCOMPARE(some.query(),
                 AssetControlHistoryQuery({{QStringLiteral("what"), QStringLiteral("renamed")},
                                           {QStringLiteral("date_to"), QStringLiteral("2024-03-04")}}));
        QCOMPARE(AssetControlChangesFilter().query(), AssetControlHistoryQuery());
    }

    void valueText_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("shown");
        QTest::newRow("nothing") << QStringLiteral("null") << QStringLiteral("Not recorded");
        // An empty text reads the same as null, but a single space, in the next row, is a value
        // and is shown as it is.
        QTest::newRow("an empty text") << QStringLiteral(R"("")") << QStringLiteral("Not recorded");
        QTest::newRow("a space") << QStringLiteral(R"(" ")") << QStringLiteral(" ");
        QTest::newRow("true") << QStringLiteral("true") << QStringLiteral("Yes");
        QTest::newRow("false") << QStringLiteral("false") << QStringLiteral("No");
        QTest::newRow("zero") << QStringLiteral("0") << QStringLiteral("0");
        QTest::newRow("a negative integer") << QStringLiteral("-17") << QStringLiteral("-17");
        // A double cannot hold this number exactly, so the row proves that integers are turned to
        // text as integers.
        QTest::newRow("the largest integer")
            << QStringLiteral("9223372036854775807") << QStringLiteral("9223372036854775807");
        QTest::newRow("a real") << QStringLiteral("12.5") << QStringLiteral("12.5");
        // A real without a fraction loses its point, so 3.0 and the integer 3 look the same to the
        // reader.
        QTest::newRow("a real with a whole value") << QStringLiteral("3.0") << QStringLiteral("3");
        // The rule for empty texts holds for each item of a list too. The item true is a text
        // here, so it stays true and does not become Yes.
        QTest::newRow("a text, an empty text and true")
            << QStringLiteral(R"(["Depot North", "", "true"])") << QStringLiteral("Depot North, Not recorded, true");
        // A list without items is shown as nothing, not as Not recorded: the list was recorded,
        // and it was empty.
        QTest::newRow("an empty list") << QStringLiteral("[]") << QStringLiteral("");
        QTest::newRow("a text that says null") << QStringLiteral(R"("null")") << QStringLiteral("null");
    }

    void valueText()
    {
        QFETCH(QString, json);
        QFETCH(QString, shown);
        // The before and after of a change row are the one place a value may be a list.
        const Json row{{"label", "Field"}, {"is_list", false},       {"before", decodeJson(json.toUtf8())},
                       {"after", nullptr}, {"added", Json::array()}, {"removed", Json::array()}};
        // The value travels through a full change row, so the reader of before is tested along
        // with the text it leads to.
        QCOMPARE(assetControlHistoryValue(AssetControlChangeRow::fromJson(row).before), shown);
    }

    void valueTextOfAMixedList()
    {
        // Lists arrive as texts only; in the model a list may hold what any value may.
        const AssetControlHistoryValue list = QStringList{QStringLiteral("Hire"), QString(), QStringLiteral("Yes")};
        QCOMPARE(assetControlHistoryValue(list), QStringLiteral("Hire, Not recorded, Yes"));
        QCOMPARE(assetControlHistoryValue(AssetControlHistoryValue(true)), QStringLiteral("Yes"));
        // A quarter is exact in binary, so the text comes out without a tail of rounding digits.
        QCOMPARE(assetControlHistoryValue(AssetControlHistoryValue(-0.25)), QStringLiteral("-0.25"));
    }

    void changesPageRules_data()
    {
        QTest::addColumn<std::vector<Change>>("changes");
        QTest::addColumn<QString>("refusal");
        const QString badId = QStringLiteral("Invalid asset control identifier.");
        // Makes a list of copies of one change, with the ids c-0, c-1 and so on, or with one
        // shared id. Distinct ids matter for the size rows: with a repeated id, 26 changes would
        // be refused for the wrong reason.
        const auto many = [](int count, bool distinct) {
            Json items = Json::array();
            // The second change is the model, as it has no rows or files and so stays small. The
            // call to changed with no changes just parses the text.
            const Json item = changed(changesPage, {}).at("items").at(1);
            for (int n = 0; n < count; ++n) {
                Json copy = item;
                copy["id"] = distinct ? "c-" + std::to_string(n) : std::string("c-same");
                items.push_back(copy);
            }
            return items;
        };
        QTest::newRow("the fixture") << std::vector<Change>{} << fine;
        QTest::newRow("the last page") << std::vector{set("/next_page", nullptr), set("/has_more", false)} << fine;
        QTest::newRow("the last page without next_page")
            << std::vector{erase("/next_page"), set("/has_more", false)} << fine;
        // has_more and next_page must agree: true with a number, or false with null or nothing.
        // This row and the next break it from either side.
        QTest::newRow("more without a next page") << std::vector{erase("/next_page")} << invalidData;
        QTest::newRow("a next page without more") << std::vector{set("/has_more", false)} << invalidData;
        // Here the flag and the number agree, but the next page has to be this page plus one, so 3
        // may be followed by 4 alone.
        QTest::newRow("page 3 followed by page 5") << std::vector{set("/page", 3), set("/next_page", 5)} << invalidData;
        QTest::newRow("page 0") << std::vector{set("/page", 0), set("/next_page", 1)} << invalidData;
        // 100000 is the highest page. It may be the last one, but the next row shows that it
        // cannot announce 100001.
        QTest::newRow("page 100000 as the last")
            << std::vector{set("/page", 100000), set("/next_page", nullptr), set("/has_more", false)} << fine;
        QTest::newRow("page 100000 with a next page")
            << std::vector{set("/page", 100000), set("/next_page", 100001)} << invalidData;
        QTest::newRow("the page as text") << std::vector{set("/page", "2")} << invalidData;
        // 2.0 has the value of a page but is a real in JSON, and a page number has to be an
        // integer.
        QTest::newRow("the page as 2.0") << std::vector{set("/page", 2.0)} << invalidData;
        QTest::newRow("more as the text true") << std::vector{set("/has_more", "true")} << invalidData;
        // A page without changes cannot promise more: a reader that follows next_page would go on
        // without getting anything.
        QTest::newRow("a next page with no changes") << std::vector{set("/items", Json::array())} << invalidData;
        QTest::newRow("25 changes") << std::vector{set("/items", many(25, true))} << fine;
        QTest::newRow("26 changes") << std::vector{set("/items", many(26, true))} << invalidData;
        QTest::newRow("one change id twice") << std::vector{set("/items", many(2, false))} << invalidData;
        // An asset id is a text of a whole number from 1 to 2147483647 without leading zeros.
        // Zero, one past the top and a bare number are refused here with the sentence for
        // identifiers, not the one for the page.
        QTest::newRow("the asset id 0") << std::vector{set("/asset_id", "0")} << badId;
        QTest::newRow("the asset id 2147483648") << std::vector{set("/asset_id", "2147483648")} << badId;
        QTest::newRow("the asset id as a number") << std::vector{set("/asset_id", 5)} << badId;
        // The client may be null, but one that is given follows the same rules as the asset's id,
        // so 012 is refused below.
        QTest::newRow("no client") << std::vector{set("/client_id", nullptr)} << fine;
        QTest::newRow("the client id 012") << std::vector{set("/client_id", "012")} << badId;
        QTest::newRow("an empty time zone") << std::vector{set("/timezone", "")} << invalidData;
        QTest::newRow("a time zone of 101 characters")
            << std::vector{set("/timezone", std::string(101, 'z'))} << invalidData;
        QTest::newRow("no start") << std::vector{erase("/started_at")} << fine;
        // A start may be missing, but one that is given must name its moment in full: a day that
        // exists, a time, and a zone as Z or as an offset with a colon. Without a zone the instant
        // would depend on the reader's own clock settings.
        QTest::newRow("a start without a zone")
            << std::vector{set("/started_at", "2023-01-01T00:00:00")} << invalidData;
        QTest::newRow("a start with +1000")
            << std::vector{set("/started_at", "2023-01-01T00:00:00+1000")} << invalidData;
        // A line feed after Z and one after an offset are separate rows, because the two endings
        // could be matched by different parts of a pattern.
        QTest::newRow("a start with a line feed after its zone")
            << std::vector{set("/started_at", "2023-01-01T00:00:00Z\n")} << invalidData;
        QTest::newRow("a start with its offset and a line feed")
            << std::vector{set("/started_at", "2023-01-01T00:00:00+10:00\n")} << invalidData;
        QTest::newRow("a start on 30 February")
            << std::vector{set("/started_at", "2023-02-30T00:00:00Z")} << invalidData;
        QTest::newRow("an empty start") << std::vector{set("/started_at", "")} << invalidData;
        QTest::newRow("one field choice key twice") << std::vector{set("/field_choices/1/key", "name")} << invalidData;
        QTest::newRow("a choice without a label") << std::vector{set("/record_groups/0/label", "")} << invalidData;
        Json choices = Json::array();
        // Makes the keys k0 to k1000, one entry past the limit. The label is the same throughout,
        // which is allowed: keys must differ, labels need not.
        for (int n = 0; n < 1001; ++n)
            choices.push_back({{"key", "k" + std::to_string(n)}, {"label", "Field"}});
        QTest::newRow("1001 field choices") << std::vector{set("/field_choices", choices)} << invalidData;
        // Takes k1000 off again, so the same list now sits exactly on the limit, and this time
        // goes in as the record groups.
        choices.erase(choices.size() - 1);
        QTest::newRow("1000 record groups") << std::vector{set("/record_groups", choices)} << fine;

        // One change.
        QTest::newRow("a change without legacy") << std::vector{erase("/items/0/legacy")} << invalidData;
        // A number is not taken for a flag, so 0 does not pass as false.
        QTest::newRow("legacy as 0") << std::vector{set("/items/0/legacy", 0)} << invalidData;
        QTest::newRow("details truncated as text")
            << std::vector{set("/items/0/details_truncated", "yes")} << invalidData;
        QTest::newRow("an empty change id") << std::vector{set("/items/0/id", "")} << invalidData;
        QTest::newRow("a change without its author kind") << std::vector{erase("/items/0/actor_kind")} << invalidData;
        QTest::newRow("an author kind of 101 characters")
            << std::vector{set("/items/0/actor_kind", std::string(101, 'k'))} << invalidData;
        // These texts may be empty, as in the second change, but not null.
        QTest::newRow("an object type as null") << std::vector{set("/items/0/object_type", nullptr)} << invalidData;
        // A summary may span lines and hold tabs; other control characters, such as the escape and
        // U+007F in the rows below, are refused.
        QTest::newRow("a summary over lines and tabs")
            << std::vector{set("/items/0/summary", "Moved\r\n\tsite")} << fine;
        QTest::newRow("a summary with an escape character")
            << std::vector{set("/items/0/summary", "Moved\x1b[31m")} << invalidData;
        QTest::newRow("a summary with U+007F") << std::vector{set("/items/0/summary", "Moved\x7f")} << invalidData;
        // The limits are tried on both sides: 16000 characters pass and 16001 do not.
        QTest::newRow("a summary of 16000 characters")
            << std::vector{set("/items/0/summary", std::string(16000, 's'))} << fine;
        QTest::newRow("a summary of 16001 characters")
            << std::vector{set("/items/0/summary", std::string(16001, 's'))} << invalidData;
        QTest::newRow("a change time without a zone")
            << std::vector{set("/items/0/occurred_at", "2024-03-04T12:00:00")} << invalidData;

        // Its rows and files.
        QTest::newRow("a row without is_list") << std::vector{erase("/items/0/rows/0/is_list")} << invalidData;
        QTest::newRow("a row without a label") << std::vector{set("/items/0/rows/0/label", "")} << invalidData;
        // An empty text inside a list is allowed, and is later shown as Not recorded.
        QTest::newRow("a row before as a list of texts")
            << std::vector{set("/items/0/rows/0/before", Json::array({"Hire", ""}))} << fine;
        // A list holds texts and nothing else: a single number among them refuses the whole page,
        // though a number alone is a good value.
        QTest::newRow("a row before as a list holding a number")
            << std::vector{set("/items/0/rows/0/before", Json::array({"Hire", 3}))} << invalidData;
        QTest::newRow("a row after as an object")
            << std::vector{set("/items/0/rows/0/after", Json::object({{"name", "x"}}))} << invalidData;
        QTest::newRow("a row after of 20001 characters")
            << std::vector{set("/items/0/rows/0/after", std::string(20001, 'a'))} << invalidData;
        QTest::newRow("a row after of 20000 characters")
            << std::vector{set("/items/0/rows/0/after", std::string(20000, 'a'))} << fine;
        // An item of a list has a lower limit than a value on its own: 10001 characters are too
        // many here, while a single text of 20000 passes above.
        QTest::newRow("a list item of 10001 characters")
            << std::vector{set("/items/0/rows/0/added", Json::array({std::string(10001, 'a')}))} << invalidData;
        // The 501 texts are equal, as are the 500 in the next row that pass, so repeats in a list
        // are allowed and the count alone decides.
        QTest::newRow("501 added texts") << std::vector{set("/items/0/rows/0/added",
                                                            Json(std::vector<std::string>(501, "x")))}
                                         << invalidData;
        QTest::newRow("500 removed texts")
            << std::vector{set("/items/0/rows/0/removed", Json(std::vector<std::string>(500, "x")))} << fine;
        // The largest signed 64-bit number. The next row adds one, and the one after it has a
        // digit more, so both a comparison near the limit and a plain overflow are tried.
        QTest::newRow("a file of the largest record id")
            << std::vector{set("/items/0/files/0/event_id", "9223372036854775807")} << fine;
        QTest::newRow("a file of a record id past 64 bits")
            << std::vector{set("/items/0/files/0/event_id", "9223372036854775808")} << invalidData;
        QTest::newRow("a file of a 20-digit record id")
            << std::vector{set("/items/0/files/0/event_id", "10000000000000000000")} << invalidData;
        QTest::newRow("a file of record id 0123")
            << std::vector{set("/items/0/files/0/event_id", "0123")} << invalidData;
        // Record ids travel as texts. A number of this size loses its last digits in readers that
        // keep JSON numbers as doubles, so a bare number is refused even though it would fit in 64
        // bits.
        QTest::newRow("a file of a record id as a number")
            << std::vector{set("/items/0/files/0/event_id", 9000000000000005000)} << invalidData;
        QTest::newRow("a file without a name") << std::vector{set("/items/0/files/0/name", "")} << invalidData;
        Json files = Json::array();
        // Ids run from 1 to 101 and are all valid and distinct, so the number of files is what
        // causes the refusal.
        for (int n = 0; n < 101; ++n)
            files.push_back({{"event_id", std::to_string(n + 1)}, {"name", "f.jpg"}});
        QTest::newRow("101 files") << std::vector{set("/items/0/files", files)} << invalidData;
    }

    void changesPageRules()
    {
        QFETCH(std::vector<Change>, changes);
        QFETCH(QString, refusal);
        // Read without the version, user id and echo that a reply carries; those are checked where
        // a reply is received, not by fromJson.
        const Json json = changed(changesPage, changes);
        // The flag is false because a bad page must fail as a format error. An argument error
        // would come back in brackets with its kind and not match the row.
        QCOMPARE(refusalOf([&] { AssetControlChangesPage::fromJson(json); }, false), refusal);
    }

    void changesPageReadsWhatItHolds()
    {
        const AssetControlChangesPage page = AssetControlChangesPage::fromJson(changed(changesPage, {}));
        QCOMPARE(page.assetId, QStringLiteral("5"));
        QCOMPARE(page.clientId, std::optional<QString>(QStringLiteral("2")));
        QCOMPARE(page.page, 2);
        QCOMPARE(page.nextPage, std::optional<int>(3));
        QCOMPARE(page.items.size(), 2);
        const AssetControlChange& moved = page.items.at(0);
        // 12:00 at an offset of ten hours is 02:00 UTC, and the two compare as equal because they
        // are the same instant.
        QCOMPARE(moved.occurredAt, std::optional(QDateTime(QDate(2024, 3, 4), QTime(2, 0), Qt::UTC)));
        QCOMPARE(moved.rows.at(0).label, QStringLiteral("Site"));
        QCOMPARE(assetControlHistoryValue(moved.rows.at(0).after), QStringLiteral("Depot South"));
        QCOMPARE(moved.files.at(0).name, QStringLiteral("inspection.jpg"));
        // The first change has no details_truncated and the second has it as null; a missing one
        // reads as false.
        QVERIFY(!page.items.at(0).detailsTruncated);
        QVERIFY(page.items.at(1).legacy);
        // A change without a time keeps an empty optional, so it cannot be mistaken for one at
        // some default date.
        QCOMPARE(page.items.at(1).occurredAt, std::nullopt);
        QCOMPARE(page.fieldChoices.size(), 2);
        QCOMPARE(page.recordGroups.at(0),
                 (AssetControlHistoryChoice{QStringLiteral("asset"), QStringLiteral("Asset")}));
    }

    void deviceLogPageRules_data()
    {
        QTest::addColumn<std::vector<Change>>("changes");
        QTest::addColumn<QString>("refusal");
        const QString badCursor = QStringLiteral("Invalid asset control cursor.");
        const QString badObject = QStringLiteral("Invalid asset control response object.");
        QTest::newRow("the fixture") << std::vector<Change>{} << fine;
        // The last page leaves the cursor out. A null cursor is refused further down, which
        // differs from next_page on a change page, where null is allowed.
        QTest::newRow("the last page") << std::vector{erase("/next_cursor"), set("/has_more", false)} << fine;
        QTest::newRow("an empty last page")
            << std::vector{erase("/next_cursor"), set("/has_more", false), set("/items", Json::array())} << fine;
        // The same rule as for changes: a page without records may end the log, but may not point
        // onwards.
        QTest::newRow("a cursor on an empty page") << std::vector{set("/items", Json::array())} << invalidData;
        QTest::newRow("more without a cursor") << std::vector{erase("/next_cursor")} << invalidData;
        QTest::newRow("a cursor without more") << std::vector{set("/has_more", false)} << invalidData;
        QTest::newRow("a null cursor") << std::vector{set("/next_cursor", nullptr), set("/has_more", false)}
                                       << badCursor;
        QTest::newRow("a cursor with a space") << std::vector{set("/next_cursor", "before 2")} << badCursor;
        // The length is counted inclusively: 2048 characters pass and 2049 do not. The same limit
        // holds for a cursor that a caller passes in.
        QTest::newRow("a cursor of 2048 characters")
            << std::vector{set("/next_cursor", std::string(2048, 'c'))} << fine;
        QTest::newRow("a cursor of 2049 characters")
            << std::vector{set("/next_cursor", std::string(2049, 'c'))} << badCursor;
        QTest::newRow("no columns") << std::vector{set("/columns", Json::array())} << invalidData;
        // A key may not start with a digit or hold a hyphen, and in the row after those a final
        // line feed is not overlooked.
        QTest::newRow("a column key starting with a digit")
            << std::vector{set("/columns/1/key", "1event")} << invalidData;
        QTest::newRow("a column key with a hyphen") << std::vector{set("/columns/1/key", "ev-ent")} << invalidData;
        QTest::newRow("a column key with a line feed after it")
            << std::vector{set("/columns/1/key", "event\n")} << invalidData;
        QTest::newRow("one column key twice") << std::vector{set("/columns/1/key", "speed")} << invalidData;
        QTest::newRow("a column shown as 1") << std::vector{set("/columns/0/default_visible", 1)} << invalidData;
        QTest::newRow("a column without a type") << std::vector{set("/columns/0/type", "")} << invalidData;
        // Each key under values has to be named by a column. This one is not, so the page is
        // refused, while a stray member beside values is just passed over.
        QTest::newRow("a value outside the columns") << std::vector{set("/items/1/values/heading", 90)} << invalidData;
        // The second record has a speed but no event, so a shown text for event has no value
        // behind it, although event is a column.
        QTest::newRow("a shown value outside the values")
            << std::vector{set("/items/1/display_values", Json::object({{"event", "Heartbeat"}}))} << invalidData;
        QTest::newRow("no shown values") << std::vector{erase("/items/0/display_values")} << fine;
        QTest::newRow("a value as a list")
            << std::vector{set("/items/0/values/event", Json::array({"a"}))} << invalidData;
        // The largest unsigned 64-bit number, too big for a signed one. As a measured value it is
        // accepted; as a record id a number past the signed limit is refused below.
        QTest::newRow("a value past 64 bits")
            << std::vector{set("/items/0/values/speed", 18446744073709551615ULL)} << fine;
        QTest::newRow("a real value") << std::vector{set("/items/0/values/speed", 42.5)} << fine;
        QTest::newRow("one record id twice") << std::vector{set("/items/1/id", "8000000000000500000")} << invalidData;
        QTest::newRow("a record id past 64 bits")
            << std::vector{set("/items/1/id", "9223372036854775808")} << invalidData;
        // Moves the first record one second back, so the second becomes the newer one and the
        // newest-first order breaks.
        QTest::newRow("an older record first")
            << std::vector{set("/items/0/recorded_at", "2024-03-04T23:29:59Z")} << invalidData;
        // 09:30:01 at an offset of ten hours is 23:30:01 UTC on 4 March, one second after the
        // first record.
        QTest::newRow("a newer record in another zone second")
            << std::vector{set("/items/1/recorded_at", "2024-03-05T09:30:01+10:00")} << invalidData;
        // One second less gives the first record's own instant, though the text shows another day.
        // Times are compared as instants, and equal ones may stand in either order.
        QTest::newRow("the same instant in another zone")
            << std::vector{set("/items/1/recorded_at", "2024-03-05T09:30:00+10:00")} << fine;
        // Records without a time belong at the end. In the next row one stands before a record
        // with a time, and the page is refused.
        QTest::newRow("a record without a time last") << std::vector{erase("/items/1/recorded_at")} << fine;
        QTest::newRow("a record without a time first") << std::vector{erase("/items/0/recorded_at")} << invalidData;
        // The source must be an object. A missing one and a text fail with the sentence for
        // objects, before its members are looked at.
        QTest::newRow("no source") << std::vector{erase("/source")} << badObject;
        QTest::newRow("a source as text") << std::vector{set("/source", "recorded_at_desc")} << badObject;
        // Ordering, corrections and live mode must each be the one value the page was made for,
        // since the order check and the reading of the records rest on it.
        QTest::newRow("oldest first") << std::vector{set("/source/ordering", "recorded_at_asc")} << invalidData;
        QTest::newRow("other corrections") << std::vector{set("/source/corrections", "none")} << invalidData;
        QTest::newRow("a live source") << std::vector{set("/source/live_mode", "live")} << invalidData;
        QTest::newRow("no tracker") << std::vector{erase("/source/tracker_id")} << fine;
        // The backend may be empty but not missing, while the tracker id may be missing
        // altogether.
        QTest::newRow("an empty backend") << std::vector{set("/source/backend", "")} << fine;
        QTest::newRow("no backend") << std::vector{erase("/source/backend")} << invalidData;
        // The client is optional here, but null is not a way to leave it out, unlike on a change
        // page.
        QTest::newRow("a client") << std::vector{set("/client_id", "2")} << fine;
        QTest::newRow("a null client") << std::vector{set("/client_id", nullptr)}
                                       << QStringLiteral("Invalid asset control identifier.");
        // These records have no times and no values, which is allowed, so they are the smallest
        // way to reach the limit: 101 are refused and, with one erased, 100 pass.
        Json records = Json::array();
        for (int n = 0; n < 101; ++n)
            records.push_back({{"id", std::to_string(n + 1)}, {"values", Json::object()}});
        QTest::newRow("101 records") << std::vector{set("/items", records)} << invalidData;
        records.erase(records.size() - 1);
        QTest::newRow("100 records") << std::vector{set("/items", records)} << fine;
    }

    void deviceLogPageRules()
    {
        QFETCH(std::vector<Change>, changes);
        QFETCH(QString, refusal);
        const Json json = changed(deviceLogPage, changes);
        QCOMPARE(refusalOf([&] { AssetControlDeviceLogPage::fromJson(json); }, false), refusal);
    }

    void deviceLogPageReadsWhatItHolds()
    {
        const AssetControlDeviceLogPage page = AssetControlDeviceLogPage::fromJson(changed(deviceLogPage, {}));
        QCOMPARE(page.backend, QStringLiteral("timeseries"));
        QCOMPARE(page.trackerId, std::optional<QString>(QStringLiteral("356938035643809")));
        QCOMPARE(page.nextCursor, std::optional<QString>(QStringLiteral("before:2")));
        QCOMPARE(page.columns.at(1).key, QStringLiteral("event"));
        QVERIFY(!page.columns.at(1).defaultVisible);
        const AssetControlDeviceLogRecord& first = page.records.at(0);
        QCOMPARE(first.id, QStringLiteral("8000000000000500000"));
        // The value stays the plain number, and the text with its unit is kept apart in the shown
        // values.
        QCOMPARE(assetControlHistoryValue(first.values.value(QStringLiteral("speed"))), QStringLiteral("42"));
        QCOMPARE(first.displayValues.value(QStringLiteral("speed")), QStringLiteral("42 km/h"));
        // A member the columns do not name is left out.
        QVERIFY(!first.values.contains(QStringLiteral("latitude")));
        QCOMPARE(assetControlHistoryValue(page.records.at(1).values.value(QStringLiteral("speed"))),
                 QStringLiteral("Not recorded"));
    }

    void changesPagesOverTheSimulator()
    {
        const AssetControlChangesPage first = testing::start(history().changes(m_assetId)).get();
        // The page is sent even when the caller names none, and an empty filter adds nothing to
        // it.
        QCOMPARE(sent("changes").query(QUrl::FullyDecoded), QStringLiteral("page=1"));
        QCOMPARE(first.assetId, m_assetId);
        QCOMPARE(first.items.size(), 25);
        QCOMPARE(first.nextPage, std::optional(2));
        QVERIFY(first.startedAt.has_value());
        QCOMPARE(first.fieldChoices.size(), 4);
        const AssetControlChangesPage second = testing::start(history().changes(m_assetId, {}, 2)).get();
        const AssetControlChangesPage last = testing::start(history().changes(m_assetId, {}, 3)).get();
        QCOMPARE(last.nextPage, std::nullopt);
        QSet<QString> ids;
        std::optional<QDateTime> previous;
        // The earlier time is kept outside both loops, so the order is also checked from the last
        // change of one page to the first of the next.
        for (const AssetControlChangesPage* page : {&first, &second, &last})
            for (const AssetControlChange& change : page->items) {
                ids.insert(change.id);
                // Strictly older, so a change repeated at a page's edge would fail here as well as
                // in the count of ids.
                QVERIFY(change.occurredAt && (!previous || *change.occurredAt < *previous));
                previous = change.occurredAt;
            }
        // The first page holds 25, which leaves 35 for the other two. A set drops repeats, so 60
        // ids also mean that no change came twice.
        QCOMPARE(ids.size(), 60);
    }

    void changesFilterReachesThePlatform()
    {
        const AssetControlChangesFilter filter(
            QStringLiteral("  Dana "), QStringLiteral("people"), QStringLiteral("site"), QString(),
            AssetControlHistoryDates(QStringLiteral("2023-12-01"), QStringLiteral("2024-03-04")));
        const AssetControlChangesPage page = testing::start(history().changes(m_assetId, filter)).get();
        using Items = QList<std::pair<QString, QString>>;
        // Compared as a list, so the order counts: the page first, then the filter's own parts.
        // The field was left empty and is not sent, and the author has lost his spaces.
        QCOMPARE(sent("changes").queryItems(QUrl::FullyDecoded),
                 Items({{QStringLiteral("page"), QStringLiteral("1")},
                        {QStringLiteral("who"), QStringLiteral("Dana")},
                        {QStringLiteral("kind"), QStringLiteral("people")},
                        {QStringLiteral("what"), QStringLiteral("site")},
                        {QStringLiteral("date_from"), QStringLiteral("2023-12-01")},
                        {QStringLiteral("date_to"), QStringLiteral("2024-03-04")}}));
        QCOMPARE(page.items.size(), 5);
        // Checks the answers as well as the question: each change must be by the asked author and
        // about the asked field.
        for (const AssetControlChange& change : page.items) {
            QCOMPARE(change.actor, QStringLiteral("Dana Reyes"));
            QCOMPARE(change.rows.at(0).label, QStringLiteral("Site"));
        }
        const AssetControlChangesPage days =
            testing::start(
                history().changes(m_assetId,
                                  AssetControlChangesFilter(QString(), QString(), QString(), QString(),
                                                            AssetControlHistoryDates(QStringLiteral("2024-03-01"),
                                                                                     QStringLiteral("2024-03-04")))))
                .get();
        QCOMPARE(days.items.size(), 3);
        // Changes come newest first, so the last is the oldest. It falls on 1 March, which shows
        // that the range includes its first day.
        QCOMPARE(days.items.last().occurredAt->date(), QDate(2024, 3, 1));
    }

    void deviceLogPagesToItsEnd()
    {
        const AssetControlHistoryDates days(QStringLiteral("2024-03-01"), QStringLiteral("2024-03-04"));
        std::optional<QString> cursor;
        QList<AssetControlDeviceLogRecord> records;
        int pages = 0;
        do {
            const AssetControlDeviceLogPage page = testing::start(history().deviceLog(m_assetId, days, cursor)).get();
            // The first question carries no cursor. The later ones must send back exactly the
            // cursor the page before gave.
            if (pages == 0)
                QCOMPARE(sent("device-log").query(QUrl::FullyDecoded),
                         QStringLiteral("limit=50&date_from=2024-03-01&date_to=2024-03-04"));
            else
                QCOMPARE(sent("device-log").queryItemValue(QStringLiteral("cursor"), QUrl::FullyDecoded), *cursor);
            QVERIFY(page.records.size() <= 50);
            QCOMPARE(page.columns.size(), 6);
            records.append(page.records);
            cursor = page.nextCursor;
            // A limit for the loop: if the log kept giving cursors, the test would fail at the
            // tenth page instead of running on.
            QVERIFY(++pages < 10);
        } while (cursor);
        // Four days of a record every 30 minutes, newest first over every page.
        QCOMPARE(pages, 4);
        QCOMPARE(records.size(), 4 * 48);
        QCOMPARE(records.first().recordedAt, std::optional(QDateTime(QDate(2024, 3, 4), QTime(23, 30), Qt::UTC)));
        QCOMPARE(records.last().recordedAt, std::optional(QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC)));
        QSet<QString> ids;
        for (qsizetype n = 0; n < records.size(); ++n) {
            ids.insert(records.at(n).id);
            // The records of the pages were joined, so this also compares across page edges, where
            // a wrong cursor would repeat or reorder them.
            if (n > 0)
                QVERIFY(*records.at(n).recordedAt < *records.at(n - 1).recordedAt);
        }
        QCOMPARE(ids.size(), records.size());
    }

    void argumentsAreRefusedBeforeAnythingIsSent()
    {
        // Earlier tests have sent requests of their own, so the counts are compared with these and
        // not with zero.
        const int changesBefore = requestsOf("changes");
        const int recordsBefore = requestsOf("device-log");
        const QString both = QStringLiteral("Choose both device log dates.");
        const QString badCursor = QStringLiteral("Invalid asset control cursor.");
        const auto deviceLog = [&](std::optional<QString> from, std::optional<QString> to,
                                   std::optional<QString> cursor = std::nullopt) {
            // The returned task is dropped without being awaited. A refusal must therefore be
            // thrown by the call itself; one stored in the task would go unseen and the comparison
            // would fail.
            return refusalOf([&] { history().deviceLog(m_assetId, AssetControlHistoryDates(from, to), cursor); }, true);
        };
        QCOMPARE(deviceLog(QStringLiteral("2024-03-01"), std::nullopt), both);
        QCOMPARE(deviceLog(std::nullopt, QStringLiteral("2024-03-01")), both);
        // The days are valid as a range, so it is the device log's limit of 31 days, here exceeded
        // by one, that refuses them.
        QCOMPARE(deviceLog(QStringLiteral("2024-03-01"), QStringLiteral("2024-04-01")),
                 QStringLiteral("Choose up to 31 calendar days."));
        QCOMPARE(deviceLog(std::nullopt, std::nullopt, QStringLiteral("before 2")), badCursor);
        // A null text inside a filled optional is still a cursor that was given, so it is refused
        // and not treated as a first page.
        QCOMPARE(deviceLog(std::nullopt, std::nullopt, QString()), badCursor);
        QCOMPARE(deviceLog(std::nullopt, std::nullopt, QString(2049, u'c')), badCursor);
        for (const int page : {0, -1, 100001}) {
            try {
                history().changes(m_assetId, {}, page);
                // Reached when the call did not throw; QFAIL records the failure and leaves the
                // test.
                QFAIL("a page outside 1 to 100000 was asked for");
            } catch (const AssetControlHistoryArgumentError& error) {
                QCOMPARE(error.name(), QStringLiteral("page"));
            }
        }
        // Asset ids are refused with the standard exception type, not with the history error used
        // for the other arguments.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, history().changes(QStringLiteral("012")));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, history().deviceLog(QStringLiteral("2147483648")));
        // A request sent by mistake would be on its way while the test runs on, so it gets 50 ms
        // to arrive before the counts are compared.
        QTest::qWait(50);
        QCOMPARE(requestsOf("changes"), changesBefore);
        QCOMPARE(requestsOf("device-log"), recordsBefore);
    }

    void repliesOutsideTheirRules_data()
    {
        QTest::addColumn<bool>("deviceLog");
        QTest::addColumn<std::vector<Change>>("changes");
        QTest::addColumn<QString>("cursor");
        QTest::addColumn<QString>("refusal");
        // Whatever rule a reply breaks, the user gets one sentence for its section; the finer
        // sentences of the page rules above stay inside.
        const QString changes = QStringLiteral("The server returned invalid change history. Refresh and try again.");
        const QString records = QStringLiteral("The server returned invalid device records. Refresh and try again.");
        const QString none;
        QTest::newRow("a change page as asked") << false << std::vector<Change>{} << none << fine;
        // The echo has to match the question in type as well as in value, so the text 2 is not the
        // number 2.
        QTest::newRow("the page echoed as text") << false << std::vector{set("/request/page", "2")} << none << changes;
        QTest::newRow("another author echoed") << false << std::vector{set("/request/who", "Sam")} << none << changes;
        QTest::newRow("no author echoed") << false << std::vector{erase("/request/who")} << none << changes;
        // An unset day is echoed as null. The empty text would do for an unset author, but not for
        // a day.
        QTest::newRow("an unset day echoed as text")
            << false << std::vector{set("/request/date_to", "")} << none << changes;
        QTest::newRow("another time zone echoed")
            << false << std::vector{set("/request/timezone", "UTC")} << none << changes;
        QTest::newRow("no echo") << false << std::vector{erase("/request")} << none << changes;
        QTest::newRow("another asset") << false << std::vector{set("/asset_id", "6")} << none << changes;
        // Page, next page and echo are moved together, so the reply agrees with itself. It can be
        // refused only by comparing it with the page that was asked for, which is 2.
        QTest::newRow("another page") << false
                                      << std::vector{set("/page", 1), set("/next_page", 2), set("/request/page", 1)}
                                      << none << changes;
        QTest::newRow("more without a next page") << false << std::vector{erase("/next_page")} << none << changes;
        QTest::newRow("page 3 followed by page 5")
            << false << std::vector{set("/page", 3), set("/next_page", 5), set("/request/page", 3)} << none << changes;
        QTest::newRow("a change of another form")
            << false << std::vector{set("/items/0/rows", "none")} << none << changes;

        QTest::newRow("a device-log page as asked") << true << std::vector<Change>{} << none << fine;
        // The reply points to before:2, which differs from the cursor just sent, so the reader
        // moves on.
        QTest::newRow("the next page after a cursor")
            << true << std::vector<Change>{} << QStringLiteral("before:1") << fine;
        QTest::newRow("the limit echoed as text")
            << true << std::vector{set("/request/limit", "50")} << none << records;
        QTest::newRow("the limit echoed as 50.0")
            << true << std::vector{set("/request/limit", 50.0)} << none << records;
        QTest::newRow("another limit echoed") << true << std::vector{set("/request/limit", 100)} << none << records;
        // The fixture's next cursor is before:2 as well. Following it would ask for the same page
        // again and again, so the reply is refused.
        QTest::newRow("the cursor just sent as the next")
            << true << std::vector<Change>{} << QStringLiteral("before:2") << records;
        QTest::newRow("a day echoed that was not asked")
            << true << std::vector{set("/request/date_from", "2024-03-01")} << none << records;
        QTest::newRow("another asset's records") << true << std::vector{set("/asset_id", "6")} << none << records;
        Json many = Json::array();
        // A page by itself may hold up to 100 records, but this read asked for 50, so 51 is one
        // more than the answer may bring.
        for (int n = 0; n < 51; ++n)
            many.push_back({{"id", std::to_string(n + 1)}, {"values", Json::object()}});
        QTest::newRow("51 records") << true << std::vector{set("/items", many)} << none << records;
        many.erase(many.size() - 1);
        QTest::newRow("50 records") << true << std::vector{set("/items", many)} << none << fine;
        // Midnight of 5 March is half an hour after the first record, so the newer one stands
        // second.
        QTest::newRow("the older record first")
            << true << std::vector{set("/items/1/recorded_at", "2024-03-05T00:00:00Z")} << none << records;
        QTest::newRow("a source that is no object")
            << true << std::vector{set("/source", Json::array())} << none << records;
    }

    void repliesOutsideTheirRules()
    {
        QFETCH(bool, deviceLog);
        QFETCH(std::vector<Change>, changes);
        QFETCH(QString, cursor);
        QFETCH(QString, refusal);
        const QString asset = QStringLiteral("5");
        if (deviceLog) {
            answer("device-log", wireDeviceLog(changes));
            // Null means no cursor, as in the rows that use none, so these ask for the first page.
            auto read = history().deviceLog(asset, {}, cursor.isNull() ? std::nullopt : std::optional(cursor));
            if (refusal.isEmpty())
                QCOMPARE(testing::start(std::move(read)).get().assetId, asset);
            else
                QCOMPARE(failureOf(std::move(read)), refusal);
        } else {
            answer("changes", wireChanges(changes));
            // Page 2 is asked for in each row because that is the page the fixture and its echo
            // describe.
            auto read = history().changes(asset, {}, 2);
            if (refusal.isEmpty())
                QCOMPARE(testing::start(std::move(read)).get().assetId, asset);
            else
                QCOMPARE(failureOf(std::move(read)), refusal);
        }
    }

    // These questions go to the simulator as plain requests, past the checks of the history calls.
    // They show that it refuses the same days, pages, kinds and cursors itself, so the tests above
    // do not run against a platform that takes anything.
    void simulatorAnswersQuestions_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("status");
        const QString changes = QStringLiteral("changes");
        const QString records = QStringLiteral("device-log");
        QTest::newRow("the first change page") << changes << QStringLiteral("page=1") << 200;
        QTest::newRow("no page at all") << changes << QString() << 200;
        QTest::newRow("page 0") << changes << QStringLiteral("page=0") << 400;
        QTest::newRow("page 100001") << changes << QStringLiteral("page=100001") << 400;
        QTest::newRow("a page in words") << changes << QStringLiteral("page=two") << 400;
        QTest::newRow("robots as authors") << changes << QStringLiteral("kind=robots") << 400;
        QTest::newRow("30 February") << changes << QStringLiteral("date_from=2024-02-30") << 400;
        QTest::newRow("an end before the start")
            << changes << QStringLiteral("date_from=2024-03-05&date_to=2024-03-04") << 400;
        // A single day is enough for changes, while the device log below needs both.
        QTest::newRow("a start alone for changes") << changes << QStringLiteral("date_from=2024-03-05") << 200;
        QTest::newRow("all of March's records")
            << records << QStringLiteral("limit=50&date_from=2024-03-01&date_to=2024-03-31") << 200;
        QTest::newRow("records of 1 March to 1 April")
            << records << QStringLiteral("limit=50&date_from=2024-03-01&date_to=2024-04-01") << 400;
        QTest::newRow("records from a start alone")
            << records << QStringLiteral("limit=50&date_from=2024-03-01") << 400;
        // Asking without a page is fine for changes, but the device log has to be told its limit.
        QTest::newRow("records without a limit") << records << QString() << 400;
        // The form is right but the log has no such place, so a cursor is checked against the
        // records and not just by its pattern.
        QTest::newRow("a cursor the log never gave")
            << records << QStringLiteral("limit=50&cursor=before:999999") << 400;
        // %0A is an encoded line feed and reaches the simulator as part of the cursor.
        QTest::newRow("a cursor with a line feed after it")
            << records << QStringLiteral("limit=50&cursor=before:2%0A") << 400;
        QTest::newRow("a day with a line feed after it") << changes << QStringLiteral("date_from=2024-03-01%0A") << 400;
        QTest::newRow("a cursor of another form") << records << QStringLiteral("limit=50&cursor=after:3") << 400;
    }

    void simulatorAnswersQuestions()
    {
        QFETCH(QString, section);
        QFETCH(QString, query);
        QFETCH(int, status);
        // The temporary byte array lives until the end of this statement, so its pointer is good
        // for as long as pathOf uses it.
        QString path = pathOf(m_assetId, section.toLatin1().constData());
        if (!query.isEmpty())
            path += u'?' + query;
        // The cookies are those of the signed-in client, so a refusal comes from the question and
        // not from a missing session.
        const testing::SimHttpReply reply =
            testing::simHttp(*m_sim, "GET", path,
                             {{"Cookie", m_client->cookies.cookieHeader().toUtf8()}, {"Accept", "application/json"}});
        QCOMPARE(reply.status, status);
    }

    void simulatorRefusesWhatIsNoAssetOrNoUpgrade()
    {
        const testing::SimHeaders cookie{{"Cookie", m_client->cookies.cookieHeader().toUtf8()}};
        // The id is below 2147483647 and so well formed; the 404 means that there is no such
        // asset.
        QCOMPARE(testing::simHttp(*m_sim, "GET", pathOf(QStringLiteral("2147483000"), "changes"), cookie).status, 404);
        QCOMPARE(
            testing::simHttp(*m_sim, "GET", pathOf(QStringLiteral("2147483000"), "device-log") + "?limit=50", cookie)
                .status,
            404);
        // Sent without the cookie, for an asset that does exist, so the missing session alone
        // gives the 401.
        QCOMPARE(testing::simHttp(*m_sim, "GET", pathOf(m_assetId, "changes")).status, 401);
        // A plain GET on a web socket path is answered with 426, the status that asks for an
        // upgrade of the connection.
        QCOMPARE(testing::simHttp(*m_sim, "GET", QStringLiteral("/ws/asset-control-2/nav/"), cookie).status, 426);
    }

    void aGoneAssetKeepsTheClientsSentence()
    {
        const QString gone = QStringLiteral("This asset or its history is no longer available.");
        // The id passes the check of arguments, so the request is sent and its failure comes from
        // the platform. Both sections turn it into the same sentence.
        QCOMPARE(failureOf(history().changes(QStringLiteral("2147483000"))), gone);
        QCOMPARE(failureOf(history().deviceLog(QStringLiteral("2147483000"))), gone);
    }
};

// Hands the test to the caller, who owns it; nothing is started here, as the simulator is built in
// initTestCase.
std::unique_ptr<QObject> makeAssetControlHistoryTest()
{
    return std::make_unique<AssetControlHistoryTest>();
}

} // namespace vantorel

#include "test_asset_control_history.moc"
