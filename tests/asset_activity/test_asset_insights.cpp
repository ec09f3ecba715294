/*
 * Tests the asset insights from the parsing of a reply, through the API client that fetches it, to
 * the panel state that shows it. The parsing tests patch one valid JSON reply and need no request;
 * the others talk to a simulator signed in as the dispatch account. Requests to the insights path
 * are counted against a baseline taken within the test, which shows when the panel reads and when
 * it only redraws. Panel tests run on a fake clock set to 4 March 2026, from which the default
 * window and its expected dates follow.
 */
#include "asset_activity_tests.h"

#include "live_map/activity/asset_insights.h"
#include "live_map/activity/asset_insights_format.h"
#include "live_map/activity/native_asset_insights_panel.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/sim_harness.h"
#include "live_map/task_runner.h"
#include "sim/platform_simulator.h"
#include "support/core/fake_clock.h"
#include "support/settle_posted_work.h"

#include <QTest>

#include <memory>

namespace vantorel {

using namespace testing;

namespace {

// Request counts and the last request are looked up in the simulator under this path.
const QString insightsPath = QStringLiteral("/map-view/native-asset-insights/");

/// A valid reply for 1 to 7 March 2026: one fuel, utilisation and battery row on the 2nd.
Json validReply()
{
    return Json::parse(R"({
      "version": 1,
      "window": {"from": "2026-03-01", "to": "2026-03-07", "timezone": "UTC", "granularity": "calendar_day"},
      "website_user_id": "42", "asset_id": "7", "client_id": "1",
      "fuel": {
        "rows": [{"date": "2026-03-02", "fuel_consumed_l": 20.5, "fuel_refuelled_l": 0, "suspected_drain_l": 0,
                  "refuel_events": 0, "drain_events": 0, "level": 55, "litres_available": true,
                  "last_reading_at": "2026-03-02T10:00:00Z"}],
        "state": "ready", "level_mode": "pct", "latest_level": 55, "has_any_data": true,
        "totals": {"consumed": 20.5, "refuelled": 0, "drained": 0, "refuel_events": 0, "drain_events": 0, "days": 7},
        "litres_available": true},
      "utilisation": {
        "rows": [{"source": "daily_rollup", "date": "2026-03-02", "operating_minutes": 300, "idle_minutes": 40,
                  "moving_minutes": 260, "updated_at": "2026-03-03T00:10:00+10:00"}],
        "state": "ready",
        "totals": {"operating_minutes": 300, "idle_minutes": 40, "moving_minutes": 260, "utilisation_pct": 3},
        "idle_definition": {"minimum_minutes": 5}, "data_timezone": "UTC"},
      "energy": {
        "metric_key": "ev_soc_pct", "unit": "%",
        "rows": [{"date": "2026-03-02", "min_value": 20, "max_value": 90, "avg_value": 55, "last_value": 60, "samples": 48}],
        "state": "ready", "has_any_data": true, "low_threshold": 30, "critical_threshold": 20,
        "latest_percent": 60, "energy_kwh_available": false}
    })");
}

/// Lays `patch` over `target`: objects member by member, anything else (null too) replaces.
void overlay(Json& target, const Json& patch)
{
    // Arrays are replaced whole, so a patch that gives "rows" states the complete list. A null
    // patch leaves the key in place with a null value, which is why removing a key needs the
    // separate "dropped" list in replyRules.
    if (!patch.is_object() || !target.is_object()) {
        target = patch;
        return;
    }
    // {"fuel": {"totals": {"refuel_events": 2.5}}} goes down through fuel and totals and replaces
    // that single number. For a key the target lacks, operator[] adds a null member, which the
    // recursive call then overwrites.
    for (auto it = patch.begin(); it != patch.end(); ++it)
        overlay(target[it.key()], it.value());
}

} // namespace

// Qt Test runs all test functions on one object of this class, so init() has to renew the fixture,
// the client and the time for each function and each data row.
class AssetInsightsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<SimulatorFixture> m_fixture;
    // Built on the fixture, so it must be destroyed first; cleanup() keeps that order.
    std::unique_ptr<SimClient> m_client;
    FakeClock m_clock;

    SimulatorFixture& sim() { return *m_fixture; }

    // Without an id this takes the first asset the simulator holds for client 1, which fits the
    // client_id given below. A given id is used as it stands, whether or not the simulator knows
    // it.
    LiveMapAsset asset(const QString& id = QString())
    {
        const QString assetId = id.isEmpty() ? QString::number(sim().control().assetIdsOfClient(1).at(0)) : id;
        return LiveMapAsset::fromJson(assetId, Json{{"client_id", "1"}});
    }

    // The website user id of the account m_client signs in with, so replies to that client carry
    // the id the panel and the API client are told to expect.
    QString userId() { return QString::number(sim().account(QStringLiteral("dispatch")).websiteUserId); }

private slots:
    void init()
    {
        m_fixture = std::make_unique<SimulatorFixture>();
        m_fixture->useAsAppPlatform();
        m_client = std::make_unique<SimClient>(sim(), QStringLiteral("dispatch"));
        // Set in local time, so that the calendar day is 4 March in whatever zone the tests run; a
        // fixed UTC instant could fall on the day before or after.
        m_clock.setNowMs(QDateTime(QDate(2026, 3, 4), QTime(10, 30), Qt::LocalTime).toMSecsSinceEpoch());
    }

    void cleanup()
    {
        m_client.reset();
        m_fixture.reset();
    }

    // Each row patches validReply() and then drops whole keys. The energy column matters only for
    // valid rows, as a refused reply yields nothing to look at.
    void replyRules_data()
    {
        QTest::addColumn<QString>("patch");
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("energy");
        QTest::newRow("a fuel and a utilisation row of one day") << "{}" << QStringList() << true << true;
        QTest::newRow("no energy") << "{}" << QStringList{"energy"} << true << false;
        // A null section and an absent one mean the same: a valid reply without battery figures.
        QTest::newRow("energy null") << R"({"energy": null})" << QStringList() << true << false;
        QTest::newRow("two fuel rows of one day")
            << R"({"fuel": {"rows": [{"date": "2026-03-02", "refuel_events": 0, "drain_events": 0, "litres_available": true},
                                    {"date": "2026-03-02", "refuel_events": 0, "drain_events": 0, "litres_available": true}]}})"
            << QStringList() << false << false;
        // The window ends on 7 March with that day included, so 8 March is the first day outside
        // it.
        QTest::newRow("a row after the window")
            << R"({"utilisation": {"rows": [{"source": "daily_rollup", "date": "2026-03-08", "operating_minutes": 1,
                                            "idle_minutes": 0, "moving_minutes": 1}]}})"
            << QStringList() << false << false;
        QTest::newRow("ready without rows") << R"({"fuel": {"rows": []}})" << QStringList() << false << false;
        QTest::newRow("refuel events 2.5") << R"({"fuel": {"totals": {"refuel_events": 2.5}}})" << QStringList() << false << false;
        QTest::newRow("refuel events -1") << R"({"fuel": {"totals": {"refuel_events": -1}}})" << QStringList() << false << false;
        // Counts are judged by value and not by how JSON writes them: 2.0 passes as a whole
        // number, 2.5 and -1 do not. This row also shows that the total need not equal the sum of
        // the rows, whose only refuel count is 0.
        QTest::newRow("refuel events 2.0") << R"({"fuel": {"totals": {"refuel_events": 2.0}}})" << QStringList() << true << true;
        // The valid reply has 30 over 20; swapping them puts the low threshold beneath the
        // critical one.
        QTest::newRow("low threshold under critical")
            << R"({"energy": {"low_threshold": 20, "critical_threshold": 30}})" << QStringList() << false << false;
        // The zone is changed in both places because the two must agree; otherwise the reply would
        // be refused for the mismatch and not for the zone's name.
        QTest::newRow("zone with a space")
            << R"({"window": {"timezone": "Australia/Gold Coast"}, "utilisation": {"data_timezone": "Australia/Gold Coast"}})"
            << QStringList() << false << false;
        QTest::newRow("zone with a control character")
            << R"({"window": {"timezone": "UTC\u0007"}, "utilisation": {"data_timezone": "UTC\u0007"}})" << QStringList()
            << false << false;
        QTest::newRow("region and city zone")
            << R"({"window": {"timezone": "America/Port_of_Spain"}, "utilisation": {"data_timezone": "America/Port_of_Spain"}})"
            << QStringList() << true << true;
        QTest::newRow("utilisation zone not the window's") << R"({"utilisation": {"data_timezone": "Etc/GMT"}})"
                                                           << QStringList() << false << false;
        QTest::newRow("30 February") << R"({"window": {"from": "2024-02-30"}})" << QStringList() << false << false;
        // Utilisation may exceed 100 %, whereas a battery percentage may not, as the next row
        // shows.
        QTest::newRow("utilisation of 130 %") << R"({"utilisation": {"totals": {"utilisation_pct": 130}}})"
                                             << QStringList() << true << true;
        QTest::newRow("a day's maximum of 101 %")
            << R"({"energy": {"rows": [{"date": "2026-03-02", "max_value": 101, "samples": 1}]}})" << QStringList()
            << false << false;
        // The latest level of 55 stays in the reply, and without a mode there is no telling what
        // it measures.
        QTest::newRow("latest level without a mode") << R"({"fuel": {"level_mode": null}})" << QStringList() << false << false;
        // The fuel row stays in place and contradicts the flag.
        QTest::newRow("rows without data") << R"({"fuel": {"has_any_data": false}})" << QStringList() << false << false;
        QTest::newRow("version 2") << R"({"version": 2})" << QStringList() << false << false;
        QTest::newRow("asset id with a leading zero") << R"({"asset_id": "07"})" << QStringList() << false << false;
        // The valid reply has instants with Z and with +10:00; one with neither names no definite
        // moment.
        QTest::newRow("an instant without a zone")
            << R"({"fuel": {"rows": [{"date": "2026-03-02", "refuel_events": 0, "drain_events": 0, "litres_available": true,
                                     "last_reading_at": "2026-03-02T10:00:00"}]}})"
            << QStringList() << false << false;
    }

    void replyRules()
    {
        QFETCH(QString, patch);
        QFETCH(QStringList, dropped);
        QFETCH(bool, valid);
        QFETCH(bool, energy);
        Json reply = validReply();
        // The patch goes in before keys are dropped, so a dropped key stays absent even if the
        // patch had set it.
        overlay(reply, Json::parse(patch.toStdString()));
        for (const QString& key : dropped)
            reply.erase(key.toStdString());
        try {
            const NativeAssetInsights insights = NativeAssetInsights::fromJson(reply);
            QVERIFY2(valid, "a reply that breaks a rule was read");
            QCOMPARE(insights.energy.has_value(), energy);
            // 1 to 7 March counts both ends; no valid row changes these dates.
            QCOMPARE(insights.window.days(), 7);
        } catch (const AssetInsightsFormatError& error) {
            QVERIFY2(!valid, error.what());
            // Whatever rule is broken, the error carries the same general text, so the row's name
            // is what tells the cases apart.
            QCOMPARE(QString::fromUtf8(error.what()), asset_insights_text::invalidReply.toString());
        }
    }

    // The window: up to 92 calendar days, the last day included.
    void fetchWindow_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("error");
        // January 31, February 28, March 31 and 2 days of April make 92; one day more is refused.
        QTest::newRow("92 calendar days") << QDate(2026, 1, 1) << QDate(2026, 4, 2) << "";
        QTest::newRow("93 calendar days") << QDate(2026, 1, 1) << QDate(2026, 4, 3)
                                          << asset_insights_text::rangeTooLong.toString();
        // A reversed window gets the same message as one that is too long.
        QTest::newRow("end before start") << QDate(2026, 3, 2) << QDate(2026, 3, 1)
                                          << asset_insights_text::rangeTooLong.toString();
        QTest::newRow("one day") << QDate(2026, 3, 2) << QDate(2026, 3, 2) << "";
    }

    void fetchWindow()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, error);
        // Taken before the call, so the catch branch can show that a refused window sent nothing.
        const int reads = sim().control().requestCount(insightsPath);
        NativeAssetInsightsApi client(*m_client->api, userId(), [] { return true; });
        try {
            const NativeAssetInsights insights = run(client.fetch(asset(), from, to));
            QVERIFY2(error.isEmpty(), "a window that is too long was read");
            QCOMPARE(insights.window.from, from);
            QCOMPARE(insights.window.to, to);
            // The simulator gives one fuel row for each day, and daysTo() leaves out the first
            // day: 2 March to 2 March is 0 + 1 = 1 row.
            QCOMPARE(qint64(insights.fuel.rows.size()), from.daysTo(to) + 1);
            double consumed = 0;
            for (const AssetFuelDay& day : insights.fuel.rows)
                consumed += day.consumedLitres.value_or(0);
            QCOMPARE(insights.fuel.consumed, consumed);
            const QUrlQuery query = sim().control().lastRequest(insightsPath).query;
            QCOMPARE(query.queryItemValue(QStringLiteral("from")), from.toString(Qt::ISODate));
            QCOMPARE(query.queryItemValue(QStringLiteral("to")), to.toString(Qt::ISODate));
            // FullyDecoded turns %2C back into a comma, so the check holds whether or not the
            // commas were sent encoded.
            QCOMPARE(query.queryItemValue(QStringLiteral("sections"), QUrl::FullyDecoded), QStringLiteral("fuel,utilisation,energy"));
        } catch (const LiveMapException& failure) {
            QCOMPARE(failure.message(), error);
            // Refused before anything is asked.
            QCOMPARE(sim().control().requestCount(insightsPath), reads);
        }
    }

    // The reply must be the signed-in user's; another user's id is an account change.
    void replyForAnotherUserIsRefused()
    {
        // Only the expected id is foreign; the session is still that of dispatch, so the reply
        // names another user than the one asked for.
        NativeAssetInsightsApi client(*m_client->api, QStringLiteral("999999"), [] { return true; });
        try {
            run(client.fetch(asset(), QDate(2026, 3, 1), QDate(2026, 3, 7)));
            QFAIL("another user's insights were accepted");
        } catch (const LiveMapException& failure) {
            QCOMPARE(failure.message(), asset_insights_text::echoMismatch.toString());
        }
    }

    // Nothing is read until the tab is in front; then the last 7 days; switching sections reads
    // nothing; 30 days reads again; hiding the tab drops the figures.
    void panelFollowsItsTab()
    {
        NativeAssetInsightsPanelState panel(m_clock);
        const int reads = sim().control().requestCount(insightsPath);
        // The inputs alone settle the window, taken from the clock, but send nothing while the tab
        // is hidden.
        panel.setInputs(m_client->api.get(), asset(), userId());
        settlePostedWork();
        QCOMPARE(sim().control().requestCount(insightsPath), reads);
        // Seven days with today included: 26, 27 and 28 February and 1 to 4 March.
        QCOMPARE(panel.windowText(), QStringLiteral("26/02/2026 – 04/03/2026"));

        panel.setActive(true);
        // Loading is already on when setActive() returns; the figures themselves have to be
        // awaited.
        QVERIFY(panel.loading());
        QVERIFY2(waitUntil([&] { return panel.insights().has_value(); }), qPrintable(panel.error()));
        QCOMPARE(sim().control().requestCount(insightsPath), reads + 1);
        QCOMPARE(panel.insights()->window.from, QDate(2026, 2, 26));
        QCOMPARE(panel.insights()->window.to, QDate(2026, 3, 4));
        // value(0) gives an empty variant if there are no lines, so a missing line fails the
        // comparison below and does not stop the program.
        const QVariantMap fuel = panel.lines().value(0).toMap();
        QCOMPARE(fuel.value(QStringLiteral("label")).toString(), QStringLiteral("Consumed"));
        QCOMPARE(fuel.value(QStringLiteral("value")).toString(),
                 insightsNumberText(panel.insights()->fuel.consumed) + QStringLiteral(" L"));

        // One reply holds all sections, so the figures for utilisation are already there.
        panel.selectSection(QStringLiteral("utilisation"));
        QCOMPARE(panel.section(), QStringLiteral("utilisation"));
        QCOMPARE(panel.lines().value(0).toMap().value(QStringLiteral("value")).toString(),
                 insightsMinutesText(panel.insights()->utilisation.operatingMinutes));
        settlePostedWork();
        QCOMPARE(sim().control().requestCount(insightsPath), reads + 1);

        panel.preset(30);
        QCOMPARE(panel.windowDays(), 30);
        // If preset() kept the 7-day figures, this wait would end at once and the next check would
        // see 26 February.
        QVERIFY(waitUntil([&] { return panel.insights().has_value(); }));
        // 3 to 28 February are 26 days, and 4 days of March make 30.
        QCOMPARE(panel.insights()->window.from, QDate(2026, 2, 3));
        QCOMPARE(sim().control().requestCount(insightsPath), reads + 2);

        panel.setActive(false);
        // The panel is not embedded here, so hiding it discards the answer. An embedded panel
        // keeps it, as embeddedTabKeepsItsAnswerForTheSameSession shows.
        QVERIFY(!panel.insights());
        QVERIFY(!panel.loading());
        QVERIFY(panel.lines().isEmpty());
    }

    // The stacked day chart carries its key, series by series in the bars' colours; the fuel
    // line needs none.
    void theUtilisationChartHasItsKey()
    {
        NativeAssetInsightsPanelState panel(m_clock);
        // An unusual colour, so that finding it in the legend proves the operating series takes
        // the panel's primary colour and no built-in one.
        panel.setPrimaryColour(QColor(0x12, 0x34, 0x56));
        panel.setInputs(m_client->api.get(), asset(), userId());
        panel.setActive(true);
        QVERIFY2(waitUntil([&] { return panel.insights().has_value(); }), qPrintable(panel.error()));
        QVERIFY(panel.chart());
        // The panel opens on the fuel section, which has a chart but no legend.
        QCOMPARE(panel.chartLegend(), QVariantList());
        panel.selectSection(QStringLiteral("utilisation"));
        QStringList labels;
        QList<QColor> colours;
        for (const QVariant& entry : panel.chartLegend()) {
            labels.append(entry.toMap().value(QStringLiteral("label")).toString());
            colours.append(entry.toMap().value(QStringLiteral("colour")).value<QColor>());
        }
        QCOMPARE(labels, (QStringList{"Operating", "Idling", "Movement without ignition"}));
        // The order must match that of the labels. QColor built from a plain RGB number is fully
        // opaque, so these compare equal only to opaque colours.
        QCOMPARE(colours, (QList<QColor>{QColor(0x12, 0x34, 0x56), QColor(0xFFA000), QColor(0x2196F3)}));
    }

    // Hosted by asset control: hiding the tab keeps the answer out of sight; showing it again
    // with the same session shows it at once and refreshes it quietly; a changed account drops it.
    void embeddedTabKeepsItsAnswerForTheSameSession_data()
    {
        QTest::addColumn<bool>("accountChanged");
        QTest::newRow("same session") << false;
        QTest::newRow("another account meanwhile") << true;
    }

    void embeddedTabKeepsItsAnswerForTheSameSession()
    {
        QFETCH(bool, accountChanged);
        NativeAssetInsightsPanelState panel(m_clock);
        QStringList errors;
        // Collects what the panel reports to its host, which must be the account change once, or
        // nothing at all for an unchanged session.
        panel.setOnRequestError([&](const LiveMapException& e) { errors.append(e.message()); });
        panel.setEmbedded(true);
        panel.setInputs(m_client->api.get(), asset(), userId());
        panel.setActive(true);
        QVERIFY2(waitUntil([&] { return panel.dataShown(); }), qPrintable(panel.error()));
        // Taken after the first answer, so from here on only reads caused by showing the tab again
        // are counted.
        const int reads = sim().control().requestCount(insightsPath);
        panel.setActive(false);
        QVERIFY(!panel.dataShown());
        QVERIFY(panel.lines().isEmpty());
        // insights() still holds the answer while dataShown() is false: for an embedded panel,
        // having figures and showing them are separate states.
        QVERIFY(panel.insights());
        // Changes the session while the tab is hidden, so the panel can notice only when it is
        // shown again.
        if (accountChanged)
            m_client->session.value = QStringLiteral("another-session");
        panel.setActive(true);
        if (accountChanged) {
            QVERIFY(waitUntil([&] { return !panel.error().isEmpty(); }));
            QCOMPARE(panel.error(), asset_insights_text::accountChanged.toString());
            QVERIFY(!panel.insights());
            QCOMPARE(errors, QStringList{asset_insights_text::accountChanged.toString()});
            // The changed session is found without asking the platform, so the kept answer is
            // dropped and no request goes out.
            QCOMPARE(sim().control().requestCount(insightsPath), reads);
            return;
        }
        QVERIFY(waitUntil([&] { return panel.dataShown(); }));
        QVERIFY(!panel.lines().isEmpty());
        // Both conditions are needed: the request is counted when it arrives, which can be before
        // its answer has been taken in and loading has ended.
        QVERIFY(waitUntil([&] { return sim().control().requestCount(insightsPath) == reads + 1 && !panel.loading(); }));
        // The refresh must not blank the tab; the figures are still shown once it is over.
        QVERIFY(panel.dataShown());
        QVERIFY(errors.isEmpty());
    }

    // A read overtaken by hiding the tab leaves nothing behind.
    void hiddenTabDropsARunningRead()
    {
        // Not embedded, so there is no earlier answer to keep, and whatever appears after hiding
        // could come only from the overtaken read.
        NativeAssetInsightsPanelState panel(m_clock);
        panel.setInputs(m_client->api.get(), asset(), userId());
        panel.setActive(true);
        QVERIFY(panel.loading());
        panel.setActive(false);
        QVERIFY(!panel.loading());
        // The simulator answers on loopback well within this; nothing of it may show.
        QVERIFY(!waitUntil([&] { return panel.insights().has_value() || !panel.error().isEmpty(); }, 1500));
        QVERIFY(!panel.loading());
    }

    // The platform's 404 says the insights are not offered for this asset.
    void unknownAssetIsNotAvailable()
    {
        NativeAssetInsightsPanelState panel(m_clock);
        // The id goes into the asset as given, still with client 1, and the refusal comes from the
        // platform when the tab is opened.
        panel.setInputs(m_client->api.get(), asset(QStringLiteral("2147483000")), userId());
        panel.setActive(true);
        QVERIFY(waitUntil([&] { return !panel.loading(); }));
        QCOMPARE(panel.error(), asset_insights_text::notAvailable.toString());
        QVERIFY(!panel.insights());
    }
};

// Hands the test over as a plain QObject, owned by the caller.
std::unique_ptr<QObject> makeAssetInsightsTest()
{
    return std::make_unique<AssetInsightsTest>();
}

} // namespace vantorel

#include "test_asset_insights.moc"
