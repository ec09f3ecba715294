#include "history_tests.h"

#include "live_map/history_data/history_panels.h"
#include "live_map/history_data/history_trip_metrics.h"

#include <QTest>

#include <limits>

namespace vantorel {

using history_fixture::feature;
using history_fixture::reply;

namespace {

HistoryTimeUs usHistoryPanels(const char* iso)
{
    return historyTime(QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs));
}

} // namespace

class HistoryPanelsTest : public QObject
{
    Q_OBJECT

private slots:
    void number_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text");
        QTest::newRow("a whole number") << QByteArray("12.0") << "12";
        QTest::newRow("a text with a zero fraction") << QByteArray("\"12.0\"") << "12";
        QTest::newRow("a text of a whole number") << QByteArray("\"12\"") << "12";
        QTest::newRow("a fraction has one decimal") << QByteArray("12.34") << "12.3";
        QTest::newRow("a negative fraction") << QByteArray("-3.27") << "-3.3";
        QTest::newRow("a negative whole number") << QByteArray("-40") << "-40";
        QTest::newRow("missing") << QByteArray("null") << "—";
        QTest::newRow("not numeric") << QByteArray("\"fast\"") << "—";
    }

    void number()
    {
        QFETCH(QByteArray, json);
        const Json value = decodeJson(json);
        QTEST(history_panels::number(&value), "text");
        QCOMPARE(history_panels::number(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("—"));
        QCOMPARE(history_panels::number(nullptr), QStringLiteral("—"));
    }

    void parseTime_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("read");
        QTest::addColumn<QString>("utc");
        QTest::newRow("no zone is UTC") << QByteArray(R"("2024-05-01T08:30:00")") << true << "2024-05-01T08:30:00.000Z";
        QTest::newRow("Z") << QByteArray(R"("2024-05-01T08:30:00Z")") << true << "2024-05-01T08:30:00.000Z";
        QTest::newRow("a space for the T") << QByteArray(R"("2024-05-01 08:30:00")") << true << "2024-05-01T08:30:00.000Z";
        QTest::newRow("an offset with a colon") << QByteArray(R"("2024-05-01T18:30:00+10:00")") << true
                                                << "2024-05-01T08:30:00.000Z";
        QTest::newRow("an offset without a colon") << QByteArray(R"("2024-05-01T18:30:00+1000")") << true
                                                   << "2024-05-01T08:30:00.000Z";
        QTest::newRow("a fraction without a zone") << QByteArray(R"("2024-05-01T08:30:00.250")") << true
                                                   << "2024-05-01T08:30:00.250Z";
        QTest::newRow("an empty text") << QByteArray(R"("")") << false << "";
        QTest::newRow("a number") << QByteArray("1714552200") << false << "";
        QTest::newRow("unreadable") << QByteArray(R"("yesterday")") << false << "";
        QTest::newRow("a zone then more") << QByteArray(R"("2024-05-01T08:30:00Z\nx")") << false << "";
    }

    void parseTime()
    {
        QFETCH(QByteArray, json);
        const Json value = decodeJson(json);
        QFETCH(bool, read);
        QFETCH(QString, utc);
        const std::optional<HistoryTimeUs> time = history_panels::parseTime(&value);
        QCOMPARE(time.has_value(), read);
        if (read)
            QCOMPARE(historyDateTime(*time).toString(Qt::ISODateWithMs), utc);
    }

    void nearest_data()
    {
        QTest::addColumn<QString>("at");
        QTest::addColumn<int>("index");
        QTest::newRow("exactly between two gives the earlier") << "2024-05-01T10:00:15.000Z" << 1;
        QTest::newRow("a millisecond later gives the later") << "2024-05-01T10:00:15.001Z" << 2;
        QTest::newRow("before the first") << "2024-05-01T09:00:00.000Z" << 0;
        QTest::newRow("after the last") << "2024-05-01T11:00:00.000Z" << 3;
        QTest::newRow("on a record") << "2024-05-01T10:00:20.000Z" << 2;
    }

    void nearest()
    {
        QFETCH(QString, at);
        QFETCH(int, index);
        const AssetHistory history = AssetHistory::fromJson(
            reply(Json::array({feature("2024-05-01T10:00:00Z", std::pair{-27.5, 153.0}),
                               feature("2024-05-01T10:00:10Z", std::pair{-27.5, 153.0}),
                               feature("2024-05-01T10:00:20Z", std::pair{-27.5, 153.0}),
                               feature("2024-05-01T10:00:30Z", std::pair{-27.5, 153.0})})));
        const AssetHistoryRecord* found = history_panels::nearest(history.records(), usHistoryPanels(at.toLatin1().constData()));
        QVERIFY(found);
        QCOMPARE(found - history.records().constData(), index);
        QVERIFY(!history_panels::nearest(history.records(), std::nullopt));
        QVERIFY(!history_panels::nearest({}, usHistoryPanels("2024-05-01T10:00:00Z")));
    }

    void humanize_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("human");
        QTest::newRow("underscores become spaces") << "dead_band_kmh" << "Dead band kmh";
        QTest::newRow("only underscores") << "___" << "";
        QTest::newRow("already capitalised") << "Limit_source" << "Limit source";
        QTest::newRow("empty") << "" << "";
    }

    void humanize()
    {
        QFETCH(QString, text);
        QTEST(history_panels::humanize(text), "human");
    }

    void panelTimeFallsBackInTurn()
    {
        const Json can{{"canbus_records",
                        {{"1", {{"record_time", "2024-05-01T09:00:00Z"}}}, {"2", {{"record_time", "2024-05-01T09:30:00Z"}}}}}};
        const AssetHistory canOnly = AssetHistory::fromJson(reply(Json::array(), can));
        QCOMPARE(history_panels::panelTime(canOnly, std::nullopt, nullptr).value_or(0), usHistoryPanels("2024-05-01T09:30:00Z"));
        QVERIFY(!history_panels::panelTime(AssetHistory(), std::nullopt, nullptr));

        const AssetHistory history = AssetHistory::fromJson(reply(
            Json::array({feature("2024-05-01T10:00:00Z", std::pair{-27.5, 153.0}),
                         feature("2024-05-01T10:00:10Z", std::pair{-27.5, 153.0})}),
            can));
        QCOMPARE(history_panels::panelTime(history, std::nullopt, nullptr).value_or(0), usHistoryPanels("2024-05-01T10:00:10Z"));
        QCOMPARE(history_panels::panelTime(history, std::nullopt, &history.records().first()).value_or(0), usHistoryPanels("2024-05-01T10:00:00Z"));
        QCOMPARE(history_panels::panelTime(history, usHistoryPanels("2024-05-01T10:00:05Z"), &history.records().first()).value_or(0), usHistoryPanels("2024-05-01T10:00:05Z"));
    }

    void serverLabels_data()
    {
        QTest::addColumn<QByteArray>("summary");
        QTest::addColumn<QString>("label");
        QTest::newRow("a blank label on an ignition trip") << QByteArray(R"({"label":"   ","type":"ignition"})")
                                                          << "Ignition trip";
        QTest::newRow("a blank label on a combined trip") << QByteArray(R"({"label":"   ","type":"combined"})")
                                                         << "Ignition trip";
        QTest::newRow("no label on a movement trip") << QByteArray(R"({"type":"movement"})") << "Movement trip";
        QTest::newRow("the label trimmed") << QByteArray(R"({"label":" Depot run ","type":"movement"})")
                                           << "Depot run";
    }

    void serverLabels()
    {
        QFETCH(QByteArray, summary);
        QTEST(HistoryTripMetrics::fromServer(decodeJson(summary)).label(), "label");
    }

    void serverFiguresAsSent()
    {
        const HistoryTripMetrics text =
            HistoryTripMetrics::fromServer(decodeJson(R"({"distance_km":"12.5","start_address":"  ","end_address":" Yard "})"));
        QCOMPARE(history_panels::number(&text.distance()), QStringLiteral("12.5"));
        QVERIFY(text.startAddress());
        QCOMPARE(*text.startAddress(), QString());
        QCOMPARE(text.endAddress().value_or(QString()), QStringLiteral("Yard"));
        const HistoryTripMetrics none = HistoryTripMetrics::fromServer(decodeJson("{}"));
        QCOMPARE(history_panels::number(&none.distance()), QStringLiteral("—"));
        QVERIFY(!none.startAddress());
        QCOMPARE(history_panels::seconds(&none.duration()), QStringLiteral("—"));
    }

    void calculatedTrip()
    {
        const AssetHistory history = AssetHistory::fromJson(reply(Json::array(
            {feature("2024-05-01T10:00:00Z", std::pair{-27.5, 153.0},
                     {{"ignition_input_status", true}, {"address", " "}, {"formatted_address", "1 Main St"}, {"speed", 30}}),
             feature("2024-05-01T10:10:00Z", std::pair{-27.5, 153.01},
                     {{"ignition_input_status", true}, {"speed", 64.5}, {"address", "Depot"}})})));
        QVERIFY(!history.trips().isEmpty());
        const HistoryTripMetrics m = HistoryTripMetrics::fromCalculated(history.trips().first());
        QCOMPARE(m.label(), QStringLiteral("Ignition trip"));
        QCOMPARE(m.startAddress().value_or(QString()), QStringLiteral("1 Main St"));
        QCOMPARE(m.endAddress().value_or(QString()), QStringLiteral("Depot"));
        QCOMPARE(m.duration().get<double>(), 600.0);
        QCOMPARE(history_panels::seconds(&m.duration()), QStringLiteral("10m 0s"));
        QCOMPARE(m.maximumSpeed().get<double>(), 64.5);
        QVERIFY(m.averageSpeed().is_null());
        QVERIFY(m.distance().get<double>() > 0.9);
    }

    void seconds_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("59.5 rounds to a minute") << QByteArray("59.5") << "1m 0s";
        QTest::newRow("3599") << QByteArray("3599") << "59m 59s";
        QTest::newRow("3600") << QByteArray("3600") << "1h 0m";
        QTest::newRow("two hours five") << QByteArray("7530") << "2h 5m";
        QTest::newRow("negative reads 0s") << QByteArray("-5") << "0s";
        QTest::newRow("a numeric text") << QByteArray(R"("45")") << "45s";
        QTest::newRow("not a number") << QByteArray(R"("soon")") << "—";
    }

    void seconds()
    {
        QFETCH(QByteArray, value);
        const Json json = decodeJson(value);
        QTEST(history_panels::seconds(&json), "text");
    }

    void dateTimeInTheZone()
    {
        QCOMPARE(history_panels::dateTime(usHistoryPanels("2024-03-05T03:07:09Z"), QTimeZone(10 * 3600)),
                 QStringLiteral("05/03/2024 13:07:09"));
        QCOMPARE(history_panels::clock(usHistoryPanels("2024-03-05T03:07:09Z"), QTimeZone(10 * 3600)), QStringLiteral("13:07:09"));
        const Json list = Json::array();
        QVERIFY(history_panels::map(&list) == Json::object());
    }

    void textAndMaps()
    {
        const Json padded(" Depot ");
        QCOMPARE(history_panels::text(&padded), QStringLiteral("Depot"));
        QCOMPARE(history_panels::text(nullptr), QString());
        const Json list = Json::array({{{"a", 1}}, 2, "x", {{"b", 2}}});
        const QList<Json> maps = history_panels::maps(&list);
        QCOMPARE(maps.size(), 2);
        QCOMPARE(maps.at(1)["b"].get<int>(), 2);
        const Json notList{{"a", 1}};
        QVERIFY(history_panels::maps(&notList).isEmpty());
    }
};

std::unique_ptr<QObject> makeHistoryPanelsTest()
{
    return std::make_unique<HistoryPanelsTest>();
}

} // namespace vantorel

#include "test_history_panels.moc"
