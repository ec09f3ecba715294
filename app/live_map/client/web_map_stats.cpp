/*
 * Turns the statistics markup of the map page into checked values: one function lists the tiles
 * and buckets a page offers, the other converts the HTML of one tile into a JSON result. Both go
 * by a fixed table of tile keys and metrics, so markup can leave entries out but cannot add new
 * ones. For a tile, a reader is set up around its body, a function for that tile fills the
 * reader's counts while it builds the context, and the buckets are then written from those counts
 * in table order. The listing skips entries it cannot use, while the conversion throws on a count
 * it cannot read.
 */
#include "live_map/client/web_map_stats.h"

#include "core/html/html_document.h"
#include "core/validation.h"
#include "live_map/client/asset_values.h"
#include "live_map/client/live_map_exception.h"
#include "live_map/client/page_text.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace vantorel {

namespace {

// A table row as written in the source, before its texts become QStrings. The metric list only
// refers to an array that lives as long as the row, so a row must not be kept beyond the function
// that declares it.
struct TileRow
{
    const char16_t* tile;
    std::initializer_list<std::pair<const char16_t*, const char16_t*>> metrics;
};

// Converted once, on the first call, and then shared by reference for the rest of the run. The
// order of the rows and of the metrics matters: tiles() and the buckets of a parsed tile follow
// it.
const QList<std::pair<QString, QList<web_map_stats::Metric>>>& table()
{
    static const QList<std::pair<QString, QList<web_map_stats::Metric>>> rows = [] {
        const TileRow source[] = {
            {u"fleet_status",
             {{u"operating", u"Operating"},
              {u"idling", u"Idling"},
              {u"moving", u"Moving"},
              {u"parked", u"Parked"},
              {u"immobilised", u"Immobilised"},
              {u"not_reporting", u"Not reporting"},
              {u"no_data", u"No data received"}}},
            {u"device_health",
             {{u"fresh", u"Reporting (last 24h)"},
              {u"stale", u"Going quiet (24-72h)"},
              {u"lost", u"Lost (72h+)"},
              {u"never", u"Never reported"},
              {u"no_device", u"No tracker linked"}}},
            {u"battery_health",
             {{u"wired_no_power", u"No external power"},
              {u"low_internal", u"Low backup battery"},
              {u"healthy", u"Battery healthy"},
              {u"no_internal_reading", u"No battery reading"}}},
            {u"trackers_not_installed", {{u"not_installed", u"Awaiting install"}, {u"installed", u"Installed"}}},
            {u"active_faults",
             {{u"total", u"Active CANbus faults"},
              {u"sev_1", u"Severity 1 faults"},
              {u"sev_2", u"Severity 2 faults"},
              {u"sev_3", u"Severity 3 faults"},
              {u"sev_none", u"Ungraded faults"}}},
            {u"low_fuel", {{u"low", u"Low fuel"}}},
            {u"engine_hours", {{u"reporting", u"Reporting engine hours (7 days)"}}},
        };
        QList<std::pair<QString, QList<web_map_stats::Metric>>> list;
        for (const TileRow& row : source) {
            QList<web_map_stats::Metric> metrics;
            for (const auto& [metric, label] : row.metrics)
                metrics.append({QString::fromUtf16(metric), QString::fromUtf16(label)});
            list.append({QString::fromUtf16(row.tile), metrics});
        }
        return list;
    }();
    return rows;
}

// Being noreturn, it lets callers use a value right after its check without a return of their own.
[[noreturn]] void fail(QStringView message)
{
    throw LiveMapFormatError(message.toString());
}

// A count: the text without commas must be digits only.
qint64 countOf(const QString& text)
{
    // Commas are dropped wherever they stand: "1,234" gives 1234, and a lone "," leaves an empty
    // text that the pattern refuses.
    QString digits = text;
    digits.remove(u',');
    static const QRegularExpression pattern = validation::wholeStringPattern(QStringLiteral("\\d+"));
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    // Both tests are needed: the pattern refuses "+5", which toLongLong would accept, and ok
    // refuses a run of digits too long for 64 bits.
    if (!pattern.match(digits).hasMatch() || !ok)
        fail(u"Invalid statistic count.");
    return value;
}

// A number: the text without commas must be a finite number that is not negative.
double numberOf(const QString& text)
{
    QString digits = text;
    digits.remove(u',');
    static const QRegularExpression pattern =
        validation::wholeStringPattern(QStringLiteral("[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?"));
    bool ok = false;
    const double value = digits.toDouble(&ok);
    if (!pattern.match(digits).hasMatch() || !ok || !std::isfinite(value) || value < 0)
        fail(u"Invalid statistic value.");
    return value;
}

// Reads the count at the front of an element's text: "1,204 Immobilised" gives 1204. White space
// must follow the number, so "12%" throws.
qint64 leadingCountOf(const HtmlElement& element)
{
    static const QRegularExpression pattern(QStringLiteral("^([\\d,]+)\\s"));
    const QRegularExpressionMatch match = pattern.match(element.text());
    if (!match.hasMatch())
        fail(u"Invalid statistic count.");
    return countOf(match.captured(1));
}

// Holds the body of one tile and the counts read from it so far. The tile functions also use the
// members directly, adding counts that have their own markup, and parseWebMapStatsTile takes the
// bucket counts from m_counts at the end. A metric that was never inserted reads as 0 there.
class TileReader
{
public:
    TileReader(const QString& tile, HtmlElement body)
        : m_tile(tile)
        , m_body(std::move(body))
    { }

    // Pairs the headline figures with `metrics` by position, so the order of the list must be that
    // of the markup. One figure too many or too few throws, since the pairs could no longer be
    // relied on.
    void kpiRow(const QStringList& metrics)
    {
        const QList<HtmlElement> kpis = m_body.select(u".ac2-tile-kpi");
        if (kpis.size() != metrics.size())
            fail(u"Incomplete fleet statistic.");
        for (qsizetype i = 0; i < metrics.size(); ++i) {
            // A figure without the attribute is accepted on its position alone. One that names
            // another metric means the order differs, and its count would be filed under the wrong
            // key.
            const std::optional<QString> drill = kpis[i].attribute(u"data-drill");
            if (drill && *drill != metrics[i])
                fail(u"Unexpected fleet statistic metric.");
            m_counts.insert(metrics[i], countOf(kpis[i].selectFirst(u".ac2-tile-kpi__num").text()));
        }
        // Kept so that fleetStatus can read a tooltip from a figure by its index; the size check
        // above makes those indexes valid.
        m_kpis = kpis;
    }

    // Unlike the headline figures, a metric with no element is not an error: it is counted as 0.
    // An element that is there but does not start with a count still throws.
    void chips(const QStringList& metrics)
    {
        const QList<HtmlElement> drills = m_body.select(u"[data-drill]");
        for (const QString& metric : metrics) {
            qint64 count = 0;
            for (const HtmlElement& element : drills) {
                if (element.attribute(u"data-drill") == metric) {
                    count = leadingCountOf(element);
                    // The first element for a metric decides, and later ones with the same metric
                    // are ignored.
                    break;
                }
            }
            m_counts.insert(metric, count);
        }
    }

    // Reads the total from the foot of the tile: with the word "tracked", "1,250 tracked" gives
    // 1250. Another word, or more text after it, throws.
    qint64 footNote(const QString& word) const
    {
        const QRegularExpression pattern(QStringLiteral("^([\\d,]+) ") + QRegularExpression::escape(word) + u'$');
        const QRegularExpressionMatch match = pattern.match(m_body.selectFirst(u".ac2-tile-foot__note").text());
        if (!match.hasMatch())
            fail(u"Invalid statistic count.");
        return countOf(match.captured(1));
    }

    HtmlElement drillElement(const QString& metric) const
    {
        for (const HtmlElement& element : m_body.select(u"[data-drill]")) {
            if (element.attribute(u"data-drill") == metric)
                return element;
        }
        // The empty element stands for "not found"; fleetStatus asks it for its title without
        // testing it first.
        return {};
    }

    // Call it after kpiRow and chips, because a metric not yet counted is written as 0 without any
    // error.
    void countsInto(Json& context, const QStringList& metrics) const
    {
        for (const QString& metric : metrics)
            context[metric.toStdString()] = m_counts.value(metric);
    }

    QString m_tile;
    HtmlElement m_body;
    QHash<QString, qint64> m_counts;
    QList<HtmlElement> m_kpis;
};

// The forgiving counterpart of numberOf, for optional details: "1.2.3" gets through a pattern of
// digits and dots but gives none here, so the detail is left out and the tile still loads.
std::optional<double> numberIn(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The counts and the total are required, apart from chips that may be absent. The two definitions
// taken from tooltips are extras, and their keys are simply missing when the wording does not
// match.
Json fleetStatus(TileReader& reader)
{
    reader.kpiRow(
        {QStringLiteral("operating"), QStringLiteral("idling"), QStringLiteral("moving"), QStringLiteral("parked")});
    reader.chips({QStringLiteral("immobilised"), QStringLiteral("not_reporting"), QStringLiteral("no_data")});
    Json context = Json::object();
    reader.countsInto(context,
                      {QStringLiteral("operating"), QStringLiteral("idling"), QStringLiteral("moving"),
                       QStringLiteral("parked"), QStringLiteral("immobilised"), QStringLiteral("not_reporting"),
                       QStringLiteral("no_data")});
    context["total"] = reader.footNote(QStringLiteral("tracked"));
    // Found anywhere in the tooltip: "within 100 m for 5+ min" gives a radius of 100 and 5
    // minutes. Both must be readable, or neither is reported.
    static const QRegularExpression idle(QStringLiteral("within ([\\d.]+) m for ([\\d.]+)\\+ min"));
    // Index 1 is "idling", the second metric given to kpiRow above; changing that order means
    // changing this index.
    const QRegularExpressionMatch idleMatch = idle.match(reader.m_kpis[1].attributeOr(u"title"));
    if (idleMatch.hasMatch()) {
        const std::optional<double> radius = numberIn(idleMatch.captured(1));
        const std::optional<double> minutes = numberIn(idleMatch.captured(2));
        if (radius && minutes)
            context["idle_def"] = {{"radius_m", *radius}, {"min_minutes", *minutes}};
    }
    // "Silent for 30+ minutes" on the "not_reporting" element gives stale_minutes 30.
    static const QRegularExpression silent(QStringLiteral("Silent for ([\\d.]+)\\+ minutes"));
    const QRegularExpressionMatch silentMatch =
        silent.match(reader.drillElement(QStringLiteral("not_reporting")).attributeOr(u"title"));
    if (silentMatch.hasMatch()) {
        if (const std::optional<double> minutes = numberIn(silentMatch.captured(1)))
            context["stale_minutes"] = *minutes;
    }
    return context;
}

// The shape shared by the device and battery tiles: required figures, optional chips, and a total
// whose foot word differs between the two. The context uses the metric names as its keys.
Json kpiTile(TileReader& reader, const QStringList& kpis, const QStringList& chips, const QString& footWord)
{
    reader.kpiRow(kpis);
    reader.chips(chips);
    Json context = Json::object();
    reader.countsInto(context, kpis + chips);
    context["total"] = reader.footNote(footWord);
    return context;
}

Json activeFaults(TileReader& reader)
{
    const qint64 total = countOf(reader.m_body.selectFirst(u".ac2-tile-hero__num").text());
    reader.m_counts.insert(QStringLiteral("total"), total);
    QSet<QString> severities;
    // The accepted severities come from the table, so "total", which lacks the prefix, cannot be
    // overwritten by a chip of that name.
    for (const auto& [metric, label] : web_map_stats::metricsOf(reader.m_tile)) {
        if (metric.startsWith(u"sev_"))
            severities.insert(metric);
    }
    // "Severity 1: 12" gives the label "Severity 1" and the count 12. The split is at the last
    // colon that has only a count after it, so a label may contain colons itself.
    static const QRegularExpression chipText = validation::wholeStringPattern(QStringLiteral("(.+):\\s*([\\d,]+)"));
    Json entries = Json::array();
    for (const HtmlElement& chip : reader.m_body.select(u".ac2-chip[data-drill]")) {
        const QString metric = chip.attributeOr(u"data-drill");
        // A chip for an unlisted metric is passed over before its text is read, so its wording
        // cannot make the tile fail.
        if (!severities.contains(metric))
            continue;
        const QRegularExpressionMatch match = chipText.match(chip.text());
        if (!match.hasMatch())
            fail(u"Invalid fault severity.");
        const qint64 count = countOf(match.captured(2));
        reader.m_counts.insert(metric, count);
        // The first class with the chip prefix sets the colour. mid(10) cuts off the ten
        // characters of "ac2-chip--", so "ac2-chip--danger" becomes "badge-danger"; without such a
        // class the result is "badge-secondary".
        QString badge = QStringLiteral("ac2-chip--secondary");
        for (const QString& name : chip.classes()) {
            if (name.startsWith(u"ac2-chip--")) {
                badge = name;
                break;
            }
        }
        entries.push_back({{"metric", metric.toStdString()},
                           {"label", match.captured(1).toStdString()},
                           {"count", count},
                           {"badge", ("badge-" + badge.mid(10)).toStdString()}});
    }
    // Only severities with a chip are listed here. The others still get a bucket, with a count of
    // 0.
    return {{"total", total}, {"severities", entries}};
}

Json lowFuel(TileReader& reader)
{
    const qint64 low = countOf(reader.m_body.selectFirst(u".ac2-tile-hero__num").text());
    reader.m_counts.insert(QStringLiteral("low"), low);
    // "low on fuel (≤15%) of 1,204 tracked" gives a threshold of 15 and 1204 tracked assets.
    static const QRegularExpression label(
        QString::fromUtf8("^low on fuel \\(\u2264([\\d.]+)%\\) of ([\\d,]+) tracked$"));
    const QRegularExpressionMatch labelMatch = label.match(reader.m_body.selectFirst(u".ac2-tile-hero__lbl").text());
    if (!labelMatch.hasMatch())
        fail(u"Invalid fuel threshold.");
    const double threshold = numberOf(labelMatch.captured(1));
    const qint64 tracked = countOf(labelMatch.captured(2));
    // Refuses "0" and leading zeros such as "007". The id stays text, so its length is not limited
    // by a number type.
    static const QRegularExpression id = validation::wholeStringPattern(QStringLiteral("[1-9]\\d*"));
    // The label runs to the last space before the percentage: "Truck 7 12.5%" gives "Truck 7" and
    // 12.5.
    static const QRegularExpression reading = validation::wholeStringPattern(QStringLiteral("(.+) ([\\d.]+)%"));
    Json assets = Json::array();
    for (const HtmlElement& element : reader.m_body.select(u"[data-drill-asset]")) {
        const QString assetId = element.attributeOr(u"data-drill-asset");
        const QRegularExpressionMatch match = reading.match(element.text());
        // One malformed asset rejects the whole tile, so the list is never silently shortened.
        if (!id.match(assetId).hasMatch() || !match.hasMatch())
            fail(u"Invalid fuel reading.");
        assets.push_back({{"id", assetId.toStdString()},
                          {"label", match.captured(1).toStdString()},
                          {"level_pct", numberOf(match.captured(2))},
                          {"critical", element.hasClass(u"ac2-chip--danger")}});
    }
    // has_data is true even when the count is 0; the form for a tile without data is built in
    // parseWebMapStatsTile, before this function would run.
    return {{"has_data", true}, {"low_count", low}, {"threshold", threshold}, {"tracked", tracked}, {"assets", assets}};
}

Json engineHours(TileReader& reader)
{
    // The character classes are loose and numberOf does the strict check: "1,234.5 h" gives
    // 1234.5, while "1.2.3 h" matches here and throws there.
    static const QRegularExpression hero = validation::wholeStringPattern(QStringLiteral("([\\d,.]+) h"));
    static const QRegularExpression yesterday =
        validation::wholeStringPattern(QStringLiteral("([\\d,.]+) h yesterday"));
    static const QRegularExpression reporting = validation::wholeStringPattern(QStringLiteral("[\\d,]+ reporting"));
    const QRegularExpressionMatch heroMatch = hero.match(reader.m_body.selectFirst(u".ac2-tile-hero__num").text());
    std::optional<double> yesterdayHours;
    std::optional<qint64> reportingCount;
    // The chips are told apart by their text alone, so they may come in either order and other
    // chips are ignored.
    for (const HtmlElement& chip : reader.m_body.select(u".ac2-chip")) {
        const QString text = chip.text();
        if (const QRegularExpressionMatch match = yesterday.match(text); match.hasMatch())
            yesterdayHours = numberOf(match.captured(1));
        else if (reporting.match(text).hasMatch())
            reportingCount = leadingCountOf(chip);
    }
    // All three figures are required. Testing them together, after the loop, is what allows the
    // optionals to be dereferenced below.
    if (!heroMatch.hasMatch() || !yesterdayHours || !reportingCount)
        fail(u"Incomplete engine-hour statistic.");
    reader.m_counts.insert(QStringLiteral("reporting"), *reportingCount);
    return {{"has_data", true},
            {"week_hours", numberOf(heroMatch.captured(1))},
            {"yesterday_hours", *yesterdayHours},
            {"assets_reporting", *reportingCount}};
}

// Only these two tiles have a form without data. The text is compared exactly with the page's, so
// a change of wording there must be made here too.
std::optional<QString> emptyMessageOf(const QString& tile)
{
    if (tile == u"low_fuel")
        return QStringLiteral("No CANbus fuel-level data from these assets yet.");
    if (tile == u"engine_hours")
        return QStringLiteral("No CANbus engine-hour data from these assets yet.");
    return std::nullopt;
}

} // namespace

// A tile without an icon gets a JSON null, so the key is present in either case.
Json WebMapStatsTile::toJson() const
{
    return {{"key", key.toStdString()},
            {"title", title.toStdString()},
            {"icon", icon ? Json(icon->toStdString()) : Json()}};
}

Json WebMapStatsBucket::toJson() const
{
    return {{"tile", tile.toStdString()}, {"metric", metric.toStdString()}, {"label", label.toStdString()}};
}

namespace web_map_stats {

QList<QString> tiles()
{
    QList<QString> keys;
    for (const auto& [tile, metrics] : table())
        keys.append(tile);
    return keys;
}

bool isTile(const QString& tile)
{
    return tiles().contains(tile);
}

QList<Metric> metricsOf(const QString& tile)
{
    for (const auto& [key, metrics] : table()) {
        if (key == tile)
            return metrics;
    }
    return {};
}

} // namespace web_map_stats

// Tiles are read before buckets, because a bucket is kept only if its tile was. Each early return
// hands back what has been gathered up to then.
WebMapStatsDescriptors webMapStatsDescriptors(const HtmlDocument& page)
{
    WebMapStatsDescriptors result;
    const HtmlElement panel = page.elementById(u"map_stats_panel");
    if (panel.isNull())
        return result;
    for (const HtmlElement& element : panel.select(u".ac2-stat-tile[data-tile]")) {
        const QString key = element.attributeOr(u"data-tile");
        const QString title = element.selectFirst(u".ac2-stat-tile__head span").text();
        // The first tile with a key wins; a repeated one is skipped.
        const bool taken = std::any_of(result.tiles.cbegin(), result.tiles.cend(),
                                       [&key](const WebMapStatsTile& tile) { return tile.key == key; });
        if (!web_map_stats::isTile(key) || title.isEmpty() || taken)
            continue;
        result.tiles.append({key, title, element.selectFirst(u".ac2-stat-tile__head i").attribute(u"class")});
    }
    const HtmlElement script = page.selectFirst(u"script#map-stats-buckets");
    if (script.isNull())
        return result;
    Json list;
    try {
        list = decodeJson(script.textContent().toUtf8());
    } catch (const JsonDecodeError&) {
        // A broken bucket list costs only the buckets: the tiles found above are still returned.
        return result;
    }
    if (!list.is_array())
        return result;
    for (const Json& item : list) {
        const std::optional<QString> tile = asset_values::string(jsonMember(item, "tile"));
        const std::optional<QString> metric = asset_values::string(jsonMember(item, "metric"));
        const std::optional<QString> label = asset_values::string(jsonMember(item, "label"));
        if (!item.is_object() || !tile || !metric || !label)
            continue;
        const bool tileShown = std::any_of(result.tiles.cbegin(), result.tiles.cend(),
                                           [&](const WebMapStatsTile& shown) { return shown.key == *tile; });
        const QList<web_map_stats::Metric> metrics = web_map_stats::metricsOf(*tile);
        const bool knownMetric = std::any_of(metrics.cbegin(), metrics.cend(), [&](const web_map_stats::Metric& known) {
            return known.first == *metric;
        });
        // A label made only of white space collapses to nothing and drops the bucket. The page's
        // own label is kept here, not the one from the table.
        const QString collapsed = HtmlDocument::collapseWhitespace(*label);
        const bool taken = std::any_of(result.buckets.cbegin(), result.buckets.cend(), [&](const WebMapStatsBucket& b) {
            return b.tile == *tile && b.metric == *metric;
        });
        // The metric must belong to this very tile: "low" is known for "low_fuel" but not for
        // "engine_hours". The pair of tile and metric must also be new.
        if (!tileShown || !knownMetric || collapsed.isEmpty() || taken)
            continue;
        result.buckets.append({*tile, *metric, collapsed});
    }
    return result;
}

Json parseWebMapStatsTile(const QString& tile, const QString& title, const QString& html)
{
    if (!web_map_stats::isTile(tile))
        fail(u"Unknown fleet statistic.");
    const HtmlDocument document = page_text::parsePage(html);
    const QList<HtmlElement> bodies = document.select(u".ac2-tile-body");
    // With several bodies it would be unclear which one holds the figures, so exactly one is
    // required.
    if (bodies.size() != 1)
        fail(u"Invalid fleet statistic.");
    const HtmlElement body = bodies.first();
    Json result{{"state", "ready"}, {"tile", tile.toStdString()}, {"title", title.toStdString()}};
    // Tested before any figure is read, since the tile functions would throw on a body that has
    // only a message.
    if (const HtmlElement empty = body.selectFirst(u".ac2-tile-empty"); !empty.isNull()) {
        const std::optional<QString> expected = emptyMessageOf(tile);
        const QString text = empty.text();
        // Any other message, or one on a tile that has no such form, is treated as a failed load
        // and its text is not passed on.
        if (!expected || text != *expected)
            fail(live_map_text::couldNotLoadStatistic);
        result["context"] = {{"has_data", false}, {"message", text.toStdString()}};
        result["buckets"] = Json::array();
        return result;
    }
    TileReader reader(tile, body);
    Json context;
    if (tile == u"fleet_status") {
        context = fleetStatus(reader);
    } else if (tile == u"device_health") {
        context = kpiTile(
            reader, {QStringLiteral("fresh"), QStringLiteral("stale"), QStringLiteral("lost"), QStringLiteral("never")},
            {QStringLiteral("no_device")}, QStringLiteral("tracked"));
    } else if (tile == u"battery_health") {
        context = kpiTile(reader,
                          {QStringLiteral("wired_no_power"), QStringLiteral("low_internal"), QStringLiteral("healthy")},
                          {QStringLiteral("no_internal_reading")}, QStringLiteral("monitored"));
    } else if (tile == u"trackers_not_installed") {
        reader.kpiRow({QStringLiteral("not_installed"), QStringLiteral("installed")});
        context = {{"trackers_not_installed_total", reader.m_counts.value(QStringLiteral("not_installed"))},
                   {"trackers_installed_total", reader.m_counts.value(QStringLiteral("installed"))}};
    } else if (tile == u"active_faults") {
        context = activeFaults(reader);
    } else if (tile == u"low_fuel") {
        context = lowFuel(reader);
    } else {
        // Only "engine_hours" can arrive here, given the isTile check above. A tile newly added to
        // the table would land here too until it gets a branch of its own.
        context = engineHours(reader);
    }
    Json buckets = Json::array();
    // Every metric of the table gets a bucket, including those the tile function found no element
    // for, which count 0. The labels are those of the table.
    for (const auto& [metric, label] : web_map_stats::metricsOf(tile)) {
        buckets.push_back({{"tile", tile.toStdString()},
                           {"metric", metric.toStdString()},
                           {"label", label.toStdString()},
                           {"count", reader.m_counts.value(metric)},
                           {"resolved", false}});
    }
    result["context"] = std::move(context);
    result["buckets"] = std::move(buckets);
    return result;
}

} // namespace vantorel
