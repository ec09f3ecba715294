/*
 * Feeds small hand-made HTML fragments to the web map statistics parser and checks what comes out.
 * Descriptor tests hand a whole page to webMapStatsDescriptors and compare the tile titles, icons
 * and bucket labels it finds. Tile tests hand the markup of one tile to parseWebMapStatsTile and
 * compare the JSON result, whose context and buckets carry the numbers, or the message of the
 * LiveMapFormatError it throws. The markup is composed from the inside out: kpi builds one figure,
 * fourKpis a valid row of them, fleetStatusBody the whole tile. The tests share no state, so their
 * order does not matter.
 */
#include "json_compare.h"
#include "live_map_tests.h"

#include "core/html/html_document.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/client/web_map_stats.h"

#include <QTest>

namespace vantorel {

namespace {

// The head goes in as raw markup, so a caller can pass an icon and a span together. Both values
// are filled in by one arg call, so a percent sign with a digit inside the first value is not
// replaced by the second.
QString tileHtml(const QString& tile, const QString& head)
{
    return QStringLiteral(
               "<div class=\"ac2-stat-tile\" data-tile=\"%1\"><div class=\"ac2-stat-tile__head\">%2</div></div>")
        .arg(tile, head);
}

// The text is inserted unescaped and unchecked, which lets a test put broken JSON into the script
// element.
QString bucketScript(const QString& json)
{
    return QStringLiteral("<script id=\"map-stats-buckets\" type=\"application/json\">%1</script>").arg(json);
}

// The default foot note is the source of the tile's total: "1,204 tracked" is read as 1204.
QString fleetStatusBody(const QString& kpis, const QString& chips,
                        const QString& foot = QStringLiteral("1,204 tracked"))
{
    return QStringLiteral("<div class=\"ac2-tile-body\">%1%2<p class=\"ac2-tile-foot__note\">%3</p></div>")
        .arg(kpis, chips, foot);
}

// Placeholders are numbered by argument and not by place in the markup: %3, the title, stands
// before %2, the number. Without a title the attribute is still written, but empty.
QString kpi(const QString& metric, const QString& number, const QString& title = QString())
{
    return QStringLiteral("<div class=\"ac2-tile-kpi\" data-drill=\"%1\" title=\"%3\"><span "
                          "class=\"ac2-tile-kpi__num\">%2</span></div>")
        .arg(metric, number, title);
}

// The order is part of what the parser demands: a row of tileFailures_data swaps two of these
// figures and expects a failure. The idling title also matters, because its 150 m and 10 min come
// back as idle_def.
QString fourKpis()
{
    return kpi("operating", "1,234") + kpi("idling", "5", "Stopped within 150 m for 10+ min") + kpi("moving", "6")
        + kpi("parked", "7");
}

// Gives the parser's error text, or "no failure" when the tile parses, which matches no expected
// message and so fails the comparison. Another exception type is not caught here and escapes to
// the test.
QString failureOf(const QString& tile, const QString& html)
{
    try {
        parseWebMapStatsTile(tile, QStringLiteral("Title"), html);
    } catch (const LiveMapFormatError& error) {
        return error.message();
    }
    return QStringLiteral("no failure");
}

// Maps each bucket's metric to its count so a test can compare all counts at once. Starting from
// an object makes an empty bucket list give {} and not null. A repeated metric would overwrite the
// earlier count, so duplicates do not show here.
Json countsOf(const Json& result)
{
    Json counts = Json::object();
    for (const Json& bucket : result["buckets"])
        counts[bucket["metric"].get<std::string>()] = bucket["count"];
    return counts;
}

} // namespace

// Qt Test runs each private slot as a test and takes the rows for a slot from the one with the
// same name plus _data. Because the class is defined in a .cpp file, the .moc file has to be
// included at the end for Q_OBJECT to link.
class WebMapStatsTest : public QObject
{
    Q_OBJECT

private slots:
    void descriptorsNeedThePanel()
    {
        // Tile and bucket are well formed, but no element has the id map_stats_panel. The same
        // tile inside the panel is found in brokenBucketScriptKeepsTheTiles, so the missing panel
        // alone empties both lists.
        const HtmlDocument page(tileHtml("fleet_status", "<span>Fleet</span>")
                                + bucketScript(R"([{"tile": "fleet_status", "metric": "moving", "label": "Moving"}])"));
        const WebMapStatsDescriptors descriptors = webMapStatsDescriptors(page);
        QVERIFY(descriptors.tiles.isEmpty());
        QVERIFY(descriptors.buckets.isEmpty());
    }

    void descriptorsReadTilesAndBuckets()
    {
        // Of six tiles three remain. The second fleet_status loses to the first, and weather is
        // not a known tile. The low_fuel tile with a blank title is passed over without using up
        // its name, so the later one titled "Low fuel" still counts.
        const QString panel =
            QStringLiteral("<div id=\"map_stats_panel\">%1</div>")
                .arg(tileHtml("fleet_status", "<i class=\"fa fa-truck\"></i><span> Fleet   status </span>")
                     + tileHtml("fleet_status", "<span>Second copy</span>") + tileHtml("low_fuel", "<span>   </span>")
                     + tileHtml("weather", "<span>Weather</span>") + tileHtml("low_fuel", "<span>Low fuel</span>")
                     + tileHtml("device_health", "<span>Devices</span>"));
        // Of eight entries two remain. The others fall out for a repeated metric, a tile the panel
        // does not hold, an unknown metric, a blank label, a label that is a number, and an
        // element that is no object. One bad entry does not spoil the rest, since the last one is
        // still read.
        const QString buckets = bucketScript(R"([
            {"tile": "fleet_status", "metric": "moving", "label": " Moving  now "},
            {"tile": "fleet_status", "metric": "moving", "label": "Again"},
            {"tile": "battery_health", "metric": "healthy", "label": "Not shown"},
            {"tile": "fleet_status", "metric": "flying", "label": "Unknown metric"},
            {"tile": "low_fuel", "metric": "low", "label": "   "},
            {"tile": "device_health", "metric": "lost", "label": 3},
            "not an object",
            {"tile": "low_fuel", "metric": "low", "label": "Low"}])");
        // The script stands after the panel and not inside it, so the panel is required to exist
        // but need not enclose the buckets.
        const WebMapStatsDescriptors descriptors = webMapStatsDescriptors(HtmlDocument(panel + buckets));
        // Tiles keep page order, and runs of blanks in a title shrink to one: " Fleet   status "
        // becomes "Fleet status". A head without an icon element gives nullopt and not an empty
        // string.
        QCOMPARE(descriptors.tiles,
                 (QList<WebMapStatsTile>{{"fleet_status", "Fleet status", QStringLiteral("fa fa-truck")},
                                         {"low_fuel", "Low fuel", std::nullopt},
                                         {"device_health", "Devices", std::nullopt}}));
        QCOMPARE(descriptors.buckets,
                 (QList<WebMapStatsBucket>{{"fleet_status", "moving", "Moving now"}, {"low_fuel", "low", "Low"}}));
    }

    void brokenBucketScriptKeepsTheTiles_data()
    {
        QTest::addColumn<QString>("script");
        // The first row does not parse at all; the second is valid JSON whose root is an object
        // where a list is expected.
        QTest::newRow("invalid JSON") << "[{\"tile\": ";
        QTest::newRow("an object") << "{\"tile\": \"fleet_status\"}";
    }

    void brokenBucketScriptKeepsTheTiles()
    {
        QFETCH(QString, script);
        const QString html = QStringLiteral("<div id=\"map_stats_panel\">%1</div>%2")
                                 .arg(tileHtml("fleet_status", "<span>Fleet</span>"), bucketScript(script));
        // A bad script must not throw: the tiles come from the markup and stay usable without
        // bucket labels.
        const WebMapStatsDescriptors descriptors = webMapStatsDescriptors(HtmlDocument(html));
        QCOMPARE(descriptors.tiles.size(), 1);
        QVERIFY(descriptors.buckets.isEmpty());
    }

    void fleetStatusTile()
    {
        // There is no not_reporting chip on purpose. A chip's count is the number its text begins
        // with, so "1,001 never" gives 1001.
        const QString chips = QStringLiteral("<span class=\"ac2-chip\" data-drill=\"immobilised\">3 immobilised</span>"
                                             "<span class=\"ac2-chip\" data-drill=\"no_data\">1,001 never</span>");
        const Json result = parseWebMapStatsTile(QStringLiteral("fleet_status"), QStringLiteral("Fleet status"),
                                                 fleetStatusBody(fourKpis(), chips));
        QCOMPARE_JSON(result["state"], Json("ready"));
        QCOMPARE_JSON(result["tile"], Json("fleet_status"));
        QCOMPARE_JSON(result["title"], Json("Fleet status"));
        const Json& context = result["context"];
        QCOMPARE_JSON(context["operating"], Json(1234));
        // The missing not-reporting chip counts as none.
        QCOMPARE_JSON(context["not_reporting"], Json(0));
        QCOMPARE_JSON(context["no_data"], Json(1001));
        // The total is taken from the foot note and is not a sum: the four figures alone would add
        // up to 1234 + 5 + 6 + 7 = 1252.
        QCOMPARE_JSON(context["total"], Json(1204));
        // Both values are read out of the idling figure's title, "Stopped within 150 m for 10+
        // min".
        QCOMPARE_JSON(context["idle_def"], Json({{"radius_m", 150.0}, {"min_minutes", 10.0}}));
        // The stale limit comes from the title of the not-reporting chip, so without that chip the
        // key is left out and not set to null or zero.
        QVERIFY(!context.contains("stale_minutes"));
        // The markup has four figures and two chips, yet there are seven buckets: a metric whose
        // chip is absent still gets one.
        QCOMPARE(result["buckets"].size(), std::size_t(7));
        QCOMPARE_JSON(result["buckets"][0],
                      Json({{"tile", "fleet_status"},
                            {"metric", "operating"},
                            {"label", "Operating"},
                            {"count", 1234},
                            {"resolved", false}}));
        // This label cannot come from the markup, which has no such chip, so the parser supplies
        // it.
        QCOMPARE_JSON(result["buckets"][5]["label"], Json("Not reporting"));
    }

    void staleMinutesFromTheNotReportingChip()
    {
        // One chip feeds two values: its text gives the count 9, its title gives the 45 minutes.
        const QString chips = QStringLiteral(
            "<span class=\"ac2-chip\" data-drill=\"not_reporting\" title=\"Silent for 45+ minutes\">9 silent</span>");
        const Json result = parseWebMapStatsTile(QStringLiteral("fleet_status"), QStringLiteral("Fleet"),
                                                 fleetStatusBody(fourKpis(), chips));
        QCOMPARE_JSON(result["context"]["stale_minutes"], Json(45.0));
        QCOMPARE_JSON(countsOf(result)["not_reporting"], Json(9));
    }

    // Each row breaks one rule in a tile that otherwise fits, so the message shows which check
    // stopped it.
    void tileFailures_data()
    {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("message");
        // The body is a valid fleet tile, so the tile name alone causes the failure.
        QTest::newRow("unknown tile") << "weather" << fleetStatusBody(fourKpis(), "") << "Unknown fleet statistic.";
        QTest::newRow("no body") << "fleet_status"
                                 << "<div>nothing</div>"
                                 << "Invalid fleet statistic.";
        // Each body would parse by itself; a second one makes the tile ambiguous and is refused.
        QTest::newRow("two bodies") << "fleet_status"
                                    << fleetStatusBody(fourKpis(), "") + fleetStatusBody(fourKpis(), "")
                                    << "Invalid fleet statistic.";
        // A figure has to be a number as a whole: the 12 in front of the letter is not accepted,
        // unlike in a chip, where words follow the count.
        QTest::newRow("count with a letter")
            << "fleet_status"
            << fleetStatusBody(kpi("operating", "12a") + kpi("idling", "1") + kpi("moving", "1") + kpi("parked", "1"),
                               "")
            << "Invalid statistic count.";
        QTest::newRow("three KPI elements")
            << "fleet_status" << fleetStatusBody(kpi("operating", "1") + kpi("idling", "1") + kpi("moving", "1"), "")
            << "Incomplete fleet statistic.";
        // All four metrics are present, but idling and moving have changed places, so each figure
        // is checked against the metric expected at its position.
        QTest::newRow("KPI of another metric")
            << "fleet_status"
            << fleetStatusBody(kpi("operating", "1") + kpi("moving", "1") + kpi("idling", "1") + kpi("parked", "1"), "")
            << "Unexpected fleet statistic metric.";
        // The span has no ac2-chip class and is still read, so it is the data-drill attribute that
        // makes it a chip here.
        QTest::newRow("chip without a leading count")
            << "fleet_status" << fleetStatusBody(fourKpis(), "<span data-drill=\"immobilised\">several</span>")
            << "Invalid statistic count.";
        QTest::newRow("foot note of another word")
            << "fleet_status" << fleetStatusBody(fourKpis(), "", "12 monitored") << "Invalid statistic count.";
        // The fleet tile has no empty state, so markup that emptyTiles accepts for other tiles,
        // given the right sentence, is a failure here.
        QTest::newRow("empty message on a tile that has none")
            << "fleet_status"
            << "<div class=\"ac2-tile-body\"><p class=\"ac2-tile-empty\">Nothing yet.</p></div>"
            << "Could not load this fleet statistic.";
        // low_fuel does have an empty state, but it is recognised by its exact sentence; other
        // wording counts as a failed load.
        QTest::newRow("low fuel with another empty message")
            << "low_fuel"
            << "<div class=\"ac2-tile-body\"><p class=\"ac2-tile-empty\">No data.</p></div>"
            << "Could not load this fleet statistic.";
        QTest::newRow("fault chip without a count")
            << "active_faults"
            << "<div class=\"ac2-tile-body\"><b class=\"ac2-tile-hero__num\">4</b><span class=\"ac2-chip\" "
               "data-drill=\"sev_1\">Severity one</span></div>"
            << "Invalid fault severity.";
        QTest::newRow("fuel label of another form")
            << "low_fuel"
            << "<div class=\"ac2-tile-body\"><b class=\"ac2-tile-hero__num\">2</b><p class=\"ac2-tile-hero__lbl\">low "
               "on fuel (<=15%) of 40 tracked</p></div>"
            << "Invalid fuel threshold.";
        // The label is valid here, so the check gets as far as the chip, whose text does not end
        // in a percentage.
        QTest::newRow("fuel reading without a level")
            << "low_fuel"
            << QString::fromUtf8("<div class=\"ac2-tile-body\"><b class=\"ac2-tile-hero__num\">2</b><p "
                                 "class=\"ac2-tile-hero__lbl\">low on fuel (\u226415%) of 40 tracked</p><span "
                                 "data-drill-asset=\"17\">Tipper empty</span></div>")
            << "Invalid fuel reading.";
        // The level of 5% reads well; the asset id 0 is what is refused.
        QTest::newRow("fuel reading of asset 0")
            << "low_fuel"
            << QString::fromUtf8("<div class=\"ac2-tile-body\"><b class=\"ac2-tile-hero__num\">2</b><p "
                                 "class=\"ac2-tile-hero__lbl\">low on fuel (\u226415%) of 40 tracked</p><span "
                                 "data-drill-asset=\"0\">Tipper 5%</span></div>")
            << "Invalid fuel reading.";
        // Both the yesterday chip and the reporting chip are required, and one of them is absent.
        QTest::newRow("engine hours without the reporting chip")
            << "engine_hours"
            << "<div class=\"ac2-tile-body\"><b class=\"ac2-tile-hero__num\">1,200.5 h</b><span class=\"ac2-chip\">"
               "80 h yesterday</span></div>"
            << "Incomplete engine-hour statistic.";
        QTest::newRow("engine hours with a broken number")
            << "engine_hours"
            << "<div class=\"ac2-tile-body\"><b class=\"ac2-tile-hero__num\">1.2.3 h</b><span class=\"ac2-chip\">"
               "80 h yesterday</span><span class=\"ac2-chip\">12 reporting</span></div>"
            << "Invalid statistic value.";
    }

    void tileFailures()
    {
        QFETCH(QString, tile);
        QFETCH(QString, html);
        QFETCH(QString, message);
        QCOMPARE(failureOf(tile, html), message);
    }

    // The same sentence serves as input and as expected output, because the parser passes it on in
    // the context.
    void emptyTiles_data()
    {
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("message");
        QTest::newRow("low fuel") << "low_fuel"
                                  << "No CANbus fuel-level data from these assets yet.";
        QTest::newRow("engine hours") << "engine_hours"
                                      << "No CANbus engine-hour data from these assets yet.";
    }

    void emptyTiles()
    {
        QFETCH(QString, tile);
        QFETCH(QString, message);
        // The sentence is wrapped in blanks, which have to be trimmed before it is compared and
        // stored.
        const Json result = parseWebMapStatsTile(
            tile, QStringLiteral("T"),
            QStringLiteral("<div class=\"ac2-tile-body\"><p class=\"ac2-tile-empty\">  %1 </p></div>").arg(message));
        // An empty tile is a normal result and not an error. Its context has just these two keys,
        // and it lists no buckets at all, as opposed to buckets with a count of zero.
        QCOMPARE_JSON(result["context"], Json({{"has_data", false}, {"message", message.toStdString()}}));
        QVERIFY(result["buckets"].empty());
    }

    void activeFaults()
    {
        // Chip text splits at the colon into label and count, with or without a blank after it:
        // "Severity 1: 1,000" gives "Severity 1" and 1000, "Minor:5" gives "Minor" and 5. The
        // third chip has a metric that is no severity and is left out of the list.
        const QString html =
            QStringLiteral("<div class=\"ac2-tile-body\"><b class=\"ac2-tile-hero__num\">1,005</b>"
                           "<span class=\"ac2-chip ac2-chip--danger\" data-drill=\"sev_1\">Severity 1: 1,000</span>"
                           "<span class=\"ac2-chip\" data-drill=\"sev_3\">Minor:5</span>"
                           "<span class=\"ac2-chip ac2-chip--info\" data-drill=\"total\">ignored: 9</span></div>");
        const Json result = parseWebMapStatsTile(QStringLiteral("active_faults"), QStringLiteral("Faults"), html);
        // The total is the large figure; the 9 in the ignored chip neither replaces it nor adds to
        // it.
        QCOMPARE_JSON(result["context"]["total"], Json(1005));
        // The badge follows the chip's class: the danger variant gives badge-danger, a plain chip
        // gives badge-secondary.
        QCOMPARE_JSON(
            result["context"]["severities"],
            Json::array({{{"metric", "sev_1"}, {"label", "Severity 1"}, {"count", 1000}, {"badge", "badge-danger"}},
                         {{"metric", "sev_3"}, {"label", "Minor"}, {"count", 5}, {"badge", "badge-secondary"}}}));
        // All five metrics in table order, with none for a severity that had no chip.
        QCOMPARE_JSON(countsOf(result),
                      Json({{"total", 1005}, {"sev_1", 1000}, {"sev_2", 0}, {"sev_3", 5}, {"sev_none", 0}}));
        // The positions are checked separately, as countsOf looks at counts by name.
        QCOMPARE_JSON(result["buckets"][0]["metric"], Json("total"));
        QCOMPARE_JSON(result["buckets"][4]["metric"], Json("sev_none"));
    }

    void lowFuel()
    {
        // The label yields two numbers, the threshold 12.5 and the 1,040 tracked. In a chip the
        // last number is the level and the rest is the label, so "Tipper 7 3.5%" splits into
        // "Tipper 7" and 3.5 without losing the 7.
        const QString html =
            QString::fromUtf8("<div class=\"ac2-tile-body\"><b class=\"ac2-tile-hero__num\">2</b>"
                              "<p class=\"ac2-tile-hero__lbl\">low on fuel (\u226412.5%) of 1,040 tracked</p>"
                              "<span class=\"ac2-chip ac2-chip--danger\" data-drill-asset=\"17\">Tipper 7 3.5%</span>"
                              "<span class=\"ac2-chip\" data-drill-asset=\"18\">Loader 11%</span></div>");
        const Json result = parseWebMapStatsTile(QStringLiteral("low_fuel"), QStringLiteral("Fuel"), html);
        QCOMPARE_JSON(result["context"]["threshold"], Json(12.5));
        QCOMPARE_JSON(result["context"]["tracked"], Json(1040));
        QCOMPARE_JSON(result["context"]["low_count"], Json(2));
        // The id stays a string. Critical follows the chip's danger class and not the threshold:
        // 3.5 and 11 are both below 12.5, but the second chip is plain and is not critical.
        QCOMPARE_JSON(result["context"]["assets"][0],
                      Json({{"id", "17"}, {"label", "Tipper 7"}, {"level_pct", 3.5}, {"critical", true}}));
        QCOMPARE_JSON(result["context"]["assets"][1]["critical"], Json(false));
        QCOMPARE_JSON(countsOf(result), Json({{"low", 2}}));
    }

    void engineHoursAndInstalls()
    {
        // There are two yesterday chips, and the later one wins: the result is 80, neither 70 nor
        // the sum 150.
        const QString hours = QStringLiteral(
            "<div class=\"ac2-tile-body\"><b class=\"ac2-tile-hero__num\">1,200.5 h</b>"
            "<span class=\"ac2-chip\">70 h yesterday</span><span class=\"ac2-chip\">80 h yesterday</span>"
            "<span class=\"ac2-chip\">12 reporting</span></div>");
        const Json result = parseWebMapStatsTile(QStringLiteral("engine_hours"), QStringLiteral("Hours"), hours);
        QCOMPARE_JSON(
            result["context"],
            Json({{"has_data", true}, {"week_hours", 1200.5}, {"yesterday_hours", 80.0}, {"assets_reporting", 12}}));
        QCOMPARE_JSON(countsOf(result), Json({{"reporting", 12}}));

        // This tile reuses the figure markup of the fleet tile, but its two counts appear in the
        // context under longer names.
        const QString installs = QStringLiteral("<div class=\"ac2-tile-body\">%1%2</div>")
                                     .arg(kpi("not_installed", "4"), kpi("installed", "96"));
        const Json installed =
            parseWebMapStatsTile(QStringLiteral("trackers_not_installed"), QStringLiteral("I"), installs);
        QCOMPARE_JSON(installed["context"],
                      Json({{"trackers_not_installed_total", 4}, {"trackers_installed_total", 96}}));
    }
};

// Passed by name to the test runner's list in main, which is why it stands outside the unnamed
// namespace; the caller owns the object.
std::unique_ptr<QObject> makeWebMapStatsTest()
{
    return std::make_unique<WebMapStatsTest>();
}

} // namespace vantorel

#include "test_web_map_stats.moc"
